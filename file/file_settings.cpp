/*
 * Start-up state: failures show the dialog, ownerless, with no extra directories.
 */
#include "file/file_settings.h"

namespace fileSettings {

int silentReadFailures = 0;
platform::WindowHandle dialogOwner = nullptr;
std::vector<OCString> searchDirectories;

}  // namespace fileSettings
