// The filter builder control over a table view of four columns: applying
// (and refusing incomplete rows), the filter streams (and damaged ones), a
// link freed first, the row operations and focus moves from the keyboard,
// and the layout and painting of the rows.
#include "kxFilterControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Bitmaps.h"
#include "GridFixture.h"
#include "kxComboBox.h"
#include "kxDataFilterCriteria.h"
#include "kxDateEdit.h"
#include "kxFilterControlRows.h"
#include "kxFilterControlViewInfo.h"
#include "kxFilterValueContainer.h"
#include "kxGridTableView.h"
#include "kxTextEdit.h"
#include "kxVariants.h"

namespace filter_control_tests {

// Counts the OnApplyFilter calls; raises from it when asked.
class TApplyRecorder : public TObject {
 public:
  void Applied(TObject*) {
    ++count;
    if (raise) throw Exception("refused");
  }
  int count = 0;
  bool raise = false;
};

class FilterControlTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    units_.Initialize();
    grid = MakeGrid();
    view = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    view->SetName("TableView1");
    AddLevel(grid->RootLevel(), "Level1", view);
    text = AddColumn("Name", &TkxTextEditProperties::StaticClass(),
                     &TkxStringValueType::StaticClass());
    number = AddColumn("Count", &TkxTextEditProperties::StaticClass(),
                       &TkxIntegerValueType::StaticClass());
    date = AddColumn("Date", &TkxDateEditProperties::StaticClass(),
                     &TkxDateTimeValueType::StaticClass());
    untitled = AddColumn("", &TkxTextEditProperties::StaticClass(),
                         &TkxStringValueType::StaticClass());
    control = Create<TkxFilterControl>(form);
    control->SetParent(form);
    control->SetBounds(0, 0, 480, 300);
    control->HandleNeeded();
    control->OnApplyFilter = TNotifyEvent(&recorder, &TApplyRecorder::Applied);
  }
  void TearDown() override {
    if (control) control->Free();
    control = nullptr;
    units_.Finalize();
    GridTest::TearDown();
  }

  TkxGridColumn* AddColumn(const char* ACaption, const TkxCustomEditPropertiesMeta* AProperties,
                           TkxValueTypeClass AValueType) {
    TkxGridColumn* column = view->CreateColumn();
    column->SetCaption(ACaption);
    column->SetPropertiesClass(AProperties);
    column->DataBinding()->SetValueTypeClass(AValueType);
    return column;
  }
  TkxDataFilterCriteria* Filter() { return view->GetCriteria(); }
  int LinkIndex(TkxGridColumn* AColumn) {
    IkxFilterControl* link = view;
    for (int i = 0; i < link->GetCount(); ++i)
      if (link->GetItemLink(i) == AColumn) return i;
    return -1;
  }
  TkxConditionViewInfo* Condition(int ARow) {
    return dynamic_cast<TkxConditionViewInfo*>(control->Rows(ARow));
  }
  void Key(WORD AKey, TShiftState AShift = {}) { control->KeyDown(AKey, AShift); }
  // Name like 'a%' OR (Count between 3 and 9 AND Name in (x, y, z)).
  void MakeSampleFilter() {
    TkxDataFilterCriteria* f = Filter();
    f->Root()->SetBoolOperatorKind(fboOr);
    f->AddItem(nullptr, text, foLike, Variant(AnsiString("a%")), "a%");
    TkxFilterCriteriaItemList* group = f->Root()->AddItemList(fboAnd);
    f->AddItem(group, number, foBetween, VarBetweenArrayCreate(Variant(3), Variant(9)), "3;9");
    Variant list = VarListArrayCreate(Variant(AnsiString("x")));
    VarListArrayAddValue(list, Variant(AnsiString("y")));
    VarListArrayAddValue(list, Variant(AnsiString("z")));
    f->AddItem(group, text, foInList, list, "x;y;z");
  }
  std::string Bytes(TkxFilterControl* AControl) {
    TMemoryStream stream;
    AControl->SaveToStream(&stream);
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.Size()));
  }
  // The rows as text, one entry per row.
  std::vector<std::string> RowTexts() {
    std::vector<std::string> rows;
    for (int i = 0; i < control->RowCount(); ++i) {
      TkxCustomRowViewInfo* row = control->Rows(i);
      std::string s(static_cast<size_t>(row->Level), ' ');
      if (auto* group = dynamic_cast<TkxGroupViewInfo*>(row)) {
        s += GetFilterBoolOperatorText(group->BoolOperator);
      } else {
        auto* c = static_cast<TkxConditionViewInfo*>(row);
        s += c->ItemText + " " + c->OperatorText;
        for (int v = 0; v < c->Values->Count(); ++v)
          s += " " + std::string(VarToStr(c->Values->Values(v)->Value));
      }
      rows.push_back(s);
    }
    return rows;
  }

  TkxGrid* grid = nullptr;
  TkxGridTableView* view = nullptr;
  TkxGridColumn* text = nullptr;
  TkxGridColumn* number = nullptr;
  TkxGridColumn* date = nullptr;
  TkxGridColumn* untitled = nullptr;
  TkxFilterControl* control = nullptr;
  TApplyRecorder recorder;

 private:
  TStartupTable units_{{kxFilterValueContainerUnit}};
};

