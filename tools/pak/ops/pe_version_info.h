// Reads one text value of a Windows program's version block (the
// StringFileInfo of its VS_VERSION_INFO resource) from the program's bytes,
// without running or loading it, on any host.
//
// Every offset and length read from the image is checked against the bytes
// there are: a damaged or hostile file gives a clear error, never a read
// outside the buffer, and the walk over the block always ends (every step
// moves forward by at least eight bytes).
#pragma once

#include <string>

namespace pak_tool {

// The value of `key` (ASCII, compared exactly) in the first string table of
// the version block of `image`, the whole file's bytes, as UTF-8 in
// `value`. False with `error` (a sentence without the file's name) when the
// bytes are no Windows program, when their resources cannot be followed,
// when there is no version block or no such value.
bool readVersionString(const std::string& image, const std::string& key, std::string& value,
                       std::string& error);

}  // namespace pak_tool
