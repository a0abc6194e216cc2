// The mouse as the user drives it: the real cursor moves and the real left
// button goes down and up, so that what a control reads of the cursor and the
// button state itself agrees with the messages it gets. The presses are
// stamped by a clock of their own, never the system's: two presses are more
// than the double-click time apart however slow or busy the machine is, and
// the second press of a double click is within it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "Forms.h"

namespace real_mouse {

class TRealMouse {
 public:
  TRealMouse() = default;
  TRealMouse(const TRealMouse&) = delete;
  TRealMouse& operator=(const TRealMouse&) = delete;
  // A test that stopped halfway leaves no button held for the next one.
  ~TRealMouse() { ReleaseHeld(); }

  // The cursor to the client point AP of AControl.
  static void MoveTo(TControl* AControl, TPoint AP) {
    const TPoint s = AControl->ClientToScreen(AP);
    POINT at{};
    GetCursorPos(&at);
    if (at.x == s.X && at.y == s.Y) return;
    SetCursorPos(s.X, s.Y);
    Application->ProcessMessages();
  }
  // The left button down where the cursor is: more than the double-click
  // time after the last press, or within it for a double click's second.
  void Press(bool ASecondClick = false) {
    clock_ += ASecondClick ? 1 : GetDoubleClickTime() + 1;
    Send(MOUSEEVENTF_LEFTDOWN);
    held_ = true;
  }
  void Release() {
    ++clock_;
    Send(MOUSEEVENTF_LEFTUP);
    held_ = false;
  }
  // The user lets go of a button a click left held (its control went).
  void ReleaseHeld() {
    if (held_) Release();
  }
  void Down(TControl* AControl, TPoint AP, bool ASecondClick = false) {
    MoveTo(AControl, AP);
    Press(ASecondClick);
  }
  void Up(TControl* AControl, TPoint AP) {
    MoveTo(AControl, AP);
    Release();
  }
  // A press and release at AP; AGoOn tells after the press whether the
  // release is still wanted (a handler may have freed the control).
  template <class F>
  void Click(TControl* AControl, TPoint AP, F AGoOn) {
    Down(AControl, AP);
    if (AGoOn()) Release();
  }
  void Click(TControl* AControl, TPoint AP) {
    Click(AControl, AP, [] { return true; });
  }

 private:
  void Send(DWORD AFlags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = AFlags;
    input.mi.time = clock_;
    EXPECT_EQ(SendInput(1, &input, sizeof(input)), 1u);
    Application->ProcessMessages();
  }

  DWORD clock_ = 0;  // time of the last button input
  bool held_ = false;
};

}  // namespace real_mouse
