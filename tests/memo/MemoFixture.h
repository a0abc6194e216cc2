// Helpers of the memo tests: streams of literal bytes, paragraph texts, a
// memo without a window, memos with windows on a form, and a hook that
// records what a memo tells it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Forms.h"
#include "LoomHighlighter.h"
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

// Memos with a window on a form: a fixed-pitch font (columns are character
// counts), lines of 16 pixels and no wrapping unless asked.
class MemoFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeForms();
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    form->Free();
    Application->ProcessMessages();
    SetKeys({});
  }
  TLoomMemo* MakeMemo(const std::string& Text, TLoomMemoOptions Options = {}, bool WordWrap = false,
                      bool StaticFormat = false) {
    return SetUpMemo(Create<TLoomMemo>(form), Text, Options, WordWrap, StaticFormat);
  }
  template <class T>
  T* SetUpMemo(T* M, const std::string& Text, TLoomMemoOptions Options = {}, bool WordWrap = false,
               bool StaticFormat = false) {
    M->SetUpdateMode(umImmediate);
    M->SetParent(form);
    M->SetBounds(0, 0, 300, 100);
    M->Font()->SetName("Courier New");
    M->Font()->SetPitch(fpFixed);
    M->Font()->SetHeight(-13);
    M->SetWordWrap(WordWrap);
    M->HandleNeeded();
    M->SetLineHeight(16);
    M->SetScrollTime(0);
    M->SetOptions(Options);
    if (StaticFormat) M->SetStaticFormat(true);
    TMemoryStream* s = StreamOf(Text);
    M->LoadFromStream(s);
    s->Free();
    M->ClearUndo();
    return M;
  }
  // The thread's key state, which the shift states of mouse and key messages read.
  static void SetKeys(TShiftState Shift) {
    BYTE keys[256] = {};
    if (Shift.Contains(ssShift)) keys[VK_SHIFT] = 0x80;
    if (Shift.Contains(ssCtrl)) keys[VK_CONTROL] = 0x80;
    if (Shift.Contains(ssAlt)) keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
  }

  TForm* form = nullptr;
};

// A hook that records what it is told and may act on it.
class TRecordingHook : public TComponent, public IpmNotify {
  KL_CLASS(TRecordingHook, TComponent)
  KL_INTERFACES(TComponent, IpmNotify)
 public:
  using TComponent::TComponent;
  void Notify(TLoomMemo* Memo, int32_t Code) override {
    calls.push_back({Code, Memo->CurrentMessage().Msg});
    if (onNotify) onNotify(Memo, Code);
  }
  struct Call {
    int32_t code;
    UINT msg;
  };
  std::vector<Call> calls;
  std::function<void(TLoomMemo*, int32_t)> onNotify;
};
