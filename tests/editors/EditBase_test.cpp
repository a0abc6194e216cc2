// The editor base: construction, the provider it hands to its properties,
// the edit value and the change events with their locks, loading, the
// clipboard messages, automatic height, the private error message and the
// saved-modified stack.
#include <gtest/gtest.h>

#include "EditFormFixture.h"

namespace edit_base_tests {

using namespace edit_form_fixture;

// Adds no state of its own. It gives these tests their own suite name, while the form, the event
// log, the caught errors and helpers such as NewEdit, SendKey and Pump come from the shared
// fixture.
class EditBaseTest : public EditFormTest {};

TEST_F(EditBaseTest, StandaloneAndInPlaceConstruction) {
  TTestEdit* e = NewEdit();
  EXPECT_FALSE(e->IsInplace());
  EXPECT_TRUE(e->AutoSize());
  EXPECT_TRUE(e->EditValue().IsNull());
  EXPECT_EQ(e->Props()->OwningEdit(), e);
  EXPECT_EQ(e->Props()->Owner(), e);
  EXPECT_EQ(e->GetActiveProperties(), e->Props());
  EXPECT_EQ(e->Props()->GetDefaultValuesProvider(), e->Binding()->GetDefaultValuesProvider());
  // Only a lower bound: the test needs one report once construction is done, not an exact number,
  // so later tests take differences instead of fixed counts.
  EXPECT_GE(e->propertiesChangedCount, 1);  // after construction
  EXPECT_TRUE(e->TabStop());

  TTestEdit* inplace = NewEdit(true);
  EXPECT_TRUE(inplace->IsInplace());
  EXPECT_FALSE(inplace->AutoSize());
  // The setter may be called in place, but the getter must go on answering false, because an
  // in-place editor takes its height from its host.
  inplace->SetAutoSize(true);
  EXPECT_FALSE(inplace->AutoSize());
  EXPECT_EQ(inplace->Props()->GetDefaultValuesProvider(), nullptr);
  EXPECT_TRUE(inplace->WantedKeys().Contains(kxwkAll));
  EXPECT_TRUE(inplace->WantedKeys().Contains(kxwkTab));  // no inner control class
}

TEST_F(EditBaseTest, TheInnerControlIsMadeWiredAndKeptReadOnlyWithTheProperties) {
  auto* e = Create<TInnerTestEdit>(form);
  e->SetParent(form);
  e->SetBounds(10, 10, 150, 24);
  e->HandleNeeded();
  TTestInnerEdit* inner = e->Inner();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Owner(), e);
  EXPECT_EQ(inner->ownerEdit, e);
  EXPECT_EQ(inner->Parent(), e);
  EXPECT_EQ(e->InnerEdit()->GetControl(), inner);
  EXPECT_FALSE(inner->ParentShowHint());
  Connect(e);
  // With tracked off, a value set from code reports nothing, so the events below can only come
  // from the inner text being taken as the user's change.
  e->Props()->tracked = false;
  inner->SetText("typed");
  // A typed change reports "change" first and "editvalue" second, the reverse of the order for a
  // value set from code.
  EXPECT_EQ(log.events, (std::vector<std::string>{"change", "editvalue"}));
  EXPECT_FALSE(inner->ReadOnly());
  e->Props()->SetReadOnly(true);
  EXPECT_TRUE(inner->ReadOnly());
  // RestoreDefaults drops the assigned ReadOnly, and the inner control must follow that as well as
  // the direct setting.
  e->Props()->RestoreDefaults();
  EXPECT_FALSE(inner->ReadOnly());
}

TEST_F(EditBaseTest, StyleAndViewInfoComeFromThePropertiesClass) {
  TTestEdit* e = NewEdit();
  EXPECT_EQ(e->GetStyleClass(), TTestProperties::StaticClass().GetStyleClass());
  EXPECT_EQ(e->Style()->ClassType(), e->GetStyleClass());
  EXPECT_EQ(e->ViewInfo()->ClassType(), e->GetViewInfoClass());
  // Classes are compared by the address of their class object, so a base or derived class in its
  // place would fail the test.
  EXPECT_EQ(TTestEdit::StaticClass().GetPropertiesClass(), &TTestProperties::StaticClass());
  EXPECT_EQ(TTestEdit::StaticClass().GetDataBindingClass(), &TTestBinding::StaticClass());
  EXPECT_EQ(TTestProperties::StaticClass().GetContainerClass(), &TkxCustomEdit::StaticClass());
}

