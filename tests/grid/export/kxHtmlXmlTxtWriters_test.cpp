// The HTML, XML and text writers: golden texts of a small table written by
// hand from the formats' fixed pieces, tables of value cases, nested tables,
// the companion style sheet, and the files left for the outside checks.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CellCacheKit.h"
#include "XmlWellFormed.h"

namespace cache_writer_tests {

using namespace cache_kit;

// Every "\n" of a text block as CR LF.
std::string Crlf(const std::string& AText) {
  // A raw string literal ends its lines in a bare LF whatever the source file uses, so this brings
  // such a block to the writers' line ends. Each LF gains a CR without a look at the character
  // before it: text that already holds CR LF would come out as CR CR LF.
  std::string out;
  for (char ch : AText) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  return out;
}

// Writes the whole document into a string in memory, so a test can compare it without reading a
// file back. P is any of the provider holders: "->" reaches the provider object, while the tests
// use its intf member for the interface calls. Writing can change the provider (the XML one adds
// styles and sets its base name), hence the non-const reference.
template <class P>
std::string Document(P& AProvider) {
  TStringStream out;
  AProvider->WriteDocument(&out);
  return out.DataString();
}

class CacheWriterTest : public ExportProvidersTest {};

// --- HTML -----------------------------------------------------------------------------------

const char* const kGoldenHtml =
    "<HTML>\r\n"
    "<HEAD>\r\n"
    "<TITLE>R&amp;D &lt;1&gt;.html</TITLE>\r\n"
    "<STYLE TYPE=\"text/css\"><!--\r\n"
    ".Style0 { border-style: solid; padding: 3;"
    " border-left-width: 0; border-top-width: 1; border-right-width: 1; border-bottom-width: 1;"
    " border-left-color: rgb(0,0,0); border-top-color: rgb(128,128,128);"
    " border-right-color: rgb(128,128,128); border-bottom-color: rgb(128,128,128);"
    " font-family: 'Tahoma'; mso-font-charset: 0; font-weight: bold; text-decoration: underline;"
    " font-size: 8pt; color: rgb(255,0,0); background-color: rgb(255,255,255)}\r\n"
    "\r\n"
    ".Style1 { border-style: solid; padding: 3;"
    " border-left-width: 2; border-top-width: 2; border-right-width: 2; border-bottom-width: 2;"
    " border-left-color: rgb(0,0,0); border-top-color: rgb(0,0,0);"
    " border-right-color: rgb(0,0,0); border-bottom-color: rgb(0,0,0);"
    " font-family: 'Courier New'; mso-font-charset: 204; font-style: italic;"
    " text-decoration: line-through; font-size: 12pt; color: rgb(17,34,51);"
    " background-color: rgb(255,240,224)}\r\n"
    "\r\n"
    "--></STYLE>\r\n"
    "</HEAD>\r\n"
    "<BODY>\r\n"
    "<TABLE BORDER CELLSPACING=0>\r\n"
    "<TR>\r\n"
    "<TD NOWRAP WIDTH=64 ALIGN=LEFT CLASS=Style0>a&lt;b</TD>\r\n"
    "<TD NOWRAP WIDTH=80 ALIGN=RIGHT CLASS=Style1>&amp;</TD>\r\n"
    "<TD NOWRAP WIDTH=100 ALIGN=LEFT CLASS=Style-1>x<BR>y\nz</TD>\r\n"
    "</TR>\r\n"
    "<TR>\r\n"
    "<TD COLSPAN=2 NOWRAP WIDTH=144 ALIGN=RIGHT CLASS=Style1>merged</TD>\r\n"
    "<TD NOWRAP WIDTH=100 ALIGN=LEFT CLASS=Style-1>&nbsp;</TD>\r\n"
    "</TR>\r\n"
    "</TABLE>\r\n"
    "</BODY>\r\n"
    "</HTML>";

// The name passed here is written into the title, so its "&", "<" and ">" show the escaping there;
// Windows would not accept "<" or ">" in a file name, but the page goes to a memory stream. In the
// golden text the merged cell's width is the sum of its columns, 64 + 80 = 144, and a cell without
// a style gets CLASS=Style-1, for which the style block has no rule.
TEST_F(CacheWriterTest, HtmlGoldenPage) {
  auto p = MakeHtml("R&D <1>.html");
  FillGoldenTable(p.intf.get());
  EXPECT_EQ(Document(p), kGoldenHtml);
}

// A CR LF pair becomes one <BR>, while a lone CR or LF is kept as it is. In "x\r\r\ny\r" the first
// CR stands alone, the second pairs with the LF, and the last has no LF after it, which gives
// "x\r<BR>y\r".
TEST_F(CacheWriterTest, HtmlCellTexts) {
  const struct {
    const char* value;  // nullptr: no value
    const char* written;
  } cases[] = {
      {"a<b", "a&lt;b"},
      {"&", "&amp;"},
      {"\"q\" > p", "&quot;q&quot; &gt; p"},
      {"x\r\ny", "x<BR>y"},
      {"x\ny", "x\ny"},
      {"x\ry", "x\ry"},
      {"x\r\r\ny\r", "x\r<BR>y\r"},
      {"", "&nbsp;"},
      {nullptr, "&nbsp;"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    auto p = MakeHtml("cells.html");
    p->SetRange(1, 1, true);
    // A null value leaves the cell unset, which is a different state from an empty string; both
    // must come out as &nbsp;. No column width is set in this table, so the expected cell has no
    // WIDTH attribute, unlike those of the golden page.
    if (c.value) p.intf->SetCellDataString(0, 0, c.value);
    TStringStream out;
    p->WriteCache(&out);
    EXPECT_EQ(out.DataString(), std::string("<TABLE BORDER CELLSPACING=0>\r\n<TR>\r\n"
                                            "<TD NOWRAP ALIGN=CENTER CLASS=Style-1>") +
                                    c.written + "</TD>\r\n</TR>\r\n</TABLE>\r\n")
        << (c.value ? c.value : "(none)");
  }
  // Other kinds become text the same way.
  auto p = MakeHtml("kinds.html");
  p->SetRange(3, 1, true);
  p.intf->SetCellDataWideString(0, 0, L"w<");
  p.intf->SetCellDataInteger(1, 0, 42);
  // The expected number below is built with FloatToStr as well, so the check does not depend on
  // which decimal separator that conversion uses.
  p.intf->SetCellDataDouble(2, 0, -0.25);
  const std::string doc = Document(p);
  EXPECT_NE(doc.find(">w&lt;</TD>"), std::string::npos);
  EXPECT_NE(doc.find(">42</TD>"), std::string::npos);
  EXPECT_NE(doc.find(">" + FloatToStr(-0.25) + "</TD>"), std::string::npos);
}

TEST_F(CacheWriterTest, HtmlRowSpansSkipCoveredCellsAndUnderlineWinsOverStrikeOut) {
  auto p = MakeHtml("spans.html");
  const int s = p.intf->RegisterStyle(Style(1, "A&B", 0x0C, 0, 9, 0, 1, 0, 1, 0xFFFFFF, 0));
  p->SetRange(2, 2, false);
  // The block is given as column, row, number of rows, number of columns: 2, 1 here yields
  // ROWSPAN=2. SetRange takes its counts the other way round, columns first, so the two are easy
  // to mix up.
  p.intf->SetCellUnionAndStyle(0, 0, 2, 1, s);
  // Width is set for the second column alone, so the merged cell in the first one has no WIDTH.
  // The second row must hold a single TD: writing the covered cell too would push the row one
  // column to the right.
  p.intf->SetColumnWidth(1, 30);
  const std::string doc = Document(p);
  EXPECT_NE(
      doc.find("<TR>\r\n<TD ROWSPAN=2 NOWRAP ALIGN=CENTER CLASS=Style0>&nbsp;</TD>\r\n"
               "<TD NOWRAP WIDTH=30 ALIGN=CENTER CLASS=Style-1>&nbsp;</TD>\r\n</TR>\r\n"
               "<TR>\r\n<TD NOWRAP WIDTH=30 ALIGN=CENTER CLASS=Style-1>&nbsp;</TD>\r\n</TR>\r\n"),
      std::string::npos)
      << doc;
  // The font name keeps its bare "&" here, while the same character in a title or a cell becomes
  // &amp;. The text of an HTML style element is not searched for character references, so an
  // escaped name would be a different name.
  EXPECT_NE(doc.find(" font-family: 'A&B'; mso-font-charset: 0; text-decoration: underline;"
                     " font-size: 9pt;"),
            std::string::npos)
      << doc;
}

// --- XML ------------------------------------------------------------------------------------

std::string Borders(const char* AIsDefault0, const char* AWidth, const char* AColor0,
                    const char* AColor) {
  // The left border has its own flag and colour because the first golden style marks that side as
  // default. XML writes the stored values beside the flag (width 1, green), where the HTML page
  // shows the same side with width 0 and black. The other three sides share one width and colour
  // and are never default in these tables.
  return std::string("<BORDER_LEFT IsDefault=\"") + AIsDefault0 + "\" Width=\"" + AWidth +
         "\" Color=\"" + AColor0 + "\"/>\r\n" + "<BORDER_UP IsDefault=\"False\" Width=\"" + AWidth +
         "\" Color=\"" + AColor + "\"/>\r\n" + "<BORDER_RIGHT IsDefault=\"False\" Width=\"" +
         AWidth + "\" Color=\"" + AColor + "\"/>\r\n" +
         "<BORDER_DOWN IsDefault=\"False\" Width=\"" + AWidth + "\" Color=\"" + AColor + "\"/>\r\n";
}

// One character outside the plain set turns the whole value into numeric references, so "a<b"
// becomes &#97;&#60;&#98;, while "merged" stays readable. Style 2 is added by the writer during
// its first pass, for the empty cell of the second row. A closing LINE and the next opening one
// share a line, and the document ends without a line break.
const std::string kGoldenXml =
    std::string(
        "<?xml version=\"1.0\"?>\r\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"golden_xml.xsl\"?>\r\n"
        "<CACHE>\r\n"
        "<TITLE>golden_xml</TITLE>\r\n"
        "<STYLES>\r\n"
        "<STYLE Id=\"0\" AlignText=\"Left\" FontName=\"Tahoma\" FontCharset=\"0\""
        " Bold=\"True\" Italic=\"False\" Underline=\"True\" StrikeOut=\"False\""
        " FontColor=\"rgb(255,0,0)\" FontSize=\"8\" BrushStyle=\"Solid\""
        " BrushBkColor=\"rgb(255,255,255)\" BrushFgColor=\"rgb(0,0,0)\">\r\n") +
    Borders("True", "1", "rgb(0,255,0)", "rgb(128,128,128)") +
    "</STYLE>\r\n"
    "<STYLE Id=\"1\" AlignText=\"Right\" FontName=\"Courier New\" FontCharset=\"204\""
    " Bold=\"False\" Italic=\"True\" Underline=\"False\" StrikeOut=\"True\""
    " FontColor=\"rgb(17,34,51)\" FontSize=\"12\" BrushStyle=\"Clear\""
    " BrushBkColor=\"rgb(255,240,224)\" BrushFgColor=\"rgb(86,52,18)\">\r\n" +
    Borders("False", "2", "rgb(0,0,0)", "rgb(0,0,0)") +
    "</STYLE>\r\n"
    // The default style with the text in the background colour, for the "." of empty cells.
    "<STYLE Id=\"2\" AlignText=\"Left\" FontName=\"Arial\" FontCharset=\"0\""
    " Bold=\"False\" Italic=\"False\" Underline=\"False\" StrikeOut=\"False\""
    " FontColor=\"rgb(255,255,255)\" FontSize=\"10\" BrushStyle=\"Solid\""
    " BrushBkColor=\"rgb(255,255,255)\" BrushFgColor=\"rgb(0,0,0)\">\r\n" +
    Borders("False", "1", "rgb(128,128,128)", "rgb(128,128,128)") +
    "</STYLE>\r\n"
    "</STYLES>\r\n"
    "<LINES ColCount=\"3\" RowCount=\"2\">\r\n"
    "<LINE>\r\n"
    "<CELL Width=\"64\" Align=\"left\" StyleClass=\"0\">&#97;&#60;&#98;</CELL>\r\n"
    "<CELL Width=\"80\" Align=\"right\" StyleClass=\"1\">&#38;</CELL>\r\n"
    "<CELL Width=\"100\" Align=\"left\" StyleClass=\"-1\">&#120;&#13;&#10;&#121;&#10;&#122;"
    "</CELL>\r\n"
    "</LINE><LINE>\r\n"
    "<CELL Width=\"144\" Align=\"right\" ColSpan=\"2\" StyleClass=\"1\">merged</CELL>\r\n"
    "<CELL Width=\"100\" Align=\"left\" StyleClass=\"2\">.</CELL>\r\n"
    "</LINE></LINES></CACHE>";

// The style sheet as a text block; its lines end in CR LF and it ends with one.
const char* const kStyleSheet = R"(<?xml version="1.0"?>

<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/">
<xsl:apply-templates select="CACHE" />
</xsl:template>

<xsl:template match="CACHE">
<html>
<head>
<xsl:apply-templates select="TITLE" />
<xsl:apply-templates select="STYLES" />
</head>
<body>
<xsl:apply-templates select="LINES" />
</body>
</html>
</xsl:template>

<xsl:template match="TITLE">
<title>
<xsl:value-of select="." />
</title>
</xsl:template>

<xsl:template match="STYLES">
<style type="text/css">
<xsl:apply-templates select="STYLE" />
</style>
</xsl:template>

<xsl:template match="STYLE">
.Style<xsl:value-of select="@Id" />
{ border-style: solid; padding: 3;
  font-family: <xsl:value-of select="@FontName" />;
  mso-font-charset: <xsl:value-of select="@FontCharset" />;
  font-size: <xsl:value-of select="@FontSize" />pt;
  color: <xsl:value-of select="@FontColor" />;
  background-color: <xsl:value-of select="@BrushBkColor" />;
<xsl:if test="@Bold='True'">
  font-weight: bold;
</xsl:if>
<xsl:if test="@Italic='True'">
  font-style: italic;
</xsl:if>
<xsl:if test="@Underline='True'">
  text-decoration: underline;
</xsl:if>
<xsl:if test="@StrikeOut='True'">
  text-decoration: line-through;
</xsl:if>
<xsl:apply-templates select="BORDER_LEFT" />
<xsl:apply-templates select="BORDER_UP" />
<xsl:apply-templates select="BORDER_RIGHT" />
<xsl:apply-templates select="BORDER_DOWN" />
}
</xsl:template>

<xsl:template match="BORDER_LEFT">
border-left-width: <xsl:value-of select="@Width" />;
border-left-color: <xsl:value-of select="@Color" />;
</xsl:template>

<xsl:template match="BORDER_UP">
border-top-width: <xsl:value-of select="@Width" />;
border-top-color: <xsl:value-of select="@Color" />;
</xsl:template>

<xsl:template match="BORDER_RIGHT">
border-right-width: <xsl:value-of select="@Width" />;
border-right-color: <xsl:value-of select="@Color" />;
</xsl:template>

<xsl:template match="BORDER_DOWN">
border-bottom-width: <xsl:value-of select="@Width" />;
border-bottom-color: <xsl:value-of select="@Color" />;
</xsl:template>

<xsl:template match="LINES">
<table border="1" cellspacing="0">
<xsl:apply-templates select="LINE" />
</table>
</xsl:template>

<xsl:template match="LINE">
<tr>
<xsl:apply-templates select="CELL" />
</tr>
</xsl:template>

<xsl:template match="CELL">
<td>
<xsl:attribute name="nowrap"></xsl:attribute>
<xsl:attribute name="width"><xsl:value-of select="@Width" /></xsl:attribute>
<xsl:attribute name="align"><xsl:value-of select="@Align" /></xsl:attribute>
<xsl:attribute name="colspan"><xsl:value-of select="@ColSpan" /></xsl:attribute>
<xsl:attribute name="rowspan"><xsl:value-of select="@RowSpan" /></xsl:attribute>
<xsl:attribute name="class">style<xsl:value-of select="@StyleClass" /></xsl:attribute>
<xsl:choose>
<xsl:when test="LINES">
<xsl:apply-templates select="LINES" />
</xsl:when>
<xsl:otherwise>
<xsl:value-of select="." />
</xsl:otherwise>
</xsl:choose>
</td>
</xsl:template>

</xsl:stylesheet>
)";

TEST_F(CacheWriterTest, XmlGoldenDocumentAndStyleSheet) {
  // The names in the document come from this file name with its dot replaced: the title is
  // golden_xml and the link in the second line is golden_xml.xsl.
  auto p = MakeXml("golden.xml");
  FillGoldenTable(p.intf.get());
  const std::string doc = Document(p);
  EXPECT_EQ(doc, kGoldenXml);
  EXPECT_EQ(xml_check::Problem(doc), "");
  // The sheet's text is asked of the class, not of this provider, so it is the same for every
  // document; what differs between tables travels in the XML attributes that the sheet reads.
  const std::string sheet = TkxXMLExportProvider::StyleSheetText();
  EXPECT_EQ(sheet, Crlf(kStyleSheet));
  EXPECT_EQ(xml_check::Problem(sheet), "");
  // The first pass ran once: writing again registers nothing more.
  const int styles = p->StyleManager()->Count();
  EXPECT_EQ(Document(p), kGoldenXml);
  EXPECT_EQ(p->StyleManager()->Count(), styles);
}

// Folders keep their dots, and the dot before the extension becomes an underscore, so the
// extension remains part of the name. Letters, digits, spaces, "-" and "_" in the file name stay;
// other characters give one underscore each. In "caf\xE9+(1).xml" the accented letter, "+" and "("
// give three, then ")" and the dot give two: caf___1__xml.
TEST_F(CacheWriterTest, XmlBaseNames) {
  const struct {
    const char* file;
    const char* base;
  } cases[] = {
      {"C:\\out\\my list.xml", "C:\\out\\my list_xml"},
      {"my list.xml", "my list_xml"},  // stays in the current folder
      {"C:\\a.b\\Q-1_x.XML", "C:\\a.b\\Q-1_x_XML"},
      {"D:\\caf\xE9+(1).xml", "D:\\caf___1__xml"},
      {"D:report.xml", "D:report_xml"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TkxXMLExportProvider::MakeBaseName(c.file), c.base) << c.file;
  auto p = MakeXml("C:\\out\\my list.xml");
  // The base name is a placeholder until a document is written; Document is called below for that
  // effect, not for its text.
  EXPECT_EQ(p->BaseName(), "_");
  const std::string doc = Document(p);
  EXPECT_EQ(p->BaseName(), "C:\\out\\my list_xml");
}

// The bytes are decoded by the charset of the cell's style, so the style must be on the cell when
// the document is written. Control characters that XML 1.0 forbids, such as 0x0B, become U+FFFD
// (65533), while tab, LF and CR keep their own codes as references. The literal for 0x0B is split
// in two because the "b" after it would otherwise be read as another hex digit.
TEST_F(CacheWriterTest, XmlCellValues) {
  // Charset 204 reads bytes of 0x80 and above as Cyrillic: 0xC0 is U+0410.
  const struct {
    const char* value;  // nullptr: no value
    const char* written;
    // True where the writer must put its own "." in the cell and hide it by giving the text the
    // background's colour. A "." that is the cell's real value must stay visible, so that row has
    // false.
    bool backgroundColour;
  } cases[] = {
      {"word", "word", false},
      {"two words (1;2)!", "two words (1;2)!", false},
      {"\xC0", "&#1040;", false},
      {"a<b", "&#97;&#60;&#98;", false},
      {"R&D", "&#82;&#38;&#68;", false},
      {"say \"x\"", "&#115;&#97;&#121;&#32;&#34;&#120;&#34;", false},
      {"a\x0B"
       "b",
       "&#97;&#65533;&#98;", false},
      {"\x01\x1F\t\n\r", "&#65533;&#65533;&#9;&#10;&#13;", false},
      {".", ".", false},
      {"", ".", true},
      {nullptr, ".", true},
  };
  for (const auto& c : cases) {
    const std::string label = c.value ? c.value : "(none)";
    auto p = MakeXml("values.xml");
    const TkxExportCellStyle style =
        Style(0, "Arial", 0, 0x0000FF, 10, 204, 1, 0, 1, 0x00C0FFEE, 0);
    const int s = p.intf->RegisterStyle(style);
    p->SetRange(1, 1, true);
    p.intf->SetCellStyle(0, 0, s);
    if (c.value) p.intf->SetCellDataString(0, 0, c.value);
    const std::string doc = Document(p);
    // The index is read after writing, because the first pass may have pointed the cell to another
    // style. Looking for the index s in the document would fail for the two empty cases.
    const int written = p->Cell(0, 0).CellStyleIndex;
    EXPECT_NE(doc.find("StyleClass=\"" + std::to_string(written) + "\">" + c.written + "</CELL>"),
              std::string::npos)
        << label << "\n"
        << doc;
    EXPECT_EQ(xml_check::Problem(doc), "") << label;
    const TkxExportCellStyle& used = *p.intf->GetStyle(written);
    EXPECT_EQ(used.FontColor, c.backgroundColour ? 0x00C0FFEE : 0x0000FF) << label;
    EXPECT_EQ(used.BrushBkColor, 0x00C0FFEE) << label;
    // An empty cell must get a new style, not a recoloured one: changing the registered style in
    // place would hide the text of other cells that use it.
    EXPECT_EQ(written == s, !c.backgroundColour) << label;
  }
}

TEST_F(CacheWriterTest, XmlOtherKindsAndTheAttributesOfStyles) {
  auto p = MakeXml("attrs.xml");
  TkxExportCellStyle odd = Style(1, "A&B <\"C\">", 0, 0, 9, 204, 0, 0, 1, 0, 0);
  const int plain = p.intf->RegisterStyle(odd);
  // The same record is changed and registered again; both font names must appear in the document,
  // so the first registration must not be affected by this change.
  std::strcpy(odd.FontName, "\xC0rial");
  const int cyrillic = p.intf->RegisterStyle(odd);
  p->SetRange(3, 1, true);
  p.intf->SetCellStyle(0, 0, plain);
  p.intf->SetCellStyle(1, 0, cyrillic);
  p.intf->SetCellDataWideString(0, 0, L"wide");
  p.intf->SetCellDataInteger(1, 0, 42);
  p.intf->SetCellDataDouble(2, 0, 3.0);
  const std::string doc = Document(p);
  EXPECT_EQ(xml_check::Problem(doc), "") << doc;
  // Attributes are escaped character by character, unlike cell texts: markup characters become
  // named entities, and a byte of 0x80 or above becomes a numeric reference through the style's
  // charset. So 0xC0 followed by "rial" gives &#1040;rial with the rest still readable.
  EXPECT_NE(doc.find(" FontName=\"A&amp;B &lt;&quot;C&quot;&gt;\" FontCharset=\"204\""),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find(" FontName=\"&#1040;rial\""), std::string::npos) << doc;
  EXPECT_NE(doc.find("Align=\"center\" StyleClass=\"0\">wide</CELL>"), std::string::npos);
  EXPECT_NE(doc.find(">42</CELL>"), std::string::npos);
  EXPECT_NE(doc.find(">" + FloatToStr(3.0) + "</CELL>"), std::string::npos);
}

TEST_F(CacheWriterTest, XmlCommitWritesTheDocumentAndItsStyleSheetBesideIt) {
  const std::string folder = OutputFolder() + "xml_commit\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  {
    // The provider lives in its own block and is gone before the files are read, so both must be
    // complete on disk by then.
    auto p = MakeXml((folder + "my list.xml").c_str());
    FillGoldenTable(p.intf.get());
    p.intf->Commit();
  }
  const std::string doc = ReadWholeFile(folder + "my list.xml");
  // rfind with position 0 can match at the very start only, which makes it a test for a prefix.
  // The link and the title carry the bare name without the folder, so the document finds its sheet
  // beside it wherever the two are moved together.
  EXPECT_EQ(doc.rfind("<?xml version=\"1.0\"?>\r\n"
                      "<?xml-stylesheet type=\"text/xsl\" href=\"my list_xml.xsl\"?>\r\n"
                      "<CACHE>\r\n<TITLE>my list_xml</TITLE>\r\n",
                      0),
            0u)
      << doc;
  // The last 8 characters are exactly the closing tag, so nothing, not even a line break, may
  // follow it.
  EXPECT_EQ(doc.substr(doc.size() - 8), "</CACHE>");
  EXPECT_EQ(ReadWholeFile(folder + "my list_xml.xsl"), Crlf(kStyleSheet));
}

// The document and its style sheet are one export: a sheet that cannot be
// made leaves the document as it was, or absent as it was.
TEST_F(CacheWriterTest, XmlAStyleSheetThatCannotBeMadeLeavesTheDocumentAsItWas) {
  const std::string folder = OutputFolder() + "xml_failing\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  // A folder where the style sheet should go: it cannot be created.
  DeleteFileA((folder + "blocked_xml.xsl").c_str());
  CreateDirectoryA((folder + "blocked_xml.xsl").c_str(), nullptr);
  // The user's own document (the outside readers check every XML file here).
  const std::string users = "<?xml version=\"1.0\"?>\r\n<notes>the user's document</notes>\r\n";
  // The first round has no document before the commit, the second has one with known bytes, so
  // both an unwanted new file and a lost old one would show.
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier);
    DeleteFileA((folder + "blocked.xml").c_str());
    // The stream is a temporary: it closes at the end of this statement, so the bytes are on disk
    // before the commit starts.
    if (earlier) std::ofstream(folder + "blocked.xml", std::ios::binary) << users;
    auto p = MakeXml((folder + "blocked.xml").c_str());
    FillGoldenTable(p.intf.get());
    EXPECT_THROW(p.intf->Commit(), EFCreateError);
    // For a file that is not there ReadWholeFile returns a text naming it, which serves here as
    // proof of absence.
    EXPECT_EQ(ReadWholeFile(folder + "blocked.xml"),
              earlier ? users : "<missing " + folder + "blocked.xml>");
    EXPECT_EQ(GetFileAttributesA((folder + "blocked_xml.xsl").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  }
}

// The parent folder does not exist, so no writer can create its file. Each type must report this
// with the same exception, even for a table whose single cell was never filled.
TEST_F(CacheWriterTest, AFileThatCannotBeCreatedFailsTheCommit) {
  const std::string missing = OutputFolder() + "no such folder\\";
  for (int type : {ExportTypeHTML, ExportTypeXML, ExportTypeText}) {
    TkxCustomExportProvider* made = TkxExport::CreateProvider(type, (missing + "out.file").c_str());
    IntfPtr<IkxExportProvider> p;
    ASSERT_TRUE(Supports(made, p));
    p->SetRange(1, 1, true);
    EXPECT_THROW(p->Commit(), EFCreateError) << type;
  }
}

// A read-only file, the target or the XML's style sheet, is refused with the
// message of any file that cannot be created, before anything is written: the
// file keeps its bytes and nothing is left beside it.
TEST_F(CacheWriterTest, AReadOnlyTargetOrStyleSheetIsRefusedAndKept) {
  const std::string folder = OutputFolder() + "read_only\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  // The target is the file the provider is given; readOnly is the one that is locked. They differ
  // in the sheet.xml case, where the target itself could be created and the failure comes from its
  // companion.
  struct Case {
    int type;
    const char* target;
    const char* readOnly;
  } cases[] = {
      {ExportTypeHTML, "page.html", "page.html"},
      {ExportTypeXML, "list.xml", "list.xml"},
      {ExportTypeXML, "sheet.xml", "sheet_xml.xsl"},
      {ExportTypeText, "rows.txt", "rows.txt"},
  };
  // Counts the files in the folder. Subfolders add nothing, and neither do the "." and ".."
  // entries, which are directories too.
  auto files = [&] {
    int count = 0;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return count;
    do count += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
    while (FindNextFileA(h, &found));
    FindClose(h);
    return count;
  };
  for (const Case& c : cases) {
    const std::string target = folder + c.target, kept = folder + c.readOnly;
    // Removing the target first matters for the sheet.xml case: the count then starts without the
    // document, so a document written before the sheet was refused would raise it.
    DeleteFileA(target.c_str());
    {
      std::ofstream out(kept, std::ios::binary);
      out << "kept";
    }
    ASSERT_TRUE(SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_READONLY));
    // Taken after the locked file is in place and before the provider exists. In an otherwise
    // empty folder it is 1, and any temporary file or document left behind would make it 2.
    const int before = files();
    {
      TkxCustomExportProvider* made = TkxExport::CreateProvider(c.type, target.c_str());
      IntfPtr<IkxExportProvider> p;
      ASSERT_TRUE(Supports(made, p));
      FillGoldenTable(p.get());
      try {
        p->Commit();
        // ADD_FAILURE records the failure and goes on, so the clean-up at the end of the loop
        // still runs and the locked file does not stay behind for the next run.
        ADD_FAILURE() << c.readOnly << " replaced";
      } catch (const EFCreateError& e) {
        // The message must name the file that is locked, which for sheet.xml is the style sheet
        // and not the document the caller asked for. It gives the full path, even if the output
        // folder is a relative one.
        EXPECT_EQ(e.Message(), "Cannot create file \"" + ExpandFileName(kept.c_str()) + "\". " +
                                   SysErrorMessage(ERROR_ACCESS_DENIED))
            << c.readOnly;
      }
    }
    EXPECT_EQ(ReadWholeFile(kept), "kept") << c.readOnly;
    EXPECT_EQ(files(), before) << c.readOnly;
    // Windows refuses to delete a read-only file, so the attribute must be cleared before the
    // deletion.
    SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(kept.c_str());
    DeleteFileA(target.c_str());
  }
}

