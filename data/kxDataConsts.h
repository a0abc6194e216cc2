// The data layer's resource texts, in the string table kxDataStrings.rc that
// every program using the data layer carries. Read them through
// LoadResourceStringText, so that a registered replacement takes their place.
#pragma once

#include "kxClasses.h"

inline constexpr TResStringRec SkxReadError{nullptr, 63488};          // "Stream read error"
inline constexpr TResStringRec SkxWriteError{nullptr, 63489};         // "Stream write error"
inline constexpr TResStringRec SkxItemAlreadyExists{nullptr, 63490};  // "Item already exists"
inline constexpr TResStringRec SkxRecordIndexError{nullptr, 63491};   // "RecordIndex out of range"
inline constexpr TResStringRec SkxItemIndexError{nullptr, 63492};     // "ItemIndex out of range"
inline constexpr TResStringRec SkxRowIndexError{nullptr, 63493};      // "RowIndex out of range"
inline constexpr TResStringRec SkxDetailFilterControllerNotFound{
    nullptr, 63494};  // "DetailFilterController not found"
inline constexpr TResStringRec SkxNotInGridMode{nullptr,
                                                63495};  // "DataController not in GridMode"
