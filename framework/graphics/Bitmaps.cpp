/*
 * Keeps a picture as a GDI bitmap and converts, draws, loads and saves it. HandleNeeded makes the
 * handle on demand, either as a white image or from the BMP bytes that Dormant kept. Operations
 * that change size, format or content build a complete new bitmap, pass it to ReplaceImage, which
 * frees what depended on the old one, and then call Changed, which drops the cached mask and gives
 * notice. GDI allows a bitmap in only one device context at a time, so FreeContext must run before
 * the image is selected elsewhere, handed out or deleted.
 */
#include "Bitmaps.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The canvas of a bitmap: a memory context with the bitmap selected, made
// when drawing needs it and given up when the bitmap's handle is wanted elsewhere.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* Bitmap) : bitmap_(Bitmap) {}
  ~TBitmapCanvas() override { FreeContext(); }

  void FreeContext() {
    HDC dc = RawHandle();
    if (!dc) return;
    // The canvas forgets the context before it is taken apart. Selecting the old bitmap back then
    // releases the image, which GDI would otherwise refuse to delete or to select into another
    // context.
    SetHandle(nullptr);
    if (oldBitmap_) SelectObject(dc, oldBitmap_);
    if (oldPalette_) SelectPalette(dc, oldPalette_, TRUE);
    oldBitmap_ = nullptr;
    oldPalette_ = nullptr;
    DeleteDC(dc);
  }

 protected:
  void CreateHandle() override {
    bitmap_->HandleNeeded();
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) GDIError();
    // HandleNeeded leaves an empty bitmap without a handle; the context then keeps the small
    // default bitmap it was created with, and there is nothing to restore later.
    if (bitmap_->handle_) oldBitmap_ = static_cast<HBITMAP>(SelectObject(dc, bitmap_->handle_));
    if (bitmap_->palette_) {
      oldPalette_ = SelectPalette(dc, bitmap_->palette_, TRUE);
      RealizePalette(dc);
    }
    SetHandle(dc);
  }

 private:
  TBitmap* bitmap_;
  HBITMAP oldBitmap_ = nullptr;
  HPALETTE oldPalette_ = nullptr;
};

// The three properties that decide how an image is created, passed around as one value.
// pixelFormat counts only when type is bmDIB; for bmDDB the receivers keep the pixelFormat_ they
// had.
struct TBitmap::Format {
  TBitmapHandleType type = bmDDB;
  TPixelFormat pixelFormat = pfDevice;
  bool monochrome = false;
};

namespace {

// A memory context with one bitmap selected for the time of a scope.
class SelectedDC {
 public:
  // The bitmap must not be selected in another context, so methods of TBitmap call FreeContext
  // before they wrap handle_ in one of these. The scope must also end before the bitmap is
  // deleted.
  explicit SelectedDC(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr)) {
    old_ = SelectObject(dc_, bitmap);
  }
  ~SelectedDC() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  SelectedDC(const SelectedDC&) = delete;
  SelectedDC& operator=(const SelectedDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

int ScreenBitsPerPixel() {
  HDC dc = GetDC(nullptr);
  // Colour depth may be spread over planes: 4 planes of 1 bit make 4 bits per pixel, just as 1
  // plane of 4 bits does.
  int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  return bits;
}

int BitsOf(TPixelFormat pf) {
  switch (pf) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    default:
      // pf32bit, pfDevice and pfCustom all come here. Counting as 32 bits keeps them out of the
      // branches for images with a colour table, which test for 8 bits or fewer.
      return 32;
  }
}

// The device-independent format nearest to the screen's.
TPixelFormat DeviceDIBFormat() {
  switch (ScreenBitsPerPixel()) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 16:
      return pf16bit;
    case 24:
      return pf24bit;
    default:
      return pf32bit;
  }
}

// Bytes in one row of a DIB, whose rows are padded to a multiple of four. A width of 10 at 24 bits
// needs 240 bits: (240 + 31) / 32 = 8 double words, so 32 bytes of which 30 hold pixels.
int64_t Stride(int64_t width, int bits) { return ((width * bits + 31) / 32) * 4; }

