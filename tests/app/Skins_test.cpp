/*
 * Checks the program's look and where it is kept: toolbar pictures by skin, grid colours, hover
 * and press behaviour of the buttons, and fonts and grid layout in the registry. The picture tests
 * build a bare form whose controls carry the names the skin code looks for, then recognise each
 * picture by comparing its bytes with the program's bitmap resources. Settings go to an INI file
 * in a scratch folder, registry values to keys that the fixtures clear before and after. The hover
 * tests add a database and a scripted sound service, and the last fixture repeats the main checks
 * on the real main window. Global state is saved in SetUp and put back in TearDown.
 */
#include "Skins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "AppEnvironment.h"
#include "Bitmaps.h"
#include "Classes.h"
#include "DataModule.h"
#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "DatabaseSchema.h"
#include "FixtureDatabase.h"
#include "Global.h"
#include "Main.h"
#include "PictureButtons.h"
#include "Registry.h"
#include "ScratchFolder.h"
#include "Settings.h"
#include "UIService.h"
#include "kxGrid.h"
#include "kxGridTableView.h"
#include "kxStyles.h"

namespace {

// The bytes of a picture, to compare two pictures.
std::string PictureBytes(TBitmap* Bitmap) {
  // A control without a picture gives an empty string instead of the bytes of an empty bitmap,
  // which equals no resource that has a picture.
  if (Bitmap->Empty()) return std::string();
  TMemoryStream* stream = Create<TMemoryStream>();
  Bitmap->SaveToStream(stream);
  // The string takes its own copy, because the memory belongs to the stream and goes with it on
  // the next line.
  std::string bytes(static_cast<const char*>(stream->Memory()), size_t(stream->Size()));
  stream->Free();
  return bytes;
}

// Loads the resource into a bitmap and saves it by the same route as a control's picture, so the
// two differ only if the pictures do. The resource's raw bytes would not do for that comparison.
std::string ResourceBytes(const AnsiString& Name) {
  TBitmap* bitmap = Create<TBitmap>();
  bitmap->LoadFromResourceName(HInstance(), Name);
  std::string bytes = PictureBytes(bitmap);
  bitmap->Free();
  return bytes;
}

// The resource a control's picture came from: the first of Candidates with
// the same bytes, or "<other>".
std::string PictureOf(TComponent* Form, const char* Control) {
  // A name without an image control gives a text that is no resource's name, so the comparison
  // fails with a readable message instead of a null pointer.
  auto* image = dynamic_cast<TImage*>(Form->FindComponent(Control));
  if (!image) return "<no control>";
  std::string bytes = PictureBytes(image->Picture()->Bitmap());
  // Loading all the pictures is done once, at the first call, and shared by the tests that follow.
  // The map goes from bytes to name, so of two resources with equal bytes the one entered last
  // would be reported.
  static std::map<std::string, std::string> byBytes;
  if (byBytes.empty()) {
    for (const AnsiString& name : AllSkinPictureNames()) byBytes[ResourceBytes(name)] = name;
    // Entered as well, since it is the mark that shows a control was left alone.
    byBytes[ResourceBytes("PENCIL")] = "PENCIL";
  }
  auto it = byBytes.find(bytes);
  return it == byBytes.end() ? "<other>" : it->second;
}

// A name is the set's prefix, the control's base name and a suffix for the state: GEAR,
// PASSWORDSADD and OFF. The table dwells on what does not follow from that: "lightgrid" has no
// prefix, the account banner is PBANNER in two sets and PASSWORDSBANNER in others, and the save,
// web and mail pictures are the same in each set. An empty name means that there is no such
// picture.
TEST(SkinPictureNameTest, FormsPrefixBaseAndSuffix) {
  using S = TPictureState;
  // One question to the rule and its answer; the set and the control are given as a caller would
  // pass them.
  struct Case {
    const char* set;
    const char* control;
    TPictureState state;
    const char* name;
  } cases[] = {
      {"gears", "TBPasswordAdd", S::Off, "GEARPASSWORDSADDOFF"},
      {"clouds", "tbGroupsBanner", S::Over, "CLOUDGROUPSBANNEROVER"},
      {"lightgrid", "TBPasswordBanner", S::Normal, "PBANNER"},
      {"whitetexture", "TBPasswordBanner", S::Normal, "WTPASSWORDSBANNER"},
      {"clouds", "TBPasswordBanner", S::Off, "CLOUDPBANNEROFF"},
      {"grey", "TBPasswordDel", S::Over, "GREYPASSWORDSDELOVER"},
      {"lightgrid", "TBPasswordDel", S::Normal, "PASSWORDDEL"},
      {"lightgrid", "TbFileOpen", S::Over, "FILEOPENOVER"},
      {"GEARS", "tbfileopen", S::Normal, "GEARFILEOPEN"},  // any letter case
      {"gears", "TBExit", S::Off, ""},                     // always active
      {"gears", "TbFileOpen", S::Off, ""},
      {"grey", "TBLog", S::Off, "GREYLOGOFF"},
      {"gears", "TBSave", S::Off, "SAVEOFF"},
      {"clouds", "TBSave", S::Normal, "SAVEON"},
      {"gears", "TBSave", S::Over, ""},
      {"grey", "cmdURL", S::Over, "URLOVER"},
      {"grey", "cmdURL2", S::Normal, "URLOFF"},
      {"lightgrid", "cmdEmail", S::Off, "EMAILOFF"},
      {"puzzle", "TBFind", S::Normal, ""},  // a skin, not a picture set
      {"nosuch", "TBFind", S::Normal, ""},
      {"gears", "TBNoSuch", S::Normal, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SkinPictureName(c.set, c.control, c.state), c.name)
        << c.set << " " << c.control << " " << int(c.state);
}

TEST(SkinPictureNameTest, EveryNameTheRuleFormsIsABitmapOfTheProgram) {
  // That makes 5 x 37 + 6 = 191 names. The two controls with only two states are TbFileOpen and
  // TBExit, which have no OFF picture because they stay active without a database.
  std::vector<AnsiString> names = AllSkinPictureNames();
  // 5 sets x (2 controls x 2 states + 11 x 3) + the six fixed pictures.
  EXPECT_EQ(names.size(), 5u * (2 * 2 + 11 * 3) + 6);
  // Resource type 2 is a bitmap, so a resource of the same name but another type does not count. A
  // name the rule forms without a picture behind it would otherwise show only when a user picks
  // that skin.
  for (const AnsiString& name : names)
    EXPECT_NE(FindResourceA(HInstance(), name.c_str(), MAKEINTRESOURCEA(2)), nullptr) << name;
  for (const char* other : {"PENCIL", "TREEFOLDERS", "TABIMAGES", "ABOUTLOGO", "WELCOME"})
    EXPECT_NE(FindResourceA(HInstance(), other, MAKEINTRESOURCEA(2)), nullptr) << other;
}

// A window with the picture toolbar, the account panel's web and mail
// buttons and the grid's two row styles; the settings in a scratch folder.
class LookTest : public ::testing::Test {
 protected:
  // The loading routines are given a form and find their controls by name, so a plain form with
  // the right names can stand in for the main window.
  void SetUp() override {
    savedIni_ = StoreState.IniFileName;
    savedSkin_ = AppState.SkinName;
    StoreState.IniFileName = (folder_ / "qx.ini").c_str();
    // The form has no owner and is freed in TearDown. The images, the event object and the styles
    // are made with the form as their owner, so it is the only one freed by hand.
    form = Create<TForm>(nullptr);
    form->SetName("LookTestForm");
    form->SetBounds(0, 0, 640, 200);
    // Every picture control side by side; the buttons wired as the main
    // window wires them (the banners are pictures only).
    events = Create<TPictureButtonEvents>(form);
    // Images 30 wide at steps of 34 leave gaps of 4: the first spans 4 to 34, the second starts at
    // 38. The press test needs this, as a button moved by a pixel must not touch its neighbour.
    int left = 4;
    for (const char* name : PictureControls()) {
      TMyImage* image = Create<TMyImage>(form);
      image->SetName(name);
      image->SetBounds(left, 10, 30, 34);
      image->SetParent(form);
      left += 34;
      if (!strstr(name, "Banner")) events->WireButton(image);
    }
    auto* repository = Create<TkxStyleRepository>(form);
    // The two styles belong to the form and carry the names of the main window's row styles:
    // ApplySkin receives only the form and a skin's name, so it has to reach them through the
    // form.
    even = static_cast<TkxStyle*>(repository->NewStyleOwnedBy(&TkxStyle::StaticClass(), form));
    even->SetName("GridEven");
    odd = static_cast<TkxStyle*>(repository->NewStyleOwnedBy(&TkxStyle::StaticClass(), form));
    odd->SetName("GridOdd");
  }
  void TearDown() override {
    form->Free();
    StoreState.IniFileName = savedIni_;
    AppState.SkinName = savedSkin_;
  }
  // Every picture control shows "PENCIL", so a picture left alone shows.
  void MarkAll() {
    // The assertion leaves only this helper when it fails, not the test that called it, and it
    // needs the helper to return void.
    for (const char* name : PictureControls())
      ASSERT_TRUE(LoadPicture(dynamic_cast<TControl*>(form->FindComponent(name)), "PENCIL"));
  }
  std::string IniText() const { return ReadFileBytes(StoreState.IniFileName.c_str()); }

  ScratchFolder folder_;
  AnsiString savedIni_, savedSkin_;
  // Owns the components below, so the other pointers are not to be used once the form is freed.
  TForm* form = nullptr;
  TPictureButtonEvents* events = nullptr;
  // Gives null when the form has no component of that name or it is not a TMyImage.
  TMyImage* Button(const char* Name) const {
    return dynamic_cast<TMyImage*>(form->FindComponent(Name));
  }
  TkxStyle* even = nullptr;
  TkxStyle* odd = nullptr;
};

// Each routine touches its own share of the controls. The normal one leaves the save button alone,
// the disabled one leaves Open and Exit alone, and the start-up one gives those two their normal
// picture and the rest of the toolbar the OFF one. None of them sets the web and mail buttons.
TEST_F(LookTest, EachLoadingRoutineGivesEachControlItsPicture) {
  using TLoad = void (*)(TComponent*, const AnsiString&);
  // Lists only the controls a routine is to change. A control missing from the map is checked too:
  // it must still show the mark.
  struct Case {
    const char* routine;
    TLoad load;
    const char* set;
    std::map<std::string, std::string> pictures;  // the others keep "PENCIL"
  } cases[] = {
      {"normal",
       LoadSkinImages,
       "Gears",
       {{"TbFileOpen", "GEARFILEOPEN"},
        {"TBExit", "GEAREXIT"},
        {"TBGenerate", "GEARGENERATE"},
        {"tbGroupsBanner", "GEARGROUPSBANNER"},
        {"TBGroupsAdd", "GEARGROUPSADD"},
        {"TBGroupsEdit", "GEARGROUPSEDIT"},
        {"TBOptions", "GEAROPTIONS"},
        {"TBReport", "GEARREPORT"},
        {"TBLog", "GEARLOG"},
        {"TBFind", "GEARFIND"},
        {"TBPasswordBanner", "GEARPASSWORDSBANNER"},
        {"TBPasswordAdd", "GEARPASSWORDSADD"},
        {"TBPasswordDel", "GEARPASSWORDSDEL"}}},
      {"disabled",
       LoadDisabledSkinImages,
       "gears",
       {{"TBGenerate", "GEARGENERATEOFF"},
        {"tbGroupsBanner", "GEARGROUPSBANNEROFF"},
        {"TBGroupsAdd", "GEARGROUPSADDOFF"},
        {"TBGroupsEdit", "GEARGROUPSEDITOFF"},
        {"TBOptions", "GEAROPTIONSOFF"},
        {"TBReport", "GEARREPORTOFF"},
        {"TBLog", "GEARLOGOFF"},
        {"TBFind", "GEARFINDOFF"},
        {"TBPasswordBanner", "GEARPASSWORDSBANNEROFF"},
        {"TBPasswordAdd", "GEARPASSWORDSADDOFF"},
        {"TBPasswordDel", "GEARPASSWORDSDELOFF"},
        {"TBSave", "SAVEOFF"}}},
      {"start-up",
       LoadStartupSkinImages,
       "gears",
       {{"TbFileOpen", "GEARFILEOPEN"},
        {"TBExit", "GEAREXIT"},
        {"TBGenerate", "GEARGENERATEOFF"},
        {"tbGroupsBanner", "GEARGROUPSBANNEROFF"},
        {"TBGroupsAdd", "GEARGROUPSADDOFF"},
        {"TBGroupsEdit", "GEARGROUPSEDITOFF"},
        {"TBOptions", "GEAROPTIONSOFF"},
        {"TBReport", "GEARREPORTOFF"},
        {"TBLog", "GEARLOGOFF"},
        {"TBFind", "GEARFINDOFF"},
        {"TBPasswordBanner", "GEARPASSWORDSBANNEROFF"},
        {"TBPasswordAdd", "GEARPASSWORDSADDOFF"},
        {"TBPasswordDel", "GEARPASSWORDSDELOFF"},
        {"TBSave", "SAVEOFF"}}},
      {"a set of no name", LoadStartupSkinImages, "puzzle", {}},
  };
  for (const Case& c : cases) {
    // Marks the controls anew for each routine; without it a picture left by the routine before
    // could pass for one loaded now.
    MarkAll();
    c.load(form, c.set);
    // Goes over the program's own list of controls and not over the map, so that a picture loaded
    // into a control that should be left alone is noticed.
    for (const char* control : PictureControls()) {
      auto it = c.pictures.find(control);
      EXPECT_EQ(PictureOf(form, control), it == c.pictures.end() ? "PENCIL" : it->second)
          << c.routine << " " << control;
    }
  }
}

// A skin sets two row colours, a picture set and five keys. "puzzle" has colours of its own but
// borrows the grey pictures, so SkinName and toolbarstyle become "grey" and only treestyle still
// tells the two apart. The name is found in any letter case and stored in treestyle as it was
// given.
TEST_F(LookTest, ApplySkinSetsTheColoursThePicturesAndTheSettings) {
  // What is expected after one call, starting from row colours, a SkinName and pictures that
  // belong to no skin.
  struct Case {
    const char* name;
    TColor even, odd;  // the styles afterwards
    const char* set;   // SkinName afterwards
    const char* toolbarstyle;
    const char* opened;  // the Open button's picture
  } cases[] = {
      {"lightgrid", 14869218, clWhite, "lightgrid", "lightgrid", "FILEOPEN"},
      {"whitetexture", 14869218, clWhite, "whitetexture", "whitetexture", "WTFILEOPEN"},
      {"clouds", 16575452, 15925247, "clouds", "clouds", "CLOUDFILEOPEN"},
      {"gears", 13103859, clWhite, "gears", "gears", "GEARFILEOPEN"},
      {"puzzle", 14603227, clWhite, "grey", "grey", "GREYFILEOPEN"},
      {"PUZZLE", 14603227, clWhite, "grey", "grey", "GREYFILEOPEN"},
      // No skin: nothing changes, yet the five keys are written.
      {"nosuch", 0x010203, 0x040506, "before", "nosuch", "PENCIL"},
  };
  for (const Case& c : cases) {
    DeleteFileA(StoreState.IniFileName.c_str());
    // Set to true beforehand, so that false afterwards was written by ApplySkin. The file was just
    // deleted and the default is false, which alone would prove nothing.
    WriteUseColor(true);
    // These two colours occur in no skin, so the unknown name can be seen to leave the styles as
    // they were.
    even->SetColor(0x010203);
    odd->SetColor(0x040506);
    AppState.SkinName = "before";
    MarkAll();
    ApplySkin(form, c.name);
    EXPECT_EQ(even->Color(), c.even) << c.name;
    EXPECT_EQ(odd->Color(), c.odd) << c.name;
    EXPECT_EQ(AppState.SkinName, c.set) << c.name;
    EXPECT_EQ(PictureOf(form, "TbFileOpen"), c.opened) << c.name;
    // A second button, to show that the set was loaded with its normal pictures and not the OFF
    // ones. The mark in the case's Open picture means that no set was loaded.
    EXPECT_EQ(PictureOf(form, "TBGenerate"),
              c.opened == std::string("PENCIL")
                  ? "PENCIL"
                  : SkinPictureName(c.set, "TBGenerate", TPictureState::Normal))
        << c.name;
    EXPECT_FALSE(ReadUseColor()) << c.name;
    EXPECT_EQ(ReadToolbarStyle("<none>"), c.toolbarstyle) << c.name;
    EXPECT_EQ(ReadTreeStyle(), c.name) << c.name;
    // For the unknown skin too the keys take the colours the styles have at that moment: 0x010203
    // and 0x040506.
    EXPECT_EQ(ReadRowColor1(), c.even) << c.name;
    EXPECT_EQ(ReadRowColor2(), c.odd) << c.name;
  }
}

// Sounds go through a scripted service, with one wave device.
class HoverTest : public LookTest {
 protected:
  // The base goes first because it saves SkinName; the other way round it would save "gears" and
  // TearDown would leave that behind.
  void SetUp() override {
    LookTest::SetUp();
    savedUI_ = SetUIService(&ui_);
    savedCount_ = WaveDeviceCountFunction();
    // Pretends that there is one sound device, so the count of sounds does not depend on the
    // machine the tests run on.
    WaveDeviceCountFunction() = [] { return UINT(1); };
    AppState.ButtonSoundsEnabled = true;
    AppState.SkinName = "gears";
  }
  // Undoes SetUp in reverse, the base last. Only Connect makes a data module and saves ProgramDir,
  // so both are dealt with only when DM is set. The database is closed while its scratch folder
  // still exists.
  void TearDown() override {
    if (DM) {
      CloseDatabase(*DM);
      DM->Free();
      DM = nullptr;
      StoreState.ProgramDir = savedDir_;
    }
    AppState.ButtonSoundsEnabled = false;
    WaveDeviceCountFunction() = savedCount_;
    SetUIService(savedUI_);
    LookTest::TearDown();
  }
  // Makes a new database file and opens it through a data module, which is what the buttons take
  // for being connected. The order matters: the file exists and its path is set before
  // OpenDatabase runs. A test that does not call it runs without a database.
  void Connect() {
    // The store's backups go beside the program: here, the scratch folder.
    savedDir_ = StoreState.ProgramDir;
    // Has to be set before the database is created and opened, or files written beside the program
    // would land in its real folder.
    StoreState.ProgramDir = (folder_.Path() + "\\").c_str();
    std::string path = folder_ / "Look.qxdb";
    CreateNewDatabase(path.c_str(), kFixturePassword, false);
    SetDatabasePath(path.c_str());
    DM = Create<TFixtureDM>(nullptr, StoreState, notify_);
    OpenDatabase(*DM, kFixturePassword);
    ASSERT_TRUE(DatabaseConnected());
  }
  // Hands the control the message directly, so the result does not depend on where the real mouse
  // pointer is.
  void Enter(TControl* Control) { Control->Perform(CM_MOUSEENTER, 0, 0); }
  void Leave(TControl* Control) { Control->Perform(CM_MOUSELEAVE, 0, 0); }
  // Counts since the service was last cleared; the tests take the difference of two counts or
  // start from an empty list.
  size_t Sounds() const { return ui_.RequestsOf(TScriptedUIService::ukSound).size(); }

  TScriptedUIService ui_;
  TUIService* savedUI_ = nullptr;
  TWaveDeviceCountFunction savedCount_ = nullptr;
  TQuietNotify notify_;
  AnsiString savedDir_;
};

// The buttons that need a database keep their OFF picture on entering. Leaving is checked as well,
// since putting back the normal picture there would make a disabled button look active.
TEST_F(HoverTest, WithoutADatabaseOnlyOpenAndExitReactAndNothingPlays) {
  LoadStartupSkinImages(form, "gears");
  Enter(Button("TBOptions"));
  EXPECT_EQ(PictureOf(form, "TBOptions"), "GEAROPTIONSOFF");
  Leave(Button("TBOptions"));
  EXPECT_EQ(PictureOf(form, "TBOptions"), "GEAROPTIONSOFF");
  Enter(Button("TbFileOpen"));
  EXPECT_EQ(PictureOf(form, "TbFileOpen"), "GEARFILEOPENOVER");
  Leave(Button("TbFileOpen"));
  EXPECT_EQ(PictureOf(form, "TbFileOpen"), "GEARFILEOPEN");
  Enter(Button("TBExit"));
  EXPECT_EQ(PictureOf(form, "TBExit"), "GEAREXITOVER");
  // The sound plays only while a database is connected.
  EXPECT_EQ(Sounds(), 0u);
}

// Entering a button of the groups or accounts also lights up the banner of its part of the
// toolbar, and leaving puts both back. Buttons outside those two parts have no banner.
TEST_F(HoverTest, WhileConnectedTheButtonsAndTheirBannersChangeAndTheSoundPlays) {
  Connect();
  LoadSkinImages(form, "gears");
  // Drops whatever opening the database asked of the service, so that only requests made by the
  // buttons are looked at from here on.
  ui_.Clear();
  // The whole course of one hover. A null banner skips the banner checks.
  struct Case {
    TControl* control;
    const char* over;
    const char* banner;      // the banner's control, or null
    const char* bannerOver;  // its picture meanwhile
    const char* normal;      // the control's picture after leaving
  } cases[] = {
      {Button("TBPasswordAdd"), "GEARPASSWORDSADDOVER", "TBPasswordBanner",
       "GEARPASSWORDSBANNEROVER", "GEARPASSWORDSADD"},
      {Button("TBGroupsEdit"), "GEARGROUPSEDITOVER", "tbGroupsBanner", "GEARGROUPSBANNEROVER",
       "GEARGROUPSEDIT"},
      {Button("TBOptions"), "GEAROPTIONSOVER", nullptr, nullptr, "GEAROPTIONS"},
      {dynamic_cast<TControl*>(form->FindComponent("cmdURL")), "URLOVER", nullptr, nullptr,
       "URLOFF"},
      {dynamic_cast<TControl*>(form->FindComponent("cmdEmail")), "EMAILOVER", nullptr, nullptr,
       "EMAILOFF"},
  };
  for (const Case& c : cases) {
    std::string name = c.control->Name();
    // Taken anew for each control, as the requests pile up over the loop. One full hover must add
    // exactly two.
    size_t before = Sounds();
    Enter(c.control);
    EXPECT_EQ(PictureOf(form, name.c_str()), c.over) << name;
    if (c.banner) {
      EXPECT_EQ(PictureOf(form, c.banner), c.bannerOver) << name;
    }
    Leave(c.control);
    EXPECT_EQ(PictureOf(form, name.c_str()), c.normal) << name;
    if (c.banner) {
      EXPECT_EQ(PictureOf(form, c.banner),
                SkinPictureName("gears", c.banner, TPictureState::Normal))
          << name;
    }
    // Once on entering, once on leaving.
    EXPECT_EQ(Sounds() - before, 2u) << name;
  }
  for (const auto& r : ui_.RequestsOf(TScriptedUIService::ukSound)) EXPECT_EQ(r.Text, "MOVE");
  // The save button has no hover picture.
  LoadPicture(Button("TBSave"), "SAVEON");
  // Entering a control whose OVER name is empty must leave its picture alone, not clear it or try
  // to load a resource without a name.
  Enter(Button("TBSave"));
  EXPECT_EQ(PictureOf(form, "TBSave"), "SAVEON");
}

// A toolbar command that moves its button back, and may open a modal dialog
// that closes itself soon after.
class TPressCommand : public TObject {
 public:
  // Keeps a plain pointer to the button; the form goes on owning it.
  explicit TPressCommand(TControl* AButton) : button(AButton) {}
  // Does what a toolbar handler of the program does: the button is moved back first, then the work
  // is done. The place is noted right after that call, so the test can tell a button put back by
  // the command from one put back only at the release.
  void Run(TObject* Sender) {
    ImageButtonClicked(static_cast<TControl*>(Sender));
    placeDuringCommand = TPoint(button->Left(), button->Top());
    ++commands;
    if (!withDialog) return;
    // The dialog has no owner and is freed below. The timer belongs to the dialog, which both
    // frees it and lets CloseDialog find its dialog.
    TForm* dialog = Create<TForm>(nullptr);
    dialog->SetBounds(100, 100, 200, 100);
    TTimer* timer = Create<TTimer>(dialog);
    timer->SetInterval(30);
    timer->SetOnTimer(TNotifyEvent(this, &TPressCommand::CloseDialog));
    // ShowModal comes back only once the timer has fired in the dialog's own message loop, so true
    // means that the dialog really opened and was closed from there.
    dialogShown = dialog->ShowModal() == mrCancel;
    dialog->Free();
  }
  // The sender is the timer, and its owner is the dialog to close. This works only for a timer
  // created with the form as its owner.
  void CloseDialog(TObject* Sender) {
    static_cast<TForm*>(static_cast<TComponent*>(Sender)->Owner())->SetModalResult(mrCancel);
  }

  TControl* button;
  bool withDialog = false;
  bool dialogShown = false;
  int commands = 0;
  // Where the button stood while the command was running, before a dialog was opened.
  TPoint placeDuringCommand;
};

using PressTest = LookTest;

// A modal dialog runs a message loop of its own between the press and the end of the release. Both
// ways must leave the button where it was: a shift undone twice or not at all would make it creep
// by a pixel with each click.
TEST_F(PressTest, AButtonStandsInItsPlaceAfterItsCommandWithOrWithoutADialog) {
  form->Show();
  TMyImage* button = Button("TBOptions");
  TPressCommand command(button);
  // Bound to a local object, so the event is taken off again at the end of the test: the form
  // outlives the command and is freed only in TearDown.
  button->OnClick = TNotifyEvent(&command, &TPressCommand::Run);
  const TPoint home(button->Left(), button->Top());
  for (bool dialog : {false, true}) {
    command.withDialog = dialog;
    command.dialogShown = false;
    command.commands = 0;
    // The messages go to the form's window, so the point is in the form's client area and not in
    // the button's: 5 pixels inside its top left corner.
    LPARAM at = MAKELPARAM(button->Left() + 5, button->Top() + 5);
    SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    // While pressed, the button stands one pixel to the right and one down.
    EXPECT_EQ(TPoint(button->Left(), button->Top()), TPoint(home.X + 1, home.Y + 1)) << dialog;
    // The point is worked out again because the button has moved: a press at (x + 5, 15) is
    // followed by a release at (x + 6, 16), still on the button.
    SendMessageA(form->Handle(), WM_LBUTTONUP, 0,
                 MAKELPARAM(button->Left() + 5, button->Top() + 5));
    EXPECT_EQ(command.commands, 1) << dialog;
    EXPECT_EQ(command.dialogShown, dialog);
    // Back in place while the command ran, and still after the release.
    EXPECT_EQ(command.placeDuringCommand, home) << dialog;
    EXPECT_EQ(TPoint(button->Left(), button->Top()), home) << dialog;
    EXPECT_EQ(button->Tag(), 0) << dialog;
  }
  // A press that ends away from the button runs no command and moves it back.
  SendMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(home.X + 5, home.Y + 5));
  // The button is 34 high, so 100 below its top is well outside it. The count stays at the 1 of
  // the last round in the loop.
  SendMessageA(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(home.X + 5, home.Y + 100));
  EXPECT_EQ(command.commands, 1);
  EXPECT_EQ(TPoint(button->Left(), button->Top()), home);
  button->OnClick = TNotifyEvent();
}

// A scratch key of this process under the current user.
class FontValueTest : public ::testing::Test {
 protected:
  // The process number in the name keeps two runs at the same time apart. Deleting first removes
  // what an interrupted run with the same number may have left.
  void SetUp() override {
    key = "Software\\KeyloomTests\\Fonts-" + std::to_string(GetCurrentProcessId());
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    reg = Create<TRegistry>();
    reg->SetRootKey(HKEY_CURRENT_USER);
  }
  void TearDown() override {
    reg->Free();
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  }
  // The caller frees the result. The character set is fixed, so the byte for it in the stored
  // record does not depend on the system's language.
  TFont* Font(const char* Name, int Height, TFontStyles Style, TColor Color) {
    TFont* f = Create<TFont>();
    f->SetName(Name);
    f->SetHeight(Height);
    f->SetStyle(Style);
    f->SetCharset(ANSI_CHARSET);
    f->SetColor(Color);
    return f;
  }
  std::string RawValue(const char* Name) {
    BYTE data[128];
    DWORD size = sizeof data, type = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), Name, RRF_RT_ANY, &type, data, &size) !=
        ERROR_SUCCESS)
      return "<none>";
    // The call accepts any type, so the type is checked separately here.
    EXPECT_EQ(type, DWORD(REG_BINARY));
    return std::string(reinterpret_cast<char*>(data), size);
  }

  std::string key;
  TRegistry* reg = nullptr;
};

