// The column control: its defaults and property writers, node texts, row
// normalisation, sorting by clicks, best fit, column naming, the layout in an
// INI file and in the registry, cells painted through the column's editor
// class, the edit style, the mask column, streaming and the cursors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "../framework/FormsFixture.h"
#include "Cursors.h"
#include "DibSurface.h"
#include "Filer.h"
#include "ImgList.h"
#include "IniFiles.h"
#include "MemoryCopies.h"
#include "Registry.h"
#include "TreeListEnvironment.h"
#include "ktTreeListColumns.h"

namespace {

using namespace kt;

// Takes the place of the system's key query, whose high bit (0x8000) means that the key is down.
// Sorting by clicks can then be tested without the real keyboard.
SHORT WINAPI CtrlHeld(int Key) { return Key == VK_CONTROL ? static_cast<SHORT>(0x8000) : 0; }
SHORT WINAPI NothingHeld(int) { return 0; }

// The event handlers the tests bind.
class THandlers : public TObject {
 public:
  // The answer that Sorting gives through its Allow argument; false refuses the change of
  // direction.
  bool allow = true;
  int clicks = 0;
  void Sorting(TObject*, TktTreeListColumn*, bool& Allow) { Allow = allow; }
  void Click(TObject*, TktTreeListColumn*) { ++clicks; }
  // Adds to the index it receives instead of replacing it, so a result of 13 shows both the stored
  // 3 and the handler's part.
  void StateIndex(TObject*, TktTreeListNode*, int& Index) { Index += 10; }
  // Custom drawing: records who drew, and stops at the one named.
  std::vector<AnsiString> drawn;
  // The recorder that ends the chain. An empty name matches none of them, so every bound handler
  // is reached.
  AnsiString stopAt;
  // Writes Done on each call, with false as well as true, so a handler that is not the named one
  // lets the drawing go on to the next.
  void Draw(const AnsiString& Who, bool& Done) {
    drawn.push_back(Who);
    Done = Who == stopAt;
  }
  void Before(TObject*, TCanvas*, const TRect&, TktTreeListNode*, TktTreeListColumn*, bool, bool,
              bool, AnsiString&, TColor&, TFont*, TAlignment&, bool& Done) {
    Draw("before", Done);
  }
  // Changes the text as well, which lets a test see that a handler's change comes back to the
  // caller.
  void Control(TObject*, TCanvas*, const TRect&, TktTreeListNode*, TktTreeListColumn*, bool, bool,
               bool, AnsiString& Text, TColor&, TFont*, TAlignment&, bool& Done) {
    Text = "changed";
    Draw("control", Done);
  }
  void Column(TObject*, TCanvas*, const TRect&, TktTreeListNode*, TktTreeListColumn*, bool, bool,
              bool, AnsiString&, TColor&, TFont*, TAlignment&, bool& Done) {
    Draw("column", Done);
  }
  // One method serves the control's event and the column's event; the sender's class tells them
  // apart.
  void Header(TObject* Sender, TktTreeListColumn*, TCanvas*, const TRect&, AnsiString&, TColor&,
              TFont*, TAlignment&, TktTreeListColumnSort&, bool& Done) {
    Draw(dynamic_cast<TktTreeListColumn*>(Sender) ? "column header" : "control header", Done);
  }
  void Footer(TObject*, TCanvas*, const TRect&, TktTreeListNode* Node, TktTreeListColumn*, int,
              AnsiString&, TColor&, TFont*, TAlignment&, bool& Done) {
    Draw(Node ? "node footer" : "footer", Done);
  }
};

// A column tree list "Tree" on a hidden form "Form_": band 0 holds columns
// 0 (tree column) and 1, band 1 columns 2 and 3 (a mask column); three roots
// with a child each.
class ControlTest : public FormsTest {
 protected:
  // The form owns the tree and the columns, and both have names because the default INI section
  // and the column names are built from them. Column 3 is the only mask column, and columns 2 and
  // 3 start without texts.
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetName("Form");
    form->SetBounds(0, 0, 500, 300);
    tree = Create<TCustomktTreeListControl>(form);
    tree->SetName("Tree");
    tree->SetParent(form);
    tree->SetBorderStyle(bsNone);
    tree->SetBounds(0, 0, 480, 260);
    tree->Bands()->Items(0)->SetWidth(200);
    tree->Bands()->Add()->SetWidth(200);
    for (int i = 0; i < 4; ++i) {
      TComponentClass cls =
          i == 3 ? &TktTreeListMaskColumn::StaticClass() : &TktTreeListColumn::StaticClass();
      TktTreeListColumn* c = tree->CreateColumnEx(cls, form);
      c->SetCaption("C" + IntToStr(i));
      c->SetWidth(100);
      // Integer division puts columns 0 and 1 into band 0, and 2 and 3 into band 1. Band 1 must
      // exist by then, since a band index is limited to the bands there are.
      c->SetBandIndex(i / 2);
    }
    for (int r = 0; r < 3; ++r) {
      TktTreeListNode* root = tree->AddNode();
      tree->SetNodeString(root, 0, "root" + IntToStr(r));
      tree->SetNodeString(root, 1, "one" + IntToStr(r));
      // The child gets a text for column 0 only, so its text list is shorter than its parent's.
      TktTreeListNode* child = root->AddChild();
      tree->SetNodeString(child, 0, "child" + IntToStr(r));
    }
    // No test starts with a key that happens to be held on the keyboard.
    AsyncKeyStateFunction() = NothingHeld;
  }
  void TearDown() override {
    // The key function is shared by all tests, so one that left CtrlHeld in place would change the
    // next. Freeing the form takes the tree and the columns with it.
    AsyncKeyStateFunction() = NothingHeld;
    FreeObj(form);
    FormsTest::TearDown();
  }
  TktTreeListColumn* Col(int i) { return tree->Columns(i); }
  // Lists the names in column order, so one comparison checks both naming and order.
  std::vector<AnsiString> Names() {
    std::vector<AnsiString> names;
    for (int i = 0; i < tree->ColumnCount(); ++i) names.push_back(Col(i)->Name());
    return names;
  }
  // Deletes a file left by an earlier run, so that a test does not read old values. The file is
  // not created here.
  static AnsiString TempFile(const char* Name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    AnsiString path = AnsiString(dir) + Name;
    DeleteFileA(path.c_str());
    return path;
  }

  TForm* form = nullptr;
  TCustomktTreeListControl* tree = nullptr;
};

// --- defaults and property writers --------------------------------------------------------------

TEST(ControlDefaults, ANewControlHasOneBandAndTheDefaultLayout) {
  TCustomktTreeListControl* tree = Create<TCustomktTreeListControl>(nullptr);
  EXPECT_EQ(tree->Bands()->Count(), 1);
  EXPECT_EQ(tree->BandRowCount(), 1);
  EXPECT_EQ(tree->BandMaxRowCount(), 5);
  EXPECT_EQ(tree->HeaderPanelRowCount(), 1);
  EXPECT_EQ(tree->HeaderPanelMaxRowCount(), 5);
  EXPECT_EQ(tree->HeaderMinRowCount(), 1);
  EXPECT_TRUE(tree->DefaultLayout());
  // The default layout takes band widths from the headers whatever the option says.
  tree->SetOptionsEx(tree->OptionsEx() & ~ktxBandHeaderWidth);
  EXPECT_TRUE(tree->IsBandHeaderWidth());
  FreeObj(tree);
}

TEST_F(ControlTest, RowCountWritersClampAndALargerHeaderLeavesTheDefaultLayout) {
  // With the option off, IsBandHeaderWidth() depends on the default layout alone, and the check
  // after the table can show that the layout was left.
  tree->SetOptionsEx(tree->OptionsEx() & ~ktxBandHeaderWidth);
  tree->SetDefaultLayout(true);
  ASSERT_TRUE(tree->DefaultLayout());
  // The rows build on each other. 0 is raised to 1 and keeps the default layout; 9 is cut to the
  // maximum of 5 and leaves it; going down to 2 does not bring it back.
  const struct {
    int set, read;
    bool defaultLayout;
  } cases[] = {{0, 1, true}, {1, 1, true}, {9, 5, false}, {2, 2, false}};
  for (const auto& k : cases) {
    tree->SetHeaderPanelRowCount(k.set);
    EXPECT_EQ(tree->HeaderPanelRowCount(), k.read) << k.set;
    EXPECT_EQ(tree->DefaultLayout(), k.defaultLayout) << k.set;
  }
  EXPECT_FALSE(tree->IsBandHeaderWidth());
  // The maximum re-applies the count; the band rows likewise.
  tree->SetHeaderPanelMaxRowCount(0);
  EXPECT_EQ(tree->HeaderPanelMaxRowCount(), 1);
  EXPECT_EQ(tree->HeaderPanelRowCount(), 1);
  tree->SetBandRowCount(7);
  EXPECT_EQ(tree->BandRowCount(), 5);
  tree->SetBandMaxRowCount(3);
  EXPECT_EQ(tree->BandRowCount(), 3);
  tree->SetHeaderMinRowCount(-2);
  EXPECT_EQ(tree->HeaderMinRowCount(), 1);
}

