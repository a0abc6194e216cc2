// Extra controls: the timer, panels, bevels, shapes, images and the splitter.
#pragma once

#include <memory>

#include "Controls.h"

// Fires OnTimer every Interval milliseconds while Enabled, on the thread that
// created it (a hidden window of its own receives the ticks). The timer may be
// disabled or freed inside its own OnTimer.
class TTimer : public TComponent {
  KL_CLASS_EXTERN(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  // 0 stops the timer.
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned Value);
  void SetOnTimer(TNotifyEvent Value);

  TNotifyEvent OnTimer;

 protected:
  // Fires OnTimer; an override may free the timer.
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& Message);

  HWND window_ = nullptr;
  bool enabled_ = true;
  unsigned interval_ = 1000;
};

// ---------------------------------------------------------------------------
// TCustomPanel

// A container painted with an outer and an inner bevel around its caption.
class TCustomPanel : public TCustomControl {
  KL_CLASS_EXTERN(TCustomPanel, TCustomControl)
 public:
  explicit TCustomPanel(TComponent* AOwner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  // The panel's own bevels, drawn in its client area (not the window's border bevels).
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut Value);
  TBevelWidth BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(TBevelWidth Value);
  // The space between the bevels, in the panel's colour.
  TBorderWidth BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(TBorderWidth Value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  void AdjustClientRect(TRect& Rect) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void CMTextChanged(TMessage& Message) override;
  void CMCtl3DChanged(TMessage& Message) override;

 private:
  void BevelsChanged();
  TAlignment alignment_ = taCenter;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  TBevelWidth bevelWidth_ = 1;
  TBorderWidth borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
};

class TPanel : public TCustomPanel {
  KL_CLASS_EXTERN(TPanel, TCustomPanel)
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// ---------------------------------------------------------------------------
// TBevel

enum TBevelStyle { bsLowered, bsRaised };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };

// A sunken or raised box, frame or line.
class TBevel : public TGraphicControl {
  KL_CLASS_EXTERN(TBevel, TGraphicControl)
 public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape Value);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle Value);

 protected:
  void Paint() override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

// ---------------------------------------------------------------------------
// TShape

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A figure drawn with the shape's pen and brush.
class TShape : public TGraphicControl {
  KL_CLASS_EXTERN(TShape, TGraphicControl)
 public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType Value);
  TBrush* Brush() const { return brush_.get(); }
  void SetBrush(TBrush* Value) { brush_->Assign(Value); }
  TPen* Pen() const { return pen_.get(); }
  void SetPen(TPen* Value) { pen_->Assign(Value); }

 protected:
  void Paint() override;

 private:
  void StyleChanged(TObject* Sender);
  TShapeType shape_ = stRectangle;
  std::unique_ptr<TBrush> brush_;
  std::unique_ptr<TPen> pen_;
};

// ---------------------------------------------------------------------------
// TImage

// Shows a picture: at its own size from the top left (or centred), or stretched.
class TImage : public TGraphicControl {
  KL_CLASS_EXTERN(TImage, TGraphicControl)
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(TPicture* Value) { picture_->Assign(Value); }
  // The control takes the picture's size.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool Value);
  bool Center() const { return center_; }
  void SetCenter(bool Value);
  // Stretched without changing the picture's proportions.
  bool Proportional() const { return proportional_; }
  void SetProportional(bool Value);
  // The picture's transparent parts show the parent.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  // Where the picture goes in the control.
  TRect DestRect();

 protected:
  void Paint() override;
  // The picture changed: the size, the opacity and the look follow.
  virtual void PictureChanged(TObject* Sender);

 private:
  std::unique_ptr<TPicture> picture_;
  bool autoSize_ = false;
  bool stretch_ = false;
  bool center_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
};

// ---------------------------------------------------------------------------
// TSplitter

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeSplitEvent = TEvent<void(TObject* Sender, int& NewSize, bool& Accept)>;

// A bar between aligned controls that the mouse moves to resize the control
// on its aligned side (its neighbour), no smaller than MinSize and leaving
// MinSize for the rest of the parent.
class TSplitter : public TGraphicControl {
  KL_CLASS_EXTERN(TSplitter, TGraphicControl)
 public:
  explicit TSplitter(TComponent* AOwner);
  ~TSplitter() override;

  int MinSize() const { return minSize_; }
  void SetMinSize(int Value) { minSize_ = Value < 1 ? 1 : Value; }
  TResizeStyle ResizeStyle() const { return resizeStyle_; }
  void SetResizeStyle(TResizeStyle Value) { resizeStyle_ = Value; }
  bool Beveled() const { return beveled_; }
  void SetBeveled(bool Value);
  // The control the splitter resizes (nil while no drag runs).
  TControl* Neighbour() const { return control_; }
  void RequestAlign() override;

  TCanResizeSplitEvent OnCanResize;
  TNotifyEvent OnMoved;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  virtual bool DoCanResize(int& NewSize);
  // The aligned control on the splitter's aligned side, or nil.
  TControl* FindControl();

 private:
  void CalcSplitSize(int X, int Y, int& NewSize, int& Split);
  void UpdateControlSize();
  void DrawLine();
  void StopSizing();
  void UpdateCursor();

  TControl* control_ = nullptr;
  TPoint downPos_;
  int minSize_ = 30;
  int maxSize_ = 0;
  int newSize_ = 0;
  int oldSize_ = -1;
  int split_ = 0;
  TResizeStyle resizeStyle_ = rsPattern;
  bool beveled_ = false;
  HDC lineDC_ = nullptr;
  bool lineVisible_ = false;
  HBRUSH brush_ = nullptr;
};
