/*
 * Measures and paints the tabs, navigator buttons and page frame of a tab control.
 * CalculateTabsRegion takes the navigator's strip off the tab area and stores the button
 * rectangles, which hit testing, painting and repainting read later. Paint works from front to
 * back: the buttons, the tabs and the frame each leave the clip region once drawn, so the closing
 * background fill reaches just what remains. For a tab, CalculateTabContentLayout must run before
 * DrawTabImageAndText, because it leaves the rectangles, the shortened text and the tab index in
 * shared fields. Derived painters supply the tab colour and shape, and can override the metrics.
 */
#include "kxPCStandardPainter.h"

#include <algorithm>

#include "Bitmaps.h"
#include "kxThemeManager.h"

namespace {

// Per-style constants, indexed by the standard style (0 tabs, 1 buttons, 2
// flat buttons); [0] is the normal look, [1] the pressed look.
constexpr int kImageMargins[3][2][4] = {
    {{6, 1, 0, 0}, {8, 1, 0, 3}}, {{6, -1, 0, 1}, {7, 0, 0, 0}}, {{6, -1, 0, 1}, {7, 0, 0, 0}}};
// Left, top, right, bottom. Top and bottom shift the centred text: in a 20-pixel tab with 13-pixel
// text, style 0 gives 1 + (20 - 1 + 1 - 13) / 2 = 4 normally and 1 + (20 - 1 - 2 - 13) / 2 = 3
// when pressed, one pixel higher. Styles 1 and 2 move from 3 to 4, one pixel lower.
constexpr int kTextMargins[3][2][4] = {
    {{5, 1, 5, -1}, {5, 1, 5, 2}}, {{6, 0, 4, 1}, {6, 0, 4, -1}}, {{6, 0, 4, 1}, {6, 0, 4, -1}}};
// Blank pixels along the tab, before and after the block of image and caption.
constexpr int kTextIndents[3][2][2] = {{{2, 2}, {4, 4}}, {{2, 2}, {4, 2}}, {{2, 2}, {4, 2}}};
// Used in place of kTextIndents when the caption does not fit. For pressed buttons the leading
// indent drops from 4 to 3, which gives the text one more pixel.
constexpr int kShortTextIndents[3][2][2] = {{{2, 2}, {4, 4}}, {{2, 2}, {3, 2}}, {{2, 2}, {3, 2}}};
// X, then Y; CalculateTabsRegion passes the Y value on as the Gap of the tabs area.
constexpr int kTabsSpacing[3][2] = {{0, 0}, {3, 3}, {10, 3}};
constexpr int kMinTabHeight[3] = {18, 20, 20};
// The theme property of a part's text colour.
constexpr int kTmtTextColor = 3803;

}  // namespace

AnsiString kxPCShortenCaption(TkxCanvas* ACanvas, const AnsiString& ACaption, int AWidth) {
  // Measuring the display text rather than the raw caption keeps a caption whole when just its '&'
  // marks would push it past the width.
  if (ACanvas->TextWidth(kxPCDisplayCaption(ACaption)) <= AWidth) return ACaption;
  // The caption in displayed characters: what is drawn and what is shown.
  struct Unit {
    AnsiString raw, shown;
  };
  std::vector<Unit> units;
  // An '&' and the character after it form one unit, so "A&bc" splits into "A", "&b" and "c" and a
  // cut cannot separate the mark from its letter. An '&' at the very end has no partner and is
  // measured as "_".
  for (size_t i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] != '&') {
      units.push_back({AnsiString(1, ACaption[i]), AnsiString(1, ACaption[i])});
    } else if (i + 1 == ACaption.size()) {
      units.push_back({"&", "_"});
    } else {
      units.push_back({ACaption.substr(i, 2), AnsiString(1, ACaption[i + 1])});
      ++i;
    }
  }
  // The dots are decided before the loop so that their width is reserved at each step. With
  // 8-pixel characters, 6-pixel dots and a width of 45, "Settings" becomes "Sett...": four
  // characters take 38, a fifth would need 46. At a width of 10 the dots are dropped (8 + 6 > 10)
  // and "S" remains; at 5 the result is empty.
  AnsiString ellipsis;
  if (!units.empty() && ACanvas->TextWidth(units[0].shown + "...") <= AWidth) ellipsis = "...";
  AnsiString raw, shown;
  for (const Unit& u : units) {
    if (ACanvas->TextWidth(shown + u.shown + ellipsis) > AWidth) break;
    raw += u.raw;
    shown += u.shown;
  }
  return raw + ellipsis;
}

