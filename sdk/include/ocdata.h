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
 * Threads: every function may be called from several threads at once, as
 * long as one handle is used by one thread at a time (reading two handles
 * on two threads is safe; reading one handle on two threads is not).
 * Lookups of ocd_open and ocd_list_names run one at a time inside the
 * library (they list folders and read archive indexes); reads, seeks and
 * closes of different handles run in parallel. ocd_last_error is kept per
 * thread.
 *
 * Handles: every function that takes a handle checks it first. NULL, a
 * handle already closed, or any other value that ocd_open did not give
 * gets that function's failure answer (-1, or 0 bytes) with the reason in
 * ocd_last_error; it is never used as memory. (A closed handle is told
 * apart from the handles opened after it for at least 65535 later opens.)
 * At most 65535 handles are open at once.
 *
 * Memory: a handle holds about 180 KiB at most, whatever the size of the
 * file or entry: a 64 KiB read buffer (less for a smaller file); for a
 * compressed entry also 64 KiB of bytes inflated ahead for reads smaller
 * than that (less for a smaller entry) and the inflater with its 32 KiB
 * window; and the C runtime's few KiB for the open file.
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

/* Opens `name` (code page 932). NULL when:
 *   - name is NULL or empty;
 *   - name is not code page 932 text (a lead byte without its trail byte,
 *     or one of the bytes 0x80, 0xA0, 0xFD-0xFF);
 *   - name holds `*` or `?` (the launcher's wildcard opens are not served);
 *   - no loose file and no archive entry has the name;
 *   - the loose file or the archive cannot be read, or the archive's index
 *     is damaged;
 *   - memory runs out.
 * ocd_last_error then says which, as text. No dialog is shown unless
 * ocd_set_dialog(1) asked for one. A damaged compressed entry is found when
 * reading reaches the damage (ocd_read stops short there), not here. */
OCD_API ocd_file* OCD_CALL ocd_open(const char* name);

/* ocd_open for a UTF-8 name, converted to code page 932 first. NULL also
 * when the name is not UTF-8 or has a character without a code page 932
 * form (such as U+301C WAVE DASH; U+FF5E FULLWIDTH TILDE has one). */
OCD_API ocd_file* OCD_CALL ocd_open_utf8(const char* name);

/* Bytes of the file: the loose file's length or the entry's size as its
 * archive records it. -1 for a handle that is not open. */
OCD_API long long OCD_CALL ocd_size(ocd_file* f);

/* Copies up to `size` bytes from the position into `dest` and advances the
 * position by the bytes delivered, which it returns. 0 at the end of the
 * file (never reads past it). Fewer than `size` before the end, or 0,
 * also when the data cannot be read (a truncated archive, damaged
 * compressed data, an entry that inflates to more bytes than its size) or
 * for a handle that is not open or a NULL dest: ocd_last_error then says why; otherwise
 * it is left empty by the call. A compressed entry whose data ends early
 * reads as zeros to its size, as the launcher reads it. */
OCD_API size_t OCD_CALL ocd_read(ocd_file* f, void* dest, size_t size);

/* Moves the position: `whence` SEEK_SET (0), SEEK_CUR (1) or SEEK_END (2).
 * 0 on success; -1 for a handle that is not open, another whence, a position below 0
 * or beyond ocd_size, or damaged compressed data on the way (the position
 * is then unspecified: seek again before reading).
 *
 * Cost: in a loose file or a plainly stored entry any seek is free. In a
 * compressed entry a forward seek inflates and drops the bytes passed over;
 * a backward seek starts the inflation again from the entry's first byte,
 * so it costs as much as reading the entry from its start up to the new
 * position. Read compressed entries front to back where you can. */
OCD_API int OCD_CALL ocd_seek(ocd_file* f, long long offset, int whence);

/* The position, or -1 for a handle that is not open. */
OCD_API long long OCD_CALL ocd_tell(ocd_file* f);

/* Closes the handle and releases everything it holds. NULL is ignored; a
 * handle that is already closed (or was never given) is left alone, with
 * the reason in ocd_last_error. Closing a handle while another thread uses
 * it is not allowed. */
OCD_API void OCD_CALL ocd_close(ocd_file* f);

/* Where the handle's data comes from. */
enum {
  OCD_FROM_LOOSE_FILE = 1,
  OCD_FROM_ARCHIVE = 2
};

/* OCD_FROM_LOOSE_FILE or OCD_FROM_ARCHIVE, or -1 for a handle that is not open. When
 * `path` is not NULL it receives the loose file's path or the archive's
 * path; when `entry` is not NULL it receives the entry's name as stored in
 * the archive (NULL for a loose file). Both code page 932, valid until the
 * handle is closed. Also tells whether the entry is stored compressed
 * (seeking back costs, see ocd_seek) through `compressed` when not NULL. */
OCD_API int OCD_CALL ocd_origin(ocd_file* f, const char** path, const char** entry,
                                int* compressed);

/* Why the last failing call of this thread failed, in English; "" after a
 * call that succeeded. Valid until the thread's next call into the
 * library. Never NULL. */
OCD_API const char* OCD_CALL ocd_last_error(void);

/* 1: an ocd_open that finds nothing shows the file layer's dialog (Abort,
 * Retry or Ignore) as the launcher does; Retry looks again, Abort and
 * Ignore give NULL. 0 (the default): never a dialog. For the whole
 * process; returns the previous choice. */
OCD_API int OCD_CALL ocd_set_dialog(int allow);

/* Called once per name by ocd_list_names; return 0 to go on, anything else
 * to stop. `name` is code page 932 and valid during the call only. */
typedef int(OCD_CALL* ocd_name_callback)(const char* name, void* user);

/* The names of the working folder's archive entries that begin with
 * `prefix` (NULL or "" for all; matched as ocd_open matches: without
 * regard to letter case), in the order the lookup meets them: archive by
 * archive, each in index order. A name met again in a later archive
 * (without regard to case) is not given again: ocd_open serves the first.
 * Loose files are not listed. Returns the number of names given, or -1
 * when `callback` is NULL, `prefix` is not code page 932 text, or an
 * archive's index cannot be read (the names given before stand). */
OCD_API long long OCD_CALL ocd_list_names(const char* prefix, ocd_name_callback callback,
                                          void* user);

#ifdef __cplusplus
}
#endif

#endif /* OCDATA_H */
