// The pieces of a game's set-up that the end-to-end tests share: this
// build's programs by their host path, game.ini in the Windows directory,
// the pak tool run as a game maker runs it, the test engine's record of a
// run, and the game window looked for from outside.
#pragma once

#include <cstdint>
#include <string>

struct HWND__;

namespace e2e {

// A file of the host (a program of this build, the sample game's folder)
// by its Windows path: under Wine the host's root is drive Z:, and `/`
// becomes `\`.
std::string hostPath(const std::string& path);

// Whether `path` names a file or folder.
bool exists(const std::string& path);

// <Windows directory>\game.ini, where the launcher reads its settings.
std::string gameIniPath();
// Writes `bytes` as game.ini; fails the test when it cannot.
void writeGameIni(const std::string& bytes);
// Removes game.ini: the launcher then takes its default settings.
void removeGameIni();

struct ToolRun {
  uint32_t exitCode = 0xFFFFFFFFu;  // when it did not end in time
  std::string output;               // standard output and standard error
};

// Runs `pak --lang en ARGUMENTS` (the program `pak`, a Windows path) in
// `directory`, its output in English whatever the prefix's language; the
// output goes through directory\pak_output.txt. Fails the test when it
// does not start or does not end within `timeoutMs`.
ToolRun runPak(const std::string& pak, const std::string& directory, const std::string& arguments,
               uint32_t timeoutMs);

// Starts `program` in `folder` (standard error to `errorFile`) and drives
// it to its end, pressing Ignore on any message box; fails the test unless
// it ends within `timeoutMs` with exit code 0 and showed no box. Gives
// whether the test engine (engine_fixture.cpp) in `folder` recorded a call
// of its entry `run` in this start.
bool engineRunsUnder(const std::string& program, const std::string& folder, const std::string& errorFile,
                     uint32_t timeoutMs);

// The visible top-level window of `className` and `title` that process
// `processId` owns, or null. A window is shown only once the engine has
// made its controls, so a window found here reads whole.
HWND__* visibleWindowOf(const std::wstring& className, const std::wstring& title, uint32_t processId);

}  // namespace e2e
