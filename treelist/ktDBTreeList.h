// The tree list that shows the records of a dataset as a tree: each record is
// a node keyed by its KeyField value and hung under the node whose key its
// ParentField value names; records whose parent matches no key are roots. The
// tree is built either from every record at once or level by level on demand
// under RootValue, and is rebuilt when the binding, the layout or the data
// options change. Four published option sets stand for the tree list's
// internal option bits.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ktConsts.h"
#include "ktDBTreeListControl.h"
#include "ktNumberTable.h"

class TDatabase;

namespace kt {

class TCustomktDBTreeList;
class TktDBTreeListNode;

enum TktDBTreeListOptionBehavior {
  etoAnsiSort,
  etoAutoCopySelectedToClipboard,
  etoAutoDragDrop,
  etoAutoDragDropCopy,
  etoAutoSearch,
  etoAutoSort,
  etoBandButtonClicking,
  etoCaseInsensitive,
  etoDblClick,
  etoDragCollapse,
  etoDragExpand,
  etoDragScroll,
  etoEditing,
  etoEnterShowEditor,
  etoEnterThrough,
  etoHeaderButtonClicking,
  etoHorzThrough,
  etoImmediateEditor,
  etoMouseScroll,
  etoMultiSelect,
  etoShowHourGlass,
  etoStoreToIniFile,
  etoStoreToRegistry,
  etoTabs,
  etoTabThrough,
  etoVertThrough
};
KL_ENUM_INFO(TktDBTreeListOptionBehavior, "etoAnsiSort", "etoAutoCopySelectedToClipboard",
             "etoAutoDragDrop", "etoAutoDragDropCopy", "etoAutoSearch", "etoAutoSort",
             "etoBandButtonClicking", "etoCaseInsensitive", "etoDblClick", "etoDragCollapse",
             "etoDragExpand", "etoDragScroll", "etoEditing", "etoEnterShowEditor",
             "etoEnterThrough", "etoHeaderButtonClicking", "etoHorzThrough", "etoImmediateEditor",
             "etoMouseScroll", "etoMultiSelect", "etoShowHourGlass", "etoStoreToIniFile",
             "etoStoreToRegistry", "etoTabs", "etoTabThrough", "etoVertThrough")
using TktDBTreeListOptionsBehavior = TSet<TktDBTreeListOptionBehavior, 32>;

enum TktDBTreeListOptionCustomize {
  etoBandMoving,
  etoBandPanelSizing,
  etoBandSizing,
  etoColumnMoving,
  etoColumnSizing,
  etoExtCustomizing,
  etoFullSizing,
  etoHeaderPanelSizing,
  etoKeepColumnWidth,
  etoRowSizing
};
KL_ENUM_INFO(TktDBTreeListOptionCustomize, "etoBandMoving", "etoBandPanelSizing", "etoBandSizing",
             "etoColumnMoving", "etoColumnSizing", "etoExtCustomizing", "etoFullSizing",
             "etoHeaderPanelSizing", "etoKeepColumnWidth", "etoRowSizing")
using TktDBTreeListOptionsCustomize = TSet<TktDBTreeListOptionCustomize, 16>;

enum TktDBTreeListOptionDB {
  etoAutoCalcKeyValue,
  etoCancelOnExit,
  etoCanDelete,
  etoCanInsert,
  etoCanNavigation,
  etoCheckHasChildren,
  etoConfirmDelete,
  etoLoadAllRecords,
  etoResetColumnFocus,
  etoSyncSelection,
  etoUseBookmarks
};
KL_ENUM_INFO(TktDBTreeListOptionDB, "etoAutoCalcKeyValue", "etoCancelOnExit", "etoCanDelete",
             "etoCanInsert", "etoCanNavigation", "etoCheckHasChildren", "etoConfirmDelete",
             "etoLoadAllRecords", "etoResetColumnFocus", "etoSyncSelection", "etoUseBookmarks")
using TktDBTreeListOptionsDB = TSet<TktDBTreeListOptionDB, 16>;

enum TktDBTreeListOptionView {
  etoAutoCalcPreviewLines,
  etoAutoHeaderPanelHeight,
  etoAutoWidth,
  etoBandHeaderWidth,
  etoDrawEndEllipsis,
  etoHideFocusRect,
  etoHotTrack,
  etoIndicator,
  etoInvertSelect,
  etoPreview,
  etoRowAutoHeight,
  etoRowSelect,
  etoShowButtonAlways,
  etoUseBitmap,
  etoUseImageIndexForSelected
};
KL_ENUM_INFO(TktDBTreeListOptionView, "etoAutoCalcPreviewLines", "etoAutoHeaderPanelHeight",
             "etoAutoWidth", "etoBandHeaderWidth", "etoDrawEndEllipsis", "etoHideFocusRect",
             "etoHotTrack", "etoIndicator", "etoInvertSelect", "etoPreview", "etoRowAutoHeight",
             "etoRowSelect", "etoShowButtonAlways", "etoUseBitmap", "etoUseImageIndexForSelected")
using TktDBTreeListOptionsView = TSet<TktDBTreeListOptionView, 16>;

inline constexpr uint32_t kDBTreeListDefaultBehavior = 0x1023C2C;
inline constexpr uint32_t kDBTreeListDefaultCustomize = 0x11D;
inline constexpr uint32_t kDBTreeListDefaultDB = 0xF7;
inline constexpr uint32_t kDBTreeListDefaultView = 0x6808;
// The image of the published defaults plus the two internal bits no
// published option reaches (select across levels, multi-column sort).
inline constexpr uint32_t kDBTreeListDefaultOptions = 0x48B7;
inline constexpr uint32_t kDBTreeListDefaultOptionsEx = 0x4403436;

using TktGetUniqueKeyValueEvent = TEvent<void(TObject* Sender, Variant& UniqueKeyValue)>;
using TktDBTreeListMoveToEvent =
    TEvent<void(TObject* Sender, TktDBTreeListNode* AttachNode,
                TktTreeListNodeAttachMode AttachMode, TList* Nodes, bool& IsCopy, bool& Done)>;

// What OnChangeNodeEx compares: the record key under the focus and whether
// the focused node is selected.
struct TktChangeDBTreeListNodeInfo {
  Variant KeyValue = Null();
  bool NodeSelected = false;
};

// A node of the dataset-bound tree list: the record's data and its parent value.
class TktDBTreeListNode : public TktDBTreeListControlNode {
  KL_CLASS_EXTERN(TktDBTreeListNode, TktDBTreeListControlNode)
 public:
  explicit TktDBTreeListNode(TCustomktTreeList* AOwner) : TktDBTreeListControlNode(AOwner) {}
  // Deletes the node's record and the records of its subtree, children
  // before their parents; records already gone are skipped.
  void DeleteRecords() override;
  Variant ParentValue = Null();
  // The record's bookmark when the tree keeps bookmarks (read as the node
  // loads); empty otherwise. With it a write finds this very record even
  // where another record has the same key. One text.
  TktPackedTexts Bookmark;
};

// A record as a write finds it again: by its bookmark when one is known,
// else as the first record with its key.
struct TktRecordRef {
  Variant Key = Null();
  AnsiString Bookmark;
  bool Gone = false;  // no record had the key when the bookmarks were read
};

// Many writes to a dataset as one: its controls disabled (they hear of the
// writes once, at the end) and, unless one is open already, one transaction
// of its database, so that the engine keeps the writes to disk once rather
// than once a record. The transaction is committed on every path out: what
// was written before a failure stands, as it did record by record. A
// dataset or database that a handler freed meanwhile is left alone.
class TktDataSetWrites {
 public:
  explicit TktDataSetWrites(TDataSet* DataSet);
  ~TktDataSetWrites();
  TktDataSetWrites(const TktDataSetWrites&) = delete;
  TktDataSetWrites& operator=(const TktDataSetWrites&) = delete;
  // Ends the transaction now, so that a failure to keep the writes reaches
  // the caller.
  void Commit();

