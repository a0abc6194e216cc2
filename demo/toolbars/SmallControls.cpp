/*
 * Paints small bitmaps in code and lays out three groups of controls: transparent buttons on a
 * panel, progress bars in two orientations, and a status bar. Parallel arrays drive the loops, so
 * one index picks a style together with its name or colour. The constructor frees the bitmaps
 * itself after handing them to the controls. The last three status panels are painted through
 * DrawPanel when the bar asks for them.
 */
#include "DemoForms.h"
#include "ExtCtrls.h"

namespace {

// A 16 x 16 glyph: a coloured disc on a background that becomes transparent.
TBitmap* DiscGlyph(TColor Color) {
  TBitmap* b = Create<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(16, 16);
  TCanvas* c = b->Canvas();
  // The fuchsia stays visible only outside the disc. None of the disc colours passed in below
  // equals it, so making it transparent cannot cut holes into the disc.
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(0, 0, 16, 16));
  c->Brush()->SetColor(Color);
  c->Pen()->SetColor(clBlack);
  c->Ellipse(2, 2, 14, 14);
  return b;
}

// An 8 x 8 tile for the picture style.
TBitmap* TileGlyph() {
  TBitmap* b = Create<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(8, 8);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect(0, 0, 8, 8));
  c->Brush()->SetColor(clGreen);
  // Leaves a white edge one pixel wide, so tiles set side by side show a gap of two pixels between
  // their green squares.
  c->FillRect(TRect(1, 1, 7, 7));
  return b;
}

TLabel* Note(TWinControl* Parent, int X, int Y, const char* Text) {
  // The parent is the owner too, so the label is destroyed along with it.
  TLabel* l = Create<TLabel>(Parent);
  l->SetParent(Parent);
  l->SetLeft(X);
  l->SetTop(Y);
  l->SetCaption(Text);
  return l;
}

}  // namespace

