// The data layer's resource texts, in the string table kxDataStrings.rc that
// every program using the data layer carries. Read them through
// LoadResourceStringText, so that a registered replacement takes their place.
#pragma once

#include "kxClasses.h"

// "Stream read error"
inline constexpr TResStringRec SkxReadError{nullptr, 63488};
// "Stream write error"
inline constexpr TResStringRec SkxWriteError{nullptr, 63489};
// "Item already exists"
inline constexpr TResStringRec SkxItemAlreadyExists{nullptr, 63490};
// "RecordIndex out of range"
inline constexpr TResStringRec SkxRecordIndexError{nullptr, 63491};
// "ItemIndex out of range"
inline constexpr TResStringRec SkxItemIndexError{nullptr, 63492};
// "RowIndex out of range"
inline constexpr TResStringRec SkxRowIndexError{nullptr, 63493};
// "DetailFilterController not found"
inline constexpr TResStringRec SkxDetailFilterControllerNotFound{nullptr, 63494};
// "DataController not in GridMode"
inline constexpr TResStringRec SkxNotInGridMode{nullptr, 63495};

// The filter's words.
// "and"
inline constexpr TResStringRec SkxFilterAnd{nullptr, 63496};
// "or"
inline constexpr TResStringRec SkxFilterOr{nullptr, 63497};
// "not"
inline constexpr TResStringRec SkxFilterNot{nullptr, 63498};
// "blank"
inline constexpr TResStringRec SkxFilterBlank{nullptr, 63499};
// "(All)"
inline constexpr TResStringRec SkxFilterAll{nullptr, 63500};
// "(Custom...)"
inline constexpr TResStringRec SkxFilterCustom{nullptr, 63501};
// "(Blanks)"
inline constexpr TResStringRec SkxFilterBlanks{nullptr, 63502};
// "(NonBlanks)"
inline constexpr TResStringRec SkxFilterNonBlanks{nullptr, 63503};

// The operator words, in the order of the operator kinds, then the Like
// descriptions (ids from the block the layer took beyond its first).
// "equals"
inline constexpr TResStringRec SkxFilterOperatorEqual{nullptr, 63520};
// "does not equal"
inline constexpr TResStringRec SkxFilterOperatorNotEqual{nullptr, 63521};
// "is less than"
inline constexpr TResStringRec SkxFilterOperatorLess{nullptr, 63522};
// "is less than or equal to"
inline constexpr TResStringRec SkxFilterOperatorLessEqual{nullptr, 63523};
// "is greater than"
inline constexpr TResStringRec SkxFilterOperatorGreater{nullptr, 63524};
// "is greater than or equal to"
inline constexpr TResStringRec SkxFilterOperatorGreaterEqual{nullptr, 63525};
// "like"
inline constexpr TResStringRec SkxFilterOperatorLike{nullptr, 63526};
// "not like"
inline constexpr TResStringRec SkxFilterOperatorNotLike{nullptr, 63527};
// "between"
inline constexpr TResStringRec SkxFilterOperatorBetween{nullptr, 63528};
// "not between"
inline constexpr TResStringRec SkxFilterOperatorNotBetween{nullptr, 63529};
// "in"
inline constexpr TResStringRec SkxFilterOperatorInList{nullptr, 63530};
// "not in"
inline constexpr TResStringRec SkxFilterOperatorNotInList{nullptr, 63531};
// "is yesterday"
inline constexpr TResStringRec SkxFilterOperatorYesterday{nullptr, 63532};
// "is today"
inline constexpr TResStringRec SkxFilterOperatorToday{nullptr, 63533};
// "is tomorrow"
inline constexpr TResStringRec SkxFilterOperatorTomorrow{nullptr, 63534};
// "is last week"
inline constexpr TResStringRec SkxFilterOperatorLastWeek{nullptr, 63535};
// "is last month"
inline constexpr TResStringRec SkxFilterOperatorLastMonth{nullptr, 63536};
// "is last year"
inline constexpr TResStringRec SkxFilterOperatorLastYear{nullptr, 63537};
// "is this week"
inline constexpr TResStringRec SkxFilterOperatorThisWeek{nullptr, 63538};
// "is this month"
inline constexpr TResStringRec SkxFilterOperatorThisMonth{nullptr, 63539};
// "is this year"
inline constexpr TResStringRec SkxFilterOperatorThisYear{nullptr, 63540};
// "is next week"
inline constexpr TResStringRec SkxFilterOperatorNextWeek{nullptr, 63541};
// "is next month"
inline constexpr TResStringRec SkxFilterOperatorNextMonth{nullptr, 63542};
// "is next year"
inline constexpr TResStringRec SkxFilterOperatorNextYear{nullptr, 63543};
// "is blank"
inline constexpr TResStringRec SkxFilterOperatorNull{nullptr, 63544};
// "is not blank"
inline constexpr TResStringRec SkxFilterOperatorNotNull{nullptr, 63545};
// "begins with"
inline constexpr TResStringRec SkxFilterOperatorBeginsWith{nullptr, 63546};
// "ends with"
inline constexpr TResStringRec SkxFilterOperatorEndsWith{nullptr, 63547};
// "contains"
inline constexpr TResStringRec SkxFilterOperatorContains{nullptr, 63548};
// "does not begin with"
inline constexpr TResStringRec SkxFilterOperatorDoesNotBeginWith{nullptr, 63549};
// "does not end with"
inline constexpr TResStringRec SkxFilterOperatorDoesNotEndWith{nullptr, 63550};
// "does not contain"
inline constexpr TResStringRec SkxFilterOperatorDoesNotContain{nullptr, 63551};

// The date words of smart date input, in their fixed order (ids from the
// layer's third block).
// "today"
inline constexpr TResStringRec SkxDateToday{nullptr, 63584};
// "yesterday"
inline constexpr TResStringRec SkxDateYesterday{nullptr, 63585};
// "tomorrow"
inline constexpr TResStringRec SkxDateTomorrow{nullptr, 63586};
// "Sunday"
inline constexpr TResStringRec SkxDateSunday{nullptr, 63587};
// "Monday"
inline constexpr TResStringRec SkxDateMonday{nullptr, 63588};
// "Tuesday"
inline constexpr TResStringRec SkxDateTuesday{nullptr, 63589};
// "Wednesday"
inline constexpr TResStringRec SkxDateWednesday{nullptr, 63590};
// "Thursday"
inline constexpr TResStringRec SkxDateThursday{nullptr, 63591};
// "Friday"
inline constexpr TResStringRec SkxDateFriday{nullptr, 63592};
// "Saturday"
inline constexpr TResStringRec SkxDateSaturday{nullptr, 63593};
// "first"
inline constexpr TResStringRec SkxDateFirst{nullptr, 63594};
// "second"
inline constexpr TResStringRec SkxDateSecond{nullptr, 63595};
// "third"
inline constexpr TResStringRec SkxDateThird{nullptr, 63596};
// "fourth"
inline constexpr TResStringRec SkxDateFourth{nullptr, 63597};
// "fifth"
inline constexpr TResStringRec SkxDateFifth{nullptr, 63598};
// "sixth"
inline constexpr TResStringRec SkxDateSixth{nullptr, 63599};
// "seventh"
inline constexpr TResStringRec SkxDateSeventh{nullptr, 63600};
// "bom"
inline constexpr TResStringRec SkxDateBom{nullptr, 63601};
// "eom"
inline constexpr TResStringRec SkxDateEom{nullptr, 63602};
// "now"
inline constexpr TResStringRec SkxDateNow{nullptr, 63603};
