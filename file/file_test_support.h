// Small helpers shared by the file layer's tests.
#pragma once

#include <string>
#include <vector>

#include "file/file_settings.h"
#include "file/oc_file.h"
#include "platform/platform.h"
#include "text/oc_string.h"

namespace file_test {

// Puts the three file-layer settings back to their defaults when it goes,
// so that a test that changes them leaves no trace.
class SettingsGuard {
 public:
  SettingsGuard() = default;
  ~SettingsGuard() {
    fileSettings::silentReadFailures = 0;
    fileSettings::dialogOwner = nullptr;
    fileSettings::searchDirectories.clear();
  }
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;
};

// Everything the file still delivers through read(), in small reads.
inline std::string readRest(OCFile& file) {
  std::string out;
  char chunk[700];
  for (;;) {
    const uint32_t got = file.read(chunk, sizeof chunk);
    out.append(chunk, got);
    if (got < sizeof chunk) return out;
  }
}

// The text, or "<none>" for a string without a buffer.
inline std::string textOf(const OCString& s) { return s.text() == nullptr ? "<none>" : s.text(); }

// The names in a directory (not `.` and `..`), in the listing's order.
inline std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  platform::DirectoryListing listing;
  platform::DirectoryEntry entry;
  if (listing.first((directory + "\\*").c_str(), &entry)) {
    do {
      const std::string name = entry.name;
      if (name != "." && name != "..") names.push_back(name);
    } while (listing.next(&entry));
  }
  return names;
}

inline bool isDirectory(const char* path) {
  const uint32_t attributes = platform::fileAttributes(path);
  return attributes != platform::kInvalidFileAttributes &&
         (attributes & platform::kAttributeDirectory) != 0;
}

}  // namespace file_test
