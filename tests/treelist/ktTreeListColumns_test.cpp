// Bands and columns: fixing and moving bands with the columns' band indexes
// following, deleting bands, requested and effective rows, width limits,
// streaming of the assigned properties and assignment between columns.
#include <gtest/gtest.h>

#include "Filer.h"
#include "TreeListColumnsFixture.h"

using namespace treelist_columns_fixture;

namespace columns_tests {

TEST_F(ColumnsTest, FixingABandFollowsVisibility) {
  AddBands({100, 100, 100});
  TktTreeListBand* band = tree->Bands()->Items(1);
  // Fixed() reads bfNone while the band is hidden, whether the fixing was written during that
  // time, as here, or before it, as at the end.
  band->SetVisible(false);
  band->SetFixed(bfLeft);
  EXPECT_EQ(band->Fixed(), bfNone);
  band->SetVisible(true);
  band->SetFixed(bfLeft);
  EXPECT_EQ(band->Fixed(), bfLeft);
  // Fixing to the left also moved the band to the front, from index 1 to 0.
  EXPECT_EQ(band->Index(), 0);
  band->SetVisible(false);
  EXPECT_EQ(band->Fixed(), bfNone);
}

TEST_F(ColumnsTest, ASecondRightFixedBandTakesTheFixingAndMovesLast) {
  AddBands({100, 100, 100});
  // The bands are held by pointer because each fixing changes their indexes. Once the first band
  // has moved from 0 to 2, the second stands at 0 and moves to 2 in its turn.
  TktTreeListBand* first = tree->Bands()->Items(0);
  TktTreeListBand* second = tree->Bands()->Items(1);
  first->SetFixed(bfRight);
  EXPECT_EQ(first->Index(), 2);
  second->SetFixed(bfRight);
  EXPECT_EQ(second->Fixed(), bfRight);
  EXPECT_EQ(first->Fixed(), bfNone);
  EXPECT_EQ(second->Index(), 2);
}

TEST_F(ColumnsTest, MovingABandRenumbersTheColumns) {
  AddBands({100, 100, 100});
  TktTreeListColumn* c0 = AddColumn(0);
  TktTreeListColumn* c1 = AddColumn(1);
  TktTreeListColumn* c2 = AddColumn(2);
  // The bands A, B, C become B, C, A. Each column stays with its band, so its number has to
  // change: 0 to 2, 1 to 0 and 2 to 1.
  tree->Bands()->Items(0)->SetIndex(2);
  EXPECT_EQ(c0->BandIndex(), 2);
  EXPECT_EQ(c1->BandIndex(), 0);
  EXPECT_EQ(c2->BandIndex(), 1);
  // And back, beyond the range: clamped to the first index.
  tree->Bands()->Items(2)->SetIndex(-5);
  EXPECT_EQ(c0->BandIndex(), 0);
  EXPECT_EQ(c1->BandIndex(), 1);
  EXPECT_EQ(c2->BandIndex(), 2);
}

TEST_F(ColumnsTest, DeletingABandLeavesItsColumnsWithoutBand) {
  AddBands({100, 100, 100});
  TktTreeListColumn* c0 = AddColumn(0);
  TktTreeListColumn* c1 = AddColumn(1);
  TktTreeListColumn* c2 = AddColumn(2);
  // The column of the deleted band stays alive with index -1, and the column of the band behind it
  // moves down from 2 to 1 with that band.
  tree->Bands()->Delete(1);
  EXPECT_EQ(c0->BandIndex(), 0);
  EXPECT_EQ(c1->BandIndex(), -1);
  EXPECT_EQ(c2->BandIndex(), 1);
}

TEST_F(ColumnsTest, BandIndexIsClampedToTheBands) {
  AddBands({100, 100});
  TktTreeListColumn* c = AddColumn(0);
  // With two bands the range is -1 to 1, where -1 means no band. 7 is cut to 1 and -9 raised to
  // -1.
  const struct { int set, read; } cases[] = {{1, 1}, {7, 1}, {-1, -1}, {-9, -1}, {0, 0}};
  for (const auto& k : cases) {
    c->SetBandIndex(k.set);
    EXPECT_EQ(c->BandIndex(), k.read) << k.set;
  }
}

TEST_F(ColumnsTest, TheRequestedRowComesBackWhenTheHeaderGrows) {
  AddBands({100});
  tree->headerRows = 3;
  // Rows 0 and 1 are used, so that row 2 is not closed up.
  AddColumn(0, 100, 20, 0);
  AddColumn(0, 100, 20, 1);
  TktTreeListColumn* c = AddColumn(0);
  // The column remembers the requested row 2. RowIndex() limits it to the header's present height
  // on reading, so one row gives 0 and three rows give 2 again.
  c->SetRowIndex(2);
  tree->headerRows = 1;
  EXPECT_EQ(c->RowIndex(), 0);
  tree->headerRows = 3;
  EXPECT_EQ(c->RowIndex(), 2);
  // A row beyond the header panel is limited when written.
  tree->headerRows = 2;
  // With two rows the last one is 1, and that is what gets stored. The 5 is lost, so growing to
  // four rows still reads 1.
  c->SetRowIndex(5);
  tree->headerRows = 4;
  EXPECT_EQ(c->RowIndex(), 1);
}

TEST_F(ColumnsTest, WidthIsNeverBelowTheMinimum) {
  AddBands({100});
  TktTreeListColumn* c = AddColumn(0, 100, 20);
  c->SetWidth(5);
  EXPECT_EQ(c->Width(), 20);
  // Unlike the requested row, a refused width is not remembered: the 5 written above does not come
  // back when the minimum falls to 10. Raising the minimum above the width pushes the width up,
  // from 20 to 30.
  c->SetMinWidth(10);
  EXPECT_EQ(c->Width(), 20);
  c->SetMinWidth(-3);
  EXPECT_EQ(c->MinWidth(), 0);
  c->SetMinWidth(30);
  EXPECT_EQ(c->Width(), 30);
}

TEST_F(ColumnsTest, ColIndexCountsTheVisibleColumnsOfTheRow) {
  AddBands({300});
  TktTreeListColumn* a = AddColumn(0);
  TktTreeListColumn* b = AddColumn(0);
  TktTreeListColumn* c = AddColumn(0);
  EXPECT_EQ(c->ColIndex(), 2);
  b->SetVisible(false);
  EXPECT_EQ(c->ColIndex(), 1);
  EXPECT_EQ(b->ColIndex(), 1);  // a hidden column: the row's count less one
  // Writing the position also moves the column in the tree's own list, which is why Columns(0) is
  // c afterwards.
  c->SetColIndex(0);
  EXPECT_EQ(c->ColIndex(), 0);
  EXPECT_EQ(a->ColIndex(), 1);
  EXPECT_EQ(tree->Columns(0), c);
  // Forward by one, and to the last position.
  b->SetVisible(true);  // order c, a, b
  // The order becomes a, c, b, and after the clamped move below c, b, a.
  c->SetColIndex(1);
  EXPECT_EQ(c->ColIndex(), 1);
  EXPECT_EQ(a->ColIndex(), 0);
  a->SetColIndex(9);  // clamped to the last position
  EXPECT_EQ(a->ColIndex(), 2);
  EXPECT_EQ(c->ColIndex(), 0);
  EXPECT_EQ(b->ColIndex(), 1);
}

TEST_F(ColumnsTest, OnlyAssignedPropertiesAreStreamed) {
  AddBands({100});
  TktTreeListColumn* plain = AddColumn(0);
  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, plain);
  // The streamed form holds property names as plain text, so a search in the raw bytes shows
  // whether a property was written. The length is passed because the data may contain zero bytes.
  std::string bytes(static_cast<const char*>(stream->Memory()),
                    static_cast<size_t>(stream->Size()));
  EXPECT_EQ(bytes.find("Caption"), std::string::npos);
  EXPECT_EQ(bytes.find("StoredRowIndex"), std::string::npos);

