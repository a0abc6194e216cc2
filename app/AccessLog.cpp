/*
 * Shows the log file in a read-only rich edit box, colours the outcome words and opens the view
 * near the end. ShowAccessLog creates the form, FormCreate calls LoadLog, and LoadLog fills
 * MemoLog before it colours, scrolls and counts. FormShow then posts a message to the form, and
 * WndProc answers it by scrolling again, now that the window has its shown size. Clearing and
 * trimming change the file first and call LoadLog after, so the view follows the file.
 */
#include "AccessLog.h"

#include <richedit.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "Dialogs.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "UIService.h"

namespace access_log {

constexpr TColor kSuccessColor = TColor(32768);
constexpr TColor kFailedColor = TColor(255);
// Each search goes on this many characters after the previous find.
constexpr int kSearchStep = 7;
// The view ends this many lines above the log's end.
constexpr int kLinesBack = 10;
// Posted by the showing, for the scroll near the end.
constexpr UINT kScrollLogMessage = WM_APP + 185;

AnsiString LogFileName() { return StoreState.ProgramDir + "log.txt"; }

// The control's text as it counts characters (a paragraph end is one),
// in lower case.
std::string LowerText(TRichEdit* Edit) {
  HWND wnd = Edit->Handle();
  // GTL_PRECISE asks for the exact count and GTL_NUMCHARS for characters rather than bytes, so the
  // range below runs over the whole text.
  GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
  const int count =
      int(SendMessageA(wnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
  // One character more than the count, for the terminating null that EM_GETTEXTRANGE writes; the
  // resize then cuts the string to the number of characters copied.
  std::string text(size_t(count) + 1, '\0');
  TEXTRANGEA range{{0, count}, text.data()};
  text.resize(size_t(SendMessageA(wnd, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))));
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace access_log

using namespace access_log;

AnsiString LogEntryCountText(int Lines) {
  if (Lines <= 0) return " No entries";
  if (Lines == 1) return " 1 log entry";
  return " " + IntToStr(Lines) + " log entries";
}

void ShowAccessLog() {
  TfrmLog* viewer = Create<TfrmLog>(Application);
  viewer->ShowModal();
}

TfrmLog::TfrmLog(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption("Log");
  SetClientWidth(520);
  SetClientHeight(340);
  SetPosition(poMainFormCenter);
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmLog::FormCreate);
  OnShow = TNotifyEvent(this, &TfrmLog::FormShow);
  OnKeyDown = TKeyEvent(this, &TfrmLog::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmLog::FormClose);

  pnlToolbar = Create<TPanel>(this);
  pnlToolbar->SetName("pnlToolbar");
  pnlToolbar->SetParent(this);
  pnlToolbar->SetAlign(alTop);
  pnlToolbar->SetHeight(33);
  pnlToolbar->SetCaption("");
  pnlToolbar->OnClick = TNotifyEvent(this, &TfrmLog::pnlToolbarClick);
  cmdClearLog = PlaceControl<TButton>(this, "cmdClearLog", 4, 4, 75, 25);
  cmdClearLog->SetParent(pnlToolbar);
  cmdClearLog->SetCaption("Clear Log");
  cmdClearLog->SetTabOrder(0);
  cmdClearLog->OnClick = TNotifyEvent(this, &TfrmLog::cmdClearLogClick);
  cmdClose = PlaceControl<TButton>(this, "cmdClose", 83, 4, 75, 25);
  cmdClose->SetParent(pnlToolbar);
  cmdClose->SetCaption("Close");
  cmdClose->SetTabOrder(1);
  cmdClose->OnClick = TNotifyEvent(this, &TfrmLog::cmdCloseClick);

  SB = Create<TStatusBar>(this);
  SB->SetName("SB");
  SB->SetParent(this);
  SB->SetAlign(alBottom);
  SB->Panels()->Add()->SetWidth(200);

  MemoLog = Create<TRichEdit>(this);
  MemoLog->SetName("MemoLog");
  MemoLog->SetParent(this);
  MemoLog->SetAlign(alClient);
  MemoLog->SetReadOnly(true);
  MemoLog->SetWordWrap(false);
  MemoLog->SetWantReturns(false);
  MemoLog->SetScrollBars(ssBoth);
  MemoLog->SetPlainText(true);
  MemoLog->SetTabOrder(1);
  EndLoading();
}

void TfrmLog::FormCreate(TObject*) { LoadLog(); }

void TfrmLog::LoadLog() {
  // A window created with a long text as its first text fails: the text
  // goes into a window that exists, with its limit raised.
  MemoLog->HandleNeeded();
  if (!FileExists(LogFileName())) {
    MemoLog->Lines()->SetText("Could not find Log file");
    return;
  }
  std::unique_ptr<TStringList> lines(Create<TStringList>());
  lines->LoadFromFile(LogFileName());
  MemoLog->Lines()->SetText(lines->Text());
  // Colouring ends with the caret at the start, so the scroll comes after it.
  ColourLog();
  ScrollNearEnd();
  SB->Panels()->Items(0)->SetText(LogEntryCountText(lines->Count()));
}

void TfrmLog::ScrollNearEnd() {
  // The last line at the bottom of the view, then ten lines back up.
  HWND wnd = MemoLog->Handle();
  const int lines = int(SendMessageA(wnd, EM_GETLINECOUNT, 0, 0));
  if (lines < 2) return;
  auto top = [wnd](int Line) {
    POINTL point{};
    SendMessageA(wnd, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point),
                 SendMessageA(wnd, EM_LINEINDEX, Line, 0));
    return int(point.y);
  };
  const int height = top(1) - top(0);
  if (height <= 0) return;
  RECT client{};
  ::GetClientRect(wnd, &client);
  const int shown = std::max(1, int(client.bottom - client.top) / height);
  const int first = std::max(0, lines - shown - kLinesBack);
  POINT position{};
  SendMessageA(wnd, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&position));
  // Both tops are relative to the view, so their difference is the distance to scroll, and it is
  // added to the present position.
  position.y += top(first) - top(int(SendMessageA(wnd, EM_GETFIRSTVISIBLELINE, 0, 0)));
  SendMessageA(wnd, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&position));
}

