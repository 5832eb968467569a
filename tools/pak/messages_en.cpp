// The tool's words in English (messages.h). Keys are grouped by the
// command that says them; "common." is said by several.
#include "tools/pak/messages.h"

namespace pak_tool {

namespace {

const std::vector<CatalogueEntry> kEnglish = {
    // Every command.
    {"common.warning", "warning: {1}"},
    {"common.out_of_memory", "out of memory"},
    {"common.unexpected_failure", "unexpected failure"},

    {"common.detail", "{1}"},

    // The progress line: "pak: packing 42% 1.2 GiB of 2.9 GiB, 85.3 MiB/s,
    // 21 s left: NAME".
    {"progress.line", "{1} {2}% {3} of {4}"},
    {"progress.rate", ", {1}/s"},
    {"progress.left", ", {1} left"},
    {"progress.bytes", "{1} bytes"},
    {"progress.seconds", "{1} s"},
    {"progress.minutes", "{1} min {2} s"},
    {"progress.hours", "{1} h {2} min"},
    {"stage.packing", "packing"},
    {"stage.writing_index", "writing the index"},
    {"stage.writing_to_disk", "writing to the disk"},
    {"stage.extracting", "extracting"},
    {"stage.checking", "checking"},

    // create
    {"create.always_with_version_0", "version 0 stores every entry plainly: --compress always needs --format 1 or 2"},
    {"create.names_from_unreadable", "-T {1}"},
    {"create.path_not_relative", "{1} {2}: a PATH is relative (to -C DIR), and names the entries below it"},
    {"create.bad_exclude", "--exclude {1}: the pattern {2}"},
    {"create.missing", "{1}: no such file or directory"},
    {"create.dangling_link", "{1}: a symbolic link to nothing"},
    {"create.dangling_link_left_out", "{1}: a symbolic link to nothing, left out"},
    {"create.not_file_or_directory", "{1}: not a file or directory"},
    {"create.bad_name", "{1}: the name {2}"},
    {"create.unsafe_name", "{1}: cannot be an entry name: {2}"},
    {"create.too_large", "{1}: {2} bytes, 2 GiB or more: the launcher cannot open an entry that large"},
    {"create.same_name", "{1} and {2} would have the same name {3}"},
    {"create.differ_in_case", "{1} and {2}: the names differ only in case, and the launcher could open only the first"},
    {"create.note.excluded", "{1}: excluded"},
    {"create.note.link_not_followed", "{1}: a link to a directory, not followed (--follow packs what it points to)"},
    {"create.note.not_file_or_directory", "{1}: not a file or directory, left out"},
    {"create.note.link_back", "{1}: a link back into a directory being packed, not followed again"},
    {"create.note.empty_directory", "{1}: an empty directory, which an archive cannot hold"},
    {"create.note.output_left_out", "{1}: the archive being written, left out"},
    {"create.nothing_written", "nothing written"},
    {"create.no_files", "no files to pack; nothing written"},
    {"create.failed", "{1}; nothing written"},
    {"create.entry_failed", "{1}: {2}; nothing written"},
    {"create.file_shrank", "{1}: changed while being packed: shorter than the {2} bytes it had; nothing written"},
    {"create.file_grew", "{1}: changed while being packed: larger than the {2} bytes it had; nothing written"},
    {"create.cannot_write", "{1}: cannot be written: {2}; nothing written"},
    {"create.out_of_memory", "out of memory; nothing written"},
    {"create.unexpected_failure", "unexpected failure; nothing written"},
    {"create.cancelled", "cancelled; nothing written"},
    {"create.summary_one", "{1}: {2} entry, {3} bytes, version {4}"},
    {"create.summary", "{1}: {2} entries, {3} bytes, version {4}"},

    // list
    {"list.column.size", "size"},
    {"list.column.stored", "stored"},
    {"list.column.kind", "kind"},
    {"list.column.position", "position"},
    {"list.column.name", "name"},
    {"list.kind.zlib", "zlib"},
    {"list.kind.plain", "plain"},
    {"list.problem", "{1}: {2}"},

    // find
    {"find.bad_name", "{1}: the name {2}"},
    {"find.not_a_directory", "{1}: not a directory"},
    {"find.folder_unnamable", "{1}: the path {2}, so the launcher's calls cannot name the folder"},
    {"find.not_found", "not found: no archive in {1} has an entry whose name begins with {2}"},
    {"find.index_does_not_inflate", "{1}: the index does not inflate; the launcher stops here with its error \"{2}\""},
    {"find.index_unreadable",
     "{1}: the index size is 0 or the version unknown; the launcher stops here with an out-of-memory status "
     "(0xC0000017)"},
    {"find.entry_too_large", "{1}: the entry found is too large to inflate"},
    {"find.cannot_read_again", "{1}: the archive cannot be read again: {2}"},
    {"find.entry_does_not_inflate",
     "{1}: the entry found does not inflate; the launcher stops here with its error \"{2}\""},
    {"find.archive", "archive: {1}"},
    {"find.entry", "entry:   {1}"},
    {"find.size_compressed", "size:    {1} bytes, stored compressed in {2} bytes"},
    {"find.size_plain", "size:    {1} bytes, stored plainly"},

    // extract
    {"common.entry", "entry {1} \"{2}\""},
    {"common.nothing_written", "nothing written"},
    {"extract.bad_name", "{1}: the name {2}"},
    {"extract.no_such_entry", "{1}: no such entry"},
    {"extract.bad_exclude", "--exclude {1}: the pattern {2}"},
    {"extract.note.excluded", "{1}: excluded"},
    {"extract.note.kept", "{1}: the file exists, kept"},
    {"extract.refused", "{1} refused: {2}"},
    {"extract.data_problem", "{2}: {1}"},
    {"extract.not_a_folder", "{1} exists and is not a folder (links are not followed)"},
    {"extract.exists_as_folder", "{1} exists as a folder"},
    {"extract.entry_bad", "{2}: {1}; not written"},
    {"extract.cannot_write", "{1}: cannot be written"},
    {"extract.output_part", "{2}: {1}; the output holds a part of it"},
    {"extract.cancelled", "cancelled; the files written so far are kept"},
    {"clash.file_where_folder", "{2} is a file where {3} needs a folder ({1}); {4}"},
    {"clash.one_file", "{2} and {3} would both be written to {1}; {4}"},
    {"clash.launcher_opens_one", "asked for either name, the launcher opens entry {1}"},
    {"clash.launcher_opens_each", "asked for \"{1}\", the launcher opens entry {2}, asked for \"{3}\", entry {4}"},

    // verify
    {"verify.line", "{1}: {2}"},
    {"verify.line_warning", "{1}: warning: {2}"},
    {"verify.entry_problem", "{1}: {2}"},
    {"verify.data_unreadable", "the data cannot be read: {1}"},
    {"verify.extract_refuses_entry", "{2}: pak extract refuses it: {1}"},
    {"verify.extract_refuses", "pak extract refuses {1}"},
    {"verify.shadowed", "{1} can never be opened by its name: the launcher takes {2} first"},
    {"verify.problems_one", "{1} problem"},
    {"verify.problems", "{1} problems"},
    {"verify.warnings_one", "{1} warning"},
    {"verify.warnings", "{1} warnings"},
    {"verify.entries_one", "{1} entry"},
    {"verify.entries", "{1} entries"},
    {"verify.ok", "ok, version {1}, {2}"},
    {"verify.with_warnings", "{1}, {2}"},
    {"verify.strict", "{1} (--strict)"},
    {"verify.plain_one",
     "{1} entry is stored plainly: the format keeps no check value for it, so a changed byte there goes unnoticed; "
     "compare with the data it was made from: pak diff DATA {2}"},
    {"verify.plain",
     "{1} entries are stored plainly: the format keeps no check value for them, so a changed byte there goes "
     "unnoticed; compare with the data it was made from: pak diff DATA {2}"},
    {"verify.cancelled", "cancelled"},

    // The command line.
    {"cli.unknown_command", "unknown command '{1}'; the commands are {2}"},
    {"cli.usage_error", "{1} ('{2}' shows the usage)"},
    {"cli.quiet_and_verbose", "-q and -v contradict each other"},
    {"cli.command_needed", "a command is needed: {1} ('pak help' shows the usage)"},
    {"cli.bad_language", "--lang must be en or ja, not '{1}'"},
    {"cli.bad_format", "--format must be 0, 1 or 2, not '{1}'"},
    {"cli.bad_compression", "--compress must be auto, always or never, not '{1}'"},
    {"cli.bad_level", "--level must be a number from 0 to 9, not '{1}'"},
    {"cli.output_is_stdout", "OUT must be a file: the archive cannot be written to standard output"},
    {"cli.no_path", "no PATH to pack: name files or directories, or give -T FILE"},
    {"cli.null_without_list", "--null describes the -T list, and there is none"},
};

}  // namespace

// Hands out a reference to the one table, with no copy, and it stays valid as long as the program
// runs. The table is a namespace-scope vector filled during static initialisation, so it should
// not be asked for from another source file's static initialiser, which may run earlier.
const std::vector<CatalogueEntry>& englishCatalogue() { return kEnglish; }

}  // namespace pak_tool
