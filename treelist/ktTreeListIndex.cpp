// The node tree of the control, the display-order index, the focus and the
// clean-up after a node's deletion.
#include <algorithm>

#include "ktTreeList.h"

namespace kt {

namespace {

// The sort in RebuildVisibleNodeLists and the binary searches over sortedNodes must use this same
// order, or nodes in the index would not be found.
bool AddressLess(const TktTreeListNode* a, const TktTreeListNode* b) {
  return TktTreeListNodeAddressCompare(a, b) < 0;
}

}  // namespace

// --- the node tree ------------------------------------------------------------------------------

TktTreeListNode* TCustomktTreeList::Items(int Index) const {
  // An index out of range gives null, so Items(0) may be asked on an empty tree, as OnFirstRoot
  // does.
  if (Index < 0 || Index >= Count()) return nullptr;
  return roots_[Index];
}

TktTreeListNode* TCustomktTreeList::AddNode() {
  TktTreeListNode* node = CreateNode();
  // The slot the node is about to take, so it has to be read before push_back.
  node->indexHint_ = static_cast<int>(roots_.size());
  roots_.push_back(node);
  // Called once the node is in roots_, because the index update looks for the node's siblings.
  NodeInserted(node);
  return node;
}

void TCustomktTreeList::InternalMoveRoots(
    const std::function<TktTreeListNode*(TktTreeListNode*)>& ParentOf) {
  std::vector<std::pair<TktTreeListNode*, TktTreeListNode*>> moves;
  moves.reserve(roots_.size());
  // Every new parent is asked for before the first node moves, so ParentOf sees the tree
  // unchanged. The roots are taken from last to first: if A, B and C all go under P, they are
  // appended as C, B, A.
  for (size_t i = roots_.size(); i-- > 0;) moves.emplace_back(roots_[i], ParentOf(roots_[i]));
  InternalMoveNodes(moves);
}

void TCustomktTreeList::InternalMoveNodes(
    const std::vector<std::pair<TktTreeListNode*, TktTreeListNode*>>& Moves) {
  bool moved = false, rootsMoved = false;
  for (const auto& [node, parent] : Moves) {
    // A null parent means the node stays. CanMove is asked at each step and so judges the tree
    // with the earlier moves of this list already made.
    if (!parent || !node->CanMove(parent, tlamAddChild)) continue;
    moved = true;
    // Holds for nodes that were children from the start and also for a root moved earlier in the
    // same list, which has a parent by now.
    if (node->parent_) {
      node->Relink(parent, tlamAddChild);
      continue;
    }
    // A moved root keeps its slot until the end: the roots before it keep
    // their places, as with one unlink per move, without shifting the rest.
    ++nodeUnlinks_;
    if (!parent->children_) parent->children_ = std::make_unique<std::vector<TktTreeListNode*>>();
    node->indexHint_ = static_cast<int>(parent->children_->size());
    parent->children_->push_back(node);
    node->parent_ = parent;
    parent->hasChildren_ = true;
    rootsMoved = true;
  }
  if (rootsMoved) {
    // A moved root is known by its parent_, which is null for those that stay. One pass closes all
    // gaps, so moving many roots costs one shift of the list instead of one per root.
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(),
                                [](TktTreeListNode* n) { return n->parent_ != nullptr; }),
                 roots_.end());
    // The remaining roots have moved up, so their remembered slots are written anew.
    for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->indexHint_ = static_cast<int>(i);
  }
  if (!moved) return;
  SortedOrderLost();
  // The display order has changed in too many places for UpdateIndexCache. While the tree is
  // locked the index stays marked as not built, and lookups walk the tree instead.
  cache_.built = false;
  if (!Locked()) RebuildVisibleNodeLists();
}

// Expects the node to be linked into the tree already. The editing state is dropped and the editor
// hidden before anything else.
void TCustomktTreeList::NodeInserted(TktTreeListNode* Node) {
  SortedOrderLost();
  editingNode_ = nullptr;
  editingColumn_ = -1;
  if (!IsDestroying()) {
    if (TktInplaceEdit* editor = inplaceEditor_)
      if (editor->Shown()) editor->HideEdit();
  }
  if (!topVisibleNode_) ChangeTopVisibleNode(Node);
  // Takes the top node rather than the inserted one: in a tree that has a top node but no focus,
  // the focus goes to that older node. In an empty tree both are the new node.
  if (!focusedNode_) focusedNode_ = topVisibleNode_;
  if (Locked()) return;
  // A single displayed node is worked into a built index. An index that is not built is left
  // alone, since a rebuild will pick the node up.
  if (!ComponentState().Contains(csLoading) && !IsDestroying() && cache_.built && Node->IsVisible())
    UpdateIndexCache(Node, false);
  TktTreeListNode* from = Node->GetPriorParentNode();
  InvalidateNode(from ? from : Node, true);
}

