#include "LineKSocket.h"

#include <algorithm>
#include <cstring>

#include "Forms.h"

// ---------------------------------------------------------------------------
// The line buffer

void TCustomLineKSocket::ReserveLine(int Count) {
  // What earlier lines left free at the front is taken back here, once per
  // arrival, not each time a line is taken.
  if (lineStart_ > 0) {
    if (lineCount_ > 0) std::memmove(lineBuffer_.get(), Held(), lineCount_);
    lineBytesMoved_ += lineCount_;
    lineStart_ = 0;
    lineBuffer_[lineCount_] = 0;
  }
  if (Count + 1 <= lineCapacity_) return;
  // Grown by at least half, so that a long line costs linear time to gather.
  const int wanted = std::max(Count + 1, lineCapacity_ + lineCapacity_ / 2);
  const int capacity = (wanted + 255) / 256 * 256;
  auto grown = std::make_unique<char[]>(capacity);
  if (lineCount_ > 0) std::memcpy(grown.get(), lineBuffer_.get(), lineCount_);
  lineBytesMoved_ += lineCount_;
  lineBuffer_ = std::move(grown);
  lineCapacity_ = capacity;
}

void TCustomLineKSocket::DropFront(int Count) {
  Count = std::min(Count, lineCount_);
  if (Count <= 0) return;
  // The bytes after them are at the front now, as far as anyone reading
  // sees; they are moved only when the next bytes arrive.
  lineStart_ += Count;
  lineCount_ -= Count;
  if (lineCount_ == 0) lineStart_ = 0;
  lineBuffer_[lineStart_ + lineCount_] = 0;
}

void TCustomLineKSocket::ClearHeld() {
  lineStart_ = 0;
  lineCount_ = 0;
  if (lineBuffer_) lineBuffer_[0] = 0;
}

// ---------------------------------------------------------------------------
// Arrival

bool TCustomLineKSocket::DoDataAvailable(WORD Error) {
  if (!LineModeActive() || SocksState() != 0) return inherited::DoDataAvailable(Error);
  int n = inherited::GetRcvdCount();
  if (n < 0) return true;
  if (n == 0) n = 255;
  // A bounded bite: the rest comes with the next notification, and the
  // message loop runs in between.
  n = std::min(n, static_cast<int>(kReceiveBudget));
  ReserveLine(lineCount_ + n);
  const int held = lineCount_;
  // Behind what is held, whatever the application's reads would give now.
  int got = inherited::RecvRaw(Held() + held, n, 0);
  if (got <= 0) return true;
  lineCount_ += got;
  Held()[lineCount_] = 0;
  int fresh = got;
  if (lineEdit_) {
    TLiveToken alive(this);
    EditLine(fresh);
    if (!alive) return true;
  } else if (lineEcho_) {
    TLiveToken alive(this);
    Send(Held() + held, got);
    if (!alive) return true;
  }
  // A line end may have begun in the bytes held before.
  const int oldEnd = lineCount_ - fresh;
  ProcessLines(std::max(0, oldEnd - static_cast<int>(lineEnd_.size())));
  return true;
}

void TCustomLineKSocket::ProcessLines(int Start) {
  TLiveToken alive(this);
  while (LineModeActive() && lineLength_ == 0) {
    const int endLen = static_cast<int>(lineEnd_.size());
    int found = -1;
    const char* held = Held();
    for (int i = Start; i + endLen <= lineCount_;) {
      const void* first = std::memchr(held + i, lineEnd_[0], lineCount_ - endLen + 1 - i);
      if (!first) break;
      i = static_cast<int>(static_cast<const char*>(first) - held);
      if (std::memcmp(held + i, lineEnd_.data(), endLen) == 0) {
        found = i;
        break;
      }
      ++i;
    }
    if (found < 0) break;
    clearData_ = false;
    lineLength_ = found + endLen;
    OfferLine();
    if (!alive) return;
    Start = 0;
  }
  if (!LineModeActive() || lineLength_ > 0) return;
  if (lineLimit_ > 0 && lineCount_ > lineLimit_) {
    bool clear = true;
    DoLineLimitExceeded(lineCount_, clear);
    if (!alive) return;
    clearData_ = clear;
    if (clear) {
      ClearHeld();
      lineLength_ = 0;
    }
  }
}

void TCustomLineKSocket::OfferLine() {
  TLiveToken alive(this);
  while (LineModeActive() && lineLength_ > 0) {
    const int before = lineLength_;
    if (!inherited::DoDataAvailable(0)) {
      if (!alive) return;
      // Nobody reads lines: the line goes.
      DropFront(lineLength_);
      lineLength_ = 0;
      return;
    }
    if (!alive) return;
    if (lineLength_ == before && LineModeActive()) {
      // The handler took nothing of it: it would be offered for ever.
      DropFront(lineLength_);
      lineLength_ = 0;
      return;
    }
  }
}

