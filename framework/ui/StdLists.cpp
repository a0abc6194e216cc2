/*
 * Wraps the system list box and combo box windows as controls whose strings, selection and
 * settings outlive the window. Both share one item collection, which talks to the window through a
 * table of message numbers while a window exists and to an in-memory string list otherwise.
 * Destroying a window first copies its items and selection out, and creating one loads them back,
 * so a setter that changes a creation-time style stores the value and recreates the window.
 * Notifications come in as CN_ messages through Dispatch, which turns them into event calls and
 * owner drawing on the control's canvas.
 */
#include <algorithm>

#include "Forms.h"
#include "StdCtrls.h"
// After the platform's base header, which it needs.
#include <commctrl.h>

namespace {

// An owner-drawn item's canvas: the control's font, and its colour or the
// selection's.
void PrepareItemCanvas(TCanvas* Canvas, TControl* Control, TOwnerDrawState State) {
  // The font goes in first: assigning it after the selected case would undo the highlight text
  // colour set there.
  Canvas->SetFont(Control->Font());
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(Control->Color());
  if (State.Contains(odSelected)) {
    Canvas->Brush()->SetColor(clHighlight);
    Canvas->Font()->SetColor(clHighlightText);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TListControlItems

const TListControlItems::Messages TListControlItems::ListBoxMessages = {
    LB_GETCOUNT,     LB_GETTEXT,         LB_GETTEXTLEN,   LB_GETITEMDATA,
    LB_SETITEMDATA,  LB_ADDSTRING,       LB_INSERTSTRING, LB_DELETESTRING,
    LB_RESETCONTENT, LB_FINDSTRINGEXACT, LB_ERR};
// The fields stand in the same order as in the list box table, so one set of methods drives both
// kinds of window. A swapped entry would still compile and send the wrong message.
const TListControlItems::Messages TListControlItems::ComboBoxMessages = {
    CB_GETCOUNT,     CB_GETLBTEXT,       CB_GETLBTEXTLEN, CB_GETITEMDATA,
    CB_SETITEMDATA,  CB_ADDSTRING,       CB_INSERTSTRING, CB_DELETESTRING,
    CB_RESETCONTENT, CB_FINDSTRINGEXACT, CB_ERR};

// AList is given for a list box and left out for a combo box. When it is null, item data is the
// object pointer itself; otherwise the list translates between the two.
TListControlItems::TListControlItems(TWinControl* AControl, const Messages& Msgs,
                                     TCustomListBox* AList)
    : control_(AControl), msgs_(Msgs), list_(AList), saved_(std::make_unique<TStringList>()) {}

TListControlItems::~TListControlItems() = default;

// Decides where the items live: in the window when it exists, in saved_ when it does not. The two
// are not kept in step, so each access has to ask this first.
bool TListControlItems::Live() const { return control_->HandleAllocated(); }

LRESULT TListControlItems::Send(UINT Msg, WPARAM W, LPARAM L) const {
  return SendMessageA(control_->WindowHandle(), Msg, W, L);
}

// Accepts 0 to count - 1 for either store, since GetCount picks the store itself. An empty list
// therefore rejects index 0.
void TListControlItems::CheckIndex(int Index) {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
}

int TListControlItems::GetCount() {
  return Live() ? static_cast<int>(Send(msgs_.GetCount)) : saved_->Count();
}

// Asks the window for the length, then for the text. For "abc" the length is 3, the buffer gets 4
// characters to hold the terminator, and the final resize trims it to the 3 characters copied.
AnsiString TListControlItems::Get(int Index) {
  if (!Live()) return saved_->Strings(Index);
  LRESULT len = Send(msgs_.GetTextLen, Index);
  if (len == msgs_.Error) Error(SListIndexError, Index);
  AnsiString s(static_cast<size_t>(len) + 1, '\0');
  LRESULT got = Send(msgs_.GetText, Index, reinterpret_cast<LPARAM>(s.data()));
  s.resize(got == msgs_.Error ? 0 : static_cast<size_t>(got));
  return s;
}

// Returns the raw value stored with the item, before any translation to an object.
LPARAM TListControlItems::Data(int Index) {
  if (!Live()) return reinterpret_cast<LPARAM>(saved_->Objects(Index));
  LRESULT data = Send(msgs_.GetItemData, Index);
  // An item may legitimately hold the same value as the error code, so the index is checked before
  // the result is taken as a failure.
  if (data == msgs_.Error && (Index < 0 || Index >= GetCount())) Error(SListIndexError, Index);
  return data;
}

void TListControlItems::SetData(int Index, LPARAM Value) {
  if (!Live()) return saved_->SetObjects(Index, reinterpret_cast<TObject*>(Value));
  if (Send(msgs_.SetItemData, Index, Value) == msgs_.Error) Error(SListIndexError, Index);
}

// For a list box the stored value need not be an object pointer, so the list extracts the object
// from it; for a combo box the value is cast directly.
TObject* TListControlItems::GetObject(int Index) {
  LPARAM data = Data(Index);
  return list_ ? list_->ObjectOfData(data) : reinterpret_cast<TObject*>(data);
}

// A list box is handed the item's present data along with the new object, so it can decide what
// value to store. Reading that data also raises the index error for a bad Index before anything is
// changed.
void TListControlItems::PutObject(int Index, TObject* AObject) {
  SetData(Index,
          list_ ? list_->DataOfObject(Data(Index), AObject) : reinterpret_cast<LPARAM>(AObject));
}

// Does nothing for a combo box or for an item whose data is zero. Delete and Clear go through
// here, so data belonging to the list is released with its item.
void TListControlItems::FreeData(LPARAM Data) {
  if (list_ && Data) list_->FreeItemData(Data);
}

// The window sorts with the user locale ignoring case; the saved list does the same.
int TListControlItems::Add(const AnsiString& S) {
  // With a window, the window picks the position according to its sort style and returns it, so
  // the result may differ from the old count. Any negative result, not just the plain error code,
  // is raised as lack of memory.
  if (Live()) {
    LRESULT i = Send(msgs_.AddString, 0, reinterpret_cast<LPARAM>(S.c_str()));
    if (i < 0) throw EOutOfResources(SInsufficientMemory);
    return static_cast<int>(i);
  }
  // Walks back from the end past greater strings, which relies on saved_ being in order already.
  // Adding "banana" to "apple", "Pear" starts at 2, passes "Pear" and stops at 1. An equal string
  // ends the walk, so a new duplicate goes after the old one.
  int i = saved_->Count();
  if (sorted_)
    while (i > 0 && lstrcmpiA(saved_->Strings(i - 1).c_str(), S.c_str()) > 0) --i;
  saved_->Insert(i, S);
  return i;
}

// Index may equal the count, which appends. The check also keeps out -1, which the window itself
// would take as "at the end". The string lands where asked even in a sorted list.
void TListControlItems::Insert(int Index, const AnsiString& S) {
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  if (!Live()) return saved_->Insert(Index, S);
  if (Send(msgs_.InsertString, Index, reinterpret_cast<LPARAM>(S.c_str())) < 0)
    throw EOutOfResources(SInsufficientMemory);
}

// The window has no message to replace an item's text, so the item is deleted and inserted again
// at the same index, which does not sort it. The new item starts without data, hence the value
// read beforehand is set again.
void TListControlItems::Put(int Index, const AnsiString& S) {
  CheckIndex(Index);
  // The item keeps its data and its place.
  LPARAM data = Data(Index);
  bool wasSelected = false;
  if (Live() && msgs_.GetCount == LB_GETCOUNT) wasSelected = Send(LB_GETSEL, Index) > 0;
  int focused = -1;
  // The message number tells which kind of window this is. Deleting a combo box's current item
  // drops its selection, so the index is noted here and selected again after the insertion.
  if (Live() && msgs_.GetCount == CB_GETCOUNT) focused = static_cast<int>(Send(CB_GETCURSEL));
  if (Live()) {
    Send(msgs_.DeleteString, Index);
    Send(msgs_.InsertString, Index, reinterpret_cast<LPARAM>(S.c_str()));
    Send(msgs_.SetItemData, Index, data);
    if (wasSelected) Send(LB_SETSEL, TRUE, Index);
    if (focused == Index) Send(CB_SETCURSEL, Index);
  } else {
    saved_->SetStrings(Index, S);
  }
}

// The data is read while the item still exists and freed after it is gone, so no item is left
// pointing at freed data.
void TListControlItems::Delete(int Index) {
  CheckIndex(Index);
  LPARAM data = Data(Index);
  if (Live())
    Send(msgs_.DeleteString, Index);
  else
    saved_->Delete(Index);
  FreeData(data);
}

// The data has to be collected before the reset, since the values disappear with the items. A
// combo box has nothing to free and skips the loop.
void TListControlItems::Clear() {
  if (list_)
    for (int i = 0, n = GetCount(); i < n; ++i) FreeData(Data(i));
  if (Live())
    Send(msgs_.ResetContent);
  else
    saved_->Clear();
}

// The start index -1 makes the window search the whole list from its first item. The match covers
// the full string but ignores case, and of duplicates the first is returned.
int TListControlItems::IndexOf(const AnsiString& S) {
  if (!Live()) return TStrings::IndexOf(S);
  LRESULT i =
      Send(msgs_.FindStringExact, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(S.c_str()));
  return i == msgs_.Error ? -1 : static_cast<int>(i);
}

// Painting is switched off during a batch of changes. Nothing drawn in between is caught up on by
// itself, so the end of the batch repaints the control.
void TListControlItems::SetUpdateState(bool Updating) {
  if (!Live()) return;
  Send(WM_SETREDRAW, !Updating);
  if (!Updating) control_->Refresh();
}

// Sorts here just when the items are in saved_. With a window, only the flag changes: the owning
// control then recreates the window, and adding the strings to one with the sort style orders
// them. Turning sorting off leaves the present order.
void TListControlItems::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  sorted_ = Value;
  if (!Value || Live()) return;
  std::vector<std::pair<AnsiString, TObject*>> items;
  for (int i = 0; i < saved_->Count(); ++i)
    items.emplace_back(saved_->Strings(i), saved_->Objects(i));
  // Strings that differ only in case compare equal, and the stable sort keeps those in their
  // former order. Each string travels with its object.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return lstrcmpiA(a.first.c_str(), b.first.c_str()) < 0;
  });
  saved_->Clear();
  for (auto& [s, o] : items) saved_->AddObject(s, o);
}

