// Mouse input of the tree view in a window: real mouse messages sent to the
// view of a tree on a hidden form. Check boxes, the selection rules of a
// press and its release, the expand button and double clicks, the selection
// frame and hot tracking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DibSurface.h"
#include "Forms.h"
#include "KlTreeControl.h"

namespace tree_mouse_test {

using kl::TKlHeaderSection;

// The enum value is the index into the array, so the strings must stay in the order of TKlHitPart.
// There is no bounds check: a value added to the enum needs a string at the same place.
const char* PartName(TKlHitPart P) {
  static const char* names[] = {"button",  "text",     "column",   "main column",
                                "picture", "picture2", "checkbox", "none"};
  return names[P];
}

// A null item reads as "nil", which lets tests compare "no focus" or "no hot item" as plain text.
std::string Text(TKlTreeItem* Item) { return Item ? WideStringToString(Item->GetText()) : "nil"; }

// Records the tree's events as short words.
class TSink : public TObject {
  KL_CLASS(TSink, TObject)
 public:
  // The handlers log a word and drop the mouse arguments, because the tests compare which events
  // fired and in which order.
  void MouseDown(TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); }
  void MouseUp(TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); }
  void Click(TObject*) { log.push_back("click"); }
  void Checked(TObject*, TKlTreeItem* Item) { log.push_back("checked " + Text(Item)); }
  // Any mode besides icmCheckState is logged as "other", so an unexpected kind of change breaks a
  // log comparison instead of passing unseen.
  void Change(TObject*, TKlTreeItem* Item, TItemChangeMode Mode) {
    log.push_back("change " + Text(Item) + (Mode == icmCheckState ? " check state" : " other"));
  }
  void AfterSelection(TObject*) { log.push_back("after selection"); }
  void HotTrack(TObject*, TKlTreeItem* Old, TKlTreeItem* New) {
    log.push_back("hot " + Text(Old) + " " + Text(New));
  }
  // Without veto the flag is left as the tree passed it; the handler never grants a change by
  // itself.
  void Changing(TObject*, TKlTreeItem*, bool& Allow) {
    if (veto) Allow = false;
  }
  // Swapping with an empty vector clears the log, so each call returns what happened since the
  // previous one. Tests also call it and ignore the result to drop the events of their own setup.
  std::vector<std::string> Take() {
    std::vector<std::string> r;
    r.swap(log);
    return r;
  }
  std::vector<std::string> log;
  bool veto = false;
};

// Line height in pixels. SetUp turns automatic line height off, so tests can compute places from
// it: three rows end at 3 * 16 = 48.
const int kRow = 16;