void TCustomktTreeList::ClearNodes() {
  const bool destroying = IsDestroying();
  if (!destroying) BeginUpdate();
  // While this is set, DoDeletion returns after its first steps and RefreshNodes does nothing, so
  // freeing each node does not repair focus, index and painting for a tree that is going away.
  clearing_ = true;
  cache_.displayNodes.clear();
  cache_.sortedNodes.clear();
  cache_.sortedNumbers.clear();
  cache_.built = false;
  // The old value is kept and put back rather than set to false, so an outer caller that had
  // suppressed the clearing still finds it suppressed.
  const bool suppressed = suppressCacheClear_;
  suppressCacheClear_ = true;
  try {
    ClearSelection();
    // Every reference to a node held here is dropped before the first node is freed, because
    // deletion handlers run during the loop below and may ask for the focus or the top node.
    ChangeTopVisibleNode(nullptr);
    focusedNode_ = nullptr;
    editingNode_ = nullptr;
    anchor_ = nullptr;
    pressedNode_ = nullptr;
    dragNode_ = nullptr;
    dragExpandNode_ = nullptr;
    focusedBeforeClick_ = nullptr;
    hotTrack_ = TktTreeListHotTrackInfo();
    std::vector<TktTreeListNode*> roots;
    // The list is moved to a local one first. The tree already counts as empty while its nodes are
    // freed, and a node that takes itself out of roots_ cannot disturb the loop.
    roots.swap(roots_);
    for (TktTreeListNode* root : roots) root->Free();
    std::vector<TObject*> pending;
    pending.swap(pending_);
    for (TObject* object : pending) FreeObj(object);
  } catch (...) {
    // The same restoring steps as on the normal way out, in the same order: the flags go back
    // before EndUpdate, so that whatever it triggers works with normal behaviour again.
    suppressCacheClear_ = suppressed;
    clearing_ = false;
    if (!destroying) EndUpdate();
    throw;
  }
  suppressCacheClear_ = suppressed;
  clearing_ = false;
  if (!destroying) EndUpdate();
}

void TCustomktTreeList::RefreshNodes() {
  if (clearing_ || IsDestroying()) return;
  // A new generation rather than a walk: every update and layout change
  // forgets the heights, which a walk would make cost the tree's size each
  // time (a deep expansion on demand locks the tree once per level).
  ++rowHeightGeneration_;
}

// Visits the displayed nodes from top to bottom and stops with true as soon as Visit returns true.
// Visit must not free or move nodes: the node is read after the call, and its successors are
// already on the stack.
template <class F>
bool TCustomktTreeList::ForEachDisplayed(F Visit) const {
  // A stack of its own instead of recursion, so the depth of the tree does not load the call
  // stack. Lists go on in reverse so that their first node comes off first: with A expanded over
  // A1 and A2, followed by B, the order is A, A1, A2, B.
  std::vector<TktTreeListNode*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    TktTreeListNode* node = stack.back();
    stack.pop_back();
    if (Visit(node)) return true;
    if (node->Expanded() && node->children_)
      stack.insert(stack.end(), node->children_->rbegin(), node->children_->rend());
  }
  return false;
}

// --- the display-order index --------------------------------------------------------------------

bool TCustomktTreeList::IsIndexCacheValid() const {
  // An empty index counts as not valid, so an empty tree takes the walking branches, which end at
  // once.
  return cache_.exists && cache_.built && !cache_.sortedNodes.empty() &&
         !ComponentState().Contains(csDestroying);
}

void TCustomktTreeList::ClearVisibleNodeLists() {
  // ClearNodes has emptied the lists itself and sets this flag while it frees the nodes.
  if (suppressCacheClear_) return;
  cache_.displayNodes.clear();
  cache_.sortedNodes.clear();
  cache_.sortedNumbers.clear();
  cache_.built = false;
  focusedColumnIndex_ = -1;
  RefreshNodes();
}

