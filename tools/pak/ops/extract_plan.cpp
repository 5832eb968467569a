/*
 * Turns the NAME and exclude arguments of an extract run into a list of target paths, reporting
 * through OperationEvents what stands in the way. chooseEntries fills a list of pointers into the
 * entry vector, and planTargets passes each one through planName, compares the survivors in
 * findClashes, and then looks at the disk. The pointers in that list and in the plan refer to the
 * caller's vector, which must outlive both and stay unchanged. Entry numbers double as positions
 * in it, so entry n has to sit at index n. shortNameAliases stands apart from this path and works
 * from the index alone.
 */
#include "tools/pak/ops/extract_plan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <set>

#include "file/pak_name_match.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/name_patterns.h"

namespace pak_tool {

namespace {

Message shown(const IndexEntry& entry) { return entryShown(entry); }

// Whether `pattern` matches the name of `entry` or one of its folders.
bool patternSelects(const std::string& pattern, const IndexEntry& entry) {
  // Tries each leading part of the name, shortest first: data\bg\a.bmp is tested as data, data\bg
  // and data\bg\a.bmp. A match on a folder therefore selects what lies below it.
  const std::vector<std::string> components = nameComponents(entry.name);
  std::string prefix;
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) prefix += '\\';
    prefix += components[i];
    if (patternMatches(pattern, prefix)) return true;
  }
  return false;
}

// Which entry the launcher opens for each of two names.
Message launcherSays(const std::vector<IndexEntry>& entries, const IndexEntry& a, const IndexEntry& b) {
  // Both lookups run over the full index, not just the chosen entries, so the answer can be an
  // entry outside the clashing pair. If both names lead to entry 3, the shorter message with one
  // number is used.
  const int64_t forA = launcherAnswer(entries, a.name);
  const int64_t forB = launcherAnswer(entries, b.name);
  if (forA == forB) return {"clash.launcher_opens_one", {std::to_string(forA)}};
  return {"clash.launcher_opens_each",
          {pak_host::forTerminal(a.name), std::to_string(forA), pak_host::forTerminal(b.name), std::to_string(forB)}};
}

// Joins the first `count` components to root, which must not exceed their number. A count below
// the full size gives one of the target's parent folders.
std::string joined(const std::string& root, const std::vector<std::string>& components, size_t count) {
  std::string path = root;
  for (size_t i = 0; i < count; ++i) path = pak_host::joinPath(path, components[i]);
  return path;
}

// A component split at its last dot.
std::pair<std::string, std::string> baseAndExtension(const std::string& component) {
  const size_t dot = component.rfind('.');
  // A leading dot starts no extension: .cfg is all base, while a.b.c splits into a.b and c.
  if (dot == std::string::npos || dot == 0) return {component, ""};
  return {component.substr(0, dot), component.substr(dot + 1)};
}

std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Whether `component` has the form of an 8.3 short name with a `~`: the
// base up to 8 bytes, an extension up to 3, ASCII letters, digits and the
// short names' punctuation only.
bool looksLikeShortName(const std::string& component) {
  const auto [base, extension] = baseAndExtension(component);
  if (base.empty() || base.size() > 8 || extension.size() > 3 || base.find('~') == std::string::npos) return false;
  // The joined text leaves out the separating dot, so a further dot inside the base, as in
  // A.B~1.TXT, fails the test below.
  for (const char c : base + extension) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         std::string("~_-!#$%&'()@^`{}").find(c) != std::string::npos;
    if (!allowed) return false;
  }
  return true;
}

// Whether the system may give `longName` the short name `shortName`.
bool mayStandFor(const std::string& shortName, const std::string& longName) {
  if (upperAscii(shortName) == upperAscii(longName)) return false;
  const auto [shortBase, shortExtension] = baseAndExtension(upperAscii(shortName));
  const auto [longBase, longExtension] = baseAndExtension(upperAscii(longName));
  // A name counts as long when its base or extension exceeds 8 and 3 bytes, or it holds a listed
  // character or more than one dot. A name that already fits the short form needs no substitute,
  // so nothing can alias it.
  const bool longForm = longBase.size() > 8 || longExtension.size() > 3 ||
                        longName.find_first_of(" +,;=[]") != std::string::npos ||
                        std::count(longName.begin(), longName.end(), '.') > 1;
  if (!longForm) return false;
  // The short base keeps the long one's first characters, without its
  // spaces and dots.
  std::string plain;
  for (const char c : longBase) {
    if (c != ' ' && c != '.') plain += c;
  }
  // Only the part before the first ~ is compared. LONGFI~1.TEX may stand for longfile.text: LONGFI
  // begins LONGFILE and TEX begins TEXT. A short name starting with ~ keeps nothing to compare and
  // is turned down.
  const std::string kept = shortBase.substr(0, shortBase.find('~'));
  if (kept.empty() || plain.compare(0, kept.size(), kept) != 0) return false;
  // This is a prefix test, so a short name without an extension passes for a long name with any
  // extension.
  return longExtension.compare(0, shortExtension.size(), shortExtension) == 0;
}

}  // namespace

