// The tab control's painters: the contract every painter class fulfils,
// the read-only view of the control a painter gets, and the factory that
// maps style numbers and looks and feels to painter classes.
#pragma once

#include <windows.h>

#include <vector>

#include "StartupTable.h"
#include "kxGraphics.h"
#include "kxLookAndFeel.h"
#include "kxPC.h"

// Class references of painters: the class-level answers and the virtual
// constructor. Each painter class answers through its static members of the
// same names.
class TkxPCPainterMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxPCCustomPainter* CreatePainter(TkxCustomTabControl* AParent) const;
  virtual TkxPCStyleID GetStyleID() const { return -1; }
  virtual AnsiString GetStyleName() const { return ""; }
  // 0 tabs, 1 buttons, 2 flat buttons.
  virtual int GetStandardStyle() const { return 0; }
  virtual bool HasLookAndFeel(TkxLookAndFeel*) const { return false; }
  virtual bool IsDefault(TkxLookAndFeel*) const { return false; }
  virtual bool IsActiveRowAdjacentToPage() const { return true; }
  virtual bool AllowMultiSelection() const { return false; }
  virtual bool IsTabPressable() const { return false; }

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxPCCustomPainter* CreatePainter(TkxCustomTabControl* AParent) const override;
    TkxPCStyleID GetStyleID() const override { return C::ClassStyleID(); }
    AnsiString GetStyleName() const override { return C::ClassStyleName(); }
    int GetStandardStyle() const override { return C::ClassStandardStyle(); }
    bool HasLookAndFeel(TkxLookAndFeel* L) const override { return C::ClassHasLookAndFeel(L); }
    bool IsDefault(TkxLookAndFeel* L) const override { return C::ClassIsDefault(L); }
    bool IsActiveRowAdjacentToPage() const override { return C::ClassIsActiveRowAdjacentToPage(); }
    bool AllowMultiSelection() const override { return C::ClassAllowMultiSelection(); }
    bool IsTabPressable() const override { return C::ClassIsTabPressable(); }
  };
};

// ---------------------------------------------------------------------------
// TkxPCPainterParentInfo

// Whether the system offers the hot-light colour: the 9x platform with a
// minor version other than 0, or the NT platform with major version 5.
bool kxPCHotLightForVersion(DWORD PlatformId, DWORD Major, DWORD Minor);
// The answer for the running system, read once at start-up.
bool kxPCHotLightAvailable();

// The painter's read-only view of its control.
class TkxPCPainterParentInfo : public TObject {
  KL_CLASS_EXTERN(TkxPCPainterParentInfo, TObject)
 public:
  explicit TkxPCPainterParentInfo(TkxCustomTabControl* AControl) : control_(AControl) {}

  TkxCanvas* Canvas() const { return control_->GetPaintCanvas(); }
  TColor Color() const { return control_->Color(); }
  int Width() const { return control_->Width(); }
  int Height() const { return control_->Height(); }
  bool HideTabs() const { return control_->HideTabs(); }
  int ImageBorder() const { return control_->ImageBorder(); }
  bool MultiLine() const { return control_->MultiLine(); }
  TkxPCNavigatorButtons NavigatorButtons() const { return control_->NavigatorButtons(); }
  TkxPCNavigatorButtonState NavigatorButtonState(TkxPCNavigatorButton B) const {
    return control_->NavigatorButtonState(B);
  }
  TkxPCNavigatorPosition NavigatorPosition() const { return control_->NavigatorPosition(); }
  bool Rotate() const { return control_->Rotate(); }
  int RowCount() const { return control_->RowCount(); }
  bool ShowFrame() const { return control_->ShowFrame(); }
  int TabHeight() const { return control_->TabHeight(); }
  int TabWidth() const { return control_->TabWidth(); }
  TkxTabPosition TabPosition() const { return control_->TabPosition(); }
  TColor FontColor() const { return control_->Font()->Color(); }
  int TopRowCount() const { return control_->TopRowCount(); }
  int MainTabVisibleIndex() const { return control_->MainTabVisibleIndex(); }
  const TRect& TopOrLeftPartRect() const { return control_->TopOrLeftPartRect(); }
  const TRect& BottomOrRightPartRect() const { return control_->BottomOrRightPartRect(); }
  TkxTab* GetTab(int AVisibleIndex) const { return control_->Tabs()->GetVisibleTab(AVisibleIndex); }
  // COLOR_HOTLIGHT where the system offers it, else pure blue.
  TColor HotTrackColor() const;

 private:
  TkxCustomTabControl* control_;
};

// ---------------------------------------------------------------------------
// TkxPCCustomPainter

class TkxPCCustomPainter : public TObject {
  KL_CLASS_META_EXTERN(TkxPCCustomPainter, TObject, TkxPCPainterMeta)
 public:
  explicit TkxPCCustomPainter(TkxCustomTabControl* AParent);
  ~TkxPCCustomPainter() override;

  // The class-level answers of the base.
  static TkxPCStyleID ClassStyleID() { return -1; }
  static AnsiString ClassStyleName() { return ""; }
  static int ClassStandardStyle() { return 0; }
  static bool ClassHasLookAndFeel(TkxLookAndFeel*) { return false; }
  static bool ClassIsDefault(TkxLookAndFeel*) { return false; }
  static bool ClassIsActiveRowAdjacentToPage() { return true; }
  static bool ClassAllowMultiSelection() { return false; }
  static bool ClassIsTabPressable() { return false; }

  TkxCustomTabControl* ParentControl() const { return control_; }
  TkxPCPainterParentInfo* ParentInfo() const { return parentInfo_; }
  TkxPCPainterClass PainterClass() const {
    return &static_cast<const TkxPCPainterMeta&>(*ClassType());
  }

