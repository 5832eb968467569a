// What the pak tool's command tests share: running the command line
// in-process and looking at what a run left on the disk.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pak/cli/cli.h"
#include "tools/pak/host/host.h"

namespace pak_test {

struct Run {
  int code;
  std::string out;
  std::string err;
};

inline Run pak(const std::vector<std::string>& args, std::istream* in = nullptr) {
  std::vector<const char*> argv = {"pak"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  pak_tool::Console console{out, err, false};
  console.in = in;
  const int code = pak_tool::runCli(static_cast<int>(argv.size()), argv.data(), console);
  return {code, out.str(), err.str()};
}

// The English words left in a Japanese report: runs of two or more ASCII
// letters, but for the names and terms that a report shows as they are
// (`names`, the tool's own name, zlib, NUL, GiB and the like).
inline std::vector<std::string> englishWords(const std::string& text, const std::vector<std::string>& names = {}) {
  static const std::vector<std::string> kTerms = {"pak", "zlib", "NUL", "GiB", "MiB", "KiB", "ini"};
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size();) {
    const auto letter = [&](size_t at) {
      const char c = text[at];
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (!letter(i)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && letter(end)) ++end;
    const std::string word = text.substr(i, end - i);
    const bool named = std::find(kTerms.begin(), kTerms.end(), word) != kTerms.end() ||
                       std::find(names.begin(), names.end(), word) != names.end();
    if (word.size() >= 2 && !named) found.push_back(word);
    i = end;
  }
  return found;
}

// Every file below `root`, as paths with '/' between components, sorted.
inline std::vector<std::string> filesBelow(const std::string& root, const std::string& prefix = "") {
  std::vector<std::string> names, files;
  pak_tool::Message error;
  if (!pak_host::listDirectory(root, names, error)) return files;
  for (const std::string& name : names) {
    const std::string path = pak_host::joinPath(root, name);
    const std::string shown = prefix.empty() ? name : prefix + "/" + name;
    if (pak_host::nodeKindNoFollow(path) == pak_host::NodeKind::Directory) {
      for (const std::string& f : filesBelow(path, shown)) files.push_back(f);
    } else {
      files.push_back(shown);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Writes `bytes` to the host path `path`, making its folders, through the
// host layer (a host path is UTF-8 on Windows too).
inline void put(const std::string& path, const std::string& bytes) {
  const size_t cut = path.rfind(pak_host::separator());
  if (cut != std::string::npos && cut > 0) {
    pak_tool::Message made;
    ASSERT_TRUE(pak_host::makeDirectories(path.substr(0, cut), made)) << pak_tool::render(pak_tool::Language::English, made);
  }
  std::string error;
  pak_host::TempFile file;
  ASSERT_TRUE(file.create(path, error)) << error;
  ASSERT_TRUE(pak_host::writeAll(file.stream(), bytes.data(), bytes.size()));
  ASSERT_TRUE(file.commit(error)) << error;
}

inline std::string contentsOf(const std::string& path) {
  std::string out, error;
  EXPECT_TRUE(pak_host::readFile(path, out, error)) << error;
  return out;
}

inline bool exists(const std::string& path) { return pak_host::nodeKind(path) != pak_host::NodeKind::Missing; }

// The names in the folder `dir`, sorted.
inline std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  pak_tool::Message error;
  pak_host::listDirectory(dir, names, error);
  std::sort(names.begin(), names.end());
  return names;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace pak_test
