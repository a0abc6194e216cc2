// Every editor kind survives a handler that frees it, as a handler of the
// program may (closing the form that holds the editor, say): each event the
// kind publishes, reached the way a user reaches it, by a key, a paste, a
// click or the wheel, and by a text set from code. Freed memory is filled
// with a pattern meanwhile, so that even a one-byte write into the freed
// editor fails at once.
#include <string>
#include <vector>

#include "../editors/FreedMemoryPoison.h"
#include "Clipbrd.h"
#include "DBLookupFixture.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "kxButtonEdit.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxDateEdit.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxPopupEdit.h"
#include "kxSpinEdit.h"
#include "kxTextEdit.h"

namespace {

enum THandlerEvent {
  evChange,
  evEditValueChanged,
  evValidate,
  evEditing,
  evButtonClick,
  evInitPopup,
  evPopup,
  evCloseUp
};

const char* const kEventNames[] = {"OnChange",  "OnEditValueChanged", "OnValidate",
                                   "OnEditing", "OnButtonClick",      "OnInitPopup",
                                   "OnPopup",   "OnCloseUp"};

// The ways a user (or the program's code) reaches the events.
enum TStep {
  stType,         // a character typed at the caret
  stDelete,       // Delete over a selection
  stBackspace,    // Backspace over a selection
  stCtrlX,        // Ctrl+X over a selection
  stCtrlV,        // Ctrl+V over a selection
  stShiftInsert,  // Shift+Insert over a selection
  stShiftDelete,  // Shift+Delete over a selection
  stMenuDelete,   // the edit menu's Delete over a selection
  stEnter,        // a character, then Enter
  stEscape,       // a character, then Escape
  stLeave,        // a character, then the focus to another control
  stUp,           // the Up key
  stDown,         // the Down key
  stWheel,        // one notch of the mouse wheel
  stAltDown,      // Alt+Down opens the popup, Alt+Down again closes it
  stPopupEscape,  // Alt+Down opens the popup, Escape closes it
  stSpace,        // Space pressed and released
  stClick,        // the left button pressed and released over the editor
  stButton,       // the left button pressed and released over the last button
  stCodeText,     // the program sets the editor's text
};

const char* const kStepNames[] = {"a typed character",
                                  "Delete",
                                  "Backspace",
                                  "Ctrl+X",
                                  "Ctrl+V",
                                  "Shift+Insert",
                                  "Shift+Delete",
                                  "the menu's Delete",
                                  "Enter",
                                  "Escape",
                                  "leaving",
                                  "Up",
                                  "Down",
                                  "the wheel",
                                  "Alt+Down twice",
                                  "Escape on the popup",
                                  "Space",
                                  "a click",
                                  "a button click",
                                  "a text from code"};

// Frees the editor that reports the event, once.
class TEditorFreer : public TObject {
  KL_CLASS(TEditorFreer, TObject)
 public:
  void Notify(TObject* Sender) { FreeSender(Sender); }
  void Validate(TObject* Sender, Variant&, AnsiString&, bool&) { FreeSender(Sender); }
  void Editing(TObject* Sender, bool&) { FreeSender(Sender); }
  void Button(TObject* Sender, int) { FreeSender(Sender); }
  int calls = 0;

 private:
  void FreeSender(TObject* Sender) {
    // A second call would reach a freed editor: the count shows it.
    if (++calls == 1) Sender->Free();
  }
};

struct TKind {
  const char* name;
  std::vector<THandlerEvent> events;
  std::vector<TStep> steps;
  char typed = '7';
  const char* pasted = "7";
  const char* codeText = "42";
};

class EditorFreedByItsHandlerTest : public DBLookupFixture {
 protected:
  void SetUp() override {
    DBLookupFixture::SetUp();
    form->SetBounds(60, 60, 400, 300);
    other = Make<TEdit>();
    other->SetBounds(10, 200, 100, 24);
    panel = Make<TPanel>();
    panel->SetBounds(200, 120, 120, 60);
    panel->SetVisible(false);
    ShowOnTop(form);
    SetForegroundWindow(form->Handle());
    colors = Open("Select * From Colors Order By ID");
    Pump();
  }

