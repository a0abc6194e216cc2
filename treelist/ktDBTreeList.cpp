// The dataset-bound tree list: its properties, option sets and their mapping
// onto the internal option bits, its life, the node data and the answers it
// gives the layers below. Building the tree from the dataset is in
// ktDBTreeListLoad.cpp.
#include "ktDBTreeList.h"

#include <algorithm>
#include <iterator>

#include "TypInfo.h"
#include "ktUtils.h"

namespace kt {

namespace {

// One published element and the internal bit it stands for.
struct TOptionBit {
  // The ordinal of an element of one of the published option enums, kept as a plain int so that
  // the behavior, customize and view tables can share this type.
  int element;
  bool ex;  // OptionsEx, else Options
  // The mask within the word that ex selects. The same numeric mask may mean something else in the
  // other word, so the two members must be changed together.
  uint32_t bit;
};

// An element absent from its table changes no internal bit when the set is written. A new option
// therefore needs a row here, with ex matching the word its constant belongs to: kto constants go
// with false, ktx constants with true.
constexpr TOptionBit kBehaviorBits[] = {
    {etoAnsiSort, true, ktxAnsiSort},
    {etoAutoCopySelectedToClipboard, true, ktxAutoCopySelectedToClipboard},
    {etoAutoSearch, true, ktxAutoSearch},
    {etoAutoSort, false, ktoAutoSort},
    {etoBandButtonClicking, true, ktxBandButtonClicking},
    {etoCaseInsensitive, false, ktoCaseInsensitive},
    {etoDragCollapse, true, ktxDragCollapse},
    {etoDragExpand, true, ktxDragExpand},
    {etoDragScroll, true, ktxDragScroll},
    {etoEditing, false, ktoEditing},
    {etoEnterShowEditor, true, ktxEnterShowEditor},
    {etoEnterThrough, true, ktxEnterThrough},
    {etoHeaderButtonClicking, true, ktxHeaderButtonClicking},
    {etoHorzThrough, true, ktxHorzThrough},
    {etoImmediateEditor, false, ktoImmediateEditor},
    {etoMouseScroll, true, ktxMouseScroll},
    {etoMultiSelect, false, ktoMultiSelect},
    {etoShowHourGlass, true, ktxShowHourGlass},
    {etoStoreToIniFile, false, ktoStoreToIniFile},
    {etoStoreToRegistry, false, ktoStoreToRegistry},
    {etoTabs, false, ktoTabs},
    {etoTabThrough, false, ktoTabThrough},
    {etoVertThrough, true, ktxVertThrough},
};

// Read by SetOptionsCustomize alone. The rows mix both words, which is why the mapping gets
// Options and OptionsEx in one pass.
constexpr TOptionBit kCustomizeBits[] = {
    {etoBandMoving, true, ktxBandMoving},
    {etoBandPanelSizing, true, ktxBandPanelSizing},
    {etoBandSizing, true, ktxBandSizing},
    {etoColumnMoving, false, ktoColumnMoving},
    {etoColumnSizing, false, ktoColumnSizing},
    {etoExtCustomizing, false, ktoExtCustomizing},
    {etoFullSizing, true, ktxFullSizing},
    {etoHeaderPanelSizing, true, ktxHeaderPanelSizing},
    {etoKeepColumnWidth, true, ktxKeepColumnWidth},
    {etoRowSizing, true, ktxRowSizing},
};

// etoIndicator and etoUseImageIndexForSelected have no row because no option bit stands for them:
// SetOptionsView passes the first to SetShowIndicator and handles the second by reloading the
// nodes.
constexpr TOptionBit kViewBits[] = {
    {etoAutoCalcPreviewLines, true, ktxAutoCalcPreviewLines},
    {etoAutoHeaderPanelHeight, true, ktxAutoHeaderPanelHeight},
    {etoAutoWidth, false, ktoAutoWidth},
    {etoBandHeaderWidth, true, ktxBandHeaderWidth},
    {etoDrawEndEllipsis, false, ktoDrawEndEllipsis},
    {etoHideFocusRect, false, ktoHideFocusRect},
    {etoHotTrack, true, ktxHotTrack},
    {etoInvertSelect, true, ktxInvertSelect},
    {etoPreview, false, ktoPreview},
    {etoRowAutoHeight, true, ktxRowAutoHeight},
    {etoRowSelect, false, ktoRowSelect},
    {etoShowButtonAlways, true, ktxShowButtonAlways},
    {etoUseBitmap, true, ktxUseBitmap},
};

// Sets or clears just the bits named in Table and leaves the others as they were. That lets the
// three option sets write to the same two words without undoing one another.
template <class S, size_t N>
void MapBits(const S& Set, const TOptionBit (&Table)[N], uint32_t& Options, uint32_t& OptionsEx) {
  // With a set holding only the element of ordinal 3, ToInt gives 8. The row for element 3 tests 8
  // & (1 << 3), which is nonzero, and turns its bit on; the row for element 2 tests 8 & 4, which
  // is zero, and turns its bit off.
  for (const TOptionBit& b : Table) {
    uint32_t& target = b.ex ? OptionsEx : Options;
    if (Set.ToInt() & (uint64_t{1} << b.element))
      target |= b.bit;
    else
      target &= ~b.bit;
  }
}

// The integer value of a field, or Default for a Null or unreadable one.
int FieldInteger(TField* Field, int Default) {
  // The null test sits inside the try as well, so an Exception raised by either call yields
  // Default. Something not derived from Exception still passes through.
  try {
    return Field->IsNull() ? Default : Field->AsInteger();
  } catch (const Exception&) {
    return Default;
  }
}

}  // namespace

// --- data link ----------------------------------------------------------------------------

TktDBTreeListDataLink::TktDBTreeListDataLink(TCustomktDBTreeList* Tree)
    : TktDBTreeListControlDataLink(Tree), tree_(Tree) {}

void TktDBTreeListDataLink::FocusControl(TField*& Field) {
  Heard([&] { tree_->FocusControl(Field); });
}

// Passes false, so the existing nodes are not cleared before the reload, unlike the path through
// DataLayoutChanged, which clears them first.
void TktDBTreeListDataLink::LayoutChanged() {
  Heard([&] { tree_->RebuildTree(false); });
}

void TktDBTreeListDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
  // The tree sees the event before the base link does, and the base handling is skipped when Heard
  // returns false.
  if (Heard([&] { tree_->DataEventHeard(Event); }))
    TktDBTreeListControlDataLink::DataEvent(Event, Info);
}

