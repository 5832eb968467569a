#include "file/pak_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "file/pak_compress_pool.h"
#include "file/pak_deflate.h"

namespace pak_writer {

namespace {

// zlib's own choices for everything but the level: a 32 KiB window (15
// bits, zlib header and trailer) and its default memory level, so that the
// streams are what zlib's compress2() makes and every inflater reads them.
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

// Jobs in flight per compressing thread. A job holds one block, or small
// entries up to a block's size, with its output: up to about 384 KiB once
// its buffers have grown. A few of them let a thread that the system
// leaves waiting fall behind the others without holding them up. Measured
// on 50,000 small files with 15 threads: 8 per thread peaked at 81 MiB in
// all, 4 at 63 MiB in the same time (0.55 s); on 3,000 files of up to
// 1 MiB the two took the same time within the noise of a shared machine.
// kMostJobs bounds the whole for kMostThreads.
constexpr size_t kJobsPerThread = 4;
constexpr size_t kMostJobs = 68;

size_t jobCount(unsigned threads) {
  if (threads == 0) return 2;
  return std::min<size_t>(kJobsPerThread * threads + 4, kMostJobs);
}

// Small entries are gathered into one job up to this many, so that a job
// never holds more work than a few blocks even for empty files.
constexpr size_t kMostPartsPerJob = 256;

uint32_t headerSizeOf(uint32_t version) { return pak::headerSize(version); }

// The choice for one entry, after the rules of its version.
Compression choiceFor(const Settings& settings, const PlannedEntry& entry) {
  const Compression how = entry.compression ? *entry.compression : settings.compression;
  if (!pak::allowsCompressedEntries(settings.version)) return Compression::Never;
  return how;
}

PartMode modeFor(Compression choice) {
  switch (choice) {
    case Compression::Always: return PartMode::Compress;
    case Compression::Never: return PartMode::Plain;
    case Compression::Auto: break;
  }
  return PartMode::Auto;
}


// The zlib stream of `index` in `room` bytes, the rest zeros.
std::string packIndex(const std::string& index, uint64_t room, int level) {
  std::string packed(static_cast<size_t>(room), '\0');
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw WriteError(WriteFailure::ZlibCannotStart);
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(index.data()));
  stream.avail_in = static_cast<uInt>(index.size());
  stream.next_out = reinterpret_cast<Bytef*>(&packed[0]);
  stream.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    throw WriteError(WriteFailure::IndexDoesNotFit);
  }
  return packed;
}

// Contents held in memory, for build().
class MemorySources : public EntrySources {
 public:
  explicit MemorySources(const std::vector<Entry>& entries) : entries_(entries) {}
  std::unique_ptr<EntryReader> open(size_t index) override {
    return std::unique_ptr<EntryReader>(new Reader(entries_[index].data));
  }
  std::shared_ptr<EntryBlockReader> openBlocks(size_t index) override {
    return std::make_shared<Blocks>(entries_[index].data);
  }

 private:
  class Blocks : public EntryBlockReader {
   public:
    explicit Blocks(const std::string& data) : data_(data) {}
    void readAt(uint64_t position, void* dest, size_t size) override {
      if (position > data_.size() || size > data_.size() - position) throw WriteError("read past the end of an entry");
      if (size > 0) std::memcpy(dest, data_.data() + position, size);
    }

   private:
    const std::string& data_;
  };
  class Reader : public EntryReader {
   public:
    explicit Reader(const std::string& data) : data_(data) {}
    void read(void* dest, size_t size) override {
      if (size > data_.size() - at_) throw WriteError(WriteFailure::ReadPastEntry);
      if (size > 0) std::memcpy(dest, data_.data() + at_, size);
      at_ += size;
    }

   private:
    const std::string& data_;
    size_t at_ = 0;
  };
  const std::vector<Entry>& entries_;
};

