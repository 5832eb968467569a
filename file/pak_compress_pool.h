// The writer's compressing threads: a fixed set of jobs that the writer
// fills with contents, the threads compress, and the writer takes back in
// the order it handed them out.
//
// A job holds parts: either one block of a large entry (pak_deflate.h), or
// several small entries whole, one after the other, so that a tree of many
// small files costs one hand-over per job and not one per file. The
// writer's thread only plans the parts, leaving room for each; the pool's
// threads take submitted jobs first come, first served, read each small
// entry, and each block of a large one with the 32 KiB before it, into its
// room themselves (one open per file, on as many threads as compress: a
// tree of small files is mostly opening and reading, a large file mostly
// compressing), and compress each part on its own; the writer takes the
// oldest job back once
// it is done, writes its parts out and frees it. The jobs are the only
// buffers, so memory is bounded by their number whatever the sizes of the
// entries, and since a part's result depends on its contents alone, the
// archive does not depend on the number of threads nor on how entries were
// gathered into jobs. With no threads a job is done at once, on the
// writer's thread, in submit().
//
// --compress auto decides once per entry: an entry larger than kProbeSize
// deflates its first kProbeSize bytes and is compressed only when they
// come out smaller. The later blocks of a large entry wait for that
// decision, which the entry's first block, submitted before them and so
// taken first, publishes before compressing itself.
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

// Copy: the part's contents are an entry's stored zlib stream, or a piece
// of it, taken from an old archive: written as they are, as compressed.
enum class PartMode { Plain, Compress, Auto, Copy };

// One entry whole, or one block of a large entry, inside a job.
struct JobPart {
  // Set by the writer.
  size_t entry = 0;
  uint64_t block = 0;        // from 0
  bool last = true;          // the entry's last block
  bool wholeEntry = true;    // the entry is this one part: one zlib stream
  PartMode mode = PartMode::Plain;
  size_t inputOffset = 0;    // where the part begins in the job's input
  size_t dictionarySize = 0; // bytes of dictionary there, before the contents
  size_t size = 0;           // bytes of contents after the dictionary
  bool unread = false;       // a whole entry (or a stored stream to copy of
                             // one piece) the pool reads from the sources
                             // into its room before anything else
  // A block of a large entry that the pool reads by position, dictionary
  // included, into its room (then unread too); let go once read, so that
  // the source closes when its last block has been read.
  std::shared_ptr<EntryBlockReader> blocks;
  bool readByPosition = false;  // it was: its dictionary came from the source

  // Set by the pool.
  bool compressed = false;   // the output holds what is stored; else the
                             // contents are stored as they are
  size_t outputOffset = 0;   // where its output begins in the job's output
  size_t outputSize = 0;     // the zlib stream (whole entry), or the block's
                             // deflate data after the zlib header (first block)
  uint32_t adler = 0;        // of the block's contents (a block of a large entry)
};

struct BlockJob {
  std::vector<JobPart> parts;  // set by the writer, in index order
  ByteBuffer input;            // the parts' dictionaries and contents
  ByteBuffer output;           // set by the pool
  std::exception_ptr failure;  // set by the pool
  bool done = false;           // guarded by the pool's mutex

  const unsigned char* contents(const JobPart& part) const {
    return input.data.get() + part.inputOffset + part.dictionarySize;
  }
  const unsigned char* outputOf(const JobPart& part) const { return output.data.get() + part.outputOffset; }
};

class CompressionPool {
 public:
  // `threads` compressing threads (0: none, jobs run in submit()), `jobs`
  // jobs in all, decisions for `entryCount` entries; unread parts come
  // from `sources`, opened on the pool's threads.
  CompressionPool(const Settings& settings, unsigned threads, size_t jobs, size_t entryCount, EntrySources& sources);
  // Stops the threads once they finish the job in hand; the jobs not done
  // are dropped.
  ~CompressionPool();
  CompressionPool(const CompressionPool&) = delete;
  CompressionPool& operator=(const CompressionPool&) = delete;

  // A free job, emptied, or nullptr when every job is submitted and not yet
  // taken back (take the oldest back first).
  BlockJob* freeJob();
  void submit(BlockJob* job);
  // The oldest job submitted and not yet taken back, waiting until it is
  // done; nullptr when there is none.
  BlockJob* takeOldest();
  // Whether the oldest job is done (takeOldest() would not wait).
  bool oldestDone();
  // --compress auto's decision for a large entry, once its first block has
  // published it: Compress or Plain; Auto while it has not.
  PartMode decision(size_t entry);
  void release(BlockJob* job);

 private:
  struct Worker;
  void run(Worker& worker);
  void process(BlockJob& job, Worker& worker);
  void processPart(BlockJob& job, JobPart& part, Worker& worker);
  // --compress auto: whether the entry's start pays for compressing.
  bool probePays(const BlockJob& job, const JobPart& part, Worker& worker);
  void publishDecision(size_t entry, bool compress);
  bool awaitDecision(size_t entry);

  // Reads an unread part into its room.
  void readPart(BlockJob& job, JobPart& part);

  Settings settings_;
  EntrySources& sources_;
  std::vector<std::unique_ptr<BlockJob>> jobs_;
  std::vector<BlockJob*> free_;      // the writer's alone: no lock
  std::deque<BlockJob*> inFlight_;   // submitted, in submission order
  std::deque<BlockJob*> queue_;      // submitted, not yet taken by a thread
  std::vector<signed char> decisions_;  // per entry: -1 not yet, 0 plain, 1 compress

  std::mutex mutex_;
  std::condition_variable work_;      // a job was queued, or stopping
  std::condition_variable done_;      // the oldest job is done
  std::condition_variable decided_;   // a decision was published, or stopping
  bool stopping_ = false;

  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<Worker> inline_;   // the writer's own, with no threads
  std::vector<std::thread> threads_;
};

}  // namespace pak_writer
