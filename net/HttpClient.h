// An HTTP/1.0 client: one GET, POST or HEAD at a time over a socket it owns,
// directly, through an HTTP proxy or through a SOCKS proxy. It runs on
// notifications (look-up, connect, the request sent in one piece, the reply
// read line by line and then in blocks); Get waits for the reply by handling
// messages.
#pragma once

#include <cstdint>

#include "Classes.h"
#include "Controls.h"
#include "HttpUrl.h"
#include "KSocket.h"

// The error of a failed request: the HTTP status code, or one of the codes
// below.
class EHttpException : public Exception {
  KL_CLASS_EXTERN(EHttpException, Exception)
 public:
  EHttpException() = default;
  EHttpException(const AnsiString& Msg, int ErrorCode) : Exception(Msg), errorCode_(ErrorCode) {}
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_ = 0;
};

inline constexpr int kHttpErrorBusy = 1;
inline constexpr int kHttpErrorNothingToPost = 2;
inline constexpr int kHttpErrorLineTooLong = 4;
inline constexpr int kHttpErrorHeaderTooLong = 5;
inline constexpr int kHttpErrorBadStatusLine = 6;
inline constexpr int kHttpErrorRelocationRefused = 7;
// A URL, or a line of the request, that holds a control character.
inline constexpr int kHttpErrorControlCharacter = 8;

enum THttpRequest { RequestNone, RequestGet, RequestPost, RequestHead };

enum THttpClientState {
  HttpReady,
  HttpStarting,
  HttpConnected,
  HttpLookingUp,
  HttpConnecting,
  HttpAwaitingHeader,
  HttpReceivingBody,
  HttpAborting
};

using TOnCommand = TEvent<void(TObject* Sender, AnsiString& S)>;
using TDocDataEvent = TEvent<void(TObject* Sender, const void* Buffer, int Len)>;
using TCookieRcvdEvent = TEvent<void(TObject* Sender, const AnsiString& Data, bool& Accept)>;
using THttpRequestDone = TEvent<void(TObject* Sender, THttpRequest RqType, WORD Error)>;

// Messages of the client's window.
inline constexpr UINT WM_HTTP_REQUEST_DONE = WM_USER + 1;  // fires OnRequestDone
inline constexpr UINT WM_HTTP_SET_READY = WM_USER + 2;
inline constexpr UINT WM_HTTP_RELOCATE = WM_USER + 3;  // connects to the new location

// Also the longest header line taken.
inline constexpr int kHttpBufferSize = 8192;
// A reply header beyond either bound fails the request: a peer that sends
// header lines for ever must not fill the memory.
inline constexpr int kHttpMaxHeaderBytes = 64 * 1024;
inline constexpr int kHttpMaxHeaderLines = 1000;
// Request-done error of a request ended by Abort.
inline constexpr WORD kHttpAborted = 3;
// Relocations followed for one request before it fails.
inline constexpr int kHttpMaxRelocations = 10;

class THttpClient : public TComponent {
  KL_CLASS_EXTERN(THttpClient, TComponent)
 public:
  explicit THttpClient(TComponent* AOwner);
  ~THttpClient() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // --- operations introduced here, in the order of their slots
  virtual void SendHeaderLine(const AnsiString& Line);
  virtual void StartConnection();
  virtual void CloseConnection();
  virtual void ResetRequestState();
  virtual void FollowRelocation(TObject* Sender, WORD Error);
  virtual void DoCookie(const AnsiString& Data, bool& Accept);
  virtual void DoSessionConnected();
  virtual void DoRequestHeaderBegin();
  virtual void DoRequestHeaderEnd();
  virtual void DoHeaderBegin();
  virtual void DoHeaderEnd();
  virtual void DoDocBegin();
  virtual void DoDocData(const void* Buffer, int Len);
  virtual void DoDocEnd();
  virtual void DoSendBegin();
  virtual void DoSendData(const void* Buffer, int Len);
  virtual void DoSendEnd();
  virtual HWND AllocateHWnd(TWndMethod Method);
  virtual void DeallocateHWnd(HWND Wnd);

