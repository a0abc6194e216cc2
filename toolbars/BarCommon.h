// Services the toolbar and menu-bar family shares: the family's start-up
// unit and global menu font, the system settings the menus follow, monitor
// rectangles, mouse-leave tracking, and small text, list, message and drawing
// helpers.
#pragma once

#include <windows.h>

#include "Classes.h"
#include "Controls.h"
#include "Graphics.h"
#include "StartupTable.h"
#include "SysUtils.h"

// ---------------------------------------------------------------------------
// The family's start-up unit

// Creates the global menu font and the family's shared state; calls nest.
void BarFamilyInitialize();
// Finishes a running popup animation, removes the thread hooks and frees the
// menu font and the shared state.
void BarFamilyFinalize();
inline constexpr TUnitEntry ToolbarsUnit{"Toolbars", BarFamilyInitialize, BarFamilyFinalize};

inline constexpr const char* SBarFamilyNotStarted = "The toolbar family is not started";

// The font of views without a font of their own: the system's menu font.
// nil outside the family's lifetime.
TFont* MenuFont();
// Reads the system's menu font into MenuFont again (after a settings change).
void RebuildMenuFont();

// ---------------------------------------------------------------------------
// System queries

// The platform calls the settings depend on. Tests replace them to show each
// branch on one machine; the defaults are the platform's own.
struct TBarSystemQueries {
  BOOL(WINAPI* SystemParametersInfo)(UINT Action, UINT Param, PVOID Value, UINT WinIni);
  BOOL(WINAPI* GetVersionEx)(LPOSVERSIONINFOA Info);
  int(WINAPI* GetSystemMetrics)(int Index);
  // Where the mouse is; the popup animation's worker thread calls it too.
  BOOL(WINAPI* GetCursorPos)(LPPOINT Point);
  // A user32 function looked up at run time (nil when the system lacks it).
  FARPROC (*GetUser32Proc)(const char* Name);
  // The key the current user's settings are read under.
  HKEY UserKey;
  // Where the mouse was when the message being handled was posted.
  DWORD(WINAPI* GetMessagePos)();
};
TBarSystemQueries DefaultBarSystemQueries();
// The current queries. Outside the family's lifetime EInvalidOperation.
const TBarSystemQueries& BarSystemQueries();
// Makes Queries current and answers the previous ones. Values read once and
// kept (the registry's menu delay, looked-up functions) are read anew.
// Outside the family's lifetime EInvalidOperation.
TBarSystemQueries SetBarSystemQueries(const TBarSystemQueries& Queries);

// ---------------------------------------------------------------------------
// System settings

// Milliseconds before a submenu opens by itself.
int MenuOpenDelay();
bool FlatMenusOn();
// Whether keyboard accelerators are always underlined.
bool CuesAlwaysOn();
bool IsWindowsXPOrLater();
// Whether the sound event Alias ("MenuCommand", "MenuPopup") has a sound.
bool MenuSoundAssigned(const AnsiString& Alias);
// Plays the sound of a menu sound event, asynchronously and only when one is
// assigned (never the default sound).
void PlayMenuSound(const AnsiString& Alias);
bool AppIsActive();
// The ANSI code page of the keyboard layout's language, 0 when unknown.
UINT KeyboardCodePage();

// ---------------------------------------------------------------------------
// Monitors

TRect PrimaryMonitorRect(bool WorkArea);
// The monitor nearest to R or P: its work area or its whole rectangle.
TRect MonitorRectForRect(const TRect& R, bool WorkArea);
TRect MonitorRectAtPoint(const TPoint& P, bool WorkArea);

// The screen point of the message being handled (GetMessagePos).
TPoint CurrentMessagePos();

// Asks for WM_MOUSELEAVE/WM_MOUSEHOVER (TME_ flags) for the window; false when
// the system cannot track the mouse.
bool RequestMouseLeave(HWND Wnd, DWORD Flags);

// ---------------------------------------------------------------------------
// Text helpers (double-byte characters are kept whole)

