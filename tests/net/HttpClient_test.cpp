// The HTTP client: its text helpers, the request on the wire and whole
// requests against servers on 127.0.0.1 that the tests run themselves.
#include "HttpClient.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DateUtils.h"
#include "ExtCtrls.h"
#include "HttpTestServer.h"
#include "SocketFixture.h"

namespace {

// ---------------------------------------------------------------------------
// Text helpers

struct TSplitCase {
  std::string url, base;
  std::string proto, user, pass, host, port, path;
};

TEST(HttpUrlTest, SplitUrlGivesEveryPart) {
  const std::vector<TSplitCase> cases = {
      {"http://user:pw@www.example.test:8080/dir/file.txt?a=1&b=2", "", "http", "user", "pw",
       "www.example.test", "8080", "/dir/file.txt?a=1&b=2"},
      {"http://host", "", "http", "", "", "host", "", ""},
      {"ftp://host/x", "", "ftp", "", "", "host", "", "/x"},
      {"host:81/a/b", "", "", "", "", "host", "81", "/a/b"},
      {"host?q=/x", "", "", "", "", "host", "", "?q=/x"},
      {"user@host/x", "", "", "user", "", "host", "", "/x"},
      {"u:p@host:99", "", "", "u", "p", "host", "99", ""},
      {"/abs/path.htm", "/base/x.htm", "http", "", "", "", "", "/abs/path.htm"},
      {"./here.htm", "/a/b/c.htm", "", "", "", "", "", "/a/b/here.htm"},
      {"../up.htm", "/a/b/c.htm", "", "", "", "", "", "/a/up.htm"},
      {"../../top.htm", "/a/b/c.htm", "", "", "", "", "", "/top.htm"},
      {"../../../over.htm", "/a/b/c.htm", "", "", "", "", "", "/over.htm"},
      {"./x", "nodir", "", "", "", "", "", "/x"},
      {"mailto:joe@host", "", "mailto", "joe", "", "host", "", ""},
      // "://" inside a query makes no protocol of what precedes it.
      {"host/x?u=a://b", "", "http", "", "", "host", "", "/x?u=a://b"},
      {"", "/kept", "", "", "", "", "", ""},
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.url);
    TUrlParts parts;
    parts.Path = c.base;
    SplitUrl(c.url, parts);
    EXPECT_EQ(parts.Proto, c.proto);
    EXPECT_EQ(parts.User, c.user);
    EXPECT_EQ(parts.Pass, c.pass);
    EXPECT_EQ(parts.Host, c.host);
    EXPECT_EQ(parts.Port, c.port);
    EXPECT_EQ(parts.Path, c.path);
  }
}

TEST(HttpUrlTest, DocumentNamesAndDirectories) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"/dir/file.txt", "file.txt"},
      {"/dir/file.txt?a=1/b", "file.txt"},
      {"/dir/", "document.htm"},
      {"/", "document.htm"},
      {"", "document.htm"},
      {"?query", "document.htm"},
      {"plain", "plain"},
      {"/" + std::string(300, 'x'), std::string(255, 'x')},
  };
  for (const auto& [path, name] : names) EXPECT_EQ(DeriveDocName(path), name) << path;
  EXPECT_EQ(UrlDirectory("/a/b/c.htm?x=/y"), "/a/b/");
  EXPECT_EQ(UrlDirectory("http://h/a"), "http://h/");
  EXPECT_EQ(UrlDirectory("c.htm"), "");
  EXPECT_EQ(ReplaceExtension("setup.exe", "htm"), "setup.htm");
  EXPECT_EQ(ReplaceExtension("index", "htm"), "index.htm");
}

TEST(HttpUrlTest, DateTextAndBase64) {
  EXPECT_EQ(HttpDateText(EncodeDate(1994, 11, 15) + EncodeTime(8, 12, 31, 0)),
            "Tue, 15 Nov 1994 08:12:31");
  EXPECT_EQ(HttpDateText(EncodeDate(1900, 1, 1)), "Mon, 01 Jan 1900 00:00:00");
  EXPECT_EQ(HttpDateText(EncodeDate(2026, 12, 6) + EncodeTime(23, 59, 59, 0)),
            "Sun, 06 Dec 2026 23:59:59");
  const std::vector<std::pair<std::string, std::string>> base64 = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"user:pass", "dXNlcjpwYXNz"},
      {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& [text, code] : base64) EXPECT_EQ(EncodeText(text), code);
}

// ---------------------------------------------------------------------------
// Relocation targets

class TRelocationProbe : public THttpClient {
  KL_CLASS(TRelocationProbe, THttpClient)
 public:
  explicit TRelocationProbe(TComponent* AOwner) : THttpClient(AOwner) {}
  void Compute(const AnsiString& Value) { ComputeRelocation(Value); }
  void Set(const AnsiString& Proxy, const AnsiString& Path) {
    proxy_ = Proxy;
    requestPath_ = Path;
    hostName_ = "origin";
    targetHost_ = Proxy.empty() ? "origin" : "proxyhost";
    targetPort_ = Proxy.empty() ? "8080" : "3128";
    originPort_ = "8080";
  }
  // The request's credentials, given for the origin.
  void SetCredentials(const AnsiString& User, const AnsiString& Pass) {
    authUser_ = User;
    authPassword_ = Pass;
    authOrigin_ = Origin();
  }
  // What the next request sends with it: "user:password" or nothing.
  std::string Sent() const {
    return authUser_.empty() || Origin() != authOrigin_ ? "" : authUser_ + ":" + authPassword_;
  }
};

struct TRelocationCase {
  std::string proxy, path, value;
  std::string requestPath, location, targetHost, hostName, targetPort;
};

class HttpTest : public SocketTest {};

TEST_F(HttpTest, RelocationTargets) {
  const std::vector<TRelocationCase> cases = {
      {"", "/dir/page.htm", "/new/x.htm", "/new/x.htm", "http://origin/new/x.htm", "origin",
       "origin", "8080"},
      {"", "/dir/page.htm?q", "sub/y.htm", "/dir/sub/y.htm", "http://origin/dir/sub/y.htm",
       "origin", "origin", "8080"},
      {"", "/dir/page.htm", "http://other:81/z", "/z", "http://other/z", "other", "other", "81"},
      {"", "/dir/page.htm", "http://other", "/", "http://other", "other", "other", "80"},
      {"", "/dir/page.htm", "http://", "/", "http://origin/", "origin", "origin", "80"},
      {"proxy", "http://origin:8080/dir/a", "/b", "http://origin:8080/b", "http://origin:8080/b",
       "proxyhost", "origin", "3128"},
      {"proxy", "http://origin:8080/dir/a", "c", "http://origin:8080/dir/c",
       "http://origin:8080/dir/c", "proxyhost", "origin", "3128"},
      {"proxy", "http://origin/dir/a", "http://other:81/z", "http://other:81/z",
       "http://other:81/z", "proxyhost", "other", "3128"},
      // The scheme's case does not matter.
      {"", "/dir/page.htm", "HTTP://other:81/z", "/z", "http://other/z", "other", "other", "81"},
  };
  for (const TRelocationCase& c : cases) {
    SCOPED_TRACE(c.proxy + " " + c.path + " -> " + c.value);
    TRelocationProbe* probe = Create<TRelocationProbe>(nullptr);
    probe->Set(c.proxy, c.path);
    probe->Compute(c.value);
    EXPECT_EQ(probe->RequestPath(), c.requestPath);
    EXPECT_EQ(probe->Location(), c.location);
    EXPECT_EQ(probe->TargetHost(), c.targetHost);
    EXPECT_EQ(probe->HostName(), c.hostName);
    EXPECT_EQ(probe->TargetPort(), c.targetPort);
    probe->Free();
  }
}

