// The dataset-bound table view, its data controller, column binding, column
// and summary item.
#include "kxGridDBTableView.h"

#include <algorithm>

#include "kxContainer.h"
#include "kxEditDBRegItems.h"
#include "kxGridTableViewInfo.h"

// ---------------------------------------------------------------------------
// TkxGridDBDataController

TkxCustomGridTableView* TkxGridDBDataController::GridView() const {
  // Null when the owner is not a record view, so the methods here that use the view directly test
  // it first. The const_cast is there to call GetOwner() from a const method.
  return dynamic_cast<TkxCustomGridTableView*>(
      const_cast<TkxGridDBDataController*>(this)->GetOwner());
}

TkxCustomGridTableController* TkxGridDBDataController::TableController() const {
  TkxCustomGridTableView* view = GridView();
  return view ? view->TableController() : nullptr;
}

bool TkxGridDBDataController::CanSelectRow(int ARowIndex) {
  return TkxGridDataControllerViewAnswers::CanSelectRow(this, GridView(), ARowIndex);
}

// The base class takes in the new value type first; the view's side is told afterwards and so
// meets a controller that is already up to date.
void TkxGridDBDataController::ValueTypeClassChanged(int AItemIndex) {
  TkxDBDataController::ValueTypeClassChanged(AItemIndex);
  TkxGridDataControllerViewAnswers::ValueTypeClassChanged(GridView(), AItemIndex);
}

int TkxGridDBDataController::GetDefaultActiveRelationIndex() {
  return TkxGridDataControllerViewAnswers::GetDefaultActiveRelationIndex(GridView());
}

int TkxGridDBDataController::GetItemID(TObject* AItem) {
  return TkxGridDataControllerViewAnswers::GetItemID(AItem);
}

// The view's choice wins; a null answer falls back to the base controller's class. The group item
// links below follow the same rule.
TCollectionItemClass TkxGridDBDataController::GetSummaryItemClass() {
  TCollectionItemClass c = TkxGridDataControllerViewAnswers::GetSummaryItemClass(GridView());
  return c ? c : TkxDBDataController::GetSummaryItemClass();
}

TCollectionItemClass TkxGridDBDataController::GetSummaryGroupItemLinkClass() {
  TCollectionItemClass c =
      TkxGridDataControllerViewAnswers::GetSummaryGroupItemLinkClass(GridView());
  return c ? c : TkxDBDataController::GetSummaryGroupItemLinkClass();
}

TObject* TkxGridDBDataController::CreateDetailLinkObject(TkxCustomDataRelation* ARelation,
                                                         int ARecordIndex) {
  return TkxGridDataControllerViewAnswers::CreateDetailLinkObject(ARelation, ARecordIndex);
}

TkxCustomDataController* TkxGridDBDataController::GetDetailDataControllerByLinkObject(
    TObject* ALinkObject) {
  return TkxGridDataControllerViewAnswers::GetDetailDataControllerByLinkObject(ALinkObject);
}

// A true answer means text is final and is returned as it stands, even when empty. On false the
// base controller produces the text.
AnsiString TkxGridDBDataController::GetDisplayText(int ARecordIndex, int AItemIndex) {
  AnsiString text;
  if (TkxGridDataControllerViewAnswers::GetDisplayText(GridView(), ARecordIndex, AItemIndex, text))
    return text;
  return TkxDBDataController::GetDisplayText(ARecordIndex, AItemIndex);
}

AnsiString TkxGridDBDataController::GetItemDisplayName(int AItemIndex) {
  return TkxGridDataControllerViewAnswers::GetItemDisplayName(GridView(), AItemIndex);
}

// Without a view the item comes from the controller's own field list, after a range check. With
// one, the view's item list decides.
TObject* TkxGridDBDataController::GetItem(int AIndex) {
  TkxCustomGridTableView* view = GridView();
  if (!view) {
    CheckItemRange(AIndex);
    return Fields()->Items(AIndex)->Item();
  }
  return view->Items(AIndex);
}

// ADefault plays no part: the answer comes from the view's side alone.
bool TkxGridDBDataController::GetItemSortByDisplayText(int AItemIndex, bool ADefault) {
  (void)ADefault;
  return TkxGridDataControllerViewAnswers::GetItemSortByDisplayText(GridView(), AItemIndex);
}

