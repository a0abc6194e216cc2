/*
 * Shows the enabled visible tabs in a popup list and keeps the index of the tab chosen there. The
 * caller may store a tab to preselect, calls FillList, then ShowDialog, and reads ChosenTab after
 * the popup has closed. Keys and mouse in the list box end in Choose, which sets the current item
 * and calls OnSelect; that hook is CloseUp, which turns the item into a tab index and closes the
 * popup. Each item owns a small index object, since sorting and skipped tabs make its position
 * differ from the tab's.
 */
#include "kxPCGoDialog.h"

#include <algorithm>

#include "kxPCPainters.h"

namespace {

constexpr int kListWidth = 125;
constexpr int kMaxRows = 7;
constexpr int kBorder = 2;

}  // namespace

// ---------------------------------------------------------------------------
// TkxPCGoDialogListBox

TkxPCGoDialogListBox::TkxPCGoDialogListBox(TComponent* AOwner) : TkxCustomInnerListBox(AOwner) {
  SetBorderStyle(bsNone);
}

void TkxPCGoDialogListBox::Choose(int AItem) {
  // The item has to be current before the hook runs, because CloseUp reads the choice from
  // ItemIndex.
  SetItemIndex(AItem);
  if (OnSelect) OnSelect(this);
}

void TkxPCGoDialogListBox::KeyDown(WORD& Key, TShiftState Shift) {
  // The inherited handler can run code that destroys the list; the token tells whether this object
  // may still be used.
  TLiveToken alive(this);
  TkxCustomInnerListBox::KeyDown(Key, Shift);
  if (!alive) return;
  // Key is passed by reference and tested after the inherited call, so a key cleared there chooses
  // nothing.
  if (Key == VK_RETURN)
    Choose(ItemIndex());
  else if (Key == VK_ESCAPE)
    Choose(-1);
}

void TkxPCGoDialogListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomInnerListBox::MouseMove(Shift, X, Y);
  if (!alive || !HandleAllocated() || GetCapture() == Handle()) return;
  const int item = ItemAtPos(TPoint(X, Y), true);
  // Setting the index just on a change avoids needless updates while the pointer moves within one
  // item.
  if (item >= 0 && item != ItemIndex()) SetItemIndex(item);
}

void TkxPCGoDialogListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomInnerListBox::MouseUp(Button, Shift, X, Y);
  if (!alive || Button != mbLeft) return;
  const int item = ItemAtPos(TPoint(X, Y), true);
  // Releasing the button outside the items leaves the popup open.
  if (item < 0) return;
  // The capture is given up first because Choose closes the popup.
  ReleaseCapture();
  Choose(item);
}

// ---------------------------------------------------------------------------
// TkxPCGoDialogViewInfo

void TkxPCGoDialogViewInfo::InternalPaint(TkxCanvas* ACanvas) {
  const TRect r = Bounds;
  // The two nested one-pixel frames fill exactly the kBorder margin that UpdateViewInfo keeps
  // around the list.
  ACanvas->DrawSideFrame(r, cl3DLight, cl3DDkShadow);
  ACanvas->DrawSideFrame(TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), clBtnHighlight,
                         clBtnShadow);
}

// ---------------------------------------------------------------------------
// TkxPCGoDialog

TkxPCGoDialog::TkxPCGoDialog(TkxCustomTabControl* AControl)
    : TkxCustomPopupWindow(AControl), control_(AControl) {}

void TkxPCGoDialog::AfterConstruction() {
  TkxCustomPopupWindow::AfterConstruction();
  SetCaptureFocus(true);
  SetTopMost(true);
  // CalculateSize sets the size itself; the 101 below is a starting height until then.
  SetSizeToChildren(false);
  listBox_ = Create<TkxPCGoDialogListBox>(this);
  listBox_->SetParent(this);
  listBox_->LookAndFeel()->SetMasterLookAndFeel(control_->LookAndFeel());
  listBox_->OnSelect = TNotifyEvent(this, &TkxPCGoDialog::CloseUp);
  SetBounds(Left(), Top(), kListWidth, 101);
  UpdateViewInfo();
}

// The list box goes with the owned components: its items' objects first.
void TkxPCGoDialog::BeforeDestruction() {
  if (listBox_) {
    ClearList();
    // The hook and the master look are detached so that the list box can't reach into a dialog
    // that is being torn down.
    listBox_->OnSelect = TNotifyEvent();
    listBox_->LookAndFeel()->SetMasterLookAndFeel(nullptr);
  }
  TkxCustomPopupWindow::BeforeDestruction();
}

