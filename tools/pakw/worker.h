// The window's one worker thread. The work runs there; what it found comes
// back to the window's thread as a closure posted in a message, so that
// every window is touched on the thread that owns it and the window keeps
// answering while the work goes on.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>

namespace pakw {

class Worker {
 public:
  // Posts `doneMessage` to `window` when a work ends.
  Worker(HWND window, UINT doneMessage) : window_(window), doneMessage_(doneMessage) {}
  // Waits for a work still running.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  bool busy() const { return busy_; }

  // Runs `work` on the worker thread; the closure it gives back runs on the
  // window's thread (from finish()). One work at a time: false while busy.
  // `failed` is run instead when the work throws (out of memory).
  bool start(std::function<std::function<void()>()> work, std::function<void()> failed);

  // Call on `doneMessage` with its lParam. `run` false drops the closure
  // (the window is closing).
  void finish(LPARAM message, bool run = true);

 private:
  HWND window_;
  UINT doneMessage_;
  std::thread thread_;
  bool busy_ = false;
};

}  // namespace pakw
