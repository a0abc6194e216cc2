// Building the dataset-bound tree list's nodes from the dataset: every record
// at once, or the top level and the expanded levels on demand. Existing nodes
// are reused by key, so a reload keeps the node objects of records that are
// still there; the nodes of vanished records are freed at the end.
#include <algorithm>
#include <map>
#include <memory_resource>
#include <set>
#include <unordered_set>

#include "Forms.h"
#include "ktDBTreeList.h"

namespace kt {

namespace {

TktDBTreeListNode* AsTreeNode(TktTreeListNode* Node) {
  return dynamic_cast<TktDBTreeListNode*>(Node);
}

Variant NodeKey(TktTreeListNode* Node) {
  TktDBTreeListNode* n = AsTreeNode(Node);
  return n ? n->KeyValue : Variant();
}

bool SameValue(const Variant& A, const Variant& B) { return TktTreeListVariantCompare(A, B) == 0; }

using TKeySet = std::set<TktNodeKey, TktNodeKeyLess>;

bool IsIntegerField(const TField* Field) {
  if (!Field) return false;
  switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return true;
    default:
      return false;
  }
}

// Locate by one field; a value that cannot be compared with the field's
// type (a text root value over a numeric parent field) matches no record.
bool LocateValue(TDataSet* DataSet, const AnsiString& Field, const Variant& Value) {
  try {
    return DataSet->Locate(Field, Value, TLocateOptions());
  } catch (const EVariantError&) {
    return false;
  }
}

// Goes to a record by its number. Going to a record clears the end flags, as
// Locate does; the record the dataset stands on already (at the end after the
// last run, say) is gone to again from the first.
void GoToRecordNumber(TDataSet* DataSet, int RecNo) {
  if (DataSet->RecNo() == RecNo) DataSet->First();
  DataSet->SetRecNo(RecNo);
}

}  // namespace

// The working lists of one load: the nodes by key (existing ones and those
// made meanwhile), the nodes no record has claimed yet, and the nodes that
// get an expand button at the end. Loaded nodes with integer keys sit in a
// hash table while no other key could equal one of them (Null and Empty
// never do); the first key that could moves them all into the ordered map,
// which then serves the rest of the load. Pending nodes stay in the ordered
// map (a reload's, rarely many).
struct TCustomktDBTreeList::LoadLists {
  // The map nodes of one load come from one growing arena: allocated in a
  // row, close together, and freed at once with the lists.
  using Map = std::pmr::multimap<TktNodeKey, TktTreeListNode*, TktNodeKeyLess>;
  std::pmr::monotonic_buffer_resource arena;
  TNumberTable numbers;
  Map loaded{&arena};  // every loaded key once the table is given up, else Null and Empty
  bool ordered = false;
  Map pending{&arena};
  std::vector<TktTreeListNode*> marked;

  static bool CanEqualInteger(const TktNodeKey& Key) {
    return Key.integer || (!VarIsNull(*Key.value) && !VarIsEmpty(*Key.value));
  }
  // Keys of other kinds that could equal an integer leave the table behind.
  void UseOrderedFor(const TktNodeKey& Key) {
    if (ordered || Key.integer || !CanEqualInteger(Key)) return;
    ordered = true;
    numbers.ForEach([&](int64_t Number, TktTreeListNode* Node) {
      TktNodeKey k;
      k.integer = true;
      k.number = Number;
      loaded.emplace(k, Node);
    });
    numbers.Clear();
  }
  TktTreeListNode* FindOrdered(const TktNodeKey& Key) const {
    auto at = loaded.lower_bound(Key);
    return at != loaded.end() && !TktNodeKeyLess()(Key, at->first) ? at->second : nullptr;
  }
  TktTreeListNode* FindLoaded(const TktNodeKey& Key) {
    UseOrderedFor(Key);
    if (ordered || !Key.integer) return FindOrdered(Key);
    return numbers.Find(Key.number);
  }
  TktTreeListNode* FindLoaded(const Variant& Key) { return FindLoaded(TktNodeKey(Key)); }
  // A Null or empty parent value names no parent: the only nodes without a
  // key are those of given-up inserts, which must not collect the roots.
  TktTreeListNode* FindParent(const Variant& ParentValue) {
    if (VarIsNull(ParentValue) || VarIsEmpty(ParentValue)) return nullptr;
    return FindLoaded(ParentValue);
  }
  // A node joins unless one with its key is there already.
  void AddLoaded(const TktNodeKey& Key, TktTreeListNode* Node) {
    UseOrderedFor(Key);
    if (!ordered && Key.integer) {
      numbers.Add(Key.number, Node);
      return;
    }
    auto at = loaded.lower_bound(Key);
    if (at == loaded.end() || TktNodeKeyLess()(Key, at->first)) loaded.emplace_hint(at, Key, Node);
  }
  TktTreeListNode* TakePending(const TktNodeKey& Key) {
    if (pending.empty()) return nullptr;
    auto at = pending.lower_bound(Key);
    if (at == pending.end() || TktNodeKeyLess()(Key, at->first)) return nullptr;
    TktTreeListNode* node = at->second;
    pending.erase(at);
    return node;
  }
};

