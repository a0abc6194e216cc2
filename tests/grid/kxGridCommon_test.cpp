// The grid's shared helpers: renaming of sub-components, the cell helpers,
// the resource texts, the cursor settings and the unit's process-wide objects.
#include "kxGridCommon.h"

#include <gtest/gtest.h>

#include "GridFixture.h"
#include "ResStrings.h"
#include "kxGridConsts.h"

namespace grid_common_tests {

// Gives RenameSubComponents the item at AIndex. AContainer is declared as a TObject* but holds the
// address of a std::vector<TComponent*>, so the cast back must name exactly that type. The index
// is not range-checked; the count passed with the container must not exceed the vector's size.
TComponent* ItemOfList(TObject* AContainer, int AIndex) {
  return (*reinterpret_cast<std::vector<TComponent*>*>(AContainer))[AIndex];
}

TEST_F(GridTest, RenameSubComponentsTable) {
  TComponent* owner = Create<TComponent>(nullptr);
  TComponent* stranger = Create<TComponent>(nullptr);
  struct Case {
    const char* name;
    TComponent* itemOwner;
    const char* expected;
  } cases[] = {
      {"ViewColumn1", owner, "TableColumn1"},  // prefix replaced
      {"viewCOLUMN2", owner, "TableCOLUMN2"},  // other letter case replaced too
      {"View", owner, "View"},                 // equal to the old name: kept
      {"Other", owner, "Other"},               // another prefix: kept
      {"ViewX", owner, "ViewX"},               // "TableX" is taken: kept
      {"ViewY", owner, "TableY"},              // ...and the next one follows
      {"ViewZ", stranger, "ViewZ"},            // owned by another: kept
  };
  // TableX is made before the items and has the same owner, so its name is taken by the time ViewX
  // is due to become TableX. Made afterwards, it would no longer block that row.
  Create<TComponent>(owner)->SetName("TableX");
  std::vector<TComponent*> items;
  // The items are created in table order and items[i] stays paired with cases[i]; the comparison
  // after the call depends on that.
  for (const Case& c : cases) {
    TComponent* item = Create<TComponent>(c.itemOwner);
    item->SetName(c.name);
    items.push_back(item);
  }
  // The old prefix is exchanged and the rest is carried over letter for letter: ViewColumn1 loses
  // View, keeps Column1 and becomes TableColumn1.
  RenameSubComponents(reinterpret_cast<TObject*>(&items), owner, "Table", ItemOfList,
                      static_cast<int>(items.size()), "View");
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->Name(), cases[i].expected) << i;
  // Nothing is asked of an empty container.
  RenameSubComponents(nullptr, owner, "Table", nullptr, 0, "View");
  // A component frees the components it owns, so the items need no Free of their own; ViewZ goes
  // with stranger, the others and TableX with owner.
  stranger->Free();
  owner->Free();
}

TEST_F(GridTest, RenameSubComponentsPassesOtherErrors) {
  struct TRaising : TComponent {
    using TComponent::TComponent;
    // Raises another exception class than a duplicate component name does, so the renaming may not
    // treat it as one more name to skip.
    void SetName(const AnsiString&) override { throw EInvalidOperation("refused"); }
  };
  TComponent* owner = Create<TComponent>(nullptr);
  TComponent* item = Create<TRaising>(owner);
  std::vector<TComponent*> items{item};
  // The qualified call goes past the override, so the item gets its first name without raising.
  // The renaming calls the virtual SetName and meets the exception.
  item->TComponent::SetName("ViewA");
  EXPECT_THROW(RenameSubComponents(reinterpret_cast<TObject*>(&items), owner, "Table", ItemOfList,
                                   1, "View"),
               EInvalidOperation);
  owner->Free();
}

TEST(GridCommon, CellHelpers) {
  EXPECT_EQ(CellStateToButtonState(0), kxbsNormal);
  EXPECT_EQ(CellStateToButtonState(1), kxbsHot);
  EXPECT_EQ(CellStateToButtonState(2), kxbsPressed);
  int size = 17;
  // Changes its argument in place, adding 4 in all: 17 becomes 21.
  AddCellTextOffsets(size);
  EXPECT_EQ(size, 21);
}

