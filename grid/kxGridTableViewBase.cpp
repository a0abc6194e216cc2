// The option objects, styles and the base view of the record-oriented views.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "Clipbrd.h"
#include "kxEditProperties.h"
#include "kxFinally.h"
#include "kxGridCustomTableView.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridLevel.h"
#include "kxGridSite.h"
#include "kxGridViewGuard.h"
#include "kxGridViewInfo.h"
#include "kxStorage.h"

namespace {

// The cast is unchecked, so an option or style object that calls this must belong to a view
// derived from TkxCustomGridTableView. A null view stays null.
TkxCustomGridTableView* TableViewBaseOf(TkxCustomGridView* AView) {
  return static_cast<TkxCustomGridTableView*>(AView);
}

}  // namespace

// ---------------------------------------------------------------------------
// Filtering

TkxCustomGridTableView* TkxCustomGridTableFiltering::GridView() const {
  return TableViewBaseOf(TkxCustomGridOptions::GridView());
}

// Values go through the setters rather than straight into the fields, so a value that differs
// announces itself and an equal one costs nothing. A source of another class copies nothing here
// and is left to the base class.
void TkxCustomGridTableFiltering::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxCustomGridTableFiltering*>(Source)) {
    SetCustomizeDialog(other->CustomizeDialog());
    SetDropDownWidth(other->DropDownWidth());
    SetMaxDropDownCount(other->MaxDropDownCount());
    SetVisible(other->Visible());
  }
  TkxCustomGridOptions::Assign(Source);
}

void TkxCustomGridTableFiltering::SetCustomizeDialog(bool Value) {
  if (customizeDialog_ == Value) return;
  customizeDialog_ = Value;
  Changed();
}

void TkxCustomGridTableFiltering::SetVisible(TkxGridTableFilterVisible Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  Changed();
}

// A limit of 0 means no limit. With a limit of 15, 20 rows give 15 and 10 rows give 10; with a
// limit of 0, 20 rows stay 20.
int TkxCustomGridTableFiltering::GetMaxDropDownCount(int ACount) {
  return maxDropDownCount_ != 0 && ACount >= maxDropDownCount_ ? maxDropDownCount_ : ACount;
}

void TkxCustomGridTableFiltering::FilterApplied() {
  if (TkxCustomDataController* dc = GridView()->DataController()) dc->Filter()->SetActive(true);
}

// ---------------------------------------------------------------------------
// Behaviour

TkxCustomGridTableView* TkxCustomGridTableOptionsBehavior::GridView() const {
  return TableViewBaseOf(TkxCustomGridOptions::GridView());
}

// Some of these setters act beyond their field: SetIncSearch(false) cancels a running search, and
// SetFocusCellOnTab changes the keys the site asks for. Writing the fields directly would skip
// both.
void TkxCustomGridTableOptionsBehavior::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxCustomGridTableOptionsBehavior*>(Source)) {
    SetAlwaysShowEditor(other->AlwaysShowEditor());
    SetBestFitMaxRecordCount(other->BestFitMaxRecordCount());
    SetCellHints(other->CellHints());
    SetDragFocusing(other->DragFocusing());
    SetDragHighlighting(other->DragHighlighting());
    SetDragOpening(other->DragOpening());
    SetDragScrolling(other->DragScrolling());
    SetFocusCellOnCycle(other->FocusCellOnCycle());
    SetFocusCellOnTab(other->FocusCellOnTab());
    SetFocusFirstCellOnNewRecord(other->FocusFirstCellOnNewRecord());
    SetGoToNextCellOnEnter(other->GoToNextCellOnEnter());
    SetImmediateEditor(other->ImmediateEditor());
    SetIncSearch(other->IncSearch());
    SetIncSearchItem(other->IncSearchItem());
    SetNavigatorHints(other->NavigatorHints());
    SetPullFocusing(other->PullFocusing());
  }
  TkxCustomGridOptions::Assign(Source);
}

void TkxCustomGridTableOptionsBehavior::Notification(TComponent* AComponent,
                                                     TOperation AOperation) {
  TkxCustomGridOptions::Notification(AComponent, AOperation);
  // The item is a separate component that can be freed first, and this pointer would then dangle.
  // The field is cleared directly, with no further notification.
  if (AOperation == opRemove && AComponent == incSearchItem_) incSearchItem_ = nullptr;
}

void TkxCustomGridTableOptionsBehavior::SetFocusCellOnTab(bool Value) {
  if (focusCellOnTab_ == Value) return;
  focusCellOnTab_ = Value;
  // The site is reached through the view info. While there is none, the flag is stored and the
  // keys of the site stay as they are.
  auto* viewInfo = dynamic_cast<TkxCustomGridViewInfo*>(GridView()->ViewInfo());
  if (TkxGridSite* site = viewInfo ? viewInfo->Site() : nullptr) {
    // The set is changed in a local copy, so it has to be handed back with SetWantedKeys to take
    // effect. The other keys in it are kept.
    TkxWantedKeys keys = site->WantedKeys();
    if (Value)
      keys.Include(kxwkTab);
    else
      keys.Exclude(kxwkTab);
    site->SetWantedKeys(keys);
  }
}

void TkxCustomGridTableOptionsBehavior::SetIncSearch(bool Value) {
  if (incSearch_ == Value) return;
  // A running search is cancelled before the flag goes off, so code reached by the cancelling
  // still sees incremental search as enabled. Turning the option on starts nothing.
  if (!Value)
    if (TkxCustomDataController* dc = GridView()->DataController()) dc->Search()->Cancel();
  incSearch_ = Value;
}

// ---------------------------------------------------------------------------
// Customizing

void TkxCustomGridTableOptionsCustomize::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxCustomGridTableOptionsCustomize*>(Source)) {
    SetItemGrouping(other->ItemGrouping());
    SetItemMoving(other->ItemMoving());
    SetItemSorting(other->ItemSorting());
  }
  TkxCustomGridOptions::Assign(Source);
}

// ---------------------------------------------------------------------------
// Data

TkxCustomGridTableView* TkxCustomGridTableOptionsData::GridView() const {
  return TableViewBaseOf(TkxCustomGridOptions::GridView());
}

// SetEditing(false) closes an open editor, and the setters for deleting, editing and inserting
// refresh the navigators. Assigning options can therefore act on the view at once, not just store
// values.
void TkxCustomGridTableOptionsData::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxCustomGridTableOptionsData*>(Source)) {
    SetAppending(other->Appending());
    SetCancelOnExit(other->CancelOnExit());
    SetDeleting(other->Deleting());
    SetDeletingConfirmation(other->DeletingConfirmation());
    SetEditing(other->Editing());
    SetInserting(other->Inserting());
  }
  TkxCustomGridOptions::Assign(Source);
}

// Whether the navigator may offer deletion can depend on this option, so the buttons are told to
// read their states again after the field holds the new value.
void TkxCustomGridTableOptionsData::SetDeleting(bool Value) {
  if (deleting_ == Value) return;
  deleting_ = Value;
  GridView()->RefreshNavigators();
}

void TkxCustomGridTableOptionsData::SetEditing(bool Value) {
  if (editing_ == Value) return;
  // The open editor is closed while editing_ is still true, so the controller finishes with the
  // item under the old setting. Afterwards no item is left in edit state in a view that forbids
  // editing.
  if (!Value)
    if (TkxCustomGridTableController* c = GridView()->GetController())
      c->EditingController()->SetEditingItem(nullptr);
  editing_ = Value;
  GridView()->RefreshNavigators();
}

void TkxCustomGridTableOptionsData::SetInserting(bool Value) {
  if (inserting_ == Value) return;
  inserting_ = Value;
  GridView()->RefreshNavigators();
}

// ---------------------------------------------------------------------------
// Selection

TkxCustomGridTableView* TkxCustomGridTableOptionsSelection::GridView() const {
  return TableViewBaseOf(TkxCustomGridOptions::GridView());
}

void TkxCustomGridTableOptionsSelection::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxCustomGridTableOptionsSelection*>(Source)) {
    SetCellSelect(other->CellSelect());
    SetHideFocusRect(other->HideFocusRect());
    SetHideSelection(other->HideSelection());
    SetInvertSelect(other->InvertSelect());
    SetMultiSelect(other->MultiSelect());
    SetUnselectFocusedRecordOnExit(other->UnselectFocusedRecordOnExit());
  }
  TkxCustomGridOptionsSelection::Assign(Source);
}

// Keeps the focused item in step with the option: with cell selection an item takes the focus,
// without it none has it. The flag is stored first, so code reached by the focus change reads the
// new value.
void TkxCustomGridTableOptionsSelection::SetCellSelect(bool Value) {
  if (cellSelect_ == Value) return;
  cellSelect_ = Value;
  TkxCustomGridTableController* c = GridView()->GetController();
  if (!c) return;
  if (Value) {
    bool cycled = false;
    // The search starts at -1, before the first visible item, so index 0 is a candidate as well.
    // The result counts visible items, hence GetVisibleItem, and -1 means that no item can take
    // the focus.
    int index = c->FindNextItem(-1, true, false, cycled);
    if (index != -1) c->SetFocusedItem(GridView()->GetVisibleItem(index));
  } else {
    c->SetFocusedItem(nullptr);
  }
}

void TkxCustomGridTableOptionsSelection::SetHideFocusRect(bool Value) {
  if (hideFocusRect_ == Value) return;
  hideFocusRect_ = Value;
  Changed();
}

void TkxCustomGridTableOptionsSelection::SetHideSelection(bool Value) {
  if (hideSelection_ == Value) return;
  hideSelection_ = Value;
  Changed();
}

void TkxCustomGridTableOptionsSelection::SetInvertSelect(bool Value) {
  if (invertSelect_ == Value) return;
  invertSelect_ = Value;
  Changed();
}

// The data controller holds this setting and there is no field for it here. Without a controller
// the getter answers false and the setter drops the value, so nothing is remembered for a
// controller made later.
bool TkxCustomGridTableOptionsSelection::GetMultiSelect() const {
  TkxCustomDataController* dc = GridView()->DataController();
  return dc && dc->MultiSelect();
}

void TkxCustomGridTableOptionsSelection::SetMultiSelect(bool Value) {
  if (TkxCustomDataController* dc = GridView()->DataController()) dc->SetMultiSelect(Value);
}

// ---------------------------------------------------------------------------
// View options

void TkxCustomGridTableOptionsView::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxCustomGridTableOptionsView*>(Source)) {
    SetCellAutoHeight(other->CellAutoHeight());
    SetCellEndEllipsis(other->CellEndEllipsis());
    SetCellTextMaxLineCount(other->CellTextMaxLineCount());
    SetItemCaptionAutoHeight(other->ItemCaptionAutoHeight());
    SetItemCaptionEndEllipsis(other->ItemCaptionEndEllipsis());
    SetNavigator(other->Navigator());
    SetNavigatorOffset(other->NavigatorOffset());
    SetShowEditButtons(other->ShowEditButtons());
  }
  TkxCustomGridOptionsView::Assign(Source);
}

