// The formatter against recorded answers of the Windows runtime's printf
// (msvcrt, x86_64, run under Wine by format_msvcrt_differential_test.cpp
// with OC_FORMAT_RECORD): random formats with their arguments, each with
// the runtime's count and text for the format extended by the sentinel
// conversion. Every 64-bit build must give the same:
//   - the platform's writer: the count, and the text (for a count of -1,
//     what was written before the failure);
//   - the estimate's walk: it leaves the sentinel as the next argument;
//   - OCString's formatter: the text up to its first NUL.
// Natively this holds our own writer to the runtime; on Windows it shows
// the record is the runtime's. (The 32-bit runtime writes other texts for
// pointers and pointer-sized integers, so i686 builds skip it.)
//
// Known differences of the runtime as Wine runs it that the record keeps,
// and that the native writer follows (format_dialect_posix.cpp and
// format_float_posix.cpp say which).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "text/format_cases.h"
#include "text/format_dialect.h"
#include "text/oc_string.h"

namespace {

using format_cases::Recorded;

std::vector<Recorded> readRecords(const std::string& path, int* malformed) {
  std::vector<Recorded> records;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Recorded r;
    if (format_cases::parseRecordLine(line, &r)) {
      records.push_back(r);
    } else {
      ++*malformed;
    }
  }
  return records;
}

TEST(FormatRecordedCases, ReadAndWrittenBackAlike) {
  Recorded r;
  r.c.format = std::string("a\\b\t%\x81\x40 ") + '\0';
  format_cases::Argument text;
  text.kind = format_cases::Kind::kText;
  text.text = "x y\\\"";
  format_cases::Argument empty = text;
  empty.text.clear();
  format_cases::Argument null = text;
  null.null = true;
  format_cases::Argument wide;
  wide.kind = format_cases::Kind::kWideText;
  wide.wide = u"a\u3042";
  format_cases::Argument emptyWide = wide;
  emptyWide.wide.clear();
  format_cases::Argument integer;
  integer.bits = 0xFFFFFFFBu;
  format_cases::Argument count;
  count.kind = format_cases::Kind::kCount;
  r.c.arguments = {text, empty, null, wide, emptyWide, integer, count};
  r.count = -1;
  r.text = "\x01z";
  const std::string line = format_cases::recordLine(r);
  EXPECT_EQ(line, "a\\\\b\\x09%\\x81@ \\x00\ts:\"x\\x20y\\\\\"\" s:\"\" s: w:61.3042 w:. i:-5 n\t-1\t\\x01z");
  Recorded back;
  ASSERT_TRUE(format_cases::parseRecordLine(line, &back));
  EXPECT_EQ(format_cases::recordLine(back), line);

  for (const char* bad : {"", "f\tx:1\t0\tt", "f\ti:\t0\tt", "f\t\tzero\tt", "\\x4\t\t0\t", "f\tw:10000\t0\tt",
                          "f\ts:abc\t0\tt"}) {
    EXPECT_FALSE(format_cases::parseRecordLine(bad, &back)) << bad;
  }
}

TEST(FormatRecordedCases, TheRuntimesAnswersAreWritten) {
  if (sizeof(void*) != 8) GTEST_SKIP() << "recorded from the 64-bit runtime";
  if (!format_cases::callWithArguments(format_cases::Case(), [](va_list) {})) {
    GTEST_SKIP() << "this build's calling convention cannot pass recorded arguments";
  }
  // Another record (a longer run made by hand) can be named instead.
  const char* named = std::getenv("OC_FORMAT_CASES_FILE");
  const std::string path = named != nullptr && *named != '\0' ? named : OC_FORMAT_CASES_FILE;
  int malformed = 0;
  const std::vector<Recorded> records = readRecords(path, &malformed);
  EXPECT_EQ(malformed, 0);
  ASSERT_GT(records.size(), 1000u) << path;

  int failures = 0;
  for (const Recorded& r : records) {
    const std::string extended = r.c.format + format_cases::kSentinelFormat;
    int64_t written = 0;
    std::string text;
    bool estimateLeftSentinel = false;
    std::string formatted;
    const bool passed = format_cases::callWithArguments(r.c, [&](va_list args) {
      va_list pass;
      va_copy(pass, args);
      text_internal::estimateFormatted(r.c.format.c_str(), &pass);
      estimateLeftSentinel = va_arg(pass, const char*) == format_cases::kSentinel;
      va_end(pass);

      std::vector<char> buffer(r.count >= 0 ? static_cast<size_t>(r.count) + 1 : 65536, '\0');
      va_copy(pass, args);
      written = text_internal::writeFormatted(buffer.data(), buffer.size(), extended.c_str(), pass);
      va_end(pass);
      if (written >= 0 && written < static_cast<int64_t>(buffer.size())) {
        text.assign(buffer.data(), static_cast<size_t>(written));
      } else {
        text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
      }

      OCString s;
      s.appendFormatV(extended.c_str(), args);
      formatted.assign(s.text(), static_cast<size_t>(s.length()));
    });
    ASSERT_TRUE(passed) << "this build cannot pass the arguments of " << format_cases::recordLine(r);

    const std::string upToNul = r.text.substr(0, r.text.find('\0'));
    const bool formattedAgrees =
        r.count >= 0 ? formatted == upToNul : upToNul.compare(0, formatted.size(), formatted) == 0;
    if (written != r.count || text != r.text || !estimateLeftSentinel || !formattedAgrees) {
      if (++failures > 30) continue;
      Recorded ours = r;
      ours.count = written;
      ours.text = text;
      ADD_FAILURE() << "recorded: " << format_cases::recordLine(r) << "\n     ours: " << format_cases::recordLine(ours)
                    << (estimateLeftSentinel ? "" : "\n  the estimate took other arguments than the runtime")
                    << (formattedAgrees ? "" : "\n  formatted: " + format_cases::escapeBytes(formatted));
    }
  }
  EXPECT_EQ(failures, 0) << "of " << records.size() << " recorded cases";
}

}  // namespace
