// The writer against the launcher's own lookup: every archive it makes, in
// every version and with every compression choice, opens entry by entry
// and byte for byte through findInArchives. (The pak tool's reader of the
// same archives is tested beside it, in tools/pak.)
#include "file/pak_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <optional>

#include "file/oc_file.h"
#include "file/pak_compress_pool.h"
#include "file/pak_lookup.h"
#include "file/pak_test_damage.h"
#include "tests/support/temp_dir.h"

namespace {

using pak_writer::Compression;
using pak_test::noise;

std::string repeated(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// 表 is 0x95 0x5C: its trail byte is a backslash's.
const std::string kHyou = "\x95\x5C";

std::vector<pak_writer::Entry> sampleEntries() {
  return {
      {"script\\product.ini", "[\x90\xbb\x95\x69\x8f\xee\x95\xf1]\r\nname=OCSAMPLE\r\n", {}},
      {"data\\noise.bin", noise(5000), {}},
      {"data\\text.txt", repeated("line of text\r\n", 2000), {}},  // several input chunks packed
      {"empty.dat", "", {}},
      {kHyou + "\\readme.txt", repeated(kHyou, 10), {}},
  };
}

std::string readEntry(OCFile& file) {
  std::string out(static_cast<size_t>(file.size()), '\0');
  if (!out.empty()) {
    EXPECT_EQ(file.read(&out[0], static_cast<uint32_t>(out.size())), out.size());
  }
  return out;
}

struct Choice {
  uint32_t version;
  Compression compression;
};

TEST(PakWriter, EveryVersionAndChoiceReadsBackThroughTheLookup) {
  const Choice choices[] = {
      {0, Compression::Auto}, {0, Compression::Never},  {1, Compression::Auto},
      {1, Compression::Always}, {1, Compression::Never}, {2, Compression::Auto},
      {2, Compression::Always}, {2, Compression::Never},
  };
  const std::vector<pak_writer::Entry> entries = sampleEntries();
  for (const Choice& choice : choices) {
    SCOPED_TRACE("version " + std::to_string(choice.version) + ", compression " +
                 std::to_string(static_cast<int>(choice.compression)));
    testing_support::ScopedTempDir dir;
    pak_writer::Settings settings;
    settings.version = choice.version;
    settings.compression = choice.compression;
    testing_support::writeFile("game.pak", pak_writer::build(entries, settings));

    for (const pak_writer::Entry& e : entries) {
      SCOPED_TRACE(e.name);
      OCFile file;
      ASSERT_EQ(findInArchives(file, ".", e.name.c_str()), 1);
      EXPECT_EQ(std::string(file.name.text()), e.name);
      EXPECT_EQ(readEntry(file), e.data);
    }
  }
}

TEST(PakWriter, PerEntryChoiceOverridesTheSettings) {
  testing_support::ScopedTempDir dir;
  pak_writer::Settings settings;
  settings.compression = Compression::Never;
  testing_support::writeFile("a.pak", pak_writer::build({{"packed", "tiny", Compression::Always},
                                                         {"plain", repeated("x", 1000), {}}},
                                                        settings));
  OCFile packed;
  ASSERT_EQ(findInArchives(packed, ".", "packed"), 1);
  EXPECT_EQ(packed.compressed, 1);
  EXPECT_EQ(readEntry(packed), "tiny");
  OCFile plain;
  ASSERT_EQ(findInArchives(plain, ".", "plain"), 1);
  EXPECT_EQ(plain.compressed, 0);
}

// The index keeps the caller's order, even when it hides an entry: tests
// of the lookup rely on that.
TEST(PakWriter, KeepsTheGivenOrder) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("a.pak", pak_writer::build({{"a.ini.bak", "backup", {}}, {"a.ini", "real", {}}}));
  OCFile file;
  ASSERT_EQ(findInArchives(file, ".", "a.ini"), 1);
  EXPECT_EQ(readEntry(file), "backup");
}

TEST(PakWriter, VersionTwoCarriesTheExtraFieldsAsGiven) {
  pak_writer::Settings settings;
  settings.extraValue = 0x12345678;
  settings.extraBlock.fill(0xAB);
  const std::string bytes = pak_writer::build({{"x", "y", {}}}, settings);
  EXPECT_EQ(bytes.substr(16, 4), "\x78\x56\x34\x12");
  EXPECT_EQ(bytes.substr(20, 256), std::string(256, '\xAB'));
}

TEST(PakWriter, RefusesWhatCannotBeWritten) {
  struct Case {
    const char* what;
    uint32_t version;
    int level;
    Compression compression;
    std::vector<pak_writer::PlannedEntry> entries;
    std::optional<size_t> entry;  // the entry the error names
    pak_writer::WriteFailure kind;
    std::string value;            // the number it names
  };
  using pak_writer::WriteFailure;
  const uint64_t kTwoGiB = uint64_t{1} << 31;
  const Case cases[] = {
      {"unknown version", 3, 6, Compression::Auto, {{"x", 1, {}}}, std::nullopt, WriteFailure::UnknownVersion, "3"},
      {"level 10", 2, 10, Compression::Auto, {{"x", 1, {}}}, std::nullopt, WriteFailure::BadLevel, "10"},
      {"always in version 0", 0, 6, Compression::Always, {{"x", 1, {}}}, std::nullopt, WriteFailure::Version0CannotCompress, ""},
      {"an entry's always in version 0", 0, 6, Compression::Auto, {{"x", 1, {}}, {"y", 1, Compression::Always}}, 1,
       WriteFailure::Version0CannotCompress, ""},
      {"an entry of 2 GiB", 2, 6, Compression::Auto, {{"x", 1, {}}, {"big", kTwoGiB, {}}}, 1, WriteFailure::EntryTooLarge, ""},
      {"plain entries past 2 GiB", 1, 6, Compression::Never,
       {{"a", kTwoGiB / 2, {}}, {"b", kTwoGiB / 4, {}}, {"c", kTwoGiB / 4, {}}}, 2, WriteFailure::ArchiveTooLarge, ""},
      {"plain entries past 2 GiB in version 0", 0, 6, Compression::Auto,
       {{"a", kTwoGiB - 100, {}}, {"b", 100, {}}}, 1, WriteFailure::ArchiveTooLarge, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pak_writer::Settings settings;
    settings.version = c.version;
    settings.level = c.level;
    settings.compression = c.compression;
    try {
      pak_writer::ArchiveWriter writer(settings, c.entries);
      ADD_FAILURE() << "not refused";
    } catch (const pak_writer::WriteError& e) {
      EXPECT_EQ(e.entry, c.entry);
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.value, c.value);
    }
  }
  // Entries that may still compress below the limit are not refused yet.
  pak_writer::Settings settings;
  EXPECT_NO_THROW(pak_writer::ArchiveWriter(settings, {{"a", kTwoGiB - 1, {}}, {"b", kTwoGiB - 1, {}}}));
}

// ---- Streaming, one pass, every core --------------------------------------

// Entries that cover the writer's cases: small, empty, exactly one block,
// one byte more, several blocks of text and of noise, text before noise,
// noise before text.
std::vector<pak_writer::Entry> blockEntries() {
  const size_t block = pak_writer::kBlockSize;
  std::string text;
  for (int i = 0; text.size() < 3 * block + 12345; ++i) {
    text += "entry " + std::to_string(i * 7919 % 10007) + " of the game's script\r\n";
  }
  return {
      {"a.txt", "small text small text small text", {}},
      {"b.dat", "", {}},
      {"c.txt", text.substr(0, block), {}},
      {"d.txt", text.substr(0, block + 1), {}},
      {"e.txt", text, {}},
      {"f.bin", noise(2 * block + 77), {}},
      {"g.bin", text.substr(0, 100 * 1024) + noise(block + 1), {}},
      {"h.bin", noise(40 * 1024) + text.substr(0, 2 * block), {}},
  };
}

TEST(PakWriter, TheSameBytesWhateverTheNumberOfThreads) {
  const std::vector<pak_writer::Entry> entries = blockEntries();
  for (const Compression compression : {Compression::Auto, Compression::Always}) {
    SCOPED_TRACE(static_cast<int>(compression));
    pak_writer::Settings settings;
    settings.compression = compression;
    settings.threads = 1;
    const std::string one = pak_writer::build(entries, settings);
    for (const unsigned threads : {2u, 3u, 64u}) {
      settings.threads = threads;
      EXPECT_EQ(pak_writer::build(entries, settings), one) << threads << " threads";
    }

    // And every entry reads back through the lookup, its large entries
    // inflated as the one zlib stream the blocks make.
    testing_support::ScopedTempDir dir;
    testing_support::writeFile("game.pak", one);
    for (const pak_writer::Entry& e : entries) {
      SCOPED_TRACE(e.name);
      OCFile file;
      ASSERT_EQ(findInArchives(file, ".", e.name.c_str()), 1);
      EXPECT_EQ(readEntry(file), e.data);
    }
  }
}

// Every entry is one zlib stream with zlib's header for the level: an
// entry of one block no larger than the stream compress2() makes at the
// level (libdeflate's, which must not cost the level its meaning), a larger
// one hardly larger than compress2's whole stream.
TEST(PakWriter, EntriesAreZlibStreams) {
  const std::vector<pak_writer::Entry> entries = blockEntries();
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    pak_writer::Settings settings;
    settings.compression = Compression::Always;
    settings.level = level;
    std::vector<pak_writer::StoredEntry> stored;
    const std::string archive = pak_writer::build(entries, settings, &stored);
    pak::HeaderFields header;
    ASSERT_GT(pak::decodeHeader(reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), header), 0u);
    for (size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(entries[i].name);
      const std::string data =
          archive.substr(pak::entryDataPosition(2, header.packedIndexSize, stored[i].offset), stored[i].storedSize);
      const std::string whole = pak_writer::zlibStream(entries[i].data, level);
      EXPECT_EQ(data.substr(0, 2), whole.substr(0, 2));
      std::string inflated(entries[i].data.size(), '\0');
      uLongf size = static_cast<uLongf>(inflated.size());
      ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&inflated[0]), &size,
                           reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())),
                Z_OK);
      EXPECT_EQ(size, inflated.size());
      EXPECT_EQ(inflated, entries[i].data);
      if (entries[i].data.size() <= pak_writer::kBlockSize) {
        EXPECT_LE(data.size(), whole.size());
      } else {
        EXPECT_LE(data.size(), whole.size() + whole.size() / 500 + 64);
      }
    }
  }
}

