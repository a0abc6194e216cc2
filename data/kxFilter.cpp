/*
 * Keeps a tree of filter conditions, tests records against it, writes it as filter text or
 * caption, and saves and loads it. Lists join their entries with a Boolean operator; each
 * condition owns an operator object, picked from its kind and value, which does the comparing and
 * supplies the text. Every change climbs through the parents to the criteria, which holds the
 * report back while an update lock is open. When the last lock goes, the operators are prepared
 * before OnChanged is called, because the date operators compare against bounds worked out in
 * Prepare. ReadData checks a whole stream before it replaces the tree.
 */
#include "kxFilter.h"

#include <limits>

#include "DateUtils.h"
#include "Filer.h"
#include "kxDataConsts.h"
#include "kxDataUtils.h"
#include "kxLikeMatch.h"

namespace {

// The smallest entry of the filter stream: a list with its kind, operator and
// count bytes. A count that cannot fit into what is left is a damaged stream.
constexpr int64_t kMinEntrySize = 6;

// Indexed by operator kind, as is the class table in GetFilterOperatorClassOfKind. A new kind
// needs its entry at the same position in both.
const TResStringRec* const kOperatorWords[kFilterOperatorKindCount] = {
    &SkxFilterOperatorEqual,      &SkxFilterOperatorNotEqual,  &SkxFilterOperatorLess,
    &SkxFilterOperatorLessEqual,  &SkxFilterOperatorGreater,   &SkxFilterOperatorGreaterEqual,
    &SkxFilterOperatorLike,       &SkxFilterOperatorNotLike,   &SkxFilterOperatorBetween,
    &SkxFilterOperatorNotBetween, &SkxFilterOperatorInList,    &SkxFilterOperatorNotInList,
    &SkxFilterOperatorYesterday,  &SkxFilterOperatorToday,     &SkxFilterOperatorTomorrow,
    &SkxFilterOperatorLastWeek,   &SkxFilterOperatorLastMonth, &SkxFilterOperatorLastYear,
    &SkxFilterOperatorThisWeek,   &SkxFilterOperatorThisMonth, &SkxFilterOperatorThisYear,
    &SkxFilterOperatorNextWeek,   &SkxFilterOperatorNextMonth, &SkxFilterOperatorNextYear,
    &SkxFilterOperatorNull,       &SkxFilterOperatorNotNull,
};

// Indexed by TkxFilterWord, so the order must follow that enumeration.
const TResStringRec* const kWords[] = {
    &SkxFilterAnd, &SkxFilterOr,     &SkxFilterNot,    &SkxFilterBlank,
    &SkxFilterAll, &SkxFilterCustom, &SkxFilterBlanks, &SkxFilterNonBlanks,
};

AnsiString LoadText(const TResStringRec* Rec) { return LoadResourceStringText(Rec); }

int ArrayLow(const Variant& V) { return VarArrayLowBound(V, 1); }
int ArrayHigh(const Variant& V) { return VarArrayHighBound(V, 1); }

// Doubles each single quote, so O'Neil becomes O''Neil. The caller adds the enclosing quotes.
AnsiString DoubleQuotes(const AnsiString& S) {
  AnsiString r;
  r.reserve(S.size() + 2);
  for (char c : S) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r;
}

TDateTime FirstOfMonth(TDateTime Day, int MonthOffset) {
  int y, m, d;
  DecodeDate(Day, y, m, d);
  // Counting months from year 0 lets the offset cross a year without special cases. January 2005
  // with -1 gives 2005 * 12 + 0 - 1 = 24059, which divides into year 2004 and remainder 11, hence
  // December.
  int months = y * 12 + (m - 1) + MonthOffset;
  return EncodeDate(months / 12, months % 12 + 1, 1);
}

TDateTime FirstOfYear(TDateTime Day, int YearOffset) {
  int y, m, d;
  DecodeDate(Day, y, m, d);
  return EncodeDate(y + YearOffset, 1, 1);
}

// A count read from the stream is checked against what is left before
// anything is made for it.
void CheckEntryCount(TStream* AStream, int ACount, int ADepth) {
  // The 64-bit constant makes the product 64-bit too, so a huge count cannot overflow and slip
  // through. With 60 bytes left, at most 10 entries are accepted. The depth limit bounds the
  // recursion of ReadStreamEntries.
  if (ACount < 0 || ACount * kMinEntrySize > AStream->Size() - AStream->Position() ||
      ADepth > MaxStreamNesting)
    RaiseStreamReadError();
}

}  // namespace

AnsiString GetFilterResourceString(TkxFilterWord Word) { return LoadText(kWords[Word]); }

AnsiString GetFilterOperatorDisplayWord(TkxFilterOperatorKind Kind) {
  return LoadText(kOperatorWords[Kind]);
}

AnsiString GetFilterLikeDisplayWord(int Description, bool Negated) {
  static const TResStringRec* const positive[] = {
      &SkxFilterOperatorLike, &SkxFilterOperatorBeginsWith, &SkxFilterOperatorEndsWith,
      &SkxFilterOperatorContains};
  static const TResStringRec* const negative[] = {
      &SkxFilterOperatorNotLike, &SkxFilterOperatorDoesNotBeginWith,
      &SkxFilterOperatorDoesNotEndWith, &SkxFilterOperatorDoesNotContain};
  // A number outside the four known pattern shapes falls back to the plain Like word.
  if (Description < 0 || Description > 3) Description = 0;
  return LoadText(Negated ? negative[Description] : positive[Description]);
}

// Pos is 1-based and moves behind the semicolon, so repeated calls walk the text. For "a;b" the
// calls give "a" with Pos 3, then "b" with Pos 4, which is the length plus 1; further calls give
// an empty text and leave Pos there.
AnsiString ExtractSemicolonItem(const AnsiString& S, int& Pos) {
  int len = static_cast<int>(S.size());
  if (Pos < 1) Pos = 1;
  int i = Pos;
  while (i <= len && S[i - 1] != ';') ++i;
  AnsiString r = Pos <= len ? S.substr(Pos - 1, i - Pos) : AnsiString();
  Pos = i <= len ? i + 1 : len + 1;
  return Trim(r);
}

// ---------------------------------------------------------------------------
// Operators

TkxFilterOperator* TkxFilterOperatorMeta::Create(TkxFilterCriteriaItem* ACriteriaItem) const {
  (void)ACriteriaItem;
  // The base class has no operator to make, so a concrete operator class has to supply its own
  // Create.
  AbstractError(ClassName().c_str());
}

TkxFilterCriteria* TkxFilterOperator::Criteria() const { return criteriaItem_->Criteria(); }

void TkxFilterOperator::GetExpression(const Variant& AValue, AnsiString& AText) {
  FormatValueText(AValue, AText);
}

void TkxFilterOperator::FormatValueText(const Variant& AValue, AnsiString& AText) {
  // An operator with a list value writes its own text and leaves here. Its elements still pass
  // through the rest of this method, because it formats each of them with ValueText.
  if (GetCustomValueText(AValue, AText)) return;
  TkxFilterCriteria* criteria = Criteria();
  const Variant& v = AValue.Deref();
  // Null is tested first, before the value is looked at as a date, string or Boolean.
  if (v.IsNull()) {
    AText = "NULL";
  } else if (VarIsDate(v)) {
    AnsiString s;
    criteria->FormatValue(v, s);
    AText = "'" + s + "'";
  } else if (VarIsString(v)) {
    // Quotes inside the operand are doubled so that it stays one literal.
    AText = "'" + DoubleQuotes(VarToStr(v)) + "'";
  } else if ((v.Type() & varTypeMask) == varBoolean && !v.IsArray()) {
    criteria->GetBooleanDisplayText(v, AText);
  } else {
    AText = VarToStr(v);
  }
  // This hook runs last and receives the finished literal, quotes included, so a descendant of the
  // criteria can replace it as a whole.
  criteria->FormatFilterTextValue(criteriaItem_, AValue, AText);
}

