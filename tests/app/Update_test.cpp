// The update wizard against a loopback HTTP server: the version table, the
// offered update's look and release notes, failures and Cancel, the progress
// bar, the installer's download and start (closing the main window for real,
// only a whole and trusted installer), the Help row and the due check after a
// log-in. The shell's launches are recorded by the scripted service.
#include "Update.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "HttpTestServer.h"
#include "LoomMemoStrings.h"
#include "ModalScript.h"
#include "ParagraphRec.h"
#include "ParagraphsList.h"
#include "PlainDatabaseFile.h"
#include "PostLogIn.h"
#include "Settings.h"
#include "Version.h"

namespace {

// Content-Length is worked out from the body, so a reply made here is whole; the cases with a
// short or unreadable length spell out their replies by hand.
std::string HttpReply(const std::string& Body, const std::string& Status = "200 OK") {
  return "HTTP/1.0 " + Status +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(Body.size()) +
         "\r\n\r\n" + Body;
}

// The installer's stand-in: bytes of every value, more than one read's worth.
std::string InstallerBytes() {
  std::string bytes;
  // Within each full block of 256 the odd factor 7 reaches every byte value once, zero and line
  // ends included, and i / 256 shifts the pattern from block to block, so a lost or repeated block
  // shows. Byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF, which is 1.
  for (int i = 0; i < 20000; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

// Opens with a line end so that it can directly follow a version number, which then stays alone on
// the first line. The spaces around the headings matter, as the highlighted run is compared with
// them included.
constexpr char kNotes[] =
    "\r\n New Features \r\n- Groups can be coloured.\r\n Fixes \r\n- Details on "
    "http://www.keyloom.example.com/notes.html\r\n";

// The shell's launches, each with whether the database was still open and
// its file plain at that moment.
class TLaunchWatchUI : public TScriptedUIService {
  KL_CLASS(TLaunchWatchUI, TScriptedUIService)
 public:
  INT_PTR ShellExecuteFile(HWND Owner, const AnsiString& Operation, const AnsiString& File,
                           const AnsiString& Parameters, const AnsiString& Directory,
                           int ShowCmd) override {
    // Taken before the call goes on, so the two database values describe the moment of the launch.
    // The values must stand in the order of TLaunch's fields.
    launches.push_back({File, Operation, Parameters, Directory, ShowCmd, Owner == nullptr,
                        DatabaseConnected(), IsPlainDatabaseFile(databasePath.c_str())});
    return TScriptedUIService::ShellExecuteFile(Owner, Operation, File, Parameters, Directory,
                                                ShowCmd);
  }
  struct TLaunch {
    std::string file, verb, parameters, directory;
    int show;
    bool noWindow, databaseOpen, databasePlain;
  };
  std::vector<TLaunch> launches;
  std::string databasePath;
};

// A client whose current header line a test sets.
class TLineClient : public THttpClient {
  KL_CLASS(TLineClient, THttpClient)
 public:
  explicit TLineClient(TComponent* AOwner) : THttpClient(AOwner) {}
  // Puts a line where the header handler looks for it, so the handler can be called without a
  // connection.
  void SetLine(const AnsiString& Line) { lastReceived_ = Line; }
};

// What the wizard showed when its modal loop ended.
struct TWizardEnd {
  std::string memo;  // paragraphs, each followed by "\n"
  std::string caption;
  int width = 0, height = 0, left = 0, top = 0;
  int buttonLeft = 0, buttonWidth = 0;
  int progressMax = 0;
  bool scriptDone = false, timedOut = false;
};

std::string MemoText(TLoomMemo* Memo) {
  std::string text;
  TStrings* paragraphs = Memo->ParaStrings();
  for (int i = 0; i < paragraphs->Count(); ++i) text += paragraphs->Strings(i) + "\n";
  return text;
}

class UpdateTest : public AppWindowTest {
 protected:
  // The base goes first, because the main window and the database path are used here. The UI
  // service, the update server and the trust check are program-wide, so TearDown has to put all
  // three back.
  void SetUp() override {
    AppWindowTest::SetUp();
    SetUIService(&watch_);
    watch_.databasePath = databasePath_;
    savedServer_ = UpdateServer();
    savedTrust_ = InstallerTrustFunction();
    InstallerTrustFunction() = [](const AnsiString&) { return true; };
    // Fixed bounds let a test work out where the centred wizard has to lie.
    frmMain->SetBounds(100, 80, 672, 462);
    // 1 marks a check asked for from the menu and 0 an automatic one; it is 0 again once the
    // wizard is done.
    frmMain->mnuHelpCheckVersion->SetTag(1);
    // A date long past, so that a test can tell whether today's was written.
    WriteLastCheck(EncodeDate(2020, 1, 2));
  }
  void TearDown() override {
    InstallerTrustFunction() = savedTrust_;
    UpdateServer() = savedServer_;
    SetUIService(&ui_);
    AppWindowTest::TearDown();
  }
  void Serve(HttpTestServer& Server) { UpdateServer() = "127.0.0.1:" + Server.Port(); }

  // Shows the wizard modally; Step runs every few milliseconds inside its
  // loop until it answers true. The state is read as the loop ends, before
  // the wizard frees itself.
  TWizardEnd RunWizard(const std::function<bool(TfrmUpdate*)>& Step) {
    // Not freed here: the wizard frees itself after its loop, which is why its state is copied
    // right after ShowModal, before further messages are handled.
    TfrmUpdate* wizard = Create<TfrmUpdate>(nullptr);
    wizard_ = wizard;
    auto script = std::make_unique<TModalScript>([&] { return Step(wizard); });
    wizard->ShowModal();
    TWizardEnd end;
    end.memo = MemoText(wizard->Memo);
    end.caption = wizard->cmdOK->Caption();
    end.width = wizard->Width();
    end.height = wizard->Height();
    end.left = wizard->Left();
    end.top = wizard->Top();
    end.buttonLeft = wizard->cmdOK->Left();
    end.buttonWidth = wizard->cmdOK->Width();
    end.progressMax = wizard->PB->Max();
    end.scriptDone = script->Done();
    end.timedOut = script->TimedOut();
    // The script holds the wizard's pointer, so it goes before the messages that let the wizard
    // free itself. wizard_ is cleared for the same reason, as a script outside this method may
    // look at it.
    script.reset();
    wizard_ = nullptr;
    Application->ProcessMessages();
    return end;
  }
  // The wizard's answer once the check is over: its caption is no longer "Cancel".
  static bool Checked(TfrmUpdate* Wizard) { return Wizard->cmdOK->Caption() != "Cancel"; }
  static bool CloseWhenChecked(TfrmUpdate* Wizard) {
    if (!Checked(Wizard)) return false;
    Wizard->Close();
    return true;
  }
  // Clicks "Download and Install" once it is offered, then closes the
  // wizard when the click left it open. A click abandoned silently ends as
  // it would from a real click.
  static bool DownloadWhenOffered(TfrmUpdate* Wizard) {
    // The click runs the whole download and handles messages meanwhile, so this step goes on only
    // once the installer was started, refused or given up. An EAbort that got past the catch would
    // skip the Close below.
    if (Wizard->cmdOK->Caption() != "Download and Install") return false;
    try {
      Wizard->cmdOK->Click();
    } catch (const EAbort&) {
    }
    Wizard->Close();
    return true;
  }
  static std::string LastCheck() { return IniText("Updates", "lastcheck"); }
  static std::string IniText(const char* Section, const char* Key) {
    char value[128] = {};
    GetPrivateProfileStringA(Section, Key, "<none>", value, sizeof value,
                             StoreState.IniFileName.c_str());
    return value;
  }
  // The message boxes and dialogs of the watching service.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const auto& r : watch_.Requests())
      if (r.Kind == TScriptedUIService::ukMessageBox || r.Kind == TScriptedUIService::ukMessageDlg)
        boxes.push_back(r.Text);
    return boxes;
  }
  std::string InstallerPath() const { return folder_ / "download\\qxsetup.exe"; }

  TLaunchWatchUI watch_;
  TfrmUpdate* wizard_ = nullptr;
  AnsiString savedServer_;
  TInstallerTrustFunction savedTrust_ = nullptr;
};

}  // namespace

// The separator is dropped and the rest stays in text for the next call, so 3.0.088 gives 3 and
// leaves 0.088. Text without a separator is one whole token and leaves nothing. Starting token at
// "old" shows that an empty result overwrites it.
TEST(UpdateVersion, NextTokenCutsAtTheFirstSeparator) {
  struct Case {
    const char* text;
    const char* token;
    const char* rest;
  } cases[] = {{"3.0.088", "3", "0.088"}, {"088", "088", ""}, {".5", "", "5"}, {"", "", ""}};
  for (const Case& c : cases) {
    AnsiString text = c.text, token = "old";
    NextToken(text, '.', token);
    EXPECT_EQ(token, c.token) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  // The parts are numbers, so 088 becomes 88, read as decimal despite its leading zero.
  EXPECT_EQ(ParseUpdateVersion(KeyloomVersion), (TUpdateVersion{3, 0, 88}));
}

// Parts are compared as numbers from the left: 2.1.0 and 1.0.100 are older than 3.0.088 because
// the major decides first, while 03.00.100 counts as 3.0.100 and is newer.
TEST_F(UpdateTest, TheVersionTableFromTheCommandAndAutomatically) {
  const std::string latest = "You are using the latest version! (3.0.088)\n";
  struct Case {
    const char* version;
    bool offered;
  } cases[] = {{"3.0.088", false},  {"3.0.089", true}, {"3.1.0", true},    {"4.0.0", true},
               {"03.00.100", true}, {"2.1.0", false},  {"1.0.100", false}, {"3.0.87", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The case before has written today's date and left the tag at 0, so both are set again.
    WriteLastCheck(EncodeDate(2020, 1, 2));
    HttpTestServer server(1, [&](int, const std::string&) {
      return HttpReply(std::string(c.version) + "\r\nnotes\r\n");
    });
    Serve(server);
    frmMain->mnuHelpCheckVersion->SetTag(1);
    TWizardEnd end = RunWizard(CloseWhenChecked);
    EXPECT_TRUE(end.scriptDone);
    if (c.offered) {
      EXPECT_EQ(end.caption, "Download and Install");
      // The memo repeats the version as the server wrote it, so 03.00.100 keeps its zeros.
      EXPECT_EQ(end.memo, " New Version : " + std::string(c.version) + "\nnotes\n");
    } else {
      EXPECT_EQ(end.caption, "OK");
      EXPECT_EQ(end.memo, latest);
    }
    EXPECT_EQ(ReadLastCheck(), Date());
    EXPECT_EQ(frmMain->mnuHelpCheckVersion->Tag(), 0);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].rfind("GET /versionqx.txt HTTP/1.0\r\n", 0), 0u)
        << server.Requests()[0];
  }
  // An automatic check that finds nothing new closes by itself.
  HttpTestServer server(1, [](int, const std::string&) { return HttpReply("3.0.088\r\n"); });
  Serve(server);
  frmMain->mnuHelpCheckVersion->SetTag(0);
  // This step never answers true, so before the time limit only the wizard itself can end the
  // loop.
  TWizardEnd end = RunWizard([](TfrmUpdate*) { return false; });
  EXPECT_FALSE(end.timedOut) << "the wizard closes by itself";
  EXPECT_EQ(end.memo, latest);
  EXPECT_TRUE(Boxes().empty());
}

// In 3.x.1 the 3 converts and the x raises the error; an empty body fails at its first part, with
// an empty text in the message.
TEST_F(UpdateTest, AFirstLineThatIsNoVersionShowsTheConversionErrorAndWritesNoDate) {
  const std::string before = LastCheck();
  for (const char* body : {"3.x.1\r\nnotes\r\n", ""}) {
    SCOPED_TRACE(body);
    watch_.Clear();
    HttpTestServer server(1, [&](int, const std::string&) { return HttpReply(body); });
    Serve(server);
    TWizardEnd end = RunWizard([&](TfrmUpdate* Wizard) {
      // Waits for the message box, because the caption stays at Cancel after a failed conversion
      // and Checked would not become true.
      if (watch_.Requests().empty()) return false;
      Wizard->Close();
      return true;
    });
    const auto boxes = watch_.RequestsOf(TScriptedUIService::ukMessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text,
              *body ? "'x' is not a valid integer value." : "'' is not a valid integer value.");
    EXPECT_EQ(end.caption, "Cancel");
    EXPECT_EQ(LastCheck(), before);
  }
}

TEST_F(UpdateTest, AnOfferedUpdateIsTallCentredAndShowsHighlightedNotes) {
  HttpTestServer server(
      1, [](int, const std::string&) { return HttpReply("3.1.0" + std::string(kNotes)); });
  Serve(server);
  std::string fixes, address;
  TWizardEnd end = RunWizard([&](TfrmUpdate* Wizard) {
    if (!Checked(Wizard)) return false;
    TLoomMemo* memo = Wizard->Memo;
    // Parses as far as the last paragraph, so that each one has its attributes when the loop reads
    // them.
    memo->ParseParagraphs(memo->ParagraphCount() - 1);
    for (int pi = 0; pi < memo->ParagraphCount(); ++pi) {
      ParagraphRec* par = memo->Paragraphs()->Par(pi);
      for (int i = 0; i < par->AttrCount(); ++i) {
        const AttrRec* a = par->Attr(i);
        if (!(a->Style & asHighlight)) continue;
        // A run has no length of its own: it reaches to the next attribute's position or, for the
        // last one, to the end of the paragraph.
        const int stop = i + 1 < par->AttrCount() ? par->Attr(i + 1)->Position : par->GetLength();
        const std::string run(par->Text + a->Position, static_cast<size_t>(stop - a->Position));
        if (run == " Fixes " && a->Foreground == static_cast<int32_t>(RGB(0xFF, 0x80, 0x40)))
          fixes = run;
        if (a->Context == 1024 && (a->Style & 0x04) && a->Foreground == clBlue) address = run;
      }
    }
    Wizard->Close();
    return true;
  });
  EXPECT_EQ(end.memo,
            " New Version : 3.1.0\n New Features \n- Groups can be coloured.\n Fixes \n- Details "
            "on http://www.keyloom.example.com/notes.html\n");
  EXPECT_EQ(end.height, 321);
  // The wizard's middle lies on the main window's, with integer halves: the top is 80 + 231 - 160,
  // which is 151.
  EXPECT_EQ(end.left, 100 + 672 / 2 - end.width / 2);
  EXPECT_EQ(end.top, 80 + 462 / 2 - 321 / 2);
  EXPECT_EQ(end.buttonLeft, 113);
  EXPECT_EQ(end.buttonWidth, 121);
  EXPECT_EQ(end.caption, "Download and Install");
  EXPECT_EQ(fixes, " Fixes ") << "in the keyword colour";
  EXPECT_EQ(address, "http://www.keyloom.example.com/notes.html") << "underlined";
}

namespace {

// A server whose reply waits until the test lets it go, for a Cancel while
// the client waits (a minute at most: only a failing test gets there).
struct TSlowReply {
  // Set by the test while the server's handler waits on another thread, hence atomic.
  std::atomic<bool> release{false};
  std::string Wait(const std::string& Reply) {
    for (int i = 0; i < 6000 && !release; ++i) Sleep(10);
    return Reply;
  }
};

}  // namespace

TEST_F(UpdateTest, ARefusedConnectA404AndCancelLeaveOnlyCouldNotConnect) {
  const std::string before = LastCheck();
  const auto untilFailed = [](TfrmUpdate* Wizard) {
    if (MemoText(Wizard->Memo) != "Could not connect!\n") return false;
    Wizard->Close();
    return true;
  };
  {
    SCOPED_TRACE("refused");
    UpdateServer() = "127.0.0.1:" + UnusedPort();
    EXPECT_EQ(RunWizard(untilFailed).memo, "Could not connect!\n");
  }
  {
    SCOPED_TRACE("404");
    HttpTestServer server(
        1, [](int, const std::string&) { return HttpReply("missing", "404 Not Found"); });
    Serve(server);
    EXPECT_EQ(RunWizard(untilFailed).memo, "Could not connect!\n");
  }
  {
    SCOPED_TRACE("Cancel during a slow reply");
    // Declared before the server, whose handler uses it, so it is destroyed after the server.
    TSlowReply slow;
    HttpTestServer server(1,
                          [&](int, const std::string&) { return slow.Wait(HttpReply("3.1.0")); });
    Serve(server);
    TWizardEnd end = RunWizard([&](TfrmUpdate* Wizard) {
      // Cancel is clicked once the request has arrived, so it meets a client already waiting for
      // its reply.
      if (server.Requests().empty()) return false;
      Wizard->cmdOK->Click();
      return true;
    });
    // Without this the handler would hold its reply for up to a minute.
    slow.release = true;
    EXPECT_EQ(end.memo, "Could not connect!\n");
    EXPECT_EQ(end.caption, "Cancel");
  }
  EXPECT_EQ(LastCheck(), before);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(frmMain->mnuHelpCheckVersion->Tag(), 0);
}

TEST_F(UpdateTest, TheProgressMaximumFollowsAContentLengthThatIsANumber) {
  std::string body = "3.0.088\r\n";
  // Pads the 9 characters of the version line with 1491 more, so the body and its Content-Length
  // are 1500.
  body += std::string(1500 - body.size(), 'n');
  {
    HttpTestServer server(1, [&](int, const std::string&) { return HttpReply(body); });
    Serve(server);
    TWizardEnd end = RunWizard(CloseWhenChecked);
    EXPECT_EQ(end.caption, "OK");
    EXPECT_EQ(end.progressMax, 1500);
  }

  TfrmUpdate* wizard = Create<TfrmUpdate>(nullptr);
  // This wizard is not shown and its header handler is called by hand, so its timer is kept from
  // acting in between.
  wizard->Timer1->SetEnabled(false);
  TLineClient* client = Create<TLineClient>(wizard);
  wizard->HttpUpdate = client;
  wizard->PB->SetMax(777);
  client->SetLine("Content-Length: abc");
  EXPECT_NO_THROW(wizard->HttpUpdateHeaderData(client));
  EXPECT_EQ(wizard->PB->Max(), 777);
  client->SetLine("Content-Type: text/plain");
  wizard->HttpUpdateHeaderData(client);
  EXPECT_EQ(wizard->PB->Max(), 777);
  client->SetLine("Content-Length: 1500");
  wizard->HttpUpdateHeaderData(client);
  EXPECT_EQ(wizard->PB->Max(), 1500);
  wizard->Free();

  const std::string before = LastCheck();
  // The body offers a newer version, yet the unreadable length makes the whole check count as a
  // failed connection: no offer, no error box and no date.
  HttpTestServer server(1, [](int, const std::string&) {
    return std::string("HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\n3.1.0\r\n");
  });
  Serve(server);
  TWizardEnd end = RunWizard([](TfrmUpdate* Wizard) {
    if (MemoText(Wizard->Memo) != "Could not connect!\n") return false;
    Wizard->Close();
    return true;
  });
  EXPECT_EQ(end.memo, "Could not connect!\n");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(LastCheck(), before);
}

TEST_F(UpdateTest, AWholeTrustedInstallerClosesTheWindowForRealThenStarts) {
  const std::string bytes = InstallerBytes();
  for (bool minOnClose : {false, true}) {
    SCOPED_TRACE(minOnClose ? "minonclose" : "closing ends");
    OpenDatabase(*DM, kFixturePassword);
    ASSERT_TRUE(DM->DB->Connected());
    WriteMinOnClose(minOnClose);
    // With minonclose the flag starts as false, so the update has to turn it on itself for the
    // window to close for real and take the database with it.
    AppState.CloseForReal = !minOnClose;
    watch_.launches.clear();
    HttpTestServer server(2, [&](int Index, const std::string&) {
      return HttpReply(Index == 0 ? "3.1.0" + std::string(kNotes) : bytes);
    });
    Serve(server);
    RunWizard(DownloadWhenOffered);
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].rfind("GET /download/qxsetup.exe HTTP/1.0\r\n", 0), 0u);
    EXPECT_EQ(ReadFileText(InstallerPath()), bytes);
    EXPECT_FALSE(DM->DB->Connected());
    EXPECT_TRUE(AppState.CloseForReal);
    ASSERT_EQ(watch_.launches.size(), 1u);
    const auto& launch = watch_.launches[0];
    EXPECT_EQ(launch.file, InstallerPath());
    EXPECT_EQ(launch.verb, "");
    EXPECT_EQ(launch.parameters, "");
    EXPECT_EQ(launch.directory, "");
    EXPECT_EQ(launch.show, SW_SHOWNORMAL);
    EXPECT_TRUE(launch.noWindow);
    EXPECT_FALSE(launch.databaseOpen) << "started after the database closed";
    EXPECT_FALSE(launch.databasePlain) << "started after the file was encrypted";
    EXPECT_FALSE(IsPlainDatabaseFile(databasePath_.c_str()));
  }
}

