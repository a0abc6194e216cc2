// Moving the focus among the displayed nodes, bringing nodes, columns and
// bands into view, and deciding when the in-place editor opens and closes.
#include <algorithm>

#include "ktTreeList.h"

namespace kt {

namespace {

// Runs Work inside the control's update bracket, closed also on failure.
template <class F>
void InUpdate(TCustomktTreeList* Tree, F Work) {
  // The bracket closes in its destructor, so an exception from Work still ends the update.
  const TktTreeListBracket update(Tree, TktTreeListBracket::bkUpdate);
  Work();
}

}  // namespace

// --- relative nodes and focus moves ---------------------------------------------------------

TktTreeListNode* TCustomktTreeList::GetRelativeNode(TktTreeListNode* Node, int Kind,
                                                    bool WholeTree) {
  // Kind selects the first (0), prior (1), next (2) or last (3) node. WholeTree matters for 2 and
  // 3 only, where it also reaches nodes under collapsed parents.
  if (!Node) return nullptr;
  switch (Kind) {
    case 0:
      return GetFirstNode();
    case 1:
      return Node->GetPriorVisible();
    case 2:
      return WholeTree ? Node->GetNext() : Node->GetNextVisible();
    case 3: {
      TktTreeListNode* last = GetLastDisplayedNode();
      if (WholeTree)
        while (last && last->Count() > 0) last = last->GetLastChild();
      return last;
    }
    default:
      return nullptr;
  }
}

TktTreeListNode* TCustomktTreeList::MoveFocus(int Kind, bool WholeTree) {
  if (!focusedNode_) return nullptr;
  // A single selection on the focused node follows the focus.
  const bool single =
      IsMultiSelect() && GetSelectedCount() == 1 && GetSelectedItem(0) == focusedNode_;
  // The selection test above has to precede the move, as it compares the selected node with the
  // old focus.
  TktTreeListNode* node = GetRelativeNode(focusedNode_, Kind, WholeTree);
  if (!node) return nullptr;
  // Focusing may free the node, so the selection is moved only while the token still holds.
  TLiveToken alive(node);
  node->SetFocused(true);
  if (single && alive) {
    const TktTreeListBracket selection(this, TktTreeListBracket::bkSelection);
    ClearSelection();
    node->SetSelected(true);
  }
  return node;
}

// True means that a next node was found; MoveFocus does not check whether the node accepted the
// focus.
bool TCustomktTreeList::FocusNextNode(bool WholeTree) { return MoveFocus(2, WholeTree) != nullptr; }

bool TCustomktTreeList::FocusPriorNode(bool WholeTree) {
  return MoveFocus(1, WholeTree) != nullptr;
}

// An empty tree counts as being on the first node and, below, on the last one.
bool TCustomktTreeList::IsFocusOnFirstNode() { return roots_.empty() || IsFirstNode(focusedNode_); }

bool TCustomktTreeList::IsFocusOnLastNode() { return roots_.empty() || IsLastNode(focusedNode_); }

// The editor's own focus counts as the control's while a cell is being edited.
bool TCustomktTreeList::IsControlFocused() {
  if (HasFocusInside()) return true;
  TktInplaceEdit* editor = inplaceEditor_;
  return state_ == tsEditing && editor && editor->IsFocused();
}

void TCustomktTreeList::FullExpand() {
  if (!roots_.empty()) ExpandAll(true);
}

void TCustomktTreeList::FullCollapse() {
  if (!roots_.empty()) ExpandAll(false);
}

void TCustomktTreeList::ResetTopVisibleNode() {
  // The field is written directly, so SetFocused and whatever it triggers are bypassed.
  focusedNode_ = GetFirstNode();
  ChangeTopVisibleNode(GetFirstNode());
}

// --- making things visible --------------------------------------------------------------------

int TCustomktTreeList::GetTopForLastPage(int Number) {
  TktTreeListDrawInfo d;
  CalcAreas(d);
  const int room = d.rows.Height();
  int top = Number, sum = 0;
  // Walks up from Number while whole rows still fit, so that Number ends up as the last full row.
  // With room for 100 and rows of 30, Number 10 takes in 10, 9 and 8 (90); row 7 would make 120,
  // so the top is 8. A row taller than the room becomes the top itself.
  for (int n = Number; n >= 0; --n) {
    TktTreeListNode* node = GetNodeByNumber(n);
    if (!node) break;
    sum += CalcRowHeight(node, defaultRowHeight_, false);
    if (sum > room) break;
    top = n;
  }
  return std::max<int>(top, 0);
}

void TCustomktTreeList::MakeNodeVisible(TktTreeListNode* Node) {
  if (!Node) return;
  bool expanded = false;
  // Looks for a collapsed ancestor first, so no update is opened when there is nothing to expand.
  for (TktTreeListNode* p = Node->Parent(); p && !expanded; p = p->Parent())
    expanded = !p->Expanded();
  if (expanded) {
    InUpdate(this, [&] {
      for (TktTreeListNode* p = Node->Parent(); p; p = p->Parent())
        if (!p->Expanded()) p->Expand(false);
    });
  }
  if (!Node->IsVisible()) return;  // an OnExpanding refused
  const int top = GetTopVisibleNumber();
  const int position = GetNodeNumber(Node);
  if (position < 0) return;
  // The rows that fit entirely from the top row down.
  TktTreeListDrawInfo d;
  CalcAreas(d);
  int full = 0, sum = 0;
  for (TktTreeListNode* n = topVisibleNode_; n; n = n->GetNextVisible()) {
    sum += CalcRowHeight(n, defaultRowHeight_, false);
    if (sum > d.rows.Height()) break;
    ++full;
  }
  // A top row taller than the area still counts as one full row; otherwise it would be scrolled to
  // again although it is already at the top.
  full = std::max<int>(full, 1);
  // With top 5 and 4 full rows, 5 to 8 need no scrolling. Row 3 becomes the new top, while row 9
  // is brought in at the bottom.
  if (top >= 0 && position >= top && position <= top + full - 1) return;
  if (top < 0 || position < top)
    SetTopVisibleNumber(position);
  else
    SetTopVisibleNumber(GetTopForLastPage(position));
}

namespace {

// The scroll position that shows the range [Left, Right) of the scrolling
// area, preferring its left end.
int ScrollToShow(int Coord, int Left, int Right, int Visible) {
  // With 100 visible from 0, the range 80 to 130 scrolls to 30, just enough for its right end. The
  // range 80 to 230 is wider than the area, so the minimum of 130 and 80 gives its left end.
  if (Left < Coord) return Left;
  if (Right - Coord > Visible) return std::min<int>(Right - Visible, Left);
  return Coord;
}

}  // namespace

void TCustomktTreeList::MakeColumnVisible(int AbsoluteIndex) {
  if (AbsoluteIndex < 0 || AbsoluteIndex >= GetColumnCount()) return;
  const int band = GetColumnBandIndex(AbsoluteIndex);
  // Fixed bands do not move with leftCoord_, so scrolling could not bring their columns into view.
  if (band < 0 || band >= GetVisibleBandCount() || band == GetFixedLeftBandIndex() ||
      band == GetFixedRightBandIndex())
    return;
  const int row = GetColumnRowIndex(AbsoluteIndex);
  // The column starts at its band's offset plus the widths of the columns before it in the same
  // header row.
  int left = GetBandScrollOffset(band);
  for (int p = 0; p < GetHeaderColCount(band, row); ++p) {
    const int column = GetHeaderColumn(band, row, p);
    if (column == AbsoluteIndex) break;
    left += GetColumnDisplayWidth(column);
  }
  const int right = left + GetColumnDisplayWidth(AbsoluteIndex);
  const int coord = ScrollToShow(leftCoord_, left, right, GetScrollingRect().Width());
  if (coord != leftCoord_) SetLeftCoord(coord);
}

void TCustomktTreeList::MakeBandVisible(int VisiblePosition) {
  const int count = GetVisibleBandCount();
  if (count < 2 || VisiblePosition < 0 || VisiblePosition >= count ||
      VisiblePosition == GetFixedLeftBandIndex() || VisiblePosition == GetFixedRightBandIndex())
    return;
  const int left = GetBandScrollOffset(VisiblePosition);
  int width = GetBandDisplayWidth(VisiblePosition);
  // The first band also carries the indent, which has to fit into view with it.
  if (VisiblePosition == 0) width += GetBandIndent();
  const int coord = ScrollToShow(leftCoord_, left, left + width, GetScrollingRect().Width());
  if (coord != leftCoord_) SetLeftCoord(coord);
}

// --- the in-place editor ---------------------------------------------------------------------

void TCustomktTreeList::ShowEditor() {
  // Sizing the editor to the cell reaches its resize handlers: a step of the
  // tree list, which ends there when one freed it.
  RunStep(this, [&] {
    if (!CanEdit() || IsRowSelect() || !focusedNode_) return;
    bool allow = true;
    // The editing handlers may free the control or move the focus, hence the checks after them.
    const TktTreeListBracket alive(this);
    if (IsNewItemRowActive())
      DoNewItemRowEditing(allow);
    else
      DoEditing(focusedNode_, allow);
    if (!alive) return;
    if (!allow) {
      inplaceEditor_ = nullptr;
      return;
    }
    if (state_ != tsNone || !focusedNode_) return;
    const int column = GetFocusedAbsoluteColumn();
    if (column < 0 || GetVisibleColumnCount() == 0) return;
    // Scrolling comes before the editor is placed, because its rectangle is taken from where the
    // cell is then displayed.
    MakeColumnVisible(column);
    MakeNodeVisible(focusedNode_);
    if (!alive || !focusedNode_) return;
    // Set before UpdateInplaceEditor, which returns at once unless the editing state is on.
    state_ = tsEditing;
    EndSearch();
    UpdateInplaceEditor(true);
    if (!alive) return;
    // Without an editor nothing is being edited.
    TktInplaceEdit* editor = inplaceEditor_;
    if (state_ == tsEditing && (!editor || !editor->Shown())) state_ = tsNone;
  });
}

void TCustomktTreeList::ShowEditorChar(char Key) {
  const TLiveToken alive(this);
  ShowEditor();
  if (!alive) return;
  TktInplaceEdit* editor = inplaceEditor_;
  if (!IsEditorActive() || !editor || !editor->HandleAllocated()) return;
  // Without the cast a signed char above 127 would be sign-extended: 0xE9 would reach the message
  // as a huge value instead of 233.
  const unsigned char code = static_cast<unsigned char>(Key);
  // Ctrl+V and Ctrl+X arrive as characters 22 and 24 and become clipboard messages; other keys are
  // posted as typed characters. Posting lets the editor's window handle them after this call
  // returns.
  if (code == 22)
    PostMessageA(editor->WindowHandle(), WM_PASTE, 0, 0);
  else if (code == 24)
    PostMessageA(editor->WindowHandle(), WM_CUT, 0, 0);
  else
    PostMessageA(editor->WindowHandle(), WM_CHAR, code, 0);
}

void TCustomktTreeList::ShowEditorMouse(int X, int Y) {
  const TLiveToken alive(this);
  ShowEditor();
  if (!alive) return;
  TktInplaceEdit* editor = inplaceEditor_;
  // ShowEditor leaves an editor that is already open in place, so a click on it is still
  // forwarded.
  if (IsEditorActive() && editor) editor->EditMouseDown(X, Y);
}

void TCustomktTreeList::ShowEditorMouseUp() {
  const TLiveToken alive(this);
  ShowEditor();
  if (!alive) return;
  TktInplaceEdit* editor = inplaceEditor_;
  if (IsEditorActive() && editor) editor->EditMouseUp();
}

void TCustomktTreeList::HideEditor() {
  if (state_ != tsEditing) return;
  TktInplaceEdit* editor = inplaceEditor_;
  // A rejected value raises here and the editing goes on.
  if (editor && !IsDestroying()) editor->ValidateEdit();
  // The state changes before the hiding, so code run while the value is posted finds no active
  // editor: a nested HideEditor or UpdateInplaceEditor returns at once.
  state_ = tsNone;
  HideInplaceEditor(true);
}

// Differs from HideEditor in the focus only: the control takes it back just when the editor had
// it, so a focus already elsewhere is not pulled back.
void TCustomktTreeList::CloseEditor() {
  if (state_ != tsEditing) return;
  TktInplaceEdit* editor = inplaceEditor_;
  if (editor && !IsDestroying()) editor->ValidateEdit();
  state_ = tsNone;
  HideInplaceEditor(false);
}

}  // namespace kt
