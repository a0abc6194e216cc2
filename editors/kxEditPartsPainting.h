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
#include "kxEditStyles.h"

class TkxCanvas;
class TkxCustomEditPopupWindowViewInfo;

// ---------------------------------------------------------------------------
// Drop-down window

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
