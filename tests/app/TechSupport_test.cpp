/*
 * Checks the text shown for technical support, from the Windows name, the processor speed and the
 * report on the database engine's libraries, and then the modal forms that show it and related
 * notices. Several tests hand plain functions a scripted clock or version reader, so the result
 * doesn't depend on the machine. The form tests set up a WhileModal before ShowModal, because that
 * call returns only after the form has closed: a timer finds the form, acts on it and posts the
 * closing key.
 */
#include "TechSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "About.h"
#include "AppEnvironment.h"
#include "Clipbrd.h"
#include "DatabasePath.h"
#include "FileUtils.h"
#include "FixtureDatabase.h"
#include "Global.h"
#include "LargeFonts.h"
#include "ScratchFolder.h"
#include "Settings.h"
#include "UIService.h"
#include "Version.h"

namespace {

// On the Windows 9x platform major 4 needs an exact minor, so 4.90 is Unknown, while major 5 gives
// Windows ME for both tabled minors, 0 and 7. On NT the minor decides too: 5.1 is Windows XP and
// 5.2 is Unknown. VER_PLATFORM_WIN32s gets an empty name instead of Unknown.
TEST(WindowsVersionNameTest, NamesTheVersionsItKnows) {
  struct Case {
    DWORD platform, major, minor;
    const char* name;
  } cases[] = {
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, "Windows 95"},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, "Windows 98"},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, "Unknown"},
      {VER_PLATFORM_WIN32_WINDOWS, 5, 0, "Windows ME"},
      {VER_PLATFORM_WIN32_WINDOWS, 5, 7, "Windows ME"},
      {VER_PLATFORM_WIN32_WINDOWS, 6, 0, "Unknown"},
      {VER_PLATFORM_WIN32_NT, 4, 0, "Windows NT"},
      {VER_PLATFORM_WIN32_NT, 4, 10, "Unknown"},
      {VER_PLATFORM_WIN32_NT, 5, 0, "Windows 2000"},
      {VER_PLATFORM_WIN32_NT, 5, 1, "Windows XP"},
      {VER_PLATFORM_WIN32_NT, 5, 2, "Unknown"},
      {VER_PLATFORM_WIN32_NT, 10, 0, "Unknown"},
      {VER_PLATFORM_WIN32s, 4, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetWindowsVersionName(c.platform, c.major, c.minor), c.name)
        << c.platform << " " << c.major << "." << c.minor;
  // A current system is none of them.
  EXPECT_EQ(GetWindowsVersionName(), "Unknown");
}

TEST(MeasureCpuMhzTest, CountsTheCounterOverOneSecondFromAFreshTick) {
  // Each reading of the tick count moves it on 1 ms; the counter runs at
  // 2,997,400 per ms and is read only at the start and the end.
  DWORD tick = 5000;
  std::vector<DWORD> counterTicks;
  TCpuClock clock{[&] { return tick++; },
                  [&] {
                    counterTicks.push_back(tick);
                    return uint64_t(tick) * 2997400u;
                  }};
  double mhz = MeasureCpuMhz(clock);
  // Started once the tick count changed from 5000, stopped at 6000.
  ASSERT_EQ(counterTicks.size(), 2u);
  // The tick readings gave 5000 and then 5001, the first change, which left tick at 5002 for the
  // counter.
  EXPECT_EQ(counterTicks[0], 5002u);
  EXPECT_EQ(counterTicks[1], 6001u);
  // 999 ticks lie between the two readings: 999 * 2997400 / 1e6 is 2994.4026, which rounds to
  // 2994.
  EXPECT_EQ(mhz, std::round((6001 - 5002) * 2997400.0 / 1e6));
  EXPECT_EQ(mhz, std::floor(mhz));
}

// The libraries in their order, and their labels' expected versions.
const char* const engineFiles[] = {"dao350.dll",   "Oda323x.dll",  "MSJet35.dll",  "MSRepl35.dll",
                                   "MSJtEr35.dll", "MSJInt35.dll", "VBAJet32.dll", "VBAR332.dll",
                                   "MSVCRT.dll",   "MSVCRT40.dll", "MSVCirt.dll"};
