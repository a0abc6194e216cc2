// Shared pieces of the painter tests: the units the painters need, pixel
// maps of drawn blocks, and a canvas wrapper that records its text output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ClassRegistry.h"
#include "DibSurface.h"
#include "Forms.h"
#include "Pictures.h"
#include "StartupTable.h"
#include "kxLookAndFeelPainters.h"
#include "kxSystemPalette.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

class PainterUnits {
 public:
  PainterUnits() { units_.Initialize(); }

 private:
  TStartupTable units_{{ClassRegistryUnit, GraphicsUnit, FormsUnit, kxUxThemeUnit,
                        kxThemeManagerUnit, kxLookAndFeelPaintersUnit}};
};

using PixelLegend = std::vector<std::pair<char, TColor>>;

// The pixels of a block, a row per string: each colour of the legend as its
// letter (the first that matches), anything else '?'.
inline std::vector<std::string> PixelMap(const DibSurface& S, const TRect& Block,
                                         const PixelLegend& Legend) {
  std::vector<std::string> rows;
  for (int y = Block.Top; y < Block.Bottom; ++y) {
    std::string row;
    for (int x = Block.Left; x < Block.Right; ++x) {
      char c = '?';
      for (const auto& [letter, color] : Legend)
        if (S.At(x, y) == RGBOf(color)) {
          c = letter;
          break;
        }
      row += c;
    }
    rows.push_back(row);
  }
  return rows;
}

// Records every text output (rectangle, format, font colour) and draws it too.
class TRecordingCanvas : public TkxCanvas {
 public:
  struct Output {
    TRect R;
    UINT Format;
    TColor FontColor;
    AnsiString Text;
  };
  explicit TRecordingCanvas(TCanvas* ACanvas) : TkxCanvas(ACanvas) {}
  std::vector<Output> Outputs;

 protected:
  void OutputDrawText(HDC DC, const AnsiString& Text, TRect& R, UINT Format) override {
    Outputs.push_back({R, Format, Font()->Color(), Text});
    TkxCanvas::OutputDrawText(DC, Text, R, Format);
  }
  void OutputExtTextOut(HDC DC, int X, int Y, UINT Options, const TRect& R,
                        const AnsiString& Text) override {
    Outputs.push_back({R, Options, Font()->Color(), Text});
    TkxCanvas::OutputExtTextOut(DC, X, Y, Options, R, Text);
  }
};
