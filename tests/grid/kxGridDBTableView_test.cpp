// The dataset-bound table view over the store's accounts: the columns'
// defaults from their fields, the editor each column gets, the record-number
// scrolling of grid mode, the filter property of the stored layout, the view
// class's registration, and an edit that reaches the database file.
#include "kxGridDBTableView.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "ClassRegistry.h"
#include "MemDataSet.h"
#include "kxCalcEdit.h"
#include "kxGridDBFixture.h"
#include "kxGridFilterPopup.h"
#include "kxGridSite.h"
#include "kxGridStdPopupMenu.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxInplaceEdit.h"

namespace grid_db_table_view_tests {

using dbtest::TMemDataSet;
using grid_db_fixture::AccountFields;
using grid_db_fixture::GridDBTest;

class GridDBTableViewTest : public GridDBTest {
 protected:
  // The width of "0" in the grid's font (the columns' content font here).
  int ZeroWidth() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, grid->Font()->Handle());
    SIZE size{};
    GetTextExtentPoint32A(dc, "0", 1, &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
  }
};

TEST_F(GridDBTableViewTest, TheViewShowsTheDatasetsRecords) {
  BindAccounts();
  TkxGridDBDataController* dc = view->GetDataController();
  EXPECT_EQ(dc->GetRecordCount(), 30);
  EXPECT_EQ(view->GetColumnCount(), static_cast<int>(AccountFields().size()));
  for (int r : {0, 4, 29}) {
    query->SetRecNo(r + 1);
    int record = dc->GetRowInfo(r).RecordIndex;
    EXPECT_EQ(dc->GetDisplayText(record, 0), query->FieldByName("Description")->DisplayText()) << r;
  }
  EXPECT_EQ(view->GetColumn(2)->GetDataBinding()->GetFieldName(), "Password");
  EXPECT_EQ(view->GetColumn(2)->GetDataBinding()->Field(), query->FieldByName("Password"));
  // The view's classes are the dataset-bound ones.
  EXPECT_NE(dynamic_cast<TkxGridDBTableSummaryItem*>(dc->Summary()->FooterSummaryItems()->Add()),
            nullptr);
  EXPECT_NE(dynamic_cast<TkxGridDBDefaultValuesProvider*>(
                view->GetColumn(0)->DataBinding()->DefaultValuesProvider()),
            nullptr);
}

TEST_F(GridDBTableViewTest, ColumnDefaultsComeFromTheField) {
  BindAccounts();
  AddColumn("NoSuchField");
  const int zero = ZeroWidth();
  query->FieldByName("Description")->SetDisplayLabel("Account");
  query->FieldByName("Description")->SetDisplayWidth(12);
  query->FieldByName("GroupID")->SetDisplayWidth(1);
  struct Case {
    const char* field;
    int minWidth;
    const char* caption;
    int width;
  } cases[] = {
      {"Description", 20, "Account", 12 * zero + 4},
      // "0" x 1 + 4 is below MinWidth.
      {"GroupID", 20, "GroupID", 20},
      {"GroupID", 5, "GroupID", zero + 4},
      {"NoSuchField", 20, "NoSuchField", 64},
      {"NoSuchField", 90, "NoSuchField", 90},
  };
  for (const Case& c : cases) {
    TkxGridDBColumn* column = nullptr;
    for (int i = 0; i < view->GetColumnCount(); ++i)
      if (view->GetColumn(i)->GetDataBinding()->GetFieldName() == c.field)
        column = view->GetColumn(i);
    ASSERT_NE(column, nullptr) << c.field;
    column->SetMinWidth(c.minWidth);
    EXPECT_EQ(column->Caption(), c.caption) << c.field;
    EXPECT_EQ(column->Width(), c.width) << c.field << " min " << c.minWidth;
    EXPECT_EQ(column->GetDataBinding()->Field() != nullptr, std::string(c.field) != "NoSuchField");
  }
  // Stored values win; a closed dataset leaves only the field name.
  TkxGridDBColumn* description = view->GetColumn(0);
  description->SetCaption("Mine");
  description->SetWidth(150);
  EXPECT_EQ(description->Caption(), "Mine");
  EXPECT_EQ(description->Width(), 150);
  query->Close();
  EXPECT_EQ(view->GetColumn(1)->GetDataBinding()->Field(), nullptr);
  EXPECT_EQ(view->GetColumn(1)->Caption(), "ID");
  EXPECT_EQ(view->GetColumn(1)->Width(), 64);
  EXPECT_EQ(view->GetColumn(1)->GetDataBinding()->GetFieldName(), "ID");
}

