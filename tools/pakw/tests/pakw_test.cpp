// pakw's parts below its window: the choice of language, the resources in
// each language, the figures, the names as shown, the model behind the
// list and tree views, and the adapter over the pak tool's commands
// (pak_operations.h), on real folders and archives.
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/pak/cli/commands.h"
#include "tools/pak/messages/messages.h"
#include "tools/pakw/archive_model.h"
#include "tools/pakw/drag_out.h"
#include "tools/pakw/figures.h"
#include "tools/pakw/pak_operations.h"
#include "tools/pakw/resource_ids.h"
#include "tools/pakw/resources.h"
#include "tools/pakw/test_hooks.h"
#include "tools/pakw/ui_language.h"
#include "tools/pakw/wide_text.h"

namespace pakw {
namespace {

// A LANGID packs the main language into the low ten bits and the sublanguage above them. Resources
// is built from such an id, and resourceLanguage has to return these same two values, so a change
// of sublanguage here must match the LANGUAGE lines of the resources.
const LANGID kEnglishId = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const LANGID kJapaneseId = MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN);

// ---- Language ------------------------------------------------------------------------

// PAK_LANG set to `value` for a while ("": unset), then put back.
class LanguageSetting {
 public:
  // The old value is copied into old_ before the variable is set, because the pointer from getenv
  // may not outlive a change of the environment. _putenv_s with an empty value removes the
  // variable, which is how "" comes to mean unset.
  explicit LanguageSetting(const char* value) {
    if (const char* old = std::getenv("PAK_LANG")) old_ = old;
    _putenv_s("PAK_LANG", value);
  }
  // If PAK_LANG was unset before, old_ is still empty and putting it back removes the variable
  // again, so both starting states are restored by the one call.
  ~LanguageSetting() { _putenv_s("PAK_LANG", old_.c_str()); }

 private:
  std::string old_;
};

TEST(Language, ArgumentThenPaksOwnChoice) {
  using L = Language;
  // With neither an argument nor a usable PAK_LANG the answer depends on the machine, so the
  // expected value is asked of the pak tool. A fixed language here would make the test fail on
  // half of the systems it may run on.
  const L system = pak_tool::userInterfaceIsJapanese() ? L::Japanese : L::English;
  struct Case {
    std::optional<std::wstring> argument;
    const char* environment;
    Language chosen;
  };
  // Each row gives the argument, PAK_LANG and the result. The argument outranks the variable and
  // the variable outranks the system: "ja" with PAK_LANG=en gives Japanese, while "fr" names no
  // language, so PAK_LANG=ja decides. "ja_JP" in the variable is not read as "ja" and leaves the
  // choice to the system.
  const Case cases[] = {
      {std::nullopt, "ja", L::Japanese},
      {std::nullopt, "en", L::English},
      {std::nullopt, "", system},
      {L"ja", "en", L::Japanese},
      {L"en", "ja", L::English},
      {L"ja", "", L::Japanese},
      // Values that name no language are passed over.
      {L"JA", "ja", L::Japanese},
      {L"", "en", L::English},
      {L"fr", "ja", L::Japanese},
      {std::nullopt, "ja_JP", system},
  };
  for (const Case& c : cases) {
    // Built anew for each row and destroyed at the end of the pass, so no row sees the PAK_LANG of
    // the row before. It has to stay a named object: a temporary would put the old value back
    // before chooseLanguage runs.
    const LanguageSetting setting(c.environment);
    EXPECT_EQ(chooseLanguage(c.argument), c.chosen)
        << (c.argument ? utf8FromWide(*c.argument) : "-") << " " << c.environment;
    // Without an argument, exactly the pak command line's choice.
    if (!c.argument) {
      EXPECT_EQ(chooseLanguage(std::nullopt), pak_tool::chosenLanguage());
    }
  }
  EXPECT_EQ(resourceLanguage(L::Japanese), kJapaneseId);
  EXPECT_EQ(resourceLanguage(L::English), kEnglishId);
}

// ---- Resources (pakw.rc is linked into this test) ---------------------------------------

TEST(Resources, StringsByLanguageWhateverTheThreadsLocale) {
  // The thread's own UI language must not matter.
  SetThreadUILanguage(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH));
  // A null module name gives the handle of the running program, which is where pakw.rc has been
  // linked, so the strings come from the test's own executable.
  const Resources english(GetModuleHandleW(nullptr), kEnglishId);
  const Resources japanese(GetModuleHandleW(nullptr), kJapaneseId);
  EXPECT_EQ(english.string(IDS_APP_TITLE), L"PAK Archive Tool");
  EXPECT_EQ(japanese.string(IDS_APP_TITLE), L"PAK アーカイブ ツール");
  // Ids beyond the first block of 16.
  EXPECT_EQ(english.string(IDS_TITLE_PACK), L"Pack folder");
  EXPECT_EQ(japanese.string(IDS_TITLE_PACK), L"フォルダーのパック");
  // An id without a string gives an empty text, not a failure, so a mistyped id would show up as a
  // blank label.
  EXPECT_EQ(english.string(9999), L"");
  // A language without resources falls back to English.
  const Resources french(GetModuleHandleW(nullptr), MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH));
  EXPECT_EQ(french.string(IDS_APP_TITLE), L"PAK Archive Tool");
  // The tests run on one thread, so the French setting would otherwise last into the tests that
  // follow. Zero drops it and leaves the choice to Windows again.
  SetThreadUILanguage(0);
}

TEST(Resources, ArgumentsByNumberWhereTheSentencePutsThem) {
  const Resources english(GetModuleHandleW(nullptr), kEnglishId);
  const Resources japanese(GetModuleHandleW(nullptr), kJapaneseId);
  // Arguments are a list in which the first replaces %1 and the second %2. Numbers are passed as
  // ready text, so grouping and units are settled before format is called.
  EXPECT_EQ(english.format(IDS_EXTRACT_DONE, {L"3", L"C:\\out"}), L"3 entries extracted to C:\\out.");
  EXPECT_EQ(japanese.format(IDS_EXTRACT_DONE, {L"3", L"C:\\out"}), L"3 個の項目を C:\\out に展開しました。");
  // Percent signs and inserts in an argument are kept as they are.
  EXPECT_EQ(english.format(IDS_PACKING, {L"100% %1 done"}), L"Packing 100% %1 done");
  // The blank line in the question is part of the string resource, since neither argument holds a
  // line feed.
  EXPECT_EQ(english.format(IDS_REPLACE_QUESTION, {L"a.pak", L"a"}),
            L"a.pak already exists.\n\nReplace it with a new archive of a?");
}

TEST(Resources, MenusAndDialogsInBothLanguages) {
  for (LANGID language : {kEnglishId, kJapaneseId}) {
    const Resources resources(GetModuleHandleW(nullptr), language);
    // The menu is not attached to a window, so nothing else would free it; the test owns it and
    // calls DestroyMenu at the end of each pass.
    HMENU menu = resources.menu(IDR_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    wchar_t text[64];
    // Position 0 of the menu bar is the first popup. A popup has no command id, so it can be asked
    // for by position alone, unlike the commands below.
    GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), language == kEnglishId ? L"&File" : L"ファイル(&F)");
    // Every command of the window is on the menu.
    for (UINT id : {IDM_OPEN, IDM_PACK, IDM_PACK_OPTIONS, IDM_CHECK, IDM_PATCH, IDM_EXIT, IDM_EXTRACT_ALL,
                    IDM_EXTRACT_SELECTED, IDM_VERIFY}) {
      // By command, Windows looks through the popups under the bar too. The return value is the
      // length of the text, so 0 means that the id is missing or has no text.
      EXPECT_GT(GetMenuStringW(menu, id, text, 64, MF_BYCOMMAND), 0) << id;
    }
    DestroyMenu(menu);
  }
}

