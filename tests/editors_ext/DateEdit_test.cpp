// The date editor: the value and its kept time of day, typed text and its
// error modes, the range, the calendar's chosen date, Clear and the stored
// DateButtons.
#include <cmath>

#include "DateUtils.h"
#include "TimeCurrencyFixture.h"
#include "kxDateEdit.h"
#include "kxEditConsts.h"
#include "kxEditDataBinding.h"

using namespace time_currency_fixture;

namespace {

// The editor's unit has to outlive every test of this program that uses it, so googletest owns
// this object and calls its TearDown once after the last test. There is no SetUp override, because
// the object is added while tests are already running, when googletest has finished calling the
// environments' SetUp.
class DateEditUnit : public ::testing::Environment {
 public:
  // Called from each test's SetUp. The static flag lets the first call alone initialise the unit
  // and add the environment. A second environment would finalise the unit twice.
  static void Ensure() {
    static bool started = false;
    if (started) return;
    started = true;
    auto* env = new DateEditUnit;
    env->units_.Initialize();
    ::testing::AddGlobalTestEnvironment(env);
  }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{kxDateEditUnit}};
};

// Records every value the editor posts.
class TDateRecordingBinding : public TkxEditDataBinding {
  KL_CLASS(TDateRecordingBinding, TkxEditDataBinding)
 public:
  using TkxEditDataBinding::TkxEditDataBinding;
  // The inherited method is not called, so a posted value ends in the list and goes no further.
  void StoreValue(const Variant& AValue) override { stored.push_back(AValue); }
  std::vector<Variant> stored;
};

class TRecordingDateEdit : public TkxDateEdit {
  KL_CLASS(TRecordingDateEdit, TkxDateEdit)
 public:
  using TkxDateEdit::TkxDateEdit;
  // Binding() below casts without a check. The cast is valid because this method names the
  // recording class as the binding class of the editor.
  static TkxEditDataBindingClass ClassGetDataBindingClass() {
    return &TDateRecordingBinding::StaticClass();
  }
  TDateRecordingBinding* Binding() const {
    return static_cast<TDateRecordingBinding*>(DataBinding());
  }
};

// The three constants are day numbers and day fractions that can be added: 10:30 is 0.4375 of a
// day and 8:00 is a third. kToday itself is midnight, so any stray time shows up as a fraction.
const TDateTime kToday = EncodeDate(2024, 5, 15);
const TDateTime kHalfPastTen = EncodeTime(10, 30, 0, 0);
const TDateTime kEight = EncodeTime(8, 0, 0, 0);

// The single M and d give no leading zeros, so January 10 prints as 1/10/2023 and not 01/10/2023.
// The expected texts in the tests rely on that.
TFormatSettings MonthDayYear() {
  TFormatSettings s = SettingsWith("PM");
  s.ShortDateFormat = "M/d/yyyy";
  s.DateSeparator = '/';
  return s;
}

// Derives from TObject so that its method can be bound to a TNotifyEvent together with the object.
struct TChangeCounter : TObject {
  void Changed(TObject*) { ++count; }
  int count = 0;
};

bool IsDateVariant(const Variant& V) { return VarIsDate(V); }

class DateEditTest : public TimeCurrencyTest {
 protected:
  // The base fixture comes first, then the unit, then the locale, and the editor last, so that the
  // editor is created with the month/day/year settings already in force.
  void SetUp() override {
    TimeCurrencyTest::SetUp();
    DateEditUnit::Ensure();
    locale_ = std::make_unique<ScopedLocale>(MonthDayYear());
    edit = NewEdit<TkxDateEdit>();
  }
  // Undoes SetUp in reverse: the locale scope ends before the base fixture is torn down.
  void TearDown() override {
    locale_.reset();
    TimeCurrencyTest::TearDown();
  }
  TkxCustomDateEditProperties* Props() { return edit->ActiveProperties(); }
  // The typed text through the properties' validation, as the editor runs it.
  bool Validate(const AnsiString& AText, Variant& ADisplay, AnsiString& AErrorText) {
    // ADisplay goes in as the typed text and comes back as the text to show. The result is the
    // error flag, which starts as false, so true means that the validation itself refused the
    // text.
    ADisplay = Variant(AText);
    bool error = false;
    Props()->ValidateDisplayValue(ADisplay, AErrorText, error, edit);
    return error;
  }

