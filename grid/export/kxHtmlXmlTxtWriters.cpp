// The three writers of the cell cache: the HTML page, the XML document with
// its style sheet, and the text file.
#include <algorithm>
#include <cstring>

#include "FileUtils.h"
#include "kxExportStrs.h"
#include "kxHtmlXmlTxtExport.h"

// The unit's helpers, in a namespace of their own: the build joins sources.
namespace kxcw {

// An empty text is skipped before data() and the length reach the stream; the HTML writer passes
// one when the style manager holds no styles.
void PutText(TStream* AStream, const AnsiString& AText) {
  if (!AText.empty()) AStream->WriteBuffer(AText.data(), static_cast<int>(AText.size()));
}

// "rgb(R,G,B)" in decimal, R being the low byte.
AnsiString RgbText(int32_t AColor) {
  // The conversion to unsigned makes the shifts plain bit moves even for a negative colour. The
  // top byte is dropped: 0x00FF8000 gives R 0x00, G 0x80 and B 0xFF, so "rgb(0,128,255)".
  const auto c = static_cast<uint32_t>(AColor);
  return "rgb(" + IntToStr(c & 0xFF) + "," + IntToStr((c >> 8) & 0xFF) + "," +
         IntToStr((c >> 16) & 0xFF) + ")";
}

// strnlen stops at the size of the array, so a name that fills FontName without a terminating zero
// is still read only up to its end.
AnsiString FontNameOf(const TkxExportCellStyle& AStyle) {
  return AnsiString(AStyle.FontName, strnlen(AStyle.FontName, sizeof(AStyle.FontName)));
}

// ABit is a bit number, not a mask. The writers below use 0 for bold, 1 for italic, 2 for
// underline and 3 for strike-out.
bool HasFontStyle(const TkxExportCellStyle& AStyle, int ABit) {
  return (AStyle.FontStyle & (1u << ABit)) != 0;
}

// The entity of a markup character, nil for any other character.
const char* MarkupEntity(unsigned Code) {
  // Takes a code rather than a char so that both the byte loop of HtmlText and the code point loop
  // of XmlAttributeText can use it. The apostrophe has no entity here, so attribute values built
  // from the result have to stand between double quotes, as WriteStyles does.
  switch (Code) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case '"':
      return "&quot;";
    default:
      return nullptr;
  }
}

// Markup characters as entities; with ABreaks a CR directly followed by LF
// becomes "<BR>" (a lone CR or LF stays).
AnsiString HtmlText(const AnsiString& AText, bool ABreaks) {
  AnsiString out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    const char ch = AText[i];
    // The cast keeps bytes from 0x80 up in the range 128 to 255 instead of letting a signed char
    // turn into a huge code.
    if (const char* entity = MarkupEntity(static_cast<unsigned char>(ch))) {
      out += entity;
      continue;
    }
    switch (ch) {
      case '\r':
        // The length test comes first so that a CR at the very end of the text does not look past
        // it. The extra step over the LF keeps it out of the output: "a", CR, LF, "b" becomes
        // "a<BR>b".
        if (ABreaks && i + 1 < AText.size() && AText[i + 1] == '\n') {
          out += "<BR>";
          ++i;
        } else {
          out += ch;
        }
        break;
      default:
        out += ch;
    }
  }
  return out;
}

// XML 1.0 refuses references to the control characters other than TAB, LF
// and CR, to surrogates standing alone and to U+FFFE and U+FFFF: those are
// written as the replacement character.
constexpr unsigned kReplacementChar = 0xFFFD;

// Surrogates pass this test, so a caller must have dealt with them before, as NextCodePoint does.
// Codes from 0x10000 up are valid as well.
bool IsXmlChar(unsigned ACode) {
  if (ACode < 0x20) return ACode == 0x09 || ACode == 0x0A || ACode == 0x0D;
  return ACode != 0xFFFE && ACode != 0xFFFF;
}

