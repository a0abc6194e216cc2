/*
 * Presents a memo's text as string lists, by paragraph and by displayed line, without holding text
 * of its own. Reads go to the memo, and edits either call its paragraph setter or select a range
 * and replace it. Both views share the rule that an empty last paragraph is no item, so their
 * counts are one lower when the text ends in a break. The line view keeps a navigator of its own
 * to turn a line index into a text position; that needs the lines up to the index laid out first.
 */
#include "LoomMemoStrings.h"

#include "LoomMemo.h"
#include "LoomNavigator.h"
#include "SysUtils.h"

// ---------------------------------------------------------------------------
// Both views

void TLoomMemoStrings::Assign(TPersistent* Source) {
  TStream* s = nullptr;
  // Tested before TStrings, which a memo view also is; otherwise the plain text would be taken.
  // The source is read completely into a stream before the memo is changed, so two views of the
  // same memo can be assigned to each other.
  if (auto* memoSource = dynamic_cast<TLoomMemoStrings*>(Source)) {
    s = Create<TMemoryStream>();
    try {
      memoSource->Memo()->SaveToStream(s);
    } catch (...) {
      s->Free();
      throw;
    }
  } else if (auto* strings = dynamic_cast<TStrings*>(Source)) {
    s = Create<TMemoryStream>();
    try {
      strings->SaveToStream(s);
    } catch (...) {
      s->Free();
      throw;
    }
  } else {
    TStrings::Assign(Source);
    return;
  }
  try {
    // Writing left the position at the end, and loading would find nothing there.
    s->SetPosition(0);
    memo_->LoadFromStream(s);
  } catch (...) {
    s->Free();
    throw;
  }
  s->Free();
}

void TLoomMemoStrings::DefineProperties(TFiler* Filer) {
  Filer->DefineProperty("Strings", TReaderProc(this, &TLoomMemoStrings::ReadStrings),
                        TWriterProc(this, &TLoomMemoStrings::WriteStrings),
                        memo_->TextLength() > 0);
}

void TLoomMemoStrings::ReadStrings(TReader* Reader) {
  Reader->ReadListBegin();
  // Paired with EndUpdate on the normal and on the failing way, since a missed one would leave the
  // memo locked.
  memo_->BeginUpdate();
  try {
    memo_->Clear();
    bool first = true;
    while (!Reader->EndOfList()) {
      AnsiString value;
      if (Reader->NextValue() == vaWString) {
        value = WideStringToString(Reader->ReadWideString());
      } else {
        // A piece ending in character 5 goes on in the next one.
        for (;;) {
          AnsiString piece = Reader->ReadString();
          // The pieces "ab" with character 5 and "cd" give "abcd". The marker is dropped, and the
          // end of the list stops the joining even if a marker promised more.
          const bool more = !piece.empty() && piece.back() == '\x05';
          if (more) piece.pop_back();
          value += piece;
          if (!more || Reader->EndOfList()) break;
        }
      }
      // The first value is paragraph 0 even when it is empty, so that what
      // was written comes back paragraph for paragraph.
      memo_->SetParagraph(first ? 0 : memo_->ParagraphCount(), value.c_str());
      first = false;
    }
  } catch (...) {
    memo_->EndUpdate();
    throw;
  }
  memo_->EndUpdate();
  Reader->ReadListEnd();
}

void TLoomMemoStrings::WriteStrings(TWriter* Writer) {
  Writer->WriteListBegin();
  // Runs over ParagraphCount, not GetCount: the empty last paragraph is written too, so a final
  // break survives reading back.
  for (int i = 0; i < memo_->ParagraphCount(); ++i) Writer->WriteString(memo_->GetParagraphText(i));
  Writer->WriteListEnd();
}

void TLoomMemoStrings::SetUpdateState(bool Updating) {
  if (Updating)
    memo_->BeginUpdate();
  else
    memo_->EndUpdate();
}

void TLoomMemoStrings::Clear() { memo_->Clear(); }

void TLoomMemoStrings::LoadFromStream(TStream* Stream) { memo_->LoadFromStream(Stream); }

void TLoomMemoStrings::SaveToStream(TStream* Stream) {
  const AnsiString text = GetTextStr();
  if (!text.empty()) Stream->WriteBuffer(text.data(), static_cast<int>(text.size()));
}

AnsiString TLoomMemoStrings::GetTextStr() { return memo_->GetTextRange(0, memo_->TextLength()); }

void TLoomMemoStrings::SetTextStr(const AnsiString& Value) { memo_->SetTextBuf(Value.c_str()); }

// Also true for a text that is one empty paragraph, which makes the count of an empty memo 0.
bool TLoomMemoStrings::EndsInBreak() {
  const int last = memo_->ParagraphCount() - 1;
  return memo_->Paragraphs()->Par(last)->GetLength() == 0;
}

// After "a" without a break, adding "b" makes paragraph 1. After "a" with a break, the empty
// paragraph 1 becomes "b" and a break, so the text ends in a break as before.
void TLoomMemoStrings::AddParagraph(const AnsiString& S) {
  const int last = memo_->ParagraphCount() - 1;
  if (!EndsInBreak())
    memo_->SetParagraph(last + 1, S.c_str());
  else
    memo_->SetParagraph(last, (S + "\r\n").c_str());
}