  // The clock stands at 14:45 on kToday, not at midnight. A "today" that wrongly kept the clock's
  // time would differ from kToday by about 0.61 of a day.
  TScopedClock clock_{[] { return kToday + EncodeTime(14, 45, 0, 0); }};
  // A pointer, not a plain member, because the scope must begin after the base SetUp and end
  // before the base TearDown.
  std::unique_ptr<ScopedLocale> locale_;
  TkxDateEdit* edit = nullptr;
};

// Writing a date takes its day and, with SaveTime, the time kept from the earlier value. With
// 10:30 kept, writing January 10 at 8:00 gives January 10 at 10:30. For a negative day number the
// fraction points away from zero: writing -10 minus 8:00 gives -10 - 0.4375 = -10.4375, not
// -9.5625.
TEST_F(DateEditTest, DateWriteKeepsTheSavedTimeAndNullDateMeansNull) {
  struct Case {
    const char* name;
    bool saveTime;
    TDateTime first;  // written first, leaves the kept time
    TDateTime date;   // then written
    TDateTime expected;
  };
  const TDateTime day = EncodeDate(2023, 1, 10);
  const Case cases[] = {
      {"kept time replaces the new one", true, kToday + kHalfPastTen, day + kEight,
       day + kHalfPastTen},
      {"before the zero day it is subtracted", true, kToday + kHalfPastTen, -10 - kEight,
       -10 - kHalfPastTen},
      {"no kept time without SaveTime", false, kToday + kHalfPastTen, day + kEight, day},
      {"a date without time keeps none", true, kToday, day + kEight, day},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the first value is written, so that the whole case, the keeping as well as the
    // later write, runs under one setting.
    Props()->SetSaveTime(c.saveTime);
    // A stored value with a time of day leaves that time kept.
    edit->SetEditValue(VarFromDateTime(c.first));
    edit->SetDate(c.date);
    ASSERT_TRUE(IsDateVariant(edit->EditValue()));
    // Compared with a tolerance, because splitting and adding day fractions can change the last
    // bits of a double.
    EXPECT_NEAR(edit->EditValue().AsDouble(), c.expected, 1e-9);
    EXPECT_NEAR(edit->Date(), c.expected, 1e-9);
  }
  // NullDate is not stored as a number: the value becomes Null, Date() turns Null back into
  // NullDate, and no time remains for a later write.
  edit->SetDate(NullDate);
  EXPECT_TRUE(edit->EditValue().IsNull());
  EXPECT_EQ(edit->Date(), NullDate);
  EXPECT_EQ(edit->SavedTime(), 0);
}

// Date() converts whatever the value holds. Null and unreadable text both answer NullDate and
// raise nothing. SaveTime is off, yet 45000.25 comes back with its quarter day, so reading does
// not cut the time.
TEST_F(DateEditTest, DateReadsStringsNumbersAndOtherValues) {
  struct Case {
    Variant value;
    TDateTime expected;
  };
  const Case cases[] = {
      {Null(), NullDate},
      {Variant(45000.25), 45000.25},
      {Variant(AnsiString("5/15/2024")), kToday},
      {Variant(AnsiString("no date")), NullDate},
  };
  Props()->SetSaveTime(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(VarToStr(c.value));
    edit->SetEditValue(c.value);
    EXPECT_NEAR(edit->Date(), c.expected, 1e-9);
  }
}

