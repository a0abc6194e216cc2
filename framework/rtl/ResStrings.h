// Resource strings: texts kept in a module's string table, so that a
// translated table changes them without code, and read at the moment of use.
// The application may register a replacement text for any of them; a
// replacement wins from the next read on, until it is removed.
#pragma once

#include "Classes.h"
#include "StartupTable.h"

// One resource string: the module holding it (nil: the program itself) and
// its identifier in that module's string table.
struct TResStringRec {
  const HINSTANCE* Module;
  int Identifier;
};
using PResStringRec = const TResStringRec*;

inline constexpr const char* SResStringsNotStarted =
    "The resource string replacements are not started";

// Start-up and shut-down of the replacement list (entries of the program's
// start-up table). Calls nest like those of the class registry.
void ResStringsInitialize();
void ResStringsFinalize();
// The entry of the program's start-up table.
inline constexpr TUnitEntry ResStringsUnit{"ResStrings", ResStringsInitialize, ResStringsFinalize};

// The current text: the registered replacement, else the string table's text
// (empty when the module has no such string). Never fails.
AnsiString LoadResString(PResStringRec ResStringRec);

// Replaces the text of a resource string until the replacement is removed.
// Outside the list's lifetime EInvalidOperation.
void SetResStringReplacement(PResStringRec ResStringRec, const AnsiString& Text);
// Brings back the string table's text; nothing happens without a replacement.
void RemoveResStringReplacement(PResStringRec ResStringRec);
