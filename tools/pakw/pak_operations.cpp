/*
 * Carries out listing, extracting, verifying, checking, packing and patching for the window by
 * filling pak_tool option structs, running the matching pak_tool call and copying its result into
 * plain structs of strings and numbers. Listing asks an ArchiveReader directly; the other
 * operations hand over a WindowEvents, which forwards progress and cancel polling to the caller's
 * Watch and renders messages into a Report as they arrive. Outcome becomes two flags: Done sets
 * ok, Cancelled sets cancelled where the result has that field, and another outcome leaves both
 * false. A patch takes two calls in order: proposePatch plans it and stores the write options,
 * then writePatch runs them.
 */
#include "tools/pakw/pak_operations.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "file/pak_format.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/check_folder.h"
#include "tools/pak/ops/check_text.h"
#include "tools/pak/ops/create_archive.h"
#include "tools/pak/ops/extract_archive.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/list_archive.h"
#include "tools/pak/ops/patch_operation.h"
#include "tools/pak/ops/verify_archive.h"

namespace pakw {

namespace {

using pak_tool::Language;
using pak_tool::Message;
using pak_tool::Severity;

// An operation's events as a Report, with the window's progress and cancel
// request passed through.
class WindowEvents : public pak_tool::OperationEvents {
 public:
  // `notes`: whether what pak says only with -v (what is left out, kept)
  // belongs in the report.
  WindowEvents(Language language, const Watch& watch, Report& report, bool notes)
      : language_(language), watch_(watch), report_(report), notes_(notes) {}

  // Each stage overwrites total_, so after a run total() gives what the last stage announced. Only
  // the Packing stage reaches packTotal.
  void stageStarted(pak_tool::Stage stage, uint64_t total) override {
    total_ = total;
    if (stage == pak_tool::Stage::Packing && watch_.packTotal) watch_.packTotal(total);
  }
  void progress(uint64_t done, uint64_t total) override {
    // The tests' slowing stops with a cancel request: what is left runs as fast as it would.
    if (watch_.stepDelayMs > 0 && !cancelRequested()) {
      // The sleep blocks the operation itself, since this runs on its thread: with a delay of 20
      // ms, 50 progress calls add about one second.
      std::this_thread::sleep_for(std::chrono::milliseconds(watch_.stepDelayMs));
    }
    if (watch_.progress) watch_.progress(done, total);
  }
  // An empty std::function throws when called, hence the test before each of the Watch callbacks.
  void working(const std::string& name) override {
    if (watch_.working) watch_.working(name);
  }
  void itemDone(const std::string& name) override { report_.results.push_back(name); }
  // Severity decides the wording: a Problem is shown as it is, Info and Warning are wrapped in a
  // catalogue sentence of their own, and a Note is dropped unless notes_ is set.
  void report(Severity severity, const Message& message) override {
    switch (severity) {
      case Severity::Note:
        if (notes_) say(message);
        return;
      case Severity::Info:
        // A Message is built from a key, its string arguments and its nested messages; here the
        // original message is nested, so it is rendered inside the outer sentence in the same
        // language.
        say({"check.note", {}, {message}});
        return;
      case Severity::Warning:
        say({"common.warning", {}, {message}});
        return;
      case Severity::Problem:
        say(message);
        return;
    }
  }
  // Without a flag the operation can't be cancelled and runs to its end.
  bool cancelRequested() override { return watch_.cancel != nullptr && watch_.cancel->requested(); }
  pak_tool::ExistingFiles existingFiles(const std::vector<std::string>& paths) override {
    return watch_.existing ? watch_.existing(paths) : pak_tool::ExistingFiles::Replace;
  }

  // The bytes of the whole work, as the stages gave them.
  uint64_t total() const { return total_; }

 private:
  // Rendering happens at once, so the Report holds finished sentences and doesn't depend on the
  // Message afterwards.
  void say(const Message& message) { report_.messages.push_back(pak_tool::render(language_, message)); }

  Language language_;
  // Held by reference, like the report below: both must outlive this object. A defaulted `watch =
  // {}` argument does, because the temporary lives until the outer call has returned.
  const Watch& watch_;
  Report& report_;
  bool notes_;
  uint64_t total_ = 0;
};

// Splits at newlines without adding an empty last line: "a\nb\n" gives two lines and an empty text
// none, while blank lines in the middle are kept.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

pak_writer::Compression libraryCompression(Compression compression) {
  switch (compression) {
    case Compression::Always:
      return pak_writer::Compression::Always;
    case Compression::Never:
      return pak_writer::Compression::Never;
    case Compression::Auto:
      // Auto shares the return after the switch, which also gives a value outside the enumerators
      // a defined result.
      break;
  }
  return pak_writer::Compression::Auto;
}

// A patch's events as a Report, noting pak's proposal of another name
// when the one tried would sort after an archive it must come before.
class PatchEvents : public WindowEvents {
 public:
  PatchEvents(Language language, const Watch& watch, Report& report) : WindowEvents(language, watch, report, false) {}

