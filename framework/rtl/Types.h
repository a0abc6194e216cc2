// Points, sizes and rectangles with the framework's field names, laid out as
// the platform's POINT, SIZE and RECT so that they pass to it unchanged, and
// the module handle of the program.
#pragma once

#include <windows.h>

#include <algorithm>

struct TPoint {
  LONG X = 0;
  LONG Y = 0;

  constexpr TPoint() = default;
  constexpr TPoint(LONG AX, LONG AY) : X(AX), Y(AY) {}
  constexpr TPoint(const POINT& p) : X(p.x), Y(p.y) {}
  constexpr operator POINT() const { return POINT{X, Y}; }
  POINT* Ptr() { return reinterpret_cast<POINT*>(this); }
  const POINT* Ptr() const { return reinterpret_cast<const POINT*>(this); }

  constexpr bool operator==(const TPoint& o) const { return X == o.X && Y == o.Y; }
  constexpr bool operator!=(const TPoint& o) const { return !(*this == o); }
};

struct TSize {
  LONG cx = 0;
  LONG cy = 0;

  constexpr TSize() = default;
  constexpr TSize(LONG ACx, LONG ACy) : cx(ACx), cy(ACy) {}
  constexpr TSize(const SIZE& s) : cx(s.cx), cy(s.cy) {}
  constexpr operator SIZE() const { return SIZE{cx, cy}; }
  SIZE* Ptr() { return reinterpret_cast<SIZE*>(this); }

  constexpr bool operator==(const TSize& o) const { return cx == o.cx && cy == o.cy; }
  constexpr bool operator!=(const TSize& o) const { return !(*this == o); }
};

// Right and Bottom lie just outside the rectangle, as on the platform.
struct TRect {
  LONG Left = 0;
  LONG Top = 0;
  LONG Right = 0;
  LONG Bottom = 0;

  constexpr TRect() = default;
  constexpr TRect(LONG ALeft, LONG ATop, LONG ARight, LONG ABottom)
      : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}
  constexpr TRect(const TPoint& ATopLeft, const TPoint& ABottomRight)
      : Left(ATopLeft.X), Top(ATopLeft.Y), Right(ABottomRight.X), Bottom(ABottomRight.Y) {}
  constexpr TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
  constexpr operator RECT() const { return RECT{Left, Top, Right, Bottom}; }
  RECT* Ptr() { return reinterpret_cast<RECT*>(this); }
  const RECT* Ptr() const { return reinterpret_cast<const RECT*>(this); }

  constexpr LONG Width() const { return Right - Left; }
  constexpr LONG Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return TPoint(Left, Top); }
  constexpr TPoint BottomRight() const { return TPoint(Right, Bottom); }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Left <= X < Right and Top <= Y < Bottom.
  constexpr bool Contains(const TPoint& p) const {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }

  constexpr bool operator==(const TRect& o) const {
    return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
  }
  constexpr bool operator!=(const TRect& o) const { return !(*this == o); }
};

static_assert(sizeof(TPoint) == sizeof(POINT) && sizeof(TSize) == sizeof(SIZE) &&
              sizeof(TRect) == sizeof(RECT));

constexpr TPoint Point(LONG X, LONG Y) { return TPoint(X, Y); }
constexpr TRect Rect(LONG Left, LONG Top, LONG Right, LONG Bottom) {
  return TRect(Left, Top, Right, Bottom);
}
// The rectangle of that origin and size.
constexpr TRect Bounds(LONG Left, LONG Top, LONG Width, LONG Height) {
  return TRect(Left, Top, Left + Width, Top + Height);
}
constexpr bool PtInRect(const TRect& R, const TPoint& P) { return R.Contains(P); }

// The overlap of R1 and R2 into Dest; false (and an empty Dest) when they do not overlap.
inline bool IntersectRect(TRect& Dest, const TRect& R1, const TRect& R2) {
  TRect r(std::max(R1.Left, R2.Left), std::max(R1.Top, R2.Top), std::min(R1.Right, R2.Right),
          std::min(R1.Bottom, R2.Bottom));
  if (r.IsEmpty()) r = TRect();
  Dest = r;
  return !r.IsEmpty();
}
// The smallest rectangle around R1 and R2 (an empty one counts for nothing).
inline bool UnionRect(TRect& Dest, const TRect& R1, const TRect& R2) {
  if (R1.IsEmpty()) {
    Dest = R2;
  } else if (R2.IsEmpty()) {
    Dest = R1;
  } else {
    Dest = TRect(std::min(R1.Left, R2.Left), std::min(R1.Top, R2.Top), std::max(R1.Right, R2.Right),
                 std::max(R1.Bottom, R2.Bottom));
  }
  if (Dest.IsEmpty()) Dest = TRect();
  return !Dest.IsEmpty();
}
inline void OffsetRect(TRect& R, LONG DX, LONG DY) {
  R.Left += DX;
  R.Right += DX;
  R.Top += DY;
  R.Bottom += DY;
}
inline void InflateRect(TRect& R, LONG DX, LONG DY) {
  R.Left -= DX;
  R.Right += DX;
  R.Top -= DY;
  R.Bottom += DY;
}
constexpr bool IsRectEmpty(const TRect& R) { return R.IsEmpty(); }
constexpr bool EqualRect(const TRect& R1, const TRect& R2) { return R1 == R2; }

// The module this code was linked into (the program): where its resources live.
extern "C" IMAGE_DOS_HEADER __ImageBase;
inline HINSTANCE HInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }
