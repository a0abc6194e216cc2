// The small multi-column list a lookup editor shows in its popup: a header
// row and the data rows of its own data controller, each cell painted by the
// view info of its column's editor. It scrolls with its own vertical bar,
// sorts by header clicks, lets the focused row follow the mouse in popup
// mode, scrolls while the mouse is dragged above or below the rows, and
// tells its owner through four events when a row was chosen or the list
// should close.
#pragma once

#include <vector>

#include "ExtCtrls.h"
#include "kxControls.h"
#include "kxDBDataController.h"
#include "kxEditDataBinding.h"
#include "kxEditRepository.h"
#include "kxEditStyles.h"
#include "kxEditViewInfo.h"
#include "kxLookAndFeelPainters.h"

class TkxCustomLookupGrid;
class TkxLookupGridColumn;
class TkxLookupGridViewInfo;
class TkxLookupGridPainter;

// The grid's pending change bits; any of the lowest three recalculates the layout.
inline constexpr unsigned kxlgcLayout = 0x01;
inline constexpr unsigned kxlgcData = 0x02;
inline constexpr unsigned kxlgcScrollBars = 0x04;

// ---------------------------------------------------------------------------
// Columns

// Answers the display-format question with the column's text-stored flag.
class TkxLookupGridDefaultValuesProvider : public TkxCustomEditDefaultValuesProvider {
  KL_CLASS_EXTERN(TkxLookupGridDefaultValuesProvider, TkxCustomEditDefaultValuesProvider)
 public:
  TkxLookupGridDefaultValuesProvider(TPersistent* AOwner, TkxLookupGridColumn* AColumn)
      : TkxCustomEditDefaultValuesProvider(AOwner), column_(AColumn) {}
  bool IsDisplayFormatDefined(bool AIsCurrencyAccepted) override;

 private:
  TkxLookupGridColumn* column_;
};

// The repository item the column paints with when nothing else is there:
// plain text properties.
class TkxLookupGridTextItem : public TkxEditRepositoryItem {
  KL_CLASS_META_EXTERN(TkxLookupGridTextItem, TkxEditRepositoryItem, TkxEditRepositoryItemMeta)
 public:
  using TkxEditRepositoryItem::TkxEditRepositoryItem;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();
};

class TkxLookupGridColumn : public TCollectionItem, public IkxEditRepositoryItemListener {
  KL_CLASS_EXTERN(TkxLookupGridColumn, TCollectionItem)
 public:
  explicit TkxLookupGridColumn(TCollection* Collection);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxLookupGridColumn() override;
  void Assign(TPersistent* Source) override;
  // Also renumbers the data controller's items.
  void SetIndex(int Value) override;

  // Not reference counted: the collection frees its columns.
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override;
  unsigned long __stdcall _AddRef() override { return static_cast<unsigned long>(-1); }
  unsigned long __stdcall _Release() override { return static_cast<unsigned long>(-1); }
  bool GetInterface(const TGUID& iid, void** obj) override;
  void ItemRemoved(TkxEditRepositoryItem* AItem) override;
  void PropertiesChanged(TkxEditRepositoryItem* AItem) override;

  TkxCustomLookupGrid* Grid() const;
  AnsiString Caption();
  void SetCaption(const AnsiString& Value);
  bool IsCaptionStored() const { return captionAssigned_; }
  bool Fixed() const { return fixed_; }
  void SetFixed(bool Value);
  TAlignment HeaderAlignment() const { return headerAlignment_; }
  void SetHeaderAlignment(TAlignment Value);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value);
  bool Sorting() const { return sorting_; }
  void SetSorting(bool Value);
  TkxDataSortOrder SortOrder();
  void SetSortOrder(TkxDataSortOrder Value);
  TkxEditRepositoryItem* RepositoryItem() const { return repositoryItem_; }
  void SetRepositoryItem(TkxEditRepositoryItem* Value);
  int Width();
  void SetWidth(int Value);
  bool IsWidthStored() const { return widthAssigned_; }
  TkxLookupGridDefaultValuesProvider* DefaultValuesProvider() const { return provider_; }
  // The properties of GetEffectiveRepositoryItem.
  TkxCustomEditProperties* EditProperties();

  // The table of virtual operations, in order.
  virtual void CheckWidth(int& AWidth);
  virtual TkxValueTypeClass GetValueTypeClass();
  virtual void SetValueTypeClass(TkxValueTypeClass Value);
  virtual AnsiString GetDefaultCaption() { return AnsiString(); }
  // The value-type registry's item for the column's value type (nil when
  // the registry has none: the internal text item serves).
  virtual TkxEditRepositoryItem* GetDefaultRepositoryItem();
  virtual int GetDefaultWidth() { return 64; }
  virtual TFont* GetFont();
  virtual TkxEditRepositoryItem* GetEffectiveDefaultItem();
  virtual TkxEditRepositoryItem* GetEffectiveRepositoryItem();
  virtual bool IsFirst() { return Index() == 0; }
  virtual bool IsLast();
  virtual void RestoreDefaults();

 private:
  TkxCustomDataController* DataController() const;

  AnsiString caption_;
  TkxLookupGridDefaultValuesProvider* provider_ = nullptr;
  TAlignment headerAlignment_ = taLeftJustify;
  TkxEditRepositoryItem* internalItem_ = nullptr;
  bool captionAssigned_ = false;
  bool widthAssigned_ = false;
  int minWidth_ = 20;
  bool fixed_ = false;
  bool sorting_ = true;
  TkxEditRepositoryItem* repositoryItem_ = nullptr;
  int width_ = 0;
};

