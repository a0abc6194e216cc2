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

void TfrmMain::InitTimers() {
  TimerSetFocus->SetOnTimer(TNotifyEvent(this, &TfrmMain::TimerSetFocusTimer));
  cmdSetExpire->OnClick = TNotifyEvent(this, &TfrmMain::cmdSetExpireClick);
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
  if (marker != kSetFocusPostLogIn || !DatabaseConnected()) return;

  const TPostLogInSettings s = ReadPostLogInSettings();
  if (s.lastNode) {
    {
      TGroupLoadHold hold;
      LocateGroup(s.lastNodeGroupID);
      if (kt::TktTreeListNode* node = Treekx->FocusedNode()) {
        node->SetSelected(true);
        node->SetExpanded(s.lastNodeState);
      }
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
