/*
 * Prepares test data: stored names become host paths below a root, and lists of entries become
 * archive bytes.
 */
#include "tools/pak/cli/folder_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/platform.h"
#include "tools/pak/cli/cli.h"
#include "tools/pak/host/host.h"

namespace folder_test {

// For `script\a.ini` the first round ends at 6 and joins "script"; the second starts at 7, reaches
// the end at 12 and returns.
std::string hostPath(const std::string& root, const std::string& stored) {
  std::string path = root;
  size_t start = 0;
  for (;;) {
    // Components end at a backslash that is not the second byte of a
    // double-byte character.
    size_t end = start;
    while (end < stored.size() && stored[end] != '\\') {
      // A lead byte at the very end counts as one, so `end` never passes the size.
      end += platform::isLeadByte(static_cast<unsigned char>(stored[end])) && end + 1 < stored.size() ? 2 : 1;
    }
    std::string host;
    pak_tool::Message why;
    EXPECT_TRUE(pak_host::hostFromStored(stored.substr(start, end - start), host, why)) << why.key;
    path = pak_host::joinPath(path, host);
    if (end >= stored.size()) return path;
    start = end + 1;
  }
}

void putNamed(const std::string& root, const std::string& stored, const std::string& bytes) {
  put(hostPath(root, stored), bytes);
}

std::string archive(const std::vector<pak_writer::Entry>& entries, uint32_t version) {
  pak_writer::Settings settings;
  settings.version = version;
  return pak_writer::build(entries, settings);
}

}  // namespace folder_test
