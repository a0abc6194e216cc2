// A handler that frees the view (or the grid) on the paths the table view's
// own cases do not reach: the card view and its dataset-bound form, the
// banded view's bands, the grid's tabs and levels, the navigator's buttons,
// the dataset-bound table view, the grid's popup menus, a master row's
// detail and the filter builder's Apply. Each case arms one event with a handler that frees, then
// drives the shown grid with the real messages a user's keys and mouse send. Freed blocks are
// overwritten meanwhile and access faults are counted, also those the system swallows inside a
// window procedure: a step that still touches the freed object shows either way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FilterDialogFixture.h"
#include "GridFreer.h"
#include "kxFilterBuilderDialog.h"
#include "kxFilterControl.h"
#include "kxGridBandedTableView.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxGridCardView.h"
#include "kxGridCardViewInfo.h"
#include "kxGridDBCardView.h"
#include "kxGridDBFixture.h"
#include "kxGridDetailsSite.h"
#include "kxGridLevel.h"
#include "kxGridOperationHelper.h"
#include "kxGridPopupMenu.h"
#include "kxGridSite.h"
#include "kxGridStdPopupMenu.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableRowViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxGridViewGuard.h"
#include "kxNavigator.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_freed_other_views_tests {

using grid_freer::Center;
using grid_freer::Holding;
using grid_freer::PressKey;
using grid_freer::TFreeing;
using grid_freer::TFreer;

enum class TKind { Cards, DBCards, Banded, Tabs, Navigator, DBTable, Menus, Master, FilterBuilder };

// A handler that frees the detail copy of a level (the first master row's,
// made from the level's pattern) at the first call that finds one: the copy a
// click or an expansion makes is freed by the handler that runs after its
// making. It frees once; a copy the row makes afresh afterwards stays.
class TCopyFreer : public TObject {
  KL_CLASS(TCopyFreer, TObject)
 public:
  template <class... A>
  void Fire(A... AArgs) {
    if (level && !found_) {
      TkxCustomGridView* pattern = level->GridView();
      if (pattern && pattern->CloneCount() == 1) {
        found_ = true;
        copy_ = TLiveToken(pattern->Clones(0));
        freer->target = pattern->Clones(0);
      }
    }
    freer->Fire(AArgs...);
  }
  // A copy was found and is gone.
  bool Freed() const { return found_ && !copy_; }

  TFreer* freer = nullptr;
  TkxGridLevel* level = nullptr;

 private:
  bool found_ = false;
  TLiveToken copy_;
};

// The counts of the table, printed at the program's end.
case_tally::TTally& tally = case_tally::NewTally("Grid freeing table of the other views");

// The cases drive the fixture from outside: its parts are public.
class GridFreedOtherViewsTest : public grid_db_fixture::GridDBTest {
 public:
  using GridDBTest::form;
  using GridDBTest::grid;
  using GridDBTest::level;
  using GridDBTest::Pump;
  using GridDBTest::PumpUntil;
  using GridDBTest::view;

