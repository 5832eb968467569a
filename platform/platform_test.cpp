// Files, listing, memory and the message box seam, through the platform
// interface: natively our POSIX code, under Wine the real Win32 calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tests/support/scripted_message_box.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScopedTempDir;
using testing_support::writeFile;

// A path goes in with a backslash, which the POSIX build turns into `/` before the system call, so
// the same literals serve both builds.
TEST(PlatformFiles, AttributesOfFilesAndDirectories) {
  ScopedTempDir dir;
  writeFile("data\\a.txt", "x");
  const uint32_t file = platform::fileAttributes("data\\a.txt");
  ASSERT_NE(file, platform::kInvalidFileAttributes);
  EXPECT_EQ(file & platform::kAttributeDirectory, 0u);
  // A plain writable file is not attribute 0: the POSIX code reports at least the archive bit,
  // 0x20.
  EXPECT_NE(file, 0u);

  const uint32_t directory = platform::fileAttributes("data");
  ASSERT_NE(directory, platform::kInvalidFileAttributes);
  EXPECT_NE(directory & platform::kAttributeDirectory, 0u);
  // A trailing separator still names the directory; on POSIX the path reaches stat as `data/`.
  EXPECT_NE(platform::fileAttributes("data\\"), platform::kInvalidFileAttributes);

  // Cleared first, so that the 2 below can only come from the failing lookup.
  platform::setLastError(0);
  EXPECT_EQ(platform::fileAttributes("data\\missing.txt"), platform::kInvalidFileAttributes);
  EXPECT_EQ(platform::lastError(), 2u);  // ERROR_FILE_NOT_FOUND
  // The POSIX code refuses an empty path before calling stat, with code 3 rather than 2; only the
  // refusal is checked here.
  EXPECT_EQ(platform::fileAttributes(""), platform::kInvalidFileAttributes);
}

