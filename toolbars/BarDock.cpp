/*
 * Lays out dockable windows in the rows of a dock and paints the strip behind them. associated_
 * holds the windows that belong to the dock, floating and hidden ones included, while shown_ holds
 * those of them visible in it; UpdateShownBar keeps shown_ in step and asks for a layout.
 * RelayoutRows turns each window's wanted DockRow and DockPos into effectiveRow_ and
 * effectivePos_, sets the bounds and then the dock's own thickness. layoutLock_ stops that pass
 * from re-entering and lets callers batch changes. Moving a window can run handlers that free it
 * or the dock, so the code checks a live token afterwards.
 */
#include "BarDock.h"

#include <algorithm>

#include "BarCommon.h"
#include "BarConsts.h"
#include "BarDockableWindow.h"

namespace {

// One window's place in the layout while it is computed.
struct TRowRecord {
  // Not owned; the record lives only for one pass of RelayoutRows.
  TBarCustomDockableWindow* window = nullptr;
  int layoutRow = -1;  // -1: not shown here
  // Kept for hidden windows too, so they hold their row until they are shown again.
  int plannedRow = 0;
  // Empty space in front of the window, counted from the end of the one before it.
  int gap = 0;
  int fullLength = 0;
  // Never above fullLength, so length minus minLength, the room to shrink, is never negative.
  int minLength = 0;
  int length = 0;
  // How far the wanted place reaches back into the window before it; in an overfull row it decides
  // who is squeezed.
  int overlap = 0;
  int position = 0;
  TBarShrinkMode shrink = kbsmNone;
  // The cross size was computed anew for a changed length limit, so the window must recalculate
  // its size when it is placed.
  bool sizeChanged = false;
};

// Windows with the same row and position compare as equal, so only a stable sort keeps their
// earlier order.
bool ByRowThenPos(TBarCustomDockableWindow* A, TBarCustomDockableWindow* B) {
  if (A->DockRow() != B->DockRow()) return A->DockRow() < B->DockRow();
  return A->DockPos() < B->DockPos();
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

TBarDock::TBarDock(TComponent* AOwner) : TCustomControl(AOwner) {
  TControlStyle style = ControlStyle();
  style += TControlStyle{csAcceptsControls, csMenuEvents};
  style -= TControlStyle{csCaptureMouse, csClickEvents, csOpaque};
  SetControlStyle(style);
  SetColor(clBtnFace);
  // Must match the initial dpTop of position_, because SetPosition returns early when the value
  // does not change.
  SetAlign(alTop);
}

// The background is not owned and can outlive the dock; a handler left behind would call into a
// destroyed object.
TBarDock::~TBarDock() {
  if (background_)
    background_->RemoveChangeHandler(
        TBarBackgroundChangeHandler(this, &TBarDock::RepaintBackgrounds));
}

// Without the two redraw styles a resize repaints only the newly exposed part. They stay at design
// time, where Paint draws a frame along the edges that a resize would otherwise leave in pieces.
void TBarDock::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  if (!ComponentState().Contains(csDesigning))
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Drops each pointer the dock keeps to a component being destroyed. It relies on the
// FreeNotification calls in SetBackground and SetBarAssociation, and asks for no layout itself.
void TBarDock::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == background_) SetBackground(nullptr);
  auto* window = dynamic_cast<TBarCustomDockableWindow*>(AComponent);
  if (!window) return;
  associated_.erase(std::remove(associated_.begin(), associated_.end(), window), associated_.end());
  shown_.erase(std::remove(shown_.begin(), shown_.end(), window), shown_.end());
  if (dragged_ == window) dragged_ = nullptr;
}

// ---------------------------------------------------------------------------
// Properties

void TBarDock::SetPosition(TBarDockPosition Value) {
  if (position_ == Value) return;
  if (ControlCount() > 0) throw EInvalidOperation(LoadResString(&SBarDockCannotChangePosition));
  position_ = Value;
  // Indexed by the enum value, so the order here must follow TBarDockPosition.
  static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
  SetAlign(aligns[Value]);
}

