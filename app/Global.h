// The process-wide state of the application. The part the password store
// reads and writes is the one TStoreState, handed to the data module; the rest
// is the application's own. Strings are empty and flags false until the main
// window is created.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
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
  // The first write of the settings that failed (its error), whether the
  // user has been told, and whether the start has passed the point where it
  // tells (a failure after it is told at once).
  AnsiString UnstoredSettings;
  bool UnstoredSettingsShown = false;
  bool UnstoredSettingsTellAtOnce = false;
};

extern TStoreState StoreState;
extern TAppState AppState;

// The folder for the open's work copy (TStoreState::WorkDir): empty when the
// program folder takes a file, else the user's own "Keyloom" folder under
// the local application data (made when missing).
AnsiString WorkDirFor(const AnsiString& ProgramDir);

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
// its extension. File errors propagate as EInOutError (the log-in's writes
// go through GuardedWrite).
void WriteAccessLog(bool Success);
// A line of the program's own in the same log (a stored setting set aside at
// the start, say), after the same date and time. A log that cannot be
// written drops it: a note never stops the program.
void WriteLogNote(const AnsiString& Text);
// Every write of the settings (the settings file's writers, the removal of
// a value set aside, the access log of a log-in) goes through here: a
// failure (a settings file that is a folder, a program folder the user may
// not write) is logged once and the program goes on with the values it read;
// the user is told once a run: by the start (ShowUnstoredSettingsNotice) of
// a failure before it, at once of the first failure after it.
void GuardedWrite(const std::function<void()>& Write);
// The notice of the first failed write, once a run; from this call on a
// first failure is told as it happens.
void ShowUnstoredSettingsNotice();
// A stored value the start cannot use, every kind alike (a font value, a
// panel's extent, the grid's layout, the database's path): Remove takes it
// away through GuardedWrite, so that the next store writes a sound one, and
// the log says "The <What> could not be read (<Why>); it was removed" and,
// with Instead, " and <Instead> is used".
void SetAsideStoredValue(const AnsiString& What, const AnsiString& Why, const AnsiString& Instead,
                         const std::function<void()>& Remove);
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
// Every copy of account data: Text and the formats that keep it out of the
// clipboard history and the cloud clipboard go on the clipboard in one
// session (a clipboard watcher never sees the text unmarked), then the
// clearing timer is armed. False when the clipboard could not be opened.
bool CopyPrivateText(const AnsiString& Text);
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

// The log-in box for the database path just set, modally (ShowLogInBox).
// Replaceable: tests record the calls.
using TShowLogInBoxFunction = void (*)();
TShowLogInBoxFunction& ShowLogInBoxFunction();

// The Ctrl key is held down (the controls' asynchronous key test, which tests
// replace through AsyncKeyStateFunction()).
bool IsCtrlKeyDown();
class TWinControl;
// Empties the edit control Edit that holds a password. The system's edit
// control copies the text it replaces into a buffer that it frees unwiped, and
// frees its own buffer unwiped with the window: the characters are taken away
// one at a time from the end, each place zeroed as it goes, so that no copy of
// the whole password stays behind.
void WipeTypedText(TWinControl* Edit);

class TCustomForm;
// Puts Form in the middle of Main.
void CenterOnMainWindow(TCustomForm* Main, TCustomForm* Form);

// The account dates' display formats, the alignment of the accounts grid's
// two date columns and the history date's format, for Mode "short" or any
// other ("long"). Whatever exists of the data module and the main window
// takes them.
void SetDateDisplayFormats(const AnsiString& Mode);

// A confirmation box with the buttons Yes and Cancel: true exactly for Yes.
bool ConfirmYesCancel(const AnsiString& Message);

// The count text of the main window's status bar for Accounts accounts of
// the current group and Groups groups; GroupName is the current group's
// name (Null possible). Unchanged (Current) when no text applies.
AnsiString ItemCountText(int Accounts, int Groups, const Variant& GroupName,
                         const AnsiString& Current);
// Writes the count of the current group's accounts into panel 0 of the main
// window's status bar and repaints it at once; nothing unless the accounts
// are open and no group is being inserted.
void ShowItemCount();

// " 0 records", " 1 record " or " n records".
AnsiString HistoryRecordCountText(int Records);
// The status bar of the history viewer while it exists (it sets itself
// here); ShowHistoryRecordCount writes there.
class TStatusBar;
TStatusBar*& HistoryViewerStatusBar();
// The count of all history rows into the history viewer's status bar, when
// the all-history query is open.
void ShowHistoryRecordCount();

// Moves the groups query to GroupId (the tree follows).
void LocateGroup(int GroupId);
// The SQL text that loads the accounts of one group.
AnsiString GroupPasswordsSql(int GroupId);
// Loads the accounts of the current group into the accounts query, unless
// the accounts grid is dragging, the tree has no focused node or a group is
// being inserted.
void LoadGroupPasswords();
// Whether the accounts query is open, unchanged, on the current group's
// statement: loading the group again would read the same rows.
bool GroupPasswordsLoaded();
// While one is alive, the tree following the groups query does not load the
// group's accounts: its holder places the tree, then loads them once.
class TGroupLoadHold {
 public:
  TGroupLoadHold() { ++Count(); }
  ~TGroupLoadHold() { --Count(); }
  TGroupLoadHold(const TGroupLoadHold&) = delete;
  TGroupLoadHold& operator=(const TGroupLoadHold&) = delete;
  static bool Held() { return Count() > 0; }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
};
// The tree's focused node becomes its only selected node.
void SelectFocusedGroup();
// The program's own move to a group: LocateGroup, then SelectFocusedGroup,
// so that what the tree shows selected is what a group command then acts on.
// The group's accounts are read once, after both (not inside a
// TGroupLoadHold, whose holder reads them).
void GoToGroup(int GroupId);
// Drop-down lookup editors (true) or plain text editors (false) for the six
// text fields, in the account panel and in the accounts grid.
void SetLookupEditors(bool DropDown);

// What a value from an account's web-address field may be handed to the
// shell as. The shell starts whatever it is given, so only web and mail
// addresses go: "http", "https", "ftp" and "mailto" schemes (any case), or a
// bare host (no scheme, no blank, no backslash) as "http://" + value. A value
// holding a double quote or a control character could break out of the
// handler's command line and is never opened. "C:\..." is a drive and
// "host:8080" a host with a port: a scheme needs two characters or more and a
// colon not followed by a digit.
enum TWebAddressVerdict { wavNothing, wavOpen, wavRefused };
TWebAddressVerdict WebAddressToOpen(const AnsiString& Value, AnsiString& Address);
// Opens the trimmed value with the shell when it is a web address (above);
// an empty value does nothing, anything else beeps.
void OpenWebAddress(const AnsiString& Value);
