// Character classes, states, state sets and the automaton of the
// regular-expression masks.
#include <unordered_set>

#include "FormatSettings.h"
#include "kxRegExpr.h"

namespace kxRegExprAutomatImpl {

bool RxIsSameUpper(char A, char B) {
  return AnsiUpperCase(AnsiString(1, A)) == AnsiUpperCase(AnsiString(1, B));
}

// The simple states reached from Root through block states, in the order a
// depth-first walk meets them, each once. The walk keeps its own stack: a
// chain of optional groups makes a closure as deep as the graph is long.
// Visited tells whether a state was seen already and marks it.
template <class TVisited, class TTake>
void RxWalkClosure(TkxRegExprState* Root, std::vector<TkxRegExprState*>& Stack, TVisited Visited,
                   TTake Take) {
  Stack.clear();
  Stack.push_back(Root);
  while (!Stack.empty()) {
    TkxRegExprState* S = Stack.back();
    Stack.pop_back();
    // A state is marked when popped, not when pushed, so it can lie on the stack more than once.
    // This test also ends a walk round a repeated group, whose exit leads back to its entry.
    if (Visited(S)) continue;
    if (S->IsSimple()) {
      // A simple state ends its branch: its successors belong to the character after the one being
      // matched.
      Take(static_cast<TkxRegExprSimpleState*>(S));
    } else {
      // Pushed from last to first so that they pop in list order: successors A, B go on as B, A
      // and A is walked first.
      for (int I = S->NextCount() - 1; I >= 0; --I) Stack.push_back(S->Nexts(I));
    }
  }
}

}  // namespace kxRegExprAutomatImpl

using namespace kxRegExprAutomatImpl;

// ---------------------------------------------------------------------------
// Character classes

bool TkxRegExprSymbol::Matches(char& Ch, bool CaseInsensitive) {
  if (!CaseInsensitive) return Ch == symbol_;
  if (!RxIsSameUpper(Ch, symbol_)) return false;
  // The mask's own case replaces the typed one: 'a' typed against the symbol 'A' becomes 'A'. Ch
  // is the caller's variable, so states tested later see the changed character.
  Ch = symbol_;
  return true;
}

TOwnedPtr<TkxRegExprItem> TkxRegExprSymbol::Clone() { return MakeOwned<TkxRegExprSymbol>(symbol_); }

bool TkxRegExprTimeSeparator::Matches(char& Ch, bool) {
  return Ch == FormatSettings().TimeSeparator;
}

TOwnedPtr<TkxRegExprItem> TkxRegExprTimeSeparator::Clone() {
  return MakeOwned<TkxRegExprTimeSeparator>();
}

bool TkxRegExprDateSeparator::Matches(char& Ch, bool) {
  return Ch == FormatSettings().DateSeparator;
}

TOwnedPtr<TkxRegExprItem> TkxRegExprDateSeparator::Clone() {
  return MakeOwned<TkxRegExprDateSeparator>();
}

bool TkxRegExprSubrange::Matches(char& Ch, bool) {
  // Compared as unsigned codes: where char is signed, codes above 127 are negative, and a range
  // from 'a' to code 255 would match nothing.
  const auto C = static_cast<unsigned char>(Ch);
  return C >= static_cast<unsigned char>(first_) && C <= static_cast<unsigned char>(last_);
}

TOwnedPtr<TkxRegExprItem> TkxRegExprSubrange::Clone() {
  return MakeOwned<TkxRegExprSubrange>(first_, last_);
}

bool TkxRegExprUserEnumeration::Matches(char& Ch, bool CaseInsensitive) {
  bool Matched = false;
  for (auto& Item : items_)
    if (Item->Matches(Ch, CaseInsensitive)) {
      Matched = true;
      break;
    }
  // Negation turns the answer round: for [^0-9] the range matches '5', and true != true gives
  // false.
  return Matched != Negated();
}

