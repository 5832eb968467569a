// What the tests of check, diff and patch share: the command line run
// in-process, files written under host paths, archives from the format's
// writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/pak_writer.h"

namespace folder_test {

struct Result {
  int code;
  std::string out;
  std::string err;
};

// Runs `pak ARGS...` as the program would.
Result pak(const std::vector<std::string>& args);

// The host path of stored name `stored` (code page 932, `\` separated)
// below the host folder `root`.
std::string hostPath(const std::string& root, const std::string& stored);

// Writes `bytes` to the host path `path`, making its folders.
void put(const std::string& path, const std::string& bytes);
// Writes a file under its stored name below `root`.
void putNamed(const std::string& root, const std::string& stored, const std::string& bytes);

std::string contentsOf(const std::string& path);
bool exists(const std::string& path);

// An archive of `entries` in this order, as the writer lays it out.
std::string archive(const std::vector<pak_writer::Entry>& entries, uint32_t version = 2);

}  // namespace folder_test
