/*
 * Implements a timer, a container panel, and the graphic controls that draw bevels, shapes,
 * pictures and a draggable splitter bar. Setters store a value and then trigger what depends on
 * it: a restarted system timer, Invalidate for the look, Realign for the child area, or
 * RecreateWnd for a window style. The Paint methods read those fields afresh on each call. The
 * splitter also keeps state between mouse events: MouseDown picks the neighbour and sets the
 * limits, MouseMove and MouseUp work from them, and StopSizing clears the drag. Resizing can run
 * handlers that free the control, so PictureChanged and MouseUp hold a TLiveToken across it.
 */
#include "ExtCtrls.h"

#include "Forms.h"

inline constexpr const char* SNoTimers = "Not enough timers available";

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  // The window must exist before UpdateTimer, which does nothing without one. With the default
  // fields a new timer is already running at 1000 ms; until a handler is set its ticks do nothing.
  window_ = AllocateHWnd(TWndMethod(this, &TTimer::WndProc));
  UpdateTimer();
}

TTimer::~TTimer() {
  // Cleared first, so that a WM_TIMER arriving while the window is being taken down is dropped by
  // WndProc.
  enabled_ = false;
  if (window_) {
    KillTimer(window_, 1);
    DeallocateHWnd(window_);
  }
}

void TTimer::SetEnabled(bool Value) {
  // Setting the same value again must not reach UpdateTimer, which would start the running
  // interval from zero.
  if (enabled_ == Value) return;
  enabled_ = Value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
  if (interval_ == Value) return;
  interval_ = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  OnTimer = Value;
  // Restarts the count, so a new handler gets its first tick a full interval after it was set.
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (!window_) return;
  // Stops the old timer before deciding on a new one, so the same call serves to start, restart
  // and stop. With interval_ 0 or enabled_ false nothing is started again.
  KillTimer(window_, 1);
  if (interval_ != 0 && enabled_ && !SetTimer(window_, 1, interval_, nullptr))
    throw EOutOfMemory(SNoTimers);
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

void TTimer::WndProc(TMessage& Message) {
  if (Message.Msg != WM_TIMER) {
    Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  // A tick already queued when the timer stopped is dropped.
  if (!enabled_ || interval_ == 0) return;
  // An exception must not leave through the window procedure into the system's code that called
  // it, so it is reported here.
  try {
    Timer();
  } catch (...) {
    ApplicationHandleException(this);
  }
  // Nothing of this object is touched after Timer: it may be gone.
}

// ---------------------------------------------------------------------------
// TCustomPanel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  // csOpaque holds because Paint covers the whole client area: bevels and border at the edge, then
  // FillRect for the rest.
  SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                                csOpaque, csDoubleClicks, csReplicatable});
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (borderStyle_ == bsSingle) {
    // The edge depends on Ctl3D as well as on borderStyle_, which is why CMCtl3DChanged rebuilds
    // the window of a bordered panel.
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
  // Without these class styles a change of size does not make Windows invalidate the whole window.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::BevelsChanged() {
  // The bevels and the border decide the area AdjustClientRect leaves for aligned children, so
  // these are placed again before the repaint.
  Realign();
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
  bevelInner_ = Value;
  BevelsChanged();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
  bevelOuter_ = Value;
  BevelsChanged();
}

void TCustomPanel::SetBevelWidth(TBevelWidth Value) {
  bevelWidth_ = Value;
  BevelsChanged();
}

void TCustomPanel::SetBorderWidth(TBorderWidth Value) {
  borderWidth_ = Value;
  BevelsChanged();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  // The border is a style given at window creation, so a change costs a new window; an equal value
  // is turned away first.
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  RecreateWnd();
}

// Takes from each side what Paint draws there, so children do not cover the bevels. With a border
// of 4, a bevel width of 2 and both bevels on, the inset is 4 + 2 + 2 = 8, and a client area of
// 185 by 41 leaves 169 by 25.
void TCustomPanel::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  int inset = borderWidth_;
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  Rect.Left += inset;
  Rect.Top += inset;
  Rect.Right -= inset;
  Rect.Bottom -= inset;
}