// Builds two views of the same nodes: displayNodes by display number, and sortedNodes with
// sortedNumbers, parallel arrays ordered by address. If A, B, C are displayed in this order and
// lie at 30, 10, 20, sortedNodes is B, C, A and sortedNumbers is 1, 2, 0.
void TCustomktTreeList::RebuildVisibleNodeLists() {
  if (!cache_.exists) return;
  std::vector<std::pair<TktTreeListNode*, int>> records;
  cache_.displayNodes.clear();
  ForEachDisplayed([&](TktTreeListNode* node) {
    records.emplace_back(node, static_cast<int>(cache_.displayNodes.size()));
    cache_.displayNodes.push_back(node);
    return false;
  });
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return AddressLess(a.first, b.first); });
  cache_.sortedNodes.resize(records.size());
  cache_.sortedNumbers.resize(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    cache_.sortedNodes[i] = records[i].first;
    cache_.sortedNumbers[i] = records[i].second;
  }
  if (!bulkDeleting_ && IsRowAutoHeight()) {
    // Measuring the rows asks handlers, which may free the tree.
    const TLiveToken alive(this);
    RefreshNodes();
    // No member may be touched once the tree is gone, so built is not set then.
    if (!alive) return;
  }
  cache_.built = true;
}

// Keeps a built index in step with one inserted or removed node without a rebuild. Afterwards the
// three arrays must again have the same length, and the numbers must run from 0 without gaps or
// doubles. The cost grows with the number of displayed nodes, so large changes drop the index
// instead.
void TCustomktTreeList::UpdateIndexCache(TktTreeListNode* Node, bool Removed) {
  if (!cache_.exists || !cache_.built || IsDestroying()) return;
  auto& sorted = cache_.sortedNodes;
  auto& numbers = cache_.sortedNumbers;
  auto& display = cache_.displayNodes;
  auto at = std::lower_bound(sorted.begin(), sorted.end(), Node, AddressLess);
  const size_t i = static_cast<size_t>(at - sorted.begin());
  if (Removed) {
    // DoDeletion calls this for any node, displayed or not, so one that the index does not hold is
    // no error.
    if (at == sorted.end() || *at != Node) return;
    const int n = numbers[i];
    // Everything below the removed row moves up by one. The node's own number is changed as well,
    // which does no harm because it is erased next.
    for (int& number : numbers)
      if (number >= n) --number;
    sorted.erase(at);
    numbers.erase(numbers.begin() + static_cast<std::ptrdiff_t>(i));
    display.erase(display.begin() + n);
    return;
  }
  // A node that is in the index already keeps its place; a second insertion would shift every row
  // below it.
  if (at != sorted.end() && *at == Node) return;
  // The node goes before the first displayed node that follows it: the next
  // sibling of it or of its nearest ancestor that has one.
  int n = static_cast<int>(display.size());
  // With A, A1, B displayed and A2 added after A1, A2 has no next sibling, but its parent A has B
  // at 2. A2 therefore takes 2 and B becomes 3. If no follower exists, or the index does not hold
  // it, the node goes to the end.
  for (const TktTreeListNode* p = Node; p; p = p->Parent()) {
    if (TktTreeListNode* next = p->GetNextSibling()) {
      auto found = std::lower_bound(sorted.begin(), sorted.end(), next, AddressLess);
      if (found != sorted.end() && *found == next) n = numbers[found - sorted.begin()];
      break;
    }
  }
  for (int& number : numbers)
    if (number >= n) ++number;
  // The address position i was found before the renumbering, which leaves sortedNodes alone, so it
  // still holds. Node and number go in at the same place to keep the arrays parallel.
  sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(i), Node);
  numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(i), n);
  display.insert(display.begin() + n, Node);
  // A new last child changes the tree lines of the one before it.
  if (Node->IsLast())
    if (TktTreeListNode* prev = Node->GetPrevSibling()) prev->RowHeightCache = 0;
}

// Searches by the pointer's address and gives -1 for a node the index does not hold. The index
// must be built and current; that is up to the caller.
int TCustomktTreeList::IndexedNumber(const TktTreeListNode* Node) const {
  ++indexSearches_;
  const auto& sorted = cache_.sortedNodes;
  auto at = std::lower_bound(sorted.begin(), sorted.end(), Node, AddressLess);
  if (at == sorted.end() || *at != Node) return -1;
  return cache_.sortedNumbers[at - sorted.begin()];
}

