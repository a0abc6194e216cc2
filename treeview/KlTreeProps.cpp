// The writers of the tree's settings and the change handlers of its owned
// objects. Writers do not repaint: they leave refresh marks inside a bracket.
#include <algorithm>

#include "KlTreeControl.h"
#include "KlTreeRows.h"
#include "KlTreeSort.h"
#include "KlTreeSupportNames.h"
#include "KlUxTheme.h"

namespace {
// Writers that change the layout call UpdateBackgroundBitmap only when this is true; a plain
// colour fill or a centred bitmap skips the rebuild.
bool NeedsBackgroundBitmap(TKlBkGndType Type) {
  return Type != bgtColorFill && Type != bgtCenterBitmap;
}
}  // namespace

// Turning columns on is refused while the header has no sections, except during loading, when the
// value is accepted before any section exists.
void TCustomKlTree::SetShowColumns(bool Value) {
  if (!header_) return;
  if (!IsLoading() && Value && header_->Sections()->Count() == 0) return;
  if (showColumns_ == Value) return;
  showColumns_ = Value;
  // Only a tree without columns takes its width from its content, so the width is marked just when
  // columns go away; SetImages makes the same split.
  if (!Value) MarkContentWidth();
  // Placing the header reaches its resize handlers: a step of the tree.
  RunStep(this, [&] {
    // The bracket is a local of the step, so it closes after ArrangeChildren has run and before
    // RunStep gets control back.
    TKlTreeUpdateBracket b(this);
    MarkUpdateNeeded();
    MarkRecountVisible();
    MarkRepaintAll();
    MarkRowsStale();
    if (NeedsBackgroundBitmap(backgroundType_)) view_->UpdateBackgroundBitmap();
    ArrangeChildren();
  });
}

void TCustomKlTree::SetLineHeight(int Value) {
  if (autoLineHeight_) return;  // the automatic height wins
  // Zero stands for the default height and is resolved before the comparison: with a default of 18
  // and a current height of 18, writing 0 returns without leaving a mark.
  if (Value == 0) Value = DefaultLineHeight();
  if (lineHeight_ == Value) return;
  TKlTreeUpdateBracket b(this);
  lineHeight_ = Value;
  MarkRowsStale();
  MarkRepaintAll();
  MarkUpdateNeeded();
}

// Turning it on replaces the current height at once. Turning it off keeps the last automatic
// height until SetLineHeight, which is ignored while this is on, sets another.
void TCustomKlTree::SetAutoLineHeight(bool Value) {
  if (autoLineHeight_ == Value) return;
  TKlTreeUpdateBracket b(this);
  autoLineHeight_ = Value;
  if (Value) lineHeight_ = DefaultLineHeight();
  MarkUpdateNeeded();
  MarkRepaintAll();
  MarkRowsStale();
}

void TCustomKlTree::SetHeaderHeight(int Value) {
  // During loading the header is not touched; the height is only kept in
  // headerHeightWhileLoading_.
  if (IsLoading()) {
    headerHeightWhileLoading_ = Value;
    return;
  }
  // Sizing and placing the header reach its resize handlers: a step of the tree.
  RunStep(this, [&] {
    TKlTreeUpdateBracket b(this);
    MoveOwn(this, [&] { header_->SetHeight(Value); });
    ArrangeChildren();
    if (NeedsBackgroundBitmap(backgroundType_)) view_->UpdateBackgroundBitmap();
    MarkRepaintAll();
    MarkRowsStale();
    MarkUpdateNeeded();
  });
}

void TCustomKlTree::SetItemIndent(int Value) {
  if (itemIndent_ == Value) return;
  TKlTreeUpdateBracket b(this);
  itemIndent_ = Value;
  MarkUpdateNeeded();
  MarkRepaintAll();
}

// Asks the theme first and falls back to the stored checkBoxSize_ when no theme is applied, there
// is no window, the theme data does not open or the measurement fails. The stored value is never
// overwritten by the measured one.
int TCustomKlTree::CheckBoxSize() {
  if (IsThemeApplied() && HandleAllocated()) {
    kl::HTHEME theme = kl::OpenThemeData(Handle(), L"BUTTON");
    if (theme) {
      SIZE s{0, 0};
      HDC dc = GetDC(Handle());
      // The theme's check box (part 3), unchecked and normal (state 1).
      bool ok = kl::GetThemePartSize(theme, dc, 3, 1, nullptr, 1, &s) == S_OK;
      // The device context and the theme handle are both given back before the result is looked
      // at, so neither return path leaks them.
      ReleaseDC(Handle(), dc);
      kl::CloseThemeData(theme);
      // The box is treated as a square of the longer side: a part of 13 x 14 gives 14.
      if (ok) return std::max<int>(s.cx, s.cy);
    }
  }
  return checkBoxSize_;
}

