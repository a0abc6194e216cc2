// Containers that lay out their children anew as a property changes: a
// group box whose caption moves to the left, a page control whose tabs are
// hidden, a page given to a page control, a child aligned to its client
// given to a panel, the other page control's tabs moved to the left or hidden.
// The child's resize handler
// (OnResize, OnCanResize or OnConstrainedResize) frees the child, the
// container or the form, with the change made by code outside any message or
// by a button's OnClick after a real click. The container's code stops there,
// and the program's code that made the change outside any message goes on
// with its next statement. Freed memory is filled with a pattern meanwhile
// and access faults are counted (also those the message loop swallows).
#include <functional>
#include <string>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "../editors/RealMouse.h"
#include "../framework/FormsFixture.h"
#include "ExtCtrls.h"
#include "ResizeFreer.h"
#include "StdCtrls.h"
#include "ktPageControl.h"
#include "kxGroupBox.h"
#include "kxPageControl.h"
#include "kxRadioGroup.h"

namespace child_resize_freed_test {

// A container on the form, its child (the one whose handler runs) and the
// change that lays the child out anew.
struct TLayout {
  TWinControl* container = nullptr;
  TControl* child = nullptr;
  std::function<void()> change;
};

struct TKind {
  const char* name;
  std::function<TLayout(TForm*)> make;
};

TLayout GroupBoxCaptionToTheLeft(TForm* AForm) {
  auto* box = Create<TkxRadioGroup>(AForm);
  box->SetParent(AForm);
  box->SetBounds(10, 10, 200, 150);
  auto* panel = Create<TPanel>(AForm);
  panel->SetParent(box);
  panel->SetAlign(alClient);
  return {box, panel, [box] { box->SetAlignment(alLeftTop); }};
}

TLayout TabsHidden(TForm* AForm) {
  auto* pc = Create<TkxPageControl>(AForm);
  pc->SetParent(AForm);
  pc->SetBounds(10, 10, 200, 150);
  auto* page = Create<TkxTabSheet>(AForm);
  page->SetPageControl(pc);
  page->SetCaption("Page");
  return {pc, page, [pc] { pc->SetHideTabs(true); }};
}

// A page control's layout properties set by code: the tabs on another side
// or hidden leave the page another size.
TLayout KtPageControl(TForm* AForm, std::function<void(TktCustomPageControl*)> AChange) {
  auto* pc = Create<TktCustomPageControl>(AForm);
  pc->SetParent(AForm);
  pc->SetBounds(10, 10, 200, 150);
  auto* page = Create<TktTabSheet>(AForm);
  page->SetCaption("Page");
  page->SetPageControl(pc);
  return {pc, page, [pc, AChange] { AChange(pc); }};
}

TLayout KtTabsToTheLeft(TForm* AForm) {
  return KtPageControl(AForm, [](TktCustomPageControl* PC) { PC->SetTabPosition(ktTabLeft); });
}

TLayout KtTabsHidden(TForm* AForm) {
  return KtPageControl(AForm, [](TktCustomPageControl* PC) { PC->SetHideTabs(true); });
}

TLayout PageGiven(TForm* AForm) {
  auto* pc = Create<TktCustomPageControl>(AForm);
  pc->SetParent(AForm);
  pc->SetBounds(10, 10, 200, 150);
  auto* page = Create<TktTabSheet>(AForm);
  return {pc, page, [pc, page] { page->SetPageControl(pc); }};
}

// The container's messages: CM_CONTROLCHANGE tells it of a child inserted;
// it must never name a child freed meanwhile.
class TChangeListener : public TObject {
  KL_CLASS(TChangeListener, TObject)
 public:
  void Proc(TMessage& Message) {
    if (Message.Msg == CM_CONTROLCHANGE && Message.LParam && !child) ++toldOfAFreedChild;
    original(Message);
  }
  TWndMethod original;
  TLiveToken child;
  int toldOfAFreedChild = 0;
};
TChangeListener* listener = nullptr;

// The child's memory can be neither read nor written once it is freed.
TLayout ParentGiven(TForm* AForm) {
  auto* panel = Create<TPanel>(AForm);
  panel->SetParent(AForm);
  panel->SetBounds(10, 10, 200, 150);
  auto* child = Create<poison_tests::TNoAccessOnFree<TPanel>>(AForm);
  child->SetAlign(alClient);
  listener->original = panel->WindowProc();
  listener->child = TLiveToken(child);
  panel->SetWindowProc(TWndMethod(listener, &TChangeListener::Proc));
  return {panel, child, [panel, child] { child->SetParent(panel); }};
}

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> kinds = {
      {"GroupBoxCaptionToTheLeft", GroupBoxCaptionToTheLeft},
      {"TabsHidden", TabsHidden},
      {"PageGiven", PageGiven},
      {"ParentGiven", ParentGiven},
      {"KtTabsToTheLeft", KtTabsToTheLeft},
      {"KtTabsHidden", KtTabsHidden},
  };
  return kinds;
}

