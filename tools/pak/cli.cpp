/*
 * Turns the pak command line into one call of a command's run function, whose result is returned
 * as the exit code. Two scans of the raw arguments come before the CLI11 parse: the first settles
 * the message language, the second names an unknown command, so both must stay ahead of the parser
 * to shape its complaints. The parser then fills option structs and local variables that live in
 * runCli, and the remaining checks read those. Bad usage ends with kExitUsage before a run
 * function is called, and running out of memory inside one becomes kExitFailure.
 */
#include "tools/pak/cli.h"

#include <CLI/CLI.hpp>

#include <map>
#include <new>
#include <optional>

#include "tools/pak/check_command.h"
#include "tools/pak/console_messages.h"
#include "tools/pak/language.h"
#include "tools/pak/third_party.h"
#include "tools/pak/diff_command.h"
#include "tools/pak/host.h"
#include "tools/pak/input_options.h"
#include "tools/pak/patch_command.h"

namespace pak_tool {

namespace {

#ifndef OC_PAK_VERSION
// Fallback for builds that don't define the version. It is appended to a std::string in the
// --version text, so a definition from the build has to be a quoted string, not a bare number.
#define OC_PAK_VERSION "1.0"
#endif

// These names decide which first word runCli accepts before CLI11 sees it, and they are listed in
// its error messages. A subcommand registered with the parser but absent here would be refused as
// unknown, so a new command needs an entry in both places.
constexpr const char* kCommands[] = {"create", "list", "extract", "verify", "find", "check", "diff", "patch", "help"};

constexpr const char* kFooter =
    "Options -q (--quiet: errors only) and -v (--verbose: each file packed or written, and\n"
    "what is left out) go before or after the command. 'pak help COMMAND' or\n"
    "'pak COMMAND --help' tells more.\n"
    "\n"
    "Entry names are relative paths with '\\' between components, stored as code page 932\n"
    "bytes, converted from the file names (UTF-8 on Linux, Unicode on Windows, whatever\n"
    "its language) and back by list and extract. Names are shown with every byte a\n"
    "terminal could act on, or that is not text, written as \\xNN (JSON has its own\n"
    "escapes).\n"
    "\n"
    "Output is UTF-8 text (on Windows a console gets Unicode, and output redirected to\n"
    "a file or a pipe is UTF-8, as are the PATHs of -T FILE). Results go to standard\n"
    "output, errors and warnings to standard error, each line beginning with 'pak:'.\n"
    "Exit codes: 0 success; 1 a bad archive, a failed check or a failed operation; 2 bad\n"
    "usage.";

constexpr const char* kCreateFooter =
    "Each PATH (a file or a directory, relative to -C DIR) adds its files under their\n"
    "paths: 'pak create game.pak -C data script' stores data/script/product.ini as\n"
    "script\\product.ini, and '-C data .' packs all of data. -T FILE reads more PATHs\n"
    "from FILE ('-' for standard input), one a line, or separated by NUL bytes with\n"
    "--null. --exclude PATTERN (repeatable) leaves out every file or directory whose\n"
    "path below DIR, or whose own name, matches the shell pattern (*, ?, [...]). OUT is\n"
    "not looked for in DIR.\n"
    "\n"
    "Links to files are packed as files. Links to directories met inside a tree are\n"
    "left out (-v tells), unless --follow packs what they point to, as tar -h does; a\n"
    "link that points to nothing is an error when named, and reported and left out\n"
    "inside a tree. Empty directories cannot be stored (-v tells).\n"
    "\n"
    "Names: a file name with a character that code page 932 lacks is composed (NFC), so\n"
    "decomposed names from macOS pack. A character without a code page 932 form is\n"
    "refused by name, never replaced by a look-alike (an e with an accent is no 'e'),\n"
    "with the character to use where code page 932 has its own (U+FF5E FULLWIDTH TILDE\n"
    "for U+301C WAVE DASH). Names that differ only in case are refused, as only one of\n"
    "them could ever be opened; so are names no file on Windows can have (CON, NUL,\n"
    "COM0-9, LPT0-9, CONIN$, CONOUT$ and the like with any extension, ':', '*', '?', ...).\n"
    "\n"
    "Order: entries are written sorted by name, first without regard to the case of\n"
    "A-Z and of the full-width Latin letters (the letters the launcher folds), then\n"
    "by the bytes of the stored code page 932 name. The same files always give the\n"
    "same archive, and since the launcher opens the first entry whose name begins\n"
    "with the name asked for, every entry is found under its own name.\n"
    "\n"
    "--compress auto compresses an entry only when that makes it smaller; an entry\n"
    "larger than 32 KiB whose first 32 KiB do not shrink (a movie, a picture, a sound\n"
    "already compressed) is stored plainly without more trying. Version 0 stores\n"
    "every entry plainly: with --format 0, auto stores plainly and always is refused.\n"
    "\n"
    "Files are read in blocks and compressed on -j threads (default: one per core);\n"
    "the archive's bytes are the same for any number of threads.\n"
    "\n"
    "The archive is written to a temporary file beside OUT and renamed over OUT only\n"
    "when complete: a failed or interrupted run (Ctrl-C, a signal) leaves an existing\n"
    "OUT as it was and no temporary file. A replaced OUT's permissions are kept. When\n"
    "OUT is a symbolic link, the file it points to is replaced and the link stays.";

constexpr const char* kListFooter =
    "Columns: size (bytes of the contents), stored (bytes in the archive), kind (zlib:\n"
    "compressed, plain: stored as is), position (where the data begins in the file),\n"
    "name. Entries come in index order, the order in which the launcher compares them.\n"
    "--json prints the same with the stored name's bytes in hex, the index offset and\n"
    "the problems met reading the index; it is printed whenever the file can be read,\n"
    "with the entries read before a fault. Exits 1 when the index cannot be read whole\n"
    "or has a fault (pak verify checks the rest).";

constexpr const char* kExtractFooter =
    "NAMEs are found as the launcher finds them: without regard to the case of A-Z and\n"
    "the full-width Latin letters, with '/' taken for '\\'. A NAME selects the entry of\n"
    "that name (the first in the index, as the launcher opens it) and every entry in\n"
    "the folder of that name; a NAME with *, ? or [...] is a shell pattern ('*' also\n"
    "matches '\\'). Without NAMEs every entry is written. --exclude PATTERN (repeatable)\n"
    "leaves out the entries it matches and the folders it matches.\n"
    "\n"
    "Every target is planned before anything is written, and nothing is written when\n"
    "any chosen entry is refused: names that would leave DIR (a '..' component, a drive\n"
    "letter, a leading '\\' or '/'), names no Windows file can have (device names such as\n"
    "CON or nul.txt, ':', '*', a trailing dot or space), names that are not code page 932\n"
    "text, a component too long for the file system, data outside the archive; and\n"
    "entries that would land on one file: two names for one path ('x\\y.txt' and\n"
    "'x/y.txt'), an entry that is a folder of another, and names that Windows takes for\n"
    "one file (differing only in case, or two code page 932 forms of one character).\n"
    "Those pairs are refused on every system, so that an archive extracts alike\n"
    "everywhere; the message says which entry the launcher opens for each name, and\n"
    "that one can then be extracted by its NAME.\n"
    "\n"
    "Links found inside DIR are never followed. Each file is written to a temporary\n"
    "file beside it and renamed into place, so an interrupted run leaves no part of a\n"
    "file. Existing files are replaced (their permissions kept); --keep leaves them as\n"
    "they are. -O writes the contents of the chosen entries to standard output, one\n"
    "after the other in index order, and no files.";

constexpr const char* kVerifyFooter =
    "Checks the header (a known version, complete), the index (inside the file, not\n"
    "of size 0, inflating to exactly its stated size, holding exactly its entries)\n"
    "and every entry: a name that is not empty and holds no NUL byte, data inside the\n"
    "file and below 2 GiB, and for a compressed entry zlib data that inflates to\n"
    "exactly its size, read by the launcher's own inflater. Each problem goes to\n"
    "standard error, and the exit code is 1 when there is any.\n"
    "\n"
    "An entry stored plainly (not compressed) carries no check value in the format:\n"
    "verify cannot tell a changed byte in it. The verdict says how many there are;\n"
    "'pak diff DATA ARCHIVE' compares them with the folder they were packed from.\n"
    "\n"
    "Warnings (exit code 0, or 1 with --strict): entries that pak extract refuses (a\n"
    "'..' component, an absolute path, a drive letter, a device name, control bytes,\n"
    "names that are not code page 932 text, two entries for one file), and entries\n"
    "that the launcher can never open by their names because an earlier entry matches\n"
    "first. The verdict goes to standard output.";

constexpr const char* kFindFooter =
    "Runs the launcher's own lookup: the archives (*.pak) of DIR in their order (by\n"
    "name without regard to case), and in each the first entry whose name begins\n"
    "with NAME without regard to case. Prints the archive and the entry it opens;\n"
    "exits 1 when nothing is found.";

// Joins the names in table order for error messages. The separator is empty while the list is
// still empty, which gives "create, list, ..." with no leading comma.
std::string commandList() {
  std::string list;
  for (const char* c : kCommands) list += std::string(list.empty() ? "" : ", ") + c;
  return list;
}

// A whole number from `text` within [low, high], or false.
bool parseNumber(const std::string& text, int low, int high, int& value) {
  // The length limit keeps n at 999 or less, so the int arithmetic below cannot overflow. Leading
  // zeros count towards it: "007" is read as 7, but "0007" is refused whatever the range.
  if (text.empty() || text.size() > 3) return false;
  int n = 0;
  for (const char c : text) {
    // Signs, spaces and decimal points are refused along with letters, so "+2" and " 2" both fail.
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  // The range is tested before the result is stored, so on failure the caller's variable keeps
  // what it held.
  if (n < low || n > high) return false;
  value = n;
  return true;
}

// The language asked for with --lang VALUE or --lang=VALUE, wherever it
// stands, so that even the first complaint about the command line is in
// it. False when a value names no language (`value` is then that value).
bool languageAsked(int argc, const char* const* argv, std::optional<Language>& language, std::string& value) {
  // The scan goes on after a match, so with several --lang options the last one wins, unless an
  // earlier one has a bad value and ends the scan first.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--lang" && i + 1 < argc) {
      // Stepping over the value keeps it from being examined as an option itself: in "--lang
      // --lang=ja" the value is the text "--lang=ja".
      value = argv[++i];
    } else if (word.rfind("--lang=", 0) == 0) {
      // 7 is the length of "--lang=". With nothing after the equals sign the value is empty and is
      // looked up like any other.
      value = word.substr(7);
    } else {
      // A "--lang" that is the last word also ends up here, since it has no value to take. It is
      // left for the parser to report.
      continue;
    }
    language = languageNamed(value);
    if (!language) return false;
  }
  return true;
}

}  // namespace

