// The start-up benchmark's yardsticks: GUI programs, linked like the
// launcher, that end as soon as they start. Built twice: as it is, with the
// kernel's and the C runtime's DLLs only; and with OC_BENCH_USER32, when it
// also calls into user32 once, so that the user services (which the
// launcher needs for CharNextA, CharPrevA and its message boxes) are loaded
// and initialised as they are for the launcher.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
#ifdef OC_BENCH_USER32
  return CharNextA("") == nullptr ? 1 : 0;
#else
  return 0;
#endif
}
