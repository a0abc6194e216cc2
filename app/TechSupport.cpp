/*
 * Gathers the facts a support request needs and shows them as text in a modal window. The
 * constructor builds the controls first, then names the Windows version, times the processor,
 * compares the engine libraries with a table of expected versions and puts the joined text into
 * the memo. The timing and the library check take their clock and version reader as parameters, so
 * they can also run on given values. The window frees itself after closing, so ShowTechSupport
 * does not touch it once ShowModal has returned.
 */
#include "TechSupport.h"

#include <intrin.h>

#include <cmath>
#include <cstdio>

#include "Clipbrd.h"
#include "FileUtils.h"
#include "Global.h"
#include "SysUtils.h"
#include "UIService.h"
#include "Version.h"

AnsiString GetWindowsVersionName(DWORD PlatformId, DWORD Major, DWORD Minor) {
  if (PlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (Major == 4) return Minor == 0 ? "Windows 95" : Minor == 10 ? "Windows 98" : "Unknown";
    return Major == 5 ? "Windows ME" : "Unknown";
  }
  if (PlatformId == VER_PLATFORM_WIN32_NT) {
    if (Major == 4 && Minor == 0) return "Windows NT";
    if (Major == 5 && Minor == 0) return "Windows 2000";
    if (Major == 5 && Minor == 1) return "Windows XP";
    return "Unknown";
  }
  return AnsiString();
}

AnsiString GetWindowsVersionName() {
  OSVERSIONINFOA info{};
  // GetVersionExA tells the variants of the structure apart by this size and fails when it is not
  // set.
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&info)) return AnsiString();
#pragma GCC diagnostic pop
  return GetWindowsVersionName(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

// The time-stamp read is a compiler intrinsic with no address to take, so it is wrapped in a
// lambda to fit the function object.
TCpuClock SystemCpuClock() {
  return {[] { return GetTickCount(); }, [] { return static_cast<uint64_t>(__rdtsc()); }};
}

// Both loops spin without sleeping, so the calling thread is busy for the whole measurement. A
// Clock passed in must move forward as it is read, or the loops never end. The counter's advance
// is divided by a million and rounded: 2,400,000,000 counts give 2400.
double MeasureCpuMhz(const TCpuClock& Clock) {
  // Start on a fresh tick, so the second measured is a whole one.
  DWORD t0 = Clock.TickCount();
  while (Clock.TickCount() == t0) {
  }
  uint64_t start = Clock.Counter();
  while (Clock.TickCount() < t0 + 1000) {
  }
  uint64_t stop = Clock.Counter();
  return std::round(double(stop - start) / 1000000.0);
}

// Asks for the size of the version data, reads it, then finds the fixed block in it. A failure at
// any of the three steps gives the all-zero version.
TFileVersion GetFileVersion(const AnsiString& FileName) {
  TFileVersion version;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(FileName.c_str(), &handle);
  if (size == 0) return version;
  std::string data(size, '\0');
  if (!GetFileVersionInfoA(FileName.c_str(), 0, size, data.data())) return version;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // The path "\\" names the root block, which holds the fixed version numbers. The pointer
  // returned leads into data, so it is valid only as long as that buffer is.
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof *info)
    return version;
  // Each 32-bit field packs two parts, the higher one in the upper half: 0x00030033 gives Major 3
  // and Minor 51.
  version.Major = HIWORD(info->dwFileVersionMS);
  version.Minor = LOWORD(info->dwFileVersionMS);
  version.Release = HIWORD(info->dwFileVersionLS);
  version.Build = LOWORD(info->dwFileVersionLS);
  return version;
}

