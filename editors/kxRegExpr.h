// Regular-expression edit masks: the character classes, states and automaton
// that match typed text one character at a time (kxRegExprAutomat.cpp), the
// parse tree and its linking (kxRegExprTree.cpp), and the compiler that turns
// a mask text into that automaton (kxRegExpr.cpp).
//
// The automaton is nondeterministic: it keeps the set of simple states the
// text so far can have reached and a history of earlier sets for stepping
// back. Masks may come from stored forms and the text from the user, so the
// compiler bounds what a mask may cost: counts up to 255, groups nested up to
// 255 deep, at most 10,000 states (the start state included) and a tree at
// most 1,000 groups deep (the tree walks recurse once per level); each
// matching step visits every state at most once and keeps its set free of
// duplicates.
#pragma once

#include <cstdint>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"

class TkxRegExpr;
class TkxRegExprStates;

// ---------------------------------------------------------------------------
// Character classes

class TkxRegExprItem : public TObject {
  KL_CLASS_EXTERN(TkxRegExprItem, TObject)
 public:
  // Whether Ch matches; a class may change Ch (a case-insensitive symbol
  // hands back the mask's case).
  virtual bool Matches(char& Ch, bool CaseInsensitive) = 0;
  virtual TOwnedPtr<TkxRegExprItem> Clone() = 0;
};

class TkxRegExprSymbol : public TkxRegExprItem {
  KL_CLASS_EXTERN(TkxRegExprSymbol, TkxRegExprItem)
 public:
  explicit TkxRegExprSymbol(char ASymbol) : symbol_(ASymbol) {}
  bool Matches(char& Ch, bool CaseInsensitive) override;
  TOwnedPtr<TkxRegExprItem> Clone() override;
  char Symbol() const { return symbol_; }

 private:
  char symbol_;
};

// The separators are read from the format settings at each test, so a
// changed setting applies to an automaton already built.
class TkxRegExprTimeSeparator : public TkxRegExprItem {
  KL_CLASS_EXTERN(TkxRegExprTimeSeparator, TkxRegExprItem)
 public:
  bool Matches(char& Ch, bool CaseInsensitive) override;
  TOwnedPtr<TkxRegExprItem> Clone() override;
};

class TkxRegExprDateSeparator : public TkxRegExprItem {
  KL_CLASS_EXTERN(TkxRegExprDateSeparator, TkxRegExprItem)
 public:
  bool Matches(char& Ch, bool CaseInsensitive) override;
  TOwnedPtr<TkxRegExprItem> Clone() override;
};

// Codes compared as unsigned bytes, never folded for case.
class TkxRegExprSubrange : public TkxRegExprItem {
  KL_CLASS_EXTERN(TkxRegExprSubrange, TkxRegExprItem)
 public:
  TkxRegExprSubrange(char AFirst, char ALast) : first_(AFirst), last_(ALast) {}
  bool Matches(char& Ch, bool CaseInsensitive) override;
  TOwnedPtr<TkxRegExprItem> Clone() override;
  char First() const { return first_; }
  char Last() const { return last_; }

 private:
  char first_;
  char last_;
};

class TkxRegExprEnumeration : public TkxRegExprItem {
  KL_CLASS_EXTERN(TkxRegExprEnumeration, TkxRegExprItem)
 public:
  explicit TkxRegExprEnumeration(bool ANegated = false) : negated_(ANegated) {}
  bool Negated() const { return negated_; }
  void SetNegated(bool Value) { negated_ = Value; }

 private:
  bool negated_;
};

class TkxRegExprUserEnumeration : public TkxRegExprEnumeration {
  KL_CLASS_EXTERN(TkxRegExprUserEnumeration, TkxRegExprEnumeration)
 public:
  using TkxRegExprEnumeration::TkxRegExprEnumeration;
  bool Matches(char& Ch, bool CaseInsensitive) override;
  TOwnedPtr<TkxRegExprItem> Clone() override;
  void Add(TOwnedPtr<TkxRegExprItem> Item) { items_.push_back(std::move(Item)); }
  int Count() const { return static_cast<int>(items_.size()); }
  TkxRegExprItem* Items(int Index) const { return items_[Index].get(); }

 private:
  std::vector<TOwnedPtr<TkxRegExprItem>> items_;
};

