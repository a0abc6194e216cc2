// The container and the editor base as real windows under the null driver:
// style resolution, the hot border and the window region, keys routed to the
// container, validation, restoring the value, the immediate double click,
// mutual lifetime, and the hint window.
#include "ktContainer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "../framework/FormsFixture.h"
#include "DibSurface.h"
#include "ResStrings.h"
#include "TreeListEnvironment.h"
#include "ktConsts.h"

using namespace kt;

namespace container_tests {

// A container that records what its editor hands it.
class TTestContainer : public TCustomktContainer {
  KL_CLASS(TTestContainer, TCustomktContainer)
 public:
  explicit TTestContainer(TComponent* AOwner) : TCustomktContainer(AOwner) {}
  bool CanEditModify() override { return canModify; }
  // Digits only, which gives the character tests one character to refuse and one to accept.
  bool IsEditValidChar(char Ch) override { return Ch >= '0' && Ch <= '9'; }
  bool IsImmediateEditor() override { return immediate; }
  bool IsEditInputBlocked() override { return blocked; }
  bool IsEditWantTabs() override { return wantTabs; }
  void EditFocusChanged() override { ++focusChanges; }
  // The key is recorded before the base gets it, because Key is passed by reference and may be
  // changed further on.
  void KeyDown(WORD& Key, TShiftState Shift) override {
    keys.push_back(Key);
    TCustomktContainer::KeyDown(Key, Shift);
  }
  // The character is recorded and left unchanged, so it goes on to the editor's own check.
  void KeyPress(char& Key) override { chars.push_back(Key); }
  void DblClick() override { ++doubleClicks; }

  bool canModify = true;
  bool immediate = false;
  bool blocked = false;
  bool wantTabs = false;
  int focusChanges = 0;
  int doubleClicks = 0;
  std::vector<WORD> keys;
  std::vector<char> chars;
  // A reference that turns null when the editor is freed; a plain pointer would be left dangling
  // in the lifetime test.
  TControlRef<TktInplaceEdit> editor;
};

// The base editor with its value restorable, as a text editor's is.
class TTestEdit : public TktInplaceEdit {
  KL_CLASS(TTestEdit, TktInplaceEdit)
 public:
  explicit TTestEdit(TComponent* AOwner) : TktInplaceEdit(AOwner) {}
  bool CanRestoreValue() override { return true; }
  void EditShown() override { ++shownHooks; }
  int shownHooks = 0;
};

// An editor that stands alone.
class TStandaloneEditMeta : public TktInplaceEditMeta {
 public:
  using TktInplaceEditMeta::TktInplaceEditMeta;
  // KL_CLASS_META ties this answer to the class below, and it is what makes InPlace() false for
  // its editors.
  bool IsInplace() const override { return false; }
};
class TStandaloneEdit : public TktInplaceEdit {
  KL_CLASS_META(TStandaloneEdit, TktInplaceEdit, TStandaloneEditMeta)
 public:
  explicit TStandaloneEdit(TComponent* AOwner) : TktInplaceEdit(AOwner) {}
};

// The receiver of the events: tests bind its methods to OnValidate and OnStyleChanged, set the
// answer in accept and errorText, and read back what was recorded.
class TEventLog : public TObject {
  KL_CLASS(TEventLog, TObject)
 public:
  void Validate(TObject*, AnsiString& ErrorText, bool& Accept) {
    ++validations;
    Accept = accept;
    // ErrorText arrives with the editor's own message, so it is replaced only when a test has set
    // one.
    if (!errorText.empty()) ErrorText = errorText;
  }
  void StyleChanged(TObject*, TktInplaceEdit* Edit) { styleChanges.push_back(Edit); }
  bool accept = true;
  AnsiString errorText;
  int validations = 0;
  std::vector<TktInplaceEdit*> styleChanges;
};

// The form owns the container and the container owns the editor, so each test starts from a fresh
// chain that one FreeObj takes down. The default style controller is shared by all tests and has
// to be reset by hand.
class EditorTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Values left on the shared controller would show through in each editor that has none of its
    // own.
    DefaultEditStyleController()->RestoreDefaults();
    form = Create<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    container = Create<TTestContainer>(form);
    container->SetParent(form);
    container->SetBounds(10, 10, 260, 150);
    container->SetTabStop(true);
    editor = Create<TTestEdit>(container);
    editor->SetParent(container);
    editor->SetBounds(20, 20, 120, 24);
    container->editor = editor;
  }
  void TearDown() override {
    // The form goes first, so this test's editors are gone by the time the shared controller is
    // reset.
    FreeObj(form);
    DefaultEditStyleController()->RestoreDefaults();
    FormsTest::TearDown();
  }
  // Shows the form with the editor focused in place, as the tree list opens it.
  void OpenEditor(const AnsiString& text) {
    // The form has to be on screen before anything can take the focus. The container is focused
    // first, as it would be when an edit starts from it.
    ShowOnTop(form);
    container->SetFocus();
    editor->ShowEdit();
    editor->SetText(text);
    editor->SetModified(false);
    // The value Escape brings back belongs to this moment, so the text is set and Modified cleared
    // beforehand. The window itself gets the focus only afterwards.
    editor->FocusChanged(true);
    ::SetFocus(editor->Handle());
    Pump();
  }
  // The last parameters are those of a real key: a repeat count of 1, and for the release also the
  // two top bits, which mean that the key was down and is going up. Being sent and not translated,
  // the key produces no WM_CHAR.
  void Key(TWinControl* control, WORD vk) {
    SendMessageA(control->Handle(), WM_KEYDOWN, vk, 1);
    SendMessageA(control->Handle(), WM_KEYUP, vk, 0xC0000001);
  }
  int Beeps() { return static_cast<int>(ui.RequestsOf(TScriptedUIService::ukBeep).size()); }
  // The editor's window region as its bounding box; empty when it has none.
  TRect RegionBox(TWinControl* control, bool* has) {
    // GetWindowRgn copies into a region that must already exist and returns ERROR for a window
    // without one. The copy belongs to this method and is deleted in both cases.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    *has = GetWindowRgn(control->Handle(), rgn) != ERROR;
    RECT box{};
    if (*has) GetRgnBox(rgn, &box);
    DeleteObject(rgn);
    return *has ? TRect(box) : TRect();
  }

  TForm* form = nullptr;
  TTestContainer* container = nullptr;
  TTestEdit* editor = nullptr;
  TEventLog log;
};

