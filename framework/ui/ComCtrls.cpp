/*
 * Puts the system's rich edit window behind the memo's interface and starts the common control
 * library once per process. Text moves between window and TStream through callbacks that the
 * window calls while StreamIn or StreamOut waits; a failure there is noted in a shared cookie and
 * raised again once the message returns. TTextAttributes keeps no format of its own: each read
 * asks the window and each write sends one masked change. When the window is recreated, DestroyWnd
 * saves the rich text, selection and modified flag, and CreateWnd puts them back.
 */
#include "ComCtrls.h"

#include "Forms.h"

void InitCommonControlClasses() {
  // A function-level static runs its initialiser on the first call only, so every constructor may
  // call this freely.
  static const bool done = [] {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof(icc);
    icc.dwICC = ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)done;
}

namespace {

// The rich edit classes come with their library, loaded on first use and kept.
void LoadRichEditLibrary() {
  // The handle is never freed, because the window class lives in the library and must outlast
  // every window made from it.
  static const HMODULE library = LoadLibraryA("riched20.dll");
  if (!library) RaiseLastOSError();
}

// Carries the stream into the callbacks and the news of a failure back out. It lives on the
// caller's stack, which suffices because SendMessageA returns only when streaming has ended.
struct StreamCookie {
  TStream* stream;
  bool failed;
};

// Fills the window's buffer from the stream; a read of 0 bytes ends the transfer. A C++ exception
// must not pass through the system's window procedure, so it is caught here, flagged, and turned
// into a nonzero result that stops the streaming. StreamIn then raises its own error.
DWORD CALLBACK StreamInCallback(DWORD_PTR Cookie, LPBYTE Buffer, LONG Count, LONG* Done) {
  auto* c = reinterpret_cast<StreamCookie*>(Cookie);
  try {
    *Done = c->stream->Read(Buffer, Count);
    return 0;
  } catch (...) {
    c->failed = true;
    *Done = 0;
    return 1;
  }
}

// The counterpart for saving: the window hands over a full buffer and the stream takes it, with
// exceptions held back in the same way.
DWORD CALLBACK StreamOutCallback(DWORD_PTR Cookie, LPBYTE Buffer, LONG Count, LONG* Done) {
  auto* c = reinterpret_cast<StreamCookie*>(Cookie);
  try {
    *Done = c->stream->Write(Buffer, Count);
    return 0;
  } catch (...) {
    c->failed = true;
    *Done = 0;
    return 1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TTextAttributes

CHARFORMAT2A TTextAttributes::Get() {
  CHARFORMAT2A f{};
  f.cbSize = sizeof(f);
  SendMessageA(richEdit_->Handle(), EM_GETCHARFORMAT,
               type_ == atSelected ? SCF_SELECTION : SCF_DEFAULT, reinterpret_cast<LPARAM>(&f));
  return f;
}

// Applies only the attributes named in dwMask; the others keep their current values. Each setter
// therefore starts from a zeroed structure and names just its own mask bits.
void TTextAttributes::Set(CHARFORMAT2A& Format) {
  Format.cbSize = sizeof(Format);
  SendMessageA(richEdit_->Handle(), EM_SETCHARFORMAT,
               type_ == atSelected ? SCF_SELECTION : SCF_DEFAULT,
               reinterpret_cast<LPARAM>(&Format));
}

TColor TTextAttributes::Color() {
  CHARFORMAT2A f = Get();
  if (f.dwEffects & CFE_AUTOCOLOR) return clWindowText;
  return static_cast<TColor>(f.crTextColor);
}

void TTextAttributes::SetColor(TColor Value) {
  CHARFORMAT2A f{};
  f.dwMask = CFM_COLOR;
  // With CFE_AUTOCOLOR the window ignores crTextColor and follows the system's text colour, which
  // Color reads back as clWindowText.
  if (Value == clWindowText)
    f.dwEffects = CFE_AUTOCOLOR;
  else
    f.crTextColor = ColorToRGB(Value);
  Set(f);
}

TFontStyles TTextAttributes::Style() {
  CHARFORMAT2A f = Get();
  TFontStyles style;
  if (f.dwEffects & CFE_BOLD) style.Include(fsBold);
  if (f.dwEffects & CFE_ITALIC) style.Include(fsItalic);
  if (f.dwEffects & CFE_UNDERLINE) style.Include(fsUnderline);
  if (f.dwEffects & CFE_STRIKEOUT) style.Include(fsStrikeOut);
  return style;
}

void TTextAttributes::SetStyle(TFontStyles Value) {
  CHARFORMAT2A f{};
  // All four bits are in the mask, so a style missing from Value is switched off, not left as it
  // was.
  f.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  if (Value.Contains(fsBold)) f.dwEffects |= CFE_BOLD;
  if (Value.Contains(fsItalic)) f.dwEffects |= CFE_ITALIC;
  if (Value.Contains(fsUnderline)) f.dwEffects |= CFE_UNDERLINE;
  if (Value.Contains(fsStrikeOut)) f.dwEffects |= CFE_STRIKEOUT;
  Set(f);
}

AnsiString TTextAttributes::Name() { return Get().szFaceName; }

void TTextAttributes::SetName(const AnsiString& Value) {
  CHARFORMAT2A f{};
  f.dwMask = CFM_FACE;
  // Copies at most LF_FACESIZE - 1 characters and ends them with a null, so a longer name is cut
  // to fit.
  lstrcpynA(f.szFaceName, Value.c_str(), LF_FACESIZE);
  Set(f);
}

// The format counts twips: twenty to a point.
int TTextAttributes::Size() { return Get().yHeight / 20; }

void TTextAttributes::SetSize(int Value) {
  CHARFORMAT2A f{};
  f.dwMask = CFM_SIZE;
  // 10 points become 200 twips. Reading back divides as integers, so 210 twips (10.5 points) also
  // give 10.
  f.yHeight = Value * 20;
  Set(f);
}

void TTextAttributes::Assign(TPersistent* Source) {
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    SetColor(font->Color());
    SetName(font->Name());
    SetSize(font->Size());
    SetStyle(font->Style());
  } else if (auto* attrs = dynamic_cast<TTextAttributes*>(Source)) {
    // The copied format keeps the mask the window filled in, so only the attributes named there
    // are applied.
    CHARFORMAT2A f = attrs->Get();
    Set(f);
  } else {
    TPersistent::Assign(Source);
  }
}

// ---------------------------------------------------------------------------
// TRichEditLines

TRichEditLines::TRichEditLines(TCustomRichEdit* AEdit) : TEditLines(AEdit), richEdit_(AEdit) {}

// Peeks at the first five bytes and goes back to where the stream stood, so the chosen reader sees
// the data from its start; the stream must therefore be seekable. Fewer than five bytes, or
// PlainText, means plain text.
void TRichEditLines::LoadFromStream(TStream* Stream) {
  int64_t pos = Stream->Position();
  char head[6] = {};
  int got = Stream->Read(head, 5);
  Stream->SetPosition(pos);
  bool rich = !richEdit_->PlainText() && got == 5 && std::string(head, 5) == "{\\rtf";
  if (!rich) return TEditLines::LoadFromStream(Stream);
  richEdit_->StreamIn(Stream, true);
}

// Saving goes by PlainText alone, while loading looks at the data as well.
void TRichEditLines::SaveToStream(TStream* Stream) {
  if (richEdit_->PlainText()) return TEditLines::SaveToStream(Stream);
  richEdit_->StreamOut(Stream, true);
}

// ---------------------------------------------------------------------------
// TCustomRichEdit

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {
  selAttributes_ = std::make_unique<TTextAttributes>(this, atSelected);
  defAttributes_ = std::make_unique<TTextAttributes>(this, atDefaultText);
  // Swaps the memo's line object for one that recognises rich text.
  ReplaceLines(std::make_unique<TRichEditLines>(this));
}

TCustomRichEdit::~TCustomRichEdit() = default;

void TCustomRichEdit::CreateParams(TCreateParams& Params) {
  // Loading the library registers the rich edit class, so it has to come before that class is
  // named below.
  LoadRichEditLibrary();
  TCustomMemo::CreateParams(Params);
  CreateSubClass(Params, RICHEDIT_CLASSA);
}

void TCustomRichEdit::CreateWnd() {
  TCustomMemo::CreateWnd();
  HWND wnd = WindowHandle();
  // No limit of its own unless MaxLength gives one: the default would cut long files.
  SendMessageA(wnd, EM_EXLIMITTEXT, 0, MaxLength() > 0 ? MaxLength() : 0x7FFFFFF0);
  // A rich edit window sends these notifications only when the event mask asks for them.
  SendMessageA(wnd, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
  if (saved_) {
    // Moved to a local first, so saved_ is already empty if the load raises an error.
    std::unique_ptr<TMemoryStream> saved = std::move(saved_);
    saved->SetPosition(0);
    StreamIn(saved.get(), true);
    SendMessageA(wnd, EM_SETSEL, savedSelStart_, savedSelStart_ + savedSelLength_);
    // The flag goes last, so that it holds whatever the load did to it.
    SendMessageA(wnd, EM_SETMODIFY, savedModified_, 0);
  }
}

// The formatted text goes into the object and back into the next window.
void TCustomRichEdit::DestroyWnd() {
  // A control being destroyed gets no next window, so there is nothing to save for.
  if (!ComponentState().Contains(csDestroying)) {
    savedSelStart_ = SelStart();
    savedSelLength_ = SelLength();
    savedModified_ = Modified();
    auto saved = std::make_unique<TMemoryStream>();
    StreamOut(saved.get(), true);
    // Stored only after StreamOut has succeeded; the window must still exist for that, hence the
    // inherited call comes last.
    saved_ = std::move(saved);
  }
  TCustomMemo::DestroyWnd();
}

void TCustomRichEdit::StreamIn(TStream* Stream, bool Rich) {
  StreamCookie cookie{Stream, false};
  EDITSTREAM es{};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&cookie);
  es.pfnCallback = StreamInCallback;
  SendMessageA(Handle(), EM_STREAMIN, Rich ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&es));
  // Either sign counts: the cookie for an exception in the stream, dwError for an error the window
  // reports.
  if (cookie.failed || es.dwError) throw EReadError(SReadError);
}

void TCustomRichEdit::StreamOut(TStream* Stream, bool Rich) {
  StreamCookie cookie{Stream, false};
  EDITSTREAM es{};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&cookie);
  es.pfnCallback = StreamOutCallback;
  SendMessageA(Handle(), EM_STREAMOUT, Rich ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&es));
  if (cookie.failed || es.dwError) throw EWriteError(SWriteError);
}

