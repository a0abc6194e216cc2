// The column tree list bound to a dataset: a data link with its field map,
// columns bound to fields by name, nodes that carry the record key, the
// fields' values and a preview text, selection storage by node or by
// bookmark, footer summaries, the incremental search through the dataset and
// the process-wide list of dataset-bound tree lists. The class is abstract:
// the derived tree list supplies its link, data source and data options.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "DB.h"
#include "DBFields.h"
#include "ktInplaceMaskEdit.h"
#include "ktTreeListColumns.h"

namespace kt {

class TCustomktDBTreeListControl;
class TktDBTreeListColumn;

inline constexpr char kDefaultFieldsRefused[] = "DefaultFields property should be set to False";

enum TktSummaryType { cstNone, cstSum, cstMin, cstMax, cstCount, cstAvg };
KL_ENUM_INFO(TktSummaryType, "cstNone", "cstSum", "cstMin", "cstMax", "cstCount", "cstAvg")

using TktGetEditColor =
    TEvent<void(TObject* Sender, TktTreeListNode* Node, TColor& Color, TktTreeListColumn* Column)>;
using TTLExpandedEvent = TEvent<void(TObject* Sender, TktTreeListNode* Node)>;
using TktGetPreviewTextEvent =
    TEvent<void(TObject* Sender, TktTreeListNode* Node, AnsiString& Text)>;
using TColumnGetText = TEvent<void(TObject* Sender, TktTreeListNode* Node, AnsiString& Text)>;
using TktSummaryEvent = TEvent<void(TObject* Sender, TDataSet* DataSet, long double& Value)>;
// Custom drawing of a column's cell in the footer of the whole tree; the
// Sender is the control.
using TktDrawSummaryFooter = TktTLCustomDrawFooter;

// The values a node keeps for one column.
struct TNodeVariantData {
  enum : unsigned { HasFieldValue = 1u << 0, HasLookupKey = 1u << 1 };
  unsigned AssignedValues = 0;
  Variant FieldValue = Null();
  Variant LookupKeyValue = Null();
};

// The control's link: every notification goes to the control; the field map
// holds a dataset field index per entry, -1 for a name the dataset lacks.
class TktDBTreeListControlDataLink : public TDataLink {
  KL_CLASS_EXTERN(TktDBTreeListControlDataLink, TDataLink)
 public:
  explicit TktDBTreeListControlDataLink(TCustomktDBTreeListControl* Control);
  ~TktDBTreeListControlDataLink() override;

  TCustomktDBTreeListControl* Control() const { return control_; }
  void ClearFieldMap() { fieldMap_.clear(); }
  void AddFieldToMap(const AnsiString& Name);
  int FieldMapCount() const { return static_cast<int>(fieldMap_.size()); }
  int FieldMapEntry(int I) const { return fieldMap_[static_cast<size_t>(I)]; }
  TField* GetMappedField(int I) const;
  bool Modified() const { return modified_; }
  void SetModified(bool Value) { modified_ = Value; }
  // Escape outside editing: reloads a modified record, else cancels the edit.
  void Reset();
  // Starts editing the record; marks the link modified in edit mode.
  bool EditRecord();

