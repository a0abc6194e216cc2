/*
 * Implements an editor that picks one item from a drop-down list. The properties hold the list
 * style, row count and handlers, and name the classes that make up the editor; the lookup data
 * measures and sizes the list box, and the popup window fits its frame around that. The editor
 * treats the lookup data's current key as the item index, compares it before and after a change
 * and raises a click only when it moved. Handlers may free the editor in the middle of a call, so
 * many methods hold a TLiveToken and test it before touching members again.
 */
#include "kxComboBox.h"

#include <algorithm>

#include "kxEditConsts.h"
#include "kxEditGuard.h"
#include "kxPopupEdit.h"
#include "kxScrollBar.h"
#include "kxVariants.h"

// ---------------------------------------------------------------------------
// TkxCustomComboBoxProperties

TkxCustomComboBoxProperties::TkxCustomComboBoxProperties(TPersistent* AOwner)
    : TkxCustomDropDownEditProperties(AOwner) {}

// The class getters here hand out pointers to static class objects, so a caller doesn't free what
// it gets. A descendant swaps in its own part by answering with another class.
TkxCustomEditViewDataClass TkxCustomComboBoxProperties::ClassGetViewDataClass() {
  return &TkxCustomComboBoxViewData::StaticClass();
}

TkxCustomEditClass TkxCustomComboBoxProperties::ClassGetContainerClass() {
  return &TkxComboBox::StaticClass();
}

TClass TkxCustomComboBoxProperties::GetLookupDataClass() {
  return &TkxComboBoxLookupData::StaticClass();
}

// The default branch also takes lsEditList, so the published default style gives esEdit. The
// result matters to InnerControlChanged, which matches typed text to an item without an open popup
// only for esEditList and esFixedList.
TkxEditEditingStyle TkxCustomComboBoxProperties::GetEditingStyle() {
  switch (dropDownListStyle_) {
    case lsEditFixedList:
      return esEditList;
    case lsFixedList:
      return esFixedList;
    default:
      return esEdit;
  }
}

TkxCustomEditPopupWindowClass TkxCustomComboBoxProperties::GetPopupWindowClass() {
  return &TkxComboBoxPopupWindow::StaticClass();
}

void TkxCustomComboBoxProperties::SetDropDownListStyle(TkxEditDropDownListStyle Value) {
  if (dropDownListStyle_ == Value) return;
  dropDownListStyle_ = Value;
  Changed();
}

// Values below 1 are dropped silently and the old count stays, so CalculateListSize can count on
// at least one row when the list has items. Changed is raised only for a real change.
void TkxCustomComboBoxProperties::SetDropDownRows(int Value) {
  if (Value < 1 || dropDownRows_ == Value) return;
  dropDownRows_ = Value;
  Changed();
}

void TkxCustomComboBoxProperties::SetItemHeight(int Value) {
  if (itemHeight_ == Value) return;
  itemHeight_ = Value;
  Changed();
}

// A source of another class goes straight to the base, which decides what can be taken from it.
// For a combo source, each setter may call Changed, so the copying runs inside one BeginUpdate
// block; the scope exit closes it even if a setter throws.
void TkxCustomComboBoxProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomComboBoxProperties*>(Source);
  if (!src) {
    TkxCustomDropDownEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  TkxCustomDropDownEditProperties::Assign(Source);
  SetDropDownListStyle(src->DropDownListStyle());
  SetDropDownRows(src->DropDownRows());
  SetItemHeight(src->ItemHeight());
  SetRevertable(src->Revertable());
  OnDrawItem = src->OnDrawItem;
  OnMeasureItem = src->OnMeasureItem;
}

// ---------------------------------------------------------------------------
// TkxComboBoxListBox

TkxComboBoxListBox::TkxComboBoxListBox(TComponent* AOwner) : TkxCustomEditListBox(AOwner) {}

