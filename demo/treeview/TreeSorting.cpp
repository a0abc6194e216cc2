/*
 * Builds a form with one tree of four columns and seven root entries, then sorts and selects in
 * code, so the result shows as soon as the form opens. Columns are made before the rows that fill
 * them; sorting follows, and the selection comes last, by item index.
 */
#include "DemoForms.h"
#include "KlTreeControl.h"

using namespace kl;

TTreeSortingForm::TTreeSortingForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(60, 100, 430, 250);
  SetColor(clBtnFace);
  TKlTree* tree = Create<TKlTree>(this);
  tree->SetParent(this);
  tree->SetUseXPThemes(false);
  tree->SetBounds(10, 10, 400, 190);
  tree->SetShowImages(false);
  tree->SetSortMode(smClick);
  // Held on while columns and rows are added, and released before the sort and the selection.
  tree->SetUpdating(true);
  TKlHeaderSections* s = tree->HeaderSections();
  const struct {
    const wchar_t* caption;
    int width;
    TKlFieldType type;
  } columns[] = {{L"Entry", 150, sftText},
                 {L"Group", 110, sftText},
                 {L"Uses", 60, sftNumber},
                 {L"Changed", 76, sftText}};
  for (const auto& c : columns) {
    TKlHeaderSection* section = s->AddSection();
    section->SetText(c.caption);
    section->SetWidth(c.width);
    section->SetFieldType(c.type);
  }
  tree->SetShowColumns(true);
  const struct {
    const wchar_t* entry;
    const wchar_t* group;
    const wchar_t* uses;
    const wchar_t* changed;
  } rows[] = {
      {L"Mail", L"Personal", L"12", L"2024"},   {L"Bank", L"Money", L"40", L"2023"},
      {L"Library", L"Personal", L"3", L"2021"}, {L"Router", L"Home", L"40", L"2020"},
      {L"Forum", L"Personal", L"7", L"2022"},   {L"Shop", L"Money", L"12", L"2024"},
      {L"Cloud", L"Home", L"25", L"2019"},
  };
  for (const auto& r : rows) {
    TKlTreeItem* item = tree->Items()->AddChild(nullptr, r.entry);
    // The entry is the item's own text and fills column 0, so the added texts start at column 1,
    // in the order of the columns.
    item->ColumnText()->Add(r.group);
    item->ColumnText()->Add(r.uses);
    item->ColumnText()->Add(r.changed);
  }
  tree->SetUpdating(false);
  // A click on "Uses" sorts by it (first click ascending, the second
  // descending); "Entry" then breaks the ties as an extra sort section.
  for (int click = 0; click < 2; ++click)
    tree->Header()->OnSectionClick(tree->Header(), s->Item(2));
  // Uses descending gives 40, 40, 25, 12, 12, 7, 3; Entry ascending then puts Bank before Router
  // and Mail before Shop.
  s->Item(0)->SetSortMode(hsmAscend);
  tree->AddSortSection(0, true);
  // Three rows selected, the last of them focused.
  tree->SetSelected(tree->Items()->GetItem(1));
  tree->SelectRange(tree->Items()->GetItem(1), tree->Items()->GetItem(3));
  tree->DoSetFocused(tree->Items()->GetItem(3), true);
  tree->Items()->GetItem(3)->SetSelected(true);
}
