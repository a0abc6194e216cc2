// The URL highlighter on memos with a window: what it highlights and how,
// inside regions, what a click opens (recorded by the scripted user-interface
// service), opening after a double click, re-highlighting on a change of a
// setting, leaving the memos when it goes, and the update dialog's setup.
#include "URLHighlighter.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "LoomNavigator.h"
#include "MemoFixture.h"
#include "UIService.h"

namespace {

// One highlighted run: its text, context, foreground and style byte.
struct TRun {
  std::string text;
  int context;
  TColor foreground;
  uint8_t style;
  bool operator==(const TRun&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TRun& R) {
  return Out << "{" << R.text << " " << R.context << " " << R.foreground << " "
             << static_cast<int>(R.style) << "}";
}

class TURLLog : public TObject {
  KL_CLASS(TURLLog, TObject)
 public:
  bool Decide(TObject*, int16_t Context, TURLType Kind) {
    asked.push_back({Context, static_cast<int>(Kind)});
    return accept;
  }
  bool accept = false;
  std::vector<std::vector<int>> asked;
};

class TChangeCount : public TObject {
  KL_CLASS(TChangeCount, TObject)
 public:
  void Changed(TObject*) { ++changes; }
  int changes = 0;
};

class URLHighlighterTest : public MemoFormTest {
 protected:
  void SetUp() override {
    MemoFormTest::SetUp();
    SetUIService(&ui);
    h = Create<TURLHighlighter>(nullptr);
  }
  void TearDown() override {
    MemoFormTest::TearDown();
    FreeAndNil(h);
    SetUIService(nullptr);
  }
  // A memo using the highlighter, its text highlighted.
  TLoomMemo* Highlighted(const std::string& Text, TLoomMemo* M = nullptr) {
    if (!M) M = MakeMemo("");
    M->SetHighlighter(h);
    M->SetText(Text.c_str());
    Rescan(M);
    return M;
  }
  static void Rescan(TLoomMemo* M) {
    M->ReApplyKeywords();
    M->ParseParagraphs(M->ParagraphCount() - 1);
  }
  // The runs of the highlighter's contexts.
  static std::vector<TRun> Runs(TLoomMemo* M, int Base = 1024) {
    std::vector<TRun> out;
    for (int pi = 0; pi < M->ParagraphCount(); ++pi) {
      ParagraphRec* par = M->Paragraphs()->Par(pi);
      for (int i = 0; i < par->AttrCount(); ++i) {
        const AttrRec* a = par->Attr(i);
        if (!(a->Style & asHighlight) || a->Context < Base || a->Context >= Base + 15) continue;
        const int end = i + 1 < par->AttrCount() ? par->Attr(i + 1)->Position : par->GetLength();
        out.push_back({std::string(par->Text + a->Position, static_cast<size_t>(end - a->Position)),
                       a->Context, a->Foreground, static_cast<uint8_t>(a->Style & 0x0F)});
      }
    }
    return out;
  }
  static std::vector<std::string> Texts(const std::vector<TRun>& Runs) {
    std::vector<std::string> out;
    for (const TRun& r : Runs) out.push_back(r.text);
    return out;
  }
  static TPoint PointOf(TLoomMemo* M, int Pos) {
    TLoomNavigator* nav = Create<TLoomNavigator>(M);
    nav->SetPos(Pos);
    TPoint p(nav->PixelX() + 1, nav->PixelY() + 8);
    nav->Free();
    return p;
  }
  static void Send(TLoomMemo* M, UINT Msg, TPoint P, WPARAM Keys = 0) {
    SendMessageA(M->Handle(), Msg, Keys, MAKELPARAM(P.X, P.Y));
  }
  static void Click(TLoomMemo* M, TPoint P) {
    Send(M, WM_MOUSEMOVE, P);
    Send(M, WM_LBUTTONDOWN, P, MK_LBUTTON);
    Send(M, WM_LBUTTONUP, P);
  }
  std::vector<std::string> Opened() {
    std::vector<std::string> out;
    for (const auto& r : ui.RequestsOf(TScriptedUIService::ukShell)) {
      EXPECT_EQ(r.Caption, "") << "no verb";
      EXPECT_EQ(r.Flags, static_cast<unsigned>(SW_SHOWNORMAL));
      out.push_back(r.Text);
    }
    return out;
  }