TEST_F(GridDBTableViewTest, EachColumnGetsTheEditorOfItsField) {
  // Fields of every kind the editors are chosen by, in a dataset of the
  // framework's own (lookup fields are kept there, not evaluated).
  TMemDataSet* ds = Create<TMemDataSet>(owner_);
  ds->Columns = {
      {"Name", ftString}, {"Amount", ftFloat}, {"Rate", ftFloat}, {"GroupID", ftInteger}};
  ds->AddRow({Variant(AnsiString("a")), Variant(1.5), Variant(0.25), Variant(1)});
  for (auto [name, type] : {std::pair{"Name", 0}, {"Amount", 1}, {"Rate", 1}, {"GroupID", 2}}) {
    TField* f = type == 0   ? static_cast<TField*>(Create<TStringField>(ds))
                : type == 1 ? static_cast<TField*>(Create<TFloatField>(ds))
                            : static_cast<TField*>(Create<TIntegerField>(ds));
    f->SetFieldName(name);
    f->SetDataSet(ds);
  }
  static_cast<TFloatField*>(ds->FindField("Amount"))->SetCurrency(true);
  TField* lookup = Create<TStringField>(ds);
  lookup->SetFieldName("GroupName");
  lookup->SetFieldKind(fkLookup);
  lookup->SetKeyFields("GroupID");
  lookup->SetDataSet(ds);
  ds->Open();
  TDataSource* memSource = Create<TDataSource>(owner_);
  memSource->SetDataSet(ds);
  for (const char* name : {"Name", "Amount", "Rate", "GroupName"}) AddColumn(name);
  view->GetDataController()->SetDataSource(memSource);

  TkxEditDBRegisteredRepositoryItems* items = GetEditDBRegisteredRepositoryItems();
  struct Case {
    const char* field;
    TkxEditRepositoryItem* item;
    const char* propertiesClass;
  } cases[] = {
      // The string type's item is the registry's default (mask) item.
      {"Name", items->GetItemByFieldType(ftString), nullptr},
      {"Amount", items->GetCurrencyItem(), "TkxCurrencyEditProperties"},
      {"Rate", items->GetItemByFieldType(ftFloat), nullptr},
      {"GroupName", items->GetLookupItem(), "TkxLookupComboBoxProperties"},
  };
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    TkxGridDBColumn* column = view->GetColumn(i);
    ASSERT_NE(c.item, nullptr) << c.field;
    EXPECT_EQ(column->DefaultRepositoryItem(), c.item) << c.field;
    ASSERT_NE(column->EffectiveProperties(), nullptr) << c.field;
    EXPECT_EQ(column->EffectiveProperties(), c.item->Properties()) << c.field;
    if (c.propertiesClass) {
      EXPECT_EQ(AnsiString(column->EffectiveProperties()->ClassName()), c.propertiesClass)
          << c.field;
    }
  }
  // The field's own settings reach the editors through the column's provider.
  EXPECT_EQ(view->GetColumn(1)->GetDataBinding()->DefaultValuesProvider()->DefaultAlignment(),
            ds->FindField("Amount")->Alignment());

  // Own properties win over the field's item, a repository item over both.
  TkxGridDBColumn* name = view->GetColumn(0);
  name->SetPropertiesClassName("TkxCalcEditProperties");
  ASSERT_NE(name->Properties(), nullptr);
  EXPECT_EQ(name->EffectiveProperties(), name->Properties());
  EXPECT_EQ(name->DefaultRepositoryItem(), nullptr);
  TkxEditRepository* repository = Create<TkxEditRepository>(form);
  TkxEditRepositoryItem* own = repository->CreateItem(&TkxEditRepositoryTextItem::StaticClass());
  name->SetRepositoryItem(own);
  EXPECT_EQ(name->EffectiveProperties(), own->Properties());
  EXPECT_EQ(AnsiString(name->Properties()->ClassName()), "TkxCalcEditProperties");
  name->SetRepositoryItem(nullptr);
  EXPECT_EQ(name->EffectiveProperties(), name->Properties());
  view->GetDataController()->SetDataSource(nullptr);
}

