// The regular-expression mask compiler: scanning into lexemes, parsing into
// the tree of kxRegExprTree.cpp, linking, and the matcher over the automaton.
#include "kxRegExpr.h"

#include <unordered_map>

#include "kxEditConsts.h"

namespace kxRegExprImpl {

AnsiString RxText(const TResStringRec& Rec) { return LoadResourceStringText(&Rec); }

AnsiString RxTextFmt(const TResStringRec& Rec, const AnsiString& Arg) {
  return Format(LoadResourceStringText(&Rec), {Arg});
}

// A zero byte counts as blank too. Blanks separate nothing in a mask, so a literal space has to be
// written as ' ' in quotes or as \x20.
bool RxIsWhite(char C) { return C == 0 || C == 9 || C == 10 || C == 12 || C == 13 || C == ' '; }

// The kind is tested as well as the text: a quoted '(' is a kxlkCharacter lexeme and must not open
// a group.
bool RxIsSpecial(const TkxLexem& L, char C) {
  return L.Kind == kxlkSpecial && L.Text.size() == 1 && L.Text[0] == C;
}

int RxHexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// The character class a lexeme stands for inside or outside a set.
TOwnedPtr<TkxRegExprItem> RxClassOf(const TkxLexem& L) {
  switch (L.Kind) {
    case kxlkAny:
      return MakeOwned<TkxRegExprAll>();
    case kxlkIdLetter:
      return MakeOwned<TkxRegExprIdLetter>(false);
    case kxlkNotIdLetter:
      return MakeOwned<TkxRegExprIdLetter>(true);
    case kxlkDigit:
      return MakeOwned<TkxRegExprDigit>(false);
    case kxlkNotDigit:
      return MakeOwned<TkxRegExprDigit>(true);
    case kxlkSpace:
      return MakeOwned<TkxRegExprSpace>(false);
    case kxlkNotSpace:
      return MakeOwned<TkxRegExprSpace>(true);
    case kxlkDateSeparator:
      return MakeOwned<TkxRegExprDateSeparator>();
    case kxlkTimeSeparator:
      return MakeOwned<TkxRegExprTimeSeparator>();
    default:
      // Other kinds stand for their first character. That is how a \1 inside a set, scanned as a
      // back reference, comes to mean the digit 1.
      return MakeOwned<TkxRegExprSymbol>(L.Text.empty() ? '\0' : L.Text[0]);
  }
}

TOwnedPtr<TkxRegExprParserItem> RxSimpleItemOf(TOwnedPtr<TkxRegExprItem> Class) {
  // One character class becomes one state in one item, which is why callers add 1 to stateTotal_.
  return MakeOwned<TkxRegExprParserSimpleItem>(MakeOwned<TkxRegExprSimpleState>(std::move(Class)));
}

// The groups of an item in the order of their opening (a walk with its own
// stack: the tails of counted quantifiers nest deep).
std::vector<const TkxRegExprParserBlockItem*> RxGroupsOf(const TkxRegExprParserItem* Root) {
  std::vector<const TkxRegExprParserBlockItem*> Result;
  std::vector<const TkxRegExprParserItem*> Stack{Root};
  while (!Stack.empty()) {
    const TkxRegExprParserItem* Item = Stack.back();
    Stack.pop_back();
    auto* Block = dynamic_cast<const TkxRegExprParserBlockItem*>(Item);
    // Single-character items hold no groups and end the walk on that branch.
    if (!Block) continue;
    Result.push_back(Block);
    TkxRegExprParserAlts* Alts = Block->Alts();
    // Pushed from last to first so that they pop in written order: ((a)(b)) gives the outer group,
    // then (a), then (b). RedirectGroups pairs two such lists by position and depends on this
    // order.
    for (int A = Alts->Count() - 1; A >= 0; --A)
      for (int I = Alts->Items(A)->Count() - 1; I >= 0; --I)
        Stack.push_back(Alts->Items(A)->Items(I));
  }
  return Result;
}

}  // namespace kxRegExprImpl

using namespace kxRegExprImpl;

// ---------------------------------------------------------------------------
// Errors

AnsiString TkxRegExprError::FullText() const {
  // A line of 0 marks an error about the mask as a whole, such as an empty source, and gives the
  // bare message.
  if (line_ <= 0) return message_;
  AnsiString Result = RxText(SkxRegExprLine) + std::to_string(line_);
  if (column_ > 0) Result += ", " + RxText(SkxRegExprChar) + std::to_string(column_);
  return Result + ": " + message_;
}

// ---------------------------------------------------------------------------
// The compiler

TkxRegExpr::TkxRegExpr()
    : errors_(MakeOwned<TkxRegExprErrors>()), source_(MakeOwned<TMemoryStream>()) {}

