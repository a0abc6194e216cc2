// The mouse coming onto an editor with an inner edit, as a user moves it: from
// outside the editor straight onto the inner edit, then away again. Every
// kind tells OnMouseEnter and then OnMouseLeave, once each. A visit that
// crosses the editor's parts (its inner edit, its own button and back) is
// still one visit: one enter and one leave, of the mouse and of the focus.
#include <functional>
#include <string>
#include <vector>

#include "../editors/RealMouse.h"
#include "../framework/FormsFixture.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalcEdit.h"
#include "kxComboBox.h"
#include "kxCurrencyEdit.h"
#include "kxDBDateEdit.h"
#include "kxDBEdit.h"
#include "kxDateEdit.h"
#include "kxHyperLinkEdit.h"
#include "kxImageComboBox.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxPopupEdit.h"
#include "kxSpinEdit.h"
#include "kxTextEdit.h"
#include "kxTimeEdit.h"

namespace editor_mouse_enter_test {

using real_mouse::TRealMouse;

// The wording carries the check on the sender: an event raised with the inner edit as Sender would
// be logged as "enter other", so one comparison of lines covers the count, the order and the
// source. The editor field has to be set before the mouse moves, since a Sender is judged against
// it when the event comes.
class TMouseLog : public TObject {
  KL_CLASS(TMouseLog, TObject)
 public:
  void Enter(TObject* Sender) { lines.push_back(Sender == editor ? "enter" : "enter other"); }
  void Leave(TObject* Sender) { lines.push_back(Sender == editor ? "leave" : "leave other"); }
  TObject* editor = nullptr;
  std::vector<std::string> lines;
};

class EditorMouseEnterTest : public FormControlsTest {
 protected:
  // Returns a factory and not an editor, so a table of kinds can be built before its controls
  // exist and each row makes its own when its turn comes. The lambda holds the fixture's this
  // pointer and is of use only while the test runs.
  template <class T>
  std::function<TkxCustomEdit*()> Kind() {
    return [this] { return static_cast<TkxCustomEdit*>(Make<T>()); };
  }
};

TEST_F(EditorMouseEnterTest, TheMouseComingOntoTheInnerEditEntersTheEditor) {
  struct TKind {
    const char* name;
    std::function<TkxCustomEdit*()> make;
  };
  const TKind kinds[] = {
      {"text", Kind<TkxTextEdit>()},
      {"mask", Kind<TkxMaskEdit>()},
      {"spin", Kind<TkxSpinEdit>()},
      {"combo box", Kind<TkxComboBox>()},
      {"popup", Kind<TkxPopupEdit>()},
      {"memo", Kind<TkxMemo>()},
      {"bound text", Kind<TkxDBTextEdit>()},
      {"bound spin", Kind<TkxDBSpinEdit>()},
      {"button", Kind<TkxButtonEdit>()},
      {"calculator", Kind<TkxCalcEdit>()},
      {"currency", Kind<TkxCurrencyEdit>()},
      {"date", Kind<TkxDateEdit>()},
      {"bound date", Kind<TkxDBDateEdit>()},
      {"hyperlink", Kind<TkxHyperLinkEdit>()},
      {"MRU", Kind<TkxMRUEdit>()},
      {"time", Kind<TkxTimeEdit>()},
      {"lookup combo box", Kind<TkxLookupComboBox>()},
      {"bound lookup combo box", Kind<TkxDBLookupComboBox>()},
      {"bound lookup combo box with its own events", Kind<TMykxDBLookupComboBox>()},
  };
  ShowOnTop(form);
  const TPoint outside(300, 250);
  for (const TKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The cursor is parked first because the new editor appears at 20,20. Made under a resting
    // cursor, it could be entered before the handlers are set.
    TRealMouse::MoveTo(form, outside);
    TkxCustomEdit* e = kind.make();
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    e->SetBounds(20, 20, 160, kind.name == std::string("memo") ? 60 : 24);
    Pump();
    TWinControl* inner = e->InnerControl();
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(inner->Visible());
    // The editor's handlers point at this local log, which is why the editor is freed at the end
    // of the loop body, before the log goes out of scope.
    TMouseLog log;
    log.editor = e;
    const TNotifyEvent enter(&log, &TMouseLog::Enter), leave(&log, &TMouseLog::Leave);
    // Which member an assignment reaches depends on the static type of the pointer. Events that
    // the derived class declares under the same names can't be set through a TkxCustomEdit
    // pointer, so this kind is assigned through its own type.
    if (auto* own = dynamic_cast<TMykxDBLookupComboBox*>(e)) {
      own->OnMouseEnter = enter;
      own->OnMouseLeave = leave;
    } else {
      e->OnMouseEnter = enter;
      e->OnMouseLeave = leave;
    }
    TRealMouse::MoveTo(inner, TPoint(inner->Width() / 2, inner->Height() / 2));
    Pump();
    EXPECT_EQ(log.lines, std::vector<std::string>{"enter"});
    TRealMouse::MoveTo(form, outside);
    // The wait ends as soon as a second line is there. The Pump after it gives a surplus third
    // event the chance to arrive, and the exact comparison would then fail.
    PumpUntil([&] { return log.lines.size() >= 2; }, 5000);
    Pump();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter", "leave"}));
    e->Free();
  }
}

// A handler that frees the editor it is told about.
class TFreeingLog : public TObject {
  // The count is kept in the log and raised before the sender is freed, so it can still be read
  // when the editor is gone.
  KL_CLASS(TFreeingLog, TObject)
 public:
  void Free(TObject* Sender) {
    ++calls;
    static_cast<TComponent*>(Sender)->Free();
  }
  int calls = 0;
};

TEST_F(EditorMouseEnterTest, ALookupComboBoxFreedByItsOwnEnterOrLeaveHandlerEndsQuietly) {
  ShowOnTop(form);
  const TPoint outside(300, 250);
  for (const bool onLeave : {false, true}) {
    SCOPED_TRACE(onLeave ? "freed on leave" : "freed on enter");
    TRealMouse::MoveTo(form, outside);
    auto* e = Make<TMykxDBLookupComboBox>();
    e->SetBounds(20, 20, 160, 24);
    Pump();
    TWinControl* inner = e->InnerControl();
    ASSERT_NE(inner, nullptr);
    // One of the two events gets the freeing handler in each pass, and the other stays unset. The
    // conditional below picks the member itself, so the assignment lands in the editor.
    TFreeingLog log;
    (onLeave ? e->OnMouseLeave : e->OnMouseEnter) = TNotifyEvent(&log, &TFreeingLog::Free);
    // Once the handler has run, e dangles, so from then on the test asks this token and no longer
    // touches e. For the same reason the loop body doesn't end with a call to Free.
    const TLiveToken alive(e);
    TRealMouse::MoveTo(inner, TPoint(inner->Width() / 2, inner->Height() / 2));
    Pump();
    if (onLeave) {
      // The enter alone must not have ended the editor in this pass, or the leave would not be
      // what is tested.
      ASSERT_TRUE(alive);
      TRealMouse::MoveTo(form, outside);
      PumpUntil([&] { return !alive; }, 5000);
    }
    EXPECT_FALSE(alive);
    EXPECT_EQ(log.calls, 1);
    // The form goes on with its other controls.
    TRealMouse::MoveTo(form, TPoint(40, 30));
    // The point visited just before, 40,30, lies where the freed editor stood (20 to 180 across,
    // 20 to 44 down). Crossing that place must not reach the old handler again, so the count stays
    // at 1.
    TRealMouse::MoveTo(form, outside);
    Pump();
    EXPECT_EQ(log.calls, 1);
  }
}

// Mouse and focus events share one list, so their order against each other is checked too. The
// senders are not looked at here.
class TVisitLog : public TObject {
  KL_CLASS(TVisitLog, TObject)
 public:
  void MouseEnter(TObject*) { lines.push_back("mouse enter"); }
  void MouseLeave(TObject*) { lines.push_back("mouse leave"); }
  void Enter(TObject*) { lines.push_back("enter"); }
  void Exit(TObject*) { lines.push_back("exit"); }
  std::vector<std::string> lines;
};

TEST_F(EditorMouseEnterTest, AVisitAcrossTheEditorsPartsIsOneEnterAndOneLeave) {
  struct TKind {
    const char* name;
    std::function<TkxCustomEdit*()> make;
    // A click on the combo box's button opens its list: a second one
    // closes it.
    bool buttonTwice;
  };
  const TKind kinds[] = {
      {"spin", Kind<TkxSpinEdit>(), false},
      {"combo box", Kind<TkxComboBox>(), true},
      {"button", Kind<TkxButtonEdit>(), false},
  };
  // Gives the focus a place outside the tested editor. Each row starts and ends with a click on
  // it, so the tested editor sees the focus both arrive and go. At y 200 it is clear of the editor
  // at 20 to 44.
  TkxTextEdit* other = Make<TkxTextEdit>();
  other->SetBounds(20, 200, 160, 24);
  ShowOnTop(form);
  TRealMouse mouse;
  const TPoint outside(300, 250);
  for (const TKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    TkxCustomEdit* e = kind.make();
    e->SetBounds(20, 20, 160, 24);
    Pump();
    mouse.Click(other, TPoint(80, 12));
    TRealMouse::MoveTo(form, outside);
    Pump();
    // Either the editor or its inner edit may hold the focus. If the focus were already in the
    // tested editor, the first click would bring no "enter".
    ASSERT_TRUE(other->Focused() || other->InnerControl()->Focused());
    TWinControl* inner = e->InnerControl();
    ASSERT_NE(inner, nullptr);
    TkxCustomEditViewInfo* vi = e->EditViewInfo();
    ASSERT_GT(vi->ButtonCount(), 0);
    // The button's middle is used as a point of the editor itself, so it is passed to Click and
    // MoveTo together with e. The point for the inner edit is relative to that inner control and
    // goes with inner.
    const TRect button = vi->ButtonsInfo[0]->Bounds;
    const TPoint onButton((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
    const TPoint onInner(inner->Width() / 2, inner->Height() / 2);
    TVisitLog log;
    e->OnMouseEnter = TNotifyEvent(&log, &TVisitLog::MouseEnter);
    e->OnMouseLeave = TNotifyEvent(&log, &TVisitLog::MouseLeave);
    e->OnEnter = TNotifyEvent(&log, &TVisitLog::Enter);
    e->OnExit = TNotifyEvent(&log, &TVisitLog::Exit);

    // Outside, onto the inner edit, onto the button, back onto the inner
    // edit, and out to the other editor: a click at each.
    mouse.Click(inner, onInner);
    Pump();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mouse enter", "enter"}));
    mouse.Click(e, onButton);
    Pump();
    if (kind.buttonTwice) {
      mouse.Click(e, onButton);
      Pump();
    }
    mouse.Click(inner, onInner);
    Pump();
    // Still the first two lines: going to the button and back has added neither a mouse event nor
    // a focus event.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mouse enter", "enter"}));
    mouse.Click(other, TPoint(80, 12));
    PumpUntil([&] { return log.lines.size() >= 4; }, 5000);
    Pump();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mouse enter", "enter", "mouse leave", "exit"}));
    // Moved rather than clicked, the same.
    log.lines.clear();
    // The cursor still rests on the other editor after the last click and is first taken off it.
    // No click follows, so the focus stays where it is and only the two mouse lines are expected.
    TRealMouse::MoveTo(form, outside);
    TRealMouse::MoveTo(inner, onInner);
    TRealMouse::MoveTo(e, onButton);
    TRealMouse::MoveTo(inner, onInner);
    TRealMouse::MoveTo(e, onButton);
    TRealMouse::MoveTo(form, outside);
    PumpUntil([&] { return log.lines.size() >= 2; }, 5000);
    Pump();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mouse enter", "mouse leave"}));
    e->Free();
  }
}

// An editor hidden from code while the cursor rests on it: the mouse has
// left it, and shown again and visited anew it tells a new enter, once.
TEST_F(EditorMouseEnterTest, AnEditorHiddenUnderTheCursorLeavesAndItsNextVisitEnters) {
  struct TKind {
    const char* name;
    std::function<TkxCustomEdit*()> make;
    int height;
  };
  const TKind kinds[] = {
      {"text", Kind<TkxTextEdit>(), 24},          {"spin", Kind<TkxSpinEdit>(), 24},
      {"combo box", Kind<TkxComboBox>(), 24},     {"button", Kind<TkxButtonEdit>(), 24},
      {"memo", Kind<TkxMemo>(), 60},
  };
  ShowOnTop(form);
  const TPoint outside(300, 250);
  for (const TKind& kind : kinds) {
    for (const bool onInner : {true, false}) {
      SCOPED_TRACE(std::string(kind.name) + (onInner ? ", on its inner edit" : ", on its border"));
      TRealMouse::MoveTo(form, outside);
      TkxCustomEdit* e = kind.make();
      e->SetBounds(20, 20, 160, kind.height);
      Pump();
      TWinControl* inner = e->InnerControl();
      ASSERT_NE(inner, nullptr);
      TMouseLog log;
      log.editor = e;
      e->OnMouseEnter = TNotifyEvent(&log, &TMouseLog::Enter);
      e->OnMouseLeave = TNotifyEvent(&log, &TMouseLog::Leave);
      // The point 1,1 is at the editor's own corner and is given relative to e, so this pass
      // enters through the editor's border and not through its inner edit.
      if (onInner)
        TRealMouse::MoveTo(inner, TPoint(inner->Width() / 2, inner->Height() / 2));
      else
        TRealMouse::MoveTo(e, TPoint(1, 1));
      Pump();
      ASSERT_EQ(log.lines, std::vector<std::string>{"enter"});
      // The cursor doesn't move between the enter and the check, so the leave has to come from the
      // hiding.
      e->Hide();
      Pump();
      EXPECT_EQ(log.lines, (std::vector<std::string>{"enter", "leave"}));
      // Shown again under the resting cursor, then left and visited anew.
      e->Show();
      Pump();
      TRealMouse::MoveTo(form, outside);
      Pump();
      // What showing the editor under a resting cursor logs is left unchecked. Clearing once the
      // cursor is outside lets the new visit start from an empty list.
      log.lines.clear();
      TRealMouse::MoveTo(inner, TPoint(inner->Width() / 2, inner->Height() / 2));
      Pump();
      EXPECT_EQ(log.lines, std::vector<std::string>{"enter"});
      TRealMouse::MoveTo(form, outside);
      PumpUntil([&] { return log.lines.size() >= 2; }, 5000);
      Pump();
      EXPECT_EQ(log.lines, (std::vector<std::string>{"enter", "leave"}));
      e->Free();
    }
  }
}

}  // namespace editor_mouse_enter_test
