// Sorting the sibling lists of the tree by the sorted columns: one record per
// node and key column, chained for the further sorted columns, compared
// through OnCompare, the locale's string comparison or plain values.
#include <windows.h>

#include <string>
#include <string_view>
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

// The key chain: every sorted column in order for a multi-column sort, else
// the requested column alone.
std::vector<TSortKey> SortKeyChain(TCustomktTreeList* Tree, int Column, bool Descending) {
  std::vector<TSortKey> keys;
  if (Tree->CanMultiSort() && Tree->GetSortedColumnCount() > 1) {
    for (int i = 0; i < Tree->GetSortedColumnCount(); ++i)
      keys.push_back({Tree->GetSortedColumnIndex(i), Tree->IsSortedColumnDescending(i)});
  } else {
    keys.push_back({Column, Descending});
  }
  return keys;
}

// The locale's sort key of a non-empty text into Key (its room reused): keys
// compare byte by byte as the locale compares the texts. Empty for an empty
// text.
void LocaleSortKey(std::string_view Text, std::string& Key) {
  Key.clear();
  if (Text.empty()) return;
  const int length = static_cast<int>(Text.size());
  // The locale is asked once for the key of a short text: the key of most
  // names fits the buffer, and only a longer one asks for its size first.
  char buffer[256];
  const int made = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, Text.data(), length, buffer,
                                static_cast<int>(sizeof buffer));
  if (made > 0) {
    Key.assign(buffer, static_cast<size_t>(made));
    return;
  }
  const int size =
      LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, Text.data(), length, nullptr, 0);
  if (size <= 0) return;
  Key.assign(static_cast<size_t>(size), '\0');
  if (LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, Text.data(), length,
                   reinterpret_cast<LPSTR>(Key.data()), size) != size)
    Key.clear();
}

std::string LocaleSortKey(std::string_view Text) {
  std::string key;
  LocaleSortKey(Text, key);
  return key;
}

