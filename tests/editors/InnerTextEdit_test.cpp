// The inner edit of a text editor: what of a key or message reaches the
// platform control (seen as the inner edit's own key events, which run just
// before the platform's handling) and what reaches the editor; its window
// styles and margins; the IME character count with the saved selection.
#include "TextEditFixture.h"

using namespace text_edit_fixture;

namespace {

// The tests feed messages to the inner edit and compare two logs: what passes its own key events,
// and what the editor around it sees. Watch connects the first log, and a test connects the second
// where it needs one.
class InnerTextEditTest : public TextEditTest {
 protected:
  // The editor is made through its class object, which answers a base type, hence the cast. It is
  // placed and given its window here, so a test can send messages to it at once.
  TStyledTextEdit* NewInplaceEdit() {
    auto* e = static_cast<TStyledTextEdit*>(TStyledTextEdit::StaticClass().CreateInplace(form));
    e->SetParent(form);
    e->SetBounds(10, 60, 150, 24);
    e->HandleNeeded();
    return e;
  }
  // Records the characters and keys that reach the platform control.
  void Watch(TkxCustomInnerTextEdit* AInner) {
    AInner->OnKeyPress = TKeyPressEvent(&platform, &TPlatformLog::Char);
    AInner->OnKeyDown = TKeyEvent(&platform, &TPlatformLog::Key);
  }
  // Watch may use this class before its declaration, because member function bodies are compiled
  // once the whole class is known. A test can also make a second log of this type for the editor's
  // side.
  class TPlatformLog : public TObject {
    KL_CLASS(TPlatformLog, TObject)
   public:
    void Char(TObject*, char& C) { chars.push_back(C); }
    void Key(TObject*, WORD& K, TShiftState) { keys.push_back(K); }
    std::vector<char> chars;
    std::vector<WORD> keys;
  } platform;
};

TEST_F(InnerTextEditTest, CharactersThatReachThePlatformControlAndTheEditor) {
  struct Case {
    const char* name;
    bool inplace;
    bool beepOnEnter;
    char ch;
    // A Tab is not kept from the editor: its key press runs, but with the character 0. The log
    // then holds one entry of value 0, not none.
    char editorGets;  // what the editor's key press sees
    bool platformGets;
  };
  // Enter and Escape reach the editor in every row that has them. What changes is the platform's
  // share: in place both stop before it, and a free-standing editor stops Enter when BeepOnEnter
  // is off.
  const Case cases[] = {
      {"a letter", false, true, 'a', 'a', true},
      {"Tab", false, true, '\t', 0, false},
      {"Tab in place", true, true, '\t', 0, false},
      {"Enter", false, true, '\r', '\r', true},
      {"Enter without BeepOnEnter", false, false, '\r', '\r', false},
      {"Escape", false, true, 27, 27, true},
      {"Enter in place", true, true, '\r', '\r', false},
      {"Escape in place", true, true, 27, 27, false},
  };
  int top = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The offset grows before it is used, so the first free-standing editor gets 40 and the next
    // 70. In-place rounds leave it as it is.
    TStyledTextEdit* edit = c.inplace ? NewInplaceEdit() : NewEdit(top += 30);
    edit->SetBeepOnEnter(c.beepOnEnter);
    Watch(edit->Inner());
    TPlatformLog editor;
    edit->OnKeyPress = TKeyPressEvent(&editor, &TPlatformLog::Char);
    platform.chars.clear();
    Char(edit->Inner(), c.ch);
    // The whole log is compared, so the key press must have run exactly once for the character.
    EXPECT_EQ(editor.chars, std::vector<char>{c.editorGets});
    EXPECT_EQ(!platform.chars.empty(), c.platformGets);
    // A key the platform does not get must be marked as handled, and one it gets must not be.
    EXPECT_EQ(edit->Inner()->KeyHandled(), !c.platformGets);
    EXPECT_EQ(edit->Text().find('\t'), AnsiString::npos);
    // The editor log is local to this round while the edit still holds a handler pointing at it,
    // so the edit has to go before the round ends.
    edit->Free();
  }
}

TEST_F(InnerTextEditTest, SwallowEnterEscapeEatsOneEnterOrEscape) {
  auto* edit = NewEdit();
  Watch(edit->Inner());
  // The setting works once: the first Escape is eaten and clears it, so the second one passes to
  // the platform.
  edit->SetSwallowEnterEscape(true);
  Char(edit->Inner(), 27);
  EXPECT_TRUE(platform.chars.empty());
  EXPECT_FALSE(edit->SwallowEnterEscape());
  Char(edit->Inner(), 27);
  EXPECT_EQ(platform.chars, std::vector<char>{27});
}

