// The image combo box: the item shown for a value (first match, defaults
// for none), the list index and the value it stores, automatic image
// indexes, where the image is drawn, and the image lists' free notification.
#include <windows.h>

#include <climits>
#include <cstring>
#include <vector>

#include "../framework/FormsFixture.h"
#include "DibSurface.h"
#include "ExtTestEnvironment.h"
#include "ImgList.h"
#include "kxEditRepositoryItems.h"
#include "kxImageComboBox.h"
#include "kxVariants.h"

namespace {

// Position here equals image index: SetUp adds one solid bitmap per colour in this order, so
// finding kImageColors[0] in a drawing means that image 0 was painted. The colours must stay
// distinct, and differ from the editor's white and InkOf's magenta, or a search would count other
// pixels.
const COLORREF kImageColors[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};

class ImageComboBoxTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 400, 300);
    ShowOnTop(form);
    images = Create<TImageList>(form);
    images->SetSize(12, 12);
    for (COLORREF color : kImageColors) {
      // Each bitmap lives for one round only, so the count below is taken after the three sources
      // are gone.
      TOwnedPtr<TBitmap> b(Create<TBitmap>());
      b->SetWidth(12);
      b->SetHeight(12);
      b->Canvas()->Brush()->SetColor(static_cast<TColor>(color));
      b->Canvas()->FillRect(TRect(0, 0, 12, 12));
      images->Add(b.get(), nullptr);
    }
    ASSERT_EQ(images->Count(), 3);
  }
  // The form goes first, taking the image list and the editors it owns with it, while the base
  // fixture is still up.
  void TearDown() override {
    form->Free();
    FormsTest::TearDown();
  }
  // Native style is off and the fill is white so that the Windows theme does not decide the pixels
  // InkOf looks at. Each call puts the editor at the same place, so a test with two of them has to
  // move one.
  TkxImageComboBox* NewEdit() {
    auto* e = Create<TkxImageComboBox>(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 200, 24);
    e->Style()->LookAndFeel()->SetNativeStyle(false);
    e->Style()->SetColor(clWhite);
    e->HandleNeeded();
    return e;
  }
  static TkxImageComboBoxItem* AddItem(TkxCustomImageComboBoxProperties* AProps,
                                       const Variant& AValue, const char* ADescription) {
    TkxImageComboBoxItem* item = AProps->Items()->Add();
    item->SetValue(AValue);
    item->SetDescription(ADescription);
    return item;
  }
  // SetFocus is repeated at each poll until the control reports the focus, since Windows may
  // refuse it at first. ASSERT_TRUE leaves only this helper: after a timeout the test is marked
  // failed, but its body goes on.
  void Focus(TWinControl* AControl) {
    ASSERT_TRUE(PumpUntil(
        [AControl] {
          if (!AControl->Focused()) AControl->SetFocus();
          return AControl->Focused();
        },
        30000));
  }
  // The cast is unchecked and relies on the view info of an image combo box having this type.
  static TkxImageComboBoxViewInfo* ViewInfo(TkxImageComboBox* AEdit) {
    return static_cast<TkxImageComboBoxViewInfo*>(AEdit->EditViewInfo());
  }
  // The box around the pixels of AColor inside the editor's drawing; empty when none.
  static TRect InkOf(TkxImageComboBox* AEdit, COLORREF AColor) {
    DibSurface surface(AEdit->Width(), AEdit->Height(), RGB(255, 0, 255));
    AEdit->PaintTo(surface.DC(), 0, 0);
    // The starting box is inside out, so the first matching pixel sets all four sides. Right still
    // at -1 afterwards means that no pixel matched.
    TRect r(INT_MAX, INT_MAX, -1, -1);
    for (int y = 0; y < AEdit->Height(); ++y)
      for (int x = 0; x < AEdit->Width(); ++x)
        if (surface.At(x, y) == AColor) {
          r.Left = std::min<int>(r.Left, x), r.Top = std::min<int>(r.Top, y);
          // Right and Bottom lie one past the last pixel, as in other TRects: ink in columns 4 to
          // 15 gives Left 4, Right 16 and Width 12.
          r.Right = std::max<int>(r.Right, x + 1), r.Bottom = std::max<int>(r.Bottom, y + 1);
        }
    return r.Right < 0 ? TRect() : r;
  }

  TForm* form = nullptr;
  // Owned by the form. A test that frees the list itself sets this to null.
  TImageList* images = nullptr;
};

