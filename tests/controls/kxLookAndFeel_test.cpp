// Look and feel: effective values along the master chains, the painter
// class chosen, change announcements to listeners and OnChanged, the
// controllers of the root, and the refused ring of masters.
#include "kxLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ClassRegistry.h"
#include "FakeThemes.h"
#include "Forms.h"
#include "PoisonOnFree.h"
#include "StartupTable.h"
#include "TypInfo.h"
#include "kxStandardPainters.h"
#include "kxSystemPalette.h"
#include "kxWinXPPainter.h"

namespace look_and_feel_tests {

std::string Str(TkxLookAndFeelValues V) {
  std::string s = "{";
  if (V.Contains(lfvKind)) s += "K";
  if (V.Contains(lfvNativeStyle)) s += "N";
  return s + "}";
}

// Records what each look and feel announced through OnChanged.
class TRecorder : public TObject {
 public:
  void Changed(TkxLookAndFeel* Sender, TkxLookAndFeelValues AChanged) {
    log.push_back(names[Sender] + Str(AChanged));
  }
  void Watch(TkxLookAndFeel* L, const std::string& Name) {
    names[L] = Name;
    L->OnChanged = TkxLookAndFeelChangedEvent(this, &TRecorder::Changed);
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  std::map<TkxLookAndFeel*, std::string> names;
  std::vector<std::string> log;
};

class kxLookAndFeelTest : public ::testing::Test {
 protected:
  kxLookAndFeelTest() { units_.Initialize(); }
  ~kxLookAndFeelTest() override {
    for (TkxLookAndFeel* l : made_) l->Free();
  }
  TkxLookAndFeel* Make(const std::string& Name) {
    TkxLookAndFeel* l = Create<TkxLookAndFeel>(nullptr);
    made_.push_back(l);
    recorder.Watch(l, Name);
    return l;
  }
  void Free(TkxLookAndFeel* L) {
    made_.erase(std::find(made_.begin(), made_.end(), L));
    L->Free();
  }
  TkxLookAndFeel* Root() { return RootLookAndFeel(); }

  TStartupTable units_{{ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit,
                        kxThemeManagerUnit, kxLookAndFeelPaintersUnit, kxLookAndFeelUnit}};
  TRecorder recorder;

