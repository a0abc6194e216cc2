/*
 * Builds the column-header and footer popup menus of table views from a process-wide list of
 * operation classes, then keeps each item's look and action in one operation object. Start-up
 * fills the list and the glyphs and must run before a menu is made, because a menu reads both just
 * once, right after its construction. Opening a menu asks each operation for its states; a click
 * goes through MenuItemClick to the component's event and then to the operation's Execute.
 * Operations store nothing about the cell clicked: they reach the popup component through the
 * owner of their menu item and read its current hit test. Event handlers may free the view on the
 * way, so guards are checked after each call that can reach one.
 */
#include "kxGridStdPopupMenu.h"

#include <memory>

#include "Bitmaps.h"
#include "ImgList.h"
#include "kxDataController.h"
#include "kxFinally.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxLookupEdit.h"
#include "kxMaskEdit.h"
#include "kxValueTypes.h"

// ---------------------------------------------------------------------------
// The operation registry

namespace {

// Made by the first EntryList call and deleted by FinalizeGridStdPopupMenu, so its life does not
// depend on the order of static destructors.
std::vector<TkxGridPopupMenuOperationEntry>* operationEntries = nullptr;
TImageList* glyphs = nullptr;

std::vector<TkxGridPopupMenuOperationEntry>& EntryList() {
  if (!operationEntries) operationEntries = new std::vector<TkxGridPopupMenuOperationEntry>();
  return *operationEntries;
}

}  // namespace

// The entry is appended last: when the glyph cannot be loaded, the exception leaves the operation
// unregistered. Duplicates are not looked for, so a class registered twice gives two items in its
// menu.
void TkxGridPopupMenuOperations::RegisterOperation(TkxGridPopupMenuOperationClass AOperationClass,
                                                   const char* AGlyphResourceName) {
  int glyphIndex = -1;
  if (AGlyphResourceName) {
    auto bitmap = std::unique_ptr<TBitmap>(Create<TBitmap>());
    bitmap->LoadFromResourceName(HInstance(), AGlyphResourceName);
    // The first glyph fixes the image size of the shared list for the ones that follow.
    if (!glyphs) glyphs = TImageList::CreateSize(bitmap->Width(), bitmap->Height());
    glyphs->AddMasked(bitmap.get(), clDefault);
    // The new glyph is the last in the list: the first one registered gets index 0, while -1 stays
    // reserved for operations without a glyph.
    glyphIndex = glyphs->Count() - 1;
  }
  EntryList().push_back({AOperationClass, glyphIndex});
}

const std::vector<TkxGridPopupMenuOperationEntry>& TkxGridPopupMenuOperations::Entries() {
  return EntryList();
}

TImageList* TkxGridPopupMenuOperations::Images() { return glyphs; }

// ---------------------------------------------------------------------------
// Operations

TkxGridPopupMenuOperation* TkxGridPopupMenuOperationMeta::Create(TMenuItem* AMenuItem) const {
  // The leading :: is needed, since a plain Create would name this member function instead of the
  // global template.
  return ::Create<TkxGridPopupMenuOperation>(AMenuItem);
}

// Answers for the base class itself. Descendants are asked through Ctor, which calls the static
// function of the concrete class, so a descendant changes the answer by declaring a static
// function of the same name.
TClass TkxGridPopupMenuOperationMeta::GetParentMenuClass() const {
  return TkxGridPopupMenuOperation::ParentMenuClass();
}

TkxGridPopupMenuOperationClass TkxGridPopupMenuOperationMeta::GetSubMenuOperationClass() const {
  return nullptr;
}

// The field CaptionString has no default of its own and GetCaption dereferences it, so it starts
// with a valid caption that descendants replace in their constructors.
TkxGridPopupMenuOperation::TkxGridPopupMenuOperation(TMenuItem* AMenuItem)
    : MenuItem(AMenuItem), CaptionString(&SkxGridNoneMenuItem) {}

// Loads the text on every call, so an override can switch CaptionString first and then call this
// one, as TkxGridGroupByThisField does.
void TkxGridPopupMenuOperation::GetCaption(AnsiString& S) {
  S = LoadResourceStringText(CaptionString);
}

// Has to be called from the constructor: CreateMenuItems reads BeginGroup and Handler straight
// after creating the operation and does not look at them again.
void TkxGridPopupMenuOperation::Initialize(TMenuItem* AMenuItem, bool ABeginGroup, bool AIsSubMenu,
                                           TNotifyEvent AHandler) {
  MenuItem = AMenuItem;
  BeginGroup = ABeginGroup;
  isSubMenu_ = AIsSubMenu;
  Handler = AHandler;
}

// Relies on CreateMenuItems giving the item the menu's own owner. When that owner is not a
// TkxGridPopupMenu the result is nil, and the helper, view and column lookups built on this one
// give nil too.
TkxGridPopupMenu* TkxGridPopupMenuOperation::GetGridPopupMenu() const {
  return MenuItem ? dynamic_cast<TkxGridPopupMenu*>(MenuItem->Owner()) : nullptr;
}

