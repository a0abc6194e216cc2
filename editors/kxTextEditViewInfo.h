// The view data and view info of text editors as the text drawing routines
// read them: the text, its layout flags and rectangle, the selection, the
// editing style, and the rows laid out once per calculation. The text
// editor kinds complete the calculation on these same classes.
#pragma once

#include <cstdint>

#include "kxEditViewInfo.h"
#include "kxTextLayout.h"

// The view data flag that grids set for cells whose text may wrap; the view
// info's PaintOptions carry it too.
inline constexpr unsigned epoAutoHeight = 2;
// The view info's host flag asking for an ellipsis at the end of cut text.
inline constexpr unsigned epoShowEndEllipsis = 4;

// Editing styles of text editors (the properties' editing style).
inline constexpr uint8_t kxEditingStyleEdit = 0;
inline constexpr uint8_t kxEditingStyleEditList = 1;
inline constexpr uint8_t kxEditingStyleFixedList = 2;
inline constexpr uint8_t kxEditingStyleNoCursor = 3;

class TkxCustomTextEditViewInfo;

class TkxCustomTextEditViewData : public TkxCustomEditViewData {
  KL_CLASS(TkxCustomTextEditViewData, TkxCustomEditViewData)
 public:
  using TkxCustomEditViewData::TkxCustomEditViewData;

  // The properties show the bound field's own text.
  bool FieldTextShown = false;
  // The properties' editing style, as loaded with the style data.
  uint8_t EditingStyle = kxEditingStyleEdit;
  // The most rows a text may take (0: no limit); hosts set it.
  int RowLimit = 0;
  // The part of the text hosts highlight; its colours are TextColor and
  // BackgroundColor (clDefault: the system's selection colours).
  int SelStart = 0;
  int SelLength = 0;

  // The table of virtual operations, after the editor view data's.
  virtual bool IsInnerEditVisible();
  virtual bool IsComboBoxStyle() { return false; }
  // The text layout flags, with word wrap where a host lets the text wrap.
  virtual void CalculateTextLayout(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo);
  // The view info's Text: the display value with echo and character case.
  virtual void DisplayValueToText(const Variant& ADisplayValue,
                                  TkxCustomTextEditViewInfo* AViewInfo);
  // The text layout flags for the cached alignments, always single line and
  // keeping left and top.
  virtual TkxTextLayoutFlags GetDrawTextFlags();
  // The text offsets of a text editor (GetTextEditTextOffsets).
  virtual void AdjustTextRect(TRect& AOffsets);

  // The editor view data's operations it answers.
  void LoadStyleData() override;
  void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                 TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  // Text, echo and case, and the selection; the view info's Text is answered.
  Variant EditValueToDrawValue(TkxCanvas* ACanvas, const Variant& AEditValue,
                               TkxCustomEditViewInfo* AViewInfo) override;
  void GetClientExtent(TkxCustomEditViewInfo* AViewInfo, TRect& AExtent) override;
  // Remembers the value measured, for the content size correction.
  void CalculateEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                         const TkxEditSizeProperties& ASizeProperties,
                         TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                         TSize& ACorrection) override;
  // The size of the value's text as shown (a password as its asterisks).
  void DoGetContentSizeCorrection(TkxCanvas* ACanvas, TkxCustomEditViewInfo* AViewInfo,
                                  TSize& ACorrection) override;

 private:
  // The text shown for AEditValue, with echo and case.
  AnsiString MakeDrawText(const Variant& AEditValue);

  Variant sizeEditValue_;
  TkxEditSizeProperties sizeProperties_;
};

class TkxCustomTextEditViewInfo : public TkxCustomEditViewInfo {
  KL_CLASS_META(TkxCustomTextEditViewInfo, TkxCustomEditViewInfo, TkxContainerViewInfoMeta)
 public:
  TkxCustomTextEditViewInfo() = default;
  // The text may be a password's: wiped as the view info goes.
  ~TkxCustomTextEditViewInfo() override;

  bool ComboBoxStyle = false;
  // A host paints the background: no fill behind the text.
  bool Transparent = false;
  // The text area looks like a selected list entry.
  bool SelectedLook = false;
  TkxTextLayoutFlags TextFlags = 0;
  uint8_t EditingStyle = kxEditingStyleEdit;
  bool PopupOpen = false;
  bool InnerEditVisible = false;
  int RowLimit = 0;
  int SelStart = 0;
  int SelLength = 0;
  TColor SelTextColor = clHighlightText;
  TColor SelBackgroundColor = clHighlight;
  AnsiString Text;
  // The rows below are laid out for this calculation; each calculation clears it.
  bool RowsPrepared = false;
  // Where the rows were laid out.
  TRect LayoutRect;
  TextLayoutParams LayoutParams;
  TkxTextRows Rows;
  int RowCount = 0;
  // The whole text fitted the layout rectangle.
  bool TextFitted = true;
  // The last row ends in "..." because the row limit cut the text.
  bool Ellipsis = false;
  TRect TextRect;
  // How often rows were laid out (each layout adds one).
  int LayoutCount = 0;

  // The text (DrawTextEditText).
  virtual void DrawText(TkxCanvas* ACanvas);

  // DrawTextEditBackground, which draws the text unless the inner edit shows.
  void Paint(TkxCanvas* ACanvas) override;
  // Also the text rectangle and, when laid out, the rows.
  void OffsetRects(int DX, int DY) override;
  // The hint of a text that is not shown whole at P (in the painted
  // coordinates): AText is then the whole text, ATextRect where it is
  // painted. ALimitRect (empty: none) is the part of the host that shows.
  virtual bool GetHintInfo(TkxCanvas* ACanvas, const TPoint& P, bool& AIsMultiLine,
                           AnsiString& AText, TRect& ATextRect, const TRect& ALimitRect);
  // The same on the screen's canvas, without a limit.
  bool GetHintInfo(const TPoint& P, AnsiString& AText, TRect* ARect) override;
};