// White without the fourth byte set (a raster operation would set it, and
// 32-bit pixels with it set count as translucent colours to image lists).
void FillWhite(HDC dc, int width, int height) {
  RECT r{0, 0, width, height};
  ::FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The colours a new image of 1, 4 or 8 bits gets: black and white; the 16
// standard colours; those 16, a 6 x 6 x 6 colour cube and 24 greys.
std::vector<RGBQUAD> DefaultColors(int bits) {
  static const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                  {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                  {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  // RGBQUAD stores blue first, so the arguments are turned round here and the tables can stay in
  // red, green, blue order.
  auto quad = [](int r, int g, int b) {
    return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
  };
  std::vector<RGBQUAD> colors;
  if (bits == 1) return {quad(0, 0, 0), quad(255, 255, 255)};
  for (auto& c : vga) colors.push_back(quad(c[0], c[1], c[2]));
  if (bits == 4) return colors;
  // The parts fill an 8-bit table exactly: 16 + 216 + 24 = 256. Cube colour (r, g, b) lands at
  // index 16 + 36r + 6g + b, so white, (5, 5, 5), is at 231. The greys run from 10 to 240, as the
  // cube already has black and white.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) colors.push_back(quad(r * 51, g * 51, b * 51));
  for (int i = 1; i <= 24; ++i) colors.push_back(quad(i * 10, i * 10, i * 10));
  return colors;
}

// A BITMAPINFO with room for bit-field masks and 256 colours.
struct DibInfo {
  BITMAPINFOHEADER header{};
  // Masks and colours share the space right after the header, as in a BITMAPINFO, which get()
  // relies on. They don't collide, because masks go with 16 or 32 bits per pixel and colours with
  // 8 or fewer.
  union {
    DWORD masks[3];
    RGBQUAD colors[256];
  };
  DibInfo() { std::memset(colors, 0, sizeof colors); }
  BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
  int ColorCount() const {
    // Deeper images have no table. For the others a biClrUsed of 0 means a full table: at 8 bits,
    // 0 gives 256 entries, 16 gives 16, and 300 is cut to 256.
    if (header.biBitCount > 8) return 0;
    int full = 1 << header.biBitCount;
    return header.biClrUsed > 0 && static_cast<int>(header.biClrUsed) < full
               ? static_cast<int>(header.biClrUsed)
               : full;
  }
  int MaskCount() const { return header.biCompression == BI_BITFIELDS ? 3 : 0; }
};

// Describes a bottom-up image, since the height is passed on as positive. An empty colors asks for
// DefaultColors at 8 bits or fewer and is ignored at greater depths.
DibInfo MakeInfo(int width, int height, TPixelFormat pf, const std::vector<RGBQUAD>& colors) {
  DibInfo info;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(BitsOf(pf));
  info.header.biCompression = BI_RGB;
  // Without masks GDI takes 16-bit pixels as 5-5-5, which is what pf15bit wants. The 5-6-5 layout
  // of pf16bit has to be spelled out, here with six green bits in 0x07E0.
  if (pf == pf16bit) {
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
  } else if (info.header.biBitCount <= 8) {
    std::vector<RGBQUAD> c = colors.empty() ? DefaultColors(info.header.biBitCount) : colors;
    std::copy_n(c.begin(), std::min<size_t>(c.size(), 256), info.colors);
    info.header.biClrUsed = static_cast<DWORD>(std::min<size_t>(c.size(), 256));
  }
  return info;
}

// The inverse of MakeInfo, for headers from outside. masks is read only for 16 or 32 bits with a
// compression other than BI_RGB. Layouts that no TPixelFormat used here describes come back as
// pfCustom.
TPixelFormat FormatOfHeader(const BITMAPINFOHEADER& h, const DWORD* masks) {
  switch (h.biBitCount) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 16:
      if (h.biCompression == BI_RGB) return pf15bit;
      // The green mask alone tells the two layouts apart: 0x07E0 has six bits, 0x03E0 has five.
      if (masks[1] == 0x07E0) return pf16bit;
      if (masks[1] == 0x03E0) return pf15bit;
      return pfCustom;
    case 24:
      return pf24bit;
    case 32:
      if (h.biCompression == BI_RGB) return pf32bit;
      if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) return pf32bit;
      return pfCustom;
    default:
      return pfCustom;
  }
}

HBITMAP CreateDDB(int width, int height, bool monochrome) {
  if (monochrome) return CreateBitmap(width, height, 1, 1, nullptr);
  HDC screen = GetDC(nullptr);
  // Made compatible with the screen and not with a new memory context, because such a context
  // holds a monochrome bitmap and would yield another monochrome one.
  HBITMAP b = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  return b;
}

// Returns null on failure, which the callers must test. The pixel memory belongs to the bitmap, so
// the address given through bits is good only until the bitmap is deleted.
HBITMAP CreateDIB(DibInfo& info, void** bits) {
  void* p = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &p, nullptr, 0);
  if (bits) *bits = p;
  return b;
}

// The colour table of a device-independent bitmap (empty for other bitmaps).
std::vector<RGBQUAD> ColorTableOf(HBITMAP bitmap) {
  DIBSECTION ds{};
  // GetObject fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
  // returns the smaller size of a BITMAP. The table can be read only through a context that holds
  // the bitmap, hence the SelectedDC.
  if (GetObjectA(bitmap, sizeof ds, &ds) != sizeof ds || ds.dsBmih.biBitCount > 8) return {};
  SelectedDC dc(bitmap);
  std::vector<RGBQUAD> colors(256);
  UINT n = GetDIBColorTable(dc.get(), 0, 256, colors.data());
  colors.resize(n);
  return colors;
}

void ThrowInvalidBitmap() { throw EInvalidGraphic(SInvalidBitmap); }

// Reads exactly n bytes, or raises "Bitmap image is not valid".
void ReadExact(TStream* s, void* buffer, int64_t n) {
  // Read takes an int count, so a larger 64-bit size is refused before the cast could cut it
  // short. A stream that ends early fails the same way.
  if (n < 0 || n > INT32_MAX || s->Read(buffer, static_cast<int>(n)) != n) ThrowInvalidBitmap();
}

// The pixels of a rectangle of a context as 32-bit values 0x00RRGGBB, row by
// row from the top; monochrome sources read as black (0) and white (1).
std::vector<uint32_t> ReadPixels(HDC source, int x, int y, int w, int h) {
  DibInfo info;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = w;
  // A negative height asks for rows from the top. With 32 bits per pixel there is no padding
  // either, so pixel (x, y) is simply at y * w + x.
  info.header.biHeight = -h;
  info.header.biPlanes = 1;
  info.header.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIB(info, &bits);
  if (!dib) GDIError();
  std::vector<uint32_t> pixels;
  {
    SelectedDC dc(dib);
    // When a monochrome source is copied to a colour context, GDI paints its 0 bits in the text
    // colour and its 1 bits in the background colour of the destination.
    SetTextColor(dc.get(), RGB(0, 0, 0));
    SetBkColor(dc.get(), RGB(255, 255, 255));
    BitBlt(dc.get(), 0, 0, w, h, source, x, y, SRCCOPY);
    // GDI may still hold the copy in its batch. Without the flush the pixels read directly from
    // memory could be old ones.
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    pixels.assign(p, p + static_cast<size_t>(w) * h);
  }
  DeleteObject(dib);
  return pixels;
}

}  // namespace

