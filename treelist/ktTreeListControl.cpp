// The column-aware tree list: its answers to the base's band and column
// questions, the text nodes, the header layout caches, the row
// normalisation, sorting by column clicks, best fit and the in-place editors
// its columns name.
#include <algorithm>
#include <map>
#include <set>

#include "ktTreeListColumns.h"

namespace kt {

namespace {

// Runs Work inside the tree list's update bracket.
template <class F>
void InControlUpdate(TCustomktTreeList* Tree, F Work) {
  // The bracket is a local object, so the update ends when this function returns, also when Work
  // throws.
  const TktTreeListBracket update(Tree, TktTreeListBracket::bkUpdate);
  Work();
}

// Gives null for a null node and for a node of another class, so callers must test the result
// before they touch texts or image indexes.
TktTreeListTextNode* TextNode(TktTreeListNode* Node) {
  return dynamic_cast<TktTreeListTextNode*>(Node);
}

}  // namespace

// --- construction and the column list ------------------------------------------------------------

TCustomktTreeListControl::TCustomktTreeListControl(TComponent* AOwner) : TCustomktTreeList(AOwner) {
  // The first band exists before the collection reports to the control.
  bands_ = Create<TktTreeListBands>(nullptr, &TktTreeListBand::StaticClass());
  bands_->Add();
  bands_->treeList_ = this;
}

// After BeforeDestruction has run, bands_ is already null here, so the collection is not released
// twice.
TCustomktTreeListControl::~TCustomktTreeListControl() { FreeObj(bands_); }

// The layout is saved first, while columns and bands still exist. Columns go before the bands,
// because column queries read bands_.
void TCustomktTreeListControl::BeforeDestruction() {
  SaveLayout();
  TCustomktTreeList::BeforeDestruction();
  // The caches hold indexes into the band and column lists, so they are dropped before those lists
  // shrink.
  ClearVisibleNodeLists();
  sortedColumns_.clear();
  DestroyColumns();
  // Editors are owned components; forget them before the owner frees them.
  editors_.clear();
  FreeObj(bands_);
  // The band queries test this pointer, so a late call gets 0, -1 or an empty answer instead of
  // reading the freed collection.
  bands_ = nullptr;
}

// Works from the back of the list until it is empty. While the control is being destroyed each
// entry is popped by hand; otherwise the column takes itself out and the change is reported as for
// any removal.
void TCustomktTreeListControl::DestroyColumns() {
  while (!columns_.empty()) {
    TktTreeListColumn* c = columns_.back();
    if (IsDestroying()) {
      // The nodes go with the control: only the links are cut.
      columns_.pop_back();
      // The link is cut before the free, so the dying column no longer points at the control.
      c->treeList_ = nullptr;
      FreeObj(c);
    } else {
      FreeObj(c);  // leaves the list through RemoveColumn
      // Compares the pointer value alone, without reading the freed column. If the entry is still
      // last it is popped here, which keeps the loop from freeing the same column twice or running
      // forever.
      if (!columns_.empty() && columns_.back() == c) columns_.pop_back();
    }
  }
}

// An index outside the list, -1 included, gives null. The column queries below lean on this and do
// no range check of their own.
TktTreeListColumn* TCustomktTreeListControl::Columns(int Index) const {
  return Index >= 0 && Index < ColumnCount() ? columns_[static_cast<size_t>(Index)] : nullptr;
}

int TCustomktTreeListControl::IndexOfColumn(const TktTreeListColumn* Column) const {
  auto it = std::find(columns_.begin(), columns_.end(), Column);
  return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin());
}

// The comparison ignores case, and the first match in list order wins.
TktTreeListColumn* TCustomktTreeListControl::ColumnByName(const AnsiString& Name) const {
  for (TktTreeListColumn* c : columns_)
    if (SameText(c->Name(), Name)) return c;
  return nullptr;
}

// Unlike CreateColumnEx, this path gives the column no name and does not call AddColumn itself;
// joining the list is left to SetParentComponent.
TktTreeListColumn* TCustomktTreeListControl::CreateColumn() {
  auto* column = Create<TktTreeListColumn>(Owner());
  column->SetParentComponent(this);
  return column;
}

// Makes a column of the given class, names it after the control and adds it to the list. An
// unnamed control leaves its new columns unnamed too.
TktTreeListColumn* TCustomktTreeListControl::CreateColumnEx(TComponentClass ColumnClass,
                                                            TComponent* AOwner) {
  TComponent* made = ColumnClass->Create(AOwner);
  auto* column = dynamic_cast<TktTreeListColumn*>(made);
  if (!column) {
    // The object of the wrong class is freed before the throw, since no caller would get a pointer
    // to it.
    FreeObj(made);
    throw EInvalidktTreeListOperation("Not a tree list column class");
  }
  if (!Name().empty()) {
    TComponent* namespaceOwner = AOwner ? AOwner : nullptr;
    // Counting starts one past the present number of columns. A control named Tree with two
    // columns tries TreeColumn3 first, then TreeColumn4 if that is taken, and so on until a name
    // is free.
    for (int n = ColumnCount() + 1;; ++n) {
      AnsiString name = Name() + "Column" + IntToStr(n);
      bool taken = ColumnByName(name) != nullptr;
      // Component names must be unique within one owner, so the owner's other components count as
      // well as this list's columns.
      if (!taken && namespaceOwner) taken = namespaceOwner->FindComponent(name) != nullptr;
      if (!taken) {
        column->SetName(name);
        break;
      }
    }
  }
  // The column joins the list after it is named, so an OnColumnsChanged handler already sees the
  // final name.
  AddColumn(column);
  return column;
}

// Replaces all columns with copies of the source's columns, in the same order and inside one
// update.
void TCustomktTreeListControl::AssignColumns(TCustomktTreeListControl* Source) {
  InControlUpdate(this, [&] {
    // Read before DestroyColumns, because the first old column is what tells who owned the list.
    // With no columns the control itself becomes the owner.
    TComponent* owner = ColumnCount() ? Columns(0)->Owner() : this;
    DestroyColumns();
    for (int i = 0; i < Source->ColumnCount(); ++i) {
      TktTreeListColumn* s = Source->Columns(i);
      // The class comes from the source column, so a derived column class is kept in the copy.
      TktTreeListColumn* c = CreateColumnEx(static_cast<TComponentClass>(s->ClassType()), owner);
      c->Assign(s);
      // The copy already has a generated name. It takes the source's name only if its owner has no
      // component called that, so copies under the same owner as the source keep their generated
      // names.
      if (!s->Name().empty() && !(owner && owner->FindComponent(s->Name()))) c->SetName(s->Name());
    }
  });
}

// A column already in the list is ignored, so it cannot appear twice. The back link is set before
// ColumnsChanged, which lets handlers reach the control through the new column.
void TCustomktTreeListControl::AddColumn(TktTreeListColumn* Column) {
  if (IndexOfColumn(Column) >= 0) return;
  columns_.push_back(Column);
  Column->treeList_ = this;
  ColumnsChanged(nullptr);
}

// Takes the column out of both lists and cuts its link, but does not free it. A column that is not
// in the list is left alone.
void TCustomktTreeListControl::RemoveColumn(TktTreeListColumn* Column) {
  auto it = std::find(columns_.begin(), columns_.end(), Column);
  if (it == columns_.end()) return;
  // A path that holds the column, or reads the columns by index, stops.
  NoteLost();
  // An open editor is bound to a column's events and index: it closes
  // without storing its text.
  if (TktInplaceEdit* editor = InplaceEditor(); editor && State() == tsEditing && !IsDestroying()) {
    // Both handlers are cleared before CloseEditor, so closing cannot raise them for a column that
    // is about to leave.
    editor->OnChange = nullptr;
    editor->OnValidate = nullptr;
    editor->SetModified(false);
    CloseEditor();
  }
  Column->treeList_ = nullptr;
  columns_.erase(it);
  // The sort list holds plain pointers, so an entry left here would dangle once the column is
  // freed.
  sortedColumns_.erase(std::remove(sortedColumns_.begin(), sortedColumns_.end(), Column),
                       sortedColumns_.end());
  if (!IsDestroying()) ColumnsChanged(nullptr);
}

// ToIndex is the final position, counted after the entry has been taken out: moving 0 to 2 in A B
// C D gives B C A D. Both indexes must be valid, as nothing checks them, and neither the node
// texts nor the layout are touched here.
void TCustomktTreeListControl::MoveColumnEntry(int FromIndex, int ToIndex) {
  TktTreeListColumn* c = columns_[static_cast<size_t>(FromIndex)];
  columns_.erase(columns_.begin() + FromIndex);
  columns_.insert(columns_.begin() + ToIndex, c);
}

// Reports only columns owned by Root. Proc runs while columns_ is being walked, so it must not add
// or remove columns.
void TCustomktTreeListControl::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (TktTreeListColumn* c : columns_)
    if (c->Owner() == Root) Proc(c);
}

void TCustomktTreeListControl::SetChildOrder(TComponent* Child, int Order) {
  if (auto* c = dynamic_cast<TktTreeListColumn*>(Child)) c->SetIndex(Order);
}

void TCustomktTreeListControl::SetBands(TktTreeListBands* Value) { bands_->Assign(Value); }

// ColumnsChanged does nothing while loading, so the rows and the sort list are put right once
// here, when all columns are present. The saved layout is applied last and so acts on columns that
// are already consistent.
void TCustomktTreeListControl::Loaded() {
  TCustomktTreeList::Loaded();
  NormalizeColumnRows();
  RebuildSortedColumns();
  LoadLayout();
}