TEST_F(HttpTest, CredentialsFollowARelocationOnlyToTheirOrigin) {
  // The request holds "old:pw" for origin:8080.
  struct TCase {
    std::string proxy, value, sent;
  } cases[] = {
      {"", "/other/path", "old:pw"},
      {"", "sub/page", "old:pw"},
      {"", "http://origin:8080/x", "old:pw"},
      {"", "http://ORIGIN:8080/x", "old:pw"},
      // A user and password of the new location replace them only together.
      {"", "http://onlyuser@origin:8080/x", "old:pw"},
      {"", "http://new:np@origin:8080/x", "new:np"},
      {"", "http://new:np@elsewhere/x", "new:np"},
      // Another host, or another port of the same host, gets none.
      {"", "http://elsewhere/x", ""},
      {"", "http://onlyuser@elsewhere/x", ""},
      {"", "http://origin/x", ""},
      {"", "http://origin:8081/x", ""},
      {"proxy", "/b", "old:pw"},
      {"proxy", "c", "old:pw"},
      {"proxy", "http://origin:8080/z", "old:pw"},
      {"proxy", "http://elsewhere:8080/z", ""},
      {"proxy", "http://new:np@elsewhere/z", "new:np"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.proxy + " -> " + c.value);
    TRelocationProbe* probe = Create<TRelocationProbe>(nullptr);
    probe->Set(c.proxy, c.proxy.empty() ? "/dir/a" : "http://origin:8080/dir/a");
    probe->SetCredentials("old", "pw");
    probe->Compute(c.value);
    EXPECT_EQ(probe->Sent(), c.sent);
    probe->Free();
  }
  // Once gone to another host they stay gone, also on the way back.
  TRelocationProbe* probe = Create<TRelocationProbe>(nullptr);
  probe->Set("", "/dir/a");
  probe->SetCredentials("old", "pw");
  probe->Compute("http://elsewhere/x");
  probe->Compute("http://origin:8080/x");
  EXPECT_EQ(probe->Sent(), "");
  probe->Free();
}

// ---------------------------------------------------------------------------
// Whole requests

const char* const kOk = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
const std::string kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
const std::string kAgentLine = "User-Agent: Mozilla/3.0 (compatible)\r\n";

// Records the client's events.
class THttpRecorder : public TObject {
  KL_CLASS(THttpRecorder, TObject)
 public:
  void Attach(THttpClient* C) {
    C->OnHeaderBegin = TNotifyEvent(this, &THttpRecorder::HeaderBegin);
    C->OnHeaderEnd = TNotifyEvent(this, &THttpRecorder::HeaderEnd);
    C->OnDocBegin = TNotifyEvent(this, &THttpRecorder::DocBegin);
    C->OnDocData = TDocDataEvent(this, &THttpRecorder::DocData);
    C->OnDocEnd = TNotifyEvent(this, &THttpRecorder::DocEnd);
    C->OnLocationChange = TNotifyEvent(this, &THttpRecorder::LocationChange);
    C->OnRequestDone = THttpRequestDone(this, &THttpRecorder::RequestDone);
  }
  void HeaderBegin(TObject*) { log.push_back("header begin"); }
  void HeaderEnd(TObject*) { log.push_back("header end"); }
  void DocBegin(TObject*) { log.push_back("doc begin"); }
  void DocData(TObject*, const void* Buffer, int Len) {
    std::string block(static_cast<const char*>(Buffer), Len);
    log.push_back("doc data " + block);
    body += block;
  }
  void DocEnd(TObject*) { log.push_back("doc end"); }
  void LocationChange(TObject* Sender) {
    log.push_back("location " + static_cast<THttpClient*>(Sender)->Location());
  }
  void RequestDone(TObject*, THttpRequest Request, WORD Error) {
    log.push_back("done " + std::to_string(Request) + " " + std::to_string(Error));
    ++done;
  }
  void Timeout(TObject*) {
    // The request hangs: it is ended so the test can report it.
    fired = true;
    if (client) client->Abort();
  }
  std::vector<std::string> log;
  std::string body;
  int done = 0;
  bool fired = false;
  THttpClient* client = nullptr;
};

// A client whose synchronous requests are ended after 30 seconds at most: a
// request that hangs fails its test instead of stalling the run.
struct TGuardedClient {
  TGuardedClient() {
    client = Create<THttpClient>(nullptr);
    rec.client = client;
    rec.Attach(client);
    watchdog = Create<TTimer>(nullptr);
    watchdog->SetInterval(30000);
    watchdog->OnTimer = TNotifyEvent(&rec, &THttpRecorder::Timeout);
    watchdog->SetEnabled(true);
  }
  ~TGuardedClient() {
    watchdog->Free();
    client->Free();
  }
  // The message of the exception Get raised, with its code.
  std::string Get(THttpRequest Request = RequestGet) {
    try {
      client->RunRequest(Request);
    } catch (const EHttpException& e) {
      return std::to_string(e.ErrorCode()) + " " + e.Message();
    }
    return "";
  }
  THttpRecorder rec;
  THttpClient* client;
  TTimer* watchdog;
};

struct TRequestCase {
  const char* name;
  std::function<void(THttpClient*, const std::string& Port)> setup;
  std::function<std::string(const std::string& Port)> expected;
  THttpRequest request = RequestGet;
};

std::string ExpectedModifiedSince() {
  // 6 January 2026 12:30:00 local time, in UTC by the zone's standard bias.
  TIME_ZONE_INFORMATION zone;
  DWORD kind = GetTimeZoneInformation(&zone);
  long bias = zone.Bias + (kind == TIME_ZONE_ID_INVALID ? 0 : zone.StandardBias);
  TDateTime utc = EncodeDate(2026, 1, 6) + EncodeTime(12, 30, 0, 0) + bias / 1440.0;
  return HttpDateText(utc + 0.5 / 86400);
}

}  // namespace

