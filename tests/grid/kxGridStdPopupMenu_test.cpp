// The built-in column-header and footer menus: their items in registration
// order with separators, sub-menu and glyphs; the states worked out when a
// menu opens and the actions of sorting, grouping, removing, aligning and
// the view switches; the footer's summary kinds on footer and group-footer
// cells; OnMenuItemClick replacing an action; a real right click opening the
// header menu.
#include "kxGridStdPopupMenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "kxDateEdit.h"
#include "kxGridDBFixture.h"
#include "kxGridTableViewInfo.h"
#include "kxLookupComboBox.h"
#include "kxMaskEdit.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"

namespace grid_std_popup_menu_tests {

// Receives the popup's two events and records what they pass. With the defaults no menu opens, so
// a test can read the menu that was chosen and click its items without being held up in a menu
// loop.
class THandlers : public TObject {
  KL_CLASS(THandlers, TObject)
 public:
  // Keeps the hit of a right click without showing a menu.
  void BeforePopup(TComponent* AMenu, TkxCustomGridHitTest*, int, int, bool& AllowPopup) {
    shown = AMenu;
    // False by default, which keeps the menu from opening. A test that sets it to true must also
    // arrange for the menu to be closed, or the right click will not return.
    AllowPopup = allowPopup;
  }
  void ItemClick(TObject* ASender, TkxCustomGridHitTest* AHitTest, TNotifyEvent& AHandler,
                 TList* AParams, bool& AHandled) {
    ++clicks;
    // The hit code is copied out here and the hit test pointer is not kept; -1 stands for a call
    // without a hit test.
    hitCode = AHitTest ? AHitTest->HitTestCode() : -1;
    if (callHandlerFirst) {
      // The action runs before AParams is read, because the test expects the list to hold the
      // summary item that this very run changed.
      AHandler(ASender);
      paramCount = AParams->Count();
      param = AParams->Count() ? static_cast<TObject*>(AParams->Items(0)) : nullptr;
    }
    // True lets the built-in action run after the event, false suppresses it. A handler that has
    // already called AHandler leaves it false so that the action does not run twice.
    AHandled = handled;
  }
  // Open clears it before each click, so a null after the click means that no menu was offered.
  TComponent* shown = nullptr;
  bool allowPopup = false;
  int clicks = 0;
  int hitCode = 0;
  bool handled = true;
  bool callHandlerFirst = false;
  // Stays -1 until a handler has read the list, which tells "not read" apart from an empty list
  // with 0.
  int paramCount = -1;
  TObject* param = nullptr;
};

// Puts a table view with four columns and four records on a shown form and attaches the popup menu
// to the grid. Tests open a menu with Open, which sends a real right click but leaves the menu
// closed, and then read or click its items.
class GridStdPopupMenuTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // The units are initialized before a grid, a view or the popup is created, and finalized only
    // after the form is freed.
    units_.Initialize();
    grid = MakeGrid<TFakePainterGrid>();
    grid->SetBounds(0, 0, 500, 330);
    form->SetBounds(40, 40, 540, 400);
    view = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    view->SetName("Table");
    AddLevel(grid->RootLevel(), "LevelTable", view);
    // Starts without the group-by box and with the footer. The grouping test relies on the box
    // being off to see that the action turns it on, and footer cells need the footer.
    view->GetOptionsView()->SetGroupByBox(false);
    view->GetOptionsView()->SetFooter(true);
    view->GetOptionsView()->SetDataRowHeight(20);
    name = AddColumn("Name", &TkxStringValueType::StaticClass(),
                     &TkxTextEditProperties::StaticClass());
    amount = AddColumn("Amount", &TkxIntegerValueType::StaticClass(), nullptr);
    date = AddColumn("Date", &TkxDateTimeValueType::StaticClass(),
                     &TkxDateEditProperties::StaticClass());
    owner = AddColumn("Owner", &TkxIntegerValueType::StaticClass(),
                      &TkxLookupComboBoxProperties::StaticClass());
    // Values are addressed by column index, so the order of the AddColumn calls above fixes the
    // indexes: Name 0, Amount 1, Date 2, Owner 3.
    TkxCustomDataController* dc = view->DataController();
    dc->SetRecordCount(4);
    // "b" comes twice, so grouping the four records by Name gives three groups.
    const char* names[] = {"b", "a", "b", "c"};
    for (int r = 0; r < 4; ++r) {
      dc->SetValue(r, 0, Variant(AnsiString(names[r])));
      // Gives 10, 20, 30 and 40 for records 0 to 3.
      dc->SetValue(r, 1, Variant(10 * (r + 1)));
      dc->SetValue(r, 2, Variant(TDateTime(45000.0 + r)));
      dc->SetValue(r, 3, Variant(r));
    }
    grid->SetFocusedView(view);
    popup = Create<TkxGridPopupMenu>(form);
    popup->SetName("GridPopupMenu1");
    popup->SetGrid(grid);
    popup->OnPopup = TkxGridBeforePopupProc(&handlers, &THandlers::BeforePopup);
    // The form is shown and its messages are run last, so that the site has a window and a layout
    // before the first hit test.
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    // Frees the form while the units are still initialized, and clears the pointer so that the
    // base TearDown does not meet a dangling one.
    form->Free();
    form = nullptr;
    units_.Finalize();
    GridTest::TearDown();
  }
  TkxGridColumn* AddColumn(const char* ACaption, TkxValueTypeClass AType,
                           const TkxCustomEditPropertiesMeta* AProperties) {
    TkxGridColumn* column = view->CreateColumn();
    column->SetCaption(ACaption);
    column->DataBinding()->SetValueTypeClass(AType);
    // With null the column gets no properties of its own and falls back to the default editor of
    // its value type. The alignment test needs Amount in that state.
    if (AProperties) column->SetPropertiesClass(AProperties);
    // Four columns of 110 take 440 of the grid's 500 pixels, so each header can be reached without
    // scrolling.
    column->SetWidth(110);
    return column;
  }
  TkxGridTableViewInfo* Info() { return static_cast<TkxGridTableViewInfo*>(view->ViewInfo()); }
  // The first point of the site (left to right, top to bottom) hitting ACode
  // on AColumn.
  TPoint FindPoint(int ACode, TkxGridColumn* AColumn) {
    // Probes the site in steps of 4 across and 2 down, which is enough for parts the size of a
    // header or a cell and much quicker than testing each pixel.
    const TRect R = view->GetSite()->ClientRect();
    for (int y = R.Top; y < R.Bottom; y += 2)
      for (int x = R.Left; x < R.Right; x += 4) {
        TkxCustomGridHitTest* test = Info()->GetHitTest(TPoint(x, y));
        // Hits that belong to no column fail this cast and are passed over, even if their code
        // matches.
        auto* columnTest = dynamic_cast<TkxCustomGridColumnHitTest*>(test);
        if (test->HitTestCode() == ACode && columnTest && columnTest->Column == AColumn)
          return TPoint(x + 2, y + 1);
      }
    // Reached when the part is not on screen, for example the header of a hidden column or a
    // footer cell without a summary item. The test is marked as failed and gets a point outside
    // the site.
    ADD_FAILURE() << "no hit " << ACode << " on " << AColumn->Caption();
    return TPoint(-1, -1);
  }
  // A real right click there, the cursor moved over it.
  void RightClick(const TPoint& P) {
    Application->ProcessMessages();
    TWinControl* site = view->GetSite();
    // SetCursorPos takes screen coordinates while the mouse messages carry client ones, so both
    // forms of the point are needed.
    const TPoint screen = site->ClientToScreen(P);
    SetCursorPos(screen.X, screen.Y);
    // SendMessage returns only after the window has handled the message, so what the popup events
    // recorded can be read right after the call.
    SendMessageA(site->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(P.X, P.Y));
    SendMessageA(site->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
  }
  TStdGridPopupMenu* HeaderMenu() {
    // Null when the popup has no such menu, as after SetUseBuiltInPopupMenus(false); the cast
    // passes null through.
    return static_cast<TStdGridPopupMenu*>(
        popup->FindBuiltInPopupMenu(&TkxGridStdHeaderMenu::StaticClass()));
  }
  TStdGridPopupMenu* FooterMenu() {
    return static_cast<TStdGridPopupMenu*>(
        popup->FindBuiltInPopupMenu(&TkxGridStdFooterMenu::StaticClass()));
  }
  // Right-clicks the part of the column and works out the states of the
  // menu that would open, as opening it does.
  TStdGridPopupMenu* Open(int ACode, TkxGridColumn* AColumn) {
    // Forgets the menu of an earlier click, which would otherwise pass for the result of this one.
    handlers.shown = nullptr;
    RightClick(FindPoint(ACode, AColumn));
    // Null both when no menu was offered and when it is not a built-in one. The test then fails
    // and goes on with the header menu.
    auto* menu = dynamic_cast<TStdGridPopupMenu*>(handlers.shown);
    if (!menu) {
      ADD_FAILURE() << "no built-in menu for " << ACode;
      return HeaderMenu();
    }
    // The event refuses the popup by default, so the captions, checks and enabled states that
    // opening would work out have to be brought up to date here.
    menu->UpdateMenuItems(menu->Items());
    return menu;
  }
  TStdGridPopupMenu* OpenHeader(TkxGridColumn* AColumn) { return Open(202, AColumn); }
  TStdGridPopupMenu* OpenFooter(TkxGridColumn* AColumn) { return Open(206, AColumn); }
  // Searches depth first in menu order and returns the first exact match, so "Align Left" is found
  // inside "Alignment". Captions are filled in by UpdateMenuItems, so a menu that was not updated
  // yet will not match.
  static TMenuItem* Find(TMenuItem* AParent, const AnsiString& ACaption) {
    for (int i = 0; i < AParent->Count(); ++i) {
      TMenuItem* item = AParent->Items(i);
      if (item->Caption() == ACaption) return item;
      if (TMenuItem* found = Find(item, ACaption)) return found;
    }
    return nullptr;
  }
  // The item of that caption; a missing one fails and reads as a blank item.
  TMenuItem* Item(TStdGridPopupMenu* AMenu, const AnsiString& ACaption) {
    if (TMenuItem* item = Find(AMenu->Items(), ACaption)) return item;
    ADD_FAILURE() << "no item " << ACaption;
    // Made on first need and then shared by later misses. Since the result is not null, calls such
    // as Item(...)->Enabled() can follow directly, and the failure above reports the miss.
    if (!missing) missing = Create<TMenuItem>(form);
    return missing;
  }
  // Clicks the item as choosing it in the open menu does.
  void Click(TStdGridPopupMenu* AMenu, const AnsiString& ACaption) {
    if (TMenuItem* item = Item(AMenu, ACaption)) item->Click();
    // Runs queued messages, so that work posted by the action and the new layout are done before
    // the caller checks or clicks again.
    Application->ProcessMessages();
  }
  // Lists one level only: a sub-menu shows up as its own caption, and its items need a second call
  // with that item as parent. Separators read as "-".
  static std::vector<std::string> Captions(TMenuItem* AParent) {
    std::vector<std::string> result;
    for (int i = 0; i < AParent->Count(); ++i) result.push_back(AParent->Items(i)->Caption());
    return result;
  }
  TkxDataSummary* Summary() { return view->DataController()->Summary(); }
  // A footer cell shows only for a column with a summary item there.
  static TkxDataSummaryItem* AddItem(TkxDataSummaryItems* AItems, TkxGridColumn* AColumn,
                                     TkxSummaryKind AKind) {
    TkxDataSummaryItem* item = AItems->Add();
    item->SetItemLink(AColumn);
    item->SetKind(AKind);
    // The position puts the value into the footer, and the messages run below let the view lay out
    // the new cell, which FindPoint must be able to hit.
    item->SetPosition(spFooter);
    Application->ProcessMessages();
    return item;
  }
  // The items of AItems on AColumn, as "kind/position".
  static std::vector<std::string> ItemsOf(TkxDataSummaryItems* AItems, TkxGridColumn* AColumn) {
    // Both parts are the numeric values of the enums: a Sum item in the footer reads "1/1", Min
    // reads "2/1" and Max "3/1".
    std::vector<std::string> result;
    for (int i = 0; i < AItems->Count(); ++i)
      if (AItems->Items(i)->GetItemLink() == AColumn)
        result.push_back(std::to_string(AItems->Items(i)->Kind()) + "/" +
                         std::to_string(AItems->Items(i)->Position()));
    return result;
  }

  TFakePainterGrid* grid = nullptr;
  TkxGridTableView* view = nullptr;
  TkxGridColumn* name = nullptr;
  TkxGridColumn* amount = nullptr;
  TkxGridColumn* date = nullptr;
  TkxGridColumn* owner = nullptr;
  TkxGridPopupMenu* popup = nullptr;
  // The popup's events are bound to the address of this member, so it has to live as long as the
  // popup can raise them.
  THandlers handlers;
  TMenuItem* missing = nullptr;

 private:
  // Only collects the entries, the popup units after those of the grid; nothing is initialized
  // until SetUp asks for it.
  TStartupTable units_{[] {
    std::vector<TUnitEntry> units = grid_db_fixture::GridDBUnits();
    units.push_back(kxGridPopupMenuUnit);
    units.push_back(kxGridStdPopupMenuUnit);
    return units;
  }()};
};

