// Edit boxes and memos: settings through window styles and EM_ messages, one
// OnChange per change of the text, the clipboard commands, memo lines as the
// window's CR LF text, the keys a memo wants, and what survives a recreated
// window.
#include <functional>
#include <string>

#include "../editors/FreedMemoryPoison.h"
#include "ExtCtrls.h"
#include "FormsFixture.h"
#include "StdCtrls.h"

namespace {

class StdEdit : public FormControlsTest {
 protected:
  // Asks for the handle on each call, since a changed setting may have given the control a new
  // window.
  static LONG_PTR Style(TWinControl* c) { return GetWindowLongPtrA(c->Handle(), GWL_STYLE); }
};

class TChangeCounter : public TObject {
  KL_CLASS(TChangeCounter, TObject)
 public:
  void Changed(TObject*) { ++count; }
  int count = 0;
};

TEST_F(StdEdit, SettingsBecomeWindowStylesAndSurviveRecreation) {
  // The mask picks the bits a setting may touch. Left alignment has no bit of its own, so its rows
  // expect both ES_RIGHT and ES_CENTER to be clear.
  struct Case {
    const char* name;
    void (*set)(TCustomEdit*);
    LONG_PTR mask, expected;
  } cases[] = {
      {"right", [](TCustomEdit* e) { e->SetAlignment(taRightJustify); }, ES_RIGHT | ES_CENTER,
       ES_RIGHT},
      {"centre", [](TCustomEdit* e) { e->SetAlignment(taCenter); }, ES_RIGHT | ES_CENTER,
       ES_CENTER},
      {"left", [](TCustomEdit* e) { e->SetAlignment(taLeftJustify); }, ES_RIGHT | ES_CENTER, 0},
      {"keep selection", [](TCustomEdit* e) { e->SetHideSelection(false); }, ES_NOHIDESEL,
       ES_NOHIDESEL},
      {"hide selection", [](TCustomEdit* e) { e->SetHideSelection(true); }, ES_NOHIDESEL, 0},
      {"oem", [](TCustomEdit* e) { e->SetOEMConvert(true); }, ES_OEMCONVERT, ES_OEMCONVERT},
  };
  auto* edit = Make<TEdit>();
  edit->SetText("kept text");
  edit->SetMaxLength(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for every case, so that the selection checked below is one this change had to
    // preserve: three characters from position 2.
    edit->SetSelStart(2);
    edit->SetSelLength(3);
    HWND before = edit->Handle();
    c.set(edit);
    EXPECT_EQ(Style(edit) & c.mask, c.expected);
    EXPECT_EQ(edit->Text(), "kept text");
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_EQ(edit->SelLength(), 3);
    // The limit is read from the window itself, so a new window must have been given it again.
    EXPECT_EQ(SendMessageA(edit->Handle(), EM_GETLIMITTEXT, 0, 0), 20);
    (void)before;
  }
  // Setting the value a control already has keeps its window.
  HWND wnd = edit->Handle();
  // The last case left OEM conversion on and an earlier one left the alignment at left, so both
  // calls repeat the current value.
  edit->SetOEMConvert(true);
  edit->SetAlignment(taLeftJustify);
  EXPECT_EQ(edit->Handle(), wnd);
}

TEST_F(StdEdit, OneChangePerChangeOfTheText) {
  auto* edit = Make<TEdit>();
  TChangeCounter counter;
  // The window is created before the counter is attached, so its creation cannot be counted.
  edit->HandleNeeded();
  edit->OnChange = TNotifyEvent(&counter, &TChangeCounter::Changed);
  // The steps build on each other: each starts from the text the one before left, so their order
  // matters.
  struct Step {
    const char* name;
    void (*run)(TEdit*);
    const char* text;
  } steps[] = {
      {"set text", [](TEdit* e) { e->SetText("abcdef"); }, "abcdef"},
      {"replace selection",
       [](TEdit* e) {
         // Selects "bc" in "abcdef"; putting "XY" there gives "aXYdef". Replacing a selection
         // counts as one change, not as a removal and an insertion.
         e->SetSelStart(1);
         e->SetSelLength(2);
         e->SetSelText("XY");
       },
       "aXYdef"},
      {"clear selection",
       [](TEdit* e) {
         // Removes "aXY" and leaves "def".
         e->SetSelStart(0);
         e->SetSelLength(3);
         e->ClearSelection();
       },
       "def"},
      {"clear", [](TEdit* e) { e->Clear(); }, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    counter.count = 0;
    s.run(edit);
    EXPECT_EQ(edit->Text(), s.text);
    EXPECT_EQ(counter.count, 1);
  }
  // A recreated window brings its text back without a change.
  counter.count = 0;
  edit->SetText("again");
  // Setting the text counted as a change, so the counter starts again before the window is
  // recreated.
  counter.count = 0;
  edit->SetAlignment(taCenter);
  EXPECT_EQ(edit->Text(), "again");
  EXPECT_EQ(counter.count, 0);
}

// Frees the control whose text changed, as a program's handler may.
class TControlFreer : public TObject {
  KL_CLASS(TControlFreer, TObject)
 public:
  // Sender is gone once Free returns. The count is kept in this object, which outlives it.
  void FreeSender(TObject* Sender) {
    ++calls;
    Sender->Free();
  }
  int calls = 0;
};

// A control that frees itself when its text is set: its text handling stands
// for whatever a descendant does there.
template <class Base>
class TFreedBySetText : public Base {
 public:
  using Base::Base;
  // The base class handles the message first. After Free the object no longer exists, so nothing
  // may follow that touches a member.
  void WndProc(TMessage& Message) override {
    Base::WndProc(Message);
    if (Message.Msg == WM_SETTEXT) this->Free();
  }
};

TEST_F(StdEdit, AControlFreedWhileItsTextIsSetGetsNothingMore) {
  TControlFreer freer;
  const TNotifyEvent freeing(&freer, &TControlFreer::FreeSender);
  struct Case {
    const char* name;
    std::function<TControl*(TForm*)> make;
    // True when the OnChange handler frees the control, which then counts one call; false when the
    // control frees itself in WndProc and the handler is never involved.
    bool byChange;
  };
  const Case cases[] = {
      {"an edit's OnChange",
       [&](TForm* f) {
         auto* e = Create<TEdit>(f);
         e->SetParent(f);
         e->OnChange = freeing;
         return e;
       },
       true},
      {"an edit", [](TForm* f) { return Create<TFreedBySetText<TEdit>>(f); }, false},
      {"a memo", [](TForm* f) { return Create<TFreedBySetText<TMemo>>(f); }, false},
      {"a label", [](TForm* f) { return Create<TFreedBySetText<TLabel>>(f); }, false},
      {"a button", [](TForm* f) { return Create<TFreedBySetText<TButton>>(f); }, false},
      {"a check box", [](TForm* f) { return Create<TFreedBySetText<TCheckBox>>(f); }, false},
      {"a panel", [](TForm* f) { return Create<TFreedBySetText<TPanel>>(f); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freer.calls = 0;
    TControl* control = c.make(form);
    control->SetParent(form);
    // A control without a window of its own fails the cast and is tested without one. For the
    // others the window must exist, so that the text really goes through it.
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->HandleNeeded();
    // Turns false when the control is destroyed, so its end can be checked without touching the
    // freed pointer.
    TLiveToken alive(control);
    {
      // The text-changed notice to the freed control fails at once.
      TFreedMemoryPoison poison;
      control->SetText("changed");
    }
    EXPECT_FALSE(alive);
    EXPECT_EQ(freer.calls, c.byChange ? 1 : 0);
  }
}

// Gives an empty string when the clipboard holds no text, and a marker when it cannot be opened,
// so the two failures look different in a test. The text is copied while the memory is locked; the
// handle stays the clipboard's and is not freed here.
std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "<no clipboard>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (auto* p = static_cast<const char*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

TEST_F(StdEdit, CopyCutAndPasteGoThroughTheSystemClipboard) {
  auto* source = Make<TEdit>();
  auto* target = Make<TEdit>();
  source->SetText("hello world");
  target->SetText("[]");
  // Attached after the text is set, so the count starts at zero.
  TChangeCounter counter;
  source->OnChange = TNotifyEvent(&counter, &TChangeCounter::Changed);

  source->SetSelStart(0);
  source->SetSelLength(5);
  source->CopyToClipboard();
  EXPECT_EQ(ClipboardText(), "hello");
  EXPECT_EQ(source->Text(), "hello world");
  EXPECT_EQ(counter.count, 0);

  // Puts the caret between the brackets, so the paste gives "[hello]".
  target->SetSelStart(1);
  target->PasteFromClipboard();
  EXPECT_EQ(target->Text(), "[hello]");

  // Five characters in, the next six are " world", space included.
  source->SetSelStart(5);
  source->SetSelLength(6);
  source->CutToClipboard();
  EXPECT_EQ(ClipboardText(), " world");
  EXPECT_EQ(source->Text(), "hello");
  EXPECT_EQ(counter.count, 1);

  // A read-only box copies but neither cuts nor takes a paste.
  target->SetReadOnly(true);
  // With everything selected, a cut or a paste that got through would visibly change the text.
  target->SelectAll();
  target->CutToClipboard();
  EXPECT_EQ(target->Text(), "[hello]");
  target->PasteFromClipboard();
  EXPECT_EQ(target->Text(), "[hello]");
  target->CopyToClipboard();
  EXPECT_EQ(ClipboardText(), "[hello]");
}

// ---------------------------------------------------------------------------
// Memo

TEST_F(StdEdit, MemoLinesEditTheWindowTextWithCrLf) {
  auto* memo = Make<TMemo>();
  // Without wrapping, a window line is a text line, which the EM_GETLINECOUNT check below relies
  // on.
  memo->SetWordWrap(false);
  TStrings* lines = memo->Lines();
  lines->Add("one");
  lines->Add("two");
  EXPECT_EQ(memo->Text(), "one\r\ntwo");
  lines->Insert(1, "between");
  lines->SetStrings(2, "TWO");
  EXPECT_EQ(memo->Text(), "one\r\nbetween\r\nTWO");
  EXPECT_EQ(lines->Count(), 3);
  EXPECT_EQ(SendMessageA(memo->Handle(), EM_GETLINECOUNT, 0, 0), 3);
  lines->Delete(0);
  EXPECT_EQ(memo->Text(), "between\r\nTWO");
  EXPECT_EQ(lines->Strings(1), "TWO");
  // The list's text ends every line with a break, while the window's text has breaks only between
  // lines.
  EXPECT_EQ(lines->Text(), "between\r\nTWO\r\n");

  // Any line break read in becomes the window's CR LF.
  lines->SetText("a\nb\rc\r\n\r\nd\n");
  // LF, CR and CR LF each count as one break. The doubled CR LF makes the empty fourth line, and
  // the final LF ends "d" instead of starting a sixth line.
  EXPECT_EQ(memo->Text(), "a\r\nb\r\nc\r\n\r\nd");
  EXPECT_EQ(lines->Count(), 5);
  EXPECT_EQ(lines->Strings(3), "");

  // Text typed into the window is in the lines.
  SetWindowTextA(memo->Handle(), "typed\r\nby hand");
  // The lines follow the window's text even when it changes without going through the list.
  EXPECT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->Strings(1), "by hand");
  EXPECT_THROW(lines->Strings(2), EStringListError);
  EXPECT_THROW(lines->Delete(5), EStringListError);
  lines->Clear();
  EXPECT_EQ(memo->Text(), "");
  // An empty text means no lines here, although the edit window itself reports one line when
  // empty.
  EXPECT_EQ(lines->Count(), 0);
}

TEST_F(StdEdit, MemoScrollBarsAndWordWrapAreStyles) {
  struct Case {
    TScrollStyle bars;
    bool wrap;
    LONG_PTR expected;  // of WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL
  } cases[] = {
      {ssNone, true, 0},
      {ssVertical, true, WS_VSCROLL},
      {ssHorizontal, true, 0},  // wrapped lines never need a horizontal bar
      {ssBoth, true, WS_VSCROLL},
      {ssNone, false, ES_AUTOHSCROLL},
      {ssHorizontal, false, WS_HSCROLL | ES_AUTOHSCROLL},
      {ssBoth, false, WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL},
  };
  // One memo goes through all the cases, so each also has to clear the styles the previous one
  // set.
  auto* memo = Make<TMemo>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bars << " wrap " << c.wrap);
    memo->SetScrollBars(c.bars);
    memo->SetWordWrap(c.wrap);
    // A multiline edit wraps when it has neither ES_AUTOHSCROLL nor WS_HSCROLL, so turning
    // wrapping on must clear both.
    EXPECT_EQ(Style(memo) & (WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL), c.expected);
    EXPECT_TRUE(Style(memo) & ES_MULTILINE);
  }
}

TEST_F(StdEdit, MemoWantsTabsAndReturnsAsItsSettingsSay) {
  auto* memo = Make<TMemo>();
  // Covers all four combinations, since neither setting may affect the other's bit.
  struct Case {
    bool tabs, returns;
  } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tabs " << c.tabs << " returns " << c.returns);
    memo->SetWantTabs(c.tabs);
    memo->SetWantReturns(c.returns);
    // This is the question a dialog asks before it uses Tab or Enter for itself, so the answer
    // decides whether the memo gets those keys.
    LRESULT code = SendMessageA(memo->Handle(), WM_GETDLGCODE, 0, 0);
    EXPECT_EQ((code & DLGC_WANTTAB) != 0, c.tabs);
    EXPECT_EQ((code & DLGC_WANTALLKEYS) != 0, c.returns);
    EXPECT_TRUE(code & DLGC_HASSETSEL);
  }
}

