// The grid's flat table: the table view with its options, preview, styles
// and summary items, its columns, the table controller with the hit tests of
// the table's parts, and the view data with the rows it shows.
#pragma once

#include "ExtCtrls.h"
#include "kxDataSummary.h"
#include "kxGridCustomTableView.h"
#include "kxGridTableHitTest.h"

class TkxGridColumn;
class TkxGridTableView;
class TkxGridTableController;
class TkxGridViewData;

// Names of the enumerations the table view's published properties use whose
// own headers give none.
KL_ENUM_INFO(TkxAlignmentVert, "vaTop", "vaBottom", "vaCenter")
KL_ENUM_INFO(TkxDataSortOrder, "soNone", "soAscending", "soDescending")
KL_ENUM_INFO(TkxGridLines, "glBoth", "glNone", "glVertical", "glHorizontal")
KL_ENUM_INFO(TkxGridTableFilterVisible, "fvNever", "fvNonEmpty", "fvAlways")

// ---------------------------------------------------------------------------
// Hit tests of the table's parts

// Where a column header was hit.
enum TkxGridColumnContainerKind { ccNone, ccHeader, ccGroupByBox, ccCustomizationForm, ccFooter };

// A part of one column: the column and the container it was hit in.
class TkxCustomGridColumnHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxCustomGridColumnHitTest, TkxCustomGridViewHitTest)
 public:
  TkxGridColumn* Column = nullptr;
  TkxGridColumnContainerKind ColumnContainerKind = ccNone;
};

class TkxGridGroupByBoxHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridGroupByBoxHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 201;
};

class TkxGridColumnHeaderHitTest : public TkxCustomGridColumnHitTest {
  KL_CLASS_EXTERN(TkxGridColumnHeaderHitTest, TkxCustomGridColumnHitTest)
 public:
  static constexpr int Code = 202;
  // The controller's column moving class, when the column may move.
  TkxDragAndDropObjectClass DragAndDropObjectClass() override;
};

class TkxGridColumnHeaderHorzSizingEdgeHitTest : public TkxCustomGridColumnHitTest {
  KL_CLASS_EXTERN(TkxGridColumnHeaderHorzSizingEdgeHitTest, TkxCustomGridColumnHitTest)
 public:
  static constexpr int Code = 203;
  TCursor Cursor() override { return GridHorzSizeCursor(); }
  // The column sizing object.
  TkxDragAndDropObjectClass DragAndDropObjectClass() override;
};

class TkxGridColumnHeaderFilterButtonHitTest : public TkxCustomGridColumnHitTest {
  KL_CLASS_EXTERN(TkxGridColumnHeaderFilterButtonHitTest, TkxCustomGridColumnHitTest)
 public:
  static constexpr int Code = 204;
};

class TkxGridFooterHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridFooterHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 205;
};

class TkxGridFooterCellHitTest : public TkxCustomGridColumnHitTest {
  KL_CLASS_EXTERN(TkxGridFooterCellHitTest, TkxCustomGridColumnHitTest)
 public:
  static constexpr int Code = 206;
};

class TkxGridGroupFooterHitTest : public TkxGridFooterHitTest {
  KL_CLASS_EXTERN(TkxGridGroupFooterHitTest, TkxGridFooterHitTest)
 public:
  static constexpr int Code = 207;
};

class TkxGridGroupFooterCellHitTest : public TkxGridFooterCellHitTest {
  KL_CLASS_EXTERN(TkxGridGroupFooterCellHitTest, TkxGridFooterCellHitTest)
 public:
  static constexpr int Code = 208;
};

class TkxGridFilterHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridFilterHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 209;
};

class TkxGridFilterActivateButtonHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridFilterActivateButtonHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 210;
};

class TkxGridFilterCloseButtonHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridFilterCloseButtonHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 211;
};

class TkxGridFilterCustomizeButtonHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridFilterCustomizeButtonHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 212;
};

class TkxGridRowIndicatorHitTest : public TkxGridRecordHitTest {
  KL_CLASS_EXTERN(TkxGridRowIndicatorHitTest, TkxGridRecordHitTest)
 public:
  static constexpr int Code = 213;
};

// The bottom edge of a row: dragging it sizes the rows.
class TkxGridRowSizingEdgeHitTest : public TkxGridRecordHitTest {
  KL_CLASS_EXTERN(TkxGridRowSizingEdgeHitTest, TkxGridRecordHitTest)
 public:
  static constexpr int Code = 214;
  TCursor Cursor() override { return GridVertSizeCursor(); }
  // The row sizing object.
  TkxDragAndDropObjectClass DragAndDropObjectClass() override;
};

class TkxGridIndicatorHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridIndicatorHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 215;
};

// The indent before a grouped row: a click there is not a record click.
class TkxGridRowLevelIndentHitTest : public TkxGridRecordHitTest {
  KL_CLASS_EXTERN(TkxGridRowLevelIndentHitTest, TkxGridRecordHitTest)
 public:
  static constexpr int Code = 216;
  bool AllowsSelection() override { return false; }
};

// The point lies on the customization form.
class TkxGridCustomozationFormHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridCustomozationFormHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 217;
};

class TkxGridHeaderHitTest : public TkxCustomGridViewHitTest {
  KL_CLASS_EXTERN(TkxGridHeaderHitTest, TkxCustomGridViewHitTest)
 public:
  static constexpr int Code = 218;
};

// ---------------------------------------------------------------------------
// The table controller

// Class references of the customization forms: the virtual constructor that
// takes the controller showing the form.
class TkxGridTableCustomizationFormMeta : public TComponentMeta {
 public:
  using TComponentMeta::TComponentMeta;
  virtual TForm* CreateForController(TkxGridTableController* AController) const;