// ---------------------------------------------------------------------------
// Items

TEST_F(GridStdPopupMenuTest, MenusListTheRegisteredOperationsInOrderWithSeparatorsAndGlyphs) {
  TStdGridPopupMenu* header = OpenHeader(name);
  ASSERT_EQ(header, HeaderMenu());
  EXPECT_EQ(Captions(header->Items()),
            (std::vector<std::string>{
                "Sort Ascending", "Sort Descending", "Clear Sorting", "-", "Group By This Field",
                "Group By Box", "-", "Footer", "Group Footers", "-", "Remove This Column",
                "Field Chooser", "-", "Alignment", "Best Fit", "-", "Best Fit (all columns)"}));
  TMenuItem* alignment = Item(header, "Alignment");
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(Captions(alignment),
            (std::vector<std::string>{"Align Left", "Align Right", "Align Center"}));
  // An empty event: the item only opens its sub-menu and has no action of its own.
  EXPECT_EQ(alignment->OnClick, TNotifyEvent());
  // Without a summary item Amount would have no footer cell to right-click.
  AddItem(Summary()->FooterSummaryItems(), amount, skSum);
  TStdGridPopupMenu* footer = OpenFooter(amount);
  ASSERT_EQ(footer, FooterMenu());
  EXPECT_EQ(Captions(footer->Items()),
            (std::vector<std::string>{"Sum", "Min", "Max", "Count", "Average", "-", "None"}));

  // Glyphs in registration order: HdrImg1, 2, 3, 7, 10, 11, 8, 4, 5, 6, 9,
  // then FtrImg1 to 5; items without one show none.
  const std::vector<std::pair<const char*, int>> glyphs = {
      {"Sort Ascending", 0},      {"Sort Descending", 1},     {"Clear Sorting", -1},
      {"Group By This Field", 2}, {"Group By Box", 3},        {"Footer", 4},
      {"Group Footers", 5},       {"Remove This Column", -1}, {"Field Chooser", 6},
      {"Alignment", -1},          {"Align Left", 7},          {"Align Right", 8},
      {"Align Center", 9},        {"Best Fit", 10},           {"Best Fit (all columns)", -1}};
  for (auto [caption, index] : glyphs)
    if (TMenuItem* item = Item(header, caption)) {
      EXPECT_EQ(item->ImageIndex(), index) << caption;
    }
  // Both menus draw from one image list. The header items use 0 to 10, so the footer glyphs go on
  // at 11 and end at 15, which makes the 16 images counted below.
  const std::vector<std::pair<const char*, int>> footerGlyphs = {
      {"Sum", 11}, {"Min", 12}, {"Max", 13}, {"Count", 14}, {"Average", 15}, {"None", -1}};
  for (auto [caption, index] : footerGlyphs)
    if (TMenuItem* item = Item(footer, caption)) {
      EXPECT_EQ(item->ImageIndex(), index) << caption;
    }

  // Every glyph was loaded: 16 x 16, each with some drawn (not transparent)
  // pixel.
  TImageList* images = TkxGridPopupMenuOperations::Images();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(header->Images(), images);
  EXPECT_EQ(footer->Images(), images);
  ASSERT_EQ(images->Count(), 16);
  EXPECT_EQ(images->Width(), 16);
  EXPECT_EQ(images->Height(), 16);
  for (int i = 0; i < images->Count(); ++i) {
    // A magenta background shows what was painted: the glyph is drawn transparently, and each
    // pixel that is no longer magenta counts as drawn.
    DibSurface surface(16, 16, RGB(255, 0, 255));
    ImageList_Draw(images->Handle(), i, surface.DC(), 0, 0, ILD_TRANSPARENT);
    // GDI may still hold the drawing in its batch, so it is flushed before the pixels are read
    // from memory.
    GdiFlush();
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) drawn += surface.At(x, y) != RGB(255, 0, 255);
    EXPECT_GT(drawn, 5) << "glyph " << i;
    // The surface has 16 * 16 = 256 pixels, so a count of 256 would mean that the glyph covers its
    // whole square.
    EXPECT_LT(drawn, 256) << "glyph " << i << " has no transparent part";
  }

  // The registry holds the 21 operations, headers first.
  const auto& entries = TkxGridPopupMenuOperations::Entries();
  // The header menu has 12 items besides separators plus 3 in the alignment sub-menu, 15 in all at
  // indexes 0 to 14. The six footer kinds follow, which gives 21.
  ASSERT_EQ(entries.size(), 21u);
  EXPECT_EQ(entries.front().OperationClass, &TkxGridSortColumnAsc::StaticClass());
  EXPECT_EQ(entries[14].OperationClass, &TkxGridBestFitAllColumns::StaticClass());
  EXPECT_EQ(entries.back().OperationClass, &TkxGridNoneMenuItem::StaticClass());
}

