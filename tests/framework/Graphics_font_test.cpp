/*
 * These tests cover the drawing objects and colours: conversion between colour names, numbers and
 * RGB, and how fonts, pens and brushes turn their values into platform handles and read them back
 * from handles they take over. Checks mostly go through the platform's own records, such as
 * LOGFONTA, rather than trusting the getters alone. They also fix when OnChange fires, how a font
 * is copied between resolutions, and which of its values are stored in a stream.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Filer.h"
#include "Graphics.h"
#include "GraphicsSurface.h"

namespace {

// Counts the OnChange calls of a drawing object.
class ChangeCounter : public TObject {
 public:
  void Changed(TObject*) { ++count; }
  int count = 0;
};

// Reads the values back from the platform handle. It uses EXPECT because ASSERT returns without a
// value and so cannot stand in a function that returns one.
LOGFONTA LogFontOf(HFONT f) {
  LOGFONTA lf{};
  EXPECT_EQ(GetObjectA(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
  return lf;
}

TEST(Colors, ValuesOfTheSpecialAndSystemColours) {
  EXPECT_EQ(clNone, 536870911);
  EXPECT_EQ(clDefault, 0x20000000);
  // A system colour is the top bit plus the platform's colour index, so COLOR_INFOTEXT, 23,
  // becomes 0x80000017.
  EXPECT_EQ(static_cast<uint32_t>(clWindowFrame), 0x80000006u);
  EXPECT_EQ(static_cast<uint32_t>(clInfoText), 0x80000017u);
  EXPECT_EQ(static_cast<uint32_t>(clInfoBk), 0x80000018u);
  EXPECT_EQ(clMaroon, 0x000080);
  EXPECT_EQ(clNavy, 0x800000);
  // Red is in the lowest byte and blue in the third, the order of a COLORREF and the reverse of
  // the usual web notation.
  EXPECT_EQ(clRed, 0x0000FF);
  EXPECT_EQ(clBlue, 0xFF0000);
  // Five 4-byte numbers, eight single bytes and a 32-byte face name make 60. The round-trip test
  // below compares this record byte by byte.
  EXPECT_EQ(sizeof(LOGFONTA), 60u);
}

TEST(Colors, ColorToRGBReadsTheSystemColours) {
  EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(ColorToRGB(clInfoBk), static_cast<TColor>(GetSysColor(COLOR_INFOBK)));
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
}

// Names are read without regard to case and written in their fixed spelling. A number that matches
// a named colour comes back as the name, so "255" becomes clRed; any other comes back as $ and
// eight hex digits.
TEST(Colors, StringToColorAndBack) {
  struct Case {
    const char* text;
    TColor color;
    const char* back;
  } cases[] = {
      {"clwindow", clWindow, "clWindow"},
      {"clRed", clRed, "clRed"},
      {"CLBTNFACE", clBtnFace, "clBtnFace"},
      {"clNone", clNone, "clNone"},
      {"clDefault", clDefault, "clDefault"},
      {"$00E2E2E2", 14869218, "$00E2E2E2"},
      {"255", clRed, "clRed"},
      {"$00000001", 1, "$00000001"},
      {"-2147483621", static_cast<TColor>(0x8000001B), "$8000001B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
    EXPECT_EQ(ColorToString(c.color), c.back) << c.text;
  }
  TColor c = 0;
  EXPECT_FALSE(IdentToColor("red", c));
  EXPECT_FALSE(IdentToColor("ClRedd", c));
  EXPECT_THROW(StringToColor("red"), EConvertError);
  EXPECT_THROW(StringToColor(""), EConvertError);
}

class NameCollector : public TObject {
 public:
  void Add(const AnsiString& s) { names += s + ","; }
  std::string names;
};

TEST(Colors, GetColorValuesListsEveryName) {
  NameCollector n;
  GetColorValues(TEvent<void(const AnsiString&)>(&n, &NameCollector::Add));
  EXPECT_EQ(n.names.substr(0, 24), "clBlack,clMaroon,clGreen");
  // The collector ends each name with a comma, so the commas on both sides make this match a whole
  // name.
  EXPECT_NE(n.names.find(",clInfoBk,"), std::string::npos);
}

TEST(Font, DefaultsAreEightPointOnTheScreenResolution) {
  TFont f;
  EXPECT_EQ(f.Name(), "MS Sans Serif");
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.PixelsPerInch(), ScreenPixelsPerInch());
  // A negative height means character height without internal leading. At 96 pixels per inch, 8
  // points give 8 * 96 / 72 = 10.67, rounded to -11.
  EXPECT_EQ(f.Height(), -MulDiv(8, ScreenPixelsPerInch(), 72));
  EXPECT_EQ(f.Color(), clWindowText);
  EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
  EXPECT_TRUE(f.Style().Empty());
}

TEST(Font, ValuesBecomeLogicalFontFields) {
  TFont f;
  // Fixing the resolution makes the numbers below independent of the screen: 12 points give 12 *
  // 96 / 72 = 16, so the height is -16.
  f.SetPixelsPerInch(96);
  f.SetName("Arial");
  f.SetSize(12);
  f.SetStyle({fsBold, fsUnderline});
  f.SetCharset(GB2312_CHARSET);
  f.SetPitch(fpFixed);
  LOGFONTA lf = LogFontOf(f.Handle());
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  EXPECT_EQ(lf.lfHeight, -16);
  EXPECT_EQ(f.Height(), -16);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 0);
  EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);
  // The low bits hold the pitch and the high ones the font family, which is masked out.
  EXPECT_EQ(lf.lfPitchAndFamily & 0x0F, FIXED_PITCH);

  f.SetHeight(20);  // a cell height
  f.SetStyle({fsItalic, fsStrikeOut});
  lf = LogFontOf(f.Handle());
  EXPECT_EQ(lf.lfHeight, 20);
  // The size has the opposite sign of the height: a cell height of 20 gives -(20 * 72 / 96) = -15.
  // Only a negative height gives a positive point size.
  EXPECT_EQ(f.Size(), -15);
  // Setting a style replaces the whole set, so bold is gone and the weight is normal again.
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfStrikeOut, 1);
}

TEST(Font, HandleRoundTripThroughTheLogicalFont) {
  // Zeroing the record also clears the bytes behind the face name, which the memcmp below
  // includes.
  LOGFONTA in{};
  in.lfHeight = -13;
  in.lfWeight = FW_BOLD;
  in.lfItalic = 1;
  in.lfCharSet = CHINESEBIG5_CHARSET;
  in.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::strcpy(in.lfFaceName, "Tahoma");
  TFont f;
  ChangeCounter changes;
  f.OnChange = TNotifyEvent(&changes, &ChangeCounter::Changed);
  HFONT h = CreateFontIndirectA(&in);
  f.SetHandle(h);
  // Several values change at once when the handle is taken over, yet only one notice is sent.
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(f.Handle(), h);  // taken over, not copied
  EXPECT_EQ(f.Name(), "Tahoma");
  EXPECT_EQ(f.Height(), -13);
  EXPECT_EQ(f.Style(), TFontStyles({fsBold, fsItalic}));
  EXPECT_EQ(f.Charset(), CHINESEBIG5_CHARSET);
  EXPECT_EQ(f.Pitch(), fpVariable);

  LOGFONTA out = LogFontOf(f.Handle());
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);

  // A second font from the first one's record gets the same values.
  TFont g;
  // The new handle passes to g, so the test does not delete it.
  g.SetHandle(CreateFontIndirectA(&out));
  EXPECT_EQ(g.Name(), "Tahoma");
  EXPECT_EQ(g.Height(), -13);

  // A change after the take-over makes a new handle of the new values.
  f.SetSize(20);
  EXPECT_NE(f.Handle(), h);
  EXPECT_STREQ(LogFontOf(f.Handle()).lfFaceName, "Tahoma");
}

TEST(Font, OneOnChangePerAssignment) {
  TFont f, other;
  ChangeCounter changes;
  f.OnChange = TNotifyEvent(&changes, &ChangeCounter::Changed);
  // The steps run in order on the same font. The "same" steps expect no notice because the step
  // before them has already set that value, so the order must be kept.
  struct Step {
    const char* what;
    void (*apply)(TFont&);
    int expected;
  } steps[] = {
      {"name", [](TFont& x) { x.SetName("Arial"); }, 1},
      {"same name", [](TFont& x) { x.SetName("Arial"); }, 0},
      {"size", [](TFont& x) { x.SetSize(10); }, 1},
      {"same size", [](TFont& x) { x.SetSize(10); }, 0},
      {"height", [](TFont& x) { x.SetHeight(-20); }, 1},
      {"style", [](TFont& x) { x.SetStyle({fsBold}); }, 1},
      {"colour", [](TFont& x) { x.SetColor(clRed); }, 1},
      {"charset", [](TFont& x) { x.SetCharset(ARABIC_CHARSET); }, 1},
      {"pitch", [](TFont& x) { x.SetPitch(fpFixed); }, 1},
  };
  for (const Step& s : steps) {
    changes.count = 0;
    s.apply(f);
    EXPECT_EQ(changes.count, s.expected) << s.what;
  }
  changes.count = 0;
  f.Assign(&other);  // many values differ: still one notice
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(f.Name(), other.Name());
  EXPECT_EQ(f.Color(), other.Color());
  EXPECT_EQ(f.Height(), other.Height());
  changes.count = 0;
  f.Assign(&other);
  // After the first Assign the fonts are equal, and copying equal values sends no notice.
  EXPECT_EQ(changes.count, 0);
  TPen pen;
  EXPECT_THROW(f.Assign(&pen), EConvertError);
}

TEST(Font, AssignAcrossResolutionsKeepsThePointSize) {
  TFont a, b;
  a.SetPixelsPerInch(96);
  b.SetPixelsPerInch(120);
  a.SetSize(10);
  b.Assign(&a);
  EXPECT_EQ(b.Size(), 10);
  // At 96 pixels per inch 10 points are 13 pixels high, at 120 they are 17. Copying the height of
  // -13 unchanged would leave b at only about 8 points.
  EXPECT_EQ(b.Height(), -MulDiv(10, 120, 72));
}

TEST(Font, TextWidthAgreesWithThePlatformMeasure) {
  DibSurface s;
  s.canvas.Font()->SetName("Arial");
  s.canvas.Font()->SetSize(10);
  // The font is set before the handle is asked for: the first direct platform measurement comes
  // before any canvas one, so the context must already have Arial selected.
  HDC dc = s.canvas.Handle();
  for (const char* text : {"Qq", "Wg", "0", "Keyloom", ""}) {
    SIZE sz{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &sz);
    EXPECT_EQ(s.canvas.TextWidth(text), sz.cx) << text;
    EXPECT_EQ(s.canvas.TextHeight(text), sz.cy) << text;
  }
  EXPECT_GT(s.canvas.TextWidth("WWWW"), s.canvas.TextWidth("W"));
  int before = s.canvas.TextWidth("Keyloom");
  s.canvas.Font()->SetSize(20);
  // The new size has to reach the context at the next measurement, although the canvas has already
  // measured with the old font.
  EXPECT_GT(s.canvas.TextWidth("Keyloom"), before);
}

TEST(Font, DefaultCharsetResolvesToTheSystemsOne) {
  CHARSETINFO info{};
  // With TCI_SRCCODEPAGE the first argument is the code page number itself, passed in the place of
  // a pointer, hence the double cast.
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(GetACP())),
                                   &info, TCI_SRCCODEPAGE));
  EXPECT_EQ(ResolvedCharset(DEFAULT_CHARSET), info.ciCharset);
  EXPECT_EQ(ResolvedCharset(ARABIC_CHARSET), ARABIC_CHARSET);
}

// A component that holds a font as a published property.
class TFontHolder : public TComponent {
  KL_CLASS_META(TFontHolder, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  using TComponent::TComponent;
  TFont* Font() const { return font_.get(); }
  // Copies the values into the holder's own font. The caller keeps its font, and the pointer that
  // Font() returns stays the same.
  void SetFont(TFont* Value) { font_->Assign(Value); }

 private:
  std::unique_ptr<TFont> font_ = std::make_unique<TFont>();
};

// The table is built on the first call and shared afterwards. Reading and writing go through the
// getter and setter named here, so a read value ends up in Assign or in the font itself.
const TPropTable& TFontHolder::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TFontHolder::Font, &TFontHolder::SetFont>("Font"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// A font held by a property is stored as dotted properties and read back
// whole; Size mirrors Height and is not stored, Pitch only when not default.
TEST(Font, StoredAsNestedPropertiesOfItsHolder) {
  TFontHolder source(nullptr);
  TFont* font = source.Font();
  font->SetName("Arial");
  font->SetHeight(-21);
  font->SetColor(clMaroon);
  font->SetStyle({fsBold, fsUnderline});
  font->SetCharset(RUSSIAN_CHARSET);
  TMemoryStream stream;
  WriteComponentToStream(&stream, &source);
  // The length is given explicitly because the stream is binary and may contain zero bytes, at
  // which a plain C string would end.
  const std::string bytes(static_cast<const char*>(stream.Memory()),
                          static_cast<size_t>(stream.Size()));
  for (const char* name : {"Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Style"})
    EXPECT_NE(bytes.find(name), std::string::npos) << name;
  for (const char* name : {"Font.Size", "Font.Pitch"})
    EXPECT_EQ(bytes.find(name), std::string::npos) << name;

  TFontHolder target(nullptr);
  target.Font()->SetPitch(fpFixed);  // the stream has no Pitch: the reader leaves it
  // Writing leaves the position at the end of the stream, so it must go back to the start before
  // reading.
  stream.SetPosition(0);
  ReadComponentFromStream(&stream, &target);
  const TFont* read = target.Font();
  EXPECT_EQ(read->Name(), "Arial");
  EXPECT_EQ(read->Height(), -21);
  EXPECT_EQ(read->Color(), clMaroon);
  EXPECT_EQ(read->Style(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(read->Charset(), RUSSIAN_CHARSET);
  EXPECT_EQ(read->Pitch(), fpFixed);
}

TEST(PenAndBrush, HandlesCarryTheValues) {
  TPen pen;
  pen.SetColor(clRed);
  pen.SetWidth(3);
  pen.SetStyle(psDash);
  LOGPEN lp{};
  ASSERT_EQ(GetObjectA(pen.Handle(), sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnColor, RGB(255, 0, 0));
  // LOGPEN stores the width as a point, of which the platform uses only x.
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));

  TPen other;
  other.SetHandle(CreatePen(PS_DOT, 1, RGB(0, 0, 255)));
  // The pen learns its style and colour from the handle it takes over.
  EXPECT_EQ(other.Style(), psDot);
  EXPECT_EQ(other.Color(), clBlue);

  TBrush brush;
  brush.SetStyle(bsClear);
  brush.SetColor(clRed);  // a colour makes a clear brush solid
  EXPECT_EQ(brush.Style(), bsSolid);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectA(brush.Handle(), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(lb.lbColor, RGB(255, 0, 0));
  brush.SetStyle(bsCross);
  ASSERT_EQ(GetObjectA(brush.Handle(), sizeof lb, &lb), static_cast<int>(sizeof lb));
  // The platform has one style for all hatched brushes and keeps the pattern in a separate field,
  // so bsCross has to set both.
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));

  TBrush adopted;
  adopted.SetHandle(CreateHatchBrush(HS_VERTICAL, RGB(0, 255, 0)));
  EXPECT_EQ(adopted.Style(), bsVertical);
  EXPECT_EQ(adopted.Color(), clLime);
}

TEST(PenAndBrush, OnePenChangePerValueAndModeKeepsTheHandle) {
  TPen pen;
  ChangeCounter changes;
  pen.OnChange = TNotifyEvent(&changes, &ChangeCounter::Changed);
  HPEN h = pen.Handle();
  pen.SetMode(pmNotXor);
  EXPECT_EQ(changes.count, 1);
  // The drawing mode is a setting of the device context, not of the platform pen, so a change
  // sends a notice but needs no new handle.
  EXPECT_EQ(pen.Handle(), h);
  pen.SetColor(clBlack);  // unchanged
  EXPECT_EQ(changes.count, 1);
  pen.SetWidth(2);
  EXPECT_EQ(changes.count, 2);
}

TEST(PenAndBrush, NotXorPenDrawnTwiceRestores) {
  DibSurface s;
  s.canvas.Pen()->SetMode(pmNotXor);
  s.canvas.Pen()->SetColor(clBlack);
  s.canvas.MoveTo(0, 1);
  s.canvas.LineTo(10, 1);
  // The mode computes NOT (pen XOR destination). With a black pen, white gives NOT (0 XOR 255) =
  // 0, black; drawn again it gives NOT (0 XOR 0) = 255, white.
  EXPECT_EQ(s.At(5, 1), RGB(0, 0, 0));
  // The first line left the position at (10, 1), so it must go back to the start to cover the same
  // pixels.
  s.canvas.MoveTo(0, 1);
  s.canvas.LineTo(10, 1);
  EXPECT_EQ(s.At(5, 1), RGB(255, 255, 255));
}

}  // namespace
