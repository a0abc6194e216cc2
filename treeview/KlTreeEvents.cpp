// The tree's event dispatchers, the forwarders of the view's input and the
// handlers of the header's events.
#include "KlTreeControl.h"
#include "KlTreeSupportNames.h"

// ---------------------------------------------------------------------------
// Dispatchers: each fires its event when a handler is assigned and otherwise
// answers the default.

// While focus and selection move off deleted items nobody is asked.
bool TCustomKlTree::DoChanging(TKlTreeItem* Item) {
  // Starts as true, so a missing handler or a suppressed call permits the change; only a handler
  // can refuse it.
  bool allow = true;
  if (OnChanging && eventSuppression_ == 0) OnChanging(this, Item, allow);
  return allow;
}
void TCustomKlTree::DoItemChange(TKlTreeItem* Item, TItemChangeMode ChangeMode) {
  if (OnItemChange) OnItemChange(this, Item, ChangeMode);
}
// CanProcess is the caller's variable: a handler can veto through it, and without one the caller's
// own value stands. DoItemCollapsing works the same way.
void TCustomKlTree::DoItemExpanding(TKlTreeItem* Item, bool& CanProcess) {
  if (OnItemExpanding) OnItemExpanding(this, Item, CanProcess);
}
void TCustomKlTree::DoItemCollapsing(TKlTreeItem* Item, bool& CanProcess) {
  if (OnItemCollapsing) OnItemCollapsing(this, Item, CanProcess);
}
void TCustomKlTree::DoItemExpand(TKlTreeItem* Item) {
  if (OnItemExpand) OnItemExpand(this, Item);
}
void TCustomKlTree::DoItemCollapse(TKlTreeItem* Item) {
  if (OnItemCollapse) OnItemCollapse(this, Item);
}
void TCustomKlTree::DoItemChecked(TKlTreeItem* Item) {
  if (OnItemChecked) OnItemChecked(this, Item);
}
// Stays silent during destruction and while eventSuppression_ is not 0, the same counter that
// DoChanging tests.
void TCustomKlTree::DoItemFocused() {
  if (OnItemFocused && !IsDestroying() && eventSuppression_ == 0) OnItemFocused(this);
}
// Unlike DoItemFocused this does not look at eventSuppression_, so selection changes are still
// reported while focus events are held back.
void TCustomKlTree::DoItemSelectedChange(TKlTreeItem* Item) {
  if (OnItemSelectedChange && !IsDestroying()) OnItemSelectedChange(this, Item);
}
void TCustomKlTree::DoItemDeletion(TKlTreeItem* Item) {
  if (OnItemDeletion) OnItemDeletion(this, Item);
}
// The event takes the stream before the item, the reverse of this method's parameters; DoItemLoad
// swaps them too.
void TCustomKlTree::DoItemSave(TKlTreeItem* Item, TStream* Stream) {
  if (OnItemSave) OnItemSave(this, Stream, Item);
}
void TCustomKlTree::DoItemLoad(TKlTreeItem* Item, TStream* Stream) {
  if (OnItemLoad) OnItemLoad(this, Stream, Item);
}
// The item is not passed on: the handler gets only the stream and the style, here and in
// DoCellStyleLoad.
void TCustomKlTree::DoCellStyleSave(TKlTreeItem*, TStream* Stream, TKlCellStyle* Style) {
  if (OnCellStyleSave) OnCellStyleSave(this, Stream, Style);
}
void TCustomKlTree::DoCellStyleLoad(TKlTreeItem*, TStream* Stream, TKlCellStyle* Style) {
  if (OnCellStyleLoad) OnCellStyleLoad(this, Stream, Style);
}
void TCustomKlTree::DoSortBegin() {
  if (OnSortBegin) OnSortBegin(this);
}
void TCustomKlTree::DoSortEnd() {
  if (OnSortEnd) OnSortEnd(this);
}
// Without a handler any two items compare as equal.
int TCustomKlTree::DoCompareItems(TKlTreeItem* Item1, TKlTreeItem* Item2) {
  int res = 0;
  if (OnCompareItems) OnCompareItems(this, Item1, Item2, res);
  return res;
}
// Passes on the Sender it was given, where the neighbouring dispatchers name the tree itself.
void TCustomKlTree::DoHeaderColumnDraw(TObject* Sender, TCanvas* Canvas, TKlHeaderSection* Section,
                                       const TRect& R, bool Pressed) {
  if (OnHeaderColumnDraw) OnHeaderColumnDraw(Sender, Canvas, Section, R, Pressed);
}
// SectionIndex is -1 when HeaderSectionResize was called without a section.
void TCustomKlTree::DoHeaderColumnResize(int SectionIndex) {
  if (OnHeaderColumnResize) OnHeaderColumnResize(this, SectionIndex);
}
void TCustomKlTree::DoHeaderColumnClick(int SectionIndex) {
  if (OnHeaderColumnClick) OnHeaderColumnClick(this, SectionIndex);
}
void TCustomKlTree::DoHeaderColumnMove(TKlHeaderSection* Section, int OldPos, int NewPos) {
  if (OnHeaderColumnMove) OnHeaderColumnMove(this, Section, OldPos, NewPos);
}
void TCustomKlTree::DoHeaderResize() {
  if (OnHeaderResize) OnHeaderResize(this);
}
// Text is handed on by reference, so what the handler writes into it reaches the caller.
void TCustomKlTree::DoHeaderLookup(TKlHeaderSection* Section, AnsiString& Text) {
  if (OnHeaderLookup) OnHeaderLookup(this, Section, Text);
}
void TCustomKlTree::DoHeaderLookupDone(TKlHeaderSection* Section, const AnsiString& Text,
                                       bool Accepted) {
  if (OnHeaderLookupDone) OnHeaderLookupDone(this, Section, Text, Accepted);
}
void TCustomKlTree::DoHeaderSectionExpand(TKlHeaderSection* Section) {
  if (OnHeaderSectionExpand) OnHeaderSectionExpand(this, Section);
}
void TCustomKlTree::DoHeaderSectionCollapse(TKlHeaderSection* Section) {
  if (OnHeaderSectionCollapse) OnHeaderSectionCollapse(this, Section);
}
void TCustomKlTree::DoHeaderSectionMeasure(TKlHeaderSection* Section, TPoint& Size) {
  if (OnHeaderSectionMeasure) OnHeaderSectionMeasure(this, Section, Size);
}
void TCustomKlTree::DoHotTrack(TKlTreeItem* OldItem, TKlTreeItem* NewItem) {
  if (OnHotTrack) OnHotTrack(this, OldItem, NewItem);
}
void TCustomKlTree::DoScroll(TScrollBarKind ScrollBarKind, int ScrollCode) {
  if (OnScroll) OnScroll(this, ScrollBarKind, ScrollCode);
}
// Size belongs to the caller and keeps its value when no handler is assigned.
void TCustomKlTree::DoMeasureItemPart(TKlTreeItem* Item, int PartIndex, TPoint& Size) {
  if (OnMeasureItemPart) OnMeasureItemPart(this, Item, PartIndex, Size);
}
// There is no default painting here: without a handler the surface stays as the caller left it.
void TCustomKlTree::DoItemDraw(TKlTreeItem* Item, TCanvas* Surface, const TRect& R,
                               int SectionIndex) {
  if (OnItemDraw) OnItemDraw(this, Item, Surface, R, SectionIndex);
}
// The handler can switch the focus rectangle on or off through DrawFocusRect, which the caller
// reads back.
void TCustomKlTree::DoItemPostDraw(TCanvas* Canvas, TKlTreeItem* Item, const TRect& ItemRect,
                                   bool& DrawFocusRect) {
  if (OnItemPostDraw) OnItemPostDraw(this, Canvas, Item, ItemRect, DrawFocusRect);
}
// X and Y arrive relative to the view and are shifted by its position within the tree: with the
// view's top at 20, a Y of 5 is reported as 25. DragType goes through by reference, so the
// handler's choice returns to the caller.
void TCustomKlTree::DoOleTargetDrag(TDragState State, kl::TOleDragObject* Source, TShiftState Shift,
                                    int X, int Y, kl::TDragType& DragType) {
  if (OnOleTargetDrag)
    OnOleTargetDrag(this, State, Source, Shift, X + view_->Left(), Y + view_->Top(), DragType);
}
void TCustomKlTree::DoOleTargetDrop(kl::TOleDragObject* Source, TShiftState Shift, int X, int Y,
                                    kl::TDragType& DragType) {
  if (OnOleTargetDrop)
    OnOleTargetDrop(this, Source, Shift, X + view_->Left(), Y + view_->Top(), DragType);
}
// The two interface pointers and the effects are all references: a handler may replace any of
// them, and without one the caller's values are used unchanged.
void TCustomKlTree::DoOleDragStart(IDataObject*& DataObj, IDropSource*& DropSource,
                                   kl::TDragTypes& OkEffects) {
  if (OnOleDragStart) OnOleDragStart(this, DataObj, DropSource, OkEffects);
}
void TCustomKlTree::DoOleDragFinish(kl::TDragType Effect, HRESULT Result) {
  if (OnOleDragFinish) OnOleDragFinish(this, Effect, Result);
}
// Text, MousePos and DoShowHint are open to the handler, which can thus reword, move or suppress
// the hint.
void TCustomKlTree::DoShowLineHint(TKlTreeItem* Item, kl::TKlHeaderSection* Section,
                                   WideString& Text, THintWindow* HintWindow, TPoint& MousePos,
                                   bool& DoShowHint) {
  if (OnShowLineHint) OnShowLineHint(this, Item, Section, Text, HintWindow, MousePos, DoShowHint);
}
void TCustomKlTree::DoAfterSelectionChange() {
  if (OnAfterSelectionChange) OnAfterSelectionChange(this);
}
// Each call starts with an empty string, so a cell that no handler fills reads as empty.
// DoEditItem takes its starting text from here for cells outside the main column of a virtual
// tree.
WideString TCustomKlTree::DoVirtualTextNeeded(TKlTreeItem* Item, int SectionIndex) {
  WideString text;
  if (OnVirtualTextNeeded) OnVirtualTextNeeded(this, Item, SectionIndex, text);
  return text;
}
WideString TCustomKlTree::DoVirtualHintNeeded(TKlTreeItem* Item) {
  WideString hint;
  if (OnVirtualHintNeeded) OnVirtualHintNeeded(this, Item, hint);
  return hint;
}
void TCustomKlTree::DoVirtualValueNeeded(TKlTreeItem* Item, int SectionIndex, int VarType,
                                         Variant& Value) {
  // Cleared before the event, so a value left over from an earlier call cannot pass for this
  // cell's.
  Value = Variant();
  if (OnVirtualValueNeeded) OnVirtualValueNeeded(this, Item, SectionIndex, VarType, Value);
}
// The handler fills the caller's style object in place; without a handler the style keeps what it
// already held.
void TCustomKlTree::DoVirtualStyleNeeded(TKlTreeItem* Item, int SectionIndex, TKlCellStyle* Style) {
  if (OnVirtualStyleNeeded) OnVirtualStyleNeeded(this, Item, SectionIndex, Style);
}
// The item's own index is the default and the handler may replace it. The result is not checked
// against an image list here, so a caller has to test the range before drawing, as DrawDragRow
// does.
int TCustomKlTree::DoGetPicture(TKlTreeItem* Item) {
  int index = Item->ImageIndex();
  if (OnItemPicDraw) OnItemPicDraw(this, Item, index);
  return index;
}
// Same scheme as DoGetPicture, but with the second index and its own event, so the two pictures
// can be overridden separately.
int TCustomKlTree::DoGetPicture2(TKlTreeItem* Item) {
  int index = Item->ImageIndex2();
  if (OnItemPicDraw2) OnItemPicDraw2(this, Item, index);
  return index;
}
void TCustomKlTree::DoUnassignedEvent1(int Value) {
  if (OnUnassignedEvent1) OnUnassignedEvent1(this, Value);
}
void TCustomKlTree::DoUnassignedEvent2(TKlTreeItem* Item, int Value, bool& Flag) {
  if (OnUnassignedEvent2) OnUnassignedEvent2(this, Item, Value, Flag);
}
void TCustomKlTree::DoUnassignedEvent3(TKlTreeItem* Item, int Value, bool& Flag) {
  if (OnUnassignedEvent3) OnUnassignedEvent3(this, Item, Value, Flag);
}