// ---------------------------------------------------------------------------
// Applying

TEST_F(FilterControlTest, ApplyingHandsTheRowsToTheLink) {
  control->SetLinkComponent(view);
  Key(VK_INSERT);
  TkxConditionViewInfo* row = Condition(1);
  ASSERT_NE(row, nullptr);
  row->SetItemIndex(LinkIndex(number));
  row->Values->Values(0)->Value = Variant(5);
  row->Values->Values(0)->ValueText = "5";
  control->ApplyFilter();
  EXPECT_EQ(recorder.count, 1);
  ASSERT_EQ(Filter()->Root()->Count(), 1);
  auto* applied = static_cast<TkxFilterCriteriaItem*>(Filter()->Root()->Items(0));
  EXPECT_EQ(applied->GetItemLink(), number);
  EXPECT_EQ(applied->OperatorKind(), foEqual);
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"AND", " Count equals 5"}));

  // A refusing handler: the rows still show what the link holds.
  recorder.raise = true;
  row = Condition(1);
  row->Values->Values(0)->Value = Variant(7);
  EXPECT_THROW(control->ApplyFilter(), Exception);
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"AND", " Count equals 7"}));
}

// An incomplete row is refused with a message and its empty element focused;
// nothing reaches the link and the handler does not run.
TEST_F(FilterControlTest, IncompleteRowsAreRefused) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  const AnsiString before = Filter()->GetFilterText();
  Key(VK_INSERT);
  TkxConditionViewInfo* row = Condition(control->RowCount() - 1);
  ASSERT_NE(row, nullptr);
  row->SetItemIndex(LinkIndex(untitled));
  ASSERT_FALSE(row->IsValid());
  for (int attempt = 0; attempt < 2; ++attempt) {
    control->FocusedHit().Row = control->Root();
    try {
      if (attempt == 0) {
        control->ApplyFilter();
      } else {
        TMemoryStream stream;
        control->SaveToStream(&stream);
      }
      ADD_FAILURE() << "no error";
    } catch (const EkxFilterControlError& e) {
      EXPECT_EQ(e.Message(), "Incomplete condition: choose a column and an operator");
    }
    EXPECT_EQ(control->FocusedHit().Row, row);
    EXPECT_EQ(control->FocusedHit().Kind, fhkItem);
  }
  EXPECT_EQ(recorder.count, 0);
  EXPECT_EQ(Filter()->GetFilterText(), before);
}

// ---------------------------------------------------------------------------
// Filter streams

TEST_F(FilterControlTest, FilterStreamsRoundTrip) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  const std::vector<std::string> rows = RowTexts();
  EXPECT_EQ(rows, (std::vector<std::string>{"OR", " Name like a%", " AND", "  Count between 3 9",
                                            "  Name in x y z"}));
  const std::string bytes = Bytes(control);
  control->Clear();
  ASSERT_EQ(control->RowCount(), 1);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  stream.SetPosition(0);
  control->LoadFromStream(&stream);
  EXPECT_EQ(RowTexts(), rows);
  EXPECT_EQ(Bytes(control), bytes);
}

// A damaged stream raises and leaves the rows and the criteria as they were.
TEST_F(FilterControlTest, DamagedStreamsChangeNothing) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  const std::string bytes = Bytes(control);
  const std::vector<std::string> rows = RowTexts();
  const AnsiString criteria = control->Criteria()->GetFilterText();
  std::string oversized = bytes;
  // The root's entry count follows the -1 marker and the root operator.
  oversized[5] = oversized[6] = oversized[7] = '\x7f';
  oversized[8] = '\x7f';
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {{"cut after 10 bytes", bytes.substr(0, 10)},
               {"oversized count", oversized},
               {"empty", ""}};
  for (const Case& c : cases) {
    TMemoryStream stream;
    if (!c.data.empty()) stream.WriteBuffer(c.data.data(), static_cast<int>(c.data.size()));
    stream.SetPosition(0);
    EXPECT_ANY_THROW(control->LoadFromStream(&stream)) << c.name;
    EXPECT_EQ(RowTexts(), rows) << c.name;
    EXPECT_EQ(control->Criteria()->GetFilterText(), criteria) << c.name;
  }
}