void kxPCDrawBevelFrame(TkxCanvas* ACanvas, const TRect& R, bool ASunken, bool AOnePixel) {
  const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  // Rows run outer top-left, inner top-left, outer bottom-right, inner bottom-right, and the
  // colour arrays below use the same order. Right and bottom are exclusive, so a 20 by 20
  // rectangle at 0,0 has its outer dark line at 19. The top-left lines stop at 18 and leave the
  // two shared corners to the bottom-right lines.
  const TPoint lines[4][3] = {{{L, B - 2}, {L, T}, {Rt - 2, T}},
                              {{L + 1, B - 3}, {L + 1, T + 1}, {Rt - 3, T + 1}},
                              {{L, B - 1}, {Rt - 1, B - 1}, {Rt - 1, T}},
                              {{L + 1, B - 2}, {Rt - 2, B - 2}, {Rt - 2, T + 1}}};
  const TColor raised[4] = {cl3DLight, clBtnHighlight, cl3DDkShadow, clBtnShadow};
  const TColor sunken[4] = {clBtnShadow, cl3DDkShadow, clBtnHighlight, cl3DLight};
  // clNone marks the inner lines, which the loop skips for a one-pixel frame.
  const TColor raisedOne[4] = {cl3DLight, clNone, cl3DDkShadow, clNone};
  const TColor sunkenOne[4] = {cl3DDkShadow, clNone, cl3DLight, clNone};
  const TColor* colors =
      AOnePixel ? (ASunken ? sunkenOne : raisedOne) : (ASunken ? sunken : raised);
  for (int i = 0; i < 4; ++i) {
    if (colors[i] == clNone) continue;
    ACanvas->Pen()->SetColor(colors[i]);
    ACanvas->Polyline(lines[i], 3);
    // Lines include both ends.
    ACanvas->SetPixel(lines[i][2].X, lines[i][2].Y, colors[i]);
  }
}

int kxPCNavigatorArrowDirection(TkxPCNavigatorButton AButton, bool AHorizontalTabs) {
  if (AButton == nbGoDialog) return 1;
  if (AHorizontalTabs) return AButton == nbTopLeft ? 2 : 3;
  return AButton == nbTopLeft ? 0 : 1;
}

void kxPCDrawNavigatorArrow(TkxCanvas* ACanvas, const TPoint& AOrigin, int ADirection, int ASize,
                            TColor AColor) {
  // Corners are in steps of ASize - 1 pixels. For direction 0 and size 5 they become (0,4), (4,0)
  // and (8,4), an arrow 9 pixels wide and 5 tall, so ASize is the length from base to tip and the
  // base is almost twice as long.
  static constexpr TPoint corners[4][3] = {{{0, 1}, {1, 0}, {2, 1}},
                                           {{0, 0}, {2, 0}, {1, 1}},
                                           {{0, 1}, {1, 0}, {1, 2}},
                                           {{0, 0}, {1, 1}, {0, 2}}};
  TPoint p[3];
  for (int i = 0; i < 3; ++i)
    p[i] = TPoint(AOrigin.X + corners[ADirection][i].X * (ASize - 1),
                  AOrigin.Y + corners[ADirection][i].Y * (ASize - 1));
  // Pen and brush share the colour because Polygon outlines with one and fills with the other.
  ACanvas->Pen()->SetColor(AColor);
  ACanvas->SetBrushColor(AColor);
  ACanvas->Polygon(p, 3);
}

void kxPCExcludeTabRows(TkxCustomTabControl* AControl, bool AHorizontalTabs, TRect& R,
                        int AGapAfterTopRows, int AGapBeforeBottomRows) {
  if (AControl->HideTabs()) return;
  // Rows not counted in TopRowCount lie at the bottom or right, so one call can cut both ends of
  // R. The side is overwritten from the rows' rectangle, whatever value the caller had put there.
  if (AControl->RowCount() - AControl->TopRowCount() > 0) {
    const TRect& b = AControl->BottomOrRightPartRect();
    (AHorizontalTabs ? R.Bottom : R.Right) =
        (AHorizontalTabs ? b.Top : b.Left) - AGapBeforeBottomRows;
  }
  if (AControl->TopRowCount() > 0) {
    const TRect& a = AControl->TopOrLeftPartRect();
    (AHorizontalTabs ? R.Top : R.Left) = (AHorizontalTabs ? a.Bottom : a.Right) + AGapAfterTopRows;
  }
}

int kxPCDrawingOrientation(int APositionKind, int ATextDirection) {
  // Rows are position kinds, columns text directions; out-of-range input is clamped to the nearest
  // entry. Codes 5 (left, direction 2), 7 (right, direction 1) and 10 (bottom, direction 0) get
  // special margins in GetTextMargins and CalculateTabContentLayout, so renumbering means changing
  // those tests too.
  static constexpr int codes[4][3] = {{1, 2, 3}, {10, 11, 12}, {6, 4, 5}, {9, 7, 8}};
  return codes[std::clamp(APositionKind, 0, 3)][std::clamp(ATextDirection, 0, 2)];
}

bool TkxPCStandardPainter::IsHorizontalTabs() const {
  const TkxTabPosition p = ParentControl()->TabPosition();
  return p == tpTop || p == tpBottom;
}

int TkxPCStandardPainter::GetDrawingOrientation(int AVisibleIndex) {
  return kxPCDrawingOrientation(ParentControl()->PositionKind(AVisibleIndex),
                                ParentControl()->TextDirection());
}