// An entry compressed whole keeps its level's meaning: at every level its
// stream is no larger than zlib's, and zlib inflates it to the contents:
// text, bytes that do not compress, a run of one byte, and the short
// contents that libdeflate would store as they are.
TEST(PakWriter, WholeStreamsAreNoLargerThanZlibsAtTheirLevel) {
  std::string text;
  for (int i = 0; text.size() < 100 * 1024; ++i) text += "[scene " + std::to_string(i * 31 % 977) + "]\r\nline=\x82\xa0\r\n";
  const std::vector<std::pair<const char*, std::string>> contents = {
      {"text", text},
      {"noise", noise(50 * 1024)},
      {"one byte repeated", std::string(pak_writer::kBlockSize, 'z')},
      {"short", "abcabcabcabcabcab"},
      {"63 bytes", text.substr(0, 63)},
      {"64 bytes", text.substr(0, 64)},
      {"empty", ""},
  };
  for (int level = 0; level <= 9; ++level) {
    pak_writer::BlockDeflater deflater(level);
    for (const auto& [what, data] : contents) {
      SCOPED_TRACE(std::string(what) + ", level " + std::to_string(level));
      pak_writer::ByteBuffer out;
      deflater.appendZlibStream(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
      const std::string stream(reinterpret_cast<const char*>(out.data.get()), out.size);
      EXPECT_LE(stream.size(), pak_writer::zlibStream(data, level).size());
      std::string inflated(data.size() + 1, '\0');
      uLongf size = static_cast<uLongf>(inflated.size());
      ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&inflated[0]), &size,
                           reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size())),
                Z_OK);
      EXPECT_EQ(inflated.substr(0, size), data);
    }
  }
}

