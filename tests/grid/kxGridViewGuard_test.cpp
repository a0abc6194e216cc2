// A handler that frees the table view, the column it is about, the grid or
// the dataset on every path that fires one: each case arms one event of the
// view or its column with a handler that frees, then drives the shown grid
// with the real messages that fire it. The program goes on without what went;
// freed blocks are overwritten and held back from the handler armed to the
// form torn down, so a step that still touches what went fails at once and a
// write into it, or a registration of it left for later, fails in its case.
#include "kxGridViewGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "FilterDialogFixture.h"
#include "GridFixture.h"
#include "GridFreer.h"
#include "kxFilterBuilderDialog.h"
#include "kxFinally.h"
#include "kxGridBandedTableView.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxGridDBFixture.h"
#include "kxGridFilterPopup.h"
#include "kxGridLevel.h"
#include "kxGridSite.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxMemo.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_view_guard_tests {

using grid_freer::Center;
using grid_freer::Holding;
using grid_freer::PressKey;
using grid_freer::TFreeing;
using grid_freer::TFreer;

// The counts of the table, printed at the program's end.
case_tally::TTally& tally = case_tally::NewTally("Grid freeing table of the table view");

// What a case's handler frees.
enum class TFreed { View, Column, Grid, DataSet };

// The cases below drive the fixture from outside: its parts are public. The
// view is a plain one over values of its own, or one bound to the accounts
// of a copy of the store's database (Bound()), four columns shown either way.
class GridFreedViewTest : public grid_db_fixture::GridDBTest {
 public:
  using GridDBTest::grid;
  using GridDBTest::level;
  using GridDBTest::query;
  using GridTest::AddLevel;
  using GridTest::form;
  using GridTest::Pump;
  void SetUp() override {
    GridDBTest::SetUp();
    dialogUnits_.Initialize();
    grid->SetBounds(0, 0, 400, 300);
    if (Bound()) {
      view = GridDBTest::view;
      BindAccounts();
      filterValue = "user06";
    } else {
      view = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
      view->SetName("Table");
      level->SetGridView(view);
      FreeAndNil(GridDBTest::view);
      for (const char* caption : {"Name", "Login", "Url", "Note"}) {
        TkxGridColumn* column = view->CreateColumn();
        column->SetCaption(caption);
        column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
        column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      }
      auto* dc = static_cast<TkxGridDataController*>(view->DataController());
      dc->SetRecordCount(50);
      for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 4; ++c) dc->SetValue(r, c, AnsiString("v") + std::to_string(r * 4 + c));
      filterValue = "v5";
    }
    for (int c = 0; c < view->GetColumnCount(); ++c) {
      view->GetColumn(c)->SetWidth(80);
      view->GetColumn(c)->SetVisible(c < 4);
    }
    view->GetOptionsView()->SetGroupByBox(false);
    view->OptionsData()->SetDeletingConfirmation(false);
    freer = Create<TFreer>();
    freer->target = view;
    viewAlive = TLiveToken(view);
    gridAlive = TLiveToken(grid);
  }
  // The view is bound to the dataset.
  virtual bool Bound() const { return false; }
  // The view and its grid live.
  bool Alive() const { return viewAlive && gridAlive; }
  void TearDown() override {
    // The handlers' object goes before the form: the grid calls none of them
    // as it goes.
    FreeAndNil(freer);
    dialogUnits_.Finalize();
    GridDBTest::TearDown();
    freeing.End(tally);
  }

  // Shows the grid with the view focused on its first cell.
  void Show() {
    ShowOnTop(form);
    Pump();
    view->GetSite()->SetFocus();
    view->GetController()->SetFocusedRowIndex(0);
    view->GetController()->SetFocusedItem(view->GetColumn(0));
    Pump();
  }
  HWND Site() { return view->GetSite()->Handle(); }
  TkxGridTableViewInfo* Info() { return static_cast<TkxGridTableViewInfo*>(view->ViewInfo()); }
  TRect HeaderCell(int AColumn) { return Info()->Header()->Items(AColumn)->Bounds; }
  TRect DataCell(int ARow, int AColumn) {
    TRect r = HeaderCell(AColumn);
    TRect row = Info()->RowsViewInfo()->Items(ARow)->Bounds;
    r.Top = row.Top;
    r.Bottom = row.Bottom;
    return r;
  }
  void Mouse(UINT AMessage, const TPoint& P, WPARAM AKeys = 0) {
    SendMessageA(Site(), AMessage, AKeys, MAKELPARAM(P.X, P.Y));
  }
  void Click(const TPoint& P, WPARAM AKeys = 0) {
    Mouse(WM_LBUTTONDOWN, P, MK_LBUTTON | AKeys);
    if (Alive()) Mouse(WM_LBUTTONUP, P, AKeys);
  }
  void ShiftClick(const TPoint& P) {
    Holding(VK_SHIFT, [&] { Click(P, MK_SHIFT); });
  }
  void Key(HWND AWindow, WORD AKey) { PressKey(AWindow, AKey); }
  void Wheel(short ADelta = -WHEEL_DELTA) {
    const TPoint p = Center(DataCell(1, 1));
    POINT screen{p.X, p.Y};
    ClientToScreen(Site(), &screen);
    SendMessageA(Site(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(ADelta)),
                 MAKELPARAM(screen.x, screen.y));
  }
  // A change of the layout as a resize of the grid asks for it, then a paint.
  void Relayout() {
    // Resized as the system resizes its window: its messages bring the bounds.
    SetWindowPos(grid->Handle(), nullptr, 0, 0, 420, 310, SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    Paint();
  }
  // Code outside any message moves the grid, then goes on: the end of a path
  // a handler freed reaches it not, and its next statements run.
  void BoundsByCode() {
    bool escaped = false;
    try {
      grid->SetBounds(0, 0, 420, 310);
    } catch (...) {
      escaped = true;
    }
    EXPECT_FALSE(escaped) << "the end of the path escaped from SetBounds";
    nextRan = true;
    Paint();
  }
  bool nextRan = false;
  // A click on the column's filter button, then a click on a value of the
  // list it drops down.
  void ChooseFilterValue(int AColumn, const char* AValue) {
    auto* popup = dynamic_cast<TkxGridFilterPopup*>(view->GetController()->GetFilterPopup());
    ASSERT_NE(popup, nullptr);
    popup->SetModalLoop(false);
    TkxGridColumnHeaderFilterButtonViewInfo* button = FilterButton(Info(), AColumn);
    ASSERT_NE(button, nullptr);
    const TPoint at = Center(button->Bounds);
    Mouse(WM_MOUSEMOVE, at);
    Mouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
    if (!Alive()) return;
    Pump();
    // A handler that freed the column or the dataset as the list filled
    // leaves nothing to drop down.
    if (!Alive() || (freer->calls > 0 && !popup->IsPopupShown())) return;
    ASSERT_TRUE(PumpUntil([&] { return !Alive() || popup->IsPopupShown(); }));
    if (!Alive()) return;
    ASSERT_TRUE(ClickFilterEntry(popup, AValue));
  }
  // A real paint of the site, through the window's own paint message.
  void Paint() {
    if (!Alive()) return;
    HWND site = Site();
    InvalidateRect(site, nullptr, FALSE);
    UpdateWindow(site);
  }
  void Drag(const TPoint& AFrom, const TPoint& ATo) {
    Mouse(WM_MOUSEMOVE, AFrom);
    Mouse(WM_LBUTTONDOWN, AFrom, MK_LBUTTON);
    const int steps = 4;
    for (int i = 1; i <= steps && Alive(); ++i)
      Mouse(
          WM_MOUSEMOVE,
          TPoint(AFrom.X + (ATo.X - AFrom.X) * i / steps, AFrom.Y + (ATo.Y - AFrom.Y) * i / steps),
          MK_LBUTTON);
    if (Alive()) Mouse(WM_LBUTTONUP, ATo);
  }
  // A row dragged as the system's drag runs: a few pixels from the press the
  // drag begins and takes the mouse, and the moves and the release go to the
  // window that holds it.
  void DragRow(const TPoint& AFrom, const TPoint& ATo) {
    const HWND site = Site();
    auto putCursor = [site](const TPoint& P) {
      POINT p{P.X, P.Y};
      ClientToScreen(site, &p);
      SetCursorPos(p.x, p.y);
    };
    putCursor(AFrom);
    Mouse(WM_MOUSEMOVE, AFrom);
    // The press waits in a loop of its own for the mouse to move off it: the
    // move is queued first.
    const TPoint started(AFrom.X + 12, AFrom.Y);
    PostMessageA(site, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(started.X, started.Y));
    Mouse(WM_LBUTTONDOWN, AFrom, MK_LBUTTON);
    for (const int dy : {0, 1, 2})
      for (const UINT message : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONUP)}) {
        if (message == WM_LBUTTONUP && dy < 2) continue;
        const HWND capture = GetCapture();
        if (!capture || !IsWindow(site)) return;
        POINT p{ATo.X, ATo.Y + dy};
        ClientToScreen(site, &p);
        SetCursorPos(p.x, p.y);
        ScreenToClient(capture, &p);
        PostMessageA(capture, message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                     MAKELPARAM(p.x, p.y));
        Pump();
      }
  }
  // A footer with a count under every column.
  void ShowFooter() {
    view->GetOptionsView()->SetFooter(true);
    for (int c = 0; c < view->GetColumnCount(); ++c) {
      // A bound view's items are of a class of their own: both link the column so.
      auto* item = static_cast<TkxDataSummaryItem*>(
          view->DataController()->Summary()->FooterSummaryItems()->Add());
      item->SetItemLink(view->GetColumn(c));
      item->SetKind(skCount);
    }
  }
  // Grouped by the last column, every group open, the focus on the first group row.
  void Group() {
    view->GetColumn(3)->SetGroupIndex(0);
    view->DataController()->Groups()->FullExpand();
    view->GetController()->SetFocusedRowIndex(0);
    Pump();
  }
  // Grouped and closed, with a summary of APosition under the second column
  // (spGroup: two in the group row, the first one's text armed).
  TkxDataSummaryItem* GroupSummary(TkxSummaryPosition APosition) {
    Group();
    view->DataController()->Groups()->FullCollapse();
    if (APosition == spFooter) view->GetOptionsView()->SetGroupFooters(gfAlwaysVisible);
    TkxDataGroupSummaryItems* items = view->DataController()->Summary()->DefaultGroupSummaryItems();
    TkxDataSummaryItem* first = nullptr;
    for (int i = 0; i < (APosition == spGroup ? 2 : 1); ++i) {
      auto* item = static_cast<TkxDataSummaryItem*>(items->Add());
      item->SetItemLink(view->GetColumn(1));
      item->SetKind(skCount);
      item->SetPosition(APosition);
      if (!first) first = item;
    }
    return first;
  }
  // Runs ADrive, a path that fires a handler which frees the view: nothing
  // touches freed memory meanwhile, and the grid goes on without the view.
  void ExpectTheViewGoneAfter(const std::function<void()>& ADrive) {
    ExpectFreedAfter(TFreed::View, ADrive);
  }
  // The handler armed frees AFreed: the view, the column the event is about
  // (the focused one for an event of the view), the grid or the dataset.
  void Doom(TFreed AFreed) {
    switch (AFreed) {
      case TFreed::View:
        freer->target = view;
        break;
      case TFreed::Column:
        freer->target = nullptr;
        freer->pick = [this]() -> TObject* {
          TkxCustomGridTableItem* item = armedColumn >= 0 && armedColumn < view->GetColumnCount()
                                             ? view->GetColumn(armedColumn)
                                             : view->GetController()->FocusedItem();
          if (!item) item = view->GetColumn(0);
          doomedColumn = TLiveToken(item);
          return item;
        };
        break;
      case TFreed::Grid:
        freer->target = grid;
        break;
      case TFreed::DataSet:
        freer->target = query;
        break;
    }
  }
  // Runs ADrive, a path that fires the armed handler, which frees AFreed:
  // nothing touches freed memory meanwhile, no exception reaches the
  // program, and what is left goes on. False when no call reached the
  // handler (nothing is judged then).
  bool ExpectFreedAfter(TFreed AFreed, const std::function<void()>& ADrive) {
    const int columns = view->GetColumnCount();
    TLiveToken queryAlive(query);
    {
      TFreedMemoryPoison poison;
      // A fault inside a window procedure is swallowed by the system: the
      // counter sees it.
      poison_tests::TFaultCounter faults;
      ADrive();
      Pump();
      if (freer->calls == 0) return false;
      EXPECT_EQ(faults.Faults(), 0);
    }
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.front().c_str();
    EXPECT_EQ(freer->target, nullptr);
    EXPECT_EQ(freer->pick, nullptr);
    switch (AFreed) {
      case TFreed::Grid:
        EXPECT_FALSE(gridAlive);
        EXPECT_EQ(form->FindComponent("Grid1"), nullptr);
        return true;
      case TFreed::View:
        EXPECT_FALSE(viewAlive);
        EXPECT_EQ(level->GridView(), nullptr);
        break;
      case TFreed::Column:
        EXPECT_FALSE(doomedColumn);
        EXPECT_EQ(level->GridView(), view);
        EXPECT_EQ(view->GetColumnCount(), columns - 1);
        break;
      case TFreed::DataSet:
        EXPECT_FALSE(queryAlive);
        EXPECT_EQ(level->GridView(), view);
        EXPECT_EQ(view->DataController()->GetRecordCount(), 0);
        break;
    }
    // The view left edits none of its freed columns.
    if (AFreed != TFreed::View) {
      TkxCustomGridTableItem* editing = view->GetController()->EditingController()->EditingItem();
      EXPECT_TRUE(!editing || view->IndexOfItem(editing) >= 0) << "the editor of a freed column";
    }
    // The grid goes on, its changes no longer held back.
    EXPECT_FALSE(grid->IsChangesLocked());
    Pump();
    Paint();
    EXPECT_NE(DrawToBitmap(grid), nullptr);
    return true;
  }
  // Every cell shows its editor's buttons, laid out and painted so.
  void ShowEditButtons() {
    view->GetOptionsView()->SetShowEditButtons(gsebAlways);
    Pump();
    Paint();
  }
  template <class E>
  void Arm(E& AEvent) {
    AEvent = TFreeing<E>::Make(freer);
  }

  TkxGridTableView* view = nullptr;
  TFreer* freer = nullptr;
  TLiveToken viewAlive, gridAlive;
  // A value of the second column, shown in its filter drop-down.
  AnsiString filterValue;
  // The column a case's events are about, when it names one.
  int armedColumn = -1;
  TLiveToken doomedColumn;
  TkxCustomGridView* detail = nullptr;
  grid_freer::TFreeingCase freeing;

 private:
  TStartupTable dialogUnits_{
      {kxFilterValueContainerUnit, kxFilterDialogUnit, kxFilterBuilderDialogUnit}};
};

