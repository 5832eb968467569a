#include "tools/pak/cli/cli.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/cli/help_language.h"
#include "tools/pak/cli/third_party.h"
#include "tools/pak/host/host.h"
#include "tools/pak/messages/language.h"

namespace pak_tool {

namespace {

#ifndef OC_PAK_VERSION
#define OC_PAK_VERSION "1.0"
#endif

// Every command, in the order the help lists them; each adds its
// subcommand and runs it (command_table.h).
struct CommandEntry {
  const char* name;
  std::unique_ptr<CommandLine> (*add)(CLI::App& app, Language language);
};

constexpr CommandEntry kCommands[] = {
    {"create", addCreateCommandLine}, {"list", addListCommandLine},   {"extract", addExtractCommandLine},
    {"verify", addVerifyCommandLine}, {"find", addFindCommandLine},   {"check", addCheckCommandLine},
    {"diff", addDiffCommandLine},     {"patch", addPatchCommandLine},
    {"brand", addBrandCommandLine},  // a launcher made a maker's own (brand_command.h)
    {"help", addHelpCommandLine},
};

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

std::string commandList() {
  std::string list;
  for (const CommandEntry& c : kCommands) list += std::string(list.empty() ? "" : ", ") + c.name;
  return list;
}

namespace {

// Sets the host's language of system texts for one run and gives the one
// before back when the run ends (the tests run many in one process).
class SystemTextLanguageForRun {
 public:
  explicit SystemTextLanguageForRun(Language language) : before_(pak_host::systemTextLanguage()) {
    pak_host::setSystemTextLanguage(language);
  }
  ~SystemTextLanguageForRun() { pak_host::setSystemTextLanguage(before_); }
  SystemTextLanguageForRun(const SystemTextLanguageForRun&) = delete;
  SystemTextLanguageForRun& operator=(const SystemTextLanguageForRun&) = delete;

 private:
  Language before_;
};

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
  // The system's words in the host's errors (no such file, access denied)
  // in the same language, for this run.
  const SystemTextLanguageForRun systemText(console.language);
  // An unknown command is named as such; CLI11 would only say that a
  // command is required. The first word that is not an option is the
  // command.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--lang") ++i;  // and its value
    if (!word.empty() && word[0] == '-') continue;
    bool known = false;
    for (const CommandEntry& c : kCommands) known = known || word == c.name;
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

  std::vector<std::unique_ptr<CommandLine>> commands;
  for (const CommandEntry& c : kCommands) commands.push_back(c.add(app, console.language));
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

  if (app.get_subcommands().empty()) {
    sayError(console, {"cli.command_needed", {commandList()}});
    return kExitUsage;
  }

  try {
    for (const std::unique_ptr<CommandLine>& command : commands) {
      if (command->subcommand->parsed()) return command->run(console);
    }
    return kExitUsage;  // not reached: one command is parsed
  } catch (const std::bad_alloc&) {
    sayError(console, {"common.out_of_memory", {}});
    return kExitFailure;
  }
}

}  // namespace pak_tool
