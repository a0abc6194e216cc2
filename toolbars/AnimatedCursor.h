// Animated cursor files (RIFF form "ACON", ".ani"): read into a list of icon
// frames with their rates, step order, hot spots, title and author, and
// handed on as an icon, a strip bitmap or an icon list. Writing is not offered.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Bitmaps.h"
#include "Classes.h"
#include "Icons.h"

// A chunk header of a RIFF file: four-character id and the size of its data.
struct TRiffChunkHeader {
  char Id[4] = {0, 0, 0, 0};
  uint32_t Size = 0;
};

// The "anih" chunk (36 bytes of 32-bit fields).
struct TAniHeader {
  uint32_t HeaderSize = 0;
  uint32_t Frames = 0;
  uint32_t Steps = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t BitCount = 0;
  uint32_t Planes = 0;
  uint32_t Rate = 0;  // default rate, in sixtieths of a second
  uint32_t Flags = 0;
};
static_assert(sizeof(TAniHeader) == 36);

inline constexpr uint32_t AF_ICON = 1;      // the frames are icons
inline constexpr uint32_t AF_SEQUENCE = 2;  // "seq " chunks order the steps

// One step of the animation.
class TIconFrame : public TPersistent {
  KL_CLASS_EXTERN(TIconFrame, TPersistent)
 public:
  TIconFrame();
  ~TIconFrame() override;
  void Assign(TPersistent* Source) override;

  // Empty until the file's icon arrives. The steps that show the same icon
  // of a file share it: a change to it shows in each of them.
  TIcon* Icon() const;
  // False for a cursor image.
  bool IsIcon() const { return isIcon_; }
  const TRiffChunkHeader& ChunkHeader() const { return header_; }
  TPoint HotSpot() const { return hotSpot_; }
  // In sixtieths of a second.
  uint32_t Rate() const { return rate_; }
  // The index of the file's icon the step shows; -1 for a frame made for an
  // icon no step names.
  int FrameNumber() const { return frameNumber_; }

 private:
  friend class TAnimatedCursorImage;
  // Made when first asked for: a step of a file holds only what it shares.
  mutable std::shared_ptr<TIcon> icon_;
  bool isIcon_ = true;
  TRiffChunkHeader header_;
  TPoint hotSpot_;
  uint32_t rate_ = 0;
  int frameNumber_ = 0;
};

// What the icon chunk of an animated cursor gave.
struct TIconChunk {
  TIcon* Icon = nullptr;  // owned by the caller
  bool IsIcon = true;
  TPoint HotSpot;
  int Colors = 0;  // 2, 16 or 256 from the images' bit counts; 0 otherwise
};

// Loads Size bytes at Data (an icon or cursor file image) into a new icon.
// False, with nothing made, when the bytes are not one or do not fit in Size.
bool ReadIconChunk(const uint8_t* Data, uint32_t Size, TIconChunk& Chunk);

class TAnimatedCursorImage : public TPersistent {
  KL_CLASS_EXTERN(TAnimatedCursorImage, TPersistent)
 public:
  TAnimatedCursorImage();
  ~TAnimatedCursorImage() override;

  // From the position to the end of the stream. A stream that is no
  // animated cursor, or one without a frame, raises EReadError "Stream read
  // error"; chunks that end early end the reading with what was read.
  virtual void LoadFromStream(TStream* Stream);
  // Not offered: shows "Function not yet implemented" and ends silently.
  virtual void SaveToStream(TStream* Stream);
  // Opens the file shared for reading and writing; on failure the image is
  // empty and the error passed on.
  virtual void LoadFromFile(const AnsiString& FileName);

  // nil clears; another animated cursor is copied (frames included).
  void Assign(TPersistent* Source) override;
  // A TIcon gets the first frame's icon; a TBitmap the strip of all frames
  // on its brush colour; a TIconList every frame's icon in order.
  void AssignTo(TPersistent* Dest) override;

  void ClearFrames();
  // All frames side by side on Background, reduced to at least 16 colours.
  // The caller frees it.
  TBitmap* DrawFrameStrip(TColor Background);

  const TAniHeader& Header() const { return header_; }
  const AnsiString& Title() const { return title_; }
  const AnsiString& Author() const { return author_; }
  int Count() const { return frames_->Count(); }
  TIconFrame* Frames(int Index) const { return static_cast<TIconFrame*>(frames_->Items(Index)); }
  // The most colours any image of the icons has (2, 16 or 256; 0 unknown).
  uint16_t ColorCount() const { return colorCount_; }

 private:
  void ReadAnimatedCursor(const uint8_t* Data, size_t Size);
  void ReadFrameList(const uint8_t* Data, uint32_t Size, int& IconIndex);
  void ReadInfoList(const uint8_t* Data, uint32_t Size);
  // Copies the frames of Source; steps sharing an icon there share its copy.
  void CopyFrames(TAnimatedCursorImage* Source);
  // Gives the icon to the steps showing it, or to a new frame when none does.
  void AddIcon(const TRiffChunkHeader& Header, TIconChunk& Chunk,
               const std::vector<TIconFrame*>* Steps);
  TIconFrame* NewFrame(int Number);

  TAniHeader header_;
  AnsiString title_;
  AnsiString author_;
  TList* frames_;
  uint16_t colorCount_ = 0;
};
