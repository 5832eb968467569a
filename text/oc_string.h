// OCString: the system's one string type.
//
// A growable, NUL-terminated byte string that owns its buffer, with a cursor:
// a scanning position inside the text that the parsing operations move.
// Text is multibyte text of the ANSI code page (code page 932 for the
// product's data). Storage operations (growing, copying, counting, erasing,
// positioning by offset) work on bytes; the operations that search or step
// (skipChars, compareNoCase, cursorToLastChar, cursorToNextChar) treat a lead
// byte and the byte after it as one character.
//
// Fields and their invariants:
//   text      the buffer: the bytes followed by a NUL; null without a buffer.
//   capacity  usable bytes of the buffer, a multiple of 64 (0 without a
//             buffer); the allocation is capacity + 1 bytes.
//   length    bytes before the NUL (0 without a buffer).
//   cursor    a byte from text up to and including the NUL, or null.
//
// The two empty forms: without a buffer (all four fields zero), and an empty
// buffer (text points to a NUL, capacity at least 64). Callers test text()
// for null, so every operation states which form it leaves.
//
// Buffers grow linearly: to the smallest multiple of 64 above the need,
// never doubling. Every replacing or appending operation leaves the cursor
// at the start of the text unless stated otherwise.
//
// Failures: an allocation that cannot be met throws std::bad_alloc (also for
// a need that does not fit the 32-bit capacity; nothing is ever written past
// an allocation). Adding operations (reserve, append) fail before they change
// the string; replacing operations (assign, the target of copyRange) have
// already released the old buffer and leave the string without one.
//
// Limits callers respect: a text handed to assign, append or copyRange does
// not point into the receiving string's own buffer (except assign with the
// string's own text pointer, which changes nothing); counts are 0 or more,
// or -1 where -1 is allowed.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class OCFile;

class OCString {
 public:
  // A string without a buffer.
  OCString();
  // As assign(text) on a new string: null gives no buffer, any other text
  // (the empty one too) a buffer with the cursor at its start.
  explicit OCString(const char* text);
  // Copies the other string's text up to its first NUL; the cursor at the
  // new string's start. A source without a buffer gives none.
  OCString(const OCString& other);
  // As assign(other).
  OCString& operator=(const OCString& other);
  virtual ~OCString();

  // ---- Fields -------------------------------------------------------------
  const char* text() const { return text_; }
  int32_t capacity() const { return capacity_; }
  int32_t length() const { return length_; }
  const char* cursor() const { return cursor_; }

  // ---- Storage (byte-based) -----------------------------------------------

  // Makes the capacity at least the smallest multiple of 64 greater than
  // `needed`. Never shrinks; a negative need changes nothing. The text up to
  // its first NUL is carried over; the cursor keeps its offset when that
  // offset still lies within the text (a string that had no buffer gets its
  // cursor at the start of the new one).
  void reserve(int32_t needed);

  // Releases the buffer; all four fields become zero.
  void clear();

  // Replaces the contents with `text` (null: no buffer). The string's own
  // text pointer changes nothing, the cursor neither.
  OCString& assign(const char* text);

  // Replaces the contents with the first `count` bytes of `text` (-1: the
  // whole text). Null text with a count other than -1 gives an empty buffer
  // with room for `count` bytes; count 0 of a text leaves no buffer.
  void assign(const char* text, int32_t count);

  // Replaces the contents with the other string's text up to its first NUL.
  OCString& assign(const OCString& other);

  // Adds `text` at the end (null adds nothing); the cursor goes to the start
  // in every case. The present length is measured again from the text.
  OCString& append(const char* text);

  // Adds `count` bytes of `text` (not null; -1: the whole text). Count 0
  // changes nothing, the cursor neither.
  void append(const char* text, int32_t count);

  // Removes `count` bytes at the cursor, after moving the cursor to `offset`
  // when it lies within 0..length (-1 keeps the cursor). A count greater
  // than the whole length clears the string and gives null. A count of 0, or
  // one that passes the end, cuts the text at the cursor. The string always
  // has a buffer afterwards (otherwise); the result is the new cursor, at
  // the same offset.
  const char* erase(int32_t count, int32_t offset);

  // Puts a copy of the bytes from `start` up to, not including, `end` into
  // `target` (another string). Null start: the start of the text; null end:
  // its NUL. Swapped positions are put in order; a position outside the
  // text leaves the target as it was. An empty range leaves the target
  // without a buffer.
  void copyRange(OCString& target, const char* start, const char* end) const;