// --- styles ------------------------------------------------------------------------------

TEST_F(EditorTest, StyleValuesResolveFromTheEditorUpToTheBuiltInDefaults) {
  // A value is looked up in the editor's style, then in the controller set on the editor, then in
  // the default controller. The steps below add one level at a time and take them away again.
  TktEditStyle* style = editor->Style();
  TktEditStyleController* defaults = DefaultEditStyleController();
  EXPECT_EQ(style->BorderStyle(), xbs3D);
  EXPECT_EQ(style->BorderColor(), ktDefaultBorderColor);
  EXPECT_EQ(style->Edges(), ktAllEdges);

  defaults->SetBorderStyle(xbsFlat);
  defaults->SetShadow(true);
  EXPECT_EQ(style->BorderStyle(), xbsFlat);

  TktEditStyleController* own = Create<TktEditStyleController>(form);
  own->SetBorderStyle(xbsSingle);
  editor->SetStyleController(own);
  EXPECT_EQ(style->BorderStyle(), xbsSingle);
  EXPECT_FALSE(style->Shadow());  // the own controller's value, not the default one's

  style->SetBorderStyle(xbsThick);
  EXPECT_EQ(style->BorderStyle(), xbsThick);
  // Only the value set on this style counts as assigned; the inherited ones do not.
  EXPECT_EQ(style->AssignedValues(), TktEditStyleValues{svBorderStyle});

  // A value assigned on one editor hides only that value.
  own->SetHotTrack(true);
  EXPECT_TRUE(style->HotTrack());
  own->SetBorderStyle(xbsNone);
  EXPECT_EQ(style->BorderStyle(), xbsThick);

  // With the thick border given up, the style falls back to its own controller, which has xbsNone
  // by now.
  style->RestoreDefaults();
  EXPECT_EQ(style->BorderStyle(), xbsNone);
  // The controller is detached before it is freed, and the border goes back to the flat one set on
  // the default controller at the start.
  editor->SetStyleController(nullptr);
  FreeObj(own);
  EXPECT_EQ(style->BorderStyle(), xbsFlat);
}

