// The socket component against servers on 127.0.0.1 that the tests run themselves.
#include "KSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "SocketFixture.h"

TEST_F(SocketTest, ConnectSendReceiveAndPeerCloseInOrder) {
  std::string serverGot;
  LoopbackServer server([&](SOCKET s) {
    serverGot = LoopbackServer::ReadBytes(s, 5);
    LoopbackServer::SendAll(s, "welcome\r\n");
  });
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  recorder.onConnected = [](TCustomKSocket* s) { s->SendText("hello"); };
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  EXPECT_EQ(client->State(), wsConnecting);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("closed 0"); }));
  EXPECT_EQ(serverGot, "hello");
  EXPECT_EQ(recorder.received, "welcome\r\n");
  EXPECT_EQ(client->State(), wsClosed);
  // The write notices come from the message loop whenever the system reports
  // room to send, so they may fall before or after the reply arrives: the
  // order is checked without them, and that one or more come between the
  // connect and the close.
  const std::vector<std::string>& log = recorder.log;
  auto at = [&](const char* entry) {
    return std::find(log.begin(), log.end(), entry) - log.begin();
  };
  std::ptrdiff_t connectedAt = at("connected 0"), closedAt = at("closed 0");
  std::vector<std::string> withoutSent;
  std::size_t sentCount = 0, sentOutside = 0;
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(log.size()); ++i) {
    if (log[i] != "sent 0") {
      withoutSent.push_back(log[i]);
      continue;
    }
    ++sentCount;
    if (i < connectedAt || i > closedAt) ++sentOutside;
  }
  EXPECT_TRUE(
      LogMatches(withoutSent, {"state closed>opened", "state opened>connecting",
                               "state connecting>connected", "connected 0", "data welcome\r\n",
                               "closed 0", "state connected>closed", "state closed>closed"}));
  EXPECT_GE(sentCount, 1u);
  EXPECT_EQ(sentOutside, 0u);
  // Closed means unassigned: port and address must be given again, even the same texts.
  EXPECT_EQ(SocketMessageOf([&] { client->Connect(); }), "Connect: No Port Specified");
  client->SetPort(server.Port());
  EXPECT_EQ(SocketMessageOf([&] { client->Connect(); }), "Connect: No IP Address Specified");
  client->SetAddr("127.0.0.1");
  EXPECT_EQ(SocketMessageOf([&] { client->Connect(); }), "(nothing raised)");
  EXPECT_EQ(client->State(), wsConnecting);
  client->Free();
}

namespace {

// A client with its events recorded, connected to the server at APort; the
// platform's notices of a fresh connection are handled before it returns.
TKSocket* ConnectedClient(TSocketRecorder& ARecorder, const std::string& APort) {
  TKSocket* client = Create<TKSocket>(nullptr);
  ARecorder.Attach(client);
  client->SetAddr("127.0.0.1");
  client->SetPort(APort);
  client->Connect();
  EXPECT_TRUE(PumpMessagesUntil([&] { return client->State() == wsConnected; }));
  PumpMessagesUntil([] { return false; }, 50);
  return client;
}

}  // namespace

TEST_F(SocketTest, A100kBSendArrivesCompleteAndDataSentFollowsFromTheLoop) {
  std::string payload(100 * 1024, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + i / 251);
  std::string serverGot;
  LoopbackServer server([&](SOCKET s) {
    serverGot = LoopbackServer::ReadBytes(s, payload.size());
    LoopbackServer::AwaitPeerClose(s);
  });
  TKSocket* client = ConnectedClient(recorder, server.Port());
  ASSERT_EQ(client->State(), wsConnected);
  recorder.log.clear();

  bool sentDuringSend = true;
  bool drainedWhenSent = false;
  recorder.onSent = [&](TCustomKSocket* s) { drainedWhenSent = s->AllSent(); };
  EXPECT_EQ(client->Send(payload.data(), static_cast<int>(payload.size())),
            static_cast<int>(payload.size()));
  sentDuringSend = recorder.Has("sent 0");
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("sent 0"); }));
  EXPECT_FALSE(sentDuringSend);
  EXPECT_TRUE(drainedWhenSent);
  // Drained chunks are freed but the last, which is kept for reuse.
  EXPECT_EQ(client->SendQueueCount(), 1);
  client->Close();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  EXPECT_EQ(serverGot.size(), payload.size());
  EXPECT_TRUE(serverGot == payload);
  client->Free();
}

// A large send to a reader that takes a few KB at a time: the system now
// and then takes only part of a chunk and tells of room again only after a
// send that would block, so the sending has to go on until one does. Each
// run ends with every byte arrived in order and exactly one OnDataSent.
class SocketSlowReaderTest : public SocketTest, public ::testing::WithParamInterface<int> {};

TEST_P(SocketSlowReaderTest, A32MBSendEndsWithOneDataSent) {
  const std::size_t kSize = std::size_t{32} << 20;
  std::string payload(kSize, '\0');
  uint32_t x = 2463534242u + static_cast<uint32_t>(GetParam());
  for (char& c : payload) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::atomic<std::size_t> got{0};
  std::atomic<bool> same{true};
  LoopbackServer server([&](SOCKET s) {
    // A send that stalls shows as a reader that waits in vain.
    DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    char buf[4096];
    std::size_t at = 0;
    for (int i = 0; at < kSize; ++i) {
      const int want = static_cast<int>(std::min<std::size_t>(1024 + (i * 977) % 3072, kSize - at));
      const int n = recv(s, buf, want, 0);
      if (n <= 0) break;
      if (std::memcmp(buf, payload.data() + at, n) != 0) same = false;
      at += n;
      got = at;
    }
    LoopbackServer::AwaitPeerClose(s);
  });
  TKSocket* client = ConnectedClient(recorder, server.Port());
  ASSERT_EQ(client->State(), wsConnected);
  // Little room to send from: the system often takes only part of a chunk.
  int room = 4096;
  setsockopt(client->HSocket(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&room),
             sizeof room);
  int dataSent = 0;
  bool drainedAtEach = true;
  recorder.onSent = [&](TCustomKSocket* s) {
    ++dataSent;
    drainedAtEach = drainedAtEach && s->AllSent();
  };
  EXPECT_EQ(client->Send(payload.data(), static_cast<int>(kSize)), static_cast<int>(kSize));
  EXPECT_TRUE(PumpUntil([&] { return (got == kSize && dataSent > 0) || server.Done(); }, 120000));
  Pump(50);  // a second OnDataSent, were one coming
  EXPECT_EQ(got, kSize);
  EXPECT_TRUE(same);
  EXPECT_EQ(dataSent, 1);
  EXPECT_TRUE(drainedAtEach);
  client->Close();
  EXPECT_TRUE(PumpUntil([&] { return server.Done(); }));
  client->Free();
}

