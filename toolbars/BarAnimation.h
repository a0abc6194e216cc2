// The slide or fade animation with which a popup window appears. Only one
// popup animates at a time. A short-lived worker thread keeps the time and
// tells the popup's window to take a step; every change of the window happens
// on the GUI thread, in the popup's handling of that message.
#pragma once

#include <windows.h>

#include "System.h"

// Sent (without waiting) to the animated window for each step; lParam is the
// animation's sequence number. The window answers it with PopupAnimationStep.
inline constexpr UINT WM_BAR_ANIMATIONSTEP = 0x955;
// Sent (without waiting) to the window when its animation has finished.
inline constexpr UINT WM_BAR_ANIMATIONENDED = 0x956;

// Where the popup comes from.
enum TAnimationDirection {
  adLeftward = 1,   // from the right toward the left
  adRightward = 2,  // toward the right
  adDownward = 4,
  adUpward = 8
};

// Shows Wnd (already placed, hidden) with an animation of Time milliseconds:
// fading in when Fade is asked for and the system can fade windows, else
// sliding in the Direction set (adDownward | adRightward...). A running
// animation is finished first; nothing else happens when Wnd is no window.
// Outside the toolbar family's lifetime
// EInvalidOperation.
void BeginPopupAnimation(HWND Wnd, int Time, bool Fade, int Direction);
// Takes a step of the current animation; a message of an earlier one (an old
// sequence number) changes nothing.
void PopupAnimationStep(LPARAM Sequence);
// Finishes the animation of Wnd (nil: of any window) at once: the window
// shows its whole image.
void EndPopupAnimation(HWND Wnd = nullptr);

// The level (0..255, a multiple of 16) the animation should have reached
// after Elapsed of Time milliseconds; false when it should stop instead.
bool AnimationTarget(int Elapsed, int Time, int& Target);

// For inspection: the animated window (0 when none), the current sequence
// number and level.
HWND AnimatedWindow();
LPARAM PopupAnimationSequence();
int PopupAnimationLevel();
