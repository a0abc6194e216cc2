/*
 * Draws stretched bitmaps with a colour key through GDI, and adds cursor loading, a notice and
 * memory routines. Drawing runs from DrawBitmapMasked to StretchBitmapMasked, which settles the
 * sizes and the key, then to a plain StretchBlt or to MaskedStretchBlt, which composes the result
 * off screen. TWorkDC and TRealizedPalette hold the GDI state of that composition and undo it at
 * the end of their scope. Start-up needs Screen to exist, because the cursors go into its table.
 */
#include "BitmapHelpers.h"

#include <cstring>
#include <vector>

#include "Forms.h"
#include "Pictures.h"
#include "UIService.h"

UINT IconClipboardFormat() { return RegisterClipboardFormatA(IconClipboardFormatName); }

HCURSOR CursorOfFile(const uint8_t* Data, int64_t Size) {
  // Directory: reserved, type 2, count; the first entry's hot spot at 10 and
  // 12, image size at 14 and offset at 18.
  auto u16 = [&](int64_t at) { return static_cast<uint16_t>(Data[at] | Data[at + 1] << 8); };
  auto u32 = [&](int64_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  // The 22 bytes are the 6-byte header and one 16-byte entry, so testing Size first keeps the
  // reads below inside the data.
  if (Size < 22 || u16(2) != 2 || u16(4) == 0) return nullptr;
  const int64_t bytes = u32(14), offset = u32(18);
  // Testing offset first keeps Size - offset from going negative. With Size 326 and offset 22, an
  // image of 304 bytes just fits and one of 305 is refused.
  if (bytes == 0 || offset > Size || bytes > Size - offset) return nullptr;
  // A cursor resource is the hot spot followed by the image.
  std::vector<uint8_t> resource(static_cast<size_t>(4 + bytes));
  std::memcpy(resource.data(), Data + 10, 4);
  std::memcpy(resource.data() + 4, Data + offset, static_cast<size_t>(bytes));
  // FALSE asks for a cursor, which is why the hot spot has to lead the data; zero sizes keep the
  // image's own dimensions.
  return CreateIconFromResourceEx(resource.data(), static_cast<DWORD>(resource.size()), FALSE,
                                  0x00030000, 0, 0, LR_DEFAULTCOLOR);
}

namespace {

void LoadCursorFile(TCursor Index, const char* ResName) {
  TOwnedPtr<TResourceStream> file = MakeOwned<TResourceStream>(HInstance(), ResName);
  HCURSOR cursor = CursorOfFile(static_cast<const uint8_t*>(file->Memory()), file->Size());
  // Thrown before the screen's table is touched, so a bad resource leaves the old entry in place.
  if (!cursor) throw EResNotFound(SResNotFound, {AnsiString(ResName)});
  Screen->SetCursors(Index, cursor);
}

}  // namespace

void BitmapHelpersInitialize() {
  if (!Screen) throw EInvalidOperation(SScreenNotStarted);
  LoadCursorFile(crHandCursor, HandCursorResource);
  LoadCursorFile(crDragCursor, DragCursorResource);
  // Starting again (the tests do) must not register the format twice.
  UINT format = IconClipboardFormat();
  // A format of 0 means the system refused the name, and then nothing is registered.
  if (format && !TPicture::SupportsClipboardFormat(format))
    TPicture::RegisterClipboardFormat(format, &TIcon::StaticClass());
}

void BitmapHelpersFinalize() {
  if (!Screen) return;
  Screen->SetCursors(crHandCursor, nullptr);
  Screen->SetCursors(crDragCursor, nullptr);
}

// ---------------------------------------------------------------------------
// Transparent stretching

namespace {

// A memory context compatible with another, with a bitmap of its own.
class TWorkDC {
 public:
  TWorkDC(HDC Compatible, int Width, int Height, bool Monochrome)
      : dc_(CreateCompatibleDC(Compatible)),
        bitmap_(Monochrome ? CreateBitmap(Width, Height, 1, 1, nullptr)
                           : CreateCompatibleBitmap(Compatible, Width, Height)) {
    // A constructor that throws gets no destructor call, so whichever half was made is released
    // here first.
    if (!dc_ || !bitmap_) {
      Release();
      GDIError();
    }
    old_ = SelectObject(dc_, bitmap_);
  }
  ~TWorkDC() { Release(); }
  TWorkDC(const TWorkDC&) = delete;
  TWorkDC& operator=(const TWorkDC&) = delete;
  HDC get() const { return dc_; }

 private:
  void Release() {
    // A bitmap can't be deleted while it is selected, so the old one goes back in first. The
    // cleared handles make a second call do nothing.
    if (dc_ && old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
  }
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_ = nullptr;
};

// Selects and realises a palette in a context for the time of a scope.
class TRealizedPalette {
 public:
  TRealizedPalette(HDC DC, HPALETTE Palette, bool Background) : dc_(DC) {
    if (!Palette) return;
    // old_ stays null when no palette was given, and the destructor then leaves the context alone.
    old_ = SelectPalette(DC, Palette, Background);
    RealizePalette(DC);
  }
  ~TRealizedPalette() {
    if (old_) SelectPalette(dc_, old_, TRUE);
  }
  TRealizedPalette(const TRealizedPalette&) = delete;
  TRealizedPalette& operator=(const TRealizedPalette&) = delete;

 private:
  HDC dc_;
  HPALETTE old_ = nullptr;
};

}  // namespace

void MaskedStretchBlt(HDC DstDC, int DstX, int DstY, int DstW, int DstH, HDC SrcDC, int SrcX,
                      int SrcY, int SrcW, int SrcH, COLORREF KeyColor, HPALETTE Palette) {
  if (DstW <= 0 || DstH <= 0 || SrcW <= 0 || SrcH <= 0) return;
  // Where the source has the key, the mask keeps the destination and the inverse blackens the
  // source; elsewhere it is the other way round. The final OR therefore joins two pictures that
  // never overlap: destination 0x123456 OR 0 stays 0x123456, and 0 OR source 0x00FF00 gives
  // 0x00FF00.
  TWorkDC mask(DstDC, SrcW, SrcH, true);
  TWorkDC inverse(DstDC, SrcW, SrcH, true);
  TWorkDC work(DstDC, DstW, DstH, false);
  TWorkDC copy(DstDC, SrcW, SrcH, false);
  const bool ownPalette = Palette && GetCurrentObject(DstDC, OBJ_PAL) == Palette;
  // The palette guards are declared after the work contexts, so they are destroyed before those
  // contexts are deleted.
  TRealizedPalette dstPalette(DstDC, Palette, ownPalette);
  TRealizedPalette copyPalette(copy.get(), Palette, false);
  TRealizedPalette maskPalette(mask.get(), Palette, false);

  const int mapMode = GetMapMode(DstDC);
  // The source context is the caller's, so its mapping mode is kept here and put back at the end.
  const int oldSrcMode = SetMapMode(SrcDC, mapMode);
  SetMapMode(copy.get(), mapMode);

  // The copy of the source; a monochrome source shows black on white.
  SetTextColor(copy.get(), RGB(0, 0, 0));
  SetBkColor(copy.get(), RGB(255, 255, 255));
  BitBlt(copy.get(), 0, 0, SrcW, SrcH, SrcDC, SrcX, SrcY, SRCCOPY);
  // Key pixels white in the mask, the others black; the inverse beside it.
  SetBkColor(copy.get(), PaletteColor(static_cast<TColor>(KeyColor)));
  BitBlt(mask.get(), 0, 0, SrcW, SrcH, copy.get(), 0, 0, SRCCOPY);
  BitBlt(inverse.get(), 0, 0, SrcW, SrcH, mask.get(), 0, 0, NOTSRCCOPY);

  // Monochrome onto colour: white stays white (all bits), black clears.
  for (HDC dc : {work.get(), copy.get()}) {
    SetTextColor(dc, RGB(0, 0, 0));
    // The copy still has the key as its background; left so, the white of the inverse would AND
    // the picture with the key colour.
    SetBkColor(dc, RGB(255, 255, 255));
  }
  BitBlt(work.get(), 0, 0, DstW, DstH, DstDC, DstX, DstY, SRCCOPY);
  // Mask and picture must shrink under the same mode, dropping the same rows and columns, or the
  // edges would not meet.
  const int oldWorkStretch = SetStretchBltMode(work.get(), COLORONCOLOR);
  StretchBlt(work.get(), 0, 0, DstW, DstH, mask.get(), 0, 0, SrcW, SrcH, SRCAND);
  BitBlt(copy.get(), 0, 0, SrcW, SrcH, inverse.get(), 0, 0, SRCAND);
  StretchBlt(work.get(), 0, 0, DstW, DstH, copy.get(), 0, 0, SrcW, SrcH, SRCPAINT);
  SetStretchBltMode(work.get(), oldWorkStretch);
  BitBlt(DstDC, DstX, DstY, DstW, DstH, work.get(), 0, 0, SRCCOPY);
  SetMapMode(SrcDC, oldSrcMode);
}

void StretchBitmapMasked(TCanvas* Canvas, TBitmap* Bitmap, TColor TransparentColor, int DstX,
                         int DstY, int DstW, int DstH, int SrcX, int SrcY, int SrcW, int SrcH) {
  if (!Bitmap || Bitmap->Empty()) return;
  if (DstW < 1) DstW = Bitmap->Width();
  if (DstH < 1) DstH = Bitmap->Height();
  // One missing source size resets the whole rectangle, origin included, while destination sizes
  // are replaced singly. For a 16 x 16 bitmap, source 8 x 0 at (4, 4) becomes 16 x 16 at (0, 0),
  // but destination 0 x 40 becomes 16 x 40.
  if (SrcW < 1 || SrcH < 1) {
    SrcX = 0;
    SrcY = 0;
    SrcW = Bitmap->Width();
    SrcH = Bitmap->Height();
  }
  // Before the canvas's context is taken: making the palette lets go of it.
  HPALETTE palette = Bitmap->Palette();
  TCanvas* source = Bitmap->Canvas();
  // Drawing from the bitmap is no change of it.
  TNotifyEvent savedChange = source->OnChange;
  source->OnChange = TNotifyEvent();
  source->Lock();
  // Undoes the lock and the handler swap on every way out, including an exception while the work
  // contexts are made.
  struct TRestore {
    TCanvas* canvas;
    TNotifyEvent change;
    ~TRestore() {
      canvas->Unlock();
      canvas->OnChange = change;
    }
  } restore{source, savedChange};

  HDC dst = Canvas->Handle();
  const bool monochrome = Bitmap->Monochrome();
  const int oldStretch = monochrome ? 0 : SetStretchBltMode(dst, COLORONCOLOR);
  if (TransparentColor == clNone) {
    StretchBlt(dst, DstX, DstY, DstW, DstH, source->Handle(), SrcX, SrcY, SrcW, SrcH,
               Canvas->CopyMode());
  } else {
    TColor key = TransparentColor;
    if (monochrome)
      key = clWhite;
    else if (key == clDefault)
      key = source->Pixels(0, Bitmap->Height() - 1);
    // ColorToRGB resolves the key, and the AND drops the top byte so that the key is a plain RGB
    // value.
    MaskedStretchBlt(dst, DstX, DstY, DstW, DstH, source->Handle(), SrcX, SrcY, SrcW, SrcH,
                     static_cast<COLORREF>(ColorToRGB(key)) & 0xFFFFFF, palette);
  }
  if (!monochrome) SetStretchBltMode(dst, oldStretch);
}

void DrawBitmapMasked(TCanvas* Canvas, int X, int Y, int W, int H, TBitmap* Bitmap,
                      const TRect& SourceRect, TColor TransparentColor) {
  // An empty SourceRect has a size below 1 and so draws the whole bitmap.
  StretchBitmapMasked(Canvas, Bitmap, TransparentColor, X, Y, W, H, SourceRect.Left, SourceRect.Top,
                      SourceRect.Width(), SourceRect.Height());
}

// ---------------------------------------------------------------------------

void ShowNotImplemented() {
  if (Screen) Screen->SetCursor(crDefault);
  // Works without an Application too: the box then has no owner and an empty caption.
  HWND owner = Application ? Application->Handle() : nullptr;
  AnsiString caption = Application ? Application->Title() : AnsiString();
  UIService()->ShowMessageBox(owner, SNotImplemented, caption, MB_OK | MB_ICONINFORMATION);
  Abort();
}

COLORREF PaletteColor(TColor Color) {
  // For example 0x0000FF becomes 0x020000FF, which GDI matches to the nearest entry of the
  // selected palette.
  return (static_cast<COLORREF>(ColorToRGB(Color)) & 0xFFFFFF) | 0x02000000;
}

void* AllocZeroMem(int64_t Size) {
  // Must precede the cast, which would turn a negative size into a huge unsigned one.
  if (Size <= 0) return nullptr;
  // GPTR memory is fixed, so the handle is the pointer itself and FreeZeroMem can pass it to
  // GlobalFree.
  void* block = GlobalAlloc(GPTR, static_cast<SIZE_T>(Size));
  if (!block) throw EOutOfMemory("Out of memory");
  return block;
}

void FreeZeroMem(void*& Block) {
  void* block = Block;
  // Cleared before the block is freed, so a second call on the same reference does nothing.
  Block = nullptr;
  if (block) GlobalFree(block);
}

bool CompareMemBytes(const void* P1, const void* P2, int Size) {
  // The pointers are not read when Size is 0 or less.
  return Size <= 0 || std::memcmp(P1, P2, static_cast<size_t>(Size)) == 0;
}

void MoveMemBytes(void* Dest, const void* Source, int Size) {
  if (Size > 0) std::memmove(Dest, Source, static_cast<size_t>(Size));
}
