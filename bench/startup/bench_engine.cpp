// The start-up benchmark's engine: a system.dll whose entry returns at once,
// so that a start of the launcher is timed up to the hand-off and no
// further.
//
// Built twice: as it is, and with OC_BENCH_MARK, when the entry also leaves
// the file engine_ran in the working directory, so that the benchmark can
// check once that the launcher really reached the engine before it times
// the plain one.
#include <windows.h>

extern "C" int WINAPI engine_run(HINSTANCE, int, const char*) {
#ifdef OC_BENCH_MARK
  HANDLE mark = CreateFileA("engine_ran", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
#endif
  return 0;
}