// ---------------------------------------------------------------------------
// Sorting

TEST_F(GridStdPopupMenuTest, SortItemsSortOneUngroupedColumnAndKeepGroupedOnes) {
  // One step runs before, opens the header menu of column, clicks item and compares the sort
  // orders of all four columns with after.
  struct Step {
    const char* what;
    std::function<void()> before;
    TkxGridColumn* column;
    const char* item;
    std::vector<TkxDataSortOrder> after;  // name, amount, date, owner
  };
  // The steps build on each other and their order matters. Date, grouped in the fourth step, stays
  // grouped to the end, and Amount, sorted in that step, is what the fifth step's click on Date
  // unsorts.
  const std::vector<Step> steps = {
      {"ascending on an unsorted column unsorts the others",
       [&] { amount->SetSortOrder(soDescending); },
       name,
       "Sort Ascending",
       {soAscending, soNone, soNone, soNone}},
      {"ascending again keeps it ascending",
       [] {},
       name,
       "Sort Ascending",
       {soAscending, soNone, soNone, soNone}},
      {"descending replaces it",
       [] {},
       name,
       "Sort Descending",
       {soDescending, soNone, soNone, soNone}},
      {"a grouped column keeps its order when another is sorted",
       [&] {
         date->SetGroupIndex(0);
         // Later steps right-click the header of Date, so the grouped column must be shown among
         // the others.
         date->SetVisible(true);
         date->SetSortOrder(soDescending);
       },
       amount,
       "Sort Ascending",
       {soNone, soAscending, soDescending, soNone}},
      {"ascending on a grouped descending column makes it ascending",
       [] {},
       date,
       "Sort Ascending",
       {soNone, soNone, soAscending, soNone}},
      // The item asks for soNone; the grouping keeps its groups ascending.
      {"ascending on a grouped ascending column asks for no order",
       [] {},
       date,
       "Sort Ascending",
       {soNone, soNone, soAscending, soNone}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    TStdGridPopupMenu* menu = OpenHeader(step.column);
    TMenuItem* item = Item(menu, step.item);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Enabled());
    Click(menu, step.item);
    // All four orders are compared, so a change to a column that was not clicked is noticed too.
    const std::vector<TkxDataSortOrder> orders = {name->SortOrder(), amount->SortOrder(),
                                                  date->SortOrder(), owner->SortOrder()};
    EXPECT_EQ(orders, step.after);
    // The check mark follows the column's order when the menu opens again.
    menu = OpenHeader(step.column);
    // Exactly the item that matches the order is checked. Both values are read from the column and
    // not from the step, since a grouped column may keep an order the item asked to clear.
    EXPECT_EQ(Item(menu, "Sort Ascending")->Checked(), step.column->SortOrder() == soAscending);
    EXPECT_EQ(Item(menu, "Sort Descending")->Checked(), step.column->SortOrder() == soDescending);
  }
}

