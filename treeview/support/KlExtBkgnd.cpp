/*
 * Paints backgrounds by cutting the wanted rectangle against the picture's or tile's rectangle and
 * copying just the shared part from a memory context. DrawBackgroundSection reckons in host
 * coordinates and subtracts Origin when it writes to the DC, while DrawExtendedBackground stays in
 * DC coordinates throughout. A colour fill, and a bitmap type without a picture, end in Fill; the
 * gradient types return with nothing drawn. The two small classes own the GDI objects of a call
 * and give them back when the scope ends, early breaks included.
 */
#include "KlExtBkgnd.h"

#include "KlTools.h"
#include "KlVCLUtils.h"

namespace kl {

namespace {

// A memory context with a platform bitmap selected, for one painting call.
class TSelectedBitmap {
 public:
  TSelectedBitmap(HDC Reference, HBITMAP Bitmap) : dc_(CreateCompatibleDC(Reference)) {
    old_ = SelectObject(dc_, Bitmap);
  }
  // The former bitmap goes back before the context is deleted: a bitmap can be selected in just
  // one context at a time, and DeleteObject fails on one that is still selected.
  ~TSelectedBitmap() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  TSelectedBitmap(const TSelectedBitmap&) = delete;
  TSelectedBitmap& operator=(const TSelectedBitmap&) = delete;
  HDC DC() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The whole of a bitmap stretched over a bitmap of its own, once per paint.
class TStretchedBitmap {
 public:
  // The image takes the colour format of Reference and the final size, so that callers can copy
  // any part of it without scaling. The source context lasts only as long as the constructor.
  TStretchedBitmap(HDC Reference, TBitmap* Bitmap, int Width, int Height)
      : image_(CreateCompatibleBitmap(Reference, Width, Height)),
        target_(Reference, image_.handle) {
    TSelectedBitmap source(Reference, Bitmap->Handle());
    // COLORONCOLOR drops surplus rows and columns when shrinking. The default mode would combine
    // them with AND and darken a colour picture.
    int oldMode = SetStretchBltMode(target_.DC(), COLORONCOLOR);
    StretchBlt(target_.DC(), 0, 0, Width, Height, source.DC(), 0, 0, Bitmap->Width(),
               Bitmap->Height(), SRCCOPY);
    SetStretchBltMode(target_.DC(), oldMode);
  }
  ~TStretchedBitmap() = default;
  TStretchedBitmap(const TStretchedBitmap&) = delete;
  TStretchedBitmap& operator=(const TStretchedBitmap&) = delete;
  HDC DC() const { return target_.DC(); }

