// Drives keyloom.exe as a person does: the program runs from a scratch
// program folder of its own (its settings, log, remembered password, backups,
// reports and downloads stay there), forms are found by window class and
// caption, keys are typed with SendInput into the foreground form (so Ctrl,
// Alt and F-keys carry their state), controls are clicked by posting mouse
// messages, and the files, registry and database are read after the program
// ended. While a driver lives, the program's alias keys ("qx", "qximport") and
// the shell's handlers of web and mail addresses and ".htm" files belong to it; both are restored
// after.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"

class TAppDriver {
 public:
  TAppDriver();
  ~TAppDriver();
  TAppDriver(const TAppDriver&) = delete;
  TAppDriver& operator=(const TAppDriver&) = delete;

  // The program folder, and a name inside it.
  const std::string& Folder() const { return folder_.Path(); }
  std::string operator/(const std::string& Name) const { return folder_ / Name; }

  // Files put beside the program before it starts: its settings, a database
  // copied from elsewhere, any other file.
  void PutSettings(const std::string& IniText) { PutFile("qx.ini", IniText); }
  void PutFile(const std::string& Name, const std::string& Bytes);
  void CopyIn(const std::string& Source, const std::string& Name);

  // Starts keyloom.exe from the program folder with the command-line arguments.
  void Start(const std::string& Arguments = "");
  // The same from another program folder, one the test made (read-only, say).
  void StartIn(const std::string& Folder, const std::string& Arguments = "");
  // Makes Database the program's current database (its path under the
  // program's alias), leaving the tests' own alias as it was.
  static void NameTheDatabase(const std::string& Database);
  // Names Database, then starts the program.
  void StartOn(const std::string& Database) {
    NameTheDatabase(Database);
    Start();
  }
  bool Running() const;
  // The running program's process (to read its memory).
  HANDLE Process() const { return process_.hProcess; }
  // Waits for the program to end (killing it when it does not); its exit code,
  // or -1 when it had to be killed.
  int WaitForExit(DWORD TimeoutMs = 60000);

  // A visible top-level window of the program whose class is ClassName (or
  // ClassName + "." + class styles) and whose caption is Caption (any caption
  // when null); nullptr when none appears within TimeoutMs. The waits' bounds
  // only end a failing test: they allow for a slow machine that runs many
  // test programs at once.
  HWND WaitForForm(const char* ClassName, const char* Caption, DWORD TimeoutMs = 60000) const;
  HWND FindForm(const char* ClassName, const char* Caption) const;
  // Waits until Window is gone or hidden.
  bool WaitForGone(HWND Window, DWORD TimeoutMs = 60000) const;
  // What a window manager does at a click on a window: raises it to the top
  // (the owned windows of a window stay above it), without a message to the
  // program. A disabled window takes no activation from the click.
  static void RaiseAsAtAClick(HWND Window);
  // Upper lies above Lower in the order of the top-level windows.
  static bool Above(HWND Upper, HWND Lower);
  // A descendant window of the class (and text, when given).
  HWND FindChild(HWND Parent, const char* ClassName, const char* Text = nullptr) const;
  // The message box (or any dialog of the system's class) with the caption.
  HWND WaitForDialog(const char* Caption, DWORD TimeoutMs = 60000) const;
  // The text of a message box: its static text.
  std::string MessageText(HWND Box) const;

  // What a test program sees of its prefix: the processes and the top-level
  // windows (printed when a wait for a window fails, to name its cause).
  std::string Scene() const;

  static std::string Text(HWND Window);
  static bool Visible(HWND Window);
  // Form is the foreground window, its thread's active one, and the keyboard
  // focus is on a control in it: a key pressed now goes there.
  static bool HasTheKeys(HWND Form);
  // The keyboard focus of the thread that made Form.
  static HWND FocusOf(HWND Form);
  // Waits until Form has the keys and the focus is on a control of the class
  // ClassName (any control when null): the control that the next key reaches.
  static bool WaitForKeys(HWND Form, const char* ClassName = nullptr, DWORD TimeoutMs = 30000);

