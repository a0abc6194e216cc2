// keyloom.exe with the Options and Backup dialogs confirmed as they open:
// what the settings file holds afterwards, and the backup the close makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "AppDriver.h"
#include "FixtureDatabase.h"

// The group tree's cases' helpers (EndToEndGroups_test.cpp).
namespace groups_e2e {
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
}  // namespace groups_e2e

// Shared with the start-up cases (EndToEndStartup_test.cpp).
namespace startup_e2e {
// These are declared by hand, not through a header, so a signature must match its definition
// exactly; a changed parameter shows up only when linking.
std::string FileText(const std::string& Path);
void RememberPassword(const std::string& File, const char* Password);
bool AnyFileWith(const std::string& Folder, const char* Part);
}  // namespace startup_e2e

namespace options_e2e {

using startup_e2e::FileText;

std::string IniValue(const std::string& Ini, const char* Section, const char* Key) {
  char value[MAX_PATH] = {};
  GetPrivateProfileStringA(Section, Key, "<none>", value, sizeof value, Ini.c_str());
  return value;
}

TEST(EndToEndOptions, OkInBothDialogsWritesWhatTheyShowed) {
  TAppDriver app;
  const std::string path = app / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  // The remembered password and autostart=1 together let the program open the fixture without the
  // log-in box, so both are written before Start.
  startup_e2e::RememberPassword(app / "clborr.dll", kFixturePassword);
  app.PutSettings("[Options]\r\nautostart=1\r\n[Updates]\r\ncheckupdate=0\r\n");
  // Read before the program runs, to be compared byte for byte after it has ended.
  const std::string remembered = FileText(app / "clborr.dll");
  TAppDriver::NameTheDatabase(path);
  app.Start();
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Fixture");
  ASSERT_NE(main, nullptr) << "the database did not open by itself";

  app.Press(main, 'O', {VK_CONTROL});
  HWND options = app.WaitForForm("TfrmOptions", "Options");
  ASSERT_NE(options, nullptr) << "no Options dialog";
  app.Press(options, VK_RETURN);
  EXPECT_TRUE(app.WaitForGone(options));

  ASSERT_TRUE(app.OpenMenu(main, 'F')) << "no File menu";
  app.Press(main, 'B');
  HWND backup = app.WaitForForm("TfrmBackup", " Backup Options");
  ASSERT_NE(backup, nullptr) << "no backup dialog";
  app.Press(backup, VK_RETURN);
  EXPECT_TRUE(app.WaitForGone(backup));

  // The program must have ended before the settings are read, because the close still changes them
  // and makes the backup.
  ASSERT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  const std::string ini = app / "qx.ini";
  struct Key {
    const char *section, *key, *value;
  } keys[] = {
      {"Options", "autostart", "1"},      {"Options", "mintosystray", "0"},
      {"SoundOptions", "buttons", "1"},   {"SoundOptions", "access", "1"},
      {"Options", "screenpos", "0"},      {"ExpireOptions", "showwarning", "1"},
      {"ExpireOptions", "interval", "7"}, {"Updates", "checkupdate", "0"},
      {"Updates", "update", "30"},        {"Options", "warn", "0"},
      {"Options", "clipboardtimer", "0"}, {"Options", "dateformat", "long"},
      {"Options", "dropdown", "0"},       {"Options", "minonclose", "0"},
      {"Options", "ontop", "0"},          {"Backup", "mode", "1"},
      {"Backup", "Confirmation", "0"},    {"Backup", "Days", "7"},
  };
  // The whole file goes into each failure message, so one run shows everything that was written.
  const std::string text = FileText(ini);
  for (const Key& k : keys)
    EXPECT_EQ(IniValue(ini, k.section, k.key), k.value) << k.key << "\n" << text;
  // OK wrote "1"; the close replaced it with the focused group's number.
  EXPECT_GE(atoi(IniValue(ini, "Options", "lastnode").c_str()), 1) << text;
  // No backup folder was set beforehand; the expected one lies in the driver's own folder, where
  // the next check looks for the backup file.
  EXPECT_EQ(IniValue(ini, "Backup", "dir"), app / "Backup");
  EXPECT_TRUE(startup_e2e::AnyFileWith(app / "Backup", "_qxbak_")) << "no dated backup";
  // The remembered password was not touched.
  EXPECT_EQ(FileText(app / "clborr.dll"), remembered);
}

}  // namespace options_e2e
