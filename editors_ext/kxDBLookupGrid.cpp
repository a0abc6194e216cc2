/*
 * Shows the records of a dataset as the rows of a lookup list. A column holds no field name
 * itself: it reads and writes the name by its own index in the data controller, whose items are in
 * turn the grid's columns. Text searches try the controller's text index first and fall back to
 * the inherited search. When a sequenced dataset is browsed in grid mode, the vertical scroll bar
 * counts dataset records, and scrolling moves the dataset's record instead of the loaded rows.
 */
#include "kxDBLookupGrid.h"

#include <algorithm>
#include <memory>

#include "kxDBAdapters.h"
#include "kxEditDBRegItems.h"
#include "kxEditGuard.h"

// ---------------------------------------------------------------------------
// TkxLookupDBGridDefaultValuesProvider

bool TkxLookupDBGridDefaultValuesProvider::IsDisplayFormatDefined(bool) {
  // The column may stand outside a grid or have no item in the controller; the answer is then no.
  TkxCustomLookupGrid* grid = column_->Grid();
  if (!grid || !grid->DataController()) return false;
  const int index = column_->Index();
  if (index < 0 || index >= grid->DataController()->GetItemCount()) return false;
  return grid->DataController()->GetItemTextStored(index);
}

// ---------------------------------------------------------------------------
// TkxLookupDBGridColumn

TkxLookupDBGridColumn::TkxLookupDBGridColumn(TCollection* Collection)
    : TkxLookupGridColumn(Collection) {
  // Created without an owner, so the column frees it in its destructor.
  dbProvider_ = Create<TkxLookupDBGridDefaultValuesProvider>(nullptr, this);
}

TkxLookupDBGridColumn::~TkxLookupDBGridColumn() { dbProvider_->Free(); }

TkxDBDataController* TkxLookupDBGridColumn::DBDataController() const {
  TkxCustomLookupGrid* grid = Grid();
  // Null without a grid or with a controller of another class; the field methods below then act as
  // if the column had no field.
  return grid ? dynamic_cast<TkxDBDataController*>(grid->DataController()) : nullptr;
}

void TkxLookupDBGridColumn::Assign(TPersistent* Source) {
  // The field name is copied first, so the inherited part already finds the column bound to its
  // field. A source of another class skips this step.
  if (auto* src = dynamic_cast<TkxLookupDBGridColumn*>(Source)) SetFieldName(src->FieldName());
  TkxLookupGridColumn::Assign(Source);
}

AnsiString TkxLookupDBGridColumn::FieldName() {
  TkxDBDataController* dc = DBDataController();
  if (!dc || Index() < 0 || Index() >= dc->GetItemCount()) return AnsiString();
  return dc->GetItemFieldName(Index());
}

void TkxLookupDBGridColumn::SetFieldName(const AnsiString& Value) {
  TkxDBDataController* dc = DBDataController();
  if (!dc || Index() < 0 || Index() >= dc->GetItemCount()) return;
  dc->ChangeFieldName(Index(), Value);
  Changed(false);
}

TField* TkxLookupDBGridColumn::Field() {
  TkxDBDataController* dc = DBDataController();
  if (!dc || Index() < 0 || Index() >= dc->GetItemCount()) return nullptr;
  return dc->GetItemField(Index());
}

TkxEditRepositoryItem* TkxLookupDBGridColumn::GetDefaultRepositoryItem() {
  return GetEditDBRegisteredRepositoryItems()->GetItemByField(Field());
}

AnsiString TkxLookupDBGridColumn::GetDefaultCaption() {
  TField* field = Field();
  return field ? field->DisplayName() : FieldName();
}

