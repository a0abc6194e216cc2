/*
 * Paints sample text in framed boxes to show how the layout flags change wrapping, alignment,
 * cutting and highlighting. The constructor only sizes the form and picks its font; the boxes have
 * no controls and are drawn again on each call of Paint. Paint works from top to bottom, and for
 * each sample a heading is written, a frame is drawn, and the inner rectangle answered by the
 * frame helper is handed to the text call.
 */
#include "DemoForms.h"
#include "kxTextLayout.h"

namespace {

constexpr int kLayoutBox = 150;
constexpr int kLayoutGap = 14;
constexpr int kLayoutMargin = 16;
constexpr int kLayoutTop = 12;

const char* const kText =
    "Every value a user types passes through an editor. Long notes wrap at the blanks "
    "between words.\r\nA second paragraph ends the text.";

void Heading(TCanvas* C, int X, int Y, const char* AText) {
  C->Font()->SetStyle(TFontStyles{fsBold});
  // A clear brush lets the form's face show behind the heading, and the style is reset afterwards
  // so that the sample text which follows is not bold.
  C->Brush()->SetStyle(bsClear);
  C->TextOut(X, Y, AText);
  C->Font()->SetStyle({});
}

// A framed white box whose inside (less a margin of 4) is answered.
TRect Box(TCanvas* C, const TRect& R) {
  // Heading leaves the brush clear, so it has to be made solid again or the box would not be
  // filled.
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clWindow);
  C->Pen()->SetColor(clBtnShadow);
  C->Rectangle(R);
  return TRect(R.Left + 4, R.Top + 4, R.Right - 4, R.Bottom - 4);
}

}  // namespace

TTextLayoutForm::TTextLayoutForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("TextLayoutForm");
  // Room for five columns: 5 * (150 + 14) + 2 * 16 = 852. The columns start at 16, 180, 344, 508
  // and 672, and the last ends at 822.
  SetBounds(20, 20, 5 * (kLayoutBox + kLayoutGap) + 2 * kLayoutMargin, 520);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  // Justification is spread by the device context over the font's break
  // character; under Wine the usual substitute fonts report '!' for it, this
  // one the blank.
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();
}

void TTextLayoutForm::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  struct Column {
    const char* title;
    TkxTextLayoutFlags flags;
  } columns[] = {
      {"Left", tlfLeft | tlfWordWrap},        {"Centre", tlfCenter | tlfWordWrap},
      {"Right", tlfRight | tlfWordWrap},      {"Justified", tlfJustify},
      {"Every row justified", tlfJustifyAll},
  };
  int x = kLayoutMargin;
  for (const Column& col : columns) {
    Heading(c, x, kLayoutTop, col.title);
    TRect r = Box(c, TRect(x, kLayoutTop + 20, x + kLayoutBox, kLayoutTop + 20 + 170));
    c->Font()->SetColor(clWindowText);
    DrawCanvasText(c, kText, r, 0, 0, 0, col.flags);
    x += kLayoutBox + kLayoutGap;
  }

  int y = kLayoutTop + 210;
  Heading(c, kLayoutMargin, y, "Two rows at most, cut with dots");
  TRect r = Box(c, TRect(kLayoutMargin, y + 20, kLayoutMargin + 2 * kLayoutBox, y + 20 + 44));
  // The 2 is the row limit that the heading speaks of; the other calls pass 0 there.
  DrawCanvasText(c, kText, r, 0, 0, 2, tlfWordWrap | tlfEndEllipsis | tlfWholeRows);

  Heading(c, kLayoutMargin + 2 * kLayoutBox + 2 * kLayoutGap, y, "One line, too wide");
  r = Box(c, TRect(kLayoutMargin + 2 * kLayoutBox + 2 * kLayoutGap, y + 20, kLayoutMargin + 4 * kLayoutBox, y + 20 + 24));
  DrawCanvasText(c, kText, r, 0, 0, 0, tlfSingleLine | tlfEndEllipsis | tlfVCenter);

  y += 90;
  Heading(c, kLayoutMargin, y, "Highlighted range, centred in the box");
  r = Box(c, TRect(kLayoutMargin, y + 20, kLayoutMargin + 2 * kLayoutBox, y + 20 + 90));
  TextLayoutOut(c->Handle(), kText, r, 0, 0, 0, clHighlightText, clHighlight, 32, 24,
                tlfWordWrap | tlfCenter | tlfVCenter);

  Heading(c, kLayoutMargin + 2 * kLayoutBox + 2 * kLayoutGap, y, "Measured, then drawn in that size");
  const char* measured = "A box as large\r\nas its text needs";
  // The measuring call changes this rectangle, so its width and height are read only afterwards.
  TRect need(0, 0, 400, 0);
  DrawCanvasText(c, measured, need, 0, 0, 0, tlfCalcRect);
  const int bx = kLayoutMargin + 2 * kLayoutBox + 2 * kLayoutGap;
  // Box takes 4 from each side, so adding 8 to both measures leaves an inside of exactly the
  // measured size.
  r = Box(c, TRect(bx, y + 20, bx + need.Width() + 8, y + 20 + need.Height() + 8));
  DrawCanvasText(c, measured, r, 0, 0, 0, 0);
}
