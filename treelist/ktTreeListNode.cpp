// Tree list nodes: the node tree, its orders, expanding and collapsing,
// moving and deleting, and the comparisons that order nodes.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "ktTreeList.h"

namespace kt {

TktTreeListNode* TktTreeListNodeMeta::Create(TCustomktTreeList* Owner) const {
  (void)Owner;
  AbstractError(ClassName().c_str());
}

TktTreeListNode::TktTreeListNode(TCustomktTreeList* AOwner) : owner_(AOwner) {
  if (!AOwner) throw EInvalidktTreeListOperation("Invalid Owner TktTreeListNode");
}

TktTreeListNode::~TktTreeListNode() = default;

namespace {

// Node objects in slabs of many: a large tree's load asks the heap once a
// slab rather than once a node, and its nodes lie side by side. A freed node
// is wiped (a node may have held account text) and kept for the next node of
// its size; the slabs go back to the heap once no node is left.
class TNodePool {
 public:
  void* Take(size_t Size) {
    Size = Rounded(Size);
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& [size, first] : free_)
      if (size == Size && first) {
        FreeBlock* block = first;
        first = block->next;
        ++live_;
        return block;
      }
    if (left_ < Size) {
      const size_t bytes = std::max(kSlab, Size);
      slabs_.push_back(::operator new(bytes));
      at_ = static_cast<char*>(slabs_.back());
      left_ = bytes;
    }
    void* block = at_;
    at_ += Size;
    left_ -= Size;
    ++live_;
    return block;
  }
  void Give(void* Block, size_t Size) noexcept {
    Size = Rounded(Size);
    SecureZeroMemory(Block, Size);
    std::lock_guard<std::mutex> hold(lock_);
    if (--live_ == 0) {
      for (void* slab : slabs_) ::operator delete(slab);
      slabs_.clear();
      free_.clear();
      at_ = nullptr;
      left_ = 0;
      return;
    }
    auto* block = static_cast<FreeBlock*>(Block);
    for (auto& [size, first] : free_)
      if (size == Size) {
        block->next = first;
        first = block;
        return;
      }
    // A handful of node classes: the room reserved is never used up (a block
    // of yet another size would wait for the slabs to go).
    if (free_.size() == free_.capacity()) return;
    block->next = nullptr;
    free_.emplace_back(Size, block);
  }
  TNodePool() { free_.reserve(64); }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr size_t kSlab = 256 * 1024;
  static size_t Rounded(size_t Size) { return (Size + 15) & ~size_t(15); }
  std::mutex lock_;
  std::vector<void*> slabs_;
  std::vector<std::pair<size_t, FreeBlock*>> free_;  // by size
  char* at_ = nullptr;
  size_t left_ = 0;
  size_t live_ = 0;
};

// Never destroyed: a node freed during the process's exit still finds it.
TNodePool& NodePool() {
  static TNodePool* pool = new TNodePool;
  return *pool;
}

}  // namespace

void* TktTreeListNode::operator new(size_t Size) { return NodePool().Take(Size); }

void TktTreeListNode::operator delete(void* Block, size_t Size) noexcept {
  NodePool().Give(Block, Size);
}

std::unique_ptr<TktTreeListNode::TLocaleKey> TktTreeListNode::TLocaleKey::Make(
    std::string_view Text, std::string_view Key) {
  void* block = ::operator new(sizeof(TLocaleKey) + Text.size() + Key.size());
  auto* made =
      new (block) TLocaleKey(static_cast<uint32_t>(Text.size()), static_cast<uint32_t>(Key.size()));
  char* chars = reinterpret_cast<char*>(made + 1);
  std::copy(Text.begin(), Text.end(), chars);
  std::copy(Key.begin(), Key.end(), chars + Text.size());
  return std::unique_ptr<TLocaleKey>(made);
}

TktTreeListNode::TLocaleKey::~TLocaleKey() {
  SecureZeroMemory(reinterpret_cast<char*>(this + 1), size_t(textSize_) + keySize_);
}

std::vector<TktTreeListNode*>& TktTreeListNode::Siblings() const {
  return parent_ ? *parent_->children_ : owner_->roots_;
}

