// The header's painting: every section (the locked one last), the empty area
// right of them, one section's face, edges, buttons, sort arrow, image and
// caption, the off-screen painting of the window and the five glyphs.
#include <algorithm>

#include "KlHeader.h"
#include "KlVCLUtils.h"

namespace kl {

// ---------------------------------------------------------------------------
// Glyphs

namespace {

// The bitmaps are shared by every header and owned here. The pointers are null until
// KlHeaderInitialize runs and again after KlHeaderFinalize.
struct TGlyphs {
  TBitmap* Items[5] = {};
};
TGlyphs& Glyphs() {
  static TGlyphs glyphs;
  return glyphs;
}

// HeaderGlyph indexes the loaded bitmaps by TKlHeaderGlyph, so the order here must match that
// enumeration.
const char* const kGlyphNames[5] = {"KLHEADERASCBMP", "KLHEADERDESCBMP", "KLHEADERLEFTBMP",
                                    "KLHEADERRIGHTBMP", "KLHEADERPOINTBMP"};

// The bitmap drawn with its bottom-left pixel as the transparent colour.
void DrawGlyph(HDC DC, TBitmap* Glyph, int X, int Y, const TRect& Source) {
  // A glyph whose resource did not load has width 0 and is skipped.
  if (!Glyph || Glyph->Width() == 0) return;
  TColor transparent = Glyph->Canvas()->Pixels(0, Glyph->Height() - 1);
  // GDI allows a bitmap in only one DC at a time, so the handle is taken away from the TBitmap
  // while it is drawn and given back afterwards. The transparent colour must be read before that.
  HBITMAP handle = Glyph->ReleaseHandle();
  DrawTransparentBitmapRect(DC, handle, X, Y, Source, transparent);
  Glyph->SetHandle(handle);
}

}  // namespace

// Call this once before painting and pair it with KlHeaderFinalize; a second call would overwrite
// the pointers and lose the first bitmaps.
void KlHeaderInitialize() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  for (int i = 0; i < 5; ++i) {
    TBitmap* b = Create<TBitmap>();
    try {
      b->LoadFromResourceName(instance, kGlyphNames[i]);
    } catch (...) {
      // A program without the resources paints without the glyphs.
    }
    Glyphs().Items[i] = b;
  }
}

void KlHeaderFinalize() {
  for (TBitmap*& b : Glyphs().Items)
    if (b) FreeAndNil(b);
}

TBitmap* HeaderGlyph(TKlHeaderGlyph Glyph) { return Glyphs().Items[Glyph]; }

// ---------------------------------------------------------------------------
// Layout

TKlSectionLayout SectionLayout(const TRect& Rect, bool Expandable, bool LookupEnabled,
                               bool FilterEnabled, TKlSSortMode SortMode, bool ShowSortMark,
                               bool InvertSortArrows) {
  // Pure geometry, with nothing drawn. For a 100 by 20 section at 0,0, expandable and sorted, the
  // expand button is 91 to 96 across, the arrow 79 to 88 across and 7 to 13 down, and the content
  // 5 to 76 across.
  TKlSectionLayout l;
  TRect r = Rect;
  r.Right -= 4;
  // Buttons need more than 7 pixels after the right margin, so a width of 12 gets them and 11 does
  // not.
  if ((Expandable || LookupEnabled || FilterEnabled) && r.Left + 7 < r.Right) {
    l.Buttons = true;
    l.Expand = Expandable;
    l.ExpandRect = TRect(r.Right - 5, r.Top, r.Right, r.Top + 7);
    l.Lookup = LookupEnabled;
    l.LookupRect = TRect(r.Right - 5, r.Top + 10, r.Right, std::min(r.Top + 14, r.Bottom));
    // Lookup and filter share the same lower corner, so the filter triangle gives way when both
    // are enabled.
    l.Filter = !LookupEnabled && FilterEnabled;
    l.FilterTriangle[0] = TPoint(r.Right - 4, r.Top + 10);
    l.FilterTriangle[1] = TPoint(r.Right, r.Top + 10);
    l.FilterTriangle[2] = TPoint(r.Right - 2, std::min(r.Top + 14, r.Bottom));
    r.Right -= 8;
  }
  l.Rect = r;
  TRect c = r;
  if (SortMode != hsmNone && ShowSortMark) {
    if (c.Right - 8 < c.Left + 5) {
      // Too narrow for the arrow: a 5-pixel content area stays.
      c.Right = c.Left + 5;
    } else {
      c.Right -= 9;
      int m = r.Top + (c.Bottom - r.Top) / 2;
      l.SortArrow = true;
      l.SortRect = TRect(c.Right, m - 3, c.Right + 9, m + 3);
      // The inequality works as an exclusive or: inverting turns the ascending image into the
      // descending one and the reverse.
      l.SortAscendImage = (SortMode == hsmAscend) != InvertSortArrows;
      c.Right -= 3;
    }
  }
  // The left margin comes off last. A section under 9 pixels wide without a sort arrow then ends
  // up with Right below Left, which PaintSection tests before drawing content.
  c.Left += 5;
  l.Content = c;
  return l;
}

