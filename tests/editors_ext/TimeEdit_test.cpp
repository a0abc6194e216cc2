// The time editor: its masks from the locale's afternoon text, text to
// seconds and time, the kept date part, the steps of the part under the
// caret and the typing filter.
#include <cmath>
#include <cstring>
#include <vector>

#include "DateUtils.h"
#include "TimeCurrencyFixture.h"
#include "kxEditRepository.h"

using namespace time_currency_fixture;

namespace {

constexpr double kHour = 1.0 / 24;
constexpr double kMinute = kHour / 60;
constexpr double kSecond = kMinute / 60;

class TimeEditTest : public TimeCurrencyTest {
 protected:
  TkxTimeEdit* NewTime(TkxTimeEditTimeFormat AFormat, bool AUse24, int ATop = 10) {
    auto* e = NewEdit<TkxTimeEdit>(ATop);
    e->Properties()->SetTimeFormat(AFormat);
    e->Properties()->SetUse24HourFormat(AUse24);
    return e;
  }
  // A focused editor showing AValue.
  TkxTimeEdit* Focused(TkxTimeEditTimeFormat AFormat, bool AUse24, double AValue) {
    TkxTimeEdit* e = NewTime(AFormat, AUse24);
    e->SetEditValue(VarFromDateTime(AValue));
    Enter(e);
    return e;
  }
  static double Seconds(TkxTimeEdit* AEdit) { return AEdit->GetValue().AsDouble(); }

