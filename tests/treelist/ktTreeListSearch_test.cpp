// The incremental search through a column's texts, and copying rows as
// tab-separated text to strings and to the clipboard.
#include "ktTreeListSearch.h"

#include <gtest/gtest.h>

#include "Clipbrd.h"
#include "TreeListNavigationFixture.h"

using namespace treelist_navigation_fixture;

namespace search_tests {

// Column 0 of the roots: "ABC", "xyz", "abd", "Abc", "zzz".
class SearchTest : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    const char* names[] = {"ABC", "xyz", "abd", "Abc", "zzz"};
    for (size_t i = 0; i < roots.size(); ++i) Name(roots[i], names[i]);
    tree->SetOptions(tree->Options() & ~ktoRowSelect);
  }
  AnsiString Find(const char* from, const AnsiString& text, int direction) {
    for (TktTreeListNode* n : roots)
      if (Name(n) == from) n->SetFocused(true);
    TktTreeListNode* found = nullptr;
    const bool ok = tree->FindNodeByText(0, text, found, direction);
    EXPECT_EQ(ok, found != nullptr);
    return Name(found);
  }
};

TEST(TreeListSameText, ComparesInTheLocaleUpperCase) {
  EXPECT_TRUE(kt::SameTextIgnoreCase("abc", "ABC"));
  EXPECT_TRUE(kt::SameTextIgnoreCase("", ""));
  EXPECT_FALSE(kt::SameTextIgnoreCase("abc", "abd"));
  EXPECT_FALSE(kt::SameTextIgnoreCase("ab", "abc"));
}

TEST_F(SearchTest, FindNodeByText) {
  const struct {
    const char* from;
    const char* text;
    int direction;
    const char* found;
  } cases[] = {
      {"xyz", "ab", 0, "abd"},    // forward from the focused node
      {"zzz", "ab", 0, "ABC"},    // wraps to the first root
      {"ABC", "ab", 0, "ABC"},    // the focused node itself
      {"ABC", "ab", 2, "abd"},    // the next one
      {"abd", "AB", 2, "Abc"},    // case does not matter
      {"Abc", "ab", 2, "ABC"},    // next, across the wrap
      {"abd", "ab", 1, "ABC"},    // the previous one
      {"ABC", "ab", 1, "Abc"},    // previous, across the wrap
      {"xyz", "abcd", 0, "nil"},  // longer than any text
      {"xyz", "", 0, "nil"},      // an empty text finds nothing
      {"xyz", "R1.", 0, "R1.0"},  // the search enters collapsed branches
  };
  for (const auto& k : cases)
    EXPECT_EQ(Find(k.from, k.text, k.direction), k.found)
        << k.from << " '" << k.text << "' " << k.direction;
}

TEST_F(SearchTest, TheWalkWrapsAndStopsWhereItBegan) {
  // Only the focused node matches: the next match is none, after trying
  // every other node once (with the collapsed children, as the search
  // expands on a match).
  roots[4]->SetFocused(true);
  tree->stringReads = 0;
  TktTreeListNode* found = nullptr;
  EXPECT_FALSE(tree->FindNodeByText(0, "zz", found, 2));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(tree->stringReads, 19);
  // In the other direction the walk goes over the displayed nodes.
  tree->stringReads = 0;
  EXPECT_FALSE(tree->FindNodeByText(0, "zz", found, 1));
  EXPECT_GE(tree->stringReads, 4);
  EXPECT_LE(tree->stringReads, 19);
}

TEST_F(SearchTest, StartSearchFocusesTheMatchAndKeepsSearching) {
  roots[1]->SetFocused(true);
  tree->SetFocusedColumnPosition(1);
  EXPECT_TRUE(tree->StartSearch(0, "ab"));
  EXPECT_EQ(tree->FocusedNode(), roots[2]);
  EXPECT_EQ(tree->FocusedColumn(), 0);  // the search column gets the focus
  EXPECT_EQ(tree->SearchColumn(), 0);
  EXPECT_TRUE(tree->Searching());
  EXPECT_EQ(tree->SearchText(), "ab");
  // A typed character that matches nothing is dropped from the text.
  AnsiString text = "abq";
  EXPECT_FALSE(tree->DoIncrementalSearch(text, 0, false));
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(tree->FocusedNode(), roots[2]);
  // Searching on: the next match.
  text = "ab";
  EXPECT_TRUE(tree->DoIncrementalSearch(text, 2, false));
  EXPECT_EQ(tree->FocusedNode(), roots[3]);
  EXPECT_TRUE(tree->Searching());
  // A focus the search did not move ends it.
  roots[0]->SetFocused(true);
  EXPECT_FALSE(tree->Searching());
}

TEST_F(SearchTest, AStartThatFindsNothingClearsTheText) {
  roots[0]->SetFocused(true);
  EXPECT_FALSE(tree->StartSearch(-1, "q"));
  EXPECT_EQ(tree->SearchText(), "");
  EXPECT_EQ(tree->FocusedNode(), roots[0]);
  // Without a focused node there is nothing to search from.
  tree->ClearNodes();
  AnsiString text = "a";
  EXPECT_FALSE(tree->DoIncrementalSearch(text, 0, false));
  EXPECT_EQ(text, "");
}

