// Applying a filter built in the filter builder to a table view of 100,000
// rows, against a plain loop that tests the same conditions on the same
// values held in vectors. The filter: text like '%ab%' OR (integer between
// 100 and 300 AND date in a list of three dates). Both are run five times and
// the best time taken; the two counts of matching rows must agree. The last
// line is the ratio (filter / plain loop).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchControlUnits.h"
#include "BenchMain.h"
#include "ClassRegistry.h"
#include "Forms.h"
#include "Math.h"
#include "ResStrings.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxDataFilterCriteria.h"
#include "kxFilterControl.h"
#include "kxFilterValueContainer.h"
#include "kxGrid.h"
#include "kxGridTableView.h"
#include "kxLikeMatch.h"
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
constexpr int kRuns = 5;

int Run() {
  TRandom random(163);
  std::vector<std::string> texts(kRows);
  std::vector<int> numbers(kRows);
  std::vector<double> dates(kRows);
  const double firstDay = 43831;  // ten years of whole days from here
  for (int r = 0; r < kRows; ++r) {
    const int length = 8 + random.Random(17);
    for (int i = 0; i < length; ++i) texts[r] += static_cast<char>('a' + random.Random(26));
    numbers[r] = random.Random(1000);
    dates[r] = firstDay + random.Random(3653);
  }
  const double listed[3] = {firstDay + 100, firstDay + 1000, firstDay + 2000};

  TForm* form = Create<TForm>(nullptr);
  TkxGrid* grid = Create<TkxGrid>(form);
  grid->SetParent(form);
  auto* view =
      static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
  grid->RootLevel()->Add(form)->SetGridView(view);
  TkxValueTypeClass types[3] = {&TkxStringValueType::StaticClass(),
                                &TkxIntegerValueType::StaticClass(),
                                &TkxDateTimeValueType::StaticClass()};
  std::vector<TkxGridColumn*> columns;
  for (TkxValueTypeClass type : types) {
    TkxGridColumn* column = view->CreateColumn();
    column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    column->DataBinding()->SetValueTypeClass(type);
    columns.push_back(column);
  }
  columns[0]->SetCaption("Text");
  columns[1]->SetCaption("Number");
  columns[2]->SetCaption("Date");
  auto* dc = static_cast<TkxGridDataController*>(view->DataController());
  // One rebuild for the whole load: outside an update bracket every stored
  // value would refilter and relay the view.
  dc->BeginUpdate();
  dc->BeginFullUpdate();
  dc->SetRecordCount(kRows);
  for (int r = 0; r < kRows; ++r) {
    dc->SetValue(r, 0, Variant(AnsiString(texts[r])));
    dc->SetValue(r, 1, Variant(numbers[r]));
    dc->SetValue(r, 2, Variant(TDateTime(dates[r])));
  }
  dc->EndFullUpdate();
  dc->EndUpdate();

  TkxFilterControl* builder = Create<TkxFilterControl>(form);
  builder->SetParent(form);
  builder->SetLinkComponent(view);
  TkxFilterControlCriteria* c = builder->Criteria();
  c->Root()->SetBoolOperatorKind(fboOr);
  c->AddItem(nullptr, columns[0], foLike, Variant(AnsiString("%ab%")), "%ab%");
  TkxFilterCriteriaItemList* group = c->Root()->AddItemList(fboAnd);
  c->AddItem(group, columns[1], foBetween, VarBetweenArrayCreate(Variant(100), Variant(300)),
             "100;300");
  Variant list = VarListArrayCreate(Variant(TDateTime(listed[0])));
  VarListArrayAddValue(list, Variant(TDateTime(listed[1])));
  VarListArrayAddValue(list, Variant(TDateTime(listed[2])));
  c->AddItem(group, columns[2], foInList, list, "a;b;c");
  builder->BuildRows();
  view->GetCriteria()->SetActive(true);

  const AnsiString pattern = "%ab%";
  double filterBest = 1e9, loopBest = 1e9;
  int filterCount = 0, loopCount = 0;
  for (int run = 0; run < kRuns; ++run) {
    view->GetCriteria()->Clear();
    dc->GetFilteredRecordCount();
    double start = BenchSeconds();
    builder->ApplyFilter();
    filterCount = dc->GetFilteredRecordCount();
    filterBest = std::min(filterBest, BenchSeconds() - start);

    start = BenchSeconds();
    int count = 0;
    for (int r = 0; r < kRows; ++r) {
      const bool like = LikeMatch(texts[r], pattern, '%', '_');
      const bool between = numbers[r] >= 100 && numbers[r] <= 300;
      const bool inList = dates[r] == listed[0] || dates[r] == listed[1] || dates[r] == listed[2];
      if (like || (between && inList)) ++count;
    }
    loopCount = count;
    loopBest = std::min(loopBest, BenchSeconds() - start);
  }
  form->Free();
  if (filterCount != loopCount) {
    std::printf("the filter matched %d rows, the plain loop %d\n", filterCount, loopCount);
    return 1;
  }
  std::printf("rows: %d, matching: %d\n", kRows, filterCount);
  std::printf("filter (ApplyFilter until the rows are filtered): %.3f ms\n", filterBest * 1000);
  std::printf("plain loop: %.3f ms\n", loopBest * 1000);
  std::printf("ratio (filter / plain loop): %.2f\n", filterBest / loopBest);
  return 0;
}

}  // namespace

int main() {
  return RunBenchmark(
      BenchControlUnits({kxGridUnit, kxGridTableViewUnit, kxFilterValueContainerUnit}), Run);
}