 protected:
  // Runs a notification's work on the control: true when the control still
  // lives afterwards. A path a handler ended by freeing the control (and this
  // link with it) ends here, and the dataset goes on with its other links.
  bool Heard(const std::function<void()>& Work);
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  TCustomktDBTreeListControl* control_;
  std::vector<int> fieldMap_;
  bool modified_ = false;
};

// A node of the dataset-bound control: the record key, a preview text and
// the values of each column.
class TktDBTreeListControlNode : public TktTreeListTextNode {
  KL_CLASS_EXTERN(TktDBTreeListControlNode, TktTreeListTextNode)
 public:
  explicit TktDBTreeListControlNode(TCustomktTreeList* AOwner) : TktTreeListTextNode(AOwner) {}
  virtual void DeleteRecords() {}
  Variant KeyValue;
  TktPackedTexts PreviewText;  // one text
  // Entry i for the column whose index is i; none while no column keeps a value.
  std::unique_ptr<std::vector<TNodeVariantData>> Values;
};

// A copy of the node's values of the column (empty when it has none).
TNodeVariantData GetNodeVariantData(TktTreeListNode* Node, int Index);
void SetNodeVariantData(TktTreeListNode* Node, int Index, const TNodeVariantData& Data);
// The same, taking the values over.
void SetNodeVariantData(TktTreeListNode* Node, int Index, TNodeVariantData&& Data);

class TCustomktFilterEditMeta : public TktInplaceTextEditMeta {
 public:
  using TktInplaceTextEditMeta::TktInplaceTextEditMeta;
  bool IsInplace() const override { return false; }
};

// A masked editor standing on its own, outside a container's cell, for
// entering a column's filter value.
class TCustomktFilterEdit : public TktInplaceMaskEdit {
  KL_CLASS_META_EXTERN(TCustomktFilterEdit, TktInplaceMaskEdit, TCustomktFilterEditMeta)
 public:
  explicit TCustomktFilterEdit(TComponent* AOwner) : TktInplaceMaskEdit(AOwner) {}
};

// The in-place editor of the masked data columns.
class TktInplaceDBTreeListMaskEdit : public TktInplaceMaskEdit {
  KL_CLASS_EXTERN(TktInplaceDBTreeListMaskEdit, TktInplaceMaskEdit)
 public:
  explicit TktInplaceDBTreeListMaskEdit(TComponent* AOwner) : TktInplaceMaskEdit(AOwner) {}
};

// A column bound to a dataset field by name.
class TktDBTreeListColumn : public TktTreeListColumn {
  KL_CLASS_EXTERN(TktDBTreeListColumn, TktTreeListColumn)
  KL_PUBLISHED()
 public:
  explicit TktDBTreeListColumn(TComponent* AOwner) : TktTreeListColumn(AOwner) {}
  void Assign(TPersistent* Source) override;
  // Leaving the tree list ungroups the column and reports its name gone.
  void BeforeDestruction() override;
  // Outside form loading a new name is reported to the tree list.
  void SetName(const AnsiString& NewName) override;

  TCustomktDBTreeListControl* DBTreeList() const;
  TField* Field() const { return field_; }
  AnsiString FieldName() const { return fieldName_; }
  bool DisableGrouping() const { return disableGrouping_; }
  void SetDisableGrouping(bool Value);
  // The grouping position; -1 when the column is not grouped.
  int GroupIndex() const { return groupIndex_; }
  TktSummaryType SummaryFooterType() const { return summaryType_; }
  void SetSummaryFooterType(TktSummaryType Value);
  AnsiString SummaryFooterField() const { return summaryField_; }
  void SetSummaryFooterField(const AnsiString& Value) { summaryField_ = Value; }
  AnsiString SummaryFooterFormat() const { return summaryFormat_; }
  void SetSummaryFooterFormat(const AnsiString& Value) { summaryFormat_ = Value; }
  TField* SummaryFieldObject() const { return summaryFieldObject_; }
  long double SummaryValue() const { return summaryValue_; }
  bool HasSummaryValue() const { return hasSummaryValue_; }

  TColumnGetText OnGetText;
  TktSummaryEvent OnSummaryFooter;
  // Drawn before the column's own cell drawing, which it can replace (Done).
  TktTLCustomDrawCell OnCustomDraw;
  // Drawn before the header's other drawing, which it can replace (Done).
  TktTLCustomDrawHeader OnCustomDrawHeader;
  // Draws the column's cell of the whole tree's footer before the control's
  // own footer drawing, which it can replace (Done).
  TktDrawSummaryFooter OnDrawSummaryFooter;

