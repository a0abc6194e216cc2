// What a navigator's buttons ask of the data they move through. A grid view
// answers it; the navigator never counts references to it.
#pragma once

#include "System.h"

class TkxNavigatorControlNotifier;
class TkxCustomNavigatorButtons;
class TkxLookAndFeel;
class TCanvas;
class TComponent;
class TWinControl;
struct TRect;

struct IkxNavigator : IInterface {
  KL_INTERFACE_ID(IkxNavigator, "{3C9B0E5D-7A21-4F86-B4D3-1E6F2A8C9D47}")
  virtual bool NavigatorCanDelete() = 0;
  virtual bool NavigatorCanEdit() = 0;
  virtual bool NavigatorCanInsert() = 0;
  virtual bool NavigatorIsBof() = 0;
  virtual bool NavigatorIsBookmarkAvailable() = 0;
  virtual bool NavigatorIsEditing() = 0;
  virtual bool NavigatorIsEof() = 0;
  virtual void NavigatorClearBookmark() = 0;
  // Runs the action of button AButtonIndex (0 first record ... 14 filter).
  virtual void NavigatorDoAction(int AButtonIndex) = 0;
  virtual TkxNavigatorControlNotifier* GetNavigatorNotifier() = 0;
  // Whether the navigation is live; the navigator itself does not ask.
  virtual bool IsNavigationActive() = 0;

 protected:
  ~IkxNavigator() = default;
};

// What a navigator asks of the view that shows it. Its host answers it; the
// navigator never counts references to it either.
struct IkxNavigatorOwner : IInterface {
  KL_INTERFACE_ID(IkxNavigatorOwner, "{8E41D2A7-5C36-4B9F-A0E2-73D9C1F84B65}")
  // The navigator's bounds in the host's coordinates.
  virtual void GetNavigatorRect(TRect& R) = 0;
  virtual TkxCustomNavigatorButtons* GetNavigatorButtonSet() = 0;
  virtual TCanvas* GetNavigatorPaintCanvas() = 0;
  // The window showing the navigator (invalidated; its form decides about hints).
  virtual TWinControl* GetNavigatorHostControl() = 0;
  virtual bool IsNavigatorFocused() = 0;
  virtual TkxLookAndFeel* GetNavigatorLookAndFeel() = 0;
  // The component owning the button set.
  virtual TComponent* GetNavigatorOwnerComponent() = 0;
  virtual bool ShowsNavigatorHints() = 0;
  virtual bool ShowsNavigatorFocusRect() = 0;
  // The buttons' enabled states are to be read again.
  virtual void RefreshNavigatorButtons() = 0;
  // The visible buttons, their images or their switches changed: measure again.
  virtual void NavigatorButtonsChanged() = 0;

 protected:
  ~IkxNavigatorOwner() = default;
};
