/*
 * Draws a button as a frame, a glyph and a caption, and tracks the mouse to decide how each of
 * them looks. A change to the glyph bitmap cuts it into cells and fills an image list, where a
 * grey and an embossed copy of the first cell come last; painting then only picks an index from
 * that list. The frame code and the content code read the same hover, pressed and held-down flags,
 * which the mouse, enabled-state and property methods set before asking for a repaint. Handlers
 * run in the middle of several mouse methods, so those check that the button still exists before
 * they touch it again.
 */
#include "TransparentButton.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Creation and properties

TTransparentButton::TTransparentButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Without csOpaque the parent paints behind the button, which the transparent look relies on.
  // Without csDoubleClicks the second of two quick presses arrives as an ordinary press.
  TControlStyle style = ControlStyle();
  style -= TControlStyle{csOpaque, csDoubleClicks};
  SetControlStyle(style);
  SetBounds(0, 0, 40, 40);
  glyph_ = MakeOwned<TBitmap>();
  grayGlyph_ = MakeOwned<TBitmap>();
  disabledGlyph_ = MakeOwned<TBitmap>();
  images_ = MakeOwned<TImageList>(nullptr);
  images_->SetSize(Width(), Height());
  // Connected last, when the grey and disabled bitmaps and the image list exist, because
  // GlyphChanged writes to all of them.
  glyph_->OnChange = TNotifyEvent(this, &TTransparentButton::GlyphChanged);
}

// The bitmaps and the image list go with their owning pointers. The popup menu is only referred
// to, so it is not freed here.
TTransparentButton::~TTransparentButton() = default;

void TTransparentButton::SetCaption(const AnsiString& Value) {
  if (caption_ == Value) return;
  caption_ = Value;
  Invalidate();
}

void TTransparentButton::SetBorderWidth(unsigned Value) {
  if (borderWidth_ == Value) return;
  borderWidth_ = Value;
  Invalidate();
}

// Held down: the press state follows, so that a release leaves it pressed.
void TTransparentButton::SetDown(bool Value) {
  // An unchanged value returns before captured_ and drawnPressed_ are written, so repeating the
  // current value cannot disturb a press in progress.
  if (down_ == Value) return;
  down_ = Value;
  captured_ = Value;
  drawnPressed_ = Value;
  Repaint();
}

void TTransparentButton::SetFrameStyle(TFrameStyle Value) {
  if (frameStyle_ == Value) return;
  frameStyle_ = Value;
  Invalidate();
}

// Assign changes the button's own bitmap, and that bitmap's OnChange runs GlyphChanged, which
// recounts the cells and rebuilds the image list. The pointer glyph_ itself stays the same.
void TTransparentButton::SetGlyph(TBitmap* Value) {
  glyph_->Assign(Value);
  Invalidate();
}

void TTransparentButton::SetNumGlyphs(TNumGlyphs Value) {
  if (numGlyphs_ == Value) return;
  numGlyphs_ = Value;
  Invalidate();
}

void TTransparentButton::SetPopUpMenu(TPopupMenu* Value) {
  if (popUpMenu_ == Value) return;
  // The free notification is what makes the menu's destruction reach Notification below. It is
  // withdrawn from the old menu and requested from the new one, so that popUpMenu_ is never left
  // pointing at a destroyed menu.
  if (popUpMenu_) popUpMenu_->RemoveFreeNotification(this);
  popUpMenu_ = Value;
  if (Value) Value->FreeNotification(this);
}

void TTransparentButton::SetSpacing(int Value) {
  if (spacing_ == Value) return;
  spacing_ = Value;
  Invalidate();
}

void TTransparentButton::SetTextAlign(TTextAlign Value) {
  if (textAlign_ == Value) return;
  textAlign_ = Value;
  Invalidate();
}

void TTransparentButton::SetTransparent(bool Value) {
  if (transparent_ == Value) return;
  transparent_ = Value;
  Invalidate();
}

void TTransparentButton::SetWordWrap(bool Value) {
  if (wordWrap_ == Value) return;
  wordWrap_ = Value;
  Invalidate();
}

void TTransparentButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == popUpMenu_) popUpMenu_ = nullptr;
}

// The right and bottom edges are outside: at a width of 40, X runs from 0 to 39.
bool TTransparentButton::PointInButton(int X, int Y) const {
  return X >= 0 && Y >= 0 && X < Width() && Y < Height();
}

