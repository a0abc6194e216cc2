// The lookup data of a text editor (prefix search, the current key, the
// navigation table, the item choice) and the edit list box's row drawing.
#include "../common/DibSurface.h"
#include "TextEditFixture.h"

using namespace text_edit_fixture;

namespace {

class TextEditLookupDataTest : public TextEditTest {
 protected:
  // With esEdit the properties answer their own editing style; any other value is returned as
  // given. That lets one editor class stand in for the list styles.
  TStyledTextEdit* EditWith(std::initializer_list<const char*> AItems,
                            TkxEditEditingStyle AStyle = esEdit) {
    TStyledTextEdit* edit = NewEdit();
    edit->Props()->style = AStyle;
    for (const char* item : AItems) edit->Props()->LookupItems()->Add(item);
    return edit;
  }
  // The tests act through the interface from ILookupData() and use this class to read the key and
  // item index, or to set the key directly.
  static TkxCustomTextEditLookupData* Data(TStyledTextEdit* AEdit) { return AEdit->LookupData(); }
};

TEST_F(TextEditLookupDataTest, LocateFindsByPrefixIgnoringCaseAndDoesNotWrap) {
  TStyledTextEdit* edit = EditWith({"Alpha", "Beta", "beta2", "be"});
  IkxTextEditLookupData* data = edit->ILookupData();
  // Locate rewrites the text to the matched part as the item spells it and puts the rest in tail:
  // "be" finds "Beta" and gives "Be" and "ta". The text must therefore be set again before the
  // next search.
  AnsiString text = "be", tail;
  ASSERT_TRUE(data->Locate(text, tail, false));
  EXPECT_EQ(text, "Be");
  EXPECT_EQ(tail, "ta");
  EXPECT_EQ(Data(edit)->CurrentKey(), 1);
  text = "be";
  // With true the search goes on after the current key, so from 1 it finds "beta2" at 2.
  ASSERT_TRUE(data->Locate(text, tail, true));
  EXPECT_EQ(text, "be");
  EXPECT_EQ(tail, "ta2");
  EXPECT_EQ(Data(edit)->CurrentKey(), 2);
  // Only "be" at index 3 is left after key 2, and it is shorter than "bet". "Beta" would match but
  // lies before the key, so the failure shows that the search doesn't start over.
  text = "bet";
  EXPECT_FALSE(data->Locate(text, tail, true));
  // An item shorter than the text never matches.
  text = "Alphabet";
  EXPECT_FALSE(data->Locate(text, tail, false));
}

TEST_F(TextEditLookupDataTest, AFailedLocateKeepsOrClearsTheCurrentKeyByStyle) {
  struct Case {
    TkxEditEditingStyle style;
    int keyAfter;
  };
  // A failed search clears the key to -1 where free text is allowed (esEdit), while the two list
  // styles keep the item they had.
  for (const Case& c : {Case{esEdit, -1}, Case{esFixedList, 1}, Case{esEditList, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.style));
    TStyledTextEdit* edit = EditWith({"Alpha", "Beta"}, c.style);
    // Gives the key a value other than -1, without which keeping and clearing would look the same.
    Data(edit)->InternalSetCurrentKey(1);
    AnsiString text = "zz", tail;
    EXPECT_FALSE(edit->ILookupData()->Locate(text, tail, false));
    EXPECT_EQ(Data(edit)->CurrentKey(), c.keyAfter);
    edit->Free();
  }
}

TEST_F(TextEditLookupDataTest, GoTable) {
  struct Case {
    int count;
    int start;
    TkxEditLookupDirection direction;
    bool circular;
    int expected;
  };
  // The page steps here are 7 rows: 10 goes up to 3, 5 goes down to 12. A step past an end stops
  // at that end even when circular (15 down gives 19), and only a start on the end row wraps (19
  // down gives 0). From -1, page up stays at -1 unless circular, when it goes to the last row;
  // page down gives 7, or 4 with only five items.
  const Case cases[] = {
      {20, 5, eldFirst, false, 0},     {20, 5, eldLast, false, 19},
      {20, 5, eldNext, false, 6},      {20, 19, eldNext, false, 19},
      {20, 19, eldNext, true, 0},      {20, 5, eldPrev, false, 4},
      {20, 0, eldPrev, false, 0},      {20, 0, eldPrev, true, 19},
      {20, -1, eldPageUp, false, -1},  {20, -1, eldPageUp, true, 19},
      {20, 10, eldPageUp, false, 3},   {20, 3, eldPageUp, false, 0},
      {20, 0, eldPageUp, true, 19},    {20, 3, eldPageUp, true, 0},
      {20, -1, eldPageDown, false, 7}, {5, -1, eldPageDown, false, 4},
      {20, 5, eldPageDown, false, 12}, {20, 15, eldPageDown, false, 19},
      {20, 19, eldPageDown, true, 0},  {20, 15, eldPageDown, true, 19},
      {20, -1, eldNext, false, 0},     {20, -1, eldFirst, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << c.count << " from " << c.start << " direction "
                                      << c.direction << " circular " << c.circular);
    TStyledTextEdit* edit = NewEdit();
    // Counting from 100 gives all names the same length, so none is a prefix of another as "item1"
    // would be of "item10".
    for (int k = 0; k < c.count; ++k)
      edit->Props()->LookupItems()->Add("item" + std::to_string(100 + k));
    Data(edit)->InternalSetCurrentKey(c.start);
    edit->ILookupData()->Go(c.direction, c.circular);
    EXPECT_EQ(Data(edit)->CurrentKey(), c.expected);
    // No list is shown, so the key and the item index move together. With a list the item index
    // can run ahead of the key.
    EXPECT_EQ(Data(edit)->ItemIndex(), c.expected);
    edit->Free();
  }
}

TEST_F(TextEditLookupDataTest, GoWithoutItemsDoesNothing) {
  TStyledTextEdit* edit = NewEdit();
  // Next from -1 would be row 0, which doesn't exist in an empty list, so the key has to stay at
  // -1 even when circular.
  edit->ILookupData()->Go(eldNext, true);
  EXPECT_EQ(Data(edit)->CurrentKey(), -1);
}

TEST_F(TextEditLookupDataTest, ChoosingAnItemSetsTheEditorsValue) {
  TStyledTextEdit* edit = EditWith({"Alpha", "Beta"});
  IkxTextEditLookupData* data = edit->ILookupData();
  // Unlike InternalSetCurrentKey, which the other tests use to prepare a state, this is tested as
  // a real choice: it must reach both the text and the edit value.
  data->SetCurrentKey(Variant(1));
  EXPECT_EQ(edit->Text(), "Beta");
  EXPECT_EQ(edit->EditValue().AsString(), "Beta");
  EXPECT_FALSE(edit->LookupTextSet());
  AnsiString text;
  data->GetDisplayText(Variant(0), text);
  EXPECT_EQ(text, "Alpha");
  // The text still holds "Alpha" here, so the empty result shows that an index past the end clears
  // it.
  data->GetDisplayText(Variant(2), text);
  EXPECT_EQ(text, "");
  data->GetDisplayText(Variant(-1), text);
  EXPECT_EQ(text, "");
}

TEST_F(TextEditLookupDataTest, SelectItemOnTheCurrentItemFiresAgain) {
  TStyledTextEdit* edit = EditWith({"Alpha", "Beta"});
  IkxTextEditLookupData* data = edit->ILookupData();
  data->SetOnSelectItem(TNotifyEvent(&log, &TTextEventLog::SelectItem));
  data->SetCurrentKey(Variant(1));
  EXPECT_EQ(log.selectItems, 1);
  edit->SetText("Beta");
  // SelectItem fires even though the item is already current and its text is shown. SetCurrentKey
  // with the same key fires only if the text differs.
  data->SelectItem();
  EXPECT_EQ(log.selectItems, 2);
  // Setting the same key again with the editor showing its text: nothing.
  data->SetCurrentKey(Variant(1));
  EXPECT_EQ(log.selectItems, 2);
  // The text differs in case only: the item is chosen again.
  edit->SetText("BETA");
  data->SetCurrentKey(Variant(1));
  EXPECT_EQ(log.selectItems, 3);
}

TEST_F(TextEditLookupDataTest, OutOfRangeIndexesAreIgnored) {
  TStyledTextEdit* edit = EditWith({"Alpha", "Beta"});
  TkxCustomTextEditLookupData* data = Data(edit);
  data->InternalSetCurrentKey(1);
  // One below -1, one just past the last index, and one far out. Both setters leave the old value
  // of 1 in place.
  for (int index : {-2, 2, 100}) {
    data->SetItemIndex(index);
    EXPECT_EQ(data->ItemIndex(), 1);
    data->InternalSetCurrentKey(index);
    EXPECT_EQ(data->CurrentKey(), 1);
  }
  // -1 is accepted as "no item". It clears the item index alone; the current key is kept apart
  // from it and stays at 1.
  data->SetItemIndex(-1);
  EXPECT_EQ(data->ItemIndex(), -1);
  EXPECT_EQ(data->CurrentKey(), 1);
}

TEST_F(TextEditLookupDataTest, SynchronizeItemIndexFollowsTheText) {
  TStyledTextEdit* edit = EditWith({"Alpha", "Beta"}, esFixedList);
  // The match ignores case but needs the whole text: "beta" finds index 1 and "ALPHA" is known,
  // while "Alp" is not, though Locate would accept it as a prefix.
  edit->SetText("beta");
  edit->ILookupData()->SynchronizeItemIndex();
  EXPECT_EQ(Data(edit)->ItemIndex(), 1);
  EXPECT_TRUE(edit->ILookupData()->HasItemText("ALPHA"));
  EXPECT_FALSE(edit->ILookupData()->HasItemText("Alp"));
}

// ---------------------------------------------------------------------------
// The edit list box

class TTestListBox : public TkxCustomEditListBox {
  KL_CLASS(TTestListBox, TkxCustomEditListBox)
 public:
  using TkxCustomEditListBox::TkxCustomEditListBox;
  // Supplies the drawn text from the index alone, so the rows need no stored strings.
  void GetItemText(int AIndex, AnsiString& AText) override {
    AText = "row" + std::to_string(AIndex);
  }
};

TEST_F(TextEditLookupDataTest, TheListDrawsARowsText2PixelsInFromTheLeft) {
  auto* list = Create<TTestListBox>(form);
  list->SetParent(form);
  list->SetBounds(10, 60, 120, 80);
  list->Font()->SetName("Courier New");
  list->Font()->SetSize(14);
  // The rows exist as a count only, which is why Items() gives an empty string for row 1 while
  // drawing shows "row1".
  list->SetItemCount(3);
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Items()->Get(1), "");
  list->HandleNeeded();
  // The green ground is higher than the 20-pixel row, so the pixels below show whether drawing
  // went outside it.
  DibSurface surface(120, 40, RGB(0, 255, 0));
  TCanvas* canvas = list->Canvas();
  // Sends the list's drawing to the bitmap. The font and brush are set up on the canvas here
  // because DrawItem is called directly.
  canvas->SetHandle(surface.DC());
  canvas->Font()->Assign(list->Font());
  canvas->Font()->SetColor(clBlack);
  canvas->Brush()->SetColor(clWhite);
  const TRect row(0, 0, 120, 20);
  list->DrawItem(1, row, TOwnerDrawState());
  // Detaches the canvas before the surface goes out of scope, so the list isn't left holding its
  // device context.
  canvas->SetHandle(nullptr);
  // The row is filled; the text's leftmost dark column is 2 or just after
  // (the glyph's own bearing), never left of it.
  int left = -1;
  // Goes column by column from the left and stops at the first dark pixel. Both red and green must
  // be low, which rules out the white row and the green ground. If nothing was drawn, left stays
  // -1 and the lower bound fails.
  for (int x = 0; x < 120 && left < 0; ++x)
    for (int y = 0; y < 20; ++y)
      if (GetRValue(surface.At(x, y)) < 128 && GetGValue(surface.At(x, y)) < 128) {
        left = x;
        break;
      }
  EXPECT_GE(left, 2);
  EXPECT_LE(left, 4);
  EXPECT_EQ(surface.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(surface.At(0, 25), RGB(0, 255, 0));
  // Rows are as high as "Wg" in the list's font.
  int height = 0;
  // The height starts at 0, so the list itself has to supply it. All rows share it, which makes
  // three rows exactly three times as high.
  list->MeasureItem(0, height);
  EXPECT_EQ(height, list->GetDefaultItemHeight());
  EXPECT_GT(height, 10);
  EXPECT_EQ(list->GetHeightForRows(3), 3 * height);
}

TEST_F(TextEditLookupDataTest, TheListReportsTheRowUnderTheMouseAndTheClick) {
  auto* list = Create<TTestListBox>(form);
  list->SetParent(form);
  list->SetBounds(10, 60, 120, 80);
  list->SetItemCount(4);
  list->OnSelectItem = TNotifyEvent(&log, &TTextEventLog::SelectItem);
  list->HandleNeeded();
  const TRect second = list->ItemRect(1);
  // One pixel below the row's top is surely inside it. With hot tracking the move alone selects
  // the row and fires OnSelectItem.
  list->MouseMove(TShiftState(), 5, second.Top + 1);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(log.selectItems, 1);
  // The same row again: nothing new.
  list->MouseMove(TShiftState(), 6, second.Top + 1);
  EXPECT_EQ(log.selectItems, 1);
  // Without hot tracking a move over row 2 leaves the index at 1, but a click still fires the
  // event, bringing the count to 2.
  list->SetHotTrack(false);
  list->MouseMove(TShiftState(), 5, list->ItemRect(2).Top + 1);
  EXPECT_EQ(list->ItemIndex(), 1);
  list->Click();
  EXPECT_EQ(log.selectItems, 2);
  list->SetItemCount(2);
  EXPECT_EQ(list->Count(), 2);
}

}  // namespace