int TkxPCStandardPainter::ImagePart(int AExtra) {
  const int w = ParentControl()->ImageList()->Width();
  // Without images the extra is dropped as well, so callers need no test of their own. A 16-pixel
  // image with a border of 1 and an extra of 6 gives 24.
  if (w <= 0) return 0;
  return w + 2 * ParentControl()->ImageBorder() + AExtra;
}

// ---------------------------------------------------------------------------
// Sizes

int TkxPCStandardPainter::GetMinTabHeight() { return kMinTabHeight[StandardStyle()]; }

int TkxPCStandardPainter::GetTextTabHeight() {
  TkxCanvas* canvas = Canvas();
  canvas->SetFont(ParentControl()->Font());
  // "Zg" has both a tall letter and a descender, so the height does not depend on the captions.
  // With 13-pixel text this gives 21; 16-pixel images without a border raise it to 22.
  int h = canvas->TextHeight("Zg") + 8;
  TkxPCImageList* images = ParentControl()->ImageList();
  if (images->BaseImages())
    h = std::max(h, images->Height() + 2 * ParentControl()->ImageBorder() + 6);
  return h;
}

int TkxPCStandardPainter::CalculateTabNormalHeight() {
  int h = std::max(GetTextTabHeight(), GetMinTabHeight());
  const int th = ParentControl()->TabHeight();
  // TabHeight can raise the height but not lower it: with a computed height of 21, a setting of 15
  // or 0 still gives 21, and 30 gives 30.
  if (th >= GetMinTabHeight() && th > h) h = th;
  return h;
}

int TkxPCStandardPainter::GetMinTabNormalWidth() {
  // With no image border, a 16-pixel image needs 12 + 22 = 34 and the base of 42 wins; a 32-pixel
  // image needs 12 + 38 = 50.
  return std::max(GetMinTabWidthBase(), 12 + ImagePart(6));
}

int TkxPCStandardPainter::CalculateTabNormalWidth(TkxTab* ATab) {
  // A positive TabWidth wins outright, even below the minimum width. Otherwise room for an image
  // is counted whenever the image list has a width, whether or not this tab shows an image: a
  // 16-pixel image and a 50-pixel caption give 22 + 12 + 50 = 84.
  if (ParentControl()->TabWidth() > 0) return ParentControl()->TabWidth();
  int w = ImagePart(GetImageTextDistance()) + 12;
  if (!ATab->DisplayCaption().empty()) {
    TkxCanvas* canvas = Canvas();
    canvas->SetFont(ParentControl()->Font());
    w += canvas->TextWidth(ATab->DisplayCaption());
  }
  return std::max(w, GetMinTabNormalWidth());
}

void TkxPCStandardPainter::GetTabsSpacing(TPoint& P) {
  const int s = StandardStyle();
  P = TPoint(kTabsSpacing[s][0], kTabsSpacing[s][1]);
}

bool TkxPCStandardPainter::IsTabPressedLook(int AVisibleIndex) {
  // The test for a negative index keeps -1 from matching a main tab index of -1.
  return AVisibleIndex >= 0 && AVisibleIndex == ParentControl()->MainTabVisibleIndex();
}

void TkxPCStandardPainter::GetImageMargins(int AVisibleIndex, TRect& R) {
  const int* m = kImageMargins[StandardStyle()][IsTabPressedLook(AVisibleIndex) ? 1 : 0];
  R = TRect(m[0], m[1], m[2], m[3]);
}

void TkxPCStandardPainter::GetTextMargins(int AVisibleIndex, TRect& R) {
  const int* m = kTextMargins[StandardStyle()][IsTabPressedLook(AVisibleIndex) ? 1 : 0];
  R = TRect(m[0], m[1], m[2], m[3]);
  if (PainterClass()->IsActiveRowAdjacentToPage()) {
    const int code = GetDrawingOrientation(AVisibleIndex);
    // The pixel is added before CalculateTabContentLayout swaps top and bottom for these same
    // codes. For code 10 in style 0, top 1 and bottom -1 become 1 and 0 here, then 0 and 1 after
    // the swap.
    if (code == 5 || code == 7 || code == 10) ++R.Bottom;
  }
}

void TkxPCStandardPainter::GetTextIndents(int AVisibleIndex, TPoint& P) {
  const int* i = kTextIndents[StandardStyle()][IsTabPressedLook(AVisibleIndex) ? 1 : 0];
  P = TPoint(i[0], i[1]);
}

void TkxPCStandardPainter::GetShortTextIndents(int AVisibleIndex, TPoint& P) {
  const int* i = kShortTextIndents[StandardStyle()][IsTabPressedLook(AVisibleIndex) ? 1 : 0];
  P = TPoint(i[0], i[1]);
}

// ---------------------------------------------------------------------------
// The tabs area and the navigator

int TkxPCStandardPainter::GetNavigatorButtonLength(TkxPCNavigatorButton AButton) {
  if (AButton != nbGoDialog) return 20;
  return IsHorizontalTabs() ? 12 : 13;
}