  // Synchronous GET of URL: handles messages until the reply is complete;
  // a status of 400 or more (or a failure) raises EHttpException.
  void Get();
  void RunRequest(THttpRequest Request);
  // Starts a request and returns; OnRequestDone tells when it is over.
  void StartRequest(THttpRequest Request);
  void Abort();

  // --- properties
  const AnsiString& URL() const { return url_; }
  void SetURL(const AnsiString& Value) { url_ = Value; }
  const AnsiString& LocalAddr() const { return localAddr_; }
  void SetLocalAddr(const AnsiString& Value) { localAddr_ = Value; }
  const AnsiString& Proxy() const { return proxy_; }
  void SetProxy(const AnsiString& Value) { proxy_ = Value; }
  const AnsiString& ProxyPort() const { return proxyPort_; }
  void SetProxyPort(const AnsiString& Value) { proxyPort_ = Value; }
  const AnsiString& Sender() const { return sender_; }
  void SetSender(const AnsiString& Value) { sender_ = Value; }
  const AnsiString& Agent() const { return agent_; }
  void SetAgent(const AnsiString& Value) { agent_ = Value; }
  const AnsiString& Accept() const { return accept_; }
  void SetAccept(const AnsiString& Value) { accept_ = Value; }
  const AnsiString& Reference() const { return reference_; }
  void SetReference(const AnsiString& Value) { reference_ = Value; }
  const AnsiString& Username() const { return username_; }
  void SetUsername(const AnsiString& Value) { username_ = Value; }
  const AnsiString& Password() const { return password_; }
  void SetPassword(const AnsiString& Value) { password_ = Value; }
  const AnsiString& ProxyUsername() const { return proxyUsername_; }
  void SetProxyUsername(const AnsiString& Value) { proxyUsername_ = Value; }
  const AnsiString& ProxyPassword() const { return proxyPassword_; }
  void SetProxyPassword(const AnsiString& Value) { proxyPassword_ = Value; }
  bool NoCache() const { return noCache_; }
  void SetNoCache(bool Value) { noCache_ = Value; }
  // Local time; 0: not sent.
  TDateTime ModifiedSince() const { return modifiedSince_; }
  void SetModifiedSince(TDateTime Value) { modifiedSince_ = Value; }
  const AnsiString& Cookie() const { return cookie_; }
  void SetCookie(const AnsiString& Value) { cookie_ = Value; }
  const AnsiString& ContentTypePost() const { return contentTypePost_; }
  void SetContentTypePost(const AnsiString& Value) { contentTypePost_ = Value; }
  // A range serves one request only: both are emptied once sent.
  const AnsiString& ContentRangeBegin() const { return contentRangeBegin_; }
  void SetContentRangeBegin(const AnsiString& Value) { contentRangeBegin_ = Value; }
  const AnsiString& ContentRangeEnd() const { return contentRangeEnd_; }
  void SetContentRangeEnd(const AnsiString& Value) { contentRangeEnd_ = Value; }
  const AnsiString& AcceptRanges() const { return acceptRanges_; }
  bool MultiThreaded() const { return multiThreaded_; }
  void SetMultiThreaded(bool Value);
  // The socket's SOCKS settings, read and written there.
  const AnsiString& SocksServer() const { return socket_->SocksServer(); }
  void SetSocksServer(const AnsiString& Value) { socket_->SetSocksServer(Value); }
  const AnsiString& SocksLevel() const { return socket_->SocksLevel(); }
  void SetSocksLevel(const AnsiString& Value) { socket_->SetSocksLevel(Value); }
  const AnsiString& SocksPort() const { return socket_->SocksPort(); }
  void SetSocksPort(const AnsiString& Value) { socket_->SetSocksPort(Value); }
  const AnsiString& SocksUsercode() const { return socket_->SocksUsercode(); }
  void SetSocksUsercode(const AnsiString& Value) { socket_->SetSocksUsercode(Value); }
  const AnsiString& SocksPassword() const { return socket_->SocksPassword(); }
  void SetSocksPassword(const AnsiString& Value) { socket_->SetSocksPassword(Value); }
  TSocksAuthentication SocksAuthentication() const { return socket_->SocksAuthentication(); }
  void SetSocksAuthentication(TSocksAuthentication Value) {
    socket_->SetSocksAuthentication(Value);
  }