// The error mode matters only for text that is no date. deNoChange reports the error and shows the
// old value again, deToday puts in the clock's day, and deNull empties the editor, the last two
// without an error. Words are computed from the fixed clock: "today+2" is May 15 plus 2, shown as
// 5/17/2024.
TEST_F(DateEditTest, TypedTextByErrorMode) {
  struct Case {
    const char* name;
    TDateOnError onError;
    bool saveTime;
    const char* text;
    bool error;
    // Only its being null or not is compared. Validation of a good date leaves the old value in
    // place and returns the new one as display text.
    Variant editValue;  // after the validation
    const char* display;
  };
  const Variant old = VarFromDateTime(EncodeDate(2023, 1, 10));
  const Case cases[] = {
      {"a date", deNoChange, false, "5/16/2024", false, old, "5/16/2024"},
      {"today without the clock's time", deNoChange, false, "today", false, old, "5/15/2024"},
      {"a word with an offset", deNoChange, false, "today+2", false, old, "5/17/2024"},
      {"garbage keeps the old text", deNoChange, false, "garbage", true, old, "1/10/2023"},
      {"garbage becomes today", deToday, false, "garbage", false, old, "5/15/2024"},
      {"garbage clears", deNull, false, "garbage", false, Null(), ""},
      {"an empty text clears", deNoChange, false, "", false, Null(), ""},
  };
  Props()->SetInputKind(ikStandard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Props()->SetDateOnError(c.onError);
    Props()->SetSaveTime(c.saveTime);
    // Written anew for each case, because the clearing cases leave the editor with Null and the
    // garbage case needs an old text to return to.
    edit->SetEditValue(old);
    Variant display;
    AnsiString errorText;
    EXPECT_EQ(Validate(c.text, display, errorText), c.error);
    // The message is filled in for the accepted texts too, so callers must go by the flag and not
    // by the text.
    EXPECT_EQ(errorText, "Invalid Date");
    EXPECT_EQ(VarToStr(display), c.display);
    EXPECT_EQ(edit->EditValue().IsNull(), c.editValue.IsNull());
  }
}

// Goes through real key input instead of calling the validation. Two times could slip into the
// result, 10:30 from the old value and 14:45 from the clock. With SaveTime and ShowTime off
// neither may, so typed "today" must equal kToday exactly.
TEST_F(DateEditTest, TypedTodayWithoutTimeIsStoredWithoutTime) {
  struct Case {
    TkxInputKind kind;
    const char* text;
    TDateTime expected;
  };
  const Case cases[] = {
      {ikStandard, "today", kToday},
      {ikRegExpr, "today", kToday},
      {ikRegExpr, "5/17/2024", kToday + 2},
  };
  Props()->SetSaveTime(false);
  Props()->SetShowTime(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Props()->SetInputKind(c.kind);
    edit->SetEditValue(VarFromDateTime(EncodeDate(2023, 1, 10) + kHalfPastTen));
    Enter(edit);
    // The selection runs past the end of the text, so the delete empties the editor whatever
    // length the old date had.
    Select(edit, 0, 100);
    Key(edit, VK_DELETE);
    Type(edit, c.text);
    // Checks that the input kind let every typed character through, before the conversion is
    // judged.
    EXPECT_EQ(Text(edit), c.text);
    ASSERT_TRUE(edit->ValidateEdit(false));
    EXPECT_DOUBLE_EQ(edit->Date(), c.expected);
    // Takes the focus away, so that the next case enters the editor afresh with its own input
    // kind.
    Leave();
  }
}

// With SaveTime an empty text removes the day only: the value stays a date variant of 0.4375,
// which is 10:30 on day zero. Without SaveTime the value becomes Null and the kept time drops to
// 0.
TEST_F(DateEditTest, ClearingTheTextKeepsTheTimeOfDayAlone) {
  struct Case {
    bool saveTime;
    bool isNull;
    TDateTime savedTimeAfter;
  };
  const Case cases[] = {{true, false, kHalfPastTen}, {false, true, 0}};
  Props()->SetInputKind(ikStandard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saveTime);
    // On for both cases while the value is written, so that each starts with 10:30 kept. The
    // case's own setting follows and governs only the clearing.
    Props()->SetSaveTime(true);
    edit->SetEditValue(VarFromDateTime(kToday + kHalfPastTen));
    ASSERT_DOUBLE_EQ(edit->SavedTime(), kHalfPastTen);
    Props()->SetSaveTime(c.saveTime);
    Variant display;
    AnsiString errorText;
    EXPECT_FALSE(Validate("", display, errorText));
    EXPECT_EQ(edit->EditValue().IsNull(), c.isNull);
    if (!c.isNull) {
      EXPECT_TRUE(IsDateVariant(edit->EditValue()));
      EXPECT_DOUBLE_EQ(edit->EditValue().AsDouble(), kHalfPastTen);
    }
    EXPECT_DOUBLE_EQ(edit->SavedTime(), c.savedTimeAfter);
  }
}

