// Drawing of what only some editor kinds have: the text of text editors and
// memos, the check square of check boxes, spin buttons, and the frame, size
// grip and close button of an editor's drop-down window. Each routine works
// only from the view info (or view data) it is given, the canvas and the
// system colours, and keeps nothing between calls.
#pragma once

#include <windows.h>

#include "Controls.h"
#include "Graphics.h"
#include "Types.h"
#include "kxCheckBoxViewInfo.h"
#include "kxEditStyles.h"
#include "kxSpinEditViewInfo.h"
#include "kxTextEditViewInfo.h"
#include "kxTextLayout.h"

class TkxCanvas;
class TkxCustomEditPopupWindowViewInfo;

// ---------------------------------------------------------------------------
// Text

// Frame, background, selected look and focus rectangle of a text editor;
// the text unless the inner edit shows.
void DrawTextEditBackground(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo);
// The text of a text editor (clHighlightText in the selected look) and of a memo.
void DrawTextEditText(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo);
void DrawMemoText(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo);
// Lays the text out in ATextRect once per calculation of the view info,
// clamps and records the selection, and draws the rows.
void DrawEditTextRows(TkxCanvas* ACanvas, TkxCustomTextEditViewInfo* AViewInfo,
                      const AnsiString& AText, int ARowLimit, int ASelStart, int ASelLength,
                      TColor ASelBackgroundColor, TColor ASelTextColor, TkxTextLayoutFlags AFlags,
                      const TRect& ATextRect);
// The margins (left, top, right, bottom) between the client rectangle and the text.
void GetTextEditTextOffsets(TkxCustomTextEditViewData* AViewData, TRect& AOffsets);
void GetMemoTextOffsets(TkxCustomEditViewData* AViewData, TRect& AOffsets);
// TextRect := the client rectangle less the view data's text offsets.
void CalculateTextEditTextRect(TkxCustomTextEditViewData* AViewData,
                               TkxCustomTextEditViewInfo* AViewInfo);
// The view data's flags, made to wrap when the text needs several rows in a
// cell that may wrap.
void AdjustTextEditTextFlags(TkxCanvas* ACanvas, TkxCustomTextEditViewData* AViewData,
                             TkxCustomTextEditViewInfo* AViewInfo);
// Between the canvas's text flags and the text layout flags: right, centre,
// vertical centre, bottom and single line.
int TextLayoutFlagsToCanvasFlags(TkxTextLayoutFlags AFlags);
TkxTextLayoutFlags CanvasFlagsToTextLayoutFlags(int AFlags);

// ---------------------------------------------------------------------------
// Check box

// The glyph's cell, the theme's check box or the system check box's cell.
void GetCheckBoxSize(TkxCanvas* ACanvas, bool ANative, TBitmap* AGlyph, TSize& ASize,
                     int AGlyphCount);
// The theme state of the square (1 to 12) for a state, a null style and a
// visual state.
int GetCheckBoxThemeState(TkxCheckBoxState AState, TkxCheckBoxNullValueShowingStyle ANullStyle,
                          TkxCheckBoxVisualState AVisualState);
// The flags the system frame control gets for an unthemed square.
UINT GetCheckBoxFrameControlFlags(TkxCheckBoxState AState,
                                  TkxCheckBoxNullValueShowingStyle ANullStyle,
                                  TkxCheckBoxVisualState AVisualState,
                                  TkxEditBorderStyle ABorderStyle);
// Native state, background colour and focus rectangle, at the end of the
// check box's calculation.
void CalculateCheckBoxViewInfo(TkxCanvas* ACanvas, TkxCustomEditViewData* AViewData,
                               TkxCustomCheckBoxViewInfo* AViewInfo);
void DrawCheckBox(TkxCanvas* ACanvas, const TRect& ACheckRect, TkxCheckBoxState AState,
                  TkxCheckBoxNullValueShowingStyle ANullStyle, bool AFocused, bool AIsDesigning,
                  bool AFillBackground, TColor ABackgroundColor, TColor ABorderColor, bool ANative,
                  TkxEditBorderStyle ABorderStyle, int AGlyphCount, TBitmap* AGlyph,
                  TkxCheckBoxVisualState AVisualState);
