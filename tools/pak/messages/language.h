// The language pak speaks: English or Japanese. Every front end (the
// command line, a window) chooses it the same way:
//   1. what the user asked for on its own command line (pak --lang);
//   2. the environment setting PAK_LANG=en|ja;
//   3. the user's interface language: Japanese when it is Japanese
//      (Windows: the primary language of GetUserDefaultUILanguage();
//      POSIX: the first non-empty of LC_ALL, LC_MESSAGES and LANG begins
//      with "ja"), English otherwise.
// A PAK_LANG that names neither language is passed over, as a LANG naming
// a locale nobody has is; a bad --lang is the front end's usage error.
#pragma once

#include <optional>
#include <string>

namespace pak_tool {

enum class Language { English, Japanese };

// "en" or "ja" as a language; anything else: none.
std::optional<Language> languageNamed(const std::string& name);

// Steps 2 and 3 above, from this process's environment and system.
Language chosenLanguage();

// Step 3 alone: the platform's answer (platform::userInterfaceIsJapanese).
bool userInterfaceIsJapanese();

}  // namespace pak_tool
