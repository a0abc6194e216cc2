// A background that a dock and the windows docked in it share: something
// paints a picture over the dock's area, and every window draws its part of
// it so the picture runs on behind the toolbars. The family defines only the
// interface; a concrete background is a component of its own.
#pragma once

#include <windows.h>

#include "Classes.h"
#include "Types.h"

// Called when the background changes and everything showing it must repaint.
using TBarBackgroundChangeHandler = TEvent<void()>;

class TBarBasicBackground : public TComponent {
  KL_CLASS_EXTERN(TBarBasicBackground, TComponent)
 public:
  explicit TBarBasicBackground(TComponent* AOwner);

  // Paints the background over R; R's origin is the background's origin.
  virtual void PaintTo(HDC DC, const TRect& R) = 0;
  // The palette to realise while painting, or 0.
  virtual HPALETTE GetBackgroundPalette() = 0;
  virtual void AddChangeHandler(const TBarBackgroundChangeHandler& Handler) = 0;
  // The system colours changed; a background that uses them follows.
  virtual void SystemColorsChanged() = 0;
  virtual void RemoveChangeHandler(const TBarBackgroundChangeHandler& Handler) = 0;
  // Whether it paints anything; docks ignore a background without content.
  virtual bool HasContent() = 0;
};