class TkxRegExprDigit : public TkxRegExprEnumeration {
  KL_CLASS_EXTERN(TkxRegExprDigit, TkxRegExprEnumeration)
 public:
  using TkxRegExprEnumeration::TkxRegExprEnumeration;
  bool Matches(char& Ch, bool CaseInsensitive) override;
  TOwnedPtr<TkxRegExprItem> Clone() override;
};

class TkxRegExprIdLetter : public TkxRegExprEnumeration {
  KL_CLASS_EXTERN(TkxRegExprIdLetter, TkxRegExprEnumeration)
 public:
  using TkxRegExprEnumeration::TkxRegExprEnumeration;
  bool Matches(char& Ch, bool CaseInsensitive) override;
  TOwnedPtr<TkxRegExprItem> Clone() override;
};

class TkxRegExprSpace : public TkxRegExprEnumeration {
  KL_CLASS_EXTERN(TkxRegExprSpace, TkxRegExprEnumeration)
 public:
  using TkxRegExprEnumeration::TkxRegExprEnumeration;
  bool Matches(char& Ch, bool CaseInsensitive) override;
  TOwnedPtr<TkxRegExprItem> Clone() override;
};

class TkxRegExprAll : public TkxRegExprItem {
  KL_CLASS_EXTERN(TkxRegExprAll, TkxRegExprItem)
 public:
  bool Matches(char& Ch, bool CaseInsensitive) override;
  TOwnedPtr<TkxRegExprItem> Clone() override;
};

// ---------------------------------------------------------------------------
// States and state sets

class TkxRegExprState;

// An ordered set of state references; it owns nothing and holds each state
// once (the first occurrence keeps its place).
class TkxRegExprStates : public TObject {
  KL_CLASS_EXTERN(TkxRegExprStates, TObject)
 public:
  // Appends State unless it is a member already.
  void Add(TkxRegExprState* State);
  // Appends the members of Other that are not members yet, then frees Other.
  void AddStates(TOwnedPtr<TkxRegExprStates> Other);
  int Count() const { return static_cast<int>(items_.size()); }
  TkxRegExprState* Items(int Index) const { return items_[Index]; }
  bool Contains(const TkxRegExprState* State) const;
  // All members are simple states standing for one literal character (a
  // symbol or a separator by its current value); Ch receives it.
  bool IsSingleLiteral(char& Ch) const;
  // Some member is a simple state after which the text may end.
  bool HasEndAllowed() const;
  // For callers that know the state is not a member yet.
  void AppendNew(TkxRegExprState* State) { items_.push_back(State); }

 private:
  friend class TkxRegExprAutomat;
  friend class TkxRegExprState;
  std::vector<TkxRegExprState*> items_;
};

class TkxRegExprState : public TObject {
  KL_CLASS_EXTERN(TkxRegExprState, TObject)
 public:
  TkxRegExprState();
  // States made so far by the whole program: tests read the difference to
  // see what a compilation built, whatever the machine's speed.
  static uint64_t CreatedCount();
  // The simple states that consume Ch when this state is entered (the
  // caller owns the set).
  virtual TOwnedPtr<TkxRegExprStates> Accept(char& Ch, bool CaseInsensitive);
  // A copy without successors.
  virtual TOwnedPtr<TkxRegExprState> Clone() = 0;
  // The simple states this state stands for, without looking at a character.
  virtual TOwnedPtr<TkxRegExprStates> GetSimpleStates();
  virtual bool IsSimple() const = 0;

  // The successor list may hold a state twice; the walks skip repeats.
  void AddNext(TkxRegExprState* State) { nexts_.push_back(State); }
  void AddNexts(TOwnedPtr<TkxRegExprStates> States);
  int NextCount() const { return static_cast<int>(nexts_.size()); }
  TkxRegExprState* Nexts(int Index) const { return nexts_[Index]; }

 private:
  friend class TkxRegExprAutomat;
  std::vector<TkxRegExprState*> nexts_;
  // The step that last visited this state (see TkxRegExprAutomat).
  uint64_t visited_ = 0;
};

