// Text cells as a host calculates and paints them without an editor: the
// text a value shows (echo, case, numeric format), the layout flags by
// alignment, the highlighted selection, the hint of a cut text and the size
// a text asks for.
#include <gtest/gtest.h>

#include <memory>

#include "DibSurface.h"
#include "EditTestEnvironment.h"
#include "kxEditDrawUtils.h"
#include "kxTextEditProperties.h"
#include "kxTextEditViewInfo.h"

namespace text_edit_view_data_tests {

// Each test sets up properties, lets them create a view data, has that calculate a value into a
// view info, and then reads the view info or counts the pixels it paints on a memory bitmap. The
// view data is replaced whenever settings change, while the view info stays until the properties
// themselves are exchanged. Text has to be handed over before the calculation, and the calculation
// has to run before painting. The background is one fixed colour, so that painted pixels can be
// told from it.
constexpr COLORREF kBack = RGB(10, 20, 30);

class TNumericTextProperties : public TkxTextEditProperties {
  KL_CLASS(TNumericTextProperties, TkxTextEditProperties)
 public:
  using TkxTextEditProperties::TkxTextEditProperties;
  // Answers true whatever the value is, so in the format test a null and a boolean take the
  // numeric path as well as 1.5.
  bool IsValueNumeric() override { return true; }
};

// A view data drawn like a combo box.
class TComboViewData : public TkxCustomTextEditViewData {
  KL_CLASS(TComboViewData, TkxCustomTextEditViewData)
 public:
  using TkxCustomTextEditViewData::TkxCustomTextEditViewData;
  // The only difference from the plain view data it is compared with, so a differing extent comes
  // from this answer.
  bool IsComboBoxStyle() override { return true; }
};

class TextEditViewDataTest : public ::testing::Test {
 protected:
  // The order matters: the unit is initialized before anything is created, the canvas wraps the
  // surface's own canvas, and Use comes last because the view data needs the style.
  void SetUp() override {
    units_ = std::make_unique<TStartupTable>(std::vector<TUnitEntry>{kxEditDrawUtilsUnit});
    units_->Initialize();
    style = Create<TkxEditStyle>(nullptr, false);
    surface = std::make_unique<DibSurface>(200, 100, kBack);
    canvas = std::make_unique<TkxCanvas>(&surface->canvas);
    Use(Create<TkxTextEditProperties>(static_cast<TPersistent*>(nullptr)));
  }
  // Undoes SetUp backwards: the view data and view info go before the properties and style they
  // were made from, the canvas before its surface, and the unit last.
  void TearDown() override {
    data.reset();
    vi.reset();
    if (props) props->Free();
    style->Free();
    canvas.reset();
    surface.reset();
    units_->Finalize();
  }
  // New properties, with a fresh view data (as a grid cell, in place) and view info.
  void Use(TkxCustomTextEditProperties* AProperties) {
    // Both objects were created through the old properties, so they go before those are freed. On
    // the first call, from SetUp, all three are still null.
    data.reset();
    vi.reset();
    if (props) props->Free();
    props = AProperties;
    NewViewData();
  }
  // A view data that sees the current settings of the properties.
  void NewViewData(bool AInplace = true) {
    // The old view data is replaced, and fields set on it, such as PaintOptions or SelStart, are
    // lost with it. Tests therefore set them after this call.
    data.reset(static_cast<TkxCustomTextEditViewData*>(props->CreateViewData(style, AInplace)));
    // The view info is created only when missing, so it survives a change of settings and is
    // filled again by the next Cell.
    if (!vi) vi.reset(static_cast<TkxCustomTextEditViewInfo*>(props->GetViewInfoClass()->Create()));
  }
  // What a grid cell does: the value's text, then the calculation.
  void Cell(const Variant& AValue, const TRect& ABounds = TRect(0, 0, 120, 20)) {
    data->EditValueToDrawValue(canvas.get(), AValue, vi.get());
    // The mouse point (-1, -1) lies outside the bounds, so the cell is calculated as one the mouse
    // is not over.
    data->Calculate(canvas.get(), ABounds, TPoint(-1, -1), 0, TShiftState(), vi.get(), false);
  }
  void Paint() {
    // Wipes the previous painting, so that CountPixels sees only the pixels of this one.
    surface->Fill(kBack);
    vi->Paint(canvas.get());
  }
  int CountPixels(COLORREF AColor) const {
    int n = 0;
    for (int y = 0; y < surface->Height(); ++y)
      for (int x = 0; x < surface->Width(); ++x) n += surface->At(x, y) == AColor;
    return n;
  }

