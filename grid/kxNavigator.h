// The data navigator: a row of fifteen small image buttons (first, prior
// page, prior, next, next page, last, insert, delete, edit, post, cancel,
// refresh, save and go to bookmark, filter) that a view shows beside its
// horizontal scroll bar. The button set is what the view publishes; the view
// info lays the visible buttons out, paints them through the look-and-feel
// painter, follows the mouse, repeats Prior and Next while held and shows
// the buttons' hints.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "StartupTable.h"
#include "TypInfo.h"
#include "kxGraphics.h"
#include "kxLookAndFeel.h"
#include "kxLookAndFeelPainters.h"
#include "kxNavigatorIntf.h"

class TkxCustomNavigatorButtons;

// The buttons by index.
enum : int {
  NBDI_FIRST = 0,
  NBDI_PRIORPAGE = 1,
  NBDI_PRIOR = 2,
  NBDI_NEXT = 3,
  NBDI_NEXTPAGE = 4,
  NBDI_LAST = 5,
  NBDI_INSERT = 6,
  NBDI_DELETE = 7,
  NBDI_EDIT = 8,
  NBDI_POST = 9,
  NBDI_CANCEL = 10,
  NBDI_REFRESH = 11,
  NBDI_SAVEBOOKMARK = 12,
  NBDI_GOTOBOOKMARK = 13,
  NBDI_FILTER = 14,
};
inline constexpr int NavigatorButtonCount = 15;

// The press timer's first delay and the repeat interval of Prior and Next,
// and the delay before a hint shows.
inline constexpr unsigned NavigatorPressDelay = 400;
inline constexpr unsigned NavigatorRepeatInterval = 100;
inline constexpr unsigned NavigatorHintDelay = 500;

// The default images: one list per process, 12 x 11, made from the bitmap
// resource "KXNAVIGATORBUTTONS" when first asked for.
TCustomImageList* GetNavigatorDefaultImages();

// How far the mouse cursor reaches below its hot spot, in pixels.
int GetCursorHeightBelowHotSpot();

// ---------------------------------------------------------------------------
// Buttons

