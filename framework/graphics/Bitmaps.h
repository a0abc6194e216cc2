// TBitmap: a raster image held as a platform bitmap, either device-independent
// (DIB section, with its pixel format) or device-dependent (compatible with
// the screen), with a canvas for drawing on it, transparency through a mask,
// and the BMP file format.
#pragma once

#include "Graphics.h"

enum TBitmapHandleType { bmDIB, bmDDB };
enum TPixelFormat {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};
enum TTransparentMode { tmAuto, tmFixed };

class TBitmapCanvas;

// A new bitmap is empty and device-dependent (pfDevice). Setting a size makes
// the image, white; resizing keeps the pixels that still fit. Drawing on the
// Canvas fires OnChange.
class TBitmap : public TGraphic {
  KL_CLASS_EXTERN(TBitmap, TGraphic)
 public:
  TBitmap();
  ~TBitmap() override;

  // Copies a bitmap (pixels, format, transparency) or nil (empties this one);
  // other graphics give their picture (AssignTo).
  void Assign(TPersistent* Source) override;

  TCanvas* Canvas();
  // The platform bitmap. Asking for it takes it out of the canvas's context,
  // so that it may be selected elsewhere (the canvas takes it back when it
  // next draws).
  HBITMAP Handle();
  // Takes over a bitmap (nil empties this one).
  void SetHandle(HBITMAP Value);
  bool HandleAllocated() const { return handle_ != nullptr; }
  // Hands the platform bitmap to the caller; this bitmap keeps its size and
  // format and makes a new (white) image when next needed.
  HBITMAP ReleaseHandle();
  // A monochrome bitmap of the same size: white where the pixels have the
  // transparent colour, black elsewhere. Owned by the bitmap.
  HBITMAP MaskHandle();
  HBITMAP ReleaseMaskHandle();
  HPALETTE Palette() override;
  void SetPalette(HPALETTE Value) override;
  HPALETTE ReleasePalette();

  TBitmapHandleType HandleType() const { return handleType_; }
  void SetHandleType(TBitmapHandleType Value);
  bool Monochrome() const { return monochrome_; }
  void SetMonochrome(bool Value);
  TPixelFormat PixelFormat() const;
  void SetPixelFormat(TPixelFormat Value);
  // The first byte of a row of pixels (row 0 is the top); the bitmap becomes
  // device-independent first. Raises EInvalidGraphicOperation for a row outside.
  void* ScanLine(int Row);

  // clDefault (tmAuto): the bottom-left pixel, or white for a monochrome bitmap.
  TColor TransparentColor();
  void SetTransparentColor(TColor Value);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode Value);
  // Turns the bitmap into its monochrome mask of TransparentColor.
  void Mask(TColor TransparentColor);

  // Keeps the pixels in memory and frees the platform bitmap until next needed.
  void Dormant();
  // Frees a kept memory copy of the pixels while the platform bitmap exists.
  void FreeImage();

  bool Empty() override { return width_ == 0 || height_ == 0; }
  int Width() override { return width_; }
  int Height() override { return height_; }
  void SetWidth(int Value) override { SetSize(Value, height_); }
  void SetHeight(int Value) override { SetSize(width_, Value); }
  void SetSize(int AWidth, int AHeight);

  // BMP file bytes (file header, information header, colours, pixels); an
  // empty bitmap writes nothing and an empty stream reads as an empty bitmap.
  // Anything else that is not a bitmap raises EInvalidGraphic.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // A bitmap resource of the module (EResNotFound when there is none).
  void LoadFromResourceName(HINSTANCE Instance, const AnsiString& ResName);
  void LoadFromResourceID(HINSTANCE Instance, int ResID);
  void LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE APalette) override;
  void SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette) override;
  // A 32-bit size, then the BMP file bytes.
  void ReadData(TStream* Stream) override;
  void WriteData(TStream* Stream) override;

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  void Changed(TObject* Sender) override;

 private:
  friend class TBitmapCanvas;
  struct Format;
  Format CurrentFormat() const;
  void HandleNeeded();
  void FreeContext();
  void ReplaceImage(HBITMAP image, int width, int height, const Format& format);
  void Convert(const Format& format);
  void DeleteMask();
  void ReadDIB(TStream* Stream, int64_t Size, bool FileHeader);
  void CanvasChanged(TObject* Sender);

  HBITMAP handle_ = nullptr;
  HBITMAP mask_ = nullptr;
  HPALETTE palette_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  TBitmapHandleType handleType_ = bmDDB;
  TPixelFormat pixelFormat_ = pfDevice;  // of a device-independent image
  bool monochrome_ = false;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
  std::vector<uint8_t> dormant_;  // BMP bytes while dormant
  std::unique_ptr<TBitmapCanvas> canvas_;
};

// Copies SrcW x SrcH of Src onto the rectangle of Dst, leaving the pixels
// that are white in Mask (a monochrome context of the source's size) untouched.
void TransparentStretchBlt(HDC Dst, int DstX, int DstY, int DstW, int DstH, HDC Src, int SrcX,
                           int SrcY, int SrcW, int SrcH, HDC Mask, int MaskX, int MaskY);
// A monochrome bitmap of W x H from the context's pixels: white where they
// have the colour, black elsewhere.
HBITMAP CreateMaskOf(HDC Source, int X, int Y, int W, int H, COLORREF Color);