TEST_F(SearchTest, TheSearchSelectsTheMatchAlone) {
  tree->SetOptions(tree->Options() | ktoMultiSelect);
  roots[0]->SetFocused(true);
  roots[0]->SetSelected(true);
  roots[4]->SetSelected(true);
  tree->StartSearch(0, "xy");
  EXPECT_EQ(tree->selected, (std::vector<TktTreeListNode*>{roots[1]}));
}

TEST_F(SearchTest, AnotherFocusedColumnRestartsTheText) {
  roots[0]->SetFocused(true);
  tree->StartSearch(0, "ab");
  tree->SetFocusedColumnPosition(3);
  tree->CheckSearchColumn();
  EXPECT_EQ(tree->SearchColumn(), 3);
  EXPECT_EQ(tree->SearchText(), "");
  // The same column keeps the text.
  tree->StartSearch(3, "ABCd");
  tree->CheckSearchColumn();
  EXPECT_EQ(tree->SearchText(), "ABCd");
}

TEST_F(SearchTest, EndSearchRepaintsTheFocusedRow) {
  ShowOnTop(form);
  roots[1]->SetFocused(true);
  tree->StartSearch(0, "ab");
  ASSERT_EQ(tree->FocusedNode(), roots[2]);
  Pump();
  ValidateRect(tree->Handle(), nullptr);
  tree->EndSearch();
  EXPECT_FALSE(tree->Searching());
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(tree->Handle(), &update, FALSE));
  TRect row;
  tree->GetNodeRect(roots[2], row);
  EXPECT_EQ(update.left, row.Left);
  EXPECT_EQ(update.top, row.Top);
  EXPECT_EQ(update.right, row.Right);
  EXPECT_EQ(update.bottom, row.Bottom);
  // A second end repaints nothing.
  ValidateRect(tree->Handle(), nullptr);
  tree->EndSearch();
  EXPECT_FALSE(GetUpdateRect(tree->Handle(), &update, FALSE));
}

// --- copying
// ---------------------------------------------------------------------------------------

class CopyTest : public NavigationTest {
 protected:
  std::vector<AnsiString> Lines(bool all) {
    TOwnedPtr<TStringList> lines = MakeOwned<TStringList>();
    if (all)
      tree->CopyAllToStrings(lines.get());
    else
      tree->CopySelectedToStrings(lines.get());
    std::vector<AnsiString> result;
    for (int i = 0; i < lines->Count(); ++i) result.push_back(lines->Strings(i));
    return result;
  }
  const AnsiString header = "H0\tH1\tH2\tH3\r\n";
};

TEST_F(CopyTest, TheFocusedRowUnderTheHeader) {
  roots[2]->SetFocused(true);
  EXPECT_EQ(Lines(false), (std::vector<AnsiString>{header, "R2\tR2b\tR2c\tR2d"}));
  // A single-text row gives column 0 only.
  tree->singleText.insert(roots[2]);
  EXPECT_EQ(Lines(false), (std::vector<AnsiString>{header, "R2"}));
  // Hidden columns are left out.
  tree->singleText.clear();
  tree->Columns(1)->SetVisible(false);
  EXPECT_EQ(Lines(false), (std::vector<AnsiString>{"H0\tH2\tH3\r\n", "R2\tR2c\tR2d"}));
  // Without a focused node only the header.
  tree->ClearNodes();
  EXPECT_EQ(Lines(false), (std::vector<AnsiString>{"H0\tH2\tH3\r\n"}));
}

TEST_F(CopyTest, SelectedRowsInTreeOrder) {
  tree->SetOptions(tree->Options() | ktoMultiSelect);
  roots[0]->Expand(false);
  roots[3]->SetSelected(true);
  Child(0, 1)->SetSelected(true);
  roots[0]->SetSelected(true);
  EXPECT_EQ(Lines(false),
            (std::vector<AnsiString>{header, "R0\tR0b\tR0c\tR0d", "R0.1\tR0.1b\tR0.1c\tR0.1d",
                                     "R3\tR3b\tR3c\tR3d"}));
}

TEST_F(CopyTest, AllDisplayedRows) {
  roots[4]->Expand(false);
  const std::vector<AnsiString> lines = Lines(true);
  ASSERT_EQ(lines.size(), 1u + 5u + 3u);
  EXPECT_EQ(lines[0], header);
  EXPECT_EQ(lines[1], "R0\tR0b\tR0c\tR0d");
  EXPECT_EQ(lines[5], "R4\tR4b\tR4c\tR4d");
  EXPECT_EQ(lines[8], "R4.2\tR4.2b\tR4.2c\tR4.2d");
}

TEST_F(CopyTest, TheClipboardHoldsTheSameText) {
  roots[1]->SetFocused(true);
  tree->CopySelectedToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "H0\tH1\tH2\tH3\r\n\r\nR1\tR1b\tR1c\tR1d\r\n");
}

}  // namespace search_tests
