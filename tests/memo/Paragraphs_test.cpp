/*
 * Exercises the paragraph list and its records directly, without going through a memo. A fresh
 * list is made for each test, filled with zeroed records or loaded text, changed, and then read
 * back through the same records. The checks cover block storage, index errors, shifting of
 * positions, the compact form of a record against its extension, shared start attributes, and the
 * ranges noted as pending. Tests that give a record an extension or a start attribute call
 * FreeContents on it before TearDown frees the list.
 */
#include <gtest/gtest.h>

#include "MemoFixture.h"
#include "SysUtils.h"

namespace {

class ParagraphsTest : public ::testing::Test {
 protected:
  void SetUp() override { list = Create<TParagraphsList>(); }
  void TearDown() override { list->Free(); }
  // Returns the list's own record, not the local one, so a test can write through the pointer. The
  // pointer may be kept while more records are added, because stored records do not move.
  ParagraphRec* AddEmpty() {
    ParagraphRec rec{};
    return list->Par(list->Add(&rec));
  }
  TParagraphsList* list = nullptr;
};

// The asHighlight bit matters: without it SetStartAttr stores the shared default instead of a
// copy. Position stays 0 here, since in a stored copy that field counts the users.
AttrRec HighlightAttr(int Context) {
  AttrRec a{};
  a.Style = asHighlight | 0x01;
  a.Foreground = 0x0000FF;
  a.Background = -1;
  a.Context = Context;
  return a;
}

}  // namespace

TEST_F(ParagraphsTest, ItemsOutsideTheRecordsRaiseAndChangeNothing) {
  LoadInto(list, "a\r\nb");
  // With two paragraphs loaded, 2 is the first index past the end.
  for (int index : {-1, 2, 1000}) {
    try {
      list->Items(index);
      FAIL() << "index " << index;
    } catch (const ERangeError& e) {
      EXPECT_STREQ("List index out of bounds", e.what());
    }
  }
  EXPECT_EQ(2, list->Count());
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), Texts(list));
}

TEST_F(ParagraphsTest, RecordsNeverMoveAsTheArrayGrows) {
  const int perBlock = list->ItemsPerBlock();
  ASSERT_EQ(TDynArray2::kBlockSize / list->ItemStride(), perBlock);
  ParagraphRec* first = AddEmpty();
  first->StartPos = 7;
  // One record exists already, so the loop ends with 3 * perBlock + 5 of them: three full blocks
  // and five records in a fourth.
  for (int i = 1; i < 3 * perBlock + 5; ++i) AddEmpty()->StartPos = i;
  EXPECT_EQ(first, list->Par(0));
  EXPECT_EQ(7, first->StartPos);
  EXPECT_EQ(4, list->BlockCount());
  EXPECT_EQ(4 * perBlock, list->Capacity());
  // Records on both sides of a block boundary keep their contents.
  EXPECT_EQ(perBlock - 1, list->Par(perBlock - 1)->StartPos);
  EXPECT_EQ(perBlock, list->Par(perBlock)->StartPos);
  // Whole records copied in and out.
  ParagraphRec rec{};
  rec.StartPos = 41;
  rec.FirstLine = 42;
  rec.Flags = pfNoWrap;
  list->WriteItem(perBlock, &rec);
  ParagraphRec back{};
  list->ReadItem(perBlock, &back);
  EXPECT_EQ(41, back.StartPos);
  EXPECT_EQ(42, back.FirstLine);
  EXPECT_EQ(pfNoWrap, back.Flags);
  // Count is already out of range for WriteItem: it overwrites existing records and raises instead
  // of appending.
  EXPECT_THROW(list->WriteItem(list->Count(), &rec), ERangeError);
  EXPECT_THROW(list->ReadItem(-1, &back), ERangeError);
}

