#include "file/pak_compress_pool.h"

#include <algorithm>

namespace pak_writer {

// One per thread, since compressing changes both members and no lock covers them.
struct CompressionPool::Worker {
  explicit Worker(int level) : deflater(level) {}
  BlockDeflater deflater;
  ByteBuffer probe;  // the probe's stream, thrown away
};

CompressionPool::CompressionPool(const Settings& settings, unsigned threads, size_t jobs,
                                 size_t entryCount, EntrySources& sources)
    : settings_(settings), sources_(sources), decisions_(entryCount, -1) {
  for (size_t i = 0; i < jobs; ++i) {
    jobs_.push_back(std::unique_ptr<BlockJob>(new BlockJob));
    free_.push_back(jobs_.back().get());
  }
  if (threads == 0) {
    inline_.reset(new Worker(settings.level));
    return;
  }
  // Each thread's deflate state is made here, on the caller's thread, so
  // that a zlib that cannot start fails the constructor.
  for (unsigned i = 0; i < threads; ++i) workers_.push_back(std::unique_ptr<Worker>(new Worker(settings.level)));
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this, i] { run(*workers_[i]); });
  } catch (...) {
    // A thread that could not start: stop those that did.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    throw;
  }
}

CompressionPool::~CompressionPool() {
  {
    // Setting the flag under the mutex keeps the notification from falling between a thread's
    // check of its condition and its sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  decided_.notify_all();
  for (std::thread& t : threads_) t.join();
}

BlockJob* CompressionPool::freeJob() {
  if (free_.empty()) return nullptr;
  BlockJob* job = free_.back();
  free_.pop_back();
  job->parts.clear();
  job->input.size = 0;
  job->output.size = 0;
  job->failure = nullptr;
  return job;
}

void CompressionPool::submit(BlockJob* job) {
  const bool plainOnly = std::all_of(job->parts.begin(), job->parts.end(), [](const JobPart& p) {
    return (p.mode == PartMode::Plain || p.mode == PartMode::Copy) && !p.unread;
  });
  std::unique_lock<std::mutex> lock(mutex_);
  job->done = false;
  inFlight_.push_back(job);
  // Contents stored plainly or copied need no thread: they are done as
  // they are.
  if (plainOnly) {
    for (JobPart& p : job->parts) p.compressed = p.mode == PartMode::Copy;
    job->done = true;
    return;
  }
  if (inline_) {
    lock.unlock();
    process(*job, *inline_);
    lock.lock();
    job->done = true;
    return;
  }
  queue_.push_back(job);
  lock.unlock();
  work_.notify_one();
}

BlockJob* CompressionPool::takeOldest() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (inFlight_.empty()) return nullptr;
  // With A submitted before B, B may finish first without a notification; once A is taken, B's
  // flag is already set and this wait returns at once.
  done_.wait(lock, [this] { return inFlight_.front()->done; });
  BlockJob* job = inFlight_.front();
  inFlight_.pop_front();
  return job;
}

bool CompressionPool::oldestDone() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !inFlight_.empty() && inFlight_.front()->done;
}

void CompressionPool::release(BlockJob* job) { free_.push_back(job); }

PartMode CompressionPool::decision(size_t entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  return decisions_[entry] < 0 ? PartMode::Auto : decisions_[entry] == 1 ? PartMode::Compress : PartMode::Plain;
}

void CompressionPool::run(Worker& worker) {
  for (;;) {
    BlockJob* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = queue_.front();
      queue_.pop_front();
    }
    process(*job, worker);
    bool oldest = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job->done = true;
      // Compared under the lock: after it is released the writer may take the job, leaving
      // inFlight_ empty.
      oldest = inFlight_.front() == job;
    }
    // The writer waits for the oldest job only.
    if (oldest) done_.notify_one();
  }
}

