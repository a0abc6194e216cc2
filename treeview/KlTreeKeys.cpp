/*
 * Turns key presses in the tree view into expanding, selecting, focusing and scrolling. KeyDown
 * asks KlKeyDecision for an action, which changes nothing itself, and carries that action out. To
 * navigate, Navigate picks a target, by way of KlFindNavigationTarget except for Left and Right,
 * sets selection states around the move of the focus and ends in ScrollToFocused. FSelected is the
 * anchor of Shift ranges, and selectionChanged_ gathers what one key changed, so that it is
 * reported after the update bracket has closed. KlFindSearchMatch stands apart and finds an item
 * by the start of its text.
 */
#include "KlTreeKeys.h"

#include <vector>

#include "KlStrUtils.h"
#include "KlTreeControl.h"
#include "KlTreeItem.h"

namespace {

bool Eligible(TKlTreeItem* Item, bool IgnoreEnabled) { return IgnoreEnabled || Item->Enabled(); }

// ForceButtons makes an item expandable even while it has no visible children.
bool Expandable(TKlTreeItem* Item) { return Item->GetHasVisibleChildren() || Item->ForceButtons(); }

}  // namespace

TKlKeyDecision KlKeyDecision(WORD Key, TShiftState Shift, TKlTreeItem* Focused,
                             const TKlKeySettings& S) {
  // The swap comes first, so that the cases below and, through d.Key, Navigate and ScrollToFocused
  // all work with the mirrored key.
  if (S.RightAlignedTree) {
    if (Key == VK_LEFT)
      Key = VK_RIGHT;
    else if (Key == VK_RIGHT)
      Key = VK_LEFT;
  }
  TKlKeyDecision d;
  d.Key = Key;
  // False without a focused item as well as for a disabled one, so a case that tests usable,
  // expandable or expanded needs no nil check of its own.
  const bool usable = Focused && (S.IgnoreEnabled || Focused->Enabled());
  const bool expandable = usable && Expandable(Focused);
  const bool expanded = usable && Focused->GetExpanded();
  switch (Key) {
    case '8':
      if (Shift.Contains(ssShift) && expandable) d.Action = TKlKeyAction::ExpandBranch;
      break;
    case VK_BACK:
      // The parent has to be eligible here, not the focused item: Backspace also leads out of a
      // disabled item.
      if (Focused && Focused->GetParent() && Eligible(Focused->GetParent(), S.IgnoreEnabled))
        d.Action = TKlKeyAction::FocusParent;
      break;
    case VK_SPACE:
      if (usable && S.MultiSelect) d.Action = TKlKeyAction::ToggleSelection;
      break;
    case VK_LEFT:
      // A recursive expansion marks leaves expanded too; Left on a leaf goes
      // to the parent at once.
      d.Action = expanded && expandable ? TKlKeyAction::Collapse : TKlKeyAction::Navigate;
      // Left that collapses and Right that expands make KeyDown return before its closing
      // selection report; the same actions from the minus and plus keys do not.
      d.ReturnsEarly = d.Action == TKlKeyAction::Collapse;
      break;
    case VK_RIGHT:
      d.Action = expandable && !expanded ? TKlKeyAction::Expand : TKlKeyAction::Navigate;
      d.ReturnsEarly = d.Action == TKlKeyAction::Expand;
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      d.Action = TKlKeyAction::Navigate;
      break;
    case VK_MULTIPLY:
      if (expandable) d.Action = TKlKeyAction::ExpandBranchAndShow;
      break;
    case VK_ADD:
      // Ctrl is tested before the item, so the columns are sized even when nothing is focused.
      if (Shift.Contains(ssCtrl))
        d.Action = TKlKeyAction::AutoSizeColumns;
      else if (expandable && !expanded)
        d.Action = TKlKeyAction::Expand;
      break;
    case VK_SUBTRACT:
      if (expanded) d.Action = TKlKeyAction::Collapse;
      break;
    case VK_DIVIDE:
      if (usable) d.Action = TKlKeyAction::CollapseBranch;
      break;
    default:
      break;
  }
  return d;
}

