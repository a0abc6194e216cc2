// The drop-down editor beyond its keys: paste, in-place activation that
// opens the popup, the wheel and focus while it is open, the click in the
// text area, and the look of the popup's controls and of the editor.
#include <gtest/gtest.h>

#include "Clipbrd.h"
#include "kxDropDownEditFixture.h"

using namespace drop_down_fixture;

namespace {

// A list whose click in the text area opens the popup.
class TClickDropDownProperties : public TTestDropDownProperties {
  KL_CLASS(TClickDropDownProperties, TTestDropDownProperties)
 public:
  using TTestDropDownProperties::TTestDropDownProperties;
  // Only declared here, because the body names the editor class, which is defined further down and
  // in turn names this one.
  static TkxCustomEditClass ClassGetContainerClass();
  // These two overrides are the whole difference from the plain test editor: a click in the text
  // area drops the list, and the text cannot be typed into.
  bool DropsDownOnClick() override { return true; }
  TkxEditEditingStyle GetEditingStyle() override { return esFixedList; }
};

class TClickDropDownEdit : public TTestDropDownEdit {
  KL_CLASS(TClickDropDownEdit, TTestDropDownEdit)
 public:
  using TTestDropDownEdit::TTestDropDownEdit;
  // Properties and editor must name each other. Without this override the editor would be created
  // with the base test properties and a click would not open its list.
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TClickDropDownProperties::StaticClass();
  }
};

TkxCustomEditClass TClickDropDownProperties::ClassGetContainerClass() {
  return &TClickDropDownEdit::StaticClass();
}

class DropDownMoreTest : public DropDownTest {};

TEST_F(DropDownMoreTest, PastingOpensThePopupOnTheMatchingItem) {
  TTestDropDownEdit* e = NewDropDown();
  SetItems(e, {"alpha", "beta", "gamma"});
  Enter(e);
  // Called by the program: no user input, no popup.
  Clipboard()->SetAsText("beta");
  // The text arrives but the popup stays closed, which shows that the call is told apart from a
  // WM_PASTE message reaching the inner edit.
  e->PasteFromClipboard();
  Pump(20);
  EXPECT_FALSE(e->HasPopupWindow());
  EXPECT_EQ(AnsiString("beta"), e->Text());
  // Pasted by the user.
  e->SetText("");
  SendMessageA(e->Inner()->Handle(), EM_SETSEL, 0, -1);
  // Sent to the inner edit, as Ctrl+V would do. The popup then opens with "beta", index 1, as the
  // matching item.
  SendMessageA(e->Inner()->Handle(), WM_PASTE, 0, 0);
  ASSERT_TRUE(PumpUntil([e] { return e->HasPopupWindow(); }, 30000));
  Pump(20);
  EXPECT_EQ(AnsiString("beta"), e->Text());
  EXPECT_EQ(1, e->Lookup()->ItemIndex());
  EXPECT_TRUE(e->FindSelection()) << "the whole text is one of the items";
  e->CloseUp(false);
}

