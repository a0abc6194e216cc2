// The view's mouse input: presses, releases and double clicks turned into
// expansion, check box changes, focus and selection; the selection frame,
// hot tracking, leaving the view and the focus messages.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Forms.h"
#include "KlTreeControl.h"

// ---------------------------------------------------------------- selection

void TKlTreeView::SelectionChangeDone() {
  // The flag is lowered before the call, so a change made while the event runs is marked anew
  // instead of being wiped out afterwards.
  if (!FTree->selectionChanged_) return;
  FTree->selectionChanged_ = false;
  FTree->DoAfterSelectionChange();
}

// The main column outside the item's own parts, and the space where nothing is hit, select only
// with rowSelect_; the other parts always do.
bool TKlTreeView::SelectsRow(TKlHitPart Part) {
  return (Part != hpMainColumn && Part != hpNone) || FTree->rowSelect_;
}

// Prepares the selection before the focus moves, and only for multiple selection in smUsual. Shift
// selects the range from the anchor, a press without Shift or Ctrl empties the selection, and Ctrl
// leaves everything to the focusing that follows.
void TKlTreeView::ApplyUsualPress(TKlTreeItem* Item, TShiftState Shift) {
  TCustomKlTree* t = FTree;
  if (t->selectionMode_ != smUsual || !t->multiSelect_) return;
  if (Shift.Contains(ssShift)) {
    // The anchor is put aside and written back, so the range still starts from it whatever
    // DeselectAll does to FSelected.
    TKlTreeItem* anchor = FSelected;
    t->DeselectAll();
    FSelected = anchor;
    if (anchor) anchor->SetSelected(true);
    t->SelectRangeEx(Item, anchor, false);
    // Focusing the item below selects it again.
    if (Item && Item != FFocused) Item->SetSelected(false);
  } else if (!Shift.Contains(ssCtrl)) {
    t->DeselectAll();
  }
}

// FSelected is the anchor from which ApplyUsualPress takes the next Shift range. With multiple
// selection a Ctrl or Shift press does not set it, otherwise each press does.
void TKlTreeView::ApplyAnchorRule(TKlTreeItem* Item, TShiftState Shift) {
  if (!FTree->multiSelect_ || (!Shift.Contains(ssCtrl) && !Shift.Contains(ssShift)))
    FSelected = Item;
}

// The order matters: first the old selection is adjusted, then the item is focused, then the
// anchor is set. An item that already has the focus gets no focus change to select it, so
// DoSetSelected is called directly.
void TKlTreeView::LeftPressSelection(TKlTreeItem* Item, TKlHitPart Part, TShiftState Shift) {
  TCustomKlTree* t = FTree;
  const bool multi = t->multiSelect_;
  TKlTreeUpdateBracket bracket(multi ? t : nullptr);
  if (Item && SelectsRow(Part)) {
    // Counted before ApplyUsualPress can empty the selection, since both rules about a selection
    // of one below depend on the earlier number.
    const int before = multi ? t->GetSelectedCount() : (FSelected ? 1 : 0);
    const bool ctrl = Shift.Contains(ssCtrl);
    if (multi && Item->GetSelected() && !ctrl) {
      // A drag may start from the selection: the change waits for the release.
      FDeferItem = Item;
      // The keys are kept as they were at the press; by the release they may have changed.
      FDeferShift = Shift;
      FDeferSelection = true;
      t->SetItemFocused(Item);
      // Whatever focusing did to the item, it ends selected in smUsual and unselected in the other
      // modes.
      Item->SetSelected(t->selectionMode_ == smUsual);
    } else {
      ApplyUsualPress(Item, Shift);
      if (Item == FFocused) {
        // With alwaysKeepSelection_ a press on the only selected item must not toggle it off. If
        // two are selected, before is 2, and a Ctrl press may deselect this one.
        if (!(Item->GetSelected() && t->alwaysKeepSelection_ && before <= 1)) DoSetSelected(Item);
      } else {
        t->SetItemFocused(Item);
      }
      ApplyAnchorRule(Item, Shift);
      // A Ctrl click cannot empty a selection of one.
      if (ctrl && before <= 1 && multi && t->GetSelectedCount() == 0) DoSetSelected(Item);
    }
  } else if (!Item && !t->alwaysKeepFocus_) {
    t->SetItemFocused(nullptr);
  }
}

