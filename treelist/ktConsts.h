// The tree list's resource texts, in the string table ktTreeList.rc that every
// program using the tree list carries. Read them with LoadResString, so that a
// registered replacement takes their place.
#pragma once

#include "ResStrings.h"

namespace kt {

// "Invalid input value. Use escape key to abandon changes"
inline constexpr TResStringRec SktEditInvalidInput{nullptr, 63648};

// The captions of the text editors' context menu.
inline constexpr TResStringRec SktEditMenuUndo{nullptr, 63649};       // "&Undo"
inline constexpr TResStringRec SktEditMenuRedo{nullptr, 63650};       // "&Redo"
inline constexpr TResStringRec SktEditMenuCut{nullptr, 63651};        // "Cu&t"
inline constexpr TResStringRec SktEditMenuCopy{nullptr, 63652};       // "&Copy"
inline constexpr TResStringRec SktEditMenuPaste{nullptr, 63653};      // "&Paste"
inline constexpr TResStringRec SktEditMenuDelete{nullptr, 63654};     // "&Delete"
inline constexpr TResStringRec SktEditMenuSelectAll{nullptr, 63655};  // "Select &All"

// "Invalid input value.  Use escape key to abandon changes" (the masked
// editor's, with two spaces)
inline constexpr TResStringRec SktMaskEditInvalidInput{nullptr, 63656};

// The dataset-bound tree list's delete confirmation.
inline constexpr TResStringRec SktConfirmCaption{nullptr, 64032};  // "Confirm"
inline constexpr TResStringRec SktDeleteRecord{nullptr, 64033};    // "Delete record?"
inline constexpr TResStringRec SktDeleteSelectedRecords{nullptr,
                                                        64034};  // "Delete all selected records?"
// A delete, move or copy refused because the record's key is not unique.
inline constexpr TResStringRec SktSharedKeyDelete{nullptr, 64035};
inline constexpr TResStringRec SktSharedKeyMove{nullptr, 64036};
inline constexpr TResStringRec SktSharedKeyCaption{nullptr, 64037};  // "Error"
inline constexpr TResStringRec SktSharedKeyCopy{nullptr, 64038};

}  // namespace kt
