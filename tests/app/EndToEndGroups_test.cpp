// keyloom.exe after an automatic log-in: the expiry warning (also without
// remembering the last group), a new group typed in, a nested group deleted
// with everything under it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDriver.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DateUtils.h"
#include "FixtureDatabase.h"
#include "Global.h"
#include "LogIn.h"
#include "Main.h"
#include "ScratchFolder.h"
#include "StoreHelpers.h"

namespace groups_e2e {

std::string IniValue(const std::string& Ini, const char* Section, const char* Key) {
  char value[MAX_PATH] = {};
  GetPrivateProfileStringA(Section, Key, "<none>", value, sizeof value, Ini.c_str());
  return value;
}

// Runs Work on the database file Path opened in this process.
void WithDatabase(const std::string& Path, const std::function<void(TDM*)>& Work) {
  AnsiString savedPath = GetDatabasePath();
  SetDatabasePath(Path.c_str());
  ScratchFolder work;
  TStoreState state;
  state.ProgramDir = (work.Path() + "\\").c_str();
  state.IniFileName = (work / "qx.ini").c_str();
  TQuietNotify notify;
  TDM* dm = Create<TFixtureDM>(nullptr, state, notify);
  OpenDatabase(*dm, kFixturePassword);
  if (dm->DB->Connected()) {
    try {
      Work(dm);
    } catch (...) {
      CloseDatabase(*dm);
      dm->Free();
      SetDatabasePath(savedPath);
      throw;
    }
    CloseDatabase(*dm);
  } else {
    ADD_FAILURE() << "the database did not open";
  }
  dm->Free();
  SetDatabasePath(savedPath);
}

int Number(const std::string& Sql) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql.c_str());
  q->Open();
  return q->Fields()->Fields(0)->AsInteger();
}

void Exec(const std::string& Sql) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql.c_str());
  q->ExecSQL();
}

// The remembered-password file for Password, as the program writes it.
void RememberPassword(const std::string& File, const char* Password) {
  Application->SetShowMainForm(false);
  TfrmMain* saved = frmMain;
  TfrmMain* form = Create<TfrmMain>(nullptr);
  AppState.RememberedPasswordFileName = File.c_str();
  StoreState.MasterPassword = Password;
  SaveRememberedPassword();
  StoreState.MasterPassword = "";
  form->Free();
  frmMain = saved;
}

// A menu of the main window by its Alt key, then the item's key once the
// menu is open; Done tells that the item did its work.
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done) {
  if (!App.OpenMenu(Main, MenuKey)) {
    ADD_FAILURE() << "the menu of Alt+" << MenuKey << " did not open";
    return false;
  }
  App.Press(Main, WORD(ItemKey));
  return TAppDriver::WaitFor(Done);
}

// Settings of a start on Home, the first group, with no expiry warning and no
// update check.
const char kOnHomeWithoutWarning[] =
    "lastnode=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n[Updates]\r\ncheckupdate=0\r\n";

// The fixture in the driver's folder with Card (in Bank, inside Work)
// expiring tomorrow and a second level "Cards" under Bank; the program logs
// in by itself with the remembered password and Settings.
void StartOnTheFixture(TAppDriver& App, const std::string& Settings) {
  const std::string path = App / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  WithDatabase(path, [](TDM*) {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText("update Passwords set ExpireDate = :e where Description = 'Card'");
    q->ParamByName("e")->SetAsDateTime(Date() + 1);
    q->ExecSQL();
    Exec("insert into Groups (Name, Parent) values ('Cards', " +
         std::to_string(Number("select GroupID from Groups where Name = 'Bank'")) + ")");
  });
  RememberPassword(App / "clborr.dll", kFixturePassword);
  App.PutSettings("[Options]\r\nautostart=1\r\n" + Settings);
  App.StartOn(path);
}

// The windows of a start on Home without the warning (null where one is
// missing): the main window, its status bar and the group tree.
struct TMainParts {
  HWND Main, Bar, Tree;
};
TMainParts StartOnHome(TAppDriver& App) {
  StartOnTheFixture(App, kOnHomeWithoutWarning);
  HWND main = App.WaitForForm("TfrmMain", " Keyloom - Fixture");
  if (!main) return {};
  return {main, App.FindChild(main, "TColoredSizeGripSB"), App.FindChild(main, "TktDBTreeList")};
}