INSTANTIATE_TEST_SUITE_P(Runs, SocketSlowReaderTest, ::testing::Range(0, 20));

TEST_F(SocketTest, ARefusedConnectReportsItsErrorAndLeavesTheComponentUsable) {
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  client->SetAddr("127.0.0.1");
  client->SetPort(UnusedPort());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("closed 0"); }));
  EXPECT_TRUE(
      LogMatches(recorder.log,
                 {"state closed>opened", "state opened>connecting", "state connecting>connected",
                  "connected 10061", "state connected>closed", "closed 0", "state closed>closed"}));
  EXPECT_EQ(client->State(), wsClosed);
  EXPECT_EQ(client->HSocket(), INVALID_SOCKET);

  LoopbackServer server([](SOCKET s) { LoopbackServer::SendAll(s, "again"); });
  recorder.log.clear();
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return recorder.received == "again"; }));
  EXPECT_TRUE(recorder.Has("connected 0"));
  client->Free();
}

namespace {

// Counts OnError calls.
class TErrorCounter : public TObject {
  KL_CLASS(TErrorCounter, TObject)
 public:
  void Error(TObject*) { ++count; }
  int count = 0;
};

struct TRefusal {
  const char* name;
  std::function<void(TCustomKSocket*)> setup;
  std::function<void(TCustomKSocket*)> action;
  std::string message;
  std::vector<std::string> events;  // besides the error, with OnError assigned
};

const std::vector<TRefusal>& Refusals() {
  static const std::vector<TRefusal> table = {
      {"no port",
       [](TCustomKSocket*) {},
       [](TCustomKSocket* s) { s->Connect(); },
       "Connect: No Port Specified",
       {}},
      {"no address",
       [](TCustomKSocket* s) { s->SetPort("80"); },
       [](TCustomKSocket* s) { s->Connect(); },
       "Connect: No IP Address Specified",
       {}},
      {"no protocol",
       [](TCustomKSocket* s) {
         s->SetPort("80");
         s->SetAddr("127.0.0.1");
         s->SetProto("");
       },
       [](TCustomKSocket* s) { s->Connect(); },
       "Connect: No Protocol Specified",
       {}},
      // Port 70000 would have wrapped to 4464 and connected there.
      {"port beyond 16 bits",
       [](TCustomKSocket* s) {
         s->SetPort("70000");
         s->SetAddr("127.0.0.1");
       },
       [](TCustomKSocket* s) { s->Connect(); },
       "connect: KSocketResolvePort: Invalid Port.",
       {}},
      {"protocol beyond 8 bits",
       [](TCustomKSocket* s) {
         s->SetPort("80");
         s->SetAddr("127.0.0.1");
         s->SetProto("262");
       },
       [](TCustomKSocket* s) { s->Connect(); },
       "connect: KSocketResolveProto: Invalid Protocol.",
       {}},
      {"send while closed",
       [](TCustomKSocket*) {},
       [](TCustomKSocket* s) { EXPECT_EQ(s->SendText("x"), -1); },
       "Error 10057 in function Send\r\nSocket is not connected",
       {}},
      {"accept while closed",
       [](TCustomKSocket*) {},
       [](TCustomKSocket* s) { EXPECT_EQ(s->Accept(), INVALID_SOCKET); },
       "Error 10022 in function not a listening socket\r\nInvalid argument",
       {}},
      {"listen without port",
       [](TCustomKSocket* s) { s->SetAddr("127.0.0.1"); },
       [](TCustomKSocket* s) { s->Listen(); },
       "Error 10022 in function listen: port not assigned\r\nInvalid argument",
       {}},
      {"listen without address",
       [](TCustomKSocket* s) { s->SetPort("0"); },
       [](TCustomKSocket* s) { s->Listen(); },
       "Error 10022 in function listen: address not assigned\r\nInvalid argument",
       {}},
      {"dup of no handle",
       [](TCustomKSocket*) {},
       [](TCustomKSocket* s) { s->Dup(INVALID_SOCKET); },
       "Error 10022 in function Dup\r\nInvalid argument",
       {}},
      {"empty host to look up",
       [](TCustomKSocket*) {},
       [](TCustomKSocket* s) { s->DnsLookup(""); },
       "DNS lookup: invalid host name.",
       {"dns 10022"}},
      {"empty address to look up",
       [](TCustomKSocket*) {},
       [](TCustomKSocket* s) { s->ReverseDnsLookup(""); },
       "ReverseDnsLookup: Invalid host name.",
       {"dns 10022"}},
      {"send flags",
       [](TCustomKSocket*) {},
       [](TCustomKSocket* s) { s->SetSendFlags(static_cast<TSocketSendFlags>(5)); },
       "Invalid SendFlags",
       {}},
  };
  return table;
}

}  // namespace