  template <class Base, class C>
  class Ctor : public TComponentMeta::Ctor<Base, C> {
   public:
    using TComponentMeta::Ctor<Base, C>::Ctor;
    TForm* CreateForController(TkxGridTableController* AController) const override {
      if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxGridTableController*>)
        return Base::CreateForController(AController);
      else
        return ::Create<C>(AController);
    }
  };
};
using TkxGridTableCustomizationFormClass = const TkxGridTableCustomizationFormMeta*;

class TkxGridTableController : public TkxCustomGridTableController {
  KL_CLASS_EXTERN(TkxGridTableController, TkxCustomGridTableController)
 public:
  // Scroll bar and drag auto-scroll steps, in pixels, and the drag margins.
  static constexpr int HorzScrollStep = 10;
  static constexpr int DragScrollMargin = 15;
  static constexpr int DragScrollInterval = 35;
  // The customization form's size when no bounds are remembered.
  static constexpr int CustomizationFormDefaultWidth = 180;
  static constexpr int CustomizationFormDefaultHeight = 300;

  using TkxCustomGridTableController::TkxCustomGridTableController;
  ~TkxGridTableController() override;

  // Overrides, in the order of their slots.
  bool GetDesignHitTest(TkxCustomGridHitTest* AHitTest) override;
  int GetWheelScrollKind() override { return 2; }
  // The horizontal bar scrolls by pixels, the vertical one by records.
  bool IsScrollBarRangeChecked(TScrollBarKind AKind) override { return AKind == sbHorizontal; }
  void ViewDeactivated() override;
  void DoCancelMode() override;
  void InitScrollBarsParameters() override;
  bool IsDataFullyVisible(bool AIncludeSingleRow = false) override;
  void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) override;
  void EndDragAndDrop(bool Accepted) override;
  void DoKeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool CanAppend() override;
  bool CanDelete(bool ACheckOptions) override;
  // The re-check of the coordinates: the top record index, then LeftPos.
  void CheckTopRecordIndex() override;
  TkxCustomGridRecord* GetFocusedRecord() override;
  // Records follow each other from top to bottom.
  bool IsRecordsScrollHorizontal() override { return false; }
  int GetMaxTopRecordIndex() override;
  int GetScrollBarRecordCount() override;
  void SetFocusedRecord(TkxCustomGridRecord* Value) override;
  bool IsKeyForController(WORD Key) override;
  // The next page: the last visible record becomes the top one.
  void ScrollPageDown() override;
  // The previous page: the top record becomes the last visible one.
  void ScrollPageUp() override;
  // Also left and right inside the data area, near its edges.
  TkxScrollDirection GetDragScrollDirection(int X, int Y) override;
  TkxCustomGridDragOpenInfo* GetDragOpenInfo(TkxCustomGridHitTest* AHitTest) override;
  // Scrolls a column's header into the data area.
  void MakeItemVisible(TkxCustomGridTableItem* AItem) override;
  void MakeRecordVisible(TkxCustomGridRecord* ARecord) override;

  // New virtual operations, in slot order.
  // The column filter drop-down's class (a kind of TkxGridFilterPopup).
  virtual TClass GetFilterPopupClass();
  virtual bool IsColumnFixedDuringHorzSizing(TkxGridColumn* AColumn);
  virtual void LeftPosChanged();
  // A master view scrolled to its end whose last row shows its detail only
  // in part: one more scroll step brings more of the detail into view.
  virtual bool IsLastMasterRowDetailPartlyVisible(bool AIncludeSingleRow);
  // The column moving object's class.
  virtual TkxDragAndDropObjectClass GetColumnHeaderMovingObjectClass();
  // The customization form's class; none shows nothing when Customization is on.
  virtual TkxGridTableCustomizationFormClass GetCustomizationFormClass();

  TkxGridTableView* GridView() const;
  TkxGridColumn* GetFocusedColumn() const;
  void SetFocusedColumn(TkxGridColumn* Value);
  TkxCustomGridRecord* GetFocusedRow() { return GetFocusedRecord(); }
  int GetSelectedRowCount() { return SelectedRecordCount(); }
  TkxCustomGridRecord* GetSelectedRow(int AIndex) { return SelectedRecords(AIndex); }

  bool Customization() const { return customization_; }
  void SetCustomization(bool Value);
  TForm* CustomizationForm() const { return customizationForm_; }
  // The form's lists follow the view's columns.
  void RefreshCustomizationForm();
  // Where the form goes when shown again; empty: below the grid's corner.
  const TRect& CustomizationFormBounds() const { return customizationFormBounds_; }
  void SetCustomizationFormBounds(const TRect& Value) { customizationFormBounds_ = Value; }
  // The column filter drop-down, made on first use.
  TObject* GetFilterPopup();
  // The drop-down when it was made, without making it.
  TObject* FilterPopupIfMade() const { return filterPopup_; }
  // The horizontal scroll position of the table, in pixels.
  int LeftPos() const { return leftPos_; }
  // Clamped to 0 .. data width - client width.
  void SetLeftPos(int Value);
  // The width of the columns, which LeftPos scrolls over; 0 before a layout.
  int GetDataWidth();
  // The part of the view the columns scroll in: the rows with the header and
  // footer above and below them.
  TRect GetDataAreaBounds();
  // A click on AColumn's header: sorts by it (Ctrl: unsorts it; Shift: adds
  // it to the sorting).
  void ColumnHeaderClick(TkxGridColumn* AColumn, TShiftState AShift);
  // The column whose header the mouse holds down; its header cells repaint.
  TkxGridColumn* PressedColumn() const { return pressedColumn_; }
  void SetPressedColumn(TkxGridColumn* Value);
  // The direction of the drag auto-scroll; a direction runs its timer.
  TkxScrollDirection DragScrollDirection() const { return dragScrollDirection_; }
  void SetDragScrollDirection(TkxScrollDirection Value);
  TTimer* DragScrollTimer() const { return dragScrollTimer_; }
  TkxGridColumn* MovingColumn() const { return movingColumn_; }
  void SetMovingColumn(TkxGridColumn* Value) { movingColumn_ = Value; }
  TkxGridColumn* SizingColumn() const { return sizingColumn_; }
  void SetSizingColumn(TkxGridColumn* Value) { sizingColumn_ = Value; }
  // A column leaving the view is no longer pressed, moved or sized.
  void ColumnRemoved(TkxCustomGridTableItem* AColumn);

 private:
  int CheckLeftPos(int Value);
  void InvalidateColumnHeaders(TkxGridColumn* AColumn);
  // Whether the drag auto-scroll can still go one step in ADirection.
  bool CanDragScroll(TkxScrollDirection ADirection);
  void DragScrollTimerHandler(TObject* Sender);
  void PlaceCustomizationForm();

  bool customization_ = false;
  TForm* customizationForm_ = nullptr;
  TRect customizationFormBounds_;
  TObject* filterPopup_ = nullptr;
  int leftPos_ = 0;
  TkxGridColumn* pressedColumn_ = nullptr;
  TkxScrollDirection dragScrollDirection_ = kxsdNone;
  TTimer* dragScrollTimer_ = nullptr;
  TkxGridColumn* movingColumn_ = nullptr;
  TkxGridColumn* sizingColumn_ = nullptr;
};

