// A listening socket on the loopback address for the tests' own servers.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <cstdint>
#include <string>

// A listening socket on 127.0.0.1 at a port the system picks (in Port).
// Starts the socket library for the caller, who ends it with WSACleanup.
inline SOCKET ListenOnLoopback(int Backlog, uint16_t& Port) {
  WSADATA data;
  WSAStartup(0x0101, &data);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = inet_addr("127.0.0.1");
  bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  Port = ntohs(addr.sin_port);
  listen(listener, Backlog);
  return listener;
}

// A port of 127.0.0.1 on which nothing listens.
inline std::string UnusedPort() {
  uint16_t port = 0;
  SOCKET s = ListenOnLoopback(1, port);
  closesocket(s);
  WSACleanup();
  return std::to_string(port);
}
