// A popup editor's content (a panel of the form) is moved into the popup as
// it opens, gets its window there, and goes back as it closes. The panel's
// resize handler (OnResize, OnCanResize or OnConstrainedResize) frees the
// panel, the editor or the form: the opening and the closing end there, a
// freed panel hears nothing more, and the program goes on with the form's
// other controls. Freed memory is filled with a pattern meanwhile and access
// faults are counted (also those the message loop swallows); nothing may
// reach the program. The messages are handled a bounded number at a time: a
// window that asks to be painted without end fails the case at once.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "../editors/RealMouse.h"
#include "../framework/FormsFixture.h"
#include "ExtCtrls.h"
#include "PopupEditForm.h"
#include "RealKeys.h"
#include "ResizeFreer.h"
#include "StdCtrls.h"
#include "kxPopupEdit.h"

namespace popup_content_freed_test {

enum TVictim { vPanel, vEditor, vForm };
using resize_freer::evCanResize;
using resize_freer::evConstrainedResize;
using resize_freer::evResize;
using resize_freer::TEventId;
// How the popup opens or closes.
enum TWay { wyDroppedDown, wyDropDown, wyButtonClick, wyAltDown, wyClickBeside, wyClosedByCode };

struct TContentCase {
  TWay way;
  TEventId event;
  TVictim victim;
  int call;  // the handler frees at its call of this number
  // The content is aligned to the right, and the popup opened and closed
  // once before: the popup's window is there as the content goes into it
  // and takes its height.
  bool reopened;
  bool Closing() const { return way == wyClickBeside || way == wyClosedByCode; }
  std::string Name() const {
    static const char* const calls[] = {"", "", "_AtItsSecondCall", "_AtItsThirdCall"};
    static const char* const ways[] = {"DroppedDown", "DropDown",    "ButtonClick",
                                       "AltDown",     "ClickBeside", "ClosedByCode"};
    static const char* const events[] = {"OnResize", "OnCanResize", "OnConstrainedResize"};
    static const char* const victims[] = {"FreesThePanel", "FreesTheEditor", "FreesTheForm"};
    return std::string(Closing() ? "Closed_" : "Opened_") +
           (reopened ? "Again_AlignedRight_" : "") + ways[way] + "_" + events[event] + "_" +
           victims[victim] + calls[call];
  }
};

std::vector<TContentCase> ContentCases() {
  std::vector<TContentCase> cases;
  for (TWay w :
       {wyDroppedDown, wyDropDown, wyButtonClick, wyAltDown, wyClickBeside, wyClosedByCode})
    for (bool reopened : {false, true})
      for (TEventId e : {evResize, evCanResize, evConstrainedResize}) {
        const TContentCase base{w, e, vPanel, 1, reopened};
        if (reopened && base.Closing()) continue;
        // The size is asked three times as the popup opens (the content put
        // into the popup or arranged in it), twice as it closes; the size
        // changes once, as the content's window comes or goes, or as it
        // takes the popup's height.
        const int calls = e == evResize ? 1 : base.Closing() ? 2 : 3;
        for (TVictim v : {vPanel, vEditor, vForm})
          for (int call = 1; call <= calls; ++call) cases.push_back({w, e, v, call, reopened});
      }
  return cases;
}

// Handles the waiting messages, at most a number far above what any case
// needs: a queue that never empties (a window whose painting never ends)
// ends the program at once instead of holding it.
void PumpBounded() {
  constexpr int kMostMessages = 20000;
  MSG msg;
  for (int n = 0; PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); ++n) {
    if (n == kMostMessages) {
      std::fprintf(stderr, "the messages never end (%s)\n",
                   msg.message == WM_PAINT ? "a window asks to be painted again and again"
                                           : "a message comes again and again");
      std::fflush(stderr);
      std::abort();
    }
    Application->HandleMessage();
  }
}

