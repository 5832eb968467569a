/*
 * Hands out indexes through a shared atomic counter and gathers the results on the calling thread.
 * Workers set done[] under the mutex and signal; the caller waits for the lowest index not yet
 * reported, so if 1 finishes before 0, it is held back until 0 is reported. work() runs alongside
 * report() and tick(), so data they share needs its own locking.
 */
#include "tools/pak/ops/entry_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "file/pak_writer.h"

namespace pak_tool {

unsigned threadsFor(unsigned requested) {
  if (requested == 0) requested = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 when the number is unknown.
  if (requested == 0) return 1;
  // Each thread holds buffers of its own; more would pass the memory bound
  // and find little to do.
  return std::min(requested, pak_writer::kMostThreads);
}

void runInOrder(size_t count, unsigned threads, const std::function<void(size_t index, unsigned worker)>& work,
                const std::function<void(size_t index)>& report, const std::function<void()>& tick) {
  if (threads > count) threads = static_cast<unsigned>(count);
  if (threads == 0) threads = 1;
  if (threads == 1 && !tick) {
    for (size_t i = 0; i < count; ++i) {
      work(i, 0);
      report(i);
    }
    return;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> done(count, 0);
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr failure;

  auto run = [&](unsigned worker) {
    for (;;) {
      const size_t index = next++;
      if (index >= count || stop) return;
      try {
        work(index, worker);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = std::current_exception();
        stop = true;
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        done[index] = 1;
      }
      changed.notify_one();
    }
  };

  std::vector<std::thread> pool;
  // Joins every started thread, as destroying a joinable std::thread ends the program.
  auto stopAll = [&] {
    stop = true;
    for (std::thread& t : pool) t.join();
    pool.clear();
  };
  try {
    for (unsigned w = 0; w < threads; ++w) pool.emplace_back(run, w);
    size_t reported = 0;
    while (reported < count) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(200),
                         [&] { return done[reported] != 0 || failure != nullptr; });
        if (failure) break;
        if (done[reported] == 0) {
          // Unlocked so that workers can mark their indexes during a slow tick.
          lock.unlock();
          if (tick) tick();
          continue;
        }
      }
      report(reported++);
      if (tick) tick();
    }
  } catch (...) {
    // A report or a tick failed, or a thread could not start.
    stopAll();
    throw;
  }
  // Needed on success too: a worker may still be using the mutex and condition variable declared
  // above.
  stopAll();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace pak_tool
