/*
 * Keeps a paragraph's text, length, first line and attributes in a compact form and moves to a
 * heap extension once a value no longer fits. Setters call MakeExtra when they need the extension,
 * and GetLine0 picks the form by HasExtra. Text may be borrowed until OwnText copies it, and a
 * highlight start attribute may be shared through a use count in its Position. FreeContents
 * releases what is owned and returns to the short form.
 */
#include "ParagraphRec.h"

#include <cstdlib>
#include <cstring>

#include "SysUtils.h"

namespace {

constexpr AttrRec MakeDefaultAttr() {
  AttrRec a{};
  a.Foreground = -1;
  a.Background = -1;
  return a;
}

constexpr AttrRec kDefaultAttr = MakeDefaultAttr();

}  // namespace

const AttrRec* DefaultAttr() { return &kDefaultAttr; }

uint8_t FormatCodeBit(char C) {
  switch (static_cast<unsigned char>(C)) {
    case kCodeBold:
      return 0x01;
    case kCodeItalic:
      return 0x02;
    case kCodeUnderline:
      return 0x04;
    case kCodeHighlight:
      return 0x10;
    case kCodeAltFont:
      return 0x20;
    default:
      return 0;
  }
}

// Drops one use and frees the record with the last one; the default record is a constant without a
// count, so it is left before anything is written.
void ReleaseAttr(const AttrRec* Attr) {
  if (!Attr || Attr == DefaultAttr()) return;
  // Standalone copies are allocated by SetStartAttr and never const.
  AttrRec* a = const_cast<AttrRec*>(Attr);
  if (--a->Position <= 0) delete a;
}

// Length 65534 still fits the short form, 65535 goes to the extension. There Line0 is a separate
// record and keeps its old Stop when the length changes.
void ParagraphRec::SetLength(int N) {
  if (HasExtra()) {
    Extra->Length = N;
  } else if (N < 65535) {
    Short.Length = static_cast<uint16_t>(N);
  } else {
    MakeExtra();
    Extra->Length = N;
  }
}

void ParagraphRec::MakeExtra() {
  if (HasExtra()) return;
  ParExtraInfo* x = new ParExtraInfo;
  x->Length = Short.Length;
  // GetLine0 reads the short fields only while HasExtra is false, so this copy comes before Extra
  // and pfExtra are set.
  x->Line0 = GetLine0();
  x->StartAttr = DefaultAttr();
  Extra = x;
  Flags |= pfExtra;
}

void ParagraphRec::OwnText() {
  if (Flags & pfOwnText) return;
  if (Text) {
    size_t n = static_cast<size_t>(GetLength()) + 1;
    char* own = static_cast<char*>(std::malloc(n));
    if (!own) throw EOutOfMemory("Out of memory");
    // The byte after the text is copied too, so a borrowed Text must be readable for Length + 1
    // bytes; the old buffer is left to its owner.
    std::memcpy(own, Text, n);
    Text = own;
  }
  Flags |= pfOwnText;
}

void ParagraphRec::SetAttrCount(int N) {
  if (N < 0) N = 0;
  if (!HasExtra()) {
    if (N == 0) return;
    MakeExtra();
  }
  Extra->Attrs.resize(static_cast<size_t>(N), AttrRec{});
}

void ParagraphRec::SetStartAttr(const AttrRec* Attr, bool Copy) {
  // A record without asHighlight is not kept: the default takes its place, and a short paragraph
  // stays short.
  if (!Attr || !(Attr->Style & asHighlight)) {
    if (HasExtra()) {
      const AttrRec* old = Extra->StartAttr;
      Extra->StartAttr = DefaultAttr();
      ReleaseAttr(old);
    }
    return;
  }
  MakeExtra();
  // Take the new use before dropping the old one: the two may be the same
  // record, whose last use must not free it before it is copied or kept.
  const AttrRec* stored;
  if (Copy) {
    AttrRec* fresh = new AttrRec(*Attr);
    fresh->Position = 1;
    stored = fresh;
  } else {
    // Sharing writes to the caller's record, so it must be a standalone copy whose Position counts
    // uses.
    ++const_cast<AttrRec*>(Attr)->Position;
    stored = Attr;
  }
  const AttrRec* old = Extra->StartAttr;
  Extra->StartAttr = stored;
  ReleaseAttr(old);
}

void ParagraphRec::SetStartStyle(uint8_t S) {
  if (!HasExtra()) {
    if (S == 0) return;
    MakeExtra();
  }
  Extra->Line0.StartStyle = S;
}

LineRec ParagraphRec::GetLine0() const {
  if (HasExtra()) return Extra->Line0;
  LineRec l{};
  l.Start = 0;
  l.Stop = Short.Length;
  l.Width = Short.Width;
  l.FullWidth = Short.Width;
  l.JustifySpaces = 0;
  l.JustifyFrom = Short.Length;
  l.StartStyle = 0;
  l.StartAttrIndex = 0;
  return l;
}

void ParagraphRec::SetLine0(const LineRec& L) {
  if (!HasExtra()) {
    int len = Short.Length;
    // The short form can only report a line that its two fields describe; any
    // other record would come back changed, so it goes to the extension.
    if (L.Start == 0 && L.Stop == len && L.Width >= 0 && L.Width <= 65535 &&
        L.FullWidth == L.Width && L.JustifySpaces == 0 && L.JustifyFrom >= len &&
        L.StartStyle == 0 && L.StartAttrIndex == 0) {
      Short.Width = static_cast<uint16_t>(L.Width);
      return;
    }
    MakeExtra();
  }
  Extra->Line0 = L;
}

// Ends as an empty short paragraph with no flags set, so a second call frees nothing.
void ParagraphRec::FreeContents() {
  if ((Flags & pfOwnText) && Text) std::free(Text);
  if (HasExtra()) {
    ReleaseAttr(Extra->StartAttr);
    delete Extra;
  }
  Text = nullptr;
  Flags = 0;
  Short.Length = 0;
  Short.Width = 0;
}
