/*
 * Gives a test its own current directory and the helpers that fill and read it. ScopedTempDir
 * changes the working directory of the whole process, so relative paths in writeFile and readFile
 * land inside it, and objects that overlap must end in reverse order. writeFile finds the last
 * separator and has makeDirectories create everything before it.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace testing_support {

ScopedTempDir::ScopedTempDir() {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  previous_ = fs::current_path(ec).string();
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter keeps names apart within one process even when two clock readings are equal.
  fs::path dir = fs::temp_directory_path(ec) /
                 ("oc-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(dir, ec);
  if (ec) ADD_FAILURE() << "cannot create " << dir.string() << ": " << ec.message();
  fs::current_path(dir, ec);
  if (ec) ADD_FAILURE() << "cannot enter " << dir.string() << ": " << ec.message();
  path_ = dir.string();
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  // Leave the directory before removing it: Windows does not delete a process's current directory.
  // The error_code overloads keep filesystem errors from throwing out of the destructor.
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

void makeDirectories(const std::string& path) {
  // Walk the path and create each prefix; existing directories are fine.
  for (size_t i = 0; i <= path.size(); ++i) {
    // The end of the path counts as a separator, so `a\b` creates `a` at i = 1 and `a\b` at i = 3.
    // A leading separator has an empty prefix and is skipped.
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i == 0) continue;
      platform::createDirectory(path.substr(0, i).c_str());
    }
    // Step over the trail byte of a double-byte character: it may be 0x5C.
    if (i < path.size() && platform::isLeadByte(static_cast<unsigned char>(path[i])) &&
        i + 1 < path.size()) {
      ++i;
    }
  }
}

void writeFile(const std::string& path, const std::string& bytes) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == '/') cut = i;
    if (platform::isLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) ++i;
  }
  if (cut != std::string::npos && cut > 0) makeDirectories(path.substr(0, cut));
  FILE* f = platform::openStream(path.c_str(), "wb");
  // ASSERT_NE returns from this function only; the calling test goes on unless it checks for the
  // failure.
  ASSERT_NE(f, nullptr) << "cannot write " << path;
  if (!bytes.empty()) {
    EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  fclose(f);
}

std::string readFile(const std::string& path) {
  std::string out;
  FILE* f = platform::openStream(path.c_str(), "rb");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot read " << path;
    return out;
  }
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
  fclose(f);
  return out;
}

}  // namespace testing_support
