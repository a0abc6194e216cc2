#include "LinesList.h"

#include "SysUtils.h"

LineRec* TLinesList::LineAt(int I) {
  if (!paragraph_ || I < 0 || I >= paragraph_->LineCountOf())
    throw ERangeError("List index out of bounds");
  if (I > 0) return &paragraph_->Extra->Lines[static_cast<size_t>(I - 1)];
  if (paragraph_->HasExtra()) return &paragraph_->Extra->Line0;
  scratch_ = paragraph_->GetLine0();
  return &scratch_;
}

void TLinesList::CopyLine(int I, LineRec& Dest) { Dest = *LineAt(I); }

void TLinesList::StoreLine(int I, const LineRec& Source) {
  if (I == 0) {
    LineAt(0);  // the range check
    paragraph_->SetLine0(Source);
  } else {
    *LineAt(I) = Source;
  }
}

void TLinesList::SetLineTotal(int N) {
  if (!paragraph_) return;
  if (N < 1) N = 1;
  if (N > 1) paragraph_->MakeExtra();
  // A one-line paragraph that already has an extension keeps it, with Lines emptied.
  if (paragraph_->HasExtra())
    paragraph_->Extra->Lines.resize(static_cast<size_t>(N - 1), LineRec{});
}

KL_CLASS_IMPL(TLinesList)