// Makes a monochrome bitmap with 1 where the source has exactly Color and 0 elsewhere. The caller
// owns the result and must delete it.
HBITMAP CreateMaskOf(HDC Source, int X, int Y, int W, int H, COLORREF Color) {
  std::vector<uint32_t> pixels = ReadPixels(Source, X, Y, W, H);
  // A COLORREF has red in its lowest byte while ReadPixels gives blue there, so the channels are
  // swapped: RGB(255, 128, 0) is 0x0080FF as a COLORREF and 0xFF8000 as the key.
  uint32_t key = (GetRValue(Color) << 16) | (GetGValue(Color) << 8) | GetBValue(Color);
  // A width of 17 gives (17 + 15) / 16 = 2 words, so 4 bytes. The leftmost pixel is the highest
  // bit of a byte: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
  const int stride = ((W + 15) / 16) * 2;  // monochrome rows are word-aligned
  std::vector<BYTE> bits(static_cast<size_t>(stride) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if ((pixels[static_cast<size_t>(y) * W + x] & 0xFFFFFF) == key)
        bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  HBITMAP mask = CreateBitmap(W, H, 1, 1, bits.data());
  if (!mask) GDIError();
  return mask;
}

void TransparentStretchBlt(HDC Dst, int DstX, int DstY, int DstW, int DstH, HDC Src, int SrcX,
                           int SrcY, int SrcW, int SrcH, HDC Mask, int MaskX, int MaskY) {
  // D ^ S, then black where the source shows (mask 0), then ^ S again: the
  // shown pixels become S and the others are D twice inverted, untouched.
  int oldMode = SetStretchBltMode(Dst, COLORONCOLOR);
  StretchBlt(Dst, DstX, DstY, DstW, DstH, Src, SrcX, SrcY, SrcW, SrcH, SRCINVERT);
  COLORREF oldText = SetTextColor(Dst, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(Dst, RGB(255, 255, 255));
  // Black text and white background turn mask bits into all zeros or all ones. With D = 0x0F and S
  // = 0x33 the first step left 0x3C. Where the mask is 1 that stays and the last step gives 0x3C ^
  // 0x33 = 0x0F, the old D; where it is 0 the last step gives 0 ^ 0x33 = S.
  StretchBlt(Dst, DstX, DstY, DstW, DstH, Mask, MaskX, MaskY, SrcW, SrcH, SRCAND);
  SetTextColor(Dst, oldText);
  SetBkColor(Dst, oldBk);
  StretchBlt(Dst, DstX, DstY, DstW, DstH, Src, SrcX, SrcY, SrcW, SrcH, SRCINVERT);
  SetStretchBltMode(Dst, oldMode);
}

// ---------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  // The canvas goes first because its context may still have the bitmap and the palette selected,
  // and DeleteObject fails on a selected bitmap.
  canvas_.reset();
  if (handle_) DeleteObject(handle_);
  if (mask_) DeleteObject(mask_);
  if (palette_) DeleteObject(palette_);
}

TBitmap::Format TBitmap::CurrentFormat() const {
  return Format{handleType_, pixelFormat_, monochrome_};
}

// The canvas object is made once and then kept. FreeContext takes only its device context, so its
// brush and other settings outlive a change of image.
TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TBitmapCanvas>(this);
    canvas_->OnChange = TNotifyEvent(this, &TBitmap::CanvasChanged);
  }
  return canvas_.get();
}

void TBitmap::CanvasChanged(TObject*) { Changed(this); }

void TBitmap::FreeContext() {
  if (canvas_) canvas_->FreeContext();
}

void TBitmap::DeleteMask() {
  if (mask_) DeleteObject(mask_);
  mask_ = nullptr;
}

void TBitmap::Changed(TObject* Sender) {
  // Dropped before the notice goes out, so a handler that draws the bitmap gets a mask made from
  // the new pixels.
  DeleteMask();
  TGraphic::Changed(Sender);
}

// Takes ownership of image, which may be null, and frees the old bitmap, mask, palette and dormant
// bytes. It gives no notice: callers follow with Changed unless, like HandleNeeded and Dormant,
// they leave the picture as it was. The image must not be selected in a context at this point.
void TBitmap::ReplaceImage(HBITMAP image, int width, int height, const Format& format) {
  FreeContext();
  DeleteMask();
  if (handle_ && handle_ != image) DeleteObject(handle_);
  if (palette_) DeleteObject(palette_);
  palette_ = nullptr;
  dormant_.clear();
  handle_ = image;
  width_ = width;
  height_ = height;
  handleType_ = format.type;
  // A device-dependent image leaves pixelFormat_ alone; PixelFormat() answers pfDevice for it
  // anyway.
  pixelFormat_ = format.type == bmDIB ? format.pixelFormat : pixelFormat_;
  monochrome_ = format.monochrome;
}

