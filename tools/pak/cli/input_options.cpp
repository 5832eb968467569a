/*
 * Registers the options that choose and read input files on a command, binding each to a field of
 * the caller's CreateOptions.
 */
#include "tools/pak/cli/input_options.h"

#include <CLI/CLI.hpp>

#include "tools/pak/messages/messages.h"

namespace pak_tool {

// `options` must outlive the parse, which writes through these bindings; `language` is needed only
// during this call, as the help texts are rendered at once.
void addInputOptions(CLI::App& command, CreateOptions& options, Language language) {
  const auto help = [&](const char* key) { return render(language, key); };
  command.add_option("-C", options.directory, help("help.input.directory"))->option_text("DIR");
  command.add_option("-T,--files-from", options.namesFrom, help("help.input.files_from"))
      ->option_text("FILE");
  command.add_flag("--null", options.nullSeparated, help("help.input.null"));
  command.add_option("--exclude", options.excludes, help("help.input.exclude"))
      ->option_text("PATTERN");
  command.add_flag("--follow", options.follow, help("help.input.follow"));
  command.add_option("-j,--jobs", options.threads, help("help.input.jobs"))
      ->check(CLI::PositiveNumber)
      ->option_text("N");
}

}  // namespace pak_tool