TktTreeListNode* TktTreeListNode::Items(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return (*children_)[Index];
}

int TktTreeListNode::IndexOf(TktTreeListNode* Child) const {
  if (!children_ || !Child || Child->parent_ != this) return -1;
  return Child->Index();
}

int TktTreeListNode::Index() const {
  const auto& list = Siblings();
  const int count = static_cast<int>(list.size());
  // Outwards from the last place: lists change by an entry or a few at a
  // time, and a node moved far costs what a search from the front did.
  const int hint = std::clamp(indexHint_, 0, std::max(count - 1, 0));
  for (int d = 0; hint - d >= 0 || hint + d < count; ++d) {
    if (hint + d < count) {
      ++owner_->siblingSearchSteps_;
      if (list[static_cast<size_t>(hint + d)] == this) return indexHint_ = hint + d;
    }
    if (d > 0 && hint - d >= 0) {
      ++owner_->siblingSearchSteps_;
      if (list[static_cast<size_t>(hint - d)] == this) return indexHint_ = hint - d;
    }
  }
  return -1;
}

TktTreeListNode* TktTreeListNode::GetNextSibling() const {
  const auto& list = Siblings();
  const int i = Index();
  if (i < 0 || i + 1 >= static_cast<int>(list.size())) return nullptr;
  // The neighbour's place is known now: the next step of a walk finds it at once.
  TktTreeListNode* next = list[static_cast<size_t>(i + 1)];
  next->indexHint_ = i + 1;
  return next;
}

TktTreeListNode* TktTreeListNode::GetPrevSibling() const {
  const int i = Index();
  if (i <= 0) return nullptr;
  TktTreeListNode* prev = Siblings()[static_cast<size_t>(i - 1)];
  prev->indexHint_ = i - 1;
  return prev;
}

