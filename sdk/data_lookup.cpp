#include "sdk/data_lookup.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "file/file_settings.h"
#include "file/pak_lookup.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "sdk/include/ocdata.h"
#include "text/oc_string.h"

namespace ocdata {

namespace {

// What tells working folders apart: on Win32 the working folder's path as
// the host holds it (any character; asked of the process, no system call);
// on POSIX the folder's identity (device and inode), which the stamp of "."
// already holds, so that no getcwd is needed per lookup. The key is only
// compared: the view reads the folder as ".".
std::string folderKeyOf(const platform::FileStamp& folder) {
#ifdef _WIN32
  (void)folder;
  platform::HostPath path;
  if (!platform::fileSystem().workingFolder(&path)) return std::string();
  return std::string(reinterpret_cast<const char*>(path.data()), path.size() * sizeof(path[0]));
#else
  return std::to_string(folder.identity);
#endif
}

// The views last read (of the last few working folders, newest first),
// and the lock of their reading. Lookups copy a pointer under `shared`
// (held for the copy only) and check the view without any lock; a view
// found stale is read again under `reading`, by one thread while the
// others that found it stale wait for that one. A few folders are kept so
// that a program that moves between folders does not read each again.
constexpr size_t kViewsKept = 4;

struct ViewCache {
  std::mutex shared;
  std::mutex reading;
  std::vector<std::shared_ptr<const MountedView>> views;
};

ViewCache& cache() {
  static ViewCache* made = new ViewCache;  // never destroyed: handles may outlive main
  return *made;
}

std::shared_ptr<const MountedView> cachedView(const std::string& key) {
  ViewCache& c = cache();
  const std::lock_guard<std::mutex> hold(c.shared);
  for (const std::shared_ptr<const MountedView>& view : c.views) {
    if (view->folderKey() == key) return view;
  }
  return nullptr;
}

void keepView(const std::shared_ptr<const MountedView>& view) {
  ViewCache& c = cache();
  std::vector<std::shared_ptr<const MountedView>> dropped;
  const std::lock_guard<std::mutex> hold(c.shared);
  for (size_t i = 0; i < c.views.size(); ++i) {
    if (c.views[i]->folderKey() == view->folderKey()) {
      dropped.push_back(c.views[i]);
      c.views.erase(c.views.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  c.views.insert(c.views.begin(), view);
  if (c.views.size() > kViewsKept) {
    dropped.push_back(c.views.back());
    c.views.pop_back();
  }
  // The dropped views go when their last handle closes: `dropped`, made
  // before the guard, lets them go after the lock is released.
}

// Only missing can lead to the dialog and another try; failed ends the lookup at once.
enum class Attempt { found, missing, failed };

Attempt attempt(const char* name, FoundData& found, Failure& why) {
  // The launcher asks GetFileAttributesA; its stamp tells the same (a
  // file or folder there, and which).
  const platform::FileStamp loose = platform::fileSystem().stampOf(name);
  if (loose.exists) {
    if (loose.directory) {
      why = {OCD_E_IS_FOLDER, name};
      return Attempt::failed;
    }
    found = FoundData();
    found.path = name;
    return Attempt::found;
  }
  const std::shared_ptr<const MountedView> view = currentView(why);
  if (view == nullptr) return Attempt::failed;
  const OCString request = archiveRequest(name);
  const MountedEntry* entry = nullptr;
  switch (view->find(request.text(), &entry)) {
    case MountedView::Outcome::found:
      break;
    case MountedView::Outcome::missing:
      why = {OCD_E_NOT_FOUND, ""};
      return Attempt::missing;
    case MountedView::Outcome::missingUnreadable:
      why = {view->unreadableTooMany() ? OCD_E_SYSTEM_LIMIT
             : view->unreadableInUse() ? OCD_E_ARCHIVE_IN_USE
                                       : OCD_E_ARCHIVE_UNREADABLE,
             view->unreadable()};
      return Attempt::missing;
    case MountedView::Outcome::damaged:
      why = {OCD_E_DAMAGED_INDEX, view->damagedArchive()};
      return Attempt::failed;
  }
  const std::shared_ptr<HeldArchive>& archive = view->archives()[entry->archive];
  if (entry->beyondLauncher) {
    why = {OCD_E_TOO_LARGE, view->nameOf(*entry)};
    return Attempt::failed;
  }
  found = FoundData();
  found.inArchive = true;
  found.path = archive->path();
  found.entryName = view->nameOf(*entry);
  found.start = entry->start;
  found.size = entry->size;
  found.compressed = entry->compressed;
  found.packedSize = entry->packedSize;
  found.source = archive;
  found.points = view->seekPointsOf(*entry);
  return Attempt::found;
}

std::atomic<uint64_t>& readings() {
  static std::atomic<uint64_t> count{0};
  return count;
}

}  // namespace

uint64_t viewReadings() { return readings().load(); }

void dropView() {
  ViewCache& c = cache();
  const std::lock_guard<std::mutex> reading(c.reading);
  std::vector<std::shared_ptr<const MountedView>> dropped;
  {
    const std::lock_guard<std::mutex> hold(c.shared);
    dropped.swap(c.views);
  }
}

std::shared_ptr<const MountedView> currentView(Failure& why) {
  try {
    const platform::FileStamp folder = platform::fileSystem().stampOf(".");
    if (!folder.exists) {
      why = {OCD_E_FOLDER_UNUSABLE, ""};
      return nullptr;
    }
    const std::string key = folderKeyOf(folder);
    std::shared_ptr<const MountedView> view = cachedView(key);
    if (view != nullptr && view->stillCurrent(key, folder)) return view;
    ViewCache& c = cache();
    const std::lock_guard<std::mutex> reading(c.reading);
    view = cachedView(key);
    if (view != nullptr && view->stillCurrent(key, platform::fileSystem().stampOf("."))) return view;
    // The old view goes when its last handle closes.
    view = MountedView::read(key);
    readings().fetch_add(1);
    keepView(view);
    return view;
  } catch (const std::bad_alloc&) {
    why = {OCD_E_NO_MEMORY, ""};
    return nullptr;
  }
}

bool lookUp(const char* name, bool allowDialog, FoundData& found, Failure& why) {
  try {
    for (;;) {
      why = Failure();
      const Attempt result = attempt(name, found, why);
      if (result == Attempt::found) return true;
      if (result == Attempt::failed || !allowDialog) return false;
      // No lock is held here: other threads open files while the box is up.
      OCString message;
      message.format("ファイル %s が開けません。", name);
      const int answer = platform::messageBox(fileSettings::dialogOwner, message.text(), "ファイルエラー",
                                              platform::kMbAbortRetryIgnore | platform::kMbTopmost);
      if (answer != platform::kIdRetry) return false;
    }
  } catch (const std::bad_alloc&) {
    why = {OCD_E_NO_MEMORY, ""};
    return false;
  }
}

}  // namespace ocdata
