// The LZW coder of the GIF picture format: frame data (the minimum code size
// byte, then data sub-blocks and their terminator) decoded into the rows of a
// device-independent bitmap, and such rows encoded into frame data.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Graphics.h"

inline constexpr const char* SGIFDecodeError = "GIF encoded data is corrupt";
inline constexpr const char* SGIFCodeSize = "GIF code size not in range 2 to 9";

// Reports how far a coding run is: started, running with a percentage, ended.
using TGIFProgress = std::function<void(TProgressStage Stage, uint8_t PercentDone)>;

// The row after Y of an interlaced frame of Height rows, Pass (0 to 3) moving
// on as the passes end; Height once every pass is done.
int NextInterlacedRow(int Y, int Height, int& Pass);

// Pixel rows of a device-independent bitmap of 1, 4 or 8 bits per pixel,
// bottom-up (the first row of the picture is the last in memory), each row
// padded to 4 bytes.
struct TDibRows {
  uint8_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  int BitCount = 8;
  int64_t RowBytes = 0;
};

// Decodes Size bytes of frame data at Data into Rows, which come zero-filled
// (rows no pixel reaches stay so). BitsPerPixel (1 to 8) is that of the frame's colour table:
// larger indexes are cut to it. The decoder reads nothing beyond Size and
// stops at the end code, when every row is filled, or when the data ends.
// Damaged data (a code size outside 2 to 9, a code the table does not hold
// yet) raises EInvalidGraphicOperation unless Tolerate is set; then the
// answer is true (corrupt) and decoding stops at the next code that is not
// a clear code.
bool DecodeFrameData(const uint8_t* Data, size_t Size, const TDibRows& Rows, int BitsPerPixel,
                     bool Interlaced, bool Tolerate, const TGIFProgress& Progress = nullptr);

// Encodes Rows (taken from the top, in interlace order when Interlaced) and
// appends the frame data to Out.
void EncodeFrameData(const TDibRows& Rows, bool Interlaced, std::vector<uint8_t>& Out,
                     const TGIFProgress& Progress = nullptr);

// The reading of codes, least significant bit first, across sub-blocks.
class TGIFCodeReader {
 public:
  TGIFCodeReader(const uint8_t* Data, size_t Size) : data_(Data), size_(Size) {}
  // The next code of CodeSize bits; -1 when the sub-blocks end first.
  int NextCode(int CodeSize);
  // Bytes read so far.
  size_t Position() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  size_t blockLeft_ = 0;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  bool ended_ = false;
};

// Packs codes into sub-blocks of 255 bytes.
class TGIFCodeWriter {
 public:
  explicit TGIFCodeWriter(std::vector<uint8_t>& Out) : out_(Out) {}
  void EmitCode(int Code, int CodeSize);
  // The last bits as a short sub-block, then the terminator.
  void EndCodeBlocks();

 private:
  void WriteBlock(size_t Bytes);
  std::vector<uint8_t>& out_;
  uint8_t buffer_[260] = {};
  uint64_t bitPos_ = 0;
};