  // --- operations the column introduces
  virtual void SetFieldName(const AnsiString& Name);
  virtual bool StoresTextValues() { return false; }
  virtual void LoadNodeValue(TktTreeListNode* Node);
  virtual void GetSummaryText(AnsiString& Text);
  virtual void ValueToText(const Variant& Value, AnsiString& Text);
  virtual TVarType GetValueVarType();
  virtual bool EditsFieldValue() { return false; }
  virtual bool IsValueEqual(const Variant& Value);
  virtual bool IsValidFieldChar(char Ch);
  // The filter editor of the column and the values it exchanges.
  virtual TCustomktFilterEdit* CreateFilterEdit(TComponent* AOwner);
  virtual TktInplaceEditClass GetFilterEditClass() { return &TCustomktFilterEdit::StaticClass(); }
  virtual void GetFilterValue(TCustomktFilterEdit* Editor, Variant& Value, AnsiString& Text);
  virtual void SetFilterValue(TCustomktFilterEdit* Editor, const Variant& Value);
  virtual bool IsFilterEnabled() { return true; }
  virtual void GetColumnNodeValue(TktTreeListNode* Node, Variant& Value);
  virtual void GetNodeValueAndText(TktTreeListNode* Node, Variant& Value, AnsiString& Text);
  virtual void FormatFilterText(const AnsiString& Text, AnsiString& Result) { Result = Text; }
  virtual void InitFilterEdit(TCustomktFilterEdit* Editor);

  // --- overrides of the column's operations
  void AssignEditValue(TktTreeListNode* Node, TktInplaceEdit* Editor, Variant& Value) override;
  bool HasCustomDrawCell() override {
    return static_cast<bool>(OnCustomDraw) || TktTreeListColumn::HasCustomDrawCell();
  }
  void DoCustomDrawCell(TCanvas* ACanvas, const TRect& ARect, TktTreeListNode* ANode,
                        bool ASelected, bool AFocused, bool ANewItemRow, AnsiString& AText,
                        TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone) override;
  void GetDisplayText(TktTreeListNode* Node, AnsiString& Text) override;
  void LoadEditorValue(TktTreeListNode* Node, TktInplaceEdit* Editor, Variant& Value) override;
  // With default fields the bound field moves along in the dataset.
  void SetIndex(int NewIndex) override;
  TAlignment GetDefaultAlignment() const override;
  AnsiString GetDefaultCaption() const override;
  int GetDefaultMaxLength() const override;
  bool GetDefaultReadOnly() const override;
  int GetDefaultWidth() const override;
  void RestoreDefaults() override;

  // Summary steps, driven by the control.
  void ResetSummary(TDataSet* DataSet);
  void AccumulateSummary(TDataSet* DataSet);
  void FinishSummary(int RecordCount);

 private:
  friend class TCustomktDBTreeListControl;
  TField* field_ = nullptr;
  AnsiString fieldName_;
  bool disableGrouping_ = false;
  TktSummaryType summaryType_ = cstNone;
  AnsiString summaryField_;
  AnsiString summaryFormat_;
  TField* summaryFieldObject_ = nullptr;
  long double summaryValue_ = 0;
  bool hasSummaryValue_ = false;
  TktTreeListNode* handedBackNode_ = nullptr;
  int groupIndex_ = -1;
};

// A data column with an edit mask (the field's, until one is written).
class TktDBTreeListMaskColumn : public TktDBTreeListColumn {
  KL_CLASS_EXTERN(TktDBTreeListMaskColumn, TktDBTreeListColumn)
  KL_PUBLISHED()
 public:
  explicit TktDBTreeListMaskColumn(TComponent* AOwner) : TktDBTreeListColumn(AOwner) {}
  void Assign(TPersistent* Source) override;
  AnsiString EditMask() const;
  void SetEditMask(const AnsiString& Value) {
    editMask_ = Value;
    editMaskAssigned_ = true;
  }
  bool IsEditMaskStored() const;
  bool IgnoreMaskBlank() const { return ignoreMaskBlank_; }
  void SetIgnoreMaskBlank(bool Value) { ignoreMaskBlank_ = Value; }
  TktInplaceEditClass GetInplaceEditClass() override;
  void InitEditor(TktInplaceEdit* Editor) override;
  void AssignEditValue(TktTreeListNode* Node, TktInplaceEdit* Editor, Variant& Value) override;
  bool IsValueEqual(const Variant& Value) override;
  void RestoreDefaults() override;