TktNodeKey::TktNodeKey(const Variant& Value) {
  // Read straight from the variant's data: a conversion per key would cost
  // more than the whole search.
  const VARIANT& v = Value.Data();
  integer = true;
  switch (v.vt) {
    case VT_I4:
      number = v.lVal;
      break;
    case VT_I2:
      number = v.iVal;
      break;
    case VT_I8:
      number = v.llVal;
      break;
    case VT_I1:
      number = v.cVal;
      break;
    case VT_UI1:
      number = v.bVal;
      break;
    case VT_UI2:
      number = v.uiVal;
      break;
    case VT_UI4:
      number = v.ulVal;
      break;
    default:
      integer = false;
      value = Value;
  }
}

void TCustomktDBTreeList::ResolveFields() {
  SetKeyFieldObject(nullptr);
  parentFieldObject_ = nullptr;
  imageIndexFieldObject_ = nullptr;
  stateIndexFieldObject_ = nullptr;
  TDataSet* ds = DataSet();
  if (!dataLink_ || !dataLink_->Active() || !ds) return;
  auto find = [&](const AnsiString& Name) { return Name.empty() ? nullptr : ds->FindField(Name); };
  SetKeyFieldObject(find(KeyField()));
  parentFieldObject_ = find(parentField_);
  imageIndexFieldObject_ = find(imageIndexFieldName_);
  stateIndexFieldObject_ = find(stateIndexFieldName_);
}

Variant TCustomktDBTreeList::GetRootVariant() const {
  if (VarType(rootValue_) != varString) return rootValue_;
  const AnsiString text = VarToStr(rootValue_);
  return text.empty() ? Null() : rootValue_;
}

void TCustomktDBTreeList::ReloadNodes() {
  const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
  LoadNodes(nullptr);
}

