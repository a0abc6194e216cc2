// The dataset-bound tree list's drag and drop of its own nodes: where a drop
// attaches them, and the drop itself, which moves the records to another
// parent (writing the parent field) or, with Ctrl, copies them with their
// whole subtrees under new keys.
#include <algorithm>
#include <map>
#include <set>

#include "ktDBTreeList.h"

namespace kt {

namespace {

bool DropCtrlDown() {
  TktAsyncKeyStateFunction f = AsyncKeyStateFunction();
  if (!f) f = GetAsyncKeyState;
  return f(VK_CONTROL) < 0;
}

// The current record as a buffer of the copied fields.
std::unique_ptr<TNodeBuffer> CaptureRecord(const Variant& Key, const std::vector<TField*>& Fields) {
  auto buffer = std::make_unique<TNodeBuffer>();
  buffer->KeyValue = Key;
  buffer->FieldValues = VarArrayCreate({0, static_cast<int>(Fields.size()) - 1}, varVariant);
  for (size_t i = 0; i < Fields.size(); ++i)
    VarArrayPut(buffer->FieldValues, Fields[i]->Value(), {static_cast<int>(i)});
  return buffer;
}

}  // namespace

TNodeBuffer::~TNodeBuffer() {
  std::vector<std::unique_ptr<TNodeBuffer>> pending = std::move(ChildBuffers);
  while (!pending.empty()) {
    std::unique_ptr<TNodeBuffer> buffer = std::move(pending.back());
    pending.pop_back();
    for (auto& child : buffer->ChildBuffers) pending.push_back(std::move(child));
    buffer->ChildBuffers.clear();
  }  // each buffer goes without children left to free
}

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
  const TktTreeListBracket alive(this);
  const bool accept = IsAutoDragDrop() && Source == this && CanDropAt(X, Y);
  Accept = accept;
  TCustomktDBTreeListControl::DragOver(Source, X, Y, State, Accept);
  if (alive && !OnDragOver) Accept = accept;
}

void TCustomktDBTreeList::DragDrop(TObject* Source, int X, int Y) {
  const TktTreeListBracket alive(this);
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
  std::vector<TktRecordRef> moved;
  for (TktTreeListNode* node : nodes) moved.push_back(NodeRecord(node));
  // A copied node whose ancestor is dragged too comes with that ancestor's subtree.
  std::vector<std::vector<TktCopiedRecord>> copied;
  for (TktTreeListNode* node : SubtreeTops(nodes)) copied.push_back(CopiedSubtree(node));
  auto* target = static_cast<TktDBTreeListNode*>(attach);
  const Variant p =
      mode == tlamAddChild || mode == tlamAddChildFirst ? target->KeyValue : target->ParentValue;
  bool done = false;
  if (OnMoveTo) {
    TList list;
    for (TktTreeListNode* node : nodes) list.Add(node);
    const TktTreeListBracket alive(this);
    OnMoveTo(this, target, mode, &list, isCopy, done);
    if (!alive) return;
  }
  if (done) return;
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || IsDataBindingIncomplete()) return;
  TktDataSetWrites writes(ds);
  if (isCopy)
    CopyNodeRecords(std::move(copied), p);
  else
    MoveNodeRecords(std::move(moved), p);
  writes.Commit();
}