TEST_F(InnerTextEditTest, DialogCodes) {
  auto* edit = NewEdit();
  auto* inplace = NewInplaceEdit();
  // Ctrl is set only around the query and put back up afterwards, so one query cannot colour the
  // next one.
  auto code = [](TWinControl* AInner, bool ctrl) {
    SetKeyDown(VK_CONTROL, ctrl);
    const LRESULT r = SendMessageA(AInner->Handle(), WM_GETDLGCODE, 0, 0);
    SetKeyDown(VK_CONTROL, false);
    return r;
  };
  const LRESULT plain = code(edit->Inner(), false);
  EXPECT_TRUE(plain & DLGC_WANTCHARS);
  EXPECT_TRUE(plain & DLGC_WANTTAB);
  EXPECT_FALSE(plain & DLGC_WANTALLKEYS);
  const LRESULT withCtrl = code(edit->Inner(), true);
  EXPECT_TRUE(withCtrl & DLGC_WANTCHARS);
  // With Ctrl down the edit gives up its claim on Tab but still wants characters.
  EXPECT_FALSE(withCtrl & DLGC_WANTTAB);
  EXPECT_TRUE(code(inplace->Inner(), false) & DLGC_WANTALLKEYS);
}

TEST_F(InnerTextEditTest, KeysThatMoveNothingReachTheHost) {
  // The text has caret places 0 to 3, so Left at 0 and Right at 3 have nowhere to go and are
  // passed on. Left or Home from 2 is used up by the edit itself. Up is passed on even from inside
  // the text.
  auto* edit = NewEdit();
  edit->OnAfterKeyDown = TKeyEvent(&log, &TTextEventLog::AfterKeyDown);
  edit->SetText("abc");
  Enter(edit);
  struct Case {
    const char* name;
    int caret;
    WORD key;
    bool reachesHost;
  };
  const Case cases[] = {
      {"Left at the start", 0, VK_LEFT, true},
      {"Left inside", 2, VK_LEFT, false},
      {"Right at the end", 3, VK_RIGHT, true},
      {"Home inside", 2, VK_HOME, false},
      {"Up", 1, VK_UP, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is emptied before each key, since the same edit serves all rows and earlier keys
    // would spoil the comparison.
    log.afterKeyDown.clear();
    edit->SetSelStart(c.caret);
    Key(edit->Inner(), c.key);
    EXPECT_EQ(log.afterKeyDown == std::vector<WORD>{c.key}, c.reachesHost);
  }
}

TEST_F(InnerTextEditTest, WindowStylesAndMargins) {
  auto* edit = NewEdit();
  HWND wnd = edit->Inner()->Handle();
  const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
  EXPECT_EQ(style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME), 0);
  EXPECT_TRUE(style & ES_AUTOHSCROLL);
  EXPECT_EQ(GetWindowLongPtrA(wnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  const LRESULT margins = SendMessageA(wnd, EM_GETMARGINS, 0, 0);
  // EM_GETMARGINS packs both margins in one value: the low word is the left one, here 0, and the
  // high word the right one, here 1 pixel.
  EXPECT_EQ(LOWORD(margins), 0);
  EXPECT_EQ(HIWORD(margins), 1);
  EXPECT_FALSE(edit->Inner()->TabStop());
  // Right-aligned text is edited left-aligned while the properties say so.
  edit->Props()->Alignment()->SetHorz(taRightJustify);
  EXPECT_EQ(GetWindowLongPtrA(edit->Inner()->Handle(), GWL_STYLE) & ES_RIGHT, 0);
  EXPECT_EQ(edit->InnerTextEdit()->GetAlignment(), taLeftJustify);
  // The margins survive a new window (an alignment change makes one).
  edit->Props()->SetUseLeftAlignmentOnEditing(false);
  EXPECT_NE(edit->Inner()->Handle(), nullptr);
  // The handle is read again, because the one taken before belongs to the window that was
  // replaced.
  wnd = edit->Inner()->Handle();
  EXPECT_TRUE(GetWindowLongPtrA(wnd, GWL_STYLE) & ES_RIGHT);
  EXPECT_EQ(HIWORD(SendMessageA(wnd, EM_GETMARGINS, 0, 0)), 1);
}

// The character has two bytes, 0x82 and 0xA0, and arrives as two WM_CHAR messages. The count
// starts at 2 and falls by one with each, and until it is 0 the interface answers the selection
// saved before, start 1 and length 2.
TEST_F(InnerTextEditTest, AnImeCharacterKeepsTheSavedSelectionUntilItsCharactersArrived) {
  auto* edit = NewEdit();
  edit->SetText("abcd");
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  IkxInnerTextEdit* inner = edit->InnerTextEdit();
  HWND wnd = edit->Inner()->Handle();
  SendMessageA(wnd, WM_IME_CHAR, 0x82A0, 1);
  EXPECT_EQ(edit->Inner()->ImeCharCount(), 2);
  // The low byte of the message is kept as the last character until the first WM_CHAR has been
  // handled.
  EXPECT_EQ(inner->GetImeLastChar(), static_cast<char>(0xA0));
  // The control's own selection moves; the interface still answers the saved one.
  SendMessageA(wnd, EM_SETSEL, 0, 0);
  EXPECT_EQ(inner->GetSelStart(), 1);
  EXPECT_EQ(inner->GetSelLength(), 2);
  // Takes a single WM_CHAR of this window from the queue and leaves other messages there, so the
  // count can be checked between the two bytes. It answers false when none is waiting.
  auto nextChar = [wnd]() {
    MSG msg;
    if (!PeekMessageA(&msg, wnd, WM_CHAR, WM_CHAR, PM_REMOVE)) return false;
    DispatchMessageA(&msg);
    return true;
  };
  ASSERT_TRUE(nextChar());
  EXPECT_EQ(edit->Inner()->ImeCharCount(), 1);
  EXPECT_EQ(inner->GetImeLastChar(), '\0');
  EXPECT_EQ(inner->GetSelStart(), 1);
  ASSERT_TRUE(nextChar());
  EXPECT_EQ(edit->Inner()->ImeCharCount(), 0);
  // With the count at 0 the saved selection is dropped, and the interface agrees with the control
  // again.
  EXPECT_EQ(inner->GetSelStart(), Selection(edit->Inner()).first);
  // A third character in the queue would mean that a byte was delivered twice.
  EXPECT_FALSE(nextChar());
}

TEST_F(InnerTextEditTest, EchoModeSetsThePasswordCharacter) {
  auto* edit = NewEdit();
  IkxInnerTextEdit* inner = edit->InnerTextEdit();
  HWND wnd = edit->Inner()->Handle();
  edit->Props()->SetEchoMode(eemPassword);
  EXPECT_EQ(inner->GetEchoMode(), eemPassword);
  // The handle was taken before the change, so the password character has to be set on the
  // existing window.
  EXPECT_EQ(SendMessageA(wnd, EM_GETPASSWORDCHAR, 0, 0), '*');
  edit->Props()->SetEchoMode(eemNormal);
  EXPECT_EQ(SendMessageA(wnd, EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(InnerTextEditTest, LockedBoundsStay) {
  auto* edit = NewEdit();
  IkxInnerTextEdit* inner = edit->InnerTextEdit();
  const TRect before = edit->Inner()->BoundsRect();
  // While the lock is held, SetBounds leaves the control where it is.
  inner->LockBounds(true);
  edit->Inner()->SetBounds(0, 0, 20, 10);
  EXPECT_EQ(edit->Inner()->BoundsRect(), before);
  // One lock is followed by two unlocks. The second has nothing to undo, and the bounds set next
  // must still take effect.
  inner->LockBounds(false);
  inner->LockBounds(false);  // never below zero
  edit->Inner()->SetBounds(0, 0, 20, 10);
  EXPECT_EQ(edit->Inner()->BoundsRect(), TRect(0, 0, 20, 10));
}

}  // namespace

namespace {

// Keeps the position of each press as the editor reports it, and the key of each key up after the
// editor had its chance to change it.
class TMouseLog : public TObject {
  KL_CLASS(TMouseLog, TObject)
 public:
  void Down(TObject*, TMouseButton, TShiftState, int X, int Y) { downs.emplace_back(X, Y); }
  void KeyUp(TObject*, WORD& Key, TShiftState) { keyUps.push_back(Key); }
  std::vector<std::pair<int, int>> downs;
  std::vector<WORD> keyUps;
};

TEST_F(InnerTextEditTest, MessagesPassedOnToTheEditor) {
  auto* edit = NewEdit();
  TMouseLog mouse;
  edit->OnMouseDown = TMouseEvent(&mouse, &TMouseLog::Down);
  edit->OnKeyUp = TKeyEvent(&mouse, &TMouseLog::KeyUp);
  TkxCustomInnerTextEdit* inner = edit->Inner();
  HWND wnd = inner->Handle();
  // A press on the inner edit reaches the editor in the editor's coordinates.
  SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 4));
  SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 4));
  ASSERT_EQ(mouse.downs.size(), 1u);
  // The press at 5, 4 is shifted by the place of the inner edit within the editor; with the inner
  // edit at 2, 3 the editor would report 7, 7.
  EXPECT_EQ(mouse.downs[0], std::make_pair(5 + inner->Left(), 4 + inner->Top()));
  // The key up of Tab reaches the editor as no key.
  SendMessageA(wnd, WM_KEYUP, VK_TAB, KeyData(VK_TAB) | 0xC0000000);
  // An ordinary key passes unchanged, which shows that only Tab is blanked. The two top bits say
  // that the key was down and is now released, as WM_KEYUP carries them.
  SendMessageA(wnd, WM_KEYUP, 'A', KeyData('A') | 0xC0000000);
  EXPECT_EQ(mouse.keyUps, (std::vector<WORD>{0, 'A'}));
  // No background erase, no frame.
  EXPECT_EQ(SendMessageA(wnd, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(InnerTextEditTest, SafelySetFocusSelectsNothing) {
  auto* edit = NewEdit();
  edit->SetText("abcdef");
  edit->SetSelStart(2);
  IkxInnerTextEdit* inner = edit->InnerTextEdit();
  // Auto-select is on, so an empty selection after the focus call is due to the call and not to
  // the setting.
  inner->SetAutoSelect(true);
  inner->SafelySetFocus();
  Pump();
  EXPECT_TRUE(edit->Inner()->Focused());
  EXPECT_EQ(Selection(edit->Inner()), std::make_pair(2, 0));
  // The call must leave the setting as it found it.
  EXPECT_TRUE(inner->GetAutoSelect());
}

}  // namespace

namespace {

class TPopupProperties : public TStyledTextEditProperties {
  KL_CLASS(TPopupProperties, TStyledTextEditProperties)
 public:
  using TStyledTextEditProperties::TStyledTextEditProperties;
  bool IsPopupKey(WORD AKey, TShiftState) override { return AKey == VK_DOWN || AKey == VK_UP; }
};

// The list class is found in steps: the editor names its properties class, the properties name
// this data class, and this class names the list box. The cast of GetList in the test rests on
// that chain.
class TPopupListData : public TkxCustomTextEditLookupData {
  KL_CLASS(TPopupListData, TkxCustomTextEditLookupData)
 public:
  using TkxCustomTextEditLookupData::TkxCustomTextEditLookupData;
  TComponentClass GetListClass() override { return &TkxCustomEditListBox::StaticClass(); }
};

class TPopupPropertiesWithList : public TPopupProperties {
  KL_CLASS(TPopupPropertiesWithList, TPopupProperties)
 public:
  using TPopupProperties::TPopupProperties;
  TClass GetLookupDataClass() override { return &TPopupListData::StaticClass(); }
};

// A text editor with an open popup, as a drop-down editor has.
class TPopupTextEdit : public TStyledTextEdit {
  KL_CLASS(TPopupTextEdit, TStyledTextEdit)
 public:
  using TStyledTextEdit::TStyledTextEdit;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TPopupPropertiesWithList::StaticClass();
  }
  // The popup is only a flag here; no window is opened, so the test can switch between the two
  // states at will.
  bool HasPopupWindow() override { return popupOpen; }
  bool popupOpen = false;
};

TEST_F(InnerTextEditTest, PopupKeysGoToTheListWhileThePopupIsOpen) {
  auto* edit = NewEdit<TPopupTextEdit>();
  for (const char* item : {"Alpha", "Beta", "Gamma"}) edit->Props()->LookupItems()->Add(item);
  edit->OnAfterKeyDown = TKeyEvent(&log, &TTextEventLog::AfterKeyDown);
  // No drop-down creates the list in this test, so it is made by hand, and item 0 is chosen to
  // give Down a known start.
  edit->ILookupData()->CreateList(form);
  auto* list = static_cast<TkxCustomEditListBox*>(edit->ILookupData()->GetList());
  list->SetBounds(200, 10, 100, 80);
  list->SetItemIndex(0);
  HWND inner = edit->Inner()->Handle();
  edit->popupOpen = true;
  EXPECT_TRUE(SendMessageA(inner, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
  Key(edit->Inner(), VK_DOWN);
  // Down moves the list from item 0 to item 1, and the editor's own key event stays silent.
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_TRUE(log.afterKeyDown.empty());
  // Closed, the key is the editor's again.
  edit->popupOpen = false;
  Key(edit->Inner(), VK_DOWN);
  // The index is still 1: the second Down no longer reaches the list.
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(log.afterKeyDown, std::vector<WORD>{VK_DOWN});
}

}  // namespace