  void SetUp() override {
    GridDBTest::SetUp();
    units_.Initialize();
    freer = Create<TFreer>();
    copyFreer = Create<TCopyFreer>();
    copyFreer->freer = freer;
  }
  void TearDown() override {
    FreeAndNil(copyFreer);
    FreeAndNil(freer);
    GridDBTest::TearDown();
    units_.Finalize();
    freeing.End(tally);
  }
  grid_freer::TFreeingCase freeing;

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
      case TKind::DBTable:
        BindAccounts();
        view->GetOptionsView()->SetGroupByBox(false);
        shown = view;
        MakePopup();
        break;
      case TKind::Menus:
        MakeMenus();
        break;
      case TKind::Master:
        MakeMaster();
        break;
      case TKind::FilterBuilder:
        MakeTable(level);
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
  // The table with a footer and the group-by box, and the grid's popup menu
  // with its built-in header, footer and group-by box menus.
  void MakeMenus() {
    MakeTable(level);
    table->GetOptionsView()->SetGroupByBox(true);
    table->GetOptionsView()->SetFooter(true);
    auto* item = table->DataController()->Summary()->FooterSummaryItems()->Add();
    item->SetItemLink(table->GetColumn(0));
    item->SetKind(skCount);
    item->SetPosition(spFooter);
    MakePopup();
    // The application's own menu on the cells and the group-by box.
    userMenu = Create<TPopupMenu>(form);
    auto* copy = Create<TMenuItem>(userMenu);
    copy->SetCaption("Copy");
    userMenu->Items()->Add(copy);
    popup->RegisterPopupMenu(userMenu, TkxGridViewHitTypes{gvhtCell, gvhtGroupByBox}, table);
  }
  void MakePopup() {
    popup = Create<TkxGridPopupMenu>(form);
    popup->SetName("GridPopupMenu1");
    popup->SetGrid(grid);
  }
  // A table whose rows are masters of a detail level, shown when expanded.
  void MakeMaster() {
    MakeTable(level);
    second = AddDetailLevel("Detail");
    table->GetOptionsView()->SetExpandButtonsForEmptyDetails(true);
  }
  // A level under the master's of a one-column table view named APattern.
  TkxGridLevel* AddDetailLevel(const AnsiString& APattern) {
    auto* pattern =
        static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    pattern->SetName(APattern);
    pattern->GetOptionsView()->SetGroupByBox(false);
    pattern->CreateColumn()->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    return AddLevel(level, APattern + "Level", pattern);
  }
  // A second detail level beside the master's first, the detail tabs along
  // the top, and the first row expanded on the first tab's detail.
  void ShowDetailTabs() {
    third = AddDetailLevel("Detail2");
    level->Options()->SetDetailTabsPosition(dtpTop);
    Key(VK_ADD);
    Pump();
    Paint();
  }
  // A click on a detail tab of the first row, as the user makes it.
  void ClickDetailTab(int AIndex) {
    auto* row = dynamic_cast<TkxGridMasterDataRowViewInfo*>(TableInfo()->RowsViewInfo()->Items(0));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->DetailsSiteViewInfo(), nullptr);
    ASSERT_NE(row->DetailsSiteViewInfo()->TabsViewInfo(), nullptr);
    Click(Center(row->DetailsSiteViewInfo()->TabsViewInfo()->Items(AIndex)->Bounds()));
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
  TkxGridTableViewInfo* TableInfo() {
    return static_cast<TkxGridTableViewInfo*>(shown->ViewInfo());
  }
  TRect TableHeader(int AIndex) { return TableInfo()->Header()->Items(AIndex)->Bounds; }
  // The first point of the shown table's site hitting ACode.
  TPoint TablePoint(int ACode) {
    TkxGridTableViewInfo* info = TableInfo();
    const TRect r = shown->GetSite()->ClientRect();
    for (int y = r.Top; y < r.Bottom; y += 2)
      for (int x = r.Left; x < r.Right; x += 4)
        if (info->GetHitTest(TPoint(x, y))->HitTestCode() == ACode) return TPoint(x + 2, y + 1);
    ADD_FAILURE() << "no hit " << ACode;
    return TPoint(-1, -1);
  }
  // A right click as the user makes it, the cursor over the point; a menu
  // that opens is walked by the keys to APath (its captions) and its item
  // chosen, or closed by Escape when APath is empty.
  void RightClick(const TPoint& P, std::vector<std::string> APath = {},
                  std::function<void()> AOnOpen = nullptr) {
    HWND site = Site();
    POINT screen{P.X, P.Y};
    ClientToScreen(site, &screen);
    SetCursorPos(screen.x, screen.y);
    TMenuWalk walk(std::move(APath), std::move(AOnOpen));
    Mouse(site, WM_MOUSEMOVE, P);
    Mouse(site, WM_RBUTTONDOWN, P, MK_RBUTTON);
    if (IsWindow(site)) Mouse(site, WM_RBUTTONUP, P);
  }
  // The menu key on the focused cell.
  void MenuKey(std::vector<std::string> APath = {}) {
    TMenuWalk walk(std::move(APath));
    Key(VK_APPS);
  }
  // Walks an open menu to an item, a key a tick, as the user's keys do:
  // Down to the next item, Right into a sub-menu, Enter on the item.
  class TMenuWalk {
   public:
    // AOnOpen runs once the menu shows, before the first key.
    explicit TMenuWalk(std::vector<std::string> APath, std::function<void()> AOnOpen = nullptr)
        : path_(std::move(APath)), onOpen_(std::move(AOnOpen)) {
      current_ = this;
      timer_ = SetTimer(nullptr, 0, 30, &TMenuWalk::Tick);
    }
    ~TMenuWalk() {
      KillTimer(nullptr, timer_);
      current_ = nullptr;
    }
    TMenuWalk(const TMenuWalk&) = delete;
    TMenuWalk& operator=(const TMenuWalk&) = delete;

