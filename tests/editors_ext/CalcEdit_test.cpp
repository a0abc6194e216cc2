// The calculator editor: the number grammar its filter rests on, typing and
// paste with the text each step leaves, Precision with and without a
// provider, the Null value, the popup calculator's error turned into 0, and
// random typed and pasted input: a typed character either is refused or
// leaves a number (or an empty text or a lone minus).
#include <algorithm>
#include <random>

#include "Clipbrd.h"
#include "FloatFormat.h"
#include "TimeCurrencyFixture.h"
#include "kxCalcEdit.h"
#include "kxEditDataBinding.h"

using namespace time_currency_fixture;

namespace {

// The calculator editor's registration, after the units the fixture starts.
class CalcEditUnit : public ::testing::Environment {
 public:
  // Runs from a test's SetUp, when the environments' own SetUp calls are already over, so it
  // initializes the units itself. The static flag makes later calls return at once. GoogleTest
  // owns the registered object and tears environments down in reverse order of registration, so
  // these units are finalized before those of environments registered earlier.
  static void Ensure() {
    static bool started = false;
    if (started) return;
    started = true;
    auto* env = new CalcEditUnit;
    env->units_.Initialize();
    ::testing::AddGlobalTestEnvironment(env);
  }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{kxCalcEditUnit}};
};

class CalcEditTest : public TimeCurrencyTest {
 protected:
  void SetUp() override {
    TimeCurrencyTest::SetUp();
    CalcEditUnit::Ensure();
  }
  // An entered editor with an empty text.
  TkxCalcEdit* NewCalcEdit() {
    TkxCalcEdit* e = NewEdit<TkxCalcEdit>();
    // A new editor shows "0"; Null empties the text before the editor is entered, so typed
    // characters do not land next to that zero.
    e->SetEditValue(Null());
    Enter(e);
    return e;
  }
  // Opening is asked again while it has not happened: a popup can close at
  // once when the focus moves under a loaded machine.
  void OpenPopup(TkxCalcEdit* AEdit) {
    ASSERT_TRUE(PumpUntil(
        [AEdit] {
          if (!AEdit->DroppedDown()) AEdit->SetDroppedDown(true);
          return AEdit->DroppedDown();
        },
        30000));
  }
  // The clipboard can be held for a moment by the last paste's reader: it is
  // asked again until it is free (the deadline only ends a failing test).
  static bool SetClipboardText(const AnsiString& AText) {
    // 3000 attempts with a 10 ms pause make a limit of about 30 seconds, the same as the popup
    // waits.
    for (int attempt = 0; attempt < 3000; ++attempt) {
      try {
        Clipboard()->SetAsText(AText);
        return true;
      } catch (const Exception&) {
        Sleep(10);
      }
    }
    return false;
  }
};

class TPrecisionProvider : public TkxCustomEditDefaultValuesProvider {
  KL_CLASS(TPrecisionProvider, TkxCustomEditDefaultValuesProvider)
 public:
  using TkxCustomEditDefaultValuesProvider::TkxCustomEditDefaultValuesProvider;
  // Differs from the built-in default of 15, so a test can tell which of the two is in use.
  int DefaultPrecision() override { return 4; }
};

