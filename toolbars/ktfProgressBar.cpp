/*
 * Paints a horizontal or vertical progress bar with a solid, blended, block or picture fill,
 * bevels and an optional text. The setters store a changed value and invalidate the window; Paint
 * then composes everything in an off-screen bitmap and copies it over in one go. BarEnd turns a
 * position into a pixel coordinate both for painting and for finding the strip that a position
 * change makes stale, so a change to it affects both. Vertical bars grow from the bottom up, which
 * is why their loops and offsets run backwards.
 */
#include "ktfProgressBar.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "SysUtils.h"

namespace ktfprogressbar_impl {

// The text's size in the font, measured off screen.
TSize MeasureText(TFont* Font, const AnsiString& Text) {
  // A memory device context lets the text be measured without a window or a paint in progress.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font->Handle());
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc, Text.c_str(), static_cast<int>(Text.size()), &s);
  // The font has to be selected out again before the context is deleted, as it still belongs to
  // the TFont.
  SelectObject(dc, old);
  DeleteDC(dc);
  return TSize{s.cx, s.cy};
}

// Num / Den (Den > 0) rounded to the nearest whole number, halves to even.
int64_t RoundHalfEven(int64_t Num, int64_t Den) {
  int64_t q = Num / Den, r = Num % Den;
  // C++ division truncates toward zero, so a negative remainder is shifted to make the quotient a
  // floor: -7 / 2 gives -3 and -1, which become -4 and 1.
  if (r < 0) {  // floor division
    --q;
    r += Den;
  }
  // Ties go to the even neighbour: 5 / 2 stays at 2, while 7 / 2 goes from 3 to 4.
  if (2 * r > Den || (2 * r == Den && q % 2 != 0)) ++q;
  return q;
}

}  // namespace ktfprogressbar_impl

using namespace ktfprogressbar_impl;

// Gives the colour at step i of n between two colours: 0 yields C1, n yields C2, and fractions are
// cut off, so a channel going from 0 to 255 is 127 at step 1 of 2.
TColor BlendColor(TColor C1, TColor C2, int i, int n) {
  // System colours are resolved to real RGB values first, because their codes have no channels to
  // mix.
  const COLORREF a = ColorToRGB(C1), b = ColorToRGB(C2);
  if (n == 0) return static_cast<TColor>(a);
  auto channel = [i, n](int x, int y) {
    return static_cast<int>(static_cast<double>(i) * (y - x) / n + x);
  };
  return static_cast<TColor>(RGB(channel(GetRValue(a), GetRValue(b)),
                                 channel(GetGValue(a), GetGValue(b)),
                                 channel(GetBValue(a), GetBValue(b))));
}

// ---------------------------------------------------------------------------
// Creation and properties

TktfProgressBar::TktfProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
  glyph_ = MakeOwned<TBitmap>();
  SetBounds(0, 0, 150, 16);
}

TktfProgressBar::~TktfProgressBar() = default;

void TktfProgressBar::Loaded() {
  TCustomControl::Loaded();
  // The transparency is applied again after loading, so it does not depend on the order in which
  // the picture and the flag were read.
  if (!glyph_->Empty()) glyph_->SetTransparent(transparentGlyph_);
  Invalidate();
}

void TktfProgressBar::SetBevelOuter(TktfBevelOuter Value) {
  if (bevelOuter_ == Value) return;
  bevelOuter_ = Value;
  Invalidate();
}

void TktfProgressBar::SetBarBevelOuter(TktfBevelOuter Value) {
  if (barBevelOuter_ == Value) return;
  barBevelOuter_ = Value;
  Invalidate();
}

void TktfProgressBar::SetOrientation(TktfPBOrientation Value) {
  if (orientation_ == Value) return;
  orientation_ = Value;
  Invalidate();
}

void TktfProgressBar::SetMax(int Value) {
  // A Max below Min is ignored, and SetMin ignores a Min above Max, so the range never turns
  // negative. The order of calls matters: going from 0..100 to 200..300 needs Max first, since a
  // Min of 200 would be ignored while Max is 100.
  if (Value == max_ || Value < min_) return;
  max_ = Value;
  Invalidate();
}

void TktfProgressBar::SetMin(int Value) {
  if (Value == min_ || Value > max_) return;
  min_ = Value;
  Invalidate();
}