// What a failure says in English: the text what() gives.
std::string sentenceFor(WriteFailure kind, const std::string& value) {
  const char* kTooLarge = " would reach 2 GiB, beyond what the format can address";
  switch (kind) {
    case WriteFailure::Other: break;
    case WriteFailure::ZlibCannotStart: return "zlib cannot start compressing";
    case WriteFailure::ZlibCannotCompress: return "zlib cannot compress";
    case WriteFailure::IndexDoesNotFit: return "the compressed index does not fit the room left for it";
    case WriteFailure::ReadPastEntry: return "read past the end of an entry";
    case WriteFailure::NoStoredStream: return "no stored stream to copy";
    case WriteFailure::UnknownVersion: return "unknown archive version " + value;
    case WriteFailure::BadLevel: return "compression level " + value + " is not 0-9";
    case WriteFailure::Version0CannotCompress: return "version 0 stores every entry plainly: it cannot compress";
    case WriteFailure::IndexTooLarge: return std::string("the index") + kTooLarge;
    case WriteFailure::EntryTooLarge: return std::string("the entry") + kTooLarge;
    case WriteFailure::ArchiveTooLarge: return std::string("the archive") + kTooLarge;
    case WriteFailure::EntryChanged: return "the entry changed while it was read";
  }
  return "the archive cannot be written";
}

}  // namespace

WriteError::WriteError(WriteFailure kind, std::optional<size_t> entry, const std::string& value)
    : std::runtime_error(sentenceFor(kind, value)), kind(kind), value(value), entry(entry) {}

uint64_t packedIndexRoom(uint64_t rawSize) {
  return rawSize + (rawSize >> 12) + (rawSize >> 14) + (rawSize >> 25) + 13;
}

void StringSink::writeAt(uint64_t position, const void* data, size_t size) {
  const size_t at = static_cast<size_t>(position);
  if (bytes.size() < at + size) bytes.resize(at + size);
  if (size > 0) std::memcpy(&bytes[at], data, size);
}

void StringSink::truncate(uint64_t size) { bytes.resize(static_cast<size_t>(size)); }

std::string zlibStream(const std::string& data, int level) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw WriteError(WriteFailure::ZlibCannotStart);
  }
  // deflateBound covers the whole stream written with one Z_FINISH.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw WriteError(WriteFailure::ZlibCannotCompress);
  return out;
}

ArchiveWriter::ArchiveWriter(const Settings& settings, std::vector<PlannedEntry> entries)
    : settings_(settings), planned_(std::move(entries)) {
  const uint32_t version = settings.version;
  if (!pak::isKnownVersion(version)) {
    throw WriteError(WriteFailure::UnknownVersion, std::nullopt, std::to_string(version));
  }
  if (settings.level < 0 || settings.level > 9) {
    throw WriteError(WriteFailure::BadLevel, std::nullopt, std::to_string(settings.level));
  }
  const pak::VersionLayout& layout = pak::layoutOf(version);
  if (!layout.compressedEntries && settings.compression == Compression::Always) throw WriteError(WriteFailure::Version0CannotCompress);
  for (const PlannedEntry& e : planned_) rawIndexSize_ += pak::entrySize(version, 0) + e.name.size();
  if (rawIndexSize_ > kLargestArchive) throw WriteError(WriteFailure::IndexTooLarge);
  indexRoom_ = layout.packedIndex ? packedIndexRoom(rawIndexSize_) : rawIndexSize_;

  // What the entries stored plainly take is known now; the others take at
  // least nothing. When that alone passes the limit, nothing is written.
  uint64_t leastEnd = headerSizeOf(version) + indexRoom_;
  for (size_t i = 0; i < planned_.size(); ++i) {
    const PlannedEntry& e = planned_[i];
    if (!layout.compressedEntries && e.compression == Compression::Always) throw WriteError(WriteFailure::Version0CannotCompress, i);
    if (e.size > kLargestArchive) throw WriteError(WriteFailure::EntryTooLarge, i);
    if (choiceFor(settings_, e) == Compression::Never) leastEnd += e.size;
    if (leastEnd > kLargestArchive) throw WriteError(WriteFailure::ArchiveTooLarge, i);
  }
}

// One write(): the writer's thread reads the contents into jobs and hands
// them to the pool, and writes the jobs the pool hands back, in order.
//
// Invariants, between the steps of the loop:
//   - every part read is in the gathering job (small entries not yet
//     submitted) or in a job submitted to the pool and not yet written;
//     parts are written in exactly the order they were read, which is index
//     order, block by block;
//   - position_ is where the next byte of the data area goes; written_ is
//     the end of what the sink holds (larger only after an entry was
//     written again, shorter, as the last one);
//   - the entry being written is current_, whose first part set its start
//     and whose stored bytes and Adler-32 add up block by block.
class ArchiveWriter::Run {
 public:
  Run(ArchiveWriter& writer, EntrySources& sources, ArchiveSink& sink, WriteObserver* observer)
      : writer_(writer),
        sources_(sources),
        sink_(sink),
        observer_(observer),
        pool_(writer.settings_, workerCount(writer.settings_.threads),
              jobCount(workerCount(writer.settings_.threads)), writer.planned_.size(), sources) {}

