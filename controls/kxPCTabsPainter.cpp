/*
 * Paints the classic three-dimensional tabs, or the theme's tabs, pane and spin buttons while
 * IsNativePainting holds. The classic shape is worked out once in the coordinates of a top tab and
 * mapped to the other sides. A themed tab passes through its WorkBitmap: Paint first builds an
 * off-screen background, PrepareThemedTab draws the tab upright on the bitmap and turns it for its
 * content, and DrawTabShape turns it to its final place, copies it to the canvas and frees it. The
 * active tab overlaps the page by one pixel, which the paint rectangles and the invalidated areas
 * have to include.
 */
#include "kxPCTabsPainter.h"

#include <algorithm>

#include "Bitmaps.h"
#include "kxThemeManager.h"

namespace {

bool IsTabsHorizontal(TkxTabPosition P) { return P == tpTop || P == tpBottom; }

// Theme parts and states of the spin class.
constexpr int kSpinUp = 1, kSpinDown = 2, kSpinUpHorz = 3, kSpinDownHorz = 4;
// Normal, pressed, hot, disabled navigator buttons.
constexpr int kSpinStates[4] = {1, 3, 2, 4};
// The spin theme's true size of a part.
constexpr int kThemeSizeTrue = 1;
// The thickness of the themed navigator buttons and the length of those that scroll; also the
// fallback length for nbGoDialog.
constexpr int kThemedButtonSize = 17;

// The turn that brings an upright themed tab to where its content is drawn
// (before), and the turn from there to the tab's place (after), by drawing
// orientation code: 1 counter-clockwise, 2 clockwise, 3 half, 0 none.
int TurnBeforeContent(int ACode) {
  // The two turns add up in groups of three codes: 1 to 3 give no turn, 4 to 6 a quarter
  // counter-clockwise, 7 to 9 a quarter clockwise, 10 to 12 a half. Code 5, for example, is a half
  // turn here and a clockwise one afterwards, together one counter-clockwise quarter.
  switch (ACode) {
    case 2:
    case 9:
    case 12:
      return 2;
    case 3:
    case 6:
    case 11:
      return 1;
    case 5:
    case 7:
    case 10:
      return 3;
    default:
      return 0;
  }
}

int TurnAfterContent(int ACode) {
  // Each case belongs to its partner in TurnBeforeContent. Changing one table alone alters the sum
  // and leaves the tab turned the wrong way.
  switch (ACode) {
    case 2:
    case 4:
    case 7:
    case 11:
      return 1;
    case 3:
    case 5:
    case 8:
    case 12:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

void TkxPCTabsPainter::GetTabExpansion(int AVisibleIndex, TRect& R) {
  TkxCustomTabControl* c = ParentControl();
  // R holds offsets for the four edges, not a place on the control; all zeros means no growth.
  R = TRect(0, 0, 0, 0);
  // A negative index is turned away first, so it cannot count as active even if
  // MainTabVisibleIndex gives the same value.
  if (AVisibleIndex < 0 || AVisibleIndex != c->MainTabVisibleIndex()) return;
  switch (c->PositionKind(AVisibleIndex)) {
    case 0:
      // Two pixels along the row on both sides and at the outer edge, one toward the page. Applied
      // to a tab at (10, 2, 60, 20) this gives (8, 0, 62, 21). The other kinds are the same shape
      // turned or mirrored.
      R = TRect(-2, -2, 2, 1);
      break;
    case 1:
      R = TRect(-2, -1, 2, 2);
      break;
    case 2:
      R = TRect(-2, -2, 1, 2);
      break;
    default:
      R = TRect(-1, -2, 2, 2);
      break;
  }
}

void TkxPCTabsPainter::GetTextMargins(int AVisibleIndex, TRect& R) {
  TkxPCStandardPainter::GetTextMargins(AVisibleIndex, R);
  if (AVisibleIndex == ParentControl()->MainTabVisibleIndex() && ImagePart(0) == 0) R.Left += 2;
}

TColor TkxPCTabsPainter::GetTabColor(int AVisibleIndex) {
  TkxTab* tab = ParentControl()->VisibleTabList()->GetTab(AVisibleIndex);
  // A disabled tab keeps clBtnFace even when highlighted.
  return tab->Enabled() && tab->Highlighted() ? clHighlight : clBtnFace;
}

void TkxPCTabsPainter::GetTabPaintRect(int AVisibleIndex, TRect& R, bool& AUseClipRect) {
  TkxCustomTabControl* c = ParentControl();
  R = c->GetTabVisibleRect(AVisibleIndex);
  AUseClipRect = true;
  if (AVisibleIndex != c->MainTabVisibleIndex()) return;
  // Adds the pixel on the page side. ThemedTabRect adds the same one, and DrawTabShape draws the
  // classic tab's opening there, so the three must change together.
  switch (c->PositionKind(AVisibleIndex)) {
    case 0:
      ++R.Bottom;
      break;
    case 1:
      --R.Top;
      break;
    case 2:
      ++R.Right;
      break;
    default:
      --R.Left;
      break;
  }
  AUseClipRect = false;
}

void TkxPCTabsPainter::DrawTabs() {
  TkxCustomTabControl* c = ParentControl();
  const int count = c->VisibleTabList()->Count();
  if (c->RowCount() <= 0 || count == 0) return;
  // A single line draws just the tabs scrolled into view; max and min keep the range within the
  // list.
  const int from = c->MultiLine() ? 0 : std::max(c->FirstVisibleTab(), 0);
  const int to = c->MultiLine() ? count - 1 : std::min(c->LastVisibleTab(), count - 1);
  const int active = c->MainTabVisibleIndex();
  // The active tab may be scrolled out of view or absent. It is then not drawn, and the loop below
  // takes the whole range.
  const bool activeShown = active >= from && active <= to;
  if (activeShown) DrawTab(active);
  for (int i = from; i <= to; ++i)
    if (!activeShown || i != active) DrawTab(i);
}

void TkxPCTabsPainter::CalculateTabsRegion(TkxPCNavigatorButtons AButtons,
                                           TkxPCTabsAreaMetrics& AMetrics) {
  // The base goes first, because the start corner, line length, offsets and gap it leaves are
  // replaced below.
  TkxPCStandardPainter::CalculateTabsRegion(AButtons, AMetrics);
  TkxCustomTabControl* c = ParentControl();
  const TkxTabPosition tp = c->TabPosition();
  const bool horizontal = IsTabsHorizontal(tp);
  // Starts as the whole control. The outer edge then moves in by 2 pixels, the room into which the
  // active tab grows outward.
  TRect sc(0, 0, c->Width(), c->Height());
  switch (tp) {
    case tpTop:
      sc.Top += 2;
      break;
    case tpBottom:
      sc.Bottom -= 2;
      break;
    case tpLeft:
      sc.Left += 2;
      break;
    case tpRight:
      sc.Right -= 2;
      break;
  }
  const int side = horizontal ? c->Width() : c->Height();
  int nearEdge = 0;
  if (c->MultiLine()) {
    // Leaves 2 pixels at each end of a row: a side of 200 gives rows of 196.
    nearEdge = 2;
    AMetrics.LineLength = side - 4;
  } else {
    const int len = GetNavigatorLength(AButtons);
    const TkxPCNavigatorPosition np = c->NavigatorPosition();
    const bool navAtStart = horizontal ? (np == npLeftTop || np == npLeftBottom)
                                       : (np == npLeftTop || np == npRightTop);
    // The 2 spare pixels lie where the tabs begin. With a side of 200 and a navigator of 34 at the
    // start, tabs in normal order run from 36 to 200. In reversed order they run from 34 to 198,
    // which leaves the spare pixels at the far end.
    nearEdge = (navAtStart ? len : 0) + (c->IsReverseOrder() ? 0 : 2);
    AMetrics.LineLength = side - len - 2;
  }
  (horizontal ? sc.Left : sc.Top) = nearEdge;
  AMetrics.StartCorner = sc;
  AMetrics.TopLeftOffset = (tp == tpTop || tp == tpLeft) ? 1 : 0;
  AMetrics.BottomRightOffset = (tp == tpBottom || tp == tpRight) ? -1 : 0;
  AMetrics.Gap = 0;
}

void TkxPCTabsPainter::GetPageFrameRect(TRect& R) {
  TkxCustomTabControl* c = ParentControl();
  const TkxTabPosition tp = c->TabPosition();
  const bool horizontal = IsTabsHorizontal(tp);
  const bool topLeftTabs = tp == tpTop || tp == tpLeft;
  // The area inside a border of 2 pixels. Paint, DrawFrame and GetPageClientRect add these 2
  // pixels back to find the outer bounds of the themed pane.
  R = TRect(2, 2, c->Width() - 2, c->Height() - 2);
  kxPCExcludeTabRows(c, horizontal, R, topLeftTabs ? 1 : 2, topLeftTabs ? 2 : 1);
  // Keeps the rectangle from turning inside out when the tab rows leave no room for a page.
  R.Right = std::max(R.Right, R.Left);
  R.Bottom = std::max(R.Bottom, R.Top);
}

TRect TkxPCTabsPainter::RowSideArea(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  const int kind = c->PositionKind(AVisibleIndex);
  // Kinds 0 and 2 have their outer edge at the top or left, kinds 1 and 3 at the bottom or right.
  return kind == 0 || kind == 2 ? c->TopOrLeftPartRect() : c->BottomOrRightPartRect();
}

void TkxPCTabsPainter::RepaintTab(int AVisibleIndex, TkxPCTabPropertyChanged AKind) {
  TkxCustomTabControl* c = ParentControl();
  // An index outside the list is ignored, so callers may pass the index of a tab that is not
  // visible.
  if (AVisibleIndex < 0 || AVisibleIndex >= c->VisibleTabList()->Count()) return;
  // The old active tab's larger shape may reach into its neighbours.
  if (AKind == tpcIsMainTab && AVisibleIndex != c->MainTabVisibleIndex()) {
    c->InvalidateRect(RowSideArea(AVisibleIndex), false);
    return;
  }
  TkxPCStandardPainter::RepaintTab(AVisibleIndex, AKind);
}

void TkxPCTabsPainter::RepaintTabsArea() {
  TkxPCStandardPainter::RepaintTabsArea();
  TkxCustomTabControl* c = ParentControl();
  if (c->MultiLine()) return;
  const TRect& a = c->TopOrLeftPartRect();
  const TRect& b = c->BottomOrRightPartRect();
  switch (c->TabPosition()) {
    case tpTop:
      // The row of pixels just past the tab area, where the active tab opens into the page. For an
      // area of (0, 0, 200, 22) it is (0, 22, 200, 23). Without it a change of the active tab
      // would leave the old opening on the page's edge.
      c->InvalidateRect(TRect(a.Left, a.Bottom, a.Right, a.Bottom + 1), false);
      break;
    case tpBottom:
      c->InvalidateRect(TRect(b.Left, b.Top - 1, b.Right, b.Top), false);
      break;
    case tpLeft:
      c->InvalidateRect(TRect(a.Right, a.Top, a.Right + 1, a.Bottom), false);
      break;
    case tpRight:
      c->InvalidateRect(TRect(b.Left - 1, b.Top, b.Left, b.Bottom), false);
      break;
  }
}

void TkxPCTabsPainter::GetTabThemeParts(int AVisibleIndex, int& APartId, int& AStateId) {
  TkxCustomTabControl* c = ParentControl();
  TkxVisibleTabList* list = c->VisibleTabList();
  const int count = list->Count();
  const int row = list->GetTab(AVisibleIndex)->DisplayedRow;
  // Widens from the tab to both ends of its row. This relies on the tabs of one row standing next
  // to each other in the list.
  int rowFirst = AVisibleIndex, rowLast = AVisibleIndex;
  while (rowFirst > 0 && list->GetTab(rowFirst - 1)->DisplayedRow == row) --rowFirst;
  while (rowLast + 1 < count && list->GetTab(rowLast + 1)->DisplayedRow == row) ++rowLast;
  // Only stretched rows reach the far edge, so there each row has a right-edge tab; otherwise just
  // the last tab of all can be one.
  const bool stretched = c->MultiLine() && !c->RaggedRight();
  const int lastOfAll = c->MultiLine() ? count - 1 : std::min(c->LastVisibleTab(), count - 1);
  const bool first = AVisibleIndex == rowFirst;
  const bool last = AVisibleIndex == (stretched ? rowLast : lastOfAll);
  TkxTab* tab = list->GetTab(AVisibleIndex);
  const bool active = AVisibleIndex == c->MainTabVisibleIndex();
  // Edge parts: left edge, item, right edge; the active tab uses the top-item set.
  const int leftEdge = active ? 6 : 2, item = active ? 5 : 1, rightEdge = active ? 7 : 3;
  // The first place wins over the last, so a tab alone in its row gets the left edge. With three
  // tabs in a single line, the parts are 6, 1, 3 when the first is active and 2, 1, 5 when the
  // third is: an active last tab takes the plain item unless rows are stretched.
  if (first)
    APartId = leftEdge;
  else if (last && !(active && !stretched))
    APartId = rightEdge;
  else
    APartId = item;
  // Active wins over hot.
  AStateId = active ? 3 : (tab->IsHot() ? 2 : 1);
}

void TkxPCTabsPainter::DrawTabShape(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  TkxCanvas* canvas = Canvas();
  TkxTab* tab = c->VisibleTabList()->GetTab(AVisibleIndex);
  // A work bitmap means that PrepareThemedTab has run for this tab. The pointer is cleared at
  // once, as this method now owns the bitmap and the clean-up in Paint would otherwise free it a
  // second time.
  if (TBitmap* work = tab->WorkBitmap) {
    tab->WorkBitmap = nullptr;
    try {
      // The second part of the turn; the content has been drawn between the two.
      const int turn = TurnAfterContent(GetDrawingOrientation(AVisibleIndex));
      if (turn) kxPCRotateBitmap(work, turn);
      const TRect r = ThemedTabRect(AVisibleIndex);
      canvas->Draw(r.Left, r.Top, work);
      DrawFocusMark(AVisibleIndex, TRect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2));
    } catch (...) {
      work->Free();
      throw;
    }
    work->Free();
    return;
  }
  const TRect f = c->GetTabFullRect(AVisibleIndex);
  const int kind = c->PositionKind(AVisibleIndex);
  const bool active = AVisibleIndex == c->MainTabVisibleIndex();
  const bool vertical = kind >= 2;
  // Local coordinates of a top tab: u along the row, v from the outer edge toward the page.
  const int W = vertical ? f.Height() : f.Width();
  const int D = vertical ? f.Width() : f.Height();
  // For kind 1 and f = (10, 100, 60, 120), (0, 0) becomes (10, 119) and (0, 20) becomes (10, 99),
  // one pixel above the tab and so within the page. A v equal to D is thus the overlap with the
  // page for each kind.
  auto map = [&](int u, int v) -> TPoint {
    switch (kind) {
      case 0:
        return TPoint(f.Left + u, f.Top + v);
      case 1:
        return TPoint(f.Left + u, f.Bottom - 1 - v);
      case 2:
        return TPoint(f.Left + v, f.Top + u);
      default:
        return TPoint(f.Right - 1 - v, f.Top + u);
    }
  };
  auto rect = [&](int u0, int v0, int u1, int v1) {
    // The end values are exclusive, so the last pixel is mapped instead and 1 is added after
    // sorting, because mirrored kinds swap the corners. With the kind 1 tab above, (2, 2, 48, 18)
    // becomes (12, 102, 58, 118).
    const TPoint a = map(u0, v0), b = map(u1 - 1, v1 - 1);
    return TRect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1,
                 std::max(a.Y, b.Y) + 1);
  };
  auto pixel = [&](int u, int v, TColor C) {
    const TPoint p = map(u, v);
    canvas->SetPixel(p.X, p.Y, C);
  };
  // A polyline of straight or diagonal steps, end points included.
  auto line = [&](std::initializer_list<TPoint> pts, TColor C) {
    // The list needs at least one point, since the first is read without a test.
    const TPoint* p = pts.begin();
    pixel(p->X, p->Y, C);
    for (size_t i = 1; i < pts.size(); ++i) {
      TPoint a = p[i - 1];
      const TPoint b = p[i];
      while (a.X != b.X || a.Y != b.Y) {
        // Moves by at most one pixel on each axis, so (0, 2) to (2, 0) passes through (1, 1).
        a.X += (b.X > a.X) - (b.X < a.X);
        a.Y += (b.Y > a.Y) - (b.Y < a.Y);
        pixel(a.X, a.Y, C);
      }
    }
  };

  // 1. The content rectangle.
  const int contentEnd = D - 2 + (active ? 2 : 0);
  // These tests are needed because rect sorts its corners: an empty range would come out as a
  // small filled area. The content ends 2 pixels before the page for an inactive tab and at D for
  // the active one.
  if (W > 4 && contentEnd > 2) {
    canvas->SetBrushColor(GetTabColor(AVisibleIndex));
    canvas->FillRect(rect(2, 2, W - 2, contentEnd));
  }
  // 2. The focus mark of the active tab; the lower ground of an inactive one.
  if (active) {
    DrawFocusMark(AVisibleIndex, rect(2, 2, W - 2, contentEnd - 1));
  } else if (W > 4) {
    canvas->SetBrushColor(c->Color());
    canvas->FillRect(rect(2, contentEnd, W - 2, contentEnd + 2));
  }
  // 3. The edges.
  const int B = D, R = W;
  // The light pair runs up the near side, cuts the corner diagonally and follows the outer edge up
  // to R - 3. The dark pair takes the last two columns, which is why the light lines stop there.
  line({{0, B - 1}, {0, 2}, {2, 0}, {R - 3, 0}}, clBtnHighlight);
  line({{1, B - 1}, {1, 2}, {2, 1}, {R - 3, 1}}, cl3DLight);
  line({{R - 1, B - 1}, {R - 1, 2}, {R - 2, 1}}, cl3DDkShadow);
  line({{R - 2, B - 1}, {R - 2, 2}}, clBtnShadow);
  // 4. The active tab opens into the page.
  if (active) {
    // This row, v = B, lies just past the full rectangle, on the border of the page.
    const int start = vertical ? f.Top : f.Left;
    const int end = vertical ? f.Bottom : f.Right;
    const int limit = vertical ? c->Height() : c->Width();
    // A tab that starts at the control's edge continues the border's outer highlight; elsewhere
    // the pixel only joins the tab's own edge.
    pixel(0, B, start == 0 ? clBtnHighlight : cl3DLight);
    pixel(1, B, cl3DLight);
    // A tab that ends at the control's far edge keeps the two dark border columns. For any other
    // tab the face colour runs on to R - 1.
    if (end == limit) {
      line({{2, B}, {R - 3, B}}, clBtnFace);
      pixel(R - 2, B, clBtnShadow);
      pixel(R - 1, B, cl3DDkShadow);
    } else {
      line({{2, B}, {R - 1, B}}, clBtnFace);
    }
  }
  // 5. The rounded corners.
  pixel(0, 1, clBtnFace);
  pixel(0, 0, clBtnFace);
  pixel(1, 0, clBtnFace);
  pixel(R - 2, 0, clBtnFace);
  pixel(R - 1, 0, clBtnFace);
  pixel(R - 1, 1, clBtnFace);
}

// ---------------------------------------------------------------------------
// Native drawing

TkxPCTabsPainter::~TkxPCTabsPainter() { FreeOffscreenImage(); }

bool TkxPCTabsPainter::IsNativePainting() {
  TkxCustomTabControl* c = ParentControl();
  // The look and feel is tested for null before it is used. The answer is worked out anew on each
  // call, so nothing here needs resetting when the style changes.
  return !c->IsDestroying() && c->LookAndFeel() && c->LookAndFeel()->NativeStyle() &&
         IsThemingAvailable(ThemeClassBit(totTab));
}

void TkxPCTabsPainter::FreeOffscreenImage() {
  if (offscreenDC_) {
    // GDI does not delete a bitmap that is still selected, so the old object goes back in first.
    // Clearing the handles at the end lets Paint and the destructor both call this without harm.
    SelectObject(offscreenDC_, offscreenOld_);
    DeleteDC(offscreenDC_);
  }
  if (offscreenBitmap_) DeleteObject(offscreenBitmap_);
  offscreenDC_ = nullptr;
  offscreenBitmap_ = nullptr;
  offscreenOld_ = nullptr;
}

void TkxPCTabsPainter::DrawThemedPart(HTHEME ATheme, HDC DC, int APart, int AState,
                                      const TRect& R) {
  const RECT rc = R;
  if (IsThemeBackgroundPartiallyTransparent(ATheme, APart, AState))
    DrawThemeParentBackground(ParentControl()->Handle(), DC, &rc);
  DrawThemeBackground(ATheme, DC, APart, AState, &rc, nullptr);
}

void TkxPCTabsPainter::Paint() {
  if (!IsNativePainting()) {
    TkxPCStandardPainter::Paint();
    return;
  }
  TkxCustomTabControl* c = ParentControl();
  // A size of 0 would make GDI return a monochrome bitmap of one pixel, so at least 1 by 1 is
  // asked for.
  const int w = std::max(c->Width(), 1), h = std::max(c->Height(), 1);
  HDC dc = Canvas()->Handle();
  FreeOffscreenImage();
  offscreenDC_ = CreateCompatibleDC(dc);
  // Made from the control's own DC: a new memory DC holds a monochrome bitmap, and one compatible
  // with it would have no colours.
  offscreenBitmap_ = CreateCompatibleBitmap(dc, w, h);
  offscreenOld_ = SelectObject(offscreenDC_, offscreenBitmap_);
  try {
    // What the themed tabs of the top row stand on: the parent and the pane.
    const RECT all{0, 0, w, h};
    DrawThemeParentBackground(c->Handle(), offscreenDC_, &all);
    TRect frame;
    GetPageFrameRect(frame);
    // The page rectangle with its 2 border pixels added back, the same bounds that DrawFrame uses.
    const RECT pane{frame.Left - 2, frame.Top - 2, frame.Right + 2, frame.Bottom + 2};
    DrawThemeBackground(GetThemeHandle(totTab), offscreenDC_, kxTabPanePart, 0, &pane, nullptr);
    // Runs while offscreenDC_ is set, so that PrepareThemedTab can copy from the image.
    TkxPCStandardPainter::Paint();
  } catch (...) {
    FreeOffscreenImage();
    // Tabs prepared but not yet drawn still own a bitmap, which would leak once the exception
    // leaves here.
    for (int i = 0; i < c->Tabs()->Count(); ++i) FreeAndNil(c->Tabs()->Tabs(i)->WorkBitmap);
    throw;
  }
  FreeOffscreenImage();
}

TRect TkxPCTabsPainter::ThemedTabRect(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  // PrepareThemedTab takes the bitmap's size from this rectangle and DrawTabShape its place, so
  // both must use the same one.
  TRect r = c->GetTabFullRect(AVisibleIndex);
  if (AVisibleIndex != c->MainTabVisibleIndex()) return r;
  switch (c->PositionKind(AVisibleIndex)) {
    case 0:
      ++r.Bottom;
      break;
    case 1:
      --r.Top;
      break;
    case 2:
      ++r.Right;
      break;
    default:
      --r.Left;
      break;
  }
  return r;
}

void TkxPCTabsPainter::PrepareThemedTab(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  TkxTab* tab = c->VisibleTabList()->GetTab(AVisibleIndex);
  const TRect r = ThemedTabRect(AVisibleIndex);
  // The bitmap holds the tab as a top tab.
  const bool side = c->PositionKind(AVisibleIndex) >= 2;
  // A side tab 20 wide and 80 high gets a bitmap of 80 by 20, since the theme draws it upright.
  const int bw = side ? r.Height() : r.Width(), bh = side ? r.Width() : r.Height();
  // Drops a bitmap left by an earlier preparation that was not followed by drawing.
  FreeAndNil(tab->WorkBitmap);
  TBitmap* work = Create<TBitmap>();
  // Handed to the tab before anything is drawn, so that the handler in Paint can free it if a
  // later step throws.
  tab->WorkBitmap = work;
  work->SetPixelFormat(pf32bit);
  work->SetSize(bw, bh);
  TCanvas* wc = work->Canvas();
  // Only an upright top tab can take what lies below it from the off-screen image.
  if (c->TabPosition() != tpTop || (c->MultiLine() && c->ScrollOpposite()) || !offscreenDC_) {
    // The other cases stand on a plain colour, the parent's if there is one.
    wc->Brush()->SetColor(c->Parent() ? c->Parent()->Color() : c->Color());
    wc->FillRect(TRect(0, 0, bw, bh));
  } else {
    // The off-screen image has the control's coordinates, so the tab's position serves as the
    // source unchanged.
    BitBlt(wc->Handle(), 0, 0, bw, bh, offscreenDC_, r.Left, r.Top, SRCCOPY);
  }
  int part = 0, state = 0;
  GetTabThemeParts(AVisibleIndex, part, state);
  const RECT rc{0, 0, bw, bh};
  DrawThemeBackground(GetThemeHandle(totTab), wc->Handle(), part, state, &rc, nullptr);
  const int turn = TurnBeforeContent(GetDrawingOrientation(AVisibleIndex));
  // Only the first part of the turn; DrawTabShape makes the rest after the content is drawn.
  if (turn) kxPCRotateBitmap(work, turn);
}

void TkxPCTabsPainter::GetPageClientRect(TRect& R) {
  GetPageFrameRect(R);
  // Without a theme the client area is the frame rectangle itself.
  if (!IsNativePainting()) return;
  TkxCustomTabControl* c = ParentControl();
  const RECT bounds{R.Left - 2, R.Top - 2, R.Right + 2, R.Bottom + 2};
  RECT content = bounds;
  // Takes a DC of its own instead of the canvas, and must give it back before the result is used.
  HDC dc = GetDC(c->Handle());
  const HRESULT hr = GetThemeBackgroundContentRect(GetThemeHandle(totTab), dc, kxTabPanePart, 0,
                                                   &bounds, &content);
  ReleaseDC(c->Handle(), dc);
  // If the theme cannot answer, R keeps the frame rectangle from above.
  if (SUCCEEDED(hr)) R = TRect(content.left, content.top, content.right, content.bottom);
}

int TkxPCTabsPainter::GetNavigatorButtonThickness() {
  return IsNativePainting() ? kThemedButtonSize
                            : TkxPCStandardPainter::GetNavigatorButtonThickness();
}

int TkxPCTabsPainter::GetNavigatorButtonLength(TkxPCNavigatorButton AButton) {
  if (!IsNativePainting()) return TkxPCStandardPainter::GetNavigatorButtonLength(AButton);
  if (AButton != nbGoDialog) return kThemedButtonSize;
  SIZE size{0, 0};
  // Only nbGoDialog asks the theme for its width; a failure or a width of 0 falls back to the
  // fixed size.
  if (SUCCEEDED(GetThemePartSize(GetThemeHandle(totSpin), Canvas()->Handle(), kSpinDown, 1, nullptr,
                                 kThemeSizeTrue, &size)) &&
      size.cx > 0)
    return size.cx;
  return kThemedButtonSize;
}

void TkxPCTabsPainter::DrawNavigatorButton(TkxPCNavigatorButton AButton, const TRect& R) {
  // A null theme handle leads to the standard button as well, even while native painting is on.
  HTHEME theme = IsNativePainting() ? GetThemeHandle(totSpin) : nullptr;
  if (!theme) {
    TkxPCStandardPainter::DrawNavigatorButton(AButton, R);
    return;
  }
  TkxCustomTabControl* c = ParentControl();
  // Along a horizontal row nbTopLeft takes the down part and the other button the up part; along a
  // vertical one it is the other way round.
  int part;
  if (AButton == nbGoDialog)
    part = kSpinDown;
  else if (IsHorizontalTabs())
    part = AButton == nbTopLeft ? kSpinDownHorz : kSpinUpHorz;
  else
    part = AButton == nbTopLeft ? kSpinUp : kSpinDown;
  // The table is needed because the theme counts hot as 2 and pressed as 3, the reverse of the
  // navigator's order. A disabled control overrides the state of the button.
  const int state =
      c->Enabled() ? kSpinStates[c->NavigatorButtonState(AButton)] : kSpinStates[nbsDisabled];
  DrawThemedPart(theme, Canvas()->Handle(), part, state, R);
}

void TkxPCTabsPainter::DrawFrame() {
  if (!IsNativePainting()) {
    TkxPCStandardPainter::DrawFrame();
    return;
  }
  TRect r;
  GetPageFrameRect(r);
  // Without this test an empty page would still get a pane, because the 2 pixels added on each
  // side make it 4 pixels wide or high.
  if (r.IsEmpty()) return;
  const TRect g(r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2);
  DrawThemedPart(GetThemeHandle(totTab), Canvas()->Handle(), kxTabPanePart, 0, g);
  // Keeps what is painted afterwards on this canvas from covering the pane.
  Canvas()->ExcludeClipRect(g);
}

KL_CLASS_IMPL(TkxPCTabsPainter)
