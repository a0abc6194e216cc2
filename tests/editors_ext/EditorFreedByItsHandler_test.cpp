// Every editor kind survives a handler that frees it, as a handler of the
// program may (closing the form that holds the editor, say): each event the
// kind publishes, reached the way a user reaches it, by a key, a paste, a
// click or the wheel, and by a text set from code. Freed memory is filled
// with a pattern meanwhile, so that even a one-byte write into the freed
// editor fails at once.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "../editors/RealMouse.h"
#include "Clipbrd.h"
#include "DBLookupFixture.h"
#include "ExtCtrls.h"
#include "ImageFixture.h"
#include "StdCtrls.h"
#include "kxBlobEdit.h"
#include "kxButtonEdit.h"
#include "kxCalcEdit.h"
#include "kxCheckBox.h"
#include "kxComboBox.h"
#include "kxCurrencyEdit.h"
#include "kxDateEdit.h"
#include "kxGroupBox.h"
#include "kxHyperLinkEdit.h"
#include "kxImage.h"
#include "kxImageComboBox.h"
#include "kxLookupComboBox.h"
#include "kxMRUEdit.h"
#include "kxMaskEdit.h"
#include "kxMemo.h"
#include "kxPopupEdit.h"
#include "kxRadioGroup.h"
#include "kxSpinEdit.h"
#include "kxTextEdit.h"
#include "kxTimeEdit.h"

namespace {

enum THandlerEvent {
  evChange,
  evEditValueChanged,
  evValidate,
  evEditing,
  evButtonClick,
  evInitPopup,
  evPopup,
  evCloseUp,
  evNewLookupDisplayText,
  evDrawItem,
  evMeasureItem,
  evStartClick,
  evAssignPicture,
  evCustomClick,
  // The editor's own and the control's events.
  evAfterKeyDown,
  evEnter,
  evExit,
  evKeyDown,
  evKeyPress,
  evKeyUp,
  evMouseDown,
  evMouseUp,
  evMouseMove,
  evClick,
  evDblClick,
  evMouseWheel,
  // Asked by the popup and the in-place editor's host.
  evCloseQuery,
  evPostEditValue,
};

const char* const kEventNames[] = {"OnChange",
                                   "OnEditValueChanged",
                                   "OnValidate",
                                   "OnEditing",
                                   "OnButtonClick",
                                   "OnInitPopup",
                                   "OnPopup",
                                   "OnCloseUp",
                                   "OnNewLookupDisplayText",
                                   "OnDrawItem",
                                   "OnMeasureItem",
                                   "OnStartClick",
                                   "OnAssignPicture",
                                   "OnCustomClick",
                                   "OnAfterKeyDown",
                                   "OnEnter",
                                   "OnExit",
                                   "OnKeyDown",
                                   "OnKeyPress",
                                   "OnKeyUp",
                                   "OnMouseDown",
                                   "OnMouseUp",
                                   "OnMouseMove",
                                   "OnClick",
                                   "OnDblClick",
                                   "OnMouseWheel",
                                   "OnCloseQuery",
                                   "OnPostEditValue"};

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
  stKeyStroke,    // a character's key pressed, typed and released
  stReenter,      // the focus to another control and back
  stDoubleClick,  // two clicks within the double-click time
  stMenuCustom,   // the context menu's own item
  stPasteEnter,   // Ctrl+V, then Enter
  stNewText,      // a text no item begins with, then Enter
  stListClick,    // Alt+Down opens the list, a click picks one of its rows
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
                                  "a text from code",
                                  "a keystroke",
                                  "leaving and coming back",
                                  "a double click",
                                  "the context menu's own item",
                                  "Ctrl+V and Enter",
                                  "a new text and Enter",
                                  "a click on a row of the list"};

// Frees the editor whose event is reported, once (some events report the
// editor's properties or a part of it as their sender).
class TEditorFreer : public TObject {
  KL_CLASS(TEditorFreer, TObject)
 public:
  void Notify(TObject*) { FreeEditor(); }
  void Validate(TObject*, Variant&, AnsiString&, bool&) { FreeEditor(); }
  void Editing(TObject*, bool&) { FreeEditor(); }
  void Button(TObject*, int) { FreeEditor(); }
  void NewText(TObject*, const AnsiString&) { FreeEditor(); }
  void DrawItem(TkxCustomComboBox*, TkxCanvas*, int, const TRect&, TOwnerDrawState) {
    FreeEditor();
  }
  void MeasureItem(TkxCustomComboBox*, int, TkxCanvas*, int&) { FreeEditor(); }
  void Picture(TObject*, TPicture*) { FreeEditor(); }
  void Key(TObject*, uint16_t&, TShiftState) { FreeEditor(); }
  void KeyPress(TObject*, char&) { FreeEditor(); }
  void Mouse(TObject*, TMouseButton, TShiftState, int, int) { FreeEditor(); }
  void MouseMove(TObject*, TShiftState, int, int) { FreeEditor(); }
  void Wheel(TObject*, TShiftState, int, TPoint, bool&) { FreeEditor(); }
  void CloseQuery(TObject*, bool&) { FreeEditor(); }
  TkxCustomEdit* editor = nullptr;
  int calls = 0;