TEST_F(StdEdit, MemoTextAndSettingsSurviveRecreation) {
  auto* memo = Make<TMemo>();
  memo->Lines()->SetText("first\r\nsecond\r\nthird");
  memo->SetReadOnly(true);
  memo->SetAlignment(taRightJustify);
  // "first" and its CR LF take positions 0 to 6, so position 7 with length 6 selects "second".
  memo->SetSelStart(7);
  memo->SetSelLength(6);
  // Set after the text and before the window changes, so the flag has to be carried over to the
  // new one.
  memo->SetModified(true);
  HWND before = memo->Handle();
  memo->SetScrollBars(ssVertical);
  memo->SetWordWrap(false);
  // A new handle proves that the window really was recreated; otherwise the checks below would
  // show nothing.
  EXPECT_NE(memo->Handle(), before);
  EXPECT_EQ(memo->Lines()->Count(), 3);
  EXPECT_EQ(memo->Lines()->Strings(2), "third");
  EXPECT_EQ(memo->SelText(), "second");
  EXPECT_TRUE(memo->Modified());
  EXPECT_TRUE(Style(memo) & ES_READONLY);
  EXPECT_TRUE(Style(memo) & ES_RIGHT);
  EXPECT_TRUE(Style(memo) & WS_VSCROLL);
}

}  // namespace
