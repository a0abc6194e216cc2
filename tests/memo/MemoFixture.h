// Helpers of the memo tests: streams of literal bytes, paragraph texts, and a
// memo without a window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoomMemo.h"
#include "ParagraphsList.h"

inline TMemoryStream* StreamOf(const std::string& Bytes) {
  TMemoryStream* s = Create<TMemoryStream>();
  if (!Bytes.empty()) s->WriteBuffer(Bytes.data(), static_cast<int>(Bytes.size()));
  s->SetPosition(0);
  return s;
}

inline std::string StreamText(TMemoryStream* S) {
  return std::string(static_cast<const char*>(S->Memory()), static_cast<size_t>(S->Size()));
}

inline std::string ParText(const ParagraphRec* P) {
  return P->Text ? std::string(P->Text, static_cast<size_t>(P->GetLength())) : std::string();
}

inline std::vector<std::string> Texts(const TParagraphsList* L) {
  std::vector<std::string> out;
  for (int i = 0; i < L->Count(); ++i) out.push_back(ParText(L->Par(i)));
  return out;
}

// Loads Bytes into an emptied list and returns the break kind found.
inline TLoomLineBreak LoadInto(TParagraphsList* L, const std::string& Bytes, char Null = 0,
                               bool Discard = false) {
  L->ClearParagraphs();
  TMemoryStream* s = StreamOf(Bytes);
  TLoomLineBreak kind = L->LoadParagraphs(s, Null, 0, nullptr, nullptr, Discard);
  s->Free();
  return kind;
}

inline std::string SaveOf(TParagraphsList* L, bool Tidy, TLoomLineBreak Kind = pbCRLF,
                          bool Discard = false) {
  TMemoryStream* s = Create<TMemoryStream>();
  L->SaveParagraphs(s, Tidy, 0, nullptr, nullptr, Kind, Discard);
  std::string out = StreamText(s);
  s->Free();
  return out;
}

// Navigators a memo makes for itself: top line, selection start and end,
// saved caret, four work navigators and the mouse navigator.
inline constexpr int kMemoOwnNavigators = 9;

// A memo without a window whose text is Bytes.
class MemoTest : public ::testing::Test {
 protected:
  void SetUp() override { memo = Create<TLoomMemo>(nullptr); }
  void TearDown() override { memo->Free(); }
  // The memo's own loading drops the upper-case cache; loading straight into
  // the list must do the same.
  void SetText(const std::string& Bytes) {
    LoadInto(memo->Paragraphs(), Bytes);
    memo->DropUpperCaseCache();
  }
  TParagraphsList* Pars() { return memo->Paragraphs(); }

  TLoomMemo* memo = nullptr;
};

// A memo that measures with a fixed-pitch font on a memory device context, so
// that widths are counts of characters times CharWidth().
class MeasuringMemoTest : public MemoTest {
 protected:
  void SetUp() override {
    MemoTest::SetUp();
    dc = CreateCompatibleDC(nullptr);
    canvas = Create<TCanvas>();
    canvas->SetHandle(dc);
    memo->SetPaintCanvas(canvas);
    memo->Font()->SetName("Courier New");
    memo->Font()->SetPitch(fpFixed);
    memo->Font()->SetHeight(-13);
    memo->SelectStyleFont(canvas->Font(), memo->StyleOf(0, 0));
    cw = canvas->TextWidth("W");
    memo->Metrics().SpaceWidth = canvas->TextWidth(" ");
  }
  void TearDown() override {
    memo->SetPaintCanvas(nullptr);
    canvas->Free();
    DeleteDC(dc);
    MemoTest::TearDown();
  }
  // The text area width that leaves room for N characters between the margins.
  int WindowFor(int N) const { return memo->LeftMargin() + memo->RightMargin() + N * cw; }

  HDC dc = nullptr;
  TCanvas* canvas = nullptr;
  int cw = 0;  // pixels per character
};
