#include "tools/pak/ops/stray_copies.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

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

std::string copyNameMarkKey(const std::string& hostName) {
  // Compared as code page 932 bytes, which is what the literals below are
  // compiled to on every host.
  std::string stored;
  Message why;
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

std::vector<Message> strayCopyMessages(const GameFolder& folder) {
  std::vector<Message> problems;
  const auto& archives = folder.archives();
  for (size_t later = 1; later < archives.size(); ++later) {
    const FolderArchive& archive = *archives[later];
    if (archive.entries().empty()) continue;
    // Which earlier archive serves each of this archive's entries instead;
    // none when one of them is served otherwise (by this archive, a loose
    // file, a later archive, or not at all).
    std::vector<size_t> servedBy(later, 0);
    bool allHidden = true;
    for (const IndexEntry& entry : archive.entries()) {
      const Served answer = folder.serve(entry.name);
      if (answer.kind != Served::Kind::Entry || answer.archive >= later) {
        allHidden = false;
        break;
      }
      ++servedBy[answer.archive];
    }
    if (!allHidden) continue;

    // The copy: an earlier archive that would serve every one of these
    // names by itself. It hides the archive alone, or together with a
    // patch that sorts ahead of it and serves some of the names first.
    // Archives that share the names out among themselves, none holding
    // them all, are a layout of their own and no copy. Of several, one
    // whose name looks like a copy's, else the one that serves most.
    std::optional<size_t> hider;
    const auto rank = [&](size_t a) {
      return std::make_pair(!copyNameMarkKey(archives[a]->hostFileName()).empty(), servedBy[a]);
    };
    for (size_t a = 0; a < later; ++a) {
      const FolderArchive& earlier = *archives[a];
      const bool holdsAll = std::all_of(archive.entries().begin(), archive.entries().end(), [&](const IndexEntry& e) {
        return earlier.firstMatch(e.name) != nullptr;
      });
      if (holdsAll && (!hider || rank(a) > rank(*hider))) hider = a;
    }
    if (!hider) continue;
    std::vector<size_t> others;
    for (size_t a = 0; a < later; ++a) {
      if (a != *hider && servedBy[a] > 0) others.push_back(a);
    }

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
    if (others.empty()) {
      problems.push_back({count == 1 ? "stray.hides_one" : "stray.hides",
                          {shownHostName(hiderName), shownHostName(archive.hostFileName()), std::to_string(count)},
                          {cause}});
      continue;
    }
    std::string rest;
    for (size_t a : others) {
      if (!rest.empty()) rest += ", ";
      rest += shownHostName(archives[a]->hostFileName());
    }
    problems.push_back({"stray.hides_with_others",
                        {shownHostName(hiderName), shownHostName(archive.hostFileName()), std::to_string(count), rest},
                        {cause}});
  }
  return problems;
}

}  // namespace pak_tool
