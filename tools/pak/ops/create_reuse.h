// pak create's rebuilds: which entries of the archive being replaced can
// be copied into the new one instead of being compressed again.
//
// An old entry is a candidate for an input when it has the input's stored
// name (the first entry of that name, as the lookup takes it), is
// compressed, has the input's size, and carries the signature that the
// writer would give the input's stream now (pak_deflate.h's
// streamSignature: the same compressor, level and choice), in an archive
// whose index reads without a fault and every record of which places its
// data inside the file. Its zlib stream is then what the writer would make of
// the input, as long as the input's bytes are the ones it was made from,
// and copying it gives the archive byte for byte that a full create gives.
//
// The proof that they are, for each candidate, on the worker threads:
//   - by default, the old stream is inflated (as the launcher's reader
//     inflates it, entry_contents.h) beside the input, read from its first
//     byte, and every byte compared: the input must end where the stream
//     does;
//   - with trustTimes, the input's modification time must be earlier than
//     the old archive's (the archive was written after the input last
//     changed) and its size equal; the input is not read. The old stream
//     is still inflated to its end, so that a damaged archive is never a
//     source of bytes.
// A candidate that fails its proof is compressed anew; nothing is reported
// about it. An old archive that is missing, cannot be read or whose index
// is at fault offers nothing.
//
// The old archive stays open (ReusePlan::archive, and more handles of it
// for the writer's threads) until the writer has copied from it; the new
// archive replaces it only at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file/pak_writer.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/create_inputs.h"
#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

// Where an old entry's stored stream lies in the old archive.
struct StoredStream {
  uint64_t position = 0;
  uint64_t size = 0;
};

struct ReusePlan {
  // Per input, in the inputs' order: the old stream to copy, if any; empty
  // when there is none.
  std::vector<std::optional<StoredStream>> entries;
  size_t count = 0;         // entries to copy
  uint64_t contents = 0;    // their contents' bytes
  std::string path;                              // the old archive
  std::unique_ptr<pak_host::InputFile> archive;  // the old archive, open
};

// The plan for writing `inputs` with `settings` over the archive at
// `path`. `threads`: how many check at once. Reports progress() (the bytes
// of the entries proven so far, out of `total`) and stops with Cancelled
// when a cancel is requested.
ReusePlan planReuse(const std::string& path, const std::vector<Input>& inputs, const pak_writer::Settings& settings,
                    bool trustTimes, unsigned threads, OperationEvents& events, uint64_t total);

// The proof for one candidate, as planReuse() makes it: `file` is the old
// archive, `archiveTime` its modification time (trustTimes). Piece by
// piece (entry_contents.h); with `checker`, a small entry whole in the
// checker's buffers, by the same rules.
struct ReuseChecker;
bool provenUnchanged(pak_host::InputFile& file, const IndexEntry& entry, const Input& input, bool trustTimes,
                     std::optional<int64_t> archiveTime);
bool provenUnchanged(pak_host::InputFile& file, const IndexEntry& entry, const Input& input, bool trustTimes,
                     std::optional<int64_t> archiveTime, ReuseChecker* checker);

}  // namespace pak_tool
