/*
 * Ties each command-line option to a field of the caller's CreateOptions, which CLI11 fills later,
 * when it parses.
 */
#include "tools/pak/input_options.h"

#include <CLI/CLI.hpp>

namespace pak_tool {

// CLI11 keeps references to these fields, so `options` must outlive the parse of `command`.
void addInputOptions(CLI::App& command, CreateOptions& options) {
  command.add_option("-C", options.directory, "Find the PATHs in DIR")->option_text("DIR");
  command.add_option("-T,--files-from", options.namesFrom, "Read more PATHs from FILE ('-': standard input)")
      ->option_text("FILE");
  command.add_flag("--null", options.nullSeparated, "The -T list is separated by NUL bytes");
  command.add_option("--exclude", options.excludes, "Leave out paths that match PATTERN (repeatable)")
      ->option_text("PATTERN");
  command.add_flag("--follow", options.follow, "Pack what links to directories point to");
  // "-j 0" fails the parse; without -j the field keeps its initial value.
  command.add_option("-j,--jobs", options.threads, "Compress on N threads (default: one per core)")
      ->check(CLI::PositiveNumber)
      ->option_text("N");
}

}  // namespace pak_tool
