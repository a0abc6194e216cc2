// The tree list's key map: moving the focused node and column, growing and
// shrinking the multi-selection with Shift, Ctrl moves that leave the
// selection alone, the editor and search keys, the expand keys, copying, and
// the keys the control asks the dialog manager for.
#include "Forms.h"
#include "ktTreeList.h"

namespace kt {

namespace {

// GetAsyncKeyState sets the top bit of a signed 16-bit value while the key is down, so a negative
// result means held. A set low bit alone gives 1 and does not count. A function supplied through
// AsyncKeyStateFunction takes precedence.
bool KeyStateDown(int Key) {
  TktAsyncKeyStateFunction f = AsyncKeyStateFunction();
  if (!f) f = GetAsyncKeyState;
  return f(Key) < 0;
}

// In these states KeyDown drops the tree's own key handling, except that Escape cancels the
// operation.
bool IsMouseOperationState(TktTreeListState State) {
  switch (State) {
    case tsColumnSizing:
    case tsColumnDragging:
    case tsBandSizing:
    case tsBandDragging:
    case tsBandPanelSizing:
    case tsHeaderPanelSizing:
    case tsRowSizing:
      return true;
    default:
      return false;
  }
}

int Sign(int Value) { return Value < 0 ? -1 : Value > 0 ? 1 : 0; }

}  // namespace

// --- helpers -----------------------------------------------------------------------------------

bool TCustomktTreeList::CtrlHeldForTyping() {
  // Ctrl with Alt (AltGr) types characters.
  return KeyStateDown(VK_CONTROL) && !KeyStateDown(VK_MENU);
}

bool TCustomktTreeList::IsEditWantTabs() {
  // Ctrl+Tab always belongs to the dialog manager.
  return (options_ & ktoTabs) && !KeyStateDown(VK_CONTROL);
}

void TCustomktTreeList::SetNewItemRowFocused(bool Value) {
  // Turning it on needs a visible new-item row; turning it off is possible at any time. Callers
  // can therefore ask for it without a check, and nothing happens if the row is not shown.
  if (Value && !IsNewItemRowVisible()) return;
  if (newItemRowActive_ == Value) return;
  newItemRowActive_ = Value;
  InvalidateNewItemRow();
  if (focusedNode_) InvalidateNode(focusedNode_, false);
}

// Looks strictly after Position, so -1 starts with the first column. The result is a visible
// position, or -1 if no tab stop follows; it does not wrap.
int TCustomktTreeList::NextTabStop(int Position) {
  const int count = GetVisibleColumnCount();
  for (int p = Position + 1; p < count; ++p)
    if (GetColumnTabStop(GetColumnAbsoluteIndex(p))) return p;
  return -1;
}

int TCustomktTreeList::PriorTabStop(int Position) {
  const int count = GetVisibleColumnCount();
  // Callers pass the column count to start with the last column; larger values are brought down to
  // it.
  if (Position > count) Position = count;
  for (int p = Position - 1; p >= 0; --p)
    if (GetColumnTabStop(GetColumnAbsoluteIndex(p))) return p;
  return -1;
}

// Moves to the neighbouring row and there to its first or last tab stop. At the end of the tree
// SetFocusedAbsoluteIndex keeps the row, yet the column still jumps: Tab in the last column of the
// last row goes to the first tab stop of that same row.
void TCustomktTreeList::WrapToRow(bool Forward) {
  const TktTreeListBracket alive(this);
  ClearSelection();
  if (!alive) return;
  SetFocusedAbsoluteIndex(GetFocusedNumber() + (Forward ? 1 : -1));
  if (!alive) return;
  const int position = Forward ? NextTabStop(-1) : PriorTabStop(GetVisibleColumnCount());
  if (position >= 0) SetFocusedColumnPosition(position);
}

// Both tests are false without a focused node, even in an empty tree, where Items(0) is null as
// well.
bool TCustomktTreeList::OnFirstRoot() { return focusedNode_ && focusedNode_ == Items(0); }

bool TCustomktTreeList::OnLastDisplayed() {
  return focusedNode_ && GetFocusedNumber() >= GetDisplayedCount() - 1;
}

// --- line, page and header-row moves -------------------------------------------------------------

void TCustomktTreeList::KeyLineMove(int Delta, bool Shift) {
  // The selection calls can run handlers, so each is followed by a check before the focus moves
  // on.
  const TktTreeListBracket alive(this);
  if (!IsMultiSelect()) {
    SetFocusedAbsoluteIndex(GetFocusedNumber() + Delta);
    return;
  }
  // The focus stays where it is at either end; the selection then stays too.
  const bool stuck =
      (Delta > 0 && OnLastDisplayed()) || (Delta < 0 && OnFirstRoot() && GetSelectedCount() == 1);
  // A plain move clears the selection and drops the anchor; HandleKey then selects the newly
  // focused node. Up on the first root with several nodes selected is not stuck, so it still
  // reduces the selection to that node.
  if (!Shift) {
    if (!stuck) ClearSelection();
    if (!alive) return;
    SetSelectionAnchor(nullptr);
    SetFocusedAbsoluteIndex(GetFocusedNumber() + Delta);
    return;
  }
  TktTreeListNode* focused = focusedNode_;
  if (!focused) return;
  if (rangeSelecting_) {
    // With the anchor on row 5 and the focus on row 3, Down deselects row 3 and goes to row 4. Up
    // from row 3 moves away from the anchor, so row 2 is focused and added.
    if (Delta + CompareWithAnchor(focused) == 0) {
      // Back toward the anchor: the range shrinks.
      focused->SetSelected(false);
      if (!alive) return;
      SetFocusedAbsoluteIndex(GetFocusedNumber() + Delta);
    } else {
      SetFocusedAbsoluteIndex(GetFocusedNumber() + Delta);
      if (!alive) return;
      if (focusedNode_) focusedNode_->SetSelected(true);
    }
    return;
  }
  if (!stuck) ClearSelection();
  if (!alive) return;
  if (CanSelectRange() && anchor_) {
    // The first Shift step with an anchor left over selects from there to the focus. If the step
    // leads toward the anchor, the row being left is taken out again: anchor 5, focus 2 and Down
    // select 2 to 5, drop 2, and end with 3 to 5 and the focus on 3.
    TktTreeListNode* anchor = anchor_;
    SelectNodes(anchor, focused);
    if (!alive) return;
    if (Sign(GetNodeNumber(anchor) - GetNodeNumber(focused)) == Sign(Delta))
      focused->SetSelected(false);
  } else {
    SetSelectionAnchor(focused);
    focused->SetSelected(true);
  }
  if (!alive) return;
  // From now on the selection is known to be one run starting at the anchor, so the next Shift
  // step can add or remove a single node. HandleKey clears this for Ctrl keys that do not extend a
  // range.
  rangeSelecting_ = true;
  SetFocusedAbsoluteIndex(GetFocusedNumber() + Delta);
  if (alive && focusedNode_) focusedNode_->SetSelected(true);
}

void TCustomktTreeList::KeyPageMove(int Direction) {
  if (!focusedNode_) return;
  const int count = GetDisplayedCount();
  const int focused = GetFocusedNumber();
  if (count < 2) {
    if ((Direction < 0 && !OnFirstRoot()) || (Direction > 0 && !OnLastDisplayed()))
      SetFocusedAbsoluteIndex(focused + Direction);
    return;
  }
  // GetTopVisibleNumber gives -1 without a top node, which would shift the page by one.
  const int top = std::max(GetTopVisibleNumber(), 0);
  const int rows = GetFullPageRowCount();
  const int last = std::min(top + rows - 1, count - 1);
  // A focus inside the page first goes to the edge of the page, and the next press turns it. With
  // top 10 and 8 full rows, Page Down takes 12 to 17 and then 17 to 24.
  if (focused > top && focused < last) {
    SetFocusedAbsoluteIndex(Direction < 0 ? top : last);
    return;
  }
  // One row less than a page, so that the old edge row stays in sight. At least one row is moved
  // even if a single row fits, and the ends of the tree limit the target.
  const int target = std::clamp(focused + Direction * std::max(rows - 1, 1), 0, count - 1);
  SetFocusedAbsoluteIndex(target);
}

// Moves the focused column between the header rows of its band. True means the key is used up;
// false after a wrap tells PlainKey to move to the next node as well, so the two steps together go
// from the last line of one node to the first line of the next.
bool TCustomktTreeList::KeyHeaderRowMove(bool Down) {
  if (IsRowSelect() || !focusedNode_ || IsSingleTextRow(focusedNode_)) return false;
  const int column = GetFocusedAbsoluteColumn();
  if (column < 0) return false;
  const int band = GetColumnBandIndex(column);
  const int rowCount = GetHeaderRowCount(band);
  if (rowCount < 2) return false;
  const int row = GetColumnRowIndex(column);
  int index = GetColumnColIndex(column);
  for (int i = 0, n = GetHeaderColCount(band, row); i < n; ++i)
    if (GetHeaderColumn(band, row, i) == column) {
      index = i;
      break;
    }
  int target = row;
  bool wrapped = false;
  if (!Down) {
    // On the very first line there is no node above to wrap into, so the column stays and the
    // caller handles the key.
    if (row == 0 && OnFirstRoot()) return false;
    if (row > 0) {
      target = row - 1;
    } else {
      target = rowCount - 1;
      wrapped = true;
    }
  } else {
    if (row >= rowCount - 1 && OnLastDisplayed()) return false;
    if (row < rowCount - 1) {
      target = row + 1;
    } else {
      target = 0;
      wrapped = true;
    }
  }
  const int cols = GetHeaderColCount(band, target);
  if (cols <= 0) return false;
  // A shorter row takes its last column: from index 3 into a row of two columns, the target is
  // index 1.
  const int targetColumn = GetHeaderColumn(band, target, std::min(index, cols - 1));
  if (targetColumn < 0) return false;
  const TktTreeListBracket alive(this);
  SetFocusedColumnPosition(GetColumnVisibleIndex(targetColumn));
  // False is also returned when the tree is gone, so the caller has to check its own bracket
  // before it goes on.
  return alive && !wrapped;
}

// --- the key handlers
// ------------------------------------------------------------------------------

void TCustomktTreeList::KeyDown(WORD& Key, TShiftState Shift) {
  const TktTreeListBracket alive(this);
  ktInSelection(this, [&] {
    // The inherited handling comes first: a key handler may free the tree or set Key to 0 to use
    // the key up, and both end the work here.
    TCustomktContainer::KeyDown(Key, Shift);
    if (!alive || !Key) return;
    // A key that is not allowed is zeroed, so later receivers of the message do not act on it
    // either.
    if (!IsKeyAllowed(Key, Shift)) Key = 0;
    if (!Key) return;
    if (IsMouseOperationState(state_)) {
      if (Key == VK_ESCAPE) CancelMouseOperation();
      return;
    }
    if (roots_.empty()) return;
    HandleKey(Key, Shift);
  });
}

// The stages are tried in order: an open editor, the new-item row, the running search, Ctrl keys,
// and then the plain keys. An earlier stage that uses the key up returns.
void TCustomktTreeList::HandleKey(WORD Key, TShiftState Shift) {
  const TktTreeListBracket alive(this);
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift),
             alt = Shift.Contains(ssAlt);
  if (state_ == tsEditing) {
    switch (Key) {
      case VK_TAB:
      case VK_RETURN:
      case VK_ESCAPE:
      case VK_PRIOR:
      case VK_NEXT:
      case VK_UP:
      case VK_DOWN:
        // Moving keys close the editor and then still do their normal work, so Down in an editor
        // leaves it and goes to the next row. Escape ends with the closing.
        HideEditor();
        if (!alive || Key == VK_ESCAPE) return;
        break;
      default:
        break;
    }
  }
  if (IsNewItemRowActive() && (Key == VK_NEXT || Key == VK_DOWN)) {
    SetNewItemRowFocused(false);
    // Going down from the new-item row enters the rows at the top of the view, not at the focused
    // node kept from before. With Ctrl or Shift held, the selection is left as it is.
    TktTreeListNode* top = topVisibleNode_ ? topVisibleNode_ : Items(0);
    SetFocusedNode(top, GetFocusedColumnPosition(), true);
    if (!alive || ctrl || shift) return;
    ClearSelection();
    if (!alive) return;
    SetSelectionAnchor(nullptr);
    if (focusedNode_) focusedNode_->SetSelected(true);
    return;
  }
  if (searching_ && (Key == VK_BACK || Key == VK_DELETE || Key == VK_ESCAPE ||
                     (Key == VK_RETURN && (ctrl || shift)))) {
    CheckSearchColumn();
    int direction = 0;
    switch (Key) {
      case VK_BACK:
        if (!searchText_.empty()) searchText_.resize(searchText_.size() - 1);
        break;
      case VK_DELETE:
        searchText_.clear();
        break;
      case VK_ESCAPE:
        EndSearch();
        return;
      default:
        // 0 stands for a changed search text. Return gives 1 with Shift and 2 with Ctrl; with both
        // held, Ctrl wins.
        direction = ctrl ? 2 : 1;
        break;
    }
    DoIncrementalSearch(searchText_, direction, false);
    return;
  }
  if (ctrl) {
    const bool rangeKey = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END || Key == VK_HOME ||
                          Key == VK_UP || Key == VK_DOWN;
    // Ctrl with Shift on a moving key extends the range and so takes the plain path, where Shift
    // is handled. Any other Ctrl key ends the range, and the next Shift step starts one anew.
    if (!(rangeKey && shift && CanSelectRange())) {
      rangeSelecting_ = false;
      CtrlKey(Key);
      return;
    }
  }
  PlainKey(Key, shift, alt);
  if (!alive) return;
  // The moves above often clear the selection and set just the focus. This line then selects the
  // focused node, so that a plain key does not leave a multi-selection empty while there is a
  // focus.
  if (GetSelectedCount() == 0 && focusedNode_ && IsMultiSelect()) focusedNode_->SetSelected(true);
}

