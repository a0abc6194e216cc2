// Exceptions of the run-time library and the routines of its system utilities.
#pragma once

#include <exception>

#include "System.h"

// The base of every exception the system raises: a message text.
class Exception : public TObject, public std::exception {
  KL_CLASS(Exception, TObject)
 public:
  Exception() = default;
  explicit Exception(AnsiString msg) : message_(std::move(msg)) {}
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const AnsiString& Message() const { return message_; }
  void SetMessage(const AnsiString& msg) { message_ = msg; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  AnsiString message_;
};

// Declares an exception class that adds nothing but its identity.
#define KL_EXCEPTION(Cls, Parent)            \
  class Cls : public Parent {                \
    KL_CLASS(Cls, Parent)                    \
   public:                                   \
    using Parent::Parent;                    \
    Cls() = default;                         \
    explicit Cls(AnsiString msg) : Parent(std::move(msg)) {} \
  };

KL_EXCEPTION(EAbort, Exception)
KL_EXCEPTION(EConvertError, Exception)
KL_EXCEPTION(EInvalidCast, Exception)
KL_EXCEPTION(EAbstractError, Exception)
KL_EXCEPTION(EOutOfMemory, Exception)
KL_EXCEPTION(EInOutError, Exception)
KL_EXCEPTION(EVariantError, Exception)
KL_EXCEPTION(EExternal, Exception)
KL_EXCEPTION(EMathError, Exception)
KL_EXCEPTION(EIntError, Exception)
KL_EXCEPTION(ERangeError, EIntError)

class EOSError : public Exception {
  KL_CLASS(EOSError, Exception)
 public:
  EOSError() = default;
  EOSError(AnsiString msg, unsigned long code) : Exception(std::move(msg)), errorCode_(code) {}
  unsigned long ErrorCode() const { return errorCode_; }

 private:
  unsigned long errorCode_ = 0;
};

// Raises the silent exception: the application's handler shows nothing for it.
[[noreturn]] void Abort();
