// The editor base's keys, sent as key messages to an editor on a form, and
// its validation: on leaving, on Enter, while posting and when a modal form
// closes.
#include <gtest/gtest.h>

#include <functional>

#include "EditFormFixture.h"
#include "kxEditConsts.h"

namespace edit_keys_validation_tests {

using namespace edit_form_fixture;

// Sends real key messages to a test editor on a shown form and checks what becomes of key, text,
// focus and value. Handlers write into the fixture's log, while the editor itself records the keys
// and characters it passes on, so a test can tell a consumed key from one left for others. The
// validation tests use the same form and log with a handler that rejects the text "bad", and
// follow the value through leaving, Enter, posting and the closing of a modal form. Preparation
// leaves traces in these records, so tests clear them or compare counts before and after.
class EditKeysTest : public EditFormTest {
 public:
  // For the preparation steps of the key table.
  using EditFormTest::Enter;
  using EditFormTest::EnterAndType;
  using EditFormTest::log;
  using EditFormTest::Pump;

 protected:
  // The handlers point at the fixture's log object. Assigning a fresh TEventLog to it resets the
  // contents but keeps the address, so connected handlers stay valid.
  TTestEdit* NewConnectedEdit() {
    TTestEdit* e = NewEdit();
    e->OnKeyDown = TKeyEvent(&log, &TEventLog::KeyDownEvent);
    e->OnKeyPress = TKeyPressEvent(&log, &TEventLog::KeyPressEvent);
    e->OnAfterKeyDown = TKeyEvent(&log, &TEventLog::AfterKeyDown);
    e->OnEditing = TkxEditEditingEvent(&log, &TEventLog::Editing);
    return e;
  }
};

TEST_F(EditKeysTest, KeyTable) {
  struct TCase {
    const char* name;
    // The steps receive the fixture as an EditKeysTest pointer. The generated test class derives
    // from it and could not reach protected members through such a pointer, hence the public using
    // declarations above.
    std::function<void(EditKeysTest*, TTestEdit*)> prepare;
    WORD key;
    bool shift, ctrl, alt;
    WORD passedOn;     // what the editor leaves of the key (0: consumed)
    int afterKeyDown;  // how often OnAfterKeyDown saw it
    AnsiString text;   // the display text afterwards
  };
  const auto typed = [](EditKeysTest* t, TTestEdit* e) { t->EnterAndType(e, "typed"); };
  // Three outcomes recur. A key left alone is passed on unchanged, a consumed one is passed on as
  // 0, and the navigation keys are consumed but also reported once to OnAfterKeyDown. Tab falls
  // out of the last group when Ctrl or Alt is held or the properties want tabs.
  const TCase cases[] = {
      {"clear key vetoed by OnEditing",
       [](EditKeysTest* t, TTestEdit* e) {
         e->Props()->SetClearKey(VK_DELETE);
         e->SetEditValue("keep");
         // The veto stops the clearing but not the consumption: the text stays "keep", yet the key
         // is still passed on as 0.
         t->log.allowEditing = false;
       },
       VK_DELETE, false, false, false, 0, 0, "keep"},
      {"clear key allowed",
       [](EditKeysTest*, TTestEdit* e) {
         e->Props()->SetClearKey(VK_DELETE);
         e->SetEditValue("gone");
       },
       VK_DELETE, false, false, false, 0, 0, ""},
      {"escape right after entering",
       [](EditKeysTest* t, TTestEdit* e) {
         e->SetEditValue("start");
         t->Enter(e);
       },
       VK_ESCAPE, false, false, false, VK_ESCAPE, 0, "start"},
      {"escape after a change",
       [](EditKeysTest* t, TTestEdit* e) {
         e->SetEditValue("start");
         t->EnterAndType(e, "typed");
         // The edit value is changed along with the text, so Escape has to bring back the value
         // held on entering and not merely drop typed characters.
         e->SetEditValue("typed");
         e->SetModifiedAfterEnter(true);
       },
       VK_ESCAPE, false, false, false, 0, 0, "start"},
      {"enter without validation", typed, VK_RETURN, false, false, false, VK_RETURN, 0, "typed"},
      {"enter with validation",
       [](EditKeysTest* t, TTestEdit* e) {
         e->Props()->SetValidateOnEnter(true);
         t->EnterAndType(e, "typed");
       },
       VK_RETURN, false, false, false, 0, 0, "typed"},
      {"tab", typed, VK_TAB, false, false, false, 0, 1, "typed"},
      {"tab wanted by the properties",
       [](EditKeysTest* t, TTestEdit* e) {
         e->Props()->wantsTabs = true;
         t->EnterAndType(e, "typed");
       },
       VK_TAB, false, false, false, VK_TAB, 0, "typed"},
      {"ctrl+tab", typed, VK_TAB, false, true, false, VK_TAB, 0, "typed"},
      {"alt+tab", typed, VK_TAB, false, false, true, VK_TAB, 0, "typed"},
      {"page up", typed, VK_PRIOR, false, false, false, 0, 1, "typed"},
      {"page down", typed, VK_NEXT, false, false, false, 0, 1, "typed"},
      {"end", typed, VK_END, false, false, false, 0, 1, "typed"},
      {"home", typed, VK_HOME, false, false, false, 0, 1, "typed"},
      {"left", typed, VK_LEFT, false, false, false, 0, 1, "typed"},
      {"up", typed, VK_UP, false, false, false, 0, 1, "typed"},
      {"right", typed, VK_RIGHT, false, false, false, 0, 1, "typed"},
      {"down", typed, VK_DOWN, true, false, false, 0, 1, "typed"},
      {"a plain key", typed, 'A', false, false, false, 'A', 0, "typed"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Also restores allowEditing, which the first case turns off and which would veto the edits of
    // later cases.
    log = TEventLog();
    TTestEdit* e = NewConnectedEdit();
    c.prepare(this, e);
    // Only keys from the SendKey below may count, so whatever the preparation caused is dropped.
    e->keysPassedOn.clear();
    // The message goes straight to the window without TranslateMessage, so no WM_CHAR follows.
    // That is why the plain 'A' leaves the text at "typed".
    SendKey(e, c.key, c.shift, c.ctrl, c.alt);
    ASSERT_EQ(e->keysPassedOn.size(), 1u);
    EXPECT_EQ(e->keysPassedOn[0], c.passedOn);
    ASSERT_EQ(log.keyDown.size(), 1u);  // OnKeyDown sees every key first
    EXPECT_EQ(log.keyDown[0], c.key);
    EXPECT_EQ(static_cast<int>(log.afterKeyDown.size()), c.afterKeyDown);
    if (c.afterKeyDown) {
      EXPECT_EQ(log.afterKeyDown[0], c.key);
    }
    EXPECT_EQ(e->text, c.text);
    e->Free();
    // Handles the messages left by freeing the focused editor before the next case creates its
    // own.
    Pump();
  }
}

// The form holds two controls made by the test, this editor and the fixture's plain edit, so the
// next one is the plain edit whichever comes first.
TEST_F(EditKeysTest, TabMovesTheFocusToTheNextControl) {
  TTestEdit* e = NewConnectedEdit();
  EnterAndType(e, "x");
  SendKey(e, VK_TAB);
  Pump();
  EXPECT_TRUE(other->Focused());
}

TEST_F(EditKeysTest, TheEscapeCharacterOfARevertNeverReachesOnKeyPress) {
  TTestEdit* e = NewConnectedEdit();
  e->SetEditValue("start");
  EnterAndType(e, "typed");
  SendKey(e, VK_ESCAPE);
  EXPECT_EQ(e->text, "start");
  // A real key press would produce this character through TranslateMessage; SendKey sends only the
  // key down, so it is sent by hand.
  SendMessageA(e->Handle(), WM_CHAR, 27, KeyData(VK_ESCAPE, false));
  EXPECT_TRUE(log.keyPress.empty());
  ASSERT_EQ(e->charsPassedOn.size(), 1u);
  // The swallowed character still travels on, but as 0.
  EXPECT_EQ(e->charsPassedOn[0], 0);
  // The next Escape character is an ordinary one again.
  SendMessageA(e->Handle(), WM_CHAR, 27, KeyData(VK_ESCAPE, false));
  EXPECT_EQ(log.keyPress, std::vector<char>{27});
}

TEST_F(EditKeysTest, EscapeWithImmediatePostPostsTheRestoredValue) {
  TTestEdit* e = NewConnectedEdit();
  Connect(e);
  e->Props()->SetImmediatePost(true);
  e->SetEditValue("start");
  EnterAndType(e, "typed");
  e->SetEditValue("typed");
  e->SetModifiedAfterEnter(true);
  e->Binding()->editing = true;  // the binding has a change to post
  // Entering, typing and setting the value raised events of their own; from here only those of the
  // revert are counted.
  log.events.clear();
  SendKey(e, VK_ESCAPE);
  EXPECT_EQ(EditVariantText(e->EditValue()), "start");
  // One store for the whole revert, holding "start": the abandoned "typed" never reaches the
  // binding.
  ASSERT_EQ(e->Binding()->stored.size(), 1u);
  EXPECT_EQ(EditVariantText(e->Binding()->stored[0]), "start");
  EXPECT_FALSE(e->ModifiedAfterEnter());
  // One of each for the whole revert, when its lock ends: OnChange first.
  EXPECT_EQ(log.events, (std::vector<std::string>{"change", "editvalue"}));
}

TEST_F(EditKeysTest, TheClickKeyTakesThePendingCharacterAndKeepsAQuitRequest) {
  TTestEdit* e = NewConnectedEdit();
  e->hasButton = true;
  // Stands for the character that a real Return would have left in the queue. It has to be waiting
  // before the key arrives, because the click is expected to remove it.
  PostMessageA(e->Handle(), WM_CHAR, 13, 0);
  PostQuitMessage(7);
  SendKey(e, VK_RETURN, false, true);
  EXPECT_EQ(e->clicks, 1);
  EXPECT_EQ(e->keysPassedOn, std::vector<WORD>{0});
  EXPECT_TRUE(log.keyDown.empty());  // a click key is not offered to OnKeyDown
  // PeekMessage returns WM_QUIT whatever the filter says, so a true result alone does not prove
  // that a character is left; the message itself is checked too. PM_NOREMOVE keeps the quit
  // request in place for the next check.
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, e->Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE) &&
               msg.message == WM_CHAR);
  // Removing the request here also keeps it from ending the message loops of later tests. The 7
  // shows that the exit code survived.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

// ---------------------------------------------------------------------------
// Validation

class EditValidationTest : public EditFormTest {
 protected:
  // Beeping is switched on because the tests count beeps as the sign of a reported error. The
  // handler rejects a text equal to the log's invalidText, "bad" by default, and accepts others.
  TTestEdit* NewValidatedEdit() {
    TTestEdit* e = NewEdit();
    e->Props()->SetBeepOnError(true);
    e->Props()->OnValidate = TkxEditValidateEvent(&log, &TEventLog::Validate);
    e->OnExit = TNotifyEvent(&log, &TEventLog::Exit);
    return e;
  }
};

TEST_F(EditValidationTest, LeavingWithAnInvalidValueKeepsTheFocus) {
  struct TCase {
    bool clearErrorText;
    std::vector<AnsiString> raised;
  };
  // An emptied error text silences the exception but not the refusal: focus, beep and selection
  // are expected to be the same in both cases.
  const TCase cases[] = {
      {false, {"Invalid input value. Use escape key to abandon changes"}},
      {true, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.clearErrorText);
    log = TEventLog();
    log.clearErrorText = c.clearErrorText;
    errors.messages.clear();
    // Recorded beeps add up over the cases, so only the difference is compared.
    const int beeps = Beeps();
    TTestEdit* e = NewValidatedEdit();
    EnterAndType(e, "bad");
    other->SetFocus();
    Pump();
    EXPECT_TRUE(e->Focused());
    EXPECT_GE(e->selectAllCount, 1);
    EXPECT_EQ(Beeps(), beeps + 1);
    EXPECT_EQ(errors.messages, c.raised);
    EXPECT_EQ(log.Count("exit"), 0);
    // The refused attempt must leave the modified state as it was: nothing saved, and the editor
    // still marked as changed since entering.
    EXPECT_EQ(e->SavedModifiedCount(), 0);
    EXPECT_TRUE(e->ModifiedAfterEnter());
    // A valid value lets the user go, and OnExit fires then.
    e->Type("good");
    Enter(other);
    EXPECT_EQ(log.Count("exit"), 1);
    EXPECT_EQ(EditVariantText(e->EditValue()), "good");
    EXPECT_FALSE(e->ModifiedAfterEnter());
    e->Free();
  }
}

TEST_F(EditValidationTest, AReplacedDefaultErrorTextIsTheOneRaised) {
  TTestEdit* e = NewValidatedEdit();
  // Flag and text are set directly, so the validation can be called without focus or typing.
  e->SetModifiedAfterEnter(true);
  e->text = "bad";
  SetResStringReplacement(&SkxEditValidateErrorText, "Replaced text");
  AnsiString raised;
  try {
    // True asks for the failure as an exception; with false, as in the next test, the editor
    // returns false instead.
    e->ValidateEdit(true);
  } catch (const Exception& E) {
    raised = E.Message();
  }
  // The replacement is taken back before the comparison, so a failed expectation cannot leave it
  // behind for other tests.
  RemoveResStringReplacement(&SkxEditValidateErrorText);
  EXPECT_EQ(raised, "Replaced text");
}

TEST_F(EditValidationTest, OnValidateThatCorrectsTheValueOrNot) {
  struct TCase {
    AnsiString correction;
    AnsiString shown;
  };
  // A correction changes what is shown but does not lift the error: the handler sets Error before
  // it replaces the value, so both cases fail, one showing "bad" and the other "fixed".
  const TCase cases[] = {{"", "bad"}, {"fixed", "fixed"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.correction);
    log = TEventLog();
    log.correction = c.correction;
    TTestEdit* e = NewValidatedEdit();
    e->SetModifiedAfterEnter(true);
    e->text = "bad";
    Variant display = Variant("bad");
    AnsiString errorText;
    // Starting changed at true shows that DoValidate really writes it: without a correction it has
    // to come back false.
    bool error = false, changed = true;
    e->Props()->DoValidate(display, errorText, changed, e, error);
    EXPECT_TRUE(error);
    EXPECT_EQ(changed, !c.correction.empty());
    EXPECT_EQ(EditVariantText(display), c.shown);
    // Through the editor: the corrected value is shown after the failure.
    EXPECT_FALSE(e->ValidateEdit(false));
    EXPECT_EQ(e->text, c.shown);
    e->Free();
  }
}

TEST_F(EditValidationTest, ValidateOnEnterCommitsAndPosts) {
  TTestEdit* e = NewValidatedEdit();
  e->Props()->SetValidateOnEnter(true);
  EnterAndType(e, "fine");
  SendKey(e, VK_RETURN);
  EXPECT_EQ(EditVariantText(e->EditValue()), "fine");
  // Enter does more than accept the text: the value also goes to the binding, exactly once.
  EXPECT_EQ(e->Binding()->stored.size(), 1u);
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(EditValidationTest, AFailingStandalonePostReportsAndPropagates) {
  TTestEdit* e = NewValidatedEdit();
  EnterAndType(e, "fine");
  e->Binding()->failStore = true;
  // Entering the editor may already have selected the text, so the counts are taken just before
  // the post.
  const int beeps = Beeps(), selects = e->selectAllCount;
  EXPECT_THROW(e->PostEditValue(false), Exception);
  EXPECT_EQ(Beeps(), beeps + 1);
  EXPECT_GT(e->selectAllCount, selects);
}

// Unlike the standalone editor, an in-place one keeps a failed post to itself. The count of 1
// proves that the handler ran and threw, so the silence is not due to a skipped post. Once the
// handler succeeds, the same call clears the modified state.
TEST_F(EditValidationTest, AFailingInPlacePostIsSwallowed) {
  TTestEdit* e = NewEdit(true);
  log.failPost = true;
  e->OnPostEditValue = TNotifyEvent(&log, &TEventLog::Post);
  e->SetModifiedAfterEnter(true);
  EXPECT_NO_THROW(e->PostEditValue(false));
  EXPECT_EQ(log.Count("post"), 1);
  log.failPost = false;
  e->PostEditValue(false);
  EXPECT_FALSE(e->Modified());
}

// A modal dialog with a validated editor, closed from inside its own loop.
class TModalRun : public TObject {
  KL_CLASS(TModalRun, TObject)
 public:
  // Runs from the timer while ShowModal is waiting, when the dialog is visible and the editor can
  // take the focus. The timer is stopped first so the step happens once, and the modal result is
  // set last because it ends the loop.
  void Step(TObject*) {
    timer->SetEnabled(false);
    edit->SetFocus();
    edit->Type(text);
    dialog->SetModalResult(result);
  }
  TForm* dialog = nullptr;
  TTestEdit* edit = nullptr;
  TTimer* timer = nullptr;
  AnsiString text;
  TModalResult result = mrNone;
};

TEST_F(EditValidationTest, AModalFormClosedWithOkCommitsOnlyAValidValue) {
  struct TCase {
    TModalResult result;
    AnsiString typed;
    AnsiString committed;  // the edit value afterwards
    int validations;
  };
  // An invalid value does not hold the dialog open: with OK and "bad", ShowModal still returns
  // mrOk, but the edit value stays empty. Cancel skips validation altogether, so even "good" is
  // not committed.
  const TCase cases[] = {
      {mrOk, "good", "good", 1},
      {mrOk, "bad", "", 1},
      {mrCancel, "good", "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed + (c.result == mrOk ? " ok" : " cancel"));
    log = TEventLog();
    errors.messages.clear();
    TModalRun run;
    run.dialog = Create<TForm>(nullptr);
    run.dialog->SetBounds(100, 100, 300, 200);
    run.edit = Create<TTestEdit>(run.dialog);
    run.edit->SetParent(run.dialog);
    run.edit->SetBounds(10, 10, 120, 24);
    run.edit->Props()->OnValidate = TkxEditValidateEvent(&log, &TEventLog::Validate);
    run.text = c.typed;
    run.result = c.result;
    run.timer = Create<TTimer>(run.dialog);
    run.timer->SetInterval(10);
    // The timer has to be connected before ShowModal, which blocks until the step sets the result;
    // its own message loop delivers the tick.
    run.timer->OnTimer = TNotifyEvent(&run, &TModalRun::Step);
    EXPECT_EQ(run.dialog->ShowModal(), c.result);
    // Read before the dialog is freed, since the dialog owns the editor and the timer.
    EXPECT_EQ(EditVariantText(run.edit->EditValue()), c.committed);
    EXPECT_EQ(log.Count("validate"), c.validations);
    // A refusal on closing is silent: the invalid case reports no exception either.
    EXPECT_TRUE(errors.messages.empty());
    run.dialog->Free();
  }
}

}  // namespace edit_keys_validation_tests
