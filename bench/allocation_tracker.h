// Counts the memory a piece of code takes: every operator new of the program
// and every block of platform pages (platform::allocatePages, wrapped at link
// time with --wrap, see CMakeLists.txt). Single-threaded, like the code it
// watches.
#pragma once

#include <cstddef>

namespace bench {

struct AllocationPeak {
  size_t peakBytes = 0;   // most bytes held at once above the start, new + pages
  size_t pageBytes = 0;   // most page bytes held at once above the start
  size_t allocations = 0; // operator new calls and page blocks
};

// Starts counting from what is held now.
void startTracking();
// Stops counting and gives what was seen since startTracking().
AllocationPeak stopTracking();

}  // namespace bench