// The index lies in a room of packedIndexRoom(raw size) bytes: its zlib
// stream, then zeros; the data area begins after the room.
TEST(PakWriter, TheIndexFillsItsRoomWithZeros) {
  const std::vector<pak_writer::Entry> entries = sampleEntries();
  for (const uint32_t version : {1u, 2u}) {
    pak_writer::Settings settings;
    settings.version = version;
    const std::string archive = pak_writer::build(entries, settings);
    pak::HeaderFields header;
    const uint32_t headerLength =
        pak::decodeHeader(reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), header);
    ASSERT_GT(headerLength, 0u);
    uint64_t raw = 0;
    for (const pak_writer::Entry& e : entries) raw += pak::entrySize(version, 0) + e.name.size();
    EXPECT_EQ(header.indexSize, raw);
    EXPECT_EQ(header.packedIndexSize, pak_writer::packedIndexRoom(raw));

    z_stream stream{};
    ASSERT_EQ(inflateInit(&stream), Z_OK);
    std::string index(header.indexSize, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.data())) + headerLength;
    stream.avail_in = header.packedIndexSize;
    stream.next_out = reinterpret_cast<Bytef*>(&index[0]);
    stream.avail_out = static_cast<uInt>(index.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    const std::string padding = archive.substr(headerLength + stream.total_in, stream.avail_in);
    inflateEnd(&stream);
    EXPECT_GT(padding.size(), 0u);
    EXPECT_EQ(padding, std::string(padding.size(), '\0'));
  }
}

