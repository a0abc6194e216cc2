// The classic tab style: three-dimensional tabs whose active tab stands out
// and opens into the page.
#pragma once

#include "kxPCStandardPainter.h"

class TkxPCTabsPainter : public TkxPCStandardPainter {
  KL_CLASS(TkxPCTabsPainter, TkxPCStandardPainter)
 public:
  explicit TkxPCTabsPainter(TkxCustomTabControl* AParent) : TkxPCStandardPainter(AParent) {}
  static TkxPCStyleID ClassStyleID() { return 1; }
  static AnsiString ClassStyleName() { return "Tabs"; }
  static int ClassStandardStyle() { return 0; }
  static bool ClassHasLookAndFeel(TkxLookAndFeel* L) { return L->Kind() == lfStandard; }
  static bool ClassIsDefault(TkxLookAndFeel* L) { return L->NativeStyle(); }

  // Only the active tab grows, the most toward the page.
  void GetTabExpansion(int AVisibleIndex, TRect& R) override;
  int GetTextTabHeight() override { return TkxPCStandardPainter::GetTextTabHeight() - 3; }
  void GetTextMargins(int AVisibleIndex, TRect& R) override;
  TColor GetTabColor(int AVisibleIndex) override;
  // The active tab reaches one pixel into the page and replaces the clip.
  void GetTabPaintRect(int AVisibleIndex, TRect& R, bool& AUseClipRect) override;
  // The active tab first, so that its neighbours' corners stay over it.
  void DrawTabs() override;
  void CalculateTabsRegion(TkxPCNavigatorButtons AButtons, TkxPCTabsAreaMetrics& AMetrics) override;
  void GetPageFrameRect(TRect& R) override;
  void RepaintTab(int AVisibleIndex, TkxPCTabPropertyChanged AKind) override;
  void RepaintTabsArea() override;
  // The theme part and state of a tab by its place in the row.
  void GetTabThemeParts(int AVisibleIndex, int& APartId, int& AStateId) override;
  // The classic shape, mirrored so that its open side faces the page.
  void DrawTabShape(int AVisibleIndex) override;

 private:
  TRect RowSideArea(int AVisibleIndex);
};