// Settings that change the measure of cells, captions or the navigator come through here to have
// sizes worked out again. Settings that leave sizes alone, such as the end ellipsis, call
// Changed() instead.
void TkxCustomGridTableOptionsView::SizeChanged() { GridView()->SizeChanged(); }

void TkxCustomGridTableOptionsView::ItemCaptionAutoHeightChanged() { SizeChanged(); }

void TkxCustomGridTableOptionsView::SetCellAutoHeight(bool Value) {
  if (cellAutoHeight_ == Value) return;
  cellAutoHeight_ = Value;
  SizeChanged();
}

void TkxCustomGridTableOptionsView::SetCellEndEllipsis(bool Value) {
  if (cellEndEllipsis_ == Value) return;
  cellEndEllipsis_ = Value;
  Changed();
}

void TkxCustomGridTableOptionsView::SetCellTextMaxLineCount(int Value) {
  // The value is limited before it is compared, so passing -5 while 0 is stored counts as no
  // change and causes no new layout.
  if (Value < 0) Value = 0;
  if (cellTextMaxLineCount_ == Value) return;
  cellTextMaxLineCount_ = Value;
  SizeChanged();
}

void TkxCustomGridTableOptionsView::SetItemCaptionAutoHeight(bool Value) {
  if (itemCaptionAutoHeight_ == Value) return;
  itemCaptionAutoHeight_ = Value;
  ItemCaptionAutoHeightChanged();
}

void TkxCustomGridTableOptionsView::SetItemCaptionEndEllipsis(bool Value) {
  if (itemCaptionEndEllipsis_ == Value) return;
  itemCaptionEndEllipsis_ = Value;
  Changed();
}

void TkxCustomGridTableOptionsView::SetNavigator(bool Value) {
  if (navigator_ == Value) return;
  navigator_ = Value;
  SizeChanged();
}

void TkxCustomGridTableOptionsView::SetNavigatorOffset(int Value) {
  // A negative offset becomes 0 before the comparison. With 0 stored, -10 therefore returns at the
  // next line without a size change.
  if (Value < 0) Value = 0;
  if (navigatorOffset_ == Value) return;
  navigatorOffset_ = Value;
  SizeChanged();
}

void TkxCustomGridTableOptionsView::SetShowEditButtons(TkxGridShowEditButtons Value) {
  if (showEditButtons_ == Value) return;
  showEditButtons_ = Value;
  Changed();
}

// ---------------------------------------------------------------------------
// Background bitmaps and styles

int TkxCustomGridTableBackgroundBitmaps::GetBitmapStyleIndex(int Index) {
  // Bitmap indexes and style indexes are separate numberings, and this translates the one index
  // added at this level. Any other index belongs to the base class.
  return Index == Content ? TkxCustomGridTableViewStyles::Content
                          : TkxCustomGridBackgroundBitmaps::GetBitmapStyleIndex(Index);
}

void TkxCustomGridTableBackgroundBitmaps::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TkxCustomGridTableBackgroundBitmaps*>(Source))
    SetContentBitmap(other->ContentBitmap());
  TkxCustomGridBackgroundBitmaps::Assign(Source);
}

TkxCustomGridTableView* TkxCustomGridTableViewStyles::GridView() const {
  return TableViewBaseOf(GetGridView());
}

void TkxCustomGridTableViewStyles::Assign(TPersistent* Source) {
  // The base styles are copied first, for a source of any class. The values and the handler below
  // follow only when the source has the table view's styles too.
  TkxCustomGridViewStyles::Assign(Source);
  if (auto* other = dynamic_cast<TkxCustomGridTableViewStyles*>(Source)) {
    // The loop relies on the style constants from Content to Selection being consecutive. A style
    // constant added outside that range would not be copied.
    for (int i = Content; i <= Selection; ++i) SetValue(i, other->GetValue(i));
    OnGetContentStyle = other->OnGetContentStyle;
  }
}

void TkxCustomGridTableViewStyles::FillDefaultParams(int Index, TObject* AData,
                                                     TkxViewParams& AParams) {
  // The base fills AParams first and the cases below overwrite parts of it. An index not listed
  // here, or a Content request without a painter, keeps what the base gave.
  TkxCustomGridViewStyles::FillDefaultParams(Index, AData, AParams);
  TkxCustomGridView* view = GetGridView();
  TkxCustomLookAndFeelPainterClass painter = view ? view->GetLookAndFeelPainter() : nullptr;
  auto* record = dynamic_cast<TkxCustomGridRecord*>(AData);
  switch (Index) {
    case Content:
      if (painter) {
        AParams.Color = painter->ContentColor();
        AParams.TextColor = painter->ContentTextColor();
      }
      break;
    case ContentEven:
    case ContentOdd:
      // An even or odd style that leaves something unset falls back to the complete Content
      // result, including a Content style that has been assigned, and not just to the painter's
      // colours.
      ResolveViewParams(Content, AData, nullptr, AParams);
      break;
    case Inactive:
    case Selection:
      // The record's content parameters come first so that everything except the two colours, the
      // font for example, stays as in an unselected record. The painter then replaces the colours;
      // without a painter the content colours remain.
      if (record) GetRecordContentParams(record, nullptr, AParams);
      if (painter) {
        AParams.Color = Index == Inactive ? painter->InactiveColor() : painter->SelectionColor();
        AParams.TextColor =
            Index == Inactive ? painter->InactiveTextColor() : painter->SelectionTextColor();
      }
      break;
    case IncSearch:
      // clDefault in both colours marks them as not chosen here, so code that draws the searched
      // text can tell a default from a colour set by a style.
      AParams.Color = clDefault;
      AParams.TextColor = clDefault;
      break;
  }
}

// Settles how unselected content looks. The handler may name a style for this record and item; the
// index chosen below supplies the values to fall back on. Without a record neither the handler nor
// the even and odd styles play a part.
void TkxCustomGridTableViewStyles::GetContentParams(TkxCustomGridRecord* ARecord,
                                                    TkxCustomGridTableItem* AItem,
                                                    TkxViewParams& AParams) {
  TkxStyle* style = nullptr;
  int index = Content;
  if (ARecord) {
    // The handler runs under a guard on the view and the item. If they do not outlive it, the
    // method returns at once with AParams as the caller passed it, because any further step would
    // touch freed objects.
    if (OnGetContentStyle && !TkxGridViewGuard::Call(GridView(), AItem, [&] {
          OnGetContentStyle(GridView(), ARecord, AItem, style);
        }))
      return;
    // Parity comes from the record index, not the row index: record 4 is even and record 7 is odd.
    // The parity style is used only if one is assigned; otherwise index stays Content.
    int parity = ARecord->RecordIndex() % 2 == 0 ? ContentEven : ContentOdd;
    if (GetValue(parity)) index = parity;
  }
  ResolveViewParams(index, ARecord, style, AParams);
}

void TkxCustomGridTableViewStyles::GetDataCellParams(TkxCustomGridRecord* ARecord,
                                                     TkxCustomGridTableItem* AItem,
                                                     TkxViewParams& AParams) {
  // The item's own styles decide first, as they can be more specific than the view's. A cell
  // without an item, or an item without styles, takes the view's answer for the record.
  if (TkxCustomGridTableItemStyles* styles = AItem ? AItem->Styles() : nullptr)
    styles->GetContentParams(ARecord, AParams);
  else
    GetRecordContentParams(ARecord, AItem, AParams);
}

void TkxCustomGridTableViewStyles::GetCellParams(TkxCustomGridRecord* ARecord,
                                                 TkxCustomGridTableItem* AItem,
                                                 TObject* ACellViewInfo, bool AIsSelectionAware,
                                                 TkxViewParams& AParams) {
  TkxCustomGridTableView* view = GridView();
  auto* cell = dynamic_cast<TkxCustomGridCellViewInfo*>(ACellViewInfo);
  // A selection-aware cell answers for itself, once per calculation.
  auto* tableCell = AIsSelectionAware ? dynamic_cast<TkxGridTableCellViewInfo*>(cell) : nullptr;
  bool selected = tableCell ? tableCell->GetSelected()
                            : view->DrawDataCellSelected(ARecord, AItem, cell, AIsSelectionAware);
  // A selected cell takes the Selection style if its record is drawn active and the Inactive style
  // otherwise. The item's own styles are passed over here, so a selected row looks uniform even
  // when its columns are styled differently.
  if (selected)
    ResolveViewParams(view->DrawRecordActive(ARecord) ? Selection : Inactive, ARecord, nullptr,
                      AParams);
  else
    GetDataCellParams(ARecord, AItem, AParams);
}

void TkxCustomGridTableViewStyles::GetRecordContentParams(TkxCustomGridRecord* ARecord,
                                                          TkxCustomGridTableItem* AItem,
                                                          TkxViewParams& AParams) {
  GetContentParams(ARecord, AItem, AParams);
}

// ---------------------------------------------------------------------------
// The view

void TkxCustomGridTableView::BeforeDestruction() {
  // The editing controller lets go of the view's items first.
  if (TkxCustomGridTableController* c = GetController())
    c->EditingController()->SetEditingItem(nullptr);
  TkxCustomGridView::BeforeDestruction();
}

void TkxCustomGridTableView::CreateHandlers() {
  // The notifier is made before the base creates its handlers and the buttons come after them.
  // RefreshNavigators tests the notifier for null, so it can be called at any point of this
  // sequence.
  navigatorNotifier_ = Create<TkxNavigatorControlNotifier>();
  TkxCustomGridView::CreateHandlers();
  CreateNavigatorButtons();
}

void TkxCustomGridTableView::DestroyHandlers() {
  // The items go while the controller and data controller still exist, because RemoveItem has to
  // close the editor and take the item out of both. The notifier outlives the base handlers, which
  // may still ask for a navigator refresh while they are torn down.
  ClearItems();
  FreeAndNil(navigatorButtons_);
  TkxCustomGridView::DestroyHandlers();
  FreeAndNil(navigatorNotifier_);
  visibleItems_.clear();
  filterableItems_.clear();
}

void TkxCustomGridTableView::CreateOptions() {
  TkxCustomGridView::CreateOptions();
  // The class function decides which class is made, and the cast is unchecked. Whatever
  // GetFilteringClass or its counterparts below return must therefore derive from the type named
  // in the cast.
  filtering_ = static_cast<TkxCustomGridTableFiltering*>(GetFilteringClass()->CreateOptions(this));
  optionsBehavior_ = static_cast<TkxCustomGridTableOptionsBehavior*>(
      GetOptionsBehaviorClass()->CreateOptions(this));
  optionsCustomize_ = static_cast<TkxCustomGridTableOptionsCustomize*>(
      GetOptionsCustomizeClass()->CreateOptions(this));
  optionsData_ =
      static_cast<TkxCustomGridTableOptionsData*>(GetOptionsDataClass()->CreateOptions(this));
}