// --- nested tables -------------------------------------------------------------------------

// A 2 x 1 master whose second cell holds a 1 x 2 detail of the same file.
template <class P>
void FillNested(P& AMaster, P& ADetail) {
  // The detail has one column and two rows, the master two columns and one row, so swapped counts
  // would show in the nested output.
  ADetail->SetRange(1, 2, true);
  ADetail.intf->SetCellDataString(0, 0, "d1");  // the second detail row stays empty
  AMaster->SetRange(2, 1, true);
  AMaster.intf->SetCellDataString(0, 0, "m");
  IntfPtr<IkxCellInternalCache> detail;
  // A failed ASSERT in a helper leaves the helper only; the calling test would go on with a master
  // that has no detail.
  ASSERT_TRUE(Supports(ADetail.intf.get(), detail));
  // The detail is handed over as its cache interface, which the master uses to write the inner
  // table in place of a cell text. The caller keeps its own detail holder until the writing is
  // done.
  static_cast<IkxCellInternalCache*>(AMaster.object)->SetCacheIntoCell(1, 0, detail.get());
}

TEST_F(CacheWriterTest, ADetailCacheIsANestedTable) {
  {
    auto master = MakeHtml("nested.html");
    auto detail = MakeHtml("nested.html");
    FillNested(master, detail);
    EXPECT_NE(
        Document(master).find("<TD NOWRAP ALIGN=CENTER CLASS=Style-1>m</TD>\r\n"
                              "<TD NOWRAP ALIGN=CENTER CLASS=Style-1>"
                              "<TABLE BORDER CELLSPACING=0>\r\n"
                              "<TR>\r\n<TD NOWRAP ALIGN=CENTER CLASS=Style-1>d1</TD>\r\n</TR>\r\n"
                              "<TR>\r\n<TD NOWRAP ALIGN=CENTER CLASS=Style-1>&nbsp;</TD>\r\n"
                              "</TR>\r\n</TABLE>\r\n</TD>\r\n</TR>\r\n</TABLE>\r\n"),
        std::string::npos);
  }
  {
    auto master = MakeXml("nested.xml");
    auto detail = MakeXml("nested.xml");
    FillNested(master, detail);
    const std::string doc = Document(master);
    EXPECT_EQ(xml_check::Problem(doc), "") << doc;
    // The detail's empty cell was coloured by its own first pass before the
    // shared styles were written, so its style is among them.
    const int detailEmpty = detail->Cell(0, 1).CellStyleIndex;
    EXPECT_GE(detailEmpty, 0);
    EXPECT_NE(doc.find("<STYLE Id=\"" + std::to_string(detailEmpty) + "\""), std::string::npos);
    EXPECT_NE(doc.find("<CELL Align=\"center\" StyleClass=\"-1\">m</CELL>\r\n"
                       "<CELL Align=\"center\" StyleClass=\"-1\">"
                       "<LINES ColCount=\"1\" RowCount=\"2\">\r\n"
                       "<LINE>\r\n<CELL Align=\"center\" StyleClass=\"-1\">d1</CELL>\r\n</LINE>"
                       "<LINE>\r\n<CELL Align=\"center\" StyleClass=\"" +
                       std::to_string(detailEmpty) +
                       "\">.</CELL>\r\n</LINE></LINES></CELL>\r\n</LINE></LINES></CACHE>"),
              std::string::npos)
        << doc;
  }
  {
    auto master = MakeText("nested.txt");
    auto detail = MakeText("nested.txt");
    FillNested(master, detail);
    master->AddParam(",");
    TStringStream out;
    master->WriteCache(&out);
    // Text has no form for a table inside a cell: the detail's "d1" is left out, and the cell
    // remains as an empty field after the separator, so the record keeps its two fields.
    EXPECT_EQ(out.DataString(), "m,\r\n");
  }
}

