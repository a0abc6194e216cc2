// Characters the database cannot hold. Every window of the program is an
// ANSI window, so the system turns typed, composed and pasted characters into
// the code page on their way in: the edits keep "?" for a character outside
// it, while a window that takes its characters itself would get a look-alike
// letter ("a" for alpha). The guard sees each typed character before that
// conversion and puts "?" in place of one the code page cannot hold, in every
// window alike (pasted text gets its "?" from the clipboard's text, a
// character an input method composed its "?" as it reaches the window), and
// tells the user once per edit of an account in the status bar.
#pragma once

#include <windows.h>

#include <string>

#include "SysUtils.h"

class TForeignCharacterFocus;

// Whether the code page holds the character exactly (no look-alike).
bool CodePageHolds(wchar_t Char);
// The text in the code page, each character it cannot hold as "?"; Replaced
// tells whether there was one.
AnsiString ToCodePage(const std::wstring& Text, bool* Replaced = nullptr);

// The status bar's message.
extern const char* const kForeignCharactersText;

// What a master-password field says when it refuses a character: a new
// password's fields, and the fields of a password that opens a database,
// which add how one made with such characters opens.
extern const char* const kForeignPasswordCharacterText;
extern const char* const kForeignLogInCharacterText;

class TWinControl;
// A field whose text must be exactly what is typed (a master password): a
// character the code page cannot hold, typed or pasted, is refused there
// with Message instead of becoming "?", which would make every such password
// of that length the same. The main window's guard sees the typed
// characters.
void RefuseForeignCharacters(TWinControl* Edit, const char* Message);

class TForeignCharacterGuard {
 public:
  TForeignCharacterGuard();
  ~TForeignCharacterGuard();
  TForeignCharacterGuard(const TForeignCharacterGuard&) = delete;
  TForeignCharacterGuard& operator=(const TForeignCharacterGuard&) = delete;

 private:
  static LRESULT CALLBACK GetMessageHook(int Code, WPARAM WParam, LPARAM LParam);
  static LRESULT CALLBACK CallWndProcHook(int Code, WPARAM WParam, LPARAM LParam);
  static void Replaced();
  // A character the code page cannot hold: "?" in its place, or the refusal
  // of a field that refuses it.
  static void ReplaceForeign(MSG* Message);
  static void PasteComing();
  // Follows the sent messages while the focused control takes text.
  void FollowActiveControl();
  HHOOK getMessage_ = nullptr;
  HHOOK callWndProc_ = nullptr;
  TForeignCharacterGuard* previous_ = nullptr;
  TForeignCharacterFocus* focus_ = nullptr;
  friend class TForeignCharacterFocus;
};
