// The profile text parser: finds the value of one key in one section of
// profile-style text held in memory.
//
// The syntax (multibyte text of the code page; every character below is
// recognised only as a whole single-byte character, never as the trail byte
// of a double-byte one):
//   - Lines are cut at CR and LF; any run of them separates two lines, so
//     there are no empty lines.
//   - A line whose first byte is `[` is a section header. Its name runs up to
//     the first `]` of the line; without a `]` it runs up to, not including,
//     the last byte of the line. Nothing is trimmed. An empty name matches
//     no section.
//   - A line whose first byte is `'` is a comment.
//   - Every other line is a key line: backslash-n becomes a line feed, then
//     backslash-t a tab; leading tabs are skipped; the key runs up to the
//     first tab or `=`; after it every tab, space and `=` is skipped; the
//     value runs up to the next tab or the end of the line. A line without a
//     tab or `=`, or with an empty key, is ignored.
// Section names and keys are compared without regard to case, the way
// OCString::compareNoCase compares.
#pragma once

#include "text/oc_string.h"

// Looks for `key` in `section` of `profile`, starting at profile's cursor.
//
// The search reads line after line. Key lines count wherever the search
// meets them, not only below a header of the wanted section: the first key
// line with a matching key and a non-empty value wins. A header of another
// section makes the search jump to the character before the next `[` of the
// text (wherever it stands); when there is none the search ends. When the
// text runs out, the search starts over once from the start of the text,
// unless it has already met a header of the wanted section.
//
// Found: `value` receives a copy of the value (cursor at its start).
// Not found: `value` is left exactly as it was; a caller that needs to know
// clears it first and tests it for a buffer afterwards.
//
// profile's cursor afterwards: at the start of the last header line of the
// wanted section that the search met; without such a header, where the
// search stopped (on the line end after the last line read, or at the end of
// the text). A profile without a buffer is searched from its start, and so
// is found to hold nothing.
//
// Throws OCException (code 0) when memory runs out while an escape is
// expanded and std::bad_alloc when it runs out elsewhere; value and profile
// are then left as far as the search had come.
void getProfileValue(const char* section, const char* key, OCString& value, OCString& profile);
