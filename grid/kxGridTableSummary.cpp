// The table view's summary items and group links in the stored layout: their
// published properties, and "Column" kept as the column's name.
#include "kxGridTableView.h"

namespace {

// The one name with special treatment in both summary classes: left out of the enumeration,
// appended by hand, and matched with == when a value is read or written.
const char kColumnName[] = "Column";

TkxCustomGridTableView* ViewOf(TkxCustomDataController* AController) {
  IkxGridDataControllerOwner* owner = nullptr;
  // Nil comes back for a nil controller, for one whose owner does not offer the interface, and for
  // an owner view that is not a table view. FindColumn accepts that nil.
  if (!AController ||
      !AController->GetInterface(IkxGridDataControllerOwner::IID, reinterpret_cast<void**>(&owner)))
    return nullptr;
  return dynamic_cast<TkxCustomGridTableView*>(owner->GetOwnerView());
}

// The item of the view with that name; nil for a name no item has.
TkxGridColumn* FindColumn(TkxCustomGridTableView* AView, const AnsiString& AName) {
  // An item without a column is stored with an empty name, so an empty name has to stop here; in
  // the loop it would match the first unnamed item.
  if (!AView || AName.empty()) return nullptr;
  // The first match ends the search, whatever the case of its letters, and gives nil if that item
  // is not a TkxGridColumn.
  for (int i = 0; i < AView->GetItemCount(); ++i)
    if (SameText(AView->GetItem(i)->Name(), AName))
      return dynamic_cast<TkxGridColumn*>(AView->GetItem(i));
  return nullptr;
}

}  // namespace

// The published names; "Column" among them, last, whatever the table's order.
void GridSummaryStoredNames(TObject* AObject, TStrings* AProperties) {
  // Events are skipped, and "Column" is held back so that it goes in exactly once: a table of
  // Column, Kind and an event gives Kind, Column.
  for (PPropInfo p : GetPropList(AObject))
    if (p->PropType()->Kind != tkMethod && AnsiString(p->Name) != kColumnName)
      AProperties->Add(p->Name);
  AProperties->Add(kColumnName);
}

void GridSummaryColumnValue(TkxGridColumn* AColumn, const AnsiString& AName, Variant& AValue) {
  if (AName == kColumnName) AValue = Variant(AColumn ? AColumn->Name() : AnsiString());
}

bool GridSummaryFindColumn(TkxCustomDataController* AController, const AnsiString& AName,
                           const Variant& AValue, TkxGridColumn*& AColumn) {
  // False means the name is not handled here and AColumn is left alone. True with a nil AColumn is
  // a real answer: the callers then clear the link.
  if (AName != kColumnName) return false;
  AColumn = FindColumn(ViewOf(AController), VarToStr(AValue));
  return true;
}

const TPropTable& TkxGridTableSummaryItem::PublishedProperties() {
  using S = TkxGridTableSummaryItem;
  static constexpr TPropInfo props[] = {
      Published<&S::Column, &S::SetColumn>("Column"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TkxGridTableSummaryGroupItemLink::PublishedProperties() {
  using S = TkxGridTableSummaryGroupItemLink;
  static constexpr TPropInfo props[] = {
      Published<&S::Column, &S::SetColumn>("Column"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

bool TkxGridTableSummaryItem::GetProperties(TStrings* AProperties) {
  GridSummaryStoredNames(this, AProperties);
  return true;
}

void TkxGridTableSummaryItem::GetPropertyValue(const AnsiString& Name, Variant& Value) {
  GridSummaryColumnValue(Column(), Name, Value);
}

void TkxGridTableSummaryItem::SetPropertyValue(const AnsiString& Name, const Variant& Value) {
  TkxGridColumn* column = nullptr;
  // A stored name that no column of the view bears unlinks the item, while a property name other
  // than "Column" changes nothing.
  if (GridSummaryFindColumn(GetDataController(), Name, Value, column)) SetColumn(column);
}

bool TkxGridTableSummaryGroupItemLink::GetProperties(TStrings* AProperties) {
  GridSummaryStoredNames(this, AProperties);
  return true;
}

void TkxGridTableSummaryGroupItemLink::GetPropertyValue(const AnsiString& Name, Variant& Value) {
  GridSummaryColumnValue(Column(), Name, Value);
}

void TkxGridTableSummaryGroupItemLink::SetPropertyValue(const AnsiString& Name,
                                                        const Variant& Value) {
  TkxGridColumn* column = nullptr;
  if (GridSummaryFindColumn(GetDataController(), Name, Value, column)) SetColumn(column);
}
