#include "LogIn.h"

#include <windows.h>  // with the data protection calls of wincrypt.h

#include <vector>

#include "DatabaseFile.h"
#include "DatabasePath.h"
#include "FileTransfer.h"
#include "FileUtils.h"
#include "ForeignCharacters.h"
#include "Global.h"
#include "Main.h"
#include "Settings.h"
#include "StoreHelpers.h"

TControlRef<TfrmEnterMasterPassword> frmEnterMasterPassword;

namespace {

// The scrambler's password for the remembered password file.
const char* const kRememberedPasswordKey = "g;7q";

// The skin: a dark blue field with a lighter band under the title.
TBitmap* LogInSkinPicture() {
  TBitmap* b = Create<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(246, 115);
  TCanvas* c = b->Canvas();
  for (int y = 0; y < 115; ++y) {
    const int shade = 150 - y / 2;
    c->Brush()->SetColor(TColor(RGB(40, shade / 2 + 40, shade + 80)));
    c->FillRect(TRect(0, y, 246, y + 1));
  }
  c->Brush()->SetColor(TColor(RGB(90, 140, 220)));
  c->FillRect(TRect(0, 0, 246, 30));
  return b;
}

// The window's shape as a stored form keeps it: the byte count, then the
// region data of a rectangle with rounded corners.
TMemoryStream* LogInSkinMask() {
  HRGN rounded = CreateRoundRectRgn(0, 0, 247, 116, 24, 24);
  const DWORD size = GetRegionData(rounded, 0, nullptr);
  std::vector<uint8_t> data(size);
  GetRegionData(rounded, size, reinterpret_cast<RGNDATA*>(data.data()));
  DeleteObject(rounded);
  TMemoryStream* s = Create<TMemoryStream>();
  const int32_t count = static_cast<int32_t>(size);
  s->WriteBuffer(&count, sizeof count);
  s->WriteBuffer(data.data(), count);
  s->SetPosition(0);
  return s;
}

[[noreturn]] void RaiseFileError(const AnsiString& FileName) {
  DWORD code = GetLastError();
  throw EInOutError(SysErrorMessage(code) + " (" + FileName + ")", int(code));
}

std::string ReadWholeFile(const AnsiString& FileName) {
  HANDLE h = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) RaiseFileError(FileName);
  std::string data;
  char buffer[4096];
  DWORD got = 0;
  for (;;) {
    if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
      DWORD code = GetLastError();
      CloseHandle(h);
      SetLastError(code);
      RaiseFileError(FileName);
    }
    if (got == 0) break;
    data.append(buffer, got);
  }
  CloseHandle(h);
  return data;
}

// The remembered password's file in its protected form starts with this; the
// rest is the system's per-user protection of the password, which only the
// same Windows user on the same machine can undo. A file without it is the
// older scrambled form.
const char kProtectedPasswordMark[] = "KLDP1\r\n";
constexpr size_t kProtectedPasswordMarkSize = sizeof kProtectedPasswordMark - 1;

std::string ProtectForThisUser(const std::string& Plain) {
  DATA_BLOB in{DWORD(Plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(Plain.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"Keyloom", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out))
    throw EInOutError("The password cannot be protected (error " + IntToStr(int(GetLastError())) +
                      ").");
  std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return blob;
}

// False when the blob is not this user's or is damaged.
bool UnprotectForThisUser(const std::string& Blob, std::string& Plain) {
  DATA_BLOB in{DWORD(Blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(Blob.data()))};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return false;
  Plain.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}

TCryptFile* RememberedPasswordScrambler() {
  TCryptFile* c = frmMain->C;
  c->SetInfile(AppState.RememberedPasswordFileName);
  c->SetOutfile(AppState.RememberedPasswordFileName);
  c->SetPassword(kRememberedPasswordKey);
  return c;
}

// The open of a log-in. When the work after it goes back to the last group,
// the accounts first read are that group's: reading the tree's first group
// would only fill and paint the grid for the tick to replace it.
void OpenForLogIn(const AnsiString& Password) {
  const int last = ReadLastNode() ? ReadLastNodeGroupID() : 0;
  if (!last) {
    OpenDatabase(*DM, Password);
    return;
  }
  TStrings* statement = DM->qryPasswords->SQL();
  const AnsiString before = statement->Text();
  {
    TGroupLoadHold hold;
    statement->SetText(GroupPasswordsSql(last));
    OpenDatabase(*DM, Password);
    if (!DM->DB->Connected() || !DM->qryGroups->Active()) {
      statement->SetText(before);
      return;
    }
    LocateGroup(last);
  }
  // A group that is gone leaves the tree on its first one, whose accounts
  // are shown as the tree would have loaded them.
  if (GroupPasswordsLoaded())
    ShowItemCount();
  else
    LoadGroupPasswords();
}

}  // namespace