int TkxGridDBDataController::GetItemValueSource(int AItemIndex) {
  // Without editor settings the field's text is what the column edits.
  TkxCustomGridTableView* view = GridView();
  // The range test comes before Items() so that an index such as -1, or one equal to ItemCount, is
  // never looked up here; it goes on to the shared answer below.
  if (view && AItemIndex >= 0 && AItemIndex < view->ItemCount() &&
      !view->Items(AItemIndex)->GetProperties())
    return 1;
  return TkxGridDataControllerViewAnswers::GetItemValueSource(view, AItemIndex);
}

// ADone travels by reference through both calls, so the view's side sees what the base class has
// already decided.
void TkxGridDBDataController::FocusItem(int AItemIndex, bool& ADone) {
  TkxDBDataController::FocusItem(AItemIndex, ADone);
  TkxGridDataControllerViewAnswers::FocusItem(GridView(), AItemIndex, ADone);
}

void TkxGridDBDataController::DoUpdateData() {
  TkxDBDataController::DoUpdateData();
  TkxGridDataControllerViewAnswers::DoUpdateData(GridView());
}

void TkxGridDBDataController::InsertOperationChanged() {
  TkxDBDataController::InsertOperationChanged();
  TkxCustomGridTableView* view = GridView();
  // The view's navigator and, for the grid's focused view, the grid's own.
  if (view) view->RefreshNavigators();
}

void TkxGridDBDataController::DataSourceChanged() {
  // Paths under way are ended before the base class changes the source, because they may hold
  // records of the old one. The component links are refreshed after it, since AddLinkedComponents
  // reads the current DataSource. The view is fetched again for that step, so it does not rest on
  // a pointer taken before the base call.
  if (TkxCustomGridTableView* view = GridView()) view->EndGuardedPaths();
  TkxDBDataController::DataSourceChanged();
  if (TkxCustomGridTableView* view = GridView()) view->RefreshComponentLinks();
}

void TkxGridDBDataController::ActiveChanged(bool AActive) {
  // The dataset closed or freed (by a handler, perhaps): its records go, and
  // a path under way may hold them.
  if (!AActive)
    if (TkxCustomGridTableView* view = GridView()) view->EndGuardedPaths();
  // The base class comes last, so that on closing the paths have ended before it acts on the
  // change. On opening it is the sole step.
  TkxDBDataController::ActiveChanged(AActive);
}

// Zero stands for no answer. A layout that says 12 gives 12; a missing view, a missing layout or a
// layout that says 0 gives the base controller's default.
int TkxGridDBDataController::GetDefaultGridModeBufferCount() {
  TkxCustomGridTableView* view = GridView();
  auto* viewInfo = view ? dynamic_cast<TkxCustomGridTableViewInfo*>(view->ViewInfo()) : nullptr;
  int count = viewInfo ? viewInfo->GetDefaultGridModeBufferCount() : 0;
  return count != 0 ? count : TkxDBDataController::GetDefaultGridModeBufferCount();
}

// The scroll bars can take their position from the dataset's record number, so they are updated
// when that position moves.
void TkxGridDBDataController::SequencedPositionChanged() {
  TkxDBDataController::SequencedPositionChanged();
  if (TkxCustomGridTableController* controller = TableController())
    controller->UpdateScrollBars();
}

// Gate for the methods that scroll by dataset record number. It takes grid mode, a dataset that
// numbers its records, and records of equal height, so that one step of the bar can stand for one
// record. Without a view the answer is false before the other tests run.
bool TkxGridDBDataController::CanUseDataSetRecNo() {
  TkxCustomGridTableView* view = GridView();
  return view && IsGridMode() && IsDataSetSequenced() && view->HasEqualRecordHeights();
}

// False means the scroll was not handled here. True means it was passed to the table controller,
// whether or not the focus could move, for instance at the last record.
bool TkxGridDBDataController::DoScroll(bool AForward) {
  TkxCustomGridTableController* controller = TableController();
  if (!controller || !CanUseDataSetRecNo()) return false;
  if (AForward)
    controller->GoToNext(false, true);
  else
    controller->GoToPrev(false, true);
  return true;
}