TEST_F(GridStdPopupMenuTest, ClearSortingNeedsAnUngroupedSortedColumn) {
  // Date is grouped and sorted while Name is neither, so at first there is no ungrouped sorted
  // column to clear.
  date->SetGroupIndex(0);
  date->SetVisible(true);
  date->SetSortOrder(soAscending);
  TStdGridPopupMenu* menu = OpenHeader(name);
  EXPECT_FALSE(Item(menu, "Clear Sorting")->Enabled()) << "only a grouped column is sorted";
  EXPECT_FALSE(Item(menu, "Clear Sorting")->Checked());

  name->SetSortOrder(soDescending);
  menu = OpenHeader(name);
  ASSERT_TRUE(Item(menu, "Clear Sorting")->Enabled());
  Click(menu, "Clear Sorting");
  EXPECT_EQ(name->SortOrder(), soNone);
  EXPECT_EQ(date->SortOrder(), soAscending) << "the grouped column keeps its order";

  // Sorting switched off for the view, or for the column, disables the items.
  name->SetSortOrder(soDescending);
  // The switch of the view closes all three items, although Name is sorted again and there would
  // be something to clear.
  view->GetOptionsCustomize()->SetColumnSorting(false);
  menu = OpenHeader(name);
  for (const char* caption : {"Sort Ascending", "Sort Descending", "Clear Sorting"})
    EXPECT_FALSE(Item(menu, caption)->Enabled()) << caption;
  view->GetOptionsCustomize()->SetColumnSorting(true);
  // The switch of the column closes only the sort items. Name is still sorted descending, so Clear
  // Sorting stays enabled.
  name->GetOptions()->SetSorting(false);
  menu = OpenHeader(name);
  EXPECT_FALSE(Item(menu, "Sort Ascending")->Enabled());
  EXPECT_TRUE(Item(menu, "Clear Sorting")->Enabled());
}