TEST_F(ControlTest, RestoringTheDefaultLayoutLeavesOneVisibleBandWithEveryColumn) {
  ASSERT_FALSE(tree->DefaultLayout());  // two bands
  tree->SetShowBands(true);
  // The band that remains is hidden first, to show that restoring the layout makes it visible
  // again and moves the columns of the removed band into it.
  tree->Bands()->Items(0)->SetVisible(false);
  tree->SetDefaultLayout(true);
  EXPECT_TRUE(tree->DefaultLayout());
  EXPECT_FALSE(tree->ShowBands());
  ASSERT_EQ(tree->Bands()->Count(), 1);
  EXPECT_TRUE(tree->Bands()->Items(0)->Visible());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Col(i)->BandIndex(), 0) << i;
  EXPECT_EQ(tree->GetHeaderColCount(0, 0), 4);
}

// --- node texts ---------------------------------------------------------------------------------

TEST_F(ControlTest, NodeStringsPadAndFollowTheColumns) {
  TktTreeListNode* node = tree->Items(0);
  EXPECT_EQ(tree->GetNodeString(node, 7), "");
  EXPECT_EQ(tree->GetNodeString(node, -1), "");
  // Writing beyond the end fills the gap with empty texts: two texts and a write at 5 give six
  // entries. Reading outside the list, even at -1, gives an empty string and adds nothing.
  tree->SetNodeString(node, 5, "five");
  auto* text = dynamic_cast<TktTreeListTextNode*>(node);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Strings.Vector(), (std::vector<AnsiString>{"root0", "one0", "", "", "", "five"}));
  // Column 0 moves to position 2: every node's first text moves to the third place.
  Col(0)->SetIndex(2);
  EXPECT_EQ(text->Strings.Vector(), (std::vector<AnsiString>{"one0", "", "root0", "", "", "five"}));
  TktTreeListNode* child = tree->Items(1)->Items(0);
  // The child had a text at place 0 only. Moving it to place 2 had to lengthen its list and leaves
  // place 0 empty.
  EXPECT_EQ(tree->GetNodeString(child, 2), "child1");
  EXPECT_EQ(tree->GetNodeString(child, 0), "");
  EXPECT_EQ(tree->GetCellText(child, 2), "child1");
  // Freeing a column takes its texts from every node, children too.
  FreeObj(Col(2));
  EXPECT_EQ(tree->GetNodeString(child, 2), "");
  EXPECT_EQ(tree->GetNodeString(tree->Items(1), 0), "one1");
}

// A tree may show account text: a node's texts replaced, moved with their
// column or freed with the node leave no copy in freed memory.
TEST_F(ControlTest, ANodesTextsLeaveNoCopyInMemoryOnceReplacedOrFreed) {
  // Built here so that no constant holds them; longer than a string keeps
  // in itself, so that each copy is a heap block.
  std::string first = "account-note-", second = "account-name-";
  for (char c : std::string("q7Zx!w2k9Lm")) first += char(c + 1), second += char(c + 2);
  TktTreeListNode* node = tree->AddNode();
  tree->SetNodeString(node, 0, first);
  tree->SetNodeString(node, 1, second);
  // The shorter text replaces the first one, whose old buffer must not keep the characters.
  tree->SetNodeString(node, 0, "short");
  // The second text changes its place inside the node's list, so a copy left behind by the move
  // would be found as well.
  Col(1)->SetIndex(3);
  // SecureZeroMemory is used because a compiler may drop an ordinary clearing of memory that is
  // not read again.
  auto wipe = [](std::string& Text) { SecureZeroMemory(Text.data(), Text.size()); };
  // The search needs one copy to compare with. With the other wiped, exactly one may be found, and
  // a second would belong to the tree.
  std::string firstKept = first;
  wipe(first);
  EXPECT_EQ(CopiesInMemory(firstKept), 1) << "only the test's own";
  wipe(firstKept);
  // The second text, moved with its column, goes with the node.
  FreeObj(node);
  std::string secondKept = second;
  wipe(second);
  EXPECT_EQ(CopiesInMemory(secondKept), 1) << "only the test's own";
  wipe(secondKept);
}

TEST_F(ControlTest, ImagesAndValuesOfTextNodes) {
  TktTreeListNode* node = tree->Items(0);
  // A new node starts with image 0, while its selected and state images start at -1.
  EXPECT_EQ(tree->GetNodeImageIndex(node), 0);
  EXPECT_EQ(tree->GetNodeSelectedIndex(node), -1);
  EXPECT_EQ(tree->GetNodeStateIndex(node), -1);
  tree->SetNodeStateIndex(node, 3);
  EXPECT_EQ(tree->GetNodeStateIndex(node), 3);
  THandlers handlers;
  // The event runs after the stored index is read and may change it: 3 goes in and 13 comes out.
  tree->OnGetStateIndex = TTLGetImageEvent(&handlers, &THandlers::StateIndex);
  EXPECT_EQ(tree->GetNodeStateIndex(node), 13);
  // The number is readable as text in the same column, and reading the value back gives the same
  // "42".
  tree->SetNodeValue(node, 1, Variant(42));
  EXPECT_EQ(tree->GetNodeString(node, 1), "42");
  EXPECT_EQ(VarToStr(tree->GetNodeValue(node, 1)), "42");
  // The handler object is a local and goes before the tree does, so the tree must not keep a
  // pointer to it.
  tree->OnGetStateIndex = nullptr;
}