 private:
  void FreeEditor() {
    // A second call would reach a freed editor: the count shows it.
    if (++calls == 1) editor->Free();
  }
};

// An image whose context menu, instead of waiting for the user in the
// menu's own loop, chooses its custom item at once, as a click on it does.
class TMenuClickingImage : public TkxImage {
  KL_CLASS(TMenuClickingImage, TkxImage)
 public:
  using TkxImage::TkxImage;

 protected:
  void PopupContextMenu(int, int) override {
    TMenuItem* items = ContextMenu()->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (items->Items(i)->Tag() == lmiCustom) return items->Items(i)->Click();
  }
};

// The ways a user closes a shown popup.
enum TCloseStep {
  csEscape,
  csEnter,
  csAltDown,
  csAltUp,
  csAltF4,
  csClickOutside,
  csCloseButton,  // the close button of the popup's panel
  csOk,           // the popup's button whose modal result is OK
  csCancel,       // the popup's button whose modal result is Cancel
  csTypedOk,      // a character typed into the popup's editor, then OK
  csPastedOk,     // a picture pasted into the popup's editor, then OK
};

const char* const kCloseStepNames[] = {"Escape",
                                       "Enter",
                                       "Alt+Down",
                                       "Alt+Up",
                                       "Alt+F4",
                                       "a click outside",
                                       "the close button",
                                       "OK",
                                       "Cancel",
                                       "a typed character and OK",
                                       "a pasted picture and OK"};

// Runs a step once the popup shows, from whichever loop then runs: a popup
// that takes the focus runs its own until it closes. A popup the step left
// open (its loop had its turn) is closed by the last step.
class TWhenShown {
 public:
  TWhenShown(std::function<bool()> AShown, std::function<void()> AStep, std::function<void()> ALast)
      : shown_(std::move(AShown)), step_(std::move(AStep)), last_(std::move(ALast)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 10, &Tick);
  }
  ~TWhenShown() {
    Stop();
    current_ = nullptr;
  }
  TWhenShown(const TWhenShown&) = delete;
  TWhenShown& operator=(const TWhenShown&) = delete;
  bool Stepped() const { return stepped_; }
  bool Done() const { return last_ == nullptr; }

 private:
  void Stop() {
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TWhenShown* self = current_;
    if (!self || self->running_ || !self->last_ || !self->shown_()) return;
    self->running_ = true;
    if (self->stepped_) {
      self->Stop();
      std::function<void()> last = std::move(self->last_);
      self->last_ = nullptr;
      last();
    } else {
      self->step_();
      self->stepped_ = true;
    }
    self->running_ = false;
  }

  static inline TWhenShown* current_ = nullptr;
  std::function<bool()> shown_;
  std::function<void()> step_;
  std::function<void()> last_;
  UINT_PTR timer_ = 0;
  bool running_ = false;
  bool stepped_ = false;
};

