// The dataset-bound tree list writing to its dataset: the key and the node
// of a new record, deleting records with their subtrees (with the
// confirmation the user answers) and the dataset keys of the control.
// Drag and drop is in ktDBTreeListDragDrop.cpp.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "DBTables.h"
#include "UIService.h"
#include "ktConsts.h"
#include "ktDBTreeList.h"

namespace kt {

namespace {

bool IsPendingState(TDataSet* DataSet) {
  const TDataSetState s = DataSet->State();
  return s == dsEdit || s == dsInsert || s == dsSetKey;
}

// Every integer and floating-point type counts: keys read back from other
// sources arrive as bytes, words or 64-bit integers as well.
bool IsNumericKeyType(TVarType Type) {
  switch (Type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

}  // namespace

TktDataSetWrites::TktDataSetWrites(TDataSet* DataSet) : ds_(DataSet), dataAlive_(DataSet) {
  ds_->DisableControls();
  auto* engine = dynamic_cast<TEngineDataSet*>(ds_);
  TDatabase* db = engine ? engine->Database() : nullptr;
  if (!db || !db->Connected() || db->InTransaction()) return;
  db->StartTransaction();
  db_ = db;
  dbAlive_ = TLiveToken(db);
}

void TktDataSetWrites::Commit() {
  TDatabase* db = std::exchange(db_, nullptr);
  if (db && dbAlive_ && db->InTransaction()) db->Commit();
}

TktDataSetWrites::~TktDataSetWrites() {
  try {
    Commit();
  } catch (...) {
    // Only while another failure is on its way out: that one is reported.
  }
  if (dataAlive_) ds_->EnableControls();
}

// --- new records --------------------------------------------------------------------------------

void TCustomktDBTreeList::GetUniqueKeyValue(const Variant& Offset, Variant& Value) {
  Value = Null();
  if (OnGetUniqueKeyValue) {
    OnGetUniqueKeyValue(this, Value);
    return;
  }
  if (!IsLoadAllRecords()) return;
  if (!IsDataBindingIncomplete() && Count() > 0) Value = LargestKeyValue();
  if (!IsNumericKeyType(VarType(Value))) {
    Value = Variant(0);
    return;
  }
  try {
    // The variant arithmetic takes no 8-bit signed, 16- or 32-bit unsigned
    // operands: those keys are added as 64-bit integers.
    const TVarType type = VarType(Value);
    if (type == varShortInt || type == varWord || type == varLongWord)
      Value = VarAsType(Value, varInt64);
    Value = Value + Variant(1) + Offset;
  } catch (const Exception&) {
    Value = Null();
  }
}

Variant TCustomktDBTreeList::LargestKeyValue() {
  if (largestKeyKnown_) return largestKey_;
  Variant value = static_cast<TktDBTreeListControlNode*>(GetFirstNode())->KeyValue;
  for (TktTreeListNode* n = GetFirstNode(); n; n = n->GetNext()) {
    ++keyWalkVisits_;
    const Variant& key = static_cast<TktDBTreeListControlNode*>(n)->KeyValue;
    if (TktTreeListVariantCompare(key, value) > 0) value = key;
  }
  if (holdLargestKey_) {
    largestKey_ = value;
    largestKeyKnown_ = true;
  }
  return value;
}

void TCustomktDBTreeList::CreateEditingNode() {
  TktTreeListNode* focused = FocusedNode();
  TktTreeListNode* node = focused && focused->Parent() ? focused->Parent()->AddChild() : AddNode();
  auto* n = static_cast<TktDBTreeListNode*>(node);
  const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, node);
  n->KeyValue = Null();
  if (CanAutoCalcKeyValue()) {
    Variant key;
    GetUniqueKeyValue(Variant(0), key);
    if (!alive.ItemAlive()) return;
    KeyFieldObject()->SetValue(key);
    if (!alive.ItemAlive()) return;
  }
  LoadNodeData(node);
  if (!alive.ItemAlive()) return;
  if (parentFieldObject_) n->ParentValue = parentFieldObject_->Value();
  editingNode_ = node;
  // The application's new-record handling may have chosen another parent.
  if (!VarIsNull(n->ParentValue))
    if (TktTreeListNode* parent = FindNodeByKey(n->ParentValue);
        parent && parent != node && parent != node->Parent() && node->CanMove(parent, tlamAddChild))
      node->MoveTo(parent, tlamAddChild);
  if (!alive.ItemAlive()) return;
  const bool newItemRow = IsNewItemRowActive();
  node->SetFocused(true);
  if (!alive.ItemAlive()) return;
  node->MakeVisible();
  if (!alive) return;
  SetNewItemRowFocused(newItemRow);
}

// --- deleting -----------------------------------------------------------------------------------

TktRecordRef TCustomktDBTreeList::NodeRecord(TktTreeListNode* Node) {
  TktRecordRef record;
  if (auto* n = dynamic_cast<TktDBTreeListControlNode*>(Node)) record.Key = n->KeyValue;
  if (auto* n = dynamic_cast<TktDBTreeListNode*>(Node); n && IsUseBookmarks())
    record.Bookmark = n->Bookmark.Text();
  return record;
}

bool TCustomktDBTreeList::GotoRecord(const TktRecordRef& Record) {
  TDataSet* ds = DataSet();
  if (Record.Gone) return false;
  if (!Record.Bookmark.empty()) {
    if (!ds->BookmarkValid(Record.Bookmark)) return false;
    ds->GotoBookmark(Record.Bookmark);
    return true;
  }
  return ds->Locate(KeyField(), Record.Key, TLocateOptions());
}

std::vector<TktRecordRef> TCustomktDBTreeList::SubtreeRecords(const Variant& Key) {
  std::vector<TktRecordRef> out;
  TDataSet* ds = DataSet();
  TField* keyField = KeyFieldObject();
  if (!ds || !keyField || !parentFieldObject_) return out;
  // The records by parent key, in the dataset's order.
  std::map<TktNodeKey, std::vector<TktRecordRef>, TktNodeKeyLess> children;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    const Variant parent = parentFieldObject_->Value();
    if (VarIsNull(parent) || VarIsEmpty(parent)) continue;
    children[TktNodeKey(parent)].push_back({keyField->Value(), ds->Bookmark()});
  }
  // Each key is expanded once, so records that name one of their
  // descendants (or themselves) as parent end the walk.
  std::set<TktNodeKey, TktNodeKeyLess> expanded{TktNodeKey(Key)};
  std::vector<const TktRecordRef*> stack;
  auto push = [&](const Variant& Parent) {
    auto found = children.find(TktNodeKey(Parent));
    if (found == children.end()) return;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) stack.push_back(&*it);
  };
  push(Key);
  while (!stack.empty()) {
    const TktRecordRef* record = stack.back();
    stack.pop_back();
    if (!expanded.insert(TktNodeKey(record->Key)).second) continue;
    out.push_back(*record);
    push(record->Key);
  }
  return out;
}