TkxRegExpr::~TkxRegExpr() = default;

// Returns the compiler to its state before a compilation. The autoComplete_ and caseInsensitive_
// settings are the caller's and survive.
void TkxRegExpr::Clear() {
  source_->Clear();
  errors_->Clear();
  lexems_.clear();
  groups_.clear();
  retired_.clear();
  automat_.reset();
  readIndex_ = 0;
  lexemIndex_ = 0;
  line_ = 1;
  column_ = 0;
  compiled_ = false;
  stateTotal_ = 0;
}

void TkxRegExpr::AddError(int ALine, int AColumn, const AnsiString& Message) {
  errors_->Add(MakeOwned<TkxRegExprError>(ALine, AColumn, Message));
}

void TkxRegExpr::RaiseErrors() {
  // groups_ holds raw pointers into a tree that the throw is about to destroy, so it is emptied
  // first.
  groups_.clear();
  retired_.clear();
  throw EkxRegExprError(errors_.get());
}

// Works in phases: copy the source, scan, parse, link, build the automaton. Errors are collected
// within a phase and thrown together at its end, so one run can report several mistakes, but
// parsing never starts on a mask that failed to scan.
void TkxRegExpr::Compile(TStream* Source) {
  if (firstCompilation_)
    firstCompilation_ = false;
  else
    Clear();
  bool Copied = false;
  if (Source) {
    // A source that fails while being read is reported in the same way as a missing one. By VCL
    // convention a count of 0 copies the whole stream from its start.
    try {
      source_->CopyFrom(Source, 0);
      Copied = true;
    } catch (const Exception&) {
    }
  }
  if (!Copied) {
    AddError(0, 0, RxText(SkxRegExprNotAssignedSourceStream));
    RaiseErrors();
  }
  const char* Data = static_cast<const char*>(source_->Memory());
  bool Blank = true;
  // Stops at the first non-blank byte. With a size of 0 the loop does not run and Blank stays
  // true, so an empty stream gets the same error.
  for (int64_t I = 0; I < source_->Size() && Blank; ++I) Blank = RxIsWhite(Data[I]);
  if (Blank) {
    AddError(0, 0, RxText(SkxRegExprEmptySourceStream));
    RaiseErrors();
  }
  Scan();
  if (errors_->Count() > 0) RaiseErrors();
  auto Alts = MakeOwned<TkxRegExprParserAlts>();
  ParseAlts(Alts.get(), true, 0);
  if (errors_->Count() > 0) RaiseErrors();
  // The group list served the back references; the parse is over.
  groups_.clear();
  retired_.clear();
  Alts->Link();
  Alts->MarkEnd();
  // The automaton takes over the tree; Alts is empty from here on.
  automat_ = MakeOwned<TkxRegExprAutomat>(std::move(Alts), this);
  compiled_ = true;
  // Done here for a mask compiled with the setting already on; SetAutoComplete does the same when
  // it is switched on later.
  if (autoComplete_) automat_->AdvanceLiterals();
}

// The stream stays owned by this object, and the next Compile or Clear empties it.
TStream* TkxRegExpr::GetSource() const { return compiled_ ? source_.get() : nullptr; }

// ---------------------------------------------------------------------------
// Scanning

bool TkxRegExpr::ReadChar(char& Ch) {
  if (readIndex_ >= source_->Size()) return false;
  Ch = static_cast<const char*>(source_->Memory())[readIndex_++];
  if (Ch == '\r') ++line_;
  if (Ch == '\n')
    column_ = 0;
  else
    ++column_;
  return true;
}

// Looks at the next byte without moving readIndex_, line_ or column_. It serves doubled quotes and
// runs of digits.
bool TkxRegExpr::PeekChar(char& Ch) const {
  if (readIndex_ >= source_->Size()) return false;
  Ch = static_cast<const char*>(source_->Memory())[readIndex_];
  return true;
}

// The position is passed in because a lexeme may start earlier than the last byte read, as an
// escape does.
void TkxRegExpr::AddLexem(uint8_t Kind, const AnsiString& AText, int ALine, int AColumn) {
  TkxLexem L;
  L.Column = AColumn;
  L.Kind = Kind;
  L.Line = ALine;
  L.Text = AText;
  lexems_.push_back(std::move(L));
}

