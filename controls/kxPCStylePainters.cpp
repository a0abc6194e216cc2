/*
 * Draws tabs as push buttons, raised or flat, and adds the painter styles to the registry. The
 * common base settles the tab colour and the room around the page; the two styles below it draw
 * one tab at a time, ending with the focus mark on top of the fill. The flat style also paints a
 * groove into the gap before the neighbouring tab and then takes that gap out of the clip region,
 * so that painting which follows on the same canvas leaves the groove alone.
 */
#include "kxPCStylePainters.h"

#include <algorithm>

#include "kxPCFlatPainter.h"
#include "kxPCTabsPainter.h"

// ---------------------------------------------------------------------------
// TkxPCButtonedPainter

bool TkxPCButtonedPainter::IsTabPressedLook(int AVisibleIndex) {
  // The index must lie within the visible list, since the tab returned is used without a test.
  TkxTab* tab = ParentControl()->VisibleTabList()->GetTab(AVisibleIndex);
  return !tab->IsFocused() && (tab->IsPressed() || tab->Selected() || tab->IsMainTab());
}

TColor TkxPCButtonedPainter::GetTabColor(int AVisibleIndex) {
  TkxTab* tab = ParentControl()->VisibleTabList()->GetTab(AVisibleIndex);
  // The order sets the priority: a highlighted active tab gets clHighlight, not clBtnHighlight.
  if (tab->Highlighted()) return clHighlight;
  if (tab->IsMainTab()) return clBtnHighlight;
  return ParentControl()->Color();
}

void TkxPCButtonedPainter::GetPageFrameRect(TRect& R) {
  TkxPCStandardPainter::GetPageFrameRect(R);
  TkxCustomTabControl* c = ParentControl();
  // The extra gap faces the tabs, so it is left out when no row of tabs is there. With tabs on top
  // and ShowFrame set, the top edge moves by 2 + 2 = 4 pixels and the other three by 2.
  if (!c->HideTabs() && c->RowCount() > 0) {
    switch (c->TabPosition()) {
      case tpTop:
        R.Top += 2;
        break;
      case tpBottom:
        R.Bottom -= 2;
        break;
      case tpLeft:
        R.Left += 2;
        break;
      case tpRight:
        R.Right -= 2;
        break;
    }
  }
  if (c->ShowFrame()) R = TRect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
  // In a very small control the insets can cross over. Left 6 and Right 3 become 6 and 6, an empty
  // rectangle instead of one with negative width.
  R.Right = std::max(R.Right, R.Left);
  R.Bottom = std::max(R.Bottom, R.Top);
}

void TkxPCButtonedPainter::DrawFrame() {
  // GetPageFrameRect reserves the frame's 2 pixels under the same flag, so the two tests must stay
  // alike.
  if (ParentControl()->ShowFrame()) TkxPCStandardPainter::DrawFrame();
}

// ---------------------------------------------------------------------------
// TkxPCButtonsPainter

void TkxPCButtonsPainter::DrawTabShape(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  TkxTab* tab = c->VisibleTabList()->GetTab(AVisibleIndex);
  const TRect r = c->GetTabFullRect(AVisibleIndex);
  // Focus alone sinks the button here, although IsTabPressedLook answers false for a focused tab.
  const bool sunken = tab->IsPressed() || tab->Selected() || tab->IsMainTab() || tab->IsFocused();
  TkxCanvas* canvas = Canvas();
  // One pixel inside r: the second ring of the edge, and later the rectangle handed to the focus
  // mark.
  const TRect inner(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  if (sunken) {
    // Both rings take a dark colour first and a light one second; the raised look below swaps each
    // pair.
    canvas->DrawSideFrame(r, cl3DDkShadow, clBtnHighlight);
    canvas->DrawSideFrame(inner, clBtnShadow, cl3DLight);
  } else {
    canvas->DrawSideFrame(r, clBtnHighlight, cl3DDkShadow);
    canvas->DrawSideFrame(inner, cl3DLight, clBtnShadow);
  }
  canvas->SetBrushColor(GetTabColor(AVisibleIndex));
  // The fill starts 2 pixels in, so it does not paint over the two rings.
  canvas->FillRect(TRect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2));
  DrawFocusMark(AVisibleIndex, inner);
}

