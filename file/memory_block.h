// OCMemoryBlock: committed read-write pages for as long as the object lives
// (the archive lookup keeps an inflated index in one).
#pragma once

#include <cstdint>

// The status code thrown, by value, when pages cannot be committed: an
// unsigned 32-bit value, as the Win32 DWORD that a handler catches
// (`unsigned long` there; uint32_t on POSIX, where long is wider).
#ifdef _WIN32
using OCStatusCode = unsigned long;
#else
using OCStatusCode = uint32_t;
#endif
static_assert(sizeof(OCStatusCode) == 4, "a status code is 32 bits wide");

// STATUS_NO_MEMORY.
constexpr OCStatusCode kStatusNoMemory = 0xC0000017u;

class OCMemoryBlock {
 public:
  // Commits `bytes` bytes of zero-filled read-write pages. Throws
  // kStatusNoMemory (an OCStatusCode, not an OCException) when the platform
  // refuses them; a size of 0 is always refused.
  explicit OCMemoryBlock(uint32_t bytes);
  // Releases the pages; data becomes null and size 0.
  virtual ~OCMemoryBlock();
  OCMemoryBlock(const OCMemoryBlock&) = delete;
  OCMemoryBlock& operator=(const OCMemoryBlock&) = delete;

  uint32_t size = 0;              // bytes committed
  unsigned char* data = nullptr;  // the pages
};