TEST_F(ControlTest, CustomDrawingHooksFireInOrderUntilOneIsDone) {
  THandlers h;
  EXPECT_FALSE(tree->HasCustomDrawCell(tree->Items(0), 1));
  // A handler on the column makes the question true for that column alone; column 0 still answers
  // false.
  Col(1)->OnCustomDrawCell = TktTLCustomDrawCell(&h, &THandlers::Column);
  EXPECT_TRUE(tree->HasCustomDrawCell(tree->Items(0), 1));
  EXPECT_FALSE(tree->HasCustomDrawCell(tree->Items(0), 0));
  tree->OnBeforeCustomDrawCell = TktTLCustomDrawCell(&h, &THandlers::Before);
  tree->OnCustomDrawCell = TktTLCustomDrawCell(&h, &THandlers::Control);
  const struct {
    const char* stopAt;
    std::vector<AnsiString> drawn;
  } cases[] = {{"", {"before", "control", "column"}},
               {"before", {"before"}},
               {"control", {"before", "control"}}};
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  for (const auto& k : cases) {
    h.drawn.clear();
    h.stopAt = k.stopAt;
    // Reset for every case, since a true left by the previous case would spoil the check of this
    // one.
    bool done = false;
    TAlignment alignment = taLeftJustify;
    TColor colour = clWindow;
    AnsiString text = "text";
    tree->DoCustomDrawCell(bitmap.Canvas(), TRect(0, 0, 10, 10), done, alignment,
                           bitmap.Canvas()->Font(), colour, text, bitmap.Canvas()->Brush(), 0, 0,
                           false, false, false, 1, tree->Items(0));
    EXPECT_EQ(h.drawn, k.drawn) << k.stopAt;
    // The first character of stopAt is zero for the empty name, the one case in which no handler
    // ends the chain.
    EXPECT_EQ(done, *k.stopAt != 0) << k.stopAt;
    // More than one recorded name means that the control's handler ran, and that is the one that
    // changes the text. Stopping at "before" leaves it as it was.
    EXPECT_EQ(text, h.drawn.size() > 1 ? "changed" : "text") << k.stopAt;
  }
  // Headers: the control's event, then the column's.
  h.drawn.clear();
  h.stopAt = "";
  EXPECT_FALSE(tree->HasCustomDrawColumnHeader(2));
  Col(2)->OnCustomDrawColumnHeader = TktTLCustomDrawHeader(&h, &THandlers::Header);
  EXPECT_TRUE(tree->HasCustomDrawColumnHeader(2));
  EXPECT_FALSE(tree->HasCustomDrawColumnHeader(1));
  tree->OnCustomDrawColumnHeader = TktTLCustomDrawHeader(&h, &THandlers::Header);
  AnsiString text;
  TColor colour = clBtnFace;
  TAlignment alignment = taLeftJustify;
  TktTreeListColumnSort sorted = csNone;
  bool done = false;
  tree->DoCustomDrawColumnHeader(2, bitmap.Canvas(), TRect(0, 0, 10, 10), text, colour,
                                 bitmap.Canvas()->Font(), alignment, sorted, done);
  EXPECT_EQ(h.drawn, (std::vector<AnsiString>{"control header", "column header"}));
  // Footers: the grand footer without a node, the node footer with one.
  tree->OnCustomDrawFooter = TktTLCustomDrawFooter(&h, &THandlers::Footer);
  // OnCustomDrawFooter answers for the footer without a node only. The call with a node below
  // therefore records nothing, and the list holds a single "footer".
  EXPECT_TRUE(tree->HasCustomDrawFooter(nullptr));
  EXPECT_FALSE(tree->HasCustomDrawFooter(tree->Items(0)));
  h.drawn.clear();
  tree->DoCustomDrawFooter(bitmap.Canvas(), TRect(0, 0, 10, 10), tree->Items(0), 1, 0, text, colour,
                           bitmap.Canvas()->Font(), alignment, done);
  tree->DoCustomDrawFooter(bitmap.Canvas(), TRect(0, 0, 10, 10), nullptr, 1, 0, text, colour,
                           bitmap.Canvas()->Font(), alignment, done);
  EXPECT_EQ(h.drawn, (std::vector<AnsiString>{"footer"}));
}

// --- rows of the header -------------------------------------------------------------------------

// Frees the first node it is asked to draw, and records every node it is
// asked to draw.
class TNodeFreeingDraw : public TObject {
 public:
  // The node is recorded before it is freed, and `freed` serves afterwards only to compare
  // addresses. Once it is set, later calls free nothing more.
  void Draw(TObject*, TCanvas*, const TRect&, TktTreeListNode* Node, TktTreeListColumn*, bool, bool,
            bool, AnsiString&, TColor&, TFont*, TAlignment&, bool&) {
    drawn.push_back(Node);
    if (!freed) {
      freed = Node;
      Node->Free();
    }
  }
  std::vector<TktTreeListNode*> drawn;
  TktTreeListNode* freed = nullptr;
};

TEST_F(ControlTest, ANodeFreedInItsOwnCustomDrawingEndsThePaintAndTheNextPaintShowsTheRest) {
  TNodeFreeingDraw handler;
  tree->OnCustomDrawCell = TktTLCustomDrawCell(&handler, &TNodeFreeingDraw::Draw);
  // Taken before the paint because the indexes shift when the first root goes. These are the two
  // roots that must still be drawn later.
  TktTreeListNode* root1 = tree->Items(1);
  TktTreeListNode* root2 = tree->Items(2);
  form->Show();
  // UpdateWindow has the window painted before it returns, so the handler has already run when the
  // next line looks at its result.
  UpdateWindow(tree->Handle());
  ASSERT_NE(handler.freed, nullptr);
  EXPECT_EQ(tree->Count(), 2);
  // The paint ended on its own and asked for another.
  EXPECT_TRUE(GetUpdateRect(tree->Handle(), nullptr, FALSE));
  // Nothing was drawn for the freed node after its handler returned.
  EXPECT_EQ(std::count(handler.drawn.begin(), handler.drawn.end(), handler.freed), 1);
  // The paint that was cut short asked for another one, which draws the
  // remaining rows.
  handler.drawn.clear();
  const TktTreeListNode* freed = handler.freed;
  UpdateWindow(tree->Handle());
  EXPECT_EQ(std::count(handler.drawn.begin(), handler.drawn.end(), freed), 0);
  EXPECT_GT(std::count(handler.drawn.begin(), handler.drawn.end(), root1), 0);
  EXPECT_GT(std::count(handler.drawn.begin(), handler.drawn.end(), root2), 0);
  tree->OnCustomDrawCell = nullptr;
}

// The same through the painter called directly (the window's paint runs in a
// callback whose faults the system may swallow): nothing of the freed node is
// touched after its handler returns.
TEST_F(ControlTest, ANodeFreedInItsOwnCustomDrawingIsNotDrawnFurtherWhenPaintedDirectly) {
  TNodeFreeingDraw handler;
  tree->OnCustomDrawCell = TktTLCustomDrawCell(&handler, &TNodeFreeingDraw::Draw);
  TktTreeListNode* root1 = tree->Items(1);
  TktTreeListNode* root2 = tree->Items(2);
  // As large as the tree, so every row it shows has room on the surface. PaintTo draws directly,
  // without a paint message.
  DibSurface s(480, 260);
  tree->PaintTo(s.DC(), 0, 0);
  ASSERT_NE(handler.freed, nullptr);
  EXPECT_EQ(tree->Count(), 2);
  EXPECT_EQ(std::count(handler.drawn.begin(), handler.drawn.end(), handler.freed), 1);
  // The next paint draws the rows that are left.
  handler.drawn.clear();
  // The list was cleared above, so the counts below belong to the second paint alone. The freed
  // node is looked up by its address and not used otherwise.
  const TktTreeListNode* freed = handler.freed;
  tree->PaintTo(s.DC(), 0, 0);
  EXPECT_EQ(std::count(handler.drawn.begin(), handler.drawn.end(), freed), 0);
  EXPECT_GT(std::count(handler.drawn.begin(), handler.drawn.end(), root1), 0);
  EXPECT_GT(std::count(handler.drawn.begin(), handler.drawn.end(), root2), 0);
  tree->OnCustomDrawCell = nullptr;
}

TEST_F(ControlTest, AColumnAloneInItsRowMovesUpWithItsStoredRow) {
  tree->SetHeaderPanelRowCount(3);
  // Row 2 exists in a header of three rows, but with row 1 empty the column closes up to row 1.
  // Band 0 then uses two rows with one column in each.
  Col(1)->SetRowIndex(2);  // row 1 of band 0 is empty
  EXPECT_EQ(Col(1)->RowIndex(), 1);
  EXPECT_EQ(tree->GetHeaderRowCount(0), 2);
  EXPECT_EQ(tree->GetHeaderColCount(0, 1), 1);
  // The stored row moved with it.
  const AnsiString file = TempFile("kttl-rows.ini");
  tree->SetIniSectionName("Rows");
  tree->SaveToIniFile(file);
  TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(file);
  // Automatic names count from 1, so Col(1) is TreeColumn2. The default of -9 is not a possible
  // row, so a missing entry fails the check.
  EXPECT_EQ(ini->ReadInteger("\\Rows\\Columns\\TreeColumn2", "StoredRowIndex", -9), 1);
  EXPECT_EQ(ini->ReadInteger("\\Rows\\Columns\\TreeColumn2", "RowIndex", -9), 1);
  DeleteFileA(file.c_str());
}

TEST_F(ControlTest, HeaderQueriesFollowTheVisibleBandsAndColumns) {
  // Band 0 hidden: visible band 0 is band 1 with columns 2 and 3.
  tree->Bands()->Items(0)->SetVisible(false);
  EXPECT_EQ(tree->GetVisibleBandCount(), 1);
  EXPECT_EQ(tree->GetHeaderColCount(0, 0), 2);
  // Turns a visible position into an index in the column list. With band 0 hidden, positions 0 and
  // 1 are columns 2 and 3, and position 2 gives -1.
  EXPECT_EQ(tree->GetHeaderAbsoluteIndex(0), 2);
  EXPECT_EQ(tree->GetHeaderAbsoluteIndex(1), 3);
  EXPECT_EQ(tree->GetHeaderAbsoluteIndex(2), -1);
  // The column is not hidden itself, but its band is, so it has no visible band either.
  EXPECT_EQ(tree->GetColumnBandIndex(0), -1);
  EXPECT_FALSE(tree->IsColumnVisible(0));
  tree->Bands()->Items(0)->SetVisible(true);
  Col(2)->SetVisible(false);
  EXPECT_EQ(tree->GetHeaderColCount(1, 0), 1);
  EXPECT_EQ(tree->GetHeaderAbsoluteIndex(2), 3);
  // Moving a column in the list moves it in its header row.
  Col(3)->SetIndex(0);
  EXPECT_EQ(tree->GetHeaderAbsoluteIndex(0), 1);
  EXPECT_EQ(tree->GetHeaderAbsoluteIndex(2), 0);
}