AnsiString LogInBoxTitle(const AnsiString& DatabasePath) {
  AnsiString name = ExtractFileName(DatabasePath);
  size_t drop = SameText(ExtractFileExt(name), ".qxdb") ? 5 : 4;
  return name.size() > drop ? name.substr(0, name.size() - drop) : AnsiString();
}

void SaveRememberedPassword() {
  const AnsiString& target = AppState.RememberedPasswordFileName;
  AnsiString line;
  line.reserve(StoreState.MasterPassword.size() + 2);
  line.append(StoreState.MasterPassword).append("\r\n");
  std::string bytes = kProtectedPasswordMark + ProtectForThisUser(line);
  WipeText(line);
  AnsiString work = WorkNameBeside(target);
  try {
    {
      TWorkFile file(work);
      file.WriteAt(0, bytes.data(), uint32_t(bytes.size()));
      file.Keep();
    }
    ReplaceFileWith(work, target);
  } catch (const EInOutError&) {
    DeleteWorkFile(work);
    throw;
  } catch (const Exception& e) {
    DeleteWorkFile(work);
    throw EInOutError(e.Message());
  }
}

AnsiString LoadRememberedPassword(bool* OlderForm) {
  std::string stored = ReadWholeFile(AppState.RememberedPasswordFileName);
  std::string plain;
  const bool protectedForm =
      stored.compare(0, kProtectedPasswordMarkSize, kProtectedPasswordMark) == 0;
  if (OlderForm) *OlderForm = !protectedForm;
  if (protectedForm) {
    // Another user's or a damaged file reads as no password: the log-in then
    // fails as a wrong one would.
    if (!UnprotectForThisUser(stored.substr(kProtectedPasswordMarkSize), plain)) plain.clear();
  } else if (!RememberedPasswordScrambler()->UnscrambleBytes(stored, plain)) {
    // The older form. A header that does not match leaves the text as stored:
    // what it reads is then no password, and the log-in fails as a wrong one
    // would.
    plain = stored;
  }
  size_t end = plain.find_first_of("\r\n");
  AnsiString password = end == std::string::npos ? plain : plain.substr(0, end);
  WipeText(stored);
  WipeText(plain);
  return password;
}

void ShowLogInBox() {
  TfrmEnterMasterPassword* box = Create<TfrmEnterMasterPassword>(Application);
  box->ShowModal();
}

TfrmEnterMasterPassword::TfrmEnterMasterPassword(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption(" Keyloom");
  SetBorderStyle(bsNone);
  SetBorderIcons(TBorderIcons());
  SetClientWidth(246);
  SetClientHeight(115);
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmEnterMasterPassword::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmEnterMasterPassword::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmEnterMasterPassword::FormClose);
  OnDestroy = TNotifyEvent(this, &TfrmEnterMasterPassword::FormDestroy);

  SkinForm1 = Create<TSkinForm>(this);
  SkinForm1->SetName("SkinForm1");
  SkinForm1->SetParent(this);
  SkinForm1->SetAlign(alClient);
  SkinForm1->SetTransparent(true);
  {
    TOwnedPtr<TBitmap> picture(LogInSkinPicture());
    SkinForm1->Picture()->SetBitmap(picture.get());
    TOwnedPtr<TMemoryStream> mask(LogInSkinMask());
    SkinForm1->ReadMask2(mask.get());
  }

  lblTitle = Create<TLabel>(this);
  lblTitle->SetName("lblTitle");
  lblTitle->SetParent(this);
  lblTitle->SetAutoSize(false);
  lblTitle->SetAlignment(taCenter);
  lblTitle->SetTransparent(true);
  lblTitle->Font()->SetColor(clWhite);
  lblTitle->Font()->SetStyle(TFontStyles{fsBold});
  lblTitle->SetBounds(33, 8, 180, 16);

  txtPassword = Create<TEdit>(this);
  txtPassword->SetName("txtPassword");
  txtPassword->SetParent(this);
  txtPassword->SetBounds(33, 42, 180, 21);
  txtPassword->SetPasswordChar('*');
  txtPassword->SetMaxLength(14);
  txtPassword->SetTabOrder(0);
  txtPassword->OnKeyPress = TKeyPressEvent(this, &TfrmEnterMasterPassword::txtPasswordKeyPress);

  cmdOK = Create<TButton>(this);
  cmdOK->SetName("cmdOK");
  cmdOK->SetParent(this);
  cmdOK->SetCaption("OK");
  cmdOK->SetBounds(45, 78, 75, 25);
  cmdOK->SetTabOrder(1);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmEnterMasterPassword::cmdOKClick);

  cmdCancel = Create<TButton>(this);
  cmdCancel->SetName("cmdCancel");
  cmdCancel->SetParent(this);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetBounds(126, 78, 75, 25);
  cmdCancel->SetTabOrder(2);
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmEnterMasterPassword::cmdCancelClick);

  Timer = Create<TTimer>(this);
  Timer->SetName("Timer");
  Timer->SetInterval(10);
  Timer->SetEnabled(true);
  Timer->SetOnTimer(TNotifyEvent(this, &TfrmEnterMasterPassword::TimerTimer));
  EndLoading();
  RefuseForeignCharacters(txtPassword, kForeignLogInCharacterText);
}

