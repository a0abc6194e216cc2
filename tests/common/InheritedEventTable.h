// The events every control inherits from the framework, each with a handler
// that frees the control or its form, reached by the input a user gives: a
// resized form, a right click, Shift+F10 and the menu key, the wheel, the
// focus moved by Tab or a click, a click, a double click, a key; and the
// resize events also by code that moves the control, outside any message
// and in the form's own resize handler, whose next statements must run once
// the control is gone (only its form's end ends them). Freed memory
// is filled with a pattern meanwhile and access faults are counted (also the
// ones the message loop swallows). A case whose handler no input reached is
// listed as such and not counted as passing; the counts of each table are
// printed when the program ends.
//
// A test program lists its kinds of control and runs each case of
// MakeCases(kinds) through RunCase, in a parameterized suite of its own.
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
#include "RealKeys.h"
#include "StdCtrls.h"

namespace inherited_event_table {

// A kind of control, made on the form.
struct TKind {
  const char* name;
  std::function<TControl*(TForm*)> make;
  int height = 24;
};

enum TEventId {
  evCanResize,
  evConstrainedResize,
  evResize,
  evContextPopup,
  evMouseWheel,
  evMouseWheelDown,
  evMouseWheelUp,
  evEnter,
  evExit,
  evClick,
  evDblClick,
  evMouseDown,
  evMouseUp,
  evMouseMove,
  evKeyDown,
  evKeyPress,
  evKeyUp,
};

enum TPath {
  paFormResized,   // the form's window resized; the control is anchored to all its sides
  paRightClick,    // the right button pressed and released over the control
  paShiftF10,      // Shift+F10 with the focus in the control
  paMenuKey,       // the menu key with the focus in the control
  paWheelDown,     // one notch of the wheel towards the user
  paWheelUp,       // one notch away from the user
  paTabIn,         // Tab from the control before it
  paClickIn,       // a click on the control, the focus elsewhere
  paTabOut,        // Tab with the focus in the control
  paClickOut,      // a click on another control, the focus in this one
  paClick,         // the left button pressed and released over the control
  paDoubleClick,   // two clicks within the double-click time
  paKey,           // a letter's key pressed and released in the control
  paBoundsByCode,  // code outside any message moves the control, then goes on
  paFormLaysOut,   // the form's OnResize moves the control, then the edit beside it
                   // (a handler that frees the form ends the form's handler there)
};

inline const char* PathName(TPath APath) {
  static const char* const names[] = {"FormResized", "RightClick",   "ShiftF10",   "MenuKey",
                                      "WheelDown",   "WheelUp",      "TabIn",      "ClickIn",
                                      "TabOut",      "ClickOut",     "Click",      "DoubleClick",
                                      "Key",         "BoundsByCode", "FormLaysOut"};
  return names[APath];
}

struct TEventDef {
  TEventId id;
  const char* name;
  std::vector<TPath> paths;
};

inline const std::vector<TEventDef>& Events() {
  static const std::vector<TEventDef> events = {
      {evCanResize, "OnCanResize", {paFormResized, paBoundsByCode, paFormLaysOut}},
      {evConstrainedResize, "OnConstrainedResize", {paFormResized, paBoundsByCode, paFormLaysOut}},
      {evResize, "OnResize", {paFormResized, paBoundsByCode, paFormLaysOut}},
      {evContextPopup, "OnContextPopup", {paRightClick, paShiftF10, paMenuKey}},
      {evMouseWheel, "OnMouseWheel", {paWheelDown, paWheelUp}},
      {evMouseWheelDown, "OnMouseWheelDown", {paWheelDown}},
      {evMouseWheelUp, "OnMouseWheelUp", {paWheelUp}},
      {evEnter, "OnEnter", {paTabIn, paClickIn}},
      {evExit, "OnExit", {paTabOut, paClickOut}},
      {evClick, "OnClick", {paClick}},
      {evDblClick, "OnDblClick", {paDoubleClick}},
      {evMouseDown, "OnMouseDown", {paClick, paRightClick}},
      {evMouseUp, "OnMouseUp", {paClick, paRightClick}},
      {evMouseMove, "OnMouseMove", {paClick}},
      {evKeyDown, "OnKeyDown", {paKey, paShiftF10}},
      {evKeyPress, "OnKeyPress", {paKey}},
      {evKeyUp, "OnKeyUp", {paKey, paMenuKey}},
  };
  return events;
}

struct TCase {
  std::string name;
  int kind;
  TEventId event;
  TPath path;
  bool freesForm;
};

inline std::vector<TCase> MakeCases(const std::vector<TKind>& AKinds) {
  std::vector<TCase> cases;
  for (int k = 0; k < static_cast<int>(AKinds.size()); ++k)
    for (const TEventDef& e : Events())
      for (TPath p : e.paths)
        for (bool form : {false, true}) {
          std::string name = std::string(AKinds[k].name) + "_" + e.name + "_By" + PathName(p) +
                             (form ? "_FreesItsForm" : "_FreesItself");
          cases.push_back({name, k, e.id, p, form});
        }
  return cases;
}

// The handler of every event: frees what the case frees, once.
class TFreer : public TObject {
  KL_CLASS(TFreer, TObject)
 public:
  void Notify(TObject*) { Go(); }
  void CanResize(TObject*, int&, int&, bool&) { Go(); }
  void Constrained(TObject*, int&, int&, int&, int&) { Go(); }
  void ContextPopup(TObject*, TPoint, bool&) { Go(); }
  void Wheel(TObject*, TShiftState, int, TPoint, bool&) { Go(); }
  void WheelUpDown(TObject*, TShiftState, TPoint, bool&) { Go(); }
  void Mouse(TObject*, TMouseButton, TShiftState, int, int) { Go(); }
  void MouseMove(TObject*, TShiftState, int, int) { Go(); }
  void Key(TObject*, uint16_t&, TShiftState) { Go(); }
  void KeyPress(TObject*, char&) { Go(); }