// packedIndexRoom is zlib's bound: nothing deflates beyond it at any level,
// not even bytes that do not compress, and zlib's deflateBound agrees.
TEST(PakWriter, TheIndexRoomIsABound) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{24}, size_t{4095}, size_t{65536}, size_t{300000}}) {
    const std::string bytes = noise(size);
    for (int level = 0; level <= 9; ++level) {
      SCOPED_TRACE(std::to_string(size) + " bytes, level " + std::to_string(level));
      EXPECT_LE(pak_writer::zlibStream(bytes, level).size(), pak_writer::packedIndexRoom(size));
      z_stream stream{};
      ASSERT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
      EXPECT_EQ(deflateBound(&stream, static_cast<uLong>(size)), pak_writer::packedIndexRoom(size));
      deflateEnd(&stream);
    }
  }
}

// auto: decided from the first 32 KiB; an entry whose start compresses but
// whose whole does not is stored plainly in its place, and the archive ends
// where its data does.
TEST(PakWriter, AutoStoresPlainlyWhatDoesNotShrink) {
  std::vector<pak_writer::Entry> entries = blockEntries();
  // A start that saves a little (bytes of 240 values, not 256) before
  // noise on which deflate's stored blocks and the blocks' sync flushes
  // lose more than that (15 bytes per 128 KiB block).
  std::string start = noise(pak_writer::kProbeSize);
  for (char& c : start) c = static_cast<char>(static_cast<unsigned char>(c) % 240);
  entries.push_back({"i.bin", start + noise(size_t{8} << 20), {}});
  struct Expect {
    const char* name;
    bool compressed;
  };
  const Expect expected[] = {{"a.txt", true}, {"b.dat", false}, {"c.txt", true},  {"d.txt", true}, {"e.txt", true},
                             {"f.bin", false}, {"g.bin", true}, {"h.bin", false}, {"i.bin", false}};
  for (const unsigned threads : {1u, 4u}) {
    pak_writer::Settings settings;
    settings.threads = threads;
    std::vector<pak_writer::StoredEntry> stored;
    const std::string archive = pak_writer::build(entries, settings, &stored);
    ASSERT_EQ(stored.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(expected[i].name);
      EXPECT_EQ(stored[i].compressed, expected[i].compressed);
      if (!stored[i].compressed) {
        EXPECT_EQ(stored[i].storedSize, entries[i].data.size());
      }
    }
    pak::HeaderFields header;
    pak::decodeHeader(reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), header);
    const pak_writer::StoredEntry& last = stored.back();
    EXPECT_EQ(archive.size(), pak::entryDataPosition(2, header.packedIndexSize, last.offset) + last.storedSize);
  }
}

