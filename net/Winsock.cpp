/*
 * Calls the sockets library without linking to it: each WSock wrapper looks up its function by
 * name through Entry, which caches the address in the single TWinsockBinding. The first lookup
 * goes through WinsockEntry, which loads the library and runs WSAStartup, so any wrapper may throw
 * ESocketException on its first call. UnloadWinsock undoes this and empties the cache, after which
 * the next wrapper call starts again from the load. The resolvers check their text first, handle
 * plain numbers themselves where they can and ask the library only for names. Their failures also
 * come out as ESocketException.
 */
#include "Winsock.h"

#include <climits>
#include <cstring>

namespace {

// One cache slot for each wrapped function. KS_ENTRY builds the enumerator by putting an e before
// the function name, so the spelling must match exactly, while the order is free. eEntryCount must
// stay last because it sizes the cache.
enum TEntryIndex {
  eWSAStartup,
  eWSACleanup,
  eWSASetLastError,
  eWSAGetLastError,
  eWSACancelAsyncRequest,
  eWSAAsyncGetHostByName,
  eWSAAsyncGetHostByAddr,
  eWSAAsyncSelect,
  egetservbyname,
  egetprotobyname,
  egethostbyname,
  esocket,
  eshutdown,
  esetsockopt,
  esendto,
  esend,
  elisten,
  eioctlsocket,
  egetsockname,
  egetpeername,
  econnect,
  eclosesocket,
  ebind,
  eaccept,
  erecv,
  erecvfrom,
  entohs,
  ehtons,
  einet_ntoa,
  einet_addr,
  eEntryCount
};

// The process-wide binding. It is used only from the thread that owns the
// socket components, so it needs no lock. Invariant: every cached address is
// nil while the library handle is nil.
struct TWinsockBinding {
  HMODULE library = nullptr;
  FARPROC entries[eEntryCount] = {};
  // Counts components, not library loads: the library may be loaded while this is 0, and the count
  // may be above 0 before anything is loaded.
  int liveSockets = 0;
  WSADATA data = {};
};

// A static local is built on the first call, so the binding can also be used while other static
// objects are still being constructed.
TWinsockBinding& Binding() {
  static TWinsockBinding binding;
  return binding;
}

// The cached address of one entry point, looked up on its first call.
template <class Fn>
Fn Entry(TEntryIndex index, const char* name) {
  // The slot is held by reference, so the address found below lands in the cache itself. When
  // WinsockEntry throws, the slot stays nil and the next call looks the name up again.
  FARPROC& slot = Binding().entries[index];
  if (!slot) slot = WinsockEntry(name);
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(slot));
}

}  // namespace

// Returns the address without caching it; caching is left to Entry. Callers that keep the result
// themselves must drop it after UnloadWinsock, since it points into the freed library.
FARPROC WinsockEntry(const AnsiString& Name) {
  TWinsockBinding& b = Binding();
  if (!b.library) {
    HMODULE module = LoadLibraryA(kWinsockLibraryName);
    if (!module)
      throw ESocketException("Unable to load wsock32.dll Error #" + IntToStr(GetLastError()));
    // This must be set before WSAStartup is called. That wrapper comes back into WinsockEntry to
    // find its own address, and with the handle still nil it would load the library and recurse
    // again without end.
    b.library = module;
    // A failed start leaves the library loaded: later calls bind without
    // starting it again until an unload clears the handle.
    int rc = WSock::WSAStartup(0x0101, &b.data);
    // WSAStartup returns its error directly; WSAGetLastError cannot be relied on before a
    // successful start.
    if (rc != 0)
      throw ESocketException(Format("%s: WSAStartup error #%d", {kWinsockLibraryName, rc}));
  }
  // Comes after the load and start, so an empty name still does that work and reports its
  // failures.
  if (Name.empty()) return nullptr;
  FARPROC proc = GetProcAddress(b.library, Name.c_str());
  if (!proc)
    throw ESocketException("Procedure " + Name + " not found in " + kWinsockLibraryName +
                           " Error #" + IntToStr(GetLastError()));
  return proc;
}

// Can be called repeatedly: with no library loaded it only resets the count.
void UnloadWinsock() {
  TWinsockBinding& b = Binding();
  if (b.library) {
    // The cached address is used when there is one; otherwise it is looked up directly. Going
    // through WinsockEntry instead could throw in the middle of the unload, whereas here a missing
    // function just skips the cleanup call.
    if (FARPROC cleanup = b.entries[eWSACleanup] ? b.entries[eWSACleanup]
                                                 : GetProcAddress(b.library, "WSACleanup"))
      reinterpret_cast<int(WINAPI*)()>(reinterpret_cast<void*>(cleanup))();
    FreeLibrary(b.library);
    b.library = nullptr;
    // The cached addresses point into the library just freed. Left in place, they would make Entry
    // skip the reload and call into unmapped memory.
    for (FARPROC& entry : b.entries) entry = nullptr;
  }
  b.liveSockets = 0;
}

