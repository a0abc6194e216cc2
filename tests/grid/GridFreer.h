// The freeing handler of the grid's freed-view tables: armed on any event,
// it frees its target on the first call (or after `spare` calls) and counts
// every call.
#pragma once

#include "kxDataFilterCriteria.h"
#include "kxGridCustomTableView.h"

namespace grid_freer {

class TFreer : public TObject {
  KL_CLASS(TFreer, TObject)
 public:
  template <class... A>
  void Fire(A...) {
    ++calls;
    if (target && spare > 0) {
      --spare;
    } else if (target) {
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
