// Hosting the in-place editor: one editor object, owned by the control and
// re-targeted from cell to cell, prepared with the focused cell's value,
// placed over the cell, hidden with its value posted, and the container's
// answers about it.
#include "ktTreeList.h"
#include "ktTreeListEditors.h"

namespace kt {

// The editing state alone is not enough: while a recalculation is nested or the window handle is
// absent this answers false, and UpdateInplaceEditor then leaves the editor untouched.
bool TCustomktTreeList::IsEditorActive() {
  return state_ == tsEditing && !ComponentState().Contains(csDesigning) && recalcNesting_ == 0 &&
         HandleAllocated();
}

// --- the container's answers ---------------------------------------------------------------

TktEditStyle* TCustomktTreeList::CreateEditStyle(TktInplaceEdit* Edit) {
  auto* style = Create<TktTreeListEditStyle>(Edit);
  style->SetTreeList(this);
  return style;
}

// Without a focused column the index is negative and the container's own colour is used.
TColor TCustomktTreeList::GetEditColor() {
  const int column = GetFocusedAbsoluteColumn();
  return column >= 0 ? GetColumnColor(column) : TCustomktContainer::GetEditColor();
}

TFont* TCustomktTreeList::GetEditFont() {
  const int column = GetFocusedAbsoluteColumn();
  return column >= 0 && HasColumnFont(column) ? GetColumnFont(column)
                                              : TCustomktContainer::GetEditFont();
}

// editorOpenedColumn_ is set when the editor is prepared. Opened at position 2 with the focus now
// at 3, input stays blocked until UpdateInplaceEditor prepares the editor for 3.
bool TCustomktTreeList::IsEditInputBlocked() {
  // The focus moved to another column while the editor stayed open.
  return GetFocusedColumnPosition() != editorOpenedColumn_;
}

void TCustomktTreeList::MoveEditColumn(bool Previous) {
  // Hiding comes first because it validates and posts for the old cell; a rejected value raises
  // here, so the focus stays where it is.
  HideEditor();
  const int position = GetFocusedColumnPosition() + (Previous ? -1 : 1);
  SetFocusedColumnPosition(position);
}

// --- the editor's text and look ----------------------------------------------------------

void TCustomktTreeList::InitInplaceEditor(TktInplaceEdit* Editor) {
  // The same editor object is reused, so the mark left by HideInplaceEditor has to be cleared.
  Editor->SetBeingHidden(false);
  const TktTreeListBracket alive(this);
  const TColor color = GetEditColor();
  if (!alive) return;
  // The screen may not show every colour; the editor takes the nearest one.
  const COLORREF wanted = static_cast<COLORREF>(ColorToRGB(color));
  HDC screen = GetDC(nullptr);
  const COLORREF shown = screen ? GetNearestColor(screen, wanted) : wanted;
  if (screen) ReleaseDC(nullptr, screen);
  // GetNearestColor returns CLR_INVALID on failure; the wanted colour is then used as it is, as it
  // is when there is no screen DC.
  Editor->SetColor(static_cast<TColor>(shown == CLR_INVALID ? wanted : shown));
  Editor->Font()->Assign(GetEditFont());
  Editor->SetTextMargins(TRect(1, 0, 0, 0));
}

AnsiString TCustomktTreeList::GetEditingText() {
  TktInplaceEdit* editor = inplaceEditor_;
  if (state_ != tsEditing || !editor) return AnsiString();
  AnsiString text;
  editor->GetDisplayText(text);
  return text;
}

void TCustomktTreeList::SetEditingText(const AnsiString& Value) {
  TktInplaceEdit* editor = inplaceEditor_;
  if (state_ == tsEditing && editor) editor->AssignText(Value);
}

// --- re-targeting, hiding and posting -------------------------------------------------------

void TCustomktTreeList::UpdateInplaceEditor(bool Notify) {
  if (!IsEditorActive()) return;
  const int position = GetFocusedColumnPosition();
  const TktTreeListBracket alive(this);
  auto prepare = [&](TktInplaceEdit* Editor) {
    // The cell is recorded before its value is loaded, since PostEditValue later writes to exactly
    // this pair. The column is kept as a position, not as an absolute index.
    editingNode_ = focusedNode_;
    editingColumn_ = position;
    editorOpenedColumn_ = position;
    Editor->SetParent(this);
    if (!focusedNode_) return;
    auto load = [&] {
      InitInplaceEditor(Editor);
      if (!alive) return;
      const Variant value = GetEditorValue(focusedNode_, Editor);
      if (!alive) return;
      Editor->SetEditValue(value);
      if (!alive) return;
      // Must follow SetEditValue: PostEditValue writes back only a modified editor, and loading a
      // value is not an edit.
      Editor->SetModified(false);
      if (IsContainerReadOnly()) Editor->SetReadOnly(true);
      Editor->FocusChanged(true);
    };
    BeginEditInit();
    try {
      load();
    } catch (...) {
      // A handler that frees the control leaves no bracket to close.
      if (alive.TreeAlive()) EndEditInit();
      throw;
    }
    if (alive.TreeAlive()) EndEditInit();
  };
  TktInplaceEdit* editor = GetInplaceEditor(position);
  inplaceEditor_ = editor;
  if (editor) {
    // For the same cell nothing is posted or reloaded, so typed text survives and the editor is
    // only placed again. Going from position 1 to 2, editingColumn_ is still 1 here, so the old
    // value reaches column 1.
    if (editingColumn_ != position || editingNode_ != focusedNode_) {
      // The old cell gets its value before the editor moves on.
      HideInplaceEditor(false);
      if (!alive) return;
      state_ = tsEditing;
      prepare(editor);
    }
  } else {
    editor = CreateInplaceEditor(position);
    inplaceEditor_ = editor;
    if (editor) prepare(editor);
  }
  if (!alive || !editor) return;
  TRect r;
  GetEditorRect(focusedNode_, position, r);
  // Asked again because preparing the editor may have ended the editing; in that case the cell is
  // forgotten instead of shown.
  if (IsEditorActive()) {
    if (!Notify) editor->LockEditShown();
    const TLiveToken editorAlive(editor);
    try {
      // The editor overlaps the cell by 2 on each side: a cell of 10, 20, 110, 40 gives 8, 18,
      // 112, 42.
      editor->ShowEditAt(TRect(r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2));
    } catch (...) {
      if (!Notify && editorAlive) editor->UnlockEditShown();
      throw;
    }
    if (!Notify && editorAlive) editor->UnlockEditShown();
  } else {
    editingColumn_ = -1;
    editingNode_ = nullptr;
  }
}

void TCustomktTreeList::HideInplaceEditor(bool Focus) {
  TktInplaceEdit* editor = inplaceEditor_;
  if (!editor) return;
  const TktTreeListBracket alive(this);
  TLiveToken editorAlive(editor);
  // Read before posting and hiding, which can both take the focus away from the editor.
  const bool hadFocus = editor->IsFocused();
  editor->SetBeingHidden(true);
  // The cell is forgotten and the editor hidden also when posting fails.
  auto finish = [&] {
    if (!alive.TreeAlive()) return;
    editingColumn_ = -1;
    editingNode_ = nullptr;
    if (editorAlive && editor->Shown()) editor->HideEdit();
    if (!alive.TreeAlive()) return;
    if ((Focus || hadFocus) && !exitMark_ && HandleAllocated() && IsWindowVisible(WindowHandle()))
      ::SetFocus(WindowHandle());
  };
  try {
    if (!editor->ComponentState().Contains(csDestroying)) PostEditValue();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TCustomktTreeList::PostEditValue() {
  TktInplaceEdit* editor = inplaceEditor_;
  // No recorded cell means nothing to post; ResetEditorCell relies on this to drop the typed text.
  if (!editor || editingColumn_ == -1 || !editingNode_) return;
  TktTreeListNode* node = editingNode_;
  const TktTreeListBracket alive(this, TktTreeListBracket::bkNone, node);
  if (editor->GetModified()) {
    Variant value;
    editor->GetEditValue(value, false);
    // Reading the value may free the node, and the write below needs it.
    if (!alive.ItemAlive()) return;
    PostEditorValue(node, editingColumn_, value, editor);
  }
  // Reached for an unmodified editor too, so the end of editing is reported even when no value was
  // written.
  if (alive.ItemAlive()) DoEdited(node);
}

void TCustomktTreeList::ResetEditorCell() {
  if (exitMark_) return;
  // Forgetting the cell makes UpdateInplaceEditor see a different one. If an editor exists it is
  // hidden without posting, then prepared again with the node's current value.
  editingColumn_ = -1;
  editingNode_ = nullptr;
  UpdateInplaceEditor(false);
}

}  // namespace kt
