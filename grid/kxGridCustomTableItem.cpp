// The table item (the column base): its options, styles, effective editor
// properties, stored layout values and the base answers of its operations.
#include <algorithm>

#include "kxEdit.h"
#include "kxEditStyles.h"
#include "kxEditViewInfo.h"
#include "kxFinally.h"
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridViewGuard.h"
#include "kxInplaceEdit.h"

// ---------------------------------------------------------------------------
// Options

TkxCustomGridTableItemCustomOptions* TkxCustomGridTableItemCustomOptionsMeta::CreateOptions(
    TkxCustomGridTableItem*) const {
  // CreateSubClasses reaches CreateOptions through the class that GetOptionsClass() returns, so an
  // options class that supplies no CreateOptions of its own makes the item fail in
  // AfterConstruction.
  throw EAbstractError(AnsiString("Cannot create an instance of the abstract class ") +
                       ClassName());
}

TPersistent* TkxCustomGridTableItemCustomOptions::GetOwner() { return item_; }

void TkxCustomGridTableItemCustomOptions::Assign(TPersistent* Source) {
  // A source of this family is accepted although there is nothing to copy at this level; other
  // sources go to TPersistent, which raises a conversion error for what it cannot assign.
  if (dynamic_cast<TkxCustomGridTableItemCustomOptions*>(Source)) return;
  TPersistent::Assign(Source);
}

void TkxCustomGridTableItemOptions::Assign(TPersistent* Source) {
  if (auto* o = dynamic_cast<TkxCustomGridTableItemOptions*>(Source)) {
    // The setters are used instead of plain field copies because they carry the side effects: a
    // running edit or incremental search ends, the focus moves on, and the layout is refreshed.
    SetEditing(o->editing_);
    SetFiltering(o->filtering_);
    SetFocusing(o->focusing_);
    SetGrouping(o->grouping_);
    SetIncSearch(o->incSearch_);
    SetMoving(o->moving_);
    SetSorting(o->sorting_);
    SetShowEditButtons(o->showEditButtons_);
  }
  TkxCustomGridTableItemCustomOptions::Assign(Source);
}

void TkxCustomGridTableItemOptions::SetEditing(bool Value) {
  if (editing_ == Value) return;
  editing_ = Value;
  // The flag is stored first, so CanEdit() already refuses the item while its editor closes.
  // Switching the option on opens no editor.
  if (!Value) Item()->SetEditing(false);
}

void TkxCustomGridTableItemOptions::SetFiltering(bool Value) {
  if (filtering_ == Value) return;
  filtering_ = Value;
  if (TkxCustomGridTableView* view = Item()->GridView()) view->RefreshFilterableItemsList();
  Item()->Changed(ticLayout);
}

void TkxCustomGridTableItemOptions::SetFocusing(bool Value) {
  if (focusing_ == Value) return;
  focusing_ = Value;
  // focusing_ is already false here, so CanFocus() refuses this item while SetFocused(false) looks
  // for another one to take the focus.
  if (!Value) Item()->SetFocused(false);
}

void TkxCustomGridTableItemOptions::SetIncSearch(bool Value) {
  if (incSearch_ == Value) return;
  incSearch_ = Value;
  if (Value) return;
  TkxCustomGridTableController* c = Item()->Controller();
  TkxCustomDataController* dc = Item()->DataController();
  // The data controller's search belongs to one item at a time: it is cancelled only when it runs
  // on this item, so a search in another column goes on.
  if (c && dc && dc->Search() && dc->Search()->GetSearching() &&
      dc->Search()->GetItemIndex() == Item()->Index())
    dc->Search()->Cancel();
}

void TkxCustomGridTableItemOptions::SetShowEditButtons(TkxGridItemShowEditButtons Value) {
  if (showEditButtons_ == Value) return;
  showEditButtons_ = Value;
  // The option feeds ShowButtons(), from which InitStyle() sets the button transparency of the
  // cells, so the view has to be laid out again.
  Item()->Changed(ticLayout);
}

// ---------------------------------------------------------------------------
// Styles

TkxCustomGridTableItem* TkxCustomGridTableItemStyles::Item() const {
  return dynamic_cast<TkxCustomGridTableItem*>(
      const_cast<TkxCustomGridTableItemStyles*>(this)->GetOwner());
}

TkxCustomGridView* TkxCustomGridTableItemStyles::GetGridView() const {
  TkxCustomGridTableItem* item = Item();
  return item ? item->GridView() : nullptr;
}

void TkxCustomGridTableItemStyles::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TkxCustomGridTableItemStyles*>(Source)) {
    SetContent(s->Content());
    OnGetContentStyle = s->OnGetContentStyle;
    return;
  }
  TkxCustomGridStyles::Assign(Source);
}

void TkxCustomGridTableItemStyles::FillDefaultParams(int Index, TObject* AData,
                                                     TkxViewParams& AParams) {
  // The base fills its defaults first and the view's content parameters are applied after them.
  // AData is the record handed on by GetContentParams(); without a record the view's styles get
  // nil for it.
  TkxCustomGridStyles::FillDefaultParams(Index, AData, AParams);
  // What the item's own style leaves open comes from the view's content.
  auto* view = dynamic_cast<TkxCustomGridTableView*>(GetGridView());
  TkxCustomGridTableViewStyles* styles = view ? view->GetStyles() : nullptr;
  if (Index == ContentIndex && styles)
    styles->GetRecordContentParams(dynamic_cast<TkxCustomGridRecord*>(AData), Item(), AParams);
}

void TkxCustomGridTableItemStyles::GetContentParams(TkxCustomGridRecord* ARecord,
                                                    TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  auto* view = static_cast<TkxCustomGridTableView*>(GetGridView());
  // The handler is asked only when there is a record. If Call reports failure, the method leaves
  // with AParams as it was and reads none of its own members: the handler may have freed the item,
  // and these styles are freed with it.
  if (ARecord && OnGetContentStyle && !TkxGridViewGuard::Call(view, Item(), [&] {
        OnGetContentStyle(view, ARecord, Item(), style);
      }))
    return;
  ResolveViewParams(ContentIndex, ARecord, style, AParams);
}

// ---------------------------------------------------------------------------
// The item

