// Entry names as the pak tool handles them: which names it packs and
// extracts, how it splits them into path components, and the order in
// which it writes them.
//
// Every function here works on stored names: bytes of the ANSI code page
// (code page 932 in practice), stepped character by character, so that the
// trail byte of a double-byte character (which may be 0x5C `\` or 0x7C `|`)
// is never taken for a separator or a forbidden character.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pak_tool {

struct Message;

// The name as the launcher's lookup sees it: the stored bytes up to the
// first NUL.
std::string effectiveName(const std::string& stored);

// Why `name` is not a relative path that stays inside the directory it is
// extracted to and names the same file on every system, or nothing when it
// is one. The name is split at `\` and at `/` (both separate components on
// Windows, and `/` does on POSIX). Refused:
//   - an empty name, a NUL byte in it, a leading `\` or `/`, empty
//     components (a doubled or trailing separator);
//   - the components `.` and `..`, and any component ending in `.` or a
//     space (Windows drops those, so `.. ` would be `..`);
//   - a drive letter or any other `:`, and the characters Windows never
//     allows in a file name: `<`, `>`, `"`, `|`, `?`, `*` and the control
//     characters below 0x20;
//   - a component that Windows takes for a device (reservedDeviceName);
//   - bytes that are not code page 932 text (invalidTextAt).
// Whether each character has a form on this host is left to the
// conversion of names (host.h).
std::optional<Message> unsafeNameMessage(const std::string& name);

// The device that Windows opens for a file name component, or nothing:
// CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, CONIN$ and CONOUT$, in any
// case, alone or before an extension, with spaces or dots after them
// ("nul .txt", "CON. ", "com1.tar.gz"). Windows opens the device for every
// one of these in any folder. (The superscript-digit forms that Windows
// also reserves, COM¹ and the like, have no code page 932 form.)
std::optional<std::string> reservedDeviceName(const std::string& component);

// The offset of the first byte of `text` that is not code page 932 text
// (a lead byte without a valid trail byte, or one of the single bytes 0x80,
// 0xA0, 0xFD-0xFF that stand for no character), or npos when it is all
// text. Whether a well-formed pair is an assigned character is the host
// conversion's question.
size_t invalidTextAt(const std::string& text);

// The components of a name that unsafeNameMessage accepts, in order.
std::vector<std::string> nameComponents(const std::string& name);

// The order the tool writes entries in: by name without regard to the case
// of the letters that the lookup folds (A-Z and the full-width Latin
// letters of code page 932), then by byte value. The lookup takes the first
// entry whose name begins with the request, so in this order an entry's
// own name always reaches it before any longer name that begins with it,
// whatever the case; only names that differ in case alone shadow one
// another (see sameForLookup).
bool lookupOrderLess(const std::string& a, const std::string& b);

// The name with the letters the lookup folds turned into their small
// forms. A folded character keeps its length, so when the lookup finds an
// entry for a request, the entry's key begins with the request's key.
std::string lookupKey(const std::string& name);

// True when the lookup cannot tell the two names apart (they differ at most
// in the case of folded letters): only the first of them in the index can
// ever be opened.
bool sameForLookup(const std::string& a, const std::string& b);

}  // namespace pak_tool
