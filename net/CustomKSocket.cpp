#include "CustomKSocket.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Forms.h"
#include "Types.h"

namespace {

constexpr long kConnectEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;  // 59
constexpr long kListenEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;                // 43
constexpr long kDupEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;                  // 51
static_assert(kConnectEvents == 59 && kListenEvents == 43 && kDupEvents == 51);

int SocketTypeOf(int Proto) {
  switch (Proto) {
    case IPPROTO_TCP:
      return SOCK_STREAM;
    case IPPROTO_UDP:
      return SOCK_DGRAM;
    default:
      return SOCK_RAW;
  }
}

// The pointer of the component lives in window long 0; messages that arrive
// while it is nil (creation, destruction) get the default handling.
LRESULT CALLBACK SocketWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* socket = reinterpret_cast<TCustomKSocket*>(GetWindowLongPtrA(Wnd, 0));
  if (!socket) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  TMessage message;
  message.Msg = Msg;
  message.WParam = WParam;
  message.LParam = LParam;
  socket->SocketWndProc(message);
  return message.Result;
}

// Reading that stood back is taken up again as soon as the thread's message
// loop has taken out the messages it stood back for: a hook on message
// retrieval posts the resume notice, which then comes right after that
// message is handled. A timer alone would leave the line idle for ten
// milliseconds or more at every turn.
//
// The loop hands out input first, then painting, then timers. Reading that
// took up again at the first of them would starve the later ones whenever
// that one is always due again by the next turn (a reader that invalidates a
// progress bar at every read keeps a paint waiting): so each socket waits
// for the last kind that was waiting when it stood back. Should earlier kinds
// keep coming without end (a window that never stops asking for paint), the
// later ones would wait for ever anyway, and reading takes up again after a
// number of them.
struct TAwaitingWindow {
  HWND window;
  int rank;        // of the kind of message it waits for
  int passed = 0;  // messages of earlier kinds taken out meanwhile
};
struct TStandingBack {
  HHOOK hook = nullptr;
  std::vector<TAwaitingWindow> windows;  // socket windows waiting for the loop's turn
};
thread_local TStandingBack standingBack;

// The order in which the loop hands out the kinds reading stands back for;
// -1 for every other message.
constexpr int kInputTurn = 0, kPaintTurn = 1, kTimerTurn = 2;
// Messages of earlier kinds after which reading no longer waits for a later one.
constexpr int kMostTurnsPassed = 64;

int LoopTurnRank(UINT Msg) {
  if (Msg == WM_TIMER) return kTimerTurn;
  if (Msg == WM_PAINT) return kPaintTurn;
  if (Msg == WM_INPUT || (Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST) ||
      (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST) ||
      (Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCXBUTTONDBLCLK))
    return kInputTurn;
  return -1;
}

// The rank of the last kind among the queue-status bits Waiting.
int LastTurnWaiting(UINT Waiting) {
  if (Waiting & QS_TIMER) return kTimerTurn;
  if (Waiting & QS_PAINT) return kPaintTurn;
  return kInputTurn;
}

LRESULT CALLBACK ResumeAfterLoopTurn(int Code, WPARAM WParam, LPARAM LParam) {
  TStandingBack& s = standingBack;
  const HHOOK hook = s.hook;
  const int rank = Code == HC_ACTION && WParam == PM_REMOVE
                       ? LoopTurnRank(reinterpret_cast<const MSG*>(LParam)->message)
                       : -1;
  if (rank >= 0) {
    std::vector<HWND> resumed;
    auto done = [&](TAwaitingWindow& w) {
      if (w.rank > rank && ++w.passed < kMostTurnsPassed) return false;
      resumed.push_back(w.window);
      return true;
    };
    s.windows.erase(std::remove_if(s.windows.begin(), s.windows.end(), done), s.windows.end());
    if (s.windows.empty()) {
      UnhookWindowsHookEx(hook);
      s.hook = nullptr;
    }
    for (HWND w : resumed) PostMessageA(w, WM_KSOCKET_RESUME_READING, 0, 0);
  }
  return CallNextHookEx(hook, Code, WParam, LParam);
}

auto AwaitingWindow(HWND Window) {
  return [Window](const TAwaitingWindow& w) { return w.window == Window; };
}

void AwaitLoopTurn(HWND Window, int Rank) {
  TStandingBack& s = standingBack;
  auto it = std::find_if(s.windows.begin(), s.windows.end(), AwaitingWindow(Window));
  if (it == s.windows.end())
    s.windows.push_back({Window, Rank});
  else
    *it = {Window, Rank};
  if (!s.hook)
    s.hook = SetWindowsHookExA(WH_GETMESSAGE, ResumeAfterLoopTurn, nullptr, GetCurrentThreadId());
}