void TCustomktDBTreeList::LoadNodes(TktTreeListNode* Node) {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) return;
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  const bool wasLoading = dataLoading_;
  dataLoading_ = true;
  bool controlsDisabled = false;
  // Records changed under controls disabled by someone else are not told.
  const bool wasUsable = parentRunsUsable_;
  parentRunsUsable_ = Locked() && !ds->ControlsDisabled();
  if (!parentRunsUsable_) ForgetParentRuns();
  const TCursor savedCursor = Screen ? Screen->Cursor() : crDefault;
  // A handler called while loading may free the control or the dataset:
  // the dataset (while it lives) and the cursor still come back, a freed
  // control's own state is not touched.
  const TktTreeListBracket alive(this);
  const TLiveToken dataAlive(ds);
  auto restore = [&] {
    if (Screen) Screen->SetCursor(savedCursor);
    if (!dataAlive) controlsDisabled = false;
    if (controlsDisabled && !alive.TreeAlive()) ds->EnableControls();
    if (!alive.TreeAlive()) return;
    if (controlsDisabled) {
      // A load reads and moves only: what the dataset tells now is no change.
      enablingOwnControls_ = true;
      try {
        ds->EnableControls();
      } catch (...) {
        enablingOwnControls_ = false;
        throw;
      }
      enablingOwnControls_ = false;
    }
    parentRunsUsable_ = wasUsable;
    dataLoading_ = wasLoading;
  };
  try {
    ResolveFields();
    if (IsDataBindingIncomplete()) {
      restore();
      return;
    }
    ResolvePreviewField();
    if (IsLoadAllRecords()) {
      ResetSummaries();
      DoBeforeCalcSummary();
      if (!alive) {
        restore();
        return;
      }
    }
    ds->DisableControls();
    controlsDisabled = true;
    LoadNodesRun(Node);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TCustomktDBTreeList::LoadNodesRun(TktTreeListNode* Node) {
  TDataSet* ds = DataSet();
  const TktTreeListBracket alive(this);
  // A pending edit or insert is given up; its node follows the record.
  const TDataSetState state = ds->State();
  if (state == dsEdit || state == dsInsert || state == dsSetKey) {
    ds->Cancel();
    if (!alive) return;
    if (TktTreeListNode* editing = editingNode_) {
      editingNode_ = nullptr;
      if (state == dsEdit)
        RefreshNode(editing);
      else
        editing->Free();
      if (!alive) return;
    }
  }
  editingNode_ = nullptr;
  const AnsiString bookmark = ds->Bookmark();
  const int recNo = ds->RecNo();
  const bool bof = ds->Bof();
  const bool eof = ds->Eof();
  const int activeRecord = ds->ActiveRecord();
  if (IsShowHourGlass() && Screen) Screen->SetCursor(crHourGlass);

  // Every node, children before their parent; an expansion reads the
  // children of its own node only, so it looks at that subtree alone.
  std::vector<TktTreeListNode*> nodes;
  {
    std::vector<std::pair<TktTreeListNode*, bool>> walk;
    if (Node)
      walk.emplace_back(Node, false);
    else
      for (int i = Count() - 1; i >= 0; --i) walk.emplace_back(Items(i), false);
    while (!walk.empty()) {
      auto [node, visited] = walk.back();
      walk.pop_back();
      if (visited) {
        ++loadWalkVisits_;
        nodes.push_back(node);
        continue;
      }
      walk.emplace_back(node, true);
      for (int i = node->Count() - 1; i >= 0; --i) walk.emplace_back(node->Items(i), false);
    }
  }
  // Records that only went take their nodes away and leave the rest where
  // they stand; any other change reads the tree in full.
  const bool removalsOnly = !Node && IsLoadAllRecords() && LoadRemovalsOnly(nodes);
  if (!alive) return;
  if (!removalsOnly) {
    LoadLists lists;
    if (IsLoadAllRecords())
      lists.numbers.Reserve(nodes.size() + static_cast<size_t>(std::max(0, ds->RecordCount())));
    for (TktTreeListNode* node : nodes) {
      TktNodeKey key(NodeKey(node));
      if (!Node) {
        lists.pending.emplace(key, node);
        ++setAsideNodes_;
      }
      // Of nodes with equal keys, the first found stands for them.
      lists.AddLoaded(key, node);
    }
    nodes = {};

    if (IsLoadAllRecords()) {
      LoadAllRecords(lists);
    } else if (Node) {
      LoadChildNodes(lists, Node, NodeKey(Node), nullptr);
    } else {
      const Variant k = KeyFieldObject()->Value();
      const Variant p = parentFieldObject_->Value();
      LoadChildNodes(lists, nullptr, GetRootVariant(), nullptr);
      if (alive && KeyFieldObject() != parentFieldObject_ && ChainReachesRoot(p) &&
          !lists.FindLoaded(k))
        LoadAncestorChain(lists, p);
    }

    if (!alive) return;
    FreeUnclaimedNodes(lists);
    if (!alive) return;
    for (TktTreeListNode* node : lists.marked) node->SetHasChildren(true);
  }
  if (!TopVisibleNode() && Count() > 0) ChangeTopVisibleNode(Items(0));
  // A top node that went under a collapsed parent gives way to its nearest
  // shown ancestor.
  if (TktTreeListNode* top = TopVisibleNode(); alive && top && !top->IsVisible()) {
    while (top->Parent() && !top->IsVisible()) top = top->Parent();
    ChangeTopVisibleNode(top);
  }
  if (!alive) return;
  // Taking nodes away keeps the lists in their order: a removal sorts only
  // where a node that stayed read another text or value.
  if (!removalsOnly || !SortedOrderStands()) SortingChanged();
  if (!alive) return;
  FinishSummaries();
  if (!alive) return;

  // Back to the record and the buffer row the dataset stood on. A load reads
  // and moves only, so the record is found by its number first: a search by
  // bookmark may read every record, and is left for a record that moved.
  if (!bookmark.empty()) {
    bool back = false;
    if (recNo >= 1 && recNo <= ds->RecordCount()) {
      GoToRecordNumber(ds, recNo);
      back = ds->Bookmark() == bookmark;
    }
    if (!back && ds->BookmarkValid(bookmark)) ds->SetBookmark(bookmark);
  }
  const int now = ds->ActiveRecord();
  if (now > activeRecord) {
    ds->MoveBy(ds->BufferCount() - activeRecord - 1);
    ds->MoveBy(activeRecord - ds->BufferCount() + 1);
  } else if (now < activeRecord) {
    ds->MoveBy(-activeRecord);
    ds->MoveBy(activeRecord);
  }
  if (bof && !ds->Bof()) ds->Prior();
  if (eof && !ds->Eof()) ds->Next();
}

bool TCustomktDBTreeList::LoadRemovalsOnly(const std::vector<TktTreeListNode*>& Nodes) {
  TDataSet* ds = DataSet();
  TField* key = KeyFieldObject();
  // Only fewer records than nodes can be removals alone.
  const int records = ds->RecordCount();
  if (records <= 0 || Nodes.size() <= static_cast<size_t>(records)) return false;
  // Every node by its key: a key that is no integer or is shared leaves it
  // to the full reading.
  TNumberTable table;
  table.Reserve(Nodes.size());
  for (TktTreeListNode* node : Nodes) {
    const TktNodeKey k(NodeKey(node));
    if (!k.integer || !table.Add(k.number, node)) return false;
  }
  // Each record has its node, under the same parent value: nothing is
  // read into a node before that holds.
  std::vector<TktTreeListNode*> byRecord;
  byRecord.reserve(static_cast<size_t>(records));
  for (ds->First(); !ds->Eof(); ds->Next()) {
    const TktNodeKey k(key->Value());
    TktTreeListNode* node = k.integer ? table.Claim(k.number) : nullptr;
    if (!node || !SameValue(AsTreeNode(node)->ParentValue, parentFieldObject_->Value()))
      return false;
    byRecord.push_back(node);
  }
  // A node that stays under one that goes would become a root: that is a
  // move, for the full reading.
  std::vector<TktTreeListNode*> gone;
  for (TktTreeListNode* node : Nodes) {
    if (table.Claimed(TktNodeKey(NodeKey(node)).number)) continue;
    gone.push_back(node);
    for (int i = 0; i < node->Count(); ++i)
      if (table.Claimed(TktNodeKey(NodeKey(node->Items(i))).number)) return false;
  }
  // The nodes that stay read their records again, as a full reading would.
  const TktTreeListBracket alive(this);
  size_t at = 0;
  for (ds->First(); !ds->Eof() && at < byRecord.size(); ds->Next(), ++at) {
    if (!LoadRecordNodeData(byRecord[at], key->Value())) return true;
    AccumulateSummaries();
    if (!alive) return true;
  }
  // Each vanished subtree goes with its top, the deepest tops first.
  const std::vector<TktTreeListNode*> tops = SubtreeTops(gone);
  for (auto it = tops.rbegin(); it != tops.rend() && alive; ++it) (*it)->Free();
  return true;
}

void TCustomktDBTreeList::FreeUnclaimedNodes(LoadLists& Lists) {
  if (Lists.pending.empty()) return;
  std::unordered_set<TktTreeListNode*> unclaimed;
  for (const auto& entry : Lists.pending) unclaimed.insert(entry.second);
  // A child whose record still exists outlives its vanished parent: it
  // becomes a root, as every record without a loaded parent is.
  std::vector<TktTreeListNode*> rescued;
  for (TktTreeListNode* node : unclaimed)
    for (int i = 0; i < node->Count(); ++i)
      if (!unclaimed.count(node->Items(i))) rescued.push_back(node->Items(i));
  for (TktTreeListNode* child : rescued) child->InternalMove(Items(0), tlamAdd);
  // Each vanished subtree goes with its top, the deepest tops first: a node
  // freed with its parent counts as hidden at once, so no node walks up
  // through its expanded ancestors and a deep branch costs its length.
  const std::vector<TktTreeListNode*> tops =
      SubtreeTops(std::vector<TktTreeListNode*>(unclaimed.begin(), unclaimed.end()));
  const TktTreeListBracket alive(this);
  for (auto it = tops.rbegin(); it != tops.rend() && alive; ++it) (*it)->Free();
}

void TCustomktDBTreeList::FindOrCreateRecordNode(LoadLists& Lists, const Variant& K,
                                                 const Variant& P, TktTreeListNode* Parent,
                                                 TktTreeListNode*& Node) {
  const TktNodeKey key(K);
  Node = Lists.TakePending(key);
  if (Node) {
    TktTreeListNode* parent = Node->Parent();
    if (!SameValue(AsTreeNode(Node)->ParentValue, P) ||
        (parent && !SameValue(NodeKey(parent), P)) || (Parent && parent != Parent)) {
      TktTreeListNode* target = Parent ? Parent : Lists.FindParent(P);
      if (target && Node->CanMove(target, tlamAddChild))
        Node->InternalMove(target, tlamAddChild);
      else
        Node->InternalMove(Items(0), tlamAdd);
    }
  } else {
    // The node whose children are read is the parent, not merely the first
    // node that has its key.
    TktTreeListNode* parent = Parent ? Parent : Lists.FindParent(P);
    Node = parent ? parent->AddChild() : AddNode();
  }
  AsTreeNode(Node)->ParentValue = P;
  if (!LoadRecordNodeData(Node, K)) return;
  Lists.AddLoaded(key, Node);
}

bool TCustomktDBTreeList::LoadRecordNodeData(TktTreeListNode* Node, const Variant& K) {
  // K is the key field's value of this record: the node data takes it as read.
  recordKeyValue_ = &K;
  // The node data ends with the refresh event: a handler may free the control.
  const TktTreeListBracket alive(this);
  try {
    LoadNodeData(Node);
  } catch (...) {
    if (alive.TreeAlive()) recordKeyValue_ = nullptr;
    throw;
  }
  if (!alive) return false;
  recordKeyValue_ = nullptr;
  return true;
}

void TCustomktDBTreeList::LoadAllRecords(LoadLists& Lists) {
  TDataSet* ds = DataSet();
  TField* key = KeyFieldObject();
  ds->First();
  TktTreeListNode* node = nullptr;
  const TktTreeListBracket alive(this);
  while (!ds->Eof()) {
    const Variant k = key->Value();
    const Variant p = parentFieldObject_->Value();
    FindOrCreateRecordNode(Lists, k, p, nullptr, node);
    if (!alive) return;
    AccumulateSummaries();
    if (!alive) return;
    ds->Next();
  }
  // Records read before their parent go under it now; a node whose parent
  // value is its own key cannot move into itself and stays a root.
  InternalMoveRoots([&](TktTreeListNode* Root) {
    TktDBTreeListNode* root = AsTreeNode(Root);
    return root ? Lists.FindParent(root->ParentValue) : nullptr;
  });
}

void TCustomktDBTreeList::ReadChildRun(LoadLists& Lists, TktTreeListNode* ParentNode,
                                       const Variant& V, std::vector<TktTreeListNode*>* Added,
                                       std::vector<TktTreeListNode*>* Top) {
  TDataSet* ds = DataSet();
  TktTreeListNode* node = nullptr;
  const TktTreeListBracket alive(this);
  auto read = [&] {
    const Variant k = KeyFieldObject()->Value();
    // A record keyed as the node being read or one of its ancestors would
    // go under itself: every-record loading leaves it where it is, and so
    // does this.
    if (ParentNode && IsKeyOnPath(ParentNode, TktNodeKey(k))) return;
    FindOrCreateRecordNode(Lists, k, V, ParentNode, node);
    if (!alive) return;
    if (Added) Added->push_back(node);
    if (Top) Top->push_back(node);
  };
  if (const std::vector<int>* records = ParentRecordNumbers(V)) {
    for (size_t i = 0; i < records->size(); ++i) {
      const int at = (*records)[i];
      // Within a run the next record is one step away.
      if (i > 0 && ds->RecNo() + 1 == at)
        ds->Next();
      else
        GoToRecordNumber(ds, at);
      read();
      if (!alive) return;
    }
    return;
  }
  if (!LocateValue(ds, parentField_, V)) return;
  // The dataset need not be ordered by the parent field: past the first run
  // every later record is looked at too, so that none is left unread.
  for (; alive && !ds->Eof(); ds->Next())
    if (SameValue(parentFieldObject_->Value(), V)) read();
}

void TCustomktDBTreeList::LoadChildNodes(LoadLists& Lists, TktTreeListNode* ParentNode,
                                         const Variant& V, std::vector<TktTreeListNode*>* Added) {
  std::vector<TktTreeListNode*> top;
  const TktTreeListBracket alive(this);
  ReadChildRun(Lists, ParentNode, V, Added, ParentNode ? nullptr : &top);
  if (!alive) return;
  // The expanded levels below, depth first through an explicit stack: a
  // deeply expanded tree must not take one call frame per level.
  std::vector<TktTreeListNode*> stack;
  auto pushChildren = [&](TktTreeListNode* Parent) {
    for (int i = Parent->Count() - 1; i >= 0; --i) stack.push_back(Parent->Items(i));
  };
  if (ParentNode)
    pushChildren(ParentNode);
  else
    stack.assign(top.rbegin(), top.rend());
  while (!stack.empty()) {
    TktTreeListNode* child = stack.back();
    stack.pop_back();
    if (child->Expanded()) {
      ReadChildRun(Lists, child, NodeKey(child), nullptr, nullptr);
      if (!alive) return;
      pushChildren(child);
    } else if (HasChildRecords(child)) {
      Lists.marked.push_back(child);
    }
  }
}

bool TCustomktDBTreeList::HasChildRecords(TktTreeListNode* Node) {
  if (!OptionsDB().Contains(etoCheckHasChildren)) return true;
  TDataSet* ds = DataSet();
  return ds && !parentField_.empty() && LocateParentRun(NodeKey(Node));
}

bool TCustomktDBTreeList::RecordTablesServe(const Variant& Value, const TField* Field) {
  TDataSet* ds = DataSet();
  // Only integer values in an integer field: for them the search's equality
  // and the table's are the same.
  if (!parentRunsUsable_ || !TktNodeKey(Value).integer || !IsIntegerField(Field) ||
      ds->State() != dsBrowse)
    return false;
  if (parentRunsMade_) return true;
  // A single search reads no more than the pass that makes the tables.
  if (++parentRunSearches_ < 2) return false;
  parentRuns_.clear();
  keyRecords_.clear();
  TField* keyField = IsIntegerField(KeyFieldObject()) ? KeyFieldObject() : nullptr;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    const TktNodeKey parent(parentFieldObject_->Value());
    if (parent.integer) parentRuns_[parent.number].push_back(ds->RecNo());
    if (!keyField) continue;
    // Locate finds the first record with the key.
    if (const TktNodeKey key(keyField->Value()); key.integer)
      keyRecords_.emplace(key.number, ds->RecNo());
  }
  parentRunsMade_ = true;
  return true;
}

