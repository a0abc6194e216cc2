// Solid brushes for editor painting: one program-wide cache of up to 128
// brushes keyed by colour, and the stock brushes of the system colours.
// Painting asks for a brush per colour instead of creating one per paint.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "Graphics.h"
#include "System.h"

class TkxCanvas;
class TkxSystemPaletteChangedNotifier;
struct TMessage;

class TkxSolidBrushCache : public TObject {
  KL_CLASS_EXTERN(TkxSolidBrushCache, TObject)
 public:
  static constexpr int MaxDepth = 128;

  TkxSolidBrushCache();
  ~TkxSolidBrushCache() override;

  // A brush of the colour (not a system colour), created on first use. The
  // caller must not delete it; it stays valid at least until the message
  // being handled is done, even when a later request evicts it.
  HBRUSH GetBrush(TColor AColor);
  // Empties the cache; the brushes are retired like evicted ones.
  void Clear();

  int Depth() const { return static_cast<int>(colors_.size()); }
  // The cached colours in cache order (ascending as unsigned values).
  TColor Colors(int AIndex) const { return static_cast<TColor>(colors_[AIndex]); }
  int UseCounts(int AIndex) const { return counts_[AIndex]; }
  HBRUSH Brushes(int AIndex) const { return brushes_[AIndex]; }
  // The index of the cached colour, or -1.
  int IndexOf(TColor AColor) const;
  // Brushes taken out of the cache and not deleted yet.
  int RetiredCount() const { return static_cast<int>(retired_.size()); }
  // Deletes the retired brushes now; the posted clean-up calls it.
  void DeleteRetired();

 protected:
  // The system palette changed: the cached brushes may show stale colours.
  virtual void SystemPaletteChanged();

 private:
  void Retire(HBRUSH ABrush);
  void WndProc(TMessage& Message);

  std::vector<uint32_t> colors_;
  std::vector<HBRUSH> brushes_;
  std::vector<int> counts_;
  std::vector<HBRUSH> retired_;
  bool cleanupPosted_ = false;
  HWND wnd_ = nullptr;
  TkxSystemPaletteChangedNotifier* paletteNotifier_ = nullptr;
};

// The program-wide cache; null outside the unit's start-up and shut-down.
TkxSolidBrushCache* SolidBrushCache();

// The stock brush of a system colour (indexes 0 to 28), or of the cache.
HBRUSH GetSolidBrush(TColor AColor);
// The canvas is not used; the overloads spare callers a conversion.
HBRUSH GetSolidBrush(TCanvas* ACanvas, TColor AColor);
HBRUSH GetSolidBrush(TkxCanvas* ACanvas, TColor AColor);

// The number of system colours that have stock brushes.
inline constexpr int kxSystemColorBrushCount = 29;

// Called by the drawing unit's start-up and shut-down (kxEditDrawUtilsUnit).
void InitializeEditBrushCache();
void FinalizeEditBrushCache();