HMODULE WinsockLibrary() { return Binding().library; }

int LiveSocketCount() { return Binding().liveSockets; }
void AddLiveSocket() { ++Binding().liveSockets; }
// Only counts. The caller has to compare the result with 0 and call UnloadWinsock itself.
int RemoveLiveSocket() { return --Binding().liveSockets; }

void FinalizeWinsock() { UnloadWinsock(); }

// ---------------------------------------------------------------------------
// Entry points

namespace WSock {

// The leading :: picks the function declared by winsock.h, not the wrapper of the same name in
// this namespace, so the pointer type carries the right signature and calling convention. decltype
// does not evaluate its operand, so no import of the function is created. For send it gives the
// slot esend and the lookup name "send".
#define KS_ENTRY(name) Entry<decltype(&::name)>(e##name, #name)

int WSAStartup(WORD Version, WSADATA* Data) { return KS_ENTRY(WSAStartup)(Version, Data); }
int WSACleanup() { return KS_ENTRY(WSACleanup)(); }
void WSASetLastError(int Error) { KS_ENTRY(WSASetLastError)(Error); }
int WSAGetLastError() { return KS_ENTRY(WSAGetLastError)(); }
int WSACancelAsyncRequest(HANDLE AsyncTaskHandle) {
  return KS_ENTRY(WSACancelAsyncRequest)(AsyncTaskHandle);
}
HANDLE WSAAsyncGetHostByName(HWND Wnd, u_int Msg, const char* Name, char* Buf, int BufLen) {
  return KS_ENTRY(WSAAsyncGetHostByName)(Wnd, Msg, Name, Buf, BufLen);
}
HANDLE WSAAsyncGetHostByAddr(HWND Wnd, u_int Msg, const char* Addr, int Len, int Type, char* Buf,
                             int BufLen) {
  return KS_ENTRY(WSAAsyncGetHostByAddr)(Wnd, Msg, Addr, Len, Type, Buf, BufLen);
}
int WSAAsyncSelect(SOCKET s, HWND Wnd, u_int Msg, long Event) {
  return KS_ENTRY(WSAAsyncSelect)(s, Wnd, Msg, Event);
}
servent* getservbyname(const char* Name, const char* Proto) {
  return KS_ENTRY(getservbyname)(Name, Proto);
}
protoent* getprotobyname(const char* Name) { return KS_ENTRY(getprotobyname)(Name); }
hostent* gethostbyname(const char* Name) { return KS_ENTRY(gethostbyname)(Name); }
SOCKET socket(int Af, int Type, int Protocol) { return KS_ENTRY(socket)(Af, Type, Protocol); }
int shutdown(SOCKET s, int How) { return KS_ENTRY(shutdown)(s, How); }
int setsockopt(SOCKET s, int Level, int OptName, const char* OptVal, int OptLen) {
  return KS_ENTRY(setsockopt)(s, Level, OptName, OptVal, OptLen);
}
int sendto(SOCKET s, const char* Buf, int Len, int Flags, const sockaddr* To, int ToLen) {
  return KS_ENTRY(sendto)(s, Buf, Len, Flags, To, ToLen);
}
int send(SOCKET s, const char* Buf, int Len, int Flags) {
  return KS_ENTRY(send)(s, Buf, Len, Flags);
}
int listen(SOCKET s, int Backlog) { return KS_ENTRY(listen)(s, Backlog); }
int ioctlsocket(SOCKET s, long Cmd, u_long* Arg) { return KS_ENTRY(ioctlsocket)(s, Cmd, Arg); }
int getsockname(SOCKET s, sockaddr* Name, int* NameLen) {
  return KS_ENTRY(getsockname)(s, Name, NameLen);
}
int getpeername(SOCKET s, sockaddr* Name, int* NameLen) {
  return KS_ENTRY(getpeername)(s, Name, NameLen);
}
int connect(SOCKET s, const sockaddr* Name, int NameLen) {
  return KS_ENTRY(connect)(s, Name, NameLen);
}
int closesocket(SOCKET s) { return KS_ENTRY(closesocket)(s); }
int bind(SOCKET s, const sockaddr* Name, int NameLen) { return KS_ENTRY(bind)(s, Name, NameLen); }
SOCKET accept(SOCKET s, sockaddr* Addr, int* AddrLen) { return KS_ENTRY(accept)(s, Addr, AddrLen); }
int recv(SOCKET s, char* Buf, int Len, int Flags) { return KS_ENTRY(recv)(s, Buf, Len, Flags); }
int recvfrom(SOCKET s, char* Buf, int Len, int Flags, sockaddr* From, int* FromLen) {
  return KS_ENTRY(recvfrom)(s, Buf, Len, Flags, From, FromLen);
}
// Even the byte-order helpers go through the library, so a mere conversion can load and start it.
u_short ntohs(u_short v) { return KS_ENTRY(ntohs)(v); }
u_short htons(u_short v) { return KS_ENTRY(htons)(v); }
char* inet_ntoa(in_addr a) { return KS_ENTRY(inet_ntoa)(a); }
unsigned long inet_addr(const char* Text) { return KS_ENTRY(inet_addr)(Text); }

#undef KS_ENTRY

}  // namespace WSock

