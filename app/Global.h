// The process-wide state of the application. The part the password store
// reads and writes is the one TStoreState, handed to the data module; the rest
// is the application's own. Strings are empty and flags false until the main
// window is created.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "StoreState.h"
#include "System.h"

struct TAppState {
  // ProgramDir + "clborr.dll": the remembered master password.
  AnsiString RememberedPasswordFileName;
  // The path chosen by File New, for the new-master-password box.
  AnsiString NewDatabaseFileName;
  // [SoundOptions] buttons: the hover sound of the toolbar pictures.
  bool ButtonSoundsEnabled = false;
  // Failed log-ins since the current log-in box was created.
  uint32_t FailedLogInCount = 0;
  // The toolbar picture set: "lightgrid", "clouds", "gears", "whitetexture" or "grey".
  AnsiString SkinName;
  // True: closing the main window ends the program; false: it hides to the tray.
  bool CloseForReal = false;
};

extern TStoreState StoreState;
extern TAppState AppState;

// The pattern dates are stored in, from the first letter of the system short
// date format (any letter case): "m" gives "mm/dd/yyyy", "d" "dd/mm/yyyy",
// anything else "yyyy/mm/dd".
AnsiString StoredDatePatternFor(const AnsiString& ShortDateFormat);

// The display formats SetDateDisplayFormats gives the account dates, the
// alignment of their two grid columns and the history's date format.
struct TDateDisplayFormats {
  AnsiString AccountDates;
  bool CenterDateColumns = false;
  AnsiString HistoryDate;
};
TDateDisplayFormats DateDisplayFormatsFor(const AnsiString& Mode,
                                          const AnsiString& ShortDateFormat);

// The access log ProgramDir + "log.txt": one line per log-in attempt with
// the time in the stored date pattern and the database's file name without
// its extension. File errors propagate as EInOutError.
void WriteAccessLog(bool Success);
// Removes the first Lines lines of the log, when it exists.
void TrimAccessLog(int Lines);
// At start-up a log above 25000 bytes loses its first ten lines.
void TrimAccessLogAtStartup();

// The number of wave output devices (waveOutGetNumDevs); tests put their own.
using TWaveDeviceCountFunction = UINT (*)();
TWaveDeviceCountFunction& WaveDeviceCountFunction();
// A wave resource of the program, played asynchronously, when a wave output
// device exists.
void PlayResourceSound(const char* Name);
// Counts a failed log-in: the 1st to 3rd play "DENY", the 4th to 1000th
// "BUZZ", later ones nothing.
void PlayDeniedSound();
void PlayGrantSound();
// "MOVE", with button sounds on and a database connected.
void PlayHoverSound(bool DatabaseConnected);

// [Options] clipboardtimer in seconds to the clipboard timer's interval in
// milliseconds: 1 to 999 seconds, anything else 0 (clearing off).
int ClipboardTimerInterval(int Seconds);
// Marks what is on the clipboard as private, so the system's clipboard
// history and cloud clipboard keep no copy; the content stays.
void MarkClipboardContentPrivate();
// Empties the clipboard.
void ClearClipboardContent();
// After a copy: arms the main window's clearing timer (when clearing is on;
// a running countdown goes on unchanged) and marks the copy private once the
// copy itself has happened (a copy by window message is still queued).
void StartClipboardTimer();
// The main window's close: a clearing still pending happens now.
void ClearPendingClipboard();
// The main window's message that marks the clipboard's content private.
inline constexpr UINT WM_MARKCLIPBOARD = WM_APP + 300;

// The recent-file list: [Recent] "1" (the newest) to "4". The shown menu
// items' captions, "&1 " + path onwards by position, skipping missing files.
std::vector<AnsiString> RecentFileCaptions();
// Puts Path first and moves the others down (the old "4" drops out); false,
// changing nothing, when "1" already holds Path (in any letter case).
bool PushRecentFile(const AnsiString& Path);
// Empties every entry that holds Path.
void ForgetRecentFile(const AnsiString& Path);

class TDM;
// The data module, while it exists.
extern TDM* DM;
// A database is open.
bool DatabaseConnected();

// An information box with the single button OK.
void ShowInfo(const AnsiString& Message);
void ShowWaitCursor();
void RestoreDefaultCursor();

// The recent-file items of the main window's File menu from the settings.
void LoadRecentFiles();
// Path first in the list (nothing changes when it is first already).
void AddRecentFile(const AnsiString& Path);
// Opens a database of the list: a missing file is reported and dropped from
// the list; the open database itself does nothing.
void OpenRecentFile(const AnsiString& Path);

// The log-in box for the database path just set, modally. Replaceable until
// the box exists; tests record the calls.
using TShowLogInBoxFunction = void (*)();
TShowLogInBoxFunction& ShowLogInBoxFunction();

// The Ctrl key is held down (the controls' asynchronous key test, which tests
// replace through AsyncKeyStateFunction()).
bool IsCtrlKeyDown();
class TCustomForm;
// Puts Form in the middle of Main.
void CenterOnMainWindow(TCustomForm* Main, TCustomForm* Form);
