// The memory surface of the tests that check drawn pixels, and the graphic
// format registry for the time of a test.
#pragma once

#include "DibSurface.h"
#include "Graphics.h"

class GraphicsScope {
 public:
  GraphicsScope() { GraphicsInitialize(); }
  ~GraphicsScope() { GraphicsFinalize(); }
  GraphicsScope(const GraphicsScope&) = delete;
  GraphicsScope& operator=(const GraphicsScope&) = delete;
};
