// The dataset-bound tree list's drag and drop of its own nodes: where a drop
// attaches them, and the drop itself, which moves the records to another
// parent (writing the parent field) or, with Ctrl, copies them with their
// whole subtrees under new keys.
#include <algorithm>
#include <set>

#include "ktDBTreeList.h"

namespace kt {

namespace {

bool DropCtrlDown() {
  TktAsyncKeyStateFunction f = AsyncKeyStateFunction();
  if (!f) f = GetAsyncKeyState;
  return f(VK_CONTROL) < 0;
}

bool SameDropKey(const Variant& A, const Variant& B) {
  return TktTreeListVariantCompare(A, B) == 0;
}

// Restores a dataset's controls on every path.
class TDropControlsDisabled {
 public:
  explicit TDropControlsDisabled(TDataSet* DataSet) : ds_(DataSet) { ds_->DisableControls(); }
  ~TDropControlsDisabled() { ds_->EnableControls(); }
  TDropControlsDisabled(const TDropControlsDisabled&) = delete;
  TDropControlsDisabled& operator=(const TDropControlsDisabled&) = delete;

 private:
  TDataSet* ds_;
};

// The current record as a buffer of the copied fields.
std::unique_ptr<TNodeBuffer> CaptureRecord(const Variant& Key, const std::vector<TField*>& Fields) {
  auto buffer = std::make_unique<TNodeBuffer>();
  buffer->KeyValue = Key;
  buffer->FieldValues = VarArrayCreate({0, static_cast<int>(Fields.size()) - 1}, varVariant);
  for (size_t i = 0; i < Fields.size(); ++i)
    VarArrayPut(buffer->FieldValues, Fields[i]->Value(), {static_cast<int>(i)});
  return buffer;
}

// Fills Buffer with the captures of every record whose parent is its key,
// wherever the dataset's order puts them, and theirs in turn. Seen guards
// against records that name one of their descendants as parent.
void CaptureChildren(TDataSet* DataSet, TField* KeyField, TField* ParentField,
                     const AnsiString& ParentFieldName, const std::vector<TField*>& Fields,
                     TNodeBuffer& Buffer, std::set<TktNodeKey, TktNodeKeyLess>& Seen) {
  if (DataSet->Locate(ParentFieldName, Buffer.KeyValue, TLocateOptions())) {
    for (; !DataSet->Eof(); DataSet->Next()) {
      if (!SameDropKey(ParentField->Value(), Buffer.KeyValue)) continue;
      const Variant key = KeyField->Value();
      if (!Seen.insert(TktNodeKey(key)).second) continue;
      Buffer.ChildBuffers.push_back(CaptureRecord(key, Fields));
    }
  }
  for (auto& child : Buffer.ChildBuffers)
    CaptureChildren(DataSet, KeyField, ParentField, ParentFieldName, Fields, *child, Seen);
}

}  // namespace

std::vector<TktTreeListNode*> TCustomktDBTreeList::DraggedNodes() {
  std::vector<TktTreeListNode*> nodes;
  for (int i = 0; i < GetSelectedCount(); ++i)
    if (TktTreeListNode* node = GetSelectedItem(i)) nodes.push_back(node);
  if (nodes.empty() && DragNode()) nodes.push_back(DragNode());
  return nodes;
}

bool TCustomktDBTreeList::CanDropAt(int X, int Y, TktTreeListNodeAttachMode& AttachMode,
                                    TktTreeListNode*& AttachNode) {
  AttachNode = nullptr;
  AttachMode = tlamAddChild;
  TktTreeListHitInfo hit;
  GetHitInfo(TPoint(X, Y), hit);
  switch (hit.Code) {
    case htButton:
    case htImage:
    case htStateImage:
    case htCell:
    case htNodeFooter:
    case htPreview:
      AttachNode = hit.Node;
      break;
    case htIndent:
      AttachNode = hit.Node;
      AttachMode = tlamInsert;
      break;
    case htNone: {
      // The empty space under the last row: the end of the top level.
      TktTreeListDrawInfo d;
      CalcDrawInfo(d);
      if (Y >= d.rows.Top) {
        AttachNode = GetFirstNode();
        AttachMode = tlamAdd;
      }
      break;
    }
    default:
      return false;
  }
  // Nothing to attach to is refused, for copies as well as for moves.
  if (!AttachNode) return false;
  const bool copy = IsAutoDragDropCopy() && DropCtrlDown();
  for (TktTreeListNode* node : DraggedNodes())
    if (!copy && !node->CanMove(AttachNode, AttachMode)) return false;
  return true;
}

bool TCustomktDBTreeList::CanDropAt(int X, int Y) {
  TktTreeListNodeAttachMode mode;
  TktTreeListNode* node;
  return CanDropAt(X, Y, mode, node);
}

void TCustomktDBTreeList::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TLiveToken alive(this);
  const bool accept = IsAutoDragDrop() && Source == this && CanDropAt(X, Y);
  Accept = accept;
  TCustomktDBTreeListControl::DragOver(Source, X, Y, State, Accept);
  if (alive && !OnDragOver) Accept = accept;
}

void TCustomktDBTreeList::DragDrop(TObject* Source, int X, int Y) {
  TLiveToken alive(this);
  if (IsAutoDragDrop()) DropNodes(Source, X, Y);
  // The application's OnDragDrop comes last, whatever the drop did.
  if (alive) TCustomktDBTreeListControl::DragDrop(Source, X, Y);
}