// ---------------------------------------------------------------------------
// View data and rows

class TkxGridViewData : public TkxCustomGridTableViewData {
  KL_CLASS_EXTERN(TkxGridViewData, TkxCustomGridTableViewData)
 public:
  using TkxCustomGridTableViewData::TkxCustomGridTableViewData;
  // A group row below the grouping depth, a master row in a master view,
  // else a data row.
  TkxCustomGridRecordClass GetRecordClass(const TkxRowInfo& ARecordInfo) override;
  TkxCustomGridRecordClass GetNewItemRecordClass() override;
  // The table view's NewItemRow option.
  bool HasNewItemRecord() override;

  TkxGridTableView* GridView() const;
  TkxCustomGridRecord* GetNewItemRow() const { return NewItemRecord(); }
  TkxCustomGridRecord* GetRow(int AIndex) { return Records(AIndex); }
  int GetRowCount() const { return RecordCount(); }
};

class TkxCustomGridRow : public TkxCustomGridRecord {
  KL_CLASS_EXTERN(TkxCustomGridRow, TkxCustomGridRecord)
 public:
  using TkxCustomGridRecord::TkxCustomGridRecord;
  // Whether a double click toggles the row.
  virtual bool ExpandsOnDblClick() { return GetExpandable(); }
  TkxGridTableView* GridView() const;
};

class TkxGridDataRow : public TkxCustomGridRow {
  KL_CLASS_EXTERN(TkxGridDataRow, TkxCustomGridRow)
 public:
  using TkxCustomGridRow::TkxCustomGridRow;
  void DoCollapse(bool ARecurse) override { (void)ARecurse; }
  void DoExpand(bool ARecurse) override { (void)ARecurse; }
  bool GetHasCells() override { return true; }
  TClass GetViewInfoClass() override;
};

// The row for entering a new record.
class TkxGridNewItemRow : public TkxGridDataRow {
  KL_CLASS_EXTERN(TkxGridNewItemRow, TkxGridDataRow)
 public:
  using TkxGridDataRow::TkxGridDataRow;
  TClass GetViewInfoClass() override;
};

// A data row whose details may be expanded below it.
class TkxGridMasterDataRow : public TkxGridDataRow {
  KL_CLASS_EXTERN(TkxGridMasterDataRow, TkxGridDataRow)
 public:
  using TkxGridDataRow::TkxGridDataRow;
  void DoCollapse(bool ARecurse) override;
  void DoExpand(bool ARecurse) override;
  bool GetExpandable() override;
  bool GetExpanded() override;
  TClass GetViewInfoClass() override;
  // The first (AForward) or the last focusable row of the active detail.
  TkxCustomGridRecord* GetDetailFocusTarget(bool AForward) override;
  bool ExpandsOnDblClick() override;
  // Whether some child level has detail records for this row.
  virtual bool HasChildren();

  int ActiveDetailIndex();
  void SetActiveDetailIndex(int Value);
  TkxGridLevel* ActiveDetailLevel();
  TkxCustomGridView* ActiveDetailGridView();
  bool ActiveDetailGridViewExists();
  TkxCustomGridView* DetailGridViews(int AIndex);
  int DetailGridViewCount();
};

class TkxGridGroupRow : public TkxCustomGridRow {
  KL_CLASS_EXTERN(TkxGridGroupRow, TkxCustomGridRow)
 public:
  using TkxCustomGridRow::TkxCustomGridRow;
  void DoCollapse(bool ARecurse) override;
  void DoExpand(bool ARecurse) override;
  // Expanding or collapsing frees the row: the key press is left alone.
  bool KeepsKeyPressAfterKey() override { return true; }
  bool GetExpandable() override { return true; }
  bool GetExpanded() override { return RecordInfo().Expanded; }
  bool GetIsData() override { return false; }
  bool GetIsParent() override;
  TClass GetViewInfoClass() override;
  // "<column caption> : <value>", then the group summary text.
  void GetDisplayCaption(AnsiString& AText);
};

// Opens a detail tab of a master row when a drag rests over it.
class TkxGridDragOpenInfoMasterDataRowTab : public TkxGridDragOpenInfoTab {
  KL_CLASS_EXTERN(TkxGridDragOpenInfoMasterDataRowTab, TkxGridDragOpenInfoTab)
 public:
  TkxGridDragOpenInfoMasterDataRowTab(TkxGridLevel* ALevel, TkxGridMasterDataRow* AGridRow)
      : TkxGridDragOpenInfoTab(ALevel), gridRow_(AGridRow), rowAlive_(AGridRow) {}
  TkxGridMasterDataRow* GridRow() const { return gridRow_; }
  bool IsSameTarget(TkxCustomGridDragOpenInfo* Other) override;
  void RunDragOpen() override;

