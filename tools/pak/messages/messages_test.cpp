// The catalogues and the choice of language: every key said in both
// languages with the same arguments, texts rendered as a user reads them,
// and the command line in each language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/messages/language.h"
#include "tools/pak/messages/messages.h"
#include "tools/pak/messages/system_errors.h"

namespace {

using pak_tool::Language;

// Collects one language's catalogue into a map so that keys can be looked up whatever their order
// in the table. It returns a value, so a repeated key is reported with EXPECT: gtest's ASSERT
// macros compile only in functions returning void.
std::map<std::string, std::string> tableOf(Language language) {
  std::map<std::string, std::string> table;
  for (const pak_tool::CatalogueEntry& e : pak_tool::catalogue(language)) {
    // emplace leaves the map alone when the key is already there and returns false in second, so
    // the first text stays and the rest of the catalogue is still read.
    EXPECT_TRUE(table.emplace(e.key, e.text).second) << "key given twice: " << e.key;
  }
  return table;
}

// Sorting drops the order in which a language names its arguments but keeps repeats: "{2} then
// {1}, {2} again" becomes 1, 2, 2, which differs from a text naming each once.
std::vector<int> sortedPlaceholders(const std::string& text) {
  std::vector<int> found = pak_tool::placeholders(text);
  std::sort(found.begin(), found.end());
  return found;
}

// Walks the English table and looks each key up in the Japanese one, then goes the other way for
// keys found only in Japanese. The two passes together prove that the key sets are equal.
TEST(Messages, EveryKeyIsInBothCataloguesWithTheSameArguments) {
  const std::map<std::string, std::string> english = tableOf(Language::English);
  const std::map<std::string, std::string> japanese = tableOf(Language::Japanese);
  for (const auto& [key, text] : english) {
    SCOPED_TRACE(key);
    const auto found = japanese.find(key);
    // ASSERT, not EXPECT: found is dereferenced below, and doing that with end() is undefined. The
    // first key without a Japanese text therefore ends this test, and later keys go unchecked in
    // that run.
    ASSERT_NE(found, japanese.end()) << "no Japanese text";
    // The system's own words come in both languages at once (taken when a
    // call failed); each language shows its own.
    static const std::map<std::string, std::pair<std::vector<int>, std::vector<int>>> kEachItsOwn = {
        {"host.system_text", {{1}, {2}}}};
    // host.system_text names {1} in English and {2} in Japanese, so comparing the two texts with
    // each other would fail. Each is held against its own list instead; a new key of this kind
    // needs a row in the map.
    if (const auto own = kEachItsOwn.find(key); own != kEachItsOwn.end()) {
      EXPECT_EQ(sortedPlaceholders(text), own->second.first);
      EXPECT_EQ(sortedPlaceholders(found->second), own->second.second);
    } else {
      // Sorted lists let the languages differ in order but not in use. In patch.sorts_after,
      // rendered below, English names its arguments as 1, 2, 3, 2 and Japanese as 1, 3, 2, 2; both
      // sort to 1, 2, 2, 3.
      EXPECT_EQ(sortedPlaceholders(text), sortedPlaceholders(found->second));
    }
    EXPECT_FALSE(text.empty());
    // A Japanese text is Japanese, not an English one left untranslated
    // (but for those whose English has no word besides its arguments).
    static const std::set<std::string> kSameInEveryLanguage = {"progress.line"};
    std::string words = text;
    // A position is one digit in braces, hence three characters. placeholders() lists repeats too,
    // so each turn of the loop removes one occurrence that is still there: "{1}: {2}" shrinks to
    // ": ". If find came back with npos, erase would throw.
    for (const int n : pak_tool::placeholders(text)) words.erase(words.find("{" + std::to_string(n) + "}"), 3);
    // The cast matters because isalpha is undefined for negative values other than EOF, which a
    // plain char holding a UTF-8 byte may have.
    const bool noWords = std::none_of(words.begin(), words.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
    // One of three reasons is enough: the English has no letters of its own, the key is exempt, or
    // the Japanese holds a byte of 0x80 or more, which in UTF-8 belongs to a non-ASCII character.
    // A single such byte satisfies the last, so a text that mixes in Latin names still passes.
    EXPECT_TRUE(noWords || kSameInEveryLanguage.count(key) || std::any_of(found->second.begin(), found->second.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        << found->second;
  }
  // The loop above starts from English keys and cannot see a key that only Japanese has; this one
  // can.
  for (const auto& entry : japanese) EXPECT_TRUE(english.count(entry.first)) << "only in Japanese: " << entry.first;
  // Every text's positions run from 1 without a gap, so no argument is
  // silently dropped by one language.
  for (const auto& [key, text] : english) {
    // unique removes only neighbours that are equal, so it depends on the sorted order. Repeats
    // have to go before the count below: 1, 2, 2, 3 becomes 1, 2, 3.
    std::vector<int> positions = sortedPlaceholders(text);
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // The position at index i has to be i + 1. A text naming just {1} and {3} fails at index 1,
    // where 3 meets 2; a text with no arguments has nothing to compare. Reading the English is
    // enough for keys whose two lists were found equal above.
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(positions[i], static_cast<int>(i) + 1) << key;
  }
}

// Pins whole sentences, so rewording a catalogue text means changing its row here as well. The
// arguments stand in the order of their positions, the first being {1}, and both languages get the
// same list.
TEST(Messages, RendersKeysInEachLanguage) {
  struct Case {
    const char* key;
    std::vector<std::string> args;
    const char* english;
    const char* japanese;
  };
  // The u8 literals keep the expected text in UTF-8 whatever the compiler's execution character
  // set. They initialise const char* members, which works up to C++17; from C++20 a u8 literal is
  // made of char8_t and would not convert.
  const std::vector<Case> cases = {
      {"common.warning", {"x"}, "warning: x", u8"警告: x"},
      {"cli.unknown_command", {"bogus", "create, list"}, "unknown command 'bogus'; the commands are create, list",
       u8"'bogus' というコマンドはありません。使えるコマンド: create, list"},
      {"cli.bad_level", {"10"}, "--level must be a number from 0 to 9, not '10'",
       u8"--level には 0 から 9 までの数値を指定してください（指定された値: '10'）"},
      {"create.summary", {"game.pak", "3", "1200", "2"}, "game.pak: 3 entries, 1200 bytes, version 2",
       u8"game.pak: 3 エントリ、1200 バイト、バージョン 2"},
      {"create.too_large", {"big.bin", "2147483648"},
       "big.bin: 2147483648 bytes, 2 GiB or more: the launcher cannot open an entry that large",
       u8"big.bin: 2147483648 バイトあります。2 GiB 以上のエントリはランチャーで開けません"},
      {"create.same_name", {"a/x", "b/x", "x"}, "a/x and b/x would have the same name x",
       u8"a/x と b/x が同じ名前 x になってしまいます"},
      {"find.not_found", {"game", "a.ini"}, "not found: no archive in game has an entry whose name begins with a.ini",
       u8"見つかりません: game のどのアーカイブにも、名前が a.ini で始まるエントリはありません"},
      // The archive named last in English, first in Japanese.
      {"patch.sorts_after", {"zpatch.pak", "data.pak", "a.txt"},
       "zpatch.pak would sort after data.pak, which holds a.txt: give it a name that sorts ahead of data.pak",
       u8"zpatch.pak は a.txt を持つ data.pak より後に並んでしまいます。data.pak より前に並ぶ名前を付けてください"},
      {"diff.summary", {"1", "2", "3", "4"}, "1 added, 2 removed, 3 changed, 4 renamed in letter case",
       u8"追加 1、削除 2、変更 3、大文字・小文字だけの変更 4"},
      {"check.entry", {"data.pak", "3", "a.txt"}, "data.pak entry 3 \"a.txt\"", u8"data.pak のエントリ 3「a.txt」"},
      {"stage.packing", {}, "packing", u8"パック中"},
      // What the archive reader and an entry's data report.
      {"reader.unknown_version", {"7"}, "unknown version 7 (versions 0, 1 and 2 exist)",
       u8"バージョン 7 は未知の形式です（存在するのはバージョン 0、1、2 です）"},
      {"reader.header_cut_short", {"2", "20", "9"}, "the header is cut short: version 2 needs 20 bytes, the file has 9",
       u8"ヘッダーが途中で切れています。バージョン 2 には 20 バイト必要ですが、ファイルは 9 バイトです"},
      {"reader.data_past_end", {"100", "40", "90"}, "the data (100 bytes at byte 40) runs past the end of the file (90 bytes)",
       u8"データ（40 バイト目から 100 バイト）がファイルの終わり（90 バイト）を越えています"},
      {"reader.index_too_large", {"5000", "4"}, "an index of 5000 bytes cannot come out of 4 bytes of zlib data",
       u8"4 バイトの zlib データから 5000 バイトのインデックスは展開できません"},
      {"reader.name_holds_nul", {}, "the name holds a NUL byte: the launcher reads it only up to there",
       u8"名前に NUL バイトが含まれています。ランチャーはそこまでしか読みません"},
      {"stray.mark.backup", {}, "a backup's name", u8"バックアップによくある形の名前"},
      {"patch.lookup_fails", {"a.txt", "x"}, "a.txt: the launcher's lookup fails: x",
       u8"a.txt: ランチャーの検索が失敗します: x"},
      {"folder.unusable.name", {"a.pak", "x"},
       "a.pak: the name x, so the launcher cannot open it: every lookup that reaches it shows the failure dialog "
       "and goes on without it",
       u8"a.pak: 名前に問題があるため（x）、ランチャーは開けません。これに行き着く検索のたびにエラーのダイアログが出て、"
       u8"このアーカイブなしで続きます"},
      {"patch.names_and_more", {"a, b", "3"}, "a, b and 3 more", u8"a, b ほか 3 個"},
      {"product.expects", {"--product-id", "OCSAMPLE"}, "--product-id expects \"OCSAMPLE\"",
       u8"--product-id が求めるのは「OCSAMPLE」"},
      {"product.from_entry", {"data.pak", "0", "script\\product.ini"}, "data.pak entry 0 \"script\\product.ini\"",
       u8"data.pak のエントリ 0「script\\product.ini」"},
      {"contents.size_differs", {"3", "8"}, "the data inflates to 3 bytes, the index gives 8",
       u8"データを展開すると 3 バイトになりますが、インデックスでは 8 バイトです"},
      {"host.name.backslash", {}, "holds a backslash, which an archive takes as a separator",
       u8"バックスラッシュが含まれています（アーカイブでは区切り文字になります）"},
      {"host.name.not_utf8", {}, "is not UTF-8 text", u8"UTF-8 のテキストではありません"},
      {"host.path.absolute", {}, "is an absolute path", u8"絶対パスです"},
      {"host.path.drive_letter", {}, "begins with a drive letter", u8"ドライブ文字で始まっています"},
      {"host.path.dot_dot", {}, "has a '..' component", u8"'..' の要素があります"},
      {"host.path.name_too_long_bytes", {"n", "300", "255"},
       "the name \"n\" is 300 bytes long, more than the 255 the file system allows",
       u8"名前「n」は 300 バイトあり、ファイルシステムが許す 255 バイトを超えています"},
      {"host.path.name_too_long_characters", {"n", "300", "255"},
       "the name \"n\" is 300 characters long, more than the 255 Windows allows",
       u8"名前「n」は 300 文字あり、Windows が許す 255 文字を超えています"},
      {"host.path.too_long", {"C:\\a", "259"}, "the path C:\\a is longer than the 259 characters Windows programs can use",
       u8"パス C:\\a は、Windows のプログラムが使える 259 文字より長くなっています"},
      {"source.past_end", {"a.pak", "10", "20"}, "a.pak: the entry's data (10 bytes at byte 20) runs past the end of the archive",
       u8"a.pak: エントリのデータ（バイト 20 からの 10 バイト）がアーカイブの終わりを越えています"},
      {"source.stored_short", {"a.pak", "8", "3"}, "a.pak: a stored entry of 8 bytes has only 3 bytes of data",
       u8"a.pak: 8 バイトの無圧縮エントリに 3 バイトのデータしかありません"},
      {"source.too_large", {"a.pak", "5000000000"}, "a.pak: an entry of 5000000000 bytes is more than an index can record",
       u8"a.pak: 5000000000 バイトのエントリはインデックスに記録できる大きさを超えています"},
      {"source.unreadable", {"a.txt"}, "a.txt: cannot be read", u8"a.txt: 読めません"},
      {"source.compressed_entry_fails", {"a.pak", "x"}, "a.pak: a compressed entry: x", u8"a.pak: 圧縮エントリ: x"},
      {"source.stored_entry_fails", {"a.pak", "x"}, "a.pak: a stored entry: x", u8"a.pak: 無圧縮エントリ: x"},
      {"folder.open.not_a_folder", {"a.txt"}, "a.txt: not a folder", u8"a.txt: フォルダーではありません"},
      {"folder.open.path_unnamable", {"C:\\a", "x"}, "C:\\a: the path x, so the launcher's calls cannot name the folder",
       u8"C:\\a: パスに問題があるため（x）、ランチャーの呼び出しではこのフォルダーを指定できません"},
      {"host.name.not_composable", {}, "cannot be composed (NFC)", u8"合成（NFC）できません"},
      {"host.name.no_cp932_form", {"U+00E9 X (x)"}, "has U+00E9 X (x), which has no code page 932 form",
       u8"U+00E9 X (x) が含まれていますが、コードページ 932 にない文字です"},
      {"host.name.no_cp932_form_use", {"A", "B"}, "has A, which has no code page 932 form; use B instead",
       u8"A が含まれていますが、コードページ 932 にない文字です。代わりに B を使ってください"},
      {"host.name.not_cp932", {}, "is not valid code page 932 text", u8"コードページ 932 のテキストとして正しくありません"},
  };
  // The trace puts the key into each failure report, since the rendered sentences alone don't tell
  // which row they came from.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(pak_tool::render(Language::English, c.key, c.args), c.english);
    EXPECT_EQ(pak_tool::render(Language::Japanese, c.key, c.args), c.japanese);
  }
  // A stray copy's problem with its likely cause, and the product's
  // verdict, each part in the language.
  const pak_tool::Message stray{"stray.hides_one",
                                {"data.pak", "data_old.pak", "1"},
                                {{"stray.likely_cause", {"data_old.pak"}, {{"stray.mark.backup"}}}}};
  // Two levels of nesting. stray.hides_one has three arguments, so its part is {4};
  // stray.likely_cause has one, so the mark inside it is {2}. Positions start again at 1 in each
  // message, and the language is handed down to the innermost.
  EXPECT_EQ(pak_tool::render(Language::English, stray),
            "data.pak hides every entry of data_old.pak (1 entry): the launcher never reads data_old.pak; the likely "
            "cause: data_old.pak has a backup's name, a stray copy: move it out of the game folder");
  EXPECT_EQ(pak_tool::render(Language::Japanese, stray),
            u8"data.pak が data_old.pak のエントリ（1 個）をすべて隠しているため、ランチャーは data_old.pak を読みません。"
            u8"data_old.pak はバックアップによくある形の名前なので、紛れ込んだコピーと思われます。ゲームフォルダーの外へ移動してください");
  // Two arguments, so the part saying where the name was read is {3}.
  const pak_tool::Message names{"product.names", {"p.ini", "X"}, {{"product.from_loose_file", {"p.ini"}}}};
  // With no arguments of its own, the message counts its parts from the start: names is {1} and
  // product.expects is {2}.
  const pak_tool::Message mismatch{"product.mismatch", {}, {names, {"product.expects", {"--product-id", "Y"}}}};
  EXPECT_EQ(pak_tool::render(Language::English, mismatch),
            "p.ini (the loose file p.ini) names \"X\", but --product-id expects \"Y\" (compared without regard to "
            "case): the launcher would end at once without a word");
  EXPECT_EQ(pak_tool::render(Language::Japanese, mismatch),
            u8"p.ini（ファイル p.ini）の製品は「X」。しかし --product-id が求めるのは「Y」です（大文字・小文字は区別せずに比べています）。"
            u8"ランチャーは何も言わずにすぐ終了してしまいます");
  // Messages within messages: verify's verdict, each part in the language.
  const pak_tool::Message verdict{
      "verify.with_warnings",
      {},
      {{"verify.ok", {"2"}, {{"verify.entries", {"5"}}}}, {"verify.warnings_one", {"1"}}}};
  // Traced in English: verify.entries turns "5" into "5 entries", which is {2} of verify.ok after
  // the version, giving "ok, version 2, 5 entries". verify.with_warnings has no arguments, so that
  // is its {1} and "1 warning" its {2}, joined by a comma.
  EXPECT_EQ(pak_tool::render(Language::English, verdict), "ok, version 2, 5 entries, 1 warning");
  EXPECT_EQ(pak_tool::render(Language::Japanese, verdict), u8"正常です（バージョン 2、5 エントリ）、警告 1 件");
}

TEST(Messages, FillsArgumentsByPosition) {
  // The text's own order, whatever the order of the arguments.
  EXPECT_EQ(pak_tool::placeholders("{2} then {1}, {2} again"), (std::vector<int>{2, 1, 2}));
  // Near misses that are plain text: 0 is below the first position, x is no digit, 10 has two
  // digits, a space comes before the 1, and the last brace is never closed.
  EXPECT_EQ(pak_tool::placeholders("{0} {x} {10} { 1} {1"), std::vector<int>{});
  // A key that no catalogue has shows itself and its arguments; one with
  // no Japanese text falls back to English.
  EXPECT_EQ(pak_tool::render(Language::Japanese, "no.such.key", {"a", "b"}), "no.such.key a b");
  // With no arguments to append, the key stands alone, without a trailing space.
  EXPECT_EQ(pak_tool::render(Language::English, "no.such.key"), "no.such.key");
  // A message within a message follows the arguments, in the same language.
  const pak_tool::Message inner{"common.warning", {"x"}, {}};
  EXPECT_EQ(pak_tool::render(Language::Japanese, pak_tool::Message{"cli.usage_error", {"pak help"}, {inner}}),
            u8"警告: x（使い方は 'pak help' で表示できます）");
}

// Language names are matched exactly: another case, a country code or a locale name is no language
// here. Locales are judged separately, by localeIsJapanese, which does accept forms such as ja_JP.
TEST(Language, NamesAndLocales) {
  EXPECT_EQ(pak_tool::languageNamed("en"), Language::English);
  EXPECT_EQ(pak_tool::languageNamed("ja"), Language::Japanese);
  for (const char* name : {"", "EN", "jp", "ja_JP", "english"}) EXPECT_FALSE(pak_tool::languageNamed(name)) << name;

  // The fields stand in order of precedence: LC_ALL, then LC_MESSAGES, then LANG. A null pointer
  // stands for a variable that is not set.
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool japanese;
  };
  // The encoding after the dot makes no difference, and "ja" alone is enough. "j" guards a prefix
  // comparison against running past a short value, and "C" shows that a deciding variable ends the
  // search even when it names no Japanese.
  const std::vector<Case> cases = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "ja_JP.UTF-8", true},
      {"", "", "ja_JP.UTF-8", true},             // empty ones do not count
      {"C", nullptr, "ja_JP.UTF-8", false},      // the first non-empty one decides
      {nullptr, "ja_JP.eucJP", "en_US.UTF-8", true},
      {"en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", false},
      {"ja", nullptr, nullptr, true},
      {"j", nullptr, nullptr, false},
      {"C.UTF-8", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    // The values are passed in, so the test neither reads nor changes the process's environment.
    // In the failure text "-" marks an unset variable, which keeps it apart from an empty one.
    EXPECT_EQ(platform::localeIsJapanese(c.lcAll, c.lcMessages, c.lang), c.japanese)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// The command line's language: --lang before or after the command, in
// either spelling; a bad one is refused in the language of the run so far.
TEST(Language, CommandLineChoosesTheLanguage) {
  // Each run is compared by its exit code and its whole error output, line end included, so a
  // second message or a stray line would fail the case.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  // Every case is a usage mistake and ends with 2, unlike the 1 of a file that can't be opened.
  // Where an unprefixed literal follows a u8 one, the two join into one UTF-8 string. Note the
  // case with --lang=ja and then --lang de: the refusal is expected in English. The case with only
  // "list" names no language and expects English too.
  const std::vector<Case> cases = {
      {{"--lang", "ja", "bogus"}, 2, u8"pak: 'bogus' というコマンドはありません。使えるコマンド: create, list, "
                                     "extract, verify, find, check, diff, patch, brand, help\n"},
      {{"bogus", "--lang=ja"}, 2, u8"pak: 'bogus' というコマンドはありません。使えるコマンド: create, list, "
                                   "extract, verify, find, check, diff, patch, brand, help\n"},
      {{"--lang", "en", "-q", "-v", "list", "x.pak"}, 2, "pak: -q and -v contradict each other\n"},
      {{"--lang", "ja", "-q", "-v", "list", "x.pak"}, 2, u8"pak: -q と -v は同時に指定できません\n"},
      {{"--lang", "fr", "list", "x.pak"}, 2, "pak: --lang must be en or ja, not 'fr'\n"},
      {{"--lang=ja", "--lang", "de"}, 2, "pak: --lang must be en or ja, not 'de'\n"},
      {{"--lang", "ja", "list"}, 2, u8"pak: ARCHIVE を指定してください（使い方は 'pak help list' で表示できます）\n"},
      {{"--lang", "ja", "list", "a", "b"}, 2, u8"pak: 余分な引数があります: b（使い方は 'pak help list' で表示できます）\n"},
      {{"--lang", "ja", "extract", "a", "-C"}, 2, u8"pak: -C の値がありません（使い方は 'pak help extract' で表示できます）\n"},
      {{"list"}, 2, "pak: ARCHIVE is required ('pak help list' shows the usage)\n"},
      {{"--lang", "ja"}, 2, u8"pak: コマンドを指定してください: create, list, extract, verify, find, check, diff, "
                           u8"patch, brand, help（使い方は 'pak help' で表示できます）\n"},
  };
  for (const Case& c : cases) {
    // args[0] labels the failure, so every case needs at least one argument.
    const pak_test::Run run = pak_test::pak(c.args);
    EXPECT_EQ(run.code, c.code) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
  }
}

// Every help page in Japanese is Japanese throughout: no heading or label
// of CLI11's left in English; in English, CLI11's own words.
TEST(Language, HelpPagesInEachLanguage) {
  // The empty string stands for plain "pak help", the page of the tool itself. The list is written
  // by hand: a new command's pages are checked only once its name is added here.
  const std::vector<std::string> commands = {"", "create", "list", "extract", "verify", "find",
                                             "check", "diff", "patch", "brand", "help"};
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {"--lang", "ja", "help"};
    if (!command.empty()) args.push_back(command);
    const pak_test::Run ja = pak_test::pak(args);
    EXPECT_EQ(ja.code, 0) << ja.err;
    // The usage heading must start the second line: the position after the first line end is where
    // it begins. If the output had neither, the heading's position would be npos and the other
    // side npos + 1, which wraps to 0, so the check would still fail.
    EXPECT_EQ(ja.out.find(u8"使い方: pak"), ja.out.find('\n') + 1) << ja.out;
    // TEXT, CLI11's name for a string value, is not in this list: the Japanese page of extract
    // keeps it, as the last check shows.
    for (const char* english : {"Usage", "Options:", "Positionals:", "Subcommands:", "REQUIRED", "Print this help"}) {
      EXPECT_EQ(ja.out.find(english), std::string::npos) << english << " in\n" << ja.out;
    }
    // Index 1 is the value after --lang, so the same command is asked again in English. This
    // relies on the order in which args was filled above.
    args[1] = "en";
    const pak_test::Run en = pak_test::pak(args);
    EXPECT_EQ(en.code, 0) << en.err;
    EXPECT_NE(en.out.find("Usage: pak"), std::string::npos) << en.out;
    EXPECT_NE(en.out.find("Options:\n  -h,--help                   Print this help message and exit\n"), std::string::npos)
        << en.out;
  }
  // The left column lines up in columns, not bytes.
  const pak_test::Run extract = pak_test::pak({"--lang", "ja", "help", "extract"});
  // The label is 2 spaces, "ARCHIVE TEXT" (12), a space and two wide characters of 2 columns each:
  // 19 columns, and 11 spaces bring the description to 30. Those two characters take 6 bytes, so
  // padding by bytes would count 21 and leave only 9 spaces.
  EXPECT_NE(extract.out.find(u8"  ARCHIVE TEXT 必須           アーカイブ\n"), std::string::npos) << extract.out;
}

}  // namespace

// The system's own reasons: the common errno values and Win32 codes have
// keys; in Japanese a failed open says its reason in Japanese, in English
// in the system's own words as before. Natively the English keys are the C
// library's words exactly (Windows' runtime words some differently; its
// English output keeps the system's text, never these keys).
TEST(SystemErrors, CommonCodesHaveKeysInBothLanguages) {
  const std::map<std::string, std::string> english = tableOf(Language::English);
  for (const int value : {ENOENT, EACCES, EEXIST, ENOTDIR, EISDIR, ENOSPC, EROFS, ENAMETOOLONG}) {
    const std::optional<pak_tool::Message> reason = pak_tool::errnoReason(value);
    // ASSERT because reason is dereferenced below, which is undefined for an empty optional.
    ASSERT_TRUE(reason) << value;
    // The reason carries a key and no arguments, so all that is rendered comes from the catalogue
    // and no file name can bring in Latin letters.
    EXPECT_EQ(pak_test::englishWords(pak_tool::render(Language::Japanese, *reason)), std::vector<std::string>{})
        << reason->key;
#ifndef _WIN32
    // at() throws if the English catalogue lacks the key, so a missing text fails the test instead
    // of comparing as empty.
    EXPECT_EQ(english.at(reason->key), std::strerror(value)) << reason->key;
#endif
  }
  // ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL.
  for (const uint32_t code : {5u, 32u, 112u}) {
    const std::optional<pak_tool::Message> reason = pak_tool::win32Reason(code);
    ASSERT_TRUE(reason) << code;
    const std::string japanese = pak_tool::render(Language::Japanese, *reason);
    // The ideographic full stop is 3 bytes in UTF-8, hence the last 3 bytes. The text must be at
    // least that long: with a shorter one the subtraction would wrap and substr would throw.
    EXPECT_NE(japanese.substr(japanese.size() - 3), u8"。") << "the sentence around it ends it";
  }
  // 0 is success in both numberings, so it must not yield a reason.
  EXPECT_FALSE(pak_tool::errnoReason(0));
  EXPECT_FALSE(pak_tool::win32Reason(0));
  // The largest code must stay unmatched; it is widened to 64 bits without becoming -1.
  EXPECT_FALSE(pak_tool::win32Reason(0xFFFFFFFFu));
}

// Covers the way from a failed call to the user's line: the errno value becomes a key, and the
// run's language decides its words. A failed operation ends with 1, not the 2 of a usage mistake.
TEST(SystemErrors, AFailedOpenSaysItsReasonInTheRunsLanguage) {
  testing_support::ScopedTempDir dir;
  const pak_test::Run english = pak_test::pak({"--lang", "en", "list", "missing.pak"});
  // The Japanese run comes second on purpose of the last check: had it left its language set in
  // the host, the host would not be back at English there.
  const pak_test::Run japanese = pak_test::pak({"--lang", "ja", "list", "missing.pak"});
  EXPECT_EQ(english.code, 1);
  EXPECT_EQ(japanese.code, 1);
  // (The open goes through the C runtime on both hosts: an errno value.)
  EXPECT_EQ(english.err, "pak: missing.pak: cannot be opened: missing.pak: No such file or directory\n");
  EXPECT_EQ(japanese.err, u8"pak: missing.pak: 開けません: missing.pak: そのようなファイルやディレクトリはありません\n");
  // The run gives the host's language back when it ends.
  EXPECT_EQ(pak_host::systemTextLanguage(), Language::English);
}

// A reason the host reports as a Message holds the system's words in both
// languages: it renders in the front end's language, whatever language the
// host spoke when the call failed.
TEST(SystemErrors, AHostReasonRendersInEitherLanguageLater) {
  testing_support::ScopedTempDir dir;
  // A regular file stands where makeDirectories would need a folder, so creating "sub" below it
  // has to fail on every host, though the system's reason may differ between hosts.
  testing_support::writeFile("afile", "a file where a folder is wanted");
  const std::string path = pak_host::joinPath("afile", "sub");
  // The host's language is state shared by the whole process. It is kept here and put back below
  // so that later tests find it as it was.
  const Language before = pak_host::systemTextLanguage();
  std::vector<pak_tool::Message> reasons;
  for (const Language spoken : {Language::English, Language::Japanese}) {
    pak_host::setSystemTextLanguage(spoken);
    pak_tool::Message error;
    // The same failure is provoked once in each host language; the two Messages are kept and
    // rendered only after the language has been put back.
    EXPECT_FALSE(pak_host::makeDirectories(path, error));
    reasons.push_back(error);
  }
  // Restored before the first ASSERT below, which would leave the test early and skip anything
  // after it.
  pak_host::setSystemTextLanguage(before);
  // Looks for Latin letters: the bytes of Japanese text are 0x80 and above, which isalpha doesn't
  // count as letters in the C locale.
  const auto hasLetter = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
  };
  // The path has letters of its own, so it must be cut off before the reason is searched for them.
  const std::string start = path + ": ";
  for (const pak_tool::Message& reason : reasons) {
    const std::string english = pak_tool::render(Language::English, reason);
    const std::string japanese = pak_tool::render(Language::Japanese, reason);
    // These two must stop the test on failure: substr below throws if the text is shorter than the
    // prefix. compare itself copes with a shorter text and just returns non-zero.
    ASSERT_EQ(english.compare(0, start.size(), start), 0) << english;
    ASSERT_EQ(japanese.compare(0, start.size(), start), 0) << japanese;
    EXPECT_TRUE(hasLetter(english.substr(start.size()))) << english;
    // Not a folder or not found: a reason with catalogue words in Japanese.
    EXPECT_FALSE(hasLetter(japanese.substr(start.size()))) << japanese;
    // front() was taken while the host spoke English. The first turn compares it with itself; the
    // second is the real check, that a failure met while the host spoke Japanese renders to the
    // same text in both languages.
    EXPECT_EQ(english, pak_tool::render(Language::English, reasons.front()));
    EXPECT_EQ(japanese, pak_tool::render(Language::Japanese, reasons.front()));
  }
}