void StopAwaitingLoopTurn(HWND Window) {
  TStandingBack& s = standingBack;
  s.windows.erase(std::remove_if(s.windows.begin(), s.windows.end(), AwaitingWindow(Window)),
                  s.windows.end());
  if (s.windows.empty() && s.hook) {
    UnhookWindowsHookEx(s.hook);
    s.hook = nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifetime

TCustomKSocket::TCustomKSocket(TComponent* AOwner)
    : TComponent(AOwner),
      dnsResultList_(Create<TStringList>()),
      dnsBuffer_(std::make_unique<char[]>(kDnsBufferSize)) {}

TCustomKSocket::~TCustomKSocket() {
  // Only a half-made component still has any of these here (BeforeDestruction
  // takes them away otherwise).
  DeleteBufferedData();
  if (window_) {
    SetWindowLongPtrA(window_, 0, 0);
    DestroyWindow(window_);
  }
  FreeAndNil(dnsResultList_);
  // Blocks of cancelled look-ups whose completion never came stay allocated:
  // the library may not have finished with them.
}

void TCustomKSocket::AfterConstruction() {
  inherited::AfterConstruction();
  CreateSocketWindow();
  multiCastIpTTL_ = 1;
  ResetToDefaults();
  AddLiveSocket();
  counted_ = true;
}

void TCustomKSocket::BeforeDestruction() {
  inherited::BeforeDestruction();
  try {
    CancelLookup();
  } catch (...) {
  }
  // A component that goes away cannot report anything any more.
  if (state_ != wsClosed) {
    try {
      Close();
    } catch (...) {
    }
  }
  if (counted_) {
    counted_ = false;
    if (RemoveLiveSocket() < 1) UnloadWinsock();
  }
  DeleteBufferedData();
  DestroySocketWindow();
  if (LiveSocketCount() < 1) UnregisterClassA(kSocketWindowClass, HInstance());
}

void TCustomKSocket::CreateSocketWindow() {
  WNDCLASSA wc;
  if (!GetClassInfoA(HInstance(), kSocketWindowClass, &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = SocketWindowProc;
    wc.cbWndExtra = sizeof(void*);  // the component's pointer
    wc.hInstance = HInstance();
    wc.lpszClassName = kSocketWindowClass;
    RegisterClassA(&wc);
  }
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kSocketWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, HInstance(), nullptr);
  if (!window_) {
    RaiseError("Cannot create a hidden window for TKSocket");
    return;
  }
  SetWindowLongPtrA(window_, 0, reinterpret_cast<LONG_PTR>(this));
}

void TCustomKSocket::DestroySocketWindow() {
  if (!window_) return;
  StopAwaitingLoopTurn(window_);
  // Messages still queued for the window find no component any more.
  SetWindowLongPtrA(window_, 0, 0);
  if (DestroyWindow(window_)) window_ = nullptr;
}

void TCustomKSocket::ResetToDefaults() {
  sin_ = sockaddr_in{};
  sin_.sin_family = AF_INET;
  addrFormat_ = AF_INET;
  portAssigned_ = false;
  addrAssigned_ = false;
  addrResolved_ = false;
  portResolved_ = false;
  protoResolved_ = false;
  localPortResolved_ = false;
  protoAssigned_ = true;
  proto_ = IPPROTO_TCP;
  protoStr_ = "tcp";
  type_ = SOCK_STREAM;
  localPortStr_ = "0";
  localAddrStr_ = "0.0.0.0";
  lingerOnOff_ = wsLingerOn;
  lingerTimeout_ = 0;
  hSocket_ = INVALID_SOCKET;
  selectEvent_ = 0;
  if (readYielding_ && window_) {
    KillTimer(window_, kResumeReadingTimer);
    StopAwaitingLoopTurn(window_);
  }
  readYielding_ = false;
  ChangeState(wsClosed);
  allSent_ = true;
  paused_ = false;
  readCount_ = 0;
  closeReported_ = false;
}

void TCustomKSocket::DeleteBufferedData() {
  for (TBuffer* chunk : sendQueue_) FreeObj(chunk);
  sendQueue_.clear();
}

// ---------------------------------------------------------------------------
// Messages

void TCustomKSocket::SocketWndProc(TMessage& Message) {
  TLiveToken alive(this);
  try {
    switch (Message.Msg) {
      case WM_KSOCKET_SELECT:
        WMAsyncSelect(Message);
        break;
      case WM_KSOCKET_HOST_BY_NAME:
        WMAsyncGetHostByName(Message);
        break;
      case WM_KSOCKET_HOST_BY_ADDR:
        WMAsyncGetHostByAddr(Message);
        break;
      case WM_KSOCKET_CLOSE_DELAYED:
        Close();
        break;
      case WM_KSOCKET_RELEASE:
        Free();
        break;
      case WM_KSOCKET_TEST_EXCEPTION:
        throw ESocketException("Test exception in KSocket");
      case WM_KSOCKET_RESUME_READING:
        ResumeReading();
        break;
      case WM_TIMER:
        if (Message.WParam == kResumeReadingTimer)
          ResumeReading();
        else
          Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
        break;
      default:
        Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
    }
  } catch (Exception& E) {
    if (alive) HandleBgException(&E);
  } catch (...) {
    // Nothing may unwind through the window procedure.
    if (Application) Application->HandleException(alive ? this : nullptr);
  }
}

void TCustomKSocket::WMAsyncSelect(TMessage& Message) {
  const SOCKET socket = static_cast<SOCKET>(Message.WParam);
  if (socket != hSocket_ || paused_) return;
  const WORD events = WSAGETSELECTEVENT(Message.LParam);
  const WORD error = WSAGETSELECTERROR(Message.LParam);
  TLiveToken alive(this);
  // A handler may free the component or end the connection; the rest of the
  // notice is then no longer this connection's.
  auto gone = [&] { return !alive || hSocket_ != socket; };
  if ((events & FD_CONNECT) && state_ != wsConnected) {
    ChangeState(wsConnected);
    if (gone()) return;
    DoSessionConnected(error);
    if (gone()) return;
    if (error != 0 && state_ != wsClosed) Close();
    if (gone()) return;
  }
  if (events & FD_READ) {
    if (state_ != wsConnected) {
      ChangeState(wsConnected);
      if (gone()) return;
      DoSessionConnected(error);
      if (gone()) return;
    }
    // Reading that stands back leaves read notices to its timer.
    if (!readYielding_) ReceiveLoop(error, options_);
    if (gone()) return;
  }
  if (events & FD_WRITE) {
    TryToSend();
    if (gone()) return;
    if (allSent_) DoDataSent(error);
    if (gone()) return;
  }
  if (events & FD_ACCEPT) {
    DoSessionAvailable(error);
    if (gone()) return;
  }
  if ((events & FD_CLOSE) && state_ != wsConnecting) PeerClosed(error);
}

void TCustomKSocket::PeerClosed(WORD Error) {
  TLiveToken alive(this);
  // Everything that is still waiting is offered before the close.
  ReceiveLoop(0, options_ - wsoNoReceiveLoop, true);
  if (!alive) return;
  if (!closeReported_) {
    closeReported_ = true;
    DoSessionClosed(Error);
    if (!alive) return;
  }
  if (state_ != wsClosed) Close();
}

// ---------------------------------------------------------------------------
// State, properties and errors

void TCustomKSocket::ChangeState(TSocketState NewState) {
  TSocketState old = state_;
  state_ = NewState;
  DoChangeState(old, NewState);
}

void TCustomKSocket::SetAddr(const AnsiString& Value) {
  if (Value == addrStr_ && addrAssigned_) return;
  if (state_ != wsClosed) {
    RaiseError("Cannot change Addr if not closed");
    return;
  }
  addrStr_ = Trim(Value);
  addrAssigned_ = !addrStr_.empty();
  addrResolved_ = false;
}

void TCustomKSocket::SetPort(const AnsiString& Value) {
  if (Value == portStr_ && portAssigned_) return;
  if (state_ != wsClosed) {
    RaiseError("Cannot change Port if not closed");
    return;
  }
  portStr_ = Trim(Value);
  portAssigned_ = !portStr_.empty();
  portResolved_ = false;
}

void TCustomKSocket::SetProto(const AnsiString& Value) {
  if (Value == protoStr_ && protoAssigned_) return;
  if (state_ != wsClosed) {
    RaiseError("Cannot change Proto if not closed");
    return;
  }
  protoStr_ = Trim(Value);
  protoAssigned_ = !protoStr_.empty();
  protoResolved_ = false;
}

void TCustomKSocket::SetLocalPort(const AnsiString& Value) {
  if (state_ != wsClosed) {
    RaiseError("Cannot change LocalPort if not closed");
    return;
  }
  localPortStr_ = Value;
  localPortResolved_ = false;
}

void TCustomKSocket::SetLocalAddr(const AnsiString& Value) {
  if (state_ != wsClosed) {
    RaiseError("Cannot change LocalAddr if not closed");
    return;
  }
  localAddrStr_ = Value.empty() ? AnsiString("0.0.0.0") : Value;
}

TSocketSendFlags TCustomKSocket::SendFlags() const {
  return sendFlags_ == MSG_OOB ? wsSendUrgent : wsSendNormal;
}

void TCustomKSocket::SetSendFlags(TSocketSendFlags Value) {
  switch (Value) {
    case wsSendNormal:
      sendFlags_ = 0;
      break;
    case wsSendUrgent:
      sendFlags_ = MSG_OOB;
      break;
    default:
      RaiseError("Invalid SendFlags");
  }
}

void TCustomKSocket::RaiseErrorFmt(const AnsiString& Fmt, TVarRecs Args) {
  RaiseError(Format(Fmt, Args));
}

void TCustomKSocket::RaiseError(const AnsiString& Msg) {
  lastErrorMessage_ = Msg;
  if (settingUp_) {
    // A failed Connect leaves no half-made socket behind, and the report
    // finds the component closed.
    TLiveToken alive(this);
    GiveUpSetUp();
    if (!alive) return;
  }
  if (OnError)
    DoError();
  else
    throw ESocketException(Msg);
}

void TCustomKSocket::DoError() {
  if (OnError) OnError(this);
}

bool TCustomKSocket::SocketError(const AnsiString& FunctionName) {
  int code = WSock::WSAGetLastError();
  AnsiString msg =
      "Error " + IntToStr(code) + " in function " + FunctionName + "\r\n" + WinsockErrorText(code);
  if ((code == WSAECONNRESET || code == WSAENOTCONN) && state_ != wsClosed) {
    // The connection is gone: close it here and say so once.
    TLiveToken alive(this);
    if (hSocket_ != INVALID_SOCKET) WSock::closesocket(hSocket_);
    hSocket_ = INVALID_SOCKET;
    if (!closeReported_) {
      closeReported_ = true;
      DoSessionClosed(static_cast<WORD>(code));
      if (!alive) return false;
    }
    ChangeState(wsClosed);
    if (!alive) return false;
  }
  lastError_ = code;
  RaiseError(msg);
  return false;
}

void TCustomKSocket::HandleBgException(Exception* E) {
  bool canClose = true;
  TLiveToken alive(this);
  if (OnBgException) {
    try {
      OnBgException(this, E, canClose);
    } catch (...) {
    }
    if (!alive) return;
  }
  if (canClose) {
    try {
      Abort();
    } catch (...) {
    }
  }
}

// ---------------------------------------------------------------------------
// Events

bool TCustomKSocket::DoDataAvailable(WORD Error) {
  if (!OnDataAvailable) return false;
  OnDataAvailable(this, Error);
  return true;
}

void TCustomKSocket::DoSessionAvailable(WORD Error) {
  if (OnSessionAvailable) OnSessionAvailable(this, Error);
}

void TCustomKSocket::DoSessionConnected(WORD Error) {
  if (OnSessionConnected) OnSessionConnected(this, Error);
}

void TCustomKSocket::DoSessionClosed(WORD Error) {
  if (OnSessionClosed) OnSessionClosed(this, Error);
}

void TCustomKSocket::DoDataSent(WORD Error) {
  if (OnDataSent) OnDataSent(this, Error);
}

void TCustomKSocket::DoChangeState(TSocketState OldState, TSocketState NewState) {
  if (OnChangeState) OnChangeState(this, OldState, NewState);
}

void TCustomKSocket::DoDnsLookupDone(WORD Error) {
  if (OnDnsLookupDone) OnDnsLookupDone(this, Error);
}

// ---------------------------------------------------------------------------
// Connection set-up

bool TCustomKSocket::ResolveAll(const char* Operation, bool StreamUnlessUdp) {
  try {
    if (!protoResolved_) {
      proto_ = KSocketResolveProto(protoStr_);
      type_ = StreamUnlessUdp ? (proto_ == IPPROTO_UDP ? SOCK_DGRAM : SOCK_STREAM)
                              : SocketTypeOf(proto_);
      protoResolved_ = true;
    }
    if (!portResolved_) {
      port_ = KSocketResolvePort(portStr_, protoStr_);
      sin_.sin_port = WSock::htons(port_);
      portResolved_ = true;
    }
    if (!localPortResolved_) {
      localPortNum_ = KSocketResolvePort(localPortStr_, protoStr_);
      localPortResolved_ = true;
    }
    if (!addrResolved_) {
      sin_.sin_addr.s_addr = KSocketResolveHost(addrStr_);
      addrResolved_ = true;
    }
  } catch (Exception& E) {
    RaiseError(AnsiString(Operation) + ": " + E.Message());
    return false;
  }
  return true;
}

void TCustomKSocket::Connect() {
  if (hSocket_ != INVALID_SOCKET && state_ != wsClosed)
    return RaiseError("Connect: Socket already in use");
  if (!portAssigned_) return RaiseError("Connect: No Port Specified");
  if (!addrAssigned_) return RaiseError("Connect: No IP Address Specified");
  if (!protoAssigned_) return RaiseError("Connect: No Protocol Specified");
  if (!ResolveAll("connect", false)) return;

  DeleteBufferedData();
  hSocket_ = WSock::socket(AF_INET, type_, proto_);
  if (hSocket_ == INVALID_SOCKET) {
    SocketError("Connect (socket)");
    return;
  }
  // A new connection: its end is not reported yet, whatever ended the last one.
  closeReported_ = false;
  TLiveToken alive(this);
  // Until the connect is under way, a failure gives the socket up again
  // (RaiseError does it), so the next Connect is not refused as in use.
  settingUp_ = true;
  try {
    SetUpAndConnect();
  } catch (...) {
    if (alive) settingUp_ = false;
    throw;
  }
  if (alive) settingUp_ = false;
}

void TCustomKSocket::GiveUpSetUp() {
  settingUp_ = false;
  if (hSocket_ != INVALID_SOCKET) WSock::closesocket(hSocket_);
  hSocket_ = INVALID_SOCKET;
  if (state_ != wsClosed) ChangeState(wsClosed);
}

void TCustomKSocket::SetUpAndConnect() {
  TLiveToken alive(this);
  ChangeState(wsOpened);
  if (!alive) return;

  if (type_ == SOCK_DGRAM) {
    if (!BindLocal()) return;
    if (multiCast_ && multiCastIpTTL_ != 1) {
      int ttl = multiCastIpTTL_;
      if (::setsockopt(hSocket_, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl),
                       sizeof ttl) == SOCKET_ERROR) {
        SocketError("setsockopt(IP_MULTICAST_TTL)");
        return;
      }
    }
    if (sin_.sin_addr.s_addr == INADDR_BROADCAST) {
      int on = 1;
      if (::setsockopt(hSocket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                       sizeof on) == SOCKET_ERROR) {
        SocketError("setsockopt(SO_BROADCAST)");
        return;
      }
    }
  } else {
    int on = 1;
    const char* value = reinterpret_cast<const char*>(&on);
    if (WSock::setsockopt(hSocket_, SOL_SOCKET, SO_REUSEADDR, value, sizeof on) == SOCKET_ERROR) {
      SocketError("setsockopt(SO_REUSEADDR)");
      return;
    }
    if (options_.Contains(wsoTcpNoDelay) &&
        WSock::setsockopt(hSocket_, IPPROTO_TCP, TCP_NODELAY, value, sizeof on) == SOCKET_ERROR) {
      SocketError("setsockopt(IPPROTO_TCP, TCP_NODELAY)");
      return;
    }
    if (!SetLingerOption()) return;
    if (WSock::setsockopt(hSocket_, SOL_SOCKET, SO_KEEPALIVE, value, sizeof on) == SOCKET_ERROR) {
      SocketError("setsockopt(SO_KEEPALIVE)");
      return;
    }
    if ((localPortNum_ != 0 || localAddrStr_ != "0.0.0.0") && !BindLocal()) return;
  }

  selectEvent_ = kConnectEvents;
  if (WSock::WSAAsyncSelect(hSocket_, window_, WM_KSOCKET_SELECT, selectEvent_) != 0) {
    SocketError("WSAAsyncSelect");
    return;
  }
  if (type_ == SOCK_DGRAM) {
    settingUp_ = false;
    ChangeState(wsConnected);
    if (!alive) return;
    DoSessionConnected(0);
    return;
  }
  if (WSock::connect(hSocket_, reinterpret_cast<const sockaddr*>(&sin_), sizeof sin_) == 0 ||
      WSock::WSAGetLastError() == WSAEWOULDBLOCK) {
    settingUp_ = false;
    // The outcome arrives as FD_CONNECT.
    ChangeState(wsConnecting);
  } else {
    lastError_ = WSock::WSAGetLastError();
    SocketError("Connect");
  }
}

bool TCustomKSocket::SetLingerOption() {
  if (lingerOnOff_ == wsLingerNoSet) return true;
  if (hSocket_ == INVALID_SOCKET) {
    RaiseError("Cannot set linger option at this time");
    return false;
  }
  linger value;
  value.l_onoff = lingerOnOff_ == wsLingerOn ? 1 : 0;
  value.l_linger = static_cast<u_short>(lingerTimeout_);
  if (WSock::setsockopt(hSocket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value),
                        sizeof value) == SOCKET_ERROR)
    return SocketError("setsockopt(SO_LINGER)");
  return true;
}