// Same contract as DoScroll, but the focus moves by a page.
bool TkxGridDBDataController::DoScrollPage(bool AForward) {
  TkxCustomGridTableController* controller = TableController();
  if (!controller || !CanUseDataSetRecNo()) return false;
  if (AForward)
    controller->FocusNextPage(true);
  else
    controller->FocusPrevPage(true);
  return true;
}

TClass TkxGridDBDataController::GetItemDataBindingClass() {
  return &TkxGridItemDBDataBinding::StaticClass();
}

TClass TkxGridDBDataController::GetDefaultValuesProviderClass() {
  return &TkxGridDBDefaultValuesProvider::StaticClass();
}

// In grid mode the first record loaded need not be the first of the dataset, so the controller's
// own BOF state answers. Otherwise the view's side does. GetNavigatorIsEof mirrors this for the
// end.
bool TkxGridDBDataController::GetNavigatorIsBof() {
  return IsGridMode() ? IsBOF() : TkxGridDataControllerViewAnswers::GetNavigatorIsBof(GridView());
}

bool TkxGridDBDataController::GetNavigatorIsEof() {
  return IsGridMode() ? IsEOF() : TkxGridDataControllerViewAnswers::GetNavigatorIsEof(GridView());
}

namespace {
const char kAutoDataSetFilterName[] = "FilterAutoDataSetFilter";
}

// False tells the caller that the name is not handled here, and AValue is left untouched.
bool TkxGridDBDataController::GetFilterPropertyValue(const AnsiString& AName, Variant& AValue) {
  if (AName != kAutoDataSetFilterName) return false;
  AValue = Filter()->AutoDataSetFilter();
  return true;
}

bool TkxGridDBDataController::SetFilterPropertyValue(const AnsiString& AName,
                                                     const Variant& AValue) {
  if (AName != kAutoDataSetFilterName) return false;
  // The value passes through text before it is parsed, so a Variant holding a string is taken as
  // well as one holding a Boolean.
  Filter()->SetAutoDataSetFilter(StringToBoolean(VarToStr(AValue)));
  return true;
}

// Zero-based position from the one-based record number: record 1 gives 0 and record 100 gives 99.
// -1 means that the dataset's numbers cannot be used. SetScrollBarPosition is the inverse and must
// keep the same offset.
int TkxGridDBDataController::GetScrollBarPosition() {
  if (!CanUseDataSetRecNo()) return -1;
  // While a record is being inserted the dataset's number says nothing of
  // where the view stands: the thumb stays where it was.
  if (!(GetEditState() & dceInsert)) lastScrollBarPosition_ = GetDataSetRecNo() - 1;
  return lastScrollBarPosition_;
}

int TkxGridDBDataController::GetScrollBarRecordCount() {
  TkxCustomGridTableController* controller = TableController();
  if (!controller || !CanUseDataSetRecNo()) return -1;
  // The visible count less one is added so that the last record can be reached at the top of a
  // page. With 100 records and 10 visible the result is 109; a bar whose page is 10 then ends at
  // position 109 - 10 = 99, which is record 100.
  return GetDataSetRecordCount() + controller->GetVisibleRecordCount() - 1;
}

bool TkxGridDBDataController::SetScrollBarPosition(int AValue) {
  if (!CanUseDataSetRecNo()) return false;
  // Position 0 goes to record 1 and position 99 to record 100, undoing the subtraction in
  // GetScrollBarPosition.
  SetDataSetRecNo(AValue + 1);
  return true;
}

// Adds the owner of the data source when it differs from the view's owner, as with a source placed
// on a data module. Without a view there is nothing to compare with, so the owner is added
// whatever it is. The IndexOf test keeps a component already in the list from being entered twice.
void TkxGridDBDataController::AddLinkedComponents(TList* AList) {
  TDataSource* source = DataSource();
  TkxCustomGridTableView* view = GridView();
  TComponent* owner = source ? source->Owner() : nullptr;
  if (owner && (!view || owner != view->Owner()) && AList->IndexOf(owner) < 0) AList->Add(owner);
}

TkxCustomGridView* TkxGridDBDataController::GetOwnerView() { return GridView(); }

