// The spin editor: steps by keys, buttons and the wheel within the range,
// the value type's rounding and bounds, the texts it refuses, the repeat of
// a held button, and the layout of its buttons.
#include "kxSpinEdit.h"

#include <cmath>
#include <functional>
#include <map>

#include "Clipbrd.h"
#include "FakeThemes.h"
#include "FloatFormat.h"
#include "TextEditFixture.h"

using namespace text_edit_fixture;

namespace {

// Turns off the default clamping, so that a step past a bound is refused instead of landing on the
// bound.
class TUnclampedSpinProperties : public TkxSpinEditProperties {
  KL_CLASS(TUnclampedSpinProperties, TkxSpinEditProperties)
 public:
  using TkxSpinEditProperties::TkxSpinEditProperties;
  bool GetSpinClampDefault() override { return false; }
};

class TUnclampedSpinEdit : public TkxCustomSpinEdit {
  KL_CLASS(TUnclampedSpinEdit, TkxCustomSpinEdit)
 public:
  using TkxCustomSpinEdit::TkxCustomSpinEdit;
  // Ties the editor to the properties class above; with the inherited choice it would clamp like
  // the ordinary spin editor.
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TUnclampedSpinProperties::StaticClass();
  }
};

// Drives the editor by window messages: keys and characters go to the inner text control, mouse
// messages to the editor's own window, where the buttons lie.
class SpinEditTest : public TextEditTest {
 protected:
  // ATop lets a second editor stand below the first: one at 10 ends at 10 + 24 = 34, so one at 40
  // does not overlap it.
  TkxSpinEdit* NewSpin(int ATop = 10) {
    auto* e = Create<TkxSpinEdit>(form);
    e->SetParent(form);
    e->SetBounds(10, ATop, 150, 24);
    e->HandleNeeded();
    return e;
  }
  // The cast is not checked at run time; it holds as long as a spin editor's inner control is a
  // text edit.
  static TkxCustomInnerTextEdit* InnerOf(TkxCustomSpinEdit* AEdit) {
    return static_cast<TkxCustomInnerTextEdit*>(AEdit->InnerControl());
  }
  // Typing as the keyboard does it: each character's key down, then the
  // character (the editor tells typed text by its key downs).
  static void TypeKeys(TWinControl* AInner, const AnsiString& AText) {
    for (char c : AText) {
      // VkKeyScanA returns the key code in the low byte and the shift state in the high byte. The
      // mask keeps the key alone; the case of a letter such as the E in 1.6E308 comes from the
      // character message.
      Key(AInner, VkKeyScanA(c) & 0xFF);
      Char(AInner, c);
    }
  }
  static double ValueOf(TkxCustomSpinEdit* AEdit) { return AEdit->Value().AsDouble(); }
  // The centre of the button of AKind.
  static TPoint ButtonCentre(TkxCustomSpinEdit* AEdit, int AKind) {
    // Reads the calculated view info, so the button's layout has to be up to date before the call.
    for (TkxEditButtonViewInfo* b : AEdit->EditViewInfo()->ButtonsInfo)
      if (b->ButtonIndex == AKind)
        return TPoint((b->VisibleBounds.Left + b->VisibleBounds.Right) / 2,
                      (b->VisibleBounds.Top + b->VisibleBounds.Bottom) / 2);
    // No button of this kind: the negative point lies outside the window, and a caller can
    // recognise it by its X.
    return TPoint(-1, -1);
  }
  static void Mouse(TkxCustomSpinEdit* AEdit, UINT AMessage, const TPoint& P) {
    // The first parameter tells which buttons are held at the time of the message, so it carries
    // MK_LBUTTON for a press and 0 for the release.
    SendMessageA(AEdit->Handle(), AMessage, AMessage == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                 MAKELPARAM(P.X, P.Y));
  }
};

// ---------------------------------------------------------------------------
// Steps

