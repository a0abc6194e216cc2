/*
 * Joins a container, an inner list box and a data binding into one control. AfterConstruction
 * creates the binding and then the list, and most later methods rely on both. User input reaches
 * the inner list, which asks the binding through CanModify before a press or click may change the
 * selection; keys are checked in the container's KeyDown and KeyPress. DataChange selects the item
 * whose text equals the stored value, and UpdateData writes the selected text back, with DoExit
 * asking for the write when the focus leaves. The remaining code rounds the height to whole items.
 */
#include "kxListBox.h"

#include <algorithm>

#include "Forms.h"
#include "Messages.h"

namespace {

// The virtual key codes from Page Up to Down are contiguous: Page Up, Page Down, End, Home and the
// four arrows.
bool IsNavigationKey(WORD Key) { return Key >= VK_PRIOR && Key <= VK_DOWN; }

// The list-box message range that the container hands to its inner list box.
constexpr UINT kFirstListBoxMessage = 384;
constexpr UINT kLastListBoxMessage = 432;
static_assert(kFirstListBoxMessage == LB_ADDSTRING);

}  // namespace

// ---------------------------------------------------------------------------
// TkxInnerListBox

TkxListBox* TkxInnerListBox::ListBox() const { return dynamic_cast<TkxListBox*>(Container()); }

bool TkxInnerListBox::CanModify() {
  TkxListBox* lb = ListBox();
  // With no TkxListBox around it or no binding, the list may be changed freely.
  return !lb || !lb->DataBinding() || lb->DataBinding()->Modify();
}

void TkxInnerListBox::Click() {
  // A refused click is dropped whole, so the container does not see it either.
  if (CanModify()) TkxCustomInnerListBox::Click();
}

void TkxInnerListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  TkxListBox* lb = ListBox();
  // DoDrawItem returns false when no handler is assigned, and the default drawing then takes over.
  if (!lb || !lb->DoDrawItem(KxCanvas(), Index, Rect, State))
    TkxCustomInnerListBox::DrawItem(Index, Rect, State);
}

void TkxInnerListBox::MeasureItem(int Index, int& Height) {
  TkxListBox* lb = ListBox();
  if (lb && lb->OnMeasureItem)
    lb->OnMeasureItem(lb, Index, Height);
  else
    TkxCustomInnerListBox::MeasureItem(Index, Height);
}

bool TkxInnerListBox::ExecuteAction(TBasicAction* Action) {
  if (TkxCustomInnerListBox::ExecuteAction(Action)) return true;
  TkxListBox* lb = ListBox();
  return lb && lb->DataBinding() && lb->DataBinding()->ExecuteAction(Action);
}

bool TkxInnerListBox::UpdateAction(TBasicAction* Action) {
  if (TkxCustomInnerListBox::UpdateAction(Action)) return true;
  TkxListBox* lb = ListBox();
  return lb && lb->DataBinding() && lb->DataBinding()->UpdateAction(Action);
}

