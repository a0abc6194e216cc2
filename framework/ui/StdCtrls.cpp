/*
 * Wraps the Windows EDIT class as single-line and multi-line edit controls, and presents a memo's
 * text as a list of lines. Properties are kept in fields and sent to the window when one exists;
 * those that are creation styles rebuild it through RecreateWnd. DestroyWnd saves what the user
 * may have changed, and CreateWnd applies it to the next window. The line list stores nothing of
 * its own: it splits the control's text on each read, and an edit of one line joins the lines and
 * sets the whole text again.
 */
#include "StdCtrls.h"

#include "Forms.h"

// ---------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetControlStyle(
      TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  // Keeps an edit on its own colour instead of taking the parent's.
  parentColor_ = false;
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "EDIT");
  Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  // Indexed by the alignment's number, so the order must match the enum: value 1 picks ES_RIGHT
  // and 2 picks ES_CENTER.
  static constexpr DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
  Params.Style |= alignments[alignment_];
  if (!hideSelection_) Params.Style |= ES_NOHIDESEL;
  if (oemConvert_) Params.Style |= ES_OEMCONVERT;
  if (charCase_ == ecUpperCase) Params.Style |= ES_UPPERCASE;
  if (charCase_ == ecLowerCase) Params.Style |= ES_LOWERCASE;
  if (borderStyle_ == bsSingle) {
    // The border depends on Ctl3D() only under bsSingle, which is why CMCtl3DChanged rebuilds the
    // window in that case alone.
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

void TCustomEdit::CreateWnd() {
  creating_ = true;
  // A handler of the new window's first messages may free the edit.
  const TLiveToken alive(this);
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    if (alive) creating_ = false;
    throw;
  }
  creating_ = false;
  HWND wnd = WindowHandle();
  SendMessageA(wnd, EM_LIMITTEXT, maxLength_, 0);
  SendMessageA(wnd, EM_SETREADONLY, readOnly_, 0);
  // Zero means no masking, which a new edit window has anyway. The BYTE cast keeps characters
  // above 127 from being sign-extended into a huge WPARAM.
  if (passwordChar_) SendMessageA(wnd, EM_SETPASSWORDCHAR, static_cast<BYTE>(passwordChar_), 0);
  // Follows the inherited creation, so that setting the initial text cannot disturb the restored
  // flag.
  SendMessageA(wnd, EM_SETMODIFY, modified_, 0);
  SendMessageA(wnd, EM_SETSEL, selStart_, selStart_ + selLength_);
}

void TCustomEdit::DestroyWnd() {
  // These three read the live window, so they must run before the inherited call destroys it.
  modified_ = Modified();
  selStart_ = SelStart();
  selLength_ = SelLength();
  TWinControl::DestroyWnd();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
  if (charCase_ == Value) return;
  charCase_ = Value;
  RecreateWnd();
}

void TCustomEdit::SetMaxLength(int Value) {
  maxLength_ = Value;
  // Limits what the user can type, not text set from code; zero stands for the control's own
  // maximum.
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_LIMITTEXT, Value, 0);
}

void TCustomEdit::SetPasswordChar(char Value) {
  if (passwordChar_ == Value) return;
  passwordChar_ = Value;
  if (HandleAllocated()) {
    SendMessageA(WindowHandle(), EM_SETPASSWORDCHAR, static_cast<BYTE>(Value), 0);
    Invalidate();
  }
}

void TCustomEdit::SetReadOnly(bool Value) {
  readOnly_ = Value;
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETREADONLY, Value, 0);
}

bool TCustomEdit::Modified() {
  // Typing changes the flag in the window without touching the field, so the field counts only
  // while there is no window.
  return HandleAllocated() ? SendMessageA(WindowHandle(), EM_GETMODIFY, 0, 0) != 0 : modified_;
}

void TCustomEdit::SetModified(bool Value) {
  modified_ = Value;
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETMODIFY, Value, 0);
}

int TCustomEdit::SelStart() {
  if (!HandleAllocated()) return selStart_;
  DWORD start = 0;
  // The position is taken through the pointer because the message's return value packs start and
  // end into 16 bits each, too few for text beyond 65535 characters.
  SendMessageA(WindowHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int Value) {
  selStart_ = Value;
  // Moving the start collapses the selection to a caret; set the length afterwards.
  selLength_ = 0;
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETSEL, Value, Value);
}

