// TJPEGImage: a JPEG picture. It keeps the compressed bytes and a bitmap,
// each made from the other when needed: decompressed for drawing,
// compressed for saving.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Graphics.h"

KL_EXCEPTION(EJPEG, EInvalidGraphic)

// Start-up of the unit: the "jpg" and "jpeg" file extensions become known to
// TPicture (after the graphics unit's start-up); shut-down takes them out.
void JpegInitialize();
void JpegFinalize();
inline constexpr TUnitEntry JpegUnit{"Jpeg", JpegInitialize, JpegFinalize};

enum TJPEGPerformance { jpBestQuality, jpBestSpeed };
enum TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum TJPEGPixelFormat { jf24Bit, jf8Bit };

inline constexpr const char* SJPEGImageFile = "JPEG Image File";
inline constexpr const char* SChangeJPGSize = "Cannot change the size of a JPEG image";

class TJPEGImage : public TGraphic {
  KL_CLASS_EXTERN(TJPEGImage, TGraphic)
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  // A JPEG image (its bytes and settings), a bitmap (compressed when the
  // bytes are needed), another graphic (drawn onto a bitmap first), or nil.
  void Assign(TPersistent* Source) override;
  // Decompresses into a bitmap.
  void AssignTo(TPersistent* Dest) override;

  // Makes the compressed bytes from the bitmap (with CompressionQuality,
  // Grayscale and ProgressiveEncoding) unless they exist.
  void JPEGNeeded();
  void Compress() { JPEGNeeded(); }
  // Makes the bitmap from the bytes (with Scale, Grayscale, PixelFormat and
  // Performance) unless it exists. EJPEG when the bytes are not a JPEG image.
  void DIBNeeded();

  // 1 to 100; used when compressing.
  int CompressionQuality() const { return quality_; }
  void SetCompressionQuality(int Value);
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool Value);
  bool ProgressiveEncoding() const { return progressive_; }
  void SetProgressiveEncoding(bool Value) { progressive_ = Value; }
  TJPEGPerformance Performance() const { return performance_; }
  void SetPerformance(TJPEGPerformance Value);
  TJPEGScale Scale() const { return scale_; }
  void SetScale(TJPEGScale Value);
  TJPEGPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TJPEGPixelFormat Value);
  bool Smoothing() const { return smoothing_; }
  void SetSmoothing(bool Value) { smoothing_ = Value; }

  bool Empty() override { return data_.empty() && !bitmap_; }
  // The size at the current Scale.
  int Width() override;
  int Height() override;
  // The size of a JPEG image cannot be set (EInvalidGraphicOperation).
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  HPALETTE Palette() override;

  // The rest of the stream is the JPEG data.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE APalette) override;
  void SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette) override;
  // A 32-bit size, then the JPEG data.
  void ReadData(TStream* Stream) override;
  void WriteData(TStream* Stream) override;

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  void SetData(std::vector<uint8_t> data);
  void FreeBitmap();
  void ReadHeader();
  template <class T>
  void SetDecodeSetting(T& Field, T Value);

  std::vector<uint8_t> data_;
  std::unique_ptr<TBitmap> bitmap_;
  bool dataFromBitmap_ = false;  // the bytes were compressed from bitmap_
  int imageWidth_ = 0;           // full size, from the data's header
  int imageHeight_ = 0;
  int quality_ = 90;
  bool grayscale_ = false;
  bool progressive_ = false;
  bool smoothing_ = true;
  TJPEGPerformance performance_ = jpBestQuality;
  TJPEGScale scale_ = jsFullSize;
  TJPEGPixelFormat pixelFormat_ = jf24Bit;
};
