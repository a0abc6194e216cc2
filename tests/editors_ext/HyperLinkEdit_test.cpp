// The hyperlink editor: what the shell receives for a link text (only web
// and mail addresses start), the start key, single and double clicks, the
// start event, the hand cursor, and the underlined link colour of the
// editor and of a host's cell. The shell calls and beeps are recorded by
// the scripted user-interface service.
#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "DibSurface.h"
#include "ExtTestEnvironment.h"
#include "kxEditConsts.h"
#include "kxHyperLinkEdit.h"

namespace {

// The key handler gets the key by reference but only records it, so the editor goes on handling it
// as if nobody had listened.
class TStartLog : public TObject {
  KL_CLASS(TStartLog, TObject)
 public:
  void Start(TObject* Sender) { senders.push_back(Sender); }
  void Key(TObject*, WORD& Key, TShiftState) { keys.push_back(Key); }
  std::vector<TObject*> senders;
  std::vector<WORD> keys;
};

class HyperLinkEditTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 400, 300);
    ShowOnTop(form);
    SetForegroundWindow(form->Handle());
    Pump();
  }
  // The reverse of SetUp: the form and the controls on it go while the base fixture is still
  // standing.
  void TearDown() override {
    form->Free();
    FormsTest::TearDown();
  }
  // Makes either a standalone editor or one built for use in a host's cell, and gives both the
  // same parent and bounds. The window is created before the text is set, so the text reaches an
  // editor that can already take messages.
  TkxHyperLinkEdit* NewEdit(const AnsiString& AText, bool AInplace = false) {
    auto* e =
        AInplace
            ? static_cast<TkxHyperLinkEdit*>(TkxHyperLinkEdit::StaticClass().CreateInplace(form))
            : Create<TkxHyperLinkEdit>(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 200, 24);
    e->HandleNeeded();
    e->SetText(AText);
    Pump();
    return e;
  }
  // Asks for the focus again on each poll until it holds, since one request may be lost to another
  // window. The ASSERT returns from this helper only: after a failure here the calling test
  // carries on, already marked as failed.
  void Focus(TWinControl* AControl) {
    ASSERT_TRUE(PumpUntil(
        [AControl] {
          if (!AControl->Focused()) AControl->SetFocus();
          return AControl->Focused();
        },
        30000));
  }
  // WM_KEYDOWN says nothing about Ctrl, so the key state is set before the message and cleared
  // right after it, or the next key would count as Ctrl too. The last parameter holds a repeat
  // count of 1 and, from bit 16 up, the scan code. No key-up is sent.
  static void Key(TWinControl* AInner, WORD vk, bool ctrl = false) {
    SetKeyDown(VK_CONTROL, ctrl);
    SendMessageA(AInner->Handle(), WM_KEYDOWN, vk,
                 1 | (static_cast<LPARAM>(MapVirtualKeyA(vk, 0)) << 16));
    SetKeyDown(VK_CONTROL, false);
  }
  // The left button is reported as held for each message except the release, so a WM_MOUSEMOVE
  // sent through here is a drag. The coordinates are those of the inner edit's client area.
  static void Mouse(TWinControl* AInner, UINT AMessage, int X, int Y) {
    const WPARAM keys = AMessage == WM_LBUTTONUP ? 0 : MK_LBUTTON;
    SendMessageA(AInner->Handle(), AMessage, keys, MAKELPARAM(X, Y));
  }
  // Returns the shell requests recorded since the service was last cleared, so within a test the
  // count adds up unless ui.Clear() is called.
  std::vector<TScriptedUIService::TRequest> Shell() const {
    return ui.RequestsOf(TScriptedUIService::ukShell);
  }
  int Beeps() const { return static_cast<int>(ui.RequestsOf(TScriptedUIService::ukBeep).size()); }

  TForm* form = nullptr;
  TStartLog log;
};

// ---------------------------------------------------------------------------
// What starts