TEST_F(UpdateTest, AnInstallerNotWholeOrCancelledIsDeletedAndNothingCloses) {
  const std::string bytes = InstallerBytes();
  OpenDatabase(*DM, kFixturePassword);
  ASSERT_TRUE(DM->DB->Connected());
  // Set so that closing the main window would close the database too; a database still connected
  // then shows that no close took place.
  AppState.CloseForReal = true;
  // Each reply but the last fails by itself, in its own way. The first announces 20000 bytes and
  // sends 5000; the 203 reply carries all the bytes and is still turned down for its status.
  struct Case {
    const char* name;
    std::string reply;
    bool cancel;
  } cases[] = {
      {"cut short",
       "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n" +
           bytes.substr(0, 5000),
       false},
      {"404", HttpReply("gone", "404 Not Found"), false},
      {"length no number", "HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\n" + bytes, false},
      {"not 200", HttpReply(bytes, "203 Non-Authoritative Information"), false},
      {"Cancel", HttpReply(bytes), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    watch_.Clear();
    // An earlier download must not be mistaken for this one's.
    ForceDirectories(ExtractFilePath(InstallerPath()));
    { TFileStream old(InstallerPath(), fmCreate); }
    TSlowReply slow;
    HttpTestServer server(2, [&](int Index, const std::string&) {
      if (Index == 0) return HttpReply("3.1.0" + std::string(kNotes));
      return c.cancel ? slow.Wait(c.reply) : c.reply;
    });
    Serve(server);
    // A second script is needed, because RunWizard's own step is still inside the click that
    // downloads. Two requests mean the installer has been asked for, so this click lands on Cancel
    // during the download and not on the offer.
    TModalScript cancel([&] {
      if (!c.cancel || !wizard_ || server.Requests().size() < 2) return false;
      wizard_->cmdOK->Click();
      return true;
    });
    TWizardEnd end = RunWizard(DownloadWhenOffered);
    slow.release = true;
    EXPECT_EQ(end.memo, "Could not connect!\n");
    EXPECT_EQ(end.caption, "Cancel");
    EXPECT_TRUE(DM->DB->Connected()) << "nothing closed";
    EXPECT_TRUE(watch_.launches.empty()) << "nothing started";
    EXPECT_FALSE(FileExists(InstallerPath())) << "no partial file";
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(UpdateTest, AnInstallerTheSignatureCheckRefusesIsKeptAndNotStarted) {
  const std::string bytes = InstallerBytes();
  OpenDatabase(*DM, kFixturePassword);
  AppState.CloseForReal = true;
  std::vector<std::string> checked;
  // The trust check takes a lambda without captures, so a static pointer gives it the way to this
  // run's list.
  static std::vector<std::string>* checkedFiles = nullptr;
  checkedFiles = &checked;
  InstallerTrustFunction() = [](const AnsiString& File) {
    checkedFiles->push_back(File);
    return false;
  };
  HttpTestServer server(2, [&](int Index, const std::string&) {
    return HttpReply(Index == 0 ? "3.1.0" + std::string(kNotes) : bytes);
  });
  Serve(server);
  bool dbOpenAtBox = false;
  TWizardEnd end = RunWizard([&](TfrmUpdate* Wizard) {
    const bool done = DownloadWhenOffered(Wizard);
    dbOpenAtBox = DM->DB->Connected();
    return done;
  });
  EXPECT_EQ(checked, std::vector<std::string>{InstallerPath()});
  EXPECT_TRUE(dbOpenAtBox);
  EXPECT_TRUE(DM->DB->Connected()) << "nothing closed";
  EXPECT_TRUE(watch_.launches.empty());
  EXPECT_EQ(ReadFileText(InstallerPath()), bytes) << "kept for the user to check";
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], UntrustedInstallerMessage(InstallerPath()));
  EXPECT_NE(boxes[0].find(InstallerPath()), std::string::npos);
  EXPECT_EQ(end.caption, "OK");
  // The list ends with this test, so the static pointer must not keep its address.
  checkedFiles = nullptr;
}

TEST_F(UpdateTest, ThePlatformsCheckRefusesAnUnsignedProgram) {
  const std::string path = folder_ / "unsigned.exe";
  {
    TFileStream file(path, fmCreate);
    const std::string bytes = InstallerBytes();
    file.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  }
  // Calls the platform's check directly, not the replacement that SetUp put in. A missing file is
  // refused as well.
  EXPECT_FALSE(InstallerSignatureTrusted(path));
  EXPECT_FALSE(InstallerSignatureTrusted(folder_ / "missing.exe"));
}

TEST_F(UpdateTest, HelpCheckForUpdatesOpensTheWizardThatStaysOnOK) {
  EXPECT_TRUE(frmMain->mnuHelpCheckVersion->Enabled());
  HttpTestServer server(1, [](int, const std::string&) { return HttpReply("3.0.088\r\n"); });
  Serve(server);
  // Starts at the automatic value, so the 1 read while the wizard is open must come from the
  // click.
  frmMain->mnuHelpCheckVersion->SetTag(0);
  intptr_t tagWhileOpen = -1;
  std::string caption;
  TModalScript script([&] {
    // The menu row makes the wizard itself, so the script has no pointer to it and looks among the
    // screen's forms.
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* wizard = dynamic_cast<TfrmUpdate*>(Screen->CustomForms(i))) {
        if (!Checked(wizard)) return false;
        tagWhileOpen = frmMain->mnuHelpCheckVersion->Tag();
        caption = wizard->cmdOK->Caption();
        uint16_t key = VK_ESCAPE;
        wizard->FormKeyDown(wizard, key, TShiftState());
        return true;
      }
    return false;
  });
  frmMain->mnuHelpCheckVersion->Click();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(tagWhileOpen, 1);
  EXPECT_EQ(caption, "OK");
  EXPECT_EQ(frmMain->mnuHelpCheckVersion->Tag(), 0);
}