std::vector<Message> shortNameAliases(const std::vector<IndexEntry>& entries) {
  // Each entry's folders and itself, by (parent path, component): the
  // first entry that has it.
  std::map<std::pair<std::string, std::string>, size_t> first;
  std::map<std::string, std::vector<std::string>> children;  // parent -> components, in order met
  for (size_t i = 0; i < entries.size(); ++i) {
    if (unsafeNameMessage(entries[i].name)) continue;  // refused by extract anyway
    std::string parent;
    for (const std::string& component : nameComponents(entries[i].name)) {
      const std::string key = upperAscii(component);
      // Only the first spelling of a component enters children, so names differing just in ASCII
      // case give one sibling and are not reported twice.
      if (first.emplace(std::make_pair(parent, key), i).second) children[parent].push_back(component);
      // The parent path is built from folded keys, so Data\a and DATA\b end up as siblings under
      // the same parent.
      parent += (parent.empty() ? "" : "\\") + key;
    }
  }
  std::vector<Message> aliases;
  for (const auto& [parent, components] : children) {
    for (const std::string& shortName : components) {
      if (!looksLikeShortName(shortName)) continue;
      for (const std::string& longName : components) {
        if (!mayStandFor(shortName, longName)) continue;
        // Neither at() can throw: every component in children was put into first under the same
        // parent and folded key. Here a is the entry with the long name and b the one with the
        // short name, and the message lists b first.
        const IndexEntry& a = entries[first.at({parent, upperAscii(longName)})];
        const IndexEntry& b = entries[first.at({parent, upperAscii(shortName)})];
        aliases.push_back({"clash.short_name",
                           {pak_host::forTerminal(shortName), pak_host::forTerminal(longName)},
                           {shown(b), shown(a)}});
      }
    }
  }
  return aliases;
}

Message entryShown(const IndexEntry& entry) {
  return {"common.entry", {std::to_string(entry.number), pak_host::forTerminal(entry.name)}};
}

int64_t launcherAnswer(const std::vector<IndexEntry>& entries, const std::string& request) {
  for (const IndexEntry& e : entries) {
    if (archiveNameMatches(e.name.c_str(), request.c_str()) != 0) return e.number;
  }
  return -1;
}

