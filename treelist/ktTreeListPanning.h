// Middle-button panning of a tree list: an elliptic mark under the cursor,
// and while the mouse holds away from it, the control scrolls line by line
// towards the mouse, faster the farther it is.
#pragma once

#include <windows.h>

#include "ktTreeList.h"

namespace kt {

enum TktPanDirection : uint8_t { pdNone, pdLeft, pdUp, pdRight, pdDown };

struct TktPanMotion {
  TktPanDirection Direction = pdNone;
  int Speed = 0;       // 1 to 12 with a direction
  bool Moved = false;  // the mouse left the mark
};

// The cursors that show the panning direction.
inline constexpr TCursor crktPanBoth = -1131;
inline constexpr TCursor crktPanHorz = -1132;
inline constexpr TCursor crktPanVert = -1133;
inline constexpr TCursor crktPanUp = -1134;
inline constexpr TCursor crktPanRight = -1135;
inline constexpr TCursor crktPanDown = -1136;
inline constexpr TCursor crktPanLeft = -1137;

// Direction and speed with the mouse at Point, the panning started at Start
// with a mark of MarkSize; Screen is the size of the screen.
TktPanMotion ktPanMotion(const TPoint& Start, const TPoint& Point, const TPoint& MarkSize,
                         bool Horz, bool Vert, const TPoint& Screen);
TCursor ktPanCursor(TktPanDirection Direction, bool Horz, bool Vert);

class TktTreeListPanning {
 public:
  // Shows the mark centred on ScreenPoint; directions follow the scroll bars
  // of the control's window.
  TktTreeListPanning(TCustomktTreeList* Tree, const TPoint& ScreenPoint);
  // Releases the capture still held, kills the timer, destroys the mark.
  ~TktTreeListPanning();
  TktTreeListPanning(const TktTreeListPanning&) = delete;
  TktTreeListPanning& operator=(const TktTreeListPanning&) = delete;

  // The private message loop: runs while the control holds the capture.
  void Run();
  void MouseMoved(const TPoint& ScreenPoint);
  // One timer tick: every (13 - speed) ticks one line towards the direction.
  void Tick();

  HWND Mark() const { return mark_; }
  UINT_PTR Timer() const { return timer_; }
  const TktPanMotion& Motion() const { return motion_; }
  bool Horz() const { return horz_; }
  bool Vert() const { return vert_; }

 private:
  // Handles one message of the loop; false ends the loop.
  bool Handle(MSG& Msg);
  void Finish();

  TCustomktTreeList* tree_;
  TLiveToken alive_;  // the control may go while messages are dispatched
  TPoint start_;
  TPoint size_;
  bool horz_ = false, vert_ = false;
  HWND mark_ = nullptr;
  TOwnedPtr<TBitmap> bitmap_;
  UINT_PTR timer_ = 0;
  unsigned counter_ = 0;
  TktPanMotion motion_;
  TCursor savedCursor_ = crDefault;
  bool finished_ = false;
};

// Pans until the user ends it; the mouse handling calls it on a middle
// press while the control is in no other operation.
void ktTreeListPan(TCustomktTreeList* Tree, const TPoint& ScreenPoint);

}  // namespace kt