void TTransparentButton::Click() { TGraphicControl::Click(); }

// ---------------------------------------------------------------------------
// Glyph images

void TTransparentButton::GlyphChanged(TObject* Sender) {
  (void)Sender;
  Invalidate();
  const int w = glyph_->Width(), h = glyph_->Height();
  // The cell count is guessed from the shape, taking cells as square: 64 by 16 gives 4 cells,
  // while 80 by 16 would give 5, above the limit, and so counts as 1. A width that is no multiple
  // of the height leaves the count as it was, and the height test comes first to avoid dividing by
  // zero.
  if (h > 0 && w % h == 0) {
    const int n = w / h;
    numGlyphs_ = n > 4 ? 1 : n;
  }
  BuildGlyphImages();
}

int TTransparentButton::GlyphCellWidth() {
  // Integer division drops leftover pixels: 40 wide with 3 cells gives 13. If the count exceeds
  // the width the quotient is 0, and the whole bitmap is then taken as one cell.
  const int w = numGlyphs_ > 0 ? glyph_->Width() / numGlyphs_ : 0;
  return w > 0 ? w : glyph_->Width();
}

void TTransparentButton::BuildGlyphImages() {
  // An empty glyph leaves the image list as it was. That does not show, because DrawContent skips
  // the glyph while the bitmap is empty.
  if (glyph_->Empty()) return;
  const int cw = GlyphCellWidth(), h = glyph_->Height();
  // A cell width that the count does not give (more cells than pixels) makes one cell.
  const int cells = cw * numGlyphs_ <= glyph_->Width() && numGlyphs_ > 0 ? numGlyphs_ : 1;
  // The list is emptied and given the new cell size before the first image goes in, since an image
  // list holds images of one size only.
  images_->Clear();
  images_->SetSize(cw, h);
  for (int i = 0; i < cells; ++i) {
    TOwnedPtr<TBitmap> cell = MakeOwned<TBitmap>();
    cell->SetPixelFormat(pf24bit);
    cell->SetSize(cw, h);
    cell->Canvas()->CopyRect(TRect(0, 0, cw, h), glyph_->Canvas(),
                             TRect(i * cw, 0, (i + 1) * cw, h));
    // The grey and disabled pictures come from the first cell alone, and from copies of it, so the
    // cell added to the list below keeps its colours.
    if (i == 0) {
      grayGlyph_->Assign(cell.get());
      GrayGlyph(grayGlyph_.get());
      disabledGlyph_->Assign(cell.get());
      MaskGlyph(disabledGlyph_.get());
    }
    images_->AddMasked(cell.get(), cell->TransparentColor());
  }
  // These two must stay last and in this order: DrawGlyph finds the grey picture at count - 2 and
  // the disabled one at count - 1, however many cells precede them. With 3 cells the list holds 5
  // images, grey at 3 and disabled at 4.
  images_->AddMasked(grayGlyph_.get(), grayGlyph_->TransparentColor());
  images_->AddMasked(disabledGlyph_.get(), disabledGlyph_->TransparentColor());
  Invalidate();
}

void TTransparentButton::GrayGlyph(TBitmap* Bmp) {
  if (Bmp->Empty()) return;
  // The loops below step 3 bytes a pixel, which holds only for the 24-bit format.
  Bmp->SetPixelFormat(pf24bit);
  GdiFlush();  // drawing still queued must reach the pixels first
  for (int y = 0; y < Bmp->Height(); ++y) {
    // The row address is asked for afresh on each line, because bitmap rows are padded to a
    // multiple of 4 bytes and so do not simply follow one another.
    auto* p = static_cast<uint8_t*>(Bmp->ScanLine(y));
    for (int x = 0; x < Bmp->Width(); ++x, p += 3) {
      // Rows hold blue, green, red.
      const int grey = (11 * p[2] + 59 * p[1] + 30 * p[0]) / 100;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(grey);
    }
  }
}

