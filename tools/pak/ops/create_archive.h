// The create operation without a console: packs the PATHs of `options`
// into OUT, reporting through `events` (operation_events.h):
//   - itemDone(stored name) for each file taken, as the walk meets it;
//   - Notes for what is left out, Warnings for links to nothing inside a
//     tree, a Problem for every input that cannot be packed (nothing is
//     then written), for an OUT that cannot be written and for a failed
//     write;
//   - the stages Packing, WritingIndex and WritingToDisk with the bytes
//     of the files as the total, and working() with each file's path;
//     when entries of an old OUT are reused, Packing's progress counts
//     first their bytes, as they are proven unchanged, then the others',
//     and an Info "create.reused" says how many were copied.
// Cancelling stops between files of the walk and between blocks of the
// data; the temporary file is removed and an existing OUT stays as it was,
// as on every failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "file/pak_format.h"
#include "file/pak_writer.h"
#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

// What `pak create` and a window's packing take: the archive to write,
// the files that go in and how they are packed.
struct CreateOptions {
  std::string output;            // the archive to write
  uint32_t version = pak::kDefaultVersion;
  pak_writer::Compression compression = pak_writer::Compression::Auto;
  int level = 6;
  std::string directory;         // -C: where PATHs are found; empty: here
  std::vector<std::string> paths;
  std::string namesFrom;         // -T: more PATHs, one a line ("-": stdin); empty: none
  bool nullSeparated = false;    // --null: the -T list is separated by NUL bytes
  std::vector<std::string> excludes;  // --exclude: shell patterns of paths left out
  bool follow = false;           // --follow: pack what links to folders point to
  unsigned threads = 0;          // -j: compressing threads; 0: one per core
  // When OUT exists: copy its entries that are unchanged inputs instead of
  // compressing them again (create_reuse.h), proven by reading the inputs,
  // or with trustTimes by their sizes and times.
  bool reuse = true;
  bool trustTimes = false;       // --trust-times
  // For tests: called on the compressing thread before each block of an
  // entry is compressed, to fail there (pak_writer::Settings::blockHook).
  std::function<void(size_t entry, uint64_t block)> blockHook;
};

struct CreateResult {
  Outcome outcome = Outcome::Failed;
  std::string output;       // OUT, shown
  size_t entries = 0;       // when Done
  uint64_t archiveSize = 0;
  uint32_t version = 0;
  size_t reused = 0;          // entries copied from the old OUT
  uint64_t reusedBytes = 0;   // their contents' bytes
};

// `in`: where "-T -" reads (the front end's standard input; null: an
// empty list).
CreateResult createArchive(const CreateOptions& options, OperationEvents& events, std::istream* in = nullptr);

// What the archive writer's error says, as a Message to render in the
// user's language: its own limits and failures by their kind, a reason
// from elsewhere (a host's) as its text.
Message writerErrorMessage(const pak_writer::WriteError& error);

}  // namespace pak_tool