TEST_F(EditBaseTest, AProviderChangeReachesTheEditorAsAPropertiesChange) {
  TTestEdit* e = NewEdit();
  // Construction has already raised the count, so the test looks at the difference: one provider
  // change gives one report.
  const int before = e->propertiesChangedCount;
  e->Binding()->DefaultValuesChanged();
  EXPECT_EQ(e->propertiesChangedCount, before + 1);
}

TEST_F(EditBaseTest, FreeingAnEditorClearsItsProviderInCopiedProperties) {
  TTestEdit* e = NewEdit();
  // The flag is set on the provider and not on the properties, so the copy below can answer
  // read-only only by asking the provider it took over in Assign.
  e->Binding()->Provider()->readOnly = true;
  // Made without an owner so that it outlives the editor; for the same reason it is freed by hand
  // at the end.
  auto* column = Create<TkxCustomEditProperties>(static_cast<TPersistent*>(nullptr));
  column->Assign(e->Props());
  EXPECT_EQ(column->GetDefaultValuesProvider(), e->Binding()->GetDefaultValuesProvider());
  EXPECT_TRUE(column->GetReadOnly());
  e->Free();
  // The copy must have let go of the provider when the editor died. A pointer left behind would
  // make the next GetReadOnly ask a freed object.
  EXPECT_EQ(column->GetDefaultValuesProvider(), nullptr);
  EXPECT_FALSE(column->GetReadOnly());
  column->Free();
}

TEST_F(EditBaseTest, AnUnboundEditorsModifiedFollowsModifiedAfterEnterAndPostingStoresNothing) {
  auto* e = Create<TkxCustomEdit>(form);
  e->SetParent(form);
  e->SetBounds(10, 40, 100, 24);
  TkxEditDataBinding* binding = e->DataBinding();
  EXPECT_EQ(binding->ClassType(), &TkxEditDataBinding::StaticClass());
  EXPECT_FALSE(binding->Modified());
  e->SetModifiedAfterEnter(true);
  EXPECT_TRUE(binding->Modified());
  EXPECT_TRUE(e->Modified());
  e->SetEditValue(7);
  // Compares two answers instead of fixing a value: for an unbound editor, being able to post
  // means the same as being modified.
  EXPECT_TRUE(e->CanPostEditValue() == binding->Modified());
  e->SetModifiedAfterEnter(true);
  // There is no field behind this binding, so posting must leave the 7 in the editor just as it
  // was.
  e->PostEditValue(false);
  EXPECT_EQ(static_cast<int>(e->EditValue()), 7);
  e->SetModifiedAfterEnter(false);
  EXPECT_FALSE(binding->Modified());
}

// ---------------------------------------------------------------------------
// Edit value and change events

TEST_F(EditBaseTest, ValuesSetFromCodeFireEventsOnlyWhenTracked) {
  // The steps run in order on one editor, and each starts from the value the step before left. The
  // third sets 2 over 2 and reports nothing; the fourth sets the text "2" over the number 2 and
  // reports both events, since the type counts as a difference. Reordering the rows changes what
  // they test.
  struct TStep {
    bool tracked;
    Variant value;
    std::vector<std::string> events;
  };
  TTestEdit* e = NewEdit();
  Connect(e);
  const TStep steps[] = {
      {false, Variant(1), {}},                          // the base: nothing from code
      {true, Variant(2), {"editvalue", "change"}},      // a new value
      {true, Variant(2), {}},                           // the same value again
      {true, Variant("2"), {"editvalue", "change"}},    // only the type differs
      {true, Variant(Null()), {"editvalue", "change"}}  // to Null
  };
  for (const TStep& s : steps) {
    log.events.clear();
    e->Props()->tracked = s.tracked;
    e->SetEditValue(s.value);
    EXPECT_EQ(log.events, s.events) << EditVariantText(s.value);
    // A value set from code never counts as an edit by the user, whether or not its events were
    // reported.
    EXPECT_FALSE(e->Modified());
  }
}