void TTransparentButton::MaskGlyph(TBitmap* Bmp) {
  if (Bmp->Empty()) return;
  Bmp->SetPixelFormat(pf24bit);
  GdiFlush();
  // The corner pixel's colour is copied out as the background. White is folded into it, so white
  // parts of the picture count as background and drop out of the silhouette that EmbossGlyph works
  // on.
  const auto* first = static_cast<uint8_t*>(Bmp->ScanLine(0));
  const uint8_t b0 = first[0], g0 = first[1], r0 = first[2];
  for (int y = 0; y < Bmp->Height(); ++y) {
    auto* p = static_cast<uint8_t*>(Bmp->ScanLine(y));
    for (int x = 0; x < Bmp->Width(); ++x, p += 3) {
      const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      const bool back = p[0] == b0 && p[1] == g0 && p[2] == r0;
      // Example with a corner of 192, 192, 192: a white pixel and a corner-coloured pixel both
      // become 192, 192, 192, and a red one becomes 0, 0, 0.
      p[0] = white || back ? b0 : 0;
      p[1] = white || back ? g0 : 0;
      p[2] = white || back ? r0 : 0;
    }
  }
  EmbossGlyph(Bmp);
}

void TTransparentButton::EmbossGlyph(TBitmap* Bmp) {
  if (Bmp->Empty()) return;
  const int w = Bmp->Width(), h = Bmp->Height();
  HDC source = Bmp->Canvas()->Handle();
  // The monochrome copy: the dark pixels (all but the top-left pixel's
  // colour) set, the background clear.
  HDC monoDC = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateMaskOf(source, 0, 0, w, h, GetPixel(source, 0, 0));
  HGDIOBJ oldMono = SelectObject(monoDC, mono);
  // The inversion turns the mask round so that the picture, not the background, is the set part,
  // as the raster operation used below paints where bits are set.
  PatBlt(monoDC, 0, 0, w, h, DSTINVERT);

  // The result is built in a second bitmap, since Bmp is still the source of the mask. Bmp
  // receives it only at the end.
  TOwnedPtr<TBitmap> result = MakeOwned<TBitmap>();
  result->SetPixelFormat(pf24bit);
  result->SetSize(w, h);
  TCanvas* canvas = result->Canvas();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(TRect(0, 0, w, h));
  HDC dest = canvas->Handle();
  // When a monochrome bitmap is copied to a colour surface, clear bits take the text colour and
  // set bits the background colour. Black and white turn them into all zeros and all ones, which
  // the raster operation needs to choose cleanly between brush and destination.
  const COLORREF oldText = SetTextColor(dest, RGB(0, 0, 0));
  const COLORREF oldBk = SetBkColor(dest, RGB(255, 255, 255));
  // 0xE20746: the brush where the source bits are set, the destination elsewhere.
  constexpr DWORD kBrushWhereSet = 0xE20746;
  HBRUSH highlight = CreateSolidBrush(ColorToRGB(clBtnHighlight));
  HBRUSH shadow = CreateSolidBrush(ColorToRGB(clBtnShadow));
  HGDIOBJ oldBrush = SelectObject(dest, highlight);
  // The highlight goes first and one pixel off. The shadow then covers it wherever the two
  // overlap, leaving a light rim on the lower right edges.
  BitBlt(dest, 1, 1, w, h, monoDC, 0, 0, kBrushWhereSet);
  SelectObject(dest, shadow);
  BitBlt(dest, 0, 0, w, h, monoDC, 0, 0, kBrushWhereSet);
  // The brushes and the mask are deselected before they are deleted, because GDI does not delete
  // an object that is still selected into a device context.
  SelectObject(dest, oldBrush);
  SetTextColor(dest, oldText);
  SetBkColor(dest, oldBk);
  DeleteObject(highlight);
  DeleteObject(shadow);
  SelectObject(monoDC, oldMono);
  DeleteObject(mono);
  DeleteDC(monoDC);
  Bmp->Assign(result.get());
}

// ---------------------------------------------------------------------------
// Painting