// Image is a reference to the caller's pointer; with no handler the pointer is left as it came in.
// The original sender is dropped and the tree reported instead.
void TCustomKlTree::DoHTMLImageNeeded(TObject*, const WideString& Src, TBitmap*& Image) {
  if (OnHTMLImageNeeded) OnHTMLImageNeeded(this, Src, Image);
}

// ---------------------------------------------------------------------------
// The view's events, moved into the tree's client coordinates.

void TCustomKlTree::ViewClick(TObject*) {
  if (OnClick) OnClick(this);
}
void TCustomKlTree::ViewDblClick(TObject*) {
  if (OnDblClick) OnDblClick(this);
}
// The tree's handlers see the tree where the view or a tree's drag object
// stands for it.
static TObject* ReportedSource(TObject* Source, TKlTreeView* View, TCustomKlTree* Tree) {
  // The view is tested first, then a tree's drag object, which is replaced by its control. Any
  // other source is returned as it is, including null, for which dynamic_cast yields null.
  if (Source == View) return Tree;
  if (auto* drag = dynamic_cast<TKlTreeDragObject*>(Source)) return drag->Control();
  return Source;
}

// The source is translated before the event, so a handler can compare it directly with a tree.
void TCustomKlTree::ViewDragDrop(TObject*, TObject* Source, int X, int Y) {
  Source = ReportedSource(Source, view_, this);
  if (OnDragDrop) OnDragDrop(this, Source, X + view_->Left(), Y + view_->Top());
}
void TCustomKlTree::ViewDragOver(TObject*, TObject* Source, int X, int Y, TDragState State,
                                 bool& Accept) {
  // Refusal is the default whatever the caller passed in; a drop is accepted only when the handler
  // sets this to true.
  Accept = false;
  Source = ReportedSource(Source, view_, this);
  if (OnDragOver) OnDragOver(this, Source, X + view_->Left(), Y + view_->Top(), State, Accept);
}
// The target is passed on untranslated, unlike the source in ViewDragOver and ViewDragDrop; only
// the coordinates are shifted.
void TCustomKlTree::ViewEndDrag(TObject*, TObject* Target, int X, int Y) {
  if (OnViewEndDrag) OnViewEndDrag(this, Target, X + view_->Left(), Y + view_->Top());
}
void TCustomKlTree::ViewEnter(TObject*) {
  if (OnEnter) OnEnter(this);
}
void TCustomKlTree::ViewExit(TObject*) {
  if (OnExit) OnExit(this);
}
// Key is a reference throughout, so a handler that changes it also changes what the caller goes on
// with. ViewKeyPress and ViewKeyUp do the same.
void TCustomKlTree::ViewKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TCustomKlTree::ViewKeyPress(TObject*, char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TCustomKlTree::ViewKeyUp(TObject*, uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TCustomKlTree::ViewMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X + view_->Left(), Y + view_->Top());
}
void TCustomKlTree::ViewMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X + view_->Left(), Y + view_->Top());
}
void TCustomKlTree::ViewMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X + view_->Left(), Y + view_->Top());
}
void TCustomKlTree::ViewStartDrag(TObject*, TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
  // Comes after the event so that a handler's own object wins. The default is an object that
  // ReportedSource recognises, so drag handlers see a tree as the source.
  if (!DragObject) DragObject = Create<TKlTreeDragObject>(this);
}
void TCustomKlTree::ViewMouseWheel(TObject*, TShiftState Shift, int WheelDelta, TPoint MousePos,
                                   bool& Handled) {
  // The tree's own wheel method decides, and its answer overwrites whatever Handled contained. The
  // two directional variants below follow the same path.
  Handled = DoMouseWheel(Shift, WheelDelta, MousePos);
}
void TCustomKlTree::ViewMouseWheelDown(TObject*, TShiftState Shift, TPoint MousePos,
                                       bool& Handled) {
  Handled = DoMouseWheelDown(Shift, MousePos);
}
void TCustomKlTree::ViewMouseWheelUp(TObject*, TShiftState Shift, TPoint MousePos, bool& Handled) {
  Handled = DoMouseWheelUp(Shift, MousePos);
}

