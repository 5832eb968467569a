// The options that say which files `pak create` and `pak patch` take and
// how they are packed on the threads, the same in both commands.
#pragma once

#include "tools/pak/cli/commands.h"

namespace CLI {
class App;
}

namespace pak_tool {

// -C DIR, -T/--files-from FILE, --null, --exclude PATTERN, --follow and
// -j/--jobs N on `command`, filling `options`; their help in `language`.
void addInputOptions(CLI::App& command, CreateOptions& options, Language language = Language::English);

}  // namespace pak_tool