  void go() {
    const Settings& settings = writer_.settings_;
    dataStart_ = headerSizeOf(settings.version) + writer_.indexRoom_;
    // The room is written with zeros first, so that the file grows front
    // to back; the header and the index go into it at the end.
    writeZeros(0, dataStart_);
    position_ = dataStart_;
    writer_.stored_.clear();
    writer_.stored_.reserve(writer_.planned_.size());
    for (size_t i = 0; i < writer_.planned_.size(); ++i) readEntry(i);
    submitGathered();
    while (BlockJob* job = pool_.takeOldest()) writeJob(job);
    if (observer_ != nullptr) observer_->finishing();
    writeIndex();
    if (written_ > position_) sink_.truncate(position_);
    writer_.archiveSize_ = position_;
  }

 private:
  static unsigned workerCount(unsigned threads) {
    return threads <= 1 ? 0 : std::min(threads, kMostThreads);
  }

  // Reads entry `index` into jobs: a small entry whole into the job being
  // gathered, a large one block by block into jobs of their own.
  void readEntry(size_t index) {
    const PlannedEntry& entry = writer_.planned_[index];
    if (observer_ != nullptr) observer_->entryStarted(index);
    if (index < writer_.copied_.size() && writer_.copied_[index]) {
      copyEntry(index);
      return;
    }
    const PartMode mode = modeFor(choiceFor(writer_.settings_, entry));
    const uint64_t blocks = blockCount(entry.size);
    if (blocks == 1) {
      const size_t size = static_cast<size_t>(entry.size);
      if (gathering_ != nullptr &&
          (gathering_->input.size + size > kBlockSize || gathering_->parts.size() == kMostPartsPerJob)) {
        submitGathered();
      }
      if (gathering_ == nullptr) gathering_ = freeJob();
      // The pool's thread opens and reads it into the room left here.
      readPart(*gathering_, nullptr, index, 0, true, mode, 0);
      return;
    }
    // Read by position on the compressing threads when the source can be,
    // else front to back here.
    const std::shared_ptr<EntryBlockReader> byPosition = sources_.openBlocks(index);
    std::unique_ptr<EntryReader> reader;
    if (!byPosition) reader = sources_.open(index);
    submitGathered();
    for (uint64_t block = 0; block < blocks; ++block) {
      BlockJob* job = freeJob();
      // Once auto has decided, the later blocks go as decided: one that is
      // stored plainly then needs no thread. (The bytes are the same
      // whether the decision is seen here or by the block's thread.)
      PartMode blockMode = mode;
      if (mode == PartMode::Auto && block > 0) blockMode = pool_.decision(index);
      // The blocks after the first are primed with the end of the one
      // before (a full block, so at least kDictionarySize bytes).
      const size_t dictionary = block > 0 && blockMode != PartMode::Plain ? kDictionarySize : 0;
      readPart(*job, reader.get(), index, block, block + 1 == blocks, blockMode, dictionary, byPosition);
      const JobPart& part = job->parts.back();
      if (reader != nullptr && !part.last && mode != PartMode::Plain) {
        tail_.size = 0;
        tail_.append(job->contents(part) + part.size - kDictionarySize, kDictionarySize);
      }
      pool_.submit(job);
      writeReady();
    }
    if (reader != nullptr) reader->finish();
  }

  // Reads the stored stream of reused entry `index` into jobs as Copy
  // parts, as a small entry or the blocks of a large one are read: its
  // bytes are written as they are, in index order with the others.
  void copyEntry(size_t index) {
    const uint64_t stored = *writer_.copied_[index];
    if (copiesDirectly(index)) {
      gatherDirectCopy(index, stored);
      return;
    }
    const uint64_t pieces = blockCount(stored);
    // A stream of one piece is read by the pool's thread, as a small
    // entry's contents are; a longer one here, front to back.
    std::unique_ptr<EntryReader> reader;
    if (pieces > 1) {
      reader = sources_.openStored(index);
      submitGathered();
    }
    for (uint64_t piece = 0; piece < pieces; ++piece) {
      const size_t size = static_cast<size_t>(std::min<uint64_t>(kBlockSize, stored - piece * kBlockSize));
      BlockJob* job = nullptr;
      if (pieces == 1) {
        if (gathering_ != nullptr &&
            (gathering_->input.size + size > kBlockSize || gathering_->parts.size() == kMostPartsPerJob)) {
          submitGathered();
        }
        if (gathering_ == nullptr) gathering_ = freeJob();
        job = gathering_;
      } else {
        job = freeJob();
      }
      JobPart part;
      part.entry = index;
      part.block = piece;
      part.last = piece + 1 == pieces;
      part.wholeEntry = pieces == 1;
      part.mode = PartMode::Copy;
      part.inputOffset = job->input.size;
      part.size = size;
      part.unread = reader == nullptr;
      job->input.ensure(job->input.size + size);
      if (size > 0 && reader != nullptr) reader->read(job->input.data.get() + job->input.size, size);
      job->input.size += size;
      job->parts.push_back(part);
      if (pieces > 1) {
        pool_.submit(job);
        writeReady();
      }
    }
    if (reader != nullptr) reader->finish();
  }