void TktfProgressBar::SetPosition(int Value) {
  if (Value == position_) return;
  const int old = position_;
  // The value is stored without limiting it to Min..Max; BarEnd and PaintBar deal with positions
  // outside. It must be stored before the invalidation, which reads position_ as the new end and
  // repaints at once.
  position_ = Value;
  InvalidateBarChange(old);
  // The text's rectangle is only marked here, after the bar's strip has been repainted, and waits
  // for the next paint.
  if (showText_) InvalidateText();
}

void TktfProgressBar::SetShowText(bool Value) {
  if (showText_ == Value) return;
  showText_ = Value;
  Invalidate();
}

void TktfProgressBar::SetShowTextStyle(TktfShowTextStyle Value) {
  if (showTextStyle_ == Value) return;
  showTextStyle_ = Value;
  // The style has no visible effect while the text is hidden, so no repaint is needed then.
  if (showText_) Invalidate();
}

void TktfProgressBar::SetBeginColor(TColor Value) {
  if (beginColor_ == Value) return;
  beginColor_ = Value;
  // The picture style is the one that does not draw with this colour.
  if (style_ != sPictures) Invalidate();
}

void TktfProgressBar::SetEndColor(TColor Value) {
  if (endColor_ == Value) return;
  endColor_ = Value;
  // Only the two blended styles use the end colour.
  if (style_ == sExSolid || style_ == sExRectangles) Invalidate();
}

void TktfProgressBar::SetStyle(TktfPBStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  Invalidate();
}

// The bar takes the picture's size across, with room for the bevel.
void TktfProgressBar::SetGlyph(TBitmap* Value) {
  glyph_->Assign(Value);
  RunStep(this, [&] {
    if (!glyph_->Empty()) {
      // A picture 16 pixels wide makes a vertical bar 20 wide; the extra 4 are the 2 pixels Paint
      // takes off each side for the outer bevel.
      if (orientation_ == orVertical)
        MoveOwn(this, [&] { SetWidth(glyph_->Width() + 4); });
      else
        MoveOwn(this, [&] { SetHeight(glyph_->Height() + 4); });
      glyph_->SetTransparent(transparentGlyph_);
    }
    if (style_ == sPictures) Invalidate();
  });
}

void TktfProgressBar::SetTransparentGlyph(bool Value) {
  if (transparentGlyph_ == Value) return;
  transparentGlyph_ = Value;
  glyph_->SetTransparent(Value);
  Invalidate();
}

AnsiString TktfProgressBar::DisplayText() const {
  if (showTextStyle_ == stsPosition) return IntToStr(position_);
  // Max equal to Min leaves no fraction to show: 0.
  int64_t percent = 0;
  // The operands are widened before the multiplication by 100, which would overflow an int for
  // positions above about 21 million. With 0..200 and position 25 the exact 12.5 is shown as "12
  // %".
  if (max_ != min_)
    percent = RoundHalfEven((static_cast<int64_t>(position_) - min_) * 100,
                            static_cast<int64_t>(max_) - min_);
  return IntToStr(percent) + " %";
}

// ---------------------------------------------------------------------------
// Geometry

bool TktfProgressBar::BarEnd(int Position, const TRect& R, int& End) const {
  // End is left untouched here, so callers must test the result: PaintBar then draws nothing and
  // InvalidateBarChange redraws the whole client area.
  if (max_ == min_) return false;
  const int64_t range = static_cast<int64_t>(max_) - min_;
  const int64_t done = static_cast<int64_t>(Position) - min_;
  if (orientation_ == orHorizontal) {
    // From Left 2 with a width of 146, position 50 of 0..100 ends at 2 + 73 = 75. Positions above
    // Max stop at Right; positions below Min may end left of the bar, which PaintBar sees as an
    // empty rectangle.
    const int64_t end = R.Left + done * R.Width() / range;
    End = static_cast<int>(std::clamp<int64_t>(end, INT32_MIN, R.Right));
  } else {
    // The end is the bar's top edge here, so progress lowers it: with Top 2 and Bottom 102,
    // position 25 of 0..100 gives 102 - 25 = 77.
    const int64_t end = R.Bottom - done * R.Height() / range;
    End = static_cast<int>(std::clamp<int64_t>(end, R.Top, INT32_MAX));
  }
  return true;
}

