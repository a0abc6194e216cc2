#include "HTMLRender.h"

#include <algorithm>
#include <utility>

#include "Forms.h"
#include "KlStrUtils.h"
#include "KlVCLUtils.h"

namespace kl {

namespace htmlrender {

AnsiString Narrow(const WideString& S) {
  AnsiString R;
  R.reserve(S.size());
  for (wchar_t c : S) R += c < 128 ? static_cast<char>(c) : '?';
  return R;
}

WideString Widen(const AnsiString& S) {
  WideString R;
  for (unsigned char c : S) R += static_cast<wchar_t>(c);
  return R;
}

WideString LowerAscii(WideString S) {
  for (wchar_t& c : S)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return S;
}

struct Attribute {
  WideString Name;
  WideString Value;
};

// The value of the first attribute called Name, its enclosing quotes removed.
WideString AttributeValue(const std::vector<Attribute>& Attrs, const wchar_t* Name) {
  for (const Attribute& A : Attrs) {
    if (A.Name != Name) continue;
    WideString V = A.Value;
    if (!V.empty() && (V[0] == L'"' || V[0] == L'\'')) {
      wchar_t q = V[0];
      V.erase(0, 1);
      if (!V.empty() && V.back() == q) V.pop_back();
    }
    return V;
  }
  return WideString();
}

int DecimalDef(const WideString& S, int Default) { return StrToIntDef(Narrow(S), Default); }

// Measures come from the markup, which anybody can write: each is bounded by
// what a screen can show, so that a caption can never ask for a font or a
// picture whose drawing costs seconds and gigabytes. The font bound is a
// character height of 1,000 pixels at the screen's resolution.
constexpr int kMaxFontPixels = 1000;
constexpr int kMaxPictureExtent = 4096;

int BoundedFontSize(int Size) {
  const int ppi = ScreenPixelsPerInch();
  const int most = ppi > 0 ? kMaxFontPixels * 72 / ppi : kMaxFontPixels;
  return std::clamp(Size, -most, most);
}

int BoundedExtent(int Value) { return std::clamp(Value, 0, kMaxPictureExtent); }

// "#RRGGBB" with red in the low byte, else a colour name with or without "cl".
TColor ReadColor(const WideString& Value, TColor Current, TColor Default) {
  if (Value[0] == L'#') {
    // A sentinel outside 24 bits tells a bad number from a good one.
    int32_t v = HexToIntDef(Narrow(Value.substr(1)), -1);
    if (v < 0) return Default;
    return static_cast<TColor>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
  }
  AnsiString Name = Narrow(Value);
  if (!ContainsAt(Name, 1, "cl")) Name = "cl" + Name;
  TColor C;
  return IdentToColor(Name, C) ? C : Current;
}

struct EntityName {
  const wchar_t* Name;
  wchar_t Char;
};

constexpr EntityName kEntities[] = {
    {L"nbsp", L' '},   {L"amp", L'&'},    {L"quot", L'"'},    {L"gt", L'>'},
    {L"lt", L'<'},     {L"euro", 0x20AC}, {L"sect", 0x00A7},  {L"reg", 0x00AE},
    {L"copy", 0x00A9}, {L"para", 0x00B6}, {L"trade", 0x2122},
};

}  // namespace htmlrender

using namespace htmlrender;

// ---------------------------------------------------------------- measuring

void TKlHTMLCanvasMeasurer::SelectFont(const AnsiString& Name, int Size, TFontStyles Style,
                                       uint8_t Charset) {
  TFont* F = canvas_->Font();
  F->SetName(Name);
  F->SetSize(Size);
  F->SetStyle(Style);
  F->SetCharset(Charset);
}

void TKlHTMLCanvasMeasurer::FontMetrics(int& Height, int& Descent, int& MaxCharWidth,
                                        int& AveCharWidth) {
  TEXTMETRICA tm{};
  GetTextMetricsA(canvas_->Handle(), &tm);
  Height = std::abs(static_cast<int>(tm.tmHeight));
  Descent = tm.tmDescent;
  MaxCharWidth = tm.tmMaxCharWidth;
  AveCharWidth = tm.tmAveCharWidth;
}

int TKlHTMLCanvasMeasurer::TextWidth(const WideString& Text) {
  TRect R{0, 0, 0, 0};
  DrawTextWide(canvas_->Handle(), Text.c_str(), static_cast<int>(Text.size()), R,
               DT_BOTTOM | DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  return R.Right - R.Left;
}

TKlHTMLMeasurer& TKlHTMLItem::SelectFont(int Reduce) {
  TKlHTMLMeasurer& M = Data->Render->Measurer();
  M.SelectFont(Narrow(FontName), FontSize - Reduce, IsLink() ? Data->LinkStyle : FontStyle,
               Data->Charset);
  return M;
}

int TKlHTMLItem::GetWidth() {
  int h, d, mx, av;
  switch (ItemType) {
    case hiText:
      return SelectFont((IsSub() || IsSup()) ? 2 : 0).TextWidth(Text) + 1;
    case hiListIndent:
      SelectFont(0).FontMetrics(h, d, mx, av);
      return mx;
    default:
      return Width;
  }
}

int TKlHTMLItem::GetHeight(int& Descent) {
  Descent = 0;
  switch (ItemType) {
    case hiText: {
      int h, mx, av;
      SelectFont((IsSub() || IsSup()) ? 2 : 0).FontMetrics(h, Descent, mx, av);
      return h;
    }
    case hiImage:
      return Height;
    default:
      return 0;
  }
}

namespace htmlrender {

int DefaultFontHeight(TKlHTMLData* D) {
  TKlHTMLMeasurer& M = D->Render->Measurer();
  M.SelectFont(D->DefaultFont, D->DefaultSize, TFontStyles(), D->Charset);
  int h, d, mx, av;
  M.FontMetrics(h, d, mx, av);
  return h;
}

}  // namespace htmlrender

int TKlHTMLBreakItem::GetWidth() {
  if (ItemType != hiListItem) return 0;
  int h, d, mx, av;
  SelectFont(0).FontMetrics(h, d, mx, av);
  return av;
}

int TKlHTMLBreakItem::GetHeight(int& Descent) {
  Descent = 0;
  int h = DefaultFontHeight(Data);
  if (ItemType == hiParagraph && Data->Count() > 0 && Data->Item(0) != this) h = (h * 3 + 1) / 2;
  return h;
}

void TKlHTMLItem::AssignFormat(const TKlHTMLItem* Source) {
  FontStyle = Source->FontStyle;
  FontSize = Source->FontSize;
  FontBgColor = Source->FontBgColor;
  FontColor = Source->FontColor;
  LinkRef = Source->LinkRef;
  FontName = Source->FontName;
  Indent = Source->Indent;
  OwnColorCount = Source->OwnColorCount;
  Flags = Source->Flags;
}

// --------------------------------------------------------------------- data

TKlHTMLData::TKlHTMLData(TKlHTMLRender* ARender) : Render(ARender), Items(Create<TKlList>()) {
  Items->SetAutoClearObjects(true);
}

TKlHTMLData::~TKlHTMLData() { Items->Free(); }

void TKlHTMLData::Clear() { Items->Clear(); }

// ----------------------------------------------------------------- renderer

TKlHTMLRender::TKlHTMLRender() {
  defaultData_ = Create<TKlHTMLData>(this);
  data_ = defaultData_;
  bitmap_ = Create<TBitmap>();
  HWND Wnd = Application ? Application->Handle() : nullptr;
  HDC ScreenDC = GetDC(Wnd);
  memDC_ = CreateCompatibleDC(ScreenDC);
  ReleaseDC(Wnd, ScreenDC);
  canvas_ = Create<TCanvas>();
  canvas_->SetHandle(memDC_);
  canvasMeasurer_ = TKlHTMLCanvasMeasurer(canvas_);
  measurer_ = &canvasMeasurer_;
}

void TKlHTMLRender::BeforeDestruction() {
  canvas_->SetHandle(nullptr);
  canvas_->Free();
  canvas_ = nullptr;
  HDC dc = std::exchange(memDC_, nullptr);
  bitmap_->Free();
  defaultData_->Free();
  if (dc && !DeleteDC(dc)) RaiseLastOSError();
  TObject::BeforeDestruction();
}

TKlHTMLData* TKlHTMLRender::CreateData() { return Create<TKlHTMLData>(this); }

void TKlHTMLRender::DestroyData(TKlHTMLData* AData) {
  if (!AData || AData == defaultData_) return;
  // The renderer falls back on its own data rather than on none, so that the
  // next preparation or drawing has something to work on.
  if (AData == data_) data_ = defaultData_;
  AData->Free();
}

void TKlHTMLRender::SelectData(TKlHTMLData* AData) {
  data_ = AData ? AData : defaultData_;
  data_->Render = this;
}

void TKlHTMLRender::PrepareText(const WideString& Text, int MaxWidth, bool AutoWrap) {
  PrepareToData(Text, MaxWidth, AutoWrap, data_);
}

void TKlHTMLRender::DoImageNeeded(const WideString& Src, TBitmap*& Image) {
  Image = nullptr;
  if (OnImageNeeded) OnImageNeeded(this, Src, Image);
}

void TKlHTMLRender::PrepareToData(const WideString& Text, int MaxWidth, bool AutoWrap,
                                  TKlHTMLData* AData) {
  TKlHTMLData* Saved = data_;
  data_ = AData;
  AData->Render = this;
  try {
    AData->Clear();
    AData->HighlightItem = nullptr;
    AData->TextSize = TSize{0, 0};
    Parse(Text, MaxWidth, AutoWrap, AData);
    Measure(AData);
  } catch (...) {
    AData->Clear();
    AData->TextSize = TSize{0, 0};
    throw Exception(SKlHTMLEngineError);
  }
  data_ = Saved;
}

// ------------------------------------------------------------------ parsing

namespace htmlrender {

class Parser {
 public:
  Parser(TKlHTMLRender* R, TKlHTMLData* D, const WideString& Text, int MaxWidth, bool AutoWrap)
      : r_(R), d_(D), text_(Text), maxWidth_(MaxWidth), autoWrap_(AutoWrap) {}
  ~Parser() {
    if (cur_) cur_->Free();
  }

  void Run() {
    TKlHTMLItem& base = base_;
    base.FontStyle = d_->DefaultStyle;
    settings_ =
        TFontSettings{d_->DefaultFont, d_->DefaultSize, d_->DefaultColor, d_->DefaultBgColor};
    base.FontName = Widen(settings_.FontName);
    base.FontSize = settings_.Size;
    base.FontColor = settings_.Color;
    base.FontBgColor = settings_.BgColor;
    cur_ = Create<TKlHTMLItem>(d_);
    cur_->AssignFormat(&base);
    const int n = static_cast<int>(text_.size());
    bool stop = false;
    for (int i = 0; i < n && !stop; ++i) {
      wchar_t c = text_[i];
      bool added = false;
      if (c == L'<') {
        stop = !ReadTag(i);
      } else if (c == 13) {
        if (i + 1 < n && text_[i + 1] == 10) ++i;
      } else if (c == L'&') {
        added = ReadEntity(i, stop);
      } else if (c == L' ') {
        added = AddSpace();
      } else {
        cur_->Text += c;
        added = true;
      }
      if (added && autoWrap_) Wrap();
    }
    if (!Empty(cur_)) Add(std::exchange(cur_, nullptr));
    if (d_->Count() > 0 && d_->Item(0)->ItemType != hiParagraph) {
      TKlHTMLBreakItem* p = Create<TKlHTMLBreakItem>(d_);
      p->ItemType = hiParagraph;
      p->AssignFormat(&base_);
      d_->Items->Insert(0, p);
    }
  }

 private:
  static bool Empty(const TKlHTMLItem* It) { return It->ItemType == hiText && It->Text.empty(); }
  void Add(TKlHTMLItem* It) { d_->Items->Add(It); }
  TKlHTMLItem* Last() const { return d_->Count() ? d_->Item(d_->Count() - 1) : nullptr; }

  bool AddSpace() {
    if (!cur_->Text.empty() && cur_->Text.back() == L' ') return false;
    cur_->Text += L' ';
    return true;
  }

  TKlHTMLItem* NewText(const TKlHTMLItem* Format) {
    TKlHTMLItem* It = Create<TKlHTMLItem>(d_);
    It->AssignFormat(Format);
    return It;
  }

  TKlHTMLBreakItem* NewBreak(uint8_t Type, const TKlHTMLItem* Format) {
    TKlHTMLBreakItem* It = Create<TKlHTMLBreakItem>(d_);
    It->AssignFormat(Format);
    It->ItemType = Type;
    return It;
  }

  // The current item goes to the list unless empty; a new one with its format
  // becomes current.
  void Split() {
    TKlHTMLItem* n = NewText(cur_);
    TKlHTMLItem* old = std::exchange(cur_, n);
    if (Empty(old))
      old->Free();
    else
      Add(old);
  }

  void DropTrailingBreak() {
    TKlHTMLItem* L = Last();
    if (L && L->ItemType == hiBreak) d_->Items->Delete(d_->Count() - 1);
  }

  void CopySettings() {
    cur_->FontName = Widen(settings_.FontName);
    cur_->FontSize = settings_.Size;
    cur_->FontColor = settings_.Color;
    cur_->FontBgColor = settings_.BgColor;
  }

  bool ReadEntity(int& i, bool& stop) {
    const int n = static_cast<int>(text_.size());
    int k = i + 1;
    while (k < n && text_[k] != L';') ++k;
    WideString name = text_.substr(i + 1, k - i - 1);
    i = k;
    if (k >= n) stop = true;
    if (!name.empty() && name[0] == L'#') {
      int code = StrToIntDef(Narrow(name.substr(1)), 32) & 0xFFFF;
      if (code == 32) return AddSpace();
      if (code == 0) return false;
      cur_->Text += static_cast<wchar_t>(code);
      return true;
    }
    WideString lower = LowerAscii(name);
    for (const EntityName& e : kEntities)
      if (lower == e.Name) {
        cur_->Text += e.Char;
        return true;
      }
    return false;
  }

  // Answers false when the text ended inside the tag, which ends parsing.
  bool ReadTag(int& i) {
    const int n = static_cast<int>(text_.size());
    int j = i + 1;
    WideString name;
    while (j < n && text_[j] != L' ' && text_[j] != L'>') {
      name += text_[j++];
      if (name == L"!--") {
        size_t close = text_.find(L"-->", j);
        if (close == WideString::npos) {
          i = n;
          return false;
        }
        i = static_cast<int>(close) + 2;
        return true;
      }
    }
    if (j >= n) {
      i = n;
      return false;
    }
    std::vector<Attribute> attrs;
    bool complete = true;
    if (text_[j] == L' ') {
      WideString token;
      wchar_t quote = 0;
      auto flush = [&] {
        size_t eq = token.find(L'=');
        if (eq != WideString::npos)
          attrs.push_back({LowerAscii(token.substr(0, eq)), token.substr(eq + 1)});
        token.clear();
      };
      ++j;
      for (; j < n; ++j) {
        wchar_t ch = text_[j];
        if (!quote) {
          if (ch == L'>') break;
          if (ch == L' ') {
            flush();
            continue;
          }
          if (ch == L'"' || ch == L'\'') quote = ch;
          token += ch;
        } else {
          if (ch == quote) quote = 0;
          if (ch == L' ' && !token.empty() && token.back() == L' ') continue;
          token += ch;
        }
      }
      if (j >= n)
        complete = false;  // the attribute the end cuts off is dropped
      else
        flush();
    }
    i = complete ? j : n;
    ApplyTag(LowerAscii(name), attrs);
    return complete;
  }

  void SetStyle(TFontStyle S, bool On) {
    Split();
    if (On)
      cur_->FontStyle.Include(S);
    else
      cur_->FontStyle.Exclude(S);
  }

  void ApplyTag(const WideString& tag, const std::vector<Attribute>& attrs) {
    if (tag == L"b" || tag == L"/b") {
      SetStyle(fsBold, tag[0] != L'/');
    } else if (tag == L"i" || tag == L"/i") {
      SetStyle(fsItalic, tag[0] != L'/');
    } else if (tag == L"u" || tag == L"/u") {
      SetStyle(fsUnderline, tag[0] != L'/');
    } else if (tag == L"strikeout" || tag == L"/strikeout") {
      SetStyle(fsStrikeOut, tag[0] != L'/');
    } else if (tag == L"sub" || tag == L"/sub") {
      Split();
      cur_->SetIsSub(tag[0] != L'/');
    } else if (tag == L"sup" || tag == L"/sup") {
      Split();
      cur_->SetIsSup(tag[0] != L'/');
    } else if (tag == L"font") {
      Font(attrs);
    } else if (tag == L"/font") {
      Split();
      if (!stack_.empty()) {
        const TFontSettings& top = stack_.back();
        if (top.Color != settings_.Color || top.BgColor != settings_.BgColor)
          cur_->OwnColorCount -= 1;
        settings_ = top;
        stack_.pop_back();
      }
      CopySettings();
    } else if (tag == L"a") {
      if (attrs.empty()) return;
      Split();
      cur_->SetIsLink(true);
      cur_->LinkRef = AttributeValue(attrs, L"href");
    } else if (tag == L"/a") {
      Split();
      cur_->SetIsLink(false);
      cur_->LinkRef.clear();
    } else if (tag == L"img") {
      Image(attrs);
    } else if (tag == L"br") {
      Split();
      TKlHTMLBreakItem* b = NewBreak(hiBreak, cur_);
      Add(b);
    } else if (tag == L"p") {
      Split();
      TKlHTMLBreakItem* p = NewBreak(hiParagraph, cur_);
      WideString align = LowerAscii(AttributeValue(attrs, L"align"));
      if (align == L"center")
        p->Alignment = 1;
      else if (align == L"right")
        p->Alignment = 2;
      WideString indent = AttributeValue(attrs, L"indent");
      if (!indent.empty()) p->Indent = BoundedExtent(DecimalDef(indent, 0));
      cur_->AssignFormat(p);
      Add(p);
    } else if (tag == L"ul") {
      Split();
      cur_->Indent += ListIndent(cur_);
    } else if (tag == L"/ul" || tag == L"li") {
      TKlHTMLItem* n = NewText(cur_);
      TKlHTMLItem* old = std::exchange(cur_, n);
      if (Empty(old) || old->ItemType == hiBreak)
        old->Free();
      else
        Add(old);
      if (tag == L"/ul") cur_->Indent -= ListIndent(cur_);
      DropTrailingBreak();
      Add(NewBreak(tag == L"li" ? hiListItem : hiBreak, cur_));
    } else if (tag == L"hr") {
      Rule(attrs);
    }
  }

  int ListIndent(const TKlHTMLItem* Format) {
    TKlHTMLItem probe(d_);
    probe.AssignFormat(Format);
    probe.ItemType = hiListIndent;
    return probe.GetWidth();
  }

  void Font(const std::vector<Attribute>& attrs) {
    Split();
    stack_.push_back(settings_);
    TFontSettings s{Narrow(cur_->FontName), cur_->FontSize, cur_->FontColor, cur_->FontBgColor};
    WideString name = AttributeValue(attrs, L"name");
    if (!name.empty()) s.FontName = Narrow(name);
    WideString size = AttributeValue(attrs, L"size");
    if (!size.empty()) {
      if (size[0] == L'+' || size[0] == L'-') {
        int delta = DecimalDef(size.substr(1), 0);
        delta = std::clamp(delta, -1000000, 1000000);
        s.Size = BoundedFontSize(d_->DefaultSize + (size[0] == L'-' ? -delta : delta));
      } else {
        s.Size = BoundedFontSize(DecimalDef(size, d_->DefaultSize));
      }
    }
    WideString color = AttributeValue(attrs, L"color");
    if (!color.empty()) s.Color = ReadColor(color, s.Color, d_->DefaultColor);
    WideString bg = AttributeValue(attrs, L"bgcolor");
    if (!bg.empty()) s.BgColor = ReadColor(bg, s.BgColor, d_->DefaultBgColor);
    if (!color.empty() || !bg.empty()) cur_->OwnColorCount += 1;
    settings_ = s;
    CopySettings();
  }

  void Image(const std::vector<Attribute>& attrs) {
    WideString src = AttributeValue(attrs, L"src");
    if (src.empty()) return;
    if (!Empty(cur_)) {
      TKlHTMLItem* old = std::exchange(cur_, NewText(cur_));
      Add(old);
    }
    TKlHTMLItem* img = NewText(cur_);
    img->ItemType = hiImage;
    img->Text = src;
    TBitmap* pic = nullptr;
    try {
      r_->DoImageNeeded(src, pic);
      WideString w = AttributeValue(attrs, L"width"), h = AttributeValue(attrs, L"height");
      img->Width = static_cast<uint16_t>(BoundedExtent(DecimalDef(w, pic ? pic->Width() : 0)));
      img->Height = static_cast<uint16_t>(BoundedExtent(DecimalDef(h, pic ? pic->Height() : 0)));
    } catch (...) {
      img->Free();
      throw;
    }
    Add(img);
  }

  void Rule(const std::vector<Attribute>& attrs) {
    if (!Empty(cur_)) {
      TKlHTMLItem* old = std::exchange(cur_, NewText(cur_));
      Add(old);
    }
    Add(NewBreak(hiBreak, cur_));
    TKlHTMLItem* rule = NewText(cur_);
    rule->ItemType = hiRule;
    rule->Width =
        static_cast<uint16_t>(BoundedExtent(DecimalDef(AttributeValue(attrs, L"width"), 0)));
    Add(rule);
    Add(NewBreak(hiBreak, cur_));
  }

  void Wrap() {
    int line = 0;
    for (int k = d_->Count() - 1; k >= 0; --k) {
      TKlHTMLItem* It = d_->Item(k);
      if (It->IsBreak()) {
        line += It->Indent;
        break;
      }
      line += It->GetWidth();
    }
    if (cur_->GetWidth() + line <= maxWidth_) return;
    WideString& t = cur_->Text;
    int sp = WideLastPos(L" ", t);  // 1-based, 0 when absent
    TKlHTMLItem* L = Last();
    WideString carry;
    // At the very start no line start exists yet: that too is a first item.
    if (sp == 0 && (!L || L->IsBreak())) {
      carry = t.substr(t.size() - 1);
      t.pop_back();
    } else {
      carry = t.substr(sp);
      t.erase(sp);
    }
    TKlHTMLItem* added = std::exchange(cur_, nullptr);
    Add(added);
    uint16_t align = 0;
    for (int k = d_->Count() - 1; k >= 0; --k)
      if (d_->Item(k)->IsBreak()) {
        align = static_cast<TKlHTMLBreakItem*>(d_->Item(k))->Alignment;
        break;
      }
    TKlHTMLBreakItem* soft = NewBreak(hiSoftBreak, added);
    soft->Alignment = align;
    Add(soft);
    cur_ = NewText(soft);
    cur_->Text = carry;
    if (added->Text.empty() && added->ItemType == hiText)
      d_->Items->Delete(d_->Items->IndexOf(added));
  }

  TKlHTMLRender* r_;
  TKlHTMLData* d_;
  const WideString& text_;
  int maxWidth_;
  bool autoWrap_;
  TKlHTMLItem* cur_ = nullptr;
  TKlHTMLItem base_{d_};
  TFontSettings settings_;
  std::vector<TFontSettings> stack_;
};

}  // namespace htmlrender

void TKlHTMLRender::Parse(const WideString& Text, int MaxWidth, bool AutoWrap, TKlHTMLData* D) {
  Parser P(this, D, Text, MaxWidth, AutoWrap);
  P.Run();
}

// ---------------------------------------------------------------- measuring

void TKlHTMLRender::Measure(TKlHTMLData* D) {
  int total = 0, widest = 0;
  const int n = D->Count();
  int k = 0;
  while (k < n) {
    TKlHTMLItem* start = D->Item(k);
    int lineH = 0, lineD = 0;
    uint16_t width = static_cast<uint16_t>(start->IsBreak() ? start->Indent : 0);
    int j = k;
    do {
      TKlHTMLItem* It = D->Item(j);
      It->Width = static_cast<uint16_t>(It->GetWidth());
      int desc = 0;
      int h = It->GetHeight(desc);
      if (It->ItemType == hiText && It->IsSub()) {
        desc += h / 4;
        h += h / 4;
      } else if (It->ItemType == hiText && It->IsSup()) {
        desc -= h / 2;
        h += (2 * h) / 3;
      }
      It->Height = static_cast<uint16_t>(h);
      lineH = std::max(lineH, h);
      lineD = std::max(lineD, desc);
      width = static_cast<uint16_t>(width + It->Width);
      ++j;
    } while (j < n && !D->Item(j)->IsBreak());
    if (start->IsBreak()) {
      auto* b = static_cast<TKlHTMLBreakItem*>(start);
      b->Width = width;
      b->Height = static_cast<uint16_t>(lineH);
      b->LineDescent = static_cast<uint16_t>(lineD);
    }
    widest = std::max(widest, static_cast<int>(width));
    total += lineH;
    k = j;
  }
  D->TextSize = TSize{widest, total};
}

// ------------------------------------------------------------------ drawing

namespace htmlrender {

int LineLeft(const TKlHTMLBreakItem* B, int AreaWidth) {
  int w = B->Width;
  switch (B->Alignment) {
    case 1:
      return (std::max(w, AreaWidth) - 1 - w) / 2;
    case 2:
      return std::max(w, AreaWidth) - w - 1;
    default:
      return B->Indent;
  }
}

}  // namespace htmlrender

void TKlHTMLRender::DrawText(TCanvas* ACanvas, const TPoint& Origin, const TRect& R) {
  DrawTextEx(ACanvas, Origin, R, false, clNone, clNone, clNone, clNone);
}

void TKlHTMLRender::DrawTextEx(TCanvas* ACanvas, const TPoint& Origin, const TRect& R,
                               bool UseOverColors, TColor OverColor, TColor OverBkColor,
                               TColor OverLinkColor, TColor OverLinkBkColor) {
  TKlHTMLData* D = data_;
  if (!D) return;
  const int bw = R.Right - R.Left + 1, bh = R.Bottom - R.Top + 1;
  if (bw <= 0 || bh <= 0) return;
  bitmap_->SetSize(bw, bh);
  TCanvas* BC = bitmap_->Canvas();
  HDC dc = BC->Handle();
  HDC target = ACanvas->Handle();
  BitBlt(dc, 0, 0, bw, bh, target, R.Left, R.Top, SRCCOPY);
  BC->Pen()->SetColor(clBlack);
  BC->Pen()->SetWidth(1);
  BC->Font()->SetCharset(D->Charset);
  int X = 0, Y = 0;
  TKlHTMLBreakItem* line = nullptr;
  const int n = D->Count();
  for (int k = 0; k < n; ++k) {
    TKlHTMLItem* It = D->Item(k);
    if (It->IsBreak()) {
      if (line) Y += line->Height;
      if (Y > bh + Origin.Y) break;
      line = static_cast<TKlHTMLBreakItem*>(It);
      X = LineLeft(line, bw);
      if (It->ItemType == hiListItem) {
        int d = It->GetWidth();
        TColor c = (UseOverColors && It->OwnColorCount == 0) ? OverColor : It->FontColor;
        BC->Brush()->SetColor(c);
        BC->Brush()->SetStyle(bsSolid);
        int x0 = X - Origin.X - d - 1;
        int y0 = (line->Height - line->LineDescent - d) / 2 + (Y - Origin.Y) + line->LineDescent;
        BC->Ellipse(x0, y0, x0 + d, y0 + d);
      }
      continue;
    }
    int lineH = line ? line->Height : 0, lineD = line ? line->LineDescent : 0;
    if (It->ItemType == hiText) {
      bool high = It == D->HighlightItem;
      TColor bg, fg;
      TFontStyles style;
      if (high) {
        bg = UseOverColors ? OverLinkBkColor : D->HighlightBgColor;
        fg = UseOverColors ? OverLinkColor : D->HighlightColor;
        style = It->IsLink() ? D->LinkStyle : It->FontStyle;
      } else {
        bg = (UseOverColors && It->OwnColorCount == 0) ? OverBkColor : It->FontBgColor;
        if (It->IsLink()) {
          fg = D->LinkColor;
          style = D->LinkStyle;
        } else {
          fg = (UseOverColors && It->OwnColorCount == 0) ? OverColor : It->FontColor;
          style = It->FontStyle;
        }
      }
      bool reduced = It->IsSub() || It->IsSup();
      TFont* F = BC->Font();
      F->SetName(Narrow(It->FontName));
      F->SetSize(It->FontSize - (reduced ? 2 : 0));
      F->SetStyle(style);
      F->SetCharset(D->Charset);
      F->SetColor(fg);
      dc = BC->Handle();
      int h = 0;
      if (reduced) {
        int desc;
        h = It->GetHeight(desc);
      }
      int baseline = Y - Origin.Y + lineH - lineD;
      if (It->IsSup()) baseline -= h / 2;
      if (It->IsSub()) baseline += h / 4;
      SetTextAlign(dc, TA_BASELINE | TA_LEFT);
      SetTextColor(dc, ColorToRGB(fg));
      if (bg == clNone) {
        SetBkMode(dc, TRANSPARENT);
      } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, ColorToRGB(bg));
      }
      ExtTextOutW(dc, X - Origin.X, baseline, 0, nullptr, It->Text.c_str(),
                  static_cast<UINT>(It->Text.size()), nullptr);
      X += It->Width;
    } else if (It->ItemType == hiImage) {
      TBitmap* pic = nullptr;
      DoImageNeeded(It->Text, pic);
      // The markup's measures are the room the picture takes, which anybody
      // can make huge: what is drawn is the part of the picture inside that
      // room that lands on the bitmap.
      int x = X - Origin.X, y = Y - Origin.Y;
      TRect source{0, 0, 0, 0};
      if (pic) {
        source = TRect{std::max(0, -x), std::max(0, -y), std::min<int>(It->Width, pic->Width()),
                       std::min<int>(It->Height, pic->Height())};
        source.Right = std::min(source.Right, source.Left + bw - std::max(x, 0));
        source.Bottom = std::min(source.Bottom, source.Top + bh - std::max(y, 0));
      }
      if (source.Right > source.Left && source.Bottom > source.Top) {
        TColor key = pic->Canvas()->Pixels(0, pic->Height() - 1);
        // Handle() takes the picture out of its own canvas's context first.
        DrawTransparentBitmapRect(dc, pic->Handle(), std::max(x, 0), std::max(y, 0), source, key);
      }
      X += It->Width;
    } else if (It->ItemType == hiRule) {
      int x0 = X - Origin.X;
      int x1 = It->Width ? x0 + It->Width : std::max<int>(line ? line->Width : 0, bw);
      int y0 = Y - Origin.Y + lineH / 2;
      TRect inner;
      DrawFrameLines(dc, TRect{x0, y0, x1, y0 + 2}, clBtnShadow, clBtnFace,
                     TKlBorderSides{ebsTop, ebsBottom}, inner);
    }
  }
  BitBlt(target, R.Left, R.Top, bw, bh, dc, 0, 0, SRCCOPY);
}