 private:
  TDataSet* ds_;
  TLiveToken dataAlive_;
  TDatabase* db_ = nullptr;
  TLiveToken dbAlive_;
};

// A record of a copied subtree and the index of its parent's entry in the
// same list (-1 for the top record).
struct TktCopiedRecord {
  TktRecordRef Record;
  int Parent = -1;
};

// One record captured for a copy by drag and drop: its key, the values of
// the copied fields (a variant array in the order of the copied-field list)
// and the captures of its child records.
struct TNodeBuffer {
  TNodeBuffer() = default;
  // Takes a deep capture apart without one call per level.
  ~TNodeBuffer();
  TNodeBuffer(const TNodeBuffer&) = delete;
  TNodeBuffer& operator=(const TNodeBuffer&) = delete;
  Variant KeyValue = Null();
  Variant FieldValues;
  std::vector<std::unique_ptr<TNodeBuffer>> ChildBuffers;
};

// The tree list's link: the control's link plus the requests to focus a
// field's control and the layout changes of the dataset.
class TktDBTreeListDataLink : public TktDBTreeListControlDataLink {
  KL_CLASS_EXTERN(TktDBTreeListDataLink, TktDBTreeListControlDataLink)
 public:
  explicit TktDBTreeListDataLink(TCustomktDBTreeList* Tree);
  TCustomktDBTreeList* Tree() const { return tree_; }