TEST_F(DateEditTest, AStringValueThatIsNoDateCannotBeShown) {
  const Variant bad[] = {Variant(AnsiString("garbage"))};
  for (const Variant& v : bad) {
    Variant display;
    // A try block instead of a throw assertion, because the message is checked as well as the
    // exception type.
    try {
      Props()->PrepareDisplayValue(v, display, false);
      ADD_FAILURE() << "no error for " << VarToStr(v);
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Could not convert to date");
    }
  }
  // The time is shown only when ShowTime is on and the editor is unfocused. Each dated case here
  // misses one of these conditions or holds a string without a time, so the date stands alone.
  struct Case {
    Variant value;
    bool focused;
    bool showTime;
    const char* text;
  };
  const Case cases[] = {
      {Null(), false, true, ""},
      {VarFromDateTime(kToday + kHalfPastTen), true, true, "5/15/2024"},
      {VarFromDateTime(kToday + kHalfPastTen), false, false, "5/15/2024"},
      {Variant(AnsiString("5/16/2024")), false, true, "5/16/2024"},
  };
  Props()->SetInputKind(ikStandard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Props()->SetShowTime(c.showTime);
    Variant display;
    Props()->PrepareDisplayValue(c.value, display, c.focused);
    EXPECT_EQ(VarToStr(display), c.text);
  }
  // Unfocused with ShowTime the time follows the date.
  Props()->SetShowTime(true);
  Variant display;
  Props()->PrepareDisplayValue(VarFromDateTime(kToday + kHalfPastTen), display, false);
  // Only the first ten characters are compared: nine of the date and the space after it. The form
  // of the time is left open.
  EXPECT_EQ(VarToStr(display).substr(0, 10), "5/15/2024 ");
}

// Equal bounds mean no range, whether both are 0 or both are January 1, so a date of 1990 passes
// unchanged. With different bounds a typed date outside is an error, while a value already written
// is moved to the nearer bound: 1990 to January 1, 2030 to December 31.
TEST_F(DateEditTest, RangeOnlyWhenMaxDiffersFromMin) {
  struct Case {
    TDateTime minDate, maxDate, date, clamped;
    bool typedError;
  };
  const TDateTime lo = EncodeDate(2024, 1, 1), hi = EncodeDate(2024, 12, 31);
  const Case cases[] = {
      {0, 0, EncodeDate(1990, 3, 3), EncodeDate(1990, 3, 3), false},
      {lo, lo, EncodeDate(1990, 3, 3), EncodeDate(1990, 3, 3), false},
      {lo, hi, EncodeDate(1990, 3, 3), lo, true},
      {lo, hi, EncodeDate(2030, 3, 3), hi, true},
      {lo, hi, kToday, kToday, false},
  };
  Props()->SetInputKind(ikStandard);
  Props()->SetSaveTime(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(DateToStr(c.date));
    Props()->SetMinDate(c.minDate);
    Props()->SetMaxDate(c.maxDate);
    Variant display;
    AnsiString errorText;
    // DateToStr writes in the fixture's locale, so the text can be read back as the same date and
    // an error can come only from the range.
    EXPECT_EQ(Validate(DateToStr(c.date), display, errorText), c.typedError);
    edit->SetDate(c.date);
    if (c.maxDate != c.minDate) edit->EnsureValueInRange();
    EXPECT_DOUBLE_EQ(edit->Date(), c.clamped);
  }
}