// A number needs a digit or a separator in its mantissa: "." reads as 0, while "E5" and "+" fail.
// An exponent without digits counts as none, so "1E-" is 1. Values outside the double range fail
// at both ends (1E309, 1e-400), but "0e-9999" passes because its value is zero. Spaces around the
// number are accepted, a tab is not.
TEST(CalcEditNumberText, GrammarAndRange) {
  struct Case {
    const char* text;
    bool valid;
    long double value;
  } cases[] = {
      {".", true, 0},
      {"1E", true, 1},
      {"1E-", true, 1},
      {" 5 ", true, 5},
      {"-2.5e1", true, -25},
      {"+7", true, 7},
      {"1.7e308", true, 1.7e308L},
      {"5e-324", true, 5e-324L},
      {"0e-9999", true, 0},
      {"+", false, 0},
      {"E5", false, 0},
      {"5-", false, 0},
      {"1E309", false, 0},
      {"1.8e308", false, 0},
      {"1e-400", false, 0},
      {"\t5", false, 0},
      {"", false, 0},
      {"1.2.3", false, 0},
      {"1,5", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at 99, a value no case expects, so the refused cases also prove that the function
    // sets its output to 0 on failure.
    long double value = 99;
    EXPECT_EQ(IsValidNumberText(c.text, value), c.valid);
    EXPECT_EQ(value, c.value);
  }
}

// The text is checked after each character, so unfinished numbers must pass: "1E-" is accepted on
// the way to "1E-5". A refused character leaves the text alone and beeps once, which is why "x "
// after "12" gives two beeps. "1E30" refuses "9" because "1E309" is out of range.
TEST_F(CalcEditTest, TypingKeepsTheTextANumber) {
  struct Case {
    const char* name;
    char decimal;
    bool beepOnError;
    const char* start;  // typed first, accepted
    const char* input;
    const char* text;
    int beeps;
  } cases[] = {
      {"an exponent step by step", '.', true, "", "1E5", "1E5", 0},
      {"an exponent with no digits yet", '.', true, "1", "E-", "1E-", 0},
      {"E into an empty text", '.', true, "", "E", "", 1},
      {"a lone minus", '.', true, "", "-", "-", 0},
      {"a minus after a digit", '.', true, "5", "-", "5", 1},
      {"above 1.7e308", '.', true, "1E30", "9", "1E30", 1},
      {"'.' becomes the separator", ',', true, "1", ".5", "1,5", 0},
      {"',' becomes the separator", '.', true, "1", ",5", "1.5", 0},
      {"a second separator", '.', true, "1.5", ".", "1.5", 1},
      {"letters and blanks", '.', true, "12", "x ", "12", 2},
      {"no beep without BeepOnError", '.', false, "", "Ex", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The thousand separator takes the other character, so the two never coincide. The locale is
    // put in place before the editor is created and lasts until the end of the case.
    ScopedLocale locale(SettingsWith("PM", "AM", c.decimal, c.decimal == ',' ? '.' : ','));
    TkxCalcEdit* e = NewCalcEdit();
    e->Properties()->SetBeepOnError(c.beepOnError);
    Type(e, c.start);
    ASSERT_EQ(Text(e), c.start);
    // Beeps are counted from here, so those of earlier cases do not matter.
    const int before = Beeps();
    Type(e, c.input);
    EXPECT_EQ(Text(e), c.text);
    EXPECT_EQ(Beeps() - before, c.beeps);
    Leave();
    e->Free();
  }
}

TEST_F(CalcEditTest, TypingOverASelectionChecksTheTextWithoutIt) {
  TkxCalcEdit* e = NewCalcEdit();
  Type(e, "12");
  // With both digits selected the check must look at "-" alone. Checked against the old text,
  // "12-" would be refused, as a minus after a digit is.
  Select(e, 0, 2);
  Type(e, "-");  // replaces everything: a lone minus
  EXPECT_EQ(Text(e), "-");
  Type(e, "3");
  // Selects the "3" of "-3". The refused key must also leave the selected text in place, not
  // delete it first.
  Select(e, 1, 1);
  Type(e, "E");  // "-E" does not convert
  EXPECT_EQ(Text(e), "-3");
}

// Typing "1E5" leaves "1E5" in the text, but pasting it gives "100000": a paste is converted to a
// number and shown again in the calculator's format.
TEST_F(CalcEditTest, PasteGoesThroughTheCalculator) {
  struct Case {
    const char* clip;
    const char* text;
  } cases[] = {
      {"1E5", "100000"},
      {"2.5", "2.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    TkxCalcEdit* e = NewCalcEdit();
    ASSERT_TRUE(SetClipboardText(c.clip));
    CtrlV(e);
    EXPECT_EQ(Text(e), c.text);
    Leave();
    e->Free();
  }
}

TEST_F(CalcEditTest, PrecisionIsCappedAndFallsBackToTheProvider) {
  TkxCalcEdit* e = NewEdit<TkxCalcEdit>();
  TkxCalcEditProperties* p = e->Properties();
  EXPECT_EQ(p->Precision(), 15);
  EXPECT_FALSE(p->IsPrecisionStored());

  // No precision is assigned yet, so the provider's 4 replaces the default 15 and 1/3 is shown as
  // "0.3333".
  auto* provider = Create<TPrecisionProvider>(static_cast<TPersistent*>(nullptr));
  p->SetDefaultValuesProvider(provider);
  EXPECT_EQ(p->Precision(), 4);
  e->SetValue(1.0L / 3);
  EXPECT_EQ(Text(e), "0.3333");

  // An assigned value wins over the provider's 4 and is limited to 15. The limited value is also
  // what the calculator gets.
  p->SetPrecision(20);
  EXPECT_TRUE(p->IsPrecisionStored());
  EXPECT_EQ(p->Precision(), 15);
  EXPECT_EQ(e->Calculator()->Precision(), 15);

  // Assign copies Precision only when the source has it assigned.
  auto* copy = Create<TkxCalcEditProperties>(nullptr);
  // Starts at 6 so that the 15 read after Assign must have come from the source.
  copy->SetPrecision(6);
  copy->Assign(p);
  EXPECT_TRUE(copy->IsPrecisionStored());
  EXPECT_EQ(copy->Precision(), 15);
  auto* fresh = Create<TkxCalcEditProperties>(nullptr);
  // The source has no precision assigned, so the copy loses its assigned state and reads 15 as the
  // default.
  copy->Assign(fresh);
  EXPECT_FALSE(copy->IsPrecisionStored());
  EXPECT_EQ(copy->Precision(), 15);
  // The provider is detached before it is freed, so the properties of the living editor do not
  // keep a pointer to it.
  p->SetDefaultValuesProvider(nullptr);
  provider->Free();
  copy->Free();
  fresh->Free();
}

TEST_F(CalcEditTest, NullAndEmptyValuesReadAsZeroWithAnEmptyText) {
  TkxCalcEdit* e = NewEdit<TkxCalcEdit>();
  EXPECT_EQ(Text(e), "0");
  // Both kinds of empty value must clear the "0" the new editor shows, while Value still reads as
  // 0.
  for (const Variant& v : {Null(), Variant(AnsiString())}) {
    e->SetEditValue(v);
    EXPECT_EQ(e->Value(), 0);
    EXPECT_EQ(Text(e), "");
  }
  e->SetValue(-2.5L);
  // -2.5 has an exact binary form, so comparing for equality is reliable here.
  EXPECT_EQ(e->Value(), -2.5L);
  EXPECT_EQ(Text(e), "-2.5");

  struct Case {
    const char* display;
    bool null;
    double value;
  } cases[] = {{"", true, 0},     {" \t", true, 0}, {" 12 ", false, 12},
               {"\t12", true, 0}, {"-", true, 0},   {"1E", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    Variant value;
    // Converts a display text to the value that would be stored. Spaces around a number are
    // ignored, so " 12 " gives 12, and "1E" gives 1. A text that is not a number, such as a lone
    // "-" or "12" after a tab, gives Null and not an error.
    e->PrepareEditValue(Variant(AnsiString(c.display)), value, true);
    ASSERT_EQ(value.IsNull(), c.null);
    // The number is compared for non-null results alone; for the others the null state is the
    // whole expectation.
    if (!c.null) {
      EXPECT_EQ(value.AsDouble(), c.value);
    }
  }
}

TEST_F(CalcEditTest, ACalculatorErrorBecomesZeroWhenThePopupCloses) {
  TkxCalcEdit* e = NewCalcEdit();
  // Gives the editor a value before the error, so the final 0 can be neither an empty value nor
  // the typed 3.
  Type(e, "3");
  OpenPopup(e);
  EXPECT_EQ(e->Properties()->PopupControl(), e->Calculator());
  // Presses 8 / 0 = on the calculator. The editor shows "Error" while the popup is open; the value
  // becomes 0 once it closes.
  for (int b : {int(kxcbDigit0) + 8, int(kxcbDiv), int(kxcbDigit0), int(kxcbEqual)})
    e->Calculator()->ButtonClick(b);
  EXPECT_EQ(Text(e), "Error");
  e->SetDroppedDown(false);
  ASSERT_TRUE(PumpUntil([e] { return !e->DroppedDown(); }, 30000));
  // Checked apart from Value, which reads 0 for Null as well and so could not tell a stored zero
  // from an empty value.
  ASSERT_FALSE(e->EditValue().IsNull());
  EXPECT_EQ(e->EditValue().AsDouble(), 0.0);
  EXPECT_EQ(e->Value(), 0);
  EXPECT_EQ(Text(e), "0");
}

TEST_F(CalcEditTest, RandomTypedAndPastedInputKeepTheTextANumber) {
  // The fixed seed repeats the same input on each run with the same library, so the step number in
  // a failure message is enough to find the case again.
  std::mt19937 rng(20261213);
  // Mixes digits and both separators with signs, exponent letters, foreign characters and blanks.
  // The draws below use sizeof minus one to leave out the terminating zero.
  const char alphabet[] = "0123456789.,+-eExa $\t\r";
  auto randomText = [&rng, &alphabet](size_t AMax) {
    std::string s;
    const size_t n = std::uniform_int_distribution<size_t>(0, AMax)(rng);
    // Half of the draws make random mixes; the other two quarters make an exponent of up to 39
    // threes, far beyond the range, and a run of one repeated digit.
    switch (rng() % 4) {
      case 0:  // a long exponent
        s = "1E";
        s.append(n % 40, '3');
        break;
      case 1:  // a long digit run
        s.append(n, static_cast<char>('0' + rng() % 10));
        break;
      default:
        for (size_t i = 0; i < n; ++i) s += alphabet[rng() % (sizeof(alphabet) - 1)];
    }
    // A third of the texts start with the currency string, which the calculator's paste removes.
    if (rng() % 3 == 0) s.insert(0, FormatSettings().CurrencyString.c_str());
    return AnsiString(s.c_str());
  };
  TkxCalcEdit* e = NewCalcEdit();
  for (int i = 0; i < 5000; ++i) {
    // About one step in 20 is a paste. When a paste falls on a step divisible by 500 its text may
    // be up to 100000 characters long; otherwise the limit is 60.
    const bool paste = rng() % 20 == 0;
    AnsiString input = paste ? randomText(i % 500 == 0 ? 100000 : 60)
                             : AnsiString(1, alphabet[rng() % (sizeof(alphabet) - 1)]);
    // Now and then the whole text is selected, so the next input replaces it instead of being
    // added at the caret.
    if (rng() % 50 == 0) Select(e, 0, 1000);
    const AnsiString before = Text(e);
    if (paste) {
      ASSERT_TRUE(SetClipboardText(input)) << i;
      ASSERT_NO_THROW(CtrlV(e)) << i;
    } else {
      ASSERT_NO_THROW(Type(e, input)) << i;
    }
    const AnsiString text = Text(e);
    long double value = 0;
    // The two kinds of input have different rules. A paste may leave a number beyond the double
    // range, which IsValidNumberText would refuse. A typed character is therefore checked when it
    // changed the text; a refused one may leave such a pasted number standing.
    if (paste) {
      // The calculator shows any extended number, or its error.
      ASSERT_TRUE(text == "Error" || TextToFloat(text, value)) << i << " [" << text << "]";
    } else if (text != before) {
      ASSERT_TRUE(text.empty() || text == "-" || IsValidNumberText(text, value))
          << i << " [" << before << "] + [" << input << "] = [" << text << "]";
    }
    // Replaces a long text by "1", so the following steps work on short input again.
    if (text.size() > 200) {
      Select(e, 0, 1000);
      Type(e, "1");
    }
  }
}

}  // namespace

namespace {

TEST_F(CalcEditTest, PropertiesReachTheCalculatorAndTheRegistry) {
  TkxCalcEdit* e = NewEdit<TkxCalcEdit>();
  TkxCalcEditProperties* p = e->Properties();
  EXPECT_TRUE(p->BeepOnError());
  EXPECT_FALSE(p->QuickClose());
  EXPECT_FALSE(p->PopupSizeable());
  EXPECT_FALSE(p->ImmediateDropDown());
  EXPECT_TRUE(p->DefersPostToCloseUp());
  p->SetBeepOnError(false);
  // 7 differs from the default 15, so reading it from the calculator proves that the change was
  // passed on.
  p->SetPrecision(7);
  EXPECT_FALSE(e->Calculator()->BeepOnError());
  EXPECT_EQ(e->Calculator()->Precision(), 7);
  EXPECT_EQ(p->PopupControl(), e->Calculator());
  // A read-only editor must not open the calculator, as its result would change the value.
  p->SetReadOnly(true);
  EXPECT_FALSE(e->CanDropDown());
  struct Case {
    Variant value;
    bool valid;
  } cases[] = {{Null(), true},
               {Variant(2.5), true},
               {Variant(AnsiString()), true},
               {Variant(AnsiString("1E")), true},
               {Variant(AnsiString("12a")), false}};
  // "1E" is valid although unfinished, in line with what typing accepts; "12a" fails because of
  // the letter.
  for (Case& c : cases) EXPECT_EQ(p->IsEditValueValid(c.value, false), c.valid);
  TkxRegisteredClasses* registry = GetRegisteredEditProperties();
  EXPECT_EQ(
      registry->GetDescription(registry->GetIndexByClass(&TkxCalcEditProperties::StaticClass())),
      "CalcEdit|Represents an edit control with a dropdown calculator window");
}

TEST_F(CalcEditTest, EqualsClosesThePopupOnlyWithQuickClose) {
  for (bool quick : {false, true}) {
    SCOPED_TRACE(quick);
    TkxCalcEdit* e = NewCalcEdit();
    e->Properties()->SetQuickClose(quick);
    OpenPopup(e);
    // The characters are sent straight to the calculator's window, so the result does not depend
    // on the keyboard focus. SendMessage returns after each one is handled, which keeps their
    // order. The unsigned cast prevents sign extension of the character code.
    for (char c : AnsiString("2+3="))
      SendMessageA(e->Calculator()->Handle(), WM_CHAR, static_cast<unsigned char>(c), 1);
    Pump();
    EXPECT_EQ(Text(e), "5");
    // "=" shows 5 in the editor in both rounds; the popup is still open in the first and closed in
    // the second.
    EXPECT_EQ(e->DroppedDown(), !quick);
    e->SetDroppedDown(false);
    ASSERT_TRUE(PumpUntil([e] { return !e->DroppedDown(); }, 30000));
    Leave();  // the text is posted on leaving
    EXPECT_EQ(e->Value(), 5);
    e->Free();
  }
}

}  // namespace