// Must run while the window still exists. The item data is copied as raw bits, without asking the
// list for an object, so RestoreToWindow can put back exactly the same value.
void TListControlItems::SaveFromWindow() {
  saved_->Clear();
  int n = static_cast<int>(Send(msgs_.GetCount));
  for (int i = 0; i < n; ++i) {
    AnsiString s = Get(i);
    saved_->AddObject(s, reinterpret_cast<TObject*>(Send(msgs_.GetItemData, i)));
  }
}

void TListControlItems::RestoreToWindow() {
  Send(msgs_.ResetContent);
  for (int i = 0; i < saved_->Count(); ++i) {
    // A sorted window may place the string elsewhere than i, so the data goes to the returned
    // index. With "b" and then "a", both are added at 0; using i would give the second value to
    // "b".
    LRESULT at = Send(msgs_.AddString, 0, reinterpret_cast<LPARAM>(saved_->Strings(i).c_str()));
    if (at >= 0) Send(msgs_.SetItemData, at, reinterpret_cast<LPARAM>(saved_->Objects(i)));
  }
  // From here on the window holds the items. Emptying the saved copy keeps the strings and data
  // from existing twice.
  saved_->Clear();
}

// ---------------------------------------------------------------------------
// TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  parentColor_ = false;
  // Passing the list itself as the last argument routes item data through its own translation and
  // freeing.
  items_ = std::make_unique<TListControlItems>(this, TListControlItems::ListBoxMessages, this);
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TCustomListBox::~TCustomListBox() = default;

