// A menu as long as the longest the program could show: a menu-style view
// (a view that is no toolbar) on a window of the benchmark, listing 1,000
// menu items, some with shortcut texts. It prints the milliseconds of
// inserting the items inside one update bracket (the one layout at its end
// included) and of one layout of the whole list (the median of 20 runs) on
// the last line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BarCommon.h"
#include "BarItemKinds.h"
#include "BarView.h"
#include "Forms.h"
#include "Menus.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kItems = 1000;
constexpr int kRuns = 20;

double Ms(Clock::time_point A, Clock::time_point B) {
  return std::chrono::duration<double, std::milli>(B - A).count();
}

}  // namespace

int main() {
  InitializeForms();
  ToolbarsUnit.Initialize();
  TComponent* owner = Create<TComponent>(nullptr);
  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 300, 400);
  auto* root = Create<TBarRootItem>(owner);
  TBarView* view = Create<TBarView>(owner, nullptr, root, form, false, false, false);

  const auto start = Clock::now();
  view->BeginUpdate();
  for (int i = 0; i < kItems; ++i) {
    TBarItem* item = Create<TBarItem>(owner);
    item->SetCaption("Menu item &" + IntToStr(i));
    if (i % 5 == 0)
      item->SetShortCut(ShortCut(static_cast<WORD>('A' + i % 26), TShiftState{ssCtrl}));
    root->Add(item);
  }
  view->EndUpdate();
  const auto inserted = Clock::now();

  std::vector<double> runs;
  TPoint base, total;
  int lines = 0;
  for (int r = 0; r < kRuns; ++r) {
    const auto t0 = Clock::now();
    view->ComputeLayout(true, axHorizontal, 0, 0, 0, base, total, lines);
    runs.push_back(Ms(t0, Clock::now()));
  }
  std::sort(runs.begin(), runs.end());
  const double median = (runs[kRuns / 2 - 1] + runs[kRuns / 2]) / 2;

  std::printf("viewers: %d, content: %ld x %ld\n", view->ViewerCount(), total.X, total.Y);
  std::printf("insertion of %d items (ms): %.2f\n", kItems, Ms(start, inserted));
  std::printf("ComputeLayout, median of %d runs (ms): %.2f\n", kRuns, median);

  owner->Free();
  form->Free();
  ToolbarsUnit.Finalize();
  FinalizeForms();
  return 0;
}
