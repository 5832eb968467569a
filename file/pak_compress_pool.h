// The writer's compressing threads: a fixed set of block jobs that the
// writer fills with contents, the threads compress, and the writer takes
// back in the order it handed them out.
//
// One job is one block of an entry (pak_deflate.h). The writer's thread
// reads the contents into free jobs and submits them; the pool's threads
// take submitted jobs first come, first served, and compress them; the
// writer takes the oldest job back once it is done, writes it out and
// frees it. The jobs are the only buffers, so memory is bounded by their
// number whatever the sizes of the entries, and since a job's result
// depends on its contents alone, the archive does not depend on the number
// of threads. With no threads the jobs are done at once, on the writer's
// thread, in submit().
//
// --compress auto decides once per entry: the first block of an entry
// larger than kProbeSize deflates the entry's first kProbeSize bytes and
// compresses the entry only when they come out smaller. The later blocks of
// such an entry wait for that decision, which their entry's first block,
// submitted before them and so taken first, publishes before compressing
// itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "file/pak_deflate.h"
#include "file/pak_writer.h"

namespace pak_writer {

// The bytes of the start of an entry that --compress auto deflates to decide.
constexpr size_t kProbeSize = size_t{32} << 10;

struct BlockJob {
  enum class Mode { Plain, Compress, Auto };

  // Set by the writer before submit().
  size_t entry = 0;
  uint64_t block = 0;        // from 0
  bool last = false;         // the entry's last block
  bool wholeEntry = false;   // the entry is this one block: one zlib stream
  Mode mode = Mode::Plain;
  ByteBuffer input;          // the dictionary, then the block's contents
  size_t dictionarySize = 0;

  // Set by the pool.
  bool compressed = false;   // output holds what is stored; else the contents are
  ByteBuffer output;         // the zlib stream (whole entry), or the block's
                             // deflate data after the zlib header (first block)
  uint32_t adler = 0;        // of the block's contents, when compressed
  std::exception_ptr failure;
  bool done = false;         // guarded by the pool's mutex

  const unsigned char* contents() const { return input.data.get() + dictionarySize; }
  size_t contentsSize() const { return input.size - dictionarySize; }
};

class CompressionPool {
 public:
  // `threads` compressing threads (0: none, jobs run in submit()), `jobs`
  // jobs in all, decisions for `entryCount` entries.
  CompressionPool(const Settings& settings, unsigned threads, size_t jobs, size_t entryCount);
  // Stops the threads once they finish the job in hand; the jobs not done
  // are dropped.
  ~CompressionPool();
  CompressionPool(const CompressionPool&) = delete;
  CompressionPool& operator=(const CompressionPool&) = delete;

  // A free job, or nullptr when every job is submitted and not yet taken
  // back (take the oldest back first).
  BlockJob* freeJob();
  void submit(BlockJob* job);
  // The oldest job submitted and not yet taken back, waiting until it is
  // done; nullptr when there is none.
  BlockJob* takeOldest();
  // Whether the oldest job is done (takeOldest() would not wait).
  bool oldestDone();
  void release(BlockJob* job);

 private:
  struct Worker;
  void run(Worker& worker);
  void process(BlockJob& job, Worker& worker);
  // --compress auto: whether the entry's start pays for compressing.
  bool probePays(const BlockJob& job, Worker& worker);
  void publishDecision(size_t entry, bool compress);
  bool awaitDecision(size_t entry);

  Settings settings_;
  std::vector<std::unique_ptr<BlockJob>> jobs_;
  std::vector<BlockJob*> free_;
  std::deque<BlockJob*> inFlight_;   // submitted, in submission order
  std::deque<BlockJob*> queue_;      // submitted, not yet taken by a thread
  std::vector<signed char> decisions_;  // per entry: -1 not yet, 0 plain, 1 compress

  std::mutex mutex_;
  std::condition_variable work_;      // a job was queued, or stopping
  std::condition_variable done_;      // a job is done
  std::condition_variable decided_;   // a decision was published, or stopping
  bool stopping_ = false;

  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<Worker> inline_;   // the writer's own, with no threads
  std::vector<std::thread> threads_;
};

}  // namespace pak_writer