TkxGridOperationHelper* TkxGridPopupMenuOperation::GetOperationHelper() const {
  TkxGridPopupMenu* popup = GetGridPopupMenu();
  return popup ? popup->OperationHelper() : nullptr;
}

TkxCustomGridView* TkxGridPopupMenuOperation::GetGridView() const {
  TkxGridPopupMenu* popup = GetGridPopupMenu();
  return popup ? popup->HitGridView() : nullptr;
}

void TkxGridPopupMenuOperation::MenuItemClick(TObject* Sender) {
  // Still empty when the event below is fired; a footer item adds its summary item only once its
  // Execute runs.
  auto params = std::unique_ptr<TList>(Create<TList>());
  Params = params.get();
  bool run = true;
  // A copy, so what the event does to the handler holds for this click only and the stored Handler
  // serves the next one unchanged.
  TNotifyEvent handler = Handler;
  TkxGridPopupMenu* popup = GetGridPopupMenu();
  // The handlers may free the view hit, the grid or the popup menu (this
  // operation with it): nothing of them is touched then.
  TkxGridPopupMenuGuard guard(popup);
  TLiveToken self(this);
  // Declared after the list and therefore run before the list is destroyed, so Params never points
  // to a dead list. The token keeps it from writing into an operation that was freed during the
  // click.
  TkxFinally reset([&] {
    if (self) Params = nullptr;
  });
  try {
    if (popup && popup->OnMenuItemClick)
      popup->OnMenuItemClick(Sender, popup->HitTest(), handler, Params, run);
  } catch (...) {
    // An exception in the event does not cancel the action: unless the event had already cleared
    // run or ended the view, the handler still runs and the exception then goes on to the caller.
    if (guard.Alive() && run && handler) handler(Sender);
    throw;
  }
  if (guard.Alive() && run && handler) handler(Sender);
}

// Reads the hit test afresh at each call. Nil is a normal answer, for a missing component as well
// as for a hit that is no column, so callers test it.
TkxGridColumn* TkxGridTablePopupMenuOperation::GetHitColumn() const {
  TkxGridPopupMenu* popup = GetGridPopupMenu();
  auto* test = popup ? dynamic_cast<TkxCustomGridColumnHitTest*>(popup->HitTest()) : nullptr;
  return test ? test->Column : nullptr;
}

// A dynamic_cast of nil gives nil, so a missing component and a view of another kind look the same
// to callers.
TkxGridTableView* TkxGridTablePopupMenuOperation::GetTableView() const {
  return dynamic_cast<TkxGridTableView*>(GetGridView());
}

// ---------------------------------------------------------------------------
// Menus

void TStdGridPopupMenu::AfterConstruction() {
  TPopupMenu::AfterConstruction();
  // The list is taken as it is now: a menu made before the first glyph was registered is given
  // nil.
  SetImages(TkxGridPopupMenuOperations::Images());
  CreateMenuItems();
}

// Operations go first, because they are found through the tags of items that must still exist.
// Unplaced items hang in no menu tree, so the walk misses them and they are freed here by hand,
// each item before the operation that holds the pointer to it.
void TStdGridPopupMenu::BeforeDestruction() {
  FreeOperations(Items());
  for (TkxGridPopupMenuOperation* operation : unplaced_) {
    if (operation->MenuItem) operation->MenuItem->Free();
    operation->Free();
  }
  unplaced_.clear();
  Items()->Clear();
  TPopupMenu::BeforeDestruction();
}

// Works from the deepest items upwards and leaves AParent itself alone. The tag is zeroed before
// the operation is freed, so OperationOf answers nil for the item afterwards instead of a dangling
// pointer.
void TStdGridPopupMenu::FreeOperations(TMenuItem* AParent) {
  for (int i = 0; i < AParent->Count(); ++i) {
    TMenuItem* item = AParent->Items(i);
    FreeOperations(item);
    if (TkxGridPopupMenuOperation* operation = OperationOf(item)) {
      item->SetTag(0);
      operation->Free();
    }
  }
}

// Depth-first search for the item whose operation is of exactly AClass; a descendant class does
// not match. Separators and items without an operation are skipped together with whatever lies
// below them.
TMenuItem* TStdGridPopupMenu::FindSubMenu(TMenuItem* AParent,
                                          TkxGridPopupMenuOperationClass AClass) {
  for (int i = 0; i < AParent->Count(); ++i) {
    TMenuItem* item = AParent->Items(i);
    TkxGridPopupMenuOperation* operation = OperationOf(item);
    if (item->IsLine() || !operation) continue;
    if (operation->ClassType() == AClass) return item;
    if (TMenuItem* found = FindSubMenu(item, AClass)) return found;
  }
  return nullptr;
}

