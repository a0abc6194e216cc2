// Deleting deep chains of items (each the only child of the one before, made
// by AddChild) from a tree on a hidden form: the top item of a chain of
// 1,000 to 20,000 items, every item expanded and every item collapsed, the
// best of three deletions each. Prints the milliseconds and the
// microseconds per item of each; the last line is the largest time per item
// of the chains of 10,000 items and more, in microseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Forms.h"
#include "KlTreeControl.h"
#include "StartupTable.h"

namespace {

using Clock = std::chrono::steady_clock;

double DeleteChain(TKlTree* Tree, int Length, bool Expanded) {
  TKlTreeItem* top;
  {
    TKlTreeUpdateBracket bracket(Tree);
    top = Tree->Items()->AddChild(nullptr, L"top");
    TKlTreeItem* item = top;
    for (int i = 1; i < Length; ++i) {
      if (Expanded) item->Expand(false);
      item = Tree->Items()->AddChild(item, L"link");
    }
  }
  auto start = Clock::now();
  top->Delete();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
      for (int run = 0; run < 3; ++run) best = std::min(best, DeleteChain(tree, length, expanded));
      const double perItem = best * 1000 / length;
      std::printf("%s, %d items: %.2f ms (%.3f us per item)\n", expanded ? "expanded" : "collapsed",
                  length, best, perItem);
      std::fflush(stdout);
      if (length >= 10000) worst = std::max(worst, perItem);
    }
  form->Free();
  units.Finalize();
  std::printf("%.3f\n", worst);
  return 0;
}