// Pins the stored form byte by byte, not just the round trip: a change made to writer and reader
// alike would still read back, but would no longer understand fonts stored earlier.
TEST_F(FontValueTest, AWrittenFontReadsBackWithItsColour) {
  TFont* written = Font("Tahoma", -13, TFontStyles{fsBold, fsItalic}, TColor(0x123456));
  WriteFontToRegistry(reg, key.c_str(), "gridfont", written);
  // Writing closes the key it opened. The registry object is shared, and a key left open would be
  // in force for its next user.
  EXPECT_EQ(reg->CurrentKey(), nullptr);
  // Colour, then the logical font record: height, width, escapement,
  // orientation, weight; italic, underline, strike-out, character set,
  // precisions, quality, pitch; the face name.
  std::string golden(64, '\0');
  // Numbers are stored with the low byte first: the colour 0x123456 as 56 34 12 00 and the height
  // -13 as F3 FF FF FF.
  const unsigned char head[] = {0x56, 0x34, 0x12, 0x00, 0xF3, 0xFF, 0xFF, 0xFF};
  golden.replace(0, sizeof head, reinterpret_cast<const char*>(head), sizeof head);
  // The weight follows 4 bytes of colour and four numbers of 4 bytes, at 20. Bold is 700 or
  // 0x02BC, so BC comes first and 02 after it.
  golden[20] = char(0xBC);  // 700
  golden[21] = 0x02;
  // The italic flag at 24 is set; underline and strike-out behind it stay 0, as do the character
  // set and the other bytes up to the name.
  golden[24] = 1;
  // The face name begins at 4 + 28 = 32 and has the remaining 32 bytes. What is behind its six
  // letters must be zero, so the writer may not leave stray bytes there.
  golden.replace(32, 6, "Tahoma");
  EXPECT_EQ(RawValue("gridfont"), golden);

  // Differs from the written font in name, height, style and colour, so each of them has to come
  // out of the value.
  TFont* read = Font("Courier New", -20, TFontStyles(), clRed);
  ReadFontFromRegistry(reg, key.c_str(), "gridfont", read);
  EXPECT_EQ(reg->CurrentKey(), nullptr);
  EXPECT_EQ(read->Name(), "Tahoma");
  EXPECT_EQ(read->Height(), -13);
  EXPECT_EQ(read->LogFont().lfWeight, FW_BOLD);
  EXPECT_TRUE(read->Style().Contains(fsItalic));
  EXPECT_FALSE(read->Style().Contains(fsUnderline));
  EXPECT_EQ(read->Color(), TColor(0x123456));
  // The read left the registry able to write.
  WriteFontToRegistry(reg, key.c_str(), "memofont", read);
  EXPECT_EQ(RawValue("memofont"), golden);
  written->Free();
  read->Free();
}