TEST_F(HttpTest, RequestsOnTheWire) {
  TStringStream post("a=1&b=2");
  const std::vector<TRequestCase> cases = {
      {"direct GET",
       [](THttpClient* c, const std::string& port) {
         c->SetURL("http://127.0.0.1:" + port + "/dir/file.txt");
       },
       [](const std::string& port) {
         return "GET /dir/file.txt HTTP/1.0\r\n" + kAcceptLine + kAgentLine +
                "Host: 127.0.0.1:" + port + "\r\n\r\n";
       }},
      {"GET through a proxy, with its authorization",
       [](THttpClient* c, const std::string& port) {
         c->SetURL("http://localhost:8123/dir/file.txt?x=1");
         c->SetProxy("127.0.0.1:" + port);
         c->SetProxyUsername("pu");
         c->SetProxyPassword("pp");
       },
       [](const std::string&) {
         return "GET http://localhost:8123/dir/file.txt?x=1 HTTP/1.0\r\n" + kAcceptLine +
                kAgentLine + "Host: localhost:8123\r\nProxy-Authorization: Basic cHU6cHA=\r\n\r\n";
       }},
      {"Basic authorization from the URL",
       [](THttpClient* c, const std::string& port) {
         c->SetURL("http://user:pass@127.0.0.1:" + port + "/x");
       },
       [](const std::string& port) {
         return "GET /x HTTP/1.0\r\n" + kAcceptLine + kAgentLine + "Host: 127.0.0.1:" + port +
                "\r\nAuthorization: Basic dXNlcjpwYXNz\r\n\r\n";
       }},
      {"a password without a user sends no authorization",
       [](THttpClient* c, const std::string& port) {
         c->SetURL("http://127.0.0.1:" + port + "/x");
         c->SetPassword("secret");
       },
       [](const std::string& port) {
         return "GET /x HTTP/1.0\r\n" + kAcceptLine + kAgentLine + "Host: 127.0.0.1:" + port +
                "\r\n\r\n";
       }},
      {"range",
       [](THttpClient* c, const std::string& port) {
         c->SetURL("http://127.0.0.1:" + port + "/big.bin");
         c->SetContentRangeBegin("100");
         c->SetContentRangeEnd("199");
       },
       [](const std::string& port) {
         return "GET /big.bin HTTP/1.0\r\n" + kAcceptLine + kAgentLine + "Host: 127.0.0.1:" + port +
                "\r\nRange: bytes=100-199\r\n\r\n";
       }},
      {"POST",
       [&post](THttpClient* c, const std::string& port) {
         c->SetURL("http://127.0.0.1:" + port + "/form");
         post.SetPosition(3);  // the whole stream goes, whatever its position
         c->SetPostStream(&post);
       },
       [](const std::string& port) {
         return "POST /form HTTP/1.0\r\n" + kAcceptLine +
                "Content-Type: application/x-www-form-urlencoded\r\n" + kAgentLine +
                "Host: 127.0.0.1:" + port + "\r\nContent-Length: 7\r\n\r\na=1&b=2";
       },
       RequestPost},
      {"every optional line in its place",
       [](THttpClient* c, const std::string& port) {
         c->SetURL("http://127.0.0.1:" + port + "/");
         c->SetSender("me@here");
         c->SetReference("http://before/");
         c->SetNoCache(true);
         c->SetModifiedSince(EncodeDate(2026, 1, 6) + EncodeTime(12, 30, 0, 0));
         c->SetUsername("u");
         c->SetCookie("k=v");
         c->SetContentRangeEnd("9");
       },
       [](const std::string& port) {
         return "GET / HTTP/1.0\r\nFrom: me@here\r\n" + kAcceptLine +
                "Referer: http://before/\r\n" + kAgentLine + "Host: 127.0.0.1:" + port +
                "\r\nPragma: no-cache\r\nIf-Modified-Since: " + ExpectedModifiedSince() +
                " GMT\r\nAuthorization: Basic dTo=\r\nCookie: k=v\r\nRange: bytes=-9\r\n\r\n";
       }},
  };
  for (const TRequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server(1, [](int, const std::string&) { return std::string(kOk); });
    TGuardedClient g;
    c.setup(g.client, server.Port());
    EXPECT_EQ(g.Get(c.request), "");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], c.expected(server.Port()));
    EXPECT_EQ(g.rec.body, "ok");
    EXPECT_FALSE(g.rec.fired);
  }
}

TEST_F(HttpTest, ARangeServesOneRequestOnly) {
  HttpTestServer server(2, [](int, const std::string&) { return std::string(kOk); });
  TGuardedClient g;
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/f");
  g.client->SetContentRangeBegin("5");
  EXPECT_EQ(g.Get(), "");
  EXPECT_EQ(g.client->ContentRangeBegin(), "");
  // The second waits in the socket's own message loop.
  g.client->SetMultiThreaded(true);
  EXPECT_TRUE(g.client->Socket()->MultiThreaded());
  EXPECT_EQ(g.Get(), "");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("Range: bytes=5-\r\n"), std::string::npos);
  EXPECT_EQ(requests[1].find("Range:"), std::string::npos);
}

TEST_F(HttpTest, CredentialsOfAURLGoOnlyWithItsOwnRequestAndHost) {
  const std::string authorization = "Authorization: Basic bWU6cHc=\r\n";  // me:pw
  // A relocation on the same host, then a request to a URL without
  // credentials.
  HttpTestServer server(3, [](int i, const std::string&) {
    if (i == 0) return std::string("HTTP/1.0 302 Found\r\nLocation: /same\r\n\r\n");
    return std::string(kOk);
  });
  TGuardedClient g;
  g.client->SetURL("http://me:pw@127.0.0.1:" + server.Port() + "/a");
  EXPECT_EQ(g.Get(), "");
  EXPECT_EQ(g.client->Username(), "");
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/b");
  EXPECT_EQ(g.Get(), "");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].find(authorization), std::string::npos) << requests[0];
  // The same host, relocated: the same request still.
  EXPECT_NE(requests[1].find(authorization), std::string::npos) << requests[1];
  // A later URL without credentials sends none.
  EXPECT_EQ(requests[2].find("Authorization:"), std::string::npos) << requests[2];
  EXPECT_FALSE(g.rec.fired);
}

TEST_F(HttpTest, CredentialsDoNotFollowARelocationToAnotherHost) {
  HttpTestServer* server = nullptr;
  HttpTestServer own(2, [&server](int i, const std::string&) {
    if (i == 0)
      return "HTTP/1.0 302 Found\r\nLocation: http://localhost:" + server->Port() + "/b\r\n\r\n";
    return std::string(kOk);
  });
  server = &own;
  TGuardedClient g;
  g.client->SetURL("http://me:pw@127.0.0.1:" + own.Port() + "/a");
  EXPECT_EQ(g.Get(), "");
  auto requests = own.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("Authorization: Basic bWU6cHc=\r\n"), std::string::npos);
  EXPECT_EQ(requests[1], "GET /b HTTP/1.0\r\n" + kAcceptLine + kAgentLine +
                             "Host: localhost:" + own.Port() + "\r\n\r\n");
  // Nor do those the program set for the first host.
  HttpTestServer second(2, [&server](int i, const std::string&) {
    if (i == 0)
      return "HTTP/1.0 302 Found\r\nLocation: http://localhost:" + server->Port() + "/b\r\n\r\n";
    return std::string(kOk);
  });
  server = &second;
  g.client->SetURL("http://127.0.0.1:" + second.Port() + "/a");
  g.client->SetUsername("set");
  g.client->SetPassword("by hand");
  EXPECT_EQ(g.Get(), "");
  requests = second.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("Authorization: Basic c2V0OmJ5IGhhbmQ=\r\n"), std::string::npos);
  EXPECT_EQ(requests[1].find("Authorization:"), std::string::npos) << requests[1];
  EXPECT_FALSE(g.rec.fired);
}

