// The parse tree of a regular-expression mask: quantifiers, items, groups and
// alternatives, with the linking that turns the tree into a graph of states.
// The walks recurse once per group level; the compiler keeps the tree within
// kxRegExprMaxTreeDepth levels.
#include "kxRegExpr.h"

// ---------------------------------------------------------------------------
// Quantifiers

TOwnedPtr<TkxRegExprQuantifier> TkxRegExprSimpleQuantifier::Clone() const {
  return MakeOwned<TkxRegExprSimpleQuantifier>();
}

TOwnedPtr<TkxRegExprQuantifier> TkxRegExprQuestionQuantifier::Clone() const {
  return MakeOwned<TkxRegExprQuestionQuantifier>();
}

TOwnedPtr<TkxRegExprQuantifier> TkxRegExprStarQuantifier::Clone() const {
  return MakeOwned<TkxRegExprStarQuantifier>();
}

TOwnedPtr<TkxRegExprQuantifier> TkxRegExprPlusQuantifier::Clone() const {
  return MakeOwned<TkxRegExprPlusQuantifier>();
}

// ---------------------------------------------------------------------------
// Items

TkxRegExprParserItem::TkxRegExprParserItem(TOwnedPtr<TkxRegExprQuantifier> AQuantifier)
    : quantifier_(AQuantifier
                      ? std::move(AQuantifier)
                      : TOwnedPtr<TkxRegExprQuantifier>(MakeOwned<TkxRegExprSimpleQuantifier>())) {}

// A null quantifier is replaced in the base constructor, so Quantifier() can be used without a
// null check.
TkxRegExprParserSimpleItem::TkxRegExprParserSimpleItem(TOwnedPtr<TkxRegExprSimpleState> AState,
                                                       TOwnedPtr<TkxRegExprQuantifier> AQuantifier)
    : TkxRegExprParserItem(std::move(AQuantifier)), state_(std::move(AState)) {}

bool TkxRegExprParserSimpleItem::CanBeEmpty() const { return Quantifier()->AllowsEmpty(); }

TOwnedPtr<TkxRegExprParserItem> TkxRegExprParserSimpleItem::Clone() const {
  // State clones come back as the base type; the cast holds because TkxRegExprSimpleState::Clone
  // makes that class. The copy has no links until Link runs on its tree.
  TOwnedPtr<TkxRegExprSimpleState> State(
      static_cast<TkxRegExprSimpleState*>(state_->Clone().release()));
  return MakeOwned<TkxRegExprParserSimpleItem>(std::move(State), Quantifier()->Clone());
}

AnsiString TkxRegExprParserSimpleItem::GetDebugText() const {
  return "item --> " + Quantifier()->GetText() + "\r\n";
}

void TkxRegExprParserSimpleItem::MarkEnd() { state_->SetEndAllowed(true); }

TkxRegExprParserBlockItem::TkxRegExprParserBlockItem(TOwnedPtr<TkxRegExprQuantifier> AQuantifier)
    : TkxRegExprParserItem(std::move(AQuantifier)),
      alts_(MakeOwned<TkxRegExprParserAlts>()),
      exit_(MakeOwned<TkxRegExprBlockState>()),
      entry_(MakeOwned<TkxRegExprBlockState>()) {}

bool TkxRegExprParserBlockItem::CanBeEmpty() const {
  return Quantifier()->AllowsEmpty() || alts_->CanBeEmpty();
}

TOwnedPtr<TkxRegExprParserItem> TkxRegExprParserBlockItem::Clone() const {
  auto Result = MakeOwned<TkxRegExprParserBlockItem>(Quantifier()->Clone());
  // The alternatives are all that is copied: the constructor has already given the clone an entry
  // and an exit state of its own.
  Result->alts_ = alts_->Clone();
  return Result;
}

AnsiString TkxRegExprParserBlockItem::GetDebugText() const {
  return "<Start_Block>\r\n" + alts_->GetDebugText() + "<Finish_Block> --> " +
         Quantifier()->GetText() + "\r\n";
}

void TkxRegExprParserBlockItem::MarkEnd() { alts_->MarkEnd(); }

// The two are the entry and exit states.
int TkxRegExprParserBlockItem::StateCount() const { return 2 + alts_->StateCount(); }

int TkxRegExprParserBlockItem::Depth() const { return 1 + alts_->Depth(); }

// ---------------------------------------------------------------------------
// Alternatives

TOwnedPtr<TkxRegExprParserItem> TkxRegExprParserAlt::Replace(int Index,
                                                             TOwnedPtr<TkxRegExprParserItem> Item) {
  // Hands the replaced item back to the caller, who owns it from then on. Index is not checked.
  std::swap(items_[Index], Item);
  return Item;
}

bool TkxRegExprParserAlt::CanBeEmpty() const {
  for (auto& Item : items_)
    if (!Item->CanBeEmpty()) return false;
  return true;
}

// Stricter than CanBeEmpty, as it asks the quantifiers and not the content. For the single item
// (a?) CanBeEmpty is true, but the group's own quantifier wants it once, so this is false. An
// alternative without items gives true in both.
bool TkxRegExprParserAlt::QuantifiersAllowEmpty() const {
  for (auto& Item : items_)
    if (!Item->Quantifier()->AllowsEmpty()) return false;
  return true;
}

TOwnedPtr<TkxRegExprParserAlt> TkxRegExprParserAlt::Clone() const {
  auto Result = MakeOwned<TkxRegExprParserAlt>();
  for (auto& Item : items_) Result->Add(Item->Clone());
  return Result;
}

AnsiString TkxRegExprParserAlt::GetDebugText() const {
  AnsiString Result = "<Start_Alt>\r\n";
  for (auto& Item : items_) Result += Item->GetDebugText();
  return Result + "<Finish_Alt>\r\n";
}