// The code point starting at AText[i] (a surrogate pair taken together);
// advances i past it. A lone surrogate gives the replacement character.
unsigned NextCodePoint(const WideString& AText, size_t& i) {
  // The index moves on before anything is decided, so the loops of the callers come to an end
  // whatever the unit is. The 16-bit cast keeps the unit within 0 to 0xFFFF for the range tests.
  const unsigned unit = static_cast<uint16_t>(AText[i++]);
  if (unit >= 0xD800 && unit <= 0xDBFF && i < AText.size()) {
    const unsigned low = static_cast<uint16_t>(AText[i]);
    // The second unit is consumed only if it really is a low surrogate; otherwise it stays for the
    // next call, so a lone 0xD83D before "A" gives the replacement character and then "A".
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++i;
      // Each half carries ten bits. For 0xD83D 0xDE00 this is 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The result needs no IsXmlChar test, since XML 1.0 allows the whole range a pair
      // can reach.
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return kReplacementChar;
  return IsXmlChar(unit) ? unit : kReplacementChar;
}

AnsiString CharReference(unsigned ACode) { return "&#" + IntToStr(ACode) + ";"; }

// Every character as a numeric character reference.
AnsiString XmlReferences(const AnsiString& AText, int ACharset) {
  // The character set decides which characters the bytes stand for, so it has to be that of the
  // cell's font. The result is pure ASCII and reads the same in any ASCII-based encoding: "A<"
  // becomes "&#65;&#60;". NextCodePoint advances the loop index.
  const WideString wide = AnsiToWideByCharset(AText, ACharset);
  AnsiString out;
  for (size_t i = 0; i < wide.size();) out += CharReference(NextCodePoint(wide, i));
  return out;
}

// An attribute value: markup characters as entities, characters outside
// ASCII and control characters as references.
AnsiString XmlAttributeText(const AnsiString& AText, int ACharset) {
  const WideString wide = AnsiToWideByCharset(AText, ACharset);
  AnsiString out;
  for (size_t i = 0; i < wide.size();) {
    const unsigned code = NextCodePoint(wide, i);
    if (const char* entity = MarkupEntity(code)) {
      out += entity;
      continue;
    }
    switch (code) {
      default:
        // TAB, LF and CR go out as references too, because an XML parser turns them into spaces
        // when they stand literally in an attribute value. A character such as U+00E9 is written
        // as "&#233;".
        if (code >= 0x20 && code < 0x80)
          out += static_cast<char>(code);
        else
          out += CharReference(code);
    }
  }
  return out;
}

// The three tables run parallel and are indexed by AlignIndex: 0 left, 1 centre, 2 right. They
// differ only in letter case, one spelling for each place of use; a new alignment needs an entry
// in all of them and a higher limit in AlignIndex.
const char* const kHtmlAlign[] = {"LEFT", "CENTER", "RIGHT"};
const char* const kXmlStyleAlign[] = {"Left", "Center", "Right"};
const char* const kXmlCellAlign[] = {"left", "center", "right"};

// Alignments other than the three known ones are written as left.
int AlignIndex(const TkxExportCellStyle& AStyle) {
  return AStyle.AlignText <= 2 ? AStyle.AlignText : 0;
}

}  // namespace kxcw

// --- the HTML page -------------------------------------------------------------------

AnsiString TkxHTMLExportProviderMeta::ExportName() const {
  return kxExportResString(&SkxHtmlExportName);
}

void TkxHTMLExportProvider::Commit() {
  TkxExportOutputFile file(FileName());
  WriteDocument(file.Stream());
  // Reached only once the whole page has been written; an exception from WriteDocument leaves the
  // function before the file is finished.
  file.Finish();
}

void TkxHTMLExportProvider::WriteDocument(TStream* AStream) {
  // The title is the file name as passed, which may hold markup characters.
  kxcw::PutText(AStream, "<HTML>\r\n<HEAD>\r\n<TITLE>" + kxcw::HtmlText(FileName(), false) +
                             "</TITLE>\r\n<STYLE TYPE=\"text/css\"><!--\r\n");
  // Only the outermost provider writes styles. A nested cache is asked for WriteCache alone, so
  // the rules written here have to cover the cells of nested tables as well.
  WriteStyles(AStream);
  kxcw::PutText(AStream, "--></STYLE>\r\n</HEAD>\r\n<BODY>\r\n");
  WriteCache(AStream);
  kxcw::PutText(AStream, "</BODY>\r\n</HTML>");
}

