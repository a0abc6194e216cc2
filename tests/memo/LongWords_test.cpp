// Long unbroken words, as notes hold keys, certificates and tokens: they are
// split over lines in time that grows with their length only, an edit inside
// one lays out only the lines from the edited one on, and the lines come out
// as a layout from scratch makes them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Forms.h"
#include "LoomNavigator.h"
#include "MemoFixture.h"
#include "TextChunks.h"

namespace {

// Letters, digits and the two signs of a base-64 key, from a fixed seed.
std::string KeyLikeWord(size_t Length) {
  static const char kSigns[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(1234);
  std::string word(Length, ' ');
  for (char& c : word) c = kSigns[random() % 64];
  return word;
}

std::vector<LineRec> LineRecordsOf(const ParagraphRec* P) {
  std::vector<LineRec> v{P->GetLine0()};
  if (P->HasExtra()) v.insert(v.end(), P->Extra->Lines.begin(), P->Extra->Lines.end());
  return v;
}

std::string Describe(const LineRec& L) {
  return "{" + std::to_string(L.Start) + "," + std::to_string(L.Stop) + " w" +
         std::to_string(L.Width) + " f" + std::to_string(L.FullWidth) + " s" +
         std::to_string(L.JustifySpaces) + " j" + std::to_string(L.JustifyFrom) + " st" +
         std::to_string(L.StartStyle) + " a" + std::to_string(L.StartAttrIndex) + "}";
}

// Where each line of "Key: " + KeyLikeWord(4096) + " ok" ended, pasted into the
// memo of LongWordTest with its own font, as the memo laid it out before long
// words were split incrementally.
const int kStopsOfTheKey[] = {
    5,    57,   112,  166,  220,  276,  330,  388,  440,  495,  549,  602,  655,  709,  762,  816,
    872,  925,  978,  1034, 1087, 1145, 1197, 1250, 1304, 1360, 1414, 1466, 1519, 1571, 1629, 1681,
    1736, 1792, 1845, 1902, 1957, 2010, 2063, 2119, 2174, 2233, 2288, 2342, 2400, 2453, 2506, 2561,
    2617, 2672, 2724, 2778, 2834, 2891, 2943, 2994, 3050, 3105, 3166, 3220, 3272, 3324, 3377, 3429,
    3483, 3539, 3592, 3644, 3700, 3757, 3814, 3865, 3918, 3971, 4025, 4079, 4104};

class LongWordTest : public MemoFormTest {
 protected:
  // A notes memo: wrapped, in its own (proportional) font, 380 pixels wide.
  TLoomMemo* NotesMemo() {
    TLoomMemo* m = Create<TLoomMemo>(form);
    m->SetUpdateMode(umImmediate);
    m->SetParent(form);
    m->SetBounds(0, 0, 380, 200);
    m->SetWordWrap(true);
    m->SetScrollTime(0);
    m->HandleNeeded();
    return m;
  }
  static void PutOnClipboard(const std::string& Text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1);
    std::copy(Text.c_str(), Text.c_str() + Text.size() + 1, static_cast<char*>(GlobalLock(h)));
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
  }
  static void Paste(TLoomMemo* M, const std::string& Text) {
    PutOnClipboard(Text);
    SendMessageA(M->Handle(), WM_PASTE, 0, 0);
  }
  static void TypeKey(TLoomMemo* M, char C) {
    SendMessageA(M->Handle(), WM_CHAR, static_cast<BYTE>(C), 1);
    UpdateWindow(M->Handle());
  }
  static std::vector<int> Stops(TLoomMemo* M, int Par = 0) {
    std::vector<int> out;
    for (const LineRec& l : LineRecordsOf(M->Paragraphs()->Par(Par))) out.push_back(l.Stop);
    return out;
  }
  // The lines of every paragraph as they stand, then as a layout from
  // scratch makes them.
  static void ExpectLaidOutAsFromScratch(TLoomMemo* M) {
    std::vector<std::vector<LineRec>> now, fresh;
    TParagraphsList* L = M->Paragraphs();
    for (int i = 0; i < L->Count(); ++i) now.push_back(LineRecordsOf(L->Par(i)));
    M->ReformatAll();
    for (int i = 0; i < L->Count(); ++i) fresh.push_back(LineRecordsOf(L->Par(i)));
    ASSERT_EQ(fresh.size(), now.size());
    for (size_t p = 0; p < fresh.size(); ++p) {
      ASSERT_EQ(fresh[p].size(), now[p].size()) << "lines of paragraph " << p;
      for (size_t i = 0; i < fresh[p].size(); ++i)
        ASSERT_EQ(Describe(fresh[p][i]), Describe(now[p][i])) << "paragraph " << p << " line " << i;
    }
    EXPECT_NO_THROW(M->CheckIntegrity());
  }
  void TearDown() override {
    MemoFormTest::TearDown();
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
};

}  // namespace

TEST_F(LongWordTest, APastedKeyIsSplitWhereItWasBefore) {
  TLoomMemo* m = NotesMemo();
  Paste(m, "Key: " + KeyLikeWord(4096) + " ok");
  ASSERT_EQ(4104, m->TextLength());
  EXPECT_EQ(std::vector<int>(std::begin(kStopsOfTheKey), std::end(kStopsOfTheKey)), Stops(m));
  ExpectLaidOutAsFromScratch(m);
}

TEST_F(LongWordTest, EditsInAndAroundALongWordLayOutAsFromScratch) {
  const std::string key = KeyLikeWord(4096);
  // The key starts at 5 and ends at 4101; in the 380-pixel memo its lines
  // start at kStopsOfTheKey[k].
  const int line10 = kStopsOfTheKey[10];
  const int line40 = kStopsOfTheKey[40];
  const struct Case {
    const char* name;
    int columnWrap;  // 0: wrapped at the window
    int start, length;
    std::string typed;
  } cases[] = {
      {"a key typed after the word", 0, 4101, 0, "x"},
      {"a key typed inside the word", 0, 2000, 0, "x"},
      {"a narrow key at a line's start", 0, line10, 0, "i"},
      {"a wide key at a line's start", 0, line10, 0, "W"},
      {"a key at a line's end", 0, line10 - 1, 0, "W"},
      {"a line's first character deleted", 0, line10, 1, ""},
      {"the last character of a line deleted", 0, line10 - 1, 1, ""},
      {"lines of the word deleted", 0, line10 + 3, line40 - line10, ""},
      {"the word's end deleted", 0, line40 + 7, 4101 - line40 - 7, ""},
      {"a space typed inside the word", 0, line40 + 2, 0, " "},
      {"a space typed at a line's start", 0, line10, 0, " "},
      {"the space before the word deleted", 0, 4, 1, ""},
      {"a break typed inside the word", 0, 3000, 0, "\r"},
      {"a key typed inside the word at 37 columns", 37, 2000, 0, "x"},
      {"a line's first character deleted at 37 columns", 37, 5 + 37 * 10, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLoomMemo* m = NotesMemo();
    m->SetColumnWrap(c.columnWrap);
    Paste(m, "Key: " + key + " ok");
    m->SetSelStart(c.start);
    m->SetSelLength(c.length);
    if (c.typed.empty())
      SendMessageA(m->Handle(), WM_KEYDOWN, VK_DELETE, 1);
    else
      for (char ch : c.typed) TypeKey(m, ch);
    ExpectLaidOutAsFromScratch(m);
    m->Free();
  }
}

TEST_F(LongWordTest, KeysAndCodesInsideAWordLayOutAsFromScratch) {
  // Bold codes inside the word change the font mid-word; column wrapping
  // counts them as characters.
  std::string word = KeyLikeWord(3000);
  for (size_t i = 100; i < word.size(); i += 257) word[i] = '\x01';
  for (int columnWrap : {0, 23}) {
    SCOPED_TRACE(columnWrap);
    for (int at : {1000, 1001, 2500}) {
      SCOPED_TRACE(at);
      TLoomMemo* m = NotesMemo();
      m->SetStaticFormat(true);
      m->SetColumnWrap(columnWrap);
      Paste(m, word);
      ExpectLaidOutAsFromScratch(m);
      // Typing next to a line's end, where a code may stand.
      TLoomNavigator* nav = Create<TLoomNavigator>(m);
      nav->SetPos(at);
      const int stop = nav->LinesOfParagraph()->LineAt(nav->LineInParagraph())->Stop;
      nav->Free();
      m->SetSelStart(stop);
      TypeKey(m, 'm');
      {
        SCOPED_TRACE("typed at " + std::to_string(stop));
        ExpectLaidOutAsFromScratch(m);
      }
      m->SetSelStart(stop - 1);
      m->SetSelLength(2);
      SendMessageA(m->Handle(), WM_KEYDOWN, VK_DELETE, 1);
      ExpectLaidOutAsFromScratch(m);
      m->Free();
    }
  }
}

TEST_F(LongWordTest, PastingAndTypingCostGrowNoFasterThanTheWord) {
  // The cost is the characters measured: a paste and its repaint, and the
  // most any of five keys typed after the word took.
  struct Cost {
    uint64_t paste = 0;
    uint64_t key = 0;
  };
  auto measure = [&](size_t Length) {
    Cost cost;
    const std::string word = KeyLikeWord(Length);
    TLoomMemo* m = NotesMemo();
    PutOnClipboard(word);
    UpdateWindow(m->Handle());
    uint64_t before = MeasuredCharCount();
    SendMessageA(m->Handle(), WM_PASTE, 0, 0);
    UpdateWindow(m->Handle());
    cost.paste = MeasuredCharCount() - before;
    for (int k = 0; k < 5; ++k) {
      before = MeasuredCharCount();
      TypeKey(m, static_cast<char>('a' + k));
      cost.key = std::max(cost.key, MeasuredCharCount() - before);
    }
    EXPECT_EQ(static_cast<int>(Length) + 5, m->TextLength());
    m->Free();
    return cost;
  };
  const Cost small = measure(4096);
  const Cost middle = measure(16384);
  const Cost large = measure(65536);
  RecordProperty("paste_chars_4k", std::to_string(small.paste));
  RecordProperty("paste_chars_64k", std::to_string(large.paste));
  RecordProperty("key_chars_64k", std::to_string(large.key));
  // Four times the word: about four times the paste (a layout that measured
  // the rest of the word again for every line made it grow as the square),
  // and the keystroke after it the same (it grew with the word).
  ASSERT_GE(small.paste, 4096u);
  EXPECT_LE(middle.paste, 5 * small.paste) << small.paste << " " << middle.paste;
  EXPECT_LE(large.paste, 5 * middle.paste) << middle.paste << " " << large.paste;
  EXPECT_LE(middle.key, 2 * small.key + 64) << small.key << " " << middle.key;
  EXPECT_LE(large.key, 2 * small.key + 64) << small.key << " " << large.key;
}