class TkxLookupGridColumns : public TCollection {
  KL_CLASS_EXTERN(TkxLookupGridColumns, TCollection)
 public:
  TkxLookupGridColumns(TkxCustomLookupGrid* AGrid, TCollectionItemClass AColumnClass)
      : TCollection(AColumnClass), grid_(AGrid) {}
  TPersistent* GetOwner() override;
  TkxCustomLookupGrid* Grid() const { return grid_; }
  TkxLookupGridColumn* Items(int Index) const {
    return static_cast<TkxLookupGridColumn*>(TCollection::Items(Index));
  }
  TkxLookupGridColumn* Add() { return static_cast<TkxLookupGridColumn*>(TCollection::Add()); }
  virtual void RestoreDefaults();

 protected:
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TkxCustomLookupGrid* grid_;
};

// ---------------------------------------------------------------------------
// Options, data controller

class TkxLookupGridOptions : public TPersistent {
  KL_CLASS_EXTERN(TkxLookupGridOptions, TPersistent)
 public:
  explicit TkxLookupGridOptions(TkxCustomLookupGrid* AGrid) : grid_(AGrid) {}
  void Assign(TPersistent* Source) override;

  bool AnsiSort() const;
  void SetAnsiSort(bool Value);
  bool CaseInsensitive() const;
  void SetCaseInsensitive(bool Value);
  bool ColumnSorting() const { return columnSorting_; }
  void SetColumnSorting(bool Value) { columnSorting_ = Value; }
  TkxGridLines GridLines() const { return gridLines_; }
  void SetGridLines(TkxGridLines Value);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool Value);
  bool ShowHeader() const { return showHeader_; }
  void SetShowHeader(bool Value);

  // Set by the owner; called after the grid recalculated.
  TNotifyEvent OnChanged;

  virtual void Changed();

 private:
  void SetOption(TkxDataControllerOption AOption, bool Value);
  TkxCustomLookupGrid* grid_;
  bool columnSorting_ = true;
  TkxGridLines gridLines_ = glBoth;
  bool rowSelect_ = true;
  bool showHeader_ = true;
};

// The texts of one list column, folded for case as the list compares them,
// and the list's rows sorted by them: a lookup finds the first row whose
// text is or begins with a typed text by a binary search instead of reading
// every row, and the incremental filter tests a row against its kept text.
// The texts are kept while the controller's stored values do not change;
// the order while the rows the list shows do not change either.
class TkxLookupTextIndex {
 public:
  // Answers false where the index cannot stand for the controller's rows
  // (values a provider or the dataset hands out one at a time): the caller
  // reads the rows itself.
  bool FindRecordIndex(TkxCustomDataController* ADataController, TkxCustomDataField* AField,
                       const AnsiString& AText, bool APartial, int& ARecordIndex);
  // Whether the record's text begins with AText (the empty text: the empty
  // text); false in AUsable where the index cannot answer.
  bool RecordBeginsWith(TkxCustomDataController* ADataController, TkxCustomDataField* AField,
                        int ARecordIndex, const AnsiString& AText, bool& AUsable);
  // The rows the list shows changed (filtered, sorted, reloaded).
  void RowsChanged() { orderValid_ = false; }
  // Texts compared and texts read from the rows, since the index was made.
  uint64_t Comparisons() const { return comparisons_; }
  uint64_t TextsRead() const { return textsRead_; }