void TkxCustomGridTableView::DestroyOptions() {
  // The objects go in the reverse order of their creation, ahead of those of the base. FreeAndNil
  // leaves null behind, which code running late in destruction can test for, as RemoveItem does
  // with optionsBehavior_.
  FreeAndNil(optionsData_);
  FreeAndNil(optionsCustomize_);
  FreeAndNil(optionsBehavior_);
  FreeAndNil(filtering_);
  TkxCustomGridView::DestroyOptions();
}

// This function and the ones after it return class descriptors, not objects. The view's parts are
// made from them, and the typed getters further down convert the finished parts back to these
// types.
TkxGridViewHandlerClass TkxCustomGridTableView::GetControllerClass() {
  return &TkxCustomGridTableController::StaticClass();
}
TkxGridViewDataControllerClass TkxCustomGridTableView::GetDataControllerClass() {
  return &TkxGridDataController::StaticClass();
}
TkxGridViewHandlerClass TkxCustomGridTableView::GetViewDataClass() {
  return &TkxCustomGridTableViewData::StaticClass();
}
TkxGridViewHandlerClass TkxCustomGridTableView::GetViewInfoCacheClass() {
  return &TkxCustomGridTableViewInfoCache::StaticClass();
}
TkxGridViewHandlerClass TkxCustomGridTableView::GetPainterClass() {
  return &TkxCustomGridTablePainter::StaticClass();
}
TkxCustomGridOptionsClass TkxCustomGridTableView::GetBackgroundBitmapsClass() {
  return &TkxCustomGridTableBackgroundBitmaps::StaticClass();
}
TkxCustomGridOptionsClass TkxCustomGridTableView::GetOptionsSelectionClass() {
  return &TkxCustomGridTableOptionsSelection::StaticClass();
}
TkxCustomGridOptionsClass TkxCustomGridTableView::GetOptionsViewClass() {
  return &TkxCustomGridTableOptionsView::StaticClass();
}
TkxCustomStylesClass TkxCustomGridTableView::GetStylesClass() {
  return &TkxCustomGridTableViewStyles::StaticClass();
}
TkxCustomGridOptionsClass TkxCustomGridTableView::GetFilteringClass() {
  return &TkxCustomGridTableFiltering::StaticClass();
}
TkxCustomGridOptionsClass TkxCustomGridTableView::GetOptionsBehaviorClass() {
  return &TkxCustomGridTableOptionsBehavior::StaticClass();
}
TkxCustomGridOptionsClass TkxCustomGridTableView::GetOptionsCustomizeClass() {
  return &TkxCustomGridTableOptionsCustomize::StaticClass();
}
TkxCustomGridOptionsClass TkxCustomGridTableView::GetOptionsDataClass() {
  return &TkxCustomGridTableOptionsData::StaticClass();
}

// Typed objects of the view base.

TkxCustomGridTableController* TkxCustomGridTableView::GetController() const {
  // The checked cast gives null while the controller does not exist or when it is of another kind.
  // Callers have to test the result, notably during creation and destruction; the same holds for
  // the typed getters below.
  return dynamic_cast<TkxCustomGridTableController*>(Controller());
}
TkxCustomGridTableViewData* TkxCustomGridTableView::GetViewData() const {
  return dynamic_cast<TkxCustomGridTableViewData*>(ViewData());
}
TkxCustomGridTableViewStyles* TkxCustomGridTableView::GetStyles() const {
  return dynamic_cast<TkxCustomGridTableViewStyles*>(Styles());
}
TkxCustomGridTableBackgroundBitmaps* TkxCustomGridTableView::GetBackgroundBitmaps() const {
  return dynamic_cast<TkxCustomGridTableBackgroundBitmaps*>(BackgroundBitmaps());
}
TkxCustomGridTableOptionsSelection* TkxCustomGridTableView::GetOptionsSelection() const {
  return dynamic_cast<TkxCustomGridTableOptionsSelection*>(OptionsSelection());
}
TkxCustomGridTableOptionsView* TkxCustomGridTableView::GetOptionsView() const {
  return dynamic_cast<TkxCustomGridTableOptionsView*>(OptionsView());
}

// The virtual operations.

bool TkxCustomGridTableView::CanOffset(int ARecordCountDelta) {
  TkxCustomGrid* grid = Grid();
  // Moving the present layout makes sense only if that layout is up to date, so it is refused
  // without a grid and while the grid's changes are locked.
  if (!grid || grid->IsChangesLocked()) return false;
  auto* viewInfo = dynamic_cast<TkxCustomGridTableViewInfo*>(ViewInfo());
  // A record count other than 0 asks whether the view can move by whole records. A count of 0 asks
  // whether it can move by pixels.
  return viewInfo && (ARecordCountDelta != 0 ? viewInfo->CanOffsetRecords(ARecordCountDelta)
                                             : viewInfo->CanOffset());
}

bool TkxCustomGridTableView::CanSelectRecord(int ARecordIndex) {
  bool allow = true;
  if (OnCanSelectRecord) {
    TkxCustomGridTableViewData* data = GetViewData();
    TkxGridViewGuard guard(this);
    // The handler receives a null record if there is no view data to look it up in, so it has to
    // allow for that. Without a handler every record may be selected.
    OnCanSelectRecord(this, data ? data->GetRecordByRecordIndex(ARecordIndex) : nullptr, allow);
    // A view gone selects nothing more.
    if (!guard.Alive()) return false;
  }
  return allow;
}

// Opens the editor of the item and reports, in both AEditing and the result, whether it really
// opened. A handler may refuse the edit or free the view or the item, so the state is read back
// instead of assumed.
bool TkxCustomGridTableView::ShowItemEditor(int AItemIndex, bool& AEditing) {
  TkxCustomGridTableItem* item = GetItem(AItemIndex);
  TkxGridViewGuard guard(this, item);
  item->SetEditing(true);
  AEditing = guard.Alive() && item->Editing();
  return AEditing;
}

int TkxCustomGridTableView::GetDefaultActiveRelationIndex() {
  TkxGridLevel* level = Level();
  if (!level) return -1;
  // The first visible child level wins. With three levels of which the first is hidden, the result
  // is 1; with none visible, or without a level, it is -1.
  for (int i = 0; i < level->Count(); ++i)
    if (level->Items(i)->Visible()) return i;
  return -1;
}

bool TkxCustomGridTableView::HasEqualRecordHeights() {
  // One height for every record unless the layout sizes records by their content.
  auto* viewInfo = dynamic_cast<TkxCustomGridTableViewInfo*>(ViewInfo());
  TkxCustomGridRecordsViewInfo* records = viewInfo ? viewInfo->RecordsViewInfo() : nullptr;
  // Without a records view info the answer is false, so callers do not rely on equal heights that
  // nobody has worked out.
  return records && !records->GetAutoDataRecordHeight();
}

void TkxCustomGridTableView::Offset(int ARecordCountDelta, int DX, int DY) {
  auto* viewInfo = dynamic_cast<TkxCustomGridTableViewInfo*>(ViewInfo());
  auto* painter = dynamic_cast<TkxCustomGridTablePainter*>(Painter());
  // Moving in place needs both the view info and the painter. If one is missing, the view is
  // brought up to date as a whole instead.
  if (!viewInfo || !painter) {
    ViewChanged();
    return;
  }
  viewInfo->Scroll(ARecordCountDelta, DX, DY);
  // The view info gets all three distances, but the painter gets either records or pixels. With 2
  // records and a DY of 30, the painter is told 2, 0, 0, so it does not move the picture twice.
  if (ARecordCountDelta != 0) DX = DY = 0;
  painter->Scroll(ARecordCountDelta, DX, DY);
}

void TkxCustomGridTableView::PostEditingValue() {
  if (TkxCustomGridTableController* c = GetController()) c->EditingController()->UpdateValue();
}

void TkxCustomGridTableView::AddItem(TkxCustomGridTableItem* AItem) {
  // An item belongs to one view at a time. Adding it again to its own view does nothing, and an
  // item of another view is first taken out there, which also frees its ID and its place in that
  // data controller.
  if (AItem->GridView() == this) return;
  if (TkxCustomGridTableView* other = AItem->GridView()) other->RemoveItem(AItem);
  items_.push_back(AItem);
  RenumberItems();
  // The item has its place in the list and its ID before the data controller hears of it, so a
  // lookup made from there finds both. SetGridView follows once the item is registered.
  AItem->id_ = GetNextItemID();
  if (TkxCustomDataController* dc = DataController()) dc->AddItem(AItem);
  AItem->SetGridView(this);
  // An item that is already visible just needs the lists and the focus updated. A hidden one is
  // shown by joining, which also brings back an item that RemoveItem hid on its way out of another
  // view.
  if (AItem->Visible())
    ItemVisibilityChanged(AItem, true);
  else
    AItem->SetVisible(true);
  RefreshFilterableItemsList();
}

void TkxCustomGridTableView::RemoveItem(TkxCustomGridTableItem* AItem) {
  auto it = std::find(items_.begin(), items_.end(), AItem);
  if (it == items_.end()) return;
  // A path under way may hold the item's cells.
  EndGuardedPaths();
  // The search item, the editor and the focus are all released before the item leaves the list, so
  // nothing in the view keeps pointing at an item it no longer owns.
  if (optionsBehavior_ && optionsBehavior_->IncSearchItem() == AItem)
    optionsBehavior_->SetIncSearchItem(nullptr);
  if (TkxCustomGridTableController* c = GetController())
    c->EditingController()->EditingItemRemoved(AItem);
  // Hidden while still in the view, so that the view lets go of its focus.
  bool visible = AItem->Visible();
  if (visible) AItem->SetVisible(false);
  // The position is looked up again because hiding the item has run other code in between. If that
  // changed the list, the iterator found at the top would no longer be valid.
  items_.erase(std::find(items_.begin(), items_.end(), AItem));
  RenumberItems();
  RefreshVisibleItemsList();
  AItem->SetGridView(nullptr);
  if (TkxCustomDataController* dc = DataController()) dc->RemoveItem(AItem);
  // The ID is given back after the data controller has dropped the item, so the number cannot be
  // handed out again while the item is still registered there.
  ReleaseItemID(AItem->ID());
  // A view on its way out asks its items' handlers nothing: their objects
  // may be gone before it.
  if (IsDestroying())
    std::erase(filterableItems_, AItem);
  else
    RefreshFilterableItemsList();
}

// ANewIndex is the final position, and values out of range move the item to the nearest end.
// Moving A to 2 in A, B, C, D first leaves B, C, D and then gives B, C, A, D.
void TkxCustomGridTableView::ChangeItemIndex(TkxCustomGridTableItem* AItem, int ANewIndex) {
  int count = GetItemCount();
  ANewIndex = std::clamp(ANewIndex, 0, count - 1);
  int old = IndexOfItem(AItem);
  if (old == -1 || old == ANewIndex) return;
  items_.erase(items_.begin() + old);
  items_.insert(items_.begin() + ANewIndex, AItem);
  RenumberItems();
  // Moving a hidden item leaves the order of the visible ones as it was, so their list is rebuilt
  // just for a visible item. The data controller is told in both cases, because it refers to items
  // by index.
  if (AItem->Visible()) RefreshVisibleItemsList();
  if (TkxCustomDataController* dc = DataController()) dc->UpdateItemIndexes();
}