// A new image of the format and size, white (or the canvas brush), with the
// old pixels copied to its top-left corner.
void TBitmap::Convert(const Format& format) {
  if (Empty()) {
    if (handle_) ReplaceImage(nullptr, width_, height_, format);
    handleType_ = format.type;
    pixelFormat_ = format.type == bmDIB ? format.pixelFormat : pixelFormat_;
    monochrome_ = format.monochrome;
    return;
  }
  HandleNeeded();
  FreeContext();
  HBITMAP image;
  if (format.type == bmDDB) {
    image = CreateDDB(width_, height_, format.monochrome);
  } else {
    // A colour table fits only an image of the same depth. In other cases it stays empty, MakeInfo
    // supplies the default colours where a table is needed, and BitBlt matches each pixel to them.
    std::vector<RGBQUAD> colors;
    if (handle_ && handleType_ == bmDIB && BitsOf(pixelFormat_) == BitsOf(format.pixelFormat))
      colors = ColorTableOf(handle_);
    DibInfo info = MakeInfo(width_, height_, format.pixelFormat, colors);
    image = CreateDIB(info, nullptr);
  }
  if (!image) GDIError();
  {
    // The inner scope ends both selections before ReplaceImage deletes the old bitmap.
    SelectedDC to(image);
    if (handle_) {
      SelectedDC from(handle_);
      BitBlt(to.get(), 0, 0, width_, height_, from.get(), 0, 0, SRCCOPY);
    } else {
      FillWhite(to.get(), width_, height_);
    }
  }
  ReplaceImage(image, width_, height_, format);
  Changed(this);
}

// Makes sure that a bitmap which is not empty has a handle, or raises. Nothing is reported as
// changed, since the picture is the same as before or simply blank. It may replace the handle's
// source bytes, so dormant_ is empty once a handle exists.
void TBitmap::HandleNeeded() {
  if (handle_ || Empty()) return;
  if (!dormant_.empty()) {
    // Saved by value first, because ReadDIB overwrites the three members with the format found in
    // the bytes.
    Format format = CurrentFormat();
    TMemoryStream stream;
    stream.WriteBuffer(dormant_.data(), static_cast<int>(dormant_.size()));
    stream.SetPosition(0);
    ReadDIB(&stream, stream.Size(), true);
    // SaveToStream writes a device-dependent bitmap as a 1-bit or 24-bit DIB, so one that was
    // dormant comes back as bmDIB and has to be converted.
    if (format.type != handleType_ || format.monochrome != monochrome_ ||
        (format.type == bmDIB && format.pixelFormat != pixelFormat_)) {
      // Back to the format it had: without the notice of a change.
      TNotifyEvent saved = OnChange;
      OnChange = nullptr;
      Convert(format);
      OnChange = saved;
    }
    return;
  }
  HBITMAP image;
  if (handleType_ == bmDDB) {
    image = CreateDDB(width_, height_, monochrome_);
  } else {
    DibInfo info = MakeInfo(width_, height_, pixelFormat_, {});
    image = CreateDIB(info, nullptr);
  }
  if (!image) GDIError();
  {
    SelectedDC dc(image);
    FillWhite(dc.get(), width_, height_);
  }
  handle_ = image;
}

HBITMAP TBitmap::Handle() {
  // Lets the caller select the bitmap into a context of its own. The canvas makes a new context
  // the next time it needs one.
  FreeContext();
  HandleNeeded();
  // The caller may draw through the handle: the mask is made anew.
  DeleteMask();
  return handle_;
}

// Takes ownership of Value and learns size and format from it. A handle that GetObject does not
// recognise as a bitmap raises before anything is replaced; null leaves a bitmap of 0 by 0.
void TBitmap::SetHandle(HBITMAP Value) {
  FreeContext();
  if (Value == handle_) return;
  Format format = CurrentFormat();
  int width = 0, height = 0;
  if (Value) {
    DIBSECTION ds{};
    int n = GetObjectA(Value, sizeof ds, &ds);
    // The returned size tells the kinds apart: a full DIBSECTION means a DIB section, while a
    // plain BITMAP is a device-dependent one with no header to inspect.
    if (n == sizeof ds) {
      format.type = bmDIB;
      format.pixelFormat = FormatOfHeader(ds.dsBmih, ds.dsBitfields);
      format.monochrome = ds.dsBmih.biBitCount == 1;
    } else if (n >= static_cast<int>(sizeof(BITMAP))) {
      format.type = bmDDB;
      format.monochrome = ds.dsBm.bmBitsPixel == 1 && ds.dsBm.bmPlanes == 1;
    } else {
      throw EInvalidGraphic(SInvalidBitmap);
    }
    width = ds.dsBm.bmWidth;
    height = ds.dsBm.bmHeight;
  }
  ReplaceImage(Value, width, height, format);
  Changed(this);
}

// Ownership passes to the caller. Size and format stay, so the next HandleNeeded makes a new white
// image of the same dimensions.
HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  HandleNeeded();
  DeleteMask();
  HBITMAP h = handle_;
  handle_ = nullptr;
  return h;
}

HBITMAP TBitmap::MaskHandle() {
  // The mask is cached until Changed, Handle, ScanLine or a new image drops it. The bitmap keeps
  // ownership here; ReleaseMaskHandle gives it away by clearing mask_.
  if (!mask_ && !Empty()) {
    COLORREF key = static_cast<COLORREF>(ColorToRGB(TransparentColor())) & 0xFFFFFF;
    mask_ = CreateMaskOf(Canvas()->Handle(), 0, 0, width_, height_, key);
  }
  return mask_;
}

HBITMAP TBitmap::ReleaseMaskHandle() {
  HBITMAP m = MaskHandle();
  mask_ = nullptr;
  return m;
}