// ---------------------------------------------------------------------------
// Grouping, columns and view switches

TEST_F(GridStdPopupMenuTest, GroupByThisFieldGroupsAsTheLastLevelAndRemoveUngroups) {
  // Takes level 0, so the column grouped through the menu has to land on level 1.
  date->SetGroupIndex(0);
  date->SetVisible(true);
  TStdGridPopupMenu* menu = OpenHeader(name);
  TMenuItem* item = Item(menu, "Group By This Field");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->Enabled());
  item->Click();
  Application->ProcessMessages();
  EXPECT_TRUE(view->GetOptionsView()->GroupByBox());
  EXPECT_EQ(name->GroupIndex(), 1) << "the last grouping level";
  EXPECT_EQ(date->GroupIndex(), 0);
  EXPECT_FALSE(name->Visible());

  // The same item of the same popup, opened again, now ungroups.
  menu->UpdateMenuItems(menu->Items());
  EXPECT_EQ(item->Caption(), "Remove from grouping");
  item->Click();
  Application->ProcessMessages();
  EXPECT_EQ(name->GroupIndex(), -1);
  EXPECT_TRUE(name->Visible());
  menu->UpdateMenuItems(menu->Items());
  EXPECT_EQ(item->Caption(), "Group By This Field");

  // Grouping switched off for the view or the column disables it.
  view->GetOptionsCustomize()->SetColumnGrouping(false);
  // For the view the switch also hides "Group By Box", while the switch of a single column, tried
  // below, leaves that item visible.
  menu = OpenHeader(name);
  EXPECT_FALSE(Item(menu, "Group By This Field")->Enabled());
  EXPECT_FALSE(Item(menu, "Group By Box")->Visible());
  view->GetOptionsCustomize()->SetColumnGrouping(true);
  name->GetOptions()->SetGrouping(false);
  menu = OpenHeader(name);
  EXPECT_FALSE(Item(menu, "Group By This Field")->Enabled());
  EXPECT_TRUE(Item(menu, "Group By Box")->Visible());
}

