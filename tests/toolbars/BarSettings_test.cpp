/*
 * Checks how the toolbar code reads its settings from Windows: menu delay and sound,
 * version-dependent looks, monitor rectangles, mouse-leave requests, menu font and string
 * resources. The fixture hands the code under test a table of replacement functions and a scratch
 * registry key, and the replacements answer from one global record. A test first changes that
 * record or the scratch key, then calls Apply to install the table again, then asks the public
 * functions for their result. Apply has to come after the changes wherever the code keeps a value
 * it has read. The order matters less for the fakes themselves, which look at the record on each
 * call.
 */
#include <windows.h>
// The sound flags need the platform's base types first.
#include <mmsystem.h>

#include <string>

#include "BarConsts.h"
#include "BarFixture.h"
#include "Registry.h"
#include "UIService.h"

namespace {

// What the replaced system calls answer; each test sets what it needs.
struct TFakeSystem {
  bool delayOk = true;
  int delay = 0;
  DWORD platform = VER_PLATFORM_WIN32_NT;
  // With the minor number below this makes version 6.1 on the NT platform, new enough for the
  // version checks in these tests, so a test that doesn't care about versions needn't set
  // anything.
  DWORD major = 6;
  DWORD minor = 1;
  bool versionOk = true;
  int flatMenu = -1;  // -1: the query fails
  // Works like flatMenu: a negative number makes the query fail, 0 and 1 are the answers off and
  // on.
  int cues = -1;
  bool workAreaOk = true;
  // Differs from the 1280 x 1024 screen of FakeGetSystemMetrics, so a result shows which of the
  // two fallbacks produced it.
  RECT workArea{0, 0, 1000, 700};
  bool menuFontOk = false;
  LOGFONTA menuFont{};
  int monitors = 1;
  bool monitorFunctions = true;
  bool monitorInfoOk = true;
  bool trackMouse = true;
  // Copies of the requests, since the caller's structure may be gone by the time a test looks at
  // them.
  std::vector<TRACKMOUSEEVENT> tracked;
};
// Global because the replaced functions are plain function pointers with the system's signatures
// and have no parameter through which a test could pass its state.
TFakeSystem fake;

// A query set to fail returns FALSE and leaves Value untouched, as a caller must expect from the
// real function. Actions without a case go to the real system.
BOOL WINAPI FakeSystemParametersInfo(UINT Action, UINT Param, PVOID Value, UINT WinIni) {
  switch (Action) {
    case SPI_GETMENUSHOWDELAY:
      if (!fake.delayOk) return FALSE;
      *static_cast<int*>(Value) = fake.delay;
      return TRUE;
    case SPI_GETFLATMENU:
      if (fake.flatMenu < 0) return FALSE;
      *static_cast<BOOL*>(Value) = fake.flatMenu;
      return TRUE;
    case SPI_GETKEYBOARDCUES:
      if (fake.cues < 0) return FALSE;
      *static_cast<BOOL*>(Value) = fake.cues;
      return TRUE;
    case SPI_GETWORKAREA:
      if (!fake.workAreaOk) return FALSE;
      *static_cast<RECT*>(Value) = fake.workArea;
      return TRUE;
    case SPI_GETNONCLIENTMETRICS:
      if (!fake.menuFontOk) return FALSE;
      static_cast<NONCLIENTMETRICSA*>(Value)->lfMenuFont = fake.menuFont;
      return TRUE;
  }
  return SystemParametersInfoA(Action, Param, Value, WinIni);
}

// Fills in just the three numbers the tests vary; the other members of the structure keep what the
// caller put there.
BOOL WINAPI FakeGetVersionEx(LPOSVERSIONINFOA Info) {
  if (!fake.versionOk) return FALSE;
  Info->dwPlatformId = fake.platform;
  Info->dwMajorVersion = fake.major;
  Info->dwMinorVersion = fake.minor;
  return TRUE;
}

// The screen size is fixed, so that expected rectangles don't depend on the machine running the
// test; other indexes get the real answer.
int WINAPI FakeGetSystemMetrics(int Index) {
  switch (Index) {
    case SM_CMONITORS:
      return fake.monitors;
    case SM_CXSCREEN:
      return 1280;
    case SM_CYSCREEN:
      return 1024;
  }
  return GetSystemMetrics(Index);
}

// Two monitors side by side: 0..1024 and 1024..2048.
const RECT kLeftMonitor{0, 0, 1024, 768}, kLeftWork{0, 0, 1024, 728};
const RECT kRightMonitor{1024, 0, 2048, 768}, kRightWork{1024, 30, 2048, 768};
// Mere tokens that FakeGetMonitorInfo compares. They name no real monitor, so they must not reach
// a real system function.
HMONITOR const kLeft = reinterpret_cast<HMONITOR>(1), kRight = reinterpret_cast<HMONITOR>(2);

// Decides by the middle of the rectangle: 1495..1505 has its middle at 1500, which is not below
// 1024, so it belongs to the right monitor. The flags for a rectangle on no monitor are ignored,
// because one of the two is returned in any case.
HMONITOR WINAPI FakeMonitorFromRect(LPCRECT R, DWORD) {
  return (R->left + R->right) / 2 < 1024 ? kLeft : kRight;
}
HMONITOR WINAPI FakeMonitorFromPoint(POINT P, DWORD) { return P.x < 1024 ? kLeft : kRight; }
HMONITOR WINAPI FakeMonitorFromWindow(HWND, DWORD) { return kLeft; }
BOOL WINAPI FakeGetMonitorInfo(HMONITOR M, LPMONITORINFO Info) {
  if (!fake.monitorInfoOk) return FALSE;
  // Whatever is not kLeft counts as the right monitor, including a null handle.
  Info->rcMonitor = M == kLeft ? kLeftMonitor : kRightMonitor;
  Info->rcWork = M == kLeft ? kLeftWork : kRightWork;
  return TRUE;
}
BOOL WINAPI FakeTrackMouseEvent(LPTRACKMOUSEEVENT Request) {
  fake.tracked.push_back(*Request);
  return TRUE;
}

// Plays the part of looking up a function in user32 by name. A null result means that this Windows
// lacks the function, which is how the tests reach the fallbacks for older systems.
FARPROC FakeUser32Proc(const char* Name) {
  std::string name = Name;
  auto as = [](auto f) { return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f)); };
  if (fake.monitorFunctions) {
    if (name == "MonitorFromRect") return as(FakeMonitorFromRect);
    if (name == "MonitorFromPoint") return as(FakeMonitorFromPoint);
    if (name == "MonitorFromWindow") return as(FakeMonitorFromWindow);
    if (name == "GetMonitorInfoA") return as(FakeGetMonitorInfo);
  }
  // Has its own switch, apart from monitorFunctions, so that either group can be missing alone.
  if (name == "TrackMouseEvent") return fake.trackMouse ? as(FakeTrackMouseEvent) : nullptr;
  return nullptr;
}

