/*
 * Turns a failed call's error number into a Message that holds only a catalogue key, leaving the
 * words to whoever renders it. Both public functions search a fixed table through one shared
 * lookup, and the numberings stay in separate tables because the same number means different
 * things in each. A number without a row gives an empty optional, which callers must test before
 * use. A new row needs a text under its key in the catalogues, or render() shows the bare key.
 */
#include "tools/pak/messages/system_errors.h"

#include <cerrno>

namespace pak_tool {

namespace {

// 64 bits hold both an int errno value and any unsigned 32-bit Win32 code unchanged, so one row
// type serves both tables.
struct Known {
  int64_t code;
  const char* key;
};

// Scans from the top and returns the first match, so the order of rows matters only if two share a
// code. For Win32 code 32 it passes seven rows and stops at the eighth,
// system.win32.sharing_violation.
std::optional<Message> find(const Known* table, size_t count, int64_t code) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].code == code) return Message{table[i].key};
  }
  return std::nullopt;
}

// Every value the C runtime of each host defines (mingw's lacks some).
const Known kErrno[] = {
    {ENOENT, "system.errno.enoent"},
    {EACCES, "system.errno.eacces"},
    {EPERM, "system.errno.eperm"},
    {EEXIST, "system.errno.eexist"},
    {ENOTDIR, "system.errno.enotdir"},
    {EISDIR, "system.errno.eisdir"},
    {ENOSPC, "system.errno.enospc"},
    {EROFS, "system.errno.erofs"},
    {EBUSY, "system.errno.ebusy"},
    {EMFILE, "system.errno.emfile"},
    {ENAMETOOLONG, "system.errno.enametoolong"},
    {EIO, "system.errno.eio"},
    {EFBIG, "system.errno.efbig"},
    {ENOMEM, "system.errno.enomem"},
    {EINVAL, "system.errno.einval"},
    {ENOTEMPTY, "system.errno.enotempty"},
    {EXDEV, "system.errno.exdev"},
#ifdef ELOOP
    {ELOOP, "system.errno.eloop"},
#endif
#ifdef ETXTBSY
    {ETXTBSY, "system.errno.etxtbsy"},
#endif
#ifdef EDQUOT
    {EDQUOT, "system.errno.edquot"},
#endif
};

// winerror.h's numbers, written out: this layer sees no system header.
const Known kWin32[] = {
    {2, "system.win32.file_not_found"},        // ERROR_FILE_NOT_FOUND
    {3, "system.win32.path_not_found"},        // ERROR_PATH_NOT_FOUND
    {5, "system.win32.access_denied"},         // ERROR_ACCESS_DENIED
    {8, "system.win32.not_enough_memory"},     // ERROR_NOT_ENOUGH_MEMORY
    {14, "system.win32.outofmemory"},          // ERROR_OUTOFMEMORY
    {19, "system.win32.write_protect"},        // ERROR_WRITE_PROTECT
    {21, "system.win32.not_ready"},            // ERROR_NOT_READY
    {32, "system.win32.sharing_violation"},    // ERROR_SHARING_VIOLATION
    {33, "system.win32.lock_violation"},       // ERROR_LOCK_VIOLATION
    {39, "system.win32.handle_disk_full"},     // ERROR_HANDLE_DISK_FULL
    {80, "system.win32.file_exists"},          // ERROR_FILE_EXISTS
    {112, "system.win32.disk_full"},           // ERROR_DISK_FULL
    {123, "system.win32.invalid_name"},        // ERROR_INVALID_NAME
    {145, "system.win32.dir_not_empty"},       // ERROR_DIR_NOT_EMPTY
    {183, "system.win32.already_exists"},      // ERROR_ALREADY_EXISTS
    {206, "system.win32.filename_too_long"},   // ERROR_FILENAME_EXCED_RANGE
    {267, "system.win32.directory"},           // ERROR_DIRECTORY
};

}  // namespace

// The count comes from the array itself, so it follows the rows that the #ifdefs let in on each
// host.
std::optional<Message> errnoReason(int value) {
  return find(kErrno, sizeof kErrno / sizeof kErrno[0], value);
}

// The unsigned code widens without a sign: 0xFFFFFFFF is looked up as 4294967295, not -1, and
// finds no row.
std::optional<Message> win32Reason(uint32_t code) {
  return find(kWin32, sizeof kWin32 / sizeof kWin32[0], code);
}

}  // namespace pak_tool