class TreeMouseTest : public ::testing::Test {
 protected:
  // Builds the tree on a form that is never shown. The handlers point into sink, a member of the
  // fixture, which outlives the form because TearDown frees the form first.
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    tree = Create<TKlTree>(form);
    tree->SetUseXPThemes(false);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 200);
    tree->SetAutoLineHeight(false);
    tree->SetLineHeight(kRow);
    tree->SetShowLines(false);
    tree->SetShowRoot(true);
    tree->OnMouseDown = TMouseEvent(&sink, &TSink::MouseDown);
    tree->OnMouseUp = TMouseEvent(&sink, &TSink::MouseUp);
    tree->OnClick = TNotifyEvent(&sink, &TSink::Click);
    tree->OnItemChecked = TOnItemEvent(&sink, &TSink::Checked);
    tree->OnItemChange = TOnItemChangeEvent(&sink, &TSink::Change);
    tree->OnAfterSelectionChange = TNotifyEvent(&sink, &TSink::AfterSelection);
    tree->OnHotTrack = THotTrackEvent(&sink, &TSink::HotTrack);
    tree->OnChanging = TOnChangingEvent(&sink, &TSink::Changing);
    // The windows have to exist without the form being shown, since Send needs a real handle to
    // deliver its messages to.
    form->HandleNeeded();
    tree->HandleNeeded();
    view = tree->View();
  }
  // The tree was created with the form as its owner, so freeing the form is enough.
  void TearDown() override { form->Free(); }

  TKlTreeItem* Add(TKlTreeItem* Parent, const wchar_t* Text) {
    return tree->Items()->AddChild(Parent, Text);
  }
  // Top-level items t0..t(N-1).
  void Fill(int N) {
    // The bracket lives until the function returns, so the whole batch of additions falls into one
    // update.
    TKlTreeUpdateBracket b(tree);
    for (int i = 0; i < N; ++i) Add(nullptr, StringToWideString("t" + std::to_string(i)).c_str());
  }
  // The index counts items in the list, children included, and is not a row number. The two agree
  // only while every item before it is shown.
  TKlTreeItem* Item(int AbsIndex) { return tree->Items()->GetItem(AbsIndex); }
  // The painter records the parts' places; the hidden form paints nothing.
  void Paint() {
    // Hit tests rely on places recorded by the painter, so Paint must run before XOf, and again
    // after a change that moves the parts of a row.
    DibSurface s(view->ClientWidth(), view->ClientHeight());
    view->PaintPass(s.DC(), TRect(0, 0, view->ClientWidth(), view->ClientHeight()));
  }
  // The middle of the row, half of 16 pixels below its top, which keeps clear of the border to the
  // neighbouring rows.
  int RowY(int Row) { return view->GetItemRect(Row).Top + kRow / 2; }
  // The first view x of Part on the row.
  int XOf(TKlHitPart Part, int Row) {
    // Asks the view's own hit test pixel by pixel from the left, so no test hard-codes where a
    // part is drawn. If the part is missing, the test is marked as failed but goes on with -1.
    for (int x = 0; x < view->ClientWidth(); ++x) {
      TKlHitPart p;
      int section = -1;
      view->GetItemAt(x, RowY(Row), p, section);
      if (p == Part) return x;
    }
    ADD_FAILURE() << "no " << PartName(Part) << " on row " << Row;
    return -1;
  }
  void Send(UINT Msg, WPARAM Keys, int X, int Y) {
    // SendMessage returns after the view has handled the message, so state and log can be checked
    // right away without pumping a queue.
    SendMessageA(view->Handle(), Msg, Keys, MAKELPARAM(X, Y));
  }
  // A press carries MK_LBUTTON and a release does not, because the key flags of a mouse message
  // describe the buttons after the event.
  void Press(int X, int Y, WPARAM Keys = 0) { Send(WM_LBUTTONDOWN, MK_LBUTTON | Keys, X, Y); }
  void Release(int X, int Y, WPARAM Keys = 0) { Send(WM_LBUTTONUP, Keys, X, Y); }
  void Click(int X, int Y, WPARAM Keys = 0) {
    Press(X, Y, Keys);
    Release(X, Y, Keys);
  }
  // The selected items' texts in the order of the item list.
  std::string Selection() {
    // Texts follow the item list, not the order of selecting. Selecting t3 and then t1 still gives
    // "t1 t3", and an empty selection gives an empty string.
    std::string r;
    for (int i = 0; i < tree->Items()->GetCount(); ++i)
      if (Item(i)->GetSelected()) r += (r.empty() ? "" : " ") + Text(Item(i));
    return r;
  }
  std::string Focused() { return Text(tree->GetItemFocused()); }
  // Adds to the present selection without clearing it, so an item selected earlier, for instance
  // by receiving the focus, stays in.
  void Select(std::initializer_list<int> Indexes) {
    for (int i : Indexes) Item(i)->SetSelected(true);
  }

  TForm* form = nullptr;
  TKlTree* tree = nullptr;
  TKlTreeView* view = nullptr;
  TSink sink;
};

// --- check boxes

class TreeMouseCheckBoxTest : public TreeMouseTest {
 protected:
  // The base SetUp has to come first, as it creates the tree used here. Multiple selection is off,
  // so focus and selection can be compared as one item.
  void SetUp() override {
    TreeMouseTest::SetUp();
    tree->SetShowCheckboxes(true);
    tree->SetMultiSelect(false);
    TKlTreeUpdateBracket b(tree);
    for (const wchar_t* text : {L"Mail", L"Banking", L"Library"})
      Add(nullptr, text)->SetShowCheckBox(true);
  }
  // Needs an earlier Paint, because XOf looks for the painted box.
  void ClickBox(int Row) {
    int x = XOf(hpCheckBox, Row);
    Click(x, RowY(Row));
  }
};