 private:
  AnsiString editMask_;
  bool editMaskAssigned_ = false;
  bool ignoreMaskBlank_ = false;
};

class TCustomktDBTreeListControl : public TCustomktTreeListControl {
  KL_CLASS_EXTERN(TCustomktDBTreeListControl, TCustomktTreeListControl)
 public:
  explicit TCustomktDBTreeListControl(TComponent* AOwner);
  ~TCustomktDBTreeListControl() override;
  // Leaves the process-wide list while the tree is still whole.
  void BeforeDestruction() override;

  AnsiString KeyField() const { return keyField_; }
  void SetKeyField(const AnsiString& Value);
  AnsiString PreviewFieldName() const { return previewFieldName_; }
  void SetPreviewFieldName(const AnsiString& Value);
  int PreviewMaxLength() const { return previewMaxLength_; }
  void SetPreviewMaxLength(int Value);
  void SetGrIndicatorWidth(int Value);
  TField* KeyFieldObject() const { return keyFieldObject_; }
  void SetKeyFieldObject(TField* Value);
  TField* PreviewFieldObject() const { return previewFieldObject_; }
  TStringList* SelectedList() const { return selectedList_; }
  const Variant& LastEditorValue() const { return lastEditorValue_; }
  TDataSet* DataSet();
  TktDBTreeListColumn* DBColumn(int Index) const;

  TNotifyEvent OnChangeNodeEx;
  TktGetEditColor OnGetEditColor;
  TTLExpandedEvent OnRefreshNodeData;
  TNotifyEvent OnBeforeCalcSummary;
  TNotifyEvent OnCalcSummary;
  TktGetPreviewTextEvent OnGetPreviewText;

  // --- operations the control introduces
  virtual TktDBTreeListControlDataLink* GetDataLink() = 0;
  virtual TDataSource* GetDataSource() = 0;
  virtual bool GetDefaultFields() = 0;
  virtual bool IsCancelOnExit() { return true; }
  virtual bool CanInsert() = 0;
  virtual bool CanNavigation() = 0;
  virtual bool UsesNodeSelection() { return false; }
  virtual bool IsDataBindingIncomplete() = 0;
  virtual bool IsLoadAllRecords() = 0;
  virtual bool IsUseBookmarks() = 0;
  virtual void SetDataLoading(bool Flag) = 0;
  virtual void SyncEditorValue();
  virtual void DataSetChanged() {}
  virtual bool IsDataSyncing() { return false; }
  virtual void DataActiveChanged(bool Active) { (void)Active; }
  virtual void DataRecordChanged(TField* Field) { (void)Field; }
  virtual void DataSetScrolled(int Distance) { (void)Distance; }
  virtual void DataUpdateRequest() { CloseEditor(); }
  virtual void RefreshNode(TktTreeListNode* Node) { (void)Node; }
  virtual void ColumnFieldChanged(TktDBTreeListColumn* Column) { (void)Column; }
  // Grouping by columns is not part of this control: nothing is grouped here.
  virtual void SetColumnGroupIndex(TktDBTreeListColumn* Column, int Index) {
    (void)Column, (void)Index;
  }
  virtual void ResetSummaries();
  virtual void DoBeforeCalcSummary() {
    if (OnBeforeCalcSummary) OnBeforeCalcSummary(this);
  }
  virtual void DoRefreshNodeData(TktTreeListNode* Node) {
    if (OnRefreshNodeData) OnRefreshNodeData(this, Node);
  }
  virtual void ColumnRenamed(const AnsiString& OldName, const AnsiString& NewName) {
    (void)OldName, (void)NewName;
  }
  virtual void LoadNodeColumnValue(TktTreeListNode* Node, TktDBTreeListColumn* Column) {
    Column->LoadNodeValue(Node);
  }
  virtual void LoadNodeData(TktTreeListNode* Node);
  // A node's record gave it another key than it had.
  virtual void NodeKeyChanged() {}
  // A column of the class, owned by the control and attached to it.
  virtual TktTreeListColumn* CreateDataColumn(TComponentClass ColumnClass);
  virtual void BuildFieldMap();
  virtual void DoChangeNodeEx();
  virtual bool IsDataSetEmpty();
  virtual TktTreeListColumn* CreateNamedColumn(TComponentClass ColumnClass, TComponent* AOwner);
  // One column for each visible field of DataSet, in the fields' order.
  virtual void CreateDefaultColumns(TDataSet* DataSet, TComponent* AOwner);
  virtual void DataLayoutChanged() { RecalcLayout(); }
  virtual TComponentClass GetDefaultColumnClass();
  // The column class of a field; nil for a field of unknown type.
  virtual TComponentClass GetColumnClassForField(TField* Field);

