// The cover over the account panel's password follows the show-password
// mode for every account shown, also when the database opened on a group
// without accounts and the user goes to one with accounts afterwards.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "AppWindowFixture.h"
#include "DibSurface.h"
#include "KeyTyping.h"
#include "LogIn.h"
#include "Settings.h"

namespace password_cover {

class PasswordCoverTest : public AppWindowTest {
 protected:
  void TearDown() override {
    if (TfrmEnterMasterPassword* box = frmEnterMasterPassword) box->Free();
    AppWindowTest::TearDown();
  }
  // The panel's password row as it is painted.
  static std::vector<COLORREF> PasswordRow() {
    TPanel* row = frmMain->pnlZoomPasswordc;
    DibSurface s(row->Width(), row->Height());
    row->PaintTo(s.DC(), 0, 0);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) pixels.push_back(s.At(x, y));
    return pixels;
  }
};

TEST_F(PasswordCoverTest, AnOpenOnAGroupWithoutAccountsCoversThePasswordShownAfterwards) {
  // "Mouse moves over password"; a group without accounts that comes first.
  WriteZoom(true);
  WritePanelRow(TPanelRowKey::Password, true);
  OpenFixture();
  Exec("insert into Groups (Name, Parent) values ('Archive', 0)");
  Exec("update Options set showpassword = 1");
  const int archive = Number("select GroupID from Groups where Name = 'Archive'");
  CloseDatabase(*DM);
  // The log-in goes back to it.
  WriteLastNodeGroupID(archive);
  frmMain->Show();

  // The log-in as typed.
  TfrmEnterMasterPassword* box = Create<TfrmEnterMasterPassword>(Application);
  box->Show();
  Application->ProcessMessages();
  box->txtPassword->SetFocus();
  TypeKeys(box->txtPassword->Handle(), kFixturePassword);
  PressEnter(box->txtPassword->Handle());
  ASSERT_TRUE(DM->DB->Connected());
  ASSERT_TRUE(PumpUntil([] { return !frmMain->TimerSetFocus->Enabled(); }));
  Application->ProcessMessages();
  ASSERT_EQ(DM->qryGroups->FieldByName("Name")->AsString(), "Archive");
  ASSERT_TRUE(!DM->qryPasswords->Active() || DM->qryPasswords->IsEmpty());

  // Down in the group tree: Home, whose first account is Mail.
  frmMain->Treekx->SetFocus();
  Application->ProcessMessages();
  PostKeyWith(GetFocus(), VK_DOWN, {});
  ASSERT_TRUE(PumpUntil([] { return DM->qryPasswords->Active() && !DM->qryPasswords->IsEmpty(); }));
  Application->ProcessMessages();
  ASSERT_EQ(DM->qryPasswords->FieldByName("Description")->AsString(), "Mail");
  ASSERT_EQ(frmMain->txtPasswordc->Text(), "m41l!");

  const std::vector<COLORREF> shown = PasswordRow();
  // What the row looks like without the cover, and with it.
  frmMain->pnlPasswordc->SetVisible(false);
  Application->ProcessMessages();
  const std::vector<COLORREF> bare = PasswordRow();
  frmMain->pnlPasswordc->SetVisible(true);
  Application->ProcessMessages();
  const std::vector<COLORREF> covered = PasswordRow();
  ASSERT_NE(bare, covered) << "the cover changes nothing on the screen";
  EXPECT_EQ(shown, covered) << "the password shows in clear";

  // The next account is covered too, although this one was uncovered (as the
  // mouse over the cover leaves it) when the grid moved on.
  frmMain->pnlPasswordc->SetVisible(false);
  frmMain->GridkxAll->SetFocus();
  Application->ProcessMessages();
  PostKeyWith(GetFocus(), VK_DOWN, {});
  ASSERT_TRUE(PumpUntil(
      [] { return DM->qryPasswords->FieldByName("Description")->AsString() == "Router"; }));
  Application->ProcessMessages();
  EXPECT_TRUE(frmMain->pnlPasswordc->Visible());
}

}  // namespace password_cover