const TPropTable& TkxGridDBDataController::PublishedProperties() {
  using C = TkxGridDBDataController;
  static constexpr TPropInfo props[] = {
      Published<&C::DataModeController, &C::SetDataModeController>("DataModeController"),
      Published<&C::DataSource, &C::SetDataSource>("DataSource"),
      Published<&C::DetailKeyFieldNames, &C::SetDetailKeyFieldNames>("DetailKeyFieldNames"),
      Published<&C::GetFilter, &C::SetFilter>("Filter"),
      Published<&C::KeyFieldNames, &C::SetKeyFieldNames>("KeyFieldNames"),
      Published<&C::MasterKeyFieldNames, &C::SetMasterKeyFieldNames>("MasterKeyFieldNames"),
      Published<&C::GetSummary, &C::SetSummary>("Summary"),
  };
  // A function static: the table is built on the first call, on top of the inherited class's
  // properties, and the same one is returned from then on.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxGridDBDefaultValuesProvider

bool TkxGridDBDefaultValuesProvider::IsDisplayFormatDefined(bool AIsCurrencyAccepted) {
  (void)AIsCurrencyAccepted;
  // The provider finds its item through its owner, so it works only when a grid item binding owns
  // it; with another owner it reports no format.
  auto* binding = dynamic_cast<TkxGridItemDataBinding*>(Owner());
  if (!binding) return false;
  TkxCustomGridTableItem* item = binding->Item();
  TkxCustomDataController* dc = binding->DataController();
  // Either condition is enough: the controller stores text for the item, or the item has an
  // OnGetDisplayText handler. The index is tested first because an item without a place in the
  // view has a negative one. The handler counts even when there is no controller.
  return (dc && item->Index() >= 0 && dc->GetItemTextStored(item->Index())) ||
         static_cast<bool>(item->OnGetDisplayText);
}

// ---------------------------------------------------------------------------
// TkxGridItemDBDataBinding

TkxGridItemDBDataBinding::TkxGridItemDBDataBinding(TkxCustomGridTableItem* AItem)
    : TkxGridItemDataBinding(AItem) {
  // The binding is passed as the owner because IsDisplayFormatDefined goes back through Owner() to
  // reach the item and the data controller.
  SetDefaultValuesProvider(Create<TkxGridDBDefaultValuesProvider>(this));
}

// Null when the item has no controller or one that is not dataset-bound; the field methods below
// test for it.
TkxDBDataController* TkxGridItemDBDataBinding::DBDataController() const {
  return dynamic_cast<TkxDBDataController*>(DataController());
}

// The name is not kept in the binding: the data controller holds it under the item's index.
// Without a dataset-bound controller or a valid index the answer is an empty string.
AnsiString TkxGridItemDBDataBinding::GetFieldName() const {
  TkxDBDataController* dc = DBDataController();
  int index = Item()->Index();
  return dc && index >= 0 ? dc->GetItemFieldName(index) : AnsiString();
}

void TkxGridItemDBDataBinding::SetFieldName(const AnsiString& Value) {
  TkxDBDataController* dc = DBDataController();
  int index = Item()->Index();
  // A name set before the item has an index, or without a dataset-bound controller, is dropped and
  // not remembered for later.
  if (dc && index >= 0) dc->ChangeFieldName(index, Value);
}

TField* TkxGridItemDBDataBinding::Field() const {
  TkxDBDataController* dc = DBDataController();
  int index = Item()->Index();
  return dc && index >= 0 ? dc->GetItemField(index) : nullptr;
}

// A source of another class, or null, skips the field name and goes to the base class alone. The
// name is written through SetFieldName, so this item needs an index and a dataset-bound controller
// to receive it.
void TkxGridItemDBDataBinding::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TkxGridItemDBDataBinding*>(Source))
    SetFieldName(source->GetFieldName());
  TkxGridItemDataBinding::Assign(Source);
}

