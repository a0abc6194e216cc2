// The freeing handler of the grid's freed-view tables: armed on any event,
// it frees its target on the first call (or after `spare` calls) and counts
// every call.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "kxDataFilterCriteria.h"
#include "kxGridCustomTableView.h"

namespace grid_freer {

class TFreer : public TObject {
  KL_CLASS(TFreer, TObject)
 public:
  template <class... A>
  void Fire(A...) {
    ++calls;
    if ((target || pick) && spare > 0) {
      --spare;
      return;
    }
    if (pick) {
      target = pick();
      pick = nullptr;
    }
    if (target) {
      TObject* t = target;
      target = nullptr;
      t->Free();
    }
  }
  // A filter entry of the user's own, whose choice the user-filtering event handles.
  void AddUserEntry(TkxCustomGridTableItem*, TkxDataFilterValueList* AList) {
    AList->Add(fviUser, Variant(AnsiString("top")), true, "Top five");
  }
  // A drag target that takes what is dragged over it.
  void Accept(TObject*, TObject*, int, int, TDragState, bool& AAccept) { AAccept = true; }
  TObject* target = nullptr;
  // Chooses the target at the call that frees, when set.
  std::function<TObject*()> pick;
  int calls = 0;
  // Calls let through before the one that frees.
  int spare = 0;
};

// The handler of an event's type that calls AFreer.
template <class E>
struct TFreeing;
template <class... A>
struct TFreeing<TEvent<void(A...)>> {
  static TEvent<void(A...)> Make(TFreer* AFreer) {
    return TEvent<void(A...)>(AFreer, &TFreer::template Fire<A...>);
  }
};

// A key pressed and released on AWindow; released only if the window lives.
inline void PressKey(HWND AWindow, WORD AKey) {
  SendMessageA(AWindow, WM_KEYDOWN, AKey, 1);
  if (IsWindow(AWindow)) SendMessageA(AWindow, WM_KEYUP, AKey, 1);
}

// Runs AStep with a modifier key held in the keyboard state.
template <class F>
void Holding(BYTE AModifier, F&& AStep) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[AModifier] = 0x80;
  SetKeyboardState(keys);
  AStep();
  keys[AModifier] = 0;
  SetKeyboardState(keys);
}

inline TPoint Center(const TRect& R) {
  return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
}

}  // namespace grid_freer

namespace grid_freer {

// Prints, at the end of the program, the counts of each freeing table it ran
// (a suite named "...Freed..."): its cases, those a message reached (a case
// no message reaches is skipped) and those that passed.
class TFreeingTableCounts : public ::testing::EmptyTestEventListener {
 public:
  static void Register() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreeingTableCounts);
  }

 private:
  struct TCounts {
    int cases = 0, reached = 0, passed = 0;
  };
  void OnTestEnd(const ::testing::TestInfo& AInfo) override {
    std::string suite = AInfo.test_suite_name();
    if (suite.find("Freed") == std::string::npos) return;
    TCounts& c = counts_[suite.substr(suite.find('/') + 1)];
    ++c.cases;
    if (AInfo.result()->Skipped()) return;
    ++c.reached;
    if (AInfo.result()->Passed()) ++c.passed;
  }
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    for (const auto& [suite, c] : counts_)
      printf("freeing table %s: %d cases, %d reached, %d passed\n", suite.c_str(), c.cases,
             c.reached, c.passed);
    fflush(stdout);
  }
  std::map<std::string, TCounts> counts_;
};

}  // namespace grid_freer
