/*
 * Supplies the choices behind a text editor and the owner-drawn list that can show them. The list
 * holds empty rows; the lookup object keeps two positions, the current key and the highlighted
 * item, with -1 for none. A prefix search or a committed choice passes through
 * InternalSetCurrentKey, which moves both, while hovering or clicking in the list reaches
 * ListItemIndexChanged through OnSelectItem and moves just the highlight until SelectItem commits
 * it. Handlers run during these steps may free the objects, so several methods hold a TLiveToken
 * and test it before touching members again.
 */
#include "kxTextEditLookupData.h"

#include <algorithm>

#include "Forms.h"
#include "kxEditGuard.h"
#include "kxTextEdit.h"
#include "kxVariants.h"

namespace {

// Equal but for case, by the code page's rules (every letter, not only the
// ASCII ones).
bool SameFoldedText(const AnsiString& A, const AnsiString& B) {
  return A.size() == B.size() && AnsiUpperCase(A) == AnsiUpperCase(B);
}

}  // namespace

// Every text editor has lookup items.
TClass TkxCustomTextEditProperties::GetLookupDataClass() {
  return &TkxCustomTextEditLookupData::StaticClass();
}

// ---------------------------------------------------------------------------
// TkxCustomEditListBox

TkxCustomEditListBox::TkxCustomEditListBox(TComponent* AOwner) : TkxCustomInnerListBox(AOwner) {
  SetStyle(lbOwnerDrawVariable);
  SetBorderStyle(bsNone);
}

// Strips both border styles after the base has set its own, so the window has no frame even if the
// base asks for one.
void TkxCustomEditListBox::CreateParams(TCreateParams& Params) {
  TkxCustomInnerListBox::CreateParams(Params);
  Params.Style &= ~static_cast<DWORD>(WS_BORDER);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
}

bool TkxCustomEditListBox::DoDrawItem(int, const TRect&, TOwnerDrawState) { return false; }

void TkxCustomEditListBox::GetItemText(int AIndex, AnsiString& AText) {
  AText = AIndex >= 0 && AIndex < Count() ? Items()->Get(AIndex) : AnsiString();
}

// The index is ignored: rows share one height here, which is why MeasureItem and GetHeightForRows
// can pass -1.
int TkxCustomEditListBox::GetItemHeight(int) { return GetDefaultItemHeight(); }

int TkxCustomEditListBox::GetDefaultItemHeight() {
  Canvas()->SetFont(Font());
  if (HandleAllocated()) return Canvas()->TextHeight("Wg");
  // No window yet: measure on a screen device context with the list's font.
  HDC dc = GetDC(nullptr);
  // The previous font must be selected back before the context is released, because the list's
  // font belongs to the list and must not stay selected in a screen context.
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  SIZE size{};
  GetTextExtentPoint32A(dc, "Wg", 2, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cy;
}

// Reports explicitly after moving the index, so a selection made by code or by hovering reaches
// OnSelectItem just as a click does.
void TkxCustomEditListBox::SelectItem(int AIndex) {
  SetItemIndex(AIndex);
  DoSelectItem();
}

bool TkxCustomEditListBox::IsListVisible() {
  return HandleAllocated() && IsWindowVisible(Handle());
}

void TkxCustomEditListBox::DoSelectItem() {
  UpdateOverlayScrollBars();
  if (OnSelectItem) OnSelectItem(this);
}

// Grows or shrinks at the end, so the rows that remain keep their indexes: going from 5 to 3
// deletes row 4, then row 3. A negative count empties the list. The scope exit ends the update
// even if adding a row throws.
void TkxCustomEditListBox::SetItemCount(int ACount) {
  TStrings* items = Items();
  items->BeginUpdate();
  TkxEditScopeExit end([items] { items->EndUpdate(); });
  while (items->Count() < ACount) items->Add(AnsiString());
  while (items->Count() > std::max(ACount, 0)) items->Delete(items->Count() - 1);
}

// A custom drawing in DoDrawItem replaces everything below. Otherwise the background is filled
// even for an index outside the rows, and the text is fetched at this moment through GetItemText,
// since a derived list may keep its rows empty.
void TkxCustomEditListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (DoDrawItem(Index, Rect, State)) return;
  TCanvas* canvas = Canvas();
  canvas->FillRect(Rect);
  if (Index < 0 || Index >= Count()) return;
  AnsiString text;
  GetItemText(Index, text);
  // Mirrored for right-to-left reading: 2 pixels in from the right.
  const bool rightToLeft = UseRightToLeftAlignment();
  TRect r = Rect;
  int flags = kxSingleLine | kxAlignVertCenter;
  if (rightToLeft) {
    flags |= kxAlignRight;
    r.Right -= 2;
  } else {
    flags |= kxAlignLeft;
    r.Left += 2;
  }
  // Transparent text lets the background just filled show through; the old mode is put back
  // because the canvas context is used for other drawing too.
  const int oldMode = SetBkMode(canvas->Handle(), TRANSPARENT);
  KxCanvas()->DrawText(text, r, flags, true);
  SetBkMode(canvas->Handle(), oldMode);
}