TkxCustomGridTableItem::TkxCustomGridTableItem(TComponent* AOwner) : TComponent(AOwner) {}

void TkxCustomGridTableItem::AfterConstruction() {
  TComponent::AfterConstruction();
  // The options and styles classes come from virtual methods. In the constructor the overrides of
  // derived items would not be reached yet, so the parts are created here.
  CreateSubClasses();
}

void TkxCustomGridTableItem::BeforeDestruction() {
  // This runs while the view is still set, because closing an editor that uses the repository's
  // properties needs the view's controller. It can also make the item listen to a default
  // repository item, which is why that listener is removed further down.
  SetRepositoryItem(nullptr);
  if (gridView_) gridView_->RemoveItem(this);
  if (defaultRepositoryItem_) defaultRepositoryItem_->RemoveListener(this);
  defaultRepositoryItem_ = nullptr;
  effectiveProperties_ = nullptr;
  TComponent::BeforeDestruction();
}

TkxCustomGridTableItem::~TkxCustomGridTableItem() {
  DestroySubClasses();
  // The item owns the cached edit data and style and frees them here, whatever the style's
  // reference count says.
  if (editData_) editData_->Free();
  if (editStyle_) editStyle_->Free();
  // Cells may outlive the item, so they are told to drop their pointer to it. ForgetItem must not
  // call RemoveCellViewInfo() here: erasing from the list would invalidate this loop.
  for (TkxGridTableDataCellViewInfo* cell : cellViewInfos_) cell->ForgetItem();
}

TkxGridItemDataBindingClass TkxCustomGridTableItem::GetDataBindingClass() {
  // The view's data controller chooses the binding class, so the view must be set before the
  // binding is created. Without a view or its data controller the base binding class is used.
  if (gridView_)
    if (IkxGridDataController* dc = gridView_->DataControllerIntf())
      return static_cast<TkxGridItemDataBindingClass>(dc->GetItemDataBindingClass());
  return &TkxGridItemDataBinding::StaticClass();
}

TkxCustomGridTableController* TkxCustomGridTableItem::Controller() const {
  return gridView_ ? gridView_->TableController() : nullptr;
}

TkxCustomDataController* TkxCustomGridTableItem::DataController() const {
  return gridView_ ? gridView_->DataController() : nullptr;
}

// An item without a view has index -1; the sorting and grouping methods test for that before they
// ask the data controller.
int TkxCustomGridTableItem::Index() const { return gridView_ ? gridView_->IndexOfItem(this) : -1; }

void TkxCustomGridTableItem::SetIndex(int Value) {
  if (gridView_) gridView_->ChangeItemIndex(this, Value);
}

int TkxCustomGridTableItem::VisibleIndex() const {
  return gridView_ ? gridView_->IndexOfVisibleItem(this) : -1;
}

// --- The virtual operations --------------------------------------------------

void TkxCustomGridTableItem::GetStoredObjectName(AnsiString& AName) {
  // When the view stores by ID, an item with ID 7 is stored under "7"; otherwise its component
  // name identifies it.
  AName = gridView_ && gridView_->IsStoringByID() ? AnsiString(std::to_string(ID())) : Name();
}

bool TkxCustomGridTableItem::GetStoredProperties(TStrings* ANames) {
  // The names must match the branches of GetStoredPropertyValue() and SetStoredPropertyValue(): a
  // name known only here is written as Null and ignored when it is restored.
  for (const char* name : {"AlignmentHorz", "Index", "Visible", "SortOrder", "SortIndex"})
    ANames->Add(name);
  return true;
}

void TkxCustomGridTableItem::GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
  if (AName == "AlignmentHorz") {
    TkxCustomEditProperties* p = GetProperties();
    AValue = static_cast<int>(p ? p->Alignment()->Horz() : taLeftJustify);
  } else if (AName == "Index") {
    AValue = Index();
  } else if (AName == "Visible") {
    AValue = Visible();
  } else if (AName == "SortOrder") {
    AValue = static_cast<int>(SortOrder());
  } else if (AName == "SortIndex") {
    AValue = SortIndex();
  } else {
    AValue = Null();
  }
}

namespace {
// A stored enumeration value, refused when it names no element: the layout
// comes from a file that anything may have changed.
int StoredEnumValue(const Variant& AValue, int ALast) {
  int value = static_cast<int>(AValue);
  // For an alignment, ALast is taCenter, which is 2: the values 0, 1 and 2 pass, while -1 and 3
  // throw before anything is cast to the enumeration.
  if (value < 0 || value > ALast) throw EPropertyConvertError(SInvalidPropertyValue);
  return value;
}
}  // namespace

void TkxCustomGridTableItem::SetStoredPropertyValue(const AnsiString& AName,
                                                    const Variant& AValue) {
  if (AName == "AlignmentHorz") {
    auto value = static_cast<TAlignment>(StoredEnumValue(AValue, taCenter));
    TkxCustomEditProperties* p = GetProperties();
    // An alignment that is already in force changes nothing, so restoring a layout does not give
    // the item properties of its own without need.
    if (!p || p->Alignment()->Horz() == value) return;
    // The properties in force are then those of the default repository item, which other items may
    // share. The item gets its own object of the same class with the same values, and the new
    // alignment goes into that.
    if (!repositoryItem_ && !properties_) {
      SetPropertiesClass(static_cast<const TkxCustomEditPropertiesMeta*>(p->ClassType()));
      if (properties_) properties_->Assign(p);
    }
    // GetProperties() is asked again because the properties in force may now be the item's new
    // ones and no longer p.
    if (TkxCustomEditProperties* own = GetProperties()) own->Alignment()->SetHorz(value);
  } else if (AName == "Index") {
    SetIndex(static_cast<int>(AValue));
  } else if (AName == "Visible") {
    SetVisible(static_cast<bool>(AValue));
  } else if (AName == "SortOrder") {
    SetSortOrder(static_cast<TkxDataSortOrder>(StoredEnumValue(AValue, soDescending)));
  } else if (AName == "SortIndex") {
    int index = static_cast<int>(AValue);
    // The stored index is remembered as read, because SetSortIndex() may return without applying
    // it, for example while the item has no data controller.
    restoredSortIndex_ = index;
    SetSortIndex(index);
  }
}

