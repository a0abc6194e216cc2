// The mask editor and its properties: the editor without a mask against the
// text editor, mask errors, kind changes, the case and display rules, the
// keys handed to the owner, the self-sent keys and validation on Enter.
// The paste and cut steps hold the CTest lock "clipboard".
#include <functional>

#include "FreedMemoryPoison.h"
#include "MaskEditFixture.h"
#include "RealMouse.h"
#include "kxEditDataBinding.h"
#include "kxRegExpr.h"

using namespace mask_edit_fixture;
using real_mouse::TRealMouse;

namespace {

// The user's selection of characters 1 and 2, by the keys.
const char* const kSelectSecondAndThird = "{Home}{Right}{S-Right}{S-Right}";

// Starts many tests from the same place: an entered editor with characters 1 and 2 selected by
// keys. TextAfter runs one step on such an editor and returns the text it leaves, so a test can
// run two steps on equal editors and compare the results instead of spelling out what each mask
// should give.
class MaskEditorTest : public MaskEditTest {
 protected:
  // A focused editor of AMask holding AValue, its characters 1 and 2 selected.
  TkxMaskEdit* NewSelected(const char* AMask, TkxEditMaskKind AKind, const char* AValue) {
    TkxMaskEdit* edit = NewMaskEdit(AMask, AKind);
    edit->SetEditValue(Variant(AnsiString(AValue)));
    Enter(edit);
    Run(edit, kSelectSecondAndThird);
    return edit;
  }
  // The text AStep leaves in such an editor, freed after.
  AnsiString TextAfter(const char* AMask, TkxEditMaskKind AKind, const char* AValue,
                       const std::function<void(TkxMaskEdit*)>& AStep) {
    TkxMaskEdit* edit = NewSelected(AMask, AKind, AValue);
    AStep(edit);
    // The text is copied out before the editor is freed, since the caller gets only the string.
    const AnsiString text = Text(edit);
    edit->Free();
    return text;
  }
  TRealMouse mouse;
};

// Frees the editor that reports the event, as a handler of the program may
// (closing the form that holds it, say).
class TEditorFreer : public TObject {
  KL_CLASS(TEditorFreer, TObject)
 public:
  void FreeSender(TObject* Sender) {
    // The counter belongs to this object and not to the sender, so it can still be read when the
    // editor is gone.
    ++calls;
    Sender->Free();
  }
  void FreeOnValidate(TObject* Sender, Variant&, AnsiString&, bool& AError) {
    ++calls;
    // The answer must be written while the sender still exists; after Free nothing of the event's
    // arguments is touched.
    AError = error;
    Sender->Free();
  }
  int calls = 0;
  bool error = false;
};

// Counts the mode operations that keys reach.
class TCountingStandardMode : public TkxMaskEditStandardMode {
  KL_CLASS(TCountingStandardMode, TkxMaskEditStandardMode)
 public:
  using TkxMaskEditStandardMode::TkxMaskEditStandardMode;
  bool PressLeft() override {
    ++presses;
    return TkxMaskEditStandardMode::PressLeft();
  }
  bool PressRight() override {
    ++presses;
    return TkxMaskEditStandardMode::PressRight();
  }
  bool PressChar(char& Ch) override {
    ++presses;
    return TkxMaskEditStandardMode::PressChar(Ch);
  }
  bool PressDelete() override {
    ++presses;
    return TkxMaskEditStandardMode::PressDelete();
  }
  // Raised by the four overrides above before they pass the call on, so a key that the mode
  // refuses counts too. The results of the base class go back unchanged, and the editor behaves as
  // it would without the counting.
  int presses = 0;
};

class TCountingProperties : public TkxMaskEditProperties {
  KL_CLASS(TCountingProperties, TkxMaskEditProperties)
 public:
  using TkxMaskEditProperties::TkxMaskEditProperties;
  TkxMaskEditCustomModeClass GetModeClass(TkxEditMaskKind AKind) override {
    // Only the standard kind gets the counting mode; the expression kinds keep the class the base
    // gives them.
    return AKind == emkStandard ? &TCountingStandardMode::StaticClass()
                                : TkxMaskEditProperties::GetModeClass(AKind);
  }
};

class TCountingMaskEdit : public TkxMaskEdit {
  KL_CLASS(TCountingMaskEdit, TkxMaskEdit)
 public:
  using TkxMaskEdit::TkxMaskEdit;
  // This is what ties the three classes together: the editor names its properties class, and the
  // properties name the mode class.
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TCountingProperties::StaticClass();
  }
  // The cast is unchecked and holds only while the editor is in the standard kind.
  int Presses() const { return static_cast<TCountingStandardMode*>(Mode())->presses; }
};

// ---------------------------------------------------------------------------
// Without a mask

