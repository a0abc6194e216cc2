#include "HelpRouter.h"

#include "FileUtils.h"

namespace {

// What the unit keeps between calls; cleared by the program-end step.
struct THelpUnitState {
  THelpRouter* router = nullptr;  // the single instance
  HMODULE module = nullptr;       // HTML Help, once loaded
  THtmlHelpProc htmlHelp = nullptr;
  TWinHelpProc winHelp = &::WinHelpA;
  AnsiString fileName;  // of the last request or popup
  AnsiString popupText;
  HH_POPUP popup{};  // handed to HTML Help by address
};

THelpUnitState& Unit() {
  static THelpUnitState state;
  return state;
}

}  // namespace

// ---------------------------------------------------------------------------
// HTML Help module

bool LoadHtmlHelp() {
  THelpUnitState& u = Unit();
  if (!u.module) {
    u.htmlHelp = nullptr;
    u.module = LoadLibraryA(kHtmlHelpModuleName);
    if (u.module)
      u.htmlHelp = reinterpret_cast<THtmlHelpProc>(
          reinterpret_cast<void*>(GetProcAddress(u.module, "HtmlHelpA")));
  }
  return u.module != nullptr;
}

bool EnsureHtmlHelp() {
  if (!Unit().module) LoadHtmlHelp();
  return Unit().htmlHelp != nullptr;
}

HMODULE HtmlHelpModule() { return Unit().module; }
THtmlHelpProc HtmlHelpEntry() { return Unit().htmlHelp; }
void SetHtmlHelpEntry(THtmlHelpProc Value) { Unit().htmlHelp = Value; }
TWinHelpProc WinHelpEntry() { return Unit().winHelp; }
void SetWinHelpEntry(TWinHelpProc Value) { Unit().winHelp = Value ? Value : &::WinHelpA; }
const AnsiString& HelpRequestFileName() { return Unit().fileName; }
const HH_POPUP& HelpPopupRecord() { return Unit().popup; }
THelpRouter* HelpRouterInstance() { return Unit().router; }

void FinalizeHelpRouter() {
  THelpUnitState& u = Unit();
  if (u.module) {
    // Help windows still open would outlive the code that runs them.
    if (u.htmlHelp) u.htmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0);
    FreeLibrary(u.module);
  }
  u.module = nullptr;
  u.htmlHelp = nullptr;
  u.fileName.clear();
  u.popupText.clear();
}

// ---------------------------------------------------------------------------
// THelpRouter

THelpRouter::THelpRouter(TComponent* AOwner) : TComponent(AOwner) {}

THelpRouter::~THelpRouter() {
  if (Unit().router == this) Unit().router = nullptr;
}

void THelpRouter::AfterConstruction() {
  inherited::AfterConstruction();
  if (Unit().router) throw Exception(SMultipleHelpRouters);
  if (!ComponentState().Contains(csDesigning) && Application) {
    previousHelp_ = Application->OnHelp;
    Application->OnHelp = THelpEvent(this, &THelpRouter::RouteHelp);
    installed_ = true;
  }
  Unit().router = this;
  showType_ = stDefault;
  chmPopupTopics_ = kDefaultPopupTopics;
}

void THelpRouter::BeforeDestruction() {
  // Only the router that installed itself gives the handler back: a second
  // router that failed to start must not unhook the first.
  if (installed_ && Application) {
    if (Application->Handle() && HelpFileName().empty()) Application->HelpCommand(kHelpQuit, 0);
    Application->OnHelp = previousHelp_;
    installed_ = false;
  }
  if (Unit().router == this) Unit().router = nullptr;
  inherited::BeforeDestruction();
}

void THelpRouter::SetHelpType(THelpType Value) {
  if (helpType_ == Value) return;
  helpType_ = Value;
  if ((Value == htHTMLhelp || Value == htMixedMode) && !ComponentState().Contains(csDesigning))
    EnsureHtmlHelp();
}

void THelpRouter::HelpContents() {
  if (Application) Application->HelpCommand(kHelpTab, 0);
}

TCustomForm* THelpRouter::ActiveHelpForm() {
  if (Screen && Screen->ActiveForm()) return Screen->ActiveForm();
  if (Screen && Screen->ActiveCustomForm()) return Screen->ActiveCustomForm();
  return Is<TCustomForm>(Owner()) ? static_cast<TCustomForm*>(Owner()) : nullptr;
}

HWND THelpRouter::HelpWindowHandle() {
  TCustomForm* form = ActiveHelpForm();
  if (form && form->HandleAllocated()) return form->WindowHandle();
  return Application ? Application->Handle() : nullptr;
}

AnsiString THelpRouter::HelpFileName() {
  if (!helpfile_.empty()) return helpfile_;
  TCustomForm* form = ActiveHelpForm();
  if (form && form->HandleAllocated() && !form->HelpFile().empty()) return form->HelpFile();
  return Application ? Application->HelpFile() : AnsiString();
}

