// The main window's grid popup menus on the real window over the fixture
// database: a right click on a cell or below the rows of the accounts grid
// and of the history grid shows its menu at the mouse; on a column header
// nothing shows, nor without a database.
#include "AppWindowFixture.h"
#include "kxGridPopupMenu.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridTableViewInfo.h"

namespace grid_popup_menus_tests {

// Catches the platform's menu window while its modal loop runs, notes where
// it showed, and closes it.
struct TMenuCatcher {
  RECT rect{};
  bool seen = false;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND menu = FindWindowA("#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) return;
    GetWindowRect(menu, &current->rect);
    current->seen = true;
    EndMenu();
  }
  static inline TMenuCatcher* current = nullptr;
};

class GridPopupMenusTest : public AppWindowTest {
 protected:
  void OpenShown() {
    OpenFixture();
    LocateGroup(Number("select GroupID from Groups where Name = 'Bank'"));
    SelectFocusedGroup();
    LoadGroupPasswords();
    DM->qryHistory->Close();
    DM->qryHistory->Open();
    frmMain->pnlZoom->SetVisible(true);
    frmMain->GridkxAll->SetVisible(true);
    frmMain->Show();
    Pump(50);
  }
  static TkxGridTableViewInfo* Info(TkxGridDBTableView* View) {
    return static_cast<TkxGridTableViewInfo*>(View->ViewInfo());
  }
  // A right click at a point of the view's site, the cursor moved there;
  // whether a menu showed, and where.
  static bool RightClick(TkxGridDBTableView* View, const TPoint& P, TPoint& AShownAt) {
    TWinControl* site = View->GetSite();
    const TPoint screen = site->ClientToScreen(P);
    SetCursorPos(screen.X, screen.Y);
    TMenuCatcher caught;
    TMenuCatcher::current = &caught;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &TMenuCatcher::Tick);
    SendMessageA(site->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(P.X, P.Y));
    SendMessageA(site->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
    KillTimer(nullptr, timer);
    TMenuCatcher::current = nullptr;
    AShownAt = TPoint(caught.rect.left, caught.rect.top);
    Pump(20);
    return caught.seen;
  }
  // The parts of a view: a cell of the first row, below the last row, the
  // first column's header.
  static std::vector<std::pair<const char*, TPoint>> Parts(TkxGridDBTableView* View) {
    TkxGridTableViewInfo* info = Info(View);
    TkxGridRowsViewInfo* rows = info->RowsViewInfo();
    const TRect first = rows->Items(0)->Bounds;
    const TRect last = rows->Items(rows->PartVisibleCount - 1)->Bounds;
    const TRect header = info->Header()->Items(0)->Bounds;
    return {{"cell", TPoint(first.Left + 20, (first.Top + first.Bottom) / 2)},
            {"below the rows", TPoint(first.Left + 20, last.Bottom + 8)},
            {"header", TPoint(header.Left + 20, (header.Top + header.Bottom) / 2)}};
  }
};

TEST_F(GridPopupMenusTest, TheGridsMenusShowOnCellsAndBelowTheRowsOnly) {
  OpenShown();
  TfrmMain* f = frmMain;
  for (TkxGridPopupMenu* component : {f->GridPopupMenuMain, f->GridPopupMenuHist}) {
    ASSERT_NE(component, nullptr);
    EXPECT_FALSE(component->UseBuiltInPopupMenus());
    ASSERT_EQ(component->GetPopupMenuInfoCount(), 1);
    EXPECT_EQ(component->GetPopupMenuInfo(0)->HitTypes(),
              (TkxGridViewHitTypes{gvhtNone, gvhtCell}));
  }
  EXPECT_EQ(f->GridPopupMenuMain->Grid(), f->GridkxAll);
  EXPECT_EQ(f->GridPopupMenuMain->GetPopupMenuInfo(0)->PopupMenu(), f->PopupMenuGrid);
  EXPECT_EQ(f->GridPopupMenuMain->GetPopupMenuInfo(0)->GridView(), f->tvMain);
  EXPECT_EQ(f->GridPopupMenuHist->Grid(), f->GridHist);
  EXPECT_EQ(f->GridPopupMenuHist->GetPopupMenuInfo(0)->PopupMenu(), f->PUMenuHistory);
  EXPECT_EQ(f->GridPopupMenuHist->GetPopupMenuInfo(0)->GridView(), f->tvHist);
  // The grids themselves carry no menu: the components choose by the part hit.
  EXPECT_EQ(f->GridkxAll->PopupMenu(), nullptr);
  EXPECT_EQ(f->GridHist->PopupMenu(), nullptr);

  struct Grid {
    TkxGridDBTableView* view;
    TkxTabSheet* page;
    TkxGridPopupMenu* component;
    TPopupMenu* menu;
  };
  for (const Grid& g : {Grid{f->tvMain, nullptr, f->GridPopupMenuMain, f->PopupMenuGrid},
                        Grid{f->tvHist, f->TSHistory, f->GridPopupMenuHist, f->PUMenuHistory}}) {
    if (g.page) f->PC->SetActivePage(g.page);
    Pump(30);
    ASSERT_GT(g.view->DataController()->GetRecordCount(), 0) << g.view->Name().c_str();
    for (auto [name, P] : Parts(g.view)) {
      SCOPED_TRACE(g.view->Name() + " " + name);
      const bool header = std::string(name) == "header";
      TPoint shownAt;
      const bool shown = RightClick(g.view, P, shownAt);
      EXPECT_EQ(shown, !header);
      EXPECT_EQ(g.component->HitGridView(), g.view);
      if (shown) {
        EXPECT_EQ(shownAt, g.view->GetSite()->ClientToScreen(P));
      }
    }
  }
}

TEST_F(GridPopupMenusTest, WithoutADatabaseTheAccountsMenuStaysClosed) {
  OpenShown();
  TfrmMain* f = frmMain;
  f->DisableDatabaseUI();
  TPoint shownAt;
  EXPECT_FALSE(RightClick(f->tvMain, Parts(f->tvMain)[0].second, shownAt));
  EXPECT_EQ(f->GridPopupMenuMain->HitType(), gvhtCell);
  f->EnableDatabaseUI();
  EXPECT_TRUE(RightClick(f->tvMain, Parts(f->tvMain)[0].second, shownAt));
}

}  // namespace grid_popup_menus_tests