void TkxRegExpr::Scan() {
  int Depth = 0;
  bool TooDeep = false;
  char C;
  while (ReadChar(C)) {
    if (RxIsWhite(C)) continue;
    // Taken after ReadChar has counted the character, so columns start at 1.
    const int L = line_, Col = column_;
    switch (C) {
      case '(':
        // Parsing and the tree walks recurse per group: the depth is bounded.
        if (++Depth > kxRegExprMaxNesting && !TooDeep) {
          // Reported once only; scanning goes on so that other errors still come out in the same
          // run.
          TooDeep = true;
          AddError(L, Col, RxTextFmt(SkxRegExprIllegalSymbol, "("));
        }
        AddLexem(kxlkSpecial, "(", L, Col);
        break;
      case ')':
        --Depth;
        AddLexem(kxlkSpecial, ")", L, Col);
        break;
      case '*':
      case '+':
      case '?':
      case '|':
        AddLexem(kxlkSpecial, AnsiString(1, C), L, Col);
        break;
      case '.':
        AddLexem(kxlkAny, ".", L, Col);
        break;
      case '[':
        // ScanSet consumes everything up to the closing bracket, so parentheses inside a set do
        // not count towards Depth: [(] is balanced.
        AddLexem(kxlkSpecial, "[", L, Col);
        ScanSet();
        break;
      case '{':
        AddLexem(kxlkSpecial, "{", L, Col);
        ScanBraces();
        break;
      default:
        // Signs that matter only in sets or braces, such as - ] } and the comma, land here and
        // become ordinary characters.
        if (!ScanShared(C)) AddLexem(kxlkCharacter, AnsiString(1, C), L, Col);
    }
  }
  // Just the totals are compared here. In ")(" they agree, and it is the parser that reports the
  // stray parenthesis at top level.
  if (Depth > 0) AddError(0, 0, RxTextFmt(SkxRegExprMissing, ")"));
  if (Depth < 0) AddError(0, 0, RxTextFmt(SkxRegExprUnnecessary, ")"));
}

// The quote, the separators and the escape read the same at top level and
// in a set; C has just been read.
bool TkxRegExpr::ScanShared(char C) {
  // False means that nothing was emitted and the caller must still deal with C.
  switch (C) {
    case '\'':
      ScanQuoted();
      return true;
    case '/':
      AddLexem(kxlkDateSeparator, "/", line_, column_);
      return true;
    case ':':
      AddLexem(kxlkTimeSeparator, ":", line_, column_);
      return true;
    case '\\':
      ScanEscape();
      return true;
    default:
      return false;
  }
}

// Called after the opening quote. Each character up to the closing quote becomes its own
// kxlkCharacter lexeme, blanks included, so a quantifier after the quote applies to the last
// character alone.
void TkxRegExpr::ScanQuoted() {
  char C;
  for (;;) {
    if (!ReadChar(C)) {
      AddError(line_, column_ + 1, RxTextFmt(SkxRegExprMissing, " ' "));
      return;
    }
    if (C == '\'') {
      char N;
      // A doubled quote stands for one quote: 'it''s' gives i, t, ', s. A single one ends the
      // text, so '' gives no lexeme at all.
      if (!PeekChar(N) || N != '\'') return;
      ReadChar(N);
    }
    AddLexem(kxlkCharacter, AnsiString(1, C), line_, column_);
  }
}

void TkxRegExpr::ScanEscape() {
  // The backslash has just been read, so this is its position, and the lexeme is placed there.
  const int L = line_, Col = column_;
  char C;
  if (!ReadChar(C)) return;  // a "\" at the very end is ignored
  if (RxIsWhite(C)) {
    AddError(line_, column_, RxText(SkxRegExprSpaceAfterBackslash));
    return;
  }
  auto Add = [&](uint8_t Kind, char Ch) { AddLexem(Kind, AnsiString(1, Ch), L, Col); };
  // One digit is taken: \12 is a reference to group 1 followed by the character 2. \0 is no
  // reference and falls through to the plain character 0.
  if (C >= '1' && C <= '9') return Add(kxlkBackReference, C);
  switch (C) {
    case 'd':
      return Add(kxlkDigit, C);
    case 'D':
      return Add(kxlkNotDigit, C);
    case 'w':
      return Add(kxlkIdLetter, C);
    case 'W':
      return Add(kxlkNotIdLetter, C);
    case 's':
      return Add(kxlkSpace, C);
    case 'S':
      return Add(kxlkNotSpace, C);
    case 'a':
      return Add(kxlkCharacter, 7);
    case 'e':
      return Add(kxlkCharacter, 27);
    case 'f':
      return Add(kxlkCharacter, 12);
    case 'n':
      return Add(kxlkCharacter, 10);
    case 'r':
      return Add(kxlkCharacter, 13);
    case 't':
      return Add(kxlkCharacter, 9);
    case 'x': {
      // Exactly two digits are required. For \x41 the code runs 4, then 4 * 16 + 1 = 65, the
      // letter A.
      int Code = 0;
      for (int I = 0; I < 2; ++I) {
        char H;
        if (!ReadChar(H)) {
          AddError(line_, column_ + 1, RxText(SkxRegExprHexNumberExpected0));
          return;
        }
        if (RxHexValue(H) < 0) {
          AddError(line_, column_, RxTextFmt(SkxRegExprHexNumberExpected, AnsiString(1, H)));
          return;
        }
        Code = Code * 16 + RxHexValue(H);
      }
      return Add(kxlkCharacter, static_cast<char>(Code));
    }
    default:
      return Add(kxlkCharacter, C);
  }
}