// The form's name is kept as a copy. A null parent, as on removal from the form, leaves the last
// known name in place.
void TCustomktTreeListControl::SetParent(TWinControl* AParent) {
  TCustomktTreeList::SetParent(AParent);
  if (TCustomForm* form = AParent ? GetParentForm(this) : nullptr) parentFormName_ = form->Name();
}

void TCustomktTreeListControl::WndProc(TMessage& Message) {
  if (Message.Msg == CM_FONTCHANGED) {
    TCustomktTreeList::WndProc(Message);
    // Columns without a font of their own follow the control's on next read.
    InControlUpdate(this, [&] {
      for (TktTreeListColumn* c : columns_) c->Font();
    });
    return;
  }
  // Column display widths are cached, so they are dropped before the base handles the new size and
  // may ask for them.
  if (Message.Msg == WM_SIZE) ClearHeaderCache();
  TCustomktTreeList::WndProc(Message);
}

// --- node data ----------------------------------------------------------------------------------

TktTreeListNode* TCustomktTreeListControl::CreateNode() {
  // Nodes made here pass the TextNode cast. The accessors below still cope with nodes of another
  // class.
  return Create<TktTreeListTextNode>(this);
}

// The stored index, or -1 for a node that is not a text node, is the starting value. The handler
// may replace it for this call, and its answer is not stored in the node.
int TCustomktTreeListControl::GetNodeImageIndex(TktTreeListNode* Node) {
  TktTreeListTextNode* n = TextNode(Node);
  int index = n ? n->ImageIndex : -1;
  if (OnGetImageIndex) OnGetImageIndex(this, Node, index);
  return index;
}

int TCustomktTreeListControl::GetNodeSelectedIndex(TktTreeListNode* Node) {
  TktTreeListTextNode* n = TextNode(Node);
  int index = n ? n->SelectedIndex : -1;
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node, index);
  return index;
}

int TCustomktTreeListControl::GetNodeStateIndex(TktTreeListNode* Node) {
  TktTreeListTextNode* n = TextNode(Node);
  int index = n ? n->StateIndex : -1;
  if (OnGetStateIndex) OnGetStateIndex(this, Node, index);
  return index;
}

// Compares with the stored index, not with what OnGetImageIndex might answer, and repaints only on
// a real change.
void TCustomktTreeListControl::SetNodeImageIndex(TktTreeListNode* Node, int Value) {
  TktTreeListTextNode* n = TextNode(Node);
  if (!n || n->ImageIndex == Value) return;
  n->ImageIndex = Value;
  InvalidateNode(Node, false);
}

void TCustomktTreeListControl::SetNodeSelectedIndex(TktTreeListNode* Node, int Value) {
  TktTreeListTextNode* n = TextNode(Node);
  if (!n || n->SelectedIndex == Value) return;
  n->SelectedIndex = Value;
  InvalidateNode(Node, false);
}

void TCustomktTreeListControl::SetNodeStateIndex(TktTreeListNode* Node, int Value) {
  TktTreeListTextNode* n = TextNode(Node);
  if (!n || n->StateIndex == Value) return;
  n->StateIndex = Value;
  InvalidateNode(Node, false);
}

AnsiString TCustomktTreeListControl::GetNodeString(TktTreeListNode* Node, int Column) {
  TktTreeListTextNode* n = TextNode(Node);
  if (!n || Column < 0) return AnsiString();
  return AnsiString(n->Strings[static_cast<size_t>(Column)]);
}

// Stores the text without asking for a repaint; SetNodeValue adds that. A negative column or a
// node of another class is ignored.
void TCustomktTreeListControl::SetNodeString(TktTreeListNode* Node, int Column,
                                             const AnsiString& Value) {
  TktTreeListTextNode* n = TextNode(Node);
  if (!n || Column < 0) return;
  // A text read again as it was is no change: its node's block stays.
  if (static_cast<size_t>(Column) < n->Strings.size() &&
      n->Strings[static_cast<size_t>(Column)] == std::string_view(Value))
    return;
  // Counted after the equality test, so writing the same text again does not count as a write.
  CountNodeTextWrite();
  n->Strings.Set(static_cast<size_t>(Column), Value);
}

Variant TCustomktTreeListControl::GetNodeValue(TktTreeListNode* Node, int Column) {
  return Variant(GetNodeString(Node, Column));
}

// Null and empty variants are stored as an empty text. The node is invalidated even if its text
// stayed the same, but not while the control is locked.
void TCustomktTreeListControl::SetNodeValue(TktTreeListNode* Node, int Column,
                                            const Variant& Value) {
  SetNodeString(Node, Column,
                VarIsNull(Value) || VarIsEmpty(Value) ? AnsiString() : VarToStr(Value));
  if (!Locked()) InvalidateNode(Node, false);
}

template <class F>
void TCustomktTreeListControl::ForEachTextNode(F Visit) {
  // An explicit stack replaces recursion, so deep trees do not use up the call stack. Nodes come
  // in no useful order, and children are read after Visit returns, so Visit must not free its
  // node.
  std::vector<TktTreeListNode*> stack;
  for (int i = 0; i < Count(); ++i) stack.push_back(Items(i));
  // Nodes in the pending list are walked as well, so their texts stay in step with the columns
  // like those of the nodes in the tree.
  for (TObject* pending : PendingObjects())
    if (auto* node = dynamic_cast<TktTreeListNode*>(pending)) stack.push_back(node);
  while (!stack.empty()) {
    TktTreeListNode* node = stack.back();
    stack.pop_back();
    if (TktTreeListTextNode* n = TextNode(node)) Visit(n);
    for (int i = 0; i < node->Count(); ++i) stack.push_back(node->Items(i));
  }
}

// Moves one column's text in every text node, pending nodes included. Negative or equal indexes
// change nothing, and the sorted order is given up before the first text moves.
void TCustomktTreeListControl::MoveColumnData(int FromIndex, int ToIndex) {
  if (FromIndex < 0 || ToIndex < 0 || FromIndex == ToIndex) return;
  SortedOrderLost();
  // The text list must reach the higher of the two indexes: moving 1 to 4 needs 5 entries, even in
  // nodes that hold fewer texts.
  const size_t need = static_cast<size_t>(std::max(FromIndex, ToIndex)) + 1;
  ForEachTextNode([&](TktTreeListTextNode* n) {
    n->Strings.Move(static_cast<size_t>(FromIndex), static_cast<size_t>(ToIndex), need);
  });
}

// Erases the column's text in Node and all its descendants, not in the rest of the tree.
void TCustomktTreeListControl::DeleteNodeColumnData(TktTreeListNode* Node, int Column) {
  if (!Node || Column < 0) return;
  SortedOrderLost();
  std::vector<TktTreeListNode*> stack{Node};
  while (!stack.empty()) {
    TktTreeListNode* node = stack.back();
    stack.pop_back();
    if (TktTreeListTextNode* n = TextNode(node)) n->Strings.Erase(static_cast<size_t>(Column));
    for (int i = 0; i < node->Count(); ++i) stack.push_back(node->Items(i));
  }
}

// --- bands --------------------------------------------------------------------------------------

TktTreeListBand* TCustomktTreeListControl::VisibleBand(int Position) const {
  if (!bands_) return nullptr;
  // With bands 0 to 2 and band 1 hidden, bandPositions_ is 0, 2, so position 1 gives band 2.
  // Before the cache is built, or when it has no entry, the collection is asked instead.
  if (!bandPositions_.empty() && cachesBuilt_) {
    if (Position < 0 || Position >= static_cast<int>(bandPositions_.size())) return nullptr;
    return bands_->Items(bandPositions_[static_cast<size_t>(Position)]);
  }
  return bands_->GetVisibleItem(Position);
}

// The null tests matter during destruction, after BeforeDestruction has freed the collection.
int TCustomktTreeListControl::GetBandCount() { return bands_ ? bands_->Count() : 0; }
int TCustomktTreeListControl::GetVisibleBandCount() {
  return bands_ ? bands_->GetVisibleCount() : 0;
}

