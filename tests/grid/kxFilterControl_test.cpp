// The filter builder control over a table view of four columns: applying
// (and refusing incomplete rows), the filter streams (and damaged ones), a
// link freed first, the row operations and focus moves from the keyboard,
// and the layout and painting of the rows.
#include "kxFilterControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../editors/FreedMemoryPoison.h"
#include "../framework/ScratchFolder.h"
#include "Bitmaps.h"
#include "Filer.h"
#include "GridFixture.h"
#include "Menus.h"
#include "TypInfo.h"
#include "kxComboBox.h"
#include "kxDataFilterCriteria.h"
#include "kxDateEdit.h"
#include "kxFilterControlRows.h"
#include "kxFilterControlViewInfo.h"
#include "kxFilterValueContainer.h"
#include "kxFinally.h"
#include "kxFormatController.h"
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
    untitled =
        AddColumn("", &TkxTextEditProperties::StaticClass(), &TkxStringValueType::StaticClass());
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
  // A left click on the add-condition button, as the window gets it.
  void ClickAddCondition() {
    control->LayoutChanged();
    const TRect& r = control->ViewInfo()->AddConditionRect;
    const LPARAM at = MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    SendMessageA(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(control->Handle(), WM_LBUTTONUP, 0, at);
  }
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

// ALists in-lists of ACount values each of the text column, as a filter stream.
std::string InListStream(TkxDataFilterCriteria* AFilter, TkxGridColumn* AColumn, int ACount,
                         int ALists = 1) {
  Variant list = VarArrayCreate({0, ACount - 1}, varVariant);
  for (int i = 0; i < ACount; ++i)
    list.PutElement({i}, Variant(AnsiString("v") + std::to_string(i)));
  AFilter->Clear();
  for (int i = 0; i < ALists; ++i) AFilter->AddItem(nullptr, AColumn, foInList, list, "values");
  TMemoryStream stream;
  AFilter->WriteData(&stream);
  AFilter->Clear();
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

TEST_F(FilterControlTest, AnInListBeyondAThousandValuesIsADamagedStream) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  const std::vector<std::string> before = RowTexts();
  const std::string tooMany = InListStream(Filter(), text, 1001);
  TMemoryStream damaged;
  damaged.WriteBuffer(tooMany.data(), static_cast<int>(tooMany.size()));
  damaged.SetPosition(0);
  try {
    control->LoadFromStream(&damaged);
    ADD_FAILURE() << "loaded";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  EXPECT_EQ(RowTexts(), before);
  const std::string most = InListStream(Filter(), text, 1000);
  TMemoryStream whole;
  whole.WriteBuffer(most.data(), static_cast<int>(most.size()));
  whole.SetPosition(0);
  control->LoadFromStream(&whole);
  ASSERT_EQ(control->RowCount(), 2);
  EXPECT_EQ(Condition(1)->Values->Count(), 1000);
}

TEST_F(FilterControlTest, ListsOfMoreValuesTogetherThanTheControlLaysOutAreRefused) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  const std::vector<std::string> before = RowTexts();
  // Each list within its bound, their values together past two thousand
  // cells with the rows: refused before any row is laid out.
  struct Case {
    const char* name;
    int lists, values;
  } cases[] = {{"three full lists", 3, 1000},
               {"a hundred full lists", 100, 1000},
               {"three lists of 666", 3, 666}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = InListStream(Filter(), text, c.values, c.lists);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    stream.SetPosition(0);
    try {
      control->LoadFromStream(&stream);
      ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Stream read error");
    }
    EXPECT_EQ(RowTexts(), before);
  }
  // Two lists of 999 and their rows make two thousand: they load.
  const std::string most = InListStream(Filter(), text, 999, 2);
  TMemoryStream whole;
  whole.WriteBuffer(most.data(), static_cast<int>(most.size()));
  whole.SetPosition(0);
  control->LoadFromStream(&whole);
  ASSERT_EQ(control->RowCount(), 3);
  EXPECT_EQ(Condition(2)->Values->Count(), 999);
}

// A file of any size whose lists each keep their bound is refused as soon as
// its rows and values pass what the control lays out: the reader stops
// there, having read a small part of it (999 full lists took minutes).
TEST_F(FilterControlTest, AHugeFileOfListsIsRefusedAfterReadingLittleOfIt) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  const std::vector<std::string> before = RowTexts();
  const int lists = 999;
  const std::string bytes = InListStream(Filter(), text, 1000, lists);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  stream.SetPosition(0);
  try {
    control->LoadFromStream(&stream);
    ADD_FAILURE() << "loaded";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  EXPECT_EQ(RowTexts(), before);
  // The bytes read: no more than the first two lists.
  const long long perList = static_cast<long long>(bytes.size()) / lists;
  EXPECT_LE(static_cast<long long>(stream.Position()), 2 * perList + 16);
}

// A filter stream of plain conditions on the text column, in groups: one
// group of the root per entry of AGroups with that many conditions, or, with
// no groups, AConditions at the root.
std::string ConditionsStream(TkxDataFilterCriteria* AFilter, TkxGridColumn* AColumn,
                             int AConditions, const std::vector<int>& AGroups = {}) {
  AFilter->Clear();
  AFilter->AddItem(nullptr, AColumn, foEqual, Variant(AnsiString("v")), "v");
  TMemoryStream one;
  AFilter->WriteData(&one);
  AFilter->Clear();
  // The header is -1, the root's operator and its count.
  const std::string condition(static_cast<const char*>(one.Memory()) + 9,
                              static_cast<size_t>(one.Size()) - 9);
  auto count = [](int ACount) { return std::string(reinterpret_cast<const char*>(&ACount), 4); };
  std::string out = count(-1) + std::string(1, '\0');
  if (AGroups.empty()) {
    out += count(AConditions);
    for (int i = 0; i < AConditions; ++i) out += condition;
  } else {
    out += count(static_cast<int>(AGroups.size()));
    for (int n : AGroups) {
      out += std::string("\x01\x00", 2) + count(n);
      for (int i = 0; i < n; ++i) out += condition;
    }
  }
  return out;
}

TEST_F(FilterControlTest, AFileOfMoreThanAThousandRowsIsRefusedAsSoonAsThatIsSeen) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  const std::vector<std::string> before = RowTexts();
  const int conditionSize = static_cast<int>(ConditionsStream(Filter(), text, 1).size()) - 9;
  // Past a thousand conditions and groups below the root the stream is
  // damaged. What is read before the refusal is counted in bytes: no more
  // than the thousand entries allowed, whatever the file holds.
  struct Case {
    const char* name;
    int conditions;
    std::vector<int> groups;
    int mostRead;
  } cases[] = {
      {"a million conditions", 1000000, {}, 9},
      {"1,001 conditions", 1001, {}, 9},
      {"two groups of 600", 0, {600, 600}, 9 + 6 + 600 * conditionSize + 6},
      {"501 groups of one", 0, std::vector<int>(501, 1), 9 + 500 * 6 + 499 * conditionSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = ConditionsStream(Filter(), text, c.conditions, c.groups);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    stream.SetPosition(0);
    try {
      control->LoadFromStream(&stream);
      ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Stream read error");
    }
    EXPECT_LE(stream.Position(), c.mostRead) << "of " << stream.Size();
    EXPECT_EQ(RowTexts(), before);
  }
  // A thousand are read, in groups or not.
  for (const std::vector<int>& groups : {std::vector<int>{}, std::vector<int>{499, 499}}) {
    const std::string most = ConditionsStream(Filter(), text, 1000, groups);
    TMemoryStream whole;
    whole.WriteBuffer(most.data(), static_cast<int>(most.size()));
    whole.SetPosition(0);
    control->LoadFromStream(&whole);
    EXPECT_EQ(control->RowCount(), 1001);
  }
}

TEST_F(FilterControlTest, AnInListIsWrittenBackInWorkInProportionToItsValues) {
  control->SetLinkComponent(view);
  // The bytes allocated to write the rows' criteria back count the work.
  auto work = [&](int ACount) {
    const std::string bytes = InListStream(Filter(), text, ACount);
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
    in.SetPosition(0);
    control->LoadFromStream(&in);
    const TAllocationTotals before = AllocationTotals();
    TMemoryStream out;
    control->SaveToStream(&out);
    EXPECT_GT(out.Size(), 4 * ACount);
    return AllocationTotals().bytes - before.bytes;
  };
  const long long small = work(250);
  const long long large = work(1000);
  // Four times the values: about four times the bytes; grown one value at a
  // time, sixteen times.
  EXPECT_LT(large, small * 8) << small << " " << large;
}

TEST_F(FilterControlTest, ASaveThatFailsLeavesTheUsersFileAsItWas) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  ScratchFolder folder;
  const std::string path = folder / "mine.flt";
  control->SaveToFile(path);
  const std::string saved = ReadFileBytes(path);
  ASSERT_FALSE(saved.empty());
  // A value no filter stream can hold: the write fails half-way.
  TkxConditionViewInfo* like = Condition(1);
  ASSERT_NE(like, nullptr);
  ASSERT_GT(like->Values->Count(), 0);
  like->Values->Values(0)->Value = VarArrayCreate({0, 1, 0, 1}, varVariant);
  EXPECT_THROW(control->SaveToFile(path), EWriteError);
  EXPECT_EQ(ReadFileBytes(path), saved);
  // Nothing else is left in the folder.
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder / "*").c_str(), &found);
  int files = 0;
  if (h != INVALID_HANDLE_VALUE) {
    do files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
    while (FindNextFileA(h, &found));
    FindClose(h);
  }
  EXPECT_EQ(files, 1);
}

