#include "tools/pak/cli.h"

#include <CLI/CLI.hpp>

#include <map>
#include <new>

#include "tools/pak/check_command.h"
#include "tools/pak/diff_command.h"
#include "tools/pak/patch_command.h"

namespace pak_tool {

namespace {

constexpr const char* kFooter =
    "Entry names are relative paths with '\\' between components, stored as code page 932\n"
    "bytes. On Linux, UTF-8 file names are converted (list and extract convert them back);\n"
    "on Windows, ANSI names are stored as they are.\n"
    "\n"
    "Exit codes: 0 success; 1 a bad archive, a failed check or a failed operation;\n"
    "2 bad usage.";

constexpr const char* kCreateFooter =
    "Each PATH (a file or a directory, relative to -C DIR) adds its files under their\n"
    "paths: 'pak create game.pak -C data script' stores data/script/product.ini as\n"
    "script\\product.ini, and '-C data .' packs all of data. OUT is not looked for in\n"
    "DIR. Links to files are packed as files; links to directories met inside a tree\n"
    "are not followed.\n"
    "\n"
    "Order: entries are written sorted by name, first without regard to the case of\n"
    "A-Z and of the full-width Latin letters (the letters the launcher folds), then\n"
    "by the bytes of the stored code page 932 name. The same files always give the\n"
    "same archive, and since the launcher opens the first entry whose name begins\n"
    "with the name asked for, every entry is found under its own name. Names that\n"
    "differ only in case are refused, as only one of them could ever be opened; so\n"
    "are names no file on Windows can have, and names without a code page 932 form.\n"
    "\n"
    "--compress auto compresses an entry only when that makes it smaller. Version 0\n"
    "stores every entry plainly: with --format 0, auto stores plainly and always is\n"
    "refused.\n"
    "\n"
    "The archive is written to a temporary file beside OUT and renamed over OUT only\n"
    "when complete: a failed run leaves an existing OUT as it was.";

constexpr const char* kListFooter =
    "Columns: size (bytes of the contents), stored (bytes in the archive), kind (zlib:\n"
    "compressed, plain: stored as is), position (where the data begins in the file),\n"
    "name. Entries come in index order, the order in which the launcher compares them.\n"
    "--json prints the same with the stored name's bytes in hex, the index offset and\n"
    "any problem met reading the index. Exits 1 when the index cannot be read whole or\n"
    "has a fault (pak verify checks the rest).";

constexpr const char* kExtractFooter =
    "NAMEs are entry names as pak list shows them. Names that would leave DIR (a '..'\n"
    "component, a drive letter, a leading '\\' or '/') or that no Windows file can have\n"
    "are refused, and links found inside DIR are never followed; when any chosen\n"
    "entry is refused, or its data lies outside the archive, nothing is written.\n"
    "Existing files are replaced.";

constexpr const char* kVerifyFooter =
    "Checks the header (a known version, complete), the index (inside the file, not\n"
    "of size 0, inflating to exactly its stated size, holding exactly its entries)\n"
    "and every entry: a name that is not empty and holds no NUL byte, data inside the\n"
    "file and below 2 GiB, and for a compressed entry zlib data that inflates to\n"
    "exactly its size, read by the launcher's own inflater. Prints each problem and\n"
    "exits 1 when there is any. Also warns, without failing, about entries that the\n"
    "launcher can never open by their names because an earlier entry matches first.";

constexpr const char* kFindFooter =
    "Runs the launcher's own lookup: the archives (*.pak) of DIR in their order (by\n"
    "name without regard to case), and in each the first entry whose name begins\n"
    "with NAME without regard to case. Prints the archive and the entry it opens;\n"
    "exits 1 when nothing is found.";

}  // namespace

int runCli(int argc, const char* const* argv, const Console& console) {
  CLI::App app("pak: creates, lists, extracts and verifies PAK archives", "pak");
  app.footer(kFooter);
  app.require_subcommand(1);

  CreateOptions create;
  int format = 2;
  std::string compression = "auto";
  CLI::App* createCommand = app.add_subcommand("create", "Pack files and directory trees into an archive");
  createCommand->add_option("OUT", create.output, "The archive to write")->required();
  createCommand->add_option("PATH", create.paths, "Files and directories to pack")->required();
  createCommand->add_option("--format", format, "Archive version: 0, 1 or 2")
      ->check(CLI::Range(0, 2))
      ->capture_default_str();
  createCommand->add_option("--compress", compression, "Compression of the entries: auto, always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->capture_default_str();
  createCommand->add_option("--level", create.level, "zlib level, 0-9")
      ->check(CLI::Range(0, 9))
      ->capture_default_str();
  createCommand->add_option("-C", create.directory, "Find the PATHs in DIR")->option_text("DIR");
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
  extractCommand->add_option("NAME", extract.names, "Entries to write (default: all)");
  extractCommand->add_option("-C", extract.directory, "Write below DIR (made when missing)")
      ->option_text("DIR")
      ->capture_default_str();
  extractCommand->footer(kExtractFooter);

  std::string verifyArchive;
  CLI::App* verifyCommand = app.add_subcommand("verify", "Check an archive");
  verifyCommand->add_option("ARCHIVE", verifyArchive, "The archive")->required();
  verifyCommand->footer(kVerifyFooter);

  std::string findDirectory;
  std::string findName;
  CLI::App* findCommand = app.add_subcommand("find", "Show which archive and entry the launcher opens for a name");
  findCommand->add_option("DIR", findDirectory, "Directory whose archives are searched")->required();
  findCommand->add_option("NAME", findName, "The name asked for, such as script\\product.ini")->required();
  findCommand->footer(kFindFooter);

  CheckOptions check;
  CLI::App* checkCommand = addCheckCommand(app, check);
  DiffOptions diff;
  CLI::App* diffCommand = addDiffCommand(app, diff);
  PatchOptions patch;
  CLI::App* patchCommand = addPatchCommand(app, patch);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, console.out, console.err);
    return code == 0 ? kExitSuccess : kExitUsage;
  }

  try {
    if (createCommand->parsed()) {
      static const std::map<std::string, pak_writer::Compression> kCompression = {
          {"auto", pak_writer::Compression::Auto},
          {"always", pak_writer::Compression::Always},
          {"never", pak_writer::Compression::Never}};
      create.version = static_cast<uint32_t>(format);
      create.compression = kCompression.at(compression);
      return runCreate(create, console);
    }
    if (listCommand->parsed()) return runList(listArchive, json, console);
    if (extractCommand->parsed()) return runExtract(extract, console);
    if (verifyCommand->parsed()) return runVerify(verifyArchive, console);
    if (checkCommand->parsed()) return runCheck(check, console);
    if (diffCommand->parsed()) return runDiff(diff, console);
    if (patchCommand->parsed()) return runPatch(patch, console);
    return runFind(findDirectory, findName, console);
  } catch (const std::bad_alloc&) {
    console.err << "pak: out of memory\n";
    return kExitFailure;
  }
}

}  // namespace pak_tool
