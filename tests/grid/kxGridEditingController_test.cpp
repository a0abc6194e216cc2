// In-place editing of grid cells with real text editors: keys routed from
// the editor (Esc, Enter), posting and refusing values, the editor parked
// while its cell is scrolled away, and editors dropped with their
// properties.
#include <gtest/gtest.h>

#include "Forms.h"
#include "SysUtils.h"
#include "TableViewFixture.h"
#include "kxEditRepository.h"
#include "kxGridSite.h"
#include "kxInplaceEdit.h"

namespace grid_editing_controller_tests {

using namespace table_view_fixture;

// Supplies text edit properties from outside a grid item, so a test can replace the properties an
// item edits with.
class TTextRepositoryItem : public TkxEditRepositoryItem {
  KL_CLASS(TTextRepositoryItem, TkxEditRepositoryItem)
 public:
  using TkxEditRepositoryItem::TkxEditRepositoryItem;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TkxTextEditProperties::StaticClass();
  }
};

// Refuses every value, as a validating editor does.
struct TRefuser : TObject {
  // Matches the validate event it is bound to. Setting AError is what refuses the value; the tests
  // then expect the key or exit handler to throw EAbort.
  void Validate(TObject*, Variant&, AnsiString& AText, bool& AError) {
    AError = true;
    AText = "";
  }
};

// Every test starts with a shown form, the focus in the grid site and cell selection on, because
// the controller opens no editor when the last two are lacking.
class GridEditingControllerTest : public TableViewTest {
 protected:
  void SetUp() override {
    TableViewTest::SetUp();
    // Windows gives the focus only to a visible window, so the form is shown before the site asks
    // for it.
    ShowOnTop(form);
    view->GetSite()->SetFocus();
    view->GetOptionsSelection()->SetCellSelect(true);
    ec = controller->EditingController();
  }
  // The editor of AItem on row ARow, open and focused.
  TkxCustomEdit* Open(int ARow, int AItem) {
    // The row is focused and laid out first so that the focused cell has a place for the editor;
    // ShowEdit(nullptr) then takes the focused item. Failed checks here do not stop the test, so
    // callers test the result for null themselves.
    Focus(ARow);
    Layout();
    controller->SetFocusedItem(view->Items(AItem));
    ec->ShowEdit(nullptr);
    EXPECT_TRUE(ec->IsEditing());
    TkxCustomEdit* edit = ec->InplaceEdit();
    EXPECT_NE(edit, nullptr);
    return edit;
  }
  // The user's typing, as the editor takes it.
  static void Type(TkxCustomEdit* AEdit, const char* AText) {
    // Starts as false, so a true result can come only from the editor's OnEditing handler.
    bool canEdit = false;
    AEdit->OnEditing(AEdit, canEdit);  // the record goes into editing first
    EXPECT_TRUE(canEdit);
    AEdit->SetEditValue(AnsiString(AText));
    // The value is assigned from code, so the marks of a user's change are set by hand. Esc and
    // Enter are judged by a modified editor.
    AEdit->SetModified(true);
    AEdit->SetModifiedAfterEnter(true);
  }
  // Runs the handler the controller hooked to the editor. AKey is a local copy the handler can
  // change: 0 comes back when the key was consumed, the key itself when it goes on to the form.
  WORD EditorKey(TkxCustomEdit* AEdit, WORD AKey) {
    AEdit->OnKeyDown(AEdit, AKey, {});
    return AKey;
  }
  // Reads the data controller and not the editor, which shows whether a value was really posted.
  AnsiString Value(int ARow, int AItem) { return AnsiString(dc->GetValue(ARow, AItem)); }

  TkxGridEditingController* ec = nullptr;
};

