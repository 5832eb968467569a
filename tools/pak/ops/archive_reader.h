// Reading a whole PAK archive for the pak tool's list, verify and extract:
// the header, every index entry, and the contents of any entry.
//
// The launcher's lookup stops at the first entry that matches; this reader
// takes every entry and checks what the lookup takes on trust. It reads the
// archive as the lookup does (the layout of file/pak_format.h; names end at
// their first NUL; a compressed index or entry is inflated by
// OCFile::readCompressed, the launcher's own inflater), so that what it
// accepts is what the launcher can read.
//
// The archive is outside data. The reader allocates only what the file can
// back: a stored index no larger than the file, an inflated index or entry
// no larger than its zlib data can inflate to, entries no more than their
// bytes in the index can hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/pak_format.h"
#include "tools/pak/host/host.h"

namespace pak_tool {

struct Message;

struct IndexEntry {
  uint32_t number = 0;      // place in the index, from 0
  pak::EntryFields fields;  // as stored; the name whole
  std::string name;         // as the lookup sees it: up to the first NUL
  uint64_t position = 0;    // where its data begins in the file
  uint64_t storedSize = 0;  // bytes of its data in the file
  bool compressed() const { return fields.compressed != 0; }
};

class ArchiveReader {
 public:
  // Opens `path` and reads its header and index. Every problem found goes
  // to `problems`, one sentence each. False when the archive cannot be
  // opened or its index cannot be read to its end; entries() then holds
  // the entries read before the fault. True otherwise, with problems that
  // leave the index readable (such as bytes after its last entry) listed.
  bool open(const std::string& path, std::vector<Message>& problems);

  const pak::HeaderFields& header() const { return header_; }
  uint64_t fileSize() const { return file_.size(); }
  const std::vector<IndexEntry>& entries() const { return entries_; }

  // What is wrong with an entry's index record, without reading its data.
  // Its name: empty, or holding a NUL. Its data: a size of 2 GiB or more,
  // data beyond the 2 GiB that positions can reach or beyond the end of the
  // file, a size that its zlib data cannot inflate to.
  static std::vector<Message> nameProblemMessages(const IndexEntry& entry);
  std::vector<Message> dataProblemMessages(const IndexEntry& entry) const;

  // The entry's contents, whole, in memory: its stored bytes, or its zlib
  // data inflated. False with `problem` when the record places the data
  // wrongly (dataProblems) or the data does not inflate to exactly the
  // entry's size. Commands read contents piece by piece instead
  // (entry_contents.h), on handles of their own to path().
  bool readContents(const IndexEntry& entry, std::string& out, Message& problem);

  const std::string& path() const { return path_; }

 private:
  bool readPlainIndex(std::vector<Message>& problems);
  bool readPackedIndex(std::vector<Message>& problems);
  void addEntry(const pak::EntryFields& fields);

  std::string path_;
  pak_host::InputFile file_;
  pak::HeaderFields header_;
  std::vector<IndexEntry> entries_;
};

// The most bytes a zlib stream of `packedSize` bytes can inflate to.
// Deflate codes at best 258 bytes in 2 bits (1032 : 1); the stream's own
// header and trailer only lower the bound.
uint64_t largestInflatedSize(uint64_t packedSize);

// Positions and sizes the launcher can handle: below 2 GiB.
constexpr uint64_t kPositionLimit = uint64_t{1} << 31;

}  // namespace pak_tool
