/*
 * Turns an entry's stored bytes into pieces of its contents. next() goes to the stored or the
 * inflating path, and both draw on readChunk(), which moves storedRead_ forward through the entry.
 * Errors go through fail(), whose message in problem_ makes later calls of next() return false, so
 * a caller loops until false and then looks at problem(). The input and piece buffers belong to
 * the object or to the caller, who must then keep them alive as long as the object.
 */
#include "tools/pak/ops/entry_contents.h"

#include <zlib.h>

#include <algorithm>

#include "tools/pak/messages/messages.h"

namespace pak_tool {

struct EntryContents::Inflater {
  z_stream stream{};
  bool started = false;
  ~Inflater() {
    // inflateEnd() is only for a stream that inflateInit() set up.
    if (started) inflateEnd(&stream);
  }
};

// own_ is only bound to a reference here; it is initialized before the other constructor's body
// fills it.
EntryContents::EntryContents(pak_host::InputFile& file, const IndexEntry& entry)
    : EntryContents(file, entry, own_) {}

EntryContents::EntryContents(pak_host::InputFile& file, const IndexEntry& entry, Buffers& buffers)
    : file_(file), entry_(entry) {
  if (!buffers.input) buffers.input.reset(new unsigned char[kPieceSize]);
  input_ = buffers.input.get();
  if (!entry.compressed()) return;
  if (!buffers.piece) buffers.piece.reset(new unsigned char[kPieceSize]);
  piece_ = buffers.piece.get();
  inflater_.reset(new Inflater);
  // The launcher's reader: zlib's default window, the zlib header required.
  if (inflateInit(&inflater_->stream) != Z_OK) {
    fail("contents.zlib_cannot_start");
    return;
  }
  inflater_->started = true;
}

// Defined here because unique_ptr needs the complete Inflater to delete it.
EntryContents::~EntryContents() = default;

bool EntryContents::next(const unsigned char*& data, size_t& size) {
  if (!problem_.empty()) return false;
  return entry_.compressed() ? nextInflated(data, size) : nextStored(data, size);
}

bool EntryContents::fail(const std::string& key, std::vector<std::string> args) {
  problem_ = {key, std::move(args)};
  return false;
}

bool EntryContents::readChunk(size_t& got) {
  // An entry of 600 KiB is read as 256, 256 and 88 KiB, then 0, which means the end and no
  // failure.
  got = static_cast<size_t>(std::min<uint64_t>(kPieceSize, entry_.storedSize - storedRead_));
  if (got > 0 && !file_.readAt(entry_.position + storedRead_, input_, got)) {
    return fail("contents.unreadable");
  }
  storedRead_ += got;
  return true;
}

bool EntryContents::nextStored(const unsigned char*& data, size_t& size) {
  size_t got = 0;
  if (!readChunk(got) || got == 0) return false;
  produced_ += got;
  data = input_;
  size = got;
  return true;
}

bool EntryContents::nextInflated(const unsigned char*& data, size_t& size) {
  const uint64_t expected = entry_.fields.size;
  z_stream& stream = inflater_->stream;
  while (!ended_) {
    // Refill only once inflate has used up the input, since readChunk() overwrites the buffer
    // next_in points into.
    if (stream.avail_in == 0 && storedRead_ < entry_.storedSize) {
      size_t got = 0;
      if (!readChunk(got)) return false;
      stream.next_in = input_;
      stream.avail_in = static_cast<uInt>(got);
    }
    // Never room for more than the entry's size: a stream that would
    // inflate to more stalls, as it does in the launcher's buffer.
    const size_t room = static_cast<size_t>(std::min<uint64_t>(kPieceSize, expected - produced_));
    stream.next_out = piece_;
    // Room may be 0 once all expected bytes are out; inflate can still take in the stream's
    // trailer and report its end.
    stream.avail_out = static_cast<uInt>(room);
    const uInt inBefore = stream.avail_in;
    const int result = inflate(&stream, Z_NO_FLUSH);
    const size_t made = room - stream.avail_out;
    if (result == Z_STREAM_END) {
      ended_ = true;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      return fail("contents.does_not_inflate", {std::to_string(expected)});
    } else if (made == 0 && stream.avail_in == inBefore) {
      // No progress: the stored bytes ran out before the stream's end, or
      // the stream goes on past the entry's size.
      return fail("contents.does_not_inflate", {std::to_string(expected)});
    }
    if (made > 0) {
      produced_ += made;
      data = piece_;
      size = made;
      return true;
    }
  }
  // Reached when the stream ends early: 7 bytes for an entry of 10 are handed out first, and the
  // fault is told by the next call.
  if (produced_ != expected) {
    return fail("contents.size_differs", {std::to_string(produced_), std::to_string(expected)});
  }
  return false;
}

bool readWholeContents(pak_host::InputFile& file, const IndexEntry& entry, std::string& out,
                       Message& problem) {
  out.clear();
  EntryContents contents(file, entry);
  const unsigned char* data = nullptr;
  size_t size = 0;
  while (contents.next(data, size)) out.append(reinterpret_cast<const char*>(data), size);
  // After a failure `out` keeps the pieces that came before it.
  problem = contents.problem();
  return problem.empty();
}

}  // namespace pak_tool
