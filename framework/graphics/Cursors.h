// Cursor identifiers and the screen's cursor table: the standard cursors by
// negative identifiers, and the cursors that units load from resources at
// start-up under numbers of their own.
#pragma once

#include <windows.h>

#include <map>

#include "Classes.h"

using TCursor = int;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSize = -22;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// The table behind Screen.Cursors and Screen.Cursor. Standard identifiers
// answer the system's cursors (crDefault the arrow, crNone no cursor);
// other identifiers answer what was registered under them, or the default
// cursor. Registered cursors belong to the table, which destroys them.
class TScreenCursors {
 public:
  TScreenCursors();
  ~TScreenCursors();
  TScreenCursors(const TScreenCursors&) = delete;
  TScreenCursors& operator=(const TScreenCursors&) = delete;

  HCURSOR Cursors(TCursor Index) const;
  // Registers a cursor under Index, replacing (and destroying) one already
  // there; a nil handle removes it. For crDefault it replaces the default
  // cursor (nil: the arrow again).
  void SetCursors(TCursor Index, HCURSOR Handle);

  // The cursor the whole screen shows (crDefault: each control's own).
  TCursor Cursor() const { return cursor_; }
  // Shows the cursor at once. Going back to crDefault asks the window under
  // the mouse, when it is one of this thread's, to set its own cursor.
  void SetCursor(TCursor Value);

 private:
  HCURSOR default_;
  std::map<TCursor, HCURSOR> custom_;
  TCursor cursor_ = crDefault;
};

// Loads a cursor resource of the module (by name) into the table under Index;
// raises EResNotFound when the module has no such cursor.
void LoadCursorResource(TScreenCursors& Table, TCursor Index, HINSTANCE Instance,
                        const AnsiString& ResName);

// Loads a cursor file (.cur) that the module keeps as raw data (RCDATA, by
// name) into the table under Index. Raw data lets every resource script of a
// program carry cursors: the linker cannot join the cursor images of two
// scripts. Raises EResNotFound when the module has no such resource or its
// data is no cursor file.
void LoadCursorFileResource(TScreenCursors& Table, TCursor Index, HINSTANCE Instance,
                            const AnsiString& ResName);