// Makes one item and one operation for each registered class meant for this menu. The operation is
// owned through the item's tag, or through unplaced_ when its sub-menu is not found, and
// BeforeDestruction frees it from there.
void TStdGridPopupMenu::CreateMenuItems() {
  for (const TkxGridPopupMenuOperationEntry& entry : TkxGridPopupMenuOperations::Entries()) {
    // For example, a header operation names TkxGridStdHeaderMenu, so a header menu or a descendant
    // of it takes the operation and a TkxGridStdFooterMenu passes over it.
    if (!ClassType()->InheritsFrom(entry.OperationClass->GetParentMenuClass())) continue;
    // Owned by the menu's owner and not by the menu: GetGridPopupMenu finds the component through
    // this owner. The separator below needs no such link and belongs to the menu.
    auto* item = Create<TMenuItem>(Owner());
    TkxGridPopupMenuOperation* operation = entry.OperationClass->Create(item);
    item->SetTag(reinterpret_cast<intptr_t>(operation));
    // The separator is added before the item, and to the top level of the menu.
    if (operation->BeginGroup) {
      auto* separator = Create<TMenuItem>(this);
      separator->SetCaption("-");
      Items()->Add(separator);
    }
    // An operation without a handler, such as the Alignment sub-menu, leaves its item without a
    // click event.
    if (operation->Handler)
      item->OnClick = TNotifyEvent(operation, &TkxGridPopupMenuOperation::MenuItemClick);
    item->SetImageIndex(entry.GlyphIndex);
    // The parent is searched among the items placed so far, so the operation of a sub-menu has to
    // be registered before the operations that go under it.
    TkxGridPopupMenuOperationClass subMenuClass = entry.OperationClass->GetSubMenuOperationClass();
    if (!subMenuClass) {
      Items()->Add(item);
    } else if (TMenuItem* parent = FindSubMenu(Items(), subMenuClass)) {
      parent->Add(item);
    } else {
      unplaced_.push_back(operation);
    }
  }
}

// Walks the tree with the children of an item before the item itself. A False from any depth ends
// the whole walk at once; items handled before that keep their new states.
bool TStdGridPopupMenu::UpdateMenuItems(TMenuItem* AParent) {
  // A state may ask a column's properties, whose handler may free the view.
  TkxGridPopupMenuGuard guard(dynamic_cast<TkxGridPopupMenu*>(Owner()));
  for (int i = 0; i < AParent->Count(); ++i) {
    TMenuItem* item = AParent->Items(i);
    if (item->Count() > 0 && !UpdateMenuItems(item)) return false;
    TkxGridPopupMenuOperation* operation = OperationOf(item);
    // Separators have no operation and keep the state they were made with.
    if (!operation) continue;
    // The answers are gathered in locals, with a check after each call, and the item is changed
    // only when all four are in. After a failed check the item and its operation may already be
    // gone, so nothing more is read from them.
    const bool enabled = operation->GetEnabled();
    if (!guard.Alive()) return false;
    const bool down = operation->GetDown();
    if (!guard.Alive()) return false;
    const bool visible = operation->GetVisible();
    if (!guard.Alive()) return false;
    AnsiString caption;
    operation->GetCaption(caption);
    if (!guard.Alive()) return false;
    item->SetEnabled(enabled);
    item->SetChecked(down);
    item->SetVisible(visible);
    item->SetCaption(caption);
  }
  return true;
}

void TStdGridPopupMenu::Popup(int X, int Y) {
  if (UpdateMenuItems(Items())) TPopupMenu::Popup(X, Y);
}

// The sender menu and the hit test are not needed here: the operations get both from the owning
// component.
void TStdGridPopupMenu::PopupProc(TComponent*, TkxCustomGridHitTest*, int X, int Y) { Popup(X, Y); }

// PopupProc is virtual, so the pointer bound here calls the override of a descendant menu.
void TStdGridPopupMenu::GetPopupProc(TkxGridOnPopupProc& AProc) {
  AProc = TkxGridOnPopupProc(this, &TStdGridPopupMenu::PopupProc);
}

// ---------------------------------------------------------------------------
// Header operations

namespace {

// Passes nil through, so callers can test the view and its options with one check.
TkxGridTableOptionsCustomize* CustomizeOf(TkxGridTableView* AView) {
  return AView ? AView->GetOptionsCustomize() : nullptr;
}

bool ColumnSupports(TkxGridColumn* AColumn, uint16_t AOperation) {
  return AColumn && AColumn->PropertiesSupport(AOperation);
}

}  // namespace

// Execute is virtual: the handler bound here runs the descendant's version, and descendants only
// have to set Kind and the caption.
TkxGridSortingMenuOperation::TkxGridSortingMenuOperation(TMenuItem* AMenuItem)
    : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, false, false, TNotifyEvent(this, &TkxGridSortingMenuOperation::Execute));
}

