/*
 * Builds and draws a list of radio button pictures by sampling the platform's own drawing and
 * recolouring it. BuildImages runs Measure, which finds the circle and the dot, then
 * BuildPixelMap, which turns them into one code per pixel, then AddImages, which paints those
 * codes once per combination. The steps share circle_, dot_ and codes_, and each needs the results
 * of the one before. DrawImage starts a build when the list is empty, so Clear() is enough to
 * force new measurements and colours.
 */
#include "kxRadioButtonImageList.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "Bitmaps.h"
#include "SysUtils.h"

namespace {

// A 32-bit top-down bitmap in a memory device context whose pixels can be
// read and written directly.
class TPixelBuffer {
 public:
  // A constructor that throws gets no destructor call, so the failure path frees whatever was
  // created before it raises the error.
  TPixelBuffer(int AWidth, int AHeight, COLORREF AFill) : width_(AWidth), height_(AHeight) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = AWidth;
    // The negative height makes row 0 the top one, and 32-bit rows carry no padding, so pixel (X,
    // Y) sits at Y * width_ + X.
    bi.bmiHeader.biHeight = -AHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc_ || !bitmap_) {
      Release();
      RaiseLastOSError();
    }
    bits_ = static_cast<uint32_t*>(bits);
    old_ = SelectObject(dc_, bitmap_);
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = ToPixel(AFill);
  }
  ~TPixelBuffer() { Release(); }
  TPixelBuffer(const TPixelBuffer&) = delete;
  TPixelBuffer& operator=(const TPixelBuffer&) = delete;

  HDC DC() const { return dc_; }
  bool Contains(int X, int Y) const { return X >= 0 && Y >= 0 && X < width_ && Y < height_; }
  // False outside the buffer too, so a walk along black pixels stops at the edge by itself. GDI
  // may still hold batched drawing, hence the flush; the mask ignores the unused top byte.
  bool IsBlack(int X, int Y) const {
    GdiFlush();
    return Contains(X, Y) && (bits_[Y * width_ + X] & 0xFFFFFF) == 0;
  }
  void SetColor(int X, int Y, COLORREF C) {
    GdiFlush();
    bits_[Y * width_ + X] = ToPixel(C);
  }
  // A rounded rectangle whose corner ellipse is the rectangle's size.
  void RoundBox(const TRect& R, int APen, int ABrush) {
    HGDIOBJ pen = SelectObject(dc_, GetStockObject(APen));
    HGDIOBJ brush = SelectObject(dc_, GetStockObject(ABrush));
    RoundRect(dc_, R.Left, R.Top, R.Right, R.Bottom, R.Width(), R.Height());
    SelectObject(dc_, brush);
    SelectObject(dc_, pen);
  }

 private:
  // COLORREF keeps red in the low byte and the bitmap keeps blue there: RGB(255, 0, 0) is 0x0000FF
  // and becomes 0xFF0000.
  static uint32_t ToPixel(COLORREF C) {
    return (GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C);
  }
  void Release() {
    if (dc_ && old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    old_ = nullptr;
  }

  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

constexpr int kCheckBoxesBitmap = 32759;  // the platform's check box cells, 4 x 3
constexpr int kFallbackCell = 13;

// One of the platform's radio button drawings in a cell filled black.
std::unique_ptr<TPixelBuffer> DrawRadioFrame(int AWidth, int AHeight, UINT AKind) {
  auto buffer = std::make_unique<TPixelBuffer>(AWidth, AHeight, RGB(0, 0, 0));
  RECT r{0, 0, AWidth, AHeight};
  DrawFrameControl(buffer->DC(), &r, DFC_BUTTON, AKind | DFCS_CHECKED | DFCS_FLAT);
  return buffer;
}

}  // namespace

TkxRadioButtonImageList::TkxRadioButtonImageList() : TImageList(nullptr) {}

int TkxRadioButtonImageList::ImageIndex(bool AHighlighted, bool AHighlightedWhenEnabled, int AKind,
                                        bool AChecked, TkxButtonState AState) {
  int state = AState == kxbsDefault ? kxbsNormal : AState;
  // The weights follow the loops of AddImages from the inside out, so both have to change
  // together. Kind 2, checked and normal with only AHighlightedWhenEnabled set gives 24 + 16 + 4 +
  // 0 = 44; the largest index is 48 + 24 + 16 + 4 + 3 = 95.
  return 48 * AHighlighted + 24 * AHighlightedWhenEnabled + 8 * AKind + 4 * AChecked + (state - 1);
}