void TkxCustomGridTableView::ItemVisibilityChanged(TkxCustomGridTableItem* AItem, bool AVisible) {
  TkxCustomGridTableController* c = GetController();
  if (AVisible) {
    RefreshVisibleItemsList();
    SizeChanged();
    // A newly shown item takes the focus only if no other item has it. The first focusable item
    // shown in a view therefore becomes the focused one, and later ones leave the focus alone.
    if (c && !c->FocusedItem() && AItem->CanFocus()) c->SetFocusedItem(AItem);
  } else {
    // A search running in this item is cancelled before the item disappears, since its matches
    // would otherwise refer to a cell that is no longer shown. The item stays in visibleItems_
    // until the focus has left it.
    if (c && c->GetItemForIncSearching() == AItem)
      if (TkxCustomDataController* dc = DataController()) dc->Search()->Cancel();
    // The focus moves off the item: its handler may free this view.
    if (!TkxGridViewGuard::Call(this, [AItem] { AItem->SetFocused(false); })) return;
    RefreshVisibleItemsList();
    SizeChanged();
  }
}

// Rebuilds the list from items_, so visible items keep the relative order of all items. With A, B,
// C and B hidden, C has item index 2 and visible index 1; the two must not be mixed up.
void TkxCustomGridTableView::RefreshVisibleItemsList() {
  visibleItems_.clear();
  for (TkxCustomGridTableItem* item : items_)
    if (item->Visible()) visibleItems_.push_back(item);
}

bool TkxCustomGridTableView::IsDataNavigatorSupported() { return DataControllerIntf() != nullptr; }

// Asks the data controller for the optional grid interface. Null means there is no controller or
// that it does not offer the interface, and IsDataNavigatorSupported treats both alike.
IkxGridDataController* TkxCustomGridTableView::DataControllerIntf() {
  IkxGridDataController* intf = nullptr;
  TkxCustomDataController* dc = DataController();
  return dc && dc->GetInterface(IkxGridDataController::IID, reinterpret_cast<void**>(&intf))
             ? intf
             : nullptr;
}

void TkxCustomGridTableView::DataChanged() {
  // The drag highlight is dropped before the items and the layout react to the new data, so the
  // controller does not hold on to a record of the old state.
  if (TkxCustomGridTableController* c = GetController()) c->SetDragHighlightedRecord(nullptr);
  for (TkxCustomGridTableItem* item : items_) item->DataChanged();
  // The change lays the view out, and the grid's layout handler may free it.
  TkxGridViewGuard guard(this);
  Changed(Create<TkxGridDataChange>(this));
  if (!guard.Alive()) return;
  if (TkxCustomGridTableController* c = GetController()) c->EditingController()->UpdateEditValue();
}

void TkxCustomGridTableView::DataLayoutChanged() {
  // The new layout may make a master row's detail, whose level's handler
  // may free this view.
  TkxGridViewGuard guard(this);
  // The records are refreshed before the sizes, since the layout is built from them. The guard is
  // asked again after each step, because either one can end the life of the view.
  if (TkxCustomGridTableViewData* data = GetViewData()) data->RefreshRecords();
  if (!guard.Alive()) return;
  SizeChanged();
  if (!guard.Alive()) return;
  if (TkxCustomGridTableController* c = GetController()) c->EditingController()->UpdateEditValue();
}

bool TkxCustomGridTableView::DoCellClick(TkxCustomGridCellViewInfo* ACellViewInfo,
                                         TMouseButton AButton, TShiftState AShift) {
  // The result tells the caller whether the handler dealt with the click. Without a handler it is
  // false and the click goes its normal way.
  bool handled = false;
  if (OnCellClick) OnCellClick(this, ACellViewInfo, AButton, AShift, handled);
  return handled;
}

bool TkxCustomGridTableView::DoEditing(TkxCustomGridTableItem* AItem) {
  bool allow = true;
  if (OnEditing) OnEditing(this, AItem, allow);
  return allow;
}

AnsiString TkxCustomGridTableView::GetItemDisplayText(int ARecordIndex, int AItemIndex) {
  TkxCustomDataController* dc = DataController();
  return dc ? dc->GetDisplayText(ARecordIndex, AItemIndex) : AnsiString();
}

void TkxCustomGridTableView::DoTopRecordIndexChanged() {
  if (OnTopRecordIndexChanged) OnTopRecordIndexChanged(this);
}

void TkxCustomGridTableView::DoFocusedItemChanged(TkxCustomGridTableItem* APrevItem,
                                                  TkxCustomGridTableItem* AItem) {
  if (OnFocusedItemChanged) OnFocusedItemChanged(this, APrevItem, AItem);
}

void TkxCustomGridTableView::FocusedRecordChanged(int APrevRowIndex, int ARowIndex,
                                                  bool ANewItemRecordFocusingChanged) {
  // Each step below may reach the view's handlers (ending the edit, scrolling
  // to the record, the grid's notifications), and any of them may free it.
  TkxGridViewGuard guard(this);
  TkxCustomGridTableController* c = GetController();
  // The edit ends before the change of record is announced, so the editor does not carry over to
  // the new row. The view may be gone afterwards, hence the check that follows.
  if (c && c->IsEditing()) c->EditingController()->HideEdit(true);
  if (!guard.Alive()) return;
  TkxCustomDataController* dc = DataController();
  // With single selection the anchor follows the focus. With multiple selection it stays where it
  // is, because a range is extended from it; a row of -1 means no row and sets no anchor.
  if (dc && !dc->MultiSelect() && ARowIndex != -1) dc->SetSelectionAnchor(ARowIndex);
  // The change repaints by record index: rows are renumbered by then.
  auto recordOf = [dc](int ARowIndex) {
    // Either row can be -1 or, for the previous one, lie past the end once rows have gone. With 10
    // rows, row 10 gives -1 instead of a read outside the row list.
    return dc && ARowIndex >= 0 && ARowIndex < dc->GetRowCount()
               ? dc->GetRowInfo(ARowIndex).RecordIndex
               : -1;
  };
  Changed(Create<TkxGridFocusedRecordChange>(this, recordOf(ARowIndex), recordOf(APrevRowIndex),
                                             ANewItemRecordFocusingChanged));
  if (!guard.Alive()) return;
  if (c && dc && dc->IsGridMode()) c->UpdateScrollBars();
  if (c) c->EditingController()->UpdateEditValue();
  if (!guard.Alive()) return;
  if (TkxCustomGrid* grid = Grid()) grid->SendNotifications(gnkFocusedRecordChanged, this);
  if (!guard.Alive()) return;
  // The event comes last, after the repaint, the scroll bars, the editor and the grid's own
  // notifications, so its handler finds the view up to date. Nothing below it touches the view, so
  // no further check is needed.
  if (OnFocusedRecordChanged) {
    TkxCustomGridTableViewData* data = GetViewData();
    OnFocusedRecordChanged(this, data ? data->GetRecordByIndex(APrevRowIndex) : nullptr,
                           data ? data->GetRecordByIndex(ARowIndex) : nullptr,
                           ANewItemRecordFocusingChanged);
  }
}

void TkxCustomGridTableView::ItemValueTypeClassChanged(int AItemIndex) {
  GetItem(AItemIndex)->ValueTypeClassChanged();
}

void TkxCustomGridTableView::RecordChanged(int ARecordIndex) {
  TkxCustomGridTableViewData* data = GetViewData();
  // The records are refreshed before the lookup, because a record object found earlier might
  // belong to the previous state of the data.
  if (data) data->RefreshRecords();
  TkxCustomGridRecord* record = data ? data->GetRecordByRecordIndex(ARecordIndex) : nullptr;
  // A record that is found is repainted alone, with its values marked as changed. If it has no
  // record object, nothing tells which part of the view is affected and the whole layout is
  // renewed.
  if (record)
    InvalidateRecord(record, nullptr, true);
  else
    LayoutChanged();
  if (TkxCustomGridTableController* c = GetController()) c->EditingController()->UpdateEditValue();
}

void TkxCustomGridTableView::RemakeRecords() {
  TkxCustomDataController* dc = DataController();
  int count = dc ? dc->GetRowCount() : 0;
  // The view info cache gets its new size before the records are made, so each new record finds a
  // slot under its index. Both take the same count, which is 0 without a data controller.
  if (auto* cache = dynamic_cast<TkxCustomGridViewInfoCache*>(ViewInfoCache()))
    cache->SetCount(count);
  if (TkxCustomGridTableViewData* data = GetViewData()) data->RecreateRecords(count);
}

void TkxCustomGridTableView::RecordCountChanged() {
  // Making the records anew lays the view out, and the grid's layout
  // handler may free it.
  TkxGridViewGuard guard(this);
  RemakeRecords();
  if (!guard.Alive()) return;
  if (TkxCustomGrid* grid = Grid()) grid->SendNotifications(gnkDataChanged, this);
}

void TkxCustomGridTableView::SearchChanged() {
  TkxCustomGridTableController* c = GetController();
  TkxCustomGridRecord* record = c ? c->FocusedRecord() : nullptr;
  // Only the searched item's cell in the focused record is repainted, since that is where the
  // matching text is marked.
  if (record) InvalidateRecord(record, c->GetItemForIncSearching());
}

void TkxCustomGridTableView::SelectionChanged(TkxSelectionChangedInfo* AInfo) {
  TkxCustomGridTableViewData* data = GetViewData();
  // A list of rows allows just those records to be repainted. A null or empty list does not say
  // what changed, so the whole layout is renewed; listed rows without a record object are passed
  // over.
  if (AInfo && AInfo->GetCount() > 0) {
    for (int i = 0; i < AInfo->GetCount(); ++i)
      if (TkxCustomGridRecord* r = data ? data->GetRecordByIndex(AInfo->GetRowIndex(i)) : nullptr)
        InvalidateRecord(r, nullptr);
  } else {
    LayoutChanged();
  }
  if (OnSelectionChanged) OnSelectionChanged(this);
}