// The settings of a scratch key in the test prefix take the place of the
// current user's.
class BarSettingsTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    // The record outlives a test, so it goes back to its defaults here; otherwise the order of the
    // tests would matter.
    fake = TFakeSystem{};
    // One key per process: test programs may run side by side.
    scratch = "Software\\KeyloomTests\\BarSettings" + std::to_string(GetCurrentProcessId());
    // Removes what an interrupted run with the same process number may have left behind.
    RegDeleteTreeA(HKEY_CURRENT_USER, scratch.c_str());
    RegCreateKeyExA(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &user, nullptr);
    // Must follow the opening of the key, because the table takes the value of the handle.
    Apply();
  }
  void TearDown() override {
    // The handle is closed before the tree it refers to is deleted.
    RegCloseKey(user);
    RegDeleteTreeA(HKEY_CURRENT_USER, scratch.c_str());
    BarTest::TearDown();
  }
  // Makes the fakes current (and forgets what was read once).
  void Apply() {
    // The cursor and message positions come from the real functions; the remaining entries are
    // fakes or the scratch key.
    SetBarSystemQueries(TBarSystemQueries{FakeSystemParametersInfo, FakeGetVersionEx,
                                          FakeGetSystemMetrics, GetCursorPos, FakeUser32Proc, user,
                                          GetMessagePos});
  }
  // Creates the missing keys along Path as well. A null Name writes the key's default value, and
  // the stored size counts the terminating zero, as REG_SZ data should.
  void SetString(const char* Path, const char* Name, const std::string& Value) {
    HKEY key;
    RegCreateKeyExA(user, Path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                   static_cast<DWORD>(Value.size() + 1));
    RegCloseKey(key);
  }
  // Writes a value of the wrong type for settings that are expected to be text.
  void SetDword(const char* Path, const char* Name, DWORD Value) {
    HKEY key;
    RegCreateKeyExA(user, Path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, Name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value), sizeof(Value));
    RegCloseKey(key);
  }

  std::string scratch;
  // Takes the place of HKEY_CURRENT_USER in the table, so paths such as "Control Panel\\Desktop"
  // are looked up below the scratch key.
  HKEY user = nullptr;
};