// ---------------------------------------------------------------------------
// Resolvers

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// Text without leading digits, such as "abc" or an empty one, gives 0, and "80x" gives 80. Callers
// that must tell these apart have to check the text first.
int ParseDecimal(const AnsiString& Text) {
  std::size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  long long value = 0;
  for (; i < Text.size() && IsDigit(Text[i]); ++i) {
    value = value * 10 + (Text[i] - '0');
    // Tested after each digit, so value is at most INT_MAX before the next multiplication and the
    // long long cannot overflow, however long the text is.
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

bool IsDottedIPv4(const AnsiString& Text) {
  const std::size_t n = Text.size();
  std::size_t i = 0;
  while (i < n && Text[i] == ' ') ++i;
  if (i < n && Text[i] == '.') return false;
  int dots = 0;
  int part = 0;
  for (; i < n; ++i) {
    char c = Text[i];
    if (IsDigit(c)) {
      // Held just above 255 so that a long run of digits cannot overflow.
      part = part > 255 ? 256 : part * 10 + (c - '0');
    } else if (c == '.') {
      // Each dot closes a part, so the part before it is checked here and the last one at the
      // final return. A digit must follow the dot, which refuses "1..2.3" and "1.2.3.".
      if (++dots > 3 || part > 255 || i == n - 1 || !IsDigit(Text[i + 1])) return false;
      part = 0;
    } else {
      for (; i < n; ++i)
        if (Text[i] != ' ') return false;
      break;
    }
  }
  return dots == 3 && part <= 255;
}

// The dotted form is decided before any lookup, so an address never goes to the name service. The
// name lookup blocks the calling thread until it is answered.
uint32_t KSocketResolveHost(const AnsiString& Host) {
  if (Host.empty() || Host.size() > 256)
    throw ESocketException("KSocketResolveHost: '" + Host + "' Invalid Hostname.");
  AnsiString trimmed = Trim(Host);
  if (IsDottedIPv4(Host)) {
    unsigned long addr = WSock::inet_addr(trimmed.c_str());
    if (addr == INADDR_NONE && trimmed != "255.255.255.255")
      throw ESocketException("KSocketResolveHost: '" + Host + "' Invalid IP address.");
    return static_cast<uint32_t>(addr);
  }
  hostent* entry = WSock::gethostbyname(trimmed.c_str());
  if (!entry || !entry->h_addr_list || !entry->h_addr_list[0])
    throw ESocketException(Format("KSocketResolveHost: Cannot convert host address '%s', Error #%d",
                                  {Host, WSock::WSAGetLastError()}));
  uint32_t addr;
  // Takes the first address of the host only. The entry belongs to the sockets library and may be
  // overwritten by a later call, so the four bytes are copied out.
  std::memcpy(&addr, entry->h_addr_list[0], sizeof addr);
  return addr;
}

uint16_t KSocketResolvePort(const AnsiString& Port, const AnsiString& Proto) {
  if (Port.empty() || Port.size() >= 32)
    throw ESocketException("KSocketResolvePort: Invalid Port.");
  // Checked even when the port is a number and the protocol is not needed, so port "80" with an
  // empty protocol still throws.
  if (Proto.empty() || Proto.size() >= 32)
    throw ESocketException("KSocketResolvePort: Invalid Proto.");
  if (IsDigit(Port[0])) {
    // A number that does not fit 16 bits is refused rather than wrapped.
    int value = ParseDecimal(Port);
    if (value > 65535) throw ESocketException("KSocketResolvePort: Invalid Port.");
    return static_cast<uint16_t>(value);
  }
  AnsiString port = Trim(Port);
  AnsiString proto = Trim(Proto);
  // A protocol of blanks only is trimmed to empty and passed as null, which makes getservbyname
  // accept the service under any protocol.
  servent* service = WSock::getservbyname(port.c_str(), proto.empty() ? nullptr : proto.c_str());
  if (!service)
    throw ESocketException(Format("KSocketResolvePort: Cannot convert port '%s', Error #%d",
                                  {Port, WSock::WSAGetLastError()}));
  // The service entry holds the port in network order: port 80 reads as 0x5000 on a little-endian
  // machine, and ntohs turns it back into 80.
  return WSock::ntohs(static_cast<u_short>(service->s_port));
}

int KSocketResolveProto(const AnsiString& Proto) {
  if (Proto.empty() || Proto.size() >= 32)
    throw ESocketException("KSocketResolveProto: Invalid Protocol.");
  AnsiString proto = Trim(Proto);
  if (!proto.empty() && IsDigit(proto[0])) {
    // Protocol numbers are 8 bits wide.
    int value = ParseDecimal(proto);
    if (value > 255) throw ESocketException("KSocketResolveProto: Invalid Protocol.");
    return value;
  }
  protoent* entry = WSock::getprotobyname(proto.c_str());
  if (!entry)
    throw ESocketException(Format("KSocketResolveProto: Cannot convert protocol '%s', Error #%d",
                                  {proto, WSock::WSAGetLastError()}));
  return entry->p_proto;
}

// ---------------------------------------------------------------------------
// Error texts

AnsiString WinsockErrorText(int Code) {
  switch (Code) {
    case 0:
      return "No Error";
    case 10004:
      return "Interrupted system call";
    case 10009:
      return "Bad file number";
    case 10013:
      return "Permission denied";
    case 10014:
      return "Bad address";
    case 10022:
      return "Invalid argument";
    case 10024:
      return "Too many open files";
    case 10035:
      return "Operation would block";
    case 10036:
      return "Operation now in progress";
    case 10037:
      return "Operation already in progress";
    case 10038:
      return "Socket operation on non-socket";
    case 10039:
      return "Destination address required";
    case 10040:
      return "Message too long";
    case 10041:
      return "Protocol wrong type for socket";
    case 10042:
      return "Protocol not available";
    case 10043:
      return "Protocol not supported";
    case 10044:
      return "Socket type not supported";
    case 10045:
      return "Operation not supported on socket";
    case 10046:
      return "Protocol family not supported";
    case 10047:
      return "Address family not supported by protocol family";
    case 10048:
      return "Address already in use";
    case 10049:
      return "Address not available";
    case 10050:
      return "Network is down";
    case 10051:
      return "Network is unreachable";
    case 10052:
      return "Network dropped connection on reset";
    case 10053:
      return "Connection aborted";
    case 10054:
      return "Connection reset by peer";
    case 10055:
      return "No buffer space available";
    case 10056:
      return "Socket is already connected";
    case 10057:
      return "Socket is not connected";
    case 10058:
      return "Can't send after socket shutdown";
    case 10059:
      return "Too many references: can't splice";
    case 10060:
      return "Connection timed out";
    case 10061:
      return "Connection refused";
    case 10062:
      return "Too many levels of symbolic links";
    case 10063:
      return "File name too long";
    case 10064:
      return "Host is down";
    case 10065:
      return "No route to host";
    case 10066:
      return "Directory not empty";
    case 10067:
      return "Too many processes";
    case 10068:
      return "Too many users";
    case 10069:
      return "Disc quota exceeded";
    case 10070:
      return "Stale NFS file handle";
    case 10071:
      return "Too many levels of remote in path";
    case 10091:
      return "Network sub-system is unusable";
    case 10092:
      return "WinSock DLL cannot support this application";
    case 10093:
      return "WinSock not initialized";
    case 11001:
      return "Host not found";
    case 11002:
      return "Non-authoritative host not found";
    case 11003:
      return "Non-recoverable error";
    case 11004:
      return "No Data";
    default:
      return "Not a WinSock error";
  }
}

// Adds to what the list already holds, and leaves it as it is when the host entry or its address
// array is null. The array itself ends with a null pointer.
void CopyHostAddresses(const hostent* Host, TStrings* List) {
  if (!Host || !Host->h_addr_list) return;
  for (char** addr = Host->h_addr_list; *addr; ++addr) {
    in_addr a;
    std::memcpy(&a, *addr, sizeof a);
    // inet_ntoa returns a buffer that the sockets library reuses, so each text must be taken over
    // before the next round.
    List->Add(WSock::inet_ntoa(a));
  }
}