void TCustomLineKSocket::EditLine(int& NewCount) {
  const int held = lineCount_ - NewCount;
  AnsiString work(Held(), held);
  AnsiString echo;
  std::size_t lowest = held;
  for (int i = held; i < lineCount_; ++i) {
    const char ch = Held()[i];
    if (ch == '\b') {
      if (!work.empty()) {
        if (lineEcho_) echo += "\b \b";
        work.pop_back();
      }
      lowest = std::min(lowest, work.size());
    } else if (ch == '\t') {
      const int blanks = 8 - static_cast<int>(work.size() % 8);
      work.append(blanks, ' ');
      if (lineEcho_) echo.append(blanks, ' ');
    } else {
      work += ch;
      if (lineEcho_) echo += ch;
    }
  }
  // Tabs may have made the text longer than the bytes that came.
  const int count = static_cast<int>(work.size());
  ClearHeld();
  ReserveLine(count);
  std::memcpy(lineBuffer_.get(), work.data(), count);
  lineCount_ = count;
  lineBuffer_[lineCount_] = 0;
  NewCount = count - static_cast<int>(lowest);
  if (!echo.empty()) SendText(echo);
}

// ---------------------------------------------------------------------------
// Reading

int TCustomLineKSocket::GetRcvdCount() {
  if (LineModeActive()) return lineLength_;
  if (lineLength_ > 0) return lineLength_;
  if (lineCount_ > 0) return lineCount_;
  return inherited::GetRcvdCount();
}

int TCustomLineKSocket::RecvRaw(void* Buffer, int Len, int Flags) {
  int available = lineLength_ > 0 ? lineLength_ : (!LineModeActive() ? lineCount_ : 0);
  if (available > 0) {
    const int n = std::min(Len, available);
    if (n <= 0) return 0;
    std::memcpy(Buffer, Held(), n);
    DropFront(n);
    if (lineLength_ > 0) lineLength_ -= n;
    return n;
  }
  if (LineModeActive() && lineCount_ > 0) {
    // The start of the next line is held here: bytes from the network now
    // would overtake it.
    WSock::WSASetLastError(WSAEWOULDBLOCK);
    return -1;
  }
  return inherited::RecvRaw(Buffer, Len, Flags);
}

// ---------------------------------------------------------------------------
// Switching the mode and the end of the connection

void TCustomLineKSocket::SetLineMode(bool Value) {
  if (Value == lineMode_) return;
  lineMode_ = Value;
  const bool anything = lineCount_ > 0 || lineLength_ > 0;
  // What is held is cut into lines again (or handed out as it is).
  lineLength_ = 0;
  if (anything && Handle()) PostMessageA(Handle(), WM_KSOCKET_LINE_MODE, 0, 0);
}

void TCustomLineKSocket::SocketWndProc(TMessage& Message) {
  if (Message.Msg != WM_KSOCKET_LINE_MODE) return inherited::SocketWndProc(Message);
  TLiveToken alive(this);
  try {
    LineModeChanged();
  } catch (Exception& E) {
    if (alive) HandleBgException(&E);
  } catch (...) {
    if (Application) Application->HandleException(alive ? this : nullptr);
  }
}

void TCustomLineKSocket::LineModeChanged() {
  if (LineModeActive()) return ProcessLines(0);
  TLiveToken alive(this);
  while (!LineModeActive() && lineCount_ > 0) {
    const int before = lineCount_;
    if (!inherited::DoDataAvailable(0)) {
      if (!alive) return;
      ClearHeld();  // nobody wants them
      return;
    }
    if (!alive || lineCount_ == before) return;
  }
}

void TCustomLineKSocket::DoSessionClosed(WORD Error) {
  TLiveToken alive(this);
  if (lineBuffer_ && LineModeActive() && lineCount_ > 0 && !clearData_) {
    // The last line comes without its end.
    lineLength_ = lineCount_;
    OfferLine();
    if (!alive) return;
  }
  lineBuffer_.reset();
  lineCapacity_ = 0;
  lineStart_ = 0;
  lineCount_ = 0;
  lineLength_ = 0;
  clearData_ = false;
  inherited::DoSessionClosed(Error);
}

void TCustomLineKSocket::DoLineLimitExceeded(int RcvdLength, bool& ClearData) {
  if (OnLineLimitExceeded) OnLineLimitExceeded(this, RcvdLength, ClearData);
}

// ---------------------------------------------------------------------------
// Waiting

int TCustomSyncKSocket::RunAndWait(bool& Flag, TSyncProc Proc) {
  Flag = false;
  if (Proc) {
    TLiveToken alive(this);
    Proc();
    if (!alive) return kWaitStopped;
  }
  return WaitForFlag(Flag);
}

int TCustomSyncKSocket::WaitForFlag(bool& Flag) {
  TLiveToken alive(this);
  stopTick_ = GetTickCount() + waitTimeout_;
  while (!Flag) {
    if (waitTimeout_ > 0 && static_cast<int>(GetTickCount() - stopTick_) > 0) return kWaitStopped;
    if ((Application && Application->Terminated()) || Terminated()) return kWaitStopped;
    PumpMessages();
    if (!alive) return kWaitStopped;
    if (Flag) break;
    // Instead of spinning: back as soon as a message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return 0;
}

KL_CLASS_IMPL(TCustomLineKSocket)
KL_CLASS_IMPL(TCustomSyncKSocket)