// Translates the properties into window styles, which is why their setters recreate the window.
void TCustomListBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "LISTBOX");
  // Indexed by style_, so the entries must follow the order of the style enumeration: standard,
  // fixed, variable.
  static constexpr DWORD styles[] = {0, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE};
  // LBS_HASSTRINGS matters for the owner-drawn styles: without it the window would keep only the
  // item values, and reading an item's text back would fail.
  Params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY | styles[style_];
  if (items_->Sorted()) Params.Style |= LBS_SORT;
  if (multiSelect_) Params.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (!integralHeight_) Params.Style |= LBS_NOINTEGRALHEIGHT;
  if (columns_) Params.Style |= LBS_MULTICOLUMN;
  if (tabWidth_) Params.Style |= LBS_USETABSTOPS;
  if (borderStyle_ == bsSingle) {
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Settings that affect layout go in before the items, and the selection after them, because an
// index means nothing in an empty list.
void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  HWND wnd = WindowHandle();
  if (tabWidth_) {
    INT stop = tabWidth_;
    SendMessageA(wnd, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  }
  // Divides the width less 2 by the column count, rounding up: at width 121 with 2 columns, (121 +
  // 2 - 3) / 2 gives 60. SetColumns uses the same formula.
  if (columns_) SendMessageA(wnd, LB_SETCOLUMNWIDTH, (Width() + columns_ - 3) / columns_, 0);
  if (style_ == lbOwnerDrawFixed) SendMessageA(wnd, LB_SETITEMHEIGHT, 0, itemHeight_);
  items_->RestoreToWindow();
  // Sorting may have moved the focused item.
  if (!multiSelect_ && savedItemIndex_ >= 0 && !savedItemText_.empty() &&
      (savedItemIndex_ >= items_->Count() || items_->Get(savedItemIndex_) != savedItemText_))
    savedItemIndex_ = items_->IndexOf(savedItemText_);
  if (multiSelect_) {
    // LB_SETSEL takes the flag in WPARAM and the index in LPARAM, the reverse of LB_SETCARETINDEX
    // below.
    for (int i : savedSelection_) SendMessageA(wnd, LB_SETSEL, TRUE, i);
    if (savedItemIndex_ >= 0) SendMessageA(wnd, LB_SETCARETINDEX, savedItemIndex_, FALSE);
  } else {
    SendMessageA(wnd, LB_SETCURSEL, savedItemIndex_, 0);
  }
  // Comes after the selection, since selecting an item can scroll it into view and would move the
  // first visible line again.
  SendMessageA(wnd, LB_SETTOPINDEX, savedTopIndex_, 0);
  savedSelection_.clear();
}

// Everything is read from the window before the base class destroys it. CreateWnd uses the same
// saved fields to rebuild the state.
void TCustomListBox::DestroyWnd() {
  HWND wnd = WindowHandle();
  savedItemIndex_ = ItemIndex();
  savedTopIndex_ = static_cast<int>(SendMessageA(wnd, LB_GETTOPINDEX, 0, 0));
  savedSelection_.clear();
  if (multiSelect_) {
    int n = static_cast<int>(SendMessageA(wnd, LB_GETSELCOUNT, 0, 0));
    if (n > 0) {
      savedSelection_.resize(n);
      SendMessageA(wnd, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(savedSelection_.data()));
    }
  }
  // The focused item's text is kept beside its index so that CreateWnd can find the item again if
  // sorting moves it.
  savedItemText_ = savedItemIndex_ >= 0 && savedItemIndex_ < items_->Count()
                       ? items_->Get(savedItemIndex_)
                       : AnsiString();
  items_->SaveFromWindow();
  TWinControl::DestroyWnd();
}

// Means the caret item in a multiple-selection list and the selected item otherwise, where -1
// stands for none. Without a window it is the value CreateWnd will apply.
int TCustomListBox::ItemIndex() {
  if (!HandleAllocated()) return savedItemIndex_;
  HWND wnd = WindowHandle();
  if (multiSelect_) {
    // The caret is on the first item even when nothing was ever selected.
    if (SendMessageA(wnd, LB_GETCOUNT, 0, 0) == 0) return -1;
    return static_cast<int>(SendMessageA(wnd, LB_GETCARETINDEX, 0, 0));
  }
  return static_cast<int>(SendMessageA(wnd, LB_GETCURSEL, 0, 0));
}

// Without a window the value is stored unchecked and applied at creation. In a single-selection
// list -1 clears the selection.
void TCustomListBox::SetItemIndex(int Value) {
  if (!HandleAllocated()) {
    savedItemIndex_ = Value;
    return;
  }
  if (ItemIndex() == Value) return;
  if (multiSelect_)
    SendMessageA(WindowHandle(), LB_SETCARETINDEX, Value, FALSE);
  else
    SendMessageA(WindowHandle(), LB_SETCURSEL, Value, 0);
}

// A standard list's items are as high as its window makes them.
int TCustomListBox::ItemHeight() {
  // Asking the window may create it, so this is done only if it exists or has a parent to be
  // created in. Otherwise the stored height is the answer.
  if (style_ == lbStandard && (HandleAllocated() || Parent() || ParentWindow()))
    return static_cast<int>(SendMessageA(Handle(), LB_GETITEMHEIGHT, 0, 0));
  return itemHeight_;
}

// Zero and negative heights are ignored. A standard list just remembers the value, because its
// window does not use it until the style becomes owner-drawn.
void TCustomListBox::SetItemHeight(int Value) {
  if (itemHeight_ == Value || Value <= 0) return;
  itemHeight_ = Value;
  if (style_ != lbStandard) RecreateWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  RecreateWnd();
}

void TCustomListBox::SetColumns(int Value) {
  if (columns_ == Value) return;
  // Switching between one and several columns changes the window's style.
  bool recreate = (columns_ == 0) != (Value == 0);
  // Stored before the window is recreated, since CreateParams and CreateWnd read it. Going from 0
  // to 2 columns recreates the window; from 2 to 3 only the column width is sent again.
  columns_ = Value;
  if (recreate)
    RecreateWnd();
  else if (HandleAllocated() && Value)
    SendMessageA(WindowHandle(), LB_SETCOLUMNWIDTH, (Width() + Value - 3) / Value, 0);
}

void TCustomListBox::SetMultiSelect(bool Value) {
  if (multiSelect_ == Value) return;
  multiSelect_ = Value;
  RecreateWnd();
}

// Has a visible effect only together with multiple selection, as CreateParams looks at it just in
// that case.
void TCustomListBox::SetExtendedSelect(bool Value) {
  if (extendedSelect_ == Value) return;
  extendedSelect_ = Value;
  RecreateWnd();
}

// The flag is set on the items first: without a window this sorts the saved strings, and with one
// the new window takes its sort style from the flag.
void TCustomListBox::SetSorted(bool Value) {
  if (items_->Sorted() == Value) return;
  items_->SetSorted(Value);
  RecreateWnd();
}

// Negative widths count as 0, which means no tab stops at all. A positive value is sent as a
// single stop, which the window repeats at equal distances.
void TCustomListBox::SetTabWidth(int Value) {
  if (Value < 0) Value = 0;
  if (tabWidth_ == Value) return;
  tabWidth_ = Value;
  RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool Value) {
  if (integralHeight_ == Value) return;
  integralHeight_ = Value;
  RecreateWnd();
}

// Without a window this is the remembered position, which CreateWnd scrolls to after loading the
// items.
int TCustomListBox::TopIndex() {
  if (!HandleAllocated()) return savedTopIndex_;
  return static_cast<int>(SendMessageA(WindowHandle(), LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int Value) {
  if (!HandleAllocated()) {
    savedTopIndex_ = Value;
    return;
  }
  SendMessageA(WindowHandle(), LB_SETTOPINDEX, Value, 0);
}

bool TCustomListBox::Selected(int Index) {
  LRESULT r = SendMessageA(Handle(), LB_GETSEL, Index, 0);
  // Tested before the comparison with 0, or the error code, being nonzero, would read as
  // "selected".
  if (r == LB_ERR) items_->Error(SListIndexError, Index);
  return r != 0;
}

// In a single-selection list, setting true moves the selection to Index, and setting false clears
// it only if Index is the selected item. A false for another item changes nothing and raises no
// error.
void TCustomListBox::SetSelected(int Index, bool Value) {
  if (multiSelect_) {
    if (SendMessageA(Handle(), LB_SETSEL, Value, Index) == LB_ERR)
      items_->Error(SListIndexError, Index);
  } else if (Value) {
    if (SendMessageA(Handle(), LB_SETCURSEL, Index, 0) == LB_ERR)
      items_->Error(SListIndexError, Index);
  } else if (ItemIndex() == Index) {
    SetItemIndex(-1);
  }
}

int TCustomListBox::SelCount() {
  return static_cast<int>(SendMessageA(Handle(), LB_GETSELCOUNT, 0, 0));
}

// Starts at the first visible item, since those above it are scrolled out of the client area. With
// 3 items, a point in the blank space below them gives 3 when Existing is false and -1 when it is
// true. A point outside the client area gives -1 either way.
int TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
  HandleNeeded();
  TRect client = ClientRect();
  if (client.Contains(Pos)) {
    int count = Count();
    for (int i = TopIndex(); i < count; ++i) {
      RECT r;
      SendMessageA(Handle(), LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      if (PtInRect(&r, POINT{Pos.X, Pos.Y})) return i;
    }
    if (!Existing) return count;
  }
  return -1;
}

// The place after the last item is where a new one would go.
TRect TCustomListBox::ItemRect(int Index) {
  int count = Count();
  RECT r{};
  // Index 0 is taken here even in an empty list, where the next branch would ask for item -1. For
  // other indexes past the count, and for negative ones, the rectangle stays all zero.
  if (Index == 0 || (Index > 0 && Index < count)) {
    SendMessageA(Handle(), LB_GETITEMRECT, Index, reinterpret_cast<LPARAM>(&r));
  } else if (Index == count) {
    SendMessageA(Handle(), LB_GETITEMRECT, Index - 1, reinterpret_cast<LPARAM>(&r));
    // Moves the last item's rectangle down by its own height: an item from 26 to 39 gives 39 to 52
    // for the place after it.
    OffsetRect(&r, 0, r.bottom - r.top);
  }
  return TRect(r.left, r.top, r.right, r.bottom);
}

// CNDrawItem has already set up the canvas with font and colours. A handler replaces the default
// drawing entirely, background included.
void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) return OnDrawItem(this, Index, Rect, State);
  canvas_->FillRect(Rect);
  if (Index < Count()) canvas_->TextOut(Rect.Left + 2, Rect.Top, items_->Get(Index));
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::WndProc(TMessage& Message) {
  // With automatic dragging the list selects the item first, then the drag starts.
  if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && !Dragging() &&
      DragMode() == dmAutomatic) {
    // Dispatch is called directly instead of the base WndProc, so the checks for a child control
    // under the mouse and the button state are made here.
    if (IsControlMouseMsg(Message.As<TWMMouse>())) return;
    TControlState state = ControlState();
    state.Include(csLButtonDown);
    SetControlState(state);
    Dispatch(Message);
    return;
  }
  TWinControl::WndProc(Message);
}

void TCustomListBox::WMLButtonDown(TWMLButtonDown& Message) {
  TShiftState shift = KeysToShiftState(Message.Keys());
  if (DragMode() == dmAutomatic && multiSelect_ &&
      (!shift.Contains(ssShift) || shift.Contains(ssCtrl))) {
    // Pressing on a selected item drags the whole selection.
    int item = ItemAtPos(TPoint(Message.XPos(), Message.YPos()), true);
    if (item >= 0 && Selected(item)) {
      BeginDrag(false);
      return;
    }
  }
  // The base handler can run event code that destroys the control, so the token is checked before
  // any member is used again.
  TLiveToken alive(this);
  TWinControl::WMLButtonDown(Message);
  if (!alive) return;
  // A press with Ctrl or Shift in a multiple-selection list is still building the selection, so no
  // drag starts from it.
  if (DragMode() == dmAutomatic &&
      !(multiSelect_ && (shift.Contains(ssCtrl) || shift.Contains(ssShift))))
    BeginDrag(false);
}

void TCustomListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND:
      return CNCommand(Message.As<TWMCommand>());
    case CN_DRAWITEM:
      return CNDrawItem(Message.As<TWMDrawItem>());
    case CN_MEASUREITEM:
      return CNMeasureItem(Message.As<TWMMeasureItem>());
  }
  TWinControl::Dispatch(Message);
}