// The range is half open: StartPos 10 and Length 5 search positions 10 up to 15. The answer counts
// from the start of the text, not from StartPos. FR_DOWN makes the search run forward.
int TCustomRichEdit::FindText(const AnsiString& SearchStr, int StartPos, int Length,
                              TSearchTypes Options) {
  FINDTEXTA find{};
  find.chrg.cpMin = StartPos;
  find.chrg.cpMax = StartPos + Length;
  find.lpstrText = SearchStr.c_str();
  WPARAM flags = FR_DOWN;
  if (Options.Contains(stWholeWord)) flags |= FR_WHOLEWORD;
  if (Options.Contains(stMatchCase)) flags |= FR_MATCHCASE;
  return static_cast<int>(
      SendMessageA(Handle(), EM_FINDTEXT, flags, reinterpret_cast<LPARAM>(&find)));
}

void TCustomRichEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_NOTIFY) return CNNotify(Message.As<TWMNotify>());
  TCustomMemo::Dispatch(Message);
}

void TCustomRichEdit::CNNotify(TWMNotify& Message) {
  switch (Message.NMHdr()->code) {
    case EN_SELCHANGE:
      SelectionChange();
      break;
    case EN_CHANGE:
      Change();
      break;
  }
}

void TCustomRichEdit::SelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}

KL_CLASS_IMPL(TTextAttributes)
KL_CLASS_IMPL(TRichEditLines)
KL_CLASS_IMPL(TCustomRichEdit)
KL_CLASS_IMPL(TRichEdit)
KL_CLASS_IMPL(TStatusPanel)
KL_CLASS_IMPL(TStatusPanels)
KL_CLASS_IMPL(TStatusBar)
KL_CLASS_IMPL(TTabSheet)
KL_CLASS_IMPL(TPageControl)
