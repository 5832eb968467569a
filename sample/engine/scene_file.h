// Reading the scene's file through the data SDK: the loose file or the
// archive entry the launcher itself would read for that name.
#pragma once

#include <string>

namespace scene_file {

// The scene's name as ocd_open takes it (code page 932, `\` between parts).
extern const char kSceneName[];

// A scene file is small: this bounds what a damaged or hostile size makes
// the engine allocate.
constexpr long long kMaxBytes = 64 * 1024;

// The whole file `name` into `bytes`. False when it cannot be opened, is
// larger than kMaxBytes or cannot be read to its end; `why` then holds the
// SDK's reason (ocd_last_error, English) or the engine's own (Japanese),
// code page 932 either way.
bool readWhole(const char* name, std::string& bytes, std::string& why);

}  // namespace scene_file
