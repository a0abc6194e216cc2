/*
 * Hidden columns are listed as header-like items in a small tool window, and a drag out of that
 * list becomes the grid's own drag and drop. The list finds its controller, view and painter by
 * walking up from its owner form, and each step gives null when a link is absent. A press
 * remembers an item index and position, a later move hands them over as a hit test, and the site
 * runs the drag from there. A timer ties the form's visibility to the application and the site,
 * and ends customization when the site is no longer showing.
 */
#include "kxGridTableCustomizationForm.h"

#include "kxFinally.h"
#include "kxGridConsts.h"
#include "kxGridSite.h"
#include "kxLookAndFeelPainters.h"

namespace {

// The height of "Qq" in AFont, measured where no window needs to exist yet.
int TextHeightOf(TFont* AFont) {
  TkxScreenCanvas* canvas = Create<TkxScreenCanvas>();
  // Runs after the return value is computed, and also when measuring throws, so the canvas cannot
  // leak.
  TkxFinally free([canvas] { canvas->Free(); });
  return canvas->MeasureFontHeight(AFont);
}

}  // namespace

// ---------------------------------------------------------------------------
// Items list box

TkxCustomGridTableItemsListBox::TkxCustomGridTableItemsListBox(TComponent* AOwner)
    : TListBox(AOwner) {
  SetStyle(lbOwnerDrawFixed);
  // Sorting makes an item's index differ from the column's index in the view, so the column is
  // stored as the item's object and looked up there.
  SetSorted(true);
  SetColor(clBtnFace);
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  // A null painter or a thin border gives bsNone, which turns DrawsOwnEdge on and makes WndProc
  // reserve and draw the edge. The painter is reachable this early because the owner is set by the
  // base constructor and the form has its controller before it creates the list.
  SetBorderStyle(painter && painter->BorderWidth() > 1 ? bsSingle : bsNone);
  gridCanvas_ = Create<TkxCanvas>(Canvas());
}

TkxCustomGridTableItemsListBox::~TkxCustomGridTableItemsListBox() { FreeAndNil(gridCanvas_); }

// Only the height is renewed here, since it depends on the font and the painter. A descendant
// calls this first and then fills the items.
void TkxCustomGridTableItemsListBox::RefreshItems() { SetItemHeight(CalculateItemHeight()); }

TkxGridTableCustomizationForm* TkxCustomGridTableItemsListBox::Form() const {
  return dynamic_cast<TkxGridTableCustomizationForm*>(Owner());
}

TkxGridTableController* TkxCustomGridTableItemsListBox::Controller() const {
  TkxGridTableCustomizationForm* form = Form();
  return form ? form->Controller() : nullptr;
}

TkxGridTableView* TkxCustomGridTableItemsListBox::GridView() const {
  TkxGridTableController* c = Controller();
  return c ? c->GridView() : nullptr;
}

TkxCustomLookAndFeelPainterClass TkxCustomGridTableItemsListBox::LookAndFeelPainter() const {
  TkxGridTableView* view = GridView();
  return view ? view->GetLookAndFeelPainter() : nullptr;
}

void TkxCustomGridTableItemsListBox::PaintItem(TkxCanvas* ACanvas, int AIndex, const TRect& R,
                                               bool ASelected) {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  // An index out of range paints as a header without text instead of reading past the items.
  const AnsiString text = AIndex >= 0 && AIndex < Count() ? Items()->Get(AIndex) : AnsiString();
  if (!painter) {
    ACanvas->SetBrushColor(clBtnFace);
    ACanvas->FillRect(R);
    return;
  }
  // The inset matches CalculateItemHeight: with an edge width of 1 it is 3 on each side, and the
  // height adds 2 * 1 + 4 = 6. The text keeps exactly its measured height, so the two formulas
  // must change together.
  const int inset = painter->HeaderEdgeWidth() + 2;
  TRect textRect = R;
  InflateRect(textRect, -inset, -inset);
  TkxTextAlignment alignment;
  alignment.Horz = taLeftJustify;
  alignment.Vert = vaCenter;
  TkxGridTableView* view = GridView();
  alignment.ShowEndEllipsis = view && view->GetOptionsView()->HeaderEndEllipsis();
  painter->PaintHeaderCell(ACanvas, R, textRect, {}, kxAllBorders,
                           ASelected ? kxbsPressed : kxbsNormal, alignment, text, Font(), clBtnText,
                           clBtnFace);
  if (ASelected) painter->PaintHeaderPressedOverlay(ACanvas, R);
}

