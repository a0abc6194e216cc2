// System colour change notification: one hidden window, shared by every
// notifier, hears of system colour changes and tells the primary notifiers
// (shared caches of drawn images) before the normal ones (controls), so
// that a control repainting in its handler already finds the caches renewed.
#pragma once

#include <windows.h>

#include <vector>

#include "Controls.h"

class TkxSystemPaletteChangedNotifier;

// Class references of notifiers: the virtual constructor taking the primary flag.
class TkxSystemPaletteChangedNotifierMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxSystemPaletteChangedNotifier* Create(bool AIsPrimary) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxSystemPaletteChangedNotifier* Create(bool AIsPrimary) const override;
  };
};
using TkxSystemPaletteChangedNotifierClass = const TkxSystemPaletteChangedNotifierMeta*;

// Registered with the shared listener from construction to destruction.
class TkxSystemPaletteChangedNotifier : public TObject {
  KL_CLASS_META_EXTERN(TkxSystemPaletteChangedNotifier, TObject, TkxSystemPaletteChangedNotifierMeta)
 public:
  // Creates the shared listener when this is the first notifier.
  explicit TkxSystemPaletteChangedNotifier(bool AIsPrimary = false);
  // Frees the shared listener when this was the last notifier.
  ~TkxSystemPaletteChangedNotifier() override;

  bool IsPrimary() const { return isPrimary_; }
  // Calls OnSystemPaletteChanged when assigned.
  virtual void FireChanged();

  TEvent<void()> OnSystemPaletteChanged;

 private:
  bool isPrimary_;
};

template <class Base, class C>
TkxSystemPaletteChangedNotifier* TkxSystemPaletteChangedNotifierMeta::Ctor<Base, C>::Create(
    bool AIsPrimary) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, bool>) {
    return Base::Create(AIsPrimary);
  } else {
    return ::Create<C>(AIsPrimary);
  }
}

// The hidden window and the two notifier lists. It exists exactly while
// some notifier does; notifiers make and free it.
class TkxSystemPaletteChangedListener : public TObject {
  KL_CLASS_EXTERN(TkxSystemPaletteChangedListener, TObject)
 public:
  TkxSystemPaletteChangedListener();
  ~TkxSystemPaletteChangedListener() override;

  HWND WindowHandle() const { return wnd_; }
  // Notifiers registered, primary and normal together.
  int UseCount() const { return static_cast<int>(primary_.size() + normal_.size()); }
  void AddNotifier(TkxSystemPaletteChangedNotifier* ANotifier);
  void RemoveNotifier(TkxSystemPaletteChangedNotifier* ANotifier);

 private:
  void WndProc(TMessage& Message);
  // Fires every notifier of the list that is still registered when its turn comes.
  void FireList(const std::vector<TkxSystemPaletteChangedNotifier*>& List);
  bool Registered(TkxSystemPaletteChangedNotifier* ANotifier) const;

  HWND wnd_ = nullptr;
  std::vector<TkxSystemPaletteChangedNotifier*> primary_;
  std::vector<TkxSystemPaletteChangedNotifier*> normal_;
};

// The shared listener; nil while no notifier exists.
TkxSystemPaletteChangedListener* SystemPaletteChangedListener();