// ---- Figures ------------------------------------------------------------------------------

TEST(Figures, NumbersAmountsAndDurations) {
  const Resources english(GetModuleHandleW(nullptr), kEnglishId);
  const Resources japanese(GetModuleHandleW(nullptr), kJapaneseId);
  // The values sit around the places where a comma appears: 999 has none, 1000 has the first, and
  // the last one needs 41 bits, so a count cut to 32 bits would fail here.
  const std::pair<uint64_t, std::wstring> numbers[] = {
      {0, L"0"}, {999, L"999"}, {1000, L"1,000"}, {123456, L"123,456"}, {1234567890123, L"1,234,567,890,123"}};
  for (const auto& [value, text] : numbers) EXPECT_EQ(groupedNumber(value), text);
  // Up to 1023 the amount is a plain byte count, without a comma or a decimal; 1024 is the first
  // value to take a larger unit and one decimal.
  EXPECT_EQ(amountText(1023, english), L"1023 bytes");
  EXPECT_EQ(amountText(1023, japanese), L"1023 バイト");
  EXPECT_EQ(amountText(1024, english), L"1.0 KiB");
  // 3 << 29 is 1.5 times 2^30, hence 1.5 GiB.
  EXPECT_EQ(amountText(uint64_t{3} << 29, english), L"1.5 GiB");
  // TiB is the largest unit: 5 << 50 is 5 times 1024 TiB and is shown as 5120.0 TiB, with no
  // comma, instead of moving on to a further unit.
  EXPECT_EQ(amountText(uint64_t{5} << 50, english), L"5120.0 TiB");
  // 0.25 lies exactly between 0.2 and 0.3, and the lower one is expected. A change in how the
  // decimal is rounded shows up here first.
  EXPECT_EQ(durationText(0.25, english), L"0.2 s");
  EXPECT_EQ(durationText(42, english), L"42 s");
  EXPECT_EQ(durationText(125, english), L"2 min 5 s");
  EXPECT_EQ(durationText(125, japanese), L"2 分 5 秒");
  // 7300 seconds are 2 hours and 100 seconds. From an hour up the seconds are dropped and the
  // minutes cut, not rounded: 100 seconds count as 1 min, though 2 would be nearer.
  EXPECT_EQ(durationText(7300, english), L"2 h 1 min");
}

// ---- Names -------------------------------------------------------------------------------

TEST(WideText, StoredNamesAsAPersonReadsThem) {
  // The left side is bytes as an archive stores them, the right side what the window shows. A byte
  // that makes no character appears as \x and two upper-case hex digits. When adding rows, mind
  // that a hex escape in a C++ literal swallows each hex digit that follows: "\xa0z" works because
  // z is not one.
  const std::pair<std::string, std::wstring> cases[] = {
      {"script\\product.ini", L"script\\product.ini"},
      // 表 ends in the byte 0x5C, the backslash's: one character.
      {"\x95\x5c\\a.txt", L"表\\a.txt"},
      {"\x89\xe6\x91\x9c\\\x97\xa7\x82\xbf\x8a\x47.txt", L"画像\\立ち絵.txt"},
      // No code page 932 text: a lead byte at the end, a lone trail byte.
      {"a\x81", L"a\\x81"},
      {"\xa0z", L"\\xA0z"},
      // Control characters would not show.
      {"a\tb", L"a\\x09b"},
      {"", L""},
  };
  for (const auto& [stored, shown] : cases) EXPECT_EQ(wideFromStored(stored), shown) << stored;
  // UTF-8 both ways (u8: the narrow literals of this build are code page 932).
  EXPECT_EQ(utf8FromWide(wideFromUtf8(u8"素材")), u8"素材");
  EXPECT_EQ(wideFromUtf8(u8"素材"), L"素材");
}

// ---- The model behind the views ----------------------------------------------------------

Listing listingOf(const std::vector<ArchiveEntry>& entries) {
  // Builds by hand what listArchive gives for an archive it could open, so that the model is
  // tested without files. An entry is its name in stored bytes, its size, its stored size and
  // whether it is compressed; the last field is left at its default.
  Listing listing;
  listing.opened = true;
  listing.version = 2;
  listing.entries = entries;
  return listing;
}

// Reads the model the way a list view does, row by row through rowCount and nameAt. The result
// therefore reflects the folder shown, the filter and the sort order, and holds the names in their
// shown form, not the stored bytes.
std::vector<std::wstring> shownNames(const ArchiveModel& model) {
  std::vector<std::wstring> names;
  for (size_t i = 0; i < model.rowCount(); ++i) names.push_back(model.nameAt(i));
  return names;
}

TEST(ArchiveModel, FoldersOfTheNames) {
  ArchiveModel model;
  model.load(listingOf({{"b\\x\\1.txt", 1, 1, false, {}},
                        {"a.txt", 2, 2, false, {}},
                        {"b\\2.txt", 3, 3, true, {}},
                        {"\x95\x5c\\c.txt", 4, 2, true, {}},
                        {"b\\x\\y\\3.txt", 5, 5, false, {}}}),
             L"data.pak");
  std::vector<std::tuple<std::wstring, std::wstring, size_t>> folders;
  for (const Folder& folder : model.folders()) folders.emplace_back(folder.path, folder.label, folder.parent);
  // Each row is path, label and index of the parent. Index 0 is the archive itself and is its own
  // parent, so a walk upwards must stop at 0. The path ends in a backslash, the label does not.
  // Folders do not follow the entries: b\x\y first occurs in the last entry, yet it comes before 表
  // and directly after its parent b\x at index 2.
  const std::vector<std::tuple<std::wstring, std::wstring, size_t>> expected = {
      {L"", L"data.pak", 0}, {L"b\\", L"b", 0}, {L"b\\x\\", L"x", 1}, {L"b\\x\\y\\", L"y", 2}, {L"表\\", L"表", 0}};
  EXPECT_EQ(folders, expected);
  // The archive: every entry, in index order.
  EXPECT_EQ(shownNames(model),
            (std::vector<std::wstring>{L"b\\x\\1.txt", L"a.txt", L"b\\2.txt", L"表\\c.txt", L"b\\x\\y\\3.txt"}));
  // A folder: everything below it.
  model.showFolder(1);
  EXPECT_EQ(shownNames(model), (std::vector<std::wstring>{L"b\\x\\1.txt", L"b\\2.txt", L"b\\x\\y\\3.txt"}));
  model.showFolder(4);
  EXPECT_EQ(shownNames(model), (std::vector<std::wstring>{L"表\\c.txt"}));
  // The totals are those of the whole archive, not of the view: folder 4 is shown and holds a
  // single entry of size 4, but the sum is 1+2+3+4+5 = 15, and for the stored sizes 1+2+3+2+5 =
  // 13.
  EXPECT_EQ(model.totalSize(), 15u);
  EXPECT_EQ(model.totalStoredSize(), 13u);
}