// The GetBand queries take an index into the whole collection, while the GetVisibleBand queries
// further down take a position among the visible bands. The two differ as soon as a band is
// hidden.
TAlignment TCustomktTreeListControl::GetBandAlignment(int Band) {
  return Band >= 0 && Band < GetBandCount() ? bands_->Items(Band)->Alignment() : taCenter;
}
AnsiString TCustomktTreeListControl::GetBandCaption(int Band) {
  return Band >= 0 && Band < GetBandCount() ? bands_->Items(Band)->Caption() : AnsiString();
}
int TCustomktTreeListControl::GetBandWidth(int Band) {
  return Band >= 0 && Band < GetBandCount() ? bands_->Items(Band)->Width() : 0;
}
TAlignment TCustomktTreeListControl::GetVisibleBandAlignment(int Band) {
  TktTreeListBand* b = VisibleBand(Band);
  return b ? b->Alignment() : taCenter;
}
AnsiString TCustomktTreeListControl::GetVisibleBandCaption(int Band) {
  TktTreeListBand* b = VisibleBand(Band);
  return b ? b->Caption() : AnsiString();
}
int TCustomktTreeListControl::GetVisibleBandWidth(int Band) {
  TktTreeListBand* b = VisibleBand(Band);
  return b ? b->Width() : 0;
}
int TCustomktTreeListControl::GetVisibleBandMinWidth(int Band) {
  TktTreeListBand* b = VisibleBand(Band);
  return b ? b->MinWidth() : 0;
}
// Converts a visible position to a collection index, and GetBandVisibleIndex goes the other way.
// Both answer -1 once the bands are gone.
int TCustomktTreeListControl::GetBandAbsoluteIndex(int VisibleIndex) {
  return bands_ ? bands_->GetAbsoluteIndex(VisibleIndex) : -1;
}
int TCustomktTreeListControl::GetBandVisibleIndex(int Band) {
  return bands_ ? bands_->GetVisibleIndex(Band) : -1;
}
bool TCustomktTreeListControl::GetVisibleBandOnlyOwnColumns(int Band) {
  TktTreeListBand* b = VisibleBand(Band);
  return b && b->OnlyOwnColumns();
}
// Only the first visible band can count as fixed left, so the result is 0 or -1.
int TCustomktTreeListControl::GetFixedLeftBandIndex() {
  TktTreeListBand* b = VisibleBand(0);
  return b && b->Fixed() == bfLeft ? 0 : -1;
}
// Only the last visible band can count as fixed right. The result is its visible position, not its
// collection index.
int TCustomktTreeListControl::GetFixedRightBandIndex() {
  const int last = GetVisibleBandCount() - 1;
  TktTreeListBand* b = VisibleBand(last);
  return b && b->Fixed() == bfRight ? last : -1;
}
bool TCustomktTreeListControl::CanBandSizing(int Band) {
  TktTreeListBand* b = VisibleBand(Band);
  return TCustomktTreeList::CanBandSizing(Band) && b && b->Sizing();
}
bool TCustomktTreeListControl::IsBandHeaderWidth() {
  return defaultLayout_ || TCustomktTreeList::IsBandHeaderWidth();
}

// --- columns ------------------------------------------------------------------------------------

#define KT_COLUMN_OR(Default)             \
  TktTreeListColumn* c = Columns(Column); \
  if (!c) return Default

// The macro declares c and returns the given default when Column names no entry, so these queries
// accept any index.
TAlignment TCustomktTreeListControl::GetColumnHeaderAlignment(int Column) {
  KT_COLUMN_OR(taLeftJustify);
  return c->HeaderAlignment();
}
// A column stores its band as a collection index, while the base works with visible positions,
// hence the conversion.
int TCustomktTreeListControl::GetColumnBandIndex(int Column) {
  KT_COLUMN_OR(-1);
  return bands_ ? bands_->GetVisibleIndex(c->BandIndex()) : -1;
}
int TCustomktTreeListControl::GetColumnRowIndex(int Column) {
  KT_COLUMN_OR(0);
  return c->RowIndex();
}
int TCustomktTreeListControl::GetColumnColIndex(int Column) {
  KT_COLUMN_OR(0);
  return c->ColIndex();
}
TBitmap* TCustomktTreeListControl::GetColumnHeaderGlyph(int Column) {
  KT_COLUMN_OR(nullptr);
  return c->HasHeaderGlyph() ? c->HeaderGlyph() : nullptr;
}
int TCustomktTreeListControl::GetColumnHeaderMaxLineCount(int Column) {
  KT_COLUMN_OR(1);
  return c->HeaderMaxLineCount();
}
AnsiString TCustomktTreeListControl::GetColumnCaption(int Column) {
  KT_COLUMN_OR(AnsiString());
  return c->Caption();
}
// A column with its caption disabled shows an empty header, but GetColumnCaption still returns the
// text.
AnsiString TCustomktTreeListControl::GetColumnHeaderCaption(int Column) {
  KT_COLUMN_OR(AnsiString());
  return c->DisableCaption() ? AnsiString() : c->Caption();
}
int TCustomktTreeListControl::GetColumnWidth(int Column) {
  KT_COLUMN_OR(0);
  return c->Width();
}
TColor TCustomktTreeListControl::GetColumnColor(int Column) {
  KT_COLUMN_OR(Color());
  return c->Color();
}
TFont* TCustomktTreeListControl::GetColumnFont(int Column) {
  KT_COLUMN_OR(Font());
  return c->Font();
}
TAlignment TCustomktTreeListControl::GetColumnAlignment(int Column) {
  KT_COLUMN_OR(taLeftJustify);
  return c->Alignment();
}
bool TCustomktTreeListControl::GetColumnTabStop(int Column) {
  KT_COLUMN_OR(true);
  return c->TabStop();
}
bool TCustomktTreeListControl::GetColumnDisableCustomizing(int Column) {
  KT_COLUMN_OR(false);
  return c->DisableCustomizing();
}
int TCustomktTreeListControl::GetColumnMinWidth(int Column) {
  KT_COLUMN_OR(0);
  // A column that may not be sized cannot shrink either.
  return c->Sizing() ? c->MinWidth() : c->Width();
}
bool TCustomktTreeListControl::HasColumnFont(int Column) {
  KT_COLUMN_OR(false);
  return c->IsFontStored();
}
bool TCustomktTreeListControl::HasColumnHeaderGlyph(int Column) {
  KT_COLUMN_OR(false);
  return c->HasHeaderGlyph();
}
// The handler can change the state reported to the base for this call. The sort code below reads
// the column's own Sorted and is not affected.
TktTreeListColumnSort TCustomktTreeListControl::GetColumnSorted(int Column) {
  KT_COLUMN_OR(csNone);
  TktTreeListColumnSort sorted = c->Sorted();
  if (OnGetSortState) OnGetSortState(this, c, sorted);
  return sorted;
}
int TCustomktTreeListControl::GetColumnHeaderState(int Column) {
  KT_COLUMN_OR(0);
  return c->HeaderButtonDisabled() ? 0 : TCustomktTreeList::GetColumnHeaderState(Column);
}
int TCustomktTreeListControl::GetColumnLineHeight(TCanvas* Canvas, int Column) {
  const int base = TCustomktTreeList::GetColumnLineHeight(Canvas, Column);
  KT_COLUMN_OR(base);
  return std::max(base, c->GetMinLineHeight(Canvas));
}
bool TCustomktTreeListControl::CanColumnSizing(int Column) {
  KT_COLUMN_OR(false);
  return TCustomktTreeList::CanColumnSizing(Column) && c->Sizing();
}
// Without a handler no footer cell exists, because the answer starts as false and the base is not
// asked.
bool TCustomktTreeListControl::IsExistFooterCell(int Column) {
  bool exist = false;
  if (OnIsExistFooterCell) OnIsExistFooterCell(this, Columns(Column), exist);
  return exist;
}

#undef KT_COLUMN_OR

AnsiString TCustomktTreeListControl::GetCellText(TktTreeListNode* Node, int Column) {
  return GetNodeString(Node, Column);
}

AnsiString TCustomktTreeListControl::GetNodeDragText(TktTreeListNode* Node, int Column) {
  AnsiString text = TCustomktTreeList::GetNodeDragText(Node, Column);
  if (OnGetNodeDragText) OnGetNodeDragText(this, Node, Columns(Column), text);
  return text;
}

// Either side can allow hot tracking: the base's yes is enough, and otherwise the column is asked.
bool TCustomktTreeListControl::CanHotTrack(const TktTreeListHitInfo& Hit, int Column) {
  if (TCustomktTreeList::CanHotTrack(Hit, Column)) return true;
  TktTreeListColumn* c = Columns(Column);
  return c && c->CanHotTrack();
}

// Here both must agree: the column can refuse what the base allows but not add to it. With no
// column at that index the base's yes stands.
bool TCustomktTreeListControl::GetHeaderButtonHit(const TktTreeListHitInfo& Hit, int Column) {
  if (!TCustomktTreeList::GetHeaderButtonHit(Hit, Column)) return false;
  TktTreeListColumn* c = Columns(Column);
  return !c || c->CanHeaderButton();
}

void TCustomktTreeListControl::DoHotTrackNode(const TktTreeListHotTrackInfo& Info,
                                              TCursor& Cursor) {
  if (Info.Node)
    if (TktTreeListColumn* c = Columns(Info.Column)) c->HotTrackNode(Info.Node, Cursor);
  TCustomktTreeList::DoHotTrackNode(Info, Cursor);
}

bool TCustomktTreeListControl::IsColumnVisible(int Column) { return IsColumnShown(Column); }

// A column is shown when it is visible itself and its band exists and is visible. This reads the
// columns and bands directly, not the caches, so it can be used while the caches are being built.
bool TCustomktTreeListControl::IsColumnShown(int Column) const {
  TktTreeListColumn* c = Columns(Column);
  if (!c || !c->Visible() || c->BandIndex() < 0 || !bands_ || bands_->Count() == 0) return false;
  return c->BandIndex() < bands_->Count() && bands_->Items(c->BandIndex())->Visible();
}

// --- the header layout caches -------------------------------------------------------------------

std::vector<int> TCustomktTreeListControl::ScanRow(int Band, int Row) {
  std::vector<int> result;
  // Band is a visible position and must become a collection index to compare with BandIndex. This
  // slower scan answers when the caches cannot be used, and it lists columns in ascending index
  // order.
  const int band = GetBandAbsoluteIndex(Band);
  if (band < 0 || Row < 0) return result;
  for (int i = 0; i < ColumnCount(); ++i) {
    TktTreeListColumn* c = columns_[static_cast<size_t>(i)];
    if (IsColumnShown(i) && c->BandIndex() == band && c->RowIndex() == Row) result.push_back(i);
  }
  return result;
}

