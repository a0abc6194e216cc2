// Small generated pictures for the background and image-form tests: a 3 x 2
// bitmap of six distinct colours (its tile colour at any point) and bitmaps
// made from rows of colours.
#pragma once

#include <windows.h>

#include <vector>

#include "Bitmaps.h"
#include "SupportFixtures.h"

namespace fixtures {

inline const COLORREF SixColors[2][3] = {
    {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)},
    {RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200)},
};

// The colour the six-colour tile shows at (X, Y) when laid from (0, 0).
inline COLORREF TileColor(int X, int Y) {
  auto mod = [](int a, int b) { return ((a % b) + b) % b; };
  return SixColors[mod(Y, 2)][mod(X, 3)];
}

// A 32-bit bitmap of Width x Height whose row y is Rows[y].
inline Owned<TBitmap> MakeBitmap(int Width, int Height,
                                 const std::vector<std::vector<COLORREF>>& Rows) {
  Owned<TBitmap> b = Make<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(Width, Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) b->Canvas()->SetPixels(x, y, static_cast<TColor>(Rows[y][x]));
  return b;
}

inline Owned<TBitmap> SixColorBitmap() {
  return MakeBitmap(3, 2,
                    {{SixColors[0][0], SixColors[0][1], SixColors[0][2]},
                     {SixColors[1][0], SixColors[1][1], SixColors[1][2]}});
}

}  // namespace fixtures