struct TKind {
  const char* name;
  std::vector<THandlerEvent> events;
  std::vector<TStep> steps;
  char typed = '7';
  const char* pasted = "7";
  const char* codeText = "42";
  // The control's events no step of the kind reaches (keys the kind takes
  // for itself, clicks its inner edit takes, an exit its validation refuses).
  std::vector<THandlerEvent> silent = {};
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
    buttonsPanel = Make<TPanel>();
    buttonsPanel->SetBounds(200, 120, 160, 60);
    buttonsPanel->SetVisible(false);
    for (int result : {mrOk, mrCancel}) {
      auto* b = Make<TButton>(buttonsPanel);
      b->SetBounds(result == mrOk ? 4 : 80, 20, 70, 24);
      b->SetModalResult(result);
      b->SetDefault(result == mrOk);
      b->SetCancel(result == mrCancel);
    }
    ShowOnTop(form);
    SetForegroundWindow(form->Handle());
    colors = Open("Select * From Colors Order By ID");
    Pump();
  }

  // An editor of the class on the form: in place (as a host makes it) when
  // the case asks for it.
  template <class T>
  T* MakeEditor() {
    T* e = inplace ? static_cast<T*>(T::StaticClass().CreateInplace(form)) : Create<T>(form);
    e->SetParent(form);
    return e;
  }

  // A new editor of the kind, with a value, focused (activated in place).
  TkxCustomEdit* NewEditor(const std::string& AKind) {
    // Alt+F4 on a popup that keeps its editor closes the form as well.
    if (!form->Visible()) ShowOnTop(form);
    TkxCustomEdit* e = nullptr;
    if (AKind == "text") {
      e = MakeEditor<TkxTextEdit>();
      e->SetEditValue(Variant(AnsiString("12345")));
    } else if (AKind.rfind("mask", 0) == 0) {
      auto* m = MakeEditor<TkxMaskEdit>();
      const TkxEditMaskKind kind = AKind == "mask, standard"     ? emkStandard
                                   : AKind == "mask, expression" ? emkRegExpr
                                                                 : emkRegExprEx;
      m->Properties()->SetMaskKind(kind);
      m->Properties()->SetEditMask(kind == emkStandard ? "000-00" : "\\d\\d\\d-\\d\\d");
      e = m;
      e->HandleNeeded();
      e->SetEditValue(Variant(AnsiString(kind == emkStandard ? "12345" : "123-45")));
    } else if (AKind == "spin") {
      e = MakeEditor<TkxSpinEdit>();
      e->SetEditValue(Variant(5));
    } else if (AKind == "check box") {
      auto* b = MakeEditor<TkxCheckBox>();
      b->Style()->SetHotTrack(false);
      e = b;
    } else if (AKind == "combo box" || AKind == "MRU") {
      TkxCustomComboBox* c = AKind == "MRU"
                                 ? static_cast<TkxCustomComboBox*>(MakeEditor<TkxMRUEdit>())
                                 : MakeEditor<TkxComboBox>();
      auto* props = static_cast<TkxCustomTextEditProperties*>(c->GetActiveProperties());
      for (const char* item : {"Alpha", "Beta", "Gamma"}) props->LookupItems()->Add(item);
      e = c;
      e->SetEditValue(Variant(AnsiString("Alpha")));
    } else if (AKind.rfind("popup", 0) == 0) {
      auto* p = MakeEditor<TkxPopupEdit>();
      // With buttons that close it by their modal results, and a close button.
      const bool buttons = AKind == "popup, with buttons";
      p->Properties()->SetPopupControl(buttons ? buttonsPanel : panel);
      p->Properties()->SetPopupSysPanelStyle(buttons);
      e = p;
      e->SetEditValue(Variant(AnsiString("abc")));
    } else if (AKind == "button") {
      e = MakeEditor<TkxButtonEdit>();
      e->SetEditValue(Variant(AnsiString("abc")));
    } else if (AKind == "date") {
      e = MakeEditor<TkxDateEdit>();
      e->SetEditValue(Variant(45000.0));
    } else if (AKind == "lookup combo box") {
      auto* l = MakeEditor<TkxLookupComboBox>();
      l->Properties()->SetListSource(SourceOf(colors));
      l->Properties()->SetKeyFieldNames("Name");
      l->Properties()->SetListFieldNames("Name");
      e = l;
      e->SetEditValue(Variant(AnsiString("Red")));
    } else if (AKind == "memo") {
      e = MakeEditor<TkxMemo>();
      e->SetEditValue(Variant(AnsiString("12345")));
    } else if (AKind == "currency") {
      e = MakeEditor<TkxCurrencyEdit>();
      e->SetEditValue(Variant(5.0));
    } else if (AKind == "time") {
      e = MakeEditor<TkxTimeEdit>();
      e->SetEditValue(Variant(0.5));
    } else if (AKind == "calculator") {
      e = MakeEditor<TkxCalcEdit>();
      e->SetEditValue(Variant(5.0));
    } else if (AKind == "hyperlink") {
      auto* h = MakeEditor<TkxHyperLinkEdit>();
      h->Properties()->SetSingleClick(true);
      e = h;
      e->SetEditValue(Variant(AnsiString("abc")));
    } else if (AKind.rfind("image combo box", 0) == 0) {
      auto* c = MakeEditor<TkxImageComboBox>();
      // Sizeable, its popup has the panel with the close button.
      c->Properties()->SetDropDownSizeable(AKind == "image combo box, sizeable");
      int value = 0;
      for (const char* item : {"Alpha", "Beta", "Gamma"}) {
        TkxImageComboBoxItem* added = c->Properties()->Items()->Add();
        added->SetValue(Variant(++value));
        added->SetDescription(item);
      }
      e = c;
      e->SetEditValue(Variant(1));
    } else if (AKind == "BLOB") {
      e = MakeEditor<TkxBlobEdit>();
      e->SetEditValue(Variant(AnsiString("abc")));
    } else if (AKind.rfind("BLOB, ", 0) == 0) {
      // A kind of its own, and posting what its popup's OK gives.
      auto* b = MakeEditor<TkxBlobEdit>();
      const bool picture = AKind == "BLOB, picture";
      b->Properties()->SetBlobEditKind(picture ? bekPict : bekMemo);
      b->Properties()->SetImmediatePost(true);
      e = b;
      e->SetEditValue(Variant(picture ? image_fixture::BitmapFile(8, 8) : AnsiString("abc")));
    } else if (AKind == "image") {
      auto* i = MakeEditor<TMenuClickingImage>();
      i->Picture()->Assign(image_fixture::MakeBitmap(8, 8).get());
      TkxPopupMenuLayout* menu = i->Properties()->PopupMenuLayout();
      TkxPopupMenuItems items = menu->MenuItems();
      items.Include(lmiCustom);
      menu->SetMenuItems(items);
      e = i;
    } else if (AKind == "radio group") {
      auto* g = MakeEditor<TkxRadioGroup>();
      for (const char* item : {"Alpha", "Beta", "Gamma"})
        g->Properties()->Items()->Add()->SetCaption(item);
      e = g;
    } else if (AKind == "group box") {
      e = MakeEditor<TkxCustomGroupBox>();
    }
    const bool group = AKind == "radio group" || AKind == "group box";
    e->SetBounds(10, 10, 180, group ? 100 : 24);
    e->HandleNeeded();
    e->GetActiveProperties()->SetValidateOnEnter(true);
    if (immediatePost) e->GetActiveProperties()->SetImmediatePost(true);
    // The focus-taking popup's own message loop would hold the test.
    if (auto* drop = dynamic_cast<TkxCustomDropDownEdit*>(e))
      drop->PopupWindow()->SetModalLoop(false);
    Pump();
    // The group box takes no focus; the radio group's buttons take it.
    if (AKind == "group box") return e;
    // A host activates its editor, which takes the focus.
    if (inplace) e->Activate(editData);
    EXPECT_TRUE(PumpUntil(
        [e] {
          if (!e->Focused()) e->SetFocus();
          return e->Focused() || e->ContainsControl(FindControl(GetFocus()));
        },
        30000));
    return e;
  }

  static void Connect(TkxCustomEdit* AEdit, THandlerEvent AEvent, TEditorFreer* AFreer) {
    AFreer->editor = AEdit;
    TkxCustomEditProperties* props = AEdit->GetActiveProperties();
    const TNotifyEvent notify(AFreer, &TEditorFreer::Notify);
    auto* drop = dynamic_cast<TkxCustomDropDownEditProperties*>(props);
    auto* combo = dynamic_cast<TkxCustomComboBoxProperties*>(props);
    const TKeyEvent key(AFreer, &TEditorFreer::Key);
    const TMouseEvent mouse(AFreer, &TEditorFreer::Mouse);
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
      case evNewLookupDisplayText:
        static_cast<TkxCustomTextEditProperties*>(props)->OnNewLookupDisplayText =
            TkxNewLookupDisplayTextEvent(AFreer, &TEditorFreer::NewText);
        break;
      case evDrawItem:
        combo->OnDrawItem = TkxEditDrawItemEvent(AFreer, &TEditorFreer::DrawItem);
        break;
      case evMeasureItem:
        combo->OnMeasureItem = TkxEditMeasureItemEvent(AFreer, &TEditorFreer::MeasureItem);
        break;
      case evStartClick:
        static_cast<TkxCustomHyperLinkEditProperties*>(props)->OnStartClick = notify;
        break;
      case evAssignPicture: {
        const TkxImageAssignPictureEvent picture(AFreer, &TEditorFreer::Picture);
        if (auto* blob = dynamic_cast<TkxCustomBlobEditProperties*>(props))
          blob->OnAssignPicture = picture;
        else
          static_cast<TkxCustomImageProperties*>(props)->OnAssignPicture = picture;
        break;
      }
      case evCustomClick:
        static_cast<TkxCustomImageProperties*>(props)->OnCustomClick = notify;
        break;
      case evAfterKeyDown:
        AEdit->OnAfterKeyDown = key;
        break;
      case evEnter:
        AEdit->OnEnter = notify;
        break;
      case evExit:
        AEdit->OnExit = notify;
        break;
      case evKeyDown:
        AEdit->OnKeyDown = key;
        break;
      case evKeyPress:
        AEdit->OnKeyPress = TKeyPressEvent(AFreer, &TEditorFreer::KeyPress);
        break;
      case evKeyUp:
        AEdit->OnKeyUp = key;
        break;
      case evMouseDown:
        AEdit->OnMouseDown = mouse;
        break;
      case evMouseUp:
        AEdit->OnMouseUp = mouse;
        break;
      case evMouseMove:
        AEdit->OnMouseMove = TMouseMoveEvent(AFreer, &TEditorFreer::MouseMove);
        break;
      case evClick:
        AEdit->OnClick = notify;
        break;
      case evDblClick:
        AEdit->OnDblClick = notify;
        break;
      case evMouseWheel:
        AEdit->OnMouseWheel = TMouseWheelEvent(AFreer, &TEditorFreer::Wheel);
        break;
      case evCloseQuery:
        drop->OnCloseQuery = TCloseQueryEvent(AFreer, &TEditorFreer::CloseQuery);
        break;
      case evPostEditValue:
        AEdit->OnPostEditValue = notify;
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
    // What a paste takes: the kind's text, or a picture for an image.
    auto fill = [&] {
      if (dynamic_cast<TkxCustomImage*>(AEdit))
        Clipboard()->Assign(image_fixture::MakeBitmap(4, 4).get());
      else
        Clipboard()->SetAsText(AKind.pasted);
    };
    // Where a click lands: the check box's box, the radio group's second
    // button, the text area of the rest.
    auto clickTarget = [&]() -> std::pair<TControl*, TPoint> {
      if (auto* box = dynamic_cast<TkxCustomCheckBox*>(AEdit)) {
        const TRect r = box->CheckViewInfo()->CheckBoxRect;
        return {AEdit, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)};
      }
      if (dynamic_cast<TkxCustomRadioGroup*>(AEdit)) {
        if (AEdit->ControlCount() > 1) return {AEdit->Controls(1), TPoint(8, 8)};
        // In place its items are drawn, not controls.
        TkxCustomEditViewInfo* vi = AEdit->EditViewInfo();
        if (vi->ButtonCount() > 1) {
          const TRect r = vi->ButtonsInfo[1]->Bounds;
          return {AEdit, TPoint(r.Left + 6, (r.Top + r.Bottom) / 2)};
        }
      }
      return {AEdit, TPoint(20, 12)};
    };
    auto going = [&] { return AAlive.Alive(); };
    // Enter or Escape: the key, then its character.
    auto press = [&](WORD vk) {
      Key(keys, vk);
      if (AAlive) type(vk == VK_RETURN ? '\r' : 27);
    };
    // The popup opens on a posted message; one that opens on the in-place
    // activation is open already.
    auto openPopup = [&] {
      auto* drop = static_cast<TkxCustomDropDownEdit*>(AEdit);
      if (!drop->HasPopupWindow()) Key(keys, VK_DOWN, false, false, true);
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
        fill();
        select();
        ctrlLetter('V');
        break;
      case stShiftInsert:
        fill();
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
        if (AAlive) press(AStep == stEnter ? VK_RETURN : VK_ESCAPE);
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
        const auto [control, P] = clickTarget();
        mouse.Click(control, P, going);
        break;
      }
      case stDoubleClick: {
        const auto [control, P] = clickTarget();
        mouse.Click(control, P, going);
        if (!AAlive) break;
        mouse.Press(true);
        if (AAlive) mouse.Release();
        break;
      }
      case stButton: {
        TkxCustomEditViewInfo* vi = AEdit->EditViewInfo();
        if (vi->ButtonCount() == 0) break;
        const TRect r = vi->ButtonsInfo[vi->ButtonCount() - 1]->Bounds;
        mouse.Click(AEdit, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), going);
        break;
      }
      case stCodeText:
        AEdit->SetText(AKind.codeText);
        break;
      case stKeyStroke: {
        const WORD vk = static_cast<WORD>(VkKeyScanA(AKind.typed) & 0xFF);
        SendMessageA(keys, WM_KEYDOWN, vk, KeyData(vk));
        if (AAlive) type(AKind.typed);
        if (AAlive) SendMessageA(keys, WM_KEYUP, vk, KeyData(vk) | 0xC0000000);
        break;
      }
      case stReenter:
        other->SetFocus();
        Pump();
        if (AAlive) AEdit->SetFocus();
        break;
      case stMenuCustom:
        SendMessageA(AEdit->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(AEdit->Handle()),
                     MAKELPARAM(-1, -1));
        break;
      case stNewText:
        type('Z');
        if (AAlive) press(VK_RETURN);
        break;
      case stPasteEnter:
        fill();
        ctrlLetter('V');
        if (AAlive) press(VK_RETURN);
        break;
      case stListClick: {
        if (!openPopup()) break;
        auto* text = static_cast<TkxCustomTextEdit*>(AEdit);
        TWinControl* list = text->ILookupData() ? text->ILookupData()->GetList() : nullptr;
        // The last row shown, another than the editor's own.
        if (list) mouse.Click(list, TPoint(20, list->ClientHeight() - 6), going);
        break;
      }
    }
    Pump();
  }

  // One case: a new editor of the kind whose handler of the event frees it,
  // and what ARun (the editor, its token) does to it; answers whether the
  // handler ran.
  template <class F>
  int RunCase(const char* AKind, THandlerEvent AEvent, F ARun) {
    TkxCustomEdit* edit = NewEditor(AKind);
    TOwnedPtr<TEditorFreer> freer(Create<TEditorFreer>());
    Connect(edit, AEvent, freer.get());
    TLiveToken alive(edit);
    {
      // A fault inside a window procedure is swallowed by the system: the
      // counter sees it.
      poison_tests::TFaultCounter faults;
      TFreedMemoryPoison poison;
      ARun(edit, alive);
      EXPECT_EQ(faults.Faults(), 0);
    }
    EXPECT_LE(freer->calls, 1);
    EXPECT_EQ(!alive, freer->calls == 1);
    if (alive) edit->Free();
    FreeAndNil(editData);
    mouse.ReleaseHeld();
    Pump();
    // Nothing of the case stays for the next one once the user lets go of
    // the mouse: no popup shown, the popups' hooks gone with the last, no
    // mouse capture.
    EXPECT_TRUE(ShownPopups().empty());
    EXPECT_FALSE(PopupHooksInstalled());
    EXPECT_EQ(GetCapture(), nullptr);
    return freer->calls;
  }

  static TButton* FindButton(TWinControl* AIn, int AModalResult) {
    for (int i = 0; i < AIn->ControlCount(); ++i) {
      auto* b = dynamic_cast<TButton*>(AIn->Controls(i));
      if (b && b->ModalResult() == AModalResult) return b;
      auto* inner = dynamic_cast<TWinControl*>(AIn->Controls(i));
      if (TButton* found = inner ? FindButton(inner, AModalResult) : nullptr) return found;
    }
    return nullptr;
  }

  // Closes the shown popup as a user does: keys and presses of the popup's
  // buttons are posted as the keyboard and the mouse post them, and the
  // popup's loop takes them in turn; a click outside and on the close
  // button are the real mouse's.
  void CloseStep(TkxCustomDropDownEdit* AEdit, TCloseStep AStep, const TLiveToken& AAlive) {
    TkxCustomEditPopupWindow* popup = AEdit->PopupWindow();
    auto key = [&](WORD vk, bool alt = false, bool shift = false) {
      SetKeyDown(VK_MENU, alt);
      SetKeyDown(VK_SHIFT, shift);
      PostKey(vk, alt);
    };
    auto press = [&](TWinControl* AControl, TPoint P) {
      const LPARAM at = MAKELPARAM(P.X, P.Y);
      PostMessageA(AControl->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageA(AControl->Handle(), WM_LBUTTONUP, 0, at);
    };
    auto button = [&](int AModalResult) {
      if (TButton* b = FindButton(popup, AModalResult))
        press(b, TPoint(b->Width() / 2, b->Height() / 2));
    };
    switch (AStep) {
      case csEscape:
        key(VK_ESCAPE);
        break;
      case csEnter:
        key(VK_RETURN);
        break;
      case csAltDown:
      case csAltUp:
        key(AStep == csAltDown ? VK_DOWN : VK_UP, true);
        break;
      case csAltF4:
        key(VK_F4, true);
        break;
      case csClickOutside:
        mouse.Click(other, TPoint(5, 5), [&] { return AAlive.Alive(); });
        break;
      case csCloseButton: {
        // The real mouse: the popup tracks it, and its leaving as the
        // freed editor takes the popup along.
        const TRect r = popup->GetViewInfo()->CloseButtonRect;
        if (!r.IsEmpty())
          mouse.Click(popup, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2),
                      [&] { return AAlive.Alive(); });
        break;
      }
      case csOk:
      case csCancel:
        button(AStep == csOk ? mrOk : mrCancel);
        break;
      case csTypedOk:
        PostMessageA(GetFocus(), WM_CHAR, 'x', 1);
        button(mrOk);
        break;
      case csPastedOk:
        Clipboard()->Assign(image_fixture::MakeBitmap(4, 4).get());
        key(VK_INSERT, false, true);
        button(mrOk);
        break;
    }
  }

  // Opens the popup by Alt+Down and closes it by the step from within the
  // popup's own message loop, which runs while it holds the focus.
  void RunInPopupLoop(TkxCustomEdit* AEdit, TCloseStep AStep, const TLiveToken& AAlive) {
    auto* drop = static_cast<TkxCustomDropDownEdit*>(AEdit);
    drop->PopupWindow()->SetModalLoop(true);
    TWhenShown when([&] { return !AAlive || drop->HasPopupWindow(); },
                    [&] { CloseStep(drop, AStep, AAlive); },
                    // A way that does not close this popup leaves it to the
                    // code, so that its loop ends.
                    [&] {
                      if (AAlive) drop->CloseUp(false);
                    });
    Key(KeyWindow(AEdit), VK_DOWN, false, false, true);
    EXPECT_TRUE(PumpUntil(
        [&] { return when.Done() || (when.Stepped() && (!AAlive || !drop->HasPopupWindow())); },
        30000));
    ResetKeyboard();
    Pump();
  }

  void TearDown() override {
    FreeAndNil(editData);
    DBLookupFixture::TearDown();
  }

  TEdit* other = nullptr;
  TPanel* panel = nullptr;
  // A popup's content with an OK (the default) and a Cancel button.
  TPanel* buttonsPanel = nullptr;
  // Cases of in-place editors and of posting at once.
  bool inplace = false;
  bool immediatePost = false;
  TkxCustomEditData* editData = nullptr;
  TQuery* colors = nullptr;
  real_mouse::TRealMouse mouse;
};