int TkxPCStandardPainter::GetNavigatorLength(TkxPCNavigatorButtons AButtons) {
  // The base lengths of all three buttons add up to 52 with horizontal tabs (20 + 20 + 12). The
  // start offset and the distance between buttons, both 0 here, are not part of the sum, although
  // CalculateNavigatorButtonRects adds them. A painter that returns other values must allow for
  // them here too, or its buttons run past the reserved strip.
  int len = 0;
  for (int b = 0; b < 3; ++b) {
    const auto nb = static_cast<TkxPCNavigatorButton>(b);
    if (AButtons.Contains(nb)) len += GetNavigatorButtonLength(nb);
  }
  return len;
}

void TkxPCStandardPainter::CreateNavigatorButtonList(TkxPCNavigatorButtons AButtons) {
  buttons_.clear();
  const TkxPCNavigatorPosition np = ParentControl()->NavigatorPosition();
  // The go button goes on the side facing the tabs: first when the navigator sits at the right or
  // bottom end, last otherwise. List order is placement order, and the rectangles stay empty until
  // CalculateNavigatorButtonRects fills them.
  const bool goFirst = IsHorizontalTabs() ? (np == npRightTop || np == npRightBottom)
                                          : (np == npLeftBottom || np == npRightBottom);
  auto add = [&](TkxPCNavigatorButton B) {
    if (AButtons.Contains(B)) buttons_.push_back({B, TRect(0, 0, 0, 0)});
  };
  if (goFirst) add(nbGoDialog);
  add(nbTopLeft);
  add(nbBottomRight);
  if (!goFirst) add(nbGoDialog);
}

TPoint TkxPCStandardPainter::CalculateNavigatorOrigin(TkxPCNavigatorButtons AButtons) {
  TkxCustomTabControl* c = ParentControl();
  const TkxPCNavigatorPosition np = c->NavigatorPosition();
  const int len = GetNavigatorLength(AButtons);
  if (IsHorizontalTabs()) {
    // A navigator at the right end is placed so that it finishes at the control's edge: in a
    // control 300 wide, 52 pixels of buttons start at 248.
    const int x = (np == npRightTop || np == npRightBottom) ? c->Width() - len : 0;
    const int y = c->TabPosition() == tpTop ? 0 : c->Height() - GetNavigatorButtonThickness();
    return TPoint(x, y);
  }
  const int y = (np == npLeftBottom || np == npRightBottom) ? c->Height() - len : 0;
  const int x = c->TabPosition() == tpLeft ? 0 : c->Width() - GetNavigatorButtonThickness();
  return TPoint(x, y);
}

void TkxPCStandardPainter::CalculateNavigatorButtonRects(TkxPCNavigatorButtons AButtons) {
  CreateNavigatorButtonList(AButtons);
  origin_ = CalculateNavigatorOrigin(AButtons);
  const bool horizontal = IsHorizontalTabs();
  const int thickness = GetNavigatorButtonThickness();
  // Walks along the strip, giving each button its length. From an origin of 248 with all three
  // buttons, the go button takes 248 to 260 and the others 260 to 280 and 280 to 300, so the far
  // corner is at 300.
  int along = (horizontal ? origin_.X : origin_.Y) + GetNavigatorStartOffset();
  for (TNavigatorButtonInfo& info : buttons_) {
    const int len = GetNavigatorButtonLength(info.Button);
    info.Bounds = horizontal ? TRect(along, origin_.Y, along + len, origin_.Y + thickness)
                             : TRect(origin_.X, along, origin_.X + thickness, along + len);
    along += len + GetNavigatorButtonsDistance();
  }
  // The loop adds a distance after the last button too, which is taken back here. An empty list
  // added none, hence the test.
  if (!buttons_.empty()) along -= GetNavigatorButtonsDistance();
  farCorner_ =
      horizontal ? TPoint(along, origin_.Y + thickness) : TPoint(origin_.X + thickness, along);
}

void TkxPCStandardPainter::CalculateTabsRegion(TkxPCNavigatorButtons AButtons,
                                               TkxPCTabsAreaMetrics& AMetrics) {
  TkxCustomTabControl* c = ParentControl();
  const TkxPCNavigatorPosition np = c->NavigatorPosition();
  const int len = GetNavigatorLength(AButtons);
  TRect bounds(0, 0, c->Width(), c->Height());
  if (IsHorizontalTabs()) {
    // The tabs get what the navigator leaves: 300 wide less 52 is a line of 248, and Bounds loses
    // the same 52 pixels at the navigator's end.
    AMetrics.LineLength = c->Width() - len;
    if (np == npRightTop || np == npRightBottom)
      bounds.Right -= len;
    else
      bounds.Left += len;
  } else {
    AMetrics.LineLength = c->Height() - len;
    if (np == npLeftBottom || np == npRightBottom)
      bounds.Bottom -= len;
    else
      bounds.Top += len;
  }
  AMetrics.Bounds = bounds;
  AMetrics.StartCorner = bounds;
  AMetrics.TopLeftOffset = 0;
  AMetrics.BottomRightOffset = 0;
  TPoint spacing;
  GetTabsSpacing(spacing);
  AMetrics.Gap = spacing.Y;
  // Refreshes the stored rectangles for the same set of buttons, so that hit testing and painting
  // agree with the strip just reserved.
  CalculateNavigatorButtonRects(AButtons);
}