void TkxCustomGridTableItem::CreateDataBinding() {
  // An existing binding is kept, so a repeated call neither leaks it nor loses its settings.
  if (!dataBinding_) dataBinding_ = GetDataBindingClass()->CreateBinding(this);
}

void TkxCustomGridTableItem::DestroyDataBinding() { FreeAndNil(dataBinding_); }

void TkxCustomGridTableItem::CreateSubClasses() {
  options_ = GetOptionsClass()->CreateOptions(this);
  styles_ = static_cast<TkxCustomGridTableItemStyles*>(GetStylesClass()->Create(this));
}

void TkxCustomGridTableItem::DestroySubClasses() {
  FreeAndNil(properties_);
  FreeAndNil(styles_);
  FreeAndNil(options_);
}

TkxCustomGridTableItemOptions* TkxCustomGridTableItem::TableOptions() const {
  // The result is nil when a derived item uses another options class. The Can... methods read nil
  // as no objection from the item and decide by the view's options and the editor properties.
  return dynamic_cast<TkxCustomGridTableItemOptions*>(options_);
}

bool TkxCustomGridTableItem::PropertiesSupport(uint16_t AOperation) {
  TkxCustomEditProperties* p = GetProperties();
  // AOperation is a bit mask, and one common bit is enough. Without effective properties no
  // operation is supported.
  return p && (p->GetSupportedOperations() & AOperation);
}

bool TkxCustomGridTableItem::PropertiesSortByDisplayText() {
  return PropertiesSupport(esoSortingByDisplayText);
}

int TkxCustomGridTableItem::PropertiesValueSource() {
  TkxCustomEditProperties* p = GetProperties();
  // Zero asks for the record's value and anything else for its display text, as
  // CalculateBestFitWidth() and GetEditValue() read it. Without properties the value is used.
  return p ? p->GetEditValueSource(false) : 0;
}

bool TkxCustomGridTableItem::CanAutoHeight() { return PropertiesSupport(esoAutoHeight); }

bool TkxCustomGridTableItem::CanEdit() {
  TkxCustomGridTableItemOptions* o = TableOptions();
  TkxCustomDataController* dc = DataController();
  // CanFocus() has to come first: it is false without a view, so gridView_ is not dereferenced
  // then. The focused record must also have a cell of this item, as the editor is placed over that
  // cell.
  return CanFocus() && gridView_->OptionsData()->Editing() && (!o || o->Editing()) &&
         GetFocusedCellViewInfo() && dc && (dc->GetEditOperations() & 16);
}

bool TkxCustomGridTableItem::CanFilter() {
  TkxCustomGridTableItemOptions* o = TableOptions();
  return PropertiesSupport(esoFiltering) && (!o || o->Filtering());
}

bool TkxCustomGridTableItem::CanFocus() {
  TkxCustomGridTableItemOptions* o = TableOptions();
  return IsVisible() && gridView_ && gridView_->GetOptionsSelection()->CellSelect() &&
         (!o || o->Focusing());
}

bool TkxCustomGridTableItem::CanGroup() {
  TkxCustomGridTableItemOptions* o = TableOptions();
  // Grouping needs the same esoSorting support from the properties as CanSort(); the two differ in
  // the view and item options they ask.
  return PropertiesSupport(esoSorting) && gridView_ &&
         gridView_->OptionsCustomize()->ItemGrouping() && (!o || o->Grouping());
}

bool TkxCustomGridTableItem::CanHide() {
  // The last visible item may not be hidden, or the view would show no items. With three items of
  // which one is visible, that one answers false here, while a hidden item skips the count and is
  // judged by CanMove().
  if (gridView_ && Visible()) {
    int visible = 0;
    for (int i = 0; i < gridView_->ItemCount(); ++i)
      if (gridView_->Items(i)->Visible()) ++visible;
    if (visible == 1) return false;
  }
  return CanMove();
}

bool TkxCustomGridTableItem::CanIncSearch() {
  TkxCustomGridTableItemOptions* o = TableOptions();
  return PropertiesSupport(esoIncSearch) && gridView_ &&
         gridView_->OptionsBehavior()->IncSearch() && (!o || o->IncSearch());
}

bool TkxCustomGridTableItem::CanInitEditing() {
  TkxCustomDataController* dc = DataController();
  return dc && dc->InitEditingForItem(Index());
}

bool TkxCustomGridTableItem::CanMove() {
  TkxCustomGridTableItemOptions* o = TableOptions();
  return gridView_ && gridView_->OptionsCustomize()->ItemMoving() && (!o || o->Moving());
}

bool TkxCustomGridTableItem::CanSort() {
  TkxCustomGridTableItemOptions* o = TableOptions();
  return PropertiesSupport(esoSorting) && gridView_ &&
         gridView_->OptionsCustomize()->ItemSorting() && (!o || o->Sorting());
}

void TkxCustomGridTableItem::CaptionChanged() {
  // A hidden item's caption matters only while the item is grouped; a group index of -1 means that
  // it is not.
  if (Visible() || GroupIndex() != -1) Changed(ticLayout);
}

void TkxCustomGridTableItem::Changed(TkxGridItemChange AKind) {
  if (!gridView_) return;
  if (AKind == ticLayout)
    gridView_->LayoutChanged();
  else
    gridView_->SizeChanged();
}

void TkxCustomGridTableItem::DataChanged() {
  if (dataBinding_) dataBinding_->DataChanged();
}

void TkxCustomGridTableItem::ForceWidth(int Value) {
  TkxCustomGridTableController* c = Controller();
  if (!c) {
    SetWidth(Value);
    return;
  }
  // The previous item is put back afterwards, so a nested call does not end the sizing of another
  // item. During SetWidth() the layout can recognise this item through IsBeingSized().
  TkxCustomGridTableItem* prev = c->ItemBeingSized();
  c->SetItemBeingSized(this);
  // The layout runs the grid's layout handler, which may free the view with
  // its controller.
  TkxGridViewGuard guard(gridView_);
  TkxFinally end([c, prev, &guard] {
    if (guard.ViewAlive()) c->SetItemBeingSized(prev);
  });
  SetWidth(Value);
}