// The framework's commands in HTML Help (window 0, the ".chm" file unless
// said otherwise):
//   1 context             -> 15 help context with Data
//   2 quit                -> 18 close all, no window, no file
//   3 contents, 11 finder -> 1 table of contents
//   8 context popup       -> a text popup at the stored position (or the
//                            cursor's); the position is reset; True
//   13 set popup position -> the position in Data is stored; False
//   15 tab                -> 2 index when Data is non-zero, else 1 contents
//   257 key, 261 partial  -> 2 index with the keyword in Data
//   anything else         -> no call; False
bool THelpRouter::RouteHelp(uint16_t Command, intptr_t Data, bool& CallHelp) {
  bool result = false;
  TLiveToken alive(this);
  if (OnHelp) result = OnHelp(Command, Data, CallHelp);
  if (!alive) return result;
  if (CallHelp && previousHelp_) result = previousHelp_(Command, Data, CallHelp);
  if (!CallHelp || !alive) return result;

  THelpUnitState& u = Unit();
  const AnsiString file = HelpFileName();
  u.fileName = file;
  if (showType_ == stMain) {
    if (Command == kHelpContextPopup)
      Command = kHelpContext;
    else if (Command == kHelpSetPopupPos)
      Command = 0;
  }
  const bool html =
      helpType_ == htHTMLhelp ||
      (helpType_ == htMixedMode && Command != kHelpContextPopup && Command != kHelpSetPopupPos);

  if (!html) {
    if (Command != 0) {
      const AnsiString hlp = ChangeFileExt(file, ".hlp");
      result = u.winHelp(HelpWindowHandle(), hlp.c_str(), Command, static_cast<ULONG_PTR>(Data)) !=
               FALSE;
    } else {
      result = true;
    }
    CallHelp = false;
    return result;
  }

  // Without HTML Help the framework shows help its own way.
  if (!EnsureHtmlHelp()) return result;
  const AnsiString chm = ChangeFileExt(file, ".chm");
  const auto call = [&](HWND Window, const char* File, UINT HHCommand, DWORD_PTR HHData) {
    return u.htmlHelp(Window, File, HHCommand, HHData) != nullptr;
  };
  switch (Command) {
    case kHelpContext:
      result = call(nullptr, chm.c_str(), HH_HELP_CONTEXT, static_cast<DWORD_PTR>(Data));
      break;
    case kHelpQuit:
      result = call(nullptr, nullptr, HH_CLOSE_ALL, 0);
      break;
    case kHelpContents:
    case kHelpFinder:
      result = call(nullptr, chm.c_str(), HH_DISPLAY_TOC, 0);
      break;
    case kHelpContextPopup: {
      TPoint at = popupPos_;
      if (at.X == 0 && at.Y == 0) {
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
        at = TPoint{cursor.x, cursor.y};
      }
      ShowTextPopup(at.X, at.Y, AnsiString(), static_cast<UINT>(Data));
      popupPos_ = TPoint{0, 0};
      result = true;
      break;
    }
    case kHelpSetPopupPos:
      // Two signed 16-bit halves, x low, as a point is packed into a message.
      popupPos_ =
          TPoint{static_cast<int16_t>(Data & 0xFFFF), static_cast<int16_t>((Data >> 16) & 0xFFFF)};
      result = false;
      break;
    case kHelpTab:
      result = call(nullptr, chm.c_str(), Data != 0 ? HH_DISPLAY_INDEX : HH_DISPLAY_TOC, 0);
      break;
    case kHelpKey:
    case kHelpPartialKey:
      result = call(nullptr, chm.c_str(), HH_DISPLAY_INDEX, static_cast<DWORD_PTR>(Data));
      break;
    default:
      result = false;
      break;
  }
  CallHelp = false;
  return result;
}

bool THelpRouter::ShowTextPopup(int X, int Y, const AnsiString& Text, UINT Context) {
  if (!EnsureHtmlHelp()) return false;
  THelpUnitState& u = Unit();
  u.popupText = Text;
  HH_POPUP& p = u.popup;
  p = HH_POPUP{};
  p.cbStruct = sizeof(HH_POPUP);
  p.hinst = nullptr;
  p.idString = Text.empty() ? Context : 0;
  p.pszText = u.popupText.c_str();
  p.pt = POINT{X, Y};
  p.clrForeground = static_cast<COLORREF>(-1);
  p.clrBackground = static_cast<COLORREF>(-1);
  p.rcMargins = RECT{-1, -1, -1, -1};
  p.pszFont = kHelpPopupFont;
  const char* file = nullptr;
  if (Text.empty()) {
    if (chmPopupTopics_.empty()) chmPopupTopics_ = kDefaultPopupTopics;
    u.fileName = ChangeFileExt(HelpFileName(), ".chm") + "::/" + chmPopupTopics_;
    file = u.fileName.c_str();
  }
  return u.htmlHelp(HelpWindowHandle(), file, HH_DISPLAY_TEXT_POPUP,
                    reinterpret_cast<DWORD_PTR>(&p)) != nullptr;
}

const TPropTable& THelpRouter::PublishedProperties() {
  static const TPropInfo props[] = {
      Published<&THelpRouter::HelpType, &THelpRouter::SetHelpType>("HelpType").Default(htWinhelp),
      Published<&THelpRouter::ShowType, &THelpRouter::SetShowType>("ShowType").Default(stDefault),
      Published<&THelpRouter::Helpfile, &THelpRouter::SetHelpfile>("Helpfile"),
      Published<&THelpRouter::CHMPopupTopics, &THelpRouter::SetCHMPopupTopics>("CHMPopupTopics"),
      Published<&THelpRouter::ValidateID, &THelpRouter::SetValidateID>("ValidateID").Default(false),
      Published<&THelpRouter::OnHelp>("OnHelp"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(THelpRouter)
