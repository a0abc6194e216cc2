// The HTML report: ProgramDir + "report\report.htm" written line by line in
// the tabular layout (a row per account, a column per field) or the column
// layout (a row per field, its label on the left). The writers read only the
// input below and the open database, so they run without the dialog.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "System.h"

class TextFile;

// The fields a report can show, in the order of the dialog's list (Notes is
// the list's tenth item, kept apart).
enum TReportField {
  rfDescription,
  rfID,
  rfID2,
  rfPassword,
  rfAssignDate,
  rfExpireDate,
  rfWebAddress,
  rfWebAddress2,
  rfEmail
};
inline constexpr int kReportFieldCount = 9;

// A group of the dialog's tree: its name and the GroupID above it (0 at the
// top level).
struct TReportGroup {
  AnsiString Name;
  int Parent = 0;
};
using TReportGroupTree = std::map<int, TReportGroup>;

struct TReportInput {
  // The PasswordID values of the ticked accounts, joined with ",".
  AnsiString SelectedAccountIds;
  // The same ids by GroupID, when known: each group's query then names only
  // its own (the rows are the same; the statement stays short).
  std::map<int, AnsiString> GroupAccountIds;
  // The GroupID values of the ticked groups, in the tree's order.
  std::vector<int> SelectedGroupIds;
  // The first nine fields' boxes.
  std::array<bool, kReportFieldCount> ReportFieldFlags{};
  bool Notes = false;
  AnsiString Title;
  // The text size's item: 0 "xx-small" to 4 "large".
  int TextSize = 1;
  bool PrintDate = true;
  bool RowColors = true;
  // Every group of the tree, for the section titles.
  TReportGroupTree Groups;
};

// ProgramDir + "report" and the report file in it.
AnsiString ReportFolder();
AnsiString ReportFileName();

// Both write the whole file from scratch through the data module's qryTemp;
// the folder is made when missing. A file or query error propagates, with
// the file closed.
void WriteTabularReport(const TReportInput& Input);
void WriteColumnReport(const TReportInput& Input);

// The text with "&", "<", ">" and the double quote written as entities.
AnsiString HtmlEscape(const AnsiString& Text);
// The group's name after those of the groups above it, joined with " - ".
AnsiString GroupPathText(const TReportGroupTree& Groups, int GroupId);
// The statement that reads one group's chosen accounts.
AnsiString ReportGroupStatement(const AnsiString& AccountIds, int GroupId);
