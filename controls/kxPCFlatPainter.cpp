/*
 * Measures and paints tabs that lie flat on bands of a lightened face colour, with an outline on
 * the active tab alone. The sizes, margins, spacing and tab region given here feed the control's
 * layout, whose rectangles the drawing methods read back through GetTabFullRect. Painting goes
 * front to back: DrawTabs draws a row's tabs and separators first and fills the band behind them
 * last, with the clip region keeping finished pixels. The band colour is cached and shared by all
 * painters, so kxPCComputeFlatLightColor has to run before painting and again after the system
 * colours change.
 */
#include "kxPCFlatPainter.h"

#include <algorithm>

namespace {

struct FlatPainterUnitState {
  // Until kxPCComputeFlatLightColor has run, the band colour is plain white, not a shade of
  // clBtnFace.
  TColor light = static_cast<TColor>(0xFFFFFF);
};

// The function-local static is built on first use, so the colour can be asked for even while other
// units are still initialising their globals.
FlatPainterUnitState& FlatUnitState() {
  static FlatPainterUnitState state;
  return state;
}

bool IsFlatHorizontal(TkxTabPosition P) { return P == tpTop || P == tpBottom; }

}  // namespace

TColor kxPCLightenedFace(TColor AFace) {
  // A system colour such as clBtnFace is an index, not a colour; ColorToRGB resolves it so that
  // the channels can be read.
  const COLORREF c = ColorToRGB(AFace);
  // The cap keeps a bright channel from overflowing: 192 becomes 212, while 240 becomes 255 and
  // not 260.
  auto up = [](int v) { return std::min(v + 20, 255); };
  return static_cast<TColor>(RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c))));
}

void kxPCComputeFlatLightColor() { FlatUnitState().light = kxPCLightenedFace(clBtnFace); }

TColor kxPCFlatLightColor() { return FlatUnitState().light; }

// ---------------------------------------------------------------------------
// Sizes and content

int TkxPCFlatPainter::CalculateTabNormalHeight() {
  // The control's TabHeight can raise this height but never lower it. With a text height of 18, a
  // TabHeight of 30 gives 26, a TabHeight of 20 gives 16 and is ignored, and so is 0, which gives
  // -4.
  int h = std::max(GetTextTabHeight(), GetMinTabHeight());
  const int th = ParentControl()->TabHeight() - 4;
  if (th >= GetMinTabHeight() && th > h) h = th;
  return h;
}

// CalculateTabNormalWidth uses this value twice: as the floor of a measured width and as the least
// TabWidth it accepts.
int TkxPCFlatPainter::GetMinTabNormalWidth() {
  const int part = ImagePart(16);
  return part > 0 ? part : 12;
}

int TkxPCFlatPainter::CalculateTabNormalWidth(TkxTab* ATab) {
  const int minWidth = GetMinTabNormalWidth();
  // A TabWidth that is large enough fixes the width of every tab; a smaller one, 0 included, means
  // that each tab is measured by its content.
  if (ParentControl()->TabWidth() >= minWidth) return ParentControl()->TabWidth();
  int w = ImagePart(4);
  const AnsiString caption = ATab->DisplayCaption();
  if (caption.empty()) {
    w += 12;
  } else {
    TkxCanvas* canvas = Canvas();
    // TextWidth measures in the canvas's current font, so the control's font has to be set first.
    canvas->SetFont(ParentControl()->Font());
    // The 9 pixels equal the active tab's text margins, 6 on the left and 3 on the right, so a
    // caption doesn't get tighter when its tab is activated.
    w += canvas->TextWidth(caption) + 9;
  }
  return std::max(w, minWidth);
}

void TkxPCFlatPainter::GetImageMargins(int AVisibleIndex, TRect& R) {
  // The active tab's extra pixel makes up for GetTabExpansion, which moves its left edge out by
  // one.
  R = TRect(IsActive(AVisibleIndex) ? 3 : 2, 0, 0, 0);
}

