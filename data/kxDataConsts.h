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
