// Writers of the tree's colours, selection look, pictures and the settings it
// keeps in the header. Like every writer they set refresh marks inside a
// bracket or redraw what they change; none lays out at once.
#include "Forms.h"
#include "KlTreeControl.h"
#include "KlTreeSupportNames.h"

namespace {
// SetBackgroundType asks this whether a type needs a picture. A new picture type has to be added
// here, or it would be accepted with an empty background_.
bool IsBitmapType(TKlBkGndType Type) {
  return Type == bgtTileBitmap || Type == bgtStretchBitmap || Type == bgtCenterBitmap ||
         Type == bgtTopLeftBitmap;
}
}  // namespace

// The tree (or its view) is the active control of its form.
bool TCustomKlTree::IsActiveControl() {
  TCustomForm* form = GetParentForm(this);
  // A tree that sits on no form gives false. The view is tested too because it can be the active
  // control in the tree's place.
  return form && (form->ActiveControl() == this || form->ActiveControl() == view_);
}

void TCustomKlTree::InvalidateView() {
  if (view_->HandleAllocated()) view_->Invalidate();
}

// RDW_ALLCHILDREN takes in the child windows, where InvalidateView reaches the view alone. The
// call only marks the area as stale; painting follows later. The handle is tested first because
// Handle() would otherwise create the window.
void TCustomKlTree::InvalidateAll() {
  if (HandleAllocated())
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TCustomKlTree::RedrawTrackItem() {
  if (view_->FTrackItem) view_->FTrackItem->RedrawItem(false);
}

void TCustomKlTree::RedrawDropTarget() {
  if (!view_->FDropTarget) return;
  view_->FDropTarget->RedrawItem(false);
  UpdateView();
}

// multilineCount_ is adjusted, not counted afresh: with 3 multiline items, switching on adds 3 and
// switching off takes 3 away. The early return on an equal value is therefore essential, since a
// repeated call would add the same 3 again.
void TCustomKlTree::SetAdjustMultilineHeight(bool Value) {
  if (adjustMultilineHeight_ == Value) return;
  adjustMultilineHeight_ = Value;
  int multiline = 0;
  for (int i = 0; i < allItems_->Count(); ++i)
    if (static_cast<TKlTreeItem*>(allItems_->FastGet(i))->Multiline()) ++multiline;
  multilineCount_ += Value ? multiline : -multiline;
  TKlTreeUpdateBracket b(this);
  MarkRecountVisible();
  MarkRowsStale();
  MarkRepaintAll();
  MarkRepaintRows();
  MarkUpdateNeeded();
}

// A picture type without a picture would tile or stretch nothing: it becomes
// a colour fill. Colour and gradient types need no picture.
void TCustomKlTree::SetBackgroundType(TKlBkGndType Value) {
  if (IsBitmapType(Value) && background_->Empty())
    backgroundType_ = bgtColorFill;
  else
    backgroundType_ = Value;
  // There is no early return for an equal value, so setting the same type again checks the picture
  // anew and updates the view's bitmap.
  view_->UpdateBackgroundBitmap();
  if (!IsLoading()) InvalidateView();
}

void TCustomKlTree::SetBarStyleVerticalLines(bool Value) {
  if (barStyleVerticalLines_ == Value) return;
  TKlTreeUpdateBracket b(this);
  barStyleVerticalLines_ = Value;
  if (barStyle_) {
    MarkRepaintAll();
    MarkUpdateNeeded();
  }
}

void TCustomKlTree::SetChangeStateImage(bool Value) {
  if (changeStateImage_ == Value) return;
  TKlTreeUpdateBracket b(this);
  changeStateImage_ = Value;
  MarkRepaintRows();
  MarkUpdateNeeded();
}

// Both glyph setters end here. A null Value empties the glyph and also clears customCheckboxes_,
// which the two glyphs share, so removing either one turns the flag off for both. A non-null Value
// does not set the flag.
void TCustomKlTree::AssignGlyph(TBitmap* Glyph, TBitmap* Value) {
  Glyph->Assign(Value);
  if (!Value) customCheckboxes_ = false;
  if (showCheckboxes_) {
    TKlTreeUpdateBracket b(this);
    MarkUpdateNeeded();
    MarkRepaintAll();
  }
}
void TCustomKlTree::SetCheckBoxGlyph(TBitmap* Value) { AssignGlyph(checkBoxGlyph_, Value); }
void TCustomKlTree::SetRadioButtonGlyph(TBitmap* Value) { AssignGlyph(radioButtonGlyph_, Value); }

// The drop-target colours show only in these modes.
static bool DrawsDragColours(TDragTargetDraw Mode) {
  return Mode == ColorFrame || Mode == ColorRect || Mode == dtdUpColorLine ||
         Mode == dtdDownColorLine;
}

void TCustomKlTree::SetDragRectAcceptColor(TColor Value) {
  if (dragRectAcceptColor_ == Value) return;
  dragRectAcceptColor_ = Value;
  // In the other modes the colour is just stored; SetDragTrgDrawMode redraws the target when the
  // mode changes.
  if (DrawsDragColours(dragTrgDrawMode_)) RedrawDropTarget();
}

void TCustomKlTree::SetDragRectDenyColor(TColor Value) {
  if (dragRectDenyColor_ == Value) return;
  dragRectDenyColor_ = Value;
  if (DrawsDragColours(dragTrgDrawMode_)) RedrawDropTarget();
}

void TCustomKlTree::SetDragTrgDrawMode(TDragTargetDraw Value) {
  if (dragTrgDrawMode_ == Value) return;
  dragTrgDrawMode_ = Value;
  RedrawDropTarget();
}

void TCustomKlTree::SetDrawFocusRect(bool Value) {
  if (drawFocusRect_ == Value) return;
  drawFocusRect_ = Value;
  if (view_->FFocused) view_->FFocused->RedrawItem(false);
}

void TCustomKlTree::SetFocusedSelectColor(TColor Value) {
  if (focusedSelectColor_ == Value) return;
  focusedSelectColor_ = Value;
  // This condition is the exact opposite of the one in SetHideSelectColor and
  // SetHideSelectTextColor, so in a given state either the focused pair of colours or the hidden
  // pair causes a repaint, not both. An inactive tree with hideSelection_ off still goes by the
  // focused pair.
  if (IsActiveControl() || !hideSelection_) InvalidateView();
}

void TCustomKlTree::SetFocusedSelectTextColor(TColor Value) {
  if (focusedSelectTextColor_ == Value) return;
  focusedSelectTextColor_ = Value;
  if (IsActiveControl() || !hideSelection_) InvalidateView();
}

void TCustomKlTree::SetHideSelectColor(TColor Value) {
  if (hideSelectColor_ == Value) return;
  hideSelectColor_ = Value;
  if (!IsActiveControl() && hideSelection_) InvalidateView();
}

void TCustomKlTree::SetHideSelectTextColor(TColor Value) {
  if (hideSelectTextColor_ == Value) return;
  hideSelectTextColor_ = Value;
  if (!IsActiveControl() && hideSelection_) InvalidateView();
}

void TCustomKlTree::SetHideSelection(bool Value) {
  if (hideSelection_ == Value) return;
  hideSelection_ = Value;
  // The flag matters only to a tree without the focus, so a focused one is not repainted; nor is
  // one that has no window yet.
  if (!Focused() && HandleAllocated()) {
    TKlTreeUpdateBracket b(this);
    MarkRepaintRows();
    MarkUpdateNeeded();
  }
}

// Both gradient setters store their colour before calling this, so that the view's bitmap is
// updated with the new value. Inside an update, or with another background type, nothing is
// redrawn here.
void TCustomKlTree::GradientChanged() {
  if ((backgroundType_ == bgtHorzGradient || backgroundType_ == bgtVertGradient) && !IsUpdating()) {
    view_->UpdateBackgroundBitmap();
    InvalidateView();
  }
}

void TCustomKlTree::SetGradientStartColor(TColor Value) {
  if (gradientStartColor_ == Value) return;
  gradientStartColor_ = Value;
  GradientChanged();
}

void TCustomKlTree::SetGradientEndColor(TColor Value) {
  if (gradientEndColor_ == Value) return;
  gradientEndColor_ = Value;
  GradientChanged();
}

void TCustomKlTree::SetHorzDivLinesColor(TColor Value) {
  if (horzDivLinesColor_ == Value) return;
  TKlTreeUpdateBracket b(this);
  horzDivLinesColor_ = Value;
  if (horizontalLines_) {
    MarkRepaintAll();
    MarkUpdateNeeded();
  }
}

void TCustomKlTree::SetVertDivLinesColor(TColor Value) {
  if (vertDivLinesColor_ == Value) return;
  TKlTreeUpdateBracket b(this);
  vertDivLinesColor_ = Value;
  if (verticalLines_) {
    MarkRepaintAll();
    MarkUpdateNeeded();
  }
}

void TCustomKlTree::SetMainTreeColumn(int Value) {
  // Every column lookup needs a section: a number the header lacks names the first.
  if (Value < 0 || Value >= header_->Sections()->Count()) Value = 0;
  // The comparison follows the correction: with 3 sections a Value of 7 becomes 0, and a tree
  // already on column 0 returns without a repaint.
  if (mainTreeColumn_ == Value) return;
  TKlTreeUpdateBracket b(this);
  mainTreeColumn_ = Value;
  MarkRepaintRows();
  MarkUpdateNeeded();
}

void TCustomKlTree::SetMultiSelectLevel(int Value) {
  if (multiSelectLevel_ == Value) return;
  TKlTreeUpdateBracket b(this);
  MarkUpdateNeeded();
  multiSelectLevel_ = Value;
  // The order matters: the sweep would clear the focused item again if that were selected first.
  // Both steps run with the new level already stored. Without multiple selection the sweep returns
  // at once.
  DeselectEveryItem();
  if (view_->FFocused) view_->FFocused->SetSelected(true);
}

// With multiple selection every item loses its selected mark and state,
// hidden ones included.
void TCustomKlTree::DeselectEveryItem() {
  if (!multiSelect_) return;
  for (int i = 0; i < allItems_->Count(); ++i) {
    auto* item = static_cast<TKlTreeItem*>(allItems_->FastGet(i));
    if (item->GetSelected()) item->SetSelected(false);
  }
}

void TCustomKlTree::SetNoBlendSelected(bool Value) {
  if (noBlendSelected_ == Value) return;
  noBlendSelected_ = Value;
  if (backgroundType_ != bgtColorFill) InvalidateView();
}

void TCustomKlTree::SetPlusMinusTransparent(bool Value) {
  if (plusMinusTransparent_ == Value) return;
  plusMinusTransparent_ = Value;
  if (showButtons_) {
    TKlTreeUpdateBracket b(this);
    MarkUpdateNeeded();
    MarkRepaintRows();
  }
}

void TCustomKlTree::SetRightAlignedText(bool Value) {
  if (rightAlignedText_ == Value) return;
  rightAlignedText_ = Value;
  header_->SetRightAlignedText(Value);
  if (HandleAllocated()) RecreateWnd();
}

void TCustomKlTree::SetRightAlignedTree(bool Value) {
  if (rightAlignedTree_ == Value) return;
  rightAlignedTree_ = Value;
  header_->SetRightAlignedOrder(Value);
  if (!showColumns_) {
    // A content width of -1 means it has not been measured. CalcTreeWidth has to run before the
    // width goes into the position, or the -1 would be used as a number. With columns shown the
    // position is left alone.
    if (view_->FContentWidth == -1) view_->CalcTreeWidth();
    view_->SetHPosition(Value ? view_->FContentWidth - leftPosition_ : 0);
  }
  InvalidateView();
}

void TCustomKlTree::SetRowHotTrack(bool Value) {
  if (rowHotTrack_ == Value) return;
  rowHotTrack_ = Value;
  if (tracking_) RedrawTrackItem();
}

void TCustomKlTree::SetTrackColor(TColor Value) {
  if (trackColor_ == Value) return;
  trackColor_ = Value;
  RedrawTrackItem();
}

void TCustomKlTree::SetUnderlineTracked(bool Value) {
  if (underlineTracked_ == Value) return;
  underlineTracked_ = Value;
  if (tracking_) RedrawTrackItem();
}

void TCustomKlTree::SetShowRootButtons(bool Value) {
  if (showRootButtons_ == Value) return;
  TKlTreeUpdateBracket b(this);
  showRootButtons_ = Value;
  // Root buttons take up room in the rows, so the content width is marked as well as the repaint.
  MarkContentWidth();
  MarkRepaintRows();
  MarkUpdateNeeded();
}

// Field is a reference to one of the two flags, so the comparison and the store act on the member
// itself. The width is marked because room kept for empty pictures changes it; with no pictures
// shown the value is only stored.
void TCustomKlTree::SetEmptyImagesFlag(bool& Field, bool Value) {
  if (Field == Value) return;
  Field = Value;
  if (showImages_ && images_) {
    TKlTreeUpdateBracket b(this);
    MarkContentWidth();
    MarkUpdateNeeded();
    MarkRepaintRows();
  }
}
void TCustomKlTree::SetShowEmptyImages(bool Value) { SetEmptyImagesFlag(showEmptyImages_, Value); }
void TCustomKlTree::SetShowEmptyImages2(bool Value) {
  SetEmptyImagesFlag(showEmptyImages2_, Value);
}

void TCustomKlTree::SetStripedItems(bool Value) {
  if (stripedItems_ == Value) return;
  stripedItems_ = Value;
  InvalidateAll();
}

void TCustomKlTree::SetStripedOddColor(TColor Value) {
  if (stripedOddColor_ == Value) return;
  stripedOddColor_ = Value;
  // While stripes are off the colour is only stored; SetStripedItems repaints everything when they
  // are switched on.
  if (stripedItems_) InvalidateAll();
}

void TCustomKlTree::SetStripedEvenColor(TColor Value) {
  if (stripedEvenColor_ == Value) return;
  stripedEvenColor_ = Value;
  if (stripedItems_) InvalidateAll();
}

void TCustomKlTree::SetVerticalLinesLong(bool Value) {
  if (verticalLinesLong_ == Value) return;
  verticalLinesLong_ = Value;
  if (verticalLines_) InvalidateAll();
}
