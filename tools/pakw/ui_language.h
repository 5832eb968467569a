// The language pakw speaks is the pak tool's (tools/pak/language.h):
// `--lang en|ja` on pakw's command line, else pak's own rule (PAK_LANG,
// then the user's interface language), so that the window and pak's
// messages in it never disagree. A --lang that names neither language is
// passed over, so that the next rule decides.
//
// The resources are then chosen by this language explicitly (resources.h),
// never by the ANSI code page or the thread's locale.
#pragma once

#include <optional>
#include <string>

#include "tools/pak/messages/language.h"

namespace pakw {

using Language = pak_tool::Language;

// "en" or "ja", as written after --lang.
std::optional<Language> parseLanguage(const std::wstring& text);

// `argument`: the value of --lang, if given.
Language chooseLanguage(const std::optional<std::wstring>& argument);

// The resources' language id of `language`.
unsigned short resourceLanguage(Language language);

}  // namespace pakw