// The moves here change the focus and leave the selection alone; only Ctrl+Space alters it.
void TCustomktTreeList::CtrlKey(WORD Key) {
  switch (Key) {
    case VK_SPACE:
      // With cell focus and editing possible, the space is left for the editor.
      if ((IsRowSelect() || !CanEdit()) && focusedNode_) {
        // Kept in a local because a selection handler may move the focus; the anchor has to go to
        // the node that was toggled.
        TktTreeListNode* focused = focusedNode_;
        const TktTreeListBracket alive(this);
        focused->SetSelected(!focused->Selected());
        if (alive) SetSelectionAnchor(focused);
      }
      break;
    case VK_PRIOR:
    case VK_NEXT:
      KeyPageMove(Key == VK_NEXT ? 1 : -1);
      break;
    case VK_END:
      SetFocusedAbsoluteIndex(GetDisplayedCount() - 1);
      break;
    case VK_HOME:
      SetFocusedAbsoluteIndex(0);
      break;
    case VK_LEFT:
      SetFocusedColumnPosition(0);
      break;
    case VK_RIGHT:
      SetFocusedColumnPosition(GetVisibleColumnCount() - 1);
      break;
    case VK_UP:
      // Above the first root lies the new-item row. If it is not shown, the call does nothing and
      // the focus stays.
      if (OnFirstRoot())
        SetNewItemRowFocused(true);
      else
        SetFocusedAbsoluteIndex(GetFocusedNumber() - 1);
      break;
    case VK_DOWN:
      SetFocusedAbsoluteIndex(GetFocusedNumber() + 1);
      break;
    case VK_INSERT:
      CopySelectedToClipboard();
      break;
    default:
      break;
  }
}

