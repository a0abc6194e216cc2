// The freeing handler of the grid's freed-view tables: armed on any event,
// it frees its target on the first call (or after `spare` calls) and counts
// every call. The cases of those tables run in TFreeingCase.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "CaseTally.h"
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

// One case of a freeing table, from its handler armed (Begin) to its form
// torn down (End): every block freed meanwhile is overwritten and held back
// and checked at its end, so that a write into a freed block, also one left
// by the case for later (a registration of a freed object), ends the program
// in this case with the block's size and offset; faults that a window
// procedure swallows are counted. The case is then counted in its table.
class TFreeingCase {
 public:
  void Begin(const std::string& AName) {
    name_ = AName;
    poison_.emplace();
    faults_.emplace();
  }
  // A message reached the case's handler.
  void SetReached(bool AReached) { reached_ = AReached; }
  // Ends a case begun.
  void End(case_tally::TTally& ATally) {
    if (!poison_) return;
    EXPECT_EQ(faults_->Faults(), 0) << "freed memory touched";
    faults_.reset();
    poison_.reset();
    ATally.Count(name_, reached_);
  }

 private:
  std::string name_;
  bool reached_ = false;
  std::optional<TFreedMemoryPoison> poison_;
  std::optional<poison_tests::TFaultCounter> faults_;
};

}  // namespace grid_freer