// ---------------------------------------------------------------------------
// The header's events

void TCustomKlTree::HeaderDrawSection(TObject* Sender, TCanvas* Canvas, TKlHeaderSection* Section,
                                      TRect R, bool Pressed) {
  DoHeaderColumnDraw(Sender, Canvas, Section, R, Pressed);
}

void TCustomKlTree::HeaderResize() {
  // Nothing is marked while the view paints. HeaderResizeNotify still fires its event in that
  // case, as only this method returns early.
  if (view_->FPainting) return;
  TKlTreeUpdateBracket b(this);
  MarkUpdateNeeded();
  MarkRepaintRows();
  MarkRowsStale();
  // Only a height other than the one in use changes the room left for the rows. Then the visible
  // rows must be counted again and the children rearranged; a mere width change needs neither.
  if (header_->Height() != headerHeightInUse_) {
    MarkRepaintAll();
    MarkRecountVisible();
    ArrangeChildren();
  }
  // Brings the header back to the tree's horizontal scroll position, so that captions and columns
  // stay in line.
  if (header_->LeftPos() != leftPosition_) header_->SetLeftPos(leftPosition_);
}

// The tree's own bookkeeping comes first, so the handler runs after the marks are set and their
// bracket has ended.
void TCustomKlTree::HeaderResizeNotify(TObject*) {
  HeaderResize();
  DoHeaderResize();
}

