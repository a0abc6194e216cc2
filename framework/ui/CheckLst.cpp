/*
 * Keeps each item's check state, enabled flag and object together in one heap record, whose
 * address is stored as the list item's data. Reading never allocates: an item without a record
 * counts as unchecked and enabled, and the first write creates one. Clicks and the space bar both
 * go through ToggleClickCheck, which stores the new state, repaints that item and then fires the
 * event. Painting reads the same records.
 */
#include "CheckLst.h"

#include <algorithm>

#include "Forms.h"

// What an item carries: its object and its box.
struct TCheckListBox::TItemState {
  TObject* object = nullptr;
  TCheckBoxState state = cbUnchecked;
  bool enabled = true;
};

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  SetStyle(lbOwnerDrawFixed);
}

// The window is gone by now (Free takes it first); the states are in the saved items.
TCheckListBox::~TCheckListBox() {
  // Each slot is zeroed after its record is deleted, so later code reading the items finds no
  // dangling pointer.
  for (int i = 0, n = items_->Count(); i < n; ++i) {
    delete reinterpret_cast<TItemState*>(items_->Data(i));
    items_->SetData(i, 0);
  }
}

// Always owner-drawn: a variable style stays, anything else is fixed.
void TCheckListBox::CreateParams(TCreateParams& Params) {
  // The base goes first, since the test below looks at the style bits it sets.
  TCustomListBox::CreateParams(Params);
  if ((Params.Style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) == 0)
    Params.Style |= LBS_OWNERDRAWFIXED;
}

TObject* TCheckListBox::ObjectOfData(LPARAM Data) {
  return Data ? reinterpret_cast<TItemState*>(Data)->object : nullptr;
}

LPARAM TCheckListBox::DataOfObject(LPARAM OldData, TObject* AObject) {
  // An existing record is reused, so replacing an item's object keeps its check state and enabled
  // flag.
  auto* state = OldData ? reinterpret_cast<TItemState*>(OldData) : new TItemState;
  state->object = AObject;
  return reinterpret_cast<LPARAM>(state);
}

void TCheckListBox::FreeItemData(LPARAM Data) { delete reinterpret_cast<TItemState*>(Data); }

TCheckListBox::TItemState* TCheckListBox::ItemState(int Index) {
  LPARAM data = items_->Data(Index);
  if (!data) {
    data = reinterpret_cast<LPARAM>(new TItemState);
    // Until SetData succeeds nothing else points to the new record, so a throw must delete it
    // here.
    try {
      items_->SetData(Index, data);
    } catch (...) {
      delete reinterpret_cast<TItemState*>(data);
      throw;
    }
  }
  return reinterpret_cast<TItemState*>(data);
}

TCheckBoxState TCheckListBox::State(int Index) {
  LPARAM data = items_->Data(Index);
  return data ? reinterpret_cast<TItemState*>(data)->state : cbUnchecked;
}

void TCheckListBox::SetState(int Index, TCheckBoxState Value) {
  TItemState* state = ItemState(Index);
  if (state->state == Value) return;
  state->state = Value;
  InvalidateItem(Index);
}

bool TCheckListBox::ItemEnabled(int Index) {
  LPARAM data = items_->Data(Index);
  return data ? reinterpret_cast<TItemState*>(data)->enabled : true;
}

void TCheckListBox::SetItemEnabled(int Index, bool Value) {
  TItemState* state = ItemState(Index);
  if (state->enabled == Value) return;
  state->enabled = Value;
  InvalidateItem(Index);
}

void TCheckListBox::SetFlat(bool Value) {
  if (flat_ == Value) return;
  flat_ = Value;
  Invalidate();
}

void TCheckListBox::InvalidateItem(int Index) {
  // Without a window there is nothing to repaint, and asking for the handle could create one.
  if (!HandleAllocated()) return;
  RECT r;
  if (SendMessageA(WindowHandle(), LB_GETITEMRECT, Index, reinterpret_cast<LPARAM>(&r)) != LB_ERR)
    InvalidateRect(WindowHandle(), &r, FALSE);
}

void TCheckListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* c = Canvas();
  TRect box(Rect.Left, Rect.Top, Rect.Left + CheckWidth(), Rect.Bottom);
  TRect text(box.Right, Rect.Top, Rect.Right, Rect.Bottom);
  // The box's strip keeps the list's colour whatever the selection.
  TColor textBrush = c->Brush()->Color();
  c->Brush()->SetColor(Color());
  c->FillRect(box);
  c->Brush()->SetColor(textBrush);
  // At height 16 the size is min(13, 14) = 13 and the top offset (16 - 13) / 2 = 1; at height 10
  // the size shrinks to 8.
  int size = std::min(13, static_cast<int>(box.Height()) - 2);
  RECT frame{box.Left + 1, box.Top + (box.Height() - size) / 2, 0, 0};
  frame.right = frame.left + size;
  frame.bottom = frame.top + size;
  TCheckBoxState state = this->State(Index);
  UINT flags = DFCS_BUTTONCHECK;
  if (state == cbChecked) flags |= DFCS_CHECKED;
  if (state == cbGrayed) flags |= DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (flat_) flags |= DFCS_FLAT;
  if (!ItemEnabled(Index) || !Enabled()) flags |= DFCS_INACTIVE;
  DrawFrameControl(c->Handle(), &frame, DFC_BUTTON, flags);
  // The handler gets only the area right of the box, which is already painted, and replaces the
  // default text drawing.
  if (OnDrawItem) return OnDrawItem(this, Index, text, State);
  c->FillRect(text);
  if (!ItemEnabled(Index)) c->Font()->SetColor(clGrayText);
  if (Index < Count()) c->TextOut(text.Left + 2, text.Top, items_->Get(Index));
}

void TCheckListBox::ToggleClickCheck(int Index) {
  if (Index < 0 || Index >= Count() || !ItemEnabled(Index)) return;
  TCheckBoxState state = State(Index);
  // With grayed allowed the cycle is unchecked, grayed, checked, unchecked. Without it, a grayed
  // state set by code still leaves to checked, but toggling never returns to it.
  switch (state) {
    case cbUnchecked:
      state = allowGrayed_ ? cbGrayed : cbChecked;
      break;
    case cbChecked:
      state = cbUnchecked;
      break;
    case cbGrayed:
      state = cbChecked;
      break;
  }
  SetState(Index, state);
  ClickCheck();
}

void TCheckListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::KeyPress(char& Key) {
  if (Key == ' ') {
    ToggleClickCheck(ItemIndex());
    // Clearing the key first keeps the base class from also handling the space.
    Key = 0;
  }
  TCustomListBox::KeyPress(Key);
}

void TCheckListBox::WMLButtonDown(TWMLButtonDown& Message) {
  TLiveToken alive(this);
  TCustomListBox::WMLButtonDown(Message);
  // The base call can run handlers that destroy this list, so no member may be touched before this
  // test.
  if (!alive) return;
  TPoint p(Message.XPos(), Message.YPos());
  int index = ItemAtPos(p, true);
  if (index < 0) return;
  TRect r = ItemRect(index);
  if (p.X >= r.Left && p.X < r.Left + CheckWidth()) ToggleClickCheck(index);
}

KL_CLASS_IMPL(TCheckListBox)
