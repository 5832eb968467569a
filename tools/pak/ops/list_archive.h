// The list and find operations without a console.
//
// listArchive reads an archive's header and index (archive_reader.h) and
// gives them as data: the entries read (all of them, or those before a
// fault) and the problems met, which are the listing's own content (a
// front end shows them with the entries, after them), not events.
//
// findInFolder runs the launcher's own lookup on a folder's archives and
// gives the archive and entry it opens, or the one Problem (reported as an
// event) that says why nothing opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/pak_format.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

struct ListResult {
  Outcome outcome = Outcome::Failed;  // Done: the index read whole, no problem
  std::string archive;                // as given
  bool headerRead = false;            // the header's fields mean something
  bool complete = false;              // the index was read to its end
  pak::HeaderFields header;
  std::vector<IndexEntry> entries;
  std::vector<Message> problemMessages;  // the reader's problems, one sentence each
};

ListResult listArchive(const std::string& archive);

struct FindResult {
  Outcome outcome = Outcome::Failed;
  std::string archive;  // the archive opened, as a host path, shown
  std::string entry;    // its entry, shown
  uint32_t size = 0;
  bool compressed = false;
  uint32_t storedSize = 0;  // of a compressed entry
};

FindResult findInFolder(const std::string& directory, const std::string& name, OperationEvents& events);

}  // namespace pak_tool