int TkxCustomGridTableItemsListBox::CalculateItemHeight() {
  TkxCustomLookAndFeelPainterClass painter = LookAndFeelPainter();
  return TextHeightOf(Font()) + 2 * (painter ? painter->HeaderEdgeWidth() : 0) + 4;
}

void TkxCustomGridTableItemsListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // The list draws the focus rectangle over the item itself.
  PaintItem(gridCanvas_, Index, Rect, State.Contains(odSelected));
}

void TkxCustomGridTableItemsListBox::CreateParams(TCreateParams& Params) {
  TListBox::CreateParams(Params);
  // Each header spans the full width, so a change of width has to repaint whole items and not just
  // the uncovered strip.
  Params.WindowClass.style |= CS_HREDRAW;
}

void TkxCustomGridTableItemsListBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      // The base handles the message first, and the case then returns instead of breaking, or the
      // call at the end would handle it twice.
      TListBox::WndProc(Message);
      // One pixel on every side for the edge.
      if (DrawsOwnEdge()) {
        // LParam points to a RECT or to NCCALCSIZE_PARAMS, depending on WParam. The latter begins
        // with the new window rectangle, so this cast reaches the right one in both cases.
        auto* r = reinterpret_cast<RECT*>(Message.LParam);
        InflateRect(r, -1, -1);
      }
      return;
    case WM_NCPAINT:
      TListBox::WndProc(Message);
      if (DrawsOwnEdge() && HandleAllocated()) {
        HDC dc = GetWindowDC(WindowHandle());
        RECT r;
        GetWindowRect(WindowHandle(), &r);
        // A window DC has its origin at the window's corner while GetWindowRect answers in screen
        // coordinates: 300,200 to 500,400 becomes 0,0 to 200,200.
        OffsetRect(&r, -r.left, -r.top);
        DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
        ReleaseDC(WindowHandle(), dc);
      }
      return;
    case WM_CANCELMODE:
      draggingItemIndex_ = -1;
      break;
  }
  TListBox::WndProc(Message);
}

void TkxCustomGridTableItemsListBox::KeyDown(WORD& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE)
    if (TkxGridTableController* c = Controller())
      if (TkxControl* site = c->Site()) site->FinishDragAndDrop(false);
  TListBox::KeyDown(Key, Shift);
}

void TkxCustomGridTableItemsListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X,
                                               int Y) {
  TListBox::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  mouseDownPos_ = TPoint(X, Y);
  // With true, a point below the last item gives -1, so a press on the empty part of the list
  // never starts a drag.
  draggingItemIndex_ = ItemAtPos(mouseDownPos_, true);
}

void TkxCustomGridTableItemsListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TListBox::MouseMove(Shift, X, Y);
  if (draggingItemIndex_ == -1) return;
  const TPoint p(X, Y);
  // Either condition is enough. A press on the last pixel row of an item starts the drag after one
  // pixel down into the next item, though that is within the threshold.
  if (!IsWithinDragThreshold(mouseDownPos_, p) || ItemAtPos(p, true) != draggingItemIndex_)
    BeginDragging();
}

void TkxCustomGridTableItemsListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  draggingItemIndex_ = -1;
  TListBox::MouseUp(Button, Shift, X, Y);
}

void TkxCustomGridTableItemsListBox::BeginDragging() {
  TkxGridTableController* c = Controller();
  TkxControl* site = c ? c->Site() : nullptr;
  // The hit test has to be made before the index is reset below, because CreateHitTest reads
  // DraggingItemIndex.
  TkxCustomGridHitTest* test = site ? CreateHitTest() : nullptr;
  // The press is forgotten whatever follows.
  draggingItemIndex_ = -1;
  TkxDragAndDropObjectClass objectClass = test ? test->DragAndDropObjectClass() : nullptr;
  if (!objectClass || !site->HandleAllocated()) return;
  // The drag starts from where the button went down, not from where the mouse is now. The point
  // goes through screen coordinates because the list and the site are different windows.
  const TPoint p = site->ScreenToClient(ClientToScreen(mouseDownPos_));
  test->SetPos(p);
  // A drag still running is ended before the object class changes. The object is then fetched for
  // the new class and gets its controller and start point before the site begins.
  site->FinishDragAndDrop(false);
  c->SetDragAndDropObjectClass(objectClass);
  TkxCustomGridDragAndDropObject* object = c->GetDragAndDropObject();
  if (!object) return;
  object->SetController(c);
  object->Init(p, test);
  site->BeginDragAndDrop();
}

