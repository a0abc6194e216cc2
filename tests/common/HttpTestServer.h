// A small HTTP/1.0 server on 127.0.0.1 for the tests of the HTTP client and
// of its users: it takes up to a given number of connections one after the
// other, reads each request (header and announced body), records it and
// answers with what the test's responder gives, then closes. Every wait is
// bounded in time, generously: the bounds only end a failing test.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListener.h"

class HttpTestServer {
 public:
  // Responder(index of the connection, request) gives the reply bytes.
  // Each connection is awaited AcceptSeconds (0: 30, ample for a slow, busy
  // machine; the destructor does not wait them out).
  HttpTestServer(int Connections, std::function<std::string(int, const std::string&)> Responder,
                 long AcceptSeconds = 0)
      : connections_(Connections), responder_(std::move(Responder)), acceptSeconds_(AcceptSeconds) {
    listener_ = ListenOnLoopback(5, port_);
    thread_ = std::thread([this] { Run(); });
  }
  ~HttpTestServer() {
    stop_ = true;
    thread_.join();
    closesocket(listener_);
    WSACleanup();
  }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::string Port() const { return std::to_string(port_); }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  int Served() const { return served_; }
  bool Done() const { return done_; }

 private:
  void Run() {
    for (int i = 0; i < connections_ && !stop_; ++i) {
      if (!AwaitConnection((acceptSeconds_ ? acceptSeconds_ : 30L) * 1000)) break;
      SOCKET s = accept(listener_, nullptr, nullptr);
      if (s == INVALID_SOCKET) break;
      DWORD timeout = 30000;
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                 sizeof timeout);
      std::string request = ReadRequest(s);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      std::string reply = responder_(i, request);
      std::size_t sent = 0;
      while (sent < reply.size()) {
        int n = send(s, reply.data() + sent, static_cast<int>(reply.size() - sent), 0);
        if (n <= 0) break;
        sent += n;
      }
      shutdown(s, 1);
      // Until the client has closed too, so nothing it sent resets the line.
      char buf[256];
      while (recv(s, buf, sizeof buf, 0) > 0) {
      }
      closesocket(s);
      ++served_;
    }
    done_ = true;
  }
  // In short slices, so that the destructor need not wait the whole time.
  bool AwaitConnection(long Ms) {
    for (long waited = 0; waited < Ms && !stop_; waited += 100) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(listener_, &readable);
      timeval wait{0, 100000};
      const int ready = select(0, &readable, nullptr, nullptr, &wait);
      if (ready != 0) return ready == 1;
    }
    return false;
  }
  static std::string ReadRequest(SOCKET s) {
    std::string got;
    char buf[4096];
    std::size_t end;
    while ((end = got.find("\r\n\r\n")) == std::string::npos) {
      int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) return got;
      got.append(buf, n);
    }
    std::size_t length = 0;
    std::size_t at = got.find("Content-Length: ");
    if (at != std::string::npos && at < end) length = std::stoul(got.substr(at + 16));
    while (got.size() < end + 4 + length) {
      int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, n);
    }
    return got;
  }

  int connections_;
  std::function<std::string(int, const std::string&)> responder_;
  long acceptSeconds_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::atomic<int> served_{0};
  std::atomic<bool> done_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
