// keyloom.exe on a database whose groups nest 100,000 deep: the log-in loads
// and shows the group tree and opens on the deepest group, the last one used;
// the export wizard and the report dialog build their group trees, and File,
// Exit ends the program normally. And Import Database brings such a chain in
// from another database whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_map>

#include "AppDriver.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabasePath.h"
#include "FixtureDatabase.h"
#include "ImportSources.h"
#include "ScratchFolder.h"
#include "StoreHelpers.h"

// Shared with the group cases (EndToEndGroups_test.cpp).
namespace groups_e2e {
std::string IniValue(const std::string& Ini, const char* Section, const char* Key);
void WithDatabase(const std::string& Path, const std::function<void(TDM*)>& Work);
void RememberPassword(const std::string& File, const char* Password);
int Number(const std::string& Sql);
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

// Shared with the import cases (EndToEndImport_test.cpp).
namespace import_e2e {
HWND StartWithASource(TAppDriver& App, const std::string& Source, const std::function<void()>& Fill,
                      DWORD Patience);
HWND OpenTheImportDialog(TAppDriver& App, HWND Main, const std::string& Source,
                         const std::string& Name);
}  // namespace import_e2e

namespace deep_groups_e2e {

constexpr int kDepth = 100000;
// Time enough for a busy machine to load, build and free the deep trees.
constexpr DWORD kPatience = 240000;

// A chain of kDepth groups "Level 1", "Level 2" ... under Parent, each the
// only child of the one before, with the account "Deepest" in the last one;
// written in one transaction of the database open on this program's alias.
// Answers the last group's GroupID.
int AddChain(int Parent) {
  TDatabase* db = Session()->FindDatabase(DatabaseAlias());
  if (!db) {
    ADD_FAILURE() << "no open database";
    return 0;
  }
  TOwned<TQuery> insert = CreateOwned<TQuery>(Application);
  insert->SetDatabaseName(DatabaseAlias());
  insert->SQL()->SetText("insert into Groups (Name, Parent) values (:n, :p)");
  TOwned<TQuery> last = CreateOwned<TQuery>(Application);
  last->SetDatabaseName(DatabaseAlias());
  last->SQL()->SetText("select max(GroupID) from Groups");
  db->StartTransaction();
  for (int level = 1; level <= kDepth; ++level) {
    insert->ParamByName("n")->SetAsString(("Level " + std::to_string(level)).c_str());
    insert->ParamByName("p")->SetAsInteger(Parent);
    insert->ExecSQL();
    last->Open();
    Parent = last->Fields()->Fields(0)->AsInteger();
    last->Close();
  }
  TOwned<TQuery> account = CreateOwned<TQuery>(Application);
  account->SetDatabaseName(DatabaseAlias());
  account->SQL()->SetText(
      "insert into Passwords (GroupID, Description, Password) values (:g, 'Deepest', 'p')");
  account->ParamByName("g")->SetAsInteger(Parent);
  account->ExecSQL();
  db->Commit();
  return Parent;
}

// The fixture with the chain under Home; the program logs in by itself and
// goes back to the chain's last group, whose GroupID is the answer.
int StartOnADeepChain(TAppDriver& App) {
  const std::string path = App / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  int deepest = 0;
  groups_e2e::WithDatabase(path, [&](TDM*) {
    deepest = AddChain(groups_e2e::Number("select GroupID from Groups where Name = 'Home'"));
    ASSERT_EQ(groups_e2e::Number("select count(*) from Groups"), kDepth + 3);
  });
  groups_e2e::RememberPassword(App / "clborr.dll", kFixturePassword);
  App.PutSettings("[Options]\r\nautostart=1\r\nlastnode=" + std::to_string(deepest) +
                  "\r\nlastnodestate=1\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
                  "[Updates]\r\ncheckupdate=0\r\n");
  App.StartOn(path);
  return deepest;
}

void ClickOn(TAppDriver& App, HWND Control) {
  RECT r{};
  GetClientRect(Control, &r);
  App.Click(Control, r.right / 2, r.bottom / 2);
}

bool Exit(TAppDriver& App, HWND Main) {
  return groups_e2e::Menu(App, Main, 'F', 'X', [&] { return !App.Running(); });
}

TEST(EndToEndDeepGroups, ADeepChainLoadsExportsReportsAndCloses) {
  TAppDriver app;
  const int deepest = StartOnADeepChain(app);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture", kPatience);
  ASSERT_NE(main, nullptr) << "no main window (running: " << app.Running() << ")";

  // Each window is asked for once: building its tree may take a while.
  ASSERT_TRUE(app.OpenMenu(main, 'F', kPatience)) << "no File menu";
  app.Press(main, 'E');
  HWND wizard = app.WaitForForm("TfrmExportCx", "Export - Select Accounts", kPatience);
  ASSERT_NE(wizard, nullptr) << "no export wizard (running: " << app.Running() << ")";
  ClickOn(app, app.FindChild(wizard, "TButton", "Cancel"));
  ASSERT_TRUE(app.WaitForGone(wizard, kPatience));

  app.Press(main, 'R', {VK_CONTROL});
  HWND report = app.WaitForForm("TfrmReportHtml", "Report Generator", kPatience);
  ASSERT_NE(report, nullptr) << "no report dialog (running: " << app.Running() << ")";
  ClickOn(app, app.FindChild(report, "TButton", "Close"));
  ASSERT_TRUE(app.WaitForGone(report, kPatience));

  ASSERT_TRUE(Exit(app, main));
  EXPECT_EQ(app.WaitForExit(kPatience), 0);
  // The close keeps the focused group: the deepest, where the log-in went.
  EXPECT_EQ(groups_e2e::IniValue(app / "qx.ini", "Options", "lastnode"), std::to_string(deepest));
}

// Import Database from a source holding the chain at its top level: the
// database then holds the chain under the group named after the source,
// every level under the one before, and the account in the last one.
TEST(EndToEndDeepGroups, ADeepChainIsImportedWhole) {
  TAppDriver app;
  ScratchFolder elsewhere;
  const std::string source = elsewhere / "Deep.qxdb";
  HWND main = import_e2e::StartWithASource(
      app, source, [] { AddChain(0); }, kPatience);
  ASSERT_NE(main, nullptr) << "no main window (running: " << app.Running() << ")";
  HWND box = import_e2e::OpenTheImportDialog(app, main, source, "Deep");
  ASSERT_NE(box, nullptr) << "no import dialog (running: " << app.Running() << ")";
  app.Type(box, import_qxdb::kSourcePassword);
  app.Press(box, VK_RETURN);
  ASSERT_TRUE(app.WaitForGone(box, kPatience)) << "running: " << app.Running();
  ASSERT_TRUE(Exit(app, main));
  EXPECT_EQ(app.WaitForExit(kPatience), 0);

  groups_e2e::WithDatabase(app / "Fixture.qxdb", [](TDM*) {
    // Every group read once; the chain followed from its top by the parents.
    std::unordered_map<int, std::vector<std::pair<int, std::string>>> children;
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText("select GroupID, Parent, Name from Groups");
    q->Open();
    for (; !q->Eof(); q->Next())
      children[q->FieldByName("Parent")->AsInteger()].push_back(
          {q->FieldByName("GroupID")->AsInteger(), q->FieldByName("Name")->AsString().c_str()});
    q->Close();
    const int top = groups_e2e::Number("select GroupID from Groups where Name = 'Deep'");
    EXPECT_EQ(groups_e2e::Number("select Parent from Groups where Name = 'Deep'"), 0);
    int group = top, levels = 0, misplaced = 0;
    for (auto at = children.find(group); at != children.end(); at = children.find(group)) {
      ASSERT_EQ(at->second.size(), 1u) << "level " << levels;
      ++levels;
      if (at->second[0].second != "Level " + std::to_string(levels)) ++misplaced;
      group = at->second[0].first;
    }
    EXPECT_EQ(levels, kDepth);
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(groups_e2e::Number("select GroupID from Passwords where Description = 'Deepest'"),
              group);
  });
}

}  // namespace deep_groups_e2e