// Handles messages until ACondition holds or the input sent has long had
// its time to arrive (the wait only ends a case that fails anyway).
template <class F>
bool PumpBoundedUntil(F ACondition) {
  for (int round = 0; round < 2000; ++round) {
    PumpBounded();
    if (ACondition()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return false;
}

// A press or release of the left button, stamped more than the double-click
// time after the last (as the real mouse does: never a double click).
void MouseInput(DWORD AFlags) {
  static DWORD clock = 0x40000000;
  clock += GetDoubleClickTime() + 1;
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = AFlags;
  input.mi.time = clock;
  SendInput(1, &input, sizeof(input));
}

// A click at the client point AP of AControl (the button goes up also when
// a handler of the press freed the control).
void Click(TControl* AControl, TPoint AP) {
  const TPoint s = AControl->ClientToScreen(AP);
  SetCursorPos(s.X, s.Y);
  PumpBounded();
  MouseInput(MOUSEEVENTF_LEFTDOWN);
  PumpBounded();
  MouseInput(MOUSEEVENTF_LEFTUP);
  PumpBounded();
}

class PopupContentFreedTest : public PopupEditFormTest,
                              public ::testing::WithParamInterface<TContentCase> {};

TEST_P(PopupContentFreedTest, TheEditorStopsOnceTheContentsResizeHandlerFreedIt) {
  const TContentCase& c = GetParam();
  const TPopupEditForm made =
      MakePopupEditForm([](TForm* AForm) { return Create<TkxPopupEdit>(AForm); });
  TForm* form = made.form;
  TLiveToken formAlive(form);
  TPanel* panel = made.panel;
  auto* e = static_cast<TkxPopupEdit*>(made.editor);
  TEdit* other = made.other;
  e->Properties()->SetPopupControl(panel);
  PumpBounded();
  if (c.reopened) {
    panel->SetAlign(alRight);
    e->SetDroppedDown(true);
    ASSERT_TRUE(PumpBoundedUntil([e] { return e->HasPopupWindow(); }));
    e->SetDroppedDown(false);
    PumpBounded();
  }
  {
    real_mouse::TRealMouse mouse;
    mouse.Click(e->InnerControl(), TPoint(10, 8));
  }
  ASSERT_TRUE(PumpBoundedUntil([e] { return e->Focused(); }));
  if (c.Closing()) {
    e->DropDown();
    ASSERT_TRUE(PumpBoundedUntil([e] { return e->HasPopupWindow(); }));
  }
  TLiveToken alive(e), panelAlive(panel);
  // A live panel may hear more resizes (as it goes back to the form, also
  // while its form is being freed); a freed one none.
  resize_freer::TResizeFreer freer;
  freer.Watch(panel);
  freer.freeAt = c.call;
  freer.victim = c.victim == vPanel    ? static_cast<TObject*>(panel)
                 : c.victim == vEditor ? static_cast<TObject*>(e)
                                       : static_cast<TObject*>(form);
  {
    poison_tests::TFaultCounter faults;
    TFreedMemoryPoison poison;
    freer.BindTo(panel, c.event);
    std::string escaped;
    try {
      switch (c.way) {
        case wyDroppedDown:
          e->SetDroppedDown(true);
          break;
        case wyDropDown:
          e->DropDown();
          break;
        case wyButtonClick:
          // The drop-down button at the editor's right end.
          Click(e, TPoint(e->Width() - 6, e->Height() / 2));
          break;
        case wyAltDown:
          KeyInput(VK_MENU, false);
          KeyInput(VK_DOWN, false);
          KeyInput(VK_DOWN, true);
          KeyInput(VK_MENU, true);
          break;
        case wyClickBeside:
          Click(other, TPoint(10, 10));
          break;
        case wyClosedByCode:
          e->SetDroppedDown(false);
          break;
      }
    } catch (const EControlFreed&) {
      escaped = "the end of the control's path";
    } catch (const Exception& E) {
      escaped = std::string("an error: ") + E.Message().c_str();
    }
    // The program's next statements run.
    EXPECT_EQ(escaped, "") << "escaped to the program";
    EXPECT_TRUE(PumpBoundedUntil([&] { return freer.calls >= c.call; }))
        << "the panel's size was not asked so often";
    PumpBounded();
    // The program goes on with the form's other controls.
    if (formAlive) other->SetBounds(20, 250, 100, 24);
    PumpBounded();
    EXPECT_EQ(faults.Faults(), 0) << "freed memory touched";
  }
  // The panel is the form's: freeing the editor leaves it.
  EXPECT_EQ(static_cast<bool>(panelAlive), c.victim == vEditor);
  EXPECT_EQ(freer.callsOfAFreedOne, 0) << "a freed panel heard a resize";
  EXPECT_EQ(static_cast<bool>(alive), c.victim == vPanel);
  EXPECT_EQ(static_cast<bool>(formAlive), c.victim != vForm);
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
  if (formAlive) form->Free();
  PumpBounded();
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupContentFreedTest, ::testing::ValuesIn(ContentCases()),
                         [](const ::testing::TestParamInfo<TContentCase>& AInfo) {
                           return AInfo.param.Name();
                         });

}  // namespace popup_content_freed_test
