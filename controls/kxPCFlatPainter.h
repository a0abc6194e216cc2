// The flat tab style: flat tabs on light bands, a small navigator.
#pragma once

#include "kxPCStandardPainter.h"
#include "kxPCStylePainters.h"

// The band colour: clBtnFace with each channel raised by 20, at most 255.
TColor kxPCFlatLightColor();
// Computes the band colour from the current system colours.
void kxPCComputeFlatLightColor();
// The band colour for a face colour.
TColor kxPCLightenedFace(TColor AFace);

class TkxPCFlatPainter : public TkxPCStandardPainter {
  KL_CLASS_EXTERN(TkxPCFlatPainter, TkxPCStandardPainter)
 public:
  explicit TkxPCFlatPainter(TkxCustomTabControl* AParent) : TkxPCStandardPainter(AParent) {}
  static TkxPCStyleID ClassStyleID() { return 5; }
  static AnsiString ClassStyleName() { return "Flat"; }
  static int ClassStandardStyle() { return 0; }
  static bool ClassHasLookAndFeel(TkxLookAndFeel* L) {
    return L->Kind() == lfUltraFlat && !kxPCNativeTabsAvailable(L);
  }

  // Sizes.
  int GetMinTabHeight() override { return 17; }
  int GetTextTabHeight() override { return TkxPCStandardPainter::GetTextTabHeight() - 4; }
  int CalculateTabNormalHeight() override;
  int GetMinTabNormalWidth() override;
  int CalculateTabNormalWidth(TkxTab* ATab) override;
  // Content.
  void GetImageMargins(int AVisibleIndex, TRect& R) override;
  void GetTextMargins(int AVisibleIndex, TRect& R) override;
  void GetTextIndents(int AVisibleIndex, TPoint& P) override;
  void GetShortTextIndents(int AVisibleIndex, TPoint& P) override;
  void GetTabsSpacing(TPoint& P) override;
  void GetTabExpansion(int AVisibleIndex, TRect& R) override;
  // Navigator: 13 x 13 buttons, 4 pixels apart.
  int GetNavigatorButtonThickness() override { return 13; }
  int GetNavigatorButtonLength(TkxPCNavigatorButton) override { return 13; }
  int GetNavigatorButtonsDistance() override { return 4; }
  int GetNavigatorStartOffset() override { return 1; }
  int GetNavigatorLength(TkxPCNavigatorButtons AButtons) override;
  TPoint CalculateNavigatorOrigin(TkxPCNavigatorButtons AButtons) override;
  void DrawNavigatorButton(TkxPCNavigatorButton AButton, const TRect& R) override;
  // Tabs area and page.
  void CalculateTabsRegion(TkxPCNavigatorButtons AButtons, TkxPCTabsAreaMetrics& AMetrics) override;
  void GetPageFrameRect(TRect& R) override;
  // The page in the control's colour, without border lines.
  void DrawFrame() override;
  TColor GetTabColor(int AVisibleIndex) override;
  // Row by row: the tabs, their separators, then the row's band.
  void DrawTabs() override;
  void DrawTabShape(int AVisibleIndex) override;
  void RepaintTab(int AVisibleIndex, TkxPCTabPropertyChanged AKind) override;

 private:
  bool IsActive(int AVisibleIndex) const {
    return AVisibleIndex >= 0 && AVisibleIndex == ParentControl()->MainTabVisibleIndex();
  }
};