using resize_freer::evCanResize;
using resize_freer::evConstrainedResize;
using resize_freer::evResize;
using resize_freer::TEventId;
enum TVictim { vChild, vContainer, vForm };

struct TCase {
  int kind;
  TEventId event;
  TVictim victim;
  bool byClick;
  std::string Name() const {
    static const char* const events[] = {"OnResize", "OnCanResize", "OnConstrainedResize"};
    static const char* const victims[] = {"FreesTheChild", "FreesTheContainer", "FreesTheForm"};
    return std::string(Kinds()[kind].name) + "_" + events[event] +
           (byClick ? "_ByClick_" : "_ByCode_") + victims[victim];
  }
};

std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  for (int k = 0; k < static_cast<int>(Kinds().size()); ++k)
    for (TEventId e : {evResize, evCanResize, evConstrainedResize}) {
      // Hiding the tabs asks the page's size but leaves it as it is here.
      if (Kinds()[k].name == std::string("TabsHidden") && e == evResize) continue;
      for (bool click : {false, true})
        for (TVictim v : {vChild, vContainer, vForm}) cases.push_back({k, e, v, click});
    }
  return cases;
}

// The button's OnClick: makes the change once.
class TClicker : public TObject {
  KL_CLASS(TClicker, TObject)
 public:
  void Click(TObject*) {
    if (!armed) return;
    armed = false;
    change();
  }
  std::function<void()> change;
  bool armed = false;
};

class ChildResizeFreedTest : public FormsTest, public ::testing::WithParamInterface<TCase> {};

TEST_P(ChildResizeFreedTest, TheContainerStopsOnceTheChildsResizeHandlerFreedIt) {
  const TCase& c = GetParam();
  TForm* form = Create<TForm>(nullptr);
  TLiveToken formAlive(form);
  form->SetBounds(60, 60, 420, 320);
  auto* button = Create<TButton>(form);
  button->SetParent(form);
  button->SetBounds(10, 250, 100, 28);
  auto* other = Create<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(200, 250, 100, 24);
  TChangeListener changes;
  listener = &changes;
  const TLayout layout = Kinds()[c.kind].make(form);
  ShowOnTop(form);
  SetForegroundWindow(form->Handle());
  Application->ProcessMessages();
  TLiveToken childAlive(layout.child), containerAlive(layout.container);
  // Frees the victim at its first call; a call that reaches a freed child
  // counts.
  resize_freer::TResizeFreer freer;
  freer.Watch(layout.child);
  freer.victim = c.victim == vChild       ? static_cast<TObject*>(layout.child)
                 : c.victim == vContainer ? static_cast<TObject*>(layout.container)
                                          : static_cast<TObject*>(form);
  TClicker clicker;
  clicker.change = layout.change;
  button->OnClick = TNotifyEvent(&clicker, &TClicker::Click);
  {
    poison_tests::TFaultCounter faults;
    TFreedMemoryPoison poison;
    freer.BindTo(layout.child, c.event);
    if (c.byClick) {
      clicker.armed = true;
      real_mouse::TRealMouse mouse;
      mouse.Click(button, TPoint(20, 10), [&] { return formAlive.Alive(); });
      EXPECT_FALSE(clicker.armed) << "the click did not reach the button";
    } else {
      std::string escaped;
      try {
        layout.change();
      } catch (const EControlFreed&) {
        escaped = "the end of the control's path";
      } catch (const Exception& E) {
        escaped = std::string("an error: ") + E.Message().c_str();
      }
      // The program's next statements run.
      EXPECT_EQ(escaped, "") << "escaped to the program";
    }
    // The program goes on with the form's other controls.
    if (formAlive) other->SetBounds(210, 250, 100, 24);
    Application->ProcessMessages();
    EXPECT_EQ(faults.Faults(), 0) << "freed memory touched";
  }
  EXPECT_EQ(freer.calls > 0, true) << "the change did not resize the child";
  EXPECT_EQ(freer.callsOfAFreedOne, 0) << "a freed child heard a resize";
  EXPECT_EQ(changes.toldOfAFreedChild, 0) << "the container was told of a freed child";
  EXPECT_FALSE(c.victim == vChild && childAlive);
  EXPECT_FALSE(c.victim == vContainer && containerAlive);
  EXPECT_EQ(static_cast<bool>(formAlive), c.victim != vForm);
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
  if (formAlive) form->Free();
  Application->ProcessMessages();
}

INSTANTIATE_TEST_SUITE_P(Cases, ChildResizeFreedTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& AInfo) {
                           return AInfo.param.Name();
                         });

}  // namespace child_resize_freed_test
