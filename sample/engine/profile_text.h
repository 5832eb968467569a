// Profile text (the "[section]" and "key=value" lines of an .ini file) in
// code page 932, split into lines for the scene and game.ini readers.
//
// The caller passes the file's bytes; nothing is read from outside them and
// every line gets a kind, so any bytes give a result (no failure, no
// limits beyond memory). What counts as an error is the caller's choice:
// the scene reader refuses malformed lines, game.ini's reader passes over
// them as the system's profile calls do.
//
// Lines end at LF; a CR before it is dropped. Spaces and tabs around a
// section name, a key and a value are not part of them. A line whose first
// character (after spaces) is `;` is a comment.
#pragma once

#include <string>
#include <vector>

namespace profile_text {

enum class LineKind {
  kBlank,      // empty, spaces only, or a comment
  kSection,    // "[name]": `name` holds the name
  kEntry,      // "key=value": `name` the key, `value` everything after the first `=`
  kMalformed,  // anything else (no `=`, an empty key, text after "]", no "]")
};

struct Line {
  LineKind kind = LineKind::kBlank;
  int number = 0;  // from 1
  std::string name;
  std::string value;
  // False when the line's bytes are not code page 932 text: a lead byte
  // without its trail byte, NUL, or one of the bytes 0x80, 0xA0, 0xFD-0xFF.
  bool validText = true;
};

std::vector<Line> splitLines(const std::string& bytes);

// A code page 932 lead byte: the first of a double-byte character, whose
// second byte may be `\`, `[`, `]` or a letter.
inline bool isLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// Whether `text` is code page 932 text as above.
bool isCodePage932Text(const std::string& text);

// Letter case of ASCII letters ignored; the bytes of a double-byte
// character compared as they are.
bool equalNoCase(const std::string& a, const std::string& b);

}  // namespace profile_text
