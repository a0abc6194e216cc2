// The group tree's commands: new, rename, delete and move to the top level,
// expanding and collapsing, its keys, the accounts of the focused group, the
// folder pictures, the hint for cut-off names and dropping accounts or groups
// onto a group.
#include <exception>

#include "DBTables.h"
#include "DataModule.h"
#include "DatabasePath.h"
#include "Global.h"
#include "GroupTree.h"
#include "Main.h"
#include "MainEdit.h"
#include "Skins.h"
#include "StoreHelpers.h"

// Joined with other sources into one unit: only the tree list's names it uses.
using kt::TCustomktTreeList;
using kt::TktDBTreeList;
using kt::TktDBTreeListControlNode;
using kt::TktTreeListHitInfo;
using kt::TktTreeListNode;
using kt::tsBandDown;
using kt::tsBandIndicatorDown;
using kt::tsBottomButtonDown;
using kt::tsColumnDown;
using kt::tsEditing;
using kt::tsHeaderButtonDown;
using kt::tsHeaderIndicatorDown;
using kt::tsNodeDown;
using kt::tsNodeDragging;
using kt::tsNone;
using kt::TTLExpandingEvent;
using kt::TTLGetImageEvent;

namespace {

// Runs Sql on a query of its own over the open database (live result asked
// for, as the statements change rows); Prepare may set its parameters.
// Answers the rows it changed. The query goes in every case; a failure
// reaches the message loop.
int RunStatement(const AnsiString& Sql, const std::function<void(TQuery*)>& Prepare = {}) {
  TOwned<TQuery> q = CreateOwned<TQuery>(Application);
  q->SetDatabaseName(DatabaseAlias());
  q->SetRequestLive(true);
  q->SQL()->SetText(Sql);
  if (Prepare) Prepare(q.get());
  q->ExecSQL();
  return q->RowsAffected();
}

bool GroupsEmpty() { return !DM->qryGroups->Active() || DM->qryGroups->IsEmpty(); }

// Editing, dragging or sizing: no command may change the tree meanwhile.
bool TreeBusy(TktDBTreeList* Tree) {
  switch (Tree->State()) {
    case tsNone:
    case tsNodeDown:
    case tsColumnDown:
    case tsBandDown:
    case tsHeaderButtonDown:
    case tsBottomButtonDown:
    case tsHeaderIndicatorDown:
    case tsBandIndicatorDown:
      return false;
    default:
      return true;
  }
}

// Gives up a name being typed in the tree: the editor closes with the name
// as it was, so that nothing of the typing reaches the record.
void CloseNameEditorUnchanged(TktDBTreeList* Tree) {
  if (Tree->State() != tsEditing) return;
  if (kt::TktInplaceEdit* editor = Tree->InplaceEditor()) editor->RestoreValue();
  Tree->HideEditor();
}

// The control a drag comes from: the drag object's control, or the source
// itself when the framework passed the control.
TControl* DragSourceControl(TObject* Source) {
  if (auto* drag = dynamic_cast<TBaseDragControlObject*>(Source)) return drag->Control();
  return dynamic_cast<TControl*>(Source);
}

// The next displayed node after Node and its displayed descendants: the next
// sibling of Node or of its nearest ancestor that has one (its ancestors are
// expanded, since Node is shown). No walk through an expanded deep branch.
TktTreeListNode* NextDisplayedOutside(TktTreeListNode* Node) {
  for (TktTreeListNode* n = Node; n; n = n->Parent())
    if (TktTreeListNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

// The selected groups with every group below them, their accounts and the
// accounts' history: a few statements in one transaction, however deep the
// branches go. The caller reads the groups again.
void DeleteSelectedGroups(TktDBTreeList* Tree) {
  std::vector<int> roots;
  for (int i = 0; i < Tree->GetSelectedCount(); ++i)
    if (auto* node = dynamic_cast<TktDBTreeListControlNode*>(Tree->GetSelectedItem(i)))
      if (!VarIsNull(node->KeyValue) && !VarIsEmpty(node->KeyValue))
        roots.push_back(node->KeyValue.AsInteger());
  Tree->ClearSelection();
  TQuery* groups = DM->qryGroups;
  if (groups->State() == dsEdit || groups->State() == dsInsert) groups->Cancel();
  const TCursor cursor = Screen->Cursor();
  ShowWaitCursor();
  try {
    DM->DeleteGroupBranches(roots, RunStatementFunction());
  } catch (...) {
    Screen->SetCursor(cursor);
    throw;
  }
  Screen->SetCursor(cursor);
}

}  // namespace

AnsiString OrphanGroupsSql() {
  return "UPDATE Groups SET Groups.Parent = 0 WHERE (((Groups.Parent) Not In (select groupid from "
         "groups) And (Groups.Parent)<>0))";
}

AnsiString MoveGroupToTopLevelSql(int GroupID) {
  return "update groups set Parent = 0 where GroupID = " + IntToStr(GroupID);
}

AnsiString PasswordIDList(const std::vector<int>& PasswordIDs) {
  AnsiString list;
  for (int id : PasswordIDs) list += (list.empty() ? "" : ",") + IntToStr(id);
  return list;
}

AnsiString CopyPasswordsSql(const AnsiString& PasswordIDs) {
  return "Insert into Passwords (Description,ID,Password,AssignDate,ExpireDate,Email,URL,URL2,ID2,"
         "Notes,GroupID) Select Description,ID,Password,AssignDate,ExpireDate,Email,URL,URL2,ID2,"
         "Notes,:paramGroupID from Passwords WHERE (((passwordID) In (" +
         PasswordIDs + ")))";
}

AnsiString MovePasswordsSql(int GroupID, const AnsiString& PasswordIDs) {
  // Two blanks after the equals sign, as the statement always had.
  return "update passwords set GroupID =  " + IntToStr(GroupID) + " WHERE (((passwordID) In (" +
         PasswordIDs + ")))";
}

void TfrmMain::InitGroupTree() {
  mnuPUGroupsAdd = PopupGroups->Items()->Items(0);
  mnuPUGroupsEdit = PopupGroups->Items()->Items(1);
  mnuPUGroupsMoveGrouptoTopLevel = PopupGroups->Items()->Items(2);
  mnuPUGroupsDelete = PopupGroups->Items()->Items(3);
  mnuPUGroupsAdd->SetName("mnuPUGroupsAdd");
  mnuPUGroupsEdit->SetName("mnuPUGroupsEdit");
  mnuPUGroupsMoveGrouptoTopLevel->SetName("mnuPUGroupsMoveGrouptoTopLevel");
  mnuPUGroupsDelete->SetName("mnuPUGroupsDelete");

  const TNotifyEvent add(this, &TfrmMain::mnuGroupsNewClick);
  const TNotifyEvent edit(this, &TfrmMain::mnuGroupsEditClick);
  const TNotifyEvent remove(this, &TfrmMain::mnuGroupsDeleteClick);
  mnuGroupsNew->OnClick = add;
  mnuPUGroupsAdd->OnClick = add;
  TBGroupsAdd->OnClick = add;
  mnuGroupsEdit->OnClick = edit;
  mnuPUGroupsEdit->OnClick = edit;
  TBGroupsEdit->OnClick = edit;
  mnuGroupsDelete->OnClick = remove;
  mnuPUGroupsDelete->OnClick = remove;
  mnuPUGroupsMoveGrouptoTopLevel->OnClick =
      TNotifyEvent(this, &TfrmMain::mnuPUGroupsMoveGrouptoTopLevelClick);
  mnuGroupsExpandCollapse->OnClick = TNotifyEvent(this, &TfrmMain::mnuGroupsExpandCollapseClick);
  mnuGroupsExpandAll->OnClick = TNotifyEvent(this, &TfrmMain::mnuGroupsExpandAllClick);
  mnuGroupsCollapseAll->OnClick = TNotifyEvent(this, &TfrmMain::mnuGroupsCollapseAllClick);
  PopupGroups->OnPopup = TNotifyEvent(this, &TfrmMain::PopupGroupsPopup);

  Treekx->OnChangeNodeEx = TNotifyEvent(this, &TfrmMain::TreekxChangeNodeEx);
  Treekx->OnMouseDown = TMouseEvent(this, &TfrmMain::TreekxMouseDown);
  Treekx->OnKeyDown = TKeyEvent(this, &TfrmMain::TreekxKeyDown);
  Treekx->OnMouseMove = TMouseMoveEvent(this, &TfrmMain::TreekxMouseMove);
  Treekx->OnGetImageIndex = TTLGetImageEvent(this, &TfrmMain::TreekxGetImageIndex);
  Treekx->OnGetSelectedIndex = TTLGetImageEvent(this, &TfrmMain::TreekxGetSelectedIndex);
  Treekx->OnEditing = TTLExpandingEvent(this, &TfrmMain::TreekxEditing);
  Treekx->OnDragOver = TDragOverEvent(this, &TfrmMain::TreekxDragOver);
  Treekx->OnDragDrop = TDragDropEvent(this, &TfrmMain::TreekxDragDrop);
  TimerHint->SetOnTimer(TNotifyEvent(this, &TfrmMain::TimerHintTimer));
}

std::vector<int> TfrmMain::SelectedPasswordIDs() const {
  return SelectedKeyValues(tvMain, tvMainPasswordID);
}

// ---------------------------------------------------------------------------
// Commands

void TfrmMain::mnuGroupsNewClick(TObject* Sender) {
  if (EditingLocked() || !DatabaseConnected()) return;
  if (Sender == TBGroupsAdd) ImageButtonClicked(TBGroupsAdd);
  TQuery* groups = DM->qryGroups;
  const bool any = !groups->IsEmpty();
  const int parent = any ? DM->qryGroupsGroupID->AsInteger() : 0;
  if (TktTreeListNode* node = Treekx->FocusedNode()) node->SetSelected(false);
  groups->Append();
  if (any) {
    DM->qryGroupsParent->SetAsInteger(parent);
  } else {
    // GroupID is the database's counter, which refuses a written value; a
    // new database's first group gets 1 from it.
    DM->qryGroupsParent->SetAsInteger(0);
  }
  DM->qryGroupsName->SetAsString("Untitled");
  groups->Post();
  Treekx->ShowEditor();
}

void TfrmMain::mnuGroupsEditClick(TObject* Sender) {
  if (EditingLocked() || !DatabaseConnected() || GroupsEmpty()) return;
  if (Sender == TBGroupsEdit) ImageButtonClicked(TBGroupsEdit);
  Treekx->ShowEditor();
}

void TfrmMain::TreekxEditing(TObject*, TktTreeListNode*, bool& Allow) {
  if (EditingLocked() || !DatabaseConnected()) Allow = false;
}

void TfrmMain::mnuGroupsDeleteClick(TObject*) {
  if (EditingLocked() || !DatabaseConnected() || GroupsEmpty()) return;
  // The question is about the group as it is, not about a name half typed.
  CloseNameEditorUnchanged(Treekx);
  if (TreeBusy(Treekx)) return;
  Treekx->SetHideSelectionColor(TColor(255));
  Treekx->SetHideSelectionTextColor(clWhite);
  // Whatever the answer, and after a failure too, the orphans move up and
  // the tree looks and takes the keys as before; the first error is shown.
  std::exception_ptr failure;
  // The group to go to once the tree shows what is left.
  Variant next = Null();
  bool deleting = false;
  try {
    deleting = AskAndDeleteGroups(next);
  } catch (...) {
    failure = std::current_exception();
    deleting = true;
  }
  Treekx->SetHideSelectionColor(cl3DLight);
  Treekx->SetHideSelectionTextColor(clWindowText);
  try {
    const int moved = RunStatement(OrphanGroupsSql());
    {
      // The accounts are read once, for the group the tree ends on.
      TGroupLoadHold hold;
      // The tree learns of the deleted and the moved groups only by reading
      // them again: once, for both.
      if ((deleting || moved > 0) && DM->qryGroups->Active()) DM->qryGroups->Refresh();
      if (!VarIsNull(next)) DM->qryGroups->Locate(Treekx->KeyField(), next, TLocateOptions());
    }
    if (!GroupPasswordsLoaded()) LoadGroupPasswords();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  try {
    // In every case the accounts query is open again.
    if (!DM->qryPasswords->Active()) DM->qryPasswords->Open();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (pnlLeft->CanFocus()) pnlLeft->SetFocus();
  if (Treekx->CanFocus()) Treekx->SetFocus();
  if (failure) std::rethrow_exception(failure);
}

bool TfrmMain::AskAndDeleteGroups(Variant& NextKey) {
  // The deletion takes the selection, so the question names the selection:
  // with none, the focused group is selected first and shown in red too.
  if (Treekx->GetSelectedCount() == 0) SelectFocusedGroup();
  const int selected = Treekx->GetSelectedCount();
  if (selected == 0) return false;
  AnsiString message;
  if (selected == 1)
    message = "Are you sure you want to delete the group \"" +
              Treekx->GetSelectedItem(0)->Strings(TreeName->GetIndex()) +
              "\"?\r\nAll passwords in this group, as well as sub-groups and passwords will also "
              "be deleted!";
  else
    message =
        "Are you sure you want to delete the selected groups?\r\n All passwords in the groups, as "
        "well as sub-groups and passwords will also be deleted!";
  if (!ConfirmYesCancel(message)) return false;

  DM->qryPasswords->Close();
  // The node after the last selected one (and its subtree) in display order.
  TktTreeListNode* last = nullptr;
  for (int i = 0; i < Treekx->GetSelectedCount(); ++i) {
    TktTreeListNode* node = Treekx->GetSelectedItem(i);
    if (node && (!last || Treekx->GetNodeNumber(node) > Treekx->GetNodeNumber(last))) last = node;
  }
  Variant nextKey = Null();
  if (last)
    if (auto* next = static_cast<TktDBTreeListControlNode*>(NextDisplayedOutside(last)))
      nextKey = next->KeyValue;
  {
    // Clearing the selection would read the accounts of the group that goes.
    TGroupLoadHold hold;
    DeleteSelectedGroups(Treekx);
  }
  NextKey = nextKey;
  return true;
}

void TfrmMain::mnuPUGroupsMoveGrouptoTopLevelClick(TObject*) {
  if (!DatabaseConnected() || !Treekx->FocusedNode()) return;
  TQuery* groups = DM->qryGroups;
  groups->Edit();
  groups->Post();
  const int id = DM->qryGroupsGroupID->AsInteger();
  RunStatement(MoveGroupToTopLevelSql(id));
  groups->Refresh();
  LocateGroup(id);
}

void TfrmMain::PopupGroupsPopup(TObject*) {
  const bool any = DatabaseConnected() && !GroupsEmpty();
  for (TMenuItem* item : {mnuPUGroupsEdit, mnuPUGroupsDelete, mnuPUGroupsMoveGrouptoTopLevel})
    item->SetEnabled(any);
  if (TktTreeListNode* node = Treekx->FocusedNode())
    mnuPUGroupsMoveGrouptoTopLevel->SetVisible(node->Level() > 0);
}

void TfrmMain::mnuGroupsExpandCollapseClick(TObject*) {
  TktTreeListNode* node = Treekx->FocusedNode();
  if (!node) return;
  if (node->Expanded())
    node->Collapse(false);
  else
    node->Expand(false);
}

void TfrmMain::mnuGroupsExpandAllClick(TObject*) { Treekx->FullExpand(); }

void TfrmMain::mnuGroupsCollapseAllClick(TObject*) { Treekx->FullCollapse(); }

// ---------------------------------------------------------------------------
// Keys, focus and pictures

void TfrmMain::TreekxKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (TreeHint) TreeHint->ReleaseHandle();
  TktTreeListNode* node = Treekx->FocusedNode();
  if (!node) return;
  switch (Key) {
    // The arrows are wholly the tree's folding and moving here: the tree's
    // own handling would move the focus a second time.
    case VK_RIGHT:
      if (!node->Expanded())
        node->Expand(false);
      else if (node->GetNextVisible())
        Treekx->FocusNextNode(false);
      Key = 0;
      break;
    case VK_LEFT:
      if (node->Expanded())
        node->Collapse(false);
      else if (node->GetPriorVisible() && node->Level() > 0)
        Treekx->FocusPriorNode(false);
      Key = 0;
      break;
    case VK_DELETE:
      // Ctrl+Delete is left to the tree, whose own deleting is off.
      if (!Shift.Contains(ssCtrl)) mnuGroupsDeleteClick(Treekx);
      break;
    default:
      break;
  }
}

void TfrmMain::TreekxChangeNodeEx(TObject*) {
  if (!Visible() || !DM) return;
  TQuery* accounts = DM->qryPasswords;
  if (accounts->State() == dsEdit || accounts->State() == dsInsert) accounts->Post();
  if (!TGroupLoadHold::Held() && !Treekx->Dragging() && Treekx->State() != tsNodeDragging)
    LoadGroupPasswords();
  if (TktTreeListNode* node = Treekx->FocusedNode()) {
    if (node->SelectedIndex() == 0 && node->Expanded()) node->SetSelectedIndex(1);
    Treekx->SetTag(1);
  }
}

void TfrmMain::TreekxMouseDown(TObject* Sender, TMouseButton, TShiftState, int, int) {
  if (Treekx->Tag() == 1)
    Treekx->SetTag(0);
  else
    TreekxChangeNodeEx(Sender);
}

void TfrmMain::TreekxGetImageIndex(TObject*, TktTreeListNode* Node, int& Index) {
  if (Node->Expanded() && Index == 0) Index = 1;
}

void TfrmMain::TreekxGetSelectedIndex(TObject*, TktTreeListNode* Node, int& Index) {
  if (!Node->HasChildren() || Node->Expanded()) Index = 1;
}

// ---------------------------------------------------------------------------
// The name hint

void TfrmMain::TreekxMouseMove(TObject*, TShiftState, int X, int Y) {
  if (!TreeHint || Treekx->State() != tsNone) return;
  try {
    TktTreeListHitInfo hit;
    Treekx->GetHitInfo(TPoint(X, Y), hit);
    if (hit.Node == hintNode_ && hit.Column == hintColumn_) return;
    hintNode_ = hit.Node;
    hintColumn_ = hit.Column;
    if (!hit.Node || hit.Column < 0) {
      TreeHint->ReleaseHandle();
      return;
    }
    const AnsiString text = hit.Node->Strings(hit.Column);
    TRect cell;
    Treekx->GetCellRect(hit.Node, Treekx->GetColumnVisibleIndex(hit.Column), cell);
    const bool scrollBar = (GetWindowLongA(Treekx->Handle(), GWL_STYLE) & WS_VSCROLL) != 0;
    const int margin = scrollBar ? 16 : 0;
    if (cell.Width() - 5 < TCustomktTreeList::MeasureTextWidth(Treekx->Font(), text) + margin) {
      TPoint at = Treekx->ClientToScreen(TPoint(cell.Left - 1, cell.Top - 1));
      TRect r = TreeHint->CalcHintRect(Screen->Width(), text, nullptr);
      OffsetRect(r, at.X, at.Y);
      TreeHint->ActivateHint(r, text);
      TimerHint->SetEnabled(true);
    } else {
      TreeHint->ReleaseHandle();
    }
  } catch (...) {
    TreeHint->ReleaseHandle();
  }
}

void TfrmMain::TimerHintTimer(TObject*) {
  if (TreeHint) TreeHint->ReleaseHandle();
  TimerHint->SetEnabled(false);
}

// ---------------------------------------------------------------------------
// Drag and drop

void TfrmMain::TreekxDragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
  TControl* from = DragSourceControl(Source);
  const bool fromGrid = from && (from == GridkxAll || from->Parent() == GridkxAll);
  Accept = !EditingLocked() && (fromGrid || from == Treekx);
}

void TfrmMain::TreekxDragDrop(TObject*, TObject* Source, int, int) {
  if (!DatabaseConnected()) return;
  TControl* from = DragSourceControl(Source);
  if (from == Treekx) {
    GoToGroup(DM->qryGroupsGroupID->AsInteger());
    return;
  }
  if (!from || (from != GridkxAll && from->Parent() != GridkxAll)) return;
  if (!DM->qryPasswords->Active() || DM->qryPasswords->IsEmpty() || GroupsEmpty()) return;
  const std::vector<int> ids = SelectedPasswordIDs();
  if (ids.empty()) return;
  const int target = DM->qryGroupsGroupID->AsInteger();
  const AnsiString list = PasswordIDList(ids);
  if (IsCtrlKeyDown())
    RunStatement(CopyPasswordsSql(list),
                 [&](TQuery* q) { q->ParamByName("paramGroupID")->SetAsString(IntToStr(target)); });
  else {
    RunStatement(MovePasswordsSql(target, list));
    // The expiry list names each account's group; a save re-reads only the
    // account it saved.
    if (DM->qryExpired->Active()) DM->qryExpired->Refresh();
  }
  {
    TGroupLoadHold hold;
    GoToGroup(target);
  }
  // The target's accounts now include the dropped ones.
  LoadGroupPasswords();
}