TEST_F(SpinEditTest, StepsFollowTheRangeTheTypeAndTheIncrements) {
  // kDirect calls IncrementValue and can check its answer; the other actions arrive as messages at
  // the inner control.
  enum Action { kDirect, kKey, kCtrlKey, kWheel };
  struct Case {
    const char* name;
    double minValue, maxValue;
    const char* start;  // typed into the focused editor
    TkxSpinEditValueType type;
    double increment;
    Action action;
    int what;  // button kind, key or wheel delta
    double value;
    bool answer;  // for direct steps
  };
  // With the range 0 to 10, 9.5 + 1 = 10.5 lands on 10. From 15 a step down would give 14, still
  // outside, so it also lands on 10, while a step up leads further away and is refused. With 5 to
  // 10, 2 + 1 = 3 lands on 5. Large steps are 10 wide: 1 becomes 11 or -9.
  const Case cases[] = {
      {"up to the bound", 0, 10, "9.5", vtFloat, 1, kDirect, kxSpinButtonUp, 10, true},
      {"nothing past the bound", 0, 10, "10", vtFloat, 1, kDirect, kxSpinButtonUp, 10, false},
      {"down from above the range lands on the top", 0, 10, "15", vtFloat, 1, kDirect,
       kxSpinButtonDown, 10, true},
      {"up from above the range does nothing", 0, 10, "15", vtFloat, 1, kDirect, kxSpinButtonUp, 15,
       false},
      {"up from below the range lands on the bottom", 5, 10, "2", vtFloat, 1, kDirect,
       kxSpinButtonUp, 5, true},
      {"no range when both bounds are 0", 0, 0, "100", vtFloat, 1, kDirect, kxSpinButtonUp, 101,
       true},
      {"no range: below zero", 0, 0, "-5", vtFloat, 1, kDirect, kxSpinButtonDown, -6, true},
      {"an empty range is no range", 7, 3, "100", vtFloat, 1, kDirect, kxSpinButtonUp, 101, true},
      {"integer increment 2.5 rounds to 2", 0, 0, "0", vtInt, 2.5, kDirect, kxSpinButtonUp, 2,
       true},
      {"integer increment 3.5 rounds to 4", 0, 0, "0", vtInt, 3.5, kDirect, kxSpinButtonUp, 4,
       true},
      {"floating increment is kept", 0, 0, "0", vtFloat, 2.5, kDirect, kxSpinButtonUp, 2.5, true},
      {"the fast button steps by LargeIncrement", 0, 0, "1", vtFloat, 1, kDirect,
       kxSpinButtonFastUp, 11, true},
      {"the fast down button", 0, 0, "1", vtFloat, 1, kDirect, kxSpinButtonFastDown, -9, true},
      {"Up", 0, 0, "1", vtFloat, 1, kKey, VK_UP, 2, true},
      {"Down", 0, 0, "1", vtFloat, 1, kKey, VK_DOWN, 0, true},
      {"PageUp", 0, 0, "1", vtFloat, 1, kKey, VK_PRIOR, 11, true},
      {"PageDown", 0, 100, "50", vtFloat, 1, kKey, VK_NEXT, 40, true},
      {"Down from a typed 15 above the range", 0, 10, "15", vtFloat, 1, kKey, VK_DOWN, 10, true},
      {"the wheel up", 0, 0, "1", vtFloat, 1, kWheel, WHEEL_DELTA, 2, true},
      {"the wheel down two notches", 0, 0, "1", vtFloat, 1, kWheel, -2 * WHEEL_DELTA, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxSpinEdit* e = NewSpin();
    TkxSpinEditProperties* p = e->Properties();
    p->SetMinValue(c.minValue);
    // The range counts only if the maximum lies above the minimum. With 0 and 0, or with 7 and 3,
    // there is none, so 100 steps freely to 101.
    p->SetMaxValue(c.maxValue);
    p->SetValueType(c.type);
    // For vtInt the increment is rounded half to even before the step: 2.5 becomes 2 and 3.5
    // becomes 4. For vtFloat it is used as it is.
    p->SetIncrement(c.increment);
    Enter(e);
    TkxCustomInnerTextEdit* inner = InnerOf(e);
    // Selects the present text so that the typed start replaces it instead of joining it.
    e->SelectAll();
    TypeKeys(inner, c.start);
    switch (c.action) {
      case kDirect:
        // True means that the step changed the value. Keys and the wheel give no such answer, so
        // the column is compared only here.
        EXPECT_EQ(e->IncrementValue(c.what), c.answer);
        break;
      case kKey:
        Key(inner, static_cast<WORD>(c.what));
        break;
      case kCtrlKey:
        Key(inner, static_cast<WORD>(c.what), false, true);
        break;
      case kWheel:
        // The wheel distance travels as a signed number in the high word. Two notches down are
        // -240 in a single message and must make two steps: 1 - 2 = -1.
        SendMessageA(inner->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, c.what), 0);
        break;
    }
    EXPECT_DOUBLE_EQ(ValueOf(e), c.value);
    e->Free();
  }
}

TEST_F(SpinEditTest, UpAgainAtTheBoundChangesNothing) {
  TkxSpinEdit* e = NewSpin();
  // 9.5 + 1 = 10.5 lands on 10 and counts as a change. The second step finds the value on the
  // bound already, so it answers false and leaves the text alone.
  e->Properties()->SetMaxValue(10);
  e->Properties()->SetValueType(vtFloat);
  Enter(e);
  e->SelectAll();
  TypeKeys(InnerOf(e), "9.5");
  EXPECT_TRUE(e->IncrementValue(kxSpinButtonUp));
  EXPECT_EQ(e->Text(), "10");
  EXPECT_FALSE(e->IncrementValue(kxSpinButtonUp));
  EXPECT_EQ(e->Text(), "10");
  // After a step the caret stands at the end of the text.
  EXPECT_EQ(Selection(InnerOf(e)), std::make_pair(2, 0));
}

// The counterpart to landing on the bound: 9.5 + 1 = 10.5 passes 10, so the whole step is dropped
// and 9.5 stays. A step that remains in the range still works: 9.5 - 1 = 8.5.
TEST_F(SpinEditTest, WithoutClampingAStepPastABoundIsRefused) {
  auto* e = Create<TUnclampedSpinEdit>(form);
  e->SetParent(form);
  e->SetBounds(10, 10, 150, 24);
  TkxCustomSpinEditProperties* p = e->ActiveProperties();
  p->SetMaxValue(10);
  p->SetValueType(vtFloat);
  Enter(e);
  e->SelectAll();
  TypeKeys(InnerOf(e), "9.5");
  EXPECT_FALSE(e->IncrementValue(kxSpinButtonUp));
  EXPECT_DOUBLE_EQ(ValueOf(e), 9.5);
  EXPECT_TRUE(e->IncrementValue(kxSpinButtonDown));
  EXPECT_DOUBLE_EQ(ValueOf(e), 8.5);
}