class GridDBModeTest : public GridDBTableViewTest {
 protected:
  void SetUp() override {
    GridDBTableViewTest::SetUp();
    BindAccounts();
    view->GetOptionsView()->SetGroupByBox(false);
    form->Show();
    Paint();
  }
  IkxGridDataController* Intf() { return view->DataControllerIntf(); }
  TkxGridTableController* Controller() { return view->GetController(); }
};

TEST_F(GridDBModeTest, GridModeScrollsTheDatasetByRecordNumber) {
  TkxGridDBDataController* dc = view->GetDataController();
  dc->DataModeController()->SetGridMode(true);
  Paint();
  ASSERT_TRUE(dc->IsGridMode());
  ASSERT_TRUE(dc->CanUseDataSetRecNo());
  int visible = Controller()->GetVisibleRecordCount();
  ASSERT_GT(visible, 1);
  EXPECT_EQ(Intf()->GetScrollBarRecordCount(), 30 + visible - 1);
  EXPECT_EQ(Controller()->GetScrollBarRecordCount(), 30 + visible - 1);
  for (int p : {0, 7, 29}) {
    EXPECT_TRUE(Intf()->SetScrollBarPosition(p)) << p;
    EXPECT_EQ(query->RecNo(), p + 1) << p;
    EXPECT_EQ(Intf()->GetScrollBarPosition(), p) << p;
  }
  // The thumb dragged through the controller lands on the same record.
  Controller()->SetScrollBarPosition(12);
  EXPECT_EQ(query->RecNo(), 13);
  // While inserting, the last position stays.
  Intf()->SetScrollBarPosition(5);
  EXPECT_EQ(Intf()->GetScrollBarPosition(), 5);
  dc->Append();
  ASSERT_TRUE(dc->GetEditState() & dceInsert);
  EXPECT_EQ(Intf()->GetScrollBarPosition(), 5);
  dc->Cancel();
  // One record and one page through the controller's own moves.
  Intf()->SetScrollBarPosition(3);
  EXPECT_TRUE(Intf()->DoScroll(true));
  EXPECT_EQ(query->RecNo(), 5);
  EXPECT_TRUE(Intf()->DoScroll(false));
  EXPECT_EQ(query->RecNo(), 4);
  EXPECT_TRUE(Intf()->DoScrollPage(true));
  EXPECT_GT(query->RecNo(), 4);
  // Grouped rows are not of one height: the record numbers are not used.
  view->GetColumn(4)->SetGroupIndex(0);
  EXPECT_FALSE(dc->CanUseDataSetRecNo());
  EXPECT_EQ(Intf()->GetScrollBarPosition(), -1);
}