// Drives the popup's parts by hand without opening it: the setup loads the calendar, and
// DateChanged stands for the calendar's own notification.
TEST_F(DateEditTest, CalendarDatePickedOnlyWhenItChanges) {
  Props()->SetSaveTime(true);
  edit->SetEditValue(VarFromDateTime(kToday + kHalfPastTen));
  // Writing the value may have marked the editor as modified. Both flags are cleared so that later
  // checks see the calendar's effect alone.
  edit->SetModified(false);
  edit->SetModifiedAfterEnter(false);
  TChangeCounter counter;
  int& changes = counter.count;
  Props()->OnEditValueChanged = TNotifyEvent(&counter, &TChangeCounter::Changed);
  edit->SetupPopupWindow();
  // The drop-down date keeps the time of the value, while the calendar gets the bare day. The kept
  // part is what the picked day is joined with later.
  EXPECT_DOUBLE_EQ(edit->DateDropDown(), kToday + kHalfPastTen);
  EXPECT_DOUBLE_EQ(edit->Calendar()->SelectDate(), kToday);

  // The same day again: nothing changes, the editor stays unmodified.
  edit->DateChanged(edit->Calendar());
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(edit->ModifiedAfterEnter());

  // Another day keeps the time of the value the popup opened with.
  edit->Calendar()->SetSelectDate(kToday + 3);
  edit->DateChanged(edit->Calendar());
  EXPECT_EQ(changes, 1);
  // Three days on with the time of the opening value: May 18 at 10:30.
  EXPECT_NEAR(edit->Date(), kToday + 3 + kHalfPastTen, 1e-9);
  EXPECT_TRUE(edit->ModifiedAfterEnter());

  // The calendar's Clear: no date.
  edit->Calendar()->SetSelectDate(NullDate);
  edit->DateChanged(edit->Calendar());
  EXPECT_TRUE(edit->EditValue().IsNull());
}

TEST_F(DateEditTest, ClearLeavesNoDateAndPostsNull) {
  auto* rec = NewEdit<TRecordingDateEdit>(50);
  rec->SetDate(kToday + kHalfPastTen);
  rec->Clear();
  EXPECT_TRUE(rec->EditValue().IsNull());
  EXPECT_EQ(rec->Date(), NullDate);
  EXPECT_EQ(WideStringToString(rec->GetDisplayText()), "");
  // Posting is a step of its own: Clear empties the value, and this call hands the Null to the
  // binding.
  rec->PostEditValue();
  // Must stop the test when nothing was posted, since back() on an empty vector is undefined.
  ASSERT_FALSE(rec->Binding()->stored.empty());
  EXPECT_TRUE(rec->Binding()->stored.back().IsNull());
}

// Being stored depends on assignment, not on the value: setting the very buttons that are the
// default still marks them as stored. Assign carries this mark along, so copying from unassigned
// properties also takes the mark, and the buttons, away from the target.
TEST_F(DateEditTest, DateButtonsStoredOnlyWhenAssigned) {
  auto* props = Create<TkxDateEditProperties>(nullptr);
  auto* copy = Create<TkxDateEditProperties>(nullptr);
  EXPECT_FALSE(props->IsDateButtonsStored());
  EXPECT_EQ(props->DateButtons(), (TDateButtons{btnClear, btnToday}));
  // Gives the copy a differing set of its own, so that the Assign has something to undo.
  copy->SetDateButtons(TDateButtons{btnToday});
  copy->Assign(props);
  EXPECT_FALSE(copy->IsDateButtonsStored());
  EXPECT_EQ(copy->DateButtons(), (TDateButtons{btnClear, btnToday}));

  props->SetDateButtons(TDateButtons{btnClear, btnToday});
  EXPECT_TRUE(props->IsDateButtonsStored());
  props->SetDateButtons(TDateButtons{btnClear});
  copy->Assign(props);
  EXPECT_TRUE(copy->IsDateButtonsStored());
  EXPECT_EQ(copy->DateButtons(), TDateButtons{btnClear});
  props->AssignedValues()->RestoreDefaults();
  EXPECT_FALSE(props->IsDateButtonsStored());
  copy->Free();
  props->Free();
}