// Sets the fallback only: while CheckBoxSize gets a measurement from the theme, that measurement
// is what it returns. Width and repaint marks are left only if check boxes are showing.
void TCustomKlTree::SetCheckBoxSize(int Value) {
  if (checkBoxSize_ == Value) return;
  TKlTreeUpdateBracket b(this);
  checkBoxSize_ = Value;
  if (showCheckboxes_) {
    MarkContentWidth();
    MarkRepaintAll();
  }
  MarkUpdateNeeded();
}

void TCustomKlTree::SetShowCheckboxes(bool Value) {
  if (showCheckboxes_ == Value) return;
  TKlTreeUpdateBracket b(this);
  showCheckboxes_ = Value;
  MarkContentWidth();
  MarkRepaintAll();
  MarkUpdateNeeded();
}

void TCustomKlTree::SetShowImages(bool Value) {
  if (showImages_ == Value) return;
  TKlTreeUpdateBracket b(this);
  showImages_ = Value;
  MarkContentWidth();
  // Comes after the new flag is stored, and changes nothing when the line height is fixed.
  RefreshLineHeight();
  MarkRepaintAll();
  MarkRepaintRows();
  MarkUpdateNeeded();
}

// Generates one complete writer per flag. All four flags affect what stands before an item's text,
// so each change marks the content width as well as the rows. A flag that needs other marks should
// get a writer of its own.
#define KL_TREE_WRR_WRITER(Name, Field)       \
  void TCustomKlTree::Set##Name(bool Value) { \
    if (Field == Value) return;               \
    TKlTreeUpdateBracket b(this);             \
    Field = Value;                            \
    MarkContentWidth();                       \
    MarkRepaintRows();                        \
    MarkUpdateNeeded();                       \
  }
KL_TREE_WRR_WRITER(ShowButtons, showButtons_)
KL_TREE_WRR_WRITER(ShowLines, showLines_)
KL_TREE_WRR_WRITER(ShowRoot, showRoot_)
KL_TREE_WRR_WRITER(ShowLeafButton, showLeafButton_)
#undef KL_TREE_WRR_WRITER

void TCustomKlTree::SetBkColor(TColor Value) {
  if (bkColor_ == Value) return;
  bkColor_ = Value;
  TKlTreeUpdateBracket b(this);
  MarkUpdateNeeded();
  MarkRecountVisible();
  MarkRowsStale();
  MarkRepaintAll();
}

void TCustomKlTree::SetTextColor(TColor Value) {
  if (textColor_ == Value) return;
  textColor_ = Value;
  TKlTreeUpdateBracket b(this);
  MarkUpdateNeeded();
  MarkRecountVisible();
  MarkRowsStale();
  MarkRepaintAll();
}

void TCustomKlTree::SetLinesColor(TColor Value) {
  if (linesColor_ == Value) return;
  TKlTreeUpdateBracket b(this);
  linesColor_ = Value;
  // With the lines hidden the colour is just stored; no repaint is needed, because SetShowLines
  // marks the rows when it turns them on. SetLinesStyle works the same way.
  if (showLines_) {
    MarkRepaintAll();
    MarkUpdateNeeded();
  }
}

void TCustomKlTree::SetLinesStyle(TPenStyle Value) {
  if (linesStyle_ == Value) return;
  TKlTreeUpdateBracket b(this);
  linesStyle_ = Value;
  if (showLines_) {
    MarkRepaintAll();
    MarkUpdateNeeded();
  }
}

void TCustomKlTree::SetVerticalLines(bool Value) {
  if (verticalLines_ == Value) return;
  TKlTreeUpdateBracket b(this);
  verticalLines_ = Value;
  MarkRepaintAll();
  MarkUpdateNeeded();
}

void TCustomKlTree::SetHorizontalLines(bool Value) {
  if (horizontalLines_ == Value) return;
  TKlTreeUpdateBracket b(this);
  horizontalLines_ = Value;
  RefreshLineHeight();
  MarkRepaintAll();
  MarkRepaintRows();
  MarkUpdateNeeded();
}

