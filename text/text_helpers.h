// Three operations on an OCString that the file layer and the profile
// parser share. They look at characters the code page's way (a lead byte and
// its trail byte are one character, so a trail byte 0x5C is never a
// backslash) and count and copy bytes.
#pragma once

#include <cstdint>

#include "text/oc_string.h"

// The character at the cursor as one code: a single byte's value, or
// lead * 256 + trail for a double-byte character. 0 without a cursor, at the
// NUL, and for a lead byte not followed by a trail byte. The cursor does not
// move.
uint32_t charAtCursor(const OCString& s);

// Cuts the next token out of `source` at the characters of `delimiters`
// into `token`, which is another string than `source`.
// Skips delimiters at the cursor, copies the run up to the next delimiter
// (or the end) into `token` (cursor at its start) and leaves the source's
// cursor on that delimiter, or one character past it when `stepPast` is not
// 0. Returns the token's start inside the source's text, or null (source and
// token unchanged) when no token follows or the source has no cursor. Empty
// tokens never arise.
const char* nextToken(OCString& source, OCString& token, const char* delimiters, int stepPast);

// Replaces every occurrence of `find` by `replacement` (null deletes), from
// left to right, without overlap and without searching the inserted text
// again. A match begins only at the first byte of a character. When nothing
// matched, the text and buffer stay and only the cursor goes to the start.
// An empty `find` matches nothing. Anything thrown while the result is
// built becomes an OCException with code 0; the string keeps its text then.
void replaceAll(OCString& s, const char* find, const char* replacement);