// Builds the three header caches from the present state of bands and columns. A call that arrives
// while a build is running returns at once, so the build cannot nest.
void TCustomktTreeListControl::RebuildHeaderLayout() {
  if (!bands_ || cachesBuilding_) return;
  cachesBuilding_ = true;
  try {
    bandPositions_.clear();
    // The two band lists are inverses of each other. With bands 0 to 2 and band 1 hidden,
    // bandPositions_ becomes 0, 2 and bandVisibleIndexes_ becomes 0, -1, 1.
    bandVisibleIndexes_.assign(static_cast<size_t>(bands_->Count()), -1);
    for (int b = 0; b < bands_->Count(); ++b) {
      if (!bands_->Items(b)->Visible()) continue;
      bandVisibleIndexes_[static_cast<size_t>(b)] = static_cast<int>(bandPositions_.size());
      bandPositions_.push_back(b);
    }
    struct Record {
      int band, row, column;
    };
    std::vector<Record> records;
    for (int i = 0; i < ColumnCount(); ++i) {
      const int band = columns_[static_cast<size_t>(i)]->BandIndex();
      if (IsColumnShown(i) && band >= 0 && band < static_cast<int>(bandVisibleIndexes_.size()) &&
          bandVisibleIndexes_[static_cast<size_t>(band)] >= 0)
        records.push_back({band, columns_[static_cast<size_t>(i)]->RowIndex(), i});
    }
    // The grouping below needs equal bands and rows side by side. Breaking ties by column index
    // keeps list order within a row and leaves no two records equal.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
      if (a.band != b.band) return a.band < b.band;
      if (a.row != b.row) return a.row < b.row;
      return a.column < b.column;
    });
    headerRows_.clear();
    // The loop has no step of its own: the inner loops advance i past each group. One outer turn
    // handles one band.
    for (size_t i = 0; i < records.size();) {
      const int band = records[i].band;
      // headerRows_ is indexed by visible position, so visible bands without columns get an empty
      // entry first. Such bands after the last band with columns get no entry, which is why
      // readers must check the size.
      const size_t position = static_cast<size_t>(bandVisibleIndexes_[static_cast<size_t>(band)]);
      while (headerRows_.size() < position) headerRows_.emplace_back();
      // Rows are stored without gaps: columns with row indexes 0 and 2 end up in entries 0 and 1.
      std::vector<std::vector<int>> rows;
      while (i < records.size() && records[i].band == band) {
        const int row = records[i].row;
        rows.emplace_back();
        while (i < records.size() && records[i].band == band && records[i].row == row)
          rows.back().push_back(records[i++].column);
      }
      headerRows_.push_back(std::move(rows));
    }
  } catch (...) {
    // The flag is cleared on failure too, or later rebuilds would all return at the guard.
    cachesBuilding_ = false;
    throw;
  }
  cachesBuilding_ = false;
  cachesBuilt_ = true;
  // Display widths depend on the layout, so the cached ones are dropped once the new layout
  // stands.
  ClearHeaderCache();
}

// Builds the caches on first use, unless the control is locked. While locked or in the middle of a
// build, the columns are scanned instead.
int TCustomktTreeListControl::GetHeaderRowCount(int Band) {
  if (Band < 0) return 0;
  if (!cachesBuilt_ && !cachesBuilding_ && !Locked()) RebuildHeaderLayout();
  if (cachesBuilt_ && !cachesBuilding_) {
    return Band < static_cast<int>(headerRows_.size())
               ? static_cast<int>(headerRows_[static_cast<size_t>(Band)].size())
               : 0;
  }
  const int band = GetBandAbsoluteIndex(Band);
  if (band < 0) return 0;
  // A set counts each row index once, however many columns share the row.
  std::set<int> rows;
  for (int i = 0; i < ColumnCount(); ++i) {
    TktTreeListColumn* c = columns_[static_cast<size_t>(i)];
    if (IsColumnShown(i) && c->BandIndex() == band && c->RowIndex() <= headerPanelRowCount_)
      rows.insert(c->RowIndex());
  }
  return static_cast<int>(rows.size());
}

int TCustomktTreeListControl::GetHeaderColCount(int Band, int Row) {
  if (Band < 0 || Row < 0) return 0;
  if (!cachesBuilt_ && !cachesBuilding_ && !Locked()) RebuildHeaderLayout();
  if (cachesBuilt_ && !cachesBuilding_) {
    if (Band >= static_cast<int>(headerRows_.size())) return 0;
    const auto& rows = headerRows_[static_cast<size_t>(Band)];
    return Row < static_cast<int>(rows.size())
               ? static_cast<int>(rows[static_cast<size_t>(Row)].size())
               : 0;
  }
  return static_cast<int>(ScanRow(Band, Row).size());
}

// Columns are numbered across bands, then rows, then places in the row. With a first row of
// columns 3 and 1 and a second row holding 0, visible index 2 passes the first row, leaving 0, and
// gives column 0.
int TCustomktTreeListControl::GetHeaderAbsoluteIndex(int VisibleIndex) {
  if (VisibleIndex < 0) return -1;
  if (!cachesBuilt_ && !cachesBuilding_ && !Locked()) RebuildHeaderLayout();
  if (cachesBuilt_ && !cachesBuilding_) {
    for (const auto& band : headerRows_)
      for (const auto& row : band) {
        if (VisibleIndex < static_cast<int>(row.size()))
          return row[static_cast<size_t>(VisibleIndex)];
        VisibleIndex -= static_cast<int>(row.size());
      }
    return -1;
  }
  // Counts through the same band, row and column order without the cache.
  for (int b = 0; b < GetVisibleBandCount(); ++b)
    for (int r = 0; r < headerPanelRowCount_; ++r)
      for (int c : ScanRow(b, r))
        if (VisibleIndex-- == 0) return c;
  return -1;
}

// The widths are gathered in a local list and moved over at the end, so a failure leaves the
// previous cache as it was. Hidden columns get width 0, which keeps the cache indexed by absolute
// column.
void TCustomktTreeListControl::RebuildVisibleColumns() {
  if (widthCacheBuilding_) return;
  widthCacheBuilding_ = true;
  try {
    std::vector<int> widths(static_cast<size_t>(ColumnCount()), 0);
    for (int i = 0; i < ColumnCount(); ++i)
      if (IsColumnVisible(i))
        widths[static_cast<size_t>(i)] = TCustomktTreeList::GetColumnDisplayWidth(i);
    columnWidthCache_ = std::move(widths);
  } catch (...) {
    widthCacheBuilding_ = false;
    throw;
  }
  widthCacheBuilding_ = false;
}

int TCustomktTreeListControl::GetColumnDisplayWidth(int Column) {
  // During the build a width request goes straight to the base, which stops the build from
  // starting itself again.
  if (widthCacheBuilding_) return TCustomktTreeList::GetColumnDisplayWidth(Column);
  // An empty list means not built. With the control locked, or with no columns at all, it stays
  // empty and the base answers.
  if (columnWidthCache_.empty() && !Locked()) RebuildVisibleColumns();
  if (Column >= 0 && Column < static_cast<int>(columnWidthCache_.size()))
    return columnWidthCache_[static_cast<size_t>(Column)];
  return TCustomktTreeList::GetColumnDisplayWidth(Column);
}

void TCustomktTreeListControl::ClearHeaderCache() {
  TCustomktTreeList::ClearHeaderCache();
  columnWidthCache_.clear();
}

// Clearing cachesBuilt_ along with the lists makes the next header query rebuild them or scan the
// columns.
void TCustomktTreeListControl::ClearVisibleNodeLists() {
  TCustomktTreeList::ClearVisibleNodeLists();
  bandPositions_.clear();
  bandVisibleIndexes_.clear();
  headerRows_.clear();
  cachesBuilt_ = false;
  ClearHeaderCache();
}

void TCustomktTreeListControl::RebuildVisibleNodeLists() {
  const TLiveToken alive(this);
  TCustomktTreeList::RebuildVisibleNodeLists();
  // The base rebuild may end with the control destroyed; in that case no member may be touched any
  // more.
  if (!alive) return;
  RebuildHeaderLayout();
}

void TCustomktTreeListControl::LayoutChanged() {
  TCustomktTreeList::LayoutChanged();
  RebuildHeaderLayout();
}

void TCustomktTreeListControl::RefreshNodes() {
  TCustomktTreeList::RefreshNodes();
  ClearHeaderCache();
}

// --- rows of the header -------------------------------------------------------------------------