TEST_F(GridDBModeTest, WithoutGridModeTheViewScrollsByItsOwnRows) {
  TkxGridDBDataController* dc = view->GetDataController();
  ASSERT_FALSE(dc->DataModeController()->GridMode());
  EXPECT_FALSE(dc->CanUseDataSetRecNo());
  EXPECT_EQ(Intf()->GetScrollBarRecordCount(), -1);
  EXPECT_EQ(Intf()->GetScrollBarPosition(), -1);
  EXPECT_FALSE(Intf()->SetScrollBarPosition(4));
  EXPECT_FALSE(Intf()->DoScroll(true));
  EXPECT_FALSE(Intf()->DoScrollPage(true));
  int recNo = query->RecNo();
  Controller()->SetScrollBarPosition(6);
  EXPECT_EQ(Controller()->TopRecordIndex(), 6);
  EXPECT_EQ(query->RecNo(), recNo);
  EXPECT_EQ(Controller()->GetScrollBarRecordCount(), 30);
  Controller()->ScrollRecords(true, 2);
  EXPECT_EQ(Controller()->TopRecordIndex(), 8);
}

TEST_F(GridDBTableViewTest, TheAutoDatasetFilterPropertyAcceptsOnlyTrueAndFalse) {
  BindAccounts();
  const std::string key =
      "Software\\KeyloomTests\\GridDBFilterProperty-" + std::to_string(GetCurrentProcessId());
  view->StoreToRegistry(key, true, {gsoUseFilter});  // the filter names take part
  Variant stored;
  view->GetStoredPropertyValue("FilterAutoDataSetFilter", stored);
  EXPECT_FALSE(static_cast<bool>(stored));
  TkxDBDataFilterCriteria* filter = view->GetDataController()->Filter();
  struct Case {
    const char* text;
    bool raises;
    bool result;
  } cases[] = {{"true", false, true}, {"FALSE", false, false}, {"TrUe", false, true},
               {"yes", true, true},   {"", true, true},        {"1 ", true, true}};
  for (const Case& c : cases) {
    if (c.raises) {
      EXPECT_THROW(view->SetStoredPropertyValue("FilterAutoDataSetFilter", AnsiString(c.text)),
                   EPropertyConvertError)
          << c.text;
    } else {
      view->SetStoredPropertyValue("FilterAutoDataSetFilter", AnsiString(c.text));
    }
    EXPECT_EQ(filter->AutoDataSetFilter(), c.result) << c.text;
  }
  // The stored value comes back through the registry.
  filter->SetAutoDataSetFilter(true);
  view->StoreToRegistry(key, true, {gsoUseFilter});
  filter->SetAutoDataSetFilter(false);
  view->RestoreFromRegistry(key, false, false, {gsoUseFilter});
  EXPECT_TRUE(filter->AutoDataSetFilter());
  RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
}

TEST_F(GridDBTableViewTest, TheUnitRegistersTheViewAndItsColumn) {
  TkxRegisteredClasses* views = GridRegisteredViews();
  ASSERT_NE(views, nullptr);
  bool found = false;
  for (int i = 0; i < views->Count(); ++i)
    if (views->Items(i) == &TkxGridDBTableView::StaticClass()) {
      found = true;
      EXPECT_EQ(views->Descriptions(i), "DB Table");
    }
  EXPECT_TRUE(found);
  auto same = [](TPersistentClass AFound, const TMetaClass& AClass) {
    return static_cast<const void*>(AFound) == static_cast<const void*>(&AClass);
  };
  EXPECT_TRUE(same(GetClass("TkxGridDBColumn"), TkxGridDBColumn::StaticClass()));
  EXPECT_TRUE(same(GetClass("TkxGridItemDBDataBinding"), TkxGridItemDBDataBinding::StaticClass()));
  FinalizeGridDBTableView();
  for (int i = 0; i < views->Count(); ++i)
    EXPECT_NE(views->Items(i), &TkxGridDBTableView::StaticClass());
  EXPECT_EQ(GetClass("TkxGridDBColumn"), nullptr);
  // (started again for the fixture's own shut-down)
  InitializeGridDBTableView();
}

