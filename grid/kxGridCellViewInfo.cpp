/*
 * Calculates, draws and handles the mouse for one grid cell. Calculate reads the parameters once
 * through CheckCalculateParams, then sets Bounds, from which the content, text and border
 * rectangles follow. Mouse events go through SetState, whose StateChanged repaints the cell and
 * starts or stops tracking. Paint creates a short-lived painter that offers custom draw handlers
 * the cell first and draws whatever they leave. Params is shared by both sides: a handler's
 * colours pass through it and are put back afterwards. A handler may free the view during a paint;
 * EkxGridPaintEnded then unwinds it without touching the cell again.
 */
#include "kxGridCellViewInfo.h"

#include "kxGridViewGuard.h"
#include "kxGridViewInfo.h"
#include "kxValueTypes.h"

// Reached when the painter class is abstract or lacks the two-argument constructor; Ctor overrides
// this for the others.
TkxCustomGridCellPainter* TkxCustomGridCellPainterMeta::CreatePainter(
    TkxCanvas*, TkxCustomGridCellViewInfo*) const {
  AbstractError(ClassName().c_str());
}

// ---------------------------------------------------------------------------
// Cell

// A cell deleted without Free still stops its tracking; its control is known
// only while the cell is whole, so the capture is released in BeforeDestruction.
TkxCustomGridCellViewInfo::~TkxCustomGridCellViewInfo() {
  // Does nothing after BeforeDestruction, as released_ is set. Otherwise GetControl resolves here
  // to this class's own version, which returns nil, so just the tracking is stopped.
  ReleaseMouse();
  WipeText(Text);
}

void TkxCustomGridCellViewInfo::BeforeDestruction() {
  ReleaseMouse();
  TObject::BeforeDestruction();
}

// released_ is set before the outside calls, so a nested call returns at once. A capture held by
// another object is left alone.
void TkxCustomGridCellViewInfo::ReleaseMouse() {
  isDestroying_ = true;
  if (released_) return;
  released_ = true;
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
  // Under capture the hot look means the button is held with the mouse off the cell, so it stays
  // until MouseMove or MouseUp decides.
  if (state_ == gcsSelected && !HasCapture()) SetState(gcsNone);
}

void TkxCustomGridCellViewInfo::SetState(TkxGridCellState Value) {
  // The hook runs even when the state stays the same, and before the comparison, so a state it
  // sets itself is taken into account.
  BeforeStateChange();
  if (state_ == Value) return;
  state_ = Value;
  StateChanged();
}

// A change to gcsPressed leaves tracking as it was. Tracking gets Bounds as they are at this
// moment.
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
  // Calculate and ResetContentBounds drop the stored rectangle; Offset moves it along.
  if (!contentBoundsValid_) {
    CalculateContentBounds(contentBounds_);
    contentBoundsValid_ = true;
  }
  return contentBounds_;
}

// Works outwards from the content. With Bounds 0,0,100,20 and four borders of 1, the content is
// 1,1,99,19, the top strip 1,0,99,1 and the left strip 0,0,1,20. A side without a border gives an
// empty strip.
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
  // The class must match exactly; a hit test of a descendant class does not count.
  return AHitTest && cls && AHitTest->ClassType() == cls;
}

void TkxCustomGridCellViewInfo::Offset(int DX, int DY) {
  OffsetRect(Bounds, DX, DY);
  if (contentBoundsValid_) OffsetRect(contentBounds_, DX, DY);
}

void TkxCustomGridCellViewInfo::SetMouseCapture(bool Value) {
  TkxControl* control = GetControl();
  // Releasing a capture the cell does not hold stops here, so another object's capture survives.
  if (!control || Value == HasCapture()) return;
  control->SetCaptureObject(Value ? this : nullptr);
}

TkxCustomGridHitTest* TkxCustomGridCellViewInfo::GetHitTest(const TPoint& P) {
  TClass cls = GetHitTestClass();
  if (!cls || !Bounds.Contains(P)) return nullptr;
  TkxCustomGridHitTest* test = TkxCustomGridHitTest::Instance(cls, P);
  // Stores this cell in ViewInfo, which MouseMove compares to tell its own hits from those of a
  // like cell.
  InitHitTest(test);
  return test;
}