void TkxCustomEditListBox::MeasureItem(int, int& Height) { Height = GetItemHeight(-1); }

void TkxCustomEditListBox::Click() {
  // The inherited click may run a handler that frees the list, so the selection is reported only
  // if the list survived.
  TLiveToken alive(this);
  TkxCustomInnerListBox::Click();
  if (alive) DoSelectItem();
}

void TkxCustomEditListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxCustomInnerListBox::MouseMove(Shift, X, Y);
  // Hovering selects nothing while this window holds the mouse capture, and a list freed by the
  // inherited call is not touched.
  if (!alive || !hotTrack_ || !HandleAllocated() || ::GetCapture() == Handle()) return;
  const int index = ItemAtPos(TPoint(X, Y), true);
  // A point below the last row gives -1 and keeps the selection. Skipping the row already selected
  // prevents a report for every small movement inside it.
  if (index != -1 && index != ItemIndex()) SelectItem(index);
}

bool TkxCustomEditListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TkxCustomInnerListBox::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!HandleAllocated()) return false;
  // Stays at 3 lines if the system setting cannot be read.
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const WPARAM code = WheelDelta > 0 ? SB_LINEUP : SB_LINEDOWN;
  // The bound matters when the system is set to scroll by pages: the setting is then the largest
  // UINT, and the loop would practically never end.
  for (UINT k = 0; k < lines && k < 1000; ++k) SendMessageA(Handle(), WM_VSCROLL, code, 0);
  return true;
}

void TkxCustomEditListBox::WndProc(TMessage& Message) {
  if (Message.Msg != CM_SHOWINGCHANGED) return TkxCustomInnerListBox::WndProc(Message);
  TLiveToken alive(this);
  TkxCustomInnerListBox::WndProc(Message);
  // Drawn as focused while the focus stays in the editor.
  if (alive && HandleAllocated()) {
    // The message goes straight to DefWndProc, so the window behaves as if focused without the
    // real focus moving and without passing through this WndProc again.
    TMessage focus{};
    focus.Msg = WM_SETFOCUS;
    DefWndProc(focus);
  }
}

// ---------------------------------------------------------------------------
// TkxCustomTextEditLookupData

TkxCustomTextEditLookupData::TkxCustomTextEditLookupData(TPersistent* AOwner)
    : TkxInterfacedPersistent(AOwner) {}

TkxCustomTextEditLookupData::~TkxCustomTextEditLookupData() = default;

// Null when the owner is not a text editor; the item methods then answer as for an empty list.
TkxCustomTextEdit* TkxCustomTextEditLookupData::Edit() const {
  return dynamic_cast<TkxCustomTextEdit*>(Owner());
}

static TkxCustomTextEditProperties* LookupProperties(TkxCustomTextEdit* AEdit) {
  return AEdit ? AEdit->ActiveProperties() : nullptr;
}

// The index is passed on unchecked, so callers keep it within 0..count-1, as GetDisplayText does.
void TkxCustomTextEditLookupData::GetItemText(int AIndex, AnsiString& AText) {
  TkxCustomTextEditProperties* props = LookupProperties(Edit());
  AText = props ? props->LookupItems()->Get(AIndex) : AnsiString();
}

int TkxCustomTextEditLookupData::GetItemCount() {
  TkxCustomTextEditProperties* props = LookupProperties(Edit());
  return props ? props->LookupItems()->Count() : 0;
}

// Copies the list's row into the highlight and leaves currentKey_ alone, so CloseUp can still
// return to the last committed key.
void TkxCustomTextEditLookupData::ListItemIndexChanged(TObject*) {
  if (list_) itemIndex_ = list_->ItemIndex();
}