namespace {

// Lookup data with a list, as a drop-down editor's.
class TListLookupData : public TkxCustomTextEditLookupData {
  KL_CLASS(TListLookupData, TkxCustomTextEditLookupData)
 public:
  using TkxCustomTextEditLookupData::TkxCustomTextEditLookupData;
  // Naming a list class is what lets CreateList build a list for GetList to return.
  TComponentClass GetListClass() override { return &TkxCustomEditListBox::StaticClass(); }
};

// Derives from the styled properties because Props() casts to that type without a check.
class TListTextEditProperties : public TStyledTextEditProperties {
  KL_CLASS(TListTextEditProperties, TStyledTextEditProperties)
 public:
  using TStyledTextEditProperties::TStyledTextEditProperties;
  TClass GetLookupDataClass() override { return &TListLookupData::StaticClass(); }
};

class TListTextEdit : public TStyledTextEdit {
  KL_CLASS(TListTextEdit, TStyledTextEdit)
 public:
  using TStyledTextEdit::TStyledTextEdit;
  // The first link of the chain: the editor names its properties class, that names the lookup data
  // class, and that names the list class.
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TListTextEditProperties::StaticClass();
  }
};

TEST_F(TextEditLookupDataTest, AShownListMovesOnlyItsHighlightUntilAnItemIsChosen) {
  auto* edit = NewEdit<TListTextEdit>();
  for (const char* item : {"Alpha", "Beta", "Gamma"}) edit->Props()->LookupItems()->Add(item);
  IkxTextEditLookupData* data = edit->ILookupData();
  data->SetCurrentKey(Variant(0));
  ASSERT_EQ(edit->Text(), "Alpha");
  // Created after the key is set, so the new list has to pick up the four-step state from the
  // data: its rows and index 0 as the highlight.
  data->CreateList(form);
  auto* list = static_cast<TkxCustomEditListBox*>(data->GetList());
  ASSERT_NE(list, nullptr);
  data->SetListBounds(TRect(200, 10, 320, 90));
  EXPECT_EQ(list->BoundsRect(), TRect(200, 10, 320, 90));
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_TRUE(list->IsListVisible());
  // Two steps take the highlight from 0 to 2. The key and the text stay at 0 and "Alpha", because
  // with a list shown nothing is chosen until SelectItem.
  data->Go(eldNext, false);
  data->Go(eldNext, false);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(edit->LookupData()->CurrentKey(), 0);
  EXPECT_EQ(edit->Text(), "Alpha");
  // Picking a row in the list makes it the item index; choosing it sets the value.
  list->SelectItem(1);
  EXPECT_EQ(edit->LookupData()->ItemIndex(), 1);
  data->SelectItem();
  EXPECT_EQ(edit->LookupData()->CurrentKey(), 1);
  EXPECT_EQ(edit->Text(), "Beta");
  // New items reach the list's rows.
  edit->Props()->LookupItems()->Add("Delta");
  EXPECT_EQ(list->Count(), 4);
  // With ImmediateUpdateText the value follows every step.
  edit->Props()->SetImmediateUpdateText(true);
  // Row 3 is the "Delta" just added; the text changes with no SelectItem call. Closing the list
  // afterwards leaves the highlight there.
  data->Go(eldLast, false);
  EXPECT_EQ(edit->Text(), "Delta");
  data->CloseUp();
  EXPECT_EQ(list->ItemIndex(), 3);
  // The test point is in screen coordinates, so the list's own point (5, 5) has to be converted
  // first.
  EXPECT_TRUE(data->IsMouseOverList(list->ClientToScreen(TPoint(5, 5))));
  EXPECT_FALSE(data->IsMouseOverList(TPoint(-100, -100)));
}

}  // namespace