// With multiple selection in smUsual, a right press on an unselected item changes nothing while
// two or more are selected: with three selected, a press on a fourth takes neither branch below.
// With fewer, it selects like a left press.
void TKlTreeView::RightPressSelection(TKlTreeItem* Item, TKlHitPart Part, TShiftState Shift) {
  TCustomKlTree* t = FTree;
  const bool multi = t->multiSelect_;
  TKlTreeUpdateBracket bracket(multi ? t : nullptr);
  int selected = 0;
  if (multi) {
    TKlList* list = Create<TKlList>();
    t->AllSelected(list);
    selected = list->Count();
    list->Free();
  }
  if (multi && Item && Item->GetSelected()) {
    // Focusing toggles the item: it is selected again.
    t->SetItemFocused(Item);
    Item->SetSelected(true);
  } else if (!multi || (selected < 2 && t->selectionMode_ == smUsual) ||
             t->selectionMode_ == smSimple) {
    // A selection of two or more stays for the context menu to act on.
    if (Item && SelectsRow(Part)) {
      ApplyUsualPress(Item, Shift);
      if (Item == FFocused) {
        // A press without Ctrl or Shift has just emptied the selection, so the focused item is
        // selected again here. After a Ctrl press it may still be selected and is left so.
        if (!Item->GetSelected()) DoSetSelected(Item);
      } else {
        t->SetItemFocused(Item);
      }
      ApplyAnchorRule(Item, Shift);
    } else if (!Item && !t->alwaysKeepFocus_) {
      t->SetItemFocused(nullptr);
    }
  }
}

// Carries out at the release what LeftPressSelection put off at the press. The flag is cleared
// first, so the early returns drop the selection rather than leave it for a later release.
void TKlTreeView::DoDeferredSelection() {
  FDeferSelection = false;
  TCustomKlTree* t = FTree;
  if (t->IsEditing()) return;
  TKlTreeItem* item = FDeferItem;
  const TShiftState shift = FDeferShift;
  FDeferItem = nullptr;
  // The item was deleted since the press: nothing is left to select.
  if (!item) return;
  {
    TKlTreeUpdateBracket bracket(t->multiSelect_ ? t : nullptr);
    bool focusedWasSelected = false;
    if (t->selectionMode_ == smUsual && t->multiSelect_) {
      // This must be read before ApplyUsualPress, which deselects everything on a press without
      // Ctrl or Shift.
      if (!shift.Contains(ssCtrl) && !shift.Contains(ssShift))
        focusedWasSelected = FFocused && FFocused->GetSelected();
      ApplyUsualPress(item, shift);
    }
    // Take a click without keys on the focused, selected item: ApplyUsualPress has emptied the
    // selection and focusedWasSelected is true. With alwaysKeepSelection_ the item is selected
    // again, without it the selection stays empty.
    if (item == FFocused) {
      // Without AlwaysKeepSelection the click on the selection empties it.
      if (!(focusedWasSelected && !t->alwaysKeepSelection_) && t->selectionMode_ == smUsual &&
          !item->GetSelected())
        DoSetSelected(item);
    } else {
      t->SetItemFocused(item);
    }
    ApplyAnchorRule(item, shift);
  }
  // The block above has closed the update bracket by now. The event is raised on each deferred
  // release, whether or not the flag was set, and clearing the flag keeps SelectionChangeDone from
  // reporting the same change again.
  t->selectionChanged_ = false;
  t->DoAfterSelectionChange();
}

// ---------------------------------------------------------------- expansion

