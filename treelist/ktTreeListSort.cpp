// Sorting the sibling lists of the tree by the sorted columns: one record per
// node and key column, chained for the further sorted columns, compared
// through OnCompare, the locale's string comparison or plain values.
#include <vector>

#include "Classes.h"
#include "Cursors.h"
#include "Forms.h"
#include "ktTreeList.h"

namespace kt {

namespace {

struct TSortKey {
  int column;
  bool descending;
};

}  // namespace

void TCustomktTreeList::SortNodes(int Column, bool Descending, int Level) {
  const bool hourGlass = IsShowHourGlass() && Screen;
  const TCursor saved = hourGlass ? Screen->Cursor() : crDefault;
  if (hourGlass) Screen->SetCursor(crHourGlass);
  struct RestoreCursor {
    bool active;
    TCursor cursor;
    ~RestoreCursor() {
      if (active && Screen) Screen->SetCursor(cursor);
    }
  } restore{hourGlass, saved};

  // The key chain: every sorted column in order for a multi-column sort,
  // else the requested column alone.
  std::vector<TSortKey> keys;
  if (CanMultiSort() && GetSortedColumnCount() > 1) {
    for (int i = 0; i < GetSortedColumnCount(); ++i)
      keys.push_back({GetSortedColumnIndex(i), IsSortedColumnDescending(i)});
  } else {
    keys.push_back({Column, Descending});
  }
  int (*compare)(TNodeVariant*, TNodeVariant*) = TktTreeListCompareValues;
  if (OnCompare)
    compare = TktTreeListCompareWithEvent;
  else if (IsAnsiSort())
    compare = TktTreeListCompareAnsi;

  // OnCompare may free the control: once it is gone no handler is called,
  // the comparisons of the list being sorted end at once and nothing of the
  // control is touched again.
  const TktTreeListBracket alive(this);
  auto sortList = [&](std::vector<TktTreeListNode*>& Nodes) {
    if (Nodes.size() < 2) return;
    const size_t chain = keys.size();
    std::vector<TNodeVariant> records(Nodes.size() * chain);
    TList order;
    for (size_t n = 0; n < Nodes.size(); ++n) {
      for (size_t k = 0; k < chain; ++k) {
        TNodeVariant& r = records[n * chain + k];
        r.Node = Nodes[n];
        r.Value = GetNodeSortValue(Nodes[n], keys[k].column);
        r.Descending = keys[k].descending;
        r.Next = k + 1 < chain ? &records[n * chain + k + 1] : nullptr;
      }
      order.Add(&records[n * chain]);
    }
    order.SortBy([&](void* A, void* B) {
      if (!alive) return 0;
      return compare(static_cast<TNodeVariant*>(A), static_cast<TNodeVariant*>(B));
    });
    if (!alive) return;
    // The list is rewritten only once the comparison has finished.
    for (int i = 0; i < order.Count(); ++i)
      Nodes[static_cast<size_t>(i)] = static_cast<TNodeVariant*>(order.Items(i))->Node;
  };
  // Every child list of the roots' subtrees at depths From to To (a root's
  // own list is at depth 1). The subtrees may be as deep as the data: an
  // explicit list of the nodes still to visit, not a call per level. A
  // parent's list is sorted before its children are taken from it.
  auto sortChildren = [&](int From, int To) {
    struct TPending {
      TktTreeListNode* node;
      int depth;
    };
    std::vector<TPending> pending;
    for (auto root = roots_.rbegin(); root != roots_.rend(); ++root) pending.push_back({*root, 1});
    while (!pending.empty()) {
      const TPending at = pending.back();
      pending.pop_back();
      std::vector<TktTreeListNode*>* children = at.node->children_.get();
      if (!children) continue;
      if (at.depth >= From) {
        sortList(*children);
        if (!alive) return;
      }
      if (at.depth >= To) continue;
      for (auto child = children->rbegin(); child != children->rend(); ++child)
        pending.push_back({*child, at.depth + 1});
    }
  };
  constexpr int kAll = 1 << 30;
  if (Level < 0) {
    sortList(roots_);
    if (alive) sortChildren(1, kAll);
  } else if (Level == 0) {
    sortList(roots_);
  } else {
    sortChildren(Level, Level);
  }
  if (!alive) return;
  // The display order changed: the index and the rows follow.
  if (!Locked()) RecalcLayout();
}

}  // namespace kt
