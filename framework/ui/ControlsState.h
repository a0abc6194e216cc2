// The state the controls unit shares between its sources (not for other units).
#pragma once

#include "ControlRef.h"
#include "Controls.h"
#include "ImgList.h"

// The controls here are held through TControlRef: a freed one reads nil.
struct TControlsState {
  TControlRef<TControl> captureControl;  // a control without a window holding its parent's capture
  TControlRef<TControl> mouseControl;    // the control the mouse is over
  // The running drag operation.
  TControlRef<TControl> dragControl;
  TDragObject* dragObject = nullptr;
  bool dragFreeObject = false;
  bool dragActive = false;  // past the threshold
  TPoint dragStartPos;
  int dragThreshold = 0;
  HCURSOR dragSaveCursor = nullptr;
  HWND dragCapture = nullptr;
  // The drag object's images while they follow the mouse, and how many
  // paintings have them hidden now.
  TControlRef<TDragImageList> dragImages;
  int dragImagesHidden = 0;
  // The dock sites, in the order they became sites.
  std::vector<TWinControl*> dockSites;
  // While a control is dragged to dock: the mouse's offset from its top left.
  TPoint dockGrabOffset;
  // Control canvases holding a device context outside painting.
  std::vector<TControlCanvas*> canvases;
};

TControlsState& ControlsState();

// Moves the mouse to the control: CM_MOUSELEAVE to the old one, CM_MOUSEENTER to it.
void SetMouseControl(TControl* Control);
// Leaves the control under the mouse when it is Control or inside it.
void LeaveMouseControlWithin(TControl* Control);
// Hide the running drag's images while a window paints, and show them again
// afterwards; calls nest.
void HideDragImages();
void ShowDragImages();
// The link from each of this process's windows to its control, kept in the
// process so that the look-up on every message asks the window system nothing.
void LinkWindowControl(HWND Wnd, TWinControl* Control);
void UnlinkWindowControl(HWND Wnd);
TWinControl* LinkedWindowControl(HWND Wnd);
std::vector<HWND> LinkedWindows();