void TCustomKlTree::SetBarStyle(bool Value) {
  if (barStyle_ == Value) return;
  TKlTreeUpdateBracket b(this);
  barStyle_ = Value;
  // Turning the bar style on overwrites three colours of the tree. Turning it off leaves them as
  // they are, so a caller who wants the earlier colours back must set them again.
  if (Value) {
    // These writers open their own brackets inside this one, so brackets must nest. A colour that
    // already matches returns early.
    SetBkColor(clBtnFace);
    SetTextColor(clBtnText);
    SetLinesColor(clBtnShadow);
  }
  if (autoLineHeight_) lineHeight_ = DefaultLineHeight();
  MarkContentWidth();
  MarkRepaintAll();
  MarkUpdateNeeded();
}

void TCustomKlTree::SetHideFocusRect(bool Value) {
  if (hideFocusRect_ == Value) return;
  hideFocusRect_ = Value;
  // A tree that has the focus, or has no window yet, only stores the value.
  if (!Focused() && HandleAllocated()) {
    TKlTreeUpdateBracket b(this);
    MarkRepaintRows();
    MarkUpdateNeeded();
  }
}

void TCustomKlTree::SetRowSelect(bool Value) {
  // There is no test for an unchanged value, so every write marks a full repaint.
  TKlTreeUpdateBracket b(this);
  rowSelect_ = Value;
  // Full-row selection cannot outlast row selection. Turning row selection on again does not bring
  // it back.
  if (!Value) fullRowSelect_ = false;
  MarkRepaintAll();
  MarkRowsStale();
  MarkUpdateNeeded();
}

// Switches between two records of the selection: the list selection_ in a multi-select tree, and
// the single pointer FSelected otherwise. Turning it off with A and B selected and C focused
// leaves C marked, the list empty and FSelected at C.
void TCustomKlTree::SetMultiSelect(bool Value) {
  if (multiSelect_ == Value) return;
  TKlTreeUpdateBracket b(this);
  MarkUpdateNeeded();
  if (Value) {
    multiSelect_ = true;
    // The list is made on the first switch and kept from then on, so a later switch finds the old
    // object and only has to empty it.
    if (!selection_) selection_ = Create<TKlList>();
    selection_->Clear();
    // The single selection becomes the first entry of the list; with nothing selected the list
    // starts empty.
    if (view_->FSelected) selection_->Add(view_->FSelected);
    return;
  }
  // No item may stay marked selected in a single-selection tree: every mark
  // goes, and the focused item is the one selection left.
  DeselectEveryItem();
  TKlTreeItem* focused = view_->FFocused;
  // Runs while multiSelect_ is still true. The list is cleared only afterwards, so nothing this
  // call may add to it survives the switch.
  if (focused) focused->SetSelected(true);
  multiSelect_ = false;
  // The list is emptied rather than freed: the items keep asking for it.
  selection_->Clear();
  // Without a focused item this is null, and the tree ends up with no selection.
  view_->FSelected = focused;
}

void TCustomKlTree::SetSelectColumn(int Value) {
  // -1 is the lowest value accepted. With three sections 2 is the highest and 3 is ignored; during
  // loading the upper limit is not checked, as the sections may not be there yet.
  if (Value < -1) return;
  if (!IsLoading() && Value >= header_->Sections()->Count()) return;
  selectColumn_ = Value;
  // The selected column affects the picture only in a multi-select tree without row selection;
  // otherwise the value is just stored.
  if (!rowSelect_ && multiSelect_) {
    TKlTreeUpdateBracket b(this);
    MarkRepaintAll();
    MarkUpdateNeeded();
  }
}

void TCustomKlTree::SetUseCustomScrollBars(bool Value) {
  if (useCustomScrollBars_ == Value) return;
  useCustomScrollBars_ = Value;
  // The window is recreated so that the change takes effect; without a window the stored value
  // waits for the first one.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomKlTree::SetHideHorzScrollBar(bool Value) {
  if (hideHorzScrollBar_ == Value) return;
  hideHorzScrollBar_ = Value;
  ScrollBarHidingChanged();
}

void TCustomKlTree::SetHideVertScrollBar(bool Value) {
  if (hideVertScrollBar_ == Value) return;
  hideVertScrollBar_ = Value;
  ScrollBarHidingChanged();
}