  std::unique_ptr<TStartupTable> units_;
  // A raw pointer like props: TearDown has to call Free on it, after the view data that uses it.
  TkxEditStyle* style = nullptr;
  TkxCustomTextEditProperties* props = nullptr;
  std::unique_ptr<DibSurface> surface;
  std::unique_ptr<TkxCanvas> canvas;
  std::unique_ptr<TkxCustomTextEditViewData> data;
  std::unique_ptr<TkxCustomTextEditViewInfo> vi;
};

TEST_F(TextEditViewDataTest, TheTextOfAValueAsACellShowsIt) {
  props->SetEchoMode(eemPassword);
  NewViewData();
  Cell(Variant("secret"));
  EXPECT_EQ(vi->Text, "******");
  EXPECT_EQ(props->GetDisplayText(Variant("secret"), true), L"******");
  Paint();
  EXPECT_EQ(vi->RowCount, 1);
  EXPECT_EQ(vi->Rows[0].Length, 6) << "the drawn row holds the asterisks";
  // A second way to the text, without the edit value: three characters give three asterisks.
  data->DisplayValueToText(Variant("abc"), vi.get());
  EXPECT_EQ(vi->Text, "***") << "a display text an editor hands over";

  props->SetEchoMode(eemNormal);
  props->SetCharCase(ecUpperCase);
  NewViewData();
  Cell(Variant("mixed Case 1"));
  EXPECT_EQ(vi->Text, "MIXED CASE 1");

  Use(Create<TNumericTextProperties>(static_cast<TPersistent*>(nullptr)));
  props->SetDisplayFormat("0.00");
  NewViewData();
  Cell(Variant(1.5));
  EXPECT_EQ(vi->Text, "1.50");
  Cell(Null());
  EXPECT_EQ(vi->Text, "");
  // A boolean cannot be converted for the numeric format, and the exception passes through Cell to
  // the caller.
  EXPECT_THROW(Cell(Variant(true)), EConvertError);
  EXPECT_EQ(vi->Text, "") << "nothing of the failed value is kept";
}

TEST_F(TextEditViewDataTest, LayoutFlagsByAlignment) {
  struct TCase {
    TAlignment horz;
    TkxEditVertAlignment vert;
    unsigned options;
    // The last hex digit follows the horizontal alignment (left 0, center 1, right 2), the one
    // before it the vertical (top C, center D, bottom E). Right with center thus gives 0x2D2.
    TkxTextLayoutFlags expected;
  } cases[] = {
      {taLeftJustify, taTopJustify, 0, 0x2C0},
      {taRightJustify, taBottomJustify, 0, 0x2E2},
      {taCenter, taVCenter, 0, 0x2D1},
      {taRightJustify, taVCenter, epoShowEndEllipsis, 0x2D2 | tlfEndEllipsis},
  };
  for (const TCase& c : cases) {
    props->Alignment()->SetHorz(c.horz);
    props->Alignment()->SetVert(c.vert);
    NewViewData();
    data->PaintOptions = c.options;
    // The ellipsis flag is masked out because GetDrawTextFlags answers for the alignment alone.
    // The paint option shows up only in the TextFlags of the calculated view info, checked below.
    EXPECT_EQ(data->GetDrawTextFlags(), c.expected & ~tlfEndEllipsis) << c.horz << " " << c.vert;
    Cell(Variant("text"));
    EXPECT_EQ(vi->TextFlags, c.expected) << c.horz << " " << c.vert;
  }
}

TEST_F(TextEditViewDataTest, TheSelectionIsDrawnInItsColours) {
  // Resolved at run time, since the selection colours depend on the system's settings.
  const COLORREF highlight = ColorToRGB(clHighlight);
  const COLORREF highlightText = ColorToRGB(clHighlightText);
  struct TCase {
    int selLength;
    TColor text, background;
    bool expectHighlight;  // the system's selection colours
    // Zero means that no custom colour is checked.
    COLORREF customBackground;
  } cases[] = {
      {3, clDefault, clDefault, true, 0},
      {0, clDefault, clDefault, false, 0},
      {3, clYellow, clRed, false, RGB(255, 0, 0)},
  };
  for (const TCase& c : cases) {
    NewViewData();
    // Index 1 with length 3 selects the second to fourth of the six letters, leaving unselected
    // text on both sides.
    data->SelStart = 1;
    data->SelLength = c.selLength;
    data->TextColor = c.text;
    data->BackgroundColor = c.background;
    Cell(Variant("WWWWWW"));
    Paint();
    const int highlighted = CountPixels(highlight);
    if (c.expectHighlight) {
      // The pixel counts are low lower bounds, so the test does not depend on the exact size of
      // the font.
      EXPECT_GT(highlighted, 30) << "a background behind three letters";
      EXPECT_GT(CountPixels(highlightText), 10) << "the letters on it";
      // With clDefault given, the view info ends up with the symbolic system colours, not with
      // resolved RGB values.
      EXPECT_EQ(vi->SelTextColor, clHighlightText);
      EXPECT_EQ(vi->SelBackgroundColor, clHighlight);
    } else {
      EXPECT_EQ(highlighted, 0) << c.selLength;
    }
    if (c.customBackground) {
      EXPECT_GT(CountPixels(c.customBackground), 30);
      EXPECT_GT(CountPixels(RGB(255, 255, 0)), 10);
    }
  }
}

TEST_F(TextEditViewDataTest, HintsForTextsThatAreNotShownWhole) {
  const char* longText =
      "a text far too long for the narrow cell it is drawn in, as it goes on and on with "
      "many more words than four rows of the cell can hold";
  struct TCase {
    const char* name;
    const char* text;
    TRect bounds;
    unsigned options;
    // Zero sets no limit: the same long text in the same bounds needs no hint with 0, but needs
    // one with 2.
    int rowLimit;
    TPoint point;
    // An empty rectangle sets no limit. The 30 pixel wide one makes "short text" count as cut
    // although it fits its 120 pixel cell.
    TRect limit;
    bool hint;
    bool multiLine;
  } cases[] = {
      {"fits", "short", TRect(0, 0, 120, 20), 0, 0, TPoint(10, 10), TRect(), false, false},
      {"cut at the right edge", longText, TRect(0, 0, 120, 20), 0, 0, TPoint(10, 10), TRect(), true,
       false},
      {"outside the text", longText, TRect(0, 0, 120, 20), 0, 0, TPoint(150, 10), TRect(), false,
       false},
      {"fits the cell, but the host shows less of it", "short text", TRect(0, 0, 120, 20), 0, 0,
       TPoint(5, 10), TRect(0, 0, 30, 20), true, false},
      {"wrapped within the rows", longText, TRect(0, 0, 120, 400), epoAutoHeight, 0, TPoint(10, 10),
       TRect(), false, true},
      {"below the row limit", longText, TRect(0, 0, 120, 400), epoAutoHeight, 2, TPoint(10, 10),
       TRect(), true, true},
  };
  for (const TCase& c : cases) {
    NewViewData();
    data->PaintOptions = c.options;
    data->RowLimit = c.rowLimit;
    Cell(Variant(c.text), c.bounds);
    // With no offset, the point and the answered rectangle are in the cell's own coordinates.
    vi->PaintOffset = TPoint(0, 0);
    bool multiLine = false;
    // A leftover value shows that the text is emptied when there is no hint.
    AnsiString text = "stale";
    TRect textRect;
    EXPECT_EQ(vi->GetHintInfo(canvas.get(), c.point, multiLine, text, textRect, c.limit), c.hint)
        << c.name;
    EXPECT_EQ(text, c.hint ? AnsiString(c.text) : AnsiString()) << c.name;
    if (c.hint) {
      EXPECT_EQ(multiLine, c.multiLine) << c.name;
      EXPECT_EQ(textRect, vi->TextRect) << c.name;
    }
  }
  // Painted elsewhere: the point and the answered rectangle follow the offset.
  NewViewData();
  Cell(Variant(longText));
  // The cell now covers x from 300 and y from 40. The point (10, 10) misses it, while (310, 50)
  // less the offset is (10, 10) again, where the cut text gives a hint.
  vi->PaintOffset = TPoint(300, 40);
  bool multiLine = false;
  AnsiString text;
  TRect textRect;
  EXPECT_FALSE(vi->GetHintInfo(canvas.get(), TPoint(10, 10), multiLine, text, textRect, TRect()));
  EXPECT_TRUE(vi->GetHintInfo(canvas.get(), TPoint(310, 50), multiLine, text, textRect, TRect()));
  TRect expected = vi->TextRect;
  OffsetRect(expected.Ptr(), 300, 40);
  EXPECT_EQ(textRect, expected);
}

TEST_F(TextEditViewDataTest, ThePasswordIsMeasuredAsItsAsterisks) {
  // Returns the width a standalone editor asks for with the given echo mode and text.
  auto width = [&](TkxEditEchoMode AMode, const char* AText) {
    props->SetEchoMode(AMode);
    NewViewData(false);
    TSize size;
    TkxEditSizeProperties request;
    // No width is requested, so the answer follows the text.
    request.Width = -1;
    data->GetEditSize(canvas.get(), Variant(AText), request, size);
    return size.cx;
  };
  const int password = width(eemPassword, "iiiiiiiiii");
  EXPECT_EQ(password, width(eemNormal, "**********"));
  // The letter i and the asterisk differ in width, so equal widths here would mean that the plain
  // password had been measured.
  EXPECT_NE(password, width(eemNormal, "iiiiiiiiii"));
  EXPECT_LT(width(eemNormal, "ab"), width(eemNormal, "abcdefghijkl"));
}

TEST_F(TextEditViewDataTest, AThemedStandaloneComboBoxFrameIsOnePixelWiderOnTheRight) {
  struct TCase {
    bool inplace, native;
    int extra;
  } cases[] = {{false, true, 1}, {false, false, 0}, {true, true, 0}};
  for (const TCase& c : cases) {
    // Created directly, because the properties would create their own view data class instead of
    // the combo one.
    std::unique_ptr<TComboViewData> combo(Create<TComboViewData>(props, style, c.inplace));
    std::unique_ptr<TkxCustomTextEditViewData> plain(
        Create<TkxCustomTextEditViewData>(props, style, c.inplace));
    // Set by hand, so the result does not depend on whether the machine runs with themes.
    combo->NativeStyle = plain->NativeStyle = c.native;
    TRect comboExtent, plainExtent;
    combo->GetClientExtent(vi.get(), comboExtent);
    plain->GetClientExtent(vi.get(), plainExtent);
    EXPECT_EQ(comboExtent.Right, plainExtent.Right + c.extra) << c.inplace << c.native;
    EXPECT_EQ(comboExtent.Left, plainExtent.Left);
  }
}

TEST_F(TextEditViewDataTest, TheViewInfoMovesItsLaidOutRows) {
  Cell(Variant("moved"));
  Paint();
  // An assertion that stops the test, since Rows[0] is read next.
  ASSERT_TRUE(vi->RowsPrepared);
  // Copies are taken first, because OffsetRects changes the view info itself.
  const TRect textRect = vi->TextRect;
  const int left = vi->Rows[0].Left, top = vi->Rows[0].Top;
  vi->OffsetRects(7, 3);
  EXPECT_EQ(vi->TextRect.Left, textRect.Left + 7);
  EXPECT_EQ(vi->Rows[0].Left, left + 7);
  EXPECT_EQ(vi->Rows[0].Top, top + 3);
  // Still the one layout made for painting: the rows were shifted, not laid out anew.
  EXPECT_EQ(vi->LayoutCount, 1);
  Paint();
  EXPECT_EQ(vi->LayoutCount, 1) << "painting again uses the rows laid out";
}

}  // namespace text_edit_view_data_tests
