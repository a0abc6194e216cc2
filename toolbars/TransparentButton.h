// A windowless picture button that draws its glyph and caption over the
// parent's background: seven frame styles, a hover look, a pressed look,
// grey and embossed (disabled) glyphs made from the first glyph cell, an
// optional drop-down menu and an optional mode in which dragging moves it.
#pragma once

#include <windows.h>

#include "Controls.h"
#include "Graphics.h"
#include "ImgList.h"
#include "Menus.h"
#include "TypInfo.h"

// Where the caption sits; the glyph takes the opposite place.
enum TTextAlign {
  ttaTopLeft,
  ttaTop,
  ttaTopRight,
  ttaRight,
  ttaBottomRight,
  ttaBottom,
  ttaBottomLeft,
  ttaLeft,
  ttaCenter
};
KL_ENUM_INFO(TTextAlign, "ttaTopLeft", "ttaTop", "ttaTopRight", "ttaRight", "ttaBottomRight",
             "ttaBottom", "ttaBottomLeft", "ttaLeft", "ttaCenter")

enum TFrameStyle { fsRegular, fsIndent, fsExplorer, fsNone, fsLight, fsDark, fsMono };
KL_ENUM_INFO(TFrameStyle, "fsRegular", "fsIndent", "fsExplorer", "fsNone", "fsLight", "fsDark",
             "fsMono")

// One to four cells side by side: up, disabled, down, (held down).
using TNumGlyphs = int;

class TTransparentButton : public TGraphicControl {
  KL_CLASS_META_EXTERN(TTransparentButton, TGraphicControl, TPublishedMeta<TGraphicControl::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TTransparentButton(TComponent* AOwner);
  ~TTransparentButton() override;

  // The button's own caption ("&" marks the accelerator), apart from the
  // control's text (which follows the name).
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);

  bool AutoGray() const { return autoGray_; }
  void SetAutoGray(bool Value) { autoGray_ = Value; }
  unsigned BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(unsigned Value);
  bool Down() const { return down_; }
  void SetDown(bool Value);
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle Value);
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* Value);
  TNumGlyphs NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs Value);
  TPopupMenu* PopUpMenu() const { return popUpMenu_; }
  void SetPopUpMenu(TPopupMenu* Value);
  bool ShowPressed() const { return showPressed_; }
  void SetShowPressed(bool Value) { showPressed_ = Value; }
  int Spacing() const { return spacing_; }
  void SetSpacing(int Value);
  TTextAlign TextAlign() const { return textAlign_; }
  void SetTextAlign(TTextAlign Value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);
  bool Movable() const { return movable_; }
  void SetMovable(bool Value) { movable_ = Value; }

  // State the mouse and the keyboard drive.
  bool Hovering() const { return hover_; }
  bool DrawnPressed() const { return drawnPressed_; }
  bool Captured() const { return captured_; }

  // The cells, then the grey glyph, then the disabled glyph.
  TImageList* GlyphImages() const { return images_.get(); }
  TBitmap* GrayGlyphImage() const { return grayGlyph_.get(); }
  TBitmap* DisabledGlyphImage() const { return disabledGlyph_.get(); }

  // Where DrawContent puts the glyph and the caption (measured with the
  // button's font), as it would draw them now.
  void ContentLayout(TPoint& GlyphPos, TRect& CaptionRect);

  bool PointInButton(int X, int Y) const;
  void Click() override;

  // Every pixel becomes its grey level (11 red + 59 green + 30 blue) / 100.
  static void GrayGlyph(TBitmap* Bmp);
  // White and the top-left pixel's colour become that colour, every other
  // pixel black; then embossed.
  static void MaskGlyph(TBitmap* Bmp);
  // The dark pixels drawn in the button highlight one pixel down and right,
  // then in the button shadow in place, on the button face.
  static void EmbossGlyph(TBitmap* Bmp);

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseExit;

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Dispatch(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  virtual void CMDialogChar(TCMDialogChar& Message);

  void GlyphChanged(TObject* Sender);
  void BuildGlyphImages();
  void DrawContent();
  void DrawGlyph(int X, int Y);
  void DrawCaption(const TRect& GlyphRect);

 private:
  // The glyph's top left, and its rectangle (unshifted by the pressed look).
  void GlyphPlace(int& X, int& Y, TRect& GlyphRect);
  // The caption's rectangle for the glyph rectangle, measured on DC.
  TRect CaptionPlace(HDC DC, const TRect& GlyphRect);
  UINT CaptionFlags() const;
  int GlyphCellWidth();

  bool guard_ = false;  // a press is in progress
  TTextAlign textAlign_ = ttaCenter;
  AnsiString caption_;
  bool autoGray_ = true;
  bool transparent_ = true;
  bool captured_ = false;
  bool drawnPressed_ = false;
  bool showPressed_ = true;
  int spacing_ = 2;
  TOwnedPtr<TBitmap> glyph_;
  TOwnedPtr<TBitmap> grayGlyph_;
  TOwnedPtr<TBitmap> disabledGlyph_;
  TPopupMenu* popUpMenu_ = nullptr;
  unsigned borderWidth_ = 1;
  TNumGlyphs numGlyphs_ = 1;
  TOwnedPtr<TImageList> images_;
  TFrameStyle frameStyle_ = fsExplorer;
  bool hover_ = false;
  bool wordWrap_ = false;
  bool down_ = false;
  bool movable_ = false;
  TPoint pressOrigin_;
};