TEST_F(UpdateTest, ACheckDueAfterLogInOpensTheWizardAsAnAutomaticCheck) {
  OpenDatabase(*DM, kFixturePassword);
  const std::string ini = StoreState.IniFileName;
  WritePrivateProfileStringA("Options", "lastnode", "0", ini.c_str());
  WritePrivateProfileStringA("ExpireOptions", "showwarning", "0", ini.c_str());
  WriteCheckUpdate(true);
  WriteUpdateInterval(30);
  // Exactly as many days ago as the interval, which already counts as due.
  WriteLastCheck(Date() - 30);
  HttpTestServer server(1, [](int, const std::string&) { return HttpReply("3.0.088\r\n"); });
  Serve(server);
  frmMain->mnuHelpCheckVersion->SetTag(0);
  // Never answers true; it is here for its time limit, which would show a wizard that stays open.
  TModalScript limit([] { return false; });
  frmMain->TimerSetFocus->SetTag(kSetFocusPostLogIn);
  // The timer's handler is called directly, with the tag that selects the step after a log-in.
  frmMain->TimerSetFocusTimer(frmMain->TimerSetFocus);
  EXPECT_FALSE(limit.TimedOut()) << "the automatic check closed by itself";
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(ReadLastCheck(), Date());
  EXPECT_EQ(frmMain->mnuHelpCheckVersion->Tag(), 0);
  Application->ProcessMessages();
}
