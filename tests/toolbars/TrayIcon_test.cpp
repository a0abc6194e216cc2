/*
 * Tests a tray icon component without touching the real notification area. The fixture puts its
 * own function in ShellNotify, which copies each command, record and thread into a log and reports
 * success, and it binds the mouse events to the same log. Input goes the other way: Callback sends
 * the tray's window the message the shell would send, and the resulting events land in the log as
 * short texts. The tests compare those logs as ordered lists and clear them between steps, so an
 * extra, missing or swapped call fails.
 */
#include "TrayIcon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "Forms.h"
#include "TrayFixture.h"

namespace trayicon_test {

using tray_test::MakeIcon;

// One shell call as the tray icon made it.
struct TShellCall {
  DWORD command;
  // A copy of the whole record, tip text included, so it still shows what was passed after the
  // tray changes its own record.
  NOTIFYICONDATAA data;
  // Compared with the test's thread to show that animation steps are not sent from another one.
  DWORD thread;
};

// What the tests listen to: shell calls and the icon's events, in order.
class TTrayLog : public TObject {
  KL_CLASS(TTrayLog, TObject)

 public:
  std::vector<TShellCall> calls;
  std::vector<std::string> events;
  void Click(TObject*, TMouseButton Button, TShiftState, int, int) {
    events.push_back(Button == mbRight ? "click right" : "click left");
  }
  void DblClick(TObject*) { events.push_back("dblclick"); }
  void Down(TObject*, TMouseButton Button, TShiftState Shift, int, int) {
    // The " double" suffix tells the press that belongs to a double click from a plain press.
    events.push_back(std::string("down ") + (Button == mbRight ? "right" : "left") +
                     (Shift.Contains(ssDouble) ? " double" : ""));
  }
  void Up(TObject*, TMouseButton Button, TShiftState, int, int) {
    events.push_back(std::string("up ") + (Button == mbRight ? "right" : "left"));
  }
  void Move(TObject*, TShiftState, int, int) { events.push_back("move"); }
  void MenuPopup(TObject*) { events.push_back("popup"); }
  void ItemClick(TObject* Sender) {
    events.push_back("item " + static_cast<TMenuItem*>(Sender)->Caption());
  }
};

// Closes a popup menu as soon as its loop waits for input.
LRESULT CALLBACK CloseMenuHook(int Code, WPARAM WParam, LPARAM LParam) {
  // The pointer is only read once Code is HC_ACTION, because && stops before msg->message
  // otherwise.
  auto* msg = reinterpret_cast<CWPSTRUCT*>(LParam);
  // An open menu sends WM_ENTERIDLE to its owner when it has no more input to handle. EndMenu then
  // ends the menu loop, which would otherwise block the test until somebody closed the menu.
  if (Code == HC_ACTION && msg->message == WM_ENTERIDLE) EndMenu();
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

// The tray holds pointers to log in its events and to the fixture in ShellNotify, so TearDown
// frees the tray while both still exist.
class TrayIconTest : public FormsTest {
 protected:
  TTrayLog log;
  TTrayIcon* tray = nullptr;
  void SetUp() override {
    FormsTest::SetUp();
    tray = Create<TTrayIcon>(nullptr);
    // Returning TRUE makes the tray take each shell call as having succeeded.
    tray->ShellNotify = [this](DWORD command, PNOTIFYICONDATAA data) {
      log.calls.push_back({command, *data, GetCurrentThreadId()});
      return TRUE;
    };
    tray->OnClick = TMouseEvent(&log, &TTrayLog::Click);
    tray->OnDblClick = TNotifyEvent(&log, &TTrayLog::DblClick);
    tray->OnMouseDown = TMouseEvent(&log, &TTrayLog::Down);
    tray->OnMouseUp = TMouseEvent(&log, &TTrayLog::Up);
    tray->OnMouseMove = TMouseMoveEvent(&log, &TTrayLog::Move);
  }
  void TearDown() override {
    if (tray) tray->Free();
    FormsTest::TearDown();
  }
  // SendMessage returns after the window has handled the message, so the events are in the log
  // when Callback returns. The mouse message travels in LParam.
  void Callback(UINT mouse) { SendMessageA(tray->WindowHandle(), WM_TRAYICON, 0, mouse); }
  std::vector<DWORD> Commands() const {
    std::vector<DWORD> r;
    for (const TShellCall& c : log.calls) r.push_back(c.command);
    return r;
  }
};

TEST_F(TrayIconTest, DefaultsAndPublishedProperties) {
  EXPECT_TRUE(tray->Active());
  EXPECT_TRUE(tray->Enabled());
  EXPECT_EQ(150, tray->Interval());
  EXPECT_EQ(-1, tray->FrameIndex());
  EXPECT_FALSE(tray->Animated());
  for (const char* name :
       {"Active", "Enabled", "Hint", "Icon", "Icons", "Animated", "Interval", "PopupMenu",
        "ShowDesign", "OnClick", "OnDblClick", "OnMouseMove", "OnMouseDown", "OnMouseUp"})
    EXPECT_NE(nullptr, GetPropInfo(tray->ClassType(), name)) << name;
}

TEST_F(TrayIconTest, ShellCallsAndTheRecord) {
  TIcon* icon = MakeIcon(0xFF0000);
  // Active with an empty icon: nothing to show.
  tray->SetActive(true);
  tray->Refresh();
  EXPECT_TRUE(log.calls.empty());

  const std::string longTip(70, 'x');
  // The text before the bar is the short hint, here 70 characters. A version 1 record has room for
  // 64 with the closing zero, so 63 of them are expected in szTip.
  tray->SetHint(longTip + "|long help");
  EXPECT_TRUE(log.calls.empty());
  // Active was already true, so the first icon with an image is what triggers the add.
  tray->SetIcon(icon);
  ASSERT_EQ((std::vector<DWORD>{NIM_ADD}), Commands());
  // Refers into log.calls, so it must not be used after the clear below.
  const NOTIFYICONDATAA& d = log.calls[0].data;
  EXPECT_EQ(NOTIFYICONDATAA_V1_SIZE, d.cbSize);
  EXPECT_EQ(tray->WindowHandle(), d.hWnd);
  EXPECT_EQ(0u, d.uID);
  // NIF_MESSAGE (1), NIF_ICON (2) and NIF_TIP (4) together: callback, icon and tip are all valid.
  EXPECT_EQ(7u, d.uFlags);
  EXPECT_EQ(45140u, d.uCallbackMessage);
  EXPECT_EQ(tray->Icon()->Handle(), d.hIcon);
  EXPECT_EQ(std::string(63, 'x'), std::string(d.szTip));
  EXPECT_TRUE(tray->Added());

  log.calls.clear();
  tray->SetHint("Keyloom|the password store");
  ASSERT_EQ((std::vector<DWORD>{NIM_MODIFY}), Commands());
  EXPECT_STREQ("Keyloom", log.calls[0].data.szTip);

  log.calls.clear();
  tray->SetActive(false);
  EXPECT_EQ((std::vector<DWORD>{NIM_DELETE}), Commands());
  EXPECT_FALSE(tray->Added());

  // An empty short hint: add, then modify with the same record.
  log.calls.clear();
  tray->SetHint("|only long help");
  EXPECT_TRUE(log.calls.empty());
  tray->SetActive(true);
  ASSERT_EQ((std::vector<DWORD>{NIM_ADD, NIM_MODIFY}), Commands());
  // Compares every byte of the two records, not just the tip.
  EXPECT_EQ(0, std::memcmp(&log.calls[0].data, &log.calls[1].data, sizeof(NOTIFYICONDATAA)));
  EXPECT_STREQ("", log.calls[1].data.szTip);

  // Emptying the icon takes it out of the area.
  log.calls.clear();
  // Active stays true here: changing the tray's own icon object is enough to remove it, without a
  // call to SetIcon.
  tray->Icon()->Assign(nullptr);
  EXPECT_EQ((std::vector<DWORD>{NIM_DELETE}), Commands());
  EXPECT_FALSE(tray->Added());
  icon->Free();
}

TEST_F(TrayIconTest, CallbacksBecomeEvents) {
  // A press and release give the click before the up event. The lone release further down gives
  // only "up left".
  Callback(WM_LBUTTONDOWN);
  Callback(WM_LBUTTONUP);
  Callback(WM_MOUSEMOVE);
  Callback(WM_LBUTTONUP);  // no press before it: no click
  Callback(WM_RBUTTONDOWN);
  Callback(WM_RBUTTONUP);  // no popup menu: a right click
  // The double click is reported first, then a press marked as double.
  Callback(WM_LBUTTONDBLCLK);
  EXPECT_EQ((std::vector<std::string>{"down left", "click left", "up left", "move", "up left",
                                      "down right", "click right", "up right", "dblclick",
                                      "down left double"}),
            log.events);

  log.events.clear();
  tray->SetEnabled(false);
  Callback(WM_LBUTTONDOWN);
  Callback(WM_LBUTTONUP);
  Callback(WM_LBUTTONDBLCLK);
  EXPECT_TRUE(log.events.empty());
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(TrayIconTest, PopupMenuAndDefaultItem) {
  TPopupMenu* menu = Create<TPopupMenu>(nullptr);
  menu->OnPopup = TNotifyEvent(&log, &TTrayLog::MenuPopup);
  struct Item {
    const char* caption;
    bool isDefault, enabled;
  };
  // Two items are marked default, but "Off" is disabled, so a double click has to pass over it and
  // choose "Open".
  for (Item it : {Item{"Plain", false, true}, Item{"Off", true, false}, Item{"Open", true, true}}) {
    TMenuItem* item = Create<TMenuItem>(menu);
    item->SetCaption(it.caption);
    item->SetDefault(it.isDefault);
    item->SetEnabled(it.enabled);
    item->OnClick = TNotifyEvent(&log, &TTrayLog::ItemClick);
    menu->Items()->Add(item);
  }
  tray->SetPopupMenu(menu);

  // Must be in place before the right button is released, since that opens the menu and runs its
  // loop inside Callback. It is limited to this thread.
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CloseMenuHook, nullptr, GetCurrentThreadId());
  Callback(WM_RBUTTONDOWN);
  Callback(WM_RBUTTONUP);
  UnhookWindowsHookEx(hook);
  // The popup takes the place of "click right"; the up event still follows once the menu has
  // closed.
  EXPECT_EQ((std::vector<std::string>{"down right", "popup", "up right"}), log.events);
  EXPECT_EQ(tray, menu->PopupComponent());

  log.events.clear();
  menu->SetAutoPopup(false);
  Callback(WM_RBUTTONDOWN);
  Callback(WM_RBUTTONUP);
  EXPECT_EQ((std::vector<std::string>{"down right", "click right", "up right"}), log.events);

  log.events.clear();
  Callback(WM_LBUTTONDBLCLK);
  // The default item's click replaces OnDblClick, but the press is still reported.
  EXPECT_EQ((std::vector<std::string>{"item Open", "down left double"}), log.events);

  log.events.clear();
  // Index 2 is "Open". With it disabled no enabled default is left, so the double click goes to
  // OnDblClick again.
  menu->Items()->Items(2)->SetEnabled(false);
  Callback(WM_LBUTTONDBLCLK);
  EXPECT_EQ((std::vector<std::string>{"dblclick", "down left double"}), log.events);

  // A freed menu leaves the tray icon.
  menu->Free();
  EXPECT_EQ(nullptr, tray->PopupMenu());
}

TEST_F(TrayIconTest, AnimationStepsOnTheGuiThread) {
  TIcon* still = MakeIcon(0x808080);
  tray->SetIcon(still);
  tray->SetAnimated(true);  // no frames yet
  EXPECT_FALSE(tray->Animated());

  TIconList* frames = Create<TIconList>();
  // Different colours keep the frames apart.
  for (DWORD c : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
    TIcon* i = MakeIcon(c);
    frames->Add(i);
    i->Free();
  }
  tray->SetIcons(frames);
  // The list is freed at once; from here on the frames are read through tray->Icons().
  frames->Free();
  tray->SetInterval(10);
  tray->SetAnimated(true);
  ASSERT_TRUE(tray->Animated());
  // Drops whatever starting the animation sent, so that the log begins with the first timed step.
  log.calls.clear();
  std::vector<HICON> shown;
  // The steps arrive through this thread's messages, so it has to pump while it waits.
  ASSERT_TRUE(PumpUntil([&] { return log.calls.size() >= 4; }));
  ASSERT_GE(log.calls.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(DWORD(NIM_MODIFY), log.calls[i].command);
    EXPECT_EQ(GetCurrentThreadId(), log.calls[i].thread);
    // Frame 0 is already past when the log is cleared: steps 0 to 3 show frames 1, 2, 0 and 1,
    // which also covers the wrap at the end.
    EXPECT_EQ(tray->Icons()->Get((i + 1) % 3)->Handle(), log.calls[i].data.hIcon) << i;
  }

  // Deleting every frame stops the animation and shows Icon again.
  log.calls.clear();
  tray->Icons()->Clear();
  EXPECT_FALSE(tray->Animated());
  ASSERT_FALSE(log.calls.empty());
  EXPECT_EQ(tray->Icon()->Handle(), log.calls.back().data.hIcon);
  log.calls.clear();
  // Four intervals of 10 ms. A timer still running would have a message waiting for the loop
  // below, and its step would reach the log.
  Sleep(40);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_TRUE(log.calls.empty());
  still->Free();
}

}  // namespace trayicon_test
