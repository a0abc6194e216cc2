// The Find dialog and the quick find's result list on the fixture database:
// the statements, what each search field finds, the counts, going to the
// found account and the remembered choices.
#include "Find.h"

#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "Clipbrd.h"
#include "DBTables.h"
#include "DibSurface.h"
#include "FindResults.h"
#include "MainEdit.h"
#include "ModalScript.h"
#include "PostLogIn.h"
#include "Settings.h"
#include "StoreHelpers.h"
#include "kxGridCustomTableViewInfo.h"

namespace {

// The tests drive the dialogs through the main window's objects and one query, DM->qryFind, which
// the Find dialog, the quick find and the result list all use. A test opens the fixture first,
// then usually goes through ShowBox, Search and Shown. Results are read from what the grid
// displays and, where it matters, from the query, the ini file, the clipboard and the main window.
class FindTest : public AppWindowTest {
 protected:
  // The dialogs are freed before the base class takes down what they work on, so the base call has
  // to stay last.
  void TearDown() override {
    // A dialog a failed expectation left open goes with the window.
    for (int i = Screen->CustomFormCount() - 1; i >= 0; --i) {
      // Counting down keeps the remaining indexes valid, because a freed form drops out of the
      // Screen's list.
      TCustomForm* form = Screen->CustomForms(i);
      if (dynamic_cast<TfrmFind*>(form) || dynamic_cast<TfrmFindResults*>(form)) form->Free();
    }
    AppWindowTest::TearDown();
  }
  // For tests that go to an account or use the quick find: focus can only be checked on a visible
  // window and grid. Tests that stay inside the dialog call OpenFixture alone.
  void OpenShown() {
    OpenFixture();
    frmMain->Show();
    frmMain->GridkxAll->SetVisible(true);
    Application->ProcessMessages();
  }
  // Name goes into the statement as it stands, so it must not hold an apostrophe.
  static int GroupID(const std::string& Name) {
    return Number("select GroupID from Groups where Name = '" + Name + "'");
  }
  // The description has to be unique in the database, since nothing else picks the account.
  static int AccountID(const std::string& Description) {
    return Number("select PasswordID from Passwords where Description = '" + Description + "'");
  }
  // Puts the group at Parent 0 and looks its number up by name, so the name must not be taken by
  // another group.
  static int AddGroup(const std::string& Name) {
    Exec("insert into Groups (Name, Parent) values ('" + Name + "', 0)");
    return GroupID(Name);
  }
  // Fills in the group and description only. CopyPasswordToClipboard relies on this to get an
  // account without a password.
  static void AddAccount(int Group, const std::string& Description) {
    Exec("insert into Passwords (GroupID, Description) values (" + std::to_string(Group) + ", '" +
         Description + "')");
  }
  // CREATE_ALWAYS replaces the whole file, so an empty Text leaves no section or key behind from
  // an earlier case. Call it before the dialog is created, which is when the stored choices are
  // taken up.
  static void PutIni(const std::string& Text) {
    HANDLE h = CreateFileA(StoreState.IniFileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    DWORD put = 0;
    WriteFile(h, Text.data(), DWORD(Text.size()), &put, nullptr);
    CloseHandle(h);
  }
  static std::string IniValue(const char* Section, const char* Key) {
    char value[64] = {};
    GetPrivateProfileStringA(Section, Key, "<none>", value, sizeof value,
                             StoreState.IniFileName.c_str());
    return value;
  }
  // Goes by the form's type and also counts a hidden form. A closed dialog stays in the list until
  // its release message is handled, so pump messages before expecting false.
  template <class T>
  static bool IsOpen() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (dynamic_cast<T*>(Screen->CustomForms(i))) return true;
    return false;
  }

