// A calculated cell of a view: its rectangle, borders, text and colours, and
// the normal, hot and pressed states the mouse moves it through; and the base
// of the painters that draw one cell.
#pragma once

#include "Alignment.h"
#include "kxClasses.h"
#include "kxGraphics.h"
#include "kxGrid.h"
#include "kxStyles.h"

enum TkxGridCellState { gcsNone, gcsSelected, gcsPressed };

class TkxCustomGridCellViewInfo;
class TkxCustomGridCellPainter;
class TkxCustomGridViewInfo;

// Class references of cell painters: the virtual constructor.
class TkxCustomGridCellPainterMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomGridCellPainter* CreatePainter(TkxCanvas* ACanvas,
                                                  TkxCustomGridCellViewInfo* AViewInfo) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomGridCellPainter* CreatePainter(TkxCanvas* ACanvas,
                                            TkxCustomGridCellViewInfo* AViewInfo) const override {
      if constexpr (std::is_abstract_v<C> ||
                    !std::is_constructible_v<C, TkxCanvas*, TkxCustomGridCellViewInfo*>)
        return Base::CreatePainter(ACanvas, AViewInfo);
      else
        return ::Create<C>(ACanvas, AViewInfo);
    }
  };
};
using TkxCustomGridCellPainterClass = const TkxCustomGridCellPainterMeta*;

