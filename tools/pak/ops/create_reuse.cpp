#include "tools/pak/ops/create_reuse.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "file/pak_deflate.h"
#include "tools/pak/ops/entry_contents.h"
#include "tools/pak/ops/entry_workers.h"

namespace pak_tool {

namespace {

// Whether every byte of the input equals the inflated stream's, and the
// input ends with it.
// `buffer`: EntryContents::kPieceSize bytes.
bool sameBytes(EntryContents& contents, const Input& input, unsigned char* buffer) {
  pak_host::SequentialReader file;
  std::string error;
  if (!file.open(input.source, error)) return false;
  const unsigned char* piece = nullptr;
  size_t size = 0;
  while (contents.next(piece, size)) {
    size_t got = 0;
    if (!file.read(buffer, size, got, error) || got != size) return false;
    if (std::memcmp(buffer, piece, size) != 0) return false;
  }
  if (!contents.problem().empty()) return false;
  char extra;
  size_t got = 0;
  return file.read(&extra, 1, got, error) && got == 0;
}

// Whether the stream inflates to its end as the launcher would take it.
bool inflatesWhole(EntryContents& contents) {
  const unsigned char* piece = nullptr;
  size_t size = 0;
  while (contents.next(piece, size)) {
  }
  return contents.problem().empty();
}

// An entry whose stored stream and contents are both at most this many
// bytes is checked whole in the checking thread's buffers: one read of the
// stream, one inflate, one read of the input, where a tree of small files
// would otherwise pay for the piecewise reader's buffers entry by entry.
constexpr size_t kWholeCheck = size_t{256} << 10;

}  // namespace

// A checking thread's buffers and inflater, kept from one entry to the
// next.
struct ReuseChecker {
  ReuseChecker() : stored(new unsigned char[kWholeCheck]), contents(new unsigned char[kWholeCheck]),
                   input(new unsigned char[kWholeCheck + 1]) {
    started = inflateInit(&stream) == Z_OK;
  }
  ~ReuseChecker() {
    if (started) inflateEnd(&stream);
  }
  ReuseChecker(const ReuseChecker&) = delete;
  ReuseChecker& operator=(const ReuseChecker&) = delete;

  // As the launcher's reader inflates the stream (zlib's default window,
  // the header required, the trailer checked, into exactly the entry's
  // size): whether it ends there with exactly that many bytes.
  bool inflateWhole(pak_host::InputFile& file, const IndexEntry& entry) {
    const size_t storedSize = static_cast<size_t>(entry.storedSize);
    const size_t size = entry.fields.size;
    if (!started || !file.readAt(entry.position, stored.get(), storedSize)) return false;
    if (inflateReset(&stream) != Z_OK) return false;
    stream.next_in = stored.get();
    stream.avail_in = static_cast<uInt>(storedSize);
    stream.next_out = contents.get();
    stream.avail_out = static_cast<uInt>(size);
    return inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == size;
  }

  std::unique_ptr<unsigned char[]> stored;
  std::unique_ptr<unsigned char[]> contents;
  std::unique_ptr<unsigned char[]> input;
  z_stream stream{};
  bool started = false;
  // For larger entries, read piece by piece: kept too, so that a tree of
  // them does not allocate and map three pieces' buffers per entry.
  EntryContents::Buffers pieces;
  std::unique_ptr<unsigned char[]> inputPiece;
};

namespace {

// --trust-times: whether the input last changed before the old archive
// was written (its time as the walk found it, else asked now).
bool olderThanArchive(const Input& input, std::optional<int64_t> archiveTime) {
  int64_t inputTime = 0;
  if (input.time) {
    inputTime = *input.time;
  } else if (!pak_host::modificationTime(input.source, inputTime)) {
    return false;
  }
  return archiveTime && inputTime < *archiveTime;
}

bool sameAsInput(const unsigned char* contents, size_t size, const Input& input, unsigned char* buffer) {
  pak_host::SequentialReader file;
  std::string error;
  size_t got = 0;
  // One byte more than the size: the input must end where the contents do.
  if (!file.open(input.source, error) || !file.read(buffer, size + 1, got, error) || got != size) return false;
  return std::memcmp(buffer, contents, size) == 0;
}

}  // namespace

bool provenUnchanged(pak_host::InputFile& file, const IndexEntry& entry, const Input& input, bool trustTimes,
                     std::optional<int64_t> archiveTime, ReuseChecker* checker) {
  if (entry.fields.size != input.size) return false;
  if (trustTimes && !olderThanArchive(input, archiveTime)) return false;
  if (checker != nullptr && entry.storedSize <= kWholeCheck && entry.fields.size <= kWholeCheck) {
    if (!checker->inflateWhole(file, entry)) return false;
    return trustTimes || sameAsInput(checker->contents.get(), entry.fields.size, input, checker->input.get());
  }
  if (checker == nullptr) return provenUnchanged(file, entry, input, trustTimes, archiveTime);
  EntryContents contents(file, entry, checker->pieces);
  if (trustTimes) return inflatesWhole(contents);
  if (!checker->inputPiece) checker->inputPiece.reset(new unsigned char[EntryContents::kPieceSize]);
  return sameBytes(contents, input, checker->inputPiece.get());
}

bool provenUnchanged(pak_host::InputFile& file, const IndexEntry& entry, const Input& input, bool trustTimes,
                     std::optional<int64_t> archiveTime) {
  if (entry.fields.size != input.size) return false;
  EntryContents contents(file, entry);
  if (!trustTimes) {
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[EntryContents::kPieceSize]);
    return sameBytes(contents, input, buffer.get());
  }
  if (!olderThanArchive(input, archiveTime)) return false;
  return inflatesWhole(contents);
}