bool TCustomKSocket::BindLocal() {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = WSock::htons(localPortNum_);
  try {
    local.sin_addr.s_addr = KSocketResolveHost(localAddrStr_);
  } catch (Exception& E) {
    // Reported like every other refusal, not raised past OnError.
    RaiseError("connect: " + E.Message());
    return false;
  }
  if (WSock::bind(hSocket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    RaiseErrorFmt("winsock.bind failed, error #%d", {WSock::WSAGetLastError()});
    return false;
  }
  int len = sizeof local;
  if (WSock::getsockname(hSocket_, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
    RaiseErrorFmt("winsock.getsockname failed, error #%d", {WSock::WSAGetLastError()});
    return false;
  }
  localPortNum_ = WSock::ntohs(local.sin_port);
  localPortStr_ = IntToStr(localPortNum_);
  return true;
}

void TCustomKSocket::Listen() {
  if (!portAssigned_) {
    WSock::WSASetLastError(WSAEINVAL);
    SocketError("listen: port not assigned");
    return;
  }
  if (!protoAssigned_) {
    WSock::WSASetLastError(WSAEINVAL);
    SocketError("listen: protocol not assigned");
    return;
  }
  if (!addrAssigned_) {
    WSock::WSASetLastError(WSAEINVAL);
    SocketError("listen: address not assigned");
    return;
  }
  if (!ResolveAll("listen", true)) return;

  hSocket_ = WSock::socket(AF_INET, type_, proto_);
  if (hSocket_ == INVALID_SOCKET) {
    SocketError("socket");
    return;
  }
  closeReported_ = false;
  if (type_ == SOCK_DGRAM && reuseAddr_) {
    int on = 1;
    if (WSock::setsockopt(hSocket_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                          sizeof on) == SOCKET_ERROR) {
      SocketError("setsockopt(SO_REUSEADDR)");
      return;
    }
  }
  if (WSock::bind(hSocket_, reinterpret_cast<const sockaddr*>(&sin_), sizeof sin_) != 0) {
    // The component is still closed, so Close would leave this socket open:
    // it is dropped here, after the report, whichever way the report goes.
    struct TDropSocket {
      SOCKET& handle;
      ~TDropSocket() {
        WSock::closesocket(handle);
        handle = INVALID_SOCKET;
      }
    } drop{hSocket_};
    SocketError("Bind");
    return;
  }
  TLiveToken alive(this);
  ChangeState(wsBound);
  if (!alive) return;
  if (type_ == SOCK_DGRAM && multiCast_) {
    ip_mreq group;
    group.imr_multiaddr.s_addr = ::inet_addr(multiCastAddrStr_.c_str());
    group.imr_interface.s_addr = ::htonl(INADDR_ANY);
    if (::setsockopt(hSocket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&group),
                     sizeof group) == SOCKET_ERROR) {
      SocketError("setsockopt(IP MULTICAST)");
      return;
    }
  }
  if (type_ == SOCK_STREAM) {
    if (WSock::listen(hSocket_, 5) != 0) {
      SocketError("Listen");
      return;
    }
    ChangeState(wsListening);
    if (!alive) return;
  } else if (type_ == SOCK_DGRAM) {
    ChangeState(wsListening);
    if (!alive) return;
    ChangeState(wsConnected);
    if (!alive) return;
    DoSessionConnected(0);
    if (!alive) return;
  } else {
    RaiseError("Listen: unexpected protocol.");
    return;
  }
  selectEvent_ = kListenEvents;
  if (WSock::WSAAsyncSelect(hSocket_, window_, WM_KSOCKET_SELECT, selectEvent_) != 0)
    SocketError("WSAASyncSelect");
}

SOCKET TCustomKSocket::Accept() {
  if (state_ != wsListening) {
    WSock::WSASetLastError(WSAEINVAL);
    SocketError("not a listening socket");
    return INVALID_SOCKET;
  }
  int len = sizeof sin_;
  SOCKET s = WSock::accept(hSocket_, reinterpret_cast<sockaddr*>(&sin_), &len);
  if (s == INVALID_SOCKET) {
    SocketError("Accept");
    return INVALID_SOCKET;
  }
  acceptedSocket_ = s;
  return s;
}

void TCustomKSocket::Dup(SOCKET NewHSocket) {
  if (NewHSocket == 0 || NewHSocket == INVALID_SOCKET) {
    WSock::WSASetLastError(WSAEINVAL);
    SocketError("Dup");
    return;
  }
  TLiveToken alive(this);
  if (state_ != wsClosed) {
    if (WSock::closesocket(hSocket_) != 0) {
      SocketError("Dup (closesocket)");
      return;
    }
    ChangeState(wsClosed);
    if (!alive) return;
  }
  hSocket_ = NewHSocket;
  closeReported_ = false;
  if (!SetLingerOption()) return;
  selectEvent_ = kDupEvents;
  if (WSock::WSAAsyncSelect(hSocket_, window_, WM_KSOCKET_SELECT, selectEvent_) != 0) {
    SocketError("WSAAsyncSelect");
    return;
  }
  ChangeState(wsConnected);
}

// ---------------------------------------------------------------------------
// Closing

void TCustomKSocket::CloseSocketHandle(bool ShutFirst, WORD Error) {
  TLiveToken alive(this);
  if (hSocket_ == INVALID_SOCKET) {
    if (state_ != wsClosed) {
      ChangeState(wsClosed);
      if (!alive) return;
      ResetToDefaults();
    }
    return;
  }
  if (state_ == wsClosed) return;
  if (ShutFirst) {
    // A linger of no time turns the close into a reset, which throws away
    // what is still on its way to the peer; an orderly close delivers it.
    if (lingerOnOff_ == wsLingerOn && lingerTimeout_ == 0) {
      linger off{};
      WSock::setsockopt(hSocket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off),
                        sizeof off);
    }
    WSock::shutdown(hSocket_, 1);  // SD_SEND
  }
  while (WSock::closesocket(hSocket_) != 0) {
    int code = WSock::WSAGetLastError();
    if (code == WSAEWOULDBLOCK) {
      PumpMessages();
      if (!alive) return;
      continue;
    }
    hSocket_ = INVALID_SOCKET;
    if (code != WSANOTINITIALISED) {
      SocketError("Disconnect (closesocket)");
      return;
    }
    break;
  }
  hSocket_ = INVALID_SOCKET;
  ChangeState(wsClosed);
  if (!alive) return;
  if (!Destroying() && !closeReported_) {
    closeReported_ = true;
    DoSessionClosed(Error);
    if (!alive) return;
  }
  try {
    ResetToDefaults();
  } catch (...) {
  }
}

