// The radio button images of the painters: the platform's radio button
// shape, measured once, recoloured for every painter kind, state, check
// mark and highlight. A map of pixel codes says which part of the button
// (outer ring, inner ring, fill, dot) each pixel of the shape belongs to,
// and each image paints the codes in its own colours.
#pragma once

#include <windows.h>

#include <vector>

#include "ImgList.h"
#include "kxLookAndFeelPainters.h"

// The parts of the radio button shape, as pixel codes.
enum TkxRadioButtonPixel {
  rbpNone,             // outside the button: masked out
  rbpOuterUpperLeft,   // outer ring above the rising diagonal
  rbpOuterLowerRight,  // outer ring below it
  rbpInnerUpperLeft,   // inner ring above the diagonal
  rbpInnerLowerRight,  // inner ring below it
  rbpFill,             // inside
  rbpDot               // the check mark
};

class TkxRadioButtonImageList : public TImageList {
  KL_CLASS_EXTERN(TkxRadioButtonImageList, TImageList)
 public:
  static constexpr int kImageCount = 96;

  TkxRadioButtonImageList();

  // Measures the platform's radio button and adds the 96 images; an empty
  // list first. Clear() empties it again.
  void BuildImages();
  // The image of the painter kind (0..2), check mark, state and highlight
  // flags; the default state counts as normal.
  static int ImageIndex(bool AHighlighted, bool AHighlightedWhenEnabled, int AKind, bool AChecked,
                        TkxButtonState AState);
  // The colour of a pixel code in that image; black for rbpNone.
  static TColor PixelColor(int ACode, int AKind, bool AChecked, TkxButtonState AState,
                           bool AHighlighted, bool AHighlightedWhenEnabled);
  // The fill of that image.
  static TColor FillColor(int AKind, TkxButtonState AState);

  // Builds the images when the list is empty, then draws one at (X, Y):
  // masked when ABkColor is clDefault, else on a square of ABkColor.
  void DrawImage(TkxCanvas* ACanvas, int X, int Y, TColor ABkColor, int AIndex);

  // The measurements of the last build (empty before the first).
  // The circle within the platform's check box cell; the images' size.
  TRect CircleBox() const { return circle_; }
  // The dot within the circle's cell, as measured.
  TRect DotBox() const { return dot_; }
  // The code of a pixel of the images; rbpNone outside them.
  int PixelCode(int X, int Y) const;

 private:
  void Measure();
  void BuildPixelMap();
  void AddImages();

  TRect circle_;
  TRect dot_;
  std::vector<unsigned char> codes_;  // CircleBox's width x height, by rows
};