void TkxHTMLExportProvider::WriteStyles(TStream* AStream) {
  // The order is that of the Borders array: 0 left, 1 top, 2 right, 3 bottom. The XML writer
  // relies on the same order with its own element names.
  static const char* const sides[] = {"left", "top", "right", "bottom"};
  TkxExportStyleManager* manager = StyleManager();
  AnsiString out;
  // The position n in the manager becomes the rule's name, and WriteCache refers to it through the
  // cell's CellStyleIndex, so a cell with index 4 is drawn by ".Style4". Skipping or reordering
  // styles here would break that link.
  for (int n = 0; n < manager->Count(); ++n) {
    const TkxExportCellStyle& s = *manager->GetStyle(n);
    AnsiString rule = " border-style: solid; padding: 3;";
    // A border the cell does not have of its own is written as absent.
    for (int side = 0; side < 4; ++side) {
      const TkxExportCellBorder& b = s.Borders[side];
      rule += AnsiString(" border-") + sides[side] +
              "-width: " + IntToStr(b.IsDefault ? 0 : b.Width) + ";";
    }
    for (int side = 0; side < 4; ++side) {
      const TkxExportCellBorder& b = s.Borders[side];
      rule += AnsiString(" border-") + sides[side] +
              "-color: " + kxcw::RgbText(b.IsDefault ? 0 : b.Color) + ";";
    }
    rule += " font-family: '" + kxcw::FontNameOf(s) +
            "'; mso-font-charset: " + IntToStr(s.FontCharset) + ";";
    if (kxcw::HasFontStyle(s, 0)) rule += " font-weight: bold;";
    if (kxcw::HasFontStyle(s, 1)) rule += " font-style: italic;";
    if (kxcw::HasFontStyle(s, 2))
      rule += " text-decoration: underline;";
    else if (kxcw::HasFontStyle(s, 3))
      rule += " text-decoration: line-through;";
    rule += " font-size: " + IntToStr(s.FontSize) + "pt; color: " + kxcw::RgbText(s.FontColor) +
            "; background-color: " + kxcw::RgbText(s.BrushBkColor);
    out += ".Style" + IntToStr(n) + " {" + rule + "}\r\n\r\n";
  }
  kxcw::PutText(AStream, out);
}

// Runs for the page's own table and again, through the interface, for each cache held in a cell,
// which puts the inner table between the TD tags of the outer one. It writes no head and no styles
// and can therefore be nested to any depth.
void TkxHTMLExportProvider::WriteCache(TStream* AStream) {
  kxcw::PutText(AStream, "<TABLE BORDER CELLSPACING=0>\r\n");
  for (int r = 0; r < RowCount(); ++r) {
    kxcw::PutText(AStream, "<TR>\r\n");
    for (int c = 0; c < ColCount(); ++c) {
      const TkxCacheItem& item = Cell(c, r);
      // The COLSPAN and ROWSPAN of the block's first cell already take up these places; another TD
      // would push the rest of the row to the right. A block of 2 by 2 gives one TD with both
      // attributes set to 2 and nothing for its other three cells. A row with nothing but covered
      // cells still gets its TR, which ROWSPAN counts on.
      if (item.CoveredByUnion) continue;
      AnsiString td = "<TD";
      if (item.UnionStart) {
        if (item.UnionColSpan > 1) td += " COLSPAN=" + IntToStr(item.UnionColSpan);
        if (item.UnionRowSpan > 1) td += " ROWSPAN=" + IntToStr(item.UnionRowSpan);
      }
      td += " NOWRAP";
      const int width = CellWidth(c, r);
      if (width > 0) td += " WIDTH=" + IntToStr(width);
      td += AnsiString(" ALIGN=") + kxcw::kHtmlAlign[kxcw::AlignIndex(*GetCellStyle(c, r))];
      td += " CLASS=Style" + IntToStr(item.CellStyleIndex) + ">";
      if (item.Cache.Cache) {
        // The nested table goes straight to the stream, so the opening tag collected so far must
        // be written first. Clearing the text keeps the tag from being written a second time with
        // the closing one.
        kxcw::PutText(AStream, td);
        td.clear();
        item.Cache.Cache->WriteCache(AStream);
      } else {
        const AnsiString text = ValueText(item);
        // Browsers may leave out the borders of a cell with no content, hence the non-breaking
        // space. It must not pass through HtmlText, which would turn its "&" into "&amp;" and show
        // the entity as text.
        td += text.empty() ? AnsiString("&nbsp;") : kxcw::HtmlText(text, true);
      }
      kxcw::PutText(AStream, td + "</TD>\r\n");
    }
    kxcw::PutText(AStream, "</TR>\r\n");
  }
  kxcw::PutText(AStream, "</TABLE>\r\n");
}

