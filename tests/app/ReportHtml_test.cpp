// The HTML report writers alone: both layouts byte for byte against golden
// files (colours and date on and off, only notes, a ticked group without
// ticked accounts), the escaping of values, titles and links, and the folder
// and file errors.
#include "ReportHtml.h"

#include "ReportFixture.h"

namespace report_tests {

// The golden file of that resource name, as the test program holds it.
std::string Golden(const char* Name) {
  HRSRC resource = FindResourceA(nullptr, Name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!resource) return "<no golden file " + std::string(Name) + ">";
  return std::string(static_cast<const char*>(LockResource(LoadResource(nullptr, resource))),
                     SizeofResource(nullptr, resource));
}

class ReportHtmlTest : public ReportTest {
 protected:
  // Compares the report with the golden file; on a difference the report is
  // kept in the temporary folder for a look.
  void ExpectGolden(const char* Name) {
    const std::string report = Report();
    const std::string golden = Golden(Name);
    if (report == golden) return;
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string kept = std::string(temp) + Name + ".htm";
    CopyFileA((folder_ / "report\\report.htm").c_str(), kept.c_str(), FALSE);
    ADD_FAILURE() << Name << " differs from its golden file; the report is kept at " << kept;
  }
};

TEST_F(ReportHtmlTest, BothLayoutsMatchTheirGoldenFiles) {
  struct Case {
    const char* Golden;
    bool Tabular;
    bool Options;
  };
  const Case cases[] = {
      {"TABULAR", true, true},
      {"TABULARPLAIN", true, false},
      {"COLUMN", false, true},
      {"COLUMNPLAIN", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Golden);
    TReportInput in = FullInput();
    in.PrintDate = in.RowColors = c.Options;
    if (c.Tabular)
      WriteTabularReport(in);
    else
      WriteColumnReport(in);
    ExpectGolden(c.Golden);
  }
}

TEST_F(ReportHtmlTest, EachGroupsOwnIdsGiveTheSameReport) {
  TReportInput in = FullInput();
  const int bank = GroupId("Bank"), internet = GroupId("Internet"), mail = GroupId("Mail");
  in.GroupAccountIds = {
      {bank, std::to_string(AccountId("Checking")) + "," + std::to_string(AccountId("Savings"))},
      {internet, std::to_string(AccountId("Forum")) + "," +
                     std::to_string(Number("select PasswordID from Passwords where Description "
                                           "Is Null"))},
      {mail, std::to_string(AccountId("Webmail"))}};
  WriteTabularReport(in);
  ExpectGolden("TABULAR");
}

TEST_F(ReportHtmlTest, OnlyNotesGivesNoFieldColumns) {
  TReportInput in = FullInput();
  in.ReportFieldFlags.fill(false);
  WriteTabularReport(in);
  ExpectGolden("NOTESONLY");
}

TEST_F(ReportHtmlTest, ATickedGroupWithoutTickedAccountsHasAnEmptySection) {
  TReportInput in = FullInput();
  in.SelectedAccountIds = std::to_string(AccountId("Checking"));
  in.SelectedGroupIds = {GroupId("Bank"), GroupId("Mail")};
  WriteTabularReport(in);
  ExpectGolden("EMPTYGROUPTABULAR");
  WriteColumnReport(in);
  ExpectGolden("EMPTYGROUPCOLUMN");
}

TEST_F(ReportHtmlTest, ValuesTitlesAndLinksAreEscaped) {
  Run("update Passwords set Password = :p, Notes = :n, URL = :u where Description = 'Forum'",
      {{"p", Variant(AnsiString("<b>&\"x\""))},
       {"n", Variant(AnsiString("a<script>alert(1)</script>\r\nb"))},
       {"u", Variant(AnsiString("javascript:alert(1)"))}});
  TReportInput in = FullInput();
  in.Groups[GroupId("Mail")].Name = "Mail & <News>";
  in.Title = "A < B";
  for (bool tabular : {true, false}) {
    SCOPED_TRACE(tabular ? "tabular" : "column");
    tabular ? WriteTabularReport(in) : WriteColumnReport(in);
    const std::string report = Report();
    EXPECT_NE(report.find("<title>A &lt; B</title>"), std::string::npos);
    EXPECT_NE(report.find("<b>A &lt; B</b>"), std::string::npos);
    EXPECT_NE(report.find(">&lt;b&gt;&amp;&quot;x&quot;</td></tr>"), std::string::npos);
    EXPECT_NE(report.find("a&lt;script&gt;alert(1)&lt;/script&gt;<br>b</td></tr>"),
              std::string::npos);
    EXPECT_NE(report.find("Internet - Mail &amp; &lt;News&gt;</b>"), std::string::npos);
    EXPECT_EQ(report.find("<script>"), std::string::npos);
    EXPECT_EQ(report.find("<b>&"), std::string::npos);
    // A script address is text, never a link.
    EXPECT_EQ(report.find("href=\"javascript"), std::string::npos);
    EXPECT_NE(report.find(">javascript:alert(1)</td></tr>"), std::string::npos);
  }
  // The column layout links what the program itself would open, escaped.
  EXPECT_NE(Report().find("<a href=\"http://x.org/?a=1&amp;b=2\">http://x.org/?a=1&amp;b=2</a>"),
            std::string::npos);
}

TEST_F(ReportHtmlTest, MailLinksOnlyForAddressesThatPassTheRule) {
  Run("update Passwords set Email = :m where Description = 'Savings'",
      {{"m", Variant(AnsiString("a\"b@x.org"))}});
  WriteColumnReport(FullInput());
  const std::string report = Report();
  EXPECT_NE(report.find("<a href=\"mailto:jo@example.com\">jo@example.com</a>"), std::string::npos);
  EXPECT_NE(report.find(" >a&quot;b@x.org</td></tr>"), std::string::npos);
  EXPECT_EQ(report.find("mailto:a"), std::string::npos);
}

TEST_F(ReportHtmlTest, TheFolderIsMadeAndEveryLineEndsWithCrLf) {
  ASSERT_FALSE(DirectoryExists(folder_ / "report"));
  WriteColumnReport(FullInput());
  const std::string report = Report();
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.rfind("</body></html>\r\n"), report.size() - 16);
  for (size_t at = report.find('\n'); at != std::string::npos; at = report.find('\n', at + 1))
    ASSERT_EQ(report[at - 1], '\r') << at;
}

