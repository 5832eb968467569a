#include "file/pak_compress_pool.h"

#include <algorithm>

namespace pak_writer {

struct CompressionPool::Worker {
  explicit Worker(int level) : deflater(level) {}
  BlockDeflater deflater;
  ByteBuffer probe;  // the probe's stream, thrown away
};

CompressionPool::CompressionPool(const Settings& settings, unsigned threads, size_t jobs,
                                 size_t entryCount)
    : settings_(settings), decisions_(entryCount, -1) {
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
  return job;
}

void CompressionPool::submit(BlockJob* job) {
  job->compressed = false;
  job->failure = nullptr;
  job->adler = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  job->done = false;
  inFlight_.push_back(job);
  // Contents stored plainly need no thread: they are done as they are.
  if (job->mode == BlockJob::Mode::Plain) {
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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job->done = true;
    }
    done_.notify_all();
  }
}

void CompressionPool::process(BlockJob& job, Worker& worker) {
  const bool decides = job.mode == BlockJob::Mode::Auto && job.block == 0 && !job.wholeEntry;
  try {
    bool compress = job.mode == BlockJob::Mode::Compress;
    if (job.mode == BlockJob::Mode::Auto) {
      if (job.block > 0) {
        compress = awaitDecision(job.entry);
      } else {
        compress = probePays(job, worker);
        if (decides) publishDecision(job.entry, compress);
      }
    }
    if (!compress) return;

    if (settings_.blockHook) settings_.blockHook(job.entry, job.block);
    if (job.wholeEntry) {
      worker.deflater.zlibStream(job.contents(), job.contentsSize(), job.output);
      // auto keeps the compressed form only when it is smaller.
      job.compressed = job.mode == BlockJob::Mode::Compress || job.output.size < job.contentsSize();
      return;
    }
    job.output.size = 0;
    if (job.block == 0) {
      const std::array<unsigned char, 2> header = zlibHeader(settings_.level);
      job.output.append(header.data(), header.size());
    }
    worker.deflater.deflateBlock(job.input.data.get(), job.dictionarySize, job.contents(),
                                 job.contentsSize(), job.last, job.output);
    job.adler = adlerOf(job.contents(), job.contentsSize());
    job.compressed = true;
  } catch (...) {
    job.failure = std::current_exception();
    job.compressed = false;
    // The entry's later blocks must not wait for ever; the writer stops at
    // this job's failure before it takes any of them.
    if (decides) publishDecision(job.entry, false);
  }
}

bool CompressionPool::probePays(const BlockJob& job, Worker& worker) {
  // An entry no larger than the probe is compressed whole and compared.
  if (job.wholeEntry && job.contentsSize() <= kProbeSize) return true;
  const size_t probed = std::min(job.contentsSize(), kProbeSize);
  worker.deflater.zlibStream(job.contents(), probed, worker.probe);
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
  decided_.wait(lock, [this, entry] { return stopping_ || decisions_[entry] >= 0; });
  return decisions_[entry] == 1;
}

}  // namespace pak_writer