TColor TkxRadioButtonImageList::FillColor(int AKind, TkxButtonState AState) {
  if (AState == kxbsDisabled) return clBtnFace;
  if (AKind == pkUltraFlat) {
    switch (AState) {
      case kxbsNormal:
        return clWindow;
      case kxbsHot:
        return GetHotBlendColor();
      case kxbsPressed:
        return GetPressedBlendColor();
      default:
        return clBtnFace;
    }
  }
  return AState == kxbsPressed ? clBtnFace : clWindow;
}

TColor TkxRadioButtonImageList::PixelColor(int ACode, int AKind, bool AChecked,
                                           TkxButtonState AState, bool AHighlighted,
                                           bool AHighlightedWhenEnabled) {
  TColor fill = FillColor(AKind, AState);
  switch (ACode) {
    case rbpOuterUpperLeft:
    case rbpOuterLowerRight:
      if (AKind == pkUltraFlat) {
        // This kind has one colour for the whole outer ring. AHighlighted lights it even when
        // disabled, while AHighlightedWhenEnabled leaves a disabled button in shadow.
        bool highlighted = AHighlighted || AState == kxbsHot || AState == kxbsPressed ||
                           (AHighlightedWhenEnabled && AState != kxbsDisabled);
        return highlighted ? clHighlight : clBtnShadow;
      }
      return ACode == rbpOuterUpperLeft ? clBtnShadow : clBtnHighlight;
    case rbpInnerUpperLeft:
    case rbpInnerLowerRight:
      if (AKind == pkUltraFlat) return fill;
      if (AKind == pkFlat) return cl3DLight;
      return ACode == rbpInnerUpperLeft ? cl3DDkShadow : cl3DLight;
    case rbpFill:
      return fill;
    case rbpDot:
      // An unchecked button paints the dot's pixels as fill, so one pixel map serves both check
      // marks.
      if (!AChecked) return fill;
      return AState == kxbsDisabled ? clBtnShadow : clBtnText;
    default:
      return clBlack;
  }
}

int TkxRadioButtonImageList::PixelCode(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= circle_.Width() || Y >= circle_.Height()) return rbpNone;
  return codes_[Y * circle_.Width() + X];
}

void TkxRadioButtonImageList::Measure() {
  int cellWidth = 0, cellHeight = 0;
  if (HBITMAP boxes = LoadBitmapA(nullptr, MAKEINTRESOURCEA(kCheckBoxesBitmap))) {
    BITMAP bm{};
    if (GetObjectA(boxes, sizeof(bm), &bm)) {
      cellWidth = bm.bmWidth / 4;
      cellHeight = bm.bmHeight / 3;
    }
    DeleteObject(boxes);
  }
  // Without the platform's bitmap, the usual cell.
  if (cellWidth <= 0 || cellHeight <= 0) cellWidth = cellHeight = kFallbackCell;

  // The circle: the columns and rows of the mask that hold a black pixel.
  auto mask = DrawRadioFrame(cellWidth, cellHeight, DFCS_BUTTONRADIOMASK);
  // Starts inside out, so the first black pixel sets all four edges. Right and Bottom are
  // exclusive: black columns 0 to 11 give a width of 12. A mask without black stays inside out and
  // yields the whole cell.
  TRect box(cellWidth, cellHeight, -1, -1);
  for (int y = 0; y < cellHeight; ++y)
    for (int x = 0; x < cellWidth; ++x)
      if (mask->IsBlack(x, y)) {
        box.Left = std::min<LONG>(box.Left, x);
        box.Top = std::min<LONG>(box.Top, y);
        box.Right = std::max<LONG>(box.Right, x + 1);
        box.Bottom = std::max<LONG>(box.Bottom, y + 1);
      }
  if (box.IsEmpty()) box = TRect(0, 0, cellWidth, cellHeight);
  circle_ = box;

  // The dot: the black runs through the middle of the checked image. Each
  // run starts a little above and left of the middle, where the dot of a
  // small circle lies; where the platform draws the dot elsewhere (a run
  // would start on the white fill and find no dot at all), it starts at the
  // circle's centre instead.
  auto image = DrawRadioFrame(cellWidth, cellHeight, DFCS_BUTTONRADIOIMAGE);
  const int w = box.Width(), h = box.Height();
  const TPoint center(box.Left + w / 2, box.Top + h / 2);
  // The black run through P (or the centre) along one axis, as [From, To).
  auto run = [&](TPoint P, bool Vertical, LONG& From, LONG& To) {
    if (!image->IsBlack(P.X, P.Y)) P = center;
    if (!image->IsBlack(P.X, P.Y)) return false;
    auto black = [&](int i) { return Vertical ? image->IsBlack(P.X, i) : image->IsBlack(i, P.Y); };
    From = Vertical ? P.Y : P.X;
    To = From + 1;
    while (black(From - 1)) --From;
    while (black(To)) ++To;
    return true;
  };
  TRect dot;
  // For a 12 x 12 circle at (0, 0) the vertical run starts at (5, 4) and the horizontal one at (4,
  // 5), with (6, 6) as the fallback. Failure on either axis drops the whole dot, and no pixel gets
  // rbpDot.
  if (!run(TPoint(w / 2 + box.Left - 1, h / 2 + box.Top - 2), true, dot.Top, dot.Bottom) ||
      !run(TPoint(w / 2 + box.Left - 2, h / 2 + box.Top - 1), false, dot.Left, dot.Right))
    dot = TRect();
  dot_ = dot;
}

