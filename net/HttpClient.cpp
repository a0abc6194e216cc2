#include "HttpClient.h"

#include <algorithm>
#include <cstring>

#include "Forms.h"

namespace {

const char* MethodText(THttpRequest Request) {
  switch (Request) {
    case RequestPost:
      return "POST";
    case RequestHead:
      return "HEAD";
    default:
      return "GET";
  }
}

AnsiString SocketErrorText(int Code) {
  return WinsockErrorText(Code) + " (Error #" + IntToStr(Code) + ")";
}

// Digits from Pos on: how many.
std::size_t DigitsAt(const AnsiString& Text, std::size_t Pos) {
  std::size_t n = 0;
  while (Pos + n < Text.size() && IsDigit(Text[Pos + n])) ++n;
  return n;
}

// The scheme of an absolute URL ("https" of "https://h/x"), or empty.
AnsiString SchemeOf(const AnsiString& Url) {
  const std::size_t sep = Url.find("://");
  if (sep == AnsiString::npos || sep == 0) return AnsiString();
  for (std::size_t i = 0; i < sep; ++i) {
    const char c = Url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(i > 0 && (IsDigit(c) || c == '+' || c == '-' || c == '.')))
      return AnsiString();
  }
  return LowerCase(Url.substr(0, sep));
}

// "its character 14 is a control character (%0D)" (counted from 1), or
// empty when Text holds none. The text itself is not shown: a URL may carry
// a password, a header line a cookie.
AnsiString ControlCharacterProblem(const AnsiString& Text) {
  const std::size_t at = FindControlCharacter(Text);
  if (at == AnsiString::npos) return AnsiString();
  return "its character " + IntToStr(static_cast<int>(at + 1)) + " is a control character (" +
         ShowControlCharacters(Text.substr(at, 1)) + ")";
}

// Replies that carry no body whatever their header says.
bool HasNoBody(THttpRequest Request, int Status) {
  return Request == RequestHead || Status == 204 || Status == 304 ||
         (Status >= 100 && Status < 200);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifetime

THttpClient::THttpClient(TComponent* AOwner) : TComponent(AOwner) {}

THttpClient::~THttpClient() {
  // Only a half-made client still has any of these here.
  FreeAndNil(authChallenges_);
  FreeAndNil(receivedHeader_);
  FreeAndNil(requestBuffer_);
  if (window_) ::DeallocateHWnd(window_);
}

void THttpClient::AfterConstruction() {
  inherited::AfterConstruction();
  window_ = AllocateHWnd(TWndMethod(this, &THttpClient::WndProc));
  socket_ = Create<TKSocket>(this);
  authChallenges_ = Create<TStringList>();
  socket_->OnSessionClosed = TSessionClosed(this, &THttpClient::HandleSessionClosed);
  socket_->OnDataAvailable = TDataAvailable(this, &THttpClient::HandleDataAvailable);
  socket_->OnSessionConnected = TSessionConnected(this, &THttpClient::SocketSessionConnected);
  socket_->OnDataSent = TDataSent(this, &THttpClient::SocketDataSent);
  socket_->OnDnsLookupDone = TDnsLookupDone(this, &THttpClient::SocketDnsLookupDone);
  socket_->OnSocksError = TSocksErrorEvent(this, &THttpClient::SocketSocksError);
  socket_->OnSocksConnected = TSessionConnected(this, &THttpClient::SocketSocksConnected);
  socket_->OnError = TNotifyEvent(this, &THttpClient::SocketError);
  socket_->OnBgException = TBgExceptionEvent(this, &THttpClient::SocketBgException);
  receivedHeader_ = Create<TStringList>();
  requestBuffer_ = Create<TMemoryStream>();
  state_ = HttpReady;
  localAddr_ = "0.0.0.0";
}

void THttpClient::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(authChallenges_);
  FreeAndNil(socket_);
  FreeAndNil(receivedHeader_);
  FreeAndNil(requestBuffer_);
  HWND wnd = window_;
  window_ = nullptr;
  if (wnd) DeallocateHWnd(wnd);
}

HWND THttpClient::AllocateHWnd(TWndMethod Method) { return ::AllocateHWnd(Method); }

void THttpClient::DeallocateHWnd(HWND Wnd) { ::DeallocateHWnd(Wnd); }

void THttpClient::SetMultiThreaded(bool Value) {
  multiThreaded_ = Value;
  if (socket_) socket_->SetMultiThreaded(Value);
}

// ---------------------------------------------------------------------------
// State and the window