  // Whether entry `index`'s stored stream goes from the old archive to the
  // sink without passing through a job's bytes.
  bool copiesDirectly(size_t index) const {
    return sink_.copiesStored() && index < writer_.copiedFrom_.size() && writer_.copiedFrom_[index];
  }

  // A stream the sink copies itself: one Copy part of the whole stream
  // that holds no bytes in the job (so a job gathers up to
  // kMostPartsPerJob of them, whatever their sizes), written in index
  // order with the others by writePart().
  void gatherDirectCopy(size_t index, uint64_t stored) {
    if (gathering_ != nullptr && gathering_->parts.size() == kMostPartsPerJob) submitGathered();
    if (gathering_ == nullptr) gathering_ = freeJob();
    JobPart part;
    part.entry = index;
    part.mode = PartMode::Copy;
    part.inputOffset = gathering_->input.size;
    part.size = static_cast<size_t>(stored);
    gathering_->parts.push_back(part);
  }

  // Reads one part of entry `index` into `job`, after what it holds; with
  // no reader, leaves room for it, marked unread, for the pool to read:
  // by position through `byPosition` (the dictionary too), else whole
  // through the sources.
  void readPart(BlockJob& job, EntryReader* reader, size_t index, uint64_t block, bool last, PartMode mode,
                size_t dictionary, const std::shared_ptr<EntryBlockReader>& byPosition = nullptr) {
    const PlannedEntry& entry = writer_.planned_[index];
    JobPart part;
    part.entry = index;
    part.block = block;
    part.last = last;
    part.wholeEntry = blockCount(entry.size) == 1;
    part.mode = mode;
    part.inputOffset = job.input.size;
    part.dictionarySize = dictionary;
    part.size = static_cast<size_t>(std::min<uint64_t>(kBlockSize, entry.size - block * kBlockSize));
    job.input.ensure(job.input.size + dictionary + part.size);
    unsigned char* at = job.input.data.get() + job.input.size;
    part.blocks = byPosition;
    part.readByPosition = byPosition != nullptr;
    if (dictionary > 0 && !part.readByPosition) std::memcpy(at, tail_.data.get(), dictionary);
    part.unread = reader == nullptr;
    if (part.size > 0 && reader != nullptr) reader->read(at + dictionary, part.size);
    job.input.size += dictionary + part.size;
    job.parts.push_back(part);
    if (observer_ != nullptr) observer_->contentsRead(part.size);
  }

  void submitGathered() {
    if (gathering_ == nullptr) return;
    BlockJob* job = gathering_;
    gathering_ = nullptr;
    pool_.submit(job);
    writeReady();
  }

  // A free job, writing the oldest jobs out until one is.
  BlockJob* freeJob() {
    for (;;) {
      if (BlockJob* job = pool_.freeJob()) return job;
      writeJob(pool_.takeOldest());
    }
  }

  // Writes every job that is done, oldest first, up to the first that is
  // not.
  void writeReady() {
    while (pool_.oldestDone()) writeJob(pool_.takeOldest());
  }

  void writeJob(BlockJob* job) {
    struct Release {
      CompressionPool& pool;
      BlockJob* job;
      bool keep;
      ~Release() {
        if (!keep) pool.release(job);
      }
    } release{pool_, job, false};
    if (job->failure) std::rethrow_exception(job->failure);
    for (const JobPart& part : job->parts) writePart(*job, part);
    // A block read by position stays in its job until the next block,
    // written next, has been checked against its end (checkDictionary):
    // one job held at a time, which the next one written lets go.
    if (job->parts.empty()) return;
    const JobPart& last = job->parts.back();
    if (last.readByPosition && last.compressed && !last.last) {
      releaseHeld();
      held_ = job;
      heldEnd_ = job->contents(last) + last.size - kDictionarySize;
      release.keep = true;
    }
  }

