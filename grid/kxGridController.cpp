/*
 * Turns mouse, cursor and drag input on a grid view into calls on the cell under the pointer, and
 * looks after the view's hint window, scroll bars and activation. The input methods get a hit test
 * for the point from the view info, then act on its cell, cursor or drag class; a cell that has
 * captured the mouse takes moves and releases instead. Window, capture and drag state are reached
 * through the view info's site, which may be null, so the helpers test for it.
 */
#include "kxGridController.h"

#include "kxGridCellViewInfo.h"
#include "kxGridSite.h"
#include "kxGridViewInfo.h"

TkxCustomGridView* TkxCustomGridDragAndDropObject::GridView() const {
  return controller_ ? controller_->GridView() : nullptr;
}

void TkxCustomGridDragAndDropObject::Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) {
  (void)AHitTest;
  sourcePoint_ = P;
}

void TkxCustomGridDragAndDropObject::DragEnded(bool Accepted) {
  TkxDragAndDropObject::DragEnded(Accepted);
  // DesignerModified checks for design mode itself, so an accepted drag in a running program marks
  // nothing.
  if (Accepted && controller_) controller_->DesignerModified();
}

// The mouse-tracking listener of the hint: leaving the tracked area hides it.
// The controller owns it, so its reference counting does nothing.
class TkxCustomGridController::THintTracker final : public IkxMouseTrackingCaller {
 public:
  explicit THintTracker(TkxCustomGridController* AController) : controller_(AController) {}
  long __stdcall QueryInterface(const TGUID&, void** obj) override {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  unsigned long __stdcall _AddRef() override { return 1; }
  unsigned long __stdcall _Release() override { return 1; }
  void MouseLeave() override { controller_->HideHint(); }

 private:
  TkxCustomGridController* controller_;
};

TkxCustomGridController::TkxCustomGridController(TkxCustomGridView* AGridView)
    : TkxGridViewHandler(AGridView), hintTracker_(std::make_unique<THintTracker>(this)) {}

// The tracker is a member and is freed after this body, so tracking has to be stopped here while
// it still exists.
TkxCustomGridController::~TkxCustomGridController() { DestroyHint(); }

THintWindowClass TkxCustomGridController::GetHintWindowClass() {
  return Application ? Application->HintWindowClass() : &THintWindow::StaticClass();
}

// A single line is never wrapped.
constexpr int kSingleLineHintWidth = 107374182;

// ATextBounds is in the site's client coordinates and the result is in screen coordinates. For a
// text of 100 by 16 at screen point 50, 40 and a border width of 1, grow is 3: the rectangle 50,
// 40, 150, 56 becomes 47, 37, 153, 59, and the last step brings the bottom to 55.
TRect TkxCustomGridController::CalculateHintRect(const TRect& ATextBounds, bool AIsMultiLine,
                                                 const AnsiString& AText) {
  TRect r = hintWindow_->CalcHintRect(AIsMultiLine ? ATextBounds.Width() : kSingleLineHintWidth,
                                      AText, nullptr);
  r.Right -= 6;
  r.Bottom -= 2;
  TPoint origin = ATextBounds.TopLeft();
  if (TkxControl* site = Site()) origin = site->ClientToScreen(origin);
  OffsetRect(r, origin.X, origin.Y);
  const int grow = hintWindow_->BorderWidth() + 2;
  InflateRect(r, grow, grow);
  TRect workArea;
  GetMonitorWorkArea(origin, workArea);
  // Right and bottom are corrected before left and top, so a hint too large for the screen keeps
  // its start visible. With a work area from 0 to 1000, a hint from 100 to 1300 first moves to
  // -200 to 1000 and then to 0 to 1200.
  if (r.Right > workArea.Right) OffsetRect(r, workArea.Right - r.Right, 0);
  if (r.Bottom > workArea.Bottom) OffsetRect(r, 0, workArea.Bottom - r.Bottom);
  if (r.Left < workArea.Left) OffsetRect(r, workArea.Left - r.Left, 0);
  if (r.Top < workArea.Top) OffsetRect(r, 0, workArea.Top - r.Top);
  r.Bottom -= 4;
  return r;
}

void TkxCustomGridController::ShowHint(const TRect& ATrackArea, const TRect& ATextBounds,
                                       TFont* AFont, bool AIsMultiLine, const AnsiString& AText) {
  if (hintWindow_) {
    // The same text at the same place leaves the hint as it is, so repeated mouse moves do not
    // show it anew. Otherwise the window is reused, and the old area is no longer tracked before
    // the new one starts.
    if (hintText_ == AText && hintTextBounds_ == ATextBounds) return;
    StopMouseTracking(hintTracker_.get());
  } else {
    hintWindow_ = static_cast<THintWindow*>(GetHintWindowClass()->Create(nullptr));
    if (Application) hintWindow_->SetColor(Application->HintColor());
  }
  hintTextBounds_ = ATextBounds;
  hintText_ = AText;
  // The font is set before CalculateHintRect measures the text in this window.
  if (AFont) hintWindow_->Font()->Assign(AFont);
  hintWindow_->ActivateHint(CalculateHintRect(ATextBounds, AIsMultiLine, AText), AText);
  StartMouseTracking(Site(), ATrackArea, hintTracker_.get());
}

void TkxCustomGridController::DestroyHint() {
  // Tracking ends before the window goes, so no MouseLeave arrives for a hint being destroyed. The
  // null left by FreeAndNil makes the next ShowHint create a new window.
  if (hintTracker_) StopMouseTracking(hintTracker_.get());
  FreeAndNil(hintWindow_);
  hintText_ = AnsiString();
}

void TkxCustomGridController::AfterPaint() {
  if (IsDragging()) GetDragAndDropObject()->AfterPaint();
}

void TkxCustomGridController::BeforePaint() {
  if (IsDragging()) GetDragAndDropObject()->BeforePaint();
}

// A hit test that is not tied to a view is accepted as well; only one that names another view is
// refused.
bool TkxCustomGridController::IsHitTestOfView(TkxCustomGridHitTest* AHitTest) {
  auto* viewTest = dynamic_cast<TkxCustomGridViewHitTest*>(AHitTest);
  return !viewTest || viewTest->GridView == GridView();
}

bool TkxCustomGridController::GetDesignHitTest(TkxCustomGridHitTest* AHitTest) {
  return AHitTest->DragAndDropObjectClass() != nullptr;
}

TCursor TkxCustomGridController::GetCursor(int X, int Y) {
  TkxCustomGridHitTest* test = GetHitTest(TPoint(X, Y));
  return IsHitTestOfView(test) ? test->Cursor() : TCursor(0);
}

bool TkxCustomGridController::StartDragAndDrop(const TPoint& P) {
  TkxCustomGridHitTest* test = GetHitTest(P);
  if (!IsHitTestOfView(test)) return false;
  TkxDragAndDropObjectClass cls = test->DragAndDropObjectClass();
  if (!cls || !Site()) return false;
  // The site has to know the class first, since GetDragAndDropObject takes the object from the
  // site. It gives null for a class outside the grid's own drag objects, and no drag starts. The
  // controller is set before Init, so that GridView() works inside it.
  SetDragAndDropObjectClass(cls);
  auto* object = GetDragAndDropObject();
  if (!object) return false;
  object->SetController(this);
  object->Init(P, test);
  return true;
}

void TkxCustomGridController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  isDblClick_ = Shift.Contains(ssDouble);
  TkxCustomGridHitTest* test = GetHitTest(TPoint(X, Y));
  if (test->ViewInfo) test->ViewInfo->MouseDown(test, Button, Shift);
}

