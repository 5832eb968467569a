// OCFile::open: opening a file by name.
//
// One call runs attempts until one opens a stream or the user gives up:
//   plain attempt     the loose file when the name exists (or the mode is of
//                     the write class); otherwise the archives of the current
//                     directory and, unless the mode has the bit of value 8,
//                     of the search directories (file_settings.h);
//   wildcard attempt  a name holding `*` opens the first file that matches
//                     it, directories passed over; when none matches, the
//                     archives are searched for the text before the `*`.
// After a failed attempt the failure dialog asks Abort (throw), Retry (one
// more attempt) or Ignore (result 0). A read-class open with
// silentReadFailures set skips the dialog and fails at once.
#include <cstring>

#include "error/oc_error_exception.h"
#include "file/file_settings.h"
#include "file/oc_file.h"
#include "file/pak_lookup.h"
#include "file/path_helpers.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "text/text_helpers.h"

namespace {

struct OpenMode {
  const char* streamMode;      // for fopen
  bool writeClass;             // creates the file; never searches archives
  bool skipSearchDirectories;  // the bit of value 8
};

OpenMode openModeOf(int mode) {
  OpenMode result{"rb", false, (mode & 8) != 0};
  switch (mode & 3) {
    case 1:
      result.streamMode = "w+b";
      result.writeClass = true;
      break;
    case 2:
      result.streamMode = "a+b";
      result.writeClass = true;
      break;
    default:
      break;
  }
  return result;
}

// The first byte of the last backslash character of `text`, or null. A
// trail byte 0x5C of a double-byte character is no backslash.
const char* lastBackslash(const char* text) {
  const char* last = nullptr;
  for (const char* p = text; *p != '\0'; p = platform::charNext(p)) {
    if (*p == '\\') last = p;
  }
  return last;
}

// Opens the loose file `name` (the caller's text), first creating its
// directories when they are missing. Only backslashes separate the
// directory part.
void openLooseFile(OCFile& file, const char* name, const OpenMode& mode) {
  if (const char* cut = lastBackslash(name)) {
    if (cut != name) {
      OCString directory;
      directory.assign(name, static_cast<int32_t>(cut - name));
      const uint32_t attributes = platform::fileSystem().fileAttributes(directory.text());
      if (attributes == platform::kInvalidFileAttributes || attributes == 0) {
        createDirectories(directory.text());
      }
    }
  }
  file.name.assign(name);
  file.handle = platform::fileSystem().openStream(name, mode.streamMode);
  file.inArchive = 0;
  file.dataOffset = 0;
  file.compressed = 0;
}

// The archives of the working folder, then of each search directory until
// one holds `text`. The working folder is named as the host holds it, so a
// folder whose path has a character code page 932 lacks is searched too;
// one too long for the launcher's 512-byte buffer is not searched.
void searchArchives(OCFile& file, const char* text, const OpenMode& mode) {
  platform::HostPath folder;
  int found = workingFolderForLookup(&folder) ? findInArchivesOfFolder(file, folder, text) : 0;
  if (mode.skipSearchDirectories) return;
  const std::vector<OCString>& directories = fileSettings::searchDirectories;
  for (size_t i = 0; found == 0 && i < directories.size(); ++i) {
    found = findInArchives(file, directories[i].text(), text);
  }
}

void plainAttempt(OCFile& file, const char* name, const OpenMode& mode) {
  const uint32_t attributes = platform::fileSystem().fileAttributes(name);
  if ((attributes != platform::kInvalidFileAttributes && attributes != 0) || mode.writeClass) {
    openLooseFile(file, name, mode);
  } else {
    searchArchives(file, name, mode);
  }
}

// `star` is the first `*` of file.path at or after its cursor.
void wildcardAttempt(OCFile& file, const char* star, const OpenMode& mode) {
  file.path.setCursor(static_cast<int32_t>(star - file.path.text()));

  bool matched = false;
  platform::FileSystem& files = platform::fileSystem();
  platform::DirectoryEntry found;
  if (const std::unique_ptr<platform::FolderListing> listing = files.list(file.path.text(), &found)) {
    do {
      if (found.attributes & platform::kAttributeDirectory) continue;
      // The directory part of the pattern, then the name found. A pattern
      // without any directory part names files of the current directory.
      OCString composed;
      const char* pattern = file.path.text();
      const char* cut = lastBackslash(pattern);
      if (cut == nullptr) {
        composed.assign(found.name);
      } else {
        composed.assign(pattern, endsWithSeparator(pattern) ? -1 : static_cast<int32_t>(cut - pattern));
        composed.appendFormat("\\%s", found.name);
      }
      file.path.assign(composed);
      file.name.assign(composed);
      file.handle = files.openStream(file.path.text(), mode.streamMode);
      file.inArchive = 0;
      file.dataOffset = 0;
      file.compressed = 0;
      matched = true;  // only the first file is tried, opened or not
      break;
    } while (listing->next(&found));
  }
  if (matched) return;

  // Nothing matched: the archives are searched for the text before the `*`.
  file.path.erase(0, -1);
  const OCString before(file.path.text());
  searchArchives(file, before.text(), mode);
}

// Sets path to the requested name with every `/` turned into `\`, its
// cursor at the start.
void preparePath(OCFile& file, const char* name) {
  file.path.assign(name);
  replaceAll(file.path, "/", "\\");
  file.path.cursorToStart();
}

// The `*` that makes the next attempt a wildcard attempt, or null.
const char* wildcardIn(const OCString& path) {
  if (path.cursor() == nullptr) return nullptr;
  return platform::findChar(path.cursor(), '*');
}

// After a failed attempt at `requested`: the failure dialog, unless a
// read-class open is to fail silently. True when the user asks for another
// attempt (Retry); false after Ignore or when no box could be shown; throws
// after Abort. `hostPath`, when given, is the path the dialog shows, as the
// host holds it.
bool retryAfterFailure(const char* requested, const platform::HostPath* hostPath, const OpenMode& mode) {
  if (fileSettings::silentReadFailures != 0 && !mode.writeClass) return false;
  const unsigned style = platform::kMbAbortRetryIgnore | platform::kMbTopmost;
  int answer = 0;
  if (hostPath != nullptr) {
    answer = platform::messageBoxWithPath(fileSettings::dialogOwner, "ファイル ", *hostPath, " が開けません。",
                                          "ファイルエラー", style);
  } else {
    OCString message;
    message.format("ファイル %s が開けません。", requested);
    answer = platform::messageBox(fileSettings::dialogOwner, message.text(), "ファイルエラー", style);
  }
  if (answer == platform::kIdAbort) {
    // The error carries the last-error code as the dialog left it.
    const uint32_t lastError = platform::lastError();
    OCString failure;
    failure.format("ファイル %s が開けませんでした。", requested);
    platform::setLastError(lastError);
    throw OCErrorException(failure.text());
  }
  return answer == platform::kIdRetry;
}

}  // namespace

