// Drag and drop of the tree view: drags started from the rows (framework and
// OLE), the drop feedback of drags over the view with automatic scrolling
// and expanding, the tree's drag object and the item hints.
#include <cmath>

#include "Forms.h"
#include "KlTreeControl.h"
#include "KlTreeStartup.h"
#include "Messages.h"

// ---------------------------------------------------------------------------
// The drag object and the OLE effects

TCursor TKlTreeDragObject::GetDragCursor(bool Accepted, int X, int Y) {
  // Drags that come from some other kind of control keep the cursor the framework picks.
  if (!Is<TCustomKlTree>(Control())) return inherited::GetDragCursor(Accepted, X, Y);
  if (!Accepted) return crKlTreeNoDrop;
  // GetKeyState returns a negative value while the key is down, so holding Ctrl shows the copy
  // cursor and releasing it the move cursor.
  return GetKeyState(VK_CONTROL) < 0 ? crKlTreeCopy : crKlTreeMove;
}

// Reduces an effect mask to one type. Later tests overwrite earlier ones, so move beats link and
// link beats copy: a mask of copy and move gives dtMove, and 0 gives dtNone.
kl::TDragType KlDropEffectToDragType(DWORD Effect) {
  kl::TDragType type = kl::dtNone;
  if (Effect & DROPEFFECT_COPY) type = kl::dtCopy;
  if (Effect & DROPEFFECT_LINK) type = kl::dtLink;
  if (Effect & DROPEFFECT_MOVE) type = kl::dtMove;
  return type;
}

// Unlike the opposite conversion, this keeps every type of the set, since OLE takes a mask of
// permitted effects. An empty set gives 0, which permits no drop.
DWORD KlDragTypesToDropEffects(kl::TDragTypes Types) {
  DWORD effects = 0;
  if (Types.Contains(kl::dtCopy)) effects |= DROPEFFECT_COPY;
  if (Types.Contains(kl::dtMove)) effects |= DROPEFFECT_MOVE;
  if (Types.Contains(kl::dtLink)) effects |= DROPEFFECT_LINK;
  return effects;
}

TDragImageList* TCustomKlTree::GetDragImages() { return view_->GetDragImages(); }

void TCustomKlTree::DoEndDrag(TObject* Target, int X, int Y) {
  inherited::DoEndDrag(Target, X, Y);
  view_->DoEndDrag(Target, X, Y);
}

// ---------------------------------------------------------------------------
// Drags that start in the view

bool TKlTreeView::DragStartMouseMove(int X, int Y) {
  // Returns true once the mouse move has been used up by a drag attempt, and false while it is
  // still an ordinary move.
  if (Dragging() || !FLeftPressed) return false;
  int section = -1;
  if (!HintItemAt(X, Y, section) || FFrameSelecting || !FTree->DragAllowed()) return false;
  const bool selection =
      FTree->MultiSelect() ? FTree->GetSelectedCount() > 0 : FSelected != nullptr;
  if (!selection) return false;
  // The pointer must travel at least 5 pixels in a straight line from the press. A move of 3
  // across and 4 down is exactly 5 and starts the drag; 3 and 3 is about 4.2 and does not.
  if (std::hypot(X - FPressCoord.X, Y - FPressCoord.Y) < 5.0) return false;
  // From here on the press counts as a drag, so a pending edit start and a postponed selection
  // change are both dropped.
  if (FEditTimer) FEditTimer->SetEnabled(false);
  FDeferSelection = false;
  FDeferItem = nullptr;
  FDragOrDblClick = true;
  if (FTree->DragType() != dtOLE) {
    BeginDrag(true, -1);
    return true;
  }
  IDataObject* data = nullptr;
  IDropSource* source = nullptr;
  kl::TDragTypes allowed;
  FTree->DoOleDragStart(data, source, allowed);
  // Cleared before the modal OLE loop, which takes the button release for itself. Left set, the
  // flag would let a later move pass the first test and start another drag.
  FLeftPressed = false;
  // The references the handler handed over are let go however the drag ends.
  struct TRelease {
    IUnknown* a;
    IUnknown* b;
    ~TRelease() {
      if (a) a->Release();
      if (b) b->Release();
    }
  } release{data, source};
  // A handler that leaves either interface null calls the drag off. The move still counts as
  // handled, DoOleDragFinish is not called, and the one reference that may have been supplied is
  // released.
  if (!data || !source) return true;
  DWORD effect = 0;
  // Blocks until the drop or the cancel. The effect starts at 0, so a drag that sets none is
  // reported to the finish handler as dtNone.
  HRESULT result = RunOleDragLoop(data, source, KlDragTypesToDropEffects(allowed), effect);
  FTree->DoOleDragFinish(KlDropEffectToDragType(effect), result);
  return true;
}