// --- life ---------------------------------------------------------------------------------

TCustomktDBTreeList::TCustomktDBTreeList(TComponent* AOwner)
    : TCustomktDBTreeListControl(AOwner), dataLink_(MakeOwned<TktDBTreeListDataLink>(this)) {}

TCustomktDBTreeList::~TCustomktDBTreeList() = default;

void TCustomktDBTreeList::AfterConstruction() {
  TCustomktDBTreeListControl::AfterConstruction();
  // The writers keep the internal bits in step; the two bits no published
  // option reaches are on.
  SetOptionsBehavior(TktDBTreeListOptionsBehavior::FromInt(kDBTreeListDefaultBehavior));
  // Each set writer returns early when the value equals what the field already holds, and then
  // maps no bits. The two whole-word writes further down make the internal state right in that
  // case too.
  SetOptionsCustomize(TktDBTreeListOptionsCustomize::FromInt(kDBTreeListDefaultCustomize));
  SetOptionsDB(TktDBTreeListOptionsDB::FromInt(kDBTreeListDefaultDB));
  SetOptionsView(TktDBTreeListOptionsView::FromInt(kDBTreeListDefaultView));
  // Must follow the set writers. They read the words, edit them and write them back, while this
  // call and the next replace each word outright, including bits that no table lists.
  SetOptions(kDBTreeListDefaultOptions);
  SetOptionsEx(kDBTreeListDefaultOptionsEx);
  SetHideFocusRect(false);
  SetHideSelection(false);
}

void TCustomktDBTreeList::BeforeDestruction() {
  // Comes first, while the columns and the data link that the layout describes still exist.
  SaveLayout();
  ClearSelection();
  // Unhooked while the tree is still whole; the link's last notification
  // (inactive) finds nothing to rebuild.
  unhooking_ = true;
  // unhooking_ is already up, so DataActiveChanged and DataLayoutChanged return at once if this
  // detachment reports back. Without the flag the dying tree would be rebuilt.
  if (dataLink_) dataLink_->SetDataSource(nullptr);
  TCustomktDBTreeListControl::BeforeDestruction();
}

void TCustomktDBTreeList::Loaded() {
  // Spans the whole sequence, so the rebuild, the layout load and the header adjustment fall
  // within one update.
  const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
  TCustomktDBTreeListControl::Loaded();
  DataLayoutChanged();
  // Runs after the rebuild so that the stored layout is applied to columns already bound to their
  // fields. The header row count comes last because it depends on the layout that results.
  LoadLayout();
  if (IsAutoHeaderPanelHeight()) AdjustHeaderPanelRowCount();
}

