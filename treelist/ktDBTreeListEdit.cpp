// The dataset-bound tree list writing to its dataset: the key and the node
// of a new record, deleting records with their subtrees (with the
// confirmation the user answers) and the dataset keys of the control.
// Drag and drop is in ktDBTreeListDragDrop.cpp.
#include <algorithm>
#include <set>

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

bool SameKey(const Variant& A, const Variant& B) { return TktTreeListVariantCompare(A, B) == 0; }

// Appends to Keys, depth first with each key before its children, the keys
// of the records under P. Every record whose parent is P counts, wherever
// the dataset's order puts it. Seen guards against records that name one
// of their descendants (or themselves) as parent.
void CollectChildKeys(TDataSet* DataSet, TField* KeyField, TField* ParentField,
                      const AnsiString& ParentFieldName, const Variant& P,
                      std::set<TktNodeKey, TktNodeKeyLess>& Seen, std::vector<Variant>& Keys) {
  std::vector<Variant> children;
  if (DataSet->Locate(ParentFieldName, P, TLocateOptions())) {
    for (; !DataSet->Eof(); DataSet->Next())
      if (SameKey(ParentField->Value(), P)) children.push_back(KeyField->Value());
  }
  for (const Variant& child : children) {
    if (!Seen.insert(TktNodeKey(child)).second) continue;
    Keys.push_back(child);
    CollectChildKeys(DataSet, KeyField, ParentField, ParentFieldName, child, Seen, Keys);
  }
}

// Restores a dataset's controls on every path.
class TControlsDisabled {
 public:
  explicit TControlsDisabled(TDataSet* DataSet) : ds_(DataSet) { ds_->DisableControls(); }
  ~TControlsDisabled() { ds_->EnableControls(); }
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;

 private:
  TDataSet* ds_;
};

}  // namespace

// --- new records --------------------------------------------------------------------------------