// Keys are spelled as in engineFiles, because the map compares case and the reader below uses
// at(), which throws for a name the map doesn't hold.
const std::map<std::string, TFileVersion> expected = {
    {"dao350.dll", {3, 50, 3602, 0}},  {"Oda323x.dll", {3, 5, 3, 1327}},
    {"MSJet35.dll", {3, 51, 3328, 0}}, {"MSRepl35.dll", {3, 51, 3225, 0}},
    {"MSJtEr35.dll", {3, 51, 623, 0}}, {"MSJInt35.dll", {3, 51, 623, 0}},
    {"VBAJet32.dll", {6, 0, 1, 8268}}, {"VBAR332.dll", {3, 0, 0, 6908}},
    {"MSVCRT.dll", {6, 1, 8637, 0}},   {"MSVCRT40.dll", {4, 21, 0, 0}},
    {"MSVCirt.dll", {6, 0, 8168, 0}}};

// A line for a differing library lists the compared parts as found(expected), matching ones
// included. VBAR332 found as 3.9.0.6900 against 3.0.0.6908 gives three pairs, with the 9 left out,
// while VBAJet32 differs in its dash part alone and gets no line.
TEST(ListEngineDllsTest, ReportsMissingAndOtherVersions) {
  struct Case {
    const char* what;
    std::vector<std::string> absent;               // files not in the folder
    std::map<std::string, TFileVersion> versions;  // others than expected
    const char* text;
    // 1 stands for a missing library and 2 for a differing version; when both occur they add up to
    // 3.
    int code;
  } cases[] = {
      {"all as expected", {}, {}, "", 0},
      {"another release printed with its leading zero",
       {},
       {{"MSJtEr35.dll", {3, 51, 600, 0}}},
       "MSJtEr35:3(3) 51(51) 600(0623) 0(0) \r\n",
       2},
      {"a dash part neither compared nor printed",
       {},
       {{"VBAJet32.dll", {6, 7, 1, 8268}}, {"VBAR332.dll", {3, 9, 0, 6900}}},
       "VBAR332:3(3) 0(0) 6900(6908) \r\n",
       2},
      {"one missing", {"MSRepl35.dll"}, {}, "Cannot find MSRepl35.dll\r\n", 1},
      {"both",
       {"dao350.dll"},
       {{"Oda323x.dll", {3, 5, 3, 1000}}},
       "Cannot find dao350.dll\r\nOda323x:3(3) 5(5) 3(3) 1000(1327) \r\n",
       3},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    for (const char* file : engineFiles)
      if (std::find(c.absent.begin(), c.absent.end(), file) == c.absent.end())
        WriteFileBytes(folder / file, "x");
    // Answers by bare file name, with the case's version where it has one and the expected version
    // otherwise, so a case lists just its differences.
    auto reader = [&](const AnsiString& Path) {
      std::string name = ExtractFileName(Path);
      auto other = c.versions.find(name);
      return other != c.versions.end() ? other->second : expected.at(name);
    };
    TEngineDllReport report = ListEngineDlls((folder.Path() + "\\").c_str(), reader);
    EXPECT_EQ(report.Text, c.text) << c.what;
    EXPECT_EQ(report.Code, c.code) << c.what;
  }
}

TEST(ListEngineDllsTest, AnEmptyFolderMissesAllElevenInOrder) {
  ScratchFolder folder;
  // Stays 0 when a missing library is reported without asking the reader for its version.
  int reads = 0;
  TEngineDllReport report = ListEngineDlls((folder.Path() + "\\").c_str(), [&](const AnsiString&) {
    ++reads;
    return TFileVersion{};
  });
  std::string text;
  for (const char* file : engineFiles) text += std::string("Cannot find ") + file + "\r\n";
  EXPECT_EQ(report.Text, text);
  EXPECT_EQ(report.Code, 1);
  EXPECT_EQ(reads, 0);
}