  // The caller gets a plain pointer to a form owned by Application. Once the box is closed and
  // messages are processed the form is gone, so the pointer must not be used after that.
  TfrmFind* ShowBox() {
    TfrmFind* box = Create<TfrmFind>(Application);
    box->Show();
    Application->ProcessMessages();
    return box;
  }
  // Where doubles as the item index, so the combo box has to list the fields in the order of
  // TFindField. The text is passed on untrimmed, and the box stays open for another search.
  static void Search(TfrmFind* Box, TFindField Where, const char* Text) {
    Box->cboWhere->SetItemIndex(Where);
    Box->txtFind->SetText(Text);
    Box->cmdFind->Click();
    Application->ProcessMessages();
  }
  // "group / description" of every row the grid shows, in its order.
  template <class Box>
  static std::vector<std::string> Shown(Box* B) {
    std::vector<std::string> rows;
    TkxCustomDataController* dc = B->tvFind->DataController();
    const int name = B->tvFindName->Index();
    const int description = B->tvFindDescription->Index();
    for (int r = 0; r < dc->GetRowCount(); ++r) {
      // A row is a place in the displayed order, while GetDisplayText wants the record behind it.
      // Using r directly would give wrong texts whenever the two orders differ.
      const int record = dc->GetRowInfo(r).RecordIndex;
      rows.push_back(std::string(dc->GetDisplayText(record, name).c_str()) + " / " +
                     dc->GetDisplayText(record, description).c_str());
    }
    return rows;
  }
  // Where the view shows its row Index (an empty rectangle when it does not).
  static TRect RowBounds(TkxGridDBTableView* View, int Index) {
    auto* rows = static_cast<TkxCustomGridTableViewInfo*>(View->ViewInfo())->RecordsViewInfo();
    // The view info only has items for rows it has laid out, so the grid must be visible and tall
    // enough. The failure is recorded without ending the test, and the caller goes on with an
    // empty rectangle.
    if (Index >= rows->ItemCount()) {
      ADD_FAILURE() << "row " << Index << " is not shown";
      return TRect{};
    }
    return rows->Items(Index)->Bounds;
  }
  // The count texts begin with a blank, as in " 3 accounts found", and the expected values have to
  // include it.
  static std::string Status(TStatusBar* SB) { return SB->Panels()->Items(0)->Text().c_str(); }
  // The main window shows Group with no other group selected and Account current.
  static void ExpectAt(const char* Group, int Account) {
    EXPECT_EQ(DM->qryGroupsName->AsString(), Group);
    // A failing ASSERT leaves this helper only; the calling test carries on.
    ASSERT_NE(frmMain->Treekx->FocusedNode(), nullptr);
    EXPECT_TRUE(frmMain->Treekx->FocusedNode()->Selected());
    // Together with the check above, a count of 1 proves that the focused node is the only one
    // selected.
    EXPECT_EQ(frmMain->Treekx->GetSelectedCount(), 1);
    ASSERT_TRUE(DM->qryPasswords->Active());
    EXPECT_EQ(DM->qryPasswords->FieldByName("PasswordID")->AsInteger(), Account);
  }
  // The main window's whole tree selected, on Home.
  static void SelectEverythingOnHome() {
    LocateGroup(GroupID("Home"));
    // This is the opposite of what ExpectAt wants: its count of 1 holds only if going to the
    // account drops this selection.
    for (auto* n = frmMain->Treekx->GetFirstNode(); n; n = n->GetNext()) n->SetSelected(true);
    Application->ProcessMessages();
  }
};

// The texts stand in the order of TFindField with ffAll first, because f indexes both. They are
// compared character by character, including the uneven blanks in the ffAll condition.
TEST_F(FindTest, TheConditionOfEachSearchField) {
  const char* const expected[ffCount] = {
      "WHERE (((Passwords.ID) Like :paramkeyword )) OR (((Passwords.Password) Like  :paramkeyword "
      ")) OR (((Passwords.URL) Like :paramkeyword )) OR (((Passwords.ID2) Like :paramkeyword )) OR "
      "(((Passwords.Notes) Like :paramkeyword )) OR (((Passwords.email) Like :paramkeyword )) OR "
      "(((Passwords.URL2) Like :paramkeyword )) OR (((Groups.Name) Like :paramkeyword )) "
      "OR(((Passwords.Description) Like :paramkeyword ))",
      "WHERE (Groups.Name Like :paramkeyword )",
      "WHERE (Passwords.Description Like :paramkeyword )",
      "WHERE (Passwords.Password Like :paramkeyword )",
      "WHERE (Passwords.ID Like :paramkeyword )",
      "WHERE (Passwords.ID2 Like :paramkeyword )",
      "WHERE (Passwords.email Like :paramkeyword )",
      "WHERE (Passwords.URL Like :paramkeyword )",
      "WHERE (Passwords.URL2 Like :paramkeyword )",
      "WHERE (Passwords.Notes Like :paramkeyword )"};
  for (int f = 0; f < ffCount; ++f) EXPECT_EQ(FindCondition(TFindField(f)), expected[f]) << f;
}

// The closing "Order by Name,Description" is what the row orders expected from Shown in the other
// tests rest on.
TEST_F(FindTest, TheWholeStatementHasTwoBlanksBeforeFrom) {
  const std::string select =
      "SELECT Groups.GroupID, Passwords.PasswordID,Groups.Name, Passwords.Description, "
      "Passwords.ID, Passwords.Password, Passwords.URL  FROM Groups INNER JOIN Passwords ON "
      "Groups.GroupID = Passwords.GroupID ";
  EXPECT_EQ(FindStatement(ffGroupName),
            select + "WHERE (Groups.Name Like :paramkeyword ) Order by Name,Description");
  EXPECT_EQ(FindStatement(ffAll),
            select +
                "WHERE (((Passwords.ID) Like :paramkeyword )) OR (((Passwords.Password) Like  "
                ":paramkeyword )) OR (((Passwords.URL) Like :paramkeyword )) OR "
                "(((Passwords.ID2) Like :paramkeyword )) OR (((Passwords.Notes) Like "
                ":paramkeyword )) OR (((Passwords.email) Like :paramkeyword )) OR "
                "(((Passwords.URL2) Like :paramkeyword )) OR (((Groups.Name) Like :paramkeyword "
                ")) OR(((Passwords.Description) Like :paramkeyword )) Order by Name,Description");
}

// One account with a word of its own in every field: each field's search
// finds it by that field's word and by no other field's, and "All" by each.
TEST_F(FindTest, EachFieldIsSearchedForItsOwnWord) {
  OpenFixture();
  const int group = AddGroup("qgroup");
  Exec(
      "insert into Passwords (GroupID, Description, Password, ID, ID2, email, URL, URL2, Notes) "
      "values (" +
      std::to_string(group) +
      ", 'qdesc', 'qpass', 'qlogin', 'qsecond', 'qmail', 'qwebone', 'qwebtwo', 'a qnote here')");
  // Indexed by TFindField; ffAll has no word of its own, hence the null that the loop from
  // ffGroupName never reaches. Most words are only part of the stored text and two are in
  // capitals, so partial matches and ignored case are covered too. No word may occur in another
  // field or in a fixture account.
  const char* const words[ffCount] = {nullptr,  "GROUP", "desc",   "qpass",  "LOGIN",
                                      "second", "qmail", "webone", "webtwo", "note"};
  TfrmFind* box = ShowBox();
  for (int field = ffGroupName; field < ffCount; ++field) {
    for (int searched = ffAll; searched < ffCount; ++searched) {
      Search(box, TFindField(searched), words[field]);
      // Nine words are each searched in ten fields. "desc", for example, gives the row under
      // ffDescription and ffAll and an empty list under the other eight.
      const bool found = searched == field || searched == ffAll;
      EXPECT_EQ(Shown(box),
                found ? std::vector<std::string>{"qgroup / qdesc"} : std::vector<std::string>{})
          << words[field] << " searched in " << searched;
    }
  }
  box->Close();
}

// The engine's pattern characters in the search text are looked for as
// they are typed, in the dialog and in the quick find: each text below is
// held by one account only.
TEST_F(FindTest, PatternCharactersAreSearchedForLiterally) {
  OpenShown();
  const int group = AddGroup("Signs");
  for (const char* description : {"x[b]y", "a*b", "q?r", "n#1", "[!x]"})
    AddAccount(group, description);
  // If * still worked as a wildcard, typing it would list every account instead of "a*b" alone.
  // "[b" checks a bracket that is never closed.
  const struct {
    const char* typed;
    const char* found;
  } cases[] = {
      {"[b]", "x[b]y"}, {"*", "a*b"},   {"?", "q?r"},  {"#", "n#1"},
      {"[b", "x[b]y"},  {"a*b", "a*b"}, {"#1", "n#1"}, {"[!x]", "[!x]"},
  };
  TfrmFind* box = ShowBox();
  for (const auto& c : cases) {
    Search(box, ffAll, c.typed);
    EXPECT_EQ(Shown(box), (std::vector<std::string>{std::string("Signs / ") + c.found})) << c.typed;
  }
  box->Close();
  Application->ProcessMessages();

  // Static, so that the lambda below can count in it without a capture.
  static int listed = 0;
  // The function is replaced for the whole program and has to be put back at the end. The loop
  // therefore uses EXPECT only: an ASSERT would return early and leave the counting stub in place.
  TShowFindResultsFunction saved = ShowFindResultsFunction();
  ShowFindResultsFunction() = [] { ++listed; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    listed = 0;
    frmMain->txtFind->SetText(c.typed);
    frmMain->cmdQuickFindClick(nullptr);
    EXPECT_EQ(DM->qryFind->RecordCount(), 1);
    // With a single hit the quick find does not call up the result list.
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(DM->qryFind->FieldByName("PasswordID")->AsInteger(), AccountID(c.found));
  }
  ShowFindResultsFunction() = saved;
  // Each of [ * ? # gets brackets of its own, while ] stays as it is. So [ becomes [[], * becomes
  // [*], and the whole is wrapped in a * at either end to match anywhere in a field.
  EXPECT_EQ(FindKeywordPattern("a[*?#]b"), "*a[[][*][?][#]]b*");
}

TEST_F(FindTest, GroupNameListsEveryAccountOfEveryMatchingGroupByGroupThenDescription) {
  OpenFixture();
  // Zed is added before Bee, so finding Bee first shows the sorting and not the order of
  // insertion.
  const int alpha = AddGroup("Alpha");
  AddAccount(alpha, "Zed");
  AddAccount(alpha, "Bee");
  TfrmFind* box = ShowBox();
  Search(box, ffGroupName, "a");
  // Home and Work hold no "a"; Mail of Home does, but not in its group's name.
  EXPECT_EQ(Shown(box), (std::vector<std::string>{"Alpha / Bee", "Alpha / Zed", "Bank / Card",
                                                  "Bank / Online banking"}));
  EXPECT_EQ(Status(box->SB), " 4 accounts found");
  EXPECT_EQ(DM->qryFind->ParamByName("paramkeyword")->AsString(), "*a*");
  // The focus may sit on a child window of the grid, so either counts.
  EXPECT_TRUE(box->GridFind->Focused() || IsChild(box->GridFind->Handle(), GetFocus()));
  // The first row is the one Enter goes to.
  EXPECT_EQ(box->tvFind->DataController()->GetFocusedRowIndex(), 0);
  box->Close();
}

// The focused first row of a new search is drawn in the selection colour.
// Not yet passing: after the query opened, the view focuses row 0 without
// selecting it (the data controller's single-row selection stays off until
// the focus moves), so no row shows as chosen until the user moves.
TEST_F(FindTest, DISABLED_TheFirstFoundRowIsDrawnSelected) {
  OpenFixture();
  TfrmFind* box = ShowBox();
  Search(box, ffGroupName, "a");
  ASSERT_EQ(box->tvFind->DataController()->GetFocusedRowIndex(), 0);
  // The surface has the grid's own size and the grid is painted at 0, 0, so row rectangles can be
  // used as pixel positions without conversion.
  DibSurface s(box->GridFind->Width(), box->GridFind->Height());
  box->GridFind->PaintTo(s.DC(), 0, 0);
  const COLORREF highlight = COLORREF(ColorToRGB(clHighlight));
  auto highlighted = [&](int Row) {
    const TRect r = RowBounds(box->tvFind, Row);
    int n = 0;
    for (int x = r.Left; x < r.Right; ++x)
      for (int y = r.Top; y < r.Bottom; ++y) n += s.At(x, y) == highlight;
    return n;
  };
  EXPECT_GT(highlighted(0), 0);
  EXPECT_EQ(highlighted(1), 0);
  box->Close();
}

TEST_F(FindTest, TheCountTextsAndWhatNoMatchAndBlanksDo) {
  OpenFixture();
  TfrmFind* box = ShowBox();
  // The blanks around " Card " do not stop the match, yet they stay in the edit. Text of blanks
  // alone runs no query and is emptied. That case comes last, after "nowhere" has left the query
  // open, so it also shows that the query gets closed.
  struct Case {
    TFindField where;
    const char* text;
    const char* status;
    bool queryOpen;
    const char* textAfter;
  } cases[] = {
      {ffAll, "example", " 3 accounts found", true, "example"},
      {ffDescription, " Card ", " 1 account found", true, " Card "},
      {ffAll, "nowhere", " 0 accounts found", true, "nowhere"},
      {ffAll, "   ", " 0 accounts found", false, ""},
  };
  for (const Case& c : cases) {
    // Forgets the requests of the case before, so the beep count below belongs to this search
    // alone.
    ui_.Clear();
    Search(box, c.where, c.text);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Status(box->SB), c.status);
    EXPECT_EQ(DM->qryFind->Active(), c.queryOpen);
    EXPECT_EQ(box->txtFind->Text(), c.textAfter);
    const bool none = std::string(c.status) == " 0 accounts found";
    // The beep is for a search that ran and found nothing; blanks alone stay silent.
    EXPECT_EQ(ui_.RequestsOf(TScriptedUIService::ukBeep).size(), none && c.queryOpen ? 1u : 0u);
    if (none) {
      EXPECT_EQ(Screen->ActiveControl(), box->txtFind);
      // The whole text is selected, ready to be typed over: 7 characters for "nowhere", 0 after
      // blanks.
      EXPECT_EQ(box->txtFind->SelLength(), int(std::string(c.textAfter).size()));
    }
  }
  box->Close();
}