TEST_F(EditBaseTest, LockedChangeEventsFireOnceAtTheFinalUnlock) {
  TTestEdit* e = NewEdit();
  Connect(e);
  for (bool invoke : {true, false}) {
    log.events.clear();
    // Locks nest, so two of them need two unlocks before anything may be reported.
    e->LockChangeEvents(true);
    e->LockChangeEvents(true);
    // The first pass sets 10, 11 and 12, the second 20, 21 and 22. The shift makes each set in the
    // second pass a real change from the 12 left behind, so its empty log is due to the unlock
    // without events and not to equal values.
    for (int v : {10, 11, 12}) e->SetEditValue(invoke ? v : v + 10);
    e->LockChangeEvents(false, invoke);
    EXPECT_TRUE(log.events.empty());
    // Three changes under the lock collapse into one pair of events, and only if this last unlock
    // asks for them.
    e->LockChangeEvents(false, invoke);
    const std::vector<std::string> expected =
        invoke ? std::vector<std::string>{"change", "editvalue"} : std::vector<std::string>{};
    EXPECT_EQ(log.events, expected);
    // The surplus unlock must neither report again nor drive the count negative; with a negative
    // count the next lock would only bring it back to zero and hold nothing.
    e->LockChangeEvents(false);  // below zero: ignored
    EXPECT_EQ(log.events.size(), invoke ? 2u : 0u);
  }
}

// A change handler whose failure can be switched on and off while it stays connected.
class TRaisingChange : public TObject {
  KL_CLASS(TRaisingChange, TObject)
 public:
  void Change(TObject*) {
    // Counted before the raise, so a call that fails is still seen in count.
    ++count;
    if (raise) throw Exception("change failed");
  }
  int count = 0;
  bool raise = true;
};

TEST_F(EditBaseTest, AChangeHandlerThatRaisesAtTheUnlockLeavesNoLock) {
  TTestEdit* e = NewEdit();
  e->Props()->SetValidateOnEnter(true);
  TRaisingChange handler;
  // Quiet while the text is typed, so that the one failure comes from the Enter key.
  handler.raise = false;
  e->Props()->OnChange = TNotifyEvent(&handler, &TRaisingChange::Change);
  EnterAndType(e, "typed");
  // Enter commits the text under a change lock; OnChange fires at the unlock and raises.
  handler.raise = true;
  SendKey(e, VK_RETURN);
  // The exception does not escape from SendKey; it ends up once in the list of caught messages.
  EXPECT_EQ(errors.messages, std::vector<AnsiString>{"change failed"});
  // Not locked any more: the next change is reported at once.
  handler.raise = false;
  const int before = handler.count;
  // A lock left over from the failed unlock would hold this change back, and the count would stay
  // at its old value.
  e->SetEditValue("z");
  EXPECT_EQ(handler.count, before + 1);
  EXPECT_EQ(e->SavedModifiedCount(), 0);
}

TEST_F(EditBaseTest, LockEditValueChangingKeepsTheValue) {
  TTestEdit* e = NewEdit();
  e->SetEditValue(1);
  e->LockEditValueChanging(true);
  // Both ways in are tried under the lock, the setter and ChangeEditValue. Neither 2 nor 3 may
  // replace the 1.
  e->SetEditValue(2);
  e->ChangeEditValue(3);
  EXPECT_EQ(static_cast<int>(e->EditValue()), 1);
  e->LockEditValueChanging(false);
  e->SetEditValue(2);
  EXPECT_EQ(static_cast<int>(e->EditValue()), 2);
}

TEST_F(EditBaseTest, ChangeInPlaceSeesTheEditorModifiedAndRestoresTheFlags) {
  TTestEdit* e = NewEdit(true);
  bool sawModified = false;
  struct TProbe : TObject {
    TTestEdit* edit;
    bool* saw;
    // Both flags are joined into one answer, so the handler has to find the two of them set at the
    // same time.
    void Change(TObject*) { *saw = edit->Modified() && edit->ModifiedAfterEnter(); }
  } probe;
  probe.edit = e;
  probe.saw = &sawModified;
  e->Props()->OnChange = TNotifyEvent(&probe, &TProbe::Change);
  // Called directly, without a new value. The flags are raised only for the length of the handler,
  // then put back from the saved stack, which must end up empty.
  e->DoChange();
  EXPECT_TRUE(sawModified);
  EXPECT_FALSE(e->Modified());
  EXPECT_EQ(e->SavedModifiedCount(), 0);
}

// ---------------------------------------------------------------------------
// Editing permission and clicks

