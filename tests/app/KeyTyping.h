// Keys as a keyboard gives them to a window: each character's key down, the
// character and the key up ("\b" is Backspace), so editors that tell typing
// from text set by code see typing.
#pragma once

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "Forms.h"

inline void TypeKeys(HWND Window, const std::string& Text) {
  for (char c : Text) {
    const SHORT scan = VkKeyScanA(c);
    const WPARAM key = c == '\b' ? VK_BACK : scan == -1 ? 0 : WPARAM(scan & 0xFF);
    if (key) SendMessageA(Window, WM_KEYDOWN, key, 1);
    SendMessageA(Window, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    if (key) SendMessageA(Window, WM_KEYUP, key, 0xC0000001);
  }
}

// Enter through the message loop, which offers the key to the form's
// default button first.
inline void PressEnter(HWND Window) {
  PostMessageA(Window, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageA(Window, WM_KEYUP, VK_RETURN, 0xC0000001);
  Application->ProcessMessages();
}

// A key through the message loop (where the menus' shortcuts see it first)
// with the modifier keys (VK_CONTROL, VK_SHIFT) held meanwhile.
inline void PostKeyWith(HWND Window, WORD Key, std::initializer_list<int> Held) {
  BYTE keys[256], held[256];
  GetKeyboardState(keys);
  std::copy(keys, keys + 256, held);
  for (int modifier : Held) held[modifier] = 0x80;
  SetKeyboardState(held);
  PostMessageA(Window, WM_KEYDOWN, Key, 1);
  Application->ProcessMessages();
  PostMessageA(Window, WM_KEYUP, Key, 0xC0000001);
  Application->ProcessMessages();
  SetKeyboardState(keys);
}
