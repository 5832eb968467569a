#include "tests/e2e/launcher_process.h"

#include <windows.h>

#include <set>

namespace e2e {
namespace {

constexpr DWORD kPollMilliseconds = 20;
constexpr int kStartAttempts = 3;
constexpr DWORD kRetryMilliseconds = 200;

}  // namespace

namespace {

// Text of the ANSI code page (the tests' ASCII and code page 932 paths, as
// the `A` calls take them) as UTF-16.
std::wstring wideFromAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], needed);
  return wide;
}

}  // namespace

LauncherProcess::LauncherProcess(const std::string& program, const std::string& directory,
                                 const std::string& errorFile, const StartOptions& options)
    : LauncherProcess(wideFromAnsi(program), wideFromAnsi(directory), wideFromAnsi(errorFile),
                      wideFromAnsi(options.arguments), options.showCommand) {}

LauncherProcess::LauncherProcess(const std::wstring& program, const std::wstring& directory,
                                 const std::wstring& errorFile, const std::wstring& arguments, int showCommand) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE error = CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (error != INVALID_HANDLE_VALUE) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = error;
    startup.hStdError = error;
  }
  if (showCommand >= 0) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
  }

  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  PROCESS_INFORMATION info = {};
  // Wine now and then fails a CreateProcess with ERROR_INTERNAL_ERROR (1359)
  // right after an earlier process of the prefix has ended, mostly on a
  // loaded machine; the same call a moment later succeeds. Any other error
  // is the test's answer at once.
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (attempt > 0) Sleep(kRetryMilliseconds);
    if (CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                       directory.c_str(), &startup, &info)) {
      process_ = info.hProcess;
      id_ = info.dwProcessId;
      CloseHandle(info.hThread);
      break;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
}

LauncherProcess::~LauncherProcess() {
  if (process_ == nullptr) return;
  if (running()) kill();
  CloseHandle(process_);
}

bool LauncherProcess::running() const {
  return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::optional<uint32_t> LauncherProcess::waitForExit(uint32_t timeoutMs) {
  if (process_ == nullptr || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

void LauncherProcess::kill() {
  if (process_ == nullptr) return;
  TerminateProcess(process_, 0xDEAD);
  // TerminateProcess only starts the termination, so wait for it to finish, for at most five
  // seconds.
  WaitForSingleObject(process_, 5000);
}

bool waitUntil(const std::function<bool()>& condition, uint32_t timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    // Tested before the deadline, so even a timeout of 0 checks the condition once.
    if (condition()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMilliseconds);
  }
}

RunOutcome driveToEnd(LauncherProcess& process, const BoxAnswer& answer, uint32_t timeoutMs) {
  RunOutcome outcome;
  std::set<HWND> answered;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (GetTickCount64() < deadline) {
    if (std::optional<uint32_t> code = process.waitForExit(0)) {
      outcome.exited = true;
      outcome.exitCode = *code;
      return outcome;
    }
    for (const MessageBoxInfo& box : messageBoxesOf(process.id())) {
      // A box still open on a later pass is neither recorded nor answered twice.
      if (!answered.insert(box.window).second) continue;
      outcome.boxes.push_back(box);
      // The box is already stored, so the first one gets index 1 - 1 = 0.
      const int id = answer(box, outcome.boxes.size() - 1);
      pressButton(box.window, id);
      // Let the box go before looking for the next one.
      waitUntil([&] { return !IsWindow(box.window) || !process.running(); }, 5000);
    }
    Sleep(kPollMilliseconds);
  }
  process.kill();
  return outcome;
}

}  // namespace e2e
