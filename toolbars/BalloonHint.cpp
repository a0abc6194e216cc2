/*
 * Shows hints as speech balloons with a pointer and a dotted shadow. The settings component writes
 * width, radius and the active flag into one shared block, which BalloonHintInitialize must create
 * before a settings component or balloon window is made, and it switches the application between
 * the plain and the balloon window class. For a hint, the window wraps the text, picks a side of
 * the cursor, copies the screen behind it and shows itself; painting then composes the balloon
 * over that copy. Colours, font and preferred direction come from the settings component found on
 * the main form.
 */
#include "BalloonHint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Bitmaps.h"
#include "Forms.h"
#include "UIService.h"

namespace balloonhint_impl {

// The values every settings component writes and the hint window reads.
struct TBalloonUnitState {
  int width = 250;
  int radius = 18;
  bool active = false;
};
TBalloonUnitState* state = nullptr;

// Raises instead of returning defaults, so use before BalloonHintInitialize or after
// BalloonHintFinalize shows at once.
TBalloonUnitState& State() {
  if (!state) throw EInvalidOperation("The balloon hint unit is not started");
  return *state;
}

}  // namespace balloonhint_impl

using balloonhint_impl::State;

// A repeated call keeps the existing block and the values in it.
void BalloonHintInitialize() {
  if (!balloonhint_impl::state) balloonhint_impl::state = new balloonhint_impl::TBalloonUnitState;
}

// Resetting the pointer makes a second call harmless and lets the unit be started again, with
// default values.
void BalloonHintFinalize() {
  delete balloonhint_impl::state;
  balloonhint_impl::state = nullptr;
}

int BalloonHintWidth() { return State().width; }
int BalloonHintRadius() { return State().radius; }
bool BalloonHintActive() { return State().active; }

// ---------------------------------------------------------------------------
// Settings

TBalloonHint::TBalloonHint(TComponent* AOwner) : TComponent(AOwner) {
  // Called for its check alone: it raises before the font is made. A constructor that throws does
  // not run its destructor, so a font made earlier would stay unfreed.
  State();
  font_ = Create<TFont>();
  font_->SetName("Arial");
  font_->SetSize(8);
  font_->SetColor(clBlack);
  font_->SetPitch(fpDefault);
  TFontStyles style = font_->Style();
  style.Include(fsItalic);
  font_->SetStyle(style);
  Application->SetHintPause(pauseTime_);
  // The block is shared, so a newly made component replaces what an earlier one had set.
  State().width = width_;
  State().radius = radius_;
  State().active = active_;
  // Starts with the plain hint window whatever active_ holds; Loaded and SetHintActive apply the
  // real value.
  ApplyHintClass(false);
}

TBalloonHint::~TBalloonHint() { font_->Free(); }

void TBalloonHint::Loaded() {
  inherited::Loaded();
  ApplyHintClass(active_);
}

void TBalloonHint::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_BALLOONFONTCHANGED) ApplyHintClass(active_);
}

void TBalloonHint::SetHintActive(bool Value) {
  if (ComponentState().Contains(csDesigning)) {
    if (TUIService* ui = UIService())
      ui->ShowMessageBox(nullptr, "not allowed!!\n\rwhile designing", "", MB_OK);
    return;
  }
  // An unchanged value stops here, which spares the application the rebuilding of its hint window.
  if (active_ == Value) return;
  active_ = Value;
  State().active = Value;
  ApplyHintClass(Value);
}

void TBalloonHint::SetHintWidth(int Value) {
  // Only the upper end is limited. A width narrower than the longest word is widened later, in
  // WrapBalloonText.
  width_ = std::min(Value, kMaxHintWidth);
  State().width = width_;
}

void TBalloonHint::SetHintRadius(int Value) {
  if (Value == State().radius) return;
  radius_ = Value;
  State().radius = Value;
}

void TBalloonHint::SetHintPauseTime(int Value) {
  if (pauseTime_ == Value) return;
  pauseTime_ = Value;
  Application->SetHintPause(Value);
}

void TBalloonHint::SetHintFont(TFont* Value) {
  // The component keeps its own font object, which its destructor frees; Value stays with the
  // caller. Applying the class again hands the changed font to the hint window.
  font_->Assign(Value);
  ApplyHintClass(active_);
}