bool TkxCustomGridTableView::DrawDataCellSelected(TkxCustomGridRecord* ARecord,
                                                  TkxCustomGridTableItem* AItem,
                                                  TkxCustomGridCellViewInfo* ACellViewInfo,
                                                  bool AIsSelectionAware) {
  (void)AIsSelectionAware;
  // The refusals come in turn: the cell may not be drawn selected, there is no record, the record
  // is not selected, or the selection options leave this cell out. A cell that passes them all
  // still depends on the focus in the last line.
  if (ACellViewInfo && !ACellViewInfo->CanDrawSelected()) return false;
  if (!ARecord) return false;
  // A cell reads the selected state its record's layout worked out.
  auto* cell = dynamic_cast<TkxGridTableCellViewInfo*>(ACellViewInfo);
  if (!(cell ? cell->RecordViewInfo()->Selected() : ARecord->GetSelected())) return false;
  // A cell that counts as always selected skips the choice between focused and other cells, but
  // the HideSelection rule at the end still applies to it.
  if (!(ACellViewInfo && ACellViewInfo->AlwaysSelected())) {
    TkxCustomGridTableOptionsSelection* options = GetOptionsSelection();
    TkxCustomGridTableController* c = GetController();
    bool focusedCell = ARecord->IsFocused() && c && c->FocusedItem() == AItem;
    // Take a selected, focused row with cells A, B and C and the focus on B. With InvertSelect, A
    // and C are drawn selected and B stands out plain. Without it, single selection marks B alone
    // and multiple selection marks all three.
    if (options->InvertSelect()) {
      if (focusedCell) return false;
    } else if (!options->MultiSelect() && !focusedCell) {
      return false;
    }
  }
  // While the control has the focus the selection always shows. Without the focus it shows unless
  // HideSelection is set.
  return IsControlFocused() || !GetOptionsSelection()->HideSelection();
}

// Decides between the Selection and Inactive styles in GetCellParams. A record under a drag counts
// as active even when the focus is elsewhere, so a drop target stays clearly marked.
bool TkxCustomGridTableView::DrawRecordActive(TkxCustomGridRecord* ARecord) {
  return IsControlFocused() || (ARecord && ARecord->IsDragHighlighted());
}

bool TkxCustomGridTableView::DrawRecordFocused(TkxCustomGridRecord* ARecord) {
  return ARecord && ARecord->IsFocused() && IsFocused();
}

bool TkxCustomGridTableView::DrawRecordSelected(TkxCustomGridRecord* ARecord) {
  if (!ARecord) return false;
  // With single selection the mark on the record goes when the view loses the focus. With multiple
  // selection it stays, so the user still sees which records are chosen.
  if (ARecord->GetSelected() && (IsFocused() || GetOptionsSelection()->MultiSelect())) return true;
  return ARecord->IsDragHighlighted();
}

void TkxCustomGridTableView::DoCustomDrawCell(TkxCanvas* ACanvas,
                                              TkxGridTableDataCellViewInfo* AViewInfo,
                                              bool& ADone) {
  if (OnCustomDrawCell) OnCustomDrawCell(this, ACanvas, AViewInfo, ADone);
}

void TkxCustomGridTableView::DoEditChanged(TkxCustomGridTableItem* AItem) {
  if (OnEditChanged) OnEditChanged(this, AItem);
}

void TkxCustomGridTableView::DoEditValueChanged(TkxCustomGridTableItem* AItem) {
  if (OnEditValueChanged) OnEditValueChanged(this, AItem);
}

void TkxCustomGridTableView::DoInitEdit(TkxCustomGridTableItem* AItem, TWinControl* AEdit) {
  if (OnInitEdit) OnInitEdit(this, AItem, AEdit);
}

TkxCustomGridRecordViewInfo* TkxCustomGridTableView::FindRecordViewInfo(
    TkxCustomGridRecord* ARecord, int ARecordIndex) {
  TkxCustomGridTableViewData* data = GetViewData();
  // ARecord is dereferenced only after the view data confirms that it holds this record at this
  // index. A caller may therefore ask with a pointer it has kept across a change of the records.
  return data && data->HoldsRecord(ARecord, ARecordIndex) ? ARecord->ViewInfo() : nullptr;
}

bool TkxCustomGridTableView::CanPaint() { return Grid() && GetVisible(); }

bool TkxCustomGridTableView::IsMultiSelect() {
  TkxCustomDataController* dc = DataController();
  return dc && !dc->IsSingleSelect();
}

// Overrides of the view base.

void TkxCustomGridTableView::CollectLinkedComponents(TList* AList) {
  TkxCustomGridView::CollectLinkedComponents(AList);
  IkxGridDataControllerOwner* owner = nullptr;
  // The components a data controller depends on are known to it alone, and the interface that
  // lists them is optional. The items' styles add theirs afterwards.
  if (TkxCustomDataController* dc = DataController())
    if (dc->GetInterface(IkxGridDataControllerOwner::IID, reinterpret_cast<void**>(&owner)))
      owner->AddLinkedComponents(AList);
  for (TkxCustomGridTableItem* item : items_)
    if (TkxCustomGridTableItemStyles* styles = item->Styles()) styles->GetLinkedComponents(AList);
}

bool TkxCustomGridTableView::GetStoredProperties(TStrings* AList) {
  // These names must match the ones tested in GetStoredPropertyValue and SetStoredPropertyValue.
  // "Filter" stands after "FilterOptions", whose value RestoreStoredFilter applies to its trial
  // copy.
  if (StorageOptions().Contains(gsoUseFilter))
    for (const char* name : {"FilterActive", "FilterAutoDataSetFilter", "FilterDateTimeFormat",
                             "FilterMaxValueListCount", "FilterOptions", "FilterPercentWildcard",
                             "FilterUnderscoreWildcard", "Filter"})
      AList->Add(name);
  if (StorageOptions().Contains(gsoUseSummary)) AList->Add("SummaryOptions");
  return TkxCustomGridView::GetStoredProperties(AList);
}

namespace {
// A set as bracketed, comma-separated element names: "[a,b]".
using TStoredSetNames = std::vector<const char*>;

// An element's number is the position of its name in ANames, so that list must follow the order of
// the enumeration. Elements 0 and 2 of the filter options give "[fcoCaseInsensitive,fcoSoftNull]",
// and an empty set gives "[]".
template <class E>
AnsiString StoredSetText(TSet<E, 8> ASet, const TStoredSetNames& ANames) {
  AnsiString text = "[";
  int i = 0;
  for (const char* name : ANames) {
    if (ASet.Contains(static_cast<E>(i))) {
      // The text starts with the bracket, so a length above 1 means that a name is already there
      // and a comma is due.
      if (text.size() > 1) text += ',';
      text += name;
    }
    ++i;
  }
  return text + "]";
}

template <class E>
TSet<E, 8> StoredSetFromText(const AnsiString& AText, const TStoredSetNames& ANames) {
  TSet<E, 8> result;
  AnsiString rest = AText;
  // Turning the brackets into commas leaves a single separator to split at. "[fcoSoftNull,
  // fcoSoftCompare]" becomes four pieces: an empty one, the two names, which Trim strips of
  // blanks, and another empty one.
  for (char& ch : rest)
    if (ch == '[' || ch == ']') ch = ',';
  size_t start = 0;
  // The last piece ends at the end of the text, which sets start to size + 1 and ends the loop. An
  // empty text gives one empty piece and so an empty set.
  while (start <= rest.size()) {
    size_t end = rest.find(',', start);
    if (end == AnsiString::npos) end = rest.size();
    AnsiString name = Trim(rest.substr(start, end - start));
    int i = 0;
    for (const char* known : ANames) {
      // Case does not matter, and empty or unknown names are passed over, so a stored text with a
      // name this list lacks still restores the rest.
      if (!name.empty() && SameText(name, known)) result.Include(static_cast<E>(i));
      ++i;
    }
    start = end + 1;
  }
  return result;
}

// The position of each name is the number of its set element. Reordering the names or inserting
// one in the middle would give stored texts another meaning.
const TStoredSetNames kFilterOptionNames = {"fcoCaseInsensitive", "fcoShowOperatorDescription",
                                            "fcoSoftNull", "fcoSoftCompare"};
const TStoredSetNames kSummaryOptionNames = {"soNullIgnore", "soSelectedRecords"};
}  // namespace

void TkxCustomGridTableView::GetStoredPropertyValue(const AnsiString& AName, Variant& AValue) {
  // Null is the answer for a name nobody recognises. It is set first because the branches below
  // return as soon as they have a value.
  AValue = Null();
  TkxCustomDataController* dc = DataController();
  if (dc && StorageOptions().Contains(gsoUseFilter)) {
    TkxDataFilterCriteria* filter = dc->Filter();
    if (AName == "FilterActive") {
      AValue = filter->Active();
      return;
    }
    if (AName == "FilterDateTimeFormat") {
      AValue = filter->DateTimeFormat();
      return;
    }
    if (AName == "FilterMaxValueListCount") {
      AValue = filter->MaxValueListCount();
      return;
    }
    if (AName == "FilterOptions") {
      AValue = StoredSetText(filter->Options(), kFilterOptionNames);
      return;
    }
    if (AName == "FilterPercentWildcard" || AName == "FilterUnderscoreWildcard") {
      char ch = AName == "FilterPercentWildcard" ? filter->PercentWildcard()
                                                 : filter->UnderscoreWildcard();
      // The zero character stands for no wildcard and is stored as an empty text.
      // SetStoredPropertyValue turns the empty text back into the zero character.
      AValue = ch ? AnsiString(1, ch) : AnsiString();
      return;
    }
    if (AName == "Filter") {
      TMemoryStream* stream = Create<TMemoryStream>();
      // The stream is released when the block is left, by the return as well as by an exception
      // from WriteData.
      TkxFinally free([stream] { stream->Free(); });
      filter->WriteData(stream);
      AnsiString text = "Hex:";
      static const char digits[] = "0123456789ABCDEF";
      auto* bytes = static_cast<const unsigned char*>(stream->Memory());
      for (int64_t i = 0; i < stream->Size(); ++i) {
        // The high half of the byte comes first: the byte 63 is written as 3F, since 63 >> 4 is 3
        // and 63 & 15 is 15. The table has capital letters, but either case is accepted on
        // reading.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
      }
      AValue = text;
      return;
    }
  }
  if (dc && StorageOptions().Contains(gsoUseSummary) && AName == "SummaryOptions") {
    AValue = StoredSetText(dc->Summary()->Options(), kSummaryOptionNames);
    return;
  }
  // The filter settings only a kind of data controller has ("FilterAutoDataSetFilter").
  if (IkxGridDataController* intf =
          StorageOptions().Contains(gsoUseFilter) ? DataControllerIntf() : nullptr)
    if (intf->GetFilterPropertyValue(AName, AValue)) return;
  TkxCustomGridView::GetStoredPropertyValue(AName, AValue);
}

