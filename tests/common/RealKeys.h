// A key pressed or released on the keyboard: through the system's input, as
// the user's key comes, not as a message sent to a window.
#pragma once

#include <windows.h>

inline void KeyInput(WORD AKey, bool AUp) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = AKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(AKey, 0));
  input.ki.dwFlags = AUp ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof(input));
}