// The widest value among the records measured (all, or BestFitMaxRecordCount
// from the top record), each in its record's content style.
int TkxCustomGridTableItem::CalculateBestFitWidth() {
  TkxCustomGridTableView* view = gridView_;
  // The properties', style and display text handlers may free the view or
  // this item: the measuring stops there.
  TkxGridViewGuard guard(view, this);
  TkxCustomEditProperties* properties = view ? GetProperties() : nullptr;
  // GetProperties() may run OnGetProperties, so the guard is asked before anything else of the
  // view is read.
  if (!guard.Alive()) return 0;
  auto* info = view ? dynamic_cast<TkxCustomGridViewInfo*>(view->ViewInfo()) : nullptr;
  TkxCustomGridTableViewData* data = view ? view->GetViewData() : nullptr;
  // Zero means that nothing could be measured. ApplyBestFit() passes it on, and SetWidth() raises
  // it to the minimum width.
  if (!properties || !info || !data || !view->GetStyles()) return 0;
  int first = 0;
  int last = data->RecordCount();
  if (const int most = view->OptionsBehavior()->BestFitMaxRecordCount(); most > 0) {
    TkxCustomGridTableController* c = Controller();
    // With a limit of 50 and top record 10, records 10 to 59 are measured when there are 200, but
    // only 10 to 39 when there are 40. A negative top index counts as 0.
    first = std::max(0, c ? c->TopRecordIndex() : 0);
    last = std::min(last, first + most);
  }
  TkxCustomEditViewData* viewData = CreateEditViewData(properties);
  if (!viewData) return 0;
  // This runs on each return below and pairs with the style reference taken in
  // CreateEditViewData(). The view data goes first because it uses the style, and the style is
  // released only if the item still lives. It is declared after the guard, so the guard still
  // exists when it runs.
  TkxFinally release([&] {
    viewData->Free();
    if (guard.Lives()) ReleaseEditStyle();
  });
  TkxCanvas* canvas = info->GetCanvas();
  const bool displayText = properties->GetEditValueSource(false) != 0;
  TkxEditSizeProperties size;
  size.MaxLineCount = 0;
  size.Width = -1;
  int width = 0;
  for (int i = first; i < last; ++i) {
    TkxCustomGridRecord* record = data->Records(i);
    // Records without cells show no value of this item and must not influence its width.
    if (!record || !record->GetHasCells()) continue;
    TkxViewParams params;
    view->GetStyles()->GetContentParams(record, this, params);
    if (!guard.Alive()) return 0;
    // The style is set again for each record because the parameters may differ. False measures the
    // cell as in a record without focus, so buttons shown for the focused record only do not count
    // as shown.
    InitStyle(viewData->Style, params, false);
    Variant value;
    if (displayText) {
      AnsiString text;
      record->GetDisplayText(Index(), text);
      if (!guard.Alive()) return 0;
      value = text;
    } else {
      value = record->GetValue(Index());
    }
    TSize extent{0, 0};
    viewData->GetEditSize(canvas, value, size, extent);
    width = std::max(width, static_cast<int>(extent.cx));
  }
  // Two pixels are added to a measured width, so 78 becomes 80, while 0 stays 0 and still means
  // that nothing was measured.
  return width != 0 ? width + 2 : 0;
}

bool TkxCustomGridTableItem::IsEditPartlyHidden() {
  if (!ClipsEditToView()) return false;
  TkxGridTableDataCellViewInfo* cell = GetFocusedCellViewInfo();
  auto* vi = gridView_ ? dynamic_cast<TkxCustomGridTableViewInfo*>(gridView_->ViewInfo()) : nullptr;
  if (!cell || !vi) return false;
  TRect edit, area;
  cell->GetEditBounds(edit);
  vi->GetRecordsAreaBounds(area);
  // One edge outside is enough: an editor with Right 205 in an area with Right 200 is partly
  // hidden. With Right 200 it just touches the edge and counts as inside.
  return edit.Left < area.Left || edit.Top < area.Top || edit.Right > area.Right ||
         edit.Bottom > area.Bottom;
}

void TkxCustomGridTableItem::GetEditValue(Variant& AValue) {
  TkxCustomGridTableController* c = Controller();
  TkxCustomDataController* dc = DataController();
  if (!c || !dc || !c->FocusedRecord()) {
    // Without a focused record there is no value to edit. Unassigned keeps this apart from Null,
    // which a record may really hold.
    AValue = Unassigned();
    return;
  }
  // The properties' and display text's handlers may free the view.
  TkxGridViewGuard guard(gridView_);
  TkxCustomEditProperties* p = CurrentEditingProperties();
  if (!guard.Alive()) {
    AValue = Unassigned();
    return;
  }
  int source = p ? p->GetEditValueSource(true) : 0;
  if (dc->IsEditing()) {
    // During an edit the data controller holds the current value, which may already differ from
    // the one in the record.
    AValue = dc->GetEditValue(Index(), source);
    return;
  }
  // Before the record goes into editing its value is the focused record's.
  TkxCustomGridRecord* r = c->FocusedRecord();
  if (source != 0) {
    AnsiString text;
    // Nothing of the item is read after this call, since the display text handler may have freed
    // it.
    r->GetDisplayText(Index(), text);
    AValue = text;
  } else {
    AValue = r->GetValue(Index());
  }
}

void TkxCustomGridTableItem::DoGetFilterDisplayText(const Variant& AValue, AnsiString& AText) {
  if (OnGetFilterDisplayText) OnGetFilterDisplayText(this, AValue, AText);
}

bool TkxCustomGridTableItem::IsBeingSized() {
  TkxCustomGridTableController* c = Controller();
  return c && c->ItemBeingSized() == this;
}

TkxGridTableDataCellViewInfo* TkxCustomGridTableItem::GetFocusedCellViewInfo() {
  TkxCustomGridTableController* c = Controller();
  TkxCustomGridRecord* r = c ? c->FocusedRecord() : nullptr;
  // A focused record without cells, or without view info at the moment, has no cell that could
  // hold the editor.
  if (!r || !r->GetHasCells() || !r->ViewInfo()) return nullptr;
  for (TkxGridTableDataCellViewInfo* cell : cellViewInfos_)
    if (cell->RecordViewInfo() == r->ViewInfo()) return cell;
  return nullptr;
}