  void releaseHeld() {
    if (held_ != nullptr) pool_.release(held_);
    held_ = nullptr;
    heldEnd_ = nullptr;
  }

  void writePart(const BlockJob& job, const JobPart& part) {
    const size_t index = part.entry;
    // Only the next block, compressed, is checked against the held one.
    if (held_ != nullptr && !(part.readByPosition && part.compressed)) releaseHeld();
    if (part.block == 0) {
      if (position_ > kLargestArchive) throw WriteError(WriteFailure::ArchiveTooLarge, index);
      current_ = Current();
      current_.start = position_;
      current_.compressed = part.compressed;
    }
    if (part.mode == PartMode::Copy && copiesDirectly(index)) {
      appendCopied(index, *writer_.copiedFrom_[index], part.size);
    } else if (part.mode == PartMode::Copy) {
      append(index, job.contents(part), part.size);
    } else if (part.compressed) {
      if (part.readByPosition) checkDictionary(job, part);
      append(index, job.outputOf(part), part.outputSize);
      if (!part.wholeEntry) {
        current_.adler = part.block == 0 ? part.adler : combineAdler(current_.adler, part.adler, part.size);
      }
    } else {
      append(index, job.contents(part), part.size);
    }
    if (!part.last) return;

    const bool copied = part.mode == PartMode::Copy;
    if (part.compressed && !part.wholeEntry && !copied) {
      const std::array<unsigned char, 4> trailer = zlibTrailer(current_.adler);
      append(index, trailer.data(), trailer.size());
    }
    const PlannedEntry& entry = writer_.planned_[index];
    uint64_t stored = position_ - current_.start;
    const Compression choice = choiceFor(writer_.settings_, entry);
    // auto compressed an entry whose start compressed; when the whole does
    // not come out smaller after all, it is stored plainly in its place.
    if (!copied && current_.compressed && modeFor(choice) == PartMode::Auto && stored >= entry.size) {
      rewritePlainly(index);
      stored = entry.size;
    }
    StoredEntry record;
    record.name = entry.name;
    const uint64_t offset = pak::layoutOf(writer_.settings_.version).offsets == pak::OffsetBase::DataArea
                                ? current_.start - dataStart_
                                : current_.start;
    record.offset = static_cast<uint32_t>(offset);
    record.size = static_cast<uint32_t>(entry.size);
    record.compressed = current_.compressed;
    record.storedSize = static_cast<uint32_t>(stored);
    if (record.compressed) {
      record.signature = streamSignature(writer_.settings_.level, choice == Compression::Auto);
    }
    record.reused = copied;
    writer_.stored_.push_back(std::move(record));
  }

  // A block read by position was primed with the bytes before it as read
  // for it, which must be those the block before was read as: a source
  // that changed in between would give a stream that inflates to neither.
  // The block before is the job held by writeJob().
  void checkDictionary(const BlockJob& job, const JobPart& part) {
    if (part.dictionarySize == 0) return;
    const bool same = heldEnd_ != nullptr && part.dictionarySize == kDictionarySize &&
                      std::memcmp(job.contents(part) - part.dictionarySize, heldEnd_, kDictionarySize) == 0;
    releaseHeld();
    if (!same) throw WriteError(WriteFailure::EntryChanged, part.entry);
  }

