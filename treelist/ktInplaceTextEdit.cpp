// The text editor over its rich-edit window, its context menu, its text
// painter, and the editors' unit entry.
#include "ktInplaceTextEdit.h"

#include "Forms.h"
#include "ResStrings.h"
#include "ktConsts.h"

namespace kt {

namespace text_edit {

// IRichEditOleCallback's identity, as the platform declares it.
constexpr GUID kIIDRichEditOleCallback{
    0x00020D03, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The window sends these notices only when asked. WndProc relies on the change notice for case
// conversion and Change(), and on the selection notice for SelectionChanged.
constexpr LPARAM kEventMask = ENM_CHANGE | ENM_DRAGDROPDONE | ENM_SELCHANGE;  // $80011

// The unit's state, made by its first initialization and dropped by its last
// finalization.
struct TUnitState {
  // Counts nested initializations; only the first loads and only the last finalization unloads.
  int refCount = 0;
  // Stays null when the library could not be loaded.
  HMODULE richEdit = nullptr;
  AnsiString captions[7];
};
// A static inside the function is built on first use, so the state is ready even if another unit's
// start-up code asks for it early.
TUnitState& UnitState() {
  static TUnitState state;
  return state;
}

const TResStringRec* const kCaptionIds[7] = {
    &SktEditMenuUndo,  &SktEditMenuRedo,   &SktEditMenuCut,      &SktEditMenuCopy,
    &SktEditMenuPaste, &SktEditMenuDelete, &SktEditMenuSelectAll};

// The menu's rows: a command, or -1 for a separator.
constexpr int kMenuRows[] = {tmcUndo,  tmcRedo,   -1, tmcCut,      tmcCopy,
                             tmcPaste, tmcDelete, -1, tmcSelectAll};

bool IsLeftButtonHeld() {
  // A replacement for the system function is used when one is installed.
  TktAsyncKeyStateFunction f = AsyncKeyStateFunction();
  if (!f) f = GetAsyncKeyState;
  // The system reports physical buttons, so with swapped buttons the logical left one is the
  // right. A negative result has the top bit set, which means the button is down.
  return f(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
}

}  // namespace text_edit

using namespace text_edit;

// --- the unit ---------------------------------------------------------------------

void ktInplaceEditorsInitialize() {
  TUnitState& s = UnitState();
  if (s.refCount++ > 0) return;
  // A missing library must not bring up the system's error box.
  const UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE lib = LoadLibraryA("RICHED20.DLL");
  SetErrorMode(oldMode);
  // Small handle values count as a failed load, so the rest of the unit needs to test for null
  // only.
  s.richEdit = reinterpret_cast<UINT_PTR>(lib) < 32 ? nullptr : lib;
  for (int i = 0; i < 7; ++i) s.captions[i] = LoadResString(kCaptionIds[i]);
}

void ktInplaceEditorsFinalize() {
  TUnitState& s = UnitState();
  // A finalization without a matching initialization is ignored instead of taking the count below
  // zero.
  if (s.refCount == 0 || --s.refCount > 0) return;
  if (s.richEdit) FreeLibrary(s.richEdit);
  s.richEdit = nullptr;
  for (AnsiString& caption : s.captions) caption.clear();
}

bool RichEditLibraryLoaded() { return UnitState().richEdit != nullptr; }

// --- painting without a window ------------------------------------------------------

void TktInplaceTextEditMeta::DrawContent(HDC DC, const TRect& Rect, TktEditViewData* ViewData,
                                         bool FromWindowPaint) const {
  if (ViewData->IsEditClass && FromWindowPaint) return;  // the window shows the text
  // Relies on the view data having been created as the text editor's type.
  auto* data = static_cast<TktTextEditViewData*>(ViewData);
  AnsiString text =
      VarIsNull(data->Value) || VarIsEmpty(data->Value) ? AnsiString() : VarToStr(data->Value);
  // A positive DataLength limits how much is drawn; zero or less means the whole text. The next
  // step caps it, so DataLength 10 with a text of 4 gives 4.
  int count = data->DataLength > 0 ? data->DataLength : static_cast<int>(text.size());
  count = std::min(count, static_cast<int>(text.size()));
  text = TktInplaceTextEdit::ApplyCaseToText(text, data->CharCase);
  // One password character for each byte of the text, so count stays within it.
  if (data->PasswordChar) text.assign(text.size(), data->PasswordChar);
  TRect r = Rect;
  // The same insets as in UpdateFormatRect, so the text does not jump when a cell changes between
  // being painted and being edited. With Rect.Left 0 and a left margin of 2 the text starts at 3.
  r.Left += 1 + data->TextMargins.Left;
  r.Top += 1 + data->TextMargins.Top;
  r.Right -= 1 + data->TextMargins.Right;
  r.Bottom -= 1;
  if (data->Alignment == taRightJustify) r.Right -= 1;
  // The low bits carry the alignment: 0 for left, 1 for centre, 2 for right. The layout and
  // drawing options are added to them.
  WORD flags = 0;
  if (data->Alignment == taCenter) flags |= 1;
  if (data->Alignment == taRightJustify) flags |= 2;
  static constexpr WORD layouts[] = {0, ktdtVCenter, ktdtBottom, ktdtWordBreak};
  // The value indexes the table above, so one outside 0 to 3 adds no layout flag.
  if (data->VerticalLayout >= 0 && data->VerticalLayout <= 3)
    flags |= layouts[data->VerticalLayout];
  if (data->Transparent) flags |= ktdtTransparent;
  if (data->KeepBkMode) flags |= ktdtKeepBkMode;
  if (data->EndEllipsis) flags |= ktdtEndEllipsis;
  const TColor textColor = static_cast<TColor>(data->TextColor);
  const TColor backColor = static_cast<TColor>(data->BkColor);
  // Measuring uses the same rectangle and flags as drawing, so both wrap the text alike.
  if (!data->MeasureOnly) {
    DrawTextInRect(DC, text.c_str(), count, nullptr, textColor, backColor, data->Font, data->Brush,
                   flags, r, Rect);
    return;
  }
  int lineHeight = 0;
  const int height = DrawTextInRect(DC, text.c_str(), count, &lineHeight, textColor, backColor,
                                    data->Font, data->Brush, flags | ktdtMeasure, r, Rect);
  // Takes off the vertical insets applied above, one pixel at the top, one at the bottom, and the
  // top margin. A height of 30 without a margin leaves 28; with a line height of 14 that is 2
  // lines of 14.
  data->TextHeight = height - data->TextMargins.Top - 2;
  data->LineCount = lineHeight > 0 ? data->TextHeight / lineHeight : 0;
  // With no full line the old LineHeight is kept, which also avoids a division by zero.
  if (data->LineCount > 0) data->LineHeight = data->TextHeight / data->LineCount;
}

// --- construction ---------------------------------------------------------------------

TktInplaceTextEdit::TktInplaceTextEdit(TComponent* AOwner) : TktInplaceEdit(AOwner) {
  SetControlStyle(TControlStyle{csClickEvents, csSetCaption, csDoubleClicks});
  parentColor_ = false;
}

TktInplaceTextEdit::~TktInplaceTextEdit() = default;

void TktInplaceTextEdit::Loaded() {
  TktInplaceEdit::Loaded();
  // Text changes skip the case conversion while the component is loading, so it is done once here.
  ApplyCharCase();
}

// --- properties ---------------------------------------------------------------------------

AnsiString TktInplaceTextEdit::ApplyCaseToText(const AnsiString& Text, TEditCharCase Case) {
  switch (Case) {
    case ecUpperCase:
      return AnsiUpperCase(Text);
    case ecLowerCase:
      return AnsiLowerCase(Text);
    default:
      return Text;
  }
}

void TktInplaceTextEdit::SetCharCase(TEditCharCase Value) {
  if (charCase_ == Value) return;
  charCase_ = Value;
  ApplyCharCase();
}

void TktInplaceTextEdit::SetStoredMaxLength(int Value) {
  // Bit 2 marks the limit as set explicitly, and RefreshDataProperties then leaves it alone.
  SetStoredValues(StoredValues() | 2);
  SetMaxLength(Value);
}

void TktInplaceTextEdit::SetOEMConvert(bool Value) {
  if (oemConvert_ == Value) return;
  oemConvert_ = Value;
  // ES_OEMCONVERT is given in CreateParams, so a new window is needed for the change to take
  // effect.
  RecreateWnd();
}

void TktInplaceTextEdit::SetPasswordChar(char Value) {
  if (passwordChar_ == Value) return;
  passwordChar_ = Value;
  // Without a window the character is only stored; CreateParams and CreateWnd apply it later.
  if (!HandleAllocated()) return;
  SendMessageA(WindowHandle(), EM_SETPASSWORDCHAR, static_cast<BYTE>(Value), 0);
  // Set again so that the window draws it masked (or plain).
  const bool modified = GetModified();
  SetText(GetText());
  SetModified(modified);
}

void TktInplaceTextEdit::ApplyCharCase() {
  if (charCase_ == ecNormal) return;
  const AnsiString text = GetText();
  const AnsiString cased = ApplyCaseToText(text, charCase_);
  // Stops here when the text already has the right case, so the caret and the undo list are not
  // disturbed on every change.
  if (cased == text) return;
  TLiveToken alive(this);
  // SetText raises change notices of its own. The flag makes WndProc and CMTextChanged pass over
  // them, which would otherwise convert again and report the change twice.
  applyingCase_ = true;
  int start = 0, end = 0;
  const bool window = HandleAllocated();
  // Setting the text moves the caret, so the selection is put back afterwards and the user can go
  // on typing in the middle of a word.
  if (window) GetSelection(start, end);
  const bool modified = GetModified();
  SetText(cased);
  if (!alive) return;
  SetModified(modified);
  if (window && HandleAllocated()) SetSelection(start, end);
  applyingCase_ = false;
}

void TktInplaceTextEdit::ApplyMaxLength(int Value) {
  // Without a window only maxLength_ holds the limit, and CreateWnd sends it.
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_EXLIMITTEXT, 0, Value);
}

void TktInplaceTextEdit::SetMaxLength(int Value) {
  if (Value < 0) Value = 0;
  if (maxLength_ == Value) return;
  maxLength_ = Value;
  ApplyMaxLength(Value);
}

// --- selection ---------------------------------------------------------------------------------

void TktInplaceTextEdit::GetSelection(int& Start, int& End) {
  // Both ends are 0 without a window, so callers need no check of their own.
  Start = End = 0;
  if (!HandleAllocated()) return;
  CHARRANGE range{};
  SendMessageA(WindowHandle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  Start = range.cpMin;
  End = range.cpMax;
}

void TktInplaceTextEdit::SetSelection(int Start, int End) {
  if (!HandleAllocated()) return;
  CHARRANGE range{Start, End};
  SendMessageA(WindowHandle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

int TktInplaceTextEdit::GetSelLength() {
  int start, end;
  GetSelection(start, end);
  return end - start;
}

int TktInplaceTextEdit::GetSelStart() {
  int start, end;
  GetSelection(start, end);
  return start;
}

void TktInplaceTextEdit::GetSelText(AnsiString& Text) {
  const int length = GetSelLength();
  // One byte more than the selection, because the window also writes a terminating zero. It is cut
  // off again below.
  Text.assign(length + 1, '\0');
  const int got = HandleAllocated()
                      ? static_cast<int>(SendMessageA(WindowHandle(), EM_GETSELTEXT, 0,
                                                      reinterpret_cast<LPARAM>(Text.data())))
                      : 0;
  Text.resize(std::clamp(got, 0, length));
}

int TktInplaceTextEdit::GetSelTextBuf(char* Buffer, int Size) {
  AnsiString text;
  GetSelText(text);
  if (Size <= 0) return 0;
  // Leaves room for the terminating zero: with Size 5 and 8 selected characters, 4 are copied. A
  // Size of 0 or less writes nothing.
  const int count = std::min(static_cast<int>(text.size()), Size - 1);
  memcpy(Buffer, text.data(), count);
  Buffer[count] = '\0';
  return count;
}

void TktInplaceTextEdit::SelectionChanged() {
  if (OnSelectionChange) OnSelectionChange(this);
}

void TktInplaceTextEdit::SetSelLength(int Value) {
  const int start = GetSelStart();
  SetSelection(start, start + Value);
}

void TktInplaceTextEdit::SetSelStart(int Value) { SetSelection(Value, Value); }

void TktInplaceTextEdit::CaretToEnd() {
  const int length = GetTextLength();
  SetSelection(length, length);
}

// The whole text, not (0, -1): the platform's rich edit then also selects
// the closing paragraph mark, which a following Clear does not remove.
void TktInplaceTextEdit::SelectAll() { SetSelection(0, GetTextLength()); }

// --- the base's operations -------------------------------------------------------------------

void TktInplaceTextEdit::RestoreDefaults() {
  TLiveToken alive(this);
  TktInplaceEdit::RestoreDefaults();
  if (alive) SetMaxLength(GetDefaultMaxLength());
}

void TktInplaceTextEdit::RefreshDataProperties() {
  TktInplaceEdit::RefreshDataProperties();
  // The default limit applies only while none was set through SetStoredMaxLength.
  if (!(StoredValues() & 2)) SetMaxLength(GetDefaultMaxLength());
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETREADONLY, !IsEditable(), 0);
}

void TktInplaceTextEdit::SetEditValue(const Variant& Value) {
  TLiveToken alive(this);
  // The old value is kept so that a nested call does not clear the flag early. While it is set,
  // text changes do not call Change(), since they come from the data and not from the user.
  const bool saved = settingValue_;
  settingValue_ = true;
  try {
    TktInplaceEdit::SetEditValue(Value);
  } catch (...) {
    // The flag is put back on an exception too, or later edits would go unreported.
    if (alive) settingValue_ = saved;
    throw;
  }
  if (!alive) return;
  settingValue_ = saved;
  // Without this, Undo would bring back the text of the previous value.
  ClearUndo();
}

TktEditViewData* TktInplaceTextEdit::CreateViewData(bool FromData) {
  auto* data = static_cast<TktTextEditViewData*>(TktInplaceEdit::CreateViewData(FromData));
  data->CharCase = charCase_;
  data->PasswordChar = passwordChar_;
  return data;
}

bool TktInplaceTextEdit::GetModified() {
  // The window keeps the flag as long as it exists, keptModified_ otherwise. DestroyWnd and
  // CreateWnd hand it from one to the other.
  if (HandleAllocated()) return SendMessageA(WindowHandle(), EM_GETMODIFY, 0, 0) != 0;
  return keptModified_;
}

void TktInplaceTextEdit::SetModified(bool Value) {
  TktInplaceEdit::SetModified(Value);
  if (HandleAllocated())
    SendMessageA(WindowHandle(), EM_SETMODIFY, Value, 0);
  else
    keptModified_ = Value;
}

void TktInplaceTextEdit::SetReadOnly(bool Value) {
  TktInplaceEdit::SetReadOnly(Value);
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_SETREADONLY, Value, 0);
}

// --- commands
// ---------------------------------------------------------------------------------------

void TktInplaceTextEdit::Clear() {
  // The edit commands are sent as window messages, so a derived class can handle them in WndProc,
  // as the masked editor does for clear, cut and paste.
  if (HandleAllocated()) SendMessageA(WindowHandle(), WM_CLEAR, 0, 0);
}
void TktInplaceTextEdit::ClearUndo() {
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_EMPTYUNDOBUFFER, 0, 0);
}
void TktInplaceTextEdit::CopyToClipboard() {
  if (HandleAllocated()) SendMessageA(WindowHandle(), WM_COPY, 0, 0);
}
void TktInplaceTextEdit::CutToClipboard() {
  if (HandleAllocated()) SendMessageA(WindowHandle(), WM_CUT, 0, 0);
}
void TktInplaceTextEdit::PasteFromClipboard() {
  if (HandleAllocated()) SendMessageA(WindowHandle(), WM_PASTE, 0, 0);
}
void TktInplaceTextEdit::Undo() {
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_UNDO, 0, 0);
}
void TktInplaceTextEdit::Redo() {
  if (HandleAllocated()) SendMessageA(WindowHandle(), EM_REDO, 0, 0);
}
bool TktInplaceTextEdit::CanUndo() {
  return HandleAllocated() && SendMessageA(WindowHandle(), EM_CANUNDO, 0, 0) != 0;
}
bool TktInplaceTextEdit::CanRedo() {
  return HandleAllocated() && SendMessageA(WindowHandle(), EM_CANREDO, 0, 0) != 0;
}
bool TktInplaceTextEdit::CanPaste() {
  return HandleAllocated() && IsEditable() && SendMessageA(WindowHandle(), EM_CANPASTE, 0, 0) != 0;
}
int TktInplaceTextEdit::GetTextLength() {
  // Asks the window only, so a text kept without one counts as 0.
  if (!HandleAllocated()) return 0;
  return static_cast<int>(SendMessageA(WindowHandle(), WM_GETTEXTLENGTH, 0, 0));
}

// --- the OLE callback ----------------------------------------------------------------------------

long __stdcall TktInplaceTextEdit::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf(this, iid, obj);
}
unsigned long __stdcall TktInplaceTextEdit::_AddRef() {
  return static_cast<unsigned long>(++refCount_);
}
unsigned long __stdcall TktInplaceTextEdit::_Release() {
  // The count does not decide the lifetime: reaching zero deletes nothing, because the editor
  // belongs to its component owner.
  if (refCount_ > 0) --refCount_;
  return static_cast<unsigned long>(refCount_);
}
bool TktInplaceTextEdit::GetInterface(const TGUID& iid, void** obj) {
  // Both identities get the same pointer; any other is left to the base.
  if (IsEqualGUID(iid, kIIDRichEditOleCallback) || IsEqualGUID(iid, IID_IUnknown)) {
    *obj = static_cast<IRichEditOleCallback*>(this);
    return true;
  }
  return TktInplaceEdit::GetInterface(iid, obj);
}

