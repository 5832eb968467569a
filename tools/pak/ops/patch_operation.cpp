/*
 * Turns a patch request into a plan and the create options that would write it, without writing an
 * archive itself. The request's options are checked first, then the new data is collected, and
 * only then is the game folder opened, without the archive that bears the patch's name. A second
 * view of the folder, with that archive in it, exists only while the plan is made. Every early
 * return goes through the same result, so a caller must read its outcome before its other fields.
 */
#include "tools/pak/ops/patch_operation.h"

#include <map>
#include <memory>

#include "platform/platform.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/create_inputs.h"
#include "tools/pak/ops/game_folder.h"

namespace pak_tool {

namespace {

// The last component of a host path.
std::string fileNameOf(const std::string& path) {
#ifdef _WIN32
  // A host path is UTF-8, where no other character holds these bytes.
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
#else
  // A path that ends in '/' gives an empty name, which endsWithPak then turns down.
  const size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
#endif
}

// The length must exceed 4, so a bare ".pak" with no stem is not accepted, while "X.PAK" is.
bool endsWithPak(const std::string& name) {
  return name.size() > 4 && platform::compareNoCaseMultibyte(name.c_str() + name.size() - 4, ".pak") == 0;
}

// The path of an input below -C DIR, as a PATH for pak create.
bool relativeSource(const std::string& directory, const std::string& source, std::string& relative) {
  // The prefix for an empty directory is built from "."; a source without that prefix is then
  // passed on as it stands. With a directory given, such a source makes the call fail instead.
  const std::string prefix = pak_host::joinPath(directory.empty() ? "." : directory, "");
  if (source.compare(0, prefix.size(), prefix) == 0) {
    relative = source.substr(prefix.size());
    return true;
  }
  if (directory.empty()) {
    relative = source;
    return true;
  }
  return false;
}

}  // namespace

PatchResult preparePatch(const PatchOptions& given, OperationEvents& events, std::istream* in) {
  PatchResult result;
  // Leaves the outcome at its initial Failed and returns a copy of the result as filled so far.
  const auto refuse = [&](const std::vector<Message>& reasons) {
    for (const Message& r : reasons) events.report(Severity::Problem, r);
    events.report(Severity::Problem, {"common.nothing_written"});
    return result;
  };
  // Unlike refuse, this adds no "nothing written" line after the reason.
  const auto refuseUsage = [&](const Message& why) {
    events.report(Severity::Problem, why);
    result.outcome = Outcome::Usage;
    return result;
  };
  static const std::map<std::string, pak_writer::Compression> kCompression = {
      {"auto", pak_writer::Compression::Auto},
      {"always", pak_writer::Compression::Always},
      {"never", pak_writer::Compression::Never}};
  PatchOptions options = given;
  const auto compression = kCompression.find(options.compression);
  // The lookup is by exact spelling, so "Auto" is refused where "auto" is taken.
  if (compression == kCompression.end()) {
    return refuseUsage({"cli.bad_compression", {pak_host::hostForTerminal(options.compression)}});
  }
  options.create.compression = compression->second;
  if (options.create.paths.empty() && options.create.namesFrom.empty()) {
    return refuseUsage({"patch.no_path"});
  }
  // Only Always contradicts a version without compressed entries; Auto and Never go through.
  if (!pak::allowsCompressedEntries(options.create.version) &&
      options.create.compression == pak_writer::Compression::Always) {
    return refuseUsage({"create.always_with_version_0"});
  }
  const std::string& output = options.create.output;
  const std::string patchName = fileNameOf(output);
  if (!endsWithPak(patchName)) {
    return refuse({{"patch.not_pak", {shownHostName(output)}}});
  }

  // The new data, as pak create takes it.
  std::vector<Input> collected;
  // Tells a wrong request from inputs that could not be taken; the "nothing written" line follows
  // in both cases.
  bool usage = false;
  if (!collectInputs(options.create, events, in, collected, usage)) {
    events.report(Severity::Problem, {"common.nothing_written"});
    if (usage) result.outcome = Outcome::Usage;
    return result;
  }
  std::vector<PatchInput> inputs;
  for (const Input& input : collected) inputs.push_back({input.source, input.name});

  GameFolder folder;
  Message error;
  // Passing patchName keeps an archive of that name out of this view, so the plan is made against
  // what will remain beside the patch. leftOut() then names it, or is empty when there was none.
  if (!folder.open(options.gameFolder, error, patchName)) return refuse({{"common.detail", {}, {error}}});
  // Problems of all archives are gathered before refusing, so that one run shows them together.
  std::vector<Message> damaged;
  for (const auto& archive : folder.archives()) {
    for (const Message& p : archive->problemMessages()) damaged.push_back({"list.problem", {shownHostName(archive->path())}, {p}});
  }
  if (!damaged.empty()) {
    damaged.push_back({"patch.mend_folder", {shownHostName(options.gameFolder)}});
    return refuse(damaged);
  }
  // An archive of the patch's name is replaced: the new data is compared
  // with what the folder serves today, that archive included. `today` holds
  // that archive open, and Windows would not let the writing replace an
  // open file: it goes once the plan is made.
  std::unique_ptr<GameFolder> today;
  if (!folder.leftOut().empty()) {
    today = std::make_unique<GameFolder>();
    if (!today->open(options.gameFolder, error)) return refuse({{"common.detail", {}, {error}}});
    const size_t replaced = today->archiveNumber(folder.leftOut());
    // The other archives were checked above through `folder`, so only the replaced one is looked
    // at here. `damaged` is still empty at this point, as anything in it would have returned
    // already.
    if (replaced < today->archives().size()) {
      const FolderArchive& archive = *today->archives()[replaced];
      for (const Message& p : archive.problemMessages()) damaged.push_back({"list.problem", {shownHostName(archive.path())}, {p}});
      if (!damaged.empty()) {
        damaged.push_back({"patch.mend_replaced", {shownName(folder.leftOut())}});
        return refuse(damaged);
      }
    }
    events.report(Severity::Info, {"patch.replaces", {shownName(folder.leftOut())}});
  }
  for (const Message& note : folder.unusableArchiveMessages()) events.report(Severity::Info, note);

  // With nothing replaced the pointer is null, and planPatch compares with `folder` itself.
  result.plan = planPatch(folder, patchName, inputs, today.get());
  today.reset();
  const PatchPlan& plan = result.plan;
  std::vector<Message> reasons;
  for (const Message& r : plan.refusalMessages) reasons.push_back(r);
  // mustPrecede is an index into folder.archives(), where the replaced archive is not counted; it
  // must not be used on `today`. A wrong place in the order is added to the plan's own refusals,
  // so both are reported at once.
  if (plan.mustPrecede && !sortsAhead(folder, patchName, *plan.mustPrecede)) {
    const std::string archive = shownHostName(folder.archives()[*plan.mustPrecede]->hostFileName());
    // For zpatch.pak against data.pak the first candidate tried is 0zpatch.pak.
    if (const std::optional<std::string> proposal = proposeName(folder, patchName, *plan.mustPrecede)) {
      reasons.push_back({"patch.sorts_after_proposal",
                         {shownHostName(patchName), archive, shownName(plan.mustPrecedeFor), shownHostName(*proposal)}});
    } else {
      reasons.push_back({"patch.sorts_after", {shownHostName(patchName), archive, shownName(plan.mustPrecedeFor)}});
    }
  }
  if (!reasons.empty()) return refuse(reasons);

  result.patchName = shownHostName(patchName);
  result.replaced = folder.leftOut().empty() ? std::string() : shownName(folder.leftOut());
  if (plan.mustPrecede) result.sortsAheadOf = shownHostName(folder.archives()[*plan.mustPrecede]->hostFileName());
  // Exactly one string is pushed for each packed file, which keeps carriedBecause parallel to
  // plan.packed. The counts are indexed by the value of Why, so its enumerators must keep the
  // order new, changed, carried.
  for (const PatchPlan::Packed& p : plan.packed) {
    ++result.counts[static_cast<int>(p.why)];
    result.carriedBecause.push_back(p.why != PatchPlan::Why::Carried ? std::string()
                                    : p.servedByReplaced         ? std::string()
                                                                 : shownName(p.note));
  }
  // Only what the replaced archive served, unchanged: that archive is the
  // patch already.
  result.nothingDiffers = plan.packed.empty() || result.counts[0] + result.counts[1] == 0;

  // pak create's writing stage, on exactly the files packed.
  CreateOptions& write = result.write;
  // Output, directory and compression stay, but whatever selected the inputs is cleared, since the
  // selection has been made already. If "." found a.txt changed, b.txt unchanged and c.txt new,
  // the paths become just a.txt and c.txt.
  write = options.create;
  write.paths.clear();
  write.namesFrom.clear();
  write.nullSeparated = false;
  write.excludes.clear();
  for (const PatchPlan::Packed& p : plan.packed) {
    std::string relative;
    // A refusal here comes after the plan and part of `write` are filled; the outcome is still
    // Failed.
    if (!relativeSource(options.create.directory, p.input.source, relative)) {
      return refuse({{"patch.not_below", {shownHostName(p.input.source), shownHostName(options.create.directory)}}});
    }
    write.paths.push_back(relative);
  }
  result.outcome = Outcome::Done;
  return result;
}


}  // namespace pak_tool
