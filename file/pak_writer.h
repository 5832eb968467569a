// Writing PAK archives: the format's one writer, used by the pak tool and by
// the tests and benchmarks to build the archives they read.
//
// The layout comes from file/pak_format.h. The writer lays an archive out
// as header, index, data area, with the entries' data in the order they
// are given and the index in the same order. It neither sorts nor checks
// names: the order of the index is the order in which the lookup compares
// entries, and that choice belongs to the caller (the pak tool sorts; tests
// may want any order, duplicates included).
//
// One pass, bounded memory. The names and sizes of all entries are given
// first, so the index's raw size is known before any data: the writer
// leaves room for the index right after the header, streams every entry's
// contents through in blocks into the data area behind it, and at the end
// writes the header and the index into the room. In version 0 the room is
// the plain index exactly. In versions 1 and 2 it is packedIndexRoom() of
// the raw size, a bound that the zlib stream of the index never exceeds;
// packedIndexSize is the whole room, the stream followed by zero bytes,
// which every reader of the format skips (the lookup's reader stops at the
// end of the zlib stream and never looks at the rest of packedIndexSize).
// The contents pass through a fixed set of block buffers (pak_deflate.h,
// pak_compress_pool.h): the writer holds the index and at most about 2 MiB
// per buffer, whatever the sizes of the entries.
//
// Every core. Entries, and the blocks of a large entry, are compressed on
// Settings::threads threads. The bytes of the archive depend on the
// entries, their contents and the settings other than the thread count.
//
// Compression. An entry is stored as one zlib stream (RFC 1950) at the
// chosen level, or plainly; a compressed entry's record carries
// streamSignature() in the field that readers give no meaning. An entry
// the caller has found unchanged in an old archive is copied from it as
// stored (ArchiveWriter::copyStream). Auto stores it compressed only when that is
// smaller, deciding an entry larger than 32 KiB from its first 32 KiB: when
// they do not come out smaller, the entry is stored plainly without being
// compressed (already-compressed data costs no more than a copy). An entry
// whose whole stream then still comes out no smaller is written again,
// plainly, in its place. Versions 1 and 2 store the index as one zlib
// stream at the same level; version 0 stores the index and every entry
// plainly.
//
// Limits: a version-1 or version-2 archive without entries gets an index
// size of 0, which is what its empty index inflates to, but the lookup
// refuses such an archive; write at least one entry. Every data position
// stays below 2 GiB: an entry of 2 GiB or more, or an archive that would
// reach 2 GiB, is refused with WriteError.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "file/pak_format.h"

