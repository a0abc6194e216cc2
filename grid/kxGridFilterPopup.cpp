/*
 * Loads a column's filter entries, shows them as an owner-drawn list below the header cell and
 * turns the chosen row into a filter change. Popup with a button only posts a message; Popup with
 * a control then fills the texts, and InitPopup sizes the list and selects the row of the current
 * condition. Mouse and keyboard choices both end in ApplyValue, which closes the list before it
 * filters. The texts carry pointers into the value list, so the two must be refilled together.
 * Column handlers can free the view and this window, hence the guards after the calls that run
 * them.
 */
#include "kxGridFilterPopup.h"

#include <algorithm>
#include <utility>

#include "kxContainer.h"
#include "kxControls.h"
#include "kxDataConsts.h"
#include "kxFinally.h"
#include "kxGrid.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridViewGuard.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxScrollBar.h"

namespace {

// The object slot holds the address of an entry and not a real TObject, so it is good only for
// this cast back, while valueList_ still keeps that entry.
const TkxFilterValueListEntry* FilterPopupEntry(TStrings* ATexts, int AIndex) {
  return reinterpret_cast<const TkxFilterValueListEntry*>(ATexts->Objects(AIndex));
}

}  // namespace

// Reached when the class to build is abstract or has no constructor taking a view: Ctor then
// forwards to its base until it lands here.
TkxGridFilterPopup* TkxGridFilterPopupMeta::Create(TkxCustomGridTableView*) const {
  AbstractError(ClassName().c_str());
}

TkxGridFilterPopup::TkxGridFilterPopup(TkxCustomGridTableView* AGridView)
    : TkxCustomPopupWindow(AGridView->GetSite()), gridView_(AGridView) {}

// The view needs its data controller by now, as the value list comes from its filter.
// CreateListBox is virtual and is called here because a call from the constructor would not reach
// an override.
void TkxGridFilterPopup::AfterConstruction() {
  TkxCustomPopupWindow::AfterConstruction();
  // The right edges of the list and of the header cell meet.
  SetAlignHorz(2);
  SetCaptureFocus(true);
  SetTopMost(true);
  displayTexts_ = Create<TStringList>();
  valueList_ = static_cast<TkxDataFilterValueList*>(GetFilter()->CreateValueList());
  CreateListBox();
}

// The list may be missing if construction stopped early. Its draw handler and its link to the
// grid's look and feel go before the base teardown starts.
void TkxGridFilterPopup::BeforeDestruction() {
  if (listBox_) {
    listBox_->OnDrawItem = {};
    listBox_->LookAndFeel()->SetMasterLookAndFeel(nullptr);
  }
  TkxCustomPopupWindow::BeforeDestruction();
}

TkxGridFilterPopup::~TkxGridFilterPopup() {
  if (displayTexts_) displayTexts_->Free();
  if (valueList_) valueList_->Free();
}

// Null means there is no column to filter by; PopulateValues, Popup and ApplyValue stop on it.
TkxGridColumn* TkxGridFilterPopup::GetColumn() const {
  TkxGridColumn* column = filterButton_ ? filterButton_->Column() : nullptr;
  // A handler may have freed the column: its header's button stays until the
  // next layout.
  return column && gridView_->IndexOfItem(column) >= 0 ? column : nullptr;
}

TkxDataFilterCriteria* TkxGridFilterPopup::GetFilter() const {
  return gridView_->GetDataController()->Filter();
}

void TkxGridFilterPopup::SetFilterButton(TkxGridColumnHeaderFilterButtonViewInfo* AButton) {
  if (filterButton_ == AButton) return;
  // Closing comes before the field is cleared, so that VisibleChanged can still reset the state of
  // the old button.
  if (!AButton && Visible()) CloseUp();
  filterButton_ = AButton;
}

void TkxGridFilterPopup::CreateListBox() {
  listBox_ = Create<TkxListBox>(this);
  if (TkxCustomGrid* grid = gridView_->Grid())
    listBox_->LookAndFeel()->SetMasterLookAndFeel(grid->LookAndFeel());
  listBox_->SetListStyle(lbOwnerDrawFixed);
  listBox_->Style()->SetBorderStyle(cbsNone);
  listBox_->Style()->SetHotTrack(false);
  listBox_->Style()->SetTransparentBorder(false);
  listBox_->SetParent(this);
  listBox_->OnDrawItem = TkxListBoxDrawItemEvent(this, &TkxGridFilterPopup::ListDrawItem);
  listBox_->OnKeyDown = TKeyEvent(this, &TkxGridFilterPopup::ListKeyDown);
  listBox_->OnMouseMove = TMouseMoveEvent(this, &TkxGridFilterPopup::ListMouseMove);
  listBox_->OnMouseUp = TMouseEvent(this, &TkxGridFilterPopup::ListMouseUp);
}