bool chooseEntries(const std::vector<IndexEntry>& entries, const std::vector<std::string>& names,
                   const std::vector<std::string>& excludes, OperationEvents& events,
                   std::vector<const IndexEntry*>& chosen) {
  bool ok = true;
  // An ordered set, so overlapping NAMEs select an entry once and the result follows entry
  // numbers, not the order of the arguments.
  std::set<uint32_t> selected;
  if (names.empty()) {
    // Without NAMEs, entries sharing a name are all selected, so such a pair goes on to
    // findClashes.
    for (const IndexEntry& e : entries) selected.insert(e.number);
  }
  std::vector<std::string> comparable;
  comparable.reserve(entries.size());
  for (const IndexEntry& e : entries) comparable.push_back(comparableName(e.name));

  for (const std::string& name : names) {
    // "data/" is the folder data. ('/' is never the trail byte of a
    // double-byte character; '\' can be, so it is not stripped here.)
    std::string folder = name;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string stored;
    Message why;
    if (!pak_host::storedFromArgument(folder, stored, why, true)) {
      events.report(Severity::Problem, {"extract.bad_name", {pak_host::hostForTerminal(name)}, {why}});
      ok = false;
      continue;
    }
    const std::string key = comparableName(stored);
    const bool pattern = isPattern(stored);
    bool exactTaken = false;
    bool any = false;
    for (const IndexEntry& e : entries) {
      // The comparable names were stored by position and are read by entry number, which works
      // only while the two are equal.
      const std::string& entryKey = comparable[e.number];
      bool take = false;
      // A later entry with the same name stops in this branch with take false, so this NAME does
      // not pick it through the pattern branch either. Another NAME, such as its folder, still
      // can.
      if (entryKey == key) {
        // Of several entries of this name the launcher opens the first.
        take = !exactTaken;
        // The character after the key must be the separator: data takes data\a.bmp but not
        // database\a.bmp.
        exactTaken = true;
      } else if (entryKey.size() > key.size() && entryKey.compare(0, key.size(), key) == 0 &&
                 entryKey[key.size()] == '\\') {
        take = true;  // in the folder NAME
      } else if (pattern) {
        take = patternSelects(stored, e);
      }
      if (take) {
        selected.insert(e.number);
        any = true;
      }
    }
    if (!any) {
      events.report(Severity::Problem, {"extract.no_such_entry", {pak_host::hostForTerminal(name)}});
      ok = false;
    }
  }

  std::vector<std::string> patterns;
  for (const std::string& exclude : excludes) {
    std::string stored;
    Message why;
    if (!pak_host::storedFromArgument(exclude, stored, why, true)) {
      events.report(Severity::Problem, {"extract.bad_exclude", {pak_host::hostForTerminal(exclude)}, {why}});
      ok = false;
      continue;
    }
    // An exclude that matches nothing is accepted silently, unlike a NAME that selects nothing.
    patterns.push_back(stored);
  }
  // Runs even after a bad argument, so chosen may be filled although the result is false.
  // Exclusion also beats a NAME that selects the entry exactly, and it is only a note: everything
  // may be excluded and the result still be true.
  for (const uint32_t number : selected) {
    const IndexEntry& e = entries[number];
    const std::vector<std::string> components = nameComponents(e.name);
    bool excluded = false;
    for (const std::string& p : patterns) excluded = excluded || excludedBy(p, components);
    if (excluded) {
      events.report(Severity::Note, {"extract.note.excluded", {}, {shown(e)}});
      continue;
    }
    chosen.push_back(&e);
  }
  return ok;
}

bool planName(const IndexEntry& entry, PlannedFile& planned, Message& why) {
  if (const std::optional<Message> reason = unsafeNameMessage(entry.fields.name)) {
    why = *reason;
    return false;
  }
  planned.entry = &entry;
  // Clearing first makes a reused PlannedFile start fresh. If a later component has no host form,
  // the components converted before it remain, so the result counts only when true is returned.
  planned.components.clear();
  for (const std::string& component : nameComponents(entry.name)) {
    std::string host;
    Message problem;
    if (!pak_host::hostFromStored(component, host, problem)) {
      why = {"name.host", {}, {problem}};
      return false;
    }
    planned.components.push_back(host);
  }
  return true;
}

std::vector<Message> findClashes(const std::vector<IndexEntry>& entries, const std::vector<PlannedFile>& plan,
                                 const std::string& root) {
  std::vector<Message> clashes;
  // By the key a file system that ignores case files the paths under.
  using Key = std::vector<std::string>;
  std::map<Key, size_t> files;    // a file's path -> its place in plan
  std::map<Key, size_t> folders;  // a folder's path -> the first entry in plan that needs it
  for (size_t i = 0; i < plan.size(); ++i) {
    const PlannedFile& p = plan[i];
    Key key;
    for (const std::string& c : p.components) key.push_back(pak_host::sameFileKey(c));
    const std::string target = pak_host::hostForTerminal(joined(root, p.components, p.components.size()));
    bool clash = false;
    // Covers the proper parent folders only: data, bg, a.bmp checks data and then data with bg.
    // The full path is handled after the loop.
    for (size_t length = 1; length < key.size() && !clash; ++length) {
      const Key folder(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(length));
      const auto file = files.find(folder);
      if (file != files.end()) {
        const IndexEntry& other = *plan[file->second].entry;
        clashes.push_back({"clash.file_where_folder",
                           {pak_host::hostForTerminal(joined(root, p.components, length))},
                           {shown(other), shown(*p.entry), launcherSays(entries, other, *p.entry)}});
        clash = true;
      } else {
        // emplace leaves an earlier value in place, so a folder stays tied to the first entry that
        // needed it.
        folders.emplace(folder, i);
      }
    }
    // A clashing entry is reported once and never enters files. A third entry with the same target
    // is therefore paired with the first one, not the second.
    if (clash) continue;
    const auto same = files.find(key);
    if (same != files.end()) {
      const IndexEntry& other = *plan[same->second].entry;
      clashes.push_back(
          {"clash.one_file", {target}, {shown(other), shown(*p.entry), launcherSays(entries, other, *p.entry)}});
      continue;
    }
    const auto folder = folders.find(key);
    if (folder != folders.end()) {
      const IndexEntry& other = *plan[folder->second].entry;
      // The entry that is the file comes first and the one needing the folder second, the same
      // order as in the loop above, though here the file is the later of the two in plan.
      clashes.push_back({"clash.file_where_folder",
                         {target},
                         {shown(*p.entry), shown(other), launcherSays(entries, *p.entry, other)}});
      continue;
    }
    files.emplace(key, i);
  }
  return clashes;
}

