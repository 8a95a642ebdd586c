// The Windows entry point: everything else is the program's.
#include "platform/program.h"
#include "platform/win32/win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { RunProgram(); }