// Reads real files, so it needs ODA323x.DLL, but none of the other ten libraries, in the folder of
// the test program.
TEST(ListEngineDllsTest, TheEngineBesideTheProgramHasTheExpectedVersion) {
  AnsiString folder = ExtractFilePath(ParamStr(0));
  TFileVersion engine = GetFileVersion(folder + "ODA323x.DLL");
  EXPECT_EQ(engine, (TFileVersion{3, 5, 3, 1327}));
  EXPECT_EQ(GetFileVersion(folder + "nosuch.dll"), TFileVersion{});
  TEngineDllReport report = ListEngineDlls(folder);
  EXPECT_EQ(report.Text.find("Oda323x"), AnsiString::npos) << report.Text;
  EXPECT_NE(report.Text.find("Cannot find dao350.dll\r\n"), AnsiString::npos) << report.Text;
  int lines = 0;
  // Stepping one character past each hit keeps find from returning the same line again.
  for (size_t at = 0; (at = report.Text.find("Cannot find ", at)) != AnsiString::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 10);
  EXPECT_EQ(report.Code, 1);
}

TEST(SupportInfoTextTest, StartsWithVersionSystemAndClock) {
  EXPECT_EQ(SupportInfoText("Unknown", 2997, "Cannot find a.dll\r\n"),
            "Version 3.0.088\r\nUnknown\r\n2997.0 MHz\r\n\r\nCannot find a.dll\r\n");
  EXPECT_STREQ(KeyloomVersion, "3.0.088");
}

// Runs Action once a form of the caption is up and modal (from a timer of
// the modal loop that shows it).
class WhileModal {
 public:
  // Must be made before ShowModal, which blocks until the form closes. With no window given,
  // SetTimer sends its ticks through this thread's message queue, so the modal loop itself
  // delivers them.
  WhileModal(const char* Caption, std::function<void(TForm*)> Action)
      : caption_(Caption), action_(std::move(Action)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 20, &WhileModal::Tick);
  }
  ~WhileModal() {
    KillTimer(nullptr, timer_);
    // A tick still queued after KillTimer then finds no object and returns.
    current_ = nullptr;
  }
  bool Done() const { return done_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    WhileModal* self = current_;
    if (!self || self->done_) return;
    // The caption alone is not enough, as a form can exist before its modal loop runs; fsModal and
    // visibility show that it is ready for keys.
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TForm* form = Screen->Forms(i);
      if (form->Caption() == self->caption_ && form->FormState().Contains(fsModal) &&
          form->Visible()) {
        // Marked before the action, because an action that pumps messages lets the next tick in.
        self->done_ = true;
        self->action_(form);
        return;
      }
    }
  }

  // There is one slot for the program, so two WhileModal objects must not overlap.
  static inline WhileModal* current_ = nullptr;
  AnsiString caption_;
  std::function<void(TForm*)> action_;
  UINT_PTR timer_ = 0;
  bool done_ = false;
};

// Posted, so the key takes the modal loop's road (dialog keys included).
void PressKey(TForm* Form, WORD Key) {
  HWND focus = GetFocus() ? GetFocus() : Form->Handle();
  PostMessageA(focus, WM_KEYDOWN, Key, 0);
  // The two top bits say the key was down and is now released, as in a real key-up message.
  PostMessageA(focus, WM_KEYUP, Key, 0xC0000000);
}