// Without items nothing can be loaded and the keys do nothing.
TEST_F(FilterControlTest, WithoutItemsTheControlDoesNothing) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  const std::string bytes = Bytes(control);
  control->SetLinkComponent(nullptr);
  for (WORD key : {WORD(VK_INSERT), WORD(VK_DOWN), WORD(VK_RIGHT)}) Key(key);
  char enter = '\r';
  control->KeyPress(enter);
  EXPECT_EQ(control->RowCount(), 1);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  stream.SetPosition(0);
  try {
    control->LoadFromStream(&stream);
    ADD_FAILURE() << "no error";
  } catch (const EkxFilterControlError& e) {
    EXPECT_EQ(e.Message(), "Can't build filter from source");
  }
}

// Freeing the linked view first leaves an empty control that still works.
TEST_F(FilterControlTest, FreeingTheLinkClearsTheControl) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  ASSERT_EQ(control->RowCount(), 5);
  view->Free();
  view = nullptr;
  EXPECT_EQ(control->LinkComponent(), nullptr);
  EXPECT_EQ(control->RowCount(), 1);
  EXPECT_FALSE(control->HasItems());
  Key(VK_INSERT);
  control->ApplyFilter();
  EXPECT_EQ(recorder.count, 0);
  EXPECT_EQ(control->RowCount(), 1);
}

// ---------------------------------------------------------------------------
// Row operations and focus moves

TEST_F(FilterControlTest, InsertAndDeleteFollowTheGroups) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  // Insert on a nested condition adds to its group and focuses the new item.
  control->FocusRow(control->Rows(3));
  Key(VK_INSERT);
  EXPECT_EQ(control->RowCount(), 6);
  EXPECT_EQ(control->FocusedHit().Row, control->Rows(5));
  EXPECT_EQ(control->FocusedHit().Row->Parent, control->Rows(2));
  EXPECT_EQ(control->FocusedHit().Kind, fhkItem);

  // Ctrl+Delete on the second value of "in" removes the value.
  control->FocusedHit().Row = control->Rows(4);
  control->SetFocusedElement(fhkValue, 1);
  Key(VK_DELETE, {ssCtrl});
  EXPECT_EQ(Condition(4)->Values->Count(), 2);
  EXPECT_EQ(control->FocusedHit().ValueIndex, 0);

  // Removing the nested rows one by one: the last one takes its group along.
  for (int i = 0; i < 2; ++i) {
    control->FocusRow(control->Rows(3));
    Key(VK_DELETE, {ssCtrl});
  }
  EXPECT_EQ(control->RowCount(), 4);
  control->FocusRow(control->Rows(3));
  Key(VK_DELETE, {ssCtrl});
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"OR", " Name like a%"}));
  // The root's only condition leaves an empty root.
  control->FocusRow(control->Rows(1));
  Key(VK_DELETE, {ssCtrl});
  EXPECT_EQ(control->RowCount(), 1);
  EXPECT_EQ(control->FocusedHit().Row, control->Root());
}

