// EntryStream: the file is read only through the source, at the offset
// each read wants; stored reads come from the buffer or go straight to the
// caller; compressed reads run one z_stream whose output room is the
// caller's buffer or, for small reads, the bytes inflated ahead.
#include "file/entry_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>


namespace {

constexpr const char* kTruncated = "the archive ends inside the entry's data";
constexpr const char* kBadStream = "the entry's compressed data is damaged";
constexpr const char* kTooLong = "the entry's compressed data inflates to more bytes than its size";
constexpr const char* kBeyondEnd = "the position lies beyond the end of the file";

}  // namespace

struct EntryStream::Inflater {
  z_stream z{};
  bool initialised = false;
  bool ended = false;          // the zlib stream has ended
  uint32_t storedRead = 0;     // stored bytes read so far
  // Started at a seek point: raw deflate, so the Adler-32 of the output is
  // kept here (from the point's) and the trailer compared at the end.
  bool raw = false;
  uLong check = 0;
  ~Inflater() {
    if (initialised) inflateEnd(&z);
  }
};

EntryStream::EntryStream(std::shared_ptr<EntrySource> source, uint64_t start, uint64_t size,
                         bool compressed, uint32_t packedSize, std::shared_ptr<SeekPoints> points)
    : source_(std::move(source)),
      points_(compressed ? std::move(points) : nullptr),
      start_(start),
      size_(size),
      compressed_(compressed),
      packedSize_(packedSize),
      // No more than the stored bytes can ever fill: a small file holds a
      // small buffer.
      capacity_(static_cast<size_t>(
          std::max<uint64_t>(1, std::min<uint64_t>(kChunk, compressed ? packedSize : size)))),
      aheadCapacity_(compressed ? static_cast<size_t>(std::max<uint64_t>(1, std::min<uint64_t>(kInflateAhead, size)))
                                : 0) {
  if (compressed_) inflater_.reset(new Inflater);
}

EntryStream::~EntryStream() = default;

size_t EntryStream::readSource(uint64_t offset, void* dest, size_t count) {
  const char* fault = nullptr;
  const size_t got = source_->readAt(offset, dest, count, &fault);
  if (fault != nullptr) sourceFault_ = fault;
  return got;
}

bool EntryStream::fail(const char* why) {
  problem_ = why;
  fault_ = why == kTruncated ? Fault::truncated
           : why == kBadStream ? Fault::damaged
           : why == kTooLong   ? Fault::tooLong
           : why == kBeyondEnd ? Fault::beyondEnd
                               : Fault::source;
  return false;
}

size_t EntryStream::read(void* dest, size_t count) {
  problem_.clear();
  fault_ = Fault::none;
  if (dest == nullptr || count == 0 || position_ >= size_) return 0;
  // The buffers come with the first read: a handle opened and not read
  // (an engine that opens ahead) holds next to nothing.
  if (buffer_ == nullptr) buffer_.reset(new unsigned char[capacity_]);
  if (compressed_ && ahead_ == nullptr) ahead_.reset(new unsigned char[aheadCapacity_]);
  count = static_cast<size_t>(std::min<uint64_t>(count, size_ - position_));
  unsigned char* out = static_cast<unsigned char*>(dest);
  const size_t got = compressed_ ? readInflated(out, count) : readStored(out, count);
  position_ += got;
  return got;
}

// Each turn starts with `delivered` bytes of the request in `dest` and
// position_ + delivered the next byte of content to give; it gives bytes
// from the buffer when it holds that byte, or reads the rest of a large
// request straight into `dest`, or refills the buffer from that byte.
size_t EntryStream::readStored(unsigned char* dest, size_t count) {
  size_t delivered = 0;
  while (delivered < count) {
    const uint64_t at = position_ + delivered;
    const size_t left = count - delivered;
    if (at >= bufferFrom_ && at - bufferFrom_ < bufferFill_) {
      const size_t offset = static_cast<size_t>(at - bufferFrom_);
      const size_t step = std::min(left, bufferFill_ - offset);
      memcpy(dest + delivered, buffer_.get() + offset, step);
      delivered += step;
      continue;
    }
    if (left >= capacity_) {
      const size_t got = readSource(start_ + at, dest + delivered, left);
      delivered += got;
      if (got < left) fail(sourceFault_ != nullptr ? sourceFault_ : kTruncated);
      return delivered;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity_, size_ - at));
    const size_t got = readSource(start_ + at, buffer_.get(), want);
    bufferFrom_ = at;
    bufferFill_ = got;
    if (sourceFault_ != nullptr) {
      // Bytes read beside a fault (an archive changed under the reader)
      // are not given out.
      bufferFill_ = 0;
      fail(sourceFault_);
      return delivered;
    }
    // A short refill is given out first; the refill after it meets the end.
    if (got == 0) {
      fail(kTruncated);
      return delivered;
    }
  }
  return delivered;
}