TEST_F(TreeMouseCheckBoxTest, AClickOnTheBoxTogglesItAtTheReleaseAndLeavesFocusAndSelection) {
  // The focus is put on another item than the one clicked, so that a click moving the focus or the
  // selection would show.
  tree->SetItemFocused(Item(1));
  Paint();
  sink.Take();
  int x = XOf(hpCheckBox, 0);
  Press(x, RowY(0));
  EXPECT_FALSE(Item(0)->GetChecked()) << "the press changes nothing";
  Release(x, RowY(0));
  EXPECT_TRUE(Item(0)->GetChecked());
  // The toggle comes after OnMouseUp, and OnClick comes before it. A handler for either event
  // therefore runs before OnItemChecked is fired.
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{"down", "click", "up", "checked Mail",
                                                   "change Mail check state"}));
  EXPECT_EQ(Focused(), "Banking");
  EXPECT_EQ(Text(tree->GetSelected()), "Banking");
  EXPECT_FALSE(Item(0)->GetSelected());
  ClickBox(0);
  EXPECT_FALSE(Item(0)->GetChecked());
}

TEST_F(TreeMouseCheckBoxTest, AThreeStateBoxCycles) {
  Item(1)->SetCheckBoxType(cbtThreeState);
  Paint();
  std::vector<TCheckBoxState> states;
  // Three states but four clicks: the last one must repeat the first result, which shows that the
  // cycle closes.
  for (int i = 0; i < 4; ++i) {
    ClickBox(1);
    states.push_back(Item(1)->CheckBoxState());
  }
  EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked, cbGrayed}));
}

TEST_F(TreeMouseCheckBoxTest, RadioButtonsCheckOneOfTheirSiblings) {
  TKlTreeItem* group = Item(2);
  TKlTreeItem* plain;
  TKlTreeItem* table;
  {
    // The two children become rows 3 and 4 below Mail, Banking and Library. The group has to be
    // expanded, or they would have no row to click.
    TKlTreeUpdateBracket b(tree);
    plain = Add(group, L"Plain");
    table = Add(group, L"Table");
    for (TKlTreeItem* r : {plain, table}) {
      r->SetShowCheckBox(true);
      r->SetCheckBoxType(cbtRadioButton);
    }
    table->SetChecked(true);
    group->Expand(false);
  }
  Paint();
  sink.Take();
  // A click on the checked radio button does not clear it, yet both events still fire. Handlers
  // cannot take OnItemChecked as proof that the state differs.
  ClickBox(4);  // the checked one
  EXPECT_TRUE(table->GetChecked());
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{"down", "click", "up", "checked Table",
                                                   "change Table check state"}));
  ClickBox(3);
  EXPECT_TRUE(plain->GetChecked());
  EXPECT_FALSE(table->GetChecked());
}

TEST_F(TreeMouseCheckBoxTest, ADisabledBoxDoesNotChange) {
  Item(0)->SetCheckBoxEnabled(false);
  Paint();
  sink.Take();
  // The mouse events still reach the handlers; only the toggle and its two events are missing.
  ClickBox(0);
  EXPECT_FALSE(Item(0)->GetChecked());
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{"down", "click", "up"}));
}

TEST_F(TreeMouseCheckBoxTest, TheBoxUnderTheReleaseToggles) {
  Paint();
  // Press and release hit different rows to separate their effects: the press on the text of row 0
  // sets the focus, and the release on the box of row 2 toggles that box without looking at where
  // the press was.
  Press(XOf(hpText, 0), RowY(0));
  EXPECT_EQ(Focused(), "Mail");
  Release(XOf(hpCheckBox, 2), RowY(2));
  EXPECT_TRUE(Item(2)->GetChecked());
  EXPECT_FALSE(Item(0)->GetChecked());
  EXPECT_EQ(Focused(), "Mail");
}