bool TkxFilterOperator::GetCustomValueText(const Variant& AValue, AnsiString& AText) {
  (void)AValue;
  (void)AText;
  return false;
}

bool TkxFilterOperator::IsMatch(const Variant& D, const Variant& V) {
  (void)D;
  (void)V;
  return false;
}

AnsiString TkxFilterOperator::ValueText(const Variant& AValue) {
  AnsiString s;
  // The qualified call always uses the base formatting, even if a descendant overrides
  // FormatValueText. GetCustomValueText is still called virtually inside it, but answers false for
  // the plain elements passed here.
  TkxFilterOperator::FormatValueText(AValue, s);
  return s;
}

AnsiString TkxFilterOperator::FilterName() { return criteriaItem_->GetItemFilterName(); }

// The result is read by its sign: negative when A is lower, 0 when equal, positive when higher.
// The ordering, Between, In and date operators depend on this; Equal uses VarCompare instead.
int TkxFilterOperator::Compare(const Variant& A, const Variant& B) { return VarCompareValue(A, B); }

// Equal and not equal

void TkxFilterEqualOperator::GetExpression(const Variant& AValue, AnsiString& AText) {
  if (!IsExpression()) {
    TkxFilterOperator::GetExpression(AValue, AText);
    return;
  }
  // One name per element: "(A = 1) AND (B = 2)".
  AnsiString names = FilterName();
  // Names and elements are paired by position, so a compound item must list its names in the order
  // of its values. The loop runs over the array's own bounds and does not assume that they start
  // at 0.
  int pos = 1;
  AText.clear();
  for (int i = ArrayLow(AValue); i <= ArrayHigh(AValue); ++i) {
    AnsiString name = ExtractSemicolonItem(names, pos);
    if (!AText.empty()) AText += " AND ";
    AText += "(" + name + " = " + ValueText(AValue.GetElement({i})) + ")";
  }
}

bool TkxFilterEqualOperator::IsMatch(const Variant& D, const Variant& V) {
  return VarCompare(D, V) == 0;
}

void TkxFilterEqualOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foEqual);
}

void TkxFilterEqualOperator::GetOperatorText(AnsiString& AText) { AText = "="; }

// An array value means a compound item, which a single "name = value" cannot express.
bool TkxFilterEqualOperator::IsExpression() { return CriteriaItem()->Value().IsArray(); }

void TkxFilterNotEqualOperator::GetExpression(const Variant& AValue, AnsiString& AText) {
  TkxFilterEqualOperator::GetExpression(AValue, AText);
  // The negation goes around the whole conjunction: "NOT ((A = 1) AND (B = 2))". A plain value
  // needs none, since "<>" already says it.
  if (IsExpression()) AText = "NOT (" + AText + ")";
}

bool TkxFilterNotEqualOperator::IsMatch(const Variant& D, const Variant& V) {
  // Taking the opposite of the Equal answer keeps the two operators complementary; a change to the
  // comparison there applies here too.
  return !TkxFilterEqualOperator::IsMatch(D, V);
}

void TkxFilterNotEqualOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foNotEqual);
}

void TkxFilterNotEqualOperator::GetOperatorText(AnsiString& AText) { AText = "<>"; }

// Ordering

bool TkxFilterLessOperator::IsMatch(const Variant& D, const Variant& V) {
  return Compare(D, V) < 0;
}
void TkxFilterLessOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foLess);
}
void TkxFilterLessOperator::GetOperatorText(AnsiString& AText) { AText = "<"; }

bool TkxFilterLessEqualOperator::IsMatch(const Variant& D, const Variant& V) {
  return Compare(D, V) <= 0;
}
void TkxFilterLessEqualOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foLessEqual);
}
void TkxFilterLessEqualOperator::GetOperatorText(AnsiString& AText) { AText = "<="; }

bool TkxFilterGreaterOperator::IsMatch(const Variant& D, const Variant& V) {
  return Compare(D, V) > 0;
}
void TkxFilterGreaterOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foGreater);
}
void TkxFilterGreaterOperator::GetOperatorText(AnsiString& AText) { AText = ">"; }

bool TkxFilterGreaterEqualOperator::IsMatch(const Variant& D, const Variant& V) {
  return Compare(D, V) >= 0;
}
void TkxFilterGreaterEqualOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foGreaterEqual);
}
void TkxFilterGreaterEqualOperator::GetOperatorText(AnsiString& AText) { AText = ">="; }

// Like

bool TkxFilterLikeOperator::IsMatch(const Variant& D, const Variant& V) {
  TkxFilterCriteria* c = Criteria();
  // A null field is matched as an empty text, so a pattern that accepts an empty text also accepts
  // null.
  AnsiString text = D.Deref().IsNull() ? AnsiString() : VarToStr(D);
  return LikeMatch(text, VarToStr(V), c->PercentWildcard(), c->UnderscoreWildcard());
}

void TkxFilterLikeOperator::PrepareDisplayValue(AnsiString& AText) {
  // Descriptive words such as "begins with" already tell the shape of the pattern. The number
  // AnalyzeLikePattern answers is not needed here; the call is made for what it does to AText.
  if (Criteria()->Options().Contains(fcoShowOperatorDescription))
    AnalyzeLikePattern(AText, Criteria()->PercentWildcard());
}

// The shape of the pattern selects one of four wordings, and Negated picks the positive or
// negative row, so Like and Not Like can share this method. The analysis works on a copy and the
// stored value stays as it is.
void TkxFilterLikeOperator::GetDisplayOperatorText(AnsiString& AText) {
  const Variant& v = CriteriaItem()->Value();
  AnsiString pattern = v.Deref().IsNull() ? AnsiString() : VarToStr(v);
  AText = GetFilterLikeDisplayWord(AnalyzeLikePattern(pattern, Criteria()->PercentWildcard()),
                                   Negated());
}

void TkxFilterLikeOperator::GetOperatorText(AnsiString& AText) { AText = "LIKE"; }

bool TkxFilterNotLikeOperator::IsMatch(const Variant& D, const Variant& V) {
  return !TkxFilterLikeOperator::IsMatch(D, V);
}

void TkxFilterNotLikeOperator::GetOperatorText(AnsiString& AText) { AText = "NOT LIKE"; }

// Between

void TkxFilterBetweenOperator::GetExpression(const Variant& AValue, AnsiString& AText) {
  // Without translation the caller's plain form "Price BETWEEN 1 AND 5" is used. With it, the
  // values 1 and 5 give "(1 <= Price) AND (Price <= 5)". The value must then be an array of at
  // least two elements.
  if (!IsExpression()) {
    TkxFilterOperator::GetExpression(AValue, AText);
    return;
  }
  AnsiString name = FilterName();
  AText = "(" + ValueText(AValue.GetElement({ArrayLow(AValue)})) + " <= " + name + ") AND (" +
          name + " <= " + ValueText(AValue.GetElement({ArrayLow(AValue) + 1})) + ")";
}

void TkxFilterBetweenOperator::PrepareDisplayValue(AnsiString& AText) {
  int pos = 1;
  AnsiString parts[2];
  // The display text holds both ends separated by a semicolon: "1;5" becomes "1", the word for
  // and, then "5". A missing second part stays empty.
  for (auto& part : parts) {
    part = ExtractSemicolonItem(AText, pos);
  }
  const Variant& v = CriteriaItem()->Value();
  // Null ends show the word for blank, whatever the display text holds at that place.
  if (v.IsArray()) {
    for (int i = 0; i < 2; ++i)
      if (ArrayLow(v) + i <= ArrayHigh(v) && v.GetElement({ArrayLow(v) + i}).IsNull())
        parts[i] = GetFilterResourceString(fwBlank);
  }
  AText = parts[0] + " " + GetFilterResourceString(fwAnd) + " " + parts[1];
}

