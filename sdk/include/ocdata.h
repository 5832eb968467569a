/* ocdata.h: reading the game's data the way the launcher finds it.
 *
 * A name such as "script\\product.ini" is served from the loose file of
 * that name when one exists below the working folder (the current
 * directory), otherwise from the first entry of the working folder's
 * archives (*.pak, tried in the order of their names without regard to
 * case) whose name begins with the requested name, letters compared
 * without regard to case. This is exactly the lookup the launcher uses,
 * so an engine reads the same bytes the launcher would.
 *
 * Names are code page 932 (Shift_JIS) text with `\` as the separator;
 * ocd_open_utf8 takes UTF-8 instead. A doubled backslash counts as one
 * when archives are searched.
 *
 * Usable from C, from C++ of any compiler and from any language that calls
 * DLL functions: plain C types only, no structure crosses the interface by
 * value, and nothing is thrown across it.
 *
 * Calling convention: every function is __cdecl (the C default; stated
 * explicitly on 32-bit Windows, where it matters to other languages). The
 * DLL exports the undecorated names ocd_open, ocd_read and so on.
 *
 * Linking: define OCD_STATIC before including this header when linking the
 * static library (libocdata.a); without it the functions are imported from
 * ocdata.dll. OCD_BUILDING is defined only while building the DLL itself.
 *
 * The mounted view: the first lookup reads the working folder's archives
 * and their indexes once and keeps them (the view); later lookups answer
 * from memory, after a cheap check (the folder's last-write time, and the
 * size and last-write time of each archive) that the folder and its
 * archives are as they were. Loose files are asked of the system on every
 * open, as the launcher does.
 *
 * A change seen mid-game: an archive added, removed, replaced or changed
 * in the working folder, or another working folder (a changed current
 * directory), makes the next lookup read the folder again, so it serves
 * what the launcher would serve from then on. Handles already open keep
 * reading the archive they were opened on:
 *   - On Windows no other program can write, rename or delete an archive
 *     the view holds (it is held open shared for reading only): a patcher
 *     that replaces archives while the game runs must ask the game to
 *     close its handles and call ocd_unmount first. An archive that
 *     another program holds open for writing cannot be read: a name it
 *     alone would serve fails with OCD_E_ARCHIVE_IN_USE.
 *   - On POSIX a writer cannot be kept out. A handle keeps reading the file
 *     it was opened on when the archive is replaced (renamed over or
 *     deleted and written anew); when it is changed in place, every read
 *     of it compares the archive's size and times with those its index was
 *     read under, and fails with OCD_E_ARCHIVE_CHANGED rather than give
 *     bytes that may be wrong. (A rewrite of the same size within one tick
 *     of the file system's clock, a few milliseconds, goes unnoticed.)
 * The archives stay held, by the view and by the handles reading them,
 * until the view is replaced (or dropped by ocd_unmount) and its last
 * handle is closed, or the process ends. On a FAT drive a folder's last-write time does not change
 * when a file is added: there an archive added mid-game is seen only once
 * another of the checks notices a change.
 *
 * Threads: every function may be called from several threads at once, as
 * long as one handle is used by one thread at a time (reading two handles
 * on two threads is safe; reading one handle on two threads is not).
 * Lookups (ocd_open, ocd_exists, ocd_stat, the listings) run in parallel;
 * only the reading of a new view runs alone, and the lookups that need it
 * wait for it. The dialog of ocd_set_dialog(1) holds no lock while it is
 * shown. The last error is kept per thread.
 *
 * Handles: every function that takes a handle checks it first. NULL, a
 * handle already closed, or any other value that ocd_open did not give
 * gets that function's failure answer (-1, or 0 bytes) with the reason in
 * ocd_last_error; it is never used as memory. (A closed handle is told
 * apart from the handles opened after it for at least 65535 later opens.)
 * At most 65535 handles are open at once (OCD_E_TOO_MANY_HANDLES past
 * that). A handle is not a C runtime stream: the runtime's limit of 512
 * open streams does not apply. Handles of archive entries share their
 * archive's one system handle, so they cost no system handle each; a loose
 * file takes one system handle (ocd_open then fails with
 * OCD_E_SYSTEM_LIMIT when the system has none left: on POSIX the limit of
 * open descriptors, `ulimit -n`).
 *
 * Memory: a handle holds about 1 KiB until its first read, then about
 * 180 KiB at most, whatever the size of the file or entry: a 64 KiB read
 * buffer (less for a smaller file); for a
 * compressed entry also 64 KiB of bytes inflated ahead for reads smaller
 * than that (less for a smaller entry) and the inflater with its 32 KiB
 * window. The view holds, per archive entry, its name twice (as stored
 * and folded) and about 60 bytes: about 6 MiB for 50,000 entries. (An
 * archive whose index claims more entries than it holds costs only what
 * its bytes can hold; when memory runs out, lookups fail with
 * OCD_E_NO_MEMORY.)
 */