// The next stored bytes of the zlib stream into the buffer, as zlib's input.
// Fewer than asked (none, at the end) when the archive ends early.
void EntryStream::refillInput() {
  Inflater& in = *inflater_;
  const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(packedSize_ - in.storedRead, capacity_));
  size_t got = chunk > 0 ? readSource(start_ + in.storedRead, buffer_.get(), chunk) : 0;
  if (sourceFault_ != nullptr) got = 0;
  in.storedRead += static_cast<uint32_t>(got);
  in.z.next_in = buffer_.get();
  in.z.avail_in = static_cast<uInt>(got);
}

bool EntryStream::restartInflation() {
  Inflater& in = *inflater_;
  if (in.initialised) inflateEnd(&in.z);
  in.z = z_stream{};
  in.initialised = false;
  in.ended = false;
  in.raw = false;
  in.storedRead = 0;
  inflaterAt_ = 0;
  aheadLeft_ = 0;
  aheadFault_ = nullptr;
  endFault_ = nullptr;
  if (inflateInit(&in.z) != Z_OK) return fail(kBadStream);
  in.initialised = true;
  return true;
}

// Raw inflation from a seek point: the block's bits of the stored byte
// before it primed, the window as the dictionary (zran.c's way).
bool EntryStream::restoreAt(const SeekPoints::Point& point) {
  Inflater& in = *inflater_;
  if (in.initialised) inflateEnd(&in.z);
  in.z = z_stream{};
  in.initialised = false;
  in.ended = false;
  aheadLeft_ = 0;
  aheadFault_ = nullptr;
  endFault_ = nullptr;
  unsigned char byte = 0;
  if (point.bits > 0 && readSource(start_ + point.in - 1, &byte, 1) != 1) {
    return fail(sourceFault_ != nullptr ? sourceFault_ : kTruncated);
  }
  if (inflateInit2(&in.z, -15) != Z_OK) return fail(kBadStream);
  in.initialised = true;
  if ((point.bits > 0 && inflatePrime(&in.z, point.bits, byte >> (8 - point.bits)) != Z_OK) ||
      inflateSetDictionary(&in.z, point.window.get(), static_cast<uInt>(point.windowLength)) != Z_OK) {
    inflateEnd(&in.z);
    in.initialised = false;
    return fail(kBadStream);
  }
  in.storedRead = static_cast<uint32_t>(point.in);
  in.raw = true;
  in.check = point.check;
  inflaterAt_ = point.out;
  return true;
}

// Z_STREAM_END of a raw inflation: the stream's trailer, the Adler-32 of
// the whole content, big-endian after the deflate data, must be the check
// kept since the point. Null when it is; the fault otherwise.
const char* EntryStream::rawEndFault() {
  Inflater& in = *inflater_;
  const uint64_t at = static_cast<uint64_t>(in.storedRead) - in.z.avail_in;
  unsigned char trailer[4];
  if (at + 4 > packedSize_) return kTruncated;
  if (in.z.avail_in >= 4) {
    memcpy(trailer, in.z.next_in, 4);
  } else if (readSource(start_ + at, trailer, 4) != 4) {
    return sourceFault_ != nullptr ? sourceFault_ : kTruncated;
  }
  const uint32_t stored = static_cast<uint32_t>(trailer[0]) << 24 | static_cast<uint32_t>(trailer[1]) << 16 |
                          static_cast<uint32_t>(trailer[2]) << 8 | trailer[3];
  return stored == static_cast<uint32_t>(in.check) ? nullptr : kBadStream;
}