// Assigns the codes in layers, and their order matters: the fill stops at the outer ring, the
// inner ring overwrites fill, and the dot overwrites whatever lies beneath it.
void TkxRadioButtonImageList::BuildPixelMap() {
  const int w = circle_.Width(), h = circle_.Height();
  codes_.assign(static_cast<size_t>(w) * h, rbpNone);
  auto code = [&](int x, int y) -> unsigned char& { return codes_[y * w + x]; };
  // Below the diagonal from the top right to the bottom left.
  auto below = [&](int x, int y) { return (h - 1) * (w - x - 1) < y * (w - 1); };
  // The line equation is cross-multiplied to stay in whole numbers. With w = h = 12, x + y = 11 is
  // on the diagonal and a larger sum is below it.
  auto onDiagonal = [&](int x, int y) { return (h - 1) * (w - x - 1) == y * (w - 1); };
  // Looks at the outer codes only, so inner ring pixels marked in one pass still count as inside
  // in the next.
  auto ring = [&](int x, int y) {
    return code(x, y) == rbpOuterUpperLeft || code(x, y) == rbpOuterLowerRight;
  };

  TPixelBuffer outline(w, h, RGB(255, 255, 255));
  outline.RoundBox(TRect(0, 0, w, h), BLACK_PEN, WHITE_BRUSH);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (outline.IsBlack(x, y)) code(x, y) = below(x, y) ? rbpOuterLowerRight : rbpOuterUpperLeft;

  const int cx = w / 2, cy = h / 2;
  for (int y = 1; y <= h - 2; ++y) {
    for (int x = cx; x >= 0 && code(x, y) == rbpNone; --x) code(x, y) = rbpFill;
    for (int x = cx + 1; x < w && code(x, y) == rbpNone; ++x) code(x, y) = rbpFill;
  }

  auto innerCode = [&](int x, int y) {
    // Pixels exactly on the diagonal are split at the middle: with w = h = 12, (8, 3) goes to the
    // lower right and (3, 8) to the upper left.
    bool lower = below(x, y) || (onDiagonal(x, y) && x > w / 2 - 1);
    return static_cast<unsigned char>(lower ? rbpInnerLowerRight : rbpInnerUpperLeft);
  };
  // The inside pixels of one row (or column), walking out from the centre:
  // the first and the last run of the line, each ending at the outer ring.
  struct TRun {
    int From, To;  // inclusive; From > To when empty
  };
  auto walk = [&](int Center, int Size, auto&& IsRing) {
    TRun low{Center + 1, Center}, high{Center + 1, Center};
    // The low run takes in the centre pixel and the high run starts right after it, so they never
    // overlap. One that meets the ring at once stays empty.
    for (int i = Center; i >= 0 && !IsRing(i); --i) low.From = i;
    if (low.From <= Center) low.To = Center;
    for (int i = Center + 1; i < Size && !IsRing(i); ++i) high.To = i;
    return std::pair<TRun, TRun>(low, high);
  };
  // Rows, then columns: the pixel next to the ring on each side; in the
  // outermost inside rows (columns) every inside pixel.
  for (int pass = 0; pass < 2; ++pass) {
    // Rows alone miss pixels that touch the ring only from above or below, where the curve is
    // nearly level; the column pass picks those up.
    const bool rows = pass == 0;
    const int lines = rows ? h : w, length = rows ? w : h, center = rows ? cx : cy;
    int first = -1, last = -1;
    for (int line = 1; line <= lines - 2; ++line) {
      auto isRing = [&](int i) { return rows ? ring(i, line) : ring(line, i); };
      auto [low, high] = walk(center, length, isRing);
      if (low.From <= low.To || high.From <= high.To) {
        if (first < 0) first = line;
        last = line;
      }
    }
    for (int line = first; first >= 0 && line <= last; ++line) {
      auto isRing = [&](int i) { return rows ? ring(i, line) : ring(line, i); };
      auto [low, high] = walk(center, length, isRing);
      auto mark = [&](int i) {
        int x = rows ? i : line, y = rows ? line : i;
        code(x, y) = innerCode(x, y);
      };
      if (line == first || line == last) {
        for (int i = low.From; i <= low.To; ++i) mark(i);
        for (int i = high.From; i <= high.To; ++i) mark(i);
      } else {
        if (low.From <= low.To) mark(low.From);
        if (high.From <= high.To) mark(high.To);
      }
    }
  }

  if (!dot_.IsEmpty()) {
    TRect dot = dot_;
    // The dot is measured within the cell, the codes within the circle: with circle_.Left = 1 a
    // dot edge at 5 becomes 4.
    OffsetRect(dot, -circle_.Left, -circle_.Top);
    TPixelBuffer mark(w, h, RGB(255, 255, 255));
    mark.RoundBox(dot, BLACK_PEN, BLACK_BRUSH);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (mark.IsBlack(x, y)) code(x, y) = rbpDot;
  }
}