void TCustomktTreeList::PlainKey(WORD Key, bool Shift, bool Alt) {
  const TktTreeListBracket alive(this);
  const int position = GetFocusedColumnPosition();
  switch (Key) {
    case VK_TAB: {
      if (Alt) break;
      if (IsRowSelect()) {
        ClearSelection();
        if (alive) SetFocusedAbsoluteIndex(GetFocusedNumber() + (Shift ? -1 : 1));
        break;
      }
      // -1 means that no tab stop is left in this row. The focus then wraps to the neighbouring
      // row if that option is on, and otherwise stays.
      const int stop = Shift ? PriorTabStop(position) : NextTabStop(position);
      if (stop >= 0)
        SetFocusedColumnPosition(stop);
      else if (IsTabThrough())
        WrapToRow(!Shift);
      break;
    }
    case VK_RETURN: {
      // Without this option Return does nothing here; KeyPress may still open the editor on the
      // character that follows.
      if (!IsEnterThrough()) break;
      const int stop = NextTabStop(position);
      if (stop >= 0)
        SetFocusedColumnPosition(stop);
      else
        WrapToRow(true);
      if (alive) ShowEditor();
      break;
    }
    case VK_ESCAPE:
      // HandleKey selects the focused node again afterwards in a multi-select tree, so Escape
      // reduces a larger selection to that node.
      ClearSelection();
      if (!alive) break;
      ResetEditorCell();
      if (!alive) break;
      if (TktInplaceEdit* editor = inplaceEditor_) editor->CaretToEnd();
      if (alive) HideEditor();
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      ClearSelection();
      if (!alive) break;
      // The anchor has to be set before the move, while the focus is still at the start of the
      // range. From row 4, Shift+Page Down to row 11 then selects 4 to 11. An anchor that exists
      // is kept, so further pages grow or shrink the same range.
      if (Shift && !anchor_) SetSelectionAnchor(focusedNode_);
      if (!Shift) SetSelectionAnchor(nullptr);
      if (Key == VK_PRIOR && OnFirstRoot())
        SetNewItemRowFocused(true);
      else
        KeyPageMove(Key == VK_NEXT ? 1 : -1);
      if (alive && Shift && anchor_ && focusedNode_) SelectNodes(anchor_, focusedNode_);
      break;
    }
    case VK_END:
    case VK_HOME: {
      const bool end = Key == VK_END;
      // With cell focus and no Shift, Home and End move within the row; with row select or Shift
      // they go to the first or last row of the tree.
      if (!IsRowSelect() && !Shift) {
        SetFocusedColumnPosition(end ? GetVisibleColumnCount() - 1 : 0);
        break;
      }
      ClearSelection();
      if (!alive) break;
      if (Shift && !anchor_) SetSelectionAnchor(focusedNode_);
      if (!Shift) SetSelectionAnchor(nullptr);
      SetFocusedAbsoluteIndex(end ? GetDisplayedCount() - 1 : 0);
      if (alive && Shift && anchor_ && focusedNode_) SelectNodes(anchor_, focusedNode_);
      break;
    }
    case VK_LEFT:
    case VK_RIGHT:
      HorizontalKey(Key == VK_RIGHT);
      break;
    case VK_UP:
      // The header rows within the node come first. A false result may mean a wrap, nothing to
      // move or a freed tree, which is why the bracket is tested before the line move.
      if (IsVertThrough() && KeyHeaderRowMove(false)) break;
      if (!alive) break;
      if (OnFirstRoot())
        SetNewItemRowFocused(true);
      else
        KeyLineMove(-1, Shift);
      break;
    case VK_DOWN:
      if (IsVertThrough() && KeyHeaderRowMove(true)) break;
      if (alive) KeyLineMove(1, Shift);
      break;
    case VK_F2:
      ShowEditor();
      break;
    default:
      break;
  }
}

