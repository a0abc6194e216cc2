// A TCP connection through a SOCKS proxy of version 4, 4A or 5. With
// SocksServer set, Connect goes to the proxy, the exchange runs inside the
// socket's own data handling, and OnSessionConnected fires only once the
// proxy has opened the path to Addr and Port: to the application the result
// looks like a direct connection.
#pragma once

#include <cstdint>

#include "CustomKSocket.h"

enum TSocksAuthentication { socksNoAuthentication, socksAuthenticateUsercode };
enum TSocksAuthState {
  SocksAuthStarted,
  SocksAuthSucceeded,
  SocksAuthFailed,
  SocksAuthNotRequired
};

using TSocksErrorEvent = TEvent<void(TObject* Sender, int Error, const AnsiString& Msg)>;
using TSocksAuthStateEvent = TEvent<void(TObject* Sender, TSocksAuthState AuthState)>;

// Error codes of a failed exchange; each comes with its text.
inline constexpr int kSocksLogicError = 20001;
inline constexpr int kSocksVersionError = 20002;
inline constexpr int kSocksMethodRefused = 20003;
inline constexpr int kSocksGeneralFailure = 20004;      // version 5 replies 1 to 8
inline constexpr int kSocksConnectionRefused = 20008;   // also version 4 reply 92
inline constexpr int kSocksAddressTypeRefused = 20011;  // version 5 reply 8 as well
inline constexpr int kSocksUnassignedError = 20012;
inline constexpr int kSocksInternalError = 20013;
inline constexpr int kSocksAuthFailed = 20015;
inline constexpr int kSocksRequestRejected = 20016;
inline constexpr int kSocksResolveFailed = 20017;

// The longest name, user code or password a request can carry: each goes
// with a length byte (version 5), and version 4 user codes and 4A host names
// are held to the same.
inline constexpr int kSocksMaxField = 255;
// The longest version 5 connect reply: 7 bytes around a 255-byte name.
inline constexpr int kSocksReplySize = 262;

class TCustomSocksKSocket : public TCustomKSocket {
  KL_CLASS_EXTERN(TCustomSocksKSocket, TCustomKSocket)
 public:
  explicit TCustomSocksKSocket(TComponent* AOwner) : TCustomKSocket(AOwner) {}

  // --- operations introduced here, in the order of their slots
  virtual void DoSocksConnected(WORD Error);
  virtual void SetSocksPort(const AnsiString& Value);
  virtual void SetSocksServer(const AnsiString& Value);
  virtual void DoSocksError(int Error, const AnsiString& Msg);

  void ResetToDefaults() override;
  void Connect() override;
  void Listen() override;
  void DoSessionConnected(WORD Error) override;
  void DoSessionClosed(WORD Error) override;
  bool DoDataAvailable(WORD Error) override;
  int GetRcvdCount() override;
  int RecvRaw(void* Buffer, int Len, int Flags) override;

  // --- properties
  const AnsiString& SocksServer() const { return socksServer_; }
  const AnsiString& SocksPort() const { return socksPort_; }
  const AnsiString& SocksLevel() const { return socksLevel_; }
  // "4", "4A" (or "4a") or "5"; only while closed.
  void SetSocksLevel(const AnsiString& Value);
  const AnsiString& SocksUsercode() const { return socksUsercode_; }
  void SetSocksUsercode(const AnsiString& Value) { socksUsercode_ = Value; }
  const AnsiString& SocksPassword() const { return socksPassword_; }
  void SetSocksPassword(const AnsiString& Value) { socksPassword_ = Value; }
  TSocksAuthentication SocksAuthentication() const { return socksAuthentication_; }
  void SetSocksAuthentication(TSocksAuthentication Value) { socksAuthentication_ = Value; }
  // 0 idle, 1 waiting for the proxy and its method reply, 2 for the user-code
  // reply, 3 for the connect reply.
  int SocksState() const { return socksState_; }

  TSessionConnected OnSocksConnected;
  TSocksErrorEvent OnSocksError;
  TSocksAuthStateEvent OnSocksAuthState;

 protected:
  // Reported three ways: OnSocksError, OnSessionConnected and, after the
  // socket is closed, OnSessionClosed, all with the code.
  void SocksFailure(int Error, const AnsiString& Msg);
  void DoSocksAuthState(TSocksAuthState AuthState);
  // Why a request to the proxy cannot be built (a name too long for it), or
  // empty.
  AnsiString RequestTooLong() const;
  bool IsLevel4() const { return socksLevel_[0] == '4'; }

 private:
  void SendSocks4Request();
  void SendSocks5Request();
  void SendUsercodeRequest();
  // Reads behind the reply bytes held, at most up to Want of them; false
  // when the read failed or brought nothing.
  bool ReadReply(int Want);
  bool DataInMethodState();
  bool DataInUsercodeState();
  bool DataInConnectState();
  // The exchange is over: the application's OnSessionConnected, then the
  // data that came with the proxy's last reply.
  bool Granted();

  int socksState_ = 0;
  AnsiString socksServer_;
  AnsiString socksLevel_ = "5";
  AnsiString socksPort_;
  bool socksPortAssigned_ = false;
  bool socksServerAssigned_ = false;
  AnsiString socksUsercode_;
  AnsiString socksPassword_;
  TSocksAuthentication socksAuthentication_ = socksNoAuthentication;
  uint8_t offeredMethod_ = 0;
  uint16_t destPort_ = 0;  // of Addr, host order
  uint8_t reply_[kSocksReplySize] = {};
  int replyCount_ = 0;
  // Bytes that came behind the proxy's final reply; handed out before
  // anything read from the socket.
  uint8_t pending_[kSocksReplySize] = {};
  int pendingCount_ = 0;
  int pendingPos_ = 0;
};
