#include "text/oc_string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "platform/platform.h"
#include "text/char_set.h"

namespace {

// The greatest need reserve can meet: the capacity it gives, the need with
// its low six bits cleared plus 64, must still be a signed 32-bit value.
// 0x7FFFFFBF gives 0x7FFFFFC0; 0x7FFFFFC0 would give 2^31.
constexpr int64_t kMaxNeed = INT32_MAX - 64;

// Bytes of a C text before its first NUL (0 for null), as lstrlenA counts.
int64_t measure(const char* text) {
  return static_cast<int64_t>(platform::textLength(text));
}

// Whether `p` points into the `size` bytes at `buffer`. Pointers are compared
// as integers: they may belong to unrelated objects.
bool pointsInto(const char* p, const char* buffer, int64_t size) {
  if (p == nullptr || buffer == nullptr) return false;
  const auto address = reinterpret_cast<uintptr_t>(p);
  const auto start = reinterpret_cast<uintptr_t>(buffer);
  return address >= start && address - start < static_cast<uint64_t>(size);
}

}  // namespace

OCString::OCString() = default;

OCString::OCString(const char* text) { assign(text); }

OCString::OCString(const OCString& other) { assign(other.text_); }

OCString& OCString::operator=(const OCString& other) { return assign(other); }

OCString::~OCString() { release(); }

void OCString::release() {
  delete[] text_;
  text_ = nullptr;
  capacity_ = 0;
  length_ = 0;
  cursor_ = nullptr;
}

void OCString::clear() { release(); }

char* OCString::emptyWithRoom(uint32_t room) {
  if (room > kMaxNeed) throw std::bad_alloc();
  const int64_t wanted = (static_cast<int64_t>(room) & ~int64_t{63}) + 64;
  if (text_ != nullptr && wanted == capacity_) {
    text_[0] = '\0';
    text_[capacity_] = '\0';  // the sentinel, as reserve leaves it
    length_ = 0;
    cursor_ = text_;
    return text_;
  }
  release();
  reserve(static_cast<int32_t>(room));
  return text_;
}

char* OCString::roomAfterText(uint32_t room) {
  const int64_t total = static_cast<int64_t>(length_) + room;
  if (total > kMaxNeed) throw std::bad_alloc();
  reserve(static_cast<int32_t>(total));
  return text_ + length_;
}

int32_t OCString::endWritten(char* dest, size_t written) {
  dest[written] = '\0';
  const void* nul = std::memchr(dest, '\0', written);
  const size_t kept = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - dest) : written;
  length_ = static_cast<int32_t>(dest - text_) + static_cast<int32_t>(kept);
  return length_;
}

void OCString::reserve(int32_t needed) {
  // Computed in 64 bits: in 32 bits a need close to 2^31 would wrap to a
  // small or negative capacity and the copy below would overrun it.
  const int64_t wanted = (static_cast<int64_t>(needed) & ~int64_t{63}) + 64;
  if (wanted <= capacity_) return;  // also every negative need
  if (needed > kMaxNeed) throw std::bad_alloc();

  // Allocate first: a failure leaves the string as it was.
  char* fresh = new char[static_cast<size_t>(wanted) + 1];
  fresh[0] = '\0';
  // The last byte is a NUL sentinel, so a text measured in this buffer never
  // runs past it, whatever is written into the first capacity bytes.
  fresh[wanted] = '\0';

  const bool hadBuffer = text_ != nullptr;
  const ptrdiff_t cursorOffset = cursor_ != nullptr ? cursor_ - text_ : 0;
  if (hadBuffer) {
    // Only the text up to its first NUL is carried over; it is shorter than
    // the old capacity and so fits the new one.
    const int64_t carried = measure(text_);
    std::memcpy(fresh, text_, static_cast<size_t>(carried) + 1);
    delete[] text_;
  }
  text_ = fresh;
  capacity_ = static_cast<int32_t>(wanted);

  // The cursor keeps its offset, which lies within the text; a string that
  // had no buffer gets its cursor at the start.
  if (!hadBuffer || cursor_ != nullptr) cursor_ = text_ + cursorOffset;
}

OCString& OCString::assign(const char* text) {
  if (text == text_) return *this;
  if (holds(text)) {
    // A text inside our own buffer would be released before it is copied:
    // take it through a string of its own.
    OCString copy(text);
    return assign(copy);
  }
  release();
  if (text == nullptr) return *this;
  const int64_t n = measure(text);
  if (n > kMaxNeed) throw std::bad_alloc();
  reserve(static_cast<int32_t>(n));
  std::memcpy(text_, text, static_cast<size_t>(n));
  text_[n] = '\0';
  length_ = static_cast<int32_t>(n);
  cursor_ = text_;
  return *this;
}