TEST(PlatformFiles, NamesWithDoubleByteCharacters) {
  ScopedTempDir dir;
  // 0x95 0x5C ends in the byte of a backslash: it must not split the path.
  const std::string name = "\x95\x5c\\\x83\x5c.txt";
  writeFile(name, "abc");
  // The directory alone. Were its second byte taken for a separator, the POSIX lookup would be for
  // 0x95 followed by `/`, and fail.
  EXPECT_NE(platform::fileAttributes("\x95\x5c"), platform::kInvalidFileAttributes);
  FILE* f = platform::openStream(name.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[8] = {};
  // Eight bytes are asked for and three arrive; the zeroed rest of the buffer ends the string
  // compared below.
  EXPECT_EQ(fread(buffer, 1, sizeof buffer, f), 3u);
  fclose(f);
  EXPECT_STREQ(buffer, "abc");
}

// readAt reads the file, whatever the stream has buffered or where it
// stands, and stops at the file's end.
TEST(PlatformFiles, ReadAtAnOffsetPastTheStreamsBuffer) {
  ScopedTempDir dir;
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes += static_cast<char>('a' + i % 26);
  writeFile("data.bin", bytes);
  FILE* f = platform::openStream("data.bin", "rb");
  ASSERT_NE(f, nullptr);
  char first[100];
  ASSERT_EQ(fread(first, 1, sizeof first, f), sizeof first);  // the stream's buffer is filled
  struct Case {
    uint64_t offset;
    size_t count;
    size_t expected;
  };
  for (const Case c : {Case{0, 10, 10}, Case{4097, 5000, 5000}, Case{9990, 10, 10}, Case{9990, 50, 10},
                       Case{10000, 1, 0}, Case{20000, 1, 0}, Case{3, 0, 0}, Case{0, 10000, 10000}}) {
    SCOPED_TRACE(testing::Message() << c.offset << " " << c.count);
    std::vector<char> out(c.count + 1, '#');
    ASSERT_EQ(platform::readAt(f, c.offset, out.data(), c.count), c.expected);
    const size_t from = static_cast<size_t>(std::min<uint64_t>(c.offset, bytes.size()));
    EXPECT_EQ(std::string(out.data(), c.expected), bytes.substr(from, c.expected));
    EXPECT_EQ(out[c.expected], '#');
  }
  fclose(f);
}

TEST(PlatformFiles, CreateDirectory) {
  ScopedTempDir dir;
  EXPECT_TRUE(platform::createDirectory("save"));
  EXPECT_FALSE(platform::createDirectory("save"));  // exists already
  EXPECT_EQ(platform::lastError(), 183u);           // ERROR_ALREADY_EXISTS
  EXPECT_TRUE(platform::createDirectory("save\\slot1"));
  // Only one level is created per call, so a missing parent is a failure, not something to fill
  // in.
  EXPECT_FALSE(platform::createDirectory("none\\deeper"));  // the parent is missing
  EXPECT_NE(platform::fileAttributes("save\\slot1") & platform::kAttributeDirectory, 0u);
}

TEST(PlatformFiles, OpenStreamRefusesDirectories) {
  ScopedTempDir dir;
  ASSERT_TRUE(platform::createDirectory("folder"));
  // On POSIX fopen itself accepts a directory for reading; openStream finds out with fstat and
  // closes the stream again.
  EXPECT_EQ(platform::openStream("folder", "rb"), nullptr);
  EXPECT_EQ(platform::openStream("missing.bin", "rb"), nullptr);
  FILE* f = platform::openStream("folder\\new.bin", "w+b");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

TEST(PlatformFiles, CurrentDirectory) {
  ScopedTempDir dir;
  char buffer[512];
  buffer[0] = '\0';
  const uint32_t length = platform::currentDirectory(buffer, sizeof buffer);
  ASSERT_GT(length, 0u);
  // On success the length excludes the terminator; when the buffer is too small the result is
  // larger than its size. Below the size therefore means that the buffer was filled.
  ASSERT_LT(length, sizeof buffer);
  EXPECT_EQ(strlen(buffer), length);
  // The listing of the current directory, by its full path, sees our file.
  writeFile("marker.txt", "");
  std::string pattern = std::string(buffer) + "\\*.txt";
  platform::DirectoryListing listing;
  platform::DirectoryEntry entry;
  ASSERT_TRUE(listing.first(pattern.c_str(), &entry));
  EXPECT_STREQ(entry.name, "marker.txt");

  // Too small a buffer: the size needed, the buffer untouched.
  char tiny[2] = {'x', 'y'};
  // The result now counts the terminator: a path of 9 characters returns 9 when it fits and 10
  // when it does not.
  EXPECT_EQ(platform::currentDirectory(tiny, sizeof tiny), length + 1);
  EXPECT_EQ(tiny[0], 'x');
}

// Collects names in the order delivered. first() already yields an entry, so its result starts the
// loop, and a failed first() gives an empty list. `attributes`, if given, runs parallel to the
// names.
std::vector<std::string> listAll(const char* pattern, std::vector<uint32_t>* attributes = nullptr) {
  std::vector<std::string> names;
  platform::DirectoryListing listing;
  platform::DirectoryEntry entry;
  for (bool more = listing.first(pattern, &entry); more; more = listing.next(&entry)) {
    // Win32 can deliver the dot entries, the POSIX code drops them itself. Skipping before both
    // push_backs keeps the two vectors in step.
    if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
    names.push_back(entry.name);
    if (attributes != nullptr) attributes->push_back(entry.attributes);
  }
  return names;
}

TEST(PlatformListing, WildcardsIgnoreCase) {
  ScopedTempDir dir;
  writeFile("d\\one.pak", "");
  writeFile("d\\TWO.PAK", "");
  writeFile("d\\three.txt", "");
  // Not "four.pakx": with short 8.3 names Windows lets "*.pak" match it as
  // well, and Wine does the same; our code must not depend on either.
  ASSERT_TRUE(platform::createDirectory("d\\sub.pak"));

  std::vector<uint32_t> attributes;
  std::vector<std::string> names = listAll("d\\*.pak", &attributes);
  ASSERT_EQ(names.size(), 3u);
  // Only a copy is sorted, because attributes[i] belongs to names[i]. The POSIX listing delivers
  // one, sub, TWO (case folded), whereas byte order puts TWO first.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"TWO.PAK", "one.pak", "sub.pak"}));
  for (size_t i = 0; i < names.size(); ++i) {
    const bool isDirectory = (attributes[i] & platform::kAttributeDirectory) != 0;
    // The listing does not filter by kind: a directory matching the pattern is delivered too, and
    // only its attribute tells it apart.
    EXPECT_EQ(isDirectory, names[i] == "sub.pak") << names[i];
  }

  // `?` takes the W and the other letters match without case; three.txt fails at its third letter.
  EXPECT_EQ(listAll("d\\t?o.pak"), (std::vector<std::string>{"TWO.PAK"}));
  EXPECT_EQ(listAll("d\\three.txt"), (std::vector<std::string>{"three.txt"}));
  EXPECT_TRUE(listAll("d\\*.zip").empty());
  // No match and no such directory look alike to the caller: first() returns false for both.
  EXPECT_TRUE(listAll("missing\\*.pak").empty());
}

// Names on disk are the host's (UTF-16 on Windows, UTF-8 on POSIX); the
// listing reads them as such and matches and delivers their code page 932
// form. Every one of these has a lead byte that, read as code page 932 out
// of its UTF-8 bytes, would swallow the dot.
TEST(PlatformListing, NamesOnDiskAreTheHostsAndListedInCodePage932) {
  ScopedTempDir dir;
  const std::vector<std::pair<std::string, std::string>> names = {
      // code page 932, UTF-8
      {"\x82\x81.pak", u8"\uff41.pak"},                   // full-width a
      {"\x8A\xBF\x8E\x9A.pak", u8"\u6f22\u5b57.pak"},     // kanji
      {"\x82\xA0.pak", u8"\u3042.pak"},                   // hiragana
      {"\x82\xC5\x81[\x82\xBD.pak", u8"\u3067\u30fc\u305f.pak"},  // with the long vowel mark
      {"\x81`.pak", u8"\uff5e.pak"},                      // full-width tilde
  };
  std::vector<std::string> expected;
  for (const auto& [cp932, utf8] : names) {
    writeFile(cp932, "");
    expected.push_back(cp932);
  }
  std::vector<std::string> listed = listAll("*.pak");
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
#ifndef _WIN32
  // On disk, the names are UTF-8.
  for (const auto& [cp932, utf8] : names) {
    EXPECT_TRUE(std::filesystem::exists(utf8)) << utf8;
  }
#endif
}

// A name on disk without a code page 932 form is not delivered (no code
// page 932 name could open it), and a working folder without one has no
// code page 932 text.
TEST(PlatformListing, ANameWithoutACodePage932FormIsNotDelivered) {
  ScopedTempDir dir;
  writeFile("a.pak", "");
  { std::ofstream(std::filesystem::u8path(u8"caf\u00e9.pak")); }
  EXPECT_EQ(listAll("*.pak"), std::vector<std::string>{"a.pak"});
  std::filesystem::create_directory(std::filesystem::u8path(u8"caf\u00e9"));
  std::filesystem::current_path(std::filesystem::u8path(u8"caf\u00e9"));
  char buffer[512] = "unchanged";
  EXPECT_EQ(platform::currentDirectory(buffer, sizeof buffer), 0u);
  EXPECT_EQ(platform::lastError(), 1113u);  // ERROR_NO_UNICODE_TRANSLATION
  EXPECT_STREQ(buffer, "unchanged");
  platform::HostPath folder;
  EXPECT_TRUE(platform::workingFolder(&folder));
  std::string exact;
  EXPECT_FALSE(platform::exact932FromHostPath(folder, &exact));
  std::filesystem::current_path(dir.path());
}

TEST(PlatformListing, NextAfterTheEndAndClose) {
  ScopedTempDir dir;
  writeFile("only.pak", "");
  platform::DirectoryListing listing;
  platform::DirectoryEntry entry;
  ASSERT_TRUE(listing.first("*.pak", &entry));
  EXPECT_STREQ(entry.name, "only.pak");
  // first() has already used up the single match.
  EXPECT_FALSE(listing.next(&entry));
  listing.close();
  // close() clears the state, so next() reports the end instead of reading a released listing.
  EXPECT_FALSE(listing.next(&entry));
  listing.close();  // twice is fine
}

TEST(PlatformMemory, PagesAreZeroedAndZeroIsRefused) {
  EXPECT_EQ(platform::allocatePages(0), nullptr);
  auto* pages = static_cast<unsigned char*>(platform::allocatePages(10000));
  ASSERT_NE(pages, nullptr);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(pages[i], 0) << i;
  // Writing the whole block shows that it is usable to its last byte, not just readable.
  memset(pages, 0xAB, 10000);
  platform::releasePages(pages);
  platform::releasePages(nullptr);
}

#if !defined(_WIN32) || !defined(_WIN64)
// On POSIX the size is over the request limit, so it is refused before the heap is asked.
TEST(PlatformMemory, ImpossibleSizesAreRefused) {
  // More than a 32-bit program can ever hold (a 64-bit Windows test build
  // may well get it).
  EXPECT_EQ(platform::allocatePages(0xFFFFFFF0u), nullptr);
}
#endif

TEST(PlatformErrors, LastErrorRoundTrip) {
  platform::setLastError(1234);
  EXPECT_EQ(platform::lastError(), 1234u);
  platform::setLastError(0);
  EXPECT_EQ(platform::lastError(), 0u);
}

TEST(PlatformMessageBox, TestsReplaceTheBox) {
  // The handler is consulted before any real box, so nothing waits for a user. The answers are
  // handed out in order: Retry, then Abort.
  testing_support::ScriptedMessageBox box({platform::kIdRetry, platform::kIdAbort});
  // Only its address matters, as a recognisable owner that must arrive unchanged.
  int marker = 0;
  EXPECT_EQ(platform::messageBox(&marker, "text", "caption",
                                 platform::kMbAbortRetryIgnore | platform::kMbTopmost),
            platform::kIdRetry);
  // Abort is no button of an OK box: messageBox passes on the handler's answer without checking it
  // against the style.
  EXPECT_EQ(platform::messageBox(nullptr, "second", "c", platform::kMbOk), platform::kIdAbort);
  ASSERT_EQ(box.calls().size(), 2u);
  EXPECT_EQ(box.calls()[0].owner, &marker);
  EXPECT_EQ(box.calls()[0].text, "text");
  EXPECT_EQ(box.calls()[0].caption, "caption");
  // Both flags arrive combined: 0x40000 | 0x2.
  EXPECT_EQ(box.calls()[0].style, 0x40002u);
  EXPECT_EQ(box.calls()[1].style, 0u);
}

TEST(PlatformMessageBox, HandlerIsRestored) {
  { testing_support::ScriptedMessageBox box({}); }
  // After the script, no handler is left behind.
  EXPECT_EQ(platform::setMessageBoxHandler(nullptr), nullptr);
}

}  // namespace
