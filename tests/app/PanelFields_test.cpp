// The choice of the account panel's field rows: the ticks it starts from,
// the refusal of an empty choice, the date container, the order of the rows
// on the page and the nine settings.
#include "PanelFields.h"

#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "ModalScript.h"
#include "Settings.h"

namespace panelfields_test {

// Fixture for the field choice dialog. The tests open it over the main window's real panels, tick
// fields by index, press OK, and then look at the panels and the ini file.
class PanelFieldsTest : public AppWindowTest {
 protected:
  // Frees a dialog that was refused or not confirmed; after a successful OK box_ is null.
  void TearDown() override {
    if (box_) box_->Free();
    AppWindowTest::TearDown();
  }
  // The order has to match the pf indexes, because the tests use the same number for Ticked(i) and
  // Rows[i]. The panel around the two dates is passed separately, as it has no tick of its own.
  static TPanelRows Rows() {
    TfrmMain* f = frmMain;
    TPanelRows rows;
    rows.Rows = {f->pnlZoomIDc,         f->pnlZoomPasswordc, f->pnlZoomDateExpirec,
                 f->pnlZoomDateAssignc, f->pnlZoomEmailc,    f->pnlZoomURLc,
                 f->pnlZoomURL2c,       f->pnlZoomID2c,      f->pnlZoomNotesc};
    rows.DateContainer = f->pnlZoomDatec;
    return rows;
  }
  void Open() {
    box_ = Create<TfrmPasswordPanel>(Application, Rows(), frmMain);
    box_->Show();
    Application->ProcessMessages();
  }
  // OK with exactly the fields ticked; true when the dialog closed.
  bool OKWith(std::initializer_list<int> Fields) {
    // The dialog opens with the shown rows ticked, so the ticks are cleared first to leave exactly
    // the requested ones.
    for (int i = 0; i < pfCount; ++i) box_->SetTicked(i, false);
    for (int field : Fields) box_->SetTicked(field, true);
    box_->cmdOK->Click();
    Application->ProcessMessages();
    // After OK the dialog may already be freed, so box_ is only compared with the open forms and
    // not dereferenced. If it is still among them, OK was refused.
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (Screen->CustomForms(i) == box_) return false;
    // Keeps TearDown from freeing a form that is gone.
    box_ = nullptr;
    return true;
  }
  static std::vector<bool> Shown() {
    std::vector<bool> shown;
    for (TPanel* row : Rows().Rows) shown.push_back(row->Visible());
    return shown;
  }
  static std::string Key(const char* Name) {
    char value[16] = {};
    GetPrivateProfileStringA("Options", Name, "<none>", value, sizeof value,
                             StoreState.IniFileName.c_str());
    return value;
  }

