/*
 * Holds the application's two global state objects and the routines that its windows share: date
 * patterns, the access log, sounds, the clipboard, recent files and web addresses. Settings writes
 * run through GuardedWrite, which records the first failure in AppState, logs it and leaves the
 * telling to ShowUnstoredSettingsNotice. The clipboard routines work with the main window's timer
 * and message, and the recent-file routines rewrite the stored list and then refresh the menu from
 * it. Most routines that need the main window or the data module test the pointer first, so they
 * can be called before either exists.
 */
#include "Global.h"

#include <mmsystem.h>

#include <utility>

#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DateUtils.h"
#include "Dialogs.h"
#include "FileUtils.h"
#include "FormatSettings.h"
#include "Forms.h"
#include "LogIn.h"
#include "Main.h"
#include "Settings.h"
#include "SysUtils.h"
#include "UIService.h"
#include "kxControls.h"

// ProgramDir and StoredDateFormat must be filled before the first log line is written. File names
// are appended directly to ProgramDir, so it has to end with a path separator.
TStoreState StoreState;
TAppState AppState;

namespace {
char FirstLetterLower(const AnsiString& Format) {
  // tolower is undefined for negative values, hence the cast. An empty format gives '\0', which
  // matches neither 'm' nor 'd' and so takes the callers' fallback.
  return Format.empty() ? '\0' : char(tolower(static_cast<unsigned char>(Format[0])));
}
}  // namespace

AnsiString StoredDatePatternFor(const AnsiString& ShortDateFormat) {
  switch (FirstLetterLower(ShortDateFormat)) {
    case 'm':
      return "mm/dd/yyyy";
    case 'd':
      return "dd/mm/yyyy";
    default:
      return "yyyy/mm/dd";
  }
}

TDateDisplayFormats DateDisplayFormatsFor(const AnsiString& Mode,
                                          const AnsiString& ShortDateFormat) {
  char c = FirstLetterLower(ShortDateFormat);
  TDateDisplayFormats f;
  if (Mode == "short") {
    f.AccountDates = c == 'm' ? "mm/dd/yy" : c == 'd' ? "dd/mm/yy" : "yy/mm/dd";
    f.CenterDateColumns = true;
  } else {
    // Only a month-first system differs here: "yyyy-MM-dd" gets the day-first long form, and the
    // day-first history format below as well. CenterDateColumns stays false.
    f.AccountDates = c == 'm' ? "mmmm dd, yyyy" : "dd mmmm, yyyy";
  }
  f.HistoryDate = c == 'm' ? "mm/dd/yy hh:mm am/pm" : "dd/mm/yy hh:mm am/pm";
  return f;
}

// ---------------------------------------------------------------------------
// Access log

namespace {
AnsiString AccessLogName() { return StoreState.ProgramDir + "Log.txt"; }

void AppendLogLine(const AnsiString& Text) {
  // With the stored pattern "dd/mm/yyyy" a log-in line reads like "09/03/2024 02:05 PM ...
  // accounts ... success".
  AnsiString line =
      FormatDateTime(StoreState.StoredDateFormat + " hh:mm AM/PM", Now()) + " ... " + Text;
  TextFile f;
  AssignFile(f, AccessLogName());
  Append(f);  // creates a missing log
  Writeln(f, line);
  CloseFile(f);
}
}  // namespace

void WriteAccessLog(bool Success) {
  // The database's file name without its extension, whatever its length
  // (an old ".pdb" file keeps its whole name).
  AnsiString name = ChangeFileExt(ExtractFileName(GetDatabasePath()), "");
  AppendLogLine(name + (Success ? " ... success" : " ... failed"));
}

void WriteLogNote(const AnsiString& Text) {
  // GuardedWrite calls this from inside its own handler, so an exception let out here would escape
  // the very guard that is meant to keep the program running.
  try {
    AppendLogLine(Text);
  } catch (const std::exception&) {
    // A log that cannot be written (a read-only folder) loses the note.
  }
}

