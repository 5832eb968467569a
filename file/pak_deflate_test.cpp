// The blocks of a large entry against zlib: joined as the writer joins
// them (zlib header, the blocks, the Adler-32 of the whole), they must
// inflate through zlib to the contents at every level and wherever the
// cuts fall, and come out no larger than zlib's own primed blocks.
#include "file/pak_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file/pak_test_damage.h"

namespace {

using pak_writer::kBlockSize;
using pak_writer::kDictionarySize;

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// `data` cut into blocks of the sizes in `cuts` (which add up to its size),
// each primed with up to kDictionarySize bytes before it, as one zlib
// stream.
std::string joinBlocks(pak_writer::BlockDeflater& deflater, const std::string& data, const std::vector<size_t>& cuts) {
  pak_writer::ByteBuffer out;
  const std::array<unsigned char, 2> header = pak_writer::zlibHeader(deflater.level());
  out.append(header.data(), header.size());
  size_t at = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    const size_t dictionary = std::min(at, kDictionarySize);
    deflater.deflateBlock(bytes(data) + at, dictionary, cuts[i], i + 1 == cuts.size(), out);
    at += cuts[i];
  }
  const std::array<unsigned char, 4> trailer = pak_writer::zlibTrailer(pak_writer::adlerOf(bytes(data), data.size()));
  out.append(trailer.data(), trailer.size());
  return std::string(reinterpret_cast<const char*>(out.data.get()), out.size);
}

// The same blocks as zlib makes them: a raw stream reset for each block,
// the dictionary set, a sync flush or the end.
std::string zlibBlocks(int level, const std::string& data, const std::vector<size_t>& cuts) {
  std::string out = pak_writer::zlibStream("", level).substr(0, 2);
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  size_t at = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    deflateReset(&stream);
    const size_t dictionary = std::min(at, kDictionarySize);
    if (dictionary > 0) deflateSetDictionary(&stream, bytes(data) + at - dictionary, static_cast<uInt>(dictionary));
    std::string block(deflateBound(&stream, static_cast<uLong>(cuts[i])) + 16, '\0');
    stream.next_in = const_cast<Bytef*>(bytes(data) + at);
    stream.avail_in = static_cast<uInt>(cuts[i]);
    stream.next_out = reinterpret_cast<Bytef*>(&block[0]);
    stream.avail_out = static_cast<uInt>(block.size());
    EXPECT_NE(deflate(&stream, i + 1 == cuts.size() ? Z_FINISH : Z_SYNC_FLUSH), Z_STREAM_ERROR);
    out.append(block.data(), block.size() - stream.avail_out);
    at += cuts[i];
  }
  deflateEnd(&stream);
  const std::array<unsigned char, 4> trailer = pak_writer::zlibTrailer(pak_writer::adlerOf(bytes(data), data.size()));
  return out + std::string(trailer.begin(), trailer.end());
}