void TkxGridFilterPopup::PopulateValues() {
  TkxGridColumn* column = GetColumn();
  // Emptied ahead of Load, because the old texts point at entries of the previous loading.
  displayTexts_->Clear();
  if (!column) return;
  // Every entry shows, the fixed ones too; the column may edit the list and
  // the texts of its values.
  // The column's handlers may free the view, and this drop-down with it.
  TkxGridViewGuard guard(gridView_, column);
  valueList_->Load(column->Index());
  if (!guard.Alive()) return;
  column->DoGetFilterValues(valueList_);
  if (!guard.Alive()) return;
  for (int i = 0; i < valueList_->GetCount(); ++i) {
    const TkxFilterValueListEntry& entry = valueList_->GetItem(i);
    AnsiString text = entry.DisplayText;
    // Only real values go through the column's text handler; the fixed entries keep the text the
    // value list gave them.
    if (entry.Kind == fviValue) column->DoGetFilterDisplayText(entry.Value, text);
    if (!guard.Alive()) return;
    displayTexts_->AddObject(
        text, reinterpret_cast<TObject*>(const_cast<TkxFilterValueListEntry*>(&entry)));
  }
}

// Needs a button. A button spanning 84 to 100 across and 2 to 18 down, in a cell from 10 to 102,
// gives 10 to 102 across and still 2 to 18 down.
void TkxGridFilterPopup::GetOwnerBounds(TRect& R) {
  R = filterButton_->Bounds;
  const TRect& cell = filterButton_->ColumnHeader()->Bounds;
  R.Left = cell.Left;
  R.Right = cell.Right;
}

void TkxGridFilterPopup::InitPopup() {
  BeginHourglassCursor();
  // Restores the cursor on the early return below as well.
  TkxFinally hourglass([] { EndHourglassCursor(); });
  TkxCustomPopupWindow::InitPopup();
  SetFrameStyle(gridView_->GetLookAndFeelPainter()->FilterPopupFrameStyle());
  if (TkxCustomGrid* grid = gridView_->Grid()) Font()->Assign(grid->Font());
  // The frame moved the list back to the corner; the sizing moves it into the frame again.
  listBox_->SetBounds(0, 0, listBox_->Width(), listBox_->Height());
  TRect owner;
  GetOwnerBounds(owner);
  SetOwnerBounds(owner);
  SetOwnerBoundsControl(gridView_->GetSite());
  // Must precede CalculateSize, which measures the texts in the list's font.
  listBox_->Font()->Assign(Font());
  // Filled already when shown by Popup.
  if (!std::exchange(populated_, false)) {
    TkxGridViewGuard guard(gridView_);
    PopulateValues();
    if (!guard.Alive()) return;
  }
  // Works from displayTexts_, so the list box need not hold its items yet.
  CalculateSize();
  listBox_->SetItems(displayTexts_);
  TkxGridColumn* column = GetColumn();
  TkxFilterCriteriaItem* current = column ? column->DataBinding()->FilterCriteriaItem() : nullptr;
  listBox_->SetItemIndex(valueList_->GetIndexByCriteriaItem(current));
}

void TkxGridFilterPopup::CalculateSize() {
  TkxCustomGridTableFiltering* filtering = gridView_->Filtering();
  const int count = displayTexts_->Count();
  const int rows = filtering->GetMaxDropDownCount(count);
  TkxScreenCanvas* canvas = GetScreenCanvas();
  canvas->SetFont(listBox_->Font());
  const int itemHeight = canvas->TextHeight("Qq");
  listBox_->SetItemHeight(itemHeight);
  int width = filtering->DropDownWidth();
  // A width of 0 in the options means fit to the widest text; another value is taken as it is.
  if (width == 0) {
    for (int i = 0; i < count; ++i)
      width = std::max(width, canvas->TextWidth(displayTexts_->Strings(i)));
    // ListDrawItem starts the text 2 pixels in, which leaves 2 of these 4 at the right.
    width += 4;
  }
  // Room for the scroll bar is added only when some rows do not fit.
  if (rows < count) width += GetSystemScrollBarSize().cx;
  if (filterButton_) {
    const int cellWidth = filterButton_->ColumnHeader()->Bounds.Width();
    // With a frame of 2 and a cell of 100, a list of 60 grows to 98, so that list and frame
    // together match the cell.
    if (GetHorzFrameWidth() + width < cellWidth) width = cellWidth - GetHorzFrameWidth();
  }
  listBox_->SetBounds(listBox_->Left(), listBox_->Top(), width, rows * itemHeight);
  TkxCustomPopupWindow::CalculateSize();
}

void TkxGridFilterPopup::Popup(TkxGridColumnHeaderFilterButtonViewInfo* AFilterButton) {
  // Stored at once, so that SetFilterButton(nullptr) can still call off the showing before the
  // message arrives.
  filterButton_ = AFilterButton;
  // Shown from the message loop: the choice made in the list may recalculate
  // the view and free the button whose press is being handled now.
  PostMessageA(Handle(), KXM_SHOWPOPUPWINDOW, reinterpret_cast<WPARAM>(listBox_), 0);
}