class TkxRegExprSimpleState : public TkxRegExprState {
  KL_CLASS_EXTERN(TkxRegExprSimpleState, TkxRegExprState)
 public:
  // Item nil: the automaton's start state.
  explicit TkxRegExprSimpleState(TOwnedPtr<TkxRegExprItem> AItem = nullptr)
      : item_(std::move(AItem)) {}
  TOwnedPtr<TkxRegExprState> Clone() override;
  bool IsSimple() const override { return true; }
  bool EndAllowed() const { return endAllowed_; }
  void SetEndAllowed(bool Value) { endAllowed_ = Value; }
  TkxRegExprItem* Item() const { return item_.get(); }
  bool Matches(char& Ch, bool CaseInsensitive) const {
    return item_ && item_->Matches(Ch, CaseInsensitive);
  }

 private:
  bool endAllowed_ = false;
  TOwnedPtr<TkxRegExprItem> item_;
};

// The entry or exit of a group: consumes nothing, stands for its successors.
class TkxRegExprBlockState : public TkxRegExprState {
  KL_CLASS_EXTERN(TkxRegExprBlockState, TkxRegExprState)
 public:
  TOwnedPtr<TkxRegExprState> Clone() override;
  bool IsSimple() const override { return false; }
};

// ---------------------------------------------------------------------------
// Quantifiers and the parse tree

class TkxRegExprQuantifier : public TObject {
  KL_CLASS_EXTERN(TkxRegExprQuantifier, TObject)
 public:
  virtual bool AllowsEmpty() const = 0;
  virtual bool AllowsRepeat() const = 0;
  virtual TOwnedPtr<TkxRegExprQuantifier> Clone() const = 0;
  virtual AnsiString GetText() const = 0;
};

class TkxRegExprSimpleQuantifier : public TkxRegExprQuantifier {
  KL_CLASS_EXTERN(TkxRegExprSimpleQuantifier, TkxRegExprQuantifier)
 public:
  bool AllowsEmpty() const override { return false; }
  bool AllowsRepeat() const override { return false; }
  TOwnedPtr<TkxRegExprQuantifier> Clone() const override;
  AnsiString GetText() const override { return ""; }
};

class TkxRegExprQuestionQuantifier : public TkxRegExprQuantifier {
  KL_CLASS_EXTERN(TkxRegExprQuestionQuantifier, TkxRegExprQuantifier)
 public:
  bool AllowsEmpty() const override { return true; }
  bool AllowsRepeat() const override { return false; }
  TOwnedPtr<TkxRegExprQuantifier> Clone() const override;
  AnsiString GetText() const override { return "?"; }
};

class TkxRegExprStarQuantifier : public TkxRegExprQuantifier {
  KL_CLASS_EXTERN(TkxRegExprStarQuantifier, TkxRegExprQuantifier)
 public:
  bool AllowsEmpty() const override { return true; }
  bool AllowsRepeat() const override { return true; }
  TOwnedPtr<TkxRegExprQuantifier> Clone() const override;
  AnsiString GetText() const override { return "*"; }
};

class TkxRegExprPlusQuantifier : public TkxRegExprQuantifier {
  KL_CLASS_EXTERN(TkxRegExprPlusQuantifier, TkxRegExprQuantifier)
 public:
  bool AllowsEmpty() const override { return false; }
  bool AllowsRepeat() const override { return true; }
  TOwnedPtr<TkxRegExprQuantifier> Clone() const override;
  AnsiString GetText() const override { return "+"; }
};

class TkxRegExprParserAlts;

class TkxRegExprParserItem : public TObject {
  KL_CLASS_EXTERN(TkxRegExprParserItem, TObject)
 public:
  // A simple quantifier when none is given.
  explicit TkxRegExprParserItem(TOwnedPtr<TkxRegExprQuantifier> AQuantifier = nullptr);
  virtual bool CanBeEmpty() const = 0;
  virtual TOwnedPtr<TkxRegExprParserItem> Clone() const = 0;
  virtual AnsiString GetDebugText() const = 0;
  virtual void MarkEnd() = 0;

  TkxRegExprQuantifier* Quantifier() const { return quantifier_.get(); }
  void SetQuantifier(TOwnedPtr<TkxRegExprQuantifier> Value) { quantifier_ = std::move(Value); }
  // Where a match of the item starts and ends: a simple item's state, a
  // group's entry and exit.
  virtual TkxRegExprState* FirstState() const = 0;
  virtual TkxRegExprState* LastState() const = 0;
  // The states the item owns, its own and its content's.
  virtual int StateCount() const = 0;
  // How deep groups nest in the item (0 for a simple item).
  virtual int Depth() const = 0;