  // Dataset-side steps. The layout step re-binds the columns (with default
  // fields: makes them again when they no longer follow the fields).
  void LayoutChanged() override;
  // While the layout step binds the columns again or makes them anew.
  bool IsRebindingColumns() const { return rebindingColumns_ || rebuildingColumns_; }
  void ResolvePreviewField();
  AnsiString CutPreviewText(const AnsiString& Text) const;
  void AccumulateSummaries();
  void FinishSummaries();
  int SummaryRecordCount() const { return summaryRecordCount_; }
  TField* GetFocusedField();
  // The first visible column bound to Field becomes the focused column.
  void FocusFieldColumn(TField* Field);
  bool CanEditModify();
  bool IsEditValidChar(char Ch);
  bool CanModifyLookupKeys(TField* Field);
  // Leaving the control: cancels an untouched insert, else writes the
  // editor's pending change into the record; a failure keeps the focus.
  void ExitFromControl();

  // Selection storage.
  bool FindSelectedNode(TktTreeListNode* Node, int& Index);
  bool FindSelectedBookmark(const AnsiString& Bookmark, int& Index);
  int CompareBookmarks(const AnsiString& A, const AnsiString& B);
  int BookmarkSearchCount() const { return bookmarkSearches_; }
  void SyncSelectionWithFocus();
  // The left coordinate of the column that visible position Position of the
  // scrolling bands starts at; the end of the scrolling area beyond the last.
  int ColumnStart(int Position);
  // The column the tree sorts by: the first sorted one; with multi-sort
  // the head of the sorted-column list (that column joins an empty list).
  TktTreeListColumn* GetSortedColumn();
  // Repaints the node of a changed record and reloads an open editor whose
  // field no longer holds the value it was loaded with.
  void RefreshRecordNode(TField* Field, TktTreeListNode* Node);
  void WatchNode(TktTreeListNode* Node);
  bool IsNodeWatched(TktTreeListNode* Node) const;
  void UnwatchNode(TktTreeListNode* Node) { std::erase(liveNodes_, Node); }

  // The process-wide list of dataset-bound tree lists.
  static int RegisteredCount();
  static bool IsDataSetBusy(TDataSet* DataSet);