void TCustomKSocket::Close() { CloseSocketHandle(true, 0); }

void TCustomKSocket::CloseLater() { PostMessageA(window_, WM_KSOCKET_CLOSE_DELAYED, 0, 0); }

void TCustomKSocket::Release() { PostMessageA(window_, WM_KSOCKET_RELEASE, 0, 0); }

void TCustomKSocket::Abort() {
  CancelLookup();
  DeleteBufferedData();
  if (state_ == wsConnected && proto_ == IPPROTO_TCP) {
    // Linger on with no time: the close resets the connection at once.
    lingerOnOff_ = wsLingerOn;
    lingerTimeout_ = 0;
    SetLingerOption();
  }
  CloseSocketHandle(false, 0);
}

void TCustomKSocket::Shutdown(int How) {
  if (hSocket_ != INVALID_SOCKET) WSock::shutdown(hSocket_, How);
}

// ---------------------------------------------------------------------------
// Receiving

int TCustomKSocket::RecvRaw(void* Buffer, int Len, int Flags) {
  return WSock::recv(hSocket_, static_cast<char*>(Buffer), Len, Flags);
}

int TCustomKSocket::RecvFromRaw(void* Buffer, int Len, sockaddr* From, int* FromLen) {
  return WSock::recvfrom(hSocket_, static_cast<char*>(Buffer), Len, 0, From, FromLen);
}