void TkxGridFilterPopup::Popup(TWinControl* AFocusedControl) {
  // The button may have gone before the posted showing arrived.
  if (!GetColumn() || IsPopupShown()) return;
  // The column's handlers fill the list: once they freed the view, the
  // column or the dataset, nothing is left to drop down.
  TkxGridViewGuard guard(gridView_);
  PopulateValues();
  if (!guard.Alive()) return;
  populated_ = true;
  TkxCustomPopupWindow::Popup(AFocusedControl);
}

void TkxGridFilterPopup::ApplyValue(int AIndex) {
  // Closing and filtering run the view's handlers, which may free the view,
  // and this drop-down with its filter and column.
  TkxGridViewGuard guard(gridView_);
  CloseUp();
  if (!guard.Alive()) return;
  TkxGridColumn* column = GetColumn();
  // ItemAtPos gives -1 outside the rows, so such a release just closes the list.
  if (AIndex < 0 || AIndex >= displayTexts_->Count() || !column) return;
  // Copied, since the handlers run below may reload the value list or free it with this window.
  const TkxFilterValueListEntry entry = *FilterPopupEntry(displayTexts_, AIndex);
  TkxDataFilterCriteria* filter = GetFilter();
  TkxGridItemDataBinding* binding = column->DataBinding();
  filter->BeginUpdate();
  // Ends the update on every way out, exceptions included, unless the filter went away with the
  // view.
  TkxFinally end([filter, &guard] {
    if (guard.Lives()) filter->EndUpdate();
  });
  // The test relies on the order of the enumerators: a kind placed between these two also switches
  // the filter on.
  if (entry.Kind >= fviBlanks && entry.Kind <= fviValue) filter->SetActive(true);
  const AnsiString blank = LoadResourceStringText(&SkxFilterBlank);
  switch (entry.Kind) {
    case fviAll:
      binding->SetFiltered(false);
      break;
    case fviCustom:
      gridView_->Filtering()->RunCustomizeDialog(column);
      break;
    case fviBlanks:
      binding->AddFilterItem(nullptr, foEqual, Null(), blank, true);
      break;
    case fviNonBlanks:
      binding->AddFilterItem(nullptr, foNotEqual, Null(), blank, true);
      break;
    case fviUser:
      column->DoUserFiltering(entry.Value, entry.DisplayText);
      break;
    case fviValue:
      // Compares by the value but records the text as shown, with the column handler's changes.
      binding->AddFilterItem(nullptr, foEqual, entry.Value, displayTexts_->Strings(AIndex), true);
      break;
    default:
      break;
  }
}

void TkxGridFilterPopup::ClosePopup(bool ACloseQuery) {
  if (!IsPopupShown()) return;
  TLiveToken alive(this);
  TkxCustomPopupWindow::ClosePopup(ACloseQuery);
  // The base may have freed this window, or left it open; in both cases the list must not be
  // touched.
  if (!alive || IsPopupShown()) return;
  // Empties the list box only: displayTexts_ stays, because ApplyValue looks up the chosen entry
  // after closing.
  listBox_->Clear();
  // The grid shows its focus again.
  if (auto* site = dynamic_cast<TkxControl*>(gridView_->GetSite())) site->FocusChanged();
}

void TkxGridFilterPopup::VisibleChanged() {
  TkxCustomPopupWindow::VisibleChanged();
  if (!Visible() && filterButton_) filterButton_->SetState(gcsNone);
}

void TkxGridFilterPopup::ListDrawItem(TkxListBox*, TkxCanvas* ACanvas, int AIndex, TRect ARect,
                                      TOwnerDrawState AState) {
  ACanvas->FillRect(ARect, nullptr);
  TRect text = ARect;
  text.Left += 2;
  ACanvas->DrawText(listBox_->Items()->Strings(AIndex), text,
                    kxAlignLeft | kxAlignTop | kxSingleLine, true);
  if (AState.Contains(odFocused)) ACanvas->DrawFocusRect(ARect);
}

void TkxGridFilterPopup::ListKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) {
    // A zero key counts as handled, so the control does nothing more with it.
    Key = 0;
    ApplyValue(listBox_->ItemIndex());
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    CloseUp();
  }
}

void TkxGridFilterPopup::ListMouseMove(TObject*, TShiftState, int X, int Y) {
  const int item = listBox_->ItemAtPos(TPoint(X, Y), true);
  // The selection follows the mouse; outside the rows it stays where it was.
  if (item != -1 && item != listBox_->ItemIndex()) listBox_->SetItemIndex(item);
}

void TkxGridFilterPopup::ListMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
  ApplyValue(listBox_->ItemAtPos(TPoint(X, Y), true));
}

KL_CLASS_IMPL(TkxGridFilterPopup)