 private:
  TOwnedPtr<TkxRegExprQuantifier> quantifier_;
};

class TkxRegExprParserSimpleItem : public TkxRegExprParserItem {
  KL_CLASS_EXTERN(TkxRegExprParserSimpleItem, TkxRegExprParserItem)
 public:
  explicit TkxRegExprParserSimpleItem(TOwnedPtr<TkxRegExprSimpleState> AState,
                                      TOwnedPtr<TkxRegExprQuantifier> AQuantifier = nullptr);
  bool CanBeEmpty() const override;
  TOwnedPtr<TkxRegExprParserItem> Clone() const override;
  AnsiString GetDebugText() const override;
  void MarkEnd() override;
  TkxRegExprState* FirstState() const override { return state_.get(); }
  TkxRegExprState* LastState() const override { return state_.get(); }
  int StateCount() const override { return 1; }
  int Depth() const override { return 0; }
  TkxRegExprSimpleState* State() const { return state_.get(); }

 private:
  TOwnedPtr<TkxRegExprSimpleState> state_;
};

class TkxRegExprParserBlockItem : public TkxRegExprParserItem {
  KL_CLASS_EXTERN(TkxRegExprParserBlockItem, TkxRegExprParserItem)
 public:
  explicit TkxRegExprParserBlockItem(TOwnedPtr<TkxRegExprQuantifier> AQuantifier = nullptr);
  bool CanBeEmpty() const override;
  TOwnedPtr<TkxRegExprParserItem> Clone() const override;
  AnsiString GetDebugText() const override;
  void MarkEnd() override;
  TkxRegExprState* FirstState() const override { return entry_.get(); }
  TkxRegExprState* LastState() const override { return exit_.get(); }
  int StateCount() const override;
  int Depth() const override;
  TkxRegExprParserAlts* Alts() const { return alts_.get(); }
  TkxRegExprBlockState* EntryState() const { return entry_.get(); }
  TkxRegExprBlockState* ExitState() const { return exit_.get(); }

 private:
  TOwnedPtr<TkxRegExprParserAlts> alts_;
  TOwnedPtr<TkxRegExprBlockState> exit_;
  TOwnedPtr<TkxRegExprBlockState> entry_;
};

// One alternative: a sequence of items.
class TkxRegExprParserAlt : public TObject {
  KL_CLASS_EXTERN(TkxRegExprParserAlt, TObject)
 public:
  void Add(TOwnedPtr<TkxRegExprParserItem> Item) { items_.push_back(std::move(Item)); }
  // Puts Item in place of item Index and hands back the one it replaced.
  TOwnedPtr<TkxRegExprParserItem> Replace(int Index, TOwnedPtr<TkxRegExprParserItem> Item);
  int Count() const { return static_cast<int>(items_.size()); }
  TkxRegExprParserItem* Items(int Index) const { return items_[Index].get(); }
  // Every item can match the empty text.
  bool CanBeEmpty() const;
  // Every item's quantifier admits an empty match.
  bool QuantifiersAllowEmpty() const;
  TOwnedPtr<TkxRegExprParserAlt> Clone() const;
  AnsiString GetDebugText() const;
  void MarkEnd();
  // The first states of the items up to and including the first one whose
  // quantifier does not admit an empty match.
  TOwnedPtr<TkxRegExprStates> GetFirstStates() const;
  void Link();
  int StateCount() const;
  int Depth() const;

 private:
  std::vector<TOwnedPtr<TkxRegExprParserItem>> items_;
  // The pass-through states Link makes over runs of items that may be
  // skipped.
  std::vector<TOwnedPtr<TkxRegExprState>> skips_;
};

class TkxRegExprParserAlts : public TObject {
  KL_CLASS_EXTERN(TkxRegExprParserAlts, TObject)
 public:
  void Add(TOwnedPtr<TkxRegExprParserAlt> Alt) { alts_.push_back(std::move(Alt)); }
  int Count() const { return static_cast<int>(alts_.size()); }
  TkxRegExprParserAlt* Items(int Index) const { return alts_[Index].get(); }
  // Some alternative can match the empty text.
  bool CanBeEmpty() const;
  TOwnedPtr<TkxRegExprParserAlts> Clone() const;
  AnsiString GetDebugText() const;
  void MarkEnd();
  void Link();
  int StateCount() const;
  int Depth() const;

