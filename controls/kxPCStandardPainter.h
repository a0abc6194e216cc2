// The standard tab painter's metrics: tab sizes, the per-style constants,
// the tabs area with the navigator buttons (order, sizes, origin,
// rectangles, hit test), page rectangles, repainting and the drawing
// orientation codes. The styles build their shapes on it.
#pragma once

#include <vector>

#include "kxPCPainters.h"

// The drawing orientation code of a tab from its position kind (0 top,
// 1 bottom, 2 left, 3 right) and the text direction (0, 1, 2).
int kxPCDrawingOrientation(int APositionKind, int ATextDirection);

// The caption shortened to AWidth in the canvas font, measured by its
// display text: unchanged when it fits, else cut after the last whole
// character that fits with "..." (no "..." when not even the first character
// fits with it). An accelerator pair counts as one character; the result
// keeps the marks so that the drawing underlines the letter.
AnsiString kxPCShortenCaption(TkxCanvas* ACanvas, const AnsiString& ACaption, int AWidth);

// A 2-pixel bevel around R, raised or sunken; AOnePixel draws only the outer two lines.
void kxPCDrawBevelFrame(TkxCanvas* ACanvas, const TRect& R, bool ASunken, bool AOnePixel = false);

// The way a navigator button's arrow points: 0 up, 1 down, 2 left, 3 right
// (the go button always points down).
int kxPCNavigatorArrowDirection(TkxPCNavigatorButton AButton, bool AHorizontalTabs);

// A filled navigator arrow ASize pixels long pointing ADirection, its
// bounding box starting at AOrigin.
void kxPCDrawNavigatorArrow(TkxCanvas* ACanvas, const TPoint& AOrigin, int ADirection, int ASize,
                            TColor AColor);

// Takes the parts of the rows of tabs off R: a side facing the top or left
// rows starts AGapAfterTopRows past them, a side facing the bottom or right
// rows ends AGapBeforeBottomRows before them. Hidden tabs take nothing off.
void kxPCExcludeTabRows(TkxCustomTabControl* AControl, bool AHorizontalTabs, TRect& R,
                        int AGapAfterTopRows, int AGapBeforeBottomRows);

class TkxPCStandardPainter : public TkxPCCustomPainter {
  KL_CLASS_EXTERN(TkxPCStandardPainter, TkxPCCustomPainter)
 public:
  explicit TkxPCStandardPainter(TkxCustomTabControl* AParent) : TkxPCCustomPainter(AParent) {}

  struct TNavigatorButtonInfo {
    TkxPCNavigatorButton Button;
    TRect Bounds;
  };
  const std::vector<TNavigatorButtonInfo>& NavigatorButtonList() const { return buttons_; }
  TPoint NavigatorOrigin() const { return origin_; }
  TPoint NavigatorFarCorner() const { return farCorner_; }

  // The contract.
  int CalculateTabNormalHeight() override;
  int CalculateTabNormalWidth(TkxTab* ATab) override;
  void GetPageFrameRect(TRect& R) override;
  void GetGoButtonBounds(TRect& R) override;
  void GetMinTabVisiblePart(TPoint& P) override { P = TPoint(4, 4); }
  int GetMinTabNormalWidth() override;
  void GetTabsSpacing(TPoint& P) override;
  void CalculateTabsRegion(TkxPCNavigatorButtons AButtons, TkxPCTabsAreaMetrics& AMetrics) override;
  bool GetNavigatorButtonAt(int X, int Y, TkxPCNavigatorButton& AButton) override;
  // Navigator, tabs and frame, each clipped away; then the rest is filled.
  void Paint() override;
  void DrawTabs() override;
  // A 2-pixel raised border around the filled page frame.
  void DrawFrame() override;
  void DrawTabImageAndText(TColor ABkColor) override;
  void RepaintButton(TkxPCNavigatorButton AButton, TkxPCNavigatorButtonState AOldState) override;
  void RepaintNavigator() override;
  void RepaintTab(int AVisibleIndex, TkxPCTabPropertyChanged AKind) override;
  void RepaintTabsArea() override;

  // The standard painter's operations.
  virtual void CalculateNavigatorButtonRects(TkxPCNavigatorButtons AButtons);
  virtual TPoint CalculateNavigatorOrigin(TkxPCNavigatorButtons AButtons);
  virtual int GetNavigatorLength(TkxPCNavigatorButtons AButtons);
  virtual int GetNavigatorButtonThickness() { return 20; }
  virtual int GetNavigatorButtonLength(TkxPCNavigatorButton AButton);
  // Pixels between neighbouring buttons, and before the first one.
  virtual int GetNavigatorButtonsDistance() { return 0; }
  virtual int GetNavigatorStartOffset() { return 0; }
  virtual int GetMinTabHeight();
  virtual int GetMinTabWidthBase() { return 42; }
  virtual void GetImageMargins(int AVisibleIndex, TRect& R);
  virtual void GetTextMargins(int AVisibleIndex, TRect& R);
  virtual int GetImageTextDistance() { return 6; }
  virtual void GetTextIndents(int AVisibleIndex, TPoint& P);
  virtual void GetShortTextIndents(int AVisibleIndex, TPoint& P);
  virtual int GetTextTabHeight();
  virtual bool IsTabPressedLook(int AVisibleIndex);
  virtual void CreateNavigatorButtonList(TkxPCNavigatorButtons AButtons);
  // Each button clipped to its rectangle, drawn and removed from the clip.
  void DrawNavigatorButtons() override;
  // The bevel (sunken while pressed), the face and the triangle glyph.
  virtual void DrawNavigatorButton(TkxPCNavigatorButton AButton, const TRect& R);

  virtual void DrawTab(int AVisibleIndex);
  virtual TColor GetTabColor(int AVisibleIndex) = 0;
  // The tab's background and edges, drawn after its content left the clip.
  virtual void DrawTabShape(int AVisibleIndex) = 0;
  virtual void PrepareThemedTab(int AVisibleIndex) { (void)AVisibleIndex; }
  virtual void GetTabPaintRect(int AVisibleIndex, TRect& R, bool& AUseClipRect);
  // Places the current tab's image and caption (ImageRect, TextRect, DrawnText).
  void CalculateTabContentLayout(int AVisibleIndex);
  // The system focus rectangle inside R inset by 1, clipped to the tab.
  void DrawFocusMark(int AVisibleIndex, const TRect& R);

  // The tab theme's text colour for the tab's part and state, else ADefault.
  TColor GetThemedTextColor(int AVisibleIndex, TColor ADefault);

  // The drawing orientation code of a visible tab.
  int GetDrawingOrientation(int AVisibleIndex);
  // The image part along a tab: image width + 2 x ImageBorder + the given
  // extra, or 0 without a usable image list.
  int ImagePart(int AExtra);

 protected:
  int StandardStyle() const { return PainterClass()->GetStandardStyle(); }
  bool IsHorizontalTabs() const;

 private:
  std::vector<TNavigatorButtonInfo> buttons_;
  TPoint origin_;
  TPoint farCorner_;
};