TSmallControlsForm::TSmallControlsForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(60, 60, 660, 420);

  // The buttons over a coloured panel, which shows through them.
  TPanel* strip = Create<TPanel>(this);
  strip->SetParent(this);
  strip->SetBounds(8, 8, 636, 70);
  // A TColor keeps blue in its high byte, so this is red C0, green D8 and blue F0, a pale blue.
  strip->SetColor(TColor(0xF0D8C0));
  strip->SetBevelOuter(bvLowered);
  strip->SetCaption("");
  const TFrameStyle styles[] = {fsNone, fsExplorer, fsRegular, fsIndent, fsLight, fsDark, fsMono};
  const char* const names[] = {"fsNone",  "fsExplorer", "fsRegular", "fsIndent",
                               "fsLight", "fsDark",     "fsMono"};
  const TColor colors[] = {clRed, clBlue, clGreen, clTeal, clOlive, clPurple, clMaroon};
  TBitmap* glyph = nullptr;
  // The count must match the three arrays above. Buttons stand 56 pixels apart: the first starts
  // at 10, the last at 346 and ends at 386, short of the captioned button at 410.
  for (int i = 0; i < 7; ++i) {
    TTransparentButton* b = Create<TTransparentButton>(this);
    b->SetParent(strip);
    b->SetBounds(10 + i * 56, 8, 40, 40);
    b->SetFrameStyle(styles[i]);
    b->SetAutoGray(false);
    glyph = DiscGlyph(colors[i]);
    b->SetGlyph(glyph);
    // Each pass makes a new bitmap, so the old one is freed here before the variable is used
    // again.
    glyph->Free();
    Note(strip, 8 + i * 56, 50, names[i]);
  }
  // One with a caption below its glyph, drawn pressed.
  TTransparentButton* copy = Create<TTransparentButton>(this);
  copy->SetParent(strip);
  copy->SetBounds(410, 4, 64, 56);
  copy->SetFrameStyle(fsRegular);
  copy->SetTextAlign(ttaBottom);
  copy->SetCaption("&Copy");
  glyph = DiscGlyph(clNavy);
  copy->SetGlyph(glyph);
  glyph->Free();
  TTransparentButton* held = Create<TTransparentButton>(this);
  held->SetParent(strip);
  held->SetBounds(484, 4, 64, 56);
  held->SetFrameStyle(fsRegular);
  held->SetTextAlign(ttaBottom);
  held->SetCaption("Held");
  glyph = DiscGlyph(clRed);
  held->SetGlyph(glyph);
  glyph->Free();
  held->SetDown(true);
  TTransparentButton* off = Create<TTransparentButton>(this);
  off->SetParent(strip);
  off->SetBounds(558, 4, 64, 56);
  off->SetFrameStyle(fsRegular);
  off->SetTextAlign(ttaBottom);
  off->SetCaption("Off");
  glyph = DiscGlyph(clBlue);
  off->SetGlyph(glyph);
  glyph->Free();
  off->SetEnabled(false);

  // Progress bars: every style, horizontal on the left, vertical on the right.
  const TktfPBStyle barStyles[] = {sSolid, sRectangles, sExSolid, sExRectangles, sPictures};
  const char* const barNames[] = {"sSolid", "sRectangles", "sExSolid", "sExRectangles",
                                  "sPictures"};
  // The horizontal and the vertical bar of the picture style share this tile, so it is freed only
  // after the loop.
  TBitmap* tile = TileGlyph();
  for (int i = 0; i < 5; ++i) {
    Note(this, 8, 98 + i * 40, barNames[i]);
    TktfProgressBar* h = Create<TktfProgressBar>(this);
    h->SetParent(this);
    h->SetOrientation(orHorizontal);
    h->SetBounds(100, 92 + i * 40, 250, 24);
    h->SetStyle(barStyles[i]);
    h->SetBarBevelOuter(i == 1 ? TktfBevelOuter::bvRaised : TktfBevelOuter::bvNone);
    h->SetShowText(true);
    h->SetShowTextStyle(i == 2 ? stsPosition : stsPercent);
    h->Font()->SetStyle(TFontStyles{fsBold});
    h->Font()->SetColor(i == 2 ? clWhite : clBlack);
    if (barStyles[i] == sPictures) h->SetGlyph(tile);
    // The first four bars stand at 35, 47, 59 and 71; the picture bar is full.
    h->SetPosition(i == 4 ? 100 : 35 + i * 12);
    h->SetHeight(24);

    TktfProgressBar* v = Create<TktfProgressBar>(this);
    v->SetParent(this);
    // No orientation is set on these bars, so they stand upright by the control's default.
    v->SetBounds(380 + i * 52, 92, 28, 196);
    v->SetStyle(barStyles[i]);
    v->SetShowText(true);
    v->Font()->SetName("Arial");
    v->Font()->SetStyle(TFontStyles{fsBold});
    v->SetBeginColor(i == 3 ? clMaroon : clNavy);
    v->SetEndColor(clYellow);
    if (barStyles[i] == sPictures) v->SetGlyph(tile);
    v->SetWidth(28);
    // The positions are 40, 100, 60, 70 and 80, so here the second bar is the full one.
    v->SetPosition(i == 1 ? 100 : 40 + i * 10);
  }
  tile->Free();

  // The coloured status bar: four panels, the last three drawn here.
  TColoredSizeGripSB* bar = Create<TColoredSizeGripSB>(this);
  bar->SetParent(this);
  bar->SetColor(TColor(0xE0E4E4));
  bar->SetSizeGripColor(TColor(0x80C0F0));
  const int widths[] = {200, 140, 140, 100};
  for (int i = 0; i < 4; ++i) {
    TStatusPanel* p = bar->Panels()->Add();
    p->SetWidth(widths[i]);
    if (i == 0)
      p->SetText("Ready");
    else
      p->SetStyle(psOwnerDraw);
  }
  bar->OnDrawPanel = TDrawPanelEvent(this, &TSmallControlsForm::DrawPanel);
}

void TSmallControlsForm::DrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect) {
  static const TColor fills[] = {clInfoBk, TColor(0xC0F0C0), TColor(0xF0E0C0)};
  static const char* const texts[] = {"12 accounts", "3 expired", "Locked"};
  // Panel 0 shows plain text, so panels 1 to 3 map to entries 0 to 2: panel 2 gives i = 1 and "3
  // expired". Another index returns before it can read outside the arrays.
  const int i = Panel->Index() - 1;
  if (i < 0 || i > 2) return;
  TCanvas* c = StatusBar->Canvas();
  c->Brush()->SetColor(fills[i]);
  c->FillRect(Rect);
  // With a clear brush the text is drawn over the fill without a background box of its own.
  c->Brush()->SetStyle(bsClear);
  c->TextOut(Rect.Left + 4, Rect.Top + 1, texts[i]);
}