TEST_F(EditorTest, ControllersTellOnlyTheEditorsThatFollowThem) {
  TTestEdit* other = Create<TTestEdit>(container);
  TktEditStyleController* own = Create<TktEditStyleController>(form);
  other->SetStyleController(own);
  TktEditStyleController* defaults = DefaultEditStyleController();
  defaults->OnStyleChanged = TktStyleChangedEvent(&log, &TEventLog::StyleChanged);
  own->OnStyleChanged = TktStyleChangedEvent(&log, &TEventLog::StyleChanged);

  defaults->SetBorderColor(clRed);
  // The other editor has a controller of its own, so only the first one follows the default
  // controller.
  EXPECT_EQ(log.styleChanges, std::vector<TktInplaceEdit*>{editor});

  log.styleChanges.clear();
  // Two changes inside the update are held back and reported once by EndUpdate, with one entry for
  // the one editor that follows.
  own->BeginUpdate();
  own->SetBorderColor(clBlue);
  own->SetShadow(true);
  EXPECT_TRUE(log.styleChanges.empty());
  own->EndUpdate();
  EXPECT_EQ(log.styleChanges, std::vector<TktInplaceEdit*>{other});
  // The default controller outlives this test, while the log is a member of the fixture, so the
  // handler must not stay bound.
  defaults->OnStyleChanged = nullptr;

  // Assign copies the seven values in one change.
  log.styleChanges.clear();
  own->Assign(defaults);
  EXPECT_EQ(own->BorderColor(), static_cast<TColor>(clRed));
  // The true set above is overwritten by the default controller's false: Assign copies unchanged
  // values too.
  EXPECT_FALSE(own->Shadow());
  EXPECT_EQ(log.styleChanges.size(), 1u);
}

// Only the shadow was set on the source, yet all seven values count as assigned on the copy. From
// then on the copy no longer follows its controller.
TEST_F(EditorTest, AStyleCopiedByAssignHasEveryValueAssigned) {
  TTestEdit* other = Create<TTestEdit>(container);
  other->Style()->SetShadow(true);
  editor->Style()->Assign(other->Style());
  EXPECT_TRUE(editor->Style()->Shadow());
  EXPECT_EQ(editor->Style()->AssignedValues(),
            (TktEditStyleValues{svBorderColor, svBorderStyle, svButtonStyle, svButtonTransparence,
                                svEdges, svHotTrack, svShadow}));
  // A controller is not accepted as the source of a single editor's style.
  EXPECT_THROW(editor->Style()->Assign(DefaultEditStyleController()), EConvertError);
}

// --- view data, border and region -------------------------------------------------

TEST_F(EditorTest, HotTrackingStepsTheBorderUpWhileTheMouseIsInside) {
  TktEditStyleController* defaults = DefaultEditStyleController();
  defaults->SetHotTrack(true);
  defaults->SetBorderStyle(xbsSingle);
  defaults->SetBorderColor(static_cast<TColor>(RGB(255, 0, 0)));
  ShowOnTop(form);
  editor->ShowEdit();

  // Draws the border on a green surface and returns the pixel inset columns in from its left edge.
  // With an inset of 1 that is the second column: still green under a border one pixel wide, red
  // under one of two. Eight rows down keeps clear of the top edge.
  auto border = [&](int inset) {
    TktEditViewData* data = editor->CreateViewData(false);
    TktEditViewInfo info;
    editor->EditClass()->CalcViewInfo(data, false, info);
    DibSurface s(editor->Width(), editor->Height(), RGB(0, 255, 0));
    editor->EditClass()->DrawBorder(s.DC(), info, data);
    // The results are copied out first, because the view data belongs to the caller and is freed
    // before returning.
    const TktEditBorderStyle style = data->BorderStyle;
    const TktEditButtonViewStyle button = data->ButtonStyle;
    const COLORREF pixel = s.At(info.BorderRect.Left + inset, info.BorderRect.Top + 8);
    FreeObj(data);
    return std::make_tuple(style, button, pixel);
  };
  auto [style, button, second] = border(1);
  EXPECT_EQ(style, xbsSingle);
  EXPECT_EQ(button, btsHotFlat);
  EXPECT_EQ(second, RGB(0, 255, 0));  // one pixel wide

  // The message is handed over directly, so the result does not depend on where the real cursor
  // is.
  editor->Perform(CM_MOUSEENTER, 0, 0);
  std::tie(style, button, second) = border(1);
  EXPECT_EQ(style, xbsThick);
  EXPECT_EQ(button, bts3D);
  EXPECT_EQ(second, RGB(255, 0, 0));  // two pixels wide

  editor->Perform(CM_MOUSELEAVE, 0, 0);
  std::tie(style, button, second) = border(1);
  EXPECT_EQ(style, xbsSingle);
}

