// The multi-line layout of a tab control with many narrow tabs: 400 tabs 20
// to 60 pixels wide on a line of 800 pixels, one run of about twenty rows,
// with a painter of fixed metrics (no drawing). It prints the milliseconds of
// one layout (the median of 50 runs) on the last line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ClassRegistry.h"
#include "Forms.h"
#include "Pictures.h"
#include "StartupTable.h"
#include "kxControls.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxPC.h"
#include "kxPCPainters.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTabs = 400;
constexpr int kRuns = 50;

// Tabs as wide as the number in their caption, 20 high, no spacing, no navigator.
class TBenchPainter : public TkxPCCustomPainter {
  KL_CLASS(TBenchPainter, TkxPCCustomPainter)
 public:
  explicit TBenchPainter(TkxCustomTabControl* AParent) : TkxPCCustomPainter(AParent) {}
  static TkxPCStyleID ClassStyleID() { return 100; }

  int CalculateTabNormalHeight() override { return 20; }
  int CalculateTabNormalWidth(TkxTab* ATab) override { return std::atoi(ATab->Caption().c_str()); }
  int GetMinTabNormalWidth() override { return 10; }
  void CalculateTabsRegion(TkxPCNavigatorButtons, TkxPCTabsAreaMetrics& M) override {
    TkxCustomTabControl* c = ParentControl();
    M.Bounds = TRect(0, 0, c->Width(), c->Height());
    M.StartCorner = M.Bounds;
    M.LineLength = c->Width();
  }
  bool GetNavigatorButtonAt(int, int, TkxPCNavigatorButton&) override { return false; }
  void GetPageFrameRect(TRect& R) override { R = TRect(0, 0, 0, 0); }
  void Paint() override {}
};

}  // namespace

int main() {
  InitializeForms();
  TStartupTable units{{ClassRegistryUnit, GraphicsUnit, kxUxThemeUnit, kxThemeManagerUnit,
                       kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxControlsUnit,
                       kxPCPaintersUnit}};
  units.Initialize();
  RegisterPainterClass(&TBenchPainter::StaticClass());
  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 900, 700);
  auto* pc = Create<TkxCustomTabControl>(form);
  pc->SetParent(form);
  pc->SetBounds(0, 0, 800, 600);
  pc->SetMultiLine(true);
  unsigned seed = 1;
  pc->Tabs()->BeginUpdate();
  for (int i = 0; i < kTabs; ++i) {
    seed = seed * 1103515245u + 12345u;
    pc->Tabs()->Add(IntToStr(20 + static_cast<int>((seed >> 16) % 41)));
  }
  pc->Tabs()->EndUpdate();

  std::vector<double> runs;
  for (int r = 0; r < kRuns; ++r) {
    const auto t0 = Clock::now();
    pc->RequestLayout();
    runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(runs.begin(), runs.end());
  std::printf("tabs: %d, line: 800, rows: %d\n", kTabs, pc->RowCount());
  std::printf("one layout: %.3f ms\n", runs[runs.size() / 2]);
  form->Free();
  UnregisterPainterClass(&TBenchPainter::StaticClass());
  units.Finalize();
  return 0;
}
