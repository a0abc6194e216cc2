// The header objects of the tree list: bands (a collection of items) and
// columns (components whose parent is the column-aware tree list). A column
// keeps, for the properties a descendant may derive from its data, an
// assigned flag: until the property is written it reads a virtual default.
#pragma once

#include "Bitmaps.h"
#include "Classes.h"
#include "Controls.h"
#include "Filer.h"
#include "StdCtrls.h"
#include "TypInfo.h"
#include "ktTreeList.h"

namespace kt {

class TCustomktTreeListControl;
class TktTreeListBands;
class TktTreeListColumn;

class TktTreeListBand : public TCollectionItem {
  KL_CLASS_META(TktTreeListBand, TCollectionItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  explicit TktTreeListBand(TCollection* Collection);
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  void SetIndex(int Value) override;
  virtual void RestoreDefaults();

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  bool DisableCustomizing() const { return disableCustomizing_; }
  void SetDisableCustomizing(bool Value);
  bool DisableDragging() const { return disableDragging_; }
  void SetDisableDragging(bool Value) { disableDragging_ = Value; }
  TktGridBandFixed Fixed() const { return fixed_; }
  void SetFixed(TktGridBandFixed Value);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value);
  bool OnlyOwnColumns() const { return onlyOwnColumns_; }
  void SetOnlyOwnColumns(bool Value) { onlyOwnColumns_ = Value; }
  bool Sizing() const { return sizing_; }
  void SetSizing(bool Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  int Width() const { return width_; }
  void SetWidth(int Value);

  // Answered by the tree list; 0 or nil without one.
  TCustomktTreeListControl* GetTreeList() const;
  int GetRowCount() const;
  int GetColumnCount(int Row) const;
  TktTreeListColumn* GetColumn(int Row, int Position) const;

 private:
  friend class TktTreeListBands;
  TAlignment alignment_ = taCenter;
  AnsiString caption_;
  bool disableCustomizing_ = false;
  bool disableDragging_ = false;
  TktGridBandFixed fixed_ = bfNone;
  int minWidth_ = 30;
  bool onlyOwnColumns_ = false;
  bool sizing_ = true;
  bool visible_ = true;
  int width_ = 250;
};

class TktTreeListBands : public TCollection {
  KL_CLASS(TktTreeListBands, TCollection)
 public:
  TktTreeListBands(TCustomktTreeListControl* TreeList, TCollectionItemClass ItemClass);
  TktTreeListBand* Add() { return static_cast<TktTreeListBand*>(TCollection::Add()); }
  TktTreeListBand* Items(int Index) const {
    return static_cast<TktTreeListBand*>(TCollection::Items(Index));
  }
  TCustomktTreeListControl* TreeList() const { return treeList_; }
  int GetVisibleCount() const;
  int GetAbsoluteIndex(int VisiblePosition) const;
  int GetVisibleIndex(int Index) const;
  TktTreeListBand* GetVisibleItem(int VisiblePosition) const;
  // Moves the first left-fixed band to the front and the first right-fixed
  // band to the end; later bands with the same fixing lose it.
  void CheckFixedBands();
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* Item) override;

