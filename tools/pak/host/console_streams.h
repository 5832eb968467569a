// The program's command line and standard streams, as main() sets them up
// (one implementation per platform: console_posix.cpp, console_win32.cpp).
//
// The tool's text is UTF-8 on every host. On Windows the command line is
// read as UTF-16 and converted, so that an argument is not first squeezed
// through the ANSI code page (which has '?' for every character outside
// it); a standard stream that is a console gets its text as UTF-16 through
// WriteConsoleW, so that the console's code page plays no part and Japanese
// shows as Japanese on a Chinese, Korean or English Windows and in Wine's
// terminal; a redirected stream gets the UTF-8 bytes as they are.
#pragma once

#include <string>
#include <vector>

namespace pak_host {

// The arguments, the program's name first, as UTF-8. POSIX: argv as it is.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Points std::cout and std::cerr at the console where they are one
// (Windows); does nothing on POSIX. Call once, before anything is written;
// the streams are flushed and put back when the returned object goes.
class ConsoleStreams {
 public:
  ConsoleStreams();
  ~ConsoleStreams();
  ConsoleStreams(const ConsoleStreams&) = delete;
  ConsoleStreams& operator=(const ConsoleStreams&) = delete;

 private:
  struct State;
  [[maybe_unused]] State* state_ = nullptr;  // used by the Windows implementation only
};

}  // namespace pak_host