TEST_F(GridTest, TheThirteenTexts) {
  struct Case {
    const TResStringRec* rec;
    const char* text;
  } cases[] = {
      {&SkxGridConfirmationCaption, "Confirm"},
      {&SkxGridDeletingFocusedConfirmationText, "Delete record?"},
      {&SkxGridDeletingSelectedConfirmationText, "Delete all selected records?"},
      {&SkxGridNewItemRowInfoText, "Click here to add a new row"},
      {&SkxGridFilterIsEmpty, "<Filter is Empty>"},
      {&SkxGridCustomizationFormCaption, "Customization"},
      {&SkxGridCustomizationFormColumnsPageCaption, "Columns"},
      {&SkxGridGroupByBoxCaption, "Drag a column header here to group by that column"},
      {&SkxGridFilterCustomizeButtonCaption, "Customize..."},
      {&SkxGridCustomizationFormBandsPageCaption, "Bands"},
      {&SkxGridViewNotExistError, "Grid view does not exist"},
      {&SkxGridLevelNotExistError, "Active grid level does not exist"},
      {&SkxGridCantCreateExportOutputFile, "Can't create the export output file"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadResourceStringText(c.rec), c.text) << c.rec->Identifier;
  // A replacement is read in the table's place, at the moment of use.
  SetResStringReplacement(&SkxGridFilterIsEmpty, "<Kein Filter>");
  EXPECT_EQ(LoadResourceStringText(&SkxGridFilterIsEmpty), "<Kein Filter>");
  EXPECT_EQ(LoadResourceStringText(&SkxGridConfirmationCaption), "Confirm");
  // Taking the replacement away brings the table's own text back, so setting it must not have
  // overwritten that text.
  RemoveResStringReplacement(&SkxGridFilterIsEmpty);
  EXPECT_EQ(LoadResourceStringText(&SkxGridFilterIsEmpty), "<Filter is Empty>");
}

TEST_F(GridTest, UnitStartSetsCursorsPoolAndRegistries) {
  EXPECT_EQ(GridRemoveCursor(), 2108);
  EXPECT_EQ(GridVertSizeCursor(), 2109);
  EXPECT_EQ(GridHorzSizeCursor(), 2110);
  EXPECT_EQ(GridMultiDragCursor(), 2111);
  EXPECT_EQ(GridNoDropCursor(), 2112);
  EXPECT_EQ(GridDragCursor(), 2113);
  // The screen's table holds the cursors behind the settings.
  EXPECT_NE(Screen->Cursors(GridDragCursor()), Screen->Cursors(crDefault));
  ASSERT_NE(GridHitTests(), nullptr);
  ASSERT_NE(GridRegisteredViews(), nullptr);
  EXPECT_EQ(GetClass("TkxGridLevel"), &TkxGridLevel::StaticClass());
}

TEST(GridUnit, ShutDownUndoesStartUp) {
  {
    // The table's destructor shuts the units down at the closing brace, which is why the checks
    // for null and crDefault stand outside the block.
    TStartupTable units{{ClassRegistryUnit, kxGridUnit}};
    units.Initialize();
    EXPECT_EQ(GridDragCursor(), 2113);
  }
  EXPECT_EQ(GridHitTests(), nullptr);
  EXPECT_EQ(GridRegisteredViews(), nullptr);
  EXPECT_EQ(GridDragCursor(), crDefault);
}

// One object per hit-test class: the next request of a class moves it.
TEST_F(GridTest, HitTestPoolHandsOutOneObjectPerClass) {
  auto* a = TkxCustomGridHitTest::Instance<TkxGridNoneHitTest>(TPoint(1, 2));
  auto* b = TkxCustomGridHitTest::Instance<TkxGridNoneHitTest>(TPoint(5, 6));
  auto* tab = TkxCustomGridHitTest::Instance<TkxGridDetailsSiteTabHitTest>(TPoint(7, 8));
  EXPECT_EQ(a, b);
  // a was requested at (1, 2) but now reports (5, 6), because b is the same object. Read what is
  // needed from a hit test before requesting another of its class.
  EXPECT_EQ(a->Pos(), TPoint(5, 6));
  EXPECT_NE(static_cast<TkxCustomGridHitTest*>(tab), a);
  EXPECT_EQ(tab->HitTestCode(), 50);
  // Three requests of two classes leave two objects. The exact count also needs a pool that is
  // empty when the test starts.
  EXPECT_EQ(GridHitTests()->Count(), 2);
}

}  // namespace grid_common_tests