void TkxCustomGridCellViewInfo::Invalidate() {
  if (TkxControl* control = GetControl()) control->InvalidateRect(Bounds, false);
}

bool TkxCustomGridCellViewInfo::MouseDown(TkxCustomGridHitTest*, TMouseButton AButton,
                                          TShiftState) {
  if (AButton != mbLeft || !IsPressable()) return false;
  // A sticky cell toggles between hot and pressed. From gcsNone the press changes nothing, yet it
  // is still reported as handled.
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
  // Without sticking, position and capture decide: over the cell it is pressed with capture and
  // hot without; off the cell it is hot with capture and normal without.
  if (IsHitTestOfCell(AHitTest) && AHitTest->ViewInfo == this)
    SetState(HasCapture() ? gcsPressed : gcsSelected);
  else
    SetState(HasCapture() ? gcsSelected : gcsNone);
  return true;
}

bool TkxCustomGridCellViewInfo::MouseUp(TkxCustomGridHitTest*, TMouseButton, TShiftState) {
  if (IsPressedStateSticky()) return false;
  // Read before SetState clears it. A button released off the cell under capture finds gcsSelected
  // here, so no Click follows.
  const bool wasPressed = state_ == gcsPressed;
  SetState(gcsNone);
  if (wasPressed) Click();
  return wasPressed;
}

void TkxCustomGridCellViewInfo::DoCalculateParams() {
  AlignmentHorz = GetAlignmentHorz();
  AlignmentVert = GetAlignmentVert();
  GetViewParams(Params);
  Borders = GetBorders();
  CalculateText();
  // Must precede GetMultiLinePainting, whose default returns MultiLine.
  MultiLine = GetMultiLine();
  MultiLinePainting = GetMultiLinePainting();
  // Last, because a CalculateWidth that measures the text needs Text and Params.Font already read.
  SetWidth(CalculateWidth());
}

void TkxCustomGridCellViewInfo::CheckCalculateParams() {
  // The second flag stops recursion when a calculation asks for a size that checks the parameters
  // again; that inner caller sees them partly filled.
  if (paramsCalculated_ || calculatingParams_) return;
  calculatingParams_ = true;
  try {
    DoCalculateParams();
  } catch (const EkxGridPaintEnded&) {
    throw;  // a handler freed the view, this cell with it
  } catch (...) {
    calculatingParams_ = false;
    // Keeps the next Calculate or height request from raising again; ResetCalculated allows
    // another try.
    paramsCalculated_ = true;
    throw;
  }
  calculatingParams_ = false;
  paramsCalculated_ = true;
}

void TkxCustomGridCellViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  CheckCalculateParams();
  // Calculate(10, 5, -1, 20) with a calculated width of 80 gives Bounds 10,5,90,25.
  if (AWidth == -1) AWidth = CalculateWidth();
  if (AHeight == -1) AHeight = CalculateHeight();
  Bounds = TRect(ALeft, ATop, ALeft + AWidth, ATop + AHeight);
  contentBoundsValid_ = false;
  AfterCalculateBounds(Bounds);
  IsCalculated = true;
}

void TkxCustomGridCellViewInfo::CalculateText() {
  WipeText(Text);
  GetText(Text);
}

void TkxCustomGridCellViewInfo::Recalculate() {
  ResetCalculated();
  // CalculateRect turns Bounds into plain numbers before Calculate runs, so the old size outlasts
  // SetWidth in DoCalculateParams: a cell 100 wide stays 100 even if CalculateWidth says 80.
  CalculateRect(Bounds);
}

void TkxCustomGridCellViewInfo::ReadParamsFromCanvas(TkxCanvas* ACanvas) {
  Params.Color = ACanvas->Brush()->Color();
  Params.Font = ACanvas->Font();
  Params.TextColor = ACanvas->Font()->Color();
}

