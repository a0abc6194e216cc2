// The dataset-bound tree list following its dataset: the data link's
// notifications, the focus moving the dataset and the dataset moving the
// focus, the selection kept by node address or by bookmark, and the
// OnChangeNodeEx bookkeeping.
#include "ktDBTreeList.h"

namespace kt {

namespace {

bool IsEditingState(TDataSet* DataSet) {
  const TDataSetState s = DataSet->State();
  return s == dsEdit || s == dsInsert || s == dsSetKey;
}

Variant FollowedNodeKey(TktTreeListNode* Node) {
  auto* n = dynamic_cast<TktDBTreeListControlNode*>(Node);
  return n ? n->KeyValue : Variant();
}

bool SameFollowedKey(const Variant& A, const Variant& B) {
  return TktTreeListVariantCompare(A, B) == 0;
}

// Sets a flag of the tree for a scope and puts its old value back, also on
// failure, unless a handler freed the tree meanwhile (Alive tells).
class TFollowFlagScope {
 public:
  TFollowFlagScope(TCustomktTreeList* Tree, bool& Flag, bool Value)
      : alive_(Tree), flag_(Flag), old_(Flag) {
    flag_ = Value;
  }
  ~TFollowFlagScope() {
    if (alive_.TreeAlive()) flag_ = old_;
  }
  TFollowFlagScope(const TFollowFlagScope&) = delete;
  TFollowFlagScope& operator=(const TFollowFlagScope&) = delete;
  bool Alive() const { return alive_.Alive(); }

 private:
  const TktTreeListBracket alive_;
  bool& flag_;
  bool old_;
};

}  // namespace

// --- notifications -----------------------------------------------------------------------------

void TCustomktDBTreeList::DataSetChanged() {
  const TktTreeListBracket alive(this);
  if (TracksNodeInfo()) {
    CheckNodeChanged();
    if (!alive) return;
    lastNodeInfo_ = GetNodeInfo();
  }
  TDataSet* ds = DataSet();
  if (!ds || ds->State() != dsInsert) editingNode_ = nullptr;
  // The one change the dataset reports while a focus move locates its
  // record belongs to that move.
  if (locating_) {
    locating_ = false;
    return;
  }
  if (dataLoading_ || !ds) return;
  // Another tree on the same dataset is loading or locating: only follow.
  if (IsDataSetBusy(ds)) {
    DataSetScrolled(0);
    return;
  }
  const TDataSetState state = ds->State();
  // The edited record's node is refreshed by the record notification.
  if (state == dsEdit || state == dsSetKey) return;
  if (KeyFieldObject() && state == dsInsert) {
    CreateEditingNode();
    if (alive && optionsDB_.Contains(etoResetColumnFocus)) SetFocusedColumnPosition(0);
    return;
  }
  // A move changed no record: when the record has its node, the nodes stand
  // and the focus follows. A record the tree lacks (below a level not read
  // yet) is read as after any change.
  if (ds->MoveNotice() && !IsDataBindingIncomplete() && FindNodeByKey(KeyFieldObject()->Value())) {
    FocusCurrentRecordNode();
    return;
  }
  {
    TFollowFlagScope reloading(this, reloading_, true);
    ReloadNodes();
  }
  if (alive) FocusCurrentRecordNode();
}

void TCustomktDBTreeList::DataSetScrolled(int Distance) {
  (void)Distance;
  const TktTreeListBracket alive(this);
  SyncFocusWithDataSet();
  if (!alive) return;
  if (optionsDB_.Contains(etoSyncSelection)) SyncSelectionWithFocus();
  if (alive) DoChangeNodeEx();
}

void TCustomktDBTreeList::DataRecordChanged(TField* Field) {
  TDataSet* ds = DataSet();
  if (!ds || dataLoading_) return;
  const TDataSetState state = ds->State();
  if ((state == dsInsert && !editingNode_) || state == dsSetKey) return;
  TktTreeListNode* focused = FocusedNode();
  const TktTreeListBracket alive(this);
  RefreshRecordNode(Field, focused);
  if (alive) editingNode_ = FocusedNode();
}

void TCustomktDBTreeList::FocusControl(TField*& Field) {
  TktTreeListNode* focused = FocusedNode();
  if (!Field || !CanNavigation() || IsRowSelect() || !focused) return;
  const TktTreeListBracket alive(this);
  focused->MakeVisible();
  if (!alive) return;
  if (IsNewItemRowVisible()) SetNewItemRowFocused(true);
  if (!alive) return;
  FocusFieldColumn(Field);
  if (!alive) return;
  if (GetFocusedField() == Field && AcquireFocus() && alive) {
    Field = nullptr;
    ShowEditor();
  }
}

// --- the dataset moves the focus ----------------------------------------------------------------

void TCustomktDBTreeList::SyncFocusWithDataSet() {
  TFollowFlagScope syncing(this, syncingFocus_, true);
  TDataSet* ds = DataSet();
  if (!dataLink_ || !dataLink_->Active() || ComponentState().Contains(csReading) || !ds ||
      !ds->Active())
    return;
  if (!reloading_) FocusCurrentRecordNode();
  if (!syncing.Alive()) return;
  if (HandleAllocated()) UpdateScrollBars();
  if (syncing.Alive()) SyncEditorValue();
}

void TCustomktDBTreeList::FocusCurrentRecordNode() {
  if (dataLoading_ || IsDataBindingIncomplete() || !CanNavigation()) return;
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  if (TktTreeListNode* node = FindNodeByKey(KeyFieldObject()->Value())) {
    const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, node);
    node->MakeVisible();
    if (alive.ItemAlive()) node->SetFocused(true);
  } else {
    // A record the tree does not know yet (added elsewhere, or below an
    // unloaded level): the tree is read again.
    ReloadNodes();
  }
}