// --- the XML document ---------------------------------------------------------------

AnsiString TkxXMLExportProviderMeta::ExportName() const {
  return kxExportResString(&SkxXmlExportName);
}

// The dot before the extension is replaced too, so "C:\Out\Sales.May.xml" gives
// "C:\Out\Sales_May_xml" and a sheet named "Sales_May_xml.xsl". Names that differ only in replaced
// characters end up with the same sheet. The name part holds no markup characters, which is why
// WriteDocument can put it into the document without entities.
AnsiString TkxXMLExportProvider::MakeBaseName(const AnsiString& FileName) {
  // The folder part keeps its own delimiter; a bare name stays in the current
  // folder rather than moving to the root.
  AnsiString name = ExtractFileName(FileName);
  for (char& ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    const bool kept = c == ' ' || c == '-' || c == '_' || (c >= '0' && c <= '9') ||
                      (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!kept) ch = '_';
  }
  return ExtractFilePath(FileName) + name;
}

void TkxXMLExportProvider::Commit() {
  TkxExportOutputFile file(FileName());
  WriteDocument(file.Stream());
  // Must come after WriteDocument, which sets baseName_ from the file name. On a first commit it
  // would otherwise still hold its initial "_", and the sheet would not have the name that the
  // document refers to.
  TkxExportOutputFile sheet(baseName_ + ".xsl");
  kxcw::PutText(sheet.Stream(), StyleSheetText());
  // The document and its sheet are one export: either both are replaced or
  // neither.
  TkxExportOutputFile::FinishTogether({&file, &sheet});
}

void TkxXMLExportProvider::WriteDocument(TStream* AStream) {
  baseName_ = MakeBaseName(FileName());
  // The folder is cut off because the sheet lies beside the document: a relative reference keeps
  // working when both files are moved together.
  const AnsiString title = ExtractFileName(baseName_);
  kxcw::PutText(AStream, "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"" +
                             title + ".xsl\"?>\r\n<CACHE>\r\n<TITLE>" + title + "</TITLE>\r\n");
  // Has to run before WriteStyles, since it may register further styles. A style added later would
  // be named by a cell's StyleClass but have no STYLE element.
  FirstPass();
  WriteStyles(AStream);
  WriteCache(AStream);
  kxcw::PutText(AStream, "</CACHE>");
}

// Gives each cell without text a style whose font colour equals its background, so that the "."
// written by WriteCache cannot be seen. The flag is kept per provider: a second commit, or a cache
// reached from several cells, does not repeat the walk.
void TkxXMLExportProvider::FirstPass() {
  if (!firstPass_) return;
  firstPass_ = false;
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c) {
      const TkxCacheItem& item = Cell(c, r);
      if (item.Cache.Cache) {
        // The interface offers no first pass, so the nested provider is reached through its class;
        // a cache of another class is left as it is. This recursion is needed because WriteCache,
        // the only call the nested provider gets later, does not run the pass itself.
        if (auto* nested = dynamic_cast<TkxXMLExportProvider*>(item.Cache.Cache))
          nested->FirstPass();
        continue;
      }
      // Only a cell without a value is written as "."; a real "." keeps its colour.
      const bool empty =
          item.ValueKind == kxValueNone ||
          ((item.ValueKind == kxValueAnsi || item.ValueKind == kxValueWide) && item.ValueSize == 0);
      if (!empty) continue;
      // Works on a copy because other cells may use the same style. If ten cells share black on
      // white and one of them is empty, that one moves to a white on white style while the other
      // nine keep theirs.
      TkxExportCellStyle style = *GetCellStyle(c, r);
      style.FontColor = style.BrushBkColor;
      SetCellStyle(c, r, RegisterStyle(style));
    }
}

