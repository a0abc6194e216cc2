// Measuring cells with fixed metrics (8 pixels a character, lines 13 high),
// row heights of the real tree, and the automatic column widths.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Forms.h"
#include "ImgList.h"
#include "KlTreeControl.h"

namespace tree_measure_test {

using kl::TKlHeaderSection;

// 8 pixels a character, 13 pixels a line.
class FixedTextMeasurer : public kl::TKlTextMeasurer {
 public:
  // The ascent of 10 and the height of 13 agree with the descent of 3 that the HTML measurer
  // reports, so plain text and captions share one line box.
  bool Metrics(kl::TKlTextMetrics& M) override {
    M.Height = 13;
    M.AveCharWidth = 8;
    M.Ascent = 10;
    return true;
  }
  // The characters themselves are ignored: a line break or a tag costs 8 pixels like a letter. The
  // expected widths below therefore show exactly which characters reached the measurer.
  bool Extent(const wchar_t*, int Count, int& Width) override {
    Width = 8 * Count;
    return true;
  }
};

// The same metrics for captions, whatever the font.
class FixedHTMLMeasurer : public kl::TKlHTMLMeasurer {
 public:
  // The metrics below do not depend on the selected font, so bold text in a caption is as wide as
  // plain text.
  void SelectFont(const AnsiString& Name, int, TFontStyles, uint8_t) override { font = Name; }
  void FontMetrics(int& Height, int& Descent, int& MaxCharWidth, int& AveCharWidth) override {
    Height = 13;
    Descent = 3;
    MaxCharWidth = 8;
    AveCharWidth = 8;
  }
  int TextWidth(const WideString& Text) override { return 8 * static_cast<int>(Text.size()); }
  AnsiString font;
};

// Event handlers of the tests.
class TSink : public TObject {
  KL_CLASS(TSink, TObject)
 public:
  // The width of 30 replaces the text's width in the owner-drawn case. The height of 40 differs
  // from the line height, so it would show in the result if the cell took it over.
  void MeasurePart(TObject*, TKlTreeItem*, int, TPoint& Size) { Size = TPoint(30, 40); }
  void AutoSize(TObject*, int Index) { fired.push_back(Index); }
  std::vector<int> fired;
};

// The members are public because the setup lambdas of the cases reach them through a
// TreeMeasureTest reference. Protected access from a derived test would not allow that.
class TreeMeasureTest : public ::testing::Test {
 public:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    tree = Create<TKlTree>(form);
    // With themes off and both measurers replaced, the expected sizes can be written down as plain
    // numbers.
    tree->SetUseXPThemes(false);
    tree->SetCellMeasurer(&text);
    // The HTML renderer measures through its own interface, so replacing the tree's cell measurer
    // alone would leave captions on real fonts.
    tree->HTMLRender()->SetMeasurer(&html);
  }
  // The form owns the tree and the image lists and frees them with itself. The measurers and the
  // sink are members of the fixture, so they still exist while the tree is destroyed.
  void TearDown() override { form->Free(); }

  TKlTreeItem* Add(TKlTreeItem* Parent, const wchar_t* Text) {
    return tree->Items()->AddChild(Parent, Text);
  }
  // A list of Count images of the given width.
  TImageList* Images(int Width, int Count) {
    // The form is the owner, so a case can drop the returned pointer after handing the list to the
    // tree.
    TImageList* list = Create<TImageList>(form);
    list->SetWidth(Width);
    list->SetHeight(16);
    TBitmap* b = Create<TBitmap>();
    b->SetWidth(Width);
    b->SetHeight(16);
    for (int i = 0; i < Count; ++i) list->Add(b, nullptr);
    b->Free();
    return list;
  }
  TKlHeaderSection* AddSection(int Width) {
    TKlHeaderSection* s = tree->HeaderSections()->AddSection();
    s->SetWidth(Width);
    return s;
  }

  FixedTextMeasurer text;
  FixedHTMLMeasurer html;
  TSink sink;
  TForm* form = nullptr;
  TKlTree* tree = nullptr;
};

// Each case gets a fresh tree with one top-level item. Section 0 is the main column once columns
// are shown, and section 1 shows entry 0 of the item's ColumnText.
struct TMeasureCase {
  const char* name;
  // Sets the tree and answers the item to measure (its text "abc" unless the
  // case changes it).
  std::function<TKlTreeItem*(TreeMeasureTest&, TKlTreeItem* Top)> setup;
  int section;  // -1: the main column without columns
  int width, height;
};

