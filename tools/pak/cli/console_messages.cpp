/*
 * Renders messages as text, in the console's language for diagnostics and in English for JSON.
 */
#include "tools/pak/cli/console_messages.h"

namespace pak_tool {

std::string textFor(const Console& console, const std::string& key, const std::vector<std::string>& args) {
  return render(console.language, key, args);
}

void sayError(const Console& console, const Message& message) {
  console.err << "pak: " << render(console.language, message) << '\n';
}

// The message is rendered first and then put into the "common.warning" text, so each language can
// word the warning and place the message in its own way.
void sayWarning(const Console& console, const Message& message) {
  console.err << "pak: " << render(console.language, "common.warning", {render(console.language, message)}) << '\n';
}

std::string englishText(const Message& message) { return render(Language::English, message); }

std::vector<std::string> englishTexts(const std::vector<Message>& messages) {
  std::vector<std::string> texts;
  for (const Message& m : messages) texts.push_back(englishText(m));
  return texts;
}

}  // namespace pak_tool