int TCustomEdit::SelLength() {
  if (!HandleAllocated()) return selLength_;
  DWORD start = 0, end = 0;
  SendMessageA(WindowHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int Value) {
  // Asks the window first, since the user may have moved the caret. With a start of 3, a Value of
  // 4 selects from 3 up to 7.
  int start = SelStart();
  selStart_ = start;
  selLength_ = Value;
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETSEL, start, start + Value);
}

// Window positions count from 0 and Copy from 1: a start of 3 and length of 4 read characters 4 to
// 7.
AnsiString TCustomEdit::SelText() { return Copy(Text(), SelStart() + 1, SelLength()); }

void TCustomEdit::SetSelText(const AnsiString& Value) {
  // Without a selection the text goes in at the caret. The zero WPARAM makes the replacement one
  // that cannot be undone.
  SendMessageA(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomEdit::SelectAll() {
  // An end of -1 stands for the end of the text.
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::Clear() { SetText(""); }

void TCustomEdit::ClearSelection() { SendMessageA(Handle(), WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { SendMessageA(Handle(), WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { SendMessageA(Handle(), WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { SendMessageA(Handle(), WM_PASTE, 0, 0); }

// These are window styles the window takes only when it is made.
void TCustomEdit::SetHideSelection(bool Value) {
  if (hideSelection_ == Value) return;
  hideSelection_ = Value;
  RecreateWnd();
}

void TCustomEdit::SetOEMConvert(bool Value) {
  if (oemConvert_ == Value) return;
  oemConvert_ = Value;
  RecreateWnd();
}

void TCustomEdit::SetAlignment(TAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  RecreateWnd();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) return CNCommand(Message.As<TWMCommand>());
  TWinControl::Dispatch(Message);
}

void TCustomEdit::CNCommand(TWMCommand& Message) {
  // The window's own text setting while it is being created is no change.
  if (Message.NotifyCode() == EN_CHANGE && !creating_) Change();
}

void TCustomEdit::CMEnter(TMessage& Message) {
  // No selecting while the left button is down, because the click is about to place the caret, and
  // none in a multi-line edit.
  if (autoSelect_ && !ControlState().Contains(csLButtonDown) &&
      (GetWindowLongPtrA(WindowHandle(), GWL_STYLE) & ES_MULTILINE) == 0)
    SelectAll();
  TWinControl::CMEnter(Message);
}

void TCustomEdit::CMCtl3DChanged(TMessage& Message) {
  if (borderStyle_ == bsSingle) RecreateWnd();
  TWinControl::CMCtl3DChanged(Message);
}

// ---------------------------------------------------------------------------
// TEditLines

// A rich edit box may give bare CRs; any break ends a line.
std::vector<AnsiString> TEditLines::Split() {
  std::vector<AnsiString> lines;
  AnsiString text = edit_->Text();
  size_t start = 0;
  // A break closes a line but opens none: "a\r\n\r\nb" gives "a", "" and "b", while "a\r\n" gives
  // just "a" and an empty text gives no lines.
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == AnsiString::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF is skipped as one break of two characters; the length test keeps a CR at the very end
    // from reading past the text.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

// The last line gets no line break, so that the window shows no empty line after it.
void TEditLines::Join(const std::vector<AnsiString>& Lines) {
  AnsiString text;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i) text += "\r\n";
    text += Lines[i];
  }
  edit_->SetText(text);
}

AnsiString TEditLines::Get(int Index) {
  std::vector<AnsiString> lines = Split();
  // The code relies on Error not returning, as the line below indexes without a further test.
  if (Index < 0 || Index >= static_cast<int>(lines.size())) Error(SListIndexError, Index);
  return lines[Index];
}

// Splits the whole text on each call, so a loop over a long memo should keep the count.
int TEditLines::GetCount() { return static_cast<int>(Split().size()); }

void TEditLines::Put(int Index, const AnsiString& S) {
  std::vector<AnsiString> lines = Split();
  if (Index < 0 || Index >= static_cast<int>(lines.size())) Error(SListIndexError, Index);
  lines[Index] = S;
  Join(lines);
}

void TEditLines::Clear() { edit_->SetText(""); }

void TEditLines::Delete(int Index) {
  std::vector<AnsiString> lines = Split();
  if (Index < 0 || Index >= static_cast<int>(lines.size())) Error(SListIndexError, Index);
  lines.erase(lines.begin() + Index);
  Join(lines);
}

void TEditLines::Insert(int Index, const AnsiString& S) {
  std::vector<AnsiString> lines = Split();
  // An Index equal to the count is allowed here, unlike in Put and Delete, and appends the line.
  if (Index < 0 || Index > static_cast<int>(lines.size())) Error(SListIndexError, Index);
  lines.insert(lines.begin() + Index, S);
  Join(lines);
}

// The text as it stands: line breaks are the window's CR LF pairs.
AnsiString TEditLines::GetTextStr() {
  AnsiString text = edit_->Text();
  // Adds a final break only where one is lacking: "a" becomes "a\r\n", "a\r\n" stays as it is, and
  // an empty text stays empty.
  if (!text.empty() && (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0))
    text += "\r\n";
  return text;
}

// Any line break (CR, LF or CR LF) becomes CR LF, which the window shows as one.
void TEditLines::SetTextStr(const AnsiString& Value) {
  AnsiString text;
  // Room for bare CRs or LFs, which grow by one character each; past this the string simply grows.
  text.reserve(Value.size() + Value.size() / 16);
  for (size_t i = 0; i < Value.size(); ++i) {
    char c = Value[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < Value.size() && Value[i + 1] == '\n') ++i;
      text += "\r\n";
    } else {
      text += c;
    }
  }
  // Drops one final break, the counterpart of the one GetTextStr adds, so text passed from one to
  // the other gains no empty line: "a\rb\n" ends as "a\r\nb".
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  edit_->SetText(text);
}

// ---------------------------------------------------------------------------
// TCustomMemo

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
  SetBounds(Left(), Top(), 185, 89);
  TControlStyle style = ControlStyle();
  // A memo's height is free, not tied to a single text line as in the base class.
  style.Exclude(csFixedHeight);
  SetControlStyle(style);
  SetAutoSelect(false);
  // The list works on this memo through a plain pointer; the memo owns it, so the list does not
  // outlive it.
  lines_ = std::make_unique<TEditLines>(this);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  Params.Style |= ES_MULTILINE;
  // Has to follow the inherited call, which sets ES_AUTOHSCROLL; a multi-line edit wraps its lines
  // when that style is absent.
  if (wordWrap_) Params.Style &= ~ES_AUTOHSCROLL;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) Params.Style |= WS_VSCROLL;
  // A horizontal bar means long lines scroll instead of wrapping.
  if ((scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) && !wordWrap_)
    Params.Style |= WS_HSCROLL;
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  if (scrollBars_ == Value) return;
  scrollBars_ = Value;
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool Value) {
  if (wordWrap_ == Value) return;
  wordWrap_ = Value;
  RecreateWnd();
}

void TCustomMemo::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) return WMGetDlgCode(Message);
  TCustomEdit::Dispatch(Message);
}

void TCustomMemo::WMGetDlgCode(TMessage& Message) {
  // Runs first because it supplies the whole Result, whose flags are then adjusted.
  DefaultHandler(Message);
  if (wantTabs_)
    Message.Result |= DLGC_WANTTAB;
  else
    Message.Result &= ~DLGC_WANTTAB;
  // Without DLGC_WANTALLKEYS, Return is left to the dialog, where it can press the default button
  // instead of starting a new line.
  if (!wantReturns_) Message.Result &= ~DLGC_WANTALLKEYS;
}

// The list also names the button, check box, radio button and group box classes whose methods are
// defined in StdButtons.cpp.
KL_CLASS_IMPL(TCustomEdit)
KL_CLASS_IMPL(TEdit)
KL_CLASS_IMPL(TEditLines)
KL_CLASS_IMPL(TCustomMemo)
KL_CLASS_IMPL(TMemo)
KL_CLASS_IMPL(TButtonControl)
KL_CLASS_IMPL(TButton)
KL_CLASS_IMPL(TCustomCheckBox)
KL_CLASS_IMPL(TCheckBox)
KL_CLASS_IMPL(TRadioButton)
KL_CLASS_IMPL(TCustomGroupBox)
KL_CLASS_IMPL(TGroupBox)
KL_CLASS_IMPL(TCustomLabel)
KL_CLASS_IMPL(TLabel)
KL_CLASS_IMPL(TListControlItems)
KL_CLASS_IMPL(TCustomListBox)
KL_CLASS_IMPL(TListBox)
KL_CLASS_IMPL(TCustomComboBox)
KL_CLASS_IMPL(TComboBox)