int TktfProgressBar::BlockSize(const TRect& R) const {
  // A block's pitch is two thirds of the bar's thickness plus a gap of 2: a thickness of 12 gives
  // 10, that is 8 painted pixels and 2 empty ones.
  return orientation_ == orHorizontal ? 2 * R.Height() / 3 + 2 : 2 * R.Width() / 3 + 2;
}

// ---------------------------------------------------------------------------
// Painting

void TktfProgressBar::DrawBevel(TCanvas* Canvas, const TRect& R, TktfBevelOuter Bevel) {
  if (Bevel == TktfBevelOuter::bvNone) return;
  const UINT edge = Bevel == TktfBevelOuter::bvLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
  RECT r{R.Left, R.Top, R.Right, R.Bottom};
  HDC dc = Canvas->Handle();
  DrawEdge(dc, &r, edge, BF_LEFT | BF_TOP);
  DrawEdge(dc, &r, edge, BF_RIGHT | BF_BOTTOM);
}

void TktfProgressBar::Paint() {
  const TRect client = ClientRect();
  TOwnedPtr<TBitmap> buffer = MakeOwned<TBitmap>();
  buffer->SetSize(client.Width(), client.Height());
  // A control without width or height has nothing to paint.
  if (buffer->Empty()) return;
  TCanvas* c = buffer->Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  // The background is filled on each paint because the invalidations ask for no erasing; without
  // it the buffer would not show the control's colour around the bar.
  c->FillRect(client);
  TRect inner = client;
  if (bevelOuter_ != TktfBevelOuter::bvNone) {
    DrawBevel(c, client, bevelOuter_);
    // The bar keeps 2 pixels off each side so that it does not paint over the bevel.
    inner = TRect(client.Left + 2, client.Top + 2, client.Right - 2, client.Bottom - 2);
  }
  PaintBar(c, inner);
  // The text comes after the bar so that it lies on top of it.
  if (showText_) PaintText(c);
  BitBlt(Canvas()->Handle(), 0, 0, client.Width(), client.Height(), c->Handle(), 0, 0, SRCCOPY);
}

void TktfProgressBar::PaintBar(TCanvas* Canvas, const TRect& Inner) {
  int end = 0;
  // At Min nothing is drawn, and with Max equal to Min there is no end to draw to.
  if (position_ == min_ || !BarEnd(position_, Inner, end)) return;
  TRect bar = Inner;
  if (orientation_ == orHorizontal)
    bar.Right = end;
  else
    bar.Top = end;
  // A position below Min leaves nothing to draw.
  if (bar.IsEmpty()) return;
  TCanvas* c = Canvas;
  switch (style_) {
    case sSolid:
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(beginColor_);
      c->FillRect(bar);
      DrawBarBevel(c, bar);
      break;
    case sExSolid:
      c->Pen()->SetWidth(1);
      c->Pen()->SetStyle(psSolid);
      if (orientation_ == orHorizontal) {
        for (int x = bar.Left; x < bar.Right; ++x) {
          // The blend is spread over the full inner width, not over the filled part. Each column
          // therefore keeps its colour as the bar grows, and repainting only the changed strip
          // leaves no seams. A half-full bar shows only the first half of the blend.
          c->Pen()->SetColor(BlendColor(beginColor_, endColor_, x - bar.Left, Inner.Width()));
          c->MoveTo(x, bar.Top);
          // LineTo leaves out its end point, so the line stops on the last row inside the bar.
          c->LineTo(x, bar.Bottom);
        }
      } else {
        for (int y = bar.Bottom - 1; y >= bar.Top; --y) {
          // The lowest row has offset 1 and the top row of a full bar the full height, which is
          // exactly the end colour.
          c->Pen()->SetColor(BlendColor(beginColor_, endColor_, bar.Bottom - y, Inner.Height()));
          c->MoveTo(bar.Left, y);
          c->LineTo(bar.Right, y);
        }
      }
      DrawBarBevel(c, bar);
      break;
    case sRectangles:
    case sExRectangles:
      PaintBlocks(c, Inner, bar, style_ == sExRectangles);
      break;
    case sPictures:
      // A picture without width or height would give PaintPictures a step of 0 and a division by
      // zero.
      if (glyph_->Width() > 0 && glyph_->Height() > 0) PaintPictures(c, bar);
      break;
  }
}

