// The product identity gate: the first thing the launcher does.
//
// The game's data carries the profile file "script\product.ini", loose or
// inside a PAK archive of the working directory. Its key "name" in the
// section "製品情報" must equal the build's product identifier, without
// regard to case, for the launcher to go on.
#pragma once

class OCFile;
class OCString;

// Opens "script\product.ini" with `productFile` (mode 0: the loose file,
// else the working directory's archives; when neither has it, the file
// layer asks Abort, Retry or Ignore) and compares its name value with
// `productId` (code page 932 text).
//
// Result 1 when the value matches; `productFile` then stays open, and the
// caller keeps it until the game has ended. Result 0 when the file cannot
// be opened (Ignore), when the section, the key or a non-empty value is
// missing, or when the value differs.
//
// Nothing is caught: Abort in the dialog throws OCErrorException, an archive
// that cannot be inflated throws too, and running out of memory throws
// std::bad_alloc (or the archive lookup's STATUS_NO_MEMORY value).
int passesProductGate(OCFile& productFile, const char* productId);

// The gate's decision over a product file's text already read: looks up the
// name value in `fileText` (the file's text up to its first NUL byte, its
// cursor at its start) and compares it with `productId`. `foundValue`
// receives the value found, or is left without a buffer when there is none.
// Result 1 when the value matches, else 0. Tools that read the file
// themselves (pak check) decide with this, so that they decide as the
// launcher does.
int productTextPasses(OCString& fileText, const char* productId, OCString& foundValue);