// The editor is found through the owner: the list belongs to a popup window whose owner control is
// the combo. Null comes back when either link is of another type or absent, so callers test the
// result.
TkxCustomComboBox* TkxComboBoxListBox::ComboBox() const {
  auto* popup = dynamic_cast<TkxCustomEditPopupWindow*>(Owner());
  return popup ? dynamic_cast<TkxCustomComboBox*>(popup->OwnerControl()) : nullptr;
}

// The result tells the caller whether a handler painted the row; false leaves the painting to it.
bool TkxComboBoxListBox::DoDrawItem(int AIndex, const TRect& ARect, TOwnerDrawState AState) {
  TkxCustomComboBox* combo = ComboBox();
  if (!combo || !combo->ActiveProperties()->OnDrawItem) return false;
  combo->ActiveProperties()->OnDrawItem(combo, KxCanvas(), AIndex, ARect, AState);
  return true;
}

int TkxComboBoxListBox::GetHeightForRows(int ARowCount) {
  // A row's measuring handler may free the editor, and this list with it.
  TLiveToken alive(this);
  int height = 0;
  // The token is tested before each further row, so the loop stops after the handler that freed
  // the list. The partial sum is then returned without reading a member.
  for (int i = 0; i < ARowCount && alive; ++i) height += GetItemHeight(i);
  return height;
}

void TkxComboBoxListBox::GetItemText(int AIndex, AnsiString& AText) {
  TkxCustomComboBox* combo = ComboBox();
  if (combo && combo->GetLookupDataObject())
    combo->GetLookupDataObject()->GetItemText(AIndex, AText);
  else
    TkxCustomEditListBox::GetItemText(AIndex, AText);
}

// The base height is ItemHeight when it is at least 1, else the list's default. The measuring
// handler may then change it, but only for a real row: -1 asks for the common height without
// running user code.
int TkxComboBoxListBox::GetItemHeight(int AIndex) {
  TkxCustomComboBox* combo = ComboBox();
  TkxCustomComboBoxProperties* props = combo ? combo->ActiveProperties() : nullptr;
  int height = props && props->ItemHeight() >= 1 ? props->ItemHeight() : GetDefaultItemHeight();
  if (AIndex >= 0 && props && props->OnMeasureItem)
    props->OnMeasureItem(combo, AIndex, KxCanvas(), height);
  return height;
}

// Decides whether the list window must be made again to take up new row heights. With a measuring
// handler that happens on each refresh, as its answers can differ every time. Without one, it
// happens when the handler was just removed or the common height changed, say from 16 to 20. The
// first refresh has no earlier height to compare with, so only a handler counts then.
void TkxComboBoxListBox::RefreshItemHeights() {
  TkxCustomComboBox* combo = ComboBox();
  const bool assigned = combo && static_cast<bool>(combo->ActiveProperties()->OnMeasureItem);
  const int height = assigned ? 0 : GetItemHeight(-1);
  const bool recreate = firstHeightRefresh_ ? assigned
                                            : assigned || assigned != measureEventAssigned_ ||
                                                  height != lastItemHeight_;
  // Without a window there is nothing to recreate, yet the fields below are still updated.
  // Recreation may run handlers that free the list, and then those fields must not be written.
  if (recreate && HandleAllocated()) {
    ++heightRecreations_;
    TLiveToken alive(this);
    RecreateListWindow();
    if (!alive) return;
  }
  firstHeightRefresh_ = false;
  measureEventAssigned_ = assigned;
  if (!assigned) lastItemHeight_ = height;
}

// The flag goes up before the selection changes, so a mouse move caused by the change can't move
// the selection to the row under the cursor. MouseMove takes the flag down again.
void TkxComboBoxListBox::SelectItem(int AIndex) {
  if (TkxCustomComboBox* combo = ComboBox()) combo->SetSkipListMouseMove(true);
  TkxCustomEditListBox::SelectItem(AIndex);
}

void TkxComboBoxListBox::MeasureItem(int Index, int& Height) { Height = GetItemHeight(Index); }