// --- sorting by clicks --------------------------------------------------------------------------

TEST_F(ControlTest, ColumnClicksCycleTheSortDirection) {
  tree->SetOptions(tree->Options() | ktoAutoSort);
  THandlers handlers;
  tree->OnColumnSorting = TktTreeListColumnSorting(&handlers, &THandlers::Sorting);
  tree->OnColumnClick = TktTLColumnEvent(&handlers, &THandlers::Click);
  // The clicks build on each other. From none the direction goes up, then down, then up; a refused
  // click leaves it at up, with or without Ctrl; an allowed click with Ctrl clears it; the last
  // starts again at up.
  const struct {
    bool ctrl, allow;
    TktTreeListColumnSort expected;
  } cases[] = {{false, true, csUp}, {false, true, csDown}, {false, true, csUp},
               {true, false, csUp}, {false, false, csUp},  {true, true, csNone},
               {false, true, csUp}};
  for (const auto& k : cases) {
    AsyncKeyStateFunction() = k.ctrl ? CtrlHeld : NothingHeld;
    handlers.allow = k.allow;
    tree->DoColumnClick(1);
    EXPECT_EQ(Col(1)->Sorted(), k.expected) << k.ctrl << k.allow;
    EXPECT_EQ(tree->GetSortedColumnCount(), k.expected == csNone ? 0 : 1);
  }
  // All seven clicks were reported, including the two whose sorting was refused.
  EXPECT_EQ(handlers.clicks, 7);
  EXPECT_EQ(tree->GetSortedColumnIndex(0), 1);
  EXPECT_FALSE(tree->IsSortedColumnDescending(0));
  // Without the option a click only reports.
  tree->SetOptions(tree->Options() & ~ktoAutoSort);
  tree->DoColumnClick(1);
  EXPECT_EQ(Col(1)->Sorted(), csUp);
}

// --- best fit and naming ------------------------------------------------------------------------

TEST_F(ControlTest, BestFitTakesTheWidestTextOrCaption) {
  TCustomImageList* images = Create<TCustomImageList>(form);
  TCustomImageList* states = Create<TCustomImageList>(form);
  tree->SetImages(images);
  tree->SetStateImages(states);
  // The widest text sits in a child of the last root, so every node has to be measured and not
  // just the roots.
  TktTreeListNode* child = tree->Items(2)->Items(0);
  tree->SetNodeString(child, 0, "a much longer child text");
  tree->SetNodeStateIndex(child, 0);
  // Root 0 now holds "xx", so the widest texts left in column 1 are "one1" and "one2". The
  // expectation below measures "one0", which relies on digits of equal width.
  tree->SetNodeString(tree->Items(0), 1, "xx");
  Col(2)->SetCaption("A long caption for a short column");
  Col(3)->SetSizing(false);
  tree->ApplyBestFit(nullptr);

  auto width = [](TFont* Font, const AnsiString& Text) {
    return TCustomktTreeList::MeasureTextWidth(Font, Text);
  };
  // The margin on one side of a cell, taken from the width of a digit. Each expected width adds it
  // twice, after the larger of text and caption is chosen.
  const int m = width(tree->Font(), "0") / 2 + 1;
  const int indent = tree->Metrics().levelIndent;
  // The tree column: the child at level 1 with the root shown, its state
  // image and its image.
  const int tree0 = width(tree->Font(), "a much longer child text") + 2 * indent + 16 + 16;
  // A caption needs 15 pixels besides its text, so a short cell text can lose to a caption of the
  // same length.
  const int caption0 = width(tree->HeaderFont(), "C0") + 15;
  EXPECT_EQ(Col(0)->Width(), std::max(tree0, caption0) + 2 * m);
  // Other columns add no indent and no images.
  EXPECT_EQ(Col(1)->Width(),
            std::max(width(tree->Font(), "one0"), width(tree->HeaderFont(), "C1") + 15) + 2 * m);
  EXPECT_EQ(Col(2)->Width(),
            width(tree->HeaderFont(), "A long caption for a short column") + 15 + 2 * m);
  // A column that may not be sized keeps its width.
  EXPECT_EQ(Col(3)->Width(), 100);
}

TEST_F(ControlTest, NewColumnsAreNamedAfterTheControlSkippingTakenNames) {
  EXPECT_EQ(Names(),
            (std::vector<AnsiString>{"TreeColumn1", "TreeColumn2", "TreeColumn3", "TreeColumn4"}));
  // Any component of the owner can take a name, not just a column. With TreeColumn5 in use, the
  // search goes on to TreeColumn6, although the new column is the fifth.
  TComponent* squatter = Create<TComponent>(form);
  squatter->SetName("TreeColumn5");
  TktTreeListColumn* c = tree->CreateColumnEx(&TktTreeListColumn::StaticClass(), form);
  EXPECT_EQ(c->Name(), "TreeColumn6");
  EXPECT_EQ(c->TreeList(), tree);
  EXPECT_EQ(tree->IndexOfColumn(c), 4);
}

TEST_F(ControlTest, AssignedColumnsKeepTheirClassesPropertiesAndNames) {
  // Component names must be unique within an owner, so the copies need another form to bear the
  // same names.
  TForm* other = Create<TForm>(nullptr);
  TCustomktTreeListControl* copy = Create<TCustomktTreeListControl>(other);
  copy->SetName("Copy");
  // Needed before the assignment: without a second band, the band index 1 of columns 2 and 3 would
  // be limited to 0.
  copy->Bands()->Add();  // bands are not copied
  copy->CreateColumnEx(&TktTreeListColumn::StaticClass(), other);
  static_cast<TktTreeListMaskColumn*>(Col(3))->SetEditMask("000");
  Col(1)->SetWidth(61);
  copy->AssignColumns(tree);
  // The column that the copy had before is replaced and not kept beside the four.
  ASSERT_EQ(copy->ColumnCount(), 4);
  for (int i = 0; i < 4; ++i) {
    TktTreeListColumn* c = copy->Columns(i);
    EXPECT_EQ(c->ClassType(), Col(i)->ClassType()) << i;
    EXPECT_EQ(c->Name(), Col(i)->Name()) << i;
    EXPECT_EQ(c->Caption(), Col(i)->Caption()) << i;
    EXPECT_EQ(c->BandIndex(), Col(i)->BandIndex()) << i;
    EXPECT_EQ(c->Owner(), other) << i;
  }
  EXPECT_EQ(copy->Columns(1)->Width(), 61);
  EXPECT_EQ(static_cast<TktTreeListMaskColumn*>(copy->Columns(3))->EditMask(), "000");
  FreeObj(other);
}