// ---------------------------------------------------------------------------
// Paragraphs

AnsiString TLoomParaStrings::Get(int Index) {
  // The limit is ParagraphCount, so the empty last paragraph can be read although GetCount leaves
  // it out.
  if (Index < 0 || Index >= memo_->ParagraphCount()) Error(SListIndexError, Index);
  return memo_->GetParagraphText(Index);
}

int TLoomParaStrings::GetCount() { return memo_->ParagraphCount() - (EndsInBreak() ? 1 : 0); }

void TLoomParaStrings::Put(int Index, const AnsiString& S) {
  if (Index < 0) Error(SListIndexError, Index);
  memo_->SetParagraph(Index, S.c_str());
}

int TLoomParaStrings::Add(const AnsiString& S) {
  AddParagraph(S);
  return GetCount() - 1;
}

void TLoomParaStrings::Delete(int Index) {
  const int count = memo_->ParagraphCount();
  if (Index < 0 || Index >= count) Error(SListIndexError, Index);
  // The last paragraph has no break after it: deleting it empties it.
  const int length = memo_->Paragraphs()->Par(Index)->GetLength() + (Index < count - 1 ? 2 : 0);
  // Setting the start comes before the length. A paragraph "abc" with another after it selects 5
  // characters, the break counting as two, and replacing them with nothing removes it.
  memo_->SetSelStart(memo_->ParagraphStart(Index));
  memo_->SetSelLength(length);
  memo_->SetSelTextBuf(nullptr);
}

void TLoomParaStrings::Insert(int Index, const AnsiString& S) {
  if (Index < 0) Error(SListIndexError, Index);
  if (Index < memo_->ParagraphCount()) {
    memo_->SetSelStart(memo_->ParagraphStart(Index));
    memo_->SetSelTextBuf((S + "\r\n").c_str());
  } else {
    // At the end the break goes before the new text; in front of an existing paragraph it goes
    // after it.
    memo_->SetSelStart(memo_->TextLength());
    memo_->SetSelTextBuf(("\r\n" + S).c_str());
  }
}

// ---------------------------------------------------------------------------
// Lines

void TLoomLinesStrings::BeforeDestruction() {
  FreeAndNil(nav_);
  TLoomMemoStrings::BeforeDestruction();
}

bool TLoomLinesStrings::GoToLine(int Index) {
  if (Index < 0) return false;
  // The order matters: LineCount may change while paragraphs are being laid out, so it is compared
  // afterwards.
  memo_->GetLineText(Index);  // lays the paragraphs out up to it
  if (Index >= memo_->LineCount()) return false;
  if (!nav_) nav_ = Create<TLoomNavigator>(nullptr);
  nav_->AttachMemo(memo_);
  nav_->SetDisplayLine(Index);
  // SetDisplayLine clamps to existing lines, so the comparison tells whether the line was really
  // reached.
  return nav_->DisplayLine() == Index;
}

AnsiString TLoomLinesStrings::Get(int Index) { return memo_->GetLineText(Index); }

int TLoomLinesStrings::GetCount() { return memo_->LineCount() - (EndsInBreak() ? 1 : 0); }

void TLoomLinesStrings::Put(int Index, const AnsiString& S) {
  if (!GoToLine(Index)) return;
  nav_->SetLineOffset(0);
  const int start = nav_->Pos();
  // The length leaves out the paragraph break, so the replaced line keeps its own.
  const int length = static_cast<int>(nav_->LineText().size());
  memo_->SetSelStart(start);
  memo_->SetSelLength(length);
  memo_->SetSelTextBuf(S.c_str());
}

int TLoomLinesStrings::Add(const AnsiString& S) {
  AddParagraph(S);
  memo_->SetSelStart(memo_->TextLength());
  return GetCount() - 1;
}

void TLoomLinesStrings::Delete(int Index) {
  if (Index >= GetCount() || !GoToLine(Index)) return;
  nav_->SetLineOffset(0);
  const int start = nav_->Pos();
  int length = static_cast<int>(nav_->LineText().size());
  // A break follows just the last line of a wrapped paragraph. Deleting a line before it removes
  // its characters alone, and the rest of the paragraph closes up.
  const bool lastOfParagraph = nav_->LineInParagraph() == nav_->Paragraph()->LineCountOf() - 1;
  if (lastOfParagraph && nav_->ParIndex() < memo_->ParagraphCount() - 1) length += 2;
  memo_->SetSelStart(start);
  memo_->SetSelLength(length);
  memo_->SetSelTextBuf(nullptr);
}

void TLoomLinesStrings::Insert(int Index, const AnsiString& S) {
  if (Index < 0 || Index > memo_->LineCount()) return;
  if (Index < memo_->LineCount() && GoToLine(Index)) {
    nav_->SetLineOffset(0);
    memo_->SetSelStart(nav_->Pos());
    memo_->SetSelTextBuf((S + "\r\n").c_str());
  } else {
    memo_->SetSelStart(memo_->TextLength());
    memo_->SetSelTextBuf(("\r\n" + S).c_str());
  }
}

KL_CLASS_IMPL(TLoomMemoStrings)
KL_CLASS_IMPL(TLoomParaStrings)
KL_CLASS_IMPL(TLoomLinesStrings)
