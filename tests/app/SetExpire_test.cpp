// Set Expire Date refuses a day count whose date lies outside the dates the
// program keeps, instead of storing a date wrapped into another century.
#include "SetExpire.h"

#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "DBTables.h"
#include "DateUtils.h"
#include "FormatSettings.h"
#include "KeyTyping.h"
#include "ModalScript.h"

namespace {

class SetExpireTest : public AppWindowTest {
 protected:
  void TearDown() override {
    for (int i = Screen->CustomFormCount() - 1; i >= 0; --i)
      if (auto* box = dynamic_cast<TfrmSetExpire*>(Screen->CustomForms(i))) box->Free();
    if (DM && DM->qryPasswords->Active() && DM->qryPasswords->State() == dsEdit)
      DM->qryPasswords->Cancel();
    AppWindowTest::TearDown();
  }
  static bool BoxOpen() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (dynamic_cast<TfrmSetExpire*>(Screen->CustomForms(i))) return true;
    return false;
  }
};

TEST_F(SetExpireTest, ADayCountPastTheLastDateIsRefused) {
  OpenFixture();
  LocateGroup(1);
  LoadGroupPasswords();
  TQuery* accounts = DM->qryPasswords;
  ASSERT_FALSE(accounts->IsEmpty());
  const Variant before = DM->qryPasswordsExpireDate->Value();

  // Typed as a user types it, and taken with Enter.
  TfrmSetExpire* box = Create<TfrmSetExpire>(Application);
  box->Show();
  box->DateFrom->SetDate(EncodeDate(2026, 12, 14));
  box->txtDays->SetFocus();
  Application->ProcessMessages();
  HWND days = GetFocus();
  SendMessageA(days, EM_SETSEL, 0, -1);
  TypeKeys(days, "3000000");
  PressEnter(days);
  Application->ProcessMessages();
  EXPECT_EQ(Boxes(), std::vector<std::string>{kExpireOutOfRangeMessage});
  EXPECT_TRUE(BoxOpen());
  EXPECT_NE(accounts->State(), dsEdit);
  EXPECT_EQ(DM->qryPasswordsExpireDate->Value(), before);

  // The last day itself is taken; one day more is not; nor a day before the first.
  const struct {
    TDateTime from;
    int days;
    bool taken;
  } cases[] = {
      {EncodeDate(9999, 12, 1), 30, true},
      {EncodeDate(9999, 12, 1), 31, false},
      {EncodeDate(100, 1, 31), -30, true},
      {EncodeDate(100, 1, 31), -31, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    if (accounts->State() == dsEdit) accounts->Cancel();
    if (!BoxOpen()) {
      box = Create<TfrmSetExpire>(Application);
      box->Show();
    }
    ui_.Clear();
    box->DateFrom->SetDate(c.from);
    box->txtDays->SetValue(c.days);
    box->cmdOK->Click();
    Application->ProcessMessages();
    EXPECT_EQ(BoxOpen(), !c.taken);
    EXPECT_EQ(Boxes().empty(), c.taken);
    if (c.taken)
      EXPECT_EQ(DM->qryPasswordsExpireDate->AsDateTime(), c.from + c.days);
    else
      EXPECT_NE(accounts->State(), dsEdit);
  }
}

// A part of a day typed into the count goes to the day it falls on: the
// expiry date keeps a date, never a time of day.
TEST_F(SetExpireTest, APartOfADayStoresTheDayItFallsOn) {
  TScopedFormatSettings us{TFormatSettings()};
  OpenFixture();
  LocateGroup(1);
  LoadGroupPasswords();
  TQuery* accounts = DM->qryPasswords;
  ASSERT_FALSE(accounts->IsEmpty());
  const TDateTime from = EncodeDate(2026, 12, 14);
  const struct {
    const char* typed;
    TDateTime expires;
  } cases[] = {{"1.5", from + 1}, {"0.25", from}, {"-0.5", from - 1}, {"-1.5", from - 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TfrmSetExpire* box = Create<TfrmSetExpire>(Application);
    box->Show();
    box->DateFrom->SetDate(from);
    box->txtDays->SetFocus();
    Application->ProcessMessages();
    HWND days = GetFocus();
    SendMessageA(days, EM_SETSEL, 0, -1);
    TypeKeys(days, c.typed);
    PressEnter(days);
    Application->ProcessMessages();
    EXPECT_FALSE(BoxOpen());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(DM->qryPasswordsExpireDate->AsDateTime(), c.expires);
    if (accounts->State() == dsEdit) accounts->Cancel();
  }
}

}  // namespace
