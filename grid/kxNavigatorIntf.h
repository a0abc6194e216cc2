// What a navigator's buttons ask of the data they move through. A grid view
// answers it; the navigator never counts references to it.
#pragma once

#include "System.h"

class TkxNavigatorControlNotifier;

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
