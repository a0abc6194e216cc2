// The asynchronous socket component: one non-blocking Windows Sockets 1.1
// socket (TCP, UDP or raw) whose network notifications arrive as messages
// posted to a hidden window of the component, so that every event runs on
// the thread that pumps that window (the GUI thread in this program).
// TKSocket (KSocket.h) is the published leaf: SOCKS, line mode and waiting
// are layered over this class.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Classes.h"
#include "Messages.h"
#include "SocketBuffer.h"
#include "Winsock.h"

enum TSocketState {
  wsInvalidState,
  wsOpened,
  wsBound,
  wsConnecting,
  wsConnected,
  wsAccepting,  // never entered
  wsListening,
  wsClosed
};

enum TSocketSendFlags { wsSendNormal, wsSendUrgent };
enum TSocketLingerOnOff { wsLingerOff, wsLingerOn, wsLingerNoSet };
enum TKSocketOption { wsoNoReceiveLoop, wsoTcpNoDelay };
using TKSocketOptions = TSet<TKSocketOption, 8>;

// Error is the Windows Sockets error code the notification carried, 0 for success.
using TSessionAvailable = TEvent<void(TObject* Sender, WORD Error)>;
using TSessionConnected = TEvent<void(TObject* Sender, WORD Error)>;
using TSessionClosed = TEvent<void(TObject* Sender, WORD Error)>;
using TDataAvailable = TEvent<void(TObject* Sender, WORD Error)>;
using TDataSent = TEvent<void(TObject* Sender, WORD Error)>;
using TDnsLookupDone = TEvent<void(TObject* Sender, WORD Error)>;
using TChangeState = TEvent<void(TObject* Sender, TSocketState OldState, TSocketState NewState)>;
using TSendData = TEvent<void(TObject* Sender, int BytesSent)>;
// CanClose starts true; left true, the connection is aborted afterwards.
using TBgExceptionEvent = TEvent<void(TObject* Sender, Exception* E, bool& CanClose)>;

// Messages of the hidden window.
inline constexpr UINT WM_KSOCKET_SELECT = WM_USER + 1;  // wParam socket, lParam event and error
inline constexpr UINT WM_KSOCKET_HOST_BY_NAME = WM_USER + 2;   // name look-up done
inline constexpr UINT WM_KSOCKET_HOST_BY_ADDR = WM_USER + 3;   // address look-up done
inline constexpr UINT WM_KSOCKET_CLOSE_DELAYED = WM_USER + 4;  // runs Close
inline constexpr UINT WM_KSOCKET_RELEASE = WM_USER + 5;        // frees the component
inline constexpr UINT WM_KSOCKET_TEST_EXCEPTION = WM_USER + 6;
inline constexpr UINT WM_KSOCKET_RESUME_READING = WM_USER + 7;  // reading takes up again
inline constexpr UINT WM_KSOCKET_LINE_MODE = WM_USER + 20;      // taken by the line-mode socket

inline constexpr const char* kSocketWindowClass = "XSocketWindowClass";
// Size of the chunks of the send queue.
inline constexpr int kSendChunkSize = 1460;
// Bytes one line-mode read takes at most.
inline constexpr uint32_t kReceiveBudget = 64 * 1024;
// Milliseconds one read notification goes on reading before the message loop
// runs again: long enough that the loop's turns cost a download little.
inline constexpr uint64_t kReceiveSliceMs = 10;
// The hidden window's timer that takes up reading again after it stood back,
// should the message loop take out nothing it stood back for.
inline constexpr UINT_PTR kResumeReadingTimer = 1;
// Size of the answer buffer of an asynchronous look-up.
inline constexpr int kDnsBufferSize = 1025;

