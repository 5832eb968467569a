// pak extract's writing stage: the planned entries' contents, streamed from
// the archive into their files, several entries at a time.
//
// Files go to the workers by runs: planned files next to each other in the
// plan (the index's order) with one folder, each run written by one
// worker, file after file, with its folders held open. Making a file and
// naming it take the lock of its folder, so workers writing into one folder
// queue behind each other there: a test program that made 50,000 small
// files in 250 folders as extract did (a temporary file, renamed) took
// 2.6 s on 15 threads with each file to the next free worker, 0.21 s with
// each folder's files to one (1.7 s on one thread). A run ends at
// kRunFiles files or kRunBytes of contents, so that one large folder
// still spreads over the workers.
//
// Each entry is read piece by piece (entry_contents.h) into a temporary
// file below DIR (pak_host::TempFile::createBelow; on Linux one without a
// name) and named once whole, so memory stays bounded whatever the
// entries' sizes and an entry whose data turns out bad leaves no file.
// The runs go to -j threads, each with a handle of its own on the archive;
// messages and -v's list come out in the entries' order (entry_workers.h). Within an entry the
// system reads ahead (sequential reads) and writes behind (the page cache)
// on its own: a thread of ours that inflated ahead of the writing bought
// nothing measurable on a 256 MiB entry (1.12 s either way).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/extract_archive.h"
#include "tools/pak/ops/extract_plan.h"
#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

// What writePlannedFiles did.
struct WrittenFiles {
  size_t written = 0;
  size_t kept = 0;    // --keep: existing files left
  size_t failed = 0;  // reported
  bool cancelled = false;
};

// Planned files [first, end), one folder's, written by one worker.
struct PlannedRun {
  size_t first = 0;
  size_t end = 0;
};
constexpr size_t kRunFiles = 256;
constexpr uint64_t kRunBytes = uint64_t{4} << 20;

// The plan cut into runs, in order, together covering it: a run ends
// where the next file's folder differs (its components but the last), or
// once it holds kRunFiles files or kRunBytes of contents (files kept count
// none).
std::vector<PlannedRun> plannedRuns(const std::vector<PlannedFile>& plan);

// Writes every planned file below options.directory (those planned as kept
// are left). Reports each failure as a Problem, goes on with the other
// entries; each file written is an itemDone (its host path), in the plan's
// order, and the bytes count up in the stage Extracting. A cancel request
// (polled while the entries are written) lets no more file be written or
// begun: the one being written is not renamed into place, the ones written
// stay.
WrittenFiles writePlannedFiles(const std::string& archive, const std::vector<PlannedFile>& plan,
                               const ExtractOptions& options, OperationEvents& events);

// -O: the entries' contents one after the other to `out`, piece by piece.
// An entry whose data turns out bad is reported and ends the run (the
// output then holds a part of it); false then.
bool writeContentsTo(const std::string& archive, const std::vector<const IndexEntry*>& chosen,
                     std::ostream& out, OperationEvents& events);

}  // namespace pak_tool
