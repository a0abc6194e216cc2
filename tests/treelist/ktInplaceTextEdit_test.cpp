// The text editor as a real rich-edit window in a hidden form: character
// case, restoring on Esc, the context menu's rules, selection access, select
// all on entering, the popup menu of a parent, and the painter without a
// window. The masked editor without a mask must pass the same table.
#include "ktInplaceTextEdit.h"

#include <gtest/gtest.h>

#include "DibSurface.h"
#include "InplaceEditFixture.h"
#include "ktInplaceMaskEdit.h"

using namespace kt;
using namespace inplace_edit_fixture;

namespace text_edit_tests {

// One row of the parameter table: the name becomes the suffix of the test's name, and make creates
// the editor under test.
struct EditorKind {
  const char* name;
  TEditFactory make;
};

const EditorKind kKinds[] = {
    {"TextEdit",
     [](TComponent* o) -> TktInplaceTextEdit* { return Create<TktInplaceTextEdit>(o); }},
    {"MaskEditWithoutMask",
     [](TComponent* o) -> TktInplaceTextEdit* { return Create<TktInplaceMaskEdit>(o); }},
};

// Runs each TEST_P once for every row of kKinds. The editor is held as a TktInplaceTextEdit, so
// the tests use only what both kinds share.
class TextEditTest : public InplaceEditTest, public ::testing::WithParamInterface<EditorKind> {
 protected:
  void SetUp() override {
    InplaceEditTest::SetUp();
    MakeForm(GetParam().make);
  }
};

TEST_P(TextEditTest, TheWindowIsAPlainTextRichEditOfTheControlsClass) {
  ASSERT_TRUE(RichEditLibraryLoaded());
  // Set before Handle() is first asked for here, so the character has to reach the window when it
  // is created.
  edit->SetPasswordChar('*');
  HWND wnd = edit->Handle();
  char name[64]{};
  GetClassNameA(wnd, name, sizeof name);
  EXPECT_STREQ(name, edit->ClassName().c_str());
  // The answer combines several mode bits, so only the plain-text bit is compared.
  EXPECT_EQ(SendMessageA(wnd, EM_GETTEXTMODE, 0, 0) & TM_PLAINTEXT, TM_PLAINTEXT);
  EXPECT_EQ(SendMessageA(wnd, EM_GETEVENTMASK, 0, 0), 0x80011);
  EXPECT_EQ(SendMessageA(wnd, EM_GETPASSWORDCHAR, 0, 0), '*');
  const LONG style = GetWindowLongA(wnd, GWL_STYLE);
  EXPECT_EQ(style & (ES_AUTOVSCROLL | ES_AUTOHSCROLL), ES_AUTOVSCROLL | ES_AUTOHSCROLL);
}

TEST_P(TextEditTest, UpperCaseAppliesToTypedAndAssignedTextKeepingModifiedAndSelection) {
  OpenEditor("");
  edit->SetCharCase(ecUpperCase);
  Type("a");
  EXPECT_EQ(edit->GetText(), "A");

  // Back to normal case first, so that "abcd" goes in unchanged and the next SetCharCase has to
  // convert text that is already there.
  edit->SetCharCase(ecNormal);
  edit->SetText("abcd");
  edit->SetModified(true);
  Select(1, 3);
  edit->SetCharCase(ecUpperCase);
  EXPECT_EQ(edit->GetText(), "ABCD");
  EXPECT_TRUE(edit->GetModified());
  EXPECT_EQ(Selection(), std::make_pair(1, 3));

  edit->SetModified(false);
  // An assigned value is converted as well, but it does not count as a user's edit: the modified
  // flag stays off and there is nothing to undo.
  edit->SetEditValue(Variant(AnsiString("abc")));
  EXPECT_EQ(edit->GetText(), "ABC");
  EXPECT_FALSE(edit->GetModified());
  EXPECT_FALSE(edit->CanUndo()) << "setting the value empties the undo buffer";
}

TEST_P(TextEditTest, EscRestoresTheTextOfTheMomentTheEditorGotTheFocus) {
  OpenEditor("start");
  // Records "start" as the text to restore. What is typed afterwards is dropped by Esc together
  // with the modified flag.
  edit->FocusChanged(true);
  edit->CaretToEnd();
  Type("xy");
  ASSERT_EQ(edit->GetText(), "startxy");
  ASSERT_TRUE(edit->GetModified());
  Key(VK_ESCAPE);
  EXPECT_EQ(edit->GetText(), "start");
  EXPECT_FALSE(edit->GetModified());
}

TEST_P(TextEditTest, ContextMenuItemsFollowSelectionPasswordAndEditability) {
  OpenEditor("secret");
  // Cut needs a selection, no password character and an editable text. Copy needs the first two,
  // and Delete a selection and an editable text. Select All is off once all six characters of
  // "secret" are selected, whether by 0..6 or by 0..-1, which also means everything.
  struct Case {
    char password;
    bool readOnly;
    int start, end;
    bool cut, copy, del, selectAll;
  } cases[] = {
      {0, false, 1, 3, true, true, true, true},    {'*', false, 1, 3, false, false, true, true},
      {0, false, 2, 2, false, false, false, true}, {0, true, 1, 3, false, true, false, true},
      {0, false, 0, 6, true, true, true, false},   {'*', false, 0, -1, false, false, true, false},
  };
  for (const Case& c : cases) {
    edit->SetPasswordChar(c.password);
    edit->SetReadOnly(c.readOnly);
    Select(c.start, c.end);
    // The enabled states are worked out here, so the call must follow the changes to password,
    // read-only and selection.
    edit->UpdateContextMenu();
    SCOPED_TRACE(::testing::Message() << "password " << int(c.password) << " readOnly "
                                      << c.readOnly << " sel " << c.start << ".." << c.end);
    EXPECT_EQ(edit->ContextMenuItem(tmcCut)->Enabled(), c.cut);
    EXPECT_EQ(edit->ContextMenuItem(tmcCopy)->Enabled(), c.copy);
    EXPECT_EQ(edit->ContextMenuItem(tmcDelete)->Enabled(), c.del);
    EXPECT_EQ(edit->ContextMenuItem(tmcSelectAll)->Enabled(), c.selectAll);
  }
  // The rows and captions, separators included.
  TMenuItem* items = edit->ContextMenu()->Items();
  std::vector<AnsiString> captions;
  for (int i = 0; i < items->Count(); ++i) captions.push_back(items->Items(i)->Caption());
  EXPECT_EQ(captions, (std::vector<AnsiString>{"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste",
                                               "&Delete", "-", "Select &All"}));
}

TEST_P(TextEditTest, UndoAndRedoFollowTheWindowAndTheMenuRunsTheCommands) {
  OpenEditor("ab");
  // Empties the undo buffer, so that Undo starts disabled and later has only the typed "c" to take
  // back.
  edit->ClearUndo();
  edit->UpdateContextMenu();
  EXPECT_FALSE(edit->ContextMenuItem(tmcUndo)->Enabled());
  edit->CaretToEnd();
  Type("c");
  edit->UpdateContextMenu();
  EXPECT_TRUE(edit->ContextMenuItem(tmcUndo)->Enabled());
  edit->ContextMenuItem(tmcUndo)->Click();
  EXPECT_EQ(edit->GetText(), "ab");
  edit->UpdateContextMenu();
  EXPECT_TRUE(edit->ContextMenuItem(tmcRedo)->Enabled());
  edit->ContextMenuItem(tmcRedo)->Click();
  EXPECT_EQ(edit->GetText(), "abc");
  edit->ContextMenuItem(tmcSelectAll)->Click();
  EXPECT_EQ(edit->GetSelLength(), 3);
  // Enabled states date from the last update, which was made before Select All. Delete needs a
  // fresh one to see the new selection.
  edit->UpdateContextMenu();
  edit->ContextMenuItem(tmcDelete)->Click();
  EXPECT_EQ(edit->GetText(), "");
}

TEST_P(TextEditTest, SelectionAccess) {
  OpenEditor("abcdefgh");
  edit->SetSelStart(2);
  edit->SetSelLength(3);
  EXPECT_EQ(Selection(), std::make_pair(2, 5));
  EXPECT_EQ(edit->GetSelStart(), 2);
  EXPECT_EQ(edit->GetSelLength(), 3);
  AnsiString text;
  edit->GetSelText(text);
  EXPECT_EQ(text, "cde");
  // Room for two characters and the terminating zero. Of the selected "cde" only "cd" fits, and
  // the result counts the characters without the zero.
  char buffer[3];
  EXPECT_EQ(edit->GetSelTextBuf(buffer, sizeof buffer), 2);
  EXPECT_STREQ(buffer, "cd");
  edit->CaretToEnd();
  EXPECT_EQ(Selection(), std::make_pair(8, 8));
}

TEST_P(TextEditTest, MaxLengthIsNeverNegativeAndLimitsTyping) {
  OpenEditor("");
  // A negative length is stored as 0.
  edit->SetMaxLength(-5);
  EXPECT_EQ(edit->MaxLength(), 0);
  // Besides setting the length, this turns on bit 2 of StoredValues.
  edit->SetStoredMaxLength(3);
  EXPECT_EQ(edit->MaxLength(), 3);
  EXPECT_EQ(edit->StoredValues() & 2, 2);
  // The first three keys reach the limit, and the other two change nothing.
  Type("12345");
  EXPECT_EQ(edit->GetText(), "123");
}

// Has the signature of GetAsyncKeyState and, like it, reports a held key in the high bit. Only the
// left mouse button reads as held.
SHORT WINAPI LeftButtonDown(int vk) { return vk == VK_LBUTTON ? SHORT(0x8000) : SHORT(0); }

TEST_P(TextEditTest, EnteringWithoutTheMouseSelectsAll) {
  OpenEditor("hello");
  // An empty selection inside the text, so that selecting all and leaving the caret alone give
  // different results.
  Select(1, 1);
  edit->Perform(CM_ENTER, 0, 0);
  EXPECT_EQ(Selection(), std::make_pair(0, 5)) << "entered by Tab";
  Select(1, 1);
  // With the left button held, entering counts as a click, and the caret stays where the click put
  // it.
  AsyncKeyStateFunction() = LeftButtonDown;
  edit->Perform(CM_ENTER, 0, 0);
  EXPECT_EQ(Selection(), std::make_pair(1, 1)) << "entered by a click";
}

TEST_P(TextEditTest, ARightClickInsideAControlWithAPopupMenuShowsThatMenu) {
  auto* menu = Create<TRecordingPopup>(form);
  // The menu belongs to the host and not to the editor, so the right click has to find it through
  // the parent.
  host->SetPopupMenu(menu);
  OpenEditor("text");
  SendMessageA(edit->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  SendMessageA(edit->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  // Handles the waiting messages before the check, so that a menu shown through a posted message
  // is counted too.
  Pump();
  EXPECT_EQ(menu->shown.size(), 1u);
  // The editor's own menu is made on demand, so a null here shows that it was not used.
  EXPECT_EQ(edit->ContextMenu(), nullptr) << "the editor's own menu was never made";
}

TEST_P(TextEditTest, WithoutAWindowTheTextIsPaintedCasedOrMasked) {
  edit->SetText("ab");
  edit->SetCharCase(ecUpperCase);
  edit->SetPasswordChar('#');
  // The caller owns the view data and frees it at the end of the test. The case and the password
  // character are copied from the editor into it.
  auto* data = static_cast<TktTextEditViewData*>(edit->CreateViewData(false));
  EXPECT_EQ(data->CharCase, ecUpperCase);
  EXPECT_EQ(data->PasswordChar, '#');
  data->IsEditClass = true;
  // Filled with green, so a pixel that is still green was not painted.
  DibSurface s(100, 30, RGB(0, 255, 0));
  // With the last argument true nothing is drawn at the centre. The call further down passes false
  // and paints the text itself.
  edit->EditClass()->DrawContent(s.DC(), TRect(0, 0, 100, 30), data, true);
  EXPECT_EQ(s.At(50, 15), RGB(0, 255, 0)) << "the window shows its own text";
  data->TextColor = RGB(255, 0, 0);
  data->BkColor = RGB(255, 255, 255);
  edit->EditClass()->DrawContent(s.DC(), TRect(0, 0, 100, 30), data, false);
  // Counts pixels of the exact text colour. One is enough, since the glyphs' shapes depend on the
  // font.
  int red = 0;
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 30; ++y)
      if (s.At(x, y) == RGB(255, 0, 0)) ++red;
  EXPECT_GT(red, 0);
  // In this mode the call fills in LineCount and LineHeight for the caller to read.
  data->MeasureOnly = true;
  edit->EditClass()->DrawContent(s.DC(), TRect(0, 0, 100, 30), data, false);
  EXPECT_EQ(data->LineCount, 1);
  EXPECT_GT(data->LineHeight, 0);
  FreeObj(data);
}

TEST_P(TextEditTest, TheOleCallbackRefusesDropsAndObjects) {
  IRichEditOleCallback* callback = edit;
  // Starts as a copy, so DROPEFFECT_NONE afterwards must have been written by the callback.
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(callback->GetDragDropEffect(TRUE, 0, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(callback->QueryInsertObject(nullptr, nullptr, 0), E_NOTIMPL);
  // Starts as a non-null value that is never dereferenced. The callback must set it to null even
  // though it returns an error.
  LPSTORAGE storage = reinterpret_cast<LPSTORAGE>(1);
  EXPECT_EQ(callback->GetNewStorage(&storage), E_NOTIMPL);
  EXPECT_EQ(storage, nullptr);
  void* obj = nullptr;
  ASSERT_EQ(callback->QueryInterface(IID_IUnknown, &obj), S_OK);
  EXPECT_EQ(edit->CallbackRefCount(), 1);
  // QueryInterface raised the count from 0 to 1, and this gives that reference back. The editor is
  // still used on the next line, so a count of 0 does not destroy it.
  callback->Release();
  EXPECT_EQ(edit->CallbackRefCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editors, TextEditTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return AnsiString(info.param.name); });

}  // namespace text_edit_tests

namespace text_edit_tests {

// Receives notify events and counts them. Changed has the parameter list a TNotifyEvent calls, so
// one counter serves both OnChange and OnSelectionChange.
class TChangeCounter : public TObject {
  KL_CLASS(TChangeCounter, TObject)
 public:
  void Changed(TObject*) { ++count; }
  int count = 0;
};

// Covers what is tested on the plain text editor alone: window styles, colours, margins and
// events.
class TextEditWindowTest : public InplaceEditTest {
 protected:
  void SetUp() override {
    InplaceEditTest::SetUp();
    MakeForm([](TComponent* o) -> TktInplaceTextEdit* { return Create<TktInplaceTextEdit>(o); });
  }
  // Asks for the handle on each call, because RecreateWnd replaces the window and an older handle
  // would be stale.
  LONG Style() { return GetWindowLongA(edit->Handle(), GWL_STYLE); }
  TChangeCounter changes;
};

TEST_F(TextEditWindowTest, PropertiesReachTheWindowStyle) {
  struct Case {
    const char* name;
    void (*set)(TktInplaceTextEdit*);
    LONG style;
  } cases[] = {
      {"read-only", [](TktInplaceTextEdit* e) { e->SetReadOnly(true); }, ES_READONLY},
      {"upper", [](TktInplaceTextEdit* e) { e->SetCharCase(ecUpperCase); }, ES_UPPERCASE},
      {"lower", [](TktInplaceTextEdit* e) { e->SetCharCase(ecLowerCase); }, ES_LOWERCASE},
      {"oem", [](TktInplaceTextEdit* e) { e->SetOEMConvert(true); }, ES_OEMCONVERT},
      {"right", [](TktInplaceTextEdit* e) { e->SetAlignment(taRightJustify); }, ES_RIGHT},
      {"centre", [](TktInplaceTextEdit* e) { e->SetAlignment(taCenter); }, ES_CENTER},
  };
  for (const Case& c : cases) {
    // Each row first checks that its style bit is absent, so finding it after the property is set
    // proves the property put it there.
    edit->HandleNeeded();
    EXPECT_EQ(Style() & c.style, 0) << c.name;
    c.set(edit);
    // The style is read from a window created after the property was set. Resetting the properties
    // at the end of the loop and recreating again keeps one row's bits out of the next.
    edit->RecreateWnd();
    edit->HandleNeeded();
    EXPECT_EQ(Style() & c.style, c.style) << c.name;
    edit->SetReadOnly(false);
    edit->SetCharCase(ecNormal);
    edit->SetOEMConvert(false);
    edit->SetAlignment(taLeftJustify);
    edit->RecreateWnd();
  }
}

TEST_F(TextEditWindowTest, ColoursMarginsAndModifiedReachTheWindow) {
  // Colour, margins, text and the modified flag are all set before Handle() is first asked for
  // here, so they must be passed on when the window is created.
  edit->SetColor(static_cast<TColor>(RGB(1, 2, 3)));
  edit->SetTextMargins(TRect(3, 2, 4, 0));
  edit->SetText("abc");
  edit->SetModified(true);
  HWND wnd = edit->Handle();
  // Setting the background answers the one set before.
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(wnd, EM_SETBKGNDCOLOR, 0, RGB(9, 9, 9))),
            RGB(1, 2, 3));
  RECT client{}, format{};
  GetClientRect(wnd, &client);
  SendMessageA(wnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  // The text area lies one pixel inside the client area, plus the margin of that side: 1 + 3 on
  // the left, 1 + 2 at the top, 1 + 4 on the right.
  EXPECT_EQ(format.left, client.left + 1 + 3);
  EXPECT_EQ(format.top, client.top + 1 + 2);
  EXPECT_EQ(format.right, client.right - 1 - 4);

  struct Case {
    TColor font;
    bool automatic;
  } cases[] = {
      {clWindowText, true}, {clDefault, true}, {static_cast<TColor>(RGB(200, 0, 0)), false}};
  for (const Case& c : cases) {
    // clWindowText and clDefault leave the colour to the system through CFE_AUTOCOLOR. An explicit
    // colour turns that flag off and arrives in crTextColor.
    edit->Font()->SetColor(c.font);
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    SendMessageA(wnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ((format.dwEffects & CFE_AUTOCOLOR) != 0, c.automatic);
    if (!c.automatic) {
      EXPECT_EQ(format.crTextColor, RGB(200, 0, 0));
    }
  }

  // The modified flag outlives a new window.
  edit->RecreateWnd();
  edit->HandleNeeded();
  EXPECT_NE(edit->Handle(), wnd);
  EXPECT_TRUE(edit->GetModified());
  EXPECT_EQ(edit->GetText(), "abc");
}

TEST_F(TextEditWindowTest, TypingChangesButSettingTheValueDoesNot) {
  OpenEditor("");
  // Attached after the editor is open, so opening it is not counted. Each typed character then
  // raises one event, while SetEditValue replaces the text without raising any.
  edit->OnChange = TNotifyEvent(&changes, &TChangeCounter::Changed);
  Type("ab");
  EXPECT_EQ(changes.count, 2);
  edit->SetEditValue(Variant(AnsiString("xyz")));
  EXPECT_EQ(changes.count, 2);
  EXPECT_EQ(edit->GetText(), "xyz");
}

TEST_F(TextEditWindowTest, SelectionChangesReachTheEvent) {
  OpenEditor("abcdef");
  edit->OnSelectionChange = TNotifyEvent(&changes, &TChangeCounter::Changed);
  Select(1, 3);
  EXPECT_EQ(changes.count, 1);
  Select(1, 3);
  EXPECT_EQ(changes.count, 1) << "the same selection again is no change";
  // Collapses 1..3 to a caret at 4, which is a real change and raises the second event.
  edit->SetSelStart(4);
  EXPECT_EQ(changes.count, 2);
}

TEST(InplaceEditorsUnit, StartsAndEndsNested) {
  ASSERT_TRUE(RichEditLibraryLoaded());
  // Starts are counted: this inner pair goes from one holder to two and back, so the library must
  // stay loaded. The assertion above makes sure an outer start is in force.
  ktInplaceEditorsInitialize();
  ktInplaceEditorsFinalize();
  EXPECT_TRUE(RichEditLibraryLoaded()) << "the outer start still holds the library";
}

}  // namespace text_edit_tests
