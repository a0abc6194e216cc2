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

  // The table of virtual operations, after the editor view data's.
  virtual bool IsInnerEditVisible();
  virtual bool IsComboBoxStyle() { return false; }
  // The text layout flags for the cached alignments, always single line and
  // keeping left and top.
  virtual TkxTextLayoutFlags GetDrawTextFlags();
  // The text offsets of a text editor (GetTextEditTextOffsets).
  virtual void AdjustTextRect(TRect& AOffsets);
};

class TkxCustomTextEditViewInfo : public TkxCustomEditViewInfo {
  KL_CLASS_META(TkxCustomTextEditViewInfo, TkxCustomEditViewInfo, TkxContainerViewInfoMeta)
 public:
  TkxCustomTextEditViewInfo() = default;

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
};
