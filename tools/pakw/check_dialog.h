// The outcome of File > Check game folder: the verdict in words beside a
// sign (a warning when the launcher would meet problems), the product's
// sentence whole, and the findings as the window's own lists: the archives
// in the order the launcher tries them, and every name with where it is
// served from (or, for an entry never served under its name, why), the
// problems marked and first, sortable by a click on a column and filtered
// by the box above. The dialog can be resized.
#pragma once

#include <windows.h>

#include <string>

#include "tools/pakw/dialogs.h"
#include "tools/pakw/pak_operations.h"
#include "tools/pakw/resources.h"

namespace pakw {

void showCheck(HWND parent, const Resources& resources, const std::wstring& headline, const CheckView& view,
               ReportIcon icon);

}  // namespace pakw