bool TkxPCStandardPainter::GetNavigatorButtonAt(int X, int Y, TkxPCNavigatorButton& AButton) {
  for (const TNavigatorButtonInfo& info : buttons_) {
    const TRect& r = info.Bounds;
    // Right and bottom are exclusive, so a point on a shared edge belongs to the following button
    // alone. On a miss AButton keeps its old value.
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) {
      AButton = info.Button;
      return true;
    }
  }
  return false;
}

void TkxPCStandardPainter::GetGoButtonBounds(TRect& R) {
  // The result stays empty when the go button is not in the list.
  R = TRect(0, 0, 0, 0);
  for (const TNavigatorButtonInfo& info : buttons_)
    if (info.Button == nbGoDialog) R = info.Bounds;
}

void TkxPCStandardPainter::DrawNavigatorButtons() {
  TkxCanvas* canvas = Canvas();
  for (const TNavigatorButtonInfo& info : buttons_) {
    // A failed push skips the button whole, so PopClipRect runs just for pushes that succeeded.
    if (!PushClipRect(info.Bounds)) continue;
    DrawNavigatorButton(info.Button, info.Bounds);
    PopClipRect();
    canvas->ExcludeClipRect(info.Bounds);
  }
}

void TkxPCStandardPainter::DrawNavigatorButton(TkxPCNavigatorButton AButton, const TRect& R) {
  TkxCanvas* canvas = Canvas();
  TkxCustomTabControl* c = ParentControl();
  const TkxPCNavigatorButtonState state = c->NavigatorButtonState(AButton);
  const bool pressed = state == nbsPressed;
  kxPCDrawBevelFrame(canvas, R, pressed);
  canvas->SetBrushColor(clBtnFace);
  canvas->FillRect(TRect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2));
  // The glyph: 0 up, 1 down, 2 left, 3 right.
  const bool horizontal = IsHorizontalTabs();
  // The direction also serves as the column of arrowOrigin, whose pressed row lies one pixel
  // further right and down.
  const int dir = kxPCNavigatorArrowDirection(AButton, horizontal);
  static constexpr TPoint arrowOrigin[2][4] = {{{5, 7}, {5, 7}, {6, 5}, {8, 5}},
                                               {{6, 8}, {6, 8}, {7, 6}, {9, 6}}};
  TPoint o;
  int size;
  // The go button is 12 by 20 or 20 by 13, so it has a smaller arrow and an origin for each
  // orientation. This arrow does not move while pressed.
  if (AButton == nbGoDialog) {
    o = horizontal ? TPoint(3, 8) : TPoint(6, 4);
    size = 4;
  } else {
    o = arrowOrigin[pressed ? 1 : 0][dir];
    size = 5;
  }
  auto glyph = [&](int dx, int dy, TColor color) {
    kxPCDrawNavigatorArrow(canvas, TPoint(R.Left + o.X + dx, R.Top + o.Y + dy), dir, size, color);
  };
  // A disabled control shows its buttons as disabled, whatever state each reports.
  if (c->Enabled() && state != nbsDisabled) {
    glyph(0, 0, state == nbsHotTrack ? ParentInfo()->HotTrackColor() : clBtnText);
  } else {
    // The light copy goes first, one pixel lower and to the right, and the shadow copy on top
    // leaves just its rim visible. In the opposite order the light copy would cover the dark one.
    glyph(1, 1, clBtnHighlight);
    glyph(0, 0, clBtnShadow);
  }
}

// ---------------------------------------------------------------------------
// Page rectangles and repainting

void TkxPCStandardPainter::GetPageFrameRect(TRect& R) {
  TkxCustomTabControl* c = ParentControl();
  R = TRect(0, 0, c->Width(), c->Height());
  kxPCExcludeTabRows(c, IsHorizontalTabs(), R, 0, 0);
}

void TkxPCStandardPainter::RepaintButton(TkxPCNavigatorButton AButton, TkxPCNavigatorButtonState) {
  for (const TNavigatorButtonInfo& info : buttons_)
    if (info.Button == AButton) ParentControl()->InvalidateRect(info.Bounds, false);
}

void TkxPCStandardPainter::RepaintNavigator() {
  if (buttons_.empty()) return;
  // A single rectangle from the origin to the far corner covers the buttons and any distance
  // between them.
  ParentControl()->InvalidateRect(TRect(origin_.X, origin_.Y, farCorner_.X, farCorner_.Y), false);
}