// Outer bevel, the border in the panel's colour, inner bevel, then the caption
// centred vertically in what is left.
void TCustomPanel::Paint() {
  auto bevel = [this](TCanvas* c, TRect& r, TBevelCut cut) {
    TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    // Frame3D also shrinks r by the width drawn, so the calls in Paint nest from the outside in
    // and r ends as the free middle.
    Frame3D(c, r, top, bottom, bevelWidth_);
  };
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (bevelOuter_ != bvNone) bevel(c, r, bevelOuter_);
  // The same colour on both sides gives a flat band instead of a bevel.
  Frame3D(c, r, Color(), Color(), borderWidth_);
  if (bevelInner_ != bvNone) bevel(c, r, bevelInner_);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  AnsiString text = Caption();
  if (text.empty()) return;
  c->Brush()->SetStyle(bsClear);
  c->SetFont(Font());
  // A fixed sample letter keeps the caption's height the same whatever the text is. With r from 1
  // to 40 and h 13, the text starts at (1 + 40 - 13) / 2 = 14 and ends at 27.
  int h = c->TextHeight("W");
  RECT tr{r.Left, (r.Top + r.Bottom - h) / 2, r.Right, 0};
  tr.bottom = tr.top + h;
  // Indexed by alignment_, so the entries must stay in the order of TAlignment: left, right,
  // centre.
  static constexpr UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  HDC dc = c->Handle();
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &tr,
            DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE | alignments[alignment_]);
}

void TCustomPanel::CMTextChanged(TMessage& Message) {
  TCustomControl::CMTextChanged(Message);
  Invalidate();
}

void TCustomPanel::CMCtl3DChanged(TMessage& Message) {
  if (borderStyle_ == bsSingle) RecreateWnd();
  TCustomControl::CMCtl3DChanged(Message);
}

// ---------------------------------------------------------------------------
// TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(TControlStyle{csReplicatable});
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value) {
  if (shape_ == Value) return;
  shape_ = Value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  Invalidate();
}

// Lowered: shadow above and left, highlight below and right; raised the other way.
void TBevel::Paint() {
  TCanvas* c = Canvas();
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  TColor color1 = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor color2 = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  // The colours are captured by reference, so bsFrame can change color1 and color2 between two
  // calls and get boxes of a single colour.
  auto rect = [&](TRect r) {
    c->Pen()->SetColor(color1);
    c->Polyline({TPoint(r.Left, r.Bottom), TPoint(r.Left, r.Top), TPoint(r.Right, r.Top)});
    c->Pen()->SetColor(color2);
    c->Polyline({TPoint(r.Right, r.Top), TPoint(r.Right, r.Bottom), TPoint(r.Left, r.Bottom)});
  };
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    c->Pen()->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  int w = Width(), h = Height();
  switch (shape_) {
    case bsBox:
      rect(TRect(0, 0, w - 1, h - 1));
      break;
    case bsFrame: {
      // Two boxes one pixel apart give an etched frame. For bsLowered the box at (1, 1) is drawn
      // all in highlight, then the box at (0, 0) all in shadow, which wins where they cross.
      TColor first = color1;
      color1 = color2;
      rect(TRect(1, 1, w - 1, h - 1));
      color1 = color2 = first;
      rect(TRect(0, 0, w - 2, h - 2));
      break;
    }
    case bsTopLine:
      // LineTo leaves out its end point, so a line to w stops at the last column, w - 1.
      line(color1, 0, 0, w, 0);
      line(color2, 0, 1, w, 1);
      break;
    case bsBottomLine:
      // The pair takes the last two rows: with a height of 50 these are 48 and 49.
      line(color1, 0, h - 2, w, h - 2);
      line(color2, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(color1, 0, 0, 0, h);
      line(color2, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(color1, w - 2, 0, w - 2, h);
      line(color2, w - 1, 0, w - 1, h);
      break;
    case bsSpacer:
      break;
  }
}

// ---------------------------------------------------------------------------
// TShape

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(TControlStyle{csReplicatable});
  SetBounds(0, 0, 65, 65);
  brush_ = std::make_unique<TBrush>();
  brush_->SetColor(clWhite);
  // Brush and pen are handed out by pointer and can be changed from outside; the handler turns
  // such a change into a repaint. It is attached after the colour is set, so the default does not
  // fire it.
  brush_->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
  pen_ = std::make_unique<TPen>();
  pen_->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
}

TShape::~TShape() = default;

void TShape::StyleChanged(TObject* Sender) {
  (void)Sender;
  Invalidate();
}

void TShape::SetShape(TShapeType Value) {
  if (shape_ == Value) return;
  shape_ = Value;
  Invalidate();
}

// The pen's width lies inside the control; squares and circles are centred.
void TShape::Paint() {
  TCanvas* c = Canvas();
  c->SetPen(pen_.get());
  c->SetBrush(brush_.get());
  int penWidth = pen_->Width();
  // A pen straddles the outline it follows, so the figure moves in by half the pen. At 65 by 65
  // with a pen of 3, x is 1 and w is 63: the outline runs from 1 to 63 and the pen covers 0 to 64.
  int x = penWidth / 2, y = penWidth / 2;
  int w = Width() - penWidth + 1, h = Height() - penWidth + 1;
  // A pen of width 0 still draws one pixel, so it needs the same size as width 1; the formula
  // above gives one too many.
  if (penWidth == 0) {
    --w;
    --h;
  }
  // The shorter side sets the square or circle, and the rest is split evenly. At 65 by 41 with a
  // pen of 1, s is 41 and x becomes (65 - 41) / 2 = 12.
  int s = w < h ? w : h;
  if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (shape_) {
    case stRectangle:
    case stSquare:
      c->Rectangle(x, y, x + w, y + h);
      break;
    case stRoundRect:
    case stRoundSquare:
      c->RoundRect(x, y, x + w, y + h, s / 4, s / 4);
      break;
    case stEllipse:
    case stCircle:
      c->Ellipse(x, y, x + w, y + h);
      break;
  }
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csReplicatable});
  SetBounds(0, 0, 105, 105);
  picture_ = std::make_unique<TPicture>();
  picture_->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
}

