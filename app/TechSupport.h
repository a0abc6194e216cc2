// The support information: the program's version, the Windows version, the
// processor's clock and the state of the engine libraries beside the
// program, shown in the "Tech Support" window to be copied into a request.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "Forms.h"
#include "StdCtrls.h"
#include "kxButtons.h"

// Where support questions go.
inline constexpr char SupportEmailAddress[] = "support@keyloom.example.com";

// The name of a Windows version from its platform (VER_PLATFORM_...) and its
// major and minor version: "Unknown" for the versions it does not know, no
// text for another platform.
AnsiString GetWindowsVersionName(DWORD PlatformId, DWORD Major, DWORD Minor);
// The running system's.
AnsiString GetWindowsVersionName();

// The clock MeasureCpuMhz reads: the millisecond tick count and the
// processor's time-stamp counter.
struct TCpuClock {
  std::function<DWORD()> TickCount;
  std::function<uint64_t()> Counter;
};
// The platform's GetTickCount and __rdtsc.
TCpuClock SystemCpuClock();
// The processor's clock in whole MHz: the counter's advance over one second
// of ticks, started at a change of the tick count.
double MeasureCpuMhz(const TCpuClock& Clock = SystemCpuClock());

struct TFileVersion {
  uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
  bool operator==(const TFileVersion&) const = default;
};
// The file version of FileName's version resource (all zero without one).
TFileVersion GetFileVersion(const AnsiString& FileName);

// The engine library report: text and code (0 every library present with the
// expected version; 1 some missing, none with another version; 2 some with
// another version, none missing; 3 both).
struct TEngineDllReport {
  AnsiString Text;
  int Code = 0;
};
using TFileVersionReader = std::function<TFileVersion(const AnsiString& FileName)>;
// Looks for each library in Folder (ending in a path delimiter) and reads the
// versions of the present ones through ReadVersion.
TEngineDllReport ListEngineDlls(const AnsiString& Folder,
                                const TFileVersionReader& ReadVersion = GetFileVersion);

// The support text: "Version ..." line, the Windows name, the clock as
// "%.1f MHz", an empty line, then the library report's lines.
AnsiString SupportInfoText(const AnsiString& WindowsName, double Mhz,
                           const AnsiString& EngineReport);

class TfrmTechSupport : public TForm {
  KL_CLASS_EXTERN(TfrmTechSupport, TForm)
 public:
  // Fills the text from the running system (the clock takes a second).
  explicit TfrmTechSupport(TComponent* AOwner);

  TPanel* pnlTop = nullptr;
  TLabel* lblInfo = nullptr;
  TLabel* lblEmail = nullptr;
  TLabel* lblEmailAddress = nullptr;
  TkxButton* cmdCopy = nullptr;
  TMemo* MemoInfo = nullptr;
  TkxButton* kxButton1 = nullptr;

  // Selects the whole text and copies it to the clipboard.
  void cmdCopyClick(TObject* Sender);
  // Opens the mail program with the support address.
  void lblEmailAddressClick(TObject* Sender);

 private:
  void kxButton1Click(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
};

// The Help menu's command: the window, modally, with the wait cursor while
// it is made.
void ShowTechSupport();
