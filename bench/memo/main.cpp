// The rich memo as the application edits notes, at a large scale: a memo of
// 800 x 600 pixels on a form, WordWrap on, ScrollTime 0 (no animated scrolls).
// A generated text of 20,000 lines and about 1 MB (fixed seed; words of 2 to
// 12 letters, some lines longer than the memo so that they wrap) is loaded in
// umImmediate and laid out; then 1,000 characters are typed in the middle of
// the text (the caret in paragraph 10,000, scrolled into view first), each one
// SetSelText of one character followed by UpdateWindow, so that the lines the
// keystroke invalidated are painted; then the text is paged through from top
// to bottom, each page moved with SetTopLine and painted whole into a memory
// bitmap. A second memo of the same size, as notes hold keys and certificates,
// gets one unbroken word of 64 KB pasted (SetSelText) and then 21 characters
// typed right after it, each painted; its line gives the paste and the median
// keystroke. The last line is the milliseconds per keystroke of the first part.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ClassRegistry.h"
#include "Forms.h"
#include "LoomMemo.h"
#include "LoomNavigator.h"
#include "Pictures.h"
#include "StartupTable.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point From, Clock::time_point To) {
  return std::chrono::duration<double, std::milli>(To - From).count();
}

std::string GenerateText() {
  std::mt19937 random(78);
  std::string text;
  text.reserve(1100000);
  for (int line = 0; line < 20000; ++line) {
    if (line) text += "\r\n";
    // Most lines fit the memo; one in eight is long enough to wrap.
    const size_t length = random() % 8 == 0 ? 150 + random() % 100 : 8 + random() % 36;
    const size_t end = text.size() + length;
    bool first = true;
    while (text.size() < end) {
      if (!first) text += ' ';
      first = false;
      const int letters = 2 + static_cast<int>(random() % 11);
      for (int i = 0; i < letters; ++i) text += static_cast<char>('a' + random() % 26);
    }
  }
  return text;
}

// Letters, digits and the two signs of a base-64 key, from a fixed seed.
std::string LongWord(size_t Length) {
  static const char kSigns[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(1234);
  std::string word(Length, ' ');
  for (char& c : word) c = kSigns[random() % 64];
  return word;
}

}  // namespace

int main() {
  TStartupTable units({ClassRegistryUnit, GraphicsUnit, FormsUnit, LoomMemoUnit});
  units.Initialize();
  InitializeForms();
  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 840, 660);
  TLoomMemo* memo = Create<TLoomMemo>(form);
  memo->SetParent(form);
  memo->SetBounds(0, 0, 800, 600);
  memo->SetWordWrap(true);
  memo->SetScrollTime(0);
  memo->SetUpdateMode(umImmediate);
  form->Show();
  memo->HandleNeeded();

  const std::string text = GenerateText();
  // Load and layout.
  TMemoryStream* stream = Create<TMemoryStream>();
  stream->WriteBuffer(text.data(), static_cast<int>(text.size()));
  stream->SetPosition(0);
  auto t0 = Clock::now();
  memo->LoadFromStream(stream);
  auto t1 = Clock::now();
  stream->Free();
  std::printf("text: %d paragraphs, %d display lines, %d bytes\n", memo->ParagraphCount(),
              memo->LineCount(), memo->TextLength());
  std::printf("load and layout: %.1f ms\n", Ms(t0, t1));

  // Typing in the middle.
  memo->SetSelStart(memo->ParagraphStart(10000) + 5);
  memo->ScrollInView();
  UpdateWindow(memo->Handle());
  const int keys = 1000;
  t0 = Clock::now();
  for (int i = 0; i < keys; ++i) {
    const char c[2] = {static_cast<char>(i % 7 == 6 ? ' ' : 'a' + i % 26), 0};
    memo->SetSelText(c);
    UpdateWindow(memo->Handle());
  }
  t1 = Clock::now();
  const double perKey = Ms(t0, t1) / keys;

  // Paging from top to bottom, each page painted whole into a memory bitmap.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, memo->ClientWidth(), memo->ClientHeight());
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const int step = std::max(1, memo->Metrics().LinesPerPage - 1);
  int pages = 0;
  t0 = Clock::now();
  for (int line = 0; line < memo->LineCount(); line += step) {
    memo->SetTopLine(line);
    SendMessageA(memo->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    ++pages;
  }
  t1 = Clock::now();
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  std::printf("paging: %d pages, %.3f ms per page\n", pages, Ms(t0, t1) / pages);

  // One long unbroken word.
  memo->SetVisible(false);
  TLoomMemo* keyMemo = Create<TLoomMemo>(form);
  keyMemo->SetParent(form);
  keyMemo->SetBounds(0, 0, 800, 600);
  keyMemo->SetWordWrap(true);
  keyMemo->SetScrollTime(0);
  keyMemo->SetUpdateMode(umImmediate);
  keyMemo->HandleNeeded();
  const std::string word = LongWord(65536);
  t0 = Clock::now();
  keyMemo->SetSelText(word.c_str());
  UpdateWindow(keyMemo->Handle());
  t1 = Clock::now();
  const double paste = Ms(t0, t1);
  std::vector<double> wordKeys;
  for (int i = 0; i < 21; ++i) {
    const char c[2] = {static_cast<char>('a' + i % 26), 0};
    const auto k0 = Clock::now();
    keyMemo->SetSelText(c);
    UpdateWindow(keyMemo->Handle());
    wordKeys.push_back(Ms(k0, Clock::now()));
  }
  std::sort(wordKeys.begin(), wordKeys.end());
  std::printf("long word: %d lines, paste of 64 KB %.1f ms, %.3f ms median keystroke after it\n",
              keyMemo->LineCount(), paste, wordKeys[wordKeys.size() / 2]);

  form->Free();
  units.Finalize();
  std::printf("typing: %.3f ms per keystroke\n", perKey);
  return 0;
}