void TBarDock::SetAllowDrag(bool Value) {
  if (allowDrag_ == Value) return;
  allowDrag_ = Value;
  // The drag handle comes or goes with the windows' frames.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* w = dynamic_cast<TBarCustomDockableWindow*>(Controls(i)); w && w->HandleAllocated())
      SetWindowPos(w->WindowHandle(), nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TBarDock::SetBoundLines(TBarDockBoundLines Value) {
  if (boundLines_ == Value) return;
  boundLines_ = Value;
  // Each line takes one pixel, so the sums run from 0 to 2: blTop with blBottom gives ncHeight_ 2
  // and ncWidth_ 0. They must agree with what WM_NCCALCSIZE takes off the client area, since the
  // layout computes with them.
  ncWidth_ = Value.Contains(blLeft) + Value.Contains(blRight);
  ncHeight_ = Value.Contains(blTop) + Value.Contains(blBottom);
  RunStep(this, [&] { RecalcFrame(); });
}

void TBarDock::SetBackground(TBarBasicBackground* Value) {
  if (background_ == Value) return;
  // Compares equal to the handler added earlier because it is built from the same object and
  // method; that is how the old background finds the one to remove.
  const TBarBackgroundChangeHandler handler(this, &TBarDock::RepaintBackgrounds);
  if (background_) background_->RemoveChangeHandler(handler);
  background_ = Value;
  if (Value) {
    Value->FreeNotification(this);
    Value->AddChangeHandler(handler);
  }
  RepaintBackgrounds();
}

void TBarDock::SetBackgroundOnToolbars(bool Value) {
  if (backgroundOnToolbars_ == Value) return;
  backgroundOnToolbars_ = Value;
  RepaintBackgrounds();
}

void TBarDock::SetFixAlign(bool Value) {
  if (fixAlign_ == Value) return;
  fixAlign_ = Value;
  RunStep(this, [&] { RelayoutRows(); });
}

void TBarDock::SetParent(TWinControl* AParent) {
  // Tested before the inherited call, so a refused parent leaves the dock where it was.
  if (Is<TBarCustomDockableWindow>(AParent) || Is<TBarDock>(AParent))
    throw EInvalidOperation(LoadResString(&SBarDockParentNotAllowed));
  inherited::SetParent(AParent);
}

void TBarDock::RecalcFrame() {
  if (!HandleAllocated()) return;
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE although place and size stay the same, and
  // there WndProc applies the new bound lines.
  SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------
// The windows of the dock

bool TBarDock::ShownHere(TBarCustomDockableWindow* Window) {
  // At design time a window counts as shown even with Visible off, so it can still be laid out and
  // selected.
  return Window->Parent() == this &&
         (Window->Visible() || Window->ComponentState().Contains(csDesigning));
}

// Adding twice or removing an unknown window leaves the list alone. The shown list is updated
// either way; a window just removed drops out of it, because being shown requires being
// associated.
void TBarDock::SetBarAssociation(TBarCustomDockableWindow* Window, bool Add) {
  const auto it = std::find(associated_.begin(), associated_.end(), Window);
  if (Add && it == associated_.end()) {
    Window->FreeNotification(this);
    associated_.push_back(Window);
  } else if (!Add && it != associated_.end()) {
    associated_.erase(it);
  }
  UpdateShownBar(Window, false);
}

void TBarDock::UpdateShownBar(TBarCustomDockableWindow* Window, bool ForceRemove) {
  const bool wanted =
      !ForceRemove && ShownHere(Window) &&
      std::find(associated_.begin(), associated_.end(), Window) != associated_.end();
  const auto it = std::find(shown_.begin(), shown_.end(), Window);
  const bool present = it != shown_.end();
  // Nothing changed, so neither a layout nor the event follows.
  if (wanted == present) return;
  if (wanted)
    shown_.push_back(Window);
  else
    shown_.erase(it);
  // The layout can run resize handlers that free the dock, so the token is tested before the event
  // is read. While layouts are locked the event comes before the window is placed.
  TLiveToken alive(this);
  RelayoutRows();
  if (alive && OnInsertRemoveBar) OnInsertRemoveBar(this, wanted, Window);
}

int TBarDock::RowThickness(int Row, bool& FullSize) {
  FullSize = false;
  if (Row < 0) return 0;
  int thickness = 0;
  for (TBarCustomDockableWindow* w : associated_) {
    if (!ShownHere(w) || w->effectiveRow_ != Row) continue;
    // Reads real bounds, which placement sets to the row's whole thickness, its 4 extra pixels
    // included; OtherRowThickness reads crossSize_, which lacks them.
    thickness = std::max(thickness, Vertical() ? w->Width() : w->Height());
    FullSize = w->FullSize();
  }
  return thickness;
}

int TBarDock::OtherRowThickness(int Row, TBarCustomDockableWindow* Except) {
  if (Row < 0) return 0;
  int thickness = 0;
  for (TBarCustomDockableWindow* w : associated_)
    if (w != Except && ShownHere(w) && w->effectiveRow_ == Row)
      thickness = std::max(thickness, w->crossSize_);
  return thickness;
}

int TBarDock::LastRowIndex(bool UseEffective) {
  int last = -1;
  // Hidden and floating windows count as well, so the last row may show nothing.
  for (TBarCustomDockableWindow* w : associated_)
    last = std::max(last, UseEffective ? w->effectiveRow_ : w->DockRow());
  return last;
}

int TBarDock::RowAtOffset(int Offset) {
  const int rows = LastRowIndex(true) + 1;
  int sum = 0;
  for (int r = 0; r < rows; ++r) {
    bool fullSize = false;
    const int t = RowThickness(r, fullSize);
    // A row with nothing shown has no extent and cannot be hit. With thicknesses 26, 0 and 30,
    // offset 25 gives row 0, offset 26 gives row 2 and offset 56 gives 3, one past the end. A
    // negative offset gives the first row that has a thickness.
    if (t == 0) continue;
    sum += t;
    if (sum > Offset) return r;
  }
  return rows;
}

void TBarDock::FreezePositions() {
  // Hidden windows are left out and keep the place they asked for.
  for (TBarCustomDockableWindow* w : shown_) {
    w->SetDockRow(w->effectiveRow_);
    w->SetDockPos(w->effectivePos_);
  }
}

// ---------------------------------------------------------------------------
// The layout

void TBarDock::LockRelayout() { ++layoutLock_; }

// The layout put off meanwhile runs as a step of the dock: a window's resize
// handler may free the dock (with its form), and the code that unlocked it
// (a window docked by code) goes on.
void TBarDock::UnlockRelayout() {
  // Locks nest; only the outermost unlock runs the layout, and only if one was asked for in
  // between.
  if (--layoutLock_ == 0 && layoutPending_) RunStep(this, [&] { RelayoutRows(); });
}

void TBarDock::AlignControls(TControl* AControl, TRect& Rect) {
  (void)AControl;
  (void)Rect;
  // The rows alone place the docked windows; the inherited alignment is not called and Rect stays
  // as it came.
  RelayoutRows();
}

void TBarDock::Loaded() {
  inherited::Loaded();
  // While loading, RelayoutRows only notes the request, so the first real layout happens here,
  // once the windows have their streamed places.
  RelayoutRows();
}

// Changes the thickness while the edge lying against the form stays put. A bottom dock at Top 300
// with Height 26 that grows to 52 moves to Top 274, so its lower edge stays at 326. With alClient
// or alCustom the size is left alone.
void TBarDock::ResizeKeepingEdge(int Thickness) {
  const bool vertical = Vertical();
  const int w = vertical ? Thickness : Width();
  const int h = vertical ? Height() : Thickness;
  if (w == Width() && h == Height()) return;
  switch (Align()) {
    case alBottom:
      MoveOwn(this, [&] { SetBounds(Left(), Top() + Height() - h, w, h); });
      break;
    case alRight:
      MoveOwn(this, [&] { SetBounds(Left() + Width() - w, Top(), w, h); });
      break;
    case alClient:
    case alCustom:
      break;
    default:
      MoveOwn(this, [&] { SetBounds(Left(), Top(), w, h); });
  }
}

// Computes the layout on records first and touches the windows only from step 10 on. Steps 3 to 5
// drop dying windows and fix the order, 7 and 8 settle the rows, 9 fits each row to the available
// length, and 10 to 12 write the result back, place the windows and size the dock. Rows can still
// be inserted during step 9, so thickness can only be found afterwards.
void TBarDock::RelayoutRows() {
  if (layoutLock_ > 0 || ComponentState().Contains(csLoading)) {
    layoutPending_ = true;
    return;
  }
  // Placing windows can ask for another layout. Such requests only set layoutPending_, and TEnd
  // clears that flag on every way out, so the pass does not start itself again. TEnd lowers the
  // count directly for the same reason, rather than through UnlockRelayout.
  ++layoutLock_;
  struct TEnd {
    TBarDock* dock;
    TLiveToken alive;
    ~TEnd() {
      // A resize handler may have freed the dock with its form.
      if (!alive) return;
      --dock->layoutLock_;
      dock->layoutPending_ = false;
      dock->commitPositions_ = false;
    }
  } end{this, TLiveToken(this)};
  const bool vertical = Vertical();
  auto along = [vertical](const TPoint& P) { return vertical ? P.Y : P.X; };

  // 1.
  if (shown_.empty()) {
    // Design time wins over FixAlign: an empty dock is 9 pixels thick there, otherwise 1 with
    // FixAlign and 0 without. Bound lines are not added.
    ResizeKeepingEdge(ComponentState().Contains(csDesigning) ? 9 : fixAlign_ ? 1 : 0);
    return;
  }
  // 2.
  const int available = std::max(0, vertical ? Height() - ncHeight_ : Width() - ncWidth_);
  // 3.
  for (int i = static_cast<int>(associated_.size()) - 1; i >= 0; --i) {
    TBarCustomDockableWindow* w = associated_[static_cast<std::size_t>(i)];
    if (!w->ComponentState().Contains(csDestroying)) continue;
    associated_.erase(associated_.begin() + i);
    shown_.erase(std::remove(shown_.begin(), shown_.end(), w), shown_.end());
  }
  // 4.
  if (limitToOneRow_)
    for (TBarCustomDockableWindow* w : associated_) w->SetDockRow(0);
  // 5.
  std::vector<TBarCustomDockableWindow*> order = associated_;
  // Remembers the dragged window's index in associated_ before sorting; -1 means no dragged window
  // belongs to this dock.
  const auto draggedAt = std::find(order.begin(), order.end(), dragged_);
  int dragged = draggedAt == order.end() ? -1 : static_cast<int>(draggedAt - order.begin());
  std::stable_sort(order.begin(), order.end(), ByRowThenPos);
  if (dragged >= 0) {
    const int now =
        static_cast<int>(std::find(order.begin(), order.end(), dragged_) - order.begin());
    // While sliding, the dragged window keeps its index in associated_ instead of the one its
    // position sorts it to. With associated A, D, B and D positioned last, sorting gives A, B, D,
    // and this restores A, D, B. In both branches dragged ends up as the window's index in order,
    // and so in records.
    if (slideInRow_) {
      order.erase(order.begin() + now);
      order.insert(order.begin() + dragged, dragged_);
    } else {
      dragged = now;
    }
  }
  // Sorted separately, since the order list goes back into associated_ only on a commit.
  std::stable_sort(shown_.begin(), shown_.end(), ByRowThenPos);
  int last = LastRowIndex(false);
  // 6.
  std::vector<TRowRecord> records(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    TRowRecord& r = records[i];
    r.window = order[i];
    r.plannedRow = order[i]->DockRow();
    // Hidden windows get -1, which no row number matches, so they take no length or thickness
    // while plannedRow still reserves their row.
    r.layoutRow = ShownHere(order[i]) ? r.plannedRow : -1;
    r.position = order[i]->DockPos();
  }
  // Opens an empty row at Row by pushing down the records at or below it, apart from Except. A
  // layoutRow of -1 is never pushed, as Row is at least 0. last must grow too, or the loops over
  // rows would miss the final one.
  auto moveDown = [&](std::size_t From, int Row, std::size_t Except) {
    for (std::size_t k = From; k < records.size(); ++k) {
      if (k == Except) continue;
      if (records[k].plannedRow >= Row) ++records[k].plannedRow;
      if (records[k].layoutRow >= Row) ++records[k].layoutRow;
    }
    ++last;
  };
  // 7. New-row and full-size windows take rows of their own.
  for (int pass = limitToOneRow_ ? 1 : 0; pass < 2; ++pass) {
    for (int row = 0; row <= last; ++row) {
      for (std::size_t i = 0; i < records.size(); ++i) {
        TRowRecord& r = records[i];
        if (r.plannedRow != row) continue;
        if (pass == 0 ? !r.window->newRow_ : !r.window->FullSize()) continue;
        bool shared = false;
        for (std::size_t k = 0; k < records.size() && !shared; ++k)
          shared = k != i && records[k].plannedRow == row;
        // The window stays and its neighbours move: with A and B in row 0 and B full size, B keeps
        // row 0 and A goes to row 1.
        if (shared) moveDown(0, row, i);
      }
    }
  }
  // 8. Empty rows go.
  for (int row = 0; row <= last;) {
    bool used = false;
    for (const TRowRecord& r : records) used = used || r.plannedRow == row;
    // row advances only past a used row; after a removal the next row has slid to the same number
    // and must be tested too.
    if (used) {
      ++row;
      continue;
    }
    for (TRowRecord& r : records) {
      if (r.plannedRow > row) --r.plannedRow;
      if (r.layoutRow > row) --r.layoutRow;
    }
    --last;
  }
  // Trims the gaps of Row's records up to Upto to Limit; the amount removed.
  auto trimGaps = [&](const std::vector<std::size_t>& Row, std::size_t Upto, int Limit) {
    int sum = 0;
    // Takes space from the nearest gap first and never shortens a window. Gaps 10 and 20 with
    // lengths 50 and 50 make 130; a limit of 110 empties the second gap and returns 20. If the
    // gaps do not suffice, the rest of the excess remains.
    for (std::size_t k = 0; k <= Upto; ++k) sum += records[Row[k]].gap + records[Row[k]].length;
    int excess = sum - Limit;
    if (excess <= 0) return 0;
    const int removed = excess;
    for (std::size_t k = Upto + 1; k-- > 0 && excess > 0;) {
      const int take = std::min(excess, records[Row[k]].gap);
      records[Row[k]].gap -= take;
      excess -= take;
    }
    return removed - excess;
  };
  // 9.
  int draggedPos = 0;
  for (int row = 0; row <= last; ++row) {
    // 1. Collect.
    std::vector<std::size_t> members;
    int sum = 0, total = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      TRowRecord& r = records[i];
      if (r.layoutRow != row) continue;
      TPoint content, border;
      r.window->GetContentSize(content);
      r.window->GetDockedBorderSize(border);
      r.fullLength = r.length = along(content) + along(border);
      r.shrink = r.window->ShrinkModeForLayout();
      int minimum = 0;
      r.window->GetMinimumRowLength(minimum);
      r.minLength = std::min(minimum, r.fullLength);
      // A chevron window counts with its minimum only, so a row may hold more than fits at full
      // length; the overflow passes then shorten it.
      sum += r.shrink == kbsmChevron ? r.minLength : r.fullLength;
      // The first window stays however long it is, otherwise the row would be pushed down forever.
      // With 300 available and three windows of 120 that do not shrink, the sum reaches 360 at the
      // third, which moves to a new row with those behind it.
      if (!members.empty() && sum > available && !limitToOneRow_) {
        for (std::size_t k = i; k < records.size(); ++k) {
          if (records[k].plannedRow >= row) ++records[k].plannedRow;
          if (records[k].layoutRow >= row) ++records[k].layoutRow;
        }
        ++last;
        break;
      }
      members.push_back(i);
      total += r.fullLength;
    }
    const int count = static_cast<int>(members.size());
    // 2.
    int excess = total - available;
    // 3. Positions.
    int x = 0, previousEnd = 0, minimumSum = 0, shift = 0;
    std::size_t draggedMember = members.size();
    for (std::size_t k = 0; k < members.size(); ++k) {
      TRowRecord& r = records[members[k]];
      // A full-size or stretching window that leads its row ignores its wanted position and starts
      // at 0.
      int wanted = k == 0 && (r.window->FullSize() || r.window->Stretch()) ? 0 : r.position + shift;
      if (static_cast<int>(members[k]) == dragged) {
        draggedPos = wanted;
        draggedMember = k;
      }
      // No window may start before the point the earlier ones reach when shrunk to their minimum.
      wanted = std::max(wanted, minimumSum);
      if (x < wanted) {
        if (excess <= 0)
          r.gap = wanted - x;
        else
          shift += wanted - x;
        x = wanted;
      } else if (wanted < previousEnd) {
        r.overlap = previousEnd - wanted;
      }
      x += r.length;
      // Measured from the wanted place, not from x: A at 0 with length 100 and B wanted at 60 give
      // B an overlap of 40, although B is laid out from 100.
      previousEnd = wanted + r.length;
      minimumSum += r.minLength;
    }
    // 4. Room for the dragged window: the windows behind it stay put.
    if (excess < 0 && draggedMember < members.size() && draggedMember > 0) {
      // Closes gaps in front of the dragged window until it can start at draggedPos, and hands the
      // space to the gap behind it. Take A 0 to 50, B 100 to 150, D of length 30 dragged to 120
      // and C at 200: B's gap shrinks from 50 to 20, C's grows from 20 to 50, and C still starts
      // at 200.
      const int trimmed = trimGaps(members, draggedMember - 1, draggedPos);
      if (trimmed > 0 && draggedMember + 1 < members.size())
        records[members[draggedMember + 1]].gap += trimmed;
    }
    // 5.
    if (!members.empty()) trimGaps(members, members.size() - 1, available);
    // 6. Overflow, first pass: overlapping windows squeeze the chevron
    // windows before them.
    if (excess > 0) {
      int overlap = 0;
      for (std::size_t k = 0; k < members.size(); ++k) {
        TRowRecord& r = records[members[k]];
        // This pass only raises the flag, and never for a window alone in its row.
        if (count > 1 && static_cast<int>(members[k]) == dragged) draggedRowOverflows_ = true;
        // Overlap is carried on to later windows but never exceeds what still has to be saved.
        // With 250 available, a chevron window A of 200 and B of 100 wanted at 150, excess and
        // overlap are both 50, so A shrinks to 150 and B keeps its full length.
        overlap = std::min(overlap + r.overlap, excess);
        for (std::size_t j = k; j-- > 0 && overlap > 0;) {
          TRowRecord& before = records[members[j]];
          if (before.shrink == kbsmChevron) {
            const int give = std::min(overlap, before.length - before.minLength);
            before.length -= give;
            excess -= give;
            overlap -= give;
          }
          // The dragged window itself may be squeezed, but the windows in front of it are not
          // squeezed on behalf of those behind it.
          if (static_cast<int>(members[j]) == dragged) break;
        }
      }
    }
    // 7. Second pass, from the end of the row.
    for (std::size_t k = members.size(); k-- > 0 && excess > 0;) {
      TRowRecord& r = records[members[k]];
      // A wrapping window shrinks only when it is alone in its row. Whatever excess remains after
      // this pass runs past the end of the dock.
      if (r.shrink == kbsmNone || (r.shrink == kbsmWrap && count >= 2)) continue;
      const int give = std::min(excess, r.length - r.minLength);
      r.length -= give;
      excess -= give;
    }
    // 8. Final positions.
    x = 0;
    for (std::size_t k = 0; k < members.size(); ++k) {
      TRowRecord& r = records[members[k]];
      const bool full = r.window->FullSize(), stretch = r.window->Stretch();
      // Such a window absorbs its own gap, and a stretching one also the gap behind it. As the
      // last of its row it fills the rest: starting at 150 with 400 available, it becomes at least
      // 250 long.
      if (full || stretch) {
        r.length += r.gap;
        r.gap = 0;
      }
      x += r.gap;
      if (full) r.length = std::max(r.length, available);
      if (stretch) {
        if (k + 1 < members.size()) {
          r.length += records[members[k + 1]].gap;
          records[members[k + 1]].gap = 0;
        } else {
          r.length = std::max(r.length, available - x);
        }
      }
      r.position = x;
      x += r.length;
    }
  }
  // 10. Write back.
  for (TRowRecord& r : records) {
    // Hidden windows are written back too, so their rows follow insertions and removals made
    // above.
    r.window->effectiveRow_ = r.plannedRow;
    r.window->effectivePos_ = r.position;
    // Without a commit the wanted places survive, so windows pushed aside for lack of room return
    // when there is space again. The flag holds for one pass; TEnd clears it.
    if (commitPositions_) {
      r.window->SetDockRow(r.plannedRow);
      r.window->SetDockPos(r.position);
    }
  }
  if (commitPositions_) associated_ = order;
  // 11. Thickness and placement.
  int offset = 0;
  for (int row = 0; row <= last; ++row) {
    int thickness = 0;
    for (TRowRecord& r : records) {
      if (r.layoutRow != row) continue;
      TBarCustomDockableWindow* w = r.window;
      // 0 stands for no limit, as the window has its full length.
      const int limit = r.length >= r.fullLength ? 0 : r.length;
      const bool changed = w->rowLengthLimit_ != limit;
      w->rowLengthLimit_ = limit;
      TPoint size, border;
      w->GetDockedBorderSize(border);
      if (r.shrink != kbsmNone && changed) {
        w->ComputeSizeFor(false, size, this, false);
        r.sizeChanged = true;
      } else if (r.shrink == kbsmWrap && r.length < r.fullLength) {
        // The limit is the same as last time, so the current bounds, less the border, still give
        // the right cross size.
        size = TPoint(w->Width() - border.X, w->Height() - border.Y);
      } else {
        w->GetContentSize(size);
      }
      w->crossSize_ = vertical ? size.X : size.Y;
      thickness = std::max(thickness, w->crossSize_);
    }
    // Added after crossSize_ is stored, and only to rows that show something; a row of hidden
    // windows keeps thickness 0 and moves nothing below it.
    if (thickness != 0) thickness += 4;
    for (TRowRecord& r : records) {
      if (r.layoutRow != row) continue;
      TBarCustomDockableWindow* w = r.window;
      ++w->setBoundsGuard_;
      // Put back after the move, so the limit chosen by this layout holds whatever the calls in
      // between do to it.
      const int savedLimit = w->rowLengthLimit_;
      if (r.sizeChanged) w->sizePending_ = true;
      // A resize handler of the window may free it, or the dock with its form.
      const TLiveToken dockAlive(this);
      const bool lives = DeliverTo(w, this, [&] {
        MoveOwn(w, [&] {
          if (vertical)
            w->SetBounds(offset, r.position, thickness, r.length);
          else
            w->SetBounds(r.position, offset, r.length, thickness);
        });
        if (w->sizePending_) w->RecalcSize();
      });
      EndPathIfFreed(dockAlive);
      // A freed window must not be touched again, so its limit and guard are not restored.
      if (!lives) continue;
      w->rowLengthLimit_ = savedLimit;
      --w->setBoundsGuard_;
    }
    offset += thickness;
  }
  // 12.
  ResizeKeepingEdge((vertical ? ncWidth_ : ncHeight_) + offset);
}

// ---------------------------------------------------------------------------
// The background

void TBarDock::PaintBackgroundTo(HDC DC, const TRect& R) { background_->PaintTo(DC, R); }

// Must hold before PaintBackgroundTo or DrawBackgroundAt is called, because they use background_
// without testing it.
bool TBarDock::HasBackgroundToDraw() { return background_ && background_->HasContent(); }

void TBarDock::RepaintBackgrounds() {
  if (!HandleAllocated()) return;
  Invalidate();
  for (TBarCustomDockableWindow* w : associated_)
    if (ShownHere(w) && w->HandleAllocated())
      RedrawWindow(w->WindowHandle(), nullptr, nullptr,
                   RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
}

void TBarDock::DrawBackgroundAt(HDC DC, const TPoint& ParentOrigin, const TRect& Area) {
  const int saved = SaveDC(DC);
  IntersectClipRect(DC, Area.Left, Area.Top, Area.Right, Area.Bottom);
  // The background's origin moves to the parent's client origin; the
  // rectangle still reaches the far corner of the area.
  PaintBackgroundTo(DC, TRect(ParentOrigin.X, ParentOrigin.Y, Area.Right, Area.Bottom));
  RestoreDC(DC, saved);
}

TPoint TBarDock::ParentOriginIn(HWND Wnd, bool InWindow) {
  // Without a parent handle the dock's own client origin serves as the reference. With the
  // parent's client origin at screen (100, 200) and a window at (100, 250), the result is (0,
  // -50), so the picture starts above the window.
  TWinControl* reference = Parent() && Parent()->HandleAllocated() ? Parent() : this;
  POINT p{0, 0};
  ::ClientToScreen(reference->Handle(), &p);
  if (InWindow) {
    RECT r;
    GetWindowRect(Wnd, &r);
    return TPoint(p.x - r.left, p.y - r.top);
  }
  ::ScreenToClient(Wnd, &p);
  return TPoint(p.x, p.y);
}

HPALETTE TBarDock::GetPalette() {
  return HasBackgroundToDraw() ? background_->GetBackgroundPalette() : nullptr;
}

// ---------------------------------------------------------------------------
// Painting and messages

void TBarDock::PaintNonClient(HDC DC) {
  RECT r;
  GetWindowRect(WindowHandle(), &r);
  OffsetRect(&r, -r.left, -r.top);
  // An empty dock draws no lines at run time, yet the frame still reserves their pixels; the fill
  // below then covers them with Color.
  if (!boundLines_.Empty() && (ComponentState().Contains(csDesigning) || !shown_.empty())) {
    auto line = [DC](int Color, int L, int T, int R, int B) {
      RECT band{L, T, R, B};
      FillRect(DC, &band, GetSysColorBrush(Color));
    };
    if (boundLines_.Contains(blTop)) {
      line(COLOR_BTNSHADOW, r.left, r.top, r.right, r.top + 1);
      // Each line drawn shrinks the rectangle, so the next one starts inside it and the final fill
      // leaves the drawn lines alone.
      ++r.top;
    }
    if (boundLines_.Contains(blLeft)) {
      line(COLOR_BTNSHADOW, r.left, r.top, r.left + 1, r.bottom);
      ++r.left;
    }
    if (boundLines_.Contains(blBottom)) {
      line(COLOR_BTNHIGHLIGHT, r.left, r.bottom - 1, r.right, r.bottom);
      --r.bottom;
    }
    if (boundLines_.Contains(blRight)) {
      line(COLOR_BTNHIGHLIGHT, r.right - 1, r.top, r.right, r.bottom);
      --r.right;
    }
  }
  const RECT client = ClientRectInWindow(WindowHandle());
  // The lines used up the whole frame, so nothing is left to fill.
  if (EqualRect(&r, &client)) return;
  const int saved = SaveDC(DC);
  if (!IsRectEmpty(&client))
    ExcludeClipRect(DC, client.left, client.top, client.right, client.bottom);
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())));
  FillRect(DC, &r, brush);
  DeleteObject(brush);
  RestoreDC(DC, saved);
}