  void report(Severity severity, const Message& message) override {
    // The size test guards args[3], the fourth argument, which holds the proposed name. The key
    // must match the catalogue's exactly, or proposePatch never makes its second attempt.
    if (severity == Severity::Problem && message.key == "patch.sorts_after_proposal" && message.args.size() >= 4) {
      proposal = message.args[3];
    }
    // The refusal still goes into the report, so it is there to show if no second attempt follows.
    WindowEvents::report(severity, message);
  }

  std::string proposal;  // empty: none
};

}  // namespace

std::string Report::text() const {
  std::string text;
  for (const std::string& message : messages) text += message + '\n';
  // The blank line stands only between two non-empty parts: message "a" and result "b" give
  // "a\n\nb\n", message "a" alone gives "a\n".
  if (!messages.empty() && !results.empty()) text += '\n';
  for (const std::string& line : results) text += line + '\n';
  return text;
}

Listing listArchive(const std::string& path, Language language) {
  pak_tool::ArchiveReader reader;
  std::vector<Message> problems;
  Listing listing;
  // A failed open doesn't end the function: whatever header and entries the reader holds are still
  // copied, so a damaged archive can be shown in part, with the problems beside it.
  listing.opened = reader.open(path, problems);
  // The size test keeps an empty file from counting as known, whatever version number the header
  // object holds.
  listing.knownVersion = pak::isKnownVersion(reader.header().version) && reader.fileSize() > 0;
  listing.version = listing.knownVersion ? reader.header().version : 0;
  for (const Message& problem : problems) listing.problems.push_back(pak_tool::render(language, problem));
  listing.entries.reserve(reader.entries().size());
  for (const pak_tool::IndexEntry& entry : reader.entries()) {
    // Filled by position, so the order must follow ArchiveEntry's fields; the empty braces are
    // `damage`, set below when there is any.
    ArchiveEntry shown{entry.name, entry.fields.size, entry.storedSize, entry.compressed(), {}, entry.number};
    const std::vector<Message> damage = reader.dataProblemMessages(entry);
    // Only the first sentence is kept, and the count is of entries: one entry with three messages
    // adds 1 to damaged.
    if (!damage.empty()) {
      shown.damage = pak_tool::render(language, damage.front());
      ++listing.damaged;
    }
    listing.entries.push_back(std::move(shown));
  }
  return listing;
}

ExtractReport extractArchive(const std::string& path, const std::string& directory,
                             const std::vector<ArchiveEntry>& chosen, Language language, const Watch& watch) {
  pak_tool::ExtractOptions options;
  options.archive = path;
  options.directory = directory;
  // An empty `chosen` leaves `listed` empty, which stands for the whole archive. The number goes
  // along with the name because it tells apart entries stored under the same name.
  for (const ArchiveEntry& entry : chosen) options.listed.push_back({entry.number, entry.name});
  ExtractReport extracted;
  // Notes are wanted here, unlike in the other operations, so what extraction leaves out or keeps
  // is reported too.
  WindowEvents events(language, watch, extracted.report, true);
  const pak_tool::ExtractResult result = pak_tool::extractArchive(options, events, nullptr);
  extracted.report.ok = result.outcome == pak_tool::Outcome::Done;
  extracted.cancelled = result.outcome == pak_tool::Outcome::Cancelled;
  extracted.written = result.written;
  extracted.kept = result.kept;
  extracted.failed = result.failed;
  return extracted;
}

VerifyReport verifyArchive(const std::string& path, Language language, const Watch& watch) {
  VerifyReport verified;
  WindowEvents events(language, watch, verified.report, false);
  const pak_tool::VerifyResult result = pak_tool::verifyArchive(path, events, false, 0);
  verified.report.ok = result.outcome == pak_tool::Outcome::Done;
  verified.cancelled = result.outcome == pak_tool::Outcome::Cancelled;
  verified.entries = result.entries;
  verified.problems = result.problems;
  verified.warnings = result.warnings;
  // What pak verify says of them, under the same conditions.
  if (result.indexRead && result.problems == 0 && result.plainEntries > 0) {
    // Set only inside this condition, so count and sentence go together: 5 plain entries beside 1
    // problem leave plainEntries at 0 and plainNote empty.
    verified.plainEntries = result.plainEntries;
    verified.plainNote = pak_tool::render(
        language, {result.plainEntries == 1 ? "verify.plain_one" : "verify.plain",
                   {std::to_string(result.plainEntries), pak_host::hostForTerminal(path)}});
  }
  return verified;
}

// check's findings, laid out in rows as pak check shows them
// (writeCheckText); its verdict and problems come as data and events.
Report checkFolder(const std::string& folder, Language language) {
  pak_tool::CheckOptions options;
  options.folder = folder;
  Report report;
  // A named object rather than a temporary, because WindowEvents keeps a reference to it for as
  // long as the check runs.
  const Watch unwatched;
  WindowEvents events(language, unwatched, report, false);
  pak_tool::CheckResult result;
  // When the folder can't be read, ok is still false and the messages are those the events
  // collected on the way.
  if (!pak_tool::checkFolder(options, result, events)) return report;
  // The notes come as data in the result, not through the events, so they are rendered here in the
  // form WindowEvents gives to Info.
  for (const pak_tool::Message& note : result.noteMessages) {
    report.messages.push_back(pak_tool::render(language, {"check.note", {}, {note}}));
  }
  std::ostringstream rows;
  pak_tool::writeCheckText(result, language, rows);
  // Assigned, not appended: the rows replace any item names the events may have put into results.
  report.results = linesOf(rows.str());
  report.ok = result.outcome == pak_tool::Outcome::Done;
  return report;
}

CheckView viewFolder(const std::string& folder, Language language, const Watch& watch) {
  pak_tool::CheckOptions options;
  options.folder = folder;
  CheckView view;
  WindowEvents events(language, watch, view.report, false);
  pak_tool::CheckResult result;
  if (!pak_tool::checkFolder(options, result, events)) {
    // A false return covers both a cancelled check and an unreadable folder; the outcome tells
    // them apart.
    view.cancelled = result.outcome == pak_tool::Outcome::Cancelled;
    return view;
  }
  view.opened = true;
  for (const pak_tool::Message& note : result.noteMessages) {
    view.report.messages.push_back(pak_tool::render(language, {"check.note", {}, {note}}));
  }
  const auto say = [&](const Message& message) { return pak_tool::render(language, message); };
  // Picks the singular key for exactly 1, so 0 takes the plural one. The result is an unrendered
  // Message, to be nested in a larger sentence.
  const auto counted = [](size_t n, const char* one, const char* many) -> Message {
    return {n == 1 ? one : many, {std::to_string(n)}};
  };
  if (!result.product.summaryMessage.key.empty()) view.product = say(result.product.summaryMessage);

  const pak_tool::GameFolder& gameFolder = result.folder;
  const pak_tool::Findings& found = result.found;
  const auto& archives = gameFolder.archives();
  view.archivesHeading = say({"check.heading.archives", {std::to_string(archives.size())}});
  for (const auto& archive : archives) {
    view.archives.push_back(
        {pak_tool::shownHostName(archive->hostFileName()),
         say({archive->readWhole() ? "check.archive_facts" : "check.archive_facts_damaged",
              {std::to_string(archive->reader().header().version)},
              {counted(archive->entries().size(), "check.entries_one", "check.entries")}}),
         !archive->readWhole()});
  }

  // Row fields by position: name, from, note, problem. These problems belong to no single name, so
  // the first two stay empty.
  for (const Message& problem : found.problems) view.rows.push_back({"", "", say(problem), true});
  // The entries not served: faults first, then the overrides (no fault).
  for (const bool faults : {true, false}) {
    // The list is walked twice, faults first, which groups the rows while keeping the order found
    // within each group.
    for (const pak_tool::Unserved& u : found.unserved) {
      if (pak_tool::isFault(u.reason) != faults) continue;
      view.rows.push_back({u.entry->name, pak_tool::shownHostName(archives[u.archive]->hostFileName()),
                           say(pak_tool::checkReasonMessage(gameFolder, u)), faults});
    }
  }
  // Counted while the rows are built, so the heading and the summary agree with the rows shown.
  // Names answered in another way get no row and aren't counted.
  size_t served = 0;
  for (const pak_tool::ServedName& name : found.names) {
    if (name.answer.kind != pak_tool::Served::Kind::LooseFile && name.answer.kind != pak_tool::Served::Kind::Entry) {
      continue;
    }
    ++served;
    std::string note;
    // The note appears only when the entry that answers has a different stored name from the one
    // asked for; otherwise it stays empty.
    if (name.answer.kind == pak_tool::Served::Kind::Entry && name.answer.entry.name != name.name) {
      note = say({"check.served_by_entry", {pak_tool::shownName(name.answer.entry.name)}});
    }
    view.rows.push_back({name.name, pak_tool::checkSourceText(language, gameFolder, name.answer), note, false});
  }
  view.namesHeading = say({"check.heading.served", {std::to_string(served)}});
  view.summary = say({"check.summary",
                      {},
                      {counted(archives.size(), "check.archives_one", "check.archives"),
                       counted(gameFolder.looseFiles().size(), "check.loose_files_one", "check.loose_files"),
                       counted(served, "check.names_served_one", "check.names_served"),
                       counted(found.unserved.size(), "check.unserved_one", "check.unserved"),
                       counted(found.problems.size(), "check.problems_one", "check.problems")}});
  view.report.ok = result.outcome == pak_tool::Outcome::Done;
  return view;
}

PackSettings defaultPackSettings() {
  // Read from a default-constructed CreateOptions, so the window's starting values follow pak's
  // own rather than the initializers in PackSettings.
  const pak_tool::CreateOptions defaults;
  PackSettings settings;
  settings.version = defaults.version;
  // The reverse of libraryCompression; a mode added to either enum must be added in both places.
  settings.compression = defaults.compression == pak_writer::Compression::Always ? Compression::Always
                         : defaults.compression == pak_writer::Compression::Never ? Compression::Never
                                                                                   : Compression::Auto;
  settings.level = defaults.level;
  return settings;
}

bool packSettingsValid(const PackSettings& settings) {
  // The version is unsigned and needs no lower bound; the level is signed and is tested at both
  // ends.
  if (settings.version > pak::kNewestVersion || settings.level < 0 || settings.level > 9) return false;
  // Only Always clashes with a version that can't compress: version 0 with Always is refused,
  // version 0 with Auto or Never is accepted.
  return pak::allowsCompressedEntries(settings.version) || settings.compression != Compression::Always;
}

PackResult packFolder(const std::string& folder, const std::string& output, const PackSettings& settings,
                      Language language, const Watch& watch) {
  pak_tool::CreateOptions options;
  options.output = output;
  options.version = settings.version;
  options.compression = libraryCompression(settings.compression);
  options.level = settings.level;
  options.directory = folder;
  options.paths = {"."};
  // A folder packed again over its archive copies the entries of the files
  // that did not change, each proven by reading the file beside the old
  // entry; the report's note says how many.
  options.reuse = true;

  PackResult packed;
  WindowEvents events(language, watch, packed.report, false);
  // The steady clock isn't moved by changes to the system time. The duration is set for cancelled
  // and failed runs too.
  const auto start = std::chrono::steady_clock::now();
  const pak_tool::CreateResult result = pak_tool::createArchive(options, events);
  packed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  packed.cancelled = result.outcome == pak_tool::Outcome::Cancelled;
  packed.report.ok = result.outcome == pak_tool::Outcome::Done;
  // The files taken are the summary's count, not a report to read.
  packed.report.results.clear();
  // The counts below stay 0 unless the archive was completed.
  if (!packed.report.ok) return packed;
  packed.entries = result.entries;
  packed.archiveBytes = result.archiveSize;
  // The bytes of the files: the total the progress counted up to.
  packed.contentBytes = events.total();
  return packed;
}

std::string archiveBesideFolder(const std::string& folder) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  std::string base = folder;
  while (!base.empty() && separator(base.back())) base.pop_back();
  // A drive ("C:", "\\?\C:") or a share ("\\server\share") has nothing
  // beside it.
  if (base.empty() || base.back() == ':') return {};
  // A network path needs at least two separators after its leading pair: "\\server\share" has one
  // and gives an empty result, "\\server\share\data" has two and gives "\\server\share\data.pak".
  if (base.size() > 2 && separator(base[0]) && separator(base[1])) {
    size_t separators = 0;
    for (size_t i = 2; i < base.size(); ++i) separators += separator(base[i]) ? 1 : 0;
    if (separators <= 1) return {};
  }
  // Trailing separators are gone by now, so "C:\data\" gives "C:\data.pak", not a file inside the
  // folder.
  return base + ".pak";
}

