// What the tests of check, diff and patch share: the command line run
// in-process, files written under host paths, archives from the format's
// writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/pak_writer.h"
#include "tools/pak/cli/pak_test_support.h"

namespace folder_test {

// Runs `pak ARGS...` as the program would, in-process; files under host
// paths.
using Result = pak_test::Run;
using pak_test::contentsOf;
using pak_test::exists;
using pak_test::pak;
using pak_test::put;

// The host path of stored name `stored` (code page 932, `\` separated)
// below the host folder `root`.
std::string hostPath(const std::string& root, const std::string& stored);

// Writes a file under its stored name below `root`.
void putNamed(const std::string& root, const std::string& stored, const std::string& bytes);

// An archive of `entries` in this order, as the writer lays it out.
std::string archive(const std::vector<pak_writer::Entry>& entries, uint32_t version = 2);

}  // namespace folder_test