// The kinds, each with the events it publishes and the steps that reach them.
const std::vector<TKind>& FreedKinds() {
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
  auto dropPlus = [&](std::vector<THandlerEvent> AMore) {
    std::vector<THandlerEvent> events = dropEvents;
    events.insert(events.end(), AMore.begin(), AMore.end());
    return events;
  };
  const std::vector<TStep> popupSteps = {stAltDown, stPopupEscape, stButton};
  const std::vector<TStep> listSteps =
      with({stUp, stDown, stAltDown, stPopupEscape, stButton, stNewText, stListClick});
  std::vector<THandlerEvent> mruEvents =
      dropPlus({evNewLookupDisplayText, evDrawItem, evMeasureItem, evButtonClick});
  static const std::vector<TKind> kinds = {
      {"text", changes, textSteps, '7', "7", "42", {evClick}},
      {"mask, standard", changes, textSteps, '7', "7", "42", {evClick}},
      {"mask, expression", changes, textSteps, '7', "7", "42", {evExit, evClick}},
      {"mask, extended expression", changes, textSteps, '7', "7", "42", {evExit, evClick}},
      {"spin", plus({}), with({stUp, stDown, stWheel, stButton}), '7', "7", "42", {evAfterKeyDown}},
      {"check box",
       {evChange, evEditValueChanged, evEditing},
       {stSpace, stClick},
       '7',
       "7",
       "42",
       {evDblClick}},
      {"combo box",
       dropPlus({evNewLookupDisplayText, evDrawItem, evMeasureItem}),
       listSteps,
       'B',
       "Ga",
       "Beta",
       {evAfterKeyDown, evClick}},
      {"MRU", mruEvents, listSteps, 'B', "Ga", "Beta", {evAfterKeyDown, evClick}},
      {"popup",
       {evChange, evEditValueChanged, evEditing, evInitPopup, evPopup, evCloseUp},
       with(popupSteps)},
      {"button", plus({evButtonClick}), with({stButton})},
      {"date", dropEvents, with(popupSteps), '1', "1", "1/2/2020", {evExit}},
      {"lookup combo box", dropEvents, listSteps, 'G', "Bl", "Blue", {evAfterKeyDown, evClick}},
      {"memo", changes, textSteps, '7', "7", "42", {evAfterKeyDown, evClick}},
      {"currency", changes, textSteps, '7', "7", "42", {evClick}},
      // A digit that changes the hour of "12:00:00 PM", so that Enter and
      // Escape validate and revert it.
      {"time",
       {evChange, evEditValueChanged, evValidate, evEditing},
       with({stUp, stDown, stWheel, stButton}),
       '0',
       "1",
       "10:00",
       {evAfterKeyDown}},
      {"calculator", dropEvents, with(popupSteps)},
      {"hyperlink", plus({evStartClick}), with({stClick}), '7', "7", "42", {evClick, evDblClick}},
      {"image combo box",
       dropEvents,
       {stType, stUp, stDown, stWheel, stEnter, stLeave, stAltDown, stPopupEscape, stButton},
       'B',
       "7",
       "42",
       {evAfterKeyDown, evClick, evDblClick}},
      {"BLOB", popupEvents, popupSteps},
      {"image",
       {evChange, evEditValueChanged, evEditing, evAssignPicture, evCustomClick},
       {stCtrlX, stShiftDelete, stCtrlV, stShiftInsert, stMenuCustom, stPasteEnter}},
      {"radio group",
       {evChange, evEditValueChanged, evEditing},
       {stClick, stDown, stUp, stLeave},
       '7',
       "7",
       "42",
       {evDblClick}},
      {"group box", {}, {}, '7', "7", "42", {evExit, evMouseWheel}},
  };
  return kinds;
}

