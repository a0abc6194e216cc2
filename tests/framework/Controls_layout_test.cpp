// Alignment and anchors as the parent's client area changes size.
#include "FormsFixture.h"

namespace {

// Checks where controls end up when the form's client area grows from 300 by 200 to 400 by 300,
// and in one test shrinks back. Controls are added to a form that already has its window, and a
// table holds the expected bounds for both sizes. Further tests cover size limits and a form whose
// client size is set before its window exists.
class ControlsLayout : public FormsTest {};

// The rectangles hold edges, not sizes: {0, 20, 300, 30} is 300 wide and 10 high.
struct Placed {
  const char* name;
  TControl* control;
  TRect before;
  TRect after;
};

void ExpectBounds(const std::vector<Placed>& table, bool after) {
  for (const Placed& p : table) {
    // Names the table row in a failure, since every row shares the same check.
    SCOPED_TRACE(p.name);
    TRect want = after ? p.after : p.before;
    EXPECT_EQ(p.control->BoundsRect(), want) << p.control->Left() << "," << p.control->Top() << ","
                                             << p.control->Width() << "," << p.control->Height();
  }
}

TControl* Add(TForm* form, TAlign align, TRect bounds, TAnchors anchors = TAnchors{akLeft, akTop}) {
  auto* c = Create<TCustomControl>(form);
  c->SetParent(form);
  c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  c->SetAnchors(anchors);
  // Set last, so the size given above is in place when alignment takes over; a top control keeps
  // its height of 20 and gets only its width from the form.
  c->SetAlign(align);
  return c;
}

TEST_F(ControlsLayout, AlignedControlsFillTheClientArea) {
  Owned<TForm> form(Create<TForm>(nullptr));
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  form->HandleNeeded();
  // All bounds in the table are worked out from this area, so the test stops here if it differs.
  ASSERT_EQ(form->ClientRect(), TRect(0, 0, 300, 200));
  // The rows are created in order. The two tops take 20 and 10, the bottom 30, the left 40 and the
  // right 50, which leaves 40 to 250 across and 30 to 170 down for the client control.
  std::vector<Placed> table = {
      {"top", Add(form.get(), alTop, TRect(0, 0, 10, 20)), {0, 0, 300, 20}, {0, 0, 400, 20}},
      {"second top",
       Add(form.get(), alTop, TRect(0, 50, 10, 60)),
       {0, 20, 300, 30},
       {0, 20, 400, 30}},
      {"bottom",
       Add(form.get(), alBottom, TRect(0, 0, 10, 30)),
       {0, 170, 300, 200},
       {0, 270, 400, 300}},
      {"left", Add(form.get(), alLeft, TRect(0, 0, 40, 10)), {0, 30, 40, 170}, {0, 30, 40, 270}},
      {"right",
       Add(form.get(), alRight, TRect(0, 0, 50, 10)),
       {250, 30, 300, 170},
       {350, 30, 400, 270}},
      {"client",
       Add(form.get(), alClient, TRect(0, 0, 5, 5)),
       {40, 30, 250, 170},
       {40, 30, 350, 270}},
  };
  auto* hidden = Add(form.get(), alTop, TRect(0, 0, 10, 99));
  // If its height of 99 still counted, the rows above would be pushed out of place.
  hidden->SetVisible(false);  // takes no room
  ExpectBounds(table, false);
  form->SetClientWidth(400);
  form->SetClientHeight(300);
  ExpectBounds(table, true);
}

TEST_F(ControlsLayout, AnchorsKeepTheirDistances) {
  Owned<TForm> form(Create<TForm>(nullptr));
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  form->HandleNeeded();
  // Both sides grow by 100. One far anchor moves the control by 100, two opposite anchors stretch
  // it by 100, and no anchor on an axis moves it by half, so 125 becomes 175 and the control stays
  // centred.
  std::vector<Placed> table = {
      {"left top",
       Add(form.get(), alNone, TRect(10, 10, 60, 30)),
       {10, 10, 60, 30},
       {10, 10, 60, 30}},
      {"right",
       Add(form.get(), alNone, TRect(240, 10, 290, 30), {akRight, akTop}),
       {240, 10, 290, 30},
       {340, 10, 390, 30}},
      {"left right",
       Add(form.get(), alNone, TRect(10, 40, 290, 60), {akLeft, akTop, akRight}),
       {10, 40, 290, 60},
       {10, 40, 390, 60}},
      {"bottom",
       Add(form.get(), alNone, TRect(10, 170, 60, 190), {akLeft, akBottom}),
       {10, 170, 60, 190},
       {10, 270, 60, 290}},
      {"all four",
       Add(form.get(), alNone, TRect(70, 70, 230, 160), {akLeft, akTop, akRight, akBottom}),
       {70, 70, 230, 160},
       {70, 70, 330, 260}},
      {"none",
       Add(form.get(), alNone, TRect(125, 90, 175, 110), TAnchors()),
       {125, 90, 175, 110},
       {175, 140, 225, 160}},
  };
  ExpectBounds(table, false);
  form->SetClientWidth(400);
  form->SetClientHeight(300);
  ExpectBounds(table, true);
  // And back: the distances hold both ways.
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  ExpectBounds(table, false);
}

TEST_F(ControlsLayout, ConstraintsLimitWhatAlignmentGives) {
  Owned<TForm> form(Create<TForm>(nullptr));
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  form->HandleNeeded();
  auto* left = Add(form.get(), alLeft, TRect(0, 0, 40, 10));
  // Alignment alone would give the full height of 200.
  left->Constraints()->SetMaxHeight(120);
  auto* client = Add(form.get(), alClient, TRect(0, 0, 5, 5));
  // 260 pixels remain beside the left control; the limit leaves 100 of them, from 40 to 140.
  client->Constraints()->SetMaxWidth(100);
  EXPECT_EQ(left->BoundsRect(), TRect(0, 0, 40, 120));
  EXPECT_EQ(client->BoundsRect(), TRect(40, 0, 140, 200));
  // Zero lifts the limit, so the control fills up to 300 again.
  client->Constraints()->SetMaxWidth(0);
  form->Realign();
  EXPECT_EQ(client->BoundsRect(), TRect(40, 0, 300, 200));
}

TEST_F(ControlsLayout, ClientSizeOfAFormWithoutWindowMatchesTheWindow) {
  Owned<TForm> form(Create<TForm>(nullptr));
  // Comes before the client size, because the frame it brings is part of the outer size computed
  // from it.
  form->SetBorderStyle(bsDialog);
  form->SetClientWidth(246);
  form->SetClientHeight(115);
  // Noted while there is no window yet; creating it must change neither value.
  int width = form->Width(), height = form->Height();
  form->HandleNeeded();
  EXPECT_EQ(form->Width(), width);
  EXPECT_EQ(form->Height(), height);
  EXPECT_EQ(form->ClientRect(), TRect(0, 0, 246, 115));
}

}  // namespace
