/*
 * Drives keyloom.exe from a test the way a user would: copies it into a folder, starts it, finds
 * its windows by class and caption, sends keys and mouse messages, and reads back texts and
 * launches. The constructor puts back registry keys left by a run that was cut off, saves the keys
 * a test may change, records them in the registry, and only then points the shell's handlers at a
 * marker program; the destructor ends the process and restores the keys. Windows and menus are
 * tied to the driver by the process id in process_. SendInput serves whichever window has the
 * focus, so the methods that use it call Foreground first. Waiting goes through WaitFor, which
 * polls a condition and pumps this thread's messages meanwhile.
 */
#include "AppDriver.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>

#include "DatabasePath.h"

namespace {

// A null module handle means the running test executable. The result has no trailing backslash, so
// callers add one: C:\b\tests\t.exe gives C:\b\tests.
std::string ModuleFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s = path;
  return s.substr(0, s.find_last_of('\\'));
}

// The build puts keyloom.exe (with the engine's DLLs) in app\ beside tests\.
std::string ProgramBuildFolder() { return ModuleFolder() + "\\..\\..\\app"; }

const char* const kAliasKeys[] = {"Software\\Opus\\DirectAccess\\Configuration\\Aliases\\qx",
                                  "Software\\Opus\\DirectAccess\\Configuration\\Aliases\\qximport"};
// The constructor saves each of these before RegisterMarker deletes and rewrites it; both loop
// over this list, so a scheme added here is also restored.
const char* const kShellClasses[] = {"http", "https", "ftp", "mailto"};
const char kMarkerClass[] = "KeyloomTestMarker.htm";
// What a driver saved, kept in the registry until it restored it: a run cut
// off in a case (a time limit, a kill) leaves it, and the next driver of the
// prefix restores from it before it saves anything.
const char kUnrestored[] = "Software\\Keyloom test driver\\Unrestored";

std::string ClassOf(HWND Window) {
  char name[256] = {};
  GetClassNameA(Window, name, sizeof name);
  return name;
}

// The form's class name, or that name followed by "." and the class styles.
bool ClassMatches(HWND Window, const char* ClassName) {
  // "TfrmWelcome" matches itself and "TfrmWelcome.8" but not "TfrmWelcomeBack", since the
  // character after the name must be a dot. The size test keeps that index in range.
  std::string cls = ClassOf(Window), want = ClassName;
  return cls == want || (cls.size() > want.size() && cls.compare(0, want.size(), want) == 0 &&
                         cls[want.size()] == '.');
}