// Only quantifiers let the walk pass: a group that can match empty through
// its content alone still ends it.
void TkxRegExprParserAlt::MarkEnd() {
  // Goes from the last item back to the nearest one that cannot be skipped: in ab?c? the items c,
  // b and a are marked, since the text may end after each.
  for (int I = Count() - 1; I >= 0; --I) {
    items_[I]->MarkEnd();
    if (!items_[I]->Quantifier()->AllowsEmpty()) break;
  }
}

// The states a walk may enter first: for a?bc these are a and b, and c is cut off because b must
// come.
TOwnedPtr<TkxRegExprStates> TkxRegExprParserAlt::GetFirstStates() const {
  auto Result = MakeOwned<TkxRegExprStates>();
  for (auto& Item : items_) {
    Result->AppendNew(Item->FirstState());
    if (!Item->Quantifier()->AllowsEmpty()) break;
  }
  return Result;
}

void TkxRegExprParserAlt::Link() {
  const int N = Count();
  // Where a walk goes on after item J - 1: the first state of item J, and
  // past it as well when item J may be skipped. A run of items that may be
  // skipped is joined by one pass-through state per item, so that each
  // state has a few successors and a step of the automaton stays in
  // proportion to the mask, instead of every item leading to every later
  // one of the run.
  skips_.clear();
  std::vector<TkxRegExprState*> entries(N + 1, nullptr);
  // Built from the back because entries[J] needs entries[J + 1]. For a?b?c, entries[2] is c,
  // entries[1] a pass-through to b or c, and entries[0] one to a or entries[1]. The last item
  // needs none, having nothing behind it; entries[N] stays null and is not linked.
  for (int J = N - 1; J >= 0; --J) {
    TkxRegExprState* First = items_[J]->FirstState();
    if (!items_[J]->Quantifier()->AllowsEmpty() || J + 1 == N) {
      entries[J] = First;
      continue;
    }
    TOwnedPtr<TkxRegExprState> Skip = MakeOwned<TkxRegExprBlockState>();
    Skip->AddNext(First);
    Skip->AddNext(entries[J + 1]);
    entries[J] = Skip.get();
    // skips_ owns the state while links hold its bare address, so the list has to live as long as
    // the graph.
    skips_.push_back(std::move(Skip));
  }
  for (int I = 0; I < N; ++I) {
    TkxRegExprParserItem* Item = items_[I].get();
    TkxRegExprState* Last = Item->LastState();
    if (I + 1 < N) Last->AddNext(entries[I + 1]);
    // A repeat leads from the item's last state back to its first; for a group that is from exit
    // to entry.
    if (Item->Quantifier()->AllowsRepeat()) Last->AddNext(Item->FirstState());
    auto* Block = dynamic_cast<TkxRegExprParserBlockItem*>(Item);
    if (!Block) continue;
    TkxRegExprParserAlts* Alts = Block->Alts();
    bool Passable = false;
    for (int A = 0; A < Alts->Count(); ++A) {
      Block->EntryState()->AddNexts(Alts->Items(A)->GetFirstStates());
      if (Alts->Items(A)->QuantifiersAllowEmpty()) Passable = true;
    }
    // An alternative of skippable items lets the walk cross the group without a character, as in
    // (a?). The flag keeps this to one link however many alternatives qualify.
    if (Passable) Block->EntryState()->AddNext(Block->ExitState());
    Alts->Link();
    for (int A = 0; A < Alts->Count(); ++A) {
      TkxRegExprParserAlt* Alt = Alts->Items(A);
      // Each item that may come last gets a link to the exit: in (ab?) both b and a do.
      for (int J = Alt->Count() - 1; J >= 0; --J) {
        Alt->Items(J)->LastState()->AddNext(Block->ExitState());
        if (!Alt->Items(J)->Quantifier()->AllowsEmpty()) break;
      }
    }
  }
}

// The pass-through states in skips_ are left out, so the number is the same before and after Link.
int TkxRegExprParserAlt::StateCount() const {
  int Result = 0;
  for (auto& Item : items_) Result += Item->StateCount();
  return Result;
}

// Takes the deepest item, not the sum: groups side by side share a level, nested ones add one each
// in TkxRegExprParserBlockItem::Depth.
int TkxRegExprParserAlt::Depth() const {
  int Result = 0;
  for (auto& Item : items_) Result = std::max(Result, Item->Depth());
  return Result;
}

// One alternative that can be empty is enough; without alternatives the answer is false.
bool TkxRegExprParserAlts::CanBeEmpty() const {
  for (auto& Alt : alts_)
    if (Alt->CanBeEmpty()) return true;
  return false;
}

TOwnedPtr<TkxRegExprParserAlts> TkxRegExprParserAlts::Clone() const {
  auto Result = MakeOwned<TkxRegExprParserAlts>();
  for (auto& Alt : alts_) Result->Add(Alt->Clone());
  return Result;
}

AnsiString TkxRegExprParserAlts::GetDebugText() const {
  AnsiString Result;
  for (auto& Alt : alts_) Result += Alt->GetDebugText();
  return Result;
}

void TkxRegExprParserAlts::MarkEnd() {
  for (auto& Alt : alts_) Alt->MarkEnd();
}

void TkxRegExprParserAlts::Link() {
  for (auto& Alt : alts_) Alt->Link();
}

int TkxRegExprParserAlts::StateCount() const {
  int Result = 0;
  for (auto& Alt : alts_) Result += Alt->StateCount();
  return Result;
}

int TkxRegExprParserAlts::Depth() const {
  int Result = 0;
  for (auto& Alt : alts_) Result = std::max(Result, Alt->Depth());
  return Result;
}
