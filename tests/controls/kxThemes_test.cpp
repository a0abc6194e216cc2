// Theme library start-up, the cached theme handles, the theme-change
// receiver and its notificators; the exact calls into the library are
// checked through the recording fake of its function table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClassRegistry.h"
#include "FakeThemes.h"
#include "Forms.h"
#include "Pictures.h"
#include "StartupTable.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace {

using Log = std::vector<std::string>;

// Brings the listed units up for as long as the object lives. Destroying it shuts them down again,
// which the tests use to look at the library from both sides: a block ends, or a unique_ptr is
// reset, and the library, the receiver and the open handles are gone.
class ThemeUnits {
 public:
  ThemeUnits() { units_.Initialize(); }

 private:
  TStartupTable units_{
      {ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit, kxThemeManagerUnit}};
};

// Members are built in this order and destroyed in reverse, so the fake takes over a function
// table that the units have already set up, and it goes away while they are still running.
class kxThemesTest : public ::testing::Test {
 protected:
  ThemeUnits units;
  FakeThemes fake;
};

TEST(kxThemesLibrary, StartUpLoadsTheLibraryAndCreatesTheReceiver) {
  {
    // The inner block limits the life of the units; the checks after it see the state once they
    // have shut down.
    ThemeUnits units;
    EXPECT_TRUE(OSIsXPOrLater());
    ASSERT_TRUE(IsUxThemeLoaded());
    EXPECT_NE(ThemeFunctions().Entries[teOpenThemeData], nullptr);
    EXPECT_NE(ThemeFunctions().Entries[teIsThemeActive], nullptr);
    ASSERT_NE(ThemeChangedEventReceiver(), nullptr);
    EXPECT_TRUE(IsWindow(ThemeChangedEventReceiver()->WindowHandle()));
    // Compares with the library's own answer instead of a fixed value, so the test holds whether
    // or not the machine has a theme switched on.
    EXPECT_EQ(ThemeActive(), IsThemeActive() != FALSE);
    // Other messages get the default answer.
    EXPECT_EQ(SendMessageA(ThemeChangedEventReceiver()->WindowHandle(), WM_NULL, 0, 0), 0);
  }
  EXPECT_FALSE(IsUxThemeLoaded());
  EXPECT_EQ(ThemeChangedEventReceiver(), nullptr);
  EXPECT_FALSE(ThemeActive());
  EXPECT_EQ(ThemeFunctions().Entries[teOpenThemeData], nullptr);
  // Without the library every wrapper fails without a call and nothing is available.
  EXPECT_EQ(OpenThemeData(nullptr, L"Button"), nullptr);
  // Even an empty class mask is refused, because without the library themes can't be active.
  EXPECT_FALSE(IsThemingAvailable(0));
  EXPECT_EQ(GetThemeHandle(totButton), nullptr);
  // With no receiver to register with, creating and freeing a notificator must still work.
  TktThemeChangedNotificator* lonely = Create<TktThemeChangedNotificator>();
  lonely->Free();
}

TEST(kxThemesLibrary, TheEntriesAreResolvedByTheirNames) {
  EXPECT_STREQ(kxThemeEntryNames[teCloseThemeData], "CloseThemeData");
  EXPECT_STREQ(kxThemeEntryNames[teIsThemeActive], "IsThemeActive");
  EXPECT_STREQ(kxThemeEntryNames[teOpenThemeData], "OpenThemeData");
  EXPECT_STREQ(kxThemeEntryNames[teSetWindowTheme], "SetWindowTheme");
  EXPECT_EQ(kxThemeEntryCount, 46);
  // Samples of the index-to-class table. A shifted index would open the wrong theme class without
  // any error, so the rows are spread over the range.
  struct Row {
    int index;
    const wchar_t* name;
  } rows[] = {{totButton, L"Button"},          {totEdit, L"Edit"},
              {totScrollBar, L"ScrollBar"},    {totTab, L"Tab"},
              {totTreeView, L"TreeView"},      {totWindow, L"Window"},
              {totExplorerBar, L"ExplorerBar"}};
  for (const Row& r : rows) EXPECT_STREQ(DefaultThemeClassName(r.index), r.name);
}