void TkxRegExpr::ScanSet() {
  bool First = true;
  char C;
  for (;;) {
    if (!ReadChar(C)) {
      AddError(line_, column_ + 1, RxTextFmt(SkxRegExprMissing, "]"));
      return;
    }
    if (RxIsWhite(C)) continue;
    const int L = line_, Col = column_;
    if (C == ']') {
      AddLexem(kxlkSpecial, "]", L, Col);
      return;
    }
    if (ScanShared(C)) {
      First = false;
      continue;
    }
    // First holds until something has been read from the set. A ^ in that place is the negation
    // sign and a - there is a plain character; a later ^ is plain as well.
    if (First) {
      First = false;
      AddLexem(C == '^' ? kxlkSpecial : kxlkCharacter, AnsiString(1, C), L, Col);
      continue;
    }
    if (C == '-') {
      // Looks ahead past blanks to tell the two uses of the minus apart: in [a-z] it is the range
      // sign, in [a-] it comes last and is a plain character.
      int64_t I = readIndex_;
      const char* Data = static_cast<const char*>(source_->Memory());
      while (I < source_->Size() && RxIsWhite(Data[I])) ++I;
      if (I >= source_->Size()) {
        AddLexem(kxlkSpecial, "-", L, Col);
        // Reads off the rest so that the missing bracket is reported just behind the end of the
        // source.
        while (ReadChar(C)) {
        }
        AddError(line_, column_ + 1, RxTextFmt(SkxRegExprMissing, "]"));
        return;
      }
      AddLexem(Data[I] == ']' ? kxlkCharacter : kxlkSpecial, "-", L, Col);
      continue;
    }
    AddLexem(kxlkCharacter, AnsiString(1, C), L, Col);
  }
}

void TkxRegExpr::ScanBraces() {
  char C;
  for (;;) {
    if (!ReadChar(C)) {
      AddError(line_, column_ + 1, RxTextFmt(SkxRegExprMissing, "}"));
      return;
    }
    if (RxIsWhite(C)) continue;
    const int L = line_, Col = column_;
    if (C >= '0' && C <= '9') {
      // Adjacent digits form one integer lexeme, while blanks split them: {12} holds one count, {1
      // 2} holds two, which ApplyCount refuses.
      AnsiString Digits(1, C);
      char N;
      while (PeekChar(N) && N >= '0' && N <= '9') {
        ReadChar(N);
        Digits += N;
      }
      AddLexem(kxlkInteger, Digits, L, Col);
    } else if (C == ',') {
      AddLexem(kxlkSpecial, ",", L, Col);
    } else if (C == '}') {
      AddLexem(kxlkSpecial, "}", L, Col);
      return;
    } else {
      // The bad character is dropped and scanning goes on to the closing brace, so several can be
      // reported.
      AddError(
          L, Col,
          RxTextFmt(SkxRegExprIllegalSymbol, C == '\'' ? AnsiString(" ' ") : AnsiString(1, C)));
    }
  }
}

// ---------------------------------------------------------------------------
// Parsing

void TkxRegExpr::LexemError(const TkxLexem& L, const AnsiString& Message) {
  AddError(L.Line, L.Column, Message);
}

void TkxRegExpr::ParseAlts(TkxRegExprParserAlts* Alts, bool TopLevel, int Level) {
  bool More;
  do {
    auto Alt = MakeOwned<TkxRegExprParserAlt>();
    // The pointer is kept because ownership passes to Alts before the alternative is filled.
    // ParseAlt returns true after a |, so "a|b" makes two rounds.
    TkxRegExprParserAlt* A = Alt.get();
    Alts->Add(std::move(Alt));
    More = ParseAlt(A, TopLevel, Level);
  } while (More);
}

