/*
 * Shows tab controls without pages: four small ones in different styles, one with rotated tabs on
 * its left side, and one with several rows of tabs. MakeTabControl gives each the same five
 * captions, and the constructor sets the rest.
 */
#include "DemoForms.h"
#include "kxPC.h"

namespace {

const char* const kCaptions[] = {"&General", "Security", "&Notes", "History", "Files"};

}  // namespace

TTabControlForm::TTabControlForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("TabControlForm");
  SetBounds(20, 20, 760, 500);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  const int styles[] = {1, 2, 3, 5};
  for (int i = 0; i < 4; ++i) {
    // Each control is 176 wide and starts 184 after the last, leaving 8 pixels between them.
    TkxCustomTabControl* tc = MakeTabControl(TRect(12 + i * 184, 12, 188 + i * 184, 152));
    tc->SetStyle(styles[i]);
    tc->Tabs()->Tabs(2)->SetHighlighted(true);
  }
  TkxCustomTabControl* left = MakeTabControl(TRect(12, 164, 372, 448));
  left->SetStyle(1);
  left->SetTabPosition(tpLeft);
  left->SetRotate(true);
  left->SetHotTrack(true);
  left->SetTabHeight(35);
  TkxCustomTabControl* multi = MakeTabControl(TRect(384, 164, 564, 448));
  multi->SetStyle(1);
  multi->SetMultiLine(true);
  // Three more captions make eight tabs in 180 pixels, enough to need more than one row.
  for (const char* caption : {"Passwords", "Cards", "Identities"}) multi->Tabs()->Add(caption);
}

TkxCustomTabControl* TTabControlForm::MakeTabControl(const TRect& Bounds) {
  TkxCustomTabControl* tc = Create<TkxCustomTabControl>(this);
  tc->SetParent(this);
  tc->SetBoundsRect(Bounds);
  for (const char* caption : kCaptions) tc->Tabs()->Add(caption);
  return tc;
}