// Only a binary value of exactly 64 bytes is taken as a font. For anything else the font keeps all
// its properties, none half replaced, and the registry object is left without an open key.
TEST_F(FontValueTest, AValueOfAnotherSizeOrNoneLeavesTheFontAsItIs) {
  struct Case {
    const char* what;
    int size;  // bytes of the stored value; -1 none, -2 not even the key
    DWORD type = REG_BINARY;
  } cases[] = {{"63 bytes", 63},
               {"65 bytes", 65},
               {"no value", -1},
               {"no key", -2},
               {"64 bytes of text", 64, REG_SZ}};
  for (const Case& c : cases) {
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    // With -2 nothing is made at all, with -1 only the key, and from 0 on the key and a value of
    // that many bytes.
    if (c.size >= -1) {
      ASSERT_TRUE(reg->OpenKey(key.c_str(), true));
      if (c.size >= 0) {
        // Filled with ones and not zeros, so that a reader that took the bytes anyway would
        // visibly change the font.
        std::string bytes(size_t(c.size), '\x01');
        // Text as the registry keeps it: ended by its zero.
        if (c.type == REG_SZ) bytes.back() = '\0';
        ASSERT_EQ(RegSetValueExA(reg->CurrentKey(), "treefont", 0, c.type,
                                 reinterpret_cast<const BYTE*>(bytes.data()), DWORD(c.size)),
                  ERROR_SUCCESS);
      }
      // Closed before the read, so that the check for no open key below is about the reader.
      reg->CloseKey();
    }
    TFont* font = Font("Courier New", -20, TFontStyles{fsUnderline}, clRed);
    ReadFontFromRegistry(reg, key.c_str(), "treefont", font);
    EXPECT_EQ(reg->CurrentKey(), nullptr) << c.what;
    EXPECT_EQ(font->Name(), "Courier New") << c.what;
    EXPECT_EQ(font->Height(), -20) << c.what;
    EXPECT_EQ(font->Style(), TFontStyles{fsUnderline}) << c.what;
    EXPECT_EQ(font->Color(), clRed) << c.what;
    font->Free();
    // A read never makes the key.
    HKEY made = nullptr;
    // Asks the registry directly. The handle is filled in only if the key exists, that is when the
    // check has failed, and is then closed below.
    if (c.size == -2) {
      EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &made), ERROR_SUCCESS);
    }
    if (made) RegCloseKey(made);
  }
}