bool EntryStream::resumeInflation(uint64_t from) {
  if (inflater_->initialised) return true;
  // After a fault the inflation cannot go on from where it stopped; a seek
  // starts it afresh.
  if (from != 0) return fail(kBadStream);
  return restartInflation();
}

void EntryStream::notePoint() {
  const Inflater& in = *inflater_;
  // At the end of a block that is not the last one (zran.c's test).
  if ((in.z.data_type & 128) == 0 || (in.z.data_type & 64) != 0) return;
  if (!points_->wants(inflaterAt_)) return;
  unsigned char window[SeekPoints::kWindow];
  uInt length = sizeof window;
  if (inflateGetDictionary(const_cast<z_stream*>(&in.z), window, &length) != Z_OK) return;
  const uint32_t check = static_cast<uint32_t>(in.raw ? in.check : in.z.adler);
  points_->add(inflaterAt_, in.storedRead - in.z.avail_in, in.z.data_type & 7, check, window, length);
}

size_t EntryStream::inflateInto(unsigned char* dest, size_t count, const char** fault, const char** endFault) {
  Inflater& in = *inflater_;
  // Zeros follow a stream that ended early, as in the launcher's buffer.
  size_t delivered = 0;
  while (delivered < count) {
    if (in.ended) {
      const size_t zeros = count - delivered;
      memset(dest + delivered, 0, zeros);
      delivered += zeros;
      inflaterAt_ += zeros;
      break;
    }
    if (in.z.avail_in == 0) refillInput();
    // zlib counts room in 32-bit units.
    const size_t room = std::min<size_t>(count - delivered, 1u << 30);
    in.z.next_out = dest + delivered;
    in.z.avail_out = static_cast<uInt>(room);
    // Stopping at each block's end only while a point is wanted within
    // this call's output.
    const bool blocks = points_ != nullptr && points_->wants(inflaterAt_ + room);
    const int result = inflate(&in.z, blocks ? Z_BLOCK : Z_NO_FLUSH);
    const size_t produced = room - in.z.avail_out;
    if (in.raw && produced > 0) in.check = adler32(in.check, dest + delivered, static_cast<uInt>(produced));
    delivered += produced;
    inflaterAt_ += produced;
    inflated_ += produced;
    const char* endOfRaw = result == Z_STREAM_END && in.raw ? rawEndFault() : nullptr;
    if (result == Z_STREAM_END && endOfRaw == nullptr) {
      in.ended = true;
      continue;
    }
    if (endOfRaw != nullptr) {
      *fault = endOfRaw;
      in.initialised = false;
      inflateEnd(&in.z);
      return delivered;
    }
    if (result == Z_OK) {
      if (blocks) notePoint();
      continue;
    }
    // Z_BUF_ERROR without progress: the stored bytes ran out before the
    // stream's end (the launcher's inflater fails there too).
    *fault = sourceFault_ != nullptr                             ? sourceFault_
             : result == Z_BUF_ERROR && in.z.avail_in == 0 ? kTruncated
                                                            : kBadStream;
    in.initialised = false;
    inflateEnd(&in.z);
    return delivered;
  }
  // The last byte of the entry: the stream must end here, not give more.
  if (inflaterAt_ == size_ && !in.ended) {
    unsigned char extra = 0;
    for (;;) {
      if (in.z.avail_in == 0) refillInput();
      in.z.next_out = &extra;
      in.z.avail_out = 1;
      const int result = inflate(&in.z, Z_NO_FLUSH);
      if (result == Z_STREAM_END && in.z.avail_out == 1) {
        const char* endOfRaw = in.raw ? rawEndFault() : nullptr;
        if (endOfRaw == nullptr) {
          in.ended = true;
          break;
        }
        *endFault = endOfRaw;
        in.initialised = false;
        inflateEnd(&in.z);
        break;
      }
      if (result == Z_OK && in.z.avail_out == 1) continue;
      *endFault = sourceFault_ != nullptr ? sourceFault_
                  : in.z.avail_out == 0   ? kTooLong
                                          : (result == Z_BUF_ERROR ? kTruncated : kBadStream);
      in.initialised = false;
      inflateEnd(&in.z);
      break;
    }
  }
  return delivered;
}