TktTreeListNode* TCustomktDBTreeList::FindNodeByKey(const Variant& K) {
  if (const TktNodeKey key(K); key.integer) {
    if (!keyNodesMade_ || keyNodesUnlinks_ != NodeUnlinks()) MakeKeyNodes();
    if (keyNodesServe_ && !sharedKeys_.count(key.number)) {
      ++keySearchSteps_;
      // The answer is checked: a key written into a node from outside the
      // tree, or none found, is left to the walk.
      TktTreeListNode* n = keyNodes_.Find(key.number);
      if (n && SameFollowedKey(FollowedNodeKey(n), K)) return n;
    }
  }
  for (TktTreeListNode* n = GetFirstNode(); n; n = n->GetNext()) {
    ++keySearchSteps_;
    if (SameFollowedKey(FollowedNodeKey(n), K)) return n;
  }
  return nullptr;
}

void TCustomktDBTreeList::MakeKeyNodes() {
  keyNodes_.Empty();
  // Room for the roots at once: a wide tree's table is not grown step by
  // step, each step taking new memory.
  keyNodes_.Reserve(static_cast<size_t>(Count()));
  sharedKeys_.clear();
  keyNodesServe_ = true;
  for (TktTreeListNode* n = GetFirstNode(); n && keyNodesServe_; n = n->GetNext()) {
    ++keySearchSteps_;
    const auto* node = dynamic_cast<TktDBTreeListControlNode*>(n);
    const TktNodeKey key(node ? node->KeyValue : Variant());
    if (key.integer) {
      if (!keyNodes_.Add(key.number, n)) sharedKeys_.insert(key.number);
    } else if (!VarIsNull(*key.value) && !VarIsEmpty(*key.value)) {
      // Null and empty keys equal no integer; any other kind might.
      keyNodesServe_ = false;
    }
  }
  if (!keyNodesServe_) {
    keyNodes_.Clear();
    sharedKeys_.clear();
  }
  keyNodesMade_ = true;
  keyNodesUnlinks_ = NodeUnlinks();
}

// --- the focus moves the dataset ----------------------------------------------------------------

void TCustomktDBTreeList::SetFocusedNode(TktTreeListNode* Node, int ColumnPosition,
                                         bool MakeVisible) {
  if (!Node) return;
  // Moving the dataset may free the node (its record is gone); an outer
  // operation watching it keeps watching.
  const bool watched = IsNodeWatched(Node);
  const TktTreeListBracket alive(this);
  WatchNode(Node);
  try {
    if (!syncingFocus_) {
      TktTreeListNode* old = FocusedNode();
      // Leaving the old node validates and closes its editor, which hands
      // the value to the record before the dataset moves.
      if (old) TCustomktDBTreeListControl::SetFocusedNode(old, ColumnPosition, false);
      if (!alive) return;
      if (!reloading_ && IsNodeWatched(Node)) LocateNodeRecord(old, Node, FollowedNodeKey(Node));
      if (!alive) return;
    }
    if (IsNodeWatched(Node))
      TCustomktDBTreeListControl::SetFocusedNode(Node, ColumnPosition, MakeVisible);
  } catch (...) {
    if (alive && !watched) UnwatchNode(Node);
    throw;
  }
  if (alive && !watched) UnwatchNode(Node);
}