  TScriptedUIService ui;
  TURLHighlighter* h = nullptr;
};

constexpr uint8_t kUnderline = 0x04;
constexpr uint8_t kItalic = 0x02;

}  // namespace

TEST_F(URLHighlighterTest, TheDefaultsOfTheHighlighterAndItsStyles) {
  EXPECT_EQ(h->BaseContext(), 1024);
  EXPECT_TRUE(h->LaunchURLs());
  EXPECT_FALSE(h->DblClickLaunch());
  EXPECT_EQ(h->Scope(), 0);
  EXPECT_FALSE(h->Priority());
  struct Case {
    THighlightInfo* info;
    TFontStyles style;
    TColor background, foreground;
  } cases[] = {
      {h->WebURL(), TFontStyles{fsUnderline}, -1, clBlue},
      {h->EmailURL(), TFontStyles{fsUnderline}, -1, clGreen},
      {h->NNTP_URL(), TFontStyles{fsUnderline}, -1, clRed},
      {h->FileURL(), TFontStyles{fsUnderline}, -1, clFuchsia},
      {h->OtherURL(), TFontStyles{fsItalic}, clInfoBk, clSilver},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.info->Style(), c.style);
    EXPECT_EQ(c.info->Background(), c.background);
    EXPECT_EQ(c.info->Foreground(), c.foreground);
    EXPECT_EQ(c.info->Cursor(), crHandPoint);
    EXPECT_FALSE(c.info->AltFont());
  }
}

TEST_F(URLHighlighterTest, AnInfoReportsEveryChangeButTheCursorAndAssignsAllButIt) {
  TChangeCount count;
  const int& changes = count.changes;
  THighlightInfo* info = Create<THighlightInfo>();
  info->OnChange = TNotifyEvent(&count, &TChangeCount::Changed);
  info->SetAltFont(true);
  info->SetStyle(TFontStyles{fsBold});
  info->SetBackground(clYellow);
  info->SetForeground(clNavy);
  info->SetForeground(clNavy);  // no change, no report
  info->SetCursor(crCross);
  EXPECT_EQ(changes, 4);
  THighlightInfo* copy = Create<THighlightInfo>();
  copy->SetCursor(crArrow);
  copy->OnChange = TNotifyEvent(&count, &TChangeCount::Changed);
  copy->Assign(info);
  EXPECT_EQ(changes, 5);
  EXPECT_TRUE(copy->AltFont());
  EXPECT_EQ(copy->Style(), TFontStyles{fsBold});
  EXPECT_EQ(copy->Background(), clYellow);
  EXPECT_EQ(copy->Foreground(), clNavy);
  EXPECT_EQ(copy->Cursor(), crArrow);
  // Setting a highlighter's info assigns it.
  h->SetWebURL(info);
  EXPECT_EQ(h->WebURL()->Foreground(), clNavy);
  EXPECT_NE(h->WebURL(), info);
  info->Free();
  copy->Free();
}

TEST_F(URLHighlighterTest, WhatIsHighlightedAndHow) {
  const std::string longHost(293, 'a');
  struct Case {
    std::string text;
    std::vector<TRun> runs;
  } cases[] = {
      {"see www.example.org.", {{"www.example.org", 1025, clBlue, kUnderline}}},
      {"mail ann@example.org now", {{"ann@example.org", 1027, clGreen, kUnderline}}},
      {"@x at the start", {}},
      {"a @ b", {}},
      {"xHTTP://x.org", {}},
      {"(http://x.org)", {{"http://x.org", 1024, clBlue, kUnderline}}},
      {"go ftp.x.org;", {{"ftp.x.org", 1031, clFuchsia, kUnderline}}},
      {"read news:x,", {{"news:x", 1028, clRed, kUnderline}}},
      {"gopher://x 'nntp://y'",
       {{"gopher://x", 1032, clSilver, kItalic}, {"nntp://y", 1029, clRed, kUnderline}}},
      {"HTTPS://x", {{"HTTPS://x", 1038, clBlue, kUnderline}}},
      {"a mailto:b@c <telnet://t>",
       {{"mailto:b@c", 1026, clGreen, kUnderline}, {"telnet://t", 1034, clSilver, kItalic}}},
      {"http://" + longHost, {{("http://" + longHost).substr(0, 255), 1024, clBlue, kUnderline}}},
      {"two\r\nlines www.a.b and www.c.d",
       {{"www.a.b", 1025, clBlue, kUnderline}, {"www.c.d", 1025, clBlue, kUnderline}}},
  };
  TLoomMemo* m = MakeMemo("");
  for (const Case& c : cases) {
    Highlighted(c.text, m);
    EXPECT_EQ(Runs(m), c.runs) << c.text;
  }
}

