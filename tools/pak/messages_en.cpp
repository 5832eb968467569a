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

const std::vector<CatalogueEntry>& englishCatalogue() { return kEnglish; }

}  // namespace pak_tool