TEST_F(FilterControlTest, ASaveOverAReadOnlyFileIsRefusedWithAMessage) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  ScratchFolder folder;
  const std::string path = folder / "kept.flt";
  {
    TFileStream file(path.c_str(), fmCreate);
    file.WriteBuffer("kept", 4);
  }
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    control->SaveToFile(path);
    ADD_FAILURE() << "saved";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create file \"", 0), 0u) << e.Message();
    EXPECT_NE(e.Message().find("kept.flt"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ReadFileBytes(path), "kept");
  // Writable again, it takes the save.
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  control->SaveToFile(path);
  EXPECT_NE(ReadFileBytes(path), "kept");
}

TEST_F(FilterControlTest, FilterStreamsRoundTrip) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  const std::vector<std::string> rows = RowTexts();
  EXPECT_EQ(rows, (std::vector<std::string>{"OR", " Name like a%", " AND", "  Count between 3 9",
                                            "  Name in x y z"}));
  const std::string bytes = Bytes(control);
  // The bytes are those of the filter file kept beside the tests.
  HRSRC resource = FindResourceA(nullptr, "FILTERSAMPLE", MAKEINTRESOURCEA(10));
  ASSERT_NE(resource, nullptr);
  const std::string golden(static_cast<const char*>(LockResource(LoadResource(nullptr, resource))),
                           SizeofResource(nullptr, resource));
  EXPECT_EQ(bytes, golden);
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
  } cases[] = {
      {"cut after 10 bytes", bytes.substr(0, 10)}, {"oversized count", oversized}, {"empty", ""}};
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
  ClickAddCondition();
  EXPECT_EQ(control->RowCount(), 1);
  EXPECT_EQ(control->ListState(), flsNone);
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
  ClickAddCondition();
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