void TBalloonHint::ApplyHintClass(bool Active) {
  // At design time the application belongs to the form designer, whose own hints must stay as they
  // are.
  if (ComponentState().Contains(csDesigning)) return;
  Application->SetHintWindowClass(Active ? &TNewHint::StaticClass() : &THintWindow::StaticClass());
  // The application makes its hint window again, of the new class.
  Application->SetShowHint(!Application->ShowHint());
  // The second toggle restores the setting: true goes to false and back to true, and false ends as
  // false.
  Application->SetShowHint(!Application->ShowHint());
  for (int i = 0; i < Application->ComponentCount(); ++i)
    if (auto* hint = dynamic_cast<TNewHint*>(Application->Components(i))) {
      // The window was made anew by the toggling above, so the font has to be given to it again.
      hint->Canvas()->SetFont(font_);
      break;
    }
}

THintDirection TBalloonHint::SelectHintDirection(TControl* Control) {
  // The handler works on a copy, so its choice holds for this one hint and direction_ keeps the
  // configured side.
  THintDirection d = direction_;
  if (OnSelectHintDirection) OnSelectHintDirection(Control, d);
  return d;
}

// Looks only at the main form's own components and returns the first match. Callers must cope with
// nullptr, which also comes back while there is no main form.
TBalloonHint* FindBalloonHint() {
  TCustomForm* form = Application->MainForm();
  if (!form) return nullptr;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TBalloonHint*>(form->Components(i))) return b;
  return nullptr;
}