TEST_F(HttpTest, AControlCharacterInAURLOrARelocationIsRefusedBeforeItIsSent) {
  // Nothing reaches the server: it waits two seconds for a connection.
  for (const char* path : {"/x\r\nX-Injected: 1", "/x\nX-Injected: 1", "/x\tz", "/x\x7f"}) {
    SCOPED_TRACE(path);
    HttpTestServer server(
        1, [](int, const std::string&) { return std::string(kOk); }, 2);
    TGuardedClient g;
    const std::string url = "http://127.0.0.1:" + server.Port() + "/x";
    g.client->SetURL(url + (path + 2));
    const std::string got = g.Get();
    EXPECT_EQ(got.substr(0, got.find(" (%")), "8 Refused URL: its character " +
                                                  std::to_string(url.size() + 1) +
                                                  " is a control character");
    EXPECT_EQ(g.client->State(), HttpReady);
    ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
    EXPECT_EQ(server.Served(), 0);
    EXPECT_TRUE(server.Requests().empty());
  }
  {
    HttpTestServer server(
        1, [](int, const std::string&) { return std::string(kOk); }, 2);
    TGuardedClient g;
    g.client->SetURL("http://127.0.0.1:" + server.Port() + "/x");
    g.client->SetProxy("127.0.0.1:" + server.Port() + "\r\n");
    EXPECT_EQ(g.Get().substr(0, 17), "8 Refused proxy: ");
    ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
    EXPECT_EQ(server.Served(), 0);
  }
  // A relocation whose target holds a CR (the line ends at the LF) is not
  // followed: no second request.
  HttpTestServer server(
      2,
      [](int i, const std::string&) {
        if (i == 0) return std::string("HTTP/1.0 302 Found\r\nLocation: /b\rX-Injected: 1\r\n\r\n");
        return std::string(kOk);
      },
      2);
  TGuardedClient g;
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/a");
  EXPECT_EQ(g.Get(),
            "404 Cannot follow a relocation to \"/b%0DX-Injected: 1\": it holds a control "
            "character");
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_FALSE(g.rec.fired);
}

TEST_F(HttpTest, AHeaderLineHoldingALineBreakFailsTheRequestUnsent) {
  HttpTestServer server(1, [](int, const std::string&) { return std::string(kOk); });
  TGuardedClient g;
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/a");
  g.client->SetAgent("agent\r\nX-Injected: 1");
  EXPECT_EQ(g.Get(),
            "404 Refused request line \"User-Agent\": its character 18 is a control character "
            "(%0D)");
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  // The connection was made and closed with nothing sent.
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "");
  EXPECT_FALSE(g.rec.fired);
}

namespace {

// AText with each "{P}" replaced by APort.
std::string WithPort(std::string AText, const std::string& APort) {
  for (std::size_t at; (at = AText.find("{P}")) != std::string::npos;) AText.replace(at, 3, APort);
  return AText;
}

// A GET of AUrl (through a proxy, the server, when AProxied), the server
// answering the first request with a relocation to ARelocation when one is
// given and then with the document: the last request the server read, with
// "{P}" in AUrl and ARelocation standing for the server's port.
struct TSentRequest {
  std::string request, port;
};

TSentRequest SentRequest(const std::string& AUrl, bool AProxied, const std::string& ARelocation) {
  const bool relocated = !ARelocation.empty();
  std::string relocation;  // set before the client connects
  HttpTestServer server(relocated ? 2 : 1, [&](int i, const std::string&) {
    if (i == 0 && relocated) return "HTTP/1.0 302 Found\r\nLocation: " + relocation + "\r\n\r\n";
    return std::string(kOk);
  });
  const TSentRequest sent{"", server.Port()};
  relocation = WithPort(ARelocation, sent.port);
  TGuardedClient g;
  g.client->SetURL(WithPort(AUrl, sent.port));
  if (AProxied) g.client->SetProxy("127.0.0.1:" + sent.port);
  EXPECT_EQ(g.Get(), "");
  EXPECT_EQ(g.rec.body, "ok");
  EXPECT_FALSE(g.rec.fired);
  const auto requests = server.Requests();
  EXPECT_EQ(requests.size(), relocated ? 2u : 1u);
  return {requests.empty() ? "" : requests.back(), sent.port};
}

std::string RequestLine(const std::string& ARequest) {
  return ARequest.substr(0, ARequest.find("\r\n"));
}

}  // namespace