TEST_F(ImageComboBoxTest, AValueShowsItsFirstItemOrTheDefaults) {
  TkxImageComboBox* edit = NewEdit();
  TkxImageComboBoxProperties* props = edit->Properties();
  // The images must be set before the items are added: the items take their image index on Add,
  // here 0, 1 and 2, and no index is set by hand.
  props->SetImages(images);
  AddItem(props, Variant(1), "One");
  AddItem(props, Variant(2), "Two");
  // A second item for value 2, with image 2. The case for 2 expects image 1 and list index 1, so a
  // search that returned the last match would fail.
  AddItem(props, Variant(2), "Second two");
  props->SetDefaultImageIndex(2);
  props->SetDefaultDescription("None");
  struct Case {
    Variant Value;
    int ImageIndex;
    const char* Description;
    int ListIndex;
  };
  const Case cases[] = {
      {Variant(1), 0, "One", 0},
      {Variant(2), 1, "Two", 1},
      {Variant(5), 2, "None", -1},
      {Null(), 2, "None", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Description);
    edit->SetEditValue(c.Value);
    Pump();
    EXPECT_EQ(ViewInfo(edit)->ImageIndex, c.ImageIndex);
    EXPECT_EQ(ViewInfo(edit)->Text, c.Description);
    EXPECT_EQ(edit->ItemIndex(), c.ListIndex);
    // GetDisplayText gets the value directly, so this checks the lookup in the properties apart
    // from the editor's state.
    EXPECT_EQ(WideStringToString(props->GetDisplayText(c.Value, true)), c.Description);
  }
}

TEST_F(ImageComboBoxTest, TheListIndexStoresItsItemsValueAndMinusOneStoresNull) {
  TkxImageComboBox* edit = NewEdit();
  AddItem(edit->Properties(), Variant("a"), "Alpha");
  AddItem(edit->Properties(), Variant("b"), "Beta");
  edit->SetItemIndex(1);
  EXPECT_TRUE(VarEquals(edit->EditValue(), Variant("b")));
  // The value is "b" at this point, so Null can only come from this call.
  edit->SetItemIndex(-1);
  EXPECT_TRUE(edit->EditValue().IsNull());
}

TEST_F(ImageComboBoxTest, TypingALetterPicksTheItemByItsDescription) {
  TkxImageComboBox* edit = NewEdit();
  TkxImageComboBoxProperties* props = edit->Properties();
  props->SetImages(images);
  AddItem(props, Variant(10), "Bank");
  AddItem(props, Variant(20), "Card");
  AddItem(props, Variant(30), "Cash");
  // Starting at "Bank" makes the letter move the value. "Card" and "Cash" both start with C, and
  // the first in list order is expected.
  edit->SetEditValue(Variant(10));
  Focus(edit);
  SendMessageA(edit->InnerControl()->Handle(), WM_CHAR, 'C', 1);
  Pump();
  EXPECT_TRUE(VarEquals(edit->EditValue(), Variant(20)));
  EXPECT_EQ(ViewInfo(edit)->ImageIndex, 1);
  EXPECT_EQ(ViewInfo(edit)->Text, "Card");
}

TEST_F(ImageComboBoxTest, TypedLettersFoldCaseForEveryLetterOfTheCodePage) {
  TkxImageComboBox* edit = NewEdit();
  TkxImageComboBoxProperties* props = edit->Properties();
  AddItem(props, Variant(10), "Bank");
  // The hex escape ends at the m, which is no hex digit; a letter from a to f there would be read
  // as part of the number. The same goes for the l below.
  AddItem(props, Variant(20), "\xC9mail");  // E acute
  AddItem(props, Variant(30), "\xD6l");     // O diaeresis
  Focus(edit);
  struct Case {
    char typed;
    int value;
  };
  // The typed letters are the lower case forms of the items' first letters: 0xE9 for 0xC9 and 0xF6
  // for 0xD6. Folding only A to Z would miss both, while 'b' covers the plain case.
  for (const Case& c : {Case{'\xE9', 20}, Case{'\xF6', 30}, Case{'b', 10}}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.typed)));
    // Each round starts without a value, so an item found in the round before cannot pass for this
    // round's match.
    edit->SetEditValue(Null());
    edit->SelectAll();
    // Where char is signed, '\xE9' is -23 and would widen to a huge WPARAM; the cast keeps it at
    // 233.
    SendMessageA(edit->InnerControl()->Handle(), WM_CHAR, static_cast<unsigned char>(c.typed), 1);
    Pump();
    EXPECT_TRUE(VarEquals(edit->EditValue(), Variant(c.value)));
  }
}

