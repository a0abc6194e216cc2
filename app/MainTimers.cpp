// The main window's set-focus timer: the accounts grid's focus after a
// command, and the work after a log-in.
#include <cmath>

#include "DBTables.h"
#include "DataModule.h"
#include "Expired.h"
#include "Global.h"
#include "Main.h"
#include "PostLogIn.h"
#include "Settings.h"

AnsiString ExpireWarningSql(int Days) {
  return "SELECT Groups.GroupID, Groups.Name, Passwords.PasswordID, Passwords.Description, "
         "Passwords.ExpireDate FROM Groups INNER JOIN Passwords ON Groups.GroupID = "
         "Passwords.GroupID WHERE (((Passwords.ExpireDate)<=Now()+ " +
         IntToStr(Days) + "))" +
         "ORDER BY Passwords.ExpireDate asc, Groups.Name,Passwords.Description";
}

void OpenExpireWarningQuery(int Days) {
  TQuery* q = DM->qryExpireWarn;
  q->Close();
  q->SQL()->SetText(ExpireWarningSql(Days));
  q->Open();
}

bool UpdateCheckDue(TDateTime Today, TDateTime LastCheck, int Days) {
  return Days > 0 && std::floor(Today) - std::floor(LastCheck) >= Days;
}

TShowUpdateWizardFunction& ShowUpdateWizardFunction() {
  static TShowUpdateWizardFunction function = [] {};
  return function;
}

namespace {

// What the work after a log-in reads of the settings, read in one go.
struct TPostLogInSettings {
  bool lastNode = false;
  int lastNodeGroupID = 0;
  bool lastNodeState = true;
  int lastGridRow = 0;
  bool minToSysTray = false;
  bool showWarning = false;
  int interval = 7;
  bool checkUpdate = false;
  int updateDays = 30;
  TDateTime lastCheck = 0;
};

TPostLogInSettings ReadPostLogInSettings() {
  TPostLogInSettings s;
  s.lastNode = ReadLastNode();
  s.lastNodeGroupID = ReadLastNodeGroupID();
  s.lastNodeState = ReadLastNodeState();
  s.lastGridRow = ReadLastGridRow();
  s.minToSysTray = ReadMinToSysTray();
  s.showWarning = ReadExpireShowWarning();
  s.interval = ReadExpireInterval();
  s.checkUpdate = ReadCheckUpdate();
  s.updateDays = ReadUpdateInterval();
  s.lastCheck = ReadLastCheck();
  return s;
}

}  // namespace

bool IsUserInputMessage(const MSG& Msg) {
  switch (Msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
    case WM_NCXBUTTONDOWN:
    case WM_NCXBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return true;
    default:
      return false;
  }
}

void TfrmMain::InitTimers() {
  TimerSetFocus->SetOnTimer(TNotifyEvent(this, &TfrmMain::TimerSetFocusTimer));
  cmdSetExpire->OnClick = TNotifyEvent(this, &TfrmMain::cmdSetExpireClick);
  Application->OnMessage = TMessageEvent(this, &TfrmMain::ApplicationMessage);
}

TfrmMain::TApplicationMessageRelease::~TApplicationMessageRelease() {
  if (Application && Application->OnMessage == TMessageEvent(form, &TfrmMain::ApplicationMessage))
    Application->OnMessage = nullptr;
}

void TfrmMain::ApplicationMessage(MSG& Msg, bool&) {
  // Input reaches the window before the timer's tick, which waits for an
  // empty queue: what the user chose meanwhile stands, and the tick must
  // not take the window back to the last group under the user's hands.
  if (TimerSetFocus->Tag() == kSetFocusPostLogIn && IsUserInputMessage(Msg))
    TimerSetFocus->SetTag(kSetFocusPostLogInAfterInput);
}

void TfrmMain::TimerSetFocusTimer(TObject*) {
  TimerSetFocus->SetEnabled(false);
  const int marker = TimerSetFocus->Tag();
  // The marker is spent whatever the work below meets.
  struct TResetMarker {
    TTimer* timer;
    ~TResetMarker() { timer->SetTag(kSetFocusNothing); }
  } reset{TimerSetFocus};
  // Keys typed ahead may have moved on into the grid already, into a cell's
  // editor: taking the focus back to the grid would close that editor.
  if (marker == kSetFocusAccountsGrid && !GridkxAll->IsFocusedControl() && GridkxAll->CanFocus())
    GridkxAll->SetFocus();
  // A database closed before the tick leaves nothing to go back to.
  if ((marker != kSetFocusPostLogIn && marker != kSetFocusPostLogInAfterInput) ||
      !DatabaseConnected())
    return;

  const TPostLogInSettings s = ReadPostLogInSettings();
  if (s.lastNode && marker == kSetFocusPostLogIn) {
    {
      TGroupLoadHold hold;
      GoToGroup(s.lastNodeGroupID);
      if (kt::TktTreeListNode* node = Treekx->FocusedNode()) node->SetExpanded(s.lastNodeState);
    }
    // The log-in's open read this group already when it was the last one.
    if (!GroupPasswordsLoaded()) LoadGroupPasswords();
    if (DM->qryPasswords->Active())
      DM->qryPasswords->Locate("PasswordID", s.lastGridRow,
                               TLocateOptions{loCaseInsensitive, loPartialKey});
    if (Visible() && txtFind->CanFocus()) txtFind->SetFocus();
  }
  // Not remembering the last group must not silence the warning or the
  // update check: they run either way.
  if (!s.minToSysTray && s.showWarning) {
    OpenExpireWarningQuery(s.interval);
    if (!DM->qryExpireWarn->IsEmpty()) ShowExpiredBox();
  }
  if (!s.minToSysTray && s.checkUpdate && UpdateCheckDue(Date(), s.lastCheck, s.updateDays))
    ShowUpdateWizardFunction()();
}
