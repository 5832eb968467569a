/*
 * Runs the pak command line in-process and prepares and inspects the files it works on. Stored
 * names go through hostPath to become host paths, which put, contentsOf and exists take directly.
 * A helper that fails to convert, write or read records a gtest failure in the running test.
 */
#include "tools/pak/folder_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/platform.h"
#include "tools/pak/cli.h"
#include "tools/pak/host.h"

namespace folder_test {

Result pak(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"pak"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int code = pak_tool::runCli(static_cast<int>(argv.size()), argv.data(), {out, err, false});
  return {code, out.str(), err.str()};
}

std::string hostPath(const std::string& root, const std::string& stored) {
  std::string path = root;
  size_t start = 0;
  for (;;) {
    // Components end at a backslash that is not the second byte of a
    // double-byte character.
    size_t end = start;
    // The bytes 83 5C are one character in code page 932, so its 5C is stepped over together with
    // the lead byte. A lead byte that ends the name counts as one byte, keeping `end` within the
    // string.
    while (end < stored.size() && stored[end] != '\\') {
      end += platform::isLeadByte(static_cast<unsigned char>(stored[end])) && end + 1 < stored.size() ? 2 : 1;
    }
    std::string host, why;
    EXPECT_TRUE(pak_host::hostFromStored(stored.substr(start, end - start), host, why)) << why;
    path = pak_host::joinPath(path, host);
    if (end >= stored.size()) return path;
    start = end + 1;
  }
}

void put(const std::string& path, const std::string& bytes) {
  const size_t cut = path.rfind(pak_host::separator());
  std::string error;
  // A separator at position 0 is the root itself, with no folder to make.
  if (cut != std::string::npos && cut > 0) {
    // A failed ASSERT returns from put only; the calling test runs on.
    ASSERT_TRUE(pak_host::makeDirectories(path.substr(0, cut), error)) << error;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

void putNamed(const std::string& root, const std::string& stored, const std::string& bytes) {
  put(hostPath(root, stored), bytes);
}

std::string contentsOf(const std::string& path) {
  std::string out, error;
  EXPECT_TRUE(pak_host::readFile(path, out, error)) << error;
  return out;
}

bool exists(const std::string& path) { return pak_host::nodeKind(path) != pak_host::NodeKind::Missing; }

std::string archive(const std::vector<pak_writer::Entry>& entries, uint32_t version) {
  pak_writer::Settings settings;
  settings.version = version;
  return pak_writer::build(entries, settings);
}

}  // namespace folder_test