TEST_F(ParagraphsTest, CapacityAndCountRules) {
  const int perBlock = list->ItemsPerBlock();
  // Requests round up to whole blocks, and zero or a negative number still leaves one. The
  // two-block case comes before -5, so the list must also shrink.
  struct Case {
    int capacity;
    int blocks;
  } cases[] = {{0, 1}, {1, 1}, {perBlock, 1}, {perBlock + 1, 2}, {-5, 1}};
  for (const Case& c : cases) {
    list->SetCapacity(c.capacity);
    EXPECT_EQ(c.blocks, list->BlockCount()) << c.capacity;
    EXPECT_EQ(c.blocks * perBlock, list->Capacity()) << c.capacity;
  }
  list->SetCount(-3);
  EXPECT_EQ(0, list->Count());
  // Raising the count allocates what it needs: one record more than two blocks hold takes a third.
  list->SetCount(2 * perBlock + 1);
  EXPECT_EQ(3, list->BlockCount());
  EXPECT_EQ(2 * perBlock + 1, list->Count());
}

TEST_F(ParagraphsTest, ShiftsReachEveryRecordFromTheIndexAcrossBlocks) {
  const int n = list->ItemsPerBlock() + 10;
  for (int i = 0; i < n; ++i) {
    ParagraphRec* p = AddEmpty();
    p->StartPos = i;
    p->FirstLine = i;
  }
  // The range starts two records before the block boundary and runs ten past it, so a shift that
  // stopped at the end of a block would show.
  const int from = list->ItemsPerBlock() - 2;
  list->ShiftStartPos(from, 100);
  list->ShiftFirstLine(from + 1, -1);
  list->ShiftStartPosAndLine(n - 1, 5, 7);
  list->ShiftStartPos(n, 1000);  // at Count: nothing
  for (int i = 0; i < n; ++i) {
    // The shifts add up in the last record: its position moves by 100 + 5 and its line by -1 + 7.
    int pos = i + (i >= from ? 100 : 0) + (i == n - 1 ? 5 : 0);
    int line = i - (i >= from + 1 ? 1 : 0) + (i == n - 1 ? 7 : 0);
    ASSERT_EQ(pos, list->Par(i)->StartPos) << i;
    ASSERT_EQ(line, list->Par(i)->FirstLine) << i;
  }
}

TEST_F(ParagraphsTest, ShortFormUpToTheLengthLimit) {
  ParagraphRec* p = AddEmpty();
  // 65534 is the longest length the short form holds; one more creates the extension.
  p->SetLength(65534);
  EXPECT_FALSE(p->HasExtra());
  EXPECT_EQ(65534, p->GetLength());
  p->SetLength(65535);
  EXPECT_TRUE(p->HasExtra());
  EXPECT_EQ(65535, p->GetLength());
  // The extension stays and keeps the length from then on.
  p->SetLength(3);
  EXPECT_TRUE(p->HasExtra());
  EXPECT_EQ(3, p->GetLength());
  EXPECT_EQ(DefaultAttr(), p->GetStartAttr());
  EXPECT_EQ(-1, p->ParColor());
  EXPECT_EQ(-1, p->ParBackground());
  p->FreeContents();
}

TEST_F(ParagraphsTest, MakeExtraCarriesTheShortForm) {
  ParagraphRec* p = AddEmpty();
  p->SetLength(12);
  LineRec l{0, 12, 300, 300, 0, 12, 0, 0};
  p->SetLine0(l);
  ASSERT_FALSE(p->HasExtra());
  p->MakeExtra();
  LineRec got = p->GetLine0();
  EXPECT_EQ(12, p->Extra->Length);
  EXPECT_EQ(0, got.Start);
  EXPECT_EQ(12, got.Stop);
  EXPECT_EQ(300, got.Width);
  EXPECT_EQ(300, got.FullWidth);
  EXPECT_EQ(12, got.JustifyFrom);
  EXPECT_EQ(1, p->LineCountOf());
  p->FreeContents();
}

