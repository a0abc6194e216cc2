/*
 * Puts message boxes, common dialogs, shell calls and sounds behind one replaceable service. The
 * default service calls the platform, and the scripted one records each request and answers from a
 * queue, without showing anything. For message boxes the default service also hooks the thread, so
 * that the box's text is wrapped and drawn here and its buttons are moved below it. The hook
 * subclasses the box as it is activated, a posted message then does the fitting, and the
 * subclasses remove themselves.
 */
#include "UIService.h"

#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "Dialogs.h"

namespace {

// The modal results of message dialogs are the platform's button ids.
constexpr int kMrOk = IDOK, kMrCancel = IDCANCEL, kMrAbort = IDABORT, kMrRetry = IDRETRY,
              kMrIgnore = IDIGNORE, kMrYes = IDYES, kMrNo = IDNO;

// A null current means the default service is in use. The pointer is not owned: whoever installs a
// service must keep it alive and remove it before deleting it.
struct TServiceSlot {
  TDefaultUIService defaultService;
  TUIService* current = nullptr;
};

// Built on first use, so code running during static initialisation in another file can already ask
// for the service.
TServiceSlot& Slot() {
  static TServiceSlot slot;
  return slot;
}

}  // namespace

TUIService* UIService() {
  TServiceSlot& s = Slot();
  return s.current ? s.current : &s.defaultService;
}

// Returns the service that was in effect, which may be the default one, so passing the result back
// restores it. Null also returns to the default.
TUIService* SetUIService(TUIService* Service) {
  TUIService* previous = UIService();
  Slot().current = Service;
  return previous;
}

// ---------------------------------------------------------------------------
// TDefaultUIService