TEST_F(kxThemesTest, ThemesOffMeansNoCallIntoTheLibrary) {
  fake.SetActive(false);
  EXPECT_FALSE(ThemeActive());
  EXPECT_FALSE(IsThemingAvailable(0));
  EXPECT_FALSE(IsThemingAvailable(ThemeClassBit(totButton)));
  EXPECT_EQ(GetThemeHandle(totButton), nullptr);
  // With themes off the answer is 1; with themes on, a class that has no open handle answers 0.
  EXPECT_EQ(CloseThemeHandle(totButton), 1);
  EXPECT_EQ(fake.log, Log());
}

TEST_F(kxThemesTest, AHandleIsOpenedOnceAndCached) {
  // Index 11 is the scroll bar class, as the logged class name confirms. The availability check
  // below goes through the same cache, so three requests make one open call.
  HTHEME h = GetThemeHandle(11, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetThemeHandle(11, nullptr), h);
  EXPECT_TRUE(IsThemingAvailable(ThemeClassBit(totScrollBar)));
  EXPECT_EQ(fake.log, Log({"OpenThemeData ScrollBar"}));
}

TEST_F(kxThemesTest, ClassListsChooseAndReopenTheHandle) {
  HTHEME button = GetThemeHandle(totButton);
  // The same list in another case keeps the handle.
  EXPECT_EQ(GetThemeHandle(totButton, L"BUTTON"), button);
  // A different list closes the old handle before it opens the new one. A later request without a
  // list then keeps whatever is open instead of going back to the default class.
  HTHEME edit = GetThemeHandle(totButton, L"Edit");
  EXPECT_NE(edit, button);
  EXPECT_EQ(GetThemeHandle(totButton), edit);
  // After closing, the list last opened with is taken again.
  CloseAllThemeHandles();
  // The record remembers "Edit" after its handle is closed, so the default "Button" does not
  // return.
  EXPECT_EQ(fake.ClassOf(GetThemeHandle(totButton)), "Edit");
  EXPECT_EQ(fake.log, Log({"OpenThemeData Button", "CloseThemeData Button", "OpenThemeData Edit",
                           "CloseThemeData Edit", "OpenThemeData Edit"}));
}

TEST_F(kxThemesTest, AClassThatDoesNotOpenMakesThemingUnavailableForIt) {
  fake.failing = {L"Tab"};
  // A mask of 0 names no class, so the answer depends only on themes being active.
  EXPECT_TRUE(IsThemingAvailable(0));
  EXPECT_FALSE(IsThemingAvailable(ThemeClassBit(totTab)));
  EXPECT_FALSE(IsThemingAvailable(ThemeClassBit(totButton) | ThemeClassBit(totTab)));
  // Button is still cached from the check before, so only Edit is opened here.
  EXPECT_TRUE(IsThemingAvailable(ThemeClassBit(totButton) | ThemeClassBit(totEdit)));
  // Bits beyond the 24 classes are not looked at.
  EXPECT_TRUE(IsThemingAvailable(0xFF000000u));
  // A failed open is not remembered: Tab is tried again on each request, which is why it appears
  // three times in the log.
  EXPECT_EQ(GetThemeHandle(totTab), nullptr);
  // The failure stops at the first class that does not open.
  EXPECT_EQ(fake.log, Log({"OpenThemeData Tab", "OpenThemeData Button", "OpenThemeData Tab",
                           "OpenThemeData Edit", "OpenThemeData Tab"}));
}