TEST_F(GridStdPopupMenuTest, RemoveThisColumnKeepsTheLastVisibleColumn) {
  TStdGridPopupMenu* menu = OpenHeader(owner);
  ASSERT_TRUE(Item(menu, "Remove This Column")->Enabled());
  Click(menu, "Remove This Column");
  EXPECT_FALSE(owner->Visible());
  // The other two columns are hidden directly. With Owner removed through the menu, one of the
  // four columns is left.
  amount->SetVisible(false);
  date->SetVisible(false);
  menu = OpenHeader(name);
  EXPECT_FALSE(Item(menu, "Remove This Column")->Enabled()) << "the last visible column";
  EXPECT_TRUE(name->Visible());
}

// Properties() gives the column's own properties, or null, while GetProperties() falls back to the
// default editor of the value type. An alignment has to be stored in own properties, so the action
// creates them where there are none.
TEST_F(GridStdPopupMenuTest, AlignItemsGiveColumnsWithoutOwnPropertiesMaskEditProperties) {
  ASSERT_EQ(amount->Properties(), nullptr);
  ASSERT_NE(amount->GetProperties(), nullptr) << "the value type's default editor";
  TStdGridPopupMenu* menu = OpenHeader(amount);
  ASSERT_TRUE(Item(menu, "Align Left")->Enabled());
  Click(menu, "Align Left");
  ASSERT_NE(amount->Properties(), nullptr);
  EXPECT_TRUE(Is<TkxMaskEditProperties>(amount->Properties()));
  EXPECT_EQ(amount->Properties()->Alignment()->Horz(), taLeftJustify);
  menu = OpenHeader(amount);
  EXPECT_TRUE(Item(menu, "Align Left")->Checked());
  EXPECT_FALSE(Item(menu, "Align Right")->Checked());

  // A column with properties of its own keeps them.
  TkxCustomEditProperties* own = name->Properties();
  // Left comes last, so it is reached from Center and does not pass merely because the column
  // began that way.
  const std::vector<std::pair<const char*, TAlignment>> cases = {
      {"Align Right", taRightJustify}, {"Align Center", taCenter}, {"Align Left", taLeftJustify}};
  for (auto [caption, horz] : cases) {
    menu = OpenHeader(name);
    Click(menu, caption);
    EXPECT_EQ(name->Properties(), own) << caption;
    EXPECT_EQ(own->Alignment()->Horz(), horz) << caption;
    menu = OpenHeader(name);
    EXPECT_TRUE(Item(menu, caption)->Checked()) << caption;
  }
}

// Each item is clicked twice, which tests both directions and leaves the switch on or off as it
// was. Group footers start as always visible, since coming back on gives a different kind of "on".
TEST_F(GridStdPopupMenuTest, SwitchItemsToggleTheViewsOptions) {
  view->GetOptionsView()->SetGroupFooters(gfAlwaysVisible);
  struct Case {
    const char* item;
    // A function and not a value, because the option is read again after each click.
    std::function<bool()> on;
  };
  const std::vector<Case> cases = {
      {"Group By Box", [&] { return view->GetOptionsView()->GroupByBox(); }},
      {"Footer", [&] { return view->GetOptionsView()->Footer(); }},
      {"Group Footers", [&] { return view->GetOptionsView()->GroupFooters() != gfInvisible; }},
      {"Field Chooser", [&] { return view->GetController()->Customization(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    for (int round = 0; round < 2; ++round) {
      const bool was = c.on();
      TStdGridPopupMenu* menu = OpenHeader(name);
      EXPECT_EQ(Item(menu, c.item)->Checked(), was);
      EXPECT_TRUE(Item(menu, c.item)->Enabled());
      Click(menu, c.item);
      EXPECT_EQ(c.on(), !was);
    }
  }
  // Group footers shown "always" read as on; off then on gives "when expanded".
  EXPECT_EQ(view->GetOptionsView()->GroupFooters(), gfVisibleWhenExpanded);
}

// The widths of 300 are far more than the short captions and values need, so a fitted column must
// become narrower. The exact width depends on the font and is not compared.
TEST_F(GridStdPopupMenuTest, BestFitItemsFitTheColumnOrEveryVisibleColumn) {
  name->SetWidth(300);
  amount->SetWidth(300);
  date->SetWidth(300);
  owner->SetVisible(false);
  owner->SetWidth(300);
  TStdGridPopupMenu* menu = OpenHeader(name);
  Click(menu, "Best Fit");
  EXPECT_LT(name->Width(), 300);
  // The unchanged width of Amount shows that "Best Fit" touched only the clicked column.
  EXPECT_EQ(amount->Width(), 300);
  menu = OpenHeader(name);
  Click(menu, "Best Fit (all columns)");
  EXPECT_LT(amount->Width(), 300);
  EXPECT_LT(date->Width(), 300);
  EXPECT_EQ(owner->Width(), 300) << "hidden columns keep their width";
}

// ---------------------------------------------------------------------------
// Footer menu

TEST_F(GridStdPopupMenuTest, FooterKindsAreEnabledByTheColumnsValueTypeAndEditor) {
  struct Case {
    TkxGridColumn* column;
    std::vector<bool> enabled;  // Sum, Min, Max, Count, Average, None
  };
  // Integers allow each kind; dates can be compared but not summed or averaged; text can only be
  // counted. Owner holds integers too, but its lookup editor leaves only Count. None is open in
  // all four cases.
  const std::vector<Case> cases = {
      {amount, {true, true, true, true, true, true}},
      {date, {false, true, true, true, false, true}},
      {owner, {false, false, false, true, false, true}},
      {name, {false, false, false, true, false, true}},
  };
  const char* kinds[] = {"Sum", "Min", "Max", "Count", "Average", "None"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column->Caption());
    // Gives the column a footer cell to click and makes Count, index 3 in kinds, the one item that
    // should be checked.
    AddItem(Summary()->FooterSummaryItems(), c.column, skCount);
    TStdGridPopupMenu* menu = OpenFooter(c.column);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Item(menu, kinds[i])->Enabled(), c.enabled[i]) << kinds[i];
      EXPECT_EQ(Item(menu, kinds[i])->Checked(), i == 3) << kinds[i];
    }
  }
}