 private:
  std::vector<TkxLookAndFeel*> made_;
};

TEST_F(kxLookAndFeelTest, FreshLookAndFeel) {
  TkxLookAndFeel* l = Make("a");
  EXPECT_EQ(l->Kind(), lfUltraFlat);
  EXPECT_FALSE(l->NativeStyle());
  EXPECT_TRUE(l->AssignedValues().Empty());
  EXPECT_EQ(l->GetPainterClass(), &TkxUltraFlatLookAndFeelPainter::StaticClass());
  EXPECT_EQ(l->GetMasterLookAndFeel(), Root());
  EXPECT_EQ(Root()->GetMasterLookAndFeel(), nullptr);
  EXPECT_TRUE(Root()->IsRoot());
  EXPECT_EQ(Root()->ListenerCount(), 1);
  // Stored only when assigned.
  EXPECT_FALSE(l->IsKindStored());
  l->SetNativeStyle(false);
  EXPECT_TRUE(l->IsNativeStyleStored());
  EXPECT_FALSE(l->IsKindStored());
}

// A form stores only the values set on the look and feel itself.
TEST_F(kxLookAndFeelTest, PublishedValuesStoredWhenAssigned) {
  TkxLookAndFeel* a = Make("a");
  Root()->SetKind(lfStandard);
  EXPECT_EQ(GetEnumProp(a, "Kind"), "lfStandard");
  EXPECT_FALSE(IsStoredProp(a, "Kind"));
  EXPECT_FALSE(IsStoredProp(a, "NativeStyle"));
  SetEnumProp(a, "Kind", "lfFlat");
  EXPECT_TRUE(IsStoredProp(a, "Kind"));
  EXPECT_FALSE(IsStoredProp(a, "NativeStyle"));
  EXPECT_EQ(GetSetProp(a, GetPropInfo(a->ClassType(), "AssignedValues")), "lfvKind");
  SetSetProp(a, GetPropInfo(a->ClassType(), "AssignedValues"), "lfvNativeStyle");
  EXPECT_EQ(GetEnumProp(a, "Kind"), "lfStandard");
  EXPECT_TRUE(IsStoredProp(a, "NativeStyle"));
  EXPECT_FALSE(IsStoredProp(a, "Kind"));
}

TEST_F(kxLookAndFeelTest, PainterClassTable) {
  FakeThemes themes;
  themes.failing = {L"Header"};
  TkxLookAndFeel* l = Make("a");
  const TClass flat = &TkxFlatLookAndFeelPainter::StaticClass(),
               standard = &TkxStandardLookAndFeelPainter::StaticClass(),
               ultra = &TkxUltraFlatLookAndFeelPainter::StaticClass(),
               themed = &TkxWinXPLookAndFeelPainter::StaticClass();
  struct Case {
    TkxLookAndFeelKind kind;
    bool native, themesOn;
    TClass painter, painterForHeader, painterForButton;
  } cases[] = {
      {lfFlat, false, true, flat, flat, flat},
      {lfStandard, false, true, standard, standard, standard},
      {lfUltraFlat, false, true, ultra, ultra, ultra},
      {lfFlat, true, true, themed, flat, themed},
      {lfStandard, true, true, themed, standard, themed},
      {lfUltraFlat, true, true, themed, ultra, themed},
      {lfFlat, true, false, flat, flat, flat},
      {lfStandard, true, false, standard, standard, standard},
      {lfUltraFlat, true, false, ultra, ultra, ultra},
  };
  for (const Case& c : cases) {
    themes.SetActive(c.themesOn);
    l->SetKind(c.kind);
    l->SetNativeStyle(c.native);
    EXPECT_EQ(l->GetPainterClass(), c.painter) << c.kind << c.native << c.themesOn;
    EXPECT_EQ(l->GetPainterClassFor(ThemeClassBit(totButton) | ThemeClassBit(totHeader)),
              c.painterForHeader)
        << c.kind << c.native << c.themesOn;
    EXPECT_EQ(l->GetPainterClassFor(ThemeClassBit(totButton)), c.painterForButton)
        << c.kind << c.native << c.themesOn;
  }
  EXPECT_EQ(PainterClassOfKind(lfStandard), standard);
}

// A change of the root reaches every look and feel without a local value,
// once each, and stops at one that holds the value itself.
TEST_F(kxLookAndFeelTest, RootChangeReachesDependants) {
  TkxLookAndFeel* a = Make("a");
  TkxLookAndFeel* b = Make("b");
  TkxLookAndFeel* c = Make("c");
  TkxLookAndFeel* d = Make("d");
  c->SetMasterLookAndFeel(b);
  d->SetKind(lfStandard);
  recorder.Watch(Root(), "root");
  recorder.Take();
  Root()->SetKind(lfFlat);
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"a{K}", "c{K}", "b{K}", "root{K}"}));
  EXPECT_EQ(a->Kind(), lfFlat);
  EXPECT_EQ(c->Kind(), lfFlat);
  EXPECT_EQ(d->Kind(), lfStandard);
  // Native style flows the same way.
  Root()->SetNativeStyle(true);
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"a{N}", "c{N}", "b{N}", "d{N}", "root{N}"}));
  EXPECT_TRUE(d->NativeStyle());
  Root()->OnChanged = {};
}

