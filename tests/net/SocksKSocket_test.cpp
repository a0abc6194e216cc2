// The SOCKS client against a fake proxy on 127.0.0.1 that checks every byte
// it gets and answers with scripted replies.
#include "SocksKSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KSocket.h"
#include "SocketFixture.h"

namespace {

// Plays the SOCKS client against scripted proxies on the loopback and compares the bytes it sends
// and the events it reports with a table. The proxy thread reads and answers step by step while
// the test thread pumps the messages that drive the client; requests and events are compared once
// both ends have finished. Further tests reuse a client after a proxied connection, and provoke
// refusals of bad settings, overlong requests and changes while connected.
std::string Bytes(std::initializer_list<int> Values) {
  std::string s;
  // Appending char by char keeps zero bytes, at which a C string would end: Bytes({5, 1, 0}) has
  // size 3.
  for (int v : Values) s += static_cast<char>(v);
  return s;
}

// One step of the proxy: read as many bytes as Expect holds (none: just
// wait a little), then answer.
struct TProxyStep {
  // The proxy uses the size alone, to know how much to read; the content is compared later on the
  // test thread.
  std::string expect;
  // Empty after a filled expect sends nothing; empty together with an empty expect ends the
  // script, which closes the connection.
  std::string reply;
};

struct TSocksCase {
  const char* name;
  const char* level;
  TSocksAuthentication auth;
  std::string addr;
  std::vector<TProxyStep> steps;
  std::vector<std::string> events;  // without state changes and send notices
};

// The 200 must agree with the length byte in the reply that names this host; that reply is 5 + 200
// + 2 = 207 bytes long.
const std::string kLong(200, 'n');
// The 9 is the length of "localhost", and 0x1F, 0x90 is port 8080 with the high byte first (31 *
// 256 + 144). It has to change along with the address or port the tests set.
const std::string kV5Request = Bytes({5, 1, 0, 3, 9}) + "localhost" + Bytes({0x1F, 0x90});
const std::string kV5Granted = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90});
const std::string kV4Granted = Bytes({0, 90, 0, 0, 0, 0, 0, 0});

