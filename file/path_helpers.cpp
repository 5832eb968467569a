#include "file/path_helpers.h"

#include "platform/file_system.h"
#include "platform/platform.h"
#include "text/oc_string.h"
#include "text/text_helpers.h"

namespace {

// The attribute query: anything but the invalid value means the path is
// there (a directory, and the value 0, included).
int attributesSayExists(const char* path) {
  return platform::fileSystem().fileAttributes(path) != platform::kInvalidFileAttributes ? 1 : 0;
}

}  // namespace

int pathExists(const char* path) {
  if (path == nullptr) return 0;
  OCString copy(path);
  if (charAtCursor(copy) == '\\') return attributesSayExists(path);

  copy.cursorToNextChar();
  if (charAtCursor(copy) != ':') return attributesSayExists(path);

  // A drive path: the volume named by its first three characters must
  // answer before the path itself is asked about.
  copy.cursorToNextChar();
  copy.cursorToNextChar();
  copy.erase(0, -1);
  if (!platform::fileSystem().probeVolume(copy.text())) return 0;
  return attributesSayExists(path);
}

int endsWithSeparator(const char* path) {
  if (path == nullptr) return 0;
  OCString copy(path);
  copy.cursorToLastChar();
  return charAtCursor(copy) == '\\' ? 1 : 0;
}

int isAbsolutePath(const char* path) {
  if (path == nullptr) return 0;
  OCString copy(path);
  if (charAtCursor(copy) == '\\') return 1;
  copy.cursorToNextChar();
  return charAtCursor(copy) == ':' ? 1 : 0;
}

void createDirectories(const char* path) {
  if (path == nullptr) return;
  OCString rest(path);
  OCString component;
  OCString accumulated;
  while (nextToken(rest, component, "\\", 0) != nullptr) {
    accumulated.append(component.text());
    if (!isAbsolutePath(component.text())) platform::fileSystem().createDirectory(accumulated.text());
    accumulated.append("\\");
  }
}