void TkxInnerListBox::WndProc(TMessage& Message) {
  if (Message.Msg == WM_LBUTTONDOWN && !CanModify()) {
    // The press focuses and is reported, but the selection stays.
    TLiveToken alive(this);
    if (TkxListBox* lb = ListBox(); lb && lb->CanFocus()) lb->SetFocus();
    if (!alive) return;
    // The native list does not get the message, which is what keeps the selection. MouseDown is
    // called directly so that the container still receives the press. The coordinates are signed
    // 16-bit values: 0xFFFF means -1, not 65535.
    MouseDown(mbLeft, KeysToShiftState(static_cast<WORD>(Message.WParam)),
              static_cast<short>(LOWORD(Message.LParam)),
              static_cast<short>(HIWORD(Message.LParam)));
    Message.Result = 0;
    return;
  }
  TkxCustomInnerListBox::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TkxListBox

TkxListBox::TkxListBox(TComponent* AOwner) : TkxContainer(AOwner) {}

// The binding and the inner list box come from the final class's class functions.
void TkxListBox::AfterConstruction() {
  // These steps wait until construction is over because the class functions are virtual, and a
  // call from the constructor would miss a descendant's override. The container is set before the
  // parent, so that messages sent while the list is placed can already find it.
  TkxContainer::AfterConstruction();
  dataBinding_ = GetDataBindingClass()->Create(this, this);
  dataBinding_->OnDataChange = TNotifyEvent(this, &TkxListBox::BindingDataChange);
  dataBinding_->OnDataSetChange = TNotifyEvent(this, &TkxListBox::BindingDataSetChange);
  dataBinding_->OnUpdateData = TNotifyEvent(this, &TkxListBox::BindingUpdateData);
  innerListBox_ = static_cast<TkxInnerListBox*>(GetInnerListBoxClass()->Create(this));
  innerListBox_->SetContainer(this);
  innerListBox_->SetBorderStyle(bsNone);
  innerListBox_->SetTabStop(false);
  innerListBox_->SetParent(this);
  SetInnerControl(innerListBox_);
  innerListBox_->LookAndFeel()->SetMasterLookAndFeel(Style()->LookAndFeel());
  SetBounds(Left(), Top(), 121, 97);
}

TkxListBox::~TkxListBox() {
  TkxInnerListBox* inner = innerListBox_;
  // The pointer is cleared before the list is freed, so that WndProc and the layout methods take
  // their path without a list if they run meanwhile. The binding goes last, since the inner list
  // may still ask it.
  innerListBox_ = nullptr;
  if (inner) inner->Free();
  FreeAndNil(dataBinding_);
}

void TkxListBox::SetItems(TStrings* Value) {
  innerListBox_->SetItems(Value);
  // The position of the stored value may differ in the new items, so the binding is told to look
  // again.
  dataBinding_->DataChanged();
}

void TkxListBox::SetColumns(int Value) {
  innerListBox_->SetColumns(Value);
  // Multi-column lists scroll sideways instead of down, so the overlay bars are matched to the
  // native ones again.
  innerListBox_->UpdateOverlayScrollBars();
}

void TkxListBox::SetScrollWidth(int Value) { innerListBox_->SetHorizontalExtent(Value); }

void TkxListBox::SetIntegralHeight(bool Value) {
  if (integralHeight_ == Value) return;
  integralHeight_ = Value;
  // The height is rounded at once when the option is turned on; turning it off leaves the height
  // as it is.
  if (IntegralHeightApplies()) SetHeight(GetIntegralHeight(Height()));
}

int TkxListBox::ItemAtPos(const TPoint& P, bool Existing) {
  return innerListBox_->ItemAtPos(TPoint(P.X - innerListBox_->Left(), P.Y - innerListBox_->Top()),
                                  Existing);
}

bool TkxListBox::DoDrawItem(TkxCanvas* ACanvas, int AIndex, const TRect& ARect,
                            TOwnerDrawState AState) {
  if (!OnDrawItem) return false;
  OnDrawItem(this, ACanvas, AIndex, ARect, AState);
  return true;
}

// ---------------------------------------------------------------------------
// Data

void TkxListBox::DataChange() {
  // A value that matches no item gives -1 from IndexOf, which clears the selection just as missing
  // data does.
  if (dataBinding_->IsDataAvailable())
    SetItemIndex(Items()->IndexOf(VarToStr(dataBinding_->GetStoredValue())));
  else
    SetItemIndex(-1);
}

void TkxListBox::UpdateData() {
  const int index = ItemIndex();
  dataBinding_->StoreValue(
      Variant(index >= 0 && index < Items()->Count() ? Items()->Get(index) : AnsiString()));
}

void TkxListBox::DoExit() {
  // exiting_ stops a second write if the focus moves again while UpdateDataSource runs.
  if (!IsContainerDestroying() && !exiting_ && dataBinding_) {
    exiting_ = true;
    try {
      dataBinding_->UpdateDataSource();
    } catch (...) {
      // The flag is cleared before SetFocus, so the next attempt to leave tries the write again.
      // The inherited DoExit is skipped on this path.
      exiting_ = false;
      // The value could not be written: the user stays in the list.
      if (CanFocus()) SetFocus();
      throw;
    }
    exiting_ = false;
  }
  TkxContainer::DoExit();
}

void TkxListBox::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TkxContainer::KeyDown(Key, Shift);
  // The binding is asked just for navigation keys. Setting Key to 0 makes the inner list's KeyDown
  // skip its own handling.
  if (alive && IsNavigationKey(Key) && !dataBinding_->Modify()) Key = 0;
}

void TkxListBox::KeyPress(char& Key) {
  TLiveToken alive(this);
  TkxContainer::KeyPress(Key);
  if (!alive) return;
  if (Key == VK_ESCAPE)
    dataBinding_->Reset();
  else if (static_cast<unsigned char>(Key) >= ' ' && !dataBinding_->Modify())
    Key = 0;
}

bool TkxListBox::ExecuteAction(TBasicAction* Action) {
  return TkxContainer::ExecuteAction(Action) || dataBinding_->ExecuteAction(Action);
}

bool TkxListBox::UpdateAction(TBasicAction* Action) {
  return TkxContainer::UpdateAction(Action) || dataBinding_->UpdateAction(Action);
}

