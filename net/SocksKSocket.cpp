#include "SocksKSocket.h"

#include <algorithm>
#include <cstring>

namespace {

AnsiString Socks5ReplyText(int Code) {
  switch (Code) {
    case 1:
      return "general SOCKS server failure";
    case 2:
      return "connection not allowed by ruleset";
    case 3:
      return "network unreachable";
    case 4:
      return "host unreachable";
    case 5:
      return "connection refused";
    case 6:
      return "time to live expired";
    case 7:
      return "command not supported";
    case 8:
      return "address type not supported";
    default:
      return "unassigned error #" + IntToStr(Code);
  }
}

void AppendPort(AnsiString& Message, uint16_t Port) {
  Message += static_cast<char>(Port >> 8);
  Message += static_cast<char>(Port & 0xFF);
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

void TCustomSocksKSocket::ResetToDefaults() {
  inherited::ResetToDefaults();
  socksState_ = 0;
  socksServer_.clear();
  socksPort_.clear();
  socksLevel_ = "5";
  pendingCount_ = 0;
  pendingPos_ = 0;
  socksPortAssigned_ = false;
  socksServerAssigned_ = false;
}

void TCustomSocksKSocket::SetSocksLevel(const AnsiString& Value) {
  if (State() != wsClosed) return RaiseError("Can't change socks level if not closed");
  if (Value == "4" || Value == "5" || Value == "4A" || Value == "4a")
    socksLevel_ = UpperCase(Value);
  else
    RaiseError("Invalid socks level. Must be 4, 4A or 5.");
}

void TCustomSocksKSocket::SetSocksServer(const AnsiString& Value) {
  if (State() != wsClosed) return RaiseError("Can't change socks server if not closed");
  socksServer_ = Trim(Value);
  socksServerAssigned_ = !socksServer_.empty();
}

void TCustomSocksKSocket::SetSocksPort(const AnsiString& Value) {
  if (State() != wsClosed) return RaiseError("Can't change socks port if not closed");
  socksPort_ = Trim(Value);
  socksPortAssigned_ = !socksPort_.empty();
}

AnsiString TCustomSocksKSocket::RequestTooLong() const {
  const auto tooLong = [](const AnsiString& Text) {
    return static_cast<int>(Text.size()) > kSocksMaxField;
  };
  if ((IsLevel4() || socksAuthentication_ == socksAuthenticateUsercode) && tooLong(socksUsercode_))
    return "SOCKS user code longer than 255 bytes";
  if (!IsLevel4() && socksAuthentication_ == socksAuthenticateUsercode && tooLong(socksPassword_))
    return "SOCKS password longer than 255 bytes";
  if (socksLevel_ != "4" && tooLong(Addr())) return "SOCKS destination longer than 255 bytes";
  return AnsiString();
}

// ---------------------------------------------------------------------------
// Connecting through the proxy

void TCustomSocksKSocket::Connect() {
  if (!socksServerAssigned_) return inherited::Connect();
  if (LowerCase(Proto()) != "tcp")
    return RaiseError("tcp is the only protocol supported thru socks server");
  // Refused before anything is sent: the proxy would get a damaged request.
  AnsiString tooLong = RequestTooLong();
  if (!tooLong.empty()) return RaiseError("connect: " + tooLong);
  try {
    // The connection goes to the proxy; Addr and Port travel in the request.
    if (!PortResolved()) {
      SockAddrIn().sin_port = WSock::htons(KSocketResolvePort(socksPort_, Proto()));
      SetPortResolved(true);
    }
    if (!AddrResolved()) {
      SockAddrIn().sin_addr.s_addr = KSocketResolveHost(socksServer_);
      SetAddrResolved(true);
    }
    destPort_ = KSocketResolvePort(Port(), Proto());
    socksState_ = 1;
    replyCount_ = 0;
  } catch (Exception& E) {
    return RaiseError("connect: " + E.Message());
  }
  // A connect that failed leaves the component closed: no exchange is pending.
  TLiveToken alive(this);
  try {
    inherited::Connect();
  } catch (...) {
    if (alive && State() == wsClosed) socksState_ = 0;
    throw;
  }
  if (alive && State() == wsClosed) socksState_ = 0;
}

void TCustomSocksKSocket::Listen() {
  if (socksServerAssigned_) return RaiseError("Listening is not supported thru socks server");
  inherited::Listen();
}

void TCustomSocksKSocket::DoSessionConnected(WORD Error) {
  if (socksState_ != 1) return inherited::DoSessionConnected(Error);
  TLiveToken alive(this);
  const SOCKET socket = HSocket();
  DoSocksConnected(Error);
  if (!alive || HSocket() != socket) return;
  if (Error != 0) return inherited::DoSessionConnected(Error);
  if (IsLevel4()) return SendSocks4Request();
  offeredMethod_ = socksAuthentication_ == socksAuthenticateUsercode ? 2 : 0;
  const char selection[3] = {5, 1, static_cast<char>(offeredMethod_)};
  Send(selection, sizeof selection);
}

void TCustomSocksKSocket::SendSocks4Request() {
  AnsiString tooLong = RequestTooLong();
  if (!tooLong.empty()) return SocksFailure(kSocksLogicError, tooLong);
  // 0.0.0.1 for 4A: the proxy resolves the name that follows the user code.
  static const uint8_t kResolveByProxy[4] = {0, 0, 0, 1};
  uint32_t address;  // network order
  if (socksLevel_ == "4A") {
    std::memcpy(&address, kResolveByProxy, 4);
  } else {
    try {
      address = KSocketResolveHost(Addr());
    } catch (Exception& E) {
      TLiveToken alive(this);
      DoSocksError(kSocksResolveFailed, E.ClassName() + " " + E.Message());
      if (!alive) return;
      socksState_ = 0;
      CloseSocketHandle(true, kSocksResolveFailed);
      return;
    }
  }
  AnsiString request;
  request += '\x04';
  request += '\x01';
  AppendPort(request, destPort_);
  request.append(reinterpret_cast<const char*>(&address), 4);
  request += socksUsercode_;
  request += '\0';
  if (socksLevel_ == "4A") {
    request += Addr();
    request += '\0';
  }
  socksState_ = 3;
  replyCount_ = 0;
  SendText(request);
}

void TCustomSocksKSocket::SendSocks5Request() {
  AnsiString tooLong = RequestTooLong();
  if (!tooLong.empty()) return SocksFailure(kSocksLogicError, tooLong);
  // The destination always travels as a name, even a dotted address.
  AnsiString request = "\x05\x01";
  request += '\0';
  request += '\x03';
  request += static_cast<char>(Addr().size());
  request += Addr();
  AppendPort(request, destPort_);
  socksState_ = 3;
  replyCount_ = 0;
  SendText(request);
}

void TCustomSocksKSocket::SendUsercodeRequest() {
  AnsiString tooLong = RequestTooLong();
  if (!tooLong.empty()) return SocksFailure(kSocksLogicError, tooLong);
  AnsiString request = "\x01";
  request += static_cast<char>(socksUsercode_.size());
  request += socksUsercode_;
  request += static_cast<char>(socksPassword_.size());
  request += socksPassword_;
  SendText(request);
}

// ---------------------------------------------------------------------------
// The proxy's replies

bool TCustomSocksKSocket::ReadReply(int Want) {
  if (replyCount_ >= Want) return false;
  // Straight from the socket: nothing of the application's reading applies yet.
  int n = TCustomKSocket::RecvRaw(reply_ + replyCount_, Want - replyCount_, 0);
  if (n <= 0) return false;
  replyCount_ += n;
  return true;
}

bool TCustomSocksKSocket::DoDataAvailable(WORD Error) {
  if (socksState_ == 0) return inherited::DoDataAvailable(Error);
  if (Error != 0) {
    SocksFailure(Error, "data receive error");
    return true;
  }
  switch (socksState_) {
    case 1:
      return DataInMethodState();
    case 2:
      return DataInUsercodeState();
    case 3:
      return DataInConnectState();
    default:
      SocksFailure(kSocksInternalError, "internal error");
      return true;
  }
}

bool TCustomSocksKSocket::DataInMethodState() {
  if (!ReadReply(IsLevel4() ? kSocksReplySize : 2)) return true;
  if (IsLevel4()) {
    SocksFailure(kSocksLogicError, "TKSocket logic error");
    return true;
  }
  if (replyCount_ < 2) return true;
  replyCount_ = 0;
  if (reply_[0] != 5) {
    SocksFailure(kSocksVersionError, "socks version error");
    return true;
  }
  TLiveToken alive(this);
  const SOCKET socket = HSocket();
  switch (reply_[1]) {
    case 0:
      if (offeredMethod_ == 2) {
        DoSocksAuthState(SocksAuthNotRequired);
        if (!alive || HSocket() != socket) return true;
      }
      SendSocks5Request();
      return true;
    case 2:
      socksState_ = 2;
      DoSocksAuthState(SocksAuthStarted);
      if (!alive || HSocket() != socket) return true;
      SendUsercodeRequest();
      return true;
    default:
      SocksFailure(kSocksMethodRefused, "authentification method not acceptable");
      return true;
  }
}

bool TCustomSocksKSocket::DataInUsercodeState() {
  if (!ReadReply(kSocksReplySize)) return true;
  if (reply_[0] != 1) {
    SocksFailure(kSocksVersionError, "socks version error");
    return true;
  }
  if (replyCount_ > 2) {
    SocksFailure(kSocksLogicError, "too much data availaible");
    return true;
  }
  if (replyCount_ < 2) return true;
  if (reply_[1] != 0) {
    SocksFailure(kSocksAuthFailed, "socks authentication failed");
    return true;
  }
  replyCount_ = 0;
  TLiveToken alive(this);
  const SOCKET socket = HSocket();
  DoSocksAuthState(SocksAuthSucceeded);
  if (!alive || HSocket() != socket) return true;
  SendSocks5Request();
  return true;
}

bool TCustomSocksKSocket::DataInConnectState() {
  if (IsLevel4()) {
    // Exactly the 8 reply bytes: what follows is the application's.
    if (!ReadReply(8)) return true;
    if (replyCount_ < 8) return true;
    replyCount_ = 0;
    if (reply_[0] != 0) {
      SocksFailure(kSocksVersionError, "socks version error");
      return true;
    }
    switch (reply_[1]) {
      case 90:
        return Granted();
      case 91:
        SocksFailure(kSocksRequestRejected, "request rejected or failed");
        break;
      case 92:
        SocksFailure(kSocksConnectionRefused, "connection refused");
        break;
      case 93:
        SocksFailure(kSocksAuthFailed, "authentification failed");
        break;
      default:
        SocksFailure(kSocksUnassignedError, "unassigned error #" + IntToStr(reply_[1]));
    }
    return true;
  }
  if (!ReadReply(kSocksReplySize)) return true;
  if (reply_[0] != 5) {
    SocksFailure(kSocksVersionError, "socks version error");
    return true;
  }
  if (replyCount_ < 2) return true;
  if (reply_[1] != 0) {
    const int code = reply_[1];
    SocksFailure(code <= 8 ? kSocksGeneralFailure + code - 1 : kSocksUnassignedError,
                 Socks5ReplyText(code));
    return true;
  }
  if (replyCount_ <= 4) return true;
  int need;
  switch (reply_[3]) {
    case 1:
      need = 10;
      break;
    case 3:
      need = 7 + reply_[4];
      break;
    default:
      SocksFailure(kSocksAddressTypeRefused, "address type not supported");
      return true;
  }
  if (replyCount_ < need) return true;
  // What came behind the reply is the first of the application's data.
  pendingCount_ = replyCount_ - need;
  pendingPos_ = 0;
  std::memcpy(pending_, reply_ + need, pendingCount_);
  return Granted();
}

bool TCustomSocksKSocket::Granted() {
  replyCount_ = 0;
  socksState_ = 0;
  TLiveToken alive(this);
  const SOCKET socket = HSocket();
  DoSessionConnected(0);
  if (!alive || HSocket() != socket) return true;
  bool handled = DoDataAvailable(0);
  // Bytes held here get no notice of their own: offered while they go.
  while (alive && HSocket() == socket && pendingCount_ > 0) {
    const int before = pendingCount_;
    handled = DoDataAvailable(0);
    if (!alive || pendingCount_ == before) break;
  }
  return handled;
}

void TCustomSocksKSocket::SocksFailure(int Error, const AnsiString& Msg) {
  TLiveToken alive(this);
  DoSocksError(Error, Msg);
  if (!alive) return;
  socksState_ = 0;
  replyCount_ = 0;
  DoSessionConnected(static_cast<WORD>(Error));
  if (!alive) return;
  CloseSocketHandle(true, static_cast<WORD>(Error));
}

void TCustomSocksKSocket::DoSessionClosed(WORD Error) {
  if (socksState_ == 2) {
    TLiveToken alive(this);
    DoSocksAuthState(SocksAuthFailed);
    if (!alive) return;
  }
  inherited::DoSessionClosed(Error);
}

// ---------------------------------------------------------------------------
// Reading: the bytes that came with the proxy's reply go first

int TCustomSocksKSocket::GetRcvdCount() {
  if (pendingCount_ > 0) return pendingCount_;
  return inherited::GetRcvdCount();
}

int TCustomSocksKSocket::RecvRaw(void* Buffer, int Len, int Flags) {
  if (pendingCount_ <= 0) return inherited::RecvRaw(Buffer, Len, Flags);
  const int n = std::min(Len, pendingCount_);
  if (n <= 0) return 0;
  std::memcpy(Buffer, pending_ + pendingPos_, n);
  pendingPos_ += n;
  pendingCount_ -= n;
  if (pendingCount_ == 0) pendingPos_ = 0;
  return n;
}

// ---------------------------------------------------------------------------
// Events

void TCustomSocksKSocket::DoSocksConnected(WORD Error) {
  if (OnSocksConnected) OnSocksConnected(this, Error);
}

void TCustomSocksKSocket::DoSocksError(int Error, const AnsiString& Msg) {
  if (OnSocksError) OnSocksError(this, Error, Msg);
}

void TCustomSocksKSocket::DoSocksAuthState(TSocksAuthState AuthState) {
  if (OnSocksAuthState) OnSocksAuthState(this, AuthState);
}

KL_CLASS_IMPL(TCustomSocksKSocket)
