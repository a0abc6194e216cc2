// A caption renderer for a small subset of HTML: a caption is parsed once
// into a list of formatted items (runs of text, pictures, rules and line
// starts), measured line by line and drawn through an off-screen bitmap, so
// that drawing never touches the target outside the given rectangle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "Bitmaps.h"
#include "Graphics.h"
#include "KlList.h"
#include "SysUtils.h"

namespace kl {

using TKlFString = WideString;

class TKlHTMLRender;
class TKlHTMLData;

using TKlHTMLImageNeededEvent =
    TEvent<void(TObject* Sender, const TKlFString& Src, TBitmap*& Image)>;
using TKlHTMLLinkClickEvent = TEvent<void(TObject* Sender, const TKlFString& HRef)>;

inline constexpr const char* SKlHTMLEngineError =
    "Corvane HTML engine error - the text is not valid HTML";

enum TKlHTMLItemType : uint8_t {
  hiText,
  hiSoftBreak,
  hiBreak,
  hiParagraph,
  hiImage,
  hiRule,
  hiListItem,
  hiListIndent
};

// What the items are measured with: a font chosen by name, size in points,
// style and character set, its metrics, and the width of a text in it.
class TKlHTMLMeasurer {
 public:
  virtual ~TKlHTMLMeasurer() = default;
  virtual void SelectFont(const AnsiString& Name, int Size, TFontStyles Style, uint8_t Charset) = 0;
  // Absolute character height, descent, largest and average character width.
  virtual void FontMetrics(int& Height, int& Descent, int& MaxCharWidth, int& AveCharWidth) = 0;
  // Right - left of the rectangle a single-line measure of Text gives.
  virtual int TextWidth(const WideString& Text) = 0;
};

// Measures on a canvas: its font, its text metrics and DrawTextWide.
class TKlHTMLCanvasMeasurer : public TKlHTMLMeasurer {
 public:
  explicit TKlHTMLCanvasMeasurer(TCanvas* Canvas) : canvas_(Canvas) {}
  void SelectFont(const AnsiString& Name, int Size, TFontStyles Style, uint8_t Charset) override;
  void FontMetrics(int& Height, int& Descent, int& MaxCharWidth, int& AveCharWidth) override;
  int TextWidth(const WideString& Text) override;

 private:
  TCanvas* canvas_;
};

class TKlHTMLItem : public TObject {
  KL_CLASS_EXTERN(TKlHTMLItem, TObject)
 public:
  TKlHTMLItem() = default;
  explicit TKlHTMLItem(TKlHTMLData* AData) : Data(AData) {}

  TKlHTMLData* Data = nullptr;
  uint8_t ItemType = hiText;
  WideString Text;
  TFontStyles FontStyle;
  int32_t FontSize = 0;
  TColor FontBgColor = clNone;
  TColor FontColor = clWindowText;
  WideString LinkRef;
  WideString FontName;
  int32_t OwnColorCount = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  int32_t Indent = 0;
  uint32_t Flags = 0;

  virtual int GetWidth();
  virtual int GetHeight(int& Descent);
  void AssignFormat(const TKlHTMLItem* Source);
  bool IsLink() const { return (Flags & 1) != 0; }
  bool IsSub() const { return (Flags & 2) != 0; }
  bool IsSup() const { return (Flags & 4) != 0; }
  void SetIsLink(bool Value) { Flags = Value ? (Flags | 1) : (Flags & ~1u); }
  void SetIsSub(bool Value) { Flags = Value ? (Flags | 2) : (Flags & ~2u); }
  void SetIsSup(bool Value) { Flags = Value ? (Flags | 4) : (Flags & ~4u); }
  bool IsBreak() const {
    return ItemType == hiSoftBreak || ItemType == hiBreak || ItemType == hiParagraph ||
           ItemType == hiListItem;
  }