TEST_F(EditBaseTest, EditingPermission) {
  // aNone leaves ReadOnly unassigned, so the provider and the binding decide; aFalse is an
  // assigned value and overrules them.
  enum TAssign { aNone, aTrue, aFalse };
  // allowed is the outcome and editModeAsked tells how far the checks got. A provider or binding
  // that forbids changes ends the matter before the edit mode is asked. With everything else true,
  // a refusing event also gives "not asked", so OnEditing comes before the edit mode; a refusing
  // edit mode gives "asked, not allowed".
  struct TCase {
    bool inplace;
    TAssign readOnly;
    bool providerCanModify, bindingCanModify, editMode, editingEvent;
    bool allowed;
    bool editModeAsked;
  };
  const TCase cases[] = {
      // Standalone: an explicit False wins over the provider and the binding.
      {false, aFalse, false, false, true, true, true, true},
      {false, aTrue, true, true, true, true, false, false},
      {false, aNone, false, true, true, true, false, false},
      {false, aNone, true, false, true, true, false, false},
      {false, aNone, true, true, false, true, false, true},
      {false, aNone, true, true, true, false, false, false},
      {false, aNone, true, true, true, true, true, true},
      // In place: the properties decide, and the binding's edit mode is not asked.
      {true, aNone, true, false, false, true, true, false},
      {true, aTrue, true, true, true, true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "inplace " << c.inplace << " readOnly " << c.readOnly << " provider "
                 << c.providerCanModify << " binding " << c.bindingCanModify << " editMode "
                 << c.editMode << " event " << c.editingEvent);
    // The log is replaced first, because the fresh one would overwrite allowEditing if the order
    // were turned round.
    log = TEventLog();
    log.allowEditing = c.editingEvent;
    TTestEdit* e = NewEdit(c.inplace);
    e->OnEditing = TkxEditEditingEvent(&log, &TEventLog::Editing);
    // For aNone the setter must not be called at all, since even SetReadOnly(false) would count as
    // an assigned value.
    if (c.readOnly != aNone) e->Props()->SetReadOnly(c.readOnly == aTrue);
    e->Binding()->Provider()->canModify = c.providerCanModify;
    e->Binding()->canModify = c.bindingCanModify;
    e->Binding()->editMode = c.editMode;
    e->Props()->SetClearKey(VK_DELETE);
    // Set from code, which works in the read-only cases too. Without a value here, a refused clear
    // could not be told from one that went through.
    e->SetEditValue("value");
    SendKey(e, VK_DELETE);  // the clear key is a user's change
    EXPECT_EQ(e->EditValue().IsNull(), c.allowed);
    // Tests only whether the edit mode was asked, not how often.
    EXPECT_EQ(e->Binding()->editModeCalls > 0, c.editModeAsked);
    // Each case gets a new editor, so an edit begun in one row cannot let the next row pass.
    e->Free();
  }
}

TEST_F(EditBaseTest, AnEditUnderWayIsNotAskedAgain) {
  TTestEdit* e = NewEdit();
  e->OnEditing = TkxEditEditingEvent(&log, &TEventLog::Editing);
  log.allowEditing = false;
  // An edit is already open, so the refusing event must not be consulted. If it were, the key
  // would leave the value in place.
  e->Binding()->editing = true;
  e->Props()->SetClearKey(VK_DELETE);
  e->SetEditValue("value");
  SendKey(e, VK_DELETE);
  EXPECT_TRUE(e->EditValue().IsNull());
  EXPECT_EQ(log.Count("editing"), 0);
}

TEST_F(EditBaseTest, CharactersTheProviderRefusesAreDropped) {
  TTestEdit* e = NewEdit();
  e->OnKeyPress = TKeyPressEvent(&log, &TEventLog::KeyPressEvent);
  e->Binding()->Provider()->refused = "x";
  for (char ch : {'a', 'x'}) SendMessageA(e->Handle(), WM_CHAR, ch, 0);
  // A refused character is passed on as zero; it is not left out, so two keys still give two
  // entries.
  EXPECT_EQ(e->charsPassedOn, (std::vector<char>{'a', 0}));
  EXPECT_EQ(log.keyPress, (std::vector<char>{'a', 'x'}));  // OnKeyPress comes first
}

class TClickCounter : public TObject {
  KL_CLASS(TClickCounter, TObject)
 public:
  void Click(TObject*) { ++count; }
  int count = 0;
};