TEST(TechSupportFormTest, ShowsTheSupportTextAndCopiesIt) {
  TScriptedUIService ui;
  struct TRestoreUI {
    // SetUIService hands back the service it replaces. The destructor restores that one even when
    // an ASSERT leaves the test early, and before ui is destroyed.
    TUIService* saved;
    ~TRestoreUI() { SetUIService(saved); }
  } restoreUI{SetUIService(&ui)};
  auto* form = Create<TfrmTechSupport>(nullptr);
  TLiveToken alive(form);
  EXPECT_EQ(form->Caption(), "Tech Support");
  TStrings* lines = form->MemoInfo->Lines();
  ASSERT_GE(lines->Count(), 5);
  EXPECT_EQ(lines->Strings(0), "Version 3.0.088");
  EXPECT_EQ(lines->Strings(1), GetWindowsVersionName());
  // A whole number of megahertz, written "<n>.0 MHz" with no leading zero.
  const std::string speed = lines->Strings(2);
  const std::string unit = ".0 MHz";
  // For 2997.0 MHz the six characters of the unit are cut, leaving 2997; a text shorter than the
  // unit gives an empty string instead of wrapping the unsigned length.
  const std::string digits =
      speed.substr(0, speed.size() >= unit.size() ? speed.size() - unit.size() : 0);
  EXPECT_TRUE(speed.size() > unit.size() && speed.ends_with(unit) && digits[0] != '0' &&
              digits.find_first_not_of("0123456789") == std::string::npos)
      << speed;
  EXPECT_EQ(lines->Strings(3), "");
  EXPECT_EQ(lines->Strings(4), "Cannot find dao350.dll");
  EXPECT_TRUE(form->MemoInfo->ReadOnly());

  // Copy and the mail link, then Esc closes it, and it goes by itself.
  Clipboard()->SetAsText("before");
  AnsiString copied;
  // The key is posted, not sent, so both clicks and the clipboard reading are finished before the
  // form handles Esc.
  WhileModal esc("Tech Support", [&](TForm* f) {
    auto* support = static_cast<TfrmTechSupport*>(f);
    support->cmdCopy->Click();
    copied = Clipboard()->AsText();
    support->lblEmailAddress->Click();
    PressKey(f, VK_ESCAPE);
  });
  // Read before ShowModal, since the form frees itself afterwards.
  AnsiString text = form->MemoInfo->Text();
  form->ShowModal();
  EXPECT_TRUE(esc.Done());
  EXPECT_EQ(copied.rfind("Version 3.0.088\r\n", 0), 0u) << copied;
  EXPECT_EQ(copied, text);
  auto shell = ui.RequestsOf(TScriptedUIService::ukShell);
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_EQ(shell[0].Text, AnsiString("mailto:") + SupportEmailAddress);
  MSG msg;
  // Messages left in the queue are dispatched so that the form's release can finish; the bound of
  // 100 rounds ends the loop if the form stays alive.
  for (int i = 0; i < 100 && alive; ++i)
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_FALSE(alive);
}