TEST_F(SocketTest, RefusalsRaiseWithTheirTexts) {
  for (const TRefusal& r : Refusals()) {
    TKSocket* s = Create<TKSocket>(nullptr);
    r.setup(s);
    EXPECT_EQ(SocketMessageOf([&] { r.action(s); }), r.message) << r.name;
    EXPECT_EQ(s->State(), wsClosed) << r.name;
    EXPECT_EQ(s->HSocket(), INVALID_SOCKET) << r.name;
    s->Free();
  }
}

TEST_F(SocketTest, RefusalsThroughOnErrorStopTheOperation) {
  for (const TRefusal& r : Refusals()) {
    TRecordingSocket* s = Create<TRecordingSocket>(nullptr);
    TErrorCounter counter;
    TSocketRecorder events;
    r.setup(s);
    events.Attach(s);
    s->OnError = TNotifyEvent(&counter, &TErrorCounter::Error);
    EXPECT_EQ(SocketMessageOf([&] { r.action(s); }), "(nothing raised)") << r.name;
    EXPECT_EQ(counter.count, 1) << r.name;
    EXPECT_EQ(s->errors, std::vector<std::string>{r.message}) << r.name;
    // Nothing goes on after the report: no socket, no connect, no state change.
    EXPECT_EQ(s->HSocket(), INVALID_SOCKET) << r.name;
    EXPECT_EQ(s->State(), wsClosed) << r.name;
    Pump(20);
    EXPECT_EQ(events.log, r.events) << r.name;
    s->Free();
  }
}

TEST_F(SocketTest, WhileConnectedTheSettingsAndASecondConnectAreRefused) {
  LoopbackServer server([](SOCKET s) { LoopbackServer::AwaitPeerClose(s); });
  TRecordingSocket* client = Create<TRecordingSocket>(nullptr);
  recorder.Attach(client);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return client->State() == wsConnected; }));
  const SOCKET handle = client->HSocket();
  const std::string port = server.Port();

  EXPECT_EQ(SocketMessageOf([&] { client->Connect(); }), "Connect: Socket already in use");
  EXPECT_EQ(SocketMessageOf([&] { client->SetPort("81"); }), "Cannot change Port if not closed");
  EXPECT_EQ(SocketMessageOf([&] { client->SetAddr("10.0.0.1"); }),
            "Cannot change Addr if not closed");
  EXPECT_EQ(SocketMessageOf([&] { client->SetProto("udp"); }), "Cannot change Proto if not closed");
  EXPECT_EQ(SocketMessageOf([&] { client->SetLocalPort("5"); }),
            "Cannot change LocalPort if not closed");
  EXPECT_EQ(SocketMessageOf([&] { client->SetLocalAddr("127.0.0.1"); }),
            "Cannot change LocalAddr if not closed");
  // The same text again changes nothing and is no error.
  client->SetPort(port);

  TErrorCounter counter;
  client->OnError = TNotifyEvent(&counter, &TErrorCounter::Error);
  client->Connect();  // no second socket
  client->SetPort("81");
  EXPECT_EQ(counter.count, 2);
  EXPECT_EQ(client->HSocket(), handle);
  EXPECT_EQ(client->State(), wsConnected);
  EXPECT_EQ(client->Port(), port);
  EXPECT_EQ(client->PeerAddr(), "127.0.0.1");
  EXPECT_EQ(client->PeerPort(), port);
  EXPECT_EQ(client->GetLocalAddrText(), "127.0.0.1");
  EXPECT_NE(client->GetLocalPortText(), "error");
  client->Close();
  EXPECT_EQ(client->PeerAddr(), "error");
  EXPECT_EQ(client->GetLocalPortText(), "error");
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  client->Free();
}

TEST_F(SocketTest, SendWhileConnectingReportsNotConnectedAndTheNextConnectionStillReportsItsEnd) {
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  client->SetAddr("127.0.0.1");
  {
    LoopbackServer server([](SOCKET) {});
    client->SetPort(server.Port());
    client->Connect();
    ASSERT_EQ(client->State(), wsConnecting);
    EXPECT_EQ(SocketMessageOf([&] { client->SendText("early"); }),
              "Error 10057 in function Send\r\nSocket is not connected");
    EXPECT_TRUE(LogMatches(recorder.log, {"state closed>opened", "state opened>connecting",
                                          "closed 10057", "state connecting>closed"}));
    EXPECT_EQ(client->State(), wsClosed);
    EXPECT_EQ(client->LastError(), 10057);
  }
  // The closed connection's report must not swallow the next one's.
  LoopbackServer server([](SOCKET s) { LoopbackServer::SendAll(s, "bye"); });
  client->SetPort(server.Port());
  recorder.log.clear();
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("closed 0"); }));
  EXPECT_EQ(recorder.received, "bye");
  client->Free();
}

namespace {

// Counts the look-up completions that reach the window.
class TLookupCountingSocket : public TKSocket {
  KL_CLASS(TLookupCountingSocket, TKSocket)
 public:
  explicit TLookupCountingSocket(TComponent* AOwner) : TKSocket(AOwner) {}
  void SocketWndProc(TMessage& Message) override {
    if (Message.Msg == WM_KSOCKET_HOST_BY_NAME) ++completions;
    TKSocket::SocketWndProc(Message);
  }
  int completions = 0;
};

}  // namespace

TEST_F(SocketTest, LookupOfADottedAddressAnswersAtOnce) {
  TKSocket* s = Create<TKSocket>(nullptr);
  recorder.Attach(s);
  s->DnsLookup("127.0.0.1");
  EXPECT_EQ(recorder.log, std::vector<std::string>{"dns 0"});
  EXPECT_EQ(s->DnsResult(), "127.0.0.1");
  s->Free();
}