AnsiString WorkDirFor(const AnsiString& ProgramDir) {
  // A file made and gone again at its close tells whether the folder takes
  // writes (the temporary-name routine may answer without making one).
  const AnsiString probe = ProgramDir + "klw" + IntToStr(int(GetCurrentProcessId())) + ".tmp";
  // The process id keeps two running copies from probing with the same name, and CREATE_NEW fails
  // rather than touch a file that already exists. Whatever the reason for a failure, the user's
  // own folder is used instead.
  HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return "";
  }
  char base[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", base, sizeof base);
  // The call returns the length when the value fits, the size needed when it does not, and 0 when
  // the variable is missing. A 300-character value gives 301, above MAX_PATH, and counts as
  // missing.
  AnsiString dir = n > 0 && n < sizeof base ? AnsiString(base) + "\\" : AnsiString();
  // GetTempPathA ends its answer with a backslash, so none is added here.
  if (dir.empty() && GetTempPathA(sizeof base, base) > 0) dir = base;
  dir += "Keyloom\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

void GuardedWrite(const std::function<void()>& Write) {
  try {
    Write();
  } catch (const std::exception& e) {
    // A non-empty UnstoredSettings marks that a failure is already on record; later failures end
    // here, neither logged nor told.
    if (!AppState.UnstoredSettings.empty()) return;
    AppState.UnstoredSettings = e.what();
    WriteLogNote("Settings could not be stored (" + AppState.UnstoredSettings +
                 "); the program runs with those it read");
    // A setting changed during the session would otherwise be lost unseen.
    if (AppState.UnstoredSettingsTellAtOnce) ShowUnstoredSettingsNotice();
  }
}

void ShowUnstoredSettingsNotice() {
  AppState.UnstoredSettingsTellAtOnce = true;
  // The order of the tests matters: the shown flag is set only when there is a failure to tell, so
  // an early call without one does not use up the single notice.
  if (AppState.UnstoredSettings.empty() || std::exchange(AppState.UnstoredSettingsShown, true))
    return;
  ShowInfo("Keyloom cannot store its settings (" + AppState.UnstoredSettings +
           "). It runs with the settings it could read; changes to them will not be kept.");
}

void SetAsideStoredValue(const AnsiString& What, const AnsiString& Why, const AnsiString& Instead,
                         const std::function<void()>& Remove) {
  GuardedWrite(Remove);
  WriteLogNote("The " + What + " could not be read (" + Why + "); it was removed" +
               (Instead.empty() ? AnsiString() : " and " + Instead + " is used"));
}

void TrimAccessLog(int Lines) {
  if (!FileExists(AccessLogName())) return;
  std::vector<AnsiString> lines;
  {
    TextFile f;
    AssignFile(f, AccessLogName());
    Reset(f);
    while (!Eof(f)) lines.push_back(f.ReadLn());
    CloseFile(f);
  }
  // Clamped to what the log holds: 120 lines with Lines = 10 keep the last 110, 6 lines leave an
  // empty log, and zero or a negative number drops nothing.
  size_t drop = Lines > 0 ? std::min(lines.size(), size_t(Lines)) : 0;
  TextFile f;
  AssignFile(f, AccessLogName());
  // Rewrite empties the file, so all lines must already be in memory and the reading handle
  // closed.
  Rewrite(f);
  for (size_t i = drop; i < lines.size(); ++i) Writeln(f, lines[i]);
  CloseFile(f);
}

void TrimAccessLogAtStartup() {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(AccessLogName().c_str(), GetFileExInfoStandard, &data)) return;
  // The high half is tested too, because a log of 4 GB or more could show a small low half.
  // Exactly 25000 bytes is left alone.
  if (data.nFileSizeHigh != 0 || data.nFileSizeLow > 25000) GuardedWrite([] { TrimAccessLog(10); });
}

// ---------------------------------------------------------------------------
// Sounds

TWaveDeviceCountFunction& WaveDeviceCountFunction() {
  // Returned by reference, so assigning to the result replaces the function for later calls.
  static TWaveDeviceCountFunction function = [] { return waveOutGetNumDevs(); };
  return function;
}