  TObject* victim = nullptr;
  int calls = 0;

 private:
  // A second call would come from a freed control: the count shows it.
  void Go() {
    if (++calls == 1) victim->Free();
  }
};

inline void Arm(TControl* AControl, TEventId AEvent, TFreer* AFreer) {
  auto* win = dynamic_cast<TWinControl*>(AControl);
  const TNotifyEvent notify(AFreer, &TFreer::Notify);
  const TKeyEvent key(AFreer, &TFreer::Key);
  const TMouseEvent mouse(AFreer, &TFreer::Mouse);
  switch (AEvent) {
    case evCanResize:
      AControl->OnCanResize = TCanResizeEvent(AFreer, &TFreer::CanResize);
      break;
    case evConstrainedResize:
      AControl->OnConstrainedResize = TConstrainedResizeEvent(AFreer, &TFreer::Constrained);
      break;
    case evResize:
      AControl->OnResize = notify;
      break;
    case evContextPopup:
      AControl->OnContextPopup = TContextPopupEvent(AFreer, &TFreer::ContextPopup);
      break;
    case evMouseWheel:
      AControl->OnMouseWheel = TMouseWheelEvent(AFreer, &TFreer::Wheel);
      break;
    case evMouseWheelDown:
      AControl->OnMouseWheelDown = TMouseWheelUpDownEvent(AFreer, &TFreer::WheelUpDown);
      break;
    case evMouseWheelUp:
      AControl->OnMouseWheelUp = TMouseWheelUpDownEvent(AFreer, &TFreer::WheelUpDown);
      break;
    case evClick:
      AControl->OnClick = notify;
      break;
    case evDblClick:
      AControl->OnDblClick = notify;
      break;
    case evMouseDown:
      AControl->OnMouseDown = mouse;
      break;
    case evMouseUp:
      AControl->OnMouseUp = mouse;
      break;
    case evMouseMove:
      AControl->OnMouseMove = TMouseMoveEvent(AFreer, &TFreer::MouseMove);
      break;
    case evEnter:
      if (win) win->OnEnter = notify;
      break;
    case evExit:
      if (win) win->OnExit = notify;
      break;
    case evKeyDown:
      if (win) win->OnKeyDown = key;
      break;
    case evKeyPress:
      if (win) win->OnKeyPress = TKeyPressEvent(AFreer, &TFreer::KeyPress);
      break;
    case evKeyUp:
      if (win) win->OnKeyUp = key;
      break;
  }
}

// The form's OnResize of paFormLaysOut: it moves the control, then the edit
// beside it, as a form that lays out its editors by code does.
class TFormLayout : public TObject {
  KL_CLASS(TFormLayout, TObject)
 public:
  void Resize(TObject*) {
    if (!armed) return;
    armed = false;
    if (controlAlive) control->SetBounds(12, 12, 200, height);
    ran = true;
    // Its form's end ends the handler: it must not get here then.
    EXPECT_TRUE(formAlive) << "the handler went on after its form was freed";
    if (formAlive) other->SetBounds(kOtherLeft, 240, 100, 24);
  }
  static constexpr int kOtherLeft = 140;
  TControl* control = nullptr;
  TControl* other = nullptr;
  TLiveToken controlAlive, formAlive;
  int height = 0;
  bool armed = false, ran = false;
};

// Drives one case on a form of its own.
class TCaseRun {
 public:
  TCaseRun(const TKind& AKind, const TCase& ACase) : kind_(AKind), case_(ACase) {}