// Every failure, on the writer's thread or a compressing one, comes out of
// write() as it was thrown, with every thread stopped.
TEST(PakWriter, FailuresComeOutOfWrite) {
  class Sources : public pak_writer::EntrySources {
   public:
    Sources(const std::vector<pak_writer::Entry>& entries, size_t failing) : entries_(entries), failing_(failing) {}
    std::unique_ptr<pak_writer::EntryReader> open(size_t index) override {
      return std::unique_ptr<pak_writer::EntryReader>(new Reader(entries_[index].data, index == failing_));
    }

   private:
    class Reader : public pak_writer::EntryReader {
     public:
      Reader(const std::string& data, bool failing) : data_(data), failing_(failing) {}
      void read(void* dest, size_t size) override {
        if (failing_ && at_ > 0) throw std::runtime_error("the disk went away");
        std::memcpy(dest, data_.data() + at_, size);
        at_ += size;
      }

     private:
      const std::string& data_;
      bool failing_;
      size_t at_ = 0;
    };
    const std::vector<pak_writer::Entry>& entries_;
    size_t failing_;
  };

  const std::vector<pak_writer::Entry> entries = blockEntries();
  std::vector<pak_writer::PlannedEntry> planned;
  for (const pak_writer::Entry& e : entries) planned.push_back({e.name, e.data.size(), {}});
  for (const unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    pak_writer::Settings settings;
    settings.threads = threads;
    {
      // The second block of e.txt cannot be read.
      pak_writer::ArchiveWriter writer(settings, planned);
      Sources sources(entries, 4);
      pak_writer::StringSink sink;
      EXPECT_THROW(writer.write(sources, sink), std::runtime_error);
    }
    {
      // A compressing thread fails on the third block of e.txt.
      settings.blockHook = [](size_t entry, uint64_t block) {
        if (entry == 4 && block == 2) throw std::logic_error("injected");
      };
      pak_writer::ArchiveWriter writer(settings, planned);
      Sources sources(entries, entries.size());
      pak_writer::StringSink sink;
      EXPECT_THROW(writer.write(sources, sink), std::logic_error);
    }
  }
}

// ---- Large entries read by position, on the compressing threads ------------------

// The blocks' contents from memory, front to back only or by position too;
// by position, the read that starts block `flip.block` of entry
// `flip.entry` (dictionary included) can see byte `flip.at` changed, as a
// file rewritten between the reads of two of its blocks would show it.
class BlockSources : public pak_writer::EntrySources {
 public:
  struct Flip {
    size_t entry;
    uint64_t block;
    uint64_t at;
  };
  BlockSources(const std::vector<pak_writer::Entry>& entries, bool byPosition, std::optional<Flip> flip = {})
      : entries_(entries), byPosition_(byPosition), flip_(flip) {}
  std::unique_ptr<pak_writer::EntryReader> open(size_t index) override {
    return std::unique_ptr<pak_writer::EntryReader>(new Reader(entries_[index].data));
  }
  std::shared_ptr<pak_writer::EntryBlockReader> openBlocks(size_t index) override {
    if (!byPosition_) return nullptr;
    std::optional<Flip> flip;
    if (flip_ && flip_->entry == index) flip = flip_;
    return std::make_shared<Blocks>(entries_[index].data, flip);
  }

 private:
  class Reader : public pak_writer::EntryReader {
   public:
    explicit Reader(const std::string& data) : data_(data) {}
    void read(void* dest, size_t size) override {
      std::memcpy(dest, data_.data() + at_, size);
      at_ += size;
    }

   private:
    const std::string& data_;
    size_t at_ = 0;
  };
  class Blocks : public pak_writer::EntryBlockReader {
   public:
    Blocks(const std::string& data, std::optional<Flip> flip) : data_(data), flip_(flip) {}
    void readAt(uint64_t position, void* dest, size_t size) override {
      ASSERT_LE(position + size, data_.size());
      std::memcpy(dest, data_.data() + position, size);
      if (!flip_) return;
      const uint64_t block = flip_->block;
      const uint64_t start = block * pak_writer::kBlockSize - (block > 0 ? pak_writer::kDictionarySize : 0);
      if (position == start && flip_->at >= position && flip_->at < position + size) {
        static_cast<unsigned char*>(dest)[flip_->at - position] ^= 1;
      }
    }