// Rows that succeed put "hello" right behind the last reply in the same send, so the client must
// end the reply at its exact length and pass the remaining five bytes on as data. Where a reply is
// refused, one error code must show in the SOCKS error, the connected and the closed event.
const std::vector<TSocksCase>& SocksCases() {
  static const std::vector<TSocksCase> cases = {
      {"v5 without authentication",
       "5",
       socksNoAuthentication,
       "localhost",
       {{Bytes({5, 1, 0}), Bytes({5, 0})}, {kV5Request, kV5Granted + "hello"}},
       {"socks connected 0", "connected 0", "data hello", "closed 0"}},
      // The user-code reply comes in two segments; the connect reply names a
      // long host, which a 128-byte reply buffer never completed.
      {"v5 with user code",
       "5",
       socksAuthenticateUsercode,
       "localhost",
       {{Bytes({5, 1, 2}), Bytes({5, 2})},
        {Bytes({1, 4}) + "user" + Bytes({6}) + "secret", Bytes({1})},
        {"", Bytes({0})},
        {kV5Request, Bytes({5, 0, 0, 3, 200}) + kLong + Bytes({0x1F, 0x90}) + "hello"}},
       {"socks connected 0", "auth started", "auth succeeded", "connected 0", "data hello",
        "closed 0"}},
      {"v5 user code offered but not required",
       "5",
       socksAuthenticateUsercode,
       "localhost",
       {{Bytes({5, 1, 2}), Bytes({5, 0})}, {kV5Request, kV5Granted + "hello"}},
       {"socks connected 0", "auth not required", "connected 0", "data hello", "closed 0"}},
      {"v4",
       "4",
       socksNoAuthentication,
       "127.0.0.1",
       {{Bytes({4, 1, 0x1F, 0x90, 127, 0, 0, 1}) + "user" + Bytes({0}), kV4Granted + "hello"}},
       {"socks connected 0", "connected 0", "data hello", "closed 0"}},
      {"v4A",
       "4a",
       socksNoAuthentication,
       "localhost",
       {{Bytes({4, 1, 0x1F, 0x90, 0, 0, 0, 1}) + "user" + Bytes({0}) + "localhost" + Bytes({0}),
         kV4Granted + "hello"}},
       {"socks connected 0", "connected 0", "data hello", "closed 0"}},
      {"v5 connection refused",
       "5",
       socksNoAuthentication,
       "localhost",
       {{Bytes({5, 1, 0}), Bytes({5, 0})}, {kV5Request, Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})}},
       {"socks connected 0", "socks error 20008 connection refused", "connected 20008",
        "closed 20008"}},
      {"v5 method not acceptable",
       "5",
       socksNoAuthentication,
       "localhost",
       {{Bytes({5, 1, 0}), Bytes({5, 0xFF})}},
       {"socks connected 0", "socks error 20003 authentification method not acceptable",
        "connected 20003", "closed 20003"}},
      {"v5 wrong version",
       "5",
       socksNoAuthentication,
       "localhost",
       {{Bytes({5, 1, 0}), Bytes({4, 0})}},
       {"socks connected 0", "socks error 20002 socks version error", "connected 20002",
        "closed 20002"}},
      {"v5 user code refused",
       "5",
       socksAuthenticateUsercode,
       "localhost",
       {{Bytes({5, 1, 2}), Bytes({5, 2})},
        {Bytes({1, 4}) + "user" + Bytes({6}) + "secret", Bytes({1, 1})}},
       {"socks connected 0", "auth started", "socks error 20015 socks authentication failed",
        "connected 20015", "closed 20015"}},
      {"v5 address type not supported",
       "5",
       socksNoAuthentication,
       "localhost",
       {{Bytes({5, 1, 0}), Bytes({5, 0})}, {kV5Request, Bytes({5, 0, 0, 4, 0, 0})}},
       {"socks connected 0", "socks error 20011 address type not supported", "connected 20011",
        "closed 20011"}},
      {"proxy closes during the user-code exchange",
       "5",
       socksAuthenticateUsercode,
       "localhost",
       {{Bytes({5, 1, 2}), Bytes({5, 2})},
        {Bytes({1, 4}) + "user" + Bytes({6}) + "secret", ""},
        {"", ""}},
       {"socks connected 0", "auth started", "auth failed", "closed 0"}},
      {"v4 rejected",
       "4",
       socksNoAuthentication,
       "127.0.0.1",
       {{Bytes({4, 1, 0x1F, 0x90, 127, 0, 0, 1}) + "user" + Bytes({0}),
         Bytes({0, 91, 0, 0, 0, 0, 0, 0})}},
       {"socks connected 0", "socks error 20016 request rejected or failed", "connected 20016",
        "closed 20016"}},
      {"v4 unassigned reply",
       "4",
       socksNoAuthentication,
       "127.0.0.1",
       {{Bytes({4, 1, 0x1F, 0x90, 127, 0, 0, 1}) + "user" + Bytes({0}),
         Bytes({0, 95, 0, 0, 0, 0, 0, 0})}},
       {"socks connected 0", "socks error 20012 unassigned error #95", "connected 20012",
        "closed 20012"}},
  };
  return cases;
}

std::string HexPrintable(const std::string& s) {
  std::string out;
  // Unsigned, so that 0xFF prints as FF; a negative char would be widened with its sign and print
  // as FFFFFFFF.
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Searching backwards from position 0 can match at the start alone, so this is a prefix test:
// "state connecting>connected" goes, "connected 0" stays.
std::vector<std::string> WithoutNotices(const std::vector<std::string>& Log) {
  std::vector<std::string> kept;
  for (const std::string& e : Log)
    if (e.rfind("state ", 0) != 0 && e.rfind("sent ", 0) != 0) kept.push_back(e);
  return kept;
}

}  // namespace