// The whole check box editor.
void PaintCheckBoxViewInfo(TkxCanvas* ACanvas, TkxCustomCheckBoxViewInfo* AViewInfo);

// ---------------------------------------------------------------------------
// Spin buttons

// The btsHotFlat frame kind of a spin button (by its kind, the layout and
// the number of buttons).
int GetSpinHotFlatFrameKind(int AButton, TkxSpinEditButtonsPosition APosition, int AButtonCount);
// The btsUltraFlat outline code of a pressed or hot standalone spin button.
int GetSpinUltraFlatCode(int AButton, TkxSpinEditButtonsPosition APosition, int AButtonCount);
// Every button's theme state from the spin theme, or 0 without it.
void CalculateSpinButtonsNativeState(TkxCustomEditViewData* AViewData,
                                     TkxSpinEditViewInfo* AViewInfo);
// The border of spin button AIndex (a view info slot) in AStyle; ARect
// becomes its content rectangle, AFaceColor and AArrowColor its colours.
void DrawSpinButton(TkxCanvas* ACanvas, TkxSpinEditViewInfo* AViewInfo, int AIndex, TRect& ARect,
                    TkxEditButtonStyle AStyle, TColor& AFaceColor, TColor& AArrowColor);
void DrawSpinButtonContent(TkxCanvas* ACanvas, TkxSpinEditViewInfo* AViewInfo, int AIndex,
                           TColor AFaceColor, TColor AArrowColor, const TRect& ARect);
void PaintSpinEditViewInfo(TkxCanvas* ACanvas, TkxSpinEditViewInfo* AViewInfo);

// ---------------------------------------------------------------------------
// Drop-down window

// The editor's rectangle the drop-down window is placed against (in the
// editor's coordinates).
void GetEditPopupAnchorBounds(TkxCustomEditViewInfo* AEditViewInfo, TRect& ARect);

// The client edge's width by painted popup border style (2 with the theme).
int GetPopupClientEdgeWidth(TkxCustomEditPopupWindowViewInfo* AViewInfo);
// The frame width: 1 with the theme, else by popup border style; plus the
// client edge's width when AWithClientEdge and the view info has one.
int GetPopupBorderWidth(TkxCustomEditPopupWindowViewInfo* AViewInfo, bool AWithClientEdge);
// The largest of the scroll bar's height, the caption button's height and,
// for a themed system panel, the theme's close button and size box.
int GetPopupSysPanelDefaultHeight(TkxCustomEditPopupWindowViewInfo* AViewInfo);
// The frame, the shadow and the system panel on the grip's side; records the
// panel height and the sizing zone width in the view info.
void GetPopupFrameOffsets(TkxCustomEditPopupWindowViewInfo* AViewInfo, TRect& AOffsets);
// Client, inner frame, size grip and close button rectangles, and the close
// button's theme state.
void CalculatePopupWindowViewInfo(TkxCustomEditPopupWindowViewInfo* AViewInfo);

void DrawPopupWindowFrame(TkxCanvas* ACanvas, TkxCustomEditPopupWindowViewInfo* AViewInfo);
// The frame of the popup border style; ARect shrinks by its width.
void DrawPopupWindowBorder(TkxCanvas* ACanvas, TkxCustomEditPopupWindowViewInfo* AViewInfo,
                           TRect& ARect);
// The popup edit's window: the 3D frame always in the sizeable look.
void DrawPopupEditPopupWindowBorder(TkxCanvas* ACanvas, TkxCustomEditPopupWindowViewInfo* AViewInfo,
                                    TRect& ARect);
void DrawPopupCloseButton(TkxCanvas* ACanvas, TkxCustomEditPopupWindowViewInfo* AViewInfo);
// The size grip in ARect's corner ACorner (0 top left .. 3 bottom right),
// mirrored for that corner; over a clBtnFace fill unless AOverBackground.
void DrawSizeGrip(TkxCanvas* ACanvas, const TRect& ARect, int ACorner, bool AOverBackground,
                  bool ANative);
// The window's region for its shadow. A window opened above AOwnerEdit
// leaves out the 3 rows of its shadow that would lie on the editor.
void UpdatePopupWindowRegion(TWinControl* AWindow, TkxCustomEditPopupWindowViewInfo* AViewInfo,
                             TControl* AOwnerEdit);