bool TkxFilterBetweenOperator::GetCustomValueText(const Variant& AValue, AnsiString& AText) {
  if (!AValue.IsArray()) return false;
  AText = ValueText(AValue.GetElement({ArrayLow(AValue)})) + " AND " +
          ValueText(AValue.GetElement({ArrayLow(AValue) + 1}));
  return true;
}

bool TkxFilterBetweenOperator::IsMatch(const Variant& D, const Variant& V) {
  // Both ends belong to the range: 1 and 5 both match between 1 and 5.
  return Compare(V[0], D) <= 0 && Compare(D, V[1]) <= 0;
}

void TkxFilterBetweenOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foBetween);
}

void TkxFilterBetweenOperator::GetOperatorText(AnsiString& AText) { AText = "BETWEEN"; }

bool TkxFilterBetweenOperator::IsExpression() { return Criteria()->TranslateBetween(); }

void TkxFilterNotBetweenOperator::GetExpression(const Variant& AValue, AnsiString& AText) {
  TkxFilterBetweenOperator::GetExpression(AValue, AText);
  // Only the translated form needs the NOT in front; otherwise the operator text "NOT BETWEEN"
  // carries the negation.
  if (IsExpression()) AText = "NOT (" + AText + ")";
}

bool TkxFilterNotBetweenOperator::IsMatch(const Variant& D, const Variant& V) {
  return !TkxFilterBetweenOperator::IsMatch(D, V);
}

void TkxFilterNotBetweenOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foNotBetween);
}

void TkxFilterNotBetweenOperator::GetOperatorText(AnsiString& AText) { AText = "NOT BETWEEN"; }

// In

void TkxFilterInListOperator::GetExpression(const Variant& AValue, AnsiString& AText) {
  // The translated form spells the list out for targets that are to get no IN: the values 1 and 2
  // give "(A = 1) OR (A = 2)".
  if (!IsExpression()) {
    TkxFilterOperator::GetExpression(AValue, AText);
    return;
  }
  AnsiString name = FilterName();
  AText.clear();
  // A single plain value counts as a list of one.
  if (!AValue.IsArray()) {
    AText = "(" + name + " = " + ValueText(AValue) + ")";
    return;
  }
  for (int i = ArrayLow(AValue); i <= ArrayHigh(AValue); ++i) {
    if (!AText.empty()) AText += " OR ";
    AText += "(" + name + " = " + ValueText(AValue.GetElement({i})) + ")";
  }
}

void TkxFilterInListOperator::PrepareDisplayValue(AnsiString& AText) {
  AnsiString r;
  int pos = 1;
  int len = static_cast<int>(AText.size());
  // ExtractSemicolonItem leaves pos at the length plus 1 after the last item, which ends the loop.
  // "1;2;3" becomes "(1, 2, 3)".
  while (pos <= len) {
    if (!r.empty()) r += ", ";
    r += ExtractSemicolonItem(AText, pos);
  }
  AText = "(" + r + ")";
}

bool TkxFilterInListOperator::GetCustomValueText(const Variant& AValue, AnsiString& AText) {
  if (!AValue.IsArray()) return false;
  AText = "(";
  for (int i = ArrayLow(AValue); i <= ArrayHigh(AValue); ++i) {
    if (i > ArrayLow(AValue)) AText += ", ";
    AText += ValueText(AValue.GetElement({i}));
  }
  AText += ")";
  return true;
}

bool TkxFilterInListOperator::IsMatch(const Variant& D, const Variant& V) {
  // A plain value is compared directly; for a list the first equal element decides, and an empty
  // list matches nothing.
  if (!V.IsArray()) return Compare(D, V) == 0;
  for (int i = ArrayLow(V); i <= ArrayHigh(V); ++i)
    if (Compare(D, V.GetElement({i})) == 0) return true;
  return false;
}

void TkxFilterInListOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foInList);
}

void TkxFilterInListOperator::GetOperatorText(AnsiString& AText) { AText = "IN"; }

bool TkxFilterInListOperator::IsExpression() { return Criteria()->TranslateIn(); }

void TkxFilterNotInListOperator::GetExpression(const Variant& AValue, AnsiString& AText) {
  TkxFilterInListOperator::GetExpression(AValue, AText);
  // The brackets make NOT apply to the whole chain of OR parts: "NOT ((A = 1) OR (A = 2))".
  if (IsExpression()) AText = "NOT (" + AText + ")";
}

bool TkxFilterNotInListOperator::IsMatch(const Variant& D, const Variant& V) {
  return !TkxFilterInListOperator::IsMatch(D, V);
}

void TkxFilterNotInListOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foNotInList);
}

void TkxFilterNotInListOperator::GetOperatorText(AnsiString& AText) { AText = "NOT IN"; }

// Dates

void TkxFilterDateOperator::GetExpression(const Variant& AValue, AnsiString& AText) {
  (void)AValue;
  // The operand is ignored, since the period comes from the bounds of the last Prepare. The upper
  // bound is excluded, which lets a time late on the last day still fall inside.
  AnsiString name = FilterName();
  AText = "(" + ValueText(VarFromDateTime(lower_)) + " <= " + name + ") AND (" + name + " < " +
          ValueText(VarFromDateTime(upper_)) + ")";
}

// The operator word, such as the one for last week, says everything, so no value follows it in the
// caption.
void TkxFilterDateOperator::PrepareDisplayValue(AnsiString& AText) { AText.clear(); }

// The bounds are fixed from the current date at this moment. They do not move at midnight by
// themselves; PrepareItems has to run again for that.
void TkxFilterDateOperator::Prepare() { CalculateBounds(Date(), lower_, upper_); }

bool TkxFilterDateOperator::IsMatch(const Variant& D, const Variant& V) {
  (void)V;
  // Nulls are turned away before the comparison, so no period contains them. The test goes through
  // the item and so respects the criteria's null option.
  if (CriteriaItem()->IsNullValue(D)) return false;
  return Compare(D, VarFromDateTime(lower_)) >= 0 && Compare(D, VarFromDateTime(upper_)) < 0;
}

void TkxFilterDateOperator::GetOperatorText(AnsiString& AText) {
  // Kind selects the word, so one method serves the whole family of date operators.
  AText = GetFilterOperatorDisplayWord(Kind());
}

// ALower belongs to the period and AUpper does not. Yesterday ends exactly where today starts, so
// a value at midnight falls into one of them only.
void TkxFilterYesterdayOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  ALower = Today - 1;
  AUpper = Today;
}
void TkxFilterTodayOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  ALower = Today;
  AUpper = Today + 1;
}
void TkxFilterTomorrowOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  ALower = Today + 1;
  AUpper = Today + 2;
}
void TkxFilterLastWeekOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  // GetStartOfWeek decides on which day a week begins; the three week operators share it and so
  // always meet without gap or overlap.
  TDateTime w = GetStartOfWeek(Today);
  ALower = w - 7;
  AUpper = w;
}
void TkxFilterLastMonthOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  // The first of this month serves as the excluded end, so month lengths never matter. On 15
  // January 2005 the period runs from 1 December 2004 up to, but not including, 1 January 2005.
  ALower = FirstOfMonth(Today, -1);
  AUpper = FirstOfMonth(Today, 0);
}
void TkxFilterLastYearOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  ALower = FirstOfYear(Today, -1);
  AUpper = FirstOfYear(Today, 0);
}
void TkxFilterThisWeekOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  TDateTime w = GetStartOfWeek(Today);
  ALower = w;
  AUpper = w + 7;
}
void TkxFilterThisMonthOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  ALower = FirstOfMonth(Today, 0);
  AUpper = FirstOfMonth(Today, 1);
}
void TkxFilterThisYearOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  ALower = FirstOfYear(Today, 0);
  AUpper = FirstOfYear(Today, 1);
}
void TkxFilterNextWeekOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  TDateTime w = GetStartOfWeek(Today);
  // Seven days after this week's start begins the next week, and fourteen days after it is the
  // excluded end.
  ALower = w + 7;
  AUpper = w + 14;
}
void TkxFilterNextMonthOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  ALower = FirstOfMonth(Today, 1);
  // The excluded end is the first of the month after next: in December 2004 the period is January
  // 2005 and ends before 1 February.
  AUpper = FirstOfMonth(Today, 2);
}
void TkxFilterNextYearOperator::CalculateBounds(TDateTime Today, double& ALower, double& AUpper) {
  ALower = FirstOfYear(Today, 1);
  AUpper = FirstOfYear(Today, 2);
}