int TCustomKSocket::Receive(void* Buffer, int Len) {
  int n = RecvRaw(Buffer, Len, 0);
  if (n < 0)
    lastError_ = WSock::WSAGetLastError();
  else
    AddReadCount(n);
  return n;
}

int TCustomKSocket::ReceiveFrom(void* Buffer, int Len, sockaddr* From, int* FromLen) {
  int n = RecvFromRaw(Buffer, Len, From, FromLen);
  if (n < 0)
    lastError_ = WSock::WSAGetLastError();
  else
    AddReadCount(n);
  return n;
}

AnsiString TCustomKSocket::ReceiveText() {
  int n = RcvdCount();
  if (n < 0) return AnsiString();
  if (n == 0) n = 255;
  AnsiString text(static_cast<std::size_t>(n), '\0');
  int got = Receive(text.data(), n);
  if (got < 1) return AnsiString();
  text.resize(got);
  return text;
}

int TCustomKSocket::GetRcvdCount() {
  u_long count = 0;
  if (WSock::ioctlsocket(hSocket_, FIONREAD, &count) == SOCKET_ERROR) return -1;
  return static_cast<int>(count);
}

uint64_t TCustomKSocket::ReadingClockMs() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<uint64_t>(counter.QuadPart) * 1000 / static_cast<uint64_t>(frequency.QuadPart);
}