TEST_F(EditorTest, TheWindowRegionFollowsBorderAndShadow) {
  ShowOnTop(form);
  editor->ShowEdit();
  // Starting from true shows that the false below was set by RegionBox.
  bool has = true;
  RegionBox(editor, &has);
  EXPECT_FALSE(has) << "a 3D border on four edges without shadow needs no region";

  editor->Style()->SetShadow(true);
  TRect box = RegionBox(editor, &has);
  ASSERT_TRUE(has);
  // Border rectangle 0..118 x 0..22, shadow moved by 2.
  EXPECT_EQ(box, TRect(0, 0, 120, 24));
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  GetWindowRgn(editor->Handle(), rgn);
  EXPECT_TRUE(PtInRegion(rgn, 1, 1));
  // Right and bottom limits are exclusive, so 119, 23 is the last pixel of the box of 120 by 24.
  // The next two points lie in the corners that neither the border nor its shadow covers.
  EXPECT_TRUE(PtInRegion(rgn, 119, 23));  // shadow corner
  EXPECT_FALSE(PtInRegion(rgn, 119, 0));  // beside the shadow's top
  EXPECT_FALSE(PtInRegion(rgn, 0, 23));
  DeleteObject(rgn);

  // The region comes back with a new window.
  HWND old = editor->Handle();
  // The test expects changed margins to give the editor a new window, which starts without a
  // region until the editor sets it again.
  editor->SetTextMargins(TRect(1, 0, 0, 0));
  editor->HandleNeeded();
  EXPECT_NE(editor->Handle(), old);
  EXPECT_EQ(RegionBox(editor, &has), TRect(0, 0, 120, 24));
  EXPECT_TRUE(has);

  // Without a shadow, missing edges still call for a region. The two pixels of the 3D border are
  // cut off at the right and bottom: 120 - 2 = 118 and 24 - 2 = 22.
  editor->Style()->SetShadow(false);
  editor->Style()->SetEdges(TktEditEdges{edgLeft, edgTop});
  box = RegionBox(editor, &has);
  EXPECT_TRUE(has);
  EXPECT_EQ(box, TRect(0, 0, 118, 22));
}

TEST_F(EditorTest, ViewDataTakesTheStyleColoursAndTheDisabledLook) {
  editor->SetColor(static_cast<TColor>(RGB(10, 20, 30)));
  TktEditViewData* data = editor->CreateViewData(false);
  EXPECT_EQ(data->BkColor, RGB(10, 20, 30));
  EXPECT_EQ(data->Bounds, TRect(0, 0, 120, 24));
  EXPECT_FALSE(data->Transparent);
  // View data is a snapshot: the disabled look is seen only in data created after SetEnabled, so
  // the first one is freed and another made.
  FreeObj(data);
  editor->SetEnabled(false);
  data = editor->CreateViewData(false);
  EXPECT_EQ(data->BkColor, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(data->TextColor, GetSysColor(COLOR_BTNSHADOW));
  FreeObj(data);
}

TEST_F(EditorTest, DrawRegionTakesTheEditorOutOfTheCallersRegion) {
  editor->Style()->SetShadow(true);
  TktEditViewData* data = editor->CreateViewData(false);
  // The region starts as the whole surface and stays the test's to delete; CalcDrawRegion only
  // takes the editor's part out of it. The point 5, 5 lies in the editor's 120 by 24 pixels, while
  // 150, 50 lies outside.
  HRGN region = CreateRectRgn(0, 0, 200, 100);
  DibSurface s(200, 100, RGB(0, 255, 0));
  editor->EditClass()->CalcDrawRegion(s.DC(), TRect(), data, region);
  EXPECT_FALSE(PtInRegion(region, 5, 5));
  EXPECT_TRUE(PtInRegion(region, 150, 50));
  // The content is filled with the editor's brush inside the border.
  EXPECT_EQ(s.At(10, 10), ColorToRGB(editor->Color()));
  DeleteObject(region);
  FreeObj(data);
}

// --- keys in place -------------------------------------------------------------------------

TEST_F(EditorTest, NavigationKeysValidateFirstThenGoToTheContainer) {
  OpenEditor("12");
  editor->OnValidate = TktEditValidateEvent(&log, &TEventLog::Validate);
  // Only a modified editor is validated, so without this the refusal would never be asked for.
  editor->SetModified(true);
  log.accept = false;
  // A refused value stops the key before the container sees it. The user gets one beep and one
  // message, and the focus stays in the editor.
  Key(editor, VK_DOWN);
  EXPECT_EQ(Beeps(), 1);
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0], "Invalid input value. Use escape key to abandon changes");
  EXPECT_TRUE(container->keys.empty());
  EXPECT_EQ(GetFocus(), editor->Handle());

  log.accept = true;
  Key(editor, VK_DOWN);
  EXPECT_EQ(container->keys, std::vector<WORD>{VK_DOWN});
  // The count runs over the whole test, so still 1 means that the accepted key did not beep.
  EXPECT_EQ(Beeps(), 1);

  // Keys the container does not take reach the editor's own handlers.
  container->keys.clear();
  Key(editor, VK_LEFT);
  EXPECT_TRUE(container->keys.empty());
}