// The image is centred vertically and cut only on the right. A 16 by 16 image in a content area of
// 5,0 to 76,20 gets 5,2 to 21,18.
TRect SectionImageRect(const TRect& C, int W, int H) {
  int cy = C.Top + (C.Bottom - C.Top + 1) / 2;
  return TRect(C.Left, cy - H / 2, std::min<int>(C.Right, C.Left + W), cy - H / 2 + H);
}

// Here the width is limited on both sides. The same image and area give 33 to 49 across.
TRect CenteredImageRect(const TRect& C, int W, int H) {
  int cx = C.Left + (C.Right - C.Left + 1) / 2;
  int cy = C.Top + (C.Bottom - C.Top + 1) / 2;
  return TRect(std::max<int>(C.Left, cx - W / 2), cy - H / 2,
               std::min<int>(C.Right, cx - W / 2 + W), cy - H / 2 + H);
}

// ---------------------------------------------------------------------------
// Painting

void TCustomKlHeader::Paint() {
  inPaint_ = true;
  try {
    PaintSections();
  } catch (...) {
    inPaint_ = false;
    throw;
  }
  inPaint_ = false;
}

void TCustomKlHeader::PaintSections() {
  if (!sections_) return;
  TCanvas* c = Canvas();
  RECT clip;
  GetClipBox(c->Handle(), &clip);
  auto paint = [&](TKlHeaderSection* s) {
    TRect r = GetSectionRect(s->Index());
    r.Left -= leftPos_;
    r.Right -= leftPos_;
    RECT rr = r, meet;
    // Sections outside the clip box are skipped, so a small repaint does not run their drawing
    // events.
    if (IntersectRect(&meet, &rr, &clip)) PaintSection(c, s, false, r);
  };
  for (int i = 0; i < sections_->Count(); ++i) {
    TKlHeaderSection* s = sections_->Item(i);
    if (s && s->Visible() && s != lockedSection_) paint(s);
  }
  // Painted last, over the sections scrolled under it.
  if (lockedSection_ && lockedSection_->Visible()) paint(lockedSection_);

  TRect r = ClientRect();
  // The empty area starts where the sections end, less the scroll, and there is nothing to paint
  // when they reach the right side.
  r.Left = GetSectionsWidth() - leftPos_;
  if (r.Left >= r.Right) return;
  if (IsThemeApplied()) {
    RECT rr = r;
    DrawThemeBackground(Theme(), c->Handle(), 0, 0, &rr, nullptr);
    return;
  }
  TWinControl* host = imageForm_ ? imageForm_->Control() : nullptr;
  if (host && host != this && !host->ComponentState().Contains(csDesigning)) {
    TPoint origin = host->ScreenToClient(ClientToScreen(TPoint(r.Left, r.Top)));
    origin.X -= GetSectionsWidth();
    imageForm_->PaintBkgnd(c->Handle(), r, origin, false);
  } else {
    c->Brush()->SetColor(Color());
    c->FillRect(r);
  }
  RECT rr = r;
  DrawEdge(c->Handle(), &rr, BDR_RAISEDINNER, BF_RECT);
}

