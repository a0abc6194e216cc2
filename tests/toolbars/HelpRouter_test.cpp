/*
 * Runs THelpRouter against recording functions put in place of the HTML Help and WinHelp entry
 * points. Requests enter through RouteHelp, the application's HelpCommand or a direct router call;
 * whatever reaches a help engine lands in one shared TRecord, which also supplies the engine's
 * answer. Tests then compare the recorded arguments, the returned answer and the CallHelp flag,
 * which stays true only when the request is left to the framework. The fixture empties the record
 * and installs the recorders before each test, and afterwards shuts help down and resets the
 * application's help settings.
 */
#include "HelpRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/FormsFixture.h"
#include "Forms.h"

namespace helprouter_test {

// What reached HTML Help: the arguments, the popup record (copied with its
// texts), and whether the module was still loaded at the time.
struct THtmlCall {
  HWND window;
  // Keeps a null file apart from an empty one, since file holds "" in both cases.
  bool hasFile;
  std::string file;
  UINT command;
  DWORD_PTR data;
  bool moduleLoaded;
  // A shallow copy: its pszText and pszFont still point at the caller's memory, so compare
  // popupText and popupFont instead.
  HH_POPUP popup;
  std::string popupText;
  std::string popupFont;
};

struct TWinCall {
  HWND window;
  std::string file;
  UINT command;
  ULONG_PTR data;
};

struct TRecord {
  std::vector<THtmlCall> html;
  std::vector<TWinCall> win;
  // Non-null means success to the router; the value is never used as a window.
  HWND htmlAnswer = reinterpret_cast<HWND>(1);
  BOOL winAnswer = TRUE;
};

// The recorders are plain functions with no context argument, so they reach their state through
// this one object. It lasts for the whole run and has to be reset for each test.
TRecord& Rec() {
  static TRecord r;
  return r;
}

HWND WINAPI RecordHtmlHelp(HWND Caller, LPCSTR File, UINT Command, DWORD_PTR Data) {
  // The module state is sampled during the call, which is what lets the shutdown test tell closing
  // before release from closing after it.
  THtmlCall c{Caller,
              File != nullptr,
              File ? File : "",
              Command,
              Data,
              HtmlHelpModule() != nullptr,
              HH_POPUP{},
              "",
              ""};
  // Data is a record address for this command only. With HH_HELP_CONTEXT it is a plain number such
  // as 42, and reading through it would crash.
  if (Command == HH_DISPLAY_TEXT_POPUP && Data) {
    c.popup = *reinterpret_cast<const HH_POPUP*>(Data);
    c.popupText = c.popup.pszText ? c.popup.pszText : "<nil>";
    c.popupFont = c.popup.pszFont ? c.popup.pszFont : "<nil>";
  }
  Rec().html.push_back(c);
  return Rec().htmlAnswer;
}

BOOL WINAPI RecordWinHelp(HWND Main, LPCSTR File, UINT Command, ULONG_PTR Data) {
  Rec().win.push_back({Main, File ? File : "<nil>", Command, Data});
  return Rec().winAnswer;
}

// Help handlers that record their calls and answer as told.
class THandler : public TObject {
  KL_CLASS(THandler, TObject)
 public:
  // CallHelp is only ever cleared here, so with stop off the caller's value passes through
  // unchanged.
  bool Handle(uint16_t Command, intptr_t Data, bool& CallHelp) {
    calls.push_back({Command, Data});
    if (stop) CallHelp = false;
    return answer;
  }
  THelpEvent Event() { return THelpEvent(this, &THandler::Handle); }
  std::vector<std::pair<uint16_t, intptr_t>> calls;
  bool stop = false;
  bool answer = false;
};

class HelpRouterTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Also puts both engine answers back to success, as some tests change them.
    Rec() = TRecord();
    savedAppFile = Application->HelpFile();
    // The application's file is a fallback when the router has none, so a leftover name would
    // alter the tests of unnamed routers.
    Application->SetHelpFile("");
    // The real module loads; its entry point is then replaced by the recorder.
    ASSERT_TRUE(LoadHtmlHelp());
    ASSERT_NE(HtmlHelpEntry(), nullptr);
    // Comes after loading: once the module is loaded, further load requests keep this entry point.
    SetHtmlHelpEntry(&RecordHtmlHelp);
    SetWinHelpEntry(&RecordWinHelp);
  }
  void TearDown() override {
    // A test may have left another entry point or none. Shutdown closes help windows through the
    // entry point, so the recorder has to be back before FinalizeHelpRouter runs.
    SetHtmlHelpEntry(&RecordHtmlHelp);
    FinalizeHelpRouter();
    SetWinHelpEntry(nullptr);
    Application->SetHelpFile(savedAppFile);
    // Handlers are locals of the test body and are gone by now, so the application must not keep
    // an event bound to one.
    Application->OnHelp = THelpEvent();
    FormsTest::TearDown();
  }

  // A router with the given kind and a help file named as the program names its own.
  THelpRouter* MakeRouter(THelpType Type, TComponent* Owner = nullptr) {
    // The caller owns the result. Only one router may exist at a time, so it must be destroyed
    // before the next one is made.
    THelpRouter* r = Create<THelpRouter>(Owner);
    r->SetHelpType(Type);
    r->SetHelpfile("C:\\Keyloom\\QXHelp.hlp");
    return r;
  }

  // Routers are given the .hlp name; HTML Help is expected to receive it with the extension
  // changed to .chm, while WinHelp gets it as it stands.
  static constexpr const char* kChm = "C:\\Keyloom\\QXHelp.chm";
  static constexpr const char* kHlp = "C:\\Keyloom\\QXHelp.hlp";
  // Built from the .chm name, "::/" and the router's popup topics name.
  static constexpr const char* kPopupFile = "C:\\Keyloom\\QXHelp.chm::/CSHelp.txt";
  AnsiString savedAppFile;
};