// The shared second half of the two hiding writers, which store their flag before calling it so
// that the new arrangement sees it.
void TCustomKlTree::ScrollBarHidingChanged() {
  // Placing the parts reaches their resize handlers: a step of the tree.
  RunStep(this, [&] {
    TKlTreeUpdateBracket b(this);
    MarkRecountVisible();
    MarkRepaintAll();
    MarkRowsStale();
    MarkUpdateNeeded();
    ArrangeChildren();
  });
}

void TCustomKlTree::SetScrollbarOpposite(bool Value) {
  if (scrollbarOpposite_ == Value) return;
  scrollbarOpposite_ = Value;
  // The side matters only for the tree's own scroll bars; with the window's bars the flag is
  // stored and nothing moves.
  if (useCustomScrollBars_) RunStep(this, [&] { ArrangeChildren(); });
}

void TCustomKlTree::SetForcedScrollBars(TScrollStyle Value) {
  if (forcedScrollBars_ == Value) return;
  forcedScrollBars_ = Value;
  if (HandleAllocated()) {
    // The window's own scroll bars need a new window, while custom bars get by with the update
    // marked below.
    if (!useCustomScrollBars_) RecreateWnd();
    TKlTreeUpdateBracket b(this);
    MarkUpdateNeeded();
  }
}

void TCustomKlTree::SetHeaderHotTrack(bool Value) {
  headerHotTrack_ = Value;
  header_->SetTracking(Value);
}

void TCustomKlTree::SetHeaderUseTreeFont(bool Value) {
  headerUseTreeFont_ = Value;
  // Going back to the header's own font picks up any change made to headerFont_ in the meantime,
  // since HeaderFontChange does not apply it while the tree font is in use.
  header_->Font()->Assign(Value ? TControl::Font() : headerFont_);
}

void TCustomKlTree::SetHeaderSections(TKlHeaderSections* Value) {
  TKlTreeUpdateBracket b(this);
  // The sections are assigned into the header's own collection; the tree does not keep Value.
  header_->Sections()->Assign(Value);
  MarkUpdateNeeded();
  MarkRepaintRows();
}

// The drop target exists only for types other than dtFramework. It is created when leaving
// dtFramework, so changing between two other types keeps the present one. Without a view window,
// or during loading, only the type is stored here.
void TCustomKlTree::SetDragType(TKlDragType Value) {
  if (Value == dtFramework) {
    FreeAndNil(dropTarget_);
  } else if (dragType_ == dtFramework && view_->HandleAllocated() && !IsLoading()) {
    dropTarget_ = Create<TKlDropTarget>(nullptr);
    dropTarget_->OnTargetDrag = kl::TTargetDragEvent(view_, &TKlTreeView::OnOleTargetDrag);
    dropTarget_->OnTargetDrop = kl::TTargetDropEvent(view_, &TKlTreeView::OnOleTargetDrop);
    // Comes last, so that the handlers are in place before the view can receive a drag.
    dropTarget_->SetTarget(view_);
  }
  // Stored at the end because the branch above compares the old type.
  dragType_ = Value;
}

