// Four small operations on Windows-form paths, used by the file layer.
//
// Paths are multibyte text of the ANSI code page. A character is one
// character of that code page: a lead byte and its trail byte together, so a
// trail byte 0x5C or 0x3A is never a backslash or a colon. The backslash is
// the only separator; `/` is an ordinary character here. The caller's text is
// never changed; each operation works on a private copy.
#pragma once

// 1 when `path` names an existing file or directory, else 0. A path whose
// second character is `:` probes the drive first: its first three
// characters (C:\ of C:\data\a.pak, C:a of C:a.pak) go to the volume query,
// and when that fails the result is 0 without querying the path itself.
// A path starting with `\` (root-relative or network) is never probed. Any
// attribute value but the invalid one counts, 0 and directories included.
// Null gives 0.
int pathExists(const char* path);

// 1 when the last character of `path` is `\`; 0 for null, for the empty
// text and for a text ending in a double-byte character whose trail byte is
// 0x5C.
int endsWithSeparator(const char* path);

// 1 when the first character of `path` is `\` or its second character is
// `:` (C:, C:\x, C:x, \x, \\server\share); else 0, also for null.
int isAbsolutePath(const char* path);

// Creates every directory along `path`, outermost first, one for each
// backslash-separated component (empty components skipped), the last one
// included: C:\game\save leads to C:\game and C:\game\save, never C: (a
// component that is absolute by isAbsolutePath is not created). A leading
// backslash is not kept: \save\slot1 creates save and save\slot1 relative
// to the current directory. Results are ignored: an existing directory, or
// one that cannot be made, does not stop the walk. Null creates nothing.
void createDirectories(const char* path);