// The key of a string value; empty when the value has none.
std::string LocaleSortKey(const Variant& Value) {
  const TVarType type = VarType(Value);
  if (type != varString && type != varOleStr) return std::string();
  return LocaleSortKey(std::string_view(VarToStr(Value)));
}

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

  const std::vector<TSortKey> keys = SortKeyChain(this, Column, Descending);
  // Known before any handler runs: what this sort leaves the lists in.
  std::vector<long long> signature;
  if (Level < 0) signature = SortSignature(Column, Descending);
  sortedOrder_.clear();
  const TktTreeListBracket alive(this);
  int (*compare)(TNodeVariant*, TNodeVariant*) = TktTreeListCompareValues;
  if (OnCompare)
    compare = TktTreeListCompareWithEvent;
  else if (IsAnsiSort())
    compare = TktTreeListCompareAnsi;

  const bool ansi = compare == TktTreeListCompareAnsi;
  // The keys the nodes keep hold while the user's locale stays.
  const LCID lcid = ansi ? GetUserDefaultLCID() : 0;
  const bool keepKeys = ansi && lcid == localeKeysLcid_;
  if (ansi) localeKeysLcid_ = lcid;
  // The locale's key of a node's sort text, the node's own when its text is
  // the one it was made from.
  auto nodeLocaleKey = [&](TktTreeListNode* Node, const AnsiString& Text) -> std::string_view {
    auto& kept = Node->localeKey_;
    if (kept && keepKeys && kept->Text() == std::string_view(Text)) return kept->Key();
    kept = TktTreeListNode::TLocaleKey::Make(Text, LocaleSortKey(std::string_view(Text)));
    ++localeCalls_;
    ++localeKeysMade_;
    return kept->Key();
  };
  // A list read in the order it sorts to (a load from a read ordered by the
  // sorted column) is told by one comparison per neighbour, before anything
  // is made for the sort: a node with a key compares by it (a stale one is
  // made again, as the sort would). At the tree's first sort of a list (its
  // first load) a node without one has its key made in a buffer of the check
  // and keeps none; from then on, sorts come again (after each reload), and
  // the nodes keep the keys made. A list that really needs sorting keeps them
  // always.
  auto inOrderByLocale = [&](const std::vector<TktTreeListNode*>& Nodes) {
    const int column = keys[0].column;
    AnsiString texts[2];
    Variant values[2];
    bool isText[2] = {false, false};
    std::string made[2];
    std::string_view keyOf[2];
    // The texts may be accounts': all of a buffer's room is wiped before it
    // takes the next text (which may free it for a longer one) and as it goes.
    struct Wipe {
      AnsiString* texts;
      std::string* keys;
      ~Wipe() {
        for (int i = 0; i < 2; ++i) {
          WipeText(texts[i]);
          WipeText(keys[i]);
        }
      }
    } wipe{texts, made};
    for (size_t n = 0; n < Nodes.size(); ++n) {
      const size_t at = n % 2, before = 1 - at;
      values[at] = Variant();
      WipeText(texts[at]);
      isText[at] = GetNodeSortText(Nodes[n], column, texts[at], values[at]);
      alive.EndIfGone();
      keyOf[at] = std::string_view();
      if (isText[at] && (Nodes[n]->localeKey_ || keepLocaleKeys_)) {
        keyOf[at] = nodeLocaleKey(Nodes[n], texts[at]);
      } else if (isText[at]) {
        WipeText(made[at]);
        LocaleSortKey(std::string_view(texts[at]), made[at]);
        ++localeCalls_;
        keyOf[at] = made[at];
      }
      if (n == 0) continue;
      int r;
      if (!keyOf[before].empty() && !keyOf[at].empty()) {
        const int c = keyOf[before].compare(keyOf[at]);
        r = c < 0 ? -1 : c > 0 ? 1 : 0;
      } else {
        ++localeCalls_;
        r = TktTreeListCompareAnsiValues(isText[before] ? Variant(texts[before]) : values[before],
                                         isText[at] ? Variant(texts[at]) : values[at]);
      }
      if (r != 0 && keys[0].descending) r = -r;
      if (r == 0) r = CompareNodes(Nodes[n - 1], Nodes[n]);
      alive.EndIfGone();
      if (r > 0) return false;
    }
    return true;
  };
  auto sortList = [&](std::vector<TktTreeListNode*>& Nodes) {
    if (Nodes.size() < 2) return;
    const size_t chain = keys.size();
    if (ansi && chain == 1) {
      const bool inOrder = inOrderByLocale(Nodes);
      keepLocaleKeys_ = true;
      if (inOrder) {
        for (size_t i = 0; i < Nodes.size(); ++i) Nodes[i]->indexHint_ = static_cast<int>(i);
        return;
      }
    }
    std::vector<TNodeVariant> records(Nodes.size() * chain);
    // The locale's string comparison is dear: each string is given to the
    // locale once for its sort key, and the n log n comparisons compare keys.
    // With one sort column the keys are the nodes' own, and a node with a key
    // needs no value for the comparison: it is made only where a key is
    // missing. With more, each node has several keys, made here.
    std::vector<std::string_view> localeKeys(ansi ? records.size() : 0);
    std::vector<std::string> madeKeys(ansi && chain > 1 ? records.size() : 0);
    TList order;
    for (size_t n = 0; n < Nodes.size(); ++n) {
      for (size_t k = 0; k < chain; ++k) {
        TNodeVariant& r = records[n * chain + k];
        r.Node = Nodes[n];
        r.Descending = keys[k].descending;
        r.Next = k + 1 < chain ? &records[n * chain + k + 1] : nullptr;
        if (ansi && chain == 1) {
          AnsiString text;
          const bool isText = GetNodeSortText(Nodes[n], keys[k].column, text, r.Value);
          alive.EndIfGone();
          if (isText) localeKeys[n] = nodeLocaleKey(Nodes[n], text);
          if (isText && localeKeys[n].empty()) r.Value = Variant(text);
          continue;
        }
        r.Value = GetNodeSortValue(Nodes[n], keys[k].column);
        alive.EndIfGone();
        if (ansi) {
          madeKeys[n * chain + k] = LocaleSortKey(r.Value);
          localeKeys[n * chain + k] = madeKeys[n * chain + k];
          ++localeCalls_;
        }
      }
      order.Add(&records[n * chain]);
    }
    // The value a keyed record of one column stands for: its node's text.
    auto valueOf = [&](const TNodeVariant* R, std::string_view Key) {
      return chain == 1 && !Key.empty() ? Variant(AnsiString(R->Node->localeKey_->Text()))
                                        : R->Value;
    };
    auto compareKeyed = [&](TNodeVariant* A, TNodeVariant* B) {
      for (TNodeVariant *a = A, *b = B; a && b; a = a->Next, b = b->Next) {
        const std::string_view ka = localeKeys[static_cast<size_t>(a - records.data())];
        const std::string_view kb = localeKeys[static_cast<size_t>(b - records.data())];
        int r;
        if (!ka.empty() && !kb.empty()) {
          const int c = ka.compare(kb);
          r = c < 0 ? -1 : c > 0 ? 1 : 0;
        } else {
          ++localeCalls_;
          r = TktTreeListCompareAnsiValues(valueOf(a, ka), valueOf(b, kb));
        }
        if (r != 0) return a->Descending ? -r : r;
      }
      return CompareNodes(A->Node, B->Node);
    };
    auto compareRecords = [&](TNodeVariant* A, TNodeVariant* B) {
      const int r = ansi ? compareKeyed(A, B) : compare(A, B);
      alive.EndIfGone();
      return r;
    };
    // A list read again after records only went or changed elsewhere, or
    // read in the order it sorts to, is in order already: one comparison per
    // neighbour tells, and it stays as it stands. Two out of order swap.
    // (Of one column by the locale, the check above has told already.)
    bool inOrder = !(ansi && chain == 1);
    for (size_t n = 1; n < Nodes.size() && inOrder; ++n)
      inOrder = compareRecords(&records[(n - 1) * chain], &records[n * chain]) <= 0;
    if (!inOrder && Nodes.size() == 2)
      order.Exchange(0, 1);
    else if (!inOrder)
      order.SortBy([&](void* A, void* B) {
        return compareRecords(static_cast<TNodeVariant*>(A), static_cast<TNodeVariant*>(B));
      });
    // The list is rewritten only once the comparison has finished.
    for (int i = 0; i < order.Count(); ++i) {
      Nodes[static_cast<size_t>(i)] = static_cast<TNodeVariant*>(order.Items(i))->Node;
      Nodes[static_cast<size_t>(i)]->indexHint_ = i;
    }
  };
  // The child lists of the roots' subtrees from depth From to depth To,
  // through an explicit stack: a deep tree takes no call frame per level.
  auto sortChildren = [&](int From, int To) {
    // Only parents go on it: a wide flat tree costs its roots one look each.
    std::vector<std::pair<TktTreeListNode*, int>> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
      if ((*it)->children_) stack.emplace_back(*it, 1);
    while (!stack.empty()) {
      const auto [parent, depth] = stack.back();
      stack.pop_back();
      if (!parent->children_) continue;
      if (depth >= From) sortList(*parent->children_);
      if (depth >= To) continue;
      const std::vector<TktTreeListNode*>& children = *parent->children_;
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->children_) stack.emplace_back(*it, depth + 1);
    }
  };
  constexpr int kAll = 1 << 30;
  try {
    if (Level < 0) {
      sortList(roots_);
      sortChildren(1, kAll);
    } else if (Level == 0) {
      sortList(roots_);
    } else {
      sortChildren(Level, Level);
    }
  } catch (const EktTreeListGone&) {
    // A comparison handler, or one that gave a value to compare, freed the
    // control: the sort ends and the caller stops.
    return;
  }
  sortedOrder_ = std::move(signature);
  // The display order changed: the index and the rows follow.
  if (!Locked()) RecalcLayout();
}

std::vector<long long> TCustomktTreeList::SortSignature(int Column, bool Descending) {
  if (OnCompare) return {};
  const bool ansi = IsAnsiSort();
  std::vector<long long> signature{ansi ? 1 : 0,
                                   ansi ? static_cast<long long>(GetUserDefaultLCID()) : 0,
                                   IsCaseInsensitive() ? 1 : 0};
  for (const TSortKey& key : SortKeyChain(this, Column, Descending)) {
    signature.push_back(key.column);
    signature.push_back(key.descending ? 1 : 0);
  }
  return signature;
}

bool TCustomktTreeList::SortedOrderHolds(int Column, bool Descending) {
  return !sortedOrder_.empty() && sortedOrder_ == SortSignature(Column, Descending);
}

}  // namespace kt