void TkxCustomGridCellViewInfo::WriteParamsToCanvas(TkxCanvas* ACanvas) {
  ACanvas->Brush()->SetColor(Params.Color);
  // The font goes first, since the text colour is set on whichever font the canvas then holds.
  if (Params.Font && Params.Font != ACanvas->Font()) ACanvas->SetFont(Params.Font);
  ACanvas->Font()->SetColor(Params.TextColor);
}

bool TkxCustomGridCellViewInfo::CustomDraw(TkxCanvas* ACanvas) {
  if (!HasCustomDraw()) return false;
  WriteParamsToCanvas(ACanvas);
  // Fetched before the handler runs, because the cell may be gone afterwards. The guard watches
  // the view and the item.
  TkxCustomGridView* view = GuardedView();
  TkxGridViewGuard guard(view, GuardedItem());
  const bool drawn = DoCustomDraw(ACanvas);
  // Must come before any further use of the cell. Without a view nothing is checked.
  if (view && !guard.Alive()) throw EkxGridPaintEnded();
  if (!drawn) ReadParamsFromCanvas(ACanvas);
  return drawn;
}

// Guarded like CustomDraw, but a true result replaces the background alone; DrawContent still
// draws the text.
bool TkxCustomGridCellViewInfo::CustomDrawBackground(TkxCanvas* ACanvas) {
  if (!HasCustomDrawBackground()) return false;
  WriteParamsToCanvas(ACanvas);
  TkxCustomGridView* view = GuardedView();
  TkxGridViewGuard guard(view, GuardedItem());
  const bool drawn = DoCustomDrawBackground(ACanvas);
  if (view && !guard.Alive()) throw EkxGridPaintEnded();
  if (!drawn) ReadParamsFromCanvas(ACanvas);
  return drawn;
}

TkxCustomGridCellPainterClass TkxCustomGridCellViewInfo::GetPainterClass() {
  return &TkxCustomGridCellPainter::StaticClass();
}

void TkxCustomGridCellViewInfo::GetTextAreaBounds(TRect& R) {
  R = GetContentBounds();
  // Two pixels a side, matching the 4 that TextAreaWidth, TextAreaHeight and GetCellHeight add.
  InflateRect(R, -2, -2);
}

int TkxCustomGridCellViewInfo::GetTextCellHeight(TkxCustomGridViewInfo* AGridViewInfo,
                                                 int AFontHeight) {
  CheckCalculateParams();
  // Wrapped text is measured at the current width of Bounds; a single line needs just the font
  // height. A text height of 13 gives 17 by the default GetCellHeight.
  const int textHeight = MultiLine ? TextHeight() : AGridViewInfo->GetFontHeight(Params.Font);
  return GetCellHeight(textHeight, AFontHeight);
}

int TkxCustomGridCellViewInfo::TextHeight() {
  TkxCanvas* canvas = GetCanvas();
  if (!canvas) return 0;
  if (Params.Font && Params.Font != canvas->Font()) canvas->SetFont(Params.Font);
  TRect r;
  GetTextAreaBounds(r);
  canvas->CalcTextBounds(Text, r, GetTextFlags(false));
  return r.Height();
}

int TkxCustomGridCellViewInfo::TextWidth() {
  TkxCanvas* canvas = GetCanvas();
  if (!canvas) return 0;
  if (Params.Font && Params.Font != canvas->Font()) canvas->SetFont(Params.Font);
  return canvas->TextWidth(Text);
}

int TkxCustomGridCellViewInfo::GetTextFlags(bool AForPainting) {
  // Indexed by enum value, so the entries must keep the order of TAlignment and TkxAlignmentVert.
  static constexpr int horz[] = {kxAlignLeft, kxAlignRight, kxAlignHorzCenter};
  static constexpr int vert[] = {kxAlignTop, kxAlignBottom, kxAlignVertCenter};
  int flags = horz[AlignmentHorz] | vert[AlignmentVert];
  if ((AForPainting && MultiLinePainting) || (!AForPainting && MultiLine))
    flags |= kxWordBreak;
  else
    flags |= kxSingleLine;
  if (GetShowEndEllipsis()) flags |= kxShowEndEllipsis;
  return flags;
}