// Tells whether ClearSorting(true), which spares grouped columns, would have anything to clear. A
// column sorted with group index 0 does not count; one sorted with group index -1 does.
bool TkxGridSortingMenuOperation::HasUngroupedSorting() const {
  TkxGridTableView* view = GetTableView();
  if (!view) return false;
  for (int i = 0; i < view->GetColumnCount(); ++i) {
    TkxGridColumn* column = view->GetColumn(i);
    if (column->SortOrder() != soNone && column->GroupIndex() == -1) return true;
  }
  return false;
}

bool TkxGridSortColumn::CalcDown() {
  TkxGridColumn* column = GetHitColumn();
  return column && column->SortOrder() == static_cast<TkxDataSortOrder>(Kind);
}

// Sorting has to be allowed three times over: by the view's options, by the column's options and
// by the column's edit properties.
bool TkxGridSortColumn::CalcEnabled() {
  TkxGridColumn* column = GetHitColumn();
  TkxGridTableOptionsCustomize* customize = CustomizeOf(GetTableView());
  return column && customize && customize->ColumnSorting() && column->GetOptions()->Sorting() &&
         ColumnSupports(column, esoSorting);
}

void TkxGridSortColumn::Execute(TObject*) {
  TkxGridColumn* column = GetHitColumn();
  TkxCustomDataController* controller = column ? column->DataController() : nullptr;
  if (!controller) return;
  const auto order = static_cast<TkxDataSortOrder>(Kind);
  // Clearing and sorting fall within one update of the controller. EndUpdate is called on the
  // exception path too, as each BeginUpdate needs its counterpart.
  controller->BeginUpdate();
  try {
    // Grouped columns keep their order: only a grouped column can still be
    // sorted this way after the clearing, and the item then takes it off.
    controller->ClearSorting(true);
    // The order is read again after the clearing. An ungrouped ascending column is soNone by now,
    // so choosing Ascending once more sets soAscending again and the item stays checked.
    column->SetSortOrder(column->SortOrder() == order ? soNone : order);
  } catch (...) {
    controller->EndUpdate();
    throw;
  }
  controller->EndUpdate();
}

TkxGridSortColumnAsc::TkxGridSortColumnAsc(TMenuItem* AMenuItem) : TkxGridSortColumn(AMenuItem) {
  Kind = soAscending;
  CaptionString = &SkxGridSortColumnAsc;
}

TkxGridSortColumnDesc::TkxGridSortColumnDesc(TMenuItem* AMenuItem) : TkxGridSortColumn(AMenuItem) {
  Kind = soDescending;
  CaptionString = &SkxGridSortColumnDesc;
}

TkxGridClearSorting::TkxGridClearSorting(TMenuItem* AMenuItem)
    : TkxGridSortingMenuOperation(AMenuItem) {
  CaptionString = &SkxGridClearSorting;
}

// Looks at the whole view and not at the column clicked, so the item can be enabled over an
// unsorted column while another one is sorted.
bool TkxGridClearSorting::CalcEnabled() {
  TkxGridTableOptionsCustomize* customize = CustomizeOf(GetTableView());
  return customize && customize->ColumnSorting() && HasUngroupedSorting();
}

void TkxGridClearSorting::Execute(TObject*) {
  TkxGridTableView* view = GetTableView();
  if (view && HasUngroupedSorting()) view->DataController()->ClearSorting(true);
}

TkxGridGroupByThisField::TkxGridGroupByThisField(TMenuItem* AMenuItem)
    : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, true, false, TNotifyEvent(this, &TkxGridGroupByThisField::Execute));
  CaptionString = &SkxGridGroupByThisField;
}

// The caption is chosen before the inherited call loads it. A group index of -1 means not grouped;
// without a column the text is that for grouping.
void TkxGridGroupByThisField::GetCaption(AnsiString& S) {
  TkxGridColumn* column = GetHitColumn();
  CaptionString =
      column && column->GroupIndex() != -1 ? &SkxGridRemoveThisGroupItem : &SkxGridGroupByThisField;
  TkxGridHeaderPopupMenuOperation::GetCaption(S);
}

// Besides the grouping options of view and column, the edit properties must support sorting.
bool TkxGridGroupByThisField::CalcEnabled() {
  TkxGridColumn* column = GetHitColumn();
  TkxGridTableOptionsCustomize* customize = CustomizeOf(GetTableView());
  return column && customize && customize->ColumnGrouping() && ColumnSupports(column, esoSorting) &&
         column->GetOptions()->Grouping();
}

void TkxGridGroupByThisField::Execute(TObject*) {
  TkxGridColumn* column = GetHitColumn();
  TkxGridTableView* view = GetTableView();
  if (!column || !view) return;
  // Done in both directions, so the group-by box is also shown when a column is taken out of the
  // grouping.
  view->GetOptionsView()->SetGroupByBox(true);
  if (column->GroupIndex() == -1) {
    // Appends the column as the innermost level: with two columns grouped as 0 and 1 it gets index
    // 2. A grouped column is hidden from the ordinary columns, and the other branch undoes both
    // steps.
    column->SetGroupIndex(view->GetGroupedColumnCount());
    column->SetVisible(false);
  } else {
    column->SetGroupIndex(-1);
    column->SetVisible(true);
  }
}