  // A new editor of the kind, with a value, focused.
  TkxCustomEdit* NewEditor(const std::string& AKind) {
    TkxCustomEdit* e = nullptr;
    if (AKind == "text") {
      e = Make<TkxTextEdit>();
      e->SetEditValue(Variant(AnsiString("12345")));
    } else if (AKind.rfind("mask", 0) == 0) {
      auto* m = Make<TkxMaskEdit>();
      const TkxEditMaskKind kind = AKind == "mask, standard"     ? emkStandard
                                   : AKind == "mask, expression" ? emkRegExpr
                                                                 : emkRegExprEx;
      m->Properties()->SetMaskKind(kind);
      m->Properties()->SetEditMask(kind == emkStandard ? "000-00" : "\\d\\d\\d-\\d\\d");
      e = m;
      e->HandleNeeded();
      e->SetEditValue(Variant(AnsiString(kind == emkStandard ? "12345" : "123-45")));
    } else if (AKind == "spin") {
      e = Make<TkxSpinEdit>();
      e->SetEditValue(Variant(5));
    } else if (AKind == "check box") {
      auto* b = Make<TkxCheckBox>();
      b->Style()->SetHotTrack(false);
      e = b;
    } else if (AKind == "combo box" || AKind == "MRU") {
      TkxCustomComboBox* c = AKind == "MRU" ? static_cast<TkxCustomComboBox*>(Make<TkxMRUEdit>())
                                            : Make<TkxComboBox>();
      auto* props = static_cast<TkxCustomTextEditProperties*>(c->GetActiveProperties());
      for (const char* item : {"Alpha", "Beta", "Gamma"}) props->LookupItems()->Add(item);
      e = c;
      e->SetEditValue(Variant(AnsiString("Alpha")));
    } else if (AKind == "popup") {
      auto* p = Make<TkxPopupEdit>();
      p->Properties()->SetPopupControl(panel);
      e = p;
      e->SetEditValue(Variant(AnsiString("abc")));
    } else if (AKind == "button") {
      e = Make<TkxButtonEdit>();
      e->SetEditValue(Variant(AnsiString("abc")));
    } else if (AKind == "date") {
      e = Make<TkxDateEdit>();
      e->SetEditValue(Variant(45000.0));
    } else if (AKind == "lookup combo box") {
      auto* l = Make<TkxLookupComboBox>();
      l->Properties()->SetListSource(SourceOf(colors));
      l->Properties()->SetKeyFieldNames("Name");
      l->Properties()->SetListFieldNames("Name");
      e = l;
      e->SetEditValue(Variant(AnsiString("Red")));
    } else if (AKind == "memo") {
      e = Make<TkxMemo>();
      e->SetEditValue(Variant(AnsiString("12345")));
    }
    e->SetBounds(10, 10, 180, 24);
    e->HandleNeeded();
    e->GetActiveProperties()->SetValidateOnEnter(true);
    // The focus-taking popup's own message loop would hold the test.
    if (auto* drop = dynamic_cast<TkxCustomDropDownEdit*>(e))
      drop->PopupWindow()->SetModalLoop(false);
    Pump();
    EXPECT_TRUE(PumpUntil(
        [e] {
          if (!e->Focused()) e->SetFocus();
          return e->Focused();
        },
        30000));
    return e;
  }

  static void Connect(TkxCustomEdit* AEdit, THandlerEvent AEvent, TEditorFreer* AFreer) {
    TkxCustomEditProperties* props = AEdit->GetActiveProperties();
    const TNotifyEvent notify(AFreer, &TEditorFreer::Notify);
    auto* drop = dynamic_cast<TkxCustomDropDownEditProperties*>(props);
    switch (AEvent) {
      case evChange:
        props->OnChange = notify;
        break;
      case evEditValueChanged:
        props->OnEditValueChanged = notify;
        break;
      case evValidate:
        props->OnValidate = TkxEditValidateEvent(AFreer, &TEditorFreer::Validate);
        break;
      case evEditing:
        AEdit->OnEditing = TkxEditEditingEvent(AFreer, &TEditorFreer::Editing);
        break;
      case evButtonClick:
        if (auto* mru = dynamic_cast<TkxCustomMRUEditProperties*>(props))
          mru->OnButtonClick = notify;
        else
          props->OnButtonClick = TkxEditButtonClickEvent(AFreer, &TEditorFreer::Button);
        break;
      case evInitPopup:
        drop->OnInitPopup = notify;
        break;
      case evPopup:
        drop->OnPopup = notify;
        break;
      case evCloseUp:
        drop->OnCloseUp = notify;
        break;
    }
  }