// R is a copy that shrinks as the edges are drawn. What is left goes to SectionLayout, which
// places the buttons, arrow and content. Dragged is set when CreateDragImage paints the floating
// copy.
void TCustomKlHeader::PaintSection(TCanvas* ACanvas, TKlHeaderSection* S, bool Dragged, TRect R) {
  HDC dc = ACanvas->Handle();
  TColor face = S->ParentColor() ? Color() : S->Color();
  if (Dragged) face = DraggedFaceColor(face);
  ACanvas->Brush()->SetColor(face);
  // Both conditions are needed, because pressedSection_ stays set while the mouse is outside and
  // only pressed_ is cleared.
  bool pressedLook = S == pressedSection_ && pressed_;
  int themeState = 0;
  if (IsThemeApplied()) {
    themeState = 1;
    // During a drag the section left in place gets the pressed state and its floating copy the hot
    // one.
    if (pressedLook || (S == dragSection_ && !Dragged))
      themeState = 3;
    else if (S == hotSection_ || (S == dragSection_ && Dragged))
      themeState = 2;
    RECT rr = R;
    DrawThemeBackground(Theme(), dc, 1, themeState, &rr, &rr);
  } else {
    TWinControl* host = imageForm_ ? imageForm_->Control() : nullptr;
    if (!host || host->ComponentState().Contains(csDesigning)) {
      ACanvas->FillRect(R);
    } else {
      // The image form's own control paints nothing here.
      if (host != this) {
        TPoint origin = host->ScreenToClient(ClientToScreen(TPoint(R.Left, R.Top)));
        origin.X += leftPos_ - S->Left();
        imageForm_->PaintBkgnd(dc, R, origin, false);
      }
    }
    RECT rr = R;
    if (pressedLook) {
      rr.right -= 1;
      rr.bottom -= 1;
      if (flat_) {
        DrawEdge(dc, &rr, BDR_SUNKENOUTER, BF_RECT);
      } else {
        DrawEdge(dc, &rr, BDR_SUNKENINNER, BF_TOP | BF_LEFT);
        DrawEdge(dc, &rr, BDR_SUNKENOUTER, BF_BOTTOM | BF_RIGHT);
      }
      // Together with the common pixel below, this starts the content 3 pixels in, against 2 for a
      // raised section that is not flat, so the caption seems to move down and right by one.
      R = TRect(R.Left + 2, R.Top + 2, R.Right, R.Bottom);
    } else if (flat_) {
      DrawEdge(dc, &rr, BDR_RAISEDINNER, BF_RECT);
    } else {
      DrawEdge(dc, &rr, BDR_RAISEDOUTER, BF_BOTTOM | BF_RIGHT);
      R.Right -= 1;
      R.Bottom -= 1;
      rr = R;
      DrawEdge(dc, &rr, BDR_RAISEDINNER, BF_TOP | BF_LEFT);
      R.Top += 1;
      R.Left += 1;
      rr = R;
      DrawEdge(dc, &rr, BDR_RAISEDINNER, BF_BOTTOM | BF_RIGHT);
      R.Right -= 1;
      R.Bottom -= 1;
    }
    R.Top += 1;
    R.Left += 1;
    R.Bottom -= 1;
  }

  TKlSectionLayout l = SectionLayout(R, S->Expandable(), S->LookupEnabled(), S->FilterEnabled(),
                                     S->SortMode(), S->ShowSortMark(), invertSortArrows_);
  if (l.Expand) DrawArrow(ACanvas, S->Expanded() ? adLeft : adRight, l.ExpandRect, clBtnText, true);
  if (l.Lookup) {
    TBitmap* dots = HeaderGlyph(khgPoint);
    TRect src(0, 0, l.LookupRect.Width(), l.LookupRect.Height());
    DrawGlyph(dc, dots, l.LookupRect.Left, l.LookupRect.Top, src);
  } else if (l.Filter) {
    // The canvas colours are put back afterwards, because the content is painted later on the same
    // canvas.
    TColor brush = ACanvas->Brush()->Color(), pen = ACanvas->Pen()->Color();
    TColor c = S->FilterIsActive() ? activeFilterColor_ : filterColor_;
    ACanvas->Brush()->SetColor(c);
    ACanvas->Pen()->SetColor(c);
    ACanvas->Polygon(l.FilterTriangle, 3);
    ACanvas->Brush()->SetColor(brush);
    ACanvas->Pen()->SetColor(pen);
  }
  if (l.SortArrow) {
    ACanvas->Brush()->SetColor(face);
    // The 9 by 6 source matches the size of SortRect in SectionLayout; change both together.
    DrawGlyph(dc, HeaderGlyph(l.SortAscendImage ? khgAscend : khgDescend), l.SortRect.Left,
              l.SortRect.Top, TRect(0, 0, 9, 6));
  }
  TRect c = l.Content;
  if (c.Right < c.Left) return;

  // An ImageIndex of -1 asks DoGetPicture for a number. Without an image list, or with a number
  // outside it, the result is -1 and no image is drawn.
  auto imageNumber = [&]() -> int {
    if (!images_) return -1;
    int image = S->ImageIndex() == -1 ? DoGetPicture(S) : S->ImageIndex();
    return image >= 0 && image < images_->Count() ? image : -1;
  };
  switch (S->Style()) {
    case KlhsOwnerDraw: {
      DoSectionDraw(ACanvas, S, c, pressedLook);
      int image = imageNumber();
      // Painted after the owner's drawing, so it lies on top of it. A left-aligned picture is not
      // drawn for this style.
      if (image >= 0 && S->PictureAlign() == hsaRight && c.Right >= c.Left)
        PaintImage(ACanvas, SectionImageRect(c, images_->Width(), images_->Height()), image, R);
      break;
    }
    case KlhsPictureOnly: {
      int image = imageNumber();
      if (image >= 0)
        PaintImage(ACanvas, CenteredImageRect(c, images_->Width(), images_->Height()), image, R);
      break;
    }
    case KlhsText: {
      int image = imageNumber();
      if (image >= 0 && S->PictureAlign() == hsaLeft) {
        PaintImage(ACanvas, SectionImageRect(c, images_->Width(), images_->Height()), image, R);
        c.Left += images_->Width();
      }
      if (c.Right >= c.Left) PaintCaption(ACanvas, S, c, face, themeState);
      // Moves the start past the caption, so a right-aligned picture follows the text and not the
      // section's edge. A start of 5 and a text width of 40 put it at 48.
      c.Left += ACanvas->TextWidth(WideStringToString(S->Text())) + 3;
      if (image >= 0 && S->PictureAlign() == hsaRight && c.Right >= c.Left)
        PaintImage(ACanvas, SectionImageRect(c, images_->Width(), images_->Height()), image, R);
      break;
    }
  }
}