void TCustomKSocket::ReceiveLoop(WORD Error, TKSocketOptions Options, bool ToTheEnd) {
  TLiveToken alive(this);
  // Counted without a sign: the read count may wrap on a long connection.
  const auto readSince = [this](int Before) {
    return static_cast<uint32_t>(readCount_) - static_cast<uint32_t>(Before);
  };
  const uint64_t sliceStart = ReadingClockMs();
  for (;;) {
    lastError_ = 0;
    const int readBefore = readCount_;
    if (!DoDataAvailable(Error)) {
      if (!alive) return;
      // Nobody wants the data: it is read and dropped.
      char discard[1024];
      if (Receive(discard, sizeof discard) < 0 && lastError_ == WSAEWOULDBLOCK) {
        lastError_ = 0;
        return;
      }
    }
    if (!alive) return;
    if (Options.Contains(wsoNoReceiveLoop) || lastError_ != 0) return;
    // A handler that read nothing would be offered the same bytes for ever.
    if (readSince(readBefore) == 0) return;
    // A sender faster than the handlers would keep the loop here for good:
    // after a slice of time (not of bytes: a fast line would wait at every
    // turn) the message loop gets its turn.
    const bool sliceSpent = !ToTheEnd && ReadingClockMs() - sliceStart >= kReceiveSliceMs;
    u_long waiting = 0;
    if (WSock::ioctlsocket(hSocket_, FIONREAD, &waiting) == SOCKET_ERROR) {
      lastError_ = WSock::WSAGetLastError();
      return;
    }
    if (waiting == 0) return;
    if (sliceSpent) {
      // The rest comes with one read notice at the end of the queue: the
      // ones queued meanwhile go (some socket libraries post one for every
      // arrival while bytes wait unread, and would fill the queue).
      DropQueuedReadNotices();
      // Posted notices come before input, painting and timers: while a fast
      // sender keeps them coming those would wait for ever, so reading
      // stands back when any of them is waiting.
      const UINT due = HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT | QS_TIMER));
      if (due != 0)
        YieldReading(due);
      else
        PostMessageA(window_, WM_KSOCKET_SELECT, static_cast<WPARAM>(hSocket_),
                     WSAMAKESELECTREPLY(FD_READ, 0));
      return;
    }
  }
}

void TCustomKSocket::DropQueuedReadNotices() {
  if (!window_) return;
  // Other notices (and those of an earlier socket) are queued again.
  std::vector<MSG> kept;
  MSG msg;
  for (int i = 0; i < 10000 && PeekMessageA(&msg, window_, WM_KSOCKET_SELECT, WM_KSOCKET_SELECT,
                                            PM_REMOVE | PM_NOYIELD);
       ++i) {
    if (static_cast<SOCKET>(msg.wParam) != hSocket_ || WSAGETSELECTEVENT(msg.lParam) != FD_READ ||
        WSAGETSELECTERROR(msg.lParam) != 0)
      kept.push_back(msg);
  }
  for (const MSG& m : kept) PostMessageA(window_, m.message, m.wParam, m.lParam);
}

void TCustomKSocket::YieldReading(UINT Waiting) {
  if (!window_) return;
  // Read notices stop until the loop's turn (or the timer) takes up the
  // reading again: some socket libraries repeat them for as long as bytes
  // wait unread, and the ones already queued are passed over.
  readYielding_ = true;
  ++readStandBacks_;
  // A resume notice of an earlier turn would cut this one short.
  MSG stale;
  while (PeekMessageA(&stale, window_, WM_KSOCKET_RESUME_READING, WM_KSOCKET_RESUME_READING,
                      PM_REMOVE | PM_NOYIELD)) {
  }
  WSock::WSAAsyncSelect(hSocket_, window_, WM_KSOCKET_SELECT, selectEvent_ & ~FD_READ);
  AwaitLoopTurn(window_, LastTurnWaiting(Waiting));
  SetTimer(window_, kResumeReadingTimer, USER_TIMER_MINIMUM, nullptr);
}

void TCustomKSocket::ResumeReading() {
  if (window_) {
    KillTimer(window_, kResumeReadingTimer);
    StopAwaitingLoopTurn(window_);
  }
  if (!readYielding_) return;
  readYielding_ = false;
  if (hSocket_ == INVALID_SOCKET || state_ != wsConnected || paused_) return;
  if (WSock::WSAAsyncSelect(hSocket_, window_, WM_KSOCKET_SELECT, selectEvent_) != 0) {
    SocketError("WSAAsyncSelect");
    return;
  }
  // As if a read notice had come.
  DropQueuedReadNotices();
  ReceiveLoop(0, options_);
}

// ---------------------------------------------------------------------------
// Sending

int TCustomKSocket::Send(const void* Data, int Len) {
  if (state_ != wsConnected) {
    WSock::WSASetLastError(WSAENOTCONN);
    SocketError("Send");
    return -1;
  }
  // Nothing to queue: the all-sent mark stays, or a Flush would wait for ever.
  if (Len <= 0) return 0;
  allSent_ = false;
  const auto* p = static_cast<const uint8_t*>(Data);
  int left = Len;
  if (!sendQueue_.empty()) {
    int n = sendQueue_.back()->Append(p, left);
    p += n;
    left -= n;
  }
  while (left > 0) {
    TBuffer* chunk = Create<TBuffer>(kSendChunkSize);
    sendQueue_.push_back(chunk);
    int n = chunk->Append(p, left);
    p += n;
    left -= n;
  }
  TLiveToken alive(this);
  TryToSend();
  if (!alive) return Len;
  // OnDataSent comes from the message loop, never from inside Send.
  if (allSent_)
    PostMessageA(window_, WM_KSOCKET_SELECT, static_cast<WPARAM>(hSocket_),
                 WSAMAKESELECTREPLY(FD_WRITE, 0));
  return Len;
}

