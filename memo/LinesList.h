// Uniform access to the line records of one paragraph, with or without its
// extension record. The owner (usually a navigator) rebinds it to another
// paragraph with Bind.
#pragma once

#include "ParagraphRec.h"
#include "System.h"

class TLinesList : public TObject {
  KL_CLASS_EXTERN(TLinesList, TObject)
 public:
  TLinesList() = default;

  void Bind(ParagraphRec* Paragraph) { paragraph_ = Paragraph; }
  ParagraphRec* Paragraph() const { return paragraph_; }

  // Line record I; outside 0 .. LineTotal-1 raises ERangeError "List index out
  // of bounds". Line 0 of a paragraph without extension is a scratch record
  // filled from its short form: write it back with StoreLine.
  LineRec* LineAt(int I);
  int LineTotal() const { return paragraph_ ? paragraph_->LineCountOf() : 0; }
  void CopyLine(int I, LineRec& Dest);
  void StoreLine(int I, const LineRec& Source);
  // Below 1 counts as 1; more than one line needs the extension.
  void SetLineTotal(int N);

 private:
  ParagraphRec* paragraph_ = nullptr;
  LineRec scratch_{};
};