// Returns true when it has consumed a | and another alternative must follow, false after the
// closing parenthesis of its group or at the end of the lexemes. Empty alternatives and empty
// groups are errors, and parsing goes on after them.
bool TkxRegExpr::ParseAlt(TkxRegExprParserAlt* Alt, bool TopLevel, int Level) {
  if (!HasLexem()) {
    AddError(0, 0, RxText(SkxRegExprEmptyAlternative));
    return false;
  }
  if (RxIsSpecial(Lexem(), '|')) {
    LexemError(Lexem(), RxText(SkxRegExprEmptyAlternative));
    ++lexemIndex_;
    return true;
  }
  if (!TopLevel && RxIsSpecial(Lexem(), ')')) {
    LexemError(Lexem(), RxText(SkxRegExprEmptyBlock));
    ++lexemIndex_;
    return false;
  }
  // Index of the item that a following quantifier applies to; -1 while there is none, so a mask
  // such as "*a" is refused.
  int Last = -1;
  while (HasLexem()) {
    const TkxLexem L = Lexem();
    ++lexemIndex_;
    switch (L.Kind) {
      case kxlkSpecial: {
        const char S = L.Text[0];
        if (S == '(') {
          auto Group = MakeOwned<TkxRegExprParserBlockItem>();
          // Registered before its content is parsed, so groups are numbered by their opening
          // parenthesis: in ((a)b) the outer group is 1 and (a) is 2. The pointer stays valid when
          // ownership moves to Alt.
          groups_.push_back(Group.get());
          // A group counts as two states besides those of its content. ApplyQuantifier and
          // ApplyCount reckon with the same 2.
          stateTotal_ += 2;
          ParseAlts(Group->Alts(), false, Level + 1);
          Alt->Add(std::move(Group));
          Last = Alt->Count() - 1;
        } else if (S == '[') {
          Alt->Add(RxSimpleItemOf(ParseSet()));
          ++stateTotal_;
          Last = Alt->Count() - 1;
        } else if (S == ')') {
          if (!TopLevel) return false;
          LexemError(L, RxTextFmt(SkxRegExprIllegalSymbol, ")"));
        } else if (S == '*' || S == '+' || S == '?') {
          if (Last < 0)
            LexemError(L, RxTextFmt(SkxRegExprIllegalQuantifier, L.Text));
          else
            ApplyQuantifier(Alt, Last, L, Level);
        } else if (S == '{') {
          // Without an item the braces' lexemes are read as ordinary ones.
          if (Last < 0)
            LexemError(L, RxText(SkxRegExprIncorrectParameterQuantifier));
          else
            ApplyCount(Alt, Last, L, Level);
        } else if (S == '|') {
          return true;
        } else if (S == '-' || S == ']' || S == '}') {
          LexemError(L, RxTextFmt(SkxRegExprIllegalSymbol, L.Text));
        }
        break;
      }
      case kxlkInteger:
        LexemError(L, RxText(SkxRegExprIllegalIntegerValue));
        break;
      case kxlkBackReference: {
        // A back reference repeats the group's pattern, not the text it matched: (a|b)\1 is read
        // as (a|b)(a|b), so "ab" fits as well as "aa". The copy is not entered in groups_ and does
        // not shift later numbers.
        const size_t N = static_cast<size_t>(L.Text[0] - '0');
        if (N > groups_.size()) {
          LexemError(L, RxText(SkxRegExprTooBigReferenceNumber));
          break;
        }
        const TkxRegExprParserBlockItem* Group = groups_[N - 1];
        const int Size = Group->StateCount();
        // Checked before the copy is made. Nested references can double the size at each level, as
        // in (((a)\3)\2)\1, so a short mask could otherwise grow a huge tree.
        if (stateTotal_ + Size >= kxRegExprMaxStates ||
            Level + Group->Depth() > kxRegExprMaxTreeDepth) {
          LexemError(L, RxText(SkxRegExprIncorrectParameterQuantifier));
          break;
        }
        Alt->Add(Group->Clone());
        stateTotal_ += Size;
        Last = Alt->Count() - 1;
        break;
      }
      default:
        Alt->Add(RxSimpleItemOf(RxClassOf(L)));
        ++stateTotal_;
        Last = Alt->Count() - 1;
    }
  }
  return false;
}

// Starts behind the opening bracket and consumes the closing one. After an error it still returns
// a set, so that the parser can go on and find further errors.
TOwnedPtr<TkxRegExprItem> TkxRegExpr::ParseSet() {
  auto Enum = MakeOwned<TkxRegExprUserEnumeration>();
  if (HasLexem() && RxIsSpecial(Lexem(), '^')) {
    Enum->SetNegated(true);
    ++lexemIndex_;
  }
  // Reached for both [] and [^].
  if (HasLexem() && RxIsSpecial(Lexem(), ']')) {
    LexemError(Lexem(), RxText(SkxRegExprCannotCreateEmptyEnum));
    ++lexemIndex_;
    return Enum;
  }
  while (HasLexem()) {
    const TkxLexem E = Lexem();
    ++lexemIndex_;
    if (RxIsSpecial(E, ']')) break;
    if (HasLexem() && RxIsSpecial(Lexem(), '-')) {
      ++lexemIndex_;
      if (!HasLexem()) break;
      const TkxLexem End = Lexem();
      ++lexemIndex_;
      // Compared as unsigned, because char may be signed and bytes above 127 would then sort below
      // the letters. The order must be strict: [a-a] is refused.
      const auto From = static_cast<unsigned char>(E.Text[0]);
      const auto To = static_cast<unsigned char>(End.Text[0]);
      if (From < To)
        Enum->Add(MakeOwned<TkxRegExprSubrange>(E.Text[0], End.Text[0]));
      else
        LexemError(End, RxText(SkxRegExprSubrangeOrder));
      // A range end cannot start another range: in [a-c-e] the second minus is reported and e is
      // read as a single character.
      while (HasLexem() && RxIsSpecial(Lexem(), '-')) {
        LexemError(Lexem(), RxTextFmt(SkxRegExprIllegalSymbol, "-"));
        ++lexemIndex_;
      }
      continue;
    }
    Enum->Add(RxClassOf(E));
  }
  return Enum;
}