TMessageBoxLayout MessageBoxLayoutFor(TMsgDlgButtons Buttons) {
  // The first match wins, so the larger sets are tested before the smaller. The platform has no
  // Yes/Cancel box: that set becomes OK/Cancel with a flag to relabel OK. Retry without Abort gets
  // Retry/Cancel, whether or not Cancel was asked for. A set that fits no case keeps the layout's
  // defaults.
  TMessageBoxLayout layout;
  if (Buttons.Contains(mbYes) && Buttons.Contains(mbNo))
    layout.Flags = Buttons.Contains(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  else if (Buttons.Contains(mbYes) && Buttons.Contains(mbCancel))
    layout = {MB_OKCANCEL, true};
  else if (Buttons.Contains(mbAbort) && Buttons.Contains(mbRetry))
    layout.Flags = MB_ABORTRETRYIGNORE;
  else if (Buttons.Contains(mbRetry))
    layout.Flags = MB_RETRYCANCEL;
  else if (Buttons.Contains(mbOK) && Buttons.Contains(mbCancel))
    layout.Flags = MB_OKCANCEL;
  return layout;
}

HWND BoxTextWindow(HWND Box) {
  // The icon is a Static child too, so the style is checked to skip it. A class name longer than
  // the buffer is cut off and cannot match. Null means the box has no text window.
  for (HWND child = GetWindow(Box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[16] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0 &&
        (GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
      return child;
  }
  return nullptr;
}

namespace {

// The lines of Text as they fit Width on DC: broken at the last space that
// fits, a word wider than a line at the last character that fits.
std::vector<std::string> WrapBoxText(HDC DC, const std::string& Text, int Width) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The comparison includes the end position, so empty text gives one empty line and text ending
  // in a line break gives a last empty line.
  while (start <= Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string paragraph = Text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    if (paragraph.empty()) lines.emplace_back();
    for (size_t at = 0; at < paragraph.size();) {
      const size_t rest = paragraph.size() - at;
      int fit = 0;
      SIZE size{};
      GetTextExtentExPointA(DC, paragraph.data() + at, static_cast<int>(rest), Width, &fit, nullptr,
                            &size);
      size_t take = static_cast<size_t>(fit);
      // The rest fits on one line, so it is taken whole and the paragraph is done.
      if (take >= rest) {
        lines.push_back(paragraph.substr(at));
        break;
      }
      // The search includes the character just after those that fit, so a word that fits exactly
      // is kept. For "one two" with 3 characters fitting, the space at 3 is found, "one" becomes a
      // line and the next begins at "two".
      const size_t space = paragraph.rfind(' ', at + take);
      size_t next;
      if (space != std::string::npos && space > at) {
        take = space - at;
        next = space;
      } else {
        // At least one character is taken even if none fits, or the loop would never advance. For
        // "abcdef" with 4 fitting, the lines are "abcd" and "ef".
        take = std::max<size_t>(take, 1);
        next = at + take;
      }
      lines.push_back(paragraph.substr(at, take));
      while (next < paragraph.size() && paragraph[next] == ' ') ++next;
      at = next;
    }
    start = end + 1;
  }
  return lines;
}

// How far glyphs of the font selected into DC reach past their advance.
int GlyphOverhang(HDC DC) {
  // One entry for each character code from 32 to 126. A negative C width means the glyph reaches
  // past its advance, so the largest negated value is the room needed. A font that cannot give
  // these widths counts as 0.
  ABC widths[95] = {};
  if (!GetCharABCWidthsA(DC, 32, 126, widths)) return 0;
  int overhang = 0;
  for (const ABC& w : widths) overhang = std::max(overhang, -w.abcC);
  return overhang;
}

// The width the box's text is laid out to: its window's, less what a glyph
// may reach past its advance.
int BoxTextWidth(HDC DC, HWND Text) {
  // Fitting and painting both take their width from here. If they differed, the number of lines
  // measured could differ from the number drawn.
  RECT client;
  GetClientRect(Text, &client);
  return std::max(1, static_cast<int>(client.right) - GlyphOverhang(DC));
}

std::string WindowTextOf(HWND Wnd) {
  // The buffer has one character more for the terminator, and the resize leaves just the
  // characters actually copied.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(Wnd)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(Wnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The box's text, drawn line by line where the box measured it: each
// character at the advance its font gives it, so that no display's own
// spacing of the glyphs carries a line past the window's edge.
LRESULT CALLBACK BoxTextProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR Id,
                             DWORD_PTR) {
  // The subclass takes itself off as the window goes, and the message still continues to the
  // default handling below.
  if (Msg == WM_NCDESTROY) RemoveWindowSubclass(Wnd, BoxTextProc, Id);
  if (Msg != WM_PAINT) return DefSubclassProc(Wnd, Msg, WParam, LParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(Wnd, &paint);
  RECT client;
  GetClientRect(Wnd, &client);
  // The parent is asked for the background as a normal static control would ask it, so the text
  // area matches the box. The system button colour stands in if it gives no brush.
  auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(Wnd), WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(Wnd)));
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(Wnd, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  int y = 0;
  for (const std::string& line : WrapBoxText(dc, WindowTextOf(Wnd), BoxTextWidth(dc, Wnd))) {
    // The call returns the running end of each character; the difference between neighbours is its
    // advance. Ends of 7, 12 and 20 give advances of 7, 5 and 8.
    std::vector<int> ends(line.size()), advances(line.size());
    int fit = 0;
    SIZE size{};
    GetTextExtentExPointA(dc, line.data(), static_cast<int>(line.size()), INT_MAX, &fit,
                          ends.data(), &size);
    for (size_t i = 0; i < line.size(); ++i) advances[i] = ends[i] - (i ? ends[i - 1] : 0);
    ExtTextOutA(dc, 0, y, 0, nullptr, line.data(), static_cast<UINT>(line.size()), advances.data());
    // An empty line draws nothing but still moves down, which keeps blank lines visible.
    y += metrics.tmHeight;
  }
  // The previous font goes back before the device context is released by EndPaint.
  SelectObject(dc, old);
  EndPaint(Wnd, &paint);
  return 0;
}

// The box's text window grown for the lines BoxTextProc draws, and the
// buttons (with all below them) put under those lines, the box grown with
// them: wherever the box placed its buttons, they never cover the text.
void FitBoxText(HWND Box) {
  HWND text = BoxTextWindow(Box);
  if (!text) return;
  HDC dc = GetDC(text);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(text, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  const int lines =
      static_cast<int>(WrapBoxText(dc, WindowTextOf(text), BoxTextWidth(dc, text)).size());
  SelectObject(dc, old);
  ReleaseDC(text, dc);
  // Gives a child's place in the box's client coordinates, which is what SetWindowPos expects for
  // a child. The rectangle is mapped as two points.
  auto placeOf = [Box](HWND Wnd) {
    RECT r;
    GetWindowRect(Wnd, &r);
    MapWindowPoints(nullptr, Box, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT place = placeOf(text);
  // The text window only ever grows. From a top of 20 and a bottom of 46, 4 lines of 13 move the
  // bottom to 72.
  const int textBottom = std::max<int>(place.bottom, place.top + lines * metrics.tmHeight);
  if (textBottom > place.bottom)
    SetWindowPos(text, nullptr, 0, 0, place.right - place.left, textBottom - place.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The buttons' row: the highest button; it and all below it go down
  // together, as far under the text as the box placed them, or half a line
  // where it placed them over the text.
  int buttonsTop = INT_MAX;
  for (HWND child = GetWindow(Box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[16] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Button") == 0) buttonsTop = std::min<int>(buttonsTop, placeOf(child).top);
  }
  if (buttonsTop == INT_MAX) return;
  // With the text's bottom going from 46 to 72, buttons at 60 keep their gap of 14 and move by 72
  // + 14 - 60 = 26. Buttons at 40 overlapped the old text, so they get 13 / 2 = 6 and move by 38.
  const int gap = buttonsTop >= place.bottom ? buttonsTop - place.bottom : metrics.tmHeight / 2;
  const int shift = textBottom + gap - buttonsTop;
  if (shift <= 0) return;
  for (HWND child = GetWindow(Box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const RECT r = placeOf(child);
    if (child != text && r.top >= buttonsTop)
      SetWindowPos(child, nullptr, r.left, r.top + shift, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT box;
  GetWindowRect(Box, &box);
  // The box grows by the same shift as the buttons, and its top goes up by half of it, so it stays
  // centred where it was.
  SetWindowPos(Box, nullptr, box.left, box.top - shift / 2, box.right - box.left,
               box.bottom - box.top + shift, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The box lays out its buttons after it is first activated: its text is
// fitted once that is done, at the first message the box takes after it (a
// posted one comes before any painting).
constexpr UINT kFitBoxTextMessage = WM_APP + 0x3F1;

LRESULT CALLBACK BoxFitProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR Id,
                            DWORD_PTR) {
  if (Msg == kFitBoxTextMessage) {
    // Fitting is done once: the subclass is removed first, so a later message of this number would
    // go to the box itself.
    RemoveWindowSubclass(Wnd, BoxFitProc, Id);
    FitBoxText(Wnd);
    // The box may have been drawn before its buttons were laid out (a
    // display that asks for it at once): all of it is drawn again as fitted.
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return 0;
  }
  // Covers a box that closes before the posted message arrives.
  if (Msg == WM_NCDESTROY) RemoveWindowSubclass(Wnd, BoxFitProc, Id);
  return DefSubclassProc(Wnd, Msg, WParam, LParam);
}

// What the next message box of the thread gets before it shows: its text
// fitted, and Yes for its OK button when asked.
thread_local HHOOK tBoxHook = nullptr;
// Kept per thread, like the hook it belongs to, so boxes on two threads do not relabel each
// other's buttons.
thread_local bool tOkReadsYes = false;

LRESULT CALLBACK BoxHook(int Code, WPARAM WParam, LPARAM LParam) {
  // Copied because the variable is cleared below, while the call to the next hook still needs the
  // handle.
  HHOOK hook = tBoxHook;
  if (Code == HCBT_ACTIVATE) {
    HWND wnd = reinterpret_cast<HWND>(WParam);
    char cls[16] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    // This is the window class of system dialogs. Other windows activated first are passed over,
    // and the hook stays for the box.
    if (lstrcmpA(cls, "#32770") == 0) {
      if (tOkReadsYes && GetDlgItem(wnd, IDOK)) SetDlgItemTextA(wnd, IDOK, "&Yes");
      // The text is drawn by BoxTextProc from the first paint on, the fit or no.
      if (HWND text = BoxTextWindow(wnd)) SetWindowSubclass(text, BoxTextProc, 1, 0);
      SetWindowSubclass(wnd, BoxFitProc, 1, 0);
      PostMessageA(wnd, kFitBoxTextMessage, 0, 0);
      // The hook serves one box and goes at once, so dialogs opened later from this box are left
      // as they are or can set a hook of their own.
      UnhookWindowsHookEx(hook);
      tBoxHook = nullptr;
    }
  }
  return CallNextHookEx(hook, Code, WParam, LParam);
}

int ShowBox(HWND Owner, const AnsiString& Text, const AnsiString& Caption, UINT Flags,
            bool OkReadsYes) {
  // A box shown from within another's hook waits for its own turn.
  const bool hooked = !tBoxHook;
  if (hooked) {
    // Set before the hook, which reads it when the box is activated.
    tOkReadsYes = OkReadsYes;
    tBoxHook = SetWindowsHookExA(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
  }
  const int result = MessageBoxA(Owner, Text.c_str(), Caption.c_str(), Flags);
  // If no dialog was activated, the hook is still in place and has to go, or it would alter the
  // next unrelated dialog of the thread.
  if (hooked && tBoxHook) {  // no box was shown
    UnhookWindowsHookEx(tBoxHook);
    tBoxHook = nullptr;
  }
  return result;
}

}  // namespace

int TDefaultUIService::ShowMessageBox(HWND Owner, const AnsiString& Text, const AnsiString& Caption,
                                      UINT Flags) {
  return ShowBox(Owner, Text, Caption, Flags, false);
}

int TDefaultUIService::MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType,
                                  TMsgDlgButtons Buttons, int HelpCtx) {
  (void)HelpCtx;
  TMessageBoxLayout layout = MessageBoxLayoutFor(Buttons);
  // Both tables are indexed by DlgType, so their entries must keep the order of that enumeration.
  static const UINT icons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION,
                               0};
  static const char* const captions[] = {"Warning", "Error", "Information", "Confirm", ""};
  const int result = ShowBox(DialogOwnerWindow(), Msg, captions[DlgType],
                             layout.Flags | icons[DlgType], layout.OkReadsYes);
  // A relabelled OK button still returns IDOK, so it is turned into the Yes the caller asked for.
  // Cancel and the other results pass through.
  return layout.OkReadsYes && result == IDOK ? kMrYes : result;
}

// False covers a cancelled dialog as well as one that failed to open; the choice itself comes back
// in Params.
bool TDefaultUIService::OpenFileDialog(OPENFILENAMEA& Params) {
  return GetOpenFileNameA(&Params) != FALSE;
}

bool TDefaultUIService::SaveFileDialog(OPENFILENAMEA& Params) {
  return GetSaveFileNameA(&Params) != FALSE;
}

bool TDefaultUIService::FontDialog(CHOOSEFONTA& Params) { return ChooseFontA(&Params) != FALSE; }

bool TDefaultUIService::ColorDialog(CHOOSECOLORA& Params) { return ChooseColorA(&Params) != FALSE; }

bool TDefaultUIService::BrowseForFolder(HWND Owner, const AnsiString& Title, AnsiString& Folder) {
  // The browse call writes the chosen folder's display name here; the path is fetched separately
  // from the returned item list.
  char display[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = Owner;
  bi.pszDisplayName = display;
  bi.lpszTitle = Title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST list = SHBrowseForFolderA(&bi);
  if (!list) return false;
  char path[MAX_PATH] = {};
  bool ok = SHGetPathFromIDListA(list, path) != FALSE;
  // The caller owns the returned list, so it is freed whether or not it had a path. Folder is
  // changed only on success.
  CoTaskMemFree(list);
  if (ok) Folder = path;
  return ok;
}

INT_PTR TDefaultUIService::ShellExecuteFile(HWND Owner, const AnsiString& Operation,
                                            const AnsiString& File, const AnsiString& Parameters,
                                            const AnsiString& Directory, int ShowCmd) {
  // An empty optional string is passed as null, which for the operation means the file type's
  // default action.
  auto orNull = [](const AnsiString& s) { return s.empty() ? nullptr : s.c_str(); };
  return reinterpret_cast<INT_PTR>(ShellExecuteA(Owner, orNull(Operation), File.c_str(),
                                                 orNull(Parameters), orNull(Directory), ShowCmd));
}

bool TDefaultUIService::PlayWave(const AnsiString& Sound, HMODULE Module, DWORD Flags) {
  // An empty name is passed as null, which stops a sound that is playing instead of starting one.
  return PlaySoundA(Sound.empty() ? nullptr : Sound.c_str(), Module, Flags) != FALSE;
}

void TDefaultUIService::Beep(UINT Type) { MessageBeep(Type); }

// ---------------------------------------------------------------------------
// TScriptedUIService

void TScriptedUIService::Answer(TKind Kind, int Result, const AnsiString& Text) {
  // Answers of one kind are used in the order they were added. What Result means depends on the
  // kind: a button id for a message, nonzero for an accepted dialog.
  TAnswer a;
  a.Result = Result;
  a.Text = Text;
  answers_.emplace_back(Kind, a);
}

void TScriptedUIService::AnswerColor(COLORREF Color) {
  TAnswer a;
  // Nonzero, so that ColorDialog treats the answer as accepted and not as cancelled.
  a.Result = 1;
  a.Color = Color;
  answers_.emplace_back(ukColor, a);
}

std::vector<TScriptedUIService::TRequest> TScriptedUIService::RequestsOf(TKind Kind) const {
  std::vector<TRequest> r;
  for (const TRequest& q : requests_)
    if (q.Kind == Kind) r.push_back(q);
  return r;
}

// Drops unused answers along with the record, so they cannot leak into the next script.
void TScriptedUIService::Clear() {
  requests_.clear();
  answers_.clear();
}

// Takes the oldest answer of the kind and leaves the rest in place: from file A, colour, file B, a
// file request gets A, and the colour and B remain. Without a match, Answer is untouched.
bool TScriptedUIService::Take(TKind Kind, TAnswer& Answer) {
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (it->first == Kind) {
      Answer = it->second;
      answers_.erase(it);
      return true;
    }
  }
  return false;
}

int TScriptedUIService::ShowMessageBox(HWND Owner, const AnsiString& Text,
                                       const AnsiString& Caption, UINT Flags) {
  (void)Owner;
  // The request is recorded before an answer is sought, so it shows up even when the default below
  // is used.
  requests_.push_back({ukMessageBox, Text, Caption, Flags});
  TAnswer a;
  if (Take(ukMessageBox, a)) return a.Result;
  // Without a scripted answer the result follows the button set, masked out of the icon and other
  // flags, so the caller gets the id of a button the box would have had.
  switch (Flags & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:
      return IDOK;
  }
}

int TScriptedUIService::MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType,
                                   TMsgDlgButtons Buttons, int HelpCtx) {
  (void)HelpCtx;
  // The dialog type is stored as a digit in the caption's place, so type 1 is recorded as "1", and
  // the button set goes in as flags.
  requests_.push_back({ukMessageDlg, Msg, AnsiString(1, static_cast<char>('0' + DlgType)),
                       static_cast<unsigned>(Buttons.ToInt())});
  TAnswer a;
  if (Take(ukMessageDlg, a)) return a.Result;
  // The order is the preference: the first listed button that was offered is the answer. No and
  // Cancel together give No.
  static const std::pair<TMsgDlgBtn, int> order[] = {
      {mbYes, kMrYes},     {mbOK, kMrOk},       {mbNo, kMrNo},        {mbCancel, kMrCancel},
      {mbAbort, kMrAbort}, {mbRetry, kMrRetry}, {mbIgnore, kMrIgnore}};
  for (const auto& [button, result] : order)
    if (Buttons.Contains(button)) return result;
  return kMrOk;
}

bool TScriptedUIService::FileDialog(OPENFILENAMEA& Params, const char* Operation) {
  // Copied before the buffer is overwritten, so the record shows the name the caller proposed.
  requests_.push_back({ukFile, Params.lpstrFile ? Params.lpstrFile : "", Operation, Params.Flags});
  TAnswer a;
  // No queued answer, or one with a zero result, acts as the user cancelling, and Params stays as
  // it was.
  if (!Take(ukFile, a) || !a.Result) return false;
  if (Params.lpstrFile && Params.nMaxFile > 0) {
    // A name too long for the buffer is cut so that the terminator still fits.
    lstrcpynA(Params.lpstrFile, a.Text.c_str(), static_cast<int>(Params.nMaxFile));
    const char* name = Params.lpstrFile;
    for (const char* p = Params.lpstrFile; *p; ++p)
      if (*p == '\\' || *p == '/') name = p + 1;
    // The real dialog reports where the file name starts in the path, so callers may rely on it.
    // For C:\dir\a.txt the last separator is at 6 and the offset is 7.
    Params.nFileOffset = static_cast<WORD>(name - Params.lpstrFile);
  }
  return true;
}

bool TScriptedUIService::OpenFileDialog(OPENFILENAMEA& Params) {
  return FileDialog(Params, "open");
}

bool TScriptedUIService::SaveFileDialog(OPENFILENAMEA& Params) {
  return FileDialog(Params, "save");
}

bool TScriptedUIService::FontDialog(CHOOSEFONTA& Params) {
  requests_.push_back(
      {ukFont, Params.lpLogFont ? Params.lpLogFont->lfFaceName : "", "", Params.Flags});
  TAnswer a;
  if (!Take(ukFont, a) || !a.Result) return false;
  // An accepted answer without text keeps the caller's font name, as if the user had just
  // confirmed it.
  if (Params.lpLogFont && !a.Text.empty())
    lstrcpynA(Params.lpLogFont->lfFaceName, a.Text.c_str(), LF_FACESIZE);
  return true;
}

bool TScriptedUIService::ColorDialog(CHOOSECOLORA& Params) {
  requests_.push_back({ukColor, "", "", Params.Flags});
  TAnswer a;
  if (!Take(ukColor, a) || !a.Result) return false;
  Params.rgbResult = a.Color;
  return true;
}

bool TScriptedUIService::BrowseForFolder(HWND Owner, const AnsiString& Title, AnsiString& Folder) {
  (void)Owner;
  // The folder passed in is recorded as the request's text, before an accepted answer replaces it.
  requests_.push_back({ukFolder, Folder, Title, 0});
  TAnswer a;
  if (!Take(ukFolder, a) || !a.Result) return false;
  Folder = a.Text;
  return true;
}

INT_PTR TScriptedUIService::ShellExecuteFile(HWND Owner, const AnsiString& Operation,
                                             const AnsiString& File, const AnsiString& Parameters,
                                             const AnsiString& Directory, int ShowCmd) {
  (void)Owner;
  (void)Parameters;
  (void)Directory;
  // Only the file, the operation and the show command are recorded; the command takes the place of
  // the flags.
  requests_.push_back({ukShell, File, Operation, static_cast<unsigned>(ShowCmd)});
  TAnswer a;
  if (Take(ukShell, a)) return a.Result;
  return 42;  // success: above 32
}

bool TScriptedUIService::PlayWave(const AnsiString& Sound, HMODULE Module, DWORD Flags) {
  (void)Module;
  requests_.push_back({ukSound, Sound, "", Flags});
  TAnswer a;
  // Sounds count as played unless an answer with a zero result was queued.
  return Take(ukSound, a) ? a.Result != 0 : true;
}

void TScriptedUIService::Beep(UINT Type) { requests_.push_back({ukBeep, "", "", Type}); }

KL_CLASS_IMPL(TUIService)
KL_CLASS_IMPL(TDefaultUIService)
KL_CLASS_IMPL(TScriptedUIService)
