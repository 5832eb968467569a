// The formatter against the Windows runtime's printf (msvcrt), on random
// formats (format_cases.h): for each case
//   - the runtime's _vscprintf and _vsnprintf of the format extended by the
//     sentinel conversion must end in the sentinel: the runtime took the
//     arguments the dialect's walk gave the case, and no more;
//   - the estimate's walk must leave the sentinel as the next argument;
//   - OCString's formatter must give the runtime's text (up to its first
//     NUL), whatever its estimate.
// Runs in the Windows builds, under Wine in CI. The count and seed can be
// set for a longer run by hand:
//   OC_FORMAT_CASES=1000000 OC_FORMAT_SEED=7 wine-run.sh format_differential_tests.exe
// and OC_FORMAT_RECORD=FILE writes every case with the runtime's answer to
// FILE, in the form format_recorded_cases_test.cpp replays natively
// (text/testdata/format_msvcrt_cases.txt was made that way).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "text/format_cases.h"
#include "text/format_dialect.h"
#include "text/oc_string.h"

namespace {

using format_cases::Case;
using format_cases::Recorded;

#ifdef _WIN32

// The case being run, told when the runtime or the formatter crashes on it
// (reading an argument of another kind than the walk gave it).
char currentCase[8192];

extern "C" void reportCrash(int) {
  std::fputs("crashed on the case: ", stderr);
  std::fputs(currentCase, stderr);
  std::fputs("\n", stderr);
  std::_Exit(3);
}

uint64_t settingOr(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

// No generated case writes more (widths and precisions stay below 400);
// a runtime that takes another argument as a width may count gigabytes.
constexpr int kLongestOutput = 1 << 20;

// A record for a message: its text cut short.
std::string shown(Recorded r) {
  if (r.text.size() > 600) r.text = r.text.substr(0, 600) + "...";
  return format_cases::recordLine(r);
}

// The runtime's count and text for the extended format; for a count of -1
// the text it wrote before it gave up. An output longer than any case
// should write is not written.
Recorded runtimeAnswer(const Case& c) {
  Recorded r;
  r.c = c;
  const std::string extended = c.format + format_cases::kSentinelFormat;
  format_cases::callWithArguments(c, [&](va_list args) {
    va_list pass;
    va_copy(pass, args);
    r.count = _vscprintf(extended.c_str(), pass);
    va_end(pass);
    if (r.count > kLongestOutput) return;
    std::vector<char> buffer(r.count >= 0 ? static_cast<size_t>(r.count) + 1 : 65536, '\0');
    va_copy(pass, args);
    const int written = _vsnprintf(buffer.data(), buffer.size(), extended.c_str(), pass);
    va_end(pass);
    if (r.count >= 0 && written == r.count) {
      r.text.assign(buffer.data(), static_cast<size_t>(written));
    } else {
      r.text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
  });
  return r;
}

TEST(FormatDifferential, RandomFormatsAgreeWithTheRuntime) {
  // Bounded for CI: some ten to thirty seconds under Wine, by the load.
  const uint64_t count = settingOr("OC_FORMAT_CASES", 300000);
  const uint64_t seed = settingOr("OC_FORMAT_SEED", 20261216);
  const char* recordPath = std::getenv("OC_FORMAT_RECORD");
  std::ofstream record;
  if (recordPath != nullptr && *recordPath != '\0') {
    record.open(recordPath, std::ios::binary);
    ASSERT_TRUE(record) << recordPath;
  }
  std::signal(SIGSEGV, reportCrash);

  std::mt19937_64 random(seed);
  const std::string sentinel = std::string("\x01") + format_cases::kSentinel;
  int failures = 0;
  for (uint64_t i = 0; i < count && failures < 20; ++i) {
    const Case c = format_cases::randomCase(random);
    Recorded pending;
    pending.c = c;
    std::snprintf(currentCase, sizeof currentCase, "%s", format_cases::recordLine(pending).c_str());

    const Recorded r = runtimeAnswer(c);
    if (record.is_open()) record << format_cases::recordLine(r) << '\n';
    const std::string extended = c.format + format_cases::kSentinelFormat;

    if (r.count > kLongestOutput) {
      ++failures;
      ADD_FAILURE() << "case " << i << ": " << shown(r) << "\n  the runtime counts " << r.count << " bytes";
      continue;
    }
    bool estimateLeftSentinel = false;
    std::string formatted;
    format_cases::callWithArguments(c, [&](va_list args) {
      va_list pass;
      va_copy(pass, args);
      text_internal::estimateFormatted(c.format.c_str(), &pass);
      estimateLeftSentinel = va_arg(pass, const char*) == format_cases::kSentinel;
      va_end(pass);
      OCString s;
      s.appendFormatV(extended.c_str(), args);
      formatted.assign(s.text(), static_cast<size_t>(s.length()));
    });

    const std::string upToNul = r.text.substr(0, r.text.find('\0'));
    const bool tookSame =
        r.count < 0 || (r.text.size() >= sentinel.size() && r.text.compare(r.text.size() - sentinel.size(),
                                                                           sentinel.size(), sentinel) == 0);
    if (!tookSame || !estimateLeftSentinel || formatted != upToNul) {
      ++failures;
      ADD_FAILURE() << "case " << i << ": " << shown(r)
                    << (tookSame ? "" : "\n  the runtime took other arguments than the walk")
                    << (estimateLeftSentinel ? "" : "\n  the estimate took other arguments than the walk")
                    << (formatted == upToNul ? "" : "\n  formatted: " + format_cases::escapeBytes(formatted.substr(0, 600)));
    }
  }
}

#else

TEST(FormatDifferential, RandomFormatsAgreeWithTheRuntime) {
  GTEST_SKIP() << "the runtime's printf is there only in the Windows builds; "
                  "natively the recorded cases stand for it";
}

#endif

}  // namespace