// The defaults: ItemIndent 17, LineHeight 17, "abc" 24 pixels wide; the main
// cell is indentation + level * 17 + check box + images + 17 div 5 * 3 + text.
TEST_F(TreeMeasureTest, MeasureCellFollowsEverySetting) {
  const std::vector<TMeasureCase> cases = {
      {"defaults start at ItemIndent", [](auto&, auto* I) { return I; }, -1, 50, 17},
      {"no buttons and no root: ItemIndent div 5",
       [](auto& T, auto* I) {
         // Without buttons the indentation falls from 17 to 17 div 5 = 3, so the width is 3 + 9 +
         // 24 = 36.
         T.tree->SetShowButtons(false);
         return I;
       },
       -1, 36, 17},
      {"root with lines",
       [](auto& T, auto* I) {
         T.tree->SetShowButtons(false);
         // Showing the root together with lines brings back the full indentation without any
         // buttons: 17 + 9 + 24 = 50. The next case turns the lines off and falls to 36 again.
         T.tree->SetShowRoot(true);
         return I;
       },
       -1, 50, 17},
      {"root lines without lines",
       [](auto& T, auto* I) {
         T.tree->SetShowButtons(false);
         T.tree->SetShowRoot(true);
         T.tree->SetShowLines(false);
         return I;
       },
       -1, 36, 17},
      {"no root buttons",
       [](auto& T, auto* I) {
         // Buttons stay on in general, but a top-level item without root buttons gets only the
         // small indentation of 3.
         T.tree->SetShowRootButtons(false);
         return I;
       },
       -1, 36, 17},
      {"level 2", [](auto& T, auto* I) { return T.Add(T.Add(I, L"b"), L"abc"); }, -1, 84, 17},
      {"check box",
       [](auto& T, auto* I) {
         // The tree's setting and the item's own must both be on before the box adds its 15
         // pixels: 50 + 15 = 65. The next case has only the first and stays at 50.
         T.tree->SetShowCheckboxes(true);
         I->SetShowCheckBox(true);
         return I;
       },
       -1, 65, 17},
      {"check boxes on, item without one",
       [](auto& T, auto* I) {
         T.tree->SetShowCheckboxes(true);
         I->SetShowCheckBox(false);
         return I;
       },
       -1, 50, 17},
      {"custom check box: radio glyph width div 6",
       [](auto& T, auto* I) {
         TBitmap* g = Create<TBitmap>();
         // A sixth of the bitmap's width counts as one box: 60 div 6 = 10 takes the place of the
         // standard 15, giving 50 + 10 = 60.
         g->SetWidth(60);
         g->SetHeight(10);
         T.tree->SetRadioButtonGlyph(g);
         g->Free();
         T.tree->SetCustomCheckboxes(true);
         T.tree->SetShowCheckboxes(true);
         I->SetShowCheckBox(true);
         return I;
       },
       -1, 60, 17},
      {"image in range",
       [](auto& T, auto* I) {
         T.tree->SetImages(T.Images(16, 1));
         I->SetImageIndex(0);
         return I;
       },
       -1, 66, 17},
      {"image with a check box: the gap",
       [](auto& T, auto* I) {
         // The sum is 50 + 15 for the box + 16 for the image + a gap of 5 = 86. The gap is absent
         // when the image stands alone, as in the case before.
         T.tree->SetImages(T.Images(16, 1));
         T.tree->SetShowCheckboxes(true);
         I->SetShowCheckBox(true);
         I->SetImageIndex(0);
         return I;
       },
       -1, 86, 17},
      {"image out of range",
       [](auto& T, auto* I) {
         T.tree->SetImages(T.Images(16, 1));
         I->SetImageIndex(5);
         return I;
       },
       -1, 50, 17},
      {"image out of range, empty images shown",
       [](auto& T, auto* I) {
         T.tree->SetImages(T.Images(16, 1));
         // The index still names no image, but its 16 pixels are now reserved, where the case
         // before reserved none.
         T.tree->SetShowEmptyImages(true);
         I->SetImageIndex(5);
         return I;
       },
       -1, 66, 17},
      {"images off",
       [](auto& T, auto* I) {
         T.tree->SetImages(T.Images(16, 1));
         T.tree->SetShowImages(false);
         I->SetImageIndex(0);
         return I;
       },
       -1, 50, 17},
      {"both images: the gap after the second",
       [](auto& T, auto* I) {
         // Here the gap appears without a check box: 50 + 16 + 10 + 5 = 81.
         T.tree->SetImages(T.Images(16, 1));
         T.tree->SetImages2(T.Images(10, 1));
         I->SetImageIndex(0);
         I->SetImageIndex2(0);
         return I;
       },
       -1, 81, 17},
      {"second image only when empty ones shown",
       [](auto& T, auto* I) {
         T.tree->SetImages(T.Images(16, 1));
         T.tree->SetImages2(T.Images(10, 1));
         // Only the second list reserves room for a missing image, so the width is 50 + 10 = 60,
         // with neither the first image's 16 nor a gap.
         T.tree->SetShowEmptyImages2(true);
         I->SetImageIndex(-2);
         I->SetImageIndex2(-2);
         return I;
       },
       -1, 60, 17},
      {"owner drawn by the mask",
       [](auto& T, auto* I) {
         // The mask text counts as owner drawn only with this setting off. The handler's 30 then
         // replaces the 40 pixels of the five characters: 17 + 9 + 30 = 56.
         T.tree->SetOwnerDrawByColumn(false);
         I->SetText(L"~~@~~");
         T.tree->OnMeasureItemPart = TMeasureItemPartEvent(&T.sink, &TSink::MeasurePart);
         return I;
       },
       -1, 56, 17},
      {"mask ignored while owner drawing goes by column",
       [](auto&, auto* I) {
         I->SetText(L"~~@~~");
         return I;
       },
       -1, 66, 17},
      {"multiline text: every line",
       [](auto&, auto* I) {
         // The widest line decides the width, 17 + 9 + 16 = 42, and the lines add up to the
         // height, 2 * 13 + 1 = 27.
         I->SetText(L"a\nbb");
         I->SetMultiline(true);
         return I;
       },
       -1, 42, 27},
      {"a single line otherwise",
       [](auto&, auto* I) {
         // Without Multiline the break is measured as a fourth character, 17 + 9 + 32 = 58, and
         // the height stays at the line height.
         I->SetText(L"a\nbb");
         return I;
       },
       -1, 58, 17},
      {"<html> without IsHTML: tags measured",
       [](auto&, auto* I) {
         // All 14 characters count, tags included: 17 + 9 + 112 = 138.
         I->SetText(L"<html><b>x</b>");
         return I;
       },
       -1, 138, 17},
      {"columns add 2",
       [](auto& T, auto* I) {
         T.AddSection(100);
         T.tree->SetShowColumns(true);
         return I;
       },
       0, 52, 17},
      {"columns with vertical lines add 4",
       [](auto& T, auto* I) {
         T.AddSection(100);
         T.tree->SetShowColumns(true);
         T.tree->SetVerticalLines(true);
         return I;
       },
       0, 54, 17},
      {"column text: inset, inflated rectangle and 2",
       [](auto& T, auto* I) {
         T.AddSection(100);
         T.AddSection(100);
         T.tree->SetShowColumns(true);
         // The first entry belongs to section 1, not to the main column. Its four characters take
         // 32 pixels, and the inflated rectangle makes that 34.
         I->ColumnText()->Add(L"wxyz");
         return I;
       },
       1, 9 + 34 + 2, 17},
      {"password column: six asterisks",
       [](auto& T, auto* I) {
         T.AddSection(100);
         T.AddSection(100)->SetPassword(true);
         T.tree->SetShowColumns(true);
         // The text has two characters but six asterisks are measured, 48 + 2 = 50, so the width
         // does not follow the length of the password.
         I->ColumnText()->Add(L"ab");
         return I;
       },
       1, 9 + 50 + 2, 17},
      {"missing column text",
       [](auto& T, auto* I) {
         T.AddSection(100);
         T.AddSection(100);
         T.tree->SetShowColumns(true);
         return I;
       },
       1, 9 + 2 + 2, 17},
  };
  for (const TMeasureCase& c : cases) {
    // The framework has already run SetUp once, so the old form is freed before a new one is made.
    // The framework's own TearDown frees the last one, and no setting leaks from one case into the
    // next.
    TearDown();
    SetUp();
    TKlTreeItem* item = c.setup(*this, Add(nullptr, L"abc"));
    TSize s = tree->MeasureCell(item, c.section);
    EXPECT_EQ(s.cx, c.width) << c.name;
    EXPECT_EQ(s.cy, c.height) << c.name;
  }
}

