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
// the screen) is damaged: it is set aside and the default serves instead.
int StoredExtent(const char* Key, const char* What, int Value, int Default, int Screen) {
  if (Value >= 0 && Value <= Screen) return Value;
  SetAsideStoredValue(What,
                      AnsiString(Key) + "=" + IntToStr(Value) + ", beyond 0 to " + IntToStr(Screen),
                      "the designed one", [Key] { EraseOptionsKey(Key); });
  return Default;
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
  SetAsideStoredValue("database path stored in the registry", "not text", "",
                      [&] { registry->DeleteValue("Path"); });
}

// A font value that is there but no font of ours ("Arial 12" as text, a value
// cut short) is set aside; a missing one leaves the font designed.
void ReadStartupFont(const char* Name, const char* What, TFont* Font) {
  TOwnedPtr<TRegistry> registry = MakeOwned<TRegistry>();
  registry->SetRootKey(HKEY_CURRENT_USER);
  const AnsiString why = ReadFontFromRegistry(registry.get(), DatabaseAliasKey(), Name, Font);
  if (why.empty()) return;
  SetAsideStoredValue(AnsiString("stored font of ") + What + " (\"" + Name + "\")", why,
                      "the designed font", [&] {
                        if (registry->OpenKey(DatabaseAliasKey(), false))
                          registry->DeleteValue(Name);
                      });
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
  pnlLeft->SetWidth(StoredExtent("Groupwidth", "stored width of the group panel", ReadGroupWidth(),
                                 kDefaultGroupWidth, Screen->Width()));
  mnuViewExpiringPasswords->SetChecked(ReadExpireWindow());
  const bool expiring = mnuViewExpiringPasswords->Checked();
  // Read and checked also while the list is hidden: View shows it at that height.
  const int expireHeight = StoredExtent("ExpireHeight", "stored height of the expiry list",
                                        ReadExpireHeight(), kDefaultExpireHeight, Screen->Height());
  GridExpire->SetHeight(expiring ? expireHeight : 0);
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
  ReadStartupFont("treefont", "the group tree", Treekx->Font());
  ReadStartupFont("gridfont", "the accounts grid", GridContent->Font());
  ReadStartupFont("memofont", "the notes", MemoNotes->Font());
  {
    // What the first reading set aside is gone for the second.
    TOwnedPtr<TRegistry> registry = MakeOwned<TRegistry>();
    registry->SetRootKey(HKEY_CURRENT_USER);
    ReadFontFromRegistry(registry.get(), DatabaseAliasKey(), "memofont", MemoNotesTab->Font());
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