// The system's answer wins, with negative numbers raised to 0: -3 gives 0. If the query fails, the
// registry text counts, and text that is no number, a negative number or a value of another type
// gives 0. A missing key or value gives 400, and so does a version below 4, even with 250 and
// "300" on offer.
TEST_F(BarSettingsTest, MenuOpenDelayFollowsTheSystemThenTheRegistry) {
  // sNoValue creates the key with an unrelated value in it, to tell a missing value from a missing
  // key.
  enum TStored { sNoKey, sNoValue, sString, sDword };
  struct Case {
    const char* name;
    DWORD major;
    bool queryOk;
    int query;
    TStored stored;
    const char* text;
    int expected;
  } cases[] = {
      {"query 0", 6, true, 0, sString, "900", 0},
      {"query 250", 6, true, 250, sString, "900", 250},
      {"negative query", 6, true, -3, sNoKey, "", 0},
      {"value missing", 6, false, 0, sNoValue, "", 400},
      {"key missing", 6, false, 0, sNoKey, "", 400},
      {"registry 300", 6, false, 0, sString, "300", 300},
      {"not a number", 6, false, 0, sString, "abc", 0},
      {"not a string", 6, false, 0, sDword, "", 0},
      {"negative text", 6, false, 0, sString, "-5", 0},
      {"before version 4", 3, true, 250, sString, "300", 400},
  };
  const char* desktop = "Control Panel\\Desktop";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the key; otherwise the text of the case before would still be
    // found.
    RegDeleteTreeA(user, "Control Panel");
    if (c.stored == sNoValue) SetString(desktop, "Other", "1");
    if (c.stored == sString) SetString(desktop, "MenuShowDelay", c.text);
    if (c.stored == sDword) SetDword(desktop, "MenuShowDelay", 100);
    fake.major = c.major;
    fake.delayOk = c.queryOk;
    fake.delay = c.query;
    Apply();
    EXPECT_EQ(MenuOpenDelay(), c.expected);
  }
}

TEST_F(BarSettingsTest, RegistryMenuDelayIsReadOnce) {
  fake.delayOk = false;
  SetString("Control Panel\\Desktop", "MenuShowDelay", "300");
  Apply();
  EXPECT_EQ(MenuOpenDelay(), 300);
  SetString("Control Panel\\Desktop", "MenuShowDelay", "500");
  // The registry already says 500, but the first answer is kept until Apply installs the queries
  // again.
  EXPECT_EQ(MenuOpenDelay(), 300);
  Apply();
  EXPECT_EQ(MenuOpenDelay(), 500);
}

// On NT from version 5 the default value of the event's .Current key decides, and only a text that
// isn't empty counts as a sound. On the older systems in the table the answer is true even without
// a key.
TEST_F(BarSettingsTest, MenuSoundAssignedLooksForASoundFile) {
  enum TStored { sNoKey, sNoDefault, sValue };
  struct Case {
    const char* name;
    DWORD platform;
    DWORD major;
    TStored stored;
    const char* value;
    bool expected;
  } cases[] = {
      {"file name", VER_PLATFORM_WIN32_NT, 6, sValue, "pop.wav", true},
      {"empty default", VER_PLATFORM_WIN32_NT, 6, sValue, "", false},
      {"no default value", VER_PLATFORM_WIN32_NT, 6, sNoDefault, "", false},
      {"key missing", VER_PLATFORM_WIN32_NT, 6, sNoKey, "", false},
      {"longer than the probe", VER_PLATFORM_WIN32_NT, 6, sValue,
       "C:\\Windows\\Media\\Menu Popup Sound.wav", true},
      {"seven characters", VER_PLATFORM_WIN32_NT, 6, sValue, "abc.wav", true},
      {"before Windows 2000", VER_PLATFORM_WIN32_NT, 4, sNoKey, "", true},
      {"not NT", VER_PLATFORM_WIN32_WINDOWS, 6, sNoKey, "", true},
  };
  const char* path = "AppEvents\\Schemes\\Apps\\.Default\\MenuPopup\\.Current";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteTreeA(user, "AppEvents");
    if (c.stored == sNoDefault) SetString(path, "Other", "x.wav");
    // The null name addresses the default value, where Windows keeps the sound file of an event.
    if (c.stored == sValue) SetString(path, nullptr, c.value);
    fake.platform = c.platform;
    fake.major = c.major;
    Apply();
    EXPECT_EQ(MenuSoundAssigned("MenuPopup"), c.expected);
  }
}