bool TCustomktDBTreeList::BookmarkRecords(std::vector<TktRecordRef>& Records) {
  // Each key known alone: the records that have it, and the last one's bookmark.
  std::map<TktNodeKey, std::pair<int, AnsiString>, TktNodeKeyLess> found;
  for (const TktRecordRef& r : Records)
    if (r.Bookmark.empty()) found.emplace(TktNodeKey(r.Key), std::make_pair(0, AnsiString()));
  if (found.empty()) return true;
  TDataSet* ds = DataSet();
  TField* keyField = KeyFieldObject();
  for (ds->First(); !ds->Eof(); ds->Next()) {
    auto at = found.find(TktNodeKey(keyField->Value()));
    if (at == found.end()) continue;
    if (++at->second.first > 1) return false;
    at->second.second = ds->Bookmark();
  }
  for (TktRecordRef& r : Records) {
    if (!r.Bookmark.empty()) continue;
    const auto& [count, bookmark] = found.at(TktNodeKey(r.Key));
    r.Bookmark = bookmark;
    r.Gone = count == 0;
  }
  return true;
}

std::vector<TktTreeListNode*> TCustomktDBTreeList::SubtreeTops(
    const std::vector<TktTreeListNode*>& Nodes) {
  // The tops, shallowest first; no walk to the root per node, which would
  // cost a deep selection the square of its depth.
  const std::vector<TktTreeListNode*> tops = TopmostNodes(Nodes);
  const std::vector<int> levels = NodeLevels(tops);
  std::vector<size_t> order(tops.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t A, size_t B) { return levels[A] < levels[B]; });
  std::vector<TktTreeListNode*> sorted;
  sorted.reserve(tops.size());
  for (size_t i : order) sorted.push_back(tops[i]);
  return sorted;
}

