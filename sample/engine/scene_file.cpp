#include "scene_file.h"

// The static library: the engine ships no DLL of the SDK.
#ifndef OCD_STATIC
#define OCD_STATIC
#endif
#include <ocdata.h>

namespace scene_file {
namespace {

// Closes the handle on every way out.
struct Handle {
  ocd_file* file;
  ~Handle() { ocd_close(file); }
};

}  // namespace

const char kSceneName[] = "script\\scene.ini";

bool readWhole(const char* name, std::string& bytes, std::string& why) {
  bytes.clear();
  // Every line the game shows is Japanese, whatever the player's Windows
  // speaks: so are the SDK's reasons it quotes.
  ocd_set_language(OCD_LANGUAGE_JAPANESE);
  Handle handle{ocd_open(name)};
  if (handle.file == nullptr) {
    why = ocd_last_error();
    return false;
  }
  const long long size = ocd_size(handle.file);
  if (size < 0 || size > kMaxBytes) {
    why = "ファイルが " + std::to_string(kMaxBytes) + " バイトを超えています。";
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t got = ocd_read(handle.file, &bytes[done], bytes.size() - done);
    if (got == 0) {
      const std::string reason = ocd_last_error();
      why = reason.empty() ? "ファイルが途中で終わっています。" : reason;
      return false;
    }
    done += got;
  }
  return true;
}

}  // namespace scene_file