TkxGridGroupByBox::TkxGridGroupByBox(TMenuItem* AMenuItem)
    : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, false, false, TNotifyEvent(this, &TkxGridGroupByBox::Execute));
  CaptionString = &SkxGridGroupByBox;
}

bool TkxGridGroupByBox::CalcDown() {
  TkxGridOperationHelper* helper = GetOperationHelper();
  return helper && helper->GroupByBoxVisible();
}

// Without a table view the item stays visible; only a view that forbids column grouping hides it.
bool TkxGridGroupByBox::CalcVisible() {
  TkxGridTableView* view = GetTableView();
  return !view || view->GetOptionsCustomize()->ColumnGrouping();
}

// Goes through the component's operation helper, the same source CalcDown reads, so the check mark
// shows what the toggle last set. Without a helper the click does nothing.
void TkxGridGroupByBox::Execute(TObject*) {
  if (TkxGridOperationHelper* helper = GetOperationHelper())
    helper->SetGroupByBoxVisible(!helper->GroupByBoxVisible());
}

TkxGridShowFooter::TkxGridShowFooter(TMenuItem* AMenuItem)
    : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, true, false, TNotifyEvent(this, &TkxGridShowFooter::Execute));
  CaptionString = &SkxGridFooter;
}

bool TkxGridShowFooter::CalcDown() {
  TkxGridOperationHelper* helper = GetOperationHelper();
  return helper && helper->FooterVisible();
}

void TkxGridShowFooter::Execute(TObject*) {
  if (TkxGridOperationHelper* helper = GetOperationHelper())
    helper->SetFooterVisible(!helper->FooterVisible());
}

TkxGridShowGroupFooter::TkxGridShowGroupFooter(TMenuItem* AMenuItem)
    : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, false, false, TNotifyEvent(this, &TkxGridShowGroupFooter::Execute));
  CaptionString = &SkxGridGroupFooters;
}

bool TkxGridShowGroupFooter::CalcDown() {
  TkxGridTableView* view = GetTableView();
  return view && view->GetOptionsView()->GroupFooters() != gfInvisible;
}

// Asks CalcDown and not GetDown, so a check mark forced through DownState does not change which
// way the toggle goes.
void TkxGridShowGroupFooter::Execute(TObject*) {
  if (TkxGridTableView* view = GetTableView())
    view->GetOptionsView()->SetGroupFooters(CalcDown() ? gfInvisible : gfVisibleWhenExpanded);
}

TkxGridRemoveColumn::TkxGridRemoveColumn(TMenuItem* AMenuItem)
    : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, true, false, TNotifyEvent(this, &TkxGridRemoveColumn::Execute));
  CaptionString = &SkxGridRemoveColumn;
}

// Keeps the last visible column from being removed: with two visible columns the item is enabled,
// with one it is not.
bool TkxGridRemoveColumn::CalcEnabled() {
  TkxGridTableView* view = GetTableView();
  return view && view->GetVisibleColumnCount() > 1;
}

// Removing only hides the column; the column object stays in the view.
void TkxGridRemoveColumn::Execute(TObject*) {
  if (TkxGridColumn* column = GetHitColumn()) column->SetVisible(false);
}

TkxGridFieldChooser::TkxGridFieldChooser(TMenuItem* AMenuItem)
    : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, false, false, TNotifyEvent(this, &TkxGridFieldChooser::Execute));
  CaptionString = &SkxGridFieldChooser;
}

bool TkxGridFieldChooser::CalcDown() {
  TkxGridOperationHelper* helper = GetOperationHelper();
  return helper && helper->ColumnsCustomizing();
}

void TkxGridFieldChooser::Execute(TObject*) {
  if (TkxGridOperationHelper* helper = GetOperationHelper())
    helper->SetColumnsCustomizing(!helper->ColumnsCustomizing());
}

// The nil handler makes this a pure parent item. TkxGridAlign names this class as its sub-menu
// class, which is how the three alignment items find their place.
TkxGridAlignmentSubMenu::TkxGridAlignmentSubMenu(TMenuItem* AMenuItem)
    : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, true, true, nullptr);
  CaptionString = &SkxGridAlignmentSubMenu;
}

TkxGridAlign::TkxGridAlign(TMenuItem* AMenuItem) : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, false, false, TNotifyEvent(this, &TkxGridAlign::Execute));
}

bool TkxGridAlign::CalcDown() {
  TkxGridColumn* column = GetHitColumn();
  TkxCustomEditProperties* properties = column ? column->GetProperties() : nullptr;
  return properties && properties->Alignment()->Horz() == static_cast<TAlignment>(Kind);
}