TEST_F(TreeMouseCheckBoxTest, TheTreeHitTestTakesTheTreesCoordinates) {
  tree->HeaderSections()->AddSection()->SetWidth(200);
  tree->SetShowColumns(true);
  Paint();
  int x = XOf(hpCheckBox, 0);
  TKlHitPart part;
  int section = -1;
  // The tree's hit test counts from the tree's corner and the view's from its own, so the view's
  // Left and Top are added. The x found on row 0 also fits row 1, since both items are top-level.
  TKlTreeItem* item = tree->GetItemAt(x + view->Left(), RowY(1) + view->Top(), part, section);
  EXPECT_EQ(Text(item), "Banking");
  EXPECT_STREQ(PartName(part), "checkbox");
  EXPECT_EQ(section, 0);
  // Guards the test itself: with the view at the very top, both coordinate systems would have the
  // same y and a missing conversion would go unnoticed.
  EXPECT_GT(view->Top(), 0) << "the header lies above the view";
}

// --- the selection rules of a press and its release

// t0, t1 (c0 (g0)), t2, t3, t4, all shown: the row of an item is its place
// in the item list.
class TreeMouseSelectionTest : public TreeMouseTest {
 protected:
  void SetUp() override {
    TreeMouseTest::SetUp();
    // List indexes are 0 t0, 1 t1, 2 c0, 3 g0, 4 t2, 5 t3, 6 t4. Expand(true) opens c0 as well,
    // otherwise g0 would have no row and the later indexes would not match their rows.
    TKlTreeUpdateBracket b(tree);
    Add(nullptr, L"t0");
    TKlTreeItem* t1 = Add(nullptr, L"t1");
    TKlTreeItem* c0 = Add(t1, L"c0");
    Add(c0, L"g0");
    for (const wchar_t* t : {L"t2", L"t3", L"t4"}) Add(nullptr, t);
    t1->Expand(true);
  }
};