TEST_F(ControlTest, BandsAndColumnsForTheMouse) {
  TktTreeListBand* b1 = tree->Bands()->Items(1);
  // Hiding and showing bands; a hidden band is offered for customizing.
  tree->HideBand(1);
  EXPECT_FALSE(b1->Visible());
  EXPECT_TRUE(tree->IsBandInCustomizeList(1));
  b1->SetDisableCustomizing(true);
  EXPECT_FALSE(tree->IsBandInCustomizeList(1));
  // The negative position is limited to the front, so band 1 comes back at index 0.
  tree->ShowBand(1, -3);  // before every visible band
  EXPECT_TRUE(b1->Visible());
  EXPECT_EQ(b1->Index(), 0);
  EXPECT_EQ(Col(2)->BandIndex(), 0);  // its columns followed it
  tree->MoveBand(0, 1);
  EXPECT_EQ(b1->Index(), 1);
  tree->SetOptionsEx(tree->OptionsEx() | ktxBandMoving);
  EXPECT_TRUE(tree->IsBandMoving(0));
  tree->Bands()->Items(0)->SetDisableDragging(true);
  EXPECT_FALSE(tree->IsBandMoving(0));
  // Columns: moved into a band row, hidden, shown again.
  tree->MoveColumn(0, 1, 0, 0);
  EXPECT_EQ(Col(0)->BandIndex(), 1);
  EXPECT_EQ(Col(0)->ColIndex(), 0);
  EXPECT_EQ(tree->GetHeaderAbsoluteIndex(1), 0);
  tree->HideColumn(0);
  EXPECT_FALSE(Col(0)->Visible());
  EXPECT_TRUE(tree->IsColumnInCustomizeList(0));
  EXPECT_FALSE(tree->IsColumnInCustomizeList(1));
  // Held by pointer, because showing the column moves it in the list and Col(0) would then be
  // another one.
  TktTreeListColumn* shown = Col(0);
  tree->ShowColumnHeader(0, 0, 0, 1);
  EXPECT_TRUE(shown->Visible());
  EXPECT_EQ(shown->BandIndex(), 0);
  EXPECT_EQ(shown->ColIndex(), 1);
  EXPECT_EQ(tree->IndexOfColumn(shown), 2);  // moved after the band's other column
  // Dragging needs the option and a column that allows it.
  tree->SetOptions(tree->Options() | ktoColumnMoving);
  EXPECT_TRUE(tree->CanHeaderDragging(1));
  Col(1)->SetDisableDragging(true);
  EXPECT_FALSE(tree->CanHeaderDragging(1));
}

// --- layout in an INI file ----------------------------------------------------------------------

TEST_F(ControlTest, LayoutRoundTripInAnIniFileWithItsNames) {
  const AnsiString file = TempFile("kttl-layout.ini");
  tree->SetShowGrid(true);
  tree->Bands()->Items(1)->SetWidth(222);
  Col(1)->SetWidth(77);
  Col(2)->SetVisible(false);
  Col(3)->SetSorted(csDown);
  tree->SaveToIniFile(file);
  {
    TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(file);
    // Without a section name of its own, the tree uses the form's name and its own, joined by "_".
    const AnsiString p = "\\Form_Tree";
    EXPECT_TRUE(ini->ReadBool(p, "ShowGrid", false));
    EXPECT_TRUE(ini->ReadBool(p, "ShowPreviewGrid", false));
    EXPECT_EQ(ini->ReadInteger(p, "BandRowCount", -9), 1);
    EXPECT_EQ(ini->ReadInteger(p, "HeaderPanelRowCount", -9), 1);
    EXPECT_NE(ini->ReadInteger(p, "DefaultRowHeight", -9), -9);
    EXPECT_EQ(ini->ReadInteger(p + "\\Band\\Band1", "ID", -9), tree->Bands()->Items(1)->ID());
    EXPECT_EQ(ini->ReadInteger(p + "\\Band\\Band1", "Width", -9), 222);
    EXPECT_EQ(ini->ReadInteger(p + "\\Band\\Band1", "Index", -9), 1);
    EXPECT_TRUE(ini->ReadBool(p + "\\Band\\Band1", "Visible", false));
    const AnsiString c3 = p + "\\Columns\\TreeColumn4";
    EXPECT_EQ(ini->ReadInteger(c3, "BandIndex", -9), 1);
    EXPECT_EQ(ini->ReadInteger(c3, "RowIndex", -9), 0);
    EXPECT_EQ(ini->ReadInteger(c3, "ColIndex", -9), 0);
    EXPECT_EQ(ini->ReadInteger(c3, "Index", -9), 3);
    EXPECT_EQ(ini->ReadInteger(c3, "Width", -9), 100);
    // The sorted column has two entries: the direction, 1 for csDown, and its place among the
    // sorted columns, 0 for the first.
    EXPECT_EQ(ini->ReadInteger(c3, "Sorted", -9), 1);
    EXPECT_EQ(ini->ReadInteger(c3, "SortedOrder", -9), 0);
    EXPECT_EQ(ini->ReadInteger(c3, "StoredRowIndex", -9), 0);
    // The default is the opposite of the expected value, so a missing entry cannot pass for a
    // stored one.
    EXPECT_FALSE(ini->ReadBool(p + "\\Columns\\TreeColumn3", "Visible", true));
  }
  // Change everything, then load it back.
  tree->SetShowGrid(false);
  tree->Bands()->Items(1)->SetWidth(300);
  Col(1)->SetWidth(150);
  Col(2)->SetVisible(true);
  Col(3)->SetSorted(csNone);
  // Comes last because the lines above address the columns by their positions. Loading must put
  // the column back to the front by its stored index.
  Col(0)->SetIndex(3);
  tree->LoadFromIniFile(file);
  EXPECT_TRUE(tree->ShowGrid());
  EXPECT_EQ(tree->Bands()->Items(1)->Width(), 222);
  EXPECT_EQ(Names(),
            (std::vector<AnsiString>{"TreeColumn1", "TreeColumn2", "TreeColumn3", "TreeColumn4"}));
  EXPECT_EQ(Col(1)->Width(), 77);
  EXPECT_FALSE(Col(2)->Visible());
  EXPECT_EQ(Col(3)->Sorted(), csDown);
  EXPECT_EQ(tree->GetSortedColumnCount(), 1);
  EXPECT_EQ(tree->GetNodeString(tree->Items(0), 0), "root0");  // the texts moved back too
  // Loading locks the tree while it works; a lock left behind would show here.
  EXPECT_FALSE(tree->Locked());
  DeleteFileA(file.c_str());
}

TEST_F(ControlTest, AnAutomaticHeaderHeightIsStoredAsMinusOne) {
  const AnsiString file = TempFile("kttl-auto.ini");
  tree->SetOptionsEx(tree->OptionsEx() | ktxAutoHeaderPanelHeight);
  tree->SaveToIniFile(file);
  {
    TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(file);
    EXPECT_EQ(ini->ReadInteger("\\Form_Tree", "HeaderPanelRowCount", 0), -1);
  }
  tree->LoadFromIniFile(file);
  EXPECT_TRUE(tree->IsAutoHeaderPanelHeight());
  // A stored count cancels the automatic height.
  {
    TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(file);
    ini->WriteInteger("\\Form_Tree", "HeaderPanelRowCount", 2);
    // TMemIniFile keeps changes in memory until this call, and the tree reads the file itself.
    ini->UpdateFile();
  }
  tree->LoadFromIniFile(file);
  EXPECT_FALSE(tree->IsAutoHeaderPanelHeight());
  EXPECT_EQ(tree->HeaderPanelRowCount(), 2);
  DeleteFileA(file.c_str());
}

TEST_F(ControlTest, BandsAreMatchedByIdAndPlacedByTheirStoredIndex) {
  TktTreeListBand* b0 = tree->Bands()->Items(0);
  TktTreeListBand* b1 = tree->Bands()->Items(1);
  TktTreeListBand* b2 = tree->Bands()->Add();
  b0->SetCaption("zero");
  b1->SetCaption("one");
  b2->SetCaption("two");
  const AnsiString file = TempFile("kttl-bands.ini");
  {
    TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(file);
    const int ids[] = {b0->ID(), b1->ID(), b2->ID()};
    // The stored places of b0, b1 and b2. Placing b1 first, b2 second and b0 last gives the
    // captions "one", "two", "zero".
    const int indexes[] = {2, 0, 1};
    for (int n = 0; n < 3; ++n) {
      const AnsiString s = "\\Form_Tree\\Band\\Band" + IntToStr(n);
      ini->WriteInteger(s, "ID", ids[n]);
      ini->WriteInteger(s, "Index", indexes[n]);
      ini->WriteInteger(s, "Width", 100 + n);
    }
    ini->UpdateFile();
  }
  tree->LoadFromIniFile(file);
  EXPECT_EQ(tree->Bands()->Items(0)->Caption(), "one");
  EXPECT_EQ(tree->Bands()->Items(1)->Caption(), "two");
  EXPECT_EQ(tree->Bands()->Items(2)->Caption(), "zero");
  EXPECT_EQ(b0->Width(), 100);
  EXPECT_EQ(b1->Width(), 101);
  EXPECT_EQ(b2->Width(), 102);
  // A section whose ID matches no band is skipped: the band keeps its values.
  {
    TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(file);
    // This was the section of b2. With an ID that no band has, its width of 102 must not reach b2,
    // while the other sections still apply.
    ini->WriteInteger("\\Form_Tree\\Band\\Band2", "ID", 999);
    ini->UpdateFile();
  }
  b2->SetWidth(180);
  tree->LoadFromIniFile(file);
  EXPECT_EQ(b2->Width(), 180);
  EXPECT_EQ(b0->Width(), 100);
  DeleteFileA(file.c_str());
}

