// The dataset lookup grid: columns named by dataset fields, their captions
// and widths from the fields, and the grid-mode scroll bar that follows the
// dataset's record number.
#include "DBLookupFixture.h"
#include "TypInfo.h"
#include "kxCheckBox.h"
#include "kxDBLookupGrid.h"
#include "kxEditDBRegItems.h"
#include "kxEditRepositoryItems.h"
#include "kxGraphics.h"

namespace {

// Puts a lookup grid over small queries and checks what its columns take from the dataset and what
// its scroll bar gives back to it. NewGrid sets the data source and then makes one column for each
// field name. From there a column's caption, width and editing item follow the field it names. In
// grid mode the scroll position stands for a record number, and the dataset itself is moved when
// the thumb is released.
class DBLookupGridTest : public DBLookupFixture {
 protected:
  TkxLookupDBGrid* NewGrid(TDataSet* list, const char* fields) {
    auto* grid = Make<TkxLookupDBGrid>();
    grid->SetBounds(10, 10, 200, 120);
    grid->SetDataSource(SourceOf(list));
    grid->CreateColumnsForFieldNames(fields);
    grid->HandleNeeded();
    return grid;
  }
  // The width of a text in a font, measured apart from the grid.
  static int TextWidthIn(TFont* font, const AnsiString& text) {
    // A canvas of its own gives a measure that does not come from the grid's width code, so the
    // comparison is not circular.
    TOwnedPtr<TkxScreenCanvas> canvas(Create<TkxScreenCanvas>());
    canvas->SetFont(font);
    return canvas->TextWidth(text);
  }
};

TEST_F(DBLookupGridTest, ColumnsTakeCaptionAndWidthFromTheirField) {
  TQuery* list = Open("Select ID, Name From Colors");
  // A name without a field still makes a column: it has no field, shows the name as its caption
  // and is 64 wide.
  TkxLookupDBGrid* grid = NewGrid(list, "Name;Missing");
  ASSERT_EQ(2, grid->Columns()->Count());
  TkxLookupDBGridColumn* name = grid->Columns()->Items(0);
  TkxLookupDBGridColumn* missing = grid->Columns()->Items(1);
  EXPECT_EQ(list->FieldByName("Name"), name->Field());
  EXPECT_EQ(nullptr, missing->Field());
  EXPECT_EQ("Missing", missing->Caption());
  EXPECT_EQ(64, missing->Width());

  const int zero = TextWidthIn(grid->Font(), "0");
  ASSERT_GT(zero, 0);
  const AnsiString longCaption = "A caption far wider than one digit";
  struct Case {
    int displayWidth;
    const char* label;
    bool showHeader;
  };
  // The first and last cases let the digits compete with a short caption, and the middle two set a
  // long caption against a single digit, with the header shown and then hidden.
  const Case cases[] = {{10, "N", true},
                        {1, longCaption.c_str(), true},
                        {1, longCaption.c_str(), false},
                        {30, "N", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.displayWidth) + " " + c.label);
    grid->Options()->SetShowHeader(c.showHeader);
    list->FieldByName("Name")->SetDisplayWidth(c.displayWidth);
    list->FieldByName("Name")->SetDisplayLabel(c.label);
    EXPECT_EQ(c.label, name->Caption());
    // The width is that of as many zeros as the display width, plus 4. With a zero 7 pixels wide,
    // a display width of 10 gives 74.
    const int digits = zero * c.displayWidth + 4;
    const int header = TextWidthIn(grid->Font(), c.label);
    EXPECT_GE(name->Width(), digits);
    EXPECT_GE(name->Width(), name->MinWidth());
    if (c.showHeader) {
      // Strictly wider, as a caption needs some room around its text.
      EXPECT_GT(name->Width(), header);
    } else {
      // Without a header the digits alone decide, above the minimum.
      EXPECT_EQ(std::max(digits, name->MinWidth()), name->Width());
    }
  }
  // An assigned width stands.
  name->SetWidth(33);
  EXPECT_EQ(33, name->Width());
}