TEST_F(TreeMouseSelectionTest, PressAndReleaseTable) {
  // One starting state, one click and the expected results. The numbers in selected, focused and
  // clicked are item indexes, which equal rows here; the three strings after veto are compared
  // with Selection() after the press and after the release, and with Focused().
  struct TCase {
    const char* name;
    TSTSelModes mode;
    bool multi, keepSelection, keepLevel;
    int level;
    std::vector<int> selected;
    int focused, clicked;
    WPARAM keys;
    bool veto;
    const char *afterPress, *afterRelease, *focus;
  };
  // The first two cases show the deferred rule: a plain press on one of five selected items leaves
  // all five, and the release decides. With the selection kept, t2 remains; without, nothing is
  // selected although t2 has the focus. Ctrl, Shift and simple mode settle everything at the
  // press, so their two strings are equal.
  const TCase cases[] = {
      {"plain click on one of five",
       smUsual,
       true,
       true,
       false,
       -1,
       {0, 1, 4, 5, 6},
       0,
       4,
       0,
       false,
       "t0 t1 t2 t3 t4",
       "t2",
       "t2"},
      {"plain click on one of five, selection not kept",
       smUsual,
       true,
       false,
       false,
       -1,
       {0, 1, 4, 5, 6},
       0,
       4,
       0,
       false,
       "t0 t1 t2 t3 t4",
       "",
       "t2"},
      {"plain click on an unselected item",
       smUsual,
       true,
       true,
       false,
       -1,
       {0, 1},
       0,
       5,
       0,
       false,
       "t3",
       "t3",
       "t3"},
      {"Ctrl click on the only selected item",
       smUsual,
       true,
       true,
       false,
       -1,
       {1},
       1,
       1,
       MK_CONTROL,
       false,
       "t1",
       "t1",
       "t1"},
      {"Ctrl click on the only selected item, selection not kept",
       smUsual,
       true,
       false,
       false,
       -1,
       {1},
       1,
       1,
       MK_CONTROL,
       false,
       "t1",
       "t1",
       "t1"},
      {"Ctrl click on one of two",
       smUsual,
       true,
       true,
       false,
       -1,
       {1, 4},
       1,
       4,
       MK_CONTROL,
       false,
       "t1",
       "t1",
       "t2"},
      {"Ctrl click adds",
       smUsual,
       true,
       true,
       false,
       -1,
       {1},
       1,
       5,
       MK_CONTROL,
       false,
       "t1 t3",
       "t1 t3",
       "t3"},
      {"Ctrl click on another level keeps the level",
       smUsual,
       true,
       true,
       true,
       -1,
       {1},
       1,
       2,
       MK_CONTROL,
       false,
       "t1",
       "t1",
       "c0"},
      {"Ctrl click outside the selection level",
       smUsual,
       true,
       true,
       false,
       1,
       {1},
       1,
       3,
       MK_CONTROL,
       false,
       "g0",
       "g0",
       "g0"},
      {"Shift click selects from the anchor",
       smUsual,
       true,
       true,
       false,
       -1,
       {1},
       1,
       5,
       MK_SHIFT,
       false,
       "t1 c0 g0 t2 t3",
       "t1 c0 g0 t2 t3",
       "t3"},
      {"simple: a click adds",
       smSimple,
       true,
       true,
       false,
       -1,
       {0},
       0,
       4,
       0,
       false,
       "t0 t2",
       "t0 t2",
       "t2"},
      {"simple: a click on a selected item drops it at once",
       smSimple,
       true,
       true,
       false,
       -1,
       {0, 4},
       0,
       4,
       0,
       false,
       "t0",
       "t0",
       "t2"},
      {"a refused focus change keeps the old focus",
       smUsual,
       true,
       true,
       false,
       -1,
       {0},
       0,
       4,
       0,
       true,
       "t0",
       "t0",
       "t0"},
      {"single selection", smUsual, false, true, false, -1, {}, 0, 4, 0, false, "t2", "t2", "t2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    tree->SetMultiSelect(c.multi);
    tree->SetSelectionMode(c.mode);
    tree->SetAlwaysKeepSelection(c.keepSelection);
    // Level limits and the veto are off while the starting state is built, so they cannot
    // interfere with it. They are set to the case's values just before the press.
    tree->SetKeepSelectionWithinLevel(false);
    tree->SetMultiSelectLevel(-1);
    sink.veto = false;
    // All cases share one tree. Going through null makes the next call a real focus change even if
    // the previous case ended on the same item.
    tree->SetItemFocused(nullptr);
    tree->SetItemFocused(Item(c.focused));
    // Setting the focus may have selected an item, so the selection is cleared and rebuilt.
    // SetSelected then names the item a Shift click starts from: with t1 set and t3 clicked, the
    // range is t1 c0 g0 t2 t3.
    if (c.multi) {
      tree->DeselectAll();
      for (int i : c.selected) Item(i)->SetSelected(true);
      tree->SetSelected(Item(c.focused));
    }
    tree->SetKeepSelectionWithinLevel(c.keepLevel);
    tree->SetMultiSelectLevel(c.level);
    sink.veto = c.veto;
    sink.Take();
    // At x 250 the press lands on the row far to the right of the expand buttons, so it counts as
    // a click on the item itself.
    Press(250, RowY(c.clicked), c.keys);
    EXPECT_EQ(Selection(), c.afterPress) << "after the press";
    std::vector<std::string> press = sink.Take();
    // Each comparison adds 0 or 1, which counts the selection events of the press.
    int after = 0;
    for (const std::string& s : press) after += s == "after selection";
    EXPECT_LE(after, 1) << "one OnAfterSelectionChange at most per press";
    // With "down" at the end, an OnMouseDown handler already sees the new selection and focus.
    EXPECT_EQ(press.back(), "down") << "the framework's press handling comes last";
    Release(250, RowY(c.clicked), c.keys);
    EXPECT_EQ(Selection(), c.afterRelease) << "after the release";
    EXPECT_EQ(Focused(), c.focus);
  }
}

TEST_F(TreeMouseSelectionTest, TheDeferredSelectionFiresItsOwnChangeAtTheRelease) {
  tree->SetItemFocused(Item(0));
  Select({1, 4});
  sink.Take();
  Press(250, RowY(4));
  Release(250, RowY(4));
  // Two selection events for one click: the first belongs to the press, the second follows
  // OnMouseUp, when the other selected items are dropped.
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{"after selection", "down", "click", "up",
                                                   "after selection"}));
}

