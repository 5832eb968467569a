/*
 * Carries out the patch subcommand in three steps: preparePatch works out the plan, runPatch
 * reports it, and runCreate packs the files from the write options that the plan step filled in.
 * The report comes before the writing, so a failure in runCreate leaves the plan's lines already
 * printed. The parser stores the arguments straight into a PatchOptions object, which therefore
 * has to live from the setup of the options until the run.
 */
#include "tools/pak/cli/patch_command.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/cli/input_options.h"
#include "tools/pak/ops/patch_operation.h"

namespace pak_tool {

namespace {

const char* whyKey(PatchPlan::Why why) {
  switch (why) {
    case PatchPlan::Why::New: return "patch.line.new";
    case PatchPlan::Why::Changed: return "patch.line.changed";
    case PatchPlan::Why::Carried: return "patch.line.carried";
  }
  // The switch has no default, so a compiler that checks enumerators can point out one added
  // later; a value outside the cases ends here.
  return "";
}

}  // namespace

int runPatch(const PatchOptions& options, const Console& console) {
  ConsoleEvents events(console);
  // A stream set on the console, as the tests can do, takes the place of the process's own
  // standard input.
  const PatchResult result = preparePatch(options, events, console.in != nullptr ? console.in : &std::cin);
  // Usage has to be tested before the general check below, which would turn it into the plain
  // failure code.
  if (result.outcome == Outcome::Usage) return kExitUsage;
  if (result.outcome != Outcome::Done) return kExitFailure;
  const PatchPlan& plan = result.plan;
  if (!console.quiet()) {
    for (size_t i = 0; i < plan.packed.size(); ++i) {
      const PatchPlan::Packed& p = plan.packed[i];
      console.out << textFor(console, whyKey(p.why), {shownName(p.input.name)});
      if (p.why == PatchPlan::Why::Carried && p.servedByReplaced) {
        console.out << textFor(console, "patch.carried_from_replaced", {result.replaced});
      } else if (p.why == PatchPlan::Why::Carried) {
        // carriedBecause runs parallel to plan.packed: entry i gives the reason for packed file i,
        // so the two must keep the same order.
        console.out << textFor(console, "patch.carried_for_longer", {result.carriedBecause[i]});
      }
      console.out << '\n';
    }
    // The counts go in as new, changed and carried, followed by the files left out as unchanged:
    // one changed file and two carried ones read "0 new, 1 changed, 2 carried, 0 unchanged".
    console.out << textFor(console, "patch.summary",
                           {result.patchName, std::to_string(result.counts[0]), std::to_string(result.counts[1]),
                            std::to_string(result.counts[2]), std::to_string(plan.unchanged)});
    if (!result.sortsAheadOf.empty()) console.out << textFor(console, "patch.sorts_ahead", {result.sortsAheadOf});
    console.out << '\n';
    if (plan.notInNewData > 0) {
      console.out << textFor(console, plan.notInNewData == 1 ? "patch.not_in_new_data_one" : "patch.not_in_new_data",
                             {std::to_string(plan.notInNewData)})
                  << '\n';
    }
  }
  // Tested before the dry run, so a dry run without differences gives this message, and runCreate
  // is not reached with nothing to pack.
  if (result.nothingDiffers) {
    if (!console.quiet()) {
      console.out << textFor(console, "patch.nothing_differs");
      if (!result.replaced.empty()) console.out << textFor(console, "patch.replaced_stays", {result.replaced});
      console.out << '\n';
    }
    return kExitSuccess;
  }
  if (options.dryRun) {
    if (!console.quiet()) console.out << textFor(console, "patch.dry_run") << '\n';
    return kExitSuccess;
  }
  // The exit code of the writing stage becomes that of the whole command.
  return runCreate(result.write, console);
}

// CLI11 keeps references to the fields of `options` and fills them when it parses, after this
// function has returned, so the caller must keep the object alive and in place.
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
      ->check(CLI::Range(0, static_cast<int>(pak::kNewestVersion)))
      ->option_text(pak::versionList("|"));
  command->add_option("--compress", options.compression, help("help.patch.compress"))
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->option_text("auto|always|never");
  command->add_option("--level", create.level, help("help.patch.level"))->check(CLI::Range(0, 9))->option_text("0-9");
  command->footer(help("help.patch.footer"));
  return command;
}

namespace {

class PatchCommandLine : public CommandLine {
 public:
  PatchCommandLine(CLI::App& app, Language language) { subcommand = addPatchCommand(app, options_, language); }
  int run(const Console& console) override { return runPatch(options_, console); }

 private:
  // Held as a member so that the references bound in the constructor are still valid when run
  // reads the parsed values.
  PatchOptions options_;
};

}  // namespace

std::unique_ptr<CommandLine> addPatchCommandLine(CLI::App& app, Language language) {
  return std::make_unique<PatchCommandLine>(app, language);
}

}  // namespace pak_tool
