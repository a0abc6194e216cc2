// The texts of the two filter dialogs, in the grid's string table
// (kxGrid.rc). Read them through LoadResourceStringText when they are needed,
// so that a registered replacement takes their place.
#pragma once

#include "kxClasses.h"

// "Custom Filter"
inline constexpr TResStringRec SkxFilterDialogCaption{nullptr, 64224};
// "Show rows where:"
inline constexpr TResStringRec SkxFilterDialogRows{nullptr, 64225};
// "OK"
inline constexpr TResStringRec SkxFilterDialogOperationOK{nullptr, 64226};
// "Cancel"
inline constexpr TResStringRec SkxFilterDialogOperationCancel{nullptr, 64227};
// "Use"
inline constexpr TResStringRec SkxFilterDialogUse{nullptr, 64228};
// "to represent any single character"
inline constexpr TResStringRec SkxFilterDialogSingleCharacter{nullptr, 64229};
// "to represent any series of characters"
inline constexpr TResStringRec SkxFilterDialogCharactersSeries{nullptr, 64230};
// "AND"
inline constexpr TResStringRec SkxFilterDialogAnd{nullptr, 64231};
// "OR"
inline constexpr TResStringRec SkxFilterDialogOr{nullptr, 64232};
// "Filter builder"
inline constexpr TResStringRec SkxFilterBuilderCaption{nullptr, 64233};
// "&Save As..."
inline constexpr TResStringRec SkxFilterBuilderSaveAs{nullptr, 64234};
// "&Open..."
inline constexpr TResStringRec SkxFilterBuilderOpen{nullptr, 64235};
// "&Apply"
inline constexpr TResStringRec SkxFilterBuilderApply{nullptr, 64236};
// "Open an existing filter"
inline constexpr TResStringRec SkxFilterBuilderOpenDialogCaption{nullptr, 64237};
// "Save the active filter to file"
inline constexpr TResStringRec SkxFilterBuilderSaveDialogCaption{nullptr, 64238};
// "Filters (*.flt)|*.flt"
inline constexpr TResStringRec SkxFilterBuilderFileFilter{nullptr, 64239};
// "Open|Opens an existing filter"
inline constexpr TResStringRec SkxFilterBuilderOpenHint{nullptr, 64240};
// "Save As|Saves the active filter with a new name"
inline constexpr TResStringRec SkxFilterBuilderSaveAsHint{nullptr, 64241};