 private:
  TCustomktTreeListControl* treeList_;
};

using TktTLCustomDrawCell = TEvent<void(
    TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TktTreeListNode* ANode,
    TktTreeListColumn* AColumn, bool ASelected, bool AFocused, bool ANewItemRow, AnsiString& AText,
    TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone)>;
using TktTLCustomDrawHeader =
    TEvent<void(TObject* Sender, TktTreeListColumn* AColumn, TCanvas* ACanvas, const TRect& ARect,
                AnsiString& AText, TColor& AColor, TFont* AFont, TAlignment& AAlignment,
                TktTreeListColumnSort& ASorted, bool& ADone)>;

class TktTreeListColumn : public TComponent {
  KL_CLASS_META(TktTreeListColumn, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TktTreeListColumn(TComponent* AOwner);
  ~TktTreeListColumn() override;
  void BeforeDestruction() override;
  void Assign(TPersistent* Source) override;
  void SetName(const AnsiString& NewName) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

  TCustomktTreeListControl* TreeList() const { return treeList_; }

  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  AnsiString Caption() const;
  void SetCaption(const AnsiString& Value);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase Value);
  TColor Color() const;
  void SetColor(TColor Value);
  bool DisableCaption() const { return disableCaption_; }
  void SetDisableCaption(bool Value);
  bool DisableCustomizing() const { return disableCustomizing_; }
  void SetDisableCustomizing(bool Value);
  bool DisableDragging() const { return disableDragging_; }
  void SetDisableDragging(bool Value) { disableDragging_ = Value; }
  bool DisableEditor() const { return disableEditor_; }
  void SetDisableEditor(bool Value) { disableEditor_ = Value; }
  TFont* Font() const;
  void SetFont(TFont* Value);
  TAlignment HeaderAlignment() const { return headerAlignment_; }
  void SetHeaderAlignment(TAlignment Value);
  TBitmap* HeaderGlyph() const;
  void SetHeaderGlyph(TBitmap* Value);
  bool HasHeaderGlyph() const { return headerGlyph_ && !headerGlyph_->Empty(); }
  int MaxLength() const;
  void SetMaxLength(int Value);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value);
  bool OEMConvert() const { return oemConvert_; }
  void SetOEMConvert(bool Value);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  bool Sizing() const { return sizing_; }
  void SetSizing(bool Value);
  TktTreeListColumnSort Sorted() const { return sorted_; }
  void SetSorted(TktTreeListColumnSort Value);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool Value) { tabStop_ = Value; }
  TTextLayout VertAlignment() const { return vertAlignment_; }
  void SetVertAlignment(TTextLayout Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  int Width() const;
  void SetWidth(int Value);
  int BandIndex() const { return bandIndex_; }
  void SetBandIndex(int Value);
  int RowIndex() const;
  void SetRowIndex(int Value);
  int ColIndex() const;
  void SetColIndex(int Value);
  int HeaderMaxLineCount() const { return headerMaxLineCount_; }
  void SetHeaderMaxLineCount(int Value);
  bool HeaderButtonDisabled() const { return headerButtonDisabled_; }
  void SetHeaderButtonDisabled(bool Value);
  // The sort order read from a stored form; -1 when none.
  int StoredSortOrder() const { return storedSortOrder_; }
  // -1: the position in the tree list's column list.
  void SetIndexOverride(int Value) { indexOverride_ = Value; }
  bool IsWidthAssigned() const { return widthAssigned_; }
  TNotifyEvent NameChangeHook;

  // --- virtual operations, in the order descendants override them
  virtual void AssignEditValue(TktTreeListNode* Node, TktInplaceEdit* Editor, Variant& Value);
  virtual bool HasCustomDrawCell() { return static_cast<bool>(OnCustomDrawCell); }
  virtual void DoChange(TObject* Sender);
  virtual void DoCustomDrawCell(TCanvas* ACanvas, const TRect& ARect, TktTreeListNode* ANode,
                                bool ASelected, bool AFocused, bool ANewItemRow, AnsiString& AText,
                                TColor& AColor, TFont* AFont, TAlignment& AAlignment, bool& ADone);
  virtual void DoValidate(TObject* Sender, AnsiString& ErrorText, bool& Accept);
  virtual void FontChanged(TObject* Sender);
  // The editor classes arrive with the in-place editors; none until then.
  virtual TMetaClass* GetInplaceEditClass() { return nullptr; }
  virtual void GetDisplayText(TktTreeListNode* Node, AnsiString& Text);
  virtual bool IsEditorEnabled() { return !disableEditor_; }
  virtual void HotTrackNode(TktTreeListNode* Node, TCursor& Cursor) { (void)Node, (void)Cursor; }
  virtual int GetIndex() const;
  virtual int GetMinLineHeight(TCanvas* Canvas) { return (void)Canvas, 0; }
  virtual TObject* GetViewData() { return viewData_; }
  virtual void InitEditor(TktInplaceEdit* Editor) { (void)Editor; }
  virtual void LoadEditorValue(TktTreeListNode* Node, TktInplaceEdit* Editor, Variant& Value) {
    (void)Node, (void)Editor, (void)Value;
  }
  virtual bool CanHotTrack() { return false; }
  virtual bool CanHeaderButton();
  virtual int GetDrawFlag() { return 0; }
  virtual bool CanShowEditorOnMouseDown() { return false; }
  virtual void PrepareViewData(TObject* ViewData, void* CellInfo) {
    (void)ViewData, (void)CellInfo;
  }
  virtual void SetIndex(int NewIndex);
  virtual int GetReservedValue() { return 0; }
  virtual TAlignment GetDefaultAlignment() const { return taLeftJustify; }
  virtual AnsiString GetDefaultCaption() const { return AnsiString(); }
  virtual int GetDefaultMaxLength() const { return 0; }
  virtual bool GetDefaultReadOnly() const { return false; }
  virtual int GetDefaultWidth() const { return 100; }
  virtual int CalcTextWidth(TCanvas* Canvas, TktTreeListNode* Node);
  virtual void FormatDisplayText(const Variant& Value, const AnsiString& Text, AnsiString& Result) {
    (void)Value;
    Result = Text;
  }
  virtual void RestoreDefaults();

  TNotifyEvent OnChange;
  TktTLCustomDrawCell OnCustomDrawCell;
  TktTLCustomDrawHeader OnCustomDrawColumnHeader;
  TktEditValidateEvent OnValidate;

 protected:
  void DefineProperties(TFiler* Filer) override;
  // Stored conditions of the published properties.
  bool IsAlignmentStored() const { return alignmentAssigned_; }
  bool IsCaptionStored() const { return captionAssigned_ && caption_ != GetDefaultCaption(); }
  bool IsColorStored() const;
  bool IsFontStored() const { return fontAssigned_; }
  bool IsHeaderGlyphStored() const { return HasHeaderGlyph(); }
  bool IsMaxLengthStored() const {
    return maxLengthAssigned_ && maxLength_ != GetDefaultMaxLength();
  }
  bool IsReadOnlyStored() const { return readOnlyAssigned_ && readOnly_ != GetDefaultReadOnly(); }
  bool IsWidthStored() const { return widthAssigned_; }
  // The published RowIndex stores the effective row; the requested one goes
  // through StoredRowIndex.
  int StoredRowIndexValue() const { return rowIndex_; }

 private:
  friend class TCustomktTreeListControl;
  friend class TktTreeListBand;
  void Changed(bool Layout);
  void ReadSortedOrder(TReader* Reader);
  void WriteSortedOrder(TWriter* Writer);
  void ReadStoredRowIndex(TReader* Reader);
  void WriteStoredRowIndex(TWriter* Writer);
  bool HasSortedOrder() const;

  TCustomktTreeListControl* treeList_ = nullptr;
  TAlignment alignment_ = taLeftJustify;
  AnsiString caption_;
  TEditCharCase charCase_ = ecNormal;
  TColor color_ = clWindow;
  bool disableCaption_ = false;
  bool disableCustomizing_ = false;
  bool disableDragging_ = false;
  bool disableEditor_ = false;
  mutable TFont* font_ = nullptr;
  TAlignment headerAlignment_ = taLeftJustify;
  mutable TBitmap* headerGlyph_ = nullptr;
  int maxLength_ = 0;
  int minWidth_ = 20;
  bool oemConvert_ = false;
  char passwordChar_ = 0;
  bool readOnly_ = false;
  bool sizing_ = true;
  TktTreeListColumnSort sorted_ = csNone;
  bool tabStop_ = true;
  TTextLayout vertAlignment_ = tlTop;
  bool visible_ = true;
  int width_ = 100;
  int bandIndex_ = 0;
  int rowIndex_ = 0;           // effective
  int requestedRowIndex_ = 0;  // kept for a header panel that grows again
  int headerMaxLineCount_ = 1;
  bool headerButtonDisabled_ = false;
  int storedSortOrder_ = -1;
  int indexOverride_ = -1;
  TObject* viewData_ = nullptr;
  bool alignmentAssigned_ = false;
  bool captionAssigned_ = false;
  bool readOnlyAssigned_ = false;
  bool widthAssigned_ = false;
  bool colorAssigned_ = false;
  mutable bool fontAssigned_ = false;
  bool maxLengthAssigned_ = false;
  mutable bool fontSyncing_ = false;
};

