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
  pnlLeft->SetWidth(ReadGroupWidth());
  mnuViewExpiringPasswords->SetChecked(ReadExpireWindow());
  const bool expiring = mnuViewExpiringPasswords->Checked();
  GridExpire->SetHeight(expiring ? ReadExpireHeight() : 0);
  SplitterExpired->SetHeight(expiring ? 3 : 0);

  // A missing date becomes today.
  if (static_cast<int>(ReadLastCheck()) == static_cast<int>(Date())) WriteLastCheck(Date());

  if (ReadAutoStart()) {
    if (FileExists(AppState.RememberedPasswordFileName))
      Application->SetTag(kAutoEnterTag);
    else
      WriteAutoStart(false);
  }

  if (ReadScreenPos()) {
    SetPosition(poDesigned);
    SetBounds(ReadScreenLeft(), ReadScreenTop(), ReadScreenWidth(), ReadScreenHeight());
  } else {
    SetPosition(poScreenCenter);
  }

  TimerClipboard->SetInterval(ClipboardTimerInterval(ReadClipboardTimer()));
  SetFormStyle(ReadOnTop() ? fsStayOnTop : fsNormal);

  const TColor tree = ReadTreeColor();
  Treekx->SetColor(tree);
  ShapeTreeTop->Brush()->SetColor(tree);
  ShapeTreeTop->Pen()->SetColor(tree);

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
