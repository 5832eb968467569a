/*
 * Maps a --lang value to a language, falling back to pak's own choice, and a language to its
 * Windows resource id.
 */
#include "tools/pakw/ui_language.h"

#include <windows.h>

namespace pakw {

std::optional<Language> parseLanguage(const std::wstring& text) {
  // The match is exact, so "JA" or "ja_JP" yields nullopt.
  if (text == L"en") return Language::English;
  if (text == L"ja") return Language::Japanese;
  return std::nullopt;
}

Language chooseLanguage(const std::optional<std::wstring>& argument) {
  if (argument) {
    if (std::optional<Language> chosen = parseLanguage(*argument)) return *chosen;
  }
  return pak_tool::chosenLanguage();
}

unsigned short resourceLanguage(Language language) {
  // Japanese gives 0x0411; any other value gives US English, 0x0409.
  return language == Language::Japanese ? MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)
                                        : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

}  // namespace pakw
