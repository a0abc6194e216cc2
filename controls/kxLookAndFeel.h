// Look and feel: the small settings object every control of the family
// owns. It holds a kind and a native-style switch, each set locally or
// inherited from a master look and feel; every chain of masters ends at the
// application's root look and feel. It answers which painter class draws
// the control, and passes changes down the chains so dependants repaint.
// A controller component edits the root.
#pragma once

#include <vector>

#include "StartupTable.h"
#include "TypInfo.h"
#include "kxClasses.h"
#include "kxLookAndFeelPainters.h"
#include "kxThemeManager.h"

enum TkxLookAndFeelKind { lfFlat, lfStandard, lfUltraFlat };
KL_ENUM_INFO(TkxLookAndFeelKind, "lfFlat", "lfStandard", "lfUltraFlat")

enum TkxLookAndFeelValue { lfvKind, lfvNativeStyle };
KL_ENUM_INFO(TkxLookAndFeelValue, "lfvKind", "lfvNativeStyle")
using TkxLookAndFeelValues = TSet<TkxLookAndFeelValue, 8>;

class TkxLookAndFeel;
class TkxSystemPaletteChangedNotifier;

// Told of a master look and feel's changes and of its end.
struct IkxLookAndFeelListener : IInterface {
  KL_INTERFACE_ID(IkxLookAndFeelListener, "{205538BF-F19A-4285-BFB7-2B8AA3D2F3DA}")
  // The object behind the interface.
  virtual TObject* GetObject() = 0;
  virtual void MasterLookAndFeelChanged(TkxLookAndFeel* Sender,
                                        TkxLookAndFeelValues AChangedValues) = 0;
  virtual void MasterLookAndFeelDestroying(TkxLookAndFeel* Sender) = 0;

 protected:
  ~IkxLookAndFeelListener() = default;
};

using TkxLookAndFeelChangedEvent =
    TEvent<void(TkxLookAndFeel* Sender, TkxLookAndFeelValues AChangedValues)>;

// The painter class of each kind.
TkxCustomLookAndFeelPainterClass PainterClassOfKind(TkxLookAndFeelKind AKind);

class TkxLookAndFeel : public TkxInterfacedPersistent, public IkxLookAndFeelListener {
  KL_CLASS_META_EXTERN(TkxLookAndFeel, TkxInterfacedPersistent,
                TPublishedMeta<TkxInterfacedPersistentMeta>)
  KL_INTERFACES(TkxInterfacedPersistent, IkxLookAndFeelListener)
  KL_PUBLISHED()
 public:
  explicit TkxLookAndFeel(TPersistent* AOwner);
  ~TkxLookAndFeel() override;
  // Listens to the root, when there is one.
  void AfterConstruction() override;
  // Tells every dependant, which then falls back to the root, and leaves
  // the master.
  void BeforeDestruction() override;

  // From another look and feel: its local values and its master. Anything
  // else goes to the framework's assignment, which refuses it.
  void Assign(TPersistent* Source) override;

  TkxLookAndFeelKind Kind() const { return effectiveKind_; }
  void SetKind(TkxLookAndFeelKind Value);
  bool NativeStyle() const { return effectiveNativeStyle_; }
  void SetNativeStyle(bool Value);
  TkxLookAndFeelValues AssignedValues() const { return assigned_; }
  void SetAssignedValues(TkxLookAndFeelValues Value);
  bool IsKindStored() const { return assigned_.Contains(lfvKind); }
  bool IsNativeStyleStored() const { return assigned_.Contains(lfvNativeStyle); }

  // Nil for the root; else the explicit master, else the root.
  TkxLookAndFeel* GetMasterLookAndFeel() const;
  // Nothing for the root, for this object, for the master in effect, and
  // for a master whose chain of masters leads back here (a ring would pass
  // every change around it for ever).
  void SetMasterLookAndFeel(TkxLookAndFeel* Value);
  TkxLookAndFeel* MasterLookAndFeel() const { return master_; }

