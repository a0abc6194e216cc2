// The button editor: its default ellipsis button, the buttons of a form read
// inside the loading bracket replacing it, the click event with the button's
// index, and its registration.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "../editors/RealMouse.h"
#include "../framework/FormsFixture.h"
#include "ExtTestEnvironment.h"
#include "kxButtonEdit.h"
#include "kxEditConsts.h"

namespace {

// Keeps the indexes in the order the clicks arrive, so a test can compare the whole sequence and
// not just the number of clicks.
class TClickLog : public TObject {
  KL_CLASS(TClickLog, TObject)
 public:
  void Clicked(TObject*, int AButtonIndex) { indexes.push_back(AButtonIndex); }
  std::vector<int> indexes;
};

class ButtonEditTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 400, 300);
  }
  // The form goes first, while what the base fixture set up is still there. The tests leave their
  // editors to the form and free none of them.
  void TearDown() override {
    form->Free();
    FormsTest::TearDown();
  }
  TForm* form = nullptr;
  real_mouse::TRealMouse mouse;
};

TEST_F(ButtonEditTest, NewEditorHasOneEllipsisButton) {
  auto* edit = Create<TkxButtonEdit>(form);
  TkxEditButtons* buttons = edit->Properties()->Buttons();
  ASSERT_EQ(buttons->Count(), 1);
  EXPECT_EQ(buttons->Items(0)->Kind(), bkEllipsis);
  EXPECT_FALSE(edit->ButtonsCleared());
  // Stand-alone properties have it too, and name the editor as container.
  TOwnedPtr<TkxButtonEditProperties> props(Create<TkxButtonEditProperties>(nullptr));
  ASSERT_EQ(props->Buttons()->Count(), 1);
  EXPECT_EQ(props->Buttons()->Items(0)->Kind(), bkEllipsis);
  EXPECT_EQ(props->GetContainerClass(), &TkxButtonEdit::StaticClass());
  EXPECT_EQ(TkxButtonEdit::ClassGetPropertiesClass(), &TkxButtonEditProperties::StaticClass());
  // Only the popup border is hidden among the style values.
  const TkxContainerStyleValues hidden = edit->GetHiddenStyleValues();
  EXPECT_TRUE(hidden.Contains(svPopupBorderStyle));
  EXPECT_FALSE(hidden.Contains(svButtonStyle));
  EXPECT_FALSE(hidden.Contains(svButtonTransparency));
}

TEST_F(ButtonEditTest, ButtonsSetWhileLoadingReplaceTheDefaultAndClickWithTheirIndex) {
  // The two buttons are added between BeginLoading and EndLoading, as a form reader would do. A
  // count of 2 afterwards, not 3, shows that the default ellipsis button is gone.
  form->BeginLoading();
  auto* edit = Create<TkxButtonEdit>(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 220, 24);
  edit->Properties()->Buttons()->Add()->SetKind(bkDown);
  edit->Properties()->Buttons()->Add()->SetKind(bkGlyph);
  form->EndLoading();
  TClickLog log;
  edit->Properties()->OnButtonClick = TkxEditButtonClickEvent(&log, &TClickLog::Clicked);

  TkxEditButtons* buttons = edit->Properties()->Buttons();
  ASSERT_EQ(buttons->Count(), 2);
  EXPECT_EQ(buttons->Items(0)->Kind(), bkDown);
  EXPECT_EQ(buttons->Items(1)->Kind(), bkGlyph);
  EXPECT_TRUE(edit->ButtonsCleared());
  // Later changes keep the collection as it is.
  buttons->Add();
  EXPECT_EQ(buttons->Count(), 3);
  // Back to two buttons, so the indexes 0 and 1 below cover the whole collection.
  buttons->Delete(2);

  // The clicks below come from the real mouse, so the form must be on top and its messages handled
  // before the button rectangles are read.
  ShowOnTop(form);
  SetForegroundWindow(form->Handle());
  Pump();
  std::vector<TRect> bounds(2);
  const auto& infos = edit->EditViewInfo()->ButtonsInfo;
  // Rectangles are filed by ButtonIndex, not by their place in the list; the range check keeps any
  // other index out of the two-element vector.
  for (TkxEditButtonViewInfo* info : infos)
    if (info->ButtonIndex >= 0 && info->ButtonIndex < 2) bounds[info->ButtonIndex] = info->Bounds;
  ASSERT_FALSE(bounds[1].IsEmpty());
  // The second button is clicked first, so the expected log {1, 0} differs from the collection
  // order. An event that reported a running count would give {0, 1} and fail.
  mouse.Click(
      edit, TPoint((bounds[1].Left + bounds[1].Right) / 2, (bounds[1].Top + bounds[1].Bottom) / 2));
  mouse.Click(
      edit, TPoint((bounds[0].Left + bounds[0].Right) / 2, (bounds[0].Top + bounds[0].Bottom) / 2));
  EXPECT_EQ(log.indexes, (std::vector<int>{1, 0}));
}

TEST_F(ButtonEditTest, RegisteredWithItsDescription) {
  kxButtonEditUnit.Initialize();
  TkxRegisteredClasses* registry = GetRegisteredEditProperties();
  // Stays -1 when the class is not in the registry, which the assertion below catches before the
  // index is used.
  int found = -1;
  for (int i = 0; i < registry->Count(); ++i)
    if (registry->Items(i) == &TkxButtonEditProperties::StaticClass()) found = i;
  ASSERT_GE(found, 0);
  EXPECT_EQ(registry->Descriptions(found),
            "ButtonEdit|Represents an edit control with embedded buttons");
}

}  // namespace