 private:
  bool PrepareTexts(TkxCustomDataController* ADataController, TkxCustomDataField* AField);
  void PrepareOrder(TkxCustomDataController* ADataController);
  // The smallest list position among order_[ABegin, AEnd).
  int FirstPosition(int ABegin, int AEnd);

  TkxCustomDataField* field_ = nullptr;
  uint64_t version_ = 0;
  bool textsValid_ = false;
  std::vector<AnsiString> texts_;  // by record index
  bool orderValid_ = false;
  std::vector<int> records_;  // the record at each list position
  std::vector<int> order_;    // list positions by (text, position)
  std::vector<int> minTree_;  // the smallest position of each range of order_
  int orderSize_ = 0;
  // The order of the list that shows every record in its own order.
  bool naturalValid_ = false;
  std::vector<int> naturalOrder_, naturalTree_;
  AnsiString filterText_, foldedFilterText_;
  uint64_t comparisons_ = 0;
  uint64_t textsRead_ = 0;
};

// Item N is column N of the owning grid.
class TkxLookupGridDataController : public TkxDataController {
  KL_CLASS_META_EXTERN(TkxLookupGridDataController, TkxDataController, TkxCustomDataControllerMeta)
 public:
  explicit TkxLookupGridDataController(TComponent* AOwner) : TkxDataController(AOwner) {}
  TObject* GetItem(int AItemIndex) override;
  TkxCustomLookupGrid* Grid() const;
  int FindRecordIndexByText(int AStartIndex, int AItemIndex, const AnsiString& AText, bool APartial,
                            bool AWrap, bool AForward) override;
  bool IsRecordInIncrementalFilter(int ARecordIndex) override;
  void UpdateControl(TkxUpdateControlInfo* AInfo) override;
  const TkxLookupTextIndex& TextIndex() const { return textIndex_; }

 private:
  TkxLookupTextIndex textIndex_;
};

// Whether a list message tells that the rows the list shows changed.
bool LookupRowsChangedBy(TkxUpdateControlInfo* AInfo);

// ---------------------------------------------------------------------------
// Layout records

struct TkxLookupGridColumnViewInfo {
  TRect Bounds;
  TRect TextBounds;
  TAlignment Alignment = taLeftJustify;
  TkxBorders Neighbors;
  TkxBorders Borders;
  TkxDataSortOrder SortOrder = soNone;
  AnsiString Caption;
  TkxEditStyle* EditStyle = nullptr;
};

struct TkxLookupGridCellViewInfo {
  int ColumnIndex = -1;
  bool Focused = false;
  TRect Bounds;
  TkxBorders Lines;
  TkxCustomEditViewInfo* EditViewInfo = nullptr;
};

struct TkxLookupGridRowViewInfo {
  int RowIndex = -1;
  int RecordIndex = -1;
  bool Focused = false;
  TRect Bounds;
  // Bounds before the bottom grid line.
  TRect ContentBounds;
  TkxBorders Lines;
  std::vector<TkxLookupGridCellViewInfo> Cells;
};

// Top-row calculation modes.
enum TkxLookupGridCalcMode { lgcmNone, lgcmForward, lgcmBackward };

// The grid's geometry: header, columns, laid-out rows and their cells.
class TkxLookupGridViewInfo : public TObject {
  KL_CLASS_EXTERN(TkxLookupGridViewInfo, TObject)
 public:
  explicit TkxLookupGridViewInfo(TkxCustomLookupGrid* AGrid) : grid_(AGrid) {}
  ~TkxLookupGridViewInfo() override;

  TkxCustomLookupGrid* Grid() const { return grid_; }
  int BorderSize = 0;
  TRect HeaderRect;
  std::vector<TkxLookupGridColumnViewInfo> Columns;
  TRect RowsRect;
  TRect VisibleRowsRect;
  std::vector<TkxLookupGridRowViewInfo> Rows;
  TRect EmptyRectRight;
  TRect EmptyRectBottom;
  int RowCount() const { return static_cast<int>(Rows.size()); }
  int VisibleRowCount = 0;
  int RowHeight = 0;
  // The row height plus the horizontal line's width when lines are drawn.
  int RowStep() const;
  bool HasHorzLines() const;
  bool HasVertLines() const;
  // The laid-out record of the row; nil when it is not laid out.
  TkxLookupGridRowViewInfo* FindRow(int ARowIndex);
  // Focused flag, cells and their colours of one laid-out row again.
  void CalculateRowCells(TkxLookupGridRowViewInfo& ARow);