void TkxRegExpr::ApplyQuantifier(TkxRegExprParserAlt* Alt, int Index, const TkxLexem& L,
                                 int Level) {
  TkxRegExprParserItem* Item = Alt->Items(Index);
  const char Q = L.Text[0];
  // Repeating an item that can match nothing could loop without consuming a character, so (a?)* is
  // refused. A question mark repeats nothing and is let through.
  if (Q != '?' && Item->CanBeEmpty()) {
    LexemError(L, RxText(Q == '*' ? SkxRegExprCannotApplyStarQuantifier
                                  : SkxRegExprCannotApplyPlusQuantifier));
    return;
  }
  TOwnedPtr<TkxRegExprQuantifier> NewQ;
  if (Q == '?')
    NewQ = MakeOwned<TkxRegExprQuestionQuantifier>();
  else if (Q == '*')
    NewQ = MakeOwned<TkxRegExprStarQuantifier>();
  else
    NewQ = MakeOwned<TkxRegExprPlusQuantifier>();
  // An item without a quantifier so far simply takes the new one, at no cost in states.
  if (Is<TkxRegExprSimpleQuantifier>(Item->Quantifier())) {
    Item->SetQuantifier(std::move(NewQ));
    return;
  }
  // A quantifier on a quantified item wraps it in a new group; every wrap
  // deepens the tree, so it too is bounded.
  if (stateTotal_ + 2 >= kxRegExprMaxStates || Level + 1 + Item->Depth() > kxRegExprMaxTreeDepth) {
    LexemError(L, RxTextFmt(SkxRegExprIllegalQuantifier, L.Text));
    return;
  }
  auto Group = MakeOwned<TkxRegExprParserBlockItem>(std::move(NewQ));
  auto Inner = MakeOwned<TkxRegExprParserAlt>();
  // Replace hands out the item and leaves its slot empty until the group is put there below. So
  // a+? becomes (a+)?, the index in Last stays right, and pointers in groups_ stay valid because
  // the item is moved, not copied.
  Inner->Add(Alt->Replace(Index, nullptr));
  Group->Alts()->Add(std::move(Inner));
  Alt->Replace(Index, std::move(Group));
  stateTotal_ += 2;
}

// On failure the lexeme is not consumed, so the caller's error points at it.
bool TkxRegExpr::ReadCount(int& Value) {
  if (!HasLexem() || Lexem().Kind != kxlkInteger) return false;
  const AnsiString& Digits = Lexem().Text;
  // Skips leading zeros but keeps the last digit: 007 becomes 7 and 000 becomes 0.
  size_t I = 0;
  while (I + 1 < Digits.size() && Digits[I] == '0') ++I;
  // At most three significant digits reach std::stoi, which therefore cannot overflow and throw.
  if (Digits.size() - I > 3) return false;
  Value = std::stoi(Digits.substr(I));
  if (Value > kxRegExprMaxCount) return false;
  ++lexemIndex_;
  return true;
}

