/*
 * Plays mouse input over a check-box tree and lists the events the tree raises in a list box
 * beside it. The constructor fills the tree and only then attaches the event log; the first Paint
 * starts a timer, and Replay runs once when it fires. Replay finds its targets by item text and by
 * hit-testing the view, so it depends on the captions given in the constructor but not on fixed
 * pixel positions of buttons and check boxes. The clicks and the frame are sent as window
 * messages, while the last step moves the real pointer.
 */
#include "DemoForms.h"
#include "KlTreeControl.h"

namespace {

std::string Text(TKlTreeItem* Item) {
  // A null item is a normal case here: hot tracking can go from or to no item at all.
  return Item ? WideStringToString(Item->GetText()) : "nothing";
}

// Lists the tree's events in the form's list box.
class TTreeEventLog : public TComponent {
  KL_CLASS(TTreeEventLog, TComponent)
 public:
  TTreeEventLog(TComponent* AOwner, TKlTree* Tree, TListBox* List)
      : TComponent(AOwner), tree_(Tree), list_(List) {
    // Takes over these five events of the tree; a handler set on any of them earlier is replaced.
    Tree->OnItemChecked = TOnItemEvent(this, &TTreeEventLog::Checked);
    Tree->OnItemChange = TOnItemChangeEvent(this, &TTreeEventLog::Change);
    Tree->OnItemExpand = TOnItemEvent(this, &TTreeEventLog::Expanded);
    Tree->OnAfterSelectionChange = TNotifyEvent(this, &TTreeEventLog::AfterSelection);
    Tree->OnHotTrack = THotTrackEvent(this, &TTreeEventLog::HotTrack);
  }

 private:
  void Log(const std::string& Line) { list_->Items()->Add(Line); }

  void Checked(TObject*, TKlTreeItem* Item) {
    Log("OnItemChecked: " + Text(Item) + (Item->GetChecked() ? " checked" : " unchecked"));
  }

  void Change(TObject*, TKlTreeItem* Item, TItemChangeMode Mode) {
    // Changes of other kinds are dropped, so the list shows only those of the check state.
    if (Mode == icmCheckState) Log("OnItemChange: " + Text(Item) + ", check state");
  }

  void Expanded(TObject*, TKlTreeItem* Item) { Log("OnItemExpand: " + Text(Item)); }

  void AfterSelection(TObject*) {
    // The selection is collected anew by walking all items, so the names come in the order of the
    // item list, not in the order they were selected.
    std::string selected;
    TKlTreeItems* items = tree_->Items();
    for (int i = 0; i < items->GetCount(); ++i)
      if (items->GetItem(i)->GetSelected())
        selected += (selected.empty() ? "" : ", ") + Text(items->GetItem(i));
    Log("Selection: " + (selected.empty() ? std::string("none") : selected));
  }

  void HotTrack(TObject*, TKlTreeItem* OldItem, TKlTreeItem* NewItem) {
    Log("OnHotTrack: " + Text(OldItem) + " to " + Text(NewItem));
  }

  TKlTree* tree_;
  TListBox* list_;
};

}  // namespace

TTreeMouseForm::TTreeMouseForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(60, 100, 600, 380);
  SetColor(clBtnFace);
  TLabel* label = Create<TLabel>(this);
  label->SetParent(this);
  label->SetBounds(12, 10, 300, 16);
  label->SetCaption("Groups and accounts:");
  TLabel* events = Create<TLabel>(this);
  events->SetParent(this);
  events->SetBounds(320, 10, 260, 16);
  events->SetCaption("What the tree reported:");

  tree_ = Create<TKlTree>(this);
  tree_->SetParent(this);
  tree_->SetUseXPThemes(false);
  tree_->SetBounds(12, 30, 296, 300);
  tree_->SetBkColor(clWindow);
  tree_->SetShowRoot(true);
  tree_->SetShowCheckboxes(true);
  tree_->SetLinesColor(clGrayText);
  // Lets the frame drawn in Replay select several rows at once.
  tree_->SetMultiSelect(true);
  tree_->SetUpdating(true);
  auto add = [&](TKlTreeItem* Parent, const wchar_t* Text) {
    TKlTreeItem* item = tree_->Items()->AddChild(Parent, Text);
    item->SetShowCheckBox(true);
    return item;
  };
  TKlTreeItem* personal = add(nullptr, L"Personal");
  add(personal, L"Mail")->SetChecked(true);
  add(personal, L"Banking");
  add(personal, L"Credit card");
  add(personal, L"Library");
  // "Personal" is open from the start, so its accounts have rows to click; "Work" stays closed
  // because Replay opens it by its button.
  personal->Expand(false);
  TKlTreeItem* work = add(nullptr, L"Work");
  for (const wchar_t* text : {L"Intranet", L"Router", L"Time sheets", L"Wiki"}) add(work, text);
  TKlTreeItem* old = add(nullptr, L"Old accounts");
  add(old, L"Forum");
  tree_->SetUpdating(false);

  log_ = Create<TListBox>(this);
  log_->SetParent(this);
  log_->SetBounds(320, 30, 260, 300);
  // The log comes after the tree is filled, so the checking and expanding above are not listed.
  // The form owns it, and no pointer to it is needed.
  Create<TTreeEventLog>(this, tree_, log_);

  timer_ = Create<TTimer>(this);
  timer_->SetEnabled(false);
  timer_->SetInterval(300);
  timer_->OnTimer = TNotifyEvent(this, &TTreeMouseForm::Replay);
}