// The accounts view's layout under the alias key of this test program.
class GridLayoutTest : public ::testing::Test {
 protected:
  // Clears what an earlier run may have stored, so that each test starts with no layout under the
  // alias key.
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
    MakeView();
  }
  // The form with its grid and view as designed.
  void MakeView() {
    // Kept apart from SetUp so that a test can free the form and build it again: that gives a view
    // as designed while the registry still holds the layout stored before. The names of the form
    // and the view matter, as they make up the layout's key, "frmLayoutTest.tvMain".
    form = Create<TForm>(nullptr);
    form->SetName("frmLayoutTest");
    form->SetBounds(0, 0, 500, 300);
    grid = Create<TkxGrid>(form);
    grid->SetName("GridkxAll");
    grid->SetParent(form);
    view = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    view->SetName("tvMain");
    TkxGridLevel* level = grid->RootLevel()->Add(form);
    level->SetName("Level1");
    level->SetGridView(view);
    // The column names are also the names of the layout's keys, one below the view's key for each
    // column.
    for (const char* name : {"tvMainDescription", "tvMainID", "tvMainPassword"}) {
      TkxGridColumn* column = view->CreateColumn();
      column->SetName(name);
      column->SetCaption(name);
      column->SetWidth(80);
    }
  }
  void TearDown() override {
    form->Free();
    RegDeleteTreeA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str());
  }
  // What a layout is compared by: the three lists run in the order of the columns, and two layouts
  // are equal only if all of them are.
  struct Layout {
    std::vector<std::string> order;
    std::vector<int> widths;
    std::vector<bool> visible;
    bool operator==(const Layout&) const = default;
  };
  Layout Current() {
    Layout l;
    for (int i = 0; i < view->GetColumnCount(); ++i) {
      TkxGridColumn* c = view->GetColumn(i);
      l.order.push_back(c->Name());
      l.widths.push_back(c->Width());
      l.visible.push_back(c->Visible());
    }
    return l;
  }

  TForm* form = nullptr;
  TkxGrid* grid = nullptr;
  TkxGridTableView* view = nullptr;
};

