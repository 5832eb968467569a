// pak extract's choice and planning of targets: which entries a run
// writes, and where, decided whole before any file is written.
//
// Choosing (chooseEntries): the NAMEs as the launcher finds them (letters
// folded as its lookup folds them, '/' taken for '\'): a NAME selects the
// first entry of that name in index order, as the launcher opens it, and
// every entry in the folder of that name; a NAME holding *, ? or [ also
// selects the entries and folders its pattern matches (name_patterns.h).
// Then --exclude leaves entries out.
//
// Planning (planTargets): each chosen entry's target path below DIR, and
// every reason to refuse one:
//   - the name (entry_names.h: leaving DIR, Windows device names and
//     characters, not code page 932 text) and its host form;
//   - its data outside the archive;
//   - a component too long for the file system, or a path too long for
//     Windows (pak_host::pathFits);
//   - two entries with one target, compared as a file system that ignores
//     case compares them (pak_host::sameFileKey), on every system: on
//     Windows they are one file, and an archive extracts alike everywhere;
//   - an entry whose target is a folder that another entry needs;
//   - what already lies below DIR: a file or link where a folder is
//     needed, a folder where a file goes.
// Each refusal is reported as a Problem event (operation_events.h); a pair
// names both entries and which one the launcher opens for each name. With --keep, targets that exist are
// planned as kept; without it, events.existingFiles() is asked once about
// them, whose answer may keep them or stop the run (false, nothing
// reported).
#pragma once

#include <string>
#include <vector>

#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/extract_archive.h"
#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

// `names`: the NAMEs as given. False, with each problem reported, when a
// NAME cannot be a stored name or selects nothing. `chosen` is in index
// order, each entry once.
bool chooseEntries(const std::vector<IndexEntry>& entries, const std::vector<std::string>& names,
                   const std::vector<std::string>& excludes, OperationEvents& events,
                   std::vector<const IndexEntry*>& chosen);

struct PlannedFile {
  const IndexEntry* entry = nullptr;
  std::vector<std::string> components;  // host names below DIR
  bool keep = false;                    // --keep, and the file exists: not written
  bool exists = false;                  // something was at the target when planned (to be replaced)
};

// The host names of an entry's target, or false with why extract refuses
// the name (unsafeNameMessage, or no host form).
bool planName(const IndexEntry& entry, PlannedFile& planned, Message& why);

// Pairs of planned entries that land on one file, or where one's file is
// another's folder, each described with both names, the path below `root`
// and which entry the launcher opens for each name.
std::vector<Message> findClashes(const std::vector<IndexEntry>& entries, const std::vector<PlannedFile>& plan,
                                 const std::string& root);

// False, with every refusal reported, when any chosen entry is refused.
bool planTargets(const std::vector<IndexEntry>& entries, const std::vector<const IndexEntry*>& chosen,
                 const ArchiveReader& reader, const ExtractOptions& options, OperationEvents& events,
                 std::vector<PlannedFile>& plan);

// Pairs of entries of which one may reach the other's file or folder on
// Windows through an 8.3 short name: a component in the short form
// (BASE~X.EXT, at most 8 and 3 characters) beside a long component of the
// other, in the same folder, that it may stand for (its base before the
// `~` begins the long one's, its extension the long one's, letters folded).
// The system makes the short names (Windows LONGFO~1, Wine LONG~NYX), so
// this is a warning of what may happen; extract itself refuses the second
// of two names that do reach one file. Each pair as a Message with both
// entries and the two components.
std::vector<Message> shortNameAliases(const std::vector<IndexEntry>& entries);

// An entry as messages name it: "entry 3 "name"".
Message entryShown(const IndexEntry& entry);

// The entry the launcher's lookup opens in this archive when asked for
// `request` (the first whose name begins with it, folded), or -1.
int64_t launcherAnswer(const std::vector<IndexEntry>& entries, const std::string& request);

}  // namespace pak_tool
