// Helpers of the regular-expression mask tests: compiling a mask text,
// collecting the error texts, recording the automatic insertions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "EditTestEnvironment.h"
#include "FormatSettings.h"
#include "kxRegExpr.h"

namespace regexpr_test_helpers {

inline void CompileMask(TkxRegExpr& R, const AnsiString& Mask) {
  TStringStream Source(Mask);
  R.Compile(&Source);
}

// The full texts of the errors the mask gives, in order; empty when it compiles.
inline std::vector<std::string> CompileErrors(TkxRegExpr& R, const AnsiString& Mask) {
  std::vector<std::string> Result;
  try {
    CompileMask(R, Mask);
  } catch (const EkxRegExprError& E) {
    for (int I = 0; I < E.Errors()->Count(); ++I)
      Result.push_back(E.Errors()->Items(I)->FullText());
  }
  return Result;
}

inline bool HasDuplicates(const TkxRegExprStates& Set) {
  std::unordered_set<const TkxRegExprState*> Seen;
  for (int I = 0; I < Set.Count(); ++I)
    if (!Seen.insert(Set.Items(I)).second) return true;
  return false;
}

class TAutoRecorder : public TObject {
  KL_CLASS(TAutoRecorder, TObject)
 public:
  void Insert(char Ch) { Inserted += Ch; }
  void Remove() { ++Removed; }
  void Attach(TkxRegExpr& R) {
    R.OnAutoInsert = TkxRegExprAutoInsertEvent(this, &TAutoRecorder::Insert);
    R.OnAutoRemove = TkxRegExprAutoRemoveEvent(this, &TAutoRecorder::Remove);
  }
  AnsiString Inserted;
  int Removed = 0;
};

// Settings with the given separators, the others as they are.
inline TFormatSettings WithSeparators(char DateSep, char TimeSep) {
  TFormatSettings S = FormatSettings();
  S.DateSeparator = DateSep;
  S.TimeSeparator = TimeSep;
  return S;
}

}  // namespace regexpr_test_helpers