TEST_F(ControlTest, ARenamedColumnKeepsItsCurrentValues) {
  const AnsiString file = TempFile("kttl-renamed.ini");
  Col(1)->SetWidth(60);
  tree->SaveToIniFile(file);
  Col(1)->SetWidth(140);
  // A column's section is found by its name. The file has TreeColumn2 with width 60 but nothing
  // for "Renamed", so the column keeps 140. Column 2 still finds its section and returns from 33
  // to 100.
  Col(1)->SetName("Renamed");
  Col(2)->SetWidth(33);
  tree->LoadFromIniFile(file);
  EXPECT_EQ(Col(1)->Width(), 140);
  EXPECT_EQ(Col(2)->Width(), 100);
  DeleteFileA(file.c_str());
}

TEST_F(ControlTest, TheLayoutIsSavedOnceWhenTheControlGoes) {
  const AnsiString file = TempFile("kttl-destroyed.ini");
  tree->SetOptions(tree->Options() | ktoStoreToIniFile);
  tree->SetIniFileName(file);
  Col(1)->SetWidth(55);
  // No save is called here. The option and the file name are enough for the tree to write its
  // layout while it is destroyed.
  FreeObj(tree);
  // The form is still alive and is freed in TearDown; the pointer is cleared because the tree is
  // gone.
  tree = nullptr;
  TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(file);
  EXPECT_EQ(ini->ReadInteger("\\Form_Tree\\Columns\\TreeColumn2", "Width", 0), 55);
  DeleteFileA(file.c_str());
}

TEST_F(ControlTest, DamagedStoredSizesAreBoundedWhenReadAndSoWhenSavedAgain) {
  const AnsiString file = TempFile("kttl-damaged.ini");
  const AnsiString p = "\\Form_Tree";
  const AnsiString band = p + "\\Band\\Band1", column = p + "\\Columns\\TreeColumn2";
  // The smallest integer is written as a subtraction because 2147483648 does not fit an int, so
  // its negation would not be an int constant.
  const struct {
    const char* what;
    int stored;
  } cases[] = {{"the largest integer", 2147483647}, {"a negative size", -2147483647 - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(file);
      ini->WriteInteger(p, "DefaultRowHeight", c.stored);
      ini->WriteInteger(band, "ID", tree->Bands()->Items(1)->ID());
      ini->WriteInteger(band, "Width", c.stored);
      ini->WriteInteger(column, "Width", c.stored);
      ini->UpdateFile();
    }
    tree->LoadFromIniFile(file);
    // A row height is kept from 1 to 1024. Widths are kept between the band's or column's own
    // minimum and 16384.
    EXPECT_GE(tree->DefaultRowHeight(), 1);
    EXPECT_LE(tree->DefaultRowHeight(), 1024);
    EXPECT_GE(tree->Bands()->Items(1)->Width(), tree->Bands()->Items(1)->MinWidth());
    EXPECT_LE(tree->Bands()->Items(1)->Width(), 16384);
    EXPECT_GE(Col(1)->Width(), Col(1)->MinWidth());
    EXPECT_LE(Col(1)->Width(), 16384);
    // The layout saved at destruction carries the bounded sizes, not the damage.
    tree->SaveToIniFile(file);
    TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(file);
    EXPECT_EQ(ini->ReadInteger(p, "DefaultRowHeight", 0), tree->DefaultRowHeight());
    EXPECT_EQ(ini->ReadInteger(band, "Width", 0), tree->Bands()->Items(1)->Width());
    EXPECT_EQ(ini->ReadInteger(column, "Width", 0), Col(1)->Width());
    // Each case writes its own file, so the next does not start with entries saved by this one.
    DeleteFileA(file.c_str());
  }
}

TEST_F(ControlTest, SavingASectionLeavesTheSectionsOfALongerName) {
  const AnsiString file = TempFile("kttl-prefix.ini");
  {
    std::ofstream out(file.c_str());
    // Form_Tree10 begins with the same characters as the section saved below but is another
    // tree's. The section of the column "Gone" belongs to Form_Tree1 itself and names a column
    // that the tree does not have.
    out << "[\\Form_Tree10]\nShowGrid=1\n[\\Form_Tree10\\Columns\\X]\nWidth=5\n"
        << "[\\Form_Tree1\\Columns\\Gone]\nWidth=7\n";
  }
  // Backslashes at both ends are accepted; the sections read below start with a single one.
  tree->SetIniSectionName("\\Form_Tree1\\");
  tree->SaveToIniFile(file);
  TOwnedPtr<TMemIniFile> ini = MakeOwned<TMemIniFile>(file);
  EXPECT_TRUE(ini->ReadBool("\\Form_Tree10", "ShowGrid", false));
  EXPECT_EQ(ini->ReadInteger("\\Form_Tree10\\Columns\\X", "Width", 0), 5);
  // Saving replaces the whole layout, so the section of a column that no longer exists goes. The
  // default of 0 shows that it is gone.
  EXPECT_EQ(ini->ReadInteger("\\Form_Tree1\\Columns\\Gone", "Width", 0), 0);
  EXPECT_EQ(ini->ReadInteger("\\Form_Tree1\\Columns\\TreeColumn1", "Width", 0), 100);
  DeleteFileA(file.c_str());
}

// --- layout in the registry ---------------------------------------------------------------------

class RegistryLayoutTest : public ControlTest {
 protected:
  static constexpr const char* kKey = "\\Software\\Keyloom tests\\Tree list layout";
  // Removes the key before the test too, so that a run that broke off does not leave a layout for
  // this one to load.
  void SetUp() override {
    ControlTest::SetUp();
    Remove();
  }
  void TearDown() override {
    Remove();
    ControlTest::TearDown();
  }
  // Deletes the key one level above kKey, so the layout goes together with the key that holds it.
  void Remove() {
    TRegistry reg;
    reg.DeleteKey("\\Software\\Keyloom tests");
  }
};

TEST_F(RegistryLayoutTest, LayoutRoundTripInTheRegistry) {
  Col(1)->SetWidth(66);
  tree->Bands()->Items(0)->SetWidth(210);
  tree->SaveToRegistry(kKey);
  {
    TRegIniFile reg(kKey);
    EXPECT_EQ(reg.ReadInteger(AnsiString(kKey), "BandRowCount", -9), 1);
    EXPECT_EQ(reg.ReadInteger(AnsiString(kKey) + "\\Band\\Band0", "Width", -9), 210);
    EXPECT_EQ(reg.ReadInteger(AnsiString(kKey) + "\\Columns\\TreeColumn2", "Width", -9), 66);
  }
  Col(1)->SetWidth(120);
  tree->Bands()->Items(0)->SetWidth(250);
  // A trailing backslash must lead to the same key that was saved without one.
  tree->LoadFromRegistry(AnsiString(kKey) + "\\");
  EXPECT_EQ(Col(1)->Width(), 66);
  EXPECT_EQ(tree->Bands()->Items(0)->Width(), 210);
}

TEST_F(RegistryLayoutTest, AMissingKeyChangesNothingAndIsNotCreated) {
  Col(1)->SetWidth(90);
  tree->LoadFromRegistry(kKey);
  EXPECT_EQ(Col(1)->Width(), 90);
  EXPECT_FALSE(tree->Locked());
  // Opened for reading only, so that the check cannot create the key it looks for.
  TRegistry reg(KEY_READ);
  EXPECT_FALSE(reg.KeyExists(kKey));
}

