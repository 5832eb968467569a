#include "tools/pak/ops/stray_copies.h"

#include <cctype>
#include <optional>

#include "platform/platform.h"
#include "tools/pak/host/host.h"
#include "tools/pak/messages/messages.h"

namespace pak_tool {

namespace {

// Code page 932 text with its single-byte letters lowered; a double-byte
// character's trail byte (which may be an ASCII letter) is left alone.
std::string lowerSingleBytes(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (platform::isLeadByte(byte)) {
      ++i;
    } else {
      text[i] = static_cast<char>(std::tolower(byte));
    }
  }
  return text;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// " (2)" and the like, which Windows puts before the extension of a second
// copy.
bool hasCopyNumber(const std::string& name) {
  const size_t open = name.rfind(" (");
  if (open == std::string::npos) return false;
  size_t i = open + 2;
  const size_t digits = i;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  return i > digits && i < name.size() && name[i] == ')';
}

}  // namespace

std::string copyNameMark(const std::string& hostName) {
  const std::string key = copyNameMarkKey(hostName);
  return key.empty() ? std::string() : render(Language::English, key);
}

std::string copyNameMarkKey(const std::string& hostName) {
  // Compared as code page 932 bytes, which is what the literals below are
  // compiled to on every host.
  std::string stored;
  std::string why;
  if (!pak_host::storedFromHost(hostName, stored, why)) stored = hostName;
  const std::string name = lowerSingleBytes(stored);
  if (name.find("コピー") != std::string::npos) return "stray.mark.explorer_copy";
  if (name.find(" - copy") != std::string::npos || name.rfind("copy of ", 0) == 0) {
    return "stray.mark.explorer_copy";
  }
  if (hasCopyNumber(name)) return "stray.mark.second_copy";
  for (const char* end : {".pak_old", ".pak.old", ".pak.bak", ".pak_bak", ".pak~", ".pak.orig"}) {
    if (endsWith(name, end)) return "stray.mark.backup";
  }
  for (const char* mark : {"backup", "_old", ".old", "_bak", ".bak", "_orig"}) {
    if (name.find(mark) != std::string::npos) return "stray.mark.backup";
  }
  return "";
}

std::vector<std::string> strayCopyProblems(const GameFolder& folder) {
  std::vector<std::string> problems;
  for (const Message& m : strayCopyMessages(folder)) problems.push_back(render(Language::English, m));
  return problems;
}

std::vector<Message> strayCopyMessages(const GameFolder& folder) {
  std::vector<Message> problems;
  const auto& archives = folder.archives();
  for (size_t later = 1; later < archives.size(); ++later) {
    const FolderArchive& archive = *archives[later];
    if (archive.entries().empty()) continue;
    // The one earlier archive that serves every name of this one, if any.
    std::optional<size_t> hider;
    bool allHidden = true;
    for (const IndexEntry& entry : archive.entries()) {
      const Served answer = folder.serve(entry.name);
      if (answer.kind != Served::Kind::Entry || answer.archive >= later || (hider && *hider != answer.archive)) {
        allHidden = false;
        break;
      }
      hider = answer.archive;
    }
    if (!allHidden || !hider) continue;

    const std::string& hiderName = archives[*hider]->hostFileName();
    const size_t count = archive.entries().size();
    const std::string hiderMark = copyNameMarkKey(hiderName);
    const std::string laterMark = copyNameMarkKey(archive.hostFileName());
    Message cause{"stray.cause_unknown"};
    if (!hiderMark.empty()) {
      cause = {"stray.likely_cause", {shownHostName(hiderName)}, {Message{hiderMark}}};
    } else if (!laterMark.empty()) {
      cause = {"stray.likely_cause", {shownHostName(archive.hostFileName())}, {Message{laterMark}}};
    }
    problems.push_back({count == 1 ? "stray.hides_one" : "stray.hides",
                        {shownHostName(hiderName), shownHostName(archive.hostFileName()), std::to_string(count)},
                        {cause}});
  }
  return problems;
}

}  // namespace pak_tool
