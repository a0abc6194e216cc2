// TControlRef: how state shared between controls holds a control.
//
// The capture, the control under the mouse, a drag's source and target, the
// hint control, the active and focused controls of the screen and of a form:
// each is a pointer that must not outlive its control. Instead of every holder
// being told of a death (and one being forgotten), each holds its control
// through a TControlRef, which reads nil once the control is gone. While Free
// runs the control is still whole and still readable (its own clean-up and the
// notifications about it may need it); after that no holder can reach it, and
// a control that dies needs to tell no holder.
#pragma once

#include "System.h"

template <class T>
class TControlRef {
 public:
  TControlRef() = default;
  TControlRef(T* Object) { Assign(Object); }  // NOLINT: a drop-in for a plain pointer
  TControlRef& operator=(T* Object) {
    Assign(Object);
    return *this;
  }

  // The control, or nil once it is freed.
  T* Get() const { return alive_ ? ptr_ : nullptr; }
  operator T*() const { return Get(); }  // NOLINT
  T* operator->() const { return Get(); }

 private:
  void Assign(T* Object) {
    ptr_ = Object;
    alive_ = TLiveToken(Object);
  }

  T* ptr_ = nullptr;
  TLiveToken alive_;
};