 private:
  TkxGridMasterDataRow* gridRow_;
  // A layout while the drag rests frees the rows and makes them anew.
  TLiveToken rowAlive_;
};

// ---------------------------------------------------------------------------
// Options of the table view

class TkxGridTableOptionsBehavior : public TkxCustomGridTableOptionsBehavior {
  KL_CLASS_META_EXTERN(TkxGridTableOptionsBehavior, TkxCustomGridTableOptionsBehavior,
                TPublishedMeta<TkxCustomGridTableOptionsBehavior::MetaClass>)
  KL_PUBLISHED()
 public:
  using TkxCustomGridTableOptionsBehavior::TkxCustomGridTableOptionsBehavior;
  void Assign(TPersistent* Source) override;
  bool ExpandMasterRowOnDblClick() const { return expandMasterRowOnDblClick_; }
  void SetExpandMasterRowOnDblClick(bool Value) { expandMasterRowOnDblClick_ = Value; }

 private:
  bool expandMasterRowOnDblClick_ = true;
};

class TkxGridTableOptionsCustomize : public TkxCustomGridTableOptionsCustomize {
  KL_CLASS_META_EXTERN(TkxGridTableOptionsCustomize, TkxCustomGridTableOptionsCustomize,
                TPublishedMeta<TkxCustomGridTableOptionsCustomize::MetaClass>)
  KL_PUBLISHED()
 public:
  using TkxCustomGridTableOptionsCustomize::TkxCustomGridTableOptionsCustomize;
  void Assign(TPersistent* Source) override;
  bool ColumnFiltering() const { return columnFiltering_; }
  void SetColumnFiltering(bool Value);
  bool ColumnGrouping() const { return ItemGrouping(); }
  void SetColumnGrouping(bool Value) { SetItemGrouping(Value); }
  bool ColumnHiding() const { return columnHiding_; }
  void SetColumnHiding(bool Value) { columnHiding_ = Value; }
  bool ColumnHidingOnGrouping() const { return columnHidingOnGrouping_; }
  void SetColumnHidingOnGrouping(bool Value) { columnHidingOnGrouping_ = Value; }
  bool ColumnHorzSizing() const { return columnHorzSizing_; }
  void SetColumnHorzSizing(bool Value);
  bool ColumnMoving() const { return ItemMoving(); }
  void SetColumnMoving(bool Value) { SetItemMoving(Value); }
  bool ColumnSorting() const { return ItemSorting(); }
  void SetColumnSorting(bool Value) { SetItemSorting(Value); }
  bool DataRowSizing() const { return dataRowSizing_; }
  void SetDataRowSizing(bool Value) { dataRowSizing_ = Value; }
  bool GroupRowSizing() const { return groupRowSizing_; }
  void SetGroupRowSizing(bool Value) { groupRowSizing_ = Value; }

 private:
  bool columnFiltering_ = true;
  bool columnHiding_ = false;
  bool columnHidingOnGrouping_ = true;
  bool columnHorzSizing_ = true;
  bool dataRowSizing_ = false;
  bool groupRowSizing_ = false;
};

class TkxGridTableOptionsSelection : public TkxCustomGridTableOptionsSelection {
  KL_CLASS_EXTERN(TkxGridTableOptionsSelection, TkxCustomGridTableOptionsSelection)
 public:
  using TkxCustomGridTableOptionsSelection::TkxCustomGridTableOptionsSelection;
};

class TkxGridTableFiltering : public TkxCustomGridTableFiltering {
  KL_CLASS_META_EXTERN(TkxGridTableFiltering, TkxCustomGridTableFiltering,
                TPublishedMeta<TkxCustomGridTableFiltering::MetaClass>)
  KL_PUBLISHED()
 public:
  using TkxCustomGridTableFiltering::TkxCustomGridTableFiltering;
};

enum TkxGridGroupFootersMode { gfInvisible, gfVisibleWhenExpanded, gfAlwaysVisible };
KL_ENUM_INFO(TkxGridGroupFootersMode, "gfInvisible", "gfVisibleWhenExpanded", "gfAlwaysVisible")