int TkxLookupDBGridColumn::GetDefaultWidth() {
  TField* field = Field();
  TkxCustomLookupGrid* grid = Grid();
  if (!field || !grid) return 64;
  TkxCanvas* canvas = grid->GetPaintCanvas();
  if (TFont* font = GetFont()) canvas->SetFont(font);
  // DisplayWidth counts characters: 10 of them with a zero 7 pixels wide give 10 * 7 + 4 = 74. A
  // visible header that needs 90 raises this to 90. The font is set first because the measure
  // depends on it.
  int width = canvas->TextWidth("0") * field->DisplayWidth() + 4;
  if (grid->Options()->ShowHeader()) {
    const TkxBorders borders{bLeft, bTop, bRight, bBottom};
    const int header = grid->GetLookAndFeelPainterClass()->CalcHeaderWidth(
        canvas, borders, grid->ViewInfo()->GetHeaderFont(), Caption());
    width = std::max(width, header);
  }
  CheckWidth(width);
  return width;
}

// ---------------------------------------------------------------------------
// TkxLookupDBGridColumns

TkxLookupDBGridColumn* TkxLookupDBGridColumns::ColumnByFieldName(
    const AnsiString& AFieldName) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->FieldName(), AFieldName)) return Items(i);
  return nullptr;
}

// ---------------------------------------------------------------------------
// TkxLookupGridDBDataController

void TkxLookupGridDBDataController::AfterConstruction() {
  TkxDBDataController::AfterConstruction();
  DataModeController()->SetSyncMode(false);
  DataModeController()->SetSyncDataSetInsert(false);
}

TkxCustomLookupDBGrid* TkxLookupGridDBDataController::Grid() const {
  // The cast is unchecked: the controller must be created with the grid as owner, as
  // NewDataController does.
  return static_cast<TkxCustomLookupDBGrid*>(Owner());
}

TObject* TkxLookupGridDBDataController::GetItem(int AItemIndex) {
  return Grid()->Columns()->Items(AItemIndex);
}

void TkxLookupGridDBDataController::SequencedPositionChanged() {
  if (TkxCustomLookupDBGrid* grid = Grid()) grid->RefreshScrollBars();
}

int TkxLookupGridDBDataController::FindRecordIndexByText(int AStartIndex, int AItemIndex,
                                                         const AnsiString& AText, bool APartial,
                                                         bool AWrap, bool AForward) {
  // From the first row forward the index answers where it can (not in grid
  // mode: the rows are a window on the dataset).
  int record = -1;
  // AWrap has no effect here, since a forward search from row 0 passes every row anyway. The
  // qualified GetItemField gives the controller's item field; the one of TkxDBDataController gives
  // the dataset's TField.
  if (AStartIndex == 0 && AForward && !IsGridMode() &&
      textIndex_.FindRecordIndex(this, TkxCustomDataController::GetItemField(AItemIndex), AText,
                                 APartial, record))
    return record;
  return TkxDBDataController::FindRecordIndexByText(AStartIndex, AItemIndex, AText, APartial, AWrap,
                                                    AForward);
}

bool TkxLookupGridDBDataController::IsRecordInIncrementalFilter(int ARecordIndex) {
  // Asked once per row of the list: the index tells grid mode apart itself.
  bool usable = false;
  const bool result = textIndex_.RecordBeginsWith(this, IncrementalFilterField(), ARecordIndex,
                                                  GetIncrementalFilterText(), usable);
  // The index's answer counts only when it has set usable; otherwise the inherited test decides on
  // this row.
  return usable ? result : TkxDBDataController::IsRecordInIncrementalFilter(ARecordIndex);
}

void TkxLookupGridDBDataController::UpdateControl(TkxUpdateControlInfo* AInfo) {
  // The index hears of the change before the inherited update, so a search started during that
  // update does not meet the old rows.
  if (LookupRowsChangedBy(AInfo)) textIndex_.RowsChanged();
  TkxDBDataController::UpdateControl(AInfo);
}

// ---------------------------------------------------------------------------
// TkxCustomLookupDBGrid

void TkxCustomLookupDBGrid::AddColumnsForFields(TStrings* ANames) {
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  for (int i = 0; i < ANames->Count(); ++i) Columns()->Add()->SetFieldName(ANames->Strings(i));
}

void TkxCustomLookupDBGrid::CreateColumnsForFieldNames(const AnsiString& AFieldNames) {
  BeginUpdate();
  TkxEditScopeExit end([this] { EndUpdate(); });
  // Clearing first numbers the new columns from 0: "ID;Name" makes ID column 0 and Name column 1.
  Columns()->Clear();
  TOwnedPtr<TStringList> names(Create<TStringList>());
  GetFieldNames(AFieldNames, names.get());
  AddColumnsForFields(names.get());
}

