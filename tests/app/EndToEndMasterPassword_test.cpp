// keyloom.exe with master passwords as a person meets them: Greek letters
// typed for a new database are refused with a message, and the automatic
// log-in from a remembered password in the older scrambled form leaves it in
// the protected form.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDriver.h"
#include "CryptFile.h"
#include "FixtureDatabase.h"
#include "ForeignCharacters.h"
#include "Global.h"
#include "LogIn.h"

// Shared with the start-up cases (EndToEndStartup_test.cpp).
namespace startup_e2e {
std::string FileText(const std::string& Path);
}  // namespace startup_e2e

// Shared with the database cases (EndToEndDatabase_test.cpp).
namespace database_e2e {
HWND OpenTheNewDatabaseBox(TAppDriver& App, const std::string& Path, HWND& Main);
}  // namespace database_e2e

// Shared with the group cases (EndToEndGroups_test.cpp).
namespace groups_e2e {
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

namespace master_password_e2e {

using groups_e2e::Menu;
using startup_e2e::FileText;

// Eight Greek letters typed into the focused field of Box: one message that
// says Message, answered, and no second one.
void TypeGreekAndExpectOneRefusal(TAppDriver& App, HWND Box, const char* Message) {
  App.TypeUnicode(Box, L"\x3B1\x3B2\x3B3\x3B4\x3B5\x3B6\x3B7\x3B8");
  HWND info = App.WaitForDialog("Information");
  ASSERT_NE(info, nullptr) << "no refusal";
  EXPECT_EQ(App.MessageText(info), Message);
  App.Answer(info);
  TAppDriver::Settle(300);
  EXPECT_EQ(App.FindForm("#32770", "Information"), nullptr) << "a second message";
}

// File, Exit; the program ends.
void FileExit(TAppDriver& App, HWND Main) {
  Menu(App, Main, 'F', 'X', [&] { return !App.Running(); });
}

TEST(EndToEndMasterPassword, GreekLettersTypedForANewDatabaseAreRefusedWithAMessage) {
  TAppDriver app;
  const std::string path = app / "Home.qxdb";
  HWND main = nullptr;
  HWND box = database_e2e::OpenTheNewDatabaseBox(app, path, main);
  ASSERT_NE(box, nullptr);

  // Eight Greek letters: one message, and none of them in the field.
  TypeGreekAndExpectOneRefusal(app, box, kForeignPasswordCharacterText);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "a database was made";

  // What the keyboard's keys give goes in and makes the database.
  app.Type(box, "abcd");
  app.Press(box, VK_TAB);
  app.Type(box, "abcd");
  app.Press(box, VK_RETURN);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return TAppDriver::Text(main) == " Keyloom - Home"; }))
      << TAppDriver::Text(main);
  FileExit(app, main);
  EXPECT_EQ(app.WaitForExit(), 0);
  EXPECT_TRUE(DatabaseOpensWith(path, "abcd"));
}

TEST(EndToEndMasterPassword, AnAutomaticLogInFromTheOlderRememberedFileLeavesTheProtectedOne) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  // The older form: the line scrambled in place by the scrambler.
  const std::string remembered = app / "clborr.dll";
  app.PutFile("clborr.dll", std::string(kFixturePassword) + "\r\n");
  {
    TOwnedPtr<TCryptFile> c(Create<TCryptFile>(nullptr));
    c->SetIntKey(97226583);
    c->SetPassword("g;7q");
    c->SetInfile(remembered.c_str());
    c->SetOutfile(remembered.c_str());
    c->Scramble();
  }
  const std::string older = FileText(remembered);
  ASSERT_NE(older.substr(0, 7), "KLDP1\r\n");
  app.PutSettings(
      "[Options]\r\nautostart=1\r\n[Updates]\r\ncheckupdate=0\r\n[ExpireOptions]\r\n"
      "showwarning=0\r\n");
  TAppDriver::NameTheDatabase(path);
  app.Start();
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr) << "the database did not open by itself";
  EXPECT_TRUE(
      TAppDriver::WaitFor([&] { return FileText(remembered).substr(0, 7) == "KLDP1\r\n"; }, 20000))
      << "still the older form";
  FileExit(app, main);
  EXPECT_EQ(app.WaitForExit(), 0);

  const std::string stored = FileText(remembered);
  EXPECT_EQ(stored.substr(0, 7), "KLDP1\r\n");
  EXPECT_EQ(stored.find(kFixturePassword), std::string::npos);
  AppState.RememberedPasswordFileName = remembered.c_str();
  EXPECT_EQ(LoadRememberedPassword(), kFixturePassword);
}

}  // namespace master_password_e2e
