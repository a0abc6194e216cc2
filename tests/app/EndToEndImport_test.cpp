// keyloom.exe after an automatic log-in: File, Import Passwords, Import
// Database with a source in another folder, a wrong password, then the right
// one; the database holds the source's groups, accounts and history after.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDriver.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabasePath.h"
#include "EncryptedFile.h"
#include "FixtureDatabase.h"
#include "ForeignCharacters.h"
#include "ImportSources.h"
#include "PlainDatabaseFile.h"
#include "ScratchFolder.h"
#include "StoreHelpers.h"

// The helpers of the group tree's end-to-end cases (EndToEndGroups_test.cpp).
namespace groups_e2e {
void WithDatabase(const std::string& Path, const std::function<void(TDM*)>& Work);
int Number(const std::string& Sql);
void RememberPassword(const std::string& File, const char* Password);
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

// Shared with the master password cases (EndToEndMasterPassword_test.cpp).
namespace master_password_e2e {
void TypeGreekAndExpectOneRefusal(TAppDriver& App, HWND Box, const char* Message);
}  // namespace master_password_e2e

// Shared with the deep groups' cases (EndToEndDeepGroups_test.cpp).
namespace import_e2e {

namespace e2e = groups_e2e;
using import_qxdb::kSourcePassword;

// The fixture with a remembered password and automatic log-in, and a source
// filled by Fill in another folder; the main window once it is up (waited
// for Patience milliseconds).
HWND StartWithASource(TAppDriver& App, const std::string& Source, const std::function<void()>& Fill,
                      DWORD Patience) {
  const std::string path = App / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  import_qxdb::MakeSource(Source, kSourcePassword, Fill);
  e2e::RememberPassword(App / "clborr.dll", kFixturePassword);
  App.PutSettings(
      "[Options]\r\nautostart=1\r\nlastnode=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
      "[Updates]\r\ncheckupdate=0\r\n");
  App.StartOn(path);
  return App.WaitForForm("TfrmMain", " Keyloom - Fixture", Patience);
}

// File, Import Passwords, Import Database... by keys, the source's path into
// the system's open dialog; the import dialog, captioned after the source's
// Name (nullptr when it did not come).
HWND OpenTheImportDialog(TAppDriver& App, HWND Main, const std::string& Source,
                         const std::string& Name) {
  HWND files = nullptr;
  if (App.OpenMenu(Main, 'F') && App.OpenSubmenu(Main, 'I')) {
    App.Press(Main, VK_DOWN);
    App.Press(Main, VK_RETURN);
    files = App.WaitForDialog("Open Password Database");
  }
  if (!files) return nullptr;
  App.AnswerFileDialog(files, Source);
  return App.WaitForForm("TfrmImportQxdb", ("Import " + Name).c_str());
}

// After the import, whether it ended or was cancelled: the source is
// encrypted again with its three accounts, and no copy of the database was
// left beside it or in the program folder.
void ExpectTheSourceAsItWas(TAppDriver& App, const std::string& Source) {
  EXPECT_FALSE(IsPlainDatabaseFile(Source.c_str()));
  import_qxdb::TSourceContent content = import_qxdb::ReadSource(Source, kSourcePassword);
  EXPECT_TRUE(content.opened);
  EXPECT_EQ(content.accounts, 3);
  EXPECT_EQ(GetFileAttributesA((App / "db.temp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(KeptEncryptedName(Source.c_str()).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace import_e2e

namespace {

namespace e2e = groups_e2e;
using import_e2e::ExpectTheSourceAsItWas;
using import_e2e::OpenTheImportDialog;
using import_e2e::StartWithASource;
using import_qxdb::kSourcePassword;

// keyloom.exe with the Office source in another folder, its import dialog
// opened from the File menu: the main window, the dialog, its password box.
struct TOfficeImport {
  TAppDriver app;
  ScratchFolder elsewhere;
  const std::string source = elsewhere / "Office.qxdb";
  HWND main = nullptr, box = nullptr, edit = nullptr;
  void Open() {
    main = StartWithASource(app, source, import_qxdb::FillOffice, 60000);
    ASSERT_NE(main, nullptr);
    box = OpenTheImportDialog(app, main, source, "Office");
    ASSERT_NE(box, nullptr) << "no import dialog";
    edit = app.FindChild(box, "TEdit");
    ASSERT_NE(edit, nullptr);
  }
};

TEST(EndToEndImport, ADatabaseImportedFromTheFileMenu) {
  TOfficeImport office;
  ASSERT_NO_FATAL_FAILURE(office.Open());
  TAppDriver& app = office.app;
  const std::string& source = office.source;
  HWND main = office.main, box = office.box, edit = office.edit;

  // A wrong password: the dialog stays, its password box emptied.
  app.Type(box, "wrong");
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(edit) == "wrong"; }));
  app.Press(box, VK_RETURN);
  EXPECT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(edit).empty(); }));
  TAppDriver::Settle(300);
  EXPECT_TRUE(TAppDriver::Visible(box));