class TkxNavigatorButton : public TPersistent {
  KL_CLASS_META_EXTERN(TkxNavigatorButton, TPersistent, TPublishedMeta<TPersistent::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TkxNavigatorButton(TkxCustomNavigatorButtons* AButtons) : buttons_(AButtons) {}
  // From another button: the switches through their setters, the hint, the
  // Visible assignment and OnClick as they are.
  void Assign(TPersistent* Source) override;

  // OnClick when assigned; else the set's OnButtonClick and, unless that
  // says it is done, the set's default action.
  void Click();
  // The user's switch and the set's rule for the button.
  bool IsEnabled();
  // The own hint, else the default one.
  AnsiString GetHint();
  // The list and index the button draws with: the set's Images when it has
  // them and ImageIndex is set, else the default image of its place.
  TCustomImageList* GetImages();
  int GetImageIndexToDraw();
  TSize GetImageSize();

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  AnsiString Hint() const { return hint_; }
  void SetHint(const AnsiString& Value) { hint_ = Value; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  // Visible is stored only once it was assigned.
  bool IsVisibleStored() const { return isVisibleAssigned_; }
  // The place in the set (0 to 14) and so the default image, hint and action.
  int DefaultIndex() const { return defaultIndex_; }
  void SetDefaultIndex(int Value) { defaultIndex_ = Value; }
  TkxCustomNavigatorButtons* Buttons() const { return buttons_; }

  TNotifyEvent OnClick;

 protected:
  TPersistent* GetOwner() override;

 private:
  void Changed();

  TkxCustomNavigatorButtons* buttons_;
  bool enabled_ = true;
  AnsiString hint_;
  int imageIndex_ = -1;
  bool visible_ = true;
  bool isVisibleAssigned_ = false;
  int defaultIndex_ = -1;
};

using TkxNavigatorButtonClickEvent = TEvent<void(TObject* Sender, int AButtonIndex, bool& ADone)>;

class TkxCustomNavigatorButtons;

class TkxNavigatorButtonsMetaBase : public TPersistent::MetaClass {
 public:
  using TPersistent::MetaClass::MetaClass;
  // The virtual constructor.
  virtual TkxCustomNavigatorButtons* CreateForOwner(IkxNavigatorOwner* AOwner) const;

  template <class Base, class C>
  class Ctor : public TPersistent::MetaClass::Ctor<Base, C> {
   public:
    using TPersistent::MetaClass::Ctor<Base, C>::Ctor;
    TkxCustomNavigatorButtons* CreateForOwner(IkxNavigatorOwner* AOwner) const override;
  };
};
using TkxCustomNavigatorButtonsMeta = TPublishedMeta<TkxNavigatorButtonsMetaBase>;
using TkxCustomNavigatorButtonsClass = const TkxCustomNavigatorButtonsMeta*;

class TkxCustomNavigatorButtons : public TPersistent {
  KL_CLASS_META_EXTERN(TkxCustomNavigatorButtons, TPersistent, TkxCustomNavigatorButtonsMeta)
  KL_PUBLISHED()
 public:
  explicit TkxCustomNavigatorButtons(IkxNavigatorOwner* AOwner);
  // The buttons are made here, once the object has its final class.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // From another set: each button from its counterpart, ConfirmDelete and Images.
  void Assign(TPersistent* Source) override;

  // The virtual operations, in their table's order.
  virtual void CreateButtons();
  virtual void DestroyButtons();
  // The default action of a button; nothing here.
  virtual void DoButtonClick(int AButtonIndex) { (void)AButtonIndex; }
  // Here: the owner's host control is enabled.
  virtual bool IsButtonEnabled(int AButtonIndex);
  virtual void GetDefaultButtonHint(int AButtonIndex, AnsiString& AHint);
  // A constant of the set's kind; the navigator does not ask it.
  virtual int GetHookValue() { return 2; }
  virtual void ClearBookmark() {}

  IkxNavigatorOwner* NavigatorOwner() const { return owner_; }
  TkxNavigatorButton* Buttons(int AIndex) const { return buttons_[AIndex]; }
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  bool ConfirmDelete() const { return confirmDelete_; }
  void SetConfirmDelete(bool Value) { confirmDelete_ = Value; }
  // Nil once the list was freed.
  TCustomImageList* Images() const;
  virtual void SetImages(TCustomImageList* Value);

  TkxNavigatorButtonClickEvent OnButtonClick;

 protected:
  TPersistent* GetOwner() override;

 private:
  void ImageListChange(TObject* Sender);

  IkxNavigatorOwner* owner_;
  std::vector<TkxNavigatorButton*> buttons_;
  TOwnedPtr<TChangeLink> imageChangeLink_;
  bool confirmDelete_ = true;
};

template <class Base, class C>
TkxCustomNavigatorButtons* TkxNavigatorButtonsMetaBase::Ctor<Base, C>::CreateForOwner(
    IkxNavigatorOwner* AOwner) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, IkxNavigatorOwner*>) {
    return Base::CreateForOwner(AOwner);
  } else {
    return ::Create<C>(AOwner);
  }
}

using TkxNavigatorGetNavigatorEvent = TEvent<void(IkxNavigator*& ANavigator)>;

// The set a view publishes: the buttons by name, and the navigator they work
// on from OnGetNavigator (none while it is unassigned).
class TkxNavigatorControlButtons : public TkxCustomNavigatorButtons {
  KL_CLASS_EXTERN(TkxNavigatorControlButtons, TkxCustomNavigatorButtons)
  KL_PUBLISHED()
 public:
  using TkxCustomNavigatorButtons::TkxCustomNavigatorButtons;

  // The navigator's action, then the owner's refresh in every case.
  void DoButtonClick(int AButtonIndex) override;
  bool IsButtonEnabled(int AButtonIndex) override;
  void ClearBookmark() override;

  IkxNavigator* GetNavigator();

  template <int I>
  TkxNavigatorButton* Button() const {
    return Buttons(I);
  }
  template <int I>
  void SetButton(TkxNavigatorButton* Value) {
    Buttons(I)->Assign(Value);
  }

  TkxNavigatorGetNavigatorEvent OnGetNavigator;
};

// ---------------------------------------------------------------------------
// The view info

// One visible button: where it is and what it showed when last computed.
struct TkxNavigatorButtonViewInfo {
  TkxNavigatorButton* Button = nullptr;
  TRect Bounds;
  bool Enabled = false;
  AnsiString Hint;
};

