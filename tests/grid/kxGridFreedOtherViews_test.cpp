// A handler that frees the view (or the grid) on the paths the table view's
// own cases do not reach: the card view and its dataset-bound form, the
// banded view's bands, the grid's tabs and levels, and the navigator's
// buttons. Each case arms one event with a handler that frees, then drives
// the shown grid with the real messages a user's keys and mouse send. Freed
// blocks are overwritten meanwhile and access faults are counted, also those
// the system swallows inside a window procedure: a step that still touches
// the freed object shows either way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "AllocationCounter.h"
#include "GridFreer.h"
#include "kxGridBandedTableView.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxGridCardView.h"
#include "kxGridCardViewInfo.h"
#include "kxGridDBCardView.h"
#include "kxGridDBFixture.h"
#include "kxGridDetailsSite.h"
#include "kxGridLevel.h"
#include "kxGridSite.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxGridViewGuard.h"
#include "kxNavigator.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_freed_other_views_tests {

using grid_freer::Center;
using grid_freer::TFreeing;
using grid_freer::TFreer;

enum class TKind { Cards, DBCards, Banded, Tabs, Navigator };

// The cases drive the fixture from outside: its parts are public.
class GridFreedOtherViewsTest : public grid_db_fixture::GridDBTest {
 public:
  using GridDBTest::grid;
  using GridDBTest::level;

  void SetUp() override {
    GridDBTest::SetUp();
    units_.Initialize();
    freer = Create<TFreer>();
  }
  void TearDown() override {
    FreeAndNil(freer);
    GridDBTest::TearDown();
    units_.Finalize();
  }

  // The grid shows a view of AKind on its level; the handler frees that view.
  void Make(TKind AKind) {
    switch (AKind) {
      case TKind::Cards:
      case TKind::DBCards:
        MakeCards(AKind == TKind::DBCards);
        break;
      case TKind::Banded:
        MakeBanded();
        break;
      case TKind::Tabs:
        MakeTabs();
        break;
      case TKind::Navigator:
        MakeTable(level)->GetOptionsView()->SetNavigator(true);
        break;
    }
    shown->OptionsData()->SetDeletingConfirmation(false);
    freer->target = shown;
  }
  void MakeCards(bool ADB) {
    if (ADB) {
      auto* db =
          static_cast<TkxGridDBCardView*>(TkxGridDBCardView::StaticClass().CreateForControl(grid));
      for (const char* field : {"Description", "ID", "URL"})
        db->CreateRow()->GetDataBinding()->SetFieldName(field);
      db->GetDataController()->SetKeyFieldNames("PasswordID");
      db->GetDataController()->SetDataSource(source);
      cards = db;
    } else {
      cards = static_cast<TkxGridCardView*>(TkxGridCardView::StaticClass().CreateForControl(grid));
      for (const char* caption : {"Name", "Login", "Url"}) {
        TkxCustomGridTableItem* row = cards->CreateRow();
        row->SetCaption(caption);
        row->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
        row->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      }
    }
    cards->SetName("Cards");
    cards->GetOptionsView()->SetCardWidth(150);
    level->SetGridView(cards);
    // The records are the level's view's: filled once it is on the level.
    if (!ADB) Fill(cards, 60);
    shown = cards;
  }
  void MakeBanded() {
    banded = static_cast<TkxGridBandedTableView*>(
        TkxGridBandedTableView::StaticClass().CreateForControl(grid));
    banded->SetName("Banded");
    banded->GetOptionsView()->SetGroupByBox(false);
    for (const char* caption : {"A", "B", "C"}) banded->Bands()->Add()->SetCaption(caption);
    for (int band = 0; band < 3; ++band)
      for (int c = 0; c < 2; ++c) {
        TkxGridBandedColumn* column = banded->CreateColumn();
        column->SetCaption(std::string(1, static_cast<char>('a' + band)) + std::to_string(c));
        column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
        column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
        column->SetWidth(60);
        column->Position()->SetBandIndex(band);
        column->Position()->SetColIndex(c);
      }
    level->SetGridView(banded);
    Fill(banded, 20);
    shown = banded;
  }
  // Two levels of plain table views shown as tabs along the top, the first active.
  void MakeTabs() {
    TkxGridTableView* first = MakeTable(level);
    second = AddLevel(grid->RootLevel(), "Level2", nullptr);
    other = MakeTable(second);
    table = first;
    shown = first;
    grid->RootLevelOptions()->SetDetailTabsPosition(dtpTop);
    grid->SetActiveLevel(level);
  }
  TkxGridTableView* MakeTable(TkxGridLevel* ALevel) {
    table = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    table->SetName(ALevel == level ? "Table" : "Table2");
    table->GetOptionsView()->SetGroupByBox(false);
    for (const char* caption : {"Name", "Login"}) {
      TkxGridColumn* column = table->CreateColumn();
      column->SetCaption(caption);
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      column->SetWidth(100);
    }
    ALevel->SetGridView(table);
    Fill(table, 30);
    shown = table;
    return table;
  }
  static void Fill(TkxCustomGridTableView* AView, int ARecords) {
    auto* dc = static_cast<TkxGridDataController*>(AView->DataController());
    dc->SetRecordCount(ARecords);
    for (int r = 0; r < ARecords; ++r)
      for (int c = 0; c < AView->ItemCount(); ++c)
        dc->SetValue(r, c, AnsiString("v") + std::to_string(r * 10 + c));
  }