void TTransparentButton::Paint() {
  TCanvas* c = Canvas();
  const int W = Width(), H = Height();
  const int bw = static_cast<int>(borderWidth_);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetWidth(bw);
  TRect r;

  // The base frame.
  switch (frameStyle_) {
    case fsRegular:
      // Rectangle would also fill the inside with the face colour, so the transparent case draws
      // only the outline with Frame3D.
      if (transparent_) {
        r = TRect(1, 1, W, H);
        Frame3D(c, r, clBlack, clBlack, bw);
      } else {
        c->Rectangle(1, 1, W, H);
      }
      break;
    case fsIndent:
      c->Pen()->SetColor(clBtnShadow);
      if (transparent_) {
        r = TRect(0, 0, W - 1, H - 1);
        Frame3D(c, r, clBtnShadow, clBtnShadow, 1);
      } else {
        c->Rectangle(0, 0, W - 1, H - 1);
      }
      r = TRect(1, 1, W, H);
      Frame3D(c, r, clBtnHighlight, clBtnHighlight, bw);
      break;
    default:
      if (!transparent_) c->FillRect(TRect(0, 0, W, H));
      // In the designer the remaining styles get a fixed outline, so that even fsNone, or
      // fsExplorer without the mouse over it, can be seen and picked on the form.
      if (ComponentState().Contains(csDesigning)) {
        r = TRect(0, 0, W, H);
        switch (frameStyle_) {
          case fsNone:
            Frame3D(c, r, clBlack, clBlack, 1);
            break;
          case fsDark:
            Frame3D(c, r, clBtnFace, cl3DDkShadow, 1);
            break;
          case fsMono:
            Frame3D(c, r, clBtnHighlight, cl3DDkShadow, 1);
            break;
          default:  // fsExplorer, fsLight
            Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
        }
      }
  }

  // The pressed or unpressed frame, just inside the edge.
  r = TRect(0, 0, W, H);
  // Frame3D shrinks r by the width it drew, so two calls in a row give two nested frames. With
  // showPressed_ off most styles draw no frame here, while a hovered or held-down fsExplorer
  // button keeps its raised one.
  if (drawnPressed_) {
    switch (frameStyle_) {
      case fsRegular:
      case fsIndent:
        if (showPressed_) {
          Frame3D(c, r, clBlack, clBtnHighlight, bw);
          Frame3D(c, r, clBtnShadow, clBtnFace, bw);
        }
        break;
      case fsExplorer:
        if (hover_ || down_) {
          if (showPressed_)
            Frame3D(c, r, clBtnShadow, clBtnHighlight, bw);
          else
            Frame3D(c, r, clBtnHighlight, clBtnShadow, bw);
        }
        break;
      case fsLight:
        if (showPressed_) Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
        break;
      case fsDark:
        if (showPressed_) Frame3D(c, r, cl3DDkShadow, clBtnFace, 1);
        break;
      case fsMono:
        if (showPressed_) Frame3D(c, r, cl3DDkShadow, clBtnHighlight, 1);
        break;
      case fsNone:
        break;
    }
  } else {
    switch (frameStyle_) {
      case fsRegular:
        Frame3D(c, r, clBtnHighlight, clBlack, bw);
        Frame3D(c, r, clBtnFace, clBtnShadow, bw);
        break;
      case fsIndent:
        Frame3D(c, r, clBtnShadow, clBtnHighlight, bw);
        break;
      case fsExplorer:
        // An fsExplorer button stays flat until the mouse is over it.
        if (hover_) Frame3D(c, r, clBtnHighlight, clBtnShadow, bw);
        break;
      case fsLight:
        Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
        break;
      case fsDark:
        Frame3D(c, r, clBtnFace, cl3DDkShadow, 1);
        break;
      case fsMono:
        Frame3D(c, r, clBtnHighlight, cl3DDkShadow, 1);
        break;
      case fsNone:
        break;
    }
  }
  DrawContent();
}

// Puts the glyph on the side away from the caption; for captions above or below it is centred
// across the width. With a 40 by 40 button, a 16 by 16 glyph and spacing 2, ttaLeft gives X = 40 -
// 16 - 2 = 22 and Y = 12, and ttaTop gives X = 12 and Y = 22.
void TTransparentButton::GlyphPlace(int& X, int& Y, TRect& GlyphRect) {
  const int GW = GlyphCellWidth(), GH = glyph_->Height();
  const int W = Width(), H = Height();
  switch (textAlign_) {
    case ttaBottomRight:
    case ttaBottom:
    case ttaBottomLeft:
      Y = spacing_;
      break;
    case ttaRight:
    case ttaLeft:
    case ttaCenter:
      Y = (H - GH) / 2;
      break;
    default:  // the top row
      Y = H - GH - spacing_;
  }
  if (textAlign_ == ttaLeft)
    X = W - GW - spacing_;
  else if (textAlign_ == ttaRight)
    X = spacing_;
  else
    X = (W - GW) / 2;
  GlyphRect = TRect(X, Y, X + GW, Y + GH);
}