// Works in three stages: note what the removed field was used for, let the base class drop its
// references, then unbind the affected columns and look for a replacement. The notes must be taken
// first because the base call may clear the very pointers they compare.
void TCustomktDBTreeList::Notification(TComponent* AComponent, TOperation Operation) {
  // What the removed field was bound to, before the control forgets it.
  TField* field = Operation == opRemove ? dynamic_cast<TField*>(AComponent) : nullptr;
  const bool keyOrParent = field && (field == KeyFieldObject() || field == parentFieldObject_);
  const bool wasPreview = field && field == PreviewFieldObject();
  std::vector<TktDBTreeListColumn*> bound;
  bool anyBound = false;
  if (field)
    for (int i = 0; i < ColumnCount(); ++i)
      if (TktDBTreeListColumn* c = DBColumn(i); c && c->Field()) {
        // Remembers whether some column was bound at all, not just to this field. A removed key,
        // parent or preview field can make all columns forget theirs, and that matters only if one
        // had a field.
        anyBound = true;
        if (c->Field() == field) bound.push_back(c);
      }
  const TktTreeListBracket alive(this);
  TCustomktDBTreeListControl::Notification(AComponent, Operation);
  // The base handler may end with the tree gone, so alive is tested before a member is touched.
  // dataLink_ can also be empty when a removal arrives late in destruction.
  if (!alive || Operation != opRemove || !dataLink_ || !AComponent) return;
  if (AComponent == DataSource()) {
    SetDataSource(nullptr);
    return;
  }
  if (!field) return;
  // Both references are dropped even if only one of the two fields went away, since the parent and
  // child links need the pair.
  if (keyOrParent) {
    SetKeyFieldObject(nullptr);
    parentFieldObject_ = nullptr;
  }
  // A lost preview field unbinds all columns in any state; a lost key or parent field does so only
  // while the link is active. Otherwise only the columns in bound are affected.
  const bool all = wasPreview || (keyOrParent && dataLink_->Active());
  if (all)
    for (int i = 0; i < ColumnCount(); ++i)
      if (TktDBTreeListColumn* c = DBColumn(i)) ForgetColumnField(c);
  const bool forgot = !bound.empty() || (all && anyBound);
  TDataSet* ds = DataSet();
  // Nothing is rebound when no column lost a field, when there is no dataset, or while the dataset
  // has its controls disabled.
  if (!forgot || !ds || ds->ControlsDisabled()) return;
  const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
  // A replacement field of the same name takes the removed one's place.
  for (TktDBTreeListColumn* c : bound)
    if (TField* f = ds->FindField(c->FieldName()); f && f != field) c->SetFieldName(c->FieldName());
  // Without its key or parent field the tree structure no longer holds, so the nodes are built
  // again. Losing an ordinary column's field does not need this.
  if (keyOrParent && dataLink_->Active()) DataActiveChanged(ds->Active());
}

void TCustomktDBTreeList::ForgetColumnField(TktDBTreeListColumn* Column) {
  // While the control reads its stored form a column keeps the name without
  // binding it.
  const bool reading = ComponentState().Contains(csReading);
  // Setting the name to itself under csReading drops the field pointer and keeps the name, so a
  // later SetFieldName can bind the column again. The flag is taken away afterwards only if it was
  // not already set, because a load in progress still relies on it.
  IncludeState(csReading);
  Column->SetFieldName(Column->FieldName());
  if (!reading) ExcludeState(csReading);
}

// --- properties ---------------------------------------------------------------------------

void TCustomktDBTreeList::RebindChanged() { DataActiveChanged(dataLink_ && dataLink_->Active()); }

// An unchanged name returns early, because each real change costs a full rebuild through
// RebindChanged.
void TCustomktDBTreeList::SetParentField(const AnsiString& Value) {
  if (parentField_ == Value) return;
  parentField_ = Value;
  RebindChanged();
}

AnsiString TCustomktDBTreeList::RootValue() const {
  // Null and an unassigned Variant both read as empty text, the same text that SetRootValue turns
  // back into Null.
  return VarIsNull(rootValue_) || VarIsEmpty(rootValue_) ? AnsiString() : VarToStr(rootValue_);
}