TEST_F(SocketTest, SocksExchangesCarryTheExactBytesAndReportEachOutcome) {
  for (const TSocksCase& c : SocksCases()) {
    SCOPED_TRACE(c.name);
    // The proxy thread fills this, and the test reads it after Done(), an atomic flag set once the
    // script has ended, so it needs no lock. It is declared before the proxy so that it outlives
    // the thread, which the proxy's destructor joins.
    std::vector<std::string> got;
    TTakingSocket* client = Create<TTakingSocket>(nullptr);
    LoopbackServer proxy([&](SOCKET s) {
      for (const TProxyStep& step : c.steps) {
        if (step.expect.empty() && step.reply.empty()) return;  // the proxy hangs up
        // In the first user-code row the byte 1 goes out with the step before and the 0 follows
        // here, so the client has to keep half a reply from one notification to the next.
        if (step.expect.empty())
          AwaitTaken(client);  // a reply in pieces: the first was taken alone
        else
          got.push_back(LoopbackServer::ReadBytes(s, step.expect.size()));
        LoopbackServer::SendAll(s, step.reply);
      }
      LoopbackServer::AwaitPeerClose(s);
    });
    // One recorder for each row, because the fixture's own would carry entries over from the rows
    // before.
    TSocketRecorder rec;
    rec.Attach(client);
    rec.AttachSocks(client);
    client->SetSocksServer("127.0.0.1");
    client->SetSocksPort(proxy.Port());
    client->SetSocksLevel(c.level);
    client->SetSocksAuthentication(c.auth);
    client->SetSocksUsercode("user");
    client->SetSocksPassword("secret");
    client->SetAddr(c.addr);
    client->SetPort("8080");
    client->Connect();
    // The expected events decide who closes: with "data hello" the test closes the client,
    // otherwise the client or the proxy ends the connection. A new row that succeeds needs that
    // entry, or both ends stay open until a time limit.
    const bool succeeds =
        std::find(c.events.begin(), c.events.end(), "data hello") != c.events.end();
    if (succeeds) {
      ASSERT_TRUE(PumpUntil([&] { return rec.Has("data hello"); }));
      client->Close();
    }
    ASSERT_TRUE(PumpUntil([&] { return client->State() == wsClosed && proxy.Done(); }));
    // Steps that expect nothing stored nothing, so this index runs apart from the step number: in
    // the first user-code row the fourth step is compared with got[2].
    std::size_t i = 0;
    for (const TProxyStep& step : c.steps) {
      if (step.expect.empty()) continue;
      ASSERT_LT(i, got.size());
      EXPECT_EQ(HexPrintable(got[i]), HexPrintable(step.expect));
      ++i;
    }
    EXPECT_TRUE(LogMatches(WithoutNotices(rec.log), c.events));
    // Every close sends the next connection straight to its peer.
    EXPECT_EQ(client->SocksServer(), "");
    EXPECT_EQ(client->SocksPort(), "");
    EXPECT_EQ(client->SocksLevel(), "5");
    EXPECT_EQ(client->SocksState(), 0);
    client->Free();
  }
}

// One client connects twice, and the second time no proxy is set. Were the old one still in use,
// "direct" would not arrive and the wait would time out.
TEST_F(SocketTest, AfterAProxiedConnectionTheNextGoesStraightToItsPeer) {
  LoopbackServer proxy([](SOCKET s) {
    LoopbackServer::ReadBytes(s, 3);
    LoopbackServer::SendAll(s, Bytes({5, 0}));
    // Sixteen bytes, 5 + 9 + 2, which fits the address and port set below; a shorter request would
    // leave this read waiting.
    LoopbackServer::ReadBytes(s, kV5Request.size());
    LoopbackServer::SendAll(s, kV5Granted + "via proxy");
  });
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  client->SetSocksServer("127.0.0.1");
  client->SetSocksPort(proxy.Port());
  client->SetAddr("localhost");
  client->SetPort("8080");
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("closed 0"); }));
  EXPECT_EQ(recorder.received, "via proxy");

  LoopbackServer direct([](SOCKET s) { LoopbackServer::SendAll(s, "direct"); });
  // The recorder appends to this text, so the comparison below would otherwise see "via
  // proxydirect".
  recorder.received.clear();
  client->SetAddr("127.0.0.1");
  client->SetPort(direct.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return recorder.received == "direct"; }));
  // The log still holds "closed 0" from the first connection, so the state is asked instead.
  ASSERT_TRUE(PumpUntil([&] { return client->State() == wsClosed; }));
  client->Free();
}

