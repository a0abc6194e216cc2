// The currency editor: the character filter with the text it would make,
// the separators, paste, the Null and 0 of an empty text, the clamped Value,
// and the extended conversion the filter reads numbers with.
#include <limits>

#include "Clipbrd.h"
#include "FloatFormat.h"
#include "TimeCurrencyFixture.h"

using namespace time_currency_fixture;

namespace {

// Every test below except the plain conversion test at the end runs on this fixture and makes its
// editors through NewCurrency, at top 10 because no caller passes another position.
class CurrencyEditTest : public TimeCurrencyTest {
 protected:
  TkxCurrencyEdit* NewCurrency(int ATop = 10) { return NewEdit<TkxCurrencyEdit>(ATop); }
};

// Each row types a starting text, then types or pastes the input, and checks text, number and
// beeps. A key is judged by the text it would give: "1e30" plus "9" would be 1e309, above the
// largest double of about 1.8e308, so the text stays. Keys are judged one at a time: typing "55"
// after "1,000.2" takes the first 5 and refuses the second, hence one beep.
TEST_F(CurrencyEditTest, KeysAndPasteGiveTextValueAndBeeps) {
  enum Action { kType, kPaste };
  struct Case {
    const char* name;
    char decimal, thousand;
    bool useThousand;
    const char* start;  // typed first, no beep expected
    Action action;
    const char* input;
    const char* text;
    // The number the final text converts to under the row's separators, so "1,5" with a decimal
    // comma is 1.5. The lone minus row's 0 is not compared, since that text must give Null.
    double value;
    int beeps;
  } cases[] = {
      {"a third decimal is refused", '.', ',', false, "1.25", kType, "3", "1.25", 1.25, 1},
      {"two decimals are accepted", '.', ',', false, "1.2", kType, "5", "1.25", 1.25, 0},
      {"exponent notation", '.', ',', false, "", kType, "1.5e3", "1.5e3", 1500, 0},
      {"digits after the exponent are no decimals", '.', ',', false, "1.25e", kType, "12",
       "1.25e12", 1.25e12, 0},
      {"'.' becomes the decimal separator", ',', '.', false, "1", kType, ".5", "1,5", 1.5, 0},
      {"',' becomes the decimal separator", '.', ',', false, "1", kType, ",5", "1.5", 1.5, 0},
      {"the thousand separator stays itself", ',', '.', true, "1", kType, ".000", "1.000", 1000, 0},
      {"no thousand separator without the option", '.', ' ', false, "1", kType, " ", "1", 1, 1},
      {"a lone minus in an empty editor", '.', ',', false, "", kType, "-", "-", 0, 0},
      {"a letter is refused", '.', ',', false, "12", kType, "x", "12", 12, 1},
      {"a second separator is refused", '.', ',', false, "1.2", kType, ".", "1.2", 1.2, 1},
      {"beyond the largest double", '.', ',', false, "1e30", kType, "9", "1e30", 1e30, 1},
      {"paste of a number", '.', ',', false, "", kPaste, "12.5", "12.5", 12.5, 0},
      {"paste of text restores the old text", '.', ',', false, "7", kPaste, "abc", "7", 7, 0},
      {"paste with groups and the option", '.', ',', true, "", kPaste, "1,234.5", "1,234.5", 1234.5,
       0},
      {"paste with groups without the option", '.', ',', false, "7", kPaste, "1,234.5", "7", 7, 0},
      {"decimals are counted after groups", '.', ',', true, "1,000.2", kType, "55", "1,000.25",
       1000.25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the editor is created, and kept until the end of the iteration, because the
    // conversion further down reads the text with the same separators.
    ScopedLocale locale(SettingsWith("PM", "AM", c.decimal, c.thousand));
    TkxCurrencyEdit* e = NewCurrency();
    e->Properties()->SetUseThousandSeparator(c.useThousand);
    Enter(e);
    Type(e, c.start);
    // Counted after the starting text is typed, so the difference holds only the beeps caused by
    // the input.
    const int before = Beeps();
    if (c.action == kType) {
      Type(e, c.input);
    } else {
      Clipboard()->SetAsText(c.input);
      // A paste is taken or refused as a whole and without a beep, unlike a refused key: "abc"
      // over "7" leaves "7" and a count of 0.
      CtrlV(e);
    }
    EXPECT_EQ(Text(e), c.text);
    EXPECT_EQ(Beeps() - before, c.beeps);
    Variant value;
    // Converts the text directly while the editor still has the focus, so the check does not
    // depend on what leaving the editor does.
    e->PrepareEditValue(Variant(Text(e)), value, true);
    if (AnsiString(c.text) == "-")
      EXPECT_TRUE(value.IsNull());
    else
      EXPECT_DOUBLE_EQ(value.AsDouble(), c.value);
    Leave();
    e->Free();
  }
}

TEST_F(CurrencyEditTest, PasteOfTextSelectsTheRestoredText) {
  TkxCurrencyEdit* e = NewCurrency();
  Enter(e);
  Type(e, "42");
  Clipboard()->SetAsText("abc");
  CtrlV(e);
  EXPECT_EQ(Text(e), "42");
  // The selection starts at 0 and covers both characters of "42", so the next key would replace
  // the restored text.
  EXPECT_EQ(Sel(e), std::make_pair(0, 2));
}

TEST_F(CurrencyEditTest, AnEmptyTextIsNullOrZero) {
  struct Case {
    bool nullable;
    const char* nullString;
    bool isNull;
    const char* shown;
  } cases[] = {
      {true, "(none)", true, "(none)"},
      {true, "", true, ""},
      {false, "(none)", false, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ScopedLocale locale(SettingsWith("PM"));
    TkxCurrencyEdit* e = NewCurrency();
    e->Properties()->SetNullable(c.nullable);
    e->Properties()->SetNullString(c.nullString);
    e->Properties()->SetDisplayFormat("0.00");
    // A value other than empty or zero to start from, so that the Null or 0 found later must come
    // from the emptied text.
    e->SetValue(12);
    Enter(e);
    // Replaces the whole text at once without key messages; the edit value is looked at only after
    // Leave.
    SetWindowTextA(Inner(e)->Handle(), "");
    Leave();
    EXPECT_EQ(e->EditValue().IsNull(), c.isNull);
    if (!c.isNull) {
      EXPECT_EQ(e->EditValue().AsDouble(), 0.0);
    }
    // Value is a plain double and cannot show Null, so it reads 0 in all three rows; only
    // EditValue tells Null from zero.
    EXPECT_EQ(e->Value(), 0.0);
    // Without Nullable the stored 0 goes through the display format and gives "0.00"; the row's
    // "0" then serves only as the trace label.
    EXPECT_EQ(WideStringToString(e->GetDisplayText()), c.nullable ? c.shown : "0.00");
    EXPECT_EQ(WideStringToString(e->Properties()->GetDisplayText(e->EditValue(), true)),
              c.nullable ? c.shown : "0.00");
    e->Free();
  }
  // Unfocused without a value the editor shows NullString or "0".
  Owned<TkxCurrencyEditProperties> p(Create<TkxCurrencyEditProperties>(nullptr));
  p->SetNullString("n/a");
  Variant shown;
  p->PrepareDisplayValue(Null(), shown, false);
  EXPECT_EQ(VarToStr(shown), "n/a");
  // With the last argument true an empty string stays empty and is not replaced by "n/a".
  p->PrepareDisplayValue(Variant(AnsiString()), shown, true);
  EXPECT_EQ(VarToStr(shown), "");
  p->SetNullable(false);
  // NullString is still "n/a" here, but it no longer counts once Nullable is off.
  p->PrepareDisplayValue(Null(), shown, false);
  EXPECT_EQ(VarToStr(shown), "0");
}

// Limits work only when the minimum is below the maximum. With 10 and 20, a written 5 is stored as
// 10 and 25 as 20; with 0 and 0, or 20 and 10, the number is stored as written.
TEST_F(CurrencyEditTest, ValueIsClampedOnlyInsideARange) {
  struct Case {
    double minValue, maxValue, written, stored;
  } cases[] = {
      {10, 20, 5, 10}, {10, 20, 25, 20},   {10, 20, 15, 15},
      {0, 0, 5, 5},    {0, 0, -1e6, -1e6}, {20, 10, 5, 5},  // an empty range clamps nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TkxCurrencyEdit* e = NewCurrency();
    e->Properties()->SetMinValue(c.minValue);
    e->Properties()->SetMaxValue(c.maxValue);
    e->SetValue(c.written);
    // EditValue is compared as well as Value, which shows that the clamped number itself is
    // stored.
    EXPECT_EQ(e->EditValue().AsDouble(), c.stored);
    EXPECT_EQ(e->Value(), c.stored);
    e->Free();
  }
  // Typed values are checked against the range when validated; an empty
  // text has no number to check.
  struct Typed {
    const char* text;
    bool valid;
  } typed[] = {{"5", false}, {"15", true}, {"20", true}, {"20.01", false}, {"", true}};
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.text);
    TkxCurrencyEdit* e = NewCurrency();
    e->Properties()->SetMinValue(10);
    e->Properties()->SetMaxValue(20);
    Enter(e);
    Type(e, "1");
    // Puts the row's text in place of the typed "1" in one step, past the key filter, so that
    // validation alone decides.
    SetWindowTextA(Inner(e)->Handle(), t.text);
    // Validation refuses where SetValue clamps: 5 is invalid here rather than raised to 10. Both
    // bounds belong to the range, so 20 passes and 20.01 fails.
    EXPECT_EQ(e->ValidateEdit(false), t.valid);
    e->Free();
  }
  // A string edit value reads as its number, a non-number as 0.
  TkxCurrencyEdit* e = NewCurrency();
  e->SetEditValue(Variant(AnsiString("2.5")));
  EXPECT_EQ(e->Value(), 2.5);
  e->SetEditValue(Variant(AnsiString("abc")));
  EXPECT_EQ(e->Value(), 0.0);
}

TEST_F(CurrencyEditTest, TheDisplayFormatIsTheControllersCurrencyFormat) {
  TFormatSettings s = SettingsWith("PM");
  s.CurrencyString = "XYZ";
  s.CurrencyFormat = 0;
  s.CurrencyDecimals = 2;
  ScopedLocale locale(s);
  TkxCurrencyEdit* e = NewCurrency();
  EXPECT_EQ(e->Properties()->DisplayFormat(), GetFormatController()->CurrencyFormat());
  e->SetValue(1234.5);
  EXPECT_EQ(WideStringToString(e->Properties()->GetDisplayText(e->EditValue(), true)),
            FormatFloat(GetFormatController()->CurrencyFormat(), 1234.5));
  // The equality above would also hold if both sides lacked the currency string, so its presence
  // is checked separately.
  EXPECT_NE(WideStringToString(e->Properties()->GetDisplayText(e->EditValue(), true)).find("XYZ"),
            AnsiString::npos);
  Owned<TkxCurrencyEditProperties> p(Create<TkxCurrencyEditProperties>(nullptr));
  // These defaults must be read before the setters below change them.
  EXPECT_TRUE(p->ValidateOnEnter());
  EXPECT_EQ(p->DecimalPlaces(), 2);
  EXPECT_TRUE(p->Nullable());
  p->SetDecimalPlaces(4);
  p->SetNullString("-");
  p->SetUseThousandSeparator(true);
  // The 4 decimals differ from the default 2 just checked, so finding 4 in the editor's properties
  // proves the copy.
  e->Properties()->Assign(p.get());
  EXPECT_EQ(e->Properties()->DecimalPlaces(), 4);
  EXPECT_EQ(e->Properties()->NullString(), "-");
  EXPECT_TRUE(e->Properties()->UseThousandSeparator());
  TkxRegisteredClasses* registry = GetRegisteredEditProperties();
  EXPECT_EQ(registry->GetDescription(
                registry->GetIndexByClass(&TkxCurrencyEditProperties::StaticClass())),
            "CurrencyEdit|Represents an editor enabling editing currency data");
}

// A text must pass two ranges: extended reaches about 1.2e4932, so "1e4000" converts but is not
// kept as a double. At the lower end the smallest double is about 4.94e-324, so 4.9e-324 is
// dropped and 5e-324 kept, while a zero mantissa is kept whatever its exponent. 4294967297 is 2^32
// + 1 and would wrap to 1, making "1e4294967297" look like 10.
TEST(CurrencyEditConversion, ExtendedTextsAndTheDoubleRange) {
  struct Case {
    AnsiString text;
    bool extended;  // TextToFloat, extended
    bool kept;      // a number the currency editor keeps
  } cases[] = {
      {"1.7e308", true, true},
      {"1e4000", true, false},  // extended, beyond a double
      {"1e5000", false, false},
      {"1e-5000", false, false},
      {"1e-400", true, false},  // below the smallest double
      {"4.9e-324", true, false},
      {"5e-324", true, true},
      {"0e-99999", true, true},
      {"-2.5", true, true},
      {"1e" + AnsiString(40, '9'), false, false},
      // A run of exponent digits that would wrap a 32-bit counter to a small value.
      {"1e4294967297", false, false},
      {"1e-4294967297", false, false},
  };
  for (const Case& c : cases) {
    // Shortened because the row with forty nines is 42 characters long.
    SCOPED_TRACE(c.text.substr(0, 20));
    long double value = 0;
    EXPECT_EQ(TextToFloat(c.text, value), c.extended);
    double number = 0;
    EXPECT_EQ(CurrencyEditTextToNumber(c.text, number), c.kept);
  }
  long double value = 0;
  ASSERT_TRUE(TextToFloat("1e4000", value));
  // The L suffix matters: as a double literal 1e4000 would be out of range. The comparison needs a
  // long double wider than a double.
  EXPECT_EQ(value, 1e4000L);
  ASSERT_TRUE(TextToFloat("1.7e308", value));
  // Rounding the extended result back to double must give exactly the double nearest to 1.7e308.
  EXPECT_EQ(static_cast<double>(value), 1.7e308);
}

}  // namespace