void TkxCustomGridController::MouseMove(TShiftState Shift, int X, int Y) {
  TkxCustomGridHitTest* test = GetHitTest(TPoint(X, Y));
  // A capturing cell gets the moves even when the pointer has left it, while test still describes
  // what is under the pointer.
  if (TkxCustomGridCellViewInfo* cell = GetCaptureCell())
    cell->MouseMove(test, Shift);
  else if (test->ViewInfo)
    test->ViewInfo->MouseMove(test, Shift);
}

void TkxCustomGridController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TkxCustomGridHitTest* test = GetHitTest(TPoint(X, Y));
  TkxCustomGridCellViewInfo* cell = GetCaptureCell();
  if (!cell) cell = test->ViewInfo;
  if (cell) cell->MouseUp(test, Button, Shift);
}

TkxCustomGridCellViewInfo* TkxCustomGridController::GetCaptureCell() {
  TkxControl* site = Site();
  return site ? dynamic_cast<TkxCustomGridCellViewInfo*>(site->CaptureObject()) : nullptr;
}

TkxCustomGridViewInfo* TkxCustomGridController::ViewInfo() const {
  return dynamic_cast<TkxCustomGridViewInfo*>(GetViewInfo());
}

TkxControl* TkxCustomGridController::Site() {
  TkxCustomGridViewInfo* viewInfo = ViewInfo();
  return viewInfo ? viewInfo->Site() : nullptr;
}