TEST_F(GridStdPopupMenuTest, FooterKindsSetAndRemoveTheColumnsFooterItem) {
  TkxDataSummaryItems* footer = Summary()->FooterSummaryItems();
  TkxDataSummaryItem* own = AddItem(footer, amount, skCount);
  own->SetFormat("0.00");
  // An item on another column, which must still read "2/1" after each change made through the menu
  // for Amount.
  AddItem(footer, date, skMin);
  TStdGridPopupMenu* menu = OpenFooter(amount);
  EXPECT_TRUE(Item(menu, "Count")->Checked());
  EXPECT_FALSE(Item(menu, "None")->Checked());

  // Another kind changes the column's item, its format cleared.
  Click(menu, "Sum");
  EXPECT_EQ(ItemsOf(footer, amount), (std::vector<std::string>{"1/1"}));
  // The same object is changed in place, so its position in the list is kept.
  EXPECT_EQ(footer->Items(0), own);
  EXPECT_EQ(own->Format(), "");
  EXPECT_EQ(ItemsOf(footer, date), (std::vector<std::string>{"2/1"}));
  EXPECT_EQ(Summary()->DefaultGroupSummaryItems()->Count(), 0);
  menu = OpenFooter(amount);
  EXPECT_TRUE(Item(menu, "Sum")->Checked());
  EXPECT_FALSE(Item(menu, "Count")->Checked());

  // None frees it; the same popup then finds no item and checks None.
  Click(menu, "None");
  // The item is freed here, so own must not be used from this point on.
  EXPECT_TRUE(ItemsOf(footer, amount).empty());
  EXPECT_EQ(ItemsOf(footer, date), (std::vector<std::string>{"2/1"}));
  // With its item gone Amount has no footer cell left to click, so the menu is updated for the hit
  // of the last click instead of being opened again.
  menu->UpdateMenuItems(menu->Items());
  EXPECT_TRUE(Item(menu, "None")->Checked());
  EXPECT_FALSE(Item(menu, "Sum")->Checked());
  // A kind chosen then adds a new item.
  Click(menu, "Max");
  EXPECT_EQ(ItemsOf(footer, amount), (std::vector<std::string>{"3/1"}));
}

// Grouping by Name with footers always visible gives the group footer cells that code 208 finds.
// The choice made there goes to the summary group that links Name if there is one, and otherwise
// to the default group items.
TEST_F(GridStdPopupMenuTest, GroupFooterKindsGoToTheCoveringSummaryGroupOrTheDefaults) {
  view->GetOptionsView()->SetGroupFooters(gfAlwaysVisible);
  name->SetGroupIndex(0);
  TkxDataSummaryItems* defaults = Summary()->DefaultGroupSummaryItems();
  AddItem(defaults, amount, skCount);

  TStdGridPopupMenu* menu = Open(208, amount);
  EXPECT_EQ(popup->HitType(), gvhtGroupFooterCell);
  EXPECT_TRUE(Item(menu, "Count")->Checked());
  Click(menu, "Sum");
  EXPECT_EQ(ItemsOf(defaults, amount), (std::vector<std::string>{"1/1"}));
  EXPECT_TRUE(ItemsOf(Summary()->FooterSummaryItems(), amount).empty());

  // A summary group linking the grouping column takes the choice; a group
  // linking another column does not.
  TkxDataSummaryGroup* other = Summary()->SummaryGroups()->Add();
  static_cast<TkxGridTableSummaryGroupItemLink*>(other->Links()->Add())->SetColumn(date);
  TkxDataSummaryGroup* covering = Summary()->SummaryGroups()->Add();
  static_cast<TkxGridTableSummaryGroupItemLink*>(covering->Links()->Add())->SetColumn(name);
  // Min here against Sum in the defaults: the check mark on Min shows that the menu reads its
  // state from the covering group too.
  AddItem(covering->SummaryItems(), amount, skMin);
  menu = Open(208, amount);
  EXPECT_TRUE(Item(menu, "Min")->Checked());
  Click(menu, "Max");
  EXPECT_EQ(ItemsOf(covering->SummaryItems(), amount), (std::vector<std::string>{"3/1"}));
  EXPECT_EQ(ItemsOf(defaults, amount), (std::vector<std::string>{"1/1"}));
  EXPECT_EQ(other->SummaryItems()->Count(), 0);
}