TEST_F(FilterControlTest, FocusMoves) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  struct Case {
    const char* name;
    int row;
    TkxFilterControlHitKind kind;
    int value;
    WORD key;
    TShiftState shift;
    int expectedRow;
    TkxFilterControlHitKind expectedKind;
  } cases[] = {
      {"right from the last in value", 4, fhkValue, 2, VK_RIGHT, {}, 4, fhkAddValue},
      {"right from the last between value", 3, fhkValue, 1, VK_RIGHT, {}, 3, fhkValue},
      {"tab from the last between value", 3, fhkValue, 1, VK_TAB, {}, 4, fhkRowButton},
      {"tab from a group's operator", 2, fhkBoolOperator, -1, VK_TAB, {}, 3, fhkRowButton},
      {"left from the first value", 3, fhkValue, 0, VK_LEFT, {}, 3, fhkOperator},
      {"right from the item", 1, fhkItem, -1, VK_RIGHT, {}, 1, fhkOperator},
      {"down from a condition", 1, fhkOperator, -1, VK_DOWN, {}, 2, fhkBoolOperator},
      {"up from a group", 2, fhkBoolOperator, -1, VK_UP, {}, 1, fhkItem},
      {"down from the last row", 4, fhkItem, -1, VK_DOWN, {}, 4, fhkAddCondition},
      {"shift+tab from a row button", 3, fhkRowButton, -1, VK_TAB, {ssShift}, 2,
       fhkBoolOperator},
  };
  for (const Case& c : cases) {
    control->FocusedHit().Row = control->Rows(c.row);
    control->FocusedHit().ValueIndex = -1;
    control->SetFocusedElement(c.kind, c.value);
    Key(c.key, c.shift);
    EXPECT_EQ(control->FocusedHit().Row, control->Rows(c.expectedRow)) << c.name;
    EXPECT_EQ(control->FocusedHit().Kind, c.expectedKind) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Layout and painting

TEST_F(FilterControlTest, RowsAreLaidOutFromTheirTexts) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  control->LayoutChanged();
  TkxFilterControlViewInfo* vi = control->ViewInfo();
  TkxCanvas* canvas = vi->Canvas();
  int textHeight = canvas->MeasureFontHeight(control->Font());
  for (TkxFilterControlFont f : {fcfBoolOperator, fcfItem, fcfCondition})
    textHeight = std::max(textHeight, canvas->MeasureFontHeight(control->ElementFont(f)));
  // One and a half times the taller of the text and the value editor.
  EXPECT_GE(vi->RowHeight, textHeight * 3 / 2);
  EXPECT_EQ(control->Rows(1)->RowRect.Height(), vi->RowHeight);
  EXPECT_EQ(control->Rows(1)->RowRect.Top, control->Rows(0)->RowRect.Bottom);
  EXPECT_EQ(control->Rows(0)->ButtonCaption, "Filter");
  EXPECT_EQ(control->Rows(1)->ButtonCaption, "...");
  EXPECT_GT(control->Rows(0)->ButtonRect.Width(), control->Rows(1)->ButtonRect.Width());
  EXPECT_EQ(control->Rows(3)->Indent, 2 * vi->RowHeight);
  // The list's cells follow each other; the "+" button after the last.
  TkxValuesViewInfo* values = Condition(4)->Values;
  for (int i = 1; i < values->Count(); ++i)
    EXPECT_GT(values->Values(i)->ValueRect.Left, values->Values(i - 1)->ValueRect.Right);
  EXPECT_GT(values->AddButtonRect.Left, values->Values(2)->ValueRect.Right);
  // Hit tests answer from the same geometry.
  TkxFilterControlHitInfo hit;
  const TRect& cell = values->Values(1)->ValueRect;
  vi->GetHitInfo({}, TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2), hit);
  EXPECT_EQ(hit.Row, control->Rows(4));
  EXPECT_EQ(hit.Kind, fhkValue);
  EXPECT_EQ(hit.ValueIndex, 1);
  // A Null cell shows the null text.
  EXPECT_EQ(control->NullString(), "<empty>");
  control->FocusRow(control->Rows(1));
  Key(VK_INSERT);
  control->LayoutChanged();
  TkxConditionViewInfo* added = Condition(control->RowCount() - 1);
  ASSERT_TRUE(added->Values->Values(0)->Value.IsNull());
  EXPECT_GT(added->Values->Values(0)->ValueRect.Width(), 0);
}

// A disabled control draws its texts engraved: no element colour is left.
TEST_F(FilterControlTest, ADisabledControlDrawsEngravedTexts) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  auto countColour = [&](const TRect& R, TColor AColor) {
    TBitmap* bitmap = control->ViewInfo()->Bitmap();
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x)
        if (bitmap->Canvas()->Pixels(x, y) == ColorToRGB(AColor)) ++n;
    return n;
  };
  TBitmap target;
  target.SetWidth(control->Width());
  target.SetHeight(control->Height());
  control->LayoutChanged();
  control->ViewInfo()->Paint(target.Canvas());
  const TRect boolRect = static_cast<TkxGroupViewInfo*>(control->Rows(0))->BoolOperatorRect;
  EXPECT_GT(countColour(boolRect, clRed), 0);
  control->SetEnabled(false);
  control->LayoutChanged();
  control->ViewInfo()->Paint(target.Canvas());
  EXPECT_EQ(countColour(boolRect, clRed), 0);
  EXPECT_GT(countColour(boolRect, clBtnShadow), 0);
  EXPECT_GT(countColour(boolRect, clBtnHighlight), 0);
}

}  // namespace filter_control_tests