// Searches from the top, or after the highlighted item when ANext is set, without wrapping round.
// With the items "Apple" and "Apricot", "ap" becomes "Ap" with the tail "ple" and key 0; asking
// again with ANext gives "Ap" and "ricot" with key 1. On failure both texts stay unchanged, and
// the editing style decides whether the key is cleared.
bool TkxCustomTextEditLookupData::FindItemByPrefix(AnsiString& AText, AnsiString& ATail, bool ANext,
                                                   bool ASynchronizing) {
  const int count = GetItemCount();
  if (count == 0) return false;
  const int start = ANext ? itemIndex_ + 1 : 0;
  AnsiString item;
  // An empty text is the start of every item: it stands for none of them.
  for (int k = std::max(start, 0); k < count && !AText.empty(); ++k) {
    GetItemText(k, item);
    if (item.size() < AText.size()) continue;
    if (!SameFoldedText(item.substr(0, AText.size()), AText)) continue;
    ATail = item.substr(AText.size());
    AText = item.substr(0, AText.size());
    InternalSetCurrentKey(k);
    return true;
  }
  TkxCustomTextEdit* edit = Edit();
  const TkxEditEditingStyle style =
      edit ? edit->ActiveProperties()->GetEditingStyle() : TkxEditEditingStyle::esEdit;
  bool reset = false;
  switch (style) {
    case esEdit:
    case esNoEdit:
      reset = true;
      break;
    case esEditList:
      // While typing, a list style keeps its last key on a failed search; an emptied text clears
      // it unless an empty item exists.
      reset = ASynchronizing || (AText.empty() && !HasItemText(AText));
      break;
    case esFixedList:
      reset = ASynchronizing;
      break;
  }
  if (reset) InternalSetCurrentKey(-1);
  return false;
}

void TkxCustomTextEditLookupData::UpdateListItemCount() {
  if (list_) list_->SetItemCount(GetItemCount());
}

bool TkxCustomTextEditLookupData::HasItemText(const AnsiString& AText) {
  const int count = GetItemCount();
  AnsiString item;
  for (int k = 0; k < count; ++k) {
    GetItemText(k, item);
    if (SameFoldedText(item, AText)) return true;
  }
  return false;
}

void TkxCustomTextEditLookupData::CalculateListSize(int, int, TSize& ASize) { ASize = TSize(0, 0); }

void TkxCustomTextEditLookupData::CreateList(TWinControl* AParent) {
  if (!list_) {
    TComponentClass cls = GetListClass();
    if (!cls) return;
    // The parent becomes the list's owner. A list that still exists is reused on later calls, and
    // its font, parent and handler are set again.
    list_ = static_cast<TkxCustomEditListBox*>(cls->Create(AParent));
  }
  TkxCustomEditListBox* list = list_;
  if (TkxCustomTextEdit* edit = Edit()) {
    list->SetColor(edit->Style()->GetColor());
    TFont* font = edit->StyleFont();
    list->SetFont(font);
    list->Canvas()->SetFont(font);
  }
  list->SetParent(AParent);
  list->OnSelectItem = TNotifyEvent(this, &TkxCustomTextEditLookupData::ListItemIndexChanged);
  // Filling the list and moving its index can run handlers that free this object, hence the test
  // before each later step. Rows must exist before an index can be selected.
  TLiveToken alive(this);
  list->SetItemCount(GetItemCount());
  if (alive) list->SetItemIndex(itemIndex_);
  if (alive) list->RefreshItemHeights();
  if (alive) SynchronizeItemIndex();
}