class TCustomKSocket : public TComponent {
  KL_CLASS_EXTERN(TCustomKSocket, TComponent)
 public:
  explicit TCustomKSocket(TComponent* AOwner);
  ~TCustomKSocket() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // --- operations introduced here, in the order of their slots
  virtual void SocketWndProc(TMessage& Message);
  virtual void CreateSocketWindow();
  virtual void DestroySocketWindow();
  virtual void ResetToDefaults();
  virtual void CloseSocketHandle(bool ShutFirst, WORD Error);
  virtual void SetPort(const AnsiString& Value);
  virtual void SetProto(const AnsiString& Value);
  virtual int GetRcvdCount();
  // False when it reported an error (so the caller stops).
  virtual bool BindLocal();
  virtual int SendRaw(const void* Data, int Len);
  virtual void RaiseErrorFmt(const AnsiString& Fmt, TVarRecs Args);
  // OnError when assigned, else ESocketException with the message. Every
  // operation that reports an error through here returns at once with its
  // failure result, whichever way the error went.
  virtual void RaiseError(const AnsiString& Msg);
  virtual void HandleBgException(Exception* E);
  // True when a handler is assigned.
  virtual bool DoDataAvailable(WORD Error);
  virtual void DoSessionAvailable(WORD Error);
  virtual void DoSessionConnected(WORD Error);
  virtual void DoSessionClosed(WORD Error);
  virtual void DoDataSent(WORD Error);
  virtual void DoChangeState(TSocketState OldState, TSocketState NewState);
  virtual void DoDnsLookupDone(WORD Error);
  virtual void DoError();
  virtual int RecvRaw(void* Buffer, int Len, int Flags);
  virtual int RecvFromRaw(void* Buffer, int Len, sockaddr* From, int* FromLen);
  virtual void Connect();
  virtual void Close();
  // Close from the message loop: safe inside the component's own handlers.
  virtual void CloseLater();
  // Frees the component from the message loop: safe inside its own handlers.
  virtual void Release();
  virtual void Abort();
  virtual void Flush();
  virtual void AwaitClose();
  virtual void Listen();
  // The handle of the accepted connection, INVALID_SOCKET on failure.
  virtual SOCKET Accept();
  virtual int Receive(void* Buffer, int Len);
  virtual AnsiString ReceiveText();
  virtual int ReceiveFrom(void* Buffer, int Len, sockaddr* From, int* FromLen);
  virtual int Send(const void* Data, int Len);
  virtual int SendTo(const sockaddr* Dest, int DestLen, const void* Data, int Len);
  virtual int SendText(const AnsiString& Text);
  virtual void DnsLookup(const AnsiString& HostName);
  virtual void ReverseDnsLookup(const AnsiString& HostAddr);
  virtual void CancelLookup();
  virtual AnsiString PeerAddress();
  virtual AnsiString GetPeerPort();
  virtual int GetPeerName(sockaddr* Name, int* NameLen);
  virtual AnsiString GetLocalPortText();
  virtual AnsiString GetLocalAddrText();
  virtual bool TimevalIsSet(const timeval& Time);
  virtual void TimevalClear(timeval& Time);
  // A later than B, or equal to it when EqualWanted.
  virtual bool TimevalCompare(const timeval& A, const timeval& B, bool EqualWanted);
  virtual int GetLocalSockAddr(sockaddr* Name, int* NameLen);
  virtual void Dup(SOCKET NewHSocket);
  virtual void Shutdown(int How);
  virtual void Pause();
  virtual void Resume();
  virtual void PumpMessages();