void TCustomktTreeList::HorizontalKey(bool Right) {
  const TktTreeListBracket alive(this);
  if (!IsRowSelect()) {
    const int position = GetFocusedColumnPosition();
    const int last = GetVisibleColumnCount() - 1;
    // At the outer column the option decides: wrap to the neighbouring row, or ask for a position
    // out of range, which SetFocusedColumnPosition ignores.
    if (IsHorzThrough() && position == (Right ? last : 0))
      WrapToRow(Right);
    else
      SetFocusedColumnPosition(position + (Right ? 1 : -1));
    return;
  }
  if (IsNewItemRowActive() || !focusedNode_) return;
  TktTreeListNode* node = focusedNode_;
  node->MakeVisible();
  if (!alive) return;
  if (!Right) {
    // Left closes an open node first. On a closed first child it goes to the parent; on any other
    // node it goes to the row above, whatever level that row has.
    if (node->Expanded()) {
      node->SetExpanded(false);
    } else if (node->Parent() && node->Index() == 0) {
      // Fetched before the selection is cleared, as handlers run then.
      TktTreeListNode* parent = node->Parent();
      ClearSelection();
      if (!alive) return;
      SetFocusedNode(parent, GetFocusedColumnPosition(), true);
      if (alive) parent->SetSelected(true);
    } else {
      ClearSelection();
      if (alive) SetFocusedAbsoluteIndex(GetFocusedNumber() - 1);
    }
    return;
  }
  // The mirror image for Right: open a closed node, go to the first child of an open one, and from
  // a node without child nodes go on to the next row.
  if (!node->Expanded() && node->HasChildren()) {
    node->SetExpanded(true);
  } else if (node->Expanded() && node->Count() > 0) {
    TktTreeListNode* child = node->Items(0);
    ClearSelection();
    if (!alive) return;
    SetFocusedNode(child, GetFocusedColumnPosition(), true);
    if (alive) child->SetSelected(true);
  } else if (node->Count() == 0) {
    ClearSelection();
    if (alive) SetFocusedAbsoluteIndex(GetFocusedNumber() + 1);
  }
}