void TKlTreeView::MakeChildrenVisible(TKlTreeItem* Item) {
  // Scrolls a freshly expanded item up just far enough for its children to fit below it, but never
  // past the top of the view. Nothing happens unless the item is fully expanded, fully visible and
  // in view.
  TCustomKlTree* t = FTree;
  if (!Item || !Item->GetFullyExpanded() || !Item->GetFullyVisible() || !t->IsInView(Item)) return;
  const int h = Item->GetExpandedHeight();
  int top = t->topIndex_;
  const int index = t->VisibleIndexOf(Item);
  int bottom = GetItemRect(FRows->IndexOf(Item)).Bottom;
  int k = 0;
  // Counts in k the rows to scroll off. With a client height of 200, rows of 20, the item's bottom
  // at 160 and h of 100, the sum runs 260, 240, 220, 200, 180, so k becomes 4. If the branch is
  // taller than the view, the loop ends once the item is the top row.
  while (top < index && k < FRows->Count()) {
    if (bottom + h < ClientHeight()) break;
    bottom -= RowHeightOf(static_cast<TKlTreeItem*>(FRows->FastGet(k)));
    ++k;
    ++top;
  }
  t->CountVisibleItems();
  SetVPosition(t->topIndex_ + k);
}

// Item must not be null. A press on a button does not reach SelectionChangeDone, so a focus moved
// by the collapse is reported here.
void TKlTreeView::ToggleByButton(TKlTreeItem* Item) {
  TCustomKlTree* t = FTree;
  if (Item->GetExpanded()) {
    TKlTreeItem* focused = FFocused;
    Item->SetExpanded(false);
    if (t->moveFocusOnCollapse_ && focused != FFocused) t->DoAfterSelectionChange();
  } else {
    Item->SetExpanded(true);
    MakeChildrenVisible(Item);
  }
}

// ---------------------------------------------------------------- check boxes

void TKlTreeView::ToggleCheckBox(TKlTreeItem* Item) {
  switch (Item->CheckBoxType()) {
    case cbtThreeState:
      switch (Item->CheckBoxState()) {
        case cbUnchecked:
          Item->SetCheckBoxState(cbGrayed);
          break;
        case cbGrayed:
          Item->SetCheckBoxState(cbChecked);
          break;
        case cbChecked:
          Item->SetCheckBoxState(cbUnchecked);
          break;
      }
      break;
    case cbtCheckBox:
      Item->SetChecked(!Item->GetChecked());
      break;
    case cbtRadioButton:
      // The item unchecks its radio-button siblings; a checked one stays so.
      Item->SetChecked(true);
      break;
  }
  // Both notifications go out for each type of box, even for a radio button that was already
  // checked.
  FTree->DoItemChecked(Item);
  FTree->DoItemChange(Item, icmCheckState);
}

// ---------------------------------------------------------------- press and release

void TKlTreeView::SetFocus() {
  if (CanFocus()) inherited::SetFocus();
}

void TKlTreeView::ProcessLeftDown(int X, int Y) {
  StopEditTimer();
  FDragOrDblClick = false;
  if (!ComponentState().Contains(csDesigning) && !Focused() && CanFocus()) SetFocus();
  FPressCoord = TPoint(X, Y);
  FLeftPressed = true;
}

// A view whose window has no parent form cannot always be focused through the framework; then the
// focus is set through Windows directly, provided the handle exists.
void TKlTreeView::ProcessRightDown() {
  if (ComponentState().Contains(csDesigning)) return;
  if (CanFocus())
    SetFocus();
  else if (!GetParentForm(this) && HandleAllocated())
    ::SetFocus(Handle());
}

void TKlTreeView::WMLButtonDown(TWMLButtonDown& Message) {
  // The press position and FLeftPressed must be set before the inherited handler runs, since it
  // leads on to MouseDown, and later moves measure the frame's start from them.
  ProcessLeftDown(Message.XPos(), Message.YPos());
  inherited::WMLButtonDown(Message);
}