TkxLookupGridColumns* TkxCustomLookupDBGrid::CreateColumns() {
  // Columns() casts to this class without a check, so the collection must be of it.
  return Create<TkxLookupDBGridColumns>(this, GetColumnClass());
}

TkxCustomDataController* TkxCustomLookupDBGrid::NewDataController() {
  return Create<TkxLookupGridDBDataController>(this);
}

void TkxCustomLookupDBGrid::DataChanged() {
  // Display formats, alignment and length follow the dataset's fields.
  for (int i = 0; i < Columns()->Count(); ++i) {
    TkxLookupDBGridColumn* column = Columns()->Items(i);
    // The providers get their fields before the inherited call, so what it recalculates uses the
    // current ones.
    column->DBDefaultValuesProvider()->SetField(column->Field());
  }
  TkxCustomLookupGrid::DataChanged();
}

void TkxCustomLookupDBGrid::SelectionChanged(TkxSelectionChangedInfo* AInfo) {
  if (!HandleAllocated()) return;
  TkxCustomLookupGrid::SelectionChanged(AInfo);
}

bool TkxCustomLookupDBGrid::IsRecNoScrolling() {
  TkxLookupGridDBDataController* dc = DataController();
  return dc && dc->IsGridMode() && dc->IsDataSetSequenced();
}

void TkxCustomLookupDBGrid::ComputeScrollBarParams() {
  if (!IsRecNoScrolling()) {
    TkxCustomLookupGrid::ComputeScrollBarParams();
    return;
  }
  TkxLookupGridDBDataController* dc = DataController();
  const int visible = ViewInfo()->VisibleRowCount;
  // Positions count from 0, record numbers from 1. The range is stretched by the page so the thumb
  // can reach the last record: 100 records and 10 visible rows give a maximum of 108, and 108 - 10
  // + 1 = 99 is the position of record 100.
  SetScrollBarInfo(sbVertical, 0, dc->GetDataSetRecordCount() + visible - 2, 1, visible,
                   dc->GetDataSetRecNo() - 1, true, true);
}

void TkxCustomLookupDBGrid::ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode,
                                          int& AScrollPos) {
  if (AKind != sbVertical || !IsRecNoScrolling()) {
    TkxCustomLookupGrid::ScrollContent(AKind, AScrollCode, AScrollPos);
    return;
  }
  // Line and page commands act as the row keys do.
  WORD key = 0;
  switch (AScrollCode) {
    case scLineUp:
      key = VK_UP;
      break;
    case scLineDown:
      key = VK_DOWN;
      break;
    case scPageUp:
      key = VK_PRIOR;
      break;
    case scPageDown:
      key = VK_NEXT;
      break;
    case scPosition:
      // The reverse of ComputeScrollBarParams: position 99 is record 100.
      DataController()->SetDataSetRecNo(AScrollPos + 1);
      break;
    // Other codes, such as thumb tracking, move nothing; the position is still written back below.
    default:
      break;
  }
  if (key != 0) KeyDown(key, TShiftState());
  // Read back from the dataset, as a move may stop at either end and leave a record other than the
  // one asked for.
  AScrollPos = DataController()->GetDataSetRecNo() - 1;
}

// ---------------------------------------------------------------------------
// Published

const TPropTable& TkxLookupDBGridColumn::PublishedProperties() {
  using C = TkxLookupDBGridColumn;
  static constexpr TPropInfo props[] = {
      Published<&C::FieldName, &C::SetFieldName>("FieldName"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxLookupDBGridDefaultValuesProvider)
KL_CLASS_IMPL(TkxLookupDBGridColumn)
KL_CLASS_IMPL(TkxLookupDBGridColumns)
KL_CLASS_IMPL(TkxLookupGridDBDataController)
KL_CLASS_IMPL(TkxCustomLookupDBGrid)
KL_CLASS_IMPL(TkxLookupDBGrid)
