// The launcher's own product identifier, read from its resources: the
// ProductIdentifier value of its version block (VS_VERSION_INFO, the string
// table its Translation names first). The build writes the configured
// PRODUCT_ID there (launcher.rc); `pak brand` writes a maker's own, so the
// one program the kit ships becomes any product's without a compiler. pak
// check reads the same value from the file, so the two never disagree.
#pragma once

#include <string>

// HINSTANCE without <windows.h>: mingw-w64 builds with STRICT handles.
struct HINSTANCE__;

// The identifier as code page 932 text (the gate compares code page 932
// bytes), read once at start from the module `instance`. Empty when the
// program has no version block, no such value, an empty one, or one that
// has no exact code page 932 form: the gate then accepts no product file
// (a launcher that cannot say which product it is runs none).
std::string readOwnProductId(HINSTANCE__* instance);
