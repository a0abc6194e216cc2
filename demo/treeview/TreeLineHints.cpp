/*
 * Shows a two-column tree in which one entry is wider than its column, and brings up the line hint
 * with that entry's whole text. The constructor fills the tree and prepares a stopped timer,
 * DoShow starts it, and PointerRests runs once 300 ms later. The mouse itself is not moved: the
 * view is handed a point as if the pointer were there.
 */
#include "DemoForms.h"
#include "KlTreeControl.h"

using namespace kl;

TTreeLineHintsForm::TTreeLineHintsForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(60, 100, 420, 220);
  SetColor(clBtnFace);
  tree_ = Create<TKlTree>(this);
  tree_->SetParent(this);
  tree_->SetUseXPThemes(false);
  tree_->SetBounds(10, 10, 390, 160);
  tree_->SetShowButtons(false);
  tree_->SetShowLines(false);
  tree_->SetShowImages(false);
  tree_->SetUseSystemHintColors(true);
  tree_->SetUpdating(true);
  const struct {
    const wchar_t* caption;
    int width;
  } columns[] = {{L"Entry", 110}, {L"User", 200}};
  for (const auto& c : columns) {
    TKlHeaderSection* section = tree_->HeaderSections()->AddSection();
    section->SetText(c.caption);
    section->SetWidth(c.width);
  }
  tree_->SetShowColumns(true);
  tree_->SetVerticalLines(true);
  const struct {
    const wchar_t* entry;
    const wchar_t* user;
  } rows[] = {
      {L"Mail", L"anna@example.org"},
      {L"Online banking of the savings account", L"anna.k"},
      {L"Library", L"reader 4711"},
      {L"Router", L"admin"},
  };
  for (const auto& r : rows) {
    TKlTreeItem* item = tree_->Items()->AddChild(nullptr, r.entry);
    // The entry's own text fills the main column, so the first added text belongs to the second
    // column, "User".
    item->ColumnText()->Add(r.user);
  }
  tree_->SetUpdating(false);
  restTimer_ = Create<TTimer>(this);
  restTimer_->SetEnabled(false);
  restTimer_->SetInterval(300);
  restTimer_->OnTimer = TNotifyEvent(this, &TTreeLineHintsForm::PointerRests);
}

void TTreeLineHintsForm::DoShow() {
  TForm::DoShow();
  restTimer_->SetEnabled(true);
}

// The pointer rests over the long entry: its hint shows over the text, as
// the line-hint timer would show it.
void TTreeLineHintsForm::PointerRests(TObject*) {
  // Makes the timer fire once per showing; it would otherwise repeat every 300 ms.
  restTimer_->SetEnabled(false);
  TKlTreeView* view = tree_->View();
  view->Update();  // the rows are painted: the items know where their texts lie
  // Row 1 is the long entry, counted from 0. Half a line below its top is the middle of the row,
  // and x = 40 falls inside the 110 pixel wide first column.
  int y = view->GetItemRect(1).Top + tree_->LineHeight() / 2;
  // The view's remembered hint point and the point passed to TryShowLineHint are kept the same.
  view->FHintCoord = TPoint(40, y);
  view->TryShowLineHint(40, y);
}