   private:
    static void PostKey(WORD AKey) {
      PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, AKey, 1);
      PostThreadMessageA(GetCurrentThreadId(), WM_KEYUP, AKey, 1);
    }
    // The highlighted item of AMenu, -1 for none.
    static int Highlighted(HMENU AMenu) {
      for (int i = 0; i < GetMenuItemCount(AMenu); ++i)
        if (GetMenuState(AMenu, i, MF_BYPOSITION) & MF_HILITE) return i;
      return -1;
    }
    static std::string Text(HMENU AMenu, int AIndex) {
      char text[128] = {};
      GetMenuStringA(AMenu, AIndex, text, sizeof text, MF_BYPOSITION);
      return text;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
      TMenuWalk* self = current_;
      if (!self || self->done_) return;
      // Only while a menu is open: its loop is what runs this tick.
      HWND window = FindWindowA("#32768", nullptr);
      if (!window) return;
      if (self->path_.empty() || ++self->ticks_ > 60) {
        self->done_ = true;
        PostKey(VK_ESCAPE);
        PostKey(VK_ESCAPE);
        return;
      }
      if (!self->menu_) {
        self->menu_ = reinterpret_cast<HMENU>(SendMessageA(window, MN_GETHMENU, 0, 0));
        if (self->onOpen_) self->onOpen_();
      }
      HMENU menu = self->menu_;
      if (!menu) return;
      const int at = Highlighted(menu);
      if (at >= 0 && Text(menu, at) == self->path_[self->depth_]) {
        if (self->depth_ + 1 == self->path_.size()) {
          self->done_ = true;
          PostKey(VK_RETURN);
        } else {
          self->menu_ = GetSubMenu(menu, at);
          ++self->depth_;
          PostKey(VK_RIGHT);
        }
        return;
      }
      PostKey(VK_DOWN);
    }

