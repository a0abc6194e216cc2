// The grid's resource texts, in the string table kxGrid.rc that every program
// using the grid carries. Read them through LoadResourceStringText when they
// are needed, so that a registered replacement takes their place.
#pragma once

#include "kxClasses.h"

// "Confirm"
inline constexpr TResStringRec SkxGridConfirmationCaption{nullptr, 63840};
// "Delete record?"
inline constexpr TResStringRec SkxGridDeletingFocusedConfirmationText{nullptr, 63841};
// "Delete all selected records?"
inline constexpr TResStringRec SkxGridDeletingSelectedConfirmationText{nullptr, 63842};
// "Click here to add a new row"
inline constexpr TResStringRec SkxGridNewItemRowInfoText{nullptr, 63843};
// "<Filter is Empty>"
inline constexpr TResStringRec SkxGridFilterIsEmpty{nullptr, 63844};
// "Customization"
inline constexpr TResStringRec SkxGridCustomizationFormCaption{nullptr, 63845};
// "Columns"
inline constexpr TResStringRec SkxGridCustomizationFormColumnsPageCaption{nullptr, 63846};
// "Drag a column header here to group by that column"
inline constexpr TResStringRec SkxGridGroupByBoxCaption{nullptr, 63847};
// "Customize..."
inline constexpr TResStringRec SkxGridFilterCustomizeButtonCaption{nullptr, 63848};
// "Bands"
inline constexpr TResStringRec SkxGridCustomizationFormBandsPageCaption{nullptr, 63849};
// "Grid view does not exist"
inline constexpr TResStringRec SkxGridViewNotExistError{nullptr, 63850};
// "Active grid level does not exist"
inline constexpr TResStringRec SkxGridLevelNotExistError{nullptr, 63851};
// "Can't create the export output file"
inline constexpr TResStringRec SkxGridCantCreateExportOutputFile{nullptr, 63852};
// "The view needs %d rows and %d columns; a workbook sheet holds at most 65536
// rows and 256 columns. Nothing was exported"
inline constexpr TResStringRec SkxGridExportTooLargeForSheet{nullptr, 63853};
// "First record"
inline constexpr TResStringRec SkxNavigatorHintFirst{nullptr, 63936};
// "Prior page"
inline constexpr TResStringRec SkxNavigatorHintPriorPage{nullptr, 63937};
// "Prior record"
inline constexpr TResStringRec SkxNavigatorHintPrior{nullptr, 63938};
// "Next record"
inline constexpr TResStringRec SkxNavigatorHintNext{nullptr, 63939};
// "Next page"
inline constexpr TResStringRec SkxNavigatorHintNextPage{nullptr, 63940};
// "Last record"
inline constexpr TResStringRec SkxNavigatorHintLast{nullptr, 63941};
// "Insert record"
inline constexpr TResStringRec SkxNavigatorHintInsert{nullptr, 63942};
// "Delete record"
inline constexpr TResStringRec SkxNavigatorHintDelete{nullptr, 63943};
// "Edit record"
inline constexpr TResStringRec SkxNavigatorHintEdit{nullptr, 63944};
// "Post edit"
inline constexpr TResStringRec SkxNavigatorHintPost{nullptr, 63945};
// "Cancel edit"
inline constexpr TResStringRec SkxNavigatorHintCancel{nullptr, 63946};
// "Refresh data"
inline constexpr TResStringRec SkxNavigatorHintRefresh{nullptr, 63947};
// "Save Bookmark"
inline constexpr TResStringRec SkxNavigatorHintSaveBookmark{nullptr, 63948};
// "Goto Bookmark"
inline constexpr TResStringRec SkxNavigatorHintGotoBookmark{nullptr, 63949};
// "Filter data"
inline constexpr TResStringRec SkxNavigatorHintFilter{nullptr, 63950};
// "Invalid value"
inline constexpr TResStringRec SkxFilterControlInvalidValue{nullptr, 64000};
// "Can't build filter from source"
inline constexpr TResStringRec SkxFilterControlCantBuildFilter{nullptr, 64001};
// "applies to the following conditions"
inline constexpr TResStringRec SkxFilterControlGroupCaption{nullptr, 64002};
// "<root>"
inline constexpr TResStringRec SkxFilterControlRootCaption{nullptr, 64003};
// "Filter"
inline constexpr TResStringRec SkxFilterControlRootButtonCaption{nullptr, 64004};
// "Add &Condition"
inline constexpr TResStringRec SkxFilterControlAddConditionMenu{nullptr, 64192};
// "Add &Group"
inline constexpr TResStringRec SkxFilterControlAddGroupMenu{nullptr, 64193};
// "&Remove Row"
inline constexpr TResStringRec SkxFilterControlRemoveRowMenu{nullptr, 64194};
// "Clear &All"
inline constexpr TResStringRec SkxFilterControlClearAllMenu{nullptr, 64195};
// "press the button to add a new condition"
inline constexpr TResStringRec SkxFilterControlAddCondition{nullptr, 64196};
// "<empty>"
inline constexpr TResStringRec SkxFilterControlNullString{nullptr, 64197};
// "Incomplete condition: choose a column and an operator"
inline constexpr TResStringRec SkxFilterControlIncompleteCondition{nullptr, 64198};