HRESULT __stdcall TktInplaceTextEdit::GetNewStorage(LPSTORAGE* lplpstg) {
  // The out pointer is cleared even on refusal, so that the caller does not use an uninitialized
  // one.
  if (lplpstg) *lplpstg = nullptr;
  return E_NOTIMPL;
}
HRESULT __stdcall TktInplaceTextEdit::GetInPlaceContext(LPOLEINPLACEFRAME* lplpFrame,
                                                        LPOLEINPLACEUIWINDOW* lplpDoc,
                                                        LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  (void)lpFrameInfo;
  if (lplpFrame) *lplpFrame = nullptr;
  if (lplpDoc) *lplpDoc = nullptr;
  return E_NOTIMPL;
}
HRESULT __stdcall TktInplaceTextEdit::ShowContainerUI(WINBOOL fShow) {
  (void)fShow;
  return E_NOTIMPL;
}
HRESULT __stdcall TktInplaceTextEdit::QueryInsertObject(LPCLSID lpclsid, LPSTORAGE lpstg, LONG cp) {
  (void)lpclsid, (void)lpstg, (void)cp;
  return E_NOTIMPL;
}
HRESULT __stdcall TktInplaceTextEdit::DeleteObject(LPOLEOBJECT lpoleobj) {
  (void)lpoleobj;
  return E_NOTIMPL;
}
HRESULT __stdcall TktInplaceTextEdit::QueryAcceptData(LPDATAOBJECT lpdataobj,
                                                      CLIPFORMAT* lpcfFormat, DWORD reco,
                                                      WINBOOL fReally, HGLOBAL hMetaPict) {
  (void)lpdataobj, (void)lpcfFormat, (void)reco, (void)fReally, (void)hMetaPict;
  return E_NOTIMPL;
}
HRESULT __stdcall TktInplaceTextEdit::ContextSensitiveHelp(WINBOOL fEnterMode) {
  (void)fEnterMode;
  return E_NOTIMPL;
}
HRESULT __stdcall TktInplaceTextEdit::GetClipboardData(CHARRANGE* lpchrg, DWORD reco,
                                                       LPDATAOBJECT* lplpdataobj) {
  (void)lpchrg, (void)reco;
  if (lplpdataobj) *lplpdataobj = nullptr;
  return E_NOTIMPL;
}
HRESULT __stdcall TktInplaceTextEdit::GetDragDropEffect(WINBOOL fDrag, DWORD grfKeyState,
                                                        LPDWORD pdwEffect) {
  (void)fDrag, (void)grfKeyState;
  // Answers with no effect whether fDrag is set or not, so the window offers neither move nor copy
  // for a drag.
  if (pdwEffect) *pdwEffect = DROPEFFECT_NONE;
  return S_OK;
}
HRESULT __stdcall TktInplaceTextEdit::GetContextMenu(WORD seltype, LPOLEOBJECT lpoleobj,
                                                     CHARRANGE* lpchrg, HMENU* lphmenu) {
  (void)seltype, (void)lpoleobj, (void)lpchrg;
  // The window gets no menu from here; the editor shows its own on WM_CONTEXTMENU.
  if (lphmenu) *lphmenu = nullptr;
  return E_NOTIMPL;
}