// Where Insert puts a condition and what Ctrl+Delete takes, by the focused row.
TEST_F(FilterControlTest, InsertAndRemoveByTheFocusedRow) {
  MakeSampleFilter();
  Filter()->AddItem(nullptr, text, foInList, VarListArrayCreate(Variant(AnsiString("q"))), "q");
  control->SetLinkComponent(view);
  ASSERT_EQ(control->RowCount(), 6);
  struct Case {
    const char* name;
    int row;
    TkxFilterControlHitKind kind;
    int value;
    WORD key;
    TShiftState shift;
    std::vector<std::string> rows;
  } cases[] = {
      {"insert on the root",
       0,
       fhkRowButton,
       -1,
       VK_INSERT,
       {},
       {"OR", " Name like a%", " AND", "  Count between 3 9", "  Name in x y z", " Name in q",
        " Name like "}},
      {"insert on a nested group",
       2,
       fhkBoolOperator,
       -1,
       VK_INSERT,
       {},
       {"OR", " Name like a%", " AND", "  Count between 3 9", "  Name in x y z", "  Name like ",
        " Name in q"}},
      {"ctrl+delete on the only value of in",
       5,
       fhkValue,
       0,
       VK_DELETE,
       {ssCtrl},
       {"OR", " Name like a%", " AND", "  Count between 3 9", "  Name in x y z"}},
  };
  for (const Case& c : cases) {
    control->BuildRows();
    control->FocusedHit().Row = control->Rows(c.row);
    control->FocusedHit().ValueIndex = -1;
    control->SetFocusedElement(c.kind, c.value);
    Key(c.key, c.shift);
    EXPECT_EQ(RowTexts(), c.rows) << c.name;
    if (c.key == VK_INSERT) {
      EXPECT_EQ(control->FocusedHit().Kind, fhkItem) << c.name;
      EXPECT_EQ(static_cast<TkxConditionViewInfo*>(control->FocusedHit().Row)->ItemText, "Name")
          << c.name;
    }
  }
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
      {"shift+tab from a row button", 3, fhkRowButton, -1, VK_TAB, {ssShift}, 2, fhkBoolOperator},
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

// The element fonts follow the control font's name, height and charset,
// keeping their colours and styles; also when the font comes from the parent.
TEST_F(FilterControlTest, ElementFontsFollowTheControlFont) {
  MakeSampleFilter();
  control->SetLinkComponent(view);
  const int rowHeight = control->ViewInfo()->RowHeight;
  control->Font()->SetName("Courier New");
  control->Font()->SetHeight(-24);
  for (TkxFilterControlFont f : {fcfBoolOperator, fcfItem, fcfCondition, fcfValue}) {
    EXPECT_EQ(control->ElementFont(f)->Name(), "Courier New") << f;
    EXPECT_EQ(control->ElementFont(f)->Height(), -24) << f;
  }
  EXPECT_EQ(control->FontItem()->Color(), clGreen);
  EXPECT_TRUE(control->FontItem()->Style().Contains(fsUnderline));
  EXPECT_FALSE(control->FontValue()->Style().Contains(fsUnderline));
  // The rows were laid out again in the larger fonts.
  EXPECT_GT(control->ViewInfo()->RowHeight, rowHeight);
  control->SetParentFont(true);
  form->Font()->SetHeight(-15);
  EXPECT_EQ(control->FontCondition()->Height(), -15);
  // Freed while its parent's font changes, nothing is left to tell.
  control->Free();
  control = nullptr;
  form->Font()->SetHeight(-16);
}

// The published properties go through the form stream; a control as made
// stores none of its own.
TEST_F(FilterControlTest, PublishedPropertiesGoThroughTheFormStream) {
  auto write = [](TComponent* AComponent, TMemoryStream& AStream) {
    WriteComponentToStream(&AStream, AComponent);
    return std::string(static_cast<const char*>(AStream.Memory()),
                       static_cast<size_t>(AStream.Size()));
  };
  const char* own[] = {"FontBoolOperator", "FontItem",   "FontCondition",
                       "FontValue",        "NullString", "HotTrackOnUnfocused",
                       "ShowLevelLines",   "WantTabs"};
  {
    TMemoryStream stream;
    const std::string plain = write(control, stream);
    for (const char* name : own) EXPECT_EQ(plain.find(name), std::string::npos) << name;
  }
  // A font name differing only in case is the control's.
  control->FontBoolOperator()->SetName(AnsiUpperCase(control->Font()->Name()));
  EXPECT_FALSE(IsStoredProp(control, "FontBoolOperator"));

  control->Font()->SetName("Arial");  // copied into the element fonts
  control->FontItem()->SetColor(clPurple);
  control->FontValue()->SetStyle({fsBold});
  control->FontCondition()->SetHeight(-30);
  control->FontCondition()->SetName("Courier New");
  control->SetNullString("(none)");
  control->SetWantTabs(true);
  control->SetShowLevelLines(false);
  control->SetHotTrackOnUnfocused(false);
  TMemoryStream stream;
  const std::string changed = write(control, stream);
  for (const char* name : {"FontItem", "FontValue", "FontCondition"})
    EXPECT_TRUE(IsStoredProp(control, name)) << name;
  EXPECT_NE(changed.find("NullString"), std::string::npos);
  EXPECT_EQ(changed.find("FontBoolOperator"), std::string::npos);
  for (const char* name : {"FontItem.Color", "FontValue.Style", "FontCondition.Height",
                           "FontCondition.Name", "Font.Name"})
    EXPECT_NE(changed.find(name), std::string::npos) << name;

  // Read into a new control, before its window exists: the Null text stays
  // when the window is made.
  stream.SetPosition(0);
  TkxFilterControl* other = Create<TkxFilterControl>(form);
  ReadComponentFromStream(&stream, other);
  other->SetParent(form);
  other->HandleNeeded();
  EXPECT_EQ(other->NullString(), "(none)");
  EXPECT_TRUE(other->WantTabs());
  EXPECT_FALSE(other->ShowLevelLines());
  EXPECT_FALSE(other->HotTrackOnUnfocused());
  EXPECT_EQ(other->Font()->Name(), "Arial");
  EXPECT_EQ(other->FontItem()->Color(), clPurple);
  EXPECT_EQ(other->FontItem()->Name(), "Arial");
  EXPECT_EQ(other->FontValue()->Style(), (TFontStyles{fsBold}));
  EXPECT_EQ(other->FontCondition()->Height(), -30);
  EXPECT_EQ(other->FontCondition()->Name(), "Courier New");
  EXPECT_EQ(other->FontBoolOperator()->Color(), clRed);
  other->Free();

  // The link by name, as a stored form sets it.
  MakeSampleFilter();
  SetObjectProp(control, GetPropInfo(control, "LinkComponent"), view);
  EXPECT_EQ(control->LinkComponent(), view);
  EXPECT_EQ(control->RowCount(), 5);
  ASSERT_NE(GetPropInfo(control, "OnApplyFilter"), nullptr);
  ASSERT_NE(GetPropInfo(control, "LookAndFeel"), nullptr);
}

// The filter dialogs hand the builder its link through IkxFilterControlLinkable.
TEST_F(FilterControlTest, TheLinkThroughItsInterface) {
  MakeSampleFilter();
  void* p = nullptr;
  ASSERT_TRUE(control->GetInterface(IIDOf<IkxFilterControlLinkable>(), &p));
  auto* linkable = static_cast<IkxFilterControlLinkable*>(p);
  linkable->SetLinkComponent(view);
  EXPECT_EQ(control->LinkComponent(), view);
  EXPECT_EQ(control->RowCount(), 5);
  // A component that is no filter link is ignored; nil clears.
  linkable->SetLinkComponent(form);
  EXPECT_EQ(control->LinkComponent(), view);
  linkable->SetLinkComponent(nullptr);
  EXPECT_EQ(control->LinkComponent(), nullptr);
  EXPECT_EQ(control->RowCount(), 1);
}

// The control listens to the format controller while it lives, and lays its
// values out again in the new formats when told.
TEST_F(FilterControlTest, ValuesFollowFormatChanges) {
  TkxFormatController* formats = GetFormatController();
  const int listeners = formats->ListenerCount();
  TkxFilterControl* other = Create<TkxFilterControl>(form);
  EXPECT_GT(formats->ListenerCount(), listeners);
  other->Free();
  EXPECT_EQ(formats->ListenerCount(), listeners);

  // Told of a change, the rows are laid out again (the cell texts are made
  // in the formats of that moment).
  Filter()->AddItem(nullptr, date, foEqual, VarFromDateTime(EncodeDate(2020, 3, 4)), "");
  control->SetLinkComponent(view);
  control->LayoutChanged();
  const TRect laidOut = Condition(1)->Values->Values(0)->ValueRect;
  ASSERT_FALSE(laidOut.IsEmpty());
  Condition(1)->Values->Values(0)->ValueRect = TRect();
  static_cast<IkxFormatControllerListener*>(control)->FormatChanged();
  EXPECT_EQ(Condition(1)->Values->Values(0)->ValueRect, laidOut);

  // A date cell shows the system's short date: a longer one widens the cell
  // once the control hears of it.
  char saved[80] = {};
  ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, saved, sizeof saved), 0);
  TkxFinally restore([&] {
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, saved);
    static_cast<IkxFormatControllerListener*>(control)->FormatChanged();
  });
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "dddd, dd MMMM yyyy"));
  static_cast<IkxFormatControllerListener*>(control)->FormatChanged();
  EXPECT_GT(Condition(1)->Values->Values(0)->ValueRect.Width(), laidOut.Width() + 40);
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
    TStrings* items =
        static_cast<TkxComboBoxProperties*>(control->ListBox()->Properties())->LookupItems();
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

