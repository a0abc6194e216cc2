// A windowed control as a target of OLE drag and drop: TKlDropTarget
// registers itself for the target control's window, keeps the registration
// across re-creation of the window through a window-procedure hook, and turns
// the platform's four drop-target calls into two events with a drag object,
// the shift state, client coordinates and the drop effect chosen.
//
// The COM reference count is kept apart from the component's lifetime: the
// platform's references only count, and the component is freed by its owner
// or creator like any other. Freeing it revokes the registration first.
#pragma once

#include <ole2.h>
#include <windows.h>

#include "Classes.h"
#include "Controls.h"
#include "KlHook.h"
#include "TypInfo.h"

namespace kl {

enum TDragType { dtCopy, dtMove, dtLink, dtNone };
using TDragTypes = TSet<TDragType, 8>;

// The drop effect of a drag type; Fallback for a value outside the four.
DWORD DropEffectOf(TDragType DragType, DWORD Fallback = DROPEFFECT_NONE);
// The shift state of the MK_ flags the platform passes with a drag.
TShiftState OleKeyStateToShiftState(DWORD KeyState);
// The message RegisterDragDrop's failure Code raises.
AnsiString RegisterDragDropErrorText(HRESULT Code);

// What is dragged: the data object (a counted reference) and the keys at the
// start of the drag.
class TOleDragObject : public TDragObject {
  KL_CLASS_EXTERN(TOleDragObject, TDragObject)
 public:
  TOleDragObject();
  ~TOleDragObject() override;

  IDataObject* DataObject() const { return dataObject_; }
  // Takes a reference to Value and gives back the one held.
  void SetDataObject(IDataObject* Value);
  DWORD KeyState() const { return keyState_; }
  void SetKeyState(DWORD Value) { keyState_ = Value; }
  TStrings* Strings() const { return strings_.get(); }

 private:
  IDataObject* dataObject_ = nullptr;
  DWORD keyState_ = 0;
  TOwnedPtr<TStringList> strings_ = MakeOwned<TStringList>();
};

using TTargetDragEvent = TEvent<void(TObject* Sender, TDragState State, TOleDragObject* Source,
                                     TShiftState Shift, int X, int Y, TDragType& DragType)>;
using TTargetDropEvent = TEvent<void(TObject* Sender, TOleDragObject* Source, TShiftState Shift,
                                     int X, int Y, TDragType& DragType)>;

// Published: Target, OnTargetDrag, OnTargetDrop.
class TKlDropTarget : public TComponent, public IDropTarget {
  KL_CLASS_META_EXTERN(TKlDropTarget, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
  KL_PLATFORM_IUNKNOWN()
 public:
  explicit TKlDropTarget(TComponent* AOwner);
  ~TKlDropTarget() override;
  // Revokes the registration and lets go of the target while the component
  // is whole.
  void BeforeDestruction() override;

  // The control whose window accepts drops. Setting it revokes the old
  // window's registration and registers the new window now, or when it is
  // created.
  TWinControl* Target() const { return target_; }
  void SetTarget(TWinControl* Value);

  int RefCount() const { return refCount_; }
  // The names of the formats the dragged data offers; empty between drags.
  TStrings* DataFormats() const { return dataFormats_.get(); }
  // The drag object of the drag under way, nil between drags.
  TOleDragObject* DragObject() const { return dragObject_; }
  // Whether OleInitialize succeeded at construction (and is balanced at
  // destruction).
  bool OleInitialized() const { return oleInitialized_; }
  // The window registered now, nil when none.
  HWND RegisteredWindow() const { return registered_; }
  TKlHook* Hook() const { return hook_; }

  // IUnknown. AddRef and Release only count: the component is never freed
  // through them.
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override;
  unsigned long __stdcall _AddRef() override;
  unsigned long __stdcall _Release() override;
  bool GetInterface(const TGUID& iid, void** obj) override;

  // IDropTarget.
  HRESULT __stdcall DragEnter(IDataObject* DataObj, DWORD KeyState, POINTL Point,
                              DWORD* Effect) override;
  HRESULT __stdcall DragOver(DWORD KeyState, POINTL Point, DWORD* Effect) override;
  HRESULT __stdcall DragLeave() override;
  HRESULT __stdcall Drop(IDataObject* DataObj, DWORD KeyState, POINTL Point,
                         DWORD* Effect) override;

  TTargetDragEvent OnTargetDrag;
  TTargetDropEvent OnTargetDrop;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void HookBeforeProcess(TObject* Sender, TMessage& Message, bool& Handled);
  void HookAfterProcess(TObject* Sender, TMessage& Message, bool& Handled);

 private:
  // Registers the target's window (it has one); raises on failure.
  void Register();
  void Revoke();
  void FillDataFormats(IDataObject* DataObj);
  TPoint ClientPoint(const POINTL& Point);
  // Frees the drag object and empties DataFormats.
  void EndDrag();

  int refCount_ = 0;
  TWinControl* target_ = nullptr;
  TOleDragObject* dragObject_ = nullptr;
  TOwnedPtr<TStringList> dataFormats_ = MakeOwned<TStringList>();
  TKlHook* hook_ = nullptr;
  HWND registered_ = nullptr;
  bool oleInitialized_ = false;
};

}  // namespace kl