TEST_F(TreeMouseSelectionTest, ARightPressSelectsWithRightClickSelectAndKeepsASelectionOfTwo) {
  tree->SetItemFocused(Item(0));
  Send(WM_RBUTTONDOWN, MK_RBUTTON, 250, RowY(4));
  Send(WM_RBUTTONUP, 0, 250, RowY(4));
  EXPECT_EQ(Selection(), "t2");
  EXPECT_EQ(Focused(), "t2");
  // A second selected item changes the rule for the next right press: it hits t0, outside the
  // selection, and still leaves both t2 and t3 and the focus alone.
  Item(5)->SetSelected(true);
  Send(WM_RBUTTONDOWN, MK_RBUTTON, 250, RowY(0));
  EXPECT_EQ(Selection(), "t2 t3") << "the context menu acts on the selection";
  EXPECT_EQ(Focused(), "t2");
  // Without right click select the press on t1 does nothing, even though the selection is now
  // empty.
  tree->SetRightClickSelect(false);
  tree->DeselectAll();
  Send(WM_RBUTTONDOWN, MK_RBUTTON, 250, RowY(1));
  EXPECT_EQ(Selection(), "");
  EXPECT_EQ(Focused(), "t2");
}

// --- buttons, double clicks, empty space and columns

TEST_F(TreeMouseTest, TheButtonExpandsAndScrollsJustEnoughToShowTheChildren) {
  // Thirty rows of 16 pixels make 480, more than the 200 of the tree, so there is something to
  // scroll.
  Fill(30);
  TKlTreeItem* parent = Item(10);
  {
    TKlTreeUpdateBracket b(tree);
    for (int i = 0; i < 3; ++i) Add(parent, L"child");
  }
  // With a client height of 200, 12 whole rows fit and the position is 10 - (12 - 2) = 0, which
  // puts item 10 on row 10. Its children take rows 11 to 13, ending at 224, so two rows of
  // scrolling are needed.
  const int height = view->ClientHeight();
  // The parent is the second row from the bottom.
  tree->SetVPosition(10 - (height / kRow - 2));
  int row = view->Rows()->IndexOf(parent);
  ASSERT_GE(row, 0);
  Paint();
  sink.Take();
  const int top = tree->TopIndex();
  Click(XOf(hpButton, row), RowY(row));
  EXPECT_TRUE(parent->GetExpanded());
  EXPECT_EQ(Selection(), "") << "the button selects nothing";
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{"down", "click", "up"}));
  TKlTreeItem* last = parent->GetLastChild();
  ASSERT_TRUE(tree->IsInView(last));
  TRect r = view->GetItemRect(view->Rows()->IndexOf(last));
  // The two checks bound the scrolling from both sides: the last child is fully visible, and
  // another whole row below it would not fit.
  EXPECT_LT(r.Bottom, height) << "the children are shown";
  EXPECT_GE(r.Bottom + kRow, height) << "by whole rows, no more than needed";
  EXPECT_GT(tree->TopIndex(), top);
  EXPECT_TRUE(tree->IsInView(parent));
  // A second click collapses without scrolling.
  const int scrolled = tree->TopIndex();
  // Scrolling has moved the parent to another row, so its row is looked up again and the view
  // repainted before the button is searched.
  row = view->Rows()->IndexOf(parent);
  Paint();
  Click(XOf(hpButton, row), RowY(row));
  EXPECT_FALSE(parent->GetExpanded());
  EXPECT_EQ(tree->TopIndex(), scrolled);
}

TEST_F(TreeMouseTest, ADoubleClickOnTheButtonTogglesAgainOnlyWithFullRowSelect) {
  Fill(3);
  Add(Item(0), L"child");
  for (bool fullRow : {false, true}) {
    SCOPED_TRACE(fullRow ? "full row select" : "without full row select");
    tree->SetFullRowSelect(fullRow);
    // Both rounds must begin collapsed, since the first one ends with the item expanded.
    Item(0)->Collapse(false);
    Paint();
    const int x = XOf(hpButton, 0);
    Press(x, RowY(0));
    Release(x, RowY(0));
    EXPECT_TRUE(Item(0)->GetExpanded());
    // In a real double click this message replaces the second button-down, so the sequence is
    // down, up, double click, up. With full row select it collapses the item the first press
    // opened.
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, x, RowY(0));
    Release(x, RowY(0));
    EXPECT_EQ(Item(0)->GetExpanded(), !fullRow);
  }
}