int OCFile::open(const char* name, int mode) {
  // The caller's text, kept apart first: it may point into this object's
  // own strings, which close() and the archive search release.
  const OCString requested(name != nullptr ? name : "");
  const char* requestedText = requested.text();
  close();
  const OpenMode openMode = openModeOf(mode);
  inMemory = 0;
  preparePath(*this, requestedText);
  const bool requestHasWildcard = wildcardIn(path) != nullptr;

  for (;;) {
    if (const char* star = wildcardIn(path)) {
      wildcardAttempt(*this, star, openMode);
    } else {
      plainAttempt(*this, requestedText, openMode);
    }
    if (handle != nullptr) break;
    if (!retryAfterFailure(requestedText, nullptr, openMode)) break;
    // A wildcard name is looked for again as it was asked for: the failed
    // attempt has cut or replaced the pattern in path.
    if (requestHasWildcard) preparePath(*this, requestedText);
  }

  position = 0;
  return handle != nullptr ? 1 : 0;
}

// The archive lookup's open of an archive it listed: OCFile::open(path, 0)
// for a path that lies in a folder named as the host holds it. The plain
// attempt, with the host path for the system calls, the code page 932
// spelling for the object's path and name, the Abort error, the archive
// search of a path that has vanished since it was listed and the dialog
// (which shows the host path where that spelling misses a character).
int openArchiveFile(OCFile& file, const ArchiveFile& archive) {
  const OCString shown(archive.shown.text() != nullptr ? archive.shown.text() : "");
  file.close();
  const OpenMode mode = openModeOf(0);
  file.inMemory = 0;
  preparePath(file, shown.text());
  for (;;) {
    platform::FileSystem& files = platform::fileSystem();
    const uint32_t attributes = files.fileAttributes(archive.path);
    if (attributes != platform::kInvalidFileAttributes && attributes != 0) {
      file.name.assign(shown);
      file.handle = files.openStream(archive.path, mode.streamMode);
      file.inArchive = 0;
      file.dataOffset = 0;
      file.compressed = 0;
    } else {
      searchArchives(file, shown.text(), mode);
    }
    if (file.handle != nullptr) break;
    if (!retryAfterFailure(shown.text(), archive.shownIsExact ? nullptr : &archive.path, mode)) break;
  }
  file.position = 0;
  return file.handle != nullptr ? 1 : 0;
}
