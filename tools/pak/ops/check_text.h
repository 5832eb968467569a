// check's findings laid out as text, the layout `pak check` prints and a
// window shows: the product's verdict, the archives in the order the
// launcher tries them, every name served and where from (lined up in a
// column), the entries not served under their own names and why, the
// problems, and the counts. Every word comes from the catalogue in the
// language asked for; nothing is written but to the stream given.
#pragma once

#include <ostream>
#include <string>

#include "tools/pak/messages/language.h"
#include "tools/pak/ops/check_folder.h"

namespace pak_tool {

// The whole text for what checkFolder found, each line ended with '\n'.
void writeCheckText(const CheckResult& result, Language language, std::ostream& out);

// The same rows' words one by one, for a front end that shows them in
// lists of its own: where a served name comes from ("loose file", an
// archive's file name), and why an entry is not served under its own name.
std::string checkSourceText(Language language, const GameFolder& folder, const Served& answer);
Message checkReasonMessage(const GameFolder& folder, const Unserved& unserved);

}  // namespace pak_tool