void TBarDock::ForwardMenuMessage(TMessage& Message) {
  // Walks a copy, because handling the message may change associated_. The first window that
  // returns a nonzero result ends the search.
  for (TBarCustomDockableWindow* w : std::vector<TBarCustomDockableWindow*>(associated_)) {
    if (!w->ControlStyle().Contains(csMenuEvents) || !w->Floating() || !w->Showing() ||
        !w->Enabled())
      continue;
    Message.Result = w->Perform(Message.Msg, Message.WParam, Message.LParam);
    if (Message.Result != 0) return;
  }
}

void TBarDock::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE: {
      inherited::WndProc(Message);
      // The inherited call has already put the client rectangle here. For both forms of the
      // message LParam points at it, since NCCALCSIZE_PARAMS begins with that same rectangle.
      auto* r = reinterpret_cast<RECT*>(Message.LParam);
      if (boundLines_.Contains(blTop)) ++r->top;
      if (boundLines_.Contains(blBottom)) --r->bottom;
      if (boundLines_.Contains(blLeft)) ++r->left;
      if (boundLines_.Contains(blRight)) --r->right;
      return;
    }
    case WM_NCPAINT: {
      HWND wnd = WindowHandle();
      HDC dc = GetWindowDC(wnd);
      ClipToFrameUpdate(wnd, dc, reinterpret_cast<HRGN>(Message.WParam));
      PaintNonClient(dc);
      ReleaseDC(wnd, dc);
      Message.Result = 0;
      return;
    }
    case WM_PRINT:
      PrintNonClient(
          WindowHandle(), Message,
          [](HWND, HDC DC, void* Data) { static_cast<TBarDock*>(Data)->PaintNonClient(DC); }, this);
      return;
    case WM_PRINTCLIENT:
      PrintClientArea(this, Message);
      return;
    case WM_ERASEBKGND:
      if (!HasBackgroundToDraw()) break;
      DrawBackgroundAt(reinterpret_cast<HDC>(Message.WParam), ParentOriginIn(WindowHandle(), false),
                       ClientRect());
      Message.Result = 1;
      return;
    case WM_MOVE:
      inherited::WndProc(Message);
      // The picture is anchored to the parent's client origin, so a moved dock shows a different
      // part of it.
      if (HasBackgroundToDraw()) RepaintBackgrounds();
      return;
    case CM_SYSCOLORCHANGE:
      inherited::WndProc(Message);
      if (background_) background_->SystemColorsChanged();
      return;
    case WM_SYSCOMMAND:
      Message.Result = 0;
      ForwardMenuMessage(Message);
      return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
      // Cleared first, so that a nonzero result can only come from a floating window. If none
      // takes the key, the inherited handling follows, unlike WM_SYSCOMMAND, which ends here
      // either way.
      Message.Result = 0;
      ForwardMenuMessage(Message);
      if (Message.Result != 0) return;
      break;
  }
  inherited::WndProc(Message);
}

