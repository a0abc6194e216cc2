// A position in the text of one rich memo. Besides the absolute position it
// caches, lazily, the paragraph, the offset in it, the line of the paragraph
// and the index of the attribute record in force; every conversion between
// positions, paragraphs, lines, display lines, columns and pixels goes
// through a navigator. Navigators are used on the GUI thread only.
//
// Invariant: while the paragraph is known, StartPos <= Pos <= StartPos +
// Length + 1 and ParOffset = Pos - StartPos; offset Length stands on the CR of
// the paragraph break and Length + 1 on its LF.
#pragma once

#include <cstdint>

#include "Classes.h"
#include "LinesList.h"
#include "ParagraphRec.h"
#include "Types.h"

class TLoomMemo;
class TLoomNavigator;

using TNavigatorEvent = TEvent<void(TLoomNavigator* Sender)>;

class TLoomNavigator : public TObject {
  KL_CLASS_EXTERN(TLoomNavigator, TObject)
 public:
  // Registers with the memo's navigator list. A component that is not a
  // TLoomMemo raises Exception "Internal error: component is not a TLoomMemo";
  // nil makes a detached navigator, which is in no list.
  explicit TLoomNavigator(TComponent* AMemo);
  void BeforeDestruction() override;

  TLoomMemo* Memo() const { return memo_; }
  // Cuts the link to the memo (the memo does it before freeing a navigator
  // that is still listed).
  void DetachMemo() { memo_ = nullptr; }
  // Sets the memo of a detached navigator (one in no memo's list) for the
  // work that follows, forgetting what it knew of the previous one.
  void AttachMemo(TLoomMemo* Memo) {
    memo_ = Memo;
    Forget();
    pos_ = 0;
    atLineEnd_ = false;
  }

  void Assign(TLoomNavigator* Other);
  // Drops the cached paragraph, offset, line and attribute index.
  void Forget();
  // Every listed navigator that knows its paragraph, lies after Pos and whose
  // paragraph is at most LastPar loses its cached line and attribute index.
  static void InvalidateNavigators(TList* List, int Pos, int LastPar);
  // The paragraph a position is first looked for in: exact for paragraphs of
  // equal length, in 64 bits so that no product overflows.
  static int EstimateParagraph(int Pos, int Count, int TextLength);

  // Positions.
  int Pos() const { return pos_; }
  void SetPos(int P);
  int ParIndex();
  ParagraphRec* Paragraph();
  void GoToParagraph(int I);
  int ParOffset();
  void SetParOffset(int O);
  char CharAtPos();

  // Lines.
  int LineInParagraph();
  int LineNumber();
  void SetLineNumber(int Line);
  int DisplayLine();
  void SetDisplayLine(int Line);
  int LineOffset();
  // Puts the navigator N characters into its line, at most at the line's
  // end; at the end of a wrapped line it stays on that line (AtLineEnd).
  void SetLineOffset(int N);
  // Where a wrapped line ends the next one starts, at the same offset: set,
  // the navigator stands at the end of the earlier line (where End puts the
  // caret), else at the start of the later one. Every move clears it.
  bool AtLineEnd() const { return atLineEnd_; }
  void SetAtLineEnd(bool Value);
  AnsiString LineText();
  bool ParagraphShown();
  TLinesList* LinesOfParagraph();
  // Copies N characters from Pos on (CR and LF for paragraph breaks, never
  // beyond the end of the text) and a terminator; returns the count copied.
  int CopyText(char* Buffer, int N);

  // Attributes.
  int AttrIndex();
  const AttrRec* CurrentAttr();
  void CopyCurrentAttr(AttrRec& Dest) { Dest = *CurrentAttr(); }
  int CurrentContext();
  void SkipAttrsAtOffset();
  bool PrevAttrStart(int Limit);
  bool NextAttrStart(int Limit);
  void InsertAttr(const AttrRec& Attr);
  // Removes the record at AttrIndex; one that does not start at ParOffset
  // raises Exception "Internal LoomMemo error".
  void DeleteAttr();
  uint8_t StaticStyleAtPos();

  // Words, with the separators given.
  void NextWord(const TSysCharSet& Separators);
  void WordEnd(const TSysCharSet& Separators);
  void WordStart(const TSysCharSet& Separators);
  void PrevWord(const TSysCharSet& Separators);

  // Pixels, in client coordinates.
  int PixelX();
  int PixelY();
  TPoint PixelPos() { return TPoint{PixelX(), PixelY()}; }
  void SetFromPoint(const TPoint& P);
  void SetFromX(int X);
  int CharWidthAtPos();

  // Column helpers for column blocks; a tab advances to the next multiple of
  // TabSize (TabSize 0: one column); with SkipCodes formatting codes take no column.
  static int OffsetOfColumn(const ParagraphRec* Par, int Column, int TabSize, bool SkipCodes);
  static int ColumnOfOffset(const ParagraphRec* Par, int Offset, int TabSize, bool SkipCodes);
  static int ColumnsBeyondEnd(const ParagraphRec* Par, int Column, int TabSize, bool SkipCodes);

  uint8_t Flags = 0;
  TNavigatorEvent OnFree;
  uint8_t Flags2 = 0;

 private:
  // Calls Visit(offset, left x, width) for each character of the current line
  // before offset Limit until it returns true; returns the offset where it
  // stopped (Limit when it never did) and sets X to the left edge there.
  template <bool PerChar, class F>
  int WalkLine(int Limit, int& X, F Visit);
  int LineStartX(const LineRec& Line, int Length);
  void SetParagraph(int I);
  void PutOnLine(int I, int Line);

  TLoomMemo* memo_ = nullptr;
  int pos_ = 0;
  ParagraphRec* paragraph_ = nullptr;
  int parIndex_ = -1;
  int parOffset_ = -1;
  int attrIndex_ = -1;
  int lineInParagraph_ = -1;
  bool atLineEnd_ = false;
  TLinesList* lines_ = nullptr;  // owned, created on first use
};
