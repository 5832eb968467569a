// Starts the launcher as a user would and drives it to its end, answering
// its message boxes on the way. Every wait has a timeout, and whatever was
// started is ended when the test is done with it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/dialog_helper.h"

namespace e2e {

struct StartOptions {
  // The show-window code passed in the start-up information; -1 passes none
  // (the program then receives the platform's default, 10).
  int showCommand = -1;
  // Appended to the command line after the program's name.
  std::string arguments;
};

class LauncherProcess {
 public:
  // Starts `program` with `directory` as its working directory. Its standard
  // error goes to `errorFile`. Check started().
  LauncherProcess(const std::string& program, const std::string& directory, const std::string& errorFile,
                  const StartOptions& options = {});
  // The same with every text as the host holds it (UTF-16): a folder or
  // program of any name. `showCommand` as StartOptions has it.
  LauncherProcess(const std::wstring& program, const std::wstring& directory, const std::wstring& errorFile,
                  const std::wstring& arguments = std::wstring(), int showCommand = -1);
  // Ends the process if it still runs.
  ~LauncherProcess();
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  uint32_t id() const { return id_; }
  bool running() const;
  // The exit code once the process has ended within `timeoutMs`.
  std::optional<uint32_t> waitForExit(uint32_t timeoutMs);
  void kill();

 private:
  void* process_ = nullptr;
  uint32_t id_ = 0;
};

struct RunOutcome {
  bool exited = false;  // false: it was still running at the deadline and was killed
  uint32_t exitCode = 0;
  std::vector<MessageBoxInfo> boxes;  // every message box it showed, in order
};

// Gives the id of the button to press for the box numbered `index` (from 0).
using BoxAnswer = std::function<int(const MessageBoxInfo& box, size_t index)>;

// Waits for `process` to end, answering each message box it shows with
// `answer`. Kills it at the deadline.
RunOutcome driveToEnd(LauncherProcess& process, const BoxAnswer& answer, uint32_t timeoutMs);

// Polls `condition` every few milliseconds until it holds or `timeoutMs`
// have passed; gives whether it held.
bool waitUntil(const std::function<bool()>& condition, uint32_t timeoutMs);

}  // namespace e2e