TEST_F(GridLayoutTest, AStoredLayoutComesBackAndAnEmptyKeyChangesNothing) {
  Layout initial = Current();
  // Nothing is stored yet, so restoring must leave the designed columns alone.
  RestoreGridLayout(view);
  EXPECT_EQ(Current(), initial);

  // From Description, ID, Password the last moves to the front: Password, Description, ID. The
  // numbers below count in that new order, so Description becomes 133 wide and ID is hidden.
  view->GetColumn(2)->SetIndex(0);
  view->GetColumn(1)->SetWidth(133);
  view->GetColumn(2)->SetVisible(false);
  Layout stored = Current();
  // Makes sure that there is something to restore; with equal layouts the rest of the test would
  // pass without any work done.
  ASSERT_FALSE(stored == initial);
  StoreGridLayout(view);
  // Something beside the layout under the alias key stays.
  HKEY alias = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, DatabaseAliasKey().c_str(), 0, KEY_READ, &alias),
            ERROR_SUCCESS);
  RegCloseKey(alias);

  // Changes order, width and visibility once more, so that restoring has to bring back all three.
  // Password goes to the end, and the width of 50 then falls to Description.
  view->GetColumn(0)->SetIndex(2);
  view->GetColumn(0)->SetWidth(50);
  for (int i = 0; i < view->GetColumnCount(); ++i) view->GetColumn(i)->SetVisible(true);
  ASSERT_FALSE(Current() == stored);
  RestoreGridLayout(view);
  EXPECT_EQ(Current(), stored);
}