HRESULT TKlTreeView::RunOleDragLoop(IDataObject* DataObject, IDropSource* DropSource,
                                    DWORD OkEffects, DWORD& Effect) {
  return ::DoDragDrop(DataObject, DropSource, OkEffects, &Effect);
}

void TKlTreeView::DoStartDrag(TDragObject*& DragObject) {
  SetDragCursor(FTree->DragCursor());
  ClearDropTarget();
  if (FSelected || FTree->GetSelectedCount() > 0) BuildDragImages();
  if (FDragImages) {
    // The hot spot is measured from the left of the main column when columns are shown. A press at
    // 150 with LeftPosition 40 and a main section starting at 100 gives 150 + 40 - 100 = 90.
    int x = FPressCoord.X + FTree->LeftPosition();
    kl::TKlHeaderSections* sections = FHeader->Sections();
    const int main = FTree->MainTreeColumn();
    if (FTree->ShowColumns() && main >= 0 && main < sections->Count())
      x -= sections->Item(main)->Left();
    FDragImages->SetDragImage(0, x, FPressCoord.Y - FDragImageTop);
  }
  inherited::DoStartDrag(DragObject);
}

void TKlTreeView::DoEndDrag(TObject* Target, int X, int Y) {
  inherited::DoEndDrag(Target, X, Y);
  // FreeAndNil also resets the field, so GetDragImages returns null until the next drag builds a
  // new list.
  FreeAndNil(FDragImages);
  ClearDropTarget();
}

TDragImageList* TKlTreeView::GetDragImages() {
  return FDragImages && FDragImages->Count() > 0 ? FDragImages : nullptr;
}

// ---------------------------------------------------------------------------
// Drags over the view

void TKlTreeView::ClearDropTarget() {
  // The field is reset before the redraw, so painting the old row no longer finds it as the drop
  // target.
  TKlTreeItem* old = FDropTarget;
  FDropTarget = nullptr;
  if (old) old->RedrawItem(false);
}

void TKlTreeView::CMDrag(TCMDrag& Message) {
  TDragRec* rec = Message.DragRec();
  TDragObject* source = rec->Source;
  // Published before the inherited handling, so that code running inside it can already reach the
  // drag object through the tree.
  FTree->SetCurrentDragObject(source);
  if (Message.DragMessage() == dmFindTarget)
    inherited::Dispatch(Message);
  else
    inherited::CMDrag(Message);
  const bool allowed = FTree->DragAllowed();
  switch (Message.DragMessage()) {
    case dmDragEnter:
      FFrameworkDrag = true;
      break;
    case dmDragLeave:
      FFrameworkDrag = false;
      FTree->SetCurrentDragObject(nullptr);
      // Leaving only stops the expand timer, ready for reuse if the drag returns; a drop or cancel
      // frees it.
      if (FDragExpandTimer) FDragExpandTimer->SetEnabled(false);
      if (allowed) {
        FreeAndNil(FDragScrollTimer);
        if (source) source->HideDragImage();
        ClearDropTarget();
        if (source) source->ShowDragImage();
      }
      break;
    case dmDragMove:
    case dmFindTarget:
      if (allowed) {
        // The drag record holds screen coordinates, while DoDragOver works in client coordinates.
        TPoint p = ScreenToClient(rec->Pos);
        DoDragOver(source, p.X, Message.Result != 0, p.Y);
      }
      break;
    case dmDragDrop:
    case dmDragCancel:
      FFrameworkDrag = false;
      FTree->SetCurrentDragObject(nullptr);
      FreeAndNil(FDragExpandTimer);
      if (allowed) {
        FreeAndNil(FDragScrollTimer);
        ClearDropTarget();
      }
      break;
  }
}