void TCustomktTreeListControl::NormalizeColumnRows() {
  // Both the caches and the row indexes are about to change, so old cache entries must not be read
  // below.
  ClearVisibleNodeLists();
  const int panelRows = std::max(GetHeaderPanelRowCount(), 1);
  // Only rowIndex_ is clamped; requestedRowIndex_ keeps the row asked for. A column asking for row
  // 3 in a two-row panel sits in row 1 for now, and AdjustHeaderPanelRowCount can still see the 3
  // and enlarge the panel.
  for (TktTreeListColumn* c : columns_) c->rowIndex_ = std::clamp(c->RowIndex(), 0, panelRows - 1);
  const int bandCount = bands_ ? bands_->Count() : 0;
  for (int band = 0; band < bandCount; ++band) {
    if (!bands_->Items(band)->Visible()) continue;
    auto shown = [&](TktTreeListColumn* c) { return c->Visible() && c->BandIndex() == band; };
    // Closes empty rows in each visible band, from the bottom row up. With columns in rows 0 and
    // 2, row 1 is found empty and row 2 becomes 1. Going upwards means the rows below a gap have
    // no gaps left among themselves when they shift.
    for (int r = panelRows - 1; r >= 0; --r) {
      bool used = false;
      for (TktTreeListColumn* c : columns_)
        if (shown(c) && c->rowIndex_ == r) used = true;
      if (used) continue;
      for (TktTreeListColumn* c : columns_)
        if (shown(c) && c->rowIndex_ > r) {
          --c->rowIndex_;
          // The request follows the shift; otherwise automatic height would ask for the closed row
          // again.
          c->requestedRowIndex_ = c->rowIndex_;
        }
    }
  }
  // This pass also covers columns without a band, at -1, as well as hidden bands and hidden
  // columns. If visible columns fill rows 0 and 1, a hidden column in row 2 drops to row 1. A band
  // with no visible columns puts all of its columns in row 0.
  for (int band = -1; band < bandCount; ++band) {
    std::set<int> used;
    for (TktTreeListColumn* c : columns_)
      if (c->Visible() && c->BandIndex() == band && c->rowIndex_ <= panelRows)
        used.insert(c->rowIndex_);
    const int count = static_cast<int>(used.size());
    for (TktTreeListColumn* c : columns_)
      if (c->BandIndex() == band && c->rowIndex_ >= count)
        c->rowIndex_ = c->requestedRowIndex_ = std::max(count - 1, 0);
  }
  // AdjustHeaderPanelRowCount changes the row count, which normalises again; the busy flag ends
  // that circle after one round.
  if (IsAutoHeaderPanelHeight() && !autoHeaderRowsBusy_) AdjustHeaderPanelRowCount();
  if (!Locked()) RebuildVisibleNodeLists();
}

// Sizes the panel to the lowest row that a shown column asks for: requests for rows 0 and 2 give
// three rows. With no shown column the count stays as it is.
void TCustomktTreeListControl::AdjustHeaderPanelRowCount() {
  int largest = -1;
  for (int i = 0; i < ColumnCount(); ++i)
    if (IsColumnVisible(i))
      largest = std::max(largest, columns_[static_cast<size_t>(i)]->requestedRowIndex_);
  if (largest < 0) return;
  // The flag does two jobs during the call: it keeps SetHeaderPanelRowCount from switching
  // automatic height off, and it keeps NormalizeColumnRows from calling back here.
  autoHeaderRowsBusy_ = true;
  const TktTreeListBracket alive(this);
  try {
    SetHeaderPanelRowCount(largest + 1);
  } catch (...) {
    // Changing the row count can end with the control destroyed, so the flag is written only if
    // the control still lives.
    if (alive.TreeAlive()) autoHeaderRowsBusy_ = false;
    throw;
  }
  if (alive.TreeAlive()) autoHeaderRowsBusy_ = false;
}

// Null means that the list itself changed; otherwise it is the column whose settings changed.
// Nothing happens while loading, as Loaded catches up, or during destruction.
void TCustomktTreeListControl::ColumnsChanged(TktTreeListColumn* Column) {
  if (IsDestroying() || IsLoadingState()) return;
  ClearHeaderCache();
  // A held lock skips just the row normalisation; the event and the layout pass below still run.
  if (columnsChangeLock_ == 0) NormalizeColumnRows();
  const TktTreeListBracket alive(this);
  if (OnColumnsChanged) OnColumnsChanged(Column);
  // The handler may have destroyed the control, so the layout is recalculated only after this
  // test.
  if (!alive) return;
  RecalcLayout();
  if (Column && HandleAllocated()) Invalidate();
}

void TCustomktTreeListControl::CancelAutoHeaderPanelHeight() {
  SetOptionsEx(OptionsEx() & ~ktxAutoHeaderPanelHeight);
}

// With automatic height the header row count is worked out again inside an update; otherwise a
// plain layout pass is enough.
void TCustomktTreeListControl::BandRowCountChanged() {
  if (IsAutoHeaderPanelHeight())
    InControlUpdate(this, [&] { AdjustHeaderPanelRowCount(); });
  else
    RecalcLayout();
}

void TCustomktTreeListControl::HeaderPanelChanged() { RecalcLayout(); }

// --- property writers ---------------------------------------------------------------------------

void TCustomktTreeListControl::SetBandMaxRowCount(int Value) {
  // The setter call afterwards applies the new limit: with four rows set, lowering the maximum to
  // 2 leaves two. Raising it changes nothing, since the present count already fits.
  bandMaxRowCount_ = std::max(Value, 1);
  SetBandRowCount(bandRowCount_);
}

void TCustomktTreeListControl::SetBandRowCount(int Value) {
  // The clamp needs a maximum of at least 1, which SetBandMaxRowCount maintains.
  Value = std::clamp(Value, 1, bandMaxRowCount_);
  if (Value == bandRowCount_) return;
  bandRowCount_ = Value;
  BandRowCountChanged();
}

void TCustomktTreeListControl::SetBandRowCount(int Band, int Value) {
  (void)Band;
  // There is one row count for all bands, so setting it for one band sets it for every band.
  SetBandRowCount(Value);
}

void TCustomktTreeListControl::SetHeaderPanelMaxRowCount(int Value) {
  headerPanelMaxRowCount_ = std::max(Value, 1);
  SetHeaderPanelRowCount(headerPanelRowCount_);
}

void TCustomktTreeListControl::SetHeaderPanelRowCount(int Value) {
  Value = std::clamp(Value, 1, headerPanelMaxRowCount_);
  if (Value == headerPanelRowCount_) return;
  // A count set from outside turns automatic height off, or the next normalisation would work out
  // its own count again. Calls from AdjustHeaderPanelRowCount arrive with the flag set and keep
  // the option.
  if (!autoHeaderRowsBusy_) CancelAutoHeaderPanelHeight();
  headerPanelRowCount_ = Value;
  // The default layout has a single header row, so a second row ends it. The flag is written
  // directly; no layout is restored.
  if (Value > 1) defaultLayout_ = false;
  NormalizeColumnRows();
  HeaderPanelChanged();
}

void TCustomktTreeListControl::SetHeaderMinRowCount(int Value) {
  Value = std::max(Value, 1);
  if (Value == headerMinRowCount_) return;
  headerMinRowCount_ = Value;
  HeaderPanelChanged();
}

int TCustomktTreeListControl::GetHeaderMinRowCount() {
  return std::max(headerMinRowCount_, TCustomktTreeList::GetHeaderMinRowCount());
}

// Switching on rebuilds the default layout at once. Switching off clears the flag and leaves bands
// and columns where they are.
void TCustomktTreeListControl::SetDefaultLayout(bool Value) {
  if (defaultLayout_ == Value) return;
  defaultLayout_ = Value;
  if (Value) RestoreDefaultLayout();
}

void TCustomktTreeListControl::RestoreDefaultLayout() {
  InControlUpdate(this, [&] {
    SetShowBands(false);
    // If the count was not already 1, this also turns automatic header height off, as any direct
    // change does.
    SetHeaderPanelRowCount(1);
    while (bands_->Count() > 1) FreeObj(bands_->Items(bands_->Count() - 1));
    // The surplus bands were freed from the end, so the first band survived. If there was none at
    // all, one is made, because every column needs a band to go to.
    if (bands_->Count() == 0) bands_->Add();
    bands_->Items(0)->SetVisible(true);
    // All columns move to the first band, hidden ones included, since their old bands may be gone.
    for (TktTreeListColumn* c : columns_) c->SetBandIndex(0);
    // Set at the end, so the flag holds whatever the setters above did to it.
    defaultLayout_ = true;
  });
}

void TCustomktTreeListControl::SetBandWidth(int Band, int Value) {
  if (Band >= 0 && Band < GetBandCount()) bands_->Items(Band)->SetWidth(Value);
}

void TCustomktTreeListControl::SetColumnWidth(int Column, int Value) {
  TktTreeListColumn* c = Columns(Column);
  // A width below the column's minimum is raised to it, and a column that may not be sized ignores
  // the request.
  if (c && c->Sizing()) c->SetWidth(std::max(Value, c->MinWidth()));
}

// Scales just the hidden bands that may be sized. MulDiv rounds to the nearest value, so a width
// of 75 scaled by 1/2 becomes 38. A zero denominator is refused before anything changes.
void TCustomktTreeListControl::ScaleBandWidths(int Numerator, int Denominator) {
  if (Denominator == 0) return;
  const TktTreeListBracket alive(this);
  InControlUpdate(this, [&] {
    // The control's life is tested before each turn, because setting a width may end in a handler
    // that destroys it.
    for (int b = 0; alive && b < bands_->Count(); ++b) {
      TktTreeListBand* band = bands_->Items(b);
      if (!band->Visible() && band->Sizing())
        band->SetWidth(MulDiv(band->Width(), Numerator, Denominator));
    }
  });
}

void TCustomktTreeListControl::ScaleColumnWidths(int Numerator, int Denominator) {
  if (Denominator == 0) return;
  const TktTreeListBracket alive(this);
  InControlUpdate(this, [&] {
    // Walks a copy, so a change to columns_ during SetWidth cannot upset the loop.
    for (TktTreeListColumn* c : std::vector<TktTreeListColumn*>(columns_)) {
      if (!c->Visible() && c->Sizing()) c->SetWidth(MulDiv(c->Width(), Numerator, Denominator));
      if (!alive) return;
    }
  });
}

// --- sorting ------------------------------------------------------------------------------------

bool TCustomktTreeListControl::CtrlDown() { return AsyncKeyStateFunction()(VK_CONTROL) < 0; }

