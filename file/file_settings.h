// The three process-wide settings that steer OCFile::open.
//
// The program never changes them: it searches the archives of the current
// directory only and shows the failure dialog, without an owner window, for
// every open that fails. Tests and tools may set them; nothing locks them.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "text/oc_string.h"

namespace fileSettings {

// Not 0: a read-class open that fails returns 0 without the dialog. A
// write-class open still shows it.
extern int silentReadFailures;

// Owner window of the failure dialog; null for none.
extern platform::WindowHandle dialogOwner;

// Directories whose archives are searched, in this order, after those of
// the current directory (unless the open's mode has the bit of value 8).
extern std::vector<OCString> searchDirectories;

// Read failures silenced for the life of the object, the setting put back
// afterwards: for callers that search the archives on a player's or a
// tool's behalf and report a failure themselves, where the dialog would
// stop them (its Ignore is what silencing gives).
class SilencedReadFailures {
 public:
  SilencedReadFailures() : saved_(silentReadFailures) { silentReadFailures = 1; }
  ~SilencedReadFailures() { silentReadFailures = saved_; }
  SilencedReadFailures(const SilencedReadFailures&) = delete;
  SilencedReadFailures& operator=(const SilencedReadFailures&) = delete;

 private:
  int saved_;
};

}  // namespace fileSettings
