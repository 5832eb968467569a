// The help texts in English (messages.h): what 'pak help' and
// 'pak COMMAND --help' show, the footers and each option's line.
#include "tools/pak/messages/messages.h"

namespace pak_tool {

namespace {

// Each entry pairs a key with its text, and catalogue() appends the whole table after
// englishCatalogue(). Keys must therefore be unique across both: indexOf() keeps the first entry
// of a key, so a repeated one here would never be shown. A key that the Japanese texts lack is
// answered from here, and a key missing here as well is shown as the bare key. Adjacent literals
// join into one text, so a line ends only at a written \n, and a footer's last line has none.
// Backslashes are doubled for C++: "script\\product.ini" shows one. A brace, digit and brace, as
// in {1}, would be read as a placeholder by render().
const std::vector<CatalogueEntry> kEnglishHelp = {
    // CLI11's words (help_language.h), as CLI11 has them.
    {"help.label.usage", "Usage"},
    {"help.label.options_placeholder", "OPTIONS"},
    {"help.label.command_placeholder", "SUBCOMMAND"},
    {"help.label.positionals", "Positionals"},
    {"help.label.required", "REQUIRED"},
    {"help.label.options", "Options"},
    {"help.label.commands", "Subcommands"},
    {"help.help_flag", "Print this help message and exit"},
    {"help.version_flag", "Display program version information and exit"},

    {"help.footer",
     "Options -q (--quiet: errors only), -v (--verbose: each file packed or written, and\n"
     "what is left out) and --lang go before or after the command. 'pak help COMMAND' or\n"
     "'pak COMMAND --help' tells more.\n"
     "\n"
     "Entry names are relative paths with '\\' between components, stored as code page 932\n"
     "bytes, converted from the file names (UTF-8 on Linux, Unicode on Windows, whatever\n"
     "its language) and back by list and extract. Names are shown with every byte a\n"
     "terminal could act on, or that is not text, written as \\xNN (JSON has its own\n"
     "escapes).\n"
     "\n"
     "Messages and help are in English or Japanese: --lang en|ja, else the environment\n"
     "setting PAK_LANG=en|ja, else Japanese when the system's interface language is\n"
     "Japanese.\n"
     "\n"
     "Output is UTF-8 text (on Windows a console gets Unicode, and output redirected to\n"
     "a file or a pipe is UTF-8, as are the PATHs of -T FILE). Results go to standard\n"
     "output, errors and warnings to standard error, each line beginning with 'pak:'.\n"
     "Exit codes: 0 success; 1 a bad archive, a failed check or a failed operation; 2 bad\n"
     "usage."},
    {"help.create.footer",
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
     "OUT is a symbolic link, the file it points to is replaced and the link stays."},
    {"help.list.footer",
     "Columns: size (bytes of the contents), stored (bytes in the archive), kind (zlib:\n"
     "compressed, plain: stored as is), position (where the data begins in the file),\n"
     "name. Entries come in index order, the order in which the launcher compares them.\n"
     "--json prints the same with the stored name's bytes in hex, the index offset and\n"
     "the problems met reading the index; it is printed whenever the file can be read,\n"
     "with the entries read before a fault. Exits 1 when the index cannot be read whole\n"
     "or has a fault (pak verify checks the rest)."},
    {"help.extract.footer",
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
     "after the other in index order, and no files."},
    {"help.verify.footer",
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
     "first. The verdict goes to standard output."},
    {"help.find.footer",
     "Runs the launcher's own lookup: the archives (*.pak) of DIR in their order (by\n"
     "name without regard to case), and in each the first entry whose name begins\n"
     "with NAME without regard to case. Prints the archive and the entry it opens;\n"
     "exits 1 when nothing is found."},
    {"help.check.footer",
     "Shows a game folder as the launcher sees it when started there: the archives\n"
     "(*.pak) in the order it tries them (by name without regard to case), every name\n"
     "it serves and where from, and every archive entry it never serves under its own\n"
     "name, and why. For each name the launcher takes a loose file below the folder\n"
     "first, else the first entry, in that order, whose name begins with the name asked\n"
     "for without regard to case; so an entry a.ini.bak hides a.ini in a later archive.\n"
     "A name is asked for as the launcher asks: \"\\\\\" in it is read as \"\\\", and a loose\n"
     "file is found as Windows finds it (trailing dots and spaces dropped). A *.pak that\n"
     "is not a regular file, or whose name has no code page 932 form, is a fault and is\n"
     "passed over.\n"
     "\n"
     "An entry overridden under its own name (by an earlier archive or by a loose file)\n"
     "is how patches work: shown, no fault. Exits 1 on faults: a damaged archive, an\n"
     "entry hidden by a longer name or by a folder, the same name twice in one archive,\n"
     "archives whose order is left open, a name the launcher's lookup fails on, an\n"
     "archive whose every entry an earlier one hides (a stray copy), and product data\n"
     "the launcher refuses.\n"
     "\n"
     "The product: the launcher ends at once, silently, unless the name value of\n"
     "script\\product.ini equals the identifier it was built with.\n"
     "check reads that identifier from the launcher's version block (--launcher FILE,\n"
     "else the folder's own launcher.exe) or takes it from --product-id, and asks the\n"
     "launcher's own test about the product file the folder serves. A relative\n"
     "--launcher FILE not found in the current folder is looked for in GAMEDIR.\n"
     "\n"
     "The engine: the folder's system.dll must be a DLL of the launcher's kind (32-bit\n"
     "when no launcher is known) that exports ?run@@YGHPAUHINSTANCE__@@HPBD@Z under\n"
     "exactly that name; else the launcher cannot load it, or ends at once, silently."},
    {"help.diff.footer",
     "A and B are archives or game folders, in any mix. An archive serves the names of\n"
     "its entries; a folder serves what the launcher serves when started there: its\n"
     "loose files first, then its archives in the launcher's order (see pak check).\n"
     "So 'pak diff game-1.0 game-1.1' shows what a player gets differently, and\n"
     "'pak diff game data' what a patch made from data would change.\n"
     "\n"
     "What a player gets is compared: a name one side serves is asked of the other\n"
     "side too, which may serve it from an entry whose name begins with it, or from a\n"
     "loose file whose name the file system takes as the same; only another content,\n"
     "or nothing, is a difference. A name spelled in another case (as the launcher\n"
     "folds it) is shown as renamed. Contents are compared byte for byte as the\n"
     "launcher reads them (a compressed entry inflated).\n"
     "\n"
     "--data-only leaves out a folder's own archives and the programs at its top\n"
     "(*.exe, *.dll): 'pak diff --data-only game data-1.1' after a patch says whether\n"
     "the game now serves the new data.\n"
     "\n"
     "Exit codes, as diff's: 0 the same, 1 different, 2 trouble (a side that cannot be\n"
     "read whole, a damaged archive, a content that does not read) or bad usage."},
    {"help.patch.footer",
     "Packs into OUT only the files of the new data (each PATH below -C DIR, with -T,\n"
     "--exclude and --follow, taken as pak create takes them) whose content differs\n"
     "from what the launcher serves for their names in GAMEDIR today, and the files\n"
     "GAMEDIR does not have: 'pak patch 0patch.pak --changed-from game -C data-1.1 .'.\n"
     "Copied into GAMEDIR, the patch then serves the new contents (pak check GAMEDIR\n"
     "shows it). An archive in GAMEDIR with OUT's name is replaced by the patch: the new\n"
     "data is compared with what it serves, and every name it serves that nothing else\n"
     "would serve alike goes into the patch from the new data (carried); the patch is\n"
     "refused when the new data lacks such a name.\n"
     "\n"
     "The launcher takes, for each name, the first archive in the order of their names\n"
     "(without regard to case; digits before letters; '-' and ''' counted only when the\n"
     "rest is equal) holding an entry that begins with the name. So OUT's name must sort\n"
     "ahead of every archive in GAMEDIR holding an entry that matches one of the patch's\n"
     "names; otherwise nothing is written and a name that does is proposed. Also refused:\n"
     "a changed file that GAMEDIR has as a loose file (a loose file wins over every\n"
     "archive: ship it instead), an archive of GAMEDIR that cannot be read whole, and a\n"
     "patch entry that the launcher would also serve for a shorter name it begins with,\n"
     "when the new data lacks that name (when it has it, it is packed unchanged).\n"
     "\n"
     "A patch replaces and adds files; it cannot remove them.\n"
     "\n"
     "The summary counts the files of the new data: 'new' (GAMEDIR serves no such\n"
     "name), 'changed' (GAMEDIR serves other contents for it), 'carried' (the same\n"
     "contents as GAMEDIR serves, packed all the same because a longer name of the\n"
     "patch, such as a.ini.bak for a.ini, would be served for it otherwise) and\n"
     "'unchanged' (the same contents: left out). 'sorts ahead of' names the archive\n"
     "the patch must come before, and so does."},
    {"help.pak", "pak: creates, lists, extracts and verifies PAK archives"},
    {"help.quiet", "Print errors only"},
    {"help.verbose", "Print each file packed or written, and what is left out"},
    {"help.lang", "Language of the messages: en or ja"},
    {"help.create", "Pack files and directory trees into an archive"},
    {"help.create.out", "The archive to write"},
    {"help.create.path", "Files and directories to pack"},
    {"help.create.format", "Archive version: 0, 1 or 2"},
    {"help.create.compress", "Compression of the entries: auto, always or never"},
    {"help.create.level", "zlib level, 0-9"},
    {"help.create.trust_times",
     "When OUT exists, take an entry of it as unchanged when its file has the same size and is older than OUT, "
     "without reading the file (default: read each file and compare)"},
    {"help.list", "List the entries of an archive"},
    {"help.archive", "The archive"},
    {"help.json", "Print JSON for scripts"},
    {"help.extract", "Write entries out as files"},
    {"help.extract.name", "Entries, folders or patterns to write (default: all)"},
    {"help.extract.directory", "Write below DIR (made when missing)"},
    {"help.extract.to_stdout", "Write the contents to standard output"},
    {"help.extract.keep", "Leave existing files as they are"},
    {"help.extract.exclude", "Leave out entries that match PATTERN (repeatable)"},
    {"help.extract.jobs", "Write N entries at once (default: one per core)"},
    {"help.verify", "Check an archive"},
    {"help.verify.strict", "Fail on warnings too"},
    {"help.verify.jobs", "Check N entries at once (default: one per core)"},
    {"help.find", "Show which archive and entry the launcher opens for a name"},
    {"help.find.directory", "Directory whose archives are searched"},
    {"help.find.name", "The name asked for, such as script\\product.ini"},
    {"help.help", "Show the usage of pak or of a command"},
    {"help.help.command", "The command"},
    {"help.input.directory", "Find the PATHs in DIR"},
    {"help.input.files_from", "Read more PATHs from FILE ('-': standard input)"},
    {"help.input.null", "The -T list is separated by NUL bytes"},
    {"help.input.exclude", "Leave out paths that match PATTERN (repeatable)"},
    {"help.input.follow", "Pack what links to directories point to"},
    {"help.input.jobs", "Compress on N threads (default: one per core)"},
    {"help.check", "Show what the launcher serves from a game folder, and from where"},
    {"help.check.folder", "The game folder (where the launcher starts)"},
    {"help.check.launcher", "The launcher whose product identifier the data must name (default: GAMEDIR's launcher.exe)"},
    {"help.check.product_id", "The product identifier the data must name, instead of reading it from a launcher"},
    {"help.diff", "Compare what two archives or game folders serve"},
    {"help.diff.data_only", "Compare only the game's data: leave out a folder's own archives and its programs (*.exe, *.dll)"},
    {"help.diff.side", "An archive or a game folder"},
    {"help.patch", "Pack what changed since a game folder into a patch archive"},
    {"help.patch.out", "The patch archive to write"},
    {"help.patch.path", "Files and directories of the new data"},
    {"help.patch.changed_from", "The game folder the patch is for"},
    {"help.patch.dry_run", "Show what would be packed; write nothing"},
    {"help.patch.format", "Archive version: 0, 1 or 2 (default 2)"},
    {"help.patch.compress", "Compression of the entries (default auto)"},
    {"help.patch.level", "zlib level (default 6)"},
    // brand
    {"help.brand", "Make a launcher of the kit your own: your product identifier, icon and version block"},
    {"help.brand.launcher", "The launcher to start from (the kit's launcher.exe); never changed"},
    {"help.brand.out", "The new launcher to write"},
    {"help.brand.product_id", "The product identifier the new launcher accepts (ASCII letters, digits and _ . + -)"},
    {"help.brand.icon", "The program's icon: an .ico file as it is, or a PNG picture drawn at the sizes Windows shows"},
    {"help.brand.name", "The product's name (ProductName; also FileDescription unless --description is given)"},
    {"help.brand.company", "The company (CompanyName)"},
    {"help.brand.version", "The version: the file and product version numbers and texts"},
    {"help.brand.copyright", "The copyright line (LegalCopyright)"},
    {"help.brand.description", "The description Explorer shows (FileDescription)"},
    {"help.brand.footer",
     "Writes OUT: LAUNCHER with the product identifier ID, which the new launcher\n"
     "accepts in script\\product.ini (and pak check --launcher OUT reads), and the\n"
     "icon and texts given, in both icon groups and in the version block (language\n"
     "1041 kept): 'pak brand launcher.exe mygame.exe --product-id MYGAME --icon\n"
     "my.png --name \"My Game\" --version 1.2'. LAUNCHER is never changed; OUT is\n"
     "written whole or not at all. OUT is unsigned: sign it with your own\n"
     "certificate (signtool sign /fd SHA256 ...) after branding it, never before.\n"
     "\n"
     "Exit codes: 0 written, 1 the launcher or the icon refused or OUT not written,\n"
     "2 bad usage."},
};

}  // namespace

// Returns a reference to the one table, not a copy. catalogue() takes begin() and end() from two
// separate calls, and these form a valid range only because both calls give the same vector. The
// table is a namespace-scope object built during static initialization, so code that runs earlier,
// such as another file's static initializer, must not ask for it: catalogue() would keep whatever
// it copied then for the rest of the run.
const std::vector<CatalogueEntry>& englishHelp() { return kEnglishHelp; }

}  // namespace pak_tool