// The key is added between the two calls without Apply, so the second call has to look up the
// assignment anew. The first one finds no key and must not send a request.
TEST_F(BarSettingsTest, MenuSoundPlaysByAliasOnlyWhenAssigned) {
  PlayMenuSound("MenuPopup");
  EXPECT_TRUE(ui.RequestsOf(TScriptedUIService::ukSound).empty());
  SetString("AppEvents\\Schemes\\Apps\\.Default\\MenuPopup\\.Current", nullptr, "pop.wav");
  PlayMenuSound("MenuPopup");
  auto sounds = ui.RequestsOf(TScriptedUIService::ukSound);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].Text, "MenuPopup");
  // SND_NODEFAULT keeps Windows from playing its default sound when the alias has none, and
  // SND_ASYNC keeps the menu from waiting for the sound to end.
  EXPECT_EQ(sounds[0].Flags, unsigned(SND_ALIAS | SND_ASYNC | SND_NODEFAULT));
}

TEST_F(BarSettingsTest, VersionDependentSettings) {
  struct Case {
    DWORD platform, major, minor;
    int flat, cues;
    bool xp, flatOn, cuesOn;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 5, 0, 1, 0, false, false, false},
      {VER_PLATFORM_WIN32_NT, 5, 1, 1, 0, true, true, false},
      {VER_PLATFORM_WIN32_NT, 5, 1, 0, 1, true, false, true},
      {VER_PLATFORM_WIN32_NT, 6, 0, -1, -1, true, false, true},
      {VER_PLATFORM_WIN32_NT, 4, 0, 1, 0, false, false, true},
      {VER_PLATFORM_WIN32_WINDOWS, 5, 1, 1, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor);
    fake.platform = c.platform;
    fake.major = c.major;
    fake.minor = c.minor;
    fake.flatMenu = c.flat;
    fake.cues = c.cues;
    Apply();
    EXPECT_EQ(IsWindowsXPOrLater(), c.xp);
    EXPECT_EQ(FlatMenusOn(), c.flatOn);
    EXPECT_EQ(CuesAlwaysOn(), c.cuesOn);
  }
}