void TktfProgressBar::PaintBlocks(TCanvas* Canvas, const TRect& Inner, const TRect& Bar,
                                  bool Blend) {
  TCanvas* c = Canvas;
  // PaintBar has already turned away empty bars, so the thickness is at least 1 and S at least 2;
  // the remainders below never divide by zero.
  const int S = BlockSize(Inner);
  auto block = [&](const TRect& r, int offset, int extent) {
    // A bar 1 pixel thick gives S = 2, all of it gap, so its full blocks have no width and are
    // skipped.
    if (r.IsEmpty()) return;
    const TColor color = Blend ? BlendColor(beginColor_, endColor_, offset, extent) : beginColor_;
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(color);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(color);
    c->Rectangle(r);
    DrawBarBevel(c, r);
  };
  // The closing block starts where the next full block would: at the bar's
  // start when no full block fits.
  if (orientation_ == orHorizontal) {
    int last = Bar.Left;
    for (int x = Bar.Left; x < Bar.Right; ++x) {
      // A block is drawn once the bar reaches past its whole pitch. With S = 10 and a bar from 2
      // to 35, x stops at 12, 22 and 32 and draws 2..10, 12..20 and 22..30; the rest stays blank
      // until the next block fits.
      if (x == Bar.Left || (x - Bar.Left) % S != 0) continue;
      block(TRect(x - S, Bar.Top, x - 2, Bar.Bottom), x - Bar.Left, Inner.Width());
      last = x;
    }
    // At Max the remainder is filled as well, so a finished bar has no blank end: in the example
    // above, 32..35.
    if (position_ >= max_)
      block(TRect(last, Bar.Top, Bar.Right, Bar.Bottom), last - Bar.Left, Inner.Width());
  } else {
    int last = Bar.Bottom;
    for (int y = Bar.Bottom - 1; y >= Bar.Top; --y) {
      // The offset counts rows upward from the lowest one, which is 0, mirroring the distance from
      // the left edge in the horizontal case.
      const int offset = Bar.Bottom - y - 1;
      if (offset == 0 || offset % S != 0) continue;
      block(TRect(Bar.Left, y + 2, Bar.Right, y + S), Bar.Bottom - y, Inner.Height());
      last = y;
    }
    if (position_ >= max_)
      block(TRect(Bar.Left, Bar.Top, Bar.Right, last), Bar.Bottom - last, Inner.Height());
  }
}

void TktfProgressBar::PaintPictures(TCanvas* Canvas, const TRect& Bar) {
  TBitmap* g = glyph_.get();
  if (orientation_ == orHorizontal) {
    const int step = g->Width();
    int last = Bar.Left;
    for (int x = Bar.Left; x < Bar.Right; ++x) {
      // Only whole pictures are drawn on the way, each when the bar reaches beyond its width; they
      // follow each other without a gap.
      if (x == Bar.Left || (x - Bar.Left) % step != 0) continue;
      Canvas->Draw(x - step, Bar.Top, g);
      last = x;
    }
    // The last step adds one more picture after the whole ones, covering the remainder of the bar.
    if (position_ == max_) Canvas->Draw(last, Bar.Top, g);
  } else {
    const int step = g->Height();
    int last = Bar.Bottom;
    for (int y = Bar.Bottom - 1; y >= Bar.Top; --y) {
      const int offset = Bar.Bottom - y - 1;
      if (offset == 0 || offset % step != 0) continue;
      Canvas->Draw(Bar.Left, y, g);
      last = y;
    }
    if (position_ == max_) Canvas->Draw(Bar.Left, last - step, g);
  }
}

