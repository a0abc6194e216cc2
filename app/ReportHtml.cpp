/*
 * Turns a TReportInput and the open database into one HTML file, a table for each chosen group.
 * WriteTabularReport and WriteColumnReport build a short-lived TReportWriter that differs only in
 * its layout flag; its Write makes the folder, writes the page head, then runs one query per group
 * and passes the rows to the layout's group method. All groups share the data module's qryTemp, so
 * it is closed and given new SQL before each one. Database text goes through HtmlEscape on its way
 * to the page, while labels and markup are written as they stand.
 */
#include "ReportHtml.h"

#include <vector>

#include "DBTables.h"
#include "DataModule.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "Global.h"
#include "SysUtils.h"

namespace report_html {

// The query's field, the dialog's label and the tabular header's width.
struct TFieldInfo {
  // Has to match a column selected by ReportGroupStatement, since FieldByName looks the value up
  // under this name.
  const char* FieldName;
  // Already HTML: it is written unescaped, so a space that must not break is an entity here.
  const char* Label;
  // Sends the value through DateText in the tabular layout; the column layout picks its date
  // fields by their enum value instead.
  bool IsDate;
};
// Indexed by TReportField and in step with ReportFieldFlags, so the order of the entries must stay
// that of the enum.
constexpr TFieldInfo kFields[kReportFieldCount] = {
    {"Description", "Description", false},
    {"ID", "ID", false},
    {"ID2", "ID&nbsp;2", false},
    {"Password", "Password", false},
    {"AssignDate", "Assign&nbsp;Date", true},
    {"ExpireDate", "Expire&nbsp;Date", true},
    {"URL", "Web&nbsp;Address", false},
    {"Url2", "Web&nbsp;Address&nbsp;2", false},
    {"Email", "Email", false},
};

// The relative name makes the browser look for the image in the report's own folder.
const char* const kClearPixel =
    "<IMG SRC=\"1x1p-clear.gif\" WIDTH=\"1\" HEIGHT=\"1\" BORDER=\"0\">";
const char* const kInnerTable =
    "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\">";

// A size outside 0 to 4 falls back to entry 1, "itemxsmall", the same as the input's default; 4
// gives "itemlarge".
AnsiString ItemClass(int TextSize) {
  static const char* const classes[] = {"itemxxsmall", "itemxsmall", "itemsmall", "itemmedium",
                                        "itemlarge"};
  return classes[TextSize >= 0 && TextSize <= 4 ? TextSize : 1];
}

// The stored value of a date field in the stored date pattern.
AnsiString DateText(TField* Field) {
  return FormatDateTime(StoreState.StoredDateFormat, Field->AsDateTime());
}

// Notes as one cell: escaped, each line break a "<br>".
AnsiString NotesHtml(const AnsiString& Notes) {
  // Escaping comes first: done afterwards, it would turn the inserted break tags into visible
  // text. Only the CR LF pair is replaced, so a lone line feed passes through unchanged.
  return StringReplace(HtmlEscape(Notes), "\r\n", "<br>", rfReplaceAll);
}

// A value that the browser may follow: a link only to what the program's own
// web-address rule would open, the text otherwise.
AnsiString LinkHtml(const AnsiString& Target, const AnsiString& Text) {
  AnsiString ignored;
  // The rule judges the raw target, before escaping alters characters such as "&". The second
  // argument has to be supplied, but its result is not needed here.
  if (WebAddressToOpen(Target, ignored) != wavOpen) return HtmlEscape(Text);
  return "<a href=\"" + HtmlEscape(Target) + "\">" + HtmlEscape(Text) + "</a>";
}

// Writes one report in one layout. It keeps a reference to the input, not a copy, so the input
// must outlive the writer.
class TReportWriter {
 public:
  TReportWriter(const TReportInput& Input, bool Tabular)
      : in_(Input),
        tabular_(Tabular),
        itemClass_(ItemClass(Input.TextSize)),
        colourA_(Input.RowColors ? "DDDDDD" : "white"),
        colourB_(Input.RowColors ? "EEEEEE" : "white") {
    // Relies on n_ starting at 0 through its member initializer, which runs before this body.
    for (bool flag : in_.ReportFieldFlags) n_ += flag ? 1 : 0;
  }

