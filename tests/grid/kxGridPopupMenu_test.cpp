// The grid popup menu component: the hit types of the hit-test codes, which
// registration a right click or the menu key on a table view shows (own
// registrations first, then the built-in menus), the component's OnPopup,
// registering, merging and the duplicate check, shortcuts of the registered
// menus, and the menus and views the component watches.
#include "kxGridPopupMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "GridFixture.h"
#include "Menus.h"
#include "kxGridTableFooterViewInfo.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_popup_menu_tests {

// The platform's menu runs a modal loop: this one records where it would
// have shown and returns at once.
class TRecordingMenu : public TPopupMenu {
  KL_CLASS(TRecordingMenu, TPopupMenu)
 public:
  using TPopupMenu::TPopupMenu;
  // The point is in screen coordinates, so the tests compare it with a site or grid point passed
  // through ClientToScreen.
  void Popup(int X, int Y) override { shown.push_back(TPoint(X, Y)); }
  std::vector<TPoint> shown;
};

// One log serves all the fakes, because the component creates its built-in menus itself and a test
// has no chance to hand them a log. Being static, it outlives a test and has to be cleared in
// SetUp.
inline std::vector<std::string>& MenuLog() {
  static std::vector<std::string> log;
  return log;
}

// A built-in menu: a component that shows itself through its procedure.
class TFakeBuiltInMenu : public TComponent, public IkxGridPopupProcProvider {
  KL_CLASS(TFakeBuiltInMenu, TComponent)
  KL_INTERFACES(TComponent, IkxGridPopupProcProvider)
 public:
  using TComponent::TComponent;
  // Hands out a method bound to this object. The component can then show the menu without knowing
  // its class.
  void GetPopupProc(TkxGridOnPopupProc& AProc) override {
    AProc = TkxGridOnPopupProc(this, &TFakeBuiltInMenu::Show);
  }
  // Writes the hit code into the log, and adds " other" when the menu passed is not the one whose
  // procedure runs. An expected "built-in 202" therefore also checks that the right menu was
  // passed.
  void Show(TComponent* AMenu, TkxCustomGridHitTest* AHitTest, int, int) {
    MenuLog().push_back("built-in " + std::to_string(AHitTest->HitTestCode()) +
                        (AMenu == this ? "" : " other"));
  }
};

class THandlers : public TObject {
  KL_CLASS(THandlers, TObject)
 public:
  // Answers the component's question before a popup with the value of allow, set by the test. A
  // registration without a menu is logged as "nil".
  void BeforePopup(TComponent* AMenu, TkxCustomGridHitTest*, int, int, bool& AllowPopup) {
    MenuLog().push_back(std::string("before ") + (AMenu ? AMenu->Name().c_str() : "nil"));
    AllowPopup = allow;
  }
  // Stands in for showing a menu: it logs the call and keeps the point, which the tests compare in
  // screen coordinates.
  void Popup(TComponent* AMenu, TkxCustomGridHitTest*, int X, int Y) {
    MenuLog().push_back(std::string("proc ") + (AMenu ? AMenu->Name().c_str() : "nil"));
    point = TPoint(X, Y);
  }
  void Clicked(TObject*) { MenuLog().push_back("clicked"); }
  bool allow = true;
  TPoint point;
};