const std::vector<int>* TCustomktDBTreeList::ParentRecordNumbers(const Variant& V) {
  if (!RecordTablesServe(V, parentFieldObject_)) return nullptr;
  static const std::vector<int> none;
  const auto at = parentRuns_.find(TktNodeKey(V).number);
  return at == parentRuns_.end() ? &none : &at->second;
}

bool TCustomktDBTreeList::LocateKey(const Variant& K) {
  TDataSet* ds = DataSet();
  if (!RecordTablesServe(K, KeyFieldObject())) return LocateValue(ds, KeyField(), K);
  const auto at = keyRecords_.find(TktNodeKey(K).number);
  if (at == keyRecords_.end()) return false;
  GoToRecordNumber(ds, at->second);
  return true;
}

bool TCustomktDBTreeList::LocateParentRun(const Variant& V) {
  TDataSet* ds = DataSet();
  const std::vector<int>* records = ParentRecordNumbers(V);
  if (!records) return LocateValue(ds, parentField_, V);
  if (records->empty()) return false;
  GoToRecordNumber(ds, records->front());
  return true;
}

void TCustomktDBTreeList::ForgetParentRuns() {
  // The tables go with their buckets: clearing keeps the bucket arrays and
  // costs their size on every later call, and the dataset tells of every
  // record a deep copy writes.
  if (!parentRuns_.empty()) decltype(parentRuns_)().swap(parentRuns_);
  if (!keyRecords_.empty()) decltype(keyRecords_)().swap(keyRecords_);
  parentRunsMade_ = false;
  parentRunSearches_ = 0;
}