void TkxGridItemDBDataBinding::DataChanged() {
  TkxGridItemDataBinding::DataChanged();
  // The provider is handed the current field on each data change. A null field is passed on too,
  // so that the provider does not keep pointing at a field that is gone.
  if (auto* provider = dynamic_cast<TkxCustomDBEditDefaultValuesProvider*>(DefaultValuesProvider()))
    provider->SetField(Field());
  // The field decides the default editor (a currency or lookup field keeps
  // its value type but not its editor): follow it when it changed.
  TkxCustomGridTableItem* item = Item();
  // An editor chosen for the item, by repository item or by Properties, takes precedence and
  // stays. For the others the default now in use is compared with the one the field calls for, and
  // the item is told only when they differ, so an ordinary data change does not rebuild the
  // editor.
  if (!item->RepositoryItem() && !item->Properties() &&
      item->DefaultRepositoryItem() != GetDefaultRepositoryItem())
    item->ValueTypeClassChanged();
}

void TkxGridItemDBDataBinding::GetDefaultCaption(AnsiString& ACaption) {
  TField* field = Field();
  // Without a live field, as when the fields do not exist yet, the caption falls back to the
  // stored name: a column bound to "City" still reads "City".
  ACaption = field ? field->DisplayName() : GetFieldName();
}

TObject* TkxGridItemDBDataBinding::GetDefaultRepositoryItem() {
  // The editor is looked up by the field, not by the value type, so two fields with the same value
  // type can get different defaults.
  return GetEditDBRegisteredRepositoryItems()->GetItemByField(Field());
}

// With a field the width comes from its DisplayWidth, counted in zeros of the content font;
// without one the base width stands. The item's minimum applies to both. With a zero 7 pixels wide
// and a DisplayWidth of 10 the width is 7 * 10 + 4 = 74; a minimum of 80 would raise it to 80.
int TkxGridItemDBDataBinding::GetDefaultWidth() {
  TkxCustomGridTableItem* item = Item();
  int width = TkxGridItemDataBinding::GetDefaultWidth();
  if (TField* field = Field()) {
    TkxViewParams params;
    // No record is given, so the style is the one for the item's content in general. Its font must
    // be on the canvas before the measuring; if the style has none, the canvas's present font is
    // used.
    item->Styles()->GetContentParams(nullptr, params);
    TkxCanvas* canvas = GetScreenCanvas();
    if (params.Font) canvas->SetFont(params.Font);
    width = canvas->TextWidth("0") * field->DisplayWidth() + 4;
  }
  return std::max(width, item->MinWidth());
}