TEST_F(HttpTest, ABlankOrAByteAbove127GoesPercentEncodedInTheRequestTarget) {
  // The request line as the server reads it, and what the server answered
  // first (a relocation, or the document).
  struct TCase {
    const char* name;
    std::string path, proxy, relocation, line;
  } cases[] = {
      {"a blank in the path", "/aa bz", "", "", "GET /aa%20bz HTTP/1.0"},
      {"a byte above 127 in the path", "/a\x80z", "", "", "GET /a%80z HTTP/1.0"},
      {"blanks and letters of another code page in the query", "/f?q=a b&n=\xE9t\xE9", "", "",
       "GET /f?q=a%20b&n=%E9t%E9 HTTP/1.0"},
      {"an escape already written stays as it is, a bare % is encoded", "/a%20b c%zz%", "", "",
       "GET /a%20b%20c%25zz%25 HTTP/1.0"},
      {"a blank in the URL given to a proxy", "/d i?x y", "proxy", "",
       "GET http://localhost:8123/d%20i?x%20y HTTP/1.0"},
      {"a relocation to a path holding both", "/old", "", "/new dir/\xFC.txt",
       "GET /new%20dir/%FC.txt HTTP/1.0"},
      {"a relocation relative to the current directory", "/dir/old", "", "a b",
       "GET /dir/a%20b HTTP/1.0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool proxied = !c.proxy.empty();
    const std::string url = (proxied ? "http://localhost:8123" : "http://127.0.0.1:{P}") + c.path;
    EXPECT_EQ(RequestLine(SentRequest(url, proxied, c.relocation).request), c.line);
  }
}

TEST_F(HttpTest, TheRequestLineAndHostAreWhatTheURLMeans) {
  // "{P}" stands for the server's port. Each row: the URL (through a proxy
  // when one is given), the relocation the server answers first with (none
  // when empty), and the request line and Host line the server reads last.
  struct TCase {
    std::string url, proxy, relocation, line, host;
  } cases[] = {
      {"http://127.0.0.1:{P}/a#part", "", "", "GET /a HTTP/1.0", "127.0.0.1:{P}"},
      {"http://127.0.0.1:{P}#part", "", "", "GET / HTTP/1.0", "127.0.0.1:{P}"},
      {"http://127.0.0.1:{P}/a?q=1#p?r=2", "", "", "GET /a?q=1 HTTP/1.0", "127.0.0.1:{P}"},
      {"http://127.0.0.1:{P}?q=a", "", "", "GET /?q=a HTTP/1.0", "127.0.0.1:{P}"},
      {"http://127.0.0.1:{P}/100%", "", "", "GET /100%25 HTTP/1.0", "127.0.0.1:{P}"},
      {"http://127.0.0.1:{P}/a%2", "", "", "GET /a%252 HTTP/1.0", "127.0.0.1:{P}"},
      {"http://127.0.0.1:{P}/a%4g%41%e9", "", "", "GET /a%254g%41%e9 HTTP/1.0", "127.0.0.1:{P}"},
      {"http://127.0.0.1:{P}/dir/old", "", "/b#part", "GET /b HTTP/1.0", "127.0.0.1:{P}"},
      {"http://127.0.0.1:{P}/dir/old", "", "c#part", "GET /dir/c HTTP/1.0", "127.0.0.1:{P}"},
      {"http://127.0.0.1:{P}/dir/old", "", "http://localhost:{P}?x=1#part", "GET /?x=1 HTTP/1.0",
       "localhost:{P}"},
      {"http://127.0.0.1:{P}/dir/old", "", "http://localhost:{P}#part", "GET / HTTP/1.0",
       "localhost:{P}"},
      {"http://localhost:8123?q=a#part", "proxy", "", "GET http://localhost:8123/?q=a HTTP/1.0",
       "localhost:8123"},
      {"http://localhost:8123/a%", "proxy", "", "GET http://localhost:8123/a%25 HTTP/1.0",
       "localhost:8123"},
      {"http://localhost:8123/dir/old", "proxy", "/b#part", "GET http://localhost:8123/b HTTP/1.0",
       "localhost:8123"},
      {"http://localhost:8123?q", "proxy", "c#part", "GET http://localhost:8123/c HTTP/1.0",
       "localhost:8123"},
      {"http://localhost:8123/dir/old", "proxy", "http://other:81?x#part",
       "GET http://other:81/?x HTTP/1.0", "other:81"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.url + " " + c.proxy + " -> " + c.relocation);
    const TSentRequest sent = SentRequest(c.url, !c.proxy.empty(), c.relocation);
    EXPECT_EQ(RequestLine(sent.request), WithPort(c.line, sent.port));
    EXPECT_NE(sent.request.find("\r\nHost: " + WithPort(c.host, sent.port) + "\r\n"),
              std::string::npos)
        << sent.request;
  }
}

TEST_F(HttpTest, TheHostLineCarriesThePortUnlessItIsTheDefault) {
  // Through a proxy any host name can be asked for; the connection goes to
  // the proxy.
  struct TCase {
    std::string url, host;
  } cases[] = {
      {"http://example/x", "example"},
      {"http://example:80/x", "example"},
      {"http://example:8080/x", "example:8080"},
      {"http://user:pw@example:81/x", "example:81"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.url);
    HttpTestServer server(1, [](int, const std::string&) { return std::string(kOk); });
    TGuardedClient g;
    g.client->SetURL(c.url);
    g.client->SetProxy("127.0.0.1:" + server.Port());
    EXPECT_EQ(g.Get(), "");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\r\nHost: " + c.host + "\r\n"), std::string::npos) << requests[0];
  }
  // A relocation to another port of the same host names the new one.
  HttpTestServer* server = nullptr;
  HttpTestServer first(1, [&server](int, const std::string&) {
    return "HTTP/1.0 302 Found\r\nLocation: http://localhost:" + server->Port() + "/b\r\n\r\n";
  });
  HttpTestServer second(1, [](int, const std::string&) { return std::string(kOk); });
  server = &second;
  TGuardedClient g;
  g.client->SetURL("http://localhost:" + first.Port() + "/a");
  EXPECT_EQ(g.Get(), "");
  ASSERT_EQ(first.Requests().size(), 1u);
  EXPECT_NE(first.Requests()[0].find("\r\nHost: localhost:" + first.Port() + "\r\n"),
            std::string::npos);
  ASSERT_EQ(second.Requests().size(), 1u);
  EXPECT_NE(second.Requests()[0].find("\r\nHost: localhost:" + second.Port() + "\r\n"),
            std::string::npos);
}

TEST_F(HttpTest, AReplyReachesTheStreamAndTheEvents) {
  // Lines ended by LF alone; the body comes in the same read as the header.
  HttpTestServer server(1, [](int, const std::string&) {
    return std::string(
        "HTTP/1.1 200 OK\nContent-Type: Text/Plain\r\nContent-Length: 11\n"
        "Content-Range: bytes 100-110/1000\nAccept-Ranges: bytes\n"
        "WWW-Authenticate: Basic realm=\"x\"\n\nline1\nline2");
  });
  TGuardedClient g;
  TMemoryStream* stream = Create<TMemoryStream>();
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/setup.exe");
  g.client->SetReceiveStream(stream);
  EXPECT_EQ(g.Get(), "");
  EXPECT_EQ(g.client->StatusCode(), 200);
  EXPECT_EQ(g.client->ReasonPhrase(), "OK");
  EXPECT_EQ(g.client->ContentLength(), 11);
  EXPECT_EQ(g.client->ContentType(), "text/plain");
  EXPECT_EQ(g.client->ContentRangeBegin(), "100");
  EXPECT_EQ(g.client->ContentRangeEnd(), "110");
  EXPECT_EQ(g.client->AcceptRanges(), "bytes");
  EXPECT_EQ(g.client->AuthenticationChallenges()->Text(), "Basic realm=\"x\"\r\n");
  EXPECT_EQ(g.client->ReceivedHeader()->Count(), 6);
  EXPECT_EQ(g.client->DocumentName(), "setup.exe");
  EXPECT_EQ(g.client->ReceivedCount(), 11);
  EXPECT_EQ(std::string(static_cast<const char*>(stream->Memory()), stream->Size()),
            "line1\nline2");
  ASSERT_TRUE(PumpUntil([&] { return g.rec.done > 0; }));
  EXPECT_TRUE(LogMatches(g.rec.log, {"header begin", "header end", "doc begin",
                                     "doc data line1\nline2", "doc end", "done 1 0"}));
  stream->Free();
}

TEST_F(HttpTest, AnErrorStatusRaisesAfterTheBodyArrived) {
  HttpTestServer server(1, [](int, const std::string&) {
    return std::string(
        "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<p>no such page</p>");
  });
  TGuardedClient g;
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/missing.exe");
  EXPECT_EQ(g.Get(), "404 Not Found");
  EXPECT_EQ(g.rec.body, "<p>no such page</p>");
  EXPECT_EQ(g.client->DocumentName(), "missing.htm");
  EXPECT_FALSE(g.rec.fired);
}

TEST_F(HttpTest, FailuresOfTheConnectionRaiseInsteadOfHanging) {
  struct TFailure {
    const char* name;
    std::function<std::string(int, const std::string&)> reply;  // null: nobody listens
    std::string raised;
    WORD error;
    int connections = 1;
    std::string port;  // of nobody listening when empty
  };
  const std::vector<TFailure> failures = {
      {"refused connect", nullptr, "404 Connection refused (Error #10061)", 10061, 1, ""},
      // The socket reports this through OnError, which the client binds.
      {"port that cannot be", nullptr,
       "404 can't connect: connect: KSocketResolvePort: Invalid Port.", WSAEINVAL, 1, "99999"},
      {"closed without a reply", [](int, const std::string&) { return std::string(); },
       "404 Connection closed without a reply", WSAECONNABORTED, 1, ""},
      {"body cut short",
       [](int, const std::string&) {
         return std::string("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
       },
       "404 Document incomplete: 10 of 100 bytes received", WSAECONNABORTED, 1, ""},
      {"endless relocations",
       [](int, const std::string&) {
         return std::string("HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n");
       },
       "404 Too many relocations", WSAELOOP, kHttpMaxRelocations + 1, ""},
      {"header cut short",
       [](int, const std::string&) {
         return std::string("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n");
       },
       "404 Connection closed before the end of the header", WSAECONNABORTED, 1, ""},
      {"header line too long",
       [](int, const std::string&) {
         return "HTTP/1.0 200 OK\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n";
       },
       "404 HTTP line too long", WSAECONNABORTED, 1, ""},
      {"status that is no number",
       [](int, const std::string&) { return std::string("HTTP/1.0 2x0 OK\r\n\r\n"); },
       "404 '2x0' is not a valid integer value", WSAECONNABORTED, 1, ""},
  };
  for (const TFailure& f : failures) {
    SCOPED_TRACE(f.name);
    std::unique_ptr<HttpTestServer> server;
    std::string port = f.port.empty() ? UnusedPort() : f.port;
    if (f.reply) {
      server = std::make_unique<HttpTestServer>(f.connections, f.reply);
      port = server->Port();
    }
    TGuardedClient g;
    g.client->SetURL("http://127.0.0.1:" + port + "/doc.txt");
    EXPECT_EQ(g.Get(), f.raised);
    EXPECT_FALSE(g.rec.fired);
    EXPECT_EQ(g.client->State(), HttpReady);
    ASSERT_TRUE(PumpUntil([&] { return g.rec.done > 0; }));
    EXPECT_EQ(g.rec.log.back(), "done 1 " + std::to_string(f.error));
    if (server) {
      ASSERT_TRUE(PumpUntil([&] { return server->Done(); }));
      EXPECT_EQ(server->Served(), f.connections);
    }
  }
}

TEST_F(HttpTest, ARelocatedPostIsFollowedAsAGet) {
  HttpTestServer server(2, [](int i, const std::string&) {
    if (i == 0) return std::string("HTTP/1.0 302 Found\r\nLocation: /other/doc.txt\r\n\r\n");
    return std::string("HTTP/1.0 200 OK\r\n\r\nmoved here");
  });
  TGuardedClient g;
  TStringStream post("x=1");
  g.client->SetPostStream(&post);
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/form");
  g.client->RunRequest(RequestPost);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].substr(0, 21), "POST /form HTTP/1.0\r\n");
  EXPECT_EQ(requests[1], "GET /other/doc.txt HTTP/1.0\r\n" + kAcceptLine + kAgentLine +
                             "Host: 127.0.0.1:" + server.Port() + "\r\n\r\n");
  EXPECT_EQ(g.rec.body, "moved here");
  EXPECT_EQ(g.client->Location(), "http://127.0.0.1/other/doc.txt");
  EXPECT_EQ(g.client->DocumentName(), "doc.txt");
  EXPECT_EQ(g.client->StatusCode(), 200);
  ASSERT_TRUE(PumpUntil([&] { return g.rec.done > 0; }));
  EXPECT_TRUE(LogMatches(
      g.rec.log,
      {"header begin", "header end", "location http://127.0.0.1/other/doc.txt", "header begin",
       "header end", "doc begin", "doc data moved here", "doc end", "done 1 0"}));
}