void TKlTreeView::WMRButtonDown(TWMRButtonDown& Message) {
  StopEditTimer();
  HideLineHint();
  EndFrameSelection();
  ProcessRightDown();
  inherited::WMRButtonDown(Message);
}

// The result says whether the inherited handler may see the release. False also keeps MouseUp from
// running, so no check box changes and no deferred selection is carried out.
bool TKlTreeView::ProcessLeftUp(int X, int Y) {
  FLeftPressed = false;
  if (FFrameSelecting) {
    EndFrameSelection();
    // A cell control that took the press ends it away from itself.
    CellControlLeftRelease(nullptr, hpNone, -1, TShiftState{}, X, Y);
    return false;
  }
  TKlHitPart part;
  int section = -1;
  TKlTreeItem* item = GetItemAt(X, Y, part, section);
  if (item && !item->Enabled() && !FTree->ignoreEnabled_) {
    // The selection left for this release is dropped with it, and the
    // press's capture ends here since the framework does not see the release.
    FDeferSelection = false;
    SetMouseCapture(false);
    CellControlLeftRelease(nullptr, hpNone, -1, TShiftState{}, X, Y);
    return false;
  }
  // The cell's control may run code that deletes the view. After that no member may be touched,
  // and false keeps the caller from passing the message on.
  TLiveToken alive(this);
  CellControlLeftRelease(item, part, section, KeyboardStateToShiftState(), X, Y);
  if (!alive) return false;
  ArmEditOnRelease(item, part, section, TPoint(X, Y));
  return true;
}

void TKlTreeView::WMLButtonUp(TWMLButtonUp& Message) {
  if (ProcessLeftUp(Message.XPos(), Message.YPos())) inherited::WMLButtonUp(Message);
}

// As with ProcessLeftUp, false withholds the message from the inherited handler. The item expands
// or collapses before a cell control gets the double click, so a control that takes it does not
// prevent that.
bool TKlTreeView::ProcessLeftDblClick(int X, int Y) {
  StopEditTimer();
  TCustomKlTree* t = FTree;
  TKlHitPart part;
  int section = -1;
  TKlTreeItem* item = GetItemAt(X, Y, part, section);
  if (item && !item->Enabled() && !t->ignoreEnabled_) return false;
  if (item && t->expandOnDblClick_ &&
      (part == hpText || (t->fullRowSelect_ && part != hpCheckBox))) {
    const bool expand = !item->GetExpanded();
    item->SetExpanded(expand);
    if (expand) MakeChildrenVisible(item);
  }
  if (item && CellControlDblClick(item, part, section)) return false;
  FClickItem = nullptr;
  FClickSection = -2;
  // The next left press clears this again in ProcessLeftDown.
  FDragOrDblClick = true;
  // The first press toggled the button; the second does not toggle it back.
  return part != hpButton;
}

void TKlTreeView::WMLButtonDblClk(TWMLButtonDblClk& Message) {
  if (ProcessLeftDblClick(Message.XPos(), Message.YPos())) inherited::WMLButtonDblClk(Message);
}

void TKlTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomKlTree* t = FTree;
  // Only changes made by this press are to be reported, so a flag left from earlier is dropped
  // first.
  t->selectionChanged_ = false;
  TKlHitPart part;
  int section = -1;
  TKlTreeItem* item = GetItemAt(X, Y, part, section);
  // Beyond the last column there is no item to press.
  if (t->showColumns_ && part == hpNone) item = nullptr;
  // Both can be true when one button goes down while the other is held; the chain below then tries
  // the left one first.
  const bool right = Button == mbRight || Shift.Contains(ssRight);
  const bool left = Button == mbLeft || Shift.Contains(ssLeft);
  if (!item || item->Enabled() || t->ignoreEnabled_) {
    // A right press on the button counts as a press on the text: it selects and does not toggle
    // the branch.
    if (part == hpButton && right) part = hpText;
    if (part == hpButton) {
      ToggleByButton(item);
    } else if (part == hpColumn && CellControlPress(item, section, Button, Shift, X, Y)) {
      // The cell's control keeps the press from selecting the row.
    } else if (part == hpColumn && !t->header_->Sections()->Item(section)->ClickSelect()) {
      // A column without ClickSelect ends the press here, so neither the selection nor the
      // inherited MouseDown follows.
      return;
    } else if (left && part != hpCheckBox) {
      // A left press on a check box does not get here; the box changes in MouseUp.
      LeftPressSelection(item, part, Shift);
      SelectionChangeDone();
    } else if (right && t->rightClickSelect_) {
      RightPressSelection(item, part, Shift);
      SelectionChangeDone();
    }
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

// The inherited call comes first and may run event code that changes the rows, so the item under
// the pointer is looked up only afterwards. The deferred selection comes last, after a possible
// check box change.
void TKlTreeView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  TKlHitPart part;
  int section = -1;
  TKlTreeItem* item = GetItemAt(X, Y, part, section);
  if (item && !item->Enabled() && !FTree->ignoreEnabled_) return;
  // The box under the release changes, wherever the press was.
  if (item && part == hpCheckBox && item->CheckBoxEnabled()) ToggleCheckBox(item);
  if (FDeferSelection) DoDeferredSelection();
}

// ---------------------------------------------------------------- moves

void TKlTreeView::WMMouseMove(TWMMouseMove& Message) {
  TLiveToken alive(this);
  // The inherited handler can note its shift state in this local object through moveShift_. The
  // outer pointer is saved so that a nested move does not leave moveShift_ pointing at an object
  // that is gone.
  TMoveShift shift;
  TMoveShift* outer = moveShift_;
  moveShift_ = &shift;
  try {
    inherited::WMMouseMove(Message);
  } catch (...) {
    // The pointer is a member, so it is put back only while the view still exists, on this path as
    // on the normal one.
    if (alive) moveShift_ = outer;
    throw;
  }
  if (!alive) return;
  moveShift_ = outer;
  ProcessMouseMove(shift.Known ? shift.Shift : KeysToShiftState(Message.Keys()), Message.XPos(),
                   Message.YPos());
}

// A frame needs a left press that began in this view, the button still down, and a move that
// DragStartMouseMove did not take. While a frame is open, neither hints nor hot tracking run.
void TKlTreeView::ProcessMouseMove(TShiftState Shift, int X, int Y) {
  if (Dragging()) return;
  if (FLeftPressed && Shift.Contains(ssLeft) && !DragStartMouseMove(X, Y)) {
    if (FFrameSelecting)
      MoveFrameSelection(X, Y);
    else
      StartFrameSelection(X, Y);
  }
  if (FFrameSelecting) return;
  ItemHintMouseMove(X, Y);
  LineHintMouseMove(X, Y);
  HotTrack(Y);
}

// Only the row counts, not the horizontal position. A disabled item is treated as no item, and
// moving within the same row ends early without redrawing.
void TKlTreeView::HotTrack(int Y) {
  TCustomKlTree* t = FTree;
  if (!t->tracking_ || FFrameSelecting) return;
  TKlTreeItem* candidate = GetItemAtY(Y);
  if (candidate && !candidate->Enabled() && !t->ignoreEnabled_) candidate = nullptr;
  if (candidate == FTrackItem) return;
  TKlTreeItem* old = FTrackItem;
  RedrawHotItem(old);
  RedrawHotItem(candidate);
  FTrackItem = candidate;
  t->DoHotTrack(old, candidate);
}