  // --- properties
  const AnsiString& Addr() const { return addrStr_; }
  void SetAddr(const AnsiString& Value);
  const AnsiString& Port() const { return portStr_; }
  const AnsiString& Proto() const { return protoStr_; }
  const AnsiString& LocalAddr() const { return localAddrStr_; }
  void SetLocalAddr(const AnsiString& Value);
  const AnsiString& LocalPort() const { return localPortStr_; }
  void SetLocalPort(const AnsiString& Value);
  AnsiString PeerAddr() { return PeerAddress(); }
  AnsiString PeerPort() { return GetPeerPort(); }
  const AnsiString& DnsResult() const { return dnsResult_; }
  TStrings* DnsResultList() const { return dnsResultList_; }
  TSocketState State() const { return state_; }
  int ReadCount() const { return readCount_; }
  int RcvdCount() { return GetRcvdCount(); }
  int LastError() const { return lastError_; }
  // The message of the last error reported, whichever way it went.
  const AnsiString& LastErrorMessage() const { return lastErrorMessage_; }
  bool AllSent() const { return allSent_; }
  bool Paused() const { return paused_; }
  SOCKET HSocket() const { return hSocket_; }
  HWND Handle() const { return window_; }
  bool MultiThreaded() const { return multiThreaded_; }
  void SetMultiThreaded(bool Value) { multiThreaded_ = Value; }
  bool Terminated() const { return quitSeen_; }
  bool MultiCast() const { return multiCast_; }
  void SetMultiCast(bool Value) { multiCast_ = Value; }
  const AnsiString& MultiCastAddrStr() const { return multiCastAddrStr_; }
  void SetMultiCastAddrStr(const AnsiString& Value) { multiCastAddrStr_ = Value; }
  int MultiCastIpTTL() const { return multiCastIpTTL_; }
  void SetMultiCastIpTTL(int Value) { multiCastIpTTL_ = Value; }
  bool ReuseAddr() const { return reuseAddr_; }
  void SetReuseAddr(bool Value) { reuseAddr_ = Value; }
  TKSocketOptions ComponentOptions() const { return options_; }
  void SetComponentOptions(TKSocketOptions Value) { options_ = Value; }
  TSocketSendFlags SendFlags() const;
  void SetSendFlags(TSocketSendFlags Value);
  TSocketLingerOnOff LingerOnOff() const { return lingerOnOff_; }
  void SetLingerOnOff(TSocketLingerOnOff Value) { lingerOnOff_ = Value; }
  int LingerTimeout() const { return lingerTimeout_; }
  void SetLingerTimeout(int Value) { lingerTimeout_ = Value; }
  // The socket handle of the last Accept.
  SOCKET LastAcceptedHandle() const { return acceptedSocket_; }
  // Chunks now in the send queue.
  int SendQueueCount() const { return static_cast<int>(sendQueue_.size()); }
  // Times reading stood back to let timers, paint or input have their turn.
  int ReadStandBacks() const { return readStandBacks_; }

  TSessionAvailable OnSessionAvailable;
  TSessionConnected OnSessionConnected;
  TSessionClosed OnSessionClosed;
  TChangeState OnChangeState;
  TDataAvailable OnDataAvailable;
  TDataSent OnDataSent;
  TSendData OnSendData;
  TDnsLookupDone OnDnsLookupDone;
  TNotifyEvent OnError;
  TBgExceptionEvent OnBgException;

 protected:
  // The error of a failed socket call (WSAGetLastError): message, a reset
  // connection closed first, LastError, then RaiseError. Always false.
  bool SocketError(const AnsiString& FunctionName);
  void ChangeState(TSocketState NewState);
  // False when it reported an error.
  bool SetLingerOption();
  // Sends what the queue holds as far as the network takes it.
  void TryToSend();
  // Offers the waiting data until none is left, the handler stops reading
  // or, unless ToTheEnd (the peer has closed), kReceiveSliceMs have passed.
  void ReceiveLoop(WORD Error, TKSocketOptions Options, bool ToTheEnd = false);
  // The clock of the reading slices, in milliseconds.
  virtual uint64_t ReadingClockMs();
  // Reading stands back until the message loop has taken out the messages
  // of the kinds in Waiting (queue-status bits of timers, paint and input)
  // that wait behind the read notices; ResumeReading takes it up again.
  void YieldReading(UINT Waiting);
  // Takes this socket's plain read notices out of the message queue.
  void DropQueuedReadNotices();
  void ResumeReading();
  // The 32-bit read count wraps instead of overflowing.
  void AddReadCount(int N) {
    readCount_ = static_cast<int>(static_cast<uint32_t>(readCount_) + static_cast<uint32_t>(N));
  }
  void DeleteBufferedData();
  bool Destroying() const { return ComponentState().Contains(csDestroying); }

