// pak diff as an operation: what a player would get differently from two
// archives or two game folders (or one of each), as data (what is
// compared: diff_command.h).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

struct Differences {
  std::vector<std::string> added;                                // names of B
  std::vector<std::string> removed;                              // names of A
  std::vector<std::string> changed;                              // names of B
  std::vector<std::pair<std::string, std::string>> caseRenamed;  // A's name, B's name
  std::vector<Message> problems;
  bool equal() const { return added.empty() && removed.empty() && changed.empty() && caseRenamed.empty(); }
};

struct DiffResult {
  bool trouble = false;  // a side could not be read whole, or a content did not read
  Differences differences;
};

// What to compare of a folder side.
struct DiffSidesOptions {
  // Only the game's data: a folder's own archives and the programs and
  // libraries at its top (*.exe, *.dll: the launcher, system.dll) are left
  // out of the names it serves, so that a game folder compares equal to
  // the folder of data it was packed from.
  bool dataOnly = false;
};

// Reads both sides and compares them. Each side's problems are Problem
// events and each folder's notes Info events (a side's problems first,
// then its notes); when a side has a problem nothing is compared
// (trouble). The problems of the comparison itself (a content that does
// not read) are in `differences.problems`, not events.
DiffResult diffSides(const std::string& first, const std::string& second, OperationEvents& events,
                     const DiffSidesOptions& options = {});

}  // namespace pak_tool
