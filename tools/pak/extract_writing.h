// pak extract's writing stage: the chosen entries' contents, streamed from
// the archive into their files, several entries at a time.
//
// Each entry is read piece by piece (entry_contents.h) and written through
// pak_host::writeBelow under a temporary name, renamed into place once
// whole, so memory stays bounded whatever the entries' sizes and an entry
// whose data turns out bad leaves no file. Entries go to -j threads, each
// with a handle of its own on the archive; messages come out in the
// entries' order (entry_workers.h).
#pragma once

#include <string>
#include <vector>

#include "tools/pak/archive_reader.h"
#include "tools/pak/commands.h"

namespace pak_tool {

struct ExtractTarget {
  const IndexEntry* entry;
  std::vector<std::string> components;  // host names below the directory
};

// Writes every target below `directory`. Reports each failure on the
// console ("pak extract: ..."), goes on with the other entries, and
// returns false when any failed.
bool writeTargets(const std::string& archive, const std::vector<ExtractTarget>& targets,
                  const std::string& directory, unsigned threads, const Console& console);

}  // namespace pak_tool