// ---------------------------------------------------------------------------
// Columns list box

TkxCustomGridHitTest* TkxGridTableColumnsListBox::CreateHitTest() {
  // The index was taken at the press and the list may have been rebuilt since, so it is checked
  // against the current count.
  const int index = DraggingItemIndex();
  auto* column = index >= 0 && index < Count()
                     ? dynamic_cast<TkxGridColumn*>(Items()->Objects(index))
                     : nullptr;
  if (!column) return nullptr;
  // The point is a placeholder: BeginDragging sets the real one with SetPos once it has converted
  // the press position.
  auto* test = TkxCustomGridHitTest::Instance<TkxGridColumnHeaderHitTest>(TPoint(0, 0));
  test->ViewInfo = nullptr;
  test->GridView = GridView();
  test->Column = column;
  test->ColumnContainerKind = ccCustomizationForm;
  return test;
}

void TkxGridTableColumnsListBox::RefreshItems() {
  TkxCustomGridTableItemsListBox::RefreshItems();
  TStrings* items = Items();
  items->BeginUpdate();
  // EndUpdate also runs on the early return for a missing view, which leaves the list empty but
  // updating again.
  TkxFinally end([items] { items->EndUpdate(); });
  items->Clear();
  TkxGridTableView* view = GridView();
  if (!view) return;
  for (int i = 0; i < view->GetColumnCount(); ++i) {
    TkxGridColumn* column = view->GetColumn(i);
    if (!column->Hidden() && !column->Visible()) items->AddObject(column->Caption(), column);
  }
}

// ---------------------------------------------------------------------------
// The form

TkxGridTableCustomizationForm::TkxGridTableCustomizationForm(TComponent* AOwner) : TForm(AOwner) {}

// The form has no owner component, so it is freed through the controller or by closing with
// caFree.
TkxGridTableCustomizationForm::TkxGridTableCustomizationForm(TkxGridTableController* AController)
    : TForm(nullptr), controller_(AController) {}

// The order matters: the font decides the offsets, the offsets and the form's size decide the page
// control's bounds, and the controls are created last from all of these.
void TkxGridTableCustomizationForm::AfterConstruction() {
  TForm::AfterConstruction();
  SetCaption(LoadResourceStringText(&SkxGridCustomizationFormCaption));
  SetBorderStyle(bsSizeToolWin);
  SetBounds(0, 0, TkxGridTableController::CustomizationFormDefaultWidth,
            TkxGridTableController::CustomizationFormDefaultHeight);
  if (TkxGridTableView* view = GridView())
    if (TkxCustomGrid* grid = view->Grid()) Font()->Assign(grid->Font());
  CalculateConsts();
  CreateControls();
}

void TkxGridTableCustomizationForm::BeforeDestruction() {
  TForm::BeforeDestruction();
  // The timer goes first so that no tick can reach TimerHandler while the form is coming down.
  FreeAndNil(timer_);
  // Closed by the user: the controller forgets the form (it is already
  // being destroyed, so the controller does not free it again).
  if (controller_ && controller_->CustomizationForm() == this) controller_->SetCustomization(false);
}

void TkxGridTableCustomizationForm::CalculateConsts() {
  // Integer division: a text height of 13 gives an offset of 2 and a double offset of 4.
  offset_ = TextHeightOf(Font()) / 6;
  doubleOffset_ = 2 * offset_;
}

void TkxGridTableCustomizationForm::CreateControls() {
  pageControl_ = Create<TPageControl>(this);
  InitPageControl();
  columnsPage_ = Create<TTabSheet>(this);
  columnsPage_->SetPageControl(pageControl_);
  columnsPage_->SetCaption(LoadResourceStringText(&SkxGridCustomizationFormColumnsPageCaption));
  // A descendant may supply another list class, but the unchecked cast requires it to derive from
  // TkxCustomGridTableItemsListBox.
  columnsListBox_ =
      static_cast<TkxCustomGridTableItemsListBox*>(GetColumnsListBoxClass()->Create(this));
  columnsListBox_->SetParent(columnsPage_);
  columnsListBox_->SetBoundsRect(GetColumnsListBoxBounds());
  columnsListBox_->SetAlign(alClient);
  // RefreshData decides whether the tab is visible, and ActivateColumnsPage tests that, so they
  // run in this order.
  RefreshData();
  ActivateColumnsPage();
}

