// A calculated cell of a view: its rectangle, borders and the normal, hot
// and pressed states the mouse moves it through.
#pragma once

#include "kxGraphics.h"
#include "kxGrid.h"

enum TkxGridCellState { gcsNone, gcsSelected, gcsPressed };

class TkxCustomGridCellViewInfo : public TObject,
                                  public IkxMouseTrackingCaller,
                                  public IkxMouseCaptureObject {
  KL_CLASS(TkxCustomGridCellViewInfo, TObject)
 public:
  TkxCustomGridCellViewInfo() = default;
  ~TkxCustomGridCellViewInfo() override;

  // Interfaces without counting: the cell's owner frees it.
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override;
  unsigned long __stdcall _AddRef() override { return 1; }
  unsigned long __stdcall _Release() override { return 1; }
  bool GetInterface(const GUID& iid, void** obj) override;
  // The capture was taken from the cell.
  void DoCancelMode() override { CancelMode(); }
  void MouseLeave() override;

  TRect Bounds;
  TkxBorders Borders;
  bool Visible = true;
  AnsiString Text;
  bool MultiLine = false;
  bool IsCalculated = false;
  bool IsParamsCalculated() const { return paramsCalculated_; }
  TkxGridCellState State() const { return state_; }
  void SetState(TkxGridCellState Value);

  virtual void CancelMode() { SetState(gcsNone); }
  virtual void AfterCalculateBounds(TRect& ABounds) { (void)ABounds; }
  virtual int CalculateHeight() = 0;
  virtual int CalculateWidth() = 0;
  // Reads the cell's parameters: borders, text, multi-line, width.
  virtual void DoCalculateParams();
  virtual TkxBorders GetBorders() { return {}; }
  virtual void GetText(AnsiString& AText) { AText = AnsiString(); }
  virtual bool GetMultiLine() { return false; }
  virtual void SetWidth(int Value) { Bounds.Right = Bounds.Left + Value; }
  virtual void ResetCalculated() { paramsCalculated_ = false; }
  // A width or height of -1 takes the calculated one.
  virtual void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1);
  virtual void CalculateRect(const TRect& R) { Calculate(R.Left, R.Top, R.Width(), R.Height()); }
  virtual void BeforeStateChange() {}
  virtual void CalculateContentBounds(TRect& R);
  virtual void Click() {}
  virtual void GetBorderBounds(TkxBorder ASide, TRect& R);
  virtual int GetBorderWidth(TkxBorder ASide) = 0;
  // The control whose capture and window the cell uses; nil: none.
  virtual TkxControl* GetControl() { return nullptr; }
  virtual TClass GetHitTestClass() = 0;
  virtual bool IsPressable() { return false; }
  virtual bool IsPressedStateSticky() { return false; }
  virtual bool HasCapture();
  virtual bool IsHitTestOfCell(TkxCustomGridHitTest* AHitTest);
  virtual void InitHitTest(TkxCustomGridHitTest* AHitTest) { AHitTest->ViewInfo = this; }
  virtual bool InvalidateOnStateChange() { return true; }
  virtual void Offset(int DX, int DY);
  virtual void SetMouseCapture(bool Value);
  virtual void StateChanged();
  virtual TkxCustomGridHitTest* GetHitTest(const TPoint& P);
  virtual void Invalidate();
  virtual bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift);
  virtual bool MouseMove(TkxCustomGridHitTest* AHitTest, TShiftState AShift);
  virtual bool MouseUp(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift);

  // 0 for a side outside Borders.
  int GetBorderWidthOfSide(TkxBorder ASide);
  // Calculated on first request after the bounds changed.
  TRect GetContentBounds();
  void ResetContentBounds() { contentBoundsValid_ = false; }
  // Calculates the parameters once; a raising calculation counts as done.
  void CheckCalculateParams();
  void Recalculate();

 private:
  TkxGridCellState state_ = gcsNone;
  TRect contentBounds_;
  bool contentBoundsValid_ = false;
  bool paramsCalculated_ = false;
  bool calculatingParams_ = false;
};