TEST_F(SpinEditTest, TheValueTypesBoundsLimitEveryStep) {
  struct Case {
    const char* name;
    TkxSpinEditValueType type;
    const char* start;
    double increment;
    WORD key;
    int presses;
    const char* text;  // after the presses
  };
  // Integer steps stop one short of either end of the 32-bit type, at 2147483646 and -2147483647,
  // however large the increment is. Float steps have no such stop: 1.6E308 + 1E308 exceeds the
  // largest double, about 1.8E308, so the step is refused and the text stays.
  const Case cases[] = {
      {"integer Up stops below the type's limit", vtInt, "2147483646", 1, VK_UP, 2, "2147483646"},
      {"integer Down stops above the type's limit", vtInt, "-2147483647", 1, VK_DOWN, 2,
       "-2147483647"},
      {"a huge integer increment lands on the limit", vtInt, "0", 1e10, VK_UP, 1, "2147483646"},
      {"an increment beyond every integer", vtInt, "5", 1e300, VK_DOWN, 1, "-2147483647"},
      {"a float step past the largest number is refused", vtFloat, "1.6E308", 1e308, VK_UP, 1,
       "1.6E308"},
      {"and so is one below the smallest", vtFloat, "-1.6E308", 1e308, VK_DOWN, 1, "-1.6E308"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxSpinEdit* e = NewSpin();
    e->Properties()->SetValueType(c.type);
    e->Properties()->SetIncrement(c.increment);
    Enter(e);
    TkxCustomInnerTextEdit* inner = InnerOf(e);
    e->SelectAll();
    TypeKeys(inner, c.start);
    // The second press in the first two cases meets a value already at the limit; it must neither
    // wrap around nor throw.
    for (int i = 0; i < c.presses; ++i) ASSERT_NO_THROW(Key(inner, c.key));
    EXPECT_EQ(e->Text(), c.text);
    // Wherever the steps end, the text must pass the editor's own validation; otherwise spinning
    // could lead to a value the editor then rejects.
    EXPECT_NO_THROW(e->ValidateEdit(true));
    e->Free();
  }
}

TEST_F(SpinEditTest, AFocusedFloatSpinWorksInTheWholeRangeOfItsType) {
  enum Way { kKey, kWheel, kButton };
  struct Case {
    const char* name;
    double start;  // set from code before the editor is entered
    double increment;
    Way way;
    int presses;
    double value;
    const char* text;
  };
  // The same additions are made by key, wheel and button. 9.9E306 + 1E305 crosses into the next
  // power of ten and reads 1E307, and three steps of 0.00001 read 3E-5 without stray digits from
  // binary rounding.
  const Case cases[] = {
      {"1E15 by a key", 1E15, 1E14, kKey, 1, 1.1E15, "1.1E15"},
      {"1E15 by the wheel", 1E15, 1E14, kWheel, 2, 1.2E15, "1.2E15"},
      {"1E15 by the button", 1E15, 1E14, kButton, 1, 1.1E15, "1.1E15"},
      {"the largest currency amount shows as itself", 922337203685477.0, 1, kKey, 1,
       922337203685478.0, "922337203685478"},
      {"9.9E306 by a key", 9.9E306, 1E305, kKey, 1, 1E307, "1E307"},
      {"9.9E306 by the wheel", 9.9E306, 1E305, kWheel, 1, 1E307, "1E307"},
      {"9.9E306 by the button", 9.9E306, 1E305, kButton, 1, 1E307, "1E307"},
      {"steps of 0.00001 by a key", 0, 0.00001, kKey, 2, 0.00002, "2E-5"},
      {"steps of 0.00001 by the wheel", 0.5, 0.00001, kWheel, 1, 0.50001, "0.50001"},
      {"steps of 0.00001 by the button", 0, 0.00001, kButton, 3, 0.00003, "3E-5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxSpinEdit* e = NewSpin();
    e->Properties()->SetValueType(vtFloat);
    e->Properties()->SetIncrement(c.increment);
    e->SetValue(Variant(c.start));
    // Entering turns the stored number into editable text, which must not fail for very large or
    // very small values.
    ASSERT_NO_THROW(Enter(e));
    TkxCustomInnerTextEdit* inner = InnerOf(e);
    // Taking the focus shows the number as it is.
    long double shown = 0;
    // Reads the text back as a number, so the check does not depend on whether the editor chose an
    // exponent or plain digits.
    ASSERT_TRUE(TextToFloat(e->Text(), shown)) << e->Text();
    EXPECT_DOUBLE_EQ(static_cast<double>(shown), c.start);
    for (int i = 0; i < c.presses; ++i) {
      switch (c.way) {
        case kKey:
          ASSERT_NO_THROW(Key(inner, VK_UP));
          break;
        case kWheel:
          ASSERT_NO_THROW(
              SendMessageA(inner->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0));
          break;
        case kButton: {
          const TPoint P = ButtonCentre(e, kxSpinButtonUp);
          // A press makes the step at once. The release follows without pumping, so the repeat of
          // a held button adds nothing.
          ASSERT_NO_THROW(Mouse(e, WM_LBUTTONDOWN, P));
          ASSERT_NO_THROW(Mouse(e, WM_LBUTTONUP, P));
          break;
        }
      }
    }
    EXPECT_DOUBLE_EQ(ValueOf(e), c.value);
    EXPECT_EQ(e->Text(), c.text);
    // Validation reads the text back to the same number.
    EXPECT_TRUE(e->ValidateEdit(true));
    EXPECT_DOUBLE_EQ(ValueOf(e), c.value);
    e->Free();
  }
}

// A step shows in the digits it needs beyond the fifteenth, and leaving the
// editor by Tab keeps the number the steps reached: the fifteen-digit text
// read back would put the value back. Steps of tenths stay tenths.
TEST_F(SpinEditTest, AFocusedFloatSpinKeepsEveryStepPastTheFifteenthDigit) {
  enum Way { kKey, kButton };
  struct Case {
    const char* name;
    double start;  // set from code before the editor is entered
    double increment;
    Way way;
    int kind;
    int presses;
    double value;
    const char* text;
  };
  // 1E15 + 1 needs sixteen digits. Adding 0.1 twice to 0.1 gives 0.30000000000000004 in plain
  // doubles, yet 0.3 is expected, while the last case sets that long number itself and makes no
  // step. Doubles near 1.2E17 lie 16 apart, so adding 1000 gives 123456789012346688, which the
  // expected text shows in seventeen digits.
  const Case cases[] = {
      {"1E15 and 1 by the Up key", 1E15, 1, kKey, kxSpinButtonUp, 1, 1000000000000001.0,
       "1000000000000001"},
      {"1E15 and 1 by the up button", 1E15, 1, kButton, kxSpinButtonUp, 2, 1000000000000002.0,
       "1000000000000002"},
      {"1E16 less 2 by the down button", 1E16, 2, kButton, kxSpinButtonDown, 1, 9999999999999998.0,
       "9999999999999998"},
      {"tenths by the Up key", 0.1, 0.1, kKey, kxSpinButtonUp, 2, 0.3, "0.3"},
      {"1000 at 1.2E17, beyond the fifteenth digit", 123456789012345680.0, 1000, kKey,
       kxSpinButtonUp, 1, 123456789012345680.0 + 1000, "1.2345678901234669E17"},
      {"a number of 17 digits shows them", 0.1 + 0.2, 0.1, kKey, kxSpinButtonUp, 0, 0.1 + 0.2,
       "0.30000000000000004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxSpinEdit* e = NewSpin();
    // Gives Tab a place to go; it is created after the first editor and so follows it in the tab
    // order.
    TkxSpinEdit* next = NewSpin(40);
    e->Properties()->SetValueType(vtFloat);
    e->Properties()->SetIncrement(c.increment);
    e->SetValue(Variant(c.start));
    ASSERT_NO_THROW(Enter(e));
    TkxCustomInnerTextEdit* inner = InnerOf(e);
    for (int i = 0; i < c.presses; ++i) {
      if (c.way == kKey) {
        ASSERT_NO_THROW(Key(inner, c.kind == kxSpinButtonUp ? VK_UP : VK_DOWN));
      } else {
        const TPoint P = ButtonCentre(e, c.kind);
        ASSERT_NO_THROW(Mouse(e, WM_LBUTTONDOWN, P));
        ASSERT_NO_THROW(Mouse(e, WM_LBUTTONUP, P));
      }
    }
    EXPECT_EQ(e->Text(), c.text);
    // Compared exactly. EXPECT_DOUBLE_EQ accepts values up to four units in the last place apart,
    // and near 1E16 such a unit is up to 2, so a lost step of 2 would go unnoticed.
    EXPECT_EQ(ValueOf(e), c.value);
    ASSERT_NO_THROW(Key(inner, VK_TAB));
    Pump();
    EXPECT_TRUE(next->Focused());
    EXPECT_EQ(ValueOf(e), c.value);
    // Returning builds the text anew from the stored number, which shows that the number was kept
    // and not just the old text.
    ASSERT_NO_THROW(Enter(e));
    EXPECT_EQ(e->Text(), c.text);
    next->Free();
    e->Free();
  }
}

TEST_F(SpinEditTest, AStepFromTypedTextBeyondTheTypeGoesToTheBound) {
  struct Case {
    const char* name;
    const char* typed;
    WORD key;
    const char* text;
  };
  // A step towards the range lands on the nearest limit of the type. A step away from it does
  // nothing, so the typed 3000000000 stays as it is and is not pulled back.
  const Case cases[] = {
      {"down from above", "3000000000", VK_DOWN, "2147483646"},
      {"up from below", "-3000000000", VK_UP, "-2147483647"},
      {"up from above stays", "3000000000", VK_UP, "3000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxSpinEdit* e = NewSpin();
    e->Properties()->SetValueType(vtInt);
    Enter(e);
    e->SelectAll();
    TypeKeys(InnerOf(e), c.typed);
    ASSERT_NO_THROW(Key(InnerOf(e), c.key));
    EXPECT_EQ(e->Text(), c.text);
    e->Free();
  }
}

TEST_F(SpinEditTest, ASetValueBeyondTheIntegerTypeIsRefusedNotWrapped) {
  TkxSpinEdit* e = NewSpin();
  e->Properties()->SetValueType(vtInt);
  e->SetValue(Variant(5));
  // By rounding, 2147483647.5 becomes 2147483648 and -2147483648.6 becomes -2147483649, each just
  // outside the type. A refused assignment raises nothing, so the earlier 5 is what shows the
  // refusal.
  for (double value : {2147483647.5, -2147483648.6, 1e12}) {
    SCOPED_TRACE(value);
    e->SetValue(Variant(value));
    EXPECT_DOUBLE_EQ(ValueOf(e), 5);
  }
  // Code may set the largest integer itself, although steps and typed text stop at 2147483646.
  e->SetValue(Variant(2147483647.0));
  EXPECT_DOUBLE_EQ(ValueOf(e), 2147483647.0);
  // The conversion to the type saturates instead of wrapping.
  EXPECT_EQ(e->Properties()->ToValueType(1e10).AsInteger(), 2147483647);
  // The smallest integer is written as a subtraction because 2147483648 does not fit an int before
  // the minus sign is applied.
  EXPECT_EQ(e->Properties()->ToValueType(-1e10).AsInteger(), -2147483647 - 1);
}

TEST_F(SpinEditTest, TextPastedThroughTheInnerEditsMenuIsTheValue) {
  TkxSpinEdit* e = NewSpin();
  e->Properties()->SetValueType(vtInt);
  Enter(e);
  TkxCustomInnerTextEdit* inner = InnerOf(e);
  // Leaves the editor with a value reached by a step, so that the paste has something to replace.
  Key(inner, VK_UP);
  EXPECT_EQ(e->Text(), "1");
  e->SelectAll();
  Clipboard()->SetAsText("123");
  // The inner edit's context menu sends its own paste, without any key.
  SendMessageA(inner->Handle(), WM_PASTE, 0, 0);
  ASSERT_EQ(e->Text(), "123");
  EXPECT_DOUBLE_EQ(ValueOf(e), 123);
  // If the editor still counted from the value before the paste, this would give 2 instead of 124.
  Key(inner, VK_UP);
  EXPECT_EQ(e->Text(), "124");
  EXPECT_DOUBLE_EQ(ValueOf(e), 124);
}

// ---------------------------------------------------------------------------
// Rules

TEST_F(SpinEditTest, TypedTextIsCheckedAgainstTheValueTypeAndTheRange) {
  struct Case {
    TkxSpinEditValueType type;
    double maxValue;
    const char* text;
    const char* error;  // empty: valid
  };
  // A maximum of 0 sets no range here, so only the type's limits count. 1e400 is well formed but
  // too large for a double and is reported as out of bounds; 1-2 and --1 consist of permitted
  // characters but form no number.
  const Case cases[] = {
      {vtInt, 0, "2147483647", "Value out of bounds"},
      {vtInt, 0, "2147483646", ""},
      {vtInt, 0, "-2147483648", "Value out of bounds"},
      {vtInt, 0, "-2147483647", ""},
      {vtFloat, 0, "1e400", "Value out of bounds"},
      {vtFloat, 0, "1-2", "Invalid numeric value"},
      {vtFloat, 0, "--1", "Invalid numeric value"},
      {vtFloat, 10, "11", "Value out of bounds"},
      {vtFloat, 10, "9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TkxSpinEdit* e = NewSpin();
    e->Properties()->SetValueType(c.type);
    e->Properties()->SetMaxValue(c.maxValue);
    Enter(e);
    e->SelectAll();
    TypeKeys(InnerOf(e), c.text);
    // Typing has to let all these texts through, since they are judged only in ValidateEdit. If a
    // character were refused here, the error check below would test a different text.
    ASSERT_EQ(e->Text(), c.text);
    AnsiString error;
    try {
      e->ValidateEdit(true);
    } catch (const Exception& x) {
      error = x.Message();
    }
    EXPECT_EQ(error, c.error);
    e->Free();
  }
}

TEST_F(SpinEditTest, ReadingTheValueOfAnInvalidTypedTextRaisesItsError) {
  TkxSpinEdit* e = NewSpin();
  Enter(e);
  e->SelectAll();
  // While the editor has the focus, Value is worked out from the typed text, so a mere read raises
  // the error instead of returning the last good number.
  TypeKeys(InnerOf(e), "1-2");
  try {
    e->Value();
    FAIL() << "no error";
  } catch (const Exception& x) {
    EXPECT_EQ(x.Message(), "Invalid numeric value");
  }
}

TEST_F(SpinEditTest, UseCtrlIncrementLeavesThePlainArrowsToTheOwner) {
  TkxSpinEdit* e = NewSpin();
  e->Properties()->SetUseCtrlIncrement(true);
  e->OnAfterKeyDown = TKeyEvent(&log, &TTextEventLog::AfterKeyDown);
  Enter(e);
  TkxCustomInnerTextEdit* inner = InnerOf(e);
  Key(inner, VK_UP);
  EXPECT_DOUBLE_EQ(ValueOf(e), 0);
  // The plain arrow is passed on: exactly one key has arrived at the owner's handler, and the
  // value has not moved.
  EXPECT_EQ(log.afterKeyDown, std::vector<WORD>{VK_UP});
  Key(inner, VK_UP, false, true);
  EXPECT_DOUBLE_EQ(ValueOf(e), 1);
  // With Ctrl held, the page keys step by the large increment as usual: 1 + 10 = 11.
  Key(inner, VK_PRIOR, false, true);
  EXPECT_DOUBLE_EQ(ValueOf(e), 11);
}

TEST_F(SpinEditTest, WithoutCanEditTypingBeepsButSpinningWorks) {
  TkxSpinEdit* e = NewSpin();
  e->Properties()->SetCanEdit(false);
  Enter(e);
  TkxCustomInnerTextEdit* inner = InnerOf(e);
  const AnsiString before = e->Text();
  // Beeps are counted from here on, so that earlier ones do not matter.
  const int beeps = Beeps();
  Char(inner, '5');
  EXPECT_EQ(e->Text(), before);
  EXPECT_EQ(Beeps(), beeps + 1);
  // Backspace is tried both as a key and as character 8, because either message could delete text
  // by itself.
  Key(inner, VK_BACK);
  SendMessageA(inner->Handle(), WM_CHAR, 8, 1);
  EXPECT_EQ(e->Text(), before);
  // Refusing to edit concerns typing alone; a step by key and one from code both still change the
  // value.
  Key(inner, VK_UP);
  EXPECT_DOUBLE_EQ(ValueOf(e), 1);
  EXPECT_TRUE(e->IncrementValue(kxSpinButtonUp));
  EXPECT_DOUBLE_EQ(ValueOf(e), 2);
}

TEST_F(SpinEditTest, CharactersOtherThanNumberPartsBeep) {
  TkxSpinEdit* e = NewSpin();
  e->Properties()->SetValueType(vtInt);
  Enter(e);
  TkxCustomInnerTextEdit* inner = InnerOf(e);
  e->SelectAll();
  const int beeps = Beeps();
  // The x is dropped with a beep while the characters around it stay, which leaves -12. The dot
  // below brings the second beep.
  TypeKeys(inner, "-1x2");
  EXPECT_EQ(e->Text(), "-12");
  // The decimal separator is no part of an integer.
  TypeKeys(inner, ".");
  EXPECT_EQ(e->Text(), "-12");
  EXPECT_EQ(Beeps(), beeps + 2);
  e->Properties()->SetValueType(vtFloat);
  // For a float the typed comma becomes the system's own decimal separator, so the expected text
  // is built from FormatSettings.
  TypeKeys(inner, ",5");
  EXPECT_EQ(e->Text(), AnsiString("-12") + FormatSettings().DecimalSeparator + "5");
}

TEST_F(SpinEditTest, FastButtonsComeAndGo) {
  TkxSpinEdit* e = NewSpin();
  TkxSpinEditProperties* p = e->Properties();
  EXPECT_EQ(p->Buttons()->Count(), 2);
  p->SpinButtons()->SetShowFastButtons(true);
  EXPECT_EQ(p->Buttons()->Count(), 4);
  // The button collection changes at once, but the view info is checked only after messages have
  // been handled.
  Pump();
  EXPECT_EQ(e->EditViewInfo()->ButtonCount(), 4);
  p->SpinButtons()->SetShowFastButtons(false);
  EXPECT_EQ(p->Buttons()->Count(), 2);
}

TEST_F(SpinEditTest, ValueTypeDefaultsToFloatUnboundAndFollowsItsAssignment) {
  TkxSpinEdit* e = NewSpin();
  TkxSpinEditProperties* p = e->Properties();
  EXPECT_EQ(p->ValueType(), vtFloat);
  EXPECT_FALSE(p->IsValueTypeStored());
  p->SetValueType(vtInt);
  EXPECT_EQ(p->ValueType(), vtInt);
  EXPECT_TRUE(p->IsValueTypeStored());
  // Assign takes the type only where it was assigned.
  auto* other = Create<TkxSpinEdit>(form);
  other->Properties()->Assign(p);
  EXPECT_EQ(other->Properties()->ValueType(), vtInt);
  // Clearing the flag makes the type count as never assigned. The following Assign must then
  // return the target to vtFloat and not leave the vtInt it took before.
  p->AssignedValues()->ValueType = false;
  other->Properties()->Assign(p);
  EXPECT_EQ(other->Properties()->ValueType(), vtFloat);
  TkxRegisteredClasses* registry = GetRegisteredEditProperties();
  EXPECT_EQ(registry->FindByClassName("TkxSpinEditProperties"),
            &TkxSpinEditProperties::StaticClass());
  EXPECT_EQ(
      registry->GetDescription(registry->GetIndexByClass(&TkxSpinEditProperties::StaticClass())),
      "SpinEdit|Represents a spin editor");
}

TEST_F(SpinEditTest, EditValuesAreNormalizedToNumbersOfTheValueType) {
  struct Case {
    TkxSpinEditValueType type;
    Variant value;
    bool valid;
    double number;
  };
  // Numbers are rounded half to even for vtInt: 12.5 becomes 12 and 3.5 becomes 4. Null counts as
  // 0, and a date passes as its number. 2147483647.5 fails because it would round to one more than
  // the type holds, and infinity is refused even as a float.
  const Case cases[] = {
      {vtFloat, Variant(AnsiString("12.5")), true, 12.5},
      {vtInt, Variant(AnsiString("12.5")), true, 12},
      {vtInt, Variant(3.5), true, 4},
      {vtFloat, Variant(AnsiString("abc")), false, 0},
      {vtFloat, Null(), true, 0},
      {vtFloat, Variant(AnsiString()), true, 0},
      {vtFloat, VarFromDateTime(2.25), true, 2.25},
      {vtInt, Variant(1e12), false, 0},
      {vtInt, Variant(2147483647.5), false, 0},
      {vtInt, Variant(2147483647.0), true, 2147483647.0},
      {vtFloat, Variant(HUGE_VAL), false, 0},
  };
  TkxSpinEdit* e = NewSpin();
  TkxSpinEditProperties* p = e->Properties();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << VarToStr(c.value) << " " << c.type);
    p->SetValueType(c.type);
    // IsEditValueValid writes the normalized number back into its argument, so it works on a copy
    // of the constant case.
    Variant v = c.value;
    ASSERT_EQ(p->IsEditValueValid(v, false), c.valid);
    // A refused value has no expected number, so what v holds then is not checked.
    if (!c.valid) continue;
    EXPECT_TRUE(VarIsNumber(v));
    EXPECT_DOUBLE_EQ(v.AsDouble(), c.number);
  }
}

TEST_F(SpinEditTest, UnfocusedValueIsTheEditValueAndTheEmptyValueLiesInTheRange) {
  TkxSpinEdit* e = NewSpin();
  TkxSpinEditProperties* p = e->Properties();
  // The editor is never entered here, so there is no typed text and Value comes from the edit
  // value, which reads as 0 before anything is set.
  EXPECT_DOUBLE_EQ(ValueOf(e), 0);
  EXPECT_FALSE(e->IsValueStored());
  e->SetValue(Variant(7.0));
  EXPECT_DOUBLE_EQ(ValueOf(e), 7);
  EXPECT_TRUE(e->IsValueStored());
  // A text is no value to set.
  e->SetValue(Variant(AnsiString("9")));
  EXPECT_DOUBLE_EQ(ValueOf(e), 7);
  p->SetMinValue(5);
  p->SetMaxValue(10);
  Variant empty;
  // With a range of 5 to 10, the usual 0 for an empty editor would be out of range, so the nearest
  // bound, 5, is offered.
  p->GetEmptyDisplayValue(empty);
  EXPECT_EQ(VarToStr(empty), "5");
  // Typed text beyond the range is replaced by the number's own text.
  AnsiString text = "12.0";
  // 12.0 lies above 10, yet the call succeeds: the text is rewritten as 12 and not pulled to the
  // bound. 7.0 lies inside and keeps the form in which it was typed.
  EXPECT_TRUE(p->ValidateLookupText(text, true));
  EXPECT_EQ(text, "12");
  text = "7.0";
  EXPECT_TRUE(p->ValidateLookupText(text, true));
  EXPECT_EQ(text, "7.0");
  text = "1x";
  EXPECT_FALSE(p->ValidateLookupText(text, true));
}

TEST_F(SpinEditTest, ARefusedEditingLeavesTheSpinKeysAlone) {
  TkxSpinEdit* e = NewSpin();
  // The name has to be qualified, since log by itself means the text edit fixture's own log, a
  // different object.
  auto& events = edit_form_fixture::EditFormTest::log;
  e->OnEditing = TkxEditEditingEvent(&events, &edit_form_fixture::TEventLog::Editing);
  events.allowEditing = false;
  Enter(e);
  Key(InnerOf(e), VK_UP);
  EXPECT_DOUBLE_EQ(ValueOf(e), 0);
  // A refused key must not even show its button as pressed.
  EXPECT_EQ(e->PressedState(), 0);
  EXPECT_FALSE(e->IncrementValue(kxSpinButtonUp));
  // The same editor obeys again once editing is allowed, so the refusal left no lasting state.
  events.allowEditing = true;
  Key(InnerOf(e), VK_UP);
  EXPECT_DOUBLE_EQ(ValueOf(e), 1);
}

TEST_F(SpinEditTest, ImmediatePostPostsEachStep) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate);
    TkxSpinEdit* e = NewSpin();
    e->Properties()->SetImmediatePost(immediate);
    Enter(e);
    EXPECT_TRUE(e->IncrementValue(kxSpinButtonUp));
    EXPECT_DOUBLE_EQ(ValueOf(e), 1);
    // Value gives the number on display, which is 1 in both rounds. EditValue is the posted one
    // and stays 0 until the editor posts.
    EXPECT_DOUBLE_EQ(e->EditValue().AsDouble(), immediate ? 1 : 0);
    e->Free();
  }
}

