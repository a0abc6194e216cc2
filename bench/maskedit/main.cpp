// Keystrokes in mask editors on a hidden form: a standard phone mask, an
// e-mail pattern with alternatives and counted repetitions, and the same
// pattern in the extended kind that inserts forced characters. Each editor
// gets 200 keystrokes as key messages to its inner edit window (typing at
// the end, Left and Right, a character typed into the middle of a
// 60-character text and taken back, Backspace at the end), each timed until
// its messages return; the script runs five times and each keystroke
// counts with its best time. Two masks are written to be costly: 150 optional
// characters followed by 150 counted ones, in both kinds. Then a value of
// 100,000 characters is set into an unmasked editor and into a "\d+" editor,
// the editor is entered and four keys are pressed (End, a digit, Backspace,
// Home), once: under Wine the platform's edit control analyses its whole line
// at every change and scroll, which takes seconds at that length, so these
// figures are printed apart and stay out of the headline; the same value in
// the platform's bare edit control, with the same keys, is printed as the
// floor. Prints the median
// and slowest keystroke per mask and the times of the long value; the last
// line is the slowest keystroke of the mask scripts in milliseconds.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ClassRegistry.h"
#include "Forms.h"
#include "Pictures.h"
#include "ResStrings.h"
#include "StartupTable.h"
#include "kxContainer.h"
#include "kxEdit.h"
#include "kxEditDrawUtils.h"
#include "kxEditRepository.h"
#include "kxFormatController.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxMaskEdit.h"
#include "kxTextEditProperties.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;

struct MaskCase {
  const char* name;
  TkxEditMaskKind kind;
  const char* mask;
  // 60 characters typed at the end; the middle character typed at 30.
  const char* text;
  char middle;
};

LPARAM KeyData(WORD vk) { return 1 | (static_cast<LPARAM>(MapVirtualKeyA(vk, 0)) << 16); }

// One keystroke: the key down and, for characters and Backspace, the
// character, as the keyboard delivers them; answers the milliseconds.
double Keystroke(HWND AWindow, WORD AKey, char AChar) {
  const auto start = Clock::now();
  SendMessageA(AWindow, WM_KEYDOWN, AKey, KeyData(AKey));
  if (AChar) SendMessageA(AWindow, WM_CHAR, static_cast<unsigned char>(AChar), 1);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double TypeChar(HWND AWindow, char AChar) {
  return Keystroke(AWindow, static_cast<WORD>(VkKeyScanA(AChar) & 0xFF), AChar);
}

}  // namespace