void TkxPCFlatPainter::GetTextMargins(int AVisibleIndex, TRect& R) {
  const bool active = IsActive(AVisibleIndex);
  R = TRect(active ? 6 : 5, 2, 3, -1);
  // With images both cases come to 7: 6 + 1 for the active tab, 5 + 2 for the others.
  if (ParentControl()->ImageList()->Width() > 0) R.Left += active ? 1 : 2;
}

void TkxPCFlatPainter::GetTextIndents(int AVisibleIndex, TPoint& P) {
  P = IsActive(AVisibleIndex) ? TPoint(3, 3) : TPoint(2, 2);
}

void TkxPCFlatPainter::GetShortTextIndents(int AVisibleIndex, TPoint& P) {
  GetTextIndents(AVisibleIndex, P);
}

void TkxPCFlatPainter::GetTabsSpacing(TPoint& P) {
  // The layout swaps the two values for rotated tabs, so both cases mean 1 pixel between
  // neighbours in a row and 6 between rows. The 1 is filled by the separator, the 6 by the two
  // bands that reach 3 pixels beyond their rows.
  P = ParentControl()->Rotate() ? TPoint(6, 1) : TPoint(1, 6);
}

void TkxPCFlatPainter::GetTabExpansion(int AVisibleIndex, TRect& R) {
  // Growing by 1 on each side lets the active tab's outline cover the gaps to its neighbours,
  // which is why DrawTabs leaves out the separators there.
  R = IsActive(AVisibleIndex) ? TRect(-1, -1, 1, 1) : TRect(0, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// Navigator

int TkxPCFlatPainter::GetNavigatorLength(TkxPCNavigatorButtons AButtons) {
  int count = 0;
  for (int b = 0; b < 3; ++b)
    if (AButtons.Contains(static_cast<TkxPCNavigatorButton>(b))) ++count;
  // Each button takes 13 pixels plus a gap of 4. Three buttons give 49: 39 for the buttons, 8 for
  // the two gaps and 2 over, one of which is the start offset. No buttons must give 0, since
  // CalculateTabsRegion subtracts the result from the line.
  return count > 0 ? 17 * count - 2 : 0;
}

TPoint TkxPCFlatPainter::CalculateNavigatorOrigin(TkxPCNavigatorButtons AButtons) {
  TkxCustomTabControl* c = ParentControl();
  const TkxPCNavigatorPosition np = c->NavigatorPosition();
  const int len = GetNavigatorLength(AButtons);
  if (IsHorizontalTabs()) {
    const int x = (np == npRightTop || np == npRightBottom) ? c->Width() - len : 0;
    // The 19 is the button's 13 plus the same 6 pixels of distance that the top side uses.
    return TPoint(x, c->TabPosition() == tpTop ? 6 : c->Height() - 19);
  }
  const int y = (np == npLeftBottom || np == npRightBottom) ? c->Height() - len : 0;
  return TPoint(c->TabPosition() == tpLeft ? 6 : c->Width() - 19, y);
}

void TkxPCFlatPainter::DrawNavigatorButton(TkxPCNavigatorButton AButton, const TRect& R) {
  TkxCanvas* canvas = Canvas();
  TkxCustomTabControl* c = ParentControl();
  const TkxPCNavigatorButtonState state = c->NavigatorButtonState(AButton);
  const bool pressed = state == nbsPressed;
  // A hot or pressed button gets a bevel, and its face is filled one pixel inside so that the
  // frame survives. In the other states the fill has the band's colour and the button shows as a
  // bare glyph.
  if (pressed || state == nbsHotTrack) {
    kxPCDrawBevelFrame(canvas, R, pressed, true);
    canvas->SetBrushColor(clBtnFace);
    canvas->FillRect(TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
  } else {
    canvas->SetBrushColor(kxPCFlatLightColor());
    canvas->FillRect(R);
  }
  // The glyph: 0 up, 1 down, 2 left, 3 right; shapes as the standard navigator.
  const bool horizontal = IsHorizontalTabs();
  const int dir = kxPCNavigatorArrowDirection(AButton, horizontal);
  static constexpr TPoint arrowOrigin[4] = {{2, 5}, {2, 3}, {5, 2}, {3, 2}};
  TPoint o;
  int size;
  // The go button's glyph is one size smaller and moves down a pixel while pressed; the arrows
  // stay in place.
  if (AButton == nbGoDialog) {
    o = TPoint(3, pressed ? 5 : 4);
    size = 4;
  } else {
    o = arrowOrigin[dir];
    size = 5;
  }
  auto glyph = [&](int dx, int dy, TColor color) {
    kxPCDrawNavigatorArrow(canvas, TPoint(R.Left + o.X + dx, R.Top + o.Y + dy), dir, size, color);
  };
  const TColor silver = static_cast<TColor>(0xC0C0C0);
  // A disabled glyph looks engraved: the highlight copy, shifted by one pixel, has to come first
  // so that the shadow copy lies over it. In a disabled control both copies are silver.
  if (state == nbsDisabled) {
    glyph(1, 1, c->Enabled() ? clBtnHighlight : silver);
    glyph(0, 0, c->Enabled() ? clBtnShadow : silver);
  } else {
    glyph(0, 0, !c->Enabled() ? silver : pressed ? clBtnHighlight : clBtnText);
  }
}

// ---------------------------------------------------------------------------
// Tabs area and page

void TkxPCFlatPainter::CalculateTabsRegion(TkxPCNavigatorButtons AButtons,
                                           TkxPCTabsAreaMetrics& AMetrics) {
  // The inherited calculation runs first because the assignments below replace its results.
  TkxPCStandardPainter::CalculateTabsRegion(AButtons, AMetrics);
  TkxCustomTabControl* c = ParentControl();
  const TkxTabPosition tp = c->TabPosition();
  const bool horizontal = IsFlatHorizontal(tp);
  const int W = c->Width(), H = c->Height();
  // The start corner keeps 6 pixels free at both ends of the line and 3 on the tab side. The
  // growth widens the bounds by the pixel that the active tab expands, so that its outline isn't
  // clipped.
  TRect sc;
  TRect grow;
  switch (tp) {
    case tpTop:
      sc = TRect(6, 3, W - 6, H);
      grow = TRect(-1, -1, 1, 0);
      break;
    case tpBottom:
      sc = TRect(6, 0, W - 6, H - 3);
      grow = TRect(-1, 0, 1, 1);
      break;
    case tpLeft:
      sc = TRect(3, 6, W, H - 6);
      grow = TRect(-1, -1, 0, 1);
      break;
    default:
      sc = TRect(0, 6, W - 3, H - 6);
      grow = TRect(0, -1, 1, 1);
      break;
  }
  const int len = GetNavigatorLength(AButtons);
  const TkxPCNavigatorPosition np = c->NavigatorPosition();
  const bool navAtStart =
      horizontal ? (np == npLeftTop || np == npLeftBottom) : (np == npLeftTop || np == npRightTop);
  // The conditional picks the edge to move, so the tabs give way to the navigator at whichever end
  // it stands. With top tabs, a width of 300 and three buttons at the right, the corner runs from
  // 6 to 245 and LineLength is 300 - 49 - 12 = 239, the same span.
  if (horizontal)
    (navAtStart ? sc.Left : sc.Right) += navAtStart ? len : -len;
  else
    (navAtStart ? sc.Top : sc.Bottom) += navAtStart ? len : -len;
  AMetrics.LineLength = (horizontal ? W : H) - len - 12;
  AMetrics.StartCorner = sc;
  AMetrics.Bounds =
      TRect(sc.Left + grow.Left, sc.Top + grow.Top, sc.Right + grow.Right, sc.Bottom + grow.Bottom);
  // CalculateRowPositions adds these offsets to the edge of the row area that faces the page,
  // which makes room there for the active tab's expansion.
  AMetrics.TopLeftOffset = (tp == tpTop || tp == tpLeft) ? 1 : 0;
  AMetrics.BottomRightOffset = (tp == tpBottom || tp == tpRight) ? -1 : 0;
  AMetrics.Gap = 5;
}

void TkxPCFlatPainter::GetPageFrameRect(TRect& R) {
  TkxCustomTabControl* c = ParentControl();
  const TkxTabPosition tp = c->TabPosition();
  const bool horizontal = IsFlatHorizontal(tp);
  const bool topLeftTabs = tp == tpTop || tp == tpLeft;
  R = TRect(0, 0, c->Width(), c->Height());
  kxPCExcludeTabRows(c, horizontal, R, topLeftTabs ? 2 : 5, topLeftTabs ? 5 : 2);
  // When the tab rows need more room than the control has, the page shrinks to an empty rectangle
  // instead of an inverted one.
  R.Right = std::max(R.Right, R.Left);
  R.Bottom = std::max(R.Bottom, R.Top);
}

void TkxPCFlatPainter::DrawFrame() {
  TRect r;
  GetPageFrameRect(r);
  TkxCanvas* canvas = Canvas();
  canvas->SetBrushColor(ParentControl()->Color());
  canvas->FillRect(r);
  // With the page out of the clip region, whatever is painted later can't touch it.
  canvas->ExcludeClipRect(r);
}

TColor TkxPCFlatPainter::GetTabColor(int AVisibleIndex) {
  TkxTab* tab = ParentControl()->VisibleTabList()->GetTab(AVisibleIndex);
  // Highlighting wins over being active, so a highlighted active tab still shows clHighlight. The
  // other inactive tabs take the band's colour and melt into it.
  if (tab->Highlighted()) return clHighlight;
  if (IsActive(AVisibleIndex)) return clBtnFace;
  return kxPCFlatLightColor();
}

// ---------------------------------------------------------------------------
// Tabs

void TkxPCFlatPainter::DrawTabs() {
  TkxCustomTabControl* c = ParentControl();
  TkxVisibleTabList* list = c->VisibleTabList();
  const int count = list->Count();
  if (c->RowCount() <= 0 || count == 0) return;
  // A single line paints just its scrolled-in tabs; the clamps cover a first index of -1 and a
  // last index beyond the list.
  const int from = c->MultiLine() ? 0 : std::max(c->FirstVisibleTab(), 0);
  const int to = c->MultiLine() ? count - 1 : std::min(c->LastVisibleTab(), count - 1);
  const TkxTabPosition tp = c->TabPosition();
  const bool horizontal = IsFlatHorizontal(tp);
  const bool reversed = c->IsReverseOrder();
  TkxCanvas* canvas = Canvas();
  const TRect control(0, 0, c->Width(), c->Height());
  int i = from;
  // Each pass handles one row, found as a stretch of neighbours with equal DisplayedRow. This
  // relies on the layout keeping a row's tabs next to each other in visible order.
  while (i <= to) {
    const int row = list->GetTab(i)->DisplayedRow;
    int last = i;
    while (last + 1 <= to && list->GetTab(last + 1)->DisplayedRow == row) ++last;
    // The row's extent across, from its tabs.
    int across0 = 0, across1 = 0;
    for (int k = i; k <= last; ++k) {
      const TRect r = c->GetTabFullRect(k);
      const int a0 = horizontal ? r.Top : r.Left, a1 = horizontal ? r.Bottom : r.Right;
      // The tabs of a row can differ by the active tab's expansion: tabs from 20 to 40 and an
      // active one from 19 to 41 give 19 to 41.
      across0 = k == i ? a0 : std::min(across0, a0);
      across1 = k == i ? a1 : std::max(across1, a1);
    }
    if (PushClipRect(control)) {
      for (int k = i; k <= last; ++k) {
        DrawTab(k);
        // No separator follows the row's last tab, and none stands beside the active tab, whose
        // outline takes that pixel.
        if (k == last || IsActive(k) || IsActive(k + 1)) continue;
        const TRect r = c->GetTabFullRect(k);
        // The separator is as long as the tab but shifted one pixel away from the page.
        TRect s;
        switch (tp) {
          case tpTop:
            s = TRect(0, r.Top - 1, 0, r.Bottom - 1);
            break;
          case tpBottom:
            s = TRect(0, r.Top + 1, 0, r.Bottom + 1);
            break;
          case tpLeft:
            s = TRect(r.Left - 1, 0, r.Right - 1, 0);
            break;
          default:
            s = TRect(r.Left + 1, 0, r.Right + 1, 0);
            break;
        }
        if (horizontal) {
          // In reverse order the next tab lies before this one, so the gap is on the other side.
          s.Left = reversed ? r.Left - 1 : r.Right;
          s.Right = s.Left + 1;
        } else {
          s.Top = reversed ? r.Top - 1 : r.Bottom;
          s.Bottom = s.Top + 1;
        }
        canvas->SetBrushColor(clBtnFace);
        canvas->FillRect(s);
        // Taken out of the clip here because the band is filled over the whole row afterwards;
        // DrawTab's tabs need the same protection.
        canvas->ExcludeClipRect(s);
      }
      // The band along the whole side, across the row widened by 3.
      const TRect band = horizontal ? TRect(0, across0 - 3, c->Width(), across1 + 3)
                                    : TRect(across0 - 3, 0, across1 + 3, c->Height());
      canvas->SetBrushColor(kxPCFlatLightColor());
      canvas->FillRect(band);
      const TColor edge = (tp == tpTop || tp == tpLeft) ? static_cast<TColor>(0xFFFFFF) : clBtnText;
      // On the page side the band ends in a one-pixel line and a two-pixel strip of face colour.
      // As the band reaches 3 pixels past the row, the line touches the tabs' outer edge: a row
      // ending at 41 gets the line at 41 and the strip at 42 and 43.
      TRect face, line;
      switch (tp) {
        case tpTop:
          face = TRect(band.Left, band.Bottom - 2, band.Right, band.Bottom);
          line = TRect(band.Left, band.Bottom - 3, band.Right, band.Bottom - 2);
          break;
        case tpBottom:
          face = TRect(band.Left, band.Top, band.Right, band.Top + 2);
          line = TRect(band.Left, band.Top + 2, band.Right, band.Top + 3);
          break;
        case tpLeft:
          face = TRect(band.Right - 2, band.Top, band.Right, band.Bottom);
          line = TRect(band.Right - 3, band.Top, band.Right - 2, band.Bottom);
          break;
        default:
          face = TRect(band.Left, band.Top, band.Left + 2, band.Bottom);
          line = TRect(band.Left + 2, band.Top, band.Left + 3, band.Bottom);
          break;
      }
      canvas->SetBrushColor(clBtnFace);
      canvas->FillRect(face);
      canvas->SetBrushColor(edge);
      canvas->FillRect(line);
      PopClipRect();
      // Excluded after PopClipRect so that it holds for the following rows too. Where two bands
      // overlap, the row painted first keeps its pixels.
      canvas->ExcludeClipRect(band);
    }
    i = last + 1;
  }
}

void TkxPCFlatPainter::DrawTabShape(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  TkxCanvas* canvas = Canvas();
  const TRect f = c->GetTabFullRect(AVisibleIndex);
  const TColor color = GetTabColor(AVisibleIndex);
  const bool active = IsActive(AVisibleIndex);
  // The active tab's fill leaves out the one-pixel ring that its outline is drawn on.
  const TRect inside = active ? TRect(f.Left + 1, f.Top + 1, f.Right - 1, f.Bottom - 1) : f;
  canvas->SetBrushColor(color);
  canvas->FillRect(inside);
  if (active) {
    const int L = f.Left, T = f.Top, R = f.Right, B = f.Bottom;
    // Walks from point to point one pixel at a time and sets both ends, so corners have no gaps; a
    // list with a single point sets that one pixel.
    auto line = [&](std::initializer_list<TPoint> pts, TColor C) {
      const TPoint* p = pts.begin();
      canvas->SetPixel(p->X, p->Y, C);
      for (size_t i = 1; i < pts.size(); ++i) {
        TPoint a = p[i - 1];
        const TPoint b = p[i];
        while (a.X != b.X || a.Y != b.Y) {
          a.X += (b.X > a.X) - (b.X < a.X);
          a.Y += (b.Y > a.Y) - (b.Y < a.Y);
          canvas->SetPixel(a.X, a.Y, C);
        }
      }
    };
    const TColor white = static_cast<TColor>(0xFFFFFF);
    // Light edges lie at the top and left, dark ones at the bottom and right. The edge facing the
    // page is drawn in the tab's own colour, so the active tab seems to open into the page.
    switch (c->PositionKind(AVisibleIndex)) {
      case 0:
        line({{L, B - 1}, {L, T}, {R - 1, T}}, white);
        line({{R - 1, T + 1}, {R - 1, B - 1}}, clBtnText);
        line({{L + 1, B - 1}, {R - 2, B - 1}}, color);
        break;
      case 1:
        line({{L, B - 1}, {L, T + 1}}, white);
        line({{L, T}}, clBtnText);
        line({{L + 1, B - 1}, {R - 1, B - 1}, {R - 1, T}}, clBtnText);
        line({{L + 1, T}, {R - 2, T}}, color);
        break;
      case 2:
        line({{L, B - 1}, {L, T}, {R - 1, T}}, white);
        line({{L + 1, B - 1}, {R - 1, B - 1}}, clBtnText);
        line({{R - 1, T + 1}, {R - 1, B - 2}}, color);
        break;
      default:
        line({{L + 1, T}, {R - 1, T}}, white);
        line({{L, T}}, clBtnText);
        line({{L, B - 1}, {R - 1, B - 1}, {R - 1, T + 1}}, clBtnText);
        line({{L, T + 1}, {L, B - 2}}, color);
        break;
    }
  }
  // The focus rectangle starts from the unexpanded area, so it stays in place when the tab becomes
  // active or inactive.
  TRect m = inside;
  switch (c->TabPosition()) {
    case tpTop:
      m = TRect(m.Left - 1, m.Top - 1, m.Right, m.Bottom + 2);
      break;
    case tpBottom:
      m = TRect(m.Left, m.Top - 1, m.Right, m.Bottom);
      break;
    case tpLeft:
      m = TRect(m.Left - 1, m.Top - 1, m.Right + 2, m.Bottom);
      break;
    case tpRight:
      m = TRect(m.Left - 2, m.Top, m.Right, m.Bottom);
      break;
  }
  DrawFocusMark(AVisibleIndex, m);
}

void TkxPCFlatPainter::RepaintTab(int AVisibleIndex, TkxPCTabPropertyChanged AKind) {
  TkxCustomTabControl* c = ParentControl();
  if (AVisibleIndex < 0 || AVisibleIndex >= c->VisibleTabList()->Count()) return;
  // A tab that has just lost its active state gets its outline replaced by separators outside its
  // own rectangle, and rows may have moved, so the whole part on its side is invalidated.
  if (AKind == tpcIsMainTab && !IsActive(AVisibleIndex)) {
    const int kind = c->PositionKind(AVisibleIndex);
    c->InvalidateRect(kind == 0 || kind == 2 ? c->TopOrLeftPartRect() : c->BottomOrRightPartRect(),
                      false);
    return;
  }
  TkxPCStandardPainter::RepaintTab(AVisibleIndex, AKind);
}

KL_CLASS_IMPL(TkxPCFlatPainter)