int runCli(int argc, const char* const* argv, const Console& baseConsole) {
  // A copy, because the language and verbosity chosen on this command line are set on it while the
  // caller's console is const.
  Console console = baseConsole;
  std::optional<Language> asked;
  std::string askedValue;
  // On failure the console still has the caller's language, so this one message appears in that
  // language even when an earlier --lang was good.
  if (!languageAsked(argc, argv, asked, askedValue)) {
    sayError(console, {"cli.bad_language", {pak_host::hostForTerminal(askedValue)}});
    return kExitUsage;
  }
  if (asked) console.language = *asked;
  // An unknown command is named as such; CLI11 would only say that a
  // command is required. The first word that is not an option is the
  // command.
  for (int i = 1; i < argc; ++i) {
    // The word is copied before --lang moves i, so the test for a leading '-' still sees "--lang"
    // and skips both words. For "pak --lang ja list" the next word looked at is "list", not "ja".
    const std::string word = argv[i];
    if (word == "--lang") ++i;  // and its value
    // An empty argument is not taken for an option; it goes on to be reported as an unknown
    // command.
    if (!word.empty() && word[0] == '-') continue;
    bool known = false;
    for (const char* c : kCommands) known = known || word == c;
    if (!known) {
      sayError(console, {"cli.unknown_command", {pak_host::hostForTerminal(word), commandList()}});
      return kExitUsage;
    }
    // Later words are arguments of the command, such as file names, and must not be compared with
    // the table. When no word gets this far, the missing command is reported after the parse.
    break;
  }

  CLI::App app("pak: creates, lists, extracts and verifies PAK archives", "pak");
  // CLI11 subcommands inherit the footer when they are added, so "help" shows this text too, while
  // create, list, extract, verify and find replace it with their own.
  app.footer(kFooter);
  // Zero is allowed so that a missing command reaches the check after the parse and gets a message
  // in the chosen language. The upper limit of one is what lets the dispatch at the end test the
  // commands one after the other.
  app.require_subcommand(0, 1);
  // Lets an option that a subcommand doesn't know go up to the main app, so that "pak list -q"
  // works like "pak -q list". CLI11 copies this setting into subcommands as they are added, so it
  // has to come before the first add_subcommand.
  app.fallthrough();
  app.set_version_flag("--version", std::string("pak ") + OC_PAK_VERSION + "\n" + thirdPartyLibraries());
  // CLI11 keeps references to the variables and struct fields bound here and below, and writes to
  // them during the parse. They therefore have to be declared in this scope, not in an inner block
  // that ends earlier.
  bool quiet = false;
  bool verbose = false;
  app.add_flag("-q,--quiet", quiet, "Print errors only");
  app.add_flag("-v,--verbose", verbose, "Print each file packed or written, and what is left out");
  std::string language;
  // Registered so that the parser accepts the option and help lists it. The string is not read
  // afterwards, as languageAsked has already chosen the language.
  app.add_option("--lang", language, "Language of the messages: en or ja")->option_text("LANG");

  CreateOptions create;
  // These three are kept as text, not numbers or enums, so that a bad value passes the parser and
  // is refused below with its own message. The defaults must be assigned before
  // capture_default_str, which copies them into the help.
  std::string format = "2";
  std::string compression = "auto";
  std::string level = "6";
  CLI::App* createCommand = app.add_subcommand("create", "Pack files and directory trees into an archive");
  createCommand->add_option("OUT", create.output, "The archive to write")->required();
  // Not marked as required, because the paths may come from a -T list instead. Having neither is
  // refused after the parse.
  createCommand->add_option("PATH", create.paths, "Files and directories to pack");
  createCommand->add_option("--format", format, "Archive version: 0, 1 or 2")->capture_default_str();
  createCommand->add_option("--compress", compression, "Compression of the entries: auto, always or never")
      ->capture_default_str();
  createCommand->add_option("--level", level, "zlib level, 0-9")->capture_default_str();
  addInputOptions(*createCommand, create);
  createCommand->footer(kCreateFooter);

  std::string listArchive;
  bool json = false;
  CLI::App* listCommand = app.add_subcommand("list", "List the entries of an archive");
  listCommand->add_option("ARCHIVE", listArchive, "The archive")->required();
  listCommand->add_flag("--json", json, "Print JSON for scripts");
  listCommand->footer(kListFooter);

  ExtractOptions extract;
  CLI::App* extractCommand = app.add_subcommand("extract", "Write entries out as files");
  extractCommand->add_option("ARCHIVE", extract.archive, "The archive")->required();
  extractCommand->add_option("NAME", extract.names, "Entries, folders or patterns to write (default: all)");
  extractCommand->add_option("-C", extract.directory, "Write below DIR (made when missing)")
      ->option_text("DIR")
      ->capture_default_str();
  extractCommand->add_flag("-O,--to-stdout", extract.toStdout, "Write the contents to standard output");
  extractCommand->add_flag("-k,--keep", extract.keep, "Leave existing files as they are");
  extractCommand->add_option("--exclude", extract.excludes, "Leave out entries that match PATTERN (repeatable)")
      ->option_text("PATTERN");
  // PositiveNumber refuses 0, so a user cannot type it to ask for the default; leaving the option
  // out does that.
  extractCommand->add_option("-j,--jobs", extract.threads, "Write N entries at once (default: one per core)")
      ->check(CLI::PositiveNumber)
      ->option_text("N");
  extractCommand->footer(kExtractFooter);

  std::string verifyArchive;
  bool strict = false;
  CLI::App* verifyCommand = app.add_subcommand("verify", "Check an archive");
  verifyCommand->add_option("ARCHIVE", verifyArchive, "The archive")->required();
  verifyCommand->add_flag("--strict", strict, "Fail on warnings too");
  // Stays 0 when -j is not given, a value the option itself cannot produce, and is passed to
  // runVerify like that.
  unsigned verifyThreads = 0;
  verifyCommand->add_option("-j,--jobs", verifyThreads, "Check N entries at once (default: one per core)")
      ->check(CLI::PositiveNumber)
      ->option_text("N");
  verifyCommand->footer(kVerifyFooter);

  std::string findDirectory;
  std::string findName;
  CLI::App* findCommand = app.add_subcommand("find", "Show which archive and entry the launcher opens for a name");
  findCommand->add_option("DIR", findDirectory, "Directory whose archives are searched")->required();
  findCommand->add_option("NAME", findName, "The name asked for, such as script\\product.ini")->required();
  findCommand->footer(kFindFooter);

  // For these three the options are registered by the add function, which binds them to the
  // struct. The returned pointer is kept to find out after the parse whether the command was
  // chosen.
  CheckOptions check;
  CLI::App* checkCommand = addCheckCommand(app, check);
  DiffOptions diff;
  CLI::App* diffCommand = addDiffCommand(app, diff);
  PatchOptions patch;
  CLI::App* patchCommand = addPatchCommand(app, patch);
  std::string helpTopic;
  CLI::App* helpCommand = app.add_subcommand("help", "Show the usage of pak or of a command");
  helpCommand->add_option("COMMAND", helpTopic, "The command");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version by throwing too, with the exit code for success. Those
    // must be told apart from real errors, or asking for help would end as bad usage.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      app.exit(e, console.out, console.err);  // --help, --version
      return kExitSuccess;
    }
    std::string help = "pak help";
    // Without an argument, get_subcommands gives the commands met in this parse. A bad option
    // after "create" therefore suggests "pak help create", and a failure before any command was
    // recognised suggests plain "pak help".
    for (const CLI::App* sub : app.get_subcommands()) help += " " + sub->get_name();
    sayError(console, {"cli.usage_error", {pak_host::hostForTerminal(e.what()), help}});
    return kExitUsage;
  }
  // Set after the parse because the flags have no values before it. Quiet comes first in the
  // choice, but giving both flags is refused just below.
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
    // The empty filter asks for every registered subcommand. Without it the list would hold just
    // the parsed one, "help", and no other topic would be found.
    for (CLI::App* sub : app.get_subcommands({})) {
      if (sub->get_name() == helpTopic) {
        // The argument is put before the command's own name, so the usage line reads "pak create"
        // and not just "create".
        console.out << sub->help("pak");
        return kExitSuccess;
      }
    }
    sayError(console, {"cli.unknown_command", {pak_host::hostForTerminal(helpTopic), commandList()}});
    return kExitUsage;
  }
  // Reached with options alone, such as "pak -v", or with no arguments.
  if (app.get_subcommands().empty()) {
    sayError(console, {"cli.command_needed", {commandList()}});
    return kExitUsage;
  }

  try {
    if (createCommand->parsed()) {
      // Serves both as the list of accepted words and as their translation. The match is exact, so
      // "Auto" is refused.
      static const std::map<std::string, pak_writer::Compression> kCompression = {
          {"auto", pak_writer::Compression::Auto},
          {"always", pak_writer::Compression::Always},
          {"never", pak_writer::Compression::Never}};
      int version = 0;
      // A local int is used because parseNumber writes to an int, while create.version is set by a
      // cast to uint32_t further down. The range 0 to 2 makes that cast harmless.
      if (!parseNumber(format, 0, 2, version)) {
        sayError(console, {"cli.bad_format", {pak_host::hostForTerminal(format)}});
        return kExitUsage;
      }
      if (kCompression.count(compression) == 0) {
        sayError(console, {"cli.bad_compression", {pak_host::hostForTerminal(compression)}});
        return kExitUsage;
      }
      // Written straight into create.level. A refused value leaves the field alone, and the
      // command ends here anyway.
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
      // --null says how the names in a -T list are separated, so without a list it has nothing to
      // act on and is refused, not ignored.
      if (create.nullSeparated && create.namesFrom.empty()) {
        sayError(console, {"cli.null_without_list", {}});
        return kExitUsage;
      }
      create.version = static_cast<uint32_t>(version);
      // at() would throw for an unknown word, but the count test above has already returned for
      // those.
      create.compression = kCompression.at(compression);
      return runCreate(create, console);
    }
    if (listCommand->parsed()) return runList(listArchive, json, console);
    if (extractCommand->parsed()) return runExtract(extract, console);
    if (verifyCommand->parsed()) return runVerify(verifyArchive, console, strict, verifyThreads);
    if (checkCommand->parsed()) return runCheck(check, console);
    if (diffCommand->parsed()) return runDiff(diff, console);
    if (patchCommand->parsed()) return runPatch(patch, console);
    // Find is what remains once the other commands have been tested, since "help" and a missing
    // command returned earlier. A new command needs its own test above this line, or it would run
    // find with empty arguments.
    return runFind(findDirectory, findName, console);
  } catch (const std::bad_alloc&) {
    // Covers the run functions and the checks of create's values. Other exception types are not
    // caught here and pass on to the caller of runCli.
    sayError(console, {"common.out_of_memory", {}});
    return kExitFailure;
  }
}

}  // namespace pak_tool
