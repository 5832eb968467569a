/*
 * Keeps restart positions for inflating one compressed entry and charges each to a process-wide
 * budget. A reader asks wants() first, then hands add() the inflater's state, and later calls
 * before() to find where to resume. The mutex guards one entry's list, while the atomic counters
 * are shared by all entries.
 */
#include "file/seek_points.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<uint64_t> budget{kDefaultSeekPointBudget};
std::atomic<uint64_t> used{0};

// Takes one point's cost from the budget; false when it is spent.
bool takeFromBudget() {
  uint64_t now = used.load();
  for (;;) {
    if (now + SeekPoints::kPointCost > budget.load()) return false;
    // A failed exchange reloads `now`, so the budget is tested again against the current total.
    if (used.compare_exchange_weak(now, now + SeekPoints::kPointCost)) return true;
  }
}

}  // namespace

uint64_t setSeekPointBudget(uint64_t bytes) { return budget.exchange(bytes); }

uint64_t seekPointMemory() { return used.load(); }

SeekPoints::~SeekPoints() { used.fetch_sub(kPointCost * points_.size()); }

bool SeekPoints::wants(uint64_t out) const {
  const std::lock_guard<std::mutex> hold(lock_);
  return out >= lastOut_ + kInterval && used.load() + kPointCost <= budget.load();
}

void SeekPoints::add(uint64_t out, uint64_t in, int bits, uint32_t check, const unsigned char* window,
                     size_t windowLength) {
  if (windowLength > kWindow) return;
  // Built before the lock is taken, so the 32 KiB copy holds up no other thread; a failed nothrow
  // allocation just means no point.
  std::shared_ptr<Point> point(new (std::nothrow) Point);
  if (point == nullptr) return;
  point->window.reset(new (std::nothrow) unsigned char[kWindow]);
  if (point->window == nullptr) return;
  memcpy(point->window.get(), window, windowLength);
  point->windowLength = windowLength;
  point->out = out;
  point->in = in;
  point->bits = bits;
  point->check = check;
  const std::lock_guard<std::mutex> hold(lock_);
  // Repeats the test of wants(), since another thread may have added a point in between. The
  // distance comes first so that a rejected point takes no budget: with lastOut_ 300000, 500000 is
  // refused and 562144 passes.
  if (out < lastOut_ + kInterval || !takeFromBudget()) return;
  try {
    points_.push_back(std::move(point));
  } catch (const std::bad_alloc&) {
    // The list could not grow, so the cost goes back and lastOut_ stays, leaving a later point
    // possible.
    used.fetch_sub(kPointCost);
    return;
  }
  lastOut_ = out;
}

std::shared_ptr<const SeekPoints::Point> SeekPoints::before(uint64_t out) const {
  const std::lock_guard<std::mutex> hold(lock_);
  // Finds the first point beyond `out`; the one before it is the answer. With points at 262144 and
  // 530000, 600000 ends with low 2 and gives the second, 100000 ends with low 0 and gives null.
  size_t low = 0;
  size_t high = points_.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (points_[middle]->out <= out) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low == 0 ? nullptr : points_[low - 1];
}

size_t SeekPoints::count() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return points_.size();
}
