/*
 * Paints a status bar's size grip as a filled box crossed by highlight and shadow diagonals. A new
 * colour invalidates the control, and the next paint fills the box with it, provided the bar has
 * its size grip switched on.
 */
#include "ColoredSizeGripSB.h"

void TColoredSizeGripSB::SetSizeGripColor(TColor Value) {
  if (sizeGripColor_ == Value) return;
  sizeGripColor_ = Value;
  Invalidate();
}

TRect TColoredSizeGripSB::SizeGripRect(const TRect& Client) {
  // For a client area of 200 by 20 at the origin, r is (185, 3, 200, 19), and the shifted result
  // is (184, 2, 199, 18).
  TRect r(Client.Right - 15, Client.Top + 3, Client.Right, Client.Bottom - 1);
  return TRect(r.Left - 1, r.Top - 1, r.Right - 1, r.Bottom - 1);
}

void TColoredSizeGripSB::Paint() {
  if (SizeGrip()) PaintSizeGrip();
}

void TColoredSizeGripSB::PaintSizeGrip() {
  TCanvas* c = Canvas();
  const TRect g = SizeGripRect(ClientRect());
  const int gr = g.Right, gb = g.Bottom;
  auto line = [c](int x1, int y1, int x2, int y2) {
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(sizeGripColor_);
  c->FillRect(g);
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetColor(clBtnHighlight);
  // Each diagonal starts on the bottom edge and ends on the right edge at the same distance from
  // the corner, which keeps it at 45 degrees.
  line(gr - 2, gb, gr, gb - 2);
  line(gr - 13, gb, gr, gb - 13);
  line(gr - 9, gb, gr, gb - 9);
  line(gr - 5, gb, gr, gb - 5);
  line(gr - 1, gb, gr, gb);
  c->Pen()->SetColor(clBtnShadow);
  line(gr - 11, gb, gr, gb - 11);
  line(gr - 7, gb, gr, gb - 7);
  line(gr - 3, gb, gr, gb - 3);
  c->Brush()->SetColor(clBtnFace);
  line(g.Left, g.Top, gr, g.Top);
}

const TPropTable& TColoredSizeGripSB::PublishedProperties() {
  static const TPropInfo props[] = {
      Published<&TColoredSizeGripSB::SizeGripColor, &TColoredSizeGripSB::SetSizeGripColor>(
          "SizeGripColor")
          .Default(clBtnFace),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TColoredSizeGripSB)