void CompressionPool::readPart(BlockJob& job, JobPart& part) {
  if (part.blocks) {
    // The dictionary is read again from the source, not taken from the
    // block before (which another thread may be reading): the writer checks
    // that the two agree.
    std::shared_ptr<EntryBlockReader> blocks = std::move(part.blocks);
    const uint64_t from = part.block * kBlockSize - part.dictionarySize;
    blocks->readAt(from, job.input.data.get() + part.inputOffset, part.dictionarySize + part.size);
    if (part.last) blocks->finish();
    return;
  }
  std::unique_ptr<EntryReader> reader =
      part.mode == PartMode::Copy ? sources_.openStored(part.entry) : sources_.open(part.entry);
  if (part.size > 0) reader->read(job.input.data.get() + part.inputOffset + part.dictionarySize, part.size);
  reader->finish();
}

void CompressionPool::process(BlockJob& job, Worker& worker) {
  job.output.size = 0;
  for (JobPart& part : job.parts) {
    try {
      if (part.unread) readPart(job, part);
      processPart(job, part, worker);
    } catch (...) {
      job.failure = std::current_exception();
      // The entry's later blocks must not wait for ever; the writer stops
      // at this job's failure before it takes any of them.
      if (part.mode == PartMode::Auto && part.block == 0 && !part.wholeEntry) publishDecision(part.entry, false);
      return;
    }
  }
}

void CompressionPool::processPart(BlockJob& job, JobPart& part, Worker& worker) {
  part.compressed = part.mode == PartMode::Copy;
  part.outputOffset = job.output.size;
  part.outputSize = 0;
  if (part.mode == PartMode::Copy) return;  // written from its contents
  bool compress = part.mode == PartMode::Compress;
  if (part.mode == PartMode::Auto) {
    if (part.block > 0) {
      compress = awaitDecision(part.entry);
    } else {
      compress = probePays(job, part, worker);
      if (!part.wholeEntry) publishDecision(part.entry, compress);
    }
  }
  if (!compress) return;

  if (settings_.blockHook) settings_.blockHook(part.entry, part.block);
  const unsigned char* contents = job.contents(part);
  if (part.wholeEntry) {
    worker.deflater.appendZlibStream(contents, part.size, job.output);
    part.outputSize = job.output.size - part.outputOffset;
    // auto keeps the compressed form only when it is smaller.
    part.compressed = part.mode == PartMode::Compress || part.outputSize < part.size;
    if (!part.compressed) job.output.size = part.outputOffset;
    return;
  }
  if (part.block == 0) {
    const std::array<unsigned char, 2> header = zlibHeader(settings_.level);
    job.output.append(header.data(), header.size());
  }
  worker.deflater.deflateBlock(contents, part.dictionarySize, part.size, part.last, job.output);
  part.outputSize = job.output.size - part.outputOffset;
  part.adler = adlerOf(contents, part.size);
  part.compressed = true;
}

// A whole entry of 20000 bytes passes unprobed, and processPart() compares its full stream. One of
// 100000 bytes has its first 32768 deflated, and a result of 32768 or more means plain.
bool CompressionPool::probePays(const BlockJob& job, const JobPart& part, Worker& worker) {
  // An entry no larger than the probe is compressed whole and compared.
  if (part.wholeEntry && part.size <= kProbeSize) return true;
  const size_t probed = std::min(part.size, kProbeSize);
  worker.probe.size = 0;
  worker.deflater.appendZlibStream(job.contents(part), probed, worker.probe);
  return worker.probe.size < probed;
}

void CompressionPool::publishDecision(size_t entry, bool compress) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    decisions_[entry] = compress ? 1 : 0;
  }
  decided_.notify_all();
}

bool CompressionPool::awaitDecision(size_t entry) {
  std::unique_lock<std::mutex> lock(mutex_);
  // When stopping without a decision, the entry counts as plain, which does no harm because the
  // job is dropped.
  decided_.wait(lock, [this, entry] { return stopping_ || decisions_[entry] >= 0; });
  return decisions_[entry] == 1;
}

}  // namespace pak_writer