namespace filter_control_tests {

// The three base files of the mutation test.
std::vector<std::string> BaseFilterFiles(FilterControlTest& T, TkxFilterControl* AControl,
                                         TkxDataFilterCriteria* AFilter, TkxGridColumn* AText,
                                         TkxGridColumn* ANumber, TkxGridColumn* ADate) {
  (void)T;
  std::vector<std::string> files;
  auto save = [&] {
    AControl->SetLinkComponent(nullptr);
    AControl->SetLinkComponent(static_cast<TComponent*>(AText->GridView()));
    TMemoryStream stream;
    AControl->SaveToStream(&stream);
    files.emplace_back(static_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.Size()));
  };
  // Nested groups.
  AFilter->Clear();
  AFilter->Root()->SetBoolOperatorKind(fboOr);
  TkxFilterCriteriaItemList* a = AFilter->Root()->AddItemList(fboNotAnd);
  TkxFilterCriteriaItemList* b = a->AddItemList(fboNotOr);
  AFilter->AddItem(b, AText, foLike, Variant(AnsiString("a%")), "a%");
  AFilter->AddItem(a, ANumber, foGreater, Variant(5), "5");
  AFilter->AddItem(nullptr, ADate, foToday, Null(), "");
  save();
  // Between and an in-list of 50 values.
  AFilter->Clear();
  AFilter->AddItem(nullptr, ANumber, foBetween, VarBetweenArrayCreate(Variant(1), Variant(99)),
                   "1;99");
  Variant list = VarListArrayCreate(Variant(0));
  AnsiString texts = "0";
  for (int i = 1; i < 50; ++i) {
    VarListArrayAddValue(list, Variant(i * 7));
    texts += ";" + IntToStr(i * 7);
  }
  AFilter->AddItem(nullptr, ANumber, foInList, list, texts);
  save();
  // Dates, numbers, texts with quotes and Null.
  AFilter->Clear();
  AFilter->AddItem(nullptr, ADate, foGreaterEqual, Variant(TDateTime(46000.5)), "12/9/2025");
  AFilter->AddItem(nullptr, ANumber, foNotEqual, Variant(-42), "-42");
  AFilter->AddItem(nullptr, AText, foEqual, Variant(AnsiString("it's \"quoted\"")),
                   "it's \"quoted\"");
  AFilter->AddItem(nullptr, AText, foEqual, Null(), "");
  save();
  AFilter->Clear();
  return files;
}