TEST_F(MaskEditorTest, WithoutMaskKeysPasteAndCutAreThoseOfTheTextEditor) {
  auto* text = NewEdit<TkxTextEdit>(10);
  auto* mask = NewMaskEdit("", emkStandard, 50);
  text->Properties()->SetMaxLength(8);
  mask->Properties()->SetMaxLength(8);
  EXPECT_EQ(mask->Properties()->MaxLength(), 8);
  EXPECT_FALSE(mask->Properties()->IsMasked());

  // One step of the script against both editors.
  const std::vector<std::pair<const char*, std::function<void(TkxCustomTextEdit*)>>> steps = {
      {"type", [](TkxCustomTextEdit* e) { Type(e->InnerControl(), "hello world"); }},
      {"left", [](TkxCustomTextEdit* e) { Key(e->InnerControl(), VK_LEFT); }},
      {"shift+left",
       [](TkxCustomTextEdit* e) {
         Key(e->InnerControl(), VK_LEFT, true);
         Key(e->InnerControl(), VK_LEFT, true);
       }},
      {"cut", [](TkxCustomTextEdit* e) { CtrlLetter(e->InnerControl(), 'X'); }},
      {"home", [](TkxCustomTextEdit* e) { Key(e->InnerControl(), VK_HOME); }},
      {"paste",
       [](TkxCustomTextEdit* e) {
         Clipboard()->SetAsText("xyz");
         CtrlLetter(e->InnerControl(), 'V');
       }},
      {"ctrl+right", [](TkxCustomTextEdit* e) { Key(e->InnerControl(), VK_RIGHT, false, true); }},
      {"backspace",
       [](TkxCustomTextEdit* e) {
         Key(e->InnerControl(), VK_BACK);
         Char(e->InnerControl(), 8);
       }},
      {"delete", [](TkxCustomTextEdit* e) { Key(e->InnerControl(), VK_DELETE); }},
      {"end and type", [](TkxCustomTextEdit* e) {
         Key(e->InnerControl(), VK_END);
         Type(e->InnerControl(), "!!!");
       }}};
  // Index 0 holds what the plain text editor showed, index 1 what the mask editor showed: text and
  // selection after every step.
  std::vector<std::pair<AnsiString, std::pair<int, int>>> seen[2];
  TkxCustomTextEdit* edits[2] = {text, mask};
  for (int k = 0; k < 2; ++k) {
    Enter(edits[k]);
    for (const auto& step : steps) {
      step.second(edits[k]);
      seen[k].push_back(
          {WindowText(edits[k]->InnerControl()), Selection(edits[k]->InnerControl())});
    }
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].first);
    // Comparing step by step names the first key after which the two editors part.
    EXPECT_EQ(seen[1][i], seen[0][i]);
  }
  // The text editor's own rules did run: the length limit and the cut.
  EXPECT_EQ(seen[1][0].first, "hello wo");
  // The paste step put this here; the steps after it must not have copied anything over it.
  EXPECT_EQ(Clipboard()->AsText(), "xyz");
  EXPECT_EQ(mask->Properties()->MaxLength(), 8);
}

// ---------------------------------------------------------------------------
// Mask errors and kinds

TEST_F(MaskEditorTest, InvalidRegularExpressionRaisesWithOneLinePerErrorAndKeepsTheMask) {
  TkxMaskEdit* edit = NewMaskEdit("\\d+", emkRegExpr);
  TkxMaskEditProperties* props = edit->Properties();
  ASSERT_EQ(props->EditMask(), "\\d+");
  for (const char* bad : {"(\\d", "a{2,1}|)", "[z-a"}) {
    SCOPED_TRACE(bad);
    // The errors the compiler reports for the same text.
    TOwnedPtr<TkxRegExpr> expr(Create<TkxRegExpr>());
    TStringStream source(bad);
    int errorCount = 0;
    AnsiString lines = "Regular expression errors:";
    try {
      expr->Compile(&source);
    } catch (const EkxRegExprError&) {
      errorCount = expr->Errors()->Count();
      for (int i = 0; i < errorCount; ++i) lines += "\r\n" + expr->Errors()->Items(i)->FullText();
    }
    // If the compiler took the text, the expected message would be the bare heading and the
    // comparison below would mean nothing.
    ASSERT_GT(errorCount, 0);
    AnsiString message;
    EXPECT_THROW(
        {
          try {
            props->SetEditMask(bad);
          } catch (const EkxMaskEditError& E) {
            // The message is kept and the exception thrown on, so that EXPECT_THROW still sees it
            // and checks its type.
            message = E.Message();
            throw;
          }
        },
        EkxMaskEditError);
    EXPECT_EQ(message, lines);
    EXPECT_EQ(props->EditMask(), "\\d+");
    // Both places have to keep the old mask: the properties, and the mode that is judging the
    // keys.
    EXPECT_EQ(edit->Mode()->Mask(), "\\d+");
  }
  // Assign raises the same way and keeps the mask.
  auto* source = Create<TkxMaskEditProperties>(nullptr);
  source->SetMaskKind(emkRegExpr);
  // Storing the mask this way does not compile it, so the source can hold an invalid one and the
  // error comes up only in Assign.
  source->SetStoredEditMask("(\\d");
  EXPECT_THROW(props->Assign(source), EkxMaskEditError);
  EXPECT_EQ(props->EditMask(), "\\d+");
  EXPECT_EQ(edit->Mode()->Mask(), "\\d+");
  source->Free();
  // The same for the extended kind; a standard mask never fails.
  props->SetMaskKind(emkRegExprEx);
  EXPECT_THROW(props->SetEditMask("(\\d"), EkxMaskEditError);
  props->SetMaskKind(emkStandard);
  EXPECT_NO_THROW(props->SetEditMask("(\\d"));
}

