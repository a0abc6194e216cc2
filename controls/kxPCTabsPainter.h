// The classic tab style: three-dimensional tabs whose active tab stands out
// and opens into the page; with the native look and themes at hand, the
// theme's tabs, pane and spin buttons instead.
#pragma once

#include "kxPCStandardPainter.h"

// The tab theme's pane part: the frame around the pages.
inline constexpr int kxTabPanePart = 9;

class TkxPCTabsPainter : public TkxPCStandardPainter {
  KL_CLASS_EXTERN(TkxPCTabsPainter, TkxPCStandardPainter)
 public:
  explicit TkxPCTabsPainter(TkxCustomTabControl* AParent) : TkxPCStandardPainter(AParent) {}
  ~TkxPCTabsPainter() override;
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
  // The classic shape, mirrored so that its open side faces the page; a
  // themed tab's work bitmap turned to its place and copied there.
  void DrawTabShape(int AVisibleIndex) override;

  // The look and feel asks for the native style and the tab theme opens.
  bool IsNativePainting() override;
  // A themed paint first prepares the off-screen image of the control.
  void Paint() override;
  // The themed tab drawn upright onto the tab's work bitmap, then turned
  // to where its content is drawn.
  void PrepareThemedTab(int AVisibleIndex) override;
  void GetPageClientRect(TRect& R) override;
  int GetNavigatorButtonThickness() override;
  int GetNavigatorButtonLength(TkxPCNavigatorButton AButton) override;
  void DrawNavigatorButton(TkxPCNavigatorButton AButton, const TRect& R) override;
  void DrawFrame() override;
  // The off-screen image of a themed paint; 0 outside one.
  HDC OffscreenDC() const { return offscreenDC_; }

 private:
  TRect RowSideArea(int AVisibleIndex);
  // The full rectangle; the active tab's reaches one pixel into the page.
  TRect ThemedTabRect(int AVisibleIndex);
  // A theme part over R, the parent's background first where it shows through.
  void DrawThemedPart(HTHEME ATheme, HDC DC, int APart, int AState, const TRect& R);
  void FreeOffscreenImage();

  HDC offscreenDC_ = nullptr;
  HBITMAP offscreenBitmap_ = nullptr;
  HGDIOBJ offscreenOld_ = nullptr;
};