class TkxNavigatorViewInfo : public TObject {
  KL_CLASS_EXTERN(TkxNavigatorViewInfo, TObject)
 public:
  TkxNavigatorViewInfo(IkxNavigatorOwner* AOwner, bool AInplace);
  void BeforeDestruction() override;

  // Lays the buttons out in the owner's rectangle and reads their states.
  void CalculateNavigator();
  // AWidth and AHeight come in as the space offered and go out as the
  // navigator's size.
  void GetNavigatorSize(int& AWidth, int& AHeight);
  void MakeNavigatorDirty() { dirty_ = true; }
  void PaintNavigator();
  // Flips and repaints the buttons whose enabled state changed.
  void RefreshButtonStates();
  void NavigatorMouseDown(int X, int Y);
  void NavigatorMouseMove(int X, int Y);
  void NavigatorMouseUp();
  TkxNavigatorButtonViewInfo* GetButtonViewInfoAt(const TPoint& P);
  TkxNavigatorButtonViewInfo* FindButtonViewInfo(TkxNavigatorButton* AButton);
  TkxButtonState GetNavigatorButtonState(TkxNavigatorButtonViewInfo* AButtonViewInfo);
  int VisibleButtonCount();
  // Hides any hint; shows the hot button's when AShow and the owner allows.
  void UpdateNavigatorHint(bool AShow);

  IkxNavigatorOwner* Owner() const { return owner_; }
  int ButtonViewInfoCount() const { return static_cast<int>(buttonViewInfos_.size()); }
  TkxNavigatorButtonViewInfo* ButtonViewInfos(int AIndex) const {
    return buttonViewInfos_[AIndex].get();
  }
  TkxNavigatorButtonViewInfo* HotButtonViewInfo() const { return hot_; }
  TkxNavigatorButtonViewInfo* PressedButtonViewInfo() const { return pressed_; }
  // The first visible button unless another one was pressed.
  TkxNavigatorButton* FocusedButton();
  bool IsDirty() const { return dirty_; }
  bool IsInplace() const { return inplace_; }
  bool IsSelected() const { return selected_; }
  bool IsHintShowing() const { return hintShowing_; }
  THintWindow* HintWindow() const { return hintWindow_.get(); }
  // Disabled until the mouse needs them; made when first asked for.
  TTimer* PressTimer();
  TTimer* HintTimer();

 protected:
  virtual TSize GetNavigatorButtonSize(int APosition, int ACount, TkxNavigatorButton* AButton);
  virtual void PaintButton(int APosition);
  // The owner's look and feel's painter, and its painter for buttons.
  virtual TkxCustomLookAndFeelPainterClass GetPainter();
  virtual TkxCustomLookAndFeelPainterClass GetButtonPainter();

 private:
  void InvalidateButton(TkxNavigatorButtonViewInfo* AButtonViewInfo);
  void SetFocusedButton(TkxNavigatorButton* Value);
  void UpdateSelected();
  void RestartTimer(TTimer* ATimer);
  void PressTimerHandler(TObject* Sender);
  void HintTimerHandler(TObject* Sender);
  TRect GetImageRect(TkxCustomLookAndFeelPainterClass APainter, const TRect& R, int APosition,
                     int ACount, TkxNavigatorButton* AButton, TkxButtonState AState);

  IkxNavigatorOwner* owner_;
  std::vector<std::unique_ptr<TkxNavigatorButtonViewInfo>> buttonViewInfos_;
  TOwnedPtr<TkxCanvas> canvas_;
  TkxNavigatorButtonViewInfo* hot_ = nullptr;
  TkxNavigatorButtonViewInfo* pressed_ = nullptr;
  TkxNavigatorButton* focusedButton_ = nullptr;
  bool dirty_ = true;
  bool inplace_;
  bool selected_ = false;
  TOwnedPtr<THintWindow> hintWindow_;
  bool hintShowing_ = false;
  TOwnedPtr<TTimer> pressTimer_;
  TOwnedPtr<TTimer> hintTimer_;
};

// Tells navigators that the navigation state of their data changed.
// (TkxNavigatorControlNotifier lives with the grid control: kxGrid.h.)

// Shut-down frees the default images.
void FinalizeNavigator();
inline constexpr TUnitEntry kxNavigatorUnit{"kxNavigator", nullptr, FinalizeNavigator};