  // The contract, in table order.
  virtual int CalculateTabNormalHeight() = 0;
  virtual int CalculateTabNormalWidth(TkxTab* ATab) = 0;
  virtual void GetTabExpansion(int AVisibleIndex, TRect& R) {
    (void)AVisibleIndex;
    R = TRect(0, 0, 0, 0);
  }
  virtual void DrawTabImageAndText(TColor ABkColor) { (void)ABkColor; }
  virtual void GetPageClientRect(TRect& R) { GetPageFrameRect(R); }
  virtual void GetPageFrameRect(TRect& R) = 0;
  virtual void GetGoButtonBounds(TRect& R) { R = TRect(0, 0, 0, 0); }
  virtual void GetMinTabVisiblePart(TPoint& P) { P = TPoint(4, 4); }
  virtual int GetMinTabNormalWidth() = 0;
  virtual void GetTabThemeParts(int AVisibleIndex, int& APartId, int& AStateId) {
    (void)AVisibleIndex;
    APartId = 0;
    AStateId = 0;
  }
  virtual void GetTabsSpacing(TPoint& P) { P = TPoint(0, 0); }
  virtual void CalculateTabsRegion(TkxPCNavigatorButtons AButtons,
                                   TkxPCTabsAreaMetrics& AMetrics) = 0;
  virtual bool IsNativePainting() { return false; }
  virtual bool GetNavigatorButtonAt(int X, int Y, TkxPCNavigatorButton& AButton) = 0;
  virtual bool IsTabHit(int AVisibleIndex, int X, int Y) {
    (void)AVisibleIndex;
    (void)X;
    (void)Y;
    return true;
  }
  virtual void Paint() = 0;
  virtual void DrawNavigatorButtons() {}
  virtual void DrawFrame() {}
  virtual void PrepareDrawing() {}
  virtual void DrawTabs() {}
  virtual void RepaintButton(TkxPCNavigatorButton AButton, TkxPCNavigatorButtonState AOldState) {
    (void)AButton;
    (void)AOldState;
  }
  virtual void RepaintNavigator() {}
  virtual void RepaintTab(int AVisibleIndex, TkxPCTabPropertyChanged AKind) {
    (void)AVisibleIndex;
    (void)AKind;
  }
  virtual void RepaintTabsArea() {}

  // The clip stack. PushClipRect narrows the clip to R (intersecting it
  // when AUseClipRect, else replacing it) and answers false, pushing
  // nothing, when there is nothing to draw.
  bool PushClipRect(const TRect& R, bool AUseClipRect = true);
  void PopClipRect();
  int ClipStackDepth() const { return static_cast<int>(clipStack_.size()); }
  TkxCanvas* Canvas() const { return parentInfo_->Canvas(); }

  // The tab being drawn.
  int CurrentTab = -1;
  TRect ImageRect;
  TRect TextRect;
  AnsiString DrawnText;

 private:
  TkxCustomTabControl* control_;
  TkxPCPainterParentInfo* parentInfo_;
  // Saved clip regions; nil stands for a canvas without clip region.
  std::vector<HRGN> clipStack_;
};

template <class Base, class C>
TkxPCCustomPainter* TkxPCPainterMeta::Ctor<Base, C>::CreatePainter(
    TkxCustomTabControl* AParent) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomTabControl*>) {
    return Base::CreatePainter(AParent);
  } else {
    return ::Create<C>(AParent);
  }
}

// ---------------------------------------------------------------------------
// The factory

// The registry of painter classes, in registration order; it exists while a
// class is registered.
class TkxPCPaintersFactory : public TObject {
  KL_CLASS_EXTERN(TkxPCPaintersFactory, TObject)
 public:
  int Count() const { return static_cast<int>(classes_.size()); }
  TkxPCPainterClass Classes(int Index) const { return classes_[Index]; }
  TkxPCPainterClass GetPainterClassByStyleID(TkxPCStyleID AStyleID) const;
  TkxPCStyleID GetStyleIDByLookAndFeel(TkxLookAndFeel* ALookAndFeel) const;
  TkxPCStyleID GetDefaultStyleID(TkxLookAndFeel* ALookAndFeel) const;
  TkxPCCustomPainter* GetPainterInstance(TkxPCPainterClass AClass,
                                         TkxCustomTabControl* AParent) const;
  void FreePainter(TkxPCCustomPainter* APainter) const;

 private:
  friend void RegisterPainterClass(TkxPCPainterClass AClass);
  friend void UnregisterPainterClass(TkxPCPainterClass AClass);
  std::vector<TkxPCPainterClass> classes_;
};

void RegisterPainterClass(TkxPCPainterClass AClass);
void UnregisterPainterClass(TkxPCPainterClass AClass);
// The factory; nil while no class is registered.
TkxPCPaintersFactory* PaintersFactory();
// The factory's answers, also without a factory (nil classes, -1, errors).
TkxPCPainterClass GetPainterClassByStyleID(TkxPCStyleID AStyleID);
TkxPCStyleID GetStyleIDByLookAndFeel(TkxLookAndFeel* ALookAndFeel);
TkxPCStyleID GetDefaultStyleID(TkxLookAndFeel* ALookAndFeel);
TkxPCCustomPainter* GetPainterInstance(TkxPCPainterClass AClass, TkxCustomTabControl* AParent);
void FreePainter(TkxPCCustomPainter* APainter);

inline constexpr const char* SkxPCNoStyles = "There are no styles registered";
inline constexpr const char* SkxPCPainterClassNil = "PCPainterClass is nil";

// Start-up reads the system version for the hot-track colour; shut-down frees a leftover factory.
void InitializePCPainters();
void FinalizePCPainters();
inline constexpr TUnitEntry kxPCPaintersUnit{"kxPCPainters", InitializePCPainters,
                                             FinalizePCPainters};