namespace {

// -1: a part that is neither compared nor printed.
struct TEngineDll {
  const char* File;
  const char* Label;
  // In the order Major, Minor, Release, Build, as in the array actual of ListEngineDlls, because
  // the two are compared by index.
  int Expected[4];
};
// The report goes through this table from top to bottom, so a row added here is checked and
// printed with no other change.
constexpr TEngineDll engineDlls[] = {
    {"dao350.dll", "DAO350:", {3, 50, 3602, 0}},
    {"Oda323x.dll", "Oda323x:", {3, 5, 3, 1327}},
    {"MSJet35.dll", "MSJet35:", {3, 51, 3328, 0}},
    {"MSRepl35.dll", "MSRepl35:", {3, 51, 3225, 0}},
    {"MSJtEr35.dll", "MSJtEr35:", {3, 51, 623, 0}},
    {"MSJInt35.dll", "MSJInt35:", {3, 51, 623, 0}},
    {"VBAJet32.dll", "VBAJet32:", {6, -1, 1, 8268}},
    {"VBAR332.dll", "VBAR332:", {3, -1, 0, 6908}},
    {"MSVCRT.dll", "MSVCRT:", {6, 1, 8637, 0}},
    {"MSVCRT40.dll", "MSVCRT40:", {4, 21, 0, 0}},
    {"MSVCirt.dll", "MSVCirt:", {6, 0, 8168, 0}},
};

// The release 623 is printed as the libraries' own version texts write it.
AnsiString ExpectedText(int Value) { return Value == 623 ? "0623" : IntToStr(Value); }

}  // namespace

TEngineDllReport ListEngineDlls(const AnsiString& Folder, const TFileVersionReader& ReadVersion) {
  TEngineDllReport report;
  bool missing = false, different = false;
  for (const TEngineDll& dll : engineDlls) {
    AnsiString path = Folder + dll.File;
    if (!FileExists(path)) {
      report.Text += AnsiString("Cannot find ") + dll.File + "\r\n";
      missing = true;
      continue;
    }
    TFileVersion v = ReadVersion(path);
    const int actual[4] = {v.Major, v.Minor, v.Release, v.Build};
    bool same = true;
    // One differing part is enough. For VBAJet32.dll the minor part is skipped, so 6.0.1.8268 and
    // 6.1.1.8268 both match.
    for (int i = 0; i < 4; ++i)
      if (dll.Expected[i] >= 0 && actual[i] != dll.Expected[i]) same = false;
    if (same) continue;
    different = true;
    AnsiString line = dll.Label;
    // Every compared part is printed as found(expected), also those that agree: MSJet35.dll at
    // 3.51.2026.0 gives "MSJet35:3(3) 51(51) 2026(3328) 0(0) ".
    for (int i = 0; i < 4; ++i)
      if (dll.Expected[i] >= 0)
        line += IntToStr(actual[i]) + "(" + ExpectedText(dll.Expected[i]) + ") ";
    report.Text += line + "\r\n";
  }
  // Two independent bits, not a count: three missing libraries still give 1, and one missing
  // beside one different gives 3.
  report.Code = (missing ? 1 : 0) | (different ? 2 : 0);
  return report;
}

AnsiString SupportInfoText(const AnsiString& WindowsName, double Mhz,
                           const AnsiString& EngineReport) {
  char clock[64];
  // MeasureCpuMhz delivers whole numbers, so its 2400 is shown as "2400.0 MHz".
  std::snprintf(clock, sizeof clock, "%.1f MHz", Mhz);
  return AnsiString("Version ") + KeyloomVersion + "\r\n" + WindowsName + "\r\n" + clock +
         "\r\n\r\n" + EngineReport;
}

