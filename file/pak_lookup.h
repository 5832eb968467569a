// Finding a file inside the PAK archives ("*.pak") of one directory.
//
// The archives are read afresh on every call (nothing is cached): the
// directory is listed, the archives are ordered by name without regard to
// case (the user locale's ordering, lstrcmpiA), and each is opened and its
// index scanned until an entry's name begins with the requested name (see
// pak_name_match.h). The caller's OCFile is then left open on that entry:
// a plainly stored entry is read straight from the archive's stream, a
// compressed one is inflated whole into a buffer the file owns. The format
// itself is described in pak_format.h.
//
// Archives are outside data. A damaged one never makes the lookup read
// outside the file or the inflated index: an index whose entries run past
// the end of the file (version 0) or of the inflated index (versions 1, 2)
// ends the scan of that archive as a miss, and a name length larger than
// the bytes left is neither allocated nor read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/oc_file.h"
#include "file/pak_format.h"
#include "platform/platform.h"

// The archive header as read (the fields of pak::HeaderFields). Fields the
// version does not carry, or that the file did not deliver, are 0.
class OCPakHeader : public pak::HeaderFields {
 public:
  OCPakHeader();
  virtual ~OCPakHeader();

  // Reads the header at the file's position, field by field in file order
  // (pak::transferHeader): the version, then the fields its layout has
  // (entryCount in version 0; entryCount, indexSize and packedIndexSize in
  // version 1; those, extraValue and extraBlock in version 2); nothing
  // more for a version the format does not know. Short reads leave zeros.
  void readFrom(OCFile& file);
};

// Looks for `name` (null: the empty name, which matches the first entry
// read) in the archives of `directory` (with or without one trailing `\`).
// A doubled backslash in the name counts as one; `/` is not a separator.
//
// Result 1: `file` is open on the entry found (Stored entry or Inflated
// entry), its name the entry's name as stored, its path the archive's, its
// entry record the entry; open() sets the position to 0 afterwards. Result
// 0: nothing found; `file` is closed, or untouched when no archive was
// tried (the directory is missing or holds none).
//
// Each archive is opened with file.open(path, 0), so an archive that cannot
// be opened goes through the failure dialog and, when that gives up, reads
// as empty.
//
// Throws, leaving `file` open on the archive at fault:
//   - OCErrorException "データ解凍に失敗しました。" when an index or the
//     entry found cannot be inflated (later archives are not tried);
//   - kStatusNoMemory (memory_block.h) when the pages for an index cannot be
//     committed, which includes an indexSize of 0 and every version above 2;
//   - std::bad_alloc when the buffer of a compressed entry cannot be had, an
//     entry of 2 GiB or more included.
int findInArchives(OCFile& file, const char* directory, const char* name);

// findInArchives up to the entry found, without opening it: on 1, `file` is
// open on the archive that holds it, with the entry in its record
// (file.entry) and the archive's header in `header`; nothing is positioned
// or inflated. For tools that show what the lookup finds without holding a
// large entry in memory (pak find). Throws as findInArchives does, but
// never for the entry found.
int locateInArchives(OCFile& file, const char* directory, const char* name, OCPakHeader& header);

// The paths of the archives of `directory` (with or without one trailing
// `\`), in the order findInArchives tries them; none when the directory is
// missing.
std::vector<OCString> archivesOf(const char* directory);

// ---- Folders named as the host holds them ------------------------------------
//
// The working folder's path is the host's text (platform.h, HostPath) and
// may hold characters code page 932 lacks; only the archives' file names in
// it are code page 932. These calls are the ones above for such a folder;
// the code page 932 forms above lead to them.

// One archive of a folder: the path that opens it, and its code page 932
// spelling for the file's path and for messages (the folder as
// shown932FromHostPath spells it, a backslash, the file name). Where that
// spelling misses a character of the folder's path, the failure dialog
// shows the host's path instead.
struct ArchiveFile {
  platform::HostPath path;
  OCString shown;
  bool shownIsExact = true;
};

// The working folder as the launcher's lookup searches it: false when it
// cannot be asked or when it is longer than the launcher's buffer of 512
// bytes (measured as its code page 932 spelling), whose search then finds
// nothing.
bool workingFolderForLookup(platform::HostPath* folder);

// findInArchives and locateInArchives over the archives of `folder`.
int findInArchivesOfFolder(OCFile& file, const platform::HostPath& folder, const char* name);
int locateInArchivesOfFolder(OCFile& file, const platform::HostPath& folder, const char* name, OCPakHeader& header);

// archivesOf for `folder`.
std::vector<ArchiveFile> archiveFilesOf(const platform::HostPath& folder);

// Opens an archive of the lookup for reading, as file.open(path, 0) opens a
// loose file (the failure dialog included, which shows the path as the host
// holds it; Abort throws OCErrorException with its code page 932
// spelling). file.path and file.name become archive.shown. 1 when open.
int openArchiveFile(OCFile& file, const ArchiveFile& archive);

// The file name (code page 932) of the archive of `folder` that `file`
// stands on after a lookup there (its path as the lookup recorded it);
// empty when the path is not one of that folder's archives.
std::string archiveFileNameOf(const OCFile& file, const platform::HostPath& folder);

// The text the lookup matches entry names against when asked for `name`
// (null: empty): every doubled backslash taken as one, left to right, so
// `x\\\y` (three) gives `x\\y` (two); `/` stays as it is. For tools that
// answer as the lookup does without running it.
OCString archiveRequest(const char* name);