TOwnedPtr<TkxRegExprItem> TkxRegExprUserEnumeration::Clone() {
  auto Result = MakeOwned<TkxRegExprUserEnumeration>(Negated());
  for (auto& Item : items_) Result->Add(Item->Clone());
  return Result;
}

bool TkxRegExprDigit::Matches(char& Ch, bool) { return (Ch >= '0' && Ch <= '9') != Negated(); }

TOwnedPtr<TkxRegExprItem> TkxRegExprDigit::Clone() { return MakeOwned<TkxRegExprDigit>(Negated()); }

bool TkxRegExprIdLetter::Matches(char& Ch, bool) {
  const bool Is =
      (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z') || (Ch >= '0' && Ch <= '9') || Ch == '_';
  return Is != Negated();
}

TOwnedPtr<TkxRegExprItem> TkxRegExprIdLetter::Clone() {
  return MakeOwned<TkxRegExprIdLetter>(Negated());
}

bool TkxRegExprSpace::Matches(char& Ch, bool) {
  const bool Is = Ch == ' ' || Ch == 9 || Ch == 10 || Ch == 12 || Ch == 13 || Ch == 0;
  return Is != Negated();
}

TOwnedPtr<TkxRegExprItem> TkxRegExprSpace::Clone() { return MakeOwned<TkxRegExprSpace>(Negated()); }

bool TkxRegExprAll::Matches(char&, bool) { return true; }

TOwnedPtr<TkxRegExprItem> TkxRegExprAll::Clone() { return MakeOwned<TkxRegExprAll>(); }

// ---------------------------------------------------------------------------
// State sets

void TkxRegExprStates::Add(TkxRegExprState* State) {
  if (!Contains(State)) items_.push_back(State);
}

// Merges by pointer and keeps the order of first appearance. Other is freed on return but its
// states are not, so they must be owned elsewhere.
void TkxRegExprStates::AddStates(TOwnedPtr<TkxRegExprStates> Other) {
  if (!Other) return;
  if (items_.empty()) {
    items_ = Other->items_;
    return;
  }
  std::unordered_set<const TkxRegExprState*> Seen(items_.begin(), items_.end());
  for (TkxRegExprState* S : Other->items_)
    if (Seen.insert(S).second) items_.push_back(S);
}

bool TkxRegExprStates::Contains(const TkxRegExprState* State) const {
  for (const TkxRegExprState* S : items_)
    if (S == State) return true;
  return false;
}

// True when the members agree on one fixed character, whatever their kind: a symbol '/' and the
// date separator agree when the separator is '/'. Ch is written on success alone, an empty set
// gives false, and a class such as a digit or a range ends the search.
bool TkxRegExprStates::IsSingleLiteral(char& Ch) const {
  if (items_.empty()) return false;
  char Found = 0;
  for (size_t I = 0; I < items_.size(); ++I) {
    if (!items_[I]->IsSimple()) return false;
    TkxRegExprItem* Item = static_cast<TkxRegExprSimpleState*>(items_[I])->Item();
    char C;
    if (Is<TkxRegExprSymbol>(Item))
      C = static_cast<TkxRegExprSymbol*>(Item)->Symbol();
    else if (Is<TkxRegExprDateSeparator>(Item))
      C = FormatSettings().DateSeparator;
    else if (Is<TkxRegExprTimeSeparator>(Item))
      C = FormatSettings().TimeSeparator;
    else
      return false;
    if (I == 0)
      Found = C;
    else if (C != Found)
      return false;
  }
  Ch = Found;
  return true;
}

bool TkxRegExprStates::HasEndAllowed() const {
  for (TkxRegExprState* S : items_)
    if (S->IsSimple() && static_cast<TkxRegExprSimpleState*>(S)->EndAllowed()) return true;
  return false;
}

// ---------------------------------------------------------------------------
// States

namespace {
uint64_t gStatesCreated = 0;
}

TkxRegExprState::TkxRegExprState() { ++gStatesCreated; }

uint64_t TkxRegExprState::CreatedCount() { return gStatesCreated; }

// The walk starts at this state, not at its successors: a simple state tests itself, a block state
// whatever it leads to. Seen is local, so the visited_ marks of the automaton's own steps stay
// untouched.
TOwnedPtr<TkxRegExprStates> TkxRegExprState::Accept(char& Ch, bool CaseInsensitive) {
  auto Result = MakeOwned<TkxRegExprStates>();
  std::unordered_set<const TkxRegExprState*> Seen;
  std::vector<TkxRegExprState*> Stack;
  RxWalkClosure(
      this, Stack, [&](TkxRegExprState* S) { return !Seen.insert(S).second; },
      [&](TkxRegExprSimpleState* S) {
        if (S->Matches(Ch, CaseInsensitive)) Result->AppendNew(S);
      });
  return Result;
}

TOwnedPtr<TkxRegExprStates> TkxRegExprState::GetSimpleStates() {
  auto Result = MakeOwned<TkxRegExprStates>();
  std::unordered_set<const TkxRegExprState*> Seen;
  std::vector<TkxRegExprState*> Stack;
  RxWalkClosure(
      this, Stack, [&](TkxRegExprState* S) { return !Seen.insert(S).second; },
      [&](TkxRegExprSimpleState* S) { Result->AppendNew(S); });
  return Result;
}

void TkxRegExprState::AddNexts(TOwnedPtr<TkxRegExprStates> States) {
  if (States) nexts_.insert(nexts_.end(), States->items_.begin(), States->items_.end());
}

TOwnedPtr<TkxRegExprState> TkxRegExprSimpleState::Clone() {
  // Copies the item alone. Links and the end mark are not carried over, so the copy has to be
  // linked and marked in its new tree.
  return MakeOwned<TkxRegExprSimpleState>(item_ ? item_->Clone() : nullptr);
}

TOwnedPtr<TkxRegExprState> TkxRegExprBlockState::Clone() {
  return MakeOwned<TkxRegExprBlockState>();
}

// ---------------------------------------------------------------------------
// The automaton

TkxRegExprAutomat::TkxRegExprAutomat(TOwnedPtr<TkxRegExprParserAlts> Alts, TkxRegExpr* Owner)
    : alts_(std::move(Alts)), start_(MakeOwned<TkxRegExprSimpleState>()), owner_(Owner) {
  // The start state leads to the first states of each alternative and is itself an allowed end
  // when one of them can be skipped whole. The links between the items come from Link, which is
  // not called here.
  for (int I = 0; I < alts_->Count(); ++I) {
    start_->AddNexts(alts_->Items(I)->GetFirstStates());
    if (alts_->Items(I)->QuantifiersAllowEmpty()) start_->SetEndAllowed(true);
  }
  stateCount_ = alts_->StateCount() + 1;
  current_ = NewCurrent();
}

TkxRegExprAutomat::~TkxRegExprAutomat() = default;

TOwnedPtr<TkxRegExprStates> TkxRegExprAutomat::NewCurrent() {
  auto Result = MakeOwned<TkxRegExprStates>();
  Result->AppendNew(start_.get());
  return Result;
}

// Moves to the set of states that accept Ch. With the mask a?b the start leads to a and b, and
// typing 'b' leaves {b}. On refusal current_ and history_ stay as they were.
bool TkxRegExprAutomat::Next(char& Ch, bool CaseInsensitive) {
  auto Result = MakeOwned<TkxRegExprStates>();
  // A fresh step number makes the marks of earlier walks stale without a pass to clear them. The
  // members of the set share it, so a state reached from two of them is tested once.
  const uint64_t Step = ++step_;
  ++walks_;
  std::vector<TkxRegExprState*> Stack;
  auto Visited = [this, Step](TkxRegExprState* S) {
    ++walkVisits_;
    if (S->visited_ == Step) return true;
    S->visited_ = Step;
    return false;
  };
  for (TkxRegExprState* Member : current_->items_)
    for (TkxRegExprState* Succ : Member->nexts_)
      RxWalkClosure(Succ, Stack, Visited, [&](TkxRegExprSimpleState* S) {
        if (S->Matches(Ch, CaseInsensitive)) Result->AppendNew(S);
      });
  if (Result->Count() == 0) return false;
  // One history entry per accepted character, typed or inserted, lets Prev and RollbackLiterals
  // undo without matching again.
  history_.push_back(std::move(current_));
  current_ = std::move(Result);
  return true;
}

bool TkxRegExprAutomat::Prev() {
  if (history_.empty()) return false;
  current_ = std::move(history_.back());
  history_.pop_back();
  return true;
}

void TkxRegExprAutomat::Reset() {
  history_.clear();
  current_ = NewCurrent();
}

bool TkxRegExprAutomat::IsComplete() const { return current_->HasEndAllowed(); }

bool TkxRegExprAutomat::IsAtStart() const {
  return current_->Count() > 0 && current_->Items(0) == start_.get();
}

// The walk of Next without the match test. The set is a parameter because RollbackLiterals asks
// about a past one; current_ is left alone.
TOwnedPtr<TkxRegExprStates> TkxRegExprAutomat::PossibleStatesOf(const TkxRegExprStates& Set) {
  auto Result = MakeOwned<TkxRegExprStates>();
  const uint64_t Step = ++step_;
  ++walks_;
  std::vector<TkxRegExprState*> Stack;
  auto Visited = [this, Step](TkxRegExprState* S) {
    ++walkVisits_;
    if (S->visited_ == Step) return true;
    S->visited_ = Step;
    return false;
  };
  for (TkxRegExprState* Member : Set.items_)
    for (TkxRegExprState* Succ : Member->nexts_)
      RxWalkClosure(Succ, Stack, Visited, [&](TkxRegExprSimpleState* S) { Result->AppendNew(S); });
  return Result;
}

TOwnedPtr<TkxRegExprStates> TkxRegExprAutomat::GetPossibleStates() {
  return PossibleStatesOf(*current_);
}

// Inserts characters while the mask leaves no choice. With \d\d-\d the second digit can be
// followed by '-' alone, so '-' goes in; the next state is a digit class, not a literal, and the
// run stops. It also stops where the text may end.
void TkxRegExprAutomat::AdvanceLiterals() {
  // One call does a bounded amount of work: a forced run is as long as the
  // mask makes it (a{255}{255}) and each step costs the size of its sets, so
  // past the budget the run stops and goes on after the next typed character.
  // The guard also ends a run that would cycle without completing.
  int Budget = kxRegExprMaxStates;
  for (int Guard = 2 * stateCount_ + 16; Guard > 0 && Budget > 0 && !IsComplete(); --Guard) {
    auto S = GetPossibleStates();
    char Ch;
    if (!S->IsSingleLiteral(Ch)) return;
    // Has to be counted before current_ is moved into the history.
    Budget -= current_->Count() + S->Count();
    if (owner_ && owner_->OnAutoInsert) owner_->OnAutoInsert(Ch);
    history_.push_back(std::move(current_));
    current_ = std::move(S);
  }
}

// Takes back what AdvanceLiterals would have inserted by asking its question of the previous set:
// could the text not end there, and was one literal forced? With 12- the '-' goes and the digit
// stays.
void TkxRegExprAutomat::RollbackLiterals() {
  char Ch;
  while (current_->IsSingleLiteral(Ch)) {
    if (history_.empty()) return;
    TkxRegExprStates& P = *history_.back();
    char Forced;
    if (P.HasEndAllowed() || !PossibleStatesOf(P)->IsSingleLiteral(Forced)) return;
    if (owner_ && owner_->OnAutoRemove) owner_->OnAutoRemove();
    current_ = std::move(history_.back());
    history_.pop_back();
  }
}