  // The address record and what of it is resolved: a proxy client points the
  // connection elsewhere than Addr and Port name.
  sockaddr_in& SockAddrIn() { return sin_; }
  bool PortResolved() const { return portResolved_; }
  void SetPortResolved(bool Value) { portResolved_ = Value; }
  bool AddrResolved() const { return addrResolved_; }
  void SetAddrResolved(bool Value) { addrResolved_ = Value; }

  // Network notification and look-up completions.
  void WMAsyncSelect(TMessage& Message);
  // The peer closed the connection: remaining data, OnSessionClosed, Close.
  void PeerClosed(WORD Error);
  void WMAsyncGetHostByName(TMessage& Message);
  void WMAsyncGetHostByAddr(TMessage& Message);

 private:
  // True when the completion belongs to a cancelled look-up (and is done with).
  bool RetiredLookupDone(HANDLE Handle);
  // False when an error was reported.
  bool ResolveAll(const char* Operation, bool StreamUnlessUdp);
  // Connect once the socket exists: options, local bind, notices, connect.
  void SetUpAndConnect();
  // Drops the socket of a Connect that failed and returns to wsClosed.
  void GiveUpSetUp();

  AnsiString dnsResult_;
  TStringList* dnsResultList_ = nullptr;  // owned
  SOCKET acceptedSocket_ = INVALID_SOCKET;
  std::vector<TBuffer*> sendQueue_;  // owned
  int sendFlags_ = 0;                // 0 or MSG_OOB
  int lastError_ = 0;
  AnsiString lastErrorMessage_;
  HWND window_ = nullptr;
  // The library writes the answer of an asynchronous look-up here.
  std::unique_ptr<char[]> dnsBuffer_;
  // Answer blocks of cancelled look-ups, kept until their completion comes:
  // the library may still write into them after the cancel.
  std::vector<std::pair<HANDLE, char*>> retiredLookups_;
  HANDLE dnsHandle_ = nullptr;
  bool dnsEarly_ = false;  // the completion came before its handle was stored
  TMessage dnsSaved_;
  SOCKET hSocket_ = INVALID_SOCKET;
  AnsiString addrStr_;
  bool addrResolved_ = false;
  int addrFormat_ = AF_INET;
  bool addrAssigned_ = false;
  int proto_ = IPPROTO_TCP;
  bool protoAssigned_ = true;
  bool protoResolved_ = false;
  bool localPortResolved_ = false;
  AnsiString protoStr_ = "tcp";
  AnsiString portStr_;
  bool portAssigned_ = false;
  bool portResolved_ = false;
  uint16_t port_ = 0;
  AnsiString localPortStr_ = "0";
  uint16_t localPortNum_ = 0;
  AnsiString localAddrStr_ = "0.0.0.0";
  int type_ = SOCK_STREAM;
  TSocketLingerOnOff lingerOnOff_ = wsLingerOn;
  int lingerTimeout_ = 0;
  bool allSent_ = true;
  int readCount_ = 0;
  bool paused_ = false;
  bool closeReported_ = false;
  bool multiThreaded_ = false;
  bool multiCast_ = false;
  AnsiString multiCastAddrStr_;
  int multiCastIpTTL_ = 1;
  bool reuseAddr_ = false;
  TKSocketOptions options_;
  TSocketState state_ = wsClosed;
  bool quitSeen_ = false;
  long selectEvent_ = 0;
  sockaddr_in sin_ = {};
  bool counted_ = false;       // added to the count of live socket components
  bool settingUp_ = false;     // Connect made a socket and is not through yet
  bool readYielding_ = false;  // reading waits for the loop's turn
  int readStandBacks_ = 0;
};