class TkxGridTableOptionsView : public TkxCustomGridTableOptionsView {
  KL_CLASS_META_EXTERN(TkxGridTableOptionsView, TkxCustomGridTableOptionsView,
                TPublishedMeta<TkxCustomGridTableOptionsView::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TkxGridTableOptionsView(TkxCustomGridView* AGridView);
  void Assign(TPersistent* Source) override;

  // Clamp a proposed height before it is stored.
  virtual void CheckDataRowHeight(int& AValue);
  virtual void CheckGroupRowHeight(int& AValue);

  TkxGridTableView* GridView() const;
  bool ColumnAutoWidth() const { return columnAutoWidth_; }
  void SetColumnAutoWidth(bool Value);
  int DataRowHeight() const { return dataRowHeight_; }
  void SetDataRowHeight(int Value);
  bool ExpandButtonsForEmptyDetails() const { return expandButtonsForEmptyDetails_; }
  void SetExpandButtonsForEmptyDetails(bool Value);
  bool Footer() const { return footer_; }
  void SetFooter(bool Value);
  TColor GridLineColor() const { return gridLineColor_; }
  void SetGridLineColor(TColor Value);
  TkxGridLines GridLines() const { return gridLines_; }
  void SetGridLines(TkxGridLines Value);
  bool GroupByBox() const { return groupByBox_; }
  void SetGroupByBox(bool Value);
  TkxGridGroupFootersMode GroupFooters() const { return groupFooters_; }
  void SetGroupFooters(TkxGridGroupFootersMode Value);
  int GroupRowHeight() const { return groupRowHeight_; }
  void SetGroupRowHeight(int Value);
  bool Header() const { return header_; }
  void SetHeader(bool Value);
  bool HeaderAutoHeight() const { return ItemCaptionAutoHeight(); }
  void SetHeaderAutoHeight(bool Value) { SetItemCaptionAutoHeight(Value); }
  bool HeaderEndEllipsis() const { return ItemCaptionEndEllipsis(); }
  void SetHeaderEndEllipsis(bool Value) { SetItemCaptionEndEllipsis(Value); }
  int HeaderHeight() const { return headerHeight_; }
  void SetHeaderHeight(int Value);
  bool Indicator() const { return indicator_; }
  void SetIndicator(bool Value);
  int IndicatorWidth() const { return indicatorWidth_; }
  void SetIndicatorWidth(int Value);
  bool NewItemRow() const { return newItemRow_; }
  void SetNewItemRow(bool Value);
  const AnsiString& NewItemRowInfoText() const { return newItemRowInfoText_; }
  void SetNewItemRowInfoText(const AnsiString& Value);
  // Stored only when it differs from the resource text.
  bool IsNewItemRowInfoTextStored() const;
  TColor NewItemRowSeparatorColor() const { return newItemRowSeparatorColor_; }
  void SetNewItemRowSeparatorColor(TColor Value);
  int NewItemRowSeparatorWidth() const { return newItemRowSeparatorWidth_; }
  void SetNewItemRowSeparatorWidth(int Value);
  TColor RowSeparatorColor() const { return rowSeparatorColor_; }
  void SetRowSeparatorColor(TColor Value);
  int RowSeparatorWidth() const { return rowSeparatorWidth_; }
  void SetRowSeparatorWidth(int Value);
  // The colours clDefault stands for, from the look-and-feel painter.
  TColor GetGridLineColor();
  TColor GetNewItemRowSeparatorColor();
  TColor GetRowSeparatorColor();

 private:
  void Repaint();
  bool columnAutoWidth_ = false;
  int dataRowHeight_ = 0;
  bool expandButtonsForEmptyDetails_ = true;
  bool footer_ = false;
  TColor gridLineColor_ = clDefault;
  TkxGridLines gridLines_ = glBoth;
  bool groupByBox_ = true;
  TkxGridGroupFootersMode groupFooters_ = gfInvisible;
  int groupRowHeight_ = 0;
  bool header_ = true;
  int headerHeight_ = 0;
  bool indicator_ = false;
  int indicatorWidth_ = 12;
  bool newItemRow_ = false;
  AnsiString newItemRowInfoText_;
  TColor newItemRowSeparatorColor_ = clDefault;
  int newItemRowSeparatorWidth_ = 6;
  TColor rowSeparatorColor_ = clDefault;
  int rowSeparatorWidth_ = 0;
};

enum TkxGridPreviewPlace { ppBottom, ppTop };
KL_ENUM_INFO(TkxGridPreviewPlace, "ppBottom", "ppTop")

// The preview text shown under (or above) each data row.
class TkxGridPreview : public TkxCustomGridOptions {
  KL_CLASS_META_EXTERN(TkxGridPreview, TkxCustomGridOptions,
                TPublishedMeta<TkxCustomGridOptions::MetaClass>)
  KL_PUBLISHED()
 public:
  using TkxCustomGridOptions::TkxCustomGridOptions;
  void Assign(TPersistent* Source) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

  TkxGridTableView* GridView() const;
  // Visible with a column assigned.
  bool Active() const { return visible_ && column_; }
  bool AutoHeight() const { return autoHeight_; }
  void SetAutoHeight(bool Value);
  TkxGridColumn* Column() const { return column_; }
  // A column of another view stores none.
  void SetColumn(TkxGridColumn* Value);
  int LeftIndent() const { return leftIndent_; }
  void SetLeftIndent(int Value);
  int MaxLineCount() const { return maxLineCount_; }
  void SetMaxLineCount(int Value);
  TkxGridPreviewPlace Place() const { return place_; }
  void SetPlace(TkxGridPreviewPlace Value);
  int RightIndent() const { return rightIndent_; }
  void SetRightIndent(int Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);

 private:
  // A relayout, only while the preview shows.
  void PropertyChanged();
  bool autoHeight_ = true;
  TkxGridColumn* column_ = nullptr;
  int leftIndent_ = 20;
  int maxLineCount_ = 3;
  TkxGridPreviewPlace place_ = ppBottom;
  int rightIndent_ = 5;
  bool visible_ = false;
};

// ---------------------------------------------------------------------------
// Styles, background bitmaps and summary items

using TkxGridGetFooterStyleEvent = TEvent<void(TkxGridTableView* Sender, TkxCustomGridRecord* ARow,
                                               TkxGridColumn* AColumn, TkxStyle*& AStyle)>;
using TkxGridGetGroupStyleEvent = TEvent<void(TkxGridTableView* Sender, TkxCustomGridRecord* ARow,
                                              int ALevel, TkxStyle*& AStyle)>;
using TkxGridGetHeaderStyleEvent =
    TEvent<void(TkxGridTableView* Sender, TkxGridColumn* AColumn, TkxStyle*& AStyle)>;
using TkxGridGetPreviewStyleEvent =
    TEvent<void(TkxGridTableView* Sender, TkxCustomGridRecord* ARecord, TkxGridColumn* AColumn,
                TkxStyle*& AStyle)>;

class TkxGridTableViewStyles : public TkxCustomGridTableViewStyles {
  KL_CLASS_META_EXTERN(TkxGridTableViewStyles, TkxCustomGridTableViewStyles,
                TPublishedMeta<TkxCustomGridTableViewStyles::MetaClass>)
  KL_PUBLISHED()
 public:
  static constexpr int FilterBox = 7;
  static constexpr int Footer = 8;
  static constexpr int Group = 9;
  static constexpr int GroupByBox = 10;
  static constexpr int Header = 11;
  static constexpr int NewItemRowInfoText = 12;
  static constexpr int Indicator = 13;
  static constexpr int Preview = 14;
  using TkxCustomGridTableViewStyles::TkxCustomGridTableViewStyles;
  void Assign(TPersistent* Source) override;
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;
  void GetContentParams(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                        TkxViewParams& AParams) override;
  void GetRecordContentParams(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                              TkxViewParams& AParams) override;