  void Write() {
    // Comes before Rewrite, which cannot create a file in a folder that does not exist. An error
    // here leaves nothing to close.
    if (!DirectoryExists(ReportFolder()) && !ForceDirectories(ReportFolder()))
      throw EInOutError("Unable to create directory " + ReportFolder(), int(GetLastError()));
    file_.Assign(ReportFileName());
    file_.Rewrite();
    try {
      WriteHead();
      TQuery* q = DM->qryTemp;
      for (int groupId : in_.SelectedGroupIds) {
        q->Close();
        // A group without its own list gets the full list of ticked accounts. The statement also
        // filters on the group, so the rows are the same either way.
        const auto own = in_.GroupAccountIds.find(groupId);
        q->SQL()->SetText(ReportGroupStatement(
            own != in_.GroupAccountIds.end() ? own->second : in_.SelectedAccountIds, groupId));
        q->Open();
        if (tabular_)
          WriteTabularGroup(q, groupId);
        else
          WriteColumnGroup(q, groupId);
        q->Close();
        // Closes the table that the group method opened; both layouts leave it open, even for a
        // group without rows.
        Line("</table>");
        SpacerTable(7);
      }
      Line("</body></html>");
    } catch (...) {
      // Query and file are both released before the error goes on to the caller, so qryTemp is not
      // left open on a half-read group.
      DM->qryTemp->Close();
      file_.Close();
      throw;
    }
    file_.Close();
  }

 private:
  void Line(const AnsiString& Text) { file_.WriteLn(Text); }

  void SpacerTable(int Height) {
    Line(kInnerTable);
    Line("<tr><td height=\"" + IntToStr(Height) + "\">" + kClearPixel + "</td></tr>");
    Line("</table>");
  }

  void RuleRow(int Span) {
    Line("<tr><td bgcolor=\"666666\" colspan=\"" + IntToStr(Span) + "\">" + kClearPixel +
         "</td></tr>");
  }

  // Title is written as it is, so the caller passes escaped text, as GroupTitle does.
  void GroupTitleRow(const AnsiString& Title, int Span) {
    Line(in_.RowColors ? "<tr bgcolor=\"cccc99\">" : "<tr bgcolor=\"white\">");
    Line("<td class=\"grouptitle\" colspan=\"" + IntToStr(Span) +
         (tabular_ ? "\">" : "\" height=\"18\">"));
    Line("<b><IMG SRC=\"1x1p-clear.gif\" WIDTH=\"2\" HEIGHT=\"1\" BORDER=\"0\">" + Title + "</b>");
    Line("</td>");
    Line("</tr>");
  }