TEST_F(RegistryLayoutTest, AFailingLoadReleasesTheUpdateAndTheColumnLock) {
  tree->SaveToRegistry(kKey);
  {
    TRegIniFile reg(kKey);
    // A text where a number is expected makes the conversion throw in the middle of the load, when
    // the tree is already locked.
    reg.WriteString(AnsiString(kKey) + "\\Columns\\TreeColumn2", "BandIndex", "not a number");
  }
  EXPECT_THROW(tree->LoadFromRegistry(kKey), EConvertError);
  EXPECT_FALSE(tree->Locked());
  // The rows are normalised again: the column lock was released.
  tree->SetHeaderPanelRowCount(3);
  // The same step as in the row test above: with row 1 empty, the column moves from 2 to 1. If the
  // column lock were still held, it would stay at 2.
  Col(1)->SetRowIndex(2);
  EXPECT_EQ(Col(1)->RowIndex(), 1);
}

// --- painting through the column's editor class -------------------------------------------------

class CellPaintingTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    tree->SetOptionsEx(tree->OptionsEx() & ~ktxUseBitmap);
    tree->SetOptions(tree->Options() & ~ktoRowSelect);
    tree->SetHideSelection(false);
    tree->RecalcLayout();
  }
  // Combines the vertical range of the node's row with the horizontal range of the column. Column
  // is the index in the column list, not the visible position. A cell that is not shown throws, so
  // that a test cannot go on with an empty rectangle.
  TRect CellOf(TktTreeListNode* Node, int Column) {
    TktTreeListDrawInfo d;
    tree->CalcDrawInfo(d);
    for (const auto& r : d.rowEntries)
      if (r.node == Node)
        for (const auto& c : d.cells)
          if (c.column == Column) return TRect(c.rect.Left, r.top, c.rect.Right, r.top + r.height);
    throw Exception("cell not shown");
  }
  // The first and last columns of a cell where a pixel differs from its background.
  static std::pair<int, int> Ink(const DibSurface& s, const TRect& Cell) {
    std::map<COLORREF, int> counts;
    for (int x = Cell.Left + 1; x < Cell.Right - 1; ++x)
      for (int y = Cell.Top + 1; y < Cell.Bottom - 1; ++y) ++counts[s.At(x, y)];
    COLORREF back = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
      if (n > most) most = n, back = colour;
    int first = -1, last = -1;
    for (int x = Cell.Left + 1; x < Cell.Right - 1; ++x)
      for (int y = Cell.Top + 1; y < Cell.Bottom - 1; ++y)
        if (s.At(x, y) != back) {
          if (first < 0) first = x;
          last = x;
        }
    return {first, last};
  }
};

TEST_F(CellPaintingTest, ARightAlignedCellShowsItsTextAtTheRight) {
  TktTreeListNode* node = tree->Items(1);
  tree->SetNodeString(node, 2, "right");
  tree->SetNodeString(node, 3, "left");
  Col(2)->SetAlignment(taRightJustify);
  const TRect right = CellOf(node, 2), left = CellOf(node, 3);
  DibSurface s(480, 260);
  tree->PaintTo(s.DC(), 0, 0);
  auto [rFirst, rLast] = Ink(s, right);
  ASSERT_GE(rFirst, 0);
  // The text ends within a few pixels of the right edge and starts in the right half, which a
  // left-aligned or centred text of this length would not do.
  EXPECT_GE(rLast, right.Right - 6);
  EXPECT_GT(rFirst, right.Left + right.Width() / 2);
  auto [lFirst, lLast] = Ink(s, left);
  ASSERT_GE(lFirst, 0);
  EXPECT_LE(lFirst, left.Left + 5);
  EXPECT_LT(lLast, left.Left + left.Width() / 2);
}

TEST_F(CellPaintingTest, TheSearchMatchIsInvertedExactlyOverTheStartOfTheText) {
  const struct {
    TAlignment alignment;
    bool reordered;  // column 1 shown after columns 0 and 2
  } cases[] = {{taLeftJustify, false}, {taRightJustify, false}, {taLeftJustify, true}};
  TktTreeListNode* node = tree->Items(2);
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.alignment) + (k.reordered ? " reordered" : ""));
    Col(1)->SetAlignment(k.alignment);
    // Exchanges the bands of columns 1 and 2, so that the list index 1 and the visible position 2
    // differ. A mark placed by the wrong one of the two would land in another cell.
    if (k.reordered) {
      Col(1)->SetBandIndex(1);
      Col(2)->SetBandIndex(0);
      tree->SetNodeString(node, 2, "other");
      ASSERT_EQ(tree->GetColumnVisibleIndex(1), 2);
    }
    // The search begins at the focused node, whose "one2" matches, so the focus stays there
    // although the other roots match "on" too.
    tree->SetFocusedNode(node, 0, false);
    ASSERT_TRUE(tree->StartSearch(1, "on"));
    ASSERT_EQ(tree->FocusedNode(), node);
    ASSERT_EQ(tree->SearchColumn(), 1);
    DibSurface after(480, 260);
    tree->PaintTo(after.DC(), 0, 0);
    tree->EndSearch();
    // The unmarked picture is painted second, after the search has ended; the names refer to the
    // mark and not to the order of painting.
    DibSurface before(480, 260);
    tree->PaintTo(before.DC(), 0, 0);
    // Only the searched cell changed: its pixels are the old ones xor $FFFFFF,
    // inside the frame from the start of the text over the matched prefix.
    const TRect cell = CellOf(node, 1);
    // Measured in the unmarked picture, since the inverted area could change which colour counts
    // as the background.
    const int textLeft = Ink(before, cell).first;
    ASSERT_GE(textLeft, 0);
    int changedLeft = -1, changedRight = -1, wrong = 0, elsewhere = 0;
    for (int x = 0; x < 480; ++x)
      for (int y = 0; y < 260; ++y) {
        const COLORREF a = before.At(x, y), b = after.At(x, y);
        if (a == b) continue;
        if (!cell.Contains(TPoint(x, y))) {
          ++elsewhere;
          continue;
        }
        // The cell's frame may take the search's focus mark; the text lies inside.
        const bool inside =
            x > cell.Left + 1 && x < cell.Right - 2 && y > cell.Top + 1 && y < cell.Bottom - 2;
        if (inside && changedLeft < 0) changedLeft = x;
        if (inside) changedRight = x;
        // Checked for every changed pixel of the cell, the frame included. A pixel drawn in a new
        // colour instead of inverted is counted as wrong.
        if (b != (a ^ 0xFFFFFF)) ++wrong;
      }
    EXPECT_EQ(elsewhere, 0);
    ASSERT_GE(changedLeft, 0);
    EXPECT_LE(std::abs(changedLeft - textLeft), 1);
    const int prefix = TCustomktTreeList::MeasureTextWidth(tree->Font(), "on");
    // Two pixels are allowed beyond the measured prefix; marking the whole text would be wider
    // than that.
    EXPECT_LE(changedRight - changedLeft + 1, prefix + 2);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ControlTest, RowLineHeightsAreMeasuredThroughTheColumnsEditorClass) {
  const int textHeight = TCustomktTreeList::MeasureTextHeight(tree->Font());
  // Just wide enough for the longest word with 6 pixels more, so the four words cannot stand on
  // one line.
  const int narrow = TCustomktTreeList::MeasureTextWidth(tree->Font(), "three") + 6;
  const struct {
    const char* text;
    int maxLines;
    int lines;  // -1: more than one
  } cases[] = {{"one", -1, 1},
               {"one two three four", -1, -1},
               {"one two three four", 2, 2},
               {"one two three four", 1, 1}};
  int oneLine = 0;
  for (const auto& k : cases) {
    int height = 0, lines = 0;
    EXPECT_TRUE(tree->CalcRowLineHeight(tree->Items(0), 1, height, lines, false, false, k.maxLines,
                                        textHeight, narrow, k.text));
    if (k.lines == -1) {
      EXPECT_GT(lines, 1) << k.text;
      EXPECT_GT(height, 2 * textHeight) << k.text;
    } else {
      EXPECT_EQ(lines, k.lines) << k.text << k.maxLines;
    }
    // Only the first case sets this, and it must stay first, because the limited cases below
    // compare their heights with it.
    if (*k.text == 'o' && k.lines == 1 && k.maxLines == -1) oneLine = height;
    if (k.maxLines > 0) {
      // Of the height of one line, 3 pixels belong to the cell and count once. With a one-line
      // height of 16, two lines would give 13 * 2 + 3 = 29.
      EXPECT_EQ(height, (oneLine - 3) * k.maxLines + 3) << k.maxLines;
    }
  }
  EXPECT_GE(oneLine, textHeight + 3);
}