void TCustomktTreeList::KeyPress(char& Key) {
  const TktTreeListBracket alive(this);
  const unsigned char code = static_cast<unsigned char>(Key);
  // The codes left out are Backspace, Tab, Return and Escape, which are no search text. The search
  // begins empty, and the typed character is added at the end of this method.
  if (state_ == tsNone && !searching_ && IsAutoSearch() && code != 8 && code != 9 && code != 13 &&
      code != 27 && !CtrlHeldForTyping()) {
    StartSearch(searchColumn_, AnsiString());
    if (!alive) return;
  }
  if (searching_ || !IsEnterShowEditor() || state_ == tsEditing) {
    TCustomktContainer::KeyPress(Key);
  } else if (code == 13) {
    ShowEditor();
  } else if (code == 8 || code == 22 || code == 24 || code >= 32) {
    // Typing opens the editor with the character typed; Ctrl with Alt (AltGr)
    // types, Ctrl alone does not.
    if (code >= 32 && CtrlHeldForTyping()) {
      TCustomktContainer::KeyPress(Key);
    } else {
      ShowEditorChar(Key);
      if (!alive) return;
      // If no editor came up, the character has not been used and goes the inherited way.
      if (!InplaceEditor()) TCustomktContainer::KeyPress(Key);
    }
  } else {
    TCustomktContainer::KeyPress(Key);
  }
  if (!alive) return;
  if (state_ != tsEditing && focusedNode_) {
    // Held in a local, since scrolling the node into view can run handlers that move the focus
    // before it is expanded or collapsed.
    TktTreeListNode* node = focusedNode_;
    switch (Key) {
      // Ctrl+C arrives here as character code 3.
      case 3:
        if (optionsEx_ & ktxAutoCopySelectedToClipboard) CopySelectedToClipboard();
        break;
      case '*':
        if (node->HasChildren()) node->Expand(true);
        break;
      case '+':
        node->MakeVisible();
        if (alive) node->SetExpanded(true);
        break;
      case '-':
        node->MakeVisible();
        if (alive) node->SetExpanded(false);
        break;
      default:
        break;
    }
    if (!alive) return;
  }
  // The cast matters where char is signed: an accented letter such as code 233 would be negative
  // and fail the comparison. Control codes up to 31 are kept out of the search text.
  if (searching_ && static_cast<unsigned char>(Key) > 31 && !CtrlHeldForTyping()) {
    CheckSearchColumn();
    searchText_ += Key;
    DoIncrementalSearch(searchText_, 0, false);
  }
}

void TCustomktTreeList::WMGetDlgCode(TMessage& Message) {
  // Without this the dialog manager would use the arrow keys to move between controls and the tree
  // would not see them.
  Message.Result = DLGC_WANTARROWS;
  if (CanEdit() || searching_ || (IsAutoSearch() && !KeyStateDown(VK_MENU)))
    Message.Result |= DLGC_WANTCHARS;
  // Tab is claimed when the option is set and Ctrl is up. Otherwise the dialog manager keeps it,
  // and the tree can be left with the keyboard.
  if (IsEditWantTabs()) Message.Result |= DLGC_WANTTAB;
}

}  // namespace kt
