// The model of how Windows takes a relative path apart, against a table
// and, in the Windows build, against GetFileAttributesA itself over random
// requests: a request finds a file exactly when the model's path does.
#include "tools/pak/ops/windows_path.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#ifdef _WIN32
#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/host/folder_probe.h"
#include "tools/pak/host/host.h"
#endif

namespace {

// The model's path: its components joined by `\`, "." for the folder
// itself, a trailing `\` when only a folder is found; "(none)" when it
// leaves the folder.
std::string modelPath(const std::string& name) {
  pak_tool::WindowsPath model;
  if (!pak_tool::windowsPath(name, model)) return "(none)";
  std::string path;
  for (const std::string& c : model.components) path += (path.empty() ? "" : "\\") + c;
  if (path.empty()) path = ".";
  return model.folderOnly ? path + "\\" : path;
}

TEST(WindowsPath, TakesARequestApartAsWindowsDoes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.txt", "a.txt"},
      {"a.txt.", "a.txt"},
      {"a.txt. . ", "a.txt"},
      {" a.txt", " a.txt"},
      {"x.\\y.txt", "x\\y.txt"},
      {"x..\\y.txt", "x.\\y.txt"},  // one dot of a folder's name goes
      {"x \\y.txt", "x \\y.txt"},   // a folder's spaces stay
      {"x\\\\y.txt", "x\\y.txt"},
      {"x//y.txt", "x\\y.txt"},
      {"x\\.\\y.txt", "x\\y.txt"},
      {"z\\..\\x\\y.txt", "x\\y.txt"},
      {"x\\y.txt\\..", "x"},
      {"..\\a.txt", "(none)"},
      {"\\a.txt", "(none)"},
      {"/a.txt", "(none)"},
      {"", "(none)"},
      {"x\\", "x\\"},
      {"x.//", "x\\"},
      {".", "."},
      {"x\\..", "."},
      {"x \\.", "x"},                  // the trailing space goes once `.` has gone
      {"a.txt \\b \\..", "a.txt"},
      {"x \\", "x \\"},                // but not before a trailing separator
      {"x..\\.", "x"},
      {"...", "."},
      // A trail byte 0x5C at the end is part of a character, no separator.
      {"\x95\x5C", "\x95\x5C"},
      {"x\\\x95\x5C.", "x\\\x95\x5C"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(modelPath(name), expected) << name;
}

#ifdef _WIN32
// Random requests of components with and without trailing dots and spaces,
// `.` and `..`, in either case, joined by runs of either separator: the
// system finds a file or folder for the request exactly when the model's
// path is one of the folder's files or folders (or a folder, when only a
// folder is found).
TEST(WindowsPath, FindsWhatGetFileAttributesFinds) {
  testing_support::ScopedTempDir dir;
  folder_test::putNamed("game", "a.txt", "a");
  folder_test::putNamed("game", "x\\y.txt", "y");
  pak_tool::Message error;
  ASSERT_TRUE(pak_host::makeDirectories(folder_test::hostPath("game", "x\\w"), error)) << pak_tool::render(pak_tool::Language::English, error);
  const std::vector<std::string> pieces = {"a.txt", "A.TXT", "a.txt.", "a.txt ", "a.txt. .", "a.txt..", " a.txt",
                                           "x",     "X",     "x.",     "x ",     "x..",      "y.txt",   "w",
                                           ".",     "..",    "q"};
  const std::vector<std::string> separators = {"\\", "/", "\\\\", "/\\"};
  const std::set<std::string> files = {"a.txt", "x\\y.txt"};
  const std::set<std::string> folders = {"x", "x\\w"};
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return text;
  };
  const auto found = [](uint32_t attributes) {
    return attributes != platform::kInvalidFileAttributes && attributes != 0;
  };
  std::mt19937 random(20261216);
  for (int round = 0; round < 1500; ++round) {
    std::string request;
    int depth = 0;
    const size_t count = 1 + random() % 4;
    for (size_t i = 0; i < count; ++i) {
      std::string piece = pieces[random() % pieces.size()];
      // A `..` above the folder would look outside it.
      if (piece == ".." && depth == 0) piece = "q";
      depth += piece == ".." ? -1 : piece == "." ? 0 : 1;
      if (i > 0) request += separators[random() % separators.size()];
      request += piece;
    }
    if (random() % 10 == 0) request += separators[random() % separators.size()];
    // The model's path, looked up among what the folder holds (asking the
    // system for it would take it apart once more).
    pak_tool::WindowsPath model;
    bool modelFinds = pak_tool::windowsPath(request, model);
    if (modelFinds && !model.components.empty()) {
      std::string path;
      for (const std::string& c : model.components) path += (path.empty() ? "" : "\\") + lower(c);
      modelFinds = folders.count(path) > 0 || (!model.folderOnly && files.count(path) > 0);
    }
    EXPECT_EQ(found(pak_tool::attributesIn("game", request)), modelFinds) << "request " << request;
  }
}
#endif

}  // namespace