#ifndef OCDATA_H
#define OCDATA_H

#include <stddef.h>

#if defined(_WIN32)
#define OCD_CALL __cdecl
#if defined(OCD_STATIC)
#define OCD_API
#elif defined(OCD_BUILDING)
#define OCD_API __declspec(dllexport)
#else
#define OCD_API __declspec(dllimport)
#endif
#else
#define OCD_CALL
#define OCD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An open file or archive entry. */
typedef struct ocd_file ocd_file;

/* Why the last failing call of this thread failed, as a number
 * (ocd_last_error_code); one code per cause. */
enum {
  OCD_OK = 0,
  OCD_E_ARGUMENT = 1,          /* a NULL or empty argument, or a whence that is none */
  OCD_E_NAME = 2,              /* not code page 932 text, not UTF-8 or without a code
                                  page 932 form, or holding a wildcard (* or ?) */
  OCD_E_NOT_FOUND = 3,         /* no loose file and no archive entry has the name */
  OCD_E_IS_FOLDER = 4,         /* the name is a loose folder's, not a file's */
  OCD_E_CONFINED = 5,          /* refused by ocd_set_confine(1): absolute, a drive, `..` */
  OCD_E_HANDLE = 6,            /* not an open handle of this library */
  OCD_E_TOO_MANY_HANDLES = 7,  /* 65535 handles of this library are open */
  OCD_E_SYSTEM_LIMIT = 8,      /* the system's limit of open files is reached */
  OCD_E_LOOSE_UNREADABLE = 9,  /* the loose file exists but cannot be opened */
  OCD_E_ARCHIVE_UNREADABLE = 10, /* not found, and an archive could not be opened
                                    (it might have held the name) */
  OCD_E_ARCHIVE_IN_USE = 11,   /* the same, because another program writes that archive */
  OCD_E_FOLDER_UNUSABLE = 12,  /* the working folder cannot be read (it is gone) */
  OCD_E_DAMAGED_INDEX = 13,    /* an archive's index cannot be read, and the lookup
                                  stops there as the launcher's does */
  OCD_E_TOO_LARGE = 14,        /* the entry is 2 GiB or more, or its data lies past
                                  2 GiB in its archive: the launcher cannot read it */
  OCD_E_TRUNCATED = 15,        /* the archive ends inside the entry's data */
  OCD_E_DAMAGED_DATA = 16,     /* the entry's compressed data is damaged, or inflates
                                  to more bytes than its size */
  OCD_E_ARCHIVE_CHANGED = 17,  /* the archive was changed by another program while the
                                  handle read it (POSIX) */
  OCD_E_READ_FAILED = 18,      /* the system could not read the file */
  OCD_E_POSITION = 19,         /* a position outside the file */
  OCD_E_NO_MEMORY = 20         /* memory ran out */
};