void TKlTreeView::RedrawHotItem(TKlTreeItem* Item) {
  if (!Item) return;
  TCustomKlTree* t = FTree;
  if (!t->showColumns_ || t->rowHotTrack_) {
    Item->RedrawItem(true);
    return;
  }
  kl::TKlHeaderSections* sections = t->header_->Sections();
  if (t->mainTreeColumn_ < 0 || t->mainTreeColumn_ >= sections->Count()) return;
  kl::TKlHeaderSection* main = sections->Item(t->mainTreeColumn_);
  // The locked column does not scroll: its edges are view x already.
  const int shift = main == t->header_->LockedSection() ? t->leftPosition_ : 0;
  // With the view scrolled by 30, a locked column from 0 to 100 is passed as 30 to 130, so taking
  // off the scroll position gives its place on screen again.
  Item->RedrawItemPart(true, main->Left() + shift, main->Right() + shift);
}

void TKlTreeView::CMMouseLeave(TMessage& Message) {
  if (FTree->IsEditing()) return;
  if (TKlTreeItem* old = FTrackItem) {
    // Cleared before the redraw, so that the item is painted without its highlight; UpdateWindow
    // then paints it at once.
    FTrackItem = nullptr;
    RedrawHotItem(old);
    if (HandleAllocated()) UpdateWindow(Handle());
  }
  FHintItem = nullptr;
  CellControlLeave();
  HideLineHint();
  inherited::CMMouseLeave(Message);
}

// ---------------------------------------------------------------- frame selection

TKlTreeItem* TKlTreeView::RowOrLastAtY(int Y) {
  // A point below the last row yields the last row, so a frame can begin or end in the empty space
  // there. A point above the view yields null.
  TKlTreeItem* item = GetItemAtY(Y);
  if (!item && Y >= 0 && FRows->Count() > 0) item = static_cast<TKlTreeItem*>(FRows->Last());
  return item;
}

void TKlTreeView::StartFrameSelection(int X, int Y) {
  TCustomKlTree* t = FTree;
  if (!t->mouseFrameSelect_ || !t->multiSelect_ || FRows->Count() == 0 || FFrameSelecting) return;
  // The pointer must travel at least five pixels in a straight line: a move by 3 and 4 starts the
  // frame, one by 3 and 3 (about 4.2) does not.
  const double dx = X - FPressCoord.X, dy = Y - FPressCoord.Y;
  if (std::sqrt(dx * dx + dy * dy) < 5.0) return;
  TKlTreeItem* item = RowOrLastAtY(FPressCoord.Y);
  if (!item) return;
  // Each corner is stored as an item, an offset from that item's top and an x that includes the
  // scroll position, so it stays with the content when the view scrolls. A press at y 50 in a row
  // whose top is 40 gives offset 10.
  FFrameStartItem = item;
  FFrameStartX = t->leftPosition_ + FPressCoord.X;
  FFrameStartOffset = FPressCoord.Y - GetItemRect(FRows->IndexOf(item)).Top;
  FFrameEndItem = FFrameStartItem;
  FFrameEndX = FFrameStartX;
  FFrameEndOffset = FFrameStartOffset;
  // With Ctrl held the selection stays, and the frame inverts items on top of it.
  if (GetKeyState(VK_CONTROL) >= 0) t->DeselectAll();
  // The frame replaces the click: a selection the press left for the
  // release would otherwise run at some later, unrelated release.
  FDeferSelection = false;
  SetMouseCapture(true);
  if (!FFrameItems) FFrameItems = Create<TKlList>();
  FFrameItems->Clear();
  DrawFrame();
  FFrameSelecting = true;
}

void TKlTreeView::MoveFrameSelection(int X, int Y) {
  TCustomKlTree* t = FTree;
  // Removes the frame from the screen. This has to happen before the corner or the scroll position
  // changes, since DrawFrame works out its rectangle from both.
  DrawFrame();
  if (X >= 0 && Y >= 0 && X < ClientWidth() && Y < ClientHeight()) {
    FollowFrameCorner(X, Y);
  } else {
    // One step towards the pointer per move.
    if (Y >= ClientHeight())
      SetVPosition(t->topIndex_ + 1);
    else if (Y < 0)
      SetVPosition(t->topIndex_ - 1);
    else if (X >= ClientWidth())
      SetHPosition(t->leftPosition_ + 4);
    else
      SetHPosition(t->leftPosition_ - 4);
    // The scrolled rows must be painted before the frame is drawn again. A later paint would cover
    // the frame, and the next erasing call would then leave marks.
    if (HandleAllocated()) UpdateWindow(Handle());
  }
  DrawFrame();
}