// Swallows exactly one move per raised flag; the next one reaches the base and tracks the mouse as
// usual.
void TkxComboBoxListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TkxCustomComboBox* combo = ComboBox();
  if (combo && combo->SkipListMouseMove()) {
    combo->SetSkipListMouseMove(false);
    return;
  }
  TkxCustomEditListBox::MouseMove(Shift, X, Y);
}

// Releasing the left button over a row selects it and closes the popup with acceptance. A release
// below the last row gives -1 and leaves the popup open. The inherited call names
// TkxCustomInnerListBox, so handling in TkxCustomEditListBox is bypassed.
void TkxComboBoxListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomInnerListBox::MouseUp(Button, Shift, X, Y);
  if (!alive || Button != mbLeft || !HandleAllocated()) return;
  const int index = ItemAtPos(TPoint(X, Y), true);
  if (index == -1) return;
  // The capture is given up before selecting and closing, so the list doesn't hold the mouse while
  // its popup goes away.
  SetMouseCapture(false);
  SelectItem(index);
  if (!alive) return;
  if (TkxCustomComboBox* combo = ComboBox()) combo->CloseUp(true);
}

void TkxComboBoxListBox::Resize() {
  TkxCustomEditListBox::Resize();
  TkxCustomComboBox* combo = ComboBox();
  if (!combo || !combo->HasPopupWindow() || !HandleAllocated()) return;
  const LONG style = GetWindowLongA(Handle(), GWL_STYLE);
  if ((style & WS_VSCROLL) == 0 || (style & WS_HSCROLL) == 0) return;
  // The corner between the two bars is not part of either.
  const TRect corner = GetSizeGripRect();
  if (corner.IsEmpty()) return;
  RECT window{};
  GetWindowRect(Handle(), &window);
  // WM_NCPAINT expects its region in screen coordinates, hence the window's origin is added to the
  // corner. SendMessageA returns only after the painting, so the region can be deleted right after
  // it.
  HRGN region = CreateRectRgn(window.left + corner.Left, window.top + corner.Top,
                              window.left + corner.Right, window.top + corner.Bottom);
  SendMessageA(Handle(), WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
  DeleteObject(region);
}

// ---------------------------------------------------------------------------
// TkxComboBoxLookupData

TkxCustomComboBox* TkxComboBoxLookupData::ComboBox() const {
  return dynamic_cast<TkxCustomComboBox*>(Edit());
}

void TkxComboBoxLookupData::CreateList(TWinControl* AParent) {
  TkxCustomTextEditLookupData::CreateList(AParent);
  TkxComboBoxListBox* list = ComboList();
  TkxCustomComboBox* combo = ComboBox();
  if (list && combo && combo->PopupLookAndFeel())
    list->LookAndFeel()->SetMasterLookAndFeel(combo->PopupLookAndFeel());
}

// The height covers the smaller of the item count and DropDownRows, while the width is taken over
// all items, so scrolling doesn't reveal a wider one. With 20 items, 8 rows, a widest text of 100
// and 17 pixel bars, the width is 100 + 4 + 17 = 121. An AWidth of 110 is narrower than that, so
// the height grows by 17 for the horizontal bar. An AWidth of 0 means no limit.
void TkxComboBoxLookupData::CalculateListSize(int, int AWidth, TSize& ASize) {
  ASize = TSize(0, 0);
  TkxComboBoxListBox* list = ComboList();
  TkxCustomComboBox* combo = ComboBox();
  if (!list || !combo) return;
  const int count = GetItemCount();
  const int rows = combo->ActiveProperties()->DropDownRows();
  TLiveToken alive(this);
  // Measuring rows can run OnMeasureItem, which may free the editor; the lookup data's own token
  // is tested before going on.
  ASize.cy = list->GetHeightForRows(std::min(count, rows));
  if (!alive) return;
  TCanvas* canvas = list->Canvas();
  // The canvas must have the list's font before TextWidth, or the widths would belong to another
  // font.
  canvas->SetFont(list->Font());
  int widest = 0;
  AnsiString text;
  for (int i = 0; i < count; ++i) {
    GetItemText(i, text);
    widest = std::max(widest, canvas->TextWidth(text));
  }
  ASize.cx = widest + 4;
  list->SetHorizontalExtent(0);
  list->SetHorizontalExtent(ASize.cx);
  const TSize bars = GetSystemScrollBarSize();
  // The vertical bar is added after the scroll extent is set, since the extent covers only the
  // text. It has to come before the AWidth test, because the bar takes room from the text.
  if (count > rows) ASize.cx += bars.cx;
  if (AWidth > 0 && AWidth < ASize.cx) ASize.cy += bars.cy;
}

// Snaps the asked height to whole rows. With 16 pixel rows, no horizontal bar and an asked height
// of 70, a list now 64 high stays at 64 (four rows), while one now 80 high stays at 80 (five
// rows). If all rows fit with room to spare, the height shrinks to the rows. An empty list ends
// with height 0.
bool TkxComboBoxLookupData::SetListSize(TSize& ASize) {
  TkxComboBoxListBox* list = ComboList();
  if (!list) return true;
  if (ASize.cx == list->Width() && ASize.cy == list->Height()) return true;
  const TSize bars = GetSystemScrollBarSize();
  const int V = bars.cx, Hs = bars.cy;
  const int count = GetItemCount();
  const int extent = list->HorizontalExtent();
  // The height of rows 0..ALast with the bars they need at the asked width.
  auto candidateFor = [&](int ALast, int ARowsHeight, bool& AHorz) {
    // The vertical bar is needed only while rows remain below ALast, and it narrows the room for
    // text. That can bring in the horizontal bar, so both are worked out again for each candidate
    // row.
    const bool rowsRemain = ALast < count - 1;
    const int available = ASize.cx - (rowsRemain ? V : 0);
    AHorz = extent > available;
    return ARowsHeight + (AHorz ? Hs : 0);
  };
  int candidate = 0, taken = -1;
  bool horz = false;
  int total = 0;
  for (int i = 0; i < count; ++i) {
    const int before = total;
    total += list->GetItemHeight(i);
    bool h = false;
    const int c = candidateFor(i, total, h);
    if (c == ASize.cy) {
      candidate = c, taken = i, horz = h;
      break;
    }
    if (c > ASize.cy) {
      // The test for i > 0 keeps the first row visible even when the asked height is smaller than
      // that row.
      if (ASize.cy >= list->Height() && i > 0) {
        // Enlarging: the row that does not fit stays hidden.
        bool hb = false;
        candidate = candidateFor(i - 1, before, hb);
        taken = i - 1, horz = hb;
      } else {
        candidate = c, taken = i, horz = h;
      }
      break;
    }
    candidate = c, taken = i, horz = h;
  }
  ASize.cy = candidate;
  int minWidth = 0;
  if (taken < count - 1) minWidth += V;
  if (horz) minWidth += V;
  ASize.cx = std::max<LONG>(ASize.cx, minWidth);
  return true;
}

// ---------------------------------------------------------------------------
// TkxComboBoxPopupWindow

void TkxComboBoxPopupWindow::CalculateSize() {
  // The frame extent and the minimum size are fetched first, then the content size from the
  // editor, and the bounds are set once at the end.
  TkxCustomEditPopupWindowViewInfo* vi = GetViewInfo();
  vi->SizeGripCorner = 3;
  TkxCustomDropDownEdit* edit = GetEdit();
  const TRect anchor = edit ? edit->GetPopupAnchorRect() : OwnerBounds();
  SetOwnerBounds(anchor);
  TRect E;
  vi->GetClientExtent(E);
  TSize M;
  GetMinSize(M);
  TSize S(0, 0);
  TLiveToken alive(this);
  if (edit) edit->CalculatePopupSize(S);
  // CalculatePopupSize measures rows and so may run handlers that free this window.
  if (!alive) return;
  const bool userSized = Sizeable() && edit && edit->PopupSizeChanged();
  // The content area the user left, not the window's client area.
  const TRect content = vi->ClientRect;
  int width;
  // A size the user left wins; the frame is added back because only the content area was kept.
  // Otherwise, with automatic size, the window is at least as wide as the editor: content 121 with
  // a frame of 1 on each side gives 123 against an anchor of 100, but an anchor of 150 gives 150.
  if (userSized)
    width = content.Width() + E.Left + E.Right;
  else if (AutoSize())
    width = std::max<int>(E.Left + S.cx + E.Right, anchor.Width());
  else
    width = PopupWidth() > 0 ? PopupWidth() : anchor.Width();
  if (Sizeable() && MinWidth() > 0) width = std::max(width, MinWidth());
  int height;
  // A set PopupHeight counts only when the popup is sizeable or not automatically sized; in the
  // remaining case the height follows the rows.
  if (userSized)
    height = content.Height() + E.Top + E.Bottom;
  else if (PopupHeight() != 0 && (Sizeable() || !AutoSize()))
    height = PopupHeight();
  else
    height = S.cy + E.Top + E.Bottom;
  if (Sizeable() && MinHeight() > 0) height = std::max(height, MinHeight());
  // The window's own minimum is applied last, so it holds over every choice made above.
  SetBounds(Left(), Top(), std::max<int>(width, M.cx), std::max<int>(height, M.cy));
}

// ---------------------------------------------------------------------------
// TkxCustomComboBoxInnerEdit

void TkxCustomComboBoxInnerEdit::WndProc(TMessage& Message) {
  // The clicked state is dropped before the inherited handling, so releasing the button doesn't
  // raise a click of its own. The editor raises clicks for item changes instead.
  if (Message.Msg == WM_LBUTTONUP) SetControlState(ControlState().Exclude(csClicked));
  TkxCustomDropDownInnerEdit::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TkxCustomComboBox

TkxCustomComboBox::TkxCustomComboBox(TComponent* AOwner, bool AIsInplace)
    : TkxCustomDropDownEdit(AOwner, AIsInplace) {
  SetControlStyle(ControlStyle().Exclude(csClickEvents));
}

TkxCustomEditPropertiesClass TkxCustomComboBox::ClassGetPropertiesClass() {
  return &TkxComboBoxProperties::StaticClass();
}

// The lookup key is the item index itself. A Null or empty key, or no lookup data, gives -1 for no
// item.
int TkxCustomComboBox::ItemIndex() {
  if (!ILookupData()) return -1;
  const Variant key = ILookupData()->GetCurrentKey();
  return key.IsNull() || key.IsEmpty() ? -1 : static_cast<int>(key.AsInteger());
}

// Clicks are locked while the key is set, and the inner block releases the lock before Click is
// called. An AValue that leaves the index where it was raises no click and leaves the modified
// state alone.
void TkxCustomComboBox::SetItemIndex(int AValue) {
  if (!ILookupData()) return;
  const int before = ItemIndex();
  TLiveToken alive(this);
  {
    LockClick(true);
    TkxEditScopeExit unlock([this, &alive] {
      if (alive) LockClick(false);
    });
    ILookupData()->SetCurrentKey(Variant(AValue));
  }
  if (!alive || ItemIndex() == before) return;
  SetModified(false);
  Click();
}

void TkxCustomComboBox::ResetPopupHeight() {
  TkxCustomComboBoxProperties* props = ActiveProperties();
  auto* data = dynamic_cast<TkxCustomDropDownEditData*>(EditData());
  // An in-place sizeable editor keeps the height in its own edit data, so properties shared with
  // other cells stay as they are. Otherwise the height in the properties is cleared. In both
  // places 0 stands for no chosen height.
  if (IsInplace() && props->PopupSizeable()) {
    if (data) data->PopupHeight = 0;
  } else {
    props->SetPopupHeight(0);
  }
}

void TkxCustomComboBox::Activate(TkxCustomEditData*& AEditData) {
  TLiveToken alive(this);
  TkxCustomDropDownEdit::Activate(AEditData);
  // The base has to activate first, so the item index is matched to the text the editor now shows.
  if (alive && ILookupData()) ILookupData()->SynchronizeItemIndex();
}

// An empty list refuses to open; an editor without lookup data is not held back.
bool TkxCustomComboBox::CanDropDown() { return !ILookupData() || !ILookupData()->IsEmpty(); }

// Compares the lookup key from before the change with the one after it and raises one click if
// they differ. The lock keeps back clicks from the steps between, such as the synchronising, which
// would otherwise report the same change twice.
void TkxCustomComboBox::InnerControlChanged(TObject* Sender) {
  TLiveToken alive(this);
  const Variant prevKey = ILookupData() ? ILookupData()->GetCurrentKey() : Variant();
  {
    LockClick(true);
    TkxEditScopeExit unlock([this, &alive] {
      if (alive) LockClick(false);
    });
    TkxCustomDropDownEdit::InnerControlChanged(Sender);
    if (!alive) return;
    // Text set by the lookup already belongs to its key, so it isn't searched for again. Typing in
    // a plain esEdit editor with its popup closed leaves the key alone too.
    if (!LookupTextSet() && ILookupData()) {
      if (HasPopupWindow() || EditingStyle() == esEditList || EditingStyle() == esFixedList)
        ILookupData()->SynchronizeItemIndex();
    }
  }
  if (!alive || !ILookupData()) return;
  const Variant key = ILookupData()->GetCurrentKey();
  // The types are compared as well as the values, so going from no item (Null) to index 0 counts
  // as a change whatever VarEquals makes of the pair.
  if (VarType(key) != VarType(prevKey) || !VarEquals(key, prevKey)) DoClick();
}

// With Revertable set and the popup closed, a double click moves to the next item. Change events
// stay locked to the end of the method, including the early returns.
void TkxCustomComboBox::DblClick() {
  TLiveToken alive(this);
  TkxCustomDropDownEdit::DblClick();
  if (!alive) return;
  LockChangeEvents(true);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
  });
  if (HasPopupWindow() || !ActiveProperties()->Revertable() || !ILookupData()) return;
  const Variant prevKey = ILookupData()->GetCurrentKey();
  ILookupData()->Go(eldNext, true);
  if (!alive) return;
  const Variant key = ILookupData()->GetCurrentKey();
  if (VarType(key) == VarType(prevKey) && VarEquals(key, prevKey)) return;
  // The value is posted at once only if posting is possible, ImmediatePost is set and the
  // validation passes, in that order, so no validation runs when nothing would be posted. The flag
  // marks the post as coming from the lookup and is cleared afterwards.
  if (CanPostEditValue() && ActiveProperties()->ImmediatePost() && ValidateEdit(true)) {
    SetPostingFromLookup(true);
    TkxEditScopeExit clear([this, &alive] {
      if (alive) SetPostingFromLookup(false);
    });
    PostEditValue(false);
  }
}