  // ---- Cursor ---------------------------------------------------------------

  // Cursor = text + offset when that lies within text..text+length;
  // otherwise the cursor stays.
  void setCursor(int32_t offset);
  // Cursor = text (null without a buffer).
  void cursorToStart();
  // Cursor = the first byte of the last character (CharPrev from the NUL);
  // on an empty buffer the NUL; without a buffer null.
  void cursorToLastChar();
  // Cursor = the character after the one at the cursor (CharNext); at the
  // NUL it stays.
  void cursorToNextChar();

  // Moves the cursor to the first character at or after it that is not in
  // `set` and returns it. A double-byte character belongs to the set only
  // when the set holds the same two bytes as one character. Null (cursor
  // unchanged) when only characters of the set follow, at the NUL, or
  // without a cursor.
  const char* skipChars(const char* set);

  // Compares the text from the cursor to its end with `other`, without
  // regard to case, in the code page (the runtime's multibyte comparison).
  // Negative, 0 or positive; -1 without a cursor.
  int compareNoCase(const char* other) const;

  // ---- Formatted text ---------------------------------------------------------
  //
  // printf-style formatting in the Windows runtime's dialect (see
  // format_dialect.h): `I64` for 64-bit integers, `S` (or `ls`) for texts
  // of 16-bit units, and the texts msvcrt writes, in every build. The room
  // is estimated once and reserved in one step; the write is bounded to
  // that room and, should a format produce more than its estimate, grows
  // and writes again. The format may lie in the string's own buffer; the
  // arguments may not.
  //
  // Only reserve fails (std::bad_alloc, before anything is written; format
  // has released the old buffer by then). When the runtime cannot format
  // the output (a wide character the C locale cannot convert), the string
  // keeps its text and what the runtime wrote after it.

  // Releases the buffer, then appends the formatted text; cursor at start.
  void format(const char* fmt, ...);
  // Adds the formatted text after the present text; the cursor keeps its
  // offset.
  void appendFormat(const char* fmt, ...);
  void appendFormatV(const char* fmt, va_list args);

  // ---- Reading a file (defined by the file layer) -----------------------------

  // Replaces the text with the bytes of `file` from its current position to
  // its end (file.size() bytes when the position is 0; never more than
  // remain). The text ends at its first NUL byte and after the bytes
  // delivered; the cursor at its start. Result: the new length. Leaves an
  // empty buffer for an empty file.
  int32_t readWhole(OCFile& file);

  // ---- Filling in place -------------------------------------------------------
  //
  // For readers that put bytes straight into the buffer (readCountedBytes,
  // nextToken): `write(dest, room)` writes at most `room` bytes at `dest`
  // and returns how many it wrote. The text then ends after those bytes, or
  // at the first NUL among them, so that `length` stays the C length of the
  // text. A room beyond what a capacity can hold throws std::bad_alloc
  // before anything changes.

  // Replaces the contents with what `write` puts into an empty buffer with
  // room for `room` bytes (the capacity reserve(room) gives an empty
  // string). A buffer that already has exactly that capacity is kept
  // instead of being released and allocated again; nothing that reads the
  // string can tell the two apart. The cursor stands at the start. Result:
  // the new length.
  template <typename Write>
  int32_t assignWritten(uint32_t room, Write write) {
    char* dest = emptyWithRoom(room);
    return endWritten(dest, write(dest, static_cast<size_t>(room)));
  }

  // Adds what `write` puts after the present text, with room for `room`
  // bytes there (reserve(length + room)). The cursor keeps its offset; a
  // string that had no buffer gets it at the start. Result: the new length.
  template <typename Write>
  int32_t appendWritten(uint32_t room, Write write) {
    char* dest = roomAfterText(room);
    return endWritten(dest, write(dest, static_cast<size_t>(room)));
  }

 private:
  void release();
  // An empty buffer with room for `room` bytes (see assignWritten); its start.
  char* emptyWithRoom(uint32_t room);
  // Room for `room` bytes after the text (see appendWritten); where they go.
  char* roomAfterText(uint32_t room);
  // Ends the text after the `written` bytes at `dest` (inside the buffer,
  // after the present text), or at the first NUL among them.
  int32_t endWritten(char* dest, size_t written);
  // Whether `p` points into the buffer (its NUL and the sentinel after the
  // capacity included).
  bool holds(const char* p) const;

  char* text_ = nullptr;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
  char* cursor_ = nullptr;
};