void TKlTreeView::OnOleTargetDrag(TObject*, TDragState State, kl::TOleDragObject* Source,
                                  TShiftState Shift, int X, int Y, kl::TDragType& DragType) {
  FTree->DoOleTargetDrag(State, Source, Shift, X, Y, DragType);
  // The handler runs first because the DragType it leaves decides whether the position counts as
  // accepted.
  DoDragOver(Source, X, DragType != kl::dtNone, Y);
  if (State == dsDragLeave) ClearDropTarget();
}

void TKlTreeView::OnOleTargetDrop(TObject*, kl::TOleDragObject* Source, TShiftState Shift, int X,
                                  int Y, kl::TDragType& DragType) {
  ClearDropTarget();
  FTree->DoOleTargetDrop(Source, Shift, X, Y, DragType);
}

// The auto-scroll zones: the first row while rows lie above it, the last row
// while the tree has rows below.
static int ScrollDirection(TKlTreeView* View, TCustomKlTree* Tree, int Y, int FirstHeight,
                           int LastHeight) {
  // With a first row of 20 pixels, a last row of 20 and a client height of 300, Y up to 20 scrolls
  // up and Y from 280 scrolls down. If both zones apply, up wins.
  if (Tree->TopIndex() > 0 && Y <= FirstHeight) return -1;
  if (Tree->BottomIndex() <= Tree->VisibleCount() && Y >= View->ClientHeight() - LastHeight)
    return 1;
  return 0;
}

void TKlTreeView::DoDragOver(TDragObject* Source, int X, bool Accept, int Y) {
  if (FHintItem) HideLineHint();
  if (FRows->Count() > 0) {
    auto* first = static_cast<TKlTreeItem*>(FRows->FastGet(0));
    auto* last = static_cast<TKlTreeItem*>(FRows->FastGet(FRows->Count() - 1));
    if (ScrollDirection(this, FTree, Y, RowHeightOf(first), RowHeightOf(last)) != 0) {
      if (!FDragScrollTimer) {
        FDragScrollTimer = Create<TTimer>(this);
        FDragScrollTimer->SetEnabled(false);
      }
      // A running timer is left alone, so moving about inside the zone does not restart the first
      // wait of 1000 ms.
      if (!FDragScrollTimer->Enabled()) {
        FDragScrollTimer->OnTimer = TNotifyEvent(this, &TKlTreeView::OnDragScrollTimer);
        FDragScrollTimer->SetInterval(1000);
        FDragScrollTimer->SetEnabled(true);
      }
    }
  }
  FDropAccepted = Accept;
  TKlTreeItem* candidate = GetItemAtY(Y);
  if (candidate && !candidate->Enabled() && !FTree->IgnoreEnabled()) candidate = nullptr;
  const bool everyMove = static_cast<bool>(FTree->OnDragTargetChange);
  // An unchanged row needs no new feedback, unless a handler is assigned: it is then called on
  // every move.
  if (candidate == FDropTarget && !everyMove) return;
  // The drag image is hidden while rows are repainted beneath it, and the catch block brings it
  // back if a handler throws.
  if (Source) Source->HideDragImage();
  try {
    if (FDropTarget) FDropTarget->RedrawItem(false);
    if (everyMove) {
      TRect r = candidate ? FTree->GetItemRect(FRows->IndexOf(candidate)) : TRect(0, 0, 0, 0);
      // Adding Left and Top turns the view's client position into one relative to its parent.
      // Without a candidate the handler gets null and an empty rectangle.
      FTree->OnDragTargetChange(FTree, candidate, r, X + Left(), Y + Top());
    }
    FDropTarget = candidate;
    if (FDropTarget && FTree->ExpandOnDragOver()) {
      if (FTree->DragExpandDelay() > 0) {
        if (!FDragExpandTimer) FDragExpandTimer = Create<TTimer>(this);
        // Switching the timer off and on restarts the full delay, so a row expands only after the
        // drag has rested on it.
        FDragExpandTimer->SetEnabled(false);
        FDragExpandTimer->OnTimer = TNotifyEvent(this, &TKlTreeView::OnDragExpandTimer);
        FDragExpandTimer->SetInterval(FTree->DragExpandDelay());
        FDragExpandTimer->SetEnabled(true);
      } else if (!FDropTarget->GetExpanded()) {
        FDropTarget->Expand(false);
      }
    }
    if (FDropTarget) FDropTarget->RedrawItem(false);
    // Paints at once, while the drag image is still hidden.
    if (HandleAllocated()) Update();
  } catch (...) {
    if (Source) Source->ShowDragImage();
    throw;
  }
  if (Source) Source->ShowDragImage();
}

