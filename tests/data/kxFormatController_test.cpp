// The formats made from the regional settings, and their update when the
// system reports a change of the "intl" settings.
#include "kxFormatController.h"

#include <gtest/gtest.h>

#include "FormatSettings.h"

namespace {

TEST(CurrencyFormat, FollowsEveryNegativeLayout) {
  // The index is the NegCurrFormat value and each entry is the negative section alone; the
  // positive "$,0.00" stays the same. For n = 5 the whole result is "$,0.00;-,0.00$".
  const char* expected[16] = {"($,0.00)", "-$,0.00",  "$-,0.00",   "$,0.00-",
                              "(,0.00$)", "-,0.00$",  ",0.00-$",   ",0.00$-",
                              "-,0.00 $", "-$ ,0.00", ",0.00 $-",  "$ ,0.00-",
                              "$ -,0.00", ",0.00- $", "($ ,0.00)", "(,0.00 $)"};
  TFormatSettings s;
  for (int n = 0; n < 16; ++n) {
    s.NegCurrFormat = static_cast<unsigned char>(n);
    EXPECT_EQ(GetCurrencyFormat(s), AnsiString("$,0.00;") + expected[n]) << n;
  }
}

TEST(CurrencyFormat, PositiveLayoutsDecimalsAndQuotedSymbols) {
  TFormatSettings s;
  s.CurrencyString = "kr.";
  s.CurrencyFormat = 3;
  s.NegCurrFormat = 8;
  // Zero decimals still leave the point, as in ",0.", and the point inside "kr." comes out quoted,
  // so that it is not taken for a decimal point.
  s.CurrencyDecimals = 0;
  EXPECT_EQ(GetCurrencyFormat(s), ",0. kr'.';-,0. kr'.'");
  s.CurrencyString = "";
  s.NegCurrFormat = 1;
  s.CurrencyDecimals = 2;
  EXPECT_EQ(GetCurrencyFormat(s), ";-,0.00");
}

TEST(DateFormats, DisplayFormatAndEditMaskFromTheShortFormat) {
  // A single d or M is doubled, so "d.M.yy" gives "dd.MM.yy" and two mask digits for each part.
  // The short display cuts MMMM to MMM, and a month name becomes lll in the mask. The row with gg
  // gets an empty mask.
  struct Case {
    const char *shortFormat, *display, *shortDisplay, *mask;
  } cases[] = {
      {"d.M.yy", "dd.MM.yy", "dd.MM.yy", "!99.99.99;1; "},
      {"dd/MM/yyyy", "dd/MM/yyyy", "dd/MM/yyyy", "!99/99/9999;1; "},
      {"d MMMM yyyy", "dd MMMM yyyy", "dd MMM yyyy", "!99 lll 9999;1; "},
      {"ee/M/d", "ee/MM/dd", "ee/MM/dd", "!99/99/99;1; "},
      {"gg y/M/d", "gg y/MM/dd", "gg y/MM/dd", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetDateDisplayFormat(c.shortFormat, false), c.display) << c.shortFormat;
    EXPECT_EQ(GetDateDisplayFormat(c.shortFormat, true), c.shortDisplay) << c.shortFormat;
    EXPECT_EQ(GetDateEditMask(c.shortFormat), c.mask) << c.shortFormat;
  }
}

class TRecordingListener : public IkxFormatControllerListener {
 public:
  void FormatChanged() override { ++calls; }
  int calls = 0;
};

class FormatControllerTest : public ::testing::Test {
 protected:
  // The settings are injected before the controller is created, so that it computes from them and
  // not from the machine's own.
  FormatControllerTest() {
    if (!Application) InitializeForms();
    TFormatSettings s;
    s.CurrencyString = "XYZ";
    s.ShortDateFormat = "gg yyyy/M/d";
    s.FirstDayOfWeek = 0;  // Monday
    settings = std::make_unique<TScopedFormatSettings>(s);
    controller = Create<TkxFormatController>();
  }
  // The controller is freed while the injected settings and the listener still exist, as members
  // go after this body. The flag is set back because Application outlives the test and one test
  // clears it.
  ~FormatControllerTest() override {
    controller->Free();
    Application->SetUpdateFormatSettings(true);
  }
  // SendMessageA returns only after the message is handled, so the caller can check the listener
  // at once. A listener must be registered first, or there is no window to send to.
  void Send(const char* section) {
    SendMessageA(controller->WindowHandle(), WM_SETTINGCHANGE, 0,
                 reinterpret_cast<LPARAM>(section));
  }

  std::unique_ptr<TScopedFormatSettings> settings;
  TkxFormatController* controller;
  TRecordingListener listener;
};

TEST_F(FormatControllerTest, ComputesFromTheInjectedSettings) {
  EXPECT_EQ(controller->CurrencyFormat(), "XYZ,0.00;(XYZ,0.00)");
  EXPECT_EQ(controller->DateEditMask(), "");
  EXPECT_EQ(controller->SmartInputPattern(), "");
  EXPECT_EQ(controller->FirstDayOfWeek(), 1);
}

TEST_F(FormatControllerTest, TheHiddenWindowLivesWhileThereAreListeners) {
  EXPECT_EQ(controller->WindowHandle(), nullptr);
  controller->AddListener(&listener);
  controller->AddListener(&listener);
  EXPECT_EQ(controller->ListenerCount(), 1);
  // The handle is kept because the controller reports null after the removal; IsWindow then shows
  // that the window itself is gone.
  HWND window = controller->WindowHandle();
  EXPECT_TRUE(IsWindow(window));
  controller->RemoveListener(&listener);
  EXPECT_EQ(controller->WindowHandle(), nullptr);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(FormatControllerTest, RecomputesOnlyForIntlWhileFollowingTheSystem) {
  controller->AddListener(&listener);
  Send("Policy");
  EXPECT_EQ(listener.calls, 0);
  Application->SetUpdateFormatSettings(false);
  Send("intl");
  EXPECT_EQ(listener.calls, 0);
  EXPECT_EQ(controller->CurrencyFormat(), "XYZ,0.00;(XYZ,0.00)");
  Application->SetUpdateFormatSettings(true);
  Send("intl");
  EXPECT_EQ(listener.calls, 1);
  // The settings were read again from the system: the injected ones are gone.
  EXPECT_EQ(controller->CurrencyFormat(), GetCurrencyFormat(FormatSettings()));
  EXPECT_NE(controller->CurrencyFormat(), "XYZ,0.00;(XYZ,0.00)");
  // The injected format with gg gave an empty mask, so a filled one shows that the date formats
  // were recomputed too.
  EXPECT_NE(controller->DateEditMask(), "");
  controller->RemoveListener(&listener);
}

TEST(GetFormatController, IsOneObject) { EXPECT_EQ(GetFormatController(), GetFormatController()); }

}  // namespace
