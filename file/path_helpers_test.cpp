#include "file/path_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file/file_test_support.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

using file_test::isDirectory;
using file_test::namesIn;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

struct TextCase {
  const char* text;
  int expected;
};

// 0x95 0x5C is one double-byte character whose trail byte is a backslash's;
// 0x95 0x3A one whose second byte is a colon's.
TEST(PathHelpers, EndsWithSeparator) {
  const TextCase cases[] = {
      {nullptr, 0},     {"", 0},          {"data\\", 1},      {"data", 0},
      {"\\", 1},        {"a\\b", 0},      {"\x95\x5c", 0},    {"data\\\x95\x5c", 0},
      {"\x95\x5c\\", 1}, {"C:\\", 1},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(endsWithSeparator(c.text), c.expected) << (c.text ? c.text : "(null)");
  }
}

TEST(PathHelpers, IsAbsolutePath) {
  const TextCase cases[] = {
      {nullptr, 0}, {"", 0},     {"C:", 1},          {"C:\\x", 1},           {"C:x", 1},
      {"\\x", 1},   {"\\\\server\\share", 1},        {"x", 0},               {"x\\y", 0},
      {".\\x", 0},  {"x:", 1},   {"\x95\x5c:", 1},   {"\x95:", 0},           {"\x95\x5cx:", 0},
      {"/x", 0},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(isAbsolutePath(c.text), c.expected) << (c.text ? c.text : "(null)");
  }
}

TEST(PathHelpers, PathExistsForFilesAndDirectories) {
  ScopedTempDir dir;
  writeFile("sub\\a.pak", "x");
  writeFile("\x95\x5c\\b.pak", "y");
  const TextCase cases[] = {
      {"sub", 1},           {"sub\\", 1},          {"sub\\a.pak", 1},
      {"sub\\missing", 0},  {"missing", 0},        {"", 0},
      {nullptr, 0},         {"\x95\x5c", 1},       {"\x95\x5c\\b.pak", 1},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(pathExists(c.text), c.expected) << (c.text ? c.text : "(null)");
  }
}

// A path starting with a backslash goes straight to the attribute query: the
// temporary directory written root-relative.
TEST(PathHelpers, PathExistsForRootRelativePaths) {
  ScopedTempDir dir;
  writeFile("a.pak", "x");
  std::string rooted = dir.path();
  std::replace(rooted.begin(), rooted.end(), '/', '\\');
  if (rooted.size() > 1 && rooted[1] == ':') rooted.erase(0, 2);  // drop the drive
  ASSERT_EQ(rooted[0], '\\');
  EXPECT_EQ(pathExists((rooted + "\\a.pak").c_str()), 1);
  EXPECT_EQ(pathExists(rooted.c_str()), 1);
  EXPECT_EQ(pathExists((rooted + "\\none.pak").c_str()), 0);
  EXPECT_EQ(pathExists("\\\\no-such-server\\share\\x"), 0);
}

#ifndef _WIN32
// Natively no drive answers the volume query. A relative directory named
// "C:" shows that a drive path is not looked up once the probe has failed.
TEST(PathHelpers, DrivePathIsNotQueriedWhenTheVolumeDoesNotAnswer) {
  ScopedTempDir dir;
  writeFile("C:\\data\\a.pak", "x");
  ASSERT_NE(platform::fileAttributes("C:\\data\\a.pak"), platform::kInvalidFileAttributes);
  EXPECT_EQ(pathExists("C:\\data\\a.pak"), 0);
  EXPECT_EQ(pathExists("C:"), 0);
}
#else
// A drive letter that no volume answers for.
char unusedDriveLetter() {
  for (char letter = 'Y'; letter > 'C'; --letter) {
    const std::string root = std::string(1, letter) + ":\\";
    if (!platform::probeVolume(root.c_str()) &&
        platform::fileAttributes(root.c_str()) == platform::kInvalidFileAttributes) {
      return letter;
    }
  }
  return 0;
}

TEST(PathHelpers, DrivePathsProbeTheVolumeFirst) {
  ScopedTempDir dir;
  writeFile("a.pak", "x");
  const std::string absolute = dir.path() + "\\a.pak";
  ASSERT_EQ(absolute[1], ':');
  EXPECT_EQ(pathExists(absolute.c_str()), 1);
  EXPECT_EQ(pathExists(dir.path().c_str()), 1);
  EXPECT_EQ(pathExists((dir.path() + "\\").c_str()), 1);

  const char unused = unusedDriveLetter();
  ASSERT_NE(unused, 0);
  EXPECT_EQ(pathExists((std::string(1, unused) + ":\\data\\a.pak").c_str()), 0);
  EXPECT_EQ(pathExists((std::string(1, unused) + ":").c_str()), 0);

  // A drive-relative name probes its first three characters ("C:a"), which
  // name no volume root, so even a file that is there is not found.
  const std::string driveRelative = std::string(1, absolute[0]) + ":a.pak";
  ASSERT_NE(platform::fileAttributes(driveRelative.c_str()), platform::kInvalidFileAttributes);
  EXPECT_EQ(pathExists(driveRelative.c_str()), 0);
}
#endif

TEST(PathHelpers, CreateDirectoriesMakesEachComponent) {
  struct Case {
    const char* path;
    std::vector<const char*> made;  // directories that exist afterwards
    std::vector<std::string> top;   // everything in the directory afterwards
  };
  const Case cases[] = {
      {"a\\\\b\\", {"a", "a\\b"}, {"a"}},
      {"save\\slot1", {"save", "save\\slot1"}, {"save"}},
      {"one", {"one"}, {"one"}},
      // The leading backslash is not kept: the walk is relative.
      {"\\x\\y", {"x", "x\\y"}, {"x"}},
      // A trail byte 0x5C does not split a component.
      {"d\\\x95\x5c" "e\\f", {"d", "d\\\x95\x5c" "e", "d\\\x95\x5c" "e\\f"}, {"d"}},
      // Only backslashes separate: "s/t" is one component, and its parent
      // is missing.
      {"s/t", {}, {}},
      {"", {}, {}},
      {"\\\\", {}, {}},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    createDirectories(c.path);
    for (const char* made : c.made) EXPECT_TRUE(isDirectory(made)) << c.path << ": " << made;
    std::vector<std::string> top;
    for (const std::string& name : namesIn(".")) top.push_back(name);
    EXPECT_EQ(top, c.top) << c.path;
  }
}

TEST(PathHelpers, CreateDirectoriesOverExistingOnesChangesNothing) {
  ScopedTempDir dir;
  writeFile("save\\slot1\\keep.txt", "kept");
  createDirectories("save\\slot1");
  createDirectories(nullptr);
  EXPECT_EQ(namesIn("save\\slot1"), std::vector<std::string>{"keep.txt"});
  // A component that is a file stops nothing and breaks nothing.
  createDirectories("save\\slot1\\keep.txt\\deeper");
  EXPECT_EQ(testing_support::readFile("save\\slot1\\keep.txt"), "kept");
}

#ifdef _WIN32
// With a drive, the drive component is skipped and every directory below it
// is made.
TEST(PathHelpers, CreateDirectoriesWithADrive) {
  ScopedTempDir dir;
  const std::string target = dir.path() + "\\n1\\n2";
  createDirectories(target.c_str());
  EXPECT_TRUE(isDirectory("n1\\n2"));
}
#endif

}  // namespace