namespace {

// A call that raises nothing yields a text that matches no expected message, so the comparison
// fails and shows why.
template <class F>
std::string SocksMessageOf(F f) {
  try {
    f();
  } catch (const ESocketException& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

}  // namespace

TEST_F(SocketTest, SocksSettingsAreCheckedAndOverlongRequestsRefusedBeforeSending) {
  TKSocket* client = Create<TKSocket>(nullptr);
  client->SetSocksLevel("4a");
  EXPECT_EQ(client->SocksLevel(), "4A");
  EXPECT_EQ(SocksMessageOf([&] { client->SetSocksLevel("6"); }),
            "Invalid socks level. Must be 4, 4A or 5.");
  EXPECT_EQ(client->SocksLevel(), "4A");
  client->SetSocksServer("  127.0.0.1 ");
  EXPECT_EQ(client->SocksServer(), "127.0.0.1");

  struct TOverlong {
    const char* level;
    TSocksAuthentication auth;
    std::string user, password, addr, message;
  };
  // One more than the limit in the messages. Level 5 requests carry lengths in a single byte,
  // where 256 would become 0 and the text behind it would be misread.
  const std::string big(256, 'x');
  const std::vector<TOverlong> table = {
      {"5", socksAuthenticateUsercode, big, "pw", "localhost",
       "connect: SOCKS user code longer than 255 bytes"},
      {"5", socksAuthenticateUsercode, "user", big, "localhost",
       "connect: SOCKS password longer than 255 bytes"},
      {"5", socksNoAuthentication, "", "", big, "connect: SOCKS destination longer than 255 bytes"},
      {"4A", socksNoAuthentication, "", "", big,
       "connect: SOCKS destination longer than 255 bytes"},
      {"4", socksNoAuthentication, big, "", "127.0.0.1",
       "connect: SOCKS user code longer than 255 bytes"},
  };
  const std::string nobody = UnusedPort();
  for (const TOverlong& t : table) {
    SCOPED_TRACE(t.message + " at level " + t.level);
    // Each row sets everything it depends on, so it does not matter what the refused Connect
    // before it kept or cleared.
    client->SetSocksServer("127.0.0.1");
    client->SetSocksPort(nobody);
    client->SetSocksLevel(t.level);
    client->SetSocksAuthentication(t.auth);
    client->SetSocksUsercode(t.user);
    client->SetSocksPassword(t.password);
    client->SetAddr(t.addr);
    client->SetPort("80");
    EXPECT_EQ(SocksMessageOf([&] { client->Connect(); }), t.message);
    EXPECT_EQ(client->State(), wsClosed);
    EXPECT_EQ(client->HSocket(), INVALID_SOCKET);
  }
  client->SetSocksServer("127.0.0.1");
  client->SetSocksPort(nobody);
  // The last row set a user code of 256 characters; with it emptied, the protocol is what Connect
  // has left to refuse.
  client->SetSocksUsercode("");
  client->SetAddr("127.0.0.1");
  client->SetProto("udp");
  EXPECT_EQ(SocksMessageOf([&] { client->Connect(); }),
            "tcp is the only protocol supported thru socks server");
  // With tcp restored, the proxy is the reason for Listen to refuse. It is not set again, so it
  // must have outlasted the refused Connect.
  client->SetProto("tcp");
  client->SetPort("0");
  EXPECT_EQ(SocksMessageOf([&] { client->Listen(); }),
            "Listening is not supported thru socks server");
  client->Free();
}

TEST_F(SocketTest, SocksSettingsCannotChangeWhileConnected) {
  LoopbackServer server([](SOCKET s) { LoopbackServer::AwaitPeerClose(s); });
  TRecordingSocket* client = Create<TRecordingSocket>(nullptr);
  recorder.Attach(client);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return client->State() == wsConnected; }));
  EXPECT_EQ(SocksMessageOf([&] { client->SetSocksServer("127.0.0.1"); }),
            "Can't change socks server if not closed");
  EXPECT_EQ(SocksMessageOf([&] { client->SetSocksPort("1080"); }),
            "Can't change socks port if not closed");
  EXPECT_EQ(SocksMessageOf([&] { client->SetSocksLevel("4"); }),
            "Can't change socks level if not closed");
  // The refused setters must not have stored their values: both read as they do when no proxy was
  // ever set.
  EXPECT_EQ(client->SocksServer(), "");
  EXPECT_EQ(client->SocksLevel(), "5");
  client->Close();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  client->Free();
}