void TCustomktDBTreeList::SetRootValue(const AnsiString& Value) {
  // Compared as string Variants: Null never equals a string, so the stored
  // Null stays as long as the new text is empty.
  if (Value.empty() && (VarIsNull(rootValue_) || VarIsEmpty(rootValue_))) return;
  // Only a stored string counts as equal. A stored integer 5 set to "5" fails the type test, is
  // replaced by the string "5" and causes a rebuild.
  if (VarType(rootValue_) == varString && VarToStr(rootValue_) == Value) return;
  rootValue_ = Value.empty() ? Null() : Variant(Value);
  RebindChanged();
}

TDataSource* TCustomktDBTreeList::DataSource() const {
  return dataLink_ ? dataLink_->DataSource() : nullptr;
}

void TCustomktDBTreeList::SetDataSource(TDataSource* Value) {
  if (!dataLink_ || Value == dataLink_->DataSource()) return;
  // Done before the link moves, so the selection is dropped while its own dataset is still
  // connected.
  ClearSelection();
  dataLink_->SetDataSource(Value);
  // Asks to be told when the data source is freed. Notification then sees it equal to DataSource()
  // and comes back here with nullptr, so that the link keeps no dangling pointer.
  if (Value) Value->FreeNotification(this);
}

void TCustomktDBTreeList::SetImageIndexFieldName(const AnsiString& Value) {
  if (imageIndexFieldName_ == Value) return;
  imageIndexFieldName_ = Value;
  RebindChanged();
}

void TCustomktDBTreeList::SetStateIndexFieldName(const AnsiString& Value) {
  if (stateIndexFieldName_ == Value) return;
  stateIndexFieldName_ = Value;
  RebindChanged();
}

// LoadNodeData copies this value into each text node it loads, so a change reaches existing nodes
// only through a reload.
void TCustomktDBTreeList::SetSelectedIndex(int Value) {
  if (selectedIndex_ == Value) return;
  selectedIndex_ = Value;
  RebindChanged();
}

// --- option sets ---------------------------------------------------------------------------

void TCustomktDBTreeList::SetOptionsBehavior(TktDBTreeListOptionsBehavior Value) {
  if (Value == optionsBehavior_) return;
  WithOptionBits([&](uint32_t& o, uint32_t& ox) {
    MapBits(Value, kBehaviorBits, o, ox);
    optionsBehavior_ = Value;
  });
}

void TCustomktDBTreeList::SetOptionsCustomize(TktDBTreeListOptionsCustomize Value) {
  if (Value == optionsCustomize_) return;
  WithOptionBits([&](uint32_t& o, uint32_t& ox) {
    MapBits(Value, kCustomizeBits, o, ox);
    optionsCustomize_ = Value;
  });
}

void TCustomktDBTreeList::SetOptionsView(TktDBTreeListOptionsView Value) {
  if (Value == optionsView_) return;
  // The two exclude each other; the inverted selection wins.
  if (Value.Contains(etoInvertSelect)) Value.Exclude(etoRowSelect);
  // Worked out before the mapping below overwrites optionsView_, which still holds the old set
  // here.
  const bool imageChanged = Value.Contains(etoUseImageIndexForSelected) !=
                            optionsView_.Contains(etoUseImageIndexForSelected);
  WithOptionBits([&](uint32_t& o, uint32_t& ox) {
    MapBits(Value, kViewBits, o, ox);
    if (Value.Contains(etoRowSelect)) ox &= ~ktxInvertSelect;
    SetShowIndicator(Value.Contains(etoIndicator));
    optionsView_ = Value;
  });
  // The nodes' selected images come from another source now.
  if (imageChanged) DataLayoutChanged();
}

// These options have no internal bits. Code such as CanAutoCalcKeyValue asks optionsDB_ directly,
// so the new set is stored before the selection is cleared or the tree rebuilt.
void TCustomktDBTreeList::SetOptionsDB(TktDBTreeListOptionsDB Value) {
  if (Value == optionsDB_) return;
  const TktDBTreeListOptionsDB old = optionsDB_;
  optionsDB_ = Value;
  if (old.Contains(etoUseBookmarks) != Value.Contains(etoUseBookmarks)) ClearSelection();
  // Value - old holds just the newly added elements. Going from {} to {etoCanNavigation} leaves
  // that element and reloads; going back leaves nothing and the nodes stay. etoLoadAllRecords
  // differs in that a change in either direction reloads.
  const bool switchedOn =
      (Value - old).Contains(etoCanNavigation) || (Value - old).Contains(etoCheckHasChildren);
  if (switchedOn || old.Contains(etoLoadAllRecords) != Value.Contains(etoLoadAllRecords))
    DataLayoutChanged();
}