class TkxCustomGridCellViewInfo : public TObject,
                                  public IkxMouseTrackingCaller,
                                  public IkxMouseCaptureObject {
  KL_CLASS_EXTERN(TkxCustomGridCellViewInfo, TObject)
 public:
  TkxCustomGridCellViewInfo() = default;
  ~TkxCustomGridCellViewInfo() override;
  void BeforeDestruction() override;

  // Interfaces without counting: the cell's owner frees it.
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override;
  unsigned long __stdcall _AddRef() override { return 1; }
  unsigned long __stdcall _Release() override { return 1; }
  bool GetInterface(const GUID& iid, void** obj) override;
  // The capture was taken from the cell.
  void DoCancelMode() override { CancelMode(); }
  void MouseLeave() override;

  TRect Bounds;
  TAlignment AlignmentHorz = taLeftJustify;
  TkxAlignmentVert AlignmentVert = vaTop;
  TkxViewParams Params;
  TkxBorders Borders;
  AnsiString Text;
  bool MultiLine = false;
  bool MultiLinePainting = false;
  bool Visible = true;
  bool IsCalculated = false;
  bool IsParamsCalculated() const { return paramsCalculated_; }
  bool IsDestroying() const { return isDestroying_; }
  TkxGridCellState State() const { return state_; }
  void SetState(TkxGridCellState Value);

  virtual void CancelMode() { SetState(gcsNone); }
  virtual void AfterCalculateBounds(TRect& ABounds) { (void)ABounds; }
  // A handler may change colours and font on the canvas without drawing:
  // the cell then takes them over.
  virtual void ReadParamsFromCanvas(TkxCanvas* ACanvas);
  virtual void WriteParamsToCanvas(TkxCanvas* ACanvas);
  virtual void BeforeStateChange() {}
  virtual void CalculateContentBounds(TRect& R);
  virtual int CalculateHeight() = 0;
  virtual int CalculateWidth() = 0;
  virtual void Click() {}
  // True when the handler drew the cell (its background).
  // What a custom draw handler of the cell may free that ends the paint: the
  // view the cell belongs to and the item it shows (nil: nothing watched).
  virtual TkxCustomGridView* GuardedView() { return nullptr; }
  virtual TObject* GuardedItem() { return nullptr; }
  virtual bool DoCustomDraw(TkxCanvas* ACanvas) { return (void)ACanvas, false; }
  virtual bool DoCustomDrawBackground(TkxCanvas* ACanvas) { return (void)ACanvas, false; }
  // Reads the cell's parameters: alignments, colours, borders, text, lines, width.
  virtual void DoCalculateParams();
  // A handler that frees what GuardedView and GuardedItem name ends the
  // paint: EkxGridPaintEnded.
  virtual bool CustomDraw(TkxCanvas* ACanvas);
  virtual bool CustomDrawBackground(TkxCanvas* ACanvas);
  virtual TAlignment GetAlignmentHorz() { return taLeftJustify; }
  virtual TkxAlignmentVert GetAlignmentVert() { return vaTop; }
  virtual TBitmap* GetBackgroundBitmap() { return nullptr; }
  virtual void GetBorderBounds(TkxBorder ASide, TRect& R);
  virtual TColor GetBorderColor(TkxBorder ASide) = 0;
  virtual TkxBorders GetBorders() { return {}; }
  virtual int GetBorderWidth(TkxBorder ASide) = 0;
  virtual TkxCanvas* GetCanvas() = 0;
  // The cell height for a text of ATextHeight; a class question in spirit:
  // it reads nothing of the cell.
  virtual int GetCellHeight(int ATextHeight, int AFontHeight) {
    (void)AFontHeight;
    return ATextHeight + 4;
  }
  virtual int GetContentHeight() { return GetContentBounds().Height(); }
  virtual int GetContentWidth() { return GetContentBounds().Width(); }
  // The control whose capture and window the cell uses; nil: none.
  virtual TkxControl* GetControl() { return nullptr; }
  virtual int GetHeight() { return Bounds.Height(); }
  virtual TClass GetHitTestClass() = 0;
  virtual bool IsPressable() { return false; }
  virtual bool IsPressedStateSticky() { return false; }
  virtual bool HasCapture();
  virtual bool GetMultiLine() { return false; }
  virtual bool GetMultiLinePainting() { return MultiLine; }
  virtual TkxCustomGridCellPainterClass GetPainterClass();
  virtual bool GetShowEndEllipsis() { return false; }
  virtual void GetText(AnsiString& AText) { AText = AnsiString(); }
  virtual void GetTextAreaBounds(TRect& R);
  virtual int GetTextCellHeight(TkxCustomGridViewInfo* AGridViewInfo, int AFontHeight);
  virtual bool HasBackgroundBitmap() { return GetBackgroundBitmap() != nullptr; }
  virtual void GetViewParams(TkxViewParams& AParams) { (void)AParams; }
  virtual bool GetVisible() { return Visible; }
  virtual int GetWidth() { return Bounds.Width(); }
  virtual bool HasCustomDraw() { return false; }
  virtual bool HasCustomDrawBackground() { return false; }
  // Whether the cell may take the selection colours at all, and whether it
  // shows as selected in a selected record whatever item is focused.
  virtual bool CanDrawSelected() { return true; }
  virtual bool AlwaysSelected() { return false; }
  virtual bool IsHitTestOfCell(TkxCustomGridHitTest* AHitTest);
  virtual void InitHitTest(TkxCustomGridHitTest* AHitTest) { AHitTest->ViewInfo = this; }
  virtual bool InvalidateOnStateChange() { return true; }
  virtual void Offset(int DX, int DY);
  virtual void RestoreParams(const TkxViewParams& AParams) { Params = AParams; }
  virtual void SaveParams(TkxViewParams& AParams) { AParams = Params; }
  virtual void SetMouseCapture(bool Value);
  virtual void SetWidth(int Value) { Bounds.Right = Bounds.Left + Value; }
  virtual void StateChanged();
  virtual void BeforeRecalculation() {}
  virtual void ResetCalculated() { paramsCalculated_ = false; }
  // A width or height of -1 takes the calculated one.
  virtual void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1);
  virtual void CalculateRect(const TRect& R) { Calculate(R.Left, R.Top, R.Width(), R.Height()); }
  virtual TkxCustomGridHitTest* GetHitTest(const TPoint& P);
  virtual void Invalidate();
  virtual bool MouseDown(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift);
  virtual bool MouseMove(TkxCustomGridHitTest* AHitTest, TShiftState AShift);
  virtual bool MouseUp(TkxCustomGridHitTest* AHitTest, TMouseButton AButton, TShiftState AShift);
  // Draws the cell with a painter of its class on ACanvas (nil: its own).
  virtual void Paint(TkxCanvas* ACanvas = nullptr);

  // 0 for a side outside Borders.
  int GetBorderWidthOfSide(TkxBorder ASide);
  // Calculated on first request after the bounds changed.
  TRect GetContentBounds();
  void ResetContentBounds() { contentBoundsValid_ = false; }
  int TextAreaHeight() { return TextHeight() + 4; }
  int TextAreaWidth() { return TextWidth() + 4; }
  // Text wrapped into the text area as the measuring flags say.
  int TextHeight();
  // Text on one line in the Params font.
  int TextWidth();
  // Calculates the parameters once; a raising calculation counts as done.
  void CheckCalculateParams();
  // The canvas text flags: painting wraps by MultiLinePainting, measuring by MultiLine.
  int GetTextFlags(bool AForPainting);
  // Moves the cell and forgets its hot or pressed look.
  void OffsetAndReset(int DX, int DY);
  void Recalculate();
  // Text anew from GetText. A cell may show a password: the text it replaces
  // is wiped first, and so is the text of a freed cell.
  void CalculateText();

 protected:
  // Cleans up once: tracking and capture may not outlive the cell.
  void ReleaseMouse();

 private:
  TkxGridCellState state_ = gcsNone;
  TRect contentBounds_;
  bool contentBoundsValid_ = false;
  bool paramsCalculated_ = false;
  bool calculatingParams_ = false;
  bool isDestroying_ = false;
  bool released_ = false;
};

// Draws one cell: background (colour or bitmap), text and borders, with the
// cell's custom drawing in between.
class TkxCustomGridCellPainter : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomGridCellPainter, TObject, TkxCustomGridCellPainterMeta)
 public:
  TkxCustomGridCellPainter(TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo)
      : canvas_(ACanvas), viewInfo_(AViewInfo) {}
  TkxCanvas* Canvas() const { return canvas_; }
  TkxCustomGridCellViewInfo* ViewInfo() const { return viewInfo_; }

  virtual void AfterPaint() {}
  virtual void BeforePaint() {}
  virtual void DrawBackground();
  virtual void DrawBackgroundBitmap(TkxCanvas* ACanvas, const TRect& R);
  virtual void DrawBorder(TkxBorder ASide);
  virtual void DrawBorders();
  virtual void DrawContent();
  virtual void DrawText();
  virtual bool ExcludeFromClipRect() { return false; }
  // The cell's bounds meet the clip region.
  virtual bool CanPaint();
  virtual void DoPaint();
  virtual void Paint();
  // The painter draws on the cell's own canvas.
  bool IsMainCanvasInUse() { return canvas_ == viewInfo_->GetCanvas(); }

 private:
  TkxCanvas* canvas_;
  TkxCustomGridCellViewInfo* viewInfo_;
};