// A null Name writes the key's default value. Missing parent keys are created along the way.
void SetValue(HKEY Root, const std::string& Path, const char* Name, const std::string& Value) {
  HKEY key;
  if (RegCreateKeyExA(Root, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    throw std::runtime_error("cannot create registry key " + Path);
  // The size of REG_SZ data includes the terminating null, so "1" is stored as two bytes.
  RegSetValueExA(key, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                 DWORD(Value.size() + 1));
  RegCloseKey(key);
}

// Every process of this prefix (one Wine server: every process a test can
// see), with its id and the id of the one that started it.
std::vector<PROCESSENTRY32> Processes() {
  // A failed snapshot gives an empty list, and callers then simply loop over nothing.
  std::vector<PROCESSENTRY32> list;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return list;
  PROCESSENTRY32 entry{};
  // Process32First fails unless the structure's size is filled in beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    list.push_back(entry);
  CloseHandle(snapshot);
  return list;
}

// Ends a process and waits until it is gone, so that what it held (the
// single-instance mutex, its files) is free; false when it stayed.
bool EndProcess(HANDLE Process) {
  // TerminateProcess returns before the process is gone, hence the wait on its handle, which must
  // carry both terminate and synchronize rights. 99 becomes the exit code.
  TerminateProcess(Process, 99);
  return WaitForSingleObject(Process, 60000) == WAIT_OBJECT_0;
}

// Queues one key transition for whatever window has the focus; no window is named here. Each press
// needs a second call with Up set, or the key stays down for later input.
void SendKey(WORD Key, bool Up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = Key;
  input.ki.wScan = WORD(MapVirtualKeyA(Key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = Up ? KEYEVENTF_KEYUP : 0;
  // These keys share scan codes with the numeric keypad; the extended flag marks them as the
  // separate keys.
  if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN || Key == VK_HOME ||
      Key == VK_END || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_INSERT || Key == VK_DELETE)
    input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  SendInput(1, &input, sizeof input);
}

}  // namespace

// A registry key with its values and subkeys, as it was before the driver.
struct TAppDriver::TSavedKey {
  // Data holds the raw bytes for any value type, terminating nulls included, so Write can put them
  // back unchanged.
  struct TValue {
    std::string Name;
    DWORD Type = 0;
    std::string Data;
  };
  // A node does not know its own name: that is the map key in its parent or, for the top node, the
  // saved key's Path.
  struct TNode {
    std::vector<TValue> Values;
    std::map<std::string, TNode> Children;
  };
  HKEY Root = HKEY_CURRENT_USER;
  std::string Path;
  // Tells a missing key from an empty one: both have an empty Tree, but only the empty one is
  // created again.
  bool Existed = false;
  TNode Tree;

  // Puts the key back as it was saved (removes it where it did not exist).
  void Restore() const;

  // Copies values, then subkeys depth first. Each loop counts up from index 0 until the
  // enumeration call fails, which is how the end of the list shows.
  static void Read(HKEY Key, TNode& Node) {
    for (DWORD i = 0;; ++i) {
      char name[512];
      DWORD nameSize = sizeof name, type = 0, dataSize = 0;
      // The first call, with no data buffer, only asks for the size of the data; the second
      // fetches it.
      if (RegEnumValueA(Key, i, name, &nameSize, nullptr, &type, nullptr, &dataSize) !=
          ERROR_SUCCESS)
        break;
      std::string data(dataSize, '\0');
      // The size is both input and output: the first call left the name's length in it, too small
      // for the name plus its null, so the full buffer size is set again.
      nameSize = sizeof name;
      RegEnumValueA(Key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                    &dataSize);
      Node.Values.push_back({name, type, data.substr(0, dataSize)});
    }
    for (DWORD i = 0;; ++i) {
      char name[512];
      DWORD nameSize = sizeof name;
      if (RegEnumKeyExA(Key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS)
        break;
      HKEY child;
      if (RegOpenKeyExA(Key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
      // Indexing the map creates the child's node, and the recursion fills it in place.
      Read(child, Node.Children[name]);
      RegCloseKey(child);
    }
  }
  // Adds and overwrites but removes nothing, which is why Restore deletes the key before calling
  // it.
  static void Write(HKEY Key, const TNode& Node) {
    for (const TValue& v : Node.Values)
      RegSetValueExA(Key, v.Name.c_str(), 0, v.Type, reinterpret_cast<const BYTE*>(v.Data.data()),
                     DWORD(v.Data.size()));
    for (const auto& [name, child] : Node.Children) {
      HKEY key;
      if (RegCreateKeyExA(Key, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        continue;
      Write(key, child);
      RegCloseKey(key);
    }
  }
};

TAppDriver::TAppDriver() {
  // Run after the saves, this would come too late: the marker's handlers left by a cut-off run
  // would have been saved as the original ones.
  RestoreUnrestored();
  for (const char* key : kAliasKeys) SaveKey(HKEY_CURRENT_USER, key);
  // The shell's handlers: this Wine reads them from the merged classes root
  // only, not from the user's own classes.
  for (const char* cls : kShellClasses) SaveKey(HKEY_CLASSES_ROOT, cls);
  SaveKey(HKEY_CLASSES_ROOT, ".htm");
  SaveKey(HKEY_CLASSES_ROOT, kMarkerClass);
  // Must precede RegisterMarker, the first step that changes a saved key. If a later step of the
  // constructor throws, the destructor does not run, and this record is what the next driver
  // restores from.
  KeepSaved();
  // The program and the engine's libraries, as an installation has them.
  for (const char* name : {"keyloom.exe", "ODA323x.DLL", "KLDAO35.DLL"})
    CopyIn(ProgramBuildFolder() + "\\" + name, name);
  RegisterMarker();
}

TAppDriver::~TAppDriver() {
  // The next case's program must find no instance of this one: a process
  // still ending holds the single-instance mutex, and the next start would
  // then only say that one instance is allowed.
  if (Running() && !EndProcess(process_.hProcess))
    ADD_FAILURE() << "keyloom.exe (pid " << process_.dwProcessId << ") did not end";
  if (process_.hProcess) {
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  // Comes after the wait for the process, so that a program still ending does not write to keys
  // already put back.
  RestoreKeys();
}

// A key that does not open is kept too, with Existed false, so that Restore deletes whatever has
// been created there since. The position in saved_ becomes the entry's number in KeepSaved.
void TAppDriver::SaveKey(HKEY Root, const std::string& Path) {
  auto saved = std::make_unique<TSavedKey>();
  saved->Root = Root;
  saved->Path = Path;
  HKEY key;
  if (RegOpenKeyExA(Root, Path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    saved->Existed = true;
    TSavedKey::Read(key, saved->Tree);
    RegCloseKey(key);
  }
  saved_.push_back(std::move(saved));
}

void TAppDriver::TSavedKey::Restore() const {
  // Write would leave added values and subkeys in place, so the whole key goes first. The second
  // call removes the key itself should the first have only emptied it.
  RegDeleteTreeA(Root, Path.c_str());
  RegDeleteKeyA(Root, Path.c_str());
  if (!Existed) return;
  HKEY key;
  if (RegCreateKeyExA(Root, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  Write(key, Tree);
  RegCloseKey(key);
}

void TAppDriver::RestoreKeys() {
  // The record is deleted only after the keys are back. A cut in between leaves it for the next
  // driver, and repeating a Restore gives the same result because each starts from a deleted key.
  for (const auto& saved : saved_) saved->Restore();
  RegDeleteTreeA(HKEY_CURRENT_USER, kUnrestored);
  RegDeleteKeyA(HKEY_CURRENT_USER, kUnrestored);
}

// Each saved key under kUnrestored\<n>: its root (0 the user's, 1 the
// classes), path, whether it existed and its tree; "whole" is written last,
// so a record cut short (nothing was changed yet then) is only removed.
void TAppDriver::KeepSaved() const {
  // RestoreUnrestored counts from 0 and stops at the first number it cannot open, so the entries
  // must be numbered without gaps.
  for (size_t i = 0; i < saved_.size(); ++i) {
    const TSavedKey& saved = *saved_[i];
    HKEY key;
    const std::string path = std::string(kUnrestored) + "\\" + std::to_string(i);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
      throw std::runtime_error("cannot create registry key " + path);
    const DWORD root = saved.Root == HKEY_CLASSES_ROOT, existed = saved.Existed;
    RegSetValueExA(key, "root", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&root), sizeof root);
    RegSetValueExA(key, "existed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&existed),
                   sizeof existed);
    RegSetValueExA(key, "path", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved.Path.c_str()),
                   DWORD(saved.Path.size() + 1));
    // The tree has a subkey of its own so that saved values, whatever their names, cannot collide
    // with "root", "existed" and "path".
    HKEY tree;
    if (RegCreateKeyExA(key, "tree", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &tree, nullptr) ==
        ERROR_SUCCESS) {
      TSavedKey::Write(tree, saved.Tree);
      RegCloseKey(tree);
    }
    RegCloseKey(key);
  }
  SetValue(HKEY_CURRENT_USER, kUnrestored, "whole", "1");
}

void TAppDriver::RestoreUnrestored() {
  HKEY record;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kUnrestored, 0, KEY_READ, &record) != ERROR_SUCCESS) return;
  // Only the presence of the value counts, not its content. Without it the loop below is skipped
  // and the record is just deleted.
  const bool whole =
      RegQueryValueExA(record, "whole", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  for (DWORD i = 0; whole; ++i) {
    HKEY key;
    if (RegOpenKeyExA(record, std::to_string(i).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) break;
    TSavedKey saved;
    DWORD root = 0, existed = 0, size = sizeof root;
    RegQueryValueExA(key, "root", nullptr, nullptr, reinterpret_cast<BYTE*>(&root), &size);
    // The query overwrites size with the length it found, so it is set anew before each call.
    size = sizeof existed;
    RegQueryValueExA(key, "existed", nullptr, nullptr, reinterpret_cast<BYTE*>(&existed), &size);
    char path[512] = {};
    // One byte is held back so that the zeroed buffer still ends in a null when the stored data
    // has none.
    size = sizeof path - 1;
    RegQueryValueExA(key, "path", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
    saved.Root = root ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
    saved.Path = path;
    saved.Existed = existed != 0;
    HKEY tree;
    if (RegOpenKeyExA(key, "tree", 0, KEY_READ, &tree) == ERROR_SUCCESS) {
      TSavedKey::Read(tree, saved.Tree);
      RegCloseKey(tree);
    }
    RegCloseKey(key);
    // A path that could not be read stays empty, and Restore would then act on the root key
    // itself.
    if (!saved.Path.empty()) saved.Restore();
  }
  // Closed before the deletion, so that no open handle keeps the deleted key alive.
  RegCloseKey(record);
  RegDeleteTreeA(HKEY_CURRENT_USER, kUnrestored);
  RegDeleteKeyA(HKEY_CURRENT_USER, kUnrestored);
}

// The marker program stands in for the browser and the mail program: it
// appends its command line to "launches.txt" beside itself.
void TAppDriver::RegisterMarker() {
  CopyIn(ModuleFolder() + "\\url_marker.exe", "url_marker.exe");
  std::string command = "\"" + (folder_ / "url_marker.exe") + "\" \"%1\"";
  for (const char* cls : kShellClasses) {
    // The old class goes first so that no subkey of the earlier handler, such as ddeexec, stays
    // beside the new command.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, cls);
    SetValue(HKEY_CLASSES_ROOT, cls, nullptr, std::string("URL:") + cls);
    // The shell recognises a class as a URL scheme by the presence of this value.
    SetValue(HKEY_CLASSES_ROOT, cls, "URL Protocol", "");
    SetValue(HKEY_CLASSES_ROOT, std::string(cls) + "\\shell\\open\\command", nullptr, command);
  }
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".htm");
  // A file is looked up in two steps: the extension's default value names the class, and the class
  // holds the command.
  SetValue(HKEY_CLASSES_ROOT, ".htm", nullptr, kMarkerClass);
  SetValue(HKEY_CLASSES_ROOT, std::string(kMarkerClass) + "\\shell\\open\\command", nullptr,
           command);
}

// Gives the launches in the order they were written, without line ends or empty lines: "a\r\nb"
// yields "a" and "b". The marker is a process of its own, so its line may appear some time after
// the action that caused it.
std::vector<std::string> TAppDriver::ShellLaunches() const {
  std::vector<std::string> lines;
  std::string text = ReadFileBytes(folder_ / "launches.txt");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

void TAppDriver::PutFile(const std::string& Name, const std::string& Bytes) {
  WriteFileBytes(folder_ / Name, Bytes);
}

// FALSE lets the copy replace a file of that name already in the folder.
void TAppDriver::CopyIn(const std::string& Source, const std::string& Name) {
  if (!CopyFileA(Source.c_str(), (folder_ / Name).c_str(), FALSE))
    throw std::runtime_error("cannot copy " + Source);
}

void TAppDriver::EndLeftInstances() const {
  for (const PROCESSENTRY32& p : Processes()) {
    // The image name is compared without regard to case, and the process this driver started
    // itself is spared by its id.
    if (_stricmp(p.szExeFile, "keyloom.exe") != 0 || p.th32ProcessID == process_.dwProcessId)
      continue;
    HANDLE other = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.th32ProcessID);
    // A process that ended since the snapshot, or that may not be opened, is passed over.
    if (!other) continue;
    std::fprintf(stderr,
                 "AppDriver: an earlier keyloom.exe (pid %lu) was still running; ended it\n",
                 p.th32ProcessID);
    if (!EndProcess(other))
      ADD_FAILURE() << "keyloom.exe (pid " << p.th32ProcessID << ") did not end";
    CloseHandle(other);
  }
}

void TAppDriver::Start(const std::string& Arguments) { StartIn(folder_.Path(), Arguments); }

void TAppDriver::StartIn(const std::string& Folder, const std::string& Arguments) {
  // A start meets no program of an earlier case of this test program: the
  // one instance it allows would be that one.
  EndLeftInstances();
  // No separate program name is passed to CreateProcessA, so a path with blanks has to be quoted
  // to be taken as one. Arguments are appended as they are; quoting inside them is the caller's
  // task.
  std::string command = "\"" + Folder + "\\keyloom.exe\"";
  if (!Arguments.empty()) command += " " + Arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, Folder.c_str(),
                      &startup, &process_))
    throw std::runtime_error("cannot start " + command);
  // Returns once the program waits for input, or after ten seconds. Neither proves that a
  // particular form is shown, so tests go on with WaitForForm.
  WaitForInputIdle(process_.hProcess, 10000);
}

void TAppDriver::NameTheDatabase(const std::string& Database) {
  // SetDatabasePath takes no alias, so the alias is switched to "qx" around the call and the
  // previous one put back afterwards.
  const AnsiString testAlias = DatabaseAlias();
  SetDatabaseAlias("qx");
  SetDatabasePath(Database.c_str());
  SetDatabaseAlias(testAlias);
}

bool TAppDriver::Running() const {
  // A process handle is signalled once the process has ended, so a zero wait that times out means
  // it still runs.
  return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

// Returns the exit code, or -1 when nothing was started or the program had to be ended after the
// timeout. Scene is printed before that, while the windows that held it up are still there.
int TAppDriver::WaitForExit(DWORD TimeoutMs) {
  if (!process_.hProcess) return -1;
  if (!WaitFor([&] { return !Running(); }, TimeoutMs)) {
    std::fprintf(stderr, "AppDriver: keyloom.exe did not end within %lu ms\n%s", TimeoutMs,
                 Scene().c_str());
    EndProcess(process_.hProcess);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return int(code);
}

// Returns the first visible top-level window of the started process that fits, or null. A null
// Caption accepts any title; otherwise it must match exactly. The caption is tested last because
// reading it sends the window a message.
HWND TAppDriver::FindForm(const char* ClassName, const char* Caption) const {
  struct TSearch {
    const TAppDriver* Driver;
    const char* ClassName;
    const char* Caption;
    HWND Found;
  } search{this, ClassName, Caption, nullptr};
  EnumWindows(
      [](HWND Window, LPARAM Param) -> BOOL {
        auto& s = *reinterpret_cast<TSearch*>(Param);
        DWORD pid = 0;
        GetWindowThreadProcessId(Window, &pid);
        if (pid != s.Driver->process_.dwProcessId || !IsWindowVisible(Window)) return TRUE;
        if (!ClassMatches(Window, s.ClassName)) return TRUE;
        if (s.Caption && Text(Window) != s.Caption) return TRUE;
        s.Found = Window;
        // Stops the enumeration, which makes EnumWindows itself return FALSE; the result is
        // therefore taken from Found.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// A timeout returns null and prints the scene but records no test failure, so the caller has to
// check the result.
HWND TAppDriver::WaitForForm(const char* ClassName, const char* Caption, DWORD TimeoutMs) const {
  HWND found = nullptr;
  if (!WaitFor([&] { return (found = FindForm(ClassName, Caption)) != nullptr; }, TimeoutMs))
    std::fprintf(stderr, "AppDriver: no window of class %s titled \"%s\" within %lu ms\n%s",
                 ClassName, Caption ? Caption : "(any)", TimeoutMs, Scene().c_str());
  return found;
}

// Unlike FindForm it lists hidden windows and those of other processes, so a report shows what
// stood in the way.
std::string TAppDriver::Scene() const {
  std::string text = "  the program started: pid " + std::to_string(process_.dwProcessId) +
                     (Running() ? ", running\n" : ", ended\n") + "  processes of this prefix:\n";
  for (const PROCESSENTRY32& p : Processes())
    text += "    " + std::to_string(p.th32ProcessID) + " " + p.szExeFile + " (started by " +
            std::to_string(p.th32ParentProcessID) + ")\n";
  text += "  top-level windows (pid, class, caption, visible):\n";
  EnumWindows(
      [](HWND Window, LPARAM Param) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(Window, &pid);
        *reinterpret_cast<std::string*>(Param) +=
            "    " + std::to_string(pid) + " " + ClassOf(Window) + " \"" + Text(Window) + "\" " +
            (IsWindowVisible(Window) ? "visible" : "hidden") + "\n";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

bool TAppDriver::WaitForGone(HWND Window, DWORD TimeoutMs) const {
  // A closed form may be merely hidden and its handle still valid, so hidden counts as gone.
  return WaitFor([&] { return !IsWindow(Window) || !IsWindowVisible(Window); }, TimeoutMs);
}

// Searches descendants at every depth and, unlike FindForm, accepts hidden ones. The parameter
// Text hides the method of that name, hence the qualified call in the callback.
HWND TAppDriver::FindChild(HWND Parent, const char* ClassName, const char* Text) const {
  struct TSearch {
    const char* ClassName;
    const char* Text;
    HWND Found;
  } search{ClassName, Text, nullptr};
  EnumChildWindows(
      Parent,
      [](HWND Window, LPARAM Param) -> BOOL {
        auto& s = *reinterpret_cast<TSearch*>(Param);
        if (!ClassMatches(Window, s.ClassName)) return TRUE;
        if (s.Text && TAppDriver::Text(Window) != s.Text) return TRUE;
        s.Found = Window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

HWND TAppDriver::WaitForDialog(const char* Caption, DWORD TimeoutMs) const {
  // "#32770" is the system's window class for dialogs, message boxes included.
  return WaitForForm("#32770", Caption, TimeoutMs);
}

std::string TAppDriver::MessageText(HWND Box) const {
  // The message box's text is its static control with the id 0xFFFF.
  HWND text = GetDlgItem(Box, 0xFFFF);
  return text ? Text(text) : std::string();
}

std::string TAppDriver::Text(HWND Window) {
  char text[4096] = {};
  // GetWindowText does not read a control of another process, but WM_GETTEXT does. A window that
  // hangs or takes over five seconds yields an empty string instead of blocking the test; longer
  // texts are cut at 4095 characters.
  SendMessageTimeoutA(Window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

bool TAppDriver::Visible(HWND Window) { return IsWindowVisible(Window) != FALSE; }

// The condition is tested before the clock, so a timeout of 0 still tests it once. The unsigned
// difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool TAppDriver::WaitFor(const std::function<bool()>& Condition, DWORD TimeoutMs) {
  DWORD start = GetTickCount();
  while (!Condition()) {
    if (GetTickCount() - start >= TimeoutMs) return false;
    Settle(25);
  }
  return true;
}

void TAppDriver::Settle(DWORD Ms) {
  DWORD start = GetTickCount();
  // Runs at least one round even for 0 ms. Pumping keeps windows of the test's own thread
  // responsive during the wait.
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  } while (GetTickCount() - start < Ms);
}

namespace {

GUITHREADINFO ThreadInfoOf(HWND Form) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // On failure every handle is null, which callers read as no active window and no focus.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(Form, nullptr), &info)) info = {};
  return info;
}

}  // namespace

// Stricter than Foreground: the focus must be in a control inside the form, not on the form
// itself.
bool TAppDriver::HasTheKeys(HWND Form) {
  const GUITHREADINFO info = ThreadInfoOf(Form);
  return GetForegroundWindow() == Form && info.hwndActive == Form && info.hwndFocus &&
         IsChild(Form, info.hwndFocus);
}

HWND TAppDriver::FocusOf(HWND Form) { return ThreadInfoOf(Form).hwndFocus; }

bool TAppDriver::WaitForKeys(HWND Form, const char* ClassName, DWORD TimeoutMs) {
  return WaitFor(
      [&] { return HasTheKeys(Form) && (!ClassName || ClassMatches(FocusOf(Form), ClassName)); },
      TimeoutMs);
}

void TAppDriver::Foreground(HWND Window, bool ForKeys) const {
  // Only a top-level window can be in the foreground, so a control is exchanged for the form it
  // sits in.
  HWND top = GetAncestor(Window, GA_ROOT);
  // A form that keeps the focus on itself takes keys as well as one with a
  // focused control.
  const bool ready = WaitFor(
      [&] {
        // Asked again in each round, since the system may refuse the request or another window may
        // come to the front.
        if (GetForegroundWindow() != top) SetForegroundWindow(top);
        const GUITHREADINFO info = ThreadInfoOf(top);
        return GetForegroundWindow() == top && info.hwndActive == top &&
               (!ForKeys ||
                (info.hwndFocus && (info.hwndFocus == top || IsChild(top, info.hwndFocus))));
      },
      30000);
  // A failure is recorded, but the caller still sends its input.
  EXPECT_TRUE(ready) << "input for \"" << Text(top) << "\" while it could not take it: foreground "
                     << GetForegroundWindow() << ", active " << ThreadInfoOf(top).hwndActive
                     << ", focus " << FocusOf(top);
}

void TAppDriver::Press(HWND Window, WORD Key, std::vector<WORD> Modifiers) const {
  Foreground(Window);
  for (WORD m : Modifiers) SendKey(m, false);
  SendKey(Key, false);
  SendKey(Key, true);
  // Modifiers are released in reverse order: Ctrl and Shift with A go down as Ctrl, Shift, A and
  // come up as A, Shift, Ctrl.
  for (auto m = Modifiers.rbegin(); m != Modifiers.rend(); ++m) SendKey(*m, true);
  Settle(100);
}

namespace {

// Runs xdotool, the X display's input tool, with Arguments, which end with a
// command that prints a line (Wine starts a program of the host by its path,
// gives it no process to wait for, and hands it files, not pipes): its
// output once that line is written, nullopt when it did not run.
std::optional<std::string> RunXdotool(const std::string& Arguments) {
  char folder[MAX_PATH], name[MAX_PATH];
  if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "xdo", 0, name))
    return std::nullopt;
  // The handle must be inheritable for the child to write its output to it.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Sharing lets the file be read below while the child still has it open.
  HANDLE output = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              CREATE_ALWAYS, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return std::nullopt;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  std::string command = "/usr/bin/xdotool " + Arguments;
  const bool started = CreateProcessA("Z:\\usr\\bin\\xdotool", command.data(), nullptr, nullptr,
                                      TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(output);
  std::string text;
  if (started)
    TAppDriver::WaitFor(
        [&] {
          // The file is read afresh each round; a final newline shows that the line is complete.
          text = ReadFileBytes(name);
          return !text.empty() && text.back() == '\n';
        },
        30000);
  DeleteFileA(name);
  if (!started || text.empty()) return std::nullopt;
  return text;
}

}  // namespace

bool TAppDriver::TypeOnTheDisplay(const std::string& Keys) {
  // The focus read after the keys waits for them; read as the display has
  // it (-f), not looked up through the windows' properties: a key that
  // closes a box takes its window away under that lookup.
  const bool typed = RunXdotool("key --clearmodifiers " + Keys + " getwindowfocus -f").has_value();
  Settle(100);
  return typed;
}

// The appended command prints the line RunXdotool waits for, even when Commands print nothing.
bool TAppDriver::InputOnTheDisplay(const std::string& Commands) {
  const bool done = RunXdotool(Commands + " getwindowfocus -f").has_value();
  Settle(100);
  return done;
}

bool TAppDriver::HasTheDisplaysFocus(HWND Form) {
  // Wine keeps the X window's number in this property of a top-level window. Without the property
  // it is 0, which the test below rejects before comparing it with the decimal number xdotool
  // prints.
  const auto window =
      reinterpret_cast<unsigned long long>(GetPropA(Form, "__wine_x11_whole_window"));
  const std::optional<std::string> focus = RunXdotool("getwindowfocus");
  return window && focus && std::strtoull(focus->c_str(), nullptr, 10) == window;
}

std::string TAppDriver::DisplaysFocus(HWND Form) {
  const std::optional<std::string> focus = RunXdotool("getwindowfocus -f");
  const std::optional<std::string> active = RunXdotool("getactivewindow");
  return "the display's focus on " + (focus ? *focus : std::string("(no xdotool)")) +
         ", its active window " + (active ? *active : std::string("(none)")) +
         ", the window's own X window " +
         std::to_string(
             reinterpret_cast<unsigned long long>(GetPropA(Form, "__wine_x11_whole_window")));
}

// No pause between the keys, so later ones can be queued before the program has dealt with the
// first; Press would settle after each.
void TAppDriver::PressAtOnce(HWND Window, const std::vector<WORD>& Keys) const {
  Foreground(Window);
  for (WORD key : Keys) {
    SendKey(key, false);
    SendKey(key, true);
  }
  Settle(100);
}

void TAppDriver::Type(HWND Window, const std::string& Text) const {
  Foreground(Window);
  for (char c : Text) {
    // The low byte is the virtual key and bit 0 of the high byte means Shift: on a US layout 'A'
    // gives 0x0141, key 0x41 with Shift. Only Shift is handled, so characters needing other
    // modifiers belong in TypeUnicode.
    SHORT scan = VkKeyScanA(c);
    WORD key = LOBYTE(scan);
    bool shift = HIBYTE(scan) & 1;
    if (shift) SendKey(VK_SHIFT, false);
    SendKey(key, false);
    SendKey(key, true);
    if (shift) SendKey(VK_SHIFT, true);
  }
  Settle(100);
}

void TAppDriver::TypeUnicode(HWND Window, const std::wstring& Text) const {
  Foreground(Window);
  for (wchar_t c : Text)
    for (DWORD up : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      // With the Unicode flag the character travels in the scan code field and the virtual key
      // stays 0, so the keyboard layout plays no part.
      input.ki.wScan = WORD(c);
      input.ki.dwFlags = KEYEVENTF_UNICODE | up;
      SendInput(1, &input, sizeof input);
    }
  Settle(100);
}

void TAppDriver::RaiseAsAtAClick(HWND Window) {
  // Changes only the stacking order: the flags make the zero position and size ignored and leave
  // the active window as it is.
  SetWindowPos(Window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Settle(100);
}

// Walks the top-level windows from the top down, so whichever is met first is the upper one; false
// when neither is met.
bool TAppDriver::Above(HWND Upper, HWND Lower) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == Upper) return true;
    if (w == Lower) return false;
  }
  return false;
}

// X and Y count from the client area of Window itself. The messages are posted, so the real
// pointer does not move, and no keyboard focus is required.
void TAppDriver::Click(HWND Window, int X, int Y) const {
  Foreground(Window, false);
  LPARAM at = MAKELPARAM(X, Y);
  PostMessageA(Window, WM_MOUSEMOVE, 0, at);
  PostMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(Window, WM_LBUTTONUP, 0, at);
  Settle(150);
}

void TAppDriver::DoubleClick(HWND Window, int X, int Y) const {
  Foreground(Window, false);
  LPARAM at = MAKELPARAM(X, Y);
  PostMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(Window, WM_LBUTTONUP, 0, at);
  // The system makes this message only from real clicks, so the second press is posted as a double
  // click outright.
  PostMessageA(Window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageA(Window, WM_LBUTTONUP, 0, at);
  Settle(150);
}

namespace {
// The system's popup menus, and the menu bar's own (the main window's menus).
const char* const kMenuClasses[] = {"#32768", "TBarPopupWindow"};
}  // namespace

// Counts every open level: a menu with one submenu open gives 2, which OpenSubmenu relies on.
int TAppDriver::ShownMenus() const {
  int count = 0;
  for (const char* cls : kMenuClasses) {
    HWND menu = nullptr;
    while ((menu = FindWindowExA(nullptr, menu, cls, nullptr))) {
      DWORD owner = 0;
      GetWindowThreadProcessId(menu, &owner);
      if (owner == process_.dwProcessId && IsWindowVisible(menu)) ++count;
    }
  }
  return count;
}

HWND TAppDriver::ShownMenu() const {
  for (const char* cls : kMenuClasses)
    if (HWND menu = FindForm(cls, nullptr)) return menu;
  return nullptr;
}

// Key is used as a virtual key code, so a letter must be upper case: 'F' is the F key, while 'f'
// (0x66) is 6 on the numeric keypad.
bool TAppDriver::OpenMenu(HWND Window, char Key, DWORD TimeoutMs) const {
  Press(Window, WORD(Key), {VK_MENU});
  return WaitFor([&] { return ShownMenus() > 0; }, TimeoutMs);
}

bool TAppDriver::OpenSubmenu(HWND Window, WORD Key) const {
  // Counted before the key is sent; with one menu open, the wait ends when a second one shows.
  const int before = ShownMenus();
  Press(Window, Key);
  return WaitFor([&] { return ShownMenus() > before; }, 30000);
}

void TAppDriver::Answer(HWND Box, WORD Key) const {
  Press(Box, Key);
  EXPECT_TRUE(WaitForGone(Box)) << "still open: " << Text(Box);
}

// False means that no welcome form came up in time; whether it closed after the key is checked in
// Answer.
bool TAppDriver::AnswerWelcome(WORD Key) {
  HWND box = WaitForForm("TfrmWelcome", "Welcome");
  if (!box) return false;
  Answer(box, Key);
  return true;
}

void TAppDriver::AnswerFileDialog(HWND Dialog, const std::string& FileName) const {
  // The file name box has the focus when the dialog opens.
  Foreground(Dialog);
  HWND edit = FindChild(Dialog, "Edit");
  // Clears a suggested name, which would otherwise mix with the one typed next.
  if (edit) SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  Type(Dialog, FileName);
  Answer(Dialog, VK_RETURN);
}