// --- text -----------------------------------------------------------------------------------

TEST_F(CacheWriterTest, TextLayouts) {
  // Parameters count by position: separator, opening qualifier, closing qualifier. Without a
  // separator the columns are padded to their longest text plus two spaces: "longer" has 6
  // characters, so the first column takes 8. Qualifiers count towards the width: 'longer' with its
  // quotes is 8, which makes the column 10. The middle cell of the second row is never set and
  // comes out as an empty field.
  const struct {
    const char* what;
    std::vector<const char*> params;
    const char* written;
  } cases[] = {
      {"tab", {"\t"}, "a\tbb\tccc\r\nlonger\t\tz\r\n"},
      {"no separator", {}, "a       bb  ccc  \r\nlonger      z    \r\n"},
      {"no separator, empty strings given",
       {"", "", ""},
       "a       bb  ccc  \r\nlonger      z    \r\n"},
      {"qualified", {",", "\"", "\""}, "\"a\",\"bb\",\"ccc\"\r\n\"longer\",\"\",\"z\"\r\n"},
      {"fourth ignored", {";", "[", "]", "x"}, "[a];[bb];[ccc]\r\n[longer];[];[z]\r\n"},
      {"qualified, no separator",
       {"", "'", "'"},
       "'a'       'bb'  'ccc'  \r\n'longer'  ''    'z'    \r\n"},
  };
  for (const auto& c : cases) {
    auto p = MakeText("layout.txt");
    p->SetRange(3, 2, true);
    p.intf->SetCellDataString(0, 0, "a");
    p.intf->SetCellDataString(1, 0, "bb");
    p.intf->SetCellDataString(2, 0, "ccc");
    p.intf->SetCellDataString(0, 1, "longer");
    p.intf->SetCellDataString(2, 1, "z");
    for (const char* param : c.params) p->AddParam(param);
    TStringStream out;
    p->WriteCache(&out);
    EXPECT_EQ(out.DataString(), c.written) << c.what;
  }
}