  // The themed painter when native style is on and themes are available,
  // else the painter of the kind; For asks that each of the theme classes opens.
  TkxCustomLookAndFeelPainterClass GetPainterClass() const;
  TkxCustomLookAndFeelPainterClass GetPainterClassFor(TkxThemeClasses AClasses) const;

  void AddChangeListener(IkxLookAndFeelListener* AListener);
  void RemoveChangeListener(IkxLookAndFeelListener* AListener);
  int ListenerCount() const { return static_cast<int>(listeners_.size()); }
  bool IsRoot() const { return isRoot_; }
  // Controllers listening (the root only).
  int ControllerCount() const { return controllerCount_; }

  TkxLookAndFeelChangedEvent OnChanged;

  virtual TkxLookAndFeelKind GetEffectiveKind() const;
  virtual bool GetEffectiveNativeStyle() const;
  // A system colour change may have switched themes on or off.
  virtual void SystemPaletteChanged();

  // IkxLookAndFeelListener
  TObject* GetObject() override { return this; }
  void MasterLookAndFeelChanged(TkxLookAndFeel* Sender, TkxLookAndFeelValues AChanged) override;
  void MasterLookAndFeelDestroying(TkxLookAndFeel* Sender) override;

 protected:
  // Announces AChanged: cached values refreshed, listeners told, then OnChanged.
  void Changed(TkxLookAndFeelValues AChanged);
  // Announces what a master changed, less what is set here.
  void MasterValuesChanged(TkxLookAndFeelValues AChanged);

 private:
  friend void InitializeLookAndFeel();
  void SaveValues();
  // Announces the values whose effective value differs from the saved one.
  void CheckValuesChanged();
  // Changes the master without announcing; false when refused.
  bool ChangeMaster(TkxLookAndFeel* Value);
  TkxLookAndFeel* EffectiveMaster() const;

  TkxLookAndFeelKind kind_ = lfUltraFlat;
  bool nativeStyle_ = false;
  TkxLookAndFeelValues assigned_;
  TkxLookAndFeelKind effectiveKind_ = lfUltraFlat;
  bool effectiveNativeStyle_ = false;
  TkxLookAndFeelKind savedKind_ = lfUltraFlat;
  bool savedNativeStyle_ = false;
  TkxLookAndFeel* master_ = nullptr;
  std::vector<IkxLookAndFeelListener*> listeners_;
  bool isRoot_ = false;
  bool isDestroying_ = false;
  int controllerCount_ = 0;
  TkxSystemPaletteChangedNotifier* paletteNotifier_ = nullptr;
};

// Edits the root look and feel from a form.
class TkxLookAndFeelController : public TComponent, public IkxLookAndFeelListener {
  KL_CLASS_META_EXTERN(TkxLookAndFeelController, TComponent, TPublishedMeta<TComponentMeta>)
  KL_INTERFACES(TComponent, IkxLookAndFeelListener)
  KL_PUBLISHED()
 public:
  explicit TkxLookAndFeelController(TComponent* AOwner) : TComponent(AOwner) {}
  // Registers with the root.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The root's values; lfUltraFlat and false without a root, where writing does nothing.
  TkxLookAndFeelKind Kind() const;
  void SetKind(TkxLookAndFeelKind Value);
  bool NativeStyle() const;
  void SetNativeStyle(bool Value);

  // IkxLookAndFeelListener. There is no form designer to tell of changes.
  TObject* GetObject() override { return this; }
  void MasterLookAndFeelChanged(TkxLookAndFeel*, TkxLookAndFeelValues) override {}
  void MasterLookAndFeelDestroying(TkxLookAndFeel*) override {}

 private:
  bool registered_ = false;
};

// The application's root look and feel; nil outside the unit's lifetime.
TkxLookAndFeel* RootLookAndFeel();

// Start-up after the painters': creates the root. Shut-down frees it.
void InitializeLookAndFeel();
void FinalizeLookAndFeel();
inline constexpr TUnitEntry kxLookAndFeelUnit{"kxLookAndFeel", InitializeLookAndFeel,
                                              FinalizeLookAndFeel};