// Each test has a grid with one focused table view, a component bound to it and a recording menu
// that is not registered yet. The built-in menu covers column headers and cells only, and several
// expected results rest on that choice.
class GridPopupMenuTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    popupUnits_.Initialize();
    MenuLog().clear();
    // The class is registered before the component is created, so popup has its built-in menu from
    // the start. Footer and empty space are left out, which gives the tests places where no
    // built-in menu answers.
    RegisterGridPopupMenuClass(&TFakeBuiltInMenu::StaticClass(),
                               TkxGridViewHitTypes{gvhtColumnHeader, gvhtCell},
                               &TkxGridTableView::StaticClass());
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 400, 300);
    table = MakeTable(grid, "Table");
    menu = MakeMenu("Menu1");
    popup = Create<TkxGridPopupMenu>(form);
    popup->SetName("GridPopupMenu1");
    popup->SetGrid(grid);
    form->Show();
    // Lets pending window messages run before a test reads the bounds of rows and headers.
    Application->ProcessMessages();
  }
  void TearDown() override {
    // The form goes first and takes the component, grid and menus with it, and the startup table
    // is finalized after them. The handlers are a member of the fixture, so they are still there
    // while the form is being freed.
    form->Free();
    form = nullptr;
    popupUnits_.Finalize();
    GridTest::TearDown();
  }
  TkxGridTableView* MakeTable(TkxGrid* AGrid, const AnsiString& AName) {
    auto* view =
        static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(AGrid));
    view->SetName(AName);
    AddLevel(AGrid->RootLevel(), "Level" + AName, view);
    view->GetOptionsView()->SetGroupByBox(false);
    view->GetOptionsView()->SetFooter(true);
    // Three rows of 20 pixels take 60 of the grid's 300, so there is empty space below them to
    // click on. The visible footer gives one more kind of target.
    view->GetOptionsView()->SetDataRowHeight(20);
    for (int i = 0; i < 2; ++i) {
      TkxGridColumn* column = view->CreateColumn();
      column->SetCaption(AnsiString("C") + std::to_string(i));
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      column->SetWidth(120);
    }
    view->DataController()->SetRecordCount(3);
    for (int r = 0; r < 3; ++r) view->DataController()->SetValue(r, 0, Variant(AnsiString("x")));
    // The new view takes the focus. A test that makes a second table on the same grid has to focus
    // the first again if it wants to click there.
    AGrid->SetFocusedView(view);
    return view;
  }
  // Without an owner given, the menu belongs to the form. Tests that check free notifications pass
  // another owner, so that the component does not learn of the menu's end through a shared owner.
  TRecordingMenu* MakeMenu(const AnsiString& AName, TComponent* AOwner = nullptr) {
    auto* result = Create<TRecordingMenu>(AOwner ? AOwner : form);
    result->SetName(AName);
    return result;
  }
  TkxGridTableViewInfo* Info(TkxGridTableView* AView) {
    return static_cast<TkxGridTableViewInfo*>(AView->ViewInfo());
  }
  static TPoint Center(const TRect& R) {
    return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  // Points of the view's site, by the part they hit.
  TPoint CellPoint(TkxGridTableView* AView) {
    // The point lies 30 pixels into the first row and halfway down it. The columns are 120 wide,
    // so this falls in column 0.
    TkxGridRowsViewInfo* rows = Info(AView)->RowsViewInfo();
    const TRect R = rows->Items(0)->Bounds;
    return TPoint(R.Left + 30, (R.Top + R.Bottom) / 2);
  }
  TPoint BelowRowsPoint(TkxGridTableView* AView) {
    // Takes the last visible row and goes 10 pixels below it. At least one row must be visible, or
    // the index would be -1.
    TkxGridRowsViewInfo* rows = Info(AView)->RowsViewInfo();
    return TPoint(30, rows->Items(rows->PartVisibleCount - 1)->Bounds.Bottom + 10);
  }
  TPoint HeaderPoint(TkxGridTableView* AView) {
    return Center(Info(AView)->Header()->Items(0)->Bounds);
  }
  TPoint FooterPoint(TkxGridTableView* AView) {
    // The fixed 30 keeps the point near the left edge, and only the height comes from the footer's
    // bounds. The tests expect code 205 here, the footer itself, and not 206 for a footer cell.
    return TPoint(30, Center(Info(AView)->Footer()->Bounds).Y);
  }
  // A real right click at a point of the view's site, the cursor moved there.
  void RightClick(TkxGridTableView* AView, const TPoint& P) {
    // The cursor is placed in screen coordinates while the messages carry the site's own. Both
    // must name the same point, since code may read either one. SendMessage returns after the
    // click has been handled, so results can be checked at once.
    TWinControl* site = AView->GetSite();
    const TPoint screen = site->ClientToScreen(P);
    SetCursorPos(screen.X, screen.Y);
    SendMessageA(site->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(P.X, P.Y));
    SendMessageA(site->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
  }
  // The code a point of the site hits.
  int CodeAt(TkxGridTableView* AView, const TPoint& P) {
    // Asks the view info directly, with no mouse message. Tests use it to confirm that a point
    // hits the intended part before they judge the menu.
    return Info(AView)->GetHitTest(P)->HitTestCode();
  }
  TPoint Screen(TkxGridTableView* AView, const TPoint& P) {
    return AView->GetSite()->ClientToScreen(P);
  }
  TFakeBuiltInMenu* BuiltIn(TkxGridPopupMenu* APopup) {
    // Gives null when the component holds no menu of that class, which is how the tests tell that
    // the built-in menus are off.
    return static_cast<TFakeBuiltInMenu*>(
        APopup->FindBuiltInPopupMenu(&TFakeBuiltInMenu::StaticClass()));
  }

  TFakePainterGrid* grid = nullptr;
  TkxGridTableView* table = nullptr;
  TRecordingMenu* menu = nullptr;
  TkxGridPopupMenu* popup = nullptr;
  THandlers handlers;
  // Cells and the empty space of a view. Headers and footers are not in the set, so a menu
  // registered with it stays away from them.
  const TkxGridViewHitTypes appTypes{gvhtNone, gvhtCell};

 private:
  TStartupTable popupUnits_{{kxGridPopupMenuUnit}};
};

// ---------------------------------------------------------------------------
// Hit types

TEST(GridPopupMenuHitTypes, EveryCodeHasItsHitTypeAndOthersNone) {
  // The grid-level entries sit 1000 above the view's own: 0 is gvhtNone and 1000 is gvhtGridNone,
  // 50 is gvhtTab and 1050 is gvhtGridTab.
  const std::vector<std::pair<int, int>> table = {
      {1000, gvhtGridNone},
      {1050, gvhtGridTab},
      {0, gvhtNone},
      {50, gvhtTab},
      {102, gvhtCell},
      {103, gvhtExpandButton},
      {101, gvhtRecord},
      {104, gvhtNavigator},
      {231, gvhtPreview},
      {202, gvhtColumnHeader},
      {204, gvhtColumnHeaderFilterButton},
      {209, gvhtFilter},
      {205, gvhtFooter},
      {206, gvhtFooterCell},
      {207, gvhtGroupFooter},
      {208, gvhtGroupFooterCell},
      {201, gvhtGroupByBox},
      {215, gvhtIndicator},
      {213, gvhtRowIndicator},
      {216, gvhtRowLevelIndent},
      {252, gvhtBand},
      {253, gvhtBandHeader},
      {301, gvhtRowCaption},
      {302, gvhtSeparator},
  };
  ASSERT_EQ(table.size(), 24u);
  for (auto [code, type] : table) EXPECT_EQ(HitTestCodeToHitType(code), type) << code;
  // The sizing edges, filter-bar buttons, header area and customization form.
  for (int code : {203, 210, 211, 212, 214, 217, 218, 251, 254})
    EXPECT_EQ(HitTestCodeToHitType(code), kxNoGridViewHitType) << code;
  // Walks from below zero to beyond 1050, the highest listed code, so a code that is mapped by
  // accident in between is found.
  for (int code = -1; code <= 1100; ++code) {
    bool listed = false;
    for (auto [c, type] : table) listed = listed || c == code;
    if (!listed) {
      // An assertion ends the test at the first wrong code, where an expectation could report
      // hundreds of them.
      ASSERT_EQ(HitTestCodeToHitType(code), kxNoGridViewHitType) << code;
    }
  }
  // No set holds the answer for an unlisted code.
  EXPECT_FALSE(TkxGridViewHitTypes::FromInt(0xFFFFFFFFu)
                   .Contains(static_cast<TkxGridViewHitType>(kxNoGridViewHitType)));
}

// ---------------------------------------------------------------------------
// The application's configuration

TEST_F(GridPopupMenuTest, TheApplicationsMenuShowsOnCellsAndEmptySpaceOnly) {
  // Two grids with a component each, as the main form has them.
  auto* grid2 = MakeGrid<TFakePainterGrid>("Grid2");
  // The second grid starts where the first one ends, at 300. Together they reach 550, and the form
  // is enlarged so that both can be clicked.
  grid2->SetBounds(0, 300, 400, 250);
  form->SetBounds(60, 60, 520, 620);
  TkxGridTableView* table2 = MakeTable(grid2, "Table2");
  TRecordingMenu* menu2 = MakeMenu("Menu2");
  auto* popup2 = Create<TkxGridPopupMenu>(form);
  popup2->SetGrid(grid2);
  for (auto [p, view, m] : {std::tuple{popup, table, menu}, std::tuple{popup2, table2, menu2}}) {
    // The built-in menus are switched off, so a click on a header, which one of them would
    // otherwise take, must show nothing at all.
    p->SetUseBuiltInPopupMenus(false);
    p->RegisterPopupMenu(m, appTypes, view);
  }
  // The second grid was added to a form already on screen, so its messages are handled before any
  // positions are read.
  Application->ProcessMessages();

  struct Case {
    const char* name;
    std::function<TPoint(TkxGridTableView*)> at;
    int code;
    bool shows;
  };
  // The points are functions and not values, because they come from the bounds of whichever view
  // the loop is on.
  const std::vector<Case> cases = {
      {"cell", [&](TkxGridTableView* v) { return CellPoint(v); }, 102, true},
      {"below the rows", [&](TkxGridTableView* v) { return BelowRowsPoint(v); }, 0, true},
      {"column header", [&](TkxGridTableView* v) { return HeaderPoint(v); }, 202, false},
      {"footer", [&](TkxGridTableView* v) { return FooterPoint(v); }, 205, false},
  };
  // Each view is tried together with the other grid's menu, so a component answering for a grid
  // that is not its own is noticed.
  for (auto [view, m, other] : {std::tuple{table, menu, menu2}, std::tuple{table2, menu2, menu}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(view->Name() + " " + c.name);
      const TPoint P = c.at(view);
      // A wrong code means that the layout has moved the point, and the case stops before it can
      // blame the menu.
      ASSERT_EQ(CodeAt(view, P), c.code);
      m->shown.clear();
      other->shown.clear();
      view->Grid()->SetFocusedView(view);
      RightClick(view, P);
      if (c.shows) {
        ASSERT_EQ(m->shown.size(), 1u);
        EXPECT_EQ(m->shown[0], Screen(view, P));
      } else {
        EXPECT_TRUE(m->shown.empty());
      }
      EXPECT_TRUE(other->shown.empty());
    }
  }
  // No built-in menus were made.
  EXPECT_EQ(BuiltIn(popup), nullptr);
  // Switching off freed the built-in menu but kept its registration. One entry remains, and its
  // menu is null.
  EXPECT_EQ(popup->BuiltInPopupMenus()->GetPopupMenuInfoCount(), 1);
  EXPECT_EQ(popup->BuiltInPopupMenus()->GetPopupMenuInfo(0)->PopupMenu(), nullptr);
}

TEST_F(GridPopupMenuTest, TheBuiltInMenusTakeWhatTheOwnRegistrationsLeave) {
  // The own registration covers empty space only, and the built-in menu covers headers and cells.
  // The footer belongs to neither.
  popup->RegisterPopupMenu(menu, TkxGridViewHitTypes{gvhtNone}, table);
  ASSERT_NE(BuiltIn(popup), nullptr);
  RightClick(table, HeaderPoint(table));
  RightClick(table, CellPoint(table));
  RightClick(table, FooterPoint(table));
  RightClick(table, BelowRowsPoint(table));
  // Four clicks give two built-in entries and one own menu. The header and the cell go to the
  // built-in menu, the empty space to the own one, and the footer shows nothing.
  EXPECT_EQ(MenuLog(), (std::vector<std::string>{"built-in 202", "built-in 102"}));
  EXPECT_EQ(menu->shown.size(), 1u);
  // The component keeps the details of the latest click, here the one below the rows.
  EXPECT_EQ(popup->HitType(), gvhtNone);
  EXPECT_EQ(popup->HitGridView(), table);
}

TEST_F(GridPopupMenuTest, AClickOutsideTheFocusedViewsSiteIsTheGridsAndMatchesAnyView) {
  // Tabs of two levels above the site: the strip is the grid's own.
  auto* second = MakeTable(grid, "Table2");
  grid->RootLevel()->Options()->SetDetailTabsPosition(dtpTop);
  // Making the second table moved the focus to it, so the focus goes back to the first. The hit
  // view is then different from the view in the registration that should match.
  grid->SetFocusedView(table);
  Application->ProcessMessages();
  TWinControl* site = table->GetSite();
  // The tabs must have pushed the site down, or half of its top would not be a point inside the
  // strip.
  ASSERT_GT(site->Top(), 4);
  auto* gridMenu = MakeMenu("GridMenu");
  popup->SetUseBuiltInPopupMenus(false);
  // A grid-level hit matches a registration of any view.
  popup->RegisterPopupMenu(gridMenu, TkxGridViewHitTypes{gvhtGridNone, gvhtGridTab}, second);
  // This menu is registered for the focused view's own empty space and tabs. It must stay hidden,
  // which shows that hits on the strip are not taken for hits of the view.
  popup->RegisterPopupMenu(menu, TkxGridViewHitTypes{gvhtNone, gvhtTab}, table);
  struct Case {
    const char* name;
    TPoint at;
    int code;
    int hitType;
  };
  // The grid's hit test gives the plain codes 50 and 0, yet the component must report the
  // grid-level types. They are the types listed for 50 + 1000 and 0 + 1000.
  const std::vector<Case> cases = {
      {"tab", TPoint(8, site->Top() / 2), 50, gvhtGridTab},
      {"empty strip", TPoint(grid->ClientWidth() - 4, site->Top() / 2), 0, gvhtGridNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(grid->ViewInfo()->GetHitTest(c.at.X, c.at.Y)->HitTestCode(), c.code);
    gridMenu->shown.clear();
    const TPoint screen = grid->ClientToScreen(c.at);
    SetCursorPos(screen.X, screen.Y);
    // The click goes to the grid's own window and not to the view's site, so the coordinates are
    // those of the grid.
    SendMessageA(grid->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(c.at.X, c.at.Y));
    SendMessageA(grid->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(c.at.X, c.at.Y));
    EXPECT_EQ(popup->HitType(), c.hitType);
    EXPECT_EQ(popup->HitPoint(), c.at);
    // The hit view is the focused table although the registration names the second one. The menu
    // still shows, because a grid-level hit does not compare views.
    EXPECT_EQ(popup->HitGridView(), table);
    ASSERT_EQ(gridMenu->shown.size(), 1u);
    EXPECT_EQ(gridMenu->shown[0], screen);
  }
  EXPECT_TRUE(menu->shown.empty());
}

// ---------------------------------------------------------------------------
// Choosing the registration

TEST_F(GridPopupMenuTest, AnOwnMenuWithAProcedureOfItsOwnShowsThroughIt) {
  popup->SetUseBuiltInPopupMenus(false);
  // This menu is no TPopupMenu, so it can show only through the procedure it provides. The log
  // entry "built-in 205" proves that the procedure was used for an own registration too.
  auto* own = Create<TFakeBuiltInMenu>(form);
  popup->RegisterPopupMenu(own, TkxGridViewHitTypes{gvhtFooter}, table);
  // Neither a TPopupMenu nor a provider: passed over.
  popup->RegisterPopupMenu(Create<TComponent>(form), TkxGridViewHitTypes{gvhtNone}, table);
  // It comes after the plain component registered for the same hit type. That one matches but
  // cannot show anything, so the search has to go on to this registration.
  popup->RegisterPopupMenu(menu, TkxGridViewHitTypes{gvhtNone}, table);
  RightClick(table, FooterPoint(table));
  RightClick(table, BelowRowsPoint(table));
  EXPECT_EQ(MenuLog(), (std::vector<std::string>{"built-in 205"}));
  EXPECT_EQ(menu->shown.size(), 1u);
  // The grid's notifications the component and the helper listen to.
  TkxGridContextPopupNotification notification(popup);
  EXPECT_EQ(notification.GetNotificationKinds().ToInt(), 40u);
  TkxGridNotifications helperNotifications(popup->OperationHelper());
  // The whole set is compared as a number, so a kind that is added or dropped fails the test.
  EXPECT_EQ(helperNotifications.GetNotificationKinds().ToInt(), 23u);
}

TEST_F(GridPopupMenuTest, OnlyTheFirstOfTwoPlainRegistrationsShows) {
  TRecordingMenu* second = MakeMenu("Menu2");
  popup->RegisterPopupMenu(menu, TkxGridViewHitTypes{gvhtCell}, table);
  popup->RegisterPopupMenu(second, TkxGridViewHitTypes{gvhtCell}, table);
  RightClick(table, CellPoint(table));
  EXPECT_EQ(menu->shown.size(), 1u);
  EXPECT_TRUE(second->shown.empty());
  // The built-in menu also covers cells. It stays out of the log because an own registration has
  // already shown.
  EXPECT_TRUE(MenuLog().empty());
}

TEST_F(GridPopupMenuTest, TheComponentsOnPopupDecidesAndNoBuiltInMenuIsTriedAfterIt) {
  popup->RegisterPopupMenu(menu, appTypes, table);
  popup->OnPopup = TkxGridBeforePopupProc(&handlers, &THandlers::BeforePopup);
  struct Case {
    bool allow;
    size_t shown;
  };
  // The refusal is tried first. A refused popup must not change the component's behaviour for the
  // next click, so the second case still shows the menu once.
  for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
    SCOPED_TRACE(c.allow);
    MenuLog().clear();
    menu->shown.clear();
    handlers.allow = c.allow;
    RightClick(table, CellPoint(table));
    EXPECT_EQ(menu->shown.size(), c.shown);
    // Asked once, for the own menu; the built-in menu for cells is not tried.
    EXPECT_EQ(MenuLog(), (std::vector<std::string>{"before Menu1"}));
  }
}

TEST_F(GridPopupMenuTest, ARegistrationsProcedureReplacesTheMenuAndWithoutAMenuNeedsAlwaysFire) {
  popup->SetUseBuiltInPopupMenus(false);
  popup->OnPopup = TkxGridBeforePopupProc(&handlers, &THandlers::BeforePopup);
  TkxGridOnPopupProc proc(&handlers, &THandlers::Popup);
  // The two registrations share a procedure but differ in the menu: none for cells, a real one for
  // empty space. The place of the click therefore chooses which of them is tested.
  popup->RegisterPopupMenu(nullptr, TkxGridViewHitTypes{gvhtCell}, table, proc);
  popup->RegisterPopupMenu(menu, TkxGridViewHitTypes{gvhtNone}, table, proc);
  struct Case {
    const char* name;
    bool alwaysFire;
    bool onCell;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"no menu", false, true, {}},
      {"no menu, always fire", true, true, {"before nil", "proc nil"}},
      {"a menu", false, false, {"before Menu1", "proc Menu1"}},
  };
  // The order in the log matters as well: the component's OnPopup is asked before the
  // registration's procedure runs. Without a menu and with the flag off, not even OnPopup is
  // called.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuLog().clear();
    // Set for each case, so the last one runs with the flag off again and shows that a
    // registration with a menu does not need it.
    popup->SetAlwaysFireOnPopup(c.alwaysFire);
    const TPoint P = c.onCell ? CellPoint(table) : BelowRowsPoint(table);
    RightClick(table, P);
    EXPECT_EQ(MenuLog(), c.log) << int(popup->HitType());
    // The point is compared only where the procedure ran, since otherwise it would still hold an
    // earlier value.
    if (!c.log.empty()) {
      EXPECT_EQ(handlers.point, Screen(table, P));
    }
  }
  // The procedure showed instead of the menu.
  EXPECT_TRUE(menu->shown.empty());
}