void TTransparentButton::DrawContent() {
  int x = 0, y = 0;
  TRect glyphRect;
  // The place is worked out even when there is no glyph, because the caption is positioned from
  // the glyph's rectangle.
  GlyphPlace(x, y, glyphRect);
  if (!glyph_->Empty()) DrawGlyph(x, y);
  if (!caption_.empty()) DrawCaption(glyphRect);
}

// Chooses the picture in steps where a later rule overrides an earlier one: first the cell for the
// state, then the grey picture for an idle fsExplorer button, then the embossed one for a disabled
// button with a single cell.
void TTransparentButton::DrawGlyph(int X, int Y) {
  const bool enabled = Enabled();
  int index = 0;
  // Cell 1 is the disabled picture and cell 2 the pressed one. With 3 cells, an enabled pressed
  // button takes index 2, and a disabled button takes 1 whether pressed or not.
  if (numGlyphs_ == 2)
    index = enabled ? 0 : 1;
  else if (numGlyphs_ == 3 || numGlyphs_ == 4)
    index = !enabled ? 1 : drawnPressed_ ? 2 : 0;
  if (drawnPressed_ && showPressed_) {
    ++X;
    ++Y;
  }
  const int count = images_->Count();
  if (frameStyle_ == fsExplorer && autoGray_ && !hover_) index = count - 2;
  if (!enabled && numGlyphs_ == 1) index = count - 1;
  // Guards against an image list that has no picture for the state, such as an empty list, where
  // count - 1 is -1.
  if (index < 0 || index >= count) return;
  images_->SetBkColor(transparent_ ? clNone : clBtnFace);
  images_->Draw(Canvas(), X, Y, index);
}

// Shared by measuring and drawing, which must agree on wrapping or the text would not fit the
// rectangle computed for it.
UINT TTransparentButton::CaptionFlags() const {
  return DT_CENTER | DT_NOCLIP | (wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE);
}

// Measures with whatever font DC has selected, so the caller must select the button's font first.
// The position then comes from the text size and GlyphRect, which must be the unshifted one.
TRect TTransparentButton::CaptionPlace(HDC DC, const TRect& GlyphRect) {
  const int W = Width(), H = Height();
  RECT m{0, 0, W, H};
  // DT_CALCRECT draws nothing and only resizes m to the text. With word wrap the button's width
  // sets where lines break and the height grows; otherwise the width becomes that of the single
  // line.
  DrawTextA(DC, caption_.c_str(), -1, &m, CaptionFlags() | DT_CALCRECT);
  const int TW = m.right - m.left, TH = m.bottom - m.top;
  int dx = 0, dy = 0;
  switch (textAlign_) {
    case ttaTopLeft:
      dx = spacing_;
      dy = GlyphRect.Top - TH - spacing_;
      break;
    case ttaTop:
      // Example for a 40 wide button with the glyph's top at 22, spacing 2 and text 30 by 13: dx =
      // 20 - 15 = 5 and dy = 22 - 13 - 2 = 7.
      dx = W / 2 - TW / 2;
      dy = GlyphRect.Top - TH - spacing_;
      break;
    case ttaTopRight:
      dx = W - TW - spacing_;
      dy = GlyphRect.Top - TH - spacing_;
      break;
    case ttaRight:
      dx = W - TW - spacing_;
      dy = H / 2 - TH / 2;
      break;
    case ttaBottomRight:
      dx = W - TW - spacing_;
      dy = GlyphRect.Bottom + spacing_;
      break;
    case ttaBottom:
      dx = W / 2 - TW / 2;
      dy = GlyphRect.Bottom + spacing_;
      break;
    case ttaBottomLeft:
      dx = spacing_;
      dy = GlyphRect.Bottom + spacing_;
      break;
    case ttaLeft:
      dx = spacing_;
      dy = H / 2 - TH / 2;
      break;
    case ttaCenter:
      // Both glyph and caption are centred here, so the caption lies over the glyph.
      dx = W / 2 - TW / 2;
      dy = H / 2 - TH / 2;
      break;
  }
  // The pressed shift is added here for the caption and in DrawGlyph for the glyph. GlyphPlace
  // leaves it out, otherwise a caption above or below would move twice.
  if (drawnPressed_ && showPressed_) {
    ++dx;
    ++dy;
  }
  return TRect(dx, dy, dx + TW, dy + TH);
}