// ---------------------------------------------------------------------------
// Holding a button

TEST_F(SpinEditTest, AHeldButtonStepsOnceThenRepeatsAfter400AndEvery100) {
  TkxSpinEdit* e = NewSpin();
  Enter(e);
  Pump();
  const TPoint up = ButtonCentre(e, kxSpinButtonUp);
  // A negative X would mean that the button was not found, and the mouse messages below would then
  // hit nothing.
  ASSERT_GE(up.X, 0);
  Mouse(e, WM_LBUTTONDOWN, up);
  EXPECT_DOUBLE_EQ(ValueOf(e), 1);
  ASSERT_NE(e->RepeatTimer(), nullptr);
  EXPECT_EQ(e->RepeatTimer()->Interval(), 400u);
  // The capture brings the release to the editor even if the mouse has left the button by then.
  EXPECT_EQ(::GetCapture(), e->Handle());
  // Ticks are made by calling the handler directly, so the test need not wait. No messages are
  // pumped while the button is held, which keeps the real timer from adding steps.
  e->HandleTimer(nullptr);
  // The first tick shortens the interval from 400 to 100; later ticks step and leave it there.
  EXPECT_EQ(e->RepeatTimer()->Interval(), 100u);
  EXPECT_DOUBLE_EQ(ValueOf(e), 2);
  e->HandleTimer(nullptr);
  EXPECT_EQ(e->RepeatTimer()->Interval(), 100u);
  EXPECT_DOUBLE_EQ(ValueOf(e), 3);
  Mouse(e, WM_LBUTTONUP, up);
  // The release ends the repeat and the capture without a step of its own.
  EXPECT_EQ(e->RepeatTimer(), nullptr);
  EXPECT_NE(::GetCapture(), e->Handle());
  EXPECT_DOUBLE_EQ(ValueOf(e), 3);
  // The down button steps the other way.
  const TPoint down = ButtonCentre(e, kxSpinButtonDown);
  Mouse(e, WM_LBUTTONDOWN, down);
  Mouse(e, WM_LBUTTONUP, down);
  EXPECT_DOUBLE_EQ(ValueOf(e), 2);
}

