// The settings wrapper over the three stores and the drawing routines,
// checked pixel by pixel on memory bitmaps.
#include "ktUtils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "DibSurface.h"
#include "TreeListEnvironment.h"

using namespace kt;

namespace utils_tests {

// --- the settings wrapper ---------------------------------------------------------

AnsiString TempIniPath(const char* name) {
  char dir[MAX_PATH];
  // The returned directory ends in a backslash, so the name can be appended directly. The process
  // id keeps test runs going on side by side from sharing a file.
  GetTempPathA(MAX_PATH, dir);
  return AnsiString(dir) + name + std::to_string(GetCurrentProcessId()) + ".ini";
}

// Copies the section names into a vector that tests can compare and sort. The string list is owned
// here and freed on return.
std::vector<AnsiString> SectionsOf(TktRegIniWrapper& wrapper) {
  TOwnedPtr<TStringList> list = MakeOwned<TStringList>();
  wrapper.ReadSections(list.get());
  std::vector<AnsiString> names;
  for (int i = 0; i < list->Count(); ++i) names.push_back(list->Strings(i));
  return names;
}

// Each store kind behind the wrapper, made and removed per test.
class WrapperTest : public ::testing::TestWithParam<int> {
 protected:
  // Parameter 0 is the ini file, 1 the memory ini file and 2 the registry. Leftovers are removed
  // before the store is made, so values from an interrupted run cannot be read back.
  void SetUp() override {
    path_ = TempIniPath(GetParam() == 0 ? "ktini" : "ktmemini");
    DeleteFileA(path_.c_str());
    switch (GetParam()) {
      case 0:
        store_ = MakeOwned<TIniFile>(path_);
        break;
      case 1:
        store_ = MakeOwned<TMemIniFile>(path_);
        break;
      default:
        RegDeleteTreeA(HKEY_CURRENT_USER, kRegKey);
        store_ = MakeOwned<TRegIniFile>(kRegKey);
        break;
    }
    // The wrapper gets a plain pointer while store_ keeps the ownership.
    wrapper_.SetIniObject(store_.get());
  }
  void TearDown() override {
    // The store goes first, so it no longer uses the file or key when they are deleted. From here
    // wrapper_ still holds the old pointer and must not be called.
    store_.reset();
    DeleteFileA(path_.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, kRegKey);
  }
  bool IsRegistry() const { return GetParam() == 2; }

  // SetUp and TearDown delete this key with its whole subtree, so it must name a key that only
  // these tests use.
  static constexpr const char* kRegKey = "Software\\KeyloomTests\\TreeListWrapper";
  AnsiString path_;
  TOwnedPtr<TObject> store_;
  TktRegIniWrapper wrapper_;
};

TEST_P(WrapperTest, WritesReadBackThroughEachStore) {
  wrapper_.WriteInteger("\\Form_Tree1", "Width", 120);
  wrapper_.WriteInteger("\\Form_Tree1", "Negative", -7);
  wrapper_.WriteBool("\\Form_Tree1", "Visible", true);
  wrapper_.WriteBool("\\Form_Tree1\\Band\\Band0", "Fixed", false);
  // The default passed to each read differs from the stored value, 0 against 120 or false against
  // true, so a read that fell back to its default would fail.
  EXPECT_EQ(wrapper_.ReadInteger("\\Form_Tree1", "Width", 0), 120);
  EXPECT_EQ(wrapper_.ReadInteger("\\Form_Tree1", "Negative", 0), -7);
  EXPECT_EQ(wrapper_.ReadInteger("\\Form_Tree1", "Missing", 42), 42);
  EXPECT_TRUE(wrapper_.ReadBool("\\Form_Tree1", "Visible", false));
  EXPECT_FALSE(wrapper_.ReadBool("\\Form_Tree1\\Band\\Band0", "Fixed", true));
  EXPECT_TRUE(wrapper_.ReadBool("Nowhere", "Missing", true));

  // After the erase, Fixed reads the default true instead of the stored false. The section it was
  // nested under by name keeps its Width.
  wrapper_.EraseSection("\\Form_Tree1\\Band\\Band0");
  EXPECT_TRUE(wrapper_.ReadBool("\\Form_Tree1\\Band\\Band0", "Fixed", true));
  EXPECT_EQ(wrapper_.ReadInteger("\\Form_Tree1", "Width", 0), 120);
}

TEST_P(WrapperTest, ErasingByPrefixKeepsOtherLayoutsAndIgnoresCase) {
  for (const char* section : {"\\Form_Tree1", "\\Form_Tree1\\Band\\Band0",
                              "\\form_tree1\\Columns\\Name", "\\Form_Tree10", "Q"})
    wrapper_.WriteInteger(section, "Value", 1);
  // Taken from the store rather than written out, because the registry check needs only that the
  // list is the same before and after.
  const std::vector<AnsiString> before = SectionsOf(wrapper_);

  wrapper_.EraseSectionsWithPrefix("\\Form_Tree1");

  if (IsRegistry()) {
    // The registry keeps a layout under one key: nothing is erased by prefix.
    EXPECT_EQ(SectionsOf(wrapper_), before);
    return;
  }
  std::vector<AnsiString> after = SectionsOf(wrapper_);
  // Sorting makes the comparison independent of the order in which a store lists its sections. "Q"
  // comes before the backslash in ASCII.
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, (std::vector<AnsiString>{"Q", "\\Form_Tree10"}));
  EXPECT_EQ(wrapper_.ReadInteger("\\Form_Tree10", "Value", 0), 1);
}