  // --- overrides
  // At design time the columns named after the control follow its new name.
  void SetName(const AnsiString& NewName) override;
  // A freed field leaves every reference the control and its columns hold.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TktTreeListNode* CreateNode() override;
  // The stored text, then the column's OnGetText.
  AnsiString GetNodeString(TktTreeListNode* Node, int Column) override;
  Variant GetNodeValue(TktTreeListNode* Node, int Column) override;
  void DeleteNodeColumnData(TktTreeListNode* Node, int Column) override;
  int GetGrIndicatorWidth() override { return dbIndicatorWidth_; }
  AnsiString GetPreviewText(TktTreeListNode* Node) override;
  int GetRowIndicatorKind(TktTreeListNode* Node, bool Selected) override;
  int CompareNodes(TktTreeListNode* Node1, TktTreeListNode* Node2) override;
  int GetSelectedCount() override { return selectedList_->Count(); }
  TktTreeListNode* GetSelectedItem(int Index) override;
  void ClearSelection() override;
  void SelectNodes(TktTreeListNode* FromNode, TktTreeListNode* ToNode) override;
  void WMHScroll(TWMHScroll& Message) override;
  void CMExit(TMessage& Message) override;
  void ClearSortedColumns() override;
  void BeforeColumnSorted(TktTreeListColumn* Column) override;
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;
  void DoEditing(TktTreeListNode* Node, bool& Allow) override;
  bool IsEditorActive() override;
  bool IsContainerReadOnly() override;
  TColor GetEditColor() override;
  bool IsDragScroll() override;
  void DoNewItemRowEditing(bool& Allow) override;
  void DoNewItemRowClick() override;
  bool IsNewItemRowEditing() override;
  AnsiString GetNewItemRowText(int Column) override;
  bool FindNodeByText(int Column, const AnsiString& Text, TktTreeListNode*& Node,
                      int Direction) override;
  bool IsExistFooterCell(int Column) override;
  bool HasCustomDrawFooter(TktTreeListNode* Node) override;
  void DoCustomDrawFooter(TCanvas* Canvas, const TRect& Rect, TktTreeListNode* Node, int Column,
                          int FooterIndex, AnsiString& Text, TColor& Color, TFont* Font,
                          TAlignment& Alignment, bool& Done) override;
  bool HasCustomDrawColumnHeader(int Column) override;
  void DoCustomDrawColumnHeader(int Column, TCanvas* Canvas, const TRect& Rect, AnsiString& Text,
                                TColor& Color, TFont* Font, TAlignment& Alignment,
                                TktTreeListColumnSort& Sorted, bool& Done) override;
  bool AcquireFocus() override;
  // The node is focused (moving the dataset); False when that deleted it.
  bool FocusCollapsingNode(TktTreeListNode* Node) override;
  // A record being edited is posted before a drag starts.
  void DoStartDrag(TDragObject*& DragObject) override;
  void PostEditorValue(TktTreeListNode* Node, int Column, const Variant& Value,
                       TktInplaceEdit* Editor) override;
  Variant GetEditorValue(TktTreeListNode* Node, TktInplaceEdit* Editor) override;
  void DestroyColumns() override;
  void DoDeletion(TktTreeListNode* Node, TktTreeListNode* Prior, bool WasDisplayed, bool IsLast,
                  TktTreeListNode* NextDisplayed) override;

 protected:
  // The current record's key value while the node data is loaded, when
  // the caller has read it already.
  const Variant* recordKeyValue_ = nullptr;

 private:
  void SelectedListChanged(TObject* Sender);
  // Whether column i shows mapped field i for every column (no columns
  // without an active link).
  bool ColumnsFollowFields();
  // With default fields: the columns are made anew when they no longer
  // follow the dataset's fields.
  void RebuildDefaultColumns();
  TktTreeListColumn* AttachNewColumn(TComponentClass ColumnClass, TComponent* AOwner);

  AnsiString keyField_;
  AnsiString previewFieldName_;
  int previewMaxLength_ = 0;
  int dbIndicatorWidth_ = 12;
  TField* keyFieldObject_ = nullptr;
  TField* previewFieldObject_ = nullptr;
  TStringList* selectedList_ = nullptr;
  std::vector<TktTreeListNode*> liveNodes_;
  Variant lastEditorValue_;
  AnsiString lastBookmark_;
  int lastBookmarkIndex_ = 0;
  bool lastBookmarkFound_ = false;
  bool bookmarkCached_ = false;
  int bookmarkSearches_ = 0;
  int summaryRecordCount_ = 0;
  bool exiting_ = false;
  bool rebuildingColumns_ = false;
  bool rebindingColumns_ = false;
  bool layoutChanging_ = false;
};

// The unit of the dataset-bound columns: registers their classes for streaming.
void ktDBTreeListInitialize();
void ktDBTreeListFinalize();
inline constexpr TUnitEntry ktDBTreeListUnit{"ktDBTreeList", ktDBTreeListInitialize,
                                             ktDBTreeListFinalize};

}  // namespace kt