// A stored layout with a value that fits no property after sound ones: the
// view keeps its designed layout, columns the layout would add go again, and
// the layout's key is removed (the close stores a sound one).
// The close's layout and Options' fonts where the registry takes no key (the
// aliases' key volatile, which takes no lasting key below it): nothing is
// raised, the failure is logged and, after the start, told once.
TEST_F(GridLayoutTest, WritesThatTheRegistryRefusesGoThroughTheSettingsGuard) {
  const std::string configuration = "Software\\Opus\\DirectAccess\\Configuration";
  // The copy lies beside the aliases and not below them, or deleting the aliases would take it
  // along.
  const std::string aliases = configuration + "\\Aliases", kept = configuration + "\\Aliases kept";
  // The aliases as they were come back after: the program's own alias among
  // them. Their parent is made first as a lasting key, or the volatile key
  // would make every missing key above it volatile too, and no lasting key
  // could be made under them for the rest of the run.
  HKEY parent = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, configuration.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &parent, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(parent);
  // Removes an older copy first, so that what is put back at the end are the aliases of this run
  // only.
  RegDeleteTreeA(HKEY_CURRENT_USER, kept.c_str());
  HKEY saved = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kept.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &saved, nullptr),
            ERROR_SUCCESS);
  // Copied before the delete on the next line. The result is not checked, as there may be no
  // aliases to copy.
  RegCopyTreeA(HKEY_CURRENT_USER, aliases.c_str(), saved);
  RegDeleteTreeA(HKEY_CURRENT_USER, aliases.c_str());
  HKEY volatileKey = nullptr;
  // The volatile option counts only when a key is created, which is why the existing one had to go
  // first. Windows then refuses to make a lasting key below it, and that is the failure the test
  // needs.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, aliases.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &volatileKey, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(volatileKey);
  // The whole state is copied, since the calls below change more of it than the three fields set
  // here.
  const TAppState savedState = AppState;
  AppState.UnstoredSettings = "";
  AppState.UnstoredSettingsShown = false;
  // Makes the failure be told right away, as after the start of the program, and not held back.
  AppState.UnstoredSettingsTellAtOnce = true;
  // The log goes to a folder of the test's.
  ScratchFolder folder;
  const AnsiString savedDir = StoreState.ProgramDir;
  StoreState.ProgramDir = (folder.Path() + "\\").c_str();
  TScriptedUIService ui;
  TUIService* savedUI = SetUIService(&ui);
  EXPECT_NO_THROW(StoreGridLayout(view));
  const AnsiString first = AppState.UnstoredSettings;
  // Emptied so that the text found after the next call comes from the font alone. The mark that
  // the user has been told is not reset, so the second failure must stay silent.
  AppState.UnstoredSettings = "";
  TOwned<TFont> font = CreateOwned<TFont>();
  EXPECT_NO_THROW(StoreFontValue("gridfont", font.get()));
  const AnsiString second = AppState.UnstoredSettings;
  // The service, the state and the log's folder are put back before the checks, so a failing one
  // cannot leave the following tests with a service that no longer exists.
  SetUIService(savedUI);
  AppState = savedState;
  StoreState.ProgramDir = savedDir;
  // The volatile key is removed and made again as a lasting one; otherwise the aliases put back
  // under it would be refused too.
  RegDeleteTreeA(HKEY_CURRENT_USER, aliases.c_str());
  HKEY restored = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, aliases.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &restored, nullptr),
            ERROR_SUCCESS);
  // Uses the handle kept open since the copy was made. Only after this is the copy itself deleted.
  EXPECT_EQ(RegCopyTreeA(saved, nullptr, restored), ERROR_SUCCESS);
  RegCloseKey(restored);
  RegCloseKey(saved);
  RegDeleteTreeA(HKEY_CURRENT_USER, kept.c_str());
  const std::string log = ReadFileBytes((folder / "Log.txt").c_str());
  EXPECT_NE(log.find("Settings could not be stored ("), std::string::npos) << log;
  std::vector<std::string> told;
  for (const auto& r : ui.Requests())
    if (r.Kind == TScriptedUIService::ukMessageDlg) told.push_back(r.Text);
  // Both failures are noted in the state, although only one of them leads to a message.
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(second.empty());
  // Told once a run.
  ASSERT_EQ(told.size(), 1u);
  // Found at 0 means that the message begins with this text; the reason in the brackets is left
  // open.
  EXPECT_EQ(told[0].rfind("Keyloom cannot store its settings (", 0), 0u) << told[0];
}