  void rewritePlainly(size_t index) {
    const uint64_t size = writer_.planned_[index].size;
    position_ = current_.start;
    current_.compressed = false;
    std::unique_ptr<EntryReader> reader = sources_.open(index);
    rewriteBuffer_.ensure(static_cast<size_t>(std::min<uint64_t>(size, kBlockSize)));
    for (uint64_t done = 0; done < size;) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(kBlockSize, size - done));
      reader->read(rewriteBuffer_.data.get(), piece);
      append(index, rewriteBuffer_.data.get(), piece);
      done += piece;
    }
    reader->finish();
  }

  // Writes at position_ and moves it on; the archive must stay below 2 GiB.
  void append(size_t entry, const void* data, size_t size) {
    if (size > kLargestArchive - std::min(position_, kLargestArchive)) {
      throw WriteError(WriteFailure::ArchiveTooLarge, entry);
    }
    sink_.writeAt(position_, data, size);
    position_ += size;
    written_ = std::max(written_, position_);
  }

  // append() for `size` bytes that the sink copies from `from` in the
  // old archive.
  void appendCopied(size_t entry, uint64_t from, uint64_t size) {
    if (size > kLargestArchive - std::min(position_, kLargestArchive)) {
      throw WriteError(WriteFailure::ArchiveTooLarge, entry);
    }
    sink_.copyStored(from, position_, size);
    position_ += size;
    written_ = std::max(written_, position_);
  }

  void writeZeros(uint64_t from, uint64_t to) {
    const std::string zeros(static_cast<size_t>(std::min<uint64_t>(to - from, 64 * 1024)), '\0');
    for (uint64_t at = from; at < to;) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(zeros.size(), to - at));
      sink_.writeAt(at, zeros.data(), piece);
      at += piece;
    }
    written_ = std::max(written_, to);
  }

  // The header and the index, into the room before the data area.
  void writeIndex() {
    const Settings& settings = writer_.settings_;
    const uint32_t version = settings.version;
    std::string index;
    index.reserve(static_cast<size_t>(writer_.rawIndexSize_));
    for (const StoredEntry& e : writer_.stored_) {
      pak::EntryFields fields;
      fields.name = e.name;
      fields.offset = e.offset;
      fields.size = e.size;
      fields.compressed = e.compressed ? 1 : 0;
      fields.packedSize = e.compressed ? e.storedSize : 0;
      fields.unused = e.signature;
      index += pak::encodeEntry(version, fields);
    }
    // Every field is filled in; the version's layout takes those it has.
    pak::HeaderFields header;
    header.version = version;
    header.entryCount = static_cast<uint32_t>(writer_.stored_.size());
    header.extraValue = settings.extraValue;
    std::copy(settings.extraBlock.begin(), settings.extraBlock.end(), header.extraBlock);
    if (pak::hasPackedIndex(version)) {
      header.indexSize = static_cast<uint32_t>(index.size());
      header.packedIndexSize = static_cast<uint32_t>(writer_.indexRoom_);
      index = packIndex(index, writer_.indexRoom_, settings.level);
    }
    const std::string head = pak::encodeHeader(header) + index;
    sink_.writeAt(0, head.data(), head.size());
  }

  struct Current {
    uint64_t start = 0;
    bool compressed = false;
    uint32_t adler = 0;
  };

  ArchiveWriter& writer_;
  EntrySources& sources_;
  ArchiveSink& sink_;
  WriteObserver* observer_;
  CompressionPool pool_;
  uint64_t dataStart_ = 0;
  uint64_t position_ = 0;
  uint64_t written_ = 0;
  Current current_;
  BlockJob* gathering_ = nullptr;  // small entries not yet submitted
  ByteBuffer tail_;           // the end of the block read last, for the next
  BlockJob* held_ = nullptr;  // the block read by position written last, kept
  const unsigned char* heldEnd_ = nullptr;  // its last kDictionarySize bytes
  ByteBuffer rewriteBuffer_;  // contents on their way when stored plainly after all
};

void ArchiveWriter::copyStream(size_t index, uint64_t storedSize) {
  if (!pak::allowsCompressedEntries(settings_.version) || storedSize > kLargestArchive || index >= planned_.size()) {
    throw WriteError(WriteFailure::NoStoredStream, index);
  }
  copied_.resize(planned_.size());
  copied_[index] = storedSize;
}

void ArchiveWriter::copyStreamFrom(size_t index, uint64_t storedSize, uint64_t from) {
  copyStream(index, storedSize);
  copiedFrom_.resize(planned_.size());
  copiedFrom_[index] = from;
}

void ArchiveWriter::write(EntrySources& sources, ArchiveSink& sink, WriteObserver* observer) {
  Run run(*this, sources, sink, observer);
  run.go();
}

std::string build(const std::vector<Entry>& entries, const Settings& settings,
                  std::vector<StoredEntry>* stored) {
  std::vector<PlannedEntry> planned;
  planned.reserve(entries.size());
  for (const Entry& e : entries) planned.push_back({e.name, e.data.size(), e.compression});
  ArchiveWriter writer(settings, std::move(planned));
  MemorySources sources(entries);
  StringSink sink;
  writer.write(sources, sink);
  if (stored != nullptr) *stored = writer.entries();
  return sink.bytes;
}

}  // namespace pak_writer