void TkxPCStandardPainter::RepaintTab(int AVisibleIndex, TkxPCTabPropertyChanged) {
  TkxCustomTabControl* c = ParentControl();
  if (AVisibleIndex < 0 || AVisibleIndex >= c->VisibleTabList()->Count()) return;
  // DrawTabImageAndText reuses the rotated caption without checking its text or colours, so it has
  // to be dropped here, or the repaint would show the old look.
  if (c->IsVerticalText()) c->VisibleTabList()->GetTab(AVisibleIndex)->FreeRotatedCaption();
  c->InvalidateRect(c->GetTabVisibleRect(AVisibleIndex), false);
}

void TkxPCStandardPainter::RepaintTabsArea() {
  TkxCustomTabControl* c = ParentControl();
  if (c->TopRowCount() > 0) c->InvalidateRect(c->TopOrLeftPartRect(), false);
  if (c->RowCount() - c->TopRowCount() > 0) c->InvalidateRect(c->BottomOrRightPartRect(), false);
}

// ---------------------------------------------------------------------------
// Painting

void TkxPCStandardPainter::Paint() {
  TkxCustomTabControl* c = ParentControl();
  if (!c->HideTabs()) {
    PrepareDrawing();
    DrawNavigatorButtons();
    DrawTabs();
  }
  // Comes after the tabs because its border reaches two pixels into the rows of tabs; the tabs
  // have left the clip by then, so they stay in front of it.
  DrawFrame();
  TkxCanvas* canvas = Canvas();
  // The fill is given the whole control but lands only where the earlier steps left the clip open.
  // Anything drawn without being excluded would be painted over here.
  const TRect all(0, 0, c->Width(), c->Height());
  if (IsNativePainting()) {
    const RECT rc = all;
    DrawThemeParentBackground(c->Handle(), canvas->Handle(), &rc);
  } else {
    canvas->SetBrushColor(c->Color());
    canvas->FillRect(all);
  }
}

void TkxPCStandardPainter::DrawTabs() {
  TkxCustomTabControl* c = ParentControl();
  const int count = c->VisibleTabList()->Count();
  if (c->RowCount() <= 0 || count == 0) return;
  // Several lines show every visible tab, a single line just the scrolled range. The limits keep
  // the indexes inside the list, for example when the first visible tab is -1.
  const int from = c->MultiLine() ? 0 : std::max(c->FirstVisibleTab(), 0);
  const int to = c->MultiLine() ? count - 1 : std::min(c->LastVisibleTab(), count - 1);
  for (int i = from; i <= to; ++i) DrawTab(i);
}

void TkxPCStandardPainter::GetTabPaintRect(int AVisibleIndex, TRect& R, bool& AUseClipRect) {
  R = ParentControl()->GetTabVisibleRect(AVisibleIndex);
  AUseClipRect = true;
}

void TkxPCStandardPainter::DrawTab(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  TRect r;
  bool useClip = true;
  GetTabPaintRect(AVisibleIndex, r, useClip);
  if (r.IsEmpty() || !PushClipRect(r, useClip)) return;
  try {
    bool defaultDraw = true;
    TkxTab* tab = c->VisibleTabList()->GetTab(AVisibleIndex);
    // A handler that clears defaultDraw takes over the tab completely: neither layout nor shape is
    // run, but the tab's area still leaves the clip below.
    if (c->OwnerDraw() && c->OnDrawTab) c->OnDrawTab(c, tab, defaultDraw);
    if (defaultDraw) {
      // Must precede the layout, which, like the text drawing, chooses its coordinates by whether
      // the tab has a work bitmap.
      if (IsNativePainting()) PrepareThemedTab(AVisibleIndex);
      CalculateTabContentLayout(AVisibleIndex);
      Canvas()->Font()->SetColor(c->Font()->Color());
      DrawTabImageAndText(GetTabColor(AVisibleIndex));
      DrawTabShape(AVisibleIndex);
    }
  } catch (...) {
    // Restores the clip before passing the exception on, so that a throwing event handler cannot
    // leave a pushed clip behind.
    PopClipRect();
    throw;
  }
  PopClipRect();
  // Excluded after the pop, so that it applies to the clip used by the tabs, frame and background
  // still to come.
  Canvas()->ExcludeClipRect(r);
}