    static inline TMenuWalk* current_ = nullptr;
    std::vector<std::string> path_;
    std::function<void()> onOpen_;
    HMENU menu_ = nullptr;
    size_t depth_ = 0;
    int ticks_ = 0;
    bool done_ = false;
    UINT_PTR timer_ = 0;
  };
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
  // A row dragged as the system's drag runs (the press waits in a loop of
  // its own for a move off it, then the drag takes the mouse) to ATo, a
  // point of AToWindow (the grid's own window unless given), and held there
  // until the freer ran.
  void DragRowAndHold(const TPoint& AFrom, const TPoint& ATo, HWND AToWindow = nullptr) {
    const HWND site = Site();
    POINT from{AFrom.X, AFrom.Y};
    ClientToScreen(site, &from);
    SetCursorPos(from.x, from.y);
    Mouse(site, WM_MOUSEMOVE, AFrom);
    PostMessageA(site, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(AFrom.X + 12, AFrom.Y));
    Mouse(site, WM_LBUTTONDOWN, AFrom, MK_LBUTTON);
    for (const int dy : {0, 1}) {
      const HWND capture = GetCapture();
      if (!capture) break;
      POINT p{ATo.X, ATo.Y + dy};
      ClientToScreen(AToWindow ? AToWindow : grid->Handle(), &p);
      SetCursorPos(p.x, p.y);
      ScreenToClient(capture, &p);
      PostMessageA(capture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
      Pump();
    }
    EXPECT_TRUE(PumpUntil([this] { return freer->calls > 0; }));
    if (const HWND capture = GetCapture()) PostMessageA(capture, WM_LBUTTONUP, 0, 0);
    Pump();
  }
  void Key(WORD AKey) { PressKey(Site(), AKey); }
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
  // Arms AEvent to free ALevel's detail copy of the first row.
  template <class... A>
  void ArmCopy(TEvent<void(A...)>& AEvent, TkxGridLevel* ALevel) {
    freer->target = nullptr;
    copyFreer->level = ALevel;
    AEvent = TEvent<void(A...)>(copyFreer, &TCopyFreer::template Fire<A...>);
  }
  // The handler frees ALevel's pattern; the copies made of it go with it.
  void FreePattern(TkxGridLevel* ALevel) {
    TkxCustomGridView* pattern = ALevel->GridView();
    freer->target = pattern;
    for (int i = 0; i < pattern->CloneCount(); ++i) patternCopies.emplace_back(pattern->Clones(i));
  }
  void WatchShown() { shownToken_ = TLiveToken(shown); }

  TFreer* freer = nullptr;
  TCopyFreer* copyFreer = nullptr;
  std::vector<TLiveToken> patternCopies;
  TkxCustomGridTableView* shown = nullptr;
  TkxGridCardView* cards = nullptr;
  TkxGridBandedTableView* banded = nullptr;
  TkxGridTableView* table = nullptr;
  TkxGridTableView* other = nullptr;
  TkxGridLevel* second = nullptr;
  TkxGridLevel* third = nullptr;
  TkxGridPopupMenu* popup = nullptr;
  TPopupMenu* userMenu = nullptr;
  TkxGridOperationHelper* helper = nullptr;
  // The filter builder's Apply frees the builder's own filter control.
  bool freeFilterControl = false;

 private:
  TLiveToken shownToken_;
  TStartupTable units_{{kxGridCardViewUnit, kxGridDBCardViewUnit, kxGridBandedTableViewUnit,
                        kxGridPopupMenuUnit, kxGridStdPopupMenuUnit, kxFilterValueContainerUnit,
                        kxFilterDialogUnit, kxFilterBuilderDialogUnit}};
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
        [](T& t) { Holding(VK_SHIFT, [&] { t.Key(VK_DOWN); }); });
    add(
        "CanSelectRecordByAShiftClick",
        [](T& t) {
          t.cards->GetOptionsSelection()->SetMultiSelect(true);
          t.Arm(t.cards->OnCanSelectRecord);
        },
        [](T& t) { Holding(VK_SHIFT, [&] { t.Click(Center(t.CardCell(1, 1)), MK_SHIFT); }); });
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
        [](T& t) { Holding(VK_CONTROL, [&] { t.Key(VK_DELETE); }); });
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
  const auto bandEdgeDrag = [bandEdge](T& t) {
    const TPoint edge = bandEdge(t, 0);
    t.Drag(edge, TPoint(edge.X + 30, edge.Y));
  };
  const auto columnEdgeDrag = [](T& t) {
    const TRect r = t.ColumnHeader(0);
    const TPoint edge(r.Right - 1, (r.Top + r.Bottom) / 2);
    t.Drag(edge, TPoint(edge.X + 20, edge.Y));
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
       [](T& t) { t.Arm(t.banded->OnBandSizeChanged); }, bandEdgeDrag},
      {"BandedCustomDrawBandHeader", TKind::Banded,
       [](T& t) { t.Arm(t.banded->OnCustomDrawBandHeader); }, paint},
      {"BandedGetBandHeaderStyleOfTheView", TKind::Banded,
       [](T& t) { t.Arm(t.banded->GetStyles()->OnGetBandHeaderStyle); }, relayout},
      {"BandedGetHeaderStyleOfTheBand", TKind::Banded,
       [](T& t) { t.Arm(t.banded->Bands()->Items(1)->Styles()->OnGetHeaderStyle); }, relayout},
      // The handler frees the band whose header it styles: the layout ends,
      // the next one lays out the bands that are left.
      {"BandedGetHeaderStyleOfTheBandFreesTheBand", TKind::Banded,
       [](T& t) {
         t.freer->target = t.banded->Bands()->Items(1);
         t.Arm(t.banded->Bands()->Items(1)->Styles()->OnGetHeaderStyle);
       },
       relayout},
      {"BandedGetBandHeaderStyleOfTheViewFreesTheBand", TKind::Banded,
       [](T& t) {
         t.freer->target = t.banded->Bands()->Items(1);
         t.Arm(t.banded->GetStyles()->OnGetBandHeaderStyle);
       },
       relayout},
      {"BandedLayoutChangedOfTheGridByABandEdgeDrag", TKind::Banded,
       [](T& t) { t.Arm(t.grid->OnLayoutChanged); }, bandEdgeDrag},
      {"BandedLayoutChangedOfTheGridByAColumnEdgeDrag", TKind::Banded,
       [](T& t) { t.Arm(t.grid->OnLayoutChanged); }, columnEdgeDrag},
      {"BandedColumnPosChangedByAColumnHeaderDrag", TKind::Banded,
       [](T& t) { t.Arm(t.banded->OnColumnPosChanged); },
       [](T& t) {
         const TRect to = t.ColumnHeader(1);
         t.Drag(Center(t.ColumnHeader(0)), TPoint(to.Right - 3, (to.Top + to.Bottom) / 2));
       }},
      {"BandedColumnSizeChangedByAColumnEdgeDrag", TKind::Banded,
       [](T& t) { t.Arm(t.banded->OnColumnSizeChanged); }, columnEdgeDrag},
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
      {"TabsGetTabStyleFreesTheOtherLevel", TKind::Tabs,
       [](T& t) {
         t.freer->target = t.second;
         t.Arm(t.grid->RootLevelStyles()->OnGetTabStyle);
       },
       paint},
  };
  cases.insert(cases.end(), tabs.begin(), tabs.end());
  // A record dragged from the view and held over the second tab, which the
  // grid opens once the mouse rests there.
  const auto dragOverSecondTab = [](T& t) {
    t.table->SetDragMode(dmAutomatic);
    t.grid->SetDragOpeningWaitTime(1);
    t.DragRowAndHold(Center(t.TableInfo()->RowsViewInfo()->Items(0)->Bounds), Center(t.Tab(1)));
  };
  for (const char* what : {"View", "Grid"})
    cases.push_back({std::string("TabsActiveTabChangedByADragHeldOverATabFreesThe") + what,
                     TKind::Tabs,
                     [what](T& t) {
                       if (std::string(what) == "Grid") t.freer->target = t.grid;
                       t.Arm(t.grid->OnActiveTabChanged);
                     },
                     dragOverSecondTab});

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

  // The dataset-bound table view: the editor and the incremental search,
  // each asking a column's properties (its value source among them).
  const auto dbColumn = [](T& t, int AIndex) { return t.view->GetColumn(AIndex); };
  const std::vector<TFreeCase> dbTable = {
      {"DBTableGetPropertiesByF2", TKind::DBTable,
       [dbColumn](T& t) { t.Arm(dbColumn(t, 0)->OnGetProperties); }, [](T& t) { t.Key(VK_F2); }},
      {"DBTableGetPropertiesByTyping", TKind::DBTable,
       [dbColumn](T& t) { t.Arm(dbColumn(t, 0)->OnGetProperties); },
       [](T& t) { SendMessageA(t.Site(), WM_CHAR, 'q', 1); }},
  };
  cases.insert(cases.end(), dbTable.begin(), dbTable.end());

  // The grid's popup menu: its OnPopup and OnMenuItemClick, the built-in
  // header, footer and group-by box menus, opened by a right click or the
  // menu key; the handler frees the view, the grid or the popup menu.
  const auto header = [](T& t) { return Center(t.TableHeader(0)); };
  const auto footer = [](T& t) { return t.TablePoint(TkxGridFooterCellHitTest::Code); };
  const auto groupByBox = [](T& t) { return t.TablePoint(TkxGridGroupByBoxHitTest::Code); };
  const auto freeing = [](const char* AWhat) {
    return [AWhat](T& t) -> TObject* {
      if (std::string(AWhat) == "Grid") return t.grid;
      if (std::string(AWhat) == "Menu") return t.popup;
      return t.shown;
    };
  };
  for (const char* what : {"View", "Grid", "Menu"}) {
    const auto target = freeing(what);
    const std::string suffix =
        std::string("Frees") +
        (std::string(what) == "Menu" ? "ThePopupMenu" : std::string("The") + what);
    auto add = [&](const std::string& AName, std::function<void(T&)> AArm,
                   std::function<void(T&)> ADrive) {
      cases.push_back({"Menus" + AName + suffix, TKind::Menus,
                       [target, AArm](T& t) {
                         t.freer->target = target(t);
                         AArm(t);
                       },
                       std::move(ADrive)});
    };
    const auto armPopup = [](T& t) { t.Arm(t.popup->OnPopup); };
    const auto armItemClick = [](T& t) { t.Arm(t.popup->OnMenuItemClick); };
    add("PopupByARightClickOnAHeader", armPopup, [header](T& t) { t.RightClick(header(t)); });
    add("PopupByARightClickOnAFooterCell", armPopup, [footer](T& t) { t.RightClick(footer(t)); });
    add("PopupByARightClickOnTheGroupByBox", armPopup,
        [groupByBox](T& t) { t.RightClick(groupByBox(t)); });
    add("PopupByTheMenuKey", armPopup, [](T& t) { t.MenuKey(); });
    add("MenuItemClickByAlignLeft", armItemClick, [header](T& t) {
      t.RightClick(header(t), {"Alignment", "Align Left"});
    });
    add("MenuItemClickBySortAscending", armItemClick,
        [header](T& t) { t.RightClick(header(t), {"Sort Ascending"}); });
    add("MenuItemClickByAFooterKind", armItemClick,
        [footer](T& t) { t.RightClick(footer(t), {"None"}); });
    add(
        "PopupOfTheRegistrationByARightClickOnTheGroupByBox",
        [](T& t) {
          t.popup->FindPopupMenuInfo(t.userMenu, t.table, false)->OnPopup =
              TFreeing<TkxGridOnPopupProc>::Make(t.freer);
        },
        [groupByBox](T& t) { t.RightClick(groupByBox(t)); });
  }
  // A column's properties asked by the header menu: its states when it
  // opens, and the Align item chosen.
  const std::vector<TFreeCase> menuProperties = {
      {"MenusGetPropertiesOfTheColumnByARightClickOnItsHeader", TKind::Menus,
       [](T& t) { t.Arm(t.table->GetColumn(0)->OnGetProperties); },
       [header](T& t) { t.RightClick(header(t)); }},
      // The sort the Sort Ascending item sets up asks how the column compares.
      {"MenusGetPropertiesOfTheColumnBySortAscending", TKind::Menus, [](T&) {},
       [header](T& t) {
         t.RightClick(header(t), {"Sort Ascending"},
                      [&t] { t.Arm(t.table->GetColumn(0)->OnGetProperties); });
       }},
      {"MenusGetPropertiesOfTheColumnByAlignLeft", TKind::Menus, [](T&) {},
       [header](T& t) {
         t.RightClick(header(t), {"Alignment", "Align Left"},
                      [&t] { t.Arm(t.table->GetColumn(0)->OnGetProperties); });
       }},
  };
  cases.insert(cases.end(), menuProperties.begin(), menuProperties.end());

  // A sort whose compare handler frees the view or the grid at its first
  // comparison, in the plain and the dataset-bound table view.
  const auto sortBy = [](int AColumn) {
    return [AColumn](T& t) { t.shown->Items(AColumn)->SetSortOrder(soAscending); };
  };
  for (TKind kind : {TKind::Menus, TKind::DBTable})
    for (const char* what : {"View", "Grid"}) {
      const bool db = kind == TKind::DBTable;
      const std::string prefix = std::string(db ? "DBTable" : "Table") + "CompareBy";
      const std::string suffix = std::string("FreesThe") + what;
      const bool grid = std::string(what) == "Grid";
      auto add = [&](const char* AName, std::function<void(T&)> ASetUp,
                     std::function<void(T&)> ADrive) {
        cases.push_back({prefix + AName + suffix, kind,
                         [grid, ASetUp](T& t) {
                           // The accounts' columns narrowed to the shown part of the grid.
                           for (int i = 0; i < t.shown->ItemCount(); ++i)
                             t.shown->Items(i)->SetWidth(60);
                           t.Pump();
                           if (ASetUp) ASetUp(t);
                           if (grid) t.freer->target = t.grid;
                           t.Arm(t.shown->DataController()->OnCompare);
                         },
                         std::move(ADrive)});
      };
      add("AHeaderClick", nullptr, [](T& t) { t.Click(Center(t.TableHeader(1))); });
      // Ctrl takes the column out of the order: the rest sorts again.
      add(
          "ACtrlClick",
          [sortBy](T& t) {
            sortBy(0)(t);
            sortBy(1)(t);
          },
          [](T& t) {
            Holding(VK_CONTROL, [&] { t.Click(Center(t.TableHeader(1)), MK_CONTROL); });
          });
      add("AShiftClick", sortBy(0),
          [](T& t) { Holding(VK_SHIFT, [&] { t.Click(Center(t.TableHeader(1)), MK_SHIFT); }); });
      add("SortAscendingInTheHeaderMenu", nullptr,
          [header](T& t) { t.RightClick(header(t), {"Sort Ascending"}); });
      add(
          "ADragIntoTheGroupByBox",
          [](T& t) {
            static_cast<TkxGridTableView*>(t.shown)->GetOptionsView()->SetGroupByBox(true);
            t.Pump();
          },
          [groupByBox](T& t) { t.Drag(Center(t.TableHeader(1)), groupByBox(t)); });
      add("ASortSetFromCode", nullptr, sortBy(1));
    }

  // The customization form opened by an operation helper's switch and closed
  // by the user: the helper's listener, told of it, frees the view or the
  // grid.
  const auto helperFreeing = [](bool AOpen, bool AGrid) {
    return [AOpen, AGrid](T& t) {
      if (!AOpen) t.table->GetController()->SetCustomization(true);
      t.helper = Create<TkxGridOperationHelper>(t.form);
      t.helper->SetGrid(t.grid);
      if (AGrid) t.freer->target = t.grid;
      t.Arm(t.helper->OnCustomizationChanged);
    };
  };
  const auto openByTheHelper = [](T& t) { t.helper->SetColumnsCustomizing(true); };
  const auto closeTheForm = [](T& t) {
    TForm* customization = t.table->GetController()->CustomizationForm();
    ASSERT_NE(customization, nullptr);
    SendMessageA(customization->Handle(), WM_CLOSE, 0, 0);
  };
  const std::vector<TFreeCase> customization = {
      {"MenusCustomizationChangedOfAHelperByOpeningTheFormFreesTheView", TKind::Menus,
       helperFreeing(true, false), openByTheHelper},
      {"MenusCustomizationChangedOfAHelperByOpeningTheFormFreesTheGrid", TKind::Menus,
       helperFreeing(true, true), openByTheHelper},
      {"MenusCustomizationChangedOfAHelperByClosingTheFormFreesTheView", TKind::Menus,
       helperFreeing(false, false), closeTheForm},
      {"MenusCustomizationChangedOfAHelperByClosingTheFormFreesTheGrid", TKind::Menus,
       helperFreeing(false, true), closeTheForm},
  };
  cases.insert(cases.end(), customization.begin(), customization.end());

  // A master row expanded by the numpad plus: the detail level's
  // OnGetGridView frees the master view, the grid or the detail's pattern.
  const auto expand = [](T& t) { t.Key(VK_ADD); };
  const std::vector<TFreeCase> master = {
      {"MasterGetGridViewOfTheDetailLevelFreesTheMasterView", TKind::Master,
       [](T& t) { t.Arm(t.second->OnGetGridView); }, expand},
      {"MasterGetGridViewOfTheDetailLevelFreesTheGrid", TKind::Master,
       [](T& t) {
         t.freer->target = t.grid;
         t.Arm(t.second->OnGetGridView);
       },
       expand},
      {"MasterGetGridViewOfTheDetailLevelFreesThePattern", TKind::Master,
       [](T& t) {
         t.freer->target = t.second->GridView();
         t.Arm(t.second->OnGetGridView);
       },
       expand},
  };
  cases.insert(cases.end(), master.begin(), master.end());

  // A record dragged and held over the first master row's expand button,
  // which the grid expands once the mouse rests there: the detail level's
  // OnGetGridView frees the master view or the grid.
  const auto dragOverExpandButton = [](T& t) {
    t.table->SetDragMode(dmAutomatic);
    t.grid->SetDragOpeningWaitTime(1);
    auto* row =
        dynamic_cast<TkxGridMasterDataRowViewInfo*>(t.TableInfo()->RowsViewInfo()->Items(0));
    ASSERT_NE(row, nullptr);
    t.DragRowAndHold(Center(t.TableInfo()->RowsViewInfo()->Items(2)->Bounds),
                     Center(row->ExpandButtonBounds), t.Site());
  };
  for (const char* what : {"MasterView", "Grid"})
    cases.push_back(
        {std::string("MasterGetGridViewOfTheDetailLevelByADragHeldOverAnExpandButtonFreesThe") +
             what,
         TKind::Master,
         [what](T& t) {
           if (std::string(what) == "Grid") t.freer->target = t.grid;
           t.Arm(t.second->OnGetGridView);
         },
         dragOverExpandButton});

  // The detail tabs of a master row, laid out as the row expands (the first
  // time, or again after a collapse) and painted with the master view: the
  // master level's tab style frees the master view, the detail level, the
  // grid, the detail's pattern or the row's copy of it.
  const auto armTabStyle = [](const std::string& AWhat) {
    return [AWhat](T& t) {
      if (AWhat == "DetailLevel") t.freer->target = t.second;
      if (AWhat == "Grid") t.freer->target = t.grid;
      if (AWhat == "Pattern") t.FreePattern(t.second);
      if (AWhat == "Clone")
        t.ArmCopy(t.level->Styles()->OnGetTabStyle, t.second);
      else
        t.Arm(t.level->Styles()->OnGetTabStyle);
    };
  };
  for (const char* what : {"MasterView", "DetailLevel", "Grid", "Pattern", "Clone"})
    for (const char* how : {"ByExpandingARow", "InAPaint", "ByExpandingAShownRow"}) {
      const std::string way = how;
      if (way == "ByExpandingAShownRow" && std::string(what) != "Pattern" &&
          std::string(what) != "Clone")
        continue;
      const auto arm = armTabStyle(what);
      cases.push_back({std::string("MasterGetTabStyleOfTheMasterLevel") + how + "FreesThe" + what,
                       TKind::Master,
                       [way, arm](T& t) {
                         t.level->Options()->SetDetailTabsPosition(dtpTop);
                         if (way != "ByExpandingARow") {
                           t.Key(VK_ADD);
                           t.Pump();
                           t.Paint();
                         }
                         if (way == "ByExpandingAShownRow") {
                           t.Key(VK_SUBTRACT);
                           t.Pump();
                         }
                         arm(t);
                       },
                       way == "InAPaint" ? paint : expand});
    }

  // A click on the second detail tab of an expanded master row, a tab not
  // shown before or one the row showed already (its copy made then): the
  // grid's tab handler frees the master view, the grid, the tab level's
  // pattern or the row's copy of it; the new tab level's OnGetGridView
  // (asked only for a tab not shown before) frees the first three.
  const auto clickSecondDetailTab = [](T& t) { t.ClickDetailTab(1); };
  for (const char* what : {"MasterView", "Pattern", "Clone", "Grid"})
    for (const bool shownBefore : {false, true}) {
      const std::string target = what;
      const auto armFreeing = [target, shownBefore](std::function<void(T&)> AArm) {
        return [target, shownBefore, AArm](T& t) {
          t.ShowDetailTabs();
          if (shownBefore) {
            t.ClickDetailTab(1);
            t.Pump();
            t.Paint();
            t.ClickDetailTab(0);
            t.Pump();
            t.Paint();
          }
          if (target == "Pattern") t.FreePattern(t.third);
          if (target == "Grid") t.freer->target = t.grid;
          AArm(t);
        };
      };
      const std::string suffix = std::string(shownBefore ? "ByAClickOnAShownDetailTabFreesThe"
                                                         : "ByAClickOnADetailTabFreesThe") +
                                 what;
      cases.push_back({"MasterActiveTabChanged" + suffix, TKind::Master, armFreeing([target](T& t) {
                         if (target == "Clone")
                           t.ArmCopy(t.grid->OnActiveTabChanged, t.third);
                         else
                           t.Arm(t.grid->OnActiveTabChanged);
                       }),
                       clickSecondDetailTab});
      if (!shownBefore && target != "Clone")
        cases.push_back({"MasterGetGridViewOfTheTabLevel" + suffix, TKind::Master,
                         armFreeing([](T& t) { t.Arm(t.third->OnGetGridView); }),
                         clickSecondDetailTab});
    }

  // The filter builder of the view, its Apply clicked: the filter control's
  // OnApplyFilter frees the control, the view or the grid.
  const auto apply = [](T& t) {
    t.table->GetColumn(1)->DataBinding()->AddFilterItem(t.table->DataController()->Filter()->Root(),
                                                        foNotEqual, AnsiString("zz"), "zz", false);
    filter_dialog_fixture::ModalScript script(
        {[&t](TCustomForm* f) {
           auto* dialog = dynamic_cast<TfmFilterControlDialog*>(f);
           if (t.freeFilterControl) t.freer->target = dialog->FilterControl();
           filter_dialog_fixture::ClickAsUser(dialog->btApply);
         },
         [](TCustomForm* f) { f->SetModalResult(mrCancel); }});
    const bool taken =
        RunFilterBuilderDialog(t.table, nullptr, clDefault, TFreeing<TNotifyEvent>::Make(t.freer),
                               TNotifyEvent(), AnsiString());
    EXPECT_FALSE(taken);
    // Without its filter control the dialog closes by itself.
    EXPECT_EQ(script.StepsRun(), t.freeFilterControl ? 1u : 2u);
  };
  const std::vector<TFreeCase> builder = {
      {"FilterBuilderApplyFilterFreesTheFilterControl", TKind::FilterBuilder,
       [](T& t) {
         t.freer->target = nullptr;
         t.freeFilterControl = true;
       },
       apply},
      {"FilterBuilderApplyFilterFreesTheView", TKind::FilterBuilder, [](T&) {}, apply},
      {"FilterBuilderApplyFilterFreesTheGrid", TKind::FilterBuilder,
       [](T& t) { t.freer->target = t.grid; }, apply},
  };
  cases.insert(cases.end(), builder.begin(), builder.end());
  return cases;
}