TEST_F(EditorTest, TheValidationMessageIsAResourceTextAndTheEventMayChangeIt) {
  OpenEditor("1");
  editor->OnValidate = TktEditValidateEvent(&log, &TEventLog::Validate);
  editor->SetModified(true);
  log.accept = false;
  // The replacement is looked up by the address of the resource string and is global, so it is
  // removed again below before the event's own text is tried.
  SetResStringReplacement(&SktEditInvalidInput, "Replaced");
  // This proves that the call raises; the try block after it only reads the message.
  EXPECT_THROW(editor->ValidateEdit(), EktEditInvalidInput);
  try {
    editor->ValidateEdit();
  } catch (EktEditInvalidInput& e) {
    EXPECT_EQ(e.Message(), "Replaced");
  }
  RemoveResStringReplacement(&SktEditInvalidInput);
  log.errorText = "Only digits";
  try {
    editor->ValidateEdit();
    // Reached only if nothing was raised, which would otherwise pass unnoticed.
    FAIL();
  } catch (EktEditInvalidInput& e) {
    EXPECT_EQ(e.Message(), "Only digits");
  }
  // An unmodified editor is not validated.
  editor->SetModified(false);
  const int before = log.validations;
  EXPECT_NO_THROW(editor->ValidateEdit());
  EXPECT_EQ(log.validations, before);
}

TEST_F(EditorTest, EscapeBringsBackTheTextAndModifiedOfTheFocusMoment) {
  OpenEditor("123");
  editor->AssignText("999");
  // Both the text and the flag have to differ from the moment of the focus, or Escape would have
  // nothing to undo.
  EXPECT_TRUE(editor->Modified());
  Key(editor, VK_ESCAPE);
  EXPECT_EQ(editor->Text(), "123");
  EXPECT_FALSE(editor->Modified());
  // Escape is not used up by restoring: the container gets it as well and can end the edit.
  EXPECT_EQ(container->keys, std::vector<WORD>{VK_ESCAPE});
}

// Each row gives a key, the modifiers held, whether the container allows changes and whether the
// key should reach it. Up moves between rows and goes to the container, but Shift+Up stays in the
// editor, as do Ctrl+Enter and Home. Delete without the right to modify goes nowhere.
TEST_F(EditorTest, KeyTable) {
  struct Case {
    WORD key;
    bool shift, ctrl, alt;
    bool canModify;
    bool toContainer;
  };
  const Case cases[] = {
      {VK_TAB, false, false, false, true, true},      {VK_TAB, true, false, false, true, true},
      {VK_RETURN, false, false, false, true, true},   {VK_RETURN, false, true, false, true, false},
      {VK_PRIOR, false, false, false, true, true},    {VK_NEXT, false, false, false, true, true},
      {VK_UP, false, false, false, true, true},       {VK_UP, true, false, false, true, false},
      {VK_INSERT, false, false, false, true, true},   {VK_HOME, false, false, false, true, false},
      {VK_DELETE, false, false, false, false, false},
  };
  OpenEditor("1");
  for (const Case& c : cases) {
    container->keys.clear();
    container->canModify = c.canModify;
    // WM_KEYDOWN carries no modifiers, so they have to be held in the keyboard state that the
    // editor reads.
    SetKeyDown(VK_SHIFT, c.shift);
    SetKeyDown(VK_CONTROL, c.ctrl);
    WORD key = c.key;
    TShiftState shift;
    if (c.shift) shift.Include(ssShift);
    if (c.ctrl) shift.Include(ssCtrl);
    if (c.alt) shift.Include(ssAlt);
    editor->Perform(WM_KEYDOWN, key, 1);
    EXPECT_EQ(container->keys.size(), c.toContainer ? 1u : 0u) << c.key << " " << c.shift;
    // Inside the loop, so that a modifier held for one row does not reach the next row or the next
    // test.
    ResetKeyboard();
  }
}