void TCustomktDBTreeList::RefuseSharedKey(const TResStringRec& Message) {
  UIService()->ShowMessageBox(HandleAllocated() ? Handle() : nullptr, LoadResString(&Message),
                              LoadResString(&SktSharedKeyCaption), MB_ICONERROR | MB_OK);
}

void TktDBTreeListNode::DeleteRecords() {
  auto* tree = dynamic_cast<TCustomktDBTreeList*>(Owner());
  TktDBTreeListControlDataLink* link = tree ? tree->GetDataLink() : nullptr;
  if (!link || !link->Active()) return;
  TDataSet* ds = tree->DataSet();
  if (!ds || !tree->KeyFieldObject()) return;
  TktDataSetWrites writes(ds);
  // Everything is read before the dataset moves: a reload may free this
  // node. The node's own record first, then its subtree, each record before
  // its children.
  std::vector<TktRecordRef> records{tree->NodeRecord(this)};
  if (HasChildren()) {
    if (tree->IsLoadAllRecords()) {
      // Depth first, each node before its children, through an explicit stack.
      std::vector<TktTreeListNode*> stack;
      for (int i = Count(); i-- > 0;) stack.push_back(Items(i));
      while (!stack.empty()) {
        TktTreeListNode* n = stack.back();
        stack.pop_back();
        records.push_back(tree->NodeRecord(n));
        for (int i = n->Count(); i-- > 0;) stack.push_back(n->Items(i));
      }
    } else {
      std::vector<TktRecordRef> below = tree->SubtreeRecords(records.front().Key);
      records.insert(records.end(), below.begin(), below.end());
    }
  }
  // A record known only by a key that another record shares cannot be told
  // apart: nothing is deleted rather than the wrong record.
  // Each record is then found by its bookmark, not searched for again.
  if (!tree->BookmarkRecords(records)) {
    tree->RefuseSharedKey(SktSharedKeyDelete);
    return;
  }
  // Children before their parents; a handler that freed the dataset ends it.
  const TLiveToken dataAlive(ds);
  for (auto it = records.rbegin(); it != records.rend() && dataAlive; ++it)
    if (tree->GotoRecord(*it)) ds->Delete();
  writes.Commit();
}

void TCustomktDBTreeList::DeleteSelection() {
  TCustomktDBTreeListControl::DeleteSelection();
  TDataSet* ds = DataSet();
  if (!dataLink_ || !dataLink_->Active() || !ds) return;
  TktDataSetWrites writes(ds);
  const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
  std::vector<TktTreeListNode*> nodes;
  for (int i = 0; i < GetSelectedCount(); ++i)
    if (TktTreeListNode* node = GetSelectedItem(i)) nodes.push_back(node);
  ClearSelection();
  // A subtree goes with its root; what this leaves finds its record gone.
  nodes = SubtreeTops(nodes);
  if (IsPendingState(ds)) ds->Cancel();
  // The dataset's own handlers run with each delete: one that freed the
  // control, the nodes or the dataset ends the walk.
  for (TktTreeListNode* node : nodes) {
    if (!update) return;
    if (auto* n = dynamic_cast<TktDBTreeListControlNode*>(node)) n->DeleteRecords();
  }
  writes.Commit();
}