TEST_F(HttpTest, AnEmptyDocumentEndsWithoutWaitingForTheClose) {
  HttpTestServer server(1, [](int, const std::string&) {
    return std::string("HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n");
  });
  TGuardedClient g;
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/");
  EXPECT_EQ(g.Get(), "");
  EXPECT_EQ(g.client->StatusCode(), 204);
  // The client let the connection go.
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  ASSERT_TRUE(PumpUntil([&] { return g.rec.done > 0; }));
  EXPECT_TRUE(LogMatches(g.rec.log, {"header begin", "header end", "done 1 0"}));
}

TEST_F(HttpTest, AbortDuringTheLookupEndsTheRequest) {
  TGuardedClient g;
  g.client->SetURL("http://localhost:" + UnusedPort() + "/x");
  g.client->StartRequest(RequestGet);
  EXPECT_EQ(g.client->State(), HttpLookingUp);
  try {
    g.client->Get();
    ADD_FAILURE() << "a second request was accepted";
  } catch (const EHttpException& e) {
    EXPECT_EQ(e.ErrorCode(), 1);
    EXPECT_EQ(e.Message(), "HTTP component is busy");
  }
  g.client->Abort();
  EXPECT_EQ(g.client->State(), HttpReady);
  EXPECT_EQ(g.client->StatusCode(), 404);
  EXPECT_EQ(g.client->ReasonPhrase(), "Connection aborted on request");
  ASSERT_TRUE(PumpUntil([&] { return g.rec.done > 0; }));
  Pump(200);  // nothing of the cancelled look-up follows
  EXPECT_TRUE(LogMatches(g.rec.log, {"done 1 3"}));
  EXPECT_EQ(g.client->Socket()->State(), wsClosed);

  try {
    g.client->RunRequest(RequestPost);
    ADD_FAILURE() << "a POST without a body was accepted";
  } catch (const EHttpException& e) {
    EXPECT_EQ(e.ErrorCode(), 2);
    EXPECT_EQ(e.Message(), "HTTP component has nothing to post");
  }
}

TEST_F(HttpTest, ARequestThroughASocksProxyLeavesTheNextOneDirect) {
  std::string request;
  LoopbackServer proxy([&](SOCKET s) {
    LoopbackServer::ReadBytes(s, 3);
    LoopbackServer::SendAll(s, std::string("\x05\x00", 2));
    std::string connect = LoopbackServer::ReadBytes(s, 7 + 9);
    if (connect != std::string("\x05\x01\x00\x03\x09", 5) + "127.0.0.1" + "\x1f\x90") return;
    LoopbackServer::SendAll(s, std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90", 10));
    char buf[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, n);
    }
    LoopbackServer::SendAll(s, kOk);
  });
  TGuardedClient g;
  g.client->SetSocksServer("127.0.0.1");
  g.client->SetSocksPort(proxy.Port());
  g.client->SetURL("http://127.0.0.1:8080/via");
  EXPECT_EQ(g.Get(), "");
  EXPECT_EQ(g.rec.body, "ok");
  EXPECT_EQ(request,
            "GET /via HTTP/1.0\r\n" + kAcceptLine + kAgentLine + "Host: 127.0.0.1:8080\r\n\r\n");
  EXPECT_EQ(g.client->SocksServer(), "");
  EXPECT_EQ(g.client->SocksPort(), "");
  EXPECT_EQ(g.client->SocksLevel(), "5");

  HttpTestServer direct(1, [](int, const std::string&) { return std::string(kOk); });
  g.rec.body.clear();
  g.client->SetURL("http://127.0.0.1:" + direct.Port() + "/direct");
  EXPECT_EQ(g.Get(), "");
  EXPECT_EQ(g.rec.body, "ok");
  EXPECT_EQ(direct.Requests().size(), 1u);
}

TEST_F(HttpTest, AReplyWithoutHeaderIsTheDocument) {
  const std::string page = "<HTML><b>hi</b>\r\nmore\nend";
  HttpTestServer server(1, [&](int, const std::string&) { return page; });
  TGuardedClient g;
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/");
  EXPECT_EQ(g.Get(), "");
  EXPECT_EQ(g.rec.body, page);
  EXPECT_EQ(g.client->ContentType(), "text/html");
  EXPECT_EQ(g.client->StatusCode(), 0);
}

namespace {

class TCommandEditor : public TObject {
  KL_CLASS(TCommandEditor, TObject)
 public:
  void Command(TObject*, AnsiString& S) {
    seen.push_back(S);
    if (S.rfind("User-Agent: ", 0) == 0) S = "User-Agent: Keyloom";
  }
  void Begin(TObject*) { seen.push_back("(begin)"); }
  void End(TObject*) { seen.push_back("(end)"); }
  std::vector<std::string> seen;
};

}  // namespace

