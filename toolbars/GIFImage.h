// The GIF picture format (versions 87a and 89a): single and animated images
// with their graphic control, comment, plain-text and application extensions
// and the looping block, read into frames whose bitmaps are decoded when
// first needed, and written back from frames or bitmaps. The unit registers
// the class for ".gif" files and the "GIF Image" clipboard format.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Bitmaps.h"
#include "Classes.h"
#include "ColorReduction.h"
#include "GIFCodec.h"
#include "StartupTable.h"

class TAnimatedCursorImage;
class TGIFImage;
class TGIFReader;
struct TGIFParse;

inline constexpr const char* SGIFImage = "CompuServe GIF Image";
inline constexpr const char* GIFClipboardFormatName = "GIF Image";

inline constexpr const char* SGIFVersion = "Unknown GIF version";
inline constexpr const char* SGIFEncodeError = "GIF image encoding error";
inline constexpr const char* SWrongGIFColors = "Wrong number of colors; must be a power of 2";
inline constexpr const char* SUnrecognizedGIFExt = "Unrecognized extension block: %.2x";
inline constexpr const char* SNoGIFData = "No GIF Data to write";
inline constexpr const char* SChangeGIFSize = "Cannot change the Size of a GIF image";

// What a file may ask for: a frame larger than this many pixels, frames
// together larger than the second figure, or more frames than the third,
// make it unreadable ("Stream read error") before anything is allocated.
inline constexpr int64_t MaxGIFFramePixels = int64_t{1} << 24;
inline constexpr int64_t MaxGIFImagePixels = int64_t{1} << 28;
inline constexpr int MaxGIFFrames = 65536;
// The largest repeat count kept from a looping block.
inline constexpr int MaxGIFRepeatCount = 30000;

// Settings of the unit: corrupt frame data loads as far as it goes (true),
// and the way bitmaps deeper than 8 bits are reduced when saved (histogram).
bool TolerateCorruptGIF();
void SetTolerateCorruptGIF(bool Value);
TReductionMethod GIFReductionMethod();
void SetGIFReductionMethod(TReductionMethod Value);

// The start-up entry: ".gif" files and the "GIF Image" clipboard format
// become known to TPicture (after the graphics unit and the bitmap helpers);
// shut-down takes them out and restores the settings.
void GIFImageInitialize();
void GIFImageFinalize();
inline constexpr TUnitEntry GIFImageUnit{"GIFImage", GIFImageInitialize, GIFImageFinalize};
// The clipboard format "GIF Image" (a 32-bit length, then a GIF data stream).
UINT CF_GIF();

// ---------------------------------------------------------------------------
// Data shared between images and frames

struct TGIFColorItem {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
};

// Only the first Count entries are used.
struct TGIFColorTable {
  int32_t Count = 0;
  std::array<TGIFColorItem, 256> Colors{};
  // The entry's colour as 0x00BBGGRR.
  TColor Color(int Index) const;
  // The first entry of the colour; -1 when there is none.
  int IndexOf(TColor Color) const;
  bool operator==(const TGIFColorTable& Other) const;
};
static_assert(sizeof(TGIFColorTable) == 772);

// 1 for 2 colours, 2 for 4 ... 8 for 256; EInvalidGraphicOperation "Wrong
// number of colors; must be a power of 2" otherwise.
int ColorsToBits(int Colors);
// The fewest bits whose power of two holds Colors (1 to 8).
int BitsToHold(int Colors);

// Of the whole image; shared by copies until one of them changes it.
struct TGIFData {
  TGIFData();
  TGIFData(const TGIFData& Other);
  TGIFData& operator=(const TGIFData&) = delete;
  TOwnedPtr<TStringList> Comment;
  uint8_t AspectRatio = 0;
  uint8_t BitsPerPixel = 0;  // of the global colour table
  uint8_t ColorResBits = 0;
  TGIFColorTable ColorTable;
};

// Of one frame; shared by copies of the frame until one of them changes it.
struct TGIFItem {
  // The minimum code size byte, the data sub-blocks and their terminator.
  std::vector<uint8_t> Data;
  int Width = 0;
  int Height = 0;
  uint8_t PackedFields = 0;  // of the image descriptor
  uint8_t BitsPerPixel = 8;
  TGIFColorTable ColorTable;
};

// ---------------------------------------------------------------------------
// Extension blocks

enum TGIFExtensionKind : uint8_t { ekGraphicControl, ekPlainText, ekApplication, ekComment };

// An extension block: its fixed bytes as read, and its data sub-blocks, one
// string each.
class TExtension : public TPersistent {
  KL_CLASS_EXTERN(TExtension, TPersistent)
 public:
  explicit TExtension(TGIFExtensionKind Kind = ekComment);
  ~TExtension() override;
  void Assign(TPersistent* Source) override;

  TGIFExtensionKind Kind() const { return kind_; }
  TStringList* Data() const { return data_; }
  // 6 bytes for a graphic control block (size 4, packed, delay, transparent
  // index, terminator), 13 for plain text, 12 for an application block (size
  // 11 and the identifier), none for a comment.
  static int FixedSize(TGIFExtensionKind Kind);
  uint8_t* Fixed() { return fixed_.data(); }
  const uint8_t* Fixed() const { return fixed_.data(); }
  // The graphic control block's fields.
  uint8_t ControlFlags() const { return fixed_[1]; }
  void SetControlFlags(uint8_t Value) { fixed_[1] = Value; }
  uint16_t Delay() const { return static_cast<uint16_t>(fixed_[2] | fixed_[3] << 8); }
  void SetDelay(uint16_t Value);
  uint8_t TransparentIndex() const { return fixed_[4]; }
  void SetTransparentIndex(uint8_t Value) { fixed_[4] = Value; }

 private:
  TGIFExtensionKind kind_;
  TStringList* data_;
  std::array<uint8_t, 13> fixed_{};
};

// ---------------------------------------------------------------------------
// Frames

class TGIFFrame : public TPersistent {
  KL_CLASS_EXTERN(TGIFFrame, TPersistent)
 public:
  explicit TGIFFrame(TGIFImage* Owner);
  ~TGIFFrame() override;

  // nil resets; a frame shares its data and copies its settings, decoded
  // bitmap and comment; a GIF image gives its current frame; another
  // picture becomes the frame's bitmap.
  void Assign(TPersistent* Source) override;
  // GIF images and frames copy this frame; other pictures get its bitmap.
  void AssignTo(TPersistent* Dest) override;

  TGIFImage* Owner() const { return owner_; }
  // Decoded from the frame data on first use (nil when there is none).
  TBitmap* Bitmap();
  // The frame data as read or encoded; empty until there is some.
  const std::vector<uint8_t>& EncodedData() const { return item_->Data; }
  const TGIFColorTable& ColorTable() const { return item_->ColorTable; }
  int BitsPerPixel() const { return item_->BitsPerPixel; }
  int Width() const;
  int Height() const;
  TPoint Origin() const { return origin_; }
  void SetOrigin(const TPoint& Value) { origin_ = Value; }
  bool Interlaced() const { return interlaced_; }
  bool Corrupted() const { return corrupted_; }
  // Reduced to grey when encoded.
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool Value) { grayscale_ = Value; }
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor Value) { transparentColor_ = Value; }
  // Milliseconds.
  uint16_t Delay() const { return delay_; }
  void SetDelay(uint16_t Value) { delay_ = Value; }
  // 0 to 7.
  uint8_t Disposal() const { return disposal_; }
  void SetDisposal(uint8_t Value) { disposal_ = Value & 7; }
  bool UsesLocalColorTable() const { return localTable_; }
  int ExtensionCount() const { return extensions_->Count(); }
  TExtension* Extensions(int Index) const;
  // The lines of the frame's comment blocks.
  TStrings* Comment();

 private:
  friend class TGIFImage;
  void Reset();
  void FreeExtensions();
  // A frame data of its own before it changes.
  TGIFItem& UniqueItem();
  void ReadFrame(TGIFReader& Reader, int64_t& PixelBudget);
  void DecodeBitmap();
  void EncodeBitmap();
  void EncodeDib(TMemoryStream* Dib);
  void UpdateControlBlock();
  void WriteFrame(std::vector<uint8_t>& Out) const;
  void AssignGraphic(TGraphic* Graphic);

  TGIFImage* owner_;
  TBitmap* bitmap_ = nullptr;
  std::shared_ptr<TGIFItem> item_;
  TList* extensions_;
  TPoint origin_;
  bool interlaced_ = false;
  bool corrupted_ = false;
  bool grayscale_ = false;
  TColor transparentColor_ = clNone;
  uint16_t delay_ = 0;
  uint8_t disposal_ = 0;
  bool localTable_ = false;
};