void TfrmEnterMasterPassword::FormCreate(TObject*) {
  frmEnterMasterPassword = this;
  if (frmMain) CenterOnMainWindow(frmMain, this);
  lblTitle->SetCaption(LogInBoxTitle(GetDatabasePath()));
  AppState.FailedLogInCount = 0;
}

void TfrmEnterMasterPassword::TimerTimer(TObject*) {
  // Only the first tick acts.
  Timer->SetEnabled(false);
  if (Application->Tag() != kAutoEnterTag || !FileExists(AppState.RememberedPasswordFileName)) {
    // The box is on the screen now and waits for the user: the typed
    // password goes to its field from the first key, however it was opened.
    SetForegroundWindow(Handle());
    if (txtPassword->CanFocus()) txtPassword->SetFocus();
    return;
  }
  bool olderForm = false;
  txtPassword->SetText(LoadRememberedPassword(&olderForm));
  frmMain->TrayIcon->SetTag(1);
  cmdOKClick(this);
  // The password opened the database: a file still in the older, readable
  // form is written again in the protected one. Should that fail, the log-in
  // stands and the next one tries again.
  if (olderForm && DM->DB->Connected()) {
    try {
      SaveRememberedPassword();
    } catch (const EInOutError&) {
    }
  }
}

void TfrmEnterMasterPassword::txtPasswordKeyPress(TObject*, char& Key) {
  if (Key == '\r') {
    Key = 0;
    cmdOKClick(this);
  } else if (Key == '\x1b') {
    Key = 0;
  }
}

void TfrmEnterMasterPassword::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmEnterMasterPassword::cmdOKClick(TObject*) {
  // The main window has closed: nothing is opened or unlocked in a program
  // that is ending.
  if (frmMain->Closed) {
    Close();
    return;
  }
  if (frmMain->Tag() != 0) {
    // Unlock: the window waits in the tray with the database open.
    if (txtPassword->Text() != StoreState.MasterPassword) {
      if (StoreState.AccessSounds) PlayDeniedSound();
      GuardedWrite([] { WriteAccessLog(false); });
      WipeTypedText(txtPassword);
      if (txtPassword->CanFocus()) txtPassword->SetFocus();
      return;
    }
    if (StoreState.AccessSounds) PlayGrantSound();
    GuardedWrite([] { WriteAccessLog(true); });
    frmMain->SetTag(0);
    frmMain->Show();
    // Out of the tray: the window is the way in again, not the icon.
    frmMain->TrayIcon->SetActive(false);
    Close();
    return;
  }
  // Open: a failure is the store's to report; the box stays for another try.
  OpenForLogIn(txtPassword->Text());
  if (Tag() == -1) {
    // A declined upgrade: the store left the database closed.
    DM->DB->SetConnected(false);
    Close();
    return;
  }
  if (DM->DB->Connected()) {
    frmMain->TimerSetFocus->SetTag(1);
    frmMain->TimerSetFocus->SetEnabled(true);
    Close();
    if (frmMain->TrayIcon->Tag() == 1) frmMain->TimerMinOnStart->SetEnabled(true);
  }
}

void TfrmEnterMasterPassword::cmdCancelClick(TObject*) { Close(); }

void TfrmEnterMasterPassword::FormClose(TObject*, TCloseAction& Action) {
  // Auto-enter happens at most once per run.
  Application->SetTag(0);
  Action = caFree;
}

void TfrmEnterMasterPassword::FormDestroy(TObject*) {
  // The store keeps the password it opened with; the box's copy goes before
  // the edit control frees it.
  WipeTypedText(txtPassword);
}

KL_CLASS_IMPL(TfrmEnterMasterPassword)
