// keyloom.exe writing the HTML report of the fixture through the report
// dialog (Ctrl+R, Next, Finish), the marker program standing in for the
// browser, and closing the dialog, which deletes the report and keeps the
// settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDriver.h"
#include "DBTables.h"
#include "DataModule.h"
#include "DatabasePath.h"
#include "FixtureDatabase.h"
#include "StoreHelpers.h"

// Shared with the group cases (EndToEndGroups_test.cpp).
namespace groups_e2e {
std::string IniValue(const std::string& Ini, const char* Section, const char* Key);
bool Menu(TAppDriver& App, HWND Main, char MenuKey, char ItemKey,
          const std::function<bool()>& Done);
void WithDatabase(const std::string& Path, const std::function<void(TDM*)>& Work);
void RememberPassword(const std::string& File, const char* Password);
void HoldForThePicture(TAppDriver& App);
}  // namespace groups_e2e

namespace report_e2e {

// The fixture with a note holding a script; the program logs in by itself
// and prints notes.
void StartWithAScriptInANote(TAppDriver& App) {
  const std::string path = App / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  // The note is changed before the program starts, while the test itself has the database open.
  // The query finds the database by its alias, so the data module handed in is left unnamed.
  groups_e2e::WithDatabase(path, [](TDM*) {
    TOwned<TQuery> q = CreateOwned<TQuery>(Application);
    q->SetDatabaseName(DatabaseAlias());
    q->SQL()->SetText("update Passwords set Notes = :n where Description = 'Mail'");
    // Passed as a parameter, the text needs no quoting inside the SQL statement.
    q->ParamByName("n")->SetValue(Variant(AnsiString("<script>alert(1)</script>")));
    q->ExecSQL();
  });
  groups_e2e::RememberPassword(App / "clborr.dll", kFixturePassword);
  // FieldNotes=1 puts the notes into the report; without it the escaped script that the test looks
  // for would not be there.
  App.PutSettings(
      "[Options]\r\nautostart=1\r\nlastnode=0\r\n[ExpireOptions]\r\nshowwarning=0\r\n"
      "[Updates]\r\ncheckupdate=0\r\n[Report]\r\nFieldNotes=1\r\n");
  App.StartOn(path);
}

void ClickOn(TAppDriver& App, HWND Control) {
  // A client rectangle starts at 0,0, so half of right and bottom is the middle: a 75 by 25 button
  // is clicked at 37,12.
  RECT r{};
  GetClientRect(Control, &r);
  App.Click(Control, r.right / 2, r.bottom / 2);
}

std::string ReadBytes(const std::string& Path) {
  std::string bytes;
  // Sharing both reading and writing lets the file be opened while another process still has it
  // open for writing. A file that cannot be opened gives an empty string.
  HANDLE h = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  // A successful read of zero bytes marks the end of the file. 10000 bytes arrive as 4096, 4096
  // and 1808, and the next read ends the loop.
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

std::string Lower(std::string Text) {
  // tolower is undefined for negative values, which a plain char above 127 may have, hence the
  // cast.
  for (char& c : Text) c = char(tolower(static_cast<unsigned char>(c)));
  return Text;
}

// Starts and opens the dialog with Ctrl+R; false when a window did not come.
bool StartAndOpenTheDialog(TAppDriver& App, HWND& Main, HWND& Dialog) {
  // Dialog must be null on entry, since the loop below runs only while it is null. Main is set
  // even when the dialog does not come.
  StartWithAScriptInANote(App);
  Main = App.WaitForForm("TfrmMain", " Keyloom - Fixture");
  if (!Main) return false;
  // A key press can come to nothing, so Ctrl+R is sent up to three times, with up to 20 seconds of
  // waiting after each.
  for (int attempt = 0; attempt < 3 && !Dialog; ++attempt) {
    App.Press(Main, 'R', {VK_CONTROL});
    TAppDriver::WaitFor(
        [&] { return (Dialog = App.FindForm("TfrmReportHtml", "Report Generator")); }, 20000);
  }
  return Dialog != nullptr;
}

TEST(EndToEndReport, TheReportIsWrittenOpenedAndDeletedOnClose) {
  TAppDriver app;
  HWND main = nullptr, dialog = nullptr;
  ASSERT_TRUE(StartAndOpenTheDialog(app, main, dialog)) << "no main window or no dialog";
  // The "&" that marks the access key is part of a button's window text, so it belongs in the
  // caption searched for.
  HWND next = app.FindChild(dialog, "TButton", "&Next >>");
  HWND finish = app.FindChild(dialog, "TButton", "&Finish");
  ASSERT_TRUE(next && finish);
  ClickOn(app, next);
  // Finish becomes usable only after Next, and a click on a disabled button would do nothing.
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return IsWindowEnabled(finish) != FALSE; }));
  ClickOn(app, finish);
  ASSERT_TRUE(TAppDriver::WaitFor([&] { return !app.ShellLaunches().empty(); }))
      << "no browser started";
  const std::string report = app / "report\\report.htm";
  const auto launches = app.ShellLaunches();
  // Exactly one launch: a report opened twice would fail here.
  ASSERT_EQ(launches.size(), 1u);
  // The folder is spelled "report" above and "Report" here; Windows ignores case in file names, so
  // both sides are lowered. The quotes around the path are part of the expected command.
  EXPECT_EQ(Lower(launches[0]), Lower("\"" + app.Folder() + "\\Report\\report.htm\""));
  // Read while the dialog is still open, because closing it deletes the file.
  const std::string html = ReadBytes(report);
  EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"> \r\n", 0),
            0u);
  // The two checks belong together: the note must be present in escaped form, and no raw tag may
  // stand anywhere in the page.
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_TRUE(TAppDriver::Visible(dialog));

  ClickOn(app, app.FindChild(dialog, "TButton", "Close"));
  EXPECT_TRUE(app.WaitForGone(dialog));
  // No attributes means no such file. The dialog has to be gone first, as the report is deleted on
  // its close.
  EXPECT_EQ(GetFileAttributesA(report.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(groups_e2e::Menu(app, main, 'F', 'X', [&] { return !app.Running(); }));
  EXPECT_EQ(app.WaitForExit(), 0);

  const std::string ini = app / "qx.ini";
  // This loop asks only that each key was written; the three checks after it fix actual values.
  for (const char* key : {"title", "type", "size", "browser", "FieldDesc", "FieldID", "FieldID2",
                          "FieldPassword", "FieldAssign", "FieldExpire", "Fieldweb", "Fieldweb2",
                          "FieldEmail", "FieldNotes", "date", "colors", "delete", "printgroup"})
    EXPECT_NE(groups_e2e::IniValue(ini, "Report", key), "<none>") << key;
  EXPECT_EQ(groups_e2e::IniValue(ini, "Report", "FieldNotes"), "1");
  EXPECT_EQ(groups_e2e::IniValue(ini, "Report", "size"), "1");
  EXPECT_EQ(groups_e2e::IniValue(ini, "Report", "browser"), "0");
}

// The picture: the first page with the tick tree.
TEST(EndToEndReport, DISABLED_PictureOfTheFirstPage) {
  // The DISABLED_ prefix keeps GoogleTest from running this case unless disabled tests are asked
  // for.
  TAppDriver app;
  HWND main = nullptr, dialog = nullptr;
  ASSERT_TRUE(StartAndOpenTheDialog(app, main, dialog));
  groups_e2e::HoldForThePicture(app);
}

}  // namespace report_e2e