void TkxCustomGridTableItem::InitProperties(TkxCustomEditProperties* AProperties) {
  if (!AProperties || !dataBinding_) return;
  // Setting the provider must not count as a change of the properties: GetProperties() comes here
  // during painting and measuring, and a notification would lay the view out again. The earlier
  // lock state is restored, so a lock held by the caller survives.
  bool locked = AProperties->IsChangedLocked();
  AProperties->SetChangedLocked(true);
  TkxFinally end([AProperties, locked] { AProperties->SetChangedLocked(locked); });
  // The provider is set on each request because repository properties can serve several items, and
  // the last item to use them may have left its own provider there.
  AProperties->SetDefaultValuesProvider(dataBinding_->GetDefaultValuesProviderInterface());
}

void TkxCustomGridTableItem::PropertiesChanged() {
  if (IsDestroying()) return;
  // Other properties may support other operations, and CanFilter() depends on them, so the list of
  // filterable items is rebuilt before the size change is reported.
  if (gridView_) gridView_->RefreshFilterableItemsList();
  Changed(ticSize);
}

void TkxCustomGridTableItem::SetEditValue(const Variant& AValue) {
  TkxCustomDataController* dc = DataController();
  if (!dc) return;
  TkxGridViewGuard guard(gridView_);
  TkxCustomEditProperties* p = CurrentEditingProperties();
  // The value is written only if the view and item outlived the properties' handler. The source
  // passed along is the one GetEditValue() uses, so value and display text are not mixed up.
  if (guard.Alive()) dc->SetEditValue(Index(), AValue, p ? p->GetEditValueSource(true) : 0);
}

void TkxCustomGridTableItem::SetGridView(TkxCustomGridTableView* Value) {
  if (gridView_ == Value) return;
  // The binding is destroyed while the item still points to its old view, and created once the new
  // view is set, because the view's data controller chooses its class.
  if (!Value) DestroyDataBinding();
  gridView_ = Value;
  if (Value) CreateDataBinding();
  // This has to follow the creation of the binding, which names the default repository item for
  // the value type.
  UpdateEffectiveProperties();
}

bool TkxCustomGridTableItem::ShowButtons(bool AFocusedRecord) {
  TkxCustomGridTableItemOptions* o = TableOptions();
  // The item's own setting wins; isebDefault, or an item without table options, leaves the choice
  // to the view.
  switch (o ? o->ShowEditButtons() : isebDefault) {
    case isebAlways:
      return true;
    case isebNever:
      return false;
    default:
      break;
  }
  // Without a view the buttons stay hidden. With gsebForFocusedRecord the answer is AFocusedRecord
  // itself, so it differs from record to record.
  switch (gridView_ ? gridView_->GetOptionsView()->ShowEditButtons() : gsebNever) {
    case gsebAlways:
      return true;
    case gsebForFocusedRecord:
      return AFocusedRecord;
    default:
      return false;
  }
}

void TkxCustomGridTableItem::ValueTypeClassChanged() {
  // Another value type can mean another default repository item, so the properties in force are
  // chosen anew before the item's own ones report a change.
  UpdateEffectiveProperties();
  if (properties_) properties_->Changed();
}

TkxCustomGridTableItemCustomOptionsClass TkxCustomGridTableItem::GetOptionsClass() {
  return &TkxCustomGridTableItemOptions::StaticClass();
}

TkxCustomStylesClass TkxCustomGridTableItem::GetStylesClass() {
  return &TkxCustomGridTableItemStyles::StaticClass();
}

void TkxCustomGridTableItem::GetDefaultCaption(AnsiString& ACaption) {
  if (dataBinding_)
    dataBinding_->GetDefaultCaption(ACaption);
  else
    ACaption = AnsiString();
}

int TkxCustomGridTableItem::GetDefaultWidth() {
  return dataBinding_ ? dataBinding_->GetDefaultWidth() : 64;
}

void TkxCustomGridTableItem::InitStyle(TkxCustomEditStyle* AStyle, const TkxViewParams& AParams,
                                       bool AFocusedRecord) {
  AStyle->SetColor(AParams.Color);
  if (AParams.Font) AStyle->SetFont(AParams.Font);
  // The in-place style shares the view's font: the colour goes into the
  // style, since writing it into that font would change the grid's own font
  // and lay the whole view out again.
  if (AParams.TextColor != clDefault) AStyle->SetFontColor(AParams.TextColor);
  // Where buttons are to be shown they are drawn in full; elsewhere they are hidden while the cell
  // is inactive.
  AStyle->SetButtonTransparency(ShowButtons(AFocusedRecord) ? ebtNone : ebtHideInactive);
  AStyle->SetHotTrack(true);
}

void TkxCustomGridTableItem::DoCustomDrawCell(TkxCanvas* ACanvas,
                                              TkxGridTableDataCellViewInfo* AViewInfo,
                                              bool& ADone) {
  if (OnCustomDrawCell) OnCustomDrawCell(gridView_, ACanvas, AViewInfo, ADone);
}

void TkxCustomGridTableItem::DoGetDisplayText(TkxCustomGridRecord* ARecord, AnsiString& AText) {
  if (OnGetDisplayText)
    TkxGridViewGuard::Call(gridView_, this, [&] { OnGetDisplayText(this, ARecord, AText); });
}

void TkxCustomGridTableItem::DoGetFilterValues(TkxDataFilterValueList* AValueList) {
  if (OnGetFilterValues) OnGetFilterValues(this, AValueList);
}

TkxCustomEditProperties* TkxCustomGridTableItem::GetProperties(TkxCustomGridRecord* ARecord) {
  // The handler receives the properties in force through p and may replace them for this record.
  // effectiveProperties_ itself stays as it is, so the replacement holds for this call only.
  TkxCustomEditProperties* p = effectiveProperties_;
  if (OnGetProperties) {
    // A handler that frees the view (or this item) leaves no properties to
    // answer with, and ends a calculation or paint under way.
    TkxGridViewGuard guard(gridView_, this);
    OnGetProperties(this, ARecord, p);
    if (!guard.EndIfGone()) return nullptr;
  }
  InitProperties(p);
  return p;
}