  // True when the handler ran; failures are reported through gtest.
  bool Run() {
    form_ = Create<TForm>(nullptr);
    TLiveToken formAlive(form_);
    form_->SetBounds(60, 60, 400, 300);
    other_ = Create<TEdit>(form_);
    other_->SetParent(form_);
    other_->SetBounds(10, 240, 100, 24);
    control_ = kind_.make(form_);
    control_->SetParent(form_);
    control_->SetBounds(10, 10, 180, kind_.height);
    // Laid out by the form's handler, the control takes no part in the
    // form's own alignment.
    control_->SetAnchors(case_.path == paFormLaysOut ? TAnchors{akLeft, akTop}
                                                     : TAnchors{akLeft, akTop, akRight, akBottom});
    control_->SetVisible(true);
    form_->Show();
    SetWindowPos(form_->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetForegroundWindow(form_->Handle());
    Pump();
    Prepare();
    TLiveToken alive(control_);
    TFreer freer;
    freer.victim = case_.freesForm ? static_cast<TObject*>(form_) : control_;
    {
      poison_tests::TFaultCounter faults;
      TFreedMemoryPoison poison;
      Arm(control_, case_.event, &freer);
      Drive(alive, formAlive);
      Pump();
      EXPECT_EQ(faults.Faults(), 0) << "freed memory touched";
    }
    const bool reached = freer.calls > 0;
    // Code that moved the control goes on with its next statements: the
    // edit beside it moved too.
    if (reached && case_.path == paFormLaysOut && case_.freesForm) {
      // The form's end ends its own handler, which lost its form: no next
      // statement is owed, and none may run.
      EXPECT_FALSE(nextRan_) << "the form's handler went on after its form was freed";
    } else if (reached && (case_.path == paBoundsByCode || case_.path == paFormLaysOut)) {
      EXPECT_TRUE(nextRan_) << "the caller's next statements were skipped";
      if (formAlive) {
        EXPECT_EQ(other_->Left(), TFormLayout::kOtherLeft);
      }
    }
    if (reached) {
      EXPECT_EQ(freer.calls, 1) << "the handler ran again for a freed control";
      EXPECT_FALSE(alive);
      if (case_.freesForm) {
        EXPECT_FALSE(formAlive);
      }
    }
    if (formAlive) form_->Free();
    ReleaseKeys();
    Pump();
    return reached;
  }

 private:
  static void Pump() { Application->ProcessMessages(); }
  static void ReleaseKeys() {
    for (WORD vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) KeyInput(vk, true);
  }
  // Keys pressed in order and released in reverse, as the user does.
  static void Keys(std::initializer_list<WORD> AKeys) {
    for (WORD k : AKeys) KeyInput(k, false);
    for (auto k = std::rbegin(AKeys); k != std::rend(AKeys); ++k) KeyInput(*k, true);
    Pump();
  }
  static void MouseInput(DWORD AFlags, DWORD AData = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = AFlags;
    input.mi.mouseData = AData;
    SendInput(1, &input, sizeof(input));
    Pump();
  }
  static void CALLBACK CloseMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }
  TPoint Center() const { return TPoint(control_->Width() / 2, control_->Height() / 2); }

  // The focus where the path starts: in the control, or in the other edit
  // for the paths that move it in. A control that takes no focus keeps it
  // out, and the keys then reach it not.
  void Prepare() {
    const bool in = case_.path == paTabIn || case_.path == paClickIn;
    TWinControl* target = in ? other_ : dynamic_cast<TWinControl*>(control_);
    if (target && target->CanFocus()) {
      for (int i = 0; i < 100 && !Holds(target); ++i) {
        target->SetFocus();
        Pump();
        if (!Holds(target)) Sleep(10);
      }
    }
    real_mouse::TRealMouse::MoveTo(form_, TPoint(300, 150));
  }
  static bool Holds(TWinControl* AControl) {
    HWND focus = GetFocus();
    return focus && (focus == AControl->Handle() || IsChild(AControl->Handle(), focus));
  }