void TCustomktDBTreeList::DataEventHeard(TDataEvent Event) {
  if (Event == deDataSetScroll || Event == deCheckBrowseMode || Event == deFocusControl ||
      enablingOwnControls_)
    return;
  ForgetParentRuns();
  ForgetPath();
}

// A record keyed as the node being read or one of its ancestors would hang
// under itself, and expanding it would read it again, without end.
bool TCustomktDBTreeList::IsKeyOnPath(TktTreeListNode* Node, const TktNodeKey& K) {
  if (pathUnlinks_ != NodeUnlinks()) ForgetPath();
  pathUnlinks_ = NodeUnlinks();
  // Up from Node to the deepest node of the kept path; below it the path
  // takes Node's ancestors instead.
  std::vector<TktTreeListNode*> below;
  TktTreeListNode* n = Node;
  for (; n && !pathIndex_.count(n); n = n->Parent()) below.push_back(n);
  const size_t keep = n ? pathIndex_.at(n) + 1 : 0;
  while (pathNodes_.size() > keep) {
    pathKeys_.erase(pathKeys_.find(pathNodes_.back().second));
    pathIndex_.erase(pathNodes_.back().first);
    pathNodes_.pop_back();
  }
  for (auto it = below.rbegin(); it != below.rend(); ++it) {
    const TktNodeKey key(static_cast<TktDBTreeListControlNode*>(*it)->KeyValue);
    pathIndex_.emplace(*it, pathNodes_.size());
    pathNodes_.emplace_back(*it, key);
    pathKeys_.insert(key);
  }
  return pathKeys_.count(K) > 0;
}

