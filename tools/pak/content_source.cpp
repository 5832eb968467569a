#include "tools/pak/content_source.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pak_tool {

namespace {

// Pieces of 64 KiB: large enough that the calls cost little beside the
// bytes, small enough to hold four at once (two contents, each with the
// input of its inflater).
constexpr size_t kPiece = 64 * 1024;

}  // namespace

// The inflater of a compressed entry, fed from the archive a piece at a
// time.
//
// States: streaming (inflate until the caller's room is full; refill the
// input whenever zlib has taken all of it), ended (the stream is complete:
// what is left of the content reads as zeros, as the launcher's buffer
// does). Whatever zlib refuses is an error, and so is input that runs out
// before the stream ends.
struct ContentReader::Inflater {
  z_stream stream{};
  bool initialised = false;
  bool ended = false;
  std::vector<unsigned char> input;

  ~Inflater() {
    if (initialised) inflateEnd(&stream);
  }
};

ContentReader::ContentReader() = default;
ContentReader::~ContentReader() = default;

bool ContentReader::open(const ContentSource& source, std::string& error) {
  source_ = source;
  if (!file_.open(source.path, error)) return false;
  if (source.kind == ContentSource::Kind::LooseFile) {
    size_ = file_.size();
    return true;
  }
  if (source.position > file_.size() || source.storedSize > file_.size() - source.position) {
    error = pak_host::hostForTerminal(source.path) + ": the entry's data (" + std::to_string(source.storedSize) +
            " bytes at byte " + std::to_string(source.position) + ") runs past the end of the archive";
    return false;
  }
  size_ = source.size;
  if (source.kind == ContentSource::Kind::StoredEntry) {
    if (source.storedSize < source.size) {
      error = pak_host::hostForTerminal(source.path) + ": a stored entry of " + std::to_string(source.size) +
              " bytes has only " + std::to_string(source.storedSize) + " bytes of data";
      return false;
    }
    return true;
  }
  inflater_ = std::make_unique<Inflater>();
  if (inflateInit(&inflater_->stream) != Z_OK) {
    error = pak_host::hostForTerminal(source.path) + ": zlib cannot start";
    return false;
  }
  inflater_->initialised = true;
  inflater_->input.resize(kPiece);
  return true;
}

bool ContentReader::read(unsigned char* dest, size_t capacity, size_t* got, std::string& error) {
  *got = 0;
  if (source_.kind == ContentSource::Kind::CompressedEntry) return readInflated(dest, capacity, got, error);
  return readStored(dest, capacity, got, error);
}

bool ContentReader::readStored(unsigned char* dest, size_t capacity, size_t* got, std::string& error) {
  const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity, size_ - delivered_));
  if (want == 0) return true;
  if (!file_.readAt(source_.position + delivered_, dest, want)) {
    error = pak_host::hostForTerminal(source_.path) + ": cannot be read";
    return false;
  }
  delivered_ += want;
  *got = want;
  return true;
}

bool ContentReader::readInflated(unsigned char* dest, size_t capacity, size_t* got, std::string& error) {
  Inflater& z = *inflater_;
  const auto fail = [&](const std::string& why) {
    error = pak_host::hostForTerminal(source_.path) + ": a compressed entry " + why;
    return false;
  };
  // Hands zlib the next piece of the stored data; false when none is left.
  const auto refill = [&]() {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(kPiece, source_.storedSize - consumed_));
    if (piece == 0) return false;
    if (!file_.readAt(source_.position + consumed_, z.input.data(), piece)) return false;
    consumed_ += piece;
    z.stream.next_in = z.input.data();
    z.stream.avail_in = static_cast<uInt>(piece);
    return true;
  };

  // inflate is only called with input and room. Z_BUF_ERROR then means
  // that it could take no step; it may still have taken all the input
  // (the next refill tells), but with input left it never will.
  const auto madeProgress = [&](int result) {
    return result == Z_OK || (result == Z_BUF_ERROR && z.stream.avail_in == 0);
  };

  const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity, size_ - delivered_));
  if (want == 0) {
    // The content is complete. The launcher inflates into exactly `size`
    // bytes, so a stream that holds more, or that is not complete, fails
    // there: look one byte further.
    unsigned char extra = 0;
    while (!z.ended) {
      z.stream.next_out = &extra;
      z.stream.avail_out = 1;
      if (z.stream.avail_in == 0 && !refill()) return fail("is cut short: its zlib stream does not end");
      const int result = inflate(&z.stream, Z_NO_FLUSH);
      if (z.stream.avail_out == 0) {
        return fail("inflates to more than its size of " + std::to_string(size_) + " bytes");
      }
      if (result == Z_STREAM_END) {
        z.ended = true;
      } else if (!madeProgress(result)) {
        return fail("does not inflate (corrupt zlib data)");
      }
    }
    return true;
  }

  size_t produced = 0;
  if (!z.ended) {
    z.stream.next_out = dest;
    z.stream.avail_out = static_cast<uInt>(want);
    while (z.stream.avail_out > 0 && !z.ended) {
      if (z.stream.avail_in == 0 && !refill()) return fail("is cut short: its zlib stream does not end");
      const int result = inflate(&z.stream, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        z.ended = true;
      } else if (!madeProgress(result)) {
        return fail("does not inflate (corrupt zlib data)");
      }
    }
    produced = want - z.stream.avail_out;
  }
  // A stream that ended early leaves zeros, as the launcher's buffer does.
  std::memset(dest + produced, 0, want - produced);
  delivered_ += want;
  *got = want;
  return true;
}

std::optional<bool> sameContent(const ContentSource& a, const ContentSource& b, std::string& error) {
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