TEST_F(SocketTest, LookupOfANameAnswersLaterFromTheLoop) {
  TKSocket* s = Create<TKSocket>(nullptr);
  recorder.Attach(s);
  s->DnsLookup("localhost");
  EXPECT_TRUE(recorder.log.empty());
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("dns 0"); }));
  EXPECT_EQ(s->DnsResult(), "127.0.0.1");
  EXPECT_EQ(s->DnsResultList()->Strings(0), "127.0.0.1");

  recorder.log.clear();
  s->ReverseDnsLookup("127.0.0.1");
  EXPECT_TRUE(recorder.log.empty());
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("dns 0"); }));
  EXPECT_EQ(s->DnsResult(), "localhost");
  EXPECT_EQ(s->DnsResultList()->Text(), "localhost\r\n");
  s->Free();
}

TEST_F(SocketTest, CancelLookupReportsInterrupted) {
  TLookupCountingSocket* s = Create<TLookupCountingSocket>(nullptr);
  recorder.Attach(s);
  s->DnsLookup("localhost");
  s->CancelLookup();
  EXPECT_EQ(recorder.log, std::vector<std::string>{"dns 10004"});
  Pump(300);
  // A completion the library still sends finds no request and changes nothing.
  EXPECT_EQ(recorder.log, std::vector<std::string>{"dns 10004"});
  EXPECT_EQ(s->DnsResult(), "");
  EXPECT_LE(s->completions, 1);

  // The next look-up gets its own answer.
  s->DnsLookup("localhost");
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("dns 0"); }));
  EXPECT_EQ(s->DnsResult(), "127.0.0.1");
  s->Free();
}

TEST_F(SocketTest, TheLibraryIsLoadedOnFirstUseAndGivenBackWithTheLastComponent) {
  UnloadWinsock();
  WNDCLASSA wc;
  TKSocket* a = Create<TKSocket>(nullptr);
  TKSocket* b = Create<TKSocket>(nullptr);
  EXPECT_EQ(LiveSocketCount(), 2);
  EXPECT_EQ(WinsockLibrary(), nullptr);  // made, not used yet
  EXPECT_TRUE(GetClassInfoA(HInstance(), kSocketWindowClass, &wc));
  a->DnsLookup("127.0.0.1");
  EXPECT_NE(WinsockLibrary(), nullptr);
  a->Free();
  EXPECT_NE(WinsockLibrary(), nullptr);  // b still lives
  EXPECT_TRUE(GetClassInfoA(HInstance(), kSocketWindowClass, &wc));
  b->Free();
  EXPECT_EQ(WinsockLibrary(), nullptr);
  EXPECT_EQ(LiveSocketCount(), 0);
  EXPECT_FALSE(GetClassInfoA(HInstance(), kSocketWindowClass, &wc));

  // And again, with a real connection.
  LoopbackServer server([](SOCKET s) { LoopbackServer::SendAll(s, "up"); });
  TKSocket* c = Create<TKSocket>(nullptr);
  recorder.Attach(c);
  c->SetAddr("127.0.0.1");
  c->SetPort(server.Port());
  c->Connect();
  EXPECT_NE(WinsockLibrary(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("closed 0"); }));
  EXPECT_EQ(recorder.received, "up");
  c->Free();
  EXPECT_EQ(WinsockLibrary(), nullptr);
}

TEST_F(SocketTest, ListeningComponentAcceptsAndADuplicateTakesTheConnectionOver) {
  TKSocket* listener = Create<TKSocket>(nullptr);
  TKSocket* session = Create<TKSocket>(nullptr);
  TKSocket* client = Create<TKSocket>(nullptr);
  TSocketRecorder serverEvents, sessionEvents;
  serverEvents.Attach(listener);
  sessionEvents.Attach(session);
  recorder.Attach(client);
  serverEvents.onAvailable = [&](TCustomKSocket* s) {
    SOCKET h = s->Accept();
    session->Dup(h);
    session->SendText("hi there");
  };
  listener->SetAddr("127.0.0.1");
  listener->SetPort("0");
  listener->Listen();
  EXPECT_EQ(listener->State(), wsListening);
  const AnsiString port = listener->GetLocalPortText();
  ASSERT_NE(port, "error");
  ASSERT_NE(port, "0");

  client->SetAddr("127.0.0.1");
  client->SetPort(port);
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return recorder.received == "hi there"; }));
  client->SendText("and back");
  ASSERT_TRUE(PumpUntil([&] { return sessionEvents.received == "and back"; }));
  EXPECT_EQ(session->State(), wsConnected);
  EXPECT_EQ(session->HSocket(), listener->LastAcceptedHandle());
  EXPECT_EQ(session->PeerPort(), client->GetLocalPortText());
  EXPECT_TRUE(
      LogMatches(serverEvents.log, {"state closed>bound", "state bound>listening", "available 0"}));
  EXPECT_TRUE(LogMatches(sessionEvents.log, {"state closed>connected", "?sent 0", "sent 0",
                                             "?sent 0", "data and back"}));
  client->Close();
  ASSERT_TRUE(PumpUntil([&] { return sessionEvents.Has("closed 0"); }));
  EXPECT_EQ(session->State(), wsClosed);
  client->Free();
  session->Free();
  listener->Free();
}

TEST_F(SocketTest, WithoutADataHandlerIncomingBytesAreReadAndDropped) {
  std::string payload(5000, 'z');
  LoopbackServer server([&](SOCKET s) { LoopbackServer::SendAll(s, payload); });
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client, false);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("closed 0"); }));
  EXPECT_EQ(recorder.received, "");
  // The count is reset by the close; what matters is that the close came
  // after every byte had been taken off the connection.
  EXPECT_TRUE(server.Done());
  client->Free();
}