// Locks nest, and only the release of the last one reports the sorting change. A release with no
// lock held is ignored, so the count cannot go negative.
void TCustomktTreeListControl::EndSortLock() {
  if (sortLock_ > 0 && --sortLock_ == 0) SortingChanged();
}

// The order of this list is the sort priority, first entry first. A new column goes to the end,
// and one already listed keeps its place when its direction changes.
void TCustomktTreeListControl::AddSortedColumn(TktTreeListColumn* Column) {
  if (!Column || Column->Sorted() == csNone) return;
  if (std::find(sortedColumns_.begin(), sortedColumns_.end(), Column) == sortedColumns_.end())
    sortedColumns_.push_back(Column);
}

void TCustomktTreeListControl::RemoveSortedColumn(TktTreeListColumn* Column) {
  sortedColumns_.erase(std::remove(sortedColumns_.begin(), sortedColumns_.end(), Column),
                       sortedColumns_.end());
}

// Only adds. A column that went back to csNone is taken out by RemoveSortedColumn, not here.
void TCustomktTreeListControl::SortedColumnChanged(TktTreeListColumn* Column) {
  if (Column && Column->Sorted() != csNone) AddSortedColumn(Column);
}

int TCustomktTreeListControl::SortedColumnPosition(const TktTreeListColumn* Column) const {
  auto it = std::find(sortedColumns_.begin(), sortedColumns_.end(), Column);
  return it == sortedColumns_.end() ? -1 : static_cast<int>(it - sortedColumns_.begin());
}

// Restores the saved priority after loading: stored orders 1 for A and 0 for B give B, A. The
// stable sort leaves columns with equal orders as they were.
void TCustomktTreeListControl::RebuildSortedColumns() {
  for (TktTreeListColumn* c : columns_) AddSortedColumn(c);
  std::stable_sort(sortedColumns_.begin(), sortedColumns_.end(),
                   [](TktTreeListColumn* a, TktTreeListColumn* b) {
                     return a->StoredSortOrder() < b->StoredSortOrder();
                   });
}

bool TCustomktTreeListControl::IsSortedColumnDescending(int Index) {
  if (Index < 0 || Index >= GetSortedColumnCount()) return false;
  return sortedColumns_[static_cast<size_t>(Index)]->Sorted() == csDown;
}

// Index is a place in the sort priority, and the result is the index of that column in the column
// list.
int TCustomktTreeListControl::GetSortedColumnIndex(int Index) {
  if (Index < 0 || Index >= GetSortedColumnCount()) return -1;
  return sortedColumns_[static_cast<size_t>(Index)]->GetIndex();
}

bool TCustomktTreeListControl::DoColumnSorting(TktTreeListColumn* Column) {
  bool allow = true;
  if (OnColumnSorting) OnColumnSorting(this, Column, allow);
  return allow;
}

void TCustomktTreeListControl::SortByColumnClick(TktTreeListColumn* Column) {
  const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, Column);
  // The OnColumnSorting handler may refuse, or may free the column, so the column is checked again
  // before its sort state is written.
  if (!Column || !DoColumnSorting(Column) || !alive.ItemAlive()) return;
  // With Ctrl held the click removes the column's sorting. Without it an unsorted column goes up
  // first, and further clicks switch between down and up.
  if (CtrlDown())
    Column->SetSorted(csNone);
  else
    Column->SetSorted(Column->Sorted() == csUp ? csDown : csUp);
}

void TCustomktTreeListControl::DoColumnClick(int Column) {
  TktTreeListColumn* c = Columns(Column);
  const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, c);
  if (OnColumnClick) OnColumnClick(this, c);
  // The click event comes first and may free the column; sorting follows only if the column
  // survived and automatic sorting is on.
  if (alive.ItemAlive() && IsAutoSort()) SortByColumnClick(c);
}

// --- best fit -----------------------------------------------------------------------------------

void TCustomktTreeListControl::ApplyBestFit(TktTreeListColumn* Column) {
  // Null stands for all columns. They are fitted one by one inside a single update, over a copy of
  // the list.
  if (!Column) {
    InControlUpdate(this, [&] {
      for (TktTreeListColumn* c : std::vector<TktTreeListColumn*>(columns_)) ApplyBestFit(c);
    });
    return;
  }
  // The one-pixel bitmap is never shown; it only supplies a canvas to measure text on.
  TOwnedPtr<TBitmap> scratch = MakeOwned<TBitmap>();
  scratch->SetWidth(1);
  scratch->SetHeight(1);
  TCanvas* canvas = scratch->Canvas();
  canvas->Font()->Assign(Font());
  // The margin comes from the control's font, not the column's. If "0" is 7 pixels wide, m is 7 /
  // 2 + 1 = 4, so a widest content of 60 gives a column of 68.
  const int m = canvas->TextWidth("0") / 2 + 1;
  const int index = Column->GetIndex();
  // Only the first column of the first visible band also carries the indent and the images, so
  // only there do they add to the width.
  const bool treeColumn =
      IsColumnVisible(index) && GetColumnBandIndex(index) == 0 && Column->ColIndex() == 0;
  canvas->Font()->Assign(Column->IsFontStored() ? Column->Font() : Font());
  // A level indent that is not yet positive is replaced by 16.
  const int indentWidth = Metrics().levelIndent > 0 ? Metrics().levelIndent : 16;
  const int imageWidth = Images() ? Images()->Width() : 0;
  const int stateWidth = StateImages() ? StateImages()->Width() : 0;
  int widest = 0;
  // Children before their parent: the order does not change the widest.
  std::vector<TktTreeListNode*> stack;
  for (int i = 0; i < Count(); ++i) stack.push_back(Items(i));
  while (!stack.empty()) {
    TktTreeListNode* node = stack.back();
    stack.pop_back();
    for (int i = 0; i < node->Count(); ++i) stack.push_back(node->Items(i));
    int w = Column->CalcTextWidth(canvas, node);
    if (treeColumn) {
      int levels = node->Level();
      // The root level adds one indent in the standard style: a node at level 2 counts three
      // levels, which is 48 pixels at an indent of 16.
      if (ShowRoot() && PaintStyle() == psStandard) ++levels;
      w += levels * indentWidth;
      if (GetNodeStateIndex(node) != -1) w += stateWidth;
      // One image width is added if either index is set, since the normal and the selected image
      // share one place.
      if (GetNodeImageIndex(node) != -1 || GetNodeSelectedIndex(node) != -1) w += imageWidth;
    }
    widest = std::max(widest, w);
  }
  // The caption is drawn in the header font, so the canvas switches fonts before measuring it. A
  // long caption can therefore set the width even if all cells are short.
  canvas->Font()->Assign(HeaderFont());
  int caption = canvas->TextWidth(Column->Caption());
  if (!Column->HeaderButtonDisabled()) caption += 15;
  widest = std::max(widest, caption);
  // A column that may not be sized is measured but keeps its width.
  if (Column->Sizing()) Column->SetWidth(widest + 2 * m);
}

void TCustomktTreeListControl::ApplyBandBestFit(int Band) {
  InControlUpdate(this, [&] {
    for (int r = 0; r < GetHeaderRowCount(Band); ++r)
      for (int p = 0; p < GetHeaderColCount(Band, r); ++p)
        ApplyBestFit(Columns(GetHeaderColumn(Band, r, p)));
  });
  // Raised once after the update has closed, not once for each column fitted.
  DoChangedColumnsWidth();
}

void TCustomktTreeListControl::ApplyColumnBestFit(int Column) {
  // An index that names no column gives null, and ApplyBestFit then fits all columns.
  InControlUpdate(this, [&] { ApplyBestFit(Columns(Column)); });
  DoChangedColumnsWidth();
}

// --- bands and columns for the mouse ------------------------------------------------------------

void TCustomktTreeListControl::MoveBand(int From, int To) {
  if (From == To) return;
  TktTreeListBand* from = VisibleBand(From);
  TktTreeListBand* to = VisibleBand(To);
  // From and To are visible positions, but a band moves by collection index. With band 1 of three
  // hidden, moving position 0 to position 1 sets the index to 2.
  if (from && to) from->SetIndex(to->Index());
}

bool TCustomktTreeListControl::IsBandMoving(int Band) {
  TktTreeListBand* b = VisibleBand(Band);
  bool allow =
      TCustomktTreeList::IsBandMoving(Band) && b && b->Fixed() == bfNone && !b->DisableDragging();
  // The handler is asked only once everything else has agreed, so it can refuse a drag but not
  // permit one that is already ruled out.
  if (allow && OnCanBandDragging) OnCanBandDragging(this, Band, allow);
  return allow;
}

void TCustomktTreeListControl::HideBand(int Band) {
  if (Band < 0 || Band >= GetBandCount()) return;
  // Band is a collection index here, so it still names the same band after the band is hidden and
  // the event can report it.
  bands_->Items(Band)->SetVisible(false);
  if (OnHideBand) OnHideBand(this, bands_->Items(Band));
}

bool TCustomktTreeListControl::IsBandInCustomizeList(int Band) {
  if (Band < 0 || Band >= GetBandCount()) return false;
  TktTreeListBand* b = bands_->Items(Band);
  return !b->Visible() && !b->DisableCustomizing();
}

bool TCustomktTreeListControl::GetBandDisableCustomizing(int Band) {
  return Band >= 0 && Band < GetBandCount() && bands_->Items(Band)->DisableCustomizing();
}

