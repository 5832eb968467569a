/*
 * Works out which of the new files a game folder does not already serve and writes just those as a
 * patch archive. runPatch checks the options, collects the inputs as pak create does, opens the
 * folder's archives and lets planPatch sort the inputs into new, changed, carried and unchanged.
 * It then prints the plan and hands the packed files to runCreate, which does the writing. Every
 * refusal found here comes before that call, so a refused patch leaves the output untouched.
 * addPatchCommand binds the command line to the PatchOptions that runPatch reads.
 */
#include "tools/pak/patch_command.h"

#include "tools/pak/console_events.h"

#include <CLI/CLI.hpp>

#include "tools/pak/messages.h"

#include <map>
#include <memory>

#include "platform/platform.h"
#include "tools/pak/create_inputs.h"
#include "tools/pak/game_folder.h"
#include "tools/pak/host.h"
#include "tools/pak/input_options.h"
#include "tools/pak/patch_plan.h"

namespace pak_tool {

namespace {


// The last component of a host path.
std::string fileNameOf(const std::string& path) {
#ifdef _WIN32
  // A host path is UTF-8, where no other character holds these bytes.
  const size_t cut = path.find_last_of("\\/:");
  // Without a separator the whole path is the name; otherwise cut + 1 skips the separator, so
  // "out\b.pak" gives "b.pak" and "c:b.pak" does too.
  return cut == std::string::npos ? path : path.substr(cut + 1);
#else
  const size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
#endif
}

// The size must exceed 4, so a bare ".pak" is refused while "b.PAK" passes. The same test keeps
// the pointer arithmetic inside the string.
bool endsWithPak(const std::string& name) {
  return name.size() > 4 && platform::compareNoCaseMultibyte(name.c_str() + name.size() - 4, ".pak") == 0;
}

// The path of an input below -C DIR, as a PATH for pak create.
bool relativeSource(const std::string& directory, const std::string& source, std::string& relative) {
  // The prefix is built with joinPath so that it is spelled as a joined path is; a source shorter
  // than it simply fails the comparison.
  const std::string prefix = pak_host::joinPath(directory.empty() ? "." : directory, "");
  if (source.compare(0, prefix.size(), prefix) == 0) {
    relative = source.substr(prefix.size());
    return true;
  }
  // With no -C directory a source without the prefix is already usable as a PATH. With one, it
  // lies elsewhere and cannot be expressed below it, hence false.
  if (directory.empty()) {
    relative = source;
    return true;
  }
  return false;
}

// Each label is padded to nine characters, so the entry names after it line up in one column.
const char* whyText(PatchPlan::Why why) {
  switch (why) {
    case PatchPlan::Why::New: return "new      ";
    case PatchPlan::Why::Changed: return "changed  ";
    case PatchPlan::Why::Carried: return "carried  ";
  }
  return "";
}

// Refuses, with every reason, and writes nothing.
int refuse(const std::vector<std::string>& reasons, const Console& console) {
  for (const std::string& r : reasons) console.err << "pak: " << r << '\n';
  console.err << "pak: nothing written\n";
  return kExitFailure;
}

}  // namespace

int runPatch(const PatchOptions& given, const Console& console) {
  static const std::map<std::string, pak_writer::Compression> kCompression = {
      {"auto", pak_writer::Compression::Auto},
      {"always", pak_writer::Compression::Always},
      {"never", pak_writer::Compression::Never}};
  // A copy, because the compression word is turned into its enum value inside the options that are
  // later passed to runCreate.
  PatchOptions options = given;
  const auto compression = kCompression.find(options.compression);
  if (compression == kCompression.end()) {
    console.err << "pak: --compress must be auto, always or never, not '"
                << pak_host::hostForTerminal(options.compression) << "'\n";
    return kExitUsage;
  }
  options.create.compression = compression->second;
  if (options.create.paths.empty() && options.create.namesFrom.empty()) {
    console.err << "pak: no PATH of new data: name files or directories (-C DIR .), or give -T FILE\n";
    return kExitUsage;
  }
  if (options.create.version == pak::kVersionPlainIndex &&
      options.create.compression == pak_writer::Compression::Always) {
    console.err << "pak: version 0 stores every entry plainly: --compress always needs --format 1 or 2\n";
    return kExitUsage;
  }
  const std::string& output = options.create.output;
  // Only the last component counts for comparing with the folder's archives and for the sort
  // order; OUT itself may lie in another directory.
  const std::string patchName = fileNameOf(output);
  if (!endsWithPak(patchName)) {
    return refuse({shownHostName(output) + ": the launcher reads only archives named *.pak"}, console);
  }

  // The new data, as pak create takes it.
  std::vector<Input> collected;
  // Set by collectInputs to tell a wrong command line from a failure while collecting, which have
  // different exit codes.
  bool usage = false;
  ConsoleEvents collecting(console);
  if (!collectInputs(options.create, collecting, console.in, collected, usage)) {
    console.err << "pak: nothing written\n";
    return usage ? kExitUsage : kExitFailure;
  }
  std::vector<PatchInput> inputs;
  for (const Input& input : collected) inputs.push_back({input.source, input.name});

  GameFolder folder;
  std::string error;
  // Passing patchName leaves an archive of that name out of `folder`; leftOut() then names it, and
  // is empty when there was none.
  if (!folder.open(options.gameFolder, error, patchName)) return refuse({error}, console);
  // Problems are gathered over all archives before refusing, so one run shows everything to be
  // mended.
  std::vector<std::string> damaged;
  for (const auto& archive : folder.archives()) {
    for (const std::string& p : archive->problems()) damaged.push_back(shownHostName(archive->path()) + ": " + p);
  }
  if (!damaged.empty()) {
    damaged.push_back("the launcher's answers in a folder with a damaged archive are its own ('pak check " +
                      shownHostName(options.gameFolder) + "' shows them): mend the folder first");
    return refuse(damaged, console);
  }
  // An archive of the patch's name is replaced: the new data is compared
  // with what the folder serves today, that archive included. `today` holds
  // that archive open, and Windows would not let the writing replace an
  // open file: it goes once the plan is made.
  std::unique_ptr<GameFolder> today;
  if (!folder.leftOut().empty()) {
    today = std::make_unique<GameFolder>();
    if (!today->open(options.gameFolder, error)) return refuse({error}, console);
    const size_t replaced = today->archiveNumber(folder.leftOut());
    // A number that is not below the archive count means the name was not found, so it must not be
    // used as an index. Only this archive is examined, as the others have passed the check above,
    // which also leaves `damaged` empty here.
    if (replaced < today->archives().size()) {
      const FolderArchive& archive = *today->archives()[replaced];
      for (const std::string& p : archive.problems()) damaged.push_back(shownHostName(archive.path()) + ": " + p);
      if (!damaged.empty()) {
        damaged.push_back("the patch replaces " + shownName(folder.leftOut()) +
                          ", and what a damaged archive serves is the launcher's own: mend it or name the patch "
                          "otherwise");
        return refuse(damaged, console);
      }
    }
    if (!console.quiet()) {
      console.err << "pak: note: " << shownName(folder.leftOut())
                  << " in the game folder has the patch's name: the patch replaces it, so it carries what only that "
                     "archive serves\n";
    }
  }
  if (!console.quiet()) {
    for (const std::string& note : folder.unusableArchives()) console.err << "pak: note: " << note << '\n';
  }

  const PatchPlan plan = planPatch(folder, patchName, inputs, today.get());
  today.reset();
  std::vector<std::string> reasons = plan.refusals;
  // mustPrecede is an index into folder.archives(): the patch's name has to sort ahead of that
  // archive. A bad name joins the plan's own refusals, so all reasons are shown together.
  if (plan.mustPrecede && !sortsAhead(folder, patchName, *plan.mustPrecede)) {
    const std::string archive = shownHostName(folder.archives()[*plan.mustPrecede]->hostFileName());
    std::string reason = shownHostName(patchName) + " would sort after " + archive + ", which holds " +
                         shownName(plan.mustPrecedeFor) + ": ";
    if (const std::optional<std::string> proposal = proposeName(folder, patchName, *plan.mustPrecede)) {
      reason += "name it " + shownHostName(*proposal) + ", for example";
    } else {
      reason += "give it a name that sorts ahead of " + archive;
    }
    reasons.push_back(reason);
  }
  // Comes before the dry run's exit, so a dry run fails for the same reasons as a real one.
  if (!reasons.empty()) return refuse(reasons, console);

  // Indexed by the value of Why and read below as 0 new, 1 changed, 2 carried; reordering the
  // enumerators would mix up the totals and the test for an empty patch.
  size_t counts[3] = {0, 0, 0};
  for (const PatchPlan::Packed& p : plan.packed) {
    // Counted before the quiet check, since the counts also decide below whether a patch is
    // written.
    ++counts[static_cast<int>(p.why)];
    if (console.quiet()) continue;
    console.out << whyText(p.why) << shownName(p.input.name);
    if (p.why == PatchPlan::Why::Carried && p.servedByReplaced) {
      console.out << "  (unchanged; " << shownName(folder.leftOut())
                  << ", which the patch replaces, serves it, and nothing else would serve it alike)";
    } else if (p.why == PatchPlan::Why::Carried) {
      console.out << "  (unchanged; the patch's " << shownName(p.note) << " would be served for it otherwise)";
    }
    console.out << '\n';
  }
  if (!console.quiet()) {
    console.out << shownHostName(patchName) << ": " << counts[0] << " new, " << counts[1] << " changed, " << counts[2]
                << " carried, " << plan.unchanged << " unchanged";
    if (plan.mustPrecede) {
      console.out << "; sorts ahead of " << shownHostName(folder.archives()[*plan.mustPrecede]->hostFileName());
    }
    console.out << '\n';
    if (plan.notInNewData > 0) {
      console.out << plan.notInNewData << (plan.notInNewData == 1 ? " name" : " names")
                  << " served from the folder's archives " << (plan.notInNewData == 1 ? "is" : "are")
                  << " not in the new data; a patch cannot remove them\n";
    }
  }
  // Only what the replaced archive served, unchanged: that archive is the
  // patch already.
  if (plan.packed.empty() || counts[0] + counts[1] == 0) {
    // With 0 new, 0 changed and 3 carried the sum is 0, so nothing is written even though three
    // files were planned. This is a success, not a failure.
    if (!console.quiet()) {
      console.out << "nothing differs from what the folder serves: no patch written";
      if (!folder.leftOut().empty()) console.out << "; " << shownName(folder.leftOut()) << " stays as it is";
      console.out << '\n';
    }
    return kExitSuccess;
  }
  if (options.dryRun) {
    if (!console.quiet()) console.out << "dry run: nothing written\n";
    return kExitSuccess;
  }

  // pak create's writing stage, on exactly the files packed.
  CreateOptions write = options.create;
  // Everything that selects inputs is cleared, or runCreate would gather files the plan left out
  // or exclude ones it needs. Output, directory, format, level and compression stay as given.
  write.paths.clear();
  write.namesFrom.clear();
  write.nullSeparated = false;
  write.excludes.clear();
  for (const PatchPlan::Packed& p : plan.packed) {
    std::string relative;
    if (!relativeSource(options.create.directory, p.input.source, relative)) {
      return refuse({shownHostName(p.input.source) + ": not below " + shownHostName(options.create.directory)},
                    console);
    }
    // Relative to the -C directory, which `write` still holds.
    write.paths.push_back(relative);
  }
  return runCreate(write, console);
}

// The options are bound by reference and filled when the command line is parsed, so `options` must
// outlive the parsing.
CLI::App* addPatchCommand(CLI::App& app, PatchOptions& options, Language language) {
  const auto help = [&](const char* key) { return render(language, key); };
  CreateOptions& create = options.create;
  CLI::App* command = app.add_subcommand("patch", help("help.patch"));
  command->add_option("OUT", create.output, help("help.patch.out"))->required();
  command->add_option("PATH", create.paths, help("help.patch.path"));
  command->add_option("--changed-from", options.gameFolder, help("help.patch.changed_from"))
      ->option_text("GAMEDIR")
      ->required();
  addInputOptions(*command, create, language);
  command->add_flag("--dry-run", options.dryRun, help("help.patch.dry_run"));
  command->add_option("--format", create.version, help("help.patch.format"))
      ->check(CLI::Range(0, 2))
      ->option_text("0|1|2");
  // Bound to the word, not to create.compression; runPatch translates it and checks it again for
  // callers that do not come through this parser.
  command->add_option("--compress", options.compression, help("help.patch.compress"))
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->option_text("auto|always|never");
  command->add_option("--level", create.level, help("help.patch.level"))->check(CLI::Range(0, 9))->option_text("0-9");
  command->footer(help("help.patch.footer"));
  return command;
}

}  // namespace pak_tool