TEST_F(SocketTest, AnExceptionInAHandlerGoesToOnBgExceptionAndAbortsByDefault) {
  LoopbackServer server([](SOCKET s) {
    LoopbackServer::SendAll(s, "boom");
    LoopbackServer::AwaitPeerClose(s);
  });
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  struct TBg : TObject {
    void Handle(TObject*, Exception* E, bool& CanClose) {
      messages.push_back(E->Message());
      CanClose = canClose;
    }
    std::vector<std::string> messages;
    bool canClose = false;
  } bg;
  client->OnBgException = TBgExceptionEvent(&bg, &TBg::Handle);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return recorder.received == "boom"; }));

  // Kept open when the handler says so.
  SendMessageA(client->Handle(), WM_KSOCKET_TEST_EXCEPTION, 0, 0);
  EXPECT_EQ(bg.messages, std::vector<std::string>{"Test exception in KSocket"});
  EXPECT_EQ(client->State(), wsConnected);

  // By default the connection is aborted.
  bg.canClose = true;
  recorder.onSent = [](TCustomKSocket*) { throw ESocketException("handler failed"); };
  client->SendText("x");
  ASSERT_TRUE(PumpUntil([&] { return client->State() == wsClosed; }));
  EXPECT_EQ(bg.messages.back(), "handler failed");
  EXPECT_TRUE(recorder.Has("closed 0"));
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  client->Free();
}

TEST_F(SocketTest, ReleaseFromItsOwnHandlerFreesTheComponentLater) {
  LoopbackServer server([](SOCKET s) { LoopbackServer::SendAll(s, "x"); });
  TKSocket* client = Create<TKSocket>(nullptr);
  TLiveToken alive(client);
  recorder.Attach(client);
  recorder.onConnected = [](TCustomKSocket* s) { s->Release(); };
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return !alive; }));
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  Pump(50);  // notifications still on their way find no component
}

TEST_F(SocketTest, EarlyReadBeforeConnectAndCloseWhileConnecting) {
  LoopbackServer server([](SOCKET s) { LoopbackServer::AwaitPeerClose(s); });
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_EQ(client->State(), wsConnecting);
  const WPARAM handle = static_cast<WPARAM>(client->HSocket());
  // A close reported while connecting is ignored; a read before the connect
  // counts as the connect, which is reported once.
  // (Sent, not posted: the platform's own connect notice may already wait in the queue.)
  SendMessageA(client->Handle(), WM_KSOCKET_SELECT, handle, WSAMAKESELECTREPLY(FD_CLOSE, 0));
  EXPECT_EQ(client->State(), wsConnecting);
  SendMessageA(client->Handle(), WM_KSOCKET_SELECT, handle, WSAMAKESELECTREPLY(FD_READ, 0));
  EXPECT_EQ(client->State(), wsConnected);
  // Another socket's notifications are not this one's.
  SendMessageA(client->Handle(), WM_KSOCKET_SELECT, handle + 4, WSAMAKESELECTREPLY(FD_CLOSE, 0));
  Pump(100);
  EXPECT_EQ(client->State(), wsConnected);
  EXPECT_TRUE(LogMatches(recorder.log, {"state closed>opened", "state opened>connecting",
                                        "state connecting>connected", "connected 0", "?sent 0"}));
  client->Close();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  client->Free();
}

TEST_F(SocketTest, PausedNotificationsWaitUntilResume) {
  LoopbackServer server([](SOCKET s) {
    LoopbackServer::ReadBytes(s, 2);
    LoopbackServer::SendAll(s, "late");
    LoopbackServer::AwaitPeerClose(s);
  });
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return client->State() == wsConnected; }));
  client->Pause();
  EXPECT_TRUE(client->Paused());
  client->SendText("go");
  Pump(200);
  EXPECT_EQ(recorder.received, "");
  client->Resume();
  ASSERT_TRUE(PumpUntil([&] { return recorder.received == "late"; }));
  client->Close();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  client->Free();
}

TEST_F(SocketTest, FlushWaitsUntilTheNetworkTookEverything) {
  // More than the connection buffers hold, so sending has to wait for the reader.
  const std::size_t size = 1024 * 1024;
  std::size_t serverGot = 0;
  const int smallBuffer = 8192;
  LoopbackServer server([&](SOCKET s) {
    Sleep(200);
    serverGot = LoopbackServer::ReadBytes(s, size).size();
    LoopbackServer::AwaitPeerClose(s);
  });
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return client->State() == wsConnected; }));
  setsockopt(client->HSocket(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&smallBuffer),
             sizeof smallBuffer);
  Pump(50);
  recorder.log.clear();
  std::string payload(size, 'q');
  // Nothing to send leaves nothing to wait for.
  EXPECT_EQ(client->Send(payload.data(), 0), 0);
  EXPECT_TRUE(client->AllSent());
  client->Flush();
  client->Send(payload.data(), static_cast<int>(size));
  EXPECT_FALSE(client->AllSent());
  EXPECT_GT(client->SendQueueCount(), 1);
  client->Flush();
  EXPECT_TRUE(client->AllSent());
  EXPECT_EQ(client->SendQueueCount(), 1);
  client->Close();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  EXPECT_EQ(serverGot, size);
  client->Free();
}

TEST_F(SocketTest, AwaitCloseReturnsOnceThePeerHasClosed) {
  LoopbackServer server([](SOCKET s) {
    Sleep(100);
    LoopbackServer::SendAll(s, "last words");
  });
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return client->State() == wsConnected; }));
  client->AwaitClose();
  EXPECT_EQ(client->State(), wsClosed);
  EXPECT_EQ(recorder.received, "last words");
  EXPECT_TRUE(recorder.Has("closed 0"));
  client->Free();
}

