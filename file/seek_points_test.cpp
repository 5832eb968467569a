// Seeks in compressed entries through seek points: the bytes are those of
// a read from the start, whatever the order; once an entry has been read
// through, a seek anywhere costs at most one interval of inflation; a seek
// itself inflates nothing; the budget bounds what the points take.
#include "file/seek_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "file/entry_stream.h"
#include "file/pak_writer.h"

namespace {

class MemorySource : public EntrySource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t readAt(uint64_t offset, void* dest, size_t count, const char**) override {
    if (offset >= bytes_.size()) return 0;
    const size_t got = static_cast<size_t>(std::min<uint64_t>(count, bytes_.size() - offset));
    memcpy(dest, bytes_.data() + offset, got);
    return got;
  }

 private:
  std::string bytes_;
};

// Text that compresses about 4:1, in many deflate blocks.
std::string content(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < size) out += "line " + std::to_string(random() % 1000000) + " of the scene\r\n";
  out.resize(size);
  return out;
}

struct Entry {
  std::string data;
  std::shared_ptr<EntrySource> source;
  uint32_t packedSize;
};

Entry compressedEntry(size_t size, uint32_t seed) {
  Entry entry;
  entry.data = content(size, seed);
  const std::string stream = pak_writer::zlibStream(entry.data, 6);
  entry.packedSize = static_cast<uint32_t>(stream.size());
  // The stream lies after a few bytes of something else, as in an archive.
  entry.source = std::make_shared<MemorySource>("HEAD" + stream);
  return entry;
}

std::unique_ptr<EntryStream> streamOf(const Entry& entry, std::shared_ptr<SeekPoints> points) {
  return std::unique_ptr<EntryStream>(
      new EntryStream(entry.source, 4, entry.data.size(), true, entry.packedSize, std::move(points)));
}

std::string readAt(EntryStream& stream, uint64_t at, size_t count) {
  EXPECT_TRUE(stream.seek(at));
  std::string out(count, '\0');
  out.resize(stream.read(&out[0], count));
  return out;
}

TEST(SeekPoints, ReadsAnywhereGiveTheBytesAndCostAtMostAnInterval) {
  const Entry entry = compressedEntry(6 << 20, 1);
  const auto points = std::make_shared<SeekPoints>();
  std::mt19937 random(3);
  // Before any point exists: right bytes, points made as the reads go on.
  auto first = streamOf(entry, points);
  for (int i = 0; i < 20; ++i) {
    const uint64_t at = random() % entry.data.size();
    ASSERT_EQ(readAt(*first, at, 4096), entry.data.substr(at, 4096)) << at;
  }
  // Read through once, another stream sharing the points seeks anywhere
  // for at most an interval and a deflate block (a point is made at the
  // first block's end past each interval), plus the bytes staged ahead of
  // small reads.
  ASSERT_EQ(readAt(*first, 0, entry.data.size()), entry.data);
  EXPECT_GE(points->count(), entry.data.size() / (2 * SeekPoints::kInterval));
  auto second = streamOf(entry, points);
  for (int i = 0; i < 300; ++i) {
    const uint64_t at = random() % entry.data.size();
    const size_t count = 1 + random() % 8192;
    const uint64_t before = second->inflated();
    ASSERT_EQ(readAt(*second, at, count), entry.data.substr(at, count)) << at;
    EXPECT_LE(second->inflated() - before, 2 * SeekPoints::kInterval + EntryStream::kInflateAhead + count) << at;
  }
  // Backwards, one byte at a time across a point.
  const uint64_t across = 3 * SeekPoints::kInterval + 10;
  for (uint64_t at = across; at > across - 40; --at) ASSERT_EQ(readAt(*second, at, 1), entry.data.substr(at, 1));
}

TEST(SeekPoints, ASeekAloneInflatesNothing) {
  const Entry entry = compressedEntry(1 << 20, 2);
  auto stream = streamOf(entry, std::make_shared<SeekPoints>());
  ASSERT_TRUE(stream->seek(entry.data.size()));
  ASSERT_TRUE(stream->seek(entry.data.size() / 2));
  EXPECT_EQ(stream->size(), entry.data.size());
  EXPECT_EQ(stream->inflated(), 0u);
  char byte;
  EXPECT_EQ(stream->read(&byte, 1), 1u);
  EXPECT_EQ(byte, entry.data[entry.data.size() / 2]);
}

// Streams of one entry on several threads share its points as they make
// them.
TEST(SeekPoints, SharedByStreamsOnSeveralThreads) {
  const Entry entry = compressedEntry(3 << 20, 4);
  const auto points = std::make_shared<SeekPoints>();
  std::vector<std::thread> threads;
  std::vector<int> wrong(6, 0);
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<uint32_t>(t));
      auto stream = streamOf(entry, points);
      for (int i = 0; i < 40; ++i) {
        const uint64_t at = random() % entry.data.size();
        if (readAt(*stream, at, 3000) != entry.data.substr(at, 3000)) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const int w : wrong) EXPECT_EQ(w, 0);
}

// The budget bounds the points alive; with none left no point is made and
// the bytes stay right.
TEST(SeekPoints, TheBudgetBoundsWhatThePointsTake) {
  const Entry entry = compressedEntry(4 << 20, 5);
  const uint64_t before = seekPointMemory();
  const uint64_t saved = setSeekPointBudget(before + 3 * SeekPoints::kPointCost);
  {
    const auto points = std::make_shared<SeekPoints>();
    auto stream = streamOf(entry, points);
    ASSERT_EQ(readAt(*stream, 0, entry.data.size()), entry.data);
    EXPECT_EQ(points->count(), 3u);
    EXPECT_EQ(seekPointMemory(), before + 3 * SeekPoints::kPointCost);
    ASSERT_EQ(readAt(*stream, entry.data.size() - 5000, 5000), entry.data.substr(entry.data.size() - 5000));
  }
  EXPECT_EQ(seekPointMemory(), before);  // given back with the entry's points
  setSeekPointBudget(0);
  const auto none = std::make_shared<SeekPoints>();
  auto stream = streamOf(entry, none);
  ASSERT_EQ(readAt(*stream, 0, entry.data.size()), entry.data);
  EXPECT_EQ(none->count(), 0u);
  setSeekPointBudget(saved);
}

// Damage after a point is met by a read that starts from the point, with
// the same fault as from the start.
TEST(SeekPoints, DamageAfterAPointIsMetFromThePoint) {
  Entry entry = compressedEntry(2 << 20, 6);
  std::string stream = pak_writer::zlibStream(entry.data, 6);
  const size_t damage = stream.size() * 3 / 4;
  for (size_t i = damage; i < damage + 200; ++i) stream[i] = static_cast<char>(stream[i] ^ 0x55);
  entry.source = std::make_shared<MemorySource>("HEAD" + stream);
  const auto points = std::make_shared<SeekPoints>();
  auto first = streamOf(entry, points);
  const std::string fromStart = readAt(*first, 0, entry.data.size());
  ASSERT_LT(fromStart.size(), entry.data.size());
  ASSERT_NE(first->fault(), EntryStream::Fault::none);
  ASSERT_GT(points->count(), 0u);
  auto second = streamOf(entry, points);
  const uint64_t at = fromStart.size() - 1000;
  const std::string fromPoint = readAt(*second, at, entry.data.size());
  EXPECT_EQ(fromPoint, fromStart.substr(at));
  EXPECT_EQ(second->fault(), first->fault());
}

}  // namespace