/* Opens `name` (code page 932). NULL when it cannot, with the reason in
 * ocd_last_error_code and ocd_last_error:
 *   OCD_E_ARGUMENT      name is NULL or empty;
 *   OCD_E_NAME          not code page 932 text (a lead byte without its
 *                       trail byte, or one of the bytes 0x80, 0xA0,
 *                       0xFD-0xFF), or it holds `*` or `?` (the launcher's
 *                       wildcard opens are not served);
 *   OCD_E_CONFINED      see ocd_set_confine;
 *   OCD_E_NOT_FOUND, OCD_E_ARCHIVE_UNREADABLE, OCD_E_ARCHIVE_IN_USE,
 *   OCD_E_IS_FOLDER, OCD_E_DAMAGED_INDEX, OCD_E_TOO_LARGE,
 *   OCD_E_LOOSE_UNREADABLE, OCD_E_FOLDER_UNUSABLE, OCD_E_SYSTEM_LIMIT,
 *   OCD_E_TOO_MANY_HANDLES, OCD_E_NO_MEMORY as listed above.
 * No dialog is shown unless ocd_set_dialog(1) asked for one. A damaged
 * compressed entry is found when reading reaches the damage (ocd_read
 * stops short there), not here. */
OCD_API ocd_file* OCD_CALL ocd_open(const char* name);

/* ocd_open for a UTF-8 name, converted to code page 932 first. OCD_E_NAME
 * also when the name is not UTF-8 or has a character without a code page
 * 932 form (such as U+301C WAVE DASH; U+FF5E FULLWIDTH TILDE has one). */
OCD_API ocd_file* OCD_CALL ocd_open_utf8(const char* name);

/* Bytes of the file: the loose file's length or the entry's size as its
 * archive records it. Never inflates anything. -1 for a handle that is not
 * open. */
OCD_API long long OCD_CALL ocd_size(ocd_file* f);

/* Copies up to `size` bytes from the position into `dest` and advances the
 * position by the bytes delivered, which it returns. 0 at the end of the
 * file (never reads past it). Fewer than `size` before the end, or 0,
 * also when the data cannot be read (OCD_E_TRUNCATED, OCD_E_DAMAGED_DATA,
 * OCD_E_ARCHIVE_CHANGED, OCD_E_READ_FAILED) or for a handle that is not
 * open or a NULL dest: the last error then says why; otherwise it is
 * OCD_OK after the call. A compressed entry whose data ends early reads as
 * zeros to its size, as the launcher reads it. */
OCD_API size_t OCD_CALL ocd_read(ocd_file* f, void* dest, size_t size);

/* Moves the position: `whence` SEEK_SET (0), SEEK_CUR (1) or SEEK_END (2).
 * 0 on success; -1 for a handle that is not open, another whence
 * (OCD_E_ARGUMENT), or a position below 0 or beyond ocd_size
 * (OCD_E_POSITION). A seek itself never reads or inflates anything, so
 * SEEK_END costs nothing; damaged data on the way is reported by the next
 * ocd_read.
 *
 * Cost of the next read after a seek: in a loose file or a plainly stored
 * entry, none. In a compressed entry the read inflates from the nearest
 * place before the new position that it can start from: where the
 * inflation stands (a forward seek), or a seek point. Seek points are
 * saved as an entry is first read through, by any handle, every 256 KiB
 * of its content (each holds the inflater's 32 KiB window: 12.5% of the
 * content), so once the entry has been read up to a place, any seek before
 * it costs at most 256 KiB of inflation (128 KiB on average). They are
 * kept per entry for as long as the view is, within a budget for the
 * whole process (ocd_set_seek_memory; 64 MiB by default, enough for 512
 * MiB of compressed content). Without a point (the entry not yet read that
 * far, or the budget spent) the read inflates from the last point or the
 * entry's first byte. An entry's check value is verified whenever a read
 * reaches its end, from a seek point or not. */
OCD_API int OCD_CALL ocd_seek(ocd_file* f, long long offset, int whence);

/* Sets the budget for seek points, in bytes, for the whole process; 0
 * makes no more of them (a negative value counts as 0). Points already
 * made are kept. Returns the previous budget. */
OCD_API long long OCD_CALL ocd_set_seek_memory(long long bytes);

/* The position, or -1 for a handle that is not open. */
OCD_API long long OCD_CALL ocd_tell(ocd_file* f);

/* Closes the handle and releases everything it holds. NULL is ignored; a
 * handle that is already closed (or was never given) is left alone, with
 * OCD_E_HANDLE. Closing a handle while another thread uses it is not
 * allowed. */
OCD_API void OCD_CALL ocd_close(ocd_file* f);