TEST_F(HyperLinkEditTest, OnlyWebAndMailAddressesReachTheShell) {
  struct Case {
    const char* text;
    const char* opened;  // nullptr: nothing starts
    bool beep;
  };
  const Case cases[] = {
      {"http://example.com/a?b", "http://example.com/a?b", false},
      {"HTTPS://x.org", "HTTPS://x.org", false},
      {" http://x.org", " http://x.org", false},
      {"ftp://host/f", "ftp://host/f", false},
      {"mailto:a@b.example", "mailto:a@b.example", false},
      {"www.example.com", "http://www.example.com", false},
      {"example.com", "http://example.com", false},
      {"  example.com  ", "http://example.com", false},
      {"C:\\Windows\\notepad.exe", nullptr, true},
      {"calc.exe /c", nullptr, true},
      {"file:///C:/x.bat", nullptr, true},
      {"\\\\server\\share\\x.exe", nullptr, true},
      {"javascript:alert(1)", nullptr, true},
      {"cmd /c del x", nullptr, true},
      {"   ", nullptr, false},
      {"", nullptr, false},
  };
  TkxHyperLinkEdit* edit = NewEdit("");
  Focus(edit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The requests of the row before have to go, since each row expects exactly one or none.
    ui.Clear();
    edit->SetText(c.text);
    // Makes sure that the editor holds the text unchanged, blanks included, so that a trimmed
    // address further down is the work of the start and not of SetText.
    ASSERT_EQ(edit->Text(), c.text);
    Key(edit->InnerControl(), VK_RETURN, true);
    const auto shell = Shell();
    if (c.opened) {
      ASSERT_EQ(shell.size(), 1u);
      EXPECT_EQ(shell[0].Text, c.opened);
      EXPECT_EQ(shell[0].Caption, "OPEN");
      EXPECT_EQ(shell[0].Flags, static_cast<unsigned>(SW_SHOWMAXIMIZED));
    } else {
      EXPECT_TRUE(shell.empty());
    }
    EXPECT_EQ(Beeps(), c.beep ? 1 : 0);
  }
}

TEST_F(HyperLinkEditTest, StartKeyStartsAndIsNotPassedOn) {
  TkxHyperLinkEdit* edit = NewEdit("www.example.com");
  // Both key events write to the same list, so its being empty after Ctrl+Enter shows that neither
  // of them was raised.
  edit->OnKeyDown = TKeyEvent(&log, &TStartLog::Key);
  edit->OnAfterKeyDown = TKeyEvent(&log, &TStartLog::Key);
  Focus(edit);
  TWinControl* inner = edit->InnerControl();
  Key(inner, VK_RETURN, true);
  EXPECT_EQ(Shell().size(), 1u);
  EXPECT_TRUE(log.keys.empty());
  // Without Ctrl, Enter is an ordinary key.
  Key(inner, VK_RETURN);
  EXPECT_EQ(Shell().size(), 1u);
  EXPECT_FALSE(log.keys.empty());

  // Another start key replaces Ctrl+Enter.
  log.keys.clear();
  // From here on Ctrl+Enter must no longer start, so the count stays at 1 until F5 makes it 2.
  edit->Properties()->SetStartKey(ShortCut(VK_F5, {}));
  Key(inner, VK_RETURN, true);
  EXPECT_EQ(Shell().size(), 1u);
  Key(inner, VK_F5);
  EXPECT_EQ(Shell().size(), 2u);
}

TEST_F(HyperLinkEditTest, StartEventReplacesTheShellForEveryText) {
  TkxHyperLinkEdit* edit = NewEdit("");
  // With a handler set, the address check drops out along with the shell and the beep: the refused
  // "calc.exe /c" and the empty text are reported like a web address, each with the editor as the
  // sender.
  edit->Properties()->OnStartClick = TNotifyEvent(&log, &TStartLog::Start);
  Focus(edit);
  for (const char* text : {"http://example.com", "calc.exe /c", ""}) {
    SCOPED_TRACE(text);
    edit->SetText(text);
    Key(edit->InnerControl(), VK_RETURN, true);
  }
  EXPECT_EQ(log.senders, (std::vector<TObject*>{edit, edit, edit}));
  EXPECT_TRUE(Shell().empty());
  EXPECT_EQ(Beeps(), 0);
}