void TCustomktDBTreeList::DropNodes(TObject* Source, int X, int Y) {
  bool isCopy = IsAutoDragDropCopy() && DropCtrlDown();
  TktTreeListNodeAttachMode mode;
  TktTreeListNode* attach = nullptr;
  if (Source != this || !CanDropAt(X, Y, mode, attach)) return;
  const std::vector<TktTreeListNode*> nodes = DraggedNodes();
  // Everything the writes need is read from the nodes before the event:
  // a handler that changes the dataset may have the nodes reloaded.
  auto keyOf = [](TktTreeListNode* Node) {
    return static_cast<TktDBTreeListNode*>(Node)->KeyValue;
  };
  std::vector<Variant> moved;
  for (TktTreeListNode* node : nodes) moved.push_back(keyOf(node));
  // A copied node whose ancestor is dragged too comes with that ancestor's subtree.
  std::vector<TktTreeListNode*> tops = nodes;
  std::stable_sort(tops.begin(), tops.end(),
                   [](TktTreeListNode* A, TktTreeListNode* B) { return A->Level() < B->Level(); });
  for (size_t i = tops.size(); i-- > 1;)
    if (tops[i]->HasAsParent(tops[i - 1])) tops.erase(tops.begin() + static_cast<long>(i));
  std::vector<Variant> copied;
  for (TktTreeListNode* node : tops) copied.push_back(keyOf(node));
  auto* target = static_cast<TktDBTreeListNode*>(attach);
  const Variant p =
      mode == tlamAddChild || mode == tlamAddChildFirst ? target->KeyValue : target->ParentValue;
  bool done = false;
  if (OnMoveTo) {
    TList list;
    for (TktTreeListNode* node : nodes) list.Add(node);
    TLiveToken alive(this);
    OnMoveTo(this, target, mode, &list, isCopy, done);
    if (!alive) return;
  }
  if (done) return;
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || IsDataBindingIncomplete()) return;
  TDropControlsDisabled disabled(ds);
  if (isCopy)
    CopyNodeRecords(copied, p);
  else
    MoveNodeRecords(moved, p);
}

void TCustomktDBTreeList::MoveNodeRecords(const std::vector<Variant>& Keys, const Variant& P) {
  TDataSet* ds = DataSet();
  for (const Variant& key : Keys) {
    // A record that vanished meanwhile is skipped.
    if (!ds->Locate(KeyField(), key, TLocateOptions())) continue;
    ds->Edit();
    parentFieldObject_->SetValue(P);
    ds->Post();
  }
}

std::vector<TField*> TCustomktDBTreeList::CopiedFields() {
  std::vector<TField*> fields;
  TDataSet* ds = DataSet();
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields()->Fields(i);
    // A lookup field is copied through the field its key comes from.
    if (f->FieldKind() == fkLookup) f = ds->FindField(f->KeyFields());
    if (!f || f->FieldKind() != fkData || f == KeyFieldObject() || f == parentFieldObject_ ||
        !f->CanModify())
      continue;
    if (std::find(fields.begin(), fields.end(), f) == fields.end()) fields.push_back(f);
  }
  return fields;
}

void TCustomktDBTreeList::CopyNodeRecords(const std::vector<Variant>& Keys, const Variant& P) {
  const std::vector<TField*> fields = CopiedFields();
  if (fields.empty()) return;
  TDataSet* ds = DataSet();
  // The whole subtrees as the dataset holds them, before anything is written.
  std::vector<std::unique_ptr<TNodeBuffer>> buffers;
  for (const Variant& key : Keys) {
    if (!ds->Locate(KeyField(), key, TLocateOptions())) continue;
    buffers.push_back(CaptureRecord(key, fields));
    std::set<TktNodeKey, TktNodeKeyLess> seen{TktNodeKey(key)};
    CaptureChildren(ds, KeyFieldObject(), parentFieldObject_, ParentField(), fields,
                    *buffers.back(), seen);
  }
  int offset = 0;
  for (const auto& buffer : buffers) InsertNodeBuffer(*buffer, fields, P, offset);
}

void TCustomktDBTreeList::InsertNodeBuffer(const TNodeBuffer& Buffer,
                                           const std::vector<TField*>& Fields, const Variant& P,
                                           int& Offset) {
  TDataSet* ds = DataSet();
  ds->Insert();
  TField* key = KeyFieldObject();
  if (optionsDB_.Contains(etoAutoCalcKeyValue) && key->IsNull()) {
    // The tree is not reloaded during the drop: the offset keeps the keys
    // of one drop apart.
    Variant k;
    GetUniqueKeyValue(Variant(Offset), k);
    key->SetValue(k);
    ++Offset;
  }
  const Variant newKey = key->Value();
  parentFieldObject_->SetValue(P);
  for (size_t i = 0; i < Fields.size(); ++i)
    Fields[i]->SetValue(VarArrayGet(Buffer.FieldValues, {static_cast<int>(i)}));
  ds->Post();
  for (const auto& child : Buffer.ChildBuffers) InsertNodeBuffer(*child, Fields, newKey, Offset);
}

}  // namespace kt
