#include "file/pak_writer.h"

#include <zlib.h>

#include <algorithm>

namespace pak_writer {

namespace {

// zlib's own choices for everything but the level: a 32 KiB window (15
// bits, zlib header and trailer) and its default memory level, so that the
// streams are what zlib's compress2() makes and every inflater reads them.
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

bool compressionWanted(Compression choice, const std::string& data, int level,
                       std::string& stream) {
  if (choice == Compression::Never) return false;
  stream = zlibStream(data, level);
  return choice == Compression::Always || stream.size() < data.size();
}

uint32_t checkedU32(uint64_t value, const char* what) {
  if (value > kLargestArchive) {
    throw WriteError(std::string(what) + " would reach 2 GiB, beyond what the format can address");
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

void StringSink::write(const void* data, size_t size) {
  bytes.append(static_cast<const char*>(data), size);
}

void MemorySpool::write(const void* data, size_t size) {
  bytes.append(static_cast<const char*>(data), size);
}

void MemorySpool::copyTo(ByteSink& out) { out.write(bytes.data(), bytes.size()); }

std::string zlibStream(const std::string& data, int level) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw WriteError("zlib cannot start compressing");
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
  if (result != Z_STREAM_END) throw WriteError("zlib cannot compress");
  return out;
}

ArchiveWriter::ArchiveWriter(const Settings& settings, DataSpool& spool)
    : settings_(settings), spool_(spool) {
  if (!pak::isKnownVersion(settings.version)) {
    throw WriteError("unknown archive version " + std::to_string(settings.version));
  }
  if (settings.level < 0 || settings.level > 9) {
    throw WriteError("compression level " + std::to_string(settings.level) + " is not 0-9");
  }
  if (settings.version == pak::kVersionPlainIndex && settings.compression == Compression::Always) {
    throw WriteError("version 0 stores every entry plainly: it cannot compress");
  }
}

const StoredEntry& ArchiveWriter::add(const std::string& name, const std::string& data,
                                      std::optional<Compression> choice) {
  Compression how = choice ? *choice : settings_.compression;
  if (settings_.version == pak::kVersionPlainIndex) {
    if (how == Compression::Always) {
      throw WriteError("version 0 stores every entry plainly: it cannot compress");
    }
    how = Compression::Never;
  }
  StoredEntry entry;
  entry.name = name;
  entry.size = checkedU32(data.size(), "the entry");
  std::string stream;
  entry.compressed = compressionWanted(how, data, settings_.level, stream);
  const std::string& stored = entry.compressed ? stream : data;
  entry.storedSize = checkedU32(stored.size(), "the entry");
  entry.offset = checkedU32(dataSize_, "the archive");
  checkedU32(dataSize_ + stored.size(), "the archive");

  spool_.write(stored.data(), stored.size());
  dataSize_ += stored.size();
  entries_.push_back(std::move(entry));
  return entries_.back();
}

void ArchiveWriter::finish(ByteSink& out) {
  const uint32_t version = settings_.version;
  uint64_t plainIndexSize = 0;
  for (const StoredEntry& e : entries_) plainIndexSize += pak::entrySize(version, 0) + e.name.size();
  // Version 0 offsets count from the start of the file, whose data area
  // begins after the header and the plain index.
  const uint64_t base =
      version == pak::kVersionPlainIndex ? pak::kHeaderSizeV0 + plainIndexSize : 0;
  checkedU32(base + dataSize_, "the archive");

  std::string index;
  index.reserve(static_cast<size_t>(plainIndexSize));
  for (StoredEntry& e : entries_) {
    e.offset = static_cast<uint32_t>(base + e.offset);
    pak::EntryFields fields;
    fields.name = e.name;
    fields.offset = e.offset;
    fields.size = e.size;
    fields.compressed = e.compressed ? 1 : 0;
    fields.packedSize = e.compressed ? e.storedSize : 0;
    index += pak::encodeEntry(version, fields);
  }

  pak::HeaderFields header;
  header.version = version;
  header.entryCount = static_cast<uint32_t>(entries_.size());
  if (pak::hasPackedIndex(version)) {
    const std::string packed = zlibStream(index, settings_.level);
    header.indexSize = checkedU32(index.size(), "the index");
    header.packedIndexSize = checkedU32(packed.size(), "the index");
    header.extraValue = settings_.extraValue;
    std::copy(settings_.extraBlock.begin(), settings_.extraBlock.end(), header.extraBlock);
    checkedU32(uint64_t{pak::headerSize(version)} + packed.size() + dataSize_, "the archive");
    index = packed;
  }
  const std::string head = pak::encodeHeader(header);
  out.write(head.data(), head.size());
  out.write(index.data(), index.size());
  spool_.copyTo(out);
}

std::string build(const std::vector<Entry>& entries, const Settings& settings) {
  MemorySpool spool;
  ArchiveWriter writer(settings, spool);
  for (const Entry& e : entries) writer.add(e.name, e.data, e.compression);
  StringSink out;
  writer.finish(out);
  return out.bytes;
}

}  // namespace pak_writer