TEST_F(kxLookAndFeelTest, SettingTheValueItHasMarksItAssignedOnly) {
  TkxLookAndFeel* a = Make("a");
  TkxLookAndFeel* b = Make("b");
  b->SetMasterLookAndFeel(a);
  recorder.Take();
  a->SetKind(lfUltraFlat);
  a->SetNativeStyle(false);
  EXPECT_EQ(a->AssignedValues(), (TkxLookAndFeelValues{lfvKind, lfvNativeStyle}));
  EXPECT_TRUE(recorder.Take().empty());
  // Now the root's change stops at a.
  Root()->SetKind(lfStandard);
  EXPECT_TRUE(recorder.Take().empty());
  EXPECT_EQ(b->Kind(), lfUltraFlat);
  // Giving the value back to the master announces what changes.
  a->SetAssignedValues({lfvNativeStyle});
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"b{K}", "a{K}"}));
  EXPECT_EQ(b->Kind(), lfStandard);
  a->SetAssignedValues({lfvNativeStyle});
  EXPECT_TRUE(recorder.Take().empty());
}

TEST_F(kxLookAndFeelTest, OwnOrCurrentMasterChangesNothing) {
  TkxLookAndFeel* a = Make("a");
  TkxLookAndFeel* b = Make("b");
  a->SetKind(lfFlat);
  b->SetMasterLookAndFeel(a);
  EXPECT_EQ(b->Kind(), lfFlat);
  recorder.Take();
  b->SetMasterLookAndFeel(b);
  b->SetMasterLookAndFeel(a);
  EXPECT_EQ(b->MasterLookAndFeel(), a);
  EXPECT_EQ(a->ListenerCount(), 1);
  EXPECT_TRUE(recorder.Take().empty());
  // The root takes no master.
  Root()->SetMasterLookAndFeel(a);
  EXPECT_EQ(Root()->GetMasterLookAndFeel(), nullptr);
  EXPECT_EQ(a->ListenerCount(), 1);
  // Back to the root: the kind of the root again.
  b->SetMasterLookAndFeel(nullptr);
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"b{K}"}));
  EXPECT_EQ(b->Kind(), lfUltraFlat);
  EXPECT_EQ(a->ListenerCount(), 0);
}

TEST_F(kxLookAndFeelTest, DestroyingAMasterReturnsDependantsToTheRoot) {
  TkxLookAndFeel* m = Make("m");
  TkxLookAndFeel* a = Make("a");
  TkxLookAndFeel* b = Make("b");
  Root()->SetKind(lfFlat);
  m->SetKind(lfStandard);
  m->SetNativeStyle(true);
  a->SetMasterLookAndFeel(m);
  b->SetMasterLookAndFeel(m);
  b->SetKind(lfStandard);
  recorder.Take();
  const int rootListeners = Root()->ListenerCount();
  Free(m);
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"a{KN}", "b{N}"}));
  EXPECT_EQ(a->MasterLookAndFeel(), nullptr);
  EXPECT_EQ(a->GetMasterLookAndFeel(), Root());
  EXPECT_EQ(a->Kind(), lfFlat);
  EXPECT_FALSE(b->NativeStyle());
  EXPECT_EQ(Root()->ListenerCount(), rootListeners + 2 - 1);
  // The dependants now follow the root.
  Root()->SetKind(lfUltraFlat);
  EXPECT_EQ(a->Kind(), lfUltraFlat);
}

TEST_F(kxLookAndFeelTest, ControllersOfTheRoot) {
  TkxLookAndFeel* a = Make("a");
  TComponent* owner = Create<TComponent>(nullptr);
  auto* c1 = Create<TkxLookAndFeelController>(owner);
  auto* c2 = Create<TkxLookAndFeelController>(owner);
  EXPECT_EQ(Root()->ControllerCount(), 2);
  // Only the root accepts a controller.
  a->AddChangeListener(c1);
  EXPECT_EQ(a->ListenerCount(), 0);
  c1->SetKind(lfStandard);
  c2->SetNativeStyle(true);
  EXPECT_EQ(Root()->Kind(), lfStandard);
  EXPECT_EQ(a->Kind(), lfStandard);
  EXPECT_TRUE(c1->NativeStyle());
  c1->Free();
  EXPECT_EQ(Root()->AssignedValues(), (TkxLookAndFeelValues{lfvKind, lfvNativeStyle}));
  recorder.Take();
  c2->Free();
  EXPECT_EQ(Root()->ControllerCount(), 0);
  EXPECT_TRUE(Root()->AssignedValues().Empty());
  EXPECT_EQ(a->Kind(), lfUltraFlat);
  EXPECT_FALSE(a->NativeStyle());
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"a{KN}"}));
  owner->Free();
}