void TKlTreeView::FollowFrameCorner(int X, int Y) {
  TKlTreeItem* item = RowOrLastAtY(Y);
  if (!item) return;
  FFrameEndItem = item;
  FFrameEndX = FTree->leftPosition_ + X;
  FFrameEndOffset = Y - GetItemRect(FRows->IndexOf(item)).Top;
  UpdateFrameItems();
}

// Only the difference from the previous frame is inverted, so an item that the frame enters and
// leaves again gets its old state back. If the frame shrinks from items 2 to 4 to items 2 to 3,
// only item 4 changes.
void TKlTreeView::UpdateFrameItems() {
  TCustomKlTree* t = FTree;
  if (!FFrameStartItem || !FFrameEndItem) return;
  TKlList* all = t->allItems_;
  int a = all->IndexOf(FFrameStartItem), b = all->IndexOf(FFrameEndItem);
  if (a > b) std::swap(a, b);
  // An item missing from the list has index -1, and after the swap a is the smaller one, so this
  // catches either corner.
  bool empty = a < 0;
  if (FFrameStartItem == FFrameEndItem && FFrameStartItem == FRows->Last()) {
    // Both corners may lie below the last row: then nothing is framed.
    const int top = GetItemRect(FRows->Count() - 1).Top;
    empty = !GetItemAtY(top + FFrameStartOffset) && !GetItemAtY(top + FFrameEndOffset);
  }
  const int left = std::min(FFrameStartX, FFrameEndX);
  std::vector<TKlTreeItem*> framed;
  if (!empty) {
    for (int i = a; i <= b; ++i) {
      auto* item = static_cast<TKlTreeItem*>(all->FastGet(i));
      // Only the frame's left edge is compared: at 120 it misses an item 100 wide. With columns
      // each item reaches across all sections.
      const int width = t->showColumns_ ? t->header_->SectionsWidth() : item->GetWidth();
      if (left < width) framed.push_back(item);
    }
  }
  std::unordered_set<TKlTreeItem*> was, now(framed.begin(), framed.end());
  for (int i = 0; i < FFrameItems->Count(); ++i)
    was.insert(static_cast<TKlTreeItem*>(FFrameItems->FastGet(i)));
  {
    TKlTreeUpdateBracket bracket(t);
    auto invert = [t](TKlTreeItem* Item) {
      if (Item->Enabled() || t->ignoreEnabled_) Item->SetSelected(!Item->GetSelected());
    };
    for (TKlTreeItem* item : was)
      if (!now.count(item)) invert(item);
    for (TKlTreeItem* item : framed)
      if (!was.count(item)) invert(item);
  }
  // The changed rows are painted now, before the caller draws the frame over them.
  if (HandleAllocated()) UpdateWindow(Handle());
  FFrameItems->Clear();
  for (TKlTreeItem* item : framed) FFrameItems->Add(item);
}

// An item without a row on screen gets a y just outside the view. Its place in the flat list
// relative to the other corner decides whether that is above or below.
int TKlTreeView::FrameCornerY(TKlTreeItem* Item, int Offset, TKlTreeItem* Other) {
  const int row = FRows->IndexOf(Item);
  if (row >= 0) return GetItemRect(row).Top + Offset;
  TKlList* all = FTree->allItems_;
  return all->IndexOf(Item) < all->IndexOf(Other) ? -1 : ClientHeight() + 1;
}

