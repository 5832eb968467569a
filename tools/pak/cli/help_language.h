// CLI11's own words in the help (headings, the -h and --version lines,
// "REQUIRED") from the catalogue (messages.h), so that a help page is in
// one language. Call useLanguage on the program's App before any option
// or command is added (the commands take the help flag and the option
// group from it), and nameCommandGroup once every command is added.
#pragma once

#include "tools/pak/messages/language.h"

namespace CLI {
class App;
}

namespace pak_tool {

void useLanguage(CLI::App& app, Language language);
void nameCommandGroup(CLI::App& app, Language language);

}  // namespace pak_tool