TEST_F(TreeMouseTest, ADoubleClickOnTheTextToggles) {
  Fill(3);
  Add(Item(1), L"child");
  tree->SetFullRowSelect(false);
  Paint();
  const int x = XOf(hpText, 1);
  // The first click of the pair must not toggle, or the double click would leave the item
  // collapsed again.
  Click(x, RowY(1));
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, x, RowY(1));
  Release(x, RowY(1));
  EXPECT_TRUE(Item(1)->GetExpanded());
  // The item is expanded at this point, so a double click that still toggled would collapse it and
  // fail the check.
  tree->SetExpandOnDblClick(false);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, x, RowY(1));
  EXPECT_TRUE(Item(1)->GetExpanded());
}

TEST_F(TreeMouseTest, AClickBelowTheRowsClearsTheFocusUnlessAlwaysKeepFocus) {
  Fill(3);
  tree->SetItemFocused(Item(1));
  tree->SetAlwaysKeepFocus(true);
  // y is 3 * 16 + 10 = 58, below the last row, which ends before 48.
  Click(20, 3 * kRow + 10);
  EXPECT_EQ(Focused(), "t1");
  tree->SetAlwaysKeepFocus(false);
  Click(20, 3 * kRow + 10);
  EXPECT_EQ(Focused(), "nil");
}

TEST_F(TreeMouseTest, AColumnWithoutClickSelectSwallowsThePress) {
  Fill(3);
  tree->HeaderSections()->AddSection()->SetWidth(150);
  TKlHeaderSection* column = tree->HeaderSections()->AddSection();
  column->SetWidth(100);
  tree->SetShowColumns(true);
  column->SetClickSelect(false);
  sink.Take();
  // The sections span 0 to 149 and 150 to 249, so x 200 lies in the second one. The press is
  // dropped before OnMouseDown, not just before the selection.
  Press(200, RowY(1));
  EXPECT_EQ(sink.Take(), std::vector<std::string>{});
  EXPECT_EQ(Focused(), "nil");
  Release(200, RowY(1));
  column->SetClickSelect(true);
  Press(200, RowY(1));
  EXPECT_EQ(Focused(), "t1");
  EXPECT_EQ(sink.Take().back(), "down");
  Release(200, RowY(1));
}

TEST_F(TreeMouseTest, PressesOnADisabledItemChangeNothing) {
  Fill(3);
  tree->SetItemFocused(Item(0));
  Item(1)->SetEnabled(false);
  sink.Take();
  Click(250, RowY(1));
  EXPECT_EQ(Focused(), "t0");
  // A press on a disabled item still fires OnMouseDown, but its release gives neither OnClick nor
  // OnMouseUp.
  EXPECT_EQ(sink.Take(), std::vector<std::string>{"down"}) << "the release is not passed on";
  tree->SetIgnoreEnabled(true);
  Click(250, RowY(1));
  EXPECT_EQ(Focused(), "t1");
}

// --- the selection frame

