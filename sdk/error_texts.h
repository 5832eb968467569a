// The reasons the SDK gives (ocd_last_error), one text per OCD_E_ code in
// English and in Japanese, and the choice between them.
#pragma once

#include <string>

namespace ocdata {

// The text of `code` in the language set by ocd_set_language (the user's
// interface language unless set), with `detail` (a path or a name, code
// page 932) after it when not empty. "" for OCD_OK. Code page 932 text.
std::string errorText(int code, const std::string& detail);

// ocd_set_language: OCD_LANGUAGE_USER, _ENGLISH or _JAPANESE; returns the
// previous setting.
int setLanguage(int language);

// True when the texts are Japanese now.
bool japaneseTexts();

}  // namespace ocdata