// The editor's own key event and the control's events, each by the steps
// that reach it.
const std::vector<std::pair<THandlerEvent, std::vector<TStep>>>& FreedControlEvents() {
  static const std::vector<std::pair<THandlerEvent, std::vector<TStep>>> events = {
      {evAfterKeyDown, {stUp, stEnter, stEscape}},
      {evEnter, {stReenter}},
      {evExit, {stLeave}},
      {evKeyDown, {stKeyStroke, stDelete, stEnter}},
      {evKeyPress, {stKeyStroke, stEnter}},
      {evKeyUp, {stKeyStroke}},
      {evMouseDown, {stClick, stButton}},
      {evMouseUp, {stClick, stButton}},
      {evMouseMove, {stClick}},
      {evClick, {stClick, stButton}},
      {evDblClick, {stDoubleClick}},
      {evMouseWheel, {stWheel}},
  };
  return events;
}

// One case a kind and its control's events, or a kind and its own events:
// the cases are many and long, so that sharding splits them.
struct TFreedCase {
  int kind;
  bool controlEvents;
};

std::vector<TFreedCase> FreedCases() {
  std::vector<TFreedCase> cases;
  for (int k = 0; k < static_cast<int>(FreedKinds().size()); ++k)
    for (bool control : {true, false}) cases.push_back({k, control});
  return cases;
}