  app.Type(box, kSourcePassword);
  app.Press(box, VK_RETURN);
  ASSERT_TRUE(app.WaitForGone(box));
  ASSERT_TRUE(e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  e2e::WithDatabase(app / "Fixture.qxdb", [](TDM*) {
    const int office = e2e::Number("select GroupID from Groups where Name = 'Office'");
    const int mail = e2e::Number("select GroupID from Groups where Name = 'Mail'");
    EXPECT_EQ(e2e::Number("select Parent from Groups where Name = 'Office'"), 0);
    EXPECT_EQ(e2e::Number("select Parent from Groups where Name = 'Mail'"), office);
    EXPECT_EQ(e2e::Number("select Parent from Groups where Name = 'Web'"), mail);
    EXPECT_EQ(e2e::Number("select count(*) from Passwords P, Groups G where P.GroupID = "
                          "G.GroupID and G.Name in ('Mail', 'Web')"),
              3);
    EXPECT_EQ(e2e::Number("select count(*) from History H, Passwords P where H.PasswordID = "
                          "P.PasswordID and P.Description in ('Inbox', 'Outbox', 'Shop')"),
              4);
  });
  ExpectTheSourceAsItWas(app, source);
}

// The main window's close comes while the copy runs (after its first
// account; the program's thread held meanwhile, so that the click on OK and
// the close wait in its queue in that order): the import stops there and
// says it was cancelled, nothing is imported, both files stay encrypted, and
// the program ends.
TEST(EndToEndImport, ACloseDuringTheCopyCancelsTheImport) {
  TOfficeImport office;
  ASSERT_NO_FATAL_FAILURE(office.Open());
  TAppDriver& app = office.app;
  const std::string& source = office.source;
  HWND main = office.main, box = office.box, edit = office.edit;
  HWND ok = app.FindChild(box, "TButton", "OK");
  ASSERT_NE(ok, nullptr);
  app.Type(box, kSourcePassword);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(edit) == kSourcePassword; }));
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(main, nullptr));
  ASSERT_NE(thread, nullptr);
  ASSERT_NE(SuspendThread(thread), DWORD(-1));
  PostMessageA(ok, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(ok, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  PostMessageA(main, WM_CLOSE, 0, 0);
  ResumeThread(thread);
  CloseHandle(thread);
  HWND message = nullptr;
  TAppDriver::WaitFor(
      [&] { return !app.Running() || (message = app.FindForm("#32770", nullptr)); });
  ASSERT_NE(message, nullptr) << "the program ended without a word";
  EXPECT_EQ(app.MessageText(message), "The import was cancelled.");
  app.Answer(message);
  EXPECT_EQ(app.WaitForExit(), 0);

  EXPECT_FALSE(IsPlainDatabaseFile((app / "Fixture.qxdb").c_str()));
  e2e::WithDatabase(app / "Fixture.qxdb", [](TDM*) {
    EXPECT_EQ(e2e::Number("select count(*) from Groups where Name in ('Office', 'Mail', 'Web')"),
              0);
    EXPECT_EQ(e2e::Number("select count(*) from Passwords where Description in ('Inbox', "
                          "'Outbox', 'Shop')"),
              0);
  });
  ExpectTheSourceAsItWas(app, source);
}

// Greek letters typed into the source's password box are refused with a
// message, before anything is tried: they could only become "?". The
// password typed then opens the source and brings its groups in.
TEST(EndToEndImport, GreekLettersTypedForTheSourceAreRefusedWithAMessage) {
  TOfficeImport office;
  ASSERT_NO_FATAL_FAILURE(office.Open());
  TAppDriver& app = office.app;
  const std::string& source = office.source;
  HWND main = office.main, box = office.box, edit = office.edit;

  master_password_e2e::TypeGreekAndExpectOneRefusal(app, box, kForeignLogInCharacterText);
  EXPECT_EQ(TAppDriver::Text(edit), "");
  EXPECT_TRUE(TAppDriver::Visible(box));
  EXPECT_FALSE(IsPlainDatabaseFile(source.c_str())) << "the source was opened";

  app.Type(box, kSourcePassword);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(edit) == kSourcePassword; }));
  app.Press(box, VK_RETURN);
  ASSERT_TRUE(app.WaitForGone(box));
  ASSERT_TRUE(e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);
  e2e::WithDatabase(app / "Fixture.qxdb", [](TDM*) {
    EXPECT_EQ(e2e::Number("select count(*) from Groups where Name = 'Office'"), 1);
  });
}

// The picture: "Import Office" open over the main window.
TEST(EndToEndImport, DISABLED_PictureOfTheImportDialog) {
  TAppDriver app;
  ScratchFolder elsewhere;
  const std::string source = elsewhere / "Office.qxdb";
  HWND main = StartWithASource(app, source, import_qxdb::FillOffice, 60000);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(OpenTheImportDialog(app, main, source, "Office"), nullptr);
  for (int i = 0; i < 600 && app.Running(); ++i) TAppDriver::Settle(100);
}

}  // namespace
