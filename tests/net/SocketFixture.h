// Helpers of the socket component tests: a blocking loopback server on its
// own thread, an event recorder, and a component that records the errors it
// reports. Every wait is bounded in time, generously: the bounds only end a
// test that is failing anyway.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Forms.h"
#include "KSocket.h"
#include "LoopbackListener.h"
#include "PumpMessages.h"

// A server on 127.0.0.1 at a port the system picks. It accepts one
// connection and runs the script on it on its own thread, then closes it.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<void(SOCKET)> script) : script_(std::move(script)) {
    listener_ = ListenOnLoopback(1, port_);
    thread_ = std::thread([this] { Run(); });
  }
  ~LoopbackServer() {
    thread_.join();
    closesocket(listener_);
    WSACleanup();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Port() const { return std::to_string(port_); }
  bool Accepted() const { return accepted_; }
  // The script has run and the connection is closed.
  bool Done() const { return done_; }

  // Reads until Count bytes came, the peer closed or 30 seconds passed.
  static std::string ReadBytes(SOCKET s, std::size_t Count) {
    std::string got;
    char buf[4096];
    while (got.size() < Count) {
      int n =
          recv(s, buf, static_cast<int>(std::min<std::size_t>(sizeof buf, Count - got.size())), 0);
      if (n <= 0) break;
      got.append(buf, n);
    }
    return got;
  }
  static void SendAll(SOCKET s, const std::string& Data) {
    std::size_t done = 0;
    while (done < Data.size()) {
      int n = send(s, Data.data() + done, static_cast<int>(Data.size() - done), 0);
      if (n <= 0) return;
      done += n;
    }
  }
  // Waits (at most 30 seconds) until the peer closes.
  static void AwaitPeerClose(SOCKET s) {
    char buf[256];
    while (recv(s, buf, sizeof buf, 0) > 0) {
    }
  }

 private:
  void Run() {
    RunScript();
    done_ = true;
  }
  void RunScript() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener_, &readable);
    timeval wait{30, 0};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) return;
    SOCKET s = accept(listener_, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    accepted_ = true;
    DWORD timeout = 30000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    script_(s);
    closesocket(s);
  }

  std::function<void(SOCKET)> script_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::atomic<bool> accepted_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The message of the socket exception F raises, or a note that it raised none.
