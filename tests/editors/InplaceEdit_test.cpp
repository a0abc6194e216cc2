// The in-place editor list and the activation protocol, with a test editor
// whose inner control is a framework edit.
#include <gtest/gtest.h>

#include "EditFormFixture.h"
#include "kxInplaceEdit.h"

namespace {

using namespace edit_form_fixture;

// The properties and the editors name each other's classes, so the editors are declared first and
// the functions that answer them are defined further down.
class TInplaceTestEdit;
class TInplaceSubTestEdit;

// Properties with one setting of their own; a copy can be made to fail.
class TInplaceTestProperties : public TTestProperties {
  KL_CLASS(TInplaceTestProperties, TTestProperties)
 public:
  using TTestProperties::TTestProperties;
  static TkxCustomEditClass ClassGetContainerClass();
  // The flag is read from the source, so a test sets it on the host's properties. The throw comes
  // before anything is copied and leaves the target's setting as it was. The flag itself is not
  // copied, and a source of another class goes straight to the base.
  void Assign(TPersistent* Source) override {
    if (auto* src = dynamic_cast<TInplaceTestProperties*>(Source)) {
      if (src->failAssign) throw Exception("assign failed");
      setting = src->setting;
    }
    TTestProperties::Assign(Source);
  }
  int setting = 0;
  bool failAssign = false;
};

class TInplaceSubTestProperties : public TInplaceTestProperties {
  KL_CLASS(TInplaceSubTestProperties, TInplaceTestProperties)
 public:
  using TInplaceTestProperties::TInplaceTestProperties;
  // Names an editor class of its own, so a lookup by class can tell the two pairs apart.
  static TkxCustomEditClass ClassGetContainerClass();
};

// Counts how often an editor restored its state into it.
class TTestEditData : public TkxCustomEditData {
  KL_CLASS(TTestEditData, TkxCustomEditData)
 public:
  using TkxCustomEditData::TkxCustomEditData;
  int resets = 0;
};

// A real in-place editor with switches for the tests: it can refuse a key or fail while it
// synchronizes, and it counts the characters that come through the hooked window procedure.
class TInplaceTestEdit : public TInnerTestEdit {
  KL_CLASS(TInplaceTestEdit, TInnerTestEdit)
 public:
  using TInnerTestEdit::TInnerTestEdit;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TInplaceTestProperties::StaticClass();
  }
  static TClass ClassGetEditDataClass() { return &TTestEditData::StaticClass(); }
  // The cast holds because ClassGetPropertiesClass names this properties class, or a descendant of
  // it in the sub editor.
  TInplaceTestProperties* InplaceProps() const {
    return static_cast<TInplaceTestProperties*>(Properties());
  }
  // The text lives in the inner edit here.
  WideString GetDisplayText() override { return StringToWideString(Inner()->Text()); }
  // Does nothing but fail on demand, which gives a test an exception in the middle of an
  // activation.
  void SynchronizeDisplayValue() override {
    if (failSynchronize) throw Exception("synchronize failed");
  }
  void SetInnerControlValue(const Variant& ADisplayValue) override {
    Inner()->SetText(EditVariantText(ADisplayValue));
  }
  // With the default of 0 only the character 0 is refused, so ordinary keys pass.
  bool SendsActivationKey(char Key) override { return Key != refusedKey; }
  // The cast relies on ClassGetEditDataClass: the data handed in must be a TTestEditData.
  void ResetEditData(TkxCustomEditData* AEditData) override {
    ++static_cast<TTestEditData*>(AEditData)->resets;
  }
  // A settings change reaches the host as a change, as a real editor's
  // re-formatted text would.
  void PropertiesChanged(TObject* Sender) override {
    TInnerTestEdit::PropertiesChanged(Sender);
    DoChange();
  }
  // Runs for the inner control's messages only while the hook is in place, so the count shows
  // whether a character was typed through the hook.
  void InnerControlWindowProc(TMessage& Message) override {
    if (Message.Msg == WM_CHAR) ++hookedChars;
    TInnerTestEdit::InnerControlWindowProc(Message);
  }
  char refusedKey = 0;
  bool failSynchronize = false;
  int hookedChars = 0;
};

class TInplaceSubTestEdit : public TInplaceTestEdit {
  KL_CLASS(TInplaceSubTestEdit, TInplaceTestEdit)
 public:
  using TInplaceTestEdit::TInplaceTestEdit;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TInplaceSubTestProperties::StaticClass();
  }
};

// Defined here because StaticClass can be called only once the editor classes are complete.
TkxCustomEditClass TInplaceTestProperties::ClassGetContainerClass() {
  return &TInplaceTestEdit::StaticClass();
}
TkxCustomEditClass TInplaceSubTestProperties::ClassGetContainerClass() {
  return &TInplaceSubTestEdit::StaticClass();
}