void TCustomKlTree::SetBorderStyle(TBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomKlTree::SetBorderSides(TKlBorderSides Value) {
  if (borderSides_ == Value) return;
  borderSides_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomKlTree::SetGradientSteps(int Value) {
  // A gradient needs at least one step; smaller values are ignored and the old count stays.
  if (Value < 1 || gradientSteps_ == Value) return;
  gradientSteps_ = Value;
  GradientChanged();
}

// Moves the image change link and the free notification from one list to another.
void TCustomKlTree::RelinkImageList(TCustomImageList*& AList, TCustomImageList* Value) {
  // The old list must let go of the link and the notification before the pointer is replaced, or
  // it would go on reporting to a tree that no longer uses it.
  if (AList) {
    AList->UnRegisterChanges(imageChangeLink_);
    AList->RemoveFreeNotification(this);
  }
  // AList is a reference to the tree's own field, so this line is what changes images_ or
  // images2_.
  AList = Value;
  if (AList) {
    AList->RegisterChanges(imageChangeLink_);
    AList->FreeNotification(this);
  }
}

void TCustomKlTree::SetImages(TCustomImageList* Value) {
  if (images_ == Value) return;
  TKlTreeUpdateBracket b(this);
  RelinkImageList(images_, Value);
  // During destruction the list is still unlinked, but measuring and the width calculation are
  // skipped.
  if (!IsDestroying()) {
    RefreshLineHeight();
    MarkRepaintAll();
    // Without columns the content sets the width, which is recalculated at once; with columns the
    // automatic sizing is only noted as pending.
    if (!showColumns_) {
      MarkContentWidth();
      view_->CalcTreeWidth();
    } else {
      columnsAutoSizePending_ = true;
    }
  }
  MarkRepaintRows();
  MarkUpdateNeeded();
}

void TCustomKlTree::SetImages2(TCustomImageList* Value) {
  if (images2_ == Value) return;
  TKlTreeUpdateBracket b(this);
  RelinkImageList(images2_, Value);
  if (!IsDestroying()) {
    RefreshLineHeight();
    MarkRepaintAll();
    if (!showColumns_) {
      MarkContentWidth();
      view_->CalcTreeWidth();
    }
  }
  MarkRepaintRows();
  MarkUpdateNeeded();
}

void TCustomKlTree::SetStorage(TKlIniFile* Value) {
  if (storage_ == Value) return;
  // The tree does not own the storage: it is never freed here, and the free notification tells the
  // tree when it goes away.
  if (storage_) storage_->RemoveFreeNotification(this);
  storage_ = Value;
  if (storage_) storage_->FreeNotification(this);
}

void TCustomKlTree::SetImageForm(TKlImageForm* Value) {
  if (imageForm_ == Value) return;
  if (imageForm_) {
    if (imgFormLink_) imageForm_->UnregisterChanges(imgFormLink_);
    imageForm_->RemoveFreeNotification(this);
  }
  imageForm_ = Value;
  if (imageForm_) {
    imageForm_->RegisterChanges(imgFormLink_);
    imageForm_->FreeNotification(this);
  }
  if (HandleAllocated() && !IsDestroying()) Invalidate();
}

void TCustomKlTree::SetSortSection(int Value) {
  sortSection_ = Value;
  // Happens even when the section is unchanged, so writing the same value again reduces a sort
  // over several sections to this one.
  if (extraSortSections_) extraSortSections_->Clear();
}

void TCustomKlTree::SetFilteredVisibility(bool Value) {
  if (filteredVisibility_ == Value) return;
  TKlTreeUpdateBracket b(this);
  filteredVisibility_ = Value;
  // The filter is applied only when turning it on, and before the marks that have the visible rows
  // counted again.
  if (Value) ApplyFilterVisibility();
  MarkRecountVisible();
  MarkRowsStale();
  MarkRepaintAll();
  MarkContentWidth();
  MarkRepaintRows();
  MarkUpdateNeeded();
}

void TCustomKlTree::SetCustomCheckboxes(bool Value) {
  if (customCheckboxes_ == Value) return;
  customCheckboxes_ = Value;
  if (showCheckboxes_) {
    TKlTreeUpdateBracket b(this);
    MarkUpdateNeeded();
    MarkRepaintAll();
  }
}

void TCustomKlTree::SetCustomPlusMinus(bool Value) {
  if (customPlusMinus_ == Value) return;
  TKlTreeUpdateBracket b(this);
  customPlusMinus_ = Value;
  MarkContentWidth();
  MarkRepaintAll();
  MarkUpdateNeeded();
}

// ---------------------------------------------------------------------------
// Change handlers of the owned objects

void TCustomKlTree::RefreshLineHeight() {
  // A fixed height stays as it is. Callers must hold a bracket and call MarkUpdateNeeded
  // themselves, since this leaves only the marks for a changed height.
  if (!autoLineHeight_) return;
  int h = DefaultLineHeight();
  if (h == lineHeight_) return;
  // Shorter rows uncover space below the last one: ten rows going from 20 to 16 pixels leave 40
  // pixels of old picture, which repainting the rows alone would not clear.
  if (h < lineHeight_) MarkRepaintAll();
  lineHeight_ = h;
  MarkRowsStale();
}

void TCustomKlTree::FontChange(TObject*) {
  // A font change raised while the view paints is ignored; marking the tree here would ask for
  // another paint from inside the current one.
  if (view_->FPainting) return;
  TKlTreeUpdateBracket b(this);
  // The tree now has a font of its own and must stop following its parent's.
  SetParentFont(false);
  Canvas()->Font()->Assign(TControl::Font());
  if (headerUseTreeFont_) header_->Font()->Assign(TControl::Font());
  RefreshLineHeight();
  MarkRepaintRows();
  MarkUpdateNeeded();
  // Reaches CMFontChanged, which passes the font on to the view and both scroll bars.
  Perform(CM_FONTCHANGED, 0, 0);
  if (!IsLoading()) RefreshHTMLItems();
}

// Hands the tree's font to its parts; the header gets it only when it uses the tree font. HTML
// items are not rendered again here: FontChange and ApplyFontToItems do that after sending the
// message.
void TCustomKlTree::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  Canvas()->Font()->Assign(TControl::Font());
  if (headerUseTreeFont_) header_->Font()->Assign(TControl::Font());
  view_->Font()->Assign(TControl::Font());
  hScrollBar_->Font()->Assign(TControl::Font());
  vScrollBar_->Font()->Assign(TControl::Font());
  TKlTreeUpdateBracket b(this);
  MarkRepaintRows();
  MarkUpdateNeeded();
}

void TCustomKlTree::HeaderFontChange(TObject*) {
  // The header takes the font's height: a step of the tree.
  if (!headerUseTreeFont_ && header_)
    RunStep(this, [&] { MoveOwn(this, [&] { header_->Font()->Assign(headerFont_); }); });
}

void TCustomKlTree::ImageListChange(TObject*) {
  if (view_->FPainting) return;
  TKlTreeUpdateBracket b(this);
  RefreshLineHeight();
  MarkUpdateNeeded();
  MarkRepaintRows();
}

void TCustomKlTree::ButtonPictureChange(TObject*) {
  // The pictures are not in use, so a change to them needs no repaint; SetCustomPlusMinus marks
  // one when they come into use.
  if (!customPlusMinus_) return;
  TKlTreeUpdateBracket b(this);
  RefreshLineHeight();
  if (autoLineHeight_) MarkRecountVisible();
  MarkRepaintRows();
  MarkUpdateNeeded();
}

void TCustomKlTree::BackgroundChange(TObject*) {
  // An emptied picture turns the background back to a colour fill. Loading a picture does not
  // choose a type, so that must be set separately.
  if (background_->Empty()) {
    backgroundType_ = bgtColorFill;
    return;
  }
  view_->UpdateBackgroundBitmap();
  // The bitmap is brought up to date for any type, but the view repaints only if it shows the
  // picture and is ready to paint.
  if (backgroundType_ != bgtColorFill && !view_->ComponentState().Contains(csLoading) &&
      view_->HandleAllocated())
    view_->Invalidate();
}

void TCustomKlTree::ImageFormChange(TObject*) {
  if (HandleAllocated()) Invalidate();
}

void TCustomKlTree::ApplyFontToItems() {
  Perform(CM_FONTCHANGED, 0, 0);
  if (!IsLoading()) RefreshHTMLItems();
}

void TCustomKlTree::RefreshHTMLItems() {
  for (int i = 0; i < allItems_->Count(); ++i) {
    auto* item = static_cast<TKlTreeItem*>(allItems_->FastGet(i));
    // Only HTML items hold rendered text that depends on the font; the others are skipped.
    if (!item->IsHTML()) continue;
    item->ReRenderMainText();
    item->ReRenderAllTexts();
  }
}

void TCustomKlTree::ScrollBarMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  // A click on a scroll bar moves the focus to the view, so that the keyboard works on the items,
  // and only if both the view and the tree can take it.
  if (!view_->Focused() && view_->CanFocus() && CanFocus()) view_->SetFocus();
}

