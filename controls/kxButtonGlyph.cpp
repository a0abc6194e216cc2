// The button glyph, its shared image lists and their cache.
#include <algorithm>

#include "kxButtons.h"

namespace {

// The one cache of the program and the glyph objects that keep it.
struct GlyphCacheState {
  TkxGlyphCache* cache = nullptr;
  // The number of live TkxButtonGlyph objects: the constructor adds one and the destructor takes
  // one off, and the cache may go only when it reaches zero.
  int glyphs = 0;
};

GlyphCacheState& CacheState() {
  // A function-local static is made on the first call, so a glyph object built during static
  // initialisation still finds the state ready.
  static GlyphCacheState state;
  return state;
}

// Paints, into ADest, AColor where the monochrome AMask is black.
void PaintMask(HDC ADest, int X, int Y, int W, int H, HDC AMask, TColor AColor) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(AColor));
  HGDIOBJ old = SelectObject(ADest, brush);
  // When a monochrome source is blitted to a colour DC, its 0 bits take the text colour and its 1
  // bits the background colour. Black and white are set here so that the raster operation sees
  // pure masks whatever colours the DC had; both are put back below.
  const COLORREF oldText = SetTextColor(ADest, RGB(0, 0, 0));
  const COLORREF oldBk = SetBkColor(ADest, RGB(255, 255, 255));
  // Where the source is white the destination stays, elsewhere the brush.
  BitBlt(ADest, X, Y, W, H, AMask, 0, 0, 0x00B8074A);
  SetTextColor(ADest, oldText);
  SetBkColor(ADest, oldBk);
  SelectObject(ADest, old);
  DeleteObject(brush);
}