void TkxXMLExportProvider::WriteStyles(TStream* AStream) {
  // These names, and the attribute names below, are what the templates in StyleSheetText select; a
  // change on one side needs the same change on the other. The tags are left open here and closed
  // with "/>" after their attributes.
  static const char* const borders[] = {"<BORDER_LEFT", "<BORDER_UP", "<BORDER_RIGHT",
                                        "<BORDER_DOWN"};
  // The spelling matters: the style sheet compares with 'True', and XPath comparisons respect
  // letter case.
  auto flag = [](const char* name, bool on) {
    return AnsiString(" ") + name + (on ? "=\"True\"" : "=\"False\"");
  };
  TkxExportStyleManager* manager = StyleManager();
  AnsiString out = "<STYLES>\r\n";
  for (int n = 0; n < manager->Count(); ++n) {
    const TkxExportCellStyle& s = *manager->GetStyle(n);
    // The font name is the only free text among these attributes and so the only one that needs
    // XmlAttributeText; the others are numbers, colours or fixed words.
    out += "<STYLE Id=\"" + IntToStr(n) + "\" AlignText=\"" +
           kxcw::kXmlStyleAlign[kxcw::AlignIndex(s)] + "\" FontName=\"" +
           kxcw::XmlAttributeText(kxcw::FontNameOf(s), s.FontCharset) + "\" FontCharset=\"" +
           IntToStr(s.FontCharset) + "\"";
    out += flag("Bold", kxcw::HasFontStyle(s, 0)) + flag("Italic", kxcw::HasFontStyle(s, 1)) +
           flag("Underline", kxcw::HasFontStyle(s, 2)) +
           flag("StrikeOut", kxcw::HasFontStyle(s, 3));
    out += " FontColor=\"" + kxcw::RgbText(s.FontColor) + "\" FontSize=\"" + IntToStr(s.FontSize) +
           "\" BrushStyle=\"" + (s.BrushStyle == 0 ? "Clear" : "Solid") + "\" BrushBkColor=\"" +
           kxcw::RgbText(s.BrushBkColor) + "\" BrushFgColor=\"" + kxcw::RgbText(s.BrushFgColor) +
           "\">\r\n";
    for (int side = 0; side < 4; ++side) {
      const TkxExportCellBorder& b = s.Borders[side];
      out += borders[side] + flag("IsDefault", b.IsDefault != 0) + " Width=\"" + IntToStr(b.Width) +
             "\" Color=\"" + kxcw::RgbText(b.Color) + "\"/>\r\n";
    }
    out += "</STYLE>\r\n";
  }
  out += "</STYLES>\r\n";
  kxcw::PutText(AStream, out);
}

