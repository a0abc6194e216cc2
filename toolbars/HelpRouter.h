// The help router: a non-visual component that takes over the application's
// help requests and sends them to WinHelp or to HTML Help, translating the
// WinHelp command numbers the framework issues into HTML Help commands, and
// showing context popups from a topics file inside the compiled help file.
// HTML Help ("HHCTRL.OCX") is loaded on first use and released at program end
// by the unit's shut-down entry. There is at most one router at a time.
#pragma once

#include <windows.h>
// windows.h first
#include <htmlhelp.h>

#include <cstdint>

#include "Classes.h"
#include "Forms.h"
#include "StartupTable.h"
#include "TypInfo.h"

enum THelpType { htWinhelp, htHTMLhelp, htMixedMode };
KL_ENUM_INFO(THelpType, "htWinhelp", "htHTMLhelp", "htMixedMode")
enum TShowType { stDefault, stMain, stPopup };
KL_ENUM_INFO(TShowType, "stDefault", "stMain", "stPopup")

inline constexpr const char* SMultipleHelpRouters =
    "Multiple instances of THelpRouter are not allowed";
inline constexpr const char* kHtmlHelpModuleName = "HHCTRL.OCX";
inline constexpr const char* kDefaultPopupTopics = "CSHelp.txt";
inline constexpr const char* kHelpPopupFont = "MS Sans Serif, 8";

// The framework's (WinHelp) command numbers the router knows.
inline constexpr uint16_t kHelpContext = 1;
inline constexpr uint16_t kHelpQuit = 2;
inline constexpr uint16_t kHelpContents = 3;
inline constexpr uint16_t kHelpContextPopup = 8;
inline constexpr uint16_t kHelpFinder = 11;
inline constexpr uint16_t kHelpSetPopupPos = 13;
inline constexpr uint16_t kHelpTab = 15;
inline constexpr uint16_t kHelpKey = 257;
inline constexpr uint16_t kHelpPartialKey = 261;

// The two help entry points, as the platform declares them.
using THtmlHelpProc = HWND(WINAPI*)(HWND Caller, LPCSTR File, UINT Command, DWORD_PTR Data);
using TWinHelpProc = BOOL(WINAPI*)(HWND Main, LPCSTR File, UINT Command, ULONG_PTR Data);

class THelpRouter : public TComponent {
  KL_CLASS_META_EXTERN(THelpRouter, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit THelpRouter(TComponent* AOwner);
  ~THelpRouter() override;
  // Raises when a router exists already; installs RouteHelp as the
  // application's help handler, keeping the previous one to chain to.
  void AfterConstruction() override;
  // Quits the help system when there is no help file name, and gives the
  // application its previous handler back.
  void BeforeDestruction() override;

  THelpType HelpType() const { return helpType_; }
  // An HTML kind loads HTML Help at once.
  void SetHelpType(THelpType Value);
  TShowType ShowType() const { return showType_; }
  void SetShowType(TShowType Value) { showType_ = Value; }
  const AnsiString& Helpfile() const { return helpfile_; }
  void SetHelpfile(const AnsiString& Value) { helpfile_ = Value; }
  // The topics file inside the compiled help file that context popups read.
  const AnsiString& CHMPopupTopics() const { return chmPopupTopics_; }
  void SetCHMPopupTopics(const AnsiString& Value) { chmPopupTopics_ = Value; }
  // Stored only.
  bool ValidateID() const { return validateID_; }
  void SetValidateID(bool Value) { validateID_ = Value; }
  // Asked first; clearing CallHelp ends the routing with its answer.
  THelpEvent OnHelp;

  // Opens the table of contents (through the application, so RouteHelp runs).
  void HelpContents();

  // The application's help handler (see the table in the source).
  bool RouteHelp(uint16_t Command, intptr_t Data, bool& CallHelp);
  // A text popup of the popup topics (a context number) or of Text, at (X, Y)
  // in screen coordinates. False when HTML Help is missing or refuses.
  bool ShowTextPopup(int X, int Y, const AnsiString& Text, UINT Context);

  // The screen's active form, else its active custom form, else the owner.
  TCustomForm* ActiveHelpForm();
  // That form's window when it has one, else the application's.
  HWND HelpWindowHandle();
  // Helpfile, else the active help form's help file, else the application's.
  AnsiString HelpFileName();

  // The position of the next context popup; (0, 0) means the cursor's.
  TPoint PopupPosition() const { return popupPos_; }

 private:
  THelpType helpType_ = htWinhelp;
  TShowType showType_ = stDefault;
  THelpEvent previousHelp_;
  bool installed_ = false;  // the application's handler is ours
  AnsiString helpfile_;
  AnsiString chmPopupTopics_;
  bool validateID_ = false;
  TPoint popupPos_{0, 0};
};

// The router that exists, or nil.
THelpRouter* HelpRouterInstance();

// Loads HTML Help when it is not loaded and looks up "HtmlHelpA"; a failure
// leaves the module or the entry point empty and says nothing. Answers
// whether the module is loaded.
bool LoadHtmlHelp();
// Loads HTML Help when needed; answers whether the entry point is known.
bool EnsureHtmlHelp();
HMODULE HtmlHelpModule();
// The entry point every HTML Help call goes through; nil until loaded.
THtmlHelpProc HtmlHelpEntry();
void SetHtmlHelpEntry(THtmlHelpProc Value);
// The WinHelp entry point; nil restores the platform's own.
TWinHelpProc WinHelpEntry();
void SetWinHelpEntry(TWinHelpProc Value);

// The help file of the last request, or the file argument of the last
// context popup.
const AnsiString& HelpRequestFileName();
// The record the last text popup was shown with.
const HH_POPUP& HelpPopupRecord();

// The program-end step: when HTML Help is loaded, closes all its windows,
// then releases it; the unit-wide names are cleared.
void FinalizeHelpRouter();
inline constexpr TUnitEntry HelpRouterUnit{"HelpRouter", nullptr, FinalizeHelpRouter};