  // New virtual operations, in slot order.
  virtual void GetFooterParams(TkxCustomGridRecord* ARow, TkxGridColumn* AColumn,
                               TkxViewParams& AParams);
  // The level of ARow when given, else ALevel.
  virtual void GetGroupParams(TkxCustomGridRecord* ARow, int ALevel, TkxViewParams& AParams);
  virtual void GetHeaderParams(TkxGridColumn* AColumn, TkxViewParams& AParams);
  virtual void GetPreviewParams(TkxCustomGridRecord* ARecord, TkxCustomGridTableItem* AItem,
                                TkxViewParams& AParams);

  TkxGridTableView* GridView() const;
  // The style of a part by its index (the part names are the indexes).
  template <int AIndex>
  TkxStyle* PartStyle() const {
    return static_cast<TkxStyle*>(GetValue(AIndex));
  }
  template <int AIndex>
  void SetPartStyle(TkxStyle* Value) {
    SetValue(AIndex, Value);
  }

  TkxGridGetFooterStyleEvent OnGetFooterStyle;
  TkxGridGetGroupStyleEvent OnGetGroupStyle;
  TkxGridGetHeaderStyleEvent OnGetHeaderStyle;
  TkxGridGetPreviewStyleEvent OnGetPreviewStyle;
};

class TkxGridTableViewStyleSheet : public TkxCustomStyleSheet {
  KL_CLASS_EXTERN(TkxGridTableViewStyleSheet, TkxCustomStyleSheet)
  KL_PUBLISHED()
 public:
  using TkxCustomStyleSheet::TkxCustomStyleSheet;
  TkxCustomStylesClass GetStylesClass() const override;
  TkxGridTableViewStyles* GetStyles() const {
    return static_cast<TkxGridTableViewStyles*>(Styles());
  }
};

class TkxGridTableBackgroundBitmaps : public TkxCustomGridTableBackgroundBitmaps {
  KL_CLASS_EXTERN(TkxGridTableBackgroundBitmaps, TkxCustomGridTableBackgroundBitmaps)
 public:
  static constexpr int FilterBox = 2;
  static constexpr int Footer = 3;
  static constexpr int Header = 4;
  static constexpr int Group = 5;
  static constexpr int GroupByBox = 6;
  static constexpr int Indicator = 7;
  static constexpr int Preview = 8;
  using TkxCustomGridTableBackgroundBitmaps::TkxCustomGridTableBackgroundBitmaps;
  // Each part's bitmap stands for the style of the same part.
  int GetBitmapStyleIndex(int Index) override;
};

// The stored layout keeps a summary item's and a link's column by name; the
// interface is answered without reference counting (the collection owns them).
#define KX_GRID_SUMMARY_COLUMN_STORING                                                            \
 public:                                                                                          \
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override {                          \
    return QueryInterfaceOf(this, iid, obj);                                                      \
  }                                                                                               \
  unsigned long __stdcall _AddRef() override { return static_cast<unsigned long>(-1); }           \
  unsigned long __stdcall _Release() override { return static_cast<unsigned long>(-1); }          \
  bool GetInterface(const TGUID& iid, void** obj) override {                                      \
    return GetInterfaceOf<IkxStoringObject>(this, iid, obj) || inherited::GetInterface(iid, obj); \
  }                                                                                               \
  void GetObjectName(AnsiString& Name) override { Name.clear(); }                                 \
  bool GetProperties(TStrings* AProperties) override;                                             \
  void GetPropertyValue(const AnsiString& Name, Variant& Value) override;                         \
  void SetPropertyValue(const AnsiString& Name, const Variant& Value) override;

class TkxGridTableSummaryItem : public TkxDataSummaryItem, public IkxStoringObject {
  KL_CLASS_EXTERN(TkxGridTableSummaryItem, TkxDataSummaryItem)
  KL_PUBLISHED()
  KX_GRID_SUMMARY_COLUMN_STORING
 public:
  using TkxDataSummaryItem::TkxDataSummaryItem;
  TkxGridColumn* Column();
  void SetColumn(TkxGridColumn* Value);
};

class TkxGridTableSummaryGroupItemLink : public TkxDataSummaryGroupItemLink,
                                         public IkxStoringObject {
  KL_CLASS_META_EXTERN(TkxGridTableSummaryGroupItemLink, TkxDataSummaryGroupItemLink,
                TPublishedMeta<TkxDataSummaryGroupItemLink::MetaClass>)
  KL_PUBLISHED()
  KX_GRID_SUMMARY_COLUMN_STORING
 public:
  using TkxDataSummaryGroupItemLink::TkxDataSummaryGroupItemLink;
  TkxGridColumn* Column();
  void SetColumn(TkxGridColumn* Value);
};

// The stored-layout answers of the summary classes above (and of the
// dataset-bound view's summary item): the published names with "Column" last,
// the column's name, and the column found by name among the controller's view.
void GridSummaryStoredNames(TObject* AObject, TStrings* AProperties);
void GridSummaryColumnValue(TkxGridColumn* AColumn, const AnsiString& AName, Variant& AValue);
// The column a stored "Column" value names (nil for none); false for another name.
bool GridSummaryFindColumn(TkxCustomDataController* AController, const AnsiString& AName,
                           const Variant& AValue, TkxGridColumn*& AColumn);

// ---------------------------------------------------------------------------
// Columns

using TkxGridColumnCustomDrawEvent =
    TEvent<void(TkxGridTableView* Sender, TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo,
                bool& ADone)>;
using TkxGridUserFilteringEvent =
    TEvent<void(TkxGridColumn* Sender, const Variant& AValue, const AnsiString& ADisplayText)>;

class TkxGridColumnOptions : public TkxCustomGridTableItemOptions {
  KL_CLASS_META_EXTERN(TkxGridColumnOptions, TkxCustomGridTableItemOptions,
                TPublishedMeta<TkxCustomGridTableItemOptions::MetaClass>)
  KL_PUBLISHED()
 public:
  using TkxCustomGridTableItemOptions::TkxCustomGridTableItemOptions;
  void Assign(TPersistent* Source) override;
  bool HorzSizing() const { return horzSizing_; }
  void SetHorzSizing(bool Value);

