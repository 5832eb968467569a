// Writing PAK archives: the format's one writer, used by the pak tool and by
// the tests and benchmarks to build the archives they read.
//
// The layout comes from file/pak_format.h. The writer lays an archive out
// as header, index, data area, with the entries' data in the order they
// were added and the index in the same order. It neither sorts nor checks
// names: the order of the index is the order in which the lookup compares
// entries, and that choice belongs to the caller (the pak tool sorts; tests
// may want any order, duplicates included).
//
// Entries are compressed with zlib's deflate (a zlib stream, RFC 1950) at
// the chosen level. Versions 1 and 2 store the index as one zlib stream at
// the same level; version 0 stores the index and every entry plainly.
//
// Limits: a version-1 or version-2 archive without entries gets an index
// size of 0, which is what its empty index inflates to, but the lookup
// refuses such an archive; write at least one entry. Every data position
// stays below 2 GiB: an archive that would reach 2 GiB is refused with
// WriteError, as is an entry of 2 GiB or more.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "file/pak_format.h"

namespace pak_writer {

// How an entry is stored.
enum class Compression {
  Auto,    // compressed when the zlib stream is smaller than the data
  Always,  // compressed (versions 1 and 2 only)
  Never,   // stored plainly
};

struct Settings {
  uint32_t version = pak::kVersionPackedIndexExtended;  // 0, 1 or 2
  // For entries that make no choice of their own. Version 0 stores every
  // entry plainly: Auto then means Never, and Always is refused.
  Compression compression = Compression::Auto;
  int level = 6;  // zlib level 0-9 (0: stored deflate blocks)
  // The version-2 header fields that the reader reads and gives no meaning.
  uint32_t extraValue = 0;
  std::array<unsigned char, pak::kExtraBlockSize> extraBlock{};
};

// Settings that cannot be written (an unknown version, a level outside
// 0-9, Always with version 0), an archive or entry too large, or a sink
// that failed.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes or throws WriteError.
  virtual void write(const void* data, size_t size) = 0;
};

// Keeps the data area while the entries come in: the index, which is
// written before it, is known only once the last entry is in.
class DataSpool : public ByteSink {
 public:
  // Writes everything written so far to `out`, from the first byte.
  virtual void copyTo(ByteSink& out) = 0;
};

class StringSink : public ByteSink {
 public:
  void write(const void* data, size_t size) override;
  std::string bytes;
};

class MemorySpool : public DataSpool {
 public:
  void write(const void* data, size_t size) override;
  void copyTo(ByteSink& out) override;
  std::string bytes;
};

// One entry as the index will record it.
struct StoredEntry {
  std::string name;
  uint32_t offset = 0;  // as in the index: from the data area in versions 1
                        // and 2; in version 0 from the start of the file,
                        // known only after finish() (relative before)
  uint32_t size = 0;    // bytes of the contents
  bool compressed = false;
  uint32_t storedSize = 0;  // bytes in the data area (packedSize when compressed)
};

class ArchiveWriter {
 public:
  // Throws WriteError for settings that cannot be written. The spool must
  // be empty and outlive the writer.
  ArchiveWriter(const Settings& settings, DataSpool& spool);

  // Compresses or copies `data` into the spool and records the entry under
  // `name` (stored bytes as given, no terminator). `choice` overrides the
  // settings' compression for this entry. Throws WriteError (Always in
  // version 0, an entry or archive too large) with nothing recorded, or
  // whatever the spool throws.
  const StoredEntry& add(const std::string& name, const std::string& data,
                         std::optional<Compression> choice = std::nullopt);

  // Writes header, index and data area to `out`. Call once, after the last
  // add(). Throws WriteError when the archive would reach 2 GiB.
  void finish(ByteSink& out);

  const std::vector<StoredEntry>& entries() const { return entries_; }

 private:
  Settings settings_;
  DataSpool& spool_;
  uint64_t dataSize_ = 0;
  std::vector<StoredEntry> entries_;
};

// An entry held in memory, for build().
struct Entry {
  std::string name;
  std::string data;
  std::optional<Compression> compression;  // unset: the settings' choice
};

// The bytes of an archive of `entries`, in this order.
std::string build(const std::vector<Entry>& entries, const Settings& settings = Settings());

// A zlib stream (RFC 1950) of `data` at `level`. Throws WriteError when
// zlib refuses.
std::string zlibStream(const std::string& data, int level = 6);

// The largest archive, and so the largest entry, the writer makes: every
// position must stay a signed 32-bit value.
constexpr uint64_t kLargestArchive = 0x7FFFFFFFu;

}  // namespace pak_writer
