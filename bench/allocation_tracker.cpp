#include "bench/allocation_tracker.h"

#include <cstdint>
#include <cstdlib>
#include <new>

// The real page calls (platform::allocatePages and platform::releasePages by
// their mangled names), reached through the linker's --wrap.
extern "C" void* __real__ZN8platform13allocatePagesEj(uint32_t size);
extern "C" void __real__ZN8platform12releasePagesEPv(void* pages);

namespace bench {

namespace {

bool tracking = false;
size_t heldNow = 0;      // bytes held: operator new and pages
size_t pagesNow = 0;     // bytes of pages held
size_t heldAtStart = 0;
size_t pagesAtStart = 0;
AllocationPeak peak;

void taken(size_t bytes, bool pages) {
  heldNow += bytes;
  if (pages) pagesNow += bytes;
  if (!tracking) return;
  ++peak.allocations;
  if (heldNow > heldAtStart && heldNow - heldAtStart > peak.peakBytes) peak.peakBytes = heldNow - heldAtStart;
  if (pagesNow > pagesAtStart && pagesNow - pagesAtStart > peak.pageBytes) {
    peak.pageBytes = pagesNow - pagesAtStart;
  }
}

void given(size_t bytes, bool pages) {
  heldNow -= bytes;
  if (pages) pagesNow -= bytes;
}

// Every block carries its size in front of it, so that a delete without a
// size knows what it gives back. 16 bytes keep the block's alignment.
constexpr size_t kHeader = 16;

void* allocate(size_t bytes) {
  void* raw = std::malloc(bytes + kHeader);
  if (raw == nullptr) throw std::bad_alloc();
  *static_cast<size_t*>(raw) = bytes;
  taken(bytes, false);
  return static_cast<char*>(raw) + kHeader;
}

void release(void* block) {
  if (block == nullptr) return;
  void* raw = static_cast<char*>(block) - kHeader;
  given(*static_cast<size_t*>(raw), false);
  std::free(raw);
}

// Page blocks: their sizes, by address, in a small table (the lookup holds
// one block at a time).
struct PageBlock {
  void* pages;
  size_t bytes;
};
PageBlock pageBlocks[64];

}  // namespace

void startTracking() {
  peak = AllocationPeak();
  heldAtStart = heldNow;
  pagesAtStart = pagesNow;
  tracking = true;
}

AllocationPeak stopTracking() {
  tracking = false;
  return peak;
}

}  // namespace bench

extern "C" void* __wrap__ZN8platform13allocatePagesEj(uint32_t size) {
  void* pages = __real__ZN8platform13allocatePagesEj(size);
  if (pages == nullptr) return nullptr;
  for (bench::PageBlock& block : bench::pageBlocks) {
    if (block.pages == nullptr) {
      block = {pages, size};
      bench::taken(size, true);
      return pages;
    }
  }
  std::abort();  // more blocks at once than any lookup holds
}

extern "C" void __wrap__ZN8platform12releasePagesEPv(void* pages) {
  for (bench::PageBlock& block : bench::pageBlocks) {
    if (block.pages == pages && pages != nullptr) {
      bench::given(block.bytes, true);
      block = {nullptr, 0};
      break;
    }
  }
  __real__ZN8platform12releasePagesEPv(pages);
}

void* operator new(size_t bytes) { return bench::allocate(bytes); }
void* operator new[](size_t bytes) { return bench::allocate(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return bench::allocate(bytes);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return bench::allocate(bytes);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { bench::release(block); }
void operator delete[](void* block) noexcept { bench::release(block); }
void operator delete(void* block, size_t) noexcept { bench::release(block); }
void operator delete[](void* block, size_t) noexcept { bench::release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { bench::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { bench::release(block); }
