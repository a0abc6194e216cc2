/*
 * Shows a flat list of accounts in a four-column tree with striped rows, divider lines, a locked
 * first column and a column of hidden passwords. The constructor creates the columns first and
 * then one item per table row, all while the tree is in its updating state. Scrolling is left to
 * DoShow, which runs when the form is shown.
 */
#include "DemoForms.h"
#include "KlTreeControl.h"

using namespace kl;

TTreeRowsForm::TTreeRowsForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(60, 100, 480, 260);
  SetColor(clBtnFace);
  tree_ = Create<TKlTree>(this);
  TKlTree* tree = tree_;
  tree->SetParent(this);
  tree->SetUseXPThemes(false);
  tree->SetBounds(10, 10, 450, 200);
  tree->SetShowButtons(false);
  tree->SetShowLines(false);
  tree->SetShowImages(false);
  tree->SetUpdating(true);
  TKlHeaderSections* s = tree->HeaderSections();
  const struct {
    const wchar_t* caption;
    int width;
  } columns[] = {{L"Entry", 150}, {L"User", 180}, {L"Password", 110}, {L"Notes", 170}};
  for (const auto& c : columns) {
    TKlHeaderSection* section = s->AddSection();
    section->SetText(c.caption);
    section->SetWidth(c.width);
  }
  // Sections count from 0, so this is "Password"; the texts in that column are not to be readable.
  s->Item(2)->SetPassword(true);
  tree->Header()->SetLockedSection(s->Item(0));
  tree->SetShowColumns(true);
  tree->SetStripedItems(true);
  tree->SetStripedEvenColor(static_cast<TColor>(RGB(255, 255, 255)));
  tree->SetStripedOddColor(static_cast<TColor>(RGB(232, 240, 250)));
  tree->SetHorizontalLines(true);
  tree->SetVerticalLines(true);
  tree->SetHorzDivLinesColor(static_cast<TColor>(RGB(200, 200, 200)));
  tree->SetVertDivLinesColor(static_cast<TColor>(RGB(200, 200, 200)));
  const struct {
    const wchar_t* entry;
    const wchar_t* user;
    const wchar_t* notes;
  } rows[] = {
      {L"Mail", L"anna@example.org", L"personal"},
      {L"<html><b>Bank</b> <font color=red>main</font>", L"anna.k", L"HTML caption"},
      {L"Library", L"reader 4711", L"renewals"},
      {L"Router", L"admin", L"selected row"},
      {L"Forum", L"anna_k", L"old account"},
      {L"Shop", L"anna@example.org", L"two factor"},
      {L"Cloud", L"anna", L"photos"},
  };
  int n = 0;
  for (const auto& r : rows) {
    TKlTreeItem* item = tree->Items()->AddChild(nullptr, r.entry);
    // The entry itself fills the main column, and the added texts go to the following ones in
    // order: user, password, notes. The middle one cannot be left out, or the notes would land in
    // the password column.
    item->ColumnText()->Add(r.user);
    item->ColumnText()->Add(L"not shown");
    item->ColumnText()->Add(r.notes);
    // Row 1 is the entry written with tags; the flag has its caption drawn as HTML.
    if (n == 1) item->SetIsHTML(true);
    // Row 3 is "Router", whose note says that it is the selected one.
    if (n == 3) item->SetSelected(true);
    ++n;
  }
  tree->SetUpdating(false);
}

// The columns scroll once the tree has its window and knows their width.
void TTreeRowsForm::DoShow() {
  TForm::DoShow();
  // The columns are 610 pixels wide together and the tree only 450, so there is room to scroll. At
  // 60 the "User" column moves from 150 to 90, and its first 60 pixels lie under the locked
  // column.
  tree_->SetLeftPosition(60);
}
