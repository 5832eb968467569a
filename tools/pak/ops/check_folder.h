// pak check as an operation: a game folder as the launcher sees it
// (game_folder.h), as data a front end shows as it likes: every name the
// launcher serves and where from, every entry it never serves under its
// own name and why, the problems (faults), and the product's verdict.
#pragma once

#include <string>
#include <vector>

#include "tools/pak/ops/game_folder.h"
#include "tools/pak/ops/operation_events.h"
#include "tools/pak/ops/product_check.h"

namespace pak_tool {

// The folder to check and the product it must be (`pak check`).
struct CheckOptions {
  std::string folder;
  bool json = false;
  ProductSource product;  // --launcher, --product-id (product_check.h)
};

// Why an entry is not served under its own name.
enum class Reason {
  EarlierArchive,  // an earlier archive's entry of the same name (override)
  LooseFile,       // a loose file of the same name (override)
  EarlierEntry,    // an earlier entry of the same name in the same archive
  LongerName,      // an entry whose name begins with this one's is met first
  LooseFolder,     // a folder of the same name: the launcher fails
  LookupFails,     // the lookup stops with an error before reaching it
  NotReached,      // the lookup, reading a damaged index, never reaches it
  OtherRequest,    // asked for by its name, the lookup looks for another ("\\" read as "\")
};

// An entry overridden under its own name (by an earlier archive or by a
// loose file) is how patches work, and no fault; every other reason is.
inline bool isFault(Reason reason) { return reason != Reason::EarlierArchive && reason != Reason::LooseFile; }

struct ServedName {
  std::string name;  // the request
  Served answer;
};

struct Unserved {
  size_t archive;
  const IndexEntry* entry;
  Reason reason;
  const ServedName* instead;  // what the launcher gives for the name
};

// Everything check finds in a folder.
struct Findings {
  std::vector<ServedName> names;      // one per name the lookup tells apart, sorted
  std::vector<Unserved> unserved;     // in archive order, then index order
  std::vector<Message> problems;      // one sentence each
};

// An archive's entry as check names it ("data.pak entry 3 "a.txt"").
Message describeEntry(const GameFolder& folder, size_t archive, const IndexEntry& entry);

// The text the launcher's lookup looks for when asked for `name`.
std::string launcherRequest(const std::string& name);

// What check finds in an opened folder (the stray copies and the product
// not included).
Findings examineFolder(const GameFolder& folder);
// The same, telling `events` (when not null) its progress over the names
// and stopping with Cancelled when it asks for that.
Findings examineFolder(const GameFolder& folder, OperationEvents* events);

struct CheckResult {
  Outcome outcome = Outcome::Failed;  // Done: no problem
  GameFolder folder;                  // what the findings point into
  Findings found;                     // with the stray copies' and the product's problems
  ProductVerdict product;
  std::vector<Message> noteMessages;  // worth knowing, no fault (the folder's, the product's)
};

// Opens and examines the folder, telling `events` its progress (the
// Checking stage, over the names); false with a Problem reported when it
// cannot be read (`result` then holds nothing). A cancel request stops it
// at its next name: false, nothing reported, the outcome Cancelled and no
// findings.
bool checkFolder(const CheckOptions& options, CheckResult& result, OperationEvents& events);

}  // namespace pak_tool
