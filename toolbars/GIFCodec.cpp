/*
 * Converts between GIF frame data, which is LZW codes packed into length-prefixed sub-blocks, and
 * bitmap rows of 1, 4 or 8 bits per pixel stored bottom-up. Decoding reads codes of growing width,
 * rebuilds each string from prefix and suffix tables and passes its indexes to a pixel sink.
 * Encoding looks up ever longer strings in a hash table and hands their codes to the code writer.
 * Both directions take interlaced rows from NextInterlacedRow, so their row orders agree.
 */
#include "GIFCodec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kGIFMaxCode = 4096;
// The encoder's string table: a prime number of slots, well above the 4096
// strings it holds, so that probing stays short.
constexpr int kGIFHashSlots = 17777;
// Above this code the encoder starts a new table.
constexpr int kGIFLastEncoderCode = 4093;

// Writes decoded indexes into the rows, in the frame's row order.
class TGIFPixelSink {
 public:
  TGIFPixelSink(const TDibRows& Rows, bool Interlaced) : rows_(Rows), interlaced_(Interlaced) {}
  bool Full() const { return rows_.Width <= 0 || y_ >= rows_.Height; }
  // Indexes beyond the last row are ignored.
  void PutPixel(uint8_t Index) {
    if (Full()) return;
    // The rows are stored bottom-up: with a height of 10, row 0 of the picture starts at 9 *
    // RowBytes.
    uint8_t* row = rows_.Bits + static_cast<int64_t>(rows_.Height - 1 - y_) * rows_.RowBytes;
    // The 1-bit and 4-bit cases OR into the byte, so the rows must be zero before decoding. The
    // leftmost pixel takes the highest bits: at 1 bit, x = 10 sets 0x20 in byte 1.
    switch (rows_.BitCount) {
      case 1:
        if (Index & 1) row[x_ >> 3] |= static_cast<uint8_t>(0x80 >> (x_ & 7));
        break;
      case 4:
        row[x_ >> 1] |= (x_ & 1) ? (Index & 15) : static_cast<uint8_t>(Index << 4);
        break;
      default:
        row[x_] = Index;
    }
    if (++x_ < rows_.Width) return;
    x_ = 0;
    y_ = interlaced_ ? NextInterlacedRow(y_, rows_.Height, pass_) : y_ + 1;
  }

 private:
  const TDibRows& rows_;
  bool interlaced_;
  int x_ = 0;
  int y_ = 0;
  int pass_ = 0;
};

// Reports whole percentages once each.
class TGIFProgressReporter {
 public:
  explicit TGIFProgressReporter(const TGIFProgress& Progress) : progress_(Progress) {
    if (progress_) progress_(psStarting, 0);
  }
  void Report(int64_t Done, int64_t Total) {
    if (!progress_ || Total <= 0) return;
    const auto percent = static_cast<uint8_t>(std::clamp<int64_t>(Done * 100 / Total, 0, 100));
    // last_ starts at 0 because the starting call has already reported 0 percent.
    if (percent == last_) return;
    last_ = percent;
    progress_(psRunning, percent);
  }
  void End() {
    if (progress_) progress_(psEnding, 100);
  }

 private:
  const TGIFProgress& progress_;
  uint8_t last_ = 0;
};

uint8_t GIFPixelAt(const TDibRows& Rows, const uint8_t* Row, int X) {
  switch (Rows.BitCount) {
    case 1:
      return (Row[X >> 3] >> (7 - (X & 7))) & 1;
    case 4:
      return (X & 1) ? (Row[X >> 1] & 15) : (Row[X >> 1] >> 4);
    default:
      return Row[X];
  }
}

constexpr int64_t GIFStartHash(int Pixel) { return int64_t{Pixel} * 301 + 903; }

}  // namespace

// Pass must start at 0 and be kept by the caller between calls. For a height of 10 the rows come
// as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. After the last one the function returns Height,
// which the callers take as the end.
int NextInterlacedRow(int Y, int Height, int& Pass) {
  static constexpr int kStep[4] = {8, 8, 4, 2};
  static constexpr int kStart[4] = {0, 4, 2, 1};
  if (Pass < 0 || Pass > 3) return Height;
  const int next = Y + kStep[Pass];
  if (next < Height) return next;
  // The next pass that has a row in a picture this tall.
  while (++Pass <= 3)
    if (kStart[Pass] < Height) return kStart[Pass];
  return Height;
}

// ---------------------------------------------------------------------------
// Codes in sub-blocks

int TGIFCodeReader::NextCode(int CodeSize) {
  while (bitCount_ < CodeSize) {
    if (ended_) return -1;
    if (blockLeft_ == 0) {
      // A length byte; zero is the terminator.
      if (pos_ >= size_ || data_[pos_] == 0) {
        ended_ = true;
        return -1;
      }
      blockLeft_ = data_[pos_++];
    }
    if (pos_ >= size_) {
      ended_ = true;
      return -1;
    }
    bits_ |= static_cast<uint32_t>(data_[pos_++]) << bitCount_;
    bitCount_ += 8;
    --blockLeft_;
  }
  const int code = static_cast<int>(bits_ & ((1u << CodeSize) - 1));
  bits_ >>= CodeSize;
  bitCount_ -= CodeSize;
  return code;
}