// Opening and closing qualifiers are both doubled inside a value, but once only when they are the
// same. A longer qualifier is matched from left to right without overlap: in "a<<<b" the first two
// "<" become four and the third stays, which makes five. An empty opening qualifier writes nothing
// in front, so "it's" becomes it''s'.
TEST_F(CacheWriterTest, TextQualifiersInsideValuesAreDoubled) {
  const struct {
    const char *begin, *end, *value, *written;
  } cases[] = {
      {"\"", "\"", "a \"quoted\" word", "\"a \"\"quoted\"\" word\""},
      {"\"", "\"", "\"", "\"\"\"\""},
      {"[", "]", "x[1]y", "[x[[1]]y]"},
      {"<<", "", "a<<<b", "<<a<<<<<b"},
      {"", "'", "it's", "it''s'"},
  };
  for (const auto& c : cases) {
    auto p = MakeText("quoted.txt");
    p->SetRange(2, 1, true);
    p.intf->SetCellDataString(0, 0, c.value);
    p.intf->SetCellDataString(1, 0, "x");
    p->AddParam(",");
    p->AddParam(c.begin);
    p->AddParam(c.end);
    TStringStream out;
    p->WriteCache(&out);
    EXPECT_EQ(out.DataString(), std::string(c.written) + "," + c.begin + "x" + c.end + "\r\n")
        << c.value;
  }
}