// Damaged filter files either load or raise one clear error with the rows
// and the criteria left as they were; none crashes, hangs or costs far more
// than a sound file. The damage of each of the three sound files is a case of
// its own, so that the test programs' shares take one each; every case draws
// the same sequence of damage and loads only its own file's.
class FilterControlDamageTest : public FilterControlTest,
                                public ::testing::WithParamInterface<size_t> {};

TEST_P(FilterControlDamageTest, DamagedFilterFilesAreRefusedCleanly) {
  ScratchFolder folder;
  const std::string path = folder / "filter.flt";
  std::vector<std::string> bases = BaseFilterFiles(*this, control, Filter(), text, number, date);
  ASSERT_EQ(bases.size(), 3u);
  std::vector<std::string> mutants;
  TRandom random(20261213);
  const uint32_t specials[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000};
  for (size_t b = 0; b < bases.size(); ++b) {
    const std::string& base = bases[b];
    const auto add = [&](std::string m) {
      if (b == GetParam()) mutants.push_back(std::move(m));
    };
    const int size = static_cast<int>(base.size());
    for (int i = 0; i < std::min(size, 64); ++i) {
      for (char delta : {'\x01', '\x80', '\xff'}) {
        std::string m = base;
        m[i] = static_cast<char>(m[i] ^ delta);
        add(m);
      }
      for (uint32_t v : specials) {
        std::string m = base;
        for (int k = 0; k < 4 && i + k < size; ++k) m[i + k] = static_cast<char>(v >> (8 * k));
        add(m);
      }
    }
    for (int n = 0; n < 400; ++n) {
      std::string m = base;
      const int at = random.Random(size);
      m[at] = static_cast<char>(m[at] ^ (1 << random.Random(8)));
      add(m);
    }
    for (int len = 0; len <= std::min(size - 1, 64); ++len) add(base.substr(0, len));
    for (int n = 0; n < 30; ++n) add(base.substr(0, random.Random(size)));
  }
  // Lists nested 10,000 deep, with the last file's damage.
  if (GetParam() + 1 == bases.size()) {
    std::string deep("\xff\xff\xff\xff\x00\x01\x00\x00\x00", 9);
    for (int i = 0; i < 10000; ++i) deep += std::string("\x01\x00\x01\x00\x00\x00", 6);
    mutants.push_back(deep);
  }

  // A loaded state to compare against.
  TMemoryStream baseline;
  baseline.WriteBuffer(bases[0].data(), static_cast<int>(bases[0].size()));
  baseline.SetPosition(0);
  control->LoadFromStream(&baseline);
  std::vector<std::string> rows = RowTexts();
  AnsiString criteria = control->Criteria()->GetFilterText();
  int loaded = 0, refused = 0;
  TBitmap target;
  target.SetWidth(control->Width());
  target.SetHeight(control->Height());
  std::vector<std::string> messages;
  // What each file costs is counted in the blocks and bytes it allocates: a
  // damaged count believed (a list of millions of entries, a nesting without
  // end) shows as far more than the largest sound file needs.
  TAllocationTotals most;
  int costly = 0;
  std::vector<std::string> files = bases;
  files.insert(files.end(), mutants.begin(), mutants.end());
  for (size_t i = 0; i < files.size(); ++i) {
    {
      TFileStream file(path.c_str(), fmCreate);
      if (!files[i].empty()) file.WriteBuffer(files[i].data(), static_cast<int>(files[i].size()));
    }
    const TAllocationTotals before = AllocationTotals();
    try {
      control->LoadFromFile(path.c_str());
      ++loaded;
      // The control stays usable: it lays out, paints and saves.
      control->LayoutChanged();
      control->ViewInfo()->Paint(target.Canvas());
      TMemoryStream out;
      if (control->IsValid()) control->SaveToStream(&out);
      rows = RowTexts();
      criteria = control->Criteria()->GetFilterText();
    } catch (const Exception& e) {
      ++refused;
      if (std::find(messages.begin(), messages.end(), e.Message()) == messages.end())
        messages.push_back(e.Message());
      ASSERT_EQ(RowTexts(), rows) << "file " << i << ": " << e.Message();
      ASSERT_EQ(control->Criteria()->GetFilterText(), criteria) << "file " << i;
    }
    const TAllocationTotals after = AllocationTotals();
    const TAllocationTotals cost{after.blocks - before.blocks, after.bytes - before.bytes};
    if (i < bases.size()) {
      most.blocks = std::max(most.blocks, cost.blocks);
      most.bytes = std::max(most.bytes, cost.bytes);
    } else if ((cost.blocks > 2 * most.blocks || cost.bytes > 2 * most.bytes) && ++costly <= 5) {
      ADD_FAILURE() << "mutant " << i - bases.size() << ": " << cost.blocks << " blocks, "
                    << cost.bytes << " bytes; a sound file takes at most " << most.blocks
                    << " blocks, " << most.bytes << " bytes";
    }
  }
  EXPECT_GT(mutants.size(), 800u);
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(costly, 0);
  for (const std::string& m : messages)
    EXPECT_TRUE(m == "Stream read error" || m == "Can't build filter from source" ||
                m.find("onver") != std::string::npos)
        << m;
}