void TGIFCodeWriter::EmitCode(int Code, int CodeSize) {
  auto value = static_cast<uint32_t>(Code);
  int left = CodeSize;
  // A code is spread over as many bytes as it needs. With 6 bits of the current byte used, a 9-bit
  // code puts 2 bits there and 7 in the next byte.
  while (left > 0) {
    const size_t byte = static_cast<size_t>(bitPos_ >> 3);
    const int offset = static_cast<int>(bitPos_ & 7);
    const int take = std::min(8 - offset, left);
    buffer_[byte] |= static_cast<uint8_t>((value & ((1u << take) - 1)) << offset);
    value >>= take;
    left -= take;
    bitPos_ += take;
  }
  if (bitPos_ < 255 * 8) return;
  WriteBlock(255);
  // Moves what lies beyond the full block to the front. At bit position 2045 one byte moves and
  // the position becomes 5. The rest must be zeroed, since EmitCode ORs its bits in.
  const size_t rest = static_cast<size_t>((bitPos_ + 7) / 8) - 255;
  std::memmove(buffer_, buffer_ + 255, rest);
  std::memset(buffer_ + rest, 0, sizeof buffer_ - rest);
  bitPos_ -= 255 * 8;
}

void TGIFCodeWriter::WriteBlock(size_t Bytes) {
  out_.push_back(static_cast<uint8_t>(Bytes));
  out_.insert(out_.end(), buffer_, buffer_ + Bytes);
}

// Unused bits of the last byte stay zero. The closing zero length is written even when no codes
// are left, because it ends the chain of sub-blocks.
void TGIFCodeWriter::EndCodeBlocks() {
  const auto bytes = static_cast<size_t>((bitPos_ + 7) / 8);
  if (bytes > 0) WriteBlock(bytes);
  std::memset(buffer_, 0, sizeof buffer_);
  bitPos_ = 0;
  out_.push_back(0);
}

// ---------------------------------------------------------------------------
// Decoding

bool DecodeFrameData(const uint8_t* Data, size_t Size, const TDibRows& Rows, int BitsPerPixel,
                     bool Interlaced, bool Tolerate, const TGIFProgress& Progress) {
  bool corrupt = false;
  if (Size == 0) return corrupt;
  TGIFProgressReporter progress(Progress);
  // Damage throws unless Tolerate is set; then it makes the result true, and the pixels decoded so
  // far stay in the rows.
  auto damaged = [&](const char* Message) {
    if (!Tolerate) throw EInvalidGraphicOperation(Message);
    corrupt = true;
  };
  int minCodeSize = Data[0];
  if (minCodeSize < 2 || minCodeSize > 9) {
    damaged(SGIFCodeSize);
    minCodeSize = std::clamp(minCodeSize, 2, 9);
  }
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  const int largest = (1 << std::clamp(BitsPerPixel, 1, 8)) - 1;
  int codeSize = minCodeSize + 1;
  int nextFree = clearCode + 2;
  bool tableFull = false;
  std::array<uint16_t, kGIFMaxCode> prefix{};
  std::array<uint8_t, kGIFMaxCode> suffix{};
  std::array<uint8_t, kGIFMaxCode + 1> stack{};
  // No string yet: the first code of the data, and the first after a clear
  // code, stand alone.
  int oldCode = -1;
  uint8_t firstChar = 0;
  TGIFCodeReader reader(Data + 1, Size - 1);
  TGIFPixelSink sink(Rows, Interlaced);
  while (!sink.Full()) {
    const int code = reader.NextCode(codeSize);
    progress.Report(static_cast<int64_t>(reader.Position()), static_cast<int64_t>(Size - 1));
    if (code < 0 || code == endCode) break;
    if (code == clearCode) {
      codeSize = minCodeSize + 1;
      nextFree = clearCode + 2;
      tableFull = false;
      oldCode = -1;
      continue;
    }
    if (corrupt) break;
    // Codes below the clear code are indexes, cut to the colour table.
    const int current = code < clearCode ? (code & largest) : code;
    if (oldCode < 0) {
      if (current >= clearCode) {
        damaged(SGIFDecodeError);
        break;
      }
      firstChar = static_cast<uint8_t>(current);
      sink.PutPixel(firstChar);
      oldCode = current;
      continue;
    }
    // Only the next free code may be used before it is in the table.
    if (current > nextFree || (current == nextFree && tableFull)) {
      damaged(SGIFDecodeError);
      break;
    }
    int sp = 0;
    int chain = current;
    // The encoder can use a string in the very next code after defining it. Such a string is the
    // previous one plus its own first index. With a clear code of 4, code 1 followed by code 6
    // gives index 1 and then 1, 1.
    if (current == nextFree) {
      stack[sp++] = firstChar;
      chain = oldCode;
    }
    bool broken = false;
    // The chain runs from the last index of the string to its first, which is why the indexes go
    // through a stack. The limit leaves one slot free for the first index.
    while (chain >= clearCode) {
      if (sp >= kGIFMaxCode) {
        broken = true;
        break;
      }
      stack[sp++] = suffix[chain];
      chain = prefix[chain];
    }
    if (broken) {
      damaged(SGIFDecodeError);
      break;
    }
    firstChar = static_cast<uint8_t>(chain & largest);
    stack[sp++] = firstChar;
    while (sp > 0) sink.PutPixel(stack[--sp]);
    // The new entry is the previous string plus the first index of this one. The code width grows
    // once the next free code no longer fits: with 3 bits, after entry 7. At 12 bits the table
    // stops growing, and its entries stay in use until a clear code.
    if (!tableFull) {
      prefix[nextFree] = static_cast<uint16_t>(oldCode);
      suffix[nextFree] = firstChar;
      ++nextFree;
      if (nextFree >= (1 << codeSize)) {
        if (codeSize == 12)
          tableFull = true;
        else
          ++codeSize;
      }
    }
    oldCode = current;
  }
  progress.End();
  return corrupt;
}