namespace {

// The page of the page keys, in eligible items.
int PageSize(WORD Key, const TKlNavInput& In, int FocusedIndex) {
  const TKlRowModel& m = In.Model;
  // With rows of one height the page is a fixed number of rows. With mixed heights it depends on
  // the rows in question: Page Down measures from the top row to the bottom one, Page Up from the
  // focused row back to the top row that would put it at the bottom.
  if (m.MultilineCount <= 0) return KlVisCount(In.ViewHeight, m.LineHeight) - 1;
  if (Key == VK_NEXT)
    return KlBottomRowForTop(m, In.ViewHeight, In.TopIndex, In.HasRows) - In.TopIndex;
  return FocusedIndex - KlTopForBottomRow(m, In.ViewHeight, FocusedIndex, In.HasRows);
}

TKlNavTarget Found(TKlTreeItem* Item, int Index, bool WasSelected) {
  return TKlNavTarget{Item, Index, WasSelected};
}

}  // namespace

TKlNavTarget KlFindNavigationTarget(WORD Key, const TKlNavInput& In) {
  // Positions in this list are visible indexes, the same scale as TopIndex and the result's Index.
  // It is built anew for each call.
  const std::vector<TKlTreeItem*> shown = KlShownItems(In.Model);
  const int n = static_cast<int>(shown.size());
  auto eligible = [&](int i) { return Eligible(shown[i], In.IgnoreEnabled); };
  auto firstEligible = [&]() {
    for (int i = 0; i < n; ++i)
      if (eligible(i)) return Found(shown[i], i, shown[i]->GetSelected());
    return TKlNavTarget{};
  };
  TKlTreeItem* f = In.Focused;
  // Without a focused item only Up and Down find a target, and both take the first eligible item.
  if (!f) return Key == VK_UP || Key == VK_DOWN ? firstEligible() : TKlNavTarget{};

  // Stays -1 when the focused item is not among the shown ones; Up, Down and the page keys then
  // have no place to start from and return it unchanged.
  int fi = -1;
  for (int i = 0; i < n && fi < 0; ++i)
    if (shown[i] == f) fi = i;
  // The focused item stays where no other item qualifies.
  const TKlNavTarget stay = Found(f, fi, f->GetSelected());
  switch (Key) {
    case VK_UP:
      if (fi < 0) return stay;
      for (int i = fi - 1; i >= 0; --i)
        if (eligible(i)) return Found(shown[i], i, shown[i]->GetSelected());
      return stay;
    case VK_DOWN:
      if (fi < 0) return stay;
      for (int i = fi + 1; i < n; ++i)
        if (eligible(i)) return Found(shown[i], i, shown[i]->GetSelected());
      return stay;
    case VK_NEXT:
    case VK_PRIOR: {
      if (fi < 0) return stay;
      const int step = Key == VK_NEXT ? 1 : -1;
      int count = PageSize(Key, In, fi);
      int last = -1;
      bool wasSelected = false;
      // The focused item is the first one looked at and uses up a count if eligible, hence the
      // test below zero. With a page of 3 and index 10 focused, all eligible, the count goes 2, 1,
      // 0, -1 over 10 to 13, and 13 is the target. Ineligible rows are not counted, so they
      // lengthen the way; at the end of the list the last eligible row wins.
      for (int i = fi; i >= 0 && i < n; i += step) {
        // The state reported is that of the last item looked at.
        wasSelected = shown[i]->GetSelected();
        if (!eligible(i)) continue;
        last = i;
        if (--count < 0) break;
      }
      return Found(last < 0 ? f : shown[last], last < 0 ? fi : last, wasSelected);
    }
    case VK_HOME: {
      TKlNavTarget t = firstEligible();
      return t.Item ? t : Found(f, In.TopIndex, f->GetSelected());
    }
    case VK_END:
      for (int i = n - 1; i >= 0; --i)
        if (eligible(i)) return Found(shown[i], i, false);
      return Found(f, In.TopIndex, false);
    default:
      return TKlNavTarget{};
  }
}