// Without a qualifier, a value that would split or join records when read
// back goes between double quotes, its own quotes doubled; the others stay
// as they are.
TEST_F(CacheWriterTest, TextWithoutAQualifierQuotesOnlyTheValuesThatNeedIt) {
  // What needs quoting depends on the separator in use: a tab is plain text in a comma file and
  // needs quotes in a tab file. A separator of two characters must match in full, so "a:b" stays
  // bare beside "::". A lone CR or LF is enough to need quotes, while an empty value gets none.
  const struct {
    const char *separator, *value, *written;
  } cases[] = {
      {",", "plain text", "plain text"},
      {",", "a \"b\"", "\"a \"\"b\"\"\""},
      {",", "Bank \"Zurich\" Z\xFCrich, <b>", "\"Bank \"\"Zurich\"\" Z\xFCrich, <b>\""},
      {",", "two\r\nlines", "\"two\r\nlines\""},
      {",", "cr\ronly", "\"cr\ronly\""},
      {",", "lf\nonly", "\"lf\nonly\""},
      {",", "tab\tinside", "tab\tinside"},
      {"\t", "tab\tinside", "\"tab\tinside\""},
      {"\t", "comma, inside", "comma, inside"},
      {";", "a;b", "\"a;b\""},
      {"::", "a:b", "a:b"},
      {"::", "a::b", "\"a::b\""},
      {",", "", ""},
  };
  for (const auto& c : cases) {
    auto p = MakeText("plain.txt");
    p->SetRange(2, 1, true);
    p.intf->SetCellDataString(0, 0, c.value);
    p.intf->SetCellDataString(1, 0, "x");
    p->AddParam(c.separator);
    TStringStream out;
    p->WriteCache(&out);
    EXPECT_EQ(out.DataString(), std::string(c.written) + c.separator + "x\r\n") << c.value;
  }
}