// The list's own messages sent to the control reach its window, made when needed.
void TCustomListBox::DefaultHandler(TMessage& Message) {
  // Avoids creating a window for a control that is being destroyed or has no parent; such a
  // message goes on to the base handler as it is.
  if (Message.Msg >= LB_ADDSTRING && Message.Msg <= 0x1B0 && !HandleAllocated() &&
      !ComponentState().Contains(csDestroying) && (Parent() || ParentWindow()))
    HandleNeeded();
  TWinControl::DefaultHandler(Message);
}

// The border style depends on the 3D setting only when there is a border, so a borderless list
// keeps its window.
void TCustomListBox::CMCtl3DChanged(TMessage& Message) {
  if (borderStyle_ == bsSingle) RecreateWnd();
  TWinControl::CMCtl3DChanged(Message);
}

// The window sends these for the user's actions, not for LB_SETCURSEL, so setting ItemIndex in
// code does not cause a Click.
void TCustomListBox::CNCommand(TWMCommand& Message) {
  switch (Message.NotifyCode()) {
    case LBN_SELCHANGE:
      Changed();
      Click();
      break;
    case LBN_DBLCLK:
      DblClick();
      break;
  }
}

void TCustomListBox::CNDrawItem(TWMDrawItem& Message) {
  DRAWITEMSTRUCT* dis = Message.DrawItemStruct();
  TOwnerDrawState state = OwnerDrawStateFromItemState(dis->itemState);
  TRect rect(dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom);
  PaintWithCanvas(canvas_.get(), dis->hDC, [&] {
    PrepareItemCanvas(canvas_.get(), this, state);
    // An empty list that has the focus asks for item -1, which arrives as a large unsigned number
    // and turns negative in the cast. There is no text to draw then, just the background.
    if (static_cast<int>(dis->itemID) >= 0)
      DrawItem(static_cast<int>(dis->itemID), rect, state);
    else
      canvas_->FillRect(rect);
    // Drawn last, over the finished item, or the item's background would cover it.
    if (state.Contains(odFocused)) DrawFocusRect(dis->hDC, &dis->rcItem);
  });
  Message.Result = 1;
}

