// The key pipeline of the message loop, driven by posted keys as the
// keyboard would send them: focus moves with Tab (exit before enter), a
// control may consume a key in CN_KEYDOWN, the form's key preview comes
// first, Enter and Esc press the default and cancel buttons, Alt+letter the
// accelerated one.
#include <functional>
#include <string>

#include "FormsFixture.h"
#include "StdCtrls.h"

namespace {

// An edit that consumes F5 before anything else sees it.
class TGreedyEdit : public TEdit {
  KL_CLASS(TGreedyEdit, TEdit)
 public:
  using TEdit::TEdit;

 protected:
  void CNKeyDown(TWMKeyDown& Message) override {
    if (Message.CharCode() == VK_F5) {
      Message.Result = 1;
      return;
    }
    TEdit::CNKeyDown(Message);
  }
};

class TKeyForm : public TForm {
  KL_CLASS(TKeyForm, TForm)
 public:
  explicit TKeyForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetBounds(50, 50, 300, 200);
    edit1 = Create<TGreedyEdit>(this);
    edit1->SetName("Edit1");
    edit1->SetParent(this);
    edit1->SetBounds(10, 10, 100, 21);
    edit2 = Create<TEdit>(this);
    edit2->SetName("Edit2");
    edit2->SetParent(this);
    edit2->SetBounds(10, 40, 100, 21);
    ok = Create<TButton>(this);
    ok->SetParent(this);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    ok->SetBounds(10, 100, 75, 25);
    cancel = Create<TButton>(this);
    cancel->SetParent(this);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    cancel->SetBounds(100, 100, 75, 25);
    apply = Create<TButton>(this);
    apply->SetParent(this);
    apply->SetCaption("&Apply");
    apply->SetBounds(190, 100, 75, 25);
    EndLoading();
    for (TWinControl* c : std::initializer_list<TWinControl*>{edit1, edit2}) {
      c->OnEnter = TNotifyEvent(this, &TKeyForm::Entered);
      c->OnExit = TNotifyEvent(this, &TKeyForm::Exited);
      c->OnKeyDown = TKeyEvent(this, &TKeyForm::ControlKeyDown);
      c->OnKeyPress = TKeyPressEvent(this, &TKeyForm::ControlKeyPress);
    }
    for (TButton* b : {ok, cancel, apply}) b->OnClick = TNotifyEvent(this, &TKeyForm::Clicked);
    OnKeyDown = TKeyEvent(this, &TKeyForm::FormKeyDown);
  }

  void Entered(TObject* Sender) {
    log += "enter " + static_cast<TComponent*>(Sender)->Name() + ";";
  }
  void Exited(TObject* Sender) { log += "exit " + static_cast<TComponent*>(Sender)->Name() + ";"; }
  void Clicked(TObject* Sender) {
    log += "click " + static_cast<TButton*>(Sender)->Caption() + ";";
  }
  void ControlKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
    log += "down " + static_cast<TComponent*>(Sender)->Name() + " " + std::to_string(Key) + ";";
  }
  void ControlKeyPress(TObject* Sender, char& Key) {
    log += "press " + static_cast<TComponent*>(Sender)->Name() + " " + std::to_string(Key) + ";";
  }
  void FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
    log += "form " + std::to_string(Key) + ";";
    if (Key == VK_F2) Key = 0;
  }

  TGreedyEdit* edit1;
  TEdit* edit2;
  TButton* ok;
  TButton* cancel;
  TButton* apply;
  std::string log;
};

class FormsKeys : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TKeyForm>(nullptr);
    form->Show();
    Pump();
    form->edit1->SetFocus();
    Pump();
    form->log.clear();
  }
  void TearDown() override {
    FreeObj(form);
    FormsTest::TearDown();
  }
  // Posts the key and lets the loop handle it; answers what happened.
  std::string Key(WORD vk, bool alt = false) {
    form->log.clear();
    PostKey(vk, alt);
    Pump(10);
    return form->log;
  }

  TKeyForm* form = nullptr;
};

TEST_F(FormsKeys, TabMovesTheFocusExitBeforeEnter) {
  ASSERT_EQ(GetFocus(), form->edit1->WindowHandle());
  EXPECT_EQ(form->ActiveControl(), form->edit1);
  EXPECT_EQ(Key(VK_TAB), "exit Edit1;enter Edit2;");
  EXPECT_EQ(GetFocus(), form->edit2->WindowHandle());
  EXPECT_EQ(form->ActiveControl(), form->edit2);
  EXPECT_EQ(Screen->ActiveControl(), form->edit2);

  SetKeyDown(VK_SHIFT, true);
  EXPECT_EQ(Key(VK_TAB), "exit Edit2;enter Edit1;");
  SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), form->edit1->WindowHandle());
}

