// The language pakw speaks: Japanese where the user's Windows shows its
// own texts in Japanese, English elsewhere. `--lang en|ja` on the command
// line, then the environment variable PAK_LANG=en|ja, override that, as
// they do for the pak command line. A value that names neither language is
// passed over, so that the next rule decides.
//
// The resources are then chosen by this language explicitly (resources.h),
// never by the ANSI code page or the thread's locale.
#pragma once

#include <optional>
#include <string>

namespace pakw {

enum class Language { English, Japanese };

// "en" or "ja", as written in --lang and PAK_LANG.
std::optional<Language> parseLanguage(const std::wstring& text);

// `argument`: the value of --lang, if given; `environment`: PAK_LANG, if
// set; `userUiLanguage`: GetUserDefaultUILanguage().
Language chooseLanguage(const std::optional<std::wstring>& argument, const std::optional<std::wstring>& environment,
                        unsigned short userUiLanguage);

// The resources' language id of `language`.
unsigned short resourceLanguage(Language language);

}  // namespace pakw