bool TCustomktDBTreeList::LocateNodeRecord(TktTreeListNode* OldFocused, TktTreeListNode* Node,
                                           const Variant& Key) {
  if (dataLoading_) return true;
  TDataSet* ds = DataSet();
  const bool active = dataLink_ && dataLink_->Active();
  if (!IsDataBindingIncomplete() && Node == OldFocused &&
      SameFollowedKey(KeyFieldObject()->Value(), FollowedNodeKey(Node)))
    return true;
  // A new record is not left by focusing its own node.
  if (Node == editingNode_ && active && ds->State() == dsInsert) return true;
  if (!CanNavigation()) return true;
  // Without an open dataset there is nothing to locate.
  if (!ds || !ds->Active() || KeyField().empty()) return true;
  bool found = false;
  try {
    dataLoading_ = true;
    // The post of a pending edit that precedes the move is an ordinary
    // change of the dataset.
    if (active) dataLoading_ = !IsEditingState(ds);
    locating_ = true;
    found = ds->Locate(KeyField(), Key, TLocateOptions());
  } catch (...) {
    locating_ = false;
    dataLoading_ = false;
    throw;
  }
  locating_ = false;
  dataLoading_ = false;
  return found;
}

// --- selection storage -------------------------------------------------------------------------

bool TCustomktDBTreeList::IsNodeSelected(TktTreeListNode* Node) {
  if (GetSelectedCount() == 0) return false;
  if (IsUseBookmarks()) return SelectedList()->IndexOfObject(Node) >= 0;
  int index = 0;
  return FindSelectedNode(Node, index);
}

void TCustomktDBTreeList::SetNodeSelected(TktTreeListNode* Node, bool Value) {
  if (!Node || !IsMultiSelect() || !dataLink_ || !dataLink_->Active()) return;
  TStringList* list = SelectedList();
  const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, Node);
  if (IsUseBookmarks()) {
    if (Value && (!DoCanNodeSelected(Node) || !alive.ItemAlive())) return;
    const int at = list->IndexOfObject(Node);
    if ((at >= 0) == Value) return;
    if (Value) {
      // The node being selected is the one the dataset stands on.
      const AnsiString bookmark = DataSet()->Bookmark();
      int index = 0;
      FindSelectedBookmark(bookmark, index);
      list->InsertObject(index < 0 ? 0 : index, bookmark, Node);
    } else {
      list->Delete(at);
    }
  } else {
    int index = 0;
    const bool found = FindSelectedNode(Node, index);
    if (Value) {
      if (!DoCanNodeSelected(Node) || !alive.ItemAlive()) return;
      if (!found) list->InsertObject(index, AnsiString(), Node);
    } else if (found) {
      list->Delete(index);
    }
  }
  InvalidateNode(Node, false);
  TCustomktDBTreeListControl::SetNodeSelected(Node, Value);
}

// --- OnChangeNodeEx ----------------------------------------------------------------------------

bool TCustomktDBTreeList::TracksNodeInfo() const {
  return static_cast<bool>(OnChangeNodeEx) && !IsSelectionLocked();
}

TktChangeDBTreeListNodeInfo TCustomktDBTreeList::GetNodeInfo() {
  TktChangeDBTreeListNodeInfo info;
  TDataSet* ds = DataSet();
  TktTreeListNode* focused = FocusedNode();
  if (focused && ds && ds->Active()) {
    info.NodeSelected = focused->Selected();
    TField* key = KeyFieldObject();
    info.KeyValue = key && key->DataSet() ? key->Value() : Null();
  }
  return info;
}

void TCustomktDBTreeList::CheckNodeChanged() {
  const TktChangeDBTreeListNodeInfo now = GetNodeInfo();
  if (now.NodeSelected == lastNodeInfo_.NodeSelected &&
      VarType(now.KeyValue) == VarType(lastNodeInfo_.KeyValue) &&
      SameFollowedKey(now.KeyValue, lastNodeInfo_.KeyValue))
    return;
  DoChangeNodeEx();
}

void TCustomktDBTreeList::BeginSelection() {
  if (TracksNodeInfo()) lastNodeInfo_ = GetNodeInfo();
  TCustomktDBTreeListControl::BeginSelection();
}

void TCustomktDBTreeList::EndSelection() {
  const TktTreeListBracket alive(this);
  TCustomktDBTreeListControl::EndSelection();
  if (alive && TracksNodeInfo()) CheckNodeChanged();
}

void TCustomktDBTreeList::DoSelectedCountChange() {
  const TktTreeListBracket alive(this);
  TCustomktDBTreeListControl::DoSelectedCountChange();
  if (!alive || IsDestroying() || !TracksNodeInfo()) return;
  CheckNodeChanged();
  if (alive) lastNodeInfo_ = GetNodeInfo();
}

}  // namespace kt
