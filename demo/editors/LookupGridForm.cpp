/*
 * Fills a lookup grid of three columns with ten records kept in its data controller. Columns,
 * value types, record count, values and sort order are all set between BeginUpdate and EndUpdate,
 * and the focused row is chosen and selected afterwards.
 */
#include "DemoForms.h"
#include "kxLookupGrid.h"

TLookupGridForm::TLookupGridForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(100, 100, 360, 240);
  SetColor(clBtnFace);

  auto* grid = Create<TkxLookupGrid>(this);
  grid->SetParent(this);
  grid->SetBounds(12, 12, 320, 180);
  grid->LookAndFeel()->SetNativeStyle(false);
  grid->BeginUpdate();
  for (const char* caption : {"Title", "User name", "Folder"})
    grid->Columns()->Add()->SetCaption(caption);
  TkxCustomDataController* dc = grid->DataController();
  for (int i = 0; i < 3; ++i) dc->ChangeValueTypeClass(i, &TkxStringValueType::StaticClass());
  const char* const rows[][3] = {
      {"Mail", "anna", "Personal"},        {"Bank", "a.smith", "Finance"},
      {"Router", "admin", "Home"},         {"Forum", "quietfox", "Personal"},
      {"Work VPN", "asmith", "Work"},      {"Wiki", "anna.s", "Work"},
      {"Insurance", "42-7731", "Finance"}, {"Shop", "anna", "Personal"},
      {"Cloud storage", "anna", "Home"},   {"Tax office", "AS1977", "Finance"},
  };
  // The count comes before the values, which are addressed by record index 0 to 9; it must match
  // the number of rows in the table.
  dc->SetRecordCount(10);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 3; ++c) dc->SetValue(r, c, AnsiString(rows[r][c]));
  // Column 1 is "User name", so the sort does not follow the titles.
  grid->Columns()->Items(1)->SetSortOrder(soAscending);
  grid->EndUpdate();
  dc->ChangeFocusedRowIndex(2);
  dc->SetFocusedRowSelected(true);
}