// The folders come from the stored names, split by the code page's rules:
// a name shown with an escaped byte ("\x07", an escape sequence, a lead
// byte before 0x5C) makes no folder of its escape.
TEST(ArchiveModel, FoldersOfTheStoredNamesNotOfTheirEscapes) {
  ArchiveModel model;
  model.load(listingOf({{"bell\x07.txt", 1, 1, false, {}},
                        {"\x1b[31mRED.txt", 1, 1, false, {}},
                        {"\x85\x5c.txt", 1, 1, false, {}},
                        {"a\x07\\b.txt", 1, 1, false, {}}}),
             L"odd.pak");
  std::vector<std::pair<std::wstring, std::wstring>> folders;
  for (const Folder& folder : model.folders()) folders.emplace_back(folder.path, folder.label);
  // Of the four names only the last has a real separator. Splitting the shown text would also cut
  // "bell\x07.txt" at the backslash of its escape and invent a folder "bell". In the third name
  // 0x5C is the second byte of a pair, so it separates nothing either.
  const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"", L"odd.pak"},
                                                                       {L"a\\x07\\", L"a\\x07"}};
  EXPECT_EQ(folders, expected);
  model.showFolder(1);
  EXPECT_EQ(shownNames(model), std::vector<std::wstring>{L"a\\x07\\b.txt"});
}

// What a drag offers: each entry by its first component below the folder
// shown, a folder once however many of its entries go (letters compared
// as Windows compares file names), split by the code page's rules (表 ends
// in the byte 0x5C); the tree's folder gives every entry below it.
TEST(DragOut, ItemsAsTheFolderShownHoldsThem) {
  ArchiveModel model;
  model.load(listingOf({{"b\\x\\1.txt", 1, 1, false, {}},
                        {"a.txt", 2, 2, false, {}},
                        {"b\\2.txt", 3, 3, true, {}},
                        {"\x95\x5c\\c.txt", 4, 2, true, {}},
                        {"B\\X\\4.txt", 5, 5, false, {}},
                        {"\x95\x5c.txt", 6, 6, false, {}}}),
             L"data.pak");
  const std::vector<ArchiveEntry>& all = model.listing().entries;
  // entries are indexes into the list loaded above. base is in stored bytes, as the entry names
  // are, while items are UTF-8 paths, so 表 is 95 5C in the one and E8 A1 A8 in the other.
  struct Case {
    std::vector<size_t> entries;
    std::string base;
    std::vector<std::string> items;
  };
  // In the first row entries 0, 2 and 4 all begin with b or B and give one item, spelled as the
  // first of them has it. In the second row entry 0 gives b\x and entry 4, B\X\4.txt, falls
  // together with it, so the base is matched without regard to case as well.
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5}, "", {"b", "a.txt", "\xe8\xa1\xa8", "\xe8\xa1\xa8.txt"}},
      {{0, 2, 4}, "b\\", {"b\\x", "b\\2.txt"}},
      {{2}, "b\\", {"b\\2.txt"}},
      {{0}, "b\\x\\", {"b\\x\\1.txt"}},
      {{3}, "\x95\x5c\\", {"\xe8\xa1\xa8\\c.txt"}},
      // Not below the folder: nothing.
      {{1, 5}, "b\\", {}},
  };
  for (const Case& c : cases) {
    std::vector<ArchiveEntry> entries;
    for (size_t i : c.entries) entries.push_back(all[i]);
    EXPECT_EQ(dragItems(entries, c.base), c.items) << c.base;
  }
  // The tree's folder b: its entries in index order (B is a folder of its own).
  size_t b = 0;
  // The folder is found by its stored path, since its index depends on how the model orders b and
  // B. Index 0 is the archive and cannot be b, so b still being 0 after the loop means that it was
  // not found.
  for (size_t f = 0; f < model.folders().size(); ++f) {
    if (model.folders()[f].stored == "b\\") b = f;
  }
  ASSERT_NE(b, 0u);
  std::vector<std::string> below;
  for (const ArchiveEntry& entry : model.entriesBelow(b)) below.push_back(entry.name);
  // Here case counts, unlike in dragItems: B\X\4.txt is not below b, because the tree keeps B as a
  // folder apart.
  EXPECT_EQ(below, (std::vector<std::string>{"b\\x\\1.txt", "b\\2.txt"}));
  // An index past the last folder gives an empty list, so a caller holding an outdated index gets
  // nothing instead of a read out of bounds.
  EXPECT_TRUE(model.entriesBelow(99).empty());
}

// The data a target takes: CF_HDROP naming the paths as set last (the
// drop's files as written), and a copy as the preferred effect; nothing
// else.
TEST(DragOut, TheDataNamesTheFilesAndAsksForACopy) {
  // The object comes with one reference, given back by the Release at the end of the test. The
  // path passed here must not appear in the result: setFileDataPaths replaces the list and does
  // not add to it.
  IDataObject* data = newFileDataObject({L"C:\\t\\a.txt"});
  ASSERT_NE(data, nullptr);
  setFileDataPaths(data, {L"C:\\t\\画像", L"C:\\Jos\x00e9\\read me.txt"});
  // An lindex of -1 asks for the whole content, and TYMED_HGLOBAL says that the caller takes it as
  // a global memory handle, the usual form of CF_HDROP.
  FORMATETC files = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  ASSERT_EQ(data->GetData(&files, &medium), S_OK);
  // The HDROP is the medium's own memory under another type. ReleaseStgMedium frees it, so
  // DragFinish must not be called on it as well.
  auto drop = static_cast<HDROP>(medium.hGlobal);
  std::vector<std::wstring> paths;
  // With the index 0xFFFFFFFF DragQueryFileW returns the number of paths and copies none.
  for (UINT i = 0; i < DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
    wchar_t path[MAX_PATH];
    // DragQueryFileW fills the buffer and returns the length without the terminator. Both happen
    // while the arguments are evaluated, so the text is in place before the string is built from
    // it.
    paths.emplace_back(path, DragQueryFileW(drop, i, path, MAX_PATH));
  }
  ReleaseStgMedium(&medium);
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\t\\画像", L"C:\\Jos\x00e9\\read me.txt"}));

  // The preferred effect has no fixed format number. It is registered by name, and the id is the
  // same for the whole session, so this call and the data object's own agree on it.
  FORMATETC effect = {static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT)), nullptr,
                      DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  ASSERT_EQ(data->GetData(&effect, &medium), S_OK);
  // The handle may refer to movable memory, so it has to be locked before its DWORD is read, and
  // unlocked before the medium is released.
  EXPECT_EQ(*static_cast<DWORD*>(GlobalLock(medium.hGlobal)), static_cast<DWORD>(DROPEFFECT_COPY));
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);

  // Two different refusals: a format that is not offered at all gives DV_E_FORMATETC, while an
  // offered format asked for in another medium, here CF_HDROP as a stream, gives DV_E_TYMED.
  FORMATETC text = {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
  FORMATETC asStream = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  EXPECT_EQ(data->GetData(&asStream, &medium), DV_E_TYMED);
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  // There is room for one more format than expected, so that a third one would raise the count
  // instead of going unnoticed. Next reports S_FALSE when it finds fewer than asked for, which is
  // the normal case here, so the count is checked and not the result.
  FORMATETC listed[3];
  ULONG count = 0;
  formats->Next(3, listed, &count);
  formats->Release();
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(listed[0].cfFormat, CF_HDROP);
  data->Release();
}

