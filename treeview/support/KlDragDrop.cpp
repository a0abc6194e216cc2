/*
 * Makes a window control an OLE drop target and passes the platform's drag calls on to two event
 * handlers. Setting a target hooks its messages and registers its window; the hook revokes the
 * registration when the window is destroyed and registers again when one is created. During a
 * drag, DragEnter builds the drag object that later calls hand to the handlers, and DragLeave or
 * Drop discards it. The handler's drag type goes back to the platform as a drop effect.
 */
#include "KlDragDrop.h"

#include "Forms.h"
#include "KlCBFmts.h"

namespace kl {

namespace {

// A handler's exception must not unwind into the platform's frames: it goes
// to the application, and the platform hears of a failure.
template <class F>
HRESULT Guarded(TObject* Sender, F Call) {
  try {
    Call();
    return S_OK;
  } catch (...) {
    if (Application) Application->HandleException(Sender);
    return E_UNEXPECTED;
  }
}

}  // namespace

// Fallback is returned only for a value outside the four named types; dtNone still yields
// DROPEFFECT_NONE.
DWORD DropEffectOf(TDragType DragType, DWORD Fallback) {
  switch (DragType) {
    case dtCopy:
      return DROPEFFECT_COPY;
    case dtMove:
      return DROPEFFECT_MOVE;
    case dtLink:
      return DROPEFFECT_LINK;
    case dtNone:
      return DROPEFFECT_NONE;
  }
  return Fallback;
}

TShiftState OleKeyStateToShiftState(DWORD KeyState) {
  TShiftState s;
  if (KeyState & MK_LBUTTON) s.Include(ssLeft);
  if (KeyState & MK_RBUTTON) s.Include(ssRight);
  if (KeyState & MK_MBUTTON) s.Include(ssMiddle);
  if (KeyState & MK_CONTROL) s.Include(ssCtrl);
  if (KeyState & MK_SHIFT) s.Include(ssShift);
  if (KeyState & MK_ALT) s.Include(ssAlt);
  return s;
}

AnsiString RegisterDragDropErrorText(HRESULT Code) {
  // HRESULT is signed and failure codes are negative, so the cast lets them match the unsigned
  // labels.
  switch (static_cast<uint32_t>(Code)) {
    case 0x80040101u:
      return "RegisterDragDrop failed, already registered";
    case 0x80040102u:
      return "RegisterDragDrop failed, invalide hwnd ";
    case 0x800401F0u:
      return "RegisterDragDrop failed, coInitialize had not been called";
    case 0x8007000Eu:
      return "RegisterDragDrop failed, out of memory";
    case 0x80070057u:
      return "RegisterDragDrop failed, invalid arg";
  }
  // The mask drops the failure bit, so 0x80004005 is reported as 16389.
  return "RegisterDragDrop failed, unknown error code " +
         std::to_string(static_cast<uint32_t>(Code) & 0x7FFFFFFFu);
}

// ---------------------------------------------------------------------------
// TOleDragObject

TOleDragObject::TOleDragObject() = default;

TOleDragObject::~TOleDragObject() { SetDataObject(nullptr); }

void TOleDragObject::SetDataObject(IDataObject* Value) {
  // The new reference is taken before the old one is released, so setting the same object again
  // cannot drop its last reference in between.
  if (Value) Value->AddRef();
  if (dataObject_) dataObject_->Release();
  dataObject_ = Value;
}

// ---------------------------------------------------------------------------
// TKlDropTarget

TKlDropTarget::TKlDropTarget(TComponent* AOwner) : TComponent(AOwner) {
  hook_ = Create<TKlHook>(this);
  hook_->OnBeforeProcess = TKlHookEvent(this, &TKlDropTarget::HookBeforeProcess);
  hook_->OnAfterProcess = TKlHookEvent(this, &TKlDropTarget::HookAfterProcess);
  hook_->SetActive(true);
  _AddRef();
  // OleInitialize may fail (a thread already in another apartment); only a
  // successful call is balanced at destruction.
  oleInitialized_ = SUCCEEDED(OleInitialize(nullptr));
}

TKlDropTarget::~TKlDropTarget() {
  if (dragObject_) FreeAndNil(dragObject_);
  // The drag object goes first, so its data object is released while OLE is still initialized by
  // this component.
  if (oleInitialized_) OleUninitialize();
}

void TKlDropTarget::BeforeDestruction() {
  // Detaching needs the hook and the registration, so it happens here, before any destructor runs.
  SetTarget(nullptr);
  EndDrag();
  inherited::BeforeDestruction();
}

const TPropTable& TKlDropTarget::PublishedProperties() {
  using M = TKlDropTarget;
  static const TPropInfo props[] = {
      Published<&M::Target, &M::SetTarget>("Target"),
      Published<&M::OnTargetDrag, &M::OnTargetDrag>("OnTargetDrag"),
      Published<&M::OnTargetDrop, &M::OnTargetDrop>("OnTargetDrop"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

long __stdcall TKlDropTarget::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf(this, iid, obj);
}

unsigned long __stdcall TKlDropTarget::_AddRef() { return static_cast<unsigned long>(++refCount_); }

// Counting never destroys the component; reaching zero only stops the count, and the lifetime is
// settled elsewhere.
unsigned long __stdcall TKlDropTarget::_Release() {
  if (refCount_ > 0) --refCount_;
  return static_cast<unsigned long>(refCount_);
}

bool TKlDropTarget::GetInterface(const TGUID& iid, void** obj) {
  return GetInterfaceOf<IDropTarget>(this, iid, obj) || inherited::GetInterface(iid, obj);
}

void TKlDropTarget::SetTarget(TWinControl* Value) {
  if (Value == target_) return;
  // At design time the target is only stored: no hook, no free notification and no registration.
  if (ComponentState().Contains(csDesigning)) {
    target_ = Value;
    return;
  }
  if (target_) {
    target_->RemoveFreeNotification(this);
    Revoke();
  }
  hook_->SetControl(Value);
  target_ = Value;
  if (!Value) return;
  Value->FreeNotification(this);
  // Without a window yet, registration waits until HookAfterProcess sees WM_CREATE.
  if (Value->HandleAllocated()) Register();
}

void TKlDropTarget::Register() {
  void* unknown = nullptr;
  if (!GetInterface(IID_IUnknown, &unknown)) throw Exception("GetInterface failed");
  void* dropTarget = nullptr;
  GetInterface(IID_IDropTarget, &dropTarget);
  HWND wnd = target_->WindowHandle();
  HRESULT hr = RegisterDragDrop(wnd, static_cast<IDropTarget*>(dropTarget));
  if (FAILED(hr)) throw Exception(RegisterDragDropErrorText(hr));
  registered_ = wnd;
}

// Only a registration of this component is revoked: a window that another
// target holds (our registration failed) keeps its target.
void TKlDropTarget::Revoke() {
  if (!registered_) return;
  HWND wnd = registered_;
  // Cleared before the platform call, so a nested Revoke finds nothing left to do.
  registered_ = nullptr;
  RevokeDragDrop(wnd);
}

void TKlDropTarget::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == target_) {
    // A window that outlives its control's notification would keep a
    // reference to this component.
    if (target_->HandleAllocated() && registered_ == target_->WindowHandle()) Revoke();
    registered_ = nullptr;
    target_ = nullptr;
  }
}

void TKlDropTarget::HookBeforeProcess(TObject*, TMessage& Message, bool&) {
  // Runs before the control handles WM_DESTROY, while the window handle still matches the
  // registered one.
  if (Message.Msg == WM_DESTROY && target_ && registered_ == target_->WindowHandle()) Revoke();
}

// Runs after WM_CREATE has been processed. A recreated window has a new handle, so the old record
// is dropped and the new window is registered.
void TKlDropTarget::HookAfterProcess(TObject*, TMessage& Message, bool&) {
  if (Message.Msg == WM_CREATE && target_ && target_->HandleAllocated()) {
    registered_ = nullptr;
    Register();
  }
}

void TKlDropTarget::FillDataFormats(IDataObject* DataObj) {
  dataFormats_->Clear();
  if (!DataObj) return;
  IEnumFORMATETC* formats = nullptr;
  if (FAILED(DataObj->EnumFormatEtc(DATADIR_GET, &formats)) || !formats) return;
  FORMATETC format{};
  // Next returns S_OK only when it delivered the one format asked for; the end of the list or an
  // error stops the loop.
  while (formats->Next(1, &format, nullptr) == S_OK) {
    // The caller owns the device description the enumerator allocates, so each one is freed here.
    if (format.ptd) CoTaskMemFree(format.ptd);
    dataFormats_->Add(ClipboardFormatName(format.cfFormat));
  }
  formats->Release();
}

// Converts the platform's screen position to the target's client area; without a target the screen
// position is passed through.
TPoint TKlDropTarget::ClientPoint(const POINTL& Point) {
  TPoint p(Point.x, Point.y);
  return target_ ? target_->ScreenToClient(p) : p;
}

void TKlDropTarget::EndDrag() {
  if (dragObject_) FreeAndNil(dragObject_);
  dataFormats_->Clear();
}

HRESULT __stdcall TKlDropTarget::DragEnter(IDataObject* DataObj, DWORD KeyState, POINTL Point,
                                           DWORD* Effect) {
  return Guarded(this, [&] {
    FillDataFormats(DataObj);
    // A drag object left from an earlier drag is replaced, which also releases its data object.
    if (dragObject_) FreeAndNil(dragObject_);
    dragObject_ = Create<TOleDragObject>();
    dragObject_->SetDataObject(DataObj);
    dragObject_->SetKeyState(KeyState);
    TShiftState shift = OleKeyStateToShiftState(KeyState);
    TPoint p = ClientPoint(Point);
    // Starting at dtNone means the drop is refused when there is no handler or the handler leaves
    // the type alone.
    TDragType type = dtNone;
    if (OnTargetDrag) OnTargetDrag(this, dsDragEnter, dragObject_, shift, p.X, p.Y, type);
    if (Effect) *Effect = DropEffectOf(type);
  });
}

HRESULT __stdcall TKlDropTarget::DragOver(DWORD KeyState, POINTL Point, DWORD* Effect) {
  return Guarded(this, [&] {
    // Only the shift state passed to the handler follows the keys during the drag; the key state
    // stored in the drag object stays as DragEnter set it.
    TShiftState shift = OleKeyStateToShiftState(KeyState);
    TPoint p = ClientPoint(Point);
    TDragType type = dtNone;
    if (OnTargetDrag) OnTargetDrag(this, dsDragMove, dragObject_, shift, p.X, p.Y, type);
    if (Effect) *Effect = DropEffectOf(type);
  });
}

HRESULT __stdcall TKlDropTarget::DragLeave() {
  return Guarded(this, [&] {
    // The handler may destroy this component. The token tells whether it still exists, so EndDrag
    // touches its members only then, on the normal path and after an exception alike.
    TLiveToken alive(this);
    try {
      TDragType type = dtNone;
      // Leaving carries no position or keys, so the handler gets -1, -1 and an empty shift state;
      // the type it sets is ignored.
      if (OnTargetDrag) OnTargetDrag(this, dsDragLeave, dragObject_, TShiftState(), -1, -1, type);
    } catch (...) {
      if (alive) EndDrag();
      throw;
    }
    if (alive) EndDrag();
  });
}

// OLE sends no DragLeave after a drop, so this call ends the drag itself. If DragEnter came
// before, its drag object and data object are reused.
HRESULT __stdcall TKlDropTarget::Drop(IDataObject* DataObj, DWORD KeyState, POINTL Point,
                                      DWORD* Effect) {
  return Guarded(this, [&] {
    TLiveToken alive(this);
    try {
      // A drop without a preceding DragEnter still hands the handler what
      // is dropped.
      if (!dragObject_) {
        FillDataFormats(DataObj);
        dragObject_ = Create<TOleDragObject>();
        dragObject_->SetDataObject(DataObj);
        dragObject_->SetKeyState(KeyState);
      }
      TShiftState shift = OleKeyStateToShiftState(KeyState);
      TPoint p = ClientPoint(Point);
      TDragType type = dtNone;
      if (OnTargetDrop) OnTargetDrop(this, dragObject_, shift, p.X, p.Y, type);
      // The effect passed in survives only when the handler sets a type outside the four known
      // ones; with dtCopy it becomes DROPEFFECT_COPY, with dtNone DROPEFFECT_NONE.
      if (Effect) *Effect = DropEffectOf(type, *Effect);
    } catch (...) {
      if (alive) EndDrag();
      throw;
    }
    if (alive) EndDrag();
  });
}

}  // namespace kl

KL_CLASS_IMPL(kl::TOleDragObject)
KL_CLASS_IMPL(kl::TKlDropTarget)
