// LIKE matching of the filter: a pattern with one wildcard for any run of
// characters and one for exactly one character, compared byte for byte (the
// caller upper-cases both sides for a case-insensitive match), and the
// pattern analysis behind the "begins with", "ends with" and "contains" words.
#pragma once

#include <cstdint>

#include "SysUtils.h"

// Whether Text matches Pattern; no escape character is in force.
bool LikeMatch(const AnsiString& Text, const AnsiString& Pattern, char AnyRunWildcard,
               char OneCharWildcard);

// The matcher on character buffers. Escape 0 means none; an escaped character
// compares literally. An any-run wildcard at the end of the pattern matches any
// remainder, none included; elsewhere it needs at least one character left
// when it is reached, so "a%%" does not match "a". Steps, when given, receives
// the number of matching steps taken: for a fixed pattern it grows at most
// linearly with the text.
bool LikeMatchChars(const char* Text, int TextLength, const char* Pattern, int PatternLength,
                    char AnyRunWildcard, char OneCharWildcard, char Escape,
                    int64_t* Steps = nullptr);

// Replaces every run of two or more Wildcard characters by one.
void CollapseWildcardRuns(AnsiString& Pattern, char Wildcard);

// Collapses the wildcard runs, then strips a leading and a trailing wildcard:
// 3 (contains) when both were there, 2 (ends with) for a leading one only,
// 1 (begins with) for a trailing one only, else 0 (a plain pattern; also for a
// collapsed pattern shorter than two characters, which stays as it is).
int AnalyzeLikePattern(AnsiString& Pattern, char Wildcard);
