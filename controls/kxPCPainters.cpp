/*
 * Keeps the registry that maps style numbers and looks and feels to painter classes, and
 * implements the painters' shared clip stack and hot-track colour. The factory pointer and the
 * hot-light flag live in one state object: registering the first class creates the factory, and
 * removing the last one frees it. Lookups go through the free functions, which also answer while
 * no factory exists. InitializePCPainters must run before the hot-track colour is asked for, as
 * the flag is false until then.
 */
#include "kxPCPainters.h"

#include <algorithm>

#include "SysUtils.h"

namespace {

struct PCPaintersUnitState {
  TkxPCPaintersFactory* factory = nullptr;
  bool hotLightAvailable = false;
};

// A function-local static is built on the first call, so a registration made during static
// initialisation already finds valid state.
PCPaintersUnitState& UnitState() {
  static PCPaintersUnitState state;
  return state;
}

// AnsiString comes first because two plain character pointers cannot be joined with +. Since this
// never returns, callers may use the checked pointer straight after the call.
[[noreturn]] void FactoryError(const char* AOperation, const char* AText) {
  throw Exception(AnsiString("TkxPCPaintersFactory.") + AOperation + ": " + AText);
}

}  // namespace

TkxPCCustomPainter* TkxPCPainterMeta::CreatePainter(TkxCustomTabControl*) const { return nullptr; }

// ---------------------------------------------------------------------------
// The hot-track colour

bool kxPCHotLightForVersion(DWORD PlatformId, DWORD Major, DWORD Minor) {
  // For example, 4.10 on the 9x platform gives true and 4.0 gives false; 5.1 on NT gives true and
  // 4.0 gives false.
  return (PlatformId == VER_PLATFORM_WIN32_WINDOWS && Minor != 0) ||
         (PlatformId == VER_PLATFORM_WIN32_NT && Major == 5);
}

bool kxPCHotLightAvailable() { return UnitState().hotLightAvailable; }

TColor TkxPCPainterParentInfo::HotTrackColor() const {
  // A TColor holds blue in its third byte, so 0xFF0000 is blue, not red.
  return kxPCHotLightAvailable() ? static_cast<TColor>(GetSysColor(COLOR_HOTLIGHT))
                                 : static_cast<TColor>(0xFF0000);
}

// ---------------------------------------------------------------------------
// TkxPCCustomPainter

TkxPCCustomPainter::TkxPCCustomPainter(TkxCustomTabControl* AParent)
    : control_(AParent), parentInfo_(Create<TkxPCPainterParentInfo>(AParent)) {}

TkxPCCustomPainter::~TkxPCCustomPainter() {
  // Pushes that were never popped still own their regions; these are deleted here without being
  // selected back.
  for (HRGN r : clipStack_)
    if (r) DeleteObject(r);
  parentInfo_->Free();
}

// Call PopClipRect only after a true answer; a false one has saved nothing, so an extra pop would
// undo an outer push.
bool TkxPCCustomPainter::PushClipRect(const TRect& R, bool AUseClipRect) {
  if (R.IsEmpty()) return false;
  TkxCanvas* canvas = Canvas();
  if (AUseClipRect && !canvas->RectVisible(R)) return false;
  HDC dc = canvas->Handle();
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 only when it has copied a clip region into saved. Otherwise null is
  // stored, which makes the later pop remove clipping altogether.
  if (GetClipRgn(dc, saved) != 1) {
    DeleteObject(saved);
    saved = nullptr;
  }
  clipStack_.push_back(saved);
  if (AUseClipRect) {
    canvas->IntersectClipRect(R);
  } else {
    // With the old clip dropped first, the intersection leaves R itself, even where it reaches
    // outside the former clip.
    SelectClipRgn(dc, nullptr);
    canvas->IntersectClipRect(R);
  }
  return true;
}

void TkxPCCustomPainter::PopClipRect() {
  if (clipStack_.empty()) return;
  HRGN saved = clipStack_.back();
  clipStack_.pop_back();
  SelectClipRgn(Canvas()->Handle(), saved);
  // SelectClipRgn works on a copy, so the saved region is still ours to delete.
  if (saved) DeleteObject(saved);
}

// ---------------------------------------------------------------------------
// The factory

TkxPCPainterClass TkxPCPaintersFactory::GetPainterClassByStyleID(TkxPCStyleID AStyleID) const {
  for (TkxPCPainterClass c : classes_)
    if (c->GetStyleID() == AStyleID) return c;
  return nullptr;
}

