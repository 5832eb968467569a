#include "tools/pak/ops/content_source.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pak_tool {

namespace {

// Pieces of 64 KiB compared at a time: large enough that the calls cost
// little beside the bytes.
constexpr size_t kPiece = 64 * 1024;

}  // namespace

ContentReader::ContentReader() = default;
ContentReader::~ContentReader() = default;

bool ContentReader::open(const ContentSource& source, Message& error) {
  source_ = source;
  std::string cannotOpen;
  if (!file_.open(source.path, cannotOpen)) {
    error = {"common.detail", {cannotOpen}};
    return false;
  }
  if (source.kind == ContentSource::Kind::LooseFile) {
    size_ = file_.size();
    return true;
  }
  if (source.position > file_.size() || source.storedSize > file_.size() - source.position) {
    error = {"source.past_end", {pak_host::hostForTerminal(source.path), std::to_string(source.storedSize),
                                 std::to_string(source.position)}};
    return false;
  }
  const bool compressed = source.kind == ContentSource::Kind::CompressedEntry;
  if (!compressed && source.storedSize < source.size) {
    error = {"source.stored_short", {pak_host::hostForTerminal(source.path), std::to_string(source.size),
                                     std::to_string(source.storedSize)}};
    return false;
  }
  if (source.size > UINT32_MAX) {
    error = {"source.too_large", {pak_host::hostForTerminal(source.path), std::to_string(source.size)}};
    return false;
  }
  size_ = source.size;
  // The launcher reads `size` bytes of a stored entry's data, and a
  // compressed entry's zlib stream from its first stored byte.
  entry_.fields.size = static_cast<uint32_t>(source.size);
  entry_.fields.compressed = compressed ? 1 : 0;
  entry_.position = source.position;
  entry_.storedSize = compressed ? source.storedSize : source.size;
  contents_ = std::make_unique<EntryContents>(file_, entry_);
  return true;
}

bool ContentReader::read(unsigned char* dest, size_t capacity, size_t* got, Message& error) {
  *got = 0;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity, size_ - delivered_));
  const bool ok = source_.kind == ContentSource::Kind::LooseFile ? readLoose(dest, want, error)
                                                                 : readEntry(dest, want, error);
  if (!ok) return false;
  delivered_ += want;
  *got = want;
  return true;
}

bool ContentReader::readLoose(unsigned char* dest, size_t want, Message& error) {
  if (want > 0 && !file_.readAt(delivered_, dest, want)) {
    error = {"source.unreadable", {pak_host::hostForTerminal(source_.path)}};
    return false;
  }
  return true;
}

bool ContentReader::readEntry(unsigned char* dest, size_t want, Message& error) {
  size_t filled = 0;
  // Invariant: dest[0, filled) holds the content's next bytes; piece_
  // holds pieceLeft_ bytes that follow them.
  while (filled < want) {
    if (pieceLeft_ == 0) {
      if (!nextPiece(error)) return false;
      if (pieceLeft_ == 0) {
        // Bytes are still owed, so the stream ended early: the launcher's
        // buffer holds zeros there.
        std::memset(dest + filled, 0, want - filled);
        break;
      }
    }
    const size_t n = std::min(pieceLeft_, want - filled);
    std::memcpy(dest + filled, piece_, n);
    piece_ += n;
    pieceLeft_ -= n;
    filled += n;
  }
  if (delivered_ + want == size_ && !checked_) {
    // Every byte is out. The launcher also fails on a stream that goes on
    // past them or that never ends: follow it to its end.
    if (pieceLeft_ == 0 && !nextPiece(error)) return false;
    checked_ = true;
  }
  return true;
}

bool ContentReader::nextPiece(Message& error) {
  pieceLeft_ = 0;
  if (zeros_) return true;
  if (contents_->next(piece_, pieceLeft_)) return true;
  pieceLeft_ = 0;
  if (contents_->problem().empty()) return true;
  if (contents_->streamEnded()) {
    // Fewer bytes than the size, and nothing else wrong: the launcher opens
    // it with the rest zero-filled.
    zeros_ = true;
    return true;
  }
  error = {entry_.compressed() ? "source.compressed_entry_fails" : "source.stored_entry_fails",
           {pak_host::hostForTerminal(source_.path)},
           {contents_->problem()}};
  return false;
}

std::optional<bool> sameContent(const ContentSource& a, const ContentSource& b, Message& error) {
  ContentReader readerA;
  ContentReader readerB;
  if (!readerA.open(a, error) || !readerB.open(b, error)) return std::nullopt;
  if (readerA.size() != readerB.size()) return false;
  std::vector<unsigned char> pieceA(kPiece);
  std::vector<unsigned char> pieceB(kPiece);
  for (;;) {
    // Invariant: both readers have handed out the same number of bytes,
    // and those bytes were equal.
    size_t gotA = 0;
    size_t gotB = 0;
    if (!readerA.read(pieceA.data(), kPiece, &gotA, error)) return std::nullopt;
    if (!readerB.read(pieceB.data(), kPiece, &gotB, error)) return std::nullopt;
    // Equal sizes and equal pieces: both end together.
    if (gotA != gotB) return false;
    if (gotA == 0) return true;
    if (std::memcmp(pieceA.data(), pieceB.data(), gotA) != 0) return false;
  }
}

}  // namespace pak_tool