int TCustomktTreeList::CachedNumber(const TktTreeListNode* Node) const {
  const auto& display = cache_.displayNodes;
  // The hint may be out of date, since insertions and removals do not correct it. It counts only
  // if the display list really has the node at that place; otherwise the search finds the number
  // and renews the hint. Unlike IndexedNumber this reads the node, which must therefore be alive.
  const int hint = Node->displayHint_;
  if (hint >= 0 && hint < static_cast<int>(display.size()) && display[hint] == Node) return hint;
  const int number = IndexedNumber(Node);
  if (number >= 0) Node->displayHint_ = number;
  return number;
}

TktTreeListNode* TCustomktTreeList::CachedNeighbour(const TktTreeListNode* Node, int Step) {
  const int number = CachedNumber(Node);
  if (number < 0) return nullptr;
  const int n = number + Step;
  if (n < 0 || n >= static_cast<int>(cache_.displayNodes.size())) return nullptr;
  TktTreeListNode* neighbour = cache_.displayNodes[n];
  // Leaving the hint on the neighbour lets a walk from row to row go on without a search at each
  // step.
  neighbour->displayHint_ = n;
  return neighbour;
}

// Without a valid index the displayed nodes are counted by a walk, at a cost that grows with the
// tree.
int TCustomktTreeList::GetDisplayedCount() {
  if (IsIndexCacheValid()) return static_cast<int>(cache_.displayNodes.size());
  int count = 0;
  ForEachDisplayed([&](TktTreeListNode*) {
    ++count;
    return false;
  });
  return count;
}

int TCustomktTreeList::GetNodeNumber(TktTreeListNode* Node) {
  if (!Node || roots_.empty()) return -1;
  // By address alone: a caller may hold a node that is already gone.
  if (IsIndexCacheValid()) return IndexedNumber(Node);
  // Without an index the node itself is read, so here it has to be alive. A node under a collapsed
  // parent has no number and gives -1.
  if (!Node->IsVisible()) return -1;
  int number = -1, i = 0;
  ForEachDisplayed([&](TktTreeListNode* n) {
    if (n == Node) number = i;
    ++i;
    return n == Node;
  });
  return number;
}

// The walking counterpart of the display list: gives the node after Number others, or null if the
// walk ends before that.
TktTreeListNode* TCustomktTreeList::WalkDisplayed(int Number) {
  if (Number < 0) return nullptr;
  TktTreeListNode* found = nullptr;
  int i = 0;
  ForEachDisplayed([&](TktTreeListNode* n) {
    if (i++ == Number) found = n;
    return found != nullptr;
  });
  return found;
}

TktTreeListNode* TCustomktTreeList::GetNodeByNumber(int Number) {
  if (IsIndexCacheValid()) {
    // An out-of-range number gives null in both branches, so a caller sees no difference between
    // the index and the walk.
    if (Number < 0 || Number >= static_cast<int>(cache_.displayNodes.size())) return nullptr;
    TktTreeListNode* node = cache_.displayNodes[Number];
    node->displayHint_ = Number;
    return node;
  }
  return WalkDisplayed(Number);
}

TktTreeListNode* TCustomktTreeList::GetLastDisplayedNode() const {
  if (roots_.empty()) return nullptr;
  // Follows the last child down for as long as nodes are expanded; a collapsed node ends the
  // descent even if it has children.
  TktTreeListNode* n = roots_.back();
  while (n->Count() > 0 && n->Expanded()) n = n->GetLastChild();
  return n;
}

bool TCustomktTreeList::IsFirstNode(TktTreeListNode* Node) {
  return Node && !roots_.empty() && roots_.front() == Node;
}

bool TCustomktTreeList::IsLastNode(TktTreeListNode* Node) {
  // The null test matters: in an empty tree the last node is null as well, and null would
  // otherwise count as the last one.
  return Node && Node == GetLastDisplayedNode();
}

// --- focus
// ------------------------------------------------------------------------------------------

int TCustomktTreeList::GetFocusedColumnPosition() {
  if (IsRowSelect()) return 0;
  const int count = GetColumnCount();
  // A stored position that no longer fits the columns is read as 0 but not corrected, so it counts
  // again once enough columns exist.
  return focusedColumn_ >= 0 && focusedColumn_ < count ? focusedColumn_ : 0;
}

void TCustomktTreeList::SetFocusedColumnPosition(int Position) {
  // Positions out of range are ignored rather than clamped. The key code relies on this when it
  // asks for the position before the first column or after the last.
  if (Position == focusedColumn_ || Position < 0 || Position >= GetColumnCount()) return;
  SetFocusedNode(focusedNode_, Position, true);
}