TEST_F(kxLookAndFeelTest, SystemColourChangeReannouncesNativeStyle) {
  TkxLookAndFeel* a = Make("a");
  TkxLookAndFeel* b = Make("b");
  b->SetMasterLookAndFeel(a);
  recorder.Take();
  SendMessageA(SystemPaletteChangedListener()->WindowHandle(), WM_SYSCOLORCHANGE, 0, 0);
  // Every look and feel hears it itself (the root too), and passes it on
  // to its dependants.
  std::vector<std::string> log = recorder.Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "a{N}"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "b{N}"), 3);
  EXPECT_EQ(log.size(), 5u);
}

TEST_F(kxLookAndFeelTest, Assign) {
  TkxLookAndFeel* m = Make("m");
  TkxLookAndFeel* a = Make("a");
  TkxLookAndFeel* b = Make("b");
  m->SetKind(lfFlat);
  a->SetMasterLookAndFeel(m);
  a->SetNativeStyle(true);
  recorder.Take();
  b->Assign(a);
  EXPECT_EQ(b->MasterLookAndFeel(), m);
  EXPECT_EQ(b->AssignedValues(), TkxLookAndFeelValues{lfvNativeStyle});
  EXPECT_EQ(b->Kind(), lfFlat);
  EXPECT_TRUE(b->NativeStyle());
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"b{KN}"}));
  TFont* font = Create<TFont>();
  try {
    b->Assign(font);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TFont to a TkxLookAndFeel");
  }
  font->Free();
}

// A ring of masters would pass every change around it for ever.
TEST_F(kxLookAndFeelTest, RingOfMastersIsRefused) {
  TkxLookAndFeel* a = Make("a");
  TkxLookAndFeel* b = Make("b");
  TkxLookAndFeel* c = Make("c");
  b->SetMasterLookAndFeel(a);
  c->SetMasterLookAndFeel(b);
  recorder.Take();
  a->SetMasterLookAndFeel(b);
  a->SetMasterLookAndFeel(c);
  EXPECT_EQ(a->MasterLookAndFeel(), nullptr);
  EXPECT_EQ(b->ListenerCount(), 1);
  EXPECT_EQ(c->ListenerCount(), 0);
  // Assign does not close a ring either.
  a->Assign(c);
  EXPECT_EQ(a->MasterLookAndFeel(), nullptr);
  // Changes still run down the chain and end.
  Root()->SetKind(lfStandard);
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"c{K}", "b{K}", "a{K}"}));
}

// A listener that leaves the list while it is told does not make the next
// one miss the announcement.
class TLeavingListener : public TInterfacedPersistent, public IkxLookAndFeelListener {
  KL_CLASS(TLeavingListener, TInterfacedPersistent)
  KL_INTERFACES(TInterfacedPersistent, IkxLookAndFeelListener)
 public:
  TObject* GetObject() override { return this; }
  void MasterLookAndFeelChanged(TkxLookAndFeel* Sender, TkxLookAndFeelValues) override {
    ++told;
    Sender->RemoveChangeListener(this);
  }
  void MasterLookAndFeelDestroying(TkxLookAndFeel*) override {}
  int told = 0;
};