// Typed letters add up to a prefix while each finds an item; a letter that
// finds nothing leaves the item found, and after a fully typed description
// starts a new search with itself alone. Backspace shortens the prefix.
TEST_F(ImageComboBoxTest, TypedLettersSearchTheDescriptionsTogether) {
  struct Case {
    const char* typed;   // '\b' is a Backspace
    int value;           // the value of the item found last
    const char* prefix;  // the typed part of the description, the rest selected
  };
  // In "CashB" the description is complete, so B starts over and finds "Bank" with prefix "B". In
  // "Casx" it is not, so x is dropped and "Cash" stays with "Cas" typed. "Cas\b" goes back to
  // "Ca", whose first match is "Card" again.
  const Case cases[] = {
      {"C", 20, "C"},       {"Ca", 20, "Ca"},     {"Cas", 30, "Cas"},  {"cAS", 30, "Cas"},
      {"Cash", 30, "Cash"}, {"CashB", 10, "B"},   {"Casx", 30, "Cas"}, {"Ch", 40, "Ch"},
      {"Cas\b", 20, "Ca"},  {"Cas\b\b", 20, "C"},
  };
  TkxImageComboBox* edit = NewEdit();
  TkxImageComboBoxProperties* props = edit->Properties();
  props->SetImages(images);
  AddItem(props, Variant(10), "Bank");
  AddItem(props, Variant(20), "Card");
  AddItem(props, Variant(30), "Cash");
  AddItem(props, Variant(40), "Cheque");
  Focus(edit);
  // The focus settles in the inner edit, which takes the keys (and selects
  // its text as it gets the focus).
  ::SetFocus(edit->InnerControl()->Handle());
  Pump();
  ASSERT_EQ(GetFocus(), edit->InnerControl()->Handle());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Back to "Bank" without a search selection, so that no case inherits the prefix of the one
    // before.
    edit->SetEditValue(Variant(10));
    Pump();
    ASSERT_FALSE(edit->FindSelection());
    for (const char* k = c.typed; *k; ++k) {
      HWND target = GetFocus();
      // A real Backspace arrives as a key press followed by a character, so both messages are
      // sent.
      if (*k == '\b') {
        SendMessageA(target, WM_KEYDOWN, VK_BACK, 1);
        SendMessageA(target, WM_CHAR, '\b', 1);
      } else {
        SendMessageA(target, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*k)), 1);
      }
      Pump();
    }
    // The expected index, text and image are looked up from the value. That works because the four
    // values differ.
    const int index = props->FindItemByValue(Variant(c.value));
    ASSERT_GE(index, 0);
    const AnsiString description = props->Items()->Items(index)->Description();
    EXPECT_TRUE(VarEquals(edit->EditValue(), Variant(c.value)));
    EXPECT_EQ(edit->ItemIndex(), index);
    EXPECT_EQ(ViewInfo(edit)->Text, description);
    EXPECT_EQ(ViewInfo(edit)->ImageIndex, props->Items()->Items(index)->ImageIndex());
    EXPECT_TRUE(edit->FindSelection());
    // The typed part stays unselected and the rest is selected: "Cas" in "Cash" gives start 3 and
    // length 1. For "Cash" typed in full the length is 0, yet FindSelection must still be true.
    EXPECT_EQ(edit->SelStart(), static_cast<int>(strlen(c.prefix)));
    EXPECT_EQ(edit->SelLength(), static_cast<int>(description.size() - strlen(c.prefix)));
  }
  // Leaving the editor ends the search: the next letter starts anew.
  edit->SetEditValue(Variant(10));
  SendMessageA(edit->InnerControl()->Handle(), WM_CHAR, 'C', 1);
  TkxImageComboBox* other = NewEdit();
  other->SetTop(50);
  Focus(other);
  EXPECT_FALSE(edit->FindSelection());
  Focus(edit);
  // Had the prefix survived the change of focus, "Ch" would now find "Cheque" with value 40. The
  // value has to stay at 20, the "Card" found by C.
  SendMessageA(edit->InnerControl()->Handle(), WM_CHAR, 'h', 1);
  EXPECT_TRUE(VarEquals(edit->EditValue(), Variant(20))) << "no item starts with h";
}

TEST_F(ImageComboBoxTest, NewItemsTakeTheirIndexAsImageWhileTheListHasImagesEnough) {
  TkxImageComboBox* edit = NewEdit();
  std::vector<int> indexes;
  edit->Properties()->SetImages(images);
  // The list has three images, so the fourth item, with index 3, gets -1.
  for (int i = 0; i < 4; ++i) indexes.push_back(edit->Properties()->Items()->Add()->ImageIndex());
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, -1}));
  // Properties without an editor or an image list: even index 0 has no image to stand for. They
  // have no owner, so the TOwnedPtr frees them.
  TOwnedPtr<TkxImageComboBoxProperties> bare(Create<TkxImageComboBoxProperties>(nullptr));
  EXPECT_EQ(bare->Items()->Add()->ImageIndex(), -1);
}

