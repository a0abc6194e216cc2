// The incremental search through the node texts of one column, and copying
// rows as tab-separated text.
#include "ktTreeListSearch.h"

#include <algorithm>
#include <unordered_set>

#include "Clipbrd.h"
#include "ktTreeList.h"

namespace kt {

bool SameTextIgnoreCase(const AnsiString& S1, const AnsiString& S2) {
  return AnsiUpperCase(S1) == AnsiUpperCase(S2);
}

// --- the incremental search ----------------------------------------------------------------------

bool TCustomktTreeList::StartSearch(int Column, const AnsiString& Text) {
  CloseEditor();
  newItemRowActive_ = false;
  if (Column == -1) Column = GetFocusedAbsoluteColumn();
  searchColumn_ = Column;
  if (Column >= 0 && !IsRowSelect()) {
    // Compared with the stored position: an unset one reads as the first
    // column, and becoming it later, when the search moves the focus, would
    // count as a column change and end the search at its first match.
    const int position = GetColumnVisibleIndex(Column);
    if (position != focusedColumn_) SetFocusedColumnPosition(position);
  }
  searching_ = true;
  searchText_ = Text;
  DoIncrementalSearch(searchText_, 0, true);
  return !searchText_.empty();
}

void TCustomktTreeList::EndSearch() {
  if (!searching_) return;
  searching_ = false;
  // The highlighted match disappears with the repaint.
  if (!Locked() && focusedNode_ && !IsDestroying()) InvalidateNode(focusedNode_, false);
}

void TCustomktTreeList::CheckSearchColumn() {
  if (IsRowSelect()) return;
  const int column = GetFocusedAbsoluteColumn();
  if (column == searchColumn_) return;
  searchColumn_ = column;
  searchText_.clear();
}

bool TCustomktTreeList::DoIncrementalSearch(AnsiString& Text, int Direction, bool ClearOnFail) {
  if (searchColumn_ < 0 || !focusedNode_) {
    Text.clear();
    return false;
  }
  TktTreeListNode* node = nullptr;
  const bool found = FindNodeByText(searchColumn_, Text, node, Direction);
  const TktTreeListBracket alive(this);
  if (found) {
    if (node) {
      // Moving the focus to the match keeps the search going.
      const bool focusing = searchFocusing_;
      searchFocusing_ = true;
      try {
        node->SetFocused(true);
      } catch (...) {
        if (alive.TreeAlive()) searchFocusing_ = focusing;
        throw;
      }
      if (!alive) return found;
      searchFocusing_ = focusing;
    }
  } else if (ClearOnFail) {
    Text.clear();
  } else if (Direction == 0 && !Text.empty()) {
    // A typed character that matches nothing is dropped.
    Text.pop_back();
  }
  if (TktTreeListNode* focused = focusedNode_) {
    if (IsMultiSelect()) {
      BeginSelection();
      try {
        ClearSelection();
        focused->SetSelected(true);
      } catch (...) {
        EndSelection();
        throw;
      }
      EndSelection();
    }
    if (!alive || focused != focusedNode_) return found;
    MakeNodeVisible(focused);
    if (alive && focused == focusedNode_) InvalidateNode(focused, false);
  }
  return found;
}

bool TCustomktTreeList::FindNodeByText(int Column, const AnsiString& Text, TktTreeListNode*& Node,
                                       int Direction) {
  Node = nullptr;
  if (Text.empty() || !focusedNode_) return false;
  TktTreeListNode* const start = focusedNode_;
  TktTreeListNode* stop = nullptr;
  bool ended = false;
  auto step = [&](TktTreeListNode* n) -> TktTreeListNode* {
    TktTreeListNode* next = nullptr;
    if (Direction == 1)
      next = autoExpandOnSearch_ ? n->GetPrev() : n->GetPriorVisible();
    else
      next = autoExpandOnSearch_ ? n->GetNext() : n->GetNextVisible();
    if (next) return next;
    // A second wrap means the start lies off the walk: every node was tried.
    if (stop) {
      ended = true;
      return nullptr;
    }
    stop = start;
    return Direction == 1 ? GetLastDisplayedNode() : GetFirstNode();
  };
  TktTreeListNode* n = start;
  if (Direction == 1 || Direction == 2) n = step(n);
  const size_t length = Text.size();
  while (n && !ended && n != stop) {
    if (SameTextIgnoreCase(GetNodeString(n, Column).substr(0, length), Text)) {
      Node = n;
      return true;
    }
    n = step(n);
  }
  return false;
}

// --- copying ------------------------------------------------------------------------------------

namespace {

// The absolute indexes of the visible columns in visible order.
std::vector<int> VisibleColumns(TCustomktTreeList* Tree) {
  std::vector<int> columns;
  for (int p = 0;; ++p) {
    const int column = Tree->GetColumnAbsoluteIndex(p);
    if (column < 0) break;
    columns.push_back(column);
  }
  return columns;
}

template <class F>
AnsiString Joined(const std::vector<int>& Columns, F Text) {
  AnsiString line;
  for (size_t i = 0; i < Columns.size(); ++i) {
    if (i > 0) line += '\t';
    line += Text(Columns[i]);
  }
  return line;
}

}  // namespace

void TCustomktTreeList::CopyAllToStrings(TStrings* Strings) {
  const std::vector<int> columns = VisibleColumns(this);
  Strings->BeginUpdate();
  try {
    Strings->Add(Joined(columns, [&](int c) { return GetColumnHeaderCaption(c); }) + "\r\n");
    for (TktTreeListNode* n = GetFirstNode(); n; n = n->GetNextVisible())
      Strings->Add(IsSingleTextRow(n) ? GetNodeString(n, 0) : Joined(columns, [&](int c) {
        return GetNodeString(n, c);
      }));
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TCustomktTreeList::CopySelectedToStrings(TStrings* Strings) {
  const std::vector<int> columns = VisibleColumns(this);
  std::vector<TktTreeListNode*> nodes;
  if (IsMultiSelect()) {
    // The selected nodes in tree order, from one walk of the tree: comparing
    // two nodes walks up to their common ancestor, which a deep selection
    // would pay in every comparison.
    std::unordered_set<TktTreeListNode*> selected;
    for (int i = 0; i < GetSelectedCount(); ++i) selected.insert(GetSelectedItem(i));
    std::vector<TktTreeListNode*> stack;
    for (int i = Count(); i-- > 0;) stack.push_back(Items(i));
    while (!stack.empty() && nodes.size() < selected.size()) {
      TktTreeListNode* node = stack.back();
      stack.pop_back();
      if (selected.count(node)) nodes.push_back(node);
      for (int i = node->Count(); i-- > 0;) stack.push_back(node->Items(i));
    }
  } else if (focusedNode_) {
    nodes.push_back(focusedNode_);
  }
  Strings->BeginUpdate();
  try {
    Strings->Add(Joined(columns, [&](int c) { return GetColumnHeaderCaption(c); }) + "\r\n");
    for (TktTreeListNode* n : nodes)
      Strings->Add(IsSingleTextRow(n) ? GetNodeString(n, 0) : Joined(columns, [&](int c) {
        return GetNodeString(n, c);
      }));
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TCustomktTreeList::CopySelectedToClipboard() {
  TOwnedPtr<TStringList> lines = MakeOwned<TStringList>();
  CopySelectedToStrings(lines.get());
  Clipboard()->SetAsText(lines->Text());
}

}  // namespace kt