TEST_F(URLHighlighterTest, TypingAfterATrimmedFullStopGrowsTheAddressAgain) {
  TLoomMemo* m = Highlighted("see www.example.org.");
  EXPECT_EQ(Texts(Runs(m)), std::vector<std::string>{"www.example.org"});
  m->SetSelStart(m->TextLength());
  for (char c : std::string("uk")) SendMessageA(m->Handle(), WM_CHAR, static_cast<BYTE>(c), 1);
  EXPECT_EQ(Texts(Runs(m)), std::vector<std::string>{"www.example.org.uk"});
  // Cut back, the full stop goes out of the address once more.
  SendMessageA(m->Handle(), WM_KEYDOWN, VK_BACK, 1);
  SendMessageA(m->Handle(), WM_KEYDOWN, VK_BACK, 1);
  EXPECT_EQ(Texts(Runs(m)), std::vector<std::string>{"www.example.org"});
}

TEST_F(URLHighlighterTest, InsideARegionAnAddressNeedsTheScopePriorityOrOnURL) {
  TURLLog log;
  struct Case {
    const char* name;
    int scope;
    bool priority;
    int onURL;  // -1 none, 0 refuses, 1 accepts
    std::vector<std::string> runs;
  } cases[] = {
      {"default scope", 0, false, -1, {"www.y.org"}},
      {"scope 5", 5, false, -1, {"www.x.org"}},
      {"priority", 0, true, -1, {"www.x.org", "www.y.org"}},
      {"OnURL refuses", 5, false, 0, {}},
      {"OnURL accepts", 0, false, 1, {"www.x.org", "www.y.org"}},
  };
  for (const Case& c : cases) {
    TLoomMemo* m = MakeMemo("");
    m->StartStopKeys()->AddKey("(", ")", false, clNone, clGray, 0, 5, 0, 0);
    h->SetScope(c.scope);
    h->SetPriority(c.priority);
    h->OnURL = c.onURL < 0 ? TURLEvent() : TURLEvent(&log, &TURLLog::Decide);
    log.accept = c.onURL == 1;
    log.asked.clear();
    Highlighted("x (see www.x.org) www.y.org", m);
    EXPECT_EQ(Texts(Runs(m)), c.runs) << c.name;
    if (c.onURL >= 0) {
      // Asked for both, with the context in force at each (the last scan's questions).
      ASSERT_GE(log.asked.size(), 2u) << c.name;
      EXPECT_EQ(std::vector<std::vector<int>>(log.asked.end() - 2, log.asked.end()),
                (std::vector<std::vector<int>>{{5, utWeb}, {0, utWeb}}))
          << c.name;
    }
    m->Free();
  }
}

TEST_F(URLHighlighterTest, AClickOpensTheAddressWithItsScheme) {
  struct Case {
    const char* text;
    const char* opened;
  } cases[] = {
      {"ftp.x.org", "ftp://ftp.x.org"},     {"gopher.x.org", "gopher://gopher.x.org"},
      {"ann@x.org", "mailto:ann@x.org"},    {"www.x.org", "http://www.x.org"},
      {"http://x.org/a", "http://x.org/a"}, {"news:comp.x", "news:comp.x"},
  };
  for (const Case& c : cases) {
    ui.Clear();
    TLoomMemo* m = Highlighted(std::string("go ") + c.text + " now");
    Click(m, PointOf(m, 5));
    EXPECT_EQ(Opened(), std::vector<std::string>{c.opened}) << c.text;
    for (const std::string& s : Opened()) EXPECT_TRUE(TURLHighlighter::HasKnownScheme(s)) << s;
    // A click beside it opens nothing.
    Click(m, PointOf(m, 1));
    EXPECT_EQ(Opened().size(), 1u) << c.text;
    m->Free();
  }
}