TEST_F(kxThemesTest, ClosingOneHandle) {
  EXPECT_EQ(CloseThemeHandle(totHeader), 0);
  // Indexes outside the 24 classes have no record to touch.
  EXPECT_EQ(CloseThemeHandle(kxThemeClassCount), 0);
  EXPECT_EQ(CloseThemeHandle(-1), 0);
  EXPECT_EQ(GetThemeHandle(kxThemeClassCount), nullptr);
  EXPECT_EQ(GetThemeHandle(-1, L"Button"), nullptr);
  EXPECT_EQ(fake.log, Log());
  GetThemeHandle(totHeader);
  // S_OK is 0, the same value as for a class with nothing open, so only the log shows that the
  // first call really closed a handle and the second did not.
  EXPECT_EQ(CloseThemeHandle(totHeader), S_OK);
  EXPECT_EQ(CloseThemeHandle(totHeader), 0);
  EXPECT_EQ(fake.log, Log({"OpenThemeData Header", "CloseThemeData Header"}));
}

// Records the order in which notificators are told.
class TNotified : public TObject {
  KL_CLASS(TNotified, TObject)
 public:
  // The log is borrowed and must outlive this object. Creating the notificator here also fixes its
  // place in the telling order, so objects are told in the order they were created.
  TNotified(Log* ALog, std::string AName, bool ARaise = false)
      : log(ALog), name(std::move(AName)), raise(ARaise) {
    notificator = Create<TktThemeChangedNotificator>();
    notificator->OnThemeChanged = TEvent<void()>(this, &TNotified::Changed);
  }
  // Frees the notificator with its owner; otherwise a later theme change would call Changed on a
  // destroyed object.
  ~TNotified() override { notificator->Free(); }
  // Logs before raising, so a notificator that fails still shows that it was reached. The active
  // flag is read at the moment of telling, which reveals whether it was refreshed beforehand.
  void Changed() {
    log->push_back(name + " active=" + std::to_string(ThemeActive()));
    if (raise) throw Exception("theme change failed");
  }
  Log* log;
  std::string name;
  bool raise;
  TktThemeChangedNotificator* notificator;
};

TEST_F(kxThemesTest, AThemeChangeClosesTheHandlesAndTellsTheNotificatorsInOrder) {
  // Opened as ScrollBar, then Button, but closed below as Button, then ScrollBar: closing follows
  // the class index, not the order of opening.
  HTHEME scroll = GetThemeHandle(totScrollBar);
  GetThemeHandle(totButton);
  Log told;
  TNotified* first = Create<TNotified>(&told, "first");
  TNotified* second = Create<TNotified>(&told, "second");
  TNotified* third = Create<TNotified>(&told, "third");
  TNotified* gone = Create<TNotified>(&told, "gone");
  gone->Free();
  fake.log.clear();
  // Sets only the library's answer. The cached ThemeActive() flag follows when the message makes
  // the receiver ask again, after the handles are closed and before anyone is told, hence
  // "active=0".
  fake.active = false;
  EXPECT_EQ(FakeThemes::SendThemeChanged(), 0);
  EXPECT_EQ(fake.log, Log({"CloseThemeData Button", "CloseThemeData ScrollBar", "IsThemeActive"}));
  EXPECT_EQ(told, Log({"first active=0", "second active=0", "third active=0"}));
  // Themes on again: the next request opens a new handle.
  fake.active = true;
  FakeThemes::SendThemeChanged();
  fake.log.clear();
  HTHEME again = GetThemeHandle(totScrollBar);
  EXPECT_NE(again, scroll);
  EXPECT_EQ(fake.log, Log({"OpenThemeData ScrollBar"}));
  first->Free();
  second->Free();
  third->Free();
}