// ImmediatePopup opens the popup on a plain activation. ImmediateDropDown acts only when a
// printable key starts the editing, so the second row, which has it on but no key, stays closed.
TEST_F(DropDownMoreTest, InplaceActivationOpensThePopupAsTheSettingsSay) {
  struct Case {
    const char* name;
    bool immediatePopup;
    bool immediateDropDown;
    bool byKey;
    bool openAfter;
  } cases[] = {
      {"ImmediatePopup", true, true, false, true},
      {"plain activation", false, true, false, false},
      {"a printable key typed with ImmediateDropDown", false, true, true, true},
      {"a printable key without ImmediateDropDown", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestDropDownEdit* e = NewInplaceDropDown();
    e->Props()->SetImmediatePopup(c.immediatePopup);
    e->Props()->SetImmediateDropDown(c.immediateDropDown);
    TkxCustomEditData* data = nullptr;
    if (c.byKey)
      e->ActivateByKey('b', data);
    else
      e->Activate(data);
    Pump(20);
    EXPECT_EQ(c.openAfter, e->HasPopupWindow());
    e->CloseUp(false);
    e->Deactivate();
    data->Free();
    e->Free();
  }
}

TEST_F(DropDownMoreTest, AKeyActivatingAFocusTakingPopupGoesToThePopup) {
  TTestDropDownEdit* e = NewInplaceDropDown();
  e->Props()->takesFocus = true;
  // A printable key is held back from the editor because the popup will take it. Enter still goes
  // to the editor.
  EXPECT_FALSE(e->SendsActivationKey('b'));
  EXPECT_TRUE(e->SendsActivationKey('\r'));
  TkxCustomEditData* data = nullptr;
  e->ActivateByKey('b', data);
  // The show message, then the key for the popup's focused control.
  MSG show{}, forwarded{};
  // Reads the popup's queue by hand, without pumping, so that neither message is handled before it
  // is checked. Posted messages come out in the order they were posted: the popup must be shown
  // before the character can reach a control in it.
  ASSERT_TRUE(PeekMessageA(&show, e->PopupWindow()->Handle(), 0, 0, PM_REMOVE));
  EXPECT_EQ(KXM_SHOWPOPUPWINDOW, show.message);
  ASSERT_TRUE(PeekMessageA(&forwarded, e->PopupWindow()->Handle(), 0, 0, PM_REMOVE));
  EXPECT_EQ(KXM_POPUPFORWARDCHAR, forwarded.message);
  EXPECT_EQ(static_cast<WPARAM>('b'), forwarded.wParam);
  EXPECT_EQ(AnsiString(), e->Text());
  data->Free();
}

TEST_F(DropDownMoreTest, TheForwardedCharacterReachesTheFocusedControl) {
  TTestDropDownEdit* e = NewDropDown();
  Enter(e);
  ASSERT_TRUE(Open(e));
  PostMessageA(e->PopupWindow()->Handle(), KXM_POPUPFORWARDCHAR, 'z', 0);
  Pump();
  EXPECT_EQ(AnsiString("z"), e->Text()) << "the inner edit holds the focus";
  // Once closed, nothing arrives.
  e->CloseUp(false);
  PostMessageA(e->PopupWindow()->Handle(), KXM_POPUPFORWARDCHAR, 'y', 0);
  Pump();
  EXPECT_EQ(AnsiString("z"), e->Text());
}

TEST_F(DropDownMoreTest, TheWheelScrollsTheOpenList) {
  TTestDropDownEdit* e = NewDropDown();
  SetItems(e, {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b1", "b2", "b3"});
  // Three rows of 16 pixels, 48 in all, for twelve items, so the list has something to scroll.
  e->contentSize = TSize(140, 3 * kRow);
  Enter(e);
  ASSERT_TRUE(Open(e));
  TWinControl* list = e->ILookupData()->GetList();
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(0, SendMessageA(list->Handle(), LB_GETTOPINDEX, 0, 0));
  // A negative delta turns the wheel toward the user and scrolls down. The top row must move away
  // from 0 while the text stays empty.
  EXPECT_TRUE(e->DoMouseWheel(TShiftState{}, -WHEEL_DELTA, TPoint(0, 0)));
  EXPECT_GT(SendMessageA(list->Handle(), LB_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(AnsiString(), e->Text()) << "the value stays";
  e->CloseUp(false);
}

TEST_F(DropDownMoreTest, TheEditorCountsAsFocusedWhileItsPopupIsOpen) {
  TTestDropDownEdit* e = NewDropDown();
  // Focus starts on the form's other control, so the first check shows that the editor counts as
  // unfocused until its popup opens.
  Enter(other);
  EXPECT_FALSE(e->Focused());
  ASSERT_TRUE(Open(e));
  EXPECT_TRUE(e->Focused());
  EXPECT_TRUE(HasEditPopupWindow(e));
  e->CloseUp(false);
  EXPECT_FALSE(HasEditPopupWindow(e));
  Enter(other);
  EXPECT_FALSE(e->Focused());
}

// Records whether the editor's popup was open when its value was posted.
class TPostLog : public TObject {
  KL_CLASS(TPostLog, TObject)
 public:
  // Notes the popup's state at the moment of the event; afterwards it is closed in both cases. The
  // edit pointer must be set before the first post.
  void Posted(TObject*) { openAtPost.push_back(edit->HasPopupWindow()); }
  TkxCustomDropDownEdit* edit = nullptr;
  std::vector<bool> openAtPost;
};

// Both rounds choose "beta" and accept it, and both post once. Only the timing differs: without
// deferring, the popup is still open during the post, so true is recorded; with it, the popup has
// closed and false is recorded.
TEST_F(DropDownMoreTest, AnAcceptingCloseUpPostsBeforeOrAfterThePopupCloses) {
  for (bool defers : {false, true}) {
    SCOPED_TRACE(defers ? "deferred to the close" : "at once");
    // In place, where a post reaches the host's event.
    TTestDropDownEdit* e = NewInplaceDropDown();
    SetItems(e, {"alpha", "beta"});
    e->Props()->SetImmediateDropDown(false);
    e->Props()->SetImmediatePost(true);
    e->Props()->defersPost = defers;
    TPostLog posts;
    posts.edit = e;
    e->OnPostEditValue = TNotifyEvent(&posts, &TPostLog::Posted);
    TkxCustomEditData* data = nullptr;
    e->Activate(data);
    Enter(e);
    ASSERT_TRUE(Open(e));
    e->Lookup()->SetItemIndex(1);
    e->CloseUp(true);
    EXPECT_EQ(AnsiString("beta"), e->Text());
    ASSERT_EQ(1u, posts.openAtPost.size()) << "posted once";
    EXPECT_EQ(!defers, posts.openAtPost[0]);
    // Detached before the editor is freed, so that nothing it does on its way out reaches the log.
    e->OnPostEditValue = {};
    e->Free();
    data->Free();
  }
}

TEST_F(DropDownMoreTest, LeavingTheEditorClosesThePopupWithoutAccepting) {
  TTestDropDownEdit* e = NewDropDown();
  SetItems(e, {"alpha", "beta"});
  Enter(e);
  ASSERT_TRUE(Open(e));
  // Marks "beta" in the list without accepting it. The text must still be empty after the focus
  // leaves, so moving the highlight alone does not change the value.
  e->Lookup()->SetItemIndex(1);
  Enter(other);
  EXPECT_FALSE(e->HasPopupWindow());
  EXPECT_EQ(AnsiString(), e->Text());
}

TEST_F(DropDownMoreTest, AClickInTheTextAreaOpensAListThatAsksForIt) {
  auto* e = Create<TClickDropDownEdit>(form);
  e->SetParent(form);
  e->SetBounds(10, 10, 150, 24);
  e->HandleNeeded();
  SetItems(e, {"alpha"});
  Enter(e);
  const TRect client = e->EditViewInfo()->ClientRect;
  PostMouse(e, WM_LBUTTONDOWN, client.Left + 4, client.Top + 4, MK_LBUTTON);
  PostMouse(e, WM_LBUTTONUP, client.Left + 4, client.Top + 4);
  EXPECT_TRUE(PumpUntil([e] { return e->HasPopupWindow(); }, 30000));
  e->CloseUp(false);
  // The plain editor does not.
  TTestDropDownEdit* plain = NewDropDown(10, 60);
  Enter(plain);
  PostMouse(plain, WM_LBUTTONDOWN, client.Left + 4, client.Top + 4, MK_LBUTTON);
  PostMouse(plain, WM_LBUTTONUP, client.Left + 4, client.Top + 4);
  // There is no event to wait for when nothing should open, so the messages are pumped for a while
  // before the check.
  Pump(30);
  EXPECT_FALSE(plain->HasPopupWindow());
}

TEST_F(DropDownMoreTest, AFocusedFixedListLooksSelectedOnlyWithItsPopupClosed) {
  auto* e = Create<TClickDropDownEdit>(form);
  e->SetParent(form);
  e->SetBounds(10, 10, 150, 24);
  e->HandleNeeded();
  SetItems(e, {"alpha"});
  // Reads the look from the view info, which is brought up to date by ShortRefreshContainer. That
  // call therefore comes before each use.
  auto selected = [e] {
    return static_cast<TkxCustomTextEditViewInfo*>(e->EditViewInfo())->SelectedLook;
  };
  e->ShortRefreshContainer(false);
  EXPECT_FALSE(selected()) << "unfocused";
  Enter(e);
  e->ShortRefreshContainer(false);
  EXPECT_TRUE(selected());
  ASSERT_TRUE(Open(e));
  e->ShortRefreshContainer(false);
  EXPECT_FALSE(selected()) << "open";
  e->CloseUp(false);
}

TEST_F(DropDownMoreTest, ThePopupLookAndFeelFollowsTheEditorsButtons) {
  struct Case {
    TkxEditButtonStyle style;
    TkxLookAndFeelKind kind;
  } cases[] = {{bts3D, lfStandard},
               {btsFlat, lfFlat},
               {btsSimple, lfFlat},
               {btsHotFlat, lfFlat},
               {btsUltraFlat, lfUltraFlat}};
  TTestDropDownEdit* e = NewDropDown();
  // With the native style on, the system theme could decide the look in place of the button style.
  e->Style()->LookAndFeel()->SetNativeStyle(false);
  int changes = 0;
  struct Counter : TObject {
    int* n;
    void Changed(TkxLookAndFeel*, TkxLookAndFeelValues) { ++*n; }
  } counter;
  counter.n = &changes;
  e->PopupLookAndFeel()->OnChanged = TkxLookAndFeelChangedEvent(&counter, &Counter::Changed);
  // Brings the popup's look in line with the editor before counting starts, so that this first
  // adjustment is not counted.
  e->ShortRefreshContainer(false);
  changes = 0;
  TkxLookAndFeelKind last = e->PopupLookAndFeel()->Kind();
  int moves = 0;
  for (const Case& c : cases) {
    // Counts the steps in the table where the kind differs from the one before. Starting from
    // lfStandard this gives 2: to lfFlat and to lfUltraFlat. The three flat styles in a row share
    // one kind and add a single change.
    moves += c.kind != last;
    last = c.kind;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    e->Style()->SetButtonStyle(c.style);
    e->ShortRefreshContainer(false);
    EXPECT_EQ(c.kind, e->PopupLookAndFeel()->Kind());
  }
  EXPECT_EQ(moves, changes) << "announced only when the kind moved";
  // The editor outlives this test body, but the counter is a local, so the handler must be removed
  // before the counter goes away.
  e->PopupLookAndFeel()->OnChanged = {};
}

}  // namespace