// The names are indexed by the parameter, so their order must match the switch in SetUp, and a new
// parameter value needs a new name here.
std::string StoreName(const ::testing::TestParamInfo<int>& info) {
  static const char* names[] = {"IniFile", "MemIniFile", "Registry"};
  return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(Stores, WrapperTest, ::testing::Values(0, 1, 2), StoreName);

TEST(WrapperPrefixTest, SectionsBelongToAPrefixOnlyAtAPathBoundary) {
  struct Case {
    const char* section;
    const char* prefix;
    bool owned;
  };
  // A match must be followed by the end of the name or by a backslash. "\Form_Tree1" has 11
  // characters; in "\Form_Tree10" the next one is 0, so that is another layout, while "\Form_Tree"
  // is shorter than the prefix.
  const Case cases[] = {
      {"\\Form_Tree1", "\\Form_Tree1", true},
      {"\\Form_Tree1\\Band\\Band0", "\\Form_Tree1", true},
      {"\\FORM_TREE1\\Columns\\Name", "\\Form_Tree1", true},
      {"\\Form_Tree10", "\\Form_Tree1", false},
      {"\\Form_Tree", "\\Form_Tree1", false},
      {"Q", "\\Form_Tree1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSectionOfPrefix(c.section, c.prefix), c.owned) << c.section;
}

// Even a read with a default throws when there is no store, instead of returning that default.
TEST(WrapperStoreTest, AWrapperWithoutAStoreRefusesClearly) {
  TktRegIniWrapper wrapper;
  EXPECT_THROW(wrapper.WriteInteger("S", "I", 1), EInvalidOperation);
  EXPECT_THROW(wrapper.ReadBool("S", "I", true), EInvalidOperation);
  // An object that is none of the store kinds is accepted by SetIniObject here, and the error
  // comes with the first use.
  TOwnedPtr<TStringList> unrelated = MakeOwned<TStringList>();
  wrapper.SetIniObject(unrelated.get());
  EXPECT_THROW(wrapper.EraseSectionsWithPrefix("S"), EInvalidOperation);
}

// --- DrawTextInRect -------------------------------------------------------------------

constexpr COLORREF kRed = RGB(255, 0, 0);
// In the text tests each colour tells where a pixel came from: white is the text, blue its opaque
// background, red the brush, and green is surface that nothing has painted.
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stock object, so it is not deleted in TearDown, unlike the brush.
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    brush_ = CreateSolidBrush(kRed);
  }
  void TearDown() override { DeleteObject(brush_); }

  // Measures with the font the tests draw with, so expected positions follow the machine's font
  // instead of fixed numbers. The old font is selected back before the context is released.
  SIZE Extent(const char* text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
  }
  int Draw(DibSurface& s, const char* text, WORD flags, const TRect& textRect,
           const TRect& clipRect, int* height = nullptr) {
    return DrawTextInRect(s.DC(), text, static_cast<int>(strlen(text)), height, kWhite, kBlue,
                          font_, brush_, flags, textRect, clipRect);
  }
  // Columns of the row band [top, bottom) that hold a pixel of the text colour.
  static std::pair<int, int> InkColumns(DibSurface& s, int top, int bottom) {
    // Columns are scanned from left to right, so the first hit is the leftmost and last keeps
    // moving right. Only exact white counts, not blended edge pixels, and a band without ink gives
    // {-1, -1}.
    int first = -1, last = -1;
    for (int x = 0; x < s.Width(); ++x)
      for (int y = top; y < bottom; ++y)
        if (s.At(x, y) == kWhite) {
          if (first < 0) first = x;
          last = x;
        }
    return {first, last};
  }
  static bool RowHasInk(DibSurface& s, int y) {
    for (int x = 0; x < s.Width(); ++x)
      if (s.At(x, y) == kWhite) return true;
    return false;
  }

  HFONT font_ = nullptr;
  HBRUSH brush_ = nullptr;
};

TEST_F(DrawTextTest, CentredSingleLineIsWrittenOpaqueOverTheClipRectangle) {
  DibSurface s(100, 24, kGreen);
  const SIZE text = Extent("Hi");
  EXPECT_EQ(Draw(s, "Hi", 1, TRect(0, 0, 100, 20), TRect(0, 0, 100, 24)), 0);
  // Opaque output fills the whole clip rectangle with the background colour.
  EXPECT_EQ(s.At(0, 0), kBlue);
  // This pixel is below the text rectangle, which ends at row 20, but inside the clip rectangle,
  // which ends at 24. Blue here shows that the fill follows the clip rectangle.
  EXPECT_EQ(s.At(99, 23), kBlue);
  auto [first, last] = InkColumns(s, 0, 24);
  // For a text 10 pixels wide this gives 45, so the ink must lie in columns 45 to 54.
  const int left = (100 - text.cx) / 2;
  EXPECT_GE(first, left);
  EXPECT_LT(last, left + text.cx);
  EXPECT_FALSE(RowHasInk(s, text.cy + 1));
}

TEST_F(DrawTextTest, MeasuringWrappedTextGivesTheCellHeight) {
  const SIZE word = Extent("wwww");
  const SIZE two = Extent("wwww wwww");
  // If one word measures 40 and two measure 84, the width is 62, which forces each of the three
  // words onto its own line.
  const int width = (word.cx + two.cx) / 2;  // one word fits, two do not
  DibSurface s(width + 10, 60, kGreen);
  int lineHeight = 0;
  const int result = Draw(s, "wwww wwww wwww", 0x4010, TRect(0, 0, width, 20),
                          TRect(0, 0, width, 22), &lineHeight);
  EXPECT_GT(lineHeight, 0);
  // Three lines plus 2, the amount by which the clip rectangle (22) is taller than the text
  // rectangle (20). A line height of 13 would give 41.
  EXPECT_EQ(result, 2 + 3 * lineHeight);
  // Measuring draws nothing.
  EXPECT_EQ(s.At(1, 1), kGreen);
}

TEST_F(DrawTextTest, WordBreakAlwaysFormatsAndFillsWithTheBrush) {
  // Word-wrapped text goes through the formatting call even when it fits:
  // the clip rectangle takes the brush, the text is drawn transparently.
  DibSurface s(100, 24, kGreen);
  Draw(s, "Hi", ktdtWordBreak, TRect(0, 0, 100, 20), TRect(0, 0, 100, 24));
  // The same corner tells the two paths apart: red from the brush here, blue from the opaque line
  // below.
  EXPECT_EQ(s.At(99, 23), kRed);
  EXPECT_NE(InkColumns(s, 0, 24).first, -1);

  // Without it a fitting text is one opaque line.
  DibSurface plain(100, 24, kGreen);
  Draw(plain, "Hi", 0, TRect(0, 0, 100, 20), TRect(0, 0, 100, 24));
  EXPECT_EQ(plain.At(99, 23), kBlue);
}

TEST_F(DrawTextTest, ALineFeedThatFitsStaysOnOneLineWithoutEllipsisOrWrapFlags) {
  const SIZE line = Extent("Ab");
  DibSurface single(100, 3 * line.cy, kGreen);
  Draw(single, "Ab\nCd", 0, TRect(0, 0, 100, 3 * line.cy), TRect(0, 0, 100, 3 * line.cy));
  // The surface is three lines high, so a second line would have room to show. The scan starts one
  // row past the first line.
  for (int y = line.cy + 1; y < 3 * line.cy; ++y) EXPECT_FALSE(RowHasInk(single, y)) << y;
  EXPECT_EQ(single.At(99, 0), kBlue);

  // With word wrap the same text takes two lines.
  DibSurface wrapped(100, 3 * line.cy, kGreen);
  Draw(wrapped, "Ab\nCd", ktdtWordBreak, TRect(0, 0, 100, 3 * line.cy),
       TRect(0, 0, 100, 3 * line.cy));
  bool second = false;
  // One inked row is enough, since rows above and below the letters of a line may be empty.
  for (int y = line.cy; y < 2 * line.cy; ++y) second = second || RowHasInk(wrapped, y);
  EXPECT_TRUE(second);
}

TEST_F(DrawTextTest, TooWideSingleLineIsCutAtTheTextRectangle) {
  DibSurface s(100, 20, kGreen);
  Draw(s, "WWWWWWWWWWWWWWWWWWWW", 0, TRect(0, 0, 40, 20), TRect(0, 0, 100, 20));
  // Right of the text rectangle the brush; no text there.
  EXPECT_EQ(s.At(60, 10), kRed);
  // The text rectangle's right edge is exclusive, so the last column that may hold ink is 39.
  EXPECT_LT(InkColumns(s, 0, 20).second, 40);
}

TEST_F(DrawTextTest, RoutinesLeaveTheDeviceContextAsTheyFoundIt) {
  DibSurface s(60, 20, kGreen);
  HFONT before = static_cast<HFONT>(GetCurrentObject(s.DC(), OBJ_FONT));
  // Unusual colours that the drawing calls do not use, so a colour left behind by a routine cannot
  // pass for the original.
  SetTextColor(s.DC(), RGB(1, 2, 3));
  SetBkColor(s.DC(), RGB(4, 5, 6));
  SetBkMode(s.DC(), OPAQUE);
  // The flags take in plain, centred, word-wrapped, transparent and focus-rectangle output, and
  // the state is checked after each call, so a failure points at one combination.
  for (WORD flags : {WORD(0), WORD(1), WORD(ktdtWordBreak), WORD(ktdtTransparent),
                     WORD(ktdtFocusRect | ktdtFocusTextOnly | ktdtWordBreak)}) {
    Draw(s, "Text", flags, TRect(0, 0, 60, 20), TRect(0, 0, 60, 20));
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_FONT), before);
    EXPECT_EQ(GetTextColor(s.DC()), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(s.DC()), RGB(4, 5, 6));
    EXPECT_EQ(GetBkMode(s.DC()), OPAQUE);
  }
}

