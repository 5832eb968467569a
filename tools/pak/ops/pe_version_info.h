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
#include <utility>
#include <vector>

#include "tools/pak/messages/messages.h"

namespace pak_tool {

// The value of `key` (ASCII, compared exactly) in the first string table of
// the version block of `image`, the whole file's bytes, as UTF-8 in
// `value`. False with `error` (a sentence without the file's name) when the
// bytes are no Windows program, when their resources cannot be followed,
// when there is no version block or no such value; the last has the key
// kNoVersionValue (argument: `key`), for a caller that tells an old
// program without the value from a damaged one.
bool readVersionString(const std::string& image, const std::string& key, std::string& value,
                       Message& error);
extern const char kNoVersionValue[];

// A version block (the bytes of a VS_VERSION_INFO resource) taken apart
// and put together again, for a writer that changes its numbers and texts.
// Each node: its length, its value's length, its type (1 text, 0 binary),
// its key (UTF-16, NUL-terminated), padding to 4 bytes, its value, padding,
// its children.
struct VersionInfo {
  std::string fixed;        // VS_FIXEDFILEINFO, 52 bytes
  std::u16string tableKey;  // the first string table's: "041103a4"
  std::vector<std::pair<std::u16string, std::u16string>> strings;  // in their order
  std::string varFileInfo;  // the VarFileInfo node as it is; empty when none
};

constexpr size_t kFixedFileInfoSize = 52;

// False when `block` is no version block with a fixed part of its size
// and one string table.
bool parseVersionInfo(const std::string& block, VersionInfo& info);

// The block of `info`, laid out as resource compilers lay it out: every
// length counts the node without the padding after its last child, a
// text's value length its characters with the NUL.
std::string versionInfoBlock(const VersionInfo& info);

}  // namespace pak_tool
