// Static data, cell styles, HTML captions, multiline rows and row heights.
#include "RecordingTree.h"

namespace tree_tests {
namespace {

using Log = std::vector<std::string>;

// Created without an owner item, so there is no control to be reached through it either.
TEST_F(TreeTest, NewCellStyleHasItsDefaults) {
  TKlCellStyle* style = Create<TKlCellStyle>(nullptr);
  EXPECT_EQ(style->DrawFlags, 0x8824);
  EXPECT_EQ(style->CellType, sftText);
  EXPECT_EQ(style->DrawStyle, KlhsText);
  EXPECT_FALSE(style->InheritProps);
  EXPECT_FALSE(style->UseTextBackColor);
  EXPECT_EQ(style->Control(), nullptr);
  EXPECT_EQ(style->OwnerItem, nullptr);
  style->Update();  // no owner: nothing
  style->Free();
}

TEST_F(TreeTest, CellStyleAssignCopiesTheLookNotTheIdentity) {
  TKlTreeItem* a = Add(nullptr, "A");
  TKlCellStyle* from = Create<TKlCellStyle>(nullptr);
  // A distinct non-null address to compare. Both styles are freed with it still set, so this
  // relies on a style not freeing its Bitmap.
  TBitmap* bitmap = reinterpret_cast<TBitmap*>(&from->Tag);  // only compared, never used
  from->Tag = 5;
  from->CellColor = 1;
  from->TextBackColor = 2;
  from->TextColor = 3;
  from->DrawFlags = 4;
  from->Bitmap = bitmap;
  from->CellType = sftMemo;
  from->DrawStyle = KlhsPictureOnly;
  from->InheritProps = true;
  from->FontSize = 9;
  from->FontStyles = TFontStyles{fsItalic};
  from->FontName = "Arial";
  from->UseTextBackColor = true;
  TKlCellStyle* to = Create<TKlCellStyle>(a);
  // Differs from the source's 5, so that a copied Tag would show. Tag and OwnerItem are what
  // Assign must leave alone.
  to->Tag = 8;
  to->Assign(from);
  EXPECT_EQ(to->Tag, 8);
  EXPECT_EQ(to->OwnerItem, a);
  EXPECT_EQ(to->CellColor, 1);
  EXPECT_EQ(to->TextBackColor, 2);
  EXPECT_EQ(to->TextColor, 3);
  EXPECT_EQ(to->DrawFlags, 4);
  EXPECT_EQ(to->Bitmap, bitmap);
  EXPECT_EQ(to->CellType, sftMemo);
  EXPECT_EQ(to->DrawStyle, KlhsPictureOnly);
  EXPECT_TRUE(to->InheritProps);
  EXPECT_EQ(to->FontSize, 9);
  EXPECT_EQ(to->FontStyles, TFontStyles{fsItalic});
  EXPECT_EQ(to->FontName, "Arial");
  EXPECT_TRUE(to->UseTextBackColor);
  // Assigning null is allowed and keeps the values already there.
  to->Assign(nullptr);
  EXPECT_EQ(to->CellColor, 1);
  tree->Take();
  // Update goes through the owner item: A is row 0, and that row is repainted.
  to->Update();
  EXPECT_EQ(tree->Take(), (Log{"redraw 0..200 row 0", "update view"}));
  from->Free();
  to->Free();
}

// The main style takes its font from the tree, so the font is set before the item is added. A
// further style then starts as a copy of the main style.
TEST_F(TreeTest, StylesStartFromTheTreeFontAndTheMainStyle) {
  tree->font->SetName("Tahoma");
  tree->font->SetStyle(TFontStyles{fsBold});
  TKlTreeItem* a = Add(nullptr, "A");
  TKlCellStyle* main = a->GetMainStyle();
  EXPECT_TRUE(main->InheritProps);
  EXPECT_EQ(main->FontName, "Tahoma");
  EXPECT_EQ(main->FontStyles, TFontStyles{fsBold});
  EXPECT_EQ(main->FontSize, tree->font->Size());
  EXPECT_EQ(main->OwnerItem, a);
  // Both values are changed away from what the main style started with, so the added style can
  // have them only by copying the main style as it is now.
  main->TextColor = clRed;
  main->InheritProps = false;
  TKlCellStyle* added = a->AddStyle();
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added, main);
  EXPECT_EQ(added->TextColor, clRed);
  EXPECT_FALSE(added->InheritProps);
  EXPECT_EQ(added->OwnerItem, a);
  // The main style is not part of the list: with one style added the count is 1, and index 0 is
  // the added one.
  EXPECT_EQ(a->GetStylesCount(), 1);
  EXPECT_EQ(a->GetStyles(0), added);
}

TEST_F(TreeTest, RemoveStyleFreesTheListWhenItEmpties) {
  TKlTreeItem* a = Add(nullptr, "A");
  TKlTreeItem* b = Add(nullptr, "B");
  a->RemoveStyle(a->GetMainStyle());  // no list yet: nothing
  EXPECT_EQ(a->StaticData()->Styles, nullptr);
  TKlCellStyle* s1 = a->AddStyle();
  TKlCellStyle* s2 = a->AddStyle();
  TKlCellStyle* foreign = b->AddStyle();
  // A style that belongs to another item must be left alone, and so must null. A's count stays 2
  // and B keeps its style.
  a->RemoveStyle(foreign);
  a->RemoveStyle(nullptr);
  EXPECT_EQ(a->GetStylesCount(), 2);
  EXPECT_EQ(b->GetStyles(0), foreign);
  a->RemoveStyle(s1);
  EXPECT_EQ(a->GetStylesCount(), 1);
  // The remaining style moves down to index 0.
  EXPECT_EQ(a->GetStyles(0), s2);
  a->RemoveStyle(s2);
  EXPECT_EQ(a->GetStylesCount(), 0);
  EXPECT_EQ(a->StaticData()->Styles, nullptr);
  // Without a list the reader answers null instead of indexing into it.
  EXPECT_EQ(a->GetStyles(0), nullptr);
}

// Once its static data is gone, the item no longer answers with its stored text, and "virtual"
// comes back instead. New static data starts empty: neither the old text nor the added style
// returns, but there is a main style again.
TEST_F(TreeTest, DisposeAndRenewStaticData) {
  TKlTreeItem* a = Add(nullptr, "A");
  a->SetText(L"kept?");
  a->AddStyle();
  a->DisposeStaticData();
  EXPECT_EQ(a->StaticData(), nullptr);
  EXPECT_EQ(a->GetMainStyle(), nullptr);
  EXPECT_EQ(a->GetText(), L"virtual");
  EXPECT_EQ(a->GetHint(), L"virtual hint");
  a->NewStaticData();
  EXPECT_EQ(a->GetText(), L"");
  EXPECT_EQ(a->GetStylesCount(), 0);
  EXPECT_NE(a->GetMainStyle(), nullptr);
}

TEST_F(TreeTest, MultilineRowsAreMeasured) {
  TKlTreeItem* a = Add(nullptr, "A");
  tree->adjustMultilineHeight = true;
  EXPECT_TRUE(a->HasFixedHeight());
  tree->Take();
  a->SetMultiline(true);
  EXPECT_EQ(tree->multilineCount, 1);
  EXPECT_EQ(tree->Take(), (Log{"W", "C", "H", "A", "R", "U"}));
  EXPECT_FALSE(a->HasFixedHeight());
  EXPECT_EQ(a->GetHeight(), 39);  // measured: -1 gives 40 - 1
  EXPECT_EQ(tree->Take(), (Log{"measure A -1"}));
  EXPECT_EQ(a->GetHeight(), 39);
  EXPECT_TRUE(tree->Take().empty()) << "the height is cached";
  // A new text drops the cached height. SetText logs calls of its own first, so the measuring is
  // looked for at the end of the record.
  a->SetText(L"two\nlines");
  EXPECT_EQ(a->GetHeight(), 39);
  EXPECT_EQ(tree->Take().back(), "measure A -1") << "a new text is measured again";
  // Switched off while heights are still adjusted, so that the count is back at 0 before the
  // setting changes.
  a->SetMultiline(false);
  EXPECT_EQ(tree->multilineCount, 0);
  // Without AdjustMultilineHeight the count stays.
  tree->adjustMultilineHeight = false;
  a->SetMultiline(true);
  EXPECT_EQ(tree->multilineCount, 0);
  EXPECT_EQ(a->GetHeight(), tree->lineHeight);
}

TEST_F(TreeTest, MeasuredHeightOverColumns) {
  TKlTreeItem* a = Add(nullptr, "A");
  tree->adjustMultilineHeight = true;
  tree->showColumns = true;
  a->SetMultiline(true);
  EXPECT_EQ(a->GetHeight(), 0) << "no sections: nothing to measure";
  // Switching off and on makes the next GetHeight measure again. Assigning sectionCount alone
  // tells the item nothing.
  a->SetMultiline(false);
  a->SetMultiline(true);
  tree->sectionCount = 3;
  tree->Take();
  // The tallest column wins. The measuring gives 40 plus the column number, so columns 0, 1 and 2
  // give 40, 41 and 42, and the row gets 42.
  EXPECT_EQ(a->GetHeight(), 42);
  EXPECT_EQ(tree->Take(), (Log{"measure A 0", "measure A 1", "measure A 2"}));
}

// With OwnerHeight off, GetHeight returns the stored height as it is, 0 included, and measures
// nothing.
TEST_F(TreeTest, OwnHeightWithoutOwnerHeight) {
  TKlTreeItem* a = Add(nullptr, "A");
  a->SetOwnerHeight(false);
  EXPECT_EQ(a->GetHeight(), 0);
  a->SetHeight(31);
  EXPECT_EQ(a->Height(), 31);
  EXPECT_EQ(a->GetHeight(), 31);
  for (const std::string& s : tree->Take()) EXPECT_FALSE(s.starts_with("measure")) << s;
}

// An HTML item holds parsed render data for its main text and for its column texts, one for each
// text that starts with "<html>". The match is case sensitive. The renderer's live set must shrink
// whenever such a text is replaced or the item stops being HTML.
TEST_F(TreeTest, HTMLCaptionsAndTheirRenderData) {
  TKlTreeItem* a = Add(nullptr, "A");
  tree->textColor = clRed;
  a->SetText(L"<HTML>x");
  a->ColumnText()->Add(L"<html>one");
  a->ColumnText()->Add(L"plain");
  a->ColumnText()->Add(L"<html>");
  // Taken as a base, since an HTML row is counted among the multiline ones and the test wants the
  // difference.
  const int multiline = tree->multilineCount;
  a->SetIsHTML(true);
  EXPECT_EQ(tree->multilineCount, multiline + 1);
  EXPECT_EQ(a->MainRenderData(), nullptr) << "<HTML> is no HTML caption";
  ASSERT_NE(a->ColumnRenderData(0), nullptr);
  EXPECT_EQ(a->ColumnRenderData(1), nullptr);
  ASSERT_NE(a->ColumnRenderData(2), nullptr);
  EXPECT_EQ(tree->renderer.parsed[a->ColumnRenderData(0)], L"<html>one");
  EXPECT_EQ(tree->renderer.parsed[a->ColumnRenderData(2)], L"<html>");
  EXPECT_EQ(tree->renderer.lastFormat.Color, clRed);
  EXPECT_EQ(tree->renderer.lastFormat.FontName, tree->font->Name());
  // Columns 0 and 2 have data; the main text and "plain" have none.
  EXPECT_EQ(tree->renderer.live.size(), 2u);

  a->SetText(L"<html>");
  ASSERT_NE(a->MainRenderData(), nullptr) << "<html> alone is an HTML caption";
  EXPECT_EQ(tree->renderer.parsed[a->MainRenderData()], L"<html>");
  a->SetText(L"<html><b>y</b>");
  // Main text plus columns 0 and 2 make 3. Parsing the new text without destroying the old data
  // would leave 4.
  EXPECT_EQ(tree->renderer.live.size(), 3u) << "the old main data was destroyed";
  a->ColumnText()->Put(0, L"none");
  // A plain text in place of an HTML one takes the column's data away, which leaves the main text
  // and column 2.
  EXPECT_EQ(a->ColumnRenderData(0), nullptr);
  EXPECT_EQ(tree->renderer.live.size(), 2u);

  a->SetIsHTML(false);
  EXPECT_EQ(tree->multilineCount, multiline);
  EXPECT_TRUE(tree->renderer.live.empty());
  EXPECT_EQ(a->MainRenderData(), nullptr);
  EXPECT_EQ(a->ColumnRenderData(0), nullptr);
  // An HTML row is measured.
  a->SetIsHTML(true);
  tree->Take();
  EXPECT_EQ(a->GetHeight(), 39);
  EXPECT_EQ(tree->Take(), (Log{"measure A -1"}));
}

// An item freed while it is still HTML must give back its render data and its place in the
// multiline count, just as switching HTML off does.
TEST_F(TreeTest, FreeingAnHTMLItemDestroysItsRenderData) {
  TKlTreeItem* a = Add(nullptr, "A");
  a->SetText(L"<html>a");
  a->ColumnText()->Add(L"<html>b");
  a->SetIsHTML(true);
  EXPECT_EQ(tree->renderer.live.size(), 2u);
  // Read after the item became HTML, so the count must end one lower.
  const int multiline = tree->multilineCount;
  items->Free();
  items = Create<TKlTreeItems>(tree.get());
  tree->items = items;
  tree->SetUpdating(false);
  EXPECT_TRUE(tree->renderer.live.empty());
  EXPECT_EQ(tree->multilineCount, multiline - 1);
}

}  // namespace
}  // namespace tree_tests