void TCustomKlHeader::PaintImage(TCanvas* ACanvas, const TRect& Dest, int Image, const TRect& R) {
  int w = images_->Width(), h = images_->Height();
  TBitmap* buffer = Create<TBitmap>();
  try {
    buffer->SetSize(w, h);
    HDC b = buffer->Canvas()->Handle();
    // The background is copied first so that transparent parts of the image show it. Only
    // Dest.Width() is copied back, which cuts the image off at the content's edge.
    BitBlt(b, 0, 0, w, h, ACanvas->Handle(), Dest.Left, Dest.Top, SRCCOPY);
    if (R.Left < R.Right) {
      images_->Draw(buffer->Canvas(), 0, 0, Image, true);
      BitBlt(ACanvas->Handle(), Dest.Left, Dest.Top, Dest.Width(), h, b, 0, 0, SRCCOPY);
    }
  } catch (...) {
    buffer->Free();
    throw;
  }
  buffer->Free();
}

void TCustomKlHeader::PaintCaption(TCanvas* ACanvas, TKlHeaderSection* S, const TRect& C,
                                   TColor Face, int ThemeState) {
  const WideString& text = S->Text();
  // The test is case-sensitive and looks only at the start. Such captions take their defaults from
  // the header's font and return before alignment, wrapping and hot colours are applied.
  if (text.compare(0, 6, L"<html>") == 0) {
    TKlHTMLData* d = htmlRender_->DefaultData();
    d->DefaultBgColor = Face;
    d->DefaultColor = Font()->Color();
    d->DefaultStyle = Font()->Style();
    d->DefaultSize = Font()->Size();
    d->DefaultFont = Font()->Name();
    d->Charset = static_cast<uint8_t>(Font()->Charset());
    htmlRender_->SelectData(d);
    htmlRender_->PrepareText(text, 0, false);
    htmlRender_->DrawText(ACanvas, TPoint(0, 0), C);
    return;
  }
  UINT flags = DT_NOPREFIX;
  TKlSAlignment align = S->Alignment();
  // Right-to-left reading swaps left and right, while centred captions stay centred.
  if (rightAlignedText_) {
    flags |= DT_RTLREADING;
    if (align == hsaLeft)
      align = hsaRight;
    else if (align == hsaRight)
      align = hsaLeft;
  }
  flags |= align == hsaCenter ? DT_CENTER : align == hsaRight ? DT_RIGHT : DT_LEFT;
  if (S->TextLayout() == tlCenter) flags |= DT_VCENTER;
  if (S->TextLayout() == tlBottom) flags |= DT_BOTTOM;
  if (wrapCaptions_)
    flags |= DT_WORDBREAK;
  else if (text.find(L"\r\n") == WideString::npos)
    flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
  TColor color = S->ParentColor() ? Font()->Color() : S->FontColor();
  TFontStyles style = ACanvas->Font()->Style();
  TColor oldColor = ACanvas->Font()->Color();
  // Without a theme the hot section shows through colour and underline. With one, the theme state
  // already shows it.
  bool hot = S == hotSection_ && !IsThemeApplied();
  if (hot) {
    color = clHighlight;
    TFontStyles underlined = style;
    underlined.Include(fsUnderline);
    ACanvas->Font()->SetStyle(underlined);
  }
  ACanvas->Font()->SetColor(color);
  // A clear brush leaves the face behind the letters untouched. The solid style is set again at
  // the end, along with the saved font colour and style.
  ACanvas->Brush()->SetStyle(bsClear);
  TRect r = C;
  if (IsThemeApplied()) {
    RECT rr = r;
    ::SetTextColor(ACanvas->Handle(), ColorToRGB(color));
    DrawThemeText(Theme(), ACanvas->Handle(), 1, ThemeState, text.c_str(),
                  static_cast<int>(text.size()), flags, 0, &rr);
  } else {
    ACanvas->Handle();  // the font and colour selected
    DrawTextWide(ACanvas->Handle(), text.c_str(), static_cast<int>(text.size()), r, flags);
  }
  ACanvas->Font()->SetColor(oldColor);
  ACanvas->Font()->SetStyle(style);
  ACanvas->Brush()->SetStyle(bsSolid);
}