void TBarDock::Paint() {
  // At run time the erased background is all there is to see; the dotted frame marks the dock only
  // in the designer.
  if (!ComponentState().Contains(csDesigning)) return;
  Canvas()->Pen()->SetStyle(psDot);
  Canvas()->Pen()->SetColor(clBtnShadow);
  Canvas()->Brush()->SetStyle(bsClear);
  Canvas()->Rectangle(ClientRect());
}

// ---------------------------------------------------------------------------
// Published properties

const TPropTable& TBarDock::PublishedProperties() {
  using D = TBarDock;
  // The defaults repeat what a new dock starts with, such as AllowDrag true, Position dpTop and
  // Color clBtnFace. Change a field initialiser or the constructor together with its entry here.
  static const TPropInfo props[] = {
      Published<&D::AllowDrag, &D::SetAllowDrag>("AllowDrag").Default(true),
      Published<&D::Background, &D::SetBackground>("Background"),
      Published<&D::BackgroundOnToolbars, &D::SetBackgroundOnToolbars>("BackgroundOnToolbars")
          .Default(true),
      Published<&D::BoundLines, &D::SetBoundLines>("BoundLines").Default(TBarDockBoundLines()),
      Published<&TControl::Color, &TControl::SetColor>("Color").Default(clBtnFace),
      Published<&D::FixAlign, &D::SetFixAlign>("FixAlign").Default(false),
      Published<&D::LimitToOneRow, &D::SetLimitToOneRow>("LimitToOneRow").Default(false),
      Published<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu"),
      Published<&D::Position, &D::SetPosition>("Position").Default(dpTop),
      Published<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true),
      Published<&TControl::OnContextPopup, &TControl::OnContextPopup>("OnContextPopup"),
      Published<&D::OnInsertRemoveBar>("OnInsertRemoveBar"),
      Published<&TControl::OnMouseDown, &TControl::OnMouseDown>("OnMouseDown"),
      Published<&TControl::OnMouseMove, &TControl::OnMouseMove>("OnMouseMove"),
      Published<&TControl::OnMouseUp, &TControl::OnMouseUp>("OnMouseUp"),
      Published<&D::OnRequestDock>("OnRequestDock"),
      Published<&TControl::OnResize, &TControl::OnResize>("OnResize"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TBarDock)