void TkxCustomComboBox::CalculatePopupSize(TSize& ASize) {
  ASize = TSize(0, 0);
  TkxCustomEditPopupWindow* popup = PopupWindow();
  if (!popup || !ILookupData()) return;
  TkxCustomEditPopupWindowViewInfo* vi = popup->GetViewInfo();
  TRect E;
  vi->GetClientExtent(E);
  TRect R = GetPopupAnchorRect();
  // The anchor is relative to the parent, while monitor work areas are in screen coordinates, so
  // it is moved to the screen before the two are compared.
  if (Parent()) {
    const TPoint tl = Parent()->ClientToScreen(TPoint(R.Left, R.Top));
    R = TRect(tl.X, tl.Y, tl.X + R.Width(), tl.Y + R.Height());
  }
  TRect workAbove, workBelow;
  // The work area is looked up for the top and the bottom edge separately, as the editor may
  // straddle two monitors.
  GetMonitorWorkArea(TPoint(R.Left, R.Top), workAbove);
  GetMonitorWorkArea(TPoint(R.Left, R.Bottom), workBelow);
  int roomAbove = R.Top - workAbove.Top - E.Top - E.Bottom;
  if (vi->Shadow) roomAbove += 3;
  const int roomBelow = workBelow.Bottom - R.Bottom - E.Top - E.Bottom;
  const int maxHeight = std::max(roomAbove, roomBelow);
  TkxCustomComboBoxProperties* props = ActiveProperties();
  // The limit stays 0, meaning none, unless the popup has a fixed width. Then it is that width, or
  // the editor's if none is set, less the frame: 120 with a frame of 1 on each side leaves 118 for
  // the list.
  int widthLimit = 0;
  if (!props->PopupSizeable() && !props->PopupAutoSize())
    widthLimit = (props->PopupWidth() > 0 ? props->PopupWidth() : R.Width()) - E.Left - E.Right;
  ILookupData()->CalculateListSize(maxHeight, widthLimit, ASize);
}