TEST_F(GridPopupMenuTest, TheMenuKeyOpensAtTheFocusedCellOrTheSitesCorner) {
  popup->SetUseBuiltInPopupMenus(false);
  popup->RegisterPopupMenu(menu, appTypes, table);
  TkxGridColumn* column = table->GetColumn(1);
  // Row 1 and column 1 are focused, away from the first cell, so falling back to the site's corner
  // cannot look like the right answer.
  table->DataController()->ChangeFocusedRowIndex(1);
  table->GetController()->SetFocusedItem(column);
  Application->ProcessMessages();
  HWND site = table->GetSite()->Handle();
  SendMessageA(site, WM_KEYDOWN, VK_APPS, 0);
  TkxGridTableDataCellViewInfo* cell = column->GetFocusedCellViewInfo();
  ASSERT_NE(cell, nullptr);
  // The menu hangs from the cell's lower left corner. This point is in the site's coordinates,
  // which is how HitPoint reports it, while the menu receives it converted to the screen.
  const TPoint corner(cell->Bounds.Left, cell->Bounds.Bottom);
  ASSERT_EQ(menu->shown.size(), 1u);
  EXPECT_EQ(menu->shown[0], Screen(table, corner));
  EXPECT_EQ(popup->HitPoint(), corner);
  EXPECT_EQ(popup->HitType(), gvhtCell);

  // Without records there is no focused record: the site's top-left corner.
  menu->shown.clear();
  // Removing the records leaves no focused cell to hang the menu from. The key then opens it at
  // (0, 0) of the site, and the hit counts as empty space, which appTypes includes.
  table->DataController()->SetRecordCount(0);
  Application->ProcessMessages();
  SendMessageA(site, WM_KEYDOWN, VK_APPS, 0);
  ASSERT_EQ(menu->shown.size(), 1u);
  EXPECT_EQ(menu->shown[0], Screen(table, TPoint(0, 0)));
  EXPECT_EQ(popup->HitType(), gvhtNone);
}