void THttpClient::SetState(THttpClientState NewState) {
  if (NewState == state_) return;
  state_ = NewState;
  TLiveToken alive(this);
  if (OnStateChange) OnStateChange(this);
  if (!alive) return;
  // The outcome travels with the message: a new request may have begun
  // by the time it is handled.
  if (NewState == HttpReady && window_)
    PostMessageA(window_, WM_HTTP_REQUEST_DONE, static_cast<WPARAM>(requestType_),
                 static_cast<LPARAM>(requestDoneError_));
}

void THttpClient::SetReady() {
  requestEnded_ = true;
  if (window_) PostMessageA(window_, WM_HTTP_SET_READY, serial_, 0);
}

void THttpClient::WndProc(TMessage& Message) {
  TLiveToken alive(this);
  try {
    switch (Message.Msg) {
      case WM_HTTP_REQUEST_DONE:
        if (OnRequestDone)
          OnRequestDone(this, static_cast<THttpRequest>(Message.WParam),
                        static_cast<WORD>(Message.LParam));
        break;
      case WM_HTTP_SET_READY:
        if (Message.WParam == serial_) SetState(HttpReady);
        break;
      case WM_HTTP_RELOCATE:
        if (Message.WParam == serial_ && !requestEnded_) StartConnection();
        break;
      default:
        Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
    }
  } catch (...) {
    // Nothing may unwind through the window procedure.
    if (Application) Application->HandleException(alive ? this : nullptr);
  }
}

void THttpClient::Fail(WORD Error, const AnsiString& Reason) {
  if (requestDoneError_ == 0) requestDoneError_ = Error;
  statusCode_ = 404;
  reasonPhrase_ = Reason;
}

// ---------------------------------------------------------------------------
// Starting a request

void THttpClient::Get() { RunRequest(RequestGet); }

