// Line mode and synchronous waiting over the socket component. In line mode
// incoming bytes are collected by the component and offered to the
// application one complete line at a time (the line keeps its end-of-line
// text), optionally echoed and edited (backspace and tab) for terminal-style
// peers, with a limit on how long an unfinished line may grow. The waiting
// socket runs a procedure and then handles messages until a flag is set.
#pragma once

#include <memory>

#include "SocksKSocket.h"

// ClearData starts true; left true, the held bytes are thrown away.
using TLineLimitEvent = TEvent<void(TObject* Sender, int RcvdLength, bool& ClearData)>;
using TSyncProc = TEvent<void()>;

// What WaitForFlag answers when it stopped before the flag was set.
inline constexpr int kWaitStopped = 12001;

class TCustomLineKSocket : public TCustomSocksKSocket {
  KL_CLASS_EXTERN(TCustomLineKSocket, TCustomSocksKSocket)
 public:
  explicit TCustomLineKSocket(TComponent* AOwner) : TCustomSocksKSocket(AOwner) {}

  // --- operations introduced here, in the order of their slots
  virtual void DoLineLimitExceeded(int RcvdLength, bool& ClearData);
  virtual void SetLineMode(bool Value);
  // Edits the NewCount bytes at the end of the held ones; afterwards the held
  // count ends where the edit began (the lowest position a backspace
  // reached) and NewCount is what follows.
  virtual void EditLine(int& NewCount);

  void SocketWndProc(TMessage& Message) override;
  int GetRcvdCount() override;
  int RecvRaw(void* Buffer, int Len, int Flags) override;
  bool DoDataAvailable(WORD Error) override;
  void DoSessionClosed(WORD Error) override;

  // --- properties
  bool LineMode() const { return lineMode_; }
  const AnsiString& LineEnd() const { return lineEnd_; }
  void SetLineEnd(const AnsiString& Value) { lineEnd_ = Value; }
  // 0 or less: no limit.
  int LineLimit() const { return lineLimit_; }
  void SetLineLimit(int Value) { lineLimit_ = Value; }
  bool LineEcho() const { return lineEcho_; }
  void SetLineEcho(bool Value) { lineEcho_ = Value; }
  bool LineEdit() const { return lineEdit_; }
  void SetLineEdit(bool Value) { lineEdit_ = Value; }
  // Bytes held by the component (the line on offer and what follows it).
  int LineHeldCount() const { return lineCount_; }
  // Held bytes moved or copied inside the component so far: taking lines
  // must stay linear in the bytes that came, which tests check by this count.
  int64_t LineBytesMoved() const { return lineBytesMoved_; }

  TLineLimitEvent OnLineLimitExceeded;

 protected:
  bool LineModeActive() const { return lineMode_ && !lineEnd_.empty(); }
  // Room for Count bytes and the 0 byte after them; held bytes stay.
  void ReserveLine(int Count);
  // Offers every complete line found from Start on, then checks the limit.
  void ProcessLines(int Start);
  // Offers the current line until it is read; a line nobody reads is dropped.
  void OfferLine();
  void DropFront(int Count);
  void ClearHeld();
  // The first held byte: the front of what the application reads.
  char* Held() { return lineBuffer_.get() + lineStart_; }
  // The held bytes again, in the mode just chosen.
  void LineModeChanged();

  // Milliseconds a wait may take (0: no limit) and the tick at which it stops.
  DWORD waitTimeout_ = 0;
  DWORD stopTick_ = 0;

 private:
  std::unique_ptr<char[]> lineBuffer_;
  int lineCapacity_ = 0;
  int lineStart_ = 0;  // offset of the held bytes in the buffer
  int lineCount_ = 0;
  AnsiString lineEnd_ = "\r\n";
  bool lineMode_ = false;
  int lineLength_ = 0;  // the complete line on offer, 0 when none
  int lineLimit_ = 65536;
  // The answer of the last limit event, until a line end is seen again.
  bool clearData_ = false;
  bool lineEcho_ = false;
  bool lineEdit_ = false;
  int64_t lineBytesMoved_ = 0;
};

class TCustomSyncKSocket : public TCustomLineKSocket {
  KL_CLASS_EXTERN(TCustomSyncKSocket, TCustomLineKSocket)
 public:
  explicit TCustomSyncKSocket(TComponent* AOwner) : TCustomLineKSocket(AOwner) {}

  // --- operations introduced here, in the order of their slots
  // Clears the flag, runs the procedure when one is given, then waits.
  virtual int RunAndWait(bool& Flag, TSyncProc Proc);
  // Handles messages until the flag is set: 0, or kWaitStopped when the time
  // is up, the application is ending or the component's own loop met WM_QUIT.
  virtual int WaitForFlag(bool& Flag);

  DWORD WaitTimeout() const { return waitTimeout_; }
  void SetWaitTimeout(DWORD Ms) { waitTimeout_ = Ms; }
};