// One bad value spoils the whole layout: the sound values beside it are not applied either, the
// key is removed and the log gets a line. A half applied layout would be stored as the new one
// when the window closes.
TEST_F(GridLayoutTest, ALayoutThatCannotBeReadIsSetAside) {
  // The log in a folder of the test's own.
  ScratchFolder folder;
  const AnsiString savedDir = StoreState.ProgramDir;
  StoreState.ProgramDir = (folder.Path() + "\\").c_str();
  // Puts the folder back on every way out, also when an assertion ends the test inside the loop.
  // It is declared after the scratch folder and so destroyed before it.
  struct TRestoreDir {
    AnsiString dir;
    ~TRestoreDir() { StoreState.ProgramDir = dir; }
  } restoreDir{savedDir};
  const Layout initial = Current();
  const std::string root = DatabaseAliasKey() + "\\frmLayoutTest.tvMain";
  // The value to spoil and the column's key it lies in. The last case names a column the view does
  // not have.
  struct Case {
    const char* what;
    const char* child;
    const char* name;
    const char* value;
  } cases[] = {{"a width that is no number", "tvMainPassword", "Width", "wide"},
               {"an alignment that names none", "tvMainPassword", "AlignmentHorz", "9"},
               {"a visibility that is no truth value", "tvMainPassword", "Visible", "maybe"},
               {"a column of no class", "tvMainExtra", "Width", "wide"}};
  for (const Case& c : cases) {
    // Sound values first: the first column's width and place, the second
    // hidden.
    view->GetColumn(0)->SetWidth(140);
    view->GetColumn(0)->SetIndex(2);
    view->GetColumn(0)->SetVisible(false);
    StoreGridLayout(view);
    // A new form with the designed layout, while the sound layout stays stored. Restoring into the
    // old view would prove nothing, as it already looks like the stored one.
    form->Free();
    MakeView();
    ASSERT_EQ(Current(), initial) << c.what;
    const std::string child = root + "\\" + c.child;
    HKEY key = nullptr;
    // Opens the key of a column that was stored, or makes it for the extra one.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, child.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length of a text value in the registry includes its closing zero, so "wide" is stored
    // with 5 bytes.
    RegSetValueExA(key, c.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                   DWORD(strlen(c.value) + 1));
    RegCloseKey(key);
    const std::string classKey = child + "\\[ClassName]";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, classKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The 14 bytes are the 13 letters of the class name and the closing zero.
    RegSetValueExA(key, "ClassName", 0, REG_SZ, reinterpret_cast<const BYTE*>("TkxGridColumn"), 14);
    RegCloseKey(key);

    RestoreGridLayout(view);
    // Also shows that a column added on the way has been taken out again, since the lists would
    // then be longer.
    EXPECT_EQ(Current(), initial) << c.what;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, root.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS)
        << c.what;
  }
  // One line for each layout set aside.
  std::string log;
  // Without a log file the text stays empty and the count below is 0, which fails the test.
  if (FILE* f = fopen((folder / "Log.txt").c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) log.append(buffer, n);
    fclose(f);
  }
  size_t notes = 0;
  const std::string note = "The stored layout of the accounts grid could not be read";
  // Searches on from behind each hit. The folder lasts for the whole test, so the lines of all the
  // cases are in one log and their number must equal that of the cases.
  for (size_t at = log.find(note); at != std::string::npos; at = log.find(note, at + 1)) ++notes;
  EXPECT_EQ(notes, std::size(cases)) << log;
}

