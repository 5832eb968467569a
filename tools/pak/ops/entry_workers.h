// Work on an archive's entries on several threads, with the results told
// in index order.
//
// runInOrder(count, threads, work, report, tick):
//   - work(index, worker) runs once for every index below `count`, on one
//     of `threads` threads (`worker` from 0 to threads - 1, so that a
//     thread can keep things of its own, such as a handle to the archive);
//     the indexes are taken in order;
//   - report(index) runs on the caller's thread for every index in order,
//     as soon as that index's work and all before it are done: messages
//     come out in index order whatever the threads do;
//   - tick(), when given, runs on the caller's thread now and then (at
//     least every 200 ms) while it waits, for progress.
// With one thread and no tick everything runs on the caller's thread; with
// a tick, the work runs on one thread of its own, so that the caller can
// tick while a large entry is worked on. A failure thrown
// by work() stops the taking of indexes and is thrown again from
// runInOrder once every thread has stopped; the indexes not yet reported
// are then not reported.
#pragma once

#include <cstddef>
#include <functional>

namespace pak_tool {

void runInOrder(size_t count, unsigned threads, const std::function<void(size_t index, unsigned worker)>& work,
                const std::function<void(size_t index)>& report, const std::function<void()>& tick);

// The threads for -j N: N, or one per core when N is 0; never more than
// pak_writer::kMostThreads.
unsigned threadsFor(unsigned requested);

}  // namespace pak_tool