void TTransparentButton::ContentLayout(TPoint& GlyphPos, TRect& CaptionRect) {
  int x = 0, y = 0;
  TRect glyphRect;
  GlyphPlace(x, y, glyphRect);
  GlyphPos = TPoint(x, y);
  if (drawnPressed_ && showPressed_) GlyphPos = TPoint(x + 1, y + 1);
  // A memory device context is enough for measuring, so this works outside painting. The font is
  // selected by hand, and the old one is put back before the context is deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  CaptionRect = CaptionPlace(dc, glyphRect);
  SelectObject(dc, old);
  DeleteDC(dc);
}

void TTransparentButton::DrawCaption(const TRect& GlyphRect) {
  TCanvas* c = Canvas();
  // Font and brush are set before the handle is taken, so that the device context used for
  // measuring and drawing already has them.
  c->SetFont(Font());
  c->Brush()->SetStyle(bsClear);
  HDC dc = c->Handle();
  TRect place = CaptionPlace(dc, GlyphRect);
  RECT r{place.Left, place.Top, place.Right, place.Bottom};
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const UINT flags = CaptionFlags();
  if (Enabled()) {
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    DrawTextA(dc, caption_.c_str(), -1, &r, flags);
  } else {
    // A disabled caption is drawn twice, highlight one pixel down and right and then shadow on
    // top, matching the embossed glyph.
    RECT lit{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    DrawTextA(dc, caption_.c_str(), -1, &lit, flags);
    SetTextColor(dc, ColorToRGB(clBtnShadow));
    DrawTextA(dc, caption_.c_str(), -1, &r, flags);
  }
  SetBkMode(dc, oldMode);
}

// ---------------------------------------------------------------------------
// Mouse and keyboard

void TTransparentButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // guard_ stays set from here until MouseUp or until the button is disabled. It keeps a second
  // press from starting while the first is unfinished, for instance while the popup menu runs its
  // own message loop.
  if (!Enabled() || guard_) return;
  guard_ = true;
  // The press handler and the menu's commands may destroy the button, so the token is tested after
  // each of them before a member is used.
  TLiveToken alive(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (!alive) return;
  if (movable_) pressOrigin_ = TPoint(X, Y);
  if (PointInButton(X, Y)) {
    captured_ = true;
    drawnPressed_ = true;
    Repaint();
  }
  if (popUpMenu_) {
    const TPoint at = ClientToScreen(TPoint(0, Height()));
    popUpMenu_->Popup(at.X, at.Y);
    if (!alive) return;
    // The click that closed the menu, and any other, must not reach a window now.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    // The release that belongs to this press may have been consumed by the menu or by the loop
    // above, so it is played here. Otherwise guard_ would stay set and the button would ignore the
    // next press.
    MouseUp(Button, Shift, X, Y);
  }
}

void TTransparentButton::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!alive || !captured_) return;
  // X and Y are relative to the button, so adding their distance from the press point keeps the
  // same spot under the cursor: pressed at X = 5 with Left at 100, a move to X = 12 gives Left =
  // 107.
  if (movable_)
    MoveOwn(this, [&] {
      SetBounds(Left() + X - pressOrigin_.X, Top() + Y - pressOrigin_.Y, Width(), Height());
    });
  const bool inside = PointInButton(X, Y);
  // Dragging off the button releases its look and dragging back presses it again. The comparison
  // avoids a repaint for every move in between.
  if (inside != drawnPressed_) {
    drawnPressed_ = inside;
    Repaint();
  }
}

void TTransparentButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A release without an accepted press is ignored. guard_ is cleared before the down_ test, so a
  // held-down button can still accept the next press, though its look stays and the inherited
  // release does not run.
  if (!Enabled() || !guard_) return;
  guard_ = false;
  if (down_) return;
  captured_ = false;
  drawnPressed_ = false;
  Repaint();
  // Comes last because the handler it may run can destroy the button; nothing is touched after it.
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TTransparentButton::Dispatch(TMessage& Message) {
  // Taken out before the inherited dispatch, so that accelerator keys reach CMDialogChar.
  if (Message.Msg == CM_DIALOGCHAR) return CMDialogChar(Message.As<TCMDialogChar>());
  TGraphicControl::Dispatch(Message);
}