// Puts the inflater at `target` for a seek that left the staged bytes:
// from where it stands, from the last seek point before the target, or
// from the entry's first byte, whichever is nearest before it; then
// inflates and drops the bytes up to the target.
bool EntryStream::reposition(uint64_t target) {
  aheadLeft_ = 0;
  aheadFault_ = nullptr;
  endFault_ = nullptr;
  const Inflater& in = *inflater_;
  const std::shared_ptr<const SeekPoints::Point> point = points_ != nullptr ? points_->before(target) : nullptr;
  const bool goOn = in.initialised && inflaterAt_ <= target && (point == nullptr || point->out <= inflaterAt_);
  if (!goOn) {
    if (point != nullptr ? !restoreAt(*point) : !restartInflation()) return false;
  }
  unsigned char scratch[16 * 1024];
  while (inflaterAt_ < target) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(target - inflaterAt_, sizeof scratch));
    const char* fault = nullptr;
    const char* endFault = nullptr;
    const size_t got = inflateInto(scratch, step, &fault, &endFault);
    if (endFault != nullptr) return fail(endFault);
    if (got < step) return fail(fault != nullptr ? fault : kBadStream);
  }
  return true;
}

// Each turn starts with `delivered` bytes of the request in `dest`, and the
// inflation standing at position_ + delivered + aheadLeft_. It gives staged
// bytes while there are any; then a fault met after them; then inflates
// the rest of a large request straight into `dest`, or stages the next
// kInflateAhead bytes (fewer at the end) and goes round again.
size_t EntryStream::readInflated(unsigned char* dest, size_t count) {
  if (pending_) {
    // A failed positioning is tried again by the next read, which then
    // meets the same fault.
    if (!reposition(position_)) return 0;
    pending_ = false;
  }
  size_t delivered = 0;
  while (delivered < count) {
    if (aheadLeft_ > 0) {
      const size_t step = std::min(count - delivered, aheadLeft_);
      if (endFault_ != nullptr && position_ + delivered + step == size_) {
        // As when inflating straight into the caller's memory: the read
        // that reaches the end of such an entry gives nothing.
        aheadLeft_ = 0;
        fail(endFault_);
        return 0;
      }
      memcpy(dest + delivered, ahead_.get() + aheadAt_, step);
      aheadAt_ += step;
      aheadLeft_ -= step;
      delivered += step;
      continue;
    }
    if (aheadFault_ != nullptr) {
      fail(aheadFault_);
      aheadFault_ = nullptr;
      return delivered;
    }
    const uint64_t from = position_ + delivered;
    if (!resumeInflation(from)) return delivered;
    const char* fault = nullptr;
    const char* endFault = nullptr;
    const size_t left = count - delivered;
    if (left >= aheadCapacity_) {
      const size_t got = inflateInto(dest + delivered, left, &fault, &endFault);
      if (endFault != nullptr) {
        fail(endFault);
        return 0;
      }
      if (fault != nullptr) fail(fault);
      return delivered + got;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(aheadCapacity_, size_ - from));
    const size_t got = inflateInto(ahead_.get(), want, &fault, &endFault);
    aheadAt_ = 0;
    aheadLeft_ = got;
    endFault_ = endFault;
    if (got == 0) {
      fail(fault != nullptr ? fault : kBadStream);
      return delivered;
    }
    // Found when the reading reaches it, after the bytes before it.
    aheadFault_ = fault;
  }
  return delivered;
}

bool EntryStream::seek(uint64_t position) {
  problem_.clear();
  fault_ = Fault::none;
  if (position > size_) return fail(kBeyondEnd);
  if (!compressed_) {
    position_ = position;
    return true;
  }
  const Inflater& in = *inflater_;
  // Within the staged bytes: they are passed over. Their end counts only
  // while the inflation can go on from there.
  if (!pending_ && position >= position_ && position - position_ <= aheadLeft_ &&
      (in.initialised || position - position_ < aheadLeft_)) {
    const size_t passed = static_cast<size_t>(position - position_);
    aheadAt_ += passed;
    aheadLeft_ -= passed;
    position_ = position;
    return true;
  }
  // Anywhere else: the next read puts the inflater there (a seek costs
  // nothing by itself, so SEEK_END never inflates).
  aheadLeft_ = 0;
  position_ = position;
  pending_ = true;
  return true;
}