 private:
  bool horzSizing_ = true;
};

using TkxGridGetColumnFooterStyleEvent =
    TEvent<void(TkxGridTableView* Sender, TkxCustomGridRecord* ARow, TkxGridColumn* AColumn,
                TkxStyle*& AStyle)>;
using TkxGridGetColumnHeaderStyleEvent =
    TEvent<void(TkxGridTableView* Sender, TkxGridColumn* AColumn, TkxStyle*& AStyle)>;

class TkxGridColumnStyles : public TkxCustomGridTableItemStyles {
  KL_CLASS_META_EXTERN(TkxGridColumnStyles, TkxCustomGridTableItemStyles,
                TPublishedMeta<TkxCustomGridTableItemStyles::MetaClass>)
  KL_PUBLISHED()
 public:
  static constexpr int FooterIndex = 1;
  static constexpr int HeaderIndex = 2;
  using TkxCustomGridTableItemStyles::TkxCustomGridTableItemStyles;
  void Assign(TPersistent* Source) override;
  // Footer and header default to the view's parameters for the column.
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;
  void GetFooterParams(TkxCustomGridRecord* ARow, TkxViewParams& AParams);
  void GetHeaderParams(TkxViewParams& AParams);

  TkxGridColumn* Column() const;
  TkxStyle* Footer() const { return static_cast<TkxStyle*>(GetValue(FooterIndex)); }
  void SetFooter(TkxStyle* Value) { SetValue(FooterIndex, Value); }
  TkxStyle* Header() const { return static_cast<TkxStyle*>(GetValue(HeaderIndex)); }
  void SetHeader(TkxStyle* Value) { SetValue(HeaderIndex, Value); }

  TkxGridGetColumnFooterStyleEvent OnGetFooterStyle;
  TkxGridGetColumnHeaderStyleEvent OnGetHeaderStyle;
};

class TkxGridColumn : public TkxCustomGridTableItem {
  KL_CLASS_META_EXTERN(TkxGridColumn, TkxCustomGridTableItem,
                TPublishedMeta<TkxCustomGridTableItem::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TkxGridColumn(TComponent* AOwner);
  void BeforeDestruction() override;
  ~TkxGridColumn() override;

  // Overrides of the item's slots.
  bool GetStoredProperties(TStrings* ANames) override;
  void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) override;
  void CreateSubClasses() override;
  void DestroySubClasses() override;
  bool CanHorzSize() override;
  // Also renames the column in the customization form's list.
  void CaptionChanged() override;
  void ForceWidth(int Value) override;
  int CalculateBestFitWidth() override;
  // The class of the column's cells in the data rows.
  virtual TClass GetCellViewInfoClass();
  bool IsFilterable() override;
  bool GetVisible() override;
  bool IsVisibleStored() override;
  TkxCustomGridTableItemCustomOptionsClass GetOptionsClass() override;
  TkxCustomStylesClass GetStylesClass() override;
  using TkxCustomGridTableItem::CanFilter;
  // With AIncludeViewOption the view's ColumnFiltering counts too.
  bool CanFilter(bool AIncludeViewOption);
  // Whether the column keeps its width: no sizing, or fixed while another
  // column's width is being forced.
  bool HasFixedWidth();
  TkxGridColumnOptions* GetOptions() const { return static_cast<TkxGridColumnOptions*>(Options()); }
  TkxGridColumnStyles* GetStyles() const { return static_cast<TkxGridColumnStyles*>(Styles()); }
  void SetOptions(TkxGridColumnOptions* Value) { Options()->Assign(Value); }
  void SetStyles(TkxGridColumnStyles* Value) { Styles()->Assign(Value); }

  // New virtual operations, in slot order.
  virtual void CheckAutoWidth() {}
  virtual bool IsBottom() { return true; }
  virtual bool IsLeft();
  virtual bool IsMostBottom() { return IsBottom(); }
  virtual bool IsMostLeft() { return IsLeft(); }
  virtual bool IsMostRight() { return IsRight(); }
  virtual bool IsRight();
  virtual void HiddenChanged();
  virtual bool HideOnGrouping();
  virtual bool DoCustomDrawFooterCell(TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo);
  virtual bool DoCustomDrawHeader(TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo);
  virtual void DoHeaderClick();
  virtual void DoUserFiltering(const Variant& AValue, const AnsiString& ADisplayText);

  TkxGridTableView* GridView() const;
  // While it is the preview column a column reads as hidden.
  bool IsPreview() const;
  bool Hidden() const;
  void SetHidden(bool Value);
  bool IsHiddenStored() const { return hidden_ && !IsPreview(); }
  TAlignment FooterAlignmentHorz() const;
  void SetFooterAlignmentHorz(TAlignment Value);
  bool IsFooterAlignmentHorzStored() const;
  TBitmap* HeaderGlyph() const { return headerGlyph_; }
  void SetHeaderGlyph(TBitmap* Value);
  TAlignment HeaderGlyphAlignmentHorz() const { return headerGlyphAlignmentHorz_; }
  void SetHeaderGlyphAlignmentHorz(TAlignment Value);
  TkxAlignmentVert HeaderGlyphAlignmentVert() const { return headerGlyphAlignmentVert_; }
  void SetHeaderGlyphAlignmentVert(TkxAlignmentVert Value);

  TkxGridColumnCustomDrawEvent OnCustomDrawFooterCell;
  TkxGridColumnCustomDrawEvent OnCustomDrawHeader;
  TNotifyEvent OnHeaderClick;
  TkxGridUserFilteringEvent OnUserFiltering;