// ---------------------------------------------------------------------------
// Clicks and the cursor

TEST_F(HyperLinkEditTest, SingleClickStartsOnAPlainClickButNotAfterSelectingByDragging) {
  TkxHyperLinkEdit* edit = NewEdit("www.example.com");
  edit->Properties()->SetSingleClick(true);
  Focus(edit);
  TWinControl* inner = edit->InnerControl();
  // Pressing at x 60 and moving to x 4 with the button held selects the text between them. The
  // release that ends such a drag must not count as a click on the link.
  Mouse(inner, WM_LBUTTONDOWN, 60, 5);
  Mouse(inner, WM_MOUSEMOVE, 4, 5);
  Mouse(inner, WM_LBUTTONUP, 4, 5);
  // EM_GETSEL returns the start of the selection in the low word and its end in the high word.
  // Unless the drag has really selected something, the missing start below would prove nothing.
  ASSERT_GT(SendMessageA(inner->Handle(), EM_GETSEL, 0, 0) >> 16,
            SendMessageA(inner->Handle(), EM_GETSEL, 0, 0) & 0xFFFF);
  EXPECT_TRUE(Shell().empty());

  // Press and release at one point leave nothing selected, so this is a plain click, and it starts
  // the link once.
  Mouse(inner, WM_LBUTTONDOWN, 30, 5);
  Mouse(inner, WM_LBUTTONUP, 30, 5);
  EXPECT_EQ(Shell().size(), 1u);
  // A double click is no start of its own here.
  Mouse(inner, WM_LBUTTONDBLCLK, 30, 5);
  EXPECT_EQ(Shell().size(), 1u);
  Mouse(inner, WM_LBUTTONUP, 30, 5);
}

TEST_F(HyperLinkEditTest, DoubleClickStartsWhenSingleClickIsOff) {
  TkxHyperLinkEdit* edit = NewEdit("www.example.com");
  Focus(edit);
  TWinControl* inner = edit->InnerControl();
  Mouse(inner, WM_LBUTTONDOWN, 30, 5);
  Mouse(inner, WM_LBUTTONUP, 30, 5);
  EXPECT_TRUE(Shell().empty());
  // Windows reports a double click as press, release, double-click message and release. The first
  // pair has just been shown to start nothing, so the single request must come from the second
  // half.
  Mouse(inner, WM_LBUTTONDBLCLK, 30, 5);
  Mouse(inner, WM_LBUTTONUP, 30, 5);
  ASSERT_EQ(Shell().size(), 1u);
  EXPECT_EQ(Shell()[0].Text, "http://www.example.com");
}

TEST_F(HyperLinkEditTest, SingleClickShowsTheHandWhileTheMouseIsOver) {
  TkxHyperLinkEdit* edit = NewEdit("www.example.com");
  TWinControl* inner = edit->InnerControl();
  // Two different cursors make it visible which one comes back. On leaving, the inner edit gets
  // the editor's crCross and not the crIBeam it had before.
  edit->SetCursor(crCross);
  inner->SetCursor(crIBeam);
  // SingleClick is still off here, so the same message that later brings the hand must leave the
  // cursor alone.
  edit->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(edit->Cursor(), crCross);

  edit->Properties()->SetSingleClick(true);
  edit->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(edit->Cursor(), crHandPoint);
  EXPECT_EQ(inner->Cursor(), crHandPoint);
  EXPECT_EQ(edit->SavedCursor(), crCross);
  edit->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(edit->Cursor(), crCross);
  EXPECT_EQ(inner->Cursor(), crCross);
}