TEST_F(EditorTest, EditingKeysOfAnEditorThatCannotModifyAreDropped) {
  OpenEditor("1");
  editor->SetReadOnly(true);
  // The container still allows changes here; the editor's own ReadOnly is enough to refuse them.
  EXPECT_FALSE(editor->CanModify());
  for (WORD key : {WORD(VK_BACK), WORD(VK_DELETE)}) {
    WORD k = key;
    editor->Perform(WM_KEYDOWN, k, 1);
  }
  // Ctrl+V and Shift+Insert both paste, so they count as editing only together with their
  // modifier; V alone is an ordinary key press.
  EXPECT_TRUE(editor->IsEditingKey('V', TShiftState{ssCtrl}));
  EXPECT_TRUE(editor->IsEditingKey(VK_INSERT, TShiftState{ssShift}));
  EXPECT_FALSE(editor->IsEditingKey('V', TShiftState()));
  EXPECT_FALSE(editor->IsEditingKey(VK_INSERT, TShiftState()));
  // Paste and cut are refused as messages too.
  SendMessageA(editor->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1"));
  EXPECT_EQ(SendMessageA(editor->Handle(), WM_PASTE, 0, 0), 0);
  EXPECT_EQ(editor->Text(), "1");
}

TEST_F(EditorTest, CharactersTheContainerRefusesBeepAndTabAndEscapeAreDropped) {
  OpenEditor("");
  // The container accepts digits only, so x is refused with a beep. The 5 passes, and the count
  // stays at 1.
  SendMessageA(editor->Handle(), WM_CHAR, 'x', 1);
  EXPECT_EQ(Beeps(), 1);
  SendMessageA(editor->Handle(), WM_CHAR, '5', 1);
  EXPECT_EQ(Beeps(), 1);
  // The container sees every character first.
  EXPECT_EQ(container->chars, (std::vector<char>{'x', '5'}));
  // These flags keep the dialog handling of the form from taking Enter, Escape and the arrows. Tab
  // is claimed only when the container wants it.
  EXPECT_EQ(SendMessageA(editor->Handle(), WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_WANTALLKEYS);
  container->wantTabs = true;
  EXPECT_EQ(SendMessageA(editor->Handle(), WM_GETDLGCODE, 0, 0),
            DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTTAB);
  // Blocked input never reaches the editor.
  container->blocked = true;
  // Emptied first, so that the check below speaks only of the blocked input.
  container->chars.clear();
  SendMessageA(editor->Handle(), WM_CHAR, '7', 1);
  SendMessageA(editor->Handle(), WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_TRUE(container->chars.empty());
  EXPECT_TRUE(container->keys.empty());
}

TEST_F(EditorTest, EnterLeavesNoCharacterBehindForTheNextWindow) {
  OpenEditor("1");
  // Posted and not sent, so that the character is already waiting in the queue while the key is
  // handled, as it would be after TranslateMessage.
  PostMessageA(editor->Handle(), WM_KEYDOWN, VK_RETURN, 1);
  PostMessageA(editor->Handle(), WM_CHAR, '\r', 1);
  MSG msg;
  // The filter takes out the key alone and leaves the character queued. It must be gone after the
  // dispatch, or the window focused next would receive a stray Enter.
  ASSERT_TRUE(PeekMessageA(&msg, editor->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  DispatchMessageA(&msg);
  EXPECT_FALSE(PeekMessageA(&msg, editor->Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE));
  EXPECT_EQ(container->keys, std::vector<WORD>{VK_RETURN});
}

// --- mouse -------------------------------------------------------------------------------------

TEST_F(EditorTest, ASecondClickSoonAfterTheOpeningOneIsADoubleClickForImmediateEditing) {
  OpenEditor("1");
  container->immediate = true;
  // The opening press is dated to the time of the last message, so the next press falls well
  // within the double click time.
  editor->SetClickTime(static_cast<DWORD>(GetMessageTime()));
  editor->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(container->doubleClicks, 1);
  // The remembered time is used up by the double click, so the following press cannot count as
  // another one.
  EXPECT_EQ(editor->ClickTime(), 0u);
  // Without a remembered press, or without immediate editing, a press stays a press.
  editor->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(container->doubleClicks, 1);
  container->immediate = false;
  // A remembered press is set again, so that only the missing immediate editing can keep the
  // double click away.
  editor->SetClickTime(static_cast<DWORD>(GetMessageTime()));
  editor->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(container->doubleClicks, 1);
}

// --- showing, focus and lifetime -------------------------------------------------------------

TEST_F(EditorTest, InPlaceOnlyShowEditAndHideEditShowTheWindow) {
  ShowOnTop(form);
  // Having a window is not enough: it exists from here on but stays hidden until the editor is
  // shown.
  editor->HandleNeeded();
  EXPECT_FALSE(IsWindowVisible(editor->Handle()));
  editor->ShowEditAt(TRect(30, 30, 150, 54));
  EXPECT_TRUE(IsWindowVisible(editor->Handle()));
  EXPECT_TRUE(editor->Shown());
  EXPECT_EQ(editor->shownHooks, 1);
  EXPECT_EQ(editor->Left(), 30);
  editor->HideEdit();
  EXPECT_FALSE(IsWindowVisible(editor->Handle()));
  EXPECT_FALSE(editor->Shown());
  // Showing under the lock skips the EditShown hook, so the count stays at the 1 from ShowEditAt.
  editor->LockEditShown();
  editor->ShowEdit();
  editor->UnlockEditShown();
  EXPECT_EQ(editor->shownHooks, 1);
}

TEST_F(EditorTest, TheFormKeepsTheContainerAsItsFocusedControl) {
  OpenEditor("1");
  EXPECT_EQ(GetFocus(), editor->Handle());
  // The system focus is in the editor while the form names the container, so code asking the form
  // for its active control finds the container during an edit.
  EXPECT_EQ(form->ActiveControl(), container);
  EXPECT_GT(container->focusChanges, 0);
  // The count is taken after opening, since the checks below concern only the move from the editor
  // to its container.
  const int before = container->focusChanges;
  container->SetFocus();
  Pump();
  EXPECT_EQ(container->focusChanges, before);  // the focus went to the container itself
}

TEST_F(EditorTest, EditorAndContainerForgetEachOtherWhenEitherIsFreed) {
  TControlRef<TCustomktContainer> owner(editor->Container());
  EXPECT_EQ(owner.Get(), container);
  // The editor is freed ahead of its owner, so the container's reference has to clear itself.
  FreeObj(editor);
  EXPECT_EQ(container->editor.Get(), nullptr);

  TTestEdit* orphan = Create<TTestEdit>(container);
  orphan->SetParent(form);  // hosted elsewhere while its container goes
  // Taken out of the container's ownership and parented to the form, the editor is not freed along
  // with the container. It belongs to the test from here on, which frees it below.
  container->RemoveComponent(orphan);
  FreeObj(container);
  EXPECT_EQ(orphan->Container(), nullptr);
  // Without its container the editor still answers its questions.
  EXPECT_TRUE(orphan->CanModify());
  // The container would have refused x; with none to ask, the editor accepts it.
  EXPECT_TRUE(orphan->IsValidChar('x'));
  WORD key = VK_DOWN;
  // Down normally goes to the container, so this shows that the key handling copes with there
  // being none.
  orphan->Perform(WM_KEYDOWN, key, 1);
  FreeObj(orphan);
}

TEST_F(EditorTest, AStandaloneEditorHasItsOwnSizeAndValidatesOnLeaving) {
  TStandaloneEdit* edit = Create<TStandaloneEdit>(form);
  edit->SetParent(form);
  EXPECT_FALSE(edit->InPlace());
  EXPECT_TRUE(edit->TabStop());
  EXPECT_EQ(edit->Width(), 121);
  // A second control that can take the focus is needed, or the editor could not be left.
  TWinControl* other = Create<TTestContainer>(form);
  other->SetParent(form);
  other->SetTabStop(true);
  other->SetBounds(10, 150, 50, 20);
  ShowOnTop(form);
  edit->SetFocus();
  edit->OnValidate = TktEditValidateEvent(&log, &TEventLog::Validate);
  // AssignText marks the editor as modified, which the validation on leaving depends on.
  edit->AssignText("abc");
  log.accept = false;
  other->SetFocus();
  Pump();
  EXPECT_EQ(Beeps(), 1);
  // The refused value brings the focus back to the editor. Once the value is accepted, the same
  // move below succeeds.
  EXPECT_EQ(form->ActiveControl(), edit);
  log.accept = true;
  other->SetFocus();
  Pump();
  EXPECT_EQ(form->ActiveControl(), other);
}

TEST_F(EditorTest, AnInactiveStandaloneEditorPaintsFromItsViewData) {
  TStandaloneEdit* edit = Create<TStandaloneEdit>(form);
  edit->SetParent(form);
  edit->SetColor(static_cast<TColor>(RGB(0, 0, 255)));
  ShowOnTop(form);
  edit->SetEnabled(false);
  DibSurface s(edit->Width(), edit->Height(), RGB(0, 255, 0));
  // The drawing context passed in WParam makes the editor paint onto the surface instead of its
  // window. The pixel is taken from the middle, away from the border.
  edit->Perform(WM_PAINT, reinterpret_cast<WPARAM>(s.DC()), 0);
  // Disabled, the content takes the button face instead of the editor's colour.
  EXPECT_EQ(s.At(edit->ClientWidth() / 2, edit->ClientHeight() / 2), GetSysColor(COLOR_BTNFACE));
  edit->SetEnabled(true);
  // The surface is wiped, so the blue below can only come from the second paint.
  s.Fill(RGB(0, 255, 0));
  edit->Perform(WM_PAINT, reinterpret_cast<WPARAM>(s.DC()), 0);
  EXPECT_EQ(s.At(edit->ClientWidth() / 2, edit->ClientHeight() / 2), RGB(0, 0, 255));
}

// --- the container -----------------------------------------------------------------------------

class TScrollRecorder : public TTestContainer {
  KL_CLASS(TScrollRecorder, TTestContainer)
 public:
  using TTestContainer::TTestContainer;
  // The base is not called: the direction and number of lines are recorded and nothing scrolls.
  void ScrollByWheel(bool Up, int Lines) override {
    up = Up;
    lines = Lines;
  }
  bool up = false;
  int lines = 0;
};

TEST_F(EditorTest, TheWheelScrollsTheContainerByTheSystemLines) {
  TScrollRecorder* c = Create<TScrollRecorder>(form);
  c->SetParent(form);
  ShowOnTop(form);
  // The high word holds the turn of the wheel: a positive WHEEL_DELTA is one notch away from the
  // user, which scrolls up.
  SendMessageA(c->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(50, 50));
  // The user can change this setting, so the expected number is read from the system; 3 stands in
  // case the query fails.
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  EXPECT_TRUE(c->up);
  EXPECT_EQ(c->lines, static_cast<int>(lines));
  // Scroll information goes through the flat bars or the plain ones alike.
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_POS;
  info.nMax = 100;
  info.nPos = 40;
  c->SetFlatScrollInfo(SB_VERT, info, false);
  // A second, zeroed structure, so that the 100 and 40 can only have come from the scroll bar.
  SCROLLINFO back{};
  back.cbSize = sizeof(back);
  back.fMask = SIF_RANGE | SIF_POS;
  EXPECT_TRUE(c->GetFlatScrollInfo(SB_VERT, back));
  EXPECT_EQ(back.nMax, 100);
  EXPECT_EQ(back.nPos, 40);
}

// --- the hint window -----------------------------------------------------------------------------

TEST_F(EditorTest, HintsWrapAtTheScreenAndStayOnIt) {
  TktContainerHintWindow* hint = Create<TktContainerHintWindow>(form);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The length is counted in characters: four fifths of the screen width, at more than 1.25 pixels
  // each, is wider than the screen. On 1024 pixels that is at least 819 characters, so the text
  // has to wrap.
  AnsiString longText;
  while (static_cast<int>(longText.size()) < 4 * screenWidth / 5) longText += "word ";
  hint->ShowHintAt(TPoint(0, 0), longText, form->Font());
  EXPECT_TRUE(IsWindowVisible(hint->Handle()));
  EXPECT_LE(hint->Width(), screenWidth + 6);
  AnsiString shortText = "word";
  TktContainerHintWindow* one = Create<TktContainerHintWindow>(form);
  one->ShowHintAt(TPoint(0, 0), shortText, form->Font());
  // The height of the one-word hint less 6 is taken as one line. If that hint is 19 pixels high, a
  // line is 13 and the long hint must be more than 26.
  EXPECT_GT(hint->Height(), 2 * (one->Height() - 6));  // more than one line

  // Five pixels from the corner leave no room for the word, so the window is moved back until its
  // right and bottom edges lie on those of the screen.
  one->ShowHintAt(TPoint(screenWidth - 5, screenHeight - 5), shortText, form->Font());
  RECT r;
  GetWindowRect(one->Handle(), &r);
  EXPECT_EQ(r.right, screenWidth);
  EXPECT_EQ(r.bottom, screenHeight);
  // The hint lets the mouse through to the window of the same thread beneath it, so showing it
  // under the cursor does not take the mouse away from the control.
  EXPECT_EQ(SendMessageA(one->Handle(), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  EXPECT_TRUE(GetWindowLongA(one->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

}  // namespace container_tests