TEST_F(GridEditingControllerTest, TheEditorSitsOverTheFocusedCellWithItsValue) {
  // Read before the editor opens, to prove at the end that colouring the editor left the grid's
  // font alone.
  const TColor gridFont = grid->Font()->Color();
  TkxCustomEdit* edit = Open(2, 1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Parent(), view->GetSite());
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(AnsiString(edit->EditValue()), "login2");
  TRect cell;
  view->Items(1)->GetFocusedCellViewInfo()->GetEditBounds(cell);
  EXPECT_EQ(edit->Left(), cell.Left);
  EXPECT_EQ(edit->Top(), cell.Top);
  EXPECT_EQ(edit->Width(), cell.Width());
  // The editor takes the cell's text colour; the grid's own font stays.
  const TColor text = view->Items(1)->GetFocusedCellViewInfo()->Params.TextColor;
  // If the two colours were equal, the next two checks could not tell the editor's font from the
  // grid's.
  ASSERT_NE(text, gridFont);
  EXPECT_EQ(edit->Style()->FontColor(), text);
  EXPECT_EQ(grid->Font()->Color(), gridFont);
  EXPECT_FALSE(view->GetSite()->TabStop());
  // Shown again later, the cached editor is reused.
  ec->HideEdit(false);
  // Hiding detaches the editor from the site but does not destroy it, which is why opening row 3
  // of the same item gives the same pointer and the list still holds one editor.
  EXPECT_EQ(edit->Parent(), nullptr);
  EXPECT_TRUE(view->GetSite()->Focused());
  EXPECT_EQ(Open(3, 1), edit);
  EXPECT_EQ(ec->EditList()->Count(), 1);
}

TEST_F(GridEditingControllerTest, EscapeAndEnterInTheEditor) {
  struct Case {
    const char* what;
    WORD key;
    const char* typed;  // nil: nothing typed
    bool goToNextCell;
    // What the key is after the handler ran; 0 means the grid used it up and the form will not see
    // it.
    WORD keyAfter;
    const char* stored;
    int focusedItem;
    bool editingAfter;
  } cases[] = {
      {"Esc unmodified hides and reaches the form", VK_ESCAPE, nullptr, false, VK_ESCAPE, "login2",
       1, false},
      {"Esc modified is consumed and keeps the old value", VK_ESCAPE, "typed", false, 0, "login2",
       1, false},
      {"Enter posts and closes, the row stays", VK_RETURN, "typed", false, 0, "typed", 1, false},
      {"Enter with GoToNextCellOnEnter posts and reopens on the next cell", VK_RETURN, "typed",
       true, 0, "typed", 2, true},
  };
  for (const Case& c : cases) {
    view->OptionsBehavior()->SetGoToNextCellOnEnter(c.goToNextCell);
    // Earlier cases leave "typed" in the cell, so the value is put back before the editor opens
    // and loads it.
    dc->SetValue(2, 1, AnsiString("login2"));
    TkxCustomEdit* edit = Open(2, 1);
    ASSERT_NE(edit, nullptr) << c.what;
    if (c.typed) Type(edit, c.typed);
    EXPECT_EQ(EditorKey(edit, c.key), c.keyAfter) << c.what;
    EXPECT_EQ(Value(2, 1), c.stored) << c.what;
    // The focused row is 2 after every case; Enter moves at most to the next item of the same row.
    EXPECT_EQ(Focused(), 2) << c.what;
    EXPECT_EQ(controller->FocusedItem(), view->Items(c.focusedItem)) << c.what;
    EXPECT_EQ(ec->IsEditing(), c.editingAfter) << c.what;
    if (c.editingAfter) {
      EXPECT_EQ(ec->EditingItem(), view->Items(c.focusedItem)) << c.what;
      EXPECT_NE(ec->InplaceEdit(), nullptr) << c.what;
    }
    // The last case leaves an editor open on the next cell. It is closed first and then the
    // record's editing is cancelled, so that a case does not start with the state of the one
    // before.
    ec->HideEdit(false);
    dc->Cancel();
  }
}

TEST_F(GridEditingControllerTest, ARefusedValueKeepsTheEditorAndPostsNothing) {
  // Must outlive its use as an event target, so the handler is taken off again before the test
  // ends.
  TRefuser refuser;
  TkxCustomEdit* edit = Open(2, 1);
  ASSERT_NE(edit, nullptr);
  edit->GetActiveProperties()->OnValidate = TkxEditValidateEvent(&refuser, &TRefuser::Validate);
  Type(edit, "typed");
  // Enter tries to post, the handler refuses, and the exception leaves the key handler before the
  // editor is closed.
  EXPECT_THROW(EditorKey(edit, VK_RETURN), EAbort);
  EXPECT_TRUE(ec->IsEditing());
  EXPECT_EQ(ec->InplaceEdit(), edit);
  EXPECT_EQ(Value(2, 1), "login2");
  // Leaving the editor the same way takes the focus back to it.
  EXPECT_THROW(edit->OnExit(edit), EAbort);
  EXPECT_TRUE(ec->IsEditing());
  edit->GetActiveProperties()->OnValidate = nullptr;
  // Passing false gives up the typed text: the stored value is still login2 although no handler
  // refuses it any more.
  ec->HideEdit(false);
  EXPECT_EQ(Value(2, 1), "login2");
}