bool TCustomktDBTreeList::ConfirmDelete() {
  const AnsiString caption = LoadResString(&SktConfirmCaption);
  const AnsiString text =
      LoadResString(GetSelectedCount() > 0 ? &SktDeleteSelectedRecords : &SktDeleteRecord);
  if (!optionsDB_.Contains(etoConfirmDelete)) return true;
  return UIService()->ShowMessageBox(Handle(), text, caption, MB_ICONQUESTION | MB_OKCANCEL) !=
         IDCANCEL;
}

// --- keys ---------------------------------------------------------------------------------------

void TCustomktDBTreeList::KeyDown(WORD& Key, TShiftState Shift) {
  const TktTreeListBracket selection(this, TktTreeListBracket::bkSelection);
  // The control fires OnKeyDown itself; taken out meanwhile, the inherited
  // handling does not fire it a second time. It is put back before the
  // bracket closes, unless a handler freed the control.
  struct Restore {
    TCustomktDBTreeList* tree;
    TKeyEvent handler;
    TLiveToken alive;
    ~Restore() {
      if (alive) tree->OnKeyDown = handler;
    }
  } restore{this, OnKeyDown, TLiveToken(this)};
  OnKeyDown = nullptr;
  if (restore.handler) restore.handler(this, Key, Shift);
  if (restore.alive) DataSetKeyDown(Key, Shift);
}

bool TCustomktDBTreeList::IsUntouchedInsert() {
  TDataSet* ds = DataSet();
  return ds && ds->State() == dsInsert && !ds->Modified() && !dataLink_->Modified();
}

void TCustomktDBTreeList::DataSetKeyDown(WORD& Key, TShiftState Shift) {
  // Each step below may reach a handler that frees the control.
  const TktTreeListBracket alive(this);
  const bool ctrl = Shift.Contains(ssCtrl);
  auto inherited = [&] { TCustomktDBTreeListControl::KeyDown(Key, Shift); };
  // A running incremental search handles its own keys.
  if (Searching() && (Key == VK_BACK || Key == VK_ESCAPE || Key == VK_DELETE ||
                      (Key == VK_RETURN && (ctrl || Shift.Contains(ssShift))))) {
    inherited();
    return;
  }
  TDataSet* ds = DataSet();
  if (!dataLink_ || !dataLink_->Active() || !ds || !IsKeyAllowed(Key, Shift)) {
    inherited();
    return;
  }
  switch (Key) {
    case VK_DELETE:
      if (!ctrl || IsNewItemRowActive() || !optionsDB_.Contains(etoCanDelete) || !CanNavigation() ||
          IsContainerReadOnly() || !FocusedNode())
        break;
      if (!ds->IsEmpty() && ds->CanModify() && ConfirmDelete() && alive) {
        if (GetSelectedCount() > 0)
          DeleteSelection();
        else if (auto* n = dynamic_cast<TktDBTreeListControlNode*>(FocusedNode()))
          n->DeleteRecords();
      }
      Key = 0;
      return;
    case VK_ESCAPE:
      if (State() != tsEditing) dataLink_->Reset();
      break;
    case VK_INSERT:
      if (ctrl || IsRowSelect() || !ds->CanModify() || !CanInsert() || !CanNavigation() ||
          IsDataBindingIncomplete())
        break;
      HideEditor();
      if (!alive) return;
      ClearSelection();
      if (!alive) return;
      ds->Insert();
      if (!alive) return;
      ShowEditor();
      break;
    case VK_UP:
      if (!IsPendingState(ds)) break;
      if (IsUntouchedInsert() && ds->Eof()) {
        // An appended record nobody typed into is given up.
        ds->Cancel();
        if (alive) SetFocusedAbsoluteIndex(GetDisplayedCount() - 1);
        Key = 0;
        return;
      }
      if (GetFocusedNumber() == 0) ds->Post();
      break;
    case VK_DOWN:
      if (GetFocusedNumber() != GetDisplayedCount() - 1) break;
      if (!IsUntouchedInsert() && IsPendingState(ds)) ds->Post();
      break;
    default:
      break;
  }
  if (alive) inherited();
}

}  // namespace kt
