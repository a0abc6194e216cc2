// Actions: a linked control follows the action's values and runs it when
// clicked; an action no handler takes goes to the focused control, the form
// and the application in turn; the application's idle time updates them.
#include "ActnList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DB.h"
#include "FormsFixture.h"
#include "StdCtrls.h"

namespace {

class TActionRecorder : public TObject {
  KL_CLASS(TActionRecorder, TObject)
 public:
  void Executed(TObject* Sender) {
    auto* action = static_cast<TBasicAction*>(Sender);
    runs.push_back(action->ActionComponent() ? action->ActionComponent()->Name() : "-");
  }
  void OwnClick(TObject*) { runs.push_back("own click"); }
  void Disable(TObject* Sender) { static_cast<TCustomAction*>(Sender)->SetEnabled(false); }
  void ByApplication(TBasicAction* Action, bool& Handled) {
    asked.push_back("application");
    (void)Action;
    Handled = applicationHandles;
  }
  std::vector<std::string> runs;
  std::vector<std::string> asked;
  bool applicationHandles = false;
};

// An action that works on whichever target is named Wanted, and notes every
// target it was offered.
class TRoutedAction : public TAction {
  KL_CLASS(TRoutedAction, TAction)
 public:
  explicit TRoutedAction(TComponent* AOwner) : TAction(AOwner) {}
  bool HandlesTarget(TObject* Target) override {
    auto* c = dynamic_cast<TComponent*>(Target);
    std::string name = c ? c->Name() : "?";
    recorder->asked.push_back(name);
    return name == wanted;
  }
  void ExecuteTarget(TObject* Target) override {
    executedOn = static_cast<TComponent*>(Target)->Name();
  }
  void UpdateTarget(TObject* Target) override {
    updatedOn = static_cast<TComponent*>(Target)->Name();
  }
  TActionRecorder* recorder = nullptr;
  std::string wanted;
  std::string executedOn;
  std::string updatedOn;
};

class Actions : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetName("form");
    form->SetBounds(100, 100, 300, 200);
    button = Create<TButton>(form);
    button->SetName("button");
    button->SetParent(form);
    button->SetBounds(10, 10, 80, 25);
    edit = Create<TEdit>(form);
    edit->SetName("edit");
    edit->SetParent(form);
    edit->SetBounds(10, 50, 80, 25);
    action = Create<TAction>(form);
    action->SetName("action");
    action->SetCaption("Run");
    action->SetHint("Runs it");
    action->SetHelpContext(12);
    action->SetOnExecute(TNotifyEvent(&rec, &TActionRecorder::Executed));
  }
  void TearDown() override {
    Application->OnActionExecute = TActionEvent();
    Application->OnActionUpdate = TActionEvent();
    FreeObj(form);
    FormsTest::TearDown();
  }

  TForm* form = nullptr;
  TButton* button = nullptr;
  TEdit* edit = nullptr;
  TAction* action = nullptr;
  TActionRecorder rec;
};

