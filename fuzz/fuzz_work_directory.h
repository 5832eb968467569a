// The scratch directory of a fuzz target that reads files rather than
// buffers: made once per process, removed when the process ends, and the
// one file an input is written to.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_support {

inline std::string& workDirectory() {
  static std::string directory;
  return directory;
}

// Makes <temp>/<prefix>-<pid> and has it removed at exit. Returns its path.
inline const std::string& makeWorkDirectory(const char* prefix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir =
      fs::temp_directory_path(ec) / (std::string(prefix) + "-" + std::to_string(static_cast<long>(::getpid())));
  fs::create_directories(dir, ec);
  workDirectory() = dir.string();
  atexit([] {
    std::error_code ignored;
    fs::remove_all(workDirectory(), ignored);
  });
  return workDirectory();
}

// Writes the input to `path`; false when the file cannot be written.
inline bool writeInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool whole = size == 0 || fwrite(data, 1, size, out) == size;
  return fclose(out) == 0 && whole;
}

}  // namespace fuzz_support