// Null

void TkxFilterNullOperator::PrepareDisplayValue(AnsiString& AText) {
  // With the description shown, the word for blank would only repeat it. GetItemExpression leaves
  // out an empty value.
  if (Criteria()->Options().Contains(fcoShowOperatorDescription)) AText.clear();
}

bool TkxFilterNullOperator::IsMatch(const Variant& D, const Variant& V) {
  (void)V;
  // The criteria decides what counts as null, the same test that chose this operator for the
  // condition, so the two agree.
  return Criteria()->IsValueNull(D);
}

void TkxFilterNullOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foNull);
}

bool TkxFilterNotNullOperator::IsMatch(const Variant& D, const Variant& V) {
  return !TkxFilterNullOperator::IsMatch(D, V);
}

void TkxFilterNotNullOperator::GetDisplayOperatorText(AnsiString& AText) {
  AText = GetFilterOperatorDisplayWord(foNotNull);
}

// A null operand is written as NULL, so the plain text reads "Name <> NULL".
void TkxFilterNotNullOperator::GetOperatorText(AnsiString& AText) { AText = "<>"; }

TkxFilterOperatorClass GetFilterOperatorClassOfKind(int AKind) {
  static const TkxFilterOperatorClass classes[kFilterOperatorKindCount] = {
      &TkxFilterEqualOperator::StaticClass(),     &TkxFilterNotEqualOperator::StaticClass(),
      &TkxFilterLessOperator::StaticClass(),      &TkxFilterLessEqualOperator::StaticClass(),
      &TkxFilterGreaterOperator::StaticClass(),   &TkxFilterGreaterEqualOperator::StaticClass(),
      &TkxFilterLikeOperator::StaticClass(),      &TkxFilterNotLikeOperator::StaticClass(),
      &TkxFilterBetweenOperator::StaticClass(),   &TkxFilterNotBetweenOperator::StaticClass(),
      &TkxFilterInListOperator::StaticClass(),    &TkxFilterNotInListOperator::StaticClass(),
      &TkxFilterYesterdayOperator::StaticClass(), &TkxFilterTodayOperator::StaticClass(),
      &TkxFilterTomorrowOperator::StaticClass(),  &TkxFilterLastWeekOperator::StaticClass(),
      &TkxFilterLastMonthOperator::StaticClass(), &TkxFilterLastYearOperator::StaticClass(),
      &TkxFilterThisWeekOperator::StaticClass(),  &TkxFilterThisMonthOperator::StaticClass(),
      &TkxFilterThisYearOperator::StaticClass(),  &TkxFilterNextWeekOperator::StaticClass(),
      &TkxFilterNextMonthOperator::StaticClass(), &TkxFilterNextYearOperator::StaticClass(),
      &TkxFilterNullOperator::StaticClass(),      &TkxFilterNotNullOperator::StaticClass(),
  };
  // An unknown kind gives null instead of reading past the table; GetFilterOperatorClass then
  // takes the Equal operator.
  if (AKind < 0 || AKind >= kFilterOperatorKindCount) return nullptr;
  return classes[AKind];
}

// ---------------------------------------------------------------------------
// Tree entries

void TkxCustomFilterCriteriaItem::BeforeDestruction() {
  // The entry leaves its parent before it is destroyed, so Free is all a caller needs to take it
  // out of the tree. RemoveItem also reports the change. Both Clear methods rely on this: their
  // loops end because every Free shortens the list.
  if (parent_) parent_->RemoveItem(this);
  parent_ = nullptr;
  TObject::BeforeDestruction();
}

void TkxCustomFilterCriteriaItem::Changed() {
  PrepareItem();
  // An entry that hangs in no criteria changes silently.
  if (TkxFilterCriteria* c = GetCriteria()) c->Changed();
}

TkxFilterCriteria* TkxCustomFilterCriteriaItem::GetCriteria() {
  // The search climbs until the root list answers with its own criteria_; a detached entry gives
  // null.
  return parent_ ? parent_->GetCriteria() : nullptr;
}

TkxFilterCriteriaItemList::~TkxFilterCriteriaItemList() {
  // The criteria is going; the children leave without reporting.
  while (!items_.empty()) {
    TkxCustomFilterCriteriaItem* item = items_.back();
    items_.pop_back();
    // The entry is off the list and has no parent before it is freed, so BeforeDestruction does
    // not call RemoveItem on a list that is being destroyed.
    item->parent_ = nullptr;
    item->Free();
  }
}

TkxFilterCriteria* TkxFilterCriteriaItemList::GetCriteria() {
  return criteria_ ? criteria_ : TkxCustomFilterCriteriaItem::GetCriteria();
}

void TkxFilterCriteriaItemList::WriteData(TStream* AStream) {
  // The 1 marks a list and the 0 in TkxFilterCriteriaItem::WriteData a condition.
  // ReadStreamEntries reads the parts back in exactly this order, so both sides must change
  // together.
  WriteByteToStream(AStream, 1);
  WriteByteToStream(AStream, boolOperatorKind_);
  WriteIntegerToStream(AStream, Count());
  for (TkxCustomFilterCriteriaItem* item : items_) item->WriteData(AStream);
}

// Detaches and reports without freeing; the caller then owns the entry. An entry that is not in
// the list is left alone.
void TkxFilterCriteriaItemList::RemoveItem(TkxCustomFilterCriteriaItem* AItem) {
  int i = IndexOf(AItem);
  if (i < 0) return;
  items_.erase(items_.begin() + i);
  AItem->parent_ = nullptr;
  Changed();
}

TkxFilterCriteriaItem* TkxFilterCriteriaItemList::AddItem(TObject* AItemLink,
                                                          TkxFilterOperatorKind AOperatorKind,
                                                          const Variant& AValue,
                                                          const AnsiString& ADisplayText) {
  // The list must belong to a criteria, which knows the item class to create.
  return GetCriteria()->AddItem(this, AItemLink, AOperatorKind, AValue, ADisplayText);
}

TkxFilterCriteriaItemList* TkxFilterCriteriaItemList::AddItemList(
    TkxFilterBoolOperatorKind ABoolOperatorKind) {
  auto* list = ::Create<TkxFilterCriteriaItemList>(this, ABoolOperatorKind);
  Append(list);
  Changed();
  return list;
}

void TkxFilterCriteriaItemList::Clear() {
  TkxFilterCriteria* c = GetCriteria();
  // The lock turns the removals of all entries into one report. It is released on an exception
  // too, since a lock left open would silence the criteria for good.
  if (c) c->BeginUpdate();
  try {
    while (!items_.empty()) items_.back()->Free();
  } catch (...) {
    if (c) c->EndUpdate();
    throw;
  }
  if (c) c->EndUpdate();
}

TkxCustomFilterCriteriaItem* TkxFilterCriteriaItemList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return items_[Index];
}

