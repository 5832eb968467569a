// The parts of the host layer that are the same on every platform, built on
// the per-platform InputFile (host_posix.cpp, host_win32.cpp).
#include <cstdio>

#include "tools/pak/host.h"

namespace pak_host {

bool readFile(const std::string& path, std::string& out, std::string& error) {
  InputFile file;
  if (!file.open(path, error)) return false;
  if (file.size() >= (uint64_t{1} << 31)) {
    error = path + ": 2 GiB or larger, beyond what an archive can hold";
    return false;
  }
  out.assign(static_cast<size_t>(file.size()), '\0');
  if (!out.empty() && !file.readAt(0, &out[0], out.size())) {
    error = path + ": cannot be read whole";
    return false;
  }
  return true;
}

InputFile::~InputFile() {
  if (stream_ != nullptr) fclose(stream_);
}

}  // namespace pak_host
