#include "kxEditBrushCache.h"

#include <algorithm>

#include "Forms.h"
#include "Messages.h"
#include "kxSystemPalette.h"

namespace {

// Posted to the cache's own window: the message that retired brushes is done.
constexpr UINT WM_KX_DELETERETIREDBRUSHES = WM_USER + 1;

TkxSolidBrushCache* brushCache = nullptr;
HBRUSH systemBrushes[kxSystemColorBrushCount] = {};

// The system colour index a colour names, or -1.
int SystemColorIndex(TColor AColor) {
  const auto value = static_cast<uint32_t>(AColor);
  if ((value & 0xFF000000u) != 0x80000000u) return -1;
  const uint32_t index = value & 0x00FFFFFFu;
  return index < static_cast<uint32_t>(kxSystemColorBrushCount) ? static_cast<int>(index) : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxSolidBrushCache

TkxSolidBrushCache::TkxSolidBrushCache() {
  wnd_ = AllocateHWnd(TWndMethod(this, &TkxSolidBrushCache::WndProc));
  // Primary: controls repainting on the same change must find fresh brushes.
  paletteNotifier_ = ::Create<TkxSystemPaletteChangedNotifier>(true);
  paletteNotifier_->OnSystemPaletteChanged =
      TEvent<void()>(this, &TkxSolidBrushCache::SystemPaletteChanged);
}

TkxSolidBrushCache::~TkxSolidBrushCache() {
  FreeAndNil(paletteNotifier_);
  if (wnd_) DeallocateHWnd(wnd_);
  wnd_ = nullptr;
  // No paint can still hold a brush once the cache goes.
  for (HBRUSH brush : brushes_) DeleteObject(brush);
  brushes_.clear();
  colors_.clear();
  counts_.clear();
  DeleteRetired();
}

int TkxSolidBrushCache::IndexOf(TColor AColor) const {
  const auto key = static_cast<uint32_t>(AColor);
  const auto it = std::lower_bound(colors_.begin(), colors_.end(), key);
  return it != colors_.end() && *it == key ? static_cast<int>(it - colors_.begin()) : -1;
}

HBRUSH TkxSolidBrushCache::GetBrush(TColor AColor) {
  const auto key = static_cast<uint32_t>(AColor);
  auto index =
      static_cast<size_t>(std::lower_bound(colors_.begin(), colors_.end(), key) - colors_.begin());
  if (index < colors_.size() && colors_[index] == key) {
    ++counts_[index];
    return brushes_[index];
  }
  if (colors_.size() >= static_cast<size_t>(MaxDepth)) {
    // The first entry of the smallest use count in colour order.
    const size_t victim =
        static_cast<size_t>(std::min_element(counts_.begin(), counts_.end()) - counts_.begin());
    Retire(brushes_[victim]);
    colors_.erase(colors_.begin() + static_cast<ptrdiff_t>(victim));
    brushes_.erase(brushes_.begin() + static_cast<ptrdiff_t>(victim));
    counts_.erase(counts_.begin() + static_cast<ptrdiff_t>(victim));
    if (victim < index) --index;
  }
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(AColor)));
  const auto at = static_cast<ptrdiff_t>(index);
  colors_.insert(colors_.begin() + at, key);
  brushes_.insert(brushes_.begin() + at, brush);
  counts_.insert(counts_.begin() + at, 0);
  return brush;
}

void TkxSolidBrushCache::Clear() {
  for (HBRUSH brush : brushes_) Retire(brush);
  brushes_.clear();
  colors_.clear();
  counts_.clear();
}

void TkxSolidBrushCache::SystemPaletteChanged() { Clear(); }

void TkxSolidBrushCache::Retire(HBRUSH ABrush) {
  // A paint that was handed the brush may still fill with it: delete it only
  // when the message being handled now is done.
  retired_.push_back(ABrush);
  if (!cleanupPosted_ && wnd_)
    cleanupPosted_ = PostMessageA(wnd_, WM_KX_DELETERETIREDBRUSHES, 0, 0) != FALSE;
}

void TkxSolidBrushCache::DeleteRetired() {
  std::vector<HBRUSH> retired;
  retired.swap(retired_);
  for (HBRUSH brush : retired) DeleteObject(brush);
}

void TkxSolidBrushCache::WndProc(TMessage& Message) {
  if (Message.Msg == WM_KX_DELETERETIREDBRUSHES) {
    cleanupPosted_ = false;
    DeleteRetired();
    Message.Result = 0;
    return;
  }
  Message.Result = DefWindowProcA(wnd_, Message.Msg, Message.WParam, Message.LParam);
}

// ---------------------------------------------------------------------------
// Brushes

TkxSolidBrushCache* SolidBrushCache() { return brushCache; }

HBRUSH GetSolidBrush(TColor AColor) {
  const int systemIndex = SystemColorIndex(AColor);
  if (systemIndex >= 0) return systemBrushes[systemIndex];
  return brushCache ? brushCache->GetBrush(AColor) : nullptr;
}

HBRUSH GetSolidBrush(TCanvas* /*ACanvas*/, TColor AColor) { return GetSolidBrush(AColor); }

HBRUSH GetSolidBrush(TkxCanvas* /*ACanvas*/, TColor AColor) { return GetSolidBrush(AColor); }

// ---------------------------------------------------------------------------
// Unit start-up and shut-down

void InitializeEditBrushCache() {
  // Stock brushes of the system: never deleted.
  for (int i = 0; i < kxSystemColorBrushCount; ++i) systemBrushes[i] = GetSysColorBrush(i);
  brushCache = ::Create<TkxSolidBrushCache>();
}

void FinalizeEditBrushCache() {
  FreeAndNil(brushCache);
  std::fill(std::begin(systemBrushes), std::end(systemBrushes), nullptr);
}

KL_CLASS_IMPL(TkxSolidBrushCache)
