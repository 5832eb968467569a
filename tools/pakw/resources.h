// pakw's resources (pakw.rc) in the chosen language: strings, the menu and
// the dialogs are each looked up by language id (FindResourceExW), so the
// choice does not depend on the thread's locale or the ANSI code page. A
// resource missing in that language is taken in English.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

namespace pakw {

class Resources {
 public:
  Resources(HINSTANCE instance, LANGID language) : instance_(instance), language_(language) {}

  HINSTANCE instance() const { return instance_; }
  LANGID language() const { return language_; }

  // String `id` of the string table; empty when there is none.
  std::wstring string(UINT id) const;
  // String `id` with %1, %2 ... replaced by `arguments` in order of their
  // number (FormatMessage), so a translation places them where its sentence
  // needs them.
  std::wstring format(UINT id, std::initializer_list<std::wstring> arguments) const;

  HMENU menu(UINT id) const;
  INT_PTR dialog(UINT id, HWND parent, DLGPROC procedure, LPARAM parameter) const;
  HWND modelessDialog(UINT id, HWND parent, DLGPROC procedure, LPARAM parameter) const;

  // MessageBoxExW in the chosen language; gives the button pressed.
  int messageBox(HWND parent, const std::wstring& text, const std::wstring& caption, UINT flags) const;

 private:
  const void* find(LPCWSTR type, LPCWSTR name) const;

  HINSTANCE instance_;
  LANGID language_;
};

}  // namespace pakw
