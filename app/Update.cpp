/*
 * Takes an update from the version check to starting the installer. A one-shot timer set up in the
 * constructor downloads the version file, parses its first line and compares it with
 * KeyloomVersion; the outcome sets the caption of the one button, and that caption decides what a
 * click does. Both downloads go through DownloadToFile, whose EAbort ends the calling step, while
 * the client's events move the progress bar. An installer is started only after the length check,
 * the signature check and the closing of the main window, in that order.
 */
#include "Update.h"

#include <windows.h>
// The trust provider's declarations need the platform's base types first.
#include <softpub.h>
#include <wintrust.h>

#include <cstdlib>
#include <string>

#include "FileUtils.h"
#include "Global.h"
#include "LoomMemoStrings.h"
#include "Main.h"
#include "PostLogIn.h"
#include "Settings.h"
#include "SysUtils.h"
#include "UIService.h"
#include "Version.h"

AnsiString& UpdateServer() {
  static AnsiString server = "www.keyloom.example.com:80";
  return server;
}

AnsiString UpdateServerAddress() {
  const char* value = std::getenv(UpdateServerVariable);
  // A variable that is set but empty counts as unset.
  return value && *value ? AnsiString(value) : UpdateServer();
}

AnsiString VersionFileURL() { return "http://" + UpdateServerAddress() + "/versionqx.txt"; }
AnsiString InstallerURL() { return "http://" + UpdateServerAddress() + "/download/qxsetup.exe"; }

// With '.', "3.0.088" gives the token "3" and leaves "0.088"; two calls later "088" has no
// separator left and Text ends empty.
void NextToken(AnsiString& Text, char Separator, AnsiString& Token) {
  const size_t at = Text.find(Separator);
  if (at == AnsiString::npos) {
    Token = Text;
    Text.clear();
    return;
  }
  Token = Text.substr(0, at);
  Text.erase(0, at + 1);
}

// Works on a copy, since NextToken eats its input. "3.0.088" becomes 3, 0 and 88. A missing part
// arrives as an empty token and raises, so "3.1" is no version; text after a third dot stays in
// rest and is ignored.
TUpdateVersion ParseUpdateVersion(const AnsiString& Text) {
  AnsiString rest = Text, part;
  TUpdateVersion version;
  NextToken(rest, '.', part);
  version.Major = StrToInt(part);
  NextToken(rest, '.', part);
  version.Minor = StrToInt(part);
  NextToken(rest, '.', part);
  version.Build = StrToInt(part);
  return version;
}

// For "3.1.002" against "3.0.088" the majors are equal and the minors decide, 1 > 0, without a
// look at the builds. Equal versions reach the last line and give false.
bool IsLaterVersion(const TUpdateVersion& Candidate, const TUpdateVersion& Current) {
  if (Candidate.Major != Current.Major) return Candidate.Major > Current.Major;
  if (Candidate.Minor != Current.Minor) return Candidate.Minor > Current.Minor;
  return Candidate.Build > Current.Build;
}