// Best fit measures through the concrete columns' cells.
void TkxCustomGridTableItem::ApplyBestFit() {
  if (!gridView_ || gridView_->IsPattern()) return;
  BeginHourglassCursor();
  TkxFinally end([] { EndHourglassCursor(); });
  TkxGridViewGuard guard(gridView_, this);
  const int width = CalculateBestFitWidth();
  if (!guard.Alive()) return;
  // The measuring and the new width can both run handlers that free the view or the item, hence a
  // check after each. A width of 0 ends up as the minimum width.
  ForceWidth(width);
  if (!guard.Alive()) return;
  // SetWidth() reports nothing when the width stays the same, so the size change is reported here
  // in any case.
  Changed(ticSize);
}

// The editor's height for an empty value in AFont, as the cells measure it.
int TkxCustomGridTableItem::CalculateDefaultCellHeight(TkxCanvas* ACanvas, TFont* AFont) {
  TkxCustomEditProperties* properties = gridView_ ? GetProperties() : nullptr;
  if (!properties || !ACanvas) return 0;
  TkxCustomEditViewData* viewData = CreateEditViewData(properties);
  if (!viewData) return 0;
  // The view data is freed before the style reference it was created with is given back.
  TkxFinally release([&] {
    viewData->Free();
    ReleaseEditStyle();
  });
  if (AFont) viewData->Style->SetFont(AFont);
  TkxEditSizeProperties size;
  size.Width = -1;
  TSize extent{0, 0};
  viewData->GetEditSize(ACanvas, Null(), size, extent);
  // The same two pixels are added as in the width: a measured height of 17 gives 19, and 0 stays
  // 0.
  return extent.cy != 0 ? extent.cy + 2 : 0;
}

TkxCustomEditStyle* TkxCustomGridTableItem::CreateEditStyle() {
  // The style class must fit the properties it will serve. The style is created without an owner,
  // so the item frees it itself, in ReleaseEditStyle() or in the destructor.
  auto* style = effectiveProperties_
                    ? static_cast<TkxCustomEditStyle*>(
                          effectiveProperties_->GetStyleClass()->Create(nullptr, true))
                    : Create<TkxCustomEditStyle>(nullptr, true);
  // The cells are drawn in the grid's look and feel: an editor theme of their
  // own would frame every cell.
  if (TkxCustomGrid* grid = gridView_ ? gridView_->Grid() : nullptr)
    style->LookAndFeel()->SetMasterLookAndFeel(grid->LookAndFeel());
  return style;
}

void TkxCustomGridTableItem::RestoreDefaults() {
  // Clearing the flags is enough: Caption() and Width() then answer with the binding's defaults,
  // and the old values in caption_ and width_ are no longer read by them.
  isCaptionAssigned_ = false;
  isWidthAssigned_ = false;
  Changed(ticSize);
}

// --- Non-virtual operations --------------------------------------------------

AnsiString TkxCustomGridTableItem::Caption() {
  // The flag, not the text, decides, so a caption that was deliberately set to empty stays empty
  // and does not fall back to the default.
  if (isCaptionAssigned_) return caption_;
  AnsiString caption;
  GetDefaultCaption(caption);
  return caption;
}

void TkxCustomGridTableItem::SetCaption(const AnsiString& Value) {
  // The comparison is with the caption in force. Setting the text that the default already gives
  // does not mark the caption as assigned, so it goes on following the binding.
  if (Value == Caption()) return;
  caption_ = Value;
  isCaptionAssigned_ = true;
  CaptionChanged();
}

void TkxCustomGridTableItem::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  if (gridView_) gridView_->ItemVisibilityChanged(this, Value);
}

bool TkxCustomGridTableItem::IsLastVisible() {
  // A visible index of 0 or more implies a view, so gridView_ may be used after that test. With
  // five visible items index 4 is the last.
  int index = VisibleIndex();
  return index >= 0 && index == gridView_->GetVisibleItemCount() - 1;
}

bool TkxCustomGridTableItem::Editing() const {
  TkxCustomGridTableController* c = Controller();
  return c && c->EditingController()->EditingItem() == this;
}

void TkxCustomGridTableItem::SetEditing(bool Value) {
  TkxCustomGridTableController* c = Controller();
  if (!c) return;
  // Switching off acts only while this item is the one being edited, so it cannot close another
  // item's editor.
  if (Value)
    c->SetEditingItem(this);
  else if (Editing())
    c->SetEditingItem(nullptr);
}

bool TkxCustomGridTableItem::Focused() const {
  TkxCustomGridTableController* c = Controller();
  return c && c->FocusedItem() == this;
}

void TkxCustomGridTableItem::SetFocused(bool Value) {
  TkxCustomGridTableController* c = Controller();
  if (!c) return;
  if (Value) {
    c->SetFocusedItem(this);
    return;
  }
  // An item without the focus has nothing to give up; going on would take the focus from another
  // item.
  if (!Focused()) return;
  bool cycled = false;
  // The focus passes to the item that the controller finds from this position; if it finds none,
  // the view is left without a focused item.
  int next = c->FindNextItem(VisibleIndex(), true, false, cycled);
  c->SetFocusedItem(next != -1 ? gridView_->GetVisibleItem(next) : nullptr);
}

int TkxCustomGridTableItem::Width() { return isWidthAssigned_ ? width_ : GetDefaultWidth(); }

void TkxCustomGridTableItem::SetWidth(int Value) {
  // The value is raised to the minimum before it is compared. After loading, a value equal to the
  // current width is dropped, so setting 64 on an item with default width 64 leaves it unassigned.
  // During loading even an equal value is stored as assigned.
  Value = std::max(Value, EffectiveMinWidth());
  if (!IsLoading() && Value == Width()) return;
  width_ = Value;
  isWidthAssigned_ = true;
  Changed(ticSize);
}

void TkxCustomGridTableItem::SetMinWidth(int Value) {
  Value = std::max(Value, 0);
  if (Value == minWidth_) return;
  minWidth_ = Value;
  // A width of 40 grows to 60 when the minimum becomes 60. While loading, the width is left alone.
  if (!IsLoading() && Width() < minWidth_) SetWidth(minWidth_);
}

