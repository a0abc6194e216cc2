// In-place editing of a tree's cells: the tree's requests, the view's start
// and end of an edit with the write-back, and the edit timer that a second
// click on an item arms.
#include <algorithm>
#include <utility>

#include "KlTreeConsts.h"
#include "KlTreeControl.h"

using kl::TKlHeaderSection;

// ---------------------------------------------------------------------------
// The tree

void TCustomKlTree::EditItem(TKlTreeItem* Item, int SectionIndex) {
  if (!doInplaceEdit_) return;
  // Whatever the previous editor raises while closing, the new edit starts.
  try {
    EndEdit(true);
  } catch (...) {
  }
  view_->DoEditItem(Item, SectionIndex);
}

void TCustomKlTree::EndEdit(bool Cancel) { view_->DoEndEdit(Cancel); }

void TCustomKlTree::DoTryEdit(TKlTreeItem* Item, int SectionIndex, TKlFieldType& CellType,
                              bool& CanEdit) {
  if (OnTryEdit && !IsDestroying()) OnTryEdit(this, Item, SectionIndex, CellType, CanEdit);
}

void TCustomKlTree::DoInplaceEditorNeeded(TKlTreeItem* Item, int SectionIndex,
                                          TKlFieldType SupposedFieldType,
                                          TKlTreeInplaceEditor*& Editor) {
  Editor = inplaceManager_->FindEditor(SupposedFieldType);
  if (OnInplaceEditorNeeded)
    OnInplaceEditorNeeded(this, Item, SectionIndex, SupposedFieldType, Editor);
}

// ---------------------------------------------------------------------------
// The view: starting and ending an edit

void TKlTreeView::DoEditItem(TKlTreeItem* Item, int SectionIndex) {
  if (!Item) throw EKlTreeError(LoadResString(&SKlTreeItemNotSpecified));
  TCustomKlTree* t = FTree;
  if (FRows->IndexOf(Item) < 0) t->EnsureVisible(Item);
  DoEndEdit(true);
  if (t->showColumns_ && SectionIndex == -1) SectionIndex = t->mainTreeColumn_;
  FEditedItem = Item;
  TKlHeaderSection* section = nullptr;
  if (SectionIndex != -1) {
    // An index the header does not have names no cell.
    if (SectionIndex >= 0 && SectionIndex < FHeader->Sections()->Count())
      section = FHeader->Sections()->Item(SectionIndex);
    if (!section || !section->Visible()) {
      FEditedItem = nullptr;
      return;
    }
  }
  TKlFieldType type = section ? section->FieldType() : t->mainTextType_;
  if (Item->UseStyles())
    if (TKlCellStyle* style = GetCellStyle(Item, SectionIndex)) type = style->CellType;
  bool canEdit = true;
  t->DoTryEdit(Item, SectionIndex, type, canEdit);
  TKlTreeInplaceEditor* editor = nullptr;
  if (canEdit) t->DoInplaceEditorNeeded(Item, SectionIndex, type, editor);
  if (!editor) {
    FEditedItem = nullptr;
    return;
  }

  WideString text;
  const int main = t->mainTreeColumn_;
  if (!section || SectionIndex == main) {
    text = Item->GetText();
  } else if (t->virtualityLevel_ != vlNone) {
    text = t->DoVirtualTextNeeded(Item, SectionIndex);
  } else {
    const int column = SectionIndex > main ? SectionIndex - 1 : SectionIndex;
    TKlWideStringList* texts = Item->ColumnText();
    if (texts && column < texts->GetCount()) text = texts->Get(column);
  }
  TRect rect = EditRectOf(Item, section);

  FEditor = editor;
  editor->SetTree(t);
  editor->ValueAsText = text;
  editor->Item = Item;
  editor->SectionIndex = SectionIndex;
  editor->FieldType = type;
  editor->EditRect = rect;
  editor->StartOperation();
}

TRect TKlTreeView::EditRectOf(TKlTreeItem* Item, TKlHeaderSection* Section) {
  TCustomKlTree* t = FTree;
  const int width = ClientWidth();
  const bool columns = Section && t->showColumns_;
  const bool mainCell = !Section || Section->Index() == t->mainTreeColumn_;
  const bool right = t->rightAlignedTree_;
  // The x the view must show; LeftPosition moves to it when it lies outside.
  int x = Item->TextLeft;
  if (columns && right)
    x = (mainCell ? Item->TextRight : Section->Right()) - width;
  else if (columns && !mainCell)
    x = Section->Left();
  if (x < t->leftPosition_ || x > t->leftPosition_ + width) SetHPosition(x);
  const int lp = t->leftPosition_;
  TRect r = GetItemRect(FRows->IndexOf(Item));
  if (!columns) {
    r.Left = right ? 0 : Item->TextLeft - lp;
    r.Right = right ? Item->TextRight - lp : width - 1;
  } else if (right) {
    r.Left = std::max(0, Section->Left() - lp);
    r.Right = width + x - lp;
  } else {
    r.Left = x - lp;
    r.Right = std::min(Section->Right() - lp, width - 1);
  }
  return r;
}

void TKlTreeView::DoEndEdit(bool Cancel) {
  if (FEditor) FEditor->CompleteOperation(!Cancel);
}

void TKlTreeView::EditCancelled() {
  FEditor = nullptr;
  FEditedItem = nullptr;
}

