// The system clipboard as an object: text, registered formats and pictures.
// Calls nest between Open and Close; the first write inside a bracket
// empties the clipboard, later ones add formats to what is there.
#pragma once

#include <windows.h>

#include "Classes.h"
#include "Messages.h"

KL_EXCEPTION(EClipboardException, Exception)

inline constexpr const char* SCannotOpenClipboard = "Cannot open clipboard";

// The registered format that stands for "any picture format the program reads".
UINT CF_PICTURE();

class TClipboard : public TPersistent {
  KL_CLASS_EXTERN(TClipboard, TPersistent)
 public:
  TClipboard();
  ~TClipboard() override;

  // Opens the clipboard for a series of calls (EClipboardException when
  // another program holds it); Close ends the series.
  void Open();
  void Close();
  // Empties the clipboard.
  void Clear();
  // The text (CF_TEXT); "" when there is none.
  AnsiString AsText();
  void SetAsText(const AnsiString& Value);
  // Whether the clipboard holds the format; CF_PICTURE means any picture
  // format the program can read.
  bool HasFormat(UINT Format);
  // The clipboard's handle of the format (owned by the clipboard), or nil.
  HANDLE GetAsHandle(UINT Format);
  // Puts the handle on the clipboard, which then owns it.
  void SetAsHandle(UINT Format, HANDLE Value);
  // The formats on the clipboard.
  int FormatCount();
  UINT Formats(int Index);

  // Puts a picture or graphic on the clipboard.
  void Assign(TPersistent* Source) override;
  // Reads the clipboard's picture into a TPicture or a graphic.
  void AssignTo(TPersistent* Dest) override;

 private:
  void Adding();
  HWND Window();
  void WindowProc(TMessage& Message);

  int openCount_ = 0;
  bool emptied_ = false;
  HWND window_ = nullptr;
};

// The program's clipboard object.
TClipboard* Clipboard();
// Makes NewClipboard the program's clipboard object and answers the previous
// one (the caller then owns it); nil brings a fresh default back.
TClipboard* SetClipboard(TClipboard* NewClipboard);
