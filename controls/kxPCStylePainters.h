// The tab painter styles built on the standard painter.
#pragma once

#include "kxPCStandardPainter.h"

// The base of the two button styles: tabs activate on release and several
// may be selected.
class TkxPCButtonedPainter : public TkxPCStandardPainter {
  KL_CLASS(TkxPCButtonedPainter, TkxPCStandardPainter)
 public:
  explicit TkxPCButtonedPainter(TkxCustomTabControl* AParent) : TkxPCStandardPainter(AParent) {}
  static bool ClassIsActiveRowAdjacentToPage() { return false; }
  static bool ClassAllowMultiSelection() { return true; }
  static bool ClassIsTabPressable() { return true; }

  // Not the keyboard-focused tab, and pressed, selected or active.
  bool IsTabPressedLook(int AVisibleIndex) override;
  TColor GetTabColor(int AVisibleIndex) override;
  // Two more pixels between the tabs and the page; two more on every side with ShowFrame.
  void GetPageFrameRect(TRect& R) override;
  // Only with ShowFrame.
  void DrawFrame() override;
};

// Tabs drawn as push buttons (style 2).
class TkxPCButtonsPainter : public TkxPCButtonedPainter {
  KL_CLASS(TkxPCButtonsPainter, TkxPCButtonedPainter)
 public:
  explicit TkxPCButtonsPainter(TkxCustomTabControl* AParent) : TkxPCButtonedPainter(AParent) {}
  static TkxPCStyleID ClassStyleID() { return 2; }
  static AnsiString ClassStyleName() { return "Buttons"; }
  static int ClassStandardStyle() { return 1; }

  // A 2-pixel button, sunken while pressed, selected, active or focused.
  void DrawTabShape(int AVisibleIndex) override;
};