namespace {
// The stored filter: "Hex:" and two hexadecimal digits per byte of the
// criteria stream. The criteria are read into a copy first, so that a damaged
// text raises the conversion error and leaves the view's filter as it was.
void RestoreStoredFilter(TkxDataFilterCriteria* AFilter, const AnsiString& AText) {
  static const char prefix[] = "Hex:";
  AnsiString digits = AText.size() >= 4 ? AText.substr(4) : AnsiString();
  // The prefix may be in any case, and the digits must come in pairs. "Hex:3F" is accepted and
  // "Hex:3" is not; "Hex:" alone passes and means a filter without conditions.
  bool valid = AText.size() >= 4 && SameText(AText.substr(0, 4), prefix) && digits.size() % 2 == 0;
  for (char c : digits)
    if (!isxdigit(static_cast<unsigned char>(c))) valid = false;
  if (!valid) throw EPropertyConvertError(SInvalidPropertyValue);
  AnsiString bytes = HexStringToString(digits);
  // The copy is made from the class of the filter itself, so a derived criteria class reads the
  // stream with its own ReadData.
  auto* meta = static_cast<const TkxDataFilterCriteriaMeta*>(AFilter->ClassType());
  TkxDataFilterCriteria* read = meta->Create(AFilter->DataController());
  // The copy stays locked: its changes must not reach the data controller.
  read->BeginUpdate();
  TkxFinally free([read] {
    read->CancelUpdate();
    read->Free();
  });
  // No bytes stand for a filter without conditions.
  if (!bytes.empty()) {
    TMemoryStream* stream = Create<TMemoryStream>();
    TkxFinally freeStream([stream] { stream->Free(); });
    stream->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    // Writing leaves the position at the end of the stream, so it has to go back to the start or
    // ReadData would find nothing.
    stream->Seek(0, soBeginning);
    try {
      read->ReadData(stream);
      // A condition whose value cannot be compared with its item's values
      // would raise at every filtering from now on: refused here instead.
      read->SetOptions(AFilter->Options());
      // Every record is matched once as a trial and the answers are thrown away; what counts is
      // whether one of them raises. The cost grows with the number of records, but is paid only
      // when a filter is restored.
      if (TkxCustomDataController* dc = AFilter->DataController())
        for (int r = 0; r < dc->GetRecordCount(); ++r) read->IsRecordMatch(r);
    } catch (const Exception&) {
      // An error from the reading or from the trial becomes the same conversion error as a
      // malformed text, so callers have one kind of failure to handle.
      throw EPropertyConvertError(SInvalidPropertyValue);
    }
  }
  // The real filter is first touched here, after the text, the stream and the trial have all
  // passed. The copy is then unlocked and freed by the finalizer above.
  AFilter->AssignCriteria(read);
}
}  // namespace

// The counterpart of GetStoredPropertyValue, with the same names and the same order of owners: the
// filter, the summary, the data controller's interface, then the base class. A property added to
// one must be added to the other.
void TkxCustomGridTableView::SetStoredPropertyValue(const AnsiString& AName,
                                                    const Variant& AValue) {
  TkxCustomDataController* dc = DataController();
  if (dc && StorageOptions().Contains(gsoUseFilter)) {
    TkxDataFilterCriteria* filter = dc->Filter();
    if (AName == "FilterActive") {
      filter->SetActive(StringToBoolean(VarToStr(AValue)));
      return;
    }
    if (AName == "FilterDateTimeFormat") {
      filter->SetDateTimeFormat(VarToStr(AValue));
      return;
    }
    if (AName == "FilterMaxValueListCount") {
      filter->SetMaxValueListCount(AValue.AsInteger());
      return;
    }
    if (AName == "FilterOptions") {
      filter->SetOptions(
          StoredSetFromText<TkxFilterCriteriaOption>(VarToStr(AValue), kFilterOptionNames));
      return;
    }
    if (AName == "FilterPercentWildcard" || AName == "FilterUnderscoreWildcard") {
      AnsiString text = VarToStr(AValue);
      // Only the first character counts. The empty text must be tested for, because it is how a
      // missing wildcard is stored.
      char ch = text.empty() ? '\0' : text[0];
      if (AName == "FilterPercentWildcard")
        filter->SetPercentWildcard(ch);
      else
        filter->SetUnderscoreWildcard(ch);
      return;
    }
    if (AName == "Filter") {
      RestoreStoredFilter(filter, VarToStr(AValue));
      return;
    }
  }
  if (dc && StorageOptions().Contains(gsoUseSummary) && AName == "SummaryOptions") {
    dc->Summary()->SetOptions(
        StoredSetFromText<TkxSummaryOption>(VarToStr(AValue), kSummaryOptionNames));
    return;
  }
  if (IkxGridDataController* intf =
          StorageOptions().Contains(gsoUseFilter) ? DataControllerIntf() : nullptr)
    if (intf->SetFilterPropertyValue(AName, AValue)) return;
  TkxCustomGridView::SetStoredPropertyValue(AName, AValue);
}

TObject* TkxCustomGridTableView::CreateStoredChild(const AnsiString& AObjectName,
                                                   const AnsiString& AClassName) {
  if (AClassName == GetItemClass()->ClassName()) {
    TkxCustomGridTableItem* item = CreateItem();
    // In a named storage the stored name of an item is its ID, as FindItemByStoredName shows, so
    // it must not become the component name.
    if (!IsStorageNamed()) item->SetName(AObjectName);
    return item;
  }
  TkxCustomDataController* dc = DataController();
  // Null tells the caller that no object was made for this entry. Stored summary parts are thereby
  // skipped when summaries are not to be restored.
  if (!dc || !StorageOptions().Contains(gsoUseSummary)) return nullptr;
  TkxDataSummary* summary = dc->Summary();
  auto startsWith = [&AObjectName](const char* APrefix) {
    return AObjectName.compare(0, strlen(APrefix), APrefix) == 0;
  };
  if (startsWith("FooterSummaryItem")) return summary->FooterSummaryItems()->Add();
  if (startsWith("DefaultGroupSummaryItem")) return summary->DefaultGroupSummaryItems()->Add();
  if (!startsWith("SummaryGroup")) return nullptr;
  // The group number: the characters after the first 12, up to "_".
  size_t bar = AObjectName.find('_', 12);
  // In "SummaryGroup2_Item0" the underscore is at position 13, so one character from position 12
  // is taken, giving "2". In "SummaryGroup10" there is no underscore and the rest, "10", is the
  // number.
  AnsiString number = AObjectName.substr(12, bar == AnsiString::npos ? AnsiString::npos : bar - 12);
  int group = 0;
  if (!TryStrToInt(number, group)) return nullptr;
  TkxDataSummaryGroups* groups = summary->SummaryGroups();
  bool isItem = AObjectName.find("Item") != AnsiString::npos;
  bool isLink = AObjectName.find("Link") != AnsiString::npos;
  // A name without "Item" or "Link" is the group itself. It is added at the end and its number is
  // not used as a position, so groups must arrive in ascending order for the numbers to fit.
  if (!isItem && !isLink) return groups->Add();
  // An item or link needs its group to exist already. GetStoredChildren lists each group ahead of
  // its parts, which keeps that order.
  if (group < 0 || group >= groups->Count()) return nullptr;
  if (isItem) return groups->Items(group)->SummaryItems()->Add();
  return groups->Items(group)->Links()->Add();
}

void TkxCustomGridTableView::GetStoredChildren(TStringList* AChildren) {
  // Items are listed without a name here, while the summary parts below get names built from their
  // position, because a collection member is recognised on restoring by its name alone.
  for (TkxCustomGridTableItem* item : items_) AChildren->AddObject(AnsiString(), item);
  TkxCustomDataController* dc = DataController();
  if (!dc || !StorageOptions().Contains(gsoUseSummary)) return;
  TkxDataSummary* summary = dc->Summary();
  auto addAll = [AChildren](TCollection* ACollection, const AnsiString& APrefix) {
    for (int n = 0; n < ACollection->Count(); ++n)
      AChildren->AddObject(APrefix + std::to_string(n), ACollection->Items(n));
  };
  addAll(summary->FooterSummaryItems(), "FooterSummaryItem");
  addAll(summary->DefaultGroupSummaryItems(), "DefaultGroupSummaryItem");
  TkxDataSummaryGroups* groups = summary->SummaryGroups();
  for (int g = 0; g < groups->Count(); ++g) {
    AnsiString name = "SummaryGroup" + std::to_string(g);
    AChildren->AddObject(name, groups->Items(g));
    // Members of group 0 are called "SummaryGroup0_Item0", "SummaryGroup0_Link0" and so on.
    // CreateStoredChild takes these names apart again, so the two must change together.
    addAll(groups->Items(g)->SummaryItems(), name + "_Item");
    addAll(groups->Items(g)->Links(), name + "_Link");
  }
}

void TkxCustomGridTableView::AfterRestoreLayout() {
  TkxCustomGridView::AfterRestoreLayout();
  std::vector<TkxCustomGridTableItem*> sorted;
  for (TkxCustomGridTableItem* item : items_)
    if (item->RestoredSortIndex() >= 0) sorted.push_back(item);
  // The sort indexes are applied from low to high, so each item finds the ones before it already
  // in place. Items restored with 2, 0 and 1 are handled as 0, 1, 2; equal indexes keep the order
  // of the items.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) {
    return a->RestoredSortIndex() < b->RestoredSortIndex();
  });
  for (TkxCustomGridTableItem* item : sorted) {
    item->SetSortIndex(item->RestoredSortIndex());
    // The restored index is used up once it has been applied. Left standing, it would sort the
    // item again after a later restore that says nothing about it.
    item->SetRestoredSortIndex(-1);
  }
  for (TkxCustomGridTableItem* item : items_) item->SetRestoredSortIndex(-1);
}

bool TkxCustomGridTableView::GetTabStop() {
  TkxCustomGridTableController* c = GetController();
  // While an edit is open the view is no tab stop itself, so the Tab key does not land on the view
  // behind its own editor.
  return TkxCustomGridView::GetTabStop() && !(c && c->IsEditing());
}

void TkxCustomGridTableView::DetailVisibleCountChanged(TkxGridLevel* AChild, int APrevCount,
                                                       int ACount) {
  if (IsPattern()) {
    // A clone's handlers may free it, or this pattern with its clones.
    TkxGridViewGuard self(this);
    for (int i = 0; i < CloneCount() && self.ViewAlive(); ++i) {
      TkxCustomGridView* clone = Clones(i);
      TkxGridViewGuard guard(clone);
      clone->BeginUpdate();
      // The finalizer closes the update on a clone that survived, also when an exception passes
      // through. On a clone that its own handler freed, EndUpdate must not be called.
      TkxFinally end([clone, &guard] {
        if (guard.ViewAlive()) clone->EndUpdate();
      });
      clone->DetailVisibleCountChanged(AChild, APrevCount, ACount);
    }
  } else if (APrevCount == 0 || ACount == 0) {
    // The data is renewed only when the number of visible details leaves or reaches zero, as from
    // 0 to 2 or from 1 to 0. A change from 1 to 3 does not alter whether records can be expanded.
    DataChanged();
  }
}

bool TkxCustomGridTableView::IsControlFocused() {
  if (TkxCustomGridView::IsControlFocused()) return true;
  TkxCustomGridTableController* c = GetController();
  // An open editor is a window of its own and takes the focus from the site. It counts as part of
  // the view here; otherwise the selection would turn inactive, or vanish with HideSelection, as
  // soon as editing starts.
  auto* edit = c ? dynamic_cast<TWinControl*>(c->EditingController()->Edit()) : nullptr;
  return edit && edit->Focused();
}