// --- the edit style, the mask column and streaming ----------------------------------------------

TEST_F(ControlTest, TheEditStyleFollowsTheGridAndTheLook) {
  TktInplaceEdit* editor = Create<TktInplaceTreeListTextEdit>(tree);
  auto* style = dynamic_cast<TktTreeListEditStyle*>(editor->Style());
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->BorderColor(), clWindowFrame);
  EXPECT_EQ(style->ButtonTransparence(), ebtNone);
  EXPECT_FALSE(style->HotTrack());
  EXPECT_FALSE(style->Shadow());
  EXPECT_EQ(style->Edges(), ktAllEdges);
  const struct {
    bool grid;
    TktLookAndFeel look;
    TktEditBorderStyle border;
    TktEditButtonViewStyle button;
  } cases[] = {{true, lfStandard, xbsNone, bts3D},
               {false, lfFlat, xbsSingle, btsFlat},
               {true, lfUltraFlat, xbsNone, btsHotFlat}};
  // The style object is fetched once and follows later changes of the tree. A shown grid takes
  // away the editor's border, and the look decides the button style.
  for (const auto& k : cases) {
    tree->SetShowGrid(k.grid);
    tree->SetLookAndFeel(k.look);
    EXPECT_EQ(style->BorderStyle(), k.border) << k.grid << k.look;
    EXPECT_EQ(style->ButtonStyle(), k.button) << k.grid << k.look;
  }
}

TEST_F(ControlTest, ColumnsMakeTheEditorsTheyNameAndSetThemUp) {
  auto* mask = static_cast<TktTreeListMaskColumn*>(Col(3));
  mask->SetEditMask("!000-000;0;_");
  mask->SetIgnoreMaskBlank(true);
  Col(1)->SetMaxLength(12);
  Col(1)->SetCharCase(ecUpperCase);
  EXPECT_EQ(Col(0)->GetInplaceEditClass(), &TktInplaceTreeListTextEdit::StaticClass());
  EXPECT_EQ(mask->GetInplaceEditClass(), &TktInplaceTreeListMaskEdit::StaticClass());
  EXPECT_NE(dynamic_cast<TktTextEditViewData*>(mask->GetViewData()), nullptr);

  auto* maskEditor = Create<TktInplaceTreeListMaskEdit>(tree);
  mask->InitEditor(maskEditor);
  EXPECT_EQ(maskEditor->EditMask(), "!000-000;0;_");
  EXPECT_TRUE(maskEditor->IgnoreMaskBlank());
  auto* textEditor = Create<TktInplaceTreeListTextEdit>(tree);
  Col(1)->InitEditor(textEditor);
  EXPECT_EQ(textEditor->MaxLength(), 12);
  EXPECT_EQ(textEditor->CharCase(), ecUpperCase);
  Variant value;
  // Fills both the Variant and the editor itself, so the caller can use the value without reading
  // it back from the editor.
  Col(1)->LoadEditorValue(tree->Items(1), textEditor, value);
  EXPECT_EQ(VarToStr(value), "one1");
  EXPECT_EQ(textEditor->Text(), "one1");
  // One editor per editor class, made on demand and found again.
  const int maskPosition = tree->GetColumnVisibleIndex(3);
  const int textPosition = tree->GetColumnVisibleIndex(0);
  EXPECT_EQ(tree->GetInplaceEditor(maskPosition), nullptr);
  TktInplaceEdit* made = tree->CreateInplaceEditor(maskPosition);
  EXPECT_EQ(made->ClassType(), &TktInplaceTreeListMaskEdit::StaticClass());
  EXPECT_EQ(tree->GetInplaceEditor(maskPosition), made);
  EXPECT_EQ(tree->GetInplaceEditor(textPosition), nullptr);
  // The two editors created directly above are owned by the tree but do not count; the list holds
  // those made by CreateInplaceEditor.
  EXPECT_EQ(tree->EditorCount(), 1);
  // The tree list without columns makes the plain tree-list text editor.
  TktInplaceEdit* plain = tree->TCustomktTreeList::CreateInplaceEditor(0);
  EXPECT_EQ(plain->ClassType(), &TktInplaceTreeListTextEdit::StaticClass());
  // Copying a masked column copies its mask; restoring defaults clears it.
  TktTreeListMaskColumn* copy = static_cast<TktTreeListMaskColumn*>(
      tree->CreateColumnEx(&TktTreeListMaskColumn::StaticClass(), form));
  copy->Assign(mask);
  EXPECT_EQ(copy->EditMask(), "!000-000;0;_");
  copy->RestoreDefaults();
  EXPECT_EQ(copy->EditMask(), "");
}

TEST_F(ControlTest, AStreamedColumnReadWithTheTreeListAsParentJoinsIt) {
  auto* mask = static_cast<TktTreeListMaskColumn*>(Col(3));
  mask->SetEditMask(">LL");
  TMemoryStream* stream = Create<TMemoryStream>();
  WriteComponentToStream(stream, mask);
  // Frees the name TreeColumn4 within the form, so that the read column can take it again.
  FreeObj(mask);
  ASSERT_EQ(tree->ColumnCount(), 3);
  stream->SetPosition(0);
  TReader* reader = Create<TReader>(stream);
  reader->SetOwner(form);
  // The parent given to the reader is what makes the new column join the tree; the owner set above
  // only decides who frees it and where its name must be unique.
  reader->SetParent(tree);
  // The signature stands at the front of the stream and must be read before the component. With
  // nullptr, ReadComponent then creates an object of the class named in the stream.
  reader->ReadSignature();
  TComponent* read = reader->ReadComponent(nullptr);
  // The reader works on the stream, so it goes first.
  FreeObj(reader);
  FreeObj(stream);
  auto* column = dynamic_cast<TktTreeListMaskColumn*>(read);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->TreeList(), tree);
  EXPECT_EQ(tree->ColumnCount(), 4);
  EXPECT_EQ(column->EditMask(), ">LL");
  EXPECT_EQ(column->Name(), "TreeColumn4");
}

// --- the unit's cursors -------------------------------------------------------------------------

TEST(ControlUnit, RegistersTheCursorsAndRemovesThemAtShutDown) {
  const TCursor ids[] = {-1124, -1131, -1132, -1133, -1134, -1135,
                         -1136, -1137, -1138, -1139, -1140};
  // An id without a registered cursor gives the default one, so a difference from this handle
  // means that the id is registered.
  HCURSOR fallback = Screen->Cursors(crDefault);
  for (TCursor id : ids) {
    EXPECT_NE(Screen->Cursors(id), fallback) << id;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(Screen->Cursors(id), &info)) << id;
    EXPECT_FALSE(info.fIcon) << id;
    // GetIconInfo hands out copies of the bitmaps, which the caller must delete. The colour bitmap
    // is missing for a black and white cursor.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  // Nested start-ups: only the last shut-down removes them.
  ktTreeListControlInitialize();
  ktTreeListControlFinalize();
  EXPECT_NE(Screen->Cursors(-1131), fallback);
  // The pair above raised and lowered the count of start-ups and left the cursors in place. This
  // call ends the start-up made before the test, so the count reaches zero.
  ktTreeListControlFinalize();
  ktExtEditorsFinalize();
  for (TCursor id : ids) EXPECT_EQ(Screen->Cursors(id), fallback) << id;
  // Both units are started again, in the reverse order of their shut-down, because later tests
  // rely on them. The checks that follow show that the shared style and the captions are back as
  // well.
  ktExtEditorsInitialize();
  ktTreeListControlInitialize();
  EXPECT_NE(Screen->Cursors(-1124), fallback);
  ASSERT_NE(ktCheckEditStyleController(), nullptr);
  EXPECT_EQ(ktCheckEditStyleController()->BorderStyle(), xbsNone);
  EXPECT_EQ(ktCheckEditStyleController()->ButtonStyle(), bts3D);
  EXPECT_EQ(ktEditorCaptions().Today, "Today");
  EXPECT_EQ(ktEditorCaptions().Clear, "Clear");
  EXPECT_GE(ktEditorCaptions().FirstDayOfWeek, 0);
  EXPECT_LE(ktEditorCaptions().FirstDayOfWeek, 6);
}

}  // namespace
