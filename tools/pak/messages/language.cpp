#include "tools/pak/messages/language.h"

#include <cstdlib>

namespace pak_tool {

std::optional<Language> languageNamed(const std::string& name) {
  if (name == "en") return Language::English;
  if (name == "ja") return Language::Japanese;
  return std::nullopt;
}

Language chosenLanguage() {
  const char* setting = std::getenv("PAK_LANG");
  if (setting != nullptr) {
    if (const std::optional<Language> named = languageNamed(setting)) return *named;
  }
  return userInterfaceIsJapanese() ? Language::Japanese : Language::English;
}

bool localeIsJapanese(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    return value[0] == 'j' && value[1] == 'a';
  }
  return false;
}

}  // namespace pak_tool