void PlayResourceSound(const char* Name) {
  if (WaveDeviceCountFunction()() == 0) return;
  // SND_NODEFAULT keeps a missing resource silent instead of playing the system's default sound.
  UIService()->PlayWave(Name, GetModuleHandleA(nullptr), SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
}

void PlayDeniedSound() {
  // Counted before the device test in PlayResourceSound, so failures add up on a machine without
  // sound as well.
  uint32_t count = ++AppState.FailedLogInCount;
  if (count <= 3)
    PlayResourceSound("DENY");
  else if (count <= 1000)
    PlayResourceSound("BUZZ");
}

void PlayGrantSound() { PlayResourceSound("GRANT"); }

void PlayHoverSound(bool DatabaseConnected) {
  if (AppState.ButtonSoundsEnabled && DatabaseConnected) PlayResourceSound("MOVE");
}

// ---------------------------------------------------------------------------
// Clipboard

int ClipboardTimerInterval(int Seconds) {
  // The range is tested before multiplying, so the product cannot overflow: 30 gives 30000, 999
  // gives 999000. ArmClipboardTimer reads an interval of 0 as off.
  return Seconds >= 1 && Seconds <= 999 ? Seconds * 1000 : 0;
}

namespace {

// Data of one format into the open clipboard; false when it was not taken.
bool PutClipboardData(UINT Format, const void* Data, size_t Size) {
  // The clipboard wants movable memory. A movable request for zero bytes yields a discarded block,
  // so an empty format gets one byte.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Size ? Size : 1);
  if (!h) return false;
  if (Size) {
    memcpy(GlobalLock(h), Data, Size);
    GlobalUnlock(h);
  }
  // Once taken, the block belongs to the system and must not be freed; a refused block is still
  // ours to free.
  if (SetClipboardData(Format, h)) return true;
  GlobalFree(h);
  return false;
}

// The formats that keep the content out of the clipboard history and the
// cloud clipboard, into the open clipboard.
void PutPrivateFormats() {
  const DWORD zero = 0;
  // This format works by its mere presence, while the next two carry a DWORD whose zero means no.
  PutClipboardData(RegisterClipboardFormatA("ExcludeClipboardContentFromMonitorProcessing"),
                   nullptr, 0);
  PutClipboardData(RegisterClipboardFormatA("CanIncludeInClipboardHistory"), &zero, sizeof zero);
  PutClipboardData(RegisterClipboardFormatA("CanUploadToCloudClipboard"), &zero, sizeof zero);
}

// Another program may hold the clipboard for a moment.
bool OpenClipboardPatiently() {
  // Ten tries with a short sleep after each failure bound how long the calling thread can block.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(10);
  }
  return false;
}

void ArmClipboardTimer() {
  if (frmMain && frmMain->TimerClipboard->Interval() != 0)
    frmMain->TimerClipboard->SetEnabled(true);
}

}  // namespace

void MarkClipboardContentPrivate() {
  if (!OpenClipboard(nullptr)) return;
  // Added beside the content: no EmptyClipboard, which would drop the copy.
  PutPrivateFormats();
  CloseClipboard();
}

bool CopyPrivateText(const AnsiString& Text) {
  if (!OpenClipboardPatiently()) return false;
  EmptyClipboard();
  // CF_TEXT ends at a zero byte, so the terminator is copied too: "abc" takes 4 bytes. By now the
  // old content is gone, even if this fails.
  const bool put = PutClipboardData(CF_TEXT, Text.c_str(), Text.size() + 1);
  if (put) PutPrivateFormats();
  CloseClipboard();
  if (put) ArmClipboardTimer();
  return put;
}

void ClearClipboardContent() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

void StartClipboardTimer() {
  if (!frmMain) return;
  ArmClipboardTimer();
  // Posted, not sent: a sent message would be handled ahead of a copy still waiting in the queue.
  PostMessageA(frmMain->Handle(), WM_MARKCLIPBOARD, 0, 0);
}

void ClearPendingClipboard() {
  // An enabled timer is the sign that a clearing is due; switching it off afterwards prevents a
  // second one.
  if (!frmMain || !frmMain->TimerClipboard->Enabled()) return;
  ClearClipboardContent();
  frmMain->TimerClipboard->SetEnabled(false);
}

// ---------------------------------------------------------------------------
// Recent files

std::vector<AnsiString> RecentFileCaptions() {
  std::vector<AnsiString> captions;
  for (int key = 1; key <= 4; ++key) {
    AnsiString path = ReadRecentFile(key);
    // Numbers follow the position shown, not the stored key: if only entries 1 and 3 exist on
    // disk, they become "&1" and "&2".
    if (!path.empty() && FileExists(path))
      captions.push_back("&" + IntToStr(int(captions.size()) + 1) + " " + path);
  }
  return captions;
}

bool PushRecentFile(const AnsiString& Path) {
  AnsiString entries[4];
  // All four are read before the first write, which would otherwise overwrite an entry still to be
  // moved. Pushing E onto A, B, C, D stores E, A, B, C.
  for (int key = 1; key <= 4; ++key) entries[key - 1] = ReadRecentFile(key);
  if (SameText(entries[0], Path)) return false;
  WriteRecentFile(1, Path);
  for (int key = 2; key <= 4; ++key) WriteRecentFile(key, entries[key - 2]);
  return true;
}

void ForgetRecentFile(const AnsiString& Path) {
  // The entry is blanked and the others keep their keys; RecentFileCaptions skips the gap.
  for (int key = 1; key <= 4; ++key)
    if (ReadRecentFile(key) == Path) WriteRecentFile(key, "");
}

// ---------------------------------------------------------------------------
// The main window's shared routines

TDM* DM = nullptr;

bool DatabaseConnected() { return DM && DM->DB->Connected(); }

void ShowInfo(const AnsiString& Message) {
  MessageDlg(Message, mtInformation, TMsgDlgButtons{mbOK}, 0);
}

void ShowWaitCursor() { Screen->SetCursor(crHourGlass); }

void RestoreDefaultCursor() { Screen->SetCursor(crDefault); }