int TCustomKSocket::SendText(const AnsiString& Text) {
  if (Text.empty()) return 0;
  return Send(Text.data(), static_cast<int>(Text.size()));
}

int TCustomKSocket::SendTo(const sockaddr* Dest, int DestLen, const void* Data, int Len) {
  int n = WSock::sendto(hSocket_, static_cast<const char*>(Data), Len, sendFlags_, Dest, DestLen);
  if (n > 0) {
    if (OnSendData) OnSendData(this, n);
  } else if (n < 0) {
    lastError_ = WSock::WSAGetLastError();
  }
  return n;
}

int TCustomKSocket::SendRaw(const void* Data, int Len) {
  int n;
  if (type_ == SOCK_DGRAM)
    n = WSock::sendto(hSocket_, static_cast<const char*>(Data), Len, 0,
                      reinterpret_cast<const sockaddr*>(&sin_), sizeof sin_);
  else
    n = WSock::send(hSocket_, static_cast<const char*>(Data), Len, sendFlags_);
  if (n > 0 && OnSendData) OnSendData(this, n);
  return n;
}

void TCustomKSocket::TryToSend() {
  if (hSocket_ == INVALID_SOCKET || sendQueue_.empty()) return;
  TLiveToken alive(this);
  for (;;) {
    TBuffer* chunk = sendQueue_.front();
    int len = 0;
    const uint8_t* data = chunk->PeekData(len);
    if (len > 0) {
      int n = SendRaw(data, len);
      if (!alive) return;
      if (n == 0) return;
      if (n < 0) {
        int code = WSock::WSAGetLastError();
        switch (code) {
          case WSAEINVAL:
          case WSAENOTSOCK:
          case WSAECONNABORTED:
          case WSAECONNRESET:
          case WSAENOTCONN:
            closeReported_ = true;
            Close();
            if (!alive) return;
            DoSessionClosed(static_cast<WORD>(code));
            return;
          case WSAEWOULDBLOCK:
            return;  // the next FD_WRITE goes on
          default:
            SocketError("TryToSend failed");
            return;
        }
      }
      // The system may take only part of the block: sending goes on, since
      // it tells of room again only after a send that would block.
      chunk->Consume(n);
      if (n < len) continue;
    }
    if (chunk->WriteCount() == chunk->ReadCount()) {
      if (sendQueue_.size() > 1) {
        sendQueue_.erase(sendQueue_.begin());
        FreeObj(chunk);
      } else {
        allSent_ = true;
        return;
      }
    }
  }
}

void TCustomKSocket::Flush() {
  TLiveToken alive(this);
  while (hSocket_ != INVALID_SOCKET && !allSent_) {
    TryToSend();
    if (!alive) return;
    PumpMessages();
    if (!alive) return;
  }
}

void TCustomKSocket::AwaitClose() {
  TLiveToken alive(this);
  while (hSocket_ != INVALID_SOCKET && state_ != wsClosed) {
    PumpMessages();
    if (!alive || hSocket_ == INVALID_SOCKET) return;
    u_long waiting = 0;
    if (WSock::ioctlsocket(hSocket_, FIONREAD, &waiting) == SOCKET_ERROR) return;
    if (waiting > 0) {
      DoDataAvailable(0);
      if (!alive || hSocket_ == INVALID_SOCKET) return;
    }
    // Has the peer closed? A zero-length read cannot tell that from "nothing
    // yet" on every socket library, so one byte is peeked at instead.
    // When the peer has closed, its close is handled here rather than waited
    // for: the notice may be late, or held back by Pause.
    char probe;
    int n = WSock::recv(hSocket_, &probe, 1, MSG_PEEK);
    if (n == 0) return PeerClosed(0);
    if (n < 0 && WSock::WSAGetLastError() != WSAEWOULDBLOCK) return;
    PumpMessages();
    if (!alive) return;
  }
}

// ---------------------------------------------------------------------------
// Pausing and the message loop

void TCustomKSocket::Pause() {
  paused_ = true;
  WSock::WSAAsyncSelect(hSocket_, window_, 0, 0);
}

void TCustomKSocket::Resume() {
  paused_ = false;
  // Reading that stands back is taken up by its own timer.
  WSock::WSAAsyncSelect(hSocket_, window_, WM_KSOCKET_SELECT,
                        readYielding_ ? selectEvent_ & ~FD_READ : selectEvent_);
}

