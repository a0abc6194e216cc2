// Program entry.
#include <windows.h>

#include "Program.h"

// Hands the whole run to RunKeyloom, whose result becomes the exit code.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunKeyloom(); }