TEST_F(FindTest, EnterInTheSearchTextSearches) {
  OpenFixture();
  TfrmFind* box = ShowBox();
  box->cboWhere->SetItemIndex(ffDescription);
  box->txtFind->SetText("mail");
  box->txtFind->SetFocus();
  // A real Enter arrives as a key message and a character message. Both are sent, because the
  // second is the one that could end up in the text.
  SendMessageA(box->txtFind->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  SendMessageA(box->txtFind->Handle(), WM_CHAR, '\r', 0);
  Application->ProcessMessages();
  EXPECT_EQ(Shown(box), std::vector<std::string>{"Home / Mail"});
  EXPECT_EQ(box->txtFind->Text(), "mail") << "the Enter went into no text";
  box->Close();
}

// OK, a double click on a row and Enter in the grid each take the main
// window to the row's account, ask for the grid's focus and close the box.
TEST_F(FindTest, GoToAccountByOKDoubleClickAndEnter) {
  OpenShown();
  const int banking = AccountID("Online banking");
  enum How { ok, doubleClick, enter };
  for (How how : {ok, doubleClick, enter}) {
    SCOPED_TRACE(how);
    // Every pass starts away from Bank again; otherwise the second and third would already be at
    // the expected account.
    SelectEverythingOnHome();
    TfrmFind* box = ShowBox();
    Search(box, ffGroupName, "ban");
    ASSERT_EQ(Shown(box), (std::vector<std::string>{"Bank / Card", "Bank / Online banking"}));
    const TRect row = RowBounds(box->tvFind, 1);
    HWND site = box->tvFind->GetSite()->Handle();
    // Twenty pixels in from the left edge and halfway down, a point inside the second row, "Bank /
    // Online banking".
    const LPARAM at = MAKELPARAM(row.Left + 20, (row.Top + row.Bottom) / 2);
    box->tvFind->GetSite()->SetFocus();
    switch (how) {
      case ok:
        // A search leaves the first row focused, so moving to row 1 shows that OK takes the
        // focused row and not simply the first.
        box->tvFind->DataController()->ChangeFocusedRowIndex(1);
        box->cmdOK->Click();
        break;
      case doubleClick:
        // The same four messages Windows delivers for a double click, the first press being an
        // ordinary one.
        SendMessageA(site, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(site, WM_LBUTTONUP, 0, at);
        SendMessageA(site, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageA(site, WM_LBUTTONUP, 0, at);
        break;
      case enter:
        // The single click brings the focus to the second row; Enter then acts on it.
        SendMessageA(site, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(site, WM_LBUTTONUP, 0, at);
        SendMessageA(site, WM_KEYDOWN, VK_RETURN, 0);
        break;
    }
    // The set-focus timer's marker, before the timer spends it.
    EXPECT_EQ(frmMain->TimerSetFocus->Tag(), kSetFocusAccountsGrid);
    EXPECT_TRUE(frmMain->TimerSetFocus->Enabled());
    // Only now are messages pumped. Doing so earlier could let the timer run and use up the Tag
    // checked above.
    EXPECT_TRUE(
        PumpUntil([] { return !frmMain->TimerSetFocus->Enabled() && !IsOpen<TfrmFind>(); }));
    EXPECT_FALSE(IsOpen<TfrmFind>());
    ExpectAt("Bank", banking);
    EXPECT_TRUE(frmMain->GridkxAll->Focused() || IsChild(frmMain->GridkxAll->Handle(), GetFocus()));
  }
}

TEST_F(FindTest, OKWithAnEmptyListDoesNothing) {
  OpenShown();
  LocateGroup(GroupID("Home"));
  LoadGroupPasswords();
  const int account = DM->qryPasswords->FieldByName("PasswordID")->AsInteger();
  TfrmFind* box = ShowBox();
  for (const char* text : {"", "nowhere"}) {
    // The first pass runs no search and tests the list as the box opens; the second tests a query
    // that is open but has no rows.
    if (*text) Search(box, ffAll, text);
    box->cmdOK->Click();
    Application->ProcessMessages();
    // An ASSERT, because the next pass and the final Close still use box.
    ASSERT_TRUE(IsOpen<TfrmFind>()) << text;
    EXPECT_FALSE(frmMain->TimerSetFocus->Enabled()) << text;
    EXPECT_EQ(DM->qryGroupsName->AsString(), "Home");
    EXPECT_EQ(DM->qryPasswords->FieldByName("PasswordID")->AsInteger(), account);
  }
  box->Close();
}

// The password goes on the clipboard only when asked for; an account
// without one leaves an empty text; the clearing timer starts with it.
TEST_F(FindTest, CopyPasswordToClipboard) {
  OpenShown();
  AddAccount(GroupID("Home"), "Nopass");
  // A minute is long enough that the timer does not fire and switch itself off or clear the
  // clipboard before the checks.
  frmMain->TimerClipboard->SetInterval(60000);
  struct Case {
    const char* account;
    bool copy;
    const char* clipboard;
  } cases[] = {{"Card", true, "c4rd!"}, {"Nopass", true, ""}, {"Card", false, "before"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account) + (c.copy ? " copied" : " not copied"));
    Clipboard()->SetAsText("before");
    // Switched off for each case, so Enabled below tells whether this case started it.
    frmMain->TimerClipboard->SetEnabled(false);
    TfrmFind* box = ShowBox();
    Search(box, ffDescription, c.account);
    ASSERT_EQ(DM->qryFind->RecordCount(), 1);
    box->chkCopy->SetChecked(c.copy);
    box->cmdOK->Click();
    Application->ProcessMessages();
    EXPECT_EQ(Clipboard()->AsText(), c.clipboard);
    EXPECT_EQ(frmMain->TimerClipboard->Enabled(), c.copy);
    EXPECT_EQ(DM->qryPasswords->FieldByName("PasswordID")->AsInteger(), AccountID(c.account));
  }
  frmMain->TimerClipboard->SetEnabled(false);
}

TEST_F(FindTest, TheFieldAndTheCopyChoiceAreRememberedOnClose) {
  OpenFixture();
  // Ten fields make 9 the last valid index, so 42 is read as 0, like a missing one. Each whereSet
  // differs from its whereRead, so the value found afterwards must have been written on closing.
  struct Case {
    const char* ini;
    int whereRead;
    bool copyRead;
    int whereSet;
    bool copySet;
  } cases[] = {
      {"", 0, false, 5, true},
      {"[SearchOptions]\r\nindex=9\r\ncopy=1\r\n", 9, true, 0, false},
      {"[SearchOptions]\r\nindex=42\r\n", 0, false, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    PutIni(c.ini);
    // A search of the quick find is still open.
    DM->qryFind->SQL()->SetText(FindStatement(ffAll));
    DM->qryFind->ParamByName("paramkeyword")->SetAsString("*e*");
    DM->qryFind->Open();
    TfrmFind* box = ShowBox();
    EXPECT_EQ(box->cboWhere->ItemIndex(), c.whereRead);
    EXPECT_EQ(box->chkCopy->Checked(), c.copyRead);
    EXPECT_FALSE(DM->qryFind->Active()) << "the list starts empty";
    EXPECT_EQ(Shown(box), std::vector<std::string>{});
    box->cboWhere->SetItemIndex(c.whereSet);
    box->chkCopy->SetChecked(c.copySet);
    SendMessageA(box->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Application->ProcessMessages();
    EXPECT_FALSE(IsOpen<TfrmFind>());
    // Checked in the file itself first, then through the program's own readers, so that writer and
    // reader cannot agree on a wrong key unnoticed.
    EXPECT_EQ(IniValue("SearchOptions", "index"), std::to_string(c.whereSet));
    EXPECT_EQ(IniValue("SearchOptions", "copy"), c.copySet ? "1" : "0");
    EXPECT_EQ(ReadSearchIndex(), c.whereSet);
    EXPECT_EQ(ReadSearchCopy(), c.copySet);
  }
}

TEST_F(FindTest, TheFindCommandNeedsADatabase) {
  // Without a database comes first, since the loop opens the fixture and never closes it again.
  for (bool connected : {false, true}) {
    SCOPED_TRACE(connected);
    if (connected) OpenShown();
    for (TObject* sender :
         {static_cast<TObject*>(frmMain->mnuEditFind), static_cast<TObject*>(frmMain->TBFind)}) {
      AnsiString caption = "<none>";
      TModalScript script([&] {
        for (int i = 0; i < Screen->CustomFormCount(); ++i)
          if (auto* box = dynamic_cast<TfrmFind*>(Screen->CustomForms(i))) {
            if (!box->Visible()) return false;
            caption = box->Caption();
            box->cmdCancel->Click();
            return true;
          }
        return false;
      });
      if (sender == frmMain->TBFind)
        frmMain->TBFind->Click();
      else
        frmMain->mnuEditFind->Click();
      // A closed dialog goes once its release message is handled.
      EXPECT_TRUE(PumpUntil([] { return !IsOpen<TfrmFind>(); }));
      EXPECT_EQ(caption, connected ? "Find" : "<none>");
    }
  }
}

// ---------------------------------------------------------------------------
// The quick find's result list

TEST_F(FindTest, TheResultListCountsTheOpenQueryAndGoesToTheChosenAccount) {
  OpenShown();
  SelectEverythingOnHome();
  PutIni("[SearchOptions]\r\ncopy=1\r\n");
  TQuery* found = DM->qryFind;
  // The result list does no searching of its own; it shows DM->qryFind as it finds it. The test
  // does the quick find's part by opening the query before the box is created.
  found->SQL()->SetText(FindStatement(ffAll));
  found->ParamByName("paramkeyword")->SetAsString("*example*");
  found->Open();
  Clipboard()->SetAsText("before");
  TfrmFindResults* box = Create<TfrmFindResults>(Application);
  box->Show();
  Application->ProcessMessages();
  EXPECT_EQ(box->Caption(), "Find");
  EXPECT_EQ(Status(box->SB), " 3 accounts found");
  EXPECT_TRUE(box->chkCopy->Checked());
  ASSERT_EQ(Shown(box),
            (std::vector<std::string>{"Bank / Online banking", "Home / Mail", "Work / Intranet"}));
  // The ini file had the choice on. Turning it off here must both keep the password off the
  // clipboard and be stored as 0.
  box->chkCopy->SetChecked(false);
  const TRect row = RowBounds(box->tvFind, 2);
  HWND site = box->tvFind->GetSite()->Handle();
  const LPARAM at = MAKELPARAM(row.Left + 20, (row.Top + row.Bottom) / 2);
  SendMessageA(site, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(site, WM_LBUTTONUP, 0, at);
  SendMessageA(site, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageA(site, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(frmMain->TimerSetFocus->Tag(), kSetFocusAccountsGrid);
  EXPECT_TRUE(
      PumpUntil([] { return !frmMain->TimerSetFocus->Enabled() && !IsOpen<TfrmFindResults>(); }));
  EXPECT_FALSE(IsOpen<TfrmFindResults>());
  ExpectAt("Work", AccountID("Intranet"));
  EXPECT_EQ(Clipboard()->AsText(), "before");
  EXPECT_EQ(IniValue("SearchOptions", "copy"), "0");
}

TEST_F(FindTest, TheResultListCopiesThePasswordAndCancelGoesNowhere) {
  OpenShown();
  LocateGroup(GroupID("Home"));
  LoadGroupPasswords();
  const int mail = AccountID("Mail");
  // Gives the cancel pass a known account to stay on.
  DM->qryPasswords->Locate("PasswordID", mail, TLocateOptions());
  TQuery* found = DM->qryFind;
  found->SQL()->SetText(FindStatement(ffGroupName));
  found->ParamByName("paramkeyword")->SetAsString("*Bank*");
  found->Open();
  // Cancel goes first because OK moves the main window to Bank. The second pass again counts 2
  // accounts without reopening the query, so cancelling must leave it open.
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel);
    Clipboard()->SetAsText("before");
    TfrmFindResults* box = Create<TfrmFindResults>(Application);
    box->Show();
    Application->ProcessMessages();
    EXPECT_EQ(Status(box->SB), " 2 accounts found");
    // Ticked in both passes, so the unchanged clipboard after Cancel is due to the button and not
    // to the choice.
    box->chkCopy->SetChecked(true);
    box->tvFind->DataController()->ChangeFocusedRowIndex(0);
    (cancel ? box->cmdCancel : box->cmdOK)->Click();
    Application->ProcessMessages();
    EXPECT_FALSE(IsOpen<TfrmFindResults>());
    EXPECT_EQ(Clipboard()->AsText(), cancel ? "before" : "c4rd!");
    if (cancel) {
      EXPECT_EQ(DM->qryGroupsName->AsString(), "Home");
      EXPECT_EQ(DM->qryPasswords->FieldByName("PasswordID")->AsInteger(), mail);
      EXPECT_FALSE(frmMain->TimerSetFocus->Enabled());
    } else {
      ExpectAt("Bank", AccountID("Card"));
    }
  }
}

}  // namespace