// The stored height is the starting value, so a variable-height list without a handler still gets
// a usable one.
void TCustomListBox::CNMeasureItem(TWMMeasureItem& Message) {
  MEASUREITEMSTRUCT* mis = Message.MeasureItemStruct();
  int height = itemHeight_;
  if (style_ == lbOwnerDrawVariable) MeasureItem(static_cast<int>(mis->itemID), height);
  mis->itemHeight = height;
  Message.Result = 1;
}

// ---------------------------------------------------------------------------
// TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  // The window drops its list and takes the mouse itself: the control neither
  // captures the mouse nor makes clicks of its own.
  SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight});
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  parentColor_ = false;
  // No list is passed, so an object is stored directly as the item's data and is not freed with
  // the item.
  items_ = std::make_unique<TListControlItems>(this, TListControlItems::ComboBoxMessages);
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

// The field's subclass holds a bare pointer to this object, so it must not outlive it.
TCustomComboBox::~TCustomComboBox() {
  // Only a combo box deleted without Free still has its window here.
  if (HWND edit = FieldWindow()) RemoveWindowSubclass(edit, EditSubclassProc, 1);
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "COMBOBOX");
  // Indexed by style_, so the order must match the style enumeration. Both owner-drawn styles
  // build on the drop-down list, which has no edit field.
  static constexpr DWORD styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST,
                                     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                     CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
  Params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | styles[style_];
  if (items_->Sorted()) Params.Style |= CBS_SORT;
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomComboBox::CreateWnd() {
  // Taken before the window exists and written back near the end, because selecting an item, or
  // none, replaces the text in the edit field.
  AnsiString text = text_;
  // While this is set CNCommand ignores notifications, so loading the items and the selection does
  // not look like a change by the user.
  creating_ = true;
  // A handler of the new window's first messages may free the box.
  const TLiveToken alive(this);
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    if (alive) creating_ = false;
    throw;
  }
  HWND wnd = WindowHandle();
  SendMessageA(wnd, CB_LIMITTEXT, maxLength_, 0);
  if (style_ == csOwnerDrawFixed) SendMessageA(wnd, CB_SETITEMHEIGHT, 0, itemHeight_);
  items_->RestoreToWindow();
  // Sorting may have moved the selected item.
  if (savedItemIndex_ >= 0 && !savedItemText_.empty() &&
      (savedItemIndex_ >= items_->Count() || items_->Get(savedItemIndex_) != savedItemText_))
    savedItemIndex_ = items_->IndexOf(savedItemText_);
  SendMessageA(wnd, CB_SETCURSEL, savedItemIndex_, 0);
  if (style_ == csDropDown || style_ == csSimple) SetWindowTextA(wnd, text.c_str());
  creating_ = false;
  if (HWND edit = FieldWindow())
    SetWindowSubclass(edit, EditSubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

// Index, text and items are read while the window is alive. The edit field's subclass is removed
// before the window goes, so no later message reaches this object through it.
void TCustomComboBox::DestroyWnd() {
  savedItemIndex_ = ItemIndex();
  savedItemText_ = savedItemIndex_ >= 0 ? items_->Get(savedItemIndex_) : AnsiString();
  items_->SaveFromWindow();
  if (HWND edit = FieldWindow()) RemoveWindowSubclass(edit, EditSubclassProc, 1);
  TWinControl::DestroyWnd();
}

HWND TCustomComboBox::EditHandle() {
  if (!HandleAllocated() && !CanMakeWindow()) return nullptr;
  HandleNeeded();
  return FieldWindow();
}

HWND TCustomComboBox::FieldWindow() const {
  if (!HandleAllocated()) return nullptr;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!GetComboBoxInfo(WindowHandle(), &info)) return nullptr;
  // A combo box without an edit field reports itself as the item window, which must not be taken
  // for a field and subclassed.
  return info.hwndItem != WindowHandle() ? info.hwndItem : nullptr;
}