  // Shows the grid with the view focused on its first record and item.
  void Show() {
    form->Show();
    Pump();
    shown->GetSite()->SetFocus();
    shown->GetController()->SetFocusedRowIndex(0);
    // A card's keys move between its rows while one of them has the focus.
    if (!cards) shown->GetController()->SetFocusedItem(shown->GetVisibleItem(0));
    Pump();
  }
  HWND Site() { return shown->GetSite()->Handle(); }
  TkxGridCardViewInfo* Card(int AIndex) {
    return cards->GetViewInfo()->CardsViewInfo()->Cards(AIndex);
  }
  TRect CardCell(int ACard, int ARow) { return Card(ACard)->Rows(ARow)->DataViewInfo()->Bounds; }
  TkxGridBandedTableViewInfo* BandedInfo() {
    return static_cast<TkxGridBandedTableViewInfo*>(banded->ViewInfo());
  }
  TRect BandHeader(int AIndex) {
    return BandedInfo()
        ->BandedHeader()
        ->BandsViewInfo()
        ->FindItem(banded->Bands()->Items(AIndex))
        ->HeaderViewInfo()
        ->Bounds;
  }
  TRect ColumnHeader(int AIndex) {
    return BandedInfo()->Header()->FindItem(banded->GetColumn(AIndex))->Bounds;
  }
  TRect Tab(int AIndex) {
    return grid->ViewInfo()->DetailsSiteViewInfo()->TabsViewInfo()->Items(AIndex)->Bounds();
  }
  TRect NavigatorButton(int AIndex) {
    auto* info = static_cast<TkxCustomGridTableViewInfo*>(table->ViewInfo());
    return info->GetNavigatorViewInfo()->ButtonViewInfos(AIndex)->Bounds;
  }
  TkxNavigatorControlButtons* NavigatorButtons() {
    return static_cast<TkxNavigatorControlButtons*>(table->NavigatorButtons());
  }
  // The view the case frees lives yet.
  bool Alive() { return static_cast<bool>(shownToken_) && level->GridView() == shown; }