TEST_F(ReportHtmlTest, AnUnwritableFolderRaisesAndAQueryErrorClosesTheFile) {
  // A file where the folder should be.
  HANDLE h =
      CreateFileA((folder_ / "report").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  CloseHandle(h);
  EXPECT_THROW(WriteTabularReport(FullInput()), EInOutError);
  DeleteFileA((folder_ / "report").c_str());

  TReportInput in = FullInput();
  in.SelectedAccountIds = "1,)";  // the query fails
  EXPECT_THROW(WriteTabularReport(in), Exception);
  EXPECT_FALSE(DM->qryTemp->Active());
  // The file was closed: it can be deleted at once.
  EXPECT_TRUE(DeleteFileA((folder_ / "report\\report.htm").c_str()));
}

TEST(ReportHtmlTextTest, GroupPathsAndTheStatement) {
  const TReportGroupTree groups = {
      {1, {"Internet", 0}}, {2, {"Mail", 1}}, {3, {"Old", 2}}, {7, {"Loop", 8}}, {8, {"Back", 7}}};
  EXPECT_EQ(GroupPathText(groups, 1), "Internet");
  EXPECT_EQ(GroupPathText(groups, 3), "Internet - Mail - Old");
  EXPECT_EQ(GroupPathText(groups, 5), "");
  EXPECT_FALSE(GroupPathText(groups, 7).empty());  // a loop ends
  // Unnamed groups: a separator only before a named rest.
  const TReportGroupTree unnamed = {{1, {"", 0}}, {2, {"Mail", 1}}, {3, {"", 2}}, {4, {"", 3}}};
  EXPECT_EQ(GroupPathText(unnamed, 4), " - Mail");
  EXPECT_EQ(GroupPathText(unnamed, 1), "");
  EXPECT_EQ(ReportGroupStatement("4,5", 2),
            "SELECT Groups.Name, Passwords.Description, Groups.GroupID, Passwords.ID, "
            "Passwords.ID2, Passwords.Password, Passwords.ExpireDate, Passwords.AssignDate, "
            "Passwords.URL, Passwords.Url2, Passwords.Email, Passwords.Notes FROM Groups INNER "
            "JOIN Passwords ON Groups.GroupID = Passwords.GroupID  WHERE "
            "(((Passwords.PasswordID) In (4,5))) AND Groups.GroupID = 2 ORDER BY Groups.Name, "
            "Passwords.Description");
  EXPECT_EQ(HtmlEscape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d'");
}

// The path of the last group of a chain 100,000 deep holds every level's
// name, from the top down.
TEST(ReportHtmlTextTest, TheGroupPathOfADeepChain) {
  constexpr int kDepth = 100000;
  TReportGroupTree chain;
  for (int level = 1; level <= kDepth; ++level) chain[level] = {"L" + IntToStr(level), level - 1};
  const AnsiString path = GroupPathText(chain, kDepth);
  size_t at = 0;
  int levels = 0;
  for (int level = 1; level <= kDepth; ++level) {
    const AnsiString name = "L" + IntToStr(level) + (level < kDepth ? " - " : "");
    if (path.compare(at, name.size(), name) != 0) break;
    at += name.size();
    ++levels;
  }
  EXPECT_EQ(levels, kDepth);
  EXPECT_EQ(at, path.size());
}

}  // namespace report_tests
