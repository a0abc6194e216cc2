/*
 * Wraps the Windows clipboard in a shared object whose Open and Close calls nest, so that only the
 * outermost pair really opens and closes it. Writers call Adding inside such a pair; it empties
 * the old contents once per session, which lets several formats written under one outer Open stay
 * together. Text, handles, pictures and graphics all pass through this scheme, and the write and
 * picture-loading paths close again before passing on an exception.
 */
#include "Clipbrd.h"

#include <algorithm>
#include <cstring>

#include "Forms.h"
#include "Pictures.h"

UINT CF_PICTURE() {
  static const UINT format = RegisterClipboardFormatA("Keyloom Picture");
  return format;
}

namespace {
struct TClipboardSlot {
  TClipboard* current = nullptr;
};
TClipboardSlot& ClipboardSlot() {
  static TClipboardSlot slot;
  return slot;
}
}  // namespace

// Created on first use, and again after SetClipboard has stored null.
TClipboard* Clipboard() {
  TClipboardSlot& slot = ClipboardSlot();
  if (!slot.current) slot.current = Create<TClipboard>();
  return slot.current;
}

// The previous object is handed back, not destroyed, so the caller decides what becomes of it.
TClipboard* SetClipboard(TClipboard* NewClipboard) {
  TClipboardSlot& slot = ClipboardSlot();
  TClipboard* previous = slot.current;
  slot.current = NewClipboard;
  return previous;
}

TClipboard::TClipboard() = default;

TClipboard::~TClipboard() {
  // One call is enough however deep the nesting, because the system clipboard was opened only
  // once. It comes before the window it was opened with is destroyed.
  if (openCount_ > 0) CloseClipboard();
  if (window_) DeallocateHWnd(window_);
}

void TClipboard::WindowProc(TMessage& Message) {
  Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
}

HWND TClipboard::Window() {
  // The clipboard's data needs an owner window, or writing fails.
  if (!window_) window_ = AllocateHWnd(TWndMethod(this, &TClipboard::WindowProc));
  return window_;
}

void TClipboard::Open() {
  if (openCount_ == 0) {
    HWND owner = Window();
    // Another program may hold the clipboard for a moment (longer on a busy
    // machine): wait up to about a second.
    bool opened = false;
    // 100 attempts with 10 ms pauses make the second.
    for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
      opened = OpenClipboard(owner) != FALSE;
      if (!opened) Sleep(10);
    }
    // The throw comes before the count is raised, so a failed Open must not be paired with a
    // Close.
    if (!opened) throw EClipboardException(SCannotOpenClipboard);
    emptied_ = false;
  }
  ++openCount_;
}

void TClipboard::Close() {
  if (openCount_ == 0) return;
  if (--openCount_ == 0) CloseClipboard();
}

void TClipboard::Clear() {
  Open();
  EmptyClipboard();
  // Marks the session as emptied, so that within an outer Open, later writes add to the cleared
  // clipboard without emptying it again.
  emptied_ = true;
  Close();
}

// Needs the clipboard open. With an outer Open, two SetAsHandle calls of different formats leave
// both there; without one, each call is its own session and the second removes the first.
void TClipboard::Adding() {
  if (!emptied_) {
    EmptyClipboard();
    emptied_ = true;
  }
}

namespace {

// The Unicode text in the code page with "?" for each character the code page
// cannot hold, as an edit keeps it; false when every character fits. The
// system's own conversion gives look-alike letters instead ("a" for alpha).
bool UnicodeTextWithReplacements(HANDLE Data, AnsiString& Text) {
  const auto* p = Data ? static_cast<const wchar_t*>(GlobalLock(Data)) : nullptr;
  if (!p) return false;
  // Bounds the search by the block's size, so text without a terminator ends at the block's end.
  const size_t limit = GlobalSize(Data) / sizeof(wchar_t);
  const int length = static_cast<int>(std::find(p, p + limit, L'\0') - p);
  BOOL replaced = FALSE;
  // The first call only measures and reports whether anything was replaced. The length leaves out
  // the NUL, so the size is exactly that of the string: "a" plus an alpha, on a code page without
  // alpha, gives 2 and then "a?".
  const int size =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, p, length, nullptr, 0, "?", &replaced);
  if (replaced && size > 0) {
    Text.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, p, length, Text.data(), size, "?", nullptr);
  }
  GlobalUnlock(Data);
  return replaced && size > 0;
}

}  // namespace

