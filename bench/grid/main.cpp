// A table view of six text columns over 100,000 rows on a 1024 x 768 grid of
// a shown form. Texts of 8 to 24 letters come from a random generator of a
// fixed seed; the third column holds 50 distinct values. Timed: loading the
// rows (filling the view's data until its first complete layout), sorting by
// the first column, grouping by the column of 50 values with every group
// expanded, and paging from the top to the end with the controller's Page
// Down, each page laid out and painted with the grid's PaintTo into a
// 1024 x 768 32-bit memory bitmap. The last line is the average milliseconds
// per page (moving, laying out and painting one page).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchControlUnits.h"
#include "BenchGridPaging.h"
#include "BenchMain.h"
#include "ClassRegistry.h"
#include "Forms.h"
#include "Math.h"
#include "ResStrings.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxEditDrawUtils.h"
#include "kxFilterValueContainer.h"
#include "kxGrid.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxPopupWindow.h"
#include "kxStyles.h"
#include "kxTextEditProperties.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"
#include "kxValueTypes.h"
#include "kxVariants.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 6;
constexpr int kGroupColumn = 2;
constexpr int kGroupValues = 50;
constexpr int kWidth = TBenchPageBitmap::kWidth;
constexpr int kHeight = TBenchPageBitmap::kHeight;

AnsiString RandomText(TRandom& ARandom) {
  const int length = 8 + ARandom.Random(17);
  AnsiString text;
  for (int i = 0; i < length; ++i) text += static_cast<char>('a' + ARandom.Random(26));
  return text;
}

// The rows' texts, column by column; the group column repeats 50 texts.
std::vector<std::vector<AnsiString>> MakeTexts() {
  TRandom random(158);
  std::vector<AnsiString> groupValues(kGroupValues);
  for (AnsiString& value : groupValues) value = RandomText(random);
  std::vector<std::vector<AnsiString>> texts(kColumns, std::vector<AnsiString>(kRows));
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      texts[c][r] =
          c == kGroupColumn ? groupValues[random.Random(kGroupValues)] : RandomText(random);
  return texts;
}

// The view and its columns on AGrid; the data source of the benchmark.
TkxGridTableView* MakeView(TkxGrid* AGrid) {
  auto* view =
      static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(AGrid));
  AGrid->RootLevel()->Add(AGrid->Owner())->SetGridView(view);
  view->GetOptionsView()->SetDataRowHeight(18);
  for (int c = 0; c < kColumns; ++c) {
    TkxGridColumn* column = view->CreateColumn();
    column->SetCaption("Column " + std::to_string(c + 1));
    column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    column->SetWidth(160);
  }
  return view;
}

// Fills the view's rows; returns when the view is laid out. The update
// bracket makes the 600,000 values one change: unlocked, every value would
// rebuild the rows.
void Load(TkxGridTableView* AView, const std::vector<std::vector<AnsiString>>& ATexts) {
  TkxGridDataController* dc = AView->GetDataController();
  dc->BeginUpdate();
  dc->SetRecordCount(kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) dc->SetValue(r, c, Variant(ATexts[c][r]));
  dc->EndUpdate();
}

// Each figure is printed as soon as it is measured.
void Report(const char* AFormat, double AMilliseconds) {
  std::printf(AFormat, AMilliseconds);
  std::fflush(stdout);
}

int Run() {
  const std::vector<std::vector<AnsiString>> texts = MakeTexts();
  TForm* form = Create<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, kWidth, kHeight);
  TkxGrid* grid = Create<TkxGrid>(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, kWidth, kHeight);
  TkxGridTableView* view = MakeView(grid);
  form->Show();

  double start = BenchSeconds();
  Load(view, texts);
  Report("load (filling the data controller to the first layout): %.1f ms\n",
         (BenchSeconds() - start) * 1000);
  auto* info = static_cast<TkxGridTableViewInfo*>(view->ViewInfo());
  std::printf("rows: %d, rows on the first page: %d\n", kRows,
              info->RowsViewInfo() ? info->RowsViewInfo()->VisibleCount : 0);

  start = BenchSeconds();
  view->GetColumn(0)->SetSortOrder(soAscending);
  Report("sort by one column: %.1f ms\n", (BenchSeconds() - start) * 1000);

  start = BenchSeconds();
  view->GetColumn(kGroupColumn)->SetGroupIndex(0);
  view->GetDataController()->FullExpand();
  std::printf("group by the column of %d values, every group expanded (%d rows shown): ",
              kGroupValues, view->GetDataController()->GetRowCount());
  Report("%.1f ms\n", (BenchSeconds() - start) * 1000);

  const TBenchPaging paging = PageThrough(grid, view);
  form->Free();

  std::printf("paging: %d pages in %.1f ms\n", paging.pages, paging.seconds * 1000);
  if (paging.pages == 0) {
    std::printf("no page was turned\n");
    return 1;
  }
  std::printf("average per page (Page Down, layout, paint): %.3f ms\n",
              paging.seconds * 1000 / paging.pages);
  return 0;
}

}  // namespace

int main() {
  return RunBenchmark(BenchControlUnits({kxEditDrawUtilsUnit, kxGridUnit, kxGridTableViewUnit,
                                         kxFilterValueContainerUnit}),
                      Run);
}
