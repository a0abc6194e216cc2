// The quick find of the search row: one account found is shown in its
// group, several go to the list of results.
#include "DBTables.h"
#include "DataModule.h"
#include "Find.h"
#include "FindResults.h"
#include "Global.h"
#include "Main.h"
#include "MainEdit.h"
#include "UIService.h"

AnsiString QuickFindSql() {
  // One blank before "FROM" here, two in the find dialog's statement.
  return AnsiString(
             "SELECT Groups.GroupID, Passwords.PasswordID,Groups.Name, Passwords.Description, "
             "Passwords.ID, Passwords.Password, Passwords.URL FROM Groups INNER JOIN Passwords ON "
             "Groups.GroupID = Passwords.GroupID ") +
         FindCondition(ffAll);
}

// Returned by reference, so that another function can take the place of the box.
TShowFindResultsFunction& ShowFindResultsFunction() {
  static TShowFindResultsFunction function = &ShowFindResultsBox;
  return function;
}

void TfrmMain::cmdQuickFindClick(TObject*) {
  if (!DatabaseConnected()) return;
  TQuery* find = DM->qryFind;
  const AnsiString text = Trim(txtFind->Text());
  if (text.empty()) {
    // Also clears a text of blanks only, which Trim has made empty.
    txtFind->SetText("");
    if (txtFind->CanFocus()) txtFind->SetFocus();
    find->Close();
    return;
  }
  // The old result is closed before the statement changes, and the parameter is set only once the
  // statement that names it is in place.
  find->Close();
  find->SQL()->Clear();
  find->SQL()->Add(QuickFindSql());
  find->SQL()->Add(kQuickFindOrder);
  find->ParamByName("paramkeyword")->SetAsString(FindKeywordPattern(text));
  find->Open();
  const int found = find->RecordCount();
  if (found == 1) {
    GoToAccount(find->FieldByName("GroupID")->AsInteger(),
                find->FieldByName("PasswordID")->AsInteger());
    if (GridkxAll->CanFocus()) GridkxAll->SetFocus();
  } else if (found > 1) {
    // The query is left open with the rows found.
    ShowFindResultsFunction()();
  } else {
    UIService()->Beep(MB_OK);
    ShowInfo("No Matches found!");
    // Keeps the keyword selected, so that typing replaces it.
    txtFind->SelectAll();
    if (txtFind->CanFocus()) txtFind->SetFocus();
  }
}

void TfrmMain::txtFindKeyPress(TObject*, char& Key) {
  if (Key != '\r') return;
  // Takes the Enter away from the edit, which would otherwise beep.
  Key = 0;
  cmdQuickFindClick(txtFind);
}