// Gives Map copies of both words and writes them back under one update bracket. Map also stores
// the new published set, so that the set and the bits change together.
void TCustomktDBTreeList::WithOptionBits(const std::function<void(uint32_t&, uint32_t&)>& Map) {
  const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
  uint32_t o = Options();
  uint32_t ox = OptionsEx();
  Map(o, ox);
  SetOptions(o);
  SetOptionsEx(ox);
}

// A new key can be derived only if all records are loaded or a handler supplies it; the option
// alone is not enough.
bool TCustomktDBTreeList::CanAutoCalcKeyValue() {
  return optionsDB_.Contains(etoAutoCalcKeyValue) &&
         (optionsDB_.Contains(etoLoadAllRecords) || static_cast<bool>(OnGetUniqueKeyValue));
}

bool TCustomktDBTreeList::IsAutoSearch() {
  // Incremental search needs every node.
  return IsLoadAllRecords() && TCustomktDBTreeListControl::IsAutoSearch();
}

// --- node data ------------------------------------------------------------------------------

TktTreeListNode* TCustomktDBTreeList::CreateNode() { return Create<TktDBTreeListNode>(this); }

void TCustomktDBTreeList::NodeKeyChanged() { keyNodesMade_ = false; }

void TCustomktDBTreeList::NodeInserted(TktTreeListNode* Node) {
  // Cleared before the base handler runs, so code reached from there already sees that the key
  // nodes must be made again.
  keyNodesMade_ = false;
  TCustomktDBTreeListControl::NodeInserted(Node);
}

void TCustomktDBTreeList::LoadNodeData(TktTreeListNode* Node) {
  TCustomktDBTreeListControl::LoadNodeData(Node);
  auto* n = dynamic_cast<TktTreeListTextNode*>(Node);
  if (n) {
    // The node's present index is the fallback, so a Null or unreadable field leaves the image as
    // it was. StateIndex works the same way.
    if (imageIndexFieldObject_) n->ImageIndex = FieldInteger(imageIndexFieldObject_, n->ImageIndex);
    if (stateIndexFieldObject_) n->StateIndex = FieldInteger(stateIndexFieldObject_, n->StateIndex);
    // Must follow the ImageIndex step. If the field gives 4 and etoUseImageIndexForSelected is on,
    // the selected image becomes 4 too; with the option off it is selectedIndex_ whatever the
    // field says.
    n->SelectedIndex =
        optionsView_.Contains(etoUseImageIndexForSelected) ? n->ImageIndex : selectedIndex_;
  }
  // A record being inserted has no bookmark yet; it gets one when the tree
  // reloads after the post.
  if (auto* t = dynamic_cast<TktDBTreeListNode*>(Node)) {
    TDataSet* ds = DataSet();
    t->Bookmark.SetText(IsUseBookmarks() && ds && ds->State() == dsBrowse ? ds->Bookmark()
                                                                          : AnsiString());
  }
  DoRefreshNodeData(Node);
}

void TCustomktDBTreeList::RefreshNode(TktTreeListNode* Node) {
  const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, Node);
  if (Node && CanNavigation() && !IsDataBindingIncomplete()) LoadNodeData(Node);
  // Loading the data runs DoRefreshNodeData, after which the node or the tree may be gone. Neither
  // is used again unless both survived.
  if (!alive.ItemAlive()) return;
  // New data can change the height of this row or its preview and so move the rows below it.
  // Repainting the single node is enough only when heights cannot change.
  if (IsRowAutoHeight() || (IsPreviewVisible() && IsAutoCalcPreviewLines())) {
    RefreshNodes();
    Invalidate();
  } else if (Node) {
    InvalidateNode(Node, false);
  }
}

Variant TCustomktDBTreeList::GetNodeValue(TktTreeListNode* Node, int Column) {
  TNodeVariantData data = GetNodeVariantData(Node, Column);
  // The flag, not the value, tells whether a field supplied the data, so a Null field value is
  // returned as Null and not replaced by the text.
  if (data.AssignedValues & TNodeVariantData::HasFieldValue) return data.FieldValue;
  return Variant(TCustomktTreeListControl::GetNodeString(Node, Column));
}

Variant TCustomktDBTreeList::GetNodeSortValue(TktTreeListNode* Node, int Column) {
  AnsiString text;
  Variant value;
  // GetNodeSortText fills text when it returns true and value when it returns false, so just one
  // of the two is meaningful.
  return GetNodeSortText(Node, Column, text, value) ? Variant(text) : value;
}

