/*
 * Settles which language the messages are shown in when the command line has not named one. The
 * environment setting PAK_LANG is tried first, through the same name test that is open to other
 * callers, and the platform's answer about the interface language decides otherwise. Nothing is
 * cached, so each call reads the environment again.
 */
#include "tools/pak/messages/language.h"

#include <cstdlib>

#include "platform/platform.h"

namespace pak_tool {

// The comparison is exact and regards case: "ja" gives Japanese, while "JA", "ja_JP.UTF-8" and the
// empty string give no language. The caller decides what that means; chosenLanguage() goes on to
// its next step.
std::optional<Language> languageNamed(const std::string& name) {
  if (name == "en") return Language::English;
  if (name == "ja") return Language::Japanese;
  return std::nullopt;
}

// Always ends with a language, since the last step has only two outcomes. A front end with its own
// language option must look at that first, because nothing here knows of it.
Language chosenLanguage() {
  const char* setting = std::getenv("PAK_LANG");
  // getenv gives null for an unset variable, and languageNamed() takes a std::string, which must
  // not be built from null. A variable that is set but empty passes this test and then names no
  // language.
  if (setting != nullptr) {
    // A setting that names no language falls through to the system's answer instead of failing:
    // with PAK_LANG=fr on a Japanese system the result is Japanese.
    if (const std::optional<Language> named = languageNamed(setting)) return *named;
  }
  return userInterfaceIsJapanese() ? Language::Japanese : Language::English;
}

// The platform:: qualifier is needed: without it the name would find this very function, which
// would then call itself without end.
bool userInterfaceIsJapanese() { return platform::userInterfaceIsJapanese(); }

}  // namespace pak_tool