void TkxXMLExportProvider::WriteCache(TStream* AStream) {
  kxcw::PutText(AStream, "<LINES ColCount=\"" + IntToStr(ColCount()) + "\" RowCount=\"" +
                             IntToStr(RowCount()) + "\">\r\n");
  for (int r = 0; r < RowCount(); ++r) {
    kxcw::PutText(AStream, "<LINE>\r\n");
    for (int c = 0; c < ColCount(); ++c) {
      const TkxCacheItem& item = Cell(c, r);
      // As in the HTML table, the spans of the block's first cell stand for the covered ones,
      // which get no CELL element.
      if (item.CoveredByUnion) continue;
      const TkxExportCellStyle& style = *GetCellStyle(c, r);
      AnsiString cell = "<CELL";
      const int width = CellWidth(c, r);
      if (width > 0) cell += " Width=\"" + IntToStr(width) + "\"";
      cell += AnsiString(" Align=\"") + kxcw::kXmlCellAlign[kxcw::AlignIndex(style)] + "\"";
      if (item.UnionStart) {
        if (item.UnionColSpan > 1) cell += " ColSpan=\"" + IntToStr(item.UnionColSpan) + "\"";
        if (item.UnionRowSpan > 1) cell += " RowSpan=\"" + IntToStr(item.UnionRowSpan) + "\"";
      }
      cell += " StyleClass=\"" + IntToStr(item.CellStyleIndex) + "\">";
      if (item.Cache.Cache) {
        // Written out first because the nested LINES element goes directly to the stream. The CELL
        // template of the style sheet tests for a LINES child and then applies the table templates
        // again instead of printing text.
        kxcw::PutText(AStream, cell);
        cell.clear();
        item.Cache.Cache->WriteCache(AStream);
      } else {
        const AnsiString text = ValueText(item);
        // If ContainsSpecialChars reports the text, the whole of it is written as references, not
        // just the characters concerned: "A&B" would become "&#65;&#38;&#66;". The character set
        // comes from the cell's style; FirstPass changes only the font colour, so it does not
        // affect this.
        if (text.empty())
          cell += ".";
        else if (ContainsSpecialChars(text, true))
          cell += kxcw::XmlReferences(text, style.FontCharset);
        else
          cell += text;
      }
      kxcw::PutText(AStream, cell + "</CELL>\r\n");
    }
    kxcw::PutText(AStream, "</LINE>");
  }
  kxcw::PutText(AStream, "</LINES>");
}

