// A fresh, empty directory for one test, made the current directory while
// the object lives; removed with everything in it afterwards.
//
// Fixture files are written through the platform layer, so that names with
// code page 932 bytes and `\` separators mean the same in both builds.
#pragma once

#include <string>

namespace testing_support {

class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // Absolute path of the directory, in the platform's own form.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes `bytes` to `path` (relative to the current directory, `\` or `/`
// separated), creating the directories on the way. Fails the test on error.
void writeFile(const std::string& path, const std::string& bytes);
// Creates the directory `path` and the ones on the way.
void makeDirectories(const std::string& path);
// The whole content of `path`; fails the test when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace testing_support
