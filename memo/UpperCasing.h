// The three ways the rich memo upper-cases text for case-insensitive key
// matching: ASCII letters only, the system's ANSI rules, or a routine the
// program installs (ASCII while none is installed).
#pragma once

#include <cstdint>

enum TlmUpperCase : uint8_t { lmuAscii, lmuAnsi, lmuUserDefined };

// Upper-cases Length characters at Text in place.
using TlmUpperCaseProc = void (*)(char* Text, int Length);

void UpperCaseAscii(char* Text, int Length);
void UpperCaseAnsi(char* Text, int Length);
// The routine chosen by Type.
void UpperCaseBy(TlmUpperCase Type, char* Text, int Length);

// The program-wide routine of lmuUserDefined; nil for none. The highlighting
// unit's shut-down removes it.
TlmUpperCaseProc UserUpperCaseProc();
void SetUserUpperCaseProc(TlmUpperCaseProc Proc);
