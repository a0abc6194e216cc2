// The calculated look of an editor's drop-down window: its frame, shadow,
// client edge, and the system panel with the size grip and the close button.
// The layout and the painting are the drop-down window routines of
// kxEditPartsPainting.
#pragma once

#include "kxContainer.h"
#include "kxEditStyles.h"
#include "kxLookAndFeel.h"

// Bounds is the window's client rectangle from (0, 0); ClientRect the area
// left for the content. NativeStyle and Shadow are the container view
// info's fields, taken from the editor's view info.
class TkxCustomEditPopupWindowViewInfo : public TkxContainerViewInfo {
  KL_CLASS(TkxCustomEditPopupWindowViewInfo, TkxContainerViewInfo)
 public:
  TkxCustomEditPopupWindowViewInfo() = default;

  TkxEditPopupBorderStyle PaintedPopupBorderStyle = epbsSingle;
  bool ClientEdge = false;
  // The system panel shows a close button.
  bool CloseButton = false;
  // Empty without close button.
  TRect CloseButtonRect;
  TkxLookAndFeelKind LookAndFeelKind = lfStandard;
  // The window theme's state for CloseButtonState when the panel is themed, else 0.
  int CloseButtonThemeState = 0;
  // 1 normal, 2 hot, 3 pressed.
  int CloseButtonState = 1;
  // A panel height set from outside; 0 = the natural height.
  int SysPanelHeightSetting = 0;
  bool Sizeable = false;
  // 0 top left, 1 top right, 2 bottom left, 3 bottom right.
  int SizeGripCorner = 3;
  // The painted part of the grip.
  TRect SizeGripGlyphRect;
  // Empty unless the panel is shown and the window is sizeable.
  TRect SizeGripRect;
  // Inside the frame, less the shadow.
  TRect InnerRect;
  int SizingZoneWidth = 0;
  // The panel height in use; 0 without panel.
  int SysPanelHeight = 0;
  bool SysPanelStyle = false;

  // The layout (CalculatePopupWindowViewInfo).
  virtual void Calculate();
  // Draws the frame of the popup border style and shrinks ARect by it.
  virtual void DrawBorder(TkxCanvas* ACanvas, TRect& ARect);
  // The insets of the frame, shadow and panel; records SysPanelHeight and
  // SizingZoneWidth.
  virtual void GetBorderExtent(TRect& AExtent);
  virtual void GetClientExtent(TRect& AExtent) { GetBorderExtent(AExtent); }
  // The natural panel height, or SysPanelHeightSetting when that is larger.
  virtual int GetSysPanelHeight();
  // Whether P (window coordinates) lies on a sizing zone: a free edge or the
  // grip. AHorz and AVert answer the moving edges (-1 left or top, 1 right
  // or bottom, 0 none); the edges facing the editor never move.
  virtual bool GetSizingHitTest(const TPoint& P, int& AHorz, int& AVert);

  void Paint(TkxCanvas* ACanvas) override;
};