// The tests' switch: each hook by its word, the rest ignored; unset or
// unknown, none.
TEST(TestHooks, WhatTheSwitchTurnsOn) {
  struct Case {
    const wchar_t* value;
    bool menu;
    unsigned delay;
  };
  // Words are separated by commas, may come in either order and must match whole and in lower
  // case: "MENU" and "menus" do nothing. A delay without digits stays 0, and 99999999 is cut to
  // 60000, so that a slip cannot hold up a step for more than a minute.
  const Case cases[] = {
      {L"", false, 0},
      {L"menu", true, 0},
      {L"step-delay-ms=50", false, 50},
      {L"menu,step-delay-ms=400", true, 400},
      {L"step-delay-ms=400,menu", true, 400},
      {L"MENU,step-delay-ms=", false, 0},
      {L"step-delay-ms=99999999", false, 60000},
      {L"menus,x,,", false, 0},
  };
  for (const Case& c : cases) {
    const TestHooks hooks = parseTestHooks(c.value);
    EXPECT_EQ(hooks.menuQueries, c.menu) << utf8FromWide(c.value);
    EXPECT_EQ(hooks.stepDelayMs, c.delay) << utf8FromWide(c.value);
  }
}

// Names as Explorer orders them: digits by their value, letters without
// regard to case; and the filter, without regard to case either.
TEST(ArchiveModel, NaturalOrderAndFilter) {
  struct Pair {
    const wchar_t* a;
    const wchar_t* b;  // after a
  };
  // The digits in "clip10" count as ten, so it follows "clip2", and in the paths 2 against 10
  // decides before z and a are reached. Names that would otherwise tie still get an order: "a01"
  // goes before "a1" and "A" before "a", so different names do not compare as equal.
  const Pair pairs[] = {{L"clip2.ogg", L"clip10.ogg"}, {L"a9", L"a10b"},   {L"x\\2\\z", L"x\\10\\a"},
                        {L"Bg1", L"bg2"},              {L"a01", L"a1"},    {L"a", L"a1"},
                        {L"9", L"a"},                  {L"A", L"a"}};
  for (const Pair& p : pairs) {
    // Both directions are checked because a sort relies on them agreeing: if a comes before b,
    // then b must come after a.
    EXPECT_LT(compareNatural(p.a, p.b), 0) << pakw::utf8FromWide(p.a) << " " << pakw::utf8FromWide(p.b);
    EXPECT_GT(compareNatural(p.b, p.a), 0) << pakw::utf8FromWide(p.a);
  }
  EXPECT_EQ(compareNatural(L"clip10", L"clip10"), 0);

  ArchiveModel model;
  model.load(listingOf({{"clip10.ogg", 1, 1, false, {}},
                        {"clip2.ogg", 1, 1, false, {}},
                        {"CLIP1.ogg", 1, 1, false, {}},
                        {"readme.txt", 1, 1, false, {}}}),
             L"x.pak");
  model.sortBy(Column::Name);
  EXPECT_EQ(shownNames(model), (std::vector<std::wstring>{L"CLIP1.ogg", L"clip2.ogg", L"clip10.ogg", L"readme.txt"}));
  // The filter narrows the rows and leaves the sort order as it was: the three clip names keep
  // their places and readme.txt drops out.
  model.filter(L"Clip");
  EXPECT_EQ(shownNames(model), (std::vector<std::wstring>{L"CLIP1.ogg", L"clip2.ogg", L"clip10.ogg"}));
  // rowOf takes an entry's index in the archive and gives its row in the view. Entry 0 is
  // clip10.ogg, now third, so row 2. Entry 3 is filtered out and gives the largest size_t, which a
  // caller must test for before using it as a row.
  EXPECT_EQ(model.rowOf(0), 2u);
  EXPECT_EQ(model.rowOf(3), static_cast<size_t>(-1));
  model.filter(L"");
  EXPECT_EQ(model.rowCount(), 4u);
}

TEST(ArchiveModel, SortsByEachColumnBothWays) {
  ArchiveModel model;
  model.load(listingOf({{"b.txt", 30, 10, true, {}},
                        {"A.txt", 10, 10, false, {}},
                        {"c.txt", 20, 30, true, {}},
                        {"a.txt", 20, 20, false, {}}}),
             L"x.pak");
  // After loading, the rows are in index order, and the model says so, which lets a view leave out
  // the sort arrow.
  EXPECT_FALSE(model.sorted());
  struct Step {
    Column column;
    bool ascending;
    std::vector<std::wstring> names;
  };
  // The steps run in turn on one model, so their order matters: sorting again by the same column
  // turns the direction round, and a new column starts ascending. Descending is not simply the
  // reverse: c.txt and a.txt are both 20 long and keep their index order both ways. A.txt and
  // a.txt do change places by name, so they count as different names, not as a tie.
  const Step steps[] = {
      // Names without regard to case; ties in index order.
      {Column::Name, true, {L"A.txt", L"a.txt", L"b.txt", L"c.txt"}},
      {Column::Name, false, {L"c.txt", L"b.txt", L"a.txt", L"A.txt"}},
      {Column::Size, true, {L"A.txt", L"c.txt", L"a.txt", L"b.txt"}},
      {Column::Size, false, {L"b.txt", L"c.txt", L"a.txt", L"A.txt"}},
      {Column::StoredSize, true, {L"b.txt", L"A.txt", L"a.txt", L"c.txt"}},
      {Column::Compressed, true, {L"A.txt", L"a.txt", L"b.txt", L"c.txt"}},
      {Column::Compressed, false, {L"b.txt", L"c.txt", L"A.txt", L"a.txt"}},
  };
  for (const Step& step : steps) {
    model.sortBy(step.column);
    EXPECT_EQ(model.ascending(), step.ascending);
    EXPECT_EQ(shownNames(model), step.names) << static_cast<int>(step.column);
  }
  // A folder keeps the order chosen.
  model.showFolder(0);
  // Step 6 is the last one run, by Compressed descending. Showing a folder rebuilds the rows, and
  // they must come out in that order again.
  EXPECT_EQ(shownNames(model), steps[6].names);
}

// ---- The adapter -------------------------------------------------------------------------

class Scratch : public ::testing::Test {
 protected:
  // Each test gets a folder of its own under the current directory. It is removed first, since a
  // run that was broken off leaves it behind. Only the test's name goes into the path, not the
  // fixture's, so a test here and one in Patch should not share a name.
  void SetUp() override {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    root_ = utf8FromWide(current) + "\\pakw_unit_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    remove(root_);
    CreateDirectoryW(wideFromUtf8(root_).c_str(), nullptr);
  }
  void TearDown() override { remove(root_); }