void TKlTreeView::EditAccepted() {
  TKlTreeInplaceEditor* editor = FEditor;
  TKlTreeItem* item = FEditedItem;
  // Forgotten before writing: the item's change events may start another edit.
  EditCancelled();
  if (!editor || !item || FTree->virtualityLevel_ != vlNone) return;
  const int section = editor->SectionIndex;
  const int main = FTree->mainTreeColumn_;
  if (section == -1 || section == main) {
    item->SetText(editor->ValueAsText);
    return;
  }
  TKlWideStringList* texts = item->ColumnText();
  if (!texts) return;
  const int column = section > main ? section - 1 : section;
  TKlTreeUpdateBracket b(FTree);
  texts->BeginUpdate();
  while (texts->GetCount() <= column) texts->Add(WideString());
  texts->Put(column, editor->ValueAsText);
  texts->EndUpdate();
}

// ---------------------------------------------------------------------------
// The edit timer and the click memory

namespace {

// The view whose edit waits, and the hook that watches the thread's input
// meanwhile: one at a time, as one person clicks.
struct TEditWait {
  TKlTreeView* view = nullptr;
  HHOOK hook = nullptr;
};
TEditWait& EditWait() {
  static TEditWait wait;
  return wait;
}

bool IsKeyDownOrPress(UINT Msg) {
  if (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN) return true;
  const bool client = Msg >= WM_LBUTTONDOWN && Msg <= WM_XBUTTONDBLCLK;
  const bool frame = Msg >= WM_NCLBUTTONDOWN && Msg <= WM_NCXBUTTONDBLCLK;
  const bool release = Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP || Msg == WM_MBUTTONUP ||
                       Msg == WM_XBUTTONUP || Msg == WM_NCLBUTTONUP || Msg == WM_NCRBUTTONUP ||
                       Msg == WM_NCMBUTTONUP || Msg == WM_NCXBUTTONUP || Msg == WM_MOUSEWHEEL;
  return (client || frame) && !release;
}

// A key or a press taken from the queue, for any window of the thread (also
// inside a modal loop), is the user's next step: an edit that opened under
// it would take its letters.
LRESULT CALLBACK EndEditWaitAtInput(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION && WParam == PM_REMOVE &&
      IsKeyDownOrPress(reinterpret_cast<const MSG*>(LParam)->message))
    if (TKlTreeView* view = EditWait().view) view->StopEditTimer();
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

}  // namespace

void TKlTreeView::StartEditTimer(unsigned Interval, TKlTreeItem* Item, int SectionIndex) {
  if (!FEditTimer) FEditTimer = Create<TTimer>(nullptr);
  StopEditTimer();
  FEditTimer->SetInterval(Interval);
  FEditTimer->OnTimer = TNotifyEvent(this, &TKlTreeView::OnEditTimer);
  FEditItem = Item;
  FEditSection = SectionIndex;
  FEditTimer->SetEnabled(true);
  TEditWait& wait = EditWait();
  if (wait.view && wait.view != this) wait.view->StopEditTimer();
  wait.view = this;
  if (!wait.hook)
    wait.hook = SetWindowsHookExA(WH_GETMESSAGE, EndEditWaitAtInput, nullptr, GetCurrentThreadId());
}

void TKlTreeView::StopEditTimer() {
  if (FEditTimer) FEditTimer->SetEnabled(false);
  TEditWait& wait = EditWait();
  if (wait.view != this) return;
  wait.view = nullptr;
  if (HHOOK hook = std::exchange(wait.hook, nullptr)) UnhookWindowsHookEx(hook);
}

void TKlTreeView::OnEditTimer(TObject*) {
  StopEditTimer();
  // Only on the item the clicks hit while it keeps the focus (the loss of
  // the keys ended the wait), with no modal box over its window (the box
  // disables it).
  if (FFrameSelecting || !FEditItem || FEditItem != FFocused || !HandleAllocated()) return;
  if (!IsWindowEnabled(GetAncestor(Handle(), GA_ROOT))) return;
  DoEditItem(FEditItem, FEditSection);
}

void TKlTreeView::ArmEditOnRelease(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex,
                                   TPoint Pos) {
  StopEditTimer();
  TCustomKlTree* t = FTree;
  const bool editablePart = Part == hpText || Part == hpColumn || Part == hpPicture ||
                            Part == hpPicture2 || Part == hpCheckBox;
  if (editablePart && Pos == FPressCoord && !FDragOrDblClick) {
    const bool quick = t->quickEditMode_;
    const bool design = ComponentState().Contains(csDesigning);
    if (Item && (Item == FClickItem || quick) && Item->AllowEdit() && t->doInplaceEdit_ &&
        (FSecondClick || quick) && !design) {
      if (t->showColumns_) {
        TKlHeaderSection* section = SectionIndex >= 0 && SectionIndex < FHeader->Sections()->Count()
                                        ? FHeader->Sections()->Item(SectionIndex)
                                        : nullptr;
        if ((SectionIndex == FClickSection || quick) && section && section->Editable())
          // The framework's timer stands still at 0: the shortest delay instead.
          StartEditTimer(static_cast<unsigned>(std::max(t->inplaceEditorDelay_, 1)), Item,
                         SectionIndex);
      } else {
        StartEditTimer(GetDoubleClickTime(), Item, -1);
      }
    }
    FSecondClick = true;
    FReleaseCoord = Pos;
    FClickItem = Item;
    FClickSection = SectionIndex;
  }
  if (!Item) FClickItem = nullptr;
  FDragOrDblClick = false;
}