void TCustomKlTree::HeaderSectionResize(TObject*, TKlHeaderSection* Section) {
  TKlTreeUpdateBracket b(this);
  // Fired inside the bracket and before the marks, so changes the handler makes to the tree fall
  // within the same update. A missing section is reported as -1.
  DoHeaderColumnResize(Section ? Section->Index() : -1);
  MarkUpdateNeeded();
  MarkRepaintRows();
  MarkRowsStale();
  // The vertical lines follow the column edges, so repainting the rows alone is not enough when
  // they are shown.
  if (verticalLines_) MarkRepaintAll();
}

void TCustomKlTree::HeaderSectionDelete(TObject*, TKlHeaderSection* Section) {
  // Must precede the test of showColumns_ below, which chooses its mark by the state after the
  // last section has gone.
  if (header_->Sections()->Count() == 0) SetShowColumns(false);
  TKlTreeUpdateBracket b(this);
  if (showColumns_)
    MarkRowsStale();
  else
    MarkContentWidth();
  ArrangeChildren();
  if (extraSortSections_) {
    // -1 stands for two cases, no section given and a section that is not a sort key; the next
    // condition tells them apart.
    int i = Section ? extraSortSections_->IndexOf(Section) : -1;
    // A known section that is not among the extra sort keys leaves the sorting alone. Without a
    // section the list is purged instead, running from the end so that a deletion does not shift
    // entries still to be visited: after removing index 1, index 0 is still in place.
    if (!Section || i >= 0) {
      if (i >= 0) extraSortSections_->Delete(i);
      // Without the section every one the header no longer holds goes.
      for (int k = extraSortSections_->Count() - 1; !Section && k >= 0; --k)
        if (header_->Sections()->IndexOfSection(
                static_cast<TKlHeaderSection*>(extraSortSections_->FastGet(k))) < 0)
          extraSortSections_->Delete(k);
      // The sort keys may have changed, so the present order may no longer match them. The sort is
      // only noted here, and for a missing section even if the purge removed nothing.
      if (sortMode_ == smClick || sortMode_ == smAddClick) sortPending_ = true;
    }
  }
  MarkUpdateNeeded();
}