AnsiString TClipboard::AsText() {
  AnsiString text;
  Open();
  // The Unicode text is used only if the code page loses something; otherwise the CF_TEXT block
  // below is read.
  if (IsClipboardFormatAvailable(CF_UNICODETEXT) &&
      UnicodeTextWithReplacements(GetClipboardData(CF_UNICODETEXT), text)) {
    Close();
    return text;
  }
  HANDLE data = GetClipboardData(CF_TEXT);
  if (data) {
    if (auto* p = static_cast<const char*>(GlobalLock(data))) {
      // The block may be larger than its text; the text ends at the first NUL.
      SIZE_T size = GlobalSize(data);
      text.assign(p, strnlen(p, size));
      GlobalUnlock(data);
    }
  }
  Close();
  return text;
}

void TClipboard::SetAsText(const AnsiString& Value) {
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, Value.size() + 1);
  if (!data) RaiseLastOSError();
  auto* p = static_cast<char*>(GlobalLock(data));
  std::memcpy(p, Value.c_str(), Value.size() + 1);
  GlobalUnlock(data);
  try {
    // Once SetClipboardData succeeds the system owns the block. On a throw it is still ours, so it
    // is freed here.
    SetAsHandle(CF_TEXT, data);
  } catch (...) {
    GlobalFree(data);
    throw;
  }
}

bool TClipboard::HasFormat(UINT Format) {
  if (IsClipboardFormatAvailable(Format)) return true;
  // CF_PICTURE also counts as present when any format on the clipboard is one TPicture can load.
  if (Format != CF_PICTURE()) return false;
  Open();
  bool found = false;
  for (UINT f = EnumClipboardFormats(0); f && !found; f = EnumClipboardFormats(f))
    found = TPicture::SupportsClipboardFormat(f);
  Close();
  return found;
}

HANDLE TClipboard::GetAsHandle(UINT Format) {
  Open();
  HANDLE data = GetClipboardData(Format);
  Close();
  return data;
}

void TClipboard::SetAsHandle(UINT Format, HANDLE Value) {
  Open();
  try {
    Adding();
    if (!SetClipboardData(Format, Value)) RaiseLastOSError();
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

int TClipboard::FormatCount() { return CountClipboardFormats(); }

UINT TClipboard::Formats(int Index) {
  Open();
  UINT f = EnumClipboardFormats(0);
  // Each step asks for the format after f: index 2 takes two steps past the first. An index beyond
  // the last format ends with 0.
  for (int i = 0; f && i < Index; ++i) f = EnumClipboardFormats(f);
  Close();
  return f;
}

void TClipboard::Assign(TPersistent* Source) {
  TPicture* picture = Is<TPicture>(Source) ? static_cast<TPicture*>(Source) : nullptr;
  TGraphic* graphic = Is<TGraphic>(Source) ? static_cast<TGraphic*>(Source) : nullptr;
  if (!picture && !graphic) {
    TPersistent::Assign(Source);
    return;
  }
  UINT format = 0;
  HANDLE data = nullptr;
  HPALETTE palette = nullptr;
  // Open first: a graphic may put formats of its own on the clipboard, which
  // then stay beside the one it answers.
  Open();
  try {
    if (picture)
      picture->SaveToClipboardFormat(format, data, palette);
    else
      graphic->SaveToClipboardFormat(format, data, palette);
    // Does nothing if the save already wrote through this object, so those formats survive.
    // Otherwise the old contents go only now, after a save that might have thrown.
    Adding();
    if (data) SetClipboardData(format, data);
    if (palette) SetClipboardData(CF_PALETTE, palette);
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

void TClipboard::AssignTo(TPersistent* Dest) {
  if (!Is<TPicture>(Dest) && !Is<TGraphic>(Dest)) {
    TPersistent::AssignTo(Dest);
    return;
  }
  Open();
  try {
    HPALETTE palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
    if (auto* picture = Is<TPicture>(Dest) ? static_cast<TPicture*>(Dest) : nullptr) {
      UINT format = 0;
      for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
        if (TPicture::SupportsClipboardFormat(f)) {
          format = f;
          break;
        }
      // With no loadable format on the clipboard, the destination is left as it was.
      if (format) picture->LoadFromClipboardFormat(format, GetClipboardData(format), palette);
    } else {
      auto* graphic = static_cast<TGraphic*>(Dest);
      // A graphic reads the first of the formats it takes; bitmaps take CF_BITMAP.
      UINT format = 0;
      for (UINT f = EnumClipboardFormats(0); f && !format; f = EnumClipboardFormats(f))
        if (TPicture::SupportsClipboardFormat(f)) format = f;
      if (format) graphic->LoadFromClipboardFormat(format, GetClipboardData(format), palette);
    }
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

KL_CLASS_IMPL(TClipboard)