INSTANTIATE_TEST_SUITE_P(Files, FilterControlDamageTest, ::testing::Values(0u, 1u, 2u));

}  // namespace filter_control_tests

namespace filter_control_tests {

TEST_F(FilterControlTest, TheRowMenu) {
  control->SetLinkComponent(view);
  TPopupMenu* menu = control->RowMenu();
  TMenuItem* items = menu->Items();
  ASSERT_EQ(items->Count(), 4);
  EXPECT_EQ(items->Items(0)->Caption(), "Add &Condition");
  EXPECT_EQ(items->Items(1)->Caption(), "Add &Group");
  EXPECT_EQ(items->Items(2)->Caption(), "-");
  // The root without rows offers only the additions.
  control->FocusRow(control->Root());
  control->UpdateRowMenu();
  EXPECT_FALSE(items->Items(2)->Visible());
  EXPECT_FALSE(items->Items(3)->Visible());
  items->Items(1)->Click();
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"AND", " AND", "  Name like "}));
  EXPECT_EQ(control->FocusedHit().Kind, fhkItem);
  // Another row: remove it (its group goes with its only row).
  control->UpdateRowMenu();
  EXPECT_TRUE(items->Items(3)->Visible());
  EXPECT_EQ(items->Items(3)->Caption(), "&Remove Row");
  items->Items(0)->Click();
  EXPECT_EQ(control->RowCount(), 4);
  items->Items(3)->Click();
  items->Items(3)->Click();
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"AND"}));
  // The root with rows: clear all.
  control->FocusRow(control->Root());
  items->Items(0)->Click();
  control->FocusRow(control->Root());
  control->UpdateRowMenu();
  EXPECT_EQ(items->Items(3)->Caption(), "Clear &All");
  items->Items(3)->Click();
  EXPECT_EQ(control->RowCount(), 1);
}

}  // namespace filter_control_tests