// A tab-separated file without a qualifier, as the history viewer writes it,
// of values that hold tabs, quotes and line breaks: read back by a delimited
// reader, every row comes back as it was. The file stays for the outside
// checks (hostile_tab.txt beside hostile_tab.textexpect: a line per row, its
// values as hex of their bytes, separated by commas).
TEST_F(CacheWriterTest, TextWithoutAQualifierReadsBackRowByRow) {
  // Each row holds something that could break a simple reader: line breaks of all three kinds, a
  // tab, a value that is just one or two quotes, and an empty field between two others.
  const std::vector<std::vector<std::string>> rows = {
      {"Name", "New", "Old"},
      {"Notes", "three\r\nline\nnotes\r", "two\r\nlines"},
      {"Description", "Bank \"Zurich\" Z\xFCrich, <b>", "tab\there"},
      {"Password", "\"", "\"\""},
      {"ID", "", "plain"},
  };
  const std::string file = OutputFolder() + "hostile_tab.txt";
  {
    auto p = MakeText(file.c_str());
    p->SetRange(3, int(rows.size()), true);
    for (int r = 0; r < int(rows.size()); ++r)
      for (int c = 0; c < 3; ++c) p.intf->SetCellDataString(c, r, rows[r][c].c_str());
    p->AddParam("\t");
    p.intf->Commit();
  }
  // A minimal reader of the common form: a field in quotes holds anything,
  // a doubled quote stands for one.
  const std::string text = ReadWholeFile(file);
  // The reader starts with one open row, since a row is added after each record end and not before
  // the first field.
  std::vector<std::vector<std::string>> back(1);
  std::string field;
  // "inside" is true between an opening quote and its closing one; "quoted" remembers that the
  // current field has already had its quotes, so a later quote cannot open it again while the
  // field is still empty.
  bool quoted = false, inside = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (inside) {
      // A value of one quote is written as four: the first opens the field, the next two give one
      // quote, and the last, with no quote after it, closes it. Tabs and line breaks met here
      // belong to the value.
      if (ch != '"')
        field += ch;
      else if (i + 1 < text.size() && text[i + 1] == '"')
        field += text[++i];
      else
        inside = false;
    } else if (ch == '"' && field.empty() && !quoted) {
      inside = quoted = true;
    } else if (ch == '\t' || ch == '\r') {
      back.back().push_back(field);
      field.clear();
      quoted = false;
      // Outside quotes a CR can only be the start of the writer's CR LF, so the LF is stepped over
      // without a look at it.
      if (ch == '\r') {
        ++i;  // LF
        back.emplace_back();
      }
    } else {
      field += ch;
    }
  }
  // The last record's CR LF has opened one row too many; it has no fields at all, unlike a row
  // with one empty value.
  if (back.back().empty()) back.pop_back();
  EXPECT_EQ(back, rows);
  std::string expect;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c) expect += ",";
      // The unsigned type matters: as a signed char 0xFC would be widened to fffffffc, and the
      // buffer, with room for two digits and the terminator, would keep "ff". An empty value
      // leaves nothing between its commas, so the last row is 4944,,706c61696e.
      for (unsigned char ch : row[c]) {
        char hex[3];
        snprintf(hex, sizeof hex, "%02x", ch);
        expect += hex;
      }
    }
    expect += "\n";
  }
  std::ofstream(OutputFolder() + "hostile_tab.textexpect", std::ios::binary) << expect;
}