const TPropTable& TkxGridItemDBDataBinding::PublishedProperties() {
  using B = TkxGridItemDBDataBinding;
  static constexpr TPropInfo props[] = {
      Published<&B::GetFieldName, &B::SetFieldName>("FieldName"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxGridDBColumn

namespace {
// Used for writing the name and for matching it in both value methods below, so the three stay in
// step.
const char kFieldNameName[] = "FieldName";
}

// The inherited names go in first and the field name is appended, so the list must not be cleared
// in between.
bool TkxGridDBColumn::GetStoredProperties(TStrings* ANames) {
  TkxGridColumn::GetStoredProperties(ANames);
  ANames->Add(kFieldNameName);
  return true;
}

// A column without a binding answers an empty string for the field name; other names go to the
// base column.
void TkxGridDBColumn::GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
  if (AName == kFieldNameName)
    AValue = GetDataBinding() ? GetDataBinding()->GetFieldName() : AnsiString();
  else
    TkxGridColumn::GetStoredPropertyValue(AName, AValue);
}

void TkxGridDBColumn::SetStoredPropertyValue(const AnsiString& AName, const Variant& AValue) {
  if (AName == kFieldNameName) {
    // The name ends up in the data controller through the binding, so the column needs its index
    // by the time its stored properties are read.
    if (GetDataBinding()) GetDataBinding()->SetFieldName(VarToStr(AValue));
  } else {
    TkxGridColumn::SetStoredPropertyValue(AName, AValue);
  }
}

void TkxGridDBColumn::SetDataBinding(TkxGridItemDBDataBinding* Value) {
  // The column keeps its own binding object and takes over the contents of Value, which stays with
  // the caller.
  if (GetDataBinding()) GetDataBinding()->Assign(Value);
}

const TPropTable& TkxGridDBColumn::PublishedProperties() {
  using C = TkxGridDBColumn;
  static constexpr TPropInfo props[] = {
      Published<&C::GetDataBinding, &C::SetDataBinding>("DataBinding"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxGridDBTableSummaryItem

TkxGridDBColumn* TkxGridDBTableSummaryItem::Column() {
  // Null when the summary item is linked to nothing or to an item that is not a dataset-bound
  // column.
  return dynamic_cast<TkxGridDBColumn*>(GetItemLink());
}

void TkxGridDBTableSummaryItem::SetColumn(TkxGridDBColumn* Value) { SetItemLink(Value); }

bool TkxGridDBTableSummaryItem::GetProperties(TStrings* AProperties) {
  GridSummaryStoredNames(this, AProperties);
  return true;
}

void TkxGridDBTableSummaryItem::GetPropertyValue(const AnsiString& Name, Variant& Value) {
  // The link is passed through Column(), so the helper gets null when there is no dataset-bound
  // column.
  GridSummaryColumnValue(Column(), Name, Value);
}

void TkxGridDBTableSummaryItem::SetPropertyValue(const AnsiString& Name, const Variant& Value) {
  TkxGridColumn* column = nullptr;
  // When the helper returns false the present link stays. When it returns true the result is taken
  // even if null, and a column that is not dataset-bound also becomes null through the cast; the
  // item is then left without a column.
  if (GridSummaryFindColumn(GetDataController(), Name, Value, column))
    SetColumn(dynamic_cast<TkxGridDBColumn*>(column));
}

const TPropTable& TkxGridDBTableSummaryItem::PublishedProperties() {
  using S = TkxGridDBTableSummaryItem;
  static constexpr TPropInfo props[] = {
      Published<&S::Column, &S::SetColumn>("Column"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// TkxGridDBTableView

TClass TkxGridDBTableView::GetItemClass() { return &TkxGridDBColumn::StaticClass(); }

TCollectionItemClass TkxGridDBTableView::GetSummaryItemClass() {
  return &TkxGridDBTableSummaryItem::StaticClass();
}

// GetDataController casts to this class without a check, so a subclass that overrides this must
// answer TkxGridDBDataController or a class derived from it.
TkxGridViewDataControllerClass TkxGridDBTableView::GetDataControllerClass() {
  return &TkxGridDBDataController::StaticClass();
}

TkxGridDBDataController* TkxGridDBTableView::GetDataController() const {
  return static_cast<TkxGridDBDataController*>(
      const_cast<TkxGridDBTableView*>(this)->DataController());
}

// The unchecked cast here and in CreateColumn holds because GetItemClass answers TkxGridDBColumn;
// a subclass must keep its items derived from that class.
TkxGridDBColumn* TkxGridDBTableView::GetColumn(int AIndex) const {
  return static_cast<TkxGridDBColumn*>(GetItem(AIndex));
}

TkxGridDBColumn* TkxGridDBTableView::CreateColumn() {
  return static_cast<TkxGridDBColumn*>(CreateItem());
}

const TPropTable& TkxGridDBTableView::PublishedProperties() {
  using V = TkxGridDBTableView;
  static constexpr TPropInfo props[] = {
      Published<&V::GetDataController, &V::SetDataController>("DataController"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeGridDBTableView() {
  if (TkxRegisteredClasses* views = GridRegisteredViews())
    views->Register(&TkxGridDBTableView::StaticClass(), "DB Table");
  // The binding and the column are registered by class so that streaming can find them by name;
  // the view goes into the grid's own list above.
  RegisterClass(&TkxGridItemDBDataBinding::StaticClass());
  RegisterClass(&TkxGridDBColumn::StaticClass());
}

// Takes the registrations back in reverse order. What is registered at start-up must have its
// counterpart here, or a registry would keep a class after this unit has ended.
void FinalizeGridDBTableView() {
  UnRegisterClass(&TkxGridDBColumn::StaticClass());
  UnRegisterClass(&TkxGridItemDBDataBinding::StaticClass());
  if (TkxRegisteredClasses* views = GridRegisteredViews())
    views->Unregister(&TkxGridDBTableView::StaticClass());
}

KL_CLASS_IMPL(TkxGridDBDataController)
KL_CLASS_IMPL(TkxGridDBDefaultValuesProvider)
KL_CLASS_IMPL(TkxGridItemDBDataBinding)
KL_CLASS_IMPL(TkxGridDBColumn)
KL_CLASS_IMPL(TkxGridDBTableSummaryItem)
KL_CLASS_IMPL(TkxGridDBTableView)