void TCustomKlHeader::PaintDoubleBuffered() {
  HWND wnd = WindowHandle();
  TRect client = ClientRect();
  HDC screen = GetDC(nullptr);
  // Made from the screen DC, since a new memory DC would give a monochrome bitmap. The minimum of
  // 1 keeps an empty client area from asking for a zero size.
  HBITMAP bits = CreateCompatibleBitmap(screen, std::max<int>(1, client.Width()),
                                        std::max<int>(1, client.Height()));
  ReleaseDC(nullptr, screen);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bits);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  RECT clip;
  // An empty clip box means painting the whole client area; otherwise the box grows by a pixel on
  // each side. The same box limits both the painting and the final copy.
  if (GetClipBox(dc, &clip) == NULLREGION || IsRectEmpty(&clip))
    clip = client;
  else
    InflateRect(&clip, 1, 1);
  HRGN region = CreateRectRgnIndirect(&clip);
  // SelectClipRgn works with a copy, so the region can be deleted at once.
  SelectClipRgn(memory, region);
  DeleteObject(region);
  try {
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), reinterpret_cast<LPARAM>(memory));
    TMessage paint;
    paint.Msg = WM_PAINT;
    // Passing the memory DC in WParam makes the inherited code paint into the bitmap and not open
    // a paint of its own.
    paint.WParam = reinterpret_cast<WPARAM>(memory);
    inherited::Dispatch(paint);
  } catch (...) {
    // Everything is released on failure too, and EndPaint must still match BeginPaint before the
    // exception goes on.
    SelectClipRgn(memory, nullptr);
    SelectObject(memory, old);
    DeleteObject(bits);
    DeleteDC(memory);
    EndPaint(wnd, &ps);
    throw;
  }
  SelectClipRgn(memory, nullptr);
  // The finished picture reaches the window in one copy, so no half-painted state is seen. It has
  // to come before EndPaint, which gives up dc.
  BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, memory, clip.left,
         clip.top, SRCCOPY);
  EndPaint(wnd, &ps);
  SelectObject(memory, old);
  DeleteObject(bits);
  DeleteDC(memory);
}

}  // namespace kl
