// Building and deleting deep chains of items (each the only child of the
// one before, made by AddChild) in a tree on a hidden form: the top item of
// a chain of 1,000 to 20,000 items, every item expanded and every item
// collapsed, the best of three runs each. Prints the milliseconds and the
// microseconds per item of each deletion, and the milliseconds of the
// building; the last line is the largest deletion time per item of the
// chains of 10,000 items and more, in microseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Forms.h"
#include "KlTreeControl.h"
#include "StartupTable.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TTimes {
  double Build;
  double Delete;
};

TTimes BuildAndDeleteChain(TKlTree* Tree, int Length, bool Expanded) {
  TKlTreeItem* top;
  auto start = Clock::now();
  {
    TKlTreeUpdateBracket bracket(Tree);
    top = Tree->Items()->AddChild(nullptr, L"top");
    TKlTreeItem* item = top;
    for (int i = 1; i < Length; ++i) {
      if (Expanded) item->Expand(false);
      item = Tree->Items()->AddChild(item, L"link");
    }
  }
  auto built = Clock::now();
  top->Delete();
  auto deleted = Clock::now();
  return {std::chrono::duration<double, std::milli>(built - start).count(),
          std::chrono::duration<double, std::milli>(deleted - built).count()};
}

}  // namespace

int main() {
  TStartupTable units{{GraphicsUnit, FormsUnit}};
  units.Initialize();
  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 400);
  TKlTree* tree = Create<TKlTree>(form);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 300, 300);
  form->HandleNeeded();
  tree->HandleNeeded();
  double worst = 0;
  for (bool expanded : {true, false})
    for (int length : {1000, 2000, 4000, 10000, 20000}) {
      double best = 1e300;
      double bestBuild = 1e300;
      for (int run = 0; run < 3; ++run) {
        const TTimes times = BuildAndDeleteChain(tree, length, expanded);
        best = std::min(best, times.Delete);
        bestBuild = std::min(bestBuild, times.Build);
      }
      const double perItem = best * 1000 / length;
      std::printf("%s, %d items: %.2f ms (%.3f us per item), built in %.2f ms\n",
                  expanded ? "expanded" : "collapsed", length, best, perItem, bestBuild);
      std::fflush(stdout);
      if (length >= 10000) worst = std::max(worst, perItem);
    }
  form->Free();
  units.Finalize();
  std::printf("%.3f\n", worst);
  return 0;
}
