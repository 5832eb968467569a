#include "tools/pak/cli/cli.h"

#include <CLI/CLI.hpp>

#include <map>
#include <new>
#include <optional>

#include "tools/pak/cli/brand_command.h"
#include "tools/pak/cli/check_command.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/cli/diff_command.h"
#include "tools/pak/cli/help_language.h"
#include "tools/pak/cli/input_options.h"
#include "tools/pak/cli/patch_command.h"
#include "tools/pak/cli/third_party.h"
#include "tools/pak/host/host.h"
#include "tools/pak/messages/language.h"

namespace pak_tool {

namespace {

#ifndef OC_PAK_VERSION
#define OC_PAK_VERSION "1.0"
#endif

constexpr const char* kCommands[] = {"create", "list", "extract", "verify", "find", "check", "diff", "patch",
                                   "brand",  // a launcher made a maker's own (brand_command.h)
                                   "help"};







std::string commandList() {
  std::string list;
  for (const char* c : kCommands) list += std::string(list.empty() ? "" : ", ") + c;
  return list;
}

// A whole number from `text` within [low, high], or false.
bool parseNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 3) return false;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  value = n;
  return true;
}

// The language asked for with --lang VALUE or --lang=VALUE, wherever it
// stands, so that even the first complaint about the command line is in
// it. False when a value names no language (`value` is then that value).
bool languageAsked(int argc, const char* const* argv, std::optional<Language>& language, std::string& value) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--lang" && i + 1 < argc) {
      value = argv[++i];
    } else if (word.rfind("--lang=", 0) == 0) {
      value = word.substr(7);
    } else {
      continue;
    }
    language = languageNamed(value);
    if (!language) return false;
  }
  return true;
}

