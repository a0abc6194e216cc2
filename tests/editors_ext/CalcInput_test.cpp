// The calculator as a window: its keys, the mouse with tracking and hot
// buttons, what it paints, its window styles, and the popup calculator that
// shows the text of its editor.
#include <gtest/gtest.h>

#include <vector>

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "CalcFixture.h"
#include "Clipbrd.h"
#include "DibSurface.h"
#include "FormatSettings.h"
#include "kxEditProperties.h"
#include "kxStandardPainters.h"

namespace calc_input_tests {

using namespace calc_fixture;

// Records the buttons the calculator clicks.
class TClickLog : public TObject {
  KL_CLASS(TClickLog, TObject)
 public:
  // The button is recorded and left as it came in. A key that maps to no button leaves the list
  // empty, so the tests can tell "no click" from "wrong click".
  void Click(TObject*, int& B) { clicks.push_back(B); }
  void Hide(TObject*) { ++hides; }
  // The answer comes from a field, so a test can switch the editor between refusing and allowing
  // edits without attaching another handler.
  void Editing(TObject*, bool& CanEdit) { CanEdit = allowEditing; }
  std::vector<int> clicks;
  int hides = 0;
  bool allowEditing = true;
};

// An editor that keeps its text itself, as the text box of a calculator editor would.
class THostEdit : public TkxCustomEdit {
  KL_CLASS(THostEdit, TkxCustomEdit)
 public:
  using TkxCustomEdit::TkxCustomEdit;
  // The calculator reads its display from here, so assigning text directly changes what it shows
  // without marking the editor as modified.
  WideString GetDisplayText() override { return StringToWideString(text); }
  void SetInnerControlValue(const Variant& ADisplayValue) override {
    text = EditVariantText(ADisplayValue);
  }
  AnsiString text;
};

// Makes the key handlers public, so a test can call them with a chosen shift state instead of
// sending window messages. Quick closing follows a field that can change between two calls.
class TTestPopupCalculator : public TkxPopupCalculator {
  KL_CLASS(TTestPopupCalculator, TkxPopupCalculator)
 public:
  using TkxPopupCalculator::KeyDown;
  using TkxPopupCalculator::KeyPress;
  using TkxPopupCalculator::KeyUp;
  using TkxPopupCalculator::TkxPopupCalculator;
  bool QuickClose() override { return quickClose; }
  bool quickClose = false;
};

class CalcInputTest : public CalcTest {
 protected:
  static void Char(TWinControl* C, char Ch) {
    // The cast to BYTE keeps a character above 127 from being sign-extended into the message
    // parameter.
    SendMessageA(C->Handle(), WM_CHAR, static_cast<BYTE>(Ch), 1);
  }
  // Releases whatever key is held: the tests send the same 'X' after any key. The top two bits of
  // the last parameter mark a key that was down and is now going up, with a repeat count of 1.
  static void Up(TWinControl* C) { SendMessageA(C->Handle(), WM_KEYUP, 'X', 0xC0000001); }
  static void Key(TWinControl* C, WORD Vk, bool Ctrl = false) {
    // A key message does not carry the state of Ctrl, so it is set before the send and cleared
    // afterwards. SendMessage returns after the handler has run, so the clearing is not too early.
    // The key itself stays held until Up() is called.
    SetKeyDown(VK_CONTROL, Ctrl);
    SendMessageA(C->Handle(), WM_KEYDOWN, Vk, 1);
    SetKeyDown(VK_CONTROL, false);
  }
  static void Mouse(TWinControl* C, UINT Msg, const TPoint& P) {
    // The button flag goes with the press and the moves but not with the release, as Windows sends
    // them. A move made here is therefore a drag; the hover test sends its own moves with no flag.
    SendMessageA(C->Handle(), Msg, Msg == WM_LBUTTONDOWN || Msg == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                 Point(P));
  }
  // How many pixels of R show exactly the colour.
  static int Count(const DibSurface& S, const TRect& R, TColor Color) {
    int n = 0;
    // Right and Bottom are exclusive. The match is exact, so pixels blended at the edge of a
    // letter are not counted, and the tests ask for "some" or "none" rather than for a fixed
    // number.
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += S.At(x, y) == RGBOf(Color);
    return n;
  }
  TClickLog log;
};

TEST_F(CalcInputTest, KeyDownTable) {
  TTestCalculator* c = NewCalc(true);
  c->OnButtonClick = TkxCalcButtonClickEvent(&log, &TClickLog::Click);
  // A row with kxcbNone expects no click at all. The same letter can differ by Ctrl: 'R' clicks
  // kxcbMR with it and kxcbRev without, while 'C' clicks kxcbC alone and nothing with Ctrl, where
  // the copy character takes over.
  struct Row {
    WORD vk;
    bool ctrl;
    int button;
  } rows[] = {
      {VK_RETURN, false, kxcbEqual}, {VK_ESCAPE, false, kxcbC},  {VK_DELETE, false, kxcbCE},
      {'C', false, kxcbC},           {'C', true, kxcbNone},      {'L', true, kxcbMC},
      {'L', false, kxcbNone},        {'R', true, kxcbMR},        {'R', false, kxcbRev},
      {'M', true, kxcbMS},           {'P', true, kxcbMPlus},     {'P', false, kxcbNone},
      {VK_F9, false, kxcbSign},      {VK_LEFT, false, kxcbNone},
  };
  for (const Row& r : rows) {
    log.clicks.clear();
    Key(c, r.vk, r.ctrl);
    // Ends the hold, so KeyButton() is back to none for the check below and the next row starts
    // with no key down.
    Up(c);
    std::vector<int> expected;
    if (r.button != kxcbNone) expected.push_back(r.button);
    EXPECT_EQ(log.clicks, expected) << r.vk << " ctrl " << r.ctrl;
    EXPECT_EQ(c->KeyButton(), kxcbNone);
  }
}

TEST_F(CalcInputTest, CharacterTable) {
  TFormatSettings fs;
  // With a comma as the separator, ',' must click kxcbDecimal and '.' must click nothing. The
  // scoped settings last to the end of the test, so they cover all the rows.
  fs.DecimalSeparator = ',';
  TScopedFormatSettings german{fs};
  TTestCalculator* c = NewCalc(true);
  c->OnButtonClick = TkxCalcButtonClickEvent(&log, &TClickLog::Click);
  // The value 8 in the last row is the Backspace character, which arrives as a character message
  // like the digits do.
  struct Row {
    char ch;
    int button;
  } rows[] = {
      {'%', kxcbPercent}, {'*', kxcbMul},   {'+', kxcbAdd},        {'-', kxcbSub},
      {'/', kxcbDiv},     {'=', kxcbEqual}, {'@', kxcbSqrt},       {',', kxcbDecimal},
      {'.', kxcbNone},    {'x', kxcbNone},  {'7', kxcbDigit0 + 7}, {'0', kxcbDigit0},
      {8, kxcbBack},
  };
  for (const Row& r : rows) {
    log.clicks.clear();
    Char(c, r.ch);
    Up(c);
    std::vector<int> expected;
    if (r.button != kxcbNone) expected.push_back(r.button);
    EXPECT_EQ(log.clicks, expected) << r.ch;
  }
}

TEST_F(CalcInputTest, TypedSumAndHeldKeys) {
  TTestCalculator* c = NewCalc(true);
  // Each key is released before the next one. The keys give 12 + 3, and Enter then completes the
  // sum to 15.
  for (char ch : {'1', '2', '+', '3'}) {
    Char(c, ch);
    Up(c);
  }
  Key(c, VK_RETURN);
  Up(c);
  EXPECT_EQ(c->display, "15");
  // A held digit repeats its key press but clicks once, until released.
  Key(c, VK_ESCAPE);
  Up(c);
  // Two presses without a release stand for the auto-repeat of a held key: the second adds
  // nothing, so the display is "5" and not "55". The same character after a release counts as a
  // new press and gives "55".
  Char(c, '5');
  Char(c, '5');
  EXPECT_EQ(c->display, "5");
  EXPECT_EQ(c->KeyButton(), kxcbDigit0 + 5);
  EXPECT_TRUE(c->Button(kxcbDigit0 + 5).Down);
  Up(c);
  EXPECT_FALSE(c->Button(kxcbDigit0 + 5).Down);
  Char(c, '5');
  Up(c);
  EXPECT_EQ(c->display, "55");
  // A held Backspace keeps deleting.
  for (char ch : {'6', '7', '8'}) {
    // Brings the display from "55" to "55678", so that the three deletions below have digits to
    // remove.
    Char(c, ch);
    Up(c);
  }
  // No release comes between these, yet each one deletes: 55678, 5567, 556, 55. The rule for held
  // digits does not apply to this key.
  Char(c, 8);
  Char(c, 8);
  Char(c, 8);
  EXPECT_EQ(c->display, "55");
  Up(c);
  EXPECT_EQ(c->KeyButton(), kxcbNone);
  // The window asks for Tab, the arrows and Enter itself; otherwise dialog-style navigation could
  // take them before the calculator saw them.
  EXPECT_EQ(SendMessageA(c->Handle(), WM_GETDLGCODE, 0, 0),
            DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB);
}

TEST_F(CalcInputTest, ControlCharactersCopyAndPaste) {
  TTestCalculator* c = NewCalc(true);
  c->display = "42";
  // Ctrl+C and Ctrl+V reach a window as the characters 3 and 22, so copy and paste are checked on
  // the character path and not on the key-down path.
  Char(c, 3);
  EXPECT_EQ(Clipboard()->AsText(), "42");
  // The paste drops the currency sign and replaces the 42 instead of adding to it.
  Clipboard()->SetAsText("$17");
  Char(c, 22);
  EXPECT_EQ(c->display, "17");
}

TEST_F(CalcInputTest, MouseTracksThePressedButton) {
  TTestCalculator* c = NewCalc(true);
  const TPoint seven = Centre(c->Button(kxcbDigit0 + 7).Bounds);
  const TPoint eight = Centre(c->Button(kxcbDigit0 + 8).Bounds);
  // A press only arms the button and takes the focus. The click itself comes with the release, and
  // only if the pointer is then over the same button.
  Mouse(c, WM_LBUTTONDOWN, seven);
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(c->MouseButton(), kxcbDigit0 + 7);
  EXPECT_TRUE(c->Button(kxcbDigit0 + 7).Down);
  // Dragging onto another button shows neither as pressed: the armed button is still seven, which
  // goes down again once the pointer returns to it.
  Mouse(c, WM_MOUSEMOVE, eight);
  EXPECT_FALSE(c->Button(kxcbDigit0 + 7).Down);
  EXPECT_FALSE(c->Button(kxcbDigit0 + 8).Down);
  Mouse(c, WM_MOUSEMOVE, seven);
  EXPECT_TRUE(c->Button(kxcbDigit0 + 7).Down);
  Mouse(c, WM_LBUTTONUP, seven);
  EXPECT_EQ(c->display, "7");
  EXPECT_EQ(c->MouseButton(), kxcbNone);
  // Released elsewhere: no click.
  Mouse(c, WM_LBUTTONDOWN, eight);
  Mouse(c, WM_MOUSEMOVE, seven);
  Mouse(c, WM_LBUTTONUP, seven);
  EXPECT_EQ(c->display, "7");
  EXPECT_FALSE(c->Button(kxcbDigit0 + 8).Down);
  // A grayed button is not pressed.
  Mouse(c, WM_LBUTTONDOWN, Centre(c->Button(kxcbMR).Bounds));
  // The memory is still empty, so kxcbMR is grayed. The press must not arm it, and the release
  // that follows has nothing to click.
  EXPECT_EQ(c->MouseButton(), kxcbNone);
  Mouse(c, WM_LBUTTONUP, Centre(c->Button(kxcbMR).Bounds));
  EXPECT_EQ(c->display, "7");
}

TEST_F(CalcInputTest, HotButtonFollowsThePointerWhereThePainterTracks) {
  TTestCalculator* c = NewCalc(true);
  // Sent without the button flag, so this is a hover and not a drag.
  SendMessageA(c->Handle(), WM_MOUSEMOVE, 0, Point(Centre(c->Button(kxcbDigit0 + 5).Bounds)));
  EXPECT_EQ(c->HotButton(), kxcbNone);  // the standard painter does not track
  // GetButtonPainter() returns this field once it is set, so the same window goes from a painter
  // without hot buttons to one with them.
  c->painter = &TkxUltraFlatLookAndFeelPainter::StaticClass();
  SendMessageA(c->Handle(), WM_MOUSEMOVE, 0, Point(Centre(c->Button(kxcbDigit0 + 5).Bounds)));
  EXPECT_EQ(c->HotButton(), kxcbDigit0 + 5);
  // Moving from a hot button to a grayed one must clear the old hot button, not just refuse the
  // new one.
  SendMessageA(c->Handle(), WM_MOUSEMOVE, 0, Point(Centre(c->Button(kxcbMC).Bounds)));
  EXPECT_EQ(c->HotButton(), kxcbNone);  // grayed
  SendMessageA(c->Handle(), WM_MOUSEMOVE, 0, Point(Centre(c->Button(kxcbAdd).Bounds)));
  EXPECT_EQ(c->HotButton(), kxcbAdd);
  // No further mouse move arrives once the pointer has left the window, so this notification has
  // to clear the hot button.
  c->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(c->HotButton(), kxcbNone);
}

TEST_F(CalcInputTest, PaintsCaptionsInTheirColoursAndGrayedButtonsDisabled) {
  TTestCalculator* c = NewCalc(true);
  c->SetBounds(0, 0, 396, 262);
  DibSurface s(c->Width(), c->Height());
  auto paint = [&] {
    // The fill colour is none of those counted below, so pixels left from an earlier paint cannot
    // satisfy or spoil a count.
    s.Fill(RGB(1, 2, 3));
    c->PaintTo(s.DC(), 0, 0);
  };
  paint();
  EXPECT_EQ(s.At(1, 1), RGBOf(clBtnFace));
  EXPECT_GT(Count(s, c->Button(kxcbDigit0 + 7).Bounds, clBlue), 0);
  EXPECT_GT(Count(s, c->Button(kxcbSqrt).Bounds, clNavy), 0);
  EXPECT_GT(Count(s, c->Button(kxcbBack).Bounds, clMaroon), 0);
  EXPECT_GT(Count(s, c->Button(kxcbMS).Bounds, clRed), 0);
  // With an empty memory kxcbMC is grayed and shows no red. Storing 7 enables both it and kxcbMR,
  // and the second paint must show their captions in red.
  EXPECT_EQ(Count(s, c->Button(kxcbMC).Bounds, clRed), 0);
  Press(c, "7 MS");
  paint();
  EXPECT_GT(Count(s, c->Button(kxcbMC).Bounds, clRed), 0);
  EXPECT_GT(Count(s, c->Button(kxcbMR).Bounds, clRed), 0);
  c->SetEnabled(false);
  paint();
  // Disabling the whole control grays buttons that were active a moment ago, including kxcbMS,
  // which does not depend on the memory.
  EXPECT_EQ(Count(s, c->Button(kxcbDigit0 + 7).Bounds, clBlue), 0);
  EXPECT_EQ(Count(s, c->Button(kxcbMS).Bounds, clRed), 0);
}

TEST_F(CalcInputTest, WindowStyles) {
  TTestCalculator* c = NewCalc(true);
  c->SetBorderStyle(bsSingle);
  // Fetched after the border style is set, so the styles checked are those of the window with its
  // border.
  HWND h = c->Handle();
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP);
  EXPECT_TRUE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // Without this class style the second press of a quick double click arrives as an ordinary
  // press, so two fast clicks on a digit can enter it twice.
  EXPECT_FALSE(GetClassLongA(h, GCL_STYLE) & CS_DBLCLKS);
  auto* p = Create<TTestPopupCalculator>(form);
  p->SetParent(form);
  p->SetBorderStyle(bsSingle);
  // The popup leaves out the sunken edge even though it was given the same border style.
  EXPECT_FALSE(GetWindowLongA(p->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(p->IsPopup());
}

class PopupCalcTest : public CalcInputTest {
 protected:
  void SetUp() override {
    CalcInputTest::SetUp();
    edit = Create<THostEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(10, 200, 120, 24);
    // The editor is the owner. That is how the calculator finds the editor whose text it shows,
    // and why freeing the editor frees the calculator too.
    calc = Create<TTestPopupCalculator>(edit);
    calc->SetParent(form);
    calc->OnHidePopup = TNotifyEvent(&log, &TClickLog::Hide);
    edit->OnEditing = TkxEditEditingEvent(&log, &TClickLog::Editing);
    ShowOnTop(form);
  }
  THostEdit* edit = nullptr;
  TTestPopupCalculator* calc = nullptr;
};

TEST_F(PopupCalcTest, ShowsAndWritesTheEditorsText) {
  EXPECT_EQ(calc->Edit(), edit);
  edit->text = "12";
  // While the editor refuses editing the calculator writes nothing.
  log.allowEditing = false;
  // The refused digit must leave no trace in the calculator either: once editing is allowed, "+ 3
  // =" starts from the editor's 12 and gives 15.
  Press(calc, "4");
  EXPECT_EQ(edit->text, "12");
  EXPECT_FALSE(edit->ModifiedAfterEnter());
  log.allowEditing = true;
  Press(calc, "+ 3 =");
  EXPECT_EQ(edit->text, "15");
  EXPECT_TRUE(edit->ModifiedAfterEnter());
  Press(calc, "8 / 0 =");
  EXPECT_EQ(edit->text, "Error");
}

TEST_F(PopupCalcTest, KeysThatCloseThePopup) {
  struct Row {
    WORD vk;
    TShiftState shift;
    int hides;
    const char* text;
  } rows[] = {
      {VK_ESCAPE, {}, 1, "7"},  {VK_RETURN, {}, 1, "10"},   {VK_F4, {}, 1, "7"},
      {VK_UP, {ssAlt}, 1, "7"}, {VK_DOWN, {ssAlt}, 1, "7"}, {VK_UP, {}, 0, "7"},
      {VK_DELETE, {}, 0, "0"},
  };
  for (const Row& r : rows) {
    log.hides = 0;
    edit->text = "0";
    // Leaves 3 + pending with 7 on display. Enter completes it to 10 before closing, Escape and F4
    // close and keep the 7, and Delete clears the entry to 0 and stays open.
    Press(calc, "C 3 + 7");
    WORD key = r.vk;
    calc->KeyDown(key, r.shift);
    EXPECT_EQ(log.hides, r.hides) << r.vk;
    EXPECT_EQ(edit->text, r.text) << r.vk;
    if (r.vk == VK_ESCAPE) {
      // The key is set to 0 to mark it as handled, so nothing further acts on the same Escape.
      EXPECT_EQ(key, 0);
    }
    WORD up = r.vk;
    // Ends the hold of a key that pressed a button, so that the next row starts fresh.
    calc->KeyUp(up, r.shift);
  }
  // "=" closes only with quick closing.
  log.hides = 0;
  char eq = '=';
  calc->KeyPress(eq);
  EXPECT_EQ(log.hides, 0);
  calc->quickClose = true;
  calc->KeyPress(eq);
  EXPECT_EQ(log.hides, 1);
}

TEST_F(PopupCalcTest, InsertKeysCopyAndPaste) {
  edit->text = "25";
  WORD key = VK_INSERT;
  calc->KeyDown(key, TShiftState{ssCtrl});
  EXPECT_EQ(Clipboard()->AsText(), "25");
  Clipboard()->SetAsText("1E5");
  // KeyDown takes the key by reference and may have cleared it, so it is set again before the
  // second call.
  key = VK_INSERT;
  calc->KeyDown(key, TShiftState{ssShift});
  EXPECT_EQ(edit->text, "100000");
}

TEST_F(PopupCalcTest, AClickDoesNotTakeTheFocus) {
  calc->HandleNeeded();
  Mouse(calc, WM_LBUTTONDOWN, Centre(calc->Button(kxcbDigit0 + 4).Bounds));
  Mouse(calc, WM_LBUTTONUP, Centre(calc->Button(kxcbDigit0 + 4).Bounds));
  // Unlike the plain calculator, which takes the focus on a press, the popup leaves it where it
  // was, yet the click still enters its digit.
  EXPECT_FALSE(calc->Focused());
  EXPECT_EQ(edit->text, "4");
}

// Frees the calculator's editor, and with it the calculator, from whichever
// handler it is given to.
class TCalcFreer : public TObject {
  KL_CLASS(TCalcFreer, TObject)
 public:
  void Notify(TObject*) { Free(); }
  void Click(TObject*, int&) { Free(); }
  void Editing(TObject*, bool&) { Free(); }
  TkxCustomEdit* edit = nullptr;
  int calls = 0;

 private:
  void Free() {
    // Only the first call frees. Later calls are just counted, so a key path that goes on after
    // the editor is gone shows up as a count above 1 instead of a second free.
    if (++calls == 1) edit->Free();
  }
};

// Each handler the calculator reaches, by a real key, frees it: the key's
// path stops there and touches nothing of it again.
TEST_F(PopupCalcTest, AHandlerThatFreesTheCalculatorEndsTheKeysPath) {
  enum TEvent { evButtonClick, evEditing, evDisplayChange, evError, evResult };
  struct TCase {
    const char* name;
    TEvent event;
    const char* before;  // keys pressed before the handler is set
    WORD vk;             // the key down, or 0
    char ch;             // the character, or 0
    bool shift = false;
  } cases[] = {
      {"a digit, the button's handler", evButtonClick, "", 0, '5'},
      {"a digit, the editor's editing check", evEditing, "", 0, '5'},
      {"the separator, the editor's editing check", evEditing, "", 0, '.'},
      {"C, the display's change", evDisplayChange, "5", 'C', 0},
      {"= after an operation, the display's change", evDisplayChange, "2 + 3", 0, '='},
      {"= after a division by 0, the error", evError, "8 / 0", 0, '='},
      {"= after an operation, the result", evResult, "2 + 3", 0, '='},
      {"Shift+Insert, the display's change", evDisplayChange, "5", VK_INSERT, 0, true},
  };
  Clipboard()->SetAsText("7");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case uses the pair made in SetUp(). Each case destroys its pair, so the later ones
    // build their own.
    if (!edit) {
      edit = Create<THostEdit>(form);
      edit->SetParent(form);
      calc = Create<TTestPopupCalculator>(edit);
      calc->SetParent(form);
    }
    edit->text = "0";
    calc->HandleNeeded();
    // Pressed while no freeing handler is attached, so the handler can fire only for the key under
    // test. "2 + 3", for example, leaves a sum that "=" then completes.
    Press(calc, c.before);
    TCalcFreer freer;
    freer.edit = edit;
    switch (c.event) {
      case evButtonClick:
        calc->OnButtonClick = TkxCalcButtonClickEvent(&freer, &TCalcFreer::Click);
        break;
      case evEditing:
        edit->OnEditing = TkxEditEditingEvent(&freer, &TCalcFreer::Editing);
        break;
      case evDisplayChange:
        calc->OnDisplayChange = TNotifyEvent(&freer, &TCalcFreer::Notify);
        break;
      case evError:
        calc->OnError = TNotifyEvent(&freer, &TCalcFreer::Notify);
        break;
      case evResult:
        calc->OnResult = TNotifyEvent(&freer, &TCalcFreer::Notify);
        break;
    }
    // Watches the calculator from outside. The pointer may not be followed after the key, so this
    // token tells whether the object is gone, and the window handle is fetched now for the same
    // reason.
    TLiveToken alive(calc);
    const HWND window = calc->Handle();
    {
      // A fault inside a window procedure is swallowed by the system: the
      // counter sees it.
      poison_tests::TFaultCounter faults;
      // Both guards end with this block, so they cover the one message and not the set-up before
      // it.
      TFreedMemoryPoison poison;
      if (c.vk) {
        SetKeyDown(VK_SHIFT, c.shift);
        SendMessageA(window, WM_KEYDOWN, c.vk, 1);
        SetKeyDown(VK_SHIFT, false);
      } else {
        SendMessageA(window, WM_CHAR, static_cast<BYTE>(c.ch), 1);
      }
      EXPECT_EQ(faults.Faults(), 0);
    }
    // A count of 0 would mean the key never reached the handler, so the case would have tested
    // nothing; 2 or more would mean the path went on.
    EXPECT_EQ(freer.calls, 1);
    EXPECT_FALSE(alive);
    if (alive) {
      edit->Free();
    }
    // Both pointers are stale by now. Clearing the editor's makes the next case build a new pair.
    edit = nullptr;
    calc = nullptr;
  }
}

}  // namespace calc_input_tests