TkxPCStyleID TkxPCPaintersFactory::GetStyleIDByLookAndFeel(TkxLookAndFeel* ALookAndFeel) const {
  // Searches backwards, so of two classes that accept the same look and feel, the one registered
  // later wins.
  for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
    if ((*it)->HasLookAndFeel(ALookAndFeel)) return (*it)->GetStyleID();
  return -1;
}

TkxPCStyleID TkxPCPaintersFactory::GetDefaultStyleID(TkxLookAndFeel* ALookAndFeel) const {
  if (classes_.empty()) FactoryError("GetDefaultStyleID", SkxPCNoStyles);
  for (auto it = classes_.rbegin(); it != classes_.rend(); ++it)
    if ((*it)->IsDefault(ALookAndFeel)) return (*it)->GetStyleID();
  // No class claims to be the default, so the earliest registered one serves.
  return classes_.front()->GetStyleID();
}

TkxPCCustomPainter* TkxPCPaintersFactory::GetPainterInstance(TkxPCPainterClass AClass,
                                                             TkxCustomTabControl* AParent) const {
  if (!AClass) FactoryError("GetPainterInstance", SkxPCPainterClassNil);
  return AClass->CreatePainter(AParent);
}

void TkxPCPaintersFactory::FreePainter(TkxPCCustomPainter* APainter) const {
  if (APainter) APainter->Free();
}

void RegisterPainterClass(TkxPCPainterClass AClass) {
  if (!AClass) return;
  // A reference to the shared pointer, so that the assignment below reaches the unit state.
  TkxPCPaintersFactory*& f = UnitState().factory;
  if (!f) f = Create<TkxPCPaintersFactory>();
  // A class registered twice keeps its first position, which matters because lookups depend on the
  // order.
  if (std::find(f->classes_.begin(), f->classes_.end(), AClass) == f->classes_.end())
    f->classes_.push_back(AClass);
}

void UnregisterPainterClass(TkxPCPainterClass AClass) {
  TkxPCPaintersFactory*& f = UnitState().factory;
  if (!f) return;
  auto it = std::find(f->classes_.begin(), f->classes_.end(), AClass);
  if (it != f->classes_.end()) f->classes_.erase(it);
  // Pointers obtained earlier from PaintersFactory are dangling after this.
  if (f->classes_.empty()) FreeAndNil(f);
}

TkxPCPaintersFactory* PaintersFactory() { return UnitState().factory; }

TkxPCPainterClass GetPainterClassByStyleID(TkxPCStyleID AStyleID) {
  TkxPCPaintersFactory* f = PaintersFactory();
  return f ? f->GetPainterClassByStyleID(AStyleID) : nullptr;
}

TkxPCStyleID GetStyleIDByLookAndFeel(TkxLookAndFeel* ALookAndFeel) {
  TkxPCPaintersFactory* f = PaintersFactory();
  return f ? f->GetStyleIDByLookAndFeel(ALookAndFeel) : -1;
}

TkxPCStyleID GetDefaultStyleID(TkxLookAndFeel* ALookAndFeel) {
  TkxPCPaintersFactory* f = PaintersFactory();
  if (!f) FactoryError("GetDefaultStyleID", SkxPCNoStyles);
  return f->GetDefaultStyleID(ALookAndFeel);
}

TkxPCCustomPainter* GetPainterInstance(TkxPCPainterClass AClass, TkxCustomTabControl* AParent) {
  if (!AClass) FactoryError("GetPainterInstance", SkxPCPainterClassNil);
  // Goes directly to the class, so a painter can be created without a factory and from an
  // unregistered class.
  return AClass->CreatePainter(AParent);
}

void FreePainter(TkxPCCustomPainter* APainter) {
  if (APainter) APainter->Free();
}

// ---------------------------------------------------------------------------
// Start-up

void InitializePCPainters() {
  OSVERSIONINFOA info{};
  // GetVersionExA needs the structure size filled in before the call. If the call fails, the flag
  // stays false and the fixed blue is used.
  info.dwOSVersionInfoSize = sizeof(info);
  bool hot = false;
  if (GetVersionExA(&info))
    hot = kxPCHotLightForVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
  UnitState().hotLightAvailable = hot;
}

void FinalizePCPainters() { FreeAndNil(UnitState().factory); }

KL_CLASS_IMPL(TkxPCPainterParentInfo)
KL_CLASS_IMPL(TkxPCCustomPainter)
KL_CLASS_IMPL(TkxPCPaintersFactory)