TEST_F(CacheWriterTest, TextMergedBlocksShareTheirWidth) {
  auto p = MakeText("merged.txt");
  p->SetRange(2, 2, true);
  // One row and two columns, so the first row is a single block over both columns. The column of
  // "ab" takes 4 plus the gap of two, and so does that of "c": four spaces after "ab" and five
  // after "c" make a second line of 12 characters.
  p.intf->SetCellUnion(0, 0, 1, 2);
  p.intf->SetCellDataString(0, 0, "abcdefgh");
  p.intf->SetCellDataString(0, 1, "ab");
  p.intf->SetCellDataString(1, 1, "c");
  TStringStream out;
  p->WriteCache(&out);
  // Each column is 4 wide: half of the merged text.
  EXPECT_EQ(out.DataString(), "abcdefgh        \r\nab    c     \r\n");
}

// --- files for the outside checks ------------------------------------------------------------

TEST_F(CacheWriterTest, CommittedFilesAreLeftForTheOutsideChecks) {
  const std::string folder = OutputFolder();
  {
    auto p = MakeHtml((folder + "golden.html").c_str());
    FillGoldenTable(p.intf.get());
    p.intf->Commit();
  }
  const std::string html = ReadWholeFile(folder + "golden.html");
  // The title is the name as passed; the rest is the golden page.
  const std::string title = "<TITLE>" + folder + "golden.html</TITLE>";
  std::string expected = kGoldenHtml;
  // Cuts out the golden page's whole title element by its length and puts the new one in its
  // place; the rest of the page does not depend on the file name.
  expected.replace(expected.find("<TITLE>"),
                   std::string("<TITLE>R&amp;D &lt;1&gt;.html</TITLE>").size(), title);
  EXPECT_EQ(html, expected);
  {
    auto p = MakeXml((folder + "golden.xml").c_str());
    FillGoldenTable(p.intf.get());
    p.intf->Commit();
  }
  // The same text as for a bare file name, although a folder is passed here: unlike the HTML
  // title, the XML title and link leave the folder out.
  EXPECT_EQ(ReadWholeFile(folder + "golden.xml"), kGoldenXml);
  EXPECT_EQ(ReadWholeFile(folder + "golden_xml.xsl"), Crlf(kStyleSheet));
  // Nested tables and values that need references, in both formats.
  {
    auto master = MakeHtml((folder + "nested.html").c_str());
    auto detail = MakeHtml((folder + "nested.html").c_str());
    FillNested(master, detail);
    // Replaces the "m" that FillNested put there, so one file has both a nested table and a value
    // that needs escaping and a <BR>.
    master.intf->SetCellDataString(0, 0, "R&D <x> \"q\"\r\nnext");
    master.intf->Commit();
  }
  {
    auto master = MakeXml((folder + "nested.xml").c_str());
    auto detail = MakeXml((folder + "nested.xml").c_str());
    FillNested(master, detail);
    master.intf->SetCellDataString(0, 0, "R&D <x> \"q\" \x0B caf\xE9");
    TkxExportCellStyle odd = DefaultStyleOfTable();
    std::strcpy(odd.FontName, "A&B <\xC0>");
    odd.FontCharset = 204;
    // Takes the style record itself, where SetCellStyle takes the index of a registered one. The
    // name and the charset 204 belong together: the charset decides which letter the byte 0xC0 in
    // the name becomes.
    master.intf->SetCellStyleRecord(0, 0, odd);
    master.intf->Commit();
    // The provider still exists at this point, so Commit itself must have finished the file; it
    // may not wait for the provider's release.
    EXPECT_EQ(xml_check::Problem(ReadWholeFile(folder + "nested.xml")), "");
  }
  {
    auto p = MakeText((folder + "golden.txt").c_str());
    FillGoldenTable(p.intf.get());
    p->AddParam("\t");
    p.intf->Commit();
  }
  // The value with line breaks in quotes: the file keeps its two rows.
  EXPECT_EQ(ReadWholeFile(folder + "golden.txt"), "a<b\t&\t\"x\r\ny\nz\"\r\nmerged\t\t\r\n");
}

}  // namespace cache_writer_tests