TEST_F(URLHighlighterTest, OnlyAddressesWithASchemeOfTheTableAreOpened) {
  struct Case {
    const char* address;
    bool known;
  } cases[] = {
      {"http://x", true},
      {"HTTPS://x", true},
      {"mailto:a@b", true},
      {"news:x", true},
      {"nntp://x", true},
      {"ftp://x", true},
      {"gopher://x", true},
      {"telnet://x", true},
      {"tn3270://x", true},
      {"wais://x", true},
      {"prospero://x", true},
      {"www.name.exe", false},
      {"name.exe", false},
      {"file://c:/x.exe", false},
      {"javascript:x", false},
      {"http://", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TURLHighlighter::HasKnownScheme(c.address), c.known) << c.address;
}

TEST_F(URLHighlighterTest, WithoutLaunchingAddressesAreHighlightedButNotOpened) {
  h->SetLaunchURLs(false);
  TLoomMemo* m = Highlighted("go www.x.org now");
  EXPECT_EQ(Texts(Runs(m)), std::vector<std::string>{"www.x.org"});
  Click(m, PointOf(m, 5));
  EXPECT_TRUE(Opened().empty());
}

TEST_F(URLHighlighterTest, WithDoubleClickLaunchTheReleaseAfterADoubleClickOpens) {
  h->SetDblClickLaunch(true);
  TLoomMemo* m = Highlighted("go www.x.org now");
  const TPoint p = PointOf(m, 6);
  Click(m, p);
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(h->WaitingAddress(), "http://www.x.org");
  Send(m, WM_LBUTTONDBLCLK, p, MK_LBUTTON);
  Send(m, WM_LBUTTONUP, p);
  EXPECT_EQ(Opened(), std::vector<std::string>{"http://www.x.org"});
  EXPECT_EQ(m->SelStart(), 6);
  EXPECT_EQ(m->SelLength(), 0);
  EXPECT_EQ(h->WaitingAddress(), "");

  // A key between the click and the double click ends the wait.
  ui.Clear();
  Click(m, p);
  SendMessageA(m->Handle(), WM_KEYDOWN, VK_SHIFT, 1);
  EXPECT_EQ(h->WaitingAddress(), "");
  Send(m, WM_LBUTTONDBLCLK, p, MK_LBUTTON);
  Send(m, WM_LBUTTONUP, p);
  EXPECT_TRUE(Opened().empty());
}

TEST_F(URLHighlighterTest, ASettingChangeHighlightsEveryMemoAgain) {
  struct Case {
    const char* name;
    void (*change)(TURLHighlighter*);
    const char* expected;  // the runs of both memos afterwards, with the first run's colour
    TColor colour;
  } cases[] = {
      {"scope", [](TURLHighlighter* H) { H->SetScope(5); }, "www.x.org", clBlue},
      {"priority", [](TURLHighlighter* H) { H->SetPriority(true); }, "www.x.org www.y.org", clBlue},
      {"an info", [](TURLHighlighter* H) { H->WebURL()->SetForeground(clMaroon); }, "www.y.org",
       clMaroon},
  };
  for (const Case& c : cases) {
    FreeAndNil(h);
    h = Create<TURLHighlighter>(nullptr);
    TLoomMemo* memos[2];
    for (TLoomMemo*& m : memos) {
      m = MakeMemo("");
      m->StartStopKeys()->AddKey("(", ")", false, clNone, clGray, 0, 5, 0, 0);
      Highlighted("(see www.x.org) www.y.org", m);
      EXPECT_EQ(Texts(Runs(m)), std::vector<std::string>{"www.y.org"}) << c.name;
    }
    c.change(h);
    for (TLoomMemo* m : memos) {
      m->ParseParagraphs(0);
      const std::vector<TRun> runs = Runs(m);
      std::string joined;
      for (const TRun& r : runs) joined += (joined.empty() ? "" : " ") + r.text;
      EXPECT_EQ(joined, c.expected) << c.name;
      ASSERT_FALSE(runs.empty());
      EXPECT_EQ(runs.back().foreground, c.colour) << c.name;
      m->Free();
    }
  }
}

TEST_F(URLHighlighterTest, DestroyingTheHighlighterLeavesEveryMemo) {
  TLoomMemo* a = Highlighted("go www.x.org");
  TLoomMemo* b = Highlighted("and ann@x.org");
  h->SetDblClickLaunch(true);
  Click(a, PointOf(a, 5));  // waiting, in the message hooks too
  void* hook = static_cast<IpmNotify*>(h);
  ASSERT_GE(a->MessageHooks()->IndexOf(hook), 0);
  ASSERT_GE(b->EventHooks()->IndexOf(hook), 0);
  FreeAndNil(h);
  for (TLoomMemo* m : {a, b}) {
    EXPECT_EQ(m->Highlighter(), nullptr);
    EXPECT_LT(m->MessageHooks()->IndexOf(hook), 0);
    EXPECT_LT(m->EventHooks()->IndexOf(hook), 0);
  }
  Click(a, PointOf(a, 5));
  SendMessageA(a->Handle(), WM_KEYDOWN, VK_SHIFT, 1);
  EXPECT_TRUE(Opened().empty());
}

TEST_F(URLHighlighterTest, TheUpdateDialogSetupHighlightsKeywordsAndAddresses) {
  TLoomMemo* m = MakeMemo("");
  m->SetReadOnly(true);
  m->SetBorderStyle(bsNone);
  m->Keywords()->AddKeyword(" Fixes ", 0, clNone, static_cast<int32_t>(RGB(0xFF, 0x80, 0x40)), 0, 1,
                            0);
  m->Keywords()->AddKeyword(" Enhancements ", 0, clNone, static_cast<int32_t>(RGB(0, 0, 0xFF)), 0,
                            1, 0);
  m->Keywords()->AddKeyword(" New Features ", 0, clNone, static_cast<int32_t>(RGB(0, 0x80, 0)), 0,
                            1, 0);
  h->SetBaseContext(1024);
  m->SetHighlighter(h);
  TMemoryStream* notes = StreamOf(
      "Version 2.1\r\n"
      "\r\n"
      " New Features \r\n"
      "- sync, see http://example.org/sync.\r\n"
      "\r\n"
      " Fixes \r\n"
      "- write to support@example.org (or www.example.org/help).\r\n");
  m->LoadFromStream(notes);
  notes->Free();
  m->ParseParagraphs(m->ParagraphCount() - 1);
  EXPECT_EQ(Runs(m), (std::vector<TRun>{{"http://example.org/sync", 1024, clBlue, kUnderline},
                                        {"support@example.org", 1027, clGreen, kUnderline},
                                        {"www.example.org/help", 1025, clBlue, kUnderline}}));
  std::vector<std::string> keywords;
  for (int pi = 0; pi < m->ParagraphCount(); ++pi) {
    ParagraphRec* par = m->Paragraphs()->Par(pi);
    for (int i = 0; i < par->AttrCount(); ++i)
      if (par->Attr(i)->Context == 1 && (par->Attr(i)->Style & asHighlight))
        keywords.push_back(m->GetParagraphText(pi) + "/" +
                           std::to_string(par->Attr(i)->Foreground));
  }
  EXPECT_EQ(keywords,
            (std::vector<std::string>{" New Features /" + std::to_string(RGB(0, 0x80, 0)),
                                      " Fixes /" + std::to_string(RGB(0xFF, 0x80, 0x40))}));
  // Read-only, the addresses are still opened.
  Click(m, PointOf(m, m->ParagraphStart(3) + 14));
  EXPECT_EQ(Opened(), std::vector<std::string>{"http://example.org/sync"});
}