  void Mouse(HWND AWindow, UINT AMessage, const TPoint& P, WPARAM AKeys = 0) {
    SendMessageA(AWindow, AMessage, AKeys,
                 MAKELPARAM(static_cast<short>(P.X), static_cast<short>(P.Y)));
  }
  void Click(const TPoint& P, WPARAM AKeys = 0) {
    HWND site = Site();
    Mouse(site, WM_MOUSEMOVE, P);
    Mouse(site, WM_LBUTTONDOWN, P, MK_LBUTTON | AKeys);
    if (IsWindow(site)) Mouse(site, WM_LBUTTONUP, P, AKeys);
  }
  // A press, moves past the drag threshold in four steps, a release.
  void Drag(const TPoint& AFrom, const TPoint& ATo) {
    HWND site = Site();
    Mouse(site, WM_MOUSEMOVE, AFrom);
    Mouse(site, WM_LBUTTONDOWN, AFrom, MK_LBUTTON);
    for (int i = 1; i <= 4 && IsWindow(site); ++i)
      Mouse(site, WM_MOUSEMOVE,
            TPoint(AFrom.X + (ATo.X - AFrom.X) * i / 4, AFrom.Y + (ATo.Y - AFrom.Y) * i / 4),
            MK_LBUTTON);
    if (IsWindow(site)) Mouse(site, WM_LBUTTONUP, ATo);
  }
  void Key(WORD AKey) {
    HWND site = Site();
    SendMessageA(site, WM_KEYDOWN, AKey, 1);
    if (IsWindow(site)) SendMessageA(site, WM_KEYUP, AKey, 1);
  }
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
  // F2, a typed letter, and Enter in the cell editor.
  void Edit(bool AArmAfterTyping, std::function<void()> AArm) {
    Key(VK_F2);
    if (!Alive()) return;
    HWND editor = GetFocus();
    ASSERT_NE(editor, Site());
    SendMessageA(editor, WM_CHAR, 'x', 1);
    if (AArmAfterTyping) AArm();
    if (IsWindow(editor)) {
      SendMessageA(editor, WM_KEYDOWN, VK_RETURN, 1);
      if (IsWindow(editor)) SendMessageA(editor, WM_KEYUP, VK_RETURN, 1);
    }
  }
  void Wheel() {
    RECT r;
    GetWindowRect(Site(), &r);
    SendMessageA(Site(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA),
                 MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // A real paint of the whole grid, through the windows' own paint messages.
  void Paint() {
    RedrawWindow(grid->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
  }
  // A change of the layout as a resize of the grid asks for it, then a paint.
  void Relayout() {
    grid->SetBounds(0, 0, grid->Width() + 20, grid->Height() + 10);
    Pump();
    Paint();
  }
  template <class E>
  void Arm(E& AEvent) {
    AEvent = TFreeing<E>::Make(freer);
  }
  void WatchShown() { shownToken_ = TLiveToken(shown); }

  TFreer* freer = nullptr;
  TkxCustomGridTableView* shown = nullptr;
  TkxGridCardView* cards = nullptr;
  TkxGridBandedTableView* banded = nullptr;
  TkxGridTableView* table = nullptr;
  TkxGridTableView* other = nullptr;
  TkxGridLevel* second = nullptr;

 private:
  TLiveToken shownToken_;
  TStartupTable units_{{kxGridCardViewUnit, kxGridDBCardViewUnit, kxGridBandedTableViewUnit}};
};

using T = GridFreedOtherViewsTest;

struct TFreeCase {
  std::string name;
  TKind kind;
  // Arms the event; the handler frees the shown view unless the case sets
  // the freer's target to another object.
  std::function<void(T&)> arm;
  std::function<void(T&)> drive;
};

std::vector<TFreeCase> Cases() {
  const auto paint = [](T& t) { t.Paint(); };
  const auto relayout = [](T& t) { t.Relayout(); };
  const auto down = [](T& t) { t.Key(VK_DOWN); };
  const auto clickSecondCard = [](T& t) { t.Click(Center(t.CardCell(1, 1))); };
  std::vector<TFreeCase> cases;
  for (TKind kind : {TKind::Cards, TKind::DBCards}) {
    const std::string prefix = kind == TKind::Cards ? "Card" : "DBCard";
    auto add = [&](const char* AName, std::function<void(T&)> AArm,
                   std::function<void(T&)> ADrive) {
      cases.push_back({prefix + AName, kind, std::move(AArm), std::move(ADrive)});
    };
    // Keys and clicks between cards and their rows.
    add(
        "FocusedRecordChangedByARightKey", [](T& t) { t.Arm(t.cards->OnFocusedRecordChanged); },
        [](T& t) { t.Key(VK_RIGHT); });
    add(
        "FocusedRecordChangedByAClickOnAnotherCard",
        [](T& t) { t.Arm(t.cards->OnFocusedRecordChanged); }, clickSecondCard);
    add(
        "FocusedItemChangedByADownKeyInACard",
        [](T& t) {
          t.cards->GetController()->SetFocusedItem(t.cards->GetVisibleItem(0));
          t.Arm(t.cards->OnFocusedItemChanged);
        },
        down);
    add(
        "FocusedItemChangedByAClickOnAnotherRow",
        [](T& t) { t.Arm(t.cards->OnFocusedItemChanged); },
        [](T& t) { t.Click(Center(t.CardCell(0, 2))); });
    add(
        "SelectionChangedByAShiftDownKey",
        [](T& t) {
          t.cards->GetOptionsSelection()->SetMultiSelect(true);
          t.Arm(t.cards->OnSelectionChanged);
        },
        [](T& t) { t.Holding(VK_SHIFT, [&] { t.Key(VK_DOWN); }); });
    add(
        "CanSelectRecordByAShiftClick",
        [](T& t) {
          t.cards->GetOptionsSelection()->SetMultiSelect(true);
          t.Arm(t.cards->OnCanSelectRecord);
        },
        [](T& t) { t.Holding(VK_SHIFT, [&] { t.Click(Center(t.CardCell(1, 1)), MK_SHIFT); }); });
    add(
        "CellClick", [](T& t) { t.Arm(t.cards->OnCellClick); }, clickSecondCard);
    add(
        "TopRecordIndexChangedByTheMouseWheel",
        [](T& t) { t.Arm(t.cards->OnTopRecordIndexChanged); }, [](T& t) { t.Wheel(); });
    add(
        "TopRecordIndexChangedByPageDown", [](T& t) { t.Arm(t.cards->OnTopRecordIndexChanged); },
        [](T& t) {
          t.Key(VK_NEXT);
          if (t.Alive()) t.Key(VK_NEXT);
        });
    add(
        "KeyDownOfTheView", [](T& t) { t.Arm(t.cards->OnKeyDown); }, down);
    add(
        "MouseDownOfTheView", [](T& t) { t.Arm(t.cards->OnMouseDown); }, clickSecondCard);
    add(
        "FocusedRecordChangedByCtrlDelete", [](T& t) { t.Arm(t.cards->OnFocusedRecordChanged); },
        [](T& t) { t.Holding(VK_CONTROL, [&] { t.Key(VK_DELETE); }); });
    // The cell editor in a card.
    add(
        "EditingByF2", [](T& t) { t.Arm(t.cards->OnEditing); }, [](T& t) { t.Key(VK_F2); });
    add(
        "InitEditByF2", [](T& t) { t.Arm(t.cards->OnInitEdit); }, [](T& t) { t.Key(VK_F2); });
    add(
        "EditChangedByTyping", [](T& t) { t.Arm(t.cards->OnEditChanged); },
        [](T& t) { t.Edit(false, [] {}); });
    add(
        "EditValueChangedByEnter", [](T&) {},
        [](T& t) { t.Edit(true, [&] { t.Arm(t.cards->OnEditValueChanged); }); });
    // Painting and the styles asked meanwhile.
    add(
        "CustomDrawCellOfTheView", [](T& t) { t.Arm(t.cards->OnCustomDrawCell); }, paint);
    add(
        "CustomDrawCellOfTheRow", [](T& t) { t.Arm(t.cards->GetRow(1)->OnCustomDrawCell); }, paint);
    add(
        "GetCaptionRowStyleOfTheView",
        [](T& t) {
          t.cards->GetRow(0)->SetKind(rkCaption);
          t.Arm(t.cards->GetStyles()->OnGetCaptionRowStyle);
        },
        relayout);
    add(
        "GetRowCaptionStyleOfTheView",
        [](T& t) { t.Arm(t.cards->GetStyles()->OnGetRowCaptionStyle); }, relayout);
    add(
        "GetContentStyleOfTheView", [](T& t) { t.Arm(t.cards->GetStyles()->OnGetContentStyle); },
        relayout);
    add(
        "GetCaptionStyleOfTheRow",
        [](T& t) { t.Arm(t.cards->GetRow(1)->GetStyles()->OnGetCaptionStyle); }, relayout);
    add(
        "GetCaptionRowStyleOfTheRow",
        [](T& t) {
          t.cards->GetRow(0)->SetKind(rkCaption);
          t.Arm(t.cards->GetRow(0)->GetStyles()->OnGetCaptionRowStyle);
        },
        relayout);
    add(
        "GetContentStyleOfTheRow",
        [](T& t) { t.Arm(t.cards->GetRow(1)->GetStyles()->OnGetContentStyle); }, relayout);
    add(
        "GetCardBorderStyleOfTheView",
        [](T& t) { t.Arm(t.cards->GetStyles()->OnGetCardBorderStyle); }, relayout);
    add(
        "GetDisplayTextOfTheRow", [](T& t) { t.Arm(t.cards->GetRow(1)->OnGetDisplayText); },
        relayout);
  }

  // The banded view: its bands' headers and the columns within them.
  const auto bandEdge = [](T& t, int ABand) {
    const TRect r = t.BandHeader(ABand);
    return TPoint(r.Right - 2, (r.Top + r.Bottom) / 2);
  };
  const std::vector<TFreeCase> banded = {
      {"BandedHeaderClickOfTheBand", TKind::Banded,
       [](T& t) { t.Arm(t.banded->Bands()->Items(1)->OnHeaderClick); },
       [](T& t) { t.Click(Center(t.BandHeader(1))); }},
      {"BandedBandPosChangedByABandHeaderDrag", TKind::Banded,
       [](T& t) { t.Arm(t.banded->OnBandPosChanged); },
       [](T& t) {
         const TRect to = t.BandHeader(2);
         t.Drag(Center(t.BandHeader(0)), TPoint(to.Right - 3, (to.Top + to.Bottom) / 2));
       }},
      {"BandedBandSizeChangedByABandEdgeDrag", TKind::Banded,
       [](T& t) { t.Arm(t.banded->OnBandSizeChanged); },
       [bandEdge](T& t) {
         const TPoint edge = bandEdge(t, 0);
         t.Drag(edge, TPoint(edge.X + 30, edge.Y));
       }},
      {"BandedCustomDrawBandHeader", TKind::Banded,
       [](T& t) { t.Arm(t.banded->OnCustomDrawBandHeader); }, paint},
      {"BandedGetBandHeaderStyleOfTheView", TKind::Banded,
       [](T& t) { t.Arm(t.banded->GetStyles()->OnGetBandHeaderStyle); }, relayout},
      {"BandedGetHeaderStyleOfTheBand", TKind::Banded,
       [](T& t) { t.Arm(t.banded->Bands()->Items(1)->Styles()->OnGetHeaderStyle); }, relayout},
      {"BandedColumnPosChangedByAColumnHeaderDrag", TKind::Banded,
       [](T& t) { t.Arm(t.banded->OnColumnPosChanged); },
       [](T& t) {
         const TRect to = t.ColumnHeader(1);
         t.Drag(Center(t.ColumnHeader(0)), TPoint(to.Right - 3, (to.Top + to.Bottom) / 2));
       }},
      {"BandedColumnSizeChangedByAColumnEdgeDrag", TKind::Banded,
       [](T& t) { t.Arm(t.banded->OnColumnSizeChanged); },
       [](T& t) {
         const TRect r = t.ColumnHeader(0);
         const TPoint edge(r.Right - 1, (r.Top + r.Bottom) / 2);
         t.Drag(edge, TPoint(edge.X + 20, edge.Y));
       }},
      {"BandedColumnHeaderClick", TKind::Banded, [](T& t) { t.Arm(t.banded->OnColumnHeaderClick); },
       [](T& t) { t.Click(Center(t.ColumnHeader(2))); }},
      {"BandedFocusedRecordChangedByADownKey", TKind::Banded,
       [](T& t) { t.Arm(t.banded->OnFocusedRecordChanged); }, down},
  };
  cases.insert(cases.end(), banded.begin(), banded.end());

  // The grid's tabs: a click on the second; the handler frees the active
  // view, or the grid itself.
  const auto clickSecondTab = [](T& t) {
    HWND window = t.grid->Handle();
    const TPoint at = Center(t.Tab(1));
    t.Mouse(window, WM_MOUSEMOVE, at);
    t.Mouse(window, WM_LBUTTONDOWN, at, MK_LBUTTON);
    if (IsWindow(window)) t.Mouse(window, WM_LBUTTONUP, at);
  };
  const std::vector<TFreeCase> tabs = {
      {"TabsActiveTabChangedFreesTheView", TKind::Tabs,
       [](T& t) { t.Arm(t.grid->OnActiveTabChanged); }, clickSecondTab},
      {"TabsActiveTabChangedFreesTheGrid", TKind::Tabs,
       [](T& t) {
         t.freer->target = t.grid;
         t.Arm(t.grid->OnActiveTabChanged);
       },
       clickSecondTab},
      {"TabsFocusedViewChangedByATabClick", TKind::Tabs,
       [](T& t) { t.Arm(t.grid->OnFocusedViewChanged); }, clickSecondTab},
      {"TabsGetTabStyleFreesTheView", TKind::Tabs,
       [](T& t) { t.Arm(t.grid->RootLevelStyles()->OnGetTabStyle); }, paint},
      {"TabsGetTabStyleFreesTheGrid", TKind::Tabs,
       [](T& t) {
         t.freer->target = t.grid;
         t.Arm(t.grid->RootLevelStyles()->OnGetTabStyle);
       },
       paint},
  };
  cases.insert(cases.end(), tabs.begin(), tabs.end());

  // The navigator of the view: a click on a button.
  const auto clickButton = [](int AButton) {
    return [AButton](T& t) { t.Click(Center(t.NavigatorButton(AButton))); };
  };
  const std::vector<TFreeCase> navigator = {
      {"NavigatorButtonClickOfTheButtons", TKind::Navigator,
       [](T& t) { t.Arm(t.NavigatorButtons()->OnButtonClick); }, clickButton(NBDI_NEXT)},
      {"NavigatorClickOfTheNextButton", TKind::Navigator,
       [](T& t) { t.Arm(t.NavigatorButtons()->Buttons(NBDI_NEXT)->OnClick); },
       clickButton(NBDI_NEXT)},
      {"NavigatorNextFocusedRecordChanged", TKind::Navigator,
       [](T& t) { t.Arm(t.table->OnFocusedRecordChanged); }, clickButton(NBDI_NEXT)},
      {"NavigatorDeleteFocusedRecordChanged", TKind::Navigator,
       [](T& t) { t.Arm(t.table->OnFocusedRecordChanged); }, clickButton(NBDI_DELETE)},
      {"NavigatorLastTopRecordIndexChanged", TKind::Navigator,
       [](T& t) { t.Arm(t.table->OnTopRecordIndexChanged); }, clickButton(NBDI_LAST)},
      {"NavigatorInsertFocusedRecordChanged", TKind::Navigator,
       [](T& t) { t.Arm(t.table->OnFocusedRecordChanged); }, clickButton(NBDI_INSERT)},
      {"NavigatorEditEditing", TKind::Navigator, [](T& t) { t.Arm(t.table->OnEditing); },
       clickButton(NBDI_EDIT)},
  };
  cases.insert(cases.end(), navigator.begin(), navigator.end());
  return cases;
}

class GridFreedOtherViewsCaseTest : public GridFreedOtherViewsTest,
                                    public ::testing::WithParamInterface<int> {};

TEST_P(GridFreedOtherViewsCaseTest, EndsThePathThatFiredIt) {
  const TFreeCase c = Cases()[GetParam()];
  Make(c.kind);
  Show();
  WatchShown();
  c.arm(*this);
  TLiveToken target(freer->target);
  TLiveToken gridAlive(grid);
  {
    TPoisonFreedBlocks poison;
    poison_tests::TFaultCounter faults;
    c.drive(*this);
    Pump();
    EXPECT_EQ(faults.Faults(), 0);
  }
  EXPECT_GE(freer->calls, 1);
  EXPECT_EQ(freer->target, nullptr);
  EXPECT_FALSE(target);
  if (!gridAlive) {
    // The form's owner list no longer holds it.
    EXPECT_EQ(form->FindComponent("Grid1"), nullptr);
    return;
  }
  EXPECT_NE(level->GridView(), shown);
  // The grid goes on without the view, its changes no longer held back.
  EXPECT_FALSE(grid->IsChangesLocked());
  Pump();
  EXPECT_NE(DrawToBitmap(grid), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Paths, GridFreedOtherViewsCaseTest,
                         ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return Cases()[AInfo.param].name;
                         });

}  // namespace grid_freed_other_views_tests