// Keeps the program in its state for a picture taken from outside.
void HoldForThePicture(TAppDriver& App) {
  for (int i = 0; i < 600 && App.Running(); ++i) TAppDriver::Settle(100);
}

// The warning belongs to the main window: a click on the main window (the
// window manager raises it) leaves the box above it and active, and once the
// box is closed the main window has the keys.
TEST(EndToEndGroups, TheWarningStaysAboveTheMainWindowAtAClickOnIt) {
  TAppDriver app;
  StartOnTheFixture(app, "lastnode=0\r\n[Updates]\r\ncheckupdate=0\r\n");
  HWND box = app.WaitForForm("TfrmExpired", " Expiring Accounts");
  ASSERT_NE(box, nullptr) << "no expiry warning";
  HWND main = app.FindForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(GetWindow(box, GW_OWNER), main);
  TAppDriver::RaiseAsAtAClick(main);
  EXPECT_TRUE(TAppDriver::Above(box, main));
  EXPECT_FALSE(IsWindowEnabled(main));
  EXPECT_TRUE(TAppDriver::WaitForKeys(box)) << "foreground " << GetForegroundWindow();
  app.Press(box, VK_ESCAPE);
  ASSERT_TRUE(app.WaitForGone(box));
  EXPECT_TRUE(TAppDriver::WaitForKeys(main)) << "foreground " << GetForegroundWindow();
  ASSERT_TRUE(Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);
}

TEST(EndToEndGroups, TheWarningOpensAfterLogInAndGroupsAreAddedAndDeleted) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  StartOnTheFixture(app, "lastnode=0\r\n[Updates]\r\ncheckupdate=0\r\n");

  // Not remembering the last group still warns.
  HWND box = app.WaitForForm("TfrmExpired", " Expiring Accounts");
  ASSERT_NE(box, nullptr) << "no expiry warning";
  HWND main = app.FindForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr);
  HWND remind = app.FindChild(box, "TCheckBox", "Don't remind me again");
  ASSERT_NE(remind, nullptr);
  app.Click(remind, 5, 8);
  EXPECT_TRUE(
      TAppDriver::WaitFor([&] { return SendMessageA(remind, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  HWND close = app.FindChild(box, "TButton", "Close");
  ASSERT_NE(close, nullptr);
  app.Click(close, 10, 10);
  ASSERT_TRUE(app.WaitForGone(box));

  // Groups, New: the name typed into the editor.
  HWND bar = app.FindChild(main, "TColoredSizeGripSB");
  ASSERT_NE(bar, nullptr);
  HWND tree = app.FindChild(main, "TktDBTreeList");
  ASSERT_NE(tree, nullptr);
  // The name editor, a window of the tree's, has the focus.
  auto editing = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) && info.hwndFocus &&
           GetParent(info.hwndFocus) == tree;
  };
  // The new group goes under the focused one: Home, the first in the tree.
  app.Click(tree, 40, 8);
  ASSERT_TRUE(TAppDriver::WaitFor([&] {
    return TAppDriver::Text(bar).find(" Home") != std::string::npos;
  })) << TAppDriver::Text(bar);
  ASSERT_TRUE(Menu(app, main, 'G', 'N', editing)) << "no name editor";
  app.Type(main, "Travel");
  app.Press(main, VK_RETURN);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::FocusOf(main) == tree; }))
      << "the name editor stayed";

  // Work focused by keys, then Delete.
  app.Press(main, VK_HOME, {VK_CONTROL});
  ASSERT_TRUE(TAppDriver::WaitFor([&] {
    return TAppDriver::Text(bar).find(" Home") != std::string::npos;
  })) << TAppDriver::Text(bar);
  // One node a key: each move is seen on the status bar before the next.
  for (int i = 0; i < 8 && TAppDriver::Text(bar).find(" Work") == std::string::npos; ++i) {
    const std::string before = TAppDriver::Text(bar);
    app.Press(main, VK_DOWN);
    TAppDriver::WaitFor([&] { return TAppDriver::Text(bar) != before; }, 20000);
  }
  ASSERT_NE(TAppDriver::Text(bar).find(" Work"), std::string::npos) << TAppDriver::Text(bar);
  app.Press(main, VK_DELETE);
  HWND question = app.WaitForDialog("Confirm");
  ASSERT_NE(question, nullptr) << "no question";
  EXPECT_EQ(app.MessageText(question),
            "Are you sure you want to delete the group \"Work\"?\r\nAll passwords in this group, "
            "as well as sub-groups and passwords will also be deleted!");
  app.Answer(question);
  ASSERT_TRUE(TAppDriver::WaitFor([&] {
    return TAppDriver::Text(bar).find(" Work") == std::string::npos;
  })) << TAppDriver::Text(bar);

  ASSERT_TRUE(Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  EXPECT_EQ(IniValue(app / "qx.ini", "ExpireOptions", "showwarning"), "0");
  WithDatabase(path, [](TDM*) {
    EXPECT_EQ(Number("select count(*) from Groups where Name = 'Travel'"), 1);
    EXPECT_EQ(Number("select Parent from Groups where Name = 'Travel'"),
              Number("select GroupID from Groups where Name = 'Home'"));
    EXPECT_EQ(Number("select count(*) from Groups where Name in ('Work', 'Bank', 'Cards')"), 0);
    EXPECT_EQ(Number("select count(*) from Groups where Name = 'Home'"), 1);
    EXPECT_EQ(Number("select count(*) from Groups"), 2);
    EXPECT_EQ(Number("select count(*) from Passwords where Description in ('Intranet', "
                     "'Online banking', 'Card')"),
              0);
    EXPECT_EQ(Number("select count(*) from Passwords"), 2);
    EXPECT_EQ(Number("select count(*) from History where PasswordID not in (select PasswordID "
                     "from Passwords)"),
              0);
    EXPECT_GT(Number("select count(*) from History"), 0);
  });
}

