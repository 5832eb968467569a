// The file object: its states, reading, positioning and measuring, and the
// two readers of text built on them. Opening by name is in open_file.cpp.
#include "file/oc_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/file_system.h"

namespace {

// Streams are positioned with 32-bit offsets: only the low 32 bits of a
// position take part, read as a signed value. A file beyond 2 GiB is out of
// reach, as it is for the 32-bit program.
long streamOffset(uint64_t offset) {
  return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(offset)));
}

// The bytes of the stream from its current offset to its end; the offset is
// kept.
uint32_t streamBytesLeft(FILE* stream) {
  platform::FileSystem& files = platform::fileSystem();
  const long here = files.tell(stream);
  if (here < 0 || files.seek(stream, 0, SEEK_END) != 0) return 0;
  const long end = files.tell(stream);
  files.seek(stream, here, SEEK_SET);
  return end > here ? static_cast<uint32_t>(end - here) : 0;
}

// What is left of `total` bytes after `position`; 0 when the position lies
// outside them.
uint32_t bytesAfter(int64_t position, uint32_t total) {
  if (position < 0 || position > static_cast<int64_t>(total)) return 0;
  return total - static_cast<uint32_t>(position);
}

// The memory-mode cursor for `position`: buffer + position inside the
// buffer; past either end it stays at the end, where nothing is read.
unsigned char* cursorAt(unsigned char* buffer, int64_t position, uint32_t bufferSize) {
  if (buffer == nullptr) return nullptr;
  if (position < 0 || position > static_cast<int64_t>(bufferSize)) return buffer + bufferSize;
  return buffer + position;
}

// The largest text an OCString can hold: its capacity is a signed 32-bit
// multiple of 64 above the length.
constexpr uint32_t kLargestText = 0x7FFFFF00u;

// Reads and drops `count` bytes; the number delivered.
uint32_t passOver(OCFile& file, uint32_t count) {
  unsigned char scratch[4096];
  uint32_t passed = 0;
  while (passed < count) {
    const uint32_t step = std::min<uint32_t>(count - passed, sizeof scratch);
    const uint32_t delivered = file.read(scratch, step);
    passed += delivered;
    if (delivered < step) break;
  }
  return passed;
}

// readCountedBytes takes room as the bytes arrive: first this much, then
// twice what has come, so a count that only claims to be large costs no
// more than the bytes that are really there.
constexpr uint32_t kFirstTextStep = 64 * 1024;

}  // namespace

OCPakEntry::OCPakEntry() = default;
OCPakEntry::~OCPakEntry() = default;

OCFile::OCFile() : entry(new OCPakEntry) {}

OCFile::~OCFile() {
  delete entry;
  entry = nullptr;
  close();
  // name and path are released by their own destructors, after this.
}

void OCFile::close() {
  if (handle != nullptr) {
    platform::fileSystem().close(handle);
    handle = nullptr;
    path.clear();
  }
  if (buffer != nullptr) {
    if (ownsBuffer == 1) delete[] buffer;
    buffer = nullptr;
  }
  bufferSize = 0;
  inMemory = 0;
  inArchive = 0;
  compressed = 0;
  position = 0;
}

int32_t OCFile::size() {
  if (inMemory == 1 || inArchive == 1) return static_cast<int32_t>(entry->size);
  if (handle == nullptr) return 0;
  platform::FileSystem& files = platform::fileSystem();
  const long here = files.tell(handle);
  files.seek(handle, 0, SEEK_END);
  const long end = files.tell(handle);
  seek(static_cast<int32_t>(here));
  return static_cast<int32_t>(end);
}

uint32_t OCFile::read(void* dest, uint32_t count) {
  if (inMemory == 1) {
    if (buffer == nullptr) return 0;
    const uint32_t delivered = std::min(count, bytesAfter(position, bufferSize));
    if (delivered > 0) memcpy(dest, buffer + position, delivered);
    position += delivered;
    bufferCursor = cursorAt(buffer, position, bufferSize);
    return delivered;
  }
  if (handle != nullptr) {
    const size_t delivered = platform::fileSystem().read(handle, dest, count);
    position += static_cast<int64_t>(delivered);
    return static_cast<uint32_t>(delivered);
  }
  return 0;
}

