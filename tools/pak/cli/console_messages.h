// The command line's way of saying a Message (messages.h): in the
// console's language, on its error stream, one line beginning with
// "pak: " as every diagnostic of the tool does.
#pragma once

#include <string>
#include <vector>

#include "tools/pak/cli/commands.h"
#include "tools/pak/messages/messages.h"

namespace pak_tool {

// The text of `key` in the console's language.
std::string textFor(const Console& console, const std::string& key, const std::vector<std::string>& args = {});

// "pak: TEXT" on the error stream.
void sayError(const Console& console, const Message& message);
// "pak: warning: TEXT" on the error stream.
void sayWarning(const Console& console, const Message& message);

// The sentences of a JSON document: English whatever the console's
// language, as JSON is for scripts.
std::string englishText(const Message& message);
std::vector<std::string> englishTexts(const std::vector<Message>& messages);

}  // namespace pak_tool
