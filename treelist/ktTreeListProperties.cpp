// The writers of the tree list's options and properties, each with the side
// effect its value needs (a repaint, a layout recalculation or a new window),
// the font and image list change hooks, and the measurement of rows in text
// lines and of group footer rows.
#include <algorithm>

#include "ktTreeList.h"

namespace kt {

namespace ktproperties {

// A writer whose value changes only what is painted.
template <class T>
void SetAndRepaint(TCustomktTreeList* Tree, T& Field, T Value) {
  // The early return spares a repaint for an unchanged value. Before the window exists the value
  // is just stored, as there is nothing to repaint yet.
  if (Field == Value) return;
  Field = Value;
  if (Tree->HandleAllocated()) Tree->Invalidate();
}

// A writer whose value changes the layout.
template <class T>
void SetAndRecalc(TCustomktTreeList* Tree, T& Field, T Value) {
  // Unlike the repainting writer, this one calls RecalcLayout even without a window, so the layout
  // data follows the new value.
  if (Field == Value) return;
  Field = Value;
  Tree->RecalcLayout();
}

// Moves the control's change link from the old image list to the new one.
void RelinkImages(TCustomktTreeList* Tree, TCustomImageList*& Field, TChangeLink* Link,
                  TCustomImageList* Value) {
  // During destruction the bracket is opened as bkNone, so that unlinking a list does not open an
  // update on a control that is going away.
  const TktTreeListBracket update(
      Tree, Tree->IsDestroying() ? TktTreeListBracket::bkNone : TktTreeListBracket::bkUpdate);
  // The old list is let go before Field is overwritten, because afterwards its pointer is lost and
  // it would keep calling the link. Either list may be null: a null Value just unlinks.
  if (Field) {
    Field->UnRegisterChanges(Link);
    Field->RemoveFreeNotification(Tree);
  }
  Field = Value;
  if (Field) {
    Field->RegisterChanges(Link);
    // Asks the list to announce its destruction, which reaches Notification and clears the pointer
    // there.
    Field->FreeNotification(Tree);
  }
}

// A writer of an integer that is clamped to Min and changes the layout.
void SetAtLeastAndRecalc(TCustomktTreeList* Tree, int& Field, int Value, int Min) {
  // The clamp comes before the comparison, so a value below Min does no work when the field
  // already holds Min: writing 0 to a width of 1 recalculates nothing.
  SetAndRecalc(Tree, Field, Value < Min ? Min : Value);
}

}  // namespace ktproperties

using ktproperties::SetAndRecalc;
using ktproperties::SetAndRepaint;

void TCustomktTreeList::FontChanged(TObject* Sender) {
  (void)Sender;
  // Fonts can still report changes while the control is torn down, when a layout must no longer be
  // calculated.
  if (IsDestroying()) return;
  // The user's font, not one copied from the control's: ParentFont goes off.
  if (!copyingParentFonts_ && !ComponentState().Contains(csLoading)) SetParentFont(false);
  // Needed for copied and loaded fonts too, since only the ParentFont change is skipped for them.
  RecalcLayout();
}

void TCustomktTreeList::ImagesChanged(TObject* Sender) {
  // The null test matters: an unset image list is null as well and would otherwise match a null
  // Sender below.
  if (!HandleAllocated() || !Sender) return;
  if (Sender == images_ || Sender == stateImages_) RecalcLayout();
}

void TCustomktTreeList::SetImages(TCustomImageList* Value) {
  // The same list again returns early, so the link is not dropped and registered anew for nothing.
  if (images_ == Value) return;
  ktproperties::RelinkImages(this, images_, imagesLink_.get(), Value);
}

void TCustomktTreeList::SetStateImages(TCustomImageList* Value) {
  if (stateImages_ == Value) return;
  ktproperties::RelinkImages(this, stateImages_, stateImagesLink_.get(), Value);
}

// Clears the pointers to an image list that is being destroyed, so that later painting and
// measuring do not reach freed memory. It depends on the FreeNotification call made when the list
// was set.
void TCustomktTreeList::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomktContainer::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == images_) {
    images_ = nullptr;
    if (!IsDestroying()) RecalcLayout();
  }
  // A separate test, not an else, because one list may serve as both images and state images, and
  // then both pointers must go.
  if (AComponent == stateImages_) {
    stateImages_ = nullptr;
    if (!IsDestroying()) RecalcLayout();
  }
}

