// Line mode against a server on 127.0.0.1 that sends its bytes in separate
// pieces (each once the client has taken the one before), and the
// synchronous wait.
#include "LineKSocket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KSocket.h"
#include "SocketFixture.h"

namespace {

// Makes CR, LF and backspace visible, so log entries can be compared as plain text and a failed
// check prints readably. The line "two\r\n" becomes two\\r\\n as the case table spells it; other
// bytes pass through unchanged.
std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\b')
      out += "\\b";
    else
      out += static_cast<char>(c);
  }
  return out;
}

enum TReader { readLines, ignoreLines, switchOffAfterFirst };

// Logs every line it is offered, every limit event and the close.
class TLineReader : public TObject {
  KL_CLASS(TLineReader, TObject)
 public:
  // The three events keep a pointer to this reader, so it has to stay alive for as long as the
  // socket can raise them.
  void Attach(TKSocket* S) {
    S->OnDataAvailable = TDataAvailable(this, &TLineReader::DataAvailable);
    S->OnLineLimitExceeded = TLineLimitEvent(this, &TLineReader::LimitExceeded);
    S->OnSessionClosed = TSessionClosed(this, &TLineReader::SessionClosed);
  }
  void DataAvailable(TObject* Sender, WORD) {
    auto* s = static_cast<TKSocket*>(Sender);
    // Returns without calling ReceiveText, so the offered bytes are left untaken and the log shows
    // only the close.
    if (reader == ignoreLines) return;
    // Read before ReceiveText, since taking the text changes the count. In line mode it must equal
    // the length of the one line offered, not all the bytes held.
    const int waiting = s->RcvdCount();
    AnsiString text = s->ReceiveText();
    if (text.empty()) return;
    if (s->LineMode()) {
      EXPECT_EQ(static_cast<int>(text.size()), waiting);
    }
    log.push_back("line " + Printable(text));
    // Switched off while an arrival is still being handed out: for "one\r\nrest\r\nmore" the
    // remaining "rest\r\nmore" then comes as one piece, line end included.
    if (reader == switchOffAfterFirst) s->SetLineMode(false);
  }
  void LimitExceeded(TObject*, int Length, bool& ClearData) {
    log.push_back("limit " + std::to_string(Length));
    // The answer goes back through the reference. True drops the held bytes, false keeps them so
    // that the line can still be completed.
    ClearData = clear;
  }
  void SessionClosed(TObject*, WORD) {
    // Logged in sequence with the lines, so the expected logs also check that an unfinished last
    // line is offered before the close.
    log.push_back("closed");
    closed = true;
  }

  TReader reader = readLines;
  bool clear = true;
  bool closed = false;
  std::vector<std::string> log;
};

struct TLineCase {
  const char* name;
  std::string lineEnd;
  int limit;
  bool clear;
  bool edit, echo;
  TReader reader;
  std::vector<std::string> chunks;  // sent apart, so each is one read
  std::vector<std::string> log;
  // What the server should get back. Its size is also the number of bytes the server reads, so it
  // is zero in the cases without echo.
  std::string echoed;
};