TEST(AboutFormTest, ShowsTheVersionAndClosesOnEnter) {
  auto* form = Create<TfrmAbout>(nullptr);
  TLiveToken alive(form);
  EXPECT_EQ(form->Caption(), "About Keyloom");
  EXPECT_EQ(form->lblversion->Caption(), "Version 3.0.088");
  EXPECT_FALSE(form->imgLogo->Picture()->Bitmap()->Empty());
  EXPECT_FALSE(form->imgTitle->Picture()->Bitmap()->Empty());
  EXPECT_EQ(form->pnlAbout->Color(), clWhite);
  WhileModal enter("About Keyloom", [](TForm* f) { PressKey(f, VK_RETURN); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  MSG msg;
  for (int i = 0; i < 100 && alive; ++i)
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_FALSE(alive);
}

// A data module as the program makes it, on a screen of the given resolution;
// its large-fonts notice is this application's form.
class TResolutionDM : public TDM {
 public:
  TResolutionDM(TStoreState& State, IStoreNotify& Notify, int Ppi)
      : TDM(nullptr, State, Notify), ppi_(Ppi) {}

 protected:
  AnsiString CommandLineDatabase() const override { return ""; }
  int ScreenPixelsPerInch() const override { return ppi_; }

 private:
  int ppi_;
};

class TNoticeNotify : public TQuietNotify {
 public:
  void ShowLargeFontsNotice() override {
    // Counts first, then shows the form through the global function; without the leading :: the
    // call would find this method and recurse.
    ++shown;
    ::ShowLargeFontsNotice();
  }
  int shown = 0;
};

// The cases share one ini file and build on each other, so their order matters. OK without the
// tick writes 0, which still lets the notice come at the next start; the 1 written by the fourth
// case silences the fifth at the same 120.
TEST(LargeFontsNoticeTest, ShowsAt120PixelsPerInchUntilTickedAndConfirmed) {
  ScratchFolder folder;
  AnsiString savedIni = StoreState.IniFileName;
  StoreState.IniFileName = (folder / "qx.ini").c_str();
  TNoticeNotify notify;
  // Each start answers the notice as the case says.
  struct Case {
    int ppi;
    const char* answer;  // "esc", "ok", "tick+ok", or "" when no notice may show
    bool shown;
    const char* setting;  // the key's text afterwards
  } cases[] = {
      {96, "", false, "<none>"},
      {120, "tick+esc", true, "<none>"},  // Esc writes nothing, even ticked
      {120, "ok", true, "0"},
      {120, "tick+ok", true, "1"},
      {120, "", false, "1"},  // not again
  };
  for (const Case& c : cases) {
    notify.shown = 0;
    std::string answer = c.answer;
    // A case that expects no notice has a script ready too: its empty answer presses Esc, so an
    // unexpected notice fails the checks below instead of blocking the run.
    WhileModal answering("Screen Resolution Info", [&](TForm* f) {
      auto* notice = static_cast<TfrmLargeFonts*>(f);
      EXPECT_EQ(notice->lblNotice->Caption(),
                "Keyloom has detected that you have \"large fonts\" selected in your display "
                "settings! '\r\nSome portions of the program may not display correctly with "
                "this setting.\r\nIf you experience problems with the large font setting, right "
                "click anywhere on the desktop, select \"properties\", and click on the "
                "\"settings\" tab. \r\nFrom there select \"small fonts\" from the font size "
                "selection box.");
      EXPECT_EQ(notice->chkWarning->Caption(), "Do not show this warning again");
      if (answer.find("tick") != std::string::npos) notice->chkWarning->SetChecked(true);
      if (answer.find("ok") != std::string::npos)
        PressKey(f, VK_RETURN);  // OK is the default button
      else
        PressKey(f, VK_ESCAPE);
    });
    TDM* dm = Create<TResolutionDM>(StoreState, notify, c.ppi);
    dm->Free();
    EXPECT_EQ(notify.shown, c.shown ? 1 : 0) << c.ppi << " " << c.answer;
    EXPECT_EQ(answering.Done(), c.shown) << c.ppi << " " << c.answer;
    char value[16];
    GetPrivateProfileStringA("Options", "largefontwarning", "<none>", value, sizeof value,
                             StoreState.IniFileName.c_str());
    EXPECT_STREQ(value, c.setting) << c.ppi << " " << c.answer;
  }
  StoreState.IniFileName = savedIni;
}

// The notice shows its whole text above the check box, and the check box
// and the button whole inside the form, in the 8-point font of each
// resolution.
TEST(LargeFontsNoticeTest, TheTextFitsAboveTheCheckBoxAt96120And144PixelsPerInch) {
  for (int ppi : {96, 120, 144}) {
    TOwnedPtr<TfrmLargeFonts> notice(Create<TfrmLargeFonts>(nullptr));
    // MulDiv rounds to the nearest pixel, so the heights are -11, -13 and -16; a negative height
    // asks for character height without internal leading.
    notice->Font()->SetHeight(-MulDiv(8, ppi, 72));
    TLabel* label = notice->lblNotice;
    TCheckBox* check = notice->chkWarning;
    ASSERT_EQ(label->Font()->Height(), -MulDiv(8, ppi, 72)) << ppi;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, label->Font()->Handle());
    const AnsiString text = label->Caption();
    // DT_CALCRECT draws nothing: it wraps the text within this width and moves bottom to the
    // height needed.
    RECT lines{0, 0, label->Width(), 0};
    DrawTextA(dc, text.c_str(), int(text.size()), &lines,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(dc, check->Font()->Handle());
    const AnsiString caption = check->Caption();
    SIZE captionSize{};
    GetTextExtentPoint32A(dc, caption.c_str(), int(caption.size()), &captionSize);
    // The old font goes back in first, so the context is not deleted with a control's font
    // selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_LE(lines.bottom, label->Height()) << ppi;
    EXPECT_LE(label->Top() + label->Height(), check->Top()) << ppi;
    EXPECT_GE(check->Width(), GetSystemMetrics(SM_CXMENUCHECK) + captionSize.cx) << ppi;
    EXPECT_GE(check->Height(), captionSize.cy) << ppi;
    EXPECT_LE(check->Left() + check->Width(), notice->cmdOK->Left()) << ppi;
    EXPECT_GE(notice->cmdOK->Height(), captionSize.cy + 4) << ppi;
    for (TControl* c : {static_cast<TControl*>(label), static_cast<TControl*>(check),
                        static_cast<TControl*>(notice->cmdOK)}) {
      EXPECT_LE(c->Left() + c->Width(), notice->ClientWidth()) << ppi << " " << c->Name();
      EXPECT_LE(c->Top() + c->Height(), notice->ClientHeight()) << ppi << " " << c->Name();
    }
  }
}

}  // namespace