void THttpClient::RunRequest(THttpRequest Request) {
  StartRequest(Request);
  TLiveToken alive(this);
  while (state_ != HttpReady) {
    if (multiThreaded_)
      socket_->PumpMessages();
    else if (Application)
      Application->ProcessMessages();
    if (!alive) throw EHttpException("Connection aborted on request", 404);
    if (state_ == HttpReady) break;
    // Back as soon as a message comes, instead of spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  if (statusCode_ >= 400) throw EHttpException(reasonPhrase_, statusCode_);
}

void THttpClient::ResetRequestState() {
  receivedHeader_->Clear();
  requestDoneError_ = 0;
  docName_.clear();
  statusCode_ = 0;
  receivedCount_ = 0;
  sentCount_ = 0;
  headerLines_ = 0;
  headerBytes_ = 0;
  bodyBlocks_ = 0;
  contentLength_ = -1;
  contentType_.clear();
  allowedToSend_ = false;
  location_ = url_;
  // Nothing of an earlier request, ended early, may leak into this one.
  reasonPhrase_.clear();
  authChallenges_->Clear();
  rcvCount_ = 0;
  locationFlag_ = false;
  headerInProgress_ = false;
  connected_ = false;
}

void THttpClient::StartRequest(THttpRequest Request) {
  if (state_ != HttpReady) throw EHttpException("HTTP component is busy", kHttpErrorBusy);
  // Refused before anything goes out: a CR LF in the URL would end the
  // request line and start a header line of its own.
  for (const AnsiString* text : {&url_, &proxy_}) {
    const AnsiString problem = ControlCharacterProblem(*text);
    if (!problem.empty())
      throw EHttpException((text == &url_ ? "Refused URL: " : "Refused proxy: ") + problem,
                           kHttpErrorControlCharacter);
  }
  if (Request == RequestPost && !postStream_)
    throw EHttpException("HTTP component has nothing to post", kHttpErrorNothingToPost);
  // A connection the last request left open goes (its end is not this
  // request's).
  if (socket_->State() != wsClosed) socket_->Abort();
  socket_->OnSessionClosed = TSessionClosed(this, &THttpClient::HandleSessionClosed);
  ++serial_;
  requestEnded_ = false;
  relocations_ = 0;
  SetState(HttpStarting);
  requestType_ = Request;
  ResetRequestState();

  TUrlParts url;
  SplitUrl(WithoutFragment(url_), url);
  url.Path = RequestPathOf(url.Path);
  hostName_ = url.Host;
  docName_ = url.Path;
  // The URL's own credentials serve this request alone; they do not become
  // Username and Password, which later URLs without any would send on.
  authUser_ = url.User.empty() ? username_ : url.User;
  authPassword_ = url.User.empty() && url.Pass.empty() ? password_ : url.Pass;
  AnsiString port = url.Port.empty() ? AnsiString("80") : url.Port;
  originPort_ = port;
  authOrigin_ = Origin();
  if (proxy_.empty()) {
    requestPath_ = url.Path;
    targetHost_ = url.Host;
    targetPort_ = port;
  } else {
    // The proxy gets the whole URL.
    requestPath_ = (url.Proto.empty() ? AnsiString("http") : url.Proto) + "://" + url.Host +
                   (url.Port.empty() ? AnsiString() : ":" + url.Port) + url.Path;
    TUrlParts proxy;
    SplitUrl(proxy_, proxy);
    targetHost_ = proxy.Host;
    targetPort_ = proxy.Port.empty() ? proxyPort_ : proxy.Port;
    proxyPortUsed_ = targetPort_;
  }
  docName_ = DeriveDocName(docName_);
  StartConnection();
}

void THttpClient::StartConnection() {
  dnsResult_.clear();
  socksError_ = 0;
  socksErrorText_.clear();
  SetState(HttpLookingUp);
  socketErrorSeen_ = false;
  try {
    socket_->SetLocalAddr(localAddr_);
    socket_->DnsLookup(targetHost_);
  } catch (Exception& E) {
    statusCode_ = 404;
    reasonPhrase_ = E.Message();
    connected_ = false;
    requestEnded_ = true;
    SetState(HttpReady);
    return;
  }
  // A look-up that could not start reports through OnError only.
  if (socketErrorSeen_ && !requestEnded_ && state_ == HttpLookingUp) {
    Fail(WSAEINVAL, "can't resolve hostname to IP address");
    HandleSessionClosed(socket_, 0);
  }
}

// ---------------------------------------------------------------------------
// Look-up, connection and the request

void THttpClient::SocketDnsLookupDone(TObject*, WORD Error) {
  if (state_ == HttpAborting || requestEnded_ || state_ != HttpLookingUp) return;
  if (Error != 0) {
    requestDoneError_ = Error;
    statusCode_ = 404;
    reasonPhrase_ = "can't resolve hostname to IP address";
    HandleSessionClosed(socket_, 0);
    return;
  }
  dnsResult_ = socket_->DnsResult();
  TLiveToken alive(this);
  SetState(HttpConnecting);
  if (!alive) return;
  socketErrorSeen_ = false;
  socket_->SetAddr(dnsResult_);
  socket_->SetLocalAddr(localAddr_);
  socket_->SetPort(targetPort_);
  socket_->SetProto("tcp");
  try {
    socket_->Connect();
  } catch (Exception&) {
    socketErrorSeen_ = true;
  }
  if (!alive) return;
  // With OnError bound a failed connect raises nothing: without this the
  // request would wait for ever.
  if (socketErrorSeen_ && !requestEnded_ && state_ == HttpConnecting) ConnectFailed();
}

void THttpClient::ConnectFailed() {
  const int code = socket_->LastError();
  AnsiString why = code != 0 ? SocketErrorText(code) : socket_->LastErrorMessage();
  Fail(static_cast<WORD>(code != 0 ? code : WSAEINVAL), "can't connect: " + why);
  TLiveToken alive(this);
  socket_->Close();
  if (!alive) return;
  HandleSessionClosed(socket_, 0);
}

void THttpClient::SocketSessionConnected(TObject*, WORD Error) {
  if (requestEnded_ || state_ == HttpAborting) return;
  if (Error != 0) {
    requestDoneError_ = Error;
    statusCode_ = 404;
    reasonPhrase_ = ErrorText(Error);
    HandleSessionClosed(socket_, 0);
    return;
  }
  TLiveToken alive(this);
  connected_ = true;
  SetState(HttpConnected);
  if (!alive) return;
  DoSessionConnected();
  if (!alive || requestEnded_) return;
  nextLineHandler_ = &THttpClient::ProcessHeaderLine;
  SetState(HttpAwaitingHeader);
  if (!alive) return;
  socketErrorSeen_ = false;
  try {
    SendRequest(MethodText(requestType_));
    if (!alive) return;
    if (requestType_ == RequestPost) {
      DoSendBegin();
      if (!alive) return;
      allowedToSend_ = true;
      // The body is the whole stream, whatever its position: Content-Length
      // announced all of it.
      postStream_->SetPosition(0);
      SendBodyBlock();
    }
  } catch (Exception& E) {
    if (!alive) return;
    Fail(WSAECONNABORTED, E.Message());
    CloseConnection();
    return;
  }
  if (!alive) return;
  if (socketErrorSeen_ && !requestEnded_) {
    Fail(static_cast<WORD>(socket_->LastError() ? socket_->LastError() : WSAECONNABORTED),
         socket_->LastErrorMessage());
    CloseConnection();
  }
}

void THttpClient::CloseConnection() {
  TLiveToken alive(this);
  socket_->Close();
  if (!alive) return;
  connected_ = false;
}

void THttpClient::SendHeaderLine(const AnsiString& Line) {
  AnsiString line = Line;
  if (OnCommand) OnCommand(this, line);
  // A CR or LF would end the line early and what follows would pass for
  // another header line; the request fails before any of it is sent.
  const AnsiString problem = ControlCharacterProblem(line);
  if (!problem.empty())
    throw EHttpException(
        "Refused request line \"" +
            ShowControlCharacters(line.substr(0, std::min(line.find(':'), line.find(' ')))) +
            "\": " + problem,
        kHttpErrorControlCharacter);
  if (!line.empty()) requestBuffer_->Write(line.data(), static_cast<int>(line.size()));
  requestBuffer_->Write("\r\n", 2);
}

void THttpClient::SendRequest(const AnsiString& Method) {
  requestBuffer_->Clear();
  DoRequestHeaderBegin();
  SendHeaderLine(Method + " " + EncodeRequestTarget(requestPath_) + " HTTP/1.0");
  if (!sender_.empty()) SendHeaderLine("From: " + sender_);
  if (!accept_.empty()) SendHeaderLine("Accept: " + accept_);
  if (!reference_.empty()) SendHeaderLine("Referer: " + reference_);
  if (requestType_ == RequestPost && !contentTypePost_.empty())
    SendHeaderLine("Content-Type: " + contentTypePost_);
  if (!agent_.empty()) SendHeaderLine("User-Agent: " + agent_);
  // The port belongs to the host's name wherever it is not the one the
  // scheme implies: a server that serves several sites tells them apart by it.
  SendHeaderLine("Host: " + hostName_ +
                 (StrToIntDef(originPort_, 0) == 80 ? AnsiString() : ":" + originPort_));
  if (noCache_) SendHeaderLine("Pragma: no-cache");
  if (requestType_ == RequestPost)
    SendHeaderLine("Content-Length: " + IntToStr(postStream_->Size()));
  if (modifiedSince_ != 0)
    SendHeaderLine("If-Modified-Since: " + HttpDateText(LocalTimeToUtc(modifiedSince_)) + " GMT");
  if (!authUser_.empty() && Origin() == authOrigin_)
    SendHeaderLine("Authorization: Basic " + EncodeText(authUser_ + ":" + authPassword_));
  if (!proxy_.empty() && !proxyUsername_.empty())
    SendHeaderLine("Proxy-Authorization: Basic " +
                   EncodeText(proxyUsername_ + ":" + proxyPassword_));
  if (!cookie_.empty()) SendHeaderLine("Cookie: " + cookie_);
  if (!contentRangeBegin_.empty() || !contentRangeEnd_.empty()) {
    SendHeaderLine("Range: bytes=" + contentRangeBegin_ + "-" + contentRangeEnd_);
    contentRangeBegin_.clear();
    contentRangeEnd_.clear();
  }
  acceptRanges_.clear();
  DoRequestHeaderEnd();
  SendHeaderLine("");
  AnsiString request(static_cast<const char*>(requestBuffer_->Memory()),
                     static_cast<std::size_t>(requestBuffer_->Size()));
  requestBuffer_->Clear();
  socket_->SendText(request);
}

void THttpClient::SocketDataSent(TObject*, WORD) {
  if (allowedToSend_) SendBodyBlock();
}

void THttpClient::SendBodyBlock() {
  if (!postStream_) {
    allowedToSend_ = false;
    return;
  }
  int n = postStream_->Read(sendBuffer_, sizeof sendBuffer_);
  if (n > 0) {
    sentCount_ += n;
    TLiveToken alive(this);
    DoSendData(sendBuffer_, n);
    if (!alive) return;
    socket_->Send(sendBuffer_, n);
  } else {
    allowedToSend_ = false;
    DoSendEnd();
  }
}

// ---------------------------------------------------------------------------
// Abort and the relays

void THttpClient::Abort() {
  if (state_ == HttpReady) {
    if (socket_->State() != wsClosed) socket_->Close();
    return;
  }
  TLiveToken alive(this);
  const THttpClientState old = state_;
  SetState(HttpAborting);
  if (!alive) return;
  if (old == HttpLookingUp) {
    try {
      socket_->CancelLookup();
    } catch (...) {
    }
  }
  statusCode_ = 404;
  reasonPhrase_ = "Connection aborted on request";
  requestDoneError_ = kHttpAborted;
  if (old == HttpLookingUp)
    HandleSessionClosed(socket_, 0);
  else
    socket_->Close();
  if (!alive) return;
  // Whatever comes later of this request's connection is not taken further.
  requestEnded_ = true;
  SetState(HttpReady);
}

AnsiString THttpClient::ErrorText(int Code) const {
  if (Code != 0 && Code == socksError_) return socksErrorText_ + " (Error #" + IntToStr(Code) + ")";
  return SocketErrorText(Code);
}

void THttpClient::SocketSocksError(TObject* Sender, int Error, const AnsiString& Msg) {
  socksError_ = Error;
  socksErrorText_ = Msg;
  if (OnSocksError) OnSocksError(Sender, Error, Msg);
}

void THttpClient::SocketSocksConnected(TObject* Sender, WORD Error) {
  if (OnSocksConnected) OnSocksConnected(Sender, Error);
}

void THttpClient::SocketError(TObject*) {
  socketErrorSeen_ = true;
  if (OnSocketError) OnSocketError(this);
}

void THttpClient::SocketBgException(TObject*, Exception* E, bool&) {
  // The socket aborts the connection next; the request must not end as a
  // success.
  if (!requestEnded_ && state_ != HttpReady && state_ != HttpAborting)
    Fail(WSAECONNABORTED, E->Message());
}

// ---------------------------------------------------------------------------
// Events

void THttpClient::DoCookie(const AnsiString& Data, bool& Accept) {
  if (OnCookie) OnCookie(this, Data, Accept);
}

void THttpClient::DoSessionConnected() {
  if (OnSessionConnected) OnSessionConnected(this);
}

void THttpClient::DoRequestHeaderBegin() {
  if (OnRequestHeaderBegin) OnRequestHeaderBegin(this);
}

void THttpClient::DoRequestHeaderEnd() {
  if (OnRequestHeaderEnd) OnRequestHeaderEnd(this);
}

void THttpClient::DoHeaderBegin() {
  headerInProgress_ = true;
  if (OnHeaderBegin) OnHeaderBegin(this);
}

void THttpClient::DoHeaderEnd() {
  headerInProgress_ = false;
  if (OnHeaderEnd) OnHeaderEnd(this);
}

void THttpClient::DoDocBegin() {
  if (OnDocBegin) OnDocBegin(this);
}

void THttpClient::DoDocData(const void* Buffer, int Len) {
  if (OnDocData) OnDocData(this, Buffer, Len);
}

void THttpClient::DoDocEnd() {
  if (OnDocEnd) OnDocEnd(this);
}

void THttpClient::DoSendBegin() {
  if (OnSendBegin) OnSendBegin(this);
}

void THttpClient::DoSendData(const void* Buffer, int Len) {
  if (OnSendData) OnSendData(this, Buffer, Len);
}

void THttpClient::DoSendEnd() {
  if (OnSendEnd) OnSendEnd(this);
}

// ---------------------------------------------------------------------------
// The reply: header lines, then body blocks

void THttpClient::HandleDataAvailable(TObject*, WORD) {
  const int room = kHttpBufferSize - rcvCount_;
  if (room <= 0) throw EHttpException("HTTP line too long", kHttpErrorLineTooLong);
  int n = socket_->Receive(rcvBuffer_ + rcvCount_, room);
  if (n < 0) {
    // A read that fails (a reset, say) ends the request with its error when
    // the connection goes.
    const int code = socket_->LastError();
    if (code != 0 && code != WSAEWOULDBLOCK && !requestEnded_ && state_ != HttpReady &&
        state_ != HttpAborting)
      Fail(static_cast<WORD>(code), SocketErrorText(code));
    return;
  }
  if (requestType_ == RequestNone || n == 0) return;
  // Bytes of a request that is over are read and dropped.
  if (requestEnded_) return;
  rcvCount_ += n;
  rcvBuffer_[rcvCount_] = 0;
  TLiveToken alive(this);
  if (state_ == HttpReceivingBody) {
    lastReceived_.assign(rcvBuffer_, rcvCount_);
    rcvCount_ = 0;
    DeliverLine();
    return;
  }
  while (rcvCount_ > 0) {
    char* lf = static_cast<char*>(std::memchr(rcvBuffer_, '\n', rcvCount_));
    if (!lf) break;
    int len = static_cast<int>(lf - rcvBuffer_);
    int lineLen = len > 0 && rcvBuffer_[len - 1] == '\r' ? len - 1 : len;
    lastReceived_.assign(rcvBuffer_, lineLen);
    lineEnd_.assign(rcvBuffer_ + lineLen, len + 1 - lineLen);
    rcvCount_ -= len + 1;
    std::memmove(rcvBuffer_, rcvBuffer_ + len + 1, rcvCount_);
    rcvBuffer_[rcvCount_] = 0;
    if (state_ == HttpAwaitingHeader || state_ == HttpReceivingBody) {
      DeliverLine();
    } else {
      if (OnStrayData) OnStrayData(this, 0);
    }
    if (!alive || requestEnded_) return;
    // A body that began within this read goes on as it came, line ends and all.
    if (state_ == HttpReceivingBody && rcvCount_ > 0) {
      lastReceived_.assign(rcvBuffer_, rcvCount_);
      rcvCount_ = 0;
      DeliverLine();
      return;
    }
  }
}

void THttpClient::DeliverLine() {
  if (nextLineHandler_)
    (this->*nextLineHandler_)();
  else
    SetReady();
}

void THttpClient::ProcessHeaderLine() {
  TLiveToken alive(this);
  if (headerLines_ == 0) {
    DoHeaderBegin();
    if (!alive) return;
  }
  ++headerLines_;
  const AnsiString& line = lastReceived_;
  headerBytes_ += static_cast<int>(line.size() + lineEnd_.size());
  if (headerBytes_ > kHttpMaxHeaderBytes || headerLines_ > kHttpMaxHeaderLines)
    throw EHttpException("HTTP header too long", kHttpErrorHeaderTooLong);
  if (UpperCase(line.substr(0, 6)) == "<HTML>") {
    // No header at all: the reply is the document.
    if (contentType_.empty()) contentType_ = "text/html";
    SetState(HttpReceivingBody);
    nextLineHandler_ = &THttpClient::ProcessBodyData;
    DoHeaderEnd();
    if (!alive) return;
    // The document keeps the line end the line came with.
    lastReceived_ += lineEnd_;
    ProcessBodyData();
    return;
  }
  // Anything but a status line (or a page without header, above) is no
  // reply of this protocol: its bytes must not pass for a document.
  if (headerLines_ == 1) {
    ProcessStatusLine(line);
    receivedHeader_->Add(line);
    if (OnHeaderData) OnHeaderData(this);
    return;
  }
  if (!line.empty()) {
    receivedHeader_->Add(line);
    const AnsiString version = line.substr(0, 8);
    if (version == "HTTP/1.0" || version == "HTTP/1.1") {
      statusCode_ = StrToInt(Copy(line, 10, 3));
      reasonPhrase_ = line.size() > 13 ? line.substr(13) : AnsiString();
    } else {
      std::size_t colon = line.find(':');
      if (colon != AnsiString::npos) {
        const AnsiString name = LowerCase(line.substr(0, colon));
        std::size_t start = line.find_first_not_of(' ', colon + 1);
        const AnsiString value = start == AnsiString::npos ? AnsiString() : line.substr(start);
        if (name == "location") {
          locationFlag_ = true;
          ComputeRelocation(value);
        } else if (name == "content-length") {
          contentLength_ = StrToInt64(Trim(value));
        } else if (name == "content-range") {
          // "bytes first-last/total"
          std::size_t dash = value.find('-');
          std::size_t slash = value.find('/');
          contentRangeBegin_ =
              value.size() > 6
                  ? value.substr(6, dash == AnsiString::npos ? AnsiString::npos : dash - 6)
                  : AnsiString();
          contentRangeEnd_ = dash == AnsiString::npos
                                 ? AnsiString()
                                 : value.substr(dash + 1, slash == AnsiString::npos || slash < dash
                                                              ? AnsiString::npos
                                                              : slash - dash - 1);
        } else if (name == "accept-ranges") {
          acceptRanges_ = value;
        } else if (name == "content-type") {
          contentType_ = LowerCase(value);
        } else if (name == "www-authenticate") {
          authChallenges_->Add(value);
        } else if (name == "set-cookie") {
          bool accept = true;
          DoCookie(value, accept);
          if (!alive) return;
        }
      }
    }
    if (OnHeaderData) OnHeaderData(this);
    return;
  }

  // The blank line ends the header.
  if (locationFlag_) {
    if (relocations_ >= kHttpMaxRelocations) {
      // A loop of relocations would never end.
      locationFlag_ = false;
      Fail(WSAELOOP, "Too many relocations");
      DoHeaderEnd();
      if (!alive) return;
      CloseConnection();
      return;
    }
    ++relocations_;
    DoHeaderEnd();
    if (!alive) return;
    rcvCount_ = 0;
    headerLines_ = 0;
    headerBytes_ = 0;
    bodyBlocks_ = 0;
    socket_->OnSessionClosed = TSessionClosed(this, &THttpClient::FollowRelocation);
    socket_->Close();
    return;
  }
  if (contentLength_ != 0) {
    const AnsiString ext = LowerCase(ExtractFileExt(docName_));
    if ((ext == ".exe" || ext.empty()) && contentType_ == "text/html")
      docName_ = ReplaceExtension(docName_, "htm");
    SetState(HttpReceivingBody);
    nextLineHandler_ = &THttpClient::ProcessBodyData;
    DoHeaderEnd();
    if (!alive) return;
    if (rcvCount_ > 0) {
      lastReceived_.assign(rcvBuffer_, rcvCount_);
      rcvCount_ = 0;
      ProcessBodyData();
      if (!alive) return;
    }
    // An error page ends the request early.
    if (statusCode_ >= 400 && !requestEnded_) socket_->Close();
    return;
  }
  DoHeaderEnd();
  if (!alive) return;
  SetReady();
  // The connection is not needed any more; its end is not reported again.
  CloseConnection();
}

void THttpClient::ProcessStatusLine(const AnsiString& Line) {
  // "HTTP/" digits "." digits, a blank, a three-digit code, and the reason
  // after a blank (or nothing).
  std::size_t at = 5;
  bool version = Line.compare(0, 5, "HTTP/") == 0;
  for (char separator : {'.', ' '}) {
    const std::size_t digits = version ? DigitsAt(Line, at) : 0;
    version = digits > 0 && at + digits < Line.size() && Line[at + digits] == separator;
    at += digits + 1;
  }
  if (version) {
    const AnsiString code = Line.substr(at, 3);
    const bool ends = Line.size() == at + 3 || (Line.size() > at + 3 && Line[at + 3] == ' ');
    if (code.size() == 3 && DigitsAt(code, 0) == 3 && ends) {
      statusCode_ = StrToInt(code);
      reasonPhrase_ = Line.size() > at + 4 ? Line.substr(at + 4) : AnsiString();
      return;
    }
    // A code that is no number fails as a conversion, as it always did.
    if (code.size() == 3 && DigitsAt(code, 0) < 3) (void)StrToInt(code);
  }
  throw EHttpException("Invalid HTTP status line", kHttpErrorBadStatusLine);
}

void THttpClient::ProcessBodyData() {
  TLiveToken alive(this);
  if (bodyBlocks_ == 0) {
    DoDocBegin();
    if (!alive) return;
  }
  ++bodyBlocks_;
  const int len = static_cast<int>(lastReceived_.size());
  receivedCount_ += len;
  if (receiveStream_ && len > 0) receiveStream_->WriteBuffer(lastReceived_.data(), len);
  DoDocData(lastReceived_.data(), len);
}

void THttpClient::HandleSessionClosed(TObject* Sender, WORD Error) {
  connected_ = false;
  if (requestEnded_) return;
  TLiveToken alive(this);
  const bool aborting = state_ == HttpAborting;
  // A connection that ends with an error ends the request with it.
  if (Error != 0 && !aborting && requestDoneError_ == 0) Fail(Error, ErrorText(Error));
  if (headerInProgress_) {
    DoHeaderEnd();
    if (!alive) return;
    if (locationFlag_ && requestDoneError_ == 0) {
      if (relocations_ < kHttpMaxRelocations) {
        ++relocations_;
        FollowRelocation(Sender, Error);
        return;
      }
      Fail(WSAELOOP, "Too many relocations");
    }
    // A reply whose header never ended is cut short as well.
    if (!aborting && requestDoneError_ == 0 && statusCode_ < 400)
      Fail(WSAECONNABORTED, "Connection closed before the end of the header");
    SetReady();
    return;
  }
  if (bodyBlocks_ > 0) {
    DoDocEnd();
    if (!alive) return;
  }
  if (!aborting && requestDoneError_ == 0 && statusCode_ < 400) {
    if (headerLines_ == 0 && bodyBlocks_ == 0) {
      Fail(WSAECONNABORTED, "Connection closed without a reply");
    } else if (state_ == HttpReceivingBody && contentLength_ >= 0 &&
               receivedCount_ < contentLength_ && !HasNoBody(requestType_, statusCode_)) {
      Fail(WSAECONNABORTED, "Document incomplete: " + IntToStr(receivedCount_) + " of " +
                                IntToStr(contentLength_) + " bytes received");
    }
  }
  SetReady();
}

// ---------------------------------------------------------------------------
// Relocation

AnsiString THttpClient::Origin() const { return LowerCase(hostName_) + ":" + originPort_; }

void THttpClient::ComputeRelocation(const AnsiString& Value) {
  // A CR in the value (the line ends at LF) would split the next request.
  if (FindControlCharacter(Value) != AnsiString::npos)
    throw EHttpException("Cannot follow a relocation to \"" + ShowControlCharacters(Value) +
                             "\": it holds a control character",
                         kHttpErrorRelocationRefused);
  TUrlParts given;
  RelocateTo(WithoutFragment(Value), given);
  // Credentials go only where they were given for: a new location may bring
  // its own (user and password together); another host or port gets none.
  if (!given.User.empty() && !given.Pass.empty()) {
    authUser_ = given.User;
    authPassword_ = given.Pass;
    authOrigin_ = Origin();
  } else if (Origin() != authOrigin_) {
    authUser_.clear();
    authPassword_.clear();
  }
}

void THttpClient::RelocateTo(const AnsiString& Value, TUrlParts& Given) {
  const AnsiString scheme = SchemeOf(Value);
  // This client speaks plain HTTP only: another scheme taken as a path
  // would fetch the wrong document from this server.
  if (!scheme.empty() && scheme != "http")
    throw EHttpException("Cannot follow a relocation to " + scheme + "://: protocol not supported",
                         kHttpErrorRelocationRefused);
  // The scheme's case does not matter.
  const AnsiString v = scheme.empty() ? Value : "http" + Value.substr(4);
  const bool absolute = v.rfind("http://", 0) == 0;
  if (proxy_.empty()) {
    if (!v.empty() && v[0] == '/') {
      requestPath_ = v;
      location_ = "http://" + targetHost_ + v;
    } else if (!absolute) {
      requestPath_ = UrlDirectory(requestPath_) + v;
      location_ = "http://" + targetHost_ +
                  (requestPath_.rfind('/', 0) == 0 ? AnsiString() : AnsiString("/")) + requestPath_;
    } else {
      TUrlParts url;
      SplitUrl(v, url);
      targetPort_ = url.Port.empty() ? AnsiString("80") : url.Port;
      originPort_ = targetPort_;
      Given = url;
      if (!url.Proto.empty() && !url.Host.empty()) {
        targetHost_ = url.Host;
        hostName_ = url.Host;
        if (!url.Path.empty()) {
          requestPath_ = RequestPathOf(url.Path);
          location_ = url.Proto + "://" + url.Host + requestPath_;
        } else {
          requestPath_ = "/";
          location_ = url.Proto + "://" + url.Host;
        }
      } else {
        requestPath_ = RequestPathOf(url.Path);
        location_ = "http://" + hostName_ + requestPath_;
      }
    }
    return;
  }
  // Through a proxy the request path is the whole URL; the proxy stays the
  // target.
  const auto withPort = [](const TUrlParts& Url) {
    return Url.Host + (Url.Port.empty() ? AnsiString() : ":" + Url.Port);
  };
  if (!v.empty() && v[0] == '/') {
    TUrlParts current;
    SplitUrl(requestPath_, current);
    location_ = (current.Proto.empty() ? AnsiString("http") : current.Proto) + "://" +
                withPort(current) + v;
    requestPath_ = location_;
    Given = current;
  } else if (!absolute) {
    requestPath_ = UrlDirectory(requestPath_) + v;
    location_ = requestPath_;
  } else {
    TUrlParts url;
    SplitUrl(v, url);
    Given = url;
    originPort_ = url.Port.empty() ? AnsiString("80") : url.Port;
    if (url.Host.empty()) url.Host = hostName_;
    hostName_ = url.Host;
    location_ = (url.Proto.empty() ? AnsiString("http") : url.Proto) + "://" + withPort(url) +
                RequestPathOf(url.Path);
    requestPath_ = location_;
  }
}

void THttpClient::FollowRelocation(TObject*, WORD) {
  TUrlParts url;
  SplitUrl(location_, url);
  docName_ = DeriveDocName(url.Path);
  connected_ = false;
  locationFlag_ = false;
  if (requestType_ == RequestPost) requestType_ = RequestGet;  // the body is not sent again
  socket_->OnSessionClosed = TSessionClosed(this, &THttpClient::HandleSessionClosed);
  TLiveToken alive(this);
  if (OnLocationChange) OnLocationChange(this);
  if (!alive) return;
  receivedHeader_->Clear();
  headerLines_ = 0;
  bodyBlocks_ = 0;
  contentLength_ = -1;
  contentType_.clear();
  statusCode_ = 0;
  if (!proxy_.empty()) targetPort_ = proxyPortUsed_;
  if (window_) PostMessageA(window_, WM_HTTP_RELOCATE, serial_, 0);
}

KL_CLASS_IMPL(EHttpException)
KL_CLASS_IMPL(THttpClient)