/* Where data comes from. */
enum {
  OCD_FROM_LOOSE_FILE = 1,
  OCD_FROM_ARCHIVE = 2,
  OCD_FROM_LOOSE_FOLDER = 3, /* ocd_list_folder only: a folder on disk */
  OCD_FROM_ARCHIVE_FOLDER = 4 /* ocd_list_folder only: a folder of entry names */
};

/* OCD_FROM_LOOSE_FILE or OCD_FROM_ARCHIVE, or -1 for a handle that is not
 * open. When `path` is not NULL it receives the loose file's path or the
 * archive's path (relative to the working folder); when `entry` is not
 * NULL it receives the entry's name as stored in the archive (NULL for a
 * loose file). Both code page 932, valid until the handle is closed. Also
 * tells whether the entry is stored compressed (seeking back costs, see
 * ocd_seek) through `compressed` when not NULL. */
OCD_API int OCD_CALL ocd_origin(ocd_file* f, const char** path, const char** entry,
                                int* compressed);

/* Why the last failing call of this thread failed, in the language of
 * ocd_set_language (code page 932 text, Japanese included); "" after a
 * call that succeeded. Valid until the thread's next call into the
 * library. Never NULL. */
OCD_API const char* OCD_CALL ocd_last_error(void);

/* ocd_last_error as UTF-8 text (for an engine whose text is UTF-8: the
 * Japanese texts, and names or paths quoted in either language). Valid
 * until the thread's next call into the library. Never NULL. */
OCD_API const char* OCD_CALL ocd_last_error_utf8(void);

/* The same as a number: OCD_OK or one of the OCD_E_ codes above. */
OCD_API int OCD_CALL ocd_last_error_code(void);

/* The language of ocd_last_error's texts. */
enum {
  OCD_LANGUAGE_USER = 0,     /* the user's interface language: Japanese when it is
                                Japanese, English otherwise (the default) */
  OCD_LANGUAGE_ENGLISH = 1,
  OCD_LANGUAGE_JAPANESE = 2
};

/* Sets the language for the whole process (a reason already given keeps
 * its language); returns the previous setting. Another value is taken as
 * OCD_LANGUAGE_USER. */
OCD_API int OCD_CALL ocd_set_language(int language);

/* 1: an ocd_open that finds nothing shows the file layer's dialog (Abort,
 * Retry or Ignore) as the launcher does; Retry looks again, Abort and
 * Ignore give NULL. 0 (the default): never a dialog. For the whole
 * process; returns the previous choice. */
OCD_API int OCD_CALL ocd_set_dialog(int allow);

/* 1: names that could reach outside the working folder are refused with
 * OCD_E_CONFINED by every call that takes a name: a name that begins with
 * `\` or `/` (absolute, or a network path), one holding `:` (a drive such
 * as C: or D:x, or a stream of a file), one with a `..` component (between
 * `\` or `/`). For an engine that takes names from mod data or saves. 0
 * (the default, as the launcher): every name is looked up as given. For
 * the whole process; returns the previous choice. */
OCD_API int OCD_CALL ocd_set_confine(int confine);

/* Drops the mounted view: the archives it holds are closed as soon as no
 * handle reads them (at once when none is open), and the next lookup reads
 * the working folder again. For a game that lets a patcher write into its
 * archives while it runs, and for tests that rewrite archives. */
OCD_API void OCD_CALL ocd_unmount(void);

/* 1 when ocd_open would serve `name` (code page 932), 0 when not, with the
 * reason ocd_open would give. Opens nothing and shows no dialog. */
OCD_API int OCD_CALL ocd_exists(const char* name);
OCD_API int OCD_CALL ocd_exists_utf8(const char* name);

/* What ocd_open would serve under a name, without opening it. */
typedef struct ocd_stat_info {
  long long size;        /* content bytes, as ocd_size gives them */
  long long stored_size; /* bytes it takes in its archive (the compressed
                            stream's for a compressed entry); a loose file:
                            its size */
  int compressed;        /* 1 for a compressed entry */
  int origin;            /* OCD_FROM_LOOSE_FILE or OCD_FROM_ARCHIVE */
  const char* path;      /* the loose file's or the archive's path */
  const char* entry;     /* the entry's name as stored; NULL for a loose file */
} ocd_stat_info;