TEST_F(HttpTest, EachRequestLinePassesOnCommand) {
  HttpTestServer server(1, [](int, const std::string&) { return std::string(kOk); });
  TGuardedClient g;
  TCommandEditor editor;
  g.client->OnCommand = TOnCommand(&editor, &TCommandEditor::Command);
  g.client->OnRequestHeaderBegin = TNotifyEvent(&editor, &TCommandEditor::Begin);
  g.client->OnRequestHeaderEnd = TNotifyEvent(&editor, &TCommandEditor::End);
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/a");
  EXPECT_EQ(g.Get(), "");
  EXPECT_TRUE(LogMatches(
      editor.seen,
      {"(begin)", "GET /a HTTP/1.0", kAcceptLine.substr(0, kAcceptLine.size() - 2),
       "User-Agent: Mozilla/3.0 (compatible)", "Host: 127.0.0.1:" + server.Port(), "(end)", ""}));
  EXPECT_EQ(server.Requests().at(0), "GET /a HTTP/1.0\r\n" + kAcceptLine +
                                         "User-Agent: Keyloom\r\nHost: 127.0.0.1:" + server.Port() +
                                         "\r\n\r\n");
}

// ---------------------------------------------------------------------------
// Hostile and unusual replies

namespace {

// What a streaming server saw of its client.
struct TStreamOutcome {
  std::atomic<bool> clientGone{false};  // a send failed: the client closed
  std::atomic<long long> sent{0};
};

// A server script: reads the request, sends Head, then the blocks Next gives
// until it gives an empty one or a send fails (the client went). An endless
// reply ends when the client closes; a minute is the bound that only a
// failing client (one that never closes) reaches.
std::function<void(SOCKET)> StreamingReply(std::string Head, std::function<std::string()> Next,
                                           TStreamOutcome& Outcome) {
  return [Head, Next, &Outcome](SOCKET s) {
    std::string request;
    char buf[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, n);
    }
    const DWORD start = GetTickCount();
    std::string block = Head;
    while (!block.empty() && GetTickCount() - start < 60000) {
      std::size_t done = 0;
      while (done < block.size()) {
        int n = send(s, block.data() + done, static_cast<int>(block.size() - done), 0);
        if (n <= 0) {
          Outcome.clientGone = true;
          return;
        }
        done += n;
        Outcome.sent += n;
      }
      block = Next();
    }
    // The end of the reply; then until the client has closed too.
    shutdown(s, 1);
    LoopbackServer::AwaitPeerClose(s);
  };
}

std::size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

// Aborts the client from a timer and notes when.
class TTimedAbort : public TObject {
  KL_CLASS(TTimedAbort, TObject)
 public:
  void Fire(TObject*) {
    timer->SetEnabled(false);
    elapsed = static_cast<long>(GetTickCount() - start);
    received = client->ReceivedCount();
    client->Abort();
  }
  THttpClient* client = nullptr;
  TTimer* timer = nullptr;
  DWORD start = 0;
  long elapsed = -1;
  int64_t received = 0;
};

}  // namespace

TEST_F(HttpTest, AFastSenderLeavesTheMessageLoopToTimersAndAbort) {
  TStreamOutcome outcome;
  const std::string block(64 * 1024, 'x');
  LoopbackServer server(StreamingReply(
      "HTTP/1.0 200 OK\r\n\r\n", [&] { return block; }, outcome));
  TGuardedClient g;
  g.client->OnDocData = TDocDataEvent();  // the body is counted, not kept
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/endless");
  TTimedAbort aborter;
  aborter.client = g.client;
  aborter.timer = Create<TTimer>(nullptr);
  aborter.timer->SetInterval(3000);
  aborter.timer->OnTimer = TNotifyEvent(&aborter, &TTimedAbort::Fire);
  aborter.start = GetTickCount();
  aborter.timer->SetEnabled(true);
  EXPECT_EQ(g.Get(), "404 Connection aborted on request");
  // The timer waited its interval and came while the reply was running: the
  // endless reply gives the loop no pause, so only a loop that leaves room
  // for timers gets here (before the server's bound ends the reply).
  EXPECT_GE(aborter.elapsed, 2900);
  EXPECT_GT(aborter.received, 1 << 20);
  EXPECT_FALSE(g.rec.fired);
  EXPECT_EQ(g.client->Socket()->State(), wsClosed);
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  EXPECT_TRUE(outcome.clientGone);
  aborter.timer->Free();
}

namespace {

class TTickCounter : public TObject {
  KL_CLASS(TTickCounter, TObject)
 public:
  void Tick(TObject*) { ++ticks; }
  int ticks = 0;
};

}  // namespace

TEST_F(HttpTest, ALargeDocumentArrivesWholeWhileTimersKeepReadingStandingBack) {
  std::string document(4 << 20, '\0');
  std::mt19937 random(102);
  for (char& c : document) c = static_cast<char>(random() & 0xFF);
  bool sent = false;
  TStreamOutcome outcome;
  LoopbackServer server(StreamingReply(
      "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(document.size()) + "\r\n\r\n",
      [&]() -> std::string {
        if (sent) return "";
        sent = true;
        return document;
      },
      outcome));
  TGuardedClient g;
  g.client->OnDocData = TDocDataEvent();
  TMemoryStream* stream = Create<TMemoryStream>();
  g.client->SetReceiveStream(stream);
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/setup.exe");
  // A timer that is always due: reading stands back again and again.
  TTickCounter counter;
  TTimer* busy = Create<TTimer>(nullptr);
  busy->SetInterval(1);
  busy->OnTimer = TNotifyEvent(&counter, &TTickCounter::Tick);
  busy->SetEnabled(true);
  EXPECT_EQ(g.Get(), "");
  busy->Free();
  EXPECT_GT(counter.ticks, 0);
  EXPECT_EQ(g.client->ReceivedCount(), static_cast<int64_t>(document.size()));
  ASSERT_EQ(stream->Size(), static_cast<int64_t>(document.size()));
  EXPECT_TRUE(std::memcmp(stream->Memory(), document.data(), document.size()) == 0);
  EXPECT_FALSE(g.rec.fired);
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  stream->Free();
}

TEST_F(HttpTest, AReplyHeaderBeyondItsBoundsFailsAndClosesTheConnection) {
  struct TBoundCase {
    const char* name;
    std::string head;
    std::function<std::function<std::string()>()> blocks;  // a fresh generator per run
    std::string raised;
  };
  const std::vector<TBoundCase> cases = {
      {"two million short lines", "HTTP/1.0 200 OK\r\n",
       [] {
         return [lines = 0]() mutable -> std::string {
           if (lines >= 2000000) return lines++ == 2000000 ? "\r\nbody" : "";
           lines += 1000;
           std::string batch;
           for (int i = 0; i < 1000; ++i) batch += "X-Line: 1\r\n";
           return batch;
         };
       },
       "404 HTTP header too long"},
      // Longer than the loopback's buffers take: the server learns that the
      // client closed from a failed send, however slowly the client reads.
      {"a line of 16 MB", "HTTP/1.0 200 OK\r\nX-Big: ",
       [] {
         return [bytes = 0]() mutable -> std::string {
           if (bytes >= (16 << 20)) return bytes++ == (16 << 20) ? "\r\n\r\nbody" : "";
           bytes += 64 * 1024;
           return std::string(64 * 1024, 'a');
         };
       },
       "404 HTTP line too long"},
      {"a header that never ends", "HTTP/1.0 200 OK\r\n",
       [] { return [] { return "X-More: " + std::string(190, 'm') + "\r\n"; }; },
       "404 HTTP header too long"},
  };
  for (const TBoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    TStreamOutcome outcome;
    LoopbackServer server(StreamingReply(c.head, c.blocks(), outcome));
    TGuardedClient g;
    TMemoryStream* stream = Create<TMemoryStream>();
    g.client->SetReceiveStream(stream);
    g.client->SetURL("http://127.0.0.1:" + server.Port() + "/header");
    const std::size_t before = PrivateBytes();
    EXPECT_EQ(g.Get(), c.raised);
    // Measured while the client still holds what it kept of the reply.
    EXPECT_LT(PrivateBytes(), before + (16u << 20));
    EXPECT_LE(g.client->ReceivedHeader()->Count(), kHttpMaxHeaderLines);
    EXPECT_EQ(stream->Size(), 0);
    EXPECT_EQ(g.client->Socket()->State(), wsClosed);
    EXPECT_FALSE(g.rec.fired);
    ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
    EXPECT_TRUE(outcome.clientGone);
    stream->Free();
  }
}

