/*
 * Pairs page allocation with release across one object's lifetime.
 */
#include "file/memory_block.h"

#include "platform/platform.h"

OCMemoryBlock::OCMemoryBlock(uint32_t bytes) {
  data = static_cast<unsigned char*>(platform::allocatePages(bytes));
  // This throw skips the destructor; no pages need releasing.
  if (data == nullptr) throw kStatusNoMemory;
  size = bytes;
}

OCMemoryBlock::~OCMemoryBlock() {
  if (data != nullptr) platform::releasePages(data);
  data = nullptr;
  size = 0;
}