  TktTreeListColumn* centred = AddColumn(0);
  centred->SetVertAlignment(tlCenter);
  centred->SetCaption("Name");
  stream->Clear();
  WriteComponentToStream(stream, centred);
  bytes.assign(static_cast<const char*>(stream->Memory()), static_cast<size_t>(stream->Size()));
  EXPECT_NE(bytes.find("tlCenter"), std::string::npos);
  EXPECT_NE(bytes.find("Caption"), std::string::npos);

  TktTreeListColumn* read = Create<TktTreeListColumn>(nullptr);
  // Writing left the position at the end of the stream, so it must go back to the start before
  // reading.
  stream->SetPosition(0);
  ReadComponentFromStream(stream, read);
  EXPECT_EQ(read->VertAlignment(), tlCenter);
  EXPECT_EQ(read->Caption(), "Name");
  FreeObj(read);
  FreeObj(stream);
}

TEST_F(ColumnsTest, TheRequestedRowIsStreamedApart) {
  AddBands({100});
  tree->headerRows = 3;
  // Rows 0 and 1 are used, so that row 2 is not closed up.
  AddColumn(0, 100, 20, 0);
  AddColumn(0, 100, 20, 1);
  TktTreeListColumn* c = AddColumn(0);
  c->SetRowIndex(2);
  // The column is written while its effective row is 0. Only the remembered row can bring the read
  // copy to row 2 once it has joined the tree and the header has three rows again.
  tree->headerRows = 1;
  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, c);
  TktTreeListColumn* read = Create<TktTreeListColumn>(nullptr);
  stream->SetPosition(0);
  ReadComponentFromStream(stream, read);
  read->SetParentComponent(tree);
  tree->headerRows = 3;
  EXPECT_EQ(read->RowIndex(), 2);
  FreeObj(read);
  FreeObj(stream);
}