// The main window: its toolbar's start-up pictures and the Skins submenu.
class MainLookTest : public ::testing::Test {
 protected:
  // Saved before the main window is made, because the window itself changes the settings' path.
  void SetUp() override {
    savedIni_ = StoreState.IniFileName;
    savedSkin_ = AppState.SkinName;
  }
  void TearDown() override {
    // The window goes first, while the settings still point at the scratch folder, so nothing it
    // may write on the way reaches the real ones.
    FreeAndNil(frmMain);
    StoreState.IniFileName = savedIni_;
    AppState.SkinName = savedSkin_;
  }
  // Makes the window and then loads the start-up look from the given settings. The order is
  // needed: making the window sets the path, so the scratch path and the file can only be put in
  // place afterwards.
  void MakeMain(const std::string& Ini) {
    frmMain = Create<TfrmMain>(nullptr);
    // The window sets the settings' path beside the program: ours instead.
    StoreState.IniFileName = (folder_ / "qx.ini").c_str();
    WriteFileBytes(StoreState.IniFileName.c_str(), Ini);
    frmMain->LoadStartupLook();
  }
  // The ticks are brought up to date when the submenu opens, so it is clicked before they are
  // read; reading them alone would give the state of the last opening. They come in the order of
  // the menu's items.
  std::vector<bool> Ticks() {
    frmMain->mnuViewSkins->Click();
    std::vector<bool> ticks;
    for (TBarItem* item : frmMain->SkinItems()) ticks.push_back(item->Checked());
    return ticks;
  }

  ScratchFolder folder_;
  AnsiString savedIni_, savedSkin_;
};

// The style is stored in capitals and SkinName takes the set's own spelling. Open and Exit are
// active, the rest of the toolbar shows its OFF pictures until a database is open.
TEST_F(MainLookTest, StartsWithTheToolbarStylesPicturesWithoutADatabase) {
  MakeMain("[Options]\r\ntoolbarstyle=GEARS\r\n");
  EXPECT_EQ(AppState.SkinName, "gears");
  EXPECT_EQ(PictureOf(frmMain, "TbFileOpen"), "GEARFILEOPEN");
  EXPECT_EQ(PictureOf(frmMain, "TBExit"), "GEAREXIT");
  EXPECT_EQ(PictureOf(frmMain, "TBOptions"), "GEAROPTIONSOFF");
  EXPECT_EQ(PictureOf(frmMain, "TBPasswordBanner"), "GEARPASSWORDSBANNEROFF");
  EXPECT_EQ(PictureOf(frmMain, "TBSave"), "SAVEOFF");
  EXPECT_EQ(PictureOf(frmMain, "cmdURL"), "URLOFF");
  EXPECT_EQ(PictureOf(frmMain, "cmdURL2"), "URLOFF");
  EXPECT_EQ(PictureOf(frmMain, "cmdEmail"), "EMAILOFF");
  // The window's own buttons are wired.
  frmMain->TbFileOpen->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(PictureOf(frmMain, "TbFileOpen"), "GEARFILEOPENOVER");
  frmMain->TbFileOpen->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(PictureOf(frmMain, "TbFileOpen"), "GEARFILEOPEN");
  // The folders of the tree and the pictures of the page tabs.
  EXPECT_EQ(frmMain->ImageListTree->Count(), 2);
  EXPECT_EQ(frmMain->ImageListTabs->Count(), 2);
}

TEST_F(MainLookTest, TheSkinsSubmenuTicksTheSkinBothKeysAgreeOn) {
  MakeMain("");
  using V = std::vector<bool>;
  // With no settings at all the toolbar starts as "lightgrid", yet no item is ticked, since no
  // skin has been chosen.
  EXPECT_EQ(Ticks(), V(5, false));
  frmMain->mnuSkinPuzzle->Click();
  // The skin chosen is "puzzle", the pictures are the grey ones. The tick below therefore cannot
  // go by the toolbar's key alone: it is the tree's key that says "puzzle", and its item is the
  // fifth.
  EXPECT_EQ(AppState.SkinName, "grey");
  EXPECT_EQ(frmMain->GridEven->Color(), TColor(14603227));
  EXPECT_EQ(frmMain->GridOdd->Color(), clWhite);
  EXPECT_EQ(PictureOf(frmMain, "TBFind"), "GREYFIND");
  EXPECT_EQ(Ticks(), V({false, false, false, false, true}));
  frmMain->mnuSkinClouds->Click();
  // Choosing another skin moves the tick, and no more than one item is ticked.
  EXPECT_EQ(Ticks(), V({false, false, true, false, false}));
  // The Options dialog changed the pictures only: the keys no longer agree.
  WriteToolbarStyle("gears");
  EXPECT_EQ(Ticks(), V(5, false));
  // Letter case does not matter; an own colour choice ticks nothing.
  WriteToolbarStyle("CLOUDS");
  // Both keys are written in differing letter case, and they agree on one skin again, so its tick
  // comes back.
  WriteTreeStyle("Clouds");
  EXPECT_EQ(Ticks(), V({false, false, true, false, false}));
  WriteUseColor(true);
  EXPECT_EQ(Ticks(), V(5, false));
}

}  // namespace
