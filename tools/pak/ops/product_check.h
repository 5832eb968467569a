// pak check's product question: would the launcher that goes with this
// game folder accept its data? The launcher compares the name value of
// script\product.ini (section 製品情報) with the identifier it was built
// with and, on a mismatch, ends at once without a word. The identifier
// comes from the launcher's version block (the ProductIdentifier value the
// build writes there), read from the file without running it, or from the
// command line.
#pragma once

#include <string>

#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/game_folder.h"

namespace pak_tool {

// Where the expected identifier comes from. Both empty: the folder's own
// launcher.exe, when it has one.
struct ProductSource {
  std::string launcher;   // --launcher: a launcher program (host path; a
                          // relative one not found from the current
                          // folder is looked for in the game folder)
  std::string productId;  // --product-id: the identifier itself
};

struct ProductVerdict {
  bool decided = false;  // an identifier was known and the gate was asked
  bool passes = false;
  std::string expected;  // the identifier (stored bytes, code page 932)
  std::string found;     // the value in the product file; empty when none
  std::string launcherPath;  // the launcher asked (host path); empty when none
  // Each an empty key when there is nothing to say:
  Message summaryMessage;  // one line for the report (none when not decided)
  Message problemMessage;  // why the launcher would stop, or why the question
                           // could not be answered; none when all is well
  Message noteMessage;     // something worth knowing that is no fault
};

// The name of the version-block value that holds the identifier.
extern const char kProductIdentifierKey[];

// Asks the launcher's own gate (exebase/product_gate.h) about the product
// file the folder serves.
ProductVerdict judgeProduct(const GameFolder& folder, const ProductSource& source);

}  // namespace pak_tool
