// Shared pieces of the grid tests: the units the grid needs, a shown form
// with a grid on it, a small view class that records what the grid asks of
// it, a log the test classes write to, a look-and-feel painter of fixed
// sizes and colours with a grid that paints with it, and the drawing of a
// window into a memory bitmap.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "../controls/PainterFixture.h"
#include "../framework/FormsFixture.h"
#include "ClassRegistry.h"
#include "DibSurface.h"
#include "Forms.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "kxContainer.h"
#include "kxControls.h"
#include "kxEditDrawUtils.h"
#include "kxGrid.h"
#include "kxGridFilterPopup.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableViewInfo.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxPopupWindow.h"
#include "kxStyles.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

inline std::vector<std::string>& GridLog() {
  static std::vector<std::string> log;
  return log;
}

inline std::vector<std::string> TakeGridLog() {
  std::vector<std::string> taken;
  taken.swap(GridLog());
  return taken;
}

// A view that logs the calls of the grid and its levels, by its name.
class TTestView : public TkxCustomGridView {
  KL_CLASS(TTestView, TkxCustomGridView)
 public:
  explicit TTestView(TComponent* AOwner) : TkxCustomGridView(AOwner) {}
  void FocusedStateChanged(bool AFocused) override {
    GridLog().push_back(Name() + (AFocused ? ".focus" : ".unfocus"));
    if (!AFocused && raiseOnUnfocus) throw Exception("unfocus refused");
  }
  void AssignPattern(TkxCustomGridView* APattern) override {
    GridLog().push_back("assign " + APattern->Name());
  }
  void ControlFocusChanged() override { GridLog().push_back(Name() + ".controlFocus"); }
  bool raiseOnUnfocus = false;
};

// A look-and-feel painter of fixed sizes and colours, so that what the
// grid lays out and paints does not follow the system's settings.
class TFakeGridPainterMeta : public TkxCustomLookAndFeelPainterMeta {
 public:
  using TkxCustomLookAndFeelPainterMeta::TkxCustomLookAndFeelPainterMeta;
  static constexpr TColor Content = static_cast<TColor>(0x00D0F0E0);
  static constexpr TColor ContentText = static_cast<TColor>(0x00402010);
  TColor ContentColor() const override { return Content; }
  TColor ContentTextColor() const override { return ContentText; }
  int BorderWidth() const override { return 1; }
  int HeaderEdgeWidth() const override { return 1; }
  int ExpandButtonSize() const override { return 9; }
  TSize CheckBoxSize() const override { return TSize(13, 13); }
};
KX_PAINTER_CLASS(TFakeGridPainter, TkxCustomLookAndFeelPainter)

// A grid whose views paint with the fake painter.
class TFakePainterGrid : public TkxGrid {
  KL_CLASS(TFakePainterGrid, TkxGrid)
 public:
  using TkxGrid::TkxGrid;
  TkxCustomLookAndFeelPainterClass GetPainterClass() override {
    return &TFakeGridPainter::StaticClass();
  }
};

// The window drawn into a memory bitmap of its size, as it paints itself.
// The filter button in the header of a table view's column, or null.
inline TkxGridColumnHeaderFilterButtonViewInfo* FilterButton(TkxGridTableViewInfo* AInfo,
                                                             int AColumn) {
  for (TkxGridColumnHeaderAreaViewInfo* area : AInfo->Header()->Items(AColumn)->Areas())
    if (auto* button = dynamic_cast<TkxGridColumnHeaderFilterButtonViewInfo*>(area)) return button;
  return nullptr;
}

// The press on a filter button that drops its list down, as the mouse makes
// it on the view's site.
inline void PressFilterButton(HWND ASite, const TkxGridColumnHeaderFilterButtonViewInfo* AButton) {
  const TRect& r = AButton->Bounds;
  const LPARAM at = MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  SendMessageA(ASite, WM_MOUSEMOVE, 0, at);
  SendMessageA(ASite, WM_LBUTTONDOWN, MK_LBUTTON, at);
}

// Clicks the entry of that text in the open filter drop-down as the mouse
// does: over it, then released on it. False when the list has no such entry.
inline bool ClickFilterEntry(TkxGridFilterPopup* APopup, const AnsiString& AText) {
  const int item = APopup->DisplayTexts()->IndexOf(AText);
  if (item < 0) return false;
  HWND list = APopup->ListBox()->InnerListBox()->Handle();
  RECT r;
  SendMessageA(list, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
  const LPARAM on = MAKELPARAM(r.left + 3, r.top + 2);
  SendMessageA(list, WM_MOUSEMOVE, 0, on);
  if (IsWindow(list)) SendMessageA(list, WM_LBUTTONUP, 0, on);
  return true;
}

inline std::unique_ptr<DibSurface> DrawToBitmap(TWinControl* AControl,
                                                COLORREF AFill = RGB(255, 255, 255)) {
  auto surface = std::make_unique<DibSurface>(AControl->Width(), AControl->Height(), AFill);
  AControl->PaintTo(surface->DC(), 0, 0);
  GdiFlush();
  return surface;
}

class GridTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    units_.Initialize();
    GridLog().clear();
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 420);
    form->SetName("GridTestForm");
  }
  // A mouse message at P, in AWnd's client coordinates (negative ones too).
  static void SendMouse(HWND AWnd, UINT AMessage, const TPoint& P, WPARAM AKeys = 0) {
    SendMessageA(AWnd, AMessage, AKeys,
                 MAKELPARAM(static_cast<short>(P.X), static_cast<short>(P.Y)));
  }
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    ReleaseCapture();
    units_.Finalize();
    FormsTest::TearDown();
  }

  template <class G = TkxGrid>
  G* MakeGrid(const AnsiString& AName = "Grid1") {
    G* grid = Create<G>(form);
    grid->SetName(AName);
    grid->SetParent(form);
    return grid;
  }
  TTestView* MakeView(TkxCustomGrid* AGrid, const AnsiString& AName) {
    auto* view = static_cast<TTestView*>(TTestView::StaticClass().CreateForControl(AGrid));
    view->SetName(AName);
    return view;
  }
  // A top level of the grid, owned by the form, with a view when named.
  TkxGridLevel* AddLevel(TkxGridLevel* AParent, const AnsiString& AName, TkxCustomGridView* AView) {
    TkxGridLevel* level = AParent->Add(form);
    level->SetName(AName);
    if (AView) level->SetGridView(AView);
    return level;
  }

  TForm* form = nullptr;

 private:
  TStartupTable units_{{ResStringsUnit, ClassRegistryUnit, GraphicsUnit, kxUxThemeUnit,
                        kxThemeManagerUnit, kxLookAndFeelPaintersUnit, kxLookAndFeelUnit,
                        kxStylesUnit, kxControlsUnit, kxContainerUnit, kxPopupWindowUnit,
                        kxEditDrawUtilsUnit, kxGridUnit}};
};
