// The stored preferences brought onto the main window while it is created.
#include "DatabasePath.h"
#include "FileUtils.h"
#include "Global.h"
#include "LogIn.h"
#include "Main.h"
#include "Registry.h"
#include "Settings.h"
#include "Skins.h"
#include "SysUtils.h"

namespace {

// A stored width or height that no splitter gives (below nothing, beyond
// the screen) is damaged: the default serves instead.
int StoredExtent(int Value, int Default, int Screen) {
  return Value >= 0 && Value <= Screen ? Value : Default;
}

// Whether the window shows at its stored place: a size of its own and a part
// of it on the desktop (the sums are taken wide: any number may be stored).
bool StoredPlaceShows(int64_t Left, int64_t Top, int64_t Width, int64_t Height) {
  const int64_t left = Screen->DesktopLeft(), top = Screen->DesktopTop();
  return Width > 0 && Height > 0 && Left < left + Screen->DesktopWidth() && Left + Width > left &&
         Top < top + Screen->DesktopHeight() && Top + Height > top;
}

// A "Path" under the alias key that is no text stops every reading of the
// database's path: it is set aside, and the start goes on without a database.
void SetAsideDamagedDatabasePath() {
  TOwnedPtr<TRegistry> registry = MakeOwned<TRegistry>();
  if (!registry->OpenKey(DatabaseAliasKey(), false)) return;
  const TRegDataType type = registry->GetDataType("Path");
  if (!registry->ValueExists("Path") || type == rdString || type == rdExpandString) return;
  registry->DeleteValue("Path");
  WriteLogNote("The database path stored in the registry could not be read; it was removed");
}

}  // namespace

void TfrmMain::ApplyStartupSettings() {
  TreeHint = Create<THintWindow>(this);
  TreeHint->SetColor(clInfoBk);
  TrayIcon->Icon()->Assign(Application->Icon());
  BalloonHint->SetHintActive(true);
  HelpRouter->SetHelpfile(StoreState.ProgramDir + "QXHelp.chm");
  Application->SetHelpFile(StoreState.ProgramDir + "QXHelp.chm");

  AppState.ButtonSoundsEnabled = ReadButtonSounds();
  StoreState.AccessSounds = ReadAccessSounds();
  AppState.CloseForReal = !ReadMinOnClose();
  StoreState.ConfirmSave = ReadWarn();
  pnlLeft->SetWidth(StoredExtent(ReadGroupWidth(), kDefaultGroupWidth, Screen->Width()));
  mnuViewExpiringPasswords->SetChecked(ReadExpireWindow());
  const bool expiring = mnuViewExpiringPasswords->Checked();
  GridExpire->SetHeight(
      expiring ? StoredExtent(ReadExpireHeight(), kDefaultExpireHeight, Screen->Height()) : 0);
  SplitterExpired->SetHeight(expiring ? 3 : 0);

  // A missing date becomes today.
  if (static_cast<int>(ReadLastCheck()) == static_cast<int>(Date())) WriteLastCheck(Date());

  if (ReadAutoStart()) {
    if (FileExists(AppState.RememberedPasswordFileName))
      Application->SetTag(kAutoEnterTag);
    else
      WriteAutoStart(false);
  }

  const int left = ReadScreenLeft(), top = ReadScreenTop();
  const int width = ReadScreenWidth(), height = ReadScreenHeight();
  if (ReadScreenPos() && StoredPlaceShows(left, top, width, height)) {
    SetPosition(poDesigned);
    SetBounds(left, top, width, height);
  } else {
    SetPosition(poScreenCenter);
  }

  TimerClipboard->SetInterval(ClipboardTimerInterval(ReadClipboardTimer()));
  SetFormStyle(ReadOnTop() ? fsStayOnTop : fsNormal);

  const TColor tree = ReadTreeColor();
  Treekx->SetColor(tree);
  ShapeTreeTop->Brush()->SetColor(tree);
  ShapeTreeTop->Pen()->SetColor(tree);

  SetAsideDamagedDatabasePath();
  {
    // A font value that is missing or of another size leaves the font designed.
    TRegistry* registry = Create<TRegistry>();
    registry->SetRootKey(HKEY_CURRENT_USER);
    const AnsiString key = DatabaseAliasKey();
    ReadFontFromRegistry(registry, key, "treefont", Treekx->Font());
    ReadFontFromRegistry(registry, key, "gridfont", GridContent->Font());
    ReadFontFromRegistry(registry, key, "memofont", MemoNotes->Font());
    ReadFontFromRegistry(registry, key, "memofont", MemoNotesTab->Font());
    registry->Free();
  }

  GridEven->SetColor(ReadRowColor1());
  GridOdd->SetColor(ReadRowColor2());
  RestoreGridLayout(tvMain);
  SetLookupEditors(ReadDropDown());

  TrimAccessLogAtStartup();

  // With a single column Tab leaves the grid rather than staying in it.
  tvMain->OptionsBehavior()->SetFocusCellOnTab(tvMain->GetVisibleColumnCount() != 1);

  if (FileExists(AppState.RememberedPasswordFileName)) Application->SetShowMainForm(false);
}
