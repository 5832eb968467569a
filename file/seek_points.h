// Seek points of one compressed entry, as zlib's zran.c example keeps
// them: where a deflate block begins, the stored and the inflated
// position, the bits of the stored byte before it that belong to the
// block, and the 32 KiB window the inflater had there. Inflation can start
// again at a point (raw inflate, primed with the bits, the window as its
// dictionary), so a seek costs at most one interval of inflation instead
// of inflating from the entry's first byte. The Adler-32 of the bytes
// before the point is kept too, so that an inflation started there still
// checks the stream's trailer at its end.
//
// Points are recorded as the entry is first read through (by any handle:
// one SeekPoints serves every handle of the entry), at the first block
// boundary kInterval or more bytes of output after the last point; they
// only ever extend the covered stretch [0, last point]. Each costs
// kWindow bytes and a few more, taken from a budget shared by the whole
// process (setSeekPointBudget): once it is spent, no further points are
// made, and seeks beyond the last point inflate from there.
//
// Threads: every operation may be called from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SeekPoints {
 public:
  // Output bytes between points, at least: a point is made at the end of
  // the first deflate block past each interval, so points lie this far and
  // up to one block (typically under 100 KiB of output) apart, and a seek
  // inflates about that much at most (half of it on average) before the
  // position it wants. 256 KiB costs 32 KiB of memory per 256 KiB or more
  // of an entry's content: 12.5% at most.
  static constexpr uint64_t kInterval = 256 * 1024;
  static constexpr size_t kWindow = 32 * 1024;
  // What a point costs the budget.
  static constexpr uint64_t kPointCost = kWindow + 64;

  struct Point {
    uint64_t out = 0;  // inflated bytes before the point
    uint64_t in = 0;   // stored bytes before the point (the block's first byte is in the byte before it when bits > 0)
    int bits = 0;      // bits of the stored byte before `in` that belong to the block
    uint32_t check = 0;  // the Adler-32 of the inflated bytes before the point
    std::unique_ptr<unsigned char[]> window;
    size_t windowLength = 0;
  };

  SeekPoints() = default;
  ~SeekPoints();
  SeekPoints(const SeekPoints&) = delete;
  SeekPoints& operator=(const SeekPoints&) = delete;

  // True when a point at `out` would extend the covered stretch by
  // kInterval or more and the budget still allows one.
  bool wants(uint64_t out) const;
  // Records a point (the window copied); nothing when it does not extend
  // the stretch or the budget is spent.
  void add(uint64_t out, uint64_t in, int bits, uint32_t check, const unsigned char* window,
           size_t windowLength);
  // The last point at or before `out` (null when none but the start).
  std::shared_ptr<const Point> before(uint64_t out) const;
  size_t count() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<const Point>> points_;  // by out, rising
  uint64_t lastOut_ = 0;
};

// The process's budget for seek points, in bytes (default
// kDefaultSeekPointBudget: 64 MiB, about 2,000 points, enough for 512 MiB
// of compressed content at full density). 0 makes no more points. Points
// already made are kept; they are given back as their entries go.
constexpr uint64_t kDefaultSeekPointBudget = 64ull * 1024 * 1024;
uint64_t setSeekPointBudget(uint64_t bytes);
// The bytes the points alive now take.
uint64_t seekPointMemory();
