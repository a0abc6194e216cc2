// The text editor as the application uses it: the master-password box and
// the clipboard, auto-completion over the lookup items, navigation in the
// list styles, the maximum length, and the window-text messages. The
// clipboard tests hold the CTest lock "clipboard".
#include "Clipbrd.h"
#include "TextEditFixture.h"

using namespace text_edit_fixture;

namespace {

// The tests create editors on a form, drive them with keys, window messages or direct calls, and
// read back the text, the selection, the logged events and the clipboard. It matters which window
// gets a message: normally the inner edit takes the typing, but in a fixed list it is hidden and
// the editor's own window handles keys and characters. It also matters who makes a change, as the
// maximum length binds typing and pasting but not text set from code. Where copying is tested, a
// known word is put on the clipboard first, so that an untouched clipboard can be recognized.
class TextEditorTest : public TextEditTest {};

// ---------------------------------------------------------------------------
// The master-password box

TEST_F(TextEditorTest, MasterPasswordBoxKeepsThePasswordOffTheClipboard) {
  auto* edit = NewEdit<TkxTextEdit>();
  edit->Properties()->SetEchoMode(eemPassword);
  // Exactly the length of the password typed below, so the next character is the first one over
  // the limit.
  edit->Properties()->SetMaxLength(14);
  Enter(edit);
  auto* inner = static_cast<TkxCustomInnerTextEdit*>(edit->InnerControl());
  ASSERT_TRUE(inner->Focused());

  Type(inner, "Tr0ub4dor&3xyz");
  // The native control masks its display itself, while Text still returns the plain password.
  EXPECT_EQ(SendMessageA(inner->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
  EXPECT_EQ(edit->Text(), "Tr0ub4dor&3xyz");
  // A fifteenth character is refused.
  Char(inner, 'Q');
  EXPECT_EQ(edit->Text(), "Tr0ub4dor&3xyz");

  struct Way {
    const char* name;
    std::function<void()> run;
  };
  // The same action can arrive as a keystroke, as a message to either of the two windows or as a
  // method call, and these enter the editor at different places, so each is tried on its own.
  const std::vector<Way> ways = {
      {"Ctrl+C", [&] { CtrlLetter(inner, 'C'); }},
      {"Ctrl+X", [&] { CtrlLetter(inner, 'X'); }},
      {"Ctrl+Insert", [&] { Key(inner, VK_INSERT, false, true); }},
      {"Shift+Delete", [&] { Key(inner, VK_DELETE, true, false); }},
      {"WM_COPY to the editor", [&] { SendMessageA(edit->Handle(), WM_COPY, 0, 0); }},
      {"WM_CUT to the editor", [&] { SendMessageA(edit->Handle(), WM_CUT, 0, 0); }},
      {"WM_COPY to the inner edit", [&] { SendMessageA(inner->Handle(), WM_COPY, 0, 0); }},
      {"WM_CUT to the inner edit", [&] { SendMessageA(inner->Handle(), WM_CUT, 0, 0); }},
      {"CopyToClipboard", [&] { edit->CopyToClipboard(); }},
      {"CutToClipboard", [&] { edit->CutToClipboard(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Set again for each way, so that one failing way does not spoil the check of the next.
    Clipboard()->SetAsText("sentinel");
    // With nothing selected, a copy would leave the clipboard alone anyway and the check would
    // prove nothing.
    edit->SelectAll();
    way.run();
    EXPECT_EQ(Clipboard()->AsText(), "sentinel");
    // A cut must not delete the text either, or the password would be lost without having been
    // copied.
    EXPECT_EQ(edit->Text(), "Tr0ub4dor&3xyz");
  }

  // Shown again, the text is copied as usual: the ways above do reach the clipboard.
  edit->Properties()->SetEchoMode(eemNormal);
  EXPECT_EQ(SendMessageA(inner->Handle(), EM_GETPASSWORDCHAR, 0, 0), 0);
  edit->SelectAll();
  CtrlLetter(inner, 'C');
  EXPECT_EQ(Clipboard()->AsText(), "Tr0ub4dor&3xyz");
  // The copy above left the same text on the clipboard. Without this reset, the next check would
  // pass even if the cut copied nothing.
  Clipboard()->SetAsText("sentinel");
  edit->SelectAll();
  SendMessageA(inner->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(Clipboard()->AsText(), "Tr0ub4dor&3xyz");
  EXPECT_EQ(edit->Text(), "");
}

TEST_F(TextEditorTest, PasteStaysAllowedInAPasswordBox) {
  auto* edit = NewEdit<TkxTextEdit>();
  edit->Properties()->SetEchoMode(eemPassword);
  Enter(edit);
  Clipboard()->SetAsText("pasted");
  // Sent to the inner edit, the window that holds the focus while the editor is entered.
  SendMessageA(edit->InnerControl()->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(edit->Text(), "pasted");
}

// ---------------------------------------------------------------------------
// Auto-completion and the list styles

TEST_F(TextEditorTest, TypingCompletesALookupItemAndBackspaceSearchesAgain) {
  auto* edit = NewEdit();
  edit->Props()->LookupItems()->Add("Abcde");
  Enter(edit);
  TWinControl* inner = edit->InnerControl();
  Type(inner, "ab");
  // The item's own spelling replaces the typed letters: "ab" becomes "Ab", followed by the
  // completed rest.
  EXPECT_EQ(edit->Text(), "Abcde");
  // The pair is start and length: the two typed letters stay unselected and the completed "cde" is
  // selected, so that further typing replaces it.
  EXPECT_EQ(Selection(inner), std::make_pair(2, 3));
  EXPECT_TRUE(edit->FindSelection());
  Key(inner, VK_BACK);
  // The key press and its character are separate messages, so both are sent for one backspace.
  Char(inner, '\b');
  EXPECT_EQ(edit->Text(), "Abcde");
  // Backspace shortens the searched part from "Ab" to "A" instead of only deleting the selection.
  // The search finds the item again and now selects "bcde".
  EXPECT_EQ(Selection(inner), std::make_pair(1, 4));
  // A character that completes nothing is typed as it is.
  Type(inner, "x");
  // The x replaces the selected "bcde" behind the "A". No item starts with "Ax", so nothing is
  // completed.
  EXPECT_EQ(edit->Text(), "Ax");
  EXPECT_FALSE(edit->FindSelection());
}

TEST_F(TextEditorTest, AnAcceptedTextThatIsNoItemIsReported) {
  auto* edit = NewEdit();
  edit->Props()->LookupItems()->Add("Abcde");
  edit->Props()->OnNewLookupDisplayText =
      TkxNewLookupDisplayTextEvent(&log, &TTextEventLog::NewLookupText);
  Enter(edit);
  TWinControl* inner = edit->InnerControl();
  Type(inner, "xyz");
  // The event comes with the validation that accepts the text.
  EXPECT_TRUE(edit->ValidateEdit(true));
  ASSERT_EQ(log.newLookupTexts.size(), 1u);
  EXPECT_EQ(log.newLookupTexts[0], "xyz");
  EXPECT_EQ(edit->EditValue().AsString(), "xyz");
  // An item's text is no new text.
  edit->SelectAll();
  Type(inner, "ab");
  EXPECT_TRUE(edit->ValidateEdit(true));
  // Typing "ab" was completed to the item "Abcde" before the validation, so the count stays at
  // one.
  EXPECT_EQ(log.newLookupTexts.size(), 1u);
}

TEST_F(TextEditorTest, FixedListKeysChangeNothingButTheArrowsStepThroughTheItems) {
  auto* edit = NewEdit();
  edit->Props()->style = esFixedList;
  edit->navigation = true;
  for (const char* item : {"One", "Two", "Three", "Four"}) edit->Props()->LookupItems()->Add(item);
  edit->OnAfterKeyDown = TKeyEvent(&log, &TTextEventLog::AfterKeyDown);
  Enter(edit);
  // Sends a key to the editor's own window and returns the text it leads to. WM_KEYDOWN carries no
  // Ctrl state, so that is set beforehand, and cleared afterwards to keep it out of the next step.
  auto step = [&](WORD vk, bool ctrl = false) {
    SetKeyDown(VK_CONTROL, ctrl);
    SendMessageA(edit->Handle(), WM_KEYDOWN, vk, KeyData(vk));
    SetKeyDown(VK_CONTROL, false);
    return edit->Text();
  };
  // With no text yet, the first step down lands on the first item.
  EXPECT_EQ(step(VK_DOWN), "One");
  EXPECT_EQ(step(VK_DOWN), "Two");
  EXPECT_EQ(step(VK_DOWN), "Three");
  EXPECT_EQ(step(VK_UP), "Two");
  EXPECT_EQ(step(VK_PRIOR, true), "One");
  // With Ctrl, Page Down goes straight from the first item to the last, and Page Up goes to the
  // first.
  EXPECT_EQ(step(VK_NEXT, true), "Four");
  for (WORD vk : {VK_LEFT, VK_RIGHT, VK_DELETE}) EXPECT_EQ(step(vk), "Four");
  // Only the keys that did not navigate reach the event. The arrows and the page keys were used up
  // by stepping through the items.
  EXPECT_EQ(log.afterKeyDown, (std::vector<WORD>{VK_LEFT, VK_RIGHT, VK_DELETE}));
  // The inner edit is hidden: the view info paints the text.
  EXPECT_FALSE(edit->IsInnerControlVisible());
  EXPECT_EQ(edit->EditValue().AsString(), "Four");
}

TEST_F(TextEditorTest, FixedListTypingSearchesTheItems) {
  auto* edit = NewEdit();
  edit->Props()->style = esFixedList;
  for (const char* item : {"Alpha", "Beta", "beta2"}) edit->Props()->LookupItems()->Add(item);
  Enter(edit);
  SendMessageA(edit->Handle(), WM_CHAR, 'b', 1);
  // The search ignores case and takes the first match in list order, so "Beta" wins over "beta2".
  EXPECT_EQ(edit->Text(), "Beta");
  EXPECT_TRUE(edit->FindSelection());
  // The found letter stays outside the find selection, which covers the remaining "eta".
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(edit->SelLength(), 3);
  // No item starts with "bx": the text stays, and x alone finds nothing either.
  SendMessageA(edit->Handle(), WM_CHAR, 'x', 1);
  EXPECT_EQ(edit->Text(), "Beta");
}

// ---------------------------------------------------------------------------
// Length and the text messages

TEST_F(TextEditorTest, MaxLengthRefusesTypingAndCutsPastedText) {
  auto* edit = NewEdit<TkxTextEdit>();
  edit->Properties()->SetMaxLength(5);
  Enter(edit);
  TWinControl* inner = edit->InnerControl();
  Type(inner, "abcde");
  Char(inner, 'f');
  EXPECT_EQ(edit->Text(), "abcde");

  edit->SetText("abcd");
  edit->SetSelStart(2);
  Clipboard()->SetAsText("XYZ");
  SendMessageA(inner->Handle(), WM_PASTE, 0, 0);
  // The paste goes in at the caret, giving "abXYZcd", and that is cut to five characters. The old
  // tail "cd" is lost, not the pasted text.
  EXPECT_EQ(edit->Text(), "abXYZ");
  EXPECT_EQ(edit->SelStart(), 5);
  // A full text takes nothing more at its end.
  SendMessageA(inner->Handle(), WM_PASTE, 0, 0);
  // Pasting at position 5 adds only characters beyond the limit, and all of them are cut off
  // again.
  EXPECT_EQ(edit->Text(), "abXYZ");
  EXPECT_EQ(edit->SelStart(), 5);
}

TEST_F(TextEditorTest, SelTextReplacesTheSelectionWithoutALimitFromCode) {
  auto* edit = NewEdit<TkxTextEdit>();
  edit->Properties()->SetMaxLength(5);
  edit->SetText("abcd");
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  edit->SetSelText("1234");
  // Six characters in spite of the limit of five: "bc" is replaced by "1234" in full.
  EXPECT_EQ(edit->Text(), "a1234d");
  // The caret stands behind the inserted text: start 1 plus four characters.
  EXPECT_EQ(edit->SelStart(), 5);
  edit->InsertTextAt(0, ">");
  EXPECT_EQ(edit->Text(), ">a1234d");
}

TEST_F(TextEditorTest, ADisplayTextIsCutAtAZeroCharacter) {
  auto* edit = NewEdit<TkxTextEdit>();
  // The length is given explicitly, since a plain literal would already end at the zero. The call
  // succeeds although the text is cut.
  EXPECT_TRUE(edit->TrySetDisplayText(WideString(L"ab\0cd", 5)));
  EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(TextEditorTest, WindowTextMessages) {
  auto* edit = NewEdit<TkxTextEdit>();
  edit->SetText("hello");
  char buffer[8];
  // Filled with a visible character, so that a buffer left untouched can be told from one that was
  // written to.
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  // A size of zero leaves no room even for the terminating zero, so nothing is written.
  EXPECT_EQ(SendMessageA(edit->Handle(), WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(SendMessageA(edit->Handle(), WM_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 1);
  EXPECT_EQ(buffer[0], '\0');
  // The size and the result both count the terminating zero: 4 gives three letters and the zero.
  // WM_GETTEXTLENGTH below counts the letters alone.
  EXPECT_EQ(SendMessageA(edit->Handle(), WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 4);
  EXPECT_STREQ(buffer, "hel");
  EXPECT_EQ(SendMessageA(edit->Handle(), WM_GETTEXTLENGTH, 0, 0), 5);
  EXPECT_EQ(SendMessageA(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("bye")), 1);
  EXPECT_EQ(edit->Text(), "bye");
  // The text set through the outer window has to arrive in the inner one too.
  EXPECT_EQ(WindowText(edit->InnerControl()), "bye");
}

TEST_F(TextEditorTest, ARejectedWindowTextChangesNeitherTextNorCaret) {
  auto* edit = NewEdit();
  edit->Props()->style = esEditList;
  for (const char* item : {"Alpha", "Beta"}) edit->Props()->LookupItems()->Add(item);
  ASSERT_TRUE(edit->IsInnerControlVisible() || !edit->Focused());
  // Matches the item "Beta" regardless of case and is accepted, but keeps the spelling it was sent
  // with.
  EXPECT_EQ(SendMessageA(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("beta")), 1);
  EXPECT_EQ(edit->Text(), "beta");
  // Moves the caret to a place that setting a text would not leave it at by chance.
  edit->SetSelStart(2);
  // The result 0 reports the refusal, because the list has no such item.
  EXPECT_EQ(SendMessageA(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Gamma")), 0);
  EXPECT_EQ(edit->Text(), "beta");
  EXPECT_EQ(Selection(edit->InnerControl()), std::make_pair(2, 0));
}

TEST_F(TextEditorTest, ClearSelectionAndWmClear) {
  auto* edit = NewEdit<TkxTextEdit>();
  edit->SetText("abcdef");
  Enter(edit);
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  SendMessageA(edit->Handle(), WM_CLEAR, 0, 0);
  EXPECT_EQ(edit->Text(), "adef");
  EXPECT_EQ(edit->SelStart(), 1);
  // Read-only: nothing is cleared.
  edit->Properties()->SetReadOnly(true);
  // Selects "de" again. With an empty selection the text would stay even without the read-only
  // setting.
  edit->SetSelLength(2);
  SendMessageA(edit->Handle(), WM_CLEAR, 0, 0);
  // Both windows get the message, as either could clear the text by itself.
  SendMessageA(edit->InnerControl()->Handle(), WM_CLEAR, 0, 0);
  EXPECT_EQ(edit->Text(), "adef");
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Focus, painting and placement

TEST_F(TextEditorTest, TabMovesThroughTheEditorsAndRightAlignedTextIsPaintedWhenUnfocused) {
  TkxTextEdit* edits[3];
  for (int k = 0; k < 3; ++k) {
    edits[k] = NewEdit<TkxTextEdit>(10 + 40 * k);
    edits[k]->SetTabOrder(k);
  }
  edits[1]->Properties()->SetEchoMode(eemPassword);
  edits[2]->Properties()->Alignment()->SetHorz(taRightJustify);
  edits[2]->SetText("1,234.50");
  // Lets the pending messages run, so that visibility and view info are settled before they are
  // checked.
  Pump();
  auto* view = static_cast<TkxCustomTextEditViewInfo*>(edits[2]->EditViewInfo());
  // Unfocused: the inner edit is hidden and the view info holds the text.
  EXPECT_FALSE(edits[2]->InnerControl()->Visible());
  EXPECT_EQ(view->Text, "1,234.50");
  // It is painted right-aligned: the right half of the client area has text.
  TBitmap* bitmap = Create<TBitmap>();
  bitmap->SetSize(edits[2]->Width(), edits[2]->Height());
  // Draws the unfocused editor into a bitmap, so that its pixels can be read without depending on
  // the screen.
  edits[2]->PaintTo(bitmap->Canvas()->Handle(), 0, 0);
  // Tells whether the columns from x0 up to x1 hold a dark pixel. Three rows at the top and bottom
  // are skipped, and the callers keep three pixels from the sides, so that the frame is not taken
  // for text.
  auto darkIn = [&](int x0, int x1) {
    for (int x = x0; x < x1; ++x)
      for (int y = 3; y < edits[2]->Height() - 3; ++y)
        if (GetRValue(ColorToRGB(bitmap->Canvas()->Pixels(x, y))) < 100) return true;
    return false;
  };
  EXPECT_TRUE(darkIn(edits[2]->Width() / 2, edits[2]->Width() - 3));
  // The empty left third rules out text that starts at the left and merely reaches into the right
  // half.
  EXPECT_FALSE(darkIn(3, edits[2]->Width() / 3));
  bitmap->Free();

  Enter(edits[0]);
  for (int k = 1; k < 3; ++k) {
    // Tab goes to the inner edit, which has the focus, and has to move on to the next editor
    // rather than be typed.
    Key(edits[k - 1]->InnerControl(), VK_TAB);
    Pump();
    EXPECT_TRUE(edits[k]->Focused()) << k;
  }
  // Focused, the right-aligned editor edits its text in the inner edit.
  EXPECT_TRUE(edits[2]->InnerControl()->Visible());
  EXPECT_TRUE(edits[2]->InnerControl()->Focused());
  // The third argument is Shift, so this moves back from the third editor to the second.
  Key(edits[2]->InnerControl(), VK_TAB, true);
  Pump();
  EXPECT_TRUE(edits[1]->Focused());
  EXPECT_FALSE(edits[2]->InnerControl()->Visible());
}

// A text set from code while the editor shows its own drawing (unfocused,
// inner edit hidden) is what it then draws; password echo included.
TEST_F(TextEditorTest, ATextSetWhileUnfocusedIsTheTextDrawn) {
  struct {
    TAlignment align;
    TkxEditEchoMode echo;
    const char* drawn;
  } cases[] = {{taRightJustify, eemNormal, "second"}, {taCenter, eemPassword, "******"}};
  int top = 10;
  for (const auto& c : cases) {
    TkxTextEdit* edit = NewEdit<TkxTextEdit>(top);
    top += 40;
    edit->Properties()->Alignment()->SetHorz(c.align);
    edit->Properties()->SetEchoMode(c.echo);
    edit->SetText("first");
    // Paints the first text and so empties the update region. An update region found after the
    // next SetText then comes from that call.
    Pump();
    ASSERT_FALSE(edit->InnerControl()->Visible());
    edit->SetText("second");
    EXPECT_TRUE(GetUpdateRect(edit->Handle(), nullptr, FALSE)) << "the old text is painted over";
    Pump();
    auto* view = static_cast<TkxCustomTextEditViewInfo*>(edit->EditViewInfo());
    EXPECT_EQ(edit->Text(), "second");
    // In the password case the view info holds one asterisk for each of the six letters of
    // "second", while Text still returns the word itself.
    EXPECT_EQ(view->Text, c.drawn) << "alignment " << c.align;
  }
}

TEST_F(TextEditorTest, TheInnerEditTakesOneLineOfItsFontAndTheHeightFollowsTheFont) {
  auto* edit = NewEdit<TkxTextEdit>();
  edit->Style()->Font()->SetSize(8);
  const int small = edit->Height();
  const TRect client = edit->ViewInfo()->ClientRect;
  const TRect inner = edit->InnerControl()->BoundsRect();
  // The inner edit is inset by one pixel at the left and top but reaches the client area's right
  // edge, and its height is the font's, not the client area's.
  EXPECT_EQ(inner.Left, client.Left + 1);
  EXPECT_EQ(inner.Top, client.Top + 1);
  EXPECT_EQ(inner.Right, client.Right);
  EXPECT_EQ(inner.Height(), GetScreenCanvas()->MeasureFontHeight(edit->Style()->Font()));
  edit->Style()->Font()->SetSize(16);
  // Changing the font is enough to make the editor grow; nothing else asks for a new size here.
  EXPECT_GT(edit->Height(), small + 5);
  // Not automatic: the height stays.
  edit->SetAutoSize(false);
  edit->SetBounds(10, 10, 150, 60);
  EXPECT_EQ(edit->Height(), 60);
}

TEST_F(TextEditorTest, TheWheelStepsThroughTheItemsWhereNavigationIsOn) {
  auto* edit = NewEdit();
  for (const char* item : {"One", "Two", "Three"}) edit->Props()->LookupItems()->Add(item);
  Enter(edit);
  // Turns the wheel once and returns whether the editor used it, together with the text it then
  // shows.
  auto wheel = [&](int delta, bool ctrl = false) {
    TShiftState shift;
    if (ctrl) shift.Include(ssCtrl);
    const bool used = edit->DoMouseWheel(shift, delta, TPoint(20, 20));
    return std::make_pair(used, edit->Text());
  };
  // A plain text editor does not navigate.
  EXPECT_EQ(wheel(-120).first, false);
  edit->navigation = true;
  // A negative delta, the wheel turned towards the user, steps to the next item, and a positive
  // one steps back.
  EXPECT_EQ(wheel(-120), std::make_pair(true, AnsiString("One")));
  EXPECT_EQ(wheel(-120), std::make_pair(true, AnsiString("Two")));
  EXPECT_EQ(wheel(120), std::make_pair(true, AnsiString("One")));
  // Stepping with the wheel counts as a change made by the user.
  EXPECT_TRUE(edit->ModifiedAfterEnter());
}

TEST_F(TextEditorTest, FlagsAreRestoredWhenAHandlerFails) {
  auto* edit = NewEdit<TkxTextEdit>();
  Enter(edit);
  // This handler fails in the middle of the paste, while the editor's state flags may be set.
  edit->Properties()->OnChange = TNotifyEvent(&log, &TTextEventLog::FailChange);
  Clipboard()->SetAsText("x");
  SendMessageA(edit->InnerControl()->Handle(), WM_PASTE, 0, 0);
  // The failure was reported and did not escape through the window message.
  EXPECT_FALSE(errors.messages.empty());
  // A flag left set would make later changes from code look like user input, or like part of a
  // synchronization still under way.
  EXPECT_FALSE(edit->IsUserInput());
  EXPECT_FALSE(edit->PostingFromLookup());
  EXPECT_FALSE(edit->SynchronizingDisplayValue());
  // Removed, or the SetSelText below would fail in the handler as well.
  edit->Properties()->OnChange = TNotifyEvent();
  // Code changes are no user input afterwards: MaxLength does not apply.
  edit->Properties()->SetMaxLength(2);
  edit->SetSelText("long");
  EXPECT_GT(edit->Text().size(), 2u);
}

TEST_F(TextEditorTest, InPlaceActivationSelectsTheText) {
  auto* edit = static_cast<TkxTextEdit*>(TkxTextEdit::StaticClass().CreateInplace(form));
  edit->SetParent(form);
  edit->SetBounds(10, 60, 150, 24);
  // The window has to exist before the editor is activated.
  edit->HandleNeeded();
  edit->SetText("cell text");
  TkxCustomEditData* data = nullptr;
  edit->Activate(data);
  Pump();
  EXPECT_EQ(edit->SelStart(), 0);
  // All nine characters of "cell text" are selected.
  EXPECT_EQ(edit->SelLength(), 9);
  edit->Properties()->SetAutoSelect(false);
  // Moves the caret away, so that the 0 found afterwards has to come from the activation.
  edit->SetSelStart(4);
  edit->Activate(data);
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 0);
}

TEST_F(TextEditorTest, TheCaretsCharacterIndex) {
  auto* edit = NewEdit<TkxTextEdit>();
  edit->SetText("abcdefgh");
  Enter(edit);
  // The start, a place inside and the end, where the caret stands behind the last of the eight
  // characters.
  for (int caret : {0, 3, 8}) {
    edit->SetSelStart(caret);
    EXPECT_EQ(edit->GetCaretCharIndex(), caret);
  }
}

}  // namespace

namespace {

TEST_F(TextEditorTest, TheFindSelectionOfAFixedListIsHighlightedByTheViewInfo) {
  auto* edit = NewEdit();
  edit->Props()->style = esFixedList;
  for (const char* item : {"Alpha", "Beta"}) edit->Props()->LookupItems()->Add(item);
  Enter(edit);
  auto* view = static_cast<TkxCustomTextEditViewInfo*>(edit->EditViewInfo());
  SendMessageA(edit->Handle(), WM_CHAR, 'b', 1);
  ASSERT_EQ(edit->Text(), "Beta");
  EXPECT_EQ(view->Text, "Beta");
  // The view info repeats the editor's find selection: "B" was searched, and "eta" is drawn
  // highlighted.
  EXPECT_EQ(view->SelStart, 1);
  EXPECT_EQ(view->SelLength, 3);
  EXPECT_EQ(view->SelTextColor, clHighlightText);
  EXPECT_EQ(view->SelBackgroundColor, clHighlight);
  // Without incremental search nothing is highlighted.
  edit->Props()->SetFixedListIncrementalSearch(false);
  SendMessageA(edit->Handle(), WM_CHAR, 'a', 1);
  // The search still moves to the matching item; only the highlight is gone.
  EXPECT_EQ(edit->Text(), "Alpha");
  EXPECT_EQ(view->SelLength, 0);
}

}  // namespace

namespace {

TEST_F(TextEditorTest, AFixedListCopiesAndCutsItsWholeText) {
  auto* edit = NewEdit();
  edit->Props()->style = esFixedList;
  for (const char* item : {"Alpha", "Beta"}) edit->Props()->LookupItems()->Add(item);
  // Keys count from zero, so 1 is the second item.
  edit->ILookupData()->SetCurrentKey(Variant(1));
  ASSERT_EQ(edit->Text(), "Beta");
  Clipboard()->SetAsText("sentinel");
  SendMessageA(edit->Handle(), WM_COPY, 0, 0);
  // Nothing was selected beforehand: in this style the whole text is copied.
  EXPECT_EQ(Clipboard()->AsText(), "Beta");
  // The empty text (no value) is accepted in the list styles.
  Clipboard()->SetAsText("sentinel");
  SendMessageA(edit->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(Clipboard()->AsText(), "Beta");
  EXPECT_EQ(edit->Text(), "");
  // No cursor: the text is copied but never cut by the user.
  edit->Props()->style = esNoEdit;
  edit->SetText("Alpha");
  // Makes sure that there is a text to lose before the cut is tried.
  ASSERT_EQ(edit->Text(), "Alpha");
  SendMessageA(edit->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(edit->Text(), "Alpha");
  SendMessageA(edit->Handle(), WM_COPY, 0, 0);
  EXPECT_EQ(Clipboard()->AsText(), "Alpha");
}

}  // namespace

namespace {

TEST_F(TextEditorTest, AFormatChangeShowsTheValueAgain) {
  // Taken before the editor exists, so that listeners registered elsewhere do not matter.
  const int listeners = GetFormatController()->ListenerCount();
  auto* edit = NewEdit<TkxTextEdit>();
  // The editor and its properties listen.
  EXPECT_EQ(GetFormatController()->ListenerCount(), listeners + 2);
  edit->SetText("abc");
  // Changes only what the inner edit shows. Text follows it, while the editor's own value remains
  // "abc".
  edit->InnerTextEdit()->SetEditValue(Variant(AnsiString("shown only")));
  ASSERT_EQ(edit->Text(), "shown only");
  edit->FormatChanged();
  // The display was built again from the value, which drops the text that was only shown.
  EXPECT_EQ(edit->Text(), "abc");
  edit->Free();
  // Freeing the editor takes both listeners out again, so the controller keeps no pointer to
  // either.
  EXPECT_EQ(GetFormatController()->ListenerCount(), listeners);
}

}  // namespace