void TkxCustomComboBox::SetupPopupWindow() {
  TkxCustomDropDownEdit::SetupPopupWindow();
  // A sizeable combo popup always has the panel with its grip.
  if (PopupWindow()) PopupWindow()->SetSysPanelStyle(ActiveProperties()->PopupSizeable());
}

void TkxCustomComboBox::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomDropDownEdit::MouseMove(Shift, X, Y);
  // The hand-over needs the editor to hold the mouse capture, that is, a press that began here,
  // along with an open popup and a list that has a window.
  if (!alive || !HandleAllocated() || ::GetCapture() != Handle() || !HasPopupWindow() ||
      !ILookupData())
    return;
  TWinControl* list = ILookupData()->GetList();
  if (!list || !list->HandleAllocated()) return;
  // A press on the editor dragged into the list hands the drag to the list.
  const TPoint P = ClientToScreen(TPoint(X, Y));
  TkxCustomEditPopupWindow* popup = PopupWindow();
  const TRect client = popup->GetViewInfo()->ClientRect;
  const TPoint tl = popup->ClientToScreen(TPoint(client.Left, client.Top));
  const TRect onScreen(tl.X, tl.Y, tl.X + client.Width(), tl.Y + client.Height());
  if (!onScreen.Contains(P) || !ILookupData()->IsMouseOverList(P)) return;
  const TPoint L = list->ScreenToClient(P);
  // The list gets a button press at the same point in its own coordinates. From there its own
  // handlers follow the drag, and the release selects the row in the list's MouseUp.
  SendMessageA(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM(static_cast<short>(L.X), static_cast<short>(L.Y)));
}