// Groups, Delete by the menu after the program moved to Card's group: the
// question names Bank, Yes takes Bank with Cards and their accounts, and the
// group the user had clicked before stays.
void DeleteTheGroupInSight(TAppDriver& App, HWND Main, HWND Bar) {
  ASSERT_TRUE(TAppDriver::WaitFor([&] {
    return TAppDriver::Text(Bar).find(" Bank") != std::string::npos;
  })) << TAppDriver::Text(Bar);
  ASSERT_TRUE(App.OpenMenu(Main, 'G'));
  App.Press(Main, 'D');
  HWND question = App.WaitForDialog("Confirm");
  ASSERT_NE(question, nullptr) << "no question";
  EXPECT_EQ(App.MessageText(question),
            "Are you sure you want to delete the group \"Bank\"?\r\nAll passwords in this group, "
            "as well as sub-groups and passwords will also be deleted!");
  App.Answer(question);
  ASSERT_TRUE(TAppDriver::WaitFor([&] {
    return TAppDriver::Text(Bar).find(" Bank") == std::string::npos;
  })) << TAppDriver::Text(Bar);
  ASSERT_TRUE(Menu(App, Main, 'F', 'X', [&] { return !App.Running(); }));
  EXPECT_EQ(App.WaitForExit(), 0);
  WithDatabase(App / "Fixture.qxdb", [](TDM*) {
    EXPECT_EQ(Number("select count(*) from Groups where Name in ('Bank', 'Cards')"), 0);
    EXPECT_EQ(Number("select count(*) from Groups where Name in ('Home', 'Work')"), 2);
    EXPECT_EQ(Number("select count(*) from Passwords where Description in ('Online banking', "
                     "'Card')"),
              0);
    EXPECT_EQ(Number("select count(*) from Passwords where Description in ('Mail', 'Router', "
                     "'Intranet')"),
              3);
  });
}

// The grid of the expiry list: the one below the group tree.
HWND ExpiryListSite(TAppDriver& App, HWND Tree) {
  RECT tree{};
  GetWindowRect(Tree, &tree);
  for (HWND grid = nullptr; (grid = FindWindowExA(GetParent(Tree), grid, "TkxGrid", nullptr));) {
    RECT r{};
    GetWindowRect(grid, &r);
    if (r.top >= tree.bottom) return App.FindChild(grid, "TkxGridSite");
  }
  return nullptr;
}