// --- bitmaps and brushes --------------------------------------------------------------

TEST(BitmapRoutinesTest, TransparentPixelsTakeTheBrush) {
  TOwnedPtr<TBitmap> bitmap = MakeOwned<TBitmap>();
  bitmap->SetWidth(8);
  bitmap->SetHeight(8);
  HDC bdc = bitmap->Canvas()->Handle();
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  RECT all{0, 0, 8, 8};
  FillRect(bdc, &all, magenta);
  DeleteObject(magenta);
  // Covers pixels 2 and 3 in both directions. Drawn with its corner at (4, 4), the square lands on
  // pixels 6 and 7 of the surface, the black ones checked below.
  RECT square{2, 2, 4, 4};
  FillRect(bdc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Must equal the colour of the fill above, because these are the pixels that the brush replaces.
  bitmap->SetTransparentColor(static_cast<TColor>(RGB(255, 0, 255)));

  DibSurface s(16, 16, kGreen);
  HBRUSH white = CreateSolidBrush(kWhite);
  DrawTransparentBitmap(s.DC(), white, TRect(4, 4, 12, 12), bitmap.get());
  DeleteObject(white);
  EXPECT_EQ(s.At(4, 4), kWhite);
  EXPECT_EQ(s.At(11, 11), kWhite);
  EXPECT_EQ(s.At(6, 6), RGB(0, 0, 0));
  EXPECT_EQ(s.At(7, 7), RGB(0, 0, 0));
  // The target rectangle runs from 4 up to but not including 12, so (3, 3) and (12, 12) lie just
  // outside it and keep the surface colour.
  EXPECT_EQ(s.At(3, 3), kGreen);
  EXPECT_EQ(s.At(12, 12), kGreen);
}

TEST(BitmapRoutinesTest, BitmapsGrowButNeverShrink) {
  TOwnedPtr<TBitmap> bitmap = MakeOwned<TBitmap>();
  bitmap->SetWidth(20);
  bitmap->SetHeight(5);
  // Each dimension is handled separately: the width of 20 already covers the 10 asked for and
  // stays, while the height grows from 5 to 10.
  EnsureBitmapSize(bitmap.get(), 10, 10);
  EXPECT_EQ(bitmap->Width(), 20);
  EXPECT_EQ(bitmap->Height(), 10);
  EnsureBitmapSize(bitmap.get(), 4, 4);
  EXPECT_EQ(bitmap->Width(), 20);
  EXPECT_EQ(bitmap->Height(), 10);
}

TEST(BitmapRoutinesTest, StripsFillOnlyTheRightAndBottomEdges) {
  DibSurface s(20, 20, kGreen);
  HBRUSH red = CreateSolidBrush(kRed);
  // With a thickness of 2, the rectangle from 2 to 12 gets columns 10 and 11 and rows 10 and 11.
  // Pixel (9, 9) is the last one inside, and (12, 12) is already past the exclusive edge.
  FillRightBottomStrips(s.DC(), TRect(2, 2, 12, 12), 2, red);
  DeleteObject(red);
  EXPECT_EQ(s.At(11, 2), kRed);  // right strip, full height
  EXPECT_EQ(s.At(10, 5), kRed);
  EXPECT_EQ(s.At(2, 11), kRed);   // bottom strip, full width
  EXPECT_EQ(s.At(9, 9), kGreen);  // inside
  EXPECT_EQ(s.At(12, 12), kGreen);
}

TEST(BitmapRoutinesTest, HalftoneBrushIsACheckerWithBlackAtTheOrigin) {
  ASSERT_NE(HalftoneBrush(), nullptr);
  DibSurface s(8, 8, kGreen);
  // A monochrome pattern brush takes its two colours from the context's text and background
  // colours, so both are set before the fill.
  SetTextColor(s.DC(), RGB(0, 0, 0));
  SetBkColor(s.DC(), kWhite);
  RECT all{0, 0, 8, 8};
  FillRect(s.DC(), &all, HalftoneBrush());
  // Pixels whose x and y are both even or both odd are black, which includes the origin; the
  // others are white.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(s.At(x, y), (x % 2 == y % 2) ? RGB(0, 0, 0) : kWhite) << x << "," << y;
}

TEST(BitmapRoutinesTest, NestedStartsKeepOneBrushUntilTheLastEnd) {
  HBRUSH brush = HalftoneBrush();
  // The brush already exists, so this is a nested start. It must not replace the handle, and the
  // matching finalize must not free it while the outer start is still open. Keep the two calls
  // paired, or later tests lose the shared brush.
  ktUtilsInitialize();
  EXPECT_EQ(HalftoneBrush(), brush);
  ktUtilsFinalize();
  EXPECT_EQ(HalftoneBrush(), brush);
}

TEST(BitmapRoutinesTest, NoGdiObjectIsLeftBehind) {
  // The process's GDI handles are limited: a routine that kept one object per
  // call would run out long before the end (the memory bitmap then refuses).
  TOwnedPtr<TBitmap> bitmap = MakeOwned<TBitmap>();
  bitmap->SetWidth(8);
  bitmap->SetHeight(8);
  DibSurface s(40, 40, kGreen);
  HBRUSH red = CreateSolidBrush(kRed);
  // Counted after the test has made its own bitmap, surface and brush, so a difference at the end
  // comes from the drawing routines.
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  for (int i = 0; i < 70000; ++i) {
    DrawTransparentBitmap(s.DC(), red, TRect(0, 0, 8, 8), bitmap.get());
    // Text is drawn on every eighth turn, 8750 calls in all, with no font passed. The exact
    // comparison of counts below would reveal even one object left over.
    if (i % 8 == 0)
      DrawTextInRect(s.DC(), "Text", 4, nullptr, kWhite, kBlue, nullptr, red,
                     ktdtWordBreak | ktdtFocusRect, TRect(0, 0, 40, 20), TRect(0, 0, 40, 20));
  }
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), counted);
  // Row 30 is below both target rectangles, so it must stay untouched through all the calls.
  EXPECT_EQ(s.At(20, 30), kGreen);
  EXPECT_EQ(s.At(3, 3), kRed);  // the last bitmap was still drawn
  DeleteObject(red);
}

}  // namespace utils_tests
