/*
 * Replaces the binary's global operator new and delete with malloc and free plus a countdown that
 * FailingAllocation arms. The countdown is one plain global, so only one object can be armed at a
 * time, and allocations from all code in the process count.
 */
#include "text/failing_allocation_test_util.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations still to go before the one that fails; 0 when none is armed.
int remaining = 0;
bool reached = false;

void* allocate(std::size_t size) {
  // With nth = 2 the first call leaves 1 and succeeds; the second reaches 0 and throws. Zero also
  // disarms, so later calls succeed.
  if (remaining > 0 && --remaining == 0) {
    reached = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which operator new must not.
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace text_testing {

FailingAllocation::FailingAllocation(int nth) {
  remaining = nth;
  reached = false;
}

FailingAllocation::~FailingAllocation() { remaining = 0; }

bool FailingAllocation::failed() const { return reached; }

}  // namespace text_testing
