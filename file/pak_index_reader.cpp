#include "file/pak_index_reader.h"

#include <algorithm>
#include <cstring>

#include "file/pak_format.h"

void putIntoRecord(const IndexEntryView& view, uint32_t version, OCPakEntry& record) {
  if (view.nameLength == 0) {
    record.name.clear();
  } else {
    record.name.assignWritten(view.nameLength, [&](char* dest, size_t room) {
      std::memcpy(dest, view.name, room);
      return room;
    });
  }
  // Fields the version lacks read 0.
  record.offset = record.size = record.compressed = record.packedSize = 0;
  pak::eachEntryField(pak::layoutOf(version), view.fields, [&record](pak::EntryField field, uint32_t value) {
    switch (field) {
      case pak::EntryField::Offset: record.offset = value; break;
      case pak::EntryField::Size: record.size = value; break;
      case pak::EntryField::Compressed: record.compressed = value; break;
      case pak::EntryField::PackedSize: record.packedSize = value; break;
      case pak::EntryField::Unused: break;
    }
  });
}

// ---- MemoryIndexReader ------------------------------------------------------

MemoryIndexReader::MemoryIndexReader(const unsigned char* bytes, size_t size, uint32_t version)
    : bytes_(bytes), size_(size), fields_(pak::fieldsAfterName(pak::layoutOf(version))) {}

// ---- PlainIndexReader -------------------------------------------------------

PlainIndexReader::PlainIndexReader(OCFile& file, uint32_t version)
    : file_(file), fields_(pak::fieldsAfterName(pak::layoutOf(version))), heldFrom_(file.position) {}

uint64_t PlainIndexReader::nextEntrySize() const {
  if (held_ - nextAt_ < 4) return 0;
  return 4 + static_cast<uint64_t>(pak::getU32(buffer_.get() + nextAt_)) + fields_;
}

bool PlainIndexReader::nextAfterReading() {
  // Until the entry at nextAt_ is whole in the held bytes: its name length
  // first (4 bytes), then all of it.
  for (;;) {
    const uint64_t size = nextEntrySize();
    const uint64_t needed = size != 0 ? size : 4;
    if (held_ - nextAt_ >= needed) break;
    if (!readMore(needed)) return false;
  }
  takeEntryAt(nextAt_, pak::getU32(buffer_.get() + nextAt_));
  return true;
}

bool PlainIndexReader::readMore(uint64_t needed) {
  if (atEnd_) return false;

  // The bytes from the current entry on move to the front; the view with
  // them. (Before the first entry there is no current one: currentAt_ and
  // nextAt_ are both 0 then.)
  const size_t kept = held_ - currentAt_;
  if (currentAt_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + currentAt_, kept);
    heldFrom_ += static_cast<int64_t>(currentAt_);
    held_ = kept;
    nextAt_ -= currentAt_;
    if (current_.name != nullptr) takeEntryAt(0, current_.nameLength);
    currentAt_ = 0;
  }

  // Room for the whole entry behind the current one: the buffer grows when
  // the entry is larger than what is left of it, and only when the file
  // still holds the bytes that are missing (a name length taken from a
  // damaged index is not allocated on trust).
  const uint64_t wanted = std::max<uint64_t>(nextAt_ + needed, kChunk);
  if (wanted > capacity_) {
    if (wanted > kChunk && nextAt_ + needed - held_ > file_.remaining()) {
      atEnd_ = true;
      return false;
    }
    std::unique_ptr<unsigned char[]> grown(new unsigned char[static_cast<size_t>(wanted)]);
    if (held_ > 0) std::memcpy(grown.get(), buffer_.get(), held_);
    buffer_ = std::move(grown);
    capacity_ = static_cast<size_t>(wanted);
    if (current_.name != nullptr) takeEntryAt(currentAt_, current_.nameLength);
  }

  // Fill the buffer up, the read ending on a block boundary of the file
  // when one lies within the room. (Should that be short of the entry,
  // next() asks again.)
  const int64_t readFrom = heldFrom_ + static_cast<int64_t>(held_);
  int64_t room = static_cast<int64_t>(capacity_ - held_);
  const int64_t blockEnd = (readFrom + room) / kStreamBlock * kStreamBlock;
  if (blockEnd > readFrom) room = blockEnd - readFrom;
  const uint32_t got = file_.read(buffer_.get() + held_, static_cast<uint32_t>(room));
  held_ += got;
  if (got < room) atEnd_ = true;
  return got > 0;
}