 protected:
  // Selects the item's font in the renderer's measurer (points less Reduce).
  TKlHTMLMeasurer& SelectFont(int Reduce);
};

class TKlHTMLBreakItem : public TKlHTMLItem {
  KL_CLASS_EXTERN(TKlHTMLBreakItem, TKlHTMLItem)
 public:
  TKlHTMLBreakItem() = default;
  explicit TKlHTMLBreakItem(TKlHTMLData* AData) : TKlHTMLItem(AData) {}
  uint16_t Alignment = 0;
  uint16_t LineDescent = 0;
  int GetWidth() override;
  int GetHeight(int& Descent) override;
};

class TKlHTMLData : public TObject {
  KL_CLASS_EXTERN(TKlHTMLData, TObject)
 public:
  explicit TKlHTMLData(TKlHTMLRender* ARender);
  ~TKlHTMLData() override;

  TKlHTMLRender* Render;
  TColor LinkColor = clBlue;
  TColor DefaultColor = clWindowText;
  TFontStyles LinkStyle{fsUnderline};
  TFontStyles DefaultStyle;
  int32_t DefaultSize = 11;
  uint8_t Charset = 0;
  AnsiString DefaultFont = "MS Sans Serif";
  TKlList* Items;
  TColor DefaultBgColor = clNone;
  TColor HighlightBgColor = 0;
  TColor HighlightColor = 0;
  TKlHTMLItem* HighlightItem = nullptr;
  TSize TextSize{0, 0};

  int Count() const { return Items->Count(); }
  TKlHTMLItem* Item(int Index) const { return static_cast<TKlHTMLItem*>(Items->FastGet(Index)); }
  void Clear();
};

struct TFontSettings {
  AnsiString FontName;
  int32_t Size = 0;
  TColor Color = clWindowText;
  TColor BgColor = clNone;
};

class TKlHTMLRender : public TObject {
  KL_CLASS_EXTERN(TKlHTMLRender, TObject)
 public:
  TKlHTMLRender();
  void BeforeDestruction() override;

  TKlHTMLImageNeededEvent OnImageNeeded;

  TKlHTMLData* DefaultData() const { return defaultData_; }
  TKlHTMLData* Data() const { return data_; }
  TCanvas* Canvas() const { return canvas_; }
  TBitmap* Bitmap() const { return bitmap_; }
  // Measuring goes through the canvas measurer unless another one is given
  // (nil restores the canvas one); the renderer does not own it.
  TKlHTMLMeasurer& Measurer() { return *measurer_; }
  void SetMeasurer(TKlHTMLMeasurer* Value) { measurer_ = Value ? Value : &canvasMeasurer_; }

  TKlHTMLData* CreateData();
  void DestroyData(TKlHTMLData* AData);
  void SelectData(TKlHTMLData* AData);
  void PrepareText(const WideString& Text, int MaxWidth, bool AutoWrap);
  void PrepareToData(const WideString& Text, int MaxWidth, bool AutoWrap, TKlHTMLData* AData);
  void DrawText(TCanvas* ACanvas, const TPoint& Origin, const TRect& R);
  void DrawTextEx(TCanvas* ACanvas, const TPoint& Origin, const TRect& R, bool UseOverColors,
                  TColor OverColor, TColor OverBkColor, TColor OverLinkColor,
                  TColor OverLinkBkColor);
  TKlHTMLItem* ItemAt(const TPoint& Point, const TPoint& Origin, const TRect& R);
  bool IsCursorOverLink(const TPoint& Point, const TPoint& Origin, const TRect& R,
                        WideString& HRef);

  // Image := nil, then the event; the renderer never frees the picture.
  virtual void DoImageNeeded(const WideString& Src, TBitmap*& Image);

 private:
  void Parse(const WideString& Text, int MaxWidth, bool AutoWrap, TKlHTMLData* D);
  void Measure(TKlHTMLData* D);

  TKlHTMLData* defaultData_ = nullptr;
  TKlHTMLData* data_ = nullptr;
  TCanvas* canvas_ = nullptr;
  TBitmap* bitmap_ = nullptr;
  HDC memDC_ = nullptr;
  TKlHTMLCanvasMeasurer canvasMeasurer_{nullptr};
  TKlHTMLMeasurer* measurer_ = nullptr;
};

}  // namespace kl
