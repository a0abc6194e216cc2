// The tree view's resource texts, in the string table KlTreeStrings.rc that
// every program using the tree carries, and the tree's exception class. Read
// the texts through LoadResString, so that a registered replacement wins.
#pragma once

#include "ResStrings.h"
#include "SysUtils.h"

KL_EXCEPTION(EKlTreeError, Exception)

// "KlTree item index out of bounds."
inline constexpr TResStringRec SKlTreeItemIndexError{nullptr, 63552};
// "KlTree item not specified"
inline constexpr TResStringRec SKlTreeItemNotSpecified{nullptr, 63553};
// "Can't move Item to one of its subitems."
inline constexpr TResStringRec SKlTreeCantMove{nullptr, 63554};
