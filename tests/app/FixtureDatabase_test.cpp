#include "FixtureDatabase.h"

#include <gtest/gtest.h>

#include "DBTables.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DateUtils.h"
#include "PlainDatabaseFile.h"
#include "ScratchFolder.h"

namespace {

int Count(const char* Sql) {
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(Sql);
  q->Open();
  int n = q->Fields()->Fields(0)->AsInteger();
  q->Free();
  return n;
}

class TNoNotify : public IStoreNotify {
 public:
  bool ConfirmYesNo(const AnsiString&) override { return true; }
  bool ConfirmYesCancel(const AnsiString&) override { return true; }
  void ShowInfo(const AnsiString&) override {}
  void RestoreDefaultCursor() override {}
  void SetDateDisplayFormats(const AnsiString&) override {}
  void ShowItemCount() override {}
  void ShowHistoryRecordCount() override {}
  void RepaintStatusBar() override {}
  void SetSaveButtonPicture(const AnsiString&) override {}
  void EnableUndo(bool) override {}
  void SetPasswordCoverCaption(const AnsiString&) override {}
  void SetNotesTabImage(int) override {}
  void SetHistoryTabImage(int) override {}
  void ClearHistoryGrouping() override {}
  void ShowLargeFontsNotice() override {}
  void ShowHourglassCursor() override {}
  void EnableDatabaseUI() override {}
  void DisableDatabaseUI() override {}
  void EnableAccountEditors(bool) override {}
  void ApplyShowPasswordMode() override {}
  void AddRecentFile(const AnsiString&) override {}
  void WriteAccessLog(bool) override {}
  void PlayGrantSound() override {}
  void PlayDeniedSound() override {}
  void ShowMainWindow() override {}
  void ResetTrayIconTag() override {}
  void ClearLoginPassword() override {}
  void SetLoginTag(int) override {}
  void ShowAccountsView(const TPasswordPanelLayout&) override {}
  void HideAccountsView() override {}
  bool FocusedGroup(int&, bool&) override { return false; }
  AnsiString NewDatabasePassword() override { return ""; }
  bool NewDatabaseSamples() override { return false; }
  void PruneBackups(const AnsiString&, TDateTime) override {}
};

TEST(FixtureDatabase, IsEncryptedAndOpensWithItsGroupsAccountsAndHistory) {
  ScratchFolder folder;
  std::string path = folder / "Fixture.qxdb";
  MakeFixtureDatabase(path);
  ASSERT_TRUE(FileExists(path.c_str()));
  EXPECT_FALSE(IsPlainDatabaseFile(path.c_str()));

  TStoreState state;
  state.ProgramDir = (folder.Path() + "\\").c_str();
  state.IniFileName = (folder / "qx.ini").c_str();
  TNoNotify notify;
  SetDatabasePath(path.c_str());
  TDM* dm = Create<TFixtureDM>(nullptr, state, notify);
  OpenDatabase(*dm, kFixturePassword);
  ASSERT_TRUE(dm->DB->Connected());
  EXPECT_EQ(Count("select count(*) from Groups"), 3);
  EXPECT_EQ(Count("select count(*) from Groups where Parent <> 0"), 1);
  EXPECT_EQ(Count("select count(*) from Passwords"), 5);
  EXPECT_GE(Count("select count(*) from History"), 5);
  EXPECT_EQ(Count("select count(*) from Passwords where ExpireDate is not null"), 1);
  CloseDatabase(*dm);
  dm->Free();
  EXPECT_FALSE(IsPlainDatabaseFile(path.c_str()));
}

}  // namespace