bool InstallerSignatureTrusted(const AnsiString& FileName) {
  // The length includes the closing zero because the input length is -1; 0 means the conversion
  // failed, and the file is then refused.
  const int length = MultiByteToWideChar(CP_ACP, 0, FileName.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  std::wstring path(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, FileName.c_str(), -1, path.data(), length);
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = path.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  // Revocation lists already on the machine only: no look-up over the network.
  data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN | WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  // Releases the state the verifying call allocated; the answer stays the first call's status.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return status == ERROR_SUCCESS;
}

TInstallerTrustFunction& InstallerTrustFunction() {
  static TInstallerTrustFunction function = InstallerSignatureTrusted;
  return function;
}

AnsiString UntrustedInstallerMessage(const AnsiString& FileName) {
  return "The downloaded installer was not started because its signature could not be "
         "checked:\r\n\r\n" +
         FileName + "\r\n\r\nPlease check the file and start it yourself if you trust it.";
}

namespace {

constexpr char kCouldNotConnect[] = "Could not connect!";
// The captions are also the button's state: cmdOKClick compares against them, so setting and
// comparing must use the same constants.
constexpr char kCancelCaption[] = "Cancel";
constexpr char kOKCaption[] = "OK";
constexpr char kDownloadCaption[] = "Download and Install";

// ProgramDir is joined without a separator, so it has to end in a backslash.
AnsiString DownloadFolder() { return StoreState.ProgramDir + "download\\"; }

}  // namespace

TfrmUpdate::TfrmUpdate(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmUpdate");
  SetCaption("Software Update Wizard");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetClientWidth(347);
  SetClientHeight(98);
  SetColor(static_cast<TColor>(RGB(0xE4, 0xE4, 0xE0)));
  SetKeyPreview(true);
  SetPosition(poMainFormCenter);
  OnKeyDown = TKeyEvent(this, &TfrmUpdate::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmUpdate::FormClose);

  PB = Create<TktfProgressBar>(this);
  PB->SetName("PB");
  PB->SetAlign(alBottom);
  PB->SetHeight(17);
  PB->SetMin(0);
  PB->SetMax(9997000);
  PB->SetParent(this);

  pnlBottom = Create<TPanel>(this);
  pnlBottom->SetName("pnlBottom");
  pnlBottom->SetCaption("");
  pnlBottom->SetBevelOuter(bvNone);
  pnlBottom->SetAlign(alBottom);
  pnlBottom->SetHeight(33);
  pnlBottom->SetParent(this);
  cmdOK = Create<TButton>(this);
  cmdOK->SetName("cmdOK");
  cmdOK->SetCaption(kCancelCaption);
  cmdOK->SetDefault(true);
  cmdOK->SetBounds(136, 4, 75, 25);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmUpdate::cmdOKClick);
  cmdOK->SetParent(pnlBottom);

  URLHighlighter = Create<TURLHighlighter>(this);
  URLHighlighter->SetName("URLHighlighter");
  URLHighlighter->SetBaseContext(1024);
  Memo = Create<TLoomMemo>(this);
  Memo->SetName("Memo");
  Memo->SetAlign(alClient);
  Memo->SetReadOnly(true);
  Memo->SetColor(clWhite);
  Memo->Font()->SetName("Arial");
  const TColor white = clWhite;
  Memo->Keywords()->AddKeyword(" Fixes ", 0, white, static_cast<int32_t>(RGB(0xFF, 0x80, 0x40)), 0,
                               1, 1);
  Memo->Keywords()->AddKeyword(" Enhancements ", 0, white, static_cast<int32_t>(RGB(0, 0, 0xFF)), 0,
                               1, 1);
  Memo->Keywords()->AddKeyword(" New Features ", 0, white, static_cast<int32_t>(RGB(0, 0x80, 0)), 0,
                               1, 1);
  Memo->SetHighlighter(URLHighlighter);
  Memo->SetParent(this);
  Memo->Lines()->Add("Checking for Updates...");

  // The tick needs a running message loop, so the check starts only after ShowModal has begun.
  Timer1 = Create<TTimer>(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(10);
  Timer1->SetOnTimer(TNotifyEvent(this, &TfrmUpdate::Timer1Timer));
  Timer1->SetEnabled(true);

  HttpUpdate = Create<THttpClient>(this);
  HttpUpdate->SetName("HttpUpdate");
  HttpUpdate->SetLocalAddr("0.0.0.0");
  HttpUpdate->SetProxyPort("80");
  HttpUpdate->SetAgent("Mozilla/3.0 (compatible)");
  HttpUpdate->SetNoCache(false);
  HttpUpdate->SetContentTypePost("application/x-www-form-urlencoded");
  HttpUpdate->SetMultiThreaded(false);
  HttpUpdate->SetSocksLevel("5");
  HttpUpdate->SetSocksAuthentication(socksNoAuthentication);
  HttpUpdate->OnHeaderData = TNotifyEvent(this, &TfrmUpdate::HttpUpdateHeaderData);
  HttpUpdate->OnDocData = TDocDataEvent(this, &TfrmUpdate::HttpUpdateDocData);
  HttpUpdate->OnDocEnd = TNotifyEvent(this, &TfrmUpdate::HttpUpdateDocEnd);
  EndLoading();
}

void TfrmUpdate::ShowCouldNotConnect() {
  Memo->Clear();
  Memo->Lines()->Add(kCouldNotConnect);
}

void TfrmUpdate::DownloadToFile(const AnsiString& URL, const AnsiString& FileName) {
  HttpUpdate->SetURL(URL);
  // fmCreate empties an existing file before the request is sent, so a failed request can leave an
  // empty or partial file; DownloadAndInstall deletes its own.
  TFileStream file(FileName, fmCreate);
  HttpUpdate->SetReceiveStream(&file);
  // Whatever ends the request: the stream is let go before the file closes,
  // and the cursor is the default one again.
  struct TLetGo {
    // letGo is declared after file and so destroyed before it, on a normal return as well as on an
    // exception.
    THttpClient* client;
    ~TLetGo() {
      client->SetReceiveStream(nullptr);
      RestoreDefaultCursor();
    }
  } letGo{HttpUpdate};
  try {
    HttpUpdate->Get();
  } catch (const EHttpException&) {
    ShowCouldNotConnect();
    Abort();
  } catch (const EAbort&) {
    throw;
  } catch (...) {
    // Any other exception also ends as a silent EAbort, but with the memo left as it is.
    Abort();
  }
}

void TfrmUpdate::Timer1Timer(TObject*) {
  // Switched off first: the timer would otherwise tick again every 10 ms and could start a second
  // check during the download.
  Timer1->SetEnabled(false);
  const AnsiString folder = DownloadFolder();
  if (!DirectoryExists(folder)) ForceDirectories(folder);
  const AnsiString versionFile = folder + "versionqx.txt";
  DownloadToFile(VersionFileURL(), versionFile);
  if (FileExists(versionFile)) {
    const TUpdateVersion current = ParseUpdateVersion(KeyloomVersion);
    TStringList* lines = Create<TStringList>();
    // Frees the list also when the first line is no version and ParseUpdateVersion raises.
    struct TFree {
      TStringList* list;
      ~TFree() { list->Free(); }
    } freeLines{lines};
    lines->LoadFromFile(versionFile);
    // An empty file has no first line: it is no version either.
    const AnsiString first = lines->Count() > 0 ? lines->Strings(0) : AnsiString();
    const TUpdateVersion offered = ParseUpdateVersion(first);
    Memo->Clear();
    if (IsLaterVersion(offered, current)) {
      SetHeight(321);
      if (frmMain) CenterOnMainWindow(frmMain, this);
      cmdOK->SetLeft(113);
      cmdOK->SetWidth(121);
      cmdOK->SetCaption(kDownloadCaption);
      lines->Put(0, " New Version : " + first);
      Memo->Lines()->Assign(lines);
    } else {
      cmdOK->SetCaption(kOKCaption);
      Memo->Lines()->Add(AnsiString("You are using the latest version! (") + KeyloomVersion + ")");
      // A check the user did not ask for closes by itself when there is nothing to offer; so does
      // one without a main window.
      if (!frmMain || frmMain->mnuHelpCheckVersion->Tag() != 1) Close();
    }
  }
  // Reached whether or not a later version was found, but not after a failed request or an
  // unreadable version, so such a check is not recorded.
  WriteLastCheck(Date());
}

void TfrmUpdate::HttpUpdateHeaderData(TObject*) {
  static const AnsiString key = "Content-Length: ";
  const AnsiString& line = HttpUpdate->LastReceived();
  // For "Content-Length: 5242880" the key is found at 0 and is 16 characters long, so the text
  // from 16 on, "5242880", becomes the bar's maximum.
  const size_t at = line.find(key);
  if (at == AnsiString::npos) return;
  // A value that is no number leaves the bar as it is; the client itself
  // fails such a reply.
  PB->SetMax(StrToIntDef(line.substr(at + key.size()), PB->Max()));
}

void TfrmUpdate::HttpUpdateDocData(TObject*, const void*, int) {
  PB->SetPosition(static_cast<int>(HttpUpdate->ReceivedCount()));
}

void TfrmUpdate::HttpUpdateDocEnd(TObject*) { PB->SetPosition(0); }

void TfrmUpdate::cmdOKClick(TObject*) {
  const AnsiString caption = cmdOK->Caption();
  if (caption == kCancelCaption) {
    // The request is stopped before the window goes. The caption is still "Cancel" after a failed
    // connection, so the button closes the wizard then too.
    HttpUpdate->Abort();
    Close();
  } else if (caption == kOKCaption) {
    Close();
  } else if (caption == kDownloadCaption) {
    DownloadAndInstall();
  }
}

void TfrmUpdate::DownloadAndInstall() {
  PB->SetPosition(0);
  const AnsiString folder = DownloadFolder();
  if (!DirectoryExists(folder)) ForceDirectories(folder);
  const AnsiString installer = folder + "qxsetup.exe";
  if (FileExists(installer)) DeleteFile(installer);
  cmdOK->SetCaption(kCancelCaption);
  try {
    DownloadToFile(InstallerURL(), installer);
  } catch (...) {
    // DownloadToFile has closed its stream by now, so the partial file can be deleted; the
    // exception then goes on to end the click.
    DeleteFile(installer);
    throw;
  }
  // Only the whole installer is run: a reply other than 200, or shorter or
  // longer than the length the server gave, is dropped.
  const int64_t expected = HttpUpdate->ContentLength();
  // A negative length skips the comparison, and the status alone decides. With 5000000 promised
  // and 4999999 received the file is deleted.
  if (HttpUpdate->StatusCode() != 200 ||
      (expected >= 0 && HttpUpdate->ReceivedCount() != expected)) {
    DeleteFile(installer);
    ShowCouldNotConnect();
    Abort();
  }
  // Fetched over plain HTTP: only a program whose signature the system
  // accepts is started; the user may check and start any other one.
  if (!InstallerTrustFunction()(installer)) {
    // The file stays on disk, since the message names it for the user; the button now only closes
    // the wizard.
    cmdOK->SetCaption(kOKCaption);
    ShowInfo(UntrustedInstallerMessage(installer));
    return;
  }
  // FormClose asks for the form to be freed, so from here on only locals and globals are used, no
  // members.
  Close();
  if (!frmMain) return;
  // Closed for real even with minimize-on-close: the installer must not run
  // while the database is open and decrypted on disk.
  AppState.CloseForReal = true;
  frmMain->Close();
  // The main window can still be open, or the database connected, after Close; the installer is
  // then not started.
  if (DatabaseConnected() || frmMain->Visible()) return;
  UIService()->ShellExecuteFile(nullptr, "", installer, "", "", SW_SHOWNORMAL);
}

void TfrmUpdate::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key != VK_ESCAPE) return;
  Key = 0;
  Close();
}

void TfrmUpdate::FormClose(TObject*, TCloseAction& Action) {
  // Cleared with the wizard, so a later automatic check is not taken for one the user asked for.
  if (frmMain) frmMain->mnuHelpCheckVersion->SetTag(0);
  Action = caFree;
}

void ShowUpdateWizard() {
  TfrmUpdate* wizard = Create<TfrmUpdate>(nullptr);
  wizard->ShowModal();
}

// ---------------------------------------------------------------------------
// Update check: Help, Check for Updates... and the due check after a log-in

void TfrmMain::InitUpdateCommands() {
  mnuHelpCheckVersion->OnClick = TNotifyEvent(this, &TfrmMain::mnuHelpCheckVersionClick);
  ShowUpdateWizardFunction() = ShowUpdateWizard;
}

void TfrmMain::mnuHelpCheckVersionClick(TObject*) {
  // Tag 1 tells the wizard the user asked: it stays open on "OK".
  mnuHelpCheckVersion->SetTag(1);
  ShowUpdateWizardFunction()();
}

KL_CLASS_IMPL(TfrmUpdate)
