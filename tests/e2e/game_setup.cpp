/*
 * Helpers that prepare a game's files and start programs as child processes, then judge each run
 * by its exit code and the log file it leaves. Failures are reported through gtest inside the
 * helpers, which still return, so a caller goes on unless it checks for itself. The two runners
 * share that pattern: start, wait with a time limit, then read the log in the run's folder.
 */
#include "tests/e2e/game_setup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "tests/e2e/launcher_process.h"
#include "tests/support/temp_dir.h"

namespace e2e {

// "/opt/game" becomes "Z:\opt\game".
std::string hostPath(const std::string& path) {
  std::string out = "Z:";
  for (char c : path) out += c == '/' ? '\\' : c;
  return out;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string gameIniPath() {
  char buffer[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
  return std::string(buffer, n) + "\\game.ini";
}

void writeGameIni(const std::string& bytes) {
  HANDLE file = CreateFileA(gameIniPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  // ASSERT_NE leaves the function on failure, which gtest allows only where the return type is
  // void.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "game.ini: " << GetLastError();
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(file);
}

void removeGameIni() { DeleteFileA(gameIniPath().c_str()); }

ToolRun runPak(const std::string& pak, const std::string& directory, const std::string& arguments,
               uint32_t timeoutMs) {
  const std::string log = directory + "\\pak_output.txt";
  StartOptions options;
  options.arguments = "--lang en " + arguments;
  ToolRun run;
  {
    // The block destroys the process object before the log is read below.
    LauncherProcess process(pak, directory, log, options);
    EXPECT_TRUE(process.started()) << "pak.exe did not start: " << GetLastError();
    const std::optional<uint32_t> code = process.waitForExit(timeoutMs);
    EXPECT_TRUE(code.has_value()) << "pak " << arguments << " did not end";
    // After a timeout there is no code, so the 0xFFFFFFFF that ToolRun starts with stays.
    run.exitCode = code.value_or(run.exitCode);
  }
  run.output = testing_support::readFile(log);
  return run;
}

bool engineRunsUnder(const std::string& program, const std::string& folder, const std::string& errorFile,
                     uint32_t timeoutMs) {
  const std::string log = folder + "\\engine_calls.log";
  // The test engine appends to its log, so a "run" line of an earlier start would otherwise count
  // for this one.
  DeleteFileA(log.c_str());
  LauncherProcess launcher(program, folder, errorFile);
  EXPECT_TRUE(launcher.started()) << program << ": " << GetLastError();
  if (!launcher.started()) return false;
  const RunOutcome outcome = driveToEnd(launcher, [](const MessageBoxInfo&, size_t) { return IDIGNORE; }, timeoutMs);
  EXPECT_TRUE(outcome.exited) << program << " did not end";
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_TRUE(outcome.boxes.empty()) << program << " showed " << outcome.boxes.size() << " message boxes";
  if (!exists(log)) return false;
  // One record a line, its kind first: "attach PID", "run PID show=...".
  std::istringstream records(testing_support::readFile(log));
  std::string record;
  while (std::getline(records, record)) {
    // Matches only at position 0: "run 12 show=1" counts, "attach 12" does not.
    if (record.rfind("run ", 0) == 0) return true;
  }
  return false;
}

HWND__* visibleWindowOf(const std::wstring& className, const std::wstring& title, uint32_t processId) {
  HWND window = FindWindowW(className.c_str(), title.c_str());
  DWORD owner = 0;
  // Class and title do not tell processes apart, so the owner is compared as well.
  if (window != nullptr) GetWindowThreadProcessId(window, &owner);
  return window != nullptr && owner == processId && IsWindowVisible(window) ? window : nullptr;
}

}  // namespace e2e