bool TkxGridAlign::CalcEnabled() { return ColumnSupports(GetHitColumn(), esoHorzAlignment); }

// A column without properties of its own first gets mask edit properties, so that there is an
// object to hold the alignment. GetProperties has to come after this step to see them.
void TkxGridAlign::Execute(TObject*) {
  TkxGridColumn* column = GetHitColumn();
  if (!column) return;
  if (!column->Properties()) column->SetPropertiesClass(&TkxMaskEditProperties::StaticClass());
  if (TkxCustomEditProperties* properties = column->GetProperties())
    properties->Alignment()->SetHorz(static_cast<TAlignment>(Kind));
}

TkxGridAlignLeft::TkxGridAlignLeft(TMenuItem* AMenuItem) : TkxGridAlign(AMenuItem) {
  Kind = taLeftJustify;
  CaptionString = &SkxGridAlignLeft;
}

TkxGridAlignRight::TkxGridAlignRight(TMenuItem* AMenuItem) : TkxGridAlign(AMenuItem) {
  Kind = taRightJustify;
  CaptionString = &SkxGridAlignRight;
}

TkxGridAlignCenter::TkxGridAlignCenter(TMenuItem* AMenuItem) : TkxGridAlign(AMenuItem) {
  Kind = taCenter;
  CaptionString = &SkxGridAlignCenter;
}

TkxGridBestFit::TkxGridBestFit(TMenuItem* AMenuItem) : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, false, false, TNotifyEvent(this, &TkxGridBestFit::Execute));
  CaptionString = &SkxGridBestFit;
}

void TkxGridBestFit::Execute(TObject*) {
  if (TkxGridColumn* column = GetHitColumn()) column->ApplyBestFit();
}

TkxGridBestFitAllColumns::TkxGridBestFitAllColumns(TMenuItem* AMenuItem)
    : TkxGridHeaderPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, true, false, TNotifyEvent(this, &TkxGridBestFitAllColumns::Execute));
  CaptionString = &SkxGridBestFitAllColumns;
}

// Fits the visible columns within one update of the view; hidden columns are passed over. The
// update is also closed when a column raises.
void TkxGridBestFitAllColumns::Execute(TObject*) {
  TkxGridTableView* view = GetTableView();
  if (!view) return;
  view->BeginUpdate();
  try {
    for (int i = 0; i < view->GetColumnCount(); ++i)
      if (view->GetColumn(i)->Visible()) view->GetColumn(i)->ApplyBestFit();
  } catch (...) {
    view->EndUpdate();
    throw;
  }
  view->EndUpdate();
}

// ---------------------------------------------------------------------------
// Footer operations

namespace {

// The column's own properties class decides when there is one; the repository item is consulted
// only without it. AColumn must not be nil.
bool IsLookupColumn(TkxGridColumn* AColumn) {
  const TClass lookup = &TkxCustomLookupEditProperties::StaticClass();
  if (AColumn->PropertiesClass()) return AColumn->PropertiesClass()->InheritsFrom(lookup);
  TkxEditRepositoryItem* item = AColumn->RepositoryItem();
  return item && item->Properties() && item->Properties()->InheritsFrom(lookup);
}

}  // namespace

// Only the skNone item begins a group, which puts a separator between it and the kinds registered
// before it.
TkxGridFooterMenuItem::TkxGridFooterMenuItem(TMenuItem* AMenuItem, TkxSummaryKind AKind,
                                             const TResStringRec* ACaption)
    : TkxGridFooterPopupMenuOperation(AMenuItem) {
  Initialize(AMenuItem, AKind == skNone, false,
             TNotifyEvent(this, &TkxGridFooterMenuItem::Execute));
  Kind = AKind;
  CaptionString = ACaption;
}

TkxGridNoneMenuItem::TkxGridNoneMenuItem(TMenuItem* AMenuItem)
    : TkxGridFooterMenuItem(AMenuItem, skNone, &SkxGridNoneMenuItem) {}

// Goes from the footer cell to the level of its footer, from there to the grouped column, and then
// looks for a summary group with a link to that column.
TkxDataSummaryItems* TkxGridFooterMenuItem::FindGroupSummaryItems() const {
  TkxGridPopupMenu* popup = GetGridPopupMenu();
  TkxGridTableView* view = GetTableView();
  auto* cell = popup && popup->HitTest()
                   ? dynamic_cast<TkxGridRowFooterCellViewInfo*>(popup->HitTest()->ViewInfo)
                   : nullptr;
  TkxCustomDataController* controller = view ? view->DataController() : nullptr;
  if (!cell || !controller) return nullptr;
  const int itemIndex =
      controller->Groups()->GetGroupingItemIndex(cell->Footer()->GetSummaryLevel());
  // The index is used to address a column, so anything outside 0 to the column count less one ends
  // the search with nil.
  if (itemIndex < 0 || itemIndex >= view->GetColumnCount()) return nullptr;
  TkxGridColumn* column = view->GetColumn(itemIndex);
  TkxDataSummaryItems* found = nullptr;
  TkxDataSummaryGroups* groups = controller->Summary()->SummaryGroups();
  for (int i = 0; i < groups->Count(); ++i) {
    TkxDataSummaryGroup* group = groups->Items(i);
    for (int j = 0; j < group->Links()->Count(); ++j) {
      auto* link = dynamic_cast<TkxGridTableSummaryGroupItemLink*>(group->Links()->Items(j));
      if (link && link->Column() == column) {
        found = group->SummaryItems();
        // Leaves only the inner loop. The search goes on with the next group, and a later match
        // replaces this one: if groups 0 and 2 both link the column, the items of group 2 are
        // returned.
        break;
      }
    }
  }
  return found;
}