void TCustomKlTree::ScrollBarStylesChange(TObject*) {
  // Arranging can itself change the bars; without this test such a change would start a second
  // arrangement inside the first.
  if (arranging_ || IsLoading()) return;
  RunStep(this, [&] {
    ArrangeChildren();
    UpdateScrollBars();
  });
}

void TCustomKlTree::HorzScrollDrawPart(TObject* Sender, TCanvas* Canvas, const TRect& R,
                                       TKlScrollBarPart Part, bool Enabled, bool Focused,
                                       bool Pressed, bool& DefaultDraw) {
  // DefaultDraw is passed by reference, so the handler's answer goes back to the bar; with no
  // handler it keeps the value the bar gave it.
  if (OnHorzScrollDrawPart)
    OnHorzScrollDrawPart(Sender, Canvas, R, Part, Enabled, Focused, Pressed, DefaultDraw);
}

void TCustomKlTree::VertScrollDrawPart(TObject* Sender, TCanvas* Canvas, const TRect& R,
                                       TKlScrollBarPart Part, bool Enabled, bool Focused,
                                       bool Pressed, bool& DefaultDraw) {
  if (OnVertScrollDrawPart)
    OnVertScrollDrawPart(Sender, Canvas, R, Part, Enabled, Focused, Pressed, DefaultDraw);
}