void TCustomKlTree::HeaderMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X,
                                    int Y) {
  // A press on the header cancels an open edit before the handler hears of it, so the handler does
  // not run with an editor still pending. The coordinates are passed on without the view's offset.
  view_->DoEndEdit(true);
  if (OnHeaderMouseDown) OnHeaderMouseDown(this, Button, Shift, X, Y);
}

void TCustomKlTree::HeaderSectionMove(TObject*, TKlHeaderSection* Section, int OldPos, int NewPos) {
  {
    // The inner block ends the bracket before the event fires, so the handler runs outside this
    // update.
    TKlTreeUpdateBracket b(this);
    MarkRepaintAll();
    MarkUpdateNeeded();
  }
  DoHeaderColumnMove(Section, OldPos, NewPos);
}

void TCustomKlTree::HeaderSectionShowHide(TObject*, TKlHeaderSection*) {
  TKlTreeUpdateBracket b(this);
  MarkRepaintAll();
  MarkContentWidth();
  // Once the sections fit into the view there is nothing left to scroll to: with sections 300
  // wide, a view of 400 and a left position of 50, the first 50 pixels would otherwise stay out of
  // sight.
  if (header_->SectionsWidth() < view_->Width()) {
    header_->Invalidate();
    SetLeftPosition(0);
  }
  MarkUpdateNeeded();
}