// ikStandard has no mask kind of its own: it answers the regular-expression kind with an empty
// mask. Code that asks whether a mask is in use must therefore look at the mask and not only at
// its kind.
TEST_F(DateEditTest, InputKindChoosesTheFormatControllersMask) {
  struct Case {
    TkxInputKind kind;
    TkxEditMaskKind maskKind;
    AnsiString mask;
  };
  const Case cases[] = {
      {ikMask, emkStandard, GetFormatController()->DateEditMask()},
      {ikRegExpr, emkRegExprEx, GetFormatController()->SmartInputPattern()},
      {ikStandard, emkRegExprEx, ""},
  };
  EXPECT_EQ(Props()->InputKind(), ikRegExpr);
  // An empty pattern would make the regular-expression case look just like the standard one.
  EXPECT_FALSE(GetFormatController()->SmartInputPattern().empty());
  for (const Case& c : cases) {
    Props()->SetInputKind(c.kind);
    EXPECT_EQ(Props()->MaskKind(), c.maskKind);
    EXPECT_EQ(Props()->StoredEditMask(), c.mask);
  }
}

}  // namespace

namespace {

TEST_F(DateEditTest, RegisteredWithItsDescription) {
  TkxRegisteredClasses* reg = GetRegisteredEditProperties();
  const int index = reg->GetIndexByClass(&TkxDateEditProperties::StaticClass());
  // Stops here for an unregistered class, because a negative index must not be used to ask for a
  // description.
  ASSERT_GE(index, 0);
  EXPECT_EQ(reg->GetDescription(index),
            "DateEdit|Represents an edit control with a dropdown calendar");
}

// The calendar in the open popup: a day chosen with the keys and Enter
// becomes the value and the popup closes after the key.
TEST_F(DateEditTest, EnterInTheOpenCalendarTakesTheDayAndCloses) {
  // The arrow moves the calendar's selection and Enter takes it over: right is one day, to May 21,
  // and down is one week, to May 27. Escape closes alone and leaves both the value and the
  // modified flag as they were.
  struct Case {
    const char* name;
    WORD key;
    TDateTime expected;
    bool modified;
  };
  const TDateTime start = EncodeDate(2024, 5, 20);
  const Case cases[] = {
      {"the next day", VK_RIGHT, start + 1, true},
      {"a week on", VK_DOWN, start + 7, true},
      {"Escape keeps the value", VK_ESCAPE, start, false},
  };
  Props()->SetSaveTime(false);
  // The focus-taking popup's own message loop would hold the test.
  edit->PopupWindow()->SetModalLoop(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetDate(start);
    Enter(edit);
    // Cleared after entering, so that a set flag at the end can come only from the calendar.
    edit->SetModifiedAfterEnter(false);
    edit->DropDown();
    ASSERT_TRUE(PumpUntil([this] { return edit->HasPopupWindow(); }, 30000));
    TkxDateEditCalendar* calendar = edit->Calendar();
    ASSERT_EQ(calendar->Parent(), edit->PopupWindow());
    EXPECT_DOUBLE_EQ(calendar->SelectDate(), start);
    // SendMessage to a window of the same thread calls its procedure directly, so the arrow has
    // been handled before Enter is sent.
    SendMessageA(calendar->Handle(), WM_KEYDOWN, c.key, KeyData(c.key));
    if (c.key != VK_ESCAPE)
      SendMessageA(calendar->Handle(), WM_KEYDOWN, VK_RETURN, KeyData(VK_RETURN));
    // The closing comes after the key has been handled, so messages are pumped until the popup is
    // gone, for 30 seconds at the longest.
    ASSERT_TRUE(PumpUntil([this] { return !edit->HasPopupWindow(); }, 30000));
    EXPECT_DOUBLE_EQ(edit->Date(), c.expected);
    EXPECT_EQ(edit->ModifiedAfterEnter(), c.modified);
  }
}

}  // namespace