HPALETTE TBitmap::Palette() {
  // Only DIBs of 8 bits or fewer have a table to build a palette from. Other bitmaps answer with
  // whatever SetPalette stored, or null.
  if (palette_ || Empty() || handleType_ != bmDIB || BitsOf(pixelFormat_) > 8) return palette_;
  HandleNeeded();
  // ColorTableOf selects the bitmap into its own context, so the canvas must let go of it first.
  FreeContext();
  std::vector<RGBQUAD> colors = ColorTableOf(handle_);
  if (colors.empty()) return nullptr;
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + colors.size() * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(colors.size());
  for (size_t i = 0; i < colors.size(); ++i)
    lp->palPalEntry[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
  palette_ = CreatePalette(lp);
  return palette_;
}

// Takes ownership of Value. For an image with a colour table the entries are written into the
// table as well: the pixels keep their indices and take on new colours. Null drops the palette but
// leaves the table as it is.
void TBitmap::SetPalette(HPALETTE Value) {
  if (Value == palette_) return;
  FreeContext();
  if (Value && handle_ && handleType_ == bmDIB && BitsOf(pixelFormat_) <= 8) {
    PALETTEENTRY entries[256];
    UINT n = GetPaletteEntries(Value, 0, 256, entries);
    RGBQUAD colors[256];
    for (UINT i = 0; i < n; ++i)
      colors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    SelectedDC dc(handle_);
    SetDIBColorTable(dc.get(), 0, n, colors);
  }
  if (palette_) DeleteObject(palette_);
  palette_ = Value;
  Changed(this);
}

HPALETTE TBitmap::ReleasePalette() {
  HPALETTE p = Palette();
  // The canvas context may have the palette selected, and the caller is free to delete it. A later
  // call of Palette builds another from the colour table.
  FreeContext();
  palette_ = nullptr;
  return p;
}

TPixelFormat TBitmap::PixelFormat() const { return handleType_ == bmDDB ? pfDevice : pixelFormat_; }

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  // Tested before pfCustom, so setting a custom bitmap to pfCustom is harmless, while other
  // bitmaps cannot be converted to it as it names no layout. A monochrome device-dependent bitmap
  // already answers pfDevice and stays monochrome.
  if (Value == PixelFormat()) return;
  if (Value == pfCustom) throw EInvalidGraphic(SInvalidPixelFormat);
  if (Value == pfDevice)
    Convert(Format{bmDDB, pfDevice, false});
  else
    Convert(Format{bmDIB, Value, Value == pf1bit});
}

void TBitmap::SetHandleType(TBitmapHandleType Value) {
  if (Value == handleType_) return;
  // Monochrome survives the change in both directions. Otherwise a new DIB takes the screen's
  // depth, for instance pf32bit on a 32-bit screen.
  if (Value == bmDDB)
    Convert(Format{bmDDB, pfDevice, monochrome_});
  else
    Convert(Format{bmDIB, monochrome_ ? pf1bit : DeviceDIBFormat(), monochrome_});
}

void TBitmap::SetMonochrome(bool Value) {
  if (Value == monochrome_) return;
  if (handleType_ == bmDDB)
    Convert(Format{bmDDB, pfDevice, Value});
  else
    Convert(Format{bmDIB, Value ? pf1bit : pf24bit, Value});
}

void TBitmap::SetSize(int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == width_ && AHeight == height_) return;
  Format format = CurrentFormat();
  // Without area there is no bitmap to hold, but the other dimension is remembered: SetSize(0, 50)
  // stores a height of 50, so a later width brings back an image 50 high. Negative sizes were
  // raised to 0 above.
  if (AWidth == 0 || AHeight == 0) {
    ReplaceImage(nullptr, AWidth, AHeight, format);
    Changed(this);
    return;
  }
  // Wakes a dormant image, so its pixels are there to be copied.
  HandleNeeded();
  FreeContext();
  HBITMAP image;
  if (format.type == bmDDB) {
    image = CreateDDB(AWidth, AHeight, format.monochrome);
  } else {
    DibInfo info = MakeInfo(AWidth, AHeight, format.pixelFormat,
                            handle_ ? ColorTableOf(handle_) : std::vector<RGBQUAD>());
    image = CreateDIB(info, nullptr);
  }
  if (!image) GDIError();
  {
    SelectedDC to(image);
    TRect all(0, 0, AWidth, AHeight);
    // The new area takes the brush of the canvas if one was ever asked for, otherwise white. The
    // old pixels then cover the common part: going from 10 x 10 to 20 x 5 copies 10 x 5.
    if (canvas_)
      ::FillRect(to.get(), all.Ptr(), canvas_->Brush()->Handle());
    else
      FillWhite(to.get(), AWidth, AHeight);
    if (handle_) {
      SelectedDC from(handle_);
      BitBlt(to.get(), 0, 0, std::min(width_, AWidth), std::min(height_, AHeight), from.get(), 0, 0,
             SRCCOPY);
    }
  }
  ReplaceImage(image, AWidth, AHeight, format);
  Changed(this);
}

void* TBitmap::ScanLine(int Row) {
  if (Row < 0 || Row >= height_ || Empty()) throw EInvalidGraphicOperation(SScanLine);
  // Only a DIB section has pixels in addressable memory. The conversion replaces the handle and
  // gives notice of a change, so even this read access can trigger OnChange.
  if (handleType_ != bmDIB) SetHandleType(bmDIB);
  HandleNeeded();
  // The caller may write through the pointer, which would leave the mask out of date. Such writes
  // raise no OnChange by themselves.
  DeleteMask();
  // Finishes drawing that GDI still has queued, so the memory holds what was drawn before this
  // call.
  GdiFlush();
  DIBSECTION ds{};
  if (GetObjectA(handle_, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits)
    throw EInvalidGraphicOperation(SScanLine);
  int64_t stride = Stride(ds.dsBmih.biWidth, ds.dsBmih.biBitCount);
  // A positive height means the bottom row comes first. With 3 rows of 32 bytes, Row 0 is at (3 -
  // 1 - 0) * 32 = 64 and Row 2 at 0. The pointer is good only while this handle lives.
  int64_t row = ds.dsBmih.biHeight > 0 ? height_ - 1 - Row : Row;
  return static_cast<BYTE*>(ds.dsBm.bmBits) + row * stride;
}

// A colour that was set wins. Otherwise monochrome bitmaps use white and others the pixel in the
// bottom-left corner; clDefault is left for an empty bitmap.
TColor TBitmap::TransparentColor() {
  if (transparentColor_ != clDefault) return ColorToRGB(transparentColor_);
  if (monochrome_) return clWhite;
  if (Empty()) return clDefault;
  return Canvas()->Pixels(0, height_ - 1);
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == transparentColor_) return;
  transparentColor_ = Value;
  // Mode and colour move together: clDefault stands for tmAuto and a real colour for tmFixed.
  // SetTransparentMode therefore works by setting the colour, fixing the one in force at that
  // moment for tmFixed.
  transparentMode_ = Value == clDefault ? tmAuto : tmFixed;
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == transparentMode_) return;
  if (Value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(TransparentColor());
}