TEST_F(GridPopupMenuTest, TheRegisteredMenusShortcutsWorkThroughTheGrid) {
  TMenuItem* item = Create<TMenuItem>(menu);
  item->SetCaption("Copy");
  item->SetShortCut(ShortCut(VK_F9, {}));
  item->OnClick = TNotifyEvent(&handlers, &THandlers::Clicked);
  menu->Items()->Add(item);
  // The braces set the whole message to zero, so a Result of 0 afterwards means that nobody
  // handled the key.
  TWMKey message{};
  message.Msg = WM_KEYDOWN;
  message.SetCharCode(VK_F8);
  // The notification carries a pointer to the message, and the answer comes back in its Result. F8
  // belongs to no item, so it stays 0.
  grid->SendNotifications(gnkKeyDown, &message);
  EXPECT_EQ(message.Result, 0);
  // Not yet registered: not offered.
  message.SetCharCode(VK_F9);
  grid->SendNotifications(gnkKeyDown, &message);
  EXPECT_EQ(message.Result, 0);
  popup->RegisterPopupMenu(menu, appTypes, table);
  // The same F9 message is sent as before, and only the registration is new. Result becomes 1 and
  // the item's click handler runs once.
  grid->SendNotifications(gnkKeyDown, &message);
  EXPECT_EQ(message.Result, 1);
  EXPECT_EQ(MenuLog(), (std::vector<std::string>{"clicked"}));
}