HWND TCustomComboBox::ListHandle() {
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!GetComboBoxInfo(Handle(), &info)) return nullptr;
  return info.hwndList;
}

// The index and the text shown are the window's once it can have one.
int TCustomComboBox::ItemIndex() {
  // Unlike the list box, this creates the window if it can, so the saved index counts only while
  // no window is possible.
  if (!HandleAllocated() && !CanMakeWindow()) return savedItemIndex_;
  return static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
}

void TCustomComboBox::SetItemIndex(int Value) {
  if (!HandleAllocated() && !CanMakeWindow()) {
    savedItemIndex_ = Value;
    return;
  }
  if (ItemIndex() != Value) SendMessageA(Handle(), CB_SETCURSEL, Value, 0);
}

int TCustomComboBox::ItemHeight() {
  if (HandleAllocated() && style_ != csOwnerDrawFixed && style_ != csOwnerDrawVariable)
    return static_cast<int>(SendMessageA(WindowHandle(), CB_GETITEMHEIGHT, 0, 0));
  return itemHeight_;
}

void TCustomComboBox::SetItemHeight(int Value) {
  if (itemHeight_ == Value || Value <= 0) return;
  itemHeight_ = Value;
  if (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable) RecreateWnd();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  RecreateWnd();
}

void TCustomComboBox::SetSorted(bool Value) {
  if (items_->Sorted() == Value) return;
  items_->SetSorted(Value);
  RecreateWnd();
}