void TkxPCStandardPainter::CalculateTabContentLayout(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  TkxCanvas* canvas = Canvas();
  canvas->SetFont(c->Font());
  TkxTab* tab = c->VisibleTabList()->GetTab(AVisibleIndex);
  // A themed tab is laid out upright on its work bitmap, its text horizontal.
  TBitmap* work = tab->WorkBitmap;
  const TRect full =
      work ? TRect(0, 0, work->Width(), work->Height()) : c->GetTabFullRect(AVisibleIndex);
  const int direction = work ? 0 : c->TextDirection();
  const bool vertical = direction != 0;
  // Along and across in the tab's own terms.
  const int alongStart = vertical ? full.Top : full.Left;
  const int alongLength = vertical ? full.Height() : full.Width();
  const int acrossStart = vertical ? full.Left : full.Top;
  const int acrossLength = vertical ? full.Width() : full.Height();
  TkxPCImageList* images = c->ImageList();
  const bool hasImages = images->Width() > 0;
  const bool hasImage = hasImages && c->GetTabImageIndex(tab->Index()) >= 0;
  // The image itself is not turned: with vertical text its height runs along the tab and its width
  // across.
  const int imgAlong = vertical ? images->Height() : images->Width();
  const int imgAcross = vertical ? images->Width() : images->Height();
  TRect im, tm;
  GetImageMargins(AVisibleIndex, im);
  GetTextMargins(AVisibleIndex, tm);
  if (hasImages) tm.Left += c->ImageBorder();
  const int code = GetDrawingOrientation(AVisibleIndex);
  if (PainterClass()->IsActiveRowAdjacentToPage() && (code == 5 || code == 7 || code == 10)) {
    // For code 5 drawn directly, the text direction is 2, so the swap below undoes this one. On a
    // work bitmap the direction counts as 0 and this swap stands.
    std::swap(im.Top, im.Bottom);
    std::swap(tm.Top, tm.Bottom);
  }
  if (direction == 2) {
    std::swap(im.Top, im.Bottom);
    std::swap(tm.Top, tm.Bottom);
  }
  const int textHeight = canvas->TextHeight("Zg");
  const int imageAcross =
      acrossStart + im.Top + (acrossLength - im.Top - im.Bottom - imgAcross) / 2;
  const int textAcross =
      acrossStart + tm.Top + (acrossLength - tm.Top - tm.Bottom - textHeight) / 2;

  TPoint indents;
  GetTextIndents(AVisibleIndex, indents);
  // Room is reserved for every tab once the list has images, even for a tab without one.
  // DrawTabImageAndText relies on the empty ImageRect to know that there is nothing to draw.
  const int imagePart = hasImages ? imgAlong + GetImageTextDistance() + 2 * c->ImageBorder() : 0;
  if (canvas->TextWidth(tab->DisplayCaption()) > alongLength - indents.X - indents.Y - imagePart)
    GetShortTextIndents(AVisibleIndex, indents);
  const int available = alongLength - indents.X - indents.Y;
  DrawnText = tab->Caption().empty()
                  ? AnsiString()
                  : kxPCShortenCaption(canvas, tab->Caption(), available - imagePart);
  const bool shortened = DrawnText != tab->Caption();
  const int textLength = canvas->TextWidth(kxPCDisplayCaption(DrawnText));
  // A whole caption is centred together with its image part; a shortened one starts at the leading
  // indent. For a length of 100, indents of 2 and 2, an image part of 22 and text of 50, the block
  // starts at 2 + (96 - 22 - 50) / 2 = 14 and the text at 36, ending at 86 with 14 pixels left
  // over.
  int block = indents.X;
  if (!shortened) block += (available - imagePart - textLength) / 2;
  // Turns an offset from the start of the reading direction into a control coordinate. In a tab
  // 100 long, a 16-pixel image at offset 14 begins at 14 normally, but at 100 - 14 - 16 = 70 for
  // direction 1.
  auto along = [&](int AOffset, int ALength) {
    // Bottom-to-top text runs from the tab's far end.
    return direction == 1 ? alongStart + alongLength - AOffset - ALength : alongStart + AOffset;
  };
  auto rect = [&](int AAlong, int AAcross, int ALen, int AThick) {
    return vertical ? TRect(AAcross, AAlong, AAcross + AThick, AAlong + ALen)
                    : TRect(AAlong, AAcross, AAlong + ALen, AAcross + AThick);
  };
  ImageRect =
      hasImage ? rect(along(block + c->ImageBorder(), imgAlong), imageAcross, imgAlong, imgAcross)
               : TRect(0, 0, 0, 0);
  TextRect = DrawnText.empty()
                 ? TRect(0, 0, 0, 0)
                 : rect(along(block + imagePart, textLength), textAcross, textLength, textHeight);
  CurrentTab = AVisibleIndex;
}

TColor TkxPCStandardPainter::GetThemedTextColor(int AVisibleIndex, TColor ADefault) {
  int part = 0, state = 0;
  GetTabThemeParts(AVisibleIndex, part, state);
  COLORREF color;
  if (FAILED(GetThemeColor(GetThemeHandle(totTab), part, state, kTmtTextColor, &color)))
    return ADefault;
  return static_cast<TColor>(color);
}

