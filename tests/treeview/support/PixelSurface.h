// The shared memory-bitmap surface, starting in a colour no drawing uses.
#pragma once

#include "DibSurface.h"

namespace fixtures {

class PixelSurface : public DibSurface {
 public:
  explicit PixelSurface(int width, int height, COLORREF fill = RGB(1, 2, 3))
      : DibSurface(width, height, fill) {}
};

}  // namespace fixtures
