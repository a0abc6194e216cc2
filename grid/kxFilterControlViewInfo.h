// The filter builder's geometry and painting: one row height for all rows,
// every row laid out from the control's rows list, the add-condition button
// below the last row, the focus rectangle, hit tests from the same geometry,
// and the drawing of the rows into one off-screen bitmap copied to the window
// in one step.
#pragma once

#include "Graphics.h"
#include "kxButtons.h"
#include "kxFilterControl.h"
#include "kxGraphics.h"

class TkxCustomFilterControl;
class TkxCustomRowViewInfo;
class TkxFilterControlPainter;

class TkxFilterControlViewInfo : public TObject {
  KL_CLASS_EXTERN(TkxFilterControlViewInfo, TObject)
 public:
  explicit TkxFilterControlViewInfo(TkxCustomFilterControl* AControl);
  ~TkxFilterControlViewInfo() override;

  virtual void CalculateFocusRect();
  // The element under P; outside the content only the defaults.
  virtual void GetHitInfo(TShiftState AShift, const TPoint& P, TkxFilterControlHitInfo& AHitInfo);

  void Calculate();
  // The add-condition button's state; true when it changed.
  bool CalculateAddConditionState();
  // Draws the whole control into the bitmap and copies it to ACanvas.
  void Paint(TCanvas* ACanvas);
  // Recalculates the row in its rectangle and repaints it.
  void InvalidateRow(TkxCustomRowViewInfo* ARow);
  // Text at (X, Y) in the canvas font; engraved while not Enabled.
  void DrawText(int X, int Y, const AnsiString& AText);

  TkxCustomFilterControl* Control() const { return control_; }
  TkxCanvas* Canvas() const { return bitmapCanvas_; }
  TBitmap* Bitmap() const { return bitmap_; }
  TkxFilterControlPainter* Painter() const { return painter_; }

  TRect AddConditionRect;
  AnsiString AddConditionCaption;
  TkxButtonState AddConditionState = kxbsNormal;
  TRect FocusRect;
  int MaxRowWidth = 0;
  int RowHeight = 0;
  int MinValueWidth = 0;
  bool Enabled = false;

 private:
  TkxCustomFilterControl* control_;
  TBitmap* bitmap_ = nullptr;
  TkxCanvas* bitmapCanvas_ = nullptr;
  TkxFilterControlPainter* painter_ = nullptr;
};

// Draws one row on the view info's bitmap canvas.
class TkxFilterControlPainter : public TObject {
  KL_CLASS_EXTERN(TkxFilterControlPainter, TObject)
 public:
  explicit TkxFilterControlPainter(TkxCustomFilterControl* AControl) : control_(AControl) {}
  virtual void DrawRow(TkxCustomRowViewInfo* ARow);

 private:
  void DrawValues(TkxConditionViewInfo* ARow);
  void DrawLevelLines(TkxCustomRowViewInfo* ARow);

  TkxCustomFilterControl* control_;
};

// Vertical centring of AElement in ARow.
void CenterVertically(TRect& AElement, const TRect& ARow);