TEST_F(TreeMeasureTest, AnHTMLCaptionIsMeasuredWithoutItsTags) {
  TKlTreeItem* item = Add(nullptr, L"<html><b>x</b>y");
  item->SetIsHTML(true);
  // Two characters of text (the renderer adds its own small margin).
  int w = tree->MeasureCell(item, -1).cx;
  // The upper bound lies one character above the text's 16 pixels, which leaves room for the
  // margin but not for a single measured tag character.
  EXPECT_GE(w, 17 + 9 + 16);
  EXPECT_LT(w, 17 + 9 + 24);
  // Upper-case tags are no HTML caption.
  item->SetText(L"<HTML>xy");
  // IsHTML is still set here, yet all eight characters are measured as plain text: 8 * 8 = 64.
  EXPECT_EQ(tree->MeasureCell(item, -1).cx, 17 + 9 + 64);
}

TEST_F(TreeMeasureTest, RowHeightsOfTheRealTree) {
  TKlTreeItem* item = Add(nullptr, L"a\nb\nc");
  EXPECT_EQ(item->GetHeight(), tree->LineHeight()) << "a new item takes the line height";
  EXPECT_EQ(tree->MultilineCount(), 0);
  item->SetMultiline(true);
  EXPECT_EQ(tree->MultilineCount(), 1);
  // Setting Multiline recalculates the height at once: three lines of 13 and one more pixel make
  // 40.
  EXPECT_EQ(item->GetHeight(), 3 * 13 + 1);

  TKlTreeItem* html = Add(nullptr, L"<html>a<br>b<br>c<br>d");
  html->SetIsHTML(true);
  // An HTML caption counts as a multiline item even though Multiline was not set on it.
  EXPECT_EQ(tree->MultilineCount(), 2);
  int captionHeight = tree->MeasureCell(html, -1).cy;
  EXPECT_GT(captionHeight, tree->LineHeight());
  EXPECT_EQ(html->GetHeight(), captionHeight);

  // Columns shown, then their last section deleted: nothing to measure.
  tree->HeaderSections()->AddSection();
  tree->SetShowColumns(true);
  // Clearing the sections leaves ShowColumns on, which the assertion confirms. The new text then
  // makes the row measure itself over no sections at all, and its height becomes 0.
  tree->HeaderSections()->Clear();
  ASSERT_TRUE(tree->ShowColumns());
  item->SetText(L"x\ny");
  EXPECT_EQ(item->GetHeight(), 0);
}

