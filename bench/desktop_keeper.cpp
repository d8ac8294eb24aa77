// Keeps the benchmark's Wine desktop open between runs. Wine closes a desktop, and ends the
// explorer.exe that serves it, about a second after the desktop's last program ends; the next
// program would then wait for a new one, which swamps what is being measured.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Asking for the desktop window joins this program to the desktop and starts its explorer.exe.
  if (!GetDesktopWindow()) return 1;
  Sleep(INFINITE);
  return 0;
}
