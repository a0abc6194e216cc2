// The memo's text as a list of strings: one view by paragraphs, one by
// displayed lines (the memo's Lines). A change through a view is an ordinary
// edit of the memo (a selection and its replacement), so undo, highlighting
// and layout follow as for typing, and the memo's selection moves.
#pragma once

#include "Classes.h"
#include "Filer.h"

class TLoomMemo;
class TLoomNavigator;

class TLoomMemoStrings : public TStrings {
  KL_CLASS_EXTERN(TLoomMemoStrings, TStrings)
 public:
  explicit TLoomMemoStrings(TLoomMemo* Memo) : memo_(Memo) {}
  TLoomMemo* Memo() const { return memo_; }

  // From another memo's view the whole content travels, format codes
  // included; from other string lists their text.
  void Assign(TPersistent* Source) override;
  // "Strings": one string per paragraph, written only for a non-empty text.
  void DefineProperties(TFiler* Filer) override;
  void Clear() override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  AnsiString GetTextStr() override;
  void SetTextStr(const AnsiString& Value) override;

 protected:
  void SetUpdateState(bool Updating) override;
  // The text ends in a paragraph break: its empty last paragraph is no item.
  bool EndsInBreak();
  // Sets the empty last paragraph to S and a break, or adds S as a new
  // paragraph after a last one that is not empty.
  void AddParagraph(const AnsiString& S);

  TLoomMemo* memo_;

 private:
  void ReadStrings(TReader* Reader);
  void WriteStrings(TWriter* Writer);
};

// Items are paragraphs.
class TLoomParaStrings : public TLoomMemoStrings {
  KL_CLASS_EXTERN(TLoomParaStrings, TLoomMemoStrings)
 public:
  using TLoomMemoStrings::TLoomMemoStrings;
  AnsiString Get(int Index) override;
  int GetCount() override;
  void Put(int Index, const AnsiString& S) override;
  int Add(const AnsiString& S) override;
  void Delete(int Index) override;
  void Insert(int Index, const AnsiString& S) override;
};

// Items are displayed lines (paragraphs while WordWrap is off); lines are
// laid out as they are asked for.
class TLoomLinesStrings : public TLoomMemoStrings {
  KL_CLASS_EXTERN(TLoomLinesStrings, TLoomMemoStrings)
 public:
  using TLoomMemoStrings::TLoomMemoStrings;
  void BeforeDestruction() override;
  AnsiString Get(int Index) override;
  int GetCount() override;
  void Put(int Index, const AnsiString& S) override;
  int Add(const AnsiString& S) override;
  void Delete(int Index) override;
  void Insert(int Index, const AnsiString& S) override;

 private:
  // Puts the work navigator on line Index (laid out first); false when the
  // line does not exist.
  bool GoToLine(int Index);
  TLoomNavigator* nav_ = nullptr;
};