void TkxListBox::WndProc(TMessage& Message) {
  // Callers can send list-box messages to the container's window and get the inner list's answer.
  if (Message.Msg >= kFirstListBoxMessage && Message.Msg <= kLastListBoxMessage && innerListBox_) {
    Message.Result =
        SendMessageA(innerListBox_->Handle(), Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  TLiveToken alive(this);
  TkxContainer::WndProc(Message);
  // The list reports a selection change to its parent. A selection made by key or mouse may have
  // scrolled it, so the bars are refreshed.
  if (alive && Message.Msg == WM_COMMAND && HIWORD(Message.WParam) == LBN_SELCHANGE &&
      innerListBox_)
    innerListBox_->UpdateOverlayScrollBars();
}

// ---------------------------------------------------------------------------
// Integral height

bool TkxListBox::IntegralHeightApplies() {
  // With these alignments the parent sets the height, and during loading the properties are not
  // all read yet.
  return integralHeight_ && innerListBox_ && Align() != alLeft && Align() != alRight &&
         Align() != alClient && !ComponentState().Contains(csLoading);
}

int TkxListBox::ItemHeightForIntegralHeight(int AIndex) {
  int height;
  switch (ListStyle()) {
    case lbStandard:
      height = GetScreenCanvas()->MeasureFontHeight(innerListBox_->Font());
      break;
    case lbOwnerDrawFixed:
      height = innerListBox_->ItemHeight();
      break;
    default:
      height = innerListBox_->ItemHeight();
      // Past the last item there is nothing to measure, so the list's general item height is used.
      if (AIndex < Items()->Count() && OnMeasureItem) OnMeasureItem(this, AIndex, height);
      break;
  }
  // A height below 1 would never reach the requested height.
  return std::max(height, 1);
}

int TkxListBox::GetIntegralHeight(int ARequestedHeight) {
  TRect extent;
  GetBorderExtent(extent);
  const TSize bar = GetSystemScrollBarSize();
  const int scrollWidth = ScrollWidth() > 0 ? ScrollWidth() + 4 : 0;
  const int count = Items()->Count();
  // The height of the first AItems items with the scroll bars they need.
  auto candidate = [&](int AItemsHeight, int AItems) {
    int h = extent.Top + extent.Bottom + AItemsHeight;
    int clientWidth = Width() - extent.Left - extent.Right;
    // If items remain below, the vertical bar takes width and may force a horizontal one. With 96
    // pixels inside, a bar of 17 and a scrollWidth of 80, 79 is too narrow and the height grows by
    // bar.cy.
    if (AItems < count) clientWidth -= bar.cx;
    if (clientWidth < scrollWidth) h += bar.cy;
    return h;
  };
  // Adds items until the height is met or passed, then falls back by one. With borders 2 + 2,
  // items of 16 and no horizontal bar, 97 gives 84 (five items), 100 stays 100, and 10 gives 20
  // since one item is the least. The count may run past the last item, so a taller box is rounded
  // too.
  int itemsHeight = 0, previous = 0;
  for (int i = 0;; ++i) {
    itemsHeight += ItemHeightForIntegralHeight(i);
    const int h = candidate(itemsHeight, i + 1);
    if (h == ARequestedHeight) return h;
    if (h > ARequestedHeight) return i == 0 ? h : candidate(previous, i);
    previous = itemsHeight;
  }
}

bool TkxListBox::CanResize(int& NewWidth, int& NewHeight) {
  const bool result = TkxContainer::CanResize(NewWidth, NewHeight);
  // Rounding comes after the container's own check, so it works on the height the container
  // accepted.
  if (result && IntegralHeightApplies()) NewHeight = GetIntegralHeight(NewHeight);
  return result;
}

void TkxListBox::SetInnerControlBounds() {
  if (!innerListBox_) return TkxContainer::SetInnerControlBounds();
  if (IntegralHeightApplies()) {
    const int h = GetIntegralHeight(Height());
    // A height that is already whole, such as 84 above, comes back unchanged and causes no further
    // move.
    if (h != Height()) MoveOwn(this, [&] { SetHeight(h); });
  }
  const TRect before = innerListBox_->BoundsRect();
  TkxContainer::SetInnerControlBounds();
  if (innerListBox_->BoundsRect() != before && innerListBox_->HandleAllocated()) {
    // Moves seen before the move would land on the wrong items.
    MSG msg;
    while (PeekMessageA(&msg, innerListBox_->Handle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
  }
}

KL_CLASS_IMPL(TkxInnerListBox)
KL_CLASS_IMPL(TkxListBox)