// -------------------------------------------------------------- hit testing

TKlHTMLItem* TKlHTMLRender::ItemAt(const TPoint& Point, const TPoint& Origin, const TRect& R) {
  TKlHTMLData* D = data_;
  if (!D) return nullptr;
  const TPoint P{Point.X + Origin.X, Point.Y + Origin.Y};
  const int n = D->Count();
  int Y = 0;
  int k = 0;
  while (k < n) {
    TKlHTMLItem* start = D->Item(k);
    int lineH = start->IsBreak() ? start->Height : 0;
    int j = k + 1;
    while (j < n && !D->Item(j)->IsBreak()) ++j;
    if (Y + lineH <= P.Y) {
      Y += lineH;
      k = j;
      continue;
    }
    int X =
        start->IsBreak() ? LineLeft(static_cast<TKlHTMLBreakItem*>(start), R.Right - R.Left) : 0;
    const int bottom = Y + lineH;
    for (int m = k + 1; m < j; ++m) {
      TKlHTMLItem* It = D->Item(m);
      int h = It->Height;
      if (It->ItemType == hiText && (It->IsSub() || It->IsSup())) {
        int desc;
        h = It->GetHeight(desc);
      }
      int o = It->IsSup() ? h / 2 : 0;
      if (X <= P.X && P.X <= X + It->Width && bottom - h - o <= P.Y && P.Y <= bottom - o) return It;
      X += It->Width;
    }
    return nullptr;
  }
  return nullptr;
}

bool TKlHTMLRender::IsCursorOverLink(const TPoint& Point, const TPoint& Origin, const TRect& R,
                                     WideString& HRef) {
  HRef.clear();
  TKlHTMLItem* It = ItemAt(Point, Origin, R);
  if (!It || !It->IsLink()) return false;
  HRef = It->LinkRef;
  return true;
}

}  // namespace kl

KL_CLASS_IMPL(kl::TKlHTMLItem)
KL_CLASS_IMPL(kl::TKlHTMLBreakItem)
KL_CLASS_IMPL(kl::TKlHTMLData)
KL_CLASS_IMPL(kl::TKlHTMLRender)