TEST_F(ImageComboBoxTest, TheImageStandsBesideTheTextOrAloneInTheMiddle) {
  TkxImageComboBox* edit = NewEdit();
  TkxImageComboBoxProperties* props = edit->Properties();
  props->SetImages(images);
  AddItem(props, Variant(0), "Red")->SetImageIndex(0);
  // Only indexes 0 to 2 exist in the list.
  AddItem(props, Variant(9), "Beyond")->SetImageIndex(7);
  edit->SetEditValue(Variant(0));
  Pump();
  const TRect textBeside = ViewInfo(edit)->TextRect;
  TRect ink = InkOf(edit, kImageColors[0]);
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_EQ(ink.Width(), 12);
  // Four pixels lie between image and text: ink that ends at 16 puts the text at 20.
  EXPECT_EQ(ink.Right + 2 + 2, textBeside.Left);
  // An index beyond the list draws nothing and keeps the text where it was.
  edit->SetEditValue(Variant(9));
  Pump();
  for (COLORREF color : kImageColors) EXPECT_TRUE(InkOf(edit, color).IsEmpty());
  EXPECT_EQ(ViewInfo(edit)->TextRect.Left, textBeside.Left);
  // On the right, the text ends before the image.
  edit->SetEditValue(Variant(0));
  props->SetImageAlign(iaRight);
  Pump();
  ink = InkOf(edit, kImageColors[0]);
  // The bitmap is one solid colour, so its ink fills the whole image rectangle and the two can be
  // compared directly.
  EXPECT_EQ(ink, ViewInfo(edit)->ImageRect);
  EXPECT_LT(ViewInfo(edit)->TextRect.Right, ink.Left);
  // Without descriptions the image stands alone in the middle.
  props->SetImageAlign(iaLeft);
  props->SetShowDescriptions(false);
  Pump();
  ink = InkOf(edit, kImageColors[0]);
  ASSERT_FALSE(ink.IsEmpty());
  const TRect client = ViewInfo(edit)->ClientRect;
  const int middle = client.Left + client.Width() / 2;
  // Both middles are rounded down by integer division, so one pixel of difference is allowed.
  EXPECT_LE(std::abs((ink.Left + ink.Right) / 2 - middle), 1);
  EXPECT_TRUE(ViewInfo(edit)->Text.empty());
}

TEST_F(ImageComboBoxTest, FreeingAnImageListClearsTheReference) {
  TkxImageComboBox* edit = NewEdit();
  TOwnedPtr<TkxEditRepositoryImageComboBoxItem> item(
      Create<TkxEditRepositoryImageComboBoxItem>(nullptr));
  // No owner, so the test frees it. The two lists are wired crosswise below: each is the small
  // list of one properties object and the large list of the other, which covers both references
  // for each Free.
  auto* large = Create<TImageList>(nullptr);
  edit->Properties()->SetImages(images);
  edit->Properties()->SetLargeImages(large);
  item->Properties()->SetImages(large);
  item->Properties()->SetLargeImages(images);
  large->Free();
  // Freeing one list must clear only the references to that list.
  EXPECT_EQ(edit->Properties()->Images(), images);
  EXPECT_EQ(edit->Properties()->LargeImages(), nullptr);
  EXPECT_EQ(item->Properties()->Images(), nullptr);
  images->Free();
  // Keeps the fixture from holding a pointer to the freed list.
  images = nullptr;
  EXPECT_EQ(edit->Properties()->Images(), nullptr);
  EXPECT_EQ(item->Properties()->LargeImages(), nullptr);
  // Nothing dangles: the editor still paints.
  edit->SetEditValue(Variant(1));
  Pump();
  EXPECT_EQ(ViewInfo(edit)->Images, nullptr);
}

TEST_F(ImageComboBoxTest, TheListRowsAreWideEnoughForImageAndDescription) {
  TkxImageComboBox* edit = NewEdit();
  TkxImageComboBoxProperties* props = edit->Properties();
  props->SetImages(images);
  AddItem(props, Variant(1), "Short");
  AddItem(props, Variant(2), "A much longer description");
  Focus(edit);
  edit->DropDown();
  ASSERT_TRUE(PumpUntil([edit] { return edit->HasPopupWindow(); }, 30000));
  auto* list = dynamic_cast<TkxImageComboBoxListBox*>(edit->ILookupData()->GetList());
  ASSERT_TRUE(list);
  TCanvas* canvas = list->Canvas();
  // The canvas must measure with the list's own font, or the width expected below would be that of
  // another font.
  canvas->SetFont(list->Font());
  // The longest description decides: 12 pixels of image, 8 of spacing and the width of its text.
  EXPECT_EQ(list->GetMaxItemWidth(), 12 + 8 + canvas->TextWidth("A much longer description"));
  EXPECT_GE(list->GetItemHeight(0), 12 + 2);
  // Closes the popup before TearDown frees the form and the editor with it.
  edit->CloseUp(false);
}

}  // namespace