  THttpClientState State() const { return state_; }
  int StatusCode() const { return statusCode_; }
  const AnsiString& ReasonPhrase() const { return reasonPhrase_; }
  // -1 when the reply gave none.
  int64_t ContentLength() const { return contentLength_; }
  const AnsiString& ContentType() const { return contentType_; }
  TStrings* ReceivedHeader() const { return receivedHeader_; }
  TStrings* AuthenticationChallenges() const { return authChallenges_; }
  const AnsiString& DocumentName() const { return docName_; }
  const AnsiString& Location() const { return location_; }
  const AnsiString& LastReceived() const { return lastReceived_; }
  const AnsiString& DnsResult() const { return dnsResult_; }
  const AnsiString& RequestPath() const { return requestPath_; }
  const AnsiString& HostName() const { return hostName_; }
  const AnsiString& TargetHost() const { return targetHost_; }
  const AnsiString& TargetPort() const { return targetPort_; }
  bool Connected() const { return connected_; }
  TStream* ReceiveStream() const { return receiveStream_; }
  void SetReceiveStream(TStream* Value) { receiveStream_ = Value; }
  TStream* PostStream() const { return postStream_; }
  void SetPostStream(TStream* Value) { postStream_ = Value; }
  // Body bytes delivered; a document may pass 2 GiB.
  int64_t ReceivedCount() const { return receivedCount_; }
  int SentCount() const { return sentCount_; }
  WORD RequestDoneError() const { return requestDoneError_; }
  THttpRequest RequestType() const { return requestType_; }
  TKSocket* Socket() const { return socket_; }
  HWND Handle() const { return window_; }

  TNotifyEvent OnStateChange;
  TNotifyEvent OnSessionConnected;
  TNotifyEvent OnRequestHeaderBegin;
  TNotifyEvent OnRequestHeaderEnd;
  TOnCommand OnCommand;
  TNotifyEvent OnHeaderBegin;
  TNotifyEvent OnHeaderEnd;
  TNotifyEvent OnHeaderData;
  TNotifyEvent OnDocBegin;
  TDocDataEvent OnDocData;
  TNotifyEvent OnDocEnd;
  TNotifyEvent OnSendBegin;
  TDocDataEvent OnSendData;
  TNotifyEvent OnSendEnd;
  TCookieRcvdEvent OnCookie;
  TNotifyEvent OnLocationChange;
  THttpRequestDone OnRequestDone;
  TSessionConnected OnSocksConnected;  // Sender is the socket
  TSocksErrorEvent OnSocksError;       // Sender is the socket
  TNotifyEvent OnSocketError;
  TDataAvailable OnStrayData;  // lines outside the header and the body

 protected:
  using TLineHandler = void (THttpClient::*)();

  void SetState(THttpClientState NewState);
  // Ends the request from the message loop (the state becomes HttpReady).
  void SetReady();
  void SendRequest(const AnsiString& Method);
  void SendBodyBlock();
  // The request failed here: status 404 with the reason; the first error
  // code of the request stays.
  void Fail(WORD Error, const AnsiString& Reason);
  void ConnectFailed();
  // The text of an error code the socket reported: a SOCKS failure says
  // what the proxy answered.
  AnsiString ErrorText(int Code) const;
  // Takes the first line of a reply: a status line, or the error.
  void ProcessStatusLine(const AnsiString& Line);
  void ComputeRelocation(const AnsiString& Value);
  // The new request path, location, host and ports of a relocation to v;
  // Given gets the user and password v carries.
  void RelocateTo(const AnsiString& v, TUrlParts& Given);
  // The host and port the request asks for ("host:port", the host in lower
  // case): whom its credentials may go to.
  AnsiString Origin() const;
  void DeliverLine();
  void WndProc(TMessage& Message);