// ---------------------------------------------------------------------------
// Registrations

TEST_F(GridPopupMenuTest, RegisteringAgainMergesAndUnregisteringRemovesHitTypes) {
  popup->RegisterPopupMenu(menu, TkxGridViewHitTypes{gvhtCell}, table);
  popup->RegisterPopupMenu(menu, TkxGridViewHitTypes{gvhtNone}, table);
  // A null view finds the registration already made for this menu instead of adding another. The
  // three calls leave one entry, holding cell and empty space together.
  popup->RegisterPopupMenu(menu, appTypes, nullptr);
  ASSERT_EQ(popup->GetPopupMenuInfoCount(), 1);
  TkxPopupMenuInfo* info = popup->GetPopupMenuInfo(0);
  EXPECT_EQ(info->HitTypes(), appTypes);
  popup->UnregisterPopupMenu(menu, table, TkxGridViewHitTypes{gvhtNone});
  EXPECT_EQ(info->HitTypes(), TkxGridViewHitTypes{gvhtCell});
  // Unregistering a menu that was never registered changes nothing, even though the view and the
  // hit type match an entry.
  popup->UnregisterPopupMenu(MakeMenu("Menu2"), table, TkxGridViewHitTypes{gvhtCell});
  EXPECT_EQ(popup->GetPopupMenuInfoCount(), 1);
  // Taking away the last hit type removes the registration itself. The info pointer must not be
  // read after this.
  popup->UnregisterPopupMenu(menu, table, TkxGridViewHitTypes{gvhtCell});
  EXPECT_EQ(popup->GetPopupMenuInfoCount(), 0);

  // View classes go to the built-in registry, found for descendants too.
  TkxGridDefaultPopupMenu* builtIn = popup->BuiltInPopupMenus();
  // The registry already holds the built-in menu's entry, so the test counts from here instead of
  // from zero.
  const int before = builtIn->GetPopupMenuInfoCount();
  popup->RegisterPopupMenuForViewClass(menu, TkxGridViewHitTypes{gvhtFooter},
                                       &TkxCustomGridTableView::StaticClass());
  // The class here descends from the one registered just before, so the call extends that entry.
  // One new entry then holds both footer types.
  popup->RegisterPopupMenuForViewClass(menu, TkxGridViewHitTypes{gvhtFooterCell},
                                       &TkxGridTableView::StaticClass());
  ASSERT_EQ(builtIn->GetPopupMenuInfoCount(), before + 1);
  EXPECT_EQ(builtIn->GetPopupMenuInfo(before)->HitTypes(),
            (TkxGridViewHitTypes{gvhtFooter, gvhtFooterCell}));
  // The last argument decides whether the built-in registry is searched as well. The entry is for
  // a class, and it is found by a view of a descendant of that class.
  EXPECT_EQ(popup->FindPopupMenuInfo(menu, table, true), builtIn->GetPopupMenuInfo(before));
  EXPECT_EQ(popup->FindPopupMenuInfo(menu, table, false), nullptr);
  popup->UnregisterPopupMenuForViewClass(menu, &TkxCustomGridTableView::StaticClass(),
                                         TkxGridViewHitTypes{gvhtFooter, gvhtFooterCell});
  EXPECT_EQ(builtIn->GetPopupMenuInfoCount(), before);
}