// CalcDown and Execute both use this lookup, so the check mark and the change concern the same
// list of summary items.
TkxDataSummaryItems* TkxGridFooterMenuItem::GetSummaryItems() const {
  TkxGridPopupMenu* popup = GetGridPopupMenu();
  TkxGridTableView* view = GetTableView();
  if (!popup || !view || !view->DataController()) return nullptr;
  TkxDataSummary* summary = view->DataController()->Summary();
  if (popup->HitType() == gvhtFooterCell) return summary->FooterSummaryItems();
  if (popup->HitType() != gvhtGroupFooterCell) return nullptr;
  TkxDataSummaryItems* items = FindGroupSummaryItems();
  return items ? items : summary->DefaultGroupSummaryItems();
}

// Keeps "nothing linked to the column" apart from "linked, but of another kind". With no linked
// item only None is checked; with a single skSum item in the footer, Sum is checked and None is
// not.
bool TkxGridFooterMenuItem::CalcDown() {
  TkxGridColumn* column = GetHitColumn();
  TkxDataSummaryItems* items = GetSummaryItems();
  if (!column || !items) return false;
  bool any = false;
  bool down = false;
  for (int i = 0; i < items->Count(); ++i) {
    TkxDataSummaryItem* item = items->Items(i);
    if (item->GetItemLink() != column) continue;
    any = true;
    down = item->Kind() == Kind && item->Position() == spFooter;
  }
  return any ? down : Kind == skNone;
}

bool TkxGridFooterMenuItem::CalcEnabled() {
  // Counting and removing work for values of any type, so these two are enabled before the column
  // is even looked at.
  if (Kind == skCount || Kind == skNone) return true;
  TkxGridColumn* column = GetHitColumn();
  if (!column || IsLookupColumn(column)) return false;
  TkxValueTypeClass valueType = column->DataBinding()->ValueTypeClass();
  // A column without a value type becomes varEmpty and ends in the default case, disabled.
  const TVarType type = valueType ? valueType->VariantType() : varEmpty;
  switch (type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varByte:
      return true;
    // Dates can be compared but not summed or averaged, so only the minimum and maximum are
    // offered.
    case varDate:
      return Kind == skMin || Kind == skMax;
    default:
      return false;
  }
}