// Takes effect at once on an existing window without recreating it; CreateWnd sends it again to a
// new one. Zero leaves the window's own limit in force.
void TCustomComboBox::SetMaxLength(int Value) {
  if (Value < 0) Value = 0;
  maxLength_ = Value;
  if (HandleAllocated()) SendMessageA(WindowHandle(), CB_LIMITTEXT, Value, 0);
}

bool TCustomComboBox::DroppedDown() {
  return HandleAllocated() && SendMessageA(WindowHandle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool Value) {
  SendMessageA(Handle(), CB_SHOWDROPDOWN, Value, 0);
}

int TCustomComboBox::SelStart() {
  DWORD start = 0;
  SendMessageA(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TCustomComboBox::SetSelStart(int Value) {
  SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(Value, Value));
}

int TCustomComboBox::SelLength() {
  DWORD start = 0, end = 0;
  SendMessageA(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

// The message takes both ends of the selection, start in the low word and end in the high word.
// With the start at 2, a length of 3 sends 2 and 5.
void TCustomComboBox::SetSelLength(int Value) {
  int start = SelStart();
  SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(start, start + Value));
}

void TCustomComboBox::SelectAll() { SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(0, -1)); }

void TCustomComboBox::Clear() {
  SetText("");
  items_->Clear();
  // Needed when there is no window: emptying the items does not touch the saved index, which would
  // otherwise point into an empty list.
  SetItemIndex(-1);
}

// A fixed-text combo box shows an item: its text picks the item.
void TCustomComboBox::SetText(const AnsiString& Value) {
  if (style_ == csDropDown || style_ == csSimple) return TWinControl::SetText(Value);
  if (!HandleAllocated() && !CanMakeWindow()) {
    text_ = Value;
    savedItemIndex_ = items_->IndexOf(Value);
    return;
  }
  // Creating the window first moves the saved items into it, so the search and the index that
  // follows refer to the same list. Text that matches no item clears the selection.
  HandleNeeded();
  SetItemIndex(Value.empty() ? -1 : items_->IndexOf(Value));
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::DropDown() {
  // The list's height follows DropDownCount; the window's own height is the closed one.
  int count = std::max(1, std::min(dropDownCount_, std::max(1, items_->Count())));
  int height = Height() + ItemHeight() * count + 2;
  SetWindowPos(WindowHandle(), nullptr, 0, 0, Width(), height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

// OnSelect takes the place of OnChange for a choice from the list; only without it does the choice
// count as a change.
void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) return OnDrawItem(this, Index, Rect, State);
  canvas_->FillRect(Rect);
  // Index is -1 when the closed box has no item to show, and then only the background is painted.
  if (Index >= 0 && Index < items_->Count())
    canvas_->TextOut(Rect.Left + 2, Rect.Top, items_->Get(Index));
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomComboBox::WndProc(TMessage& Message) { TWinControl::WndProc(Message); }

// Guards the calls that would create a window: one needs a parent, and must not be made for a
// control being destroyed.
bool TCustomComboBox::CanMakeWindow() {
  return !ComponentState().Contains(csDestroying) && (Parent() || ParentWindow());
}

void TCustomComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND:
      return CNCommand(Message.As<TWMCommand>());
    case CN_DRAWITEM:
      return CNDrawItem(Message.As<TWMDrawItem>());
    case CN_MEASUREITEM:
      return CNMeasureItem(Message.As<TWMMeasureItem>());
  }
  TWinControl::Dispatch(Message);
}

void TCustomComboBox::CNCommand(TWMCommand& Message) {
  if (creating_) return;
  switch (Message.NotifyCode()) {
    case CBN_EDITCHANGE:
      Change();
      break;
    case CBN_SELCHANGE: {
      // The Click handler may free the combo box, so Select is called only if it is still there.
      TLiveToken alive(this);
      Click();
      if (alive) Select();
      break;
    }
    case CBN_DROPDOWN:
      DropDown();
      break;
    case CBN_CLOSEUP:
      CloseUp();
      break;
  }
}

void TCustomComboBox::CNDrawItem(TWMDrawItem& Message) {
  DRAWITEMSTRUCT* dis = Message.DrawItemStruct();
  TOwnerDrawState state = OwnerDrawStateFromItemState(dis->itemState);
  // Lets a handler tell the closed box's own area from a row in the list.
  if (dis->itemState & ODS_COMBOBOXEDIT) state.Include(odComboBoxEdit);
  TRect rect(dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom);
  PaintWithCanvas(canvas_.get(), dis->hDC, [&] {
    PrepareItemCanvas(canvas_.get(), this, state);
    DrawItem(static_cast<int>(dis->itemID), rect, state);
    if (state.Contains(odFocused)) DrawFocusRect(dis->hDC, &dis->rcItem);
  });
  Message.Result = 1;
}

void TCustomComboBox::CNMeasureItem(TWMMeasureItem& Message) {
  MEASUREITEMSTRUCT* mis = Message.MeasureItemStruct();
  int height = itemHeight_;
  if (style_ == csOwnerDrawVariable) MeasureItem(static_cast<int>(mis->itemID), height);
  mis->itemHeight = height;
  Message.Result = 1;
}

// The keyboard focus and keys go to the edit field, a child window, so this passes them to the
// combo box's own handlers. Data is the combo box given when the subclass was set. Returning 0
// keeps a handled key from the field.
LRESULT CALLBACK TCustomComboBox::EditSubclassProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam,
                                                   UINT_PTR Id, DWORD_PTR Data) {
  (void)Id;
  auto* combo = reinterpret_cast<TCustomComboBox*>(Data);
  try {
    TMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    m.LParam = LParam;
    switch (Msg) {
      case WM_SETFOCUS:
        // The form's focused control is the combo box, whose part the field is.
        if (TCustomForm* form = GetParentForm(combo))
          if (!form->SetFocusedControl(combo)) return 0;
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (combo->DoKeyDown(m.As<TWMKey>())) return 0;
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        if (combo->DoKeyUp(m.As<TWMKey>())) return 0;
        break;
      case WM_CHAR:
        if (combo->DoKeyPress(m.As<TWMKey>())) return 0;
        // A key handler may replace the character, so the value is read back before the field gets
        // it.
        WParam = m.WParam;
        break;
    }
  } catch (...) {
    // An exception must not pass through the system's window procedure call, so it is reported
    // here and the message is dropped.
    ApplicationHandleException(combo);
    return 0;
  }
  return DefSubclassProc(Wnd, Msg, WParam, LParam);
}
