// The multi-selection of the tree list: the base operations (the storage of
// the selected nodes is a descendant's), and the rules a click on a node and
// its release apply to the selection, the focus and the delayed editor start.
#include "Forms.h"
#include "ktTreeList.h"

namespace kt {

// --- base operations ------------------------------------------------------------------------

TktTreeListNode* TCustomktTreeList::GetFirstSelectedNode() {
  return GetSelectedCount() >= 1 ? GetSelectedItem(0) : rememberedFirstSelected_;
}

bool TCustomktTreeList::DoCanNodeSelected(TktTreeListNode* Node) {
  bool allow = true;
  const TktTreeListBracket alive(this);
  if (OnCanNodeSelected) OnCanNodeSelected(this, Node, allow);
  if (!alive) return false;
  if (!allow || CanSelectAcrossLevels()) return allow;
  // A multi-selection never mixes nodes of different parents.
  TktTreeListNode* first = GetFirstSelectedNode();
  return !first || first->Parent() == Node->Parent();
}

void TCustomktTreeList::ClearSelection() {
  rangeSelecting_ = false;
  DoSelectedCountChange();
}

int TCustomktTreeList::CompareWithAnchor(TktTreeListNode* Node) {
  const int n = GetNodeNumber(Node), a = GetNodeNumber(anchor_);
  return n < a ? -1 : n > a ? 1 : 0;
}

void TCustomktTreeList::DeleteSelection() {
  rangeSelecting_ = false;
  GetSelectedCount();
}

void TCustomktTreeList::InvalidateSelection() {
  if (!HandleAllocated()) return;
  const int count = GetSelectedCount();
  // Row by row costs more than one repaint beyond a handful of rows.
  if (count > 10) {
    Invalidate();
    return;
  }
  if (focusedNode_) InvalidateNode(focusedNode_, false);
  for (int i = 0; i < count; ++i)
    if (TktTreeListNode* node = GetSelectedItem(i)) InvalidateNode(node, false);
}

void TCustomktTreeList::SetNodeSelected(TktTreeListNode* Node, bool Value) {
  (void)Node, (void)Value;
  DoSelectedCountChange();
}

void TCustomktTreeList::SelectNodes(TktTreeListNode* FromNode, TktTreeListNode* ToNode) {
  const TktTreeListBracket selection(this, TktTreeListBracket::bkSelection);
  const int a = GetNodeNumber(FromNode), b = GetNodeNumber(ToNode);
  if (a < 0 || b < 0) return;
  TktTreeListNode* node = a <= b ? FromNode : ToNode;
  const int steps = (a <= b ? b - a : a - b) + 1;
  try {
    for (int i = 0; i < steps && node && selection; ++i, node = node->GetNextVisible())
      node->SetSelected(true);
  } catch (const EktTreeListGone&) {
    throw;
  } catch (Exception&) {
    // A node that refuses to be selected ends the walk, not the bracket.
  }
}

void TCustomktTreeList::KillEditorShowTimer() { KillSharedTimer(stEditorShow); }

void TCustomktTreeList::StartEditorShowTimer(bool NewItemRow) {
  StartSharedTimer(stEditorShow, GetDoubleClickTime());
  editorWait_ = {focusedNode_, GetFocusedColumnPosition(), NewItemRow};
}

void TCustomktTreeList::EditorShowTimerFired() {
  const TEditorWait wait = editorWait_;
  KillEditorShowTimer();
  if (state_ != tsNone || !HandleAllocated()) return;
  // The focus still on the cell the click hit, in this control, and no modal
  // box over its window (the box disables it).
  const bool sameCell = wait.node == focusedNode_ && wait.column == GetFocusedColumnPosition() &&
                        wait.newItemRow == newItemRowActive_;
  if (sameCell && GetFocus() == WindowHandle() &&
      IsWindowEnabled(GetAncestor(WindowHandle(), GA_ROOT)))
    ShowEditor();
}

// --- the click on a node ----------------------------------------------------------------------

namespace {

bool IsNodeArea(TktTreeListHitCode Code) {
  switch (Code) {
    case htImage:
    case htStateImage:
    case htCell:
    case htNewItemRow:
    case htNodeFooter:
    case htPreview:
      return true;
    default:
      return false;
  }
}

// Runs Body inside a selection bracket that is closed on every path.
}  // namespace

void TCustomktTreeList::NodeMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y,
                                      const TktTreeListHitInfo& Hit, bool HadFocus) {
  if ((!IsNodeArea(Hit.Code) && Hit.Code != htRowIndicator) || Shift.Contains(ssDouble)) return;
  // A new press ends the wait of the previous click.
  KillEditorShowTimer();
  const TktTreeListBracket alive(this);
  pendingCollapse_ = false;
  pressedHit_ = Hit;
  pressPoint_ = TPoint(X, Y);
  if (Button == mbLeft && Hit.Code != htRowIndicator) state_ = tsNodeDown;
  dragNode_ = Hit.Node;
  const bool rowWasActive = newItemRowActive_;
  if (newItemRowActive_) {
    newItemRowActive_ = false;
    InvalidateNewItemRow();
  }
  const int oldPosition = GetFocusedColumnPosition();
  const int position = Hit.Column >= 0 ? GetColumnVisibleIndex(Hit.Column) : oldPosition;
  // The delayed editor start: a second click on the cell already focused.
  auto startEditorTimer = [&](bool SameCell, bool NewItemRow) {
    if (SameCell && HadFocus && !IsEditorActive() && !SharedTimerOwner(stEditorShow))
      StartEditorShowTimer(NewItemRow);
  };

  if (Hit.Code == htNewItemRow) {
    if (position != oldPosition) {
      if (focusedNode_)
        SetFocusedNode(focusedNode_, position, false);
      else
        focusedColumn_ = position;
      if (!alive) return;
    }
    newItemRowActive_ = true;
    InvalidateNewItemRow();
    if (Button == mbLeft && !IsRowSelect() && Hit.Column >= 0)
      startEditorTimer(rowWasActive && position == oldPosition, true);
    return;
  }
  if (!Hit.Node) return;

  const bool sameNode = Hit.Node == focusedNode_;
  ktInSelection(this, [&] {
    focusedBeforeClick_ = focusedNode_;
    SetFocusedNode(Hit.Node, position, true);
    if (!alive) return;
    pressPoint_ = TPoint(X, Y);
    if (!IsMultiSelect() || !focusedNode_) return;
    rangeSelecting_ = false;
    TktTreeListNode* focused = focusedNode_;
    const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
    if (ctrl || shift) {
      ktInSelection(this, [&] {
        modifierSelecting_ = true;
        struct Lower {
          const TktTreeListBracket& alive;
          bool& flag;
          ~Lower() {
            if (alive.TreeAlive()) flag = false;
          }
        } lower{alive, modifierSelecting_};
        if (!shift) {
          focused->SetSelected(!focused->Selected());
          if (alive) SetSelectionAnchor(focused);
          return;
        }
        TktTreeListNode* start = focusedBeforeClick_;
        if (!anchor_ || !anchor_->IsVisible()) SetSelectionAnchor(focusedBeforeClick_);
        // Shift alone replaces the selection by the range from the anchor;
        // with Ctrl the range is added from the node focused before.
        if (!ctrl && anchor_) {
          ClearSelection();
          if (!alive) return;
          start = anchor_;
        }
        if (start)
          SelectNodes(start, focused);
        else
          focused->SetSelected(!focused->Selected());
      });
      return;
    }
    if (focused->Selected()) {
      // The multi-selection stays for a drag; the release collapses it.
      if (Button != mbRight) pendingCollapse_ = true;
      return;
    }
    ktInSelection(this, [&] {
      ClearSelection();
      if (!alive) return;
      focused->SetSelected(true);
      if (alive) SetSelectionAnchor(focused);
    });
  });
  if (!alive) return;

  if (Button != mbLeft || Hit.Code != htCell || IsRowSelect() || Hit.Column < 0) return;
  if (CanShowEditorOnMouseDown()) {
    // The press goes on into the editor: no node drag starts from it.
    if (state_ == tsNodeDown) state_ = tsNone;
    ShowEditorMouse(X, Y);
  } else
    startEditorTimer(sameNode && position == oldPosition, false);
}

void TCustomktTreeList::NodeMouseUp(TMouseButton Button, TShiftState Shift,
                                    const TktTreeListHitInfo& Hit) {
  (void)Button;
  const TktTreeListBracket alive(this);
  if (state_ == tsNodeDown) state_ = tsNone;
  ktInSelection(this, [&] {
    if (!pendingCollapse_) return;
    pendingCollapse_ = false;
    if (TktTreeListNode* focused = focusedNode_) {
      ClearSelection();
      if (!alive) return;
      focused->SetSelected(true);
      if (alive) SetSelectionAnchor(focused);
    }
  });
  if (!alive) return;
  const bool sameArea = Hit.Code == pressedHit_.Code && Hit.Node == pressedHit_.Node &&
                        Hit.Column == pressedHit_.Column &&
                        (Hit.Code == htCell || Hit.Code == htNewItemRow);
  pressedHit_ = TktTreeListHitInfo();
  if (sameArea && !Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) &&
      (options_ & ktoImmediateEditor))
    ShowEditorMouseUp();
}

}  // namespace kt
