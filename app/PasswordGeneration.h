// The two ways passwords are made, shared by the generator and the bulk
// creation: characters drawn from the printable codes and kept when their
// class is wanted, or words of the built-in list with digits. Every draw
// comes from the system's cryptographic random source, uniform over its
// range.
#pragma once

#include <cstdint>
#include <functional>

#include "Classes.h"
#include "System.h"

// 32 random bits per call; the system's cryptographic source unless a test
// puts a scripted one here. A failing source raises.
using TRandomBitsFunction = std::function<uint32_t()>;
TRandomBitsFunction& RandomBitsFunction();
uint32_t SystemRandomBits();

// A number from 0 to Range - 1, each equally likely: raw values at or above
// the largest multiple of Range are drawn again rather than folded in.
// Range must be at least 1.
uint32_t RandomBelow(uint32_t Range);

enum TPasswordCase { pcLower, pcMixed, pcUpper };

struct TRandomPasswordRules {
  int Length = 6;
  bool Letters = true;
  bool Numbers = true;
  bool Specials = false;
  TPasswordCase Case = pcLower;
  bool AnyClass() const { return Letters || Numbers || Specials; }
};

// The first and last printable code drawn ("!" to "~").
inline constexpr int kFirstDrawnCode = 33;
inline constexpr int kLastDrawnCode = 126;

// The drawn code as it enters the password (a letter in the case the rules
// ask), or 0 when its class is not wanted.
char AcceptedCharacter(int Code, const TRandomPasswordRules& Rules);

// Length characters (none when Length is below 1), each drawn again until its
// class is wanted; pending messages are handled before every draw, so the
// window stays responsive. The rules must want some class.
AnsiString RandomPasswordText(const TRandomPasswordRules& Rules);

// The forms of the "Easier to Remember" passwords, in the order of their
// settings value; wfNone for no choice.
enum TWordForm { wfNone = -1, wfWordDigit = 0, wfWordDigitWord = 1, wfWordOnly = 2 };

// A word is an entry of Words at a random index, a digit 0 to 9; empty for
// wfNone or an empty list.
AnsiString WordPasswordText(TStrings* Words, TWordForm Form);

// The word list of the program's resources, one entry per line.
void LoadWordList(TStrings* Words);