TRect TkxGridTableCustomizationForm::GetColumnsListBoxBounds() {
  return columnsPage_->ClientRect();
}

TComponentClass TkxGridTableCustomizationForm::GetColumnsListBoxClass() {
  return &TkxGridTableColumnsListBox::StaticClass();
}

TRect TkxGridTableCustomizationForm::GetContentBounds() { return ClientRect(); }

TRect TkxGridTableCustomizationForm::GetPageControlBounds() {
  TRect r = GetContentBounds();
  InflateRect(r, -offset_, -offset_);
  return r;
}

void TkxGridTableCustomizationForm::InitPageControl() {
  pageControl_->SetParent(this);
  pageControl_->SetBoundsRect(GetPageControlBounds());
  // Anchoring to all four sides keeps the margin of offset_ when the user resizes the window.
  pageControl_->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
}

void TkxGridTableCustomizationForm::RefreshData() {
  TkxGridTableView* view = GridView();
  // Without column moving the tab is hidden, yet the list below is still refreshed, so it is
  // current when the option comes back.
  if (columnsPage_ && view)
    columnsPage_->SetTabVisible(view->GetOptionsCustomize()->ColumnMoving());
  if (columnsListBox_) columnsListBox_->RefreshItems();
}

TkxGridTableView* TkxGridTableCustomizationForm::GridView() const {
  return controller_ ? controller_->GridView() : nullptr;
}

void TkxGridTableCustomizationForm::ActivateColumnsPage() {
  if (columnsPage_ && columnsPage_->TabVisible()) pageControl_->SetActivePage(columnsPage_);
}

void TkxGridTableCustomizationForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // A tool window of the grid: it stays above the grid's form.
  TkxControl* site = controller_ ? controller_->Site() : nullptr;
  if (site && site->HandleAllocated()) {
    Params.Style |= WS_POPUP;
    Params.WndParent = site->WindowHandle();
  }
}

void TkxGridTableCustomizationForm::DoShow() {
  TForm::DoShow();
  if (timer_) return;
  timer_ = Create<TTimer>(this);
  timer_->SetInterval(TimerInterval);
  timer_->OnTimer = TNotifyEvent(this, &TkxGridTableCustomizationForm::TimerHandler);
}

void TkxGridTableCustomizationForm::DoClose(TCloseAction& Action) {
  Action = caFree;
  TForm::DoClose(Action);
  // The base call may let a close handler change the action. A form that stays alive keeps its
  // timer.
  if (Action == caFree) FreeAndNil(timer_);
}

void TkxGridTableCustomizationForm::TimerHandler(TObject*) {
  // The form follows the application out of sight and back, without taking
  // the activation from the window the user works in.
  if (Application && IsIconic(Application->Handle())) {
    // ShowWindow hides the window behind the form's back, so Visible() stays true. The last step
    // of this handler relies on that difference to know that the window should be shown again.
    if (HandleAllocated() && IsWindowVisible(WindowHandle())) ShowWindow(WindowHandle(), SW_HIDE);
    // Leaving here keeps a minimized application from reaching the site test below, where a site
    // out of sight would end customization.
    return;
  }
  TkxControl* site = controller_ ? controller_->Site() : nullptr;
  if (!site || !site->HandleAllocated() || !IsWindowVisible(site->WindowHandle())) {
    // Frees this form.
    if (controller_) controller_->SetCustomization(false);
    // The form may already be gone, so no member can be touched after SetCustomization.
    return;
  }
  if (Visible() && HandleAllocated() && !IsWindowVisible(WindowHandle()))
    ShowWindow(WindowHandle(), SW_SHOWNOACTIVATE);
}

// ---------------------------------------------------------------------------
// The controller's side

TkxGridTableCustomizationFormClass TkxGridTableController::GetCustomizationFormClass() {
  return &TkxGridTableCustomizationForm::StaticClass();
}

void TkxGridTableController::RefreshCustomizationForm() {
  // The cast gives null both when no form is open and when the form is of another kind, and then
  // nothing happens.
  if (auto* form = dynamic_cast<TkxGridTableCustomizationForm*>(CustomizationForm()))
    form->RefreshData();
}

KL_CLASS_IMPL(TkxCustomGridTableItemsListBox)
KL_CLASS_IMPL(TkxGridTableColumnsListBox)
KL_CLASS_IMPL(TkxGridTableCustomizationForm)