// The sheet is the same for every export: all that varies is read from the document's elements and
// attributes when the sheet is applied.
AnsiString TkxXMLExportProvider::StyleSheetText() {
  static const char* const pieces[] = {
      "<?xml version=\"1.0\"?>\r\n\r\n",
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n",
      "<xsl:template match=\"/\">\r\n",
      "<xsl:apply-templates select=\"CACHE\" />\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"CACHE\">\r\n",
      "<html>\r\n",
      "<head>\r\n",
      "<xsl:apply-templates select=\"TITLE\" />\r\n",
      "<xsl:apply-templates select=\"STYLES\" />\r\n",
      "</head>\r\n",
      "<body>\r\n",
      "<xsl:apply-templates select=\"LINES\" />\r\n",
      "</body>\r\n",
      "</html>\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"TITLE\">\r\n",
      "<title>\r\n",
      "<xsl:value-of select=\".\" />\r\n",
      "</title>\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"STYLES\">\r\n",
      "<style type=\"text/css\">\r\n",
      "<xsl:apply-templates select=\"STYLE\" />\r\n",
      "</style>\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"STYLE\">\r\n",
      ".Style<xsl:value-of select=\"@Id\" />\r\n",
      "{ border-style: solid; padding: 3;\r\n",
      "  font-family: <xsl:value-of select=\"@FontName\" />;\r\n",
      "  mso-font-charset: <xsl:value-of select=\"@FontCharset\" />;\r\n",
      "  font-size: <xsl:value-of select=\"@FontSize\" />pt;\r\n",
      "  color: <xsl:value-of select=\"@FontColor\" />;\r\n",
      "  background-color: <xsl:value-of select=\"@BrushBkColor\" />;\r\n",
      "<xsl:if test=\"@Bold='True'\">\r\n",
      "  font-weight: bold;\r\n",
      "</xsl:if>\r\n",
      "<xsl:if test=\"@Italic='True'\">\r\n",
      "  font-style: italic;\r\n",
      "</xsl:if>\r\n",
      "<xsl:if test=\"@Underline='True'\">\r\n",
      "  text-decoration: underline;\r\n",
      "</xsl:if>\r\n",
      "<xsl:if test=\"@StrikeOut='True'\">\r\n",
      "  text-decoration: line-through;\r\n",
      "</xsl:if>\r\n",
      "<xsl:apply-templates select=\"BORDER_LEFT\" />\r\n",
      "<xsl:apply-templates select=\"BORDER_UP\" />\r\n",
      "<xsl:apply-templates select=\"BORDER_RIGHT\" />\r\n",
      "<xsl:apply-templates select=\"BORDER_DOWN\" />\r\n",
      "}\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"BORDER_LEFT\">\r\n",
      "border-left-width: <xsl:value-of select=\"@Width\" />;\r\n",
      "border-left-color: <xsl:value-of select=\"@Color\" />;\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"BORDER_UP\">\r\n",
      "border-top-width: <xsl:value-of select=\"@Width\" />;\r\n",
      "border-top-color: <xsl:value-of select=\"@Color\" />;\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"BORDER_RIGHT\">\r\n",
      "border-right-width: <xsl:value-of select=\"@Width\" />;\r\n",
      "border-right-color: <xsl:value-of select=\"@Color\" />;\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"BORDER_DOWN\">\r\n",
      "border-bottom-width: <xsl:value-of select=\"@Width\" />;\r\n",
      "border-bottom-color: <xsl:value-of select=\"@Color\" />;\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"LINES\">\r\n",
      "<table border=\"1\" cellspacing=\"0\">\r\n",
      "<xsl:apply-templates select=\"LINE\" />\r\n",
      "</table>\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"LINE\">\r\n",
      "<tr>\r\n",
      "<xsl:apply-templates select=\"CELL\" />\r\n",
      "</tr>\r\n",
      "</xsl:template>\r\n\r\n",
      "<xsl:template match=\"CELL\">\r\n",
      "<td>\r\n",
      "<xsl:attribute name=\"nowrap\"></xsl:attribute>\r\n",
      "<xsl:attribute name=\"width\"><xsl:value-of select=\"@Width\" /></xsl:attribute>\r\n",
      "<xsl:attribute name=\"align\"><xsl:value-of select=\"@Align\" /></xsl:attribute>\r\n",
      "<xsl:attribute name=\"colspan\"><xsl:value-of select=\"@ColSpan\" /></xsl:attribute>\r\n",
      "<xsl:attribute name=\"rowspan\"><xsl:value-of select=\"@RowSpan\" /></xsl:attribute>\r\n",
      "<xsl:attribute name=\"class\">style<xsl:value-of select=\"@StyleClass\" "
      "/></xsl:attribute>\r\n",
      "<xsl:choose>\r\n",
      "<xsl:when test=\"LINES\">\r\n",
      "<xsl:apply-templates select=\"LINES\" />\r\n",
      "</xsl:when>\r\n",
      "<xsl:otherwise>\r\n",
      "<xsl:value-of select=\".\" />\r\n",
      "</xsl:otherwise>\r\n",
      "</xsl:choose>\r\n",
      "</td>\r\n",
      "</xsl:template>\r\n\r\n",
      "</xsl:stylesheet>\r\n",
  };
  // Adding or dropping a piece stops the build until the number is adjusted. Adjacent literals
  // without a comma between them, as in the class attribute, count as one piece.
  static_assert(sizeof(pieces) / sizeof(pieces[0]) == 97);
  AnsiString text;
  for (const char* piece : pieces) text += piece;
  return text;
}

// --- the text file -------------------------------------------------------------------

AnsiString TkxTXTExportProviderMeta::ExportName() const {
  return kxExportResString(&SkxTextExportName);
}

void TkxTXTExportProvider::AddParam(const AnsiString& AText) {
  // The meaning of a text depends only on the number of calls so far, and an empty text counts as
  // well. To set just the begin and end strings, a caller first passes an empty separator.
  switch (++paramCount_) {
    case 1:
      separator_ = AText;
      break;
    case 2:
      begin_ = AText;
      break;
    case 3:
      end_ = AText;
      break;
    default:
      // Holding the counter at 3 brings each further call back to this branch and keeps the number
      // from growing.
      paramCount_ = 3;  // later calls change nothing
  }
}

