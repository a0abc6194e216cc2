// The table view painted end to end: two top levels on tabs at the top; the
// first a table view of six columns over 200 rows, grouped by one column,
// with a footer of summaries, the indicator, the filter bar of an active
// filter and the navigator; the second a small table view.
#include "DemoLauncher.h"
#include "kxDataFilterCriteria.h"
#include "kxDataSummary.h"
#include "kxGrid.h"
#include "kxGridTableView.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"
#include "kxVariants.h"

namespace {

// Each call appends one level to the grid's root, so the order of calls is the order of the tabs:
// "Accounts" becomes level 0 and "Notes" level 1. AOwner owns the level, while the view is created
// for the grid.
TkxGridTableView* AddTableView(TkxGrid* AGrid, TComponent* AOwner, const char* ACaption) {
  auto* view =
      static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(AGrid));
  TkxGridLevel* level = AGrid->RootLevel()->Add(AOwner);
  level->SetCaption(ACaption);
  level->SetGridView(view);
  view->GetOptionsView()->SetDataRowHeight(19);
  return view;
}

// Columns are numbered in the order of these calls, and SetValue uses the same numbers. Every
// column holds strings, including those that show numbers or dates.
TkxGridColumn* AddColumn(TkxGridTableView* AView, const char* ACaption, int AWidth) {
  TkxGridColumn* column = AView->CreateColumn();
  column->SetCaption(ACaption);
  column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
  column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
  column->SetWidth(AWidth);
  return column;
}

// The cast is needed because Add returns a more general item type, and the column link is set
// through the grid's own.
void AddFooterSummary(TkxGridTableView* AView, TkxGridColumn* AColumn, TkxSummaryKind AKind) {
  auto* item = static_cast<TkxGridTableSummaryItem*>(
      AView->DataController()->Summary()->FooterSummaryItems()->Add());
  item->SetColumn(AColumn);
  item->SetKind(AKind);
}

class TTableViewForm : public TForm {
  KL_CLASS(TTableViewForm, TForm)
 public:
  explicit TTableViewForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(60, 60, 760, 560);
    SetColor(clBtnFace);
    TkxGrid* grid = Create<TkxGrid>(this);
    grid->SetName("Grid");
    grid->SetParent(this);
    grid->SetBounds(8, 8, 728, 504);
    grid->RootLevelOptions()->SetDetailTabsPosition(dtpTop);

    TkxGridTableView* accounts = AddTableView(grid, this, "Accounts");
    const char* captions[] = {"Group", "Account", "User name", "Url", "Strength", "Expires"};
    const int widths[] = {90, 140, 110, 160, 70, 100};
    std::vector<TkxGridColumn*> columns;
    // Keeps columns[c] in step with data column c, which the summaries, the grouping and the
    // filter below rely on.
    for (int c = 0; c < 6; ++c) columns.push_back(AddColumn(accounts, captions[c], widths[c]));
    const char* groups[] = {"Banking", "Mail", "Shopping", "Work"};
    const char* sites[] = {"bank", "mail", "shop", "office", "forum", "cloud", "news"};
    TkxCustomDataController* dc = accounts->DataController();
    // Brackets the 1,200 SetValue calls as one update; EndUpdate must follow before the grouping
    // and filtering below.
    dc->BeginUpdate();
    dc->SetRecordCount(200);
    for (int r = 0; r < 200; ++r) {
      const std::string site = sites[r % 7];
      // Gives runs of three records: 0 to 2 are "Banking", 3 to 5 "Mail", and 12 starts "Banking"
      // again. Each group's records are therefore scattered until the grouping gathers them.
      dc->SetValue(r, 0, Variant(AnsiString(groups[(r / 3) % 4])));
      dc->SetValue(r, 1, Variant(AnsiString(site + " account " + std::to_string(r + 1))));
      // "user0" falls on records 0, 23 and so on up to 184, nine in all, so the filter below
      // leaves 191 of the 200.
      dc->SetValue(r, 2, Variant(AnsiString("user" + std::to_string(r % 23))));
      dc->SetValue(r, 3, Variant(AnsiString("https://" + site + ".example.org")));
      // Values run from 20 to 99: record 1 gives 57, record 2 gives 94 and record 3 gives 51. All
      // have two digits, so their order as text is also their order as numbers.
      dc->SetValue(r, 4, Variant(AnsiString(std::to_string(20 + (r * 37) % 80))));
      // Days stop at 28, so each date exists in any month. Nothing is padded: record 0 gives
      // "2027-1-1" and record 199 gives "2027-8-4".
      dc->SetValue(r, 5, Variant(AnsiString("2027-" + std::to_string(1 + r % 12) + "-" +
                                            std::to_string(1 + r % 28))));
    }
    dc->EndUpdate();
    columns[0]->SetGroupIndex(0);
    TkxGridTableOptionsView* options = accounts->GetOptionsView();
    options->SetFooter(true);
    options->SetIndicator(true);
    options->SetNavigator(true);
    AddFooterSummary(accounts, columns[1], skCount);
    AddFooterSummary(accounts, columns[4], skMax);
    // The filter bar shows an active filter.
    accounts->GetColumn(2)->DataBinding()->AddFilterItem(dc->Filter()->Root(), foNotEqual,
                                                         AnsiString("user0"), "user0", false);
    dc->Filter()->SetActive(true);
    // Comes after the grouping and the filter, so that it expands the groups these produce.
    dc->FullExpand();

    TkxGridTableView* notes = AddTableView(grid, this, "Notes");
    AddColumn(notes, "Title", 200);
    AddColumn(notes, "Text", 300);
    notes->DataController()->SetRecordCount(3);
    const char* titles[] = {"Recovery codes", "Wi-Fi", "Alarm"};
    for (int r = 0; r < 3; ++r) {
      notes->DataController()->SetValue(r, 0, Variant(AnsiString(titles[r])));
      notes->DataController()->SetValue(r, 1, Variant(AnsiString("kept in the safe")));
    }
    // Item 0 is the "Accounts" level, added first.
    grid->SetActiveLevel(grid->RootLevel()->Items(0));
  }
};

}  // namespace

TCustomForm* CreateTableViewForm() { return CreateMainForm<TTableViewForm>(); }