   private:
    const std::string& data_;
    std::optional<Flip> flip_;
  };
  const std::vector<pak_writer::Entry>& entries_;
  bool byPosition_;
  std::optional<Flip> flip_;
};

std::string written(const std::vector<pak_writer::Entry>& entries, const pak_writer::Settings& settings,
                    pak_writer::EntrySources& sources) {
  std::vector<pak_writer::PlannedEntry> planned;
  for (const pak_writer::Entry& e : entries) planned.push_back({e.name, e.data.size(), e.compression});
  pak_writer::ArchiveWriter writer(settings, planned);
  pak_writer::StringSink sink;
  writer.write(sources, sink);
  return sink.bytes;
}

// Blocks read on the compressing threads, each with the bytes before it,
// make the archive that the writer's own front-to-back reading makes.
TEST(PakWriter, BlocksReadByPositionMakeTheSameArchive) {
  const std::vector<pak_writer::Entry> entries = blockEntries();
  for (const Compression compression : {Compression::Auto, Compression::Always, Compression::Never}) {
    pak_writer::Settings settings;
    settings.compression = compression;
    BlockSources frontToBack(entries, false);
    const std::string expected = written(entries, settings, frontToBack);
    for (const unsigned threads : {1u, 2u, 8u}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(compression)) + ", " + std::to_string(threads) + " threads");
      settings.threads = threads;
      BlockSources byPosition(entries, true);
      EXPECT_EQ(written(entries, settings, byPosition), expected);
    }
  }
}

// A block is primed with the bytes before it as its own read saw them; when
// the source changed there since the block before was read, the stream
// would inflate to neither version, so the entry fails. A change that only
// one read sees is packed as read, as front-to-back reading packs it.
TEST(PakWriter, ABlockWhoseDictionaryChangedFailsTheEntry) {
  const size_t block = pak_writer::kBlockSize;
  const std::vector<pak_writer::Entry> entries = blockEntries();
  const size_t kText = 4;  // e.txt: 3 blocks and some 12 KiB
  ASSERT_GT(entries[kText].data.size(), 3 * block + 12000);
  struct Case {
    const char* what;
    BlockSources::Flip flip;
    bool fails;
  };
  const Case cases[] = {
      {"in block 2's dictionary, seen by block 2's read", {kText, 2, 2 * block - 100}, true},
      {"in block 1's end, seen by block 1's read", {kText, 1, 2 * block - 100}, true},
      {"in block 1, before its end", {kText, 1, block + 100}, false},
      {"in the first block", {kText, 0, 5}, false},
      {"at the end of the last block", {kText, 3, 3 * block + 12000}, false},
  };
  for (const Case& c : cases) {
    for (const Compression compression : {Compression::Auto, Compression::Always}) {
      for (const unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(static_cast<int>(compression)) + ", " +
                     std::to_string(threads) + " threads");
        pak_writer::Settings settings;
        settings.compression = compression;
        settings.threads = threads;
        BlockSources sources(entries, true, c.flip);
        if (c.fails) {
          try {
            written(entries, settings, sources);
            ADD_FAILURE() << "written";
          } catch (const pak_writer::WriteError& e) {
            EXPECT_STREQ(e.what(), "the entry changed while it was read");
            EXPECT_EQ(e.entry, std::optional<size_t>(kText));
          }
          continue;
        }
        testing_support::ScopedTempDir dir;
        testing_support::writeFile("game.pak", written(entries, settings, sources));
        std::string asRead = entries[kText].data;
        asRead[c.flip.at] ^= 1;
        OCFile file;
        ASSERT_EQ(findInArchives(file, ".", entries[kText].name.c_str()), 1);
        EXPECT_TRUE(readEntry(file) == asRead);
      }
    }
  }
}

}  // namespace
