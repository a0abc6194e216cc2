// Background painters of the tree view family: a rectangle filled with a
// colour, a tiled, stretched, centred or top-left bitmap. The two gradient
// types are painted by DrawGradientSection (KlVCLUtils); these painters leave
// them alone. Every GDI object made here is released before returning.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Bitmaps.h"
#include "Graphics.h"
#include "TypInfo.h"
#include "Types.h"

namespace kl {

enum TKlBkGndType : uint8_t {
  bgtTileBitmap,
  bgtStretchBitmap,
  bgtColorFill,
  bgtCenterBitmap,
  bgtHorzGradient,
  bgtVertGradient,
  bgtTopLeftBitmap
};
KL_ENUM_INFO(TKlBkGndType, "bgtTileBitmap", "bgtStretchBitmap", "bgtColorFill", "bgtCenterBitmap",
             "bgtHorzGradient", "bgtVertGradient", "bgtTopLeftBitmap")

// The types that paint a bitmap.
bool IsBitmapBkGnd(TKlBkGndType Type);
// The types painted by the gradient routines.
bool IsGradientBkGnd(TKlBkGndType Type);

// Paints the part of the background of Area that falls into R.
//   R      the rectangle to paint, in DC coordinates;
//   Area   the background's extent, in host coordinates;
//   Origin R's top-left in host coordinates minus its top-left in DC
//          coordinates, so that several controls of one host (each painting
//          its own DC) show one continuous picture.
// Tiles are aligned to the host's (0, 0); the parts of R outside Area get
// Color. A bitmap type with an empty (or nil) Bitmap fills R with Color.
void DrawBackgroundSection(HDC DC, const TRect& R, const TRect& Area, const TPoint& Origin,
                           TColor Color, TBitmap* Bitmap, TKlBkGndType Type);

// Paints the background of Area into Clip; Clip and Area are in DC
// coordinates. The phase and origin rectangles are taken for their callers'
// sake: every caller passes them with their top-left at (0, 0), and they
// shift nothing. Tiles are laid from Area's top-left. A bitmap type with an
// empty (or nil) Bitmap fills Clip with FillColor.
void DrawExtendedBackground(HDC DC, const TRect& Phase, TKlBkGndType Type, TBitmap* Bitmap,
                            TColor FillColor, const TRect& Clip, const TRect& OriginRect,
                            const TRect& Area);

}  // namespace kl