TEST_F(DBLookupGridTest, ColumnsTakeTheItemTheFieldRegistryHasForTheirField) {
  TQuery* list = Open("Select Done, Due, Price, Name From Kinds");
  TkxLookupDBGrid* grid = NewGrid(list, "Done;Due;Price;Name");
  TOwnedPtr<TkxEditRepository> repository(Create<TkxEditRepository>(nullptr));
  TkxEditDBRegisteredRepositoryItems* registry = GetEditDBRegisteredRepositoryItems();
  // The types are read from the open fields, because the engine decides which field type a column
  // of the table becomes.
  const TFieldType types[] = {list->FieldByName("Done")->DataType(),
                              list->FieldByName("Due")->DataType()};
  TkxEditRepositoryItem* items[] = {
      repository->CreateItem(&TkxEditRepositoryCheckBoxItem::StaticClass()),
      repository->CreateItem(&TkxEditRepositoryDateItem::StaticClass())};
  // The registry is not owned by this test, while the items belong to the local repository. The
  // entries are therefore taken out again at the end, with the same type and number, before the
  // repository goes.
  for (int i = 0; i < 2; ++i) registry->RegisterItemByFieldType(types[i], 1000, items[i]);
  for (int i = 0; i < 4; ++i) {
    TkxLookupDBGridColumn* column = grid->Columns()->Items(i);
    SCOPED_TRACE(column->FieldName());
    // Where the registry has none, the internal text item serves.
    if (TkxEditRepositoryItem* item = registry->GetItemByField(column->Field())) {
      EXPECT_EQ(item, column->GetEffectiveRepositoryItem());
    }
  }
  // The Boolean column paints check boxes, the date column keeps its format.
  EXPECT_EQ(items[0], grid->Columns()->Items(0)->GetEffectiveRepositoryItem());
  // The item decides the kind of properties too: the cast gives null unless the column really
  // edits with a check box.
  EXPECT_NE(nullptr,
            dynamic_cast<TkxCheckBoxProperties*>(grid->Columns()->Items(0)->EditProperties()));
  EXPECT_EQ(items[1], grid->Columns()->Items(1)->GetEffectiveRepositoryItem());
  for (int i = 0; i < 2; ++i) registry->UnregisterItemByFieldType(types[i], 1000);
}

TEST_F(DBLookupGridTest, ColumnsAreFoundByFieldNameIgnoringCase) {
  TkxLookupDBGrid* grid = NewGrid(Open("Select ID, Name From Colors"), "ID;Name");
  EXPECT_EQ(grid->Columns()->Items(1), grid->Columns()->ColumnByFieldName("NAME"));
  // The whole name has to match; a leading part finds nothing.
  EXPECT_EQ(nullptr, grid->Columns()->ColumnByFieldName("Nam"));
  // The field name is published.
  SetStrProp(grid->Columns()->Items(0), "FieldName", "Name");
  EXPECT_EQ("Name", grid->Columns()->Items(0)->FieldName());
  // A copied column keeps its field.
  TkxLookupDBGridColumn* copy = grid->Columns()->Add();
  copy->Assign(grid->Columns()->Items(1));
  EXPECT_EQ("Name", copy->FieldName());
  // The added column also counts as an item of the data controller. All three columns name the
  // same field by now, which is allowed.
  EXPECT_EQ(3, grid->DataController()->GetItemCount());
  EXPECT_EQ("Name", grid->Columns()->Items(0)->FieldName());
}

TEST_F(DBLookupGridTest, GridModeThumbMovesTheDatasetOnReleaseOnly) {
  for (int id = 10; id < 50; ++id)
    Exec("Insert Into Colors (ID, Name) Values (" + std::to_string(id) + ", 'C" +
         std::to_string(id) + "')");
  TQuery* list = Open("Select ID, Name From Colors Order By ID");
  TkxLookupDBGrid* grid = NewGrid(list, "Name");
  // The buffer of 10 is far smaller than the 44 rows, 4 seeded and 40 added, so the last record
  // lies outside what the grid first holds.
  grid->DataController()->DataModeController()->SetGridModeBufferCount(10);
  grid->DataController()->DataModeController()->SetGridMode(true);
  ASSERT_TRUE(grid->DataController()->IsGridMode());
  const int count = list->RecordCount();
  ASSERT_EQ(44, count);
  EXPECT_EQ(1, list->RecNo());

  int pos = count - 1;
  // While the thumb is dragged the dataset stays on record 1, and pos is set back from 43 to 0,
  // the position of that record.
  grid->ScrollContent(sbVertical, scTrack, pos);
  EXPECT_EQ(1, list->RecNo());
  EXPECT_EQ(0, pos);

  pos = count - 1;
  // Positions count from 0 and record numbers from 1, so releasing at 43 leads to record 44, the
  // row with ID 49.
  grid->ScrollContent(sbVertical, scPosition, pos);
  EXPECT_EQ(count, list->RecNo());
  EXPECT_EQ("C49", list->FieldByName("Name")->AsString());
  EXPECT_EQ(count - 1, pos);

  pos = 4;
  // Position 4 is record 5. The four seeded colours come first in ID order, so this is the first
  // added row, C10.
  grid->ScrollContent(sbVertical, scPosition, pos);
  EXPECT_EQ(5, list->RecNo());
  EXPECT_EQ("C10", list->FieldByName("Name")->AsString());
}

}  // namespace
