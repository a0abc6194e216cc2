#include "kxGridCellViewInfo.h"

TkxCustomGridCellViewInfo::~TkxCustomGridCellViewInfo() {
  // Neither the tracking nor a capture may outlive the cell.
  StopMouseTracking(this);
  if (TkxControl* control = GetControl())
    if (control->CaptureObject() == this) control->SetCaptureObject(nullptr);
}

long __stdcall TkxCustomGridCellViewInfo::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? 0 : E_NOINTERFACE;
}

bool TkxCustomGridCellViewInfo::GetInterface(const GUID& iid, void** obj) {
  return GetInterfaceOf<IkxMouseTrackingCaller, IkxMouseCaptureObject>(this, iid, obj) ||
         TObject::GetInterface(iid, obj);
}

void TkxCustomGridCellViewInfo::MouseLeave() {
  if (state_ == gcsSelected && !HasCapture()) SetState(gcsNone);
}

void TkxCustomGridCellViewInfo::SetState(TkxGridCellState Value) {
  BeforeStateChange();
  if (state_ == Value) return;
  state_ = Value;
  StateChanged();
}

void TkxCustomGridCellViewInfo::StateChanged() {
  if (InvalidateOnStateChange()) Invalidate();
  if (state_ == gcsNone)
    StopMouseTracking(this);
  else if (state_ == gcsSelected)
    if (TkxControl* control = GetControl()) StartMouseTracking(control, Bounds, this);
}

void TkxCustomGridCellViewInfo::CalculateContentBounds(TRect& R) {
  R = Bounds;
  R.Left += GetBorderWidthOfSide(bLeft);
  R.Top += GetBorderWidthOfSide(bTop);
  R.Right -= GetBorderWidthOfSide(bRight);
  R.Bottom -= GetBorderWidthOfSide(bBottom);
}

int TkxCustomGridCellViewInfo::GetBorderWidthOfSide(TkxBorder ASide) {
  return Borders.Contains(ASide) ? GetBorderWidth(ASide) : 0;
}

TRect TkxCustomGridCellViewInfo::GetContentBounds() {
  if (!contentBoundsValid_) {
    CalculateContentBounds(contentBounds_);
    contentBoundsValid_ = true;
  }
  return contentBounds_;
}

void TkxCustomGridCellViewInfo::GetBorderBounds(TkxBorder ASide, TRect& R) {
  R = GetContentBounds();
  switch (ASide) {
    case bLeft:
      R.Right = R.Left;
      R.Left -= GetBorderWidthOfSide(bLeft);
      break;
    case bTop:
      R.Bottom = R.Top;
      R.Top -= GetBorderWidthOfSide(bTop);
      break;
    case bRight:
      R.Left = R.Right;
      R.Right += GetBorderWidthOfSide(bRight);
      break;
    case bBottom:
      R.Top = R.Bottom;
      R.Bottom += GetBorderWidthOfSide(bBottom);
      break;
  }
  // The side strips reach into the corners the top and bottom borders leave.
  if (ASide == bLeft || ASide == bRight) {
    R.Top -= GetBorderWidthOfSide(bTop);
    R.Bottom += GetBorderWidthOfSide(bBottom);
  }
}

bool TkxCustomGridCellViewInfo::HasCapture() {
  TkxControl* control = GetControl();
  return control && control->CaptureObject() == this;
}

bool TkxCustomGridCellViewInfo::IsHitTestOfCell(TkxCustomGridHitTest* AHitTest) {
  TClass cls = GetHitTestClass();
  return AHitTest && cls && AHitTest->ClassType() == cls;
}

void TkxCustomGridCellViewInfo::Offset(int DX, int DY) {
  OffsetRect(Bounds, DX, DY);
  if (contentBoundsValid_) OffsetRect(contentBounds_, DX, DY);
}

void TkxCustomGridCellViewInfo::SetMouseCapture(bool Value) {
  TkxControl* control = GetControl();
  if (!control || Value == HasCapture()) return;
  control->SetCaptureObject(Value ? this : nullptr);
}

TkxCustomGridHitTest* TkxCustomGridCellViewInfo::GetHitTest(const TPoint& P) {
  TClass cls = GetHitTestClass();
  if (!cls || !Bounds.Contains(P)) return nullptr;
  TkxCustomGridHitTest* test = TkxCustomGridHitTest::Instance(cls, P);
  InitHitTest(test);
  return test;
}

void TkxCustomGridCellViewInfo::Invalidate() {
  if (TkxControl* control = GetControl()) control->InvalidateRect(Bounds, false);
}

bool TkxCustomGridCellViewInfo::MouseDown(TkxCustomGridHitTest*, TMouseButton AButton,
                                          TShiftState) {
  if (AButton != mbLeft || !IsPressable()) return false;
  if (IsPressedStateSticky()) {
    if (state_ == gcsSelected)
      SetState(gcsPressed);
    else if (state_ == gcsPressed)
      SetState(gcsSelected);
  } else {
    SetState(gcsPressed);
  }
  return true;
}

bool TkxCustomGridCellViewInfo::MouseMove(TkxCustomGridHitTest* AHitTest, TShiftState) {
  if (!IsPressable()) return false;
  if (IsPressedStateSticky()) {
    if (state_ == gcsPressed) return false;
    SetState(gcsSelected);
    return true;
  }
  if (IsHitTestOfCell(AHitTest) && AHitTest->ViewInfo == this)
    SetState(HasCapture() ? gcsPressed : gcsSelected);
  else
    SetState(HasCapture() ? gcsSelected : gcsNone);
  return true;
}

bool TkxCustomGridCellViewInfo::MouseUp(TkxCustomGridHitTest*, TMouseButton, TShiftState) {
  if (IsPressedStateSticky()) return false;
  const bool wasPressed = state_ == gcsPressed;
  SetState(gcsNone);
  if (wasPressed) Click();
  return wasPressed;
}

void TkxCustomGridCellViewInfo::DoCalculateParams() {
  Borders = GetBorders();
  GetText(Text);
  MultiLine = GetMultiLine();
  SetWidth(CalculateWidth());
}

void TkxCustomGridCellViewInfo::CheckCalculateParams() {
  if (paramsCalculated_ || calculatingParams_) return;
  calculatingParams_ = true;
  try {
    DoCalculateParams();
  } catch (...) {
    calculatingParams_ = false;
    paramsCalculated_ = true;
    throw;
  }
  calculatingParams_ = false;
  paramsCalculated_ = true;
}

void TkxCustomGridCellViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  CheckCalculateParams();
  if (AWidth == -1) AWidth = CalculateWidth();
  if (AHeight == -1) AHeight = CalculateHeight();
  Bounds = TRect(ALeft, ATop, ALeft + AWidth, ATop + AHeight);
  contentBoundsValid_ = false;
  AfterCalculateBounds(Bounds);
  IsCalculated = true;
}

void TkxCustomGridCellViewInfo::Recalculate() {
  ResetCalculated();
  CalculateRect(Bounds);
}