void OCFile::seek(int32_t offset) {
  if (inMemory == 1) {
    position = offset;
    bufferCursor = cursorAt(buffer, position, bufferSize);
    return;
  }
  if (handle == nullptr) return;
  platform::FileSystem& files = platform::fileSystem();
  if (dataOffset != 0) {
    position = offset;
    files.seek(handle, streamOffset(dataOffset + static_cast<uint64_t>(static_cast<int64_t>(offset))), SEEK_SET);
  } else {
    files.seek(handle, offset, SEEK_SET);
    position = files.tell(handle);
  }
}

void OCFile::attachBuffer(unsigned char* data, int owned, uint32_t size) {
  buffer = data;
  bufferCursor = data;
  bufferSize = size;
  ownsBuffer = owned;
  inMemory = 1;
  dataOffset = 0;
  position = 0;
}

uint32_t OCFile::remaining() {
  if (inMemory == 1) return buffer != nullptr ? bytesAfter(position, bufferSize) : 0;
  if (handle == nullptr) return 0;
  const uint32_t inStream = streamBytesLeft(handle);
  if (inArchive == 1) return std::min(inStream, bytesAfter(position, entry->size));
  return inStream;
}

int readCountedBytes(OCFile& file, uint32_t count, OCString& out) {
  out.clear();
  if (count == 0) return 1;

  // In memory the bytes that are there are known; from a stream they are
  // found out by reading. Each step reads into new room after the text, as
  // much as has come so far (the first one kFirstTextStep bytes).
  const uint32_t target = file.inMemory == 1 ? std::min(count, file.remaining()) : count;
  uint32_t got = 0;
  // Once a NUL has come the text has ended there: later bytes are read only
  // to be passed over.
  bool textEnded = false;
  // At least one step, so that a count the source cannot deliver at all
  // still leaves an (empty) buffer.
  do {
    const uint32_t step = std::min(target - got, got == 0 ? kFirstTextStep : got);
    uint32_t delivered = 0;
    if (!textEnded) {
      const int32_t before = out.length();
      const int32_t after = out.appendWritten(step, [&](char* dest, size_t) {
        delivered = file.read(dest, step);
        return static_cast<size_t>(delivered);
      });
      textEnded = static_cast<uint32_t>(after - before) < delivered;
    } else {
      delivered = passOver(file, step);
    }
    got += delivered;
    if (delivered < step) break;
  } while (got < target);
  out.cursorToStart();
  return got == count ? 1 : 0;
}

int readCountedStringChecked(OCFile& file, OCString& out) {
  out.clear();
  unsigned char raw[4] = {0, 0, 0, 0};
  const uint32_t got = file.read(raw, sizeof raw);
  const uint32_t count = static_cast<uint32_t>(raw[0]) | static_cast<uint32_t>(raw[1]) << 8 |
                         static_cast<uint32_t>(raw[2]) << 16 | static_cast<uint32_t>(raw[3]) << 24;
  const int complete = readCountedBytes(file, count, out);
  return got == sizeof raw && complete ? 1 : 0;
}

void readCountedString(OCFile& file, OCString& out) { readCountedStringChecked(file, out); }

int32_t OCString::readWhole(OCFile& file) {
  clear();
  const int32_t size = file.size();
  // Only what remains of size() after the position, and no more than the
  // source can still deliver: a stored entry that claims more than its
  // archive holds does not get the room it claims.
  const int64_t left = static_cast<int64_t>(size) - file.position;
  const uint32_t wanted =
      left > 0 ? static_cast<uint32_t>(std::min<int64_t>(left, file.remaining())) : 0;
  if (wanted > kLargestText) throw std::bad_alloc();
  return assignWritten(wanted, [&](char* dest, size_t) { return static_cast<size_t>(file.read(dest, wanted)); });
}