void TBitmap::Mask(TColor TransparentColor) {
  if (Empty()) return;
  COLORREF key = static_cast<COLORREF>(ColorToRGB(TransparentColor)) & 0xFFFFFF;
  // Read from the canvas context while the old image is still there; ReplaceImage then frees that
  // context and image. In the result the chosen colour is white and the rest black.
  HBITMAP mask = CreateMaskOf(Canvas()->Handle(), 0, 0, width_, height_, key);
  ReplaceImage(mask, width_, height_, Format{bmDDB, pfDevice, true});
  Changed(this);
}

void TBitmap::Dormant() {
  if (Empty() || !handle_) return;
  TMemoryStream stream;
  SaveToStream(&stream);
  const BYTE* p = static_cast<const BYTE*>(stream.Memory());
  std::vector<uint8_t> bytes(p, p + stream.Size());
  Format format = CurrentFormat();
  ReplaceImage(nullptr, width_, height_, format);
  // Stored after ReplaceImage, which clears dormant_. Size and format stay in the members, and no
  // change is reported because HandleNeeded can rebuild the picture.
  dormant_ = std::move(bytes);
}

void TBitmap::FreeImage() {
  if (handle_) dormant_.clear();
}

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    ReplaceImage(nullptr, 0, 0, CurrentFormat());
    Changed(this);
    return;
  }
  // The pixels are copied, so the two bitmaps share no handle and can change independently. A null
  // source empties this one, and other kinds of source are left to TGraphic.
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b == this) return;
    HBITMAP image = nullptr;
    if (!b->Empty()) {
      // Wakes a dormant source and frees its canvas context, because its bitmap is selected below.
      b->HandleNeeded();
      b->FreeContext();
      if (b->handleType_ == bmDDB) {
        image = CreateDDB(b->width_, b->height_, b->monochrome_);
      } else {
        DIBSECTION ds{};
        GetObjectA(b->handle_, sizeof ds, &ds);
        DibInfo info;
        info.header = ds.dsBmih;
        info.header.biSizeImage = 0;
        // The copy is bottom-up whatever the source was. BitBlt works in picture coordinates, so
        // the rows still end up in the right order.
        info.header.biHeight = std::abs(ds.dsBmih.biHeight);
        if (info.header.biCompression == BI_BITFIELDS) std::copy_n(ds.dsBitfields, 3, info.masks);
        // The source's own table is carried over, so pixel indices keep their colours. It is empty
        // above 8 bits, which also makes biClrUsed 0.
        std::vector<RGBQUAD> colors = ColorTableOf(b->handle_);
        std::copy(colors.begin(), colors.end(), info.colors);
        info.header.biClrUsed = static_cast<DWORD>(colors.size());
        image = CreateDIB(info, nullptr);
      }
      if (!image) GDIError();
      SelectedDC to(image), from(b->handle_);
      BitBlt(to.get(), 0, 0, b->width_, b->height_, from.get(), 0, 0, SRCCOPY);
    }
    ReplaceImage(image, b->width_, b->height_, b->CurrentFormat());
    // ReplaceImage skips this member for a device-dependent source, so it is copied here.
    pixelFormat_ = b->pixelFormat_;
    transparentColor_ = b->transparentColor_;
    transparentMode_ = b->transparentMode_;
    TGraphic::SetTransparent(b->Transparent());
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (Empty()) return;
  HDC dst = ACanvas->Handle();
  // MaskHandle reads through this same canvas context and does not free it, so src stays usable
  // after the mask is made. The mask is a separate bitmap and gets its own context.
  HDC src = Canvas()->Handle();
  if (Transparent()) {
    HBITMAP mask = MaskHandle();
    SelectedDC maskDC(mask);
    TransparentStretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, width_,
                          height_, maskDC.get(), 0, 0);
  } else {
    // When shrinking, BLACKONWHITE keeps thin black lines of a monochrome picture by combining
    // rows with AND; COLORONCOLOR drops the surplus rows and so mixes no colours.
    int oldMode = SetStretchBltMode(dst, monochrome_ ? BLACKONWHITE : COLORONCOLOR);
    StretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, width_, height_,
               ACanvas->CopyMode());
    SetStretchBltMode(dst, oldMode);
  }
}

// ---------------------------------------------------------------------------
// The BMP format