TEST_F(SocketTest, UdpConnectsAtOnceAndDatagramsArrive) {
  TKSocket* receiver = Create<TKSocket>(nullptr);
  TKSocket* sender = Create<TKSocket>(nullptr);
  TSocketRecorder receiverEvents;
  receiverEvents.Attach(receiver);
  recorder.Attach(sender);
  receiver->SetProto("udp");
  receiver->SetAddr("127.0.0.1");
  receiver->SetPort("0");
  receiver->Listen();
  EXPECT_TRUE(LogMatches(receiverEvents.log, {"state closed>bound", "state bound>listening",
                                              "state listening>connected", "connected 0"}));
  const AnsiString port = receiver->GetLocalPortText();
  ASSERT_NE(port, "error");

  sender->SetProto("udp");
  sender->SetAddr("127.0.0.1");
  sender->SetPort(port);
  sender->Connect();
  EXPECT_TRUE(
      LogMatches(recorder.log, {"state closed>opened", "state opened>connected", "connected 0"}));
  EXPECT_NE(sender->LocalPort(), "0");  // bound to a port the system chose
  EXPECT_EQ(sender->SendText("datagram"), 8);
  ASSERT_TRUE(PumpUntil([&] { return receiverEvents.received == "datagram"; }));
  sender->Free();
  receiver->Free();
}

TEST_F(SocketTest, ALocalAddressBindsBeforeConnecting) {
  LoopbackServer server([](SOCKET s) { LoopbackServer::AwaitPeerClose(s); });
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->SetLocalAddr("127.0.0.1");
  client->Connect();
  EXPECT_NE(client->LocalPort(), "0");
  ASSERT_TRUE(PumpUntil([&] { return client->State() == wsConnected; }));
  EXPECT_EQ(client->GetLocalPortText(), client->LocalPort());
  client->CloseLater();
  EXPECT_EQ(client->State(), wsConnected);
  ASSERT_TRUE(PumpUntil([&] { return client->State() == wsClosed; }));
  // Closing gives the local settings their defaults again.
  EXPECT_EQ(client->LocalPort(), "0");
  EXPECT_EQ(client->LocalAddr(), "0.0.0.0");
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  client->Free();
}

TEST_F(SocketTest, ItsOwnMessageLoopRemembersAQuitInsteadOfHandlingIt) {
  TKSocket* s = Create<TKSocket>(nullptr);
  s->SetMultiThreaded(true);
  PostQuitMessage(0);
  s->PumpMessages();
  EXPECT_TRUE(s->Terminated());
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  s->Free();
}

TEST_F(SocketTest, CloseEndsTheConnectionInOrderAndAbortResetsIt) {
  struct TCase {
    const char* name;
    void (TCustomKSocket::*end)();
    int peerResult;  // what the peer's next read gives
    int peerError;
  };
  for (const TCase& c : {TCase{"Close", &TCustomKSocket::Close, 0, 0},
                         TCase{"Abort", &TCustomKSocket::Abort, SOCKET_ERROR, WSAECONNRESET}}) {
    int result = 1, error = 0;
    std::string got;
    LoopbackServer server([&](SOCKET s) {
      got = LoopbackServer::ReadBytes(s, 4);
      char buf[16];
      result = recv(s, buf, sizeof buf, 0);
      error = result == SOCKET_ERROR ? WSAGetLastError() : 0;
    });
    TKSocket* client = Create<TKSocket>(nullptr);
    client->SetAddr("127.0.0.1");
    client->SetPort(server.Port());
    client->Connect();
    ASSERT_TRUE(PumpUntil([&] { return client->State() == wsConnected; })) << c.name;
    client->SendText("data");
    ASSERT_TRUE(PumpUntil([&] { return got == "data"; })) << c.name;
    (client->*c.end)();
    EXPECT_EQ(client->State(), wsClosed) << c.name;
    ASSERT_TRUE(PumpUntil([&] { return server.Done(); })) << c.name;
    EXPECT_EQ(result, c.peerResult) << c.name;
    EXPECT_EQ(error, c.peerError) << c.name;
    client->Free();
  }
}

TEST_F(SocketTest, WhatWasHandedToTheNetworkStillArrivesAfterClose) {
  const std::size_t size = 1024 * 1024;
  std::size_t serverGot = 0;
  LoopbackServer server([&](SOCKET s) {
    Sleep(300);  // the sender has closed by now
    serverGot = LoopbackServer::ReadBytes(s, size).size();
  });
  TKSocket* client = Create<TKSocket>(nullptr);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return client->State() == wsConnected; }));
  std::string payload(size, 'r');
  client->Send(payload.data(), static_cast<int>(size));
  client->Flush();
  client->Close();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  EXPECT_EQ(serverGot, size);
  client->Free();
}

TEST_F(SocketTest, AResetConnectionIsReportedClosedOnce) {
  LoopbackServer server([](SOCKET s) {
    linger hard{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
  });  // the close resets the connection
  TKSocket* client = Create<TKSocket>(nullptr);
  recorder.Attach(client);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  // Whichever notices the end first, the notification or a send, it is told once.
  ASSERT_TRUE(PumpUntil([&] {
    if (client->State() == wsConnected) {
      try {
        client->SendText("anyone?");
      } catch (const ESocketException&) {
      }
    }
    return client->State() == wsClosed;
  }));
  Pump(100);  // a notification still on its way must not tell it again
  int closes = 0;
  for (const std::string& e : recorder.log) closes += e.rfind("closed ", 0) == 0;
  EXPECT_EQ(closes, 1);
  client->Free();
}

namespace {

// A data handler that never reads.
class TIdleReader : public TObject {
  KL_CLASS(TIdleReader, TObject)
 public:
  void DataAvailable(TObject*, WORD) { ++calls; }
  int calls = 0;
};

}  // namespace

TEST_F(SocketTest, AHandlerThatReadsNothingIsNotOfferedTheSameBytesForEver) {
  LoopbackServer server([](SOCKET s) {
    LoopbackServer::SendAll(s, "unread");
    LoopbackServer::AwaitPeerClose(s);
  });
  TKSocket* client = Create<TKSocket>(nullptr);
  TIdleReader reader;
  client->OnDataAvailable = TDataAvailable(&reader, &TIdleReader::DataAvailable);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return reader.calls > 0; }));
  Pump(100);
  EXPECT_EQ(reader.calls, 1);
  EXPECT_EQ(client->RcvdCount(), 6);
  EXPECT_EQ(client->ReceiveText(), "unread");
  client->Close();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  client->Free();
}

