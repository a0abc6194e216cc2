/*
 * Converts between JPEG bytes and a bitmap through the JPEG library, keeping either or both.
 * Loaded bytes go through SetData, which reads only the header for the size; DIBNeeded later
 * decodes them, wraps the pixels as a BMP stream and loads that into a bitmap. The other way,
 * JPEGNeeded turns the bitmap into RGB rows and compresses them. dataFromBitmap_ records which of
 * the two is the source, so that a changed setting discards the derived one and not the original.
 */
#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// After the platform headers: the library takes their "boolean".
#include <jpeglib.h>

namespace {

// The library reports a fatal error by jumping back here (error_exit must
// not return, and no exception may cross its C frames); warnings are ignored.
struct ErrorManager {
  // Must stay the first member: the library knows only the address of pub, and ErrorExit casts
  // that address back to the whole ErrorManager.
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The text is formatted before the jump, while the library's object is still whole; the landing
// code copies it out and then destroys the object.
void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Replaces the library's default, which prints to stderr.
void OutputMessage(j_common_ptr) {}

void InitErrors(ErrorManager& err) {
  // Fills the whole table with defaults, so the two overrides have to come after it.
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = OutputMessage;
  err.message[0] = 0;
}

struct DecodeOptions {
  // 1, 2, 4 or 8, as ScaleDenom gives it.
  int scaleDenom = 1;
  bool grayscale = false;
  bool quantize = false;
  bool fast = false;
  bool smoothing = true;
  bool headerOnly = false;
};

// What Decode hands back: rows from the top, 1 (grey or palette index) or 3
// (RGB) bytes per pixel, and the palette of a quantized image.
struct Decoded {
  // Decode writes the full size from the header here first, then replaces it with the scaled
  // output size unless only the header was asked for.
  int width = 0;
  int height = 0;
  int components = 0;
  bool indexed = false;
  int colors = 0;
  uint8_t palette[256][3] = {};
};

// The library's buffers are its own; the pixel buffer is allocated by the
// caller's callback between the header and the scan lines. Only plain data
// lives in this frame, so the library's jump out of an error skips no destructor.
using AllocFn = uint8_t* (*)(void* context, size_t bytes);

// On failure the result is false and message, which needs room for JMSG_LENGTH_MAX characters,
// holds the reason. alloc is not called for a header-only run, so ReadHeader can pass a null
// context.
bool Decode(const uint8_t* data, size_t size, const DecodeOptions& opt, Decoded& out, AllocFn alloc,
            void* context, char* message) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  InitErrors(err);
  cinfo.err = &err.pub;
  // Set before the first library call, since any of them may end in ErrorExit. The jump lands here
  // with a nonzero value, and destroying the object releases what the library had allocated so
  // far.
  if (setjmp(err.jump)) {
    std::strcpy(message, err.message);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // The library reads straight from data without copying it, so the bytes must stay in place until
  // the object is destroyed.
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  out.width = static_cast<int>(cinfo.image_width);
  out.height = static_cast<int>(cinfo.image_height);
  if (opt.headerOnly) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  // The library does not convert CMYK or YCCK to RGB. Such images are fetched as CMYK and
  // converted row by row below, which is why grayscale and quantize do not apply to them.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool adobe = cinfo.saw_Adobe_marker;
  // Reading the header sets the decoding parameters to their defaults, so every choice from here
  // on must follow it and precede jpeg_start_decompress.
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(opt.scaleDenom);
  cinfo.out_color_space = cmyk ? JCS_CMYK : opt.grayscale ? JCS_GRAYSCALE : JCS_RGB;
  if (opt.quantize && !cmyk && !opt.grayscale) {
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 256;
  }
  // Trades quality for speed: a less exact integer transform, plain upsampling of the colour
  // channels, and ordered dithering, which matters only when quantizing.
  if (opt.fast) {
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.dither_mode = JDITHER_ORDERED;
  }
  cinfo.do_block_smoothing = opt.smoothing ? TRUE : FALSE;
  jpeg_start_decompress(&cinfo);
  // The scaled size is known only once decompression has started: 101 pixels at a quarter give 26,
  // rounded up.
  const int w = static_cast<int>(cinfo.output_width);
  const int h = static_cast<int>(cinfo.output_height);
  const int inComponents = cinfo.output_components;
  out.width = w;
  out.height = h;
  out.components = cmyk ? 3 : inComponents;
  out.indexed = cinfo.quantize_colors != 0;
  const size_t outStride = static_cast<size_t>(w) * out.components;
  uint8_t* pixels = nullptr;
  // Refuses more than 1 GiB of pixels: 20000 x 20000 in RGB would be 1,200,000,000 bytes, over the
  // limit of 1,073,741,824.
  if (outStride * h <= (size_t{1} << 30)) {
    // An exception from the allocation would leave without destroying the library's object, so it
    // is turned into the null result handled below.
    try {
      pixels = alloc(context, outStride * h);
    } catch (...) {
      pixels = nullptr;
    }
  }
  if (!pixels) {
    std::strcpy(message, "JPEG image too large");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Taken from the library's own image pool, so destroying the object frees it, after an error
  // jump too; a vector here would have its destructor skipped by the jump.
  uint8_t* cmykRow =
      cmyk ? static_cast<uint8_t*>((*cinfo.mem->alloc_small)(
                 reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, static_cast<size_t>(w) * 4))
           : nullptr;
  // jpeg_read_scanlines advances output_scanline itself, so dst has to be worked out before the
  // call.
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* dst = pixels + outStride * cinfo.output_scanline;
    JSAMPROW row = cmyk ? cmykRow : dst;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (cmyk) {
      for (int x = 0; x < w; ++x) {
        // Adobe's files store the inks inverted.
        int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2],
            k = cmykRow[4 * x + 3];
        // From here on 255 means no ink, so each colour is ink times black over 255: c = 200 and k
        // = 128 give a red of 100.
        if (!adobe) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        dst[3 * x] = static_cast<uint8_t>(c * k / 255);
        dst[3 * x + 1] = static_cast<uint8_t>(m * k / 255);
        dst[3 * x + 2] = static_cast<uint8_t>(y * k / 255);
      }
    }
  }
  // The colour map belongs to the library and has to be copied before the object is destroyed. It
  // is ordered by component first, then by index.
  if (out.indexed) {
    out.colors = cinfo.actual_number_of_colors;
    for (int i = 0; i < out.colors && i < 256; ++i)
      for (int c = 0; c < 3; ++c) out.palette[i][c] = cinfo.colormap[c][i];
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Compresses RGB rows (from the top) into a buffer the library allocates with
// malloc; the caller frees it.
bool Encode(const uint8_t* rgb, int width, int height, int quality, bool grayscale,
            bool progressive, unsigned char** outBuffer, unsigned long* outSize, char* message) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    std::strcpy(message, err.message);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, outBuffer, outSize);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Picks the file's colour space from in_color_space, which must therefore be set already. The
  // changes below adjust these defaults and have to follow.
  jpeg_set_defaults(&cinfo);
  if (grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // The scan plan depends on the number of components, so this comes after the choice of
  // grayscale.
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    // The library's row type is not const, but compressing only reads the row.
    JSAMPROW row = const_cast<uint8_t*>(rgb + stride * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Writes out what is still buffered and sets outBuffer and outSize to their final values.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

uint8_t* AllocVector(void* context, size_t bytes) {
  auto* v = static_cast<std::vector<uint8_t>*>(context);
  v->assign(bytes, 0);
  return v->data();
}

// BMP file bytes of decoded pixels: 24 bits, or 8 bits with the palette (greys
// for a grey image).
void WriteBmp(const Decoded& d, const std::vector<uint8_t>& pixels, TStream* out) {
  const bool eight = d.components == 1;
  const int bits = eight ? 8 : 24;
  // BMP rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes, and (120 +
  // 31) / 32 * 4 gives 16.
  const int stride = ((d.width * bits + 31) / 32) * 4;
  // biClrUsed stays 0, which for 8 bits means a full table, so 256 entries are written even when
  // the image has fewer colours; the rest are black.
  const int colors = eight ? 256 : 0;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = d.width;
  ih.biHeight = d.height;
  ih.biPlanes = 1;
  ih.biBitCount = static_cast<WORD>(bits);
  ih.biCompression = BI_RGB;
  ih.biSizeImage = static_cast<DWORD>(stride * d.height);
  fh.bfType = 0x4D42;
  // 14 + 40 = 54 for 24 bits, and 1078 with the 1024 bytes of palette.
  fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof ih + colors * 4);
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  out->WriteBuffer(&fh, sizeof fh);
  out->WriteBuffer(&ih, sizeof ih);
  for (int i = 0; i < colors; ++i) {
    RGBQUAD q{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    if (d.indexed)
      q = i < d.colors ? RGBQUAD{d.palette[i][2], d.palette[i][1], d.palette[i][0], 0} : RGBQUAD{};
    out->WriteBuffer(&q, sizeof q);
  }
  // Starts zeroed and only the pixel bytes are overwritten, so the padding stays zero in every
  // row.
  std::vector<uint8_t> row(static_cast<size_t>(stride));
  // A positive biHeight means the bottom row comes first, while the decoded rows start at the top.
  for (int y = d.height - 1; y >= 0; --y) {
    const uint8_t* src = pixels.data() + static_cast<size_t>(y) * d.width * d.components;
    if (eight) {
      std::memcpy(row.data(), src, static_cast<size_t>(d.width));
    } else {
      for (int x = 0; x < d.width; ++x) {
        row[3 * x] = src[3 * x + 2];
        row[3 * x + 1] = src[3 * x + 1];
        row[3 * x + 2] = src[3 * x];
      }
    }
    out->WriteBuffer(row.data(), stride);
  }
}

// Relies on the order of TJPEGScale: the values 0 to 3 become 1, 2, 4 and 8.
int ScaleDenom(TJPEGScale s) { return 1 << static_cast<int>(s); }

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::FreeBitmap() { bitmap_.reset(); }

// Makes data the source of the picture and drops the old bitmap. Empty data leaves an empty image
// of size 0 x 0. Calling Changed is left to the callers.
void TJPEGImage::SetData(std::vector<uint8_t> data) {
  data_ = std::move(data);
  dataFromBitmap_ = false;
  FreeBitmap();
  imageWidth_ = imageHeight_ = 0;
  if (!data_.empty()) ReadHeader();
}

void TJPEGImage::ReadHeader() {
  Decoded d;
  DecodeOptions opt;
  opt.headerOnly = true;
  char message[JMSG_LENGTH_MAX] = "";
  if (!Decode(data_.data(), data_.size(), opt, d, AllocVector, nullptr, message)) {
    // Bytes that cannot be read are dropped, so the image ends up empty instead of failing again
    // on each later use.
    data_.clear();
    throw EJPEG(message);
  }
  imageWidth_ = d.width;
  imageHeight_ = d.height;
}

// Returns without a bitmap when there are no bytes either, so callers have to allow for a null
// bitmap_.
void TJPEGImage::DIBNeeded() {
  if (bitmap_ || data_.empty()) return;
  DecodeOptions opt;
  opt.scaleDenom = ScaleDenom(scale_);
  opt.grayscale = grayscale_;
  opt.quantize = pixelFormat_ == jf8Bit;
  opt.fast = performance_ == jpBestSpeed;
  opt.smoothing = smoothing_;
  Decoded d;
  std::vector<uint8_t> pixels;
  char message[JMSG_LENGTH_MAX] = "";
  if (!Decode(data_.data(), data_.size(), opt, d, AllocVector, &pixels, message))
    throw EJPEG(message);
  TMemoryStream bmp;
  WriteBmp(d, pixels, &bmp);
  bmp.SetPosition(0);
  // bitmap_ is set only after the load has succeeded; an exception before that leaves it null and
  // the bytes untouched.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromStream(&bmp);
  bitmap_ = std::move(bitmap);
}

// Existing bytes are kept as they are, so a loaded JPEG is saved again without a second loss of
// quality.
void TJPEGImage::JPEGNeeded() {
  if (!data_.empty() || !bitmap_ || bitmap_->Empty()) return;
  // The conversion to 24 bits is done on a copy, so bitmap_ keeps its own pixel format.
  TBitmap rgb;
  rgb.Assign(bitmap_.get());
  rgb.SetPixelFormat(pf24bit);
  const int w = rgb.Width(), h = rgb.Height();
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const auto* src = static_cast<const uint8_t*>(rgb.ScanLine(y));
    uint8_t* dst = pixels.data() + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = "";
  bool ok =
      Encode(pixels.data(), w, h, quality_, grayscale_, progressive_, &buffer, &size, message);
  std::vector<uint8_t> data;
  if (ok) data.assign(buffer, buffer + size);
  std::free(buffer);
  if (!ok) throw EJPEG(message);
  data_ = std::move(data);
  // Marks bitmap_ as the original: a new quality or grayscale setting then discards these bytes
  // and compresses again.
  dataFromBitmap_ = true;
  imageWidth_ = w;
  imageHeight_ = h;
}

void TJPEGImage::Assign(TPersistent* Source) {
  if (!Source) {
    SetData({});
    Changed(this);
    return;
  }
  if (auto* j = dynamic_cast<TJPEGImage*>(Source)) {
    if (j == this) return;
    // Bytes, bitmap and dataFromBitmap_ are copied together, and the settings go straight into the
    // fields: the setters could discard what was just copied.
    data_ = j->data_;
    dataFromBitmap_ = j->dataFromBitmap_;
    imageWidth_ = j->imageWidth_;
    imageHeight_ = j->imageHeight_;
    FreeBitmap();
    if (j->bitmap_) {
      bitmap_ = std::make_unique<TBitmap>();
      bitmap_->Assign(j->bitmap_.get());
    }
    quality_ = j->quality_;
    grayscale_ = j->grayscale_;
    progressive_ = j->progressive_;
    smoothing_ = j->smoothing_;
    performance_ = j->performance_;
    scale_ = j->scale_;
    pixelFormat_ = j->pixelFormat_;
    Changed(this);
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    // The new bitmap is filled before anything is given up, so a failing Assign leaves the old
    // picture. Clearing the bytes makes JPEGNeeded compress the new one.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(g);
    data_.clear();
    bitmap_ = std::move(bitmap);
    imageWidth_ = bitmap_->Width();
    imageHeight_ = bitmap_->Height();
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent* Dest) {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    DIBNeeded();
    b->Assign(bitmap_.get());
    return;
  }
  TGraphic::AssignTo(Dest);
}

void TJPEGImage::SetCompressionQuality(int Value) {
  Value = std::clamp(Value, 1, 100);
  if (quality_ == Value) return;
  quality_ = Value;
  // Bytes made from this image's own bitmap are made again with the new quality.
  if (dataFromBitmap_ && bitmap_) data_.clear();
  Changed(this);
}

// Grayscale works in both directions: bytes made from the bitmap are dropped to be compressed
// again, while for loaded bytes the bitmap is dropped to be decoded again. A bitmap without bytes
// is kept, being the only source.
void TJPEGImage::SetGrayscale(bool Value) {
  if (grayscale_ == Value) return;
  grayscale_ = Value;
  if (dataFromBitmap_ && bitmap_)
    data_.clear();
  else if (!data_.empty())
    FreeBitmap();
  Changed(this);
}

template <class T>
void TJPEGImage::SetDecodeSetting(T& Field, T Value) {
  if (Field == Value) return;
  Field = Value;
  // A bitmap decompressed from the bytes is made again with the new setting.
  if (!data_.empty() && !dataFromBitmap_) FreeBitmap();
  Changed(this);
}

void TJPEGImage::SetPerformance(TJPEGPerformance Value) { SetDecodeSetting(performance_, Value); }
void TJPEGImage::SetScale(TJPEGScale Value) { SetDecodeSetting(scale_, Value); }
void TJPEGImage::SetPixelFormat(TJPEGPixelFormat Value) { SetDecodeSetting(pixelFormat_, Value); }

int TJPEGImage::Width() {
  if (bitmap_) return bitmap_->Width();
  // Answers without decoding, rounding up as the decoder does: 101 at a quarter is (101 + 3) / 4 =
  // 26.
  int d = ScaleDenom(scale_);
  return (imageWidth_ + d - 1) / d;
}

int TJPEGImage::Height() {
  if (bitmap_) return bitmap_->Height();
  int d = ScaleDenom(scale_);
  return (imageHeight_ + d - 1) / d;
}

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation(SChangeJPGSize); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation(SChangeJPGSize); }

HPALETTE TJPEGImage::Palette() {
  // With bytes or a bitmap present, DIBNeeded either leaves a bitmap or throws, so the pointer
  // below is not null.
  if (Empty()) return nullptr;
  DIBNeeded();
  return bitmap_->Palette();
}

// The bytes are read into a local vector first, so a failed read leaves the old picture; bytes
// that are no JPEG image have already replaced it when SetData throws.
void TJPEGImage::LoadFromStream(TStream* Stream) {
  int64_t size = Stream->Size() - Stream->Position();
  std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(size, 0)));
  if (size > 0) Stream->ReadBuffer(data.data(), static_cast<int>(size));
  SetData(std::move(data));
  Changed(this);
}

void TJPEGImage::SaveToStream(TStream* Stream) {
  JPEGNeeded();
  if (!data_.empty()) Stream->WriteBuffer(data_.data(), static_cast<int>(data_.size()));
}

void TJPEGImage::ReadData(TStream* Stream) {
  int32_t size = 0;
  Stream->ReadBuffer(&size, sizeof size);
  // A zero or negative size gives an empty image.
  std::vector<uint8_t> data(static_cast<size_t>(std::max(size, 0)));
  if (size > 0) Stream->ReadBuffer(data.data(), size);
  SetData(std::move(data));
  Changed(this);
}

void TJPEGImage::WriteData(TStream* Stream) {
  JPEGNeeded();
  int32_t size = static_cast<int32_t>(data_.size());
  Stream->WriteBuffer(&size, sizeof size);
  if (size) Stream->WriteBuffer(data_.data(), size);
}

void TJPEGImage::LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE APalette) {
  TBitmap bitmap;
  bitmap.LoadFromClipboardFormat(AFormat, AData, APalette);
  // Makes the pasted bitmap the source; the bytes are compressed when first needed.
  Assign(&bitmap);
}

void TJPEGImage::SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette) {
  DIBNeeded();
  if (!bitmap_) throw EInvalidGraphic(SUnknownClipboardFormat);
  bitmap_->SaveToClipboardFormat(AFormat, AData, APalette);
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  DIBNeeded();
  if (bitmap_) ACanvas->StretchDraw(Rect, bitmap_.get());
}

void JpegInitialize() {
  TPicture::RegisterFileFormat("jpg", SJPEGImageFile, &TJPEGImage::StaticClass());
  TPicture::RegisterFileFormat("jpeg", SJPEGImageFile, &TJPEGImage::StaticClass());
}

void JpegFinalize() { TPicture::UnregisterGraphicClass(&TJPEGImage::StaticClass()); }

KL_CLASS_IMPL(TJPEGImage)