// Gives a result even without a view info: a hit test with a null ViewInfo, on which the mouse
// methods do nothing.
TkxCustomGridHitTest* TkxCustomGridController::GetHitTest(const TPoint& P) {
  if (TkxCustomGridViewInfo* viewInfo = ViewInfo()) return viewInfo->GetHitTest(P);
  auto* test = TkxCustomGridHitTest::Instance<TkxGridViewNoneHitTest>(P);
  test->GridView = GridView();
  test->ViewInfo = nullptr;
  return test;
}

TkxCustomGridDragAndDropObject* TkxCustomGridController::GetDragAndDropObject() {
  TkxControl* site = Site();
  return site ? dynamic_cast<TkxCustomGridDragAndDropObject*>(site->DragAndDropObject()) : nullptr;
}

// The object is checked along with the state because the painting methods call it without a test
// of their own.
bool TkxCustomGridController::IsDragging() {
  TkxControl* site = Site();
  return site && site->DragAndDropState() == ddsInProcess && GetDragAndDropObject();
}

void TkxCustomGridController::SetDragAndDropObjectClass(TkxDragAndDropObjectClass AClass) {
  if (TkxControl* site = Site()) site->SetDragAndDropObjectClass(AClass);
}

void TkxCustomGridController::DesignerModified() {
  TkxCustomGrid* grid = GetControl();
  if (grid && grid->ComponentState().Contains(csDesigning)) MarkDesignerModified(grid);
}

void TkxCustomGridController::SetScrollBarInfo(TScrollBarKind AScrollBarKind, int AMin, int AMax,
                                               int AStep, int APage, int APos, bool AAllowShow,
                                               bool AAllowHide) {
  if (TkxControl* site = Site())
    site->SetScrollBarInfo(AScrollBarKind, AMin, AMax, AStep, APage, APos, AAllowShow, AAllowHide);
}

void TkxCustomGridController::UpdateScrollBars() {
  if (TkxControl* site = Site()) site->RefreshScrollBars();
}

bool TkxCustomGridController::IsFocusedControl() {
  TkxControl* site = Site();
  return site && site->IsFocusedControl();
}

void TkxCustomGridController::ControlFocusChanged() {
  if (TkxCustomGridViewInfo* viewInfo = ViewInfo()) viewInfo->ControlFocusChanged();
}

void TkxCustomGridController::ViewActivated() {
  TkxCustomGridView* view = GridView();
  view->UpdateTabStop(true);
  TkxCustomGridViewInfo* viewInfo = ViewInfo();
  // The site is brought up to date before the focus step below, which needs a site that can take
  // the focus. The focus moves there only if the grid already has it, so activating a view from
  // code takes nothing from other controls.
  if (viewInfo) viewInfo->UpdateSiteVisibility();
  TkxCustomGrid* grid = GetControl();
  TkxGridSite* site = viewInfo ? viewInfo->Site() : nullptr;
  if (grid && site && grid->IsFocusedControl() && site->CanFocusNow()) site->SetFocus();
  if (view->IsDetail())
    if (TkxCustomGridView* master = view->MasterGridView())
      if (auto* controller = dynamic_cast<TkxCustomGridController*>(master->Controller()))
        controller->DetailFocused(view);
}

void TkxCustomGridController::ViewDeactivated() {
  // Runs first, while the view still has its tab stop and its site is still in the window. A view
  // that is no longer visible then has its site taken out of its parent.
  BeforeDeactivate();
  TkxCustomGridView* view = GridView();
  view->UpdateTabStop(false);
  if (!view->GetVisible())
    if (TkxCustomGridViewInfo* viewInfo = ViewInfo())
      if (TkxGridSite* site = viewInfo->Site()) site->SetParent(nullptr);
}

KL_CLASS_IMPL(TkxCustomGridDragAndDropObject)
KL_CLASS_IMPL(TkxCustomGridController)