void TCustomktDBTreeList::ForgetPath() {
  pathNodes_.clear();
  pathIndex_.clear();
  pathKeys_.clear();
}

void TCustomktDBTreeList::UpdateUnlocked() { ForgetParentRuns(); }

bool TCustomktDBTreeList::ChainReachesRoot(Variant P) {
  TDataSet* ds = DataSet();
  if (!ds || !KeyFieldObject() || !parentFieldObject_) return false;
  const Variant root = GetRootVariant();
  // A parent cycle of any length ends the walk at its first repeat.
  TKeySet visited;
  for (;;) {
    if (SameValue(P, root)) return true;
    if (!visited.insert(TktNodeKey(P)).second) return false;
    if (!LocateKey(P)) return false;
    const Variant parent = parentFieldObject_->Value();
    if (SameValue(KeyFieldObject()->Value(), parent)) return false;
    P = parent;
  }
}

void TCustomktDBTreeList::LoadAncestorChain(LoadLists& Lists, Variant P) {
  const Variant root = GetRootVariant();
  std::vector<TktTreeListNode*> waiting;
  TKeySet visited;
  const TktTreeListBracket alive(this);
  for (;;) {
    if (TktTreeListNode* node = Lists.FindParent(P)) {
      LoadChildNodes(Lists, node, P, nullptr);
      break;
    }
    // The top level is loaded already; a repeat is a parent cycle.
    if (SameValue(P, root) || !visited.insert(TktNodeKey(P)).second) break;
    LoadChildNodes(Lists, nullptr, P, &waiting);
    if (!alive) return;
    if (!LocateKey(P)) break;
    P = parentFieldObject_->Value();
  }
  if (!alive) return;
  std::vector<std::pair<TktTreeListNode*, TktTreeListNode*>> moves;
  moves.reserve(waiting.size());
  for (TktTreeListNode* node : waiting)
    moves.emplace_back(node, Lists.FindParent(AsTreeNode(node)->ParentValue));
  InternalMoveNodes(moves);
}

}  // namespace kt