void TTreeMouseForm::Paint() {
  TForm::Paint();
  // Once on the screen, the mouse is played over the tree.
  if (!replayed_) {
    // Paint runs again whenever the form is redrawn; the flag lets only the first one start the
    // replay.
    replayed_ = true;
    timer_->SetEnabled(true);
  }
}

namespace {

// The middle of the row of Item and the first x of Part on it (-1: none).
int PartX(TKlTreeView* View, TKlTreeItem* Item, TKlHitPart Part, int& Y) {
  // The item must have a row at this moment, so its groups have to be open. Y is set even if the
  // part is not found: a row from 40 to 58 gives 49.
  const TRect r = View->GetItemRect(View->Rows()->IndexOf(Item));
  Y = (r.Top + r.Bottom) / 2;
  // Tries each x from the left along the middle of the row, asking the view what lies there, and
  // stops at the first point that is both on this item and on the wanted part.
  for (int x = 0; x < View->ClientWidth(); ++x) {
    TKlHitPart p;
    int section = -1;
    if (View->GetItemAt(x, Y, p, section) == Item && p == Part) return x;
  }
  return -1;
}

void Send(TKlTreeView* View, UINT Msg, WPARAM Keys, int X, int Y) {
  // The message is handled before the call returns, so the next step in Replay already sees its
  // effect on the tree.
  SendMessageW(View->Handle(), Msg, Keys, MAKELPARAM(X, Y));
}

}  // namespace

void TTreeMouseForm::Replay(TObject*) {
  // One run is enough: a second would click the same boxes and buttons again and undo the first.
  timer_->SetEnabled(false);
  TKlTreeView* view = tree_->View();
  TKlTreeItems* items = tree_->Items();
  // Returns the first item whose text matches exactly, or null if there is none.
  auto find = [items](const wchar_t* Text) {
    for (int i = 0; i < items->GetCount(); ++i)
      if (items->GetItem(i)->GetText() == Text) return items->GetItem(i);
    return static_cast<TKlTreeItem*>(nullptr);
  };
  auto click = [view](int X, int Y) {
    // A click is a press and a release at the same point; MK_LBUTTON is absent from the release
    // because the button is up by then.
    Send(view, WM_LBUTTONDOWN, MK_LBUTTON, X, Y);
    Send(view, WM_LBUTTONUP, 0, X, Y);
  };
  int y = 0;
  int x = PartX(view, find(L"Credit card"), hpCheckBox, y);
  if (x >= 0) click(x, y);
  // "Work" has to be opened before the frame is drawn, since "Intranet" and "Time sheets" have
  // rows only in an open group.
  x = PartX(view, find(L"Work"), hpButton, y);
  if (x >= 0) click(x, y);
  // A frame from beside "Intranet" down over "Time sheets".
  x = PartX(view, find(L"Intranet"), hpText, y) + 4;
  int y2 = 0;
  // Only the height of the row is wanted here, so the returned x is not used.
  PartX(view, find(L"Time sheets"), hpText, y2);
  Send(view, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
  // With the button down the pointer first moves 6 pixels, then to the middle of "Time sheets" and
  // 30 pixels to the right. The frame so covers "Intranet", "Router" and "Time sheets".
  Send(view, WM_MOUSEMOVE, MK_LBUTTON, x, y + 6);
  Send(view, WM_MOUSEMOVE, MK_LBUTTON, x + 30, y2);
  Send(view, WM_LBUTTONUP, 0, x + 30, y2);
  // The pointer rests over "Banking".
  PartX(view, find(L"Banking"), hpText, y);
  // SetCursorPos works in screen coordinates, so the point in the view is converted first. As the
  // real pointer moves, Windows itself sends the mouse moves that make the tree track the row.
  const TPoint p = view->ClientToScreen(TPoint(60, y));
  SetCursorPos(p.X, p.Y);
}