void TCustomktTreeList::SetBorderStyle(TBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  // The border belongs to the styles a window is created with, so an existing window is built
  // again; without one the stored value is enough.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomktTreeList::SetLookAndFeel(TktLookAndFeel Value) {
  if (lookAndFeel_ == Value) return;
  if (!IsDestroying()) {
    // The editing fields are reset before CloseEditor, so code reached from that call finds no
    // node or column marked as being edited.
    editingNode_ = nullptr;
    editingColumn_ = -1;
    CloseEditor();
  }
  lookAndFeel_ = Value;
  SetScrollBarStyle(Value == lfUltraFlat ? 2 : 0);
  // Comes after lookAndFeel_ is stored, so that the bitmaps can be built for the new look.
  BuildButtonBitmaps();
  // The frame is part of the window's style.
  if (HandleAllocated()) RecreateWnd();
  // Runs without a window as well, where the RecreateWnd above is skipped.
  RecalcLayout();
}

void TCustomktTreeList::SetScrollBars(TScrollStyle Value) {
  if (scrollBars_ == Value) return;
  scrollBars_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomktTreeList::SetBandColor(TColor Value) { SetAndRepaint(this, bandColor_, Value); }
void TCustomktTreeList::SetFixedBandLineColor(TColor Value) {
  SetAndRepaint(this, fixedBandLineColor_, Value);
}
void TCustomktTreeList::SetGridLineColor(TColor Value) {
  SetAndRepaint(this, gridLineColor_, Value);
}
void TCustomktTreeList::SetGroupNodeColor(TColor Value) {
  SetAndRepaint(this, groupNodeColor_, Value);
}
void TCustomktTreeList::SetGroupNodeTextColor(TColor Value) {
  SetAndRepaint(this, groupNodeTextColor_, Value);
}
void TCustomktTreeList::SetHeaderColor(TColor Value) { SetAndRepaint(this, headerColor_, Value); }
void TCustomktTreeList::SetHideFocusRect(bool Value) { SetAndRepaint(this, hideFocusRect_, Value); }
void TCustomktTreeList::SetHideSelection(bool Value) { SetAndRepaint(this, hideSelection_, Value); }
void TCustomktTreeList::SetHideSelectionColor(TColor Value) {
  SetAndRepaint(this, hideSelectionColor_, Value);
}
void TCustomktTreeList::SetHideSelectionTextColor(TColor Value) {
  SetAndRepaint(this, hideSelectionTextColor_, Value);
}
void TCustomktTreeList::SetHighlightColor(TColor Value) {
  SetAndRepaint(this, highlightColor_, Value);
}
void TCustomktTreeList::SetHighlightTextColor(TColor Value) {
  SetAndRepaint(this, highlightTextColor_, Value);
}
void TCustomktTreeList::SetShowButtons(bool Value) { SetAndRepaint(this, showButtons_, Value); }
void TCustomktTreeList::SetShowLines(bool Value) { SetAndRepaint(this, showLines_, Value); }
void TCustomktTreeList::SetTreeLineColor(TColor Value) {
  SetAndRepaint(this, treeLineColor_, Value);
}
void TCustomktTreeList::SetTreeLineStyle(TktTreeLineStyle Value) {
  SetAndRepaint(this, treeLineStyle_, Value);
}
void TCustomktTreeList::SetShowHeader(bool Value) { SetAndRecalc(this, showHeader_, Value); }
void TCustomktTreeList::SetShowBands(bool Value) { SetAndRecalc(this, showBands_, Value); }
void TCustomktTreeList::SetShowFooter(bool Value) { SetAndRecalc(this, showFooter_, Value); }
void TCustomktTreeList::SetShowIndicator(bool Value) { SetAndRecalc(this, showIndicator_, Value); }
void TCustomktTreeList::SetShowNewItemRow(bool Value) {
  if (showNewItemRow_ == Value) return;
  // The focus goes back to the rows before the row disappears.
  if (!Value && newItemRowActive_) {
    CloseEditor();
    newItemRowActive_ = false;
    // Called while showNewItemRow_ is still true, so the row still exists when its area is marked
    // for repainting; the order against the assignment below matters.
    InvalidateNewItemRow();
  }
  showNewItemRow_ = Value;
  RecalcLayout();
}

void TCustomktTreeList::SetPaintStyle(TktTreeListPaintStyle Value) {
  if (paintStyle_ == Value) return;
  paintStyle_ = Value;
  RecalcLayout();
}

void TCustomktTreeList::SetShowRoot(bool Value) {
  if (showRoot_ == Value) return;
  showRoot_ = Value;
  RecalcLayout();
}

// Assign copies the settings into the control's own font object. The caller keeps ownership of
// Value, and the pointer held here stays the same. The two writers below work alike.
void TCustomktTreeList::SetBandFont(TFont* Value) { bandFont_->Assign(Value); }
void TCustomktTreeList::SetHeaderFont(TFont* Value) { headerFont_->Assign(Value); }
void TCustomktTreeList::SetPreviewFont(TFont* Value) { previewFont_->Assign(Value); }

void TCustomktTreeList::SetFixedBandLineWidth(int Value) {
  ktproperties::SetAtLeastAndRecalc(this, fixedBandLineWidth_, Value, 1);
}
void TCustomktTreeList::SetIndentDesc(int Value) {
  ktproperties::SetAtLeastAndRecalc(this, indentDesc_, Value, 0);
}
void TCustomktTreeList::SetMaxRowLineCount(int Value) {
  // The lower bound is -1 here, not 0 or 1 as in the neighbouring writers; GetRowLineCount hands
  // the value on to CalcRowLineHeight unchanged.
  ktproperties::SetAtLeastAndRecalc(this, maxRowLineCount_, Value, -1);
}
void TCustomktTreeList::SetRowSeparatorLineWidth(int Value) {
  ktproperties::SetAtLeastAndRecalc(this, rowSeparatorLineWidth_, Value, 1);
}
void TCustomktTreeList::SetCustomizingRowCount(int Value) {
  // Stored without a repaint or a recalculation; values below 2 become 2.
  customizingRowCount_ = std::max(Value, 2);
}

// --- the option writers -------------------------------------------------------------------------

namespace ktproperties {

// Runs Body after closing the editor, inside an update bracket closed on
// every path.
template <class F>
void InOptionUpdate(TCustomktTreeList* Tree, F Body) {
  // The outer bracket is there to tell whether the control survived CloseEditor, which can run
  // code that destroys it. The update bracket opens only after that test, and as the inner one it
  // closes first, also when Body throws.
  const TktTreeListBracket guard(Tree);
  Tree->CloseEditor();
  if (!guard.Alive()) return;
  const TktTreeListBracket update(Tree, TktTreeListBracket::bkUpdate);
  Body();
}

}  // namespace ktproperties

void TCustomktTreeList::SetOptions(uint32_t Value) {
  if (options_ == Value) return;
  ktproperties::InOptionUpdate(this, [&] {
    // Read inside the body, after the editor has closed, so that a change made during the closing
    // is counted as old.
    const uint32_t old = options_;
    // A row shown as a whole and an inverted frame exclude each other.
    if (Value & ktoRowSelect) optionsEx_ &= ~ktxInvertSelect;
    // Sorted columns are cleared when automatic sorting is switched on, not when it goes off or
    // stays as it is.
    if ((Value & ktoAutoSort) && !(old & ktoAutoSort)) ClearSortedColumns();
    // Widths fitted to the client stay as seen when the fitting stops.
    if ((old & ktoAutoWidth) && !(Value & ktoAutoWidth) && (optionsEx_ & ktxKeepColumnWidth))
      FitAutoWidth();
    // Stored after the calls above, so FitAutoWidth still runs with ktoAutoWidth set; storing
    // first would have it work with the fitting already off.
    options_ = Value;
    // Leaves the body only: the update bracket still closes. While loading, the selection is not
    // touched.
    if (ComponentState().Contains(csLoading)) return;
    // The selection starts afresh under the new options, with the focused node, if there is one,
    // selected again.
    ClearSelection();
    if (focusedNode_) focusedNode_->SetSelected(true);
  });
}

void TCustomktTreeList::SetOptionsEx(uint32_t Value) {
  if (optionsEx_ == Value) return;
  ktproperties::InOptionUpdate(this, [&] {
    const uint32_t old = optionsEx_;
    // Mirrors the exclusion in SetOptions. Both write the other field directly; going through the
    // other writer would nest a second option update in this one.
    if (Value & ktxInvertSelect) options_ &= ~ktoRowSelect;
    // Sorted columns chosen under other comparison rules are forgotten.
    if (((old & ktxMultiSort) && !(Value & ktxMultiSort)) || ((old ^ Value) & ktxAnsiSort))
      ClearSortedColumns();
    // From here on the new bits are in force, so AdjustHeaderPanelRowCount and EndSearch see them,
    // while the sort columns above were cleared under the old ones.
    optionsEx_ = Value;
    if ((Value & ktxAutoHeaderPanelHeight) && !(old & ktxAutoHeaderPanelHeight))
      AdjustHeaderPanelRowCount();
    if (!(Value & ktxAutoSearch) && searching_) EndSearch();
  });
}

// --- rows measured in text lines ----------------------------------------------------------------

int TCustomktTreeList::GetRowLineCount(TktTreeListNode* Node, int& LineHeight) {
  // A count kept from an earlier measurement is returned at once, and LineHeight keeps the
  // caller's value. Zero in the cache stands for not measured.
  if (Node && HasStoredRowHeight(Node) && Node->RowLineCountCache != 0)
    return static_cast<int>(Node->RowLineCountCache);
  // One line without measuring; LineHeight is again left as it came in.
  if (!Node || IsSingleTextRow(Node)) return 1;
  const bool grid = showGrid_ && showPreviewGrid_;
  const bool invert = IsInvertSelect();
  const int count = GetVisibleColumnCount();
  int indent = 0, textIndent = 0;
  // GetNodeIndent, GetCellText and CalcRowLineHeight may run code that destroys the control, so
  // each is followed by a test before a member is read again. An early return leaves LineHeight
  // unchanged.
  const TktTreeListBracket alive(this);
  GetNodeIndent(Node, indent, textIndent);
  // Stays -1 when no column could be measured, which callers can tell from a real count.
  int result = -1;
  if (!alive) return result;
  int height = LineHeight;
  for (int position = 0; position < count; ++position) {
    const int column = GetColumnAbsoluteIndex(position);
    if (column < 0) continue;
    const AnsiString text = GetCellText(Node, column);
    if (!alive) return result;
    int width = GetColumnDisplayWidth(column);
    // The width left for text: a first column of 100 pixels with a text indent of 20, inverted
    // selection and a grid leaves 100 - 20 - 1 - 1 = 78. A column that is both first and last
    // loses the frame pixel once.
    if (position == 0) width -= textIndent;
    if (invert && (position == 0 || position == count - 1)) width -= 1;
    if (grid) width -= 1;
    // Set anew for each column, so a tall cell does not raise the starting height of the next one.
    int lineHeight = LineHeight, lines = 0;
    const bool measured = CalcRowLineHeight(Node, column, lineHeight, lines, grid, invert,
                                            maxRowLineCount_, metrics_.textHeight, width, text);
    if (!alive) return result;
    if (!measured) continue;
    // Gives back in height what the grid line and the selection frame take, so the text keeps its
    // room.
    if (grid) lineHeight += 1;
    if (invert) lineHeight += 2;
    // Height and line count are maximised separately, so they may come from different columns.
    height = std::max(height, lineHeight);
    result = std::max(result, lines);
  }
  LineHeight = height;
  return result;
}

// --- group footer rows --------------------------------------------------------------------------

void TCustomktTreeList::GetNodeFooterRect(TktTreeListNode* Node, int FooterIndex, TRect& Rect,
                                          const TktTreeListDrawInfo& DrawInfo, int RightInset,
                                          int RowsTop) {
  const int level = GetNodeFooterLevel(Node, FooterIndex);
  const int rowsLeft = DrawInfo.rows.Left;
  const int indent = metrics_.levelIndent;
  // A row at level 1 with an indent of 20 starts 40 pixels in; a negative level starts at the
  // rows' left edge.
  int left = rowsLeft + (level >= 0 ? (level + 1) * indent : 0);
  // Without a root level everything moves one indent left. For a negative level this falls left of
  // the rows, and the clamp near the end brings it back.
  if (!ShowRoot()) left -= indent;
  const int height = metrics_.nodeFooterRowHeight;
  // The footers of one node are stacked downwards from RowsTop, index 0 on top.
  const int top = RowsTop + FooterIndex * height;
  int right = rowsLeft + GetBandsTotalWidth() - RightInset;
  // The fixed-left area stays; the scrolled part moves under it.
  if (DrawInfo.fixedLeft.IsEmpty()) left -= leftCoord_;
  right -= leftCoord_;
  if (!DrawInfo.fixedRight.IsEmpty()) {
    // Replaces the scrolled right edge: the footer stops before the fixed right area, however far
    // the columns are scrolled.
    right = static_cast<int>(DrawInfo.fixedRight.Left) - RightInset;
    left = std::min<int>(left, DrawInfo.fixedRight.Left);
  }
  // Scrolling can push the left edge out of the rows area, so it is held at the area's start.
  left = std::max(left, rowsLeft);
  Rect = TRect(left, top, right, top + height);
}

}  // namespace kt
