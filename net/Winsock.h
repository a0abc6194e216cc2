// The run-time binding of the Windows Sockets 1.1 library: it is loaded by
// name on first use and given back when the last socket component goes, so a
// program that never opens a socket never starts the network stack. Also the
// resolvers that turn host, port and protocol texts into numbers and the
// English texts of the error codes that every socket error message carries.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <cstdint>

#include "Classes.h"
#include "StartupTable.h"
#include "SysUtils.h"

KL_EXCEPTION(ESocketException, Exception)

inline constexpr const char* kWinsockLibraryName = "wsock32.dll";

// Address of the named entry point, loading and starting the library first
// when needed. An empty name only loads the library and returns nil.
FARPROC WinsockEntry(const AnsiString& Name);
// Cleans up and frees the library when it is loaded, forgets every cached
// entry point, and sets the count of live socket components to 0.
void UnloadWinsock();
// The library handle while loaded, else nil.
HMODULE WinsockLibrary();

// The count of live socket components: each one adds itself when made and
// takes itself away when freed; the last one unloads the library.
int LiveSocketCount();
void AddLiveSocket();
// The count after taking one away.
int RemoveLiveSocket();

// The entry points, each bound by name on its first call and called with its
// arguments unchanged afterwards.
namespace WSock {
int WSAStartup(WORD Version, WSADATA* Data);
int WSACleanup();
void WSASetLastError(int Error);
int WSAGetLastError();
int WSACancelAsyncRequest(HANDLE AsyncTaskHandle);
HANDLE WSAAsyncGetHostByName(HWND Wnd, u_int Msg, const char* Name, char* Buf, int BufLen);
HANDLE WSAAsyncGetHostByAddr(HWND Wnd, u_int Msg, const char* Addr, int Len, int Type, char* Buf,
                             int BufLen);
int WSAAsyncSelect(SOCKET s, HWND Wnd, u_int Msg, long Event);
servent* getservbyname(const char* Name, const char* Proto);
protoent* getprotobyname(const char* Name);
hostent* gethostbyname(const char* Name);
SOCKET socket(int Af, int Type, int Protocol);
int shutdown(SOCKET s, int How);
int setsockopt(SOCKET s, int Level, int OptName, const char* OptVal, int OptLen);
int sendto(SOCKET s, const char* Buf, int Len, int Flags, const sockaddr* To, int ToLen);
int send(SOCKET s, const char* Buf, int Len, int Flags);
int listen(SOCKET s, int Backlog);
int ioctlsocket(SOCKET s, long Cmd, u_long* Arg);
int getsockname(SOCKET s, sockaddr* Name, int* NameLen);
int getpeername(SOCKET s, sockaddr* Name, int* NameLen);
int connect(SOCKET s, const sockaddr* Name, int NameLen);
int closesocket(SOCKET s);
int bind(SOCKET s, const sockaddr* Name, int NameLen);
SOCKET accept(SOCKET s, sockaddr* Addr, int* AddrLen);
int recv(SOCKET s, char* Buf, int Len, int Flags);
int recvfrom(SOCKET s, char* Buf, int Len, int Flags, sockaddr* From, int* FromLen);
u_short ntohs(u_short v);
u_short htons(u_short v);
char* inet_ntoa(in_addr a);
unsigned long inet_addr(const char* Text);
}  // namespace WSock

// Text helpers of the resolvers.
bool IsDigit(char Ch);
// Leading blanks, then decimal digits up to the first other character; no
// sign. A value that does not fit an int is held at the largest int.
int ParseDecimal(const AnsiString& Text);
// Four decimal parts of at most 255 separated by three dots, optionally with
// blanks before and after.
bool IsDottedIPv4(const AnsiString& Text);

// IPv4 address of a dotted address or host name, in network byte order.
uint32_t KSocketResolveHost(const AnsiString& Host);
// Port number (host byte order) of a decimal text or service name.
uint16_t KSocketResolvePort(const AnsiString& Port, const AnsiString& Proto);
// Protocol number of a decimal text or protocol name.
int KSocketResolveProto(const AnsiString& Proto);

// English text of a Windows Sockets error code.
AnsiString WinsockErrorText(int Code);
// Appends the dotted text of every address of the host entry, in order.
void CopyHostAddresses(const hostent* Host, TStrings* List);

// The program-end step: gives the library back when it is still loaded.
void FinalizeWinsock();
inline constexpr TUnitEntry WinsockUnit{"Winsock", nullptr, FinalizeWinsock};