void TCustomKlTree::HorzScrollHintNeeded(TObject* Sender, int TrackPosition, TKlFString& Hint) {
  if (OnHorzScrollHintNeeded) OnHorzScrollHintNeeded(Sender, TrackPosition, Hint);
}

// An item's own text is markup only when the item is an HTML item, as in its
// line hint; a handler's hint keeps the bar's markup.
void TCustomKlTree::VertScrollHintNeeded(TObject* Sender, int TrackPosition, TKlFString& Hint) {
  vScrollBar_->SetIsHTML(true);
  if (OnVertScrollHintNeeded) OnVertScrollHintNeeded(Sender, TrackPosition, Hint);
  // A handler's text wins. Without one, the hint shows the item's text in the sorted column, so an
  // unsorted tree has none.
  if (!Hint.empty() || sortSection_ < 0) return;
  TKlTreeItem* item = nullptr;
  // Walks the shown items up to the tracked one: for position 5, items 0 to 4 continue the walk
  // and item 5 is kept and ends it. A position past the last item leaves item null and the hint
  // empty.
  KlForEachShown(view_->Model(), [&](TKlTreeItem* Item, int Index) {
    if (Index == TrackPosition) item = Item;
    return Index < TrackPosition;
  });
  if (!item) return;
  vScrollBar_->SetIsHTML(item->IsHTML());
  if (virtualityLevel_ != vlNone) {
    Hint = DoVirtualTextNeeded(item, sortSection_);
  } else if (sortSection_ == mainTreeColumn_) {
    Hint = item->GetText();
  } else {
    // The column texts leave out the main column, so sections after it move down by one: with the
    // main column at 1, section 3 reads text 2 and section 0 reads text 0.
    int column = sortSection_ > mainTreeColumn_ ? sortSection_ - 1 : sortSection_;
    TKlWideStringList* texts = item->ColumnText();
    if (texts && column >= 0 && column < texts->GetCount()) Hint = texts->Get(column);
  }
}

// ---------------------------------------------------------------------------
// What the items ask of the tree

TSortTypes TCustomKlTree::FieldTypeToSortType(TKlFieldType FieldType) {
  return KlFieldTypeToSortType(FieldType);
}

// The index goes to the section list as it is, here and in the three functions below, so callers
// must pass an existing section.
int TCustomKlTree::SectionLeft(int SectionIndex) {
  return header_->Sections()->Item(SectionIndex)->Left();
}
int TCustomKlTree::SectionRight(int SectionIndex) {
  return header_->Sections()->Item(SectionIndex)->Right();
}
TKlFieldType TCustomKlTree::SectionFieldType(int SectionIndex) {
  return header_->Sections()->Item(SectionIndex)->FieldType();
}
TKlSSortMode TCustomKlTree::SectionSortMode(int SectionIndex) {
  return header_->Sections()->Item(SectionIndex)->SortMode();
}

// The items' render data are the renderer's own objects under the tree's
// opaque name.
::TKlHTMLData* TCustomKlTree::TRendererAdapter::CreateData() {
  // The pointer may only be handed back to this adapter, which casts it to the renderer's type
  // again before using or destroying it.
  return reinterpret_cast<::TKlHTMLData*>(tree_->render_->CreateData());
}

void TCustomKlTree::TRendererAdapter::DestroyData(::TKlHTMLData* Data) {
  tree_->render_->DestroyData(reinterpret_cast<kl::TKlHTMLData*>(Data));
}

void TCustomKlTree::TRendererAdapter::PrepareToData(::TKlHTMLData* Data, const WideString& Text,
                                                    const TKlHTMLDataFormat& Format) {
  auto* d = reinterpret_cast<kl::TKlHTMLData*>(Data);
  // The defaults must be filled in before PrepareToData, which receives them through the same
  // object as the text.
  d->DefaultStyle = Format.Style;
  d->DefaultFont = Format.FontName;
  d->DefaultSize = Format.FontSize;
  d->Charset = static_cast<uint8_t>(Format.Charset);
  d->DefaultColor = Format.Color;
  tree_->render_->PrepareToData(Text, 0, false, d);
}