void TBitmap::ReadDIB(TStream* Stream, int64_t Size, bool FileHeader) {
  const int64_t start = Stream->Position();
  auto consumed = [&] { return Stream->Position() - start; };
  BITMAPFILEHEADER fh{};
  if (FileHeader) {
    ReadExact(Stream, &fh, sizeof fh);
    if (fh.bfType != 0x4D42) ThrowInvalidBitmap();
  }
  DWORD headerSize = 0;
  ReadExact(Stream, &headerSize, sizeof headerSize);
  DibInfo info;
  // The old core header has 16-bit sizes and neither compression nor a colour count. It is widened
  // to a BITMAPINFOHEADER, so the code below handles a single kind.
  bool core = headerSize == sizeof(BITMAPCOREHEADER);
  if (core) {
    BITMAPCOREHEADER ch{};
    ch.bcSize = headerSize;
    ReadExact(Stream, reinterpret_cast<BYTE*>(&ch) + 4, sizeof ch - 4);
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = ch.bcWidth;
    info.header.biHeight = ch.bcHeight;
    info.header.biPlanes = ch.bcPlanes;
    info.header.biBitCount = ch.bcBitCount;
    info.header.biCompression = BI_RGB;
  } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= 4096) {
    // The whole header is read to move the stream past it, but only its first 40 bytes are kept.
    // From 52 bytes on the masks lie inside it; a 40-byte header has them following as 12 separate
    // bytes.
    std::vector<BYTE> h(headerSize);
    std::memcpy(h.data(), &headerSize, 4);
    ReadExact(Stream, h.data() + 4, headerSize - 4);
    std::memcpy(&info.header, h.data(), sizeof(BITMAPINFOHEADER));
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    // Version 4 and 5 headers carry the bit-field masks themselves.
    if (headerSize >= sizeof(BITMAPINFOHEADER) + 12 && info.header.biCompression == BI_BITFIELDS)
      std::memcpy(info.masks, h.data() + sizeof(BITMAPINFOHEADER), 12);
    else if (info.header.biCompression == BI_BITFIELDS)
      ReadExact(Stream, info.masks, 12);
  } else {
    ThrowInvalidBitmap();
  }
  BITMAPINFOHEADER& bh = info.header;
  const WORD bits = bh.biBitCount;
  const DWORD comp = bh.biCompression;
  // Depth and compression must agree, since table size, row length and decoding below all follow
  // from them. Run-length data is accepted only bottom-up.
  bool validBits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  bool validComp = comp == BI_RGB || (comp == BI_RLE8 && bits == 8) ||
                   (comp == BI_RLE4 && bits == 4) ||
                   (comp == BI_BITFIELDS && (bits == 16 || bits == 32));
  const bool rle = comp == BI_RLE8 || comp == BI_RLE4;
  if (!validBits || !validComp || bh.biPlanes != 1 || bh.biWidth <= 0 || bh.biHeight == 0 ||
      (rle && bh.biHeight < 0))
    ThrowInvalidBitmap();
  if (bits <= 8) {
    // Core files store three bytes per colour instead of four and always a full table: at 4 bits,
    // 16 entries take 48 bytes.
    int n = info.ColorCount();
    if (core) {
      std::vector<RGBTRIPLE> triples(n);
      ReadExact(Stream, triples.data(), static_cast<int64_t>(n) * sizeof(RGBTRIPLE));
      for (int i = 0; i < n; ++i)
        info.colors[i] = RGBQUAD{triples[i].rgbtBlue, triples[i].rgbtGreen, triples[i].rgbtRed, 0};
    } else {
      ReadExact(Stream, info.colors, static_cast<int64_t>(n) * sizeof(RGBQUAD));
    }
    bh.biClrUsed = static_cast<DWORD>(n);
  } else {
    bh.biClrUsed = 0;
  }
  // Skip to the pixels where the file header says they begin.
  if (FileHeader && fh.bfOffBits > consumed()) {
    // A 24-bit file with a 40-byte header has used 14 + 40 = 54 bytes by now. An offset of 54
    // skips nothing and 70 skips 16; a gap beyond Size is refused before memory is taken for it.
    int64_t gap = fh.bfOffBits - consumed();
    if (gap > Size - consumed()) ThrowInvalidBitmap();
    std::vector<BYTE> skip(static_cast<size_t>(gap));
    ReadExact(Stream, skip.data(), gap);
  }
  const int width = bh.biWidth;
  const int height = std::abs(bh.biHeight);
  const int64_t stride = Stride(width, bits);
  // The length of run-length data depends on the content, so it must come from the header. For
  // plain rows it is computed and biSizeImage, which may be 0, is ignored.
  const int64_t imageSize = rle ? bh.biSizeImage : stride * height;
  if (imageSize <= 0 || imageSize > Size - consumed()) ThrowInvalidBitmap();
  std::vector<BYTE> data(static_cast<size_t>(imageSize));
  ReadExact(Stream, data.data(), imageSize);

  // The bitmap is created bottom-up and uncompressed, while info keeps describing the data as
  // stored. SetDIBits needs both descriptions to decode run-length rows.
  DibInfo target = info;
  target.header.biHeight = height;
  target.header.biSizeImage = 0;
  if (rle) target.header.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP image = CreateDIB(target, &pixels);
  if (!image) ThrowInvalidBitmap();
  if (rle) {
    HDC screen = GetDC(nullptr);
    int lines = SetDIBits(screen, image, 0, height, data.data(), info.get(), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines == 0) {
      DeleteObject(image);
      ThrowInvalidBitmap();
    }
  } else {
    BYTE* dst = static_cast<BYTE*>(pixels);
    // Both sides have the same row length, so whole rows are copied. For 3 rows stored from the
    // top, y = 0, the bottom row, comes from stored row 2.
    for (int y = 0; y < height; ++y) {
      // Stored bottom-up; a negative height means the rows come top-down.
      int srcRow = bh.biHeight > 0 ? y : height - 1 - y;
      std::memcpy(dst + y * stride, data.data() + srcRow * stride, static_cast<size_t>(stride));
    }
  }
  Format format{bmDIB, FormatOfHeader(target.header, target.masks), bits == 1};
  ReplaceImage(image, width, height, format);
}