 protected:
  void FocusControl(TField*& Field) override;
  void LayoutChanged() override;
  // Any news of changed records makes the tree forget where the runs of
  // children start.
  void DataEvent(TDataEvent Event, intptr_t Info) override;

 private:
  TCustomktDBTreeList* tree_;
};

// A node key under the tree list's total variant order, with integer keys
// (the common case) held as numbers so that comparing them costs nothing.
struct TktNodeKey {
  TktNodeKey() = default;
  explicit TktNodeKey(const Variant& Value);
  Variant AsVariant() const {
    return integer ? Variant(static_cast<long long>(number)) : value ? *value : Variant();
  }
  bool integer = false;
  int64_t number = 0;
  std::optional<Variant> value;  // when not an integer
};
struct TktNodeKeyLess {
  bool operator()(const TktNodeKey& A, const TktNodeKey& B) const {
    if (A.integer && B.integer) return A.number < B.number;
    return TktTreeListVariantCompare(A.AsVariant(), B.AsVariant()) < 0;
  }
};

class TCustomktDBTreeList : public TCustomktDBTreeListControl {
  KL_CLASS_EXTERN(TCustomktDBTreeList, TCustomktDBTreeListControl)
 public:
  explicit TCustomktDBTreeList(TComponent* AOwner);
  ~TCustomktDBTreeList() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // --- properties
  AnsiString ParentField() const { return parentField_; }
  void SetParentField(const AnsiString& Value);
  // Null reads as the empty string; an empty string stores Null.
  AnsiString RootValue() const;
  void SetRootValue(const AnsiString& Value);
  const Variant& RootVariantValue() const { return rootValue_; }
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);
  AnsiString ImageIndexFieldName() const { return imageIndexFieldName_; }
  void SetImageIndexFieldName(const AnsiString& Value);
  AnsiString StateIndexFieldName() const { return stateIndexFieldName_; }
  void SetStateIndexFieldName(const AnsiString& Value);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int Value);
  TktDBTreeListOptionsBehavior GetOptionsBehavior() const { return optionsBehavior_; }
  void SetOptionsBehavior(TktDBTreeListOptionsBehavior Value);
  TktDBTreeListOptionsCustomize OptionsCustomize() const { return optionsCustomize_; }
  void SetOptionsCustomize(TktDBTreeListOptionsCustomize Value);
  TktDBTreeListOptionsDB OptionsDB() const { return optionsDB_; }
  void SetOptionsDB(TktDBTreeListOptionsDB Value);
  TktDBTreeListOptionsView OptionsView() const { return optionsView_; }
  void SetOptionsView(TktDBTreeListOptionsView Value);

  TField* ParentFieldObject() const { return parentFieldObject_; }
  TField* ImageIndexFieldObject() const { return imageIndexFieldObject_; }
  TField* StateIndexFieldObject() const { return stateIndexFieldObject_; }
  bool DataLoading() const { return dataLoading_; }
  bool Locating() const { return locating_; }
  int DataLoadCount() const { return dataLoadCount_; }
  TktTreeListNode* EditingNode() const { return editingNode_; }

  TktGetUniqueKeyValueEvent OnGetUniqueKeyValue;
  TktDBTreeListMoveToEvent OnMoveTo;

  // --- operations the tree list introduces
  virtual bool CanAutoCalcKeyValue();
  virtual bool IsAutoDragDrop() { return optionsBehavior_.Contains(etoAutoDragDrop); }
  // The key of a new record: the event's value, else (every record loaded)
  // the largest key + 1 + Offset, 0 when there is no numeric key; Null when
  // neither applies or the arithmetic fails.
  virtual void GetUniqueKeyValue(const Variant& Offset, Variant& Value);
  // Where a drop at (X, Y) attaches the dragged nodes, and whether every
  // dragged node may go there.
  virtual bool CanDropAt(int X, int Y, TktTreeListNodeAttachMode& AttachMode,
                         TktTreeListNode*& AttachNode);
  bool CanDropAt(int X, int Y);

  // --- writing to the dataset (ktDBTreeListEdit.cpp, ktDBTreeListDragDrop.cpp)
  // Deletes the records of the selected nodes with their subtrees.
  void DeleteSelection() override;
  // Asks before deleting (only with etoConfirmDelete); False for Cancel.
  bool ConfirmDelete();
  // The nodes a drag carries: the selected ones in selection order, else
  // the drag node.
  std::vector<TktTreeListNode*> DraggedNodes();
  void KeyDown(WORD& Key, TShiftState Shift) override;
  // The node's own record: its bookmark where it keeps one, else its key.
  TktRecordRef NodeRecord(TktTreeListNode* Node);
  // Puts the dataset on the record; False when it is gone.
  bool GotoRecord(const TktRecordRef& Record);
  // The records under Key as the dataset holds them (every record whose
  // parent is Key, wherever the order puts it, and theirs in turn), depth
  // first with each before its children, each with its bookmark. One pass
  // over the dataset, whatever the depth.
  std::vector<TktRecordRef> SubtreeRecords(const Variant& Key);
  // Gives each record known by key alone the bookmark of the record with
  // that key (or marks it gone), in one pass over the dataset, so that a
  // write finds every record without searching for it. False, with nothing
  // changed, when such a key is shared: a write by it could reach the wrong
  // record.
  bool BookmarkRecords(std::vector<TktRecordRef>& Records);
  // Nodes sorted by level, less each one whose predecessor in that order is
  // its ancestor (it goes with that ancestor's subtree).
  static std::vector<TktTreeListNode*> SubtreeTops(const std::vector<TktTreeListNode*>& Nodes);
  // Tells the user that a delete, a move or a copy was refused for a shared
  // key; Message is the one of the three.
  void RefuseSharedKey(const TResStringRec& Message);
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;

  // --- building the tree from the dataset
  // Finds the key, parent and image field objects by name (nil when absent).
  void ResolveFields();
  // Node nil: the whole tree; else the children of Node.
  void LoadNodes(TktTreeListNode* Node);
  void ReloadNodes();
  void RebuildTree(bool ClearFirst);
  // The parent value of the top level: Null for an empty RootValue.
  Variant GetRootVariant() const;
  // Whether a record has Node's key as its parent (always without the check option).
  bool HasChildRecords(TktTreeListNode* Node);
  // Goes to the first record whose parent value is V, as Locate by the
  // parent field does; false when none has it.
  bool LocateParentRun(const Variant& V);
  // The record numbers of every record whose parent value is V, in the
  // dataset's order, from the table of parent values; nil where the table
  // does not serve (the caller searches the dataset).
  const std::vector<int>* ParentRecordNumbers(const Variant& V);
  // Goes to the first record whose key is K, as Locate by the key field does
  // (through the table of keys where it serves); false when none has it.
  bool LocateKey(const Variant& K);
  // Whether the tables of parent values and keys serve a look-up of Value in
  // Field, made now if they are due.
  bool RecordTablesServe(const Variant& Value, const TField* Field);
  // Forgets where the runs of children start (the records may have changed).
  void ForgetParentRuns();
  // The link heard Event: all but moves and the tree's own loads may have
  // changed records.
  void DataEventHeard(TDataEvent Event);
  // Whether following the parents from P reaches the root value.
  bool ChainReachesRoot(Variant P);
  void BeginDataLoad();
  void EndDataLoad();

  // --- overrides
  TktTreeListNode* CreateNode() override;
  void NodeInserted(TktTreeListNode* Node) override;
  void NodeKeyChanged() override;
  bool IsDblClickAllowed() override { return optionsBehavior_.Contains(etoDblClick); }
  bool IsAutoDragDropCopy() override { return optionsBehavior_.Contains(etoAutoDragDropCopy); }
  bool IsAutoSearch() override;
  void DoExpanding(TktTreeListNode* Node, bool& Allow) override;
  void DoDeletion(TktTreeListNode* Node, TktTreeListNode* Prior, bool WasDisplayed, bool IsLast,
                  TktTreeListNode* NextDisplayed) override;
  void LayoutRecalculated() override;
  void UpdateUnlocked() override;
  Variant GetNodeValue(TktTreeListNode* Node, int Column) override;
  Variant GetNodeSortValue(TktTreeListNode* Node, int Column) override;
  bool GetNodeSortText(TktTreeListNode* Node, int Column, AnsiString& Text,
                       Variant& Value) override;
  AnsiString GetFooterText(TktTreeListNode* Node, int Column, int FooterIndex) override;
  TktTreeListNode* GetRelativeNode(TktTreeListNode* Node, int Kind, bool WholeTree) override;
  void CancelAutoHeaderPanelHeight() override;
  void SortedColumnChanged(TktTreeListColumn* Column) override;
  void SortingChanged() override;
  // Whether the lists stand as SortingChanged would sort them.
  bool SortedOrderStands();
  void BeginLayoutLoad(TktRegIniWrapper* Storage) override;
  void EndLayoutLoad(TktRegIniWrapper* Storage) override;
  void LoadTreeListLayout(TktRegIniWrapper* Storage, const AnsiString& Path) override;
  void SaveTreeListLayout(TktRegIniWrapper* Storage, const AnsiString& Path) override;

  // The data-control answers.
  TktDBTreeListControlDataLink* GetDataLink() override { return dataLink_.get(); }
  TDataSource* GetDataSource() override { return DataSource(); }
  bool GetDefaultFields() override { return false; }
  bool IsCancelOnExit() override { return optionsDB_.Contains(etoCancelOnExit); }
  bool CanInsert() override { return optionsDB_.Contains(etoCanInsert); }
  bool CanNavigation() override { return optionsDB_.Contains(etoCanNavigation); }
  bool IsDataBindingIncomplete() override { return !KeyFieldObject() || !parentFieldObject_; }
  bool IsLoadAllRecords() override { return optionsDB_.Contains(etoLoadAllRecords); }
  bool IsUseBookmarks() override { return optionsDB_.Contains(etoUseBookmarks); }
  void SetDataLoading(bool Flag) override { dataLoading_ = Flag; }
  bool IsDataSyncing() override { return dataLoading_ || locating_; }
  void DataActiveChanged(bool Active) override;
  void RefreshNode(TktTreeListNode* Node) override;
  void ColumnFieldChanged(TktDBTreeListColumn* Column) override;
  void LoadNodeData(TktTreeListNode* Node) override;
  void DataLayoutChanged() override;

  // --- following the dataset (ktDBTreeListFollow.cpp)
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void DataRecordChanged(TField* Field) override;
  // The dataset asks for the control of Field; Field becomes nil when handled.
  void FocusControl(TField*& Field);
  void SyncFocusWithDataSet();
  void FocusCurrentRecordNode();
  // The first node, depth first, whose key equals K; nil when none has it.
  TktTreeListNode* FindNodeByKey(const Variant& K);
  // Nodes FindNodeByKey looked at so far: one for an answer of its table,
  // one for each node of a walk or of the table's making.
  long long KeySearchSteps() const { return keySearchSteps_; }
  // Moving the focus moves the dataset to the node's record.
  void SetFocusedNode(TktTreeListNode* Node, int ColumnPosition, bool MakeVisible) override;
  // False when the dataset found no record with Key.
  bool LocateNodeRecord(TktTreeListNode* OldFocused, TktTreeListNode* Node, const Variant& Key);
  bool SyncingFocus() const { return syncingFocus_; }
  // Existing nodes the loads have looked at so far (a load of one node's
  // children looks at that node's subtree only).
  long long LoadWalkVisits() const { return loadWalkVisits_; }
  // Nodes the reloads so far set aside until a record claims them: a reload
  // after records only went sets none aside.
  long long SetAsideNodes() const { return setAsideNodes_; }
  // Nodes the searches for the largest key have looked at so far.
  long long KeyWalkVisits() const { return keyWalkVisits_; }
  bool Reloading() const { return reloading_; }
  // Selection storage: by bookmark or by node address.
  bool IsNodeSelected(TktTreeListNode* Node) override;
  void SetNodeSelected(TktTreeListNode* Node, bool Value) override;
  void BeginSelection() override;
  void EndSelection() override;
  void DoSelectedCountChange() override;
  const TktChangeDBTreeListNodeInfo& LastNodeInfo() const { return lastNodeInfo_; }
  TktChangeDBTreeListNodeInfo GetNodeInfo();
  // Fires OnChangeNodeEx when the key under the focus or its selection changed.
  void CheckNodeChanged();

 protected:
  // The dataset entered the insert state: the new record gets its node
  // (and, with automatic keys, its key) and the focus.
  virtual void CreateEditingNode();
  void SetLocating(bool Value) { locating_ = Value; }
  void SetEditingNode(TktTreeListNode* Node) { editingNode_ = Node; }

 private:
  struct LoadLists;
  void LoadNodesRun(TktTreeListNode* Node);
  // Parent: the node whose children are read (nil: the node keyed P, else a root).
  void FindOrCreateRecordNode(LoadLists& Lists, const Variant& K, const Variant& P,
                              TktTreeListNode* Parent, TktTreeListNode*& Node);
  // The records of one parent, wherever the dataset's order puts them; Top
  // collects the nodes made or claimed.
  void ReadChildRun(LoadLists& Lists, TktTreeListNode* ParentNode, const Variant& V,
                    std::vector<TktTreeListNode*>* Added, std::vector<TktTreeListNode*>* Top);
  void LoadAllRecords(LoadLists& Lists);
  void LoadChildNodes(LoadLists& Lists, TktTreeListNode* ParentNode, const Variant& V,
                      std::vector<TktTreeListNode*>* Added);
  void LoadAncestorChain(LoadLists& Lists, Variant P);
  void FreeUnclaimedNodes(LoadLists& Lists);
  // A reading of every record that finds only fewer records: the nodes of
  // the records that went are freed, every other node stays where it is and
  // reads its record again. False, with no node touched, when the records
  // changed otherwise (a new or moved record, a node whose parent went).
  bool LoadRemovalsOnly(const std::vector<TktTreeListNode*>& Nodes);
  // The node's data from the current record, whose key field holds K; false
  // when a handler freed the control meanwhile.
  bool LoadRecordNodeData(TktTreeListNode* Node, const Variant& K);
  // Reads Options and OptionsEx, lets Map change them and writes each once.
  void WithOptionBits(const std::function<void(uint32_t&, uint32_t&)>& Map);
  void SortByColumn(TktTreeListColumn* Column);
  // The column drops its field object and keeps its field name.
  void ForgetColumnField(TktDBTreeListColumn* Column);
  void RebindChanged();

  TOwnedPtr<TktDBTreeListDataLink> dataLink_;
  AnsiString parentField_;
  AnsiString imageIndexFieldName_;
  AnsiString stateIndexFieldName_;
  TField* parentFieldObject_ = nullptr;
  TField* imageIndexFieldObject_ = nullptr;
  TField* stateIndexFieldObject_ = nullptr;
  Variant rootValue_ = Null();
  int selectedIndex_ = -1;
  TktDBTreeListOptionsBehavior optionsBehavior_;
  TktDBTreeListOptionsCustomize optionsCustomize_;
  TktDBTreeListOptionsDB optionsDB_;
  TktDBTreeListOptionsView optionsView_;
  bool dataLoading_ = false;
  bool locating_ = false;
  int dataLoadCount_ = 0;
  TktTreeListNode* editingNode_ = nullptr;
  bool inColumnFieldChanged_ = false;
  bool unhooking_ = false;
  bool syncingFocus_ = false;
  bool reloading_ = false;
  long long loadWalkVisits_ = 0;
  long long setAsideNodes_ = 0;
  long long keyWalkVisits_ = 0;
  // While a drop copies records the tree is not reloaded: the largest key is
  // looked for once and kept until the drop ends.
  bool holdLargestKey_ = false;
  bool largestKeyKnown_ = false;
  Variant largestKey_;
  // The records of each integer parent value (record numbers), while the tree list is locked for
  // updating: expanding a whole subtree on demand searches once per level, and each search would
  // read the parent values from the first record on. Made on the second search of one lock, from
  // one pass over the dataset; forgotten when the lock ends and when the dataset tells of any
  // change. Not used while someone else has the dataset's controls disabled (its records may change
  // unannounced).
  std::unordered_map<int64_t, std::vector<int>> parentRuns_;
  // Likewise the first record of each integer key, for the walks up a chain
  // of parents.
  std::unordered_map<int64_t, int> keyRecords_;
  bool parentRunsMade_ = false;
  int parentRunSearches_ = 0;
  bool parentRunsUsable_ = false;
  // Whether K is the key of Node or of one of its ancestors. The keys of the
  // last node asked about and of its ancestors are kept (the path, root
  // first), so that reading level after level down a deep branch walks each
  // level once; a node taken out of the tree or news of changed records
  // (keys) end them.
  bool IsKeyOnPath(TktTreeListNode* Node, const TktNodeKey& K);
  std::vector<std::pair<TktTreeListNode*, TktNodeKey>> pathNodes_;
  std::unordered_map<TktTreeListNode*, size_t> pathIndex_;
  std::multiset<TktNodeKey, TktNodeKeyLess> pathKeys_;
  unsigned pathUnlinks_ = 0;
  void ForgetPath();
  // FindNodeByKey's table of integer keys to their nodes, made at the first
  // search after a node joined or left the tree or read another key: the
  // dataset's every move looks for its record's node, and a walk over every
  // node at each move made a large tree's moves cost its size. A key two
  // nodes share (the first in tree order counts) and a tree with keys of
  // other kinds are searched by the walk.
  void MakeKeyNodes();
  TNumberTable keyNodes_;
  std::unordered_set<int64_t> sharedKeys_;
  bool keyNodesMade_ = false;
  bool keyNodesServe_ = false;
  unsigned keyNodesUnlinks_ = 0;
  long long keySearchSteps_ = 0;
  bool enablingOwnControls_ = false;
  TktChangeDBTreeListNodeInfo lastNodeInfo_;
  // Whether the bookkeeping of OnChangeNodeEx runs now.
  bool TracksNodeInfo() const;
  // The dataset keys of KeyDown, after the control's own OnKeyDown.
  void DataSetKeyDown(WORD& Key, TShiftState Shift);
  bool IsUntouchedInsert();
  // Drag and drop writing: moves the records under P, or copies them with
  // their subtrees.
  void DropNodes(TObject* Source, int X, int Y);
  void MoveNodeRecords(std::vector<TktRecordRef> Records, const Variant& P);
  // Whether a copy takes the subtree the tree shows: where every record is
  // loaded and bookmarks tell records of one key apart. Else it reads the
  // subtree from the dataset by key.
  bool ReadsShownSubtree() { return IsLoadAllRecords() && IsUseBookmarks(); }
  // The node's record and, where ReadsShownSubtree, the subtree the tree
  // shows under it; else the node's record alone.
  std::vector<TktCopiedRecord> CopiedSubtree(TktTreeListNode* Node);
  // Subtrees: one list per copied node, from CopiedSubtree.
  void CopyNodeRecords(std::vector<std::vector<TktCopiedRecord>> Subtrees, const Variant& P);
  std::vector<TField*> CopiedFields();
  // The largest KeyValue of all nodes (the tree has nodes).
  Variant LargestKeyValue();
  void InsertNodeBuffer(const TNodeBuffer& Buffer, const std::vector<TField*>& Fields,
                        const Variant& P, int& Offset);
};

// The tree list as forms hold it: publishes the binding, the images and the
// four option sets.
class TktDBTreeList : public TCustomktDBTreeList {
  KL_CLASS_META_EXTERN(TktDBTreeList, TCustomktDBTreeList,
                       TPublishedMeta<TCustomControl::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TktDBTreeList(TComponent* AOwner) : TCustomktDBTreeList(AOwner) {}
  TktDBTreeListOptionsBehavior OptionsBehavior() const { return GetOptionsBehavior(); }
};

// The unit of the dataset-bound tree list: registers its class for streaming.
void ktDBTreeListFormsInitialize();
void ktDBTreeListFormsFinalize();
inline constexpr TUnitEntry ktDBTreeListFormsUnit{"ktDBTreeListForms", ktDBTreeListFormsInitialize,
                                                  ktDBTreeListFormsFinalize};

}  // namespace kt