// Expands {n}, {n,} or {n,m} into copies of the item inside one new group, which takes the item's
// place. The lower count is required: {,3} fails at the comma.
void TkxRegExpr::ApplyCount(TkxRegExprParserAlt* Alt, int Index, const TkxLexem& Brace, int Level) {
  int N = 0, M = 0;
  bool Unbounded = false;
  bool Ok = ReadCount(N);
  if (Ok && HasLexem() && RxIsSpecial(Lexem(), '}')) {
    M = N;
    ++lexemIndex_;
  } else if (Ok && HasLexem() && RxIsSpecial(Lexem(), ',')) {
    ++lexemIndex_;
    if (HasLexem() && RxIsSpecial(Lexem(), '}')) {
      Unbounded = true;
      ++lexemIndex_;
    } else {
      Ok = ReadCount(M);
      if (Ok && M < N) {
        Ok = false;
        --lexemIndex_;  // the error belongs to the upper count
      }
      if (Ok && HasLexem() && RxIsSpecial(Lexem(), '}'))
        ++lexemIndex_;
      else
        Ok = false;
    }
  } else {
    Ok = false;
  }
  if (!Ok) {
    LexemError(HasLexem() ? Lexem() : lexems_.back(),
               RxText(SkxRegExprIncorrectParameterQuantifier));
    // The rest of the braces belongs to the refused quantifier.
    while (HasLexem()) {
      const bool Close = RxIsSpecial(Lexem(), '}');
      ++lexemIndex_;
      if (Close) break;
    }
    return;
  }
  TkxRegExprParserItem* Item = Alt->Items(Index);
  // Refused for the same reason as a star on such an item.
  if (Item->CanBeEmpty()) {
    LexemError(Brace, RxText(SkxRegExprCannotApplyParameterQuantifier));
    return;
  }
  // Counted before any copy is made: n copies plus one starred copy, or m
  // copies of which m - n sit in nested optional groups.
  const int Size = Item->StateCount();
  const int Copies = Unbounded ? N + 1 : M;
  const int Wrappers = Unbounded ? 1 : M - N;
  // The copies, plus 2 for the outer group and for each wrapper, less the item already counted.
  // For a{2,4}: 4 copies, 2 wrappers, 4 * 1 + 2 * 3 - 1 = 9. For a{2,}: 3 copies, 1 wrapper, 3 + 4
  // - 1 = 6.
  const int Added = Copies * Size + 2 * (1 + Wrappers) - Size;
  if (stateTotal_ + Added >= kxRegExprMaxStates ||
      Level + 1 + Wrappers + Item->Depth() > kxRegExprMaxTreeDepth) {
    LexemError(Brace, RxText(SkxRegExprIncorrectParameterQuantifier));
    return;
  }
  // A single group stands for the counted item, so a later quantifier applies to the whole. It is
  // not entered in groups_, since the mask has no parenthesis for it.
  auto Group = MakeOwned<TkxRegExprParserBlockItem>();
  auto Body = MakeOwned<TkxRegExprParserAlt>();
  const TkxRegExprParserItem* FirstCopy = nullptr;
  for (int I = 0; I < N; ++I) {
    Body->Add(Item->Clone());
    if (!FirstCopy) FirstCopy = Body->Items(0);
  }
  if (Unbounded || M > N) {
    // The optional tail, built from the innermost copy outwards without
    // recursion: a{2,4} gives aa(a(a)?)?. A further copy without bound is
    // wrapped in a starred group, so every copy keeps its own quantifier.
    TOwnedPtr<TkxRegExprParserItem> Tail;
    // Runs M - N times, or once without a bound. For a{2,4}, K = 3 builds (a)? and K = 2 wraps it
    // as (a(a)?)?.
    for (int K = Unbounded ? N : M - 1; K >= N; --K) {
      auto Wrapper = MakeOwned<TkxRegExprParserBlockItem>(
          Unbounded ? TOwnedPtr<TkxRegExprQuantifier>(MakeOwned<TkxRegExprStarQuantifier>())
                    : TOwnedPtr<TkxRegExprQuantifier>(MakeOwned<TkxRegExprQuestionQuantifier>()));
      auto Inner = MakeOwned<TkxRegExprParserAlt>();
      Inner->Add(Item->Clone());
      // With a lower count of 0 the body has no plain copy, so the outermost wrapper, built last,
      // supplies the first one.
      if (K == N && !FirstCopy) FirstCopy = Inner->Items(0);
      if (Tail) Inner->Add(std::move(Tail));
      Wrapper->Alts()->Add(std::move(Inner));
      Tail = std::move(Wrapper);
    }
    Body->Add(std::move(Tail));
  }
  Group->Alts()->Add(std::move(Body));
  // The replaced item is kept alive here because RedirectGroups still has to walk it.
  TOwnedPtr<TkxRegExprParserItem> Old = Alt->Replace(Index, std::move(Group));
  RedirectGroups(Old.get(), FirstCopy);
  // Without a copy ({0}) a back reference still needs the group as written.
  if (!FirstCopy) retired_.push_back(std::move(Old));
  stateTotal_ += Added;
}

