// A banded view of three bands, the first fixed to the left, each with two
// rows of columns, in a shown form, for the tests of the banded controller
// and its drag operations:
//   band "A" (fixed left): a0 a1 over a2; band "B": b0 b1 over b2 b3;
//   band "C": c0 over c1 c2; four records.
// Mouse input goes to the view's site as messages.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "GridFixture.h"
#include "kxGridBandedTableController.h"
#include "kxGridBandedTableView.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxGridSite.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace banded_view_fixture {

constexpr int kGridWidth = 480;
constexpr int kGridHeight = 300;

inline TPoint Center(const TRect& R) {
  return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
}

class BandedViewTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    form->SetBounds(40, 40, kGridWidth + 40, kGridHeight + 60);
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, kGridWidth, kGridHeight);
    view = static_cast<TkxGridBandedTableView*>(
        TkxGridBandedTableView::StaticClass().CreateForControl(grid));
    view->SetName("Banded");
    AddLevel(grid->RootLevel(), "Level1", view);
    view->GetOptionsView()->SetGroupByBox(false);
    for (const char* caption : {"A", "B", "C"}) view->Bands()->Add()->SetCaption(caption);
    view->Bands()->Items(0)->SetFixedKind(fkLeft);
    struct Place {
      const char* name;
      int band, row;
    };
    for (const Place& p :
         {Place{"a0", 0, 0}, Place{"a1", 0, 0}, Place{"a2", 0, 1}, Place{"b0", 1, 0},
          Place{"b1", 1, 0}, Place{"b2", 1, 1}, Place{"b3", 1, 1}, Place{"c0", 2, 0},
          Place{"c1", 2, 1}, Place{"c2", 2, 1}}) {
      TkxGridBandedColumn* column = view->CreateColumn();
      column->SetName(p.name);
      column->SetCaption(p.name);
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      column->SetWidth(50);
      column->Position()->SetBandIndex(p.band);
      column->Position()->SetRowIndex(p.row);
      column->Position()->SetColIndex(column->Band()->Rows()->Items(p.row)->Count());
    }
    auto* dc = static_cast<TkxGridDataController*>(view->DataController());
    dc->SetRecordCount(4);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < view->GetColumnCount(); ++c)
        dc->SetValue(r, c, AnsiString("v") + char('0' + r));
    controller = static_cast<TkxGridBandedTableController*>(view->GetController());
  }
  // Shows the form and lays the view out; a test's own SetUp ends with it.
  void Show() {
    ShowOnTop(form);
    Layout();
  }
  void TearDown() override {
    if (Site()->DragAndDropState() != ddsNone) Site()->FinishDragAndDrop(false);
    GridTest::TearDown();
  }

  TkxGridBandedTableViewInfo* Info() {
    return static_cast<TkxGridBandedTableViewInfo*>(view->ViewInfo());
  }
  TkxGridSite* Site() { return Info()->Site(); }
  void Layout() {
    grid->Update();
    static_cast<TkxCustomGridViewInfoCache*>(view->ViewInfoCache())->UnassignValues(false);
    Info()->MainCalculate(TRect(0, 0, kGridWidth, kGridHeight));
  }
  TkxGridBandedColumn* Column(const std::string& AName) {
    for (int i = 0; i < view->GetColumnCount(); ++i)
      if (view->GetColumn(i)->Name() == AName) return view->GetColumn(i);
    ADD_FAILURE() << "no column " << AName;
    return nullptr;
  }
  // The view info of the band at collection index AIndex; nil when hidden.
  TkxGridBandViewInfo* BandInfo(int AIndex) {
    return Info()->BandedHeader()->BandsViewInfo()->FindItem(view->Bands()->Items(AIndex));
  }
  void SiteMouse(UINT AMessage, const TPoint& P, WPARAM AKeys = 0) {
    SendMouse(Site()->Handle(), AMessage, P, AKeys);
  }
  // Presses at AFrom and moves past the drag threshold, then to ATo.
  void StartDrag(const TPoint& AFrom, const TPoint& ATo) {
    SiteMouse(WM_LBUTTONDOWN, AFrom, MK_LBUTTON);
    SiteMouse(WM_MOUSEMOVE, TPoint(AFrom.X + 3, AFrom.Y + 12), MK_LBUTTON);
    SiteMouse(WM_MOUSEMOVE, ATo, MK_LBUTTON);
  }
  void PressEsc() {
    SendMessageA(Site()->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageA(Site()->Handle(), WM_KEYUP, VK_ESCAPE, 0);
  }

  TFakePainterGrid* grid = nullptr;
  TkxGridBandedTableView* view = nullptr;
  TkxGridBandedTableController* controller = nullptr;
};

}  // namespace banded_view_fixture