TEST_F(HelpRouterTest, FrameworkCommandsBecomeHtmlHelpCalls) {
  Owned<THelpRouter> router(MakeRouter(htHTMLhelp));
  static const char keyword[] = "master password";
  const auto key = reinterpret_cast<intptr_t>(keyword);
  struct Case {
    uint16_t command;
    intptr_t data;
    bool call;  // one HTML Help call: (window 0, file, command, data)
    const char* file;
    UINT hhCommand;
    DWORD_PTR hhData;
    bool answer;
  };
  // Command 15 picks by its data: 1 opens the index, 0 the contents, and HTML Help gets 0 as data
  // both times. Commands 257 and 261 hand on the keyword's address. The last four rows make no
  // call and answer false, yet still clear CallHelp, so the framework does not take them up
  // either.
  const Case cases[] = {
      {1, 42, true, kChm, HH_HELP_CONTEXT, 42, true},
      {2, 0, true, nullptr, HH_CLOSE_ALL, 0, true},
      {3, 0, true, kChm, HH_DISPLAY_TOC, 0, true},
      {11, 0, true, kChm, HH_DISPLAY_TOC, 0, true},
      {15, 1, true, kChm, HH_DISPLAY_INDEX, 0, true},
      {15, 0, true, kChm, HH_DISPLAY_TOC, 0, true},
      {257, key, true, kChm, HH_DISPLAY_INDEX, static_cast<DWORD_PTR>(key), true},
      {261, key, true, kChm, HH_DISPLAY_INDEX, static_cast<DWORD_PTR>(key), true},
      {0, 5, false, nullptr, 0, 0, false},
      {4, 5, false, nullptr, 0, 0, false},
      {9, 5, false, nullptr, 0, 0, false},
      {258, key, false, nullptr, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Rec().html.clear();
    // Set again on each pass, because RouteHelp clears it.
    bool callHelp = true;
    EXPECT_EQ(c.answer, router->RouteHelp(c.command, c.data, callHelp));
    EXPECT_FALSE(callHelp);
    EXPECT_TRUE(Rec().win.empty());
    ASSERT_EQ(c.call ? 1u : 0u, Rec().html.size());
    if (!c.call) continue;
    const THtmlCall& h = Rec().html[0];
    EXPECT_EQ(nullptr, h.window);
    EXPECT_EQ(c.file != nullptr, h.hasFile);
    if (c.file) {
      EXPECT_EQ(c.file, h.file);
    }
    EXPECT_EQ(c.hhCommand, h.command);
    EXPECT_EQ(c.hhData, h.data);
  }
  // The remembered name keeps .hlp even though the calls above received .chm.
  EXPECT_EQ(AnsiString(kHlp), HelpRequestFileName());

  // The answer is whether HTML Help answered with a window.
  Rec().html.clear();
  // A failed call turns the answer to false but still counts as handled: CallHelp is cleared.
  Rec().htmlAnswer = nullptr;
  bool callHelp = true;
  EXPECT_FALSE(router->RouteHelp(1, 42, callHelp));
  EXPECT_FALSE(callHelp);
  EXPECT_EQ(1u, Rec().html.size());
}

TEST_F(HelpRouterTest, ContextPopupsOpenAtTheStoredPositionThenAtTheCursor) {
  // With 64-bit pointers, alignment adds 4 bytes after cbStruct and 4 after idString: 64 bytes of
  // fields become 72. A packed declaration would shift the fields that HTML Help reads.
  static_assert(sizeof(void*) != 8 || sizeof(HH_POPUP) == 72, "the platform's popup record");
  Owned<THelpRouter> router(MakeRouter(htHTMLhelp));
  bool callHelp = true;
  // Command 13 only stores a position for the next popup. MAKELONG(120, 80) has X in the low half
  // and Y in the high half.
  EXPECT_FALSE(router->RouteHelp(13, MAKELONG(120, 80), callHelp));
  EXPECT_FALSE(callHelp);
  EXPECT_TRUE(Rec().html.empty());
  EXPECT_EQ(120, router->PopupPosition().X);
  EXPECT_EQ(80, router->PopupPosition().Y);

  callHelp = true;
  EXPECT_TRUE(router->RouteHelp(8, 7, callHelp));
  EXPECT_FALSE(callHelp);
  ASSERT_EQ(1u, Rec().html.size());
  const THtmlCall& h = Rec().html[0];
  EXPECT_EQ(router->HelpWindowHandle(), h.window);
  EXPECT_EQ(kPopupFile, h.file);
  EXPECT_EQ(UINT(HH_DISPLAY_TEXT_POPUP), h.command);
  // The record outlives the call, so its address can still be compared here; the contents are
  // checked on the recorder's copy.
  EXPECT_EQ(reinterpret_cast<DWORD_PTR>(&HelpPopupRecord()), h.data);
  EXPECT_EQ(int(sizeof(HH_POPUP)), h.popup.cbStruct);
  EXPECT_EQ(nullptr, h.popup.hinst);
  EXPECT_EQ(7u, h.popup.idString);
  EXPECT_EQ("", h.popupText);
  EXPECT_EQ(120, h.popup.pt.x);
  EXPECT_EQ(80, h.popup.pt.y);
  // The -1 values leave colours and margins to HTML Help's defaults.
  EXPECT_EQ(COLORREF(-1), h.popup.clrForeground);
  EXPECT_EQ(COLORREF(-1), h.popup.clrBackground);
  EXPECT_EQ(-1, h.popup.rcMargins.left);
  EXPECT_EQ(-1, h.popup.rcMargins.top);
  EXPECT_EQ(-1, h.popup.rcMargins.right);
  EXPECT_EQ(-1, h.popup.rcMargins.bottom);
  EXPECT_EQ("MS Sans Serif, 8", h.popupFont);
  EXPECT_EQ(AnsiString(kPopupFile), HelpRequestFileName());
  // The stored position serves one popup and is then back at 0, 0.
  EXPECT_EQ(0, router->PopupPosition().X);
  EXPECT_EQ(0, router->PopupPosition().Y);

  // Without a new position the next popup opens at the cursor; an emptied
  // topics name falls back to the default one.
  SetCursorPos(210, 160);
  POINT cursor;
  // Read back rather than assumed, since the system may confine the cursor to the visible screen.
  GetCursorPos(&cursor);
  router->SetCHMPopupTopics("");
  callHelp = true;
  EXPECT_TRUE(router->RouteHelp(8, 9, callHelp));
  ASSERT_EQ(2u, Rec().html.size());
  EXPECT_EQ(cursor.x, Rec().html[1].popup.pt.x);
  EXPECT_EQ(cursor.y, Rec().html[1].popup.pt.y);
  EXPECT_EQ(9u, Rec().html[1].popup.idString);
  EXPECT_EQ(kPopupFile, Rec().html[1].file);
  EXPECT_EQ(AnsiString("CSHelp.txt"), router->CHMPopupTopics());

  // A popup of a given text names no file and no string.
  EXPECT_TRUE(router->ShowTextPopup(5, 6, "Some text", 3));
  ASSERT_EQ(3u, Rec().html.size());
  EXPECT_FALSE(Rec().html[2].hasFile);
  EXPECT_EQ(0u, Rec().html[2].popup.idString);
  EXPECT_EQ("Some text", Rec().html[2].popupText);

  // A position with negative halves (a monitor left of the primary one).
  callHelp = true;
  // As a WORD, -300 is 65236. Each half has to be read as a signed 16-bit number, or X would come
  // out as 65236.
  router->RouteHelp(13, MAKELONG(static_cast<WORD>(-300), 40), callHelp);
  EXPECT_EQ(-300, router->PopupPosition().X);
  EXPECT_EQ(40, router->PopupPosition().Y);
}

// In mixed mode, commands 8 and 13 reach WinHelp with the .hlp file, and command 1 goes to HTML
// Help with the .chm file.
TEST_F(HelpRouterTest, MixedModeSendsPopupsToWinHelp) {
  Owned<THelpRouter> router(MakeRouter(htMixedMode));
  bool callHelp = true;
  EXPECT_TRUE(router->RouteHelp(8, 12, callHelp));
  EXPECT_FALSE(callHelp);
  ASSERT_EQ(1u, Rec().win.size());
  EXPECT_EQ(router->HelpWindowHandle(), Rec().win[0].window);
  EXPECT_EQ(kHlp, Rec().win[0].file);
  EXPECT_EQ(8u, Rec().win[0].command);
  EXPECT_EQ(12u, Rec().win[0].data);
  EXPECT_TRUE(Rec().html.empty());

  callHelp = true;
  EXPECT_TRUE(router->RouteHelp(1, 12, callHelp));
  ASSERT_EQ(1u, Rec().html.size());
  EXPECT_EQ(UINT(HH_HELP_CONTEXT), Rec().html[0].command);
  EXPECT_EQ(kChm, Rec().html[0].file);
  EXPECT_EQ(1u, Rec().win.size());

  // WinHelp's answer is passed on.
  Rec().winAnswer = FALSE;
  callHelp = true;
  EXPECT_FALSE(router->RouteHelp(13, 0, callHelp));
  EXPECT_FALSE(callHelp);
  // Unlike in the pure HTML kind, command 13 is forwarded here, which makes the second WinHelp
  // call.
  EXPECT_EQ(2u, Rec().win.size());
}

TEST_F(HelpRouterTest, MainShowTypeTurnsPopupsIntoContextRequests) {
  struct Case {
    THelpType type;
    uint16_t command;
    bool answer;
    size_t html, win;
    UINT sent;  // the command of the one call
  };
  // With stMain, command 8 is sent as a context request: HH_HELP_CONTEXT for HTML Help, command 1
  // for WinHelp. Command 13 reaches neither engine; the HTML kind answers false to it and the
  // WinHelp kind true.
  const Case cases[] = {
      {htHTMLhelp, 8, true, 1, 0, HH_HELP_CONTEXT},
      {htHTMLhelp, 13, false, 0, 0, 0},
      {htWinhelp, 8, true, 0, 1, 1},
      {htWinhelp, 13, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.command);
    Rec().html.clear();
    Rec().win.clear();
    // Destroyed at the end of each pass, which the next pass needs because a second live router is
    // refused.
    Owned<THelpRouter> router(MakeRouter(c.type));
    router->SetShowType(stMain);
    bool callHelp = true;
    EXPECT_EQ(c.answer, router->RouteHelp(c.command, 33, callHelp));
    EXPECT_FALSE(callHelp);
    ASSERT_EQ(c.html, Rec().html.size());
    ASSERT_EQ(c.win, Rec().win.size());
    if (c.html) {
      EXPECT_EQ(c.sent, Rec().html[0].command);
    }
    if (c.win) {
      EXPECT_EQ(c.sent, Rec().win[0].command);
    }
    // Had command 13 stored its data of 33, X would be 33 here.
    EXPECT_EQ(0, router->PopupPosition().X);
  }
}

TEST_F(HelpRouterTest, OnHelpAndThePreviousHandlerComeFirst) {
  Owned<THandler> previous(Create<THandler>());
  // Must be set before the router is made: the router takes over the application's OnHelp on
  // creation and keeps the handler it finds there.
  Application->OnHelp = previous->Event();
  Owned<THelpRouter> router(MakeRouter(htHTMLhelp));
  Owned<THandler> own(Create<THandler>());
  router->OnHelp = own->Event();

  // Neither stops the request: both are asked, then HTML Help.
  EXPECT_TRUE(Application->HelpCommand(1, 4));
  EXPECT_EQ(1u, own->calls.size());
  EXPECT_EQ(1u, previous->calls.size());
  EXPECT_EQ(1u, Rec().html.size());

  // OnHelp that clears CallHelp ends the routing with its answer.
  own->stop = true;
  own->answer = true;
  bool callHelp = true;
  EXPECT_TRUE(router->RouteHelp(1, 4, callHelp));
  EXPECT_FALSE(callHelp);
  // Still 1: when OnHelp stops the request, neither the previous handler nor HTML Help is asked.
  EXPECT_EQ(1u, previous->calls.size());
  EXPECT_EQ(1u, Rec().html.size());
  own->answer = false;
  EXPECT_FALSE(router->RouteHelp(1, 4, callHelp));

  // The previous handler clearing it does the same.
  own->stop = false;
  previous->stop = true;
  previous->answer = true;
  callHelp = true;
  EXPECT_TRUE(router->RouteHelp(3, 0, callHelp));
  EXPECT_EQ(2u, previous->calls.size());
  EXPECT_EQ(1u, Rec().html.size());
  // The handler own is declared after the router and so is destroyed first; the router must not
  // keep an event bound to it.
  router->OnHelp = THelpEvent();
}

TEST_F(HelpRouterTest, WithoutTheEntryPointTheFrameworkKeepsTheRequest) {
  Owned<THelpRouter> router(MakeRouter(htHTMLhelp));
  // The module stays loaded; a missing entry point alone is enough for the router to decline,
  // leaving CallHelp true.
  SetHtmlHelpEntry(nullptr);
  for (uint16_t command : {1, 2, 3, 8, 13, 15}) {
    bool callHelp = true;
    EXPECT_FALSE(router->RouteHelp(command, 1, callHelp));
    EXPECT_TRUE(callHelp);
    EXPECT_FALSE(router->ShowTextPopup(1, 2, "", 3));
  }
  EXPECT_TRUE(Rec().html.empty());
  EXPECT_TRUE(Rec().win.empty());
  SetHtmlHelpEntry(&RecordHtmlHelp);
}

TEST_F(HelpRouterTest, HelpContentsOpensTheTableOfContents) {
  Owned<THelpRouter> router(MakeRouter(htHTMLhelp));
  router->HelpContents();
  ASSERT_EQ(1u, Rec().html.size());
  EXPECT_EQ(nullptr, Rec().html[0].window);
  EXPECT_EQ(kChm, Rec().html[0].file);
  EXPECT_EQ(UINT(HH_DISPLAY_TOC), Rec().html[0].command);
}

TEST_F(HelpRouterTest, OnlyOneRouterAtATime) {
  Owned<THandler> previous(Create<THandler>());
  Application->OnHelp = previous->Event();
  THelpRouter* first = MakeRouter(htHTMLhelp);
  EXPECT_EQ(first, HelpRouterInstance());
  // The router has put its own handler in the application's OnHelp.
  EXPECT_FALSE(Application->OnHelp == previous->Event());
  try {
    Create<THelpRouter>(nullptr);
    ADD_FAILURE() << "a second router was made";
  } catch (const Exception& e) {
    EXPECT_EQ(AnsiString("Multiple instances of THelpRouter are not allowed"), e.Message());
  }
  // The failed one left the first in charge.
  EXPECT_EQ(first, HelpRouterInstance());
  EXPECT_TRUE(Application->HelpCommand(1, 6));
  EXPECT_EQ(1u, Rec().html.size());

  first->Free();
  EXPECT_EQ(nullptr, HelpRouterInstance());
  // Destruction gives back the handler found at creation.
  EXPECT_TRUE(Application->OnHelp == previous->Event());
  THelpRouter* second = Create<THelpRouter>(nullptr);
  EXPECT_EQ(second, HelpRouterInstance());
  EXPECT_EQ(htWinhelp, second->HelpType());
  EXPECT_EQ(stDefault, second->ShowType());
  EXPECT_EQ(AnsiString("CSHelp.txt"), second->CHMPopupTopics());
  // A named router sends no quit request when it is freed.
  second->SetHelpfile("x.chm");
  second->Free();

  // With no handler before it, the application is left with none.
  Application->OnHelp = THelpEvent();
  THelpRouter* third = Create<THelpRouter>(nullptr);
  third->SetHelpfile("x.chm");
  third->Free();
  EXPECT_FALSE(Application->OnHelp);
}

TEST_F(HelpRouterTest, DestructionQuitsHelpOnlyWithoutAHelpFileName) {
  THelpRouter* named = MakeRouter(htHTMLhelp);
  named->Free();
  EXPECT_TRUE(Rec().html.empty());

  // SetUp emptied the application's name, so no help file name is found at all and destruction
  // sends HH_CLOSE_ALL.
  THelpRouter* unnamed = Create<THelpRouter>(nullptr);
  unnamed->SetHelpType(htHTMLhelp);
  unnamed->Free();
  ASSERT_EQ(1u, Rec().html.size());
  EXPECT_EQ(nullptr, Rec().html[0].window);
  EXPECT_FALSE(Rec().html[0].hasFile);
  EXPECT_EQ(UINT(HH_CLOSE_ALL), Rec().html[0].command);
}

TEST_F(HelpRouterTest, TheHelpFileAndWindowComeFromTheRouterTheFormOrTheApplication) {
  // With no form active, the form that owns the router is the one it turns to.
  ASSERT_EQ(nullptr, Screen->ActiveForm());
  ASSERT_EQ(nullptr, Screen->ActiveCustomForm());
  Owned<TForm> form(Create<TForm>(nullptr));
  form->SetHelpFile("form.chm");
  Application->SetHelpFile("app.chm");
  // Declared after the form so that it is destroyed first; otherwise the form, as its owner, would
  // free it before Owned does.
  Owned<THelpRouter> router(Create<THelpRouter>(form.get()));
  EXPECT_EQ(form.get(), router->ActiveHelpForm());

  // No window yet: the form's file does not count, the application's window serves.
  EXPECT_EQ(AnsiString("app.chm"), router->HelpFileName());
  EXPECT_EQ(Application->Handle(), router->HelpWindowHandle());
  // Once the window exists, the form's file and handle win over the application's. A name set on
  // the router itself beats both.
  form->HandleNeeded();
  EXPECT_EQ(AnsiString("form.chm"), router->HelpFileName());
  EXPECT_EQ(form->Handle(), router->HelpWindowHandle());
  router->SetHelpfile("router.chm");
  EXPECT_EQ(AnsiString("router.chm"), router->HelpFileName());
}

TEST_F(HelpRouterTest, AnHtmlKindLoadsHtmlHelpAtOnce) {
  // Undoes the load done in SetUp, so the test can see when loading happens.
  FinalizeHelpRouter();
  ASSERT_EQ(nullptr, HtmlHelpModule());
  Owned<THelpRouter> router(Create<THelpRouter>(nullptr));
  router->SetHelpfile("x.chm");
  // A new router is of the WinHelp kind, which needs no HTML Help; the load comes with SetHelpType
  // below.
  EXPECT_EQ(nullptr, HtmlHelpModule());
  router->SetHelpType(htMixedMode);
  EXPECT_NE(nullptr, HtmlHelpModule());
  EXPECT_NE(nullptr, HtmlHelpEntry());
  const HMODULE loaded = HtmlHelpModule();
  // Loaded once: asking again keeps the module and its entry point.
  SetHtmlHelpEntry(&RecordHtmlHelp);
  EXPECT_TRUE(LoadHtmlHelp());
  EXPECT_TRUE(EnsureHtmlHelp());
  EXPECT_EQ(loaded, HtmlHelpModule());
  EXPECT_EQ(&RecordHtmlHelp, HtmlHelpEntry());
}

TEST_F(HelpRouterTest, ShutDownClosesHelpWindowsBeforeReleasingTheModule) {
  Owned<THelpRouter> router(MakeRouter(htHTMLhelp));
  bool callHelp = true;
  router->RouteHelp(1, 2, callHelp);
  EXPECT_EQ(AnsiString(kHlp), HelpRequestFileName());
  Rec().html.clear();
  FinalizeHelpRouter();
  ASSERT_EQ(1u, Rec().html.size());
  EXPECT_EQ(nullptr, Rec().html[0].window);
  EXPECT_FALSE(Rec().html[0].hasFile);
  EXPECT_EQ(UINT(HH_CLOSE_ALL), Rec().html[0].command);
  // The close call has to run while the module is loaded, since the entry point lies inside it.
  EXPECT_TRUE(Rec().html[0].moduleLoaded);
  EXPECT_EQ(nullptr, HtmlHelpModule());
  EXPECT_EQ(nullptr, HtmlHelpEntry());
  EXPECT_EQ(AnsiString(), HelpRequestFileName());

  // Not loaded: nothing to close.
  FinalizeHelpRouter();
  EXPECT_EQ(1u, Rec().html.size());
}

}  // namespace helprouter_test