  static HWND KeyWindow(TkxCustomEdit* AEdit) {
    TWinControl* inner = AEdit->InnerControl();
    return inner && inner->HandleAllocated() ? inner->Handle() : AEdit->Handle();
  }
  static LPARAM KeyData(WORD vk, bool alt = false) {
    return 1 | (static_cast<LPARAM>(MapVirtualKeyA(vk, 0)) << 16) | (alt ? 0x20000000 : 0);
  }
  // A key down with the modifiers held, as the window receives it.
  static void Key(HWND AWindow, WORD vk, bool shift = false, bool ctrl = false, bool alt = false) {
    SetKeyDown(VK_SHIFT, shift);
    SetKeyDown(VK_CONTROL, ctrl);
    SetKeyDown(VK_MENU, alt);
    SendMessageA(AWindow, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, KeyData(vk, alt));
    ResetKeyboard();
  }
  // The mouse as the user drives it: the real cursor and the real button.
  void Click(TWinControl* AControl, TPoint P, const TLiveToken& AAlive) {
    const TPoint s = AControl->ClientToScreen(P);
    SetCursorPos(s.X, s.Y);
    Pump();
    for (DWORD flags : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
      if (!AAlive) return;
      INPUT input{};
      input.type = INPUT_MOUSE;
      input.mi.dwFlags = flags;
      // Each press stamped more than the double-click time after the last:
      // no two clicks of the table make a double click.
      clock_ += GetDoubleClickTime() + 1;
      input.mi.time = clock_;
      SendInput(1, &input, sizeof(input));
      Pump();
    }
  }

  // Runs one step; every message is sent only while the editor lives.
  void Run(TkxCustomEdit* AEdit, const TKind& AKind, TStep AStep, const TLiveToken& AAlive) {
    const HWND keys = KeyWindow(AEdit);
    auto select = [&] { SendMessageA(keys, EM_SETSEL, 1, 3); };
    auto type = [&](char c) { SendMessageA(keys, WM_CHAR, static_cast<unsigned char>(c), 1); };
    auto ctrlLetter = [&](char c) {
      SetKeyDown(VK_CONTROL, true);
      SendMessageA(keys, WM_KEYDOWN, c, KeyData(c));
      SetKeyDown(VK_CONTROL, true);
      if (AAlive) SendMessageA(keys, WM_CHAR, c - 'A' + 1, 1);
      ResetKeyboard();
    };
    // The popup opens on a posted message.
    auto openPopup = [&] {
      Key(keys, VK_DOWN, false, false, true);
      auto* drop = static_cast<TkxCustomDropDownEdit*>(AEdit);
      return PumpUntil([&] { return !AAlive || drop->HasPopupWindow(); }, 30000) && AAlive;
    };
    switch (AStep) {
      case stType:
        type(AKind.typed);
        break;
      case stDelete:
        select();
        Key(keys, VK_DELETE);
        break;
      case stBackspace:
        select();
        Key(keys, VK_BACK);
        if (AAlive) type('\b');
        break;
      case stCtrlX:
        select();
        ctrlLetter('X');
        break;
      case stCtrlV:
        Clipboard()->SetAsText(AKind.pasted);
        select();
        ctrlLetter('V');
        break;
      case stShiftInsert:
        Clipboard()->SetAsText(AKind.pasted);
        select();
        Key(keys, VK_INSERT, true);
        break;
      case stShiftDelete:
        select();
        Key(keys, VK_DELETE, true);
        break;
      case stMenuDelete:
        select();
        SendMessageA(keys, WM_CLEAR, 0, 0);
        break;
      case stEnter:
      case stEscape:
        type(AKind.typed);
        if (!AAlive) break;
        Key(keys, AStep == stEnter ? VK_RETURN : VK_ESCAPE);
        if (AAlive) type(AStep == stEnter ? '\r' : 27);
        break;
      case stLeave:
        type(AKind.typed);
        if (AAlive) other->SetFocus();
        break;
      case stUp:
      case stDown:
        Key(keys, AStep == stUp ? VK_UP : VK_DOWN);
        break;
      case stWheel: {
        const TPoint s = AEdit->ClientToScreen(TPoint(20, 10));
        SendMessageA(keys, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(s.X, s.Y));
        break;
      }
      case stAltDown:
      case stPopupEscape:
        if (!openPopup()) break;
        if (AStep == stAltDown)
          Key(GetFocus(), VK_DOWN, false, false, true);
        else
          Key(GetFocus(), VK_ESCAPE);
        break;
      case stSpace:
        SendMessageA(AEdit->Handle(), WM_KEYDOWN, VK_SPACE, KeyData(VK_SPACE));
        if (AAlive) SendMessageA(AEdit->Handle(), WM_CHAR, ' ', KeyData(VK_SPACE));
        if (AAlive)
          SendMessageA(AEdit->Handle(), WM_KEYUP, VK_SPACE, KeyData(VK_SPACE) | 0xC0000000);
        break;
      case stClick: {
        TPoint P(20, 12);
        if (auto* box = dynamic_cast<TkxCustomCheckBox*>(AEdit)) {
          const TRect r = box->CheckViewInfo()->CheckBoxRect;
          P = TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        }
        Click(AEdit, P, AAlive);
        break;
      }
      case stButton: {
        TkxCustomEditViewInfo* vi = AEdit->EditViewInfo();
        if (vi->ButtonCount() == 0) break;
        const TRect r = vi->ButtonsInfo[vi->ButtonCount() - 1]->Bounds;
        Click(AEdit, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), AAlive);
        break;
      }
      case stCodeText:
        AEdit->SetText(AKind.codeText);
        break;
    }
    Pump();
  }

