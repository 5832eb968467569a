/*
 * Inflates zlib streams through OCFile::readCompressed and checks the bytes produced, the error
 * thrown and how far the source moved. Most tests go through inflateFrom, which builds a Source on
 * disk or in memory, runs one read and returns an Outcome, so both kinds of source must meet the
 * same expectations. The stream sizes are chosen around the reader's 4096-byte input chunk, where
 * its refilling can go wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/oc_error_exception.h"
#include "file/oc_file.h"
#include "file/pak_test_damage.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "file/pak_writer.h"

namespace {

using pak_test::noise;
using pak_writer::zlibStream;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

const char kInflateFailure[] = "データ解凍に失敗しました。";

// A stored (level 0) zlib stream of exactly `packed` bytes: the data grows
// until the stream has that size.
std::string streamOfSize(size_t packed, std::string* data) {
  // Level 0 copies the data and adds only a little framing, so the search can start 64 bytes below
  // the target. With one stored block the framing is 2 bytes of header, 5 of block header and 4 of
  // Adler-32, 11 together: for 4096 the search starts at 4032 and would end at 4085.
  for (size_t n = packed > 64 ? packed - 64 : 1; n < packed; ++n) {
    std::string candidate = noise(n, 7);
    std::string stream = zlibStream(candidate, 0);
    if (stream.size() == packed) {
      *data = candidate;
      return stream;
    }
  }
  // Marks the test as failed but does not stop it; the caller goes on with an empty stream and its
  // data unchanged.
  ADD_FAILURE() << "no stream of " << packed << " bytes";
  return {};
}

// One source of bytes: an OCFile reading them from disk, or from memory.
class Source {
 public:
  // Keeps its own copy of the bytes, because the memory variant attaches a pointer into that
  // string. An empty string is fine there too: its element 0 is the terminating NUL, so the
  // pointer is valid with a length of 0.
  Source(const std::string& bytes, bool fromDisk) : bytes_(bytes) {
    if (fromDisk) {
      writeFile("source.bin", bytes_);
      EXPECT_EQ(file.open("source.bin", 0), 1);
    } else {
      file.attachBuffer(reinterpret_cast<unsigned char*>(&bytes_[0]), 0,
                        static_cast<uint32_t>(bytes_.size()));
    }
  }
  OCFile file;

 private:
  std::string bytes_;
};

// After a throw, produced keeps its 0, while position is still filled in.
struct Outcome {
  bool threw = false;
  std::string message;
  uint32_t produced = 0;
  int64_t position = 0;
  std::vector<unsigned char> out;
};

Outcome inflateFrom(const std::string& bytes, bool fromDisk, uint32_t packedSize,
                    uint32_t capacity) {
  ScopedTempDir dir;
  Source source(bytes, fromDisk);
  Outcome outcome;
  // The 16 extra bytes show any write past the capacity, as they must stay 0xAA. They also keep
  // the output pointer non-null when the capacity is 0.
  outcome.out.assign(capacity + 16, 0xAA);
  try {
    outcome.produced = source.file.readCompressed(packedSize, outcome.out.data(), capacity);
  } catch (const OCErrorException& e) {
    outcome.threw = true;
    // A null text becomes an empty string, since a std::string cannot be assigned from a null
    // pointer.
    outcome.message = e.message.text() ? e.message.text() : "";
  }
  // Taken after the catch, so that failures report how far the source was read as well.
  outcome.position = source.file.position;
  return outcome;
}

std::string prefixOf(const std::vector<unsigned char>& bytes, size_t n) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

// Streams that inflate, over the 4096-byte chunks of the reader: a stream
// within one chunk, streams ending just after a chunk and at the end of one,
// streams of exactly one, two and three chunks, and streams followed by
// unrelated bytes inside packedSize.
TEST(CompressedReader, InflatesAcrossTheInputChunks) {
  struct Case {
    const char* what;
    std::string data;
    std::string stream;
    std::string trailing;  // after the stream, counted in packedSize
  };
  std::vector<Case> cases;
  cases.push_back({"small", "hello hello hello", zlibStream("hello hello hello"), ""});
  const std::string big = noise(20000, 3);
  cases.push_back({"several chunks", big, zlibStream(big), ""});
  // At 4097 the second chunk holds just the last Adler-32 byte: the output is already full by
  // then, yet the reader must fetch that byte to see the end of the stream. At 8191 the second
  // chunk is one byte short of full.
  for (size_t packed : {4096u, 4097u, 8192u, 12288u, 8191u}) {
    std::string data;
    std::string stream = streamOfSize(packed, &data);
    cases.push_back({"exact size", data, stream, ""});
  }
  cases.push_back({"trailing bytes", "abcabcabc", zlibStream("abcabcabc"), std::string(5000, 'z')});
  std::string data;
  std::string stream = streamOfSize(4096, &data);
  // Here packedSize is 4106, but the stream ends with the first chunk, so the position stays at
  // 4096 and the 10 trailing bytes are not read.
  cases.push_back({"trailing after a full chunk", data, stream, std::string(10, 'z')});

  for (const Case& c : cases) {
    for (bool fromDisk : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.stream.size()) +
                   (fromDisk ? " (disk)" : " (memory)"));
      // AFTER lies beyond packedSize, so a reader that ignored that limit would move the position
      // too far.
      const std::string stored = c.stream + c.trailing + "AFTER";
      const uint32_t packedSize = static_cast<uint32_t>(c.stream.size() + c.trailing.size());
      const uint32_t capacity = static_cast<uint32_t>(c.data.size());
      const Outcome o = inflateFrom(stored, fromDisk, packedSize, capacity);
      ASSERT_FALSE(o.threw) << o.message;
      EXPECT_EQ(o.produced, capacity);
      EXPECT_EQ(prefixOf(o.out, capacity), c.data);
      EXPECT_EQ(o.out[capacity], 0xAA);  // nothing past the capacity
      // The source moves over whole chunks, never past packedSize.
      EXPECT_LE(o.position, static_cast<int64_t>(packedSize));
      EXPECT_GE(o.position, static_cast<int64_t>(c.stream.size()));
      // With nothing trailing, the last byte of packedSize belongs to the stream and has to be
      // read.
      if (c.trailing.empty()) {
        EXPECT_EQ(o.position, static_cast<int64_t>(packedSize));
      }
    }
  }
}

TEST(CompressedReader, ShorterOutputLeavesTheRestAsItWas) {
  const std::string stream = zlibStream("short");
  for (bool fromDisk : {false, true}) {
    const Outcome o = inflateFrom(stream, fromDisk, static_cast<uint32_t>(stream.size()), 100);
    ASSERT_FALSE(o.threw);
    EXPECT_EQ(o.produced, 5u);
    EXPECT_EQ(prefixOf(o.out, 5), "short");
    EXPECT_EQ(o.out[5], 0xAA);
    EXPECT_EQ(o.out[99], 0xAA);
  }
}

TEST(CompressedReader, EmptyContent) {
  // Even without content the stream has a header, an end-of-data block and a trailer, so there is
  // input to read and a proper end to reach with no output room.
  const std::string stream = zlibStream("");
  for (bool fromDisk : {false, true}) {
    const Outcome o = inflateFrom(stream, fromDisk, static_cast<uint32_t>(stream.size()), 0);
    EXPECT_FALSE(o.threw) << o.message;
    EXPECT_EQ(o.produced, 0u);
  }
}

// Every failure throws the same error, whatever zlib reported.
TEST(CompressedReader, Failures) {
  const std::string data = noise(9000, 5);
  const std::string good = zlibStream(data);
  std::string badAdler = good;
  // Only the checksum is damaged: all 9000 bytes inflate and the whole stream is read before the
  // failure shows.
  badAdler.back() = static_cast<char>(badAdler.back() ^ 0x01);
  std::string badHeader = good;
  badHeader[0] = 0x79;  // not a deflate method
  std::string corrupt = zlibStream(std::string(3000, 'x'));
  corrupt[corrupt.size() / 2] = static_cast<char>(0xFF);
  corrupt[corrupt.size() / 2 + 1] = static_cast<char>(0xFF);

  struct Case {
    const char* what;
    std::string stored;
    uint32_t packedSize;
    uint32_t capacity;
    int64_t position;  // of the source afterwards; -1: not checked
  };
  const uint32_t goodSize = static_cast<uint32_t>(good.size());
  // With packedSize 0 nothing is delivered, the feeding loop is skipped and the finishing call
  // fails for lack of input. With packedSize 4096 the first chunk is used up, the next is min(4096
  // - 4096, 4096) = 0 bytes, and zlib can make no progress. The file cut to 5000 bytes delivers
  // 4096, then 904, then nothing. A capacity of 8999 leaves no room for the last byte.
  const Case cases[] = {
      {"packedSize 0", good, 0, 9000, 0},
      {"nothing to read", "", 100, 9000, 0},
      {"destination too small", good, goodSize, 8999, -1},
      {"destination empty", good, goodSize, 0, -1},
      {"packedSize too small", good, goodSize - 1, 9000, goodSize - 1},
      {"packedSize one chunk", good, 4096, 9000, 4096},
      {"file shorter than packedSize", good.substr(0, 5000), goodSize, 9000, 5000},
      {"raw deflate", pak_test::rawDeflate(data), goodSize, 9000, -1},
      {"bad Adler-32", badAdler, goodSize, 9000, goodSize},
      {"bad header", badHeader, goodSize, 9000, -1},
      {"corrupt data", corrupt, static_cast<uint32_t>(corrupt.size()), 3000, -1},
      {"garbage", std::string(50, '\x55'), 50, 100, -1},
  };
  for (const Case& c : cases) {
    for (bool fromDisk : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fromDisk ? " (disk)" : " (memory)"));
      const Outcome o = inflateFrom(c.stored, fromDisk, c.packedSize, c.capacity);
      EXPECT_TRUE(o.threw);
      EXPECT_EQ(o.message, kInflateFailure);
      if (c.position >= 0) {
        EXPECT_EQ(o.position, c.position);
      }
    }
  }
}

TEST(CompressedReader, ErrorCarriesTheLastErrorAndIsAnOCException) {
  ScopedTempDir dir;
  std::string garbage(10, '\x55');
  OCFile file;
  file.attachBuffer(reinterpret_cast<unsigned char*>(&garbage[0]), 0, 10);
  unsigned char out[16];
  // Set right before the read, so that no setup call can replace the value the exception is
  // expected to pick up.
  platform::setLastError(1234);
  try {
    file.readCompressed(10, out, sizeof out);
    FAIL() << "no error";
  } catch (const OCException& e) {
    EXPECT_EQ(e.code, 1234u);
  }
}

}  // namespace
