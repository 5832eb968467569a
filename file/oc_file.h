// OCFile: one open file, through which every read of the program goes.
//
// The file is one of three things, and its readers need not know which:
//   - a loose file on disk (Loose file state);
//   - an entry stored plainly inside a PAK archive, read straight from the
//     archive's stream (Stored entry);
//   - an archive entry inflated into memory that the object owns (Inflated
//     entry), or a caller's bytes viewed in place (Memory view).
// A closed object (Closed) reads nothing: size() and read() give 0.
//
// Fields, in order, and what decides the state:
//   handle        the stream: the loose file or the archive holding the entry
//   path          on-disk path: the requested name with `/` turned into `\`,
//                 or the archive's path
//   name          logical name: the requested name, or the entry's name
//   compressed    1 when the open archive entry is stored compressed
//   position      logical read position from the first byte of the data
//   inArchive     1 while an archive entry is read
//   entry         owned index record of the open archive entry
//   dataOffset    stream offset of the entry's first byte (0 otherwise)
//   inMemory      1 when reads are served from buffer
//   buffer        in-memory data; bufferCursor the next byte to read
//   ownsBuffer    1 when close() releases buffer (array delete)
//   bufferSize    bytes of buffer that memory-mode reads may deliver
//
// The fields are public because the archive lookup (pak_lookup.cpp) puts an
// object it found an entry for into the Stored or Inflated entry state.
#pragma once

#include <cstdint>
#include <cstdio>

#include "text/oc_string.h"

// The in-memory record of one PAK index entry.
class OCPakEntry {
 public:
  OCPakEntry();
  virtual ~OCPakEntry();
  OCPakEntry(const OCPakEntry&) = delete;
  OCPakEntry& operator=(const OCPakEntry&) = delete;

  OCString name;            // as stored in the index
  uint32_t offset = 0;      // data position as stored in the index
  uint32_t size = 0;        // bytes of the data once inflated
  uint32_t compressed = 0;  // nonzero: the data is one zlib stream
  uint32_t packedSize = 0;  // bytes of the stored zlib stream
};

class OCFile {
 public:
  OCFile();
  // Deletes the entry, closes, then releases name and path.
  virtual ~OCFile();
  OCFile(const OCFile&) = delete;
  OCFile& operator=(const OCFile&) = delete;

  // Opens `name` (multibyte text, `\` or `/` separated) in `mode`:
  //   mode & 3 == 0 or 3: read class, "rb": the loose file, else the PAK
  //                       archives of the current directory and, unless
  //                       mode & 8, of the search directories;
  //   mode & 3 == 1:      write class, "w+b": creates or truncates;
  //   mode & 3 == 2:      write class, "a+b": creates or appends.
  // A write-class open creates the missing directories of the name first.
  // A name holding `*` opens the first matching file. When nothing can be
  // opened the failure dialog asks Abort, Retry or Ignore (see open_file.cpp);
  // a dialog that cannot be shown counts as Ignore. Result 1 when open
  // (position 0), 0 when not. Throws OCErrorException after Abort, and
  // whatever the archive lookup throws (pak_lookup.h).
  int open(const char* name, int mode);

  // Closes the stream, releases an owned buffer, resets the flags and the
  // position. Safe in any state.
  void close();

  // Bytes of the file's data: the entry's size for an archive entry or in
  // memory; the stream's length for a loose file (position kept); 0 closed.
  int32_t size();

  // Copies up to `count` bytes from the position into `dest`; advances the
  // position by what was delivered and returns that. In memory mode never
  // more than remain in the buffer (bufferSize bytes from its start); a
  // position outside the buffer delivers nothing. With a stream, fewer
  // bytes at its end. Reads of a stored entry are not limited to the entry:
  // callers stay within size().
  uint32_t read(void* dest, uint32_t count);

  // Moves the position to `offset` from the first byte of the data. Not
  // compared with size(); in memory mode a position outside the buffer
  // leaves nothing to read until the next seek.
  void seek(int32_t offset);

  // Switches to memory mode over the `size` bytes at `data` (owned: released
  // by close() with delete[]), read from their first byte. Reads never pass
  // the end of those bytes, whatever the entry record says. Expects no
  // buffer to be attached (after construction, open() or close() there is
  // none).
  void attachBuffer(unsigned char* data, int owned, uint32_t size);

  // Bytes that reads can still deliver from the position: in memory mode
  // what is left of the buffer; for an archive entry what is left of the
  // entry, and no more than the archive still holds; for a loose file what
  // is left of the stream; 0 when closed. Position and stream are kept.
  uint32_t remaining();

  // Inflates the zlib stream of `packedSize` bytes at the position into
  // `out` (at most `outCapacity` bytes) and returns the bytes produced.
  // Throws OCErrorException "データ解凍に失敗しました。" on any failure.
  uint32_t readCompressed(uint32_t packedSize, unsigned char* out, uint32_t outCapacity);

  FILE* handle = nullptr;
  OCString path;
  OCString name;
  int32_t compressed = 0;
  int64_t position = 0;
  int32_t inArchive = 0;
  OCPakEntry* entry = nullptr;
  uint64_t dataOffset = 0;
  int32_t inMemory = 0;
  unsigned char* buffer = nullptr;
  unsigned char* bufferCursor = nullptr;
  int32_t ownsBuffer = 0;
  uint32_t bufferSize = 0;
};

// Reads a text stored as a little-endian u32 count followed by its bytes
// into `out`. A count of 0 leaves `out` without a buffer. The text ends at
// its first NUL and after the bytes delivered; a count larger than the
// source can still deliver allocates only what is there.
void readCountedString(OCFile& file, OCString& out);
// The same; 1 when the count and all its bytes were delivered, 0 when the
// source ended first.
int readCountedStringChecked(OCFile& file, OCString& out);

// Reads `count` bytes from the position into `out` as a text: `out` is
// cleared first (count 0 leaves it without a buffer), the text ends at its
// first NUL and after the bytes delivered. Room is taken as the bytes
// arrive, so a count that the source cannot deliver is never allocated
// whole. 1 when all `count` bytes were delivered, else 0. Throws
// std::bad_alloc when the text cannot be held.
int readCountedBytes(OCFile& file, uint32_t count, OCString& out);
