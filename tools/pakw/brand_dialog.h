// File > Make my launcher...: the dialog of `pak brand` (brand_launcher.h).
// The maker names the kit's launcher, the new file, the product identifier
// and, as they wish, an icon (.ico or .png), the name, company, version,
// copyright and description; Make writes the new launcher with the same
// operation as the command line. A refusal is shown in pak's own words and
// the dialog stays, with what was typed; a launcher written is told with
// the reminder that it is unsigned.
#pragma once

#include <windows.h>

#include "tools/pakw/resources.h"
#include "tools/pakw/ui_language.h"

namespace pakw {

// Modal. `suggestedLauncher`: the path the launcher's box starts with
// (the kit's launcher.exe beside pakw.exe, when there is one).
void makeMyLauncher(HWND parent, const Resources& resources, Language language, const std::wstring& suggestedLauncher);

// The launcher.exe in pakw.exe's own folder, or empty when there is none.
std::wstring kitLauncherBesidePakw();

}  // namespace pakw