void TkxRadioButtonImageList::AddImages() {
  const int w = circle_.Width(), h = circle_.Height();
  auto mask = std::make_unique<TBitmap>();
  mask->SetMonochrome(true);
  mask->SetSize(w, h);
  {
    TCanvas* c = mask->Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, w, h));
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clBlack);
    // The same rounded rectangle as the outline in BuildPixelMap, so the black, opaque part of the
    // mask matches the coded shape. White stays transparent.
    RoundRect(c->Handle(), 0, 0, w, h, w, h);
  }
  auto image = std::make_unique<TBitmap>();
  image->SetPixelFormat(pf24bit);
  image->SetSize(w, h);
  TPixelBuffer pixels(w, h, RGB(0, 0, 0));
  static constexpr TkxButtonState kStates[] = {kxbsNormal, kxbsHot, kxbsPressed, kxbsDisabled};
  for (bool highlighted : {false, true})
    for (bool whenEnabled : {false, true})
      for (int kind : {pkFlat, pkStandard, pkUltraFlat})
        for (bool checked : {false, true})
          for (TkxButtonState state : kStates) {
            // System colours become plain RGB values here, so finished images keep the colours of
            // their build until Clear() and a new one.
            TColor colors[rbpDot + 1];
            for (int c = rbpNone; c <= rbpDot; ++c)
              colors[c] = ColorToRGB(PixelColor(c, kind, checked, state, highlighted, whenEnabled));
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) pixels.SetColor(x, y, colors[PixelCode(x, y)]);
            BitBlt(image->Canvas()->Handle(), 0, 0, w, h, pixels.DC(), 0, 0, SRCCOPY);
            Add(image.get(), mask.get());
          }
}

void TkxRadioButtonImageList::BuildImages() {
  Clear();
  Measure();
  BuildPixelMap();
  SetMasked(true);
  // The images take the circle's size, not the cell's, so this has to wait for Measure and come
  // before the first Add.
  SetSize(circle_.Width(), circle_.Height());
  try {
    AddImages();
  } catch (...) {
    // Never half a list: the next use builds it again.
    Clear();
    throw;
  }
}

void TkxRadioButtonImageList::DrawImage(TkxCanvas* ACanvas, int X, int Y, TColor ABkColor,
                                        int AIndex) {
  if (Count() == 0) BuildImages();
  if (ABkColor == clDefault) {
    Draw(ACanvas->Canvas(), X, Y, AIndex);
    return;
  }
  // The square is put together off screen, so the target receives background and button in one
  // draw.
  auto back = std::make_unique<TBitmap>();
  back->SetSize(Width(), Height());
  TCanvas* c = back->Canvas();
  c->Brush()->SetColor(ABkColor);
  c->FillRect(TRect(0, 0, Width(), Height()));
  Draw(c, 0, 0, AIndex);
  ACanvas->Draw(X, Y, back.get());
}

KL_CLASS_IMPL(TkxRadioButtonImageList)