 private:
  std::vector<TOwnedPtr<TkxRegExprParserAlt>> alts_;
};

// ---------------------------------------------------------------------------
// The automaton

class TkxRegExprAutomat : public TObject {
  KL_CLASS_EXTERN(TkxRegExprAutomat, TObject)
 public:
  // Takes the linked alternatives; Owner's notification events are raised by
  // AdvanceLiterals and RollbackLiterals (Owner may be nil).
  TkxRegExprAutomat(TOwnedPtr<TkxRegExprParserAlts> Alts, TkxRegExpr* Owner);
  ~TkxRegExprAutomat() override;

  bool Next(char& Ch, bool CaseInsensitive);
  bool Prev();
  void Reset();
  bool IsComplete() const;
  bool IsAtStart() const;
  // Every simple state the next character could reach (the caller owns it).
  TOwnedPtr<TkxRegExprStates> GetPossibleStates();
  void AdvanceLiterals();
  void RollbackLiterals();

  const TkxRegExprStates& CurrentStates() const { return *current_; }
  int HistoryCount() const { return static_cast<int>(history_.size()); }
  const TkxRegExprStates& History(int Index) const { return *history_[Index]; }
  // The states of the graph, the start state included.
  int StateCount() const { return stateCount_; }
  TkxRegExprSimpleState* StartState() const { return start_.get(); }
  // The work of the walks so far: how many were made and how many states
  // they took off their stacks (a walk takes each edge at most once).
  uint64_t WalkCount() const { return walks_; }
  uint64_t WalkVisits() const { return walkVisits_; }

 private:
  TOwnedPtr<TkxRegExprStates> PossibleStatesOf(const TkxRegExprStates& Set);
  TOwnedPtr<TkxRegExprStates> NewCurrent();

  TOwnedPtr<TkxRegExprStates> current_;
  TOwnedPtr<TkxRegExprParserAlts> alts_;
  std::vector<TOwnedPtr<TkxRegExprStates>> history_;
  TOwnedPtr<TkxRegExprSimpleState> start_;
  TkxRegExpr* owner_;
  // Each walk takes a new step number and marks the states it visits with
  // it, so a walk visits every state once and its set holds no repeats.
  uint64_t step_ = 0;
  int stateCount_ = 0;
  uint64_t walks_ = 0;
  uint64_t walkVisits_ = 0;
};

// ---------------------------------------------------------------------------
// The compiler and matcher

struct TkxLexem {
  int Column = 0;
  uint8_t Kind = 0;
  int Line = 0;
  AnsiString Text;
};

enum : uint8_t {
  kxlkCharacter = 0,
  kxlkSpecial = 1,
  kxlkInteger = 2,
  kxlkAny = 3,
  kxlkIdLetter = 4,
  kxlkNotIdLetter = 5,
  kxlkDigit = 6,
  kxlkNotDigit = 7,
  kxlkSpace = 8,
  kxlkNotSpace = 9,
  kxlkBackReference = 10,
  kxlkDateSeparator = 11,
  kxlkTimeSeparator = 12
};

using TkxLexems = std::vector<TkxLexem>;

class TkxRegExprError : public TObject {
  KL_CLASS_EXTERN(TkxRegExprError, TObject)
 public:
  TkxRegExprError(int ALine, int AColumn, const AnsiString& AMessage)
      : line_(ALine), column_(AColumn), message_(AMessage) {}
  int Line() const { return line_; }
  int Column() const { return column_; }
  const AnsiString& Message() const { return message_; }
  // "Line1, Char5: Illegal ')'"; the position parts are left out where unknown.
  AnsiString FullText() const;

 private:
  int line_;
  int column_;
  AnsiString message_;
};

class TkxRegExprErrors : public TObject {
  KL_CLASS_EXTERN(TkxRegExprErrors, TObject)
 public:
  void Add(TOwnedPtr<TkxRegExprError> Error) { items_.push_back(std::move(Error)); }
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TkxRegExprError* Items(int Index) const { return items_[Index].get(); }

 private:
  std::vector<TOwnedPtr<TkxRegExprError>> items_;
};