TEST_F(EditBaseTest, ClicksAreLockedWhileAValueIsSetFromCode) {
  TTestEdit* e = NewEdit();
  TClickCounter clicks;
  e->OnClick = TNotifyEvent(&clicks, &TClickCounter::Click);
  struct TClicker : TObject {
    TTestEdit* edit;
    // Runs inside the value change, at the moment when clicks have to be locked.
    void EditValueChanged(TObject*) { edit->DoClickForTest(); }
  } clicker;
  clicker.edit = e;
  e->Props()->OnEditValueChanged = TNotifyEvent(&clicker, &TClicker::EditValueChanged);
  e->SetEditValue(1);  // a click from inside the value change is locked out
  EXPECT_EQ(clicks.count, 0);
  e->DoClickForTest();
  EXPECT_EQ(clicks.count, 1);
  EXPECT_TRUE(e->ModifiedAfterEnter());
  e->LockClick(true);
  e->DoClickForTest();
  EXPECT_EQ(clicks.count, 1);
  e->LockClick(false);
  e->LockClick(false);  // below zero: ignored
  e->DoClickForTest();
  EXPECT_EQ(clicks.count, 2);
}

TEST_F(EditBaseTest, ActionsTheControlDoesNotHandleGoToTheBinding) {
  TTestEdit* e = NewEdit();
  auto* action = Create<TBasicAction>(form);
  // The plain action has nothing that the control itself would handle, so it must arrive at the
  // binding, and the answer must be true.
  EXPECT_TRUE(e->ExecuteAction(action));
  EXPECT_EQ(e->Binding()->actions, std::vector<TBasicAction*>{action});
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(EditBaseTest, SettingsWrittenWhileLoadingReachTheEditorOnlyThroughLoaded) {
  // Loading starts before the editor is created, so the editor is in the loading state from its
  // first moment.
  form->BeginLoading();
  TTestEdit* e = Create<TTestEdit>(form);
  const int afterCreate = e->propertiesChangedCount;
  e->Props()->SetBeepOnError(true);
  e->Props()->SetReadOnly(true);
  e->Props()->SetClearKey(VK_DELETE);
  // Three settings were written and not one was reported yet.
  EXPECT_EQ(e->propertiesChangedCount, afterCreate);
  form->EndLoading();
  // The three settings arrive as a single report when loading ends. From then on each change is
  // reported at once, as the next setting shows.
  EXPECT_EQ(e->propertiesChangedCount, afterCreate + 1);
  e->Props()->SetBeepOnError(false);
  EXPECT_EQ(e->propertiesChangedCount, afterCreate + 2);
}

// ---------------------------------------------------------------------------
// Clipboard and size

TEST_F(EditBaseTest, ClipboardMessagesHonourReadOnly) {
  // A read-only editor turns a cut into a copy, still copies, and ignores a paste. One editor
  // serves all six rows, so the record is cleared and ReadOnly set again for each.
  struct TCase {
    bool readOnly;
    UINT msg;
    std::vector<AnsiString> done;
  };
  const TCase cases[] = {
      {false, WM_CUT, {"cut"}}, {false, WM_COPY, {"copy"}}, {false, WM_PASTE, {"paste"}},
      {true, WM_CUT, {"copy"}}, {true, WM_COPY, {"copy"}},  {true, WM_PASTE, {}},
  };
  TTestEdit* e = NewEdit();
  for (const TCase& c : cases) {
    e->clipboard.clear();
    e->Props()->SetReadOnly(c.readOnly);
    SendMessageA(e->Handle(), c.msg, 0, 0);
    EXPECT_EQ(e->clipboard, c.done) << c.readOnly << " " << c.msg;
  }
}

TEST_F(EditBaseTest, AutoSizeKeepsTheNeededHeightStandaloneOnly) {
  TTestEdit* e = NewEdit();
  e->neededHeight = 27;
  // Asks for 60 and later for 5. Both end at 27, so the needed height works against growing as
  // well as shrinking.
  e->SetBounds(10, 10, 150, 60);
  EXPECT_EQ(e->Height(), 27);
  e->SetHeight(5);
  EXPECT_EQ(e->Height(), 27);
  e->SetAutoSize(false);
  e->SetHeight(40);
  EXPECT_EQ(e->Height(), 40);

  TTestEdit* inplace = NewEdit(true);
  inplace->neededHeight = 27;
  // The request has no effect in place, so the full 60 asked for below is kept.
  inplace->SetAutoSize(true);
  inplace->SetBounds(10, 50, 150, 60);
  EXPECT_EQ(inplace->Height(), 60);
}

// ---------------------------------------------------------------------------
// The private error message and the saved-modified stack

TEST_F(EditBaseTest, ForeignErrorMessagesAreIgnored) {
  TTestEdit* e = NewEdit();
  // A block that would be taken for a length and text, and a freed address.
  auto* forged = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, 16));
  *reinterpret_cast<int*>(forged) = 5;
  // Five characters without a closing zero, right behind the four-byte length, so the block looks
  // like a real length and text.
  memcpy(forged + 4, "Fake!", 5);
  char* freed = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, 16));
  // This address is dead from here on: the editor may neither read it nor free it again.
  HeapFree(GetProcessHeap(), 0, freed);
  for (WPARAM w :
       {WPARAM(0), WPARAM(1), reinterpret_cast<WPARAM>(forged), reinterpret_cast<WPARAM>(freed)}) {
    // Each value goes both ways, posted and sent, since either can reach the window from outside.
    // The posted ones are handled in Pump, the sent ones at once.
    PostMessageA(e->Handle(), KXM_EDITDEFERREDERROR, w, 0);
    SendMessageA(e->Handle(), KXM_EDITDEFERREDERROR, w, 0);
  }
  Pump();
  EXPECT_TRUE(errors.messages.empty());
  // The block is untouched and still ours to free.
  EXPECT_EQ(memcmp(forged + 4, "Fake!", 5), 0);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, forged));
  // The editor must still work normally after the eight ignored messages.
  e->SetEditValue(3);
  EXPECT_EQ(static_cast<int>(e->EditValue()), 3);
}

