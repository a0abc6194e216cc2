// A user's click on the check box of a check-box tree's item, with real
// mouse messages at the box's place on the painted tree.
#pragma once

#include <gtest/gtest.h>

#include "DibSurface.h"
#include "KlTreeControl.h"
#include "KlTreeView.h"

inline void ClickTreeCheckBox(TKlTree* Tree, TKlTreeItem* Item) {
  TKlTreeView* view = Tree->View();
  DibSurface s(view->ClientWidth(), view->ClientHeight());
  view->PaintPass(s.DC(), TRect(0, 0, view->ClientWidth(), view->ClientHeight()));
  const TRect row = view->GetItemRect(Tree->Items()->GetVisIndex(Item));
  const int y = (row.Top + row.Bottom) / 2;
  for (int x = 0; x < view->ClientWidth(); ++x) {
    TKlHitPart part;
    int section = -1;
    if (view->GetItemAt(x, y, part, section) == Item && part == hpCheckBox) {
      SendMessageA(view->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
      SendMessageA(view->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
      Application->ProcessMessages();
      return;
    }
  }
  ADD_FAILURE() << "no check box on the row of " << WideStringToString(Item->GetText());
}
