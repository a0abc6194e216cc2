// The drop-down editor: its properties, the keys and clicks that open and
// close the popup, typing into a closed editor, hints, the remembered popup
// size, and failures while closing.
#include <gtest/gtest.h>

#include "kxControls.h"
#include "kxDropDownEditFixture.h"

using namespace drop_down_fixture;

namespace {

// ---------------------------------------------------------------------------
// Properties

TEST(DropDownEditProperties, PopupSizeWritersClampToTheMinimums) {
  // A width of 0 is exempt from the minimum while a height of 0 is not: under minimums of 80 and
  // 100, a request for 0 by 0 reads back as 0 by 100, and 40 by 60 reads back as 80 by 100.
  // Negative sizes end at 0.
  struct Case {
    const char* name;
    int minWidth, minHeight, width, height;
    int expectedWidth, expectedHeight;
  } cases[] = {
      {"below the minimums", 80, 100, 40, 60, 80, 100},
      {"above the minimums", 80, 100, 120, 130, 120, 130},
      {"width 0 stays 0", 80, 100, 0, 0, 0, 100},
      {"negative width is 0", 0, 0, -5, 10, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestDropDownProperties* p = Create<TTestDropDownProperties>(nullptr);
    // The minimums go in first so that each size writer has a limit to clamp against. The opposite
    // order takes a different path, which the next test covers.
    p->SetPopupMinWidth(c.minWidth);
    p->SetPopupMinHeight(c.minHeight);
    p->SetPopupWidth(c.width);
    p->SetPopupHeight(c.height);
    EXPECT_EQ(c.expectedWidth, p->PopupWidth());
    EXPECT_EQ(c.expectedHeight, p->PopupHeight());
    p->Free();
  }
}

// With the sizes set first, it is the minimum writers that must pull them up: 30 by 40 becomes 50
// by 70 as soon as the minimums are raised. A minimum of -3 is stored as 0.
TEST(DropDownEditProperties, RaisingAMinimumRaisesTheSizeAndNegativeMinimumsAreZero) {
  TTestDropDownProperties* p = Create<TTestDropDownProperties>(nullptr);
  p->SetPopupHeight(40);
  p->SetPopupWidth(30);
  p->SetPopupMinHeight(70);
  p->SetPopupMinWidth(50);
  EXPECT_EQ(70, p->PopupHeight());
  EXPECT_EQ(50, p->PopupWidth());
  p->SetPopupMinHeight(-3);
  EXPECT_EQ(0, p->PopupMinHeight());
  p->Free();
}

// The target starts with a minimum height of 100, above the 80 it is about to receive. Clamping
// against that old minimum would give 100, so a result of 80 shows that the copied minimum of 50
// is the one that counts.
TEST(DropDownEditProperties, AssignClampsCopiedSizesToCopiedMinimums) {
  TTestDropDownProperties* source = Create<TTestDropDownProperties>(nullptr);
  TTestDropDownProperties* target = Create<TTestDropDownProperties>(nullptr);
  source->SetPopupMinHeight(50);
  source->SetPopupHeight(80);
  source->SetPopupSizeable(true);
  source->SetPopupSysPanelStyle(true);
  source->SetPopupAlignment(taRightJustify);
  source->SetImmediateDropDown(false);
  target->SetPopupMinHeight(100);
  int changes = 0;
  // An event binds an object and a method, hence this small TObject. It counts through a pointer
  // into the test's local variable.
  struct Counter : TObject {
    int* n;
    void Changed(TObject*) { ++*n; }
  } counter;
  counter.n = &changes;
  // Attached only after the target's own minimum is set, so that the count covers nothing but the
  // Assign call.
  target->OnPropertiesChanged = TNotifyEvent(&counter, &Counter::Changed);
  target->Assign(source);
  EXPECT_EQ(80, target->PopupHeight());
  EXPECT_EQ(50, target->PopupMinHeight());
  EXPECT_TRUE(target->PopupSizeable());
  EXPECT_TRUE(target->PopupSysPanelStyle());
  EXPECT_EQ(taRightJustify, target->PopupAlignment());
  EXPECT_FALSE(target->ImmediateDropDown());
  EXPECT_EQ(1, changes) << "one change block";
  // Detached before the frees, so that a notification raised while the properties are torn down
  // cannot reach the counter on the stack.
  target->OnPropertiesChanged = {};
  source->Free();
  target->Free();
}

// The button's kind is derived from the glyph: a bitmap turns it into bkGlyph, and taking the
// bitmap away restores bkDown. The same must hold when the glyph index moves, where the old button
// falls back to bkDown and the new one takes over the image.
TEST(DropDownEditProperties, TheDropDownButtonFollowsItsGlyph) {
  TTestDropDownProperties* p = Create<TTestDropDownProperties>(nullptr);
  ASSERT_EQ(1, p->Buttons()->Count());
  EXPECT_EQ(bkDown, p->Buttons()->Items(0)->Kind());
  TBitmap* glyph = Create<TBitmap>();
  glyph->SetWidth(8);
  glyph->SetHeight(8);
  p->SetButtonGlyph(glyph);
  EXPECT_EQ(bkGlyph, p->Buttons()->Items(0)->Kind());
  p->SetButtonGlyph(nullptr);
  EXPECT_EQ(bkDown, p->Buttons()->Items(0)->Kind());
  // The glyph moves to another button, which shows it.
  p->Buttons()->Add();
  p->SetButtonGlyph(glyph);
  p->SetGlyphButtonIndex(1);
  EXPECT_EQ(bkGlyph, p->Buttons()->Items(1)->Kind());
  EXPECT_FALSE(p->Buttons()->Items(1)->Glyph()->Empty());
  EXPECT_EQ(bkDown, p->Buttons()->Items(0)->Kind());
  glyph->Free();
  p->Free();
}

// ---------------------------------------------------------------------------
// Keys

class DropDownKeysTest : public DropDownTest {};

// The steps form one chain on a single editor, and each starts from the popup state and text the
// previous one left. Accepting row 1 gives "beta" and accepting row 2 gives "gamma"; the last two
// steps highlight row 0 and must still leave "gamma". Reordering or dropping a row therefore
// changes what later rows have to expect.
TEST_F(DropDownKeysTest, KeysToggleAcceptOrCancelThePopup) {
  TTestDropDownEdit* e = NewDropDown();
  SetItems(e, {"alpha", "beta", "gamma"});
  e->Props()->SetImmediateDropDown(false);
  Enter(e);
  TWinControl* inner = e->Inner();
  struct Step {
    const char* name;
    WORD key;
    bool alt;
    // The lookup row highlighted before the key (-1: leave it).
    int highlight;
    bool openAfter;
    const char* textAfter;
  } steps[] = {
      {"Alt+Down opens", VK_DOWN, true, -1, true, ""},
      {"Alt+Down again accepts the highlighted row", VK_DOWN, true, 1, false, "beta"},
      {"F4 opens", VK_F4, false, -1, true, "beta"},
      {"F4 again accepts", VK_F4, false, 2, false, "gamma"},
      {"Alt+Up opens", VK_UP, true, -1, true, "gamma"},
      {"Alt+F4 does not toggle", VK_F4, true, 0, true, "gamma"},
      {"Escape closes without a change", VK_ESCAPE, false, 0, false, "gamma"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.highlight >= 0) e->Lookup()->SetItemIndex(s.highlight);
    if (s.key == VK_F4 && s.alt) {
      // Straight to the editor's key handling: the system would close the form.
      WORD key = s.key;
      // The key is passed in a variable so that the test can see whether the handler consumed it.
      // An untouched VK_F4 means the combination goes on to the system.
      e->DoEditKeyDown(key, TShiftState{ssAlt});
      EXPECT_EQ(VK_F4, key) << "left to the system";
    } else {
      SendKey(inner, s.key, false, false, s.alt);
    }
    // Showing the popup goes through a posted message, so the state can lag behind the key. The
    // result of the wait is ignored because the expectation below reports a mismatch under the
    // step's name.
    PumpUntil([e, &s] { return e->HasPopupWindow() == s.openAfter; }, 30000);
    EXPECT_EQ(s.openAfter, e->HasPopupWindow());
    EXPECT_EQ(AnsiString(s.textAfter), e->Text());
  }
}

// Escape treats typed text by whether it matches an item. "beta" is in the list and stays, while
// "zeta" is not, so the editor goes back to "gamma", the text it had before the typing.
TEST_F(DropDownKeysTest, EscapeRevertsOnlyATextThatIsNoItem) {
  struct Case {
    const char* typed;
    const char* textAfter;
  } cases[] = {{"beta", "beta"}, {"zeta", "gamma"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TTestDropDownEdit* e = NewDropDown();
    SetItems(e, {"alpha", "beta", "gamma"});
    // With immediate drop-down on, the first typed character would already open the popup. Turning
    // it off keeps the typing and the explicit opening apart.
    e->Props()->SetImmediateDropDown(false);
    e->SetText("gamma");
    Enter(e);
    // Selects the whole text so that the first character replaces "gamma" instead of being
    // inserted into it.
    SendMessageA(e->Inner()->Handle(), EM_SETSEL, 0, -1);
    for (const char* p = c.typed; *p; ++p)
      SendMessageA(e->Inner()->Handle(), WM_CHAR, static_cast<unsigned char>(*p), 1);
    ASSERT_EQ(AnsiString(c.typed), e->Text());
    // The popup has to be open here, since the Escape under test is the one that closes it.
    ASSERT_TRUE(Open(e));
    SendKey(e->Inner(), VK_ESCAPE);
    Pump();
    EXPECT_FALSE(e->HasPopupWindow());
    EXPECT_EQ(AnsiString(c.textAfter), e->Text());
    e->Free();
  }
}

TEST_F(DropDownKeysTest, ReleasingAltLeavesNoCharacterBehind) {
  TTestDropDownEdit* e = NewDropDown();
  SetItems(e, {"alpha"});
  e->Props()->SetImmediateDropDown(false);
  Enter(e);
  SendKey(e->Inner(), VK_DOWN, false, false, true);
  // The stray character the platform makes of the Alt combination.
  PostMessageA(e->Inner()->Handle(), WM_CHAR, 'x', 1);
  // The character above is posted but this key-up is sent, so the key-up is handled while the
  // character still waits in the queue. That is the moment at which the editor has to get rid of
  // it; otherwise the pump below would deliver the 'x' into the text.
  SendMessageA(e->Inner()->Handle(), WM_KEYUP, VK_MENU, 0xC0000001);
  Pump();
  EXPECT_EQ(AnsiString(), e->Text());
  e->CloseUp(false);
}

// ---------------------------------------------------------------------------
// Typing into a closed editor

class DropDownTypingTest : public DropDownTest {};

TEST_F(DropDownTypingTest, ACharacterOpensThePopupBeforeItReachesTheText) {
  TTestDropDownEdit* e = NewDropDown();
  SetItems(e, {"beta"});
  Enter(e);
  // SendMessage returns only after the character has been handled, and nothing has pumped the
  // queue since. The checks below therefore see the state between the request to show the popup
  // and its appearance.
  SendMessageA(e->Inner()->Handle(), WM_CHAR, 'a', 1);
  // Prepared (sized) while the text was still empty, and the show asked for.
  EXPECT_EQ(1, e->sizeCalls);
  EXPECT_EQ(AnsiString(), e->textWhenSized);
  // The popup is not visible yet: it has been sized and a show message is queued, and pumping that
  // message is what brings it up.
  EXPECT_TRUE(ShowMessageWaiting(e->PopupWindow()));
  EXPECT_EQ(AnsiString("a"), e->Text());
  ASSERT_TRUE(PumpUntil([e] { return e->HasPopupWindow(); }, 30000));
  e->CloseUp(false);
}

// When the popup takes the focus, the character must not land in the editor as well. The text
// stays empty and the 'q' is queued for the popup window behind the show message, so that the
// focused control exists on screen before it has to accept input.
TEST_F(DropDownTypingTest, AFocusTakingPopupGetsTheCharacterInstead) {
  TTestDropDownEdit* e = NewDropDown();
  SetItems(e, {"alpha"});
  e->Props()->takesFocus = true;
  Enter(e);
  SendMessageA(e->Inner()->Handle(), WM_CHAR, 'q', 1);
  EXPECT_EQ(AnsiString(), e->Text());
  // The show comes first, then the character for the popup's focused control.
  MSG show{}, forwarded{};
  // Posted messages are read in order, so two reads prove the sequence. They are removed without
  // being dispatched, which means the popup is not shown and needs no closing at the end.
  ASSERT_TRUE(PeekMessageA(&show, e->PopupWindow()->Handle(), 0, 0, PM_REMOVE));
  EXPECT_EQ(KXM_SHOWPOPUPWINDOW, show.message);
  EXPECT_EQ(reinterpret_cast<WPARAM>(e->GetPopupFocusedControl()), show.wParam);
  ASSERT_TRUE(PeekMessageA(&forwarded, e->PopupWindow()->Handle(), 0, 0, PM_REMOVE));
  EXPECT_EQ(KXM_POPUPFORWARDCHAR, forwarded.message);
  EXPECT_EQ(static_cast<WPARAM>('q'), forwarded.wParam);
}

TEST_F(DropDownTypingTest, WithoutImmediateDropDownTypingOnlyEdits) {
  TTestDropDownEdit* e = NewDropDown();
  e->Props()->SetImmediateDropDown(false);
  Enter(e);
  SendMessageA(e->Inner()->Handle(), WM_CHAR, 'a', 1);
  // Zero size calls show that the popup was not even prepared, which is stricter than finding it
  // closed.
  EXPECT_EQ(0, e->sizeCalls);
  EXPECT_FALSE(ShowMessageWaiting(e->PopupWindow()));
  EXPECT_EQ(AnsiString("a"), e->Text());
}

// ---------------------------------------------------------------------------
// Mouse and hints

class DropDownMouseTest : public DropDownTest {
 protected:
  static TPoint ButtonCentre(TTestDropDownEdit* AEdit) {
    // Taking the centre from the calculated button bounds keeps the clicks independent of the
    // editor's width and border.
    const TRect b = AEdit->EditViewInfo()->ButtonsInfo[0]->Bounds;
    return TPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
  }
};

TEST_F(DropDownMouseTest, TheDropDownButtonTogglesThePopup) {
  TTestDropDownEdit* e = NewDropDown();
  SetItems(e, {"alpha"});
  Enter(e);
  const TPoint p = ButtonCentre(e);
  PostMouse(e, WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
  PostMouse(e, WM_LBUTTONUP, p.X, p.Y);
  ASSERT_TRUE(PumpUntil([e] { return e->HasPopupWindow(); }, 30000));
  // Over the editor with the popup open, then a click on the button.
  PostMouse(e, WM_MOUSEMOVE, p.X, p.Y);
  // The editor has to know that the pointer is over it while its popup is open, because the next
  // click on the button must then close the popup and not start another drop-down.
  EXPECT_TRUE(e->PopupOpenUnderMouse());
  PostMouse(e, WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
  PostMouse(e, WM_LBUTTONUP, p.X, p.Y);
  Pump(50);
  EXPECT_FALSE(e->HasPopupWindow());
  // A closed popup alone is not enough: the same click could close it and ask for it again. Such a
  // request would show up as a waiting show message.
  EXPECT_FALSE(ShowMessageWaiting(e->PopupWindow()));
}

TEST_F(DropDownMouseTest, NoHintWhileThePopupIsOpen) {
  TTestDropDownEdit* e = NewDropDown();
  Enter(e);
  // A result of 0 from CM_HINTSHOW lets the hint appear and a non-zero result suppresses it. Both
  // the editor and its inner control are asked, as either can be the control under the pointer,
  // and the last check shows that the block ends with the popup.
  EXPECT_EQ(0, e->Perform(CM_HINTSHOW, 0, 0));
  ASSERT_TRUE(Open(e));
  EXPECT_NE(0, e->Perform(CM_HINTSHOW, 0, 0));
  EXPECT_NE(0, e->Inner()->Perform(CM_HINTSHOW, 0, 0));
  e->CloseUp(false);
  EXPECT_EQ(0, e->Inner()->Perform(CM_HINTSHOW, 0, 0));
}

// ---------------------------------------------------------------------------
// The remembered popup size

class DropDownSizeTest : public DropDownTest {
 protected:
  // A sizeable popup of fixed size.
  static void MakeSizeable(TTestDropDownEdit* AEdit) {
    TTestDropDownProperties* p = AEdit->Props();
    // Auto-size has to be off, or the content would decide the size and the 160 by 120 set below
    // would have no effect.
    p->SetPopupAutoSize(false);
    p->SetPopupSizeable(true);
    p->SetPopupSysPanelStyle(true);
    p->SetPopupWidth(160);
    p->SetPopupHeight(120);
  }
  // Opens the popup and drags its grip by (DX, DY).
  static void OpenAndResize(TTestDropDownEdit* AEdit, int DX, int DY) {
    // A failed ASSERT leaves only this helper, not the calling test, and it compiles here because
    // the helper returns void.
    ASSERT_TRUE(Open(AEdit));
    TkxCustomEditPopupWindow* popup = AEdit->PopupWindow();
    const TRect grip = popup->GetViewInfo()->SizeGripRect;
    ASSERT_FALSE(grip.IsEmpty());
    const TPoint start((grip.Left + grip.Right) / 2, (grip.Top + grip.Bottom) / 2);
    Drag(popup, {start, TPoint(start.X + DX, start.Y + DY)});
  }
};

TEST_F(DropDownSizeTest, AStandaloneEditorKeepsTheNewSizeInItsProperties) {
  TTestDropDownEdit* e = NewDropDown();
  MakeSizeable(e);
  Enter(e);
  OpenAndResize(e, 30, 40);
  TkxCustomEditPopupWindow* popup = e->PopupWindow();
  const int width = popup->Width(), height = popup->Height();
  // The width follows the drag exactly, 160 + 30 = 190. The height is only required to grow, since
  // resizing fits the list to whole rows and 120 + 40 need not come out as 160.
  EXPECT_EQ(190, width);
  EXPECT_GT(height, 120);
  EXPECT_TRUE(e->PopupSizeChanged());
  e->CloseUp(false);
  EXPECT_EQ(width, e->Props()->PopupWidth());
  EXPECT_EQ(height, e->Props()->PopupHeight());
}

TEST_F(DropDownSizeTest, AnInplaceEditorKeepsTheNewSizeInItsEditData) {
  TTestDropDownEdit* e = NewInplaceDropDown();
  MakeSizeable(e);
  TkxCustomEditData* data = nullptr;
  // Activate fills in the null pointer with the edit data. The test keeps that object across both
  // activations and frees it at the end, after the last Deactivate.
  e->Activate(data);
  auto* dropData = dynamic_cast<TkxCustomDropDownEditData*>(data);
  ASSERT_NE(nullptr, dropData);
  OpenAndResize(e, 30, 0);
  const int width = e->PopupWindow()->Width();
  EXPECT_EQ(190, width);
  e->CloseUp(false);
  EXPECT_TRUE(dropData->PopupSizeChanged);
  EXPECT_EQ(width, dropData->PopupWidth);
  // Closing writes the 190 into the edit data only. An inplace editor's properties must stay at
  // 160, or one resized popup would change the size for every user of those properties.
  EXPECT_EQ(160, e->Props()->PopupWidth()) << "the properties keep their size";
  // The next activation of the column opens at that size.
  EXPECT_TRUE(e->Deactivate());
  // The same data object goes in again, and the remembered 190 has to win over the 160 in the
  // properties.
  e->Activate(data);
  ASSERT_TRUE(Open(e));
  EXPECT_EQ(width, e->PopupWindow()->Width());
  e->CloseUp(false);
  e->Deactivate();
  data->Free();
}

// ---------------------------------------------------------------------------
// Failures

class DropDownFailureTest : public DropDownTest {};

TEST_F(DropDownFailureTest, AFailingCloseUpKeepsThePopupAndReleasesItsLocks) {
  TTestDropDownEdit* e = NewDropDown();
  SetItems(e, {"alpha", "beta"});
  e->Props()->SetImmediateDropDown(false);
  e->Props()->OnChange = TNotifyEvent(&popupLog, &TPopupLog::Change);
  Enter(e);
  ASSERT_TRUE(Open(e));
  e->Lookup()->SetItemIndex(1);
  // Makes accepting the highlighted row throw in the middle of CloseUp. The popup must then stay
  // open, and the locks taken for closing must be released on the way out: the change held back by
  // them fires once and clicks are no longer locked.
  e->Lookup()->failSelect = true;
  EXPECT_THROW(e->CloseUp(true), Exception);
  EXPECT_TRUE(e->HasPopupWindow());
  EXPECT_EQ(1, popupLog.changes) << "the deferred change fired once at the unlock";
  EXPECT_FALSE(e->ClickLocked());
  // The failure is switched off and the handler detached before the final close, so that the
  // cleanup neither throws nor adds to the log.
  e->Lookup()->failSelect = false;
  e->Props()->OnChange = {};
  e->CloseUp(false);
}

TEST_F(DropDownFailureTest, DeactivateRightAfterADropDownLeavesNoShowMessage) {
  TTestDropDownEdit* e = NewInplaceDropDown();
  TkxCustomEditData* data = nullptr;
  e->Activate(data);
  // DropDown only queues the show message. Deactivating before it is handled has to remove it, or
  // the popup would open for an editor that is no longer active.
  e->DropDown();
  ASSERT_TRUE(ShowMessageWaiting(e->PopupWindow()));
  EXPECT_TRUE(e->Deactivate());
  EXPECT_FALSE(ShowMessageWaiting(e->PopupWindow()));
  // Gives any leftover message a chance to act, so the last check covers the visible outcome as
  // well as the queue.
  Pump(20);
  EXPECT_FALSE(e->HasPopupWindow());
  data->Free();
}

}  // namespace
