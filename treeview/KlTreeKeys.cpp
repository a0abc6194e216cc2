#include "KlTreeKeys.h"

#include <vector>

#include "KlStrUtils.h"
#include "KlTreeItem.h"

namespace {

bool Eligible(TKlTreeItem* Item, bool IgnoreEnabled) { return IgnoreEnabled || Item->Enabled(); }

bool Expandable(TKlTreeItem* Item) { return Item->GetHasVisibleChildren() || Item->ForceButtons(); }

}  // namespace

TKlKeyDecision KlKeyDecision(WORD Key, TShiftState Shift, TKlTreeItem* Focused,
                             const TKlKeySettings& S) {
  if (S.RightAlignedTree) {
    if (Key == VK_LEFT)
      Key = VK_RIGHT;
    else if (Key == VK_RIGHT)
      Key = VK_LEFT;
  }
  TKlKeyDecision d;
  d.Key = Key;
  const bool usable = Focused && (S.IgnoreEnabled || Focused->Enabled());
  const bool expandable = usable && Expandable(Focused);
  const bool expanded = usable && Focused->GetExpanded();
  switch (Key) {
    case '8':
      if (Shift.Contains(ssShift) && expandable) d.Action = TKlKeyAction::ExpandBranch;
      break;
    case VK_BACK:
      if (Focused && Focused->GetParent() && Eligible(Focused->GetParent(), S.IgnoreEnabled))
        d.Action = TKlKeyAction::FocusParent;
      break;
    case VK_SPACE:
      if (usable && S.MultiSelect) d.Action = TKlKeyAction::ToggleSelection;
      break;
    case VK_LEFT:
      d.Action = expanded ? TKlKeyAction::Collapse : TKlKeyAction::Navigate;
      d.ReturnsEarly = expanded;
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
  const std::vector<TKlTreeItem*> shown = KlShownItems(In.Model);
  const int n = static_cast<int>(shown.size());
  auto eligible = [&](int i) { return Eligible(shown[i], In.IgnoreEnabled); };
  auto firstEligible = [&]() {
    for (int i = 0; i < n; ++i)
      if (eligible(i)) return Found(shown[i], i, shown[i]->GetSelected());
    return TKlNavTarget{};
  };
  TKlTreeItem* f = In.Focused;
  if (!f) return Key == VK_UP || Key == VK_DOWN ? firstEligible() : TKlNavTarget{};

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
    const AnsiString head = WideStringToString(text.substr(0, n));
    if (kl::SameTextIgnoreCase(head, Text)) return item;
  }
  return nullptr;
}
