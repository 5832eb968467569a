// Shell patterns over stored names, for extract's NAMEs and both commands'
// --exclude. Names and patterns are code page 932 text, compared character
// by character as the launcher compares them: A-Z and the full-width Latin
// letters without regard to case, and '/' taken for '\'.
//
//   *      any run of characters, '\' included
//   ?      one character
//   [...]  one character of the set: single characters and ranges (a-z);
//          [!...] or [^...] one character not in it
//
// Everything else stands for itself; '\' is the separator of components,
// never an escape.
#pragma once

#include <string>
#include <vector>

namespace pak_tool {

// The name as the matcher compares it: folded, '/' as '\'.
std::string comparableName(const std::string& stored);

// Whether `text` holds *, ? or [ (and so is a pattern).
bool isPattern(const std::string& text);

// Whether the whole of `name` matches `pattern`.
bool patternMatches(const std::string& pattern, const std::string& name);

// Whether `pattern` matches any run of whole components of `components`
// (the name, a folder of it, a file or folder name inside it, and so on):
// the sense of --exclude, so that "*.bak" leaves out every .bak file and
// "tmp" every folder named tmp with what it holds.
bool excludedBy(const std::string& pattern, const std::vector<std::string>& components);

}  // namespace pak_tool