void TkxCustomTextEditLookupData::SetListBounds(const TRect& ARect) {
  if (list_) list_->SetBounds(ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
}

void TkxCustomTextEditLookupData::SynchronizeItemIndex() {
  TkxCustomTextEdit* edit = Edit();
  if (!edit) return;
  AnsiString text = edit->Text();
  // Keeps the highlight if its item already matches the text; searching from the top would jump to
  // the first of several equal items.
  if (itemIndex_ >= 0 && itemIndex_ < GetItemCount()) {
    AnsiString item;
    GetDisplayText(Variant(itemIndex_), item);
    if (SameFoldedText(item, text)) return;
  }
  AnsiString tail;
  FindItemByPrefix(text, tail, false, true);
}

TWinControl* TkxCustomTextEditLookupData::GetList() { return list_; }

void TkxCustomTextEditLookupData::GetDisplayText(const Variant& AKey, AnsiString& AText) {
  int key = -1;
  if (!AKey.IsNull() && !AKey.IsEmpty()) key = static_cast<int>(AKey.AsInteger());
  if (key < 0 || key >= GetItemCount())
    AText.clear();
  else
    GetItemText(key, AText);
}

void TkxCustomTextEditLookupData::Go(TkxEditLookupDirection ADirection, bool ACircular) {
  const int count = GetItemCount();
  if (count == 0) return;
  // Moves start from the highlight, or from the current key when nothing is highlighted.
  const int base = itemIndex_ == -1 ? currentKey_ : itemIndex_;
  TkxCustomTextEdit* edit = Edit();
  const int page = edit ? edit->ActiveProperties()->GetLookupPageSize() : 8;
  int index = base;
  switch (ADirection) {
    case eldFirst:
      index = 0;
      break;
    case eldLast:
      index = count - 1;
      break;
    case eldNext:
      index = base + 1;
      if (index >= count) index = ACircular ? 0 : base;
      break;
    case eldPrev:
      index = base - 1;
      if (index < 0) index = ACircular ? count - 1 : base;
      break;
    case eldPageUp:
      if (base == -1) {
        index = ACircular ? count - 1 : -1;
      } else {
        // A page keeps one row in common: with a page of 8, row 10 goes up to row 3. Passing the
        // top stops at row 0, and a circular move wraps to the end just when it starts from row 0.
        index = base - page + 1;
        if (index < 0) index = ACircular && base == 0 ? count - 1 : 0;
      }
      break;
    case eldPageDown:
      // From no position, a page of 8 lands on row 7. With 10 items, row 3 would reach 10 and
      // stops at 9; from row 9 a circular move returns to 0.
      index = base == -1 ? page - 1 : base + page - 1;
      if (index >= count) index = ACircular && base == count - 1 ? 0 : count - 1;
      break;
  }
  // With the list open and immediate updating off, just the highlight moves, and the key waits for
  // SelectItem. Otherwise the key changes and is reported at once.
  if (list_ && list_->IsListVisible() && edit && !edit->ActiveProperties()->ImmediateUpdateText())
    SetItemIndex(index);
  else
    SetCurrentKey(Variant(index));
}

bool TkxCustomTextEditLookupData::IsMouseOverList(const TPoint& APoint) {
  if (!list_ || !list_->HandleAllocated()) return false;
  return WindowFromPoint(POINT{APoint.X, APoint.Y}) == list_->Handle();
}

void TkxCustomTextEditLookupData::SelectItem() {
  if (itemIndex_ == -1) return;
  const int before = currentKey_;
  TLiveToken alive(this);
  SetCurrentKey(Variant(itemIndex_));
  // Choosing the item that is already current leaves the key unchanged, yet the choice still has
  // to be reported.
  if (alive && currentKey_ == before) DoSelectItem();
}

void TkxCustomTextEditLookupData::SetCurrentKey(const Variant& AKey) {
  const int before = currentKey_;
  int key = -1;
  if (!AKey.IsNull() && !AKey.IsEmpty()) key = static_cast<int>(AKey.AsInteger());
  InternalSetCurrentKey(key);
  TkxCustomTextEdit* edit = Edit();
  TLiveToken alive(edit);
  // The flag stays set while the selection handler runs and is cleared even if that handler
  // throws, unless the editor was freed meanwhile.
  if (edit) edit->SetLookupTextSet(true);
  TkxEditScopeExit clear([edit, &alive] {
    if (edit && alive) edit->SetLookupTextSet(false);
  });
  if (currentKey_ != before) {
    DoSelectItem();
  } else if (key >= 0 && key < GetItemCount()) {
    AnsiString item;
    GetItemText(key, item);
    // Same key, but the editor's text may differ, for instance "apple" typed over the item
    // "Apple". The comparison respects case, so this is reported too.
    if (!edit || edit->Text() != item) DoSelectItem();
  }
}

void TkxCustomTextEditLookupData::InternalSetCurrentKey(int AIndex) {
  if (AIndex < -1 || AIndex >= GetItemCount()) return;
  // Stored before SetItemIndex, because that call may end with this object freed.
  currentKey_ = AIndex;
  SetItemIndex(AIndex);
}

void TkxCustomTextEditLookupData::SetItemIndex(int AIndex) {
  // A repeated -1 is let through, so the list's selection is cleared and scrolled to the top again
  // even when nothing was highlighted.
  if (AIndex < -1 || AIndex >= GetItemCount() || (AIndex == itemIndex_ && AIndex != -1)) return;
  // The list repaints its rows at once, and a row's drawing handler may free
  // the editor and this object with it.
  TLiveToken alive(this);
  if (list_ && GetItemCount() > 0) {
    if (AIndex == -1) {
      // Through the first row, so that the list scrolls to its top.
      list_->SetItemIndex(0);
      if (!alive) return;
      list_->SetItemIndex(-1);
    } else {
      list_->SetItemIndex(AIndex);
    }
    if (!alive) return;
  }
  itemIndex_ = AIndex;
}

void TkxCustomTextEditLookupData::DoSelectItem() {
  if (onSelectItem_) onSelectItem_(this);
}

KL_CLASS_IMPL(TkxCustomEditListBox)
KL_CLASS_IMPL(TkxCustomTextEditLookupData)