int TkxFilterCriteriaItemList::IndexOf(TkxCustomFilterCriteriaItem* AItem) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i] == AItem) return i;
  return -1;
}

void TkxFilterCriteriaItemList::SetBoolOperatorKind(TkxFilterBoolOperatorKind Value) {
  if (boolOperatorKind_ == Value) return;
  boolOperatorKind_ = Value;
  Changed();
}

// Reports nothing and does not take the entry out of a former list; both are up to the caller.
void TkxFilterCriteriaItemList::Append(TkxCustomFilterCriteriaItem* AItem) {
  AItem->parent_ = this;
  items_.push_back(AItem);
}

TkxFilterCriteriaItem* TkxFilterCriteriaItemMeta::Create(TkxFilterCriteriaItemList* AParent,
                                                         TObject* AItemLink,
                                                         TkxFilterOperatorKind AOperatorKind,
                                                         const Variant& AValue,
                                                         const AnsiString& ADisplayText) const {
  (void)AParent;
  (void)AItemLink;
  (void)AOperatorKind;
  (void)AValue;
  (void)ADisplayText;
  AbstractError(ClassName().c_str());
}

TkxFilterCriteriaItem::TkxFilterCriteriaItem(TkxFilterCriteriaItemList* AParent, TObject* AItemLink,
                                             TkxFilterOperatorKind AOperatorKind,
                                             const Variant& AValue, const AnsiString& ADisplayText)
    : TkxCustomFilterCriteriaItem(AParent),
      itemLink_(AItemLink),
      operatorKind_(AOperatorKind),
      value_(AValue),
      displayValue_(ADisplayText) {}

void TkxFilterCriteriaItem::AfterConstruction() {
  // The operator is made only after the constructors are through, as it is given the finished item
  // and its choice depends on the value. The word for blank is filled in here only, so a later
  // SetValue with null does not supply it.
  TkxCustomFilterCriteriaItem::AfterConstruction();
  RecreateOperator();
  if (Is<TkxFilterNullOperator>(operator_) && displayValue_.empty())
    displayValue_ = GetFilterResourceString(fwBlank);
}

TkxFilterCriteriaItem::~TkxFilterCriteriaItem() { FreeAndNil(operator_); }

void TkxFilterCriteriaItem::WriteData(TStream* AStream) {
  WriteByteToStream(AStream, 0);
  // The kind as set is stored, not the null operator that may stand in for it. Reading the value
  // back leads to the same choice again.
  WriteByteToStream(AStream, operatorKind_);
  WriteStringToStream(AStream, displayValue_);
  // Links are pointers and mean nothing in a stream, so the criteria translates them into numbers.
  // GetItemLinkByID must turn the same number back into the link.
  WriteIntegerToStream(AStream, Criteria()->GetIDByItemLink(GetItemLink()));
  WriteVariantToStream(AStream, value_);
}

Variant TkxFilterCriteriaItem::GetDataValue(int ARecordIndex) {
  (void)ARecordIndex;
  AbstractError(ClassName().c_str());
}

AnsiString TkxFilterCriteriaItem::GetValueDisplayText() {
  // The operator rewrites a copy, so the stored display text remains in its semicolon form.
  AnsiString s = displayValue_;
  operator_->PrepareDisplayValue(s);
  return s;
}

AnsiString TkxFilterCriteriaItem::GetValueText(bool ADisplay) {
  if (ADisplay) return GetValueDisplayText();
  AnsiString s;
  operator_->FormatValueText(value_, s);
  return s;
}

AnsiString TkxFilterCriteriaItem::GetItemDisplayName() { AbstractError(ClassName().c_str()); }

AnsiString TkxFilterCriteriaItem::GetItemFilterName() { AbstractError(ClassName().c_str()); }

// Equal or Like with a null value becomes the null operator, and their negations the not null
// operator, since a comparison with null needs its own test. Every other kind keeps its class
// whatever the value is.
TkxFilterOperatorClass TkxFilterCriteriaItem::GetFilterOperatorClass() {
  switch (operatorKind_) {
    case foEqual:
    case foLike:
      if (IsNullValue(value_)) return &TkxFilterNullOperator::StaticClass();
      break;
    case foNotEqual:
    case foNotLike:
      if (IsNullValue(value_)) return &TkxFilterNotNullOperator::StaticClass();
      break;
    default:
      break;
  }
  TkxFilterOperatorClass c = GetFilterOperatorClassOfKind(operatorKind_);
  return c ? c : &TkxFilterEqualOperator::StaticClass();
}

void TkxFilterCriteriaItem::RecreateOperator() {
  // Pointers taken earlier from Operator() are invalid after this. Changed comes last so that the
  // report finds the new operator in place.
  FreeAndNil(operator_);
  operator_ = GetFilterOperatorClass()->Create(this);
  Changed();
}

bool TkxFilterCriteriaItem::IsNullValue(const Variant& AValue) {
  TkxFilterCriteria* c = Criteria();
  // Without a criteria there are no options to ask, and only a real null counts.
  return c ? c->IsValueNull(AValue) : AValue.Deref().IsNull();
}

void TkxFilterCriteriaItem::SetItemLink(TObject* Value) {
  if (itemLink_ == Value) return;
  itemLink_ = Value;
  Changed();
}

void TkxFilterCriteriaItem::SetOperatorKind(TkxFilterOperatorKind Value) {
  if (operatorKind_ == Value) return;
  operatorKind_ = Value;
  RecreateOperator();
}

void TkxFilterCriteriaItem::SetValue(const Variant& Value) {
  // There is no test for an equal value, so every call rebuilds the operator and reports a change.
  // The rebuild is needed because a value that turns null, or stops being null, asks for another
  // operator class.
  value_ = Value;
  RecreateOperator();
}

void TkxFilterCriteriaItem::SetDisplayValue(const AnsiString& Value) {
  if (displayValue_ == Value) return;
  displayValue_ = Value;
  Changed();
}

// ---------------------------------------------------------------------------
// The criteria