// zlib's inflate of the whole stream: it must end exactly at the stream's
// end (no block before the last marked final) with the contents.
void expectInflatesTo(const std::string& stream, const std::string& data) {
  z_stream z{};
  ASSERT_EQ(inflateInit(&z), Z_OK);
  std::string out(data.size() + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  ASSERT_EQ(result, Z_STREAM_END);
  EXPECT_EQ(z.total_in, stream.size());
  ASSERT_EQ(z.total_out, data.size());
  EXPECT_TRUE(out.substr(0, data.size()) == data);
}

// Contents with something for a matchfinder to find (the text of the
// writer's test of whole streams).
std::string scriptText(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "[scene " + std::to_string(i * 31 % 977) + "]\r\nline=\x82\xa0\r\n";
  return text.substr(0, size);
}

// Like a program: small integers, repeated opcodes, some tables.
std::string programLike(size_t size) {
  const std::string random = pak_test::noise(size, 7);
  std::string out;
  for (size_t i = 0; out.size() < size; ++i) {
    const unsigned r = static_cast<unsigned char>(random[i % random.size()]);
    if (r < 90) {
      out += "\x55\x48\x89\xe5";
    } else if (r < 160) {
      out.push_back(static_cast<char>(r & 0x0F));
      out += std::string(3, '\0');
    } else if (r < 200) {
      out += "\xe8" + random.substr(i % (random.size() - 4), 4);
    } else {
      out.push_back(static_cast<char>(r));
    }
  }
  return out.substr(0, size);
}

// At every level, with cuts at the sizes that matter (empty and one-byte
// blocks first, last and in between; blocks shorter than a dictionary, so
// that the dictionary holds several; the 32 KiB edges; the writer's own
// cut), the blocks join into one stream that zlib inflates to the
// contents.
TEST(PakDeflate, BlocksJoinIntoOneStreamAtEveryLevelAndCut) {
  const size_t k = kDictionarySize;
  const std::vector<std::vector<size_t>> cuts = {
      {0},          {1},           {0, 0},        {0, 5},           {5, 0},         {1, 1, 1},
      {kBlockSize, 0}, {kBlockSize, 1}, {kBlockSize, 4}, {kBlockSize, 5}, {kBlockSize, kBlockSize, 77},
      {100, 200, 300, 40000}, {k - 1, 1, k + 1, k}, {k, k, k, k, 3}, {3 * kBlockSize + 12345},
  };
  const std::vector<std::pair<const char*, std::string>> contents = {
      {"text", scriptText(4 * kBlockSize)},
      {"program", programLike(4 * kBlockSize)},
      {"noise", pak_test::noise(4 * kBlockSize, 5)},
      {"one byte", std::string(4 * kBlockSize, 'z')},
  };
  for (int level = 0; level <= 9; ++level) {
    pak_writer::BlockDeflater deflater(level);
    for (const auto& [what, all] : contents) {
      for (const std::vector<size_t>& cut : cuts) {
        size_t size = 0;
        for (const size_t c : cut) size += c;
        SCOPED_TRACE(std::string(what) + ", level " + std::to_string(level) + ", " + std::to_string(cut.size()) +
                     " blocks of " + std::to_string(size) + " bytes");
        const std::string data = all.substr(0, size);
        expectInflatesTo(joinBlocks(deflater, data, cut), data);
      }
    }
  }
}

// The writer's cuts: blocks of kBlockSize bytes, the last one shorter.
std::vector<size_t> writersCuts(size_t size) {
  std::vector<size_t> cuts;
  for (size_t at = 0; at < size || cuts.empty(); at += kBlockSize) cuts.push_back(std::min(kBlockSize, size - at));
  return cuts;
}

// Cut where the writer cuts, the blocks keep their level's meaning: no
// larger than zlib's primed blocks at the level, on repetitive text, on
// what does not compress and on a run of one byte. (The level map was
// chosen on sources and programs: set OC_DEFLATE_FILE to hold it to a
// file of them.)
TEST(PakDeflate, BlocksAreNoLargerThanZlibsAtTheirLevel) {
  const size_t size = 3 * kBlockSize + 5000;
  std::vector<std::pair<std::string, std::string>> contents = {
      {"text", scriptText(size)},
      {"noise", pak_test::noise(size, 9)},
      {"one byte", std::string(size, 'z')},
  };
  if (const char* fileName = std::getenv("OC_DEFLATE_FILE")) {
    std::ifstream in(fileName, std::ios::binary);
    contents.push_back({fileName, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  for (int level = 0; level <= 9; ++level) {
    pak_writer::BlockDeflater deflater(level);
    for (const auto& [what, data] : contents) {
      SCOPED_TRACE(what + ", level " + std::to_string(level));
      const std::vector<size_t> cuts = writersCuts(data.size());
      EXPECT_LE(joinBlocks(deflater, data, cuts).size(), zlibBlocks(level, data, cuts).size());
    }
  }
}

// The dictionary reaches back across the cut: a block that repeats the
// end of the one before (from 20 KiB back, within deflate's reach) costs a
// few bytes primed, nearly its size not.
TEST(PakDeflate, ABlockFindsMatchesInTheBlockBefore) {
  const size_t repeated = 20 * 1024;
  const std::string first = pak_test::noise(kBlockSize, 11);
  const std::string data = first + first.substr(kBlockSize - repeated);
  for (const int level : {1, 2, 4, 6, 7, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    pak_writer::BlockDeflater deflater(level);
    pak_writer::ByteBuffer primed;
    deflater.deflateBlock(bytes(data) + kBlockSize, kDictionarySize, repeated, true, primed);
    EXPECT_LT(primed.size, 600u);
    pak_writer::ByteBuffer unprimed;
    deflater.deflateBlock(bytes(data) + kBlockSize, 0, repeated, true, unprimed);
    EXPECT_GT(unprimed.size, repeated);
  }
}

// A deflater that made blocks makes the same whole streams as a fresh one:
// a block's settings (no final block, the dictionary) do not outlive it.
TEST(PakDeflate, WholeStreamsAreTheSameAfterBlocks) {
  const std::string data = scriptText(kBlockSize);
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    pak_writer::BlockDeflater fresh(level);
    pak_writer::ByteBuffer expected;
    fresh.appendZlibStream(bytes(data), data.size(), expected);

    pak_writer::BlockDeflater used(level);
    pak_writer::ByteBuffer blocks;
    used.deflateBlock(bytes(data) + kDictionarySize, kDictionarySize, 40000, false, blocks);
    pak_writer::ByteBuffer again;
    used.appendZlibStream(bytes(data), data.size(), again);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data.get()), again.size),
              std::string(reinterpret_cast<const char*>(expected.data.get()), expected.size));
  }
}

// Random contents cut at random sizes (biased to the edges), at a random
// level. OC_DEFLATE_ROUNDS and OC_DEFLATE_SEED make a longer run by hand;
// OC_DEFLATE_FILE names a file whose bytes are drawn from instead of the
// generated ones (real data: sources, programs, pictures).
TEST(PakDeflate, RandomCutsOfRandomContents) {
  const char* roundsText = std::getenv("OC_DEFLATE_ROUNDS");
  const char* seedText = std::getenv("OC_DEFLATE_SEED");
  const char* fileName = std::getenv("OC_DEFLATE_FILE");
  const long rounds = roundsText != nullptr ? std::atol(roundsText) : 40;
  uint32_t state = seedText != nullptr ? static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10)) : 20270104u;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::string source;
  if (fileName != nullptr) {
    std::ifstream in(fileName, std::ios::binary);
    source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(source.empty()) << fileName;
  } else {
    source = scriptText(kBlockSize) + pak_test::noise(kBlockSize, 3) + programLike(kBlockSize) +
             std::string(20000, '\0') + scriptText(kBlockSize).substr(777);
  }
  const size_t edges[] = {0, 1, 4, 5, 6, kDictionarySize - 1, kDictionarySize, kDictionarySize + 1, kBlockSize};
  for (long round = 0; round < rounds; ++round) {
    const int level = static_cast<int>(next() % 10);
    std::vector<size_t> cuts(1 + next() % 6);
    size_t size = 0;
    for (size_t& c : cuts) {
      c = next() % 3 == 0 ? edges[next() % (sizeof edges / sizeof edges[0])] : next() % (kBlockSize + 1);
      size += c;
    }
    std::string data;
    while (data.size() < size) {
      const size_t from = next() % source.size();
      data += source.substr(from, std::min<size_t>(size - data.size(), 1 + next() % 50000));
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", level " + std::to_string(level) + ", " +
                 std::to_string(cuts.size()) + " blocks of " + std::to_string(size) + " bytes");
    pak_writer::BlockDeflater deflater(level);
    expectInflatesTo(joinBlocks(deflater, data, cuts), data);
  }
}

}  // namespace