void TkxCustomGridTableItem::SetHeaderAlignmentHorz(TAlignment Value) {
  // The flag is set even if the value is unchanged, so an alignment chosen explicitly can be told
  // from an untouched default of the same value.
  isHeaderAlignmentHorzAssigned_ = true;
  if (headerAlignmentHorz_ == Value) return;
  headerAlignmentHorz_ = Value;
  Changed(ticLayout);
}

void TkxCustomGridTableItem::SetHeaderAlignmentVert(TkxAlignmentVert Value) {
  isHeaderAlignmentVertAssigned_ = true;
  if (headerAlignmentVert_ == Value) return;
  headerAlignmentVert_ = Value;
  Changed(ticLayout);
}

TkxDataSortOrder TkxCustomGridTableItem::SortOrder() {
  TkxCustomDataController* dc = DataController();
  return dc && Index() >= 0 ? dc->GetItemSortOrder(Index()) : soNone;
}

void TkxCustomGridTableItem::SetSortOrder(TkxDataSortOrder Value) {
  TkxCustomDataController* dc = DataController();
  // An equal order is dropped, so the data is not sorted again for nothing; the same test guards
  // the sort and group indexes.
  if (!dc || Index() < 0 || Value == SortOrder()) return;
  BeginHourglassCursor();
  TkxFinally end([] { EndHourglassCursor(); });
  dc->ChangeSorting(Index(), Value);
}

int TkxCustomGridTableItem::SortIndex() {
  TkxCustomDataController* dc = DataController();
  return dc && Index() >= 0 ? dc->GetItemSortingIndex(Index()) : -1;
}

void TkxCustomGridTableItem::SetSortIndex(int Value) {
  TkxCustomDataController* dc = DataController();
  if (!dc || Index() < 0 || Value == SortIndex()) return;
  BeginHourglassCursor();
  TkxFinally end([] { EndHourglassCursor(); });
  dc->ChangeSortingIndex(Index(), Value);
}

int TkxCustomGridTableItem::GroupIndex() {
  TkxCustomDataController* dc = DataController();
  return dc && Index() >= 0 ? dc->GetItemGroupIndex(Index()) : -1;
}

void TkxCustomGridTableItem::SetGroupIndex(int Value) {
  TkxCustomDataController* dc = DataController();
  if (!dc || Index() < 0 || Value == GroupIndex()) return;
  BeginHourglassCursor();
  TkxFinally end([] { EndHourglassCursor(); });
  // The visibility is remembered only when an ungrouped item becomes grouped, and before the data
  // controller regroups. Moving from group level 0 to 1 keeps the value saved at first.
  if (GroupIndex() == -1) visibleBeforeGrouping_ = Visible();
  dc->ChangeGroupIndex(Index(), Value);
}

void TkxCustomGridTableItem::SetProperties(TkxCustomEditProperties* Value) {
  // Values are copied into the item's own object and the pointer is not taken over. Without own
  // properties nothing happens, so SetPropertiesClass() has to come first.
  if (properties_ && Value) properties_->Assign(Value);
}

void TkxCustomGridTableItem::SetPropertiesClass(const TkxCustomEditPropertiesMeta* Value) {
  if (propertiesClass_ == Value) return;
  // An open editor may still use the old properties, so it has to let go of them before they are
  // freed.
  DropEditorsOf(properties_);
  propertiesClass_ = Value;
  FreeAndNil(properties_);
  if (Value) {
    properties_ = Value->CreateProperties(this);
    properties_->OnPropertiesChanged =
        TNotifyEvent(this, &TkxCustomGridTableItem::OwnPropertiesChanged);
  }
  // effectiveProperties_ may still point to the object just freed. It must be chosen anew before
  // PropertiesChanged() lets the view read it.
  UpdateEffectiveProperties();
  PropertiesChanged();
}

AnsiString TkxCustomGridTableItem::PropertiesClassName() const {
  return properties_ ? AnsiString(properties_->ClassName()) : AnsiString();
}

void TkxCustomGridTableItem::SetPropertiesClassName(const AnsiString& Value) {
  // An empty name removes the item's own properties, which puts the default for the value type in
  // force unless a repository item is set.
  TClass c = Value.empty() ? nullptr : GetRegisteredEditProperties()->FindByClassName(Value);
  SetPropertiesClass(static_cast<const TkxCustomEditPropertiesMeta*>(c));
}

void TkxCustomGridTableItem::SetRepositoryItem(TkxEditRepositoryItem* Value) {
  if (repositoryItem_ == Value) return;
  // The item listens to a repository item only while it uses it; through this the repository item
  // can report its own end to ItemRemoved().
  if (repositoryItem_) repositoryItem_->RemoveListener(this);
  // The properties in force go: their editor closes (also own properties
  // that the new repository item overrides).
  DropEditorsOf(effectiveProperties_);
  repositoryItem_ = Value;
  if (Value) Value->AddListener(this);
  // The item's own properties are kept while a repository item overrides them, and come back into
  // force here when Value is nil.
  UpdateEffectiveProperties();
  PropertiesChanged();
}

void TkxCustomGridTableItem::ItemRemoved(TkxEditRepositoryItem* AItem) {
  if (AItem == defaultRepositoryItem_) {
    // The pointer is cleared first, or UpdateEffectiveProperties() would call RemoveListener() on
    // the item that is just going.
    defaultRepositoryItem_ = nullptr;
    UpdateEffectiveProperties();
    return;
  }
  // The item is going: its properties must not stay in force.
  repositoryItem_ = nullptr;
  UpdateEffectiveProperties();
}

TkxCustomEditProperties* TkxCustomGridTableItem::CurrentEditingProperties() {
  TkxCustomGridTableController* c = Controller();
  // While this item is being edited, the open editor's active properties count, and
  // OnGetProperties is not asked again. Otherwise the properties for the focused record are used.
  if (c && Editing())
    if (TObject* edit = c->EditingController()->Edit())
      if (auto* e = dynamic_cast<TkxCustomEdit*>(edit)) return e->GetActiveProperties();
  return GetProperties(c ? c->FocusedRecord() : nullptr);
}

bool TkxCustomGridTableItem::Filtered() const { return dataBinding_ && dataBinding_->Filtered(); }