void TktfProgressBar::PaintText(TCanvas* Canvas) {
  const AnsiString text = DisplayText();
  const int W = ClientWidth(), H = ClientHeight();
  Canvas->SetFont(Font());
  // A clear brush keeps the bar visible between and behind the letters.
  Canvas->Brush()->SetStyle(bsClear);
  // The size is taken after the font is set, since it depends on the font in the canvas.
  const TSize size = Canvas->TextExtent(text);
  if (orientation_ == orHorizontal) {
    Canvas->TextOut((W - size.cx) / 2, (H - size.cy) / 2, text);
    return;
  }
  // Reading downward: a rotated copy of the font, which must be TrueType to turn.
  HDC dc = Canvas->Handle();
  LOGFONTA lf = Font()->LogFont();
  TEXTMETRICA tm{};
  // These metrics describe the font now selected in the device context, the one the text was just
  // measured with.
  GetTextMetricsA(dc, &tm);
  if ((tm.tmPitchAndFamily & TMPF_TRUETYPE) == 0) {
    std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
    std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
  }
  // Angles are in tenths of a degree counterclockwise, so 2700 is 270 degrees and the text runs
  // downward. The orientation below gets the same value because the default graphics mode expects
  // both to agree.
  lf.lfEscapement = 2700;
  lf.lfOrientation = 2700;
  HFONT rotated = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, rotated);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(dc, ColorToRGB(Font()->Color()));
  // Turned this way, the letters extend to the left of the starting point, so x is the right edge
  // of the centred column. With W = 40 and a text height of 16 it is 16 + 12 = 28, and the text
  // covers 12 to 28. The text's length is centred along H.
  TextOutA(dc, size.cy + (W - size.cy) / 2, (H - size.cx) / 2, text.c_str(),
           static_cast<int>(text.size()));
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  // The device context belongs to the canvas, so its old state is put back, and the rotated font
  // must be deselected before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(rotated);
}

// ---------------------------------------------------------------------------
// Invalidation

void TktfProgressBar::InvalidateBarChange(int OldPosition) {
  // Without a window there is nothing to invalidate, and asking for the handle could create one
  // too early.
  if (!HandleAllocated()) return;
  const TRect C = ClientRect();
  TRect strip = C;
  int newEnd = 0, oldEnd = 0;
  // With Max equal to Min no end can be placed: the whole bar is redrawn.
  if (BarEnd(position_, C, newEnd) && BarEnd(OldPosition, C, oldEnd)) {
    int grow = 0;
    // Blocks and pictures appear or vanish whole, reaching back behind the bar's end, so the strip
    // is widened by one of them.
    if (style_ == sRectangles || style_ == sExRectangles)
      grow = BlockSize(C);
    else if (style_ == sPictures)
      grow = orientation_ == orHorizontal ? glyph_->Width() : glyph_->Height();
    // The ends are computed from the client area while Paint uses the area inside the bevel; they
    // differ by 2 pixels at most, which this margin covers.
    const int low = std::min(newEnd, oldEnd) - 2 - grow;
    const int high = std::max(newEnd, oldEnd) + 2 + grow;
    if (orientation_ == orHorizontal)
      strip = TRect(low, C.Top, high, C.Bottom);
    else
      strip = TRect(C.Left, low, C.Right, high);
  }
  if (strip.IsEmpty()) return;
  RECT r{strip.Left, strip.Top, strip.Right, strip.Bottom};
  InvalidateRect(WindowHandle(), &r, FALSE);
  // The strip is painted at once, so progress shows even while the program is too busy to handle
  // its messages.
  Update();
}

void TktfProgressBar::InvalidateText() {
  if (!HandleAllocated()) return;
  // The rectangle is sized for the reading at Max, not for the current text. When "100 %" drops to
  // "5 %", the wider old text is thus covered too.
  const AnsiString widest = showTextStyle_ == stsPosition ? IntToStr(max_) : AnsiString("100 %");
  const TSize size = MeasureText(Font(), widest);
  const int W = ClientWidth(), H = ClientHeight();
  // Vertical text is turned, so its width and height change places.
  const int w = orientation_ == orHorizontal ? size.cx : size.cy;
  const int h = orientation_ == orHorizontal ? size.cy : size.cx;
  // The rectangle is centred as PaintText centres the text: with W = 150 and w = 30 it spans 60 to
  // 90.
  RECT r{(W - w) / 2, (H - h) / 2, (W - w) / 2 + w, (H - h) / 2 + h};
  if (r.right <= r.left || r.bottom <= r.top) return;
  InvalidateRect(WindowHandle(), &r, FALSE);
}

// ---------------------------------------------------------------------------
// Published properties

