// The view info of spin editors as the spin drawing routines read it: the
// layout of the buttons, the arrow size and the separator line between two
// themed buttons. The spin editor completes the calculation on this class.
#pragma once

#include "kxTextEditViewInfo.h"

enum TkxSpinEditButtonsPosition { sbpHorzLeftRight, sbpHorzRight, sbpVert };
KL_ENUM_INFO(TkxSpinEditButtonsPosition, "sbpHorzLeftRight", "sbpHorzRight", "sbpVert")

// Buttons are addressed by kind, their index in the Buttons collection.
inline constexpr int kxSpinButtonDown = 0;
inline constexpr int kxSpinButtonUp = 1;
inline constexpr int kxSpinButtonFastDown = 2;
inline constexpr int kxSpinButtonFastUp = 3;

class TkxSpinEditViewInfo : public TkxCustomTextEditViewInfo {
  KL_CLASS_META(TkxSpinEditViewInfo, TkxCustomTextEditViewInfo, TkxContainerViewInfoMeta)
 public:
  TkxSpinEditViewInfo() = default;

  TkxSpinEditButtonsPosition ButtonsPosition = sbpVert;
  // The arrows' size (lines per arrow).
  int ArrowSize = 3;
  // Recorded between two themed buttons; empty otherwise.
  TRect DelimiterRect;

  // The spin routines: DrawSpinButton and DrawSpinButtonContent.
  void DrawButtonBorder(TkxCanvas* ACanvas, int AButtonIndex, TRect& AContentRect,
                        TColor& AFaceColor, TColor& ATextColor) override;
  void DrawButtonContent(TkxCanvas* ACanvas, int AButtonIndex, const TRect& AContentRect,
                         TColor AFaceColor, TColor ATextColor) override;
  // PaintSpinEditViewInfo.
  void Paint(TkxCanvas* ACanvas) override;
  void OffsetRects(int DX, int DY) override;
};