TEST_F(GridDBTableViewTest, TheColumnStoresItsFieldNameAfterItsWidth) {
  BindAccounts();
  TkxGridDBColumn* column = view->GetColumn(1);
  TStringList* names = Create<TStringList>();
  column->GetStoredProperties(names);
  ASSERT_GE(names->Count(), 3);
  EXPECT_EQ(names->Strings(names->Count() - 3), "GroupIndex");
  EXPECT_EQ(names->Strings(names->Count() - 2), "Width");
  EXPECT_EQ(names->Strings(names->Count() - 1), "FieldName");
  names->Free();
  Variant value;
  column->GetStoredPropertyValue("FieldName", value);
  EXPECT_EQ(VarToStr(value), "ID");
  column->SetStoredPropertyValue("FieldName", AnsiString("Email"));
  EXPECT_EQ(column->GetDataBinding()->Field(), query->FieldByName("Email"));
  // Assigning a binding copies its field name.
  view->GetColumn(2)->SetDataBinding(column->GetDataBinding());
  EXPECT_EQ(view->GetColumn(2)->GetDataBinding()->GetFieldName(), "Email");
}

// What the application does with its accounts grid: a header click sorts, a
// click opens the in-place editor on a cell, the new text is typed into it,
// Enter closes it and moving to the next row posts the record to the file.
TEST_F(GridDBTableViewTest, SortingByAHeaderClickAndAnEditThatReachesTheFile) {
  BindAccounts();
  // Widths as the accounts grid sets them: by default a text field of 255
  // characters makes its column wider than the grid, and the cells clicked
  // below would lie out of sight.
  for (int i = 0; i < view->GetColumnCount(); ++i) view->GetColumn(i)->SetWidth(60);
  view->GetOptionsView()->SetGroupByBox(false);
  view->GetOptionsSelection()->SetCellSelect(true);
  ShowOnTop(form);
  Paint();
  TkxGridTableViewInfo* info = Info();
  TkxGridDBColumn* description = view->GetColumn(0);
  TRect header = info->Header()->Items(0)->Bounds;
  HWND site = view->GetSite()->Handle();
  auto click = [site](const TRect& R) {
    LPARAM at = MAKELPARAM(R.Left + 10, (R.Top + R.Bottom) / 2);
    SendMessage(site, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(site, WM_LBUTTONUP, 0, at);
  };
  click(header);
  Paint();
  EXPECT_EQ(description->SortOrder(), soAscending);
  TkxGridDBDataController* dc = view->GetDataController();
  std::vector<std::string> shown;
  for (int r = 0; r < dc->GetRowCount(); ++r)
    shown.push_back(dc->GetDisplayText(dc->GetRowInfo(r).RecordIndex, 0));
  EXPECT_TRUE(std::is_sorted(
      shown.begin(), shown.end(),
      [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; }));
  EXPECT_EQ(shown.front(), "Account 06");

  // The password of the first row shown.
  TkxCustomGridRecordViewInfo* top = info->RowsViewInfo()->Items(0);
  TRect cell = info->Header()->Items(2)->Bounds;
  cell.Top = top->Bounds.Top;
  cell.Bottom = top->Bounds.Bottom;
  // The system focuses a clicked window; a sent click does not.
  view->GetSite()->SetFocus();
  click(cell);
  Paint();
  const int row = dc->GetFocusedRowIndex();
  ASSERT_GE(row, 0);
  ASSERT_LT(row, dc->GetRowCount() - 1);
  const int key = dc->GetRecordKeyValues(dc->GetFocusedRecordIndex()).AsInteger();
  TkxGridEditingController* ec = view->GetController()->EditingController();
  ASSERT_EQ(ec->EditingItem(), view->GetColumn(2));
  ASSERT_NE(ec->InplaceEdit(), nullptr);
  HWND editor = GetFocus();
  ASSERT_NE(editor, site);
  for (char c : std::string("n3w-Secret")) SendMessage(editor, WM_CHAR, c, 1);
  EXPECT_EQ(query->State(), dsEdit);
  SendMessage(editor, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_FALSE(ec->IsEditing());
  SendMessage(site, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(dc->GetFocusedRowIndex(), row + 1);
  EXPECT_EQ(query->State(), dsBrowse);

  // The engine holds the file alone: the view's connection goes first.
  form->Free();
  form = nullptr;
  FreeAndNil(owner_);
  owner_ = Create<TComponent>(nullptr);
  db_ = Create<TDatabase>(owner_);
  db_->SetDatabaseName(alias_);
  db_->SetLoginPrompt(false);
  db_->Params()->Add("CONNECT=;PWD=master");
  db_->Open();
  TQuery* check =
      OpenQuery("select Password from Passwords where PasswordID = " + std::to_string(key), false);
  EXPECT_EQ(check->FieldByName("Password")->AsString(), "n3w-Secret");
}

// The accounts grid as the program shows it: narrow columns, all in sight.
class GridDBShownTest : public GridDBTableViewTest {
 protected:
  void SetUp() override {
    GridDBTableViewTest::SetUp();
    BindAccounts();
    for (int i = 0; i < view->GetColumnCount(); ++i) view->GetColumn(i)->SetWidth(60);
    view->GetOptionsView()->SetGroupByBox(false);
    ShowOnTop(form);
    Paint();
  }
  HWND Site() { return view->GetSite()->Handle(); }
  // The texts of a column in the rows shown, top to bottom.
  std::vector<std::string> Shown(int AColumn) {
    TkxGridDBDataController* dc = view->GetDataController();
    std::vector<std::string> texts;
    for (int r = 0; r < dc->GetRowCount(); ++r)
      if (dc->GetRowInfo(r).Level == dc->GetGroupingItemCount())
        texts.push_back(dc->GetDisplayText(dc->GetRowInfo(r).RecordIndex, AColumn));
    return texts;
  }
};

TEST_F(GridDBShownTest, TheFilterDropDownOpensOnAClickOnTheHeaderAndFiltersTheAccounts) {
  // The controller makes the drop-down for its view, over the view's filter.
  auto* popup = dynamic_cast<TkxGridFilterPopup*>(view->GetController()->GetFilterPopup());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetFilter(), view->DataController()->Filter());
  popup->SetModalLoop(false);
  const int url = 3;
  TkxGridColumnHeaderFilterButtonViewInfo* button = FilterButton(Info(), url);
  ASSERT_NE(button, nullptr);
  PressFilterButton(Site(), button);
  ASSERT_TRUE(PumpUntil([&] { return popup->IsPopupShown(); }));
  ASSERT_TRUE(ClickFilterEntry(popup, "www.site1.example"));
  Pump();
  EXPECT_FALSE(popup->IsPopupShown());
  EXPECT_TRUE(view->DataController()->Filter()->Active());
  // Accounts 6, 11, 16, 21 and 26 have that address.
  EXPECT_EQ(Shown(url), std::vector<std::string>(5, "www.site1.example"));
  Paint();
}

TEST_F(GridDBShownTest, GroupingSortingAndFindingWorkOnTheAccounts) {
  TkxGridDBDataController* dc = view->GetDataController();
  // Grouped by address: five groups, each of its own accounts.
  view->GetColumn(3)->SetGroupIndex(0);
  Paint();
  EXPECT_EQ(dc->GetGroupingItemCount(), 1);
  EXPECT_TRUE(Shown(0).empty());
  view->GetViewData()->Expand(true);
  Paint();
  EXPECT_EQ(static_cast<int>(Shown(0).size()), dc->GetRecordCount());
  view->GetColumn(3)->SetGroupIndex(-1);
  // Sorted by description, descending.
  view->GetColumn(0)->SetSortOrder(soDescending);
  Paint();
  const std::vector<std::string> sorted = Shown(0);
  EXPECT_TRUE(std::is_sorted(
      sorted.rbegin(), sorted.rend(),
      [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; }));
  // Typing finds an account by its description.
  view->GetOptionsBehavior()->SetIncSearch(true);
  view->GetController()->SetFocusedItem(view->GetColumn(0));
  view->GetSite()->SetFocus();
  for (char c : std::string("Account 1")) SendMessage(Site(), WM_CHAR, c, 1);
  EXPECT_EQ(view->GetController()->IncSearchingText(), "Account 1");
  const int focused = dc->GetFocusedRecordIndex();
  ASSERT_GE(focused, 0);
  EXPECT_EQ(dc->GetDisplayText(focused, 0).rfind("Account 1", 0), 0u);
  // The customization form opens over the view's columns.
  view->GetController()->SetCustomization(true);
  EXPECT_NE(view->GetController()->CustomizationForm(), nullptr);
  view->GetController()->SetCustomization(false);
}

// The grid's built-in menus over the dataset-bound view: each opened by a
// real right click on the part it belongs to, an item chosen, the result read
// from the view and its data controller.
class TMenuCatcher : public TObject {
  KL_CLASS(TMenuCatcher, TObject)
 public:
  // Keeps the menu the right click would show instead of showing it.
  void BeforePopup(TComponent* AMenu, TkxCustomGridHitTest*, int, int, bool& AllowPopup) {
    shown = AMenu;
    AllowPopup = false;
  }
  TComponent* shown = nullptr;
};

class GridDBMenuTest : public GridDBShownTest {
 protected:
  void SetUp() override {
    GridDBShownTest::SetUp();
    menuUnits_.Initialize();
    catcher = Create<TMenuCatcher>();
    popup = Create<TkxGridPopupMenu>(form);
    popup->SetGrid(grid);
    popup->OnPopup = TkxGridBeforePopupProc(catcher, &TMenuCatcher::BeforePopup);
    grid->SetFocusedView(view);
  }
  void TearDown() override {
    if (form) form->Free();
    form = nullptr;
    FreeAndNil(catcher);
    menuUnits_.Finalize();
    GridDBShownTest::TearDown();
  }
  // Right-clicks the first point of the site hitting ACode on AColumn (left
  // to right, top to bottom), the cursor over it, and answers the menu that
  // would open with its items' states worked out.
  TStdGridPopupMenu* Open(int ACode, TkxGridColumn* AColumn) {
    Paint();
    const TRect R = view->GetSite()->ClientRect();
    for (int y = R.Top; y < R.Bottom; y += 2)
      for (int x = R.Left; x < R.Right; x += 4) {
        auto* test = dynamic_cast<TkxCustomGridColumnHitTest*>(Info()->GetHitTest(TPoint(x, y)));
        if (!test || test->HitTestCode() != ACode || test->Column != AColumn) continue;
        const TPoint screen = view->GetSite()->ClientToScreen(TPoint(x + 2, y + 1));
        SetCursorPos(screen.X, screen.Y);
        catcher->shown = nullptr;
        SendMessageA(Site(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x + 2, y + 1));
        SendMessageA(Site(), WM_RBUTTONUP, 0, MAKELPARAM(x + 2, y + 1));
        auto* menu = dynamic_cast<TStdGridPopupMenu*>(catcher->shown);
        if (menu) menu->UpdateMenuItems(menu->Items());
        return menu;
      }
    return nullptr;
  }
  static TMenuItem* Find(TMenuItem* AParent, const AnsiString& ACaption) {
    for (int i = 0; i < AParent->Count(); ++i)
      if (AParent->Items(i)->Caption() == ACaption) return AParent->Items(i);
    return nullptr;
  }
  // Chooses the item of that caption as a click in the open menu does.
  bool Choose(TStdGridPopupMenu* AMenu, const AnsiString& ACaption) {
    TMenuItem* item = AMenu ? Find(AMenu->Items(), ACaption) : nullptr;
    if (!item || !item->Enabled()) return false;
    item->Click();
    Pump();
    return true;
  }
  TkxDataSummary* Summary() { return view->DataController()->Summary(); }
  static void AddFooterItem(TkxDataSummaryItems* AItems, TkxGridColumn* AColumn,
                            TkxSummaryKind AKind) {
    TkxDataSummaryItem* item = AItems->Add();
    item->SetItemLink(AColumn);
    item->SetKind(AKind);
    item->SetPosition(spFooter);
  }
  // The kinds of AItems' items on AColumn.
  static std::vector<int> KindsOn(TkxDataSummaryItems* AItems, TkxGridColumn* AColumn) {
    std::vector<int> kinds;
    for (int i = 0; i < AItems->Count(); ++i)
      if (AItems->Items(i)->GetItemLink() == AColumn) kinds.push_back(AItems->Items(i)->Kind());
    return kinds;
  }

  TMenuCatcher* catcher = nullptr;
  TkxGridPopupMenu* popup = nullptr;

 private:
  TStartupTable menuUnits_{{kxGridPopupMenuUnit, kxGridStdPopupMenuUnit}};
};

// The footer menu counts the accounts and takes the count away again.
TEST_F(GridDBMenuTest, TheFooterMenuSetsAndRemovesTheFooterSummaryOfAColumn) {
  TkxGridColumn* description = view->GetColumn(0);
  view->GetOptionsView()->SetFooter(true);
  TkxDataSummaryItems* footer = Summary()->FooterSummaryItems();
  AddFooterItem(footer, description, skMin);
  TStdGridPopupMenu* menu = Open(206, description);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Find(menu->Items(), "Min")->Checked());
  ASSERT_TRUE(Choose(menu, "Count"));
  EXPECT_EQ(KindsOn(footer, description), std::vector<int>{skCount});
  EXPECT_EQ(Summary()->GetFooterSummaryValue(0), Variant(30));
  menu = Open(206, description);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Find(menu->Items(), "Count")->Checked());
  ASSERT_TRUE(Choose(menu, "None"));
  EXPECT_TRUE(KindsOn(footer, description).empty());
  EXPECT_EQ(Open(206, description), nullptr) << "no footer cell without a summary";
}