  // The table of virtual operations, in order.
  virtual int GetHeaderHeight();
  virtual void CalculateHeaders();
  virtual void CalculateEmptyAreas();
  virtual void CalculateColumns();
  virtual void CalculateRows();
  virtual void Calculate();
  virtual int GetNearestTopRowIndex(int AIndex);
  virtual void InitColumnStyle(TkxLookupGridColumnViewInfo& AColumn, TkxLookupGridColumn* C);
  virtual void CreateCellViewData();
  virtual void FreeCellViewData();
  virtual TColor GetContentColor();
  virtual TFont* GetContentFont();
  virtual TColor GetContentTextColor();
  virtual TColor GetGridLineColor() { return clBtnFace; }
  virtual int GetGridLineWidth() { return 1; }
  virtual TColor GetHeaderColor();
  virtual TFont* GetHeaderFont();
  virtual TColor GetHeaderTextColor();
  virtual TColor GetSelectionColor();
  virtual TColor GetSelectionTextColor();

 private:
  TkxCustomLookAndFeelPainterClass Painter() const;
  void LayoutRows(int ATopRowIndex);
  void ClearRows();
  TkxCanvas* Canvas();

  TkxCustomLookupGrid* grid_;
  std::vector<TkxCustomEditViewData*> viewData_;
  TkxLookupGridCalcMode calcMode_ = lgcmNone;
  int calcStartIndex_ = 0;
};

// Draws the grid from its view info.
class TkxLookupGridPainter : public TObject {
  KL_CLASS_EXTERN(TkxLookupGridPainter, TObject)
 public:
  explicit TkxLookupGridPainter(TkxCustomLookupGrid* AGrid) : grid_(AGrid) {}
  TkxCustomLookupGrid* Grid() const { return grid_; }
  TkxCustomLookAndFeelPainterClass LFPainter = nullptr;
  // Everything on ACanvas (nil: the control's canvas, or a screen canvas without window).
  void Paint(TkxCanvas* ACanvas = nullptr);

  // The table of virtual operations, in order.
  virtual void DrawBorder(TkxCanvas* ACanvas);
  virtual void DrawCell(TkxCanvas* ACanvas, TkxLookupGridCellViewInfo& ACell);
  virtual void DrawContent(TkxCanvas* ACanvas);
  virtual void DrawEmptyAreas(TkxCanvas* ACanvas);
  virtual void DrawHeaders(TkxCanvas* ACanvas);
  virtual void DrawRow(TkxCanvas* ACanvas, TkxLookupGridRowViewInfo& ARow);
  virtual void DrawRows(TkxCanvas* ACanvas);

 private:
  TkxCustomLookupGrid* grid_;
};

// ---------------------------------------------------------------------------
// The grid

using TkxLookupGridCloseUpEvent = TEvent<void(TObject* Sender, bool AAccept)>;

// What the hit test found.
struct TkxLookupGridHitInfo {
  bool IsHeader = false;
  bool IsRow = false;
  int RowIndex = -1;
  int ColumnIndex = -1;
};