int main() {
  TStartupTable units{{ResStringsUnit, ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit,
                       kxThemeManagerUnit, kxLookAndFeelPaintersUnit, kxLookAndFeelUnit,
                       kxControlsUnit, kxContainerUnit, kxFormatControllerUnit, kxEditUnit,
                       kxEditRepositoryUnit, kxEditDrawUtilsUnit, kxTextEditPropertiesUnit,
                       kxMaskEditUnit}};
  units.Initialize();
  InitializeForms();

  const char* email = "\\w+(\\.\\w+)*@\\w+(\\.\\w+)*\\.[a-zA-Z]{2,6}";
  const char* address = "firstname.middlename.lastname@department.company.example.com";
  std::string optionalRun;
  for (int i = 0; i < 150; ++i) optionalRun += "a?";
  optionalRun += "a{150}";
  const std::string sixtyA(60, 'a');
  const MaskCase cases[] = {
      {"standard phone", emkStandard, "!(999) 000-0000;1;_",
       "555123456755512345675551234567555123456755512345675551234567", '9'},
      {"e-mail pattern", emkRegExpr, email, address, 'x'},
      {"e-mail pattern, extended", emkRegExprEx, email, address, 'x'},
      {"a? x150 a{150}", emkRegExpr, optionalRun.c_str(), sixtyA.c_str(), 'a'},
      {"a? x150 a{150}, extended", emkRegExprEx, optionalRun.c_str(), sixtyA.c_str(), 'a'},
  };

  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 600, 100);
  form->HandleNeeded();
  double slowestOfAll = 0;
  for (const MaskCase& c : cases) {
    // The script runs kRuns times on fresh editors; each keystroke counts
    // with its best time, so that a machine busy with other work does not
    // pass for a slow keystroke.
    std::vector<double> best;
    size_t typed = 0;
    for (int run = 0; run < kRuns; ++run) {
      auto* edit = Create<TkxMaskEdit>(form);
      edit->SetParent(form);
      edit->SetBounds(10, 10, 560, 24);
      edit->HandleNeeded();
      edit->Properties()->SetMaskKind(c.kind);
      edit->Properties()->SetEditMask(c.mask);
      HWND inner = edit->InnerControl()->Handle();
      edit->SetSelStart(static_cast<int>(edit->Text().size()));
      std::vector<double> times;
      // Typing at the end.
      for (const char* p = c.text; *p; ++p) times.push_back(TypeChar(inner, *p));
      typed = edit->Text().size();
      // Left and Right.
      for (int i = 0; i < 30; ++i) times.push_back(Keystroke(inner, VK_LEFT, 0));
      for (int i = 0; i < 30; ++i) times.push_back(Keystroke(inner, VK_RIGHT, 0));
      // A character into the middle, and Backspace to take it back.
      for (int i = 0; i < 20; ++i) {
        edit->SetSelStart(30);
        times.push_back(TypeChar(inner, c.middle));
        times.push_back(Keystroke(inner, VK_BACK, '\b'));
      }
      // Backspace at the end.
      edit->SetSelStart(static_cast<int>(edit->Text().size()));
      for (int i = 0; i < 40; ++i) times.push_back(Keystroke(inner, VK_BACK, '\b'));
      edit->Free();
      if (best.empty()) best = times;
      for (size_t i = 0; i < times.size(); ++i) best[i] = std::min(best[i], times[i]);
    }
    std::vector<double> sorted = best;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double slowest = sorted.back();
    slowestOfAll = std::max(slowestOfAll, slowest);
    std::printf(
        "%-26s %zu keystrokes (%zu characters shown after typing): median %.3f ms, "
        "slowest %.3f ms\n",
        c.name, best.size(), typed, median, slowest);
  }

  // A long value: set, entered, and four keys, in an unmasked editor and in
  // a "\d+" editor, once.
  const std::string longValue = [] {
    std::string v(100000, '0');
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<char>('0' + i % 10);
    return v;
  }();
  struct LongCase {
    const char* name;
    TkxEditMaskKind kind;
    const char* mask;
  };
  const LongCase longCases[] = {{"100,000 characters, no mask", emkStandard, ""},
                                {"100,000 characters, \\d+", emkRegExpr, "\\d+"}};
  // Entering needs a shown form.
  form->Show();
  for (const LongCase& c : longCases) {
    double setBest = 1e30, enterBest = 1e30;
    std::vector<double> best;
    for (int run = 0; run < 1; ++run) {
      auto* edit = Create<TkxMaskEdit>(form);
      edit->SetParent(form);
      edit->SetBounds(10, 40, 560, 24);
      edit->HandleNeeded();
      edit->Properties()->SetMaskKind(c.kind);
      edit->Properties()->SetEditMask(c.mask);
      auto start = Clock::now();
      edit->SetEditValue(Variant(AnsiString(longValue)));
      setBest = std::min(setBest,
                         std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      start = Clock::now();
      edit->SetFocus();
      enterBest = std::min(enterBest,
                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      HWND inner = edit->InnerControl()->Handle();
      std::vector<double> times;
      times.push_back(Keystroke(inner, VK_END, 0));
      times.push_back(TypeChar(inner, '7'));
      times.push_back(Keystroke(inner, VK_BACK, '\b'));
      times.push_back(Keystroke(inner, VK_HOME, 0));
      if (edit->Text().size() != longValue.size()) {
        std::fprintf(stderr, "%s: the text has %zu characters\n", c.name, edit->Text().size());
        return 1;
      }
      edit->Free();
      if (best.empty()) best = times;
      for (size_t i = 0; i < times.size(); ++i) best[i] = std::min(best[i], times[i]);
    }
    std::printf("%-32s set %.1f ms, enter %.1f ms, keys %.3f %.3f %.3f %.3f ms\n", c.name, setBest,
                enterBest, best[0], best[1], best[2], best[3]);
  }
  // The floor: the platform's own edit control, alone on the form, with the
  // same value, entered, and the same four keys. What the editors add to it
  // is their own cost.
  {
    HWND bare = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 70, 560,
                                24, form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(bare, EM_SETLIMITTEXT, 0, 0);
    auto start = Clock::now();
    SendMessageA(bare, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longValue.c_str()));
    const double setMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    SetFocus(bare);
    const double enterMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double keys[] = {Keystroke(bare, VK_END, 0), TypeChar(bare, '7'),
                           Keystroke(bare, VK_BACK, '\b'), Keystroke(bare, VK_HOME, 0)};
    if (GetWindowTextLengthA(bare) != static_cast<int>(longValue.size())) {
      std::fprintf(stderr, "the platform's edit: the text has %d characters\n",
                   GetWindowTextLengthA(bare));
      return 1;
    }
    DestroyWindow(bare);
    std::printf("%-32s set %.1f ms, enter %.1f ms, keys %.3f %.3f %.3f %.3f ms\n",
                "100,000 characters, platform edit", setMs, enterMs, keys[0], keys[1], keys[2],
                keys[3]);
  }
  form->Free();
  units.Finalize();
  std::printf("slowest keystroke of the mask scripts: %.3f ms\n", slowestOfAll);
  return 0;
}