namespace pak_writer {

// How an entry is stored.
enum class Compression {
  Auto,    // compressed when the zlib stream is smaller than the contents
  Always,  // compressed (versions 1 and 2 only)
  Never,   // stored plainly
};

struct Settings {
  uint32_t version = pak::kDefaultVersion;  // one of pak::kVersions
  // For entries that make no choice of their own. Version 0 stores every
  // entry plainly: Auto then means Never, and Always is refused.
  Compression compression = Compression::Auto;
  int level = 6;  // zlib level 0-9 (0: stored deflate blocks)
  // The version-2 header fields that the reader reads and gives no meaning.
  uint32_t extraValue = 0;
  std::array<unsigned char, pak::kExtraBlockSize> extraBlock{};
  // Compressing threads besides the caller's: 0 or 1 compresses on the
  // caller's thread; more are capped at kMostThreads. The archive's bytes
  // are the same for every value.
  unsigned threads = 1;
  // For tests: called on the compressing thread before each block is
  // compressed (entry and block index), to fail there.
  std::function<void(size_t entry, uint64_t block)> blockHook;
};

// Threads beyond this many would each need buffers of their own and push
// memory past its bound; they would find little to do on any real data.
constexpr unsigned kMostThreads = 16;

// Settings that cannot be written (an unknown version, a level outside
// 0-9, Always with version 0), an entry or archive too large, or a sink
// that failed. `entry` is the index of the entry it concerns, when one
// does.
// `kind` says which, so that a front end can say it in its own words
// without reading what(), which is the English sentence.
enum class WriteFailure {
  Other,  // a reason the writer did not make (a source's or a sink's): what() is all there is
  ZlibCannotStart,
  ZlibCannotCompress,
  IndexDoesNotFit,         // the packed index is larger than its room
  ReadPastEntry,           // a source read beyond its entry
  NoStoredStream,          // copyStream() where no stream can be copied
  UnknownVersion,          // `value`: the version
  BadLevel,                // `value`: the level
  Version0CannotCompress,  // Always with version 0
  IndexTooLarge,           // would reach 2 GiB
  EntryTooLarge,
  ArchiveTooLarge,
  EntryChanged,  // a large file's bytes read by two blocks differ: it changed while packed
};

class WriteError : public std::runtime_error {
 public:
  // A failure of the writer's own; `value` is the number UnknownVersion
  // and BadLevel name.
  explicit WriteError(WriteFailure kind, std::optional<size_t> entry = std::nullopt, const std::string& value = {});
  // A reason from elsewhere, as its text (kind Other).
  explicit WriteError(const std::string& what, std::optional<size_t> entry = std::nullopt)
      : std::runtime_error(what), entry(entry) {}
  WriteFailure kind = WriteFailure::Other;
  std::string value;
  std::optional<size_t> entry;
};

// What the writer knows of an entry before its contents.
struct PlannedEntry {
  std::string name;  // as stored, no terminator
  uint64_t size = 0;
  std::optional<Compression> compression;  // unset: the settings' choice
};

// The contents of one entry, read from the first byte on.
class EntryReader {
 public:
  virtual ~EntryReader() = default;
  // Fills `dest` with the next `size` bytes, all of them, or throws
  // (WriteError, or whatever the source throws).
  virtual void read(void* dest, size_t size) = 0;
  // Called after the planned size has been read: throws when the source
  // holds more (it changed since it was planned).
  virtual void finish() {}
};

// The contents of one entry larger than one block, read by position: each
// block, with the dictionary before it, on the compressing thread that
// compresses it, all through one open of the source.
class EntryBlockReader {
 public:
  virtual ~EntryBlockReader() = default;
  // Fills `dest` with the `size` bytes at `position`, all of them, or
  // throws (WriteError, or whatever the source throws). Called from
  // several threads at once, for different positions.
  virtual void readAt(uint64_t position, void* dest, size_t size) = 0;
  // Called once the last block has been read: throws when the source holds
  // more than the planned size (it changed since it was planned).
  virtual void finish() {}
};

// Where the entries' contents come from.
class EntrySources {
 public:
  virtual ~EntrySources() = default;
  // A reader of entry `index` from its first byte. The writer opens each
  // entry once, and may open it once more to store it plainly after all;
  // an entry of up to one block (pak_deflate.h) is opened and read on a
  // compressing thread, so that open() and the readers it gives must be
  // safe for different entries at once on different threads.
  virtual std::unique_ptr<EntryReader> open(size_t index) = 0;
  // A reader by position of entry `index`, larger than one block, whose
  // blocks are then read on the compressing threads, or nullptr (the
  // default): the writer's thread reads them front to back through open().
  // Called on the writer's thread; the source may put off opening until
  // the first read (whose failure then fails the entry).
  virtual std::shared_ptr<EntryBlockReader> openBlocks(size_t /*index*/) { return nullptr; }
  // A reader of the zlib stream to copy for entry `index`, given to
  // ArchiveWriter::copyStream(), from its first byte, instead of open().
  // Like open(), called from the compressing threads for streams of up to
  // one block: safe for different entries at once.
  virtual std::unique_ptr<EntryReader> openStored(size_t /*index*/) {
    throw WriteError(WriteFailure::NoStoredStream);
  }
};

// Where the archive goes.
class ArchiveSink {
 public:
  virtual ~ArchiveSink() = default;
  // Writes `size` bytes at `position`: at the end of what was written, or
  // over bytes written before. All of them, or throws.
  virtual void writeAt(uint64_t position, const void* data, size_t size) = 0;
  // Cuts the archive to `size` bytes, after an entry was written again
  // shorter at the end.
  virtual void truncate(uint64_t size) = 0;
  // Whether copyStored() writes the streams of ArchiveWriter::copyStreamFrom()
  // itself, from where they lie; the writer then reads none of their bytes.
  virtual bool copiesStored() const { return false; }
  // Writes the `size` bytes at `from` in the archive the copied streams
  // come from at `position`, as writeAt() would write them. All of them,
  // or throws.
  virtual void copyStored(uint64_t /*from*/, uint64_t /*position*/, uint64_t /*size*/) {}
};

// How far the writing has come, told on the caller's thread.
class WriteObserver {
 public:
  virtual ~WriteObserver() = default;
  // Entry `index` is being read.
  virtual void entryStarted(size_t /*index*/) {}
  // `bytes` more of the entries' contents have been read (those of entries
  // copied as stored are not counted).
  virtual void contentsRead(uint64_t /*bytes*/) {}
  // The data area is written; the index is next.
  virtual void finishing() {}
};

class StringSink : public ArchiveSink {
 public:
  void writeAt(uint64_t position, const void* data, size_t size) override;
  void truncate(uint64_t size) override;
  std::string bytes;
};

// One entry as the index records it.
struct StoredEntry {
  std::string name;
  uint32_t offset = 0;  // as in the index: from the data area in versions 1
                        // and 2, from the start of the file in version 0
  uint32_t size = 0;    // bytes of the contents
  bool compressed = false;
  uint32_t storedSize = 0;  // bytes in the data area (packedSize when compressed)
  uint32_t signature = 0;   // streamSignature() of a compressed entry, else 0
  bool reused = false;      // copied (ArchiveWriter::copyStream)
};

class ArchiveWriter {
 public:
  // Checks the settings and the entries' sizes (an entry of 2 GiB or more;
  // with every entry stored plainly, an archive that would reach 2 GiB),
  // throwing WriteError before anything is written.
  ArchiveWriter(const Settings& settings, std::vector<PlannedEntry> entries);