// DrawFocusRect inverts the pixels, so the same call made twice removes the frame. Each change to
// the frame therefore stands between two calls, the first with the old corners.
void TKlTreeView::DrawFrame() {
  if (!HandleAllocated() || !FFrameStartItem || !FFrameEndItem) return;
  const int lp = FTree->leftPosition_;
  int y1, y2;
  // With neither corner on screen, the frame is drawn over the full height of the view, with its
  // horizontal edges just outside it.
  if (FRows->IndexOf(FFrameStartItem) < 0 && FRows->IndexOf(FFrameEndItem) < 0) {
    y1 = -1;
    y2 = ClientHeight() + 1;
  } else {
    y1 = FrameCornerY(FFrameStartItem, FFrameStartOffset, FFrameEndItem);
    y2 = FrameCornerY(FFrameEndItem, FFrameEndOffset, FFrameStartItem);
  }
  RECT r{std::min(FFrameStartX, FFrameEndX) - lp, std::min(y1, y2),
         std::max(FFrameStartX, FFrameEndX) - lp, std::max(y1, y2)};
  HDC dc = GetDC(Handle());
  ::DrawFocusRect(dc, &r);
  ReleaseDC(Handle(), dc);
}

// Does nothing when no frame is open, so any handler may call it. DrawFrame erases the last frame
// here, and the items it selected stay selected. The flag is lowered before the capture goes, so a
// call made while it is released returns at once.
void TKlTreeView::EndFrameSelection() {
  if (!FFrameSelecting) return;
  if (FFrameItems) FFrameItems->Clear();
  FFrameSelecting = false;
  DrawFrame();
  SetMouseCapture(false);
}

void TKlTreeView::WMCancelMode(TWMCancelMode& Message) {
  EndFrameSelection();
  inherited::WMCancelMode(Message);
}

// ---------------------------------------------------------------- focus

// The frame shows the active or the inactive border type.
static void RedrawTreeBorder(TCustomKlTree* Tree) {
  if (Tree->Flat() || Tree->UseCustomScrollBars() || Tree->IsThemeApplied()) Tree->RedrawBorder();
}

void TKlTreeView::WMSetFocus(TWMSetFocus& Message) {
  inherited::WMSetFocus(Message);
  RedrawTreeBorder(FTree);
}

void TKlTreeView::WMKillFocus(TWMKillFocus& Message) {
  // The keys went elsewhere (another control, a modal box): a waiting edit
  // ends with them.
  StopEditTimer();
  EndFrameSelection();
  // The release may go to another window. If this stayed set, a later move with the button down
  // could start a frame without a press in this view.
  FLeftPressed = false;
  inherited::WMKillFocus(Message);
  FHintItem = nullptr;
  RedrawTreeBorder(FTree);
}

void TKlTreeView::DoEnter() {
  inherited::DoEnter();
  // With hideSelection_ the look of the selection depends on the focus, so the whole view is
  // repainted on entering and on leaving.
  if (FTree->hideSelection_) Invalidate();
}

void TKlTreeView::DoExit() {
  inherited::DoExit();
  if (FTree->hideSelection_) Invalidate();
}

// The wheel moves the content under a resting pointer, so the frame's corner is taken anew after
// the scroll. Positive steps scroll up: from topIndex_ 10, three steps ask for 7. A pointer
// outside the client area leaves the corner on its old item.
void TKlTreeView::WheelFrameSelection(int Steps, POINT ScreenPoint) {
  DrawFrame();
  FTree->SetVPosition(FTree->topIndex_ - Steps);
  if (HandleAllocated()) {
    UpdateWindow(Handle());
    ::ScreenToClient(Handle(), &ScreenPoint);
  }
  if (ScreenPoint.x >= 0 && ScreenPoint.y >= 0 && ScreenPoint.x < ClientWidth() &&
      ScreenPoint.y < ClientHeight())
    FollowFrameCorner(ScreenPoint.x, ScreenPoint.y);
  DrawFrame();
}