ReusePlan planReuse(const std::string& path, const std::vector<Input>& inputs, const pak_writer::Settings& settings,
                    bool trustTimes, unsigned threads, OperationEvents& events, uint64_t total) {
  ReusePlan plan;
  // Only compressed entries are worth it: one stored plainly costs a copy
  // either way.
  if (!pak::allowsCompressedEntries(settings.version) || settings.compression == pak_writer::Compression::Never) {
    return plan;
  }
  if (pak_host::nodeKind(path) != pak_host::NodeKind::File) return plan;
  ArchiveReader reader;
  std::vector<Message> problems;
  if (!reader.open(path, problems) || !problems.empty()) return plan;
  std::optional<int64_t> archiveTime;
  int64_t time = 0;
  if (trustTimes && pak_host::modificationTime(path, time)) archiveTime = time;

  const uint32_t signature =
      pak_writer::streamSignature(settings.level, settings.compression == pak_writer::Compression::Auto);
  // An archive with any fault in its index offers nothing, not even its
  // entries that look whole.
  std::map<std::string, const IndexEntry*> byName;
  for (const IndexEntry& e : reader.entries()) {
    if (!ArchiveReader::nameProblemMessages(e).empty() || !reader.dataProblemMessages(e).empty()) return plan;
    byName.emplace(e.fields.name, &e);  // the first of a name, as the lookup takes it
  }
  std::vector<size_t> candidates;
  std::vector<const IndexEntry*> candidateEntries;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto found = byName.find(inputs[i].name);
    if (found == byName.end()) continue;
    const IndexEntry& e = *found->second;
    if (!e.compressed() || e.fields.unused != signature || e.fields.size != inputs[i].size) continue;
    candidates.push_back(i);
    candidateEntries.push_back(&e);
  }
  if (candidates.empty()) return plan;

  // Each thread reads the old archive through a handle of its own.
  threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(candidates.size())));
  std::vector<std::unique_ptr<pak_host::InputFile>> files(threads);
  std::vector<std::unique_ptr<ReuseChecker>> checkers(threads);
  std::vector<char> proven(candidates.size(), 0);
  std::atomic<bool> cancelled{false};
  uint64_t done = 0;
  runInOrder(
      candidates.size(), threads,
      [&](size_t k, unsigned worker) {
        if (cancelled) return;
        if (!files[worker]) {
          std::unique_ptr<pak_host::InputFile> file(new pak_host::InputFile);
          std::string error;
          if (!file->open(path, error)) return;
          files[worker] = std::move(file);
          checkers[worker].reset(new ReuseChecker);
        }
        const size_t i = candidates[k];
        proven[k] = provenUnchanged(*files[worker], *candidateEntries[k], inputs[i], trustTimes, archiveTime,
                                    checkers[worker].get())
                        ? 1
                        : 0;
      },
      [&](size_t k) {
        if (proven[k]) {
          done += inputs[candidates[k]].size;
          events.progress(done, total);
        }
        if (events.cancelRequested()) {
          cancelled = true;
          throw Cancelled();
        }
      },
      [&] {
        if (events.cancelRequested()) cancelled = true;
      });
  if (cancelled) throw Cancelled();

  for (size_t k = 0; k < candidates.size(); ++k) {
    if (!proven[k]) continue;
    const size_t i = candidates[k];
    if (plan.entries.empty()) plan.entries.resize(inputs.size());
    plan.entries[i] = StoredStream{candidateEntries[k]->position, candidateEntries[k]->storedSize};
    ++plan.count;
    plan.contents += inputs[i].size;
  }
  if (plan.count > 0) {
    std::string error;
    plan.path = path;
    plan.archive.reset(new pak_host::InputFile);
    if (!plan.archive->open(path, error)) plan = ReusePlan();  // gone since: nothing to copy from
  }
  return plan;
}

}  // namespace pak_tool