// Raised by Compile with an empty message; the list belongs to the compiler
// and stays valid until its next compilation.
class EkxRegExprError : public Exception {
  KL_CLASS_EXTERN(EkxRegExprError, Exception)
 public:
  explicit EkxRegExprError(TkxRegExprErrors* AErrors = nullptr) : errors_(AErrors) {}
  TkxRegExprErrors* Errors() const { return errors_; }

 private:
  TkxRegExprErrors* errors_;
};

using TkxRegExprAutoInsertEvent = TEvent<void(char Ch)>;
using TkxRegExprAutoRemoveEvent = TEvent<void()>;

class TkxRegExpr : public TObject {
  KL_CLASS_EXTERN(TkxRegExpr, TObject)
 public:
  TkxRegExpr();
  ~TkxRegExpr() override;

  void Compile(TStream* Source);
  bool IsCompiled() const { return compiled_; }
  TStream* GetSource() const;

  bool Next(char& Ch);
  bool Prev();
  void Reset();
  bool IsComplete() const;
  bool IsAtStart() const;
  void AcceptText(const AnsiString& Text, AnsiString& Accepted);
  bool AutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool Value);
  bool CaseInsensitive() const { return caseInsensitive_; }
  void SetCaseInsensitive(bool Value) { caseInsensitive_ = Value; }

  TkxRegExprErrors* Errors() const { return errors_.get(); }
  const TkxLexems& Lexems() const { return lexems_; }
  // Nil until compiled.
  TkxRegExprAutomat* Automat() const { return automat_.get(); }

  TkxRegExprAutoRemoveEvent OnAutoRemove;
  TkxRegExprAutoInsertEvent OnAutoInsert;

 private:
  friend class TkxRegExprAutomat;
  void CheckCompiled() const;
  void Clear();
  void AddError(int ALine, int AColumn, const AnsiString& Message);
  [[noreturn]] void RaiseErrors();

  // Scanning
  bool ReadChar(char& Ch);
  bool PeekChar(char& Ch) const;
  void AddLexem(uint8_t Kind, const AnsiString& Text, int ALine, int AColumn);
  void Scan();
  void ScanQuoted();
  void ScanEscape();
  void ScanSet();
  void ScanBraces();
  bool ScanShared(char Ch);

  // Parsing
  bool HasLexem() const { return lexemIndex_ < static_cast<int>(lexems_.size()); }
  const TkxLexem& Lexem() const { return lexems_[lexemIndex_]; }
  void LexemError(const TkxLexem& L, const AnsiString& Message);
  void ParseAlts(TkxRegExprParserAlts* Alts, bool TopLevel, int Level);
  bool ParseAlt(TkxRegExprParserAlt* Alt, bool TopLevel, int Level);
  TOwnedPtr<TkxRegExprItem> ParseSet();
  void ApplyQuantifier(TkxRegExprParserAlt* Alt, int Index, const TkxLexem& L, int Level);
  void ApplyCount(TkxRegExprParserAlt* Alt, int Index, const TkxLexem& L, int Level);
  bool ReadCount(int& Value);
  void RedirectGroups(const TkxRegExprParserItem* From, const TkxRegExprParserItem* To);

  TOwnedPtr<TkxRegExprAutomat> automat_;
  std::vector<TkxRegExprParserBlockItem*> groups_;
  // Groups replaced by a count of zero copies, kept for back references
  // until the parse ends.
  std::vector<TOwnedPtr<TkxRegExprParserItem>> retired_;
  int column_ = 0;
  bool caseInsensitive_ = false;
  bool compiled_ = false;
  TOwnedPtr<TkxRegExprErrors> errors_;
  bool firstCompilation_ = true;
  int readIndex_ = 0;
  int lexemIndex_ = 0;
  TkxLexems lexems_;
  int line_ = 1;
  TOwnedPtr<TMemoryStream> source_;
  bool autoComplete_ = false;
  // The states the parse tree holds so far (checked against the limit
  // before copies are made).
  int stateTotal_ = 0;
};

// What a mask may cost (see the top of this unit).
inline constexpr int kxRegExprMaxCount = 255;
inline constexpr int kxRegExprMaxNesting = 255;
inline constexpr int kxRegExprMaxStates = 10000;
inline constexpr int kxRegExprMaxTreeDepth = 1000;