class GridFreedOtherViewsCaseTest : public GridFreedOtherViewsTest,
                                    public ::testing::WithParamInterface<int> {};

TEST_P(GridFreedOtherViewsCaseTest, EndsThePathThatFiredIt) {
  const TFreeCase c = Cases()[GetParam()];
  Make(c.kind);
  Show();
  WatchShown();
  freeing.Begin(c.name);
  c.arm(*this);
  TLiveToken target(freer->target);
  TLiveToken gridAlive(grid);
  // A handler that frees another object (a popup menu, a filter control,
  // a pattern) leaves the view shown.
  const bool freesShown = freer->target == shown || freer->target == grid;
  c.drive(*this);
  Pump();
  freeing.SetReached(freer->calls > 0);
  EXPECT_GE(freer->calls, 1);
  EXPECT_EQ(freer->target, nullptr);
  EXPECT_FALSE(target);
  for (const TLiveToken& copy : patternCopies) EXPECT_FALSE(copy);
  if (copyFreer->level) {
    EXPECT_TRUE(copyFreer->Freed());
    // The row shows a new copy in place of the freed one.
    Pump();
    Paint();
    TkxCustomGridView* pattern = copyFreer->level->GridView();
    ASSERT_NE(pattern, nullptr);
    ASSERT_EQ(pattern->CloneCount(), 1);
    EXPECT_TRUE(table->IsDetailVisible(pattern->Clones(0)));
  }
  if (gridAlive && !freesShown) {
    EXPECT_TRUE(Alive());
    EXPECT_FALSE(grid->IsChangesLocked());
    Pump();
    EXPECT_NE(DrawToBitmap(grid), nullptr);
    return;
  }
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