TEST(EndToEndGroups, DeleteAfterTheExpiryListTakesTheGroupItNames) {
  TAppDriver app;
  const auto [main, bar, tree] = StartOnHome(app);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(tree, nullptr);
  HWND expiry = ExpiryListSite(app, tree);
  ASSERT_NE(expiry, nullptr);
  // Home, the first group, clicked.
  app.Click(tree, 40, 8);
  ASSERT_TRUE(TAppDriver::WaitFor([&] {
    return TAppDriver::Text(bar).find(" Home") != std::string::npos;
  })) << TAppDriver::Text(bar);
  // Card, the list's one row, double-clicked.
  app.DoubleClick(expiry, 40, 30);
  DeleteTheGroupInSight(app, main, bar);
}

TEST(EndToEndGroups, DeleteAfterGoToAccountTakesTheGroupItNames) {
  TAppDriver app;
  // The log-in goes back to Home, then warns of Card.
  StartOnTheFixture(app, "lastnode=1\r\nlastnodestate=1\r\n[Updates]\r\ncheckupdate=0\r\n");
  HWND box = app.WaitForForm("TfrmExpired", " Expiring Accounts");
  ASSERT_NE(box, nullptr) << "no expiry warning";
  HWND main = app.FindForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr);
  HWND bar = app.FindChild(main, "TColoredSizeGripSB");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(TAppDriver::Text(bar).find(" Home"), std::string::npos) << TAppDriver::Text(bar);
  HWND go = app.FindChild(box, "TButton", "Go to Account");
  ASSERT_NE(go, nullptr);
  app.Click(go, 10, 10);
  ASSERT_TRUE(app.WaitForGone(box));
  DeleteTheGroupInSight(app, main, bar);
}

// Within a while the status bar names Group as the one shown.
bool BarShows(HWND Bar, const char* Group) {
  return TAppDriver::WaitFor(
      [&] { return TAppDriver::Text(Bar).find(std::string(" ") + Group) != std::string::npos; },
      5000);
}

// A click only chooses a group: the letters typed next search the tree, the
// Delete key asks about the group clicked, and Groups, Delete after a click
// asks about that group and takes it alone. No name changes on the way.
TEST(EndToEndGroups, AClickChoosesAGroupAndNeverStartsARename) {
  TAppDriver app;
  const auto [main, bar, tree] = StartOnHome(app);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(tree, nullptr);
  auto shows = [bar = bar](const char* Group) { return BarShows(bar, Group); };
  // The top-level groups in name order: Home on the first row, Work on the second.
  const int homeY = 8, workY = 26;
  app.Click(tree, 40, workY);
  ASSERT_TRUE(shows("Work")) << TAppDriver::Text(bar);
  app.Type(tree, "ho");
  EXPECT_TRUE(shows("Home")) << "the typing did not search: " << TAppDriver::Text(bar);
  app.Click(tree, 40, workY);
  ASSERT_TRUE(shows("Work")) << TAppDriver::Text(bar);
  app.Press(tree, VK_DELETE);
  HWND question = app.WaitForDialog("Confirm", 5000);
  ASSERT_NE(question, nullptr) << "Delete asked nothing";
  EXPECT_NE(app.MessageText(question).find("\"Work\""), std::string::npos)
      << app.MessageText(question);
  app.Answer(question, VK_ESCAPE);
  ASSERT_TRUE(app.WaitForGone(question));
  app.Click(tree, 40, homeY);
  ASSERT_TRUE(shows("Home")) << TAppDriver::Text(bar);
  ASSERT_TRUE(app.OpenMenu(main, 'G'));
  app.Press(main, 'D');
  question = app.WaitForDialog("Confirm", 5000);
  ASSERT_NE(question, nullptr) << "Groups, Delete asked nothing";
  EXPECT_NE(app.MessageText(question).find("\"Home\""), std::string::npos)
      << app.MessageText(question);
  app.Answer(question);
  ASSERT_TRUE(TAppDriver::WaitFor([&] {
    return TAppDriver::Text(bar).find(" Home") == std::string::npos;
  })) << TAppDriver::Text(bar);
  ASSERT_TRUE(Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);
  WithDatabase(app / "Fixture.qxdb", [](TDM*) {
    EXPECT_EQ(Number("select count(*) from Groups"), 3);
    EXPECT_EQ(Number("select count(*) from Groups where Name in ('Work', 'Bank', 'Cards')"), 3);
  });
}

