// The verify operation without a console (what it checks: verify_archive.cpp).
// Each problem is a Problem event and each warning a Warning event, the
// entries' problems in index order; the verdict is the result. The stage
// Checking counts the bytes of the compressed entries, which are inflated.
// Cancelling stops between pieces of data; the outcome is then Cancelled
// and no warnings are looked for.
#pragma once

#include <cstdint>
#include <string>

#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

struct VerifyResult {
  Outcome outcome = Outcome::Failed;  // Failed: a problem, or a warning when strict
  bool indexRead = false;             // false: the header or index stopped the check
  uint32_t version = 0;
  size_t entries = 0;
  size_t problems = 0;
  size_t warnings = 0;
  size_t plainEntries = 0;  // stored plainly and not empty: no check value guards them
};

// `threads` (-j): entries checked at once; 0: one per core.
VerifyResult verifyArchive(const std::string& archive, OperationEvents& events, bool strict, unsigned threads);

}  // namespace pak_tool
