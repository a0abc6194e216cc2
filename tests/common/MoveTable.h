// Controls that move or size themselves: for every kind of control, every
// property whose change resizes it is set by code outside any message and by
// a button's OnClick after a real click, with OnResize, OnCanResize or
// OnConstrainedResize freeing the control or its form. The control's own
// code must stop there, and the program's code that set the property outside
// any message goes on with its next statement (a click's handler that set
// the control's font, which the framework sends it as a message, ends with
// the freed control's path, as any such message's handler does). Freed
// memory is filled with a pattern meanwhile and access faults are counted
// (also those the message loop swallows); the counts are printed when the
// program ends.
//
// A test program lists its kinds of control, each with its resizing
// changes, and runs each case of MakeCases(kinds) through RunCase, in a
// parameterized suite of its own (KL_MOVE_TABLE_SUITE).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "../editors/RealMouse.h"
#include "CaseTally.h"
#include "Forms.h"
#include "ResizeFreer.h"
#include "StdCtrls.h"

namespace move_table {

// A property set that makes the control change its own size (apply), after
// what it needs set first (prepare, before the handler is bound).
struct TChange {
  const char* name;
  std::function<void(TControl*)> apply;
  std::function<void(TControl*)> prepare = {};
  // Where a user makes the change on the control itself (a real click or
  // key), the click case does that instead of clicking the button.
  std::function<void(TControl*)> byUser = {};
  // The change reaches the control as a message of it (its font): a click's
  // handler that made it ends with the freed control's path. Any other
  // change runs as a step of the control, and the handler goes on.
  bool sentAsMessage = false;
  // The change moves the control without sizing it (every move asks
  // OnCanResize and OnConstrainedResize): no case binds OnResize.
  bool movesOnly = false;
};

// A kind of control, made on the form with what it needs, and its changes.
struct TKind {
  const char* name;
  std::function<TControl*(TForm*)> make;
  std::vector<TChange> changes;
  int width = 180, height = 24;
  // The control that resizes, when it is one the made control holds (its
  // editor, its header, a control placed on it): the case binds its resize
  // events and, with freesSized, frees it instead of the made control.
  std::function<TControl*(TControl*)> sized = {};
  bool freesSized = false;
  // No case binds OnResize: the change only moves the control (every move
  // asks OnCanResize and OnConstrainedResize), or its holder handles it.
  bool withoutOnResize = false;
  // Where the change reaches other controls too (the other editors of a
  // shared repository item): after the case, while the form lives, what
  // they missed ("" when each of them took the change).
  std::function<std::string(TForm*)> othersMissed = {};
  // A click's handler goes on after each change that is no message of the
  // control (sentAsMessage) while the button lives: checked where set.
  bool clickHandlerGoesOn = false;
};

using resize_freer::evCanResize;
using resize_freer::evConstrainedResize;
using resize_freer::evResize;
using resize_freer::TEventId;
enum TBy { byCode, byClick };

struct TCase {
  std::string name;
  int kind, change;
  TEventId event;
  TBy by;
  bool freesForm;
};

inline std::vector<TCase> MakeCases(const std::vector<TKind>& AKinds) {
  static const char* const events[] = {"OnResize", "OnCanResize", "OnConstrainedResize"};
  std::vector<TCase> cases;
  for (int k = 0; k < static_cast<int>(AKinds.size()); ++k)
    for (int c = 0; c < static_cast<int>(AKinds[k].changes.size()); ++c)
      for (TEventId e : {evResize, evCanResize, evConstrainedResize})
        for (TBy by : {byCode, byClick})
          for (bool form : {false, true})
            cases.push_back({std::string(AKinds[k].name) + "_" + AKinds[k].changes[c].name + "_" +
                                 events[e] + (by == byCode ? "_ByCode" : "_ByClick") +
                                 (form ? "_FreesItsForm" : "_FreesItself"),
                             k, c, e, by, form});
  std::erase_if(cases, [&](const TCase& C) {
    return C.event == evResize &&
           (AKinds[C.kind].withoutOnResize || AKinds[C.kind].changes[C.change].movesOnly);
  });
  return cases;
}

// The button's OnClick: sets the property.
class TClicker : public TObject {
  KL_CLASS(TClicker, TObject)
 public:
  void Click(TObject*) {
    if (!armed) return;
    armed = false;
    apply(control);
    finished = true;
  }
  std::function<void(TControl*)> apply;
  TControl* control = nullptr;
  bool armed = false;
  // The handler's statement after the change ran.
  bool finished = false;
};

// An editor that takes its own height: AutoSize turned on, and the style's
// font (and, with AOwnFont, its own) made larger with AutoSize on.
template <class T>
TKind AutoSizingEdit(const char* AName, bool AOwnFont = true) {
  TKind kind{
      AName,
      [](TForm* AForm) -> TControl* {
        auto* e = Create<T>(AForm);
        e->SetAutoSize(false);
        return e;
      },
      {{"AutoSize", [](TControl* C) { static_cast<T*>(C)->SetAutoSize(true); },
        [](TControl* C) { static_cast<T*>(C)->Style()->Font()->SetSize(16); }},
       {"StyleFontSize", [](TControl* C) { static_cast<T*>(C)->Style()->Font()->SetSize(20); },
        [](TControl* C) { static_cast<T*>(C)->SetAutoSize(true); }}}};
  kind.clickHandlerGoesOn = true;
  if (AOwnFont)
    kind.changes.push_back({"FontSize",
                            [](TControl* C) { C->Font()->SetSize(20); },
                            [](TControl* C) { static_cast<T*>(C)->SetAutoSize(true); },
                            {},
                            true});
  return kind;
}

// A key pressed and released on the keyboard, with AControl focused.
inline void PressKey(TWinControl* AControl, WORD AKey) {
  ::SetFocus(AControl->Handle());
  INPUT keys[2]{};
  for (INPUT& key : keys) {
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = AKey;
  }
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  EXPECT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
  Application->ProcessMessages();
}

// Drives one case on a form of its own; true when the handler ran.
inline bool RunOne(const TKind& AKind, const TCase& ACase) {
  TForm* form = Create<TForm>(nullptr);
  TLiveToken formAlive(form);
  form->SetBounds(60, 60, 420, 320);
  TButton* button = Create<TButton>(form);
  button->SetParent(form);
  button->SetBounds(10, 250, 100, 28);
  TEdit* other = Create<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(200, 250, 100, 24);
  TControl* control = AKind.make(form);
  control->SetParent(form);
  control->SetBounds(10, 10, AKind.width, AKind.height);
  control->SetVisible(true);
  form->Show();
  SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetForegroundWindow(form->Handle());
  const TChange& change = AKind.changes[ACase.change];
  if (change.prepare) change.prepare(control);
  Application->ProcessMessages();
  TControl* const made = control;
  if (AKind.sized) control = AKind.sized(made);
  TLiveToken alive(AKind.freesSized ? control : made);
  // A second call would come from a freed control: the count shows it.
  resize_freer::TResizeFreer freer;
  freer.victim = ACase.freesForm ? static_cast<TObject*>(form) : AKind.freesSized ? control : made;
  TClicker clicker;
  clicker.apply = change.apply;
  clicker.control = made;
  button->OnClick = TNotifyEvent(&clicker, &TClicker::Click);
  {
    poison_tests::TFaultCounter faults;
    TFreedMemoryPoison poison;
    freer.BindTo(control, ACase.event);
    if (ACase.by == byCode) {
      std::string escaped;
      try {
        clicker.apply(made);
      } catch (const EControlFreed&) {
        escaped = "the end of the control's path";
      } catch (const Exception& E) {
        escaped = std::string("an error: ") + E.Message().c_str();
      } catch (...) {
        escaped = "an exception";
      }
      // The program's next statements run.
      EXPECT_EQ(escaped, "") << "escaped to the program";
    } else if (change.byUser) {
      change.byUser(made);
    } else {
      clicker.armed = true;
      real_mouse::TRealMouse mouse;
      mouse.Click(button, TPoint(20, 10), [&] { return formAlive.Alive(); });
      EXPECT_FALSE(clicker.armed) << "the click did not reach the button";
      // The button lives on: its handler goes on after the change.
      if (AKind.clickHandlerGoesOn && !ACase.freesForm && !change.sentAsMessage) {
        EXPECT_TRUE(clicker.finished) << "the click's handler stopped at the change";
      }
    }
    // The program goes on with the form's other controls.
    if (formAlive) other->SetBounds(210, 250, 100, 24);
    Application->ProcessMessages();
    EXPECT_EQ(faults.Faults(), 0) << "freed memory touched";
    if (formAlive && AKind.othersMissed) {
      EXPECT_EQ(AKind.othersMissed(form), "") << "the change's other users were not served";
    }
  }
  const bool reached = freer.calls > 0;
  if (reached) {
    EXPECT_EQ(freer.calls, 1) << "the handler ran again for a freed control";
    EXPECT_FALSE(alive);
    if (ACase.freesForm) {
      EXPECT_FALSE(formAlive);
    }
  }
  if (formAlive) form->Free();
  Application->ProcessMessages();
  return reached;
}

// Runs one case and counts it. AErrors: the exceptions that reached the
// application (none may). Every change resizes its control: a case whose
// handler never ran fails.
inline void RunCase(const TKind& AKind, const TCase& ACase, case_tally::TTally& ATally,
                    const std::vector<AnsiString>& AErrors) {
  const bool reached = RunOne(AKind, ACase);
  EXPECT_TRUE(reached) << "the change did not resize the control";
  EXPECT_TRUE(AErrors.empty()) << AErrors.front();
  ATally.Count(ACase.name, reached);
}

}  // namespace move_table

// Defines the parameterized suite SUITE (on BASE, a FormsTest) whose test
// TEST runs every case of the kinds KINDS() answers, tallied under TITLE.
#define KL_MOVE_TABLE_SUITE(BASE, SUITE, TEST, TITLE, KINDS)                            \
  const std::vector<move_table::TCase>& SUITE##Cases() {                                \
    static const std::vector<move_table::TCase> cases = move_table::MakeCases(KINDS()); \
    return cases;                                                                       \
  }                                                                                     \
  case_tally::TTally& SUITE##Tally = case_tally::NewTally("Own moves of " TITLE);       \
  class SUITE : public BASE, public ::testing::WithParamInterface<int> {};              \
  TEST_P(SUITE, TEST) {                                                                 \
    const move_table::TCase& c = SUITE##Cases()[GetParam()];                            \
    move_table::RunCase(KINDS()[c.kind], c, SUITE##Tally, errors.messages);             \
  }                                                                                     \
  INSTANTIATE_TEST_SUITE_P(                                                             \
      Cases, SUITE, ::testing::Range(0, static_cast<int>(SUITE##Cases().size())),       \
      [](const ::testing::TestParamInfo<int>& AInfo) { return SUITE##Cases()[AInfo.param].name; })