TEST_F(MaskEditorTest, ChangingTheKindAloneClearsTheMaskAssigningKindAndMaskKeepsIt) {
  struct TCase {
    const char* Name;
    TkxEditMaskKind From;
    const char* Mask;
    TkxEditMaskKind To;
    const char* After;
  };
  // The mask survives only a change between the two expression kinds, which read the same
  // notation. Crossing to or from the standard kind clears it, since "00/00" would mean something
  // else as an expression.
  const TCase cases[] = {
      {"standard to expression", emkStandard, "00/00", emkRegExpr, ""},
      {"expression to standard", emkRegExpr, "\\d+", emkStandard, ""},
      {"expression to extended", emkRegExpr, "\\d+", emkRegExprEx, "\\d+"},
      {"extended to expression", emkRegExprEx, "\\d\\d", emkRegExpr, "\\d\\d"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TkxMaskEdit* edit = NewMaskEdit(c.Mask, c.From);
    edit->Properties()->SetMaskKind(c.To);
    EXPECT_EQ(edit->Properties()->EditMask(), c.After);
    EXPECT_EQ(edit->Mode()->GetMaskKind(), c.To);
    edit->Free();
  }

  TkxMaskEdit* edit = NewMaskEdit("00/00");
  auto* source = Create<TkxMaskEditProperties>(nullptr);
  source->SetMaskKind(emkRegExpr);
  source->SetEditMask("\\d+-\\d+");
  source->SetIgnoreMaskBlank(true);
  source->SetAlwaysShowBlanksAndLiterals(true);
  // Here the kind crosses from standard to expression as well, yet the mask has to arrive, so
  // Assign must not lose the new mask to the clearing that a change of kind alone brings.
  edit->Properties()->Assign(source);
  EXPECT_EQ(edit->Properties()->MaskKind(), emkRegExpr);
  EXPECT_EQ(edit->Properties()->EditMask(), "\\d+-\\d+");
  EXPECT_EQ(edit->Mode()->GetMaskKind(), emkRegExpr);
  EXPECT_EQ(edit->Mode()->Mask(), "\\d+-\\d+");
  EXPECT_TRUE(edit->Properties()->IgnoreMaskBlank());
  EXPECT_TRUE(edit->Properties()->AlwaysShowBlanksAndLiterals());
  source->Free();
}

TEST_F(MaskEditorTest, UpperOrLowerCaseKeepsCaseInsensitiveOn) {
  TkxMaskEdit* edit = NewMaskEdit("\\w+", emkRegExpr);
  TkxMaskEditProperties* props = edit->Properties();
  EXPECT_TRUE(props->CaseInsensitive());
  props->SetCaseInsensitive(false);
  EXPECT_FALSE(props->CaseInsensitive());
  for (TEditCharCase charCase : {ecUpperCase, ecLowerCase}) {
    props->SetCaseInsensitive(false);
    // Choosing a case switches the property on by itself, although it was switched off just
    // before; trying to switch it off again has no effect while the case is set.
    props->SetCharCase(charCase);
    EXPECT_TRUE(props->CaseInsensitive());
    props->SetCaseInsensitive(false);
    EXPECT_TRUE(props->CaseInsensitive());
    // The next round begins by switching the property off, which works only without a case.
    props->SetCharCase(ecNormal);
  }
  props->SetCaseInsensitive(false);
  EXPECT_FALSE(props->CaseInsensitive());
}

TEST_F(MaskEditorTest, MaskInForceSetsTheLengthAndLeavesDisplayFormatsAndLookupsAlone) {
  TkxMaskEdit* edit = NewMaskEdit("");
  TkxMaskEditProperties* props = edit->Properties();
  props->SetMaxLength(4);
  EXPECT_TRUE(props->UsesLookupData());
  props->SetEditMask("(999)000-0000");
  EXPECT_EQ(props->MaxLength(), 0);
  // While a mask is in force the limit reads 0, and setting one does not bring it back.
  props->SetMaxLength(4);
  EXPECT_EQ(props->MaxLength(), 0);
  EXPECT_FALSE(props->UsesLookupData());
  EXPECT_EQ(props->GetDisplayFormatOptions(), 0u);
  Enter(edit);
  // Ten digits give 13 characters, far past the limit of 4 set above, which shows that the limit
  // does not hold under a mask.
  Type(Inner(edit), "5551234567");
  EXPECT_EQ(Text(edit), "(555)123-4567");
  // A mask of blanks only is no mask.
  for (const char* blank : {"", " ", "\t\r\n\f "}) EXPECT_TRUE(props->IsMaskBlank(blank));
  // Blanks around a mask character do not make the mask blank.
  EXPECT_FALSE(props->IsMaskBlank(" 0 "));
}

// ---------------------------------------------------------------------------
// Display

TEST_F(MaskEditorTest, UnfocusedShowsTheStoredFormFocusedTheBlanksAndLiterals) {
  struct TCase {
    bool AlwaysShow;
    const char* Unfocused;
  };
  // Seven digits fill the mask up to "(555)123-4" and leave three positions open. These are spaces
  // in the stored form and underscores in the form for editing.
  const TCase cases[] = {{false, "(555)123-4   "}, {true, "(555)123-4___"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.AlwaysShow);
    TkxMaskEdit* edit = NewMaskEdit("(999)000-0000");
    edit->Properties()->SetAlwaysShowBlanksAndLiterals(c.AlwaysShow);
    edit->SetEditValue(Variant(AnsiString("5551234")));
    EXPECT_EQ(Text(edit), c.Unfocused);
    Enter(edit);
    EXPECT_EQ(Text(edit), "(555)123-4___");
    // Leaving the editor must bring back the first form, so that the underscores do not stay
    // behind.
    Enter(other);
    EXPECT_EQ(Text(edit), c.Unfocused);
    edit->Free();
  }
  // Hosts without an editor get the same through the properties.
  auto* props = Create<TkxMaskEditProperties>(nullptr);
  props->SetEditMask("(999)000-0000;0;*");
  Variant shown;
  // The last argument chooses the form. With false the stored one comes back: the 0 in the mask
  // drops the literals, and the three open positions are spaces. With true the literals and the
  // mask's own blank character '*' appear.
  props->PrepareDisplayValue(Variant(AnsiString("5551234")), shown, false);
  EXPECT_EQ(EditVariantText(shown), "5551234   ");
  props->PrepareDisplayValue(Variant(AnsiString("5551234")), shown, true);
  EXPECT_EQ(EditVariantText(shown), "(555)123-4***");
  props->Free();
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(MaskEditorTest, UpAndDownReachTheOwnerAndNeverChangeTheText) {
  auto* edit = NewMaskEdit<TCountingMaskEdit>("00/00");
  edit->OnAfterKeyDown = TKeyEvent(&log, &text_edit_fixture::TTextEventLog::AfterKeyDown);
  edit->SetEditValue(Variant(AnsiString("1234")));
  Enter(edit);
  edit->SetSelStart(3);
  // Read after entering and placing the block, so that only the keys of the script can change it.
  const int presses = edit->Presses();
  Run(edit, "{Up}{Down}{S-Up}");
  EXPECT_EQ(log.afterKeyDown, (std::vector<WORD>{VK_UP, VK_DOWN, VK_UP}));
  EXPECT_EQ(Text(edit), "12/34");
  EXPECT_EQ(Sel(edit), std::make_pair(3, 1));
  EXPECT_EQ(edit->Presses(), presses);

  // Left on the first fill position and Right at the end reach the owner
  // too; elsewhere they only move the block.
  log.afterKeyDown.clear();
  // From the block at 1 the first Left moves to 0 and is used up there; only the second finds no
  // place to go and is handed on. This is why the log holds a single VK_LEFT.
  edit->SetSelStart(1);
  Run(edit, "{Left}{Left}");
  edit->SetSelStart(5);
  Run(edit, "{Right}");
  EXPECT_EQ(log.afterKeyDown, (std::vector<WORD>{VK_LEFT, VK_RIGHT}));
  EXPECT_EQ(Sel(edit), std::make_pair(5, 0));
}

TEST_F(MaskEditorTest, ASelfSentKeyReachesOnlyTheInnerEdit) {
  auto* edit = NewMaskEdit<TCountingMaskEdit>("00/00");
  edit->SetEditValue(Variant(AnsiString("1234")));
  Enter(edit);
  edit->SetSelStart(4);
  ASSERT_EQ(Sel(edit), std::make_pair(4, 1));
  const int presses = edit->Presses();
  // The mode would move the block to 3; the inner edit moves its caret one
  // character left of the block's start instead.
  edit->SendKeyDown(VK_LEFT);
  // The count shows that the self-sent key went past the mode.
  EXPECT_EQ(edit->Presses(), presses);
  // The mark for self-sent keys must be gone after the call, or later keys of the user would pass
  // the mode as well.
  EXPECT_FALSE(edit->IsSending());
  EXPECT_EQ(Sel(edit).second, 0);
  EXPECT_EQ(Text(edit), "12/34");
  // A self-sent character is inserted as the inner edit's own.
  edit->SendChar('9');
  EXPECT_EQ(edit->Presses(), presses);
  // The 9 was inserted and did not overwrite a position: five characters became six, which the
  // mode would not have allowed.
  EXPECT_EQ(Text(edit).size(), 6u);
  // The same key sent by the user goes through the mode.
  edit->SetEditValue(Variant(AnsiString("1234")));
  edit->SetSelStart(4);
  Run(edit, "{Left}");
  EXPECT_EQ(edit->Presses(), presses + 1);
  EXPECT_EQ(Sel(edit), std::make_pair(3, 1));
}

TEST_F(MaskEditorTest, IncompleteTextFailsValidationOnEnter) {
  TkxMaskEdit* edit = NewMaskEdit("(999)000-0000");
  EXPECT_TRUE(edit->Properties()->ValidateOnEnter());
  Enter(edit);
  Run(edit, "555123");
  SendKey(Inner(edit), VK_RETURN);
  Pump();
  // The next line reads the first message, so the test has to stop if there is none.
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0], "The edit value is invalid");
  EXPECT_TRUE(edit->Focused());

  // The failure selected the whole text; the missing digits go at their place.
  errors.messages.clear();
  // In "(555)123-____" position 9 is the first open one, right after the dash. Setting the caret
  // also ends the selection of the whole text, over which the next digit would otherwise be typed.
  edit->SetSelStart(9);
  Run(edit, "4567");
  SendKey(Inner(edit), VK_RETURN);
  Pump();
  EXPECT_TRUE(errors.messages.empty());
  EXPECT_EQ(EditVariantText(edit->EditValue()), "(555)123-4567");

  // Optional positions may stay blank; the untouched text passes only with
  // IgnoreMaskBlank.
  TkxMaskEdit* optional = NewMaskEdit("(999)000", emkStandard, 50);
  Enter(optional);
  Run(optional, "{Right}{Right}{Right}{Right}123");
  EXPECT_TRUE(optional->ValidateEdit(false));
  TkxMaskEdit* untouched = NewMaskEdit("00/00", emkStandard, 90);
  Enter(untouched);
  // Nothing was typed in this editor, so the mark that it was changed is set by hand before its
  // text is validated.
  untouched->SetModifiedAfterEnter(true);
  EXPECT_FALSE(untouched->ValidateEdit(false));
  untouched->Properties()->SetIgnoreMaskBlank(true);
  EXPECT_TRUE(untouched->ValidateEdit(false));
}