bool TkxCustomGridTableView::IsDetailVisible(TkxCustomGridView* ADetail) {
  // A detail shows inside its master row's layout: ask the row's view info
  // without making one.
  TkxCustomGridTableViewData* data = GetViewData();
  if (!ADetail || IsDestroying() || !data) return false;
  // A master record index of -1 means the detail hangs on no record. Every missing link from there
  // to the view info leads to the answer false.
  const int recordIndex = ADetail->GetMasterRecordIndex();
  TkxCustomGridRecord* record =
      recordIndex == -1 ? nullptr : data->GetRecordByRecordIndex(recordIndex);
  TkxCustomGridRecordViewInfo* viewInfo = record ? record->ViewInfo() : nullptr;
  return viewInfo && viewInfo->IsDetailVisible(ADetail);
}

void TkxCustomGridTableView::RestoreDefaults() {
  // An item shown or hidden anew moves the focus: the focus handler may free
  // this view, or an item.
  TkxGridViewGuard guard(this);
  BeginUpdate();
  TkxFinally end([this, &guard] {
    if (guard.ViewAlive()) EndUpdate();
  });
  TkxCustomGridView::RestoreDefaults();
  // Restoring an item can change items_ or free another item, so the loop runs over a copy of the
  // list. The tokens tell which of the copied pointers still refer to living items.
  const std::vector<TkxCustomGridTableItem*> items = items_;
  std::vector<TLiveToken> alive(items.begin(), items.end());
  for (size_t i = 0; i < items.size() && guard.ViewAlive(); ++i)
    if (alive[i]) items[i]->RestoreDefaults();
}

void TkxCustomGridTableView::SetName(const AnsiString& NewName) {
  // The old name has to be read before the base replaces it, because RenameSubComponents needs it
  // to recognise the items whose names were derived from the view's name.
  AnsiString old = Name();
  TkxCustomGridView::SetName(NewName);
  RenameSubComponents(
      this, Owner(), Name(),
      [](TObject* AContainer, int AIndex) -> TComponent* {
        return static_cast<TkxCustomGridTableView*>(AContainer)->GetItem(AIndex);
      },
      GetItemCount(), old);
}

void TkxCustomGridTableView::SetChildOrder(TComponent* AChild, int AOrder) {
  // Children that are not items have no order here and are ignored. An order past the end is
  // limited by ChangeItemIndex.
  if (auto* item = dynamic_cast<TkxCustomGridTableItem*>(AChild)) ChangeItemIndex(item, AOrder);
}

void TkxCustomGridTableView::DoAssign(TkxCustomGridView* ASource) {
  if (auto* source = dynamic_cast<TkxCustomGridTableView*>(ASource)) {
    // The items that go take the focus with them: the focus handler may free
    // this view.
    TkxGridViewGuard guard(this);
    BeginUpdate();
    TkxFinally end([this, &guard] {
      if (guard.ViewAlive()) EndUpdate();
    });
    ClearItems();
    if (!guard.ViewAlive()) return;
    for (TkxCustomGridTableItem* sourceItem : source->items_) {
      TkxCustomGridTableItem* item = CreateItem();
      // CreateItem has already given the item an ID of this view, and the source's ID replaces it.
      // Items of both views then correspond by ID, even where the source has gaps such as 0, 2, 5.
      item->id_ = sourceItem->ID();
      item->Assign(sourceItem);
    }
    // The counter is copied after the items, as creating them has moved it. It then lies beyond
    // the copied IDs just as it does in the source, so the next new item gets an unused one.
    nextID_ = source->nextID_;
    filtering_->Assign(source->filtering_);
    if (navigatorButtons_ && source->navigatorButtons_)
      navigatorButtons_->Assign(source->navigatorButtons_);
    optionsBehavior_->Assign(source->optionsBehavior_);
    optionsCustomize_->Assign(source->optionsCustomize_);
    optionsData_->Assign(source->optionsData_);
    OnCanSelectRecord = source->OnCanSelectRecord;
    OnCellClick = source->OnCellClick;
    OnCustomDrawCell = source->OnCustomDrawCell;
    OnEditing = source->OnEditing;
    OnEditChanged = source->OnEditChanged;
    OnEditValueChanged = source->OnEditValueChanged;
    OnFilterControlDialogShow = source->OnFilterControlDialogShow;
    OnFocusedItemChanged = source->OnFocusedItemChanged;
    OnFocusedRecordChanged = source->OnFocusedRecordChanged;
    OnInitEdit = source->OnInitEdit;
    OnSelectionChanged = source->OnSelectionChanged;
    OnTopRecordIndexChanged = source->OnTopRecordIndexChanged;
  }
  // The base part is copied for a source of any view class. By now the update block above has
  // ended, so the items and options are already in place.
  TkxCustomGridView::DoAssign(ASource);
}

void TkxCustomGridTableView::AfterLoadOrAssign() {
  TkxCustomGridView::AfterLoadOrAssign();
  TkxCustomGridTableController* c = GetController();
  // An item focused earlier is kept. Otherwise the first visible item that can take the focus gets
  // it, so a loaded or assigned view does not start without a focused cell.
  if (!c || c->FocusedItem()) return;
  bool cycled = false;
  int index = c->FindNextItem(-1, true, false, cycled);
  if (index != -1) c->SetFocusedItem(GetVisibleItem(index));
}

void TkxCustomGridTableView::RefreshOnLoaded() {
  // The lock joins the base's refresh and the data change, so the view is laid out for both
  // together.
  BeginUpdate();
  TkxFinally end([this] { EndUpdate(); });
  TkxCustomGridView::RefreshOnLoaded();
  DataChanged();
}

void TkxCustomGridTableView::DataControllerNotify(TkxUpdateControlInfo* AInfo) {
  if (IsDestroying()) return;
  // The focus, selection and data handlers told below may free the view.
  TkxGridViewGuard guard(this);
  TkxCustomGridView::DataControllerNotify(AInfo);
  if (!guard.Alive()) return;
  // The first class that fits decides, and each notification leads to at most one of these
  // branches. A notification class derived from another one listed here would have to be tested
  // before it.
  if (dynamic_cast<TkxDataChangedInfo*>(AInfo))
    DataChanged();
  else if (dynamic_cast<TkxLayoutChangedInfo*>(AInfo))
    DataLayoutChanged();
  else if (auto* focused = dynamic_cast<TkxFocusedRecordChangedInfo*>(AInfo))
    FocusedRecordChanged(focused->PrevFocusedRowIndex, focused->FocusedRowIndex,
                         focused->FocusingChanged);
  else if (auto* selection = dynamic_cast<TkxSelectionChangedInfo*>(AInfo))
    SelectionChanged(selection);
  else if (dynamic_cast<TkxSearchChangedInfo*>(AInfo))
    SearchChanged();
  else if (auto* update = dynamic_cast<TkxUpdateRecordInfo*>(AInfo))
    RecordChanged(update->RecordIndex);
  // The navigators are refreshed after the view has taken in the change, because the buttons ask
  // the view for its present state. This happens for every notification the view survives.
  if (guard.Alive()) RefreshNavigators();
}

// Items.