TEST_F(TreeMeasureTest, AdjustMultilineHeightCountsTheMultilineItems) {
  TKlTreeItem* a = Add(nullptr, L"a");
  Add(nullptr, L"b")->SetMultiline(true);
  a->SetMultiline(true);
  EXPECT_EQ(tree->MultilineCount(), 2);
  // The items keep their Multiline flag while the count drops to 0. That is why turning the
  // setting on again finds both of them.
  tree->SetAdjustMultilineHeight(false);
  EXPECT_EQ(tree->MultilineCount(), 0);
  EXPECT_EQ(a->GetHeight(), tree->LineHeight()) << "an owner height again";
  tree->SetAdjustMultilineHeight(true);
  EXPECT_EQ(tree->MultilineCount(), 2);
}

TEST_F(TreeMeasureTest, AutoSizeColumnTakesTheLargerOfHeaderAndCells) {
  TKlHeaderSection* main = AddSection(20);
  TKlHeaderSection* col = AddSection(20);
  col->SetAutoSize(true);
  col->SetText(L"A very long caption indeed");
  tree->SetShowColumns(true);
  TKlTreeItem* a = Add(nullptr, L"a");
  a->ColumnText()->Add(L"xy");
  int header = tree->Header()->MeasureSectionWidth(col);
  tree->AutoSizeColumn(1);
  EXPECT_EQ(col->Width(), std::max(header, 9 + 16 + 4 + 2));

  col->SetText(L"c");
  // Sixty characters of 8 pixels are far wider than the one-letter caption, so this time the cell
  // decides: 9 + 480 + 4 = 493.
  a->ColumnText()->Put(0, std::wstring(60, L'w'));
  // A collapsed child's cell is not shown, so it does not count.
  TKlTreeItem* hidden = Add(a, L"b");
  hidden->ColumnText()->Add(std::wstring(90, L'w'));
  a->Collapse(false);
  tree->AutoSizeColumn(1);
  EXPECT_EQ(col->Width(), 9 + 480 + 4);
  // Called with false, the content width includes the collapsed child's 90 characters, 720 pixels,
  // which AutoSizeColumn has just passed over.
  EXPECT_EQ(tree->GetColumnContentWidth(1, false), 9 + 720 + 4);
  EXPECT_EQ(tree->GetColumnContentWidth(2, false), 0) << "no such section";

  main->SetWidth(33);
  tree->AutoSizeColumn(0);
  EXPECT_EQ(main->Width(), 33) << "without AutoSize nothing changes";
  tree->AutoSizeColumn(7);  // no such section: nothing
}

