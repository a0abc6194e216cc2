// The two regular-expression modes of the mask editor. The plain mode keeps
// the text split at the caret: the part before it has been fed to the
// matcher, the part after it not; the inner edit performs the insertions,
// deletions and caret moves whenever an operation answers true. The
// extended mode also inserts and removes the literal characters the
// expression forces, and moves the caret over them in one step.
#pragma once

#include "kxMaskEdit.h"
#include "kxRegExpr.h"

class TkxMaskEditRegExprMode : public TkxMaskEditCustomMode {
  KL_CLASS_EXTERN(TkxMaskEditRegExprMode, TkxMaskEditCustomMode)
 public:
  TkxMaskEditRegExprMode(TkxCustomMaskEdit* AEdit, TkxCustomMaskEditProperties* AProperties);
  ~TkxMaskEditRegExprMode() override;

  TkxEditMaskKind GetMaskKind() override { return emkRegExpr; }
  void AfterPaste() override {}
  void CompileMask(const AnsiString& AMask) override;
  AnsiString GetEmptyText() override { return AnsiString(); }
  AnsiString FormatText(const AnsiString& AText) override;
  void BeforeSelectAll() override;
  bool IsCursorAtBegin() override;
  bool IsCursorAtEnd() override;
  bool IsTextValid(const AnsiString& AText) override;
  void UpdateSelection() override { resyncNeeded_ = true; }
  void BeforePaste() override {}
  bool PressBackspace() override;
  bool PressDelete() override;
  bool PressEnd() override;
  bool PressHome() override;
  bool PressLeft() override;
  bool PressRight() override;
  bool PressChar(char& Ch) override;
  void TextChanged(const AnsiString& AText) override;
  void Resynchronize() override;
  void InitEditValue() override {}
  AnsiString TextToEditValue(const AnsiString& AText) override { return AText; }

  // The table of virtual operations this class adds, in order.
  virtual void CutSelection();
  virtual void PutSelectionBack();

  // The split of the text at the caret, and the matcher's state after the
  // first part.
  const AnsiString& TextBeforeCaret() const { return textBeforeCaret_; }
  const AnsiString& TextAfterCaret() const { return textAfterCaret_; }
  TkxRegExpr* Matcher() const { return matcher_.get(); }
  bool ResyncNeeded() const { return resyncNeeded_; }
  // Brings the split in line with the editor's text and caret when it is
  // out of date (the start of every key operation).
  virtual void Resync();

 protected:
  // Compiles ASource into AMatcher, turning its errors into a mask error.
  void CompileInto(TkxRegExpr* AMatcher, const AnsiString& ASource);
  bool IsCompiled() const { return matcher_->IsCompiled(); }
  // Steps of the split and the matcher.
  // The split holds AText (and is cut at APosition).
  bool SplitIsText(const AnsiString& AText) const;
  bool SplitIsAt(const AnsiString& AText, int APosition) const;
  void MoveLeftOne();
  void MoveRightOne();
  bool TailFits();
  // Feeds the text after the caret to the matcher until a character is
  // refused; answers how many were taken (the caller steps back over them).
  int FeedTail();
  // False when writing the text freed the editor (and this mode): every
  // write below answers so, and its caller stops at once.
  bool CutTail();
  void RegExprBeforeSelectAll();

  // The editor as the modes see it: keys and characters sent to its
  // window, and the Shift state of the last key.
  bool Send(WORD AKey);
  // Puts AText in place of the selection in one write (see the editor's
  // SendText); false when the write freed the editor.
  bool SendText(const AnsiString& AText);
  // Deletes the selection, or ACount characters from the caret, forward or
  // backward, in one such write.
  bool DeleteSelection();
  bool DeleteAtCaret(int ACount, bool AForward);
  bool ShiftHeld();
  // The matcher follows the properties' CaseInsensitive.
  void SyncCase();

  bool selectionAtStart_ = false;
  AnsiString textBeforeCaret_;
  TOwnedPtr<TkxRegExpr> matcher_;
  AnsiString selectedText_;
  AnsiString textAfterCaret_;
  bool resyncNeeded_ = false;
};

class TkxMaskEditRegExprExMode : public TkxMaskEditRegExprMode {
  KL_CLASS_EXTERN(TkxMaskEditRegExprExMode, TkxMaskEditRegExprMode)
 public:
  TkxMaskEditRegExprExMode(TkxCustomMaskEdit* AEdit, TkxCustomMaskEditProperties* AProperties);

  TkxEditMaskKind GetMaskKind() override { return emkRegExprEx; }
  void CompileMask(const AnsiString& AMask) override;
  AnsiString GetEmptyText() override;
  AnsiString FormatText(const AnsiString& AText) override;
  bool IsTextValid(const AnsiString& AText) override;
  void InitEditValue() override;
  void TextChanged(const AnsiString& AText) override;
  void AfterPaste() override {}
  void BeforePaste() override { Resync(); }
  void BeforeSelectAll() override;
  bool PressHome() override;
  bool PressEnd() override;
  bool PressLeft() override;
  bool PressRight() override;
  bool PressChar(char& Ch) override;
  bool PressBackspace() override;
  bool PressDelete() override;
  void CutSelection() override;
  void PutSelectionBack() override;
  // The extended resync: the split moves in whole units (a typed character
  // and the forced characters it brought), so the caret snaps to them.
  void Resync() override;

  // The forced characters reported since the last clear, and how many were
  // rolled back.
  const AnsiString& AutoInsertedText() const { return autoInsertedText_; }
  int AutoRemovedCount() const { return autoRemovedCount_; }

 private:
  void Clear() {
    autoInsertedText_.clear();
    autoRemovedCount_ = 0;
  }
  void AutoInserted(char Ch) { autoInsertedText_ += Ch; }
  void AutoRemoved() { ++autoRemovedCount_; }
  void CollectInto(char Ch) { collected_ += Ch; }
  // Runs AStep with the matcher's completion off; switching it back on may
  // consume forced characters into the matcher and report them. False when
  // the step freed the editor and this mode.
  template <class F>
  bool Quietly(F AStep) {
    TLiveToken alive(this);
    matcher_->SetAutoComplete(false);
    AStep();
    if (!alive) return false;
    matcher_->SetAutoComplete(true);
    return true;
  }
  // The forced leading characters of the mask (empty when none).
  AnsiString LeadingForced();
  void UnitRight();
  void UnitLeft();
  // The tail after the caret has been fed to the matcher: the forced
  // characters after it are added, and the matcher goes back to the caret.
  bool ReinsertTail();
  bool AfterEditRepair();
  // Step 1 of PressChar and PressBackspace: a selection from 0 keeps the
  // forced leading characters. True when the operation must start again.
  bool KeepLeadingForced();

  AnsiString collected_;
  int autoRemovedCount_ = 0;
  AnsiString autoInsertedText_;
};