 private:
  struct TOwnedImage {
    explicit TOwnedImage(HBITMAP Handle) : handle(Handle) {}
    ~TOwnedImage() { DeleteObject(handle); }
    HBITMAP handle;
  };
  TOwnedImage image_;  // made before and released after the context it is selected in
  TSelectedBitmap target_;
};

void Fill(HDC DC, const TRect& R, TColor Color) {
  if (!R.IsEmpty()) FillSolidRect(DC, R, static_cast<COLORREF>(ColorToRGB(Color)));
}

bool HasPicture(TBitmap* Bitmap) { return Bitmap && !Bitmap->Empty(); }

// The smallest multiple of Step (from 0) whose tile, Step long, reaches Edge.
int FirstTile(int Edge, int Step) {
  // Also covers zero and negative edges, so tiling starts no earlier than 0. With Step 10, an Edge
  // of 25 gives 20, and an Edge of 20 gives 10, whose tile ends exactly there. Step must not be 0.
  if (Edge <= Step) return 0;
  return ((Edge - 1) / Step) * Step;
}

// The picture rectangle of the centre and top-left types inside Area.
TRect PictureRect(TKlBkGndType Type, const TRect& Area, int Width, int Height) {
  if (Type == bgtTopLeftBitmap) return Bounds(Area.Left, Area.Top, Width, Height);
  TRect c;
  GetCenteredRect(Width, Area.Width(), Height, Area.Height(), c);
  // The centred rectangle's right and bottom are inclusive.
  return TRect(Area.Left + c.Left, Area.Top + c.Top, Area.Left + c.Right + 1,
               Area.Top + c.Bottom + 1);
}

}  // namespace

bool IsBitmapBkGnd(TKlBkGndType Type) {
  return Type == bgtTileBitmap || Type == bgtStretchBitmap || Type == bgtCenterBitmap ||
         Type == bgtTopLeftBitmap;
}

bool IsGradientBkGnd(TKlBkGndType Type) {
  return Type == bgtHorzGradient || Type == bgtVertGradient;
}

void DrawBackgroundSection(HDC DC, const TRect& R, const TRect& Area, const TPoint& Origin,
                           TColor Color, TBitmap* Bitmap, TKlBkGndType Type) {
  if (Type == bgtColorFill) {
    Fill(DC, R, Color);
    return;
  }
  if (!IsBitmapBkGnd(Type)) return;
  // An empty picture would never advance the tile loop.
  if (!HasPicture(Bitmap)) {
    Fill(DC, R, Color);
    return;
  }
  TRect t = R;
  // Moves R into host coordinates: with Origin.X 50, a left edge of 10 becomes 60, and the copies
  // below subtract 50 again.
  OffsetRect(t, Origin.X, Origin.Y);
  TRect inside;
  // The whole of R gets the colour when any part of it lies outside Area; the picture is then
  // painted over it.
  if (!IntersectRect(inside, t, Area) || inside != t) Fill(DC, R, Color);
  const int w = Bitmap->Width(), h = Bitmap->Height();
  switch (Type) {
    case bgtTileBitmap: {
      TSelectedBitmap source(DC, Bitmap->Handle());
      for (int y = FirstTile(t.Top, h); y < t.Bottom; y += h)
        for (int x = FirstTile(t.Left, w); x < t.Right; x += w) {
          TRect part;
          // FirstTile may give a tile that ends right at the edge of t and so shares nothing with
          // it.
          if (!IntersectRect(part, Bounds(x, y, w, h), t)) continue;
          BitBlt(DC, part.Left - Origin.X, part.Top - Origin.Y, part.Width(), part.Height(),
                 source.DC(), part.Left - x, part.Top - y, SRCCOPY);
        }
      break;
    }
    case bgtStretchBitmap: {
      TRect part;
      if (Area.IsEmpty() || !IntersectRect(part, t, Area)) break;
      // The picture is stretched to the whole of Area, not to the part wanted, so that pieces
      // painted by separate calls join up.
      TStretchedBitmap stretched(DC, Bitmap, Area.Width(), Area.Height());
      BitBlt(DC, part.Left - Origin.X, part.Top - Origin.Y, part.Width(), part.Height(),
             stretched.DC(), part.Left - Area.Left, part.Top - Area.Top, SRCCOPY);
      break;
    }
    case bgtCenterBitmap:
    case bgtTopLeftBitmap: {
      // The picture may be smaller than Area, so the colour is needed under it even when R lies
      // wholly inside and was not filled above.
      Fill(DC, R, Color);
      TRect picture = PictureRect(Type, Area, w, h);
      TRect part;
      if (!IntersectRect(part, picture, t)) break;
      TSelectedBitmap source(DC, Bitmap->Handle());
      BitBlt(DC, part.Left - Origin.X, part.Top - Origin.Y, part.Width(), part.Height(),
             source.DC(), part.Left - picture.Left, part.Top - picture.Top, SRCCOPY);
      break;
    }
    default:
      break;
  }
}

void DrawExtendedBackground(HDC DC, const TRect& Phase, TKlBkGndType Type, TBitmap* Bitmap,
                            TColor FillColor, const TRect& Clip, const TRect& OriginRect,
                            const TRect& Area) {
  (void)Phase;
  (void)OriginRect;
  if (Type == bgtColorFill) {
    Fill(DC, Clip, FillColor);
    return;
  }
  if (!IsBitmapBkGnd(Type)) return;
  // The tree's background cache calls this directly, so the empty picture is
  // checked here as well as by the image form.
  if (!HasPicture(Bitmap)) {
    Fill(DC, Clip, FillColor);
    return;
  }
  const int w = Bitmap->Width(), h = Bitmap->Height();
  switch (Type) {
    case bgtTileBitmap: {
      TRect target;
      // Tiling is confined to Area; what Clip has beyond it is left unpainted.
      if (!IntersectRect(target, Clip, Area)) break;
      TSelectedBitmap source(DC, Bitmap->Handle());
      // Rows and columns that end at or before the target are skipped.
      int y0 = Area.Top + FirstTile(target.Top - Area.Top + 1, h);
      // The added 1 asks for a tile that ends after the target's edge. With Area.Left 5,
      // target.Left 25 and w 10, FirstTile(21, 10) is 20 and x0 is 25; without it the loop would
      // start at 15 with a tile ending at 25.
      int x0 = Area.Left + FirstTile(target.Left - Area.Left + 1, w);
      for (int y = y0; y < target.Bottom; y += h)
        for (int x = x0; x < target.Right; x += w) {
          TRect part;
          if (!IntersectRect(part, Bounds(x, y, w, h), target)) continue;
          BitBlt(DC, part.Left, part.Top, part.Width(), part.Height(), source.DC(), part.Left - x,
                 part.Top - y, SRCCOPY);
        }
      break;
    }
    case bgtStretchBitmap: {
      TRect part;
      if (Area.IsEmpty() || !IntersectRect(part, Clip, Area)) break;
      TStretchedBitmap stretched(DC, Bitmap, Area.Width(), Area.Height());
      BitBlt(DC, part.Left, part.Top, part.Width(), part.Height(), stretched.DC(),
             part.Left - Area.Left, part.Top - Area.Top, SRCCOPY);
      break;
    }
    case bgtCenterBitmap:
    case bgtTopLeftBitmap: {
      Fill(DC, Clip, FillColor);
      TRect picture = PictureRect(Type, Area, w, h);
      TRect part;
      if (!IntersectRect(part, picture, Clip)) break;
      TSelectedBitmap source(DC, Bitmap->Handle());
      BitBlt(DC, part.Left, part.Top, part.Width(), part.Height(), source.DC(),
             part.Left - picture.Left, part.Top - picture.Top, SRCCOPY);
      break;
    }
    default:
      break;
  }
}

}  // namespace kl
