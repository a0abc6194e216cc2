// The view info of check boxes as the check box drawing routines read it:
// the check rectangle and its visual state, the check state shown and how a
// grayed state looks, the border style of the square, the glyph and the
// focus rectangle. The check box editor completes the calculation on this
// class.
#pragma once

#include "kxTextEditViewInfo.h"

enum TkxCheckBoxState { cbsUnchecked, cbsChecked, cbsGrayed };
KL_ENUM_INFO(TkxCheckBoxState, "cbsUnchecked", "cbsChecked", "cbsGrayed")
enum TkxCheckBoxNullValueShowingStyle { nssUnchecked, nssInactive, nssGrayedChecked };
KL_ENUM_INFO(TkxCheckBoxNullValueShowingStyle, "nssUnchecked", "nssInactive", "nssGrayedChecked")
// The visual state of the check rectangle.
enum TkxCheckBoxVisualState { cvsNormal, cvsHot, cvsPressed, cvsDisabled };

class TkxCustomCheckBoxViewInfo : public TkxCustomTextEditViewInfo {
  KL_CLASS_META(TkxCustomCheckBoxViewInfo, TkxCustomTextEditViewInfo, TkxContainerViewInfoMeta)
 public:
  TkxCustomCheckBoxViewInfo() = default;

  TRect CheckBoxRect;
  TAlignment Alignment = taLeftJustify;
  TkxEditBorderStyle CheckBorderStyle = ebsFlat;
  TBitmap* Glyph = nullptr;
  int GlyphCount = 0;
  TkxCheckBoxVisualState CheckBoxVisualState = cvsNormal;
  TRect FocusRect;
  bool FullFocusRect = false;
  bool HasGlyph = false;
  TkxCheckBoxNullValueShowingStyle NullStyle = nssGrayedChecked;
  TkxCheckBoxState State = cbsUnchecked;
  // The theme state of the square; 0 without the theme.
  int CheckBoxNativeState = 0;
  // Canvas text flags of the caption.
  int DrawTextFlags = 0;
  // The parent's theme background shows behind the box.
  bool DrawParentBackground = false;

  // PaintCheckBoxViewInfo.
  void Paint(TkxCanvas* ACanvas) override;
  void OffsetRects(int DX, int DY) override;

  // The check box editor's part (kxCheckBox.cpp): the visual and theme
  // states are compared with the previous view info, the square counts as
  // a hot button, and there is no hint.
  void Assign(TObject* Source) override;
  HRGN GetChangedRegion(TkxContainerViewInfo* AViewInfo) override;
  bool RepaintChanges(TWinControl* AControl, TkxCustomEditViewInfo* APrevViewInfo,
                      const TRect& AInnerRect) override;
  bool HasHotButton() override { return true; }
  bool IsPointInButton(const TPoint& P) override {
    (void)P;
    return HasHotButton();
  }
  bool GetHintInfo(const TPoint& P, AnsiString& AText, TRect* ARect) override;
  bool GetHintInfo(TkxCanvas* ACanvas, const TPoint& P, bool& AIsMultiLine, AnsiString& AText,
                   TRect& ATextRect, const TRect& ALimitRect) override;
};
