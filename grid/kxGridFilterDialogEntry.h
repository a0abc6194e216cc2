// The two filter dialogs a grid view opens, reached through replaceable entry
// points: the dialogs' unit sets them when it starts, and tests put doubles
// in their place. While an entry point is empty nothing is shown.
#pragma once

#include "Graphics.h"
#include "System.h"
#include "kxFilterControlIntf.h"
#include "kxValueTypes.h"

class TkxCustomEditProperties;
class TkxFilterCriteria;
class TkxLookAndFeel;

// The filter builder over AFilterControl; AOnApply runs when the user applies
// the filter, AOnShowDialog just before the dialog shows.
using TkxShowFilterControlDialogProc = void (*)(IkxFilterControl* AFilterControl,
                                                TkxLookAndFeel* ALookAndFeel, TColor AColor,
                                                TFont* AFont, TNotifyEvent AOnShowDialog,
                                                TNotifyEvent AOnApply);
// The one-item dialog for AItem's conditions in AFilter; true when the user
// confirmed and the filter changed.
using TkxShowItemFilterDialogProc = bool (*)(TkxFilterCriteria* AFilter, TObject* AItem,
                                             TkxCustomEditProperties* AProperties,
                                             TkxLookAndFeel* ALookAndFeel,
                                             TkxValueTypeClass AValueTypeClass,
                                             const AnsiString& ACaption);

TkxShowFilterControlDialogProc GetShowFilterControlDialogProc();
// Answers the entry point it replaces.
TkxShowFilterControlDialogProc SetShowFilterControlDialogProc(TkxShowFilterControlDialogProc AProc);
TkxShowItemFilterDialogProc GetShowItemFilterDialogProc();
TkxShowItemFilterDialogProc SetShowItemFilterDialogProc(TkxShowItemFilterDialogProc AProc);

// True when the one-item dialog cannot show AFilter: its root does not join
// with AND, or an entry (nested lists searched through) uses an operator the
// dialog does not offer or names an item an earlier entry named. A nested
// list passes only as a pair of such conditions on one item joined by AND or
// OR.
bool IsComplexFilter(TkxFilterCriteria* AFilter);