TEST_F(Actions, ALinkedButtonFollowsTheAction) {
  button->SetAction(action);
  EXPECT_EQ(button->Action(), action);
  EXPECT_EQ(button->Caption(), "Run");
  EXPECT_EQ(button->Hint(), "Runs it");
  EXPECT_EQ(button->HelpContext(), 12);
  EXPECT_TRUE(button->ActionLink()->IsOnExecuteLinked());

  action->SetEnabled(false);
  EXPECT_FALSE(button->Enabled());
  action->SetEnabled(true);
  action->SetVisible(false);
  EXPECT_FALSE(button->Visible());
  action->SetVisible(true);
  action->SetCaption("Go");
  EXPECT_EQ(button->Caption(), "Go");

  // A value set on the button by hand is no longer the action's to change.
  button->SetCaption("Mine");
  EXPECT_FALSE(button->ActionLink()->IsCaptionLinked());
  action->SetCaption("Later");
  EXPECT_EQ(button->Caption(), "Mine");

  // A click runs the action with the button as the component that ran it.
  form->Show();
  SendMessageA(button->Handle(), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(rec.runs, std::vector<std::string>{"button"});
  EXPECT_EQ(action->ActionComponent(), nullptr);

  // A disabled action does not run.
  action->SetEnabled(false);
  button->Click();
  EXPECT_EQ(rec.runs.size(), 1u);
  action->SetEnabled(true);

  // A click handler of the button's own replaces the action's.
  button->OnClick = TNotifyEvent(&rec, &TActionRecorder::OwnClick);
  button->Click();
  EXPECT_EQ(rec.runs.back(), "own click");
}

TEST_F(Actions, LinksEndWithEitherSideAndLoadingKeepsOwnValues) {
  button->SetCaption("Own");
  action->IncludeState(csLoading);
  button->SetAction(action);
  action->ExcludeState(csLoading);
  EXPECT_EQ(button->Caption(), "Own");  // only defaults are filled while loading
  EXPECT_EQ(button->Hint(), "Runs it");

  action->Free();
  EXPECT_EQ(button->Action(), nullptr);
  EXPECT_EQ(button->ActionLink(), nullptr);
  button->Click();  // nothing left to run, and no crash

  action = Create<TAction>(form);
  button->SetAction(action);
  EXPECT_EQ(action->ClientCount(), 1);
  button->Free();
  button = nullptr;
  EXPECT_EQ(action->ClientCount(), 0);
  action->SetCaption("after");  // no link to a freed control is left
}

TEST_F(Actions, ExecuteGoesToTheFocusedControlThenTheFormThenTheApplication) {
  form->Show();
  edit->SetFocus();
  Pump();
  ASSERT_EQ(Screen->ActiveCustomForm(), form);
  Application->OnActionExecute = TActionEvent(&rec, &TActionRecorder::ByApplication);
  struct Case {
    const char* wanted;
    bool applicationHandles;
    bool handled;
    std::vector<std::string> asked;
    const char* executedOn;
  };
  const Case cases[] = {
      {"edit", false, true, {"edit"}, "edit"},
      {"form", false, true, {"edit", "form"}, "form"},
      {"", true, true, {"edit", "form", "application"}, ""},
      {"", false, false, {"edit", "form", "application"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    auto* routed = Create<TRoutedAction>(form);
    routed->recorder = &rec;
    routed->wanted = c.wanted;
    rec.asked.clear();
    rec.applicationHandles = c.applicationHandles;
    // Execute updates first; only the execution's route is compared.
    routed->OnUpdate = TNotifyEvent(&rec, &TActionRecorder::OwnClick);
    EXPECT_EQ(routed->Execute(), c.handled);
    EXPECT_EQ(rec.asked, c.asked);
    EXPECT_EQ(routed->executedOn, c.executedOn);
    routed->Free();
  }

  // The list's handler and the action's own come before any target.
  auto* list = Create<TActionList>(form);
  auto* routed = Create<TRoutedAction>(form);
  routed->recorder = &rec;
  routed->SetActionList(list);
  routed->SetOnExecute(TNotifyEvent(&rec, &TActionRecorder::Executed));
  routed->OnUpdate = TNotifyEvent(&rec, &TActionRecorder::OwnClick);
  rec.asked.clear();
  EXPECT_TRUE(routed->Execute());
  EXPECT_TRUE(rec.asked.empty());
  EXPECT_EQ(list->ActionCount(), 1);
  routed->Free();
  EXPECT_EQ(list->ActionCount(), 0);
}

TEST_F(Actions, IdleTimeUpdatesTheActionsOfVisibleForms) {
  button->SetAction(action);
  action->OnUpdate = TNotifyEvent(&rec, &TActionRecorder::Disable);
  form->Show();
  Pump();
  // One turn of the loop that finds no message: a timer ends its wait.
  UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
  Application->HandleMessage();
  KillTimer(nullptr, timer);
  EXPECT_FALSE(action->Enabled());
  EXPECT_FALSE(button->Enabled());

  // An update no handler takes goes to the targets as execution does.
  auto* routed = Create<TRoutedAction>(form);
  routed->recorder = &rec;
  routed->wanted = "form";
  edit->SetFocus();
  Pump();
  EXPECT_TRUE(routed->Update());
  EXPECT_EQ(routed->updatedOn, "form");
}

TEST_F(Actions, ADataLinkOffersItsDataSource) {
  auto* source = Create<TDataSource>(form);
  source->SetName("source");
  TDataLink* link = Create<TDataLink>();
  auto* routed = Create<TRoutedAction>(form);
  routed->recorder = &rec;
  routed->wanted = "source";
  EXPECT_FALSE(link->ExecuteAction(routed));  // no data source yet
  link->SetDataSource(source);
  EXPECT_TRUE(link->ExecuteAction(routed));
  EXPECT_EQ(routed->executedOn, "source");
  EXPECT_TRUE(link->UpdateAction(routed));
  EXPECT_EQ(routed->updatedOn, "source");
  routed->wanted = "other";
  EXPECT_FALSE(link->ExecuteAction(routed));
  link->Free();
}

}  // namespace