void TCustomktTreeListControl::ShowBand(int Band, int Position) {
  if (Band < 0 || Band >= GetBandCount()) return;
  TktTreeListBand* b = bands_->Items(Band);
  InControlUpdate(this, [&] {
    // Counted before the band is shown, so a position at or past this number means behind the
    // bands visible until now.
    const int visible = GetVisibleBandCount();
    b->SetVisible(true);
    if (bands_->Count() > 1) {
      int index;
      if (Position < 0) Position = 0;
      // Positions are forced into range. With three bands of which two were visible, position 5
      // gives the last index, 2, and a negative position counts as 0.
      if (Position >= visible)
        index = bands_->Count() - 1;
      else
        index = GetBandAbsoluteIndex(Position);
      if (index >= 0) b->SetIndex(index);
    }
  });
  // The event reports the index where the band ended up, not the position asked for.
  if (OnShowBand) OnShowBand(this, b, b->Index());
}

void TCustomktTreeListControl::StartBandDragging(int Band) {
  TCustomktTreeList::StartBandDragging(Band);
  if (OnStartBandDragging) OnStartBandDragging(this, VisibleBand(Band));
}

bool TCustomktTreeListControl::CanHeaderDragging(int Column) {
  TktTreeListColumn* c = Columns(Column);
  bool allow = TCustomktTreeList::CanHeaderDragging(Column) && c && !c->DisableDragging();
  if (allow && OnCanHeaderDragging) OnCanHeaderDragging(this, Column, allow);
  return allow;
}

void TCustomktTreeListControl::MoveColumn(int Column, int Band, int Row, int Position) {
  TktTreeListColumn* c = Columns(Column);
  if (!c) return;
  InControlUpdate(this, [&] {
    // The band is set first, then the row, then the place in the row, because each later value is
    // counted within the one before it.
    c->SetBandIndex(GetBandAbsoluteIndex(Band));
    c->SetRowIndex(Row);
    c->SetColIndex(Position);
  });
  if (OnHeaderMoved) OnHeaderMoved(this, c);
}

void TCustomktTreeListControl::HideColumn(int Column) {
  TktTreeListColumn* c = Columns(Column);
  if (!c) return;
  c->SetVisible(false);
  if (OnHideHeader) OnHideHeader(this, c);
}

bool TCustomktTreeListControl::IsColumnInCustomizeList(int Column) {
  TktTreeListColumn* c = Columns(Column);
  if (!c || c->DisableCustomizing()) return false;
  // Hidden columns and columns without a band are listed. A column that is visible itself but sits
  // in a hidden band is listed only if the option on the next line is on.
  if (!c->Visible() || c->BandIndex() < 0) return true;
  return ShowHiddenInCustomizeBox() && !IsColumnVisible(Column);
}

void TCustomktTreeListControl::ShowColumnHeader(int Column, int Band, int Row, int Position) {
  TktTreeListColumn* c = Columns(Column);
  if (!c) return;
  InControlUpdate(this, [&] {
    c->SetBandIndex(GetBandAbsoluteIndex(Band));
    c->SetVisible(true);
    c->SetRowIndex(Row);
    c->SetColIndex(Position);
  });
  // The event gets the place that was asked for; the column itself knows where it ended up.
  if (OnShowHeader) OnShowHeader(this, c, Band, Row, Position);
}

void TCustomktTreeListControl::StartHeaderDragging(int Column) {
  TCustomktTreeList::StartHeaderDragging(Column);
  if (OnStartHeaderDragging) OnStartHeaderDragging(this, Columns(Column));
}

void TCustomktTreeListControl::DoDragOverBand(const TPoint& Point, int Band, bool& Accept) {
  if (OnDragOverBand) OnDragOverBand(this, Point, Band, Accept);
}
void TCustomktTreeListControl::DoDragEndBand(int Band, int& NewIndex, bool& Accept) {
  (void)NewIndex;
  // NewIndex is not passed on, so a handler can accept or refuse the drop but not redirect it.
  if (OnDragEndBand) OnDragEndBand(this, Band, Accept);
}
void TCustomktTreeListControl::DoDragOverHeader(const TPoint& Point, int Column, bool& Accept) {
  if (OnDragOverHeader) OnDragOverHeader(this, Point, Column, Accept);
}
void TCustomktTreeListControl::DoDragEndHeader(int Column, bool& Accept) {
  if (OnDragEndHeader) OnDragEndHeader(this, Column, Accept);
}
void TCustomktTreeListControl::DoBandClick(int Band) {
  if (OnBandClick) OnBandClick(this, VisibleBand(Band));
}
void TCustomktTreeListControl::DoBandButtonClick() {
  if (OnBandButtonClick) OnBandButtonClick(this);
}
void TCustomktTreeListControl::DoHeaderButtonClick() {
  if (OnHeaderButtonClick) OnHeaderButtonClick(this);
}
void TCustomktTreeListControl::DoChangedColumnsWidth() {
  if (OnChangedColumnsWidth) OnChangedColumnsWidth(this);
}

// --- custom drawing -----------------------------------------------------------------------------

bool TCustomktTreeListControl::HasCustomDrawCell(TktTreeListNode* Node, int Column) {
  (void)Node;
  // Handlers on the control count for every column; the column's own are asked only when there are
  // none.
  if (OnBeforeCustomDrawCell || OnCustomDrawCell) return true;
  TktTreeListColumn* c = Columns(Column);
  return c && c->HasCustomDrawCell();
}

bool TCustomktTreeListControl::HasCustomDrawFooter(TktTreeListNode* Node) {
  // A node means the footer that belongs to that node, and null means the control's footer; each
  // has its own event.
  return Node ? static_cast<bool>(OnCustomDrawFooterNode) : static_cast<bool>(OnCustomDrawFooter);
}

bool TCustomktTreeListControl::HasCustomDrawColumnHeader(int Column) {
  if (OnCustomDrawColumnHeader) return true;
  TktTreeListColumn* c = Columns(Column);
  return c && c->OnCustomDrawColumnHeader;
}

bool TCustomktTreeListControl::HasCustomDrawPreview() {
  return static_cast<bool>(OnCustomDrawPreviewCell) || static_cast<bool>(OnCustomDrawPreview);
}

void TCustomktTreeListControl::DoCustomDrawBand(int Band, TCanvas* Canvas, const TRect& Rect,
                                                AnsiString& Text, TColor& Color, TFont* Font,
                                                TAlignment& Alignment, bool& Done) {
  if (OnCustomDrawBand)
    OnCustomDrawBand(this, VisibleBand(Band), Canvas, Rect, Text, Color, Font, Alignment, Done);
}

void TCustomktTreeListControl::DoCustomDrawCell(TCanvas* Canvas, const TRect& Rect, bool& Done,
                                                TAlignment& Alignment, TFont* Font,
                                                TColor& BackColor, AnsiString& Text, TBrush* Brush,
                                                int LeftEdge, int RightEdge, bool NewItemRow,
                                                bool Focused, bool Selected, int Column,
                                                TktTreeListNode* Node) {
  (void)Brush, (void)LeftEdge, (void)RightEdge;
  TktTreeListColumn* c = Columns(Column);
  // Any of the handlers may free the column or the whole control, so both are watched from before
  // the first event.
  const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, c);
  if (!Done && OnBeforeCustomDrawCell)
    OnBeforeCustomDrawCell(this, Canvas, Rect, Node, c, Selected, Focused, NewItemRow, Text,
                           BackColor, Font, Alignment, Done);
  if (!alive) return;
  if (!Done && OnCustomDrawCell)
    OnCustomDrawCell(this, Canvas, Rect, Node, c, Selected, Focused, NewItemRow, Text, BackColor,
                     Font, Alignment, Done);
  // Up to three stages draw the cell: two events of the control, then the column. Each gets the
  // text, colour and alignment as the one before left them, and the first to set Done stops the
  // rest.
  if (Done || !c || !alive.ItemAlive()) return;
  // In the new item row the column draws only while that row is being edited. In other rows it
  // draws unless the node is shown as a single text row.
  const bool columnDraws = NewItemRow ? IsNewItemRowEditing() : !(Node && IsSingleTextRow(Node));
  if (columnDraws)
    c->DoCustomDrawCell(Canvas, Rect, Node, Selected, Focused, NewItemRow, Text, BackColor, Font,
                        Alignment, Done);
}

void TCustomktTreeListControl::DoCustomDrawFooter(TCanvas* Canvas, const TRect& Rect,
                                                  TktTreeListNode* Node, int Column,
                                                  int FooterIndex, AnsiString& Text, TColor& Color,
                                                  TFont* Font, TAlignment& Alignment, bool& Done) {
  const TktTLCustomDrawFooter& handler = Node ? OnCustomDrawFooterNode : OnCustomDrawFooter;
  if (handler)
    handler(this, Canvas, Rect, Node, Columns(Column), FooterIndex, Text, Color, Font, Alignment,
            Done);
}

void TCustomktTreeListControl::DoCustomDrawColumnHeader(int Column, TCanvas* Canvas,
                                                        const TRect& Rect, AnsiString& Text,
                                                        TColor& Color, TFont* Font,
                                                        TAlignment& Alignment,
                                                        TktTreeListColumnSort& Sorted, bool& Done) {
  TktTreeListColumn* c = Columns(Column);
  const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, c);
  if (OnCustomDrawColumnHeader)
    OnCustomDrawColumnHeader(this, c, Canvas, Rect, Text, Color, Font, Alignment, Sorted, Done);
  // The column's own handler runs after the control's even if Done is already set, and it sees the
  // values the first one left.
  if (c && alive.ItemAlive() && c->OnCustomDrawColumnHeader)
    c->OnCustomDrawColumnHeader(c, c, Canvas, Rect, Text, Color, Font, Alignment, Sorted, Done);
}