// ---------------------------------------------------------------------------
// OnMenuItemClick

TEST_F(GridStdPopupMenuTest, OnMenuItemClickCanReplaceOrWrapTheAction) {
  popup->OnMenuItemClick = TkxGridPopupMenuItemClickProc(&handlers, &THandlers::ItemClick);
  // The event is raised but the action must not run, so Name stays unsorted.
  handlers.handled = false;
  TStdGridPopupMenu* menu = OpenHeader(name);
  Click(menu, "Sort Ascending");
  EXPECT_EQ(handlers.clicks, 1);
  EXPECT_EQ(handlers.hitCode, 202);
  EXPECT_EQ(name->SortOrder(), soNone) << "AHandled False suppresses the action";

  handlers.handled = true;
  Click(menu, "Sort Ascending");
  EXPECT_EQ(handlers.clicks, 2);
  EXPECT_EQ(name->SortOrder(), soAscending);

  // A handler running the action itself reads the changed summary item.
  handlers.handled = false;
  // The handler runs the action itself and still reports false. Count turning into Average in a
  // list of one item shows that the action ran, and ran once.
  handlers.callHandlerFirst = true;
  TkxDataSummaryItems* footer = Summary()->FooterSummaryItems();
  AddItem(footer, amount, skCount);
  menu = OpenFooter(amount);
  Click(menu, "Average");
  ASSERT_EQ(footer->Count(), 1) << "the action ran once";
  EXPECT_EQ(handlers.paramCount, 1);
  EXPECT_EQ(handlers.param, footer->Items(0));
  EXPECT_EQ(footer->Items(0)->Kind(), skAverage);
}

// ---------------------------------------------------------------------------
// A real popup

// Closes the open menu once it shows.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR AId, DWORD) {
  // A timer goes on firing until it is killed. It was set without a window, so the id passed in is
  // all that identifies it.
  KillTimer(nullptr, AId);
  EndMenu();
}

TEST_F(GridStdPopupMenuTest, RightClickOnAHeaderOpensTheHeaderMenuWithItsStates) {
  // Here the menu really opens, so RightClick returns only when the menu has been closed again.
  handlers.allowPopup = true;
  name->SetSortOrder(soDescending);
  TStdGridPopupMenu* menu = HeaderMenu();
  ASSERT_NE(menu, nullptr);
  // Has to be read before the first opening, which fills in the captions.
  EXPECT_EQ(menu->Items()->Items(0)->Caption(), "") << "states are worked out when it opens";
  // Set before the click, because nothing after RightClick runs while the menu is open. The menu's
  // own message loop delivers the timer, and the callback then closes the menu.
  SetTimer(nullptr, 0, 100, CloseMenu);
  RightClick(FindPoint(202, name));
  EXPECT_EQ(handlers.shown, menu);
  EXPECT_EQ(Item(menu, "Sort Ascending")->Caption(), "Sort Ascending");
  EXPECT_TRUE(Item(menu, "Sort Descending")->Checked());
  EXPECT_TRUE(Item(menu, "Footer")->Checked());
}

// Without the built-in menus nothing shows on headers and footers.
TEST_F(GridStdPopupMenuTest, SwitchedOffBuiltInMenusShowNothing) {
  popup->SetUseBuiltInPopupMenus(false);
  EXPECT_EQ(HeaderMenu(), nullptr);
  RightClick(FindPoint(202, name));
  // Still null from the start of the test: the click went through RightClick directly and no menu
  // was offered to the event.
  EXPECT_EQ(handlers.shown, nullptr);
  // Switching the built-in menus on again makes them available once more, and their actions work
  // as before.
  popup->SetUseBuiltInPopupMenus(true);
  TStdGridPopupMenu* menu = OpenHeader(name);
  EXPECT_EQ(menu, HeaderMenu());
  Click(menu, "Sort Ascending");
  EXPECT_EQ(name->SortOrder(), soAscending);
}

}  // namespace grid_std_popup_menu_tests