// Grouped by web address: the group footer's menu sets the count of each
// group, and the grouped column's header in the group-by box ungroups it.
TEST_F(GridDBMenuTest, TheGroupFooterAndTheGroupByBoxMenusWorkOnTheGroupedAccounts) {
  TkxGridColumn* description = view->GetColumn(0);
  TkxGridColumn* url = view->GetColumn(3);
  TkxGridDBDataController* dc = view->GetDataController();
  view->GetOptionsView()->SetGroupByBox(true);
  view->GetOptionsView()->SetGroupFooters(gfAlwaysVisible);
  url->SetGroupIndex(0);
  view->GetViewData()->Expand(true);
  TkxDataSummaryItems* defaults = Summary()->DefaultGroupSummaryItems();
  AddFooterItem(defaults, description, skMin);

  TStdGridPopupMenu* menu = Open(208, description);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(popup->HitType(), gvhtGroupFooterCell);
  EXPECT_TRUE(Find(menu->Items(), "Min")->Checked());
  ASSERT_TRUE(Choose(menu, "Count"));
  EXPECT_EQ(KindsOn(defaults, description), std::vector<int>{skCount});
  EXPECT_TRUE(KindsOn(Summary()->FooterSummaryItems(), description).empty());
  // Each group row counts the account rows under it (every group expanded).
  std::vector<int> counted, shown;
  for (int r = 0; r < dc->GetRowCount(); ++r)
    if (dc->GetRowInfo(r).Level == 0) {
      counted.push_back(static_cast<int>(Summary()->GetGroupSummaryValueByRow(r, 0, 0)));
      shown.push_back(0);
    } else {
      ++shown.back();
    }
  EXPECT_EQ(counted, shown);
  EXPECT_EQ(std::accumulate(counted.begin(), counted.end(), 0), 30);

  menu = Open(202, url);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(Choose(menu, "Remove from grouping"));
  EXPECT_EQ(url->GroupIndex(), -1);
  EXPECT_EQ(dc->GetGroupingItemCount(), 0);
  EXPECT_EQ(Shown(0).size(), 30u);
}

}  // namespace grid_db_table_view_tests