  // Before write(): entry `index` is not compressed but copied, as the
  // `storedSize` bytes of a zlib stream that EntrySources::openStored()
  // gives, which the caller has proven to inflate to the contents and to
  // be what the writer would make of them (streamSignature() of the
  // entry's level and choice: tools/pak/ops/create_reuse.h). The writer
  // checks only the sizes: throws WriteError for version 0, which stores
  // nothing compressed, or a stream of 2 GiB or more.
  void copyStream(size_t index, uint64_t storedSize);
  // The same, for a stream that lies at `from` in the old archive: a sink
  // that copiesStored() copies it from there without the writer reading
  // it (and so a run of such streams in one piece); other sinks get it
  // through openStored() as above.
  void copyStreamFrom(size_t index, uint64_t storedSize, uint64_t from);

  // Writes the archive: the entries' contents from `sources`, in order,
  // into `sink` from position 0. Call once. Throws WriteError (an archive
  // that reaches 2 GiB, an index that does not fit its room) or whatever
  // the sources and the sink throw, after stopping every thread; the sink
  // then holds a part of an archive, to be thrown away.
  void write(EntrySources& sources, ArchiveSink& sink, WriteObserver* observer = nullptr);

  // After write(): the entries as the index records them, and the size of
  // the archive.
  const std::vector<StoredEntry>& entries() const { return stored_; }
  uint64_t archiveSize() const { return archiveSize_; }

  // Bytes of the index as stored: the room left for it after the header.
  uint64_t indexRoom() const { return indexRoom_; }

 private:
  class Run;
  Settings settings_;
  std::vector<PlannedEntry> planned_;
  std::vector<std::optional<uint64_t>> copied_;  // per entry: copyStream()'s size
  std::vector<std::optional<uint64_t>> copiedFrom_;  // per entry: copyStreamFrom()'s position
  uint64_t rawIndexSize_ = 0;
  uint64_t indexRoom_ = 0;
  std::vector<StoredEntry> stored_;
  uint64_t archiveSize_ = 0;
};

// An entry held in memory, for build().
struct Entry {
  std::string name;
  std::string data;
  std::optional<Compression> compression;  // unset: the settings' choice
};

// The bytes of an archive of `entries`, in this order; the entries as its
// index records them into `stored` when given.
std::string build(const std::vector<Entry>& entries, const Settings& settings = Settings(),
                  std::vector<StoredEntry>* stored = nullptr);

// A zlib stream (RFC 1950) of `data` at `level`, as zlib's compress2()
// makes it. Throws WriteError when zlib refuses.
std::string zlibStream(const std::string& data, int level = 6);

// The room for the zlib stream of an index of `rawSize` bytes: zlib's bound
// for its default window and memory level at any level (deflateBound, and
// compressBound), rawSize + rawSize/4096 + rawSize/16384 + rawSize/2^25 +
// 13, written out here so that the archive's layout does not depend on the
// zlib the writer is linked with.
uint64_t packedIndexRoom(uint64_t rawSize);

// The largest archive, and so the largest entry, the writer makes: every
// position must stay a signed 32-bit value.
constexpr uint64_t kLargestArchive = 0x7FFFFFFFu;

}  // namespace pak_writer