void TCustomktDBTreeList::MoveNodeRecords(std::vector<TktRecordRef> Records, const Variant& P) {
  // A record known only by a key another record shares could move the
  // wrong record: the drop writes nothing.
  if (!BookmarkRecords(Records)) {
    RefuseSharedKey(SktSharedKeyMove);
    return;
  }
  TDataSet* ds = DataSet();
  // The dataset's and the field's handlers run with each step: one that
  // freed the tree or freed or closed the dataset ends the drop.
  const TktTreeListBracket alive(this);
  for (const TktRecordRef& record : Records) {
    // A record that vanished meanwhile is skipped.
    if (!GotoRecord(record)) continue;
    if (!alive) return;
    ds->Edit();
    if (!alive || ds->State() != dsEdit) return;
    parentFieldObject_->SetValue(P);
    if (!alive || ds->State() != dsEdit) return;
    ds->Post();
    if (!alive) return;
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

std::vector<TktCopiedRecord> TCustomktDBTreeList::CopiedSubtree(TktTreeListNode* Node) {
  std::vector<TktCopiedRecord> out{{NodeRecord(Node), -1}};
  if (!ReadsShownSubtree()) return out;
  // The subtree as the tree shows it, each node before its children: a
  // record whose key another record shares keeps to the node it is shown as.
  std::vector<std::pair<TktTreeListNode*, int>> stack;  // a node, its parent's entry
  auto pushChildren = [&](TktTreeListNode* Parent, int Entry) {
    for (int i = Parent->Count(); i-- > 0;) stack.emplace_back(Parent->Items(i), Entry);
  };
  pushChildren(Node, 0);
  while (!stack.empty()) {
    const auto [node, parent] = stack.back();
    stack.pop_back();
    out.push_back({NodeRecord(node), parent});
    pushChildren(node, static_cast<int>(out.size()) - 1);
  }
  return out;
}

void TCustomktDBTreeList::CopyNodeRecords(std::vector<std::vector<TktCopiedRecord>> Subtrees,
                                          const Variant& P) {
  const std::vector<TField*> fields = CopiedFields();
  if (fields.empty()) return;
  // The dataset's handlers run as it moves and writes: one that freed the
  // tree or freed or closed the dataset ends the drop.
  const TktTreeListBracket alive(this);
  // Else the subtrees are read as the dataset holds them, before anything is
  // written: each record goes under the last entry with its parent key on
  // the way down, whatever the depth.
  if (!ReadsShownSubtree()) {
    for (std::vector<TktCopiedRecord>& subtree : Subtrees) {
      std::map<TktNodeKey, int, TktNodeKeyLess> byKey{{TktNodeKey(subtree[0].Record.Key), 0}};
      for (const TktRecordRef& below : SubtreeRecords(subtree[0].Record.Key)) {
        if (!alive) return;
        if (!GotoRecord(below)) continue;
        if (!alive) return;
        auto parent = byKey.find(TktNodeKey(parentFieldObject_->Value()));
        if (parent == byKey.end()) continue;
        subtree.push_back({below, parent->second});
        byKey[TktNodeKey(below.Key)] = static_cast<int>(subtree.size()) - 1;
      }
    }
  }
  // A record found by a key another record shares would copy the other
  // record's data: nothing is copied.
  std::vector<TktRecordRef> all;
  for (const auto& subtree : Subtrees)
    for (const TktCopiedRecord& copied : subtree) all.push_back(copied.Record);
  if (!BookmarkRecords(all)) {
    RefuseSharedKey(SktSharedKeyCopy);
    return;
  }
  auto bookmarked = all.begin();
  for (auto& subtree : Subtrees)
    for (TktCopiedRecord& copied : subtree) copied.Record = *bookmarked++;
  std::vector<std::unique_ptr<TNodeBuffer>> buffers;
  for (const auto& subtree : Subtrees) {
    if (!alive) return;
    if (!GotoRecord(subtree[0].Record)) continue;
    if (!alive) return;
    buffers.push_back(CaptureRecord(subtree[0].Record.Key, fields));
    std::vector<TNodeBuffer*> captured{buffers.back().get()};
    for (size_t i = 1; i < subtree.size(); ++i) {
      TNodeBuffer* parent = captured[static_cast<size_t>(subtree[i].Parent)];
      // A record that vanished meanwhile is left out with its subtree.
      if (!parent || !GotoRecord(subtree[i].Record)) {
        captured.push_back(nullptr);
        continue;
      }
      if (!alive) return;
      parent->ChildBuffers.push_back(CaptureRecord(subtree[i].Record.Key, fields));
      captured.push_back(parent->ChildBuffers.back().get());
    }
  }
  // The keys the tree makes come from the largest key, looked for once.
  struct TLargestKeyHold {
    explicit TLargestKeyHold(TCustomktDBTreeList* ATree) : tree(ATree), alive(ATree) {
      tree->holdLargestKey_ = true;
    }
    ~TLargestKeyHold() {
      if (!alive) return;
      tree->holdLargestKey_ = tree->largestKeyKnown_ = false;
      tree->largestKey_ = Null();
    }
    TCustomktDBTreeList* tree;
    TLiveToken alive;
  } hold(this);
  int offset = 0;
  for (const auto& buffer : buffers) {
    InsertNodeBuffer(*buffer, fields, P, offset);
    if (!alive) return;
  }
}

void TCustomktDBTreeList::InsertNodeBuffer(const TNodeBuffer& Buffer,
                                           const std::vector<TField*>& Fields, const Variant& P,
                                           int& Offset) {
  TDataSet* ds = DataSet();
  TField* key = KeyFieldObject();
  const TktTreeListBracket alive(this);
  // Every step below reaches handlers: the dataset's, the fields' and the
  // tree's own OnGetUniqueKeyValue. One that freed the tree, or freed or
  // closed the dataset (its fields go with it), ends the copy before the
  // dataset or a field of it is touched again.
  const auto appending = [&] { return alive && ds->State() == dsInsert; };
  // Each buffer, then its children under its new key, depth first.
  std::vector<std::pair<const TNodeBuffer*, Variant>> stack{{&Buffer, P}};
  while (!stack.empty()) {
    const auto [buffer, parent] = stack.back();
    stack.pop_back();
    // Appended: an insert before the current record would move every record
    // after it in the dataset, for each copy.
    ds->Append();
    if (!appending()) return;
    if (optionsDB_.Contains(etoAutoCalcKeyValue) && key->IsNull()) {
      // The tree is not reloaded during the drop: the offset keeps the keys
      // of one drop apart.
      Variant k;
      GetUniqueKeyValue(Variant(Offset), k);
      if (!appending()) return;
      key->SetValue(k);
      if (!appending()) return;
      ++Offset;
    }
    const Variant newKey = key->Value();
    parentFieldObject_->SetValue(parent);
    for (size_t i = 0; i < Fields.size(); ++i) {
      if (!appending()) return;
      Fields[i]->SetValue(VarArrayGet(buffer->FieldValues, {static_cast<int>(i)}));
    }
    if (!appending()) return;
    ds->Post();
    if (!alive) return;
    for (auto it = buffer->ChildBuffers.rbegin(); it != buffer->ChildBuffers.rend(); ++it)
      stack.emplace_back(it->get(), newKey);
  }
}

}  // namespace kt