// The groups of From (about to be replaced by copies) are found from now on
// in To, a copy of From as written, so a later back reference still copies
// the group as the mask wrote it.
void TkxRegExpr::RedirectGroups(const TkxRegExprParserItem* From, const TkxRegExprParserItem* To) {
  // Without a copy the entries keep pointing at the original, which the caller then moves to
  // retired_.
  if (!To) return;
  const auto Old = RxGroupsOf(From);
  if (Old.empty()) return;
  const auto New = RxGroupsOf(To);
  std::unordered_map<const TkxRegExprParserBlockItem*, const TkxRegExprParserBlockItem*> Map;
  // Both lists come from the same walk over trees of the same shape, so equal positions mean the
  // same group. After (a(b)){2}, \2 finds the (b) of the first copy.
  for (size_t I = 0; I < Old.size() && I < New.size(); ++I) Map[Old[I]] = New[I];
  // Groups outside the replaced item are not in the map and keep their pointers.
  for (auto& G : groups_) {
    auto It = Map.find(G);
    if (It != Map.end()) G = const_cast<TkxRegExprParserBlockItem*>(It->second);
  }
}

// ---------------------------------------------------------------------------
// Matching

void TkxRegExpr::CheckCompiled() const {
  if (!compiled_ || !automat_) throw Exception(RxText(SkxRegExprNotCompiled));
}

bool TkxRegExpr::Next(char& Ch) {
  CheckCompiled();
  const bool Result = automat_->Next(Ch, caseInsensitive_);
  // After an accepted character the literals that follow are run too, unless the mask is already
  // complete.
  if (Result && autoComplete_ && !automat_->IsComplete()) automat_->AdvanceLiterals();
  return Result;
}

bool TkxRegExpr::Prev() {
  CheckCompiled();
  // Undoes what Next may have added, in reverse order: first the automatic literals, then the
  // character before them.
  if (autoComplete_) automat_->RollbackLiterals();
  return automat_->Prev();
}

void TkxRegExpr::Reset() {
  CheckCompiled();
  automat_->Reset();
}

bool TkxRegExpr::IsComplete() const {
  CheckCompiled();
  return automat_->IsComplete();
}

bool TkxRegExpr::IsAtStart() const {
  CheckCompiled();
  return automat_->IsAtStart();
}

// Feeds the text from the automaton's current position, without a reset. Refused characters are
// left out and the next one is tried; literals added by auto completion do not appear in Accepted.
void TkxRegExpr::AcceptText(const AnsiString& AText, AnsiString& Accepted) {
  CheckCompiled();
  Accepted.clear();
  for (char C : AText) {
    // Next takes its argument by reference and may change it, so it gets a copy and the character
    // as given is collected.
    char Ch = C;
    if (Next(Ch)) Accepted += C;
  }
}

void TkxRegExpr::SetAutoComplete(bool Value) {
  const bool WasOn = autoComplete_;
  autoComplete_ = Value;
  // Acts only on the change from off to on, so setting true twice does not advance twice.
  // Switching off leaves the automaton where it stands.
  if (Value && !WasOn && compiled_ && automat_) automat_->AdvanceLiterals();
}

KL_CLASS_IMPL(TkxRegExprItem)
KL_CLASS_IMPL(TkxRegExprSymbol)
KL_CLASS_IMPL(TkxRegExprTimeSeparator)
KL_CLASS_IMPL(TkxRegExprDateSeparator)
KL_CLASS_IMPL(TkxRegExprSubrange)
KL_CLASS_IMPL(TkxRegExprEnumeration)
KL_CLASS_IMPL(TkxRegExprUserEnumeration)
KL_CLASS_IMPL(TkxRegExprDigit)
KL_CLASS_IMPL(TkxRegExprIdLetter)
KL_CLASS_IMPL(TkxRegExprSpace)
KL_CLASS_IMPL(TkxRegExprAll)
KL_CLASS_IMPL(TkxRegExprStates)
KL_CLASS_IMPL(TkxRegExprState)
KL_CLASS_IMPL(TkxRegExprSimpleState)
KL_CLASS_IMPL(TkxRegExprBlockState)
KL_CLASS_IMPL(TkxRegExprQuantifier)
KL_CLASS_IMPL(TkxRegExprSimpleQuantifier)
KL_CLASS_IMPL(TkxRegExprQuestionQuantifier)
KL_CLASS_IMPL(TkxRegExprStarQuantifier)
KL_CLASS_IMPL(TkxRegExprPlusQuantifier)
KL_CLASS_IMPL(TkxRegExprParserItem)
KL_CLASS_IMPL(TkxRegExprParserSimpleItem)
KL_CLASS_IMPL(TkxRegExprParserBlockItem)
KL_CLASS_IMPL(TkxRegExprParserAlt)
KL_CLASS_IMPL(TkxRegExprParserAlts)
KL_CLASS_IMPL(TkxRegExprAutomat)
KL_CLASS_IMPL(TkxRegExprError)
KL_CLASS_IMPL(TkxRegExprErrors)
KL_CLASS_IMPL(EkxRegExprError)
KL_CLASS_IMPL(TkxRegExpr)