const TPropTable& TBalloonHint::PublishedProperties() {
  static const TPropInfo props[] = {
      Published<&TBalloonHint::HintDirection, &TBalloonHint::SetHintDirection>("HintDirection")
          .Default(hdUpRight),
      Published<&TBalloonHint::HintColor, &TBalloonHint::SetHintColor>("HintColor"),
      Published<&TBalloonHint::HintShadowColor, &TBalloonHint::SetHintShadowColor>(
          "HintShadowColor"),
      Published<&TBalloonHint::HintFont, &TBalloonHint::SetHintFont>("HintFont"),
      Published<&TBalloonHint::HintPauseTime, &TBalloonHint::SetHintPauseTime>("HintPauseTime"),
      Published<&TBalloonHint::HintRadius, &TBalloonHint::SetHintRadius>("HintRadius"),
      Published<&TBalloonHint::HintActive, &TBalloonHint::SetHintActive>("HintActive"),
      Published<&TBalloonHint::HintWidth, &TBalloonHint::SetHintWidth>("HintWidth"),
      Published<&TBalloonHint::OnSelectHintDirection>("OnSelectHintDirection"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// Placement and wrapping

TPoint PlaceBalloon(const TPoint& P, const TPoint& ScreenSize, const TRect& Rect,
                    THintDirection Preferred, THintDirection& Chosen) {
  // Sizes of the window above (aw, ah) and below (bw, bh) the cursor. ActivateHint adds the same
  // 16 and 20 or 29 when it sizes the window, so the two places must change together.
  const int aw = Rect.Width() + 16, ah = Rect.Height() + 20;
  const int bw = Rect.Width() + 16, bh = Rect.Height() + 29;
  const int sw = ScreenSize.X, sh = ScreenSize.Y;
  // The left-hand sides end 6 pixels right of P.X because PaintBalloon puts their pointer's tip at
  // W - 6; the tip thus lands on P.X, as it does at 0 for the right-hand sides.
  auto position = [&](THintDirection d) {
    switch (d) {
      case hdUpRight:
        return TPoint(P.X, P.Y - 2 - ah);
      case hdUpLeft:
        return TPoint(P.X + 6 - aw, P.Y - 2 - ah);
      case hdDownRight:
        return TPoint(P.X, P.Y + 6);
      case hdDownLeft:
        break;
    }
    return TPoint(P.X + 6 - bw, P.Y + 6);
  };
  // The side a rule hands over to, or d itself when the balloon fits there.
  auto rule = [&](THintDirection d) {
    // Width is tested before height, and each handover changes one axis. With a 100 x 20 Rect, P
    // (1000, 10) and a 1024 x 768 screen, up-right needs 1116 across and gives up-left; its top
    // would be -32, which gives down-left; that fits, at (890, 16).
    switch (d) {
      case hdUpRight:
        if (P.X + aw > sw) return hdUpLeft;
        if (P.Y - 2 - ah < 0) return hdDownRight;
        return d;
      case hdUpLeft:
        if (P.X + 6 - aw < 0) return hdUpRight;
        if (P.Y - 2 - ah < 0) return hdDownLeft;
        return d;
      case hdDownRight:
        if (sw < bw + P.X) return hdDownLeft;
        if (sh < bh + P.Y + 6) return hdUpRight;
        return d;
      case hdDownLeft:
        break;
    }
    if (P.X + 6 - bw < 0) return hdDownRight;
    if (sh < bh + P.Y + 6) return hdUpLeft;
    return d;
  };
  // Indexed by direction, and stops the search when a side comes up again. On a screen narrower
  // than the balloon, the two upper sides could otherwise hand over to each other forever.
  bool tried[4] = {};
  THintDirection d = Preferred;
  while (!tried[d]) {
    tried[d] = true;
    const THintDirection next = rule(d);
    if (next == d) {
      Chosen = d;
      return position(d);
    }
    d = next;
  }
  // Fits nowhere: the preferred side, moved into the screen.
  Chosen = Preferred;
  const bool down = Preferred == hdDownRight || Preferred == hdDownLeft;
  const int w = down ? bw : aw, h = down ? bh : ah;
  TPoint at = position(Preferred);
  // The lower bound is applied last, so a balloon larger than the screen keeps its left and top
  // edges visible: width 116 on a screen of 100 gives min(x, -16), then 0.
  at.X = std::max(0, std::min<int>(at.X, sw - w));
  at.Y = std::max(0, std::min<int>(at.Y, sh - h));
  return at;
}

AnsiString WrapBalloonText(TCanvas* Canvas, const AnsiString& Hint, TRect& Rect, int WrapWidth) {
  const int h = Canvas->TextHeight(Hint);
  int returns = 0;
  for (size_t i = 0; i + 1 < Hint.size(); ++i)
    if (Hint[i] == '\r') ++returns;
  // Line breaks Rect already allows for beyond the carriage returns in the text. A Rect 39 high
  // with lines of 13 has three lines, so two breaks; with one return in the text, one is left
  // over.
  const int l0 =
      h > 0 ? static_cast<int>(std::nearbyint(double(Rect.Height()) / h)) - 1 - returns : 0;
  if (Rect.Width() <= WrapWidth) return Hint;

  // A run of blanks separates two words; the words go to the end of the text.
  std::vector<AnsiString> words;
  size_t pos = 0;
  while (pos < Hint.size()) {
    while (pos < Hint.size() && Hint[pos] == ' ') ++pos;
    // find gives npos after the last word, which min turns into the end of the text. Trailing
    // blanks leave end equal to pos, so no empty word is stored.
    const size_t end = std::min(Hint.find(' ', pos), Hint.size());
    if (end > pos) words.push_back(Hint.substr(pos, end - pos));
    pos = end;
  }
  int widest = 0;
  for (const AnsiString& w : words) widest = std::max(widest, Canvas->TextWidth(w) + 6);
  // Words are not split, so a long one raises the limit: with WrapWidth 250 and a word 300 wide,
  // widest is 306, and lines may then measure up to 300.
  const int limit = widest > WrapWidth ? widest : WrapWidth;

  std::vector<AnsiString> lines;
  for (size_t i = 0; i < words.size();) {
    // The first word is taken unmeasured, so each turn uses up at least one word and the loop
    // ends.
    AnsiString line = words[i++];
    while (i < words.size() && Canvas->TextWidth(line + " " + words[i]) <= limit - 6)
      line += " " + words[i++];
    lines.push_back(line);
  }
  AnsiString caption;
  int lineWidth = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) caption += '\r';
    caption += lines[i];
    lineWidth = std::max(lineWidth, Canvas->TextWidth(lines[i]) + 6);
  }
  Rect.Right = Rect.Left + lineWidth + 6;
  // Grows Rect by the new breaks less those it already had. From a height of 13 with lines of 13,
  // three lines add 26 and give 39. Returns inside words stay in the text and keep their height.
  Rect.Bottom += h * ((static_cast<int>(lines.size()) - 1) - l0);
  return caption;
}

// ---------------------------------------------------------------------------
// Painting

namespace balloonhint_impl {

// Shadow dots: the points of equal parity of the box that lie in Region.
void Dots(HDC DC, HRGN Region, COLORREF Colour, int X1, int X2, int Y1, int Y2) {
  // Both bounds are inclusive. Skipping every other point lets the background show through the
  // shadow.
  for (int x = X1; x <= X2; ++x)
    for (int y = Y1; y <= Y2; ++y)
      if ((x & 1) == (y & 1) && PtInRegion(Region, x, y)) SetPixelV(DC, x, y, Colour);
}

}  // namespace balloonhint_impl

// The order matters: the shadow goes first, since body and pointer cover the part of it that lies
// beneath them, and the text goes last.
void PaintBalloon(TCanvas* Canvas, int W, int H, const TBalloonLook& Look, TFont* Font,
                  const AnsiString& Text) {
  using balloonhint_impl::Dots;
  const bool down = Look.Direction == hdDownRight || Look.Direction == hdDownLeft;
  // Below the cursor the pointer takes the top 15 pixels, so the text starts that much lower.
  TRect textBox(8, 3 + (down ? 15 : 0), W, H);
  // p1 and p2 are the pointer's base on the body's edge and p3 is its tip. The s points outline
  // the pointer's shadow and are read only for the upward directions.
  TPoint p1, p2, p3, s1, s2, s3;
  switch (Look.Direction) {
    case hdUpRight:
      p1 = {10, H - 15}, p2 = {20, H - 15}, p3 = {0, H};
      s1 = {12, H - 15}, s2 = {25, H - 15}, s3 = {12, H};
      break;
    case hdUpLeft:
      p1 = {W - 26, H - 15}, p2 = {W - 16, H - 15}, p3 = {W - 6, H};
      s1 = {W - 33, H - 15}, s2 = {W - 11, H - 15}, s3 = {W - 6, H};
      break;
    case hdDownRight:
      p1 = {10, 15}, p2 = {20, 15}, p3 = {0, 0};
      break;
    case hdDownLeft:
      p1 = {W - 26, 15}, p2 = {W - 16, 15}, p3 = {W - 6, 0};
      break;
  }
  HDC dc = Canvas->Handle();
  const COLORREF shadow = ColorToRGB(Look.ShadowColor);
  const int r = Look.Radius;
  if (!down) {
    // The shadow's region reaches 6 pixels beyond the body at the right and bottom. For W 116 and
    // H 40 the body ends at (110, 26) and the region at (116, 32), so only a right and a bottom
    // strip need dots.
    HRGN body = CreateRoundRectRgn(10, 8, W, H - 8, r - 1, r - 1);
    Dots(dc, body, shadow, W - 14, W, 8, H - 14);
    Dots(dc, body, shadow, 10, W, H - 14, H - 9);
    DeleteObject(body);
    POINT tri[3] = {{s1.X, s1.Y}, {s2.X, s2.Y}, {s3.X, s3.Y}};
    HRGN pointer = CreatePolygonRgn(tri, 3, WINDING);
    Dots(dc, pointer, shadow, s1.X, s2.X, s1.Y, s3.Y);
    DeleteObject(pointer);
  } else {
    HRGN body = CreateRoundRectRgn(10, 23, W, H - 2, r - 1, r - 1);
    Dots(dc, body, shadow, W - 14, W, 23, H - 8);
    Dots(dc, body, shadow, 10, W, H - 8, H - 2);
    DeleteObject(body);
  }

  Canvas->Pen()->SetColor(clBlack);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(Look.Color);
  if (down)
    Canvas->RoundRect(0, 15, W - 6, H - 8, r, r);
  else
    Canvas->RoundRect(0, 0, W - 6, H - 14, r, r);
  // The pointer opens the body's outline where it joins.
  Canvas->Pen()->SetColor(Look.Color);
  // Drawn in the body's colour to erase the black outline between p1 and p2. The fill that follows
  // has no pen, and the black lines then trace just the two free sides.
  Canvas->MoveTo(p1.X, p1.Y);
  Canvas->LineTo(p2.X, p2.Y);
  Canvas->Pen()->SetStyle(psClear);
  Canvas->Polygon({p1, p2, p3});
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetColor(clBlack);
  Canvas->MoveTo(p2.X, p2.Y);
  Canvas->LineTo(p3.X, p3.Y);
  Canvas->LineTo(p1.X, p1.Y);

  Canvas->Brush()->SetStyle(bsClear);
  if (Font) Canvas->SetFont(Font);
  // Fetched again after the brush and font changes, because the text is drawn straight on the
  // device context. DT_NOPREFIX keeps an ampersand in the hint as a plain character.
  dc = Canvas->Handle();
  RECT box{textBox.Left, textBox.Top, textBox.Right, textBox.Bottom};
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &box, DT_WORDBREAK | DT_NOPREFIX);
}