// With several monitors and working functions the monitor under the point decides. Otherwise the
// primary one serves: its work area from the system query, and the full 1280 x 1024 when that
// query fails or the whole monitor is wanted.
TEST_F(BarSettingsTest, MonitorRectangles) {
  struct Case {
    const char* name;
    int monitors;
    bool functions, infoOk, workOk;
    TPoint point;
    bool work;
    TRect expected;
  } cases[] = {
      {"right monitor", 2, true, true, true, {1500, 100}, false, TRect(kRightMonitor)},
      {"right work area", 2, true, true, true, {1500, 100}, true, TRect(kRightWork)},
      {"left work area", 2, true, true, true, {10, 10}, true, TRect(kLeftWork)},
      {"one monitor", 1, true, true, true, {1500, 100}, true, TRect(0, 0, 1000, 700)},
      {"no functions", 2, false, true, true, {1500, 100}, false, TRect(0, 0, 1280, 1024)},
      {"info fails", 2, true, false, true, {1500, 100}, true, TRect(0, 0, 1000, 700)},
      {"work area query fails", 1, true, true, false, {1500, 100}, true, TRect(0, 0, 1280, 1024)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.monitors = c.monitors;
    fake.monitorFunctions = c.functions;
    fake.monitorInfoOk = c.infoOk;
    fake.workAreaOk = c.workOk;
    Apply();
    EXPECT_EQ(MonitorRectAtPoint(c.point, c.work), c.expected);
    // A square of 10 pixels with the point at its middle, so both lookups must agree on the
    // monitor. Around (1500, 100) it spans 1495..1505.
    TRect around(c.point.X - 5, c.point.Y - 5, c.point.X + 5, c.point.Y + 5);
    EXPECT_EQ(MonitorRectForRect(around, c.work), c.expected);
  }
  EXPECT_EQ(PrimaryMonitorRect(false), TRect(0, 0, 1280, 1024));
}

TEST_F(BarSettingsTest, MouseLeaveIsRequestedWithoutHoverTime) {
  TTestWindow w(0, 0, 50, 50);
  EXPECT_TRUE(RequestMouseLeave(w.wnd, TME_LEAVE));
  ASSERT_EQ(fake.tracked.size(), 1u);
  EXPECT_EQ(fake.tracked[0].hwndTrack, w.wnd);
  EXPECT_EQ(fake.tracked[0].dwFlags, DWORD(TME_LEAVE));
  // A hover time has a meaning only together with TME_HOVER, which is not asked for here.
  EXPECT_EQ(fake.tracked[0].dwHoverTime, 0u);
  EXPECT_EQ(fake.tracked[0].cbSize, sizeof(TRACKMOUSEEVENT));
  // A user32 without it: the common controls' version serves.
  fake.trackMouse = false;
  Apply();
  EXPECT_TRUE(RequestMouseLeave(w.wnd, TME_LEAVE));
  // Still the one request from before: the second one succeeded without passing through the fake.
  EXPECT_EQ(fake.tracked.size(), 1u);
}

// The first half compares with the font the real system reports, and the second half switches the
// fake on and has the font rebuilt from it.
TEST_F(BarSettingsTest, MenuFontIsTheSystemMenuFont) {
  ASSERT_NE(MenuFont(), nullptr);
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = 340;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0));
  EXPECT_EQ(MenuFont()->Name(), AnsiString(metrics.lfMenuFont.lfFaceName));

  fake.menuFontOk = true;
  fake.menuFont = LOGFONTA{};
  // A negative height in a LOGFONT is the height of the characters without the internal leading.
  // The font object must keep the sign, hence -19 below.
  fake.menuFont.lfHeight = -19;
  fake.menuFont.lfWeight = FW_BOLD;
  strcpy(fake.menuFont.lfFaceName, "Courier New");
  RebuildMenuFont();
  EXPECT_EQ(MenuFont()->Name(), "Courier New");
  EXPECT_EQ(MenuFont()->Height(), -19);
  EXPECT_TRUE(MenuFont()->Style().Contains(fsBold));
}

// The page depends on the machine, so the test checks properties instead of a fixed number.
TEST_F(BarSettingsTest, KeyboardCodePageIsAnAnsiCodePage) {
  UINT page = KeyboardCodePage();
  EXPECT_NE(page, 0u);
  EXPECT_TRUE(IsValidCodePage(page));
  EXPECT_NE(page, UINT(CP_UTF8));
}

// After Finalize the font is gone and a question about settings throws. Initialize has to run
// again before the test ends, because the teardown and later tests use the unit.
TEST_F(BarSettingsTest, NothingOutsideTheFamilysLifetime) {
  ToolbarsUnit.Finalize();
  EXPECT_EQ(MenuFont(), nullptr);
  EXPECT_THROW(MenuOpenDelay(), EInvalidOperation);
  ToolbarsUnit.Initialize();
  EXPECT_NE(MenuFont(), nullptr);
}

TEST(BarStrings, ReadBackWithTheirTexts) {
  struct Case {
    // A reference, because LoadResString gets the address of the record itself.
    const TResStringRec& rec;
    int id;
    const char* text;
  } cases[] = {
      {SBarItemIndexOutOfRange, 64803, "Toolbar item index out of range"},
      {SBarItemAlreadyInserted, 64804, "Toolbar item already inserted"},
      {SBarChevronHint, 64805, "More Buttons|"},
      {SBarDockParentNotAllowed, 64806,
       "A TBarDock control cannot be placed inside a tool window or another TBarDock"},
      {SBarDockCannotChangePosition, 64807,
       "Cannot change Position of a TBarDock if it already contains controls"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rec.Identifier, c.id);
    EXPECT_EQ(LoadResString(&c.rec), c.text);
  }
}

}  // namespace
