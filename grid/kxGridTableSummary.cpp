// The table view's summary items and group links in the stored layout: their
// published properties, and "Column" kept as the column's name.
#include "kxGridTableView.h"

namespace {

const char kColumnName[] = "Column";

// The published names; "Column" among them, last, whatever the table's order.
void AddStoredNames(TObject* AObject, TStrings* AProperties) {
  for (PPropInfo p : GetPropList(AObject))
    if (p->PropType()->Kind != tkMethod && AnsiString(p->Name) != kColumnName)
      AProperties->Add(p->Name);
  AProperties->Add(kColumnName);
}

TkxCustomGridTableView* ViewOf(TkxCustomDataController* AController) {
  auto* dc = dynamic_cast<TkxGridDataController*>(AController);
  return dc ? dc->GridView() : nullptr;
}

// The item of the view with that name; nil for a name no item has.
TkxGridColumn* FindColumn(TkxCustomGridTableView* AView, const AnsiString& AName) {
  if (!AView || AName.empty()) return nullptr;
  for (int i = 0; i < AView->GetItemCount(); ++i)
    if (SameText(AView->GetItem(i)->Name(), AName))
      return dynamic_cast<TkxGridColumn*>(AView->GetItem(i));
  return nullptr;
}

void GetColumnValue(TkxGridColumn* AColumn, const AnsiString& AName, Variant& AValue) {
  if (AName == kColumnName) AValue = Variant(AColumn ? AColumn->Name() : AnsiString());
}

}  // namespace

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
  AddStoredNames(this, AProperties);
  return true;
}

void TkxGridTableSummaryItem::GetPropertyValue(const AnsiString& Name, Variant& Value) {
  GetColumnValue(Column(), Name, Value);
}

void TkxGridTableSummaryItem::SetPropertyValue(const AnsiString& Name, const Variant& Value) {
  if (Name == kColumnName) SetColumn(FindColumn(ViewOf(GetDataController()), VarToStr(Value)));
}

bool TkxGridTableSummaryGroupItemLink::GetProperties(TStrings* AProperties) {
  AddStoredNames(this, AProperties);
  return true;
}

void TkxGridTableSummaryGroupItemLink::GetPropertyValue(const AnsiString& Name, Variant& Value) {
  GetColumnValue(Column(), Name, Value);
}

void TkxGridTableSummaryGroupItemLink::SetPropertyValue(const AnsiString& Name,
                                                        const Variant& Value) {
  if (Name == kColumnName) SetColumn(FindColumn(ViewOf(GetDataController()), VarToStr(Value)));
}