void TCustomKSocket::PumpMessages() {
  if (!multiThreaded_ && Application) {
    Application->ProcessMessages();
    return;
  }
  // A worker thread's own loop: WM_QUIT is remembered, not handled.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitSeen_ = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// ---------------------------------------------------------------------------
// Name look-ups

void TCustomKSocket::DnsLookup(const AnsiString& HostName) {
  if (HostName.empty()) {
    RaiseError("DNS lookup: invalid host name.");
    DoDnsLookupDone(WSAEINVAL);
    return;
  }
  TLiveToken alive(this);
  if (dnsHandle_) {
    CancelLookup();
    if (!alive) return;
  }
  dnsResult_.clear();
  dnsResultList_->Clear();
  unsigned long addr = WSock::inet_addr(HostName.c_str());
  if (addr != INADDR_NONE) {
    in_addr a;
    a.s_addr = addr;
    dnsResult_ = WSock::inet_ntoa(a);
    DoDnsLookupDone(0);
    return;
  }
  if (!window_) return RaiseError("DnsLookup: Window not assigned");
  dnsEarly_ = false;
  HANDLE handle = WSock::WSAAsyncGetHostByName(window_, WM_KSOCKET_HOST_BY_NAME, HostName.c_str(),
                                               dnsBuffer_.get(), kDnsBufferSize);
  if (!handle)
    return RaiseErrorFmt("%s: can't start DNS lookup, error #%d",
                         {HostName, WSock::WSAGetLastError()});
  dnsHandle_ = handle;
  if (dnsEarly_) {
    dnsEarly_ = false;
    WMAsyncGetHostByName(dnsSaved_);
  }
}

void TCustomKSocket::ReverseDnsLookup(const AnsiString& HostAddr) {
  if (HostAddr.empty() || HostAddr.size() > 256) {
    RaiseError("ReverseDnsLookup: Invalid host name.");
    DoDnsLookupDone(WSAEINVAL);
    return;
  }
  TLiveToken alive(this);
  if (dnsHandle_) {
    CancelLookup();
    if (!alive) return;
  }
  dnsResult_.clear();
  dnsResultList_->Clear();
  if (!window_) return RaiseError("ReverseDnsLookup: Window not assigned");
  unsigned long addr = WSock::inet_addr(HostAddr.c_str());
  dnsEarly_ = false;
  HANDLE handle =
      WSock::WSAAsyncGetHostByAddr(window_, WM_KSOCKET_HOST_BY_ADDR, reinterpret_cast<char*>(&addr),
                                   4, AF_INET, dnsBuffer_.get(), kDnsBufferSize);
  if (!handle)
    return RaiseErrorFmt("%s: can't start DNS lookup, error #%d",
                         {HostAddr, WSock::WSAGetLastError()});
  dnsHandle_ = handle;
  if (dnsEarly_) {
    dnsEarly_ = false;
    WMAsyncGetHostByAddr(dnsSaved_);
  }
}

bool TCustomKSocket::RetiredLookupDone(HANDLE Handle) {
  for (auto it = retiredLookups_.begin(); it != retiredLookups_.end(); ++it) {
    if (it->first == Handle) {
      delete[] it->second;
      retiredLookups_.erase(it);
      return true;
    }
  }
  return false;
}

void TCustomKSocket::WMAsyncGetHostByName(TMessage& Message) {
  if (RetiredLookupDone(reinterpret_cast<HANDLE>(Message.WParam))) return;
  if (!dnsHandle_) {
    // The completion came before the request's handle was stored.
    dnsSaved_ = Message;
    dnsEarly_ = true;
    return;
  }
  if (reinterpret_cast<HANDLE>(Message.WParam) != dnsHandle_) return;
  dnsHandle_ = nullptr;
  const WORD error = WSAGETASYNCERROR(Message.LParam);
  if (error == 0) {
    CopyHostAddresses(reinterpret_cast<const hostent*>(dnsBuffer_.get()), dnsResultList_);
    if (dnsResultList_->Count() > 0) dnsResult_ = dnsResultList_->Strings(0);
  }
  DoDnsLookupDone(error);
}

void TCustomKSocket::WMAsyncGetHostByAddr(TMessage& Message) {
  if (RetiredLookupDone(reinterpret_cast<HANDLE>(Message.WParam))) return;
  if (!dnsHandle_) {
    dnsSaved_ = Message;
    dnsEarly_ = true;
    return;
  }
  if (reinterpret_cast<HANDLE>(Message.WParam) != dnsHandle_) return;
  dnsHandle_ = nullptr;
  const WORD error = WSAGETASYNCERROR(Message.LParam);
  if (error == 0) {
    const auto* entry = reinterpret_cast<const hostent*>(dnsBuffer_.get());
    dnsResult_ = entry->h_name ? entry->h_name : "";
    dnsResultList_->Add(dnsResult_);
  }
  DoDnsLookupDone(error);
}

void TCustomKSocket::CancelLookup() {
  if (!dnsHandle_) return;
  HANDLE handle = dnsHandle_;
  dnsHandle_ = nullptr;
  if (WSock::WSACancelAsyncRequest(handle) != 0) {
    SocketError("WSACancelAsyncRequest");
    return;
  }
  // A cancelled request may still complete (some socket libraries cannot
  // stop one that is under way): its answer must not land in the block of
  // the next look-up, nor in freed memory.
  retiredLookups_.emplace_back(handle, dnsBuffer_.release());
  dnsBuffer_ = std::make_unique<char[]>(kDnsBufferSize);
  if (!Destroying()) DoDnsLookupDone(WSAEINTR);
}

// ---------------------------------------------------------------------------
// Addresses

AnsiString TCustomKSocket::PeerAddress() {
  if (state_ != wsConnected) return "error";
  sockaddr_in peer{};
  int len = sizeof peer;
  if (WSock::getpeername(hSocket_, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    SocketError("GetPeerName");
    return "error";
  }
  return WSock::inet_ntoa(peer.sin_addr);
}

AnsiString TCustomKSocket::GetPeerPort() {
  if (state_ != wsConnected) return "error";
  sockaddr_in peer{};
  int len = sizeof peer;
  if (WSock::getpeername(hSocket_, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    SocketError("GetPeerPort");
    return "error";
  }
  return IntToStr(WSock::ntohs(peer.sin_port));
}

int TCustomKSocket::GetPeerName(sockaddr* Name, int* NameLen) {
  if (state_ != wsConnected) return -1;
  return WSock::getpeername(hSocket_, Name, NameLen);
}

int TCustomKSocket::GetLocalSockAddr(sockaddr* Name, int* NameLen) {
  return WSock::getsockname(hSocket_, Name, NameLen);
}

AnsiString TCustomKSocket::GetLocalAddrText() {
  if (state_ != wsBound && state_ != wsConnected && state_ != wsListening) return "error";
  sockaddr_in local{};
  int len = sizeof local;
  if (GetLocalSockAddr(reinterpret_cast<sockaddr*>(&local), &len) != 0) return "error";
  return WSock::inet_ntoa(local.sin_addr);
}

AnsiString TCustomKSocket::GetLocalPortText() {
  if (state_ != wsBound && state_ != wsConnected && state_ != wsListening) return "error";
  sockaddr_in local{};
  int len = sizeof local;
  if (GetLocalSockAddr(reinterpret_cast<sockaddr*>(&local), &len) != 0) return "error";
  return IntToStr(WSock::ntohs(local.sin_port));
}

// ---------------------------------------------------------------------------
// Time values

bool TCustomKSocket::TimevalIsSet(const timeval& Time) { return Time.tv_sec || Time.tv_usec; }

void TCustomKSocket::TimevalClear(timeval& Time) {
  Time.tv_sec = 0;
  Time.tv_usec = 0;
}

bool TCustomKSocket::TimevalCompare(const timeval& A, const timeval& B, bool EqualWanted) {
  if (A.tv_sec != B.tv_sec) return A.tv_sec > B.tv_sec;
  if (A.tv_usec != B.tv_usec) return A.tv_usec > B.tv_usec;
  return EqualWanted;
}

KL_CLASS_IMPL(TCustomKSocket)