const TPropTable& TktfProgressBar::PublishedProperties() {
  using P = TktfProgressBar;
  // The list is built on the first call and shared by later ones. Each entry pairs a getter with a
  // setter, so values set through it pass the same checks and repaints as calls from code.
  static const TPropInfo props[] = {
      Published<&P::BevelOuter, &P::SetBevelOuter>("BevelOuter").Default(TktfBevelOuter::bvLowered),
      Published<&P::BarBevelOuter, &P::SetBarBevelOuter>("BarBevelOuter")
          .Default(TktfBevelOuter::bvNone),
      Published<&P::Orientation, &P::SetOrientation>("Orientation").Default(orVertical),
      Published<&P::Max, &P::SetMax>("Max").Default(100),
      Published<&P::Min, &P::SetMin>("Min").Default(0),
      Published<&P::Position, &P::SetPosition>("Position").Default(0),
      Published<&P::ShowText, &P::SetShowText>("ShowText").Default(false),
      Published<&P::ShowTextStyle, &P::SetShowTextStyle>("ShowTextStyle").Default(stsPercent),
      Published<&P::BeginColor, &P::SetBeginColor>("BeginColor").Default(clNavy),
      Published<&P::EndColor, &P::SetEndColor>("EndColor").Default(clWhite),
      Published<&P::Style, &P::SetStyle>("Style").Default(sRectangles),
      Published<&P::Glyph, &P::SetGlyph>("Glyph"),
      Published<&P::Step, &P::SetStep>("Step").Default(10),
      Published<&P::TransparentGlyph, &P::SetTransparentGlyph>("TransparentGlyph").Default(true),
      // The framework's members it publishes.
      Published<&TControl::Align, &TControl::SetAlign>("Align").Default(alNone),
      Published<&TControl::Anchors, &TControl::SetAnchors>("Anchors").Default(
          TAnchors{akLeft, akTop}),
      Published<&TWinControl::BorderWidth, &TWinControl::SetBorderWidth>("BorderWidth").Default(0),
      Published<&TControl::Color, &TControl::SetColor>("Color"),
      Published<&TControl::Constraints, &TControl::SetConstraints>("Constraints"),
      Published<&TControl::DragCursor, &TControl::SetDragCursor>("DragCursor").Default(crDrag),
      Published<&TControl::DragKind, &TControl::SetDragKind>("DragKind").Default(dkDrag),
      Published<&TControl::DragMode, &TControl::SetDragMode>("DragMode").Default(dmManual),
      Published<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true),
      Published<&TControl::Font, &TControl::SetFont>("Font").StoredIf<&TControl::IsFontStored>(),
      Published<&TControl::Hint, &TControl::SetHint>("Hint"),
      Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont").Default(true),
      Published<&TControl::ParentShowHint, &TControl::SetParentShowHint>("ParentShowHint")
          .Default(true),
      Published<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu"),
      Published<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint"),
      Published<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder").Default(-1),
      Published<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop").Default(false),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true),
      Published<&TControl::OnClick, &TControl::OnClick>("OnClick"),
      Published<&TControl::OnDblClick, &TControl::OnDblClick>("OnDblClick"),
      Published<&TControl::OnDragDrop, &TControl::OnDragDrop>("OnDragDrop"),
      Published<&TControl::OnDragOver, &TControl::OnDragOver>("OnDragOver"),
      Published<&TControl::OnEndDock, &TControl::OnEndDock>("OnEndDock"),
      Published<&TControl::OnEndDrag, &TControl::OnEndDrag>("OnEndDrag"),
      Published<&TWinControl::OnEnter, &TWinControl::OnEnter>("OnEnter"),
      Published<&TWinControl::OnExit, &TWinControl::OnExit>("OnExit"),
      Published<&TControl::OnMouseDown, &TControl::OnMouseDown>("OnMouseDown"),
      Published<&TControl::OnMouseMove, &TControl::OnMouseMove>("OnMouseMove"),
      Published<&TControl::OnMouseUp, &TControl::OnMouseUp>("OnMouseUp"),
      Published<&TControl::OnStartDock, &TControl::OnStartDock>("OnStartDock"),
      Published<&TControl::OnStartDrag, &TControl::OnStartDrag>("OnStartDrag"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TktfProgressBar)