  void Drive(const TLiveToken& AAlive, const TLiveToken& AFormAlive) {
    // A menu that the control opens by itself is closed at once: its loop
    // would wait for the user.
    const UINT_PTR closer = SetTimer(nullptr, 0, 20, &CloseMenu);
    real_mouse::TRealMouse mouse;
    switch (case_.path) {
      case paFormResized:
        SetWindowPos(form_->Handle(), nullptr, 0, 0, 460, 340,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
      case paRightClick:
        real_mouse::TRealMouse::MoveTo(control_, Center());
        MouseInput(MOUSEEVENTF_RIGHTDOWN);
        MouseInput(MOUSEEVENTF_RIGHTUP);
        break;
      case paShiftF10:
        Keys({VK_SHIFT, VK_F10});
        break;
      case paMenuKey:
        Keys({VK_APPS});
        break;
      case paWheelDown:
      case paWheelUp:
        real_mouse::TRealMouse::MoveTo(control_, Center());
        MouseInput(MOUSEEVENTF_WHEEL,
                   static_cast<DWORD>(case_.path == paWheelDown ? -WHEEL_DELTA : WHEEL_DELTA));
        break;
      case paTabIn:
      case paTabOut:
        Keys({VK_TAB});
        break;
      case paClickIn:
      case paClick:
        mouse.Click(control_, Center());
        break;
      case paClickOut:
        mouse.Click(other_, TPoint(10, 10));
        break;
      case paDoubleClick:
        mouse.Down(control_, Center());
        mouse.Release();
        if (AAlive) mouse.Down(control_, Center(), true);
        mouse.Release();
        break;
      case paKey:
        Keys({'K'});
        break;
      case paBoundsByCode: {
        bool escaped = false;
        try {
          control_->SetBounds(12, 12, 200, kind_.height + 10);
        } catch (...) {
          escaped = true;
        }
        EXPECT_FALSE(escaped) << "the end of the path escaped from SetBounds";
        nextRan_ = true;
        if (AFormAlive) other_->SetBounds(TFormLayout::kOtherLeft, 240, 100, 24);
        break;
      }
      case paFormLaysOut: {
        TFormLayout layout;
        layout.control = control_;
        layout.other = other_;
        layout.controlAlive = AAlive;
        layout.formAlive = AFormAlive;
        layout.height = kind_.height + 10;
        layout.armed = true;
        form_->OnResize = TNotifyEvent(&layout, &TFormLayout::Resize);
        SetWindowPos(form_->Handle(), nullptr, 0, 0, 460, 340,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        nextRan_ = layout.ran;
        if (AFormAlive) form_->OnResize = {};
        break;
      }
    }
    Pump();
    KillTimer(nullptr, closer);
  }

  const TKind& kind_;
  const TCase& case_;
  TForm* form_ = nullptr;
  TEdit* other_ = nullptr;
  TControl* control_ = nullptr;
  bool nextRan_ = false;
};

// Runs one case and counts it; a case no input reached is only listed.
// AErrors: the exceptions that reached the application (none may).
inline void RunCase(const TKind& AKind, const TCase& ACase, case_tally::TTally& ATally,
                    const std::vector<AnsiString>& AErrors) {
  const bool reached = TCaseRun(AKind, ACase).Run();
  EXPECT_TRUE(AErrors.empty()) << AErrors.front();
  ATally.Count(ACase.name, reached);
}

}  // namespace inherited_event_table

// Defines the parameterized suite SUITE (a FormsTest) whose test TEST runs
// every case of the kinds KINDS() answers, tallied under TITLE.
#define KL_INHERITED_EVENT_SUITE(SUITE, TEST, TITLE, KINDS)                              \
  const std::vector<inherited_event_table::TCase>& SUITE##Cases() {                      \
    static const std::vector<inherited_event_table::TCase> cases =                       \
        inherited_event_table::MakeCases(KINDS());                                       \
    return cases;                                                                        \
  }                                                                                      \
  case_tally::TTally& SUITE##Tally = case_tally::NewTally("Inherited events of " TITLE); \
  class SUITE : public FormsTest, public ::testing::WithParamInterface<int> {};          \
  TEST_P(SUITE, TEST) {                                                                  \
    const inherited_event_table::TCase& c = SUITE##Cases()[GetParam()];                  \
    inherited_event_table::RunCase(KINDS()[c.kind], c, SUITE##Tally, errors.messages);   \
  }                                                                                      \
  INSTANTIATE_TEST_SUITE_P(                                                              \
      Cases, SUITE, ::testing::Range(0, static_cast<int>(SUITE##Cases().size())),        \
      [](const ::testing::TestParamInfo<int>& AInfo) { return SUITE##Cases()[AInfo.param].name; })