  ScopedLocale locale{SettingsWith("PM", "AM")};
};

TEST_F(TimeEditTest, MasksFollowTheLayoutAndTheAfternoonText) {
  struct Case {
    const char* pm;
    TkxTimeEditTimeFormat format;
    bool use24;
    const char* mask;
    const char* display;
  } cases[] = {
      {"PM", tfHourMinSec, false, "00:00:00 cc;1;0", "hh:nn:ss ampm"},
      {"PM", tfHourMin, false, "00:00 cc;1;0", "hh:nn ampm"},
      {"PM", tfHour, false, "00 cc;1;0", "hh ampm"},
      {"PM", tfHourMinSec, true, "00:00:00;1;0", "hh:nn:ss"},
      {"PM", tfHourMin, true, "00:00;1;0", "hh:nn"},
      {"PM", tfHour, true, "00;1;0", "hh"},
      {"", tfHourMinSec, false, "00:00:00;1;0", "hh:nn:ss ampm"},
      {"", tfHour, false, "00;1;0", "hh ampm"},
      // A blank inside the text stays a blank.
      {"p m", tfHourMin, false, "00:00 c c;1;0", "hh:nn ampm"},
      {"nachm.", tfHourMinSec, false, "00:00:00 cccccc;1;0", "hh:nn:ss ampm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pm) + " / " + c.mask);
    ScopedLocale inner(SettingsWith(c.pm));
    Owned<TkxTimeEditProperties> p(Create<TkxTimeEditProperties>(nullptr));
    p->SetTimeFormat(c.format);
    p->SetUse24HourFormat(c.use24);
    EXPECT_EQ(p->EditMask(), c.mask);
    EXPECT_EQ(p->TimeDisplayFormat(), c.display);
  }
}

TEST_F(TimeEditTest, AFormatChangeRebuildsTheMasksOfExistingEditors) {
  TkxTimeEdit* e = NewTime(tfHourMinSec, false);
  EXPECT_EQ(e->Properties()->EditMask(), "00:00:00 cc;1;0");
  {
    ScopedLocale changed(SettingsWith("p.m."));
    // The controller tells every listener: the unit's first, then the editors'.
    e->Properties()->FormatChanged();
    EXPECT_EQ(e->Properties()->EditMask(), "00:00:00 cccc;1;0");
    EXPECT_EQ(GetTimeEditFormat(tfHour, false).EditMask, "00 cccc;1;0");
  }
  e->Properties()->FormatChanged();
  EXPECT_EQ(e->Properties()->EditMask(), "00:00:00 cc;1;0");
}

TEST_F(TimeEditTest, TheSettingsChangeMessageRebuildsFromTheSystemTexts) {
  TkxFormatController* controller = GetFormatController();
  ASSERT_NE(controller->WindowHandle(), nullptr);
  {
    ScopedLocale odd(SettingsWith("xyz"));
    ASSERT_EQ(GetTimeEditFormat(tfHourMin, false).EditMask, "00:00 ccc;1;0");
    SendMessageA(controller->WindowHandle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("intl"));
    // The settings were read from the system again, and the masks with them.
    AnsiString suffix;
    const AnsiString noon = FormatDateTime("hh:mm:ss AMPM", 1.5);
    for (size_t i = 8; i < noon.size(); ++i) suffix += noon[i] == ' ' ? ' ' : 'c';
    while (!suffix.empty() && suffix.back() == ' ') suffix.pop_back();
    EXPECT_NE(FormatSettings().TimePMString, "xyz");
    EXPECT_EQ(GetTimeEditFormat(tfHourMin, false).EditMask, "00:00" + suffix + ";1;0");
  }
}

TEST_F(TimeEditTest, TextGivesSecondsAndTime) {
  struct Case {
    TkxTimeEditTimeFormat format;
    bool use24;
    const char* text;
    double seconds;
    double time;
  } cases[] = {
      {tfHourMinSec, false, "12:00:00 PM", 43200, 0.5},
      {tfHourMinSec, false, "12:00:00 AM", 0, 0},
      {tfHourMinSec, false, "01:30:15 PM", 48615, 13 * kHour + 30 * kMinute + 15 * kSecond},
      {tfHourMinSec, true, "23:59:59", 86399, 86399 * kSecond},
      {tfHourMin, true, "10:05", 36300, 10 * kHour + 5 * kMinute},
      // The hour-only form is read with ":00".
      {tfHour, true, "07", 25200, 7 * kHour},
      {tfHour, false, "07 PM", 68400, 19 * kHour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TkxTimeEdit* e = NewTime(c.format, c.use24);
    Enter(e);
    SetWindowTextA(Inner(e)->Handle(), c.text);
    EXPECT_EQ(Text(e), c.text);
    EXPECT_DOUBLE_EQ(Seconds(e), c.seconds);
    EXPECT_NEAR(e->Time(), c.time, 1e-9);
    Leave();
    e->Free();
  }
}

TEST_F(TimeEditTest, WritingTimeKeepsTheDatePart) {
  struct Case {
    double stored;
    double time;
    double result;
  } cases[] = {
      {45000.25, 0.75, 45000.75},
      {45000.25, 1.5, 45000.5},  // only the fraction of the new value counts
      {-3.25, 0.5, -3.5},        // before the epoch the time subtracts
      {0, 0.125, 0.125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TkxTimeEdit* e = NewTime(tfHourMinSec, true);
    e->SetEditValue(VarFromDateTime(c.stored));
    e->SetTime(c.time);
    EXPECT_NEAR(e->EditValue().AsDouble(), c.result, 1e-9);
    EXPECT_NEAR(e->Time(), std::fabs(c.result - std::trunc(c.result)), 1e-9);
    e->Free();
  }
  // Clear keeps the date as well.
  TkxTimeEdit* e = NewTime(tfHourMinSec, true);
  e->SetEditValue(VarFromDateTime(45000.25));
  e->Clear();
  EXPECT_DOUBLE_EQ(e->EditValue().AsDouble(), 45000.0);
  // A focused editor reads the time from its text, the date kept.
  e->SetEditValue(VarFromDateTime(45000.25));
  Enter(e);
  SetWindowTextA(Inner(e)->Handle(), "18:00:00");
  EXPECT_DOUBLE_EQ(e->Time(), 0.75);
  Leave();
  EXPECT_NEAR(e->EditValue().AsDouble(), 45000.75, 1e-9);
}

TEST_F(TimeEditTest, ShowDateShowsTheDateOfAnUnfocusedValue) {
  struct Case {
    bool showDate;
    double value;
    bool withDate;
  } cases[] = {
      {true, 45000.5, true},
      {false, 45000.5, false},
      {true, 0.5, false},  // no date part: the time alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.showDate);
    TkxTimeEdit* e = NewTime(tfHourMinSec, true);
    e->Properties()->SetShowDate(c.showDate);
    e->SetEditValue(VarFromDateTime(c.value));
    const AnsiString shown =
        WideStringToString(e->Properties()->GetDisplayText(e->EditValue(), true));
    EXPECT_EQ(shown, c.withDate ? DateTimeToStr(c.value) : AnsiString("12:00:00"));
    EXPECT_EQ(WideStringToString(e->GetDisplayText()), shown);
    // Focused, the editing text is the time only.
    Enter(e);
    EXPECT_EQ(Text(e), "12:00:00");
    Leave();
    e->Free();
  }
}

TEST_F(TimeEditTest, KeysStepThePartUnderTheCaret) {
  struct Case {
    const char* name;
    bool use24;
    int caret;
    WORD key;
    double delta;  // seconds
    const char* text;
  } cases[] = {
      {"Up on the hours", true, 1, VK_UP, 3600, "11:20:30"},
      {"Down on the hours", true, 0, VK_DOWN, -3600, "09:20:30"},
      {"Up on the minutes", true, 4, VK_UP, 60, "10:21:30"},
      {"PageUp on the minutes", true, 4, VK_PRIOR, 600, "10:30:30"},
      {"Up on the seconds", true, 7, VK_UP, 1, "10:20:31"},
      {"PageDown on the seconds", true, 8, VK_NEXT, -10, "10:20:20"},
      {"caret after a separator: the part before it", true, 3, VK_UP, 3600, "11:20:30"},
      {"Up on AM/PM switches to the afternoon", false, 10, VK_UP, 43200, "10:20:30 PM"},
      {"Down on AM/PM switches as well", false, 9, VK_DOWN, 43200, "10:20:30 PM"},
  };
  const double start = 10 * kHour + 20 * kMinute + 30 * kSecond;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxTimeEdit* e = Focused(tfHourMinSec, c.use24, start);
    const double before = Seconds(e);
    Select(e, c.caret);
    Key(e, c.key);
    EXPECT_EQ(Text(e), c.text);
    EXPECT_DOUBLE_EQ(Seconds(e) - before, c.delta);
    Leave();
    e->Free();
  }
  // Twice on AM/PM comes back to the morning.
  TkxTimeEdit* e = Focused(tfHourMinSec, false, start);
  Select(e, 10);
  Key(e, VK_UP);
  Key(e, VK_UP);
  EXPECT_EQ(Text(e), "10:20:30 AM");
}

TEST_F(TimeEditTest, TheTypingFilterChecksEachPart) {
  struct Case {
    bool use24;
    double value;
    int caret;
    char key;
    bool valid;
  } cases[] = {
      {true, 10 * kHour, 0, '2', true},   // 20
      {true, 10 * kHour, 0, '3', false},  // 30
      {true, 20 * kHour, 1, '3', true},   // 23
      {true, 20 * kHour, 1, '4', false},  // 24
      {true, 10 * kHour, 0, '0', true},   // 00
      {true, 10 * kHour, 0, 'a', false},
      {false, 10 * kHour, 0, '1', true},   // 10
      {false, 10 * kHour, 0, '2', false},  // 20
      {false, 10 * kHour, 1, '2', true},   // 12
      {false, 10 * kHour, 1, '3', false},  // 13
      {false, 10 * kHour, 0, '0', false},  // 00 is no 12-hour hour
      {true, 0, 3, '5', true},
      {true, 0, 3, '6', false},
      {true, 0, 4, '9', true},  // the second minute digit is free
      {true, 0, 6, '7', false},
      {true, 0, 7, '7', true},
      {false, 0, 9, 'P', false},  // the AM/PM part takes no characters
      {false, 0, 9, 8, true},     // Backspace always
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.use24 << " caret " << c.caret << " '" << c.key << "'");
    TkxTimeEdit* e = Focused(tfHourMinSec, c.use24, c.value);
    Select(e, c.caret);
    EXPECT_EQ(e->IsValidChar(c.key), c.valid);
    Leave();
    e->Free();
  }
  // Typed: "7" as the first minute digit is refused with a beep.
  TkxTimeEdit* e = Focused(tfHourMinSec, true, 10 * kHour);
  e->Properties()->SetBeepOnError(true);
  Select(e, 3);
  const int beeps = Beeps();
  Type(e, "7");
  EXPECT_EQ(Text(e), "10:00:00");
  EXPECT_GT(Beeps(), beeps);
  Type(e, "4");
  EXPECT_EQ(Text(e), "10:40:00");
  // The typed time validates: no number check of the spin editor applies.
  EXPECT_TRUE(e->ValidateEdit(false));
  Leave();
  EXPECT_NEAR(e->Time(), 10 * kHour + 40 * kMinute, 1e-9);
}

class TKeyLog : public TObject {
  KL_CLASS(TKeyLog, TObject)
 public:
  void AfterKeyDown(TObject*, WORD& Key, TShiftState) { keys.push_back(Key); }
  std::vector<WORD> keys;
};

TEST_F(TimeEditTest, BackspaceAndDeleteInTheAfternoonPartOnlyMoveTheCaret) {
  TkxTimeEdit* e = Focused(tfHourMinSec, false, 14 * kHour);
  ASSERT_EQ(Text(e), "02:00:00 PM");
  TKeyLog log;
  e->OnAfterKeyDown = TKeyEvent(&log, &TKeyLog::AfterKeyDown);
  Select(e, 11);
  // Backspace: the key and its character.
  Key(e, VK_BACK);
  SendMessageA(Inner(e)->Handle(), WM_CHAR, 8, 1);
  EXPECT_EQ(Text(e), "02:00:00 PM");
  EXPECT_EQ(Sel(e), std::make_pair(10, 0));
  Key(e, VK_DELETE);
  EXPECT_EQ(Text(e), "02:00:00 PM");
  EXPECT_EQ(log.keys, std::vector<WORD>{VK_DELETE});
  // The value is unchanged after leaving.
  Leave();
  EXPECT_NEAR(e->Time(), 14 * kHour, 1e-9);
}

TEST_F(TimeEditTest, AFocusedEditorWithoutValueShowsMidnight) {
  struct Case {
    TkxTimeEditTimeFormat format;
    bool use24;
    const char* text;
  } cases[] = {
      {tfHourMinSec, true, "00:00:00"},
      {tfHourMin, false, "12:00 AM"},
      {tfHour, true, "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TkxTimeEdit* e = NewTime(c.format, c.use24);
    Variant shown;
    e->Properties()->PrepareDisplayValue(Null(), shown, true);
    EXPECT_EQ(VarToStr(shown), c.text);
    e->Properties()->PrepareDisplayValue(Null(), shown, false);
    EXPECT_EQ(VarToStr(shown), "");
    // A string value is read as a date-time first.
    e->Properties()->PrepareDisplayValue(Variant(AnsiString("13:30:00")), shown, true);
    EXPECT_EQ(VarToStr(shown),
              c.use24 ? AnsiString("13:30:00").substr(0, strlen(c.text)) : AnsiString("01:30 PM"));
    // A string that is no date-time shows today at midnight.
    e->Properties()->PrepareDisplayValue(Variant(AnsiString("no time")), shown, true);
    EXPECT_EQ(VarToStr(shown), c.text);
    EXPECT_THROW(
        e->Properties()->PrepareDisplayValue(VarArrayOf({Variant(1), Variant(2)}), shown, true),
        EConvertError);
    e->Free();
  }
}

TEST_F(TimeEditTest, PropertiesDefaultsAssignAndRegistration) {
  Owned<TkxTimeEditProperties> p(Create<TkxTimeEditProperties>(nullptr));
  EXPECT_EQ(p->MinValue(), 0);
  EXPECT_EQ(p->MaxValue(), 86399);
  EXPECT_EQ(p->ValueType(), vtFloat);
  EXPECT_TRUE(p->IgnoreMaskBlank());
  EXPECT_TRUE(p->AlwaysShowBlanksAndLiterals());
  EXPECT_FALSE(p->IsSpinClamped());
  Owned<TkxTimeEditProperties> q(Create<TkxTimeEditProperties>(nullptr));
  q->SetShowDate(true);
  q->SetTimeFormat(tfHourMin);
  q->SetUse24HourFormat(false);
  p->Assign(q.get());
  EXPECT_TRUE(p->ShowDate());
  EXPECT_EQ(p->TimeFormat(), tfHourMin);
  EXPECT_EQ(p->EditMask(), "00:00 cc;1;0");
  // Validation reports a failure with the conversion text; the text itself
  // is not checked as a number.
  AnsiString error;
  bool failed = false;
  Variant text(AnsiString("10:20:30 PM"));
  p->ValidateDisplayValue(text, error, failed, nullptr);
  EXPECT_EQ(error, "Could not convert to time");
  EXPECT_FALSE(failed);
  TkxRegisteredClasses* registry = GetRegisteredEditProperties();
  EXPECT_EQ(
      registry->GetDescription(registry->GetIndexByClass(&TkxTimeEditProperties::StaticClass())),
      "TimeEdit|Represents an editor displaying time values");
}

}  // namespace

// A host may give the editor it made in place a parent before its font (the
// filter control does): until then the spin and time editors lay out their
// buttons in the default font.
TEST_F(TimeEditTest, AnInplaceSpinTakesAParentBeforeItsHostsFont) {
  TkxCustomEdit* made[] = {TkxSpinEdit::StaticClass().CreateInplace(form),
                           TkxTimeEdit::StaticClass().CreateInplace(form)};
  for (TkxCustomEdit* e : made) {
    SCOPED_TRACE(e->ClassName());
    EXPECT_NO_THROW({
      e->SetParent(form);
      e->SetBounds(10, 10, 150, 24);
      e->HandleNeeded();
      Pump();
    });
    TkxCustomEditViewInfo* vi = e->EditViewInfo();
    ASSERT_GT(vi->ButtonCount(), 0);
    EXPECT_GT(vi->ButtonsInfo[0]->Bounds.Right - vi->ButtonsInfo[0]->Bounds.Left, 0);
    e->Free();
  }
}
