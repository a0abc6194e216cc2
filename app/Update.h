// The update wizard: fetches the version file from the maker's web server,
// compares its first line with the built-in version and either says the
// program is current or shows the release notes and offers to download and
// start the installer.
#pragma once

#include "ExtCtrls.h"
#include "Forms.h"
#include "HttpClient.h"
#include "LoomMemo.h"
#include "StdCtrls.h"
#include "URLHighlighter.h"
#include "ktfProgressBar.h"

// The maker's web server, "host:port"; tests put a loopback address here.
AnsiString& UpdateServer();
// The environment variable through which the end-to-end tests hand the
// program a loopback server; only tests set it.
inline constexpr char UpdateServerVariable[] = "KEYLOOM_UPDATE_SERVER";
// The server in use: the variable's value when it is set, else UpdateServer().
AnsiString UpdateServerAddress();
AnsiString VersionFileURL();
AnsiString InstallerURL();

// Cuts Text up to the first Separator into Token and removes both from Text;
// without a separator the whole text is the token and Text becomes empty.
void NextToken(AnsiString& Text, char Separator, AnsiString& Token);

struct TUpdateVersion {
  int Major = 0, Minor = 0, Build = 0;
  bool operator==(const TUpdateVersion&) const = default;
};
// Three integers separated by "." (leading zeros allowed); a part that is no
// integer raises EConvertError.
TUpdateVersion ParseUpdateVersion(const AnsiString& Text);
// Offered exactly when Candidate is later: major, then minor, then build,
// the first part that differs deciding.
bool IsLaterVersion(const TUpdateVersion& Candidate, const TUpdateVersion& Current);

// Whether the platform's signature check accepts the file (no user
// interface, the whole chain, no revocation look-up over the network).
// Replaceable: in-process tests give either answer.
using TInstallerTrustFunction = bool (*)(const AnsiString& FileName);
TInstallerTrustFunction& InstallerTrustFunction();
bool InstallerSignatureTrusted(const AnsiString& FileName);

// The box shown when the downloaded installer is refused by the signature check.
AnsiString UntrustedInstallerMessage(const AnsiString& FileName);

class TfrmUpdate : public TForm {
  KL_CLASS_EXTERN(TfrmUpdate, TForm)
 public:
  explicit TfrmUpdate(TComponent* AOwner);

  TLoomMemo* Memo = nullptr;
  TURLHighlighter* URLHighlighter = nullptr;
  TktfProgressBar* PB = nullptr;
  TPanel* pnlBottom = nullptr;
  TButton* cmdOK = nullptr;
  TTimer* Timer1 = nullptr;
  THttpClient* HttpUpdate = nullptr;

  // Fetches URL into FileName with HttpUpdate. A failed request leaves
  // "Could not connect!" in the memo and abandons the caller silently (EAbort).
  void DownloadToFile(const AnsiString& URL, const AnsiString& FileName);

  // The check, once, right after the form is shown.
  void Timer1Timer(TObject* Sender);
  void HttpUpdateHeaderData(TObject* Sender);
  void HttpUpdateDocData(TObject* Sender, const void* Buffer, int Len);
  void HttpUpdateDocEnd(TObject* Sender);
  // By its caption: "Cancel", "OK" or "Download and Install".
  void cmdOKClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormClose(TObject* Sender, TCloseAction& Action);

 private:
  void ShowCouldNotConnect();
  void DownloadAndInstall();
};

// Creates the wizard and shows it modally; it frees itself when it closes.
void ShowUpdateWizard();
