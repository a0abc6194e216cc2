// In-place editing: choosing the editor, starting an edit (value, type and
// rectangle), ending it with and without the write-back, and the edit timer
// a second click arms, with real timers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditFixtures.h"
#include "KlTreeConsts.h"
#include "PumpMessages.h"
#include "StdCtrls.h"

namespace tree_edit_test {

using namespace tree_tests;

// Fixture for edits without columns: one fake editor that takes only sftText, registered with the
// tree. Tests play the user through the editor's Finish or the tree's EndEdit, then check the
// item, the view's edit fields and the log of outcomes.
class TreeEditTest : public EditTreeTest {
 protected:
  // The base SetUp must run first, since the form and tree used below come from it.
  void SetUp() override {
    EditTreeTest::SetUp();
    editor = Create<TFakeEditor>(form);
    editor->SetTypes(TKlFieldTypes{sftText});
    editor->SetTree(tree);
    Handle(editor->OnAfterOperation, [this](TObject*, bool& Accepted, bool&) {
      after.push_back(Accepted ? "accepted" : "cancelled");
    });
  }
  TFakeEditor* editor = nullptr;
  // One entry per ended edit, in order, so comparing the whole vector checks both how many edits
  // ended and how each ended.
  std::vector<std::string> after;
};

TEST_F(TreeEditTest, AnAcceptedEditOfTheMainTextWritesItBack) {
  TKlTreeItem* item = Add(L"alpha");
  // Section -1 asks for the main text. Without columns the editor sees -1 as well; with columns
  // the same call reaches it as section 0.
  tree->EditItem(item, -1);
  ASSERT_TRUE(editor->shown);
  EXPECT_TRUE(tree->IsEditing());
  EXPECT_TRUE(editor->InEdit());
  EXPECT_EQ(editor->shownValue, L"alpha");
  EXPECT_EQ(editor->Item, item);
  EXPECT_EQ(editor->SectionIndex, -1);
  EXPECT_EQ(editor->FieldType, sftText);
  // Finish takes the typed value and whether the user accepts it. It ends the edit through the
  // tree, so item, editor and view are all checked afterwards.
  editor->Finish(L"beta", true);
  EXPECT_EQ(item->GetText(), L"beta");
  EXPECT_FALSE(editor->InEdit());
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(View()->FEditor, nullptr);
  EXPECT_EQ(after, (std::vector<std::string>{"accepted"}));
}

TEST_F(TreeEditTest, AWideTextComesBackUnchanged) {
  // Mixes several scripts with a character above U+FFFF, which takes two wchar_t units on Windows.
  // A detour through an ANSI code page, or a cut between the two units, would change the text.
  const WideString wide = L"Schl\u00fcssel \u0416\u4e2d\u2713 \U0001F511";
  TKlTreeItem* item = Add(wide.c_str());
  tree->EditItem(item, -1);
  EXPECT_EQ(editor->shownValue, wide);
  const WideString typed = L"\u03a9 \u05d0 \u4e2d\u6587";
  editor->Finish(typed, true);
  EXPECT_EQ(item->GetText(), typed);
}

TEST_F(TreeEditTest, ACancelledEditWritesNothing) {
  TKlTreeItem* item = Add(L"alpha");
  tree->EditItem(item, -1);
  editor->Finish(L"beta", false);
  EXPECT_EQ(item->GetText(), L"alpha");
  tree->EditItem(item, -1);
  // The true here means cancel: the text stays as it was and the log gets a second "cancelled".
  tree->EndEdit(true);
  EXPECT_EQ(item->GetText(), L"alpha");
  EXPECT_FALSE(editor->shown);
  EXPECT_EQ(after, (std::vector<std::string>{"cancelled", "cancelled"}));
}

TEST_F(TreeEditTest, TheOutcomeIsWhatCompleteOperationReceived) {
  TKlTreeItem* item = Add(L"alpha");
  // The handler flips both flags after the editor was told to accept. "beta" is still written, so
  // the write-back goes by what Finish passed on and not by what the handler leaves in Accepted.
  Handle(editor->OnAfterOperation, [](TObject*, bool& Accepted, bool& DefaultConversion) {
    Accepted = false;
    DefaultConversion = false;
  });
  tree->EditItem(item, -1);
  editor->Finish(L"beta", true);
  EXPECT_EQ(item->GetText(), L"beta");
}

TEST_F(TreeEditTest, AnEmptyCellOffersTheDefaultValueUnlessTheHandlerDeclines) {
  TKlTreeItem* item = Add(L"");
  editor->SetDefaultValueAsText(L"(new)");
  tree->EditItem(item, -1);
  EXPECT_EQ(editor->shownValue, L"(new)");
  // Cancelling keeps the cell empty, so the second edit meets the same condition and only the
  // handler makes the difference.
  tree->EndEdit(true);
  Handle(editor->OnBeforeOperation,
         [](TObject*, bool& DefaultConversion) { DefaultConversion = false; });
  tree->EditItem(item, -1);
  EXPECT_EQ(editor->shownValue, L"");
}

TEST_F(TreeEditTest, FindEditorTakesTheFirstRegisteredEditorOfTheType) {
  TFakeEditor* numbers = Create<TFakeEditor>(form);
  // Both editors now take sftText. The one from SetUp was registered earlier and wins for text,
  // while sftNumber is left to this one and sftDate to neither.
  numbers->SetTypes(TKlFieldTypes{sftNumber, sftText});
  numbers->SetTree(tree);
  TKlTreeInplaceManager* m = tree->InplaceManager();
  EXPECT_EQ(m->FindEditor(sftText), editor);
  EXPECT_EQ(m->FindEditor(sftNumber), numbers);
  EXPECT_EQ(m->FindEditor(sftDate), nullptr);
  // The cell's type chooses: the main text's type without columns.
  tree->SetMainTextType(sftNumber);
  tree->EditItem(Add(L"12"), -1);
  EXPECT_TRUE(numbers->shown);
  EXPECT_FALSE(editor->shown);
  EXPECT_EQ(numbers->FieldType, sftNumber);
}

TEST_F(TreeEditTest, OnTryEditMayVetoOrChangeTheType) {
  TKlTreeItem* item = Add(L"alpha");
  TFakeEditor* dates = Create<TFakeEditor>(form);
  dates->SetTypes(TKlFieldTypes{sftDate});
  dates->SetTree(tree);
  // Captured by reference, so the one handler vetoes the first attempt and lets the second
  // through.
  bool allow = false;
  Handle(tree->OnTryEdit, [&](TObject*, TKlTreeItem* I, int S, TKlFieldType& Type, bool& CanEdit) {
    EXPECT_EQ(I, item);
    EXPECT_EQ(S, -1);
    EXPECT_EQ(Type, sftText);
    // Type is changed even on the vetoed attempt, which must still open neither editor. Once
    // allowed, the editor is looked up by the changed type, so the date editor opens on a text
    // cell.
    Type = sftDate;
    CanEdit = allow;
  });
  tree->EditItem(item, -1);
  EXPECT_FALSE(editor->shown);
  EXPECT_FALSE(dates->shown);
  // A veto must leave no half-started edit behind: the view may not go on holding the item.
  EXPECT_EQ(View()->FEditedItem, nullptr);
  allow = true;
  tree->EditItem(item, -1);
  EXPECT_TRUE(dates->shown);
  EXPECT_EQ(dates->FieldType, sftDate);
}

TEST_F(TreeEditTest, WithoutAnEditorNothingHappens) {
  // Clearing the tree takes the editor out of the registered ones, so the lookup for sftText finds
  // nothing.
  editor->SetTree(nullptr);
  TKlTreeItem* item = Add(L"alpha");
  tree->EditItem(item, -1);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(View()->FEditor, nullptr);
  // OnInplaceEditorNeeded may supply one.
  Handle(tree->OnInplaceEditorNeeded,
         [&](TObject*, TKlTreeItem*, int, TKlFieldType Type, TKlTreeInplaceEditor*& Chosen) {
           EXPECT_EQ(Type, sftText);
           EXPECT_EQ(Chosen, nullptr);
           Chosen = editor;
         });
  tree->EditItem(item, -1);
  EXPECT_TRUE(editor->shown);
  EXPECT_EQ(editor->Tree(), tree) << "the editor is registered with the tree it edits";
}

TEST_F(TreeEditTest, ANilItemRaisesOnlyWhileEditingIsAllowed) {
  // Caught by hand and not with EXPECT_THROW, because the message is checked too. FAIL leaves the
  // test if nothing is thrown.
  try {
    tree->EditItem(nullptr, -1);
    FAIL() << "no exception";
  } catch (const EKlTreeError& e) {
    EXPECT_EQ(e.Message(), "KlTree item not specified");
  }
  // With in-place editing off, the call returns before it complains about the missing item, and a
  // real item opens no editor either.
  tree->SetDoInplaceEdit(false);
  EXPECT_NO_THROW(tree->EditItem(nullptr, -1));
  tree->EditItem(Add(L"alpha"), -1);
  EXPECT_FALSE(editor->shown);
}

TEST_F(TreeEditTest, DeletingAnItemCancelsTheEdit) {
  TKlTreeItem* item = Add(L"alpha");
  TKlTreeItem* bystander = Add(L"beta");
  tree->EditItem(item, -1);
  // Deleting any item ends the running edit, even one that is not being edited. Hence the two
  // "cancelled" entries at the end.
  tree->Items()->DeleteItem(bystander);
  EXPECT_FALSE(editor->shown);
  tree->EditItem(item, -1);
  tree->Items()->DeleteItem(item);
  EXPECT_FALSE(editor->shown);
  EXPECT_EQ(View()->FEditor, nullptr);
  EXPECT_EQ(View()->FEditedItem, nullptr);
  EXPECT_EQ(after, (std::vector<std::string>{"cancelled", "cancelled"}));
}

TEST_F(TreeEditTest, AnErrorWhileEndingThePreviousEditIsSwallowed) {
  TKlTreeItem* a = Add(L"alpha");
  TKlTreeItem* b = Add(L"beta");
  tree->EditItem(a, -1);
  bool raise = true;
  Handle(editor->OnAfterOperation, [&](TObject*, bool&, bool&) {
    if (raise) {
      // Cleared before the throw, so only the closing of the first edit fails and later endings
      // pass quietly.
      raise = false;
      throw Exception("closing failed");
    }
  });
  EXPECT_NO_THROW(tree->EditItem(b, -1));
  EXPECT_TRUE(editor->shown);
  EXPECT_EQ(editor->Item, b);
}

TEST_F(TreeEditTest, AFreedEditorLeavesTheView) {
  tree->EditItem(Add(L"alpha"), -1);
  // The editor is destroyed in the middle of an edit. The view must drop its pointer, or IsEditing
  // and EndEdit would work on a deleted object.
  editor->Free();
  EXPECT_EQ(View()->FEditor, nullptr);
  EXPECT_FALSE(tree->IsEditing());
  tree->EndEdit(true);  // nothing left to call
}

TEST_F(TreeEditTest, AnItemOffTheScreenIsScrolledIntoViewFirst) {
  TKlTreeItem* last = nullptr;
  for (int i = 0; i < 40; ++i) last = Add((L"item " + std::to_wstring(i)).c_str());
  // Precondition: the last of the 40 items must start without a row on the screen, or the test
  // would pass without any scrolling.
  ASSERT_LT(View()->Rows()->IndexOf(last), 0);
  tree->EditItem(last, -1);
  // Looked up only after EditItem, because scrolling changes which row shows the item. The
  // editor's rectangle must match the new row, not the place before the scroll.
  const int row = View()->Rows()->IndexOf(last);
  ASSERT_GE(row, 0);
  EXPECT_EQ(editor->shownRect.Top, Row(row).Top);
  EXPECT_EQ(editor->shownValue, L"item 39");
}

TEST_F(TreeEditTest, TheEndOfAnEditGivesTheFocusBackToTheView) {
  TEdit* other = Create<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(0, 220, 100, 20);
  // A window that is not visible cannot take the focus, so the form has to be shown before the
  // focus is moved around.
  form->Show();
  TKlTreeItem* item = Add(L"alpha");
  tree->EditItem(item, -1);
  other->SetFocus();  // the concrete editor's window would have it
  ASSERT_FALSE(View()->Focused());
  editor->Finish(L"beta", true);
  EXPECT_TRUE(View()->Focused());
  form->Hide();
}

// --- columns

class TreeColumnEditTest : public TreeEditTest {
 protected:
  // Four columns of 100 pixels. The item has its main text in section 0 and a single column text,
  // "first", which belongs to section 1; sections 2 and 3 have no text yet.
  void SetUp() override {
    TreeEditTest::SetUp();
    Columns({100, 100, 100, 100});
    item = Add(L"main");
    item->ColumnText()->Add(L"first");
  }
  TKlTreeItem* item = nullptr;
};

TEST_F(TreeColumnEditTest, AcceptingABeyondTheTextsAppendsEmptyOnes) {
  // Section 3 is entry 2 of ColumnText, because section 0 is the main text. The list holds only
  // entry 0, so accepting must add an empty entry 1 before "fourth" can go to entry 2, giving a
  // count of 3.
  tree->EditItem(item, 3);
  ASSERT_TRUE(editor->shown);
  EXPECT_EQ(editor->shownValue, L"");
  editor->Finish(L"fourth", true);
  TKlWideStringList* texts = item->ColumnText();
  ASSERT_EQ(texts->GetCount(), 3);
  EXPECT_EQ(texts->Get(0), L"first");
  EXPECT_EQ(texts->Get(1), L"");
  EXPECT_EQ(texts->Get(2), L"fourth");
  // Section -1 with columns is the main tree column.
  tree->EditItem(item, -1);
  EXPECT_EQ(editor->SectionIndex, 0);
  EXPECT_EQ(editor->shownValue, L"main");
  editor->Finish(L"renamed", true);
  EXPECT_EQ(item->GetText(), L"renamed");
}

TEST_F(TreeColumnEditTest, TheSectionsTypeAndAStylesCellTypeChooseTheEditor) {
  TFakeEditor* numbers = Create<TFakeEditor>(form);
  numbers->SetTypes(TKlFieldTypes{sftNumber});
  numbers->SetTree(tree);
  Section(1)->SetFieldType(sftNumber);
  tree->EditItem(item, 1);
  EXPECT_TRUE(numbers->shown);
  EXPECT_EQ(numbers->shownValue, L"first");
  tree->EndEdit(true);
  item->SetUseStyles(true);
  item->AddStyle()->CellType = sftText;
  tree->EditItem(item, 1);
  EXPECT_TRUE(editor->shown) << "the style's cell type wins over the section's";
}

TEST_F(TreeColumnEditTest, AnInvisibleSectionIsNotEdited) {
  Section(2)->SetVisible(false);
  tree->EditItem(item, 2);
  EXPECT_FALSE(editor->shown);
  EXPECT_EQ(View()->FEditedItem, nullptr);
}

TEST_F(TreeColumnEditTest, VirtualModeStoresNothing) {
  tree->SetVirtualityLevel(vlTextAndStyles);
  Handle(tree->OnVirtualTextNeeded, [](TObject*, TKlTreeItem*, int S, WideString& Text) {
    Text = L"virtual " + std::to_wstring(S);
  });
  // Counts change notifications, so a write of the main text would be noticed even if GetText did
  // not reveal it.
  int changes = 0;
  Handle(tree->OnItemChange, [&](TObject*, TKlTreeItem*, TItemChangeMode) { ++changes; });
  tree->EditItem(item, 2);
  EXPECT_EQ(editor->shownValue, L"virtual 2");
  editor->Finish(L"typed", true);
  // Section 0 is the main text, which takes another write path than the column texts, so both are
  // tried.
  tree->EditItem(item, 0);
  EXPECT_EQ(editor->shownValue, item->GetText());
  editor->Finish(L"typed", true);
  EXPECT_EQ(changes, 0) << "the main text was not written";
  TKlWideStringList* texts = item->ColumnText();
  // One entry is the "first" from SetUp. Accepting section 2 outside virtual mode would have
  // brought the count to 2.
  EXPECT_TRUE(!texts || texts->GetCount() == 1) << "no column text was written";
  tree->SetVirtualityLevel(vlNone);
}

// --- the edit rectangle

TEST_F(TreeEditTest, TheMainTextsRectangleRunsFromTheTextToTheEdge) {
  TKlTreeItem* item = Add(L"alpha");
  // Text edges set by hand give the rectangle known numbers: from 20 to the view's right edge, or
  // from 0 to 60 once the tree is right-aligned.
  item->TextLeft = 20;
  item->TextRight = 60;
  const int w = View()->ClientWidth();
  const TRect row = Row(0);
  tree->EditItem(item, -1);
  EXPECT_EQ(editor->shownRect, TRect(20, row.Top, w - 1, row.Bottom));
  tree->SetRightAlignedTree(true);
  // Set again after the switch, so the expected 0 to 60 does not depend on what changing the
  // alignment does to these fields.
  item->TextLeft = 20;
  item->TextRight = 60;
  tree->EditItem(item, -1);
  EXPECT_EQ(editor->shownRect, TRect(0, row.Top, 60, row.Bottom));
}

TEST_F(TreeEditTest, AColumnsRectangleFollowsItsSectionAndScrollsItIntoView) {
  // With 200 pixels each, section 1 spans 200 to 400 and section 3 spans 600 to 800. The
  // rectangle's right side is cut at the client width less one.
  Columns({200, 200, 200, 200});
  TKlTreeItem* item = Add(L"alpha");
  item->ColumnText()->Add(L"b");
  item->ColumnText()->Add(L"c");
  const int w = View()->ClientWidth();
  const TRect row = Row(0);
  tree->EditItem(item, 1);
  EXPECT_EQ(tree->LeftPosition(), 0);
  EXPECT_EQ(editor->shownRect, TRect(200, row.Top, std::min(400, w - 1), row.Bottom));
  tree->EditItem(item, 3);
  // The scroll offset is read back and not assumed, and the expected edges shift by it. With an
  // offset of 400, for example, section 3 would run from 200 to 400.
  const int lp = tree->LeftPosition();
  EXPECT_GT(lp, 0) << "the section's left edge was beyond the view";
  EXPECT_EQ(editor->shownRect, TRect(600 - lp, row.Top, std::min(800 - lp, w - 1), row.Bottom));
  tree->SetLeftPosition(0);
  tree->SetRightAlignedTree(true);
  tree->EditItem(item, 1);
  // x = the section's right - width, inside the view: no scrolling.
  // The sections run from the right: take their edges as the header has them.
  EXPECT_EQ(tree->LeftPosition(), 0);
  EXPECT_EQ(editor->shownRect,
            TRect(std::max(0, Section(1)->Left()), row.Top, Section(1)->Right(), row.Bottom));
}

// --- the edit timer armed by clicks

class TreeArmTest : public TreeEditTest {
 protected:
  // Makes clicks able to arm an edit: the sections are Editable and the delay is a short 60 ms. y
  // lies 4 pixels below the top of the item's row.
  void SetUp() override {
    TreeEditTest::SetUp();
    Columns({100, 100, 100});
    for (int i = 0; i < 3; ++i) Section(i)->SetEditable(true);
    item = Add(L"alpha");
    tree->SetInplaceEditorDelay(60);
    y = Row(0).Top + 4;
  }
  // A click on the item's cell in a column other than the main one.
  void ClickCell(int SectionIndex) { Click(SectionIndex * 100 + 10, y); }
  // The timer object may not exist yet, so the pointer is tested before its state.
  bool Armed() { return View()->FEditTimer && View()->FEditTimer->Enabled(); }
  void Pump() {
    // Takes what is queued for the windows of this thread and returns without waiting. Timer
    // messages arrive only through such a loop, so an armed edit cannot open while a test merely
    // sleeps.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // Runs the message loop until the editor shows or Ms pass. A wait for the
  // editor to show gives it long (the deadline only matters when it never
  // does); a wait that must end without it passes a short time.
  static constexpr int kDeadline = 30000;
  bool ShownWithin(int Ms) {
    const DWORD start = GetTickCount();
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps around to
    // zero.
    while (!editor->shown && static_cast<int>(GetTickCount() - start) < Ms) {
      Pump();
      Sleep(5);
    }
    return editor->shown;
  }
  TKlTreeItem* item = nullptr;
  int y = 0;
};

TEST_F(TreeArmTest, ASecondClickStartsTheEditAfterTheDelay) {
  ClickCell(1);
  EXPECT_FALSE(Armed()) << "a first click only records the item";
  Sleep(GetDoubleClickTime() + 20);  // two single clicks, not a double click
  Pump();
  // Taken before the click: the timer starts inside it, and a slow click
  // would otherwise eat into the measured delay.
  const DWORD released = GetTickCount();
  ClickCell(1);
  ASSERT_TRUE(Armed());
  EXPECT_EQ(View()->FEditTimer->Interval(), 60u);
  EXPECT_FALSE(editor->shown);
  ASSERT_TRUE(ShownWithin(kDeadline));
  // 10 ms less than the interval, because GetTickCount advances in coarse steps and may show
  // slightly less than the real wait.
  EXPECT_GE(static_cast<int>(GetTickCount() - released), 50);
  EXPECT_EQ(editor->Item, item);
  EXPECT_EQ(editor->SectionIndex, 1);
  // The timer works once per arming; left enabled, it would start the edit again.
  EXPECT_FALSE(Armed());
}

// An armed edit waits only while nothing else happens: a key or a press
// anywhere in the thread, a move of the focus to another item (also one that
// comes back) or the keys going elsewhere end the wait, and no edit opens.
TEST_F(TreeArmTest, TheWaitEndsAtTheNextKeyPressOrFocusMove) {
  TKlTreeItem* other = Add(L"beta");
  const struct {
    const char* what;
    std::function<void()> step;
  } cases[] = {
      {"a key", [&] { PostMessageA(View()->Handle(), WM_KEYDOWN, VK_SHIFT, 0); }},
      {"a press elsewhere",
       [&] { PostMessageA(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 280)); }},
      {"a focus move and back",
       [&] {
         // The focus ends on the item where it began, so comparing the focused item when the timer
         // fires would miss the move. The move itself has to stop the wait.
         tree->SetItemFocused(other);
         tree->SetItemFocused(item);
       }},
      {"the keys elsewhere", [&] { SendMessageA(View()->Handle(), WM_KILLFOCUS, 0, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so ShownWithin reports only an editor opened in this round.
    editor->shown = 0;
    Sleep(GetDoubleClickTime() + 20);
    Pump();
    // The first click of the test records the item; after it every click is
    // a second one.
    ClickCell(1);
    if (!Armed()) {
      Sleep(GetDoubleClickTime() + 20);
      ClickCell(1);
    }
    ASSERT_TRUE(Armed());
    c.step();
    // The key and the press are posted, so they take effect only when the queue is emptied here.
    // The other two steps have already acted directly.
    Pump();
    EXPECT_FALSE(Armed());
    // 150 ms is more than twice the 60 ms delay, enough for a timer that was still running to show
    // itself.
    EXPECT_FALSE(ShownWithin(150));
  }
}

TEST_F(TreeArmTest, ADoubleClickNeverEdits) {
  ClickCell(1);
  ClickCell(1);  // armed; the double click's message follows
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 110, y);
  EXPECT_FALSE(Armed()) << "the double click stops the timer";
  Release(110, y);
  EXPECT_FALSE(Armed()) << "the release of the double click";
  ClickCell(1);
  EXPECT_FALSE(Armed()) << "the next click is a first click again";
  EXPECT_FALSE(ShownWithin(150));
  // The click before this one recorded the item afresh, so this is a second click and arms again:
  // the double click stopped one edit without blocking later ones.
  ClickCell(1);
  EXPECT_TRUE(Armed());
}

TEST_F(TreeArmTest, QuickEditModeArmsOnTheFirstClick) {
  tree->SetQuickEditMode(true);
  ClickCell(2);
  EXPECT_TRUE(Armed());
  EXPECT_TRUE(ShownWithin(kDeadline));
  EXPECT_EQ(editor->SectionIndex, 2);
}

TEST_F(TreeArmTest, AnotherColumnArmsOnlyOnAFurtherClickThere) {
  ClickCell(1);
  // A click in another column counts as a first click there: it records the new cell, and only the
  // next click in the same column arms.
  ClickCell(2);
  EXPECT_FALSE(Armed());
  ClickCell(2);
  EXPECT_TRUE(Armed());
}

TEST_F(TreeArmTest, ClicksThatDoNotQualifyArmNothing) {
  // Each case differs from the first in one condition only, so a failure names the rule that
  // broke. An x of 310 lies past the three columns of 100.
  struct TCase {
    const char* name;
    int releaseDx, x;
    bool dragged, editable, allowEdit, doInplaceEdit;
  };
  const TCase cases[] = {
      {"qualifying", 0, 110, false, true, true, true},
      {"released away from the press", 3, 110, false, true, true, true},
      {"beside the row, right of the columns", 0, 310, false, true, true, true},
      {"a drag started", 0, 110, true, true, true, true},
      {"a section that is not Editable", 0, 110, false, false, true, true},
      {"an item without AllowEdit", 0, 110, false, true, false, true},
      {"DoInplaceEdit off", 0, 110, false, true, true, false},
  };
  for (const TCase& c : cases) {
    Section(1)->SetEditable(c.editable);
    item->SetAllowEdit(c.allowEdit);
    tree->SetDoInplaceEdit(c.doInplaceEdit);
    // The full click records the cell. The press and release that follow form the second click,
    // taken apart so that the drag flag can be set between them.
    Click(c.x, y);
    Press(c.x, y);
    View()->FDragOrDblClick = c.dragged;  // what a drag start leaves
    Release(c.x + c.releaseDx, y);
    // Only the first case may arm. The loop variable is a reference, so its address tells which
    // case is running.
    EXPECT_EQ(Armed(), &c == &cases[0]) << c.name;
    EXPECT_FALSE(View()->FDragOrDblClick) << c.name;
    // Also stops the timer the first case armed, so every case starts unarmed and with no recorded
    // click.
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 110, y);  // forget the clicks
    Release(110, y);
  }
}

TEST_F(TreeArmTest, WithoutColumnsTheDelayIsTheDoubleClickTime) {
  tree->SetShowColumns(false);
  // Hiding the columns changes the layout, and TextLeft is read next to aim the click, so the rows
  // are painted first to bring it up to date.
  PaintRows();
  const int x = item->TextLeft + 2;
  Click(x, y);
  Click(x, y);
  ASSERT_TRUE(Armed());
  // The 60 ms set in SetUp does not apply here.
  EXPECT_EQ(View()->FEditTimer->Interval(), GetDoubleClickTime());
  EXPECT_EQ(View()->FEditSection, -1);
  ASSERT_TRUE(ShownWithin(kDeadline));
  EXPECT_EQ(editor->SectionIndex, -1);
  EXPECT_EQ(editor->shownValue, L"alpha");
}

TEST_F(TreeArmTest, WithoutAnyEditorTheTimerStartsNothing) {
  editor->SetTree(nullptr);
  ClickCell(1);
  ClickCell(1);
  // Arming does not ask whether an editor exists; that is decided only when the timer fires.
  ASSERT_TRUE(Armed());
  // Returns once the timer is off or the deadline passes, so the check that follows is what
  // reports a timer that never fired.
  PumpMessagesUntil([&] { return !Armed(); }, kDeadline);
  EXPECT_FALSE(Armed()) << "the timer fired";
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(View()->FEditor, nullptr);
}

}  // namespace tree_edit_test