class InplaceEditTest : public EditFormTest {
 protected:
  // The host has no owner, so the fixture must free it. The handlers are set on the host's
  // properties and not on an editor, so the log shows what an in-place editor passes on to its
  // host.
  void SetUp() override {
    EditFormTest::SetUp();
    list = Create<TkxInplaceEditList>();
    host = Create<TInplaceTestProperties>(nullptr);
    host->OnChange = TNotifyEvent(&log, &TEventLog::Change);
    host->OnValidate = TkxEditValidateEvent(&log, &TEventLog::Validate);
  }
  // The data goes first, while its editor may still exist, then the list with its editors, and the
  // host last, since the list's entries refer to it. The data is still null in tests that never
  // activate, which FreeAndNil accepts.
  void TearDown() override {
    FreeAndNil(data);
    FreeAndNil(list);
    FreeAndNil(host);
    EditFormTest::TearDown();
  }
  // The list's editor for the host, placed over a "cell" of the form.
  TInplaceTestEdit* PlaceEdit() {
    auto* edit = static_cast<TInplaceTestEdit*>(list->GetEdit(host));
    edit->SetParent(form);
    edit->SetBounds(20, 30, 160, 24);
    // The window is made before any activation, and the inner edit is placed 2 pixels inside the
    // 160 by 24 editor on each side.
    edit->HandleNeeded();
    edit->Inner()->SetBounds(2, 2, 156, 20);
    return edit;
  }

  TEventLog log;
  TkxInplaceEditList* list = nullptr;
  TInplaceTestProperties* host = nullptr;
  TkxCustomEditData* data = nullptr;
};

TEST_F(InplaceEditTest, GetEditAnswersOneEditorPerPropertiesObject) {
  auto* second = Create<TInplaceTestProperties>(nullptr);
  TkxCustomEdit* a = list->GetEdit(host);
  TkxCustomEdit* b = list->GetEdit(second);
  EXPECT_NE(a, b);
  EXPECT_EQ(list->GetEdit(host), a);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_TRUE(a->IsInplace());
  // The editor has no owner; the list keeps it and frees it.
  EXPECT_EQ(a->Owner(), nullptr);
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(list->Items(1).Properties, second);
  // The entry has to go before the properties object it refers to is freed.
  list->RemoveItem(second);
  second->Free();
}

TEST_F(InplaceEditTest, GetEditCopiesTheHostSettingsWithoutChangeEvents) {
  host->setting = 1;
  auto* edit = static_cast<TInplaceTestEdit*>(list->GetEdit(host));
  EXPECT_EQ(edit->InplaceProps()->setting, 1);
  // The second GetEdit finds the same editor and copies the settings again, so a change made to
  // the host in between arrives.
  host->setting = 7;
  host->SetAutoSelect(false);
  EXPECT_EQ(list->GetEdit(host), edit);
  EXPECT_EQ(edit->InplaceProps()->setting, 7);
  EXPECT_FALSE(edit->Properties()->AutoSelect());
  EXPECT_NE(edit->Properties(), host);
  // Each copy runs PropertiesChanged and with it DoChange, yet the host must hear nothing while
  // GetEdit is at work.
  EXPECT_EQ(log.Count("change"), 0);
  // Outside GetEdit the same kind of settings change does reach the host.
  edit->Properties()->Changed();
  EXPECT_EQ(log.Count("change"), 1);
}

TEST_F(InplaceEditTest, GetEditPropagatesAFailingCopyAndKeepsTheEntry) {
  host->failAssign = true;
  EXPECT_THROW(list->GetEdit(host), Exception);
  // The entry is added before the settings are copied, so it outlives the exception and the next
  // GetEdit answers the same editor.
  ASSERT_EQ(list->Count(), 1);
  TkxCustomEdit* edit = list->Items(0).Edit;
  host->failAssign = false;
  EXPECT_EQ(list->GetEdit(host), edit);
  // The change lock was released on the failing path too.
  edit->Properties()->Changed();
  EXPECT_EQ(log.Count("change"), 1);
}