TEST_F(SocketTest, ListenOnAPortInUseReportsBindAndLeavesNoSocket) {
  LoopbackServer server([](SOCKET) {});
  TKSocket* listener = Create<TKSocket>(nullptr);
  listener->SetAddr("127.0.0.1");
  listener->SetPort(server.Port());
  EXPECT_EQ(SocketMessageOf([&] { listener->Listen(); }),
            "Error 10048 in function Bind\r\nAddress already in use");
  EXPECT_EQ(listener->HSocket(), INVALID_SOCKET);
  EXPECT_EQ(listener->State(), wsClosed);
  listener->Free();
  // The server still takes its one connection, so its thread ends at once.
  TKSocket* client = Create<TKSocket>(nullptr);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  client->Free();
}

TEST_F(SocketTest, AFailedLocalBindLeavesTheComponentClosedForTheNextConnect) {
  // The local port is taken by the server's listening socket.
  LoopbackServer server([](SOCKET s) { LoopbackServer::SendAll(s, "after"); });
  struct TCase {
    const char* name;
    bool onError;
  };
  for (const TCase& c : {TCase{"raised", false}, TCase{"through OnError", true}}) {
    SCOPED_TRACE(c.name);
    TRecordingSocket* client = Create<TRecordingSocket>(nullptr);
    TErrorCounter counter;
    if (c.onError) client->OnError = TNotifyEvent(&counter, &TErrorCounter::Error);
    TSocketRecorder events;
    events.Attach(client);
    client->SetAddr("127.0.0.1");
    client->SetPort(server.Port());
    client->SetLocalAddr("127.0.0.1");
    client->SetLocalPort(server.Port());
    const std::string raised = SocketMessageOf([&] { client->Connect(); });
    ASSERT_EQ(client->errors.size(), 1u);
    EXPECT_EQ(client->errors[0].rfind("winsock.bind failed, error #", 0), 0u) << client->errors[0];
    EXPECT_EQ(raised, c.onError ? "(nothing raised)" : client->errors[0]);
    EXPECT_EQ(counter.count, c.onError ? 1 : 0);
    EXPECT_EQ(client->HSocket(), INVALID_SOCKET);
    EXPECT_EQ(client->State(), wsClosed);
    EXPECT_TRUE(LogMatches(events.log, {"state closed>opened", "state opened>closed"}));
    // Without a local address the next Connect goes through.
    client->SetLocalAddr("");
    client->SetLocalPort("0");
    if (!c.onError) {
      client->Connect();
      EXPECT_EQ(client->State(), wsConnecting);
      ASSERT_TRUE(PumpUntil([&] { return events.received == "after"; }));
    } else {
      // The server took its one connection: a refused connect shows the
      // attempt was made.
      client->SetPort(UnusedPort());
      client->Connect();
      EXPECT_EQ(client->State(), wsConnecting);
      ASSERT_TRUE(PumpUntil([&] { return events.Has("connected 10061"); }));
    }
    EXPECT_EQ(client->errors.size(), 1u);
    client->Free();
  }
}

TEST_F(SocketTest, ALocalAddressThatDoesNotResolveIsReportedThroughOnError) {
  // Refused before any name service is asked.
  const std::string host(300, 'h');
  TRecordingSocket* client = Create<TRecordingSocket>(nullptr);
  TErrorCounter counter;
  client->OnError = TNotifyEvent(&counter, &TErrorCounter::Error);
  client->SetAddr("127.0.0.1");
  client->SetPort(UnusedPort());
  client->SetLocalAddr(host);
  EXPECT_EQ(SocketMessageOf([&] { client->Connect(); }), "(nothing raised)");
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(client->errors, std::vector<std::string>{"connect: KSocketResolveHost: '" + host +
                                                     "' Invalid Hostname."});
  EXPECT_EQ(client->HSocket(), INVALID_SOCKET);
  EXPECT_EQ(client->State(), wsClosed);
  client->Free();
}

namespace {

// A shown window whose painting is always due again: the reader below
// invalidates it at every read, so the message loop has paint waiting
// whenever a read ends.
class TPaintWaiting {
 public:
  TPaintWaiting() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KSocketTestPaintWaiting";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                             nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TPaintWaiting() { DestroyWindow(window); }
  void Invalidate() { InvalidateRect(window, nullptr, FALSE); }
  HWND window = nullptr;
  int paints = 0;
  int keys = 0;

 private:
  static LRESULT CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_KEYDOWN) {
      if (auto* self = reinterpret_cast<TPaintWaiting*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA)))
        ++self->keys;
      return 0;
    }
    if (Msg == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(Wnd, &ps);
      EndPaint(Wnd, &ps);
      if (auto* self = reinterpret_cast<TPaintWaiting*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA)))
        ++self->paints;
      return 0;
    }
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
  }
};

// A socket whose reading clock moves only as the test says: every offer of
// data moves it on by Step milliseconds, so a read "takes" Step whatever
// the machine's speed.
class TClockedSocket : public TKSocket {
  KL_CLASS(TClockedSocket, TKSocket)
 public:
  explicit TClockedSocket(TComponent* AOwner) : TKSocket(AOwner) {}
  bool DoDataAvailable(WORD Error) override {
    clock += step;
    return TKSocket::DoDataAvailable(Error);
  }
  uint64_t ReadingClockMs() override { return clock; }
  uint64_t clock = 0;
  uint64_t step = 0;
};

char PatternAt(std::size_t I) { return static_cast<char>(I * 7 % 251); }