TEST_F(MaskEditorTest, AnEditorFreedByItsOnChangeWhileAKeyIsHandled) {
  struct Case {
    const char* name;
    TkxEditMaskKind kind;
    const char* mask;
    const char* value;
    int caret;
    const char* keys;
  };
  // Every row changes the text with its key, and so raises OnChange in the middle of the handling.
  // The rows with a dropped tail, a forced character or a paste are those where the mode has more
  // to do after the first change than to write one character.
  const Case cases[] = {
      {"standard, a digit", emkStandard, "000-00", "", 0, "1"},
      {"standard, Backspace", emkStandard, "000-00", "12345", 2, "{Back}"},
      {"standard, Delete", emkStandard, "000-00", "12345", 1, "{Del}"},
      {"standard, a paste", emkStandard, "000-00", "", 0, "{Paste:12}"},
      {"plain expression, a digit that cuts the tail", emkRegExpr, "\\d\\d-\\d\\d", "12-34", 1,
       "5"},
      {"plain expression, Delete that cuts the tail", emkRegExpr, "\\d\\d-\\d\\d", "12-34", 2,
       "{Del}"},
      {"extended expression, a digit that brings a forced character", emkRegExprEx, "\\d\\d-\\d\\d",
       "1", 1, "2"},
      {"extended expression, Backspace", emkRegExprEx, "\\d\\d-\\d\\d", "12-3", 4, "{Back}"},
      {"extended expression, Delete", emkRegExprEx, "\\d\\d-\\d\\d", "12-34", 3, "{Del}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxMaskEdit* edit = NewMaskEdit(c.mask, c.kind);
    if (*c.value) edit->SetEditValue(Variant(AnsiString(c.value)));
    Enter(edit);
    edit->SetSelStart(c.caret);
    TOwnedPtr<TEditorFreer> freer(Create<TEditorFreer>());
    // Attached last, since setting the value with the handler in place would free the editor
    // during the setup.
    edit->Properties()->OnChange = TNotifyEvent(freer.get(), &TEditorFreer::FreeSender);
    TLiveToken alive(edit);
    {
      // A write to the freed editor or its mode fails at once.
      TFreedMemoryPoison poison;
      Run(edit, c.keys);
    }
    // One call exactly: a second would mean that the event was raised again from the freed editor.
    EXPECT_EQ(freer->calls, 1);
    EXPECT_FALSE(alive);
    // Messages still waiting in the queue are handled here, within the row that caused them.
    Pump();
  }
}

TEST_F(MaskEditorTest, AnEditorFreedByItsOnValidateIsNotReadAfterwards) {
  for (bool error : {false, true}) {
    for (TkxEditMaskKind kind : {emkStandard, emkRegExpr}) {
      SCOPED_TRACE(testing::Message() << "error " << error << " kind " << kind);
      TkxMaskEdit* edit = NewMaskEdit(kind == emkStandard ? "000" : "\\d+", kind);
      Enter(edit);
      Run(edit, "12");
      TOwnedPtr<TEditorFreer> freer(Create<TEditorFreer>());
      // The answer decides which way the validation goes on after the event, so both are tried on
      // an editor that no longer exists.
      freer->error = error;
      edit->Properties()->OnValidate =
          TkxEditValidateEvent(freer.get(), &TEditorFreer::FreeOnValidate);
      TLiveToken alive(edit);
      {
        TFreedMemoryPoison poison;
        SendKey(Inner(edit), VK_RETURN);
      }
      EXPECT_EQ(freer->calls, 1);
      EXPECT_FALSE(alive);
      Pump();
    }
  }
}

TEST_F(MaskEditorTest, CutInAPasswordMaskEditorCopiesAndDeletesNothing) {
  TkxMaskEdit* edit = NewMaskEdit("000");
  edit->Properties()->SetEchoMode(eemPassword);
  edit->SetEditValue(Variant(AnsiString("123")));
  Enter(edit);
  // The clipboard gets a text that differs from the value, so a copy of the hidden "123" would be
  // noticed.
  Clipboard()->SetAsText("sentinel");
  edit->SelectAll();
  CtrlLetter(Inner(edit), 'X');
  SendKey(Inner(edit), VK_DELETE, true);
  // The third way to cut, after Ctrl+X and Shift+Delete: the method that a menu or the program
  // would call.
  edit->CutToClipboard();
  EXPECT_EQ(Text(edit), "123");
  EXPECT_EQ(Clipboard()->AsText(), "sentinel");
}

TEST_F(MaskEditorTest, ShiftOverASelectionNeverReachesTheClipboard) {
  // Shift+Insert pastes and Shift with a letter types a capital: over a
  // selection both give what typing the same character gives, and the
  // clipboard keeps what it held.
  struct Case {
    const char* name;
    TkxEditMaskKind kind;
    const char* mask;
    const char* value;
    char typed;
    bool paste;  // Shift+Insert of the character, else Shift and its key
  };
  const Case cases[] = {
      {"standard, Shift+Insert", emkStandard, "000-00", "12345", '7', true},
      {"standard, a capital", emkStandard, "LLL-LL", "ABCDE", 'X', false},
      {"expression, Shift+Insert", emkRegExpr, "\\d\\d\\d-\\d\\d", "123-45", '7', true},
      {"expression, a capital", emkRegExpr, "[A-Z][A-Z][A-Z]-[A-Z][A-Z]", "ABC-DE", 'X', false},
      {"expression, a capital where the tail fits", emkRegExpr, "[A-Z]+", "ABCDE", 'X', false},
      {"extended expression, Shift+Insert", emkRegExprEx, "\\d\\d\\d-\\d\\d", "123-45", '7', true},
      {"extended expression, a capital", emkRegExprEx, "[A-Z][A-Z][A-Z]-[A-Z][A-Z]", "ABC-DE", 'X',
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What typing gives: the character over the same selection, no Shift.
    const AnsiString typed =
        TextAfter(c.mask, c.kind, c.value, [&](TkxMaskEdit* e) { Char(Inner(e), c.typed); });
    // In the paste rows the clipboard has to hold the character to be pasted; in the others it
    // holds a marker that any copy would replace.
    Clipboard()->SetAsText(c.paste ? AnsiString(1, c.typed) : AnsiString("sentinel"));
    const AnsiString shifted = TextAfter(c.mask, c.kind, c.value, [&](TkxMaskEdit* e) {
      if (c.paste) {
        Key(Inner(e), VK_INSERT, true);
        return;
      }
      // A key message does not say whether Shift is held; the program reads that from the keyboard
      // state, which has to be set around the message.
      SetKeyDown(VK_SHIFT, true);
      // For capital letters the character code and the virtual key are the same number, so the
      // character can serve as the key.
      SendMessageA(Inner(e)->Handle(), WM_KEYDOWN, c.typed, KeyData(c.typed));
      Char(Inner(e), c.typed);
      // Shift is released again, or the keys of the following rows would arrive as shifted ones.
      SetKeyDown(VK_SHIFT, false);
    });
    EXPECT_EQ(shifted, typed);
    EXPECT_EQ(Clipboard()->AsText(), c.paste ? AnsiString(1, c.typed) : AnsiString("sentinel"));
  }
}

TEST_F(MaskEditorTest, CutRemovesWhatItCopiesInEveryExpressionKind) {
  // Characters 1 and 2 are cut: they reach the clipboard and leave the text
  // as Delete over them leaves it.
  struct Case {
    const char* name;
    TkxEditMaskKind kind;
    const char* mask;
    const char* value;
    bool shiftDelete;  // else Ctrl+X
  };
  const Case cases[] = {
      {"expression, Ctrl+X", emkRegExpr, "\\d+", "12345", false},
      {"expression, Shift+Delete", emkRegExpr, "\\d+", "12345", true},
      {"expression, a tail that no longer fits", emkRegExpr, "\\d\\d\\d-\\d\\d", "123-45", false},
      {"extended expression, Ctrl+X", emkRegExprEx, "\\d+", "12345", false},
      {"extended expression, Shift+Delete", emkRegExprEx, "\\d+", "12345", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference is Delete over the same selection: "12345" becomes "145", and "123-45" becomes
    // "1", since the tail "-45" cannot follow a single digit.
    const AnsiString deleted =
        TextAfter(c.mask, c.kind, c.value, [](TkxMaskEdit* e) { SendKey(Inner(e), VK_DELETE); });
    Clipboard()->SetAsText("sentinel");
    const AnsiString cut = TextAfter(c.mask, c.kind, c.value, [&](TkxMaskEdit* e) {
      EXPECT_EQ(Sel(e), std::make_pair(1, 2));
      if (c.shiftDelete)
        Key(Inner(e), VK_DELETE, true);
      else
        CtrlLetter(Inner(e), 'X');
    });
    // Two characters from position 1, which is "23" in every row, even where the cut also drops
    // the tail after the selection.
    EXPECT_EQ(Clipboard()->AsText(), AnsiString(c.value).substr(1, 2));
    EXPECT_EQ(cut, deleted);
    // A Delete and a cut that both did nothing would agree with each other, so the text must also
    // have changed.
    EXPECT_NE(cut, c.value);
  }
}

TEST_F(MaskEditorTest, ASelectionSetStraightInTheInnerEditIsTheOneKeysWorkOn) {
  // Characters 1 and 2 of "123-45" selected by code or by a mouse drag, with
  // the caret last left at the end by a key: a key over the selection gives
  // what it gives over the same selection made by keys.
  enum TWay { wyCode, wyDrag };
  const char* const mask = "\\d\\d\\d-\\d\\d";
  const char* const value = "123-45";
  struct Case {
    const char* keys;
    const char* byKeys;  // what the keys give over the selection made by keys
  };
  // Each result begins with the "1" before the selection. The 7 gives "17", and the tail "-45" is
  // dropped because a third digit is due. The paste of 78 gives "178" and not "178-45": its
  // characters go in one by one, and the tail is already lost after the 7.
  const Case cases[] = {{"{Del}", "1"}, {"{Back}", "1"}, {"7", "17"}, {"{Paste:78}", "178"}};
  for (TkxEditMaskKind kind : {emkRegExpr, emkRegExprEx, emkStandard}) {
    for (const Case& c : cases) {
      const AnsiString expected = TextAfter(kind == emkStandard ? "000-00" : mask, kind, value,
                                            [&](TkxMaskEdit* e) { Run(e, c.keys); });
      // The fixed texts are those of the plain kind. The other two kinds are held only to what
      // their own keys give.
      if (kind == emkRegExpr) {
        EXPECT_EQ(expected, c.byKeys) << c.keys;
      }
      for (TWay way : {wyCode, wyDrag}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << c.keys << ", "
                                        << (way == wyCode ? "EM_SETSEL" : "a mouse drag"));
        TkxMaskEdit* edit = NewSelected(kind == emkStandard ? "000-00" : mask, kind, value);
        // Moves the caret to the end and ends the selection made by keys, so the one set below is
        // news to the mode.
        Run(edit, "{End}");
        if (way == wyCode) {
          Select(edit, 1, 2);
        } else {
          const HWND inner = Inner(edit)->Handle();
          auto at = [&](int AIndex) {
            const LRESULT p = SendMessageA(inner, EM_POSFROMCHAR, AIndex, 0);
            // The two halves of the result are signed 16-bit numbers, and the casts keep a
            // negative coordinate negative. The small offset puts the point inside the character
            // and not on its edge.
            return TPoint(static_cast<short>(LOWORD(p)) + 1, static_cast<short>(HIWORD(p)) + 3);
          };
          mouse.Down(Inner(edit), at(1));
          TRealMouse::MoveTo(Inner(edit), at(2));
          // The button goes down at 1 and comes up at 3, so the drag covers characters 1 and 2.
          mouse.Up(Inner(edit), at(3));
        }
        // Both ways must have given the same selection; otherwise the comparison of the texts
        // would say nothing about the keys.
        ASSERT_EQ(Sel(edit), std::make_pair(1, 2));
        Run(edit, c.keys);
        EXPECT_EQ(Text(edit), expected);
        edit->Free();
      }
    }
  }
}

TEST_F(MaskEditorTest, RegisteredUnderItsDescription) {
  TkxRegisteredClasses* registered = GetRegisteredEditProperties();
  const int index = registered->GetIndexByClass(&TkxMaskEditProperties::StaticClass());
  // A negative index means that the class is not registered, and the description below could not
  // be asked for.
  ASSERT_GE(index, 0);
  EXPECT_EQ(registered->GetDescription(index),
            "MaskEdit|Represents a generic masked edit control.");
  EXPECT_EQ(TkxMaskEditProperties::StaticClass().GetContainerClass(), &TkxMaskEdit::StaticClass());
}

// A bound field's edit mask, as a dataset binding offers it.
class TFieldMaskProvider : public TkxCustomEditDefaultValuesProvider {
  KL_CLASS(TFieldMaskProvider, TkxCustomEditDefaultValuesProvider)
 public:
  using TkxCustomEditDefaultValuesProvider::TkxCustomEditDefaultValuesProvider;
  WideString DefaultEditMask() override { return L"00/00;0"; }
};

TEST_F(MaskEditorTest, StandardKindWithoutOwnMaskTakesTheBoundFieldsMask) {
  auto* props = Create<TkxMaskEditProperties>(nullptr);
  auto* provider = Create<TFieldMaskProvider>(nullptr);
  props->SetDefaultValuesProvider(provider);
  // EditMask gives the mask in force, here the borrowed one, while StoredEditMask remains empty:
  // the field's mask is used but does not become the editor's own.
  EXPECT_EQ(props->EditMask(), "00/00;0");
  EXPECT_EQ(props->StoredEditMask(), "");
  EXPECT_TRUE(props->IsMasked());
  Variant shown;
  props->PrepareDisplayValue(Variant(AnsiString("1234")), shown, true);
  EXPECT_EQ(EditVariantText(shown), "12/34");
  // An own mask wins; a regular-expression kind never borrows one.
  props->SetEditMask("000");
  EXPECT_EQ(props->EditMask(), "000");
  // The own mask is taken away first, so the provider's would be free to show through if the
  // expression kind borrowed it.
  props->SetEditMask("");
  props->SetMaskKind(emkRegExpr);
  EXPECT_EQ(props->EditMask(), "");
  EXPECT_FALSE(props->IsMasked());
  // The provider is detached before it is freed, so that the properties do not keep a pointer to
  // it.
  props->SetDefaultValuesProvider(nullptr);
  provider->Free();
  props->Free();
}

std::string MaskEditWritten(TComponent* AComponent, TMemoryStream* AStream) {
  // Writing leaves the stream at its end; whoever wants to read the component back has to rewind
  // it.
  WriteComponentToStream(AStream, AComponent);
  // The size is passed along because the stream is binary and may hold zero bytes, at which a
  // plain C string would stop.
  return std::string(static_cast<const char*>(AStream->Memory()),
                     static_cast<size_t>(AStream->Size()));
}

TEST_F(MaskEditorTest, DefaultsAreNotStoredAndSettingsSurviveARoundTrip) {
  auto* plain = Create<TkxMaskEdit>(nullptr);
  plain->SetName("Plain");
  auto* plainStream = Create<TMemoryStream>();
  const std::string plainBytes = MaskEditWritten(plain, plainStream);
  // The stream holds property names as readable text, so a name that cannot be found was not
  // written.
  for (const char* name : {"EditMask", "MaskKind", "CaseInsensitive", "ValidateOnEnter",
                           "IgnoreMaskBlank", "AlwaysShowBlanksAndLiterals"})
    EXPECT_EQ(plainBytes.find(name), std::string::npos) << name;

  auto* source = Create<TkxMaskEdit>(nullptr);
  source->SetName("Source");
  // The kind is set before the mask, since leaving the standard kind would clear a mask set
  // earlier.
  source->Properties()->SetMaskKind(emkRegExprEx);
  source->Properties()->SetEditMask("\\d\\d-\\d\\d");
  source->Properties()->SetCaseInsensitive(false);
  source->Properties()->SetIgnoreMaskBlank(true);
  source->Properties()->SetAlwaysShowBlanksAndLiterals(true);
  source->Properties()->SetValidateOnEnter(false);
  auto* stream = Create<TMemoryStream>();
  const std::string bytes = MaskEditWritten(source, stream);
  for (const char* name : {"EditMask", "MaskKind", "CaseInsensitive", "ValidateOnEnter"})
    EXPECT_NE(bytes.find(name), std::string::npos) << name;

  auto* target = Create<TkxMaskEdit>(nullptr);
  // Back to the start, because the writing above moved the position behind the last byte.
  stream->SetPosition(0);
  ReadComponentFromStream(stream, target);
  TkxMaskEditProperties* props = target->Properties();
  EXPECT_EQ(props->MaskKind(), emkRegExprEx);
  EXPECT_EQ(props->EditMask(), "\\d\\d-\\d\\d");
  EXPECT_FALSE(props->CaseInsensitive());
  EXPECT_TRUE(props->IgnoreMaskBlank());
  EXPECT_TRUE(props->AlwaysShowBlanksAndLiterals());
  EXPECT_FALSE(props->ValidateOnEnter());
  // Reading has to reach the mode as well: it must have the kind and the mask of the source, not
  // only the properties.
  EXPECT_EQ(target->Mode()->GetMaskKind(), emkRegExprEx);
  EXPECT_EQ(target->Mode()->Mask(), "\\d\\d-\\d\\d");
  for (TObject* o : std::initializer_list<TObject*>{plain, plainStream, source, stream, target})
    o->Free();
}

}  // namespace