TImage::~TImage() = default;

void TImage::SetAutoSize(bool Value) {
  autoSize_ = Value;
  // Switching on fits the control at once, even if it was on already; switching off leaves the
  // present size.
  if (Value) PictureChanged(this);
}

void TImage::SetStretch(bool Value) {
  if (stretch_ == Value) return;
  stretch_ = Value;
  PictureChanged(this);
}

void TImage::SetCenter(bool Value) {
  if (center_ == Value) return;
  center_ = Value;
  PictureChanged(this);
}

void TImage::SetProportional(bool Value) {
  if (proportional_ == Value) return;
  proportional_ = Value;
  PictureChanged(this);
}

void TImage::SetTransparent(bool Value) {
  if (transparent_ == Value) return;
  transparent_ = Value;
  PictureChanged(this);
}

TRect TImage::DestRect() {
  int w = picture_->Width(), h = picture_->Height();
  int cw = Width(), ch = Height();
  // Proportional without Stretch can only shrink a picture that is too big; a smaller one keeps
  // its own size. The test for w and h above 0 below guards the division.
  if (stretch_ || (proportional_ && (w > cw || h > ch))) {
    if (proportional_ && w > 0 && h > 0) {
      double xy = static_cast<double>(w) / h;
      // Tries the full width first and falls back to the full height when that would be too tall.
      // A picture of 200 by 100 in 105 by 105 has xy 2, and 105 / 2 fits, so it becomes 105 by 52;
      // centred, it starts at y = 26.
      if (cw / xy <= ch) {
        w = cw;
        h = static_cast<int>(cw / xy);
      } else {
        h = ch;
        w = static_cast<int>(ch * xy);
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r(0, 0, w, h);
  if (center_) {
    int dx = (cw - w) / 2, dy = (ch - h) / 2;
    r = TRect(dx, dy, dx + w, dy + h);
  }
  return r;
}

void TImage::Paint() {
  TGraphic* g = picture_->Graphic();
  if (g && !g->Empty()) Canvas()->StretchDraw(DestRect(), g);
}

// An opaque picture that covers the control lets the parent skip what is below.
void TImage::PictureChanged(TObject* Sender) {
  (void)Sender;
  // A picture without a size leaves the control's bounds alone, so an emptied image does not
  // collapse to nothing.
  if (autoSize_ && picture_->Width() > 0 && picture_->Height() > 0) {
    TLiveToken alive(this);
    SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
    if (!alive) return;
  }
  TControlStyle style = ControlStyle();
  if (TGraphic* g = picture_->Graphic()) {
    if (!Is<TMetafile>(g) && !Is<TIcon>(g)) g->SetTransparent(transparent_);
    // Compared after the automatic sizing above, so the test sees the bounds the control has now.
    if (!g->Transparent() &&
        (stretch_ || (picture_->Width() >= Width() && picture_->Height() >= Height())))
      style.Include(csOpaque);
    else
      style.Exclude(csOpaque);
  } else {
    style.Exclude(csOpaque);
  }
  SetControlStyle(style);
  Invalidate();
}

// ---------------------------------------------------------------------------
// TSplitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetColor(clBtnFace);
  parentColor_ = true;
  UpdateCursor();
}

TSplitter::~TSplitter() {
  // Covers a splitter freed in the middle of a drag, when StopSizing has not run.
  if (lineDC_) ReleaseDC(Parent() ? Parent()->WindowHandle() : nullptr, lineDC_);
  if (brush_) DeleteObject(brush_);
}

void TSplitter::UpdateCursor() {
  SetCursor(Align() == alTop || Align() == alBottom ? crVSplit : crHSplit);
}

void TSplitter::RequestAlign() {
  // A changed alignment can turn the bar from vertical to horizontal, so the cursor is chosen
  // again before the parent aligns.
  UpdateCursor();
  TGraphicControl::RequestAlign();
}

void TSplitter::SetBeveled(bool Value) {
  beveled_ = Value;
  Invalidate();
}

void TSplitter::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  if (beveled_) {
    // Centres a band three pixels wide in the bar. For a width of 7, Left becomes 7 / 2 - 1 = 2
    // and Right 5; a bar of 2 or less starts at 0.
    if (Align() == alLeft || Align() == alRight)
      r.Left = r.Right - 2 > 0 ? (r.Left + r.Right) / 2 - 1 : 0, r.Right = r.Left + 3;
    else
      r.Top = (r.Top + r.Bottom) / 2 - 1, r.Bottom = r.Top + 3;
    Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
  }
}

TControl* TSplitter::FindControl() {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  // The probe is a point just outside the bar on its aligned side. With alLeft and Left 100 it is
  // x = 99, and with alRight it is Left plus Width, the first column beyond the bar.
  TPoint p(Left(), Top());
  switch (Align()) {
    case alLeft:
      --p.X;
      break;
    case alRight:
      p.X += Width();
      break;
    case alTop:
      --p.Y;
      break;
    case alBottom:
      p.Y += Height();
      break;
    default:
      return nullptr;
  }
  bool leading = Align() == alLeft || Align() == alTop;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    TRect r = c->BoundsRect();
    // A control of no width or height is found on the splitter's side of it.
    if (r.Width() == 0) (leading ? r.Left : r.Right) += leading ? -1 : 1;
    // For alTop, a control of no height at y = 40 above a splitter at 40 is widened to 39..40, so
    // the probe at 39 hits it. This lets a collapsed neighbour be dragged open again.
    if (r.Height() == 0) (leading ? r.Top : r.Bottom) += leading ? -1 : 1;
    if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return c;
  }
  return nullptr;
}