struct TFreeCase {
  const char* name;
  // Arms the event; the handler frees the view unless the case sets the
  // freer's target to a column.
  std::function<void(GridFreedViewTest&)> arm;
  std::function<void(GridFreedViewTest&)> drive;
};

std::vector<TFreeCase> Cases() {
  using T = GridFreedViewTest;
  auto column = [](T& t, int AIndex) -> TkxGridColumn* {
    t.armedColumn = AIndex;
    return t.view->GetColumn(AIndex);
  };
  // Arms one of the view's drag events, the view dragging automatically.
  auto dragging = [](auto AEvent) {
    return [AEvent](T& t) {
      t.view->SetDragMode(dmAutomatic);
      t.Arm(t.view->*AEvent);
    };
  };
  auto rowDrag = [](T& t) { t.DragRow(Center(t.DataCell(1, 1)), Center(t.DataCell(4, 1))); };
  // A best fit of the first column by a double click on its header's edge.
  auto bestFit = [](T& t) {
    const TRect cell = t.HeaderCell(0);
    const TPoint edge(cell.Right - 1, (cell.Top + cell.Bottom) / 2);
    t.Click(edge);
    if (t.Alive()) t.Mouse(WM_LBUTTONDBLCLK, edge, MK_LBUTTON);
    if (t.Alive()) t.Mouse(WM_LBUTTONUP, edge);
  };
  // The right edge of a column's header dragged ADx to the right.
  auto edgeDrag = [](int AColumn, int ADx) {
    return [AColumn, ADx](T& t) {
      const TRect cell = t.HeaderCell(AColumn);
      const TPoint edge(cell.Right - 1, (cell.Top + cell.Bottom) / 2);
      t.Drag(edge, TPoint(edge.X + ADx, edge.Y));
    };
  };
  return {
      {"TopRecordIndexChangedByTheMouseWheel", [](T& t) { t.Arm(t.view->OnTopRecordIndexChanged); },
       [](T& t) { t.Wheel(); }},
      {"TopRecordIndexChangedByPageDown", [](T& t) { t.Arm(t.view->OnTopRecordIndexChanged); },
       [](T& t) {
         t.Key(t.Site(), VK_NEXT);
         if (t.Alive()) t.Key(t.Site(), VK_NEXT);
       }},
      {"ColumnPosChangedByAHeaderDrag", [](T& t) { t.Arm(t.view->OnColumnPosChanged); },
       [](T& t) {
         const TRect from = t.HeaderCell(0), to = t.HeaderCell(2);
         t.Drag(Center(from), TPoint(to.Right - 5, (to.Top + to.Bottom) / 2));
       }},
      {"ColumnSizeChangedByAHeaderEdgeDrag", [](T& t) { t.Arm(t.view->OnColumnSizeChanged); },
       edgeDrag(0, 40)},
      {"EditChangedByTypingInTheEditor", [](T& t) { t.Arm(t.view->OnEditChanged); },
       [](T& t) {
         t.Key(t.Site(), VK_F2);
         HWND editor = GetFocus();
         ASSERT_NE(editor, t.Site());
         SendMessageA(editor, WM_CHAR, 'x', 1);
       }},
      {"EditingByF2", [](T& t) { t.Arm(t.view->OnEditing); }, [](T& t) { t.Key(t.Site(), VK_F2); }},
      {"InitEditByF2", [](T& t) { t.Arm(t.view->OnInitEdit); },
       [](T& t) { t.Key(t.Site(), VK_F2); }},
      {"FocusedRecordChangedByCtrlDelete", [](T& t) { t.Arm(t.view->OnFocusedRecordChanged); },
       [](T& t) { Holding(VK_CONTROL, [&] { t.Key(t.Site(), VK_DELETE); }); }},
      {"FocusedRecordChangedByInsert", [](T& t) { t.Arm(t.view->OnFocusedRecordChanged); },
       [](T& t) { t.Key(t.Site(), VK_INSERT); }},
      {"FocusedRecordChangedByEscapeAfterAnInsert",
       [](T& t) {
         t.Key(t.Site(), VK_INSERT);
         t.Pump();
         t.Arm(t.view->OnFocusedRecordChanged);
       },
       [](T& t) { t.Key(t.Site(), VK_ESCAPE); }},
      {"FocusedItemChangedByARightKey", [](T& t) { t.Arm(t.view->OnFocusedItemChanged); },
       [](T& t) { t.Key(t.Site(), VK_RIGHT); }},
      {"CellClick", [](T& t) { t.Arm(t.view->OnCellClick); },
       [](T& t) { t.Click(Center(t.DataCell(2, 2))); }},
      {"ColumnHeaderClick", [](T& t) { t.Arm(t.view->OnColumnHeaderClick); },
       [](T& t) { t.Click(Center(t.HeaderCell(1))); }},
      {"HeaderClickOfTheColumn", [column](T& t) { t.Arm(column(t, 1)->OnHeaderClick); },
       [](T& t) { t.Click(Center(t.HeaderCell(1))); }},
      {"LeftPosChangedByARightKey",
       [](T& t) {
         t.view->GetOptionsSelection()->SetCellSelect(false);
         for (int c = 0; c < t.view->GetColumnCount(); ++c) t.view->GetColumn(c)->SetWidth(200);
         t.Arm(t.view->OnLeftPosChanged);
       },
       [](T& t) { t.Key(t.Site(), VK_RIGHT); }},
      {"KeyDownOfTheView", [](T& t) { t.Arm(t.view->OnKeyDown); },
       [](T& t) { t.Key(t.Site(), VK_DOWN); }},
      {"KeyPressOfTheView", [](T& t) { t.Arm(t.view->OnKeyPress); },
       [](T& t) { SendMessageA(t.Site(), WM_CHAR, 'a', 1); }},
      {"MouseDownOfTheView", [](T& t) { t.Arm(t.view->OnMouseDown); },
       [](T& t) { t.Click(Center(t.DataCell(2, 1))); }},
      {"MouseUpOfTheView", [](T& t) { t.Arm(t.view->OnMouseUp); },
       [](T& t) { t.Click(Center(t.DataCell(2, 1))); }},
      {"CustomDrawCellOfTheView", [](T& t) { t.Arm(t.view->OnCustomDrawCell); },
       [](T& t) { t.Paint(); }},
      {"CustomDrawCellOfTheColumn", [column](T& t) { t.Arm(column(t, 2)->OnCustomDrawCell); },
       [](T& t) { t.Paint(); }},
      {"CustomDrawColumnHeaderOfTheView", [](T& t) { t.Arm(t.view->OnCustomDrawColumnHeader); },
       [](T& t) { t.Paint(); }},
      {"CustomDrawHeaderOfTheColumn", [column](T& t) { t.Arm(column(t, 1)->OnCustomDrawHeader); },
       [](T& t) { t.Paint(); }},
      {"CustomDrawFooterCellOfTheView",
       [](T& t) {
         t.ShowFooter();
         t.Arm(t.view->OnCustomDrawFooterCell);
       },
       [](T& t) { t.Paint(); }},
      {"CustomDrawFooterCellOfTheColumn",
       [column](T& t) {
         t.ShowFooter();
         t.Arm(column(t, 1)->OnCustomDrawFooterCell);
       },
       [](T& t) { t.Paint(); }},
      {"CustomDrawIndicatorCell",
       [](T& t) {
         t.view->GetOptionsView()->SetIndicator(true);
         t.Arm(t.view->OnCustomDrawIndicatorCell);
       },
       [](T& t) { t.Paint(); }},
      {"CustomDrawPartBackground", [](T& t) { t.Arm(t.view->OnCustomDrawPartBackground); },
       [](T& t) { t.Paint(); }},
      {"CustomDrawGroupCell",
       [](T& t) {
         t.view->GetColumn(0)->SetGroupIndex(0);
         t.Arm(t.view->OnCustomDrawGroupCell);
       },
       [](T& t) { t.Paint(); }},
      {"EditValueChangedByEnterInTheEditor", [](T&) {},
       [](T& t) {
         // Armed once the text is typed: Enter is what posts it.
         t.Key(t.Site(), VK_F2);
         HWND editor = GetFocus();
         ASSERT_NE(editor, t.Site());
         SendMessageA(editor, WM_CHAR, 'x', 1);
         t.Arm(t.view->OnEditValueChanged);
         t.Key(editor, VK_RETURN);
       }},
      {"FocusedRecordChangedByADownKey", [](T& t) { t.Arm(t.view->OnFocusedRecordChanged); },
       [](T& t) { t.Key(t.Site(), VK_DOWN); }},
      {"FocusedRecordChangedByAClickOnAnotherRow",
       [](T& t) { t.Arm(t.view->OnFocusedRecordChanged); },
       [](T& t) { t.Click(Center(t.DataCell(3, 1))); }},
      {"FocusedRecordChangedByAShiftClick",
       [](T& t) {
         t.view->GetOptionsSelection()->SetMultiSelect(true);
         t.Arm(t.view->OnFocusedRecordChanged);
       },
       [](T& t) { t.ShiftClick(Center(t.DataCell(3, 1))); }},
      {"SelectionChangedByADownKey",
       [](T& t) {
         t.view->GetOptionsSelection()->SetMultiSelect(true);
         t.Arm(t.view->OnSelectionChanged);
       },
       [](T& t) { t.Key(t.Site(), VK_DOWN); }},
      {"SelectionChangedByAClickOnAnotherRow",
       [](T& t) {
         t.view->GetOptionsSelection()->SetMultiSelect(true);
         t.Arm(t.view->OnSelectionChanged);
       },
       [](T& t) { t.Click(Center(t.DataCell(3, 1))); }},
      {"SelectionChangedByAShiftClick",
       [](T& t) {
         t.view->GetOptionsSelection()->SetMultiSelect(true);
         t.Arm(t.view->OnSelectionChanged);
       },
       [](T& t) { t.ShiftClick(Center(t.DataCell(3, 1))); }},
      // The grid control's own events.
      {"LayoutChangedOfTheGridByAColumnHeaderClick", [](T& t) { t.Arm(t.grid->OnLayoutChanged); },
       [](T& t) { t.Click(Center(t.HeaderCell(1))); }},
      {"LayoutChangedOfTheGridByAHeaderEdgeDrag", [](T& t) { t.Arm(t.grid->OnLayoutChanged); },
       edgeDrag(1, 30)},
      {"LayoutChangedOfTheGridByAResizeOfTheGrid", [](T& t) { t.Arm(t.grid->OnLayoutChanged); },
       [](T& t) { t.Relayout(); }},
      {"LayoutChangedOfTheGridBySetBoundsFromCode", [](T& t) { t.Arm(t.grid->OnLayoutChanged); },
       [](T& t) { t.BoundsByCode(); }},
      {"ResizeOfTheGridBySetBoundsFromCode", [](T& t) { t.Arm(t.grid->OnResize); },
       [](T& t) { t.BoundsByCode(); }},
      {"LayoutChangedOfTheGridByCollapsingAGroup",
       [](T& t) {
         t.Group();
         t.Arm(t.grid->OnLayoutChanged);
       },
       [](T& t) { t.Key(t.Site(), VK_SUBTRACT); }},
      {"LayoutChangedOfTheGridByExpandingAGroup",
       [](T& t) {
         t.Group();
         t.view->DataController()->Groups()->FullCollapse();
         t.Pump();
         t.Arm(t.grid->OnLayoutChanged);
       },
       [](T& t) { t.Key(t.Site(), VK_ADD); }},
      // The summaries' text asked while the view lays itself out.
      {"GetTextOfAFooterSummaryInALayout",
       [](T& t) {
         t.ShowFooter();
         t.Arm(t.view->DataController()->Summary()->FooterSummaryItems()->Items(1)->OnGetText);
       },
       [](T& t) { t.Relayout(); }},
      {"GetTextOfAGroupFooterSummaryInALayout",
       [](T& t) { t.Arm(t.GroupSummary(spFooter)->OnGetText); }, [](T& t) { t.Relayout(); }},
      {"GetTextOfAGroupRowSummaryInALayout",
       [](T& t) { t.Arm(t.GroupSummary(spGroup)->OnGetText); }, [](T& t) { t.Relayout(); }},
      // The site's events, fired as the view's own.
      {"DblClickOfTheView", [](T& t) { t.Arm(t.view->OnDblClick); },
       [](T& t) {
         const TPoint p = Center(t.DataCell(2, 1));
         t.Click(p);
         if (t.Alive()) t.Mouse(WM_LBUTTONDBLCLK, p, MK_LBUTTON);
         if (t.Alive()) t.Mouse(WM_LBUTTONUP, p);
       }},
      {"KeyUpOfTheView", [](T& t) { t.Arm(t.view->OnKeyUp); },
       [](T& t) { t.Key(t.Site(), VK_DOWN); }},
      {"MouseMoveOfTheView", [](T& t) { t.Arm(t.view->OnMouseMove); },
       [](T& t) { t.Mouse(WM_MOUSEMOVE, Center(t.DataCell(3, 2))); }},
      {"MouseWheelOfTheView", [](T& t) { t.Arm(t.view->OnMouseWheel); }, [](T& t) { t.Wheel(); }},
      {"MouseWheelDownOfTheView", [](T& t) { t.Arm(t.view->OnMouseWheelDown); },
       [](T& t) { t.Wheel(); }},
      {"MouseWheelUpOfTheView", [](T& t) { t.Arm(t.view->OnMouseWheelUp); },
       [](T& t) { t.Wheel(WHEEL_DELTA); }},
      // Style events, asked while the view lays out and paints.
      {"GetContentStyleOfTheView", [](T& t) { t.Arm(t.view->GetStyles()->OnGetContentStyle); },
       [](T& t) { t.Relayout(); }},
      {"GetHeaderStyleOfTheView", [](T& t) { t.Arm(t.view->GetStyles()->OnGetHeaderStyle); },
       [](T& t) { t.Relayout(); }},
      // The records a scroll brings in, laid out beside the calculation.
      {"GetContentStyleOfTheViewByTheMouseWheel",
       [](T& t) { t.Arm(t.view->GetStyles()->OnGetContentStyle); }, [](T& t) { t.Wheel(); }},
      {"GetDisplayTextOfTheColumnByTheMouseWheel",
       [column](T& t) { t.Arm(column(t, 2)->OnGetDisplayText); }, [](T& t) { t.Wheel(); }},
      {"GetContentStyleOfTheColumnByTheMouseWheel",
       [column](T& t) { t.Arm(column(t, 2)->GetStyles()->OnGetContentStyle); },
       [](T& t) { t.Wheel(); }},
      {"GetFooterStyleOfTheView",
       [](T& t) {
         t.ShowFooter();
         t.Arm(t.view->GetStyles()->OnGetFooterStyle);
       },
       [](T& t) { t.Relayout(); }},
      {"GetGroupStyleOfTheView",
       [](T& t) {
         t.view->GetColumn(0)->SetGroupIndex(0);
         t.Arm(t.view->GetStyles()->OnGetGroupStyle);
       },
       [](T& t) { t.Relayout(); }},
      {"GetContentStyleOfTheColumn",
       [column](T& t) { t.Arm(column(t, 2)->GetStyles()->OnGetContentStyle); },
       [](T& t) { t.Relayout(); }},
      {"GetHeaderStyleOfTheColumn",
       [column](T& t) { t.Arm(column(t, 2)->GetStyles()->OnGetHeaderStyle); },
       [](T& t) { t.Relayout(); }},
      {"GetFooterStyleOfTheColumn",
       [column](T& t) {
         t.ShowFooter();
         t.Arm(column(t, 2)->GetStyles()->OnGetFooterStyle);
       },
       [](T& t) { t.Relayout(); }},
      // Events of a column's values.
      {"GetDisplayTextOfTheColumn", [column](T& t) { t.Arm(column(t, 2)->OnGetDisplayText); },
       [](T& t) { t.Relayout(); }},
      {"GetPropertiesOfTheColumn", [column](T& t) { t.Arm(column(t, 2)->OnGetProperties); },
       [](T& t) { t.Relayout(); }},
      // A cell whose editor's buttons follow the mouse.
      {"GetDisplayTextOfTheColumnByAMouseMoveOverACellWithButtons",
       [column](T& t) {
         t.ShowEditButtons();
         t.Arm(column(t, 2)->OnGetDisplayText);
       },
       [](T& t) { t.Mouse(WM_MOUSEMOVE, Center(t.DataCell(3, 2))); }},
      // A column's values asked outside a layout: the editor, the
      // incremental search, a sort by display text, a best fit.
      {"GetPropertiesByF2", [column](T& t) { t.Arm(column(t, 0)->OnGetProperties); },
       [](T& t) { t.Key(t.Site(), VK_F2); }},
      {"GetPropertiesByTypingToSearch",
       [column](T& t) {
         t.view->OptionsBehavior()->SetIncSearch(true);
         t.Arm(column(t, 0)->OnGetProperties);
       },
       [](T& t) { SendMessageA(t.Site(), WM_CHAR, 'v', 1); }},
      {"GetDisplayTextBySortingByAHeaderClick",
       [column](T& t) { t.Arm(column(t, 1)->OnGetDisplayText); },
       [](T& t) { t.Click(Center(t.HeaderCell(1))); }},
      {"GetPropertiesBySortingByAHeaderClick",
       [column](T& t) { t.Arm(column(t, 1)->OnGetProperties); },
       [](T& t) { t.Click(Center(t.HeaderCell(1))); }},
      {"GetPropertiesByABestFitOnAHeaderEdgeDoubleClick",
       [column](T& t) { t.Arm(column(t, 0)->OnGetProperties); }, bestFit},
      // A best fit asks the column's text of every record, then measures
      // the shown cells (a memo's cells show display texts): the first cell
      // frees the view.
      {"GetDisplayTextByABestFitOnAHeaderEdgeDoubleClickInAShownCell",
       [column](T& t) {
         column(t, 0)->SetPropertiesClass(&TkxMemoProperties::StaticClass());
         t.Pump();
         t.Paint();
         t.Arm(column(t, 0)->OnGetDisplayText);
         t.freer->spare = t.view->GetViewData()->RecordCount();
       },
       bestFit},
      // The filter drop-down of a column header.
      {"GetFilterValuesByTheFilterButton",
       [column](T& t) { t.Arm(column(t, 1)->OnGetFilterValues); },
       [](T& t) { t.ChooseFilterValue(1, t.filterValue.c_str()); }},
      {"GetFilterDisplayTextByTheFilterButton",
       [column](T& t) { t.Arm(column(t, 1)->OnGetFilterDisplayText); },
       [](T& t) { t.ChooseFilterValue(1, t.filterValue.c_str()); }},
      {"GetPropertiesByChoosingCustomInTheFilterDropDown",
       [column](T& t) { t.Arm(column(t, 1)->OnGetProperties); },
       [](T& t) {
         filter_dialog_fixture::ModalScript script(
             {[](TCustomForm* f) { f->SetModalResult(mrCancel); }});
         t.ChooseFilterValue(1, "(Custom...)");
       }},
      {"UserFilteringByChoosingAUserEntry",
       [column](T& t) {
         column(t, 1)->OnGetFilterValues =
             TkxGridGetFilterValuesEvent(t.freer, &TFreer::AddUserEntry);
         t.Arm(column(t, 1)->OnUserFiltering);
       },
       [](T& t) { t.ChooseFilterValue(1, "Top five"); }},
      {"GetPreviewStyleOfTheView",
       [column](T& t) {
         t.view->Preview()->SetColumn(column(t, 3));
         t.view->Preview()->SetVisible(true);
         t.Arm(t.view->GetStyles()->OnGetPreviewStyle);
       },
       [](T& t) { t.Relayout(); }},
      // The customization form, closed by the user.
      {"CustomizationByClosingTheCustomizationForm",
       [](T& t) {
         t.view->GetController()->SetCustomization(true);
         t.Arm(t.view->OnCustomization);
       },
       [](T& t) {
         TForm* customization = t.view->GetController()->CustomizationForm();
         ASSERT_NE(customization, nullptr);
         SendMessageA(customization->Handle(), WM_CLOSE, 0, 0);
       }},
      // A row dragged within the view, the view dragging automatically.
      {"StartDragOfTheViewByARowDrag", dragging(&TkxGridTableView::OnStartDrag), rowDrag},
      {"DragOverOfTheViewByARowDrag", dragging(&TkxGridTableView::OnDragOver), rowDrag},
      {"DragDropOfTheViewByARowDrag",
       [dragging](T& t) {
         dragging (&TkxGridTableView::OnDragDrop)(t);
         t.view->OnDragOver = TDragOverEvent(t.freer, &TFreer::Accept);
       },
       rowDrag},
      {"EndDragOfTheViewByARowDrag", dragging(&TkxGridTableView::OnEndDrag), rowDrag},
      // The filter bar's button that opens the filter builder: the dialog's
      // show event, then the user applies the filter and closes it.
      {"FilterControlDialogShowByTheFilterBarsCustomizeButton",
       [column](T& t) {
         t.view->Filtering()->SetVisible(fvAlways);
         TkxDataFilterCriteria* filter = t.view->DataController()->Filter();
         column(t, 1)->DataBinding()->AddFilterItem(filter->Root(), foNotEqual, AnsiString("zz"),
                                                    "zz", false);
         filter->SetActive(true);
         t.Pump();
         t.Arm(t.view->OnFilterControlDialogShow);
       },
       [](T& t) {
         TkxGridFilterButtonsViewInfo* buttons = t.Info()->FilterBar()->Buttons();
         TRect bounds;
         for (int i = 0; i < buttons->Count(); ++i)
           if (dynamic_cast<TkxGridFilterCustomizeButtonViewInfo*>(buttons->Items(i)))
             bounds = buttons->Items(i)->Bounds;
         ASSERT_FALSE(bounds.IsEmpty());
         filter_dialog_fixture::ModalScript script(
             {[](TCustomForm* f) {
                filter_dialog_fixture::ClickAsUser(
                    dynamic_cast<TfmFilterControlDialog*>(f)->btApply);
              },
              [](TCustomForm* f) {
                filter_dialog_fixture::ClickAsUser(dynamic_cast<TfmFilterControlDialog*>(f)->btOk);
              }});
         t.Click(Center(bounds));
         // The dialog closes at once once a column or the dataset went.
         EXPECT_EQ(script.StepsRun(), t.freer->calls > 0 && t.Alive() ? 0u : 2u);
         EXPECT_FALSE(script.LeftOpen());
       }},
      // The grid's focus moving from the master view to a detail view by a
      // click in the detail's site.
      {"FocusedViewChangedOfTheGridByAClickInADetailView",
       [](T& t) {
         auto* pattern = static_cast<TkxGridTableView*>(
             TkxGridTableView::StaticClass().CreateForControl(t.grid));
         pattern->SetName("Detail");
         pattern->GetOptionsView()->SetGroupByBox(false);
         pattern->CreateColumn()->DataBinding()->SetValueTypeClass(
             &TkxStringValueType::StaticClass());
         t.AddLevel(t.view->Level(), "DetailLevel", pattern);
         t.view->GetOptionsView()->SetExpandButtonsForEmptyDetails(true);
         auto* master = dynamic_cast<TkxGridMasterDataRow*>(t.view->GetViewData()->GetRow(0));
         ASSERT_NE(master, nullptr);
         master->Expand(false);
         t.Pump();
         t.Paint();
         ASSERT_NE(master->ActiveDetailGridView(), nullptr);
         t.detail = master->ActiveDetailGridView();
         t.Arm(t.grid->OnFocusedViewChanged);
       },
       [](T& t) {
         TWinControl* site = t.detail->GetSite();
         ASSERT_NE(site, nullptr);
         const TPoint p = Center(site->ClientRect());
         SendMessageA(site->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
         if (t.Alive()) SendMessageA(site->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
       }},
      {"CanSelectRecordByADownKey",
       [](T& t) {
         t.view->GetOptionsSelection()->SetMultiSelect(true);
         t.Arm(t.view->OnCanSelectRecord);
       },
       [](T& t) { t.Key(t.Site(), VK_DOWN); }},
      {"CanSelectRecordByAShiftClick",
       [](T& t) {
         t.view->GetOptionsSelection()->SetMultiSelect(true);
         t.Arm(t.view->OnCanSelectRecord);
       },
       [](T& t) { t.ShiftClick(Center(t.DataCell(3, 1))); }},
  };
}

// Every case of the table, on the plain and on the bound view, with a
// handler that frees the view, the column the event is about (the focused
// one for the view's events), the grid or the dataset.
struct TTargetCase {
  std::string name;
  int path;
  bool bound;
  TFreed freed;
};

// Cases that no message reaches: each is listed, checked to stay unreached,
// and skipped rather than counted as passing.
bool Unreached(const std::string& AName) {
  static const std::vector<std::string> names = {};
  return std::find(names.begin(), names.end(), AName) != names.end();
}

const std::vector<TTargetCase>& TargetCases() {
  static const std::vector<TTargetCase> cases = [] {
    std::vector<TTargetCase> all;
    const std::vector<TFreeCase> paths = Cases();
    const std::pair<TFreed, const char*> freed[] = {{TFreed::View, "View"},
                                                    {TFreed::Column, "Column"},
                                                    {TFreed::Grid, "Grid"},
                                                    {TFreed::DataSet, "DataSet"}};
    for (const bool bound : {false, true})
      for (const auto& [what, whatName] : freed)
        for (int i = 0; i < static_cast<int>(paths.size()); ++i) {
          if (what == TFreed::DataSet && !bound) continue;
          // Code that moves the grid meets the end of a path only when the
          // handler freed the grid itself.
          if (what != TFreed::Grid &&
              std::string(paths[i].name).find("BySetBoundsFromCode") != std::string::npos)
            continue;
          // The plain view's freeing cases keep their first names.
          std::string name = paths[i].name;
          if (bound || what != TFreed::View)
            name = std::string(bound ? "Bound" : "") + name + "FreesThe" + whatName;
          all.push_back({name, i, bound, what});
        }
    return all;
  }();
  return cases;
}

class GridFreedViewCaseTest : public GridFreedViewTest, public ::testing::WithParamInterface<int> {
 public:
  bool Bound() const override { return TargetCases()[GetParam()].bound; }
};

TEST_P(GridFreedViewCaseTest, EndsThePathThatFiredIt) {
  const TTargetCase& target = TargetCases()[GetParam()];
  const TFreeCase c = Cases()[target.path];
  Show();
  freeing.Begin(target.name);
  c.arm(*this);
  Doom(target.freed);
  const bool reached = ExpectFreedAfter(target.freed, [&] { c.drive(*this); });
  freeing.SetReached(reached);
  if (target.name.find("BySetBoundsFromCode") != std::string::npos) {
    EXPECT_TRUE(nextRan) << "the caller's next statements were skipped";
  }
  if (Unreached(target.name)) {
    EXPECT_FALSE(reached) << "listed as reached by no message";
    GTEST_SKIP() << "no message reaches it";
  }
  EXPECT_TRUE(reached) << "no message reached the handler";
}

INSTANTIATE_TEST_SUITE_P(Paths, GridFreedViewCaseTest,
                         ::testing::Range(0, static_cast<int>(TargetCases().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return TargetCases()[AInfo.param].name;
                         });

// A column freed by its own handler while the view paints or lays itself
// out (its header's or footer cell's custom draw, its cells' custom draw,
// its display text, its content or footer style): the paint or the
// calculation ends there, and the columns that are left are laid out (by the
// calculation at once, after a paint by the layout that follows it).
struct TColumnCase {
  const char* name;
  bool footer;
  std::function<void(GridFreedViewTest&, TkxGridColumn*)> arm;
  std::function<void(GridFreedViewTest&)> drive;
};

std::vector<TColumnCase> ColumnCases() {
  using T = GridFreedViewTest;
  const auto paint = [](T& t) { t.Paint(); };
  const auto relayout = [](T& t) { t.Relayout(); };
  return {
      {"Header", false, [](T& t, TkxGridColumn* c) { t.Arm(c->OnCustomDrawHeader); }, paint},
      {"Footer", true, [](T& t, TkxGridColumn* c) { t.Arm(c->OnCustomDrawFooterCell); }, paint},
      {"CellByItsCustomDraw", false, [](T& t, TkxGridColumn* c) { t.Arm(c->OnCustomDrawCell); },
       paint},
      {"DisplayTextInALayout", false, [](T& t, TkxGridColumn* c) { t.Arm(c->OnGetDisplayText); },
       relayout},
      {"DisplayTextByAMouseMoveOverItsCellWithButtons", false,
       [](T& t, TkxGridColumn* c) {
         t.ShowEditButtons();
         t.Arm(c->OnGetDisplayText);
       },
       [](T& t) { t.Mouse(WM_MOUSEMOVE, Center(t.DataCell(3, 1))); }},
      {"ContentStyleInALayout", false,
       [](T& t, TkxGridColumn* c) { t.Arm(c->GetStyles()->OnGetContentStyle); }, relayout},
      {"FooterStyleInALayout", true,
       [](T& t, TkxGridColumn* c) { t.Arm(c->GetStyles()->OnGetFooterStyle); }, relayout},
  };
}

class GridFreedColumnTest : public GridFreedViewTest, public ::testing::WithParamInterface<int> {};

TEST_P(GridFreedColumnTest, ByItsOwnHandlerEndsThePaintOrLayout) {
  const TColumnCase c = ColumnCases()[GetParam()];
  if (c.footer) ShowFooter();
  Show();
  TkxGridColumn* doomed = view->GetColumn(1);
  freer->target = doomed;
  c.arm(*this, doomed);
  {
    TFreedMemoryPoison poison;
    poison_tests::TFaultCounter faults;
    c.drive(*this);
    Pump();
    EXPECT_EQ(faults.Faults(), 0);
  }
  EXPECT_EQ(freer->calls, 1);
  EXPECT_EQ(freer->target, nullptr);
  EXPECT_EQ(level->GridView(), view);
  EXPECT_EQ(view->GetColumnCount(), 3);
  EXPECT_FALSE(grid->IsChangesLocked());
  Paint();
  Pump();
  EXPECT_EQ(Info()->Header()->ItemCount(), 3);
  EXPECT_EQ(view->GetColumn(1)->Caption(), "Url");
  EXPECT_NE(DrawToBitmap(grid), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cells, GridFreedColumnTest,
                         ::testing::Range(0, static_cast<int>(ColumnCases().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return std::string(ColumnCases()[AInfo.param].name);
                         });

// A column freed by its own handler while the view lays itself out, on the
// real paths that lay it out: the layout that ends there is at once one of
// the columns that remain, before any paint. The handlers asked for the
// header (the column's properties, its header style) on every path; the
// handlers of its cells (content style, display text) and a banded view's
// column on the mouse wheel, whose scroll lays the records it brings in out
// beside the calculation and measures a page in a view info of its own.
enum class TLayoutHandler { Properties, HeaderStyle, ContentStyle, DisplayText };
enum class TLayoutPath { FirstShow, Resize, HeaderEdgeDrag, SortByHeaderClick, Wheel };

struct THeaderLayoutCase {
  std::string name;
  bool banded;
  TLayoutHandler handler;
  TLayoutPath path;
};

std::vector<THeaderLayoutCase> HeaderLayoutCases() {
  struct THandler {
    TLayoutHandler handler;
    const char* name;
    bool ofTheHeader;
  };
  const THandler handlers[] = {{TLayoutHandler::Properties, "Properties", true},
                               {TLayoutHandler::HeaderStyle, "HeaderStyle", true},
                               {TLayoutHandler::ContentStyle, "ContentStyle", false},
                               {TLayoutHandler::DisplayText, "DisplayText", false}};
  const std::pair<TLayoutPath, const char*> paths[] = {
      {TLayoutPath::FirstShow, "ByTheFirstShow"},
      {TLayoutPath::Resize, "ByAResizeOfTheGrid"},
      {TLayoutPath::HeaderEdgeDrag, "ByAHeaderEdgeDrag"},
      {TLayoutPath::SortByHeaderClick, "ByASortByAHeaderClick"},
      {TLayoutPath::Wheel, "ByTheMouseWheel"}};
  std::vector<THeaderLayoutCase> cases;
  for (const bool banded : {false, true})
    for (const THandler& h : handlers)
      for (const auto& [path, pathName] : paths)
        if (path == TLayoutPath::Wheel || (h.ofTheHeader && !banded))
          cases.push_back(
              {std::string(banded ? "Banded" : "") + h.name + pathName, banded, h.handler, path});
  return cases;
}

class GridFreedColumnLayoutTest : public GridFreedViewTest,
                                  public ::testing::WithParamInterface<int> {
 public:
  void SetUp() override {
    GridFreedViewTest::SetUp();
    bandedUnit_.Initialize();
  }
  void TearDown() override {
    GridFreedViewTest::TearDown();
    bandedUnit_.Finalize();
  }
  // The view becomes a banded one of two bands, two columns each.
  void MakeBanded() {
    auto* banded = static_cast<TkxGridBandedTableView*>(
        TkxGridBandedTableView::StaticClass().CreateForControl(grid));
    banded->SetName("Banded");
    banded->GetOptionsView()->SetGroupByBox(false);
    for (const char* caption : {"Account", "Web"}) banded->Bands()->Add()->SetCaption(caption);
    for (int c = 0; c < 4; ++c) {
      TkxGridBandedColumn* column = banded->CreateColumn();
      column->SetCaption(view->GetColumn(c)->Caption());
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      column->SetWidth(80);
      column->Position()->SetBandIndex(c / 2);
      column->Position()->SetColIndex(c % 2);
    }
    level->SetGridView(banded);
    view->Free();
    view = banded;
    auto* dc = static_cast<TkxGridDataController*>(view->DataController());
    dc->SetRecordCount(50);
    for (int r = 0; r < 50; ++r)
      for (int c = 0; c < 4; ++c) dc->SetValue(r, c, AnsiString("v") + std::to_string(r * 4 + c));
  }
  void Arm(TLayoutHandler AHandler, TkxGridColumn* AColumn) {
    switch (AHandler) {
      case TLayoutHandler::Properties:
        GridFreedViewTest::Arm(AColumn->OnGetProperties);
        break;
      case TLayoutHandler::HeaderStyle:
        GridFreedViewTest::Arm(AColumn->GetStyles()->OnGetHeaderStyle);
        break;
      case TLayoutHandler::ContentStyle:
        GridFreedViewTest::Arm(AColumn->GetStyles()->OnGetContentStyle);
        break;
      case TLayoutHandler::DisplayText:
        GridFreedViewTest::Arm(AColumn->OnGetDisplayText);
        break;
    }
  }
  TRect HeaderCellOf(TkxGridColumn* AColumn) { return Info()->Header()->FindItem(AColumn)->Bounds; }
  // Sends the path's messages; nothing is pumped, so no paint comes between.
  void Drive(TLayoutPath APath) {
    switch (APath) {
      case TLayoutPath::FirstShow:
        ShowOnTop(form);
        break;
      case TLayoutPath::Resize:
        grid->SetBounds(0, 0, 420, 310);
        break;
      case TLayoutPath::HeaderEdgeDrag: {
        const TRect cell = HeaderCellOf(view->GetColumn(0));
        const TPoint edge(cell.Right - 1, (cell.Top + cell.Bottom) / 2);
        Drag(edge, TPoint(edge.X + 30, edge.Y));
        break;
      }
      case TLayoutPath::SortByHeaderClick:
        Click(Center(HeaderCellOf(view->GetColumn(0))));
        break;
      case TLayoutPath::Wheel:
        Wheel();
        break;
    }
  }
  // The view info as the next paint would find it: its header holds exactly
  // the visible columns, their cells side by side across it at the columns'
  // widths, and each data cell lies under its column's header cell.
  void ExpectTheLayoutOfTheColumnsLeft() {
    TkxGridHeaderViewInfo* header = Info()->Header();
    ASSERT_EQ(header->ItemCount(), view->GetVisibleColumnCount());
    std::vector<TkxGridColumnHeaderViewInfo*> cells;
    for (int i = 0; i < header->ItemCount(); ++i) cells.push_back(header->Items(i));
    std::sort(cells.begin(), cells.end(),
              [](auto* A, auto* B) { return A->Bounds.Left < B->Bounds.Left; });
    int left = header->Bounds.Left;
    for (TkxGridColumnHeaderViewInfo* cell : cells) {
      TkxGridColumn* column = cell->Column();
      ASSERT_GE(view->IndexOfItem(column), 0) << "a header cell of a freed column";
      EXPECT_EQ(cell->Bounds.Left, left) << column->Caption().c_str();
      EXPECT_EQ(cell->Bounds.Width(), column->Width()) << column->Caption().c_str();
      left = cell->Bounds.Right;
    }
    EXPECT_EQ(left, header->Bounds.Right);
    TkxGridRowsViewInfo* rows = Info()->RowsViewInfo();
    for (int r = 0; r < rows->ItemCount(); ++r) {
      auto* row = dynamic_cast<TkxGridDataRowViewInfo*>(rows->Items(r));
      if (!row) continue;
      EXPECT_EQ(row->CellCount(), view->GetVisibleColumnCount());
      for (int c = 0; c < row->CellCount(); ++c) {
        TkxGridDataCellViewInfo* cell = row->CellOrNil(c);
        if (!cell) continue;
        ASSERT_GE(view->IndexOfItem(cell->Column()), 0) << "a data cell of a freed column";
        const TRect under = HeaderCellOf(cell->Column());
        EXPECT_EQ(cell->Bounds.Left, under.Left);
        EXPECT_EQ(cell->Bounds.Right, under.Right);
      }
    }
  }

 private:
  TStartupTable bandedUnit_{{kxGridBandedTableViewUnit}};
};

TEST_P(GridFreedColumnLayoutTest, LeavesALayoutOfTheColumnsLeftAtOnce) {
  const THeaderLayoutCase c = HeaderLayoutCases()[GetParam()];
  if (c.banded) MakeBanded();
  if (c.path != TLayoutPath::FirstShow) Show();
  TkxGridColumn* doomed = view->GetColumn(1);
  freer->target = doomed;
  Arm(c.handler, doomed);
  {
    TFreedMemoryPoison poison;
    poison_tests::TFaultCounter faults;
    Drive(c.path);
    EXPECT_EQ(freer->target, nullptr);
    EXPECT_EQ(view->GetColumnCount(), 3);
    ExpectTheLayoutOfTheColumnsLeft();
    EXPECT_FALSE(grid->IsChangesLocked());
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.front().c_str();
    Pump();
    EXPECT_EQ(faults.Faults(), 0);
  }
  EXPECT_EQ(level->GridView(), view);
  EXPECT_NE(DrawToBitmap(grid), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Header, GridFreedColumnLayoutTest,
                         ::testing::Range(0, static_cast<int>(HeaderLayoutCases().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return HeaderLayoutCases()[AInfo.param].name;
                         });

// The banded view freed by a handler of the view: while it lays out (a
// column's content is resolved through its band's styles, which hold the
// column being resolved meanwhile), and as a band dragged off the headers
// hides, moving the focus off its column.
std::vector<TFreeCase> BandedFreeCases() {
  using T = GridFreedViewTest;
  const auto contentStyle = [](T& t) { t.Arm(t.view->GetStyles()->OnGetContentStyle); };
  return {
      {"ContentStyleOfTheViewInALayout", contentStyle, [](T& t) { t.Relayout(); }},
      {"ContentStyleOfTheViewByTheMouseWheel", contentStyle, [](T& t) { t.Wheel(); }},
      {"FocusedItemChangedByDraggingTheFocusedColumnsBandOffTheHeaders",
       [](T& t) {
         static_cast<TkxGridBandedTableView*>(t.view)->GetOptionsCustomize()->SetBandHiding(true);
         t.Arm(t.view->OnFocusedItemChanged);
       },
       [](T& t) {
         auto* info = static_cast<TkxGridBandedTableViewInfo*>(t.view->ViewInfo());
         TkxGridBand* band = static_cast<TkxGridBandedTableView*>(t.view)->Bands()->Items(0);
         const TRect header =
             info->BandedHeader()->BandsViewInfo()->FindItem(band)->HeaderViewInfo()->Bounds;
         t.Drag(Center(header), Center(t.DataCell(4, 2)));
       }}};
}

class GridFreedBandedViewTest : public GridFreedColumnLayoutTest {};

TEST_P(GridFreedBandedViewTest, EndsThePathThatFiredIt) {
  const TFreeCase c = BandedFreeCases()[GetParam()];
  MakeBanded();
  Show();
  freer->target = view;
  c.arm(*this);
  ExpectTheViewGoneAfter([&] { c.drive(*this); });
}

INSTANTIATE_TEST_SUITE_P(Banded, GridFreedBandedViewTest,
                         ::testing::Range(0, static_cast<int>(BandedFreeCases().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return std::string(BandedFreeCases()[AInfo.param].name);
                         });

// A column's properties handler that makes a column like its own, armed as
// it is, and frees its own, at every call until it has made ALimit: each
// layout of the view ends at the column it frees and meets a new one the next
// time.
class TColumnSwapper : public TObject {
  KL_CLASS(TColumnSwapper, TObject)
 public:
  explicit TColumnSwapper(int ALimit) : limit(ALimit) {}
  void GetProperties(TkxCustomGridTableItem* Sender, TkxCustomGridRecord*,
                     TkxCustomEditProperties*&) {
    if (made == limit) return;
    ++made;
    auto* view = static_cast<TkxGridTableView*>(Sender->GridView());
    Sender->Free();
    TkxGridColumn* next = view->CreateColumn();
    next->SetCaption(AnsiString("Made") + std::to_string(made));
    next->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    next->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
    next->SetWidth(80);
    next->OnGetProperties = TkxGridGetPropertiesEvent(this, &TColumnSwapper::GetProperties);
  }
  const int limit;
  int made = 0;
};

// Such a handler on a real path that lays the view out: the layout is tried
// again at once only once, then left to the message loop, so the call
// returns, the user's messages are served and a paint meets no freed column
// meanwhile; once the handler stops, the header holds exactly the columns left.
class GridEndlessRelayoutTest : public GridFreedColumnLayoutTest {
 public:
  // Serves one queued message; False when none waits. AMarker, when it is
  // the one, is only noted.
  bool ServeOne(UINT AMarker, bool& AMarkerSeen) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == AMarker && msg.hwnd == form->Handle()) {
      AMarkerSeen = true;
      return true;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
  }
};

TEST_P(GridEndlessRelayoutTest, ReturnsAndServesTheMessagesMeanwhile) {
  const TLayoutPath path = GetParam() == 0 ? TLayoutPath::Resize : TLayoutPath::Wheel;
  Show();
  freer->target = nullptr;
  const int limit = 300;
  auto* swapper = Create<TColumnSwapper>(limit);
  TkxFinally freeSwapper([swapper] { swapper->Free(); });
  view->GetColumn(1)->OnGetProperties =
      TkxGridGetPropertiesEvent(swapper, &TColumnSwapper::GetProperties);
  {
    TFreedMemoryPoison poison;
    poison_tests::TFaultCounter faults;
    Drive(path);
    const int atReturn = swapper->made;
    EXPECT_GE(atReturn, 2);
    EXPECT_LE(atReturn, 20) << "the view was laid out again and again";
    Paint();
    const UINT marker = WM_APP + 21;
    PostMessageA(form->Handle(), marker, 0, 0);
    bool markerSeen = false;
    for (int i = 0; i < 4 * limit && !markerSeen && ServeOne(marker, markerSeen);) ++i;
    EXPECT_TRUE(markerSeen);
    EXPECT_LE(swapper->made, atReturn + 8) << "a message waited for the layouts";
    // The layouts go on from the queue until the handler stops.
    bool ignored = false;
    for (int i = 0; i < 4 * limit && ServeOne(marker, ignored);) ++i;
    Pump();
    EXPECT_EQ(swapper->made, limit);
    EXPECT_EQ(faults.Faults(), 0);
  }
  EXPECT_EQ(view->GetColumnCount(), 4);
  EXPECT_EQ(view->GetColumn(3)->Caption(), AnsiString("Made") + std::to_string(limit));
  ExpectTheLayoutOfTheColumnsLeft();
  EXPECT_FALSE(grid->IsChangesLocked());
  EXPECT_NE(DrawToBitmap(grid), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layout, GridEndlessRelayoutTest, ::testing::Range(0, 2),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return std::string(AInfo.param == 0 ? "ByAResizeOfTheGrid"
                                                               : "ByTheMouseWheel");
                         });

}  // namespace grid_view_guard_tests
