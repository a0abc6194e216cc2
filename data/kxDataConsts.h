// The data layer's resource texts. Raise them through LoadResourceStringText,
// so that a translated string table of the program takes their place.
#pragma once

#include "kxClasses.h"

inline constexpr TkxResourceString SkxReadError{63488, "Stream read error"};
inline constexpr TkxResourceString SkxWriteError{63489, "Stream write error"};
inline constexpr TkxResourceString SkxItemAlreadyExists{63490, "Item already exists"};
inline constexpr TkxResourceString SkxRecordIndexError{63491, "RecordIndex out of range"};
inline constexpr TkxResourceString SkxItemIndexError{63492, "ItemIndex out of range"};
inline constexpr TkxResourceString SkxRowIndexError{63493, "RowIndex out of range"};
inline constexpr TkxResourceString SkxDetailFilterControllerNotFound{
    63494, "DetailFilterController not found"};
inline constexpr TkxResourceString SkxNotInGridMode{63495, "DataController not in GridMode"};