// ---------------------------------------------------------------------------
// The hint window

TNewHint::TNewHint(TComponent* AOwner) : THintWindow(AOwner) {
  TControlStyle style = ControlStyle();
  // The balloon does not fill its rectangle, so the control must not claim to be opaque.
  style.Exclude(csOpaque);
  SetControlStyle(style);
  Canvas()->Brush()->SetStyle(bsClear);
  Canvas()->Brush()->SetColor(clBackground);
  // The application makes this window at the next hint, after the settings
  // handed out their font.
  if (BalloonHintActive())
    if (TBalloonHint* settings = FindBalloonHint()) Canvas()->SetFont(settings->HintFont());
}

TNewHint::~TNewHint() { ReleasePictures(); }

void TNewHint::ReleasePictures() {
  if (background_) background_->Free();
  // Cleared so that a repeated release does nothing and Paint can tell that there is no
  // background.
  background_ = nullptr;
}

void TNewHint::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Replaces the style the base class set, instead of adding to it. A disabled window takes no
  // mouse input.
  Params.Style = WS_POPUP | WS_DISABLED;
  Params.WindowClass.style |= CS_SAVEBITS;
}

void TNewHint::Dispatch(TMessage& Message) {
  inherited::Dispatch(Message);
  // The pictures live while the balloon shows.
  if (Message.Msg == WM_WINDOWPOSCHANGED) {
    // For this message LParam points to the WINDOWPOS. Hiding may be reported by either message or
    // both, which ReleasePictures tolerates.
    auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
    if (pos->flags & SWP_HIDEWINDOW) ReleasePictures();
  } else if (Message.Msg == WM_SHOWWINDOW && !Message.WParam) {
    ReleasePictures();
  }
}

