// What the tree unit sets up for every tree at program start: the three drag
// cursors in the screen's cursor table and the built-in expand, collapse and
// leaf button pictures.
#pragma once

#include "Graphics.h"
#include "StartupTable.h"

inline constexpr TCursor crKlTreeNoDrop = 20001;
inline constexpr TCursor crKlTreeMove = 20002;
inline constexpr TCursor crKlTreeCopy = 20003;

enum TKlTreeButtonPicture { kbpPlus, kbpMinus, kbpLeaf };
// The built-in picture (nil before start-up or when the program lacks it).
TBitmap* KlTreeButtonPicture(TKlTreeButtonPicture Which);

void KlTreeInitialize();
void KlTreeFinalize();
// Runs after the framework's forms unit, whose screen holds the cursor table.
inline constexpr TUnitEntry KlTreeUnit{"KlTree", KlTreeInitialize, KlTreeFinalize};