TEST_F(FormsKeys, ConsumedKeysAndCharacters) {
  // Plain keys reach the control, and their characters follow.
  EXPECT_EQ(Key('X'), "down Edit1 88;press Edit1 120;");
  EXPECT_EQ(form->edit1->Text(), "x");
  // The control took F5 in CN_KEYDOWN: nothing else sees it.
  EXPECT_EQ(Key(VK_F5), "");
  EXPECT_EQ(Key(VK_F6), "down Edit1 117;");
}

TEST_F(FormsKeys, KeyPreviewSeesKeysFirst) {
  EXPECT_EQ(Key(VK_F3), "down Edit1 114;");
  form->SetKeyPreview(true);
  EXPECT_EQ(Key(VK_F3), "form 114;down Edit1 114;");
  EXPECT_EQ(Key(VK_F2), "form 113;");  // the form swallowed it
  // The preview also sees the dialog keys before the buttons do.
  EXPECT_EQ(Key(VK_ESCAPE), "form 27;click Cancel;");
}

TEST_F(FormsKeys, EnterAndEscapePressDefaultAndCancel) {
  EXPECT_EQ(Key(VK_RETURN), "click OK;");
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(Key(VK_ESCAPE), "click Cancel;");
  EXPECT_EQ(form->ModalResult(), mrCancel);
  // With a button focused, Enter presses that one.
  form->apply->SetFocus();
  Pump();
  EXPECT_EQ(Key(VK_RETURN), "click &Apply;");
}

TEST_F(FormsKeys, AltLetterPressesTheAcceleratedControl) {
  // The control sees the key going down; the character is the form's.
  EXPECT_EQ(Key('A', true), "down Edit1 65;click &Apply;");
  // Without Alt the letter is the edit's: it wants characters.
  EXPECT_EQ(Key('A'), "down Edit1 65;press Edit1 97;");
  EXPECT_EQ(Key('Q', true), "down Edit1 81;");
}

TEST_F(FormsKeys, ArrowsMoveAmongSiblingsOfAButton) {
  form->ok->SetFocus();
  Pump();
  Key(VK_RIGHT);
  EXPECT_EQ(form->ActiveControl(), form->cancel);
  Key(VK_LEFT);
  EXPECT_EQ(form->ActiveControl(), form->ok);
}

// An exit handler that keeps the focus (a validation) and one that raises.
class TValidator : public TObject {
 public:
  void KeepFocus(TObject* Sender) {
    ++exits;
    static_cast<TWinControl*>(Sender)->SetFocus();
  }
  void Raise(TObject*) { throw Exception("Invalid value"); }
  int exits = 0;
};

TEST_F(FormsKeys, AnExitThatKeepsOrRaisesStopsTheFocusMove) {
  TValidator v;
  form->edit1->OnExit = TNotifyEvent(&v, &TValidator::KeepFocus);
  Key(VK_TAB);
  Pump(10);
  EXPECT_EQ(v.exits, 1);
  EXPECT_EQ(GetFocus(), form->edit1->WindowHandle());
  EXPECT_EQ(form->log.find("enter Edit2"), std::string::npos);

  form->edit1->OnExit = TNotifyEvent(&v, &TValidator::Raise);
  form->log.clear();
  form->edit2->SetFocus();
  Pump(10);
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0], "Invalid value");
  EXPECT_EQ(form->log.find("enter Edit2"), std::string::npos);
}

}  // namespace

// Within a focus query scope the system is asked once, and every way the
// focus can move on this thread makes the next answer right again.
TEST_F(FormsKeys, AFocusQueryScopeAnswersRightAfterEveryFocusMove) {
  const HWND plain = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 70, 100, 21,
                                     form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(plain);
  struct TMove {
    const char* name;
    std::function<void()> run;
  };
  const TMove moves[] = {
      {"to another control", [&] { form->edit2->SetFocus(); }},
      {"to a window no control owns", [&] { SetFocus(plain); }},
      {"back from it", [&] { SetFocus(form->edit1->Handle()); }},
      {"hidden", [&] { form->edit1->Hide(); }},
      {"to a control again", [&] { form->edit2->SetFocus(); }},
      {"window gone", [&] { DestroyWindow(form->edit2->Handle()); }},
      {"none", [&] { SetFocus(nullptr); }},
  };
  TWinControl* const controls[] = {form, form->edit1, form->edit2, form->ok};
  const TFocusQueryScope scope;
  for (const TMove& move : moves) {
    SCOPED_TRACE(move.name);
    for (TWinControl* c : controls) (void)c->Focused();
    move.run();
    const HWND focus = GetFocus();
    const long long before = TFocusQueryScope::QueryCount();
    for (TWinControl* c : controls)
      EXPECT_EQ(c->Focused(), c->HandleAllocated() && c->Handle() == focus) << c->Name().c_str();
    EXPECT_LE(TFocusQueryScope::QueryCount() - before, 1);
  }
  DestroyWindow(plain);
}
