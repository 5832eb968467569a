// Windows' Japanese collation of names, without regard to case, in our own
// code: what CompareStringW(Japanese, NORM_IGNORECASE) gives for two code
// page 932 texts read as UTF-16. The launcher orders its archives so
// (compareForOrdering); the Win32 build asks Windows, the POSIX build uses
// this, and the Win32 tests hold this to Windows (under Wine) on random
// names.
//
// How Windows compares: each text becomes a sort key, compared byte by
// byte. A key has five levels, in order, each ended by 0x01:
//   primary     the weights of the characters, two bytes each (three in the
//               private use area; a few symbols such as ㎡ have two
//               weights): letters without case or width, so A, a and ａ
//               weigh the same; a hyphen or an apostrophe has none;
//   diacritic   one byte per weight (2 when plain), trailing 2s left out;
//               a voiced mark (゛, ﾞ) adds to the weight before it, or has
//               a place of its own at the start;
//   case        one byte per weight (2 when plain; full width and the like
//               weigh more), trailing 2s left out;
//   kana        for texts with kana: three runs, each ended by 0xFF, of one
//               byte per kana: small (0xC4, else 0xC6), the repeat marks
//               (3 plain, 4 after ゝ and the like, 5 after ー, trailing 3s
//               left out) then 0x02 then katakana (0xC4, else 0xE4), and
//               half width (0xC4, else 0xC5), each run's trailing plain
//               bytes left out;
//   special     four bytes for each hyphen-like character: 0xFFFF less the
//               count of weights before it, then its weight.
// The long vowel mark (ー, ｰ, ―) and the repeat marks (ゝ, ゞ, ヽ, ヾ, 々)
// have no weight of their own: after a kana ー weighs as the kana's vowel
// and the others as the kana (ゞ and ヾ voiced), each taking the kana's
// marks; after another character of one weight they weigh as it (its
// diacritic weight too); at the start they weigh 0xFFFF and nothing else.
//
// The weights of every code page 932 character come from Windows itself
// (LCMapStringW with LCMAP_SORTKEY, one character at a time, and the
// vowel a ー takes after it), in japanese_collation_table.inc;
// japanese_collation_generate.cpp makes that file under Wine. The rules
// for putting them together were read off Windows' keys of longer texts
// (under Wine 8) and are checked by the random run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// One character of code page 932 as Windows has it (made under Wine, see
// above).
struct CodePage932Character {
  uint16_t code;        // the character: lead * 256 + trail, or the byte
  const char* key;      // its sort key alone, hex, without the final 0
  uint16_t vowelAfter;  // the primary weight of a ー after it; 0: none
  uint16_t utf16;       // the character in UTF-16 (MultiByteToWideChar)
  uint16_t back;        // the character WideCharToMultiByte gives for it
                        // without a best fit (the preferred one of two
                        // codes for one character); 0: none
};

// Every character of the table, in code order; `*count` of them.
const CodePage932Character* codePage932Characters(size_t* count);

// The sort key of `text` (code page 932), as LCMapStringW gives it
// without its final 0. A byte sequence that is no code page 932 character
// weighs as the default character ・, as MultiByteToWideChar reads it.
std::string japaneseSortKey(const char* text);

// Negative, 0 or positive as `a` sorts before, with or after `b`.
int compareJapanese(const char* a, const char* b);

}  // namespace platform