void TCustomKlTree::HeaderSectionChange(TObject*, TKlHeaderSection* Section,
                                        TSectionChangeMode Change) {
  // A missing section counts as invisible, so its change causes no repaint.
  bool visible = Section && Section->Visible();
  // A style change matters only while columns decide about owner drawing, whereas an alignment
  // change always affects a visible column.
  if (Change == scmAlign || (ownerDrawByColumn_ && Change == scmStyle)) {
    if (visible) {
      TKlTreeUpdateBracket b(this);
      MarkRepaintAll();
    }
  } else if (Change == scmPassword) {
    // A password change needs no update bracket: the view alone is invalidated, and only if it
    // already has a window. Other kinds of change are ignored here.
    if (visible && view_->HandleAllocated()) view_->Invalidate();
  }
}

void TCustomKlTree::HeaderSectionCreate(TObject*, TKlHeaderSection*) {
  TKlTreeUpdateBracket b(this);
  MarkUpdateNeeded();
  // Children are arranged again for a new section, as they are after a deletion.
  ArrangeChildren();
}

void TCustomKlTree::HeaderSectionLookupDone(TObject*, TKlHeaderSection* Section,
                                            const AnsiString& Text, bool Accepted) {
  DoHeaderLookupDone(Section, Text, Accepted);
}

void TCustomKlTree::HeaderSectionExpand(TObject*, TKlHeaderSection* Section) {
  // The event comes before the bracket and the marks, so the repaint requested below also covers
  // what the handler changes.
  DoHeaderSectionExpand(Section);
  TKlTreeUpdateBracket b(this);
  MarkUpdateNeeded();
  MarkRepaintAll();
}

void TCustomKlTree::HeaderSectionCollapse(TObject*, TKlHeaderSection* Section) {
  // The same order as on expansion: the handler first, then the marks for a full repaint.
  DoHeaderSectionCollapse(Section);
  TKlTreeUpdateBracket b(this);
  MarkUpdateNeeded();
  MarkRepaintAll();
}

void TCustomKlTree::DoHeaderSectionAutoSize(int SectionIndex) {
  if (OnHeaderSectionAutoSize) OnHeaderSectionAutoSize(this, SectionIndex);
}

void TCustomKlTree::HeaderSectionFilterCall(TObject*, TKlHeaderSection* Section) {
  // The event carries an index rather than the section, with -1 standing for none.
  if (OnHeaderSectionFilterCall) OnHeaderSectionFilterCall(this, Section ? Section->Index() : -1);
}

void TCustomKlTree::HeaderSectionMeasure(TObject*, TKlHeaderSection* Section, TPoint& Size) {
  // Size is passed along by reference, so a handler's measurement travels back to the header.
  DoHeaderSectionMeasure(Section, Size);
}