 private:
  void HeaderGlyphChanged(TObject* Sender);
  TAlignment footerAlignmentHorz_ = taLeftJustify;
  bool isFooterAlignmentHorzAssigned_ = false;
  TBitmap* headerGlyph_ = nullptr;
  TAlignment headerGlyphAlignmentHorz_ = taLeftJustify;
  TkxAlignmentVert headerGlyphAlignmentVert_ = vaCenter;
  bool hidden_ = false;
};

// ---------------------------------------------------------------------------
// The table view

using TkxGridColumnEvent = TEvent<void(TkxGridTableView* Sender, TkxGridColumn* AColumn)>;
using TkxGridTableCustomDrawEvent = TEvent<void(TkxGridTableView* Sender, TkxCanvas* ACanvas,
                                                TkxCustomGridCellViewInfo* AViewInfo, bool& ADone)>;

class TkxGridTableView : public TkxCustomGridTableView {
  KL_CLASS_EXTERN(TkxGridTableView, TkxCustomGridTableView)
  KL_PUBLISHED()
 public:
  explicit TkxGridTableView(TComponent* AOwner) : TkxCustomGridTableView(AOwner) {}
  void BeforeDestruction() override;

  // Overrides, in the order of their slots.
  bool GetStoredProperties(TStrings* AList) override;
  void GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) override;
  bool IsControlFocused() override;
  bool DependsOnSize() override;
  void LookAndFeelChanged() override;
  bool CanOffset(int ARecordCountDelta) override;
  bool HasEqualRecordHeights() override;
  void RemoveItem(TkxCustomGridTableItem* AItem) override;
  void ItemVisibilityChanged(TkxCustomGridTableItem* AItem, bool AVisible) override;
  TClass GetItemClass() override;
  TkxCustomGridOptionsClass GetFilteringClass() override;
  TkxCustomGridOptionsClass GetOptionsBehaviorClass() override;
  TkxCustomGridOptionsClass GetOptionsCustomizeClass() override;
  TCollectionItemClass GetSummaryGroupItemLinkClass() override;
  TCollectionItemClass GetSummaryItemClass() override;

  // New virtual operations, in slot order.
  virtual bool CanOffsetHorz();
  virtual TkxCustomGridOptionsClass GetPreviewClass();
  virtual void DoColumnHeaderClick(TkxGridColumn* AColumn);
  virtual void DoColumnPosChanged(TkxGridColumn* AColumn);
  virtual void DoColumnSizeChanged(TkxGridColumn* AColumn);
  virtual bool DoCustomDrawColumnHeader(TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo);
  virtual bool DoCustomDrawFooterCell(TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo);
  virtual bool DoCustomDrawGroupCell(TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo);
  virtual bool DoCustomDrawIndicatorCell(TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo);
  virtual bool DoCustomDrawPartBackground(TkxCanvas* ACanvas, TkxCustomGridCellViewInfo* AViewInfo);
  virtual void DoCustomization();
  virtual void DoLeftPosChanged();

  int GetColumnCount() const { return GetItemCount(); }
  TkxGridColumn* GetColumn(int AIndex) const;
  int GetVisibleColumnCount() const { return GetVisibleItemCount(); }
  TkxGridColumn* GetVisibleColumn(int AIndex) const;
  int GetGroupedColumnCount() { return GetGroupedItemCount(); }
  TkxGridColumn* GetGroupedColumn(int AIndex);
  TkxGridColumn* CreateColumn();
  TkxGridTableController* GetController() const;
  TkxGridViewData* GetViewData() const;
  TkxGridTableOptionsBehavior* GetOptionsBehavior() const;
  TkxGridTableOptionsCustomize* GetOptionsCustomize() const;
  TkxGridTableOptionsSelection* GetOptionsSelection() const;
  TkxGridTableOptionsView* GetOptionsView() const;
  TkxGridTableFiltering* GetFiltering() const;
  TkxGridTableViewStyles* GetStyles() const;
  TkxGridTableBackgroundBitmaps* GetBackgroundBitmaps() const;
  TkxGridPreview* Preview() const { return preview_; }
  void SetPreview(TkxGridPreview* Value) { preview_->Assign(Value); }

  TkxGridColumnEvent OnColumnHeaderClick;
  TkxGridColumnEvent OnColumnPosChanged;
  TkxGridColumnEvent OnColumnSizeChanged;
  TkxGridTableCustomDrawEvent OnCustomDrawColumnHeader;
  TkxGridTableCustomDrawEvent OnCustomDrawFooterCell;
  TkxGridTableCustomDrawEvent OnCustomDrawGroupCell;
  TkxGridTableCustomDrawEvent OnCustomDrawIndicatorCell;
  TkxGridTableCustomDrawEvent OnCustomDrawPartBackground;
  TNotifyEvent OnCustomization;
  TNotifyEvent OnLeftPosChanged;

 protected:
  void CreateOptions() override;
  void DestroyOptions() override;
  void DoAssign(TkxCustomGridView* ASource) override;
  TkxGridViewHandlerClass GetControllerClass() override;
  TkxGridViewHandlerClass GetPainterClass() override;
  TkxGridViewHandlerClass GetViewDataClass() override;
  TkxGridViewHandlerClass GetViewInfoClass() override;
  TkxGridViewHandlerClass GetViewInfoCacheClass() override;
  TkxCustomGridOptionsClass GetBackgroundBitmapsClass() override;
  TkxCustomGridOptionsClass GetOptionsSelectionClass() override;
  TkxCustomGridOptionsClass GetOptionsViewClass() override;
  TkxCustomStylesClass GetStylesClass() override;

 private:
  TkxGridPreview* preview_ = nullptr;
};

// Start-up: the table view joins the grid's view classes as "Table", its
// column and style sheet classes join the streaming registry.
void InitializeGridTableView();
void FinalizeGridTableView();
inline constexpr TUnitEntry kxGridTableViewUnit{"kxGridTableView", InitializeGridTableView,
                                                FinalizeGridTableView};