TEST_F(SpinEditTest, AHeldSpinKeyShowsItsButtonPressedUntilReleased) {
  TkxSpinEdit* e = NewSpin();
  Enter(e);
  TkxCustomInnerTextEdit* inner = InnerOf(e);
  Key(inner, VK_UP);
  // The state holds the button's kind plus one, which leaves 0 free to mean that no button is
  // pressed.
  EXPECT_EQ(e->PressedState(), kxSpinButtonUp + 1);
  const TkxCustomEditViewInfo* vi = e->EditViewInfo();
  for (const TkxEditButtonViewInfo* b : vi->ButtonsInfo)
    EXPECT_EQ(b->State == ebsPressed, b->ButtonIndex == kxSpinButtonUp) << b->ButtonIndex;
  // The two top bits mark the key as previously down and now released, as in a genuine WM_KEYUP.
  SendMessageA(inner->Handle(), WM_KEYUP, VK_UP, KeyData(VK_UP) | 0xC0000000);
  EXPECT_EQ(e->PressedState(), 0);
  for (const TkxEditButtonViewInfo* b : e->EditViewInfo()->ButtonsInfo)
    EXPECT_NE(b->State, ebsPressed);
}

// ---------------------------------------------------------------------------
// Button layout

TEST_F(SpinEditTest, ButtonsTakeTheirPlacesInEachLayout) {
  // Three positions, with and without fast buttons, in five styles, make 30 layouts. The checks
  // compare rectangles with each other instead of fixed coordinates.
  for (TkxSpinEditButtonsPosition position : {sbpVert, sbpHorzRight, sbpHorzLeftRight}) {
    for (bool fast : {false, true}) {
      for (TkxEditButtonStyle style : {btsDefault, btsHotFlat, btsFlat, btsUltraFlat, bts3D}) {
        SCOPED_TRACE(testing::Message() << position << " fast " << fast << " style " << style);
        TkxSpinEdit* e = NewSpin();
        e->Style()->SetButtonStyle(style);
        e->Properties()->SpinButtons()->SetPosition(position);
        e->Properties()->SpinButtons()->SetShowFastButtons(fast);
        Pump();
        auto* vi = static_cast<TkxSpinEditViewInfo*>(e->EditViewInfo());
        std::map<int, TRect> r;
        // Collected by kind, so the checks do not depend on the order of the list; the size check
        // then confirms that each expected kind occurs once.
        for (TkxEditButtonViewInfo* b : vi->ButtonsInfo) r[b->ButtonIndex] = b->Bounds;
        ASSERT_EQ(r.size(), fast ? 4u : 2u);
        const TRect& upR = r[kxSpinButtonUp];
        const TRect& downR = r[kxSpinButtonDown];
        EXPECT_GT(vi->ArrowSize, 0);
        if (position == sbpVert) {
          EXPECT_EQ(upR.Left, downR.Left);
          EXPECT_EQ(upR.Right, downR.Right);
          EXPECT_LT(upR.Top, downR.Top);
          // When the height does not divide evenly, the spare pixel may go to the up button but
          // not to the down button.
          EXPECT_GE(upR.Height(), downR.Height());
        } else {
          EXPECT_EQ(upR.Top, downR.Top);
          EXPECT_LT(downR.Left, upR.Left);
        }
        // Flat and ultra-flat neighbours share one border.
        const TkxEditButtonStyle painted = vi->ButtonsInfo[0]->Style;
        // The style is read from the button and not from the loop, because btsDefault does not say
        // which look is painted in the end.
        const int shared = painted == btsFlat || painted == btsUltraFlat ? 1 : 0;
        if (position == sbpVert) {
          // With a shared border the lower button starts one pixel inside the upper one; otherwise
          // it starts exactly where the upper one ends.
          EXPECT_EQ(downR.Top, upR.Bottom - shared);
        } else if (position == sbpHorzRight) {
          EXPECT_EQ(downR.Right, upR.Left + shared);
        }
        if (position == sbpHorzLeftRight) {
          // The down button at the left, the text between the buttons (hot-flat
          // buttons share one line with it).
          EXPECT_LE(downR.Right, vi->ClientRect.Left + 1);
          EXPECT_GE(upR.Left, vi->ClientRect.Right - 1);
        } else {
          // In the other two layouts no button lies further left than the down button among the
          // plain ones, so checking it is enough to keep both to the right of the text.
          EXPECT_GE(downR.Left, vi->ClientRect.Right - 1);
        }
        if (fast) {
          const TRect& fastUp = r[kxSpinButtonFastUp];
          const TRect& fastDown = r[kxSpinButtonFastDown];
          // No button starts further right than the fast up button, which places it at the outer
          // right end; the fast down button lies to the left of the plain down button.
          for (auto& [kind, R] : r) EXPECT_LE(R.Left, fastUp.Left) << kind;
          EXPECT_LE(fastDown.Right, downR.Left + 1);
          EXPECT_GT(fastUp.Width(), upR.Width());
        }
        e->Free();
      }
    }
  }
}