TEST_F(GridEditingControllerTest, ScrolledAwayTheEditorIsParkedAndComesBack) {
  TkxCustomEdit* edit = Open(1, 0);
  ASSERT_NE(edit, nullptr);
  int left = edit->Left();
  // Row 1 is now above the first shown row, so its cell has no view info, which the check below
  // makes sure of.
  controller->SetTopRecordIndex(3);
  Layout();
  ASSERT_EQ(view->Items(0)->GetFocusedCellViewInfo(), nullptr);
  // The editor is moved far out to the side and not hidden, so it keeps the focus and its unposted
  // text while the cell is out of view.
  EXPECT_EQ(edit->Left(), 30000);
  EXPECT_TRUE(edit->Focused());
  EXPECT_TRUE(ec->IsEditing());
  controller->SetTopRecordIndex(0);
  Layout();
  // Coming back takes two steps: the layout raises this flag, and the move itself waits for
  // BeforePaint, which the test calls directly.
  EXPECT_TRUE(ec->EditUpdateNeeded());
  EXPECT_EQ(edit->Left(), 30000) << "a layout only marks the editor for the next paint";
  controller->BeforePaint();
  EXPECT_EQ(edit->Left(), left);
  TRect cell;
  view->Items(0)->GetFocusedCellViewInfo()->GetEditBounds(cell);
  EXPECT_EQ(edit->Top(), cell.Top);
}

TEST_F(GridEditingControllerTest, ReplacingTheRepositoryItemClosesTheEditorFirst) {
  TkxCustomEdit* edit = Open(2, 0);
  ASSERT_NE(edit, nullptr);
  // Made without an owner, so the test has to free it.
  auto* repositoryItem = Create<TTextRepositoryItem>(nullptr);
  // The editor was made for the old properties, so the change closes it and also removes it from
  // the list of cached editors.
  view->Items(0)->SetRepositoryItem(repositoryItem);
  EXPECT_FALSE(ec->IsEditing());
  EXPECT_EQ(ec->InplaceEdit(), nullptr);
  EXPECT_EQ(ec->EditList()->Count(), 0);  // the old properties' editor is gone
  EXPECT_EQ(view->Items(0)->EffectiveProperties(), repositoryItem->Properties());
  // The new properties get an editor of their own.
  EXPECT_NE(Open(2, 0), nullptr);
  // Taken apart in order: the editor, the item's link, then the repository item, so nothing uses
  // its properties when they are freed.
  ec->HideEdit(false);
  view->Items(0)->SetRepositoryItem(nullptr);
  repositoryItem->Free();
}

TEST_F(GridEditingControllerTest, NoEditorWithoutAFocusedGridOrAnEditableItem) {
  struct Case {
    const char* what;
    std::function<void(bool)> set;  // True: the obstacle, False: back again
  } cases[] = {
      {"the view does not edit", [this](bool on) { view->OptionsData()->SetEditing(!on); }},
      {"the item does not edit",
       [this](bool on) { view->Items(0)->TableOptions()->SetEditing(!on); }},
      {"cells are not selected",
       [this](bool on) { view->GetOptionsSelection()->SetCellSelect(!on); }},
  };
  Focus(2);
  for (const Case& c : cases) {
    // One obstacle at a time is set and then taken away. Opening the editor afterwards shows that
    // the obstacle, and nothing else, kept it shut.
    c.set(true);
    controller->SetFocusedItem(view->Items(0));
    ec->ShowEdit(view->Items(0));
    EXPECT_FALSE(ec->IsEditing()) << c.what;
    EXPECT_EQ(ec->InplaceEdit(), nullptr) << c.what;
    c.set(false);
    EXPECT_NE(Open(2, 0), nullptr) << c.what;  // and without the obstacle it opens
    ec->HideEdit(false);
  }
  // Last: a grid that lost the focus opens no editor.
  ::SetFocus(nullptr);
  // A check of the setup: if the site still had the focus, the rest would prove nothing.
  ASSERT_FALSE(view->GetSite()->Focused());
  ec->ShowEdit(view->Items(0));
  EXPECT_FALSE(ec->IsEditing());
  EXPECT_EQ(ec->InplaceEdit(), nullptr);
}

}  // namespace grid_editing_controller_tests

