#include "kxGridController.h"

TkxCustomGridView* TkxCustomGridDragAndDropObject::GridView() const {
  return controller_ ? controller_->GridView() : nullptr;
}

void TkxCustomGridDragAndDropObject::Init(const TPoint& P, TkxCustomGridHitTest* AHitTest) {
  (void)AHitTest;
  sourcePoint_ = P;
}

void TkxCustomGridDragAndDropObject::DragEnded(bool Accepted) {
  TkxDragAndDropObject::DragEnded(Accepted);
  if (Accepted && controller_) controller_->DesignerModified();
}

void TkxCustomGridController::AfterPaint() {
  if (IsDragging()) GetDragAndDropObject()->AfterPaint();
}

void TkxCustomGridController::BeforePaint() {
  if (IsDragging()) GetDragAndDropObject()->BeforePaint();
}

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
  SetDragAndDropObjectClass(cls);
  auto* object = GetDragAndDropObject();
  if (!object) return false;
  object->SetController(this);
  object->Init(P, test);
  return true;
}

void TkxCustomGridController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  (void)Button, (void)X, (void)Y;
  isDblClick_ = Shift.Contains(ssDouble);
}

TkxCustomGridHitTest* TkxCustomGridController::GetHitTest(const TPoint& P) {
  auto* test = TkxCustomGridHitTest::Instance<TkxGridViewNoneHitTest>(P);
  test->GridView = GridView();
  test->ViewInfo = nullptr;
  return test;
}

TkxCustomGridDragAndDropObject* TkxCustomGridController::GetDragAndDropObject() {
  TkxControl* site = Site();
  return site ? dynamic_cast<TkxCustomGridDragAndDropObject*>(site->DragAndDropObject()) : nullptr;
}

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
