/*
 * Upper-cases counted text in place; UpperCaseBy dispatches by type and reads the installed
 * routine from one file-wide pointer at each call.
 */
#include "UpperCasing.h"

#include <windows.h>

namespace {
TlmUpperCaseProc g_userUpperCase = nullptr;
}

void UpperCaseAscii(char* Text, int Length) {
  for (int i = 0; i < Length; ++i)
    if (Text[i] >= 'a' && Text[i] <= 'z') Text[i] = static_cast<char>(Text[i] - 'a' + 'A');
}

void UpperCaseAnsi(char* Text, int Length) {
  // A negative Length cast to DWORD would become a huge count.
  if (Length > 0) CharUpperBuffA(Text, static_cast<DWORD>(Length));
}

void UpperCaseBy(TlmUpperCase Type, char* Text, int Length) {
  if (Length <= 0) return;
  switch (Type) {
    case lmuAnsi:
      UpperCaseAnsi(Text, Length);
      break;
    case lmuUserDefined:
      if (g_userUpperCase) {
        g_userUpperCase(Text, Length);
        break;
      }
      [[fallthrough]];
    // lmuAscii has no case of its own and lands here.
    default:
      UpperCaseAscii(Text, Length);
  }
}

TlmUpperCaseProc UserUpperCaseProc() { return g_userUpperCase; }
void SetUserUpperCaseProc(TlmUpperCaseProc Proc) { g_userUpperCase = Proc; }
