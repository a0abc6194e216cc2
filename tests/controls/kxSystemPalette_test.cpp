// System colour change notification: the shared hidden window that lives
// from the first notifier to the last, primary notifiers told before normal
// ones, and notifiers freed while they are being told.
#include "kxSystemPalette.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& PaletteLog() {
  static std::vector<std::string> log;
  return log;
}

// Logs its name when fired, then runs its handler (if any).
class TNamedNotifier : public TkxSystemPaletteChangedNotifier {
  KL_CLASS(TNamedNotifier, TkxSystemPaletteChangedNotifier)
 public:
  explicit TNamedNotifier(bool AIsPrimary) : TkxSystemPaletteChangedNotifier(AIsPrimary) {}
  void FireChanged() override {
    PaletteLog().push_back(name);
    TkxSystemPaletteChangedNotifier::FireChanged();
  }
  std::string name;
};

TNamedNotifier* Named(const std::string& Name, bool APrimary) {
  auto* n = static_cast<TNamedNotifier*>(TNamedNotifier::StaticClass().Create(APrimary));
  n->name = Name;
  return n;
}

void SendColorChange() {
  ASSERT_NE(SystemPaletteChangedListener(), nullptr);
  SendMessageA(SystemPaletteChangedListener()->WindowHandle(), WM_SYSCOLORCHANGE, 0, 0);
}

// Runs an action when a notifier's handler is called.
class TAction : public TObject {
 public:
  std::function<void()> action;
  void Run() {
    if (action) action();
  }
};

class kxSystemPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PaletteLog().clear();
    ASSERT_EQ(SystemPaletteChangedListener(), nullptr);
  }
  void TearDown() override { EXPECT_EQ(SystemPaletteChangedListener(), nullptr); }
};

TEST_F(kxSystemPaletteTest, OneWindowFromTheFirstNotifierToTheLast) {
  auto* first = Create<TkxSystemPaletteChangedNotifier>(false);
  TkxSystemPaletteChangedListener* listener = SystemPaletteChangedListener();
  ASSERT_NE(listener, nullptr);
  HWND wnd = listener->WindowHandle();
  EXPECT_TRUE(IsWindow(wnd));
  EXPECT_EQ(listener->UseCount(), 1);
  auto* second = TkxSystemPaletteChangedNotifier::StaticClass().Create(true);
  EXPECT_TRUE(second->IsPrimary());
  EXPECT_FALSE(first->IsPrimary());
  EXPECT_EQ(SystemPaletteChangedListener(), listener);
  EXPECT_EQ(listener->UseCount(), 2);
  first->Free();
  EXPECT_EQ(SystemPaletteChangedListener(), listener);
  EXPECT_TRUE(IsWindow(wnd));
  second->Free();
  EXPECT_EQ(SystemPaletteChangedListener(), nullptr);
  EXPECT_FALSE(IsWindow(wnd));
  // A new first notifier makes a new window.
  auto* again = Create<TkxSystemPaletteChangedNotifier>(true);
  ASSERT_NE(SystemPaletteChangedListener(), nullptr);
  EXPECT_TRUE(IsWindow(SystemPaletteChangedListener()->WindowHandle()));
  again->Free();
}

TEST_F(kxSystemPaletteTest, PrimaryNotifiersFireFirstEachInListOrder) {
  std::vector<TNamedNotifier*> notifiers = {Named("normal 1", false), Named("primary 1", true),
                                            Named("normal 2", false), Named("primary 2", true)};
  // A handler assigned to a plain notifier is called too.
  TAction* action = Create<TAction>();
  action->action = [] { PaletteLog().push_back("handler"); };
  auto* plain = Create<TkxSystemPaletteChangedNotifier>(false);
  plain->OnSystemPaletteChanged = TEvent<void()>(action, &TAction::Run);
  SendColorChange();
  EXPECT_EQ(PaletteLog(), (std::vector<std::string>{"primary 1", "primary 2", "normal 1",
                                                    "normal 2", "handler"}));
  // Other messages, and this one, reach the default window procedure.
  HWND wnd = SystemPaletteChangedListener()->WindowHandle();
  SendMessageA(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("palette"));
  char text[16] = {};
  GetWindowTextA(wnd, text, sizeof(text));
  EXPECT_STREQ(text, "palette");
  EXPECT_EQ(SendMessageA(wnd, WM_SYSCOLORCHANGE, 0, 0), 0);
  plain->Free();
  action->Free();
  for (auto* n : notifiers) n->Free();
}

TEST_F(kxSystemPaletteTest, NotifiersFreedWhileBeingTold) {
  TNamedNotifier* a = Named("a", true);
  TNamedNotifier* b = Named("b", false);
  TNamedNotifier* c = Named("c", false);
  TNamedNotifier* d = Named("d", false);
  TAction* action = Create<TAction>();
  // a frees c, which is not told any more; b frees itself.
  action->action = [&] {
    if (PaletteLog().back() == "a") {
      c->Free();
      c = nullptr;
    } else if (PaletteLog().back() == "b") {
      b->Free();
      b = nullptr;
    }
  };
  a->OnSystemPaletteChanged = TEvent<void()>(action, &TAction::Run);
  b->OnSystemPaletteChanged = TEvent<void()>(action, &TAction::Run);
  SendColorChange();
  EXPECT_EQ(PaletteLog(), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(SystemPaletteChangedListener()->UseCount(), 2);

  // The first notifier frees every notifier, so the window goes while it
  // is being told: nobody else is told and nothing breaks.
  PaletteLog().clear();
  action->action = [&] {
    FreeAndNil(a);
    FreeAndNil(d);
  };
  d->OnSystemPaletteChanged = TEvent<void()>(action, &TAction::Run);
  SendColorChange();
  EXPECT_EQ(PaletteLog(), std::vector<std::string>{"a"});
  EXPECT_EQ(SystemPaletteChangedListener(), nullptr);
  action->Free();
}

}  // namespace