bool TCustomktDBTreeList::GetNodeSortText(TktTreeListNode* Node, int Column, AnsiString& Text,
                                          Variant& Value) {
  TktDBTreeListColumn* c = DBColumn(Column);
  if (c && c->GetValueVarType() == varString) {
    // The column's OnGetText may free the control.
    const TktTreeListBracket alive(this);
    Text = GetNodeString(Node, Column);
    // Upper-casing makes "abc" and "ABC" equal as sort keys. The liveness test comes first because
    // IsCaseInsensitive reads the tree; the text itself is a caller's variable and can still be
    // returned.
    if (alive && IsCaseInsensitive()) Text = AnsiUpperCase(Text);
    return true;
  }
  Value = GetNodeVariantData(Node, Column).FieldValue;
  return false;
}

AnsiString TCustomktDBTreeList::GetFooterText(TktTreeListNode* Node, int Column, int FooterIndex) {
  // Index -1 asks for the column's own summary and ignores Node. A column that is not a database
  // column gives empty text.
  if (FooterIndex == -1) {
    AnsiString text;
    if (TktDBTreeListColumn* c = DBColumn(Column)) c->GetSummaryText(text);
    return text;
  }
  return TCustomktDBTreeListControl::GetFooterText(Node, Column, FooterIndex);
}

void TCustomktDBTreeList::DoDeletion(TktTreeListNode* Node, TktTreeListNode* Prior,
                                     bool WasDisplayed, bool IsLast,
                                     TktTreeListNode* NextDisplayed) {
  const TktTreeListBracket alive(this);
  TCustomktDBTreeListControl::DoDeletion(Node, Prior, WasDisplayed, IsLast, NextDisplayed);
  // Node is compared by address only and not dereferenced, since the base call may already have
  // finished with it.
  if (alive.TreeAlive() && Node == editingNode_) editingNode_ = nullptr;
}

void TCustomktDBTreeList::CancelAutoHeaderPanelHeight() {
  TCustomktDBTreeListControl::CancelAutoHeaderPanelHeight();
  // Edits the published set directly so that it agrees with the cancelled state. SetOptionsView
  // would map all view bits again.
  optionsView_.Exclude(etoAutoHeaderPanelHeight);
}

// --- expanding and walking ----------------------------------------------------------------

void TCustomktDBTreeList::DoExpanding(TktTreeListNode* Node, bool& Allow) {
  const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, Node);
  TCustomktDBTreeListControl::DoExpanding(Node, Allow);
  // Children are read on first expansion only: a node that already has some, a refused expansion
  // or a load in progress needs nothing more.
  if (!alive.ItemAlive() || !Allow || !Node || Node->Count() > 0 || dataLoading_) return;
  LoadNodes(Node);
  if (!alive.ItemAlive()) return;
  // The child mark was a guess until now. If LoadNodes finds no records, Count() is 0, the mark is
  // removed and the expansion is refused.
  Node->SetHasChildren(Node->Count() > 0);
  Allow = Node->HasChildren();
}

TktTreeListNode* TCustomktDBTreeList::GetRelativeNode(TktTreeListNode* Node, int Kind,
                                                      bool WholeTree) {
  // The whole tree's next node needs the children read first.
  if (Node && Kind == 2 && WholeTree && !IsLoadAllRecords() && !Node->Expanded() &&
      Node->HasChildren())
    Node->SetExpanded(true);
  return TCustomktDBTreeListControl::GetRelativeNode(Node, Kind, WholeTree);
}

// --- sorting --------------------------------------------------------------------------------

void TCustomktDBTreeList::SortByColumn(TktTreeListColumn* Column) {
  if (!Column) return;
  SortNodes(Column->GetIndex(), Column->Sorted() == csDown, -1);
}

void TCustomktDBTreeList::SortingChanged() {
  if (!IsAutoSort()) return;
  const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
  SortByColumn(GetSortedColumn());
}

bool TCustomktDBTreeList::SortedOrderStands() {
  TktTreeListColumn* sorted = IsAutoSort() ? GetSortedColumn() : nullptr;
  // With automatic sorting off or no sorted column there is no order to preserve, so the answer is
  // false.
  if (!sorted) return false;
  // A column's text handler may give other texts now than at the sort.
  for (int i = 0; i < ColumnCount(); ++i)
    if (TktDBTreeListColumn* c = DBColumn(i); c && c->OnGetText) return false;
  return SortedOrderHolds(sorted->GetIndex(), sorted->Sorted() == csDown);
}