// --- the window ----------------------------------------------------------------------------------

void TktInplaceTextEdit::CreateParams(TCreateParams& Params) {
  TktInplaceEdit::CreateParams(Params);
  if (!IsEditClass()) {
    // This window is no rich edit, so it needs a class name of its own.
    Params.WinClassName += "NoEdit";
    return;
  }
  // RICHED20.DLL registers this class, so ktInplaceEditorsInitialize must have loaded it before
  // the window is created.
  CreateSubClass(Params, "RichEdit20A");
  Params.Style |= ES_AUTOVSCROLL | ES_AUTOHSCROLL;
  if (!IsEditable()) Params.Style |= ES_READONLY;
  if (passwordChar_) Params.Style |= ES_PASSWORD;
  if (charCase_ == ecUpperCase) Params.Style |= ES_UPPERCASE;
  if (charCase_ == ecLowerCase) Params.Style |= ES_LOWERCASE;
  if (oemConvert_) Params.Style |= ES_OEMCONVERT;
  if (Alignment() == taRightJustify) Params.Style |= ES_RIGHT;
  if (Alignment() == taCenter) Params.Style |= ES_CENTER;
}

void TktInplaceTextEdit::CreateWnd() {
  TLiveToken alive(this);
  // Setting up the text below is not an edit; the flag keeps it from being reported through
  // Change().
  creating_ = true;
  // Read before the base call, because the window is emptied below and the text has to be put
  // back.
  const AnsiString text = GetText();
  try {
    TktInplaceEdit::CreateWnd();
    if (IsEditClass()) {
      HWND wnd = WindowHandle();
      // Plain-text mode needs an empty window.
      SetWindowTextA(wnd, "");
      SendMessageA(wnd, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO, 0);
      SetWindowTextA(wnd, text.c_str());
      ApplyMaxLength(maxLength_);
      // Comes after the text is in place, so the window sends no change notice for filling it.
      SendMessageA(wnd, EM_SETEVENTMASK, 0, kEventMask);
      Perform(CM_COLORCHANGED, 0, 0);
      if (passwordChar_) SendMessageA(wnd, EM_SETPASSWORDCHAR, static_cast<BYTE>(passwordChar_), 0);
      if (UsesOleCallback())
        SendMessageA(wnd, EM_SETOLECALLBACK, 0,
                     reinterpret_cast<LPARAM>(static_cast<IRichEditOleCallback*>(this)));
      UpdateCharColor();
    }
    // Last, because setting the text changes the window's own modified flag.
    SetModified(keptModified_);
  } catch (...) {
    if (alive) creating_ = false;
    throw;
  }
  creating_ = false;
}