// ---------------------------------------------------------------------------
// TkxPCFlatButtonsPainter

bool kxPCNativeTabsAvailable(TkxLookAndFeel* ALookAndFeel) {
  // The null test comes first, so a missing look and feel simply gives false.
  return ALookAndFeel && ALookAndFeel->NativeStyle() && IsThemingAvailable(ThemeClassBit(totTab));
}

void TkxPCFlatButtonsPainter::DrawTabShape(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  TkxTab* tab = c->VisibleTabList()->GetTab(AVisibleIndex);
  const TRect r = c->GetTabFullRect(AVisibleIndex);
  TkxCanvas* canvas = Canvas();
  // The area to fill: the whole tab without a frame, 2 pixels less on each side within the bevel,
  // 1 less within the thin frame.
  TRect inside = r;
  // The same condition as IsTabPressedLook. A selected tab that has the focus therefore drops to
  // the next branch and gets the thin raised frame.
  if ((tab->IsPressed() || tab->Selected() || tab->IsMainTab()) && !tab->IsFocused()) {
    kxPCDrawBevelFrame(canvas, r, true);
    inside = TRect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
  } else if (tab->IsHot() || tab->IsFocused()) {
    // The light line stops at Bottom - 2 and Right - 2 because the dark line owns the last row and
    // column. GDI lines leave out their end point, so each is completed with SetPixel.
    const TPoint light[3] = {{r.Left, r.Bottom - 2}, {r.Left, r.Top}, {r.Right - 2, r.Top}};
    const TPoint dark[3] = {
        {r.Left, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1}, {r.Right - 1, r.Top}};
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->Polyline(light, 3);
    canvas->SetPixel(light[2].X, light[2].Y, clBtnHighlight);
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->Polyline(dark, 3);
    canvas->SetPixel(dark[2].X, dark[2].Y, clBtnShadow);
    inside = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  canvas->SetBrushColor(GetTabColor(AVisibleIndex));
  canvas->FillRect(inside);
  // Undoes one pixel of the inset. A focused tab has the thin frame with an inset of 1, so its
  // mark gets exactly r.
  DrawFocusMark(AVisibleIndex,
                TRect(inside.Left - 1, inside.Top - 1, inside.Right + 1, inside.Bottom + 1));
}

TRect TkxPCFlatButtonsPainter::GrooveGap(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  const TRect none(0, 0, 0, 0);
  const int count = c->VisibleTabList()->Count();
  // With a single line the tabs scroll, and the last one shown gets no groove after it.
  const int last = c->MultiLine() ? count - 1 : std::min(c->LastVisibleTab(), count - 1);
  TkxTab* tab = c->VisibleTabList()->GetTab(AVisibleIndex);
  const TRect r = c->GetTabFullRect(AVisibleIndex);
  const bool horizontal = c->TabPosition() == tpTop || c->TabPosition() == tpBottom;
  TPoint spacing;
  GetTabsSpacing(spacing);
  // The spacing is taken across the direction in which the neighbour lies, which Rotate turns by a
  // quarter.
  const int gap = c->Rotate() ? spacing.Y : spacing.X;
  bool neighbour = false;
  if (!c->Rotate()) {
    // Without Rotate the neighbour is the next tab in the list, unless a new row starts there.
    neighbour = AVisibleIndex < last &&
                c->VisibleTabList()->GetTab(AVisibleIndex + 1)->DisplayedRow == tab->DisplayedRow;
  } else if (c->RowCount() > 1) {
    // With Rotate the neighbour sits in the next displayed row at the same position along the
    // side, so it has to be searched for by coordinate.
    const int along = horizontal ? tab->Left : tab->Top;
    for (int i = 0; i < count && !neighbour; ++i) {
      TkxTab* t = c->VisibleTabList()->GetTab(i);
      neighbour =
          t->DisplayedRow == tab->DisplayedRow + 1 && (horizontal ? t->Left : t->Top) == along;
    }
  }
  if (!neighbour) return none;
  // Along the row: after the far end, or before the tab in reversed order.
  const bool reversed = c->IsReverseOrder();
  // Tabs on top without Rotate have the gap beside them, with Rotate below them. For r = (10, 0,
  // 60, 20) and a gap of 6, the unrotated result is (60, 0, 66, 20), or (4, 0, 10, 20) in reversed
  // order.
  const bool alongX = horizontal != c->Rotate();
  if (alongX)
    return reversed ? TRect(r.Left - gap, r.Top, r.Left, r.Bottom)
                    : TRect(r.Right, r.Top, r.Right + gap, r.Bottom);
  return reversed ? TRect(r.Left, r.Top - gap, r.Right, r.Top)
                  : TRect(r.Left, r.Bottom, r.Right, r.Bottom + gap);
}

void TkxPCFlatButtonsPainter::DrawTab(int AVisibleIndex) {
  TkxPCButtonedPainter::DrawTab(AVisibleIndex);
  const TRect g = GrooveGap(AVisibleIndex);
  if (g.IsEmpty()) return;
  TkxCanvas* canvas = Canvas();
  canvas->SetBrushColor(ParentControl()->Color());
  canvas->FillRect(g);
  const bool acrossX = g.Width() > g.Height();  // a gap below or above the tab
  if (!acrossX) {
    // Centres a pair of one-pixel lines, dark then light. A gap 6 wide puts them at offsets 2 and
    // 3, with 2 pixels free on either side.
    const int x = g.Left + (g.Width() - 2) / 2;
    canvas->SetBrushColor(clBtnShadow);
    canvas->FillRect(TRect(x, g.Top + 1, x + 1, g.Bottom - 2));
    canvas->SetBrushColor(clBtnHighlight);
    canvas->FillRect(TRect(x + 1, g.Top + 1, x + 2, g.Bottom - 2));
  } else {
    const int y = g.Top + (g.Height() - 2) / 2;
    canvas->SetBrushColor(clBtnShadow);
    canvas->FillRect(TRect(g.Left + 1, y, g.Right - 2, y + 1));
    canvas->SetBrushColor(clBtnHighlight);
    canvas->FillRect(TRect(g.Left + 1, y + 1, g.Right - 2, y + 2));
  }
  // Must come after the groove is drawn, as the excluded area takes no more painting.
  canvas->ExcludeClipRect(g);
}

// ---------------------------------------------------------------------------
// Start-up

void InitializePCStylePainters() {
  kxPCComputeFlatLightColor();
  RegisterPainterClass(&TkxPCTabsPainter::StaticClass());
  RegisterPainterClass(&TkxPCButtonsPainter::StaticClass());
  RegisterPainterClass(&TkxPCFlatButtonsPainter::StaticClass());
  RegisterPainterClass(&TkxPCFlatPainter::StaticClass());
}

void FinalizePCStylePainters() {
  // Last registered, first unregistered: keep this list the mirror image of the one above.
  UnregisterPainterClass(&TkxPCFlatPainter::StaticClass());
  UnregisterPainterClass(&TkxPCFlatButtonsPainter::StaticClass());
  UnregisterPainterClass(&TkxPCButtonsPainter::StaticClass());
  UnregisterPainterClass(&TkxPCTabsPainter::StaticClass());
}

// The base class gets its class data here but is not registered, since it is no style of its own.
KL_CLASS_IMPL(TkxPCButtonedPainter)
KL_CLASS_IMPL(TkxPCButtonsPainter)
KL_CLASS_IMPL(TkxPCFlatButtonsPainter)