TEST_F(EditBaseTest, ADeferredErrorIsRaisedOnceAfterTheCurrentMessage) {
  TTestEdit* e = NewEdit();
  // Returns without raising. The error comes out only when Pump dispatches the posted message.
  e->PostDeferredError("Later");
  EXPECT_TRUE(errors.messages.empty());
  Pump();
  EXPECT_EQ(errors.messages, std::vector<AnsiString>{"Later"});
  // The same number again, from outside: already spent.
  PostMessageA(e->Handle(), KXM_EDITDEFERREDERROR, 1, 0);
  Pump();
  EXPECT_EQ(errors.messages.size(), 1u);
}

TEST_F(EditBaseTest, RestoreModifiedOnAnEmptyStackChangesNothing) {
  TTestEdit* e = NewEdit();
  for (bool m : {false, true})
    for (bool mae : {false, true}) {
      e->SetModified(m);
      if (mae) e->SetModifiedAfterEnter(true);
      // Both flags are read back instead of assumed. The loop only ever sets ModifiedAfterEnter to
      // true, so a round with mae false can still carry the flag from the round before.
      const bool modified = e->Modified(), afterEnter = e->ModifiedAfterEnter();
      e->RestoreModified();
      EXPECT_EQ(e->Modified(), modified);
      EXPECT_EQ(e->ModifiedAfterEnter(), afterEnter);
      EXPECT_EQ(e->SavedModifiedCount(), 0);
    }
  e->SetModified(true);
  // The counterpart to the empty stack: true is saved, false is set, and the restore brings true
  // back and empties the stack.
  e->SaveModified();
  e->SetModified(false);
  e->RestoreModified();
  EXPECT_TRUE(e->Modified());
  EXPECT_EQ(e->SavedModifiedCount(), 0);
}

TEST_F(EditBaseTest, AnOnExitThatRaisesLeavesTheStackEmpty) {
  TTestEdit* e = NewEdit();
  struct TThrower : TObject {
    void Exit(TObject*) { throw Exception("exit failed"); }
  } thrower;
  e->OnExit = TNotifyEvent(&thrower, &TThrower::Exit);
  EnterAndType(e, "ok");
  // Moving the focus is what runs the exit code, including the commit of the typed text and then
  // the raising handler. Whatever was saved on the way must be taken off the stack despite the
  // exception.
  other->SetFocus();
  Pump();
  EXPECT_EQ(errors.messages, std::vector<AnsiString>{"exit failed"});
  EXPECT_EQ(e->SavedModifiedCount(), 0);
}

}  // namespace edit_base_tests
