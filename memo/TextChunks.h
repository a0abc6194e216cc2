// Text measurement in pieces: the system's text-extent functions fail or lose
// precision on very long strings, so text is measured at most Chunk
// characters at a time.
#pragma once

#include <windows.h>

// The sum of the text-extent widths of Text[0 .. N-1] measured in pieces of at
// most Chunk characters.
int TextWidthInChunks(HDC DC, const char* Text, int N, int Chunk);