void TCustomktDBTreeList::SortedColumnChanged(TktTreeListColumn* Column) {
  if (IsMultiSort()) GetSortedColumn();
  TCustomktDBTreeListControl::SortedColumnChanged(Column);
  if (IsAutoSort() && !IsSortLocked()) SortByColumn(Column);
}

// --- rebuilding -------------------------------------------------------------------------------

void TCustomktDBTreeList::DataActiveChanged(bool Active) {
  // Guards the editor as well as the rebuild: during unhooking neither may be touched.
  if (unhooking_) return;
  if (!Active) CloseEditor();
  DataLayoutChanged();
}

void TCustomktDBTreeList::DataLayoutChanged() {
  // While a load is open the request is dropped, not queued. EndDataLoad makes up for it with one
  // rebuild when the outermost load closes.
  if (dataLoadCount_ > 0 || unhooking_) return;
  RebuildTree(true);
}

void TCustomktDBTreeList::ColumnFieldChanged(TktDBTreeListColumn* Column) {
  (void)Column;
  // RebuildTree sets the field name of each column again, and a column that reports this would
  // come back here. The flag stops that recursion.
  if (inColumnFieldChanged_) return;
  inColumnFieldChanged_ = true;
  const TktTreeListBracket alive(this);
  try {
    DataLayoutChanged();
  } catch (...) {
    // The flag is a member, so it is reset only if the tree outlived the rebuild. The exception
    // goes on to the caller in both cases.
    if (alive.TreeAlive()) inColumnFieldChanged_ = false;
    throw;
  }
  if (alive.TreeAlive()) inColumnFieldChanged_ = false;
}

void TCustomktDBTreeList::RebuildTree(bool ClearFirst) {
  const TktTreeListBracket update(this, TktTreeListBracket::bkUpdate);
  // The editor's pending text belongs to the tree being replaced.
  if (TktInplaceEdit* editor = InplaceEditor()) editor->SetModified(false);
  CloseEditor();
  if (ClearFirst) ClearNodes();
  // The order matters: the old map is emptied, a new one is built if the link is active, the
  // columns look up their fields again by name, and only then are nodes loaded through those
  // columns.
  dataLink_->ClearFieldMap();
  if (dataLink_->Active()) BuildFieldMap();
  for (int i = 0; i < ColumnCount(); ++i)
    if (TktDBTreeListColumn* c = DBColumn(i)) c->SetFieldName(c->FieldName());
  ReloadNodes();
}

void TCustomktDBTreeList::LayoutRecalculated() {
  TCustomktDBTreeListControl::LayoutRecalculated();
  const TLiveToken alive(this);
  ResolveFields();
  // Resolving the fields may end with the tree freed, so the focus step is guarded. It comes
  // second because it works with the fields just resolved.
  if (!alive) return;
  SyncFocusWithDataSet();
}

void TCustomktDBTreeList::BeginDataLoad() {
  BeginUpdate();
  // Only the outermost call raises the flag; nested calls just add to the count. Each call must be
  // matched by EndDataLoad, which also closes the update opened here.
  if (dataLoadCount_ == 0) dataLoading_ = true;
  ++dataLoadCount_;
}

void TCustomktDBTreeList::EndDataLoad() {
  const TktTreeListBracket alive(this);
  try {
    // After two begins the count is 2. The first end makes it 1 and does nothing more; the second
    // makes it 0 and rebuilds. The count must reach 0 before DataLayoutChanged is called, which
    // otherwise returns early. An end without a begin leaves the count at 0.
    if (dataLoadCount_ > 0 && --dataLoadCount_ == 0) {
      dataLoading_ = false;
      DataLayoutChanged();
    }
  } catch (...) {
    // The update is closed even when the rebuild throws, or the tree would stay locked against
    // updates.
    if (alive.TreeAlive()) EndUpdate();
    throw;
  }
  if (alive.TreeAlive()) EndUpdate();
}

void TCustomktDBTreeList::BeginLayoutLoad(TktRegIniWrapper* Storage) {
  // Opened before the base class starts, so that column changes made during the layout load do not
  // each rebuild the tree. EndLayoutLoad closes in the opposite order.
  BeginDataLoad();
  TCustomktDBTreeListControl::BeginLayoutLoad(Storage);
}