void TkxCustomGridTableItem::SetFiltered(bool Value) {
  if (dataBinding_) dataBinding_->SetFiltered(Value);
}

void TkxCustomGridTableItem::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxCustomGridTableItem*>(Source);
  if (!src) {
    TComponent::Assign(Source);
    return;
  }
  if (dataBinding_ && src->dataBinding_) dataBinding_->Assign(src->dataBinding_);
  // The flag goes with the text: an item copied from one with a default caption keeps following
  // its own binding's default.
  isCaptionAssigned_ = src->isCaptionAssigned_;
  caption_ = src->caption_;
  SetGroupIndex(src->GroupIndex());
  headerAlignmentHorz_ = src->headerAlignmentHorz_;
  isHeaderAlignmentHorzAssigned_ = src->isHeaderAlignmentHorzAssigned_;
  headerAlignmentVert_ = src->headerAlignmentVert_;
  isHeaderAlignmentVertAssigned_ = src->isHeaderAlignmentVertAssigned_;
  SetMinWidth(src->minWidth_);
  options_->Assign(src->options_);
  // The class comes before the values, because SetProperties() copies only into an object that
  // already exists.
  SetPropertiesClass(src->propertiesClass_);
  SetProperties(src->properties_);
  SetRepositoryItem(src->repositoryItem_);
  SetSortOrder(src->SortOrder());
  styles_->Assign(src->styles_);
  SetTag(src->Tag());
  SetVisible(src->visible_);
  // The fields are copied directly since SetWidth() would mark a default width as assigned.
  isWidthAssigned_ = src->isWidthAssigned_;
  width_ = src->width_;
  OnCustomDrawCell = src->OnCustomDrawCell;
  OnGetDisplayText = src->OnGetDisplayText;
  OnGetFilterDisplayText = src->OnGetFilterDisplayText;
  OnGetFilterValues = src->OnGetFilterValues;
  OnGetProperties = src->OnGetProperties;
}

void TkxCustomGridTableItem::AddCellViewInfo(TkxGridTableDataCellViewInfo* ACell) {
  // The list does not own the cells. GetFocusedCellViewInfo() searches it and the destructor walks
  // it, so a cell must be taken out before it is freed.
  cellViewInfos_.push_back(ACell);
}

void TkxCustomGridTableItem::RemoveCellViewInfo(TkxGridTableDataCellViewInfo* ACell) {
  auto it = std::find(cellViewInfos_.begin(), cellViewInfos_.end(), ACell);
  if (it != cellViewInfos_.end()) cellViewInfos_.erase(it);
}

TkxCustomEditStyle* TkxCustomGridTableItem::AcquireEditStyle() {
  // One style is shared by all users. The first reference creates it and the last release frees
  // it: two calls and one release leave a count of 1 and the style in place.
  if (editStyleRefCount_++ == 0) editStyle_ = CreateEditStyle();
  return editStyle_;
}

void TkxCustomGridTableItem::ReleaseEditStyle() {
  // A surplus release is ignored, so the count does not fall below zero.
  if (editStyleRefCount_ == 0) return;
  if (--editStyleRefCount_ == 0) FreeAndNil(editStyle_);
}

TkxCustomEditViewData* TkxCustomGridTableItem::CreateEditViewData(
    TkxCustomEditProperties* AProperties) {
  if (!AProperties) return nullptr;
  // Each view data created here takes one style reference. Whoever receives it must free the view
  // data and then call ReleaseEditStyle() once.
  return AProperties->CreateViewData(AcquireEditStyle(), true);
}

void TkxCustomGridTableItem::BeginRecordsCalculation() {
  // With OnGetProperties the properties may differ from record to record, so no view data can be
  // prepared for all of them. A repeated call keeps the existing one and takes no second style
  // reference.
  if (!calculationViewData_ && !OnGetProperties)
    calculationViewData_ = CreateEditViewData(GetProperties());
}

void TkxCustomGridTableItem::EndRecordsCalculation() {
  if (!calculationViewData_) return;
  // The view data uses the style, so it is freed before the style reference is given back.
  FreeAndNil(calculationViewData_);
  ReleaseEditStyle();
}

TkxCustomEditViewData* TkxCustomGridTableItem::GetCellViewData(TkxCustomEditProperties* AProperties,
                                                               bool& AOwned) {
  // If AOwned is true, the caller frees the result and releases the edit style. If it is false,
  // the result is the shared object, which EndRecordsCalculation() frees, and AProperties is not
  // used.
  AOwned = OnGetProperties || !calculationViewData_;
  return AOwned ? CreateEditViewData(AProperties) : calculationViewData_;
}

// --- Effective properties ----------------------------------------------------

void TkxCustomGridTableItem::UpdateEffectiveProperties() {
  // The old default item is let go first, so the item does not stay registered with one it no
  // longer uses. The choice then falls to the repository item, next the item's own properties, and
  // last the default for the value type.
  if (defaultRepositoryItem_) defaultRepositoryItem_->RemoveListener(this);
  defaultRepositoryItem_ = nullptr;
  effectiveProperties_ = nullptr;
  // Without a view no properties are in force, so GetProperties() has none to offer unless a
  // handler supplies them.
  if (!gridView_) return;
  if (properties_ && !repositoryItem_) {
    effectiveProperties_ = properties_;
  } else if (repositoryItem_) {
    effectiveProperties_ = repositoryItem_->Properties();
  } else if (!IsDestroying() && dataBinding_) {
    // The default editors per value type answer here once they are registered.
    if (auto* item =
            dynamic_cast<TkxEditRepositoryItem*>(dataBinding_->GetDefaultRepositoryItem())) {
      defaultRepositoryItem_ = item;
      // A default repository item can disappear on its own, and ItemRemoved() must then hear of
      // it, since effectiveProperties_ points into it.
      item->AddListener(this);
      effectiveProperties_ = item->Properties();
    }
  }
}

void TkxCustomGridTableItem::DropEditorsOf(TkxCustomEditProperties* AProperties) {
  // Callers run this before the properties are freed or replaced, and may pass nil when there were
  // none.
  if (!AProperties) return;
  if (TkxCustomGridTableController* c = Controller())
    c->EditingController()->EditPropertiesRemoved(AProperties);
}