TEST_F(HttpTest, OnlyAnUnderstoodStatusLineStartsADocument) {
  std::mt19937 random(20261212);
  std::string noise;
  for (int i = 0; i < 300; ++i) noise += static_cast<char>(random() & 0xFF);
  struct TStatusCase {
    const char* name;
    std::string reply;
    std::string raised;
    int status;
    std::string body;
  };
  const std::string invalid = "404 Invalid HTTP status line";
  const std::vector<TStatusCase> cases = {
      {"HTTP/1.0 200", "HTTP/1.0 200 OK\r\n\r\nbody", "", 200, "body"},
      {"HTTP/1.1 404", "HTTP/1.1 404 Not Found\r\n\r\nbody", "404 Not Found", 404, "body"},
      {"no reason", "HTTP/1.0 200\nContent-Length: 4\n\nbody", "", 200, "body"},
      {"HTTP/2", "HTTP/2 503\r\n\r\nbody", invalid, 404, ""},
      {"ICY", "ICY 200 OK\r\n\r\nbody", invalid, 404, ""},
      {"an empty line", "\r\n\r\nbody", invalid, 404, ""},
      {"random bytes", noise + "\r\n\r\nbody", invalid, 404, ""},
      {"a code cut short", "HTTP/1.0 20\r\n\r\nbody", invalid, 404, ""},
      {"a code too long", "HTTP/1.0 2000 OK\r\n\r\nbody", invalid, 404, ""},
      {"cut short by the close", "HTTP/1.0 2", "404 Connection closed without a reply", 404, ""},
  };
  for (const TStatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server(1, [&](int, const std::string&) { return c.reply; });
    TGuardedClient g;
    TMemoryStream* stream = Create<TMemoryStream>();
    g.client->SetReceiveStream(stream);
    g.client->SetURL("http://127.0.0.1:" + server.Port() + "/version.txt");
    EXPECT_EQ(g.Get(), c.raised);
    EXPECT_EQ(g.client->StatusCode(), c.status);
    EXPECT_EQ(std::string(static_cast<const char*>(stream->Memory()), stream->Size()), c.body);
    EXPECT_EQ(g.rec.body, c.body);
    EXPECT_FALSE(g.rec.fired);
    ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
    stream->Free();
  }
}

namespace {

class TCountProbe : public THttpClient {
  KL_CLASS(TCountProbe, THttpClient)
 public:
  explicit TCountProbe(TComponent* AOwner) : THttpClient(AOwner) {}
  void Deliver(int64_t CountBefore, const AnsiString& Block) {
    receivedCount_ = CountBefore;
    bodyBlocks_ = 1;
    lastReceived_ = Block;
    ProcessBodyData();
  }
};

}  // namespace

TEST_F(HttpTest, LengthsAndCountsPast2GiB) {
  HttpTestServer server(2, [](int i, const std::string&) {
    return "HTTP/1.0 200 OK\r\nContent-Length: 3000000000\r\n\r\n" +
           std::string(i == 0 ? "" : "abc");
  });
  TGuardedClient g;
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/huge.bin");
  EXPECT_EQ(g.Get(RequestHead), "");
  EXPECT_EQ(g.client->ContentLength(), 3000000000LL);
  EXPECT_EQ(g.Get(), "404 Document incomplete: 3 of 3000000000 bytes received");
  EXPECT_EQ(g.client->ContentLength(), 3000000000LL);

  TCountProbe* probe = Create<TCountProbe>(nullptr);
  probe->Deliver((int64_t{1} << 31) - 100, AnsiString(300, 'b'));
  EXPECT_EQ(probe->ReceivedCount(), (int64_t{1} << 31) + 200);
  probe->Deliver(int64_t{5} << 30, "four");
  EXPECT_EQ(probe->ReceivedCount(), (int64_t{5} << 30) + 4);
  probe->Free();
}

TEST_F(HttpTest, ARelocationToAnotherSchemeFails) {
  HttpTestServer server(1, [](int, const std::string&) {
    return std::string("HTTP/1.0 302 Found\r\nLocation: https://127.0.0.1/secure/doc.txt\r\n\r\n");
  });
  TGuardedClient g;
  g.client->SetURL("http://127.0.0.1:" + server.Port() + "/doc.txt");
  EXPECT_EQ(g.Get(), "404 Cannot follow a relocation to https://: protocol not supported");
  EXPECT_FALSE(g.rec.fired);
  ASSERT_TRUE(PumpUntil([&] { return g.rec.done > 0; }));
  for (const std::string& e : g.rec.log) EXPECT_NE(e.rfind("location", 0), 0u) << e;
  // Nothing was asked of the server a second time (which would have been
  // refused and failed otherwise).
  ASSERT_TRUE(PumpUntil([&] { return server.Done(); }));
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpTest, ASocksRefusalShowsWhatTheProxyAnswered) {
  struct TSocksRefusal {
    const char* level;
    std::string request;  // what the proxy reads after its greeting (if any)
    std::string reply;
    std::string raised;
  };
  const std::vector<TSocksRefusal> cases = {
      {"5", std::string("\x05\x01\x00\x03\x09", 5) + "127.0.0.1" + "\x1f\x90",
       std::string("\x05\x02\x00\x01\x00\x00\x00\x00\x00\x00", 10),
       "404 connection not allowed by ruleset (Error #20005)"},
      {"4", std::string("\x04\x01\x1f\x90\x7f\x00\x00\x01\x00", 9),
       std::string("\x00\x5b\x00\x00\x00\x00\x00\x00", 8),
       "404 request rejected or failed (Error #20016)"},
  };
  for (const TSocksRefusal& c : cases) {
    SCOPED_TRACE(c.level);
    std::string got;
    LoopbackServer proxy([&](SOCKET s) {
      if (c.level[0] == '5') {
        LoopbackServer::ReadBytes(s, 3);
        LoopbackServer::SendAll(s, std::string("\x05\x00", 2));
      }
      got = LoopbackServer::ReadBytes(s, c.request.size());
      LoopbackServer::SendAll(s, c.reply);
      LoopbackServer::AwaitPeerClose(s);
    });
    TGuardedClient g;
    g.client->SetSocksServer("127.0.0.1");
    g.client->SetSocksPort(proxy.Port());
    g.client->SetSocksLevel(c.level);
    g.client->SetURL("http://127.0.0.1:8080/via");
    EXPECT_EQ(g.Get(), c.raised);
    EXPECT_FALSE(g.rec.fired);
    ASSERT_TRUE(PumpUntil([&] { return proxy.Done(); }));
    EXPECT_EQ(got, c.request);
  }
}