TPoint TKlTreeView::PointerPos() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return ScreenToClient(TPoint(p));
}

void TKlTreeView::OnDragScrollTimer(TObject*) {
  // Works as a one-shot that is armed again at the end. The first tick comes after 1000 ms, later
  // ones after DragScrollInterval, and leaving the zone or having no rows ends the series.
  FDragScrollTimer->SetEnabled(false);
  FDragScrollTimer->SetInterval(FTree->DragScrollInterval());
  if (FRows->Count() == 0) return;
  auto* first = static_cast<TKlTreeItem*>(FRows->FastGet(0));
  auto* last = static_cast<TKlTreeItem*>(FRows->FastGet(FRows->Count() - 1));
  int step = ScrollDirection(this, FTree, PointerPos().Y, RowHeightOf(first), RowHeightOf(last));
  if (step == 0) return;
  TDragObject* drag = FTree->CurrentDragObject();
  if (drag) drag->HideDragImage();
  FTree->SetVPosition(FTree->TopIndex() + step);
  if (drag) drag->ShowDragImage();
  // The scroll may have ended the drag and freed the timer with it.
  if (FDragScrollTimer) FDragScrollTimer->SetEnabled(true);
}

void TKlTreeView::OnDragExpandTimer(TObject*) {
  FDragExpandTimer->SetEnabled(false);
  // The target is checked again because it may have been cleared or expanded during the delay.
  if (!FDropTarget || FDropTarget->GetExpanded() || !FDropTarget->GetHasVisibleChildren()) return;
  TDragObject* drag = FTree->CurrentDragObject();
  if (drag) drag->HideDragImage();
  FDropTarget->Expand(false);
  if (HandleAllocated()) Update();
  if (drag) drag->ShowDragImage();
}

// Scrolls by one row at once, without a timer. The zones are half a line high: with a line height
// of 20 and a client height of 300, Y below 10 or above 290.
bool TKlTreeView::DragScrollAtEdge(TDragObject* Source, int, int Y) {
  const int half = FTree->LineHeight() / 2;
  int step = 0;
  if (Y < half && FTree->TopIndex() > 0)
    step = -1;
  else if (Y > ClientHeight() - half && FTree->BottomIndex() <= FTree->VisibleCount())
    step = 1;
  if (step == 0) return false;
  if (Source) Source->HideDragImage();
  const int before = FTree->TopIndex();
  FTree->SetVPosition(before + step);
  if (Source) Source->ShowDragImage();
  // Compares the real top index, so the result is true only if the view actually moved.
  return FTree->TopIndex() != before;
}

// ---------------------------------------------------------------------------
// Item hints

void TKlTreeView::CMHintShow(TMessage& Message) {
  THintInfo* info = reinterpret_cast<THintInfo*>(Message.LParam);
  int section = -1;
  TKlTreeItem* item = HintItemAt(info->CursorPos.X, info->CursorPos.Y, section);
  if (item) {
    WideString hint = item->GetHint();
    if (!hint.empty()) info->HintStr = WideStringToString(hint);
  }
  // Stored even when null or without hint text, because ItemHintMouseMove compares against it to
  // notice a change of row.
  FHintItemEx = item;
}

void TKlTreeView::ItemHintMouseMove(int X, int Y) {
  // With hints switched on, nothing happens until CMHintShow has recorded an item; from then on
  // this method handles moves from row to row.
  if ((!FHintItemEx && ShowHint()) || FFrameSelecting) return;
  // The tree's own hint is set first, so a row without a hint falls back to it.
  if (Application) Application->SetHint(FTree->Hint());
  SetHint(FTree->Hint());
  int section = -1;
  TKlTreeItem* item = HintItemAt(X, Y, section);
  if (!item || item == FHintItemEx) return;
  WideString hint = item->GetHint();
  if (!hint.empty()) {
    if (Application) Application->SetHint(WideStringToString(hint));
    SetHint(WideStringToString(hint));
  }
  // A hint window is not raised during a framework drag. ActivateHint expects screen coordinates.
  if (ShowHint() && !FFrameworkDrag && Application)
    Application->ActivateHint(ClientToScreen(TPoint(X, Y)));
}