template <class F>
std::string SocketMessageOf(F f) {
  try {
    f();
  } catch (const ESocketException& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

inline const char* StateName(TSocketState s) {
  static const char* const names[] = {"invalid",   "opened",    "bound",     "connecting",
                                      "connected", "accepting", "listening", "closed"};
  return names[s];
}

// Lets a server on another thread tell when the client has read everything
// sent to it so far and left its read notification, so the server can send
// its next piece only then and the pieces never arrive as one however busy
// the machine is. (Counting the bytes a notification took by the waiting
// count before and after it miscounts when the server answers something
// the notification sent before it ends.)
class TTakingSocket : public TKSocket {
  KL_CLASS(TTakingSocket, TKSocket)
 public:
  explicit TTakingSocket(TComponent* AOwner) : TKSocket(AOwner) {}
  bool DoDataAvailable(WORD Error) override {
    handle = HSocket();
    ++inside;
    const bool handled = TKSocket::DoDataAvailable(Error);
    --inside;
    return handled;
  }
  // On the server's thread, after its send returned (the loopback holds the
  // bytes at the client's end by then): nothing waits unread.
  bool HasTakenAll() const {
    const SOCKET s = handle;
    if (s == INVALID_SOCKET || inside > 0) return false;
    u_long n = 0;
    return ioctlsocket(s, FIONREAD, &n) != 0 || n == 0;
  }

 private:
  std::atomic<SOCKET> handle{INVALID_SOCKET};
  std::atomic<int> inside{0};
};

// On the server's thread: waits until Client has taken all that was sent to
// it (30 seconds only when failing).
inline void AwaitTaken(const TTakingSocket* Client) {
  for (int waited = 0; !Client->HasTakenAll() && waited < 30000; waited += 2) Sleep(2);
}

// Writes every event of the sockets it is attached to into one log.
class TSocketRecorder : public TObject {
  KL_CLASS(TSocketRecorder, TObject)
 public:
  void Attach(TCustomKSocket* S, bool ReadData = true) {
    S->OnChangeState = TChangeState(this, &TSocketRecorder::ChangeState);
    S->OnSessionConnected = TSessionConnected(this, &TSocketRecorder::SessionConnected);
    S->OnSessionClosed = TSessionClosed(this, &TSocketRecorder::SessionClosed);
    S->OnSessionAvailable = TSessionAvailable(this, &TSocketRecorder::SessionAvailable);
    if (ReadData) S->OnDataAvailable = TDataAvailable(this, &TSocketRecorder::DataAvailable);
    S->OnDataSent = TDataSent(this, &TSocketRecorder::DataSent);
    S->OnDnsLookupDone = TDnsLookupDone(this, &TSocketRecorder::DnsLookupDone);
  }
  void ChangeState(TObject*, TSocketState OldState, TSocketState NewState) {
    log.push_back(std::string("state ") + StateName(OldState) + ">" + StateName(NewState));
  }
  void SessionConnected(TObject* Sender, WORD Error) {
    log.push_back("connected " + std::to_string(Error));
    if (onConnected) onConnected(static_cast<TCustomKSocket*>(Sender));
  }
  void SessionClosed(TObject*, WORD Error) { log.push_back("closed " + std::to_string(Error)); }
  void SessionAvailable(TObject* Sender, WORD Error) {
    log.push_back("available " + std::to_string(Error));
    if (onAvailable) onAvailable(static_cast<TCustomKSocket*>(Sender));
  }
  void DataAvailable(TObject* Sender, WORD) {
    AnsiString text = static_cast<TCustomKSocket*>(Sender)->ReceiveText();
    if (text.empty()) return;
    received += text;
    log.push_back("data " + text);
  }
  void DataSent(TObject* Sender, WORD Error) {
    log.push_back("sent " + std::to_string(Error));
    if (onSent) onSent(static_cast<TCustomKSocket*>(Sender));
  }
  void DnsLookupDone(TObject*, WORD Error) { log.push_back("dns " + std::to_string(Error)); }
  void AttachSocks(TCustomSocksKSocket* S) {
    S->OnSocksConnected = TSessionConnected(this, &TSocketRecorder::SocksConnected);
    S->OnSocksError = TSocksErrorEvent(this, &TSocketRecorder::SocksError);
    S->OnSocksAuthState = TSocksAuthStateEvent(this, &TSocketRecorder::SocksAuthState);
  }
  void SocksConnected(TObject*, WORD Error) {
    log.push_back("socks connected " + std::to_string(Error));
  }
  void SocksError(TObject*, int Error, const AnsiString& Msg) {
    log.push_back("socks error " + std::to_string(Error) + " " + Msg);
  }
  void SocksAuthState(TObject*, TSocksAuthState State) {
    static const char* const names[] = {"started", "succeeded", "failed", "not required"};
    log.push_back(std::string("auth ") + names[State]);
  }
  bool Has(const std::string& Entry) const {
    for (const std::string& e : log)
      if (e == Entry) return true;
    return false;
  }

  std::vector<std::string> log;
  std::string received;
  std::function<void(TCustomKSocket*)> onConnected;
  std::function<void(TCustomKSocket*)> onAvailable;
  std::function<void(TCustomKSocket*)> onSent;
};

// Compares a log with expected entries; an entry starting with "?" may be
// missing (the platform may or may not send that notification).
inline ::testing::AssertionResult LogMatches(const std::vector<std::string>& Log,
                                             const std::vector<std::string>& Expected) {
  std::size_t i = 0;
  for (const std::string& e : Expected) {
    bool optional = !e.empty() && e[0] == '?';
    std::string want = optional ? e.substr(1) : e;
    if (i < Log.size() && Log[i] == want) {
      ++i;
    } else if (!optional) {
      std::string all;
      for (const std::string& l : Log) all += "  " + l + "\n";
      return ::testing::AssertionFailure() << "expected \"" << want << "\" at " << i << "; log:\n"
                                           << all;
    }
  }
  if (i != Log.size()) {
    std::string all;
    for (const std::string& l : Log) all += "  " + l + "\n";
    return ::testing::AssertionFailure() << "unexpected entries from " << i << "; log:\n" << all;
  }
  return ::testing::AssertionSuccess();
}

// A socket that records the message of every error it reports, whichever
// way the error then goes.
class TRecordingSocket : public TKSocket {
  KL_CLASS(TRecordingSocket, TKSocket)
 public:
  explicit TRecordingSocket(TComponent* AOwner) : TKSocket(AOwner) {}
  void RaiseError(const AnsiString& Msg) override {
    errors.push_back(Msg);
    TKSocket::RaiseError(Msg);
  }
  std::vector<std::string> errors;
};

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeForms(); }
  void TearDown() override { Application->ProcessMessages(); }

  // Handles messages until the condition holds (see PumpMessagesUntil).
  static bool PumpUntil(const std::function<bool()>& Condition, DWORD TimeoutMs = 30000) {
    return PumpMessagesUntil(Condition, TimeoutMs);
  }
  static void Pump(DWORD Ms) {
    DWORD start = GetTickCount();
    do {
      Application->ProcessMessages();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < Ms);
  }

  TSocketRecorder recorder;
};