TEST_F(GridPopupMenuTest, ADuplicateRegistrationRaisesWithItsIndexAndChangesNothing) {
  auto* table2 = MakeTable(grid, "Table2");
  // A menu of another owner: only the free notification tells the component.
  TComponent* elsewhere = Create<TComponent>(nullptr);
  TRecordingMenu* menu2 = MakeMenu("Menu2", elsewhere);
  popup->RegisterPopupMenu(menu2, appTypes, table);
  popup->RegisterPopupMenu(menu, appTypes, table);
  // The entries are now 0 for menu2 and the first view, 1 for menu and the first view, and 2 for
  // menu and the second view. Entry 1 is the one that both changes below would repeat.
  popup->RegisterPopupMenu(menu, appTypes, table2);
  TkxPopupMenuInfo* second = popup->GetPopupMenuInfo(2);
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // Moving entry 2 to the first view and giving entry 0 the other menu both lead to the pair held
  // by entry 1. That is why the same index appears in both messages.
  const std::vector<Case> cases = {
      {"view", [&] { second->SetGridView(table); }},
      {"menu", [&] { popup->GetPopupMenuInfo(0)->SetPopupMenu(menu); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.change();
      FAIL() << "no error";
    } catch (const EkxGridPopupMenu& e) {
      EXPECT_EQ(e.Message(), "This PopupMenuInfo is already registered. Index: 1");
    }
  }
  // A refused change must leave the old value in place, so both entries still hold what they had
  // before.
  EXPECT_EQ(second->GridView(), table2);
  EXPECT_EQ(popup->GetPopupMenuInfo(0)->PopupMenu(), menu2);
  // The refused change kept the watch over the menu the registration holds.
  elsewhere->Free();
  // Freeing the owner freed menu2. The entry kept its place and lost only the menu.
  EXPECT_EQ(popup->GetPopupMenuInfo(0)->PopupMenu(), nullptr);
  // While the component loads, the same is accepted.
  popup->IncludeState(csLoading);
  // The same change was refused above. During loading, values arrive one after another, and a pair
  // may be doubled for a moment.
  second->SetGridView(table);
  popup->ExcludeState(csLoading);
  EXPECT_EQ(second->GridView(), table);
}

TEST_F(GridPopupMenuTest, AssigningRegistrationsReplacesAndMergesThem) {
  auto* source = Create<TkxGridPopupMenu>(form);
  TRecordingMenu* second = MakeMenu("Menu2");
  TkxGridOnPopupProc proc(&handlers, &THandlers::Popup);
  // Items of the same menu and view in the source collection.
  source->AddPopupMenuInfo(menu, TkxGridViewHitTypes{gvhtCell}, table, nullptr, proc);
  // Adding an entry directly does not merge as registering does, so the source really holds four
  // entries.
  source->AddPopupMenuInfo(second, TkxGridViewHitTypes{gvhtFooter}, table, nullptr, nullptr);
  source->AddPopupMenuInfo(menu, TkxGridViewHitTypes{gvhtNone}, table, nullptr, nullptr);
  source->AddPopupMenuInfo(second, TkxGridViewHitTypes{gvhtBand}, nullptr,
                           &TkxGridTableView::StaticClass(), nullptr);
  // An older registration is put in first, so the test can show that assigning replaces it and
  // does not add to it.
  popup->RegisterPopupMenu(MakeMenu("Old"), appTypes, table);
  const int builtIns = popup->BuiltInPopupMenus()->GetPopupMenuInfoCount();
  popup->SetPopupMenus(source->PopupMenus());
  // Four source entries become two: the two for menu and the table join into one with both hit
  // types, and the one for a view class goes to the built-in registry.
  ASSERT_EQ(popup->GetPopupMenuInfoCount(), 2);
  EXPECT_EQ(popup->GetPopupMenuInfo(0)->PopupMenu(), menu);
  EXPECT_EQ(popup->GetPopupMenuInfo(0)->HitTypes(), appTypes);
  // The entry merged in later has no procedure, and it must not wipe out the one that came with
  // the first.
  EXPECT_TRUE(popup->GetPopupMenuInfo(0)->OnPopup == proc);
  EXPECT_EQ(popup->GetPopupMenuInfo(1)->PopupMenu(), second);
  EXPECT_EQ(popup->BuiltInPopupMenus()->GetPopupMenuInfoCount(), builtIns + 1);
}

TEST_F(GridPopupMenuTest, CopiedRegistrationsTakeTheUpdatingFormsOwnComponents) {
  // Another form's component with a registration for its own menu and view.
  TForm* ancestor = Create<TForm>(nullptr);
  auto* ancestorGrid = Create<TFakePainterGrid>(ancestor);
  ancestorGrid->SetParent(ancestor);
  auto* ancestorView = static_cast<TkxGridTableView*>(
      TkxGridTableView::StaticClass().CreateForControl(ancestorGrid));
  // The view and the menu carry the same names, "Table" and "Menu1", as those of the fixture's
  // form. The second case depends on these names to find its counterparts.
  ancestorView->SetName("Table");
  TRecordingMenu* ancestorMenu = MakeMenu("Menu1", ancestor);
  auto* source = Create<TkxGridPopupMenu>(ancestor);
  TkxGridOnPopupProc proc(&handlers, &THandlers::Popup);
  source->RegisterPopupMenu(ancestorMenu, appTypes, ancestorView, proc);
  struct Case {
    const char* name;
    bool updating;
    TComponent* menu;
    TkxCustomGridView* view;
  };
  // A plain copy keeps pointing at the other form's menu and view. While the form is being
  // updated, the copy is expected to hold the components of the same names on its own form.
  for (const Case& c : {Case{"plain copy", false, ancestorMenu, ancestorView},
                        Case{"form being updated", true, menu, table}}) {
    SCOPED_TRACE(c.name);
    // The updating state has to surround the assignment, because the references are chosen while
    // the copy is being made.
    if (c.updating) form->Updating();
    popup->PopupMenus()->Assign(source->PopupMenus());
    if (c.updating) form->Updated();
    ASSERT_EQ(popup->GetPopupMenuInfoCount(), 1);
    TkxPopupMenuInfo* info = popup->GetPopupMenuInfo(0);
    EXPECT_EQ(info->PopupMenu(), c.menu);
    EXPECT_EQ(info->GridView(), c.view);
    EXPECT_EQ(info->HitTypes(), appTypes);
    EXPECT_TRUE(info->OnPopup == proc);
    // Empties the collection for the next case, and leaves no entry pointing into the other form
    // when that is freed.
    popup->PopupMenus()->Clear();
  }
  ancestor->Free();
}

// ---------------------------------------------------------------------------
// What the component watches

TEST_F(GridPopupMenuTest, AFreedSharedMenuLeavesEveryRegistrationThatHeldIt) {
  auto* table2 = MakeTable(grid, "Table2");
  // Menus of another owner: only the free notifications tell the component.
  TComponent* elsewhere = Create<TComponent>(nullptr);
  TRecordingMenu* shared = MakeMenu("Shared", elsewhere);
  TRecordingMenu* kept = MakeMenu("Kept", elsewhere);
  popup->RegisterPopupMenu(shared, appTypes, table);
  popup->RegisterPopupMenu(shared, appTypes, table2);
  popup->RegisterPopupMenu(kept, TkxGridViewHitTypes{gvhtCell}, table2);
  // The entries are 0 shared with the first view, 1 shared with the second, 2 kept with the second
  // and 3 kept with the first. Each menu is thus held twice.
  popup->RegisterPopupMenu(kept, TkxGridViewHitTypes{gvhtFooter}, table);
  // One registration letting go of a menu another still holds keeps the watch.
  popup->GetPopupMenuInfo(3)->SetPopupMenu(nullptr);
  // One freed menu has to clear both entries that hold it, not just the first one found. The
  // entries themselves stay, so the indexes remain valid.
  shared->Free();
  EXPECT_EQ(popup->GetPopupMenuInfo(0)->PopupMenu(), nullptr);
  EXPECT_EQ(popup->GetPopupMenuInfo(1)->PopupMenu(), nullptr);
  kept->Free();
  // Entry 3 gave up this menu before it was freed. Entry 2 is cleared all the same, so the watch
  // must last until the last holder lets go.
  EXPECT_EQ(popup->GetPopupMenuInfo(2)->PopupMenu(), nullptr);
  elsewhere->Free();
  // A freed view leaves its registrations without it.
  EXPECT_EQ(popup->GetPopupMenuInfo(1)->GridView(), table2);
  table2->Free();
  EXPECT_EQ(popup->GetPopupMenuInfo(1)->GridView(), nullptr);
  // Entry 0 belongs to the other view and must keep it.
  EXPECT_EQ(popup->GetPopupMenuInfo(0)->GridView(), table);
  // Another grid: the registrations lose their views.
  popup->SetGrid(MakeGrid<TFakePainterGrid>("Other"));
  // The first view still exists, but it belongs to the old grid. Its registration therefore loses
  // it, and the operation helper moves to the new grid with the component.
  EXPECT_EQ(popup->GetPopupMenuInfo(0)->GridView(), nullptr);
  EXPECT_EQ(popup->OperationHelper()->Grid(), popup->Grid());
}

TEST_F(GridPopupMenuTest, BuiltInMenusComeAndGoWithTheSwitch) {
  TFakeBuiltInMenu* first = BuiltIn(popup);
  ASSERT_NE(first, nullptr);
  // The component owns its built-in menus, so they end with it.
  EXPECT_EQ(first->Owner(), popup);
  TkxGridDefaultPopupMenu* builtIn = popup->BuiltInPopupMenus();
  ASSERT_EQ(builtIn->GetPopupMenuInfoCount(), 1);
  EXPECT_EQ(builtIn->GetPopupMenuInfo(0)->ViewClass(), &TkxGridTableView::StaticClass());
  popup->SetUseBuiltInPopupMenus(false);
  // Switching off frees the menu, so the pointer taken at the start must not be used from here on.
  EXPECT_EQ(BuiltIn(popup), nullptr);
  RightClick(table, HeaderPoint(table));
  EXPECT_TRUE(MenuLog().empty());
  popup->SetUseBuiltInPopupMenus(true);
  TFakeBuiltInMenu* fresh = BuiltIn(popup);
  ASSERT_NE(fresh, nullptr);
  // The old registration stays without its menu; a new one follows it.
  EXPECT_EQ(builtIn->GetPopupMenuInfoCount(), 2);
  RightClick(table, HeaderPoint(table));
  // There are two registrations for the header but a single entry in the log. The old one has no
  // menu left and is passed over.
  EXPECT_EQ(MenuLog(), (std::vector<std::string>{"built-in 202"}));
  EXPECT_TRUE(popup->UseBuiltInPopupMenus());
}

TEST_F(GridPopupMenuTest, FreeingTheComponentOrTheGridLeavesNothingBehind) {
  popup->RegisterPopupMenu(menu, appTypes, table);
  popup->Free();
  popup = nullptr;
  // A listener left behind on the grid would be called by this click after its component had gone.
  RightClick(table, CellPoint(table));
  EXPECT_TRUE(menu->shown.empty());
  auto* other = Create<TkxGridPopupMenu>(form);
  other->SetGrid(grid);
  // The grid is freed before the component this time. Both the component and its operation helper
  // keep a reference to the grid, and each has to drop its own.
  grid->Free();
  EXPECT_EQ(other->Grid(), nullptr);
  EXPECT_EQ(other->OperationHelper()->Grid(), nullptr);
}

}  // namespace grid_popup_menu_tests