void TkxCustomGridCellViewInfo::OffsetAndReset(int DX, int DY) {
  Offset(DX, DY);
  // Also ends tracking of the old rectangle. It follows Offset, so the repaint request covers the
  // new place.
  SetState(gcsNone);
  MouseLeave();
}

void TkxCustomGridCellViewInfo::Paint(TkxCanvas* ACanvas) {
  if (!GetVisible()) return;
  TkxCustomGridCellPainterClass painterClass = GetPainterClass();
  if (!painterClass) return;
  TkxCustomGridCellPainter* painter =
      painterClass->CreatePainter(ACanvas ? ACanvas : GetCanvas(), this);
  // Frees the painter on exceptions too, including EkxGridPaintEnded, when the cell itself may be
  // gone.
  struct TFree {
    TkxCustomGridCellPainter* p;
    ~TFree() { p->Free(); }
  } guard{painter};
  painter->Paint();
}

// ---------------------------------------------------------------------------
// Cell painter

bool TkxCustomGridCellPainter::CanPaint() { return canvas_->RectVisible(viewInfo_->Bounds); }

void TkxCustomGridCellPainter::Paint() {
  if (!CanPaint()) return;
  BeforePaint();
  DoPaint();
  AfterPaint();
  // Keeps later drawing on this canvas off the finished cell.
  if (ExcludeFromClipRect()) canvas_->ExcludeClipRect(viewInfo_->Bounds);
}

void TkxCustomGridCellPainter::DoPaint() {
  TkxViewParams saved;
  viewInfo_->SaveParams(saved);
  // A handler's colours last for this paint only.
  try {
    // A handler that returns false may have changed Params through the canvas, and DrawContent
    // then uses those values.
    if (!viewInfo_->CustomDraw(canvas_)) DrawContent();
  } catch (const EkxGridPaintEnded&) {
    throw;  // the cell may be gone
  } catch (...) {
    viewInfo_->RestoreParams(saved);
    throw;
  }
  viewInfo_->RestoreParams(saved);
  // Borders are drawn even when a handler drew the cell.
  DrawBorders();
}

void TkxCustomGridCellPainter::DrawContent() {
  if (!viewInfo_->CustomDrawBackground(canvas_)) DrawBackground();
  DrawText();
}

void TkxCustomGridCellPainter::DrawBackground() {
  const TRect r = viewInfo_->GetContentBounds();
  if (viewInfo_->HasBackgroundBitmap()) {
    DrawBackgroundBitmap(canvas_, r);
  } else {
    canvas_->Brush()->SetColor(viewInfo_->Params.Color);
    canvas_->FillRect(r);
  }
}

void TkxCustomGridCellPainter::DrawBackgroundBitmap(TkxCanvas* ACanvas, const TRect& R) {
  ACanvas->FillRect(R, viewInfo_->GetBackgroundBitmap());
}

void TkxCustomGridCellPainter::DrawText() {
  if (viewInfo_->Text.empty()) return;
  TRect r;
  viewInfo_->GetTextAreaBounds(r);
  if (TFont* font = viewInfo_->Params.Font; font && font != canvas_->Font()) canvas_->SetFont(font);
  canvas_->Font()->SetColor(viewInfo_->Params.TextColor);
  // A clear brush lets the background show behind the text; bsSolid is put back for the fills that
  // follow, such as the borders.
  canvas_->Brush()->SetStyle(bsClear);
  canvas_->DrawText(viewInfo_->Text, r, viewInfo_->GetTextFlags(true));
  canvas_->Brush()->SetStyle(bsSolid);
}

void TkxCustomGridCellPainter::DrawBorders() {
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom})
    if (viewInfo_->Borders.Contains(side)) DrawBorder(side);
}

void TkxCustomGridCellPainter::DrawBorder(TkxBorder ASide) {
  TRect r;
  viewInfo_->GetBorderBounds(ASide, r);
  canvas_->Brush()->SetColor(viewInfo_->GetBorderColor(ASide));
  canvas_->FillRect(r);
}

KL_CLASS_IMPL(TkxCustomGridCellViewInfo)
KL_CLASS_IMPL(TkxCustomGridCellPainter)
