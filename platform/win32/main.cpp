// The Windows entry point: everything else is the program's.
#include "platform/program.h"
#include "platform/win32/win32_widgetset.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Never destroyed: units may still call it while the process ends.
  RunProgram(*new Win32Widgetset);
}