// "&File" -> "File", "a&&b" -> "a&b".
AnsiString RemoveAccelMarks(const AnsiString& S, const TSysLocale& Locale = SysLocale());
// "a&b" -> "a&&b".
AnsiString DoubleAmpersands(const AnsiString& S, const TSysLocale& Locale = SysLocale());
// "Save As..." -> "Save As", "Name:" -> "Name"; "..." and ":" stay.
AnsiString DropTrailingPunctuation(const AnsiString& S, const TSysLocale& Locale = SysLocale());
// The accelerator of a caption: the character after its last single "&", or 0.
char AccelCharOf(const AnsiString& S, const TSysLocale& Locale = SysLocale());
// Width of S in the DC's font; Prefix measures it without its accelerator marks.
int GetTextWidth(HDC DC, const AnsiString& S, bool Prefix);
int TextHeightOf(HDC DC);
// X / D rounded away from zero when there is a remainder.
int CeilDivide(int X, int D);

// ---------------------------------------------------------------------------
// List helpers: the lists are made on demand and freed when empty.

// Appends Item when absent; whether it was added.
bool AppendUnique(TList*& List, void* Item);
// Inserts Item at the front when absent; whether it was added.
bool InsertUniqueAtFront(TList*& List, void* Item);
// Removes Item; an empty list is freed and List set to nil.
void RemoveAndPrune(TList*& List, void* Item);
using TListContextCompare = int (*)(void* Item1, void* Item2, void* Data);
void SortListWithContext(TList* List, TListContextCompare Compare, void* Data);

// ---------------------------------------------------------------------------
// Messages (both put a WM_QUIT they meet back into the queue and stop)

// Handles the queued WM_PAINT messages, each window's once.
void PumpPaintMessages();
// Removes the queued messages First..Last.
void DiscardMessages(UINT First, UINT Last);

// ---------------------------------------------------------------------------
// Drawing

// Limits non-client painting to the update region of WM_NCPAINT (screen
// coordinates; 0 and 1 mean the whole frame) in a window DC.
void ClipToFrameUpdate(HWND Wnd, HDC DC, HRGN Region);
// Draws the frame of Wnd into DC (window coordinates).
using TNCPaintProc = void (*)(HWND Wnd, HDC DC, void* Data);
// Answers WM_PRINT for a window that paints its own frame: the frame through
// NCPaint, then the client area and the children or owned windows as the
// PRF_ flags ask.
void PrintNonClient(HWND Wnd, TMessage& Message, TNCPaintProc NCPaint, void* Data);
// Answers WM_PRINTCLIENT by painting the control through its paint handler.
void PrintClientArea(TWinControl* Control, TMessage& Message);
// Inverts a hollow rectangle with the brush, erasing the previous one at the
// same time; either may be nil. With the same brush only the part where the
// two frames differ changes, so nothing flickers.
void InvertFrame(HDC DC, const RECT* NewRect, const RECT* OldRect, SIZE NewSize, SIZE OldSize,
                 HBRUSH Brush, HBRUSH LastBrush);
// InvertFrame with the halftone brush for both frames.
void InvertHalftoneFrame(HDC DC, const RECT* NewRect, const RECT* OldRect, SIZE NewSize,
                         SIZE OldSize);
// An 8 x 8 brush of alternating pixels (rows 0x5555, 0xAAAA); the caller
// deletes it.
HBRUSH CreateHalftoneBrush();
// Stamps an 8 x 8 monochrome glyph (Rows: bit 7 the leftmost pixel) at Glyph:
// set pixels in COLOR_BTNTEXT, or engraved (highlight one pixel lower, then
// shadow) when not Enabled; clear pixels leave what is underneath.
void DrawMonoGlyph(HDC DC, const BYTE (&Rows)[8], const TRect& Glyph, bool Enabled);
// The client area of Wnd in its window coordinates.
TRect ClientRectInWindow(HWND Wnd);