bool TSplitter::DoCanResize(int& NewSize) {
  bool accept = true;
  // The handler may change NewSize or refuse it. The minimum is applied after it, so a handler
  // cannot go below minSize_.
  if (OnCanResize) OnCanResize(this, NewSize, accept);
  if (accept && NewSize <= minSize_) NewSize = minSize_;
  return accept;
}

void TSplitter::CalcSplitSize(int X, int Y, int& NewSize, int& Split) {
  bool horizontal = Align() == alLeft || Align() == alRight;
  // The coordinates are relative to the splitter. With rsUpdate the bar follows its neighbour, so
  // the distance is measured from the new place and added to the new size.
  Split = horizontal ? X - downPos_.X : Y - downPos_.Y;
  int s = 0;
  switch (Align()) {
    case alLeft:
      s = control_->Width() + Split;
      break;
    case alRight:
      s = control_->Width() - Split;
      break;
    case alTop:
      s = control_->Height() + Split;
      break;
    case alBottom:
      s = control_->Height() - Split;
      break;
    default:
      break;
  }
  // Split is corrected along with the size, so the drawn bar stops where the resizing does. With
  // alLeft, a width of 100, a minimum of 30 and Split -90, s is 10, NewSize 30 and Split -70. On
  // the right or bottom the sign turns, since moving away from the neighbour means a smaller
  // coordinate.
  NewSize = s;
  if (s < minSize_)
    NewSize = minSize_;
  else if (s > maxSize_)
    NewSize = maxSize_;
  if (s != NewSize)
    Split += (Align() == alRight || Align() == alBottom) ? s - NewSize : NewSize - s;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  control_ = FindControl();
  downPos_ = TPoint(X, Y);
  if (!control_) return;
  TWinControl* parent = Parent();
  bool horizontal = Align() == alLeft || Align() == alRight;
  // What the parent's other controls on the same axis leave, plus the neighbour's own size.
  maxSize_ = (horizontal ? parent->ClientWidth() : parent->ClientHeight()) - minSize_;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible()) continue;
    if (horizontal && (c->Align() == alLeft || c->Align() == alRight)) maxSize_ -= c->Width();
    if (!horizontal && (c->Align() == alTop || c->Align() == alBottom)) maxSize_ -= c->Height();
  }
  // The loop also took off the neighbour, so its size comes back here. With a client width of 400,
  // a minimum of 30, a neighbour of 100, a bar of 3 and a right panel of 80, the limit is 400 - 30
  // - 100 - 3 - 80 + 100 = 287.
  maxSize_ += horizontal ? control_->Width() : control_->Height();
  oldSize_ = horizontal ? control_->Width() : control_->Height();
  CalcSplitSize(X, Y, newSize_, split_);
  if (resizeStyle_ == rsLine || resizeStyle_ == rsPattern) {
    // Asked for without DCX_CLIPCHILDREN, so the bar can be drawn across the parent's child
    // windows.
    lineDC_ = GetDCEx(parent->Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (resizeStyle_ == rsPattern) {
      static const WORD pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
      HBITMAP bmp = CreateBitmap(8, 8, 1, 1, pattern);
      // The brush keeps its own copy of the pattern, so the bitmap can go at once.
      brush_ = CreatePatternBrush(bmp);
      DeleteObject(bmp);
    }
    DrawLine();
  }
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  // A set control_ is what marks a running drag.
  if (!control_) return;
  // The button went up elsewhere (the capture was lost): the drag ends where it stands.
  if (!Shift.Contains(ssLeft)) return StopSizing();
  int newSize = 0, split = 0;
  CalcSplitSize(X, Y, newSize, split);
  // A refused size leaves the last accepted line and size in force, and MouseUp will use those.
  if (!DoCanResize(newSize)) return;
  // DrawLine finds the old bar through split_, so it must be erased before split_ changes.
  if (lineVisible_) DrawLine();
  newSize_ = newSize;
  split_ = split;
  if (resizeStyle_ == rsUpdate) UpdateControlSize();
  if (lineDC_) DrawLine();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!control_) return;
  // The line goes before the neighbour moves; inverting afterwards would hit pixels that have been
  // painted anew.
  if (lineVisible_) DrawLine();
  // Resizing and OnMoved run foreign code that may free the splitter.
  TLiveToken alive(this);
  UpdateControlSize();
  if (alive) StopSizing();
}