int TkxCustomGridTableView::IndexOfItem(const TkxCustomGridTableItem* AItem) const {
  auto it = std::find(items_.begin(), items_.end(), AItem);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TkxCustomGridTableView::IndexOfVisibleItem(const TkxCustomGridTableItem* AItem) const {
  auto it = std::find(visibleItems_.begin(), visibleItems_.end(), AItem);
  return it == visibleItems_.end() ? -1 : static_cast<int>(it - visibleItems_.begin());
}

// Keeps the items that can be filtered, in item order. The filter builder's functions at the end
// take their index from this list, so it must be rebuilt whenever items come or go.
void TkxCustomGridTableView::RefreshFilterableItemsList() {
  filterableItems_.clear();
  for (TkxCustomGridTableItem* item : items_)
    if (item->IsFilterable()) filterableItems_.push_back(item);
}

int TkxCustomGridTableView::GetGroupedItemCount() {
  TkxCustomDataController* dc = DataController();
  return dc ? dc->GetGroupingItemCount() : 0;
}

TkxCustomGridTableItem* TkxCustomGridTableView::GetGroupedItem(int AIndex) {
  // The index must lie below GetGroupedItemCount(), which is 0 without a data controller, so a
  // caller that respects it never gets here without one. GetSortedItem has the same rule with
  // GetSortedItemCount().
  return GetItem(DataController()->GetGroupingItemIndex(AIndex));
}

int TkxCustomGridTableView::GetSortedItemCount() {
  TkxCustomDataController* dc = DataController();
  return dc ? dc->GetSortingItemCount() : 0;
}

TkxCustomGridTableItem* TkxCustomGridTableView::GetSortedItem(int AIndex) {
  return GetItem(DataController()->GetSortingItemIndex(AIndex));
}

TkxCustomGridTableItem* TkxCustomGridTableView::CreateItem() {
  auto* meta = static_cast<const TComponentMeta*>(GetItemClass());
  // The item gets the same component owner as the view, which is where SetName looks for the items
  // to rename. It is added to the view before it is returned, so callers receive it registered and
  // with an ID.
  auto* item = static_cast<TkxCustomGridTableItem*>(meta->Create(Owner()));
  AddItem(item);
  return item;
}

void TkxCustomGridTableView::ClearItems() {
  if (items_.empty()) {
    nextID_ = 0;
    return;
  }
  // The items that go take the focus with them: the focus handler may free
  // this view.
  TkxGridViewGuard guard(this);
  // The items are freed from the last to the first within one update. The loop ends because each
  // item leaves items_ as it is freed, and going backwards spares moving the rest.
  BeginUpdate();
  TkxFinally end([this, &guard] {
    if (guard.ViewAlive()) EndUpdate();
  });
  while (guard.ViewAlive() && !items_.empty()) items_.back()->Free();
  // With no items left, numbering can start again at 0 without a clash. The reset is needed
  // because gaps in the IDs can leave the counter above 0.
  if (guard.ViewAlive()) nextID_ = 0;
}

TkxCustomGridTableItem* TkxCustomGridTableView::FindItemByID(int AID) const {
  for (TkxCustomGridTableItem* item : items_)
    if (item->ID() == AID) return item;
  return nullptr;
}

TkxCustomGridTableItem* TkxCustomGridTableView::FindItemByName(const AnsiString& AName) const {
  for (TkxCustomGridTableItem* item : items_)
    if (SameText(item->Name(), AName)) return item;
  return nullptr;
}

TkxCustomGridTableItem* TkxCustomGridTableView::FindItemByStoredName(
    const AnsiString& AName) const {
  // A named storage writes the ID of an item where others write its component name. A text that is
  // not a number then finds nothing.
  if (!IsStorageNamed()) return FindItemByName(AName);
  int id = 0;
  return TryStrToInt(AName, id) ? FindItemByID(id) : nullptr;
}

void TkxCustomGridTableView::ReleaseItemID(int AID) {
  // Only the highest ID is taken back. With nextID_ at 5, releasing 4 gives 4, while releasing 2
  // leaves 5 and a gap, so the counter stays above the IDs still in use.
  if (AID + 1 == nextID_) --nextID_;
}

void TkxCustomGridTableView::RenumberItems() {
  // An item's index is its position in the list; the item asks for it.
}

TkxCustomGridRecord* TkxCustomGridTableView::GetMasterGridRecord() {
  auto* master = dynamic_cast<TkxCustomGridTableView*>(MasterGridView());
  TkxCustomGridTableViewData* data = master ? master->GetViewData() : nullptr;
  // Null covers several cases: the view is no detail, its master is not a table view, the master
  // has no view data, or the record is not found. Callers need just one test.
  return data ? data->GetRecordByRecordIndex(GetMasterRecordIndex()) : nullptr;
}

void TkxCustomGridTableView::MakeMasterGridRecordVisible() {
  // The master is not scrolled while a mouse press on a cell is being handled, since that would
  // move the cells away under the pointer.
  if (isCellMouseDownProcessing_) return;
  if (TkxCustomGridRecord* record = GetMasterGridRecord()) record->MakeVisible();
}

void TkxCustomGridTableView::RefreshNavigators() {
  // The navigator shown in the view reads its buttons' states again.
  if (auto* viewInfo = dynamic_cast<TkxCustomGridTableViewInfo*>(ViewInfo()))
    if (TkxNavigatorSiteViewInfo* site = viewInfo->NavigatorSiteViewInfo();
        site && site->GetVisible())
      viewInfo->RefreshNavigatorButtons();
  // Three places are told: the navigator inside the view, those attached through the notifier, and
  // the grid's own if this view has the focus. The notifier is null before CreateHandlers and
  // after DestroyHandlers.
  if (navigatorNotifier_) navigatorNotifier_->RefreshNavigators();
  if (TkxCustomGrid* grid = Grid(); grid && grid->FocusedView() == this)
    grid->UpdateFocusedNavigator();
}

namespace {
// Carries the view and the text through the untyped pointer of ForEachRow. Both are borrowed and
// need to last only as long as that call.
struct TClipboardRows {
  TkxCustomGridTableView* view;
  AnsiString* text;
};

// Adds one line to the text. Grouping items take the levels from 0 up: with two of them, levels 0
// and 1 are group rows and level 2 holds the data. The minimum keeps a group row from asking for a
// cell when no item is visible.
void AppendClipboardRow(void* AData, int ARowIndex, const TkxRowInfo& AInfo) {
  (void)ARowIndex;
  auto* rows = static_cast<TClipboardRows*>(AData);
  TkxCustomGridTableView* view = rows->view;
  TkxCustomDataController* dc = view->DataController();
  // A group row has one text: its first cell's.
  int count = AInfo.Level < dc->GetGroupingItemCount() ? std::min(1, view->GetVisibleItemCount())
                                                       : view->GetVisibleItemCount();
  // The loop counts visible items, but the data controller wants the index among all items, so
  // each one is asked for its Index(). Tabs stand between cells, with none after the last.
  for (int i = 0; i < count; ++i) {
    if (i > 0) *rows->text += '\t';
    *rows->text += dc->GetDisplayText(AInfo.RecordIndex, view->GetVisibleItem(i)->Index());
  }
  *rows->text += "\r\n";
}
}  // namespace

void TkxCustomGridTableView::CopyToClipboard(bool ACopyAll) {
  // The text is built anew on each call and starts with a line of captions. Items A and B give
  // "A", a tab, "B" and a line end; without a data controller that line is all that is copied.
  clipboardText_ = AnsiString();
  for (int i = 0; i < GetVisibleItemCount(); ++i) {
    if (i > 0) clipboardText_ += '\t';
    clipboardText_ += GetVisibleItem(i)->Caption();
  }
  clipboardText_ += "\r\n";
  if (TkxCustomDataController* dc = DataController()) {
    TClipboardRows rows{this, &clipboardText_};
    // ForEachRow takes the opposite sense of ACopyAll. It receives the address of the local rows,
    // which is enough because the rows are visited before it returns.
    dc->ForEachRow(!ACopyAll, &AppendClipboardRow, &rows);
  }
  Clipboard()->SetAsText(clipboardText_);
}

namespace {
// Editor settings that hold the value itself (not the field's own text) give
// the display text by formatting that value.
bool FormatsDisplayText(TkxCustomEditProperties* AProperties) {
  return AProperties && AProperties->GetEditValueSource(false) != 1;
}
}  // namespace

bool TkxCustomGridTableView::GetItemDisplayTextForData(int ARecordIndex, int AItemIndex,
                                                       AnsiString& AText) {
  // No properties as well once their handler freed this view.
  TkxCustomEditProperties* properties = GetItem(AItemIndex)->GetProperties();
  // A result of false leaves AText as it was and tells the caller to get the text another way, for
  // instance when the item shows the field's own text.
  if (!FormatsDisplayText(properties)) return false;
  TkxCustomDataController* dc = DataController();
  if (!dc) return false;
  AText =
      WideStringToString(properties->GetDisplayText(dc->GetValue(ARecordIndex, AItemIndex), true));
  return true;
}

bool TkxCustomGridTableView::HasItemCustomDisplayText(int AItemIndex) {
  TkxCustomGridTableItem* item = GetItem(AItemIndex);
  TkxGridViewGuard guard(this, item);
  const bool formats = FormatsDisplayText(item->GetProperties());
  // Asking for the properties may run a handler that frees the item, so OnGetDisplayText is read
  // only after the guard has confirmed that the view and the item are still there.
  return guard.Alive() && (formats || static_cast<bool>(item->OnGetDisplayText));
}

int TkxCustomGridTableView::GetItemValueSource(int AItemIndex) {
  TkxCustomEditProperties* properties = GetItem(AItemIndex)->GetProperties();
  return properties ? properties->GetEditValueSource(false) : 0;
}

// Asks for a repaint through the change mechanism instead of drawing at once. A null AItem stands
// for the whole record. ARecord must not be null, as its index is read here.
void TkxCustomGridTableView::InvalidateRecord(TkxCustomGridRecord* ARecord,
                                              TkxCustomGridTableItem* AItem, bool AValuesChanged) {
  Changed(
      Create<TkxGridRecordChange>(this, AItem, ARecord->RecordIndex(), ARecord, AValuesChanged));
}

// The navigator.

bool TkxCustomGridTableView::NavigatorCanDelete() {
  TkxCustomGridTableController* c = GetController();
  // Like the other questions the navigator asks, this answers false when the object that would
  // know is missing, so the button is disabled instead of failing when pressed.
  return c && c->CanDelete(true);
}

bool TkxCustomGridTableView::NavigatorCanEdit() {
  TkxCustomGridTableController* c = GetController();
  return c && c->CanEdit();
}

bool TkxCustomGridTableView::NavigatorCanInsert() {
  TkxCustomGridTableController* c = GetController();
  return c && c->CanInsert(true);
}

bool TkxCustomGridTableView::NavigatorIsBof() {
  // These two answers come from the optional interface, not from the data controller itself.
  // Without it both are false and the view claims to be at neither end.
  IkxGridDataController* dc = DataControllerIntf();
  return dc && dc->GetNavigatorIsBof();
}

bool TkxCustomGridTableView::NavigatorIsEof() {
  IkxGridDataController* dc = DataControllerIntf();
  return dc && dc->GetNavigatorIsEof();
}

bool TkxCustomGridTableView::NavigatorIsBookmarkAvailable() {
  TkxCustomDataController* dc = DataController();
  return dc && dc->IsBookmarkAvailable();
}

bool TkxCustomGridTableView::NavigatorIsEditing() {
  TkxCustomDataController* dc = DataController();
  return dc && dc->IsEditing();
}

void TkxCustomGridTableView::NavigatorClearBookmark() {
  if (TkxCustomDataController* dc = DataController()) dc->ResetBookmark();
}

void TkxCustomGridTableView::NavigatorDoAction(int AButtonIndex) {
  TkxCustomDataController* dc = DataController();
  TkxCustomGridTableController* c = GetController();
  // Both objects are required at the outset, so the cases below can use either without testing it.
  if (!dc || !c) return;
  // The case numbers are the button positions: 0 to 5 move, 6 and 7 add and delete, 8 to 10 edit,
  // post and cancel, 11 refreshes, 12 and 13 handle the bookmark, and 14 opens the filter dialog.
  // Moving a button means changing its number here.
  switch (AButtonIndex) {
    case 0:
      c->GoToFirst();
      break;
    case 1:
      c->FocusPrevPage(true);
      break;
    case 2:
      c->GoToPrev(false, true);
      break;
    case 3:
      c->GoToNext(false, true);
      break;
    case 4:
      c->FocusNextPage(true);
      break;
    case 5:
      c->GoToLast(false);
      break;
    case 6:
      c->CreateNewRecord(false);
      break;
    case 7:
      c->DeleteSelection();
      break;
    case 8:
      // The data controller enters edit state before the editor opens. Without a focused item the
      // record is in edit state but no editor appears.
      dc->Edit();
      if (TkxCustomGridTableItem* item = c->FocusedItem()) item->SetEditing(true);
      break;
    case 9:
      // The editor's value is handed over before the posting. In the other order the record would
      // be saved without what the user has just typed.
      c->EditingController()->UpdateValue();
      dc->Post();
      break;
    case 10:
      dc->Cancel();
      break;
    case 11:
      dc->RefreshDataSource();
      break;
    case 12:
      dc->StoreBookmark();
      break;
    case 13:
      dc->RestoreBookmark();
      break;
    case 14:
      filtering_->RunCustomizeDialog(nullptr);
      break;
    default:
      break;
  }
}

// The filter builder.

void TkxCustomGridTableView::GetCaption(int AIndex, AnsiString& ACaption) {
  // AIndex counts the filterable items, not all items. If the first of A, B, C cannot be filtered,
  // index 0 means B; the other functions here that take an index follow the same numbering.
  ACaption = GetFilterableItem(AIndex)->Caption();
}

TkxDataFilterCriteria* TkxCustomGridTableView::GetCriteria() {
  TkxCustomDataController* dc = DataController();
  // The filter builder works on the data controller's own criteria, not on a copy. Null means that
  // there is nothing to filter.
  return dc ? dc->Filter() : nullptr;
}

TObject* TkxCustomGridTableView::GetItemLink(int AIndex) { return GetFilterableItem(AIndex); }

TkxCustomEditProperties* TkxCustomGridTableView::GetProperties(int AIndex) {
  return GetFilterableItem(AIndex)->GetProperties();
}

TkxValueTypeClass TkxCustomGridTableView::GetValueType(int AIndex) {
  TkxGridItemDataBinding* binding = GetFilterableItem(AIndex)->DataBinding();
  // Null stands for an item without a data binding, whose value type is unknown.
  return binding ? binding->ValueTypeClass() : nullptr;
}