  // A plain pointer that does not notice when the form goes, so OKWith has to clear it.
  TfrmPasswordPanel* box_ = nullptr;
};

TEST_F(PanelFieldsTest, TicksTheShownRowsInTheTablesOrder) {
  OpenFixture();
  // One row hidden and one shown, so that ticks all alike cannot pass.
  frmMain->pnlZoomEmailc->SetVisible(false);
  frmMain->pnlZoomNotesc->SetVisible(true);
  Open();
  EXPECT_EQ(box_->Caption(), "Display Panel Fields");
  const char* texts[] = {"ID",  "Password", "Date Expires", "Date Assigned", "Email",
                         "Web", "Web 2",    "ID 2",         "Notes"};
  for (int i = 0; i < pfCount; ++i) {
    EXPECT_EQ(box_->FieldText(i), texts[i]);
    EXPECT_EQ(box_->Ticked(i), Rows().Rows[i]->Visible()) << texts[i];
  }
  EXPECT_FALSE(box_->Ticked(pfEmail));
  EXPECT_TRUE(box_->Ticked(pfNotes));
}

TEST_F(PanelFieldsTest, NothingTickedIsRefusedAndChangesNothing) {
  OpenFixture();
  const std::vector<bool> before = Shown();
  Open();
  EXPECT_FALSE(OKWith({}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select at least one field to display"});
  EXPECT_EQ(Shown(), before);
  // The refusal comes before anything is saved: not even the first key was written.
  EXPECT_EQ(Key("zoomid"), "<none>");
}

TEST_F(PanelFieldsTest, TheDateContainerShowsWithEitherDate) {
  OpenFixture();
  // The container shows when at least one of its dates does. The cases run on the same window, so
  // the later ones also prove that rows hidden before come back.
  struct Case {
    std::initializer_list<int> Fields;
    bool Container, Expires, Assigned;
  } cases[] = {{{pfID, pfNotes}, false, false, false},
               {{pfDateAssigned}, true, false, true},
               {{pfDateExpires, pfWeb}, true, true, false}};
  for (const Case& c : cases) {
    Open();
    ASSERT_TRUE(OKWith(c.Fields));
    EXPECT_EQ(frmMain->pnlZoomDatec->Visible(), c.Container);
    EXPECT_EQ(frmMain->pnlZoomDateExpirec->Visible(), c.Expires);
    EXPECT_EQ(frmMain->pnlZoomDateAssignc->Visible(), c.Assigned);
    for (int i = 0; i < pfCount; ++i)
      EXPECT_EQ(Rows().Rows[i]->Visible(),
                std::find(c.Fields.begin(), c.Fields.end(), i) != c.Fields.end());
  }
}

TEST_F(PanelFieldsTest, WritesTheNineKeys) {
  OpenFixture();
  Open();
  ASSERT_TRUE(OKWith({pfPassword, pfDateAssigned, pfWeb2, pfNotes}));
  // Unticked fields are written as "0" and not left out. Of the two dates only the assigned one is
  // ticked, so "zoomdateassign" is "1" and "zoomdateexpire" is "0".
  const std::pair<const char*, const char*> keys[] = {
      {"zoomid", "0"},         {"zoompassword", "1"}, {"zoomdateexpire", "0"},
      {"zoomdateassign", "1"}, {"zoomemail", "0"},    {"zoomurl", "0"},
      {"zoomurl2", "1"},       {"zoomid2", "0"},      {"zoomnotes", "1"}};
  for (auto [key, value] : keys) EXPECT_EQ(Key(key), value) << key;
}

TEST_F(PanelFieldsTest, ShownRowsStandInTheOrderOfTheItems) {
  OpenFixture();
  // The window, the panel and its page are shown first, so that the rows are really laid out when
  // their positions are read.
  frmMain->Show();
  frmMain->pnlZoom->SetVisible(true);
  frmMain->PC->SetActivePage(frmMain->TSInfo);
  TfrmMain* f = frmMain;
  // Page lists the visible panels from top to bottom. The first case ticks Notes, ID and Web, yet
  // expects ID, Web, Notes: the order of ticking has no effect. The second ticks nine fields and
  // expects eight panels, because both dates stand in one container.
  struct Case {
    std::initializer_list<int> Fields;
    std::vector<TPanel*> Page;
  } cases[] = {
      {{pfNotes, pfID, pfWeb}, {f->pnlZoomIDc, f->pnlZoomURLc, f->pnlZoomNotesc}},
      {{pfID, pfPassword, pfDateExpires, pfDateAssigned, pfEmail, pfWeb, pfWeb2, pfID2, pfNotes},
       {f->pnlZoomIDc, f->pnlZoomPasswordc, f->pnlZoomDatec, f->pnlZoomEmailc, f->pnlZoomURLc,
        f->pnlZoomURL2c, f->pnlZoomID2c, f->pnlZoomNotesc}},
  };
  for (const Case& c : cases) {
    Open();
    ASSERT_TRUE(OKWith(c.Fields));
    Application->ProcessMessages();
    // The bottom of a panel must be the top of the next, which proves the order and also that
    // hidden rows leave no gap.
    for (size_t i = 1; i < c.Page.size(); ++i)
      EXPECT_EQ(c.Page[i - 1]->Top() + c.Page[i - 1]->Height(), c.Page[i]->Top())
          << c.Page[i]->Name().c_str();
  }
}

TEST_F(PanelFieldsTest, TheMainWindowsItemsOpenTheDialog) {
  OpenFixture();
  for (TObject* item : {static_cast<TObject*>(frmMain->mnuViewPasswordFields),
                        static_cast<TObject*>(frmMain->mnuPUPanelFields())}) {
    std::string caption;
    // Set up before the click, which opens a modal dialog. It looks through all open forms, reads
    // the caption while the dialog still exists, and then cancels it.
    TModalScript script([&] {
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TfrmPasswordPanel*>(Screen->CustomForms(i))) {
          caption = box->Caption().c_str();
          box->cmdCancel->Click();
          return true;
        }
      return false;
    });
    if (item == frmMain->mnuViewPasswordFields)
      frmMain->mnuViewPasswordFields->Click();
    else
      frmMain->mnuPUPanelFields()->Click();
    // Together with the caption this proves that either menu item brings up the same dialog.
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(caption, "Display Panel Fields");
  }
  EXPECT_TRUE(frmMain->mnuPUPanelFields()->Enabled());
}

}  // namespace panelfields_test