TEST_F(ParagraphsTest, Line0KeepsTheShortFormOnlyWhenItFits) {
  // The extra field tells whether storing the line must create the extension. The short form can
  // hold a line that covers the whole paragraph, has one width of at most 65535, no stretched part
  // and start style 0.
  struct Case {
    const char* what;
    LineRec line;
    bool extra;
  } cases[] = {
      {"whole line", {0, 10, 65535, 65535, 0, 10, 0, 0}, false},
      {"too wide", {0, 10, 65536, 65536, 0, 10, 0, 0}, true},
      {"stops early", {0, 6, 40, 40, 0, 10, 0, 0}, true},
      {"justified from inside", {0, 10, 40, 40, 2, 4, 0, 0}, true},
      {"start style", {0, 10, 40, 40, 0, 10, 1, 0}, true},
      // The short form has no room for a second width: it would come back changed.
      {"trailing blanks wider", {0, 10, 40, 52, 0, 10, 0, 0}, true},
  };
  for (const Case& c : cases) {
    ParagraphRec* p = AddEmpty();
    // The length must be set before the line, because a stop of 10 means "whole line" only against
    // a length of 10.
    p->SetLength(10);
    p->SetLine0(c.line);
    EXPECT_EQ(c.extra, p->HasExtra()) << c.what;
    LineRec got = p->GetLine0();
    EXPECT_EQ(c.line.Stop, got.Stop) << c.what;
    EXPECT_EQ(c.line.Width, got.Width) << c.what;
    EXPECT_EQ(c.line.FullWidth, got.FullWidth) << c.what;
    EXPECT_EQ(c.line.JustifyFrom, got.JustifyFrom) << c.what;
    EXPECT_EQ(c.line.StartStyle, got.StartStyle) << c.what;
    p->FreeContents();
  }
}

TEST_F(ParagraphsTest, StartStyleAndAttributeCountCreateTheExtension) {
  ParagraphRec* p = AddEmpty();
  // Zero is what the short form already stands for, so storing it must not create an extension.
  p->SetStartStyle(0);
  p->SetAttrCount(0);
  EXPECT_FALSE(p->HasExtra());
  EXPECT_EQ(0, p->AttrCount());
  p->SetStartStyle(0x21);
  EXPECT_TRUE(p->HasExtra());
  EXPECT_EQ(0x21, p->GetStartStyle());
  ParagraphRec* q = AddEmpty();
  q->SetAttrCount(3);
  EXPECT_TRUE(q->HasExtra());
  EXPECT_EQ(3, q->AttrCount());
  p->FreeContents();
  q->FreeContents();
}

TEST_F(ParagraphsTest, CopiedStartAttributeLivesUntilItsLastUserReleasesIt) {
  ParagraphRec* a = AddEmpty();
  ParagraphRec* b = AddEmpty();
  AttrRec h = HighlightAttr(5);
  // With true the list stores a standalone copy, so the record on the stack may go out of scope.
  // In that copy Position no longer means an offset but counts the paragraphs using it.
  a->SetStartAttr(&h, true);
  const AttrRec* copy = a->GetStartAttr();
  ASSERT_NE(&h, copy);
  ASSERT_NE(DefaultAttr(), copy);
  EXPECT_EQ(1, copy->Position);
  EXPECT_EQ(5, copy->Context);
  b->SetStartAttr(copy, false);  // shared, not copied
  EXPECT_EQ(copy, b->GetStartAttr());
  EXPECT_EQ(2, copy->Position);
  // Setting a paragraph's own record again keeps it alive and counted once.
  b->SetStartAttr(copy, false);
  EXPECT_EQ(2, copy->Position);
  a->SetStartAttr(copy, true);  // a copy of its own record: the old one goes back to b alone
  EXPECT_NE(copy, a->GetStartAttr());
  EXPECT_EQ(1, copy->Position);
  EXPECT_EQ(5, a->GetStartAttr()->Context);
  // A record without a highlight stores the shared default.
  AttrRec plain = HighlightAttr(9);
  plain.Style = 0x01;
  a->SetStartAttr(&plain, true);
  EXPECT_EQ(DefaultAttr(), a->GetStartAttr());
  EXPECT_EQ(5, b->GetStartAttr()->Context);
  ASSERT_EQ(1, copy->Position);
  // Its only user setting it again, shared or copied, must not free it first.
  b->SetStartAttr(copy, false);
  EXPECT_EQ(copy, b->GetStartAttr());
  EXPECT_EQ(1, copy->Position);
  // From here on the record is read through b, because copying its own record may free the one
  // that copy points to.
  b->SetStartAttr(b->GetStartAttr(), true);
  EXPECT_EQ(1, b->GetStartAttr()->Position);
  EXPECT_EQ(5, b->GetStartAttr()->Context);
  EXPECT_EQ(0x0000FF, b->GetStartAttr()->Foreground);
  b->FreeContents();  // the last user: the copy goes
  a->FreeContents();
  // The default is neither counted nor freed.
  EXPECT_EQ(0, DefaultAttr()->Position);
  EXPECT_EQ(-1, DefaultAttr()->Foreground);
  EXPECT_EQ(-1, DefaultAttr()->Background);
}