void TktInplaceTextEdit::DestroyWnd() {
  // The window takes its modified flag with it, so the flag is read before the base destroys it.
  keptModified_ = GetModified();
  TktInplaceEdit::DestroyWnd();
}

void TktInplaceTextEdit::UpdateCharColor() {
  if (!HandleAllocated() || !IsEditClass()) return;
  CHARFORMATA format{};
  format.cbSize = sizeof(format);
  format.dwMask = CFM_COLOR;
  const TColor color = Font()->Color();
  // The automatic colour lets the window follow the system's text colour; any other colour is
  // translated to plain RGB first.
  if (color == clWindowText || color == clDefault)
    format.dwEffects = CFE_AUTOCOLOR;
  else
    format.crTextColor = ColorToRGB(color);
  SendMessageA(WindowHandle(), EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

void TktInplaceTextEdit::UpdateFormatRect() {
  if (!HandleAllocated() || !IsEditClass()) return;
  // Keep these insets in step with DrawContent, which places the painted text the same way.
  TRect r = ClientRect();
  r.Left += 1;
  r.Top += 1;
  r.Right -= 1;
  r.Bottom -= 1;
  if (Alignment() == taRightJustify) r.Right -= 1;
  const TRect margins = TextMargins();
  r.Left += margins.Left;
  r.Top += margins.Top;
  r.Right -= margins.Right;
  RECT rect = r;
  SendMessageA(WindowHandle(), EM_SETRECT, 0, reinterpret_cast<LPARAM>(&rect));
}

void TktInplaceTextEdit::CMColorChanged(TMessage& Message) {
  TLiveToken alive(this);
  TktInplaceEdit::CMColorChanged(Message);
  if (alive && HandleAllocated() && IsEditClass())
    SendMessageA(WindowHandle(), EM_SETBKGNDCOLOR, 0, ColorToRGB(Color()));
}

void TktInplaceTextEdit::CMFontChanged(TMessage& Message) {
  TLiveToken alive(this);
  TktInplaceEdit::CMFontChanged(Message);
  if (alive) UpdateCharColor();
}

void TktInplaceTextEdit::WMSize(TWMSize& Message) {
  TLiveToken alive(this);
  TktInplaceEdit::WMSize(Message);
  if (alive) UpdateFormatRect();
}

void TktInplaceTextEdit::CMTextChanged(TMessage& Message) {
  TLiveToken alive(this);
  TktInplaceEdit::CMTextChanged(Message);
  // Nothing is reported during loading or while ApplyCharCase sets the text itself.
  if (!alive || Loading() || applyingCase_) return;
  if (!IsEditClass()) {
    ApplyCharCase();
    if (!alive) return;
    // Without a rich edit no change notice will come, so the change is reported here and the
    // editor repainted.
    if (!creating_ && !settingValue_) Change();
    if (alive) Invalidate();
    return;
  }
  // A rich edit whose window does not exist yet cannot send its notice either. Once it exists,
  // WndProc reports the change, and reporting it here too would double it.
  if (!HandleAllocated() && !creating_ && !settingValue_) Change();
}

void TktInplaceTextEdit::CMEnter(TMessage& Message) {
  TLiveToken alive(this);
  // Entering by keyboard selects everything, so typing replaces the text. With the left button
  // down the click sets the caret, and selecting all would spoil that.
  if (!IsLeftButtonHeld()) SelectAll();
  if (alive) TktInplaceEdit::CMEnter(Message);
}

// A press on an editor without the focus must not keep the mouse: the
// container decides where the focus goes.
bool TktInplaceTextEdit::HandleMouse(TMessage& Message) {
  switch (Message.Msg) {
    case WM_RBUTTONUP: {
      // Not to the window: the context menu comes from the posted message.
      POINT p{static_cast<short>(LOWORD(Message.LParam)),
              static_cast<short>(HIWORD(Message.LParam))};
      ::ClientToScreen(WindowHandle(), &p);
      // The message carries screen coordinates, hence the conversion above. Posting lets the
      // release finish before the menu opens.
      PostMessageA(WindowHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(WindowHandle()),
                   MAKELPARAM(p.x, p.y));
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      TLiveToken alive(this);
      TktInplaceEdit::WndProc(Message);
      // The press can destroy the editor or its window, in which case there is no capture left to
      // give up.
      if (!alive || !HandleAllocated()) return true;
      if (GetFocus() != WindowHandle() && !Dragging()) {
        // The matching release is posted, so that the window is not left waiting for the middle
        // button to come up.
        if (Message.Msg == WM_MBUTTONDOWN)
          PostMessageA(WindowHandle(), WM_MBUTTONUP, Message.WParam, Message.LParam);
        ReleaseCapture();
      }
      return true;
    }
    default:
      return false;
  }
}

void TktInplaceTextEdit::WndProc(TMessage& Message) {
  TLiveToken alive(this);
  switch (Message.Msg) {
    case WM_CHAR:
      // Converts the character before the window inserts it, so the text does not first appear in
      // the wrong case. Control characters below 32 stay unchanged.
      if (charCase_ != ecNormal && static_cast<unsigned char>(Message.WParam) >= 32) {
        const AnsiString cased =
            ApplyCaseToText(AnsiString(1, static_cast<char>(Message.WParam)), charCase_);
        Message.WParam = static_cast<unsigned char>(cased[0]);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONUP:
      if (HandleMouse(Message)) return;
      break;
    case WM_GETDLGCODE:
      TktInplaceEdit::WndProc(Message);
      // Outside a container Tab should move to the next control, so the window's wish for it is
      // withdrawn.
      if (alive && !InPlace()) Message.Result &= ~DLGC_WANTTAB;
      return;
    case WM_SETTEXT:
      TktInplaceEdit::WndProc(Message);
      // The limit is sent again after each new text, so that it stays at maxLength_.
      if (alive) ApplyMaxLength(maxLength_);
      return;
    case CM_SYSCOLORCHANGE:
      TktInplaceEdit::WndProc(Message);
      // Colours given as system colours have to be resolved again and sent to the window.
      if (alive) Perform(CM_COLORCHANGED, 0, 0);
      return;
    case CN_COMMAND:
      if (HIWORD(Message.WParam) == EN_CHANGE && HandleAllocated() && !Loading() &&
          !applyingCase_) {
        // The case is corrected before Change(), so whoever is told already sees the final text.
        // The notice raised by the correction is skipped through applyingCase_.
        ApplyCharCase();
        if (alive && !creating_ && !settingValue_) Change();
        return;
      }
      break;
    case CN_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(Message.LParam);
      if (header && header->code == EN_SELCHANGE) {
        if (!Loading()) SelectionChanged();
        return;
      }
      break;
    }
    default:
      break;
  }
  TktInplaceEdit::WndProc(Message);
}

// --- the context menu
// ---------------------------------------------------------------------------------

bool TktInplaceTextEdit::AnyPopupMenu() {
  // Looks through the editor and all its parents, because a menu set on any of them takes the
  // place of the built-in one.
  for (TControl* c = this; c; c = c->Parent())
    if (c->GetPopupMenu()) return true;
  return false;
}

TMenuItem* TktInplaceTextEdit::ContextMenuItem(TktTextEditMenuCommand Command) const {
  if (!contextMenu_) return nullptr;
  TMenuItem* items = contextMenu_->Items();
  // Tags hold the command plus one, so a separator, which gets no tag, cannot be mistaken for
  // command 0.
  for (int i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Tag() == Command + 1) return items->Items(i);
  return nullptr;
}

void TktInplaceTextEdit::UpdateContextMenu() {
  // The menu is built on first use and owned by the editor; later calls only update which items
  // are enabled.
  if (!contextMenu_) {
    contextMenu_ = Create<TPopupMenu>(this);
    for (int row : kMenuRows) {
      auto* item = Create<TMenuItem>(contextMenu_);
      if (row < 0) {
        item->SetCaption("-");
      } else {
        item->SetCaption(UnitState().captions[row]);
        item->SetTag(row + 1);
        item->OnClick = TNotifyEvent(this, &TktInplaceTextEdit::RunMenuCommand);
      }
      contextMenu_->Items()->Add(item);
    }
  }
  int start = 0, end = 0;
  GetSelection(start, end);
  const bool selected = end > start;
  const bool editable = IsEditable();
  // With a password character, cutting and copying are off, since they would put the hidden text
  // on the clipboard. Deleting stays possible.
  const bool hidden = passwordChar_ != 0;
  ContextMenuItem(tmcUndo)->SetEnabled(CanUndo());
  ContextMenuItem(tmcRedo)->SetEnabled(CanRedo());
  ContextMenuItem(tmcCut)->SetEnabled(selected && editable && !hidden);
  ContextMenuItem(tmcCopy)->SetEnabled(selected && !hidden);
  ContextMenuItem(tmcPaste)->SetEnabled(CanPaste());
  ContextMenuItem(tmcDelete)->SetEnabled(selected && editable);
  // Off when everything is already selected, and also for an empty text, where 0 < 0 fails.
  ContextMenuItem(tmcSelectAll)->SetEnabled(end - start < GetTextLength());
}

void TktInplaceTextEdit::RunMenuCommand(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  // Takes off the one added to the tag when the menu was built.
  switch (item->Tag() - 1) {
    case tmcUndo:
      return Undo();
    case tmcRedo:
      return Redo();
    case tmcCut:
      return CutToClipboard();
    case tmcCopy:
      return CopyToClipboard();
    case tmcPaste:
      return PasteFromClipboard();
    case tmcDelete:
      return Clear();
    case tmcSelectAll:
      return SelectAll();
    default:
      return;
  }
}

void TktInplaceTextEdit::WMContextMenu(TWMContextMenu& Message) {
  TLiveToken alive(this);
  TktInplaceEdit::WMContextMenu(Message);
  // The built-in menu is a last resort: it is skipped when the base has answered the message or a
  // popup menu is set anywhere up the parents.
  if (!alive || !IsEditClass() || Message.Result != 0 || AnyPopupMenu()) return;
  TPoint p(Message.XPos(), Message.YPos());
  // Coordinates of -1, -1 mean that the menu was asked for by keyboard, so it opens at the caret,
  // but no further right than the client area.
  if (p.X == -1 && p.Y == -1) {
    POINT caret{};
    GetCaretPos(&caret);
    p = ClientToScreen(TPoint(std::min<int>(caret.x, ClientWidth()), caret.y));
  } else if (!ClientRect().Contains(ScreenToClient(p))) {
    // A click outside the client area gets no menu.
    return;
  }
  UpdateContextMenu();
  // Set before the popup, because a command chosen while the menu is open may destroy the editor.
  Message.Result = 1;
  contextMenu_->Popup(p.X, p.Y);
}

}  // namespace kt

KL_CLASS_IMPL(kt::TktTextEditViewData)
KL_CLASS_IMPL(kt::TktInplaceTextEdit)