namespace filter_control_tests {

// The lists: an item on a text column selects like; between gets two cells
// and focuses the first.
TEST_F(FilterControlTest, ChoosingFromTheLists) {
  control->SetLinkComponent(view);
  Key(VK_INSERT);
  TkxConditionViewInfo* row = Condition(1);
  row->SetItemIndex(LinkIndex(number));
  ASSERT_EQ(row->Operator, copEqual);
  auto choose = [&](const AnsiString& AText) {
    TStrings* items = static_cast<TkxComboBoxProperties*>(control->ListBox()->Properties())
                          ->LookupItems();
    const int index = items->IndexOf(AText);
    ASSERT_GE(index, 0) << AText;
    control->ListBox()->SetItemIndex(index);
    control->ListCloseUp();
  };
  control->SetFocusedElement(fhkItem, -1);
  control->SelectItem();
  EXPECT_EQ(control->ListState(), flsItems);
  choose("Name");
  EXPECT_EQ(control->ListState(), flsNone);
  EXPECT_EQ(row->ItemText, "Name");
  EXPECT_EQ(row->Operator, copLike);
  EXPECT_EQ(control->FocusedHit().Kind, fhkOperator);

  control->SelectOperator();
  EXPECT_EQ(control->ListState(), flsOperators);
  choose("between");
  EXPECT_EQ(row->Operator, copBetween);
  EXPECT_EQ(row->Values->Count(), 2);
  EXPECT_EQ(control->FocusedHit().Kind, fhkValue);
  EXPECT_EQ(control->FocusedHit().ValueIndex, 0);

  control->FocusRow(control->Root());
  control->SelectBoolOperator();
  choose("NOT OR");
  EXPECT_EQ(control->Root()->BoolOperator, fboNotOr);
}

// A typed character opens the cell's editor with it; the value is checked
// when the edit ends, and Tab belongs to the editor unless WantTabs.
TEST_F(FilterControlTest, EditingValues) {
  ShowOnTop(form);
  control->SetLinkComponent(view);
  Key(VK_INSERT);
  TkxConditionViewInfo* row = Condition(1);
  row->SetItemIndex(LinkIndex(number));
  control->SetFocus();
  control->SetFocusedElement(fhkValue, 0);
  char typed = '7';
  control->KeyPress(typed);
  ASSERT_NE(control->ActiveEditor(), nullptr);
  EXPECT_EQ(control->ListState(), flsValueEditor);
  Application->ProcessMessages();
  auto* textEdit = dynamic_cast<TkxCustomTextEdit*>(control->ActiveEditor());
  ASSERT_NE(textEdit, nullptr);
  EXPECT_EQ(textEdit->Text(), "7");

  WORD tab = VK_TAB;
  control->ActiveEditor()->OnKeyDown(control->ActiveEditor(), tab, {});
  EXPECT_EQ(tab, VK_TAB);
  ASSERT_NE(control->ActiveEditor(), nullptr);

  WORD enter = VK_RETURN;
  control->ActiveEditor()->OnKeyDown(control->ActiveEditor(), enter, {});
  EXPECT_EQ(control->ActiveEditor(), nullptr);
  EXPECT_TRUE(VarEqualsExact(row->Values->Values(0)->Value, Variant(7)));

  // Text for a number is refused and the editor stays.
  control->SetFocusedElement(fhkValue, 0);
  typed = 'x';
  control->KeyPress(typed);
  ASSERT_NE(control->ActiveEditor(), nullptr);
  try {
    control->EndValueEdit(true);
    ADD_FAILURE() << "no error";
  } catch (const EkxFilterControlError& e) {
    EXPECT_EQ(e.Message(), "Invalid value");
  }
  EXPECT_NE(control->ActiveEditor(), nullptr);
  control->EndValueEdit(false);
  EXPECT_EQ(control->ActiveEditor(), nullptr);

  // With WantTabs the editor's Tab ends the edit and moves on.
  control->SetWantTabs(true);
  control->SetFocusedElement(fhkValue, 0);
  typed = '8';
  control->KeyPress(typed);
  ASSERT_NE(control->ActiveEditor(), nullptr);
  tab = VK_TAB;
  control->ActiveEditor()->OnKeyDown(control->ActiveEditor(), tab, {});
  EXPECT_EQ(tab, 0);
  EXPECT_EQ(control->ActiveEditor(), nullptr);
  EXPECT_EQ(control->FocusedHit().Kind, fhkAddCondition);
  EXPECT_TRUE(VarEqualsExact(row->Values->Values(0)->Value, Variant(8)));
}

}  // namespace filter_control_tests
