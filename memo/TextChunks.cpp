#include "TextChunks.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFarLeft = -16383;

uint64_t gMeasuredChars = 0;

int PieceWidth(HDC DC, const char* Text, int N) {
  SIZE size{};
  return GetTextExtentPoint32A(DC, Text, N, &size) ? size.cx : 0;
}

}  // namespace

int TextWidthInChunks(HDC DC, const char* Text, int N, int Chunk) {
  if (Chunk < 1) Chunk = 1;
  if (N > 0) gMeasuredChars += static_cast<uint64_t>(N);
  int width = 0;
  while (N > 0) {
    int n = std::min(N, Chunk);
    width += PieceWidth(DC, Text, n);
    Text += n;
    N -= n;
  }
  return width;
}

uint64_t MeasuredCharCount() { return gMeasuredChars; }

void TextOutInChunks(HDC DC, TPoint& Pt, const char* Text, int ExtraPerSpace, bool Justify,
                     int RightLimit, int Chunk, int N) {
  if (Chunk < 1) Chunk = 1;
  // The next piece: a lone space when justifying, else up to Chunk
  // characters, ending before a space when justifying.
  auto pieceLength = [&](const char* P, int Left) {
    if (Justify && *P == ' ') return 1;
    int n = std::min(Left, Chunk);
    if (Justify) {
      const void* sp = std::memchr(P, ' ', static_cast<size_t>(n));
      if (sp) n = static_cast<int>(static_cast<const char*>(sp) - P);
    }
    return n;
  };
  auto advance = [&](const char* P, int n) {
    int w = PieceWidth(DC, P, n);
    if (Justify && n == 1 && *P == ' ') w += ExtraPerSpace;
    return w;
  };
  // Far to the left only measure: nothing there is visible.
  while (N > 0 && Pt.X < kFarLeft) {
    int n = pieceLength(Text, N);
    int w = advance(Text, n);
    if (Pt.X + w >= kFarLeft) break;
    Pt.X += w;
    Text += n;
    N -= n;
  }
  while (N > 0 && Pt.X < RightLimit) {
    int n = pieceLength(Text, N);
    TextOutA(DC, Pt.X, Pt.Y, Text, n);
    Pt.X += advance(Text, n);
    Text += n;
    N -= n;
  }
}

void DrawWavyLine(HDC DC, int XFrom, int XTo, int Amplitude, int Y) {
  XFrom = std::max(XFrom, -32768);
  XTo = std::min(XTo, 32767);
  // A wave without height would never advance.
  if (Amplitude < 1 || XFrom >= XTo) return;
  int x = XFrom;
  bool rising = true;
  MoveToEx(DC, x, Y + Amplitude, nullptr);
  while (x < XTo) {
    int step = std::min(Amplitude, XTo - x);
    // Segments run at 45 degrees, so a cut one ends part way up or down.
    int from = rising ? Y + Amplitude : Y;
    int y = rising ? from - step : from + step;
    x += step;
    LineTo(DC, x, y);
    rising = !rising;
  }
}

void ClampRectX16(TRect& R) {
  R.Left = std::clamp<LONG>(R.Left, -32768, 32767);
  R.Right = std::clamp<LONG>(R.Right, -32768, 32767);
}

void AnsiUpperInPlace(char* Text) {
  if (!Text) return;
  DWORD n = static_cast<DWORD>(std::strlen(Text));
  if (n > 0) CharUpperBuffA(Text, n);
}

const char* ScanChar(const char* Text, char C) {
  if (!Text) return nullptr;
  return std::strchr(Text, C);
}