bool planTargets(const std::vector<IndexEntry>& entries, const std::vector<const IndexEntry*>& chosen,
                 const ArchiveReader& reader, const ExtractOptions& options, OperationEvents& events,
                 std::vector<PlannedFile>& plan) {
  bool ok = true;
  auto refuse = [&](const IndexEntry& e, const Message& why) {
    events.report(Severity::Problem, {"extract.refused", {}, {shown(e), why}});
    ok = false;
  };

  // Each entry on its own: its name, its host form, its data, its length.
  for (const IndexEntry* e : chosen) {
    PlannedFile planned;
    Message refusal;
    if (!planName(*e, planned, refusal)) {
      refuse(*e, refusal);
      continue;
    }
    bool dataOk = true;
    // A data problem does not end the checks, so a path that is too long is reported for the same
    // entry as well. The entry just stays out of plan, and so out of the clash search.
    for (const Message& p : reader.dataProblemMessages(*e)) {
      events.report(Severity::Problem, {"extract.data_problem", {}, {p, shown(*e)}});
      ok = false;
      dataOk = false;
    }
    Message why;
    if (!pak_host::pathFits(options.directory, planned.components, why)) {
      refuse(*e, {"common.detail", {}, {why}});
      continue;
    }
    if (dataOk) plan.push_back(std::move(planned));
  }

  for (const Message& clash : findClashes(entries, plan, options.directory)) {
    events.report(Severity::Problem, clash);
    ok = false;
  }
  // The disk is examined only for a plan with no refusals so far. On false, plan may still hold
  // the entries that passed.
  if (!ok) return false;

  // What lies below DIR already. Folders met once are not asked again.
  std::map<std::string, pak_host::NodeKind> seen;
  auto kindOf = [&](const std::string& path) {
    const auto it = seen.find(path);
    if (it != seen.end()) return it->second;
    return seen[path] = pak_host::nodeKindNoFollow(path);
  };
  // These pointers lead into plan, which must not grow or shrink from here on.
  std::vector<PlannedFile*> existing;  // files in the way, without --keep
  for (PlannedFile& p : plan) {
    bool blocked = false;
    bool folderMissing = false;
    for (size_t length = 1; length < p.components.size() && !blocked; ++length) {
      const std::string folder = joined(options.directory, p.components, length);
      const pak_host::NodeKind kind = kindOf(folder);
      // Nothing can exist below a missing folder, so deeper levels and the target itself need no
      // query.
      if (kind == pak_host::NodeKind::Missing) {
        folderMissing = true;
        break;
      }
      if (kind != pak_host::NodeKind::Directory) {
        refuse(*p.entry, {"extract.not_a_folder", {pak_host::hostForTerminal(folder)}});
        blocked = true;
      }
    }
    if (blocked || folderMissing) continue;  // in a folder still to be made, nothing is in the way
    const std::string target = joined(options.directory, p.components, p.components.size());
    const pak_host::NodeKind kind = pak_host::nodeKindNoFollow(target);  // each target once: not kept
    if (kind == pak_host::NodeKind::Directory) {
      refuse(*p.entry, {"extract.exists_as_folder", {pak_host::hostForTerminal(target)}});
    } else if (kind != pak_host::NodeKind::Missing) {
      p.exists = true;
      p.keep = options.keep;
      // With --keep the list stays empty, so the question below is never asked.
      if (!options.keep) existing.push_back(&p);
    }
  }
  // After a refusal the run cannot go ahead, so the caller is not asked about existing files.
  if (!ok || existing.empty()) return ok;
  std::vector<std::string> shownPaths;
  for (const PlannedFile* p : existing) {
    shownPaths.push_back(pak_host::hostForTerminal(joined(options.directory, p->components, p->components.size())));
  }
  switch (events.existingFiles(shownPaths)) {
    case ExistingFiles::Replace:
      // Nothing to change: these files already have exists set and keep false, which marks them
      // for replacement.
      break;
    case ExistingFiles::Keep:
      for (PlannedFile* p : existing) p->keep = true;
      break;
    case ExistingFiles::Stop:
      return false;
  }
  return ok;
}

}  // namespace pak_tool