void TfrmLog::FormShow(TObject*) {
  // The text scrolls by its shown height: once the window is on screen.
  if (FileExists(LogFileName())) PostMessageA(Handle(), kScrollLogMessage, 0, 0);
}

void TfrmLog::WndProc(TMessage& Message) {
  // The message is the form's own and ends here; the others go on to TForm.
  if (Message.Msg == kScrollLogMessage) {
    ScrollNearEnd();
    return;
  }
  TForm::WndProc(Message);
}

void TfrmLog::ColourLog() {
  const std::string text = LowerText(MemoLog);
  const int length = int(text.size());
  for (auto [word, colour] : {std::pair{"success", kSuccessColor}, {"failed", kFailedColor}}) {
    const int size = int(strlen(word));
    int start = 0;
    while (start < length) {
      // No search options means that letter case is ignored, as it is in the lower-case copy used
      // below; both count positions alike, so either result can serve as a selection start.
      int found = MemoLog->FindText(word, start, length - start, TSearchTypes());
      // The platform's search gives up far into a long text; the text's own goes on.
      if (found < 0) {
        const size_t at = text.find(word, size_t(start));
        if (at == std::string::npos) break;
        found = int(at);
      }
      MemoLog->SetSelStart(found);
      MemoLog->SetSelLength(size);
      MemoLog->SelAttributes()->SetColor(colour);
      start = found + kSearchStep;
    }
  }
  MemoLog->SetSelStart(0);
  MemoLog->SetSelLength(0);
}

void TfrmLog::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmLog::cmdClearLogClick(TObject*) {
  if (MessageDlg("Clear the Log?", mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
    return;
  // CREATE_ALWAYS empties an existing file and makes a missing one. No sharing is allowed, so the
  // open fails while another handle has the file open, and the error is raised with the view
  // unchanged.
  HANDLE file = CreateFileA((StoreState.ProgramDir + "Log.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) RaiseLastOSError();
  // Closed before the reload, which could not open the file past this exclusive handle.
  CloseHandle(file);
  LoadLog();
}

void TfrmLog::pnlToolbarClick(TObject*) {
  TrimAccessLog(3);
  LoadLog();
}

void TfrmLog::cmdCloseClick(TObject*) { Close(); }

void TfrmLog::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

KL_CLASS_IMPL(TfrmLog)