  // Input. The window is made the foreground one first, and the input waits
  // until its form is the active one of its thread, for keys also with the
  // focus inside it.
  void Foreground(HWND Window, bool ForKeys = true) const;
  // Presses and releases Key with the modifier keys (VK_CONTROL, VK_MENU,
  // VK_SHIFT) held.
  void Press(HWND Window, WORD Key, std::vector<WORD> Modifiers = {}) const;
  // On an X display (x-display.sh): the keys typed as the X server's own
  // input (xdotool's names, "ctrl+o"), to the window that has the X input
  // focus, as a person's keyboard gives them; and whether Form's X window has
  // that focus. False when the display's tool could not run.
  static bool TypeOnTheDisplay(const std::string& Keys);
  // The display's own mouse and keys: xdotool's commands ("mousemove 10 20
  // click 1"), in screen coordinates; false when the tool could not run.
  static bool InputOnTheDisplay(const std::string& Commands);
  static bool HasTheDisplaysFocus(HWND Form);
  // Where the X display's input focus is, and Form's X window, for a message.
  static std::string DisplaysFocus(HWND Form);
  // Presses and releases each key in turn with no wait between them, as a
  // person typing ahead of a busy program.
  void PressAtOnce(HWND Window, const std::vector<WORD>& Keys) const;
  // Types the characters of Text.
  void Type(HWND Window, const std::string& Text) const;
  // Types characters no key of the keyboard layout gives, as an input
  // method or a layout of their script does.
  void TypeUnicode(HWND Window, const std::wstring& Text) const;
  // A left click at a point of Window's client area; for a control without a
  // window, its parent's window at the control's place.
  void Click(HWND Window, int X, int Y) const;
  void DoubleClick(HWND Window, int X, int Y) const;

  // The program's popup menus on the screen (the menu bar's open menu and
  // submenus, a context menu, the system's popup menus): how many, and the
  // first.
  int ShownMenus() const;
  HWND ShownMenu() const;
  // Alt+Key on Window, then waits until its menu is open, so that the keys
  // that follow reach the menu; false when it did not open in time.
  bool OpenMenu(HWND Window, char Key, DWORD TimeoutMs = 30000) const;
  // Key in an open menu, then waits until the submenu it opens is shown.
  bool OpenSubmenu(HWND Window, WORD Key) const;

  // Answers a message box or dialog by pressing Key, and waits until it closes.
  void Answer(HWND Box, WORD Key = VK_RETURN) const;
  // Types a full file name into the system's file dialog and confirms it.
  void AnswerFileDialog(HWND Dialog, const std::string& FileName) const;

  // A start without a database asks through the welcome box whether to make
  // one: answers it with Key (Esc is "No", Enter "Yes"); false when no box came.
  bool AnswerWelcome(WORD Key = VK_ESCAPE);
  // Lets the program work for a while (bounded waits poll the same way).
  static void Settle(DWORD Ms = 200);
  // Settles until Condition holds; false when TimeoutMs passed first.
  static bool WaitFor(const std::function<bool()>& Condition, DWORD TimeoutMs = 60000);

  // The command lines the shell gave the marker program instead of a browser
  // or mail program (web addresses, mail addresses, ".htm" files).
  std::vector<std::string> ShellLaunches() const;

 private:
  struct TSavedKey;
  void SaveKey(HKEY Root, const std::string& Path);
  void RestoreKeys();
  // Keeps what was saved in the registry until it is restored, and restores
  // what a driver of a run cut off kept so.
  void KeepSaved() const;
  static void RestoreUnrestored();
  void RegisterMarker();
  // Ends any keyloom.exe of this prefix that an earlier case left running.
  void EndLeftInstances() const;

  ScratchFolder folder_;
  PROCESS_INFORMATION process_{};
  std::vector<std::unique_ptr<TSavedKey>> saved_;
};