// No focus gives 0 here, whereas GetTopVisibleNumber gives -1 without a top node; callers that do
// arithmetic with the numbers have to know the difference.
int TCustomktTreeList::GetFocusedNumber() { return focusedNode_ ? GetNodeNumber(focusedNode_) : 0; }

int TCustomktTreeList::GetTopVisibleNumber() {
  return topVisibleNode_ ? GetNodeNumber(topVisibleNode_) : -1;
}

void TCustomktTreeList::SetFocusedNode(TktTreeListNode* Node, int ColumnPosition,
                                       bool MakeVisible) {
  if (!Node) return;
  // Closing the editor, repainting, scrolling and the change events can all run handlers, so the
  // bracket is tested after each such step before another member is touched.
  const TktTreeListBracket alive(this);
  // An open editor posts its value to the cell it leaves.
  CloseEditor();
  if (!alive) return;
  if (TktInplaceEdit* editor = inplaceEditor_) {
    if (editor->Shown()) editor->HideEdit();
  }
  // The absolute index of the focused column is worked out again.
  focusedColumnIndex_ = -1;
  TktTreeListNode* oldNode = focusedNode_;
  const int oldColumn = focusedColumn_;
  // Under a lock only the new focus is stored: no repaint, no scrolling and no change events for
  // this move.
  if (Locked()) {
    focusedNode_ = Node;
    focusedColumn_ = ColumnPosition;
    return;
  }
  const bool nodeChanged = Node != oldNode;
  // With row select the column takes no part in the focus, so a different position alone is no
  // change.
  const bool columnChanged = !IsRowSelect() && ColumnPosition != oldColumn;
  // A click's wait opens the editor on the cell it hit, or nowhere.
  if (nodeChanged || columnChanged) KillEditorShowTimer();
  // Watches the node apart from the tree, because a handler may delete the node while the tree
  // lives on.
  TLiveToken nodeAlive(Node);
  try {
    if (nodeChanged || columnChanged) {
      if (nodeChanged || IsRowSelect()) {
        if (!IsRowSelect()) focusedColumn_ = ColumnPosition;
        focusedNode_ = Node;
        // Both rows are repainted, the one losing the focus and the one gaining it. Moving to a
        // node also takes the focus away from the new-item row.
        if (oldNode) InvalidateNode(oldNode, false);
        InvalidateNode(Node, false);
        newItemRowActive_ = false;
      } else {
        InvalidateNode(Node, false);
        focusedColumn_ = ColumnPosition;
      }
    }
  } catch (...) {
    if (alive && MakeVisible && nodeAlive) Node->MakeVisible();
    throw;
  }
  if (!alive) return;
  // A handler may have moved the focus elsewhere by now; scrolling to the old target would then
  // pull the view away from the real focus.
  if (MakeVisible && nodeAlive && focusedNode_ == Node) Node->MakeVisible();
  if (!alive) return;
  // A focus the search did not move ends the search.
  if ((nodeChanged && !searchFocusing_) || focusedColumn_ != oldColumn) EndSearch();
  if (!alive) return;
  // The events come last, when focus, view and search state are settled. The second one reports
  // the current focus rather than Node, because the first handler may have changed it.
  if (nodeChanged) DoChangeNode(oldNode, Node);
  if (alive && focusedColumn_ != oldColumn) DoChangeColumn(focusedNode_, focusedColumn_);
}

void TCustomktTreeList::SetFocusedAbsoluteIndex(int Number) {
  if (roots_.empty() || (focusedNode_ && Number == GetFocusedNumber())) return;
  const int count = GetDisplayedCount();
  if (Number >= count) Number = count - 1;
  if (Number < 0) Number = 0;
  // Asked again after the clamping: with 10 rows and the focus on 9, a request for 10 becomes 9
  // and ends here, so a Down key on the last row causes no events.
  if (focusedNode_ && Number == GetFocusedNumber()) return;
  SetFocusedNode(GetNodeByNumber(Number), GetFocusedColumnPosition(), true);
}

// The new node is stored before the handler is told, so the handler sees the new state. It may
// free the tree, and callers that go on afterwards have to check for that.
void TCustomktTreeList::ChangeTopVisibleNode(TktTreeListNode* Node) {
  topVisibleNode_ = Node;
  if (!IsDestroying() && OnChangeTopVisibleNode) OnChangeTopVisibleNode(this);
}