// ---------------------------------------------------------------------------
// Encoding

void EncodeFrameData(const TDibRows& Rows, bool Interlaced, std::vector<uint8_t>& Out,
                     const TGIFProgress& Progress) {
  struct TSlot {
    int Prefix;
    uint16_t Code;  // 0: empty (codes start above the clear code)
    uint8_t Suffix;
  };
  std::vector<TSlot> table(kGIFHashSlots, TSlot{0, 0, 0});
  // The code size stored in the data is one less than this and at least 2, so 1-bit pictures store
  // 2, 4-bit ones 4 and 8-bit ones 8.
  const int firstSize = std::max(Rows.BitCount + 1, 3);
  Out.push_back(static_cast<uint8_t>(firstSize - 1));
  const int clearCode = 1 << (firstSize - 1);
  const int endCode = clearCode + 1;
  int codeSize = firstSize;
  int lastCode = endCode;
  TGIFCodeWriter writer(Out);
  writer.EmitCode(clearCode, codeSize);
  TGIFProgressReporter progress(Progress);

  bool inString = false;
  int prefix = 0;
  int64_t hash = 0;
  int length = 0;
  auto startString = [&](int Pixel) {
    prefix = Pixel;
    hash = GIFStartHash(Pixel);
    length = 1;
    inString = true;
  };
  int pass = 0;
  int y = 0;
  for (int done = 0; done < Rows.Height && y < Rows.Height; ++done) {
    const uint8_t* row = Rows.Bits + static_cast<int64_t>(Rows.Height - 1 - y) * Rows.RowBytes;
    for (int x = 0; x < Rows.Width; ++x) {
      const int pixel = GIFPixelAt(Rows, row, x);
      if (!inString) {
        startString(pixel);
        continue;
      }
      ++length;
      // The hash is extended pixel by pixel. For a string of 5 and 7 it starts at 5 * 301 + 903 =
      // 2408 and becomes 13 * 2408 % 17777 = 13527.
      hash = (pixel + length + 4) * hash % kGIFHashSlots;
      auto slot = static_cast<size_t>(hash);
      bool found = false;
      // Probing moves on to the next slot until it meets the string or an empty slot, which is
      // where a new string is then stored. The table is cleared long before it could fill, so an
      // empty slot exists and the loop ends.
      while (table[slot].Code != 0) {
        if (table[slot].Prefix == prefix && table[slot].Suffix == pixel) {
          found = true;
          break;
        }
        slot = slot + 1 == kGIFHashSlots ? 0 : slot + 1;
      }
      if (found) {
        prefix = table[slot].Code;
        continue;
      }
      // The string so far has a code, but with this pixel added it has none. The known code is
      // written, the longer string gets the next code, and a new string starts with the pixel.
      writer.EmitCode(prefix, codeSize);
      ++lastCode;
      table[slot] = TSlot{prefix, static_cast<uint16_t>(lastCode), static_cast<uint8_t>(pixel)};
      startString(pixel);
      // After the same number of codes lastCode equals the decoder's nextFree, so both sides widen
      // at the same point, for instance at 8 with 3-bit codes.
      if (lastCode == (1 << codeSize)) {
        ++codeSize;
      } else if (lastCode > kGIFLastEncoderCode) {
        // The pixel that just started a string is written before the clear code, since its prefix
        // would lose its place in the sequence. Hence no string is open afterwards, and the next
        // pixel starts one.
        writer.EmitCode(prefix, codeSize);
        writer.EmitCode(clearCode, codeSize);
        std::fill(table.begin(), table.end(), TSlot{0, 0, 0});
        codeSize = firstSize;
        lastCode = endCode;
        inString = false;
      }
    }
    progress.Report(done + 1, Rows.Height);
    y = Interlaced ? NextInterlacedRow(y, Rows.Height, pass) : y + 1;
  }
  // The last string is still pending here, unless the picture was empty or the table was cleared
  // at its last pixel.
  if (inString) writer.EmitCode(prefix, codeSize);
  writer.EmitCode(endCode, codeSize);
  writer.EndCodeBlocks();
  progress.End();
}