// Sets or removes the footer summary of the column clicked. An existing footer item is reused, so
// going from Sum to Max changes that item and does not add a second one.
void TkxGridFooterMenuItem::Execute(TObject*) {
  TkxGridColumn* column = GetHitColumn();
  TkxDataSummaryItems* items = GetSummaryItems();
  if (!column || !items) return;
  TkxDataSummary* summary = items->Summary();
  summary->BeginUpdate();
  try {
    TkxDataSummaryItem* item = nullptr;
    for (int i = 0; i < items->Count() && !item; ++i)
      if (items->Items(i)->GetItemLink() == column && items->Items(i)->Position() == spFooter)
        item = items->Items(i);
    if (Kind != skNone) {
      if (!item) item = items->Add();
      item->SetItemLink(column);
      item->SetFormat(AnsiString());
      item->SetKind(static_cast<TkxSummaryKind>(Kind));
      item->SetPosition(spFooter);
      // Params is nil when Execute is called other than through MenuItemClick, hence the test.
      // Choosing None reports no item here, since the item is freed.
      if (Params) Params->Add(item);
    } else if (item) {
      item->Free();
    }
  } catch (...) {
    summary->EndUpdate();
    throw;
  }
  summary->EndUpdate();
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeGridStdPopupMenu() {
  using R = TkxGridPopupMenuOperations;
  // A second call does nothing. The test is for any entry at all, so an operation registered
  // before this call would keep the built-in ones and both menu classes out.
  if (!R::Entries().empty()) return;
  R::RegisterOperation(&TkxGridSortColumnAsc::StaticClass(), "HDRIMG1");
  R::RegisterOperation(&TkxGridSortColumnDesc::StaticClass(), "HDRIMG2");
  R::RegisterOperation(&TkxGridClearSorting::StaticClass());
  R::RegisterOperation(&TkxGridGroupByThisField::StaticClass(), "HDRIMG3");
  R::RegisterOperation(&TkxGridGroupByBox::StaticClass(), "HDRIMG7");
  R::RegisterOperation(&TkxGridShowFooter::StaticClass(), "HDRIMG10");
  R::RegisterOperation(&TkxGridShowGroupFooter::StaticClass(), "HDRIMG11");
  R::RegisterOperation(&TkxGridRemoveColumn::StaticClass());
  R::RegisterOperation(&TkxGridFieldChooser::StaticClass(), "HDRIMG8");
  // Must stay ahead of the three alignment operations: CreateMenuItems places them only under an
  // item that is already there.
  R::RegisterOperation(&TkxGridAlignmentSubMenu::StaticClass());
  R::RegisterOperation(&TkxGridAlignLeft::StaticClass(), "HDRIMG4");
  R::RegisterOperation(&TkxGridAlignRight::StaticClass(), "HDRIMG5");
  R::RegisterOperation(&TkxGridAlignCenter::StaticClass(), "HDRIMG6");
  R::RegisterOperation(&TkxGridBestFit::StaticClass(), "HDRIMG9");
  R::RegisterOperation(&TkxGridBestFitAllColumns::StaticClass());
  R::RegisterOperation(&TkxGridSumMenuItem::StaticClass(), "FTRIMG1");
  R::RegisterOperation(&TkxGridMinMenuItem::StaticClass(), "FTRIMG2");
  R::RegisterOperation(&TkxGridMaxMenuItem::StaticClass(), "FTRIMG3");
  R::RegisterOperation(&TkxGridCountMenuItem::StaticClass(), "FTRIMG4");
  R::RegisterOperation(&TkxGridAvgMenuItem::StaticClass(), "FTRIMG5");
  R::RegisterOperation(&TkxGridNoneMenuItem::StaticClass());
  // One menu class serves both footer hit types below; TkxGridFooterMenuItem tells them apart by
  // the component's hit type.
  RegisterGridPopupMenuClass(&TkxGridStdHeaderMenu::StaticClass(),
                             TkxGridViewHitTypes{gvhtColumnHeader},
                             &TkxGridTableView::StaticClass());
  RegisterGridPopupMenuClass(&TkxGridStdFooterMenu::StaticClass(),
                             TkxGridViewHitTypes{gvhtFooterCell, gvhtGroupFooterCell},
                             &TkxGridTableView::StaticClass());
}

// Both pointers go back to nil, so a later start-up finds an empty registry and fills it again.
void FinalizeGridStdPopupMenu() {
  delete operationEntries;
  operationEntries = nullptr;
  if (glyphs) glyphs->Free();
  glyphs = nullptr;
}

// Each class the header declares with a KL_CLASS macro has its line here. A new operation needs
// one as well, besides its registration above.
KL_CLASS_IMPL(TkxGridPopupMenuOperation)
KL_CLASS_IMPL(TkxGridTablePopupMenuOperation)
KL_CLASS_IMPL(TStdGridPopupMenu)
KL_CLASS_IMPL(TkxGridStdHeaderMenu)
KL_CLASS_IMPL(TkxGridStdFooterMenu)
KL_CLASS_IMPL(TkxGridHeaderPopupMenuOperation)
KL_CLASS_IMPL(TkxGridSortingMenuOperation)
KL_CLASS_IMPL(TkxGridSortColumn)
KL_CLASS_IMPL(TkxGridSortColumnAsc)
KL_CLASS_IMPL(TkxGridSortColumnDesc)
KL_CLASS_IMPL(TkxGridClearSorting)
KL_CLASS_IMPL(TkxGridGroupByThisField)
KL_CLASS_IMPL(TkxGridGroupByBox)
KL_CLASS_IMPL(TkxGridShowFooter)
KL_CLASS_IMPL(TkxGridShowGroupFooter)
KL_CLASS_IMPL(TkxGridRemoveColumn)
KL_CLASS_IMPL(TkxGridFieldChooser)
KL_CLASS_IMPL(TkxGridAlignmentSubMenu)
KL_CLASS_IMPL(TkxGridAlign)
KL_CLASS_IMPL(TkxGridAlignLeft)
KL_CLASS_IMPL(TkxGridAlignRight)
KL_CLASS_IMPL(TkxGridAlignCenter)
KL_CLASS_IMPL(TkxGridBestFit)
KL_CLASS_IMPL(TkxGridBestFitAllColumns)
KL_CLASS_IMPL(TkxGridFooterPopupMenuOperation)
KL_CLASS_IMPL(TkxGridFooterMenuItem)
KL_CLASS_IMPL(TkxGridSumMenuItem)
KL_CLASS_IMPL(TkxGridMinMenuItem)
KL_CLASS_IMPL(TkxGridMaxMenuItem)
KL_CLASS_IMPL(TkxGridCountMenuItem)
KL_CLASS_IMPL(TkxGridAvgMenuItem)
KL_CLASS_IMPL(TkxGridNoneMenuItem)