void TCustomktTreeList::ClearFocusState() {
  focusedNode_ = nullptr;
  focusedColumnIndex_ = -1;
  searchColumn_ = -1;
  searching_ = false;
  focusedBeforeClick_ = nullptr;
  anchor_ = nullptr;
  dragNode_ = nullptr;
  hotTrack_ = TktTreeListHotTrackInfo();
  rangeSelecting_ = false;
  // Told last: its handler may free the tree.
  ChangeTopVisibleNode(nullptr);
}

bool TCustomktTreeList::HasFocusInside() {
  if (!HandleAllocated()) return false;
  HWND focus = GetFocus();
  // Focus in a child window, such as an editor, counts as focus in the tree.
  return focus && (focus == WindowHandle() || IsChild(WindowHandle(), focus));
}

bool TCustomktTreeList::FocusCollapsingNode(TktTreeListNode* Node) {
  Node->SetFocused(true);
  return true;
}

// --- deletion
// --------------------------------------------------------------------------------------

void TCustomktTreeList::DoDeletion(TktTreeListNode* Node, TktTreeListNode* Prior, bool WasDisplayed,
                                   bool IsLast, TktTreeListNode* NextDisplayed) {
  const TktTreeListBracket alive(this);
  if (OnDeletion) OnDeletion(this, Node);
  // Whatever else a handler freed (a column, the data), the tree forgets the
  // node while it lives itself: the focus, the lists and the index must not
  // keep a freed node for the next key or paint.
  if (!alive.TreeAlive()) return;
  // These three are cleared before the test for clearing_, because ClearNodes does not reset them
  // itself.
  if (Node == rememberedFirstSelected_) rememberedFirstSelected_ = nullptr;
  if (Node == pressedHit_.Node) pressedHit_.Node = nullptr;
  if (Node == editorWait_.node) KillEditorShowTimer();
  if (clearing_) return;
  // Taken out of the selection first, as a handler told about the change may free the tree; hence
  // the check that follows.
  if (IsNodeSelected(Node)) SetNodeSelected(Node, false);
  if (!alive.TreeAlive()) return;
  const bool destroying = IsDestroying();
  // With the last root gone there is no replacement to look for. The lists and the whole focus
  // state are dropped instead, and nothing of the code below applies.
  if (roots_.empty()) {
    if (!destroying && !bulkDeleting_) ClearVisibleNodeLists();
    ClearFocusState();
    if (!alive.TreeAlive()) return;
    if (!Locked() && !destroying) {
      UpdateScrollBars();
      if (alive.TreeAlive() && HandleAllocated()) Invalidate();
    }
    return;
  }
  // The prior node is preferred to the next displayed one. Both may be null, and the references
  // below then become null too.
  TktTreeListNode* replacement = Prior ? Prior : NextDisplayed;
  TktTreeListNode* repaint = nullptr;
  const bool wasTop = Node == topVisibleNode_;
  if (wasTop) {
    // Set directly, without the event: handlers are told further down, after the focus, the anchor
    // and the index have stopped referring to the node.
    topVisibleNode_ = replacement;
    repaint = replacement;
  }
  if (Node == focusedNode_) {
    // The focus moves without SetFocusedNode, so the change events for node and column are not
    // raised here.
    focusedNode_ = replacement;
    if (!repaint) repaint = replacement;
  }
  if (Node == focusedBeforeClick_) focusedBeforeClick_ = nullptr;
  if (Node == dragNode_) dragNode_ = nullptr;
  if (Node == dragExpandNode_) dragExpandNode_ = nullptr;
  if (Node == pressedNode_) pressedNode_ = nullptr;
  if (Node == editingNode_) editingNode_ = nullptr;
  // The anchor passes to the replacement, so that a later Shift move still has a starting point
  // among living nodes.
  if (Node == anchor_) anchor_ = replacement;
  hotTrack_ = TktTreeListHotTrackInfo();
  // The sibling that becomes the last one draws its tree lines anew.
  if (IsLast && Prior && Prior != Node->Parent()) Prior->RowHeightCache = 0;
  // A child going with its parent reports itself as not displayed, yet the
  // index holds it: take out whatever the index holds, so that it never keeps
  // a freed node.
  if (!Locked() && !destroying) UpdateIndexCache(Node, true);
  // Told last: its handler may free the tree.
  if (wasTop) {
    ChangeTopVisibleNode(replacement);
    if (!alive.TreeAlive()) return;
  }
  if (WasDisplayed) InvalidateNode(repaint ? repaint : replacement, true);
}

}  // namespace kt
