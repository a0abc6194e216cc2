// The filter builder control's behaviour: its parts and texts, the layout
// and painting through the view info, applying and the filter files, the row
// operations, the keyboard and the mouse.
#include <algorithm>

#include "Forms.h"
#include "Menus.h"
#include "kxComboBox.h"
#include "kxDataFilterCriteria.h"
#include "kxEditPopupWindow.h"
#include "kxEditStyles.h"
#include "kxFilterControl.h"
#include "kxFilterControlRows.h"
#include "kxFilterControlViewInfo.h"
#include "kxFinally.h"
#include "kxGridConsts.h"
#include "kxInplaceEdit.h"
#include "kxLookAndFeel.h"
#include "kxTextEdit.h"
#include "kxTextEditProperties.h"
#include "kxVariants.h"

namespace {

// The two operators whose condition can grow its list of values. The focus moves give them an
// add-value element after the last value, and Remove can take a single value from them instead of
// the whole row.
bool IsListOperatorCode(TkxFilterConditionOperator AOperator) {
  return AOperator == copInList || AOperator == copNotInList;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parts and settings

void TkxCustomFilterControl::CreateWnd() {
  TkxControl::CreateWnd();
  // The list box can get its parent only now that the inherited call has made the window. The
  // texts are then loaded again with each new window.
  listBox_->SetParent(this);
  UpdateTexts();
}

void TkxCustomFilterControl::UpdateTexts() {
  // Menu entries are addressed by position, so their order must not change: 0 adds a condition, 1
  // adds a group, 2 is the separator. The caption of entry 3 depends on the focused row and is set
  // by UpdateRowMenu when the menu opens.
  rowMenu_->Items()->Items(0)->SetCaption(
      LoadResourceStringText(&SkxFilterControlAddConditionMenu));
  rowMenu_->Items()->Items(1)->SetCaption(LoadResourceStringText(&SkxFilterControlAddGroupMenu));
  rowMenu_->Items()->Items(2)->SetCaption("-");
  root_->Caption = LoadResourceStringText(&SkxFilterControlRootCaption);
  viewInfo_->AddConditionCaption = LoadResourceStringText(&SkxFilterControlAddCondition);
  // A text given to the control (a stored form's) outlives its window.
  if (!nullStringAssigned_) nullString_ = LoadResourceStringText(&SkxFilterControlNullString);
  LayoutChanged();
}

void TkxCustomFilterControl::SetElementFont(TkxFilterControlFont AIndex, TFont* Value) {
  // Assign copies the settings into the font the control owns, so the caller keeps Value and
  // pointers handed out by ElementFont stay valid.
  fonts_[AIndex]->Assign(Value);
}

void TkxCustomFilterControl::FontChangedHandler(TObject*) { LayoutChanged(); }

void TkxCustomFilterControl::FontChanged() {
  TkxControl::FontChanged();
  const TComponentState state = ComponentState();
  // During this part of loading the element fonts keep what they hold; copying the control font
  // over them would lose their own names and heights.
  if (state.Contains(csLoading) && !state.Contains(csReading) && !state.Contains(csDesigning))
    return;
  // The array starts as null pointers, so a font change that arrives before the element fonts
  // exist has to stop here.
  if (!fonts_[0]) return;
  // Four fonts with three properties each make up to twelve changes. The lock holds back the
  // layouts they ask for, and the guard releases it even when a setter raises. Colour and style
  // are not copied and remain the element's own.
  BeginUpdate();
  TkxFinally endUpdate([this] { EndUpdate(); });
  for (TFont* font : fonts_) {
    font->SetName(Font()->Name());
    font->SetHeight(Font()->Height());
    font->SetCharset(Font()->Charset());
  }
}

void TkxCustomFilterControl::FormatChanged() { LayoutChanged(); }

void TkxCustomFilterControl::SetNullString(const AnsiString& Value) {
  // Set before the comparison on purpose: assigning a text equal to the current default still
  // counts as assigned, so UpdateTexts will not replace it when the resource strings change.
  nullStringAssigned_ = true;
  if (nullString_ == Value) return;
  nullString_ = Value;
  LayoutChanged();
}

void TkxCustomFilterControl::SetShowLevelLines(bool Value) {
  if (showLevelLines_ == Value) return;
  showLevelLines_ = Value;
  // A repaint is enough, because this path changes no rectangle and asks for no new layout.
  if (HandleAllocated()) Invalidate();
}

void TkxCustomFilterControl::SetWantTabs(bool Value) {
  wantTabs_ = Value;
  // The whole set is passed each time, so the keys that are wanted regardless of Value must be
  // listed again. The stored flag is also read by EditorKeyDown, which decides there whether Tab
  // ends a value edit.
  TkxWantedKeys keys{kxwkAll, kxwkArrows, kxwkChars};
  if (Value) keys.Include(kxwkTab);
  SetWantedKeys(keys);
}

bool TkxCustomFilterControl::CanHotTrack() {
  // While a value is being edited the focus is in the editor, not in this control, so the editor's
  // focus counts as the control's own.
  const bool focused = Focused() || (activeEditor_ && activeEditor_->Focused());
  return Enabled() && (hotTrackOnUnfocused_ || focused) && HasItems();
}

TkxConditionViewInfo* TkxCustomFilterControl::FocusedCondition() {
  // Null for a group row and for no row at all, which callers use as their test. It looks at the
  // row and not at the focused kind, so it can still return a condition while the add-condition
  // line has the focus.
  return dynamic_cast<TkxConditionViewInfo*>(focused_.Row);
}

int TkxCustomFilterControl::RowIndex(TkxCustomRowViewInfo* ARow) const {
  // A null row or one that is not listed gives -1. The list is in display order, so index - 1 and
  // index + 1 are the rows shown above and below.
  auto it = std::find(rowList_.begin(), rowList_.end(), ARow);
  return it == rowList_.end() ? -1 : static_cast<int>(it - rowList_.begin());
}

// ---------------------------------------------------------------------------
// Layout and painting

void TkxCustomFilterControl::Recalculate() {
  // Renews the rectangles only; it neither repaints nor brings the scroll positions back into
  // range. DoLayoutChanged does all of that.
  if (viewInfo_ && HandleAllocated()) viewInfo_->Calculate();
}

void TkxCustomFilterControl::DoLayoutChanged() {
  if (IsDestroying() || ComponentState().Contains(csLoading) || !HandleAllocated() || !viewInfo_)
    return;
  viewInfo_->Calculate();
  TRect content;
  GetContentBounds(content);
  const int rowHeight = viewInfo_->RowHeight;
  // Scrolls back while there is room for another row under the add-condition line, so that no
  // blank space stays at the bottom. With a content bottom of 200, a row height of 20 and the line
  // ending at 150, the gaps are 50, 30 and 10: two steps back, then 10 is under 22 and the loop
  // ends. The calculation inside the loop is needed because the test reads the moved rectangle.
  while (topRow_ > 0 && content.Bottom - viewInfo_->AddConditionRect.Bottom >= rowHeight + 2) {
    --topRow_;
    viewInfo_->Calculate();
  }
  if (leftOffset_ > 0) {
    // The unused width to the right of the widest row. With a content right edge of 300, an offset
    // of 50 and a row width of 320 the excess is 30, so the offset drops to 20. Up to 2 pixels are
    // tolerated, which is the margin AddValue leaves.
    const int excess = content.Right + leftOffset_ - viewInfo_->MaxRowWidth;
    if (excess > 2) {
      leftOffset_ = std::max<int>(0, leftOffset_ - excess);
      viewInfo_->Calculate();
    }
  }
  RefreshScrollBars();
  Invalidate();
}

void TkxCustomFilterControl::Paint() {
  if (!viewInfo_) return;
  // A row height of 0 means that nothing has been calculated yet, which can be so when the first
  // paint comes before a layout.
  if (viewInfo_->RowHeight == 0) viewInfo_->Calculate();
  viewInfo_->Paint(Canvas());
}

void TkxCustomFilterControl::ComputeScrollBarParams() {
  if (!viewInfo_ || viewInfo_->RowHeight == 0) return;
  TRect content;
  GetContentBounds(content);
  // Whole rows that fit, at least one even in a very low window, so the page size never becomes 0.
  // A height of 105 with rows of 20 gives 5.
  const int fit = std::max<int>(1, content.Height() / viewInfo_->RowHeight);
  // The vertical bar counts rows and the horizontal one counts pixels, in steps of 8. The upper
  // bound is RowCount and not RowCount - 1, which leaves a position for the add-condition line
  // under the last row.
  SetScrollBarInfo(sbVertical, 0, RowCount(), 1, fit, topRow_, true, true);
  SetScrollBarInfo(sbHorizontal, 0, viewInfo_->MaxRowWidth, 8, std::max<int>(1, content.Width()),
                   leftOffset_, true, true);
}

void TkxCustomFilterControl::ScrollContent(TScrollBarKind AKind, TScrollCode AScrollCode,
                                           int& AScrollPos) {
  if (!viewInfo_ || viewInfo_->RowHeight == 0) return;
  TRect content;
  GetContentBounds(content);
  const int fit = std::max<int>(1, content.Height() / viewInfo_->RowHeight);
  if (AKind == sbVertical) {
    int top = topRow_;
    switch (AScrollCode) {
      case scLineUp:
        --top;
        break;
      case scLineDown:
        ++top;
        break;
      case scPageUp:
        top -= fit;
        break;
      case scPageDown:
        top += fit;
        break;
      case scTrack:
        top = AScrollPos;
        break;
      default:
        break;
    }
    // The extra 1 makes room for the add-condition line. With 10 rows and 4 fitting, the last top
    // row is 7: rows 7, 8 and 9 and then the line. When everything fits, the inner max keeps the
    // upper bound at 0, since clamp needs a lower bound that is not above the upper one.
    top = std::clamp<int>(top, 0, std::max<int>(0, RowCount() - fit + 1));
    if (top != topRow_) {
      topRow_ = top;
      LayoutChanged();
    }
    // Hands the position really taken back to the scroll bar. The field is read and not the local
    // value, because a layout may have moved the top row back further.
    AScrollPos = topRow_;
  } else {
    int left = leftOffset_;
    switch (AScrollCode) {
      case scLineUp:
        left -= 8;
        break;
      case scLineDown:
        left += 8;
        break;
      case scPageUp:
        left -= content.Width();
        break;
      case scPageDown:
        left += content.Width();
        break;
      case scTrack:
        left = AScrollPos;
        break;
      default:
        break;
    }
    // The same bounds in pixels. With rows 500 wide and a content width of 300 the offset can
    // reach 201, and a line step left from 5 gives -3, which becomes 0.
    left = std::clamp<int>(left, 0, std::max<int>(0, viewInfo_->MaxRowWidth - content.Width() + 1));
    if (left != leftOffset_) {
      leftOffset_ = left;
      LayoutChanged();
    }
    AScrollPos = leftOffset_;
  }
}

// ---------------------------------------------------------------------------
// Applying, texts and files

void TkxCustomFilterControl::CheckRowsComplete() {
  // Callers end a value edit first, so that a value just typed is judged with its row. When a row
  // is incomplete the focus moves to it before the exception leaves, and the user sees the place
  // the message is about.
  TkxCustomRowViewInfo* invalid = FirstInvalidRow();
  if (!invalid) return;
  // Show the user what is missing: the item first, else the operator.
  focused_.Row = invalid;
  auto* condition = dynamic_cast<TkxConditionViewInfo*>(invalid);
  focused_.Kind = condition && !condition->ItemText.empty() ? fhkOperator : fhkItem;
  focused_.ValueIndex = -1;
  // MakeFocusedVisible decides how far to scroll from the row's present rectangle, so the
  // rectangles must be up to date before it is called.
  Recalculate();
  MakeFocusedVisible();
  throw EkxFilterControlError(LoadResourceStringText(&SkxFilterControlIncompleteCondition));
}

void TkxCustomFilterControl::ApplyFilter() {
  IkxFilterControl* link = GetFilterLink();
  if (!link || !link->GetCriteria()) return;
  // The order matters: the open editor's value must be in its cell before the rows are checked,
  // and the rows must be complete before the criteria is built, because BuildCriteria quietly
  // keeps the old criteria when a row is invalid. Either of the first two steps may raise, and
  // then the link is untouched.
  EndValueEdit(true);
  CheckRowsComplete();
  BuildCriteria();
  TkxFilterCriteria* linkCriteria = link->GetCriteria();
  // A link may hand out this control's own criteria. Copying it onto itself is then skipped in
  // both directions.
  const bool differs = linkCriteria != criteria_;
  // The handler may free this control, or what it filters (the link lets go
  // of it then): neither is touched after.
  TLiveToken self(this);
  auto takeLinkCriteria = [&] {
    // The link is asked for again, since the handler may have replaced or dropped it. The criteria
    // is copied back only if the link still has the same one; the rows are rebuilt in either case,
    // so that they show what criteria_ now holds.
    IkxFilterControl* still = GetFilterLink();
    if (differs && still && still->GetCriteria() == linkCriteria) criteria_->Assign(linkCriteria);
    BuildRows();
  };
  try {
    if (differs) linkCriteria->AssignCriteria(criteria_);
    if (OnApplyFilter) OnApplyFilter(this);
  } catch (...) {
    // A failed assignment or handler may have changed the link's criteria part of the way. The
    // rows are brought in line with it before the exception goes on, provided the control still
    // exists.
    if (self) takeLinkCriteria();
    throw;
  }
  if (self) takeLinkCriteria();
}

void TkxCustomFilterControl::GetFilterCaption(AnsiString& AText) {
  // With an incomplete row the criteria stays as it last was, so the text then describes the last
  // complete filter and not the rows on screen. GetFilterText behaves the same way.
  BuildCriteria();
  AText = criteria_->Root()->Count() == 0 ? AnsiString() : criteria_->GetFilterCaption();
}

void TkxCustomFilterControl::GetFilterText(AnsiString& AText) {
  BuildCriteria();
  AText = criteria_->Root()->Count() == 0 ? AnsiString() : criteria_->GetFilterText();
}

void TkxCustomFilterControl::CheckItemsKnown(TkxFilterCriteriaItemList* AList) {
  // Walks the criteria tree, going down into each nested list, and compares item objects by
  // identity with those the link reports.
  IkxFilterControl* link = GetFilterLink();
  for (int i = 0; i < AList->Count(); ++i) {
    TkxCustomFilterCriteriaItem* entry = AList->Items(i);
    if (entry->IsItemList()) {
      CheckItemsKnown(static_cast<TkxFilterCriteriaItemList*>(entry));
      continue;
    }
    TObject* item = static_cast<TkxFilterCriteriaItem*>(entry)->GetItemLink();
    bool found = false;
    // A null item or a missing link ends the loop at once with found still false, so both are
    // treated as an unknown item.
    for (int k = 0; item && link && k < link->GetCount() && !found; ++k)
      found = link->GetItemLink(k) == item;
    if (!found)
      throw EkxFilterControlError(LoadResourceStringText(&SkxFilterControlCantBuildFilter));
  }
}

namespace {

// More values than a user picks in a list: a stream holding more is damaged
// (every value is a cell of the control; ten thousand take seconds to lay out).
constexpr int kMaxInListValues = 1000;
// Likewise more conditions and groups than a user builds by hand: each is a
// row of the control, and twenty thousand take seconds to lay out.
constexpr int kMaxStreamRows = 1000;
// And the two together: rows and the values of their lists are the cells
// laid out, so that a file within both bounds above is still laid out in
// well under a second (a hundred full lists took half a minute). The reader
// counts them as it goes, so a larger file is refused at once, unread.
constexpr int kMaxStreamCells = 2000;

// Complements the limits given to the stream reader, which count entries and cells, by checking
// the length of each single value list after reading.
void CheckInListsBounded(TkxFilterCriteriaItemList* AList) {
  for (int i = 0; i < AList->Count(); ++i) {
    TkxCustomFilterCriteriaItem* entry = AList->Items(i);
    if (entry->IsItemList()) {
      CheckInListsBounded(static_cast<TkxFilterCriteriaItemList*>(entry));
      continue;
    }
    const Variant& value = static_cast<TkxFilterCriteriaItem*>(entry)->Value().Deref();
    // A single value is no list and passes, as does an array of more than one dimension.
    if (!value.IsArray() || VarArrayDimCount(value) != 1) continue;
    // Both bounds are inclusive, hence the 1: bounds of 0 and 999 are 1000 values and pass, 0 and
    // 1000 are 1001 and raise.
    if (VarArrayHighBound(value, 1) - VarArrayLowBound(value, 1) + 1 > kMaxInListValues)
      RaiseStreamReadError();
  }
}

}  // namespace

void TkxCustomFilterControl::LoadFromFile(const AnsiString& AFileName) {
  // Others may read the file meanwhile but not write to it, so its content cannot change halfway
  // through the load. The stream closes on leaving, also when the load raises.
  TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TkxCustomFilterControl::LoadFromStream(TStream* AStream) {
  if (!HasItems())
    throw EkxFilterControlError(LoadResourceStringText(&SkxFilterControlCantBuildFilter));
  // Read and build aside first: a damaged stream or a condition on a
  // missing item leaves the rows and the criteria as they were.
  TkxFilterControlCriteria* scratch = GetRowsCriteriaClass()->Create(this);
  try {
    // Both limits must be set before ReadData, because the reader checks them while it reads.
    scratch->SetMaxStreamEntries(kMaxStreamRows);
    scratch->SetMaxStreamCells(kMaxStreamCells);
    scratch->ReadData(AStream);
    CheckInListsBounded(scratch->Root());
    CheckItemsKnown(scratch->Root());
  } catch (...) {
    scratch->Free();
    throw;
  }
  // Rows from the new criteria; any failure puts the old ones back.
  TkxFilterControlCriteria* backup = GetRowsCriteriaClass()->Create(this);
  // Holds back the layouts until the rows match the new criteria, or the old one again. Each way
  // out of here below has to reach one EndUpdate.
  BeginUpdate();
  try {
    // The backup is taken before criteria_ is overwritten. Should this copy fail, the handler
    // still runs the same restore and cleanup.
    backup->AssignCriteria(criteria_);
    criteria_->AssignCriteria(scratch);
    BuildRows();
  } catch (...) {
    // A second failure while restoring is swallowed, so that the cleanup below still runs and the
    // caller gets the exception that started it.
    try {
      criteria_->AssignCriteria(backup);
      BuildRows();
    } catch (...) {
    }
    backup->Free();
    scratch->Free();
    EndUpdate();
    throw;
  }
  backup->Free();
  scratch->Free();
  EndUpdate();
}

void TkxCustomFilterControl::SaveToFile(const AnsiString& AFileName) {
  EndValueEdit(true);
  CheckRowsComplete();
  // The user's file is replaced only by a whole new one: the filter goes to a
  // file beside it, which then takes its place in one step.
  TMemoryStream data;
  // The filter is written to memory first, so an error while building or writing it comes up
  // before any file has been created.
  SaveToStream(&data);
  // A read-only file is the user's to keep: the swap below would replace it
  // where the platform lets a rename do so.
  const DWORD attributes = GetFileAttributesA(AFileName.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the read-only bit among them. Without the first test
  // a file that does not exist yet would look read-only and could never be saved.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    throw EFCreateError(SFCreateError,
                        {ExpandFileName(AFileName), SysErrorMessage(ERROR_ACCESS_DENIED)});
  // The temporary file is in the same folder and so normally on the same volume, which the move
  // needs: without the copy flag it cannot cross volumes.
  const AnsiString temporary = AFileName + ".saving";
  try {
    {
      // The inner block closes the stream before the move, as the file cannot be renamed while
      // this handle holds it.
      TFileStream stream(temporary, fmCreate);
      stream.WriteBuffer(data.Memory(), static_cast<int>(data.Size()));
    }
    if (!MoveFileExA(temporary.c_str(), AFileName.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      RaiseLastOSError();
  } catch (...) {
    // Leaves no partial file behind. RaiseLastOSError has already taken the error code by now, so
    // this call cannot change what is reported.
    DeleteFileA(temporary.c_str());
    throw;
  }
}

void TkxCustomFilterControl::SaveToStream(TStream* AStream) {
  EndValueEdit(true);
  CheckRowsComplete();
  // Certain to take the rows over here, because CheckRowsComplete has just found no invalid one.
  BuildCriteria();
  criteria_->WriteData(AStream);
}

void TkxCustomFilterControl::FillItemsList(TStrings* AStrings) {
  if (!HasItems()) return;
  IkxFilterControl* link = GetFilterLink();
  AStrings->BeginUpdate();
  AStrings->Clear();
  for (int i = 0; i < link->GetCount(); ++i) {
    TkxCustomEditProperties* properties = link->GetProperties(i);
    // An item without properties stays in the list; only properties that lack the filtering flag
    // exclude one.
    if (properties && !(properties->GetSupportedOperations() & esoFiltering)) continue;
    AnsiString caption;
    link->GetCaption(i, caption);
    // Skipped items make the list index differ from the link's position, so the position travels
    // in the object slot. If item 1 is skipped, list entry 1 carries 2, and ListCloseUp reads that
    // 2 back.
    AStrings->AddObject(caption, reinterpret_cast<TObject*>(static_cast<intptr_t>(i)));
  }
  AStrings->EndUpdate();
}

void TkxCustomFilterControl::FillOperatorsList(TStrings* AStrings) {
  TkxConditionViewInfo* condition = FocusedCondition();
  if (!HasItems() || !condition) return;
  AStrings->Clear();
  // A local copy is narrowed, so the condition keeps its full set of operators.
  TkxFilterConditionOperators operators = condition->SupportedOperators;
  ValidateOperators(operators);
  // Entries appear in the order of the operator codes. The loop depends on copEqual and
  // copNextYear being the ends of the range, so an operator numbered outside it would not be
  // offered.
  for (int code = copEqual; code <= copNextYear; ++code)
    if (operators.Contains(static_cast<TkxFilterConditionOperator>(code)))
      AStrings->AddObject(GetConditionOperatorText(code),
                          reinterpret_cast<TObject*>(static_cast<intptr_t>(code)));
}

// ---------------------------------------------------------------------------
// Row operations

void TkxCustomFilterControl::AddCondition(TkxCustomRowViewInfo* ARow) {
  if (!HasItems()) return;
  // Without a row the condition joins the group of the last row shown. LastRow needs a list that
  // is not empty.
  if (!ARow) ARow = LastRow();
  TkxGroupViewInfo* group = ARow->Group();
  auto* condition = Create<TkxConditionViewInfo>(this, nullptr, group);
  focused_.Row = condition;
  RebuildRowList();
  // The kind is set to the add-condition line for a moment so that MakeFocusedVisible scrolls down
  // to that line. The focus then goes to the new row's item.
  focused_.Kind = fhkAddCondition;
  Recalculate();
  RefreshScrollBars();
  MakeFocusedVisible();
  focused_.Kind = fhkItem;
  focused_.ValueIndex = -1;
  // The kind changed after the last calculation, so the focus rectangle would otherwise still
  // surround the add-condition line.
  if (viewInfo_) viewInfo_->CalculateFocusRect();
  if (HandleAllocated()) Invalidate();
}

void TkxCustomFilterControl::AddGroup() {
  if (!HasItems()) return;
  // The new group goes into the focused row's group, or into the root when no row has the focus. A
  // first condition follows at once and takes the focus.
  TkxGroupViewInfo* parent = focused_.Row ? focused_.Row->Group() : root_;
  auto* group = Create<TkxGroupViewInfo>(this, nullptr, parent);
  RebuildRowList();
  AddCondition(group);
}

void TkxCustomFilterControl::AddValue() {
  TkxConditionViewInfo* condition = FocusedCondition();
  if (!HasItems() || !condition) return;
  condition->Values->AddValue();
  focused_.Kind = fhkValue;
  focused_.ValueIndex = condition->Values->Count() - 1;
  // MaxRowWidth must include the new cell before the offset below is worked out.
  Recalculate();
  if (viewInfo_ && HandleAllocated()) {
    TRect content;
    GetContentBounds(content);
    // Scrolls to the right end of the widest row. With a row width of 500 and a content right edge
    // of 300 the offset is 202; DoLayoutChanged then finds an excess of 2, which it tolerates, so
    // the position stays.
    leftOffset_ = std::max<int>(0, viewInfo_->MaxRowWidth - content.Right + 2);
  }
  LayoutChanged();
}

void TkxCustomFilterControl::Remove() {
  // The last value of a list, or a value of any other operator, cannot go alone, so in those cases
  // the whole row is removed.
  TkxConditionViewInfo* condition = FocusedCondition();
  if (condition && focused_.Kind == fhkValue && IsListOperatorCode(condition->Operator) &&
      condition->Values->Count() > 1)
    RemoveValue();
  else
    RemoveRow();
}

void TkxCustomFilterControl::RemoveValue() {
  TkxConditionViewInfo* condition = FocusedCondition();
  if (!HasItems() || !condition) return;
  condition->Values->RemoveValue(focused_.ValueIndex);
  // The focus goes to the value before the removed one: removing index 2 of three leaves index 1.
  // At index 0 it stays and lands on the value that moved up.
  if (focused_.ValueIndex > 0) --focused_.ValueIndex;
  Recalculate();
  RefreshScrollBars();
  MakeFocusedVisible();
}

void TkxCustomFilterControl::RemoveRow() {
  if (!HasItems() || !focused_.Row || focused_.Row == root_) return;
  TkxCustomRowViewInfo* row = focused_.Row;
  // Removing a group's only row removes the group.
  while (row->Parent != root_ && row->Parent->RowCount() == 1) row = row->Parent;
  // The index must be taken before the row is freed and while the list still holds it. The row
  // above comes earlier in display order, so it is not inside the group being removed and can
  // safely take the focus.
  const int index = RowIndex(row);
  focused_.Row = index > 0 ? rowList_[index - 1] : root_;
  // From here until RebuildRowList the list holds a pointer to a freed row, so nothing in between
  // may walk it.
  row->Free();
  focused_.Kind = focused_.Row->IsGroup() ? fhkBoolOperator : fhkItem;
  focused_.ValueIndex = -1;
  // The hot element may point to the freed row or to one inside it.
  hot_.Row = nullptr;
  RebuildRowList();
  Recalculate();
  RefreshScrollBars();
  MakeFocusedVisible();
}

// ---------------------------------------------------------------------------
// Focus moves

void TkxCustomFilterControl::SetFocusedElement(TkxFilterControlHitKind AKind, int AValueIndex) {
  focused_.Kind = AKind;
  TkxConditionViewInfo* condition = FocusedCondition();
  // An index outside the values, -1 included, leaves ValueIndex as it was and does not clear it.
  // FocusRow and FocusLastElement therefore set it to -1 themselves when they change the row. The
  // row must be set first, as the range is that of the focused condition.
  if (condition && AValueIndex >= 0 && AValueIndex < condition->Values->Count())
    focused_.ValueIndex = AValueIndex;
  Recalculate();
  MakeFocusedVisible();
}

void TkxCustomFilterControl::FocusRow(TkxCustomRowViewInfo* ARow) {
  focused_.Row = ARow;
  focused_.ValueIndex = -1;
  SetFocusedElement(ARow->IsGroup() ? fhkBoolOperator : fhkItem, -1);
}

void TkxCustomFilterControl::FocusLastElement(TkxCustomRowViewInfo* ARow) {
  focused_.Row = ARow;
  focused_.ValueIndex = -1;
  auto* condition = dynamic_cast<TkxConditionViewInfo*>(ARow);
  if (!condition) {
    SetFocusedElement(fhkBoolOperator, -1);
  } else if (condition->HasValues()) {
    // The add-value element keeps the index of the last value, so that a move left from it lands
    // on that value.
    if (IsListOperatorCode(condition->Operator))
      SetFocusedElement(fhkAddValue, condition->Values->Count() - 1);
    else
      SetFocusedElement(fhkValue, condition->Values->Count() - 1);
  } else {
    SetFocusedElement(fhkOperator, -1);
  }
}

// Goes through a row as button, item, operator, values, add-value; a group has a button and its
// boolean operator. At the end of a row Tab continues with the next row, while the arrow key
// stays.
void TkxCustomFilterControl::MoveFocusRight(bool ATab) {
  TkxConditionViewInfo* condition = FocusedCondition();
  switch (focused_.Kind) {
    case fhkRowButton:
      SetFocusedElement(condition ? fhkItem : fhkBoolOperator, -1);
      break;
    case fhkBoolOperator:
      if (ATab) MoveFocusDown(true);
      break;
    case fhkItem:
      SetFocusedElement(fhkOperator, -1);
      break;
    case fhkOperator:
      if (condition && condition->HasValues())
        SetFocusedElement(fhkValue, 0);
      else if (ATab)
        MoveFocusDown(true);
      break;
    case fhkValue:
      if (condition && focused_.ValueIndex < condition->Values->Count() - 1)
        SetFocusedElement(fhkValue, focused_.ValueIndex + 1);
      else if (condition && IsListOperatorCode(condition->Operator))
        SetFocusedElement(fhkAddValue, focused_.ValueIndex);
      else if (ATab)
        MoveFocusDown(true);
      break;
    case fhkAddCondition:
      // From the add-condition line the right arrow goes back to the last row. Tab has nowhere
      // further to go inside the control and stays.
      if (!ATab) FocusRow(LastRow());
      break;
    case fhkAddValue:
      if (ATab) MoveFocusDown(true);
      break;
    default:
      break;
  }
}

// The reverse path. At a row's button only Tab continues, to the last element of the row above;
// the arrow stops there.
void TkxCustomFilterControl::MoveFocusLeft(bool ATab) {
  switch (focused_.Kind) {
    case fhkRowButton:
      if (ATab) MoveFocusUp(true);
      break;
    case fhkBoolOperator:
    case fhkItem:
      SetFocusedElement(fhkRowButton, -1);
      break;
    case fhkOperator:
      SetFocusedElement(fhkItem, -1);
      break;
    case fhkValue:
      if (focused_.ValueIndex > 0)
        SetFocusedElement(fhkValue, focused_.ValueIndex - 1);
      else
        SetFocusedElement(fhkOperator, -1);
      break;
    case fhkAddCondition:
      MoveFocusUp(ATab);
      break;
    case fhkAddValue:
      SetFocusedElement(fhkValue, focused_.ValueIndex);
      break;
    default:
      break;
  }
}

void TkxCustomFilterControl::MoveFocusDown(bool ATab) {
  const int index = RowIndex(focused_.Row);
  if (focused_.Kind == fhkAddCondition) return;
  // With no listed row in focus, or from the last row, the move ends at the add-condition line.
  // focused_.Row is not changed by that.
  if (index < 0 || index == RowCount() - 1) {
    SetFocusedElement(fhkAddCondition, -1);
    return;
  }
  TkxCustomRowViewInfo* next = rowList_[index + 1];
  // Tab enters a row at its button, so that it passes each element; the arrow goes straight to the
  // item or the boolean operator.
  if (ATab) {
    focused_.Row = next;
    focused_.ValueIndex = -1;
    SetFocusedElement(fhkRowButton, -1);
  } else {
    FocusRow(next);
  }
}

void TkxCustomFilterControl::MoveFocusUp(bool ATab) {
  TkxCustomRowViewInfo* target;
  if (focused_.Kind == fhkAddCondition) {
    // The add-condition line comes after all rows, and focused_.Row may still name another one, so
    // the move starts from the last row.
    target = LastRow();
  } else {
    if (focused_.Row == root_) return;
    const int index = RowIndex(focused_.Row);
    if (index <= 0) return;
    target = rowList_[index - 1];
  }
  if (ATab)
    FocusLastElement(target);
  else
    FocusRow(target);
}

void TkxCustomFilterControl::MakeFocusedVisible() {
  if (!viewInfo_ || !HandleAllocated()) return;
  const int index = RowIndex(focused_.Row);
  TRect content;
  GetContentBounds(content);
  // A row scrolled off the top becomes the top row. Otherwise the view moves down until the
  // focused row, or the add-condition line, ends inside the content.
  if (index >= 0 && index < topRow_) {
    topRow_ = index;
  } else {
    const TRect& rowRect = focused_.Kind == fhkAddCondition || !focused_.Row
                               ? viewInfo_->AddConditionRect
                               : focused_.Row->RowRect;
    int bottom = rowRect.Bottom;
    // Counts the steps without a new layout, as each one raises the row by RowHeight. With a
    // content bottom of 100, a row height of 20 and a row ending at 135, the bottom goes to 115
    // and 95, so the top row advances by 2.
    while (bottom > content.Bottom && topRow_ < RowCount()) {
      ++topRow_;
      bottom -= viewInfo_->RowHeight;
    }
  }
  // The element rectangles read below must belong to the new top row.
  viewInfo_->Calculate();
  TRect r;
  TkxConditionViewInfo* condition = FocusedCondition();
  switch (focused_.Kind) {
    case fhkRowButton:
      r = focused_.Row->ButtonRect;
      if (focused_.Row == root_) r.Left -= 4;
      break;
    case fhkBoolOperator:
      if (focused_.Row->IsGroup())
        r = static_cast<TkxGroupViewInfo*>(focused_.Row)->BoolOperatorRect;
      break;
    case fhkItem:
      if (condition) r = condition->ItemRect;
      break;
    case fhkOperator:
      if (condition) r = condition->OperatorRect;
      break;
    case fhkValue:
      if (condition && focused_.ValueIndex >= 0 && focused_.ValueIndex < condition->Values->Count())
        r = condition->Values->Values(focused_.ValueIndex)->ValueRect;
      break;
    case fhkAddCondition:
      r = viewInfo_->AddConditionRect;
      break;
    case fhkAddValue:
      if (condition) r = condition->Values->AddButtonRect;
      break;
    default:
      break;
  }
  if (!IsRectEmpty(r)) {
    const int before = r.Left;
    // An element from 280 to 340 in a content that ends at 300 moves left by 42, which adds 42 to
    // the offset and puts its right edge at 298. The left edge is tested second and so wins when
    // the element is wider than the view.
    if (r.Right >= content.Right) OffsetRect(r, -(r.Right - content.Right + 2), 0);
    if (r.Left < content.Left) OffsetRect(r, content.Left - r.Left, 0);
    leftOffset_ = std::max<int>(0, leftOffset_ + before - r.Left);
  }
  viewInfo_->Calculate();
  RefreshScrollBars();
  Invalidate();
}

// ---------------------------------------------------------------------------
// Keyboard and mouse

void TkxCustomFilterControl::DoFocusedAction(bool AByMouse) {
  (void)AByMouse;
  switch (focused_.Kind) {
    case fhkRowButton:
      ShowRowMenu();
      break;
    case fhkAddCondition:
      AddCondition(nullptr);
      break;
    case fhkAddValue:
      AddValue();
      break;
    case fhkBoolOperator:
      SelectBoolOperator();
      break;
    case fhkItem:
      SelectItem();
      break;
    case fhkOperator:
      SelectOperator();
      break;
    case fhkValue:
      // Kind 2 passes the press stored in the focused hit on to the editor; from the keyboard the
      // editor just opens.
      EditValue(AByMouse ? 2 : 0, 0);
      break;
    default:
      break;
  }
}

void TkxCustomFilterControl::KeyDown(WORD& Key, TShiftState Shift) {
  TkxControl::KeyDown(Key, Shift);
  // A key of 0 has been used up by the inherited handling.
  if (!HasItems() || Key == 0) return;
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool shift = Shift.Contains(ssShift);
  const bool alt = Shift.Contains(ssAlt);
  switch (Key) {
    case VK_TAB:
      // Ctrl+Tab leaves the control, backwards with Shift, since plain Tab moves between the
      // elements here.
      if (ctrl) {
        if (TWinControl* parent = Parent()) {
          if (TCustomForm* form = GetParentForm(this)) form->SelectNext(this, !shift, true);
          (void)parent;
        }
      } else if (!shift && !alt) {
        MoveFocusRight(true);
      } else if (shift && !alt) {
        MoveFocusLeft(true);
      }
      Key = 0;
      break;
    case VK_LEFT:
      MoveFocusLeft(false);
      break;
    case VK_RIGHT:
      MoveFocusRight(false);
      break;
    case VK_UP:
      MoveFocusUp(false);
      break;
    case VK_DOWN:
      MoveFocusDown(false);
      break;
    case VK_INSERT:
      if (!ctrl && !shift && !alt) AddCondition(focused_.Row);
      break;
    case VK_DELETE:
      if (ctrl) Remove();
      break;
    default:
      break;
  }
}

void TkxCustomFilterControl::KeyPress(char& Key) {
  TkxControl::KeyPress(Key);
  if (!HasItems()) return;
  if (Key == '\r' || Key == ' ')
    DoFocusedAction(false);
  else if (Key != 27 && focused_.Kind == fhkValue)
    EditValue(1, Key);
}

void TkxCustomFilterControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TkxControl::MouseDown(Button, Shift, X, Y);
  if (!HasItems() || !viewInfo_) return;
  viewInfo_->GetHitInfo(Shift, TPoint(X, Y), hot_);
  if (hot_.Kind == fhkNone || listState_ != flsNone || Button != mbLeft) return;
  // The whole hit is copied, with the shift state and the coordinates, because EditValue later
  // replays this press in the editor.
  focused_ = hot_;
  MakeFocusedVisible();
  DoFocusedAction(true);
}

void TkxCustomFilterControl::MouseMove(TShiftState Shift, int X, int Y) {
  TkxControl::MouseMove(Shift, X, Y);
  if (!viewInfo_ || !HasItems()) return;
  StartMouseTracking(this, ClientRect(), this);
  const TkxFilterControlHitInfo old = hot_;
  viewInfo_->GetHitInfo(Shift, TPoint(X, Y), hot_);
  SetCursor(CanHotTrack() && hot_.Kind != fhkNone ? crHandPoint : crDefault);
  // These kinds need no row repaint when the pointer moves from one to another. Buttons, value
  // cells and the add-condition line go on to the tests below.
  auto isText = [](TkxFilterControlHitKind AKind) {
    return AKind == fhkNone || AKind == fhkBoolOperator || AKind == fhkItem || AKind == fhkOperator;
  };
  if (isText(old.Kind) && isText(hot_.Kind)) return;
  if (old.Row == hot_.Row && old.Kind == hot_.Kind && old.ValueIndex == hot_.ValueIndex) return;
  // The element left and the one entered are both repainted. The add-condition line belongs to no
  // row and is invalidated by its own rectangle.
  if (!isText(old.Kind) && old.Kind != fhkAddCondition) viewInfo_->InvalidateRow(old.Row);
  if (!isText(hot_.Kind) && hot_.Kind != fhkAddCondition) viewInfo_->InvalidateRow(hot_.Row);
  if (viewInfo_->CalculateAddConditionState() && HandleAllocated())
    InvalidateRect(viewInfo_->AddConditionRect, true);
}

void TkxCustomFilterControl::MouseLeave(TControl* AControl) {
  TkxControl::MouseLeave(AControl);
  MouseLeave();
}

void TkxCustomFilterControl::MouseLeave() {
  StopMouseTracking(this);
  hot_.Kind = fhkNone;
  LayoutChanged();
}

void TkxCustomFilterControl::FocusChanged() {
  TkxControl::FocusChanged();
  if (viewInfo_ && HandleAllocated()) {
    POINT p;
    // Hot tracking can depend on the focus, so the element under the pointer is found anew even
    // though the mouse has not moved.
    GetCursorPos(&p);
    ::ScreenToClient(Handle(), &p);
    viewInfo_->GetHitInfo(TShiftState(), TPoint(p.x, p.y), hot_);
  }
  LayoutChanged();
}

// ---------------------------------------------------------------------------
// TkxFilterControl

void TkxFilterControl::Notification(TComponent* AComponent, TOperation Operation) {
  TkxCustomFilterControl::Notification(AComponent, Operation);
  // Drops the pointer while the component is being freed, before anything can ask it for the link
  // again.
  if (Operation == opRemove && AComponent == LinkComponent()) SetLinkComponent(nullptr);
}

// ---------------------------------------------------------------------------
// The lists

void TkxCustomFilterControl::FocusSelf() {
  if (CanFocusNow()) SetFocus();
}

void TkxCustomFilterControl::ListExit(TObject*) {
  // The focus left the list without a choice, so the focused element keeps its value.
  listBox_->SetVisible(false);
  listState_ = flsNone;
}

void TkxCustomFilterControl::ListKeyDown(TObject*, WORD& Key, TShiftState) {
  // Space takes the highlighted entry as Enter does. ListKeyPress swallows the character that
  // follows, so that it is not typed into the box.
  if (Key == VK_SPACE) Key = VK_RETURN;
}

void TkxCustomFilterControl::ListKeyPress(TObject*, char& Key) {
  if (Key == ' ') Key = 0;
}

void TkxCustomFilterControl::ListPopup(TObject*) {
  // The list shows its entries plainly, not underlined.
  if (TkxCustomEditPopupWindow* popup = listBox_->PopupWindow())
    popup->Font()->SetStyle(TFontStyles{});
}

void TkxCustomFilterControl::ListCloseUpHandler(TObject*) { ListCloseUp(); }

void TkxCustomFilterControl::ShowList(const TRect& ARect, const AnsiString& AText, TFont* AFont,
                                      TkxFilterControlListState AState) {
  listBox_->Style()->SetFont(AFont);
  auto* properties = static_cast<TkxComboBoxProperties*>(listBox_->Properties());
  // The entries must stay in the order in which they were filled in.
  properties->SetLookupItemsSorted(false);
  // All three lists share one box, and ListCloseUp tells from this state what the choice means.
  listState_ = AState;
  listBox_->SetBoundsRect(ARect);
  listBox_->SetVisible(true);
  // As many rows as there are entries, up to 12: 5 entries show 5 rows, 30 show 12 and scroll.
  properties->SetDropDownRows(std::min(12, properties->LookupItems()->Count()));
  listBox_->SetEditValue(Variant(AText));
  if (listBox_->Showing() && listBox_->CanFocusNow()) {
    listBox_->SetFocus();
    listBox_->SetDroppedDown(true);
  }
}

void TkxCustomFilterControl::SelectItem() {
  TkxConditionViewInfo* condition = FocusedCondition();
  if (!HasItems() || !condition) return;
  auto* properties = static_cast<TkxComboBoxProperties*>(listBox_->Properties());
  FillItemsList(properties->LookupItems());
  ShowList(condition->ItemRect, condition->ItemText, fonts_[fcfItem], flsItems);
}

void TkxCustomFilterControl::SelectOperator() {
  TkxConditionViewInfo* condition = FocusedCondition();
  if (!HasItems() || !condition) return;
  auto* properties = static_cast<TkxComboBoxProperties*>(listBox_->Properties());
  FillOperatorsList(properties->LookupItems());
  ShowList(condition->OperatorRect, condition->OperatorText, fonts_[fcfCondition], flsOperators);
}

void TkxCustomFilterControl::SelectBoolOperator() {
  auto* group = dynamic_cast<TkxGroupViewInfo*>(focused_.Row);
  if (!HasItems() || !group) return;
  TStrings* items = static_cast<TkxComboBoxProperties*>(listBox_->Properties())->LookupItems();
  items->BeginUpdate();
  items->Clear();
  for (int i = 0; i < 4; ++i)
    items->AddObject(GetFilterBoolOperatorText(i),
                     reinterpret_cast<TObject*>(static_cast<intptr_t>(i)));
  items->EndUpdate();
  ShowList(group->BoolOperatorRect, group->BoolOperatorText, fonts_[fcfBoolOperator],
           flsBoolOperators);
}

void TkxCustomFilterControl::ListCloseUp() {
  TStrings* items = static_cast<TkxComboBoxProperties*>(listBox_->Properties())->LookupItems();
  const int index = listBox_->ItemIndex();
  // The object slot holds the link position, the boolean operator or the operator code, depending
  // on the list. Without a selected entry the result is -1, and the steps below change nothing but
  // still close the list.
  const int chosen = index >= 0 && index < items->Count()
                         ? static_cast<int>(reinterpret_cast<intptr_t>(items->Objects(index)))
                         : -1;
  TkxConditionViewInfo* condition = FocusedCondition();
  if (chosen >= 0) {
    if (listState_ == flsItems && condition) {
      condition->SetItemIndex(chosen);
      focused_.Kind = fhkOperator;
      // A string item starts with like when that operator is supported; the user can change it in
      // the next element, which now has the focus.
      if (condition->SupportedOperators.Contains(copLike) && condition->ValueType &&
          condition->ValueType->HoldsString())
        condition->SetOperator(copLike, true);
    } else if (listState_ == flsBoolOperators && focused_.Row->IsGroup()) {
      static_cast<TkxGroupViewInfo*>(focused_.Row)->BoolOperator = chosen;
    } else if (listState_ == flsOperators && condition) {
      condition->SetOperator(static_cast<TkxFilterConditionOperator>(chosen), true);
      // The focus follows the order of filling in a condition: item, operator, then the first
      // value if the operator takes one.
      if (condition->HasValues()) {
        focused_.Kind = fhkValue;
        focused_.ValueIndex = 0;
      }
    }
  }
  listBox_->SetVisible(false);
  listState_ = flsNone;
  // A new item or operator text changes the widths in the row, so the rectangles are renewed
  // before scrolling to the element now in focus.
  Recalculate();
  MakeFocusedVisible();
  FocusSelf();
}

// ---------------------------------------------------------------------------
// Value editing

void TkxCustomFilterControl::EditValue(int AKind, char AKey) {
  TkxConditionViewInfo* condition = FocusedCondition();
  if (!HasItems() || !condition || focused_.Kind != fhkValue) return;
  // Scrolling has to come first, because StartValueEdit copies the cell's rectangle to the editor,
  // which would be left in the wrong place by a later scroll.
  MakeFocusedVisible();
  StartValueEdit();
  if (!activeEditor_) return;
  activeEditor_->SendToBack();
  if (AKind == 1)
    activeEditor_->ActivateByKey(AKey, condition->EditData);
  else if (AKind == 2)
    activeEditor_->ActivateByMouse(focused_.Shift, focused_.X, focused_.Y, condition->EditData);
  else
    activeEditor_->Activate(condition->EditData);
}

void TkxCustomFilterControl::StartValueEdit() {
  TkxConditionViewInfo* condition = FocusedCondition();
  if (!condition || focused_.ValueIndex < 0 || focused_.ValueIndex >= condition->Values->Count())
    return;
  TkxValueInfo* cell = condition->Values->Values(focused_.ValueIndex);
  listState_ = flsValueEditor;
  TkxCustomEditProperties* properties = condition->GetItemProperties();
  // The editor comes from editList_, and EndValueEdit merely detaches it without freeing it.
  activeEditor_ = CreateValueEditor(condition->EditorHelper, properties, editList_);
  condition->EditorHelper->WriteEditorValue(activeEditor_, properties, cell->Value);
  // Wildcards are typed only into patterns.
  if (auto* textEdit = dynamic_cast<TkxCustomTextEdit*>(activeEditor_)) {
    auto* textProperties =
        dynamic_cast<TkxCustomTextEditProperties*>(textEdit->GetActiveProperties());
    const char wildcards[2] = {criteria_->PercentWildcard(), criteria_->UnderscoreWildcard()};
    const bool pattern = condition->Operator == copLike || condition->Operator == copNotLike;
    // Each wildcard is switched on or off at every start, as the operator may have changed since
    // the last edit.
    for (char w : wildcards) {
      if (textProperties) textProperties->ValidChars().set(static_cast<unsigned char>(w), pattern);
    }
    if (!pattern) {
      AnsiString text = textEdit->Text();
      AnsiString kept;
      // The editor also opens without wildcards already in the text. If % is the percent wildcard,
      // a value of 50% under an equality operator opens as 50.
      for (char ch : text)
        if (ch != wildcards[0] && ch != wildcards[1]) kept += ch;
      if (kept != text) textEdit->SetText(kept);
    }
  }
  activeEditor_->SetParent(this);
  activeEditor_->SetStyle(valueStyle_);
  activeEditor_->Style()->SetColor(clWindow);
  activeEditor_->SetBoundsRect(cell->ValueRect);
  activeEditor_->OnAfterKeyDown = TKeyEvent(this, &TkxCustomFilterControl::EditorAfterKeyDown);
  activeEditor_->OnExit = TNotifyEvent(this, &TkxCustomFilterControl::EditorExit);
  activeEditor_->OnKeyDown = TKeyEvent(this, &TkxCustomFilterControl::EditorKeyDown);
}

void TkxCustomFilterControl::EndValueEdit(bool AAccept) {
  listState_ = flsNone;
  TkxCustomEdit* editor = activeEditor_;
  if (!editor) return;
  TkxConditionViewInfo* condition = FocusedCondition();
  // The value belongs to the cell that focused_ names, so callers must end the edit before they
  // move the focus. If that cell no longer exists, the value is dropped.
  if (AAccept && condition && focused_.ValueIndex >= 0 &&
      focused_.ValueIndex < condition->Values->Count()) {
    // The editor refused to let go. Abort raises its silent exception, so callers stop too, and
    // the restored state and activeEditor_ keep the edit open.
    if (!editor->Deactivate()) {
      listState_ = flsValueEditor;
      Abort();
    }
    TkxValueInfo* cell = condition->Values->Values(focused_.ValueIndex);
    TkxCustomEditProperties* properties = condition->GetItemProperties();
    AnsiString text;
    Variant value;
    try {
      condition->EditorHelper->ReadEditorValue(editor, properties, text, value);
      ValidateConditionValue(editor, value, condition->Operator, condition->EditorHelper,
                             condition->ValueType);
    } catch (...) {
      cell->Value = value;
      cell->ValueText = text;
      // The editor stays for the user to mend the value.
      listState_ = flsValueEditor;
      throw;
    }
    cell->Value = value;
    cell->ValueText = text;
  }
  if (editor->Focused() && Focused()) {
    editor->SetModified(false);
    editor->OnPostEditValue = nullptr;
  }
  // Must come before the parent is taken away: losing the window can make the editor exit, which
  // would call this method again in the middle of its work.
  editor->OnExit = nullptr;
  editor->SetParent(nullptr);
  activeEditor_ = nullptr;
  MakeFocusedVisible();
}

void TkxCustomFilterControl::EditorExit(TObject*) {
  try {
    EndValueEdit(true);
  } catch (...) {
    // After a refusal activeEditor_ is still set, so the focus can go back to it and the user
    // stays at the value.
    if (activeEditor_ && activeEditor_->CanFocusNow()) activeEditor_->SetFocus();
    throw;
  }
}

void TkxCustomFilterControl::EditorKeyDown(TObject*, WORD& Key, TShiftState Shift) {
  switch (Key) {
    case VK_TAB:
      if (!wantTabs_) return;
      // The value is stored while focused_ still names its cell, and only then does the focus move
      // on. If the value is refused, the exception skips the move.
      EndValueEdit(true);
      FocusSelf();
      if (Shift.Contains(ssShift))
        MoveFocusLeft(true);
      else
        MoveFocusRight(true);
      Key = 0;
      break;
    case VK_RETURN:
      EndValueEdit(true);
      FocusSelf();
      Key = 0;
      break;
    case VK_ESCAPE:
      EndValueEdit(false);
      FocusSelf();
      break;
    case VK_DELETE:
      if (Shift == TShiftState{ssCtrl}) {
        // The typed text is dropped, not validated, because the value or its row is about to be
        // removed.
        EndValueEdit(false);
        FocusSelf();
        Remove();
        Key = 0;
      }
      break;
    default:
      break;
  }
}

void TkxCustomFilterControl::EditorAfterKeyDown(TObject*, WORD& Key, TShiftState Shift) {
  if (Key != VK_UP && Key != VK_DOWN) return;
  try {
    EndValueEdit(true);
    FocusSelf();
    // With the value stored and the focus back here, the key moves to the neighbouring row just as
    // it does without an editor.
    KeyDown(Key, Shift);
    Key = 0;
  } catch (...) {
    if (activeEditor_ && activeEditor_->CanFocusNow()) activeEditor_->SetFocus();
    throw;
  }
}

// ---------------------------------------------------------------------------
// The row menu

void TkxCustomFilterControl::UpdateRowMenu() {
  TMenuItem* separator = rowMenu_->Items()->Items(2);
  TMenuItem* remove = rowMenu_->Items()->Items(3);
  const bool isRoot = focused_.Row == root_;
  // The root cannot be removed, only cleared, so the entry and the separator above it are hidden
  // when the root has no rows.
  const bool visible = !isRoot || root_->RowCount() > 0;
  separator->SetVisible(visible);
  remove->SetVisible(visible);
  remove->SetCaption(LoadResourceStringText(isRoot ? &SkxFilterControlClearAllMenu
                                                   : &SkxFilterControlRemoveRowMenu));
}

void TkxCustomFilterControl::ShowRowMenu() {
  if (!HasItems() || !focused_.Row) return;
  UpdateRowMenu();
  POINT p{focused_.Row->ButtonRect.Left, focused_.Row->ButtonRect.Bottom};
  if (HandleAllocated()) ::ClientToScreen(Handle(), &p);
  // While the menu is open this state makes MouseDown ignore clicks on the elements. It is reset
  // on both ways out, or the control would stop reacting to the mouse.
  listState_ = flsRowMenu;
  try {
    rowMenu_->Popup(p.x, p.y);
  } catch (...) {
    listState_ = flsNone;
    throw;
  }
  listState_ = flsNone;
}

void TkxCustomFilterControl::RowMenuClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || !HasItems()) return;
  // The tags match the positions in the menu, so 2, the separator, falls through to the default.
  switch (item->Tag()) {
    case 0:
      AddCondition(focused_.Row);
      break;
    case 1:
      AddGroup();
      break;
    case 3:
      // RemoveRow returns at once for the root, so clearing everything needs its own call.
      if (focused_.Row == root_)
        Clear();
      else
        RemoveRow();
      break;
    default:
      break;
  }
}