  TEdit* other = nullptr;
  TPanel* panel = nullptr;
  TQuery* colors = nullptr;
  DWORD clock_ = 0;
};

TEST_F(EditorFreedByItsHandlerTest, NoStepTouchesTheFreedEditor) {
  const std::vector<TStep> textSteps = {stType,  stDelete,      stBackspace,   stCtrlX,
                                        stCtrlV, stShiftInsert, stShiftDelete, stMenuDelete,
                                        stEnter, stEscape,      stLeave,       stCodeText};
  auto with = [&](std::vector<TStep> AMore) {
    std::vector<TStep> steps = textSteps;
    steps.insert(steps.end(), AMore.begin(), AMore.end());
    return steps;
  };
  const std::vector<THandlerEvent> changes = {evChange, evEditValueChanged, evValidate, evEditing};
  auto plus = [&](std::vector<THandlerEvent> AMore) {
    std::vector<THandlerEvent> events = changes;
    events.insert(events.end(), AMore.begin(), AMore.end());
    return events;
  };
  const std::vector<THandlerEvent> popupEvents = {evInitPopup, evPopup, evCloseUp};
  std::vector<THandlerEvent> dropEvents = plus(popupEvents);
  const TKind kinds[] = {
      {"text", changes, textSteps},
      {"mask, standard", changes, textSteps},
      {"mask, expression", changes, textSteps},
      {"mask, extended expression", changes, textSteps},
      {"spin", plus({}), with({stUp, stDown, stWheel, stButton}), '7', "7", "42"},
      {"check box", {evChange, evEditValueChanged, evEditing}, {stSpace, stClick}},
      {"combo box", dropEvents, with({stUp, stDown, stAltDown, stPopupEscape, stButton}), 'B', "Ga",
       "Beta"},
      {"MRU", plus({evButtonClick, evInitPopup, evPopup, evCloseUp}),
       with({stUp, stDown, stAltDown, stPopupEscape, stButton}), 'B', "Ga", "Beta"},
      {"popup",
       {evChange, evEditValueChanged, evEditing, evInitPopup, evPopup, evCloseUp},
       with({stAltDown, stPopupEscape, stButton})},
      {"button", plus({evButtonClick}), with({stButton})},
      {"date", dropEvents, with({stAltDown, stPopupEscape, stButton}), '1', "1", "1/2/2020"},
      {"lookup combo box", dropEvents, with({stUp, stDown, stAltDown, stPopupEscape, stButton}),
       'G', "Bl", "Blue"},
      {"memo", changes, textSteps},
  };
  for (const TKind& kind : kinds) {
    for (THandlerEvent event : kind.events) {
      int fired = 0;
      for (TStep step : kind.steps) {
        SCOPED_TRACE(testing::Message()
                     << kind.name << ", " << kEventNames[event] << ", " << kStepNames[step]);
        TkxCustomEdit* edit = NewEditor(kind.name);
        TOwnedPtr<TEditorFreer> freer(Create<TEditorFreer>());
        Connect(edit, event, freer.get());
        TLiveToken alive(edit);
        {
          TFreedMemoryPoison poison;
          Run(edit, kind, step, alive);
        }
        EXPECT_LE(freer->calls, 1);
        EXPECT_EQ(!alive, freer->calls == 1);
        fired += freer->calls;
        if (alive) edit->Free();
        Pump();
      }
      // Each event is reached by one step of the kind at least.
      EXPECT_GT(fired, 0) << kind.name << ", " << kEventNames[event];
    }
  }
}

}  // namespace