void TkxCustomComboBox::PopupWindowShowed(TObject* Sender) {
  TLiveToken alive(this);
  TkxCustomDropDownEdit::PopupWindowShowed(Sender);
  if (!alive || !ILookupData()) return;
  TWinControl* list = ILookupData()->GetList();
  if (!list || !list->HandleAllocated()) return;
  // A list that opens under a resting cursor receives a mouse move from Windows although nobody
  // moved the mouse. Raising the flag swallows it, so the current item isn't replaced by the row
  // under the cursor.
  POINT cursor{};
  GetCursorPos(&cursor);
  if (WindowFromPoint(cursor) == list->Handle()) SetSkipListMouseMove(true);
}

void TkxCustomComboBox::WndProc(TMessage& Message) {
  // The same step as in the inner edit, needed here too because a release can arrive at the
  // editor's own window.
  if (Message.Msg == WM_LBUTTONUP) SetControlState(ControlState().Exclude(csClicked));
  TkxCustomDropDownEdit::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TkxComboBox

void TkxComboBox::SetProperties(TkxComboBoxProperties* Value) {
  // The settings are copied into the editor's existing properties object, so the caller keeps
  // ownership of Value.
  TkxCustomEdit::Properties()->Assign(Value);
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxComboBoxProperties::PublishedProperties() {
  using P = TkxComboBoxProperties;
  // A Default value is left out when a form is saved, so it must match what a newly created object
  // holds; changing one without the other would alter the setting on loading. For example,
  // DropDownRows at 8 isn't written, and a reader gets it from the constructed object.
  static constexpr TPropInfo props[] = {
      Published<&P::AutoSelect, &P::SetAutoSelect>("AutoSelect").Default(true),
      Published<&P::CharCase, &P::SetCharCase>("CharCase").Default(ecNormal),
      Published<&P::DropDownAutoWidth, &P::SetDropDownAutoWidth>("DropDownAutoWidth").Default(true),
      Published<&P::DropDownListStyle, &P::SetDropDownListStyle>("DropDownListStyle")
          .Default(lsEditList),
      Published<&P::DropDownRows, &P::SetDropDownRows>("DropDownRows").Default(8),
      Published<&P::DropDownSizeable, &P::SetDropDownSizeable>("DropDownSizeable").Default(false),
      Published<&P::DropDownWidth, &P::SetDropDownWidth>("DropDownWidth").Default(0),
      Published<&P::ImmediateDropDown, &P::SetImmediateDropDown>("ImmediateDropDown").Default(true),
      Published<&P::ImmediatePost, &P::SetImmediatePost>("ImmediatePost").Default(false),
      Published<&P::ItemHeight, &P::SetItemHeight>("ItemHeight").Default(0),
      Published<&P::Items, &P::SetItems>("Items"),
      Published<&P::MaxLength, &P::SetMaxLength>("MaxLength").StoredIf<&P::IsMaxLengthStored>(),
      Published<&P::GetReadOnly, &P::SetReadOnly>("ReadOnly").StoredIf<&P::IsReadOnlyStored>(),
      Published<&P::Revertable, &P::SetRevertable>("Revertable").Default(false),
      Published<&P::Sorted, &P::SetSorted>("Sorted").Default(false),
      Published<&P::OnChange, &P::OnChange>("OnChange"),
      Published<&P::OnCloseUp, &P::OnCloseUp>("OnCloseUp"),
      Published<&P::OnDrawItem, &P::OnDrawItem>("OnDrawItem"),
      Published<&P::OnEditValueChanged, &P::OnEditValueChanged>("OnEditValueChanged"),
      Published<&P::OnInitPopup, &P::OnInitPopup>("OnInitPopup"),
      Published<&P::OnMeasureItem, &P::OnMeasureItem>("OnMeasureItem"),
      Published<&P::OnPopup, &P::OnPopup>("OnPopup"),
      Published<&P::OnValidate, &P::OnValidate>("OnValidate"),
  };
  // The table is built once, on the first call, from the inherited entries and the ones above.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxComboBox::PublishedProperties() {
  using E = TkxComboBox;
  static constexpr TPropInfo props[] = {
      Published<&E::BeepOnEnter, &E::SetBeepOnEnter>("BeepOnEnter"),
      Published<&E::ActiveProperties, &E::SetProperties>("Properties"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// Popup edit properties are registered along with the combo's, so both depend on this unit's entry
// being run. The descriptions are loaded from resource strings at that moment.
void InitializeComboBox() {
  GetRegisteredEditProperties()->Register(&TkxComboBoxProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryComboBoxItem));
  GetRegisteredEditProperties()->Register(&TkxPopupEditProperties::StaticClass(),
                                          LoadResourceStringText(&SkxSEditRepositoryPopupItem));
}

}  // namespace

// Nothing is unregistered: the editors' unit frees the whole registry.
const TUnitEntry kxComboBoxUnit{"kxComboBox", InitializeComboBox, nullptr};

KL_CLASS_IMPL(TkxCustomComboBoxProperties)
KL_CLASS_IMPL(TkxComboBoxProperties)
KL_CLASS_IMPL(TkxCustomComboBoxViewData)
KL_CLASS_IMPL(TkxComboBoxListBox)
KL_CLASS_IMPL(TkxComboBoxLookupData)
KL_CLASS_IMPL(TkxComboBoxPopupWindow)
KL_CLASS_IMPL(TkxCustomComboBoxInnerEdit)
KL_CLASS_IMPL(TkxCustomComboBox)
KL_CLASS_IMPL(TkxComboBox)