  // Socket events.
  void HandleDataAvailable(TObject* Sender, WORD Error);
  void HandleSessionClosed(TObject* Sender, WORD Error);
  void SocketSessionConnected(TObject* Sender, WORD Error);
  void SocketDataSent(TObject* Sender, WORD Error);
  void SocketDnsLookupDone(TObject* Sender, WORD Error);
  void SocketSocksError(TObject* Sender, int Error, const AnsiString& Msg);
  void SocketSocksConnected(TObject* Sender, WORD Error);
  void SocketError(TObject* Sender);
  void SocketBgException(TObject* Sender, Exception* E, bool& CanClose);

  // The response (next-line handlers).
  void ProcessHeaderLine();
  void ProcessBodyData();

  TKSocket* socket_ = nullptr;
  HWND window_ = nullptr;
  bool multiThreaded_ = false;
  THttpClientState state_ = HttpReady;
  AnsiString localAddr_ = "0.0.0.0";
  AnsiString targetHost_, hostName_, targetPort_;
  AnsiString proxy_, proxyPort_ = "80", username_, password_, proxyUsername_, proxyPassword_;
  // The port of the proxy this request goes through.
  AnsiString proxyPortUsed_;
  AnsiString location_;
  // The credentials of this request (those of its URL, else Username and
  // Password) and the origin they belong to: they go to no other.
  AnsiString authUser_, authPassword_, authOrigin_;
  // The port of the origin (the target port is the proxy's through one).
  AnsiString originPort_;
  bool connected_ = false;
  AnsiString dnsResult_;
  char sendBuffer_[kHttpBufferSize + 1] = {};
  THttpRequest requestType_ = RequestNone;
  char rcvBuffer_[kHttpBufferSize + 1] = {};
  int rcvCount_ = 0;
  AnsiString lastReceived_;
  AnsiString lineEnd_;  // "\n" or "\r\n" after the line in lastReceived_
  int headerLines_ = 0;
  int headerBytes_ = 0;  // of the header lines so far, line ends included
  int bodyBlocks_ = 0;
  bool allowedToSend_ = false;
  AnsiString url_, requestPath_, docName_, sender_, reference_;
  AnsiString agent_ = "Mozilla/3.0 (compatible)";
  AnsiString accept_ = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
  TDateTime modifiedSince_ = 0;
  bool noCache_ = false;
  int statusCode_ = 0;
  AnsiString reasonPhrase_;
  int64_t contentLength_ = -1;
  AnsiString contentType_;
  TStringList* authChallenges_ = nullptr;  // owned
  AnsiString contentTypePost_ = "application/x-www-form-urlencoded";
  AnsiString contentRangeBegin_, contentRangeEnd_, acceptRanges_, cookie_;
  bool locationFlag_ = false;
  bool headerInProgress_ = false;
  TStringList* receivedHeader_ = nullptr;  // owned
  TStream* receiveStream_ = nullptr;
  int64_t receivedCount_ = 0;
  int sentCount_ = 0;
  TStream* postStream_ = nullptr;
  TMemoryStream* requestBuffer_ = nullptr;  // owned
  WORD requestDoneError_ = 0;
  TLineHandler nextLineHandler_ = nullptr;
  // Which request the posted messages belong to; a message of an earlier
  // one is dropped.
  unsigned serial_ = 0;
  // The request was ended (set ready): later notices of its connection are
  // not taken further.
  bool requestEnded_ = true;
  int relocations_ = 0;
  // The socket reported an error through OnError during the last call.
  bool socketErrorSeen_ = false;
  // The last failure the SOCKS exchange reported, for the reason text.
  int socksError_ = 0;
  AnsiString socksErrorText_;
};
