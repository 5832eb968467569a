// Archives made by an independent writer (testdata/pak_samples.py, with
// Python's zlib), read through the lookup.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "file/file_test_support.h"
#include "file/pak_lookup.h"
#include "file/pak_test_damage.h"
#include "tests/support/temp_dir.h"

namespace {

#include "file/testdata/pak_samples.h"

std::string contentOf(const SampleExpectation& e) {
  // Null content means generated bytes: the same size and seed give the same noise, so the
  // expectation needs just those two numbers.
  if (e.content == nullptr) return pak_test::noise(e.noiseSize, e.noiseSeed);
  std::string out;
  // The explicit length keeps NUL bytes inside the content; a repeat of 0 leaves the result empty.
  for (int i = 0; i < e.repeat; ++i) out.append(e.content, e.contentLength);
  return out;
}

TEST(PakSamples, EveryEntryReadsAsWritten) {
  for (const Sample& sample : kSamples) {
    testing_support::ScopedTempDir dir;
    testing_support::writeFile("sample.pak",
                               std::string(reinterpret_cast<const char*>(sample.bytes), sample.size));
    for (size_t i = 0; i < sample.count; ++i) {
      const SampleExpectation& e = sample.expectations[i];
      const std::string request(e.request, e.requestLength);
      SCOPED_TRACE(std::string(sample.name) + ": " + request);
      OCFile file;
      const int found = findInArchives(file, ".", request.c_str());
      // A null name marks a request that must find nothing, so there is no file to read
      // afterwards.
      if (e.name == nullptr) {
        EXPECT_EQ(found, 0);
        continue;
      }
      ASSERT_EQ(found, 1);
      EXPECT_EQ(file_test::textOf(file.name), std::string(e.name, e.nameLength));
      const std::string expected = contentOf(e);
      // ASSERT ends the test on a wrong size, because the buffer and the read below are sized from
      // the expected content.
      ASSERT_EQ(file.size(), static_cast<int32_t>(expected.size()));
      file.position = 0;
      std::string got(expected.size(), '\0');
      // An empty entry skips the read and is compared as two empty strings.
      if (!got.empty()) {
        EXPECT_EQ(file.read(&got[0], static_cast<uint32_t>(got.size())), got.size());
      }
      EXPECT_EQ(got, expected);
    }
  }
}

}  // namespace