void TTransparentButton::CMDialogChar(TCMDialogChar& Message) {
  // A key that does not match, or any key while the button is disabled, goes on to the default
  // handler. Result 1 reports the key as used.
  if (IsAccel(Message.CharCode(), caption_) && Enabled()) {
    Click();
    Message.Result = 1;
  } else {
    DefaultHandler(Message);
  }
}

void TTransparentButton::CMEnabledChanged(TMessage& Message) {
  TGraphicControl::CMEnabledChanged(Message);
  // MouseUp ignores a disabled button, so a press cut short by disabling would never be finished.
  // Clearing guard_ here lets the button accept presses once it is enabled again.
  if (!Enabled()) {
    drawnPressed_ = false;
    captured_ = false;
    guard_ = false;
    hover_ = false;
  }
  Repaint();
}

void TTransparentButton::CMMouseEnter(TMessage& Message) {
  TGraphicControl::CMMouseEnter(Message);
  if (!Enabled()) return;
  hover_ = true;
  TLiveToken alive(this);
  if (OnMouseEnter) OnMouseEnter(this);
  // Only fsExplorer draws differently under the mouse, so the other styles are spared the repaint.
  // The token comes first, as the handler may have destroyed the button.
  if (alive && frameStyle_ == fsExplorer) Repaint();
}

void TTransparentButton::CMMouseLeave(TMessage& Message) {
  TGraphicControl::CMMouseLeave(Message);
  if (!Enabled()) return;
  // Cleared before the handler runs, so that code in OnMouseExit already sees the button as not
  // hovered.
  hover_ = false;
  TLiveToken alive(this);
  if (OnMouseExit) OnMouseExit(this);
  if (alive && frameStyle_ == fsExplorer) Repaint();
}

// ---------------------------------------------------------------------------
// Published properties

const TPropTable& TTransparentButton::PublishedProperties() {
  using B = TTransparentButton;
  // The defaults given here repeat the initial values of the fields. Keep the two in step: a
  // property equal to its default is normally left out of a stored form, so a mismatch would load
  // as a different value.
  static const TPropInfo props[] = {
      Published<&B::AutoGray, &B::SetAutoGray>("AutoGray").Default(true),
      Published<&B::BorderWidth, &B::SetBorderWidth>("BorderWidth").Default(1u),
      Published<&B::Caption, &B::SetCaption>("Caption"),
      Published<&B::Down, &B::SetDown>("Down").Default(false),
      Published<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true),
      Published<&TControl::Font, &TControl::SetFont>("Font").StoredIf<&TControl::IsFontStored>(),
      Published<&B::FrameStyle, &B::SetFrameStyle>("FrameStyle").Default(fsExplorer),
      Published<&B::Glyph, &B::SetGlyph>("Glyph"),
      Published<&B::NumGlyphs, &B::SetNumGlyphs>("NumGlyphs").Default(1),
      Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont").Default(true),
      Published<&TControl::ParentShowHint, &TControl::SetParentShowHint>("ParentShowHint")
          .Default(true),
      Published<&B::PopUpMenu, &B::SetPopUpMenu>("PopUpMenu"),
      Published<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint"),
      Published<&B::ShowPressed, &B::SetShowPressed>("ShowPressed").Default(true),
      Published<&B::Spacing, &B::SetSpacing>("Spacing").Default(2),
      Published<&B::TextAlign, &B::SetTextAlign>("TextAlign").Default(ttaCenter),
      Published<&B::Transparent, &B::SetTransparent>("Transparent").Default(true),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true),
      Published<&B::WordWrap, &B::SetWordWrap>("WordWrap").Default(false),
      Published<&B::Movable, &B::SetMovable>("Movable").Default(false),
      Published<&TControl::OnClick, &TControl::OnClick>("OnClick"),
      Published<&TControl::OnMouseDown, &TControl::OnMouseDown>("OnMouseDown"),
      Published<&TControl::OnMouseMove, &TControl::OnMouseMove>("OnMouseMove"),
      Published<&TControl::OnMouseUp, &TControl::OnMouseUp>("OnMouseUp"),
      Published<&B::OnMouseEnter, &B::OnMouseEnter>("OnMouseEnter"),
      Published<&B::OnMouseExit, &B::OnMouseExit>("OnMouseExit"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TTransparentButton)
