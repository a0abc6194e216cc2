// The framework's status bar with its size grip painted again in a colour of
// its own, so that the grip matches a coloured bar.
#pragma once

#include "ComCtrls.h"
#include "Controls.h"
#include "TypInfo.h"

class TColoredSizeGripSB : public TStatusBar {
  KL_CLASS_META_EXTERN(TColoredSizeGripSB, TStatusBar, TPublishedMeta<TStatusBar::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TColoredSizeGripSB(TComponent* AOwner) : TStatusBar(AOwner) {}

  TColor SizeGripColor() const { return sizeGripColor_; }
  void SetSizeGripColor(TColor Value);

  // The grip box of a client rectangle: 15 wide, from 2 below the top to 2
  // above the bottom, one pixel in from the right edge.
  static TRect SizeGripRect(const TRect& Client);

 protected:
  // After the bar painted itself: the grip again, when the bar has one.
  void Paint() override;
  virtual void PaintSizeGrip();

 private:
  TColor sizeGripColor_ = clBtnFace;
};