const TPropTable& TkxFilterCriteria::PublishedProperties() {
  // The defaults here, the ones in RestoreDefaults and the initial field values have to agree.
  // DateTimeFormat, SupportedLike and the two Translate settings are not in this table, though
  // Assign copies them.
  static constexpr TPropInfo props[] = {
      Published<&TkxFilterCriteria::MaxValueListCount, &TkxFilterCriteria::SetMaxValueListCount>(
          "MaxValueListCount")
          .Default(0),
      Published<&TkxFilterCriteria::Options, &TkxFilterCriteria::SetOptions>("Options").Default(
          TkxFilterCriteriaOptions()),
      Published<&TkxFilterCriteria::PercentWildcard, &TkxFilterCriteria::SetPercentWildcard>(
          "PercentWildcard")
          .Default('%'),
      Published<&TkxFilterCriteria::UnderscoreWildcard, &TkxFilterCriteria::SetUnderscoreWildcard>(
          "UnderscoreWildcard")
          .Default('_'),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TkxFilterCriteria::TkxFilterCriteria() {
  root_ = ::Create<TkxFilterCriteriaItemList>(nullptr, fboAnd);
  // The root has no parent; this link is where the climb of GetCriteria ends for every entry in
  // the tree.
  root_->criteria_ = this;
}

TkxFilterCriteria::~TkxFilterCriteria() { FreeAndNil(root_); }

void TkxFilterCriteria::Assign(TPersistent* Source) {
  if (auto* source =
          Is<TkxFilterCriteria>(Source) ? static_cast<TkxFilterCriteria*>(Source) : nullptr) {
    BeginUpdate();
    try {
      // The settings come before the conditions, because the conditions are rebuilt by
      // AssignCriteria and their choice of operator depends on the null option. The lock around it
      // all leads to a single report.
      SetDateTimeFormat(source->dateTimeFormat_);
      SetMaxValueListCount(source->maxValueListCount_);
      SetOptions(source->options_);
      SetPercentWildcard(source->percentWildcard_);
      SetTranslateBetween(source->translateBetween_);
      SetTranslateIn(source->translateIn_);
      SetSupportedLike(source->supportedLike_);
      SetUnderscoreWildcard(source->underscoreWildcard_);
      AssignCriteria(source);
      // The handler is copied before the lock is released, so the report of this assignment
      // already goes to the new handler.
      AssignEvents(source);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TkxFilterCriteria::Changed() {
  changed_ = true;
  CheckChanges();
}

void TkxFilterCriteria::CheckChanges() {
  if (changed_ && lockCount_ == 0) {
    // The flag is cleared before the report, so a change made inside the handler is reported again
    // instead of being lost.
    changed_ = false;
    DoChanged();
  }
}

void TkxFilterCriteria::GetBooleanDisplayText(const Variant& AValue, AnsiString& AText) {
  AText = VarCompare(AValue, Variant(true)) == 0 ? "True" : "False";
}

void TkxFilterCriteria::FormatValue(const Variant& AValue, AnsiString& AText) {
  // Without a format the date is written the way the variant conversion does it.
  if (dateTimeFormat_.empty())
    AText = VarToStr(AValue);
  else
    AText = FormatDateTime(dateTimeFormat_, VarToDateTime(AValue));
}

void TkxFilterCriteria::FormatFilterTextValue(TkxFilterCriteriaItem* AItem, const Variant& AValue,
                                              AnsiString& AText) {
  (void)AItem;
  (void)AValue;
  (void)AText;
}

AnsiString TkxFilterCriteria::GetFilterCaption() {
  AnsiString s;
  BuildFilterText(true, s);
  return s;
}

void TkxFilterCriteria::BuildFilterText(bool ADisplay, AnsiString& AText) {
  BuildListText(root_, ADisplay, AText);
}

// Each entry is put in brackets, so nesting needs no rules of precedence: A = 1 joined by AND with
// an OR list of B = 2 and C = 3 gives "(A = 1) AND ((B = 2) OR (C = 3))". The caption uses the
// resource words, the filter text the fixed English ones.
void TkxFilterCriteria::BuildListText(TkxFilterCriteriaItemList* AList, bool ADisplay,
                                      AnsiString& AText) {
  AText.clear();
  bool orJoin = AList->BoolOperatorKind() == fboOr || AList->BoolOperatorKind() == fboNotOr;
  AnsiString join;
  if (ADisplay)
    join = GetFilterResourceString(orJoin ? fwOr : fwAnd);
  else
    join = orJoin ? "OR" : "AND";
  for (int i = 0; i < AList->Count(); ++i) {
    TkxCustomFilterCriteriaItem* child = AList->Items(i);
    AnsiString s;
    if (child->IsItemList())
      BuildListText(static_cast<TkxFilterCriteriaItemList*>(child), ADisplay, s);
    else
      GetItemExpression(static_cast<TkxFilterCriteriaItem*>(child), ADisplay, s);
    if (i > 0) AText += " " + join + " ";
    AText += "(" + s + ")";
  }
  if (AList->BoolOperatorKind() == fboNotAnd || AList->BoolOperatorKind() == fboNotOr)
    AText = (ADisplay ? GetFilterResourceString(fwNot) : AnsiString("NOT")) + " (" + AText + ")";
}

AnsiString TkxFilterCriteria::GetFilterText() {
  AnsiString s;
  BuildFilterText(false, s);
  return s;
}

int TkxFilterCriteria::GetIDByItemLink(TObject* AItemLink) {
  (void)AItemLink;
  AbstractError(ClassName().c_str());
}

TkxFilterCriteriaItemClass TkxFilterCriteria::GetItemClass() {
  return &TkxFilterCriteriaItem::StaticClass();
}

void TkxFilterCriteria::GetItemExpression(TkxFilterCriteriaItem* AItem, bool ADisplay,
                                          AnsiString& AText) {
  // Such an operator writes the complete condition with the field name in it. The caption never
  // takes this way and is always put together from name, operator and value.
  if (!ADisplay && AItem->Operator()->IsExpression()) {
    AItem->Operator()->GetExpression(AItem->Value(), AText);
    return;
  }
  AnsiString item, op, value;
  GetItemLinkText(AItem, ADisplay, item);
  GetOperatorText(AItem, ADisplay, op);
  GetValueText(AItem, ADisplay, value);
  AText = item + " " + op;
  if (!value.empty()) AText += " " + value;
}

void TkxFilterCriteria::GetItemLinkText(TkxFilterCriteriaItem* AItem, bool ADisplay,
                                        AnsiString& AText) {
  AText = ADisplay ? AItem->GetItemDisplayName() : AItem->GetItemFilterName();
}

void TkxFilterCriteria::GetOperatorText(TkxFilterCriteriaItem* AItem, bool ADisplay,
                                        AnsiString& AText) {
  TkxFilterOperator* op = AItem->Operator();
  // The caption uses the descriptive word if the operator insists on it or the option asks for it;
  // otherwise it shows the same sign as the filter text.
  if (ADisplay && (op->AlwaysShowDescription() || options_.Contains(fcoShowOperatorDescription)))
    op->GetDisplayOperatorText(AText);
  else
    op->GetOperatorText(AText);
}

void TkxFilterCriteria::GetValueText(TkxFilterCriteriaItem* AItem, bool ADisplay,
                                     AnsiString& AText) {
  AText = AItem->GetValueText(ADisplay);
}

TObject* TkxFilterCriteria::GetItemLinkByID(int AID) {
  (void)AID;
  AbstractError(ClassName().c_str());
}

TkxFilterValueListClass TkxFilterCriteria::GetValueListClass() {
  return &TkxFilterValueList::StaticClass();
}

// Makes the operators ready for matching, in sublists too. Call it before testing records on a new
// day, so that today, this week and the like move along.
void TkxFilterCriteria::PrepareItems() { PrepareList(root_); }

void TkxFilterCriteria::PrepareList(TkxFilterCriteriaItemList* AList) {
  for (int i = 0; i < AList->Count(); ++i) {
    TkxCustomFilterCriteriaItem* child = AList->Items(i);
    if (child->IsItemList())
      PrepareList(static_cast<TkxFilterCriteriaItemList*>(child));
    else
      static_cast<TkxFilterCriteriaItem*>(child)->Operator()->Prepare();
  }
}

void TkxFilterCriteria::PrepareCompareValue(const Variant& AValue, Variant& AResult) {
  const Variant& v = AValue.Deref();
  // Currency is compared as a floating point number and, with the case option on, strings in upper
  // case. IsItemMatch sends both sides through here, so "abc" and "ABC" meet as equal.
  if (!v.IsArray() && (v.Type() & varTypeMask) == varCurrency)
    AResult = v.AsDouble();
  else if (!v.IsArray() && VarIsString(v) && options_.Contains(fcoCaseInsensitive))
    AResult = Variant(AnsiUpperCase(VarToStr(v)));
  else
    AResult = AValue;
}

// One entry of a filter stream, read and checked in full before the tree is
// touched, so a damaged stream leaves the criteria as they were.
struct TkxFilterCriteria::TStreamEntry {
  // Tells which fields count: Kind and Children for a list; Kind, DisplayText, ItemID and Value
  // for a condition.
  bool IsList = false;
  uint8_t Kind = 0;  // the list's Boolean operator or the condition's operator
  AnsiString DisplayText;
  int ItemID = 0;
  Variant Value;
  std::vector<TStreamEntry> Children;
};

namespace {

// The operands an operator can work with: Between takes exactly two values,
// In at least one (or a single plain value), Equal and not Equal a plain
// value or one value per name of a compound item. Every other operator
// turns its operand into one text and so takes a plain value only: a list
// there would raise out of every caption drawn from it. The elements of a
// list are plain values themselves.
bool OperandFits(uint8_t AKind, const Variant& AValue) {
  const Variant& v = AValue.Deref();
  if (!v.IsArray()) return AKind != foBetween && AKind != foNotBetween;
  // The operators address elements with a single index, so only one dimension will do.
  if (VarArrayDimCount(v) != 1) return false;
  for (int i = ArrayLow(v); i <= ArrayHigh(v); ++i)
    if (v.GetElement({i}).Deref().IsArray()) return false;
  switch (AKind) {
    case foBetween:
    case foNotBetween:
      // Bounds of 0 and 1 give 1 - 0 + 1 = 2, the lower and the upper end.
      return ArrayHigh(v) - ArrayLow(v) + 1 == 2;
    case foInList:
    case foNotInList:
      return ArrayHigh(v) >= ArrayLow(v);
    case foEqual:
    case foNotEqual:
      return true;
    default:
      return false;
  }
}

// ALeft counts down the entries the stream may still hold, ACells the
// entries and list values.
void ReadStreamEntries(TStream* AStream, std::vector<TkxFilterCriteria::TStreamEntry>& AEntries,
                       int ACount, int ADepth, int& ALeft, int& ACells) {
  // The count is checked before the resize below, so a damaged one cannot ask for a huge amount of
  // memory.
  CheckEntryCount(AStream, ACount, ADepth);
  // Both budgets are passed by reference and shared by the whole tree. With 100 entries allowed, a
  // root of 60 leaves 40, and a sublist of 50 is refused. The cells also shrink with the list
  // values that ReadVariantFromStream reads.
  if (ACount > ALeft || ACount > ACells) RaiseStreamReadError();
  ALeft -= ACount;
  ACells -= ACount;
  AEntries.resize(ACount);
  for (TkxFilterCriteria::TStreamEntry& entry : AEntries) {
    uint8_t type = ReadByteFromStream(AStream);
    if (type > 1) RaiseStreamReadError();
    entry.IsList = type == 1;
    entry.Kind = ReadByteFromStream(AStream);
    if (entry.IsList) {
      if (entry.Kind > fboNotOr) RaiseStreamReadError();
      // The recursion fills the entry's own Children, so AEntries is not resized meanwhile and the
      // reference to entry stays valid.
      ReadStreamEntries(AStream, entry.Children, ReadIntegerFromStream(AStream), ADepth + 1, ALeft,
                        ACells);
    } else {
      // Kinds index tables and are cast to the enumeration later, so an unknown one has to stop
      // here.
      if (entry.Kind >= kFilterOperatorKindCount) RaiseStreamReadError();
      entry.DisplayText = ReadStringFromStream(AStream);
      entry.ItemID = ReadIntegerFromStream(AStream);
      entry.Value = ReadVariantFromStream(AStream, &ACells);
      if (!OperandFits(entry.Kind, entry.Value)) RaiseStreamReadError();
    }
  }
}

}  // namespace

void TkxFilterCriteria::ReadData(TStream* AStream) {
  int32_t first = ReadIntegerFromStream(AStream);
  uint8_t rootKind = fboAnd;
  int count = first;
  // A count can never be -1, so that value marks the form with a root operator: -1, the operator
  // byte, then the count. Any other first number is itself the count, and the root joins with AND.
  if (first == -1) {
    rootKind = ReadByteFromStream(AStream);
    if (rootKind > fboNotOr) RaiseStreamReadError();
    count = ReadIntegerFromStream(AStream);
  }
  std::vector<TStreamEntry> entries;
  // A limit of 0 or less means no limit.
  int left = maxStreamEntries_ > 0 ? maxStreamEntries_ : std::numeric_limits<int>::max();
  int cells = maxStreamCells_ > 0 ? maxStreamCells_ : std::numeric_limits<int>::max();
  ReadStreamEntries(AStream, entries, count, 0, left, cells);
  // Up to here only local entries were filled. The tree changes from this point on, under one
  // lock, so its users get one report.
  BeginUpdate();
  try {
    Clear();
    root_->SetBoolOperatorKind(static_cast<TkxFilterBoolOperatorKind>(rootKind));
    AddStreamEntries(root_, entries);
    ReadDataCompleted();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TkxFilterCriteria::AddStreamEntries(TkxFilterCriteriaItemList* AList,
                                         const std::vector<TStreamEntry>& AEntries) {
  for (const TStreamEntry& e : AEntries) {
    TkxCustomFilterCriteriaItem* entry;
    if (e.IsList) {
      // The sublist is hung into the tree before it is filled, so its entries can reach the
      // criteria while they are being created.
      TkxFilterCriteriaItemList* list =
          AList->AddItemList(static_cast<TkxFilterBoolOperatorKind>(e.Kind));
      AddStreamEntries(list, e.Children);
      entry = list;
    } else {
      entry = AddItem(AList, GetItemLinkByID(e.ItemID), static_cast<TkxFilterOperatorKind>(e.Kind),
                      e.Value, e.DisplayText);
    }
    entry->PrepareItem();
  }
}

void TkxFilterCriteria::DoChanged() {
  // Preparing comes first, so a handler that tests records at once finds valid date bounds.
  PrepareItems();
  if (OnChanged) OnChanged(this);
}

void TkxFilterCriteria::WriteData(TStream* AStream) {
  // Marks the form with a root operator for ReadData. The root's fields are written here and not
  // by its own WriteData, which would put a type byte in front.
  WriteIntegerToStream(AStream, -1);
  WriteByteToStream(AStream, root_->BoolOperatorKind());
  WriteIntegerToStream(AStream, root_->Count());
  for (int i = 0; i < root_->Count(); ++i) root_->Items(i)->WriteData(AStream);
}

void TkxFilterCriteria::AssignEvents(TPersistent* Source) {
  if (Is<TkxFilterCriteria>(Source)) OnChanged = static_cast<TkxFilterCriteria*>(Source)->OnChanged;
}

// Copies through a memory stream, which gives this criteria entries and operators of its own. The
// links travel as IDs and are looked up here, so both criteria must use the same ID for the same
// item.
void TkxFilterCriteria::AssignCriteria(TkxFilterCriteria* Source) {
  BeginUpdate();
  TMemoryStream* stream = nullptr;
  try {
    Clear();
    stream = ::Create<TMemoryStream>();
    Source->WriteData(stream);
    // Writing leaves the position at the end, where ReadData would find nothing.
    stream->SetPosition(0);
    ReadData(stream);
  } catch (...) {
    FreeObj(stream);
    EndUpdate();
    throw;
  }
  FreeObj(stream);
  EndUpdate();
}

TkxFilterCriteriaItem* TkxFilterCriteria::AddItem(TkxFilterCriteriaItemList* AParent,
                                                  TObject* AItemLink,
                                                  TkxFilterOperatorKind AOperatorKind,
                                                  const Variant& AValue,
                                                  const AnsiString& ADisplayText) {
  // No parent means the root list.
  if (!AParent) AParent = root_;
  // Creating the item already reports a change, before it is in the list. The lock holds that back
  // until the item has been appended. The returned item belongs to the tree.
  BeginUpdate();
  TkxFilterCriteriaItem* item = nullptr;
  try {
    item = GetItemClass()->Create(AParent, AItemLink, AOperatorKind, AValue, ADisplayText);
    AParent->Append(item);
    item->Changed();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return item;
}

TkxFilterCriteriaItem* TkxFilterCriteria::FindItemByItemLink(TObject* AItemLink) {
  return FindInList(root_, AItemLink);
}

// Goes depth first in list order and gives the first condition with this link; several conditions
// may share one.
TkxFilterCriteriaItem* TkxFilterCriteria::FindInList(TkxFilterCriteriaItemList* AList,
                                                     TObject* AItemLink) {
  for (int i = 0; i < AList->Count(); ++i) {
    TkxCustomFilterCriteriaItem* child = AList->Items(i);
    if (child->IsItemList()) {
      if (auto* found = FindInList(static_cast<TkxFilterCriteriaItemList*>(child), AItemLink))
        return found;
    } else if (static_cast<TkxFilterCriteriaItem*>(child)->ItemLink() == AItemLink) {
      return static_cast<TkxFilterCriteriaItem*>(child);
    }
  }
  return nullptr;
}

bool TkxFilterCriteria::IsEmpty() { return root_->Count() == 0; }

void TkxFilterCriteria::LoadFromStream(TStream* AStream) {
  BeginUpdate();
  TFilterWrapper* wrapper = nullptr;
  try {
    // A file without conditions replaces the ones there are.
    Clear();
    // Component streaming needs a component, so a temporary wrapper carries the criteria as its
    // property. If reading raises, the former conditions are already gone and the lock is still
    // released.
    wrapper = ::Create<TFilterWrapper>(nullptr, this);
    ReadComponentFromStream(AStream, wrapper);
  } catch (...) {
    FreeObj(wrapper);
    EndUpdate();
    throw;
  }
  FreeObj(wrapper);
  EndUpdate();
}

// Resets the comparison and text settings only; conditions, DateTimeFormat and MaxValueListCount
// stay. If every setting already has its default, nothing is reported.
void TkxFilterCriteria::RestoreDefaults() {
  BeginUpdate();
  SetOptions(TkxFilterCriteriaOptions());
  SetPercentWildcard('%');
  SetSupportedLike(true);
  SetTranslateBetween(false);
  SetTranslateIn(false);
  SetUnderscoreWildcard('_');
  EndUpdate();
}

void TkxFilterCriteria::SaveToStream(TStream* AStream) {
  TFilterWrapper* wrapper = ::Create<TFilterWrapper>(nullptr, this);
  try {
    WriteComponentToStream(AStream, wrapper);
  } catch (...) {
    wrapper->Free();
    throw;
  }
  wrapper->Free();
}

bool TkxFilterCriteria::IsValueNull(const Variant& AValue) {
  // This option widens what counts as null, and with it which conditions turn into null tests.
  if (options_.Contains(fcoSoftNull)) return VarIsSoftNull(AValue);
  return AValue.Deref().IsNull();
}

void TkxFilterCriteria::EndUpdate() {
  // Locks nest, so only the outermost EndUpdate brings the count to 0 and reports, and only if
  // something changed.
  --lockCount_;
  CheckChanges();
}

void TkxFilterCriteria::Clear() {
  BeginUpdate();
  try {
    while (root_->Count() > 0) root_->Items(root_->Count() - 1)->Free();
    // An emptied criteria also goes back to AND, so HasCriteria answers false afterwards.
    root_->SetBoolOperatorKind(fboAnd);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TkxFilterCriteria::RemoveItemByItemLink(TObject* AItemLink) {
  BeginUpdate();
  bool removed = false;
  try {
    // The search starts again at the root after each removal, because freeing and tidying may have
    // changed the lists it walked through.
    while (TkxFilterCriteriaItem* item = FindItemByItemLink(AItemLink)) {
      // The parent is fetched before the Free, while the item can still be asked.
      TkxFilterCriteriaItemList* parent = item->Parent();
      item->Free();
      removed = true;
      // Tidy the parent: an empty list goes, a list of one is replaced by that one.
      while (parent && parent != root_) {
        TkxFilterCriteriaItemList* grand = parent->Parent();
        if (parent->Count() == 0) {
          parent->Free();
        } else if (parent->Count() == 1) {
          TkxCustomFilterCriteriaItem* only = parent->Items(0);
          // The remaining entry is taken out of the list first; otherwise the list would free it
          // in its destructor. Append then gives it to the grandparent, and as Append is silent,
          // Changed follows.
          parent->items_.clear();
          only->parent_ = nullptr;
          parent->Free();
          grand->Append(only);
          grand->Changed();
        } else {
          break;
        }
        parent = grand;
        break;
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  if (removed)
    EndUpdate();
  else
    CancelUpdate();
}

bool TkxFilterCriteria::IsRecordMatch(int ARecordIndex) {
  return EvaluateList(root_, ARecordIndex);
}

bool TkxFilterCriteria::EvaluateList(TkxFilterCriteriaItemList* AList, int ARecordIndex) {
  // AND fails at the first entry that fails, OR holds at the first that
  // holds; the NOT joins negate that answer. An empty list holds.
  const TkxFilterBoolOperatorKind kind = AList->BoolOperatorKind();
  const bool negated = kind == fboNotAnd || kind == fboNotOr;
  const bool decidedBy = kind == fboOr || kind == fboNotOr;
  if (AList->Count() == 0) return true;
  for (int i = 0; i < AList->Count(); ++i) {
    TkxCustomFilterCriteriaItem* child = AList->Items(i);
    const bool r = child->IsItemList()
                       ? EvaluateList(static_cast<TkxFilterCriteriaItemList*>(child), ARecordIndex)
                       : IsItemMatch(static_cast<TkxFilterCriteriaItem*>(child), ARecordIndex);
    // For OR the value true decides, for AND false. With NOT OR and the answers false and true,
    // the second entry decides and the result is true != true, so false.
    if (r == decidedBy) return decidedBy != negated;
  }
  // No entry decided: AND then holds and OR fails, and the NOT forms give the opposite. NOT OR
  // without a hit compares true with true and holds.
  return decidedBy == negated;
}

bool TkxFilterCriteria::IsItemMatch(TkxFilterCriteriaItem* AItem, int ARecordIndex) {
  try {
    Variant d, v;
    PrepareCompareValue(AItem->GetDataValue(ARecordIndex), d);
    PrepareCompareValue(AItem->Value(), v);
    return AItem->Operator()->IsMatch(d, v);
  } catch (const EVariantError&) {
    // Values that cannot be compared count as no match with this option on. That applies to
    // negated operators as well, since the exception passes by their negation.
    if (options_.Contains(fcoSoftCompare)) return false;
    throw;
  }
}

bool TkxFilterCriteria::HasCriteria() const {
  // A root with another operator than AND counts as criteria even without entries, so this can be
  // true while IsEmpty is true as well.
  return root_->BoolOperatorKind() != fboAnd || root_->Count() > 0;
}

void TkxFilterCriteria::SetOptions(TkxFilterCriteriaOptions Value) {
  // An unchanged value returns without a report, as in the setters that follow; Assign and
  // RestoreDefaults can set everything without causing needless reports.
  if (options_ == Value) return;
  options_ = Value;
  Changed();
}

void TkxFilterCriteria::SetPercentWildcard(char Value) {
  if (percentWildcard_ == Value) return;
  percentWildcard_ = Value;
  Changed();
}

void TkxFilterCriteria::SetUnderscoreWildcard(char Value) {
  if (underscoreWildcard_ == Value) return;
  underscoreWildcard_ = Value;
  Changed();
}

void TkxFilterCriteria::SetDateTimeFormat(const AnsiString& Value) {
  if (dateTimeFormat_ == Value) return;
  dateTimeFormat_ = Value;
  Changed();
}

const TPropTable& TFilterWrapper::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TFilterWrapper::Filter, &TFilterWrapper::SetFilter>("Filter"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxFilterOperator)
KL_CLASS_IMPL(TkxCustomFilterCriteriaItem)
KL_CLASS_IMPL(TkxFilterCriteriaItemList)
KL_CLASS_IMPL(TkxFilterCriteriaItem)
KL_CLASS_IMPL(TkxFilterValueList)
KL_CLASS_IMPL(TkxFilterCriteria)
KL_CLASS_IMPL(TFilterWrapper)