TktTreeListNode* TktTreeListNode::GetNext() const {
  if (Count() > 0) return GetFirstChild();
  for (const TktTreeListNode* n = this; n; n = n->parent_)
    if (TktTreeListNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

TktTreeListNode* TktTreeListNode::GetPrev() const {
  TktTreeListNode* prev = GetPrevSibling();
  if (!prev) return parent_;
  while (prev->Count() > 0) prev = prev->GetLastChild();
  return prev;
}

TktTreeListNode* TktTreeListNode::GetNextVisible() const {
  if (owner_->IsIndexCacheValid()) return owner_->CachedNeighbour(this, 1);
  if (expanded_ && Count() > 0) return GetFirstChild();
  for (const TktTreeListNode* n = this; n; n = n->parent_)
    if (TktTreeListNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

TktTreeListNode* TktTreeListNode::GetPriorVisible() const {
  if (owner_->IsIndexCacheValid()) return owner_->CachedNeighbour(this, -1);
  TktTreeListNode* prev = GetPrevSibling();
  if (!prev) return parent_;
  return prev->GetLastExpandedDescendant();
}

TktTreeListNode* TktTreeListNode::GetPriorParentNode() const {
  if (TktTreeListNode* prev = GetPrevSibling()) return prev;
  return parent_;
}

TktTreeListNode* TktTreeListNode::GetLastExpandedDescendant() {
  TktTreeListNode* n = this;
  while (n->expanded_ && n->Count() > 0) n = n->GetLastChild();
  return n;
}

bool TktTreeListNode::HasAsParent(const TktTreeListNode* Node) const {
  if (!Node) return false;
  for (const TktTreeListNode* p = parent_; p; p = p->parent_)
    if (p == Node) return true;
  return false;
}

int TktTreeListNode::Level() const {
  int level = 0;
  for (const TktTreeListNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

std::vector<int> NodeLevels(const std::vector<TktTreeListNode*>& Nodes) {
  std::unordered_map<const TktTreeListNode*, int> known;
  std::vector<const TktTreeListNode*> path;
  std::vector<int> levels;
  levels.reserve(Nodes.size());
  for (const TktTreeListNode* node : Nodes) {
    path.clear();
    int level = -1;
    for (const TktTreeListNode* p = node; p; p = p->Parent()) {
      if (auto found = known.find(p); found != known.end()) {
        level = found->second;
        break;
      }
      path.push_back(p);
    }
    for (auto at = path.rbegin(); at != path.rend(); ++at) known[*at] = ++level;
    levels.push_back(level);
  }
  return levels;
}

std::vector<TktTreeListNode*> TopmostNodes(const std::vector<TktTreeListNode*>& Nodes) {
  const std::unordered_set<const TktTreeListNode*> chosen(Nodes.begin(), Nodes.end());
  // Whether a node is one of Nodes or below one, for the ancestors walked so far.
  std::unordered_map<const TktTreeListNode*, bool> within;
  std::vector<const TktTreeListNode*> path;
  std::vector<TktTreeListNode*> tops;
  for (TktTreeListNode* node : Nodes) {
    path.clear();
    bool below = false;
    for (const TktTreeListNode* p = node->Parent(); p; p = p->Parent()) {
      if (auto found = within.find(p); found != within.end()) {
        below = found->second;
        break;
      }
      if (chosen.count(p)) {
        below = true;
        break;
      }
      path.push_back(p);
    }
    for (const TktTreeListNode* p : path) within[p] = below;
    if (!below) tops.push_back(node);
  }
  return tops;
}

bool TktTreeListNode::IsLast() const {
  const auto& list = Siblings();
  return !list.empty() && list.back() == this;
}

bool TktTreeListNode::IsVisible() const {
  // A child going with its parent is not shown any more.
  if (parent_ && parent_->deleting_) return false;
  for (const TktTreeListNode* p = parent_; p; p = p->parent_)
    if (!p->expanded_) return false;
  return true;
}

int TktTreeListNode::AbsoluteIndex() const {
  return owner_->GetNodeNumber(const_cast<TktTreeListNode*>(this));
}

// --- adding, moving, deleting --------------------------------------------------------

TktTreeListNode* TktTreeListNode::InsertChild(TktTreeListNode* Before) {
  TktTreeListNode* node = owner_->CreateNode();
  node->parent_ = this;
  if (!children_) children_ = std::make_unique<std::vector<TktTreeListNode*>>();
  auto at = Before ? std::find(children_->begin(), children_->end(), Before) : children_->end();
  node->indexHint_ = static_cast<int>(at - children_->begin());
  children_->insert(at, node);
  SetHasChildren(true);
  owner_->NodeInserted(node);
  return node;
}

bool TktTreeListNode::CanMove(TktTreeListNode* Destination, TktTreeListNodeAttachMode Mode) {
  if (!Destination) return false;
  if (Destination == this &&
      (Mode == tlamAddChild || Mode == tlamAddChildFirst || Mode == tlamInsert))
    return false;
  return !Destination->HasAsParent(this);
}

void TktTreeListNode::Unlink(bool FromRoots) {
  ++owner_->nodeUnlinks_;
  if (parent_) {
    TktTreeListNode* parent = parent_;
    // Out of the list, the node has no parent any more: the repaint the
    // parent's change of children causes may walk from this very node.
    parent_ = nullptr;
    auto& list = *parent->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) {
      parent->children_.reset();
      parent->SetHasChildren(owner_->GetNodeHasChildren(parent));
      parent->expanded_ = false;
    }
  } else if (FromRoots) {
    // Searched from the end: bulk moves take roots from the back first.
    auto& roots = owner_->roots_;
    auto at = std::find(roots.rbegin(), roots.rend(), this);
    if (at != roots.rend()) roots.erase(std::next(at).base());
  }
  parent_ = nullptr;
}

void TktTreeListNode::MoveTo(TktTreeListNode* Destination, TktTreeListNodeAttachMode Mode) {
  if (!CanMove(Destination, Mode)) return;
  TCustomktTreeList* owner = owner_;
  const TktTreeListBracket update(owner, TktTreeListBracket::bkUpdate, this);
  if (!update.ItemAlive()) return;
  Relink(Destination, Mode);
  owner->focusedNode_ = this;
  owner->cache_.built = false;
  owner->RebuildVisibleNodeLists();
  MakeVisible();
}

void TktTreeListNode::InternalMove(TktTreeListNode* Destination, TktTreeListNodeAttachMode Mode) {
  if (!CanMove(Destination, Mode)) return;
  Relink(Destination, Mode);
  owner_->cache_.built = false;
  // A bulk of moves under the update lock rebuilds the display lists once,
  // when the lock ends.
  if (!owner_->Locked()) owner_->RebuildVisibleNodeLists();
}

void TktTreeListNode::Relink(TktTreeListNode* Destination, TktTreeListNodeAttachMode Mode) {
  TCustomktTreeList* owner = owner_;
  // Onto itself the node goes to an end of the list it came from; that list
  // is taken before the unlink, which forgets the parent.
  TktTreeListNode* siblingParent = Destination == this ? parent_ : Destination->parent_;
  owner->SortedOrderLost();
  Unlink(true);
  if (Mode == tlamAddChild || Mode == tlamAddChildFirst) {
    if (!Destination->children_)
      Destination->children_ = std::make_unique<std::vector<TktTreeListNode*>>();
    auto& list = *Destination->children_;
    indexHint_ = Mode == tlamAddChild ? static_cast<int>(list.size()) : 0;
    list.insert(Mode == tlamAddChild ? list.end() : list.begin(), this);
    parent_ = Destination;
    Destination->hasChildren_ = true;
  } else {
    if (siblingParent && !siblingParent->children_)
      siblingParent->children_ = std::make_unique<std::vector<TktTreeListNode*>>();
    auto& list = siblingParent ? *siblingParent->children_ : owner->roots_;
    auto at = Mode == tlamAdd        ? list.end()
              : Mode == tlamAddFirst ? list.begin()
                                     : std::find(list.begin(), list.end(), Destination);
    indexHint_ = static_cast<int>(at - list.begin());
    list.insert(at, this);
    parent_ = siblingParent;
  }
}

void TktTreeListNode::DeleteChildren() {
  if (!children_) return;
  TCustomktTreeList* owner = owner_;
  if (owner->clearing_) {
    // The whole tree goes: no child needs unlinking or reporting. The subtree
    // is taken apart first and freed deepest first, so that no node freed
    // here has children left and no stack frame is taken per level.
    std::vector<TktTreeListNode*> order;
    std::vector<TktTreeListNode*> pending(children_->begin(), children_->end());
    children_.reset();
    while (!pending.empty()) {
      TktTreeListNode* node = pending.back();
      pending.pop_back();
      order.push_back(node);
      node->parent_ = nullptr;
      node->deleting_ = true;
      if (node->children_) {
        pending.insert(pending.end(), node->children_->begin(), node->children_->end());
        node->children_.reset();
      }
    }
    for (auto at = order.rbegin(); at != order.rend(); ++at) (*at)->Free();
    return;
  }
  // Deepest first along the first children, as the nodes would go one by one,
  // but without a stack frame per level: the node freed is always a leaf. Its
  // ancestors below this node count as deleting from the start, so that they
  // are not shown meanwhile. One display rebuild for the whole subtree.
  const TktTreeListBracket update(owner, TktTreeListBracket::bkUpdate);
  std::vector<TktTreeListNode*> path{this};
  std::vector<TLiveToken> alive;
  alive.emplace_back(this);
  while (!path.empty() && update.Alive()) {
    TktTreeListNode* node = path.back();
    if (!alive.back()) {
      path.pop_back();
      alive.pop_back();
    } else if (node->children_ && !node->children_->empty()) {
      TktTreeListNode* child = node->children_->front();
      child->deleting_ = true;
      path.push_back(child);
      alive.emplace_back(child);
    } else if (node == this) {
      break;
    } else {
      path.pop_back();
      alive.pop_back();
      node->Free();
    }
  }
}

void TktTreeListNode::BeforeDestruction() {
  TObject::BeforeDestruction();
  TCustomktTreeList* owner = owner_;
  deleting_ = true;
  const TktTreeListBracket guard(owner);
  DeleteChildren();
  if (!guard.Alive()) return;
  TktTreeListNode* prior = nullptr;
  TktTreeListNode* next = nullptr;
  bool wasVisible = false, isLast = false;
  if (!owner->clearing_) {
    prior = GetPriorParentNode();
    // Only a first root needs the node after it: a walk up a deep branch.
    if (!prior) next = GetNextVisible();
    isLast = IsLast();
    wasVisible = IsVisible();
    owner->deletedWasVisible_ = wasVisible;
  } else {
    owner->deletedWasVisible_ = false;
  }
  Unlink(!owner->clearing_);
  children_.reset();
  owner->DoDeletion(this, prior, wasVisible, isLast, next);
}

// --- expanding and collapsing --------------------------------------------------------

void TktTreeListNode::SetExpanded(bool Value) {
  if (!hasChildren_ || expanded_ == Value) return;
  TCustomktTreeList* owner = owner_;
  TLiveToken alive(this);
  bool allow = true;
  if (Value)
    owner->DoExpanding(this, allow);
  else
    owner->DoCollapsing(this, allow);
  if (!allow || !alive) return;
  if (!Value) {
    if (owner->topVisibleNode_ && owner->topVisibleNode_->HasAsParent(this)) {
      owner->ChangeTopVisibleNode(this);
      if (!alive) return;
    }
    if (owner->focusedNode_ && owner->focusedNode_->HasAsParent(this)) {
      if (!owner->FocusCollapsingNode(this) || !alive) return;
    }
  }
  expanded_ = Value;
  if (!owner->Locked() && !owner->IsDestroying()) {
    owner->cache_.built = false;
    owner->RebuildVisibleNodeLists();
  }
  owner->InvalidateNode(this, true);
  if (!alive) return;
  if (Value)
    owner->DoExpanded(this);
  else
    owner->DoCollapsed(this);
}

void TktTreeListNode::SetExpandedTree(bool Value, bool Recurse) {
  if (!hasChildren_) return;
  if (!Recurse) {
    SetExpanded(Value);
    return;
  }
  // Parents before children, without a stack frame per level. A child list
  // can change while handlers run: each is taken after its parent changed,
  // and a node gone by its turn is passed over.
  const TktTreeListBracket guard(owner_);
  std::vector<std::pair<TktTreeListNode*, TLiveToken>> pending;
  pending.emplace_back(this, TLiveToken(this));
  while (!pending.empty() && guard.Alive()) {
    auto [node, alive] = std::move(pending.back());
    pending.pop_back();
    if (!alive || !node->hasChildren_) continue;
    node->SetExpanded(Value);
    if (!alive || !node->children_) continue;
    const auto& children = *node->children_;
    for (auto child = children.rbegin(); child != children.rend(); ++child)
      pending.emplace_back(*child, TLiveToken(*child));
  }
}

void TktTreeListNode::ExpandTree(bool Value, bool Recurse) {
  if (!hasChildren_) return;
  // One display rebuild for the whole walk, unless the owner is updating already.
  if (owner_->Locked()) {
    SetExpandedTree(Value, Recurse);
    return;
  }
  const TktTreeListBracket update(owner_, TktTreeListBracket::bkUpdate);
  SetExpandedTree(Value, Recurse);
}

void TktTreeListNode::Expand(bool Recurse) { ExpandTree(true, Recurse); }

void TktTreeListNode::Collapse(bool Recurse) { ExpandTree(false, Recurse); }

void TktTreeListNode::SetHasChildren(bool Value) {
  if (hasChildren_ == Value) return;
  hasChildren_ = Value || Count() > 0;
  owner_->InvalidateNode(this, false);
}

// --- data through the owner ----------------------------------------------------------

bool TktTreeListNode::Focused() const { return owner_->focusedNode_ == this; }

void TktTreeListNode::SetFocused(bool Value) {
  if (Focused() == Value) return;
  owner_->SetFocusedNode(Value ? this : nullptr, owner_->GetFocusedColumnPosition(), true);
}

bool TktTreeListNode::Selected() const {
  if (owner_->IsMultiSelect()) return owner_->IsNodeSelected(const_cast<TktTreeListNode*>(this));
  return Focused();
}

void TktTreeListNode::SetSelected(bool Value) { owner_->SetNodeSelected(this, Value); }
int TktTreeListNode::ImageIndex() { return owner_->GetNodeImageIndex(this); }
int TktTreeListNode::SelectedIndex() { return owner_->GetNodeSelectedIndex(this); }
void TktTreeListNode::SetSelectedIndex(int Value) { owner_->SetNodeSelectedIndex(this, Value); }
int TktTreeListNode::StateIndex() { return owner_->GetNodeStateIndex(this); }
AnsiString TktTreeListNode::Strings(int Index) { return owner_->GetNodeString(this, Index); }
void TktTreeListNode::SetStrings(int Index, const AnsiString& Value) {
  owner_->SetNodeString(this, Index, Value);
}
Variant TktTreeListNode::Values(int Index) { return owner_->GetNodeValue(this, Index); }

void TktTreeListNode::MakeVisible() { owner_->MakeNodeVisible(this); }

// --- comparisons -----------------------------------------------------------------------

int TktTreeListNodeCompare(TktTreeListNode* Node1, TktTreeListNode* Node2) {
  if (Node1 == Node2) return 0;
  if (Node1->HasAsParent(Node2)) return 1;
  if (Node2->HasAsParent(Node1)) return -1;
  int l1 = Node1->Level(), l2 = Node2->Level();
  while (l1 > l2) {
    Node1 = Node1->Parent();
    --l1;
  }
  while (l2 > l1) {
    Node2 = Node2->Parent();
    --l2;
  }
  while (Node1->Parent() != Node2->Parent()) {
    Node1 = Node1->Parent();
    Node2 = Node2->Parent();
  }
  return Node1->Index() - Node2->Index();
}

int TktTreeListVariantCompare(const Variant& V1, const Variant& V2) {
  // Empty before Null before everything else, so that the order is total.
  auto rank = [](const Variant& v) { return VarIsEmpty(v) ? 0 : VarIsNull(v) ? 1 : 2; };
  const int r1 = rank(V1), r2 = rank(V2);
  if (r1 != r2 || r1 < 2) return r1 < r2 ? -1 : r1 > r2 ? 1 : 0;
  try {
    const int r = VarCompareValue(V1, V2);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  } catch (EVariantError&) {
  }
  // Values that do not compare are ordered by their type codes.
  const int t1 = VarType(V1), t2 = VarType(V2);
  return t1 < t2 ? -1 : t1 > t2 ? 1 : 0;
}

int TktTreeListNodeAddressCompare(const void* Node1, const void* Node2) {
  const auto a = reinterpret_cast<uintptr_t>(Node1);
  const auto b = reinterpret_cast<uintptr_t>(Node2);
  return a < b ? -1 : a > b ? 1 : 0;
}

namespace {

// The records of one node down the chain; an end of chain counts as equal.
template <class CompareValues>
int CompareChain(TNodeVariant* A, TNodeVariant* B, CompareValues Compare) {
  for (TNodeVariant *a = A, *b = B; a && b; a = a->Next, b = b->Next) {
    int result = Compare(a->Value, b->Value);
    if (result != 0) return a->Descending ? -result : result;
  }
  return A->Node->Owner()->CompareNodes(A->Node, B->Node);
}

int PlainValueCompare(const Variant& a, const Variant& b) {
  return TktTreeListVariantCompare(a, b);
}

}  // namespace

int TktTreeListCompareValues(TNodeVariant* A, TNodeVariant* B) {
  return CompareChain(A, B, PlainValueCompare);
}

int TktTreeListCompareAnsiValues(const Variant& V1, const Variant& V2) {
  if (TktTreeListVariantCompare(V1, V2) == 0) return 0;
  const TVarType t = VarType(V1);
  if (t == varString || t == varOleStr) {
    const int r = AnsiCompareStr(VarToStr(V1), VarToStr(V2));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  return TktTreeListVariantCompare(V1, V2);
}

int TktTreeListCompareAnsi(TNodeVariant* A, TNodeVariant* B) {
  return CompareChain(A, B, TktTreeListCompareAnsiValues);
}

int TktTreeListCompareWithEvent(TNodeVariant* A, TNodeVariant* B) {
  TCustomktTreeList* owner = A->Node->Owner();
  int compare = 0;
  const TktTreeListBracket alive(owner);
  if (owner->OnCompare) owner->OnCompare(owner, A->Node, B->Node, compare);
  // The sort asks the guard too and ends; the answer no longer matters.
  if (!alive) return 0;
  if (compare == 0) compare = owner->CompareNodes(A->Node, B->Node);
  return compare;
}

}  // namespace kt