TEST_F(InplaceEditTest, GetEditByPropertiesClassTakesExactClassesOnly) {
  // The descendant is asked for first on purpose: a lookup that accepted descendants would then
  // answer this editor for the base class too.
  TkxCustomEdit* sub = list->GetEditByPropertiesClass(&TInplaceSubTestProperties::StaticClass());
  EXPECT_EQ(sub->ClassType(), &TInplaceSubTestEdit::StaticClass());
  EXPECT_TRUE(sub->Visible());
  // There is no host object in this kind of lookup, so the entry is filed under the editor's own
  // properties.
  EXPECT_EQ(list->Items(0).Properties, sub->Properties());
  TkxCustomEdit* base = list->GetEditByPropertiesClass(&TInplaceTestProperties::StaticClass());
  EXPECT_NE(base, sub);
  EXPECT_EQ(base->GetActiveProperties()->ClassType(), &TInplaceTestProperties::StaticClass());
  EXPECT_EQ(list->GetEditByPropertiesClass(&TInplaceTestProperties::StaticClass()), base);
  EXPECT_EQ(list->GetEditByPropertiesClass(&TInplaceSubTestProperties::StaticClass()), sub);
  EXPECT_EQ(list->Count(), 2);
}

// The token turns false when the editor is freed, so it shows both that an unknown object frees
// nothing and that the right one frees the editor.
TEST_F(InplaceEditTest, RemoveItemFreesTheEditorAndIgnoresUnknownObjects) {
  TkxCustomEdit* edit = list->GetEdit(host);
  TLiveToken alive(edit);
  auto* unknown = Create<TInplaceTestProperties>(nullptr);
  list->RemoveItem(unknown);
  unknown->Free();
  EXPECT_EQ(list->Count(), 1);
  EXPECT_TRUE(alive);
  list->RemoveItem(host);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_FALSE(alive);
}

TEST_F(InplaceEditTest, ActivateByKeyTypesTheKeyThroughTheHookedInnerControl) {
  TInplaceTestEdit* edit = PlaceEdit();
  // Kept to show that the very same procedure is back once the activation is over.
  const TWndMethod original = edit->Inner()->WindowProc();
  edit->ActivateByKey('a', data);
  EXPECT_EQ(edit->Inner()->Text(), "a");
  EXPECT_EQ(edit->hookedChars, 1);
  EXPECT_TRUE(edit->Visible());
  EXPECT_TRUE(edit->Focused());
  EXPECT_FALSE(edit->IsInnerControlHooked());
  EXPECT_TRUE(edit->Inner()->WindowProc() == original);
  // Not hooked any more: a later character passes the editor's procedure by.
  SendMessageA(edit->Inner()->Handle(), WM_CHAR, 'b', 0);
  // The second character is sent straight to the inner control. It is typed after the first, but
  // the count stays at 1 because the hook is gone.
  EXPECT_EQ(edit->Inner()->Text(), "ab");
  EXPECT_EQ(edit->hookedChars, 1);
}

// Refusing the key only stops the typing: the editor is still activated and takes the focus.
TEST_F(InplaceEditTest, ActivateByKeyTypesNothingForARefusedKey) {
  TInplaceTestEdit* edit = PlaceEdit();
  edit->refusedKey = 'x';
  edit->ActivateByKey('x', data);
  EXPECT_EQ(edit->Inner()->Text(), "");
  EXPECT_TRUE(edit->Focused());
}

TEST_F(InplaceEditTest, ActivateByKeyUnhooksWhenTheActivationRaises) {
  TInplaceTestEdit* edit = PlaceEdit();
  const TWndMethod original = edit->Inner()->WindowProc();
  // The exception comes after the hook is set and before the key is typed, so the text must stay
  // empty and the hook must still be taken off.
  edit->failSynchronize = true;
  EXPECT_THROW(edit->ActivateByKey('a', data), Exception);
  EXPECT_FALSE(edit->IsInnerControlHooked());
  EXPECT_TRUE(edit->Inner()->WindowProc() == original);
  EXPECT_EQ(edit->Inner()->Text(), "");
}