  void WriteHead() {
    const AnsiString title = HtmlEscape(in_.Title);
    Line("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"> ");
    Line("<html>");
    Line("<head>");
    Line("<title>" + title + "</title>");
    Line("<LINK REL=\"STYLESHEET\" HREF=\"ssns.css\" DISABLED>");
    Line("<style type=\"text/css\">");
    Line("<!--");
    Line("@import url(ssie.css);");
    Line("-->");
    Line("</style>");
    Line("</head>");
    const char* margin = tabular_ ? "5" : "0";
    // The page takes colourB_, the same colour as the first account row of each group.
    Line(AnsiString("<body bgcolor=\"") + colourB_ + "\" topmargin=\"" + margin +
         "\" leftmargin=\"" + margin + "\" marginheight=\"" + margin + "\" marginwidth=\"" +
         margin + "\" marginheight=\"" + margin + "\">");
    Line(kInnerTable);
    Line("<tr>");
    Line("<td width=\"7%\">");
    Line("&nbsp;");
    Line("</td>");
    Line("<td  align=\"center\" class=\"reporttitle\" width=\"100%\">");
    Line("<b>" + title + "</b>");
    Line("</td>");
    Line("<td width=\"7%\" align=\"right\">");
    if (in_.PrintDate)
      Line(FormatDateTime(StoreState.StoredDateFormat, Now()) +
           "<IMG SRC=\"1x1p-clear.gif\" WIDTH=\"3\" HEIGHT=\"1\" BORDER=\"0\">");
    else
      Line("&nbsp;");
    Line("</td>");
    Line("</tr>");
    Line("</table>");
    SpacerTable(7);
  }

  AnsiString GroupTitle(int GroupId) const {
    return HtmlEscape(GroupPathText(in_.Groups, GroupId));
  }

  static AnsiString NotesOf(TQuery* Q) { return Q->FieldByName("Notes")->AsString(); }

  // --- tabular layout

  // A cell's value: the stored text, escaped; missing is "&nbsp;".
  static AnsiString TabularValue(TQuery* Q, int Field) {
    TField* f = Q->FieldByName(kFields[Field].FieldName);
    // Description counts an empty string as missing too; the other fields do so only when null.
    // The null test must precede DateText, since a null date reads as zero and would print as a
    // real day.
    if (Field == rfDescription) {
      const AnsiString text = f->AsString();
      return text.empty() ? AnsiString("&nbsp;") : HtmlEscape(text);
    }
    if (f->IsNull()) return "&nbsp;";
    return kFields[Field].IsDate ? DateText(f) : HtmlEscape(f->AsString());
  }

  void WriteTabularGroup(TQuery* Q, int GroupId) {
    Line("<table border=\"0\" cellpadding=\"2\" cellspacing=\"0\" width=\"100%\">");
    bool first = true;
    bool colourB = true;
    for (Q->First(); !Q->Eof(); Q->Next()) {
      // Title and column headers wait for the first row, so a group whose query returns nothing
      // shows neither.
      if (first) {
        first = false;
        GroupTitleRow(GroupTitle(GroupId), n_);
        Line("<tr bgcolor=\"" + colourA_ + "\">");
        for (int i = 0; i < kReportFieldCount; ++i) {
          if (!in_.ReportFieldFlags[i]) continue;
          Line(i == rfDescription ? "<td width=\"15%\">" : "<td width=\"10%\">");
          Line(kInnerTable);
          Line(AnsiString("<tr><td class=\"colheader\">") + kFields[i].Label + "</td></tr>");
          Line("</table>");
          Line("</td>");
        }
        Line("</tr>");
      }
      // Rows alternate from colourB_: with row colours on, the first is EEEEEE, the second DDDDDD,
      // the third EEEEEE again. The header row uses colourA_, so it stands apart from the first
      // account.
      const AnsiString colour = colourB ? colourB_ : colourA_;
      Line("<tr bgcolor=\"" + colour + "\">");
      for (int i = 0; i < kReportFieldCount; ++i) {
        if (!in_.ReportFieldFlags[i]) continue;
        if (i == rfDescription) {
          Line("<td width=\"15%\">");
          Line("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"200\">");
        } else {
          Line("<td width=\"10%\">");
          Line(kInnerTable);
        }
        Line("<tr><td class=\"" + itemClass_ + "\">" + TabularValue(Q, i) + "</td></tr>");
        Line("</table>");
        Line("</td>");
      }
      Line("</tr>");
      const AnsiString notes = NotesOf(Q);
      // Notes of nothing but blanks get no row. Otherwise they fill a row below the account across
      // all n_ columns, in the same colour, because the colour flips only after this block.
      if (in_.Notes && !Trim(notes).empty()) {
        Line("<tr bgcolor=\"" + colour + "\">");
        Line("<td width=\"100%\" colspan=\"" + IntToStr(n_) + "\">");
        Line(kInnerTable);
        Line("<tr><td>" + NotesHtml(notes) + "</td></tr>");
        Line("</table>");
        Line("</td>");
        Line("</tr>");
      }
      colourB = !colourB;
    }
  }

  // --- column layout

  // The value of a field that is not null; web addresses and e-mail as links.
  static AnsiString ColumnValue(TField* F, int Field) {
    const AnsiString text = F->AsString();
    switch (Field) {
      case rfAssignDate:
      case rfExpireDate:
        return DateText(F);
      case rfWebAddress:
      case rfWebAddress2:
        return LinkHtml(text, text);
      case rfEmail:
        return LinkHtml("mailto:" + text, text);
      default:
        return HtmlEscape(text);
    }
  }

  // Gap stands between two attributes of the image tag, so it must hold at least one space.
  void SpacerCell(const char* Width, const char* Gap) {
    Line(AnsiString("<td width=\"") + Width + "\">");
    Line(AnsiString("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"") + Width +
         "\">");
    Line(AnsiString("<tr><td><IMG SRC=\"1x1p-clear.gif\"") + Gap +
         "WIDTH=\"1\" HEIGHT=\"1\" BORDER=\"0\"></td></tr>");
    Line("</table>");
    Line("</td>");
  }

  // Makes four cells: narrow spacer, label, narrow spacer, value. The colspan of 4 in the spacer
  // and rule rows of this layout matches them. Label and Value must already be HTML.
  void FieldRow(const AnsiString& Colour, const AnsiString& Label, const AnsiString& Value) {
    Line("<tr bgcolor=\"" + Colour + "\">");
    SpacerCell("2", "  ");
    Line("<td width=\"5%\">");
    Line(kInnerTable);
    Line("<tr><td class=\"colheader\" align=\"right\" >" + Label + "</td></tr>");
    Line("</table>");
    Line("</td>");
    SpacerCell("3", " ");
    Line("<td width=\"100%\">");
    Line(kInnerTable);
    Line("<tr><td class=\"" + itemClass_ + "\" >" + Value + "</td></tr>");
    Line("</table>");
    Line("</td></tr>");
  }

  void SpacerRow(const AnsiString& Colour) {
    Line("<tr bgcolor=\"" + Colour + "\"><td height=\"4\" colspan=\"4\">" + kClearPixel +
         "</td></tr>");
  }

  void WriteColumnGroup(TQuery* Q, int GroupId) {
    Line(kInnerTable);
    RuleRow(4);
    bool first = true;
    bool colourB = true;
    for (Q->First(); !Q->Eof(); Q->Next()) {
      if (first) {
        first = false;
        GroupTitleRow(GroupTitle(GroupId), n_);
        RuleRow(4);
      }
      const AnsiString colour = colourB ? colourB_ : colourA_;
      SpacerRow(colour);
      for (int i = 0; i < kReportFieldCount; ++i) {
        if (!in_.ReportFieldFlags[i]) continue;
        TField* f = Q->FieldByName(kFields[i].FieldName);
        // Null fields get no row at all, so accounts differ in height; an empty string that is not
        // null still gets its label.
        if (!f->IsNull()) FieldRow(colour, kFields[i].Label, ColumnValue(f, i));
      }
      const AnsiString notes = NotesOf(Q);
      if (in_.Notes && !Trim(notes).empty()) FieldRow(colour, "&nbsp;", NotesHtml(notes));
      Line("</tr>");
      SpacerRow(colour);
      RuleRow(4);
      colourB = !colourB;
    }
  }

  const TReportInput& in_;
  const bool tabular_;
  const AnsiString itemClass_;
  const AnsiString colourA_;
  const AnsiString colourB_;
  // The number of ticked fields, which is the number of tabular columns: with Description, ID and
  // Password ticked it is 3. Notes are not counted, as they have a row of their own.
  int n_ = 0;
  TextFile file_;
};

}  // namespace report_html

// ProgramDir is joined without a separator, so it has to end in one.
AnsiString ReportFolder() { return StoreState.ProgramDir + "report"; }

AnsiString ReportFileName() { return StoreState.ProgramDir + "report\\report.htm"; }

// Works in a single pass over the source, so the "&" of an entity just written is never escaped
// again. For example, a<b & c becomes a&lt;b &amp; c.
AnsiString HtmlEscape(const AnsiString& Text) {
  AnsiString out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// With group 2 "Mail" under group 1 "Work", GroupId 2 collects Mail, Work and returns "Work -
// Mail". If group 2 has no name, lowestNamed is 1 and the result is just "Work". An unknown
// GroupId gives an empty text.
AnsiString GroupPathText(const TReportGroupTree& Groups, int GroupId) {
  // The names from the group up, then joined once from the top down: groups
  // nest as deep as the data, and a name put in front of the text so far
  // copies that text once per level.
  std::vector<const AnsiString*> up;
  // A parent chain longer than the tree can only be a loop: stop there.
  for (size_t steps = 0; steps <= Groups.size(); ++steps) {
    auto it = Groups.find(GroupId);
    if (it == Groups.end()) break;
    up.push_back(&it->second.Name);
    GroupId = it->second.Parent;
  }
  // A separator follows a name only where the rest of the path below it has
  // text: below the lowest named group there is none.
  size_t length = 0, lowestNamed = up.size();
  for (size_t i = 0; i < up.size(); ++i) {
    // Three characters per name allow for " - ", so the reserved length is an upper bound and the
    // joining below need not reallocate.
    length += up[i]->size() + 3;
    if (!up[i]->empty() && lowestNamed == up.size()) lowestNamed = i;
  }
  AnsiString path;
  path.reserve(length);
  for (size_t i = up.size(); i-- > 0;) {
    path += *up[i];
    if (lowestNamed < i) path += " - ";
  }
  return path;
}

// AccountIds goes into the statement as text and must be a comma-separated list of ids such as
// "3,7". Each statement covers one group, so in effect the rows are ordered by Description.
AnsiString ReportGroupStatement(const AnsiString& AccountIds, int GroupId) {
  return "SELECT Groups.Name, Passwords.Description, Groups.GroupID, Passwords.ID, "
         "Passwords.ID2, Passwords.Password, Passwords.ExpireDate, Passwords.AssignDate, "
         "Passwords.URL, Passwords.Url2, Passwords.Email, Passwords.Notes FROM Groups INNER JOIN "
         "Passwords ON Groups.GroupID = Passwords.GroupID  WHERE (((Passwords.PasswordID) In (" +
         AccountIds + "))) AND Groups.GroupID = " + IntToStr(GroupId) +
         " ORDER BY Groups.Name, Passwords.Description";
}

void WriteTabularReport(const TReportInput& Input) {
  report_html::TReportWriter(Input, true).Write();
}

void WriteColumnReport(const TReportInput& Input) {
  report_html::TReportWriter(Input, false).Write();
}
