// The launcher's process calls on POSIX (platform.h). The native build runs
// no launcher; these give what a test of the layers above needs: libraries
// through the dynamic loader, named events within this process, and no
// version block, Windows folder or windows.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorModuleNotFound = 126;
constexpr uint32_t kErrorInvalidWindowHandle = 1400;

// Named events: how many handles each name has open. Never destroyed, so
// that a handle closed during the process's end finds it.
struct NamedEvents {
  std::mutex lock;
  std::map<std::string, size_t> open;
};

NamedEvents& namedEvents() {
  static NamedEvents* events = new NamedEvents;
  return *events;
}

// A handle: the name it keeps open.
struct Event {
  std::string name;
};

}  // namespace

bool versionValueOf(ModuleHandle, const char*, std::string* value) {
  value->clear();
  return false;
}

bool windowsFolder(HostPath* out) {
  out->clear();
  setLastError(kErrorPathNotFound);
  return false;
}

ModuleHandle loadedLibrary(const char* name) {
  void* library = dlopen(hostPathFrom932(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD still counts a use: give it back, as GetModuleHandle takes none.
  if (library != nullptr) dlclose(library);
  return library;
}

ModuleHandle loadLibrary(const char* name) {
  void* library = dlopen(hostPathFrom932(name).c_str(), RTLD_NOW);
  if (library == nullptr) setLastError(kErrorModuleNotFound);
  return library;
}

void* libraryEntry(ModuleHandle library, const char* entry) {
  return library != nullptr ? dlsym(library, entry) : nullptr;
}

void releaseLibrary(ModuleHandle library) {
  if (library != nullptr) dlclose(library);
}

EventHandle openNamedEvent(const char* name, bool* existed) {
  NamedEvents& events = namedEvents();
  auto* event = new Event{name != nullptr ? name : ""};
  const std::lock_guard<std::mutex> hold(events.lock);
  size_t& count = events.open[event->name];
  *existed = count > 0;
  ++count;
  return event;
}

void closeNamedEvent(EventHandle handle) {
  if (handle == nullptr) return;
  auto* event = static_cast<Event*>(handle);
  NamedEvents& events = namedEvents();
  {
    const std::lock_guard<std::mutex> hold(events.lock);
    auto it = events.open.find(event->name);
    if (it != events.open.end() && --it->second == 0) events.open.erase(it);
  }
  delete event;
}

WindowHandle findWindow(const char*, const char*) { return nullptr; }

WindowHandle findWindowInAnsiCodePage(const char*, const char*) { return nullptr; }

bool bringToFront(WindowHandle) {
  setLastError(kErrorInvalidWindowHandle);
  return false;
}

}  // namespace platform