TEST_F(InplaceEditTest, ActivateByMousePlacesTheCaretAndStartsTheDoubleClickTimer) {
  TInplaceTestEdit* edit = PlaceEdit();
  edit->Inner()->SetText("abcdefgh");
  // Shown, so that the inner control stands where the click will find it.
  edit->SetVisible(true);
  Pump();
  // Asks the control where character 4, the "e", begins, so the test does not depend on the width
  // of the font.
  const LRESULT pos = SendMessageA(edit->Inner()->Handle(), EM_POSFROMCHAR, 4, 0);
  ASSERT_NE(pos, -1);
  // The point in the editor's parent's coordinates.
  const int x = edit->Left() + edit->Inner()->Left() + static_cast<short>(LOWORD(pos)) + 1;
  // One pixel right of the character's left edge and 4 down falls on the near half of the "e", so
  // the caret lands before it, at 4.
  const int y = edit->Top() + edit->Inner()->Top() + 4;
  int dblClicks = 0;
  struct TCounter : TObject {
    int* n;
    void Handle(TObject*) { ++*n; }
  } counter;
  counter.n = &dblClicks;
  edit->OnDblClick = TNotifyEvent(&counter, &TCounter::Handle);
  edit->ActivateByMouse(TShiftState{ssLeft}, x, y, data);
  DWORD selStart = 0, selEnd = 0;
  SendMessageA(edit->Inner()->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
               reinterpret_cast<LPARAM>(&selEnd));
  // Start and end are both 4: a caret, with nothing selected.
  EXPECT_EQ(selStart, 4u);
  EXPECT_EQ(selEnd, 4u);
  // The button is not down any more: no capture is left behind.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(edit->IsDblClickTimerActive());
  // A second press within the double-click time is a double click.
  SendMessageA(edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  SendMessageA(edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(dblClicks, 1);
  // The double click uses up the timer, so a third press would not count as another one.
  EXPECT_FALSE(edit->IsDblClickTimerActive());
  // Once the timer ran out, a press is a plain press.
  edit->ActivateByMouse(TShiftState{ssLeft}, x, y, data);
  // Waits for the timer itself and not for a fixed time; the 30 seconds are only an upper limit.
  ASSERT_TRUE(PumpUntil([edit] { return !edit->IsDblClickTimerActive(); }, 30000));
  SendMessageA(edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  SendMessageA(edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(dblClicks, 1);
  // The counter is local to the test while the editor lives until TearDown, so the handler is
  // taken off before the counter goes.
  edit->OnDblClick = nullptr;
}

TEST_F(InplaceEditTest, EditDataIsResetOncePerFreshObjectAndForgetsAFreedEditor) {
  TInplaceTestEdit* edit = PlaceEdit();
  // The variable is null here; the activation creates the data object and leaves it there for the
  // host to keep.
  edit->Activate(data);
  auto* first = dynamic_cast<TTestEditData*>(data);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Edit(), edit);
  EXPECT_EQ(edit->EditData(), first);
  EXPECT_FALSE(first->ResetPending());
  edit->Activate(data);
  EXPECT_EQ(data, first);
  // The second activation meets the same object, whose reset is no longer pending, so the count
  // stays at 1.
  EXPECT_EQ(first->resets, 1);
  // An object the host makes itself starts with its reset pending, and the first activation with
  // it clears that. The earlier object is not touched again.
  TkxCustomEditData* fresh = Create<TTestEditData>(edit);
  EXPECT_TRUE(fresh->ResetPending());
  edit->Activate(fresh);
  EXPECT_EQ(static_cast<TTestEditData*>(fresh)->resets, 1);
  EXPECT_EQ(first->resets, 1);
  // The host frees its data first: the editor reads nil.
  fresh->Free();
  EXPECT_EQ(edit->EditData(), nullptr);
  // The editor goes first: the data reads nil.
  list->RemoveItem(host);
  // The first data object is still alive here: data holds it, and TearDown frees it.
  EXPECT_EQ(first->Edit(), nullptr);
}

TEST_F(InplaceEditTest, DeactivateValidatesWithTheErrorText) {
  TInplaceTestEdit* edit = PlaceEdit();
  edit->Activate(data);
  ASSERT_TRUE(edit->Focused());
  edit->Inner()->SetText("bad");
  EXPECT_TRUE(edit->ModifiedAfterEnter());
  // With the error text left in place a refused value raises, and the editor is not deactivated.
  EXPECT_THROW(edit->Deactivate(), Exception);
  log.clearErrorText = true;
  // When the handler clears the error text the value is still refused, but Deactivate answers
  // false and raises nothing.
  EXPECT_FALSE(edit->Deactivate());
  edit->Inner()->SetText("good");
  EXPECT_TRUE(edit->Deactivate());
  // One validation for each attempt: the raising one, the silent refusal and the accepted text.
  EXPECT_EQ(log.Count("validate"), 3);
  // Validated: no second validation of the same text.
  EXPECT_TRUE(edit->Deactivate());
  EXPECT_EQ(log.Count("validate"), 3);
}

TEST_F(InplaceEditTest, PostingInPlaceSwallowsTheHostsException) {
  TInplaceTestEdit* edit = PlaceEdit();
  edit->OnPostEditValue = TNotifyEvent(&log, &TEventLog::Post);
  // The handler is made to fail; the count of 1 below shows that it did run and that its exception
  // was held back.
  log.failPost = true;
  edit->Activate(data);
  edit->Inner()->SetText("x");
  EXPECT_NO_THROW(edit->PostEditValue(false));
  EXPECT_EQ(log.Count("post"), 1);
}

}  // namespace