/* Fills `info` for `name` (code page 932): 0, or -1 with the reason
 * ocd_open would give (OCD_E_ARGUMENT for a NULL info). The texts stay
 * valid until the process ends (each distinct text is kept once). */
OCD_API int OCD_CALL ocd_stat(const char* name, ocd_stat_info* info);
OCD_API int OCD_CALL ocd_stat_utf8(const char* name, ocd_stat_info* info);

/* The whole of what ocd_open serves under `name` (code page 932) in one
 * call: memory from the library (release it with ocd_free), holding the
 * bytes and one 0 byte after them (so that text can be used as a string);
 * their count in *length when length is not NULL. NULL with the reason of
 * ocd_open or ocd_read. */
OCD_API void* OCD_CALL ocd_read_whole(const char* name, size_t* length);
OCD_API void* OCD_CALL ocd_read_whole_utf8(const char* name, size_t* length);

/* Releases memory from ocd_read_whole (NULL is ignored). The engine's own
 * free() may belong to another C runtime: use this. */
OCD_API void OCD_CALL ocd_free(void* memory);

/* Called once per name by ocd_list_names; return 0 to go on, anything else
 * to stop. `name` is code page 932 and valid during the call only. */
typedef int(OCD_CALL* ocd_name_callback)(const char* name, void* user);

/* The names of the working folder's archive entries that begin with
 * `prefix` (NULL or "" for all; matched as ocd_open matches: without
 * regard to letter case), in the order the lookup meets them: archive by
 * archive, each in index order. A name met again in a later archive
 * (without regard to case) is not given again: ocd_open serves the first.
 * An entry with an empty name is not given (no name opens it). Loose files
 * are not listed, and a name given may open another entry (one met first
 * that begins with it): ocd_list_folder gives only what opens as listed.
 * Returns the number of names given, or -1 when `callback` is NULL,
 * `prefix` is not code page 932 text, or an archive's index cannot be read
 * (the names of the archives before it are given first). */
OCD_API long long OCD_CALL ocd_list_names(const char* prefix, ocd_name_callback callback,
                                          void* user);

/* Called once per name by ocd_list_folder: `name` is the last component
 * (code page 932, valid during the call only), `origin` one of
 * OCD_FROM_LOOSE_FILE, OCD_FROM_ARCHIVE (files: ocd_open of folder\name
 * serves exactly that loose file or entry), OCD_FROM_LOOSE_FOLDER,
 * OCD_FROM_ARCHIVE_FOLDER (folders: list them with ocd_list_folder).
 * Return 0 to go on, anything else to stop. */
typedef int(OCD_CALL* ocd_folder_callback)(const char* name, int origin, void* user);

/* One level of the folder `folder` (code page 932, `\` between components,
 * "" or NULL for the working folder itself) as ocd_open serves it: first
 * the loose files and folders (as the system lists them), then the names
 * the archives add, in lookup order, each name once without regard to
 * letter case. A loose file or folder hides an entry of its name, as in
 * ocd_open. An entry name is given as a file only when ocd_open of
 * folder\name serves that very entry; names that ocd_open serves only
 * because an entry's name begins with them (the launcher's prefix
 * matching: "a.ini" serving "a.ini.bak" when that comes first, "voice\op"
 * serving "voice\opening.bin") are not given, and an entry whose own name
 * opens another one first is left out. A folder of entry names is given
 * once, as OCD_FROM_ARCHIVE_FOLDER; ocd_open of it serves nothing
 * reliable. Returns the number of names given, or -1 with the reason
 * (OCD_E_ARGUMENT for a NULL callback, OCD_E_NAME, OCD_E_CONFINED,
 * OCD_E_DAMAGED_INDEX: the names before that archive are given first). */
OCD_API long long OCD_CALL ocd_list_folder(const char* folder, ocd_folder_callback callback,
                                           void* user);
OCD_API long long OCD_CALL ocd_list_folder_utf8(const char* folder, ocd_folder_callback callback,
                                                void* user);

#ifdef __cplusplus
}
#endif

#endif /* OCDATA_H */