// Resizes the neighbour; a control on the right or at the bottom keeps its far edge.
void TSplitter::UpdateControlSize() {
  if (newSize_ == oldSize_ || !control_) return;
  TWinControl* parent = Parent();
  switch (Align()) {
    case alLeft:
      control_->SetWidth(newSize_);
      break;
    case alTop:
      control_->SetHeight(newSize_);
      break;
    case alRight:
      // Alignment is held until both the position and the size are set. The far edge stays: Left
      // 300 and width 100 with a new size of 60 give Left 340, and the edge is still 400.
      parent->DisableAlign();
      control_->SetBounds(control_->Left() + control_->Width() - newSize_, control_->Top(),
                          newSize_, control_->Height());
      parent->EnableAlign();
      break;
    case alBottom:
      parent->DisableAlign();
      control_->SetBounds(control_->Left(), control_->Top() + control_->Height() - newSize_,
                          control_->Width(), newSize_);
      parent->EnableAlign();
      break;
    default:
      break;
  }
  // Recorded before OnMoved runs, so the same size is not applied and reported again by the next
  // event.
  oldSize_ = newSize_;
  parent->Update();
  if (OnMoved) OnMoved(this);
}

// The bar where the splitter would go, inverted on the parent (a second call removes it).
void TSplitter::DrawLine() {
  if (!lineDC_) return;
  // Flips on each call, so callers test it to erase a bar only when one is on the screen.
  lineVisible_ = !lineVisible_;
  TPoint p(Left(), Top());
  if (Align() == alLeft || Align() == alRight)
    p.X += split_;
  else
    p.Y += split_;
  HGDIOBJ old = brush_ ? SelectObject(lineDC_, brush_) : nullptr;
  PatBlt(lineDC_, p.X, p.Y, Width(), Height(), brush_ ? PATINVERT : DSTINVERT);
  if (old) SelectObject(lineDC_, old);
}

void TSplitter::StopSizing() {
  if (!control_) return;
  // Erasing needs the device context and the brush, so it comes before both are released.
  if (lineVisible_) DrawLine();
  control_ = nullptr;
  if (lineDC_) {
    ReleaseDC(Parent() ? Parent()->WindowHandle() : nullptr, lineDC_);
    lineDC_ = nullptr;
  }
  if (brush_) {
    DeleteObject(brush_);
    brush_ = nullptr;
  }
}

KL_CLASS_IMPL(TTimer)
KL_CLASS_IMPL(TCustomPanel)
KL_CLASS_IMPL(TPanel)
KL_CLASS_IMPL(TBevel)
KL_CLASS_IMPL(TShape)
KL_CLASS_IMPL(TImage)
KL_CLASS_IMPL(TSplitter)
