// The match of a requested name against an archive entry's name.
#pragma once

// 1 when `entryName` begins with `request`, else 0. The comparison covers
// exactly the bytes of `request` (a.ini.bak matches a.ini; the empty request
// matches every entry; an empty entry name only the empty request). It
// walks code page 932 characters: a lead byte and the byte after it are one
// character, compared whole. Case is folded for A-Z / a-z and for the
// full-width Latin letters (0x8260-0x8279 / 0x8281-0x829A), and for nothing
// else: not the full-width Greek or Cyrillic letters, not the half-width
// katakana. The code is the same in every build; it does not ask the
// runtime, whose folding differs between platforms. Null counts as empty.
int archiveNameMatches(const char* entryName, const char* request);