namespace grid_editing_controller_tests {

using GridTableItemTest = GridEditingControllerTest;

TEST_F(GridTableItemTest, ARepositoryItemWinsOverOwnProperties) {
  TkxCustomGridTableItem* item = view->Items(0);
  TkxCustomEditProperties* own = item->Properties();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(item->EffectiveProperties(), own);
  auto* repositoryItem = Create<TTextRepositoryItem>(nullptr);
  item->SetRepositoryItem(repositoryItem);
  // The own properties stay in place while the repository item is attached; EffectiveProperties
  // and the lookup for a single row are what switch over.
  EXPECT_EQ(item->Properties(), own);
  EXPECT_EQ(item->EffectiveProperties(), repositoryItem->Properties());
  EXPECT_EQ(item->GetProperties(Row(2)), repositoryItem->Properties());
  // The repository item going away leaves the own properties in force.
  repositoryItem->Free();
  // Freed while still attached, the repository item is expected to clear the link in the grid
  // item, so no dangling pointer is left.
  EXPECT_EQ(item->RepositoryItem(), nullptr);
  EXPECT_EQ(item->EffectiveProperties(), own);
}

TEST_F(GridTableItemTest, TheStoredObjectIsNamedByIdWhileTheViewStoresById) {
  TkxCustomGridTableItem* item = view->Items(2);
  item->SetName("UrlColumn");
  AnsiString name;
  item->GetStoredObjectName(name);
  EXPECT_EQ(name, "UrlColumn");
  view->SetStoringByID(true);
  item->GetStoredObjectName(name);
  // The name is the ID written in decimal, so renaming the item does not change it while this mode
  // is on.
  EXPECT_EQ(name, AnsiString(std::to_string(item->ID())));
  view->SetStoringByID(false);
}

TEST_F(GridTableItemTest, TheFiveStoredNamesRoundTrip) {
  TkxCustomGridTableItem* item = view->Items(1);
  TStringList* names = Create<TStringList>();
  EXPECT_TRUE(item->GetStoredProperties(names));
  // The order of the names is part of the check, and every name ends with a line break, the last
  // one included.
  EXPECT_EQ(names->Text(), "AlignmentHorz\r\nIndex\r\nVisible\r\nSortOrder\r\nSortIndex\r\n");
  names->Free();
  struct Case {
    const char* name;
    Variant value;
  } cases[] = {
      {"AlignmentHorz", static_cast<int>(taRightJustify)},
      {"Index", 0},
      {"SortOrder", static_cast<int>(soDescending)},
      {"SortIndex", 0},
      {"Visible", false},
  };
  for (const Case& c : cases) {
    // Setting Index to 0 moves the item from place 1 to the front. The loop keeps using the
    // pointer fetched before the move, so the later cases still reach the same item.
    item->SetStoredPropertyValue(c.name, c.value);
    Variant back;
    item->GetStoredPropertyValue(c.name, back);
    // Both sides are compared as text, so the value may come back as a different variant type than
    // was set.
    EXPECT_EQ(AnsiString(back), AnsiString(c.value)) << c.name;
  }
  Variant other;
  item->GetStoredPropertyValue("Width", other);
  // Width is not among the five names, and asking for it leaves a null variant.
  EXPECT_TRUE(other.IsNull());
}

TEST_F(GridTableItemTest, WithoutCellSelectNoItemFocusesOrEdits) {
  Focus(2);
  Layout();
  controller->SetFocusedItem(view->Items(0));
  // Shows that the item could be edited before cell selection goes off, so the refusals below are
  // due to that option.
  EXPECT_TRUE(view->Items(0)->CanEdit());
  view->GetOptionsSelection()->SetCellSelect(false);
  for (int i = 0; i < view->ItemCount(); ++i) {
    EXPECT_FALSE(view->Items(i)->CanFocus()) << i;
    EXPECT_FALSE(view->Items(i)->CanEdit()) << i;
  }
  // Asking an item directly for editing is also turned down, without an error.
  view->Items(1)->SetEditing(true);
  EXPECT_FALSE(ec->IsEditing());
}

}  // namespace grid_editing_controller_tests