AnsiString TkxTXTExportProvider::QualifiedText(const AnsiString& AText) const {
  if (begin_.empty() && end_.empty()) {
    // Without a qualifier a value that holds the separator, a double quote or
    // a line break would split or join records when read back: it alone goes
    // between double quotes, the quotes inside doubled, as delimited readers
    // expect.
    const bool plain = AText.find_first_of("\"\r\n") == AnsiString::npos &&
                       (separator_.empty() || AText.find(separator_) == AnsiString::npos);
    // With "," as separator, a,b is written as "a,b" and 5" pipe as "5"" pipe". The test for an
    // empty separator is needed because searching for an empty string always succeeds, which would
    // put every value between quotes.
    if (plain) return AText;
    AnsiString out = "\"";
    out.reserve(AText.size() + 2);
    for (char ch : AText) {
      if (ch == '"') out += '"';
      out += ch;
    }
    return out + "\"";
  }
  AnsiString out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size();) {
    const AnsiString* qualifier = nullptr;
    // The tests for empty strings are essential: an empty string matches at any position and would
    // advance the index by 0, so the loop would never end. If both strings are the same, the first
    // branch takes the match and it is doubled once: with ' for both, it's becomes it''s.
    if (!begin_.empty() && AText.compare(i, begin_.size(), begin_) == 0)
      qualifier = &begin_;
    else if (!end_.empty() && AText.compare(i, end_.size(), end_) == 0)
      qualifier = &end_;
    if (qualifier) {
      out += *qualifier + *qualifier;
      i += qualifier->size();
    } else {
      out += AText[i++];
    }
  }
  return out;
}

// The rows are the entire file. WriteStyles keeps the empty body of the base class, and no head or
// closing part is added.
void TkxTXTExportProvider::Commit() {
  TkxExportOutputFile file(FileName());
  WriteCache(file.Stream());
  file.Finish();
}

void TkxTXTExportProvider::WriteCache(TStream* AStream) {
  const int cols = ColCount();
  const int rows = RowCount();
  // The texts as written, column by column.
  std::vector<AnsiString> texts(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  auto text = [&](int c, int r) -> AnsiString& {
    return texts[static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r)];
  };
  // The widths depend on all rows, so every text is prepared and measured before the first line is
  // written.
  columnChars_.assign(static_cast<size_t>(cols), 0);
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      const TkxCacheItem& item = Cell(c, r);
      AnsiString& t = text(c, r) = QualifiedText(ValueText(item));
      const int length = static_cast<int>(t.size());
      // UnionColSpan must be at least 1, as it divides the length. A text of 12 characters over 3
      // columns asks for 4 in each of them, and k < cols keeps the loop inside the table.
      if (item.UnionStart) {
        // A merged block shares its text's width among its columns.
        const int share = length / item.UnionColSpan;
        for (int k = c; k < c + item.UnionColSpan && k < cols; ++k)
          columnChars_[k] = std::max(columnChars_[k], share);
      } else {
        columnChars_[c] = std::max(columnChars_[c], length);
      }
    }
  for (int r = 0; r < rows; ++r) {
    AnsiString line;
    for (int c = 0; c < cols; ++c) {
      const AnsiString& t = text(c, r);
      // Covered cells are not skipped as in the other two writers, so each line has the same
      // number of columns. The begin and end strings are left out of the measured widths because
      // they add the same length to each value.
      line += begin_ + t + end_;
      if (c < cols - 1) line += separator_;
      if (separator_.empty()) {
        line += "  ";
        // In a column whose longest text has 5 characters, "ab" gets the two spaces of the gap and
        // three more. The difference can be negative for a merged cell, whose text may be longer
        // than its share; without the test the cast would turn it into a huge count.
        const int pad = columnChars_[c] - static_cast<int>(t.size());
        if (pad > 0) line.append(static_cast<size_t>(pad), ' ');
      }
    }
    kxcw::PutText(AStream, line + "\r\n");
  }
  columnChars_.clear();
}

// --- registration --------------------------------------------------------------------

void kxHtmlXmlTxtExportInitialize() {
  // Only the three concrete writers are registered; their common base classes leave Commit pure,
  // so no object of them can be created.
  TkxExport::RegisterProvider(&TkxHTMLExportProvider::StaticClass());
  TkxExport::RegisterProvider(&TkxTXTExportProvider::StaticClass());
  TkxExport::RegisterProvider(&TkxXMLExportProvider::StaticClass());
}