TEST_F(ColumnsTest, AssignKeepsTheTargetsCaseAndPasswordChar) {
  AddBands({100, 100});
  TktTreeListColumn* source = AddColumn(1, 150, 30);
  source->SetCaption("Source");
  source->SetCharCase(ecUpperCase);
  source->SetPasswordChar('*');
  source->SetVertAlignment(tlBottom);
  // The target differs from the source in band, case and password character, so both a value
  // copied and a value kept can be seen.
  TktTreeListColumn* target = AddColumn(0);
  target->SetCharCase(ecLowerCase);
  target->SetPasswordChar('#');
  target->Assign(source);
  EXPECT_EQ(target->Caption(), "Source");
  EXPECT_EQ(target->Width(), 150);
  EXPECT_EQ(target->MinWidth(), 30);
  EXPECT_EQ(target->BandIndex(), 1);
  EXPECT_EQ(target->VertAlignment(), tlBottom);
  EXPECT_EQ(target->CharCase(), ecLowerCase);
  EXPECT_EQ(target->PasswordChar(), '#');
}

TEST_F(ColumnsTest, DefaultsReadUntilAssigned) {
  AddBands({100});
  TktTreeListColumn* c = AddColumn(0);
  EXPECT_EQ(c->Color(), tree->Color());
  // The column holds no colour of its own yet and reads the tree's, so the change shows at once.
  // After clRed is assigned, the tree's colour no longer reaches it.
  tree->SetColor(clYellow);
  EXPECT_EQ(c->Color(), clYellow);
  c->SetColor(clRed);
  tree->SetColor(clWindow);
  EXPECT_EQ(c->Color(), clRed);
  EXPECT_FALSE(c->ReadOnly());
  tree->Font()->SetHeight(-20);
  EXPECT_EQ(c->Font()->Height(), -20);
  // Changing the font object that the column hands out counts as assigning the column's font. The
  // tree's later -30 therefore leaves it at -12.
  c->Font()->SetHeight(-12);
  tree->Font()->SetHeight(-30);
  EXPECT_EQ(c->Font()->Height(), -12);
}

}  // namespace columns_tests

namespace columns_tests {

TEST_F(ColumnsTest, AColumnJoinsOnlyATreeListAndLeavesItWhenFreed) {
  AddBands({100});
  TktTreeListColumn* c = AddColumn(0);
  EXPECT_EQ(c->TreeList(), tree);
  EXPECT_EQ(c->GetParentComponent(), tree);
  // The old parent is left before the new one is checked, so a refused parent leaves the column in
  // no tree list at all. The test has to join it to the tree again.
  EXPECT_THROW(c->SetParentComponent(form), EInvalidCast);
  EXPECT_EQ(tree->ColumnCount(), 0);  // it left the old tree list first
  c->SetParentComponent(tree);
  EXPECT_EQ(tree->ColumnCount(), 1);
  TktTreeListColumn* second = AddColumn(0);
  TktTreeListNode* n1 = tree->AddNode();
  TktTreeListNode* n2 = tree->AddNode();
  FreeObj(second);  // its data goes from every root node
  using Entry = std::pair<TktTreeListNode*, int>;
  // Each entry pairs a root node with the index the column had in the list, which was 1 for the
  // second column.
  EXPECT_EQ(tree->deletedData, (std::vector<Entry>{{n1, 1}, {n2, 1}}));
  FreeObj(c);
  EXPECT_EQ(tree->ColumnCount(), 0);
  // The tree list frees its columns with it, whoever owns them.
  TktTreeListColumn* orphan = Create<TktTreeListColumn>(nullptr);
  orphan->SetParentComponent(tree);
  TktTreeListColumn* owned = AddColumn(0);
  // The tokens must exist before the tree is freed, since they report afterwards whether each
  // column is still alive. One column has no owner, and both go with the tree.
  TLiveToken orphanAlive(orphan), ownedAlive(owned);
  FreeObj(tree);
  EXPECT_FALSE(orphanAlive);
  EXPECT_FALSE(ownedAlive);
  // Cleared so that nothing run later for this test uses the freed tree.
  tree = nullptr;
}

}  // namespace columns_tests