TEST_F(HyperLinkEditTest, InPlaceSingleClickActivationShowsTheHandAndTheClickStarts) {
  // As the account grid's web-address cells: the whole text is selected on
  // activation, except where a single click starts the link.
  for (bool single : {false, true}) {
    SCOPED_TRACE(single);
    ui.Clear();
    TkxHyperLinkEdit* edit = NewEdit("", true);
    edit->Properties()->SetAutoSelect(true);
    edit->Properties()->SetSingleClick(single);
    edit->SetText("www.example.com");
    TkxCustomEditData* data = nullptr;
    // The point is given relative to the form, which is why the editor's own position is added.
    // This call stands for the press, so only the release is sent afterwards, to about the same
    // spot in the inner edit's coordinates.
    edit->ActivateByMouse(TShiftState{ssLeft}, edit->Left() + 30, edit->Top() + 8, data);
    EXPECT_EQ(edit->Cursor() == crHandPoint, single);
    EXPECT_EQ(edit->InnerControl()->Cursor() == crHandPoint, single);
    Mouse(edit->InnerControl(), WM_LBUTTONUP, 29, 7);
    EXPECT_EQ(Shell().size(), single ? 1u : 0u);
    edit->SelectAll();
    const LRESULT sel = SendMessageA(edit->InnerControl()->Handle(), EM_GETSEL, 0, 0);
    EXPECT_EQ(HIWORD(sel) - LOWORD(sel), single ? 0 : 15);
    edit->Free();
  }
}

// ---------------------------------------------------------------------------
// Settings and looks

TEST_F(HyperLinkEditTest, NewEditorHasTheLinkDefaultsAndIsRegistered) {
  TkxHyperLinkEdit* edit = NewEdit("x");
  TkxHyperLinkEditProperties* props = edit->Properties();
  EXPECT_FALSE(props->SingleClick());
  EXPECT_EQ(props->LinkColor(), clBlue);
  // The stored number is the Ctrl flag 16384 plus 13, the code of Enter. It is checked both as a
  // number and as built by ShortCut, so neither can drift from the other.
  EXPECT_EQ(props->StartKey(), 16397);
  EXPECT_EQ(props->StartKey(), ShortCut(VK_RETURN, TShiftState{ssCtrl}));
  EXPECT_FALSE(props->AutoSelect());
  EXPECT_FALSE(props->OnStartClick);
  // The supported operations are a set of bits, and this one must follow SingleClick: clear while
  // it is off, set once it is on.
  EXPECT_EQ(props->GetSupportedOperations() & esoAlwaysHotTrack, 0);
  props->SetSingleClick(true);
  EXPECT_NE(props->GetSupportedOperations() & esoAlwaysHotTrack, 0);

  // The copy starts from the defaults, and the source is changed in all four settings before
  // Assign, so a setting that was not copied would show.
  auto copy = MakeOwned<TkxHyperLinkEditProperties>(nullptr);
  props->SetLinkColor(clRed);
  props->SetStartKey(ShortCut(VK_F5, {}));
  props->OnStartClick = TNotifyEvent(&log, &TStartLog::Start);
  copy->Assign(props);
  EXPECT_TRUE(copy->SingleClick());
  EXPECT_EQ(copy->LinkColor(), clRed);
  EXPECT_EQ(copy->StartKey(), ShortCut(VK_F5, {}));
  EXPECT_TRUE(copy->OnStartClick == props->OnStartClick);

  // The inner edit shows the link underlined in its colour.
  TFont* font = edit->InnerControl()->Font();
  // The link colour was changed to red after the editor was made, so the inner edit's font has to
  // follow later changes of the properties.
  EXPECT_TRUE(font->Style().Contains(fsUnderline));
  EXPECT_EQ(font->Color(), clRed);

  // The registry is looked at only after this call. The entry is found by the address of the class
  // object, and found guards against a loop that ends without meeting it.
  kxHyperLinkEditUnit.Initialize();
  TkxRegisteredClasses* registry = GetRegisteredEditProperties();
  bool found = false;
  for (int i = 0; i < registry->Count(); ++i)
    if (registry->Items(i) == &TkxHyperLinkEditProperties::StaticClass()) {
      found = true;
      EXPECT_EQ(registry->Descriptions(i),
                "HyperLink|Represents a text editor with hyperlink functionality");
    }
  EXPECT_TRUE(found);
}