void OCString::assign(const char* text, int32_t count) {
  if (text == text_ && (text_ != nullptr || count == -1)) return;
  // Negative counts other than -1 are taken as 0.
  if (count < 0 && count != -1) count = 0;
  if (text != nullptr && count != 0 && holds(text)) {
    OCString copy;
    copy.assign(text, count);
    assign(copy);
    return;
  }
  release();
  if (text == nullptr) {
    if (count == -1) return;
    // An empty buffer with room for `count` bytes.
    reserve(count);
    return;
  }
  if (count == 0) return;
  const int64_t n = count == -1 ? measure(text) : count;
  if (n > kMaxNeed) throw std::bad_alloc();
  reserve(static_cast<int32_t>(n));
  std::memcpy(text_, text, static_cast<size_t>(n));
  text_[n] = '\0';
  length_ = static_cast<int32_t>(n);
  cursor_ = text_;
}

OCString& OCString::assign(const OCString& other) {
  if (other.text_ == text_) return *this;
  return assign(other.text_);
}

OCString& OCString::append(const char* text) {
  if (text != nullptr) append(text, -1);
  cursor_ = text_;
  return *this;
}

void OCString::append(const char* text, int32_t count) {
  if (text == nullptr || count == 0 || (count < 0 && count != -1)) return;
  const int64_t present = measure(text_);
  const int64_t n = count == -1 ? measure(text) : count;
  const int64_t total = present + n;
  if (total > kMaxNeed) throw std::bad_alloc();

  // A text inside our own buffer moves with it when the buffer grows.
  const bool inside = holds(text);
  const ptrdiff_t insideOffset = inside ? text - text_ : 0;
  reserve(static_cast<int32_t>(total));
  const char* source = inside ? text_ + insideOffset : text;

  std::memmove(text_ + present, source, static_cast<size_t>(n));
  text_[total] = '\0';
  length_ = static_cast<int32_t>(total);
  cursor_ = text_;
}

const char* OCString::erase(int32_t count, int32_t offset) {
  const int64_t textLength = measure(text_);
  if (count > textLength) {
    clear();
    return nullptr;
  }
  if (offset != -1) setCursor(offset);

  // The cursor's offset, within the measured text (a string without a
  // buffer, or without a cursor, erases at offset 0).
  int64_t at = cursor_ != nullptr ? cursor_ - text_ : 0;
  if (at > textLength) at = textLength;
  // A negative count is taken as 0: the text is cut at the cursor.
  const int64_t removed = count > 0 ? count : 0;
  const bool keepTail = removed != 0 && at + removed <= textLength;

  // Build the new text in a scratch string: a failure there leaves ours.
  OCString scratch;
  scratch.reserve(static_cast<int32_t>(keepTail ? textLength - removed : at));
  if (at > 0) std::memcpy(scratch.text_, text_, static_cast<size_t>(at));
  scratch.text_[at] = '\0';
  if (keepTail) {
    const int64_t tail = textLength - at - removed;
    std::memcpy(scratch.text_ + at, text_ + at + removed, static_cast<size_t>(tail) + 1);
  }

  // A fresh buffer of the smallest capacity above the new length.
  assign(scratch.text_);
  cursor_ = text_ + at;
  return cursor_;
}

void OCString::copyRange(OCString& target, const char* start, const char* end) const {
  const char* textEnd = text_ + measure(text_);
  if (start == nullptr) start = text_;
  if (end == nullptr) end = textEnd;
  std::less<const char*> before;
  if (before(end, start)) std::swap(start, end);
  if (before(start, text_) || before(textEnd, end)) return;

  if (&target == this) {
    // Copying a range of a string into itself: the bytes are taken out first.
    OCString range;
    copyRange(range, start, end);
    target.assign(range);
    return;
  }
  target.clear();
  target.append(start, static_cast<int32_t>(end - start));
}

void OCString::setCursor(int32_t offset) {
  if (text_ != nullptr && offset >= 0 && offset <= length_) cursor_ = text_ + offset;
}

void OCString::cursorToStart() { cursor_ = text_; }

void OCString::cursorToLastChar() {
  if (text_ == nullptr) {
    cursor_ = nullptr;
    return;
  }
  const char* end = text_ + measure(text_);
  cursor_ = const_cast<char*>(platform::charPrev(text_, end));
}

void OCString::cursorToNextChar() {
  if (cursor_ != nullptr) cursor_ = const_cast<char*>(platform::charNext(cursor_));
}

const char* OCString::skipChars(const char* set) {
  if (cursor_ == nullptr) return nullptr;
  const text_internal::SingleByteSet bytes(set);
  if (bytes.usable()) {
    char* p = const_cast<char*>(bytes.skip(cursor_));
    if (*p == '\0') return nullptr;
    cursor_ = p;
    return p;
  }
  for (char* p = cursor_; *p != '\0'; p = const_cast<char*>(platform::charNext(p))) {
    if (!text_internal::isCharInSet(p, set)) {
      cursor_ = p;
      return p;
    }
  }
  return nullptr;
}

int OCString::compareNoCase(const char* other) const {
  if (cursor_ == nullptr) return -1;
  return platform::compareNoCaseMultibyte(cursor_, other);
}

bool OCString::holds(const char* p) const { return pointsInto(p, text_, static_cast<int64_t>(capacity_) + 1); }
