#include "kxLikeMatch.h"

bool LikeMatch(const AnsiString& Text, const AnsiString& Pattern, char AnyRunWildcard,
               char OneCharWildcard) {
  return LikeMatchChars(Text.data(), Length(Text), Pattern.data(), Length(Pattern), AnyRunWildcard,
                        OneCharWildcard, 0);
}

// One pass over the pattern that remembers only the last any-run wildcard met.
// The pieces between two such wildcards match a fixed number of characters,
// so placing them as early as possible loses no match, and retrying from the
// last wildcard alone gives the same answers as trying every earlier one
// again, without the exponential cost.
bool LikeMatchChars(const char* Text, int TextLength, const char* Pattern, int PatternLength,
                    char AnyRunWildcard, char OneCharWildcard, char Escape, int64_t* Steps) {
  int64_t steps = 0;
  auto result = [&](bool matched) {
    if (Steps) *Steps = steps;
    return matched;
  };
  int t = 0, p = 0;
  bool escaped = false;
  int resumePattern = -1;  // the pattern position after the last any-run wildcard
  int resumeText = -1;     // where the rest of the pattern was last tried
  for (;;) {
    ++steps;
    if (p < PatternLength) {
      const char c = Pattern[p];
      if (Escape != 0 && !escaped && c == Escape) {
        escaped = true;
        ++p;
        continue;
      }
      if (!escaped && c == AnyRunWildcard) {
        if (p == PatternLength - 1) return result(true);
        // Any earlier wildcard taking more would only leave less text here.
        if (t >= TextLength) return result(false);
        resumePattern = ++p;
        resumeText = t;
        continue;
      }
      if (t < TextLength && ((!escaped && c == OneCharWildcard) || c == Text[t])) {
        escaped = false;
        ++p;
        ++t;
        continue;
      }
    } else if (t == TextLength) {
      return result(true);
    }
    // A mismatch: let the last any-run wildcard take one character more; it
    // must leave at least one character for the rest.
    if (resumePattern < 0 || ++resumeText >= TextLength) return result(false);
    p = resumePattern;
    t = resumeText;
    escaped = false;
  }
}

void CollapseWildcardRuns(AnsiString& Pattern, char Wildcard) {
  AnsiString result;
  result.reserve(Pattern.size());
  for (char c : Pattern)
    if (c != Wildcard || result.empty() || result.back() != Wildcard) result += c;
  Pattern = std::move(result);
}

int AnalyzeLikePattern(AnsiString& Pattern, char Wildcard) {
  CollapseWildcardRuns(Pattern, Wildcard);
  if (Pattern.size() < 2) return 0;
  const bool first = Pattern.front() == Wildcard;
  const bool last = Pattern.back() == Wildcard;
  if (last) Pattern.pop_back();
  if (first) Pattern.erase(0, 1);
  return first && last ? 3 : first ? 2 : last ? 1 : 0;
}