// The column-aware tree list's part that the bands and columns rely on: it
// owns the band collection and the column list and hears of their changes.
// The answers to the band and column questions come with the column control.
class TCustomktTreeListControl : public TCustomktTreeList {
  KL_CLASS(TCustomktTreeListControl, TCustomktTreeList)
 public:
  explicit TCustomktTreeListControl(TComponent* AOwner);
  ~TCustomktTreeListControl() override;
  void BeforeDestruction() override;

  TktTreeListBands* Bands() const { return bands_; }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TktTreeListColumn* Columns(int Index) const;
  int IndexOfColumn(const TktTreeListColumn* Column) const;
  TktTreeListColumn* CreateColumn();
  // The column's data entries of every node follow a move of the column.
  virtual void MoveColumnData(int FromIndex, int ToIndex) { (void)FromIndex, (void)ToIndex; }
  // Column (or nil: the layout) changed.
  virtual void ColumnsChanged(TktTreeListColumn* Column);
  virtual void BandRowCountChanged() {}
  virtual void BeforeColumnSorted(TktTreeListColumn* Column) { (void)Column; }
  virtual void SortedColumnChanged(TktTreeListColumn* Column) { (void)Column; }
  virtual void RemoveSortedColumn(TktTreeListColumn* Column) { (void)Column; }
  virtual int SortedColumnPosition(const TktTreeListColumn* Column) const {
    return (void)Column, -1;
  }
  virtual bool IsLoadingEditor() const { return false; }
  void BeginSortLock() { ++sortLock_; }
  void EndSortLock() { --sortLock_; }
  bool DefaultLayout() const { return defaultLayout_; }
  void SetDefaultLayout(bool Value) { defaultLayout_ = Value; }
  TNotifyEvent OnColumnsChanged;

 protected:
  friend class TktTreeListColumn;
  void AddColumn(TktTreeListColumn* Column);
  void RemoveColumn(TktTreeListColumn* Column);
  void MoveColumnEntry(int FromIndex, int ToIndex);

 private:
  TktTreeListBands* bands_ = nullptr;
  std::vector<TktTreeListColumn*> columns_;
  int sortLock_ = 0;
  bool defaultLayout_ = true;
};

}  // namespace kt