// ---- A patch ------------------------------------------------------------------

PatchProposal proposePatch(const std::string& gameFolder, const std::string& newData, Language language) {
  const Watch unwatched;
  // Plans once under the given file name, filling `proposal` and handing back in `proposed` the
  // other name pak suggested, or an empty string.
  auto attempt = [&](const std::string& name, PatchProposal& proposal, std::string& proposed) {
    pak_tool::PatchOptions options;
    options.create.output = pak_host::joinPath(gameFolder, name);
    options.create.directory = newData;
    options.create.paths = {"."};
    options.gameFolder = gameFolder;
    // Starts afresh, so the refusal of a first name doesn't remain in the report when a second one
    // succeeds.
    proposal = PatchProposal();
    PatchEvents events(language, unwatched, proposal.report);
    pak_tool::PatchResult result = pak_tool::preparePatch(options, events, nullptr);
    // Copied out because the events object ends with this call.
    proposed = events.proposal;
    // The files taken from the new data are the plan's, not a report to read.
    proposal.report.results.clear();
    proposal.output = options.create.output;
    return result;
  };
  PatchProposal proposal;
  std::string proposed;
  pak_tool::PatchResult result = attempt(kPatchName, proposal, proposed);
  // At most one more attempt: a further suggestion lands in `again` and isn't followed, and the
  // second attempt's report is the one returned.
  if (result.outcome != pak_tool::Outcome::Done && !proposed.empty()) {
    std::string again;
    result = attempt(proposed, proposal, again);
  }
  // A failed plan still carries its output path and messages, but `write` stays null, so
  // writePatch does nothing with it.
  if (result.outcome != pak_tool::Outcome::Done) return proposal;

  const pak_tool::PatchPlan& plan = result.plan;
  proposal.report.ok = true;
  proposal.nothingDiffers = result.nothingDiffers;
  proposal.patchName = result.patchName;
  proposal.replaced = result.replaced;
  proposal.sortsAheadOf = result.sortsAheadOf;
  for (const pak_tool::PatchPlan::Packed& packed : plan.packed) {
    PatchFile file;
    file.name = packed.input.name;
    switch (packed.why) {
      case pak_tool::PatchPlan::Why::New:
        file.why = PatchWhy::New;
        break;
      case pak_tool::PatchPlan::Why::Changed:
        file.why = PatchWhy::Changed;
        break;
      case pak_tool::PatchPlan::Why::Carried:
        file.why = PatchWhy::Carried;
        file.servedByReplaced = packed.servedByReplaced;
        // The plan's note is taken as the longer name only in this case, so `longer` is empty
        // whenever servedByReplaced is true.
        if (!packed.servedByReplaced) file.longer = packed.note;
        break;
    }
    proposal.files.push_back(std::move(file));
  }
  // The counts are indexed in the order new, changed, carried.
  proposal.newFiles = result.counts[0];
  proposal.changed = result.counts[1];
  proposal.carried = result.counts[2];
  proposal.unchanged = plan.unchanged;
  proposal.notInNewData = plan.notInNewData;
  if (plan.notInNewData > 0) {
    proposal.report.messages.push_back(
        pak_tool::render(language, {plan.notInNewData == 1 ? "patch.not_in_new_data_one" : "patch.not_in_new_data",
                                    {std::to_string(plan.notInNewData)}}));
  }
  // The proposal owns its own copy of the options, and copies of the proposal share it. A
  // shared_ptr also lets the header get by with only a forward declaration of CreateOptions.
  if (!result.nothingDiffers) proposal.write = std::make_shared<const pak_tool::CreateOptions>(result.write);
  return proposal;
}

PackResult writePatch(const PatchProposal& proposal, Language language, const Watch& watch) {
  PackResult written;
  // With no plan to write, the result is the default one: not ok, not cancelled and without
  // messages. That includes a proposal where nothing differs, so callers should look at
  // nothingDiffers first.
  if (!proposal.write) return written;
  WindowEvents events(language, watch, written.report, false);
  const auto start = std::chrono::steady_clock::now();
  // Uses the stored options as planned; the folders aren't compared again here.
  const pak_tool::CreateResult result = pak_tool::createArchive(*proposal.write, events);
  written.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  written.cancelled = result.outcome == pak_tool::Outcome::Cancelled;
  written.report.ok = result.outcome == pak_tool::Outcome::Done;
  // The events put the name of each finished item into results; callers get the count in `entries`
  // instead.
  written.report.results.clear();
  if (!written.report.ok) return written;
  written.entries = result.entries;
  written.archiveBytes = result.archiveSize;
  written.contentBytes = events.total();
  return written;
}

}  // namespace pakw