  // Deletes a file or a whole tree. A path that does not exist is passed over, which lets SetUp
  // call this without checking. The contents go before the folder itself, because RemoveDirectoryW
  // takes away empty folders only.
  static void remove(const std::string& path) {
    const std::wstring wide = wideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (const std::string& name : names(path)) remove(path + "\\" + name);
      RemoveDirectoryW(wide.c_str());
    } else {
      DeleteFileW(wide.c_str());
    }
  }
  // The direct children of a folder, files and folders alike, as UTF-8. They are sorted so that
  // expected lists do not depend on the file system's order. A folder that is not there gives an
  // empty list, just as an empty one does.
  static std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(wideFromUtf8(folder + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
      const std::string name = utf8FromWide(data.cFileName);
      // The entries "." and ".." must be left out: remove calls itself for each name found here
      // and would otherwise go round in circles.
      if (name != "." && name != "..") found.push_back(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    std::sort(found.begin(), found.end());
    return found;
  }
  void write(const std::string& relative, const std::string& bytes) {
    std::string path = root_;
    size_t start = 0;
    // Creates the folders on the way, one at each backslash: for "in\script\product.ini" first in,
    // then in\script. CreateDirectoryW fails on a folder that is already there, and that result is
    // ignored on purpose of reuse.
    for (size_t at = relative.find('\\'); at != std::string::npos; at = relative.find('\\', at + 1)) {
      CreateDirectoryW(wideFromUtf8(root_ + "\\" + relative.substr(0, at)).c_str(), nullptr);
      start = at + 1;
    }
    (void)start;
    // Binary mode keeps the bytes as given. In text mode "\r\n" would gain a second carriage
    // return and the byte counts expected from packFolder would no longer hold.
    std::ofstream out(wideFromUtf8(root_ + "\\" + relative).c_str(), std::ios::binary);
    out << bytes;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with expected text
  // fails for a missing file too, unless that text is empty.
  std::string read(const std::string& relative) {
    std::ifstream in(wideFromUtf8(root_ + "\\" + relative).c_str(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool exists(const std::string& relative) {
    return GetFileAttributesW(wideFromUtf8(root_ + "\\" + relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // UTF-8, full path, without a backslash at the end; the tests add "\\" and a relative path to
  // it.
  std::string root_;
};

std::string compressible(size_t size, int seed) {
  std::string text;
  while (text.size() < size) text += "line " + std::to_string(text.size() * seed) + "\n";
  text.resize(size);
  return text;
}

using pak_tool::render;
const Language kEnglish = Language::English;
const Language kJapanese = Language::Japanese;

TEST_F(Scratch, ListsExtractsAndVerifiesThroughTheTool) {
  write("in\\script\\product.ini", "[a]\r\n");
  write("in\\bgm[1].ogg", "one");
  write("in\\bgm1.ogg", "not this one");
  write(u8"in\\素材\\a.txt", compressible(5000, 3));
  const PackResult packed = packFolder(root_ + "\\in", root_ + "\\in.pak", defaultPackSettings(), kEnglish);
  ASSERT_TRUE(packed.report.succeeded()) << packed.report.text();
  EXPECT_EQ(packed.entries, 4u);
  // The sizes before compression: 5000 for a.txt, 5 for "[a]\r\n", 3 for "one" and 12 for "not
  // this one".
  EXPECT_EQ(packed.contentBytes, 5000u + 5 + 3 + 12);
  EXPECT_EQ(packed.archiveBytes, read("in.pak").size());
  // messages holds what went wrong or needs saying and is empty after a plain success; the lines
  // about files dealt with are in results.
  EXPECT_TRUE(packed.report.messages.empty()) << packed.report.text();

  const Listing listing = listArchive(root_ + "\\in.pak", kEnglish);
  ASSERT_TRUE(listing.opened);
  EXPECT_TRUE(listing.problems.empty());
  EXPECT_EQ(listing.version, 2u);
  ASSERT_EQ(listing.entries.size(), 4u);

  const VerifyReport verified = verifyArchive(root_ + "\\in.pak", kEnglish);
  EXPECT_TRUE(verified.report.succeeded()) << verified.report.text();
  EXPECT_EQ(verified.entries, 4u);
  EXPECT_EQ(verified.problems, 0u);

  // A listed entry is taken as it is, not as a pattern ("bgm[1].ogg" would
  // match bgm1.ogg), and by its stored name (code page 932, not UTF-8).
  auto listed = [&](const std::string& stored) {
    // Looks an entry up by its stored bytes. ADD_FAILURE is used for a missing one because ASSERT
    // cannot leave a function that returns a value; the test then goes on with an empty entry and
    // stays marked as failed.
    for (const ArchiveEntry& entry : listing.entries) {
      if (entry.name == stored) return entry;
    }
    ADD_FAILURE() << stored;
    return ArchiveEntry();
  };
  const ExtractReport one = extractArchive(root_ + "\\in.pak", root_ + "\\one", {listed("bgm[1].ogg")}, kEnglish);
  ASSERT_TRUE(one.report.succeeded()) << one.report.text();
  EXPECT_EQ(one.written, 1u);
  // Checks the whole folder and not just the wanted file, so that bgm1.ogg, written by mistake,
  // would be noticed.
  EXPECT_EQ(names(root_ + "\\one"), std::vector<std::string>{"bgm[1].ogg"});
  EXPECT_EQ(read("one\\bgm[1].ogg"), "one");
  // The entry is named by its stored bytes, 91 66 8D DE for 素材, while the file on disk carries the
  // Unicode name, as the read below shows.
  const ExtractReport japanese =
      extractArchive(root_ + "\\in.pak", root_ + "\\ja", {listed("\x91\x66\x8d\xde\\a.txt")}, kJapanese);
  ASSERT_TRUE(japanese.report.succeeded()) << japanese.report.text();
  EXPECT_EQ(read(u8"ja\\素材\\a.txt"), compressible(5000, 3));

  // An empty list of entries stands for the whole archive. A caller with nothing selected must
  // therefore not pass its empty selection on if it means to extract nothing.
  const ExtractReport all = extractArchive(root_ + "\\in.pak", root_ + "\\all", {}, kEnglish);
  ASSERT_TRUE(all.report.succeeded()) << all.report.text();
  EXPECT_EQ(all.written, 4u);
  // Each file written is listed.
  EXPECT_EQ(all.report.results.size(), 4u);
  EXPECT_EQ(read(u8"all\\素材\\a.txt"), compressible(5000, 3));
}

TEST_F(Scratch, ExtractRefusesBeforeWritingAnythingInTheLanguageAsked) {
  write("in\\script\\product.ini", "[a]\r\n");
  write("in\\readme.txt", "read me");
  ASSERT_TRUE(packFolder(root_ + "\\in", root_ + "\\in.pak", defaultPackSettings(), kEnglish).report.succeeded());
  // A file where the folder script\ has to go.
  write("out\\script", "in the way");
  for (Language language : {kEnglish, kJapanese}) {
    const ExtractReport extracted = extractArchive(root_ + "\\in.pak", root_ + "\\out", {}, language);
    EXPECT_FALSE(extracted.report.succeeded());
    EXPECT_FALSE(extracted.cancelled);
    EXPECT_EQ(extracted.written, 0u);
    // There are at least two messages: the first names what is in the way, the last says that
    // nothing was written. More may stand between them, so the test looks at the front and the
    // back only.
    ASSERT_GE(extracted.report.messages.size(), 2u);
    EXPECT_NE(extracted.report.messages.front().find("script"), std::string::npos) << extracted.report.text();
    // pak's own words, from its catalogue.
    EXPECT_EQ(extracted.report.messages.back(), render(language, "common.nothing_written"));
    EXPECT_TRUE(extracted.report.results.empty());
    // readme.txt could have been written without trouble. That it is absent shows that conflicts
    // are looked for in all entries before the first file is created.
    EXPECT_EQ(names(root_ + "\\out"), std::vector<std::string>{"script"});
  }
  // Pins the actual Japanese text. The comparison in the loop uses render on its expected side, so
  // it would also pass if the catalogue answered in English for both languages.
  EXPECT_EQ(render(kJapanese, "common.nothing_written"), u8"何も書き込みませんでした");
}

TEST_F(Scratch, WhatCannotBeReadOrPacked) {
  write("notes.txt", "no archive");
  const Listing notes = listArchive(root_ + "\\notes.txt", kEnglish);
  EXPECT_FALSE(notes.opened);
  EXPECT_FALSE(notes.problems.empty());
  const Listing missing = listArchive(root_ + "\\missing.pak", kEnglish);
  EXPECT_FALSE(missing.opened);
  EXPECT_FALSE(missing.problems.empty());
  const VerifyReport verified = verifyArchive(root_ + "\\notes.txt", kEnglish);
  EXPECT_FALSE(verified.report.succeeded());
  EXPECT_FALSE(verified.report.messages.empty());
  // In Japanese, the reader's problem is the catalogue's Japanese.
  const Listing japanese = listArchive(root_ + "\\notes.txt", kJapanese);
  // 1629515630 is the start of the file read as a version number: the bytes of "no a" are 6E 6F 20
  // 61, which in little-endian order make 0x61206F6E. Changing the text written to notes.txt
  // changes this number.
  EXPECT_EQ(japanese.problems, std::vector<std::string>{render(kJapanese, "reader.unknown_version", {"1629515630"})});
  const VerifyReport verifiedJapanese = verifyArchive(root_ + "\\notes.txt", kJapanese);
  ASSERT_FALSE(verifiedJapanese.report.messages.empty());
  // The verification may put more words around the reader's problem, so the sentence is searched
  // for within the message, where the listing had to match it exactly.
  EXPECT_NE(verifiedJapanese.report.messages[0].find(render(kJapanese, "reader.unknown_version", {"1629515630"})),
            std::string::npos)
      << verifiedJapanese.report.messages[0];

  CreateDirectoryW(wideFromUtf8(root_ + "\\empty").c_str(), nullptr);
  for (Language language : {kEnglish, kJapanese}) {
    const PackResult empty = packFolder(root_ + "\\empty", root_ + "\\empty.pak", defaultPackSettings(), language);
    EXPECT_FALSE(empty.report.succeeded());
    EXPECT_FALSE(empty.cancelled);
    // An empty folder is refused with this one sentence and is not counted as cancelled, so a
    // window can tell a failure to be reported from a stop the user asked for.
    EXPECT_EQ(empty.report.messages, std::vector<std::string>{render(language, "create.no_files")});
    EXPECT_FALSE(exists("empty.pak"));
  }
}

TEST_F(Scratch, CheckSpeaksTheLanguageAsked) {
  write("game\\loose.txt", "loose");
  for (Language language : {kEnglish, kJapanese}) {
    // A folder without any archive is still a successful check; its first result line is the
    // heading with a count of 0.
    const Report report = checkFolder(root_ + "\\game", language);
    EXPECT_TRUE(report.succeeded()) << report.text();
    ASSERT_FALSE(report.results.empty());
    EXPECT_EQ(report.results.front(), render(language, "check.heading.archives", {"0"}));
  }
  const Report missing = checkFolder(root_ + "\\missing", kJapanese);
  EXPECT_FALSE(missing.succeeded());
  ASSERT_FALSE(missing.messages.empty());
  // A sentence, not a console line.
  EXPECT_NE(missing.messages.front().compare(0, 5, "pak: "), 0) << missing.text();
}

TEST(PackSettings, WhatPakCreateTakes) {
  // The defaults are compared with those of the tool's own CreateOptions and not with numbers, so
  // that the window and the command line cannot drift apart unnoticed.
  const PackSettings defaults = defaultPackSettings();
  const pak_tool::CreateOptions tool;
  EXPECT_EQ(defaults.version, tool.version);
  EXPECT_EQ(defaults.level, tool.level);
  EXPECT_EQ(defaults.compression, Compression::Auto);
  struct Case {
    PackSettings settings;
    bool valid;
  };
  // Each row is version, compression and level. Versions 0 to 2 and levels 0 to 9 are accepted, as
  // the rows with 3, 10 and -1 mark the ends. The fields also depend on one another: version 0
  // goes with Auto and Never but not with Always, which version 1 allows.
  const Case cases[] = {
      {{2, Compression::Auto, 6}, true},   {{0, Compression::Never, 0}, true}, {{0, Compression::Auto, 9}, true},
      {{0, Compression::Always, 6}, false}, {{1, Compression::Always, 9}, true}, {{3, Compression::Auto, 6}, false},
      {{2, Compression::Auto, 10}, false}, {{2, Compression::Auto, -1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packSettingsValid(c.settings), c.valid)
        << c.settings.version << " " << static_cast<int>(c.settings.compression) << " " << c.settings.level;
  }
}

TEST(ArchiveBesideFolder, FolderDotPak) {
  // Separators of either kind are cut from the end before ".pak" is added, so "data//" gives
  // data.pak beside the folder and not a file called ".pak" in it. An empty result means that
  // there is no place for the archive. For a network path the server and share together are the
  // root, so \\server\share has none, but \\server\share\data does.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\game\\data", "C:\\game\\data.pak"},
      {"C:\\game\\data\\", "C:\\game\\data.pak"},
      {"C:\\game\\data//", "C:\\game\\data.pak"},
      {u8"C:\\素材", u8"C:\\素材.pak"},
      {"\\\\server\\share\\data", "\\\\server\\share\\data.pak"},
      // Roots have nothing beside them.
      {"C:\\", ""},
      {"C:", ""},
      {"c:/", ""},
      {"\\\\?\\C:\\", ""},
      {"\\\\server\\share", ""},
      {"\\\\server\\share\\", ""},
      {"\\", ""},
      {"", ""},
  };
  for (const auto& [folder, archive] : cases) EXPECT_EQ(archiveBesideFolder(folder), archive);
}

TEST_F(Scratch, ProgressByBytesAndTheFileBeingPacked) {
  // 16 files of 512 KiB make 8 MiB, the total expected below, and 8 MiB in blocks of 128 KiB are
  // the 64 steps. A change to the count or the size here must be carried over to both numbers.
  for (int i = 0; i < 16; ++i) write("in\\f" + std::to_string(i) + ".txt", compressible(512 << 10, i + 1));
  std::vector<std::pair<uint64_t, uint64_t>> seen;
  std::vector<std::string> working;
  Watch watch;
  // The callbacks add to plain vectors without a lock, so this test relies on them not being
  // called at the same time from different threads.
  watch.progress = [&](uint64_t done, uint64_t total) { seen.emplace_back(done, total); };
  watch.working = [&](const std::string& name) { working.push_back(name); };
  const PackResult result = packFolder(root_ + "\\in", root_ + "\\in.pak", defaultPackSettings(), kEnglish, watch);
  ASSERT_TRUE(result.report.succeeded()) << result.report.text();
  EXPECT_TRUE(result.report.messages.empty()) << result.report.text();
  // Every block of 128 KiB counted, up to the whole.
  ASSERT_GE(seen.size(), 64u);
  // The total stays the same from the first call on and the amount done grows with each call,
  // without a repeat. A progress bar can thus be driven directly by the two numbers.
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].second, uint64_t{8} << 20);
    EXPECT_LE(seen[i].first, seen[i].second);
    if (i > 0) {
      EXPECT_GT(seen[i].first, seen[i - 1].first);
    }
  }
  EXPECT_EQ(seen.back().first, seen.back().second);
  // Each file, as it is taken.
  ASSERT_EQ(working.size(), 16u);
  // Sorted first, because the order in which the files are taken is not part of what is checked.
  // After sorting, f0.txt leads: it differs from f1.txt and f10.txt to f15.txt at the first digit.
  std::sort(working.begin(), working.end());
  for (const std::string& name : working) EXPECT_NE(name.find("in"), std::string::npos) << name;
  EXPECT_NE(working.front().find("f0.txt"), std::string::npos) << working.front();
}

TEST_F(Scratch, CancelLeavesTheOutputAsItWas) {
  for (int i = 0; i < 8; ++i) write("in\\f" + std::to_string(i) + ".txt", compressible(256 << 10, i + 1));
  struct Case {
    const char* name;
    bool existing;
    Compression compression;
    bool beforeStart;  // else at the first piece of data read
  };
  const Case cases[] = {
      {"new archive", false, Compression::Auto, true},
      {"new archive, half-way", false, Compression::Auto, false},
      {"existing archive", true, Compression::Auto, true},
      {"existing archive, half-way", true, Compression::Always, false},
      // Entries stored plainly stop as the compressed ones do.
      {"stored plainly", false, Compression::Never, true},
      {"stored plainly, half-way", false, Compression::Never, false},
      {"stored plainly over an archive, half-way", true, Compression::Never, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so an archive left from the case before is removed first;
    // otherwise "new archive" would in truth run over an existing one.
    Scratch::remove(root_ + "\\in.pak");
    if (c.existing) write("in.pak", "the old archive");
    // A fresh flag for each case, as a requested one stays set. It is declared before the Watch
    // that points to it and must outlive the call to packFolder.
    pak_tool::CancelFlag cancel;
    if (c.beforeStart) cancel.request();
    size_t steps = 0;
    Watch watch;
    watch.cancel = &cancel;
    // Counts the steps and asks for the stop at the first one. In the half-way cases exactly one
    // step is then expected: once the flag is set, no further progress may be reported.
    watch.progress = [&](uint64_t, uint64_t) {
      ++steps;
      cancel.request();
    };
    PackSettings settings = defaultPackSettings();
    settings.compression = c.compression;
    const PackResult result = packFolder(root_ + "\\in", root_ + "\\in.pak", settings, kEnglish, watch);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.report.succeeded());
    // Being stopped is neither a success nor an error with a text. A caller has to look at
    // cancelled first, since a failed report with no messages would leave it nothing to show.
    EXPECT_TRUE(result.report.messages.empty()) << result.report.text();
    EXPECT_EQ(steps, c.beforeStart ? 0u : 1u);
    // Nothing beside the folder but what was there.
    EXPECT_EQ(names(root_), c.existing ? (std::vector<std::string>{"in", "in.pak"}) : std::vector<std::string>{"in"});
    if (c.existing) {
      // The old archive must be there byte for byte, even when the stop comes after data has been
      // read for the new one. The output may be replaced only once the new archive is complete.
      EXPECT_EQ(read("in.pak"), "the old archive");
    }
  }
}

TEST_F(Scratch, ExtractAndVerifyStopWhenAsked) {
  for (int i = 0; i < 4; ++i) write("in\\f" + std::to_string(i) + ".txt", compressible(64 << 10, i + 1));
  ASSERT_TRUE(packFolder(root_ + "\\in", root_ + "\\in.pak", defaultPackSettings(), kEnglish).report.succeeded());
  pak_tool::CancelFlag cancel;
  cancel.request();
  Watch watch;
  watch.cancel = &cancel;
  const VerifyReport verified = verifyArchive(root_ + "\\in.pak", kEnglish, watch);
  EXPECT_TRUE(verified.cancelled);
  EXPECT_FALSE(verified.report.succeeded());
  // The folder out may or may not have been created by the time the stop is noticed. names gives
  // an empty list when it is missing, so the loop below accepts both.
  const ExtractReport extracted = extractArchive(root_ + "\\in.pak", root_ + "\\out", {}, kEnglish, watch);
  EXPECT_TRUE(extracted.cancelled);
  EXPECT_FALSE(extracted.report.succeeded());
  // No file half-written: those written are whole.
  for (const std::string& name : names(root_ + "\\out")) EXPECT_EQ(read("out\\" + name), read("in\\" + name)) << name;
}

// ---- A patch ----------------------------------------------------------------------

// A shipped game folder (its data in data.pak) and new data beside it.
class Patch : public Scratch {
 protected:
  // Sets up three folders under root_: shipped, which is only the source of the archive, game,
  // which holds data.pak, and new, with the data the patch is to bring. shipped stays outside game
  // so that its loose files do not count as part of the game. game is created here because
  // packFolder is given a path inside it.
  void ship(const std::vector<std::pair<std::string, std::string>>& shipped,
            const std::vector<std::pair<std::string, std::string>>& fresh) {
    for (const auto& [name, bytes] : shipped) write("shipped\\" + name, bytes);
    CreateDirectoryW(wideFromUtf8(root_ + "\\game").c_str(), nullptr);
    ASSERT_TRUE(packFolder(root_ + "\\shipped", root_ + "\\game\\data.pak", defaultPackSettings(), kEnglish)
                    .report.succeeded());
    for (const auto& [name, bytes] : fresh) write("new\\" + name, bytes);
  }
  PatchProposal propose(Language language = kEnglish) {
    return proposePatch(root_ + "\\game", root_ + "\\new", language);
  }
};

TEST_F(Patch, PlansThenWritesWhatTheFolderLacks) {
  ship({{"a.txt", "a"}, {"b.txt", "b"}}, {{"a.txt", "changed"}, {"b.txt", "b"}, {"c.txt", "c"}});
  const PatchProposal proposal = propose();
  ASSERT_TRUE(proposal.report.succeeded()) << proposal.report.text();
  // patch.pak would sort after data.pak, which holds a.txt: pak's proposal.
  EXPECT_EQ(proposal.patchName, "0patch.pak");
  EXPECT_EQ(proposal.output, root_ + "\\game\\0patch.pak");
  EXPECT_EQ(proposal.sortsAheadOf, "data.pak");
  EXPECT_EQ(proposal.replaced, "");
  EXPECT_FALSE(proposal.nothingDiffers);
  // a.txt differs from the shipped one and c.txt is not in the game, so both go into the patch;
  // b.txt is the same and is merely counted as unchanged.
  ASSERT_EQ(proposal.files.size(), 2u);
  EXPECT_EQ(proposal.files[0].name, "a.txt");
  EXPECT_EQ(proposal.files[0].why, PatchWhy::Changed);
  EXPECT_EQ(proposal.files[1].name, "c.txt");
  EXPECT_EQ(proposal.files[1].why, PatchWhy::New);
  EXPECT_EQ(proposal.newFiles, 1u);
  EXPECT_EQ(proposal.changed, 1u);
  EXPECT_EQ(proposal.carried, 0u);
  EXPECT_EQ(proposal.unchanged, 1u);
  // write is set when there is something to write and null otherwise, so a caller can use it to
  // decide whether writing may be offered.
  ASSERT_NE(proposal.write, nullptr);
  // Nothing is written by the plan.
  EXPECT_EQ(names(root_ + "\\game"), std::vector<std::string>{"data.pak"});

  const PackResult written = writePatch(proposal, kEnglish);
  ASSERT_TRUE(written.report.succeeded()) << written.report.text();
  EXPECT_EQ(written.entries, 2u);
  // "changed" has 7 bytes and "c" has 1; b.txt is not in the patch.
  EXPECT_EQ(written.contentBytes, 8u);
  EXPECT_EQ(written.archiveBytes, read("game\\0patch.pak").size());
  EXPECT_EQ(names(root_ + "\\game"), (std::vector<std::string>{"0patch.pak", "data.pak"}));
  // The folder now serves the new data: nothing differs any more.
  const PatchProposal again = propose();
  ASSERT_TRUE(again.report.succeeded()) << again.report.text();
  EXPECT_TRUE(again.nothingDiffers);
  EXPECT_EQ(again.write, nullptr);
  EXPECT_TRUE(again.files.empty());
  // a.txt and c.txt now come from 0patch.pak and b.txt from data.pak, so the plan must have read
  // both archives, and the patch ahead of the older one.
  EXPECT_EQ(again.unchanged, 3u);
  // Nothing to write writes nothing.
  EXPECT_FALSE(writePatch(again, kEnglish).report.succeeded());
  EXPECT_EQ(names(root_ + "\\game"), (std::vector<std::string>{"0patch.pak", "data.pak"}));
}

TEST_F(Patch, CarriesWhatALongerNameWouldHide) {
  // A patched a.ini.bak would be served for a.ini too.
  ship({{"a.ini", "a"}, {"a.ini.bak", "old"}}, {{"a.ini", "a"}, {"a.ini.bak", "new"}});
  const PatchProposal proposal = propose();
  ASSERT_TRUE(proposal.report.succeeded()) << proposal.report.text();
  ASSERT_EQ(proposal.files.size(), 2u);
  // The carried file is searched for by its reason, so the test does not depend on the order of
  // the files in the proposal.
  const auto carried = std::find_if(proposal.files.begin(), proposal.files.end(),
                                    [](const PatchFile& file) { return file.why == PatchWhy::Carried; });
  ASSERT_NE(carried, proposal.files.end());
  // a.ini is the same in the game and in the new data and would not be in the patch for its own
  // sake. name is the file taken along, longer the one whose presence in the patch makes that
  // necessary.
  EXPECT_EQ(carried->name, "a.ini");
  EXPECT_EQ(carried->longer, "a.ini.bak");
  EXPECT_FALSE(carried->servedByReplaced);
  EXPECT_EQ(proposal.carried, 1u);
  EXPECT_EQ(proposal.changed, 1u);
}

TEST_F(Patch, NotesWhatTheNewDataLacks) {
  ship({{"a.txt", "a"}, {"b.txt", "b"}}, {{"a.txt", "a"}});
  for (Language language : {kEnglish, kJapanese}) {
    const PatchProposal proposal = propose(language);
    ASSERT_TRUE(proposal.report.succeeded()) << proposal.report.text();
    // A file missing from the new data does not count as a difference and is not taken out of the
    // game. It is counted in notInNewData and mentioned, and the report still succeeds, so
    // messages alone are no sign of failure.
    EXPECT_TRUE(proposal.nothingDiffers);
    EXPECT_EQ(proposal.write, nullptr);
    EXPECT_EQ(proposal.notInNewData, 1u);
    EXPECT_EQ(proposal.report.messages, std::vector<std::string>{render(language, "patch.not_in_new_data_one", {"1"})});
  }
}

TEST_F(Patch, RefusesInTheLanguageAsked) {
  // A loose file wins over every archive: a patch cannot change it.
  ship({{"a.txt", "a"}}, {{"loose.txt", "changed"}});
  // The loose file has other contents than the one in new, so a patch would be needed for it, yet
  // the archive could not take effect. That is what the proposal must refuse.
  write("game\\loose.txt", "loose");
  for (Language language : {kEnglish, kJapanese}) {
    const PatchProposal proposal = propose(language);
    EXPECT_FALSE(proposal.report.succeeded());
    EXPECT_EQ(proposal.write, nullptr);
    EXPECT_TRUE(proposal.files.empty());
    ASSERT_GE(proposal.report.messages.size(), 2u) << proposal.report.text();
    EXPECT_NE(proposal.report.messages.front().find("loose.txt"), std::string::npos) << proposal.report.text();
    EXPECT_EQ(proposal.report.messages.back(), render(language, "common.nothing_written"));
    // Only what pak said: not the files it took.
    EXPECT_TRUE(proposal.report.results.empty()) << proposal.report.text();
  }
  // A game folder that is not there.
  const PatchProposal missing = proposePatch(root_ + "\\missing", root_ + "\\new", kJapanese);
  EXPECT_FALSE(missing.report.succeeded());
  EXPECT_FALSE(missing.report.messages.empty());
  // Neither the refusals nor the missing folder may leave anything in the game folder.
  EXPECT_EQ(names(root_ + "\\game"), (std::vector<std::string>{"data.pak", "loose.txt"}));
}

TEST_F(Patch, SaysWhyThePatchWasNotWritten) {
  ship({{"a.txt", "a"}}, {{"a.txt", "changed"}});
  for (Language language : {kEnglish, kJapanese}) {
    const PatchProposal proposal = propose(language);
    ASSERT_TRUE(proposal.report.succeeded()) << proposal.report.text();
    // Something else took the patch's place since the plan.
    CreateDirectoryW(wideFromUtf8(proposal.output).c_str(), nullptr);
    // The plan was made while the place was free, so the obstacle is met only now. A file cannot
    // take the place of a folder, and this has to come back as a failure with a message, not as a
    // cancellation.
    const PackResult result = writePatch(proposal, language);
    EXPECT_FALSE(result.report.succeeded());
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.report.messages.empty());
    EXPECT_TRUE(result.report.results.empty()) << result.report.text();
    // Cleared away again so that the second language starts from the same state; otherwise its
    // plan would already find the folder there.
    RemoveDirectoryW(wideFromUtf8(proposal.output).c_str());
  }
  EXPECT_EQ(names(root_ + "\\game"), std::vector<std::string>{"data.pak"});
}

TEST_F(Patch, CancelWritesNothing) {
  std::vector<std::pair<std::string, std::string>> fresh;
  // Files of 256 KiB, all new to the game, give the writing enough data to report progress before
  // it is done, which the half-way round depends on.
  for (int i = 0; i < 4; ++i) fresh.emplace_back("f" + std::to_string(i) + ".txt", compressible(256 << 10, i + 1));
  ship({{"a.txt", "a"}}, fresh);
  const PatchProposal proposal = propose();
  ASSERT_TRUE(proposal.report.succeeded()) << proposal.report.text();
  // Both rounds use the same proposal, so a cancelled writePatch must leave it fit for another
  // try. The first round is stopped before it starts, the second at its first progress call.
  for (bool halfWay : {false, true}) {
    SCOPED_TRACE(halfWay);
    pak_tool::CancelFlag cancel;
    if (!halfWay) cancel.request();
    Watch watch;
    watch.cancel = &cancel;
    watch.progress = [&](uint64_t, uint64_t) { cancel.request(); };
    const PackResult result = writePatch(proposal, kEnglish, watch);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.report.succeeded());
    EXPECT_EQ(names(root_ + "\\game"), std::vector<std::string>{"data.pak"});
  }
}

}  // namespace
}  // namespace pakw