class TkxCustomLookupGrid : public TkxControl {
  KL_CLASS_EXTERN(TkxCustomLookupGrid, TkxControl)
 public:
  explicit TkxCustomLookupGrid(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxCustomLookupGrid() override;

  TkxLookupGridColumns* Columns() const { return columns_; }
  TkxLookupGridOptions* Options() const { return options_; }
  TkxCustomDataController* DataController() const { return dataController_; }
  TkxLookupGridViewInfo* ViewInfo() const { return viewInfo_; }
  TkxLookupGridPainter* Painter() const { return painter_; }
  TkxLookupGridColumn* FocusedColumn() const { return focusedColumn_; }
  int FocusedColumnIndex() const { return focusedColumn_ ? focusedColumn_->Index() : -1; }
  int TopRowIndex() const { return topRowIndex_; }
  void SetTopRowIndex(int Value);
  int ScrollDirection() const { return scrollDirection_; }
  TTimer* ScrollTimer() const { return scrollTimer_; }
  bool RowClickedFlag() const { return rowClicked_; }
  bool IgnoreNextMouseMove() const { return ignoreNextMouseMove_; }
  void SetIgnoreNextMouseMove(bool Value) { ignoreNextMouseMove_ = Value; }
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  int FocusedRowIndex() { return dataController_->GetFocusedRowIndex(); }

  void BeginUpdate();
  void EndUpdate();
  int GetHeightForRows(int ARowCount);
  int RoundHeightToRows(int AHeight);
  bool IsPointOnRow(const TPoint& P);
  bool IsRowFullyVisible(int ARowIndex);
  void MakeFocusedRowVisible();
  void SetPopupMode(bool Value);
  void ChangeFocusedRow(int ARowIndex);
  void SetFocusedColumnIndex(int AIndex);
  TkxLookupGridHitInfo HitTest(const TPoint& P);
  // One tick of the drag-scrolling timer.
  void ScrollTimerHandler(TObject* Sender);
  // The cursor position the timer reads; tests put their own.
  TPoint (*CursorPosFunction)(TkxCustomLookupGrid*) = nullptr;

  TNotifyEvent OnSelect;
  TkxLookupGridCloseUpEvent OnCloseUp;
  TNotifyEvent OnDataChanged;
  TNotifyEvent OnNotify;

  // The table of virtual operations, in order.
  virtual void ColumnAdded(TkxLookupGridColumn* AColumn);
  virtual void Changed(unsigned AFlags);
  virtual void CreateSubClasses();
  virtual void CreateDataController();
  virtual void DestroySubClasses();
  virtual void DestroyDataController();
  virtual void RowClicked(int ARow, int AColumn, TShiftState Shift);
  virtual void HeaderClicked(int AColumn, TShiftState Shift);
  virtual TCollectionItemClass GetColumnClass() { return &TkxLookupGridColumn::StaticClass(); }
  virtual TkxLookupGridColumns* CreateColumns();
  virtual TkxCustomDataController* NewDataController();
  virtual TkxCustomLookAndFeelPainterClass GetLookAndFeelPainterClass();
  virtual TkxLookupGridPainter* NewGridPainter();
  virtual int GetBOFRowOffset();
  virtual int GetEOFRowOffset();
  virtual TkxLookupGridViewInfo* NewViewInfo();
  virtual bool IsPopupMode() { return popupMode_; }
  virtual void ColumnRemoved(TkxLookupGridColumn* AColumn);
  virtual void SetScrollDirection(int ADirection);
  virtual void InvalidateFocusedRow();
  virtual void InvalidateRow(int ARowIndex, bool ARecalculate);
  virtual void UpdateLayout();
  virtual void DataChanged();
  virtual void DataLayoutChanged();
  virtual void DoSelect();
  virtual void DoCloseUp(bool AAccept);
  virtual void DoNotify();
  virtual void FocusedRowChanged(int APrevFocusedRowIndex, int AFocusedRowIndex);
  virtual void LayoutChanged();
  virtual void SelectionChanged(TkxSelectionChangedInfo* AInfo);
  virtual void DataControllerNotification(TkxUpdateControlInfo* AInfo);
  virtual void MarkFocusedRowSelected(bool Value);

  // Overrides of the control.
  int GetBorderWidth() override;
  void AttachScrollBars() override;
  void ColorChanged() override;
  void BoundsChanged() override;
  void FontChanged() override;
  void LookAndFeelValuesChanged(TkxLookAndFeel* Sender,
                                TkxLookAndFeelValues AChangedValues) override;
  void FocusChanged() override;
  void DoCancelMode() override;
  bool AllowUnfocusedMouseDown() override { return true; }
  void ComputeScrollBarParams() override;
  void ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode, int& AScrollPos) override;
  void Loaded() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void Paint() override;

 private:
  void ProcessChanges();
  void ScrollPage(bool AUp);
  void FocusColumnBy(int ADelta);
  void FocusRowBy(int ADelta);
  void StopScrollTimer();
  void DataControllerUpdate(TkxUpdateControlInfo* AInfo) { DataControllerNotification(AInfo); }

  unsigned pendingChanges_ = 0;
  TkxLookupGridColumns* columns_ = nullptr;
  TkxLookupGridColumn* focusedColumn_ = nullptr;
  bool popupMode_ = false;
  int lockCount_ = 0;
  TkxLookupGridOptions* options_ = nullptr;
  TkxLookupGridPainter* painter_ = nullptr;
  bool ignoreNextMouseMove_ = false;
  bool rowClicked_ = false;
  int scrollDirection_ = 0;
  TTimer* scrollTimer_ = nullptr;
  int topRowIndex_ = 0;
  TkxLookupGridViewInfo* viewInfo_ = nullptr;
  TkxCustomDataController* dataController_ = nullptr;
};

class TkxLookupGrid : public TkxCustomLookupGrid {
  KL_CLASS_EXTERN(TkxLookupGrid, TkxCustomLookupGrid)
 public:
  using TkxCustomLookupGrid::TkxCustomLookupGrid;
};
