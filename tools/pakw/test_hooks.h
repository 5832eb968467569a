// What pakw does only for its end-to-end tests (and the guides'
// screenshots), all behind one switch: the environment variable
// PAKW_TEST_HOOKS, which no real use sets. Its value lists the hooks,
// separated by commas:
//   menu              the window answers questions about its menu from
//                     another process (main_window.cpp): Wine keeps a menu
//                     in the process that made it, so a test cannot read it
//                     from outside
//   step-delay-ms=N   each step of a long operation's progress waits N ms,
//                     so that a small folder lasts long enough to be
//                     cancelled half-way (pak_operations.h, Watch)
// Unset, empty or holding only words it does not know: no hook, and pakw
// behaves as it ships.
#pragma once

#include <string>

namespace pakw {

struct TestHooks {
  bool menuQueries = false;
  unsigned stepDelayMs = 0;
};

// The hooks `value` turns on.
TestHooks parseTestHooks(const std::wstring& value);
// Those of this process's PAKW_TEST_HOOKS.
TestHooks testHooks();

}  // namespace pakw