TEST_F(SpinEditTest, ThemedButtonsUseTheSpinPartsAndASeparator) {
  // Takes the place of the system's themes, so the part numbers do not depend on the machine. It
  // is declared ahead of the editors and so outlasts them.
  FakeThemes fake;
  for (TkxSpinEditButtonsPosition position : {sbpVert, sbpHorzRight, sbpHorzLeftRight}) {
    SCOPED_TRACE(position);
    TkxSpinEdit* e = NewSpin();
    e->Style()->LookAndFeel()->SetNativeStyle(true);
    e->Properties()->SpinButtons()->SetPosition(position);
    e->Properties()->SpinButtons()->SetShowFastButtons(true);
    Pump();
    auto* vi = static_cast<TkxSpinEditViewInfo*>(e->EditViewInfo());
    std::map<int, int> parts;
    for (TkxEditButtonViewInfo* b : vi->ButtonsInfo) parts[b->ButtonIndex] = b->NativePart;
    const bool vertical = position == sbpVert;
    // Stacked buttons use the vertical spin parts 1 and 2, side by side ones the horizontal parts
    // 3 and 4. Fast buttons use 3 and 4 in every layout, so in the horizontal ones they share
    // their part with the plain buttons.
    EXPECT_EQ(parts[kxSpinButtonUp], vertical ? 1 : 3);
    EXPECT_EQ(parts[kxSpinButtonDown], vertical ? 2 : 4);
    EXPECT_EQ(parts[kxSpinButtonFastUp], 3);
    EXPECT_EQ(parts[kxSpinButtonFastDown], 4);
    // The separator exists only where all the buttons stand together; with the text between them
    // its rectangle is empty.
    EXPECT_EQ(vi->DelimiterRect.IsEmpty(), position == sbpHorzLeftRight);
    for (TkxEditButtonViewInfo* b : vi->ButtonsInfo) EXPECT_NE(b->NativeState, 0);
    e->Free();
  }
}

}  // namespace