void LoadRecentFiles() {
  if (!frmMain) return;
  std::vector<AnsiString> captions = RecentFileCaptions();
  for (int i = 1; i <= 4; ++i) {
    TBarItem* item = frmMain->RecentFileItem(i);
    bool shown = i <= int(captions.size());
    // Items count from 1 and captions from 0. With two captions, items 3 and 4 are blanked and
    // hidden, so no earlier path lingers.
    item->SetCaption(shown ? captions[i - 1] : AnsiString());
    item->SetVisible(shown);
  }
}

void AddRecentFile(const AnsiString& Path) {
  if (PushRecentFile(Path)) LoadRecentFiles();
}

TShowLogInBoxFunction& ShowLogInBoxFunction() {
  static TShowLogInBoxFunction function = ShowLogInBox;
  return function;
}

void OpenRecentFile(const AnsiString& Path) {
  // The path counts as already open only while connected; after a close, choosing the same file
  // leads to the log-in box again.
  if (DatabaseConnected() && SameText(Path, GetDatabasePath())) return;
  if (!FileExists(Path)) {
    ShowInfo("File does not exist!");
    ForgetRecentFile(Path);
    LoadRecentFiles();
    return;
  }
  ShowWaitCursor();
  struct TRestore {
    // The destructor restores the cursor even when closing the database or the log-in throws.
    ~TRestore() { RestoreDefaultCursor(); }
  } restore;
  if (DatabaseConnected()) CloseDatabase(*DM);
  SetDatabasePath(Path);
  ShowLogInBoxFunction()();
}

bool IsCtrlKeyDown() { return IsCtrlPressed(); }

void WipeTypedText(TWinControl* Edit) {
  if (!Edit->HandleAllocated()) return;
  HWND h = Edit->Handle();
  // For "abcd" the selections are 3-4, 2-3, 1-2 and 0-1. The count falls whatever the control
  // answers, so the loop ends.
  for (int n = GetWindowTextLengthW(h); n > 0; --n) {
    SendMessageW(h, EM_SETSEL, WPARAM(n - 1), LPARAM(n));
    // FALSE makes the replacement one that cannot be undone.
    SendMessageW(h, EM_REPLACESEL, FALSE, LPARAM(L""));
  }
}

void CenterOnMainWindow(TCustomForm* Main, TCustomForm* Form) {
  // Main at 100 and 800 wide with a form 300 wide gives 100 + 400 - 150 = 350.
  Form->SetLeft(Main->Left() + Main->Width() / 2 - Form->Width() / 2);
  Form->SetTop(Main->Top() + Main->Height() / 2 - Form->Height() / 2);
}

namespace {
// Plain ranges do not depend on the locale and accept negative char values, unlike isalpha.
bool IsAsciiLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsAsciiDigit(char C) { return C >= '0' && C <= '9'; }

// The scheme's length (without the colon), 0 when the value has none.
size_t SchemeLength(const AnsiString& Value) {
  if (Value.empty() || !IsAsciiLetter(Value[0])) return 0;
  size_t i = 1;
  while (i < Value.size() && (IsAsciiLetter(Value[i]) || IsAsciiDigit(Value[i]) ||
                              Value[i] == '+' || Value[i] == '-' || Value[i] == '.'))
    ++i;
  if (i < 2 || i >= Value.size() || Value[i] != ':') return 0;
  if (i + 1 < Value.size() && IsAsciiDigit(Value[i + 1])) return 0;
  return i;
}
}  // namespace

TWebAddressVerdict WebAddressToOpen(const AnsiString& Value, AnsiString& Address) {
  // Address is written whatever the verdict, so callers may use it only after wavOpen.
  Address = Trim(Value);
  if (Address.empty()) return wavNothing;
  for (char c : Address)
    if (c == '"' || static_cast<unsigned char>(c) < 32 || c == 127) return wavRefused;
  if (size_t length = SchemeLength(Address)) {
    // Lowered for the comparison only; the address keeps its own spelling. An unlisted scheme such
    // as "file" is refused.
    const AnsiString scheme = LowerCase(Address.substr(0, length));
    for (const char* allowed : {"http", "https", "ftp", "mailto"})
      if (scheme == allowed) return wavOpen;
    return wavRefused;
  }
  if (Address.find_first_of(" \\") != AnsiString::npos) return wavRefused;
  Address = "http://" + Address;
  return wavOpen;
}

void OpenWebAddress(const AnsiString& Value) {
  AnsiString address;
  switch (WebAddressToOpen(Value, address)) {
    case wavNothing:
      return;
    case wavOpen:
      UIService()->ShellExecuteFile(Application->Handle(), "", address, "", "", SW_SHOWNORMAL);
      return;
    case wavRefused:
      UIService()->Beep(MB_OK);
      return;
  }
}