void TkxPCStandardPainter::DrawTabImageAndText(TColor ABkColor) {
  TkxCustomTabControl* c = ParentControl();
  TkxCanvas* canvas = Canvas();
  TkxTab* tab = c->VisibleTabList()->GetTab(CurrentTab);
  // A themed tab draws straight onto its work bitmap, which covers the whole tab.
  TBitmap* work = tab->WorkBitmap;
  if (!ImageRect.IsEmpty()) {
    c->ImageList()->Draw(work ? work->Canvas() : canvas->Canvas(), ImageRect.Left, ImageRect.Top,
                         c->GetTabImageIndex(tab->Index()), tab->Enabled(), ABkColor,
                         work != nullptr);
    // Keeps the tab shape, drawn afterwards, from covering the image. A work bitmap is a separate
    // surface, so the control's clip is left alone.
    if (!work) canvas->ExcludeClipRect(ImageRect);
  }
  if (TextRect.IsEmpty()) return;
  // Hot beats highlighted, and highlighted beats the plain font colour; with native painting a hot
  // tab changes colour only if HotTrack is on. OnDrawTabEx runs last and can still change the
  // font, whose colour is read again when an enabled caption is drawn.
  TColor color = c->Font()->Color();
  if (tab->IsHot() && (!IsNativePainting() || c->HotTrack()))
    color = ParentInfo()->HotTrackColor();
  else if (tab->Highlighted())
    color = work ? GetThemedTextColor(CurrentTab, color) : clHighlightText;
  TFont* font = canvas->Font();
  font->SetColor(color);
  if (c->OnDrawTabEx) c->OnDrawTabEx(c, tab, font);
  auto drawText = [&](TCanvas* ACanvas, const TRect& R) {
    ACanvas->SetFont(font);
    HDC dc = ACanvas->Handle();
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    auto out = [&](int dx, int dy, TColor col) {
      SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(col)));
      RECT rr{R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy};
      // DrawnText still holds its '&' marks; without DT_NOPREFIX, DrawText turns them into
      // underlines.
      DrawTextA(dc, DrawnText.c_str(), static_cast<int>(DrawnText.size()), &rr,
                DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    };
    if (tab->Enabled()) {
      out(0, 0, font->Color());
    } else {
      out(1, 1, clBtnHighlight);
      out(0, 0, clBtnShadow);
    }
    SetBkMode(dc, oldMode);
  };
  if (work) {
    drawText(work->Canvas(), TextRect);
    return;
  }
  const bool vertical = c->TextDirection() != 0;
  // The caption is first drawn horizontally, so width and height trade places for vertical text: a
  // TextRect 13 wide and 60 tall needs a 60 by 13 bitmap, which becomes 13 by 60 once rotated.
  const int w = vertical ? TextRect.Height() : TextRect.Width();
  const int h = vertical ? TextRect.Width() : TextRect.Height();
  TBitmap* cached = vertical ? tab->RotatedCaption : nullptr;
  TBitmap* b = cached;
  if (!b) {
    b = Create<TBitmap>();
    if (vertical) b->SetPixelFormat(pf32bit);
    b->SetSize(w, h);
    TCanvas* bc = b->Canvas();
    bc->Brush()->Assign(canvas->Brush());
    bc->Pen()->Assign(canvas->Pen());
    bc->Brush()->SetColor(ABkColor);
    // The bitmap needs the tab's own background, because it is copied as a full rectangle and that
    // area then leaves the clip, where DrawTabShape can no longer fill it.
    bc->FillRect(TRect(0, 0, w, h));
    drawText(bc, TRect(0, 0, w, h));
    if (vertical) {
      kxPCRotateBitmap(b, c->TextDirection() == 1 ? 1 : 2);
      // The tab keeps the rotated bitmap for later paints, until RepaintTab drops it.
      tab->RotatedCaption = b;
    }
  }
  canvas->Draw(TextRect.Left, TextRect.Top, b);
  // Only the horizontal bitmap is temporary. Freeing a vertical one would leave the tab's
  // RotatedCaption pointing at a destroyed object.
  if (!vertical) b->Free();
  canvas->ExcludeClipRect(TextRect);
}

void TkxPCStandardPainter::DrawFrame() {
  TkxCustomTabControl* c = ParentControl();
  TRect r;
  GetPageFrameRect(r);
  if (r.IsEmpty()) return;
  TkxCanvas* canvas = Canvas();
  canvas->SetBrushColor(c->Color());
  canvas->FillRect(r);
  // The border lies outside the page rectangle. With top rows ending at 22 in a 300 by 200
  // control, the page is (0, 22, 300, 200) and the border (-2, 20, 302, 202), so just its top edge
  // falls inside the control.
  const TRect g(r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2);
  canvas->DrawSideFrame(g, clBtnHighlight, cl3DDkShadow);
  canvas->DrawSideFrame(TRect(g.Left + 1, g.Top + 1, g.Right - 1, g.Bottom - 1), cl3DLight,
                        clBtnShadow);
  canvas->ExcludeClipRect(g);
}

void TkxPCStandardPainter::DrawFocusMark(int AVisibleIndex, const TRect& R) {
  TkxCustomTabControl* c = ParentControl();
  TkxTab* tab = c->VisibleTabList()->GetTab(AVisibleIndex);
  // The mark appears on one tab at most: the main one, and only while it is enabled and the
  // control has the focus.
  if (!tab->Enabled() || AVisibleIndex != c->MainTabVisibleIndex() || !c->Focused()) return;
  if (!PushClipRect(c->GetTabVisibleRect(AVisibleIndex))) return;
  Canvas()->DrawFocusRect(TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
  PopClipRect();
}

KL_CLASS_IMPL(TkxPCStandardPainter)