void TNewHint::ActivateHint(TRect Rect, const AnsiString& AHint) {
  if (!BalloonHintActive()) return;
  const int wrap = std::min(BalloonHintWidth(), kMaxHintWidth);
  ReleasePictures();
  background_ = Create<TBitmap>();
  SetCaption(AHint);
  // One pixel is enough to have a canvas for measuring; the real size is known only after wrapping
  // and placement.
  background_->SetSize(1, 1);
  background_->Canvas()->SetFont(Canvas()->Font());
  const AnsiString caption = WrapBalloonText(background_->Canvas(), AHint, Rect, wrap);
  if (caption != AHint) SetCaption(caption);

  TBalloonHint* settings = FindBalloonHint();
  POINT cursor{};
  GetCursorPos(&cursor);
  const TPoint p(cursor.x, cursor.y);
  THintDirection preferred = hdUpRight;
  // The handler is given the control under the cursor, so it can choose a side per control.
  if (settings) preferred = settings->SelectHintDirection(FindDragTarget(p, true));
  const TPoint at =
      PlaceBalloon(p, TPoint(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)), Rect,
                   preferred, direction_);

  const bool down = direction_ == hdDownRight || direction_ == hdDownLeft;
  // Uses the side actually chosen, not the preferred one, as a balloon below the cursor is 9
  // pixels higher. Paint reads the same direction_.
  const int w = Rect.Width() + 16, h = Rect.Height() + (down ? 29 : 20);
  SetBounds(at.X, at.Y, w, h);

  background_->SetSize(w, h);
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  // Copied before the window is shown below, so the picture holds what lies behind the balloon.
  BitBlt(background_->Canvas()->Handle(), 0, 0, w, h, screen, at.X, at.Y, SRCCOPY);
  DeleteDC(screen);

  // The zero sizes are ignored because of SWP_NOSIZE, and SWP_NOACTIVATE leaves the focus where it
  // is.
  SetWindowPos(Handle(), HWND_TOPMOST, at.X, at.Y, 0, 0,
               SWP_NOACTIVATE | SWP_NOSIZE | SWP_SHOWWINDOW);
  HDC dc = GetDC(Handle());
  // Puts the background into the window at once, so the area around the balloon looks transparent
  // even before Paint runs.
  BitBlt(dc, 0, 0, w, h, background_->Canvas()->Handle(), 0, 0, SRCCOPY);
  ReleaseDC(Handle(), dc);
}

void TNewHint::Paint() {
  if (!background_) return;
  // Composed afresh from the kept background, so every repaint is the same.
  TBitmap* picture = Create<TBitmap>();
  try {
    // Drawing on a copy keeps background_ free of balloon pixels for the next repaint.
    picture->Assign(background_);
    TBalloonHint* settings = FindBalloonHint();
    TBalloonLook look;
    look.Direction = direction_;
    look.Radius = BalloonHintRadius();
    // Without a settings component the look keeps its default colours and the window's own font is
    // used.
    if (settings) {
      look.Color = settings->HintColor();
      look.ShadowColor = settings->HintShadowColor();
    }
    PaintBalloon(picture->Canvas(), Width(), Height(), look,
                 settings ? settings->HintFont() : Canvas()->Font(), Caption());
    Canvas()->SetCopyMode(cmSrcCopy);
    Canvas()->CopyRect(TRect(0, 0, Width(), Height()), picture->Canvas(),
                       TRect(0, 0, Width(), Height()));
  } catch (...) {
    // The picture is a plain pointer, so it has to be freed here as well as on the normal way out.
    picture->Free();
    throw;
  }
  picture->Free();
}

KL_CLASS_IMPL(TBalloonHint)
KL_CLASS_IMPL(TNewHint)