TEST_F(kxLookAndFeelTest, ListenerLeavingDuringTheWalk) {
  TkxLookAndFeel* a = Make("a");
  TLeavingListener* leaving = Create<TLeavingListener>();
  TkxLookAndFeel* b = Make("b");
  TkxLookAndFeel* c = Make("c");
  a->AddChangeListener(leaving);
  b->SetMasterLookAndFeel(a);
  c->SetMasterLookAndFeel(a);
  a->AddChangeListener(leaving);  // once only
  recorder.Take();
  a->SetKind(lfFlat);
  EXPECT_EQ(leaving->told, 1);
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"b{K}", "c{K}", "a{K}"}));
  EXPECT_EQ(a->ListenerCount(), 2);
  leaving->Free();
}

// A dependant whose handler frees the master while the master announces its
// own change: the master's walk and its OnChanged stop there, and every
// dependant, the remaining ones too, falls back to the root.
class TMasterFreer : public TObject {
 public:
  void Changed(TkxLookAndFeel*, TkxLookAndFeelValues V) {
    log->push_back("a" + Str(V));
    if (TkxLookAndFeel* m = std::exchange(master, nullptr)) m->Free();
  }
  TkxLookAndFeel* master = nullptr;
  std::vector<std::string>* log = nullptr;
};

TEST_F(kxLookAndFeelTest, MasterFreedByADependantDuringItsOwnAnnouncement) {
  TkxLookAndFeel* m = Create<poison_tests::TPoisonOnFree<TkxLookAndFeel>>(nullptr);
  recorder.Watch(m, "m");
  m->SetKind(lfStandard);
  TkxLookAndFeel* a = Make("a");
  TkxLookAndFeel* b = Make("b");
  TkxLookAndFeel* c = Make("c");
  for (TkxLookAndFeel* l : {a, b, c}) l->SetMasterLookAndFeel(m);
  ASSERT_EQ(b->Kind(), lfStandard);
  TMasterFreer freer;
  freer.master = m;
  freer.log = &recorder.log;
  a->OnChanged = TkxLookAndFeelChangedEvent(&freer, &TMasterFreer::Changed);
  recorder.Take();
  poison_tests::TFaultCounter faults;
  m->SetKind(lfFlat);
  EXPECT_EQ(0, faults.Faults());
  // "a" told first and freed the master; leaving, the master sent every
  // dependant back to the root; nothing more came from the master.
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"a{K}", "a{K}", "b{K}", "c{K}"}));
  for (TkxLookAndFeel* l : {a, b, c}) {
    EXPECT_EQ(l->MasterLookAndFeel(), nullptr);
    EXPECT_EQ(l->GetMasterLookAndFeel(), Root());
    EXPECT_EQ(l->Kind(), Root()->Kind());
  }
  // They follow the root from now on.
  Root()->SetKind(lfStandard);
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"a{K}", "b{K}", "c{K}"}));
  Root()->SetKind(lfUltraFlat);
}

// Freeing the root at shut-down leaves the others on their own values.
TEST(kxLookAndFeelUnit, RootCreatedAndFreedByTheUnit) {
  TStartupTable units{{ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit,
                       kxThemeManagerUnit, kxLookAndFeelPaintersUnit, kxLookAndFeelUnit}};
  EXPECT_EQ(RootLookAndFeel(), nullptr);
  units.Initialize();
  ASSERT_NE(RootLookAndFeel(), nullptr);
  EXPECT_TRUE(RootLookAndFeel()->IsRoot());
  TkxLookAndFeel* a = Create<TkxLookAndFeel>(nullptr);
  RootLookAndFeel()->SetKind(lfFlat);
  EXPECT_EQ(a->Kind(), lfFlat);
  units.Finalize();
  EXPECT_EQ(RootLookAndFeel(), nullptr);
  EXPECT_EQ(a->GetMasterLookAndFeel(), nullptr);
  a->Free();
  // A controller without a root reads the defaults and writes nothing.
  auto* controller = Create<TkxLookAndFeelController>(nullptr);
  controller->SetKind(lfFlat);
  controller->SetNativeStyle(true);
  EXPECT_EQ(controller->Kind(), lfUltraFlat);
  EXPECT_FALSE(controller->NativeStyle());
  controller->Free();
}

}  // namespace look_and_feel_tests