TfrmTechSupport::TfrmTechSupport(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmTechSupport");
  SetCaption("Tech Support");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(460);
  SetClientHeight(330);
  // Lets the form see keys before the focused control does, so Escape closes the box even while
  // the memo has the focus.
  SetKeyPreview(true);
  OnKeyDown = TKeyEvent(this, &TfrmTechSupport::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmTechSupport::FormClose);

  pnlTop = Create<TPanel>(this);
  pnlTop->SetName("pnlTop");
  pnlTop->SetCaption("");
  pnlTop->SetBevelOuter(bvNone);
  pnlTop->SetHeight(78);
  pnlTop->SetAlign(alTop);
  pnlTop->SetParent(this);
  lblInfo = Create<TLabel>(this);
  lblInfo->SetName("lblInfo");
  lblInfo->SetCaption(
      "Please include the information below if you are seeking technical support.\r\nClick on "
      "the 'copy' button to copy this information to the clipboard.");
  lblInfo->SetBounds(8, 8, 444, 30);
  lblInfo->SetParent(pnlTop);
  lblEmail = Create<TLabel>(this);
  lblEmail->SetName("lblEmail");
  lblEmail->SetCaption("Email your support question to ");
  lblEmail->SetBounds(8, 48, 160, 14);
  lblEmail->SetParent(pnlTop);
  lblEmailAddress = Create<TLabel>(this);
  lblEmailAddress->SetName("lblEmailAddress");
  lblEmailAddress->SetCaption(SupportEmailAddress);
  lblEmailAddress->SetBounds(168, 48, 180, 14);
  lblEmailAddress->Font()->SetColor(clBlue);
  lblEmailAddress->Font()->SetStyle(TFontStyles{fsUnderline});
  lblEmailAddress->SetCursor(crHandPoint);
  lblEmailAddress->OnClick = TNotifyEvent(this, &TfrmTechSupport::lblEmailAddressClick);
  lblEmailAddress->SetParent(pnlTop);
  cmdCopy = Create<TkxButton>(this);
  cmdCopy->SetName("cmdCopy");
  cmdCopy->SetCaption("Copy");
  cmdCopy->SetBounds(372, 44, 80, 24);
  cmdCopy->OnClick = TNotifyEvent(this, &TfrmTechSupport::cmdCopyClick);
  cmdCopy->SetParent(pnlTop);

  MemoInfo = Create<TMemo>(this);
  MemoInfo->SetName("MemoInfo");
  MemoInfo->SetReadOnly(true);
  MemoInfo->SetScrollBars(ssVertical);
  MemoInfo->SetBounds(8, 82, 444, 206);
  MemoInfo->SetParent(this);
  kxButton1 = Create<TkxButton>(this);
  kxButton1->SetName("kxButton1");
  kxButton1->SetCaption("Close");
  kxButton1->SetBounds(372, 298, 80, 24);
  kxButton1->OnClick = TNotifyEvent(this, &TfrmTechSupport::kxButton1Click);
  kxButton1->SetParent(this);
  EndLoading();

  // The folder must end in a delimiter, since ListEngineDlls joins it to the file names as it is.
  // ExtractFilePath keeps the one at the end.
  AnsiString folder =
      StoreState.ProgramDir.empty() ? ExtractFilePath(ParamStr(0)) : StoreState.ProgramDir;
  AnsiString text =
      SupportInfoText(GetWindowsVersionName(), MeasureCpuMhz(), ListEngineDlls(folder).Text);
  // At once: the memo's lines would drop the empty line after the clock
  // when added one by one (a trailing empty line is no line of the box).
  MemoInfo->Lines()->SetText(text);
}

void TfrmTechSupport::cmdCopyClick(TObject*) {
  // CopyToClipboard takes only the selected text, so everything is selected first; the selection
  // stays visible afterwards.
  MemoInfo->SelectAll();
  MemoInfo->CopyToClipboard();
}

void TfrmTechSupport::lblEmailAddressClick(TObject*) {
  UIService()->ShellExecuteFile(Handle(), "open", AnsiString("mailto:") + SupportEmailAddress, "",
                                "", SW_SHOWNORMAL);
}

void TfrmTechSupport::kxButton1Click(TObject*) { Close(); }

// The form has no owner to free it, and closing alone would only hide it.
void TfrmTechSupport::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmTechSupport::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    // A zero key marks the keystroke as handled, so it goes no further.
    Key = 0;
    Close();
  }
}

// Owned by no one: a closed box frees itself when its release message comes,
// which may be after the next one was made (their names would clash).
void ShowTechSupport() {
  ShowWaitCursor();
  TfrmTechSupport* form = nullptr;
  try {
    form = Create<TfrmTechSupport>(nullptr);
  } catch (...) {
    // The hourglass must not outlive a failed construction; the caller still gets the exception.
    RestoreDefaultCursor();
    throw;
  }
  // Put back before ShowModal, which returns only when the box is closed; otherwise the hourglass
  // would stay while the user reads.
  RestoreDefaultCursor();
  form->ShowModal();
}

KL_CLASS_IMPL(TfrmTechSupport)