void TBitmap::LoadFromStream(TStream* Stream) {
  int64_t size = Stream->Size() - Stream->Position();
  // Nothing left in the stream means an empty bitmap, which matches SaveToStream writing no bytes
  // for one.
  if (size <= 0)
    ReplaceImage(nullptr, 0, 0, CurrentFormat());
  else
    ReadDIB(Stream, size, true);
  Changed(this);
}

void TBitmap::SaveToStream(TStream* Stream) {
  if (Empty()) return;
  HandleNeeded();
  FreeContext();
  DibInfo info;
  DIBSECTION ds{};
  if (handleType_ == bmDIB && GetObjectA(handle_, sizeof ds, &ds) == sizeof ds) {
    info.header = ds.dsBmih;
    // A positive height makes GetDIBits deliver the rows bottom-up, the usual order in a BMP file,
    // whatever the order in memory.
    info.header.biHeight = std::abs(ds.dsBmih.biHeight);
    if (info.header.biCompression == BI_BITFIELDS) std::copy_n(ds.dsBitfields, 3, info.masks);
  } else {
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width_;
    info.header.biHeight = height_;
    info.header.biPlanes = 1;
    // Device-dependent bitmaps have no file format of their own, so colour ones are written at 24
    // bits.
    info.header.biBitCount = monochrome_ ? 1 : 24;
    info.header.biCompression = BI_RGB;
  }
  info.header.biSizeImage = 0;
  info.header.biClrUsed = 0;
  info.header.biClrImportant = 0;
  const int64_t stride = Stride(width_, info.header.biBitCount);
  std::vector<BYTE> bits(static_cast<size_t>(stride * height_));
  {
    SelectedDC dc(handle_);
    if (GetDIBits(dc.get(), handle_, 0, height_, bits.data(), info.get(), DIB_RGB_COLORS) == 0)
      GDIError();
  }
  // Set again after GetDIBits, so the header matches what is written: the plain size of the rows,
  // and 0 for a full colour table.
  info.header.biSizeImage = static_cast<DWORD>(bits.size());
  info.header.biClrUsed = 0;
  // At most one of the two counts is not 0, and the union lets one write from colors serve both.
  // An 8-bit image of 100 x 50 has 1024 bytes of colours, so its pixels begin at 14 + 40 + 1024 =
  // 1078 and the file has 1078 + 5000 = 6078 bytes. For pf16bit the masks add 12 and the pixels
  // begin at 66.
  const int extra = info.MaskCount() * 4 + info.ColorCount() * 4;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof(BITMAPINFOHEADER) + extra);
  fh.bfSize = static_cast<DWORD>(fh.bfOffBits + bits.size());
  Stream->WriteBuffer(&fh, sizeof fh);
  Stream->WriteBuffer(&info.header, sizeof(BITMAPINFOHEADER));
  if (extra) Stream->WriteBuffer(info.colors, extra);
  Stream->WriteBuffer(bits.data(), static_cast<int>(bits.size()));
}

void TBitmap::LoadFromResourceName(HINSTANCE Instance, const AnsiString& ResName) {
  TResourceStream stream(Instance, ResName, RT_BITMAP);
  // Bitmap resources are stored without the file header, so the pixels are expected right after
  // the colour table.
  ReadDIB(&stream, stream.Size(), false);
  Changed(this);
}

void TBitmap::LoadFromResourceID(HINSTANCE Instance, int ResID) {
  TResourceStream stream(Instance, ResID, RT_BITMAP);
  ReadDIB(&stream, stream.Size(), false);
  Changed(this);
}

void TBitmap::LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE) {
  if (AFormat != CF_BITMAP || !AData) throw EInvalidGraphic(SUnknownClipboardFormat);
  // The clipboard keeps its own handle, whereas SetHandle takes ownership of what it gets, so it
  // is given a copy.
  HBITMAP copy = static_cast<HBITMAP>(CopyImage(AData, IMAGE_BITMAP, 0, 0, 0));
  if (!copy) throw EInvalidGraphic(SInvalidBitmap);
  SetHandle(copy);
}

void TBitmap::SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette) {
  AFormat = CF_BITMAP;
  // The receiver gets a bitmap of its own and this one keeps its handle. Handle() has freed the
  // canvas context, so the image can be copied.
  AData = CopyImage(Handle(), IMAGE_BITMAP, 0, 0, 0);
  APalette = nullptr;
}

void TBitmap::ReadData(TStream* Stream) {
  int32_t size = 0;
  Stream->ReadBuffer(&size, sizeof size);
  if (size <= 0) {
    ReplaceImage(nullptr, 0, 0, CurrentFormat());
  } else {
    // The stream continues with other data, so it is set to the end given by the size even if the
    // image used fewer bytes.
    int64_t end = Stream->Position() + size;
    ReadDIB(Stream, size, true);
    Stream->SetPosition(end);
  }
  Changed(this);
}

void TBitmap::WriteData(TStream* Stream) {
  TMemoryStream data;
  SaveToStream(&data);
  // The size goes in front so that ReadData knows where the image ends. A 2 x 2 image at 24 bits
  // has rows of 8 bytes, so 54 + 16 = 70 is written, then 70 bytes; an empty bitmap is just a 0.
  int32_t size = static_cast<int32_t>(data.Size());
  Stream->WriteBuffer(&size, sizeof size);
  if (size) Stream->WriteBuffer(data.Memory(), size);
}

KL_CLASS_IMPL(TBitmap)