TEST_F(kxThemesTest, ANotificatorThatRaisesIsReportedAndTheRestSkipped) {
  struct Handler : TObject {
    std::vector<std::string> messages;
    void OnException(TObject*, Exception* E) { messages.push_back(E->Message()); }
  } handler;
  Application->OnException = TExceptionEvent(&handler, &Handler::OnException);
  Log told;
  TNotified* first = Create<TNotified>(&told, "first");
  TNotified* second = Create<TNotified>(&told, "second", true);
  TNotified* third = Create<TNotified>(&told, "third");
  // The exception does not leave the window procedure: the sender still gets 0, and the message
  // text arrives at Application->OnException.
  EXPECT_EQ(FakeThemes::SendThemeChanged(), 0);
  EXPECT_EQ(told, Log({"first active=1", "second active=1"}));
  EXPECT_EQ(handler.messages, Log({"theme change failed"}));
  // The handler is a local object, so it is unhooked before it goes out of scope.
  Application->OnException = nullptr;
  first->Free();
  second->Free();
  third->Free();
}

TEST_F(kxThemesTest, ANotificatorMayFreeItselfWhileTold) {
  Log told;
  struct SelfFreeing : TObject {
    TktThemeChangedNotificator* n = Create<TktThemeChangedNotificator>();
    Log* told = nullptr;
    void Changed() {
      told->push_back("self");
      FreeAndNil(n);
    }
  } self;
  self.told = &told;
  self.n->OnThemeChanged = TEvent<void()>(&self, &SelfFreeing::Changed);
  TNotified* after = Create<TNotified>(&told, "after");
  // Sent twice: the first change shows that the rest of the list is still told after "self"
  // disappears, the second that "self" is no longer in it.
  FakeThemes::SendThemeChanged();
  FakeThemes::SendThemeChanged();
  EXPECT_EQ(told, Log({"self", "after active=1", "after active=1"}));
  after->Free();
}

TEST_F(kxThemesTest, WrappersPassTheirArgumentsAndFailWithoutAnEntry) {
  HTHEME h = GetThemeHandle(totButton);
  fake.log.clear();
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(DrawThemeBackground(h, nullptr, 3, 4, &r, nullptr), S_OK);
  SIZE size{};
  EXPECT_EQ(GetThemePartSize(h, nullptr, 5, 6, nullptr, 1, &size), S_OK);
  EXPECT_EQ(size.cx, 13);
  EXPECT_EQ(size.cy, 17);
  COLORREF color = 0;
  EXPECT_EQ(GetThemeColor(h, 7, 8, 3803, &color), S_OK);
  EXPECT_EQ(color, RGB(1, 2, 3));
  EXPECT_EQ(fake.log, Log({"DrawThemeBackground Button 3 4", "GetThemePartSize Button 5 6",
                           "GetThemeColor Button 7 8"}));
  fake.log.clear();
  fake.Remove(teDrawThemeBackground);
  fake.Remove(teGetThemeColor);
  fake.Remove(teIsThemeBackgroundPartiallyTransparent);
  // Reset so that a write by the failing wrapper would show up in the check below.
  color = 0;
  EXPECT_TRUE(FAILED(DrawThemeBackground(h, nullptr, 3, 4, &r, nullptr)));
  EXPECT_TRUE(FAILED(GetThemeColor(h, 7, 8, 3803, &color)));
  EXPECT_EQ(color, 0u);
  // This wrapper returns a BOOL and has no error code to give, so a missing entry reads as "not
  // transparent".
  EXPECT_FALSE(IsThemeBackgroundPartiallyTransparent(h, 1, 1));
  EXPECT_EQ(fake.log, Log());
}

TEST(kxThemesShutDown, ClosesTheOpenHandlesAndLeavesThemesOff) {
  // Both live on the heap so that the units can be destroyed first, while the fake is still there
  // to record the closing calls.
  auto units = std::make_unique<ThemeUnits>();
  auto fake = std::make_unique<FakeThemes>();
  GetThemeHandle(totEdit);
  GetThemeHandle(totSpin);
  fake->log.clear();
  units.reset();
  EXPECT_EQ(fake->log, Log({"CloseThemeData Edit", "CloseThemeData Spin"}));
  EXPECT_FALSE(ThemeActive());
  EXPECT_FALSE(IsThemingAvailable(0));
}

}  // namespace
