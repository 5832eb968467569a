#include "tools/pakw/worker.h"

#include <memory>

namespace pakw {

Worker::~Worker() {
  if (thread_.joinable()) thread_.join();
}

bool Worker::start(std::function<std::function<void()>()> work, std::function<void()> failed) {
  if (busy_) return false;
  if (thread_.joinable()) thread_.join();
  busy_ = true;
  thread_ = std::thread([this, work = std::move(work), failed = std::move(failed)] {
    std::function<void()> then;
    try {
      then = work();
    } catch (...) {
      then = failed;
    }
    auto* posted = new std::function<void()>(std::move(then));
    if (!PostMessageW(window_, doneMessage_, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
  });
  return true;
}

void Worker::finish(LPARAM message, bool run) {
  std::unique_ptr<std::function<void()>> then(reinterpret_cast<std::function<void()>*>(message));
  if (thread_.joinable()) thread_.join();
  busy_ = false;
  if (run && then && *then) (*then)();
}

}  // namespace pakw
