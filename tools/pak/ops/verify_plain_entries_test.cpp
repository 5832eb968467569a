// A byte changed in an entry stored plainly: verify cannot see it (the
// format keeps no check value for such entries) and says so, and the diff
// it points to finds it.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/host/host.h"

namespace {

using folder_test::pak;
using folder_test::put;
using pak_test::contains;

TEST(VerifyPlainEntries, AChangedStoredByteIsFoundByDiffNotByVerify) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("data", "movie.dat"), std::string(4096, 'm'));
  put(pak_host::joinPath("data", "text.txt"), std::string(4096, 't'));
  ASSERT_EQ(pak({"create", "game.pak", "-C", "data", "."}).code, 0);

  // --compress auto compresses both (they shrink); a movie is stored plainly.
  folder_test::Result r = pak({"verify", "game.pak"});
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(contains(r.out, "stored plainly")) << r.out;

  ASSERT_EQ(pak({"create", "game.pak", "--compress", "never", "-C", "data", "."}).code, 0);
  std::string bytes = folder_test::contentsOf("game.pak");
  const size_t at = bytes.find(std::string(64, 'm'));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 10] = 'X';
  put("game.pak", bytes);

  r = pak({"verify", "game.pak"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "game.pak: ok, version 2, 2 entries\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "game.pak: 2 entries are stored plainly: the format keeps no check value for them"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "pak diff DATA game.pak\n")) << r.out;

  r = pak({"diff", "data", "game.pak"});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "movie.dat")) << r.out;
  EXPECT_FALSE(contains(r.out, "text.txt")) << r.out;

  EXPECT_FALSE(contains(pak({"-q", "verify", "game.pak"}).out, "stored plainly"));
}

}  // namespace