// The limit cases use 10. Eleven held bytes raise "limit 11"; exactly ten do not, and the line end
// arriving next completes a line of 12 bytes. After a clear, a following "x\r\n" is offered as a
// line, but an unfinished "abc" is dropped at the close, unlike the "cde" that follows a complete
// line.
const std::vector<TLineCase>& LineCases() {
  // In the edited case the first backspace finds nothing to erase and echoes nothing. After "ab"
  // the tab fills up to column 8 with six spaces, then "c" is added. Two backspaces remove "c" and
  // one space, leaving five before "d". Each erasure echoes as backspace, space, backspace. With
  // "abc" the tab adds five spaces.
  static const std::vector<TLineCase> cases = {
      {"two lines in one read",
       "\r\n",
       0,
       true,
       false,
       false,
       readLines,
       {"one\r\ntwo\r\n"},
       {"line one\\r\\n", "line two\\r\\n", "closed"},
       ""},
      {"line end split across reads",
       "\r\n",
       0,
       true,
       false,
       false,
       readLines,
       {"abc\r", "\ndef\r\n"},
       {"line abc\\r\\n", "line def\\r\\n", "closed"},
       ""},
      {"last line on close",
       "\r\n",
       0,
       true,
       false,
       false,
       readLines,
       {"ab\r\ncde"},
       {"line ab\\r\\n", "line cde", "closed"},
       ""},
      {"own line end",
       "|",
       0,
       true,
       false,
       false,
       readLines,
       {"a|b|c"},
       {"line a|", "line b|", "line c", "closed"},
       ""},
      {"limit exceeded and cleared",
       "\r\n",
       10,
       true,
       false,
       false,
       readLines,
       {"12345678901", "x\r\n"},
       {"limit 11", "line x\\r\\n", "closed"},
       ""},
      {"limit exceeded and kept",
       "\r\n",
       10,
       false,
       false,
       false,
       readLines,
       {"12345678901", "x\r\n"},
       {"limit 11", "line 12345678901x\\r\\n", "closed"},
       ""},
      {"the rest of a cleared line is not offered at the close",
       "\r\n",
       10,
       true,
       false,
       false,
       readLines,
       {"12345678901", "abc"},
       {"limit 11", "closed"},
       ""},
      {"limit of exactly the held bytes",
       "\r\n",
       10,
       true,
       false,
       false,
       readLines,
       {"1234567890", "\r\n"},
       {"line 1234567890\\r\\n", "closed"},
       ""},
      {"edited and echoed",
       "\r\n",
       0,
       true,
       true,
       true,
       readLines,
       {"\bab\tc\b\bd\r\n"},
       {"line ab     d\\r\\n", "closed"},
       "ab      c\b \b\b \bd\r\n"},
      {"tab at position 3",
       "\r\n",
       0,
       true,
       true,
       false,
       readLines,
       {"abc\tx\r\n"},
       {"line abc     x\\r\\n", "closed"},
       ""},
      {"backspace erases bytes of an earlier read",
       "\r\n",
       0,
       true,
       true,
       false,
       readLines,
       {"abc", "\b\bX\r\n"},
       {"line aX\\r\\n", "closed"},
       ""},
      {"echo without editing",
       "\r\n",
       0,
       true,
       false,
       true,
       readLines,
       {"h\bi\r\n"},
       {"line h\\bi\\r\\n", "closed"},
       "h\bi\r\n"},
      {"line mode switched off by the handler",
       "\r\n",
       0,
       true,
       false,
       false,
       switchOffAfterFirst,
       {"one\r\nrest\r\nmore"},
       {"line one\\r\\n", "line rest\\r\\nmore", "closed"},
       ""},
      {"a handler that reads nothing",
       "\r\n",
       0,
       true,
       false,
       false,
       ignoreLines,
       {"one\r\ntwo\r\nthree"},
       {"closed"},
       ""},
  };
  return cases;
}

}  // namespace

TEST_F(SocketTest, LineModeOffersCompleteLines) {
  for (const TLineCase& c : LineCases()) {
    SCOPED_TRACE(c.name);
    std::string echoed;
    // Created before the server, whose function uses this pointer to wait until a piece was taken.
    TTakingSocket* client = Create<TTakingSocket>(nullptr);
    LoopbackServer server([&](SOCKET s) {
      for (const std::string& chunk : c.chunks) {
        LoopbackServer::SendAll(s, chunk);
        AwaitTaken(client);  // the next piece once this one was taken
      }
      echoed = LoopbackServer::ReadBytes(s, c.echoed.size());
    });
    TLineReader reader;
    reader.reader = c.reader;
    reader.clear = c.clear;
    reader.Attach(client);
    // All settings are made before Connect, so the first bytes already arrive under them.
    client->SetLineMode(true);
    client->SetLineEnd(c.lineEnd);
    client->SetLineLimit(c.limit);
    client->SetLineEdit(c.edit);
    client->SetLineEcho(c.echo);
    client->SetAddr("127.0.0.1");
    client->SetPort(server.Port());
    client->Connect();
    // Waits for the server too, because its function fills in echoed and refers to locals of this
    // loop body.
    ASSERT_TRUE(PumpUntil([&] { return reader.closed && server.Done(); }));
    // Gives late events, such as a second close, a chance to show up in the log before it is
    // compared.
    Pump(20);
    EXPECT_TRUE(LogMatches(reader.log, c.log));
    EXPECT_EQ(Printable(echoed), Printable(c.echoed));
    // Nothing may stay held after the close, even when the handler never took a line.
    EXPECT_EQ(client->LineHeldCount(), 0);
    client->Free();
  }
}

TEST_F(SocketTest, LineModeSettingsHaveTheirDefaults) {
  TKSocket* s = Create<TKSocket>(nullptr);
  EXPECT_FALSE(s->LineMode());
  EXPECT_EQ(s->LineEnd(), "\r\n");
  EXPECT_EQ(s->LineLimit(), 65536);
  EXPECT_FALSE(s->LineEcho());
  EXPECT_FALSE(s->LineEdit());
  EXPECT_EQ(s->WaitTimeout(), 0u);
  s->Free();
}

namespace {

class TFlagSetter : public TObject {
  KL_CLASS(TFlagSetter, TObject)
 public:
  void Start() {
    started = true;
    socket->Connect();
  }
  // Sets the flag on failure as well, so the wait ends either way and the stored error tells the
  // outcomes apart.
  void Connected(TObject*, WORD Error) {
    error = Error;
    flag = true;
  }
  TKSocket* socket = nullptr;
  bool started = false;
  // Starts out true on purpose: RunAndWait has to clear it before running the procedure, or the
  // wait would end before the connection is made.
  bool flag = true;
  // Not a result Connected can store, so a later 0 proves the event came.
  int error = -1;
};

}  // namespace