TEST_F(ParagraphsTest, OwnTextCopiesTheLoadedText) {
  LoadInto(list, "abc\r\nde");
  ParagraphRec* p = list->Par(0);
  const char* shared = p->Text;
  p->OwnText();
  EXPECT_TRUE(p->Flags & pfOwnText);
  EXPECT_NE(shared, p->Text);
  p->Text[0] = 'X';
  EXPECT_EQ('a', shared[0]);
  EXPECT_EQ("Xbc", ParText(p));
  // No FreeContents is needed before this call, and the emptied list still keeps one block.
  list->ClearParagraphs();  // frees the own copy
  EXPECT_EQ(0, list->Count());
  EXPECT_EQ(-1, list->FormatTo);
  EXPECT_TRUE(list->TextBuffers().empty());
  EXPECT_EQ(1, list->BlockCount());
}

TEST_F(ParagraphsTest, NoteEditWidensThePendingRange) {
  LoadInto(list, "a\r\nb\r\nc\r\nd\r\ne");
  // A DirtyToPar of -1 stands for no pending range, so the first edit sets the range rather than
  // widening it.
  list->DirtyToPar = -1;
  list->ParsedTo = 4;
  list->LinesShifted = 1;
  list->NoteEdit(2, 0, 3);
  EXPECT_EQ(2, list->DirtyFromPar);
  EXPECT_EQ(2, list->DirtyFromLine);
  EXPECT_EQ(3, list->DirtyToPar);
  // Parsing stays valid up to the paragraph before the edit: 2 - 1 = 1.
  EXPECT_EQ(1, list->ParsedTo);
  EXPECT_EQ(0, list->LinesShifted);
  // A later edit only widens: an earlier start, a line inside it, a later end.
  list->NoteEdit(1, 0, 2);
  EXPECT_EQ(1, list->DirtyFromPar);
  EXPECT_EQ(1, list->DirtyFromLine);
  EXPECT_EQ(3, list->DirtyToPar);
  EXPECT_EQ(0, list->ParsedTo);
  list->NoteEdit(3, 0, 4);
  EXPECT_EQ(1, list->DirtyFromPar);
  EXPECT_EQ(4, list->DirtyToPar);
  // An edit at 3 alone would allow ParsedTo to be 2, but the value never goes back up.
  EXPECT_EQ(0, list->ParsedTo);
}

TEST_F(ParagraphsTest, MarkAllUnformattedClearsTheFlagEverywhere) {
  LoadInto(list, "a\r\nb\r\nc");
  for (int i = 0; i < list->Count(); ++i) list->Par(i)->Flags |= pfFormatted | pfParsed;
  list->FormatFrom = 2;
  list->FormatTo = -1;
  list->MarkAllUnformatted();
  for (int i = 0; i < list->Count(); ++i) {
    EXPECT_FALSE(list->Par(i)->Flags & pfFormatted);
    // Only the layout is discarded; the parsed state must survive.
    EXPECT_TRUE(list->Par(i)->Flags & pfParsed);
  }
  EXPECT_EQ(0, list->FormatFrom);
  // The waiting range becomes the whole list, 0 to Count - 1, whatever it was before.
  EXPECT_EQ(2, list->FormatTo);
}