namespace grid_editing_controller_tests {

// Clicks reach the data cells of the test rows.
class GridCellMouseTest : public GridEditingControllerTest {
 protected:
  void SetUp() override {
    GridEditingControllerTest::SetUp();
    // A static switch shared by all users of TGridDataCells, so TearDown has to set it back or
    // later tests would see clicks land in cells.
    TGridDataCells::HitCells = true;
    view->OptionsBehavior()->SetImmediateEditor(false);
    // The focus starts on row 2, item 0. The tests click other rows and item 1, so a first click
    // changes both.
    Focus(2);
    Layout();
    controller->SetFocusedItem(view->Items(0));
  }
  void TearDown() override {
    TGridDataCells::HitCells = false;
    GridEditingControllerTest::TearDown();
  }
  // A press and release, as window messages to the site, in the middle of
  // item AItem's cell of shown row ARow.
  void Click(int ARow, int AItem, bool ADouble = false) {
    TRect R = Rows()->Items(ARow)->Bounds;
    // The middle of the cell: with cells 50 wide, item 1 is hit at R.Left + 50 + 25.
    int x = R.Left + AItem * kDataCellWidth + kDataCellWidth / 2, y = R.Top + kRowHeight / 2;
    HWND site = view->GetSite()->Handle();
    LPARAM at = MAKELPARAM(x, y);
    // A double-click message replaces the press, so a whole double click is a plain Click followed
    // by one with ADouble. SendMessage returns after the site has handled it, so a test can check
    // the result at once.
    SendMessage(site, ADouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(site, WM_LBUTTONUP, 0, at);
  }
  // Messages pumped for the system double-click time and a margin: long
  // enough for an editing timer that should not run to show that it did.
  static void PumpDoubleClickTime() { Pump(GetDoubleClickTime() + 300); }
};

TEST_F(GridCellMouseTest, AClickFocusesTheSecondOpensAfterTheDoubleClickTime) {
  Click(3, 1);
  EXPECT_EQ(Focused(), 3);
  EXPECT_EQ(controller->FocusedItem(), view->Items(1));
  EXPECT_EQ(ec->EditingTimer(), nullptr);
  // No timer is running, and waiting past the double-click time shows that the first click does
  // not open an editor late either.
  PumpDoubleClickTime();
  EXPECT_FALSE(ec->IsEditing());
  // The cell already has the focus now, so this click starts the timer; the editor opens when it
  // fires during the pumping below.
  Click(3, 1);
  EXPECT_NE(ec->EditingTimer(), nullptr);
  EXPECT_FALSE(ec->IsEditing());
  EXPECT_TRUE(PumpUntil([&] { return ec->IsEditing(); }));
  EXPECT_EQ(ec->EditingTimer(), nullptr);
  EXPECT_EQ(ec->EditingItem(), view->Items(1));
  ASSERT_NE(ec->InplaceEdit(), nullptr);
  EXPECT_EQ(AnsiString(ec->InplaceEdit()->EditValue()), "login3");
}

TEST_F(GridCellMouseTest, ADoubleClickOpensNothingThroughTheTimer) {
  // The first click moves the focus and the second starts the timer. The double-click press that
  // follows has to stop it.
  Click(3, 1);
  Click(3, 1);
  Click(3, 1, true);  // the second press of a double click
  EXPECT_EQ(ec->EditingTimer(), nullptr);
  PumpDoubleClickTime();
  EXPECT_FALSE(ec->IsEditing());
}

TEST_F(GridCellMouseTest, WithImmediateEditorTheFirstClickOpens) {
  view->OptionsBehavior()->SetImmediateEditor(true);
  // Nothing is pumped after the click: the focus moves and the editor opens while the messages are
  // being handled.
  Click(4, 1);
  EXPECT_EQ(Focused(), 4);
  EXPECT_EQ(ec->EditingItem(), view->Items(1));
  EXPECT_NE(ec->InplaceEdit(), nullptr);
}

}  // namespace grid_editing_controller_tests