// A second click on the focused group leaves the editor waiting for the
// double-click time; letters typed at once search the tree and move the
// focus, so the wait ends with them: no editor opens on the group found, the
// letters typed after the wait go on searching, and no group is renamed.
TEST(EndToEndGroups, LettersTypedRightAfterAClickOnTheFocusedGroupRenameNothing) {
  TAppDriver app;
  const auto [main, bar, tree] = StartOnHome(app);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(tree, nullptr);
  auto shows = [bar = bar](const char* Group) { return BarShows(bar, Group); };
  const int workY = 26;
  app.Click(tree, 40, workY);
  ASSERT_TRUE(shows("Work")) << TAppDriver::Text(bar);
  // Apart by more than the double-click time: a click on the focused group.
  TAppDriver::Settle(GetDoubleClickTime() + 300);
  app.Click(tree, 40, workY);
  app.PressAtOnce(tree, {'H', 'O'});
  EXPECT_TRUE(shows("Home")) << "the typing did not search: " << TAppDriver::Text(bar);
  TAppDriver::Settle(GetDoubleClickTime() + 500);
  // No editor over the tree: its window would be a visible child of the tree.
  auto editorShown = [&] {
    for (HWND child = GetWindow(tree, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (IsWindowVisible(child)) return true;
    return false;
  };
  EXPECT_FALSE(editorShown()) << "an editor opened after the wait";
  app.PressAtOnce(tree, {'M', 'E'});
  EXPECT_TRUE(shows("Home")) << TAppDriver::Text(bar);
  // A click on the accounts ends any edit with its text posted.
  app.Click(app.FindChild(main, "TkxGridSite"), 60, 30);
  TAppDriver::Settle(300);
  ASSERT_TRUE(Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);
  WithDatabase(app / "Fixture.qxdb", [](TDM*) {
    EXPECT_EQ(Number("select count(*) from Groups"), 4);
    EXPECT_EQ(Number("select count(*) from Groups where Name in ('Home', 'Work', 'Bank', 'Cards')"),
              4);
  });
}

// On an X display (x-display.sh), with the display's own mouse: a second
// click on the focused group starts the editor's wait; a turn of the wheel
// either way, or the press moved past the drag threshold before its release,
// ends it as a key does. No editor opens, and the letters typed after the
// wait rename nothing.
TEST(XDisplayEndToEndGroups, AWheelOrADragAfterAClickOnTheFocusedGroupRenamesNothing) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const struct {
    const char* what;
    const char* after;  // the display's input after the click; none: the press moved
  } cases[] = {{"the wheel down", "click 5"},
               {"the wheel up", "click 4"},
               {"the press moved along its row", nullptr}};
  // The display's events reach the program as a busy machine lets them: a
  // wheel a few hundred milliseconds late would come after the wait ended
  // (and then rightly after an editor opened). A double-click time of two
  // seconds, for this program's prefix and the program started in it, keeps
  // the input within the wait however busy the machine is.
  struct TDoubleClickTime {
    const UINT kept = GetDoubleClickTime();
    explicit TDoubleClickTime(UINT Ms) { Set(Ms); }
    ~TDoubleClickTime() { Set(kept); }
    static void Set(UINT Ms) {
      SystemParametersInfoA(SPI_SETDOUBLECLICKTIME, Ms, nullptr,
                            SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    }
  } doubleClickTime(2000);
  ASSERT_EQ(GetDoubleClickTime(), 2000u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TAppDriver app;
    const auto [main, bar, tree] = StartOnHome(app);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(tree, nullptr);
    RECT place{};
    GetWindowRect(tree, &place);
    // Work, the second top-level group.
    const int x = place.left + 40, y = place.top + 26;
    const std::string at = "mousemove " + std::to_string(x) + " " + std::to_string(y);
    ASSERT_TRUE(TAppDriver::InputOnTheDisplay(at + " click 1")) << "xdotool did not run";
    ASSERT_TRUE(BarShows(bar, "Work")) << TAppDriver::Text(bar);
    // Apart by more than the double-click time: a click on the focused group.
    TAppDriver::Settle(GetDoubleClickTime() + 300);
    if (c.after)
      TAppDriver::InputOnTheDisplay(at + " click 1 " + c.after);
    else
      TAppDriver::InputOnTheDisplay(at + " mousedown 1 mousemove " + std::to_string(x + 30) + " " +
                                    std::to_string(y) + " mouseup 1");
    TAppDriver::Settle(GetDoubleClickTime() + 500);
    bool editor = false;
    for (HWND child = GetWindow(tree, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      editor = editor || IsWindowVisible(child);
    EXPECT_FALSE(editor) << "an editor opened after the wait";
    TAppDriver::TypeOnTheDisplay("z z");
    // A click on the accounts ends any edit with its text posted.
    app.Click(app.FindChild(main, "TkxGridSite"), 60, 30);
    TAppDriver::Settle(300);
    ASSERT_TRUE(Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
    EXPECT_EQ(app.WaitForExit(), 0);
    WithDatabase(app / "Fixture.qxdb", [](TDM*) {
      EXPECT_EQ(
          Number("select count(*) from Groups where Name in ('Home', 'Work', 'Bank', 'Cards')"), 4);
    });
  }
}

// The pictures: the expiry warning over the main window with its nested
// groups, and the accounts of the remembered group in the accounts grid.
TEST(EndToEndGroups, DISABLED_PictureOfTheWarning) {
  TAppDriver app;
  StartOnTheFixture(app, "lastnode=3\r\nlastnodestate=1\r\n[Updates]\r\ncheckupdate=0\r\n");
  ASSERT_NE(app.WaitForForm("TfrmExpired", " Expiring Accounts"), nullptr);
  HoldForThePicture(app);
}

TEST(EndToEndGroups, DISABLED_PictureOfTheAccounts) {
  TAppDriver app;
  StartOnTheFixture(app,
                    "lastnode=3\r\nlastnodestate=1\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
                    "[Updates]\r\ncheckupdate=0\r\n");
  ASSERT_NE(app.WaitForForm("TfrmMain", " Keyloom - Fixture"), nullptr);
  HoldForThePicture(app);
}

// Find dialog: Ctrl+F, a search typed in, Enter in the list goes to the
// account's group and closes the dialog; its choices are written on close.

// Starts on the fixture without the expiry warning and opens the Find dialog
// with Ctrl+F; false when either window did not come or the dialog's search
// box did not get the keys.
bool StartAndOpenFind(TAppDriver& App, HWND& Main, HWND& Box) {
  StartOnTheFixture(App, kOnHomeWithoutWarning);
  Main = App.WaitForForm("TfrmMain", " Keyloom - Fixture");
  if (!Main) return false;
  App.Press(Main, 'F', {VK_CONTROL});
  Box = App.WaitForForm("TfrmFind", "Find");
  return Box && TAppDriver::WaitForKeys(Box, "TEdit");
}

TEST(EndToEndGroups, FindAndGoToAnAccount) {
  TAppDriver app;
  HWND main = nullptr, box = nullptr;
  ASSERT_TRUE(StartAndOpenFind(app, main, box)) << "no main window or no Find dialog";
  HWND mainBar = app.FindChild(main, "TColoredSizeGripSB");
  ASSERT_NE(mainBar, nullptr);
  HWND bar = app.FindChild(box, "TStatusBar");
  ASSERT_NE(bar, nullptr);
  // The window starts on another group than the Router's.
  ASSERT_EQ(TAppDriver::Text(mainBar).find("Home"), std::string::npos) << TAppDriver::Text(mainBar);
  app.Type(box, "router");
  app.Press(box, VK_RETURN);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(bar) == " 1 account found"; }))
      << TAppDriver::Text(bar);
  // The list has the focus now: Enter goes to its row, Router of Home.
  app.Press(box, VK_RETURN);
  ASSERT_TRUE(app.WaitForGone(box));
  EXPECT_TRUE(TAppDriver::WaitFor([&] {
    return TAppDriver::Text(mainBar).find("Home") != std::string::npos;
  })) << TAppDriver::Text(mainBar);
  ASSERT_TRUE(Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);
  EXPECT_EQ(IniValue(app / "qx.ini", "SearchOptions", "index"), "0");
  EXPECT_EQ(IniValue(app / "qx.ini", "SearchOptions", "copy"), "0");
}

// The picture: the Find dialog listing what it found over the main window.
TEST(EndToEndGroups, DISABLED_PictureOfTheFindDialog) {
  TAppDriver app;
  HWND main = nullptr, box = nullptr;
  ASSERT_TRUE(StartAndOpenFind(app, main, box));
  app.Type(box, "example");
  app.Press(box, VK_RETURN);
  HoldForThePicture(app);
}

}  // namespace groups_e2e