// A monochrome bitmap of ASource's rectangle: white where the pixel is
// AColor, black elsewhere.
HBITMAP MakeMask(HDC ASource, const TRect& R, TColor AColor) {
  HBITMAP mask = CreateBitmap(R.Width(), R.Height(), 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mask);
  // A colour to monochrome BitBlt turns pixels equal to the source DC's background colour white
  // and all others black, so this colour does the comparison.
  const COLORREF oldBk = SetBkColor(ASource, ColorToRGB(AColor));
  BitBlt(dc, 0, 0, R.Width(), R.Height(), ASource, R.Left, R.Top, SRCCOPY);
  SetBkColor(ASource, oldBk);
  // The mask must leave this DC before it is returned, because a bitmap can be selected into only
  // one DC at a time. The caller owns the mask and has to delete it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return mask;
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxGlyphList

TkxGlyphList::TkxGlyphList(int AWidth, int AHeight) : TImageList(nullptr) {
  SetSize(AWidth, AHeight);
}

// Finds a slot for a new image, reusing the first released one before the list grows. With used_
// as {true, false, true} it answers 1; with three used slots it appends an image and answers 3.
// The appended picture only makes room, as AddMasked then replaces it with the right mask colour.
int TkxGlyphList::AllocateIndex(TBitmap* Image) {
  auto it = std::find(used_.begin(), used_.end(), false);
  int index;
  if (it != used_.end()) {
    index = static_cast<int>(it - used_.begin());
  } else {
    TImageList::AddMasked(Image, clDefault);
    index = Count() - 1;
    used_.resize(index + 1, false);
  }
  used_[index] = true;
  return index;
}

int TkxGlyphList::AddMasked(TBitmap* Image, TColor AMaskColor) {
  const int index = AllocateIndex(Image);
  ReplaceMasked(index, Image, AMaskColor);
  ++count_;
  return index;
}

// The image itself stays in the list, so the indexes held by other glyph objects do not shift. The
// check at the start keeps a second release of the same slot from lowering count_ twice.
void TkxGlyphList::ReleaseSlot(int Index) {
  if (!IsSlotUsed(Index)) return;
  --count_;
  used_[Index] = false;
}

bool TkxGlyphList::IsSlotUsed(int Index) const {
  return Index >= 0 && Index < static_cast<int>(used_.size()) && used_[Index];
}

// ---------------------------------------------------------------------------
// TkxGlyphCache

TkxGlyphCache::~TkxGlyphCache() {
  for (TkxGlyphList* list : lists_) list->Free();
}

// Glyph objects with the same image size share one list, and the newest lists are tried first. The
// cache keeps ownership of the result; users hand it back through ReturnList.
TkxGlyphList* TkxGlyphCache::GetList(int AWidth, int AHeight) {
  for (auto it = lists_.rbegin(); it != lists_.rend(); ++it)
    if ((*it)->Width() == AWidth && (*it)->Height() == AHeight) return *it;
  lists_.push_back(Create<TkxGlyphList>(AWidth, AHeight));
  return lists_.back();
}

// Frees the list only when no slot is in use any more, so a glyph object can call this while
// others still draw from the same list. A list that this cache does not hold is left alone.
void TkxGlyphCache::ReturnList(TkxGlyphList* AList) {
  if (!AList || AList->UsedCount() != 0) return;
  auto it = std::find(lists_.begin(), lists_.end(), AList);
  if (it == lists_.end()) return;
  lists_.erase(it);
  AList->Free();
}

// Null before the first glyph object exists, and again once the last one has gone and taken the
// empty cache with it.
TkxGlyphCache* GlyphCache() { return CacheState().cache; }

// ---------------------------------------------------------------------------
// TkxButtonGlyph

TkxButtonGlyph::TkxButtonGlyph() {
  GlyphCacheState& state = CacheState();
  if (!state.cache) state.cache = Create<TkxGlyphCache>();
  ++state.glyphs;
  glyph_ = Create<TBitmap>();
  glyph_->OnChange = TNotifyEvent(this, &TkxButtonGlyph::GlyphChanged);
}

TkxButtonGlyph::~TkxButtonGlyph() {
  // The slots have to be given back before the cache is tested for emptiness below, or this
  // object's own list would keep it alive. A cache that is not empty stays and is reused by the
  // next constructor.
  Invalidate();
  FreeAndNil(glyph_);
  GlyphCacheState& state = CacheState();
  if (--state.glyphs == 0 && state.cache && state.cache->Empty()) FreeAndNil(state.cache);
}

// Drops every cached image. The slots are released first because ReturnList frees only a list
// without used slots; glyphList_ is then cleared so that the next GetImageIndex picks a list for
// the size valid at that time.
void TkxButtonGlyph::Invalidate() {
  for (int& index : indexes_) {
    if (index != -1 && glyphList_) glyphList_->ReleaseSlot(index);
    index = -1;
  }
  if (glyphList_ && CacheState().cache) CacheState().cache->ReturnList(glyphList_);
  glyphList_ = nullptr;
}

void TkxButtonGlyph::GlyphChanged(TObject*) {
  Invalidate();
  if (OnChange) OnChange(this);
}

void TkxButtonGlyph::SetGlyph(TBitmap* Value) {
  Invalidate();
  glyph_->Assign(Value);
  // An empty bitmap has no strip to count; it would divide by zero.
  const int w = glyph_->Width(), h = glyph_->Height();
  // Square images side by side give the count: 64 by 16 means 4. A strip of 5 or more, such as 80
  // by 16, counts as one image, and a width that is no multiple of the height leaves the count as
  // it was.
  if (h > 0 && w % h == 0) {
    const int n = w / h;
    SetNumGlyphs(n < 5 ? n : 1);
  }
  if (OnChange) OnChange(this);
}

void TkxButtonGlyph::SetNumGlyphs(int Value) {
  Value = std::clamp(Value, 1, 4);
  if (Value == numGlyphs_) return;
  // The width of one image depends on the count, so images cut with the old count cannot be kept.
  Invalidate();
  numGlyphs_ = Value;
  if (OnChange) OnChange(this);
}

// Answers the list index of the image for a state, building it on first use and keeping it in
// indexes_ until Invalidate. The result is -1 when there is nothing to draw: an empty glyph, or a
// strip narrower than its image count.
int TkxButtonGlyph::GetImageIndex(TkxButtonState AState) {
  TkxGlyphImage image;
  switch (AState) {
    case kxbsDisabled:
      image = kxgiDisabled;
      break;
    case kxbsPressed:
      image = numGlyphs_ < 3 ? kxgiUp : kxgiDown;
      break;
    default:
      image = kxgiUp;
      break;
  }
  if (indexes_[image] != -1) return indexes_[image];
  if (glyph_->Empty()) return -1;

  const int iw = glyph_->Width() / numGlyphs_;
  const int ih = glyph_->Height();
  if (iw <= 0) return -1;
  if (!glyphList_) glyphList_ = CacheState().cache->GetList(iw, ih);

  auto* bitmap = Create<TBitmap>();
  try {
    bitmap->SetSize(iw, ih);
    // The embossed image paints only the glyph's opaque pixels, so the button face filled in here
    // is what shows around them.
    bitmap->Canvas()->Brush()->SetColor(clBtnFace);
    bitmap->Canvas()->FillRect(TRect(0, 0, iw, ih));
    const int n = image < numGlyphs_ ? image : 0;
    const TRect source(n * iw, 0, (n + 1) * iw, ih);
    int index;
    // A single image has no disabled picture of its own, so one is made from its outline; with two
    // or more, the supplied one is recoloured.
    if (image == kxgiDisabled && numGlyphs_ < 2) {
      BuildDisabledEmbossed(bitmap, source);
      index = glyphList_->AddMasked(bitmap, clDefault);
    } else if (image == kxgiDisabled) {
      BuildDisabledRecoloured(bitmap, source);
      index = glyphList_->AddMasked(bitmap, clDefault);
    } else {
      bitmap->Canvas()->CopyRect(TRect(0, 0, iw, ih), glyph_->Canvas(), source);
      const TColor mask =
          glyph_->TransparentMode() == tmFixed ? glyph_->TransparentColor() : clDefault;
      index = glyphList_->AddMasked(bitmap, mask);
    }
    indexes_[image] = index;
  } catch (...) {
    bitmap->Free();
    throw;
  }
  bitmap->Free();
  return indexes_[image];
}

void TkxButtonGlyph::BuildDisabledEmbossed(TBitmap* AImage, const TRect& ASource) {
  const int w = ASource.Width(), h = ASource.Height();
  HBITMAP mask = MakeMask(glyph_->Canvas()->Handle(), ASource, glyph_->TransparentColor());
  HDC maskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(maskDC, mask);
  HDC dest = AImage->Canvas()->Handle();
  // The highlight goes down first, one pixel right and down, and the shadow then covers all but
  // its lower right edge. The other order would hide part of the shadow.
  PaintMask(dest, 1, 1, w, h, maskDC, clBtnHighlight);
  PaintMask(dest, 0, 0, w, h, maskDC, clBtnShadow);
  SelectObject(maskDC, old);
  DeleteDC(maskDC);
  DeleteObject(mask);
}

void TkxButtonGlyph::BuildDisabledRecoloured(TBitmap* AImage, const TRect& ASource) {
  const int w = ASource.Width(), h = ASource.Height();
  TCanvas* source = glyph_->Canvas();
  AImage->Canvas()->CopyRect(TRect(0, 0, w, h), source, ASource);
  // Every mask comes from the supplied image, so that one recolouring does
  // not feed the next.
  const struct {
    TColor from, to;
  } pairs[] = {{clWhite, clBtnHighlight}, {clGray, clBtnShadow}, {transparentColor_, clBtnFace}};
  HBITMAP masks[3];
  // Should two of the source colours be equal, the later pair wins, since the masks are painted in
  // order.
  for (int i = 0; i < 3; ++i) masks[i] = MakeMask(source->Handle(), ASource, pairs[i].from);
  HDC dest = AImage->Canvas()->Handle();
  HDC maskDC = CreateCompatibleDC(nullptr);
  for (int i = 0; i < 3; ++i) {
    // PaintMask paints where the mask is black: invert it first.
    HGDIOBJ old = SelectObject(maskDC, masks[i]);
    BitBlt(maskDC, 0, 0, w, h, nullptr, 0, 0, DSTINVERT);
    PaintMask(dest, 0, 0, w, h, maskDC, pairs[i].to);
    SelectObject(maskDC, old);
    DeleteObject(masks[i]);
  }
  DeleteDC(maskDC);
}

void TkxButtonGlyph::CalcLayout(HDC DC, const TRect& AClient, const TPoint& AOffset,
                                const AnsiString& ACaption, TButtonLayout ALayout, int AMargin,
                                int ASpacing, TPoint& AGlyphPos, TRect& ATextBounds,
                                int ABiDiFlags) {
  if (ABiDiFlags & DT_RTLREADING) {
    if (ALayout == blGlyphLeft)
      ALayout = blGlyphRight;
    else if (ALayout == blGlyphRight)
      ALayout = blGlyphLeft;
  }
  const int cw = AClient.Width(), ch = AClient.Height();
  // An empty caption or glyph keeps the size zero, which switches the spacing off further down.
  TSize text(0, 0);
  if (!ACaption.empty()) {
    RECT r{0, 0, cw, 0};
    DrawTextA(DC, ACaption.c_str(), static_cast<int>(ACaption.size()), &r,
              DT_CALCRECT | ABiDiFlags);
    text = TSize(r.right - r.left, r.bottom - r.top);
  }
  TSize glyph(0, 0);
  if (!glyph_->Empty()) glyph = TSize(glyph_->Width() / numGlyphs_, glyph_->Height());

  TPoint glyphPos, textPos;
  const bool horizontal = ALayout == blGlyphLeft || ALayout == blGlyphRight;
  if (horizontal) {
    // The added 1 puts an odd pixel before the image: a height of 21 and a glyph of 16 give 3
    // above and 2 below.
    glyphPos.Y = (ch - glyph.cy + 1) / 2;
    textPos.Y = (ch - text.cy + 1) / 2;
  } else {
    glyphPos.X = (cw - glyph.cx + 1) / 2;
    textPos.X = (cw - text.cx + 1) / 2;
  }
  // With only one part there is no gap to share out. This also replaces a spacing of -1, so a lone
  // glyph with margin -1 is centred: 16 in 100 starts at 42.
  if (text.cx == 0 || text.cy == 0 || glyph.cx == 0 || glyph.cy == 0) ASpacing = 0;

  const int c = horizontal ? cw : ch;
  const int g = horizontal ? glyph.cx : glyph.cy;
  const int t = horizontal ? text.cx : text.cy;
  // -1 means "work it out". For a client of 100, a glyph of 16 and a text of 40, both at -1 give
  // 44 / 3 = 14 for each; a spacing of 4 with margin -1 gives a margin of 20.
  if (AMargin == -1) {
    if (ASpacing == -1)
      AMargin = ASpacing = (c - (g + t)) / 3;
    else
      AMargin = (c - (g + ASpacing + t) + 1) / 2;
  } else if (ASpacing == -1) {
    // The text is centred in what the margin and glyph leave: with a margin of 10 and the sizes
    // above, (100 - 26 - 40) / 2 = 17 on either side of it.
    ASpacing = ((c - (AMargin + g)) - t) / 2;
  }
  int glyphAt, textAt;
  if (ALayout == blGlyphLeft || ALayout == blGlyphTop) {
    glyphAt = AMargin;
    textAt = glyphAt + g + ASpacing;
  } else {
    // Here the margin counts from the far edge: with margin 10 and spacing 4 the glyph starts at
    // 74 and the text at 30.
    glyphAt = c - AMargin - g;
    textAt = glyphAt - ASpacing - t;
  }
  if (horizontal) {
    glyphPos.X = glyphAt;
    textPos.X = textAt;
  } else {
    glyphPos.Y = glyphAt;
    textPos.Y = textAt;
  }
  AGlyphPos = TPoint(glyphPos.X + AClient.Left + AOffset.X, glyphPos.Y + AClient.Top + AOffset.Y);
  const int left = textPos.X + AClient.Left + AOffset.X;
  const int top = textPos.Y + AClient.Top + AOffset.Y;
  ATextBounds = TRect(left, top, left + text.cx, top + text.cy);
}

TRect TkxButtonGlyph::Draw(TCanvas* ACanvas, const TRect& AClient, const TPoint& AOffset,
                           const AnsiString& ACaption, TButtonLayout ALayout, int AMargin,
                           int ASpacing, TkxButtonState AState, int ABiDiFlags) {
  TPoint glyphPos;
  TRect text;
  CalcLayout(ACanvas->Handle(), AClient, AOffset, ACaption, ALayout, AMargin, ASpacing, glyphPos,
             text, ABiDiFlags);
  // The image is fetched only now, so the first draw in a state may build it; on -1 the caption is
  // still drawn at its place.
  const int index = GetImageIndex(AState);
  if (index != -1 && glyphList_) glyphList_->Draw(ACanvas, glyphPos.X, glyphPos.Y, index);
  if (!ACaption.empty()) {
    ACanvas->Brush()->SetStyle(bsClear);
    const UINT flags = ABiDiFlags | DT_CENTER | DT_VCENTER;
    // A disabled caption is drawn twice: a highlight copy one pixel right and down, then the
    // normal pass over it in the font colour the canvas came with, which is why that colour is
    // restored in between.
    if (AState == kxbsDisabled) {
      const TColor color = ACanvas->Font()->Color();
      RECT moved{text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1};
      ACanvas->Font()->SetColor(clBtnHighlight);
      DrawTextA(ACanvas->Handle(), ACaption.c_str(), static_cast<int>(ACaption.size()), &moved,
                flags);
      ACanvas->Font()->SetColor(color);
    }
    RECT r = text;
    DrawTextA(ACanvas->Handle(), ACaption.c_str(), static_cast<int>(ACaption.size()), &r, flags);
  }
  return text;
}
