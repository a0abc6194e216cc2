// The paragraph store of the rich memo: the blocked array of ParagraphRec with
// the whole-text counters, loading from and saving to a stream, clearing, and
// the shifts and dirty-range bookkeeping after an edit.
#pragma once

#include <vector>

#include "DynArray2.h"
#include "ParagraphRec.h"

enum TLoomLineBreak : uint8_t { pbCRLF, pbLFCR, pbCR, pbLF };

class TParagraphsList;

// Called with the caller's data and the list. A routine whose address is
// below 65536 counts as absent.
using TParagraphsProgress = void (*)(void* Data, TParagraphsList* List);

class TParagraphsList : public TDynArray2 {
  KL_CLASS_EXTERN(TParagraphsList, TDynArray2)
 public:
  // Size of each loading buffer; one byte of it is kept for the terminator.
  static constexpr int kLoadBufferSize = 65501;

  TParagraphsList();
  ~TParagraphsList() override;

  ParagraphRec* Par(int Index) const { return static_cast<ParagraphRec*>(Items(Index)); }

  // Reads the text of Stream from its position into paragraphs (the list is
  // expected empty). A NUL character ends the text unless NullReplacement
  // replaces it; the stream is then left at that NUL. Returns the kind of the
  // last line break read (pbCRLF when there is none).
  TLoomLineBreak LoadParagraphs(TStream* Stream, char NullReplacement, unsigned ProgressInterval,
                                TParagraphsProgress Progress, void* ProgressData,
                                bool DiscardTrailingBlanks);
  void SaveParagraphs(TStream* Stream, bool TidyCodes, unsigned ProgressInterval,
                      TParagraphsProgress Progress, void* ProgressData, TLoomLineBreak LineBreak,
                      bool DiscardTrailingBlanks);
  void ClearParagraphs();
  void MarkAllUnformatted();
  // Paragraphs wait in the format queue (FormatFrom .. FormatTo, never past
  // the last paragraph).
  bool FormatQueued() const { return FormatFrom <= FormatTo && FormatFrom < Count(); }
  // The queue is empty.
  void EmptyFormatQueue() {
    FormatFrom = Count();
    FormatTo = -1;
  }
  // Widens the pending repaint range to paragraphs First .. Last, from line
  // LineInFirst of the first.
  void NoteEdit(int First, int LineInFirst, int Last);

  // Add the deltas to every paragraph from Index to the last.
  void ShiftStartPos(int Index, int Delta);
  void ShiftFirstLine(int Index, int Delta);
  void ShiftStartPosAndLine(int Index, int PosDelta, int LineDelta);

  const std::vector<char*>& TextBuffers() const { return textBuffers_; }

  uint8_t StaticFormat = 0;
  uint8_t FormatChanged = 0;
  int TextLength = 0;
  int LineCount = 0;
  int DisplayLineCount = 0;
  int DirtyFromLine = 0;
  int DirtyFromPar = 0;
  int DirtyToPar = -1;  // -1: no range pending
  int DirtyLineShift = 0;
  int ParsedTo = -1;
  int FormatFrom = 0;
  int FormatTo = -1;  // -1: nothing waits
  uint8_t LinesShifted = 0;
  // With LinesShifted: the last line of the edited paragraph that the edit
  // reached into. Its patched record starts where the edit ended but lost
  // what stood before, so layout may not keep it.
  int LastPatchedLine = 0;
  // More than one edit was noted since the dirty range was last reset: the
  // line records of a paragraph may be stale in more than one place.
  uint8_t DirtySeveral = 0;

 private:
  void FreeTextBuffers();
  // Appends a paragraph of Len characters at Text with the given start style.
  void AddLoaded(char* Text, int Len, uint8_t Style, bool Last, bool Discard);

  std::vector<char*> textBuffers_;
};
