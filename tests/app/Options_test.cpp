/*
 * Drives the options form through clicks, typed keys and menu commands, then compares what it left
 * in the ini file, the options record and the live main window. Tests prepare the settings with
 * PutIni and SetOptions, call Open, work the controls, and read back with IniValue and
 * StoredOption. Fonts, colours and the toolbar style take effect as they are picked and outlive
 * Cancel, while the other settings tested here wait for OK. Tests that go through the main
 * window's command set up a TModalScript first, because the form has to be closed from inside that
 * call.
 */
#include "Options.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

#include "AppWindowFixture.h"
#include "Bitmaps.h"
#include "DBTables.h"
#include "DatabasePath.h"
#include "DibSurface.h"
#include "FormatSettings.h"
#include "KeyTyping.h"
#include "LogIn.h"
#include "ModalScript.h"
#include "Registry.h"
#include "Settings.h"
#include "Skins.h"
#include "kxGridDBTableView.h"

namespace options_test {

std::string Ini(const std::string& File, const char* Section, const char* Key) {
  char value[MAX_PATH] = {};
  GetPrivateProfileStringA(Section, Key, "<none>", value, sizeof value, File.c_str());
  return value;
}

// One column of the options record as the database holds it.
Variant StoredOption(const char* Column) {
  // Uses a query of its own rather than DM->qryOptions, so an edit still pending in that dataset
  // does not show up here: the caller sees what was posted. Column goes into the SQL text as it
  // stands, and the value comes from the first record.
  TQuery* q = Create<TQuery>(nullptr);
  q->SetDatabaseName(DatabaseAlias());
  q->SQL()->SetText(AnsiString("select ") + Column + " from Options");
  q->Open();
  Variant value = q->Fields()->Fields(0)->Value();
  q->Free();
  return value;
}

// Serialises the bitmap through a memory stream so that two pictures can be compared as strings.
// An empty bitmap gives an empty string, and the bytes are copied out before the stream that holds
// them is freed.
std::string PictureBytes(TBitmap* Bitmap) {
  if (Bitmap->Empty()) return std::string();
  TMemoryStream* stream = Create<TMemoryStream>();
  Bitmap->SaveToStream(stream);
  std::string bytes(static_cast<const char*>(stream->Memory()), size_t(stream->Size()));
  stream->Free();
  return bytes;
}

// Fixture with the application window up, the fixture database open and at most one options form,
// held in box_. The helpers imitate the user as closely as they can, because setting a control's
// property directly would not show what a click or a key press does.
class OptionsTest : public AppWindowTest {
 protected:
  // The database is opened on top of the base set-up, so a test that needs it closed has to close
  // it itself.
  void SetUp() override {
    AppWindowTest::SetUp();
    OpenFixture();
  }
  // The form goes before the base class takes down what it depends on. A test may have freed it
  // already, and box_ then has to read as null.
  void TearDown() override {
    if (box_) box_->Free();
    AppWindowTest::TearDown();
  }
  // Replaces the whole file, so keys from an earlier case are gone. Binary mode keeps "\r\n" from
  // becoming "\r\r\n", and the temporary stream is flushed and closed at the end of the statement,
  // before the form can read the file.
  void PutIni(const std::string& Text) {
    std::ofstream(folder_ / "qx.ini", std::ios::binary) << Text;
  }
  std::string IniValue(const char* Section, const char* Key) const {
    return Ini(folder_ / "qx.ini", Section, Key);
  }
  // Goes through the application's own dataset and posts, so the values are in the database and no
  // edit is pending when the test goes on.
  void SetOptions(std::initializer_list<std::pair<const char*, Variant>> Values) {
    TQuery* options = DM->qryOptions;
    options->Edit();
    for (const auto& [name, value] : Values) options->FieldByName(name)->SetValue(value);
    options->Post();
  }
  // Frees a form left by an earlier call, so a test may simply call Open again. Show is not modal:
  // the test keeps control and works the form directly, after the waiting messages have been
  // handled.
  TfrmOptions* Open() {
    if (box_) box_->Free();
    box_ = Create<TfrmOptions>(Application);
    box_->Show();
    Application->ProcessMessages();
    return box_;
  }
  // A click of the user on a check box of the page shown.
  void UserClick(TCheckBox* Box) {
    box_->PC->SetActivePage(static_cast<TkxTabSheet*>(Box->Parent()));
    Application->ProcessMessages();
    SendMessageA(Box->Handle(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
  }
  // Replaces an editor's text as typed keys do.
  void Retype(TkxCustomEdit* Edit, const std::string& Text) {
    box_->PC->SetActivePage(static_cast<TkxTabSheet*>(Edit->Parent()));
    Application->ProcessMessages();
    Edit->SetFocus();
    Application->ProcessMessages();
    HWND inner = Edit->InnerControl()->Handle();
    SendMessageA(inner, EM_SETSEL, 0, -1);
    TypeKeys(inner, "\b" + Text);
  }

  // Tests free the form themselves, after which Open and TearDown test this reference before
  // freeing again. It therefore has to become null when the form goes; a plain pointer would
  // dangle and the form would be freed twice.
  TControlRef<TfrmOptions> box_;
};

// The spaces are part of the expected text. After "Arial 10 pt " bold adds "Bold" and italic adds
// " Italic " with a space on both sides, so italic alone shows two spaces in a row. Underline adds
// nothing.
TEST(OptionsTexts, TheFontDescriptionNamesSizeAndStyle) {
  struct Case {
    TFontStyles style;
    const char* text;
  } cases[] = {{TFontStyles(), "Arial 10 pt "},
               {TFontStyles{fsBold}, "Arial 10 pt Bold"},
               {TFontStyles{fsItalic}, "Arial 10 pt  Italic "},
               {TFontStyles{fsBold, fsItalic}, "Arial 10 pt Bold Italic "},
               {TFontStyles{fsUnderline}, "Arial 10 pt "}};
  TFont* font = Create<TFont>();
  font->SetName("Arial");
  font->SetSize(10);
  for (const Case& c : cases) {
    font->SetStyle(c.style);
    EXPECT_EQ(FontDescription(font), c.text);
  }
  font->Free();
}

// The form shows one set of names and the settings store another, and the item index is the
// position in the combo box. Both directions fall back to the light grid, text "lightgrid" and
// item 2, when they do not know the name.
TEST(OptionsTexts, ToolbarChoicesMapToSkinNamesBothWays) {
  struct Case {
    const char* text;
    const char* style;
    int item;
  } cases[] = {{"Clouds", "clouds", 0},
               {"Gears", "gears", 1},
               {"Light Grid", "lightgrid", 2},
               {"Grey", "grey", 3},
               {"White Texture", "whitetexture", 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(ToolbarStyleForText(c.text), c.style);
    EXPECT_EQ(ToolbarItemForStyle(c.style), c.item);
  }
  // Stored style names match in any case, so a hand-edited ini file still finds its item.
  EXPECT_EQ(ToolbarItemForStyle("GEARS"), 1);
  EXPECT_EQ(ToolbarItemForStyle("puzzle"), 2);
  EXPECT_EQ(ToolbarItemForStyle(""), 2);
  // The displayed text, in contrast, must match exactly: "clouds" is not "Clouds" and gets the
  // fallback.
  EXPECT_EQ(ToolbarStyleForText("clouds"), "lightgrid");
  EXPECT_EQ(ToolbarStyleForText("Puzzle"), "lightgrid");
}

TEST_F(OptionsTest, OpeningShowsTheSettingsAndTheOptionsRecord) {
  // The rows also cover odd ini values. An unknown toolbar style shows as "Light Grid". A missing
  // date format means long, but "LONG" shows as short, because only the lower-case word counts as
  // long. A clipboard time outside 0 to 999, such as -1 or 1000, shows as 0, while 999 is kept. In
  // the grid combo the record values 1 and 2 both show "Clicking on password".
  struct Case {
    const char* ini;
    int showpassword, showpasswordgrid;
    const char *toolbar, *date, *view, *viewGrid, *clip;
  } cases[] = {
      {"", 1, 0, "Light Grid", "Long Date", "Mouse moves over password", "Always show password",
       "0"},
      {"[Options]\r\ntoolbarstyle=puzzle\r\ndateformat=LONG\r\nclipboardtimer=-1\r\n", 0, 2,
       "Light Grid", "Short Date", "Always show password", "Clicking on password", "0"},
      {"[Options]\r\ntoolbarstyle=WhiteTexture\r\ndateformat=short\r\nclipboardtimer=5\r\n", 2, 1,
       "White Texture", "Short Date", "Editing password only", "Clicking on password", "5"},
      {"[Options]\r\ntoolbarstyle=gears\r\ndateformat=long\r\nclipboardtimer=1000\r\n", 1, 0,
       "Gears", "Long Date", "Mouse moves over password", "Always show password", "0"},
      {"[Options]\r\nclipboardtimer=0\r\n", 1, 0, "Light Grid", "Long Date",
       "Mouse moves over password", "Always show password", "0"},
      {"[Options]\r\nclipboardtimer=999\r\n", 1, 0, "Light Grid", "Long Date",
       "Mouse moves over password", "Always show password", "999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    PutIni(c.ini);
    SetOptions({{"showpassword", Variant(c.showpassword)},
                {"showpasswordgrid", Variant(c.showpasswordgrid)}});
    // Taken after the case's settings are in place and before the form exists, so that any
    // difference found later comes from opening it.
    const std::string settings = ReadFileText(folder_ / "qx.ini");
    const AnsiString skin = AppState.SkinName;
    Open();
    EXPECT_EQ(box_->cboToolbar->Text(), c.toolbar);
    EXPECT_EQ(box_->cboDateFormat->Text(), c.date);
    EXPECT_EQ(box_->cboViewPassword->Text(), c.view);
    EXPECT_EQ(box_->cboViewPasswordGrid->Text(), c.viewGrid);
    EXPECT_EQ(box_->txtClip->Text(), c.clip);
    // Filling the box from the settings must not count as a touch, or OK would rewrite or delete
    // the remembered password without the user having asked for it.
    EXPECT_FALSE(box_->AutoStartTouched());
    // Opening applies nothing and writes nothing.
    EXPECT_EQ(ReadFileText(folder_ / "qx.ini"), settings);
    EXPECT_EQ(AppState.SkinName, skin);
    box_->Free();
  }
}

TEST_F(OptionsTest, EveryBoxAndSpinEditorShowsItsKeyOrItsDefault) {
  // Pairs a check box, named by a pointer to member, with its ini key and its value when the key
  // is missing. Pointers to members let the same table serve two different forms, the one opened
  // on defaults and the one opened on the opposite values.
  struct Row {
    TCheckBox* TfrmOptions::*box;
    const char *section, *key;
    bool byDefault;
  } boxes[] = {
      {&TfrmOptions::chkScreenPos, "Options", "screenpos", false},
      {&TfrmOptions::chkWarn, "Options", "warn", false},
      {&TfrmOptions::chkOnTop, "Options", "ontop", false},
      {&TfrmOptions::chkDropDown, "Options", "dropdown", false},
      {&TfrmOptions::chkMinonClose, "Options", "minonclose", false},
      {&TfrmOptions::chkAutoStart, "Options", "autostart", false},
      {&TfrmOptions::chkMinimize, "Options", "mintosystray", false},
      {&TfrmOptions::chkLastNode, "Options", "lastnode", true},
      {&TfrmOptions::chkExpire, "ExpireOptions", "showwarning", true},
      {&TfrmOptions::chkUpdate, "Updates", "checkupdate", true},
      {&TfrmOptions::chkButtonSound, "SoundOptions", "buttons", true},
      {&TfrmOptions::chkAccess, "SoundOptions", "access", true},
  };
  // Missing keys: the defaults.
  Open();
  for (const Row& r : boxes) EXPECT_EQ(((*box_).*r.box)->Checked(), r.byDefault) << r.key;
  EXPECT_EQ(box_->SpinExpire->Value().AsInteger(), 7);
  EXPECT_EQ(box_->SpinUpdateDays->Value().AsInteger(), 30);
  box_->Free();

  // Every key the opposite of its default ("lastnode" as a group number reads true).
  PutIni("");
  // Writing the opposite of the default proves that the key is read: "screenpos" gets "1" and must
  // show ticked, "showwarning" gets "0" and must show clear. A box wired to the wrong key would
  // keep its default and fail.
  for (const Row& r : boxes)
    WritePrivateProfileStringA(r.section, r.key, r.byDefault ? "0" : "1",
                               (folder_ / "qx.ini").c_str());
  WritePrivateProfileStringA("ExpireOptions", "interval", "3", (folder_ / "qx.ini").c_str());
  WritePrivateProfileStringA("Updates", "update", "12", (folder_ / "qx.ini").c_str());
  Open();
  for (const Row& r : boxes) EXPECT_EQ(((*box_).*r.box)->Checked(), !r.byDefault) << r.key;
  EXPECT_EQ(box_->SpinExpire->Value().AsInteger(), 3);
  EXPECT_EQ(box_->SpinUpdateDays->Value().AsInteger(), 12);
  // The data-bound controls show the record.
  SetOptions({{"promptpassword", Variant(false)},
              {"pwdsystray", Variant(true)},
              {"dbmaintfreq", Variant(42)}});
  Application->ProcessMessages();
  EXPECT_FALSE(box_->chkPrompt->Checked());
  EXPECT_TRUE(box_->cboRestorePermission->Checked());
  EXPECT_EQ(box_->cboDBMaint->Value().AsInteger(), 42);
  // The fonts and colours of the main window.
  EXPECT_EQ(box_->lblTree->Caption(), FontDescription(frmMain->Treekx->Font()));
  EXPECT_EQ(box_->lblGrid->Font()->Name(), frmMain->GridContent->Font()->Name());
  EXPECT_EQ(box_->ShapeRow1->Brush()->Color(), frmMain->GridEven->Color());
  EXPECT_EQ(box_->ShapeRow2->Brush()->Color(), frmMain->GridOdd->Color());
  EXPECT_EQ(box_->ShapeGroup->Brush()->Color(), frmMain->Treekx->Color());
}

TEST_F(OptionsTest, OkWritesEveryKeyAndAppliesIt) {
  // A group number other than 0 opens chkLastNode ticked, so the click below clears it and OK
  // writes "0".
  PutIni("[Options]\r\nlastnode=4\r\n");
  SetOptions({{"dbmaintcount", Variant(50)},
              {"dbmaintfreq", Variant(100)},
              {"promptpassword", Variant(true)},
              {"pwdsystray", Variant(false)},
              {"showpassword", Variant(1)},
              {"showpasswordgrid", Variant(1)}});
  Open();
  // chkAutoStart and chkMinimize are left out because a click on one can change the other. Both
  // stay clear, and the table of written keys expects "0" for them.
  struct Row {
    TCheckBox* TfrmOptions::*box;
    const char *section, *key;
  } boxes[] = {
      {&TfrmOptions::chkScreenPos, "Options", "screenpos"},
      {&TfrmOptions::chkWarn, "Options", "warn"},
      {&TfrmOptions::chkOnTop, "Options", "ontop"},
      {&TfrmOptions::chkDropDown, "Options", "dropdown"},
      {&TfrmOptions::chkMinonClose, "Options", "minonclose"},
      {&TfrmOptions::chkLastNode, "Options", "lastnode"},
      {&TfrmOptions::chkExpire, "ExpireOptions", "showwarning"},
      {&TfrmOptions::chkUpdate, "Updates", "checkupdate"},
      {&TfrmOptions::chkButtonSound, "SoundOptions", "buttons"},
      {&TfrmOptions::chkAccess, "SoundOptions", "access"},
  };
  // Every box the other way round than it opened.
  for (const Row& r : boxes) UserClick((*box_).*r.box);
  Retype(box_->SpinExpire, "9");
  Retype(box_->SpinUpdateDays, "45");
  Retype(box_->txtClip, "12");
  // Item 1 is the short date. Item 0 of the two password combos is stored in the record as 0,
  // whereas the record was prepared with 1, so the change is visible.
  box_->cboDateFormat->SetItemIndex(1);
  box_->cboViewPassword->SetItemIndex(0);
  box_->cboViewPasswordGrid->SetItemIndex(0);
  // The three data-bound controls.
  box_->PC->SetActivePage(box_->TSGeneral);
  // The bound boxes are worked with the space bar. They need the focus first, and the key-up
  // carries the two top bits of lParam that Windows sets for a released key.
  box_->chkPrompt->SetFocus();
  SendMessageA(box_->chkPrompt->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(box_->chkPrompt->Handle(), WM_KEYUP, VK_SPACE, 0xC0000000);
  box_->PC->SetActivePage(box_->TSSecurity);
  box_->cboRestorePermission->SetFocus();
  SendMessageA(box_->cboRestorePermission->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(box_->cboRestorePermission->Handle(), WM_KEYUP, VK_SPACE, 0xC0000000);
  Retype(box_->cboDBMaint, "10");
  // Enter in the editor presses the default button.
  PressEnter(box_->cboDBMaint->InnerControl()->Handle());
  // The message after << is evaluated only when the expectation fails, so Boxes()[0] is not
  // reached while the list is empty.
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  // OK hides the form but does not free it, which is why box_ can still be asked for its labels
  // further down.
  EXPECT_FALSE(box_->Visible());

  struct Written {
    const char *section, *key, *text;
  } written[] = {
      {"Options", "autostart", "0"},      {"Options", "mintosystray", "0"},
      {"SoundOptions", "buttons", "0"},   {"SoundOptions", "access", "0"},
      {"Options", "screenpos", "1"},      {"ExpireOptions", "showwarning", "0"},
      {"ExpireOptions", "interval", "9"}, {"Updates", "checkupdate", "0"},
      {"Updates", "update", "45"},        {"Options", "warn", "1"},
      {"Options", "lastnode", "0"},       {"Options", "clipboardtimer", "12"},
      {"Options", "dateformat", "short"}, {"Options", "dropdown", "1"},
      {"Options", "minonclose", "1"},     {"Options", "ontop", "1"},
  };
  for (const Written& w : written) EXPECT_EQ(IniValue(w.section, w.key), w.text) << w.key;

  // From here on the running program is checked, not the file: OK has to apply the settings at
  // once, without a restart. "warn" drives ConfirmSave, and "minonclose" turns CloseForReal off.
  EXPECT_TRUE(StoreState.ConfirmSave);
  EXPECT_FALSE(AppState.CloseForReal);
  EXPECT_EQ(frmMain->FormStyle(), fsStayOnTop);
  const TDateDisplayFormats formats =
      DateDisplayFormatsFor("short", FormatSettings().ShortDateFormat);
  EXPECT_EQ(DM->qryPasswordsAssignDate->DisplayFormat(), formats.AccountDates);
  EXPECT_EQ(DM->qryPasswordsExpireDate->DisplayFormat(), formats.AccountDates);
  // "dropdown" swaps the plain ID editor for the one with a list; exactly one of the two is
  // visible.
  EXPECT_TRUE(frmMain->txtIDcL->Visible());
  EXPECT_FALSE(frmMain->txtIDc->Visible());
  // The setting is in seconds and the timer in milliseconds: 12 becomes 12000.
  EXPECT_EQ(frmMain->TimerClipboard->Interval(), 12000u);
  EXPECT_FALSE(AppState.ButtonSoundsEnabled);
  EXPECT_FALSE(StoreState.AccessSounds);
  EXPECT_EQ(frmMain->Treekx->Font()->Name(), box_->lblTree->Font()->Name());
  EXPECT_EQ(frmMain->Treekx->Font()->Color(), box_->lblTree->Font()->Color());

  // The record was posted with the combo indexes and the bound values; the
  // running maintenance count came down to the new interval.
  EXPECT_EQ(DM->qryOptions->State(), dsBrowse);
  // These go past the dataset to the database, so they also prove that the edit was posted and not
  // merely held.
  EXPECT_EQ(StoredOption("showpassword").AsInteger(), 0);
  EXPECT_EQ(StoredOption("showpasswordgrid").AsInteger(), 0);
  EXPECT_FALSE(StoredOption("promptpassword").AsBoolean());
  EXPECT_TRUE(StoredOption("pwdsystray").AsBoolean());
  EXPECT_EQ(StoredOption("dbmaintfreq").AsInteger(), 10);
  // The count stood at 50 and the interval became 10, so the count is lowered to 10. Without that
  // it would already lie beyond its own interval.
  EXPECT_EQ(StoredOption("dbmaintcount").AsInteger(), 10);

  // Back again: the other value of each box's key, and a count below the
  // interval stays.
  std::map<std::string, std::string> first;
  // Remembers what the first OK wrote, since the second round must give the opposite for each box.
  // The key names differ across the sections, so the key alone identifies the entry.
  for (const Row& r : boxes) first[r.key] = IniValue(r.section, r.key);
  SetOptions({{"dbmaintcount", Variant(3)}});
  Open();
  for (const Row& r : boxes) UserClick((*box_).*r.box);
  box_->cboDateFormat->SetItemIndex(0);
  box_->cmdOK->Click();
  for (const Row& r : boxes)
    EXPECT_EQ(IniValue(r.section, r.key), first[r.key] == "0" ? "1" : "0") << r.key;
  EXPECT_EQ(IniValue("Options", "dateformat"), "long");
  EXPECT_FALSE(StoreState.ConfirmSave);
  EXPECT_TRUE(AppState.CloseForReal);
  EXPECT_EQ(frmMain->FormStyle(), fsNormal);
  EXPECT_FALSE(frmMain->txtIDcL->Visible());
  // The interval is still 10 from the first round, and 3 lies below it, so the count is not reset.
  EXPECT_EQ(StoredOption("dbmaintcount").AsInteger(), 3);
}

TEST_F(OptionsTest, TheRememberedPasswordFollowsTheAutoStartBoxOnlyWhenTouched) {
  // What decides is whether the user clicked the box, not whether it ends up different: two clicks
  // leave it clear as it began, yet the file is deleted. With no click OK leaves the file as it
  // was, whatever the box shows.
  struct Case {
    const char* name;
    const char* autostart;
    bool fileBefore;
    int clicks;  // user clicks on "Auto-enter password on program start"
    enum { Written, Deleted, Unchanged } outcome;
  } cases[] = {
      {"touched and ticked", "0", false, 1, Case::Written},
      {"touched and ticked over an old file", "0", true, 1, Case::Written},
      {"touched and cleared", "1", true, 1, Case::Deleted},
      {"ticked and cleared again", "0", true, 2, Case::Deleted},
      {"untouched, on", "1", true, 0, Case::Unchanged},
      {"untouched, off", "0", true, 0, Case::Unchanged},
      {"untouched, off, no file", "0", false, 0, Case::Unchanged},
  };
  const std::string file = folder_ / "clborr.dll";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file outlives a round of the loop, so it is removed before the case decides whether an
    // old one exists.
    DeleteFileA(file.c_str());
    if (c.fileBefore) {
      // A recognisable content, so that "left alone" can be told from "written again".
      std::ofstream(file, std::ios::binary) << "old bytes";
    }
    PutIni(std::string("[Options]\r\nautostart=") + c.autostart + "\r\n");
    Open();
    for (int i = 0; i < c.clicks; ++i) UserClick(box_->chkAutoStart);
    EXPECT_EQ(box_->AutoStartTouched(), c.clicks > 0);
    // Read before OK, as the ini key must follow the final state of the box even in the cases
    // where the password file is not touched.
    const bool ticked = box_->chkAutoStart->Checked();
    box_->cmdOK->Click();
    EXPECT_EQ(IniValue("Options", "autostart"), ticked ? "1" : "0");
    switch (c.outcome) {
      case Case::Written:
        // The checks after this one read the file, so there is no point in going on without it.
        ASSERT_TRUE(FileExists(file.c_str()));
        // The password must come back in full through the program's own reader, while the raw file
        // must not contain it as plain text.
        EXPECT_EQ(LoadRememberedPassword(), kFixturePassword);
        EXPECT_EQ(ReadFileText(file).find(kFixturePassword), std::string::npos);
        break;
      case Case::Deleted:
        EXPECT_FALSE(FileExists(file.c_str()));
        break;
      case Case::Unchanged:
        EXPECT_EQ(FileExists(file.c_str()), c.fileBefore);
        if (c.fileBefore) {
          EXPECT_EQ(ReadFileText(file), "old bytes");
        }
        break;
    }
    box_->Free();
  }
}

TEST_F(OptionsTest, MinimizeToTrayAndAutoStartGoTogether) {
  // Ticking minimize also ticks auto-start, and that counts as a touch only if auto-start was
  // clear before. Clearing minimize leaves auto-start alone. Clearing auto-start clears minimize
  // too. The last row starts from minimize without auto-start, a pair that the ini file can hold
  // though the boxes do not produce it.
  struct Case {
    const char* ini;
    bool clickMinimize;  // else a click on the auto-start box
    bool autoStart, minimize, touched;
  } cases[] = {
      {"autostart=0\r\nmintosystray=0", true, true, true, true},
      {"autostart=1\r\nmintosystray=0", true, true, true, false},
      {"autostart=1\r\nmintosystray=1", true, true, false, false},
      {"autostart=1\r\nmintosystray=1", false, false, false, true},
      {"autostart=1\r\nmintosystray=0", false, false, false, true},
      {"autostart=0\r\nmintosystray=1", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ini) + (c.clickMinimize ? " minimize" : " auto-start"));
    PutIni(std::string("[Options]\r\n") + c.ini + "\r\n");
    Open();
    // Checked before the click, so that a touch seen afterwards is known to come from the click
    // and not from loading the pair.
    EXPECT_FALSE(box_->AutoStartTouched());
    UserClick(c.clickMinimize ? box_->chkMinimize : box_->chkAutoStart);
    EXPECT_EQ(box_->chkAutoStart->Checked(), c.autoStart);
    EXPECT_EQ(box_->chkMinimize->Checked(), c.minimize);
    EXPECT_EQ(box_->AutoStartTouched(), c.touched);
    box_->Free();
  }
}

TEST_F(OptionsTest, ChoicesStoredAtOnceStayAfterCancelAndTheRecordIsLeftAlone) {
  PutIni("[Options]\r\ntoolbarstyle=lightgrid\r\n");
  SetOptions({{"dbmaintfreq", Variant(100)}, {"promptpassword", Variant(true)}});
  // Answers are queued before the dialogs appear. The three colours are used up in the order of
  // the clicks in the script: the tree, then row 1, then row 2.
  ui_.Answer(TScriptedUIService::ukFont, 1, "Courier New");
  ui_.AnswerColor(RGB(10, 20, 30));
  ui_.AnswerColor(RGB(255, 0, 0));
  ui_.AnswerColor(RGB(70, 80, 90));
  // Set up before the command, since the form is modal and has to be worked from inside that call.
  // The lambda returns false as long as the options form is not the active, visible one, and true
  // once it has clicked Cancel.
  TModalScript script([&] {
    TfrmOptions* box = dynamic_cast<TfrmOptions*>(Screen->ActiveCustomForm());
    if (!box || !box->Visible()) return false;
    box->cmdFontTree->Click();
    box->cmdGroupColor->Click();
    box->cmdRow1->Click();
    box->cmdRow2->Click();
    // Picking "Clouds" takes effect here and now, before Cancel; the bound values that follow must
    // not.
    box->cboToolbar->SetItemIndex(0);
    // Values typed into the bound controls, never confirmed.
    box->PC->SetActivePage(box->TSAdvanced);
    box->cboDBMaint->SetFocus();
    HWND inner = box->cboDBMaint->InnerControl()->Handle();
    SendMessageA(inner, EM_SETSEL, 0, -1);
    TypeKeys(inner, "77");
    box->PC->SetActivePage(box->TSGeneral);
    box->chkPrompt->SetFocus();
    SendMessageA(box->chkPrompt->Handle(), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(box->chkPrompt->Handle(), WM_KEYUP, VK_SPACE, 0xC0000000);
    box->cmdCancel->Click();
    return true;
  });
  frmMain->mnuEditOptionsClick(frmMain->mnuEditOptions);
  ASSERT_TRUE(script.Done());

  // The font dialog: effects, fonts that exist, 18 points at the most.
  auto fonts = ui_.RequestsOf(TScriptedUIService::ukFont);
  ASSERT_EQ(fonts.size(), 1u);
  // The mask singles out the three flags that matter, so other flags may be set without breaking
  // the test.
  EXPECT_EQ(fonts[0].Flags & (CF_EFFECTS | CF_FORCEFONTEXIST | CF_LIMITSIZE),
            unsigned(CF_EFFECTS | CF_FORCEFONTEXIST | CF_LIMITSIZE));
  // The font: in the registry, on the tree.
  TFont* font = Create<TFont>();
  TRegistry* registry = Create<TRegistry>();
  ReadFontFromRegistry(registry, DatabaseAliasKey(), "treefont", font);
  registry->Free();
  EXPECT_EQ(font->Name(), "Courier New");
  font->Free();
  EXPECT_EQ(frmMain->Treekx->Font()->Name(), "Courier New");
  // The colours: as colour texts in the settings, on the window.
  // (a colour with a name by its name, any other as a hexadecimal literal)
  EXPECT_EQ(IniValue("Options", "treecolor"), "$001E140A");
  EXPECT_EQ(IniValue("Options", "rowcolor1"), "clRed");
  EXPECT_EQ(IniValue("Options", "rowcolor2"), "$005A5046");
  // and read back as they were chosen at the next start.
  EXPECT_EQ(ReadTreeColor(), TColor(RGB(10, 20, 30)));
  EXPECT_EQ(ReadRowColor1(), clRed);
  EXPECT_EQ(ReadRowColor2(), TColor(RGB(70, 80, 90)));
  EXPECT_EQ(frmMain->Treekx->Color(), TColor(RGB(10, 20, 30)));
  EXPECT_EQ(frmMain->ShapeTreeTop->Brush()->Color(), TColor(RGB(10, 20, 30)));
  EXPECT_EQ(frmMain->ShapeTreeTop->Pen()->Color(), TColor(RGB(10, 20, 30)));
  EXPECT_EQ(frmMain->GridEven->Color(), clRed);
  EXPECT_EQ(frmMain->GridOdd->Color(), TColor(RGB(70, 80, 90)));
  // The pictures.
  EXPECT_EQ(IniValue("Options", "toolbarstyle"), "clouds");
  EXPECT_EQ(AppState.SkinName, "clouds");
  // The button is compared byte for byte with the skin's resource, because SkinName alone would
  // not show that the pictures were exchanged.
  TBitmap* clouds = Create<TBitmap>();
  clouds->LoadFromResourceName(HInstance(),
                               SkinPictureName("clouds", "TBFind", TPictureState::Normal));
  EXPECT_EQ(PictureBytes(frmMain->TBFind->Picture()->Bitmap()), PictureBytes(clouds));
  clouds->Free();
  // Nothing else was written, and the record holds what it held.
  EXPECT_EQ(IniValue("Options", "dateformat"), "<none>");
  // The typed values put the record into edit state, and Cancel has to end that. An edit left open
  // would be saved by a later post.
  EXPECT_NE(DM->qryOptions->State(), dsEdit);
  EXPECT_EQ(StoredOption("dbmaintfreq").AsInteger(), 100);
  EXPECT_TRUE(StoredOption("promptpassword").AsBoolean());
  // Not even the close of the database, which posts the record, saves them.
  CloseDatabase(*DM);
  OpenDatabase(*DM, kFixturePassword);
  EXPECT_EQ(StoredOption("dbmaintfreq").AsInteger(), 100);
  EXPECT_TRUE(StoredOption("promptpassword").AsBoolean());
}

TEST_F(OptionsTest, EscClosesWithoutWritingAndDropsTheRecordsPendingEdit) {
  SetOptions({{"promptpassword", Variant(true)}});
  Open();
  box_->PC->SetActivePage(box_->TSGeneral);
  box_->chkPrompt->SetFocus();
  SendMessageA(box_->chkPrompt->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(box_->chkPrompt->Handle(), WM_KEYUP, VK_SPACE, 0xC0000000);
  // The space bar alone has started an edit of the record; without this state the check after Esc
  // would prove nothing.
  EXPECT_EQ(DM->qryOptions->State(), dsEdit);
  UserClick(box_->chkWarn);
  // Esc typed into an editor stays there; the form sees it first and closes.
  Retype(box_->SpinExpire, "3");
  SendMessageA(box_->SpinExpire->InnerControl()->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  Application->ProcessMessages();
  EXPECT_FALSE(box_->Visible());
  // Closing with Esc cancels the edit, so the dataset shows the stored value again. The unbound
  // controls, chkWarn and SpinExpire, were not written either: their keys are still missing.
  EXPECT_EQ(DM->qryOptions->State(), dsBrowse);
  EXPECT_TRUE(DM->qryOptions->FieldByName("promptpassword")->AsBoolean());
  EXPECT_EQ(IniValue("Options", "warn"), "<none>");
  EXPECT_EQ(IniValue("ExpireOptions", "interval"), "<none>");
}

TEST_F(OptionsTest, OutOfRangeValuesAreRefused) {
  // The accepted range for the maintenance interval is 5 to 250, tested on both sides of each end.
  // The message speaks of the lower end, and 251 brings the same text.
  struct Case {
    const char* typed;
    bool refused;
  } maint[] = {{"4", true}, {"251", true}, {"5", false}, {"250", false}};
  for (const Case& c : maint) {
    SCOPED_TRACE(c.typed);
    // Starts each case from 100, which none of them types, so a refused value and a stored one can
    // be told apart.
    SetOptions({{"dbmaintfreq", Variant(100)}});
    ui_.Clear();
    Open();
    Retype(box_->cboDBMaint, c.typed);
    PressEnter(box_->cboDBMaint->InnerControl()->Handle());
    if (c.refused) {
      EXPECT_EQ(Boxes(), (std::vector<std::string>{"Please enter a value greater than 4!"}));
      EXPECT_TRUE(box_->Visible());
      EXPECT_EQ(StoredOption("dbmaintfreq").AsInteger(), 100);
      // A refusal leaves the form open with the value still pending, so Cancel is needed to drop
      // it before the next case edits the record.
      box_->cmdCancel->Click();
    } else {
      EXPECT_TRUE(Boxes().empty());
      EXPECT_FALSE(box_->Visible());
      EXPECT_EQ(StoredOption("dbmaintfreq").AsInteger(), atoi(c.typed));
    }
    box_->Free();
  }
  // The clipboard time is accepted from 0 to 999. Here the number of message boxes is checked, not
  // their text.
  Case clip[] = {{"1000", true}, {"999", false}, {"0", false}};
  for (const Case& c : clip) {
    SCOPED_TRACE(c.typed);
    ui_.Clear();
    Open();
    Retype(box_->txtClip, c.typed);
    PressEnter(box_->txtClip->InnerControl()->Handle());
    EXPECT_EQ(Boxes().size(), c.refused ? 1u : 0u);
    EXPECT_EQ(box_->Visible(), c.refused);
    if (!c.refused) {
      EXPECT_EQ(IniValue("Options", "clipboardtimer"), c.typed);
    }
    box_->Free();
  }
  // The value of the last accepted case, where 0 is stored as a number like any other and not
  // dropped.
  EXPECT_EQ(IniValue("Options", "clipboardtimer"), "0");
}

TEST_F(OptionsTest, AToolbarPickedWithTheKeyboardShowsAndIsStoredAtOnce) {
  Open();
  box_->PC->SetActivePage(box_->TSDisplay);
  box_->cboToolbar->SetFocus();
  Application->ProcessMessages();
  HWND inner = box_->cboToolbar->InnerControl()->Handle();
  // From "Light Grid" one item down: "Grey".
  SendMessageA(inner, WM_KEYDOWN, VK_DOWN, 1);
  SendMessageA(inner, WM_KEYUP, VK_DOWN, 0xC0000001);
  Application->ProcessMessages();
  EXPECT_EQ(box_->cboToolbar->Text(), "Grey");
  EXPECT_EQ(AppState.SkinName, "grey");
  EXPECT_EQ(IniValue("Options", "toolbarstyle"), "grey");
}

TEST_F(OptionsTest, APageChangeFocusesItsFirstControl) {
  Open();
  // Filled after Open, since it holds pointers to controls of the form just created.
  struct Case {
    TkxTabSheet* TfrmOptions::*page;
    TWinControl* first;
  } cases[] = {{&TfrmOptions::TSStartup, box_->chkAutoStart},
               {&TfrmOptions::TSSounds, box_->chkButtonSound},
               {&TfrmOptions::TSDisplay, box_->cboToolbar},
               {&TfrmOptions::TSGeneral, box_->chkPrompt}};
  for (const Case& c : cases) {
    // The page is changed through the tab index, as a click on a tab would, and not through
    // SetActivePage.
    box_->PC->SetTabIndex(((*box_).*c.page)->PageIndex());
    Application->ProcessMessages();
    HWND focus = GetFocus();
    // A combo box or similar editor passes the focus to a window inside itself, so a child of the
    // expected control counts as well.
    EXPECT_TRUE(focus == c.first->Handle() || IsChild(c.first->Handle(), focus)) << c.first->Name();
  }
}

// Every label sized to its caption shows it whole: the caption drawn
// unclipped at the label's place is found pixel for pixel in the painted page
// ("Show password in the password panel" had lost its "l").
TEST_F(OptionsTest, EverySizedLabelShowsItsWholeCaption) {
  Open();
  int checked = 0;
  for (int p = 0; p < box_->PC->PageCount(); ++p) {
    TkxTabSheet* page = box_->PC->Pages(p);
    box_->PC->SetActivePage(page);
    Application->ProcessMessages();
    DibSurface painted(page->Width(), page->Height());
    page->PaintTo(painted.DC(), 0, 0);
    for (int c = 0; c < page->ControlCount(); ++c) {
      auto* label = dynamic_cast<TLabel*>(page->Controls(c));
      // Labels that wrap or have a fixed size may cut their caption on purpose and are left out.
      if (!label || !label->AutoSize() || label->WordWrap() || label->Caption().empty()) continue;
      SCOPED_TRACE(label->Name().c_str());
      // The top left pixel of the label is taken as the background, and the comparison surface is
      // filled with it, so that the text's blended edges come out the same on both.
      const COLORREF paper = painted.At(label->Left(), label->Top());
      DibSurface whole(page->Width(), page->Height(), paper);
      HGDIOBJ old = SelectObject(whole.DC(), label->Font()->Handle());
      SetBkMode(whole.DC(), TRANSPARENT);
      SetTextColor(whole.DC(), ColorToRGB(label->Font()->Color()));
      // The rectangle is a single pixel because it only gives the starting point. DT_NOCLIP lets
      // the text run past it, so the label's own width has no influence on this drawing.
      RECT at{label->Left(), label->Top(), label->Left() + 1, label->Top() + 1};
      DrawTextA(whole.DC(), label->Caption().c_str(), -1, &at, DT_EXPANDTABS | DT_NOCLIP);
      // The label's font is taken out of the DC before the surface goes, as it belongs to the
      // label.
      SelectObject(whole.DC(), old);
      int drawn = 0, lost = 0, right = -1;
      for (int y = 0; y < whole.Height(); ++y)
        for (int x = 0; x < whole.Width(); ++x) {
          if (whole.At(x, y) == paper) continue;
          ++drawn;
          right = std::max(right, x);
          // A pixel counts as lost when the caption should have drawn there and the page shows
          // another colour, as it does where the label's edge cuts off a letter.
          lost += painted.At(x, y) != whole.At(x, y);
        }
      // An empty drawing would have no lost pixels and pass without having compared anything.
      EXPECT_GT(drawn, 0);
      EXPECT_EQ(lost, 0) << "drawn to x=" << right
                         << ", the label ends at x=" << label->Left() + label->Width() - 1;
      ++checked;
    }
  }
  // Guards the loop itself: if the filter let hardly any label through, the test would otherwise
  // succeed on nothing.
  EXPECT_GE(checked, 15) << "the pages' labels";
}

TEST_F(OptionsTest, ThePictureOpensTheDialogStandingInItsPlace) {
  TMyImage* picture = frmMain->TBOptions;
  const TPoint home(picture->Left(), picture->Top());
  // A position the picture cannot have at home, so the comparison fails unless the script has
  // really recorded one.
  TPoint during(-1, -1);
  TModalScript script([&] {
    TfrmOptions* box = dynamic_cast<TfrmOptions*>(Screen->ActiveCustomForm());
    if (!box || !box->Visible()) return false;
    during = TPoint(picture->Left(), picture->Top());
    box->cmdCancel->Click();
    return true;
  });
  HWND bar = picture->Parent()->Handle();
  // The messages go to the window of the picture's parent, so the point is given in the parent's
  // coordinates, five pixels inside the picture.
  const LPARAM at = MAKELPARAM(home.X + 5, home.Y + 5);
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(bar, WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(script.Done());
  EXPECT_EQ(during, home);
  EXPECT_EQ(TPoint(picture->Left(), picture->Top()), home);
}

// The cursor as a query opened.
struct TOpenCursor : TObject {
  // Adds one entry per opening, so the length of the list shows how often the query was opened and
  // its content under which cursor.
  void AfterOpen(TDataSet*) { cursors.push_back(Screen->Cursor()); }
  std::vector<TCursor> cursors;
};

// The distinct values the drop-down editors offer cost a scan of every account
// each: they are read only while those editors are chosen, under the wait
// cursor.
TEST_F(OptionsTest, TheDropDownListsAreReadOnlyWhileTheirEditorsAreChosen) {
  // Lists the open lookup queries in the order of LookupQueries(), and the names in "all" below
  // have to stand in that same order.
  auto read = [] {
    std::vector<AnsiString> names;
    for (TQuery* q : DM->LookupQueries())
      if (q->Active()) names.push_back(q->Name());
    return names;
  };
  const std::vector<AnsiString> none;
  const std::vector<AnsiString> all = {"qryLookupPasswords", "qryLookupID",   "qryLookupID2",
                                       "qryLookupURL",       "qryLookupURL2", "qryLookupEmail"};
  // The test depends on starting with the setting off, because toggle only flips it.
  ASSERT_EQ(IniValue("Options", "dropdown"), "<none>");
  EXPECT_EQ(read(), none);
  EXPECT_FALSE(frmMain->txtIDcL->Visible());
  auto toggle = [this] {
    Open();
    UserClick(box_->chkDropDown);
    box_->cmdOK->Click();
  };
  // An account posted meanwhile leaves them unread.
  SelectOnlyMail();
  DM->qryPasswords->Edit();
  // A value no other account is expected to hold; it must turn up in the lists once they are read.
  DM->qryPasswordsID->SetAsString("fresh.id");
  DM->qryPasswords->Post();
  EXPECT_EQ(read(), none);

  TOpenCursor opened;
  // Hooked up just for the one toggle and taken off again, as the handler points to a local
  // object.
  DM->qryLookupID->AfterOpen = TDataSetNotifyEvent(&opened, &TOpenCursor::AfterOpen);
  toggle();
  DM->qryLookupID->AfterOpen = nullptr;
  EXPECT_EQ(read(), all);
  // One entry means that the query was opened once, and the hourglass was showing at that moment.
  EXPECT_EQ(opened.cursors, std::vector<TCursor>{crHourGlass});
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_TRUE(frmMain->txtIDcL->Visible());
  EXPECT_TRUE(DM->qryLookupID->Locate("ID", Variant("fresh.id"), TLocateOptions()));
  // The panel's and the grid's drop-downs list them.
  for (TkxLookupComboBoxProperties* p :
       {frmMain->txtIDcL->Properties(), frmMain->repIDLookup->Properties()}) {
    ASSERT_NE(p->GetListDBDataController(), nullptr);
    EXPECT_EQ(p->GetListDBDataController()->GetRecordCount(), DM->qryLookupID->RecordCount());
  }
  // A save puts its new value into what the drop-downs list and takes out the
  // one no account holds any more, without reading the lists again.
  DM->qryPasswords->Edit();
  // The same account changes from "fresh.id" to "fresher.id", so the old value has lost its only
  // holder and must leave the list.
  DM->qryPasswordsID->SetAsString("fresher.id");
  DM->qryPasswords->Post();
  for (TkxLookupComboBoxProperties* p :
       {frmMain->txtIDcL->Properties(), frmMain->repIDLookup->Properties()}) {
    TkxCustomDataController* list = p->GetListDBDataController();
    std::vector<std::string> listed;
    // Goes through the records of the list the editor shows, reading column 0, and not through the
    // query, since it is the drop-down that has to be up to date.
    for (int r = 0; r < list->GetRecordCount(); ++r)
      listed.push_back(list->GetDisplayText(r, 0).c_str());
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "fresher.id"), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "fresh.id"), 0);
  }
  // Chosen, they are read at the next open too.
  CloseDatabase(*DM);
  OpenFixture();
  EXPECT_EQ(read(), all);

  // The second toggle turns the setting off: the queries must be closed again and the plain editor
  // is back.
  toggle();
  EXPECT_EQ(read(), none);
  EXPECT_FALSE(frmMain->txtIDcL->Visible());
}

TEST_F(OptionsTest, TheCommandNeedsAnOpenDatabase) {
  CloseDatabase(*DM);
  bool opened = false;
  TModalScript script(
      [&] {
        if (TfrmOptions* box = dynamic_cast<TfrmOptions*>(Screen->ActiveCustomForm())) {
          opened = true;
          box->cmdCancel->Click();
        }
        return opened;
      },
      500);
  frmMain->mnuEditOptionsClick(frmMain->mnuEditOptions);
  EXPECT_FALSE(opened);
}

}  // namespace options_test
