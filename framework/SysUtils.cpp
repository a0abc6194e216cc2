/*
 * Each function here only throws, giving one kind of failure its own exception class.
 */
#include "SysUtils.h"

void AbstractError(const char* className) {
  throw EAbstractError(AnsiString("Abstract error in ") + className);
}

void InvalidCastError(TClass, TClass) { throw EInvalidCast("Invalid class typecast"); }

void Abort() { throw EAbort("Operation aborted"); }
