// The tab painter styles built on the standard painter.
#pragma once

#include "kxPCStandardPainter.h"
#include "kxThemeManager.h"

// The base of the two button styles: tabs activate on release and several
// may be selected.
class TkxPCButtonedPainter : public TkxPCStandardPainter {
  KL_CLASS_EXTERN(TkxPCButtonedPainter, TkxPCStandardPainter)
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
  KL_CLASS_EXTERN(TkxPCButtonsPainter, TkxPCButtonedPainter)
 public:
  explicit TkxPCButtonsPainter(TkxCustomTabControl* AParent) : TkxPCButtonedPainter(AParent) {}
  static TkxPCStyleID ClassStyleID() { return 2; }
  static AnsiString ClassStyleName() { return "Buttons"; }
  static int ClassStandardStyle() { return 1; }

  // A 2-pixel button, sunken while pressed, selected, active or focused.
  void DrawTabShape(int AVisibleIndex) override;
};

// Whether the look and feel asks for the native style and themes with the tab class work.
bool kxPCNativeTabsAvailable(TkxLookAndFeel* ALookAndFeel);

// Flat buttons with grooves between neighbours of a row (style 3).
class TkxPCFlatButtonsPainter : public TkxPCButtonedPainter {
  KL_CLASS_EXTERN(TkxPCFlatButtonsPainter, TkxPCButtonedPainter)
 public:
  explicit TkxPCFlatButtonsPainter(TkxCustomTabControl* AParent) : TkxPCButtonedPainter(AParent) {}
  static TkxPCStyleID ClassStyleID() { return 3; }
  static AnsiString ClassStyleName() { return "FlatButtons"; }
  static int ClassStandardStyle() { return 2; }
  static bool ClassHasLookAndFeel(TkxLookAndFeel* L) {
    return L->Kind() == lfFlat && !kxPCNativeTabsAvailable(L);
  }

  // Sunken while pressed, selected or active; a thin raised frame while hot or focused.
  void DrawTabShape(int AVisibleIndex) override;
  // The tab, then the groove in the gap to its neighbour in the same row.
  void DrawTab(int AVisibleIndex) override;
  // The gap after a tab toward its neighbour in the row; empty without one.
  TRect GrooveGap(int AVisibleIndex);
};

// Start-up computes the flat style's band colour and registers the styles
// Tabs, Buttons, FlatButtons and Flat in this order; shut-down unregisters them.
void InitializePCStylePainters();
void FinalizePCStylePainters();
inline constexpr TUnitEntry kxPCStylePaintersUnit{"kxPCStylePainters", InitializePCStylePainters,
                                                  FinalizePCStylePainters};
