// Resizing a floating window by dragging its frame: a modal mouse loop on
// the GUI thread that moves the dragged edges with the cursor, within the
// window's size limits, and lets the window adjust every step through its
// sizing hooks (the toolbar resizes in whole-line steps that way).
#pragma once

#include <windows.h>

#include "Types.h"

class TBarCustomDockableWindow;
class TWinControl;

class TBarSizingLoop {
 public:
  // Edge: 0 left, 1 right, 2 top, 3 top-left, 4 top-right, 5 bottom,
  // 6 bottom-left, 7 bottom-right (the frame's hit-test code minus HTLEFT).
  TBarSizingLoop(TBarCustomDockableWindow* Window, int Edge);
  TBarSizingLoop(const TBarSizingLoop&) = delete;
  TBarSizingLoop& operator=(const TBarSizingLoop&) = delete;

  void Run();

  // Whether an edge sizes horizontally (and on the left side) or vertically
  // (and on the top side).
  static bool SizesHorizontally(int Edge) { return Edge != 2 && Edge != 5; }
  static bool SizesLeft(int Edge) { return Edge == 0 || Edge == 3 || Edge == 6; }
  static bool SizesVertically(int Edge) { return Edge >= 2; }
  static bool SizesTop(int Edge) { return Edge >= 2 && Edge <= 4; }

 private:
  void Loop();
  void Finish();
  void SizingMoveStep();
  void ApplySize();
  void DrawOutline(const TRect* New, const TRect* Old);

  TBarCustomDockableWindow* window_;
  // The window's resize handlers, which the sizing reaches, may free it.
  TLiveToken alive_;
  TWinControl* parent_ = nullptr;
  int edge_;
  TRect startBounds_;
  TRect newBounds_;
  TPoint start_;
  TPoint last_;
  int minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0, maxHeight_ = 0;
  bool smooth_ = false;
  bool dropped_ = false;
  HDC desktopDC_ = nullptr;
  bool captured_ = false;
  bool clipped_ = false;
  RECT oldClip_{};
  bool outlineShown_ = false;
};