TEST_F(SocketTest, RunAndWaitRunsTheProcedureAndHandlesMessagesUntilTheFlagIsSet) {
  // Keeps the connection open until the client closes, so the state is still wsConnected when it
  // is checked.
  LoopbackServer server([](SOCKET s) { LoopbackServer::AwaitPeerClose(s); });
  TFlagSetter setter;
  TKSocket* client = Create<TKSocket>(nullptr);
  setter.socket = client;
  client->OnSessionConnected = TSessionConnected(&setter, &TFlagSetter::Connected);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->SetWaitTimeout(5000);
  EXPECT_EQ(client->RunAndWait(setter.flag, TSyncProc(&setter, &TFlagSetter::Start)), 0);
  EXPECT_TRUE(setter.started);
  EXPECT_EQ(setter.error, 0);
  EXPECT_EQ(client->State(), wsConnected);
  client->Close();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  client->Free();
}

TEST_F(SocketTest, WaitForFlagStopsAtItsTimeAndAtAQuitOfItsOwnLoop) {
  TKSocket* s = Create<TKSocket>(nullptr);
  bool flag = false;
  s->SetWaitTimeout(100);
  // The check below allows 90 ms for a wait of 100, because GetTickCount advances in coarse steps
  // and can show slightly less than the time passed.
  DWORD start = GetTickCount();
  EXPECT_EQ(s->WaitForFlag(flag), kWaitStopped);
  // It waited its time; that it stopped at all shows it keeps to it.
  EXPECT_GE(GetTickCount() - start, 90u);

  // A flag that is already set gives 0, not kWaitStopped.
  flag = true;
  EXPECT_EQ(s->WaitForFlag(flag), 0);

  flag = false;
  // Removes the 100 ms limit, so that the stop below comes from the quit message and not from the
  // time.
  s->SetWaitTimeout(0);
  s->SetMultiThreaded(true);
  // Posted before the wait, which occupies this thread; the message sits in the thread's queue
  // until the wait's own loop takes it.
  PostQuitMessage(0);
  EXPECT_EQ(s->WaitForFlag(flag), kWaitStopped);
  EXPECT_TRUE(s->Terminated());
  s->Free();
}

namespace {

// Takes numbered lines and checks they come in order.
class TNumberedLines : public TObject {
  KL_CLASS(TNumberedLines, TObject)
 public:
  void DataAvailable(TObject* Sender, WORD) {
    AnsiString line = static_cast<TKSocket*>(Sender)->ReceiveText();
    if (line.empty()) return;
    char want[32];
    std::snprintf(want, sizeof want, "%011d\r\n", count);
    // Counts mismatches instead of failing on each, which could mean 400,000 messages. One damaged
    // line adds one, while a lost line makes the later ones wrong too.
    if (line != want) ++wrong;
    ++count;
  }
  void SessionClosed(TObject*, WORD) { closed = true; }

  int count = 0;
  int wrong = 0;
  bool closed = false;
};

}  // namespace

TEST_F(SocketTest, TakingLinesMovesEachHeldByteAboutOnce) {
  // Lines of 13 bytes sent in one piece: each arrival holds thousands of them.
  const int lines = 400000;
  std::string data;
  // 400,000 lines of 11 digits plus CR and LF make 5,200,000 bytes, which is also the upper bound
  // for the bytes moved.
  data.reserve(static_cast<std::size_t>(lines) * 13);
  char line[32];
  for (int i = 0; i < lines; ++i) {
    std::snprintf(line, sizeof line, "%011d\r\n", i);
    data += line;
  }
  // The server's function refers to data, which is declared earlier and therefore outlives the
  // server.
  LoopbackServer server([&](SOCKET s) { LoopbackServer::SendAll(s, data); });
  TNumberedLines reader;
  TKSocket* client = Create<TKSocket>(nullptr);
  client->OnDataAvailable = TDataAvailable(&reader, &TNumberedLines::DataAvailable);
  client->OnSessionClosed = TSessionClosed(&reader, &TNumberedLines::SessionClosed);
  client->SetLineMode(true);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return reader.closed; }));
  EXPECT_EQ(reader.count, lines);
  EXPECT_EQ(reader.wrong, 0);
  // The rest of an arrival is moved to the front once, when the next bytes
  // come; moving the held bytes for each line taken would move them
  // thousands of times (it took 8 s and 75 s for 400,000 and 800,000 lines).
  EXPECT_LE(client->LineBytesMoved(), static_cast<int64_t>(data.size()));
  client->Free();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
}