TKlTreeItem* KlFindSearchMatch(TKlList* All, const AnsiString& Text) {
  if (Text.empty() || !All) return nullptr;
  const size_t n = Text.size();
  for (int i = 0; i < All->Count(); ++i) {
    auto* item = static_cast<TKlTreeItem*>(All->FastGet(i));
    const WideString text = item->GetText();
    // Only as many characters as were typed are compared: "ab" finds "About", while an item named
    // "A" is too short to match. The first match in list order wins.
    const AnsiString head = WideStringToString(text.substr(0, n));
    if (kl::SameTextIgnoreCase(head, Text)) return item;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The view's key handling

void TKlTreeView::KeyDown(WORD& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // The inherited call runs first and may set Key to 0, which ends the handling here.
  if (Key == 0 || FFrameSelecting) return;
  TCustomKlTree* t = FTree;
  t->selectionChanged_ = false;
  const bool multi = t->MultiSelect();
  if (multi) t->SetUpdating(true);
  // With both held Shift wins, so Navigate extends the range and leaves out its Ctrl handling.
  if (Shift.Contains(ssCtrl) && Shift.Contains(ssShift)) Shift.Exclude(ssCtrl);
  TKlTreeItem* f = FFocused;
  const TKlKeyDecision d = KlKeyDecision(
      Key, Shift, f, TKlKeySettings{multi, t->IgnoreEnabled(), t->RightAlignedTree()});
  bool complete = true;
  switch (d.Action) {
    case TKlKeyAction::ExpandBranch:
      f->Expand(true);
      break;
    case TKlKeyAction::FocusParent:
      // The focused item is read again for EnsureVisible, so the item shown is the one that has
      // the focus after the call.
      t->DoSetFocusedEx(f->GetParent(), false, true);
      t->EnsureVisible(FFocused);
      break;
    case TKlKeyAction::ToggleSelection:
      // In simple mode, or with Ctrl or Shift held outside it, the other items keep their states.
      // A plain Space otherwise runs DeselectAll first, and the toggle below starts from the state
      // that this left.
      if (t->SelectionMode() == smSimple) {
        FSelected = f;
      } else if (!Shift.Contains(ssCtrl) && !Shift.Contains(ssShift)) {
        t->DeselectAll();
        FSelected = f;
      }
      f->SetSelected(!f->GetSelected());
      // The change also set the flag: the end of the key fires once more.
      t->DoAfterSelectionChange();
      break;
    case TKlKeyAction::Collapse:
      f->SetExpanded(false);
      break;
    case TKlKeyAction::Expand:
      f->SetExpanded(true);
      MakeChildrenVisible(f);
      break;
    case TKlKeyAction::ExpandBranchAndShow:
      f->Expand(true);
      MakeChildrenVisible(f);
      break;
    case TKlKeyAction::AutoSizeColumns:
      // Inside the multi-select bracket the sizing would be refused: the
      // bracket's end runs it.
      if (t->IsUpdating()) {
        t->SetColumnsAutoSizePending();
        t->MarkUpdateNeeded();
      } else {
        t->AutoSizeAllColumns();
      }
      break;
    case TKlKeyAction::CollapseBranch:
      f->Collapse(true);
      break;
    case TKlKeyAction::Navigate:
      complete = Navigate(d.Key, Shift);
      break;
    case TKlKeyAction::None:
      break;
  }
  if (multi) t->SetUpdating(false);
  // The bracket is closed before this return, so each SetUpdating(true) above is matched on this
  // path too.
  if (!complete || d.ReturnsEarly) return;
  if (t->selectionChanged_) {
    t->DoAfterSelectionChange();
    t->selectionChanged_ = false;
  }
}

TKlTreeItem* TKlTreeView::FindNavigationTarget(WORD Key, int* Index, bool& WasSelected) {
  TKlNavInput in;
  in.Model = Model();
  in.Focused = FFocused;
  in.IgnoreEnabled = FTree->IgnoreEnabled();
  in.TopIndex = FTree->topIndex_;
  in.ViewHeight = ClientHeight();
  in.HasRows = FRows->Count() > 0;
  const TKlNavTarget r = KlFindNavigationTarget(Key, in);
  if (Index) *Index = r.Index;
  // WasSelected is left untouched when there is no target, so the caller has to initialize it.
  if (r.Item) WasSelected = r.WasSelected;
  return r.Item;
}

bool TKlTreeView::Navigate(WORD Key, TShiftState Shift) {
  TCustomKlTree* t = FTree;
  const bool multi = t->MultiSelect();
  const bool simple = t->SelectionMode() == smSimple;
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  // Ctrl (or the simple mode) moves the focus without changing the
  // selection: the states touched on the way are put back.
  const bool keepStates = multi && (ctrl || simple);
  TKlTreeItem* oldFocused = nullptr;
  bool oldFocusedSelected = false;
  TKlTreeItem* oldAnchor = FSelected;
  bool oldAnchorSelected = false;
  if (multi) {
    if (keepStates) {
      oldFocused = FFocused;
      oldFocusedSelected = oldFocused && oldFocused->GetSelected();
    }
    // Read before DeselectAll, because this state is given back to the anchor once the range is
    // selected.
    if (shift) oldAnchorSelected = oldAnchor && oldAnchor->GetSelected();
    if (!simple && !ctrl) t->DeselectAll();
  }

  TKlTreeItem* target = nullptr;
  bool wasSelected = false;
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
      target = FindNavigationTarget(Key, nullptr, wasSelected);
      // Nothing is focused and no item is eligible: false makes KeyDown skip the selection report.
      if (!FFocused && !target) return false;
      break;
    case VK_LEFT:
      target = FFocused ? FFocused->GetParent() : nullptr;
      break;
    case VK_RIGHT:
      // Only into shown children: a collapsed item is here because it may
      // not be expanded (disabled), and entering it would expand it.
      target = FFocused && FFocused->GetExpanded() ? FFocused->GetFirstVisibleChild() : nullptr;
      if (target && t->IsUpdating()) {
        t->MarkUpdateNeeded();
        FRepaintAll = true;
      }
      break;
    default:
      target = FindNavigationTarget(Key, nullptr, wasSelected);
      break;
  }
  // Left and Right choose their target without FindNavigationTarget, so its state is still to be
  // read.
  if (target && (Key == VK_LEFT || Key == VK_RIGHT)) wasSelected = target->GetSelected();

  if (multi) {
    if (keepStates && oldFocused) oldFocused->SetSelected(oldFocusedSelected);
    if (shift) {
      // Without a target nothing moves: no range (a nil end would reach the
      // first item).
      if (target) t->SelectRange2Ex(oldAnchor, target, false, false);
      if (oldAnchor) oldAnchor->SetSelected(oldAnchorSelected);
    }
  }
  if (target) {
    // Focusing toggles the target under MultiSelect: prepare the state that
    // the toggle turns into the one wanted.
    if (keepStates && target != oldFocused) target->SetSelected(!wasSelected);
    // The range may already have selected the target. Clearing it lets the toggle end in selected,
    // and standing after the line above, this overrides the state prepared there when Shift is
    // held in simple mode.
    if (multi && shift && target != FFocused) target->SetSelected(false);
    if (target != FFocused) {
      t->DoSetFocusedEx(target, false, true);
      // Keeps the anchor where it was, so that repeated Shift moves extend from the same item. A
      // plain move sets it to the new focus further down.
      if (multi) FSelected = oldAnchor;
    } else {
      if (multi && !FSelected) FSelected = oldAnchor;
      target->SetSelected(true);
    }
  }
  // Only a move without Ctrl and Shift, or one in single selection, takes the anchor along. In
  // simple mode the anchor moves but the item is not selected.
  if (!multi || (!ctrl && !shift)) {
    if (FFocused) FSelected = FFocused;
    if (multi && !simple && FFocused) FFocused->SetSelected(true);
  }
  ScrollToFocused(Key, target);
  return true;
}

void TKlTreeView::ScrollToFocused(WORD Key, TKlTreeItem* Target) {
  TCustomKlTree* t = FTree;
  if (!FFocused || t->IsInView(FFocused)) return;
  TKlTreeUpdateBracket b(t);
  const bool mixed = t->MultilineCount() > 0;
  const int top = t->topIndex_;
  switch (Key) {
    case VK_UP:
      SetVPosition(t->VisibleIndexOf(Target));
      break;
    case VK_DOWN: {
      const int i = t->VisibleIndexOf(Target);
      // With 10 visible rows and target 25 the top becomes 17, which puts the target on the ninth
      // row.
      SetVPosition(mixed ? GetTopForBottomRow(i) : i - (GetVisCount() - 2));
      break;
    }
    case VK_LEFT:
      SetVPosition(t->VisibleIndexOf(FFocused));
      break;
    case VK_RIGHT:
      t->EnsureVisibleBottom(FFocused);
      break;
    case VK_PRIOR:
      // Keeps one row of the old page: with 10 visible rows and top 30 the new top is 21, so row
      // 30 becomes the last. Page Down mirrors this and goes to 39. The results are not clamped
      // here: top 3 gives -6.
      SetVPosition(mixed ? GetTopForBottomRow(top) : top - (GetVisCount() - 1));
      break;
    case VK_NEXT:
      SetVPosition(mixed ? GetBottomRowForTop(top) : top + GetVisCount() - 1);
      break;
    case VK_HOME:
      SetVPosition(0);
      break;
    case VK_END:
      SetVPosition(t->VisibleCount() - 1);
      break;
    default:
      break;
  }
  // Set while the bracket b is still open, so its end finds both marks.
  FRowsStale = true;
  FRepaintAll = true;
}
