// Contents read a piece at a time: loose files, stored and compressed
// entries give the bytes the launcher delivers, and what it refuses to read
// fails.
#include "tools/pak/ops/content_source.h"

#include <gtest/gtest.h>

#include <functional>

#include "file/pak_test_damage.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/ops/game_folder.h"

namespace {

using folder_test::archive;
using folder_test::put;
using pak_tool::ContentSource;
using pak_writer::Compression;

// Larger than several pieces, and not a multiple of one.
const std::string kData = pak_test::noise(3 * 64 * 1024 + 123, 7);

ContentSource looseFile(const std::string& path) {
  ContentSource source;
  source.path = path;
  return source;
}

// The source of entry `number` of the archive at `path`.
ContentSource entryOf(const std::string& path, size_t number) {
  pak_tool::FolderArchive folderArchive(path, path, path);
  return folderArchive.contentOf(folderArchive.entries().at(number));
}

// The English sentence of why, as the tests look for words in it.
std::optional<bool> same(const ContentSource& a, const ContentSource& b, std::string* error = nullptr) {
  pak_tool::Message why;
  const std::optional<bool> result = pak_tool::sameContent(a, b, why);
  if (error != nullptr) *error = pak_tool::render(pak_tool::Language::English, why);
  return result;
}

TEST(ContentSource, EverySourceGivesTheSameBytes) {
  testing_support::ScopedTempDir dir;
  std::string changed = kData;
  changed.back() ^= 1;
  put("data.bin", kData);
  put("changed.bin", changed);
  put("short.bin", kData.substr(0, kData.size() - 1));
  put("game.pak", archive({{"stored", kData, Compression::Never},
                           {"compressed", kData, Compression::Always},
                           {"changed", changed, Compression::Always}}));
  put("old.pak", archive({{"stored", kData, Compression::Never}}, 0));

  const std::vector<ContentSource> equal = {looseFile("data.bin"), entryOf("game.pak", 0), entryOf("game.pak", 1),
                                            entryOf("old.pak", 0)};
  for (const ContentSource& a : equal) {
    for (const ContentSource& b : equal) EXPECT_EQ(same(a, b), std::optional<bool>(true));
    EXPECT_EQ(same(a, looseFile("changed.bin")), std::optional<bool>(false));
    EXPECT_EQ(same(a, entryOf("game.pak", 2)), std::optional<bool>(false));
    EXPECT_EQ(same(a, looseFile("short.bin")), std::optional<bool>(false));
  }
}

TEST(ContentSource, ACompressedEntryReadsAsTheLauncherInflatesIt) {
  const std::string text = "some text that compresses: text text text text text";
  struct Case {
    const char* what;
    std::string stored;                // in place of the entry's zlib stream
    std::optional<std::string> reads;  // nothing: the read fails
  };
  const std::string stream = pak_writer::zlibStream(text);
  const std::vector<Case> cases = {
      {"the stream as written", stream, text},
      {"a stream that ends early: zeros follow", pak_writer::zlibStream(text.substr(0, 10)),
       text.substr(0, 10) + std::string(text.size() - 10, '\0')},
      {"a stream of more bytes than the size", pak_writer::zlibStream(text + "!"), std::nullopt},
      {"a stream cut short", stream.substr(0, stream.size() - 5), std::nullopt},
      {"bytes that are no zlib stream", "not zlib at all, not at all", std::nullopt},
      {"raw deflate data without the zlib header", pak_test::rawDeflate(text), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    const std::string made = archive({{"x", text, Compression::Always}});
    put("game.pak", pak_test::ArchiveDamage(made).replaceStoredData(0, c.stored).bytes());
    // Against a file of the entry's size: contents of other sizes differ
    // before a byte is read.
    put("expected.bin", c.reads.value_or(text));
    std::string error;
    const std::optional<bool> result = same(entryOf("game.pak", 0), looseFile("expected.bin"), &error);
    if (c.reads) {
      EXPECT_EQ(result, std::optional<bool>(true)) << error;
    } else {
      EXPECT_EQ(result, std::nullopt);
      EXPECT_NE(error.find("game.pak: a compressed entry"), std::string::npos) << error;
    }
  }
}

TEST(ContentSource, DataOutsideTheArchiveOrAFileThatIsNotThereFails) {
  testing_support::ScopedTempDir dir;
  put("game.pak", pak_test::ArchiveDamage(archive({{"x", "abc", Compression::Never}}))
                      .setEntryField(0, pak_test::EntryField::Offset, 1000)
                      .bytes());
  put("x.bin", "abc");
  std::string error;
  EXPECT_EQ(same(entryOf("game.pak", 0), looseFile("x.bin"), &error), std::nullopt);
  EXPECT_NE(error.find("runs past the end of the archive"), std::string::npos) << error;
  EXPECT_EQ(same(looseFile("x.bin"), looseFile("missing.bin"), &error), std::nullopt);
  EXPECT_NE(error.find("missing.bin"), std::string::npos) << error;
}

}  // namespace
