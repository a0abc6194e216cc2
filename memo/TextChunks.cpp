#include "TextChunks.h"

#include <algorithm>

int TextWidthInChunks(HDC DC, const char* Text, int N, int Chunk) {
  if (Chunk < 1) Chunk = 1;
  int width = 0;
  while (N > 0) {
    int n = std::min(N, Chunk);
    SIZE size{};
    if (GetTextExtentPoint32A(DC, Text, n, &size)) width += size.cx;
    Text += n;
    N -= n;
  }
  return width;
}