void TCustomktDBTreeList::GetUniqueKeyValue(const Variant& Offset, Variant& Value) {
  Value = Null();
  if (OnGetUniqueKeyValue) {
    OnGetUniqueKeyValue(this, Value);
    return;
  }
  if (!IsLoadAllRecords()) return;
  if (!IsDataBindingIncomplete() && Count() > 0) {
    Value = static_cast<TktDBTreeListControlNode*>(GetFirstNode())->KeyValue;
    for (TktTreeListNode* n = GetFirstNode(); n; n = n->GetNext()) {
      const Variant& key = static_cast<TktDBTreeListControlNode*>(n)->KeyValue;
      if (TktTreeListVariantCompare(key, Value) > 0) Value = key;
    }
  }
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

void TCustomktDBTreeList::CreateEditingNode() {
  TktTreeListNode* focused = FocusedNode();
  TktTreeListNode* node = focused && focused->Parent() ? focused->Parent()->AddChild() : AddNode();
  auto* n = static_cast<TktDBTreeListNode*>(node);
  n->KeyValue = Null();
  if (CanAutoCalcKeyValue()) {
    Variant key;
    GetUniqueKeyValue(Variant(0), key);
    KeyFieldObject()->SetValue(key);
  }
  LoadNodeData(node);
  if (parentFieldObject_) n->ParentValue = parentFieldObject_->Value();
  editingNode_ = node;
  // The application's new-record handling may have chosen another parent.
  if (!VarIsNull(n->ParentValue))
    if (TktTreeListNode* parent = FindNodeByKey(n->ParentValue);
        parent && parent != node && parent != node->Parent() && node->CanMove(parent, tlamAddChild))
      node->MoveTo(parent, tlamAddChild);
  const bool newItemRow = IsNewItemRowActive();
  node->SetFocused(true);
  node->MakeVisible();
  SetNewItemRowFocused(newItemRow);
}

// --- deleting -----------------------------------------------------------------------------------

void TktDBTreeListNode::DeleteRecords() {
  auto* tree = dynamic_cast<TCustomktDBTreeList*>(Owner());
  TktDBTreeListControlDataLink* link = tree ? tree->GetDataLink() : nullptr;
  if (!link || !link->Active()) return;
  TDataSet* ds = tree->DataSet();
  TField* keyField = tree->KeyFieldObject();
  if (!ds || !keyField) return;
  // Read before the dataset moves: a reload may free this node.
  const AnsiString keyName = tree->KeyField();
  const Variant key = KeyValue;
  if (!HasChildren()) {
    if (ds->Locate(keyName, key, TLocateOptions())) ds->Delete();
    return;
  }
  TControlsDisabled disabled(ds);
  std::vector<Variant> keys{key};
  if (tree->IsLoadAllRecords()) {
    // This node's subtree, each node before its children.
    for (TktTreeListNode* n = GetFirstChild(); n && n->HasAsParent(this); n = n->GetNext())
      keys.push_back(static_cast<TktDBTreeListControlNode*>(n)->KeyValue);
  } else if (TField* parentField = tree->ParentFieldObject()) {
    std::set<TktNodeKey, TktNodeKeyLess> seen{TktNodeKey(key)};
    CollectChildKeys(ds, keyField, parentField, tree->ParentField(), key, seen, keys);
  }
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    if (ds->Locate(keyName, *it, TLocateOptions())) ds->Delete();
}

void TCustomktDBTreeList::DeleteSelection() {
  TCustomktDBTreeListControl::DeleteSelection();
  TDataSet* ds = DataSet();
  if (!dataLink_ || !dataLink_->Active() || !ds) return;
  TControlsDisabled disabled(ds);
  BeginUpdate();
  try {
    std::vector<TktTreeListNode*> nodes;
    for (int i = 0; i < GetSelectedCount(); ++i)
      if (TktTreeListNode* node = GetSelectedItem(i)) nodes.push_back(node);
    ClearSelection();
    std::stable_sort(nodes.begin(), nodes.end(), [](TktTreeListNode* A, TktTreeListNode* B) {
      return A->Level() < B->Level();
    });
    // A subtree goes with its root; what this leaves finds its record gone.
    for (size_t i = nodes.size(); i-- > 1;)
      if (nodes[i]->HasAsParent(nodes[i - 1])) nodes.erase(nodes.begin() + static_cast<long>(i));
    if (IsPendingState(ds)) ds->Cancel();
    for (TktTreeListNode* node : nodes)
      if (auto* n = dynamic_cast<TktDBTreeListControlNode*>(node)) n->DeleteRecords();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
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
  TLiveToken alive(this);
  // The control fires OnKeyDown itself; taken out meanwhile, the inherited
  // handling does not fire it a second time.
  const TKeyEvent handler = OnKeyDown;
  BeginSelection();
  OnKeyDown = nullptr;
  try {
    if (handler) handler(this, Key, Shift);
    if (alive) DataSetKeyDown(Key, Shift);
  } catch (...) {
    if (alive) {
      OnKeyDown = handler;
      EndSelection();
    }
    throw;
  }
  if (!alive) return;
  OnKeyDown = handler;
  EndSelection();
}

bool TCustomktDBTreeList::IsUntouchedInsert() {
  TDataSet* ds = DataSet();
  return ds && ds->State() == dsInsert && !ds->Modified() && !dataLink_->Modified();
}

void TCustomktDBTreeList::DataSetKeyDown(WORD& Key, TShiftState Shift) {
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
      if (!ds->IsEmpty() && ds->CanModify() && ConfirmDelete()) {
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
      ClearSelection();
      ds->Insert();
      ShowEditor();
      break;
    case VK_UP:
      if (!IsPendingState(ds)) break;
      if (IsUntouchedInsert() && ds->Eof()) {
        // An appended record nobody typed into is given up.
        ds->Cancel();
        SetFocusedAbsoluteIndex(GetDisplayedCount() - 1);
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
  inherited();
}

}  // namespace kt