// Reads 8 KiB at a time, checks the bytes against the pattern and keeps
// the paint of Waiting due.
class TPatternReader : public TObject {
  KL_CLASS(TPatternReader, TObject)
 public:
  void DataAvailable(TObject* Sender, WORD) {
    char buf[8192];
    int n = static_cast<TCustomKSocket*>(Sender)->Receive(buf, sizeof buf);
    for (int i = 0; i < n; ++i)
      if (buf[i] != PatternAt(received + i)) intact = false;
    if (n > 0) received += n;
    if (waiting) {
      waiting->Invalidate();
      paintsBeforeLastRead = waiting->paints;
    }
    if (afterRead) afterRead();
  }
  TPaintWaiting* waiting = nullptr;
  std::function<void()> afterRead;
  std::size_t received = 0;
  bool intact = true;
  int paintsBeforeLastRead = 0;
};

// Downloads Total bytes of the pattern from a server on 127.0.0.1 into
// Reader, through a socket whose every offer of data takes StepMs of its
// reading clock. Check sees the socket once everything came (the bytes
// checked), before it closes.
void DownloadPattern(std::size_t Total, uint64_t StepMs, TPatternReader& Reader,
                     const std::function<void(TClockedSocket*)>& Check) {
  std::string payload(Total, '\0');
  for (std::size_t i = 0; i < Total; ++i) payload[i] = PatternAt(i);
  LoopbackServer server([&](SOCKET s) {
    LoopbackServer::SendAll(s, payload);
    LoopbackServer::AwaitPeerClose(s);
  });
  TClockedSocket* client = Create<TClockedSocket>(nullptr);
  client->step = StepMs;
  client->OnDataAvailable = TDataAvailable(&Reader, &TPatternReader::DataAvailable);
  client->SetAddr("127.0.0.1");
  client->SetPort(server.Port());
  client->Connect();
  const bool complete = PumpMessagesUntil([&] { return Reader.received >= Total; });
  EXPECT_TRUE(complete);
  EXPECT_EQ(Reader.received, Total);
  EXPECT_TRUE(Reader.intact);
  if (complete) Check(client);
  client->Close();
  EXPECT_TRUE(PumpMessagesUntil([&] { return server.Done(); }));
  client->Free();
}

}  // namespace

TEST_F(SocketTest, ReadingStandsBackAfterASliceOfTimeNotAfterAnAmountOfBytes) {
  struct TSliceCase {
    const char* name;
    uint64_t msPerRead;
    bool paintWaits;
    bool standsBack;
  };
  const TSliceCase cases[] = {
      // However many bytes come, reading that takes no time goes on.
      {"quick reads, paint waiting", 0, true, false},
      // Every read spends a slice: the loop gets its turn each time.
      {"slow reads, paint waiting", 11, true, true},
      // Nothing waits for the loop: reading goes on through posted notices.
      {"slow reads, nothing waiting", 11, false, false},
  };
  for (const TSliceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPaintWaiting waiting;
    Application->ProcessMessages();
    TPatternReader reader;
    if (c.paintWaits) reader.waiting = &waiting;
    DownloadPattern(2u << 20, c.msPerRead, reader, [&](TClockedSocket* client) {
      if (c.standsBack) {
        EXPECT_GT(client->ReadStandBacks(), 0);
        // The paint had its turns while the bytes were still coming.
        EXPECT_GT(reader.paintsBeforeLastRead, 0);
      } else {
        EXPECT_EQ(client->ReadStandBacks(), 0);
      }
    });
  }
}

namespace {

// Counts the reads between the ticks of a timer.
class TTickGaps : public TObject {
  KL_CLASS(TTickGaps, TObject)
 public:
  void Tick(TObject*) {
    ++ticks;
    readsSinceTick = 0;
  }
  void Read() { longestGap = std::max(longestGap, ++readsSinceTick); }
  int ticks = 0;
  int readsSinceTick = 0;
  int longestGap = 0;
};

}  // namespace

// Painting and input come before timers in the message loop: reading that
// took up again after the first of them would leave a timer waiting for as
// long as those are due again at every read (a progress bar invalidated by
// each read). Every read here spends a slice and ends with a timer due, so
// the timer runs between any two reads when reading stands back for it.
TEST_F(SocketTest, ADueTimerRunsWithinASliceOfReadingWhateverElseIsAlwaysDue) {
  struct TDueCase {
    const char* name;
    bool keyWaits;
  };
  const TDueCase cases[] = {{"paint always due", false}, {"paint and a key always due", true}};
  for (const TDueCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPaintWaiting waiting;
    SetForegroundWindow(waiting.window);
    SetFocus(waiting.window);
    Application->ProcessMessages();
    TTickGaps gaps;
    TOwnedPtr<TTimer> timer = MakeOwned<TTimer>(nullptr);
    timer->SetInterval(1);
    timer->OnTimer = TNotifyEvent(&gaps, &TTickGaps::Tick);
    TPatternReader reader;
    reader.waiting = &waiting;
    reader.afterRead = [&] {
      gaps.Read();
      if (c.keyWaits) {
        INPUT key[2] = {};
        key[0].type = key[1].type = INPUT_KEYBOARD;
        key[0].ki.wVk = key[1].ki.wVk = 'A';
        key[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, key, sizeof(INPUT));
      }
      // The read goes on until the timer is due (bounded only for a test
      // that fails anyway).
      MsgWaitForMultipleObjectsEx(0, nullptr, 5000, QS_TIMER, MWMO_INPUTAVAILABLE);
    };
    DownloadPattern(256u << 10, kReceiveSliceMs + 1, reader, [&](TClockedSocket* client) {
      // Reading stood back at nearly every read, with paint (and keys) waiting.
      EXPECT_GT(client->ReadStandBacks(), 8);
      EXPECT_GT(reader.paintsBeforeLastRead, 8);
      if (c.keyWaits) {
        EXPECT_GT(waiting.keys, 8);
      }
      // The timer ran between reads all through the download.
      EXPECT_GT(gaps.ticks, client->ReadStandBacks() / 2);
      EXPECT_LE(gaps.longestGap, 2);
    });
  }
}
