// Small Windows program images for the tests of the version-block reader:
// headers, one resource section and a version block, laid out as the
// linker and windres lay them out, with no code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pe_test {

using Strings = std::vector<std::pair<std::string, std::string>>;  // key, ASCII value

// A version block (VS_VERSION_INFO) whose one string table holds `strings`.
std::string versionBlock(const Strings& strings);

struct ImageLayout {
  bool pe32Plus = false;      // PE32+ (x86-64) instead of PE32 (i386)
  bool withVersion = true;    // a version resource; else an icon-like one
  std::string block;          // the version resource's bytes
};

// The whole image; the offsets of its parts below are fixed.
std::string image(const ImageLayout& layout);

// A DLL (or, with `dll` false, a program) of `machine` (0x14C i386, 0x8664
// x86-64) whose export table names `exports`, in one section at file
// offset kResources; with `exportTable` false it has none.
struct DllLayout {
  uint16_t machine = 0x14C;
  bool dll = true;
  bool exportTable = true;
  std::vector<std::string> exports;
};
std::string dll(const DllLayout& layout);

constexpr size_t kPeHeader = 0x40;      // "PE\0\0"
constexpr size_t kResources = 0x200;    // the resource section in the file
constexpr size_t kVersionBlock = kResources + 0x58;

}  // namespace pe_test