void TCustomktDBTreeList::EndLayoutLoad(TktRegIniWrapper* Storage) {
  const TktTreeListBracket alive(this);
  try {
    TCustomktDBTreeListControl::EndLayoutLoad(Storage);
  } catch (...) {
    // The data load is closed on failure too; otherwise dataLoadCount_ would stay above 0 and
    // block later rebuilds.
    if (alive.TreeAlive()) EndDataLoad();
    throw;
  }
  if (alive.TreeAlive()) EndDataLoad();
}

void TCustomktDBTreeList::LoadTreeListLayout(TktRegIniWrapper* Storage, const AnsiString& Path) {
  TCustomktDBTreeListControl::LoadTreeListLayout(Storage, Path);
  // The current setting is the default, so a layout stored without this entry leaves the tree as
  // it is. The entry names must match those in SaveTreeListLayout.
  SetShowNewItemRow(Storage->ReadBool(Path, "ShowNewItemRow", ShowNewItemRow()));
  SetShowFooter(Storage->ReadBool(Path, "ShowFooter", ShowFooter()));
}

void TCustomktDBTreeList::SaveTreeListLayout(TktRegIniWrapper* Storage, const AnsiString& Path) {
  TCustomktDBTreeListControl::SaveTreeListLayout(Storage, Path);
  Storage->WriteBool(Path, "ShowNewItemRow", ShowNewItemRow());
  Storage->WriteBool(Path, "ShowFooter", ShowFooter());
}

// --- the published class ----------------------------------------------------------------------

const TPropTable& TktDBTreeList::PublishedProperties() {
  using T = TktDBTreeList;
  // The option defaults are the constants that AfterConstruction applies. Change them in both
  // places through the constant, or a new tree will no longer match its declared defaults.
  static const TPropInfo props[] = {
      Published<&T::KeyField, &T::SetKeyField>("KeyField"),
      Published<&T::ParentField, &T::SetParentField>("ParentField"),
      Published<&T::RootValue, &T::SetRootValue>("RootValue"),
      Published<&T::DataSource, &T::SetDataSource>("DataSource"),
      Published<&T::ImageIndexFieldName, &T::SetImageIndexFieldName>("ImageIndexFieldName"),
      Published<&T::StateIndexFieldName, &T::SetStateIndexFieldName>("StateIndexFieldName"),
      Published<&T::SelectedIndex, &T::SetSelectedIndex>("SelectedIndex").Default(-1),
      Published<&T::OptionsBehavior, &T::SetOptionsBehavior>("OptionsBehavior")
          .Default(TktDBTreeListOptionsBehavior::FromInt(kDBTreeListDefaultBehavior)),
      Published<&T::OptionsCustomize, &T::SetOptionsCustomize>("OptionsCustomize")
          .Default(TktDBTreeListOptionsCustomize::FromInt(kDBTreeListDefaultCustomize)),
      Published<&T::OptionsDB, &T::SetOptionsDB>("OptionsDB")
          .Default(TktDBTreeListOptionsDB::FromInt(kDBTreeListDefaultDB)),
      Published<&T::OptionsView, &T::SetOptionsView>("OptionsView")
          .Default(TktDBTreeListOptionsView::FromInt(kDBTreeListDefaultView)),
      Published<&T::OnGetUniqueKeyValue>("OnGetUniqueKeyValue"),
      Published<&T::OnMoveTo>("OnMoveTo"),
  };
  // Joined with the inherited properties and built once, on the first call; later calls return the
  // same table.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

namespace {
int gFormsUnitStarts = 0;  // calls nest
}  // namespace

void ktDBTreeListFormsInitialize() {
  // The first call sees 0 and registers the class; a second sees 1 and only raises the count.
  if (gFormsUnitStarts++ > 0) return;
  RegisterClass(&TktDBTreeList::StaticClass());
}

void ktDBTreeListFormsFinalize() {
  // A call without a matching start is ignored, so the count cannot go below zero. After two
  // starts the first finalize leaves 1 and keeps the class registered; the second reaches 0 and
  // removes it.
  if (gFormsUnitStarts == 0 || --gFormsUnitStarts > 0) return;
  UnRegisterClass(&TktDBTreeList::StaticClass());
}

}  // namespace kt

KL_CLASS_IMPL(kt::TktDBTreeListNode)
KL_CLASS_IMPL(kt::TktDBTreeListDataLink)
KL_CLASS_IMPL(kt::TCustomktDBTreeList)
KL_CLASS_IMPL(kt::TktDBTreeList)