TEST_F(TreeMeasureTest, InsideABracketAutoSizeWaitsForItsEnd) {
  AddSection(20);
  TKlHeaderSection* a = AddSection(20);
  TKlHeaderSection* b = AddSection(20);
  a->SetAutoSize(true);
  b->SetAutoSize(true);
  a->SetText(L"");
  b->SetText(L"");
  tree->SetShowColumns(true);
  int before = a->Width();
  // While updating is on, a request for a width is only noted. Ending the bracket carries it out
  // and clears the pending state.
  tree->SetUpdating(true);
  TKlTreeItem* item = Add(nullptr, L"x");
  item->ColumnText()->Add(L"abcd");
  item->ColumnText()->Add(L"abcdefgh");
  tree->AutoSizeColumn(1);
  EXPECT_TRUE(tree->ColumnsAutoSizePending());
  EXPECT_EQ(a->Width(), before);
  tree->SetUpdating(false);
  EXPECT_FALSE(tree->ColumnsAutoSizePending());
  EXPECT_EQ(a->Width(), std::max(tree->Header()->MeasureSectionWidth(a), 9 + 32 + 4));
  // Section 2 was not named in the call above, yet it is sized as well when the bracket ends: 9 +
  // 64 + 4 = 77 unless its header is wider.
  EXPECT_EQ(b->Width(), std::max(tree->Header()->MeasureSectionWidth(b), 9 + 64 + 4));
}

TEST_F(TreeMeasureTest, TheHeaderAsksForAnAutomaticWidth) {
  AddSection(20);
  TKlHeaderSection* col = AddSection(20);
  col->SetText(L"");
  tree->SetShowColumns(true);
  Add(nullptr, L"x")->ColumnText()->Add(L"abcdefgh");
  std::vector<int>& fired = sink.fired;
  tree->OnHeaderSectionAutoSize = TColumnNotifyEvent(&sink, &TSink::AutoSize);
  // Calls the handler the tree has installed on its header, so the request runs without a mouse or
  // a window message.
  auto ask = [&] { tree->Header()->OnSectionAutoSize(tree->Header(), col); };

  // AutoResizeColumns decides who answers the request. When off, the event fires with the
  // section's index and the width stays 20; when on, the tree sets the width itself and the event
  // does not fire again.
  tree->SetAutoResizeColumns(false);
  ask();
  EXPECT_EQ(fired, std::vector<int>{1});
  EXPECT_EQ(col->Width(), 20);

  tree->SetAutoResizeColumns(true);
  ask();
  EXPECT_EQ(fired.size(), 1u);
  // The section's own AutoSize was not turned on, so a request from the header goes through where
  // AutoSizeColumn would leave the width alone.
  EXPECT_EQ(col->Width(), std::max(tree->Header()->MeasureSectionWidth(col), 9 + 64 + 4));
}

TEST_F(TreeMeasureTest, AnHTMLCaptionIsParsedWithTheTreesFontAndFollowsIt) {
  tree->HTMLRender()->SetMeasurer(nullptr);  // real fonts: the height follows the size
  TKlTreeItem* item = Add(nullptr, L"<html><b>x</b>y");
  tree->Font()->SetName("Arial");
  item->SetIsHTML(true);
  auto* data = reinterpret_cast<kl::TKlHTMLData*>(item->MainRenderData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->DefaultFont, "Arial");
  EXPECT_EQ(data->DefaultSize, tree->Font()->Size());
  bool boldX = false;
  // The caption is split into items with a style each, so the bold x is looked for by its text and
  // not at a fixed index.
  for (int i = 0; i < data->Count(); ++i)
    if (data->Item(i)->Text == L"x") boldX = data->Item(i)->FontStyle.Contains(fsBold);
  EXPECT_TRUE(boldX);
  int before = item->GetHeight();

  tree->Font()->SetSize(30);
  // The data is fetched again after the font change instead of reusing the earlier pointer,
  // because the caption is parsed anew with the new default size.
  data = reinterpret_cast<kl::TKlHTMLData*>(item->MainRenderData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->DefaultSize, 30);
  EXPECT_GT(item->GetHeight(), before);
}

}  // namespace tree_measure_test