// ---------------------------------------------------------------------------
// The image

enum TGIFVersion : uint8_t { gvNone, gv87a, gv89a };

class TGIFImage : public TGraphic {
  KL_CLASS_EXTERN(TGIFImage, TGraphic)
 public:
  TGIFImage();
  ~TGIFImage() override;

  // nil resets; a GIF image shares its data and frames; a frame becomes the
  // only frame; a bitmap the only frame; an animated cursor one frame per
  // step. Other sources raise EConvertError.
  void Assign(TPersistent* Source) override;
  // A GIF image copies this one; other pictures get the current frame.
  void AssignTo(TPersistent* Dest) override;

  // A new frame holding a copy of Graphic, made current; its index.
  virtual int AddFrame(TGraphic* Graphic);
  // Removes and frees a frame.
  void DeleteFrame(int Index);
  void Clear();

  bool Empty() override;
  int Width() override;
  int Height() override;
  // The size is that of the frames: EInvalidGraphicOperation.
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  bool Transparent() override;
  HPALETTE Palette() override;
  // True for an image sharing this one's data.
  bool Equals(TGraphic* Graphic) override;

  // From the position to the end of the stream; the first frame is decoded.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // A 32-bit length, then the GIF data.
  void ReadData(TStream* Stream) override;
  void WriteData(TStream* Stream) override;
  void LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE APalette) override;
  // Answers the first frame's bitmap; the GIF data goes on the clipboard too.
  void SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette) override;

  // Reads Size bytes of GIF data from the stream.
  void ReadGIF(int64_t Size, TStream* Stream, bool DecodeFirst);
  // The GIF data, after its 32-bit length when WithLength.
  void WriteGIF(TStream* Stream, bool WithLength);

  int Count() const { return frames_->Count(); }
  TGIFFrame* Frames(int Index) const;
  int FrameIndex() const { return frameIndex_; }
  void SetFrameIndex(int Value);
  // The current frame's bitmap; nil without one.
  TBitmap* CurrentBitmap();
  TGIFVersion Version() const { return version_; }
  TSize ScreenSize() const { return TSize{screenWidth_, screenHeight_}; }
  TColor BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(TColor Value) { backgroundColor_ = Value; }
  bool Looping() const { return looping_; }
  void SetLooping(bool Value) { looping_ = Value; }
  uint16_t RepeatCount() const { return repeatCount_; }
  void SetRepeatCount(uint16_t Value) { repeatCount_ = Value; }
  bool Corrupted() const { return corrupted_; }
  TStrings* Comment();
  const TGIFColorTable& ColorTable() const { return data_->ColorTable; }
  uint8_t AspectRatio() const { return data_->AspectRatio; }
  uint8_t BitsPerPixel() const { return data_->BitsPerPixel; }
  uint8_t ColorResBits() const { return data_->ColorResBits; }

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  friend class TGIFFrame;
  void ResetImage();
  void ClearFrames();
  TGIFData& UniqueData();
  void UpdateScreenSize();
  // Grows the screen to hold the frame.
  void CoverFrame(TGIFFrame* Frame);
  void EncodeAllFrames();
  void ReportProgress(TProgressStage Stage, uint8_t PercentDone);
  TGIFProgress ProgressReporter();
  void ParseGIF(const uint8_t* Data, size_t Size);
  void ReadExtension(TGIFReader& Reader, TGIFParse& Parse);
  void AssignCursor(TAnimatedCursorImage* Cursor);

  std::shared_ptr<TGIFData> data_;
  TGIFVersion version_ = gvNone;
  TList* frames_;
  int frameIndex_ = -1;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  TColor backgroundColor_ = clNone;
  bool looping_ = false;
  bool corrupted_ = false;
  uint16_t repeatCount_ = 1;
};