TEST_F(HyperLinkEditTest, SingleClickEditorIsHotOverItsWholeArea) {
  auto props = MakeOwned<TkxHyperLinkEditProperties>(nullptr);
  auto* style = Create<TkxEditStyle>(nullptr, false);
  for (bool single : {false, true}) {
    SCOPED_TRACE(single);
    props->SetSingleClick(single);
    TOwnedPtr<TkxCustomEditViewData> data(props->CreateViewData(style, true));
    auto vi = MakeOwned<TkxHyperLinkEditViewInfo>();
    DibSurface surface(120, 24);
    TkxCanvas canvas(&surface.canvas);
    // The pointer is outside at -1,-1, so the answers below depend on the SingleClick setting and
    // not on where the mouse is. The points tested are the first pixel, the middle and the last
    // pixel of the 120 by 24 area.
    data->Calculate(&canvas, TRect(0, 0, 120, 24), TPoint(-1, -1), 0, {}, vi.get(), false);
    EXPECT_EQ(vi->SingleClick, single);
    EXPECT_EQ(vi->HasHotButton(), single);
    for (TPoint p : {TPoint(0, 0), TPoint(60, 12), TPoint(119, 23)})
      EXPECT_EQ(vi->IsPointInButton(p), single);
  }
  style->Free();
}

TEST_F(HyperLinkEditTest, LinkIsUnderlinedInItsColourExceptInASelectedRowOfAnUnfocusedHost) {
  struct Case {
    const char* name;
    bool inplace, focused, selected;
    bool linkColour;
  };
  // Only one combination gives up the link colour: in place, selected and not focused. The second
  // row shows that a selected standalone editor keeps it, and the last that the focus brings it
  // back.
  const Case cases[] = {
      {"standalone", false, false, false, true},
      {"standalone, selected", false, false, true, true},
      {"cell", true, false, false, true},
      {"selected row of an unfocused host", true, false, true, false},
      {"selected row, focused", true, true, true, true},
  };
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 128, 0), white = RGB(255, 255, 255);
  auto props = MakeOwned<TkxHyperLinkEditProperties>(nullptr);
  props->SetLinkColor(clRed);
  auto* style = Create<TkxEditStyle>(nullptr, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOwnedPtr<TkxCustomEditViewData> data(props->CreateViewData(style, c.inplace));
    // Focus and selection are set before Calculate, which passes the state on to the view info
    // that is drawn from.
    data->Focused = c.focused;
    data->Selected = c.selected;
    auto vi = MakeOwned<TkxHyperLinkEditViewInfo>();
    DibSurface surface(160, 30, white);
    TkxCanvas canvas(&surface.canvas);
    data->Calculate(&canvas, TRect(0, 0, 160, 30), TPoint(-1, -1), 0, {}, vi.get(), false);
    ASSERT_EQ(vi->LinkColor, clRed);
    vi->Text = "www.example.com";
    // The ordinary text colour is set to green, so each coloured pixel tells whether the link
    // colour or the text colour was used. Text and colour are set after Calculate, directly on the
    // view info, so that its results can't replace them.
    vi->TextColor = clGreen;
    vi->DrawText(&canvas);
    int reds = 0, greens = 0, longestRedRow = 0;
    for (int y = 0; y < surface.Height(); ++y) {
      int run = 0;
      for (int x = 0; x < surface.Width(); ++x) {
        const COLORREF p = surface.At(x, y);
        reds += p == red;
        greens += p == green;
        // Counts red pixels that touch within one row and starts again at 0 on any other colour.
        // The strokes of letters give short runs, and the underline gives one long run, which is
        // how it is told from the text above it.
        run = p == red ? run + 1 : 0;
        longestRedRow = std::max(longestRedRow, run);
      }
    }
    if (c.linkColour) {
      EXPECT_GT(reds, 0);
      EXPECT_EQ(greens, 0);
      // The underline: one unbroken row under the whole text.
      EXPECT_GT(longestRedRow, 50);
    } else {
      EXPECT_EQ(reds, 0);
      EXPECT_GT(greens, 0);
    }
  }
  style->Free();
}

}  // namespace
