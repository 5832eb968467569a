// The Unicode names of the characters a refused file name most often
// holds, for the Windows program, which has no call that names a
// character (the POSIX program asks ICU): Latin letters with accents,
// punctuation, the characters code page 932 replaces, and by rule the CJK
// ideographs and the Hangul syllables.
#pragma once

#include <cstdint>
#include <string>

namespace pak_tool {

// "LATIN SMALL LETTER E WITH ACUTE" for U+00E9; empty for a character
// outside what the table knows.
std::string knownCharacterName(uint32_t c);

}  // namespace pak_tool
