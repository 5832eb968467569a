// The launcher's process calls: natively our POSIX code, under Wine the
// real Win32 calls, with the same expectations where both have the thing.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

#ifdef _WIN32
#include <process.h>
#define OC_PROCESS_ID _getpid
#else
#include <unistd.h>
#define OC_PROCESS_ID getpid
#endif

namespace {

// A name no other test process uses at the same time (the Wine tests of
// several builds share a wineserver).
std::string ownName(const std::string& base) { return base + std::to_string(OC_PROCESS_ID()); }

TEST(PlatformProcess, ANamedEventExistsWhileAHandleToItIsOpen) {
  // The second name ends in a double-byte character whose trail byte is
  // 0x5C: it is part of the name, no separator.
  for (const std::string& name : {ownName("oc-event-"), ownName("oc-\x83\x5c-") + "\x95\x5c"}) {
    SCOPED_TRACE(name);
    bool existed = true;
    platform::EventHandle first = platform::openNamedEvent(name.c_str(), &existed);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(existed);

    platform::EventHandle second = platform::openNamedEvent(name.c_str(), &existed);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(existed);
    // Another name is another event.
    platform::EventHandle other = platform::openNamedEvent((name + "x").c_str(), &existed);
    EXPECT_FALSE(existed);
    platform::closeNamedEvent(other);

    platform::closeNamedEvent(first);
    platform::EventHandle third = platform::openNamedEvent(name.c_str(), &existed);
    EXPECT_TRUE(existed) << "the second handle still holds it";
    platform::closeNamedEvent(second);
    platform::closeNamedEvent(third);

    platform::EventHandle again = platform::openNamedEvent(name.c_str(), &existed);
    EXPECT_FALSE(existed) << "gone with its last handle";
    platform::closeNamedEvent(again);
  }
  platform::closeNamedEvent(nullptr);
}

TEST(PlatformProcess, LibrariesAndTheirEntries) {
#ifdef _WIN32
  const char* const systemLibrary = "kernel32.dll";
  const char* const entry = "GetTickCount";
#else
  const char* const systemLibrary = "libc.so.6";
  const char* const entry = "strlen";
#endif
  // Mapped already (every program has it): found without loading.
  const platform::ModuleHandle mapped = platform::loadedLibrary(systemLibrary);
  ASSERT_NE(mapped, nullptr);
  EXPECT_NE(platform::libraryEntry(mapped, entry), nullptr);
  EXPECT_EQ(platform::libraryEntry(mapped, "oc_no_such_entry"), nullptr);
  EXPECT_EQ(platform::libraryEntry(nullptr, entry), nullptr);

  // Loading it counts a use; giving it back leaves it mapped.
  const platform::ModuleHandle loaded = platform::loadLibrary(systemLibrary);
  EXPECT_EQ(loaded, mapped);
  platform::releaseLibrary(loaded);
  EXPECT_EQ(platform::loadedLibrary(systemLibrary), mapped);

  // A library that is nowhere: neither mapped nor loadable, and the system
  // says why.
  EXPECT_EQ(platform::loadedLibrary("oc-no-such-library.dll"), nullptr);
  platform::setLastError(0);
  EXPECT_EQ(platform::loadLibrary("oc-no-such-library.dll"), nullptr);
  EXPECT_EQ(platform::lastError(), 126u);  // ERROR_MOD_NOT_FOUND
  platform::releaseLibrary(nullptr);
}

TEST(PlatformProcess, ATestProgramHasNoVersionBlock) {
  std::string value = "left over";
  EXPECT_FALSE(platform::versionValueOf(nullptr, "ProductIdentifier", &value));
  EXPECT_EQ(value, "");
}

TEST(PlatformProcess, TheWindowsFolder) {
  platform::HostPath folder;
#ifdef _WIN32
  ASSERT_TRUE(platform::windowsFolder(&folder));
  EXPECT_NE(folder.back(), L'\\');
  const uint32_t attributes = platform::fileAttributes(folder);
  ASSERT_NE(attributes, platform::kInvalidFileAttributes);
  EXPECT_NE(attributes & platform::kAttributeDirectory, 0u);
#else
  EXPECT_FALSE(platform::windowsFolder(&folder));
  EXPECT_TRUE(folder.empty());
  EXPECT_EQ(platform::lastError(), 3u);  // ERROR_PATH_NOT_FOUND
#endif
}

TEST(PlatformProcess, NoWindowOfAClassNoOneRegistered) {
  const std::string name = ownName("oc-no-such-window-");
  EXPECT_EQ(platform::findWindow(name.c_str(), "テスト"), nullptr);
  EXPECT_EQ(platform::findWindowInAnsiCodePage(name.c_str(), "テスト"), nullptr);
  EXPECT_FALSE(platform::bringToFront(nullptr));
}

}  // namespace