class TreeMouseFrameTest : public TreeMouseTest {
 protected:
  void SetUp() override {
    TreeMouseTest::SetUp();
    Fill(5);
  }
  void TearDown() override {
    // The simulated key state belongs to the thread, not to the form. Left down, Ctrl would reach
    // the tests that run later.
    SetCtrl(false);
    TreeMouseTest::TearDown();
  }
  // Changes the entry of Ctrl and writes the others back as read. The high bit, 0x80, marks a key
  // as down.
  void SetCtrl(bool Down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = Down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  // Moves carry the left button by default and no MK_CONTROL; the frame tests supply Ctrl through
  // SetCtrl instead.
  void Move(int X, int Y, WPARAM Keys = MK_LBUTTON) { Send(WM_MOUSEMOVE, Keys, X, Y); }
  // 5 * 16 + 20 = 100, which is 20 pixels under the last of the five rows.
  const int below = 5 * kRow + 20;
};

TEST_F(TreeMouseFrameTest, APressBelowTheRowsAndAMoveOfFivePixelsStartsAFrame) {
  tree->SetDragAllowed(true);
  tree->SetItemFocused(Item(1));
  Select({3});
  Press(20, below);
  Move(20, below - 4);
  EXPECT_FALSE(view->FrameSelecting()) << "4 pixels are not enough";
  EXPECT_EQ(Selection(), "t1 t3");
  // The press was at (20, 100) and the pointer is now at (23, 96). Neither axis has moved 5
  // pixels, but the straight distance is: 3 and 4 give 5.
  Move(23, below - 4);
  EXPECT_TRUE(view->FrameSelecting());
  EXPECT_EQ(Selection(), "") << "without Ctrl the frame starts a new selection";
  // The frame now reaches from y 100 up to 56, the middle of t3, and so touches t3 and t4. Partly
  // covered rows count.
  Move(23, RowY(3));
  EXPECT_EQ(Selection(), "t3 t4");
  sink.Take();
  Release(23, RowY(3));
  EXPECT_FALSE(view->FrameSelecting());
  EXPECT_EQ(Selection(), "t3 t4") << "the selection made stays";
  EXPECT_EQ(sink.Take(), std::vector<std::string>{}) << "no OnClick, no OnMouseUp";
}

TEST_F(TreeMouseFrameTest, AFrameWithCtrlInvertsTheFramedItemsAndMovingBackUndoesIt) {
  tree->SetItemFocused(Item(0));
  Select({3});
  Press(20, below);
  // Ctrl goes down after the press and before the frame starts, so what counts is the key state at
  // the start of the frame, not at the press.
  SetCtrl(true);
  Move(20, below - 5);
  ASSERT_TRUE(view->FrameSelecting());
  EXPECT_EQ(Selection(), "t0 t3") << "with Ctrl the selection stays";
  // Inversion is measured against the selection at the start, t0 and t3: framing t2 to t4 adds t2
  // and t4 and drops t3. An item that leaves the frame gets its starting state back, which is why
  // the steps below can be undone by moving down.
  Move(20, RowY(2));
  EXPECT_EQ(Selection(), "t0 t2 t4") << "t2, t3 and t4 inverted";
  Move(20, RowY(3));
  EXPECT_EQ(Selection(), "t0 t4") << "t2 left the frame";
  Move(20, below);
  EXPECT_EQ(Selection(), "t0 t3") << "back below the rows: nothing framed";
  Move(20, RowY(1));
  Release(20, RowY(1));
  EXPECT_EQ(Selection(), "t0 t1 t2 t4");
}

TEST_F(TreeMouseFrameTest, ARightPressOrTheLossOfTheCaptureEndsTheFrame) {
  Press(20, below);
  Move(20, below - 5);
  Move(20, RowY(2));
  ASSERT_TRUE(view->FrameSelecting());
  Send(WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, 20, RowY(2));
  EXPECT_FALSE(view->FrameSelecting());
  EXPECT_EQ(Selection(), "t2 t3 t4");
  // Ends the left press whose frame the right button has already stopped, so the next press starts
  // fresh.
  Release(20, RowY(2));
  Press(20, below);
  // One large move both starts the frame and extends it; no small first step is needed.
  Move(20, RowY(3));
  ASSERT_TRUE(view->FrameSelecting());
  view->Perform(WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(view->FrameSelecting());
  // The mouse capture must be given up along with the frame, otherwise later mouse input would
  // keep going to the view.
  EXPECT_EQ(GetCapture(), nullptr);
}

// --- hot tracking

TEST_F(TreeMouseTest, HotTrackingSkipsDisabledRowsAndLeavingClearsTheHotItem) {
  Fill(3);
  Item(1)->SetEnabled(false);
  sink.Take();
  // Four moves give two events: entering t0 fires, moving inside t0 does not, entering disabled t1
  // reports the loss of t0, and moving inside t1 is silent again.
  Send(WM_MOUSEMOVE, 0, 20, RowY(0));
  Send(WM_MOUSEMOVE, 0, 30, RowY(0));
  Send(WM_MOUSEMOVE, 0, 20, RowY(1));
  Send(WM_MOUSEMOVE, 0, 40, RowY(1) + 2);
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{"hot nil t0", "hot t0 nil"}));
  Send(WM_MOUSEMOVE, 0, 20, RowY(2));
  // The field is read directly because leaving the view clears it without firing an event.
  EXPECT_EQ(view->FTrackItem, Item(2));
  sink.Take();
  view->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(view->FTrackItem, nullptr);
  EXPECT_EQ(sink.Take(), std::vector<std::string>{}) << "leaving fires no OnHotTrack";
  tree->SetTracking(false);
  Send(WM_MOUSEMOVE, 0, 20, RowY(0));
  EXPECT_EQ(view->FTrackItem, nullptr);
}

}  // namespace tree_mouse_test
