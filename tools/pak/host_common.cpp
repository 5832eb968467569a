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

namespace {

class StringPieces : public PieceSource {
 public:
  explicit StringPieces(const std::string& data) : data_(data) {}
  bool next(const unsigned char*& data, size_t& size) override {
    if (taken_ || data_.empty()) return false;
    taken_ = true;
    data = reinterpret_cast<const unsigned char*>(data_.data());
    size = data_.size();
    return true;
  }
  bool failed() const override { return false; }

 private:
  const std::string& data_;
  bool taken_ = false;
};

}  // namespace

bool writeBelow(const std::string& root, const std::vector<std::string>& components,
                const std::string& data, std::string& error) {
  StringPieces pieces(data);
  return writeBelow(root, components, pieces, error);
}

InputFile::~InputFile() {
  if (stream_ != nullptr) fclose(stream_);
}

}  // namespace pak_host
