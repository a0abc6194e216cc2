// The picture that follows the mouse while the view's selected rows are
// dragged: the rows' images and texts on the tree's background colour, which
// the image list masks out.
#pragma once

#include <functional>

#include "KlTreeControl.h"

struct TKlDragImageSettings {
  TDragImgMode Mode = dimNever;
  bool ShowRootButtons = true;
  bool RightAlignedTree = false;
  // Paints an owner-drawn row into the drag image; empty: such rows stay
  // blank.
  std::function<void(TKlTreeItem*, TCanvas*, const TRect&)> ItemDraw;
};

// Builds the drag image of the view's selected on-screen rows: an image list
// owned by the view, or nil when the mode or the rows give none. Top becomes
// the top of the image's first row in view coordinates.
TDragImageList* KlBuildDragImages(TKlTreeView* View, const TKlDragImageSettings& Settings,
                                  int& Top);