void TCustomktTreeListControl::DoCustomDrawPreview(TCanvas* Canvas, const TRect& Rect,
                                                   TktTreeListNode* Node, bool Selected,
                                                   AnsiString& Text, TColor& Color, TFont* Font,
                                                   bool& Done) {
  const TktTreeListBracket alive(this);
  if (OnCustomDrawPreview)
    OnCustomDrawPreview(this, Canvas, Rect, Node, Selected, Text, Color, Font, Done);
  // Both preview events run in this order, and the second gets the first one's Done value instead
  // of being skipped.
  if (alive && OnCustomDrawPreviewCell)
    OnCustomDrawPreviewCell(this, Canvas, Rect, Node, Selected, Text, Color, Font, Done);
}

void TCustomktTreeListControl::DoGetLevelColor(int Level, TColor& Color) {
  if (OnGetLevelColor) OnGetLevelColor(this, Level, Color);
}

// --- cells through the column's editor class ----------------------------------------------------

void TCustomktTreeListControl::DrawColumnCell(HDC DC, const TRect& Rect,
                                              TktTreeListCellViewData& ViewData, int Column) {
  TktTreeListColumn* c = Columns(Column);
  if (!c) return;
  TktEditViewData* data = c->GetViewData();
  c->PrepareViewData(data, ViewData);
  // The grid lines are drawn by the row painter, around the cells.
  data->Bounds = GetCellViewRect(Rect);
  // The drawing goes through the editor class, not an editor instance, so showing a cell does not
  // create an editor.
  c->GetInplaceEditClass()->CalcDrawRegion(DC, data->Bounds, data, nullptr);
}

// Returns true when the line values are settled, and false when there is no column to measure
// with. Values from a handler that sets done are returned as they are, without the 3 added at the
// end.
bool TCustomktTreeListControl::CalcRowLineHeight(TktTreeListNode* Node, int Column, int& LineHeight,
                                                 int& LineCount, bool GridFlag, bool InflateFlag,
                                                 int MaxLineCount, int TextHeight, int BoundsWidth,
                                                 const AnsiString& Text) {
  TktTreeListColumn* c = Columns(Column);
  bool done = false;
  const TktTreeListBracket alive(this);
  if (OnCalcRowLineHeight)
    OnCalcRowLineHeight(this, Node, c, Text, BoundsWidth, TextHeight, MaxLineCount, InflateFlag,
                        GridFlag, LineCount, LineHeight, done);
  if (done || !alive) return true;
  if (!c) return false;
  TktTreeListCellViewData cell;
  TOwnedPtr<TBrush> brush = MakeOwned<TBrush>();
  brush->SetColor(Color());
  cell.Brush = brush.get();
  cell.Font = c->IsFontStored() ? c->Font() : Font();
  cell.BackColor = Color();
  cell.TextColor = cell.Font->Color();
  cell.Alignment = c->Alignment();
  cell.Text = Text;
  cell.MultiLine = true;
  cell.Node = Node;
  cell.SelectionColor = HighlightColor();
  cell.HotTrack = IsHotTrackCell(Node, Column);
  // The bounds reach 2 pixels beyond the text on each side: a width of 100 and a height of 16 give
  // -2, -2, 102, 18.
  cell.Bounds = TRect(-2, -2, BoundsWidth + 2, TextHeight + 2);
  TktEditViewData* data = c->GetViewData();
  c->PrepareViewData(data, cell);
  data->Bounds = cell.Bounds;
  data->MeasureOnly = true;
  // Zeroed so that a positive count after DrawContent shows that the editor class really measured
  // something.
  data->LineCount = 0;
  data->LineHeight = 0;
  // A screen device context is enough for measuring. It has to be released on both the normal and
  // the failing path.
  HDC dc = GetDC(nullptr);
  bool measured = false;
  try {
    TktEditViewInfo info;
    c->GetInplaceEditClass()->CalcViewInfo(data, false, info);
    c->GetInplaceEditClass()->DrawContent(dc, info.InnerRect, data, false);
    measured = data->LineCount > 0;
  } catch (...) {
    // The column hands the same kind of view data to DrawColumnCell, so the measuring flag must
    // not outlive a failure.
    data->MeasureOnly = false;
    ReleaseDC(nullptr, dc);
    throw;
  }
  data->MeasureOnly = false;
  ReleaseDC(nullptr, dc);
  if (measured) {
    LineCount = data->LineCount;
    LineHeight = data->TextHeight;
    // A maximum of -1 means no limit. Five lines of 13 pixels with a maximum of 2 give a count of
    // 2 and a height of 26, or 29 after the final addition.
    if (MaxLineCount != -1 && LineCount > MaxLineCount) {
      LineHeight = data->LineHeight * MaxLineCount;
      LineCount = MaxLineCount;
    }
  } else {
    // Nothing was measured, so LineHeight keeps the value the caller passed in and only the 3
    // below is added.
    LineCount = 1;
  }
  LineHeight += 3;
  return true;
}

// --- in-place editors ---------------------------------------------------------------------------

TktTreeListColumn* TCustomktTreeListControl::FocusedColumnObject() {
  return Columns(GetFocusedAbsoluteColumn());
}

TktInplaceEdit* TCustomktTreeListControl::CreateInplaceEditor(int ColumnPosition) {
  // ColumnPosition is a position among the visible columns. If it names no column, the plain text
  // editor class is used.
  TktTreeListColumn* c = Columns(GetColumnAbsoluteIndex(ColumnPosition));
  TktInplaceEditClass editClass =
      c ? c->GetInplaceEditClass() : &TktInplaceTreeListTextEdit::StaticClass();
  // The list holds references that turn empty when an editor is freed; those are swept out before
  // a new one is added.
  std::erase_if(editors_, [](const TControlRef<TktInplaceEdit>& e) { return !e; });
  auto* editor = As<TktInplaceEdit>(editClass->Create(this));
  editors_.push_back(editor);
  return editor;
}

TktInplaceEdit* TCustomktTreeListControl::GetInplaceEditor(int ColumnPosition) {
  TktTreeListColumn* c = Columns(GetColumnAbsoluteIndex(ColumnPosition));
  TktInplaceEditClass editClass =
      c ? c->GetInplaceEditClass() : &TktInplaceTreeListTextEdit::StaticClass();
  // Editors are matched by exact class, so columns with the same editor class share one editor.
  // InitInplaceEditor then sets it up for the focused column.
  for (TktInplaceEdit* editor : editors_)
    if (editor && editor->ClassType() == editClass) return editor;
  return nullptr;
}

void TCustomktTreeListControl::InitInplaceEditor(TktInplaceEdit* Editor) {
  const TktTreeListBracket alive(this);
  // The base sets the editor up first, so the column's own settings are applied on top of it.
  TCustomktTreeList::InitInplaceEditor(Editor);
  if (!alive) return;
  if (TktTreeListColumn* c = FocusedColumnObject()) c->InitEditor(Editor);
}

Variant TCustomktTreeListControl::GetEditorValue(TktTreeListNode* Node, TktInplaceEdit* Editor) {
  TktTreeListColumn* c = FocusedColumnObject();
  if (!c) return Variant(AnsiString());
  Variant value;
  // Marks the editor as being filled by code for as long as the column loads the value. The flag
  // is cleared on both ways out, but only if the control still lives.
  loadingEditor_ = true;
  const TktTreeListBracket alive(this);
  try {
    c->LoadEditorValue(Node, Editor, value);
  } catch (...) {
    if (alive.TreeAlive()) loadingEditor_ = false;
    throw;
  }
  if (alive.TreeAlive()) loadingEditor_ = false;
  return value;
}

void TCustomktTreeListControl::DoEditing(TktTreeListNode* Node, bool& Allow) {
  const TktTreeListBracket alive(this);
  TCustomktTreeList::DoEditing(Node, Allow);
  // A refusal by the base or its handler is final; the column is asked only after both have
  // agreed.
  if (!alive || !Allow) return;
  const int column = GetFocusedAbsoluteColumn();
  if (TktTreeListColumn* c = Columns(column))
    if (IsColumnVisible(column)) Allow = c->IsEditorEnabled();
}

// With no focused column nothing can be modified.
bool TCustomktTreeListControl::CanEditModify() {
  TktTreeListColumn* c = FocusedColumnObject();
  return c && !c->ReadOnly();
}

TktEditStyle* TCustomktTreeListControl::CreateEditStyle(TktInplaceEdit* Edit) {
  auto* style = Create<TktTreeListEditStyle>(Edit);
  // Without this link the style takes its default border and buttons from the base class.
  style->SetTreeList(this);
  return style;
}

// --- the edit style -----------------------------------------------------------------------------

TktEditBorderStyle TktTreeListEditStyle::GetDefaultBorderStyle() {
  if (!treeList_) return TktEditStyle::GetDefaultBorderStyle();
  // With the grid shown, the grid lines already frame the cell, so the editor needs no border of
  // its own.
  return treeList_->ShowGrid() ? xbsNone : xbsSingle;
}

TktEditButtonViewStyle TktTreeListEditStyle::GetDefaultButtonStyle() {
  if (!treeList_) return TktEditStyle::GetDefaultButtonStyle();
  // Every look other than the two flat ones gets 3D buttons.
  switch (treeList_->LookAndFeel()) {
    case lfFlat:
      return btsFlat;
    case lfUltraFlat:
      return btsHotFlat;
    default:
      return bts3D;
  }
}

}  // namespace kt