// A usage error of CLI11's as a message of ours, for the errors met most
// (a missing argument, one too many, an option without its value), for the
// languages other than CLI11's; any other is shown in CLI11's words.
Message usageProblem(const CLI::ParseError& e) {
  const std::string what = e.what();
  const auto endsWith = [&](const std::string& tail) {
    return what.size() > tail.size() && what.compare(what.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && endsWith(" is required") &&
      what.find(' ') == what.size() - 12) {
    return {"cli.required", {pak_host::hostForTerminal(what.substr(0, what.size() - 12))}};
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    for (const char* lead : {"The following arguments were not expected: ", "The following argument was not expected: "}) {
      const std::string head = lead;
      if (what.compare(0, head.size(), head) == 0) return {"cli.not_expected", {pak_host::hostForTerminal(what.substr(head.size()))}};
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && endsWith(" missing")) {
    const size_t colon = what.find(": ");
    if (colon != std::string::npos) return {"cli.value_missing", {pak_host::hostForTerminal(what.substr(0, colon))}};
  }
  return {"common.detail", {pak_host::hostForTerminal(what)}};
}

}  // namespace

int runCli(int argc, const char* const* argv, const Console& baseConsole) {
  Console console = baseConsole;
  std::optional<Language> asked;
  std::string askedValue;
  if (!languageAsked(argc, argv, asked, askedValue)) {
    sayError(console, {"cli.bad_language", {pak_host::hostForTerminal(askedValue)}});
    return kExitUsage;
  }
  if (asked) console.language = *asked;
  // An unknown command is named as such; CLI11 would only say that a
  // command is required. The first word that is not an option is the
  // command.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--lang") ++i;  // and its value
    if (!word.empty() && word[0] == '-') continue;
    bool known = false;
    for (const char* c : kCommands) known = known || word == c;
    if (!known) {
      sayError(console, {"cli.unknown_command", {pak_host::hostForTerminal(word), commandList()}});
      return kExitUsage;
    }
    break;
  }

  const auto help = [&](const char* key) { return render(console.language, key); };
  CLI::App app(help("help.pak"), "pak");
  // CLI11 takes "/name" for an option on Windows; our options are - and --
  // on every system, and a word beginning with "/" is a path (Wine's own
  // form of a Unix path, or a path from the current drive's root). Set
  // before the commands are added, which take it from here.
  app.allow_windows_style_options(false);
  useLanguage(app, console.language);
  app.footer(help("help.footer"));
  app.require_subcommand(0, 1);
  app.fallthrough();
  app.set_version_flag("--version", std::string("pak ") + OC_PAK_VERSION + "\n" + thirdPartyLibraries(),
                       help("help.version_flag"));
  bool quiet = false;
  bool verbose = false;
  app.add_flag("-q,--quiet", quiet, help("help.quiet"));
  app.add_flag("-v,--verbose", verbose, help("help.verbose"));
  std::string language;
  app.add_option("--lang", language, help("help.lang"))->option_text("LANG");

  CreateOptions create;
  std::string format = "2";
  std::string compression = "auto";
  std::string level = "6";
  CLI::App* createCommand = app.add_subcommand("create", help("help.create"));
  createCommand->add_option("OUT", create.output, help("help.create.out"))->required();
  createCommand->add_option("PATH", create.paths, help("help.create.path"));
  createCommand->add_option("--format", format, help("help.create.format"))->capture_default_str();
  createCommand->add_option("--compress", compression, help("help.create.compress"))
      ->capture_default_str();
  createCommand->add_option("--level", level, help("help.create.level"))->capture_default_str();
  createCommand->add_flag("--trust-times", create.trustTimes, help("help.create.trust_times"));
  addInputOptions(*createCommand, create, console.language);
  createCommand->footer(help("help.create.footer"));

  std::string listArchive;
  bool json = false;
  CLI::App* listCommand = app.add_subcommand("list", help("help.list"));
  listCommand->add_option("ARCHIVE", listArchive, help("help.archive"))->required();
  listCommand->add_flag("--json", json, help("help.json"));
  listCommand->footer(help("help.list.footer"));

  ExtractOptions extract;
  CLI::App* extractCommand = app.add_subcommand("extract", help("help.extract"));
  extractCommand->add_option("ARCHIVE", extract.archive, help("help.archive"))->required();
  extractCommand->add_option("NAME", extract.names, help("help.extract.name"));
  extractCommand->add_option("-C", extract.directory, help("help.extract.directory"))
      ->option_text("DIR")
      ->capture_default_str();
  extractCommand->add_flag("-O,--to-stdout", extract.toStdout, help("help.extract.to_stdout"));
  extractCommand->add_flag("-k,--keep", extract.keep, help("help.extract.keep"));
  extractCommand->add_option("--exclude", extract.excludes, help("help.extract.exclude"))
      ->option_text("PATTERN");
  extractCommand->add_option("-j,--jobs", extract.threads, help("help.extract.jobs"))
      ->check(CLI::PositiveNumber)
      ->option_text("N");
  extractCommand->footer(help("help.extract.footer"));

  std::string verifyArchive;
  bool strict = false;
  CLI::App* verifyCommand = app.add_subcommand("verify", help("help.verify"));
  verifyCommand->add_option("ARCHIVE", verifyArchive, help("help.archive"))->required();
  verifyCommand->add_flag("--strict", strict, help("help.verify.strict"));
  unsigned verifyThreads = 0;
  verifyCommand->add_option("-j,--jobs", verifyThreads, help("help.verify.jobs"))
      ->check(CLI::PositiveNumber)
      ->option_text("N");
  verifyCommand->footer(help("help.verify.footer"));

  std::string findDirectory;
  std::string findName;
  CLI::App* findCommand = app.add_subcommand("find", help("help.find"));
  findCommand->add_option("DIR", findDirectory, help("help.find.directory"))->required();
  findCommand->add_option("NAME", findName, help("help.find.name"))->required();
  findCommand->footer(help("help.find.footer"));

  CheckOptions check;
  CLI::App* checkCommand = addCheckCommand(app, check, console.language);
  DiffOptions diff;
  CLI::App* diffCommand = addDiffCommand(app, diff, console.language);
  PatchOptions patch;
  CLI::App* patchCommand = addPatchCommand(app, patch, console.language);
  // brand: a launcher made a maker's own.
  BrandOptions brand;
  CLI::App* brandCommand = addBrandCommand(app, brand, console.language);
  std::string helpTopic;
  CLI::App* helpCommand = app.add_subcommand("help", help("help.help"));
  helpCommand->add_option("COMMAND", helpTopic, help("help.help.command"));
  nameCommandGroup(app, console.language);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      app.exit(e, console.out, console.err);  // --help, --version
      return kExitSuccess;
    }
    std::string help = "pak help";
    for (const CLI::App* sub : app.get_subcommands()) help += " " + sub->get_name();
    // English keeps CLI11's own words, which its users know.
    const Message problem = console.language == Language::English
                                ? Message{"common.detail", {pak_host::hostForTerminal(e.what())}}
                                : usageProblem(e);
    sayError(console, {"cli.usage_error", {help}, {problem}});
    return kExitUsage;
  }
  console.verbosity = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
  if (quiet && verbose) {
    sayError(console, {"cli.quiet_and_verbose", {}});
    return kExitUsage;
  }

  if (helpCommand->parsed()) {
    if (helpTopic.empty()) {
      // app.help() would show the help of the selected command, "help".
      console.out << app.get_formatter()->make_help(&app, "pak", CLI::AppFormatMode::Normal);
      return kExitSuccess;
    }
    for (CLI::App* sub : app.get_subcommands({})) {
      if (sub->get_name() == helpTopic) {
        console.out << sub->help("pak");
        return kExitSuccess;
      }
    }
    sayError(console, {"cli.unknown_command", {pak_host::hostForTerminal(helpTopic), commandList()}});
    return kExitUsage;
  }
  if (app.get_subcommands().empty()) {
    sayError(console, {"cli.command_needed", {commandList()}});
    return kExitUsage;
  }

  try {
    if (createCommand->parsed()) {
      static const std::map<std::string, pak_writer::Compression> kCompression = {
          {"auto", pak_writer::Compression::Auto},
          {"always", pak_writer::Compression::Always},
          {"never", pak_writer::Compression::Never}};
      int version = 0;
      if (!parseNumber(format, 0, 2, version)) {
        sayError(console, {"cli.bad_format", {pak_host::hostForTerminal(format)}});
        return kExitUsage;
      }
      if (kCompression.count(compression) == 0) {
        sayError(console, {"cli.bad_compression", {pak_host::hostForTerminal(compression)}});
        return kExitUsage;
      }
      if (!parseNumber(level, 0, 9, create.level)) {
        sayError(console, {"cli.bad_level", {pak_host::hostForTerminal(level)}});
        return kExitUsage;
      }
      if (create.output == "-") {
        // The archive is written whole to a temporary file and renamed into
        // place; a stream has no place to rename into.
        sayError(console, {"cli.output_is_stdout", {}});
        return kExitUsage;
      }
      if (create.paths.empty() && create.namesFrom.empty()) {
        sayError(console, {"cli.no_path", {}});
        return kExitUsage;
      }
      if (create.nullSeparated && create.namesFrom.empty()) {
        sayError(console, {"cli.null_without_list", {}});
        return kExitUsage;
      }
      create.version = static_cast<uint32_t>(version);
      create.compression = kCompression.at(compression);
      return runCreate(create, console);
    }
    if (listCommand->parsed()) return runList(listArchive, json, console);
    if (extractCommand->parsed()) return runExtract(extract, console);
    if (verifyCommand->parsed()) return runVerify(verifyArchive, console, strict, verifyThreads);
    if (checkCommand->parsed()) return runCheck(check, console);
    if (diffCommand->parsed()) return runDiff(diff, console);
    if (patchCommand->parsed()) return runPatch(patch, console);
    if (brandCommand->parsed()) return runBrand(brand, console);
    return runFind(findDirectory, findName, console);
  } catch (const std::bad_alloc&) {
    sayError(console, {"common.out_of_memory", {}});
    return kExitFailure;
  }
}

}  // namespace pak_tool