void TkxPCGoDialog::UpdateViewInfo() {
  TkxContainerViewInfo* vi = ViewInfo();
  // Resizing can happen while there is no view info yet.
  if (!vi) return;
  vi->Bounds = TRect(0, 0, ClientWidth(), ClientHeight());
  vi->ClientRect = TRect(kBorder, kBorder, vi->Bounds.Right - kBorder, vi->Bounds.Bottom - kBorder);
}

void TkxPCGoDialog::Resize() {
  TkxCustomPopupWindow::Resize();
  UpdateViewInfo();
}

void TkxPCGoDialog::ClearList() {
  TStrings* items = listBox_->Items();
  for (int i = 0; i < items->Count(); ++i) {
    TObject* o = items->Objects(i);
    // The item lets go of its object before the object is freed, so the list never holds a
    // dangling pointer.
    items->SetObjects(i, nullptr);
    if (o) o->Free();
  }
  items->Clear();
}

void TkxPCGoDialog::SetSorted(bool Value) { listBox_->SetSorted(Value); }

void TkxPCGoDialog::FillList() {
  ClearList();
  TStrings* items = listBox_->Items();
  TkxVisibleTabList* visible = control_->VisibleTabList();
  for (int i = 0; i < visible->Count(); ++i) {
    TkxTab* tab = visible->GetTab(i);
    if (tab->Enabled()) items->AddObject(tab->DisplayCaption(), Create<TkxTabIndex>(tab->Index()));
  }
  int selected = -1;
  // The search runs after all items are in, as a sorted list may move them, and compares tab
  // indexes. With tab 1 of 0 to 2 disabled, a stored 2 selects item 1.
  for (int i = 0; i < items->Count(); ++i)
    if (static_cast<TkxTabIndex*>(items->Objects(i))->Index == chosenTab_) selected = i;
  listBox_->SetItemIndex(selected);
  // Cleared so that closing the popup without a choice reads as none.
  chosenTab_ = -1;
}

void TkxPCGoDialog::ShowDialog() {
  const TkxTabPosition tp = control_->TabPosition();
  const TkxPCNavigatorPosition np = control_->NavigatorPosition();
  const bool horizontal = tp == tpTop || tp == tpBottom;
  const bool npLeft = np == npLeftTop || np == npLeftBottom;
  const bool npTop = np == npLeftTop || np == npRightTop;
  SetAlignHorz(tp == tpLeft || (horizontal && npLeft) ? 0 : 2);
  SetAlignVert(tp == tpTop ? 2 : tp == tpBottom ? 0 : (npTop ? 2 : 0));
  TRect go(0, 0, 0, 0);
  if (control_->Painter()) control_->Painter()->GetGoButtonBounds(go);
  SetOwnerBounds(go);
  SetOwnerBoundsControl(control_);
  listBox_->SetVisible(true);
  CalculateSize();
  Popup(listBox_);
}

void TkxPCGoDialog::CalculateSize() {
  TCanvas* canvas = listBox_->Canvas();
  canvas->SetFont(listBox_->Font());
  int n = 0, widest = 0;
  TkxVisibleTabList* visible = control_->VisibleTabList();
  // Counts and measures the same tabs that FillList adds; a different filter here would give a
  // height that doesn't match the list.
  for (int i = 0; i < visible->Count(); ++i) {
    TkxTab* tab = visible->GetTab(i);
    if (!tab->Enabled()) continue;
    ++n;
    widest = std::max(widest, canvas->TextWidth(tab->DisplayCaption()));
  }
  // A new window measures its items in the current font.
  if (listBox_->HandleAllocated())
    listBox_->RecreateWnd();
  else
    listBox_->HandleNeeded();
  int height = std::min(n, kMaxRows) * listBox_->ItemHeight();
  listBox_->SetHorizontalExtent(widest + 4);
  // Above seven items the vertical bar narrows the text room: with a 17-pixel bar 108 remain, so a
  // text of 110 also needs the horizontal bar, whose height is added.
  const int room = kListWidth - (n > kMaxRows ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  if (room < widest + 4) height += GetSystemMetrics(SM_CYHSCROLL);
  SetClientWidth(kListWidth + 2 * kBorder);
  SetClientHeight(height + 2 * kBorder);
  UpdateViewInfo();
  listBox_->SetBoundsRect(ViewInfo()->ClientRect);
}

void TkxPCGoDialog::CloseUp(TObject*) {
  const int item = listBox_->ItemIndex();
  // The index object belongs to the item, so its value is copied before the popup closes.
  chosenTab_ = item >= 0 ? static_cast<TkxTabIndex*>(listBox_->Items()->Objects(item))->Index : -1;
  ClosePopup(false);
}

KL_CLASS_IMPL(TkxTabIndex)
KL_CLASS_IMPL(TkxPCGoDialogListBox)
KL_CLASS_IMPL(TkxPCGoDialogViewInfo)
KL_CLASS_IMPL(TkxPCGoDialog)