std::string FreedCaseName(const ::testing::TestParamInfo<int>& AInfo) {
  const TFreedCase c = FreedCases()[AInfo.param];
  std::string name = FreedKinds()[c.kind].name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name + (c.controlEvents ? "_ControlEvents" : "_OwnEvents");
}

class EditorFreedByItsHandlerSteps : public EditorFreedByItsHandlerTest,
                                     public ::testing::WithParamInterface<int> {};

TEST_P(EditorFreedByItsHandlerSteps, NoStepTouchesTheFreedEditor) {
  const TFreedCase c = FreedCases()[GetParam()];
  const TKind& kind = FreedKinds()[c.kind];
  // Runs each step with a new editor of the kind that frees itself on the
  // event; answers how many of the steps reached the event.
  auto runRow = [&](THandlerEvent AEvent, const std::vector<TStep>& ASteps) {
    int fired = 0;
    for (TStep step : ASteps) {
      SCOPED_TRACE(testing::Message()
                   << kind.name << ", " << kEventNames[AEvent] << ", " << kStepNames[step]);
      fired += RunCase(kind.name, AEvent, [&](TkxCustomEdit* AEdit, const TLiveToken& AAlive) {
        Run(AEdit, kind, step, AAlive);
      });
    }
    return fired;
  };
  if (c.controlEvents) {
    for (const auto& [event, steps] : FreedControlEvents()) {
      const int fired = runRow(event, steps);
      const bool silent =
          std::find(kind.silent.begin(), kind.silent.end(), event) != kind.silent.end();
      EXPECT_EQ(fired > 0, !silent) << kind.name << ", " << kEventNames[event];
    }
  } else {
    // Each event the kind publishes is reached by one step of the kind at least.
    for (THandlerEvent event : kind.events)
      EXPECT_GT(runRow(event, kind.steps), 0) << kind.name << ", " << kEventNames[event];
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditorFreedByItsHandlerSteps,
                         ::testing::Range(0, static_cast<int>(FreedCases().size())), FreedCaseName);

// Closing a popup asks OnCloseQuery in some of the ways a user closes it:
// each way, with the popup's own message loop running as it does for a user,
// and a handler that frees the editor, of the kinds that publish the event.
TEST_F(EditorFreedByItsHandlerTest, ClosingAPopupEndsAtTheEditorItsHandlerFreed) {
  const std::vector<TCloseStep> ways = {csEscape, csEnter,        csAltDown,    csAltUp,
                                        csAltF4,  csClickOutside, csCloseButton};
  auto with = [&](std::vector<TCloseStep> AMore) {
    std::vector<TCloseStep> steps = ways;
    steps.insert(steps.end(), AMore.begin(), AMore.end());
    return steps;
  };
  const struct {
    const char* name;
    std::vector<THandlerEvent> events;
    std::vector<TCloseStep> steps;
  } kinds[] = {
      {"popup, with buttons", {evCloseQuery, evCloseUp}, with({csOk, csCancel})},
      {"image combo box, sizeable", {evCloseQuery, evCloseUp}, ways},
      {"BLOB, memo",
       {evCloseQuery, evCloseUp, evChange, evEditValueChanged, evValidate, evEditing},
       with({csCancel, csTypedOk})},
      {"BLOB, picture",
       {evCloseQuery, evCloseUp, evAssignPicture, evChange, evEditValueChanged, evValidate},
       with({csCancel, csPastedOk})},
  };
  for (const auto& kind : kinds)
    for (THandlerEvent event : kind.events) {
      int fired = 0;
      for (TCloseStep step : kind.steps) {
        SCOPED_TRACE(testing::Message()
                     << kind.name << ", " << kEventNames[event] << ", " << kCloseStepNames[step]);
        fired += RunCase(kind.name, event, [&](TkxCustomEdit* AEdit, const TLiveToken& AAlive) {
          RunInPopupLoop(AEdit, step, AAlive);
        });
      }
      EXPECT_GT(fired, 0) << kind.name << ", " << kEventNames[event];
    }
}

// In place, as a host drives its editor: posting fires OnPostEditValue, and
// the change events run with the editor marked modified for the host.
TEST_F(EditorFreedByItsHandlerTest, AnInplaceEditorEndsThePathAtItsFreeingHandler) {
  inplace = true;
  immediatePost = true;
  const std::vector<THandlerEvent> all = {evPostEditValue, evChange, evEditValueChanged,
                                          evValidate};
  const std::vector<THandlerEvent> noValidate = {evPostEditValue, evChange, evEditValueChanged};
  const std::vector<THandlerEvent> popupEvents = {evInitPopup, evPopup, evCloseUp};
  const std::vector<TStep> popupSteps = {stAltDown, stPopupEscape};
  const TKind kinds[] = {
      {"text", all, {stType, stEnter, stEscape, stCtrlV, stLeave}},
      {"mask, standard", all, {stType, stEnter, stEscape, stShiftInsert}},
      {"check box", noValidate, {stSpace, stClick}},
      {"radio group", noValidate, {stClick}},
      {"combo box", all, {stAltDown, stEnter, stNewText, stListClick}, 'B', "Ga", "Beta"},
      {"image combo box", all, {stType, stUp, stDown, stAltDown, stEnter}, 'B'},
      {"currency", all, {stEnter}},
      {"calculator", all, {stEnter}},
      {"lookup combo box", all, {stAltDown, stEnter, stListClick}, 'G', "Bl", "Blue"},
      {"image", noValidate, {stCtrlV, stCtrlX}},
      // Every popup kind: Alt+Down opens and closes it, or Escape closes it.
      // The popup editor's opens on the activation, before the handler is set.
      {"date", popupEvents, popupSteps},
      {"calculator", popupEvents, popupSteps},
      {"popup", {evCloseUp}, popupSteps},
      // The keys go to its focused OK button.
      {"popup, with buttons", {evCloseUp}, popupSteps},
      // In place no host gives the plain BLOB editor a field to take its kind
      // from: raw data, which has no popup to open.
      {"BLOB", {evInitPopup}, popupSteps},
      {"BLOB, memo", {evCloseUp}, popupSteps},
      {"BLOB, picture", {evCloseUp}, popupSteps},
      {"MRU", popupEvents, popupSteps, 'B', "Ga", "Beta"},
      {"combo box", popupEvents, popupSteps, 'B', "Ga", "Beta"},
      {"image combo box", popupEvents, popupSteps, 'B'},
      {"lookup combo box", popupEvents, popupSteps, 'G', "Bl", "Blue"},
  };
  for (const TKind& kind : kinds)
    for (THandlerEvent event : kind.events) {
      int fired = 0;
      for (TStep step : kind.steps) {
        SCOPED_TRACE(testing::Message() << kind.name << ", in place, " << kEventNames[event] << ", "
                                        << kStepNames[step]);
        fired += RunCase(kind.name, event, [&](TkxCustomEdit* AEdit, const TLiveToken& AAlive) {
          Run(AEdit, kind, step, AAlive);
        });
      }
      EXPECT_GT(fired, 0) << kind.name << ", in place, " << kEventNames[event];
    }
}

}  // namespace
