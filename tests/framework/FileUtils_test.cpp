/*
 * Checks the file and path routines: splitting names as text, then folders, handles, dates,
 * attributes, searches and line-based text files on the real file system. Tests that create files
 * do so in a ScratchFolder of their own, so they do not depend on each other's files. Results are
 * mostly confirmed by a second route, such as reading back the raw bytes of a text file after it
 * is closed. The current directory is shared by the whole process, so the test that changes it
 * also puts it back.
 */
#include <gtest/gtest.h>

#include <set>

#include "ScratchFolder.h"
#include "SysUtils.h"

namespace {

// The path keeps its last separator and the folder drops it, except at a root: "C:\file.tar.gz"
// gives "C:\" for both. The extension starts at the last dot of the file part, so ".gz" there, and
// the dot in "C:\dir.x\file" does not count.
TEST(Paths, SplittingAndJoining) {
  struct Row {
    const char* name;
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
  } rows[] = {
      {"C:\\dir\\file.txt", "C:\\dir\\", "C:\\dir", "file.txt", ".txt"},
      {"C:\\dir.x\\file", "C:\\dir.x\\", "C:\\dir.x", "file", ""},
      {"C:\\file.tar.gz", "C:\\", "C:\\", "file.tar.gz", ".gz"},
      {"C:file", "C:", "C:", "file", ""},
      {"file", "", "", "file", ""},
      {"\\\\server\\share\\a.b", "\\\\server\\share\\", "\\\\server\\share", "a.b", ".b"},
      {"C:\\dir\\", "C:\\dir\\", "C:\\dir", "", ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ExtractFilePath(r.name), r.path) << r.name;
    EXPECT_EQ(ExtractFileDir(r.name), r.dir) << r.name;
    EXPECT_EQ(ExtractFileName(r.name), r.file) << r.name;
    EXPECT_EQ(ExtractFileExt(r.name), r.ext) << r.name;
  }
  EXPECT_EQ(ChangeFileExt("C:\\dir\\file.txt", ".bak"), "C:\\dir\\file.bak");
  EXPECT_EQ(ChangeFileExt("C:\\dir.x\\file", ".q"), "C:\\dir.x\\file.q");
  EXPECT_EQ(ChangeFileExt("db.qxdb", ""), "db");
  EXPECT_EQ(ExtractFileDrive("C:\\dir"), "C:");
  // For a network name, server and share together take the place of the drive.
  EXPECT_EQ(ExtractFileDrive("\\\\srv\\share\\x"), "\\\\srv\\share");
  EXPECT_EQ(ExtractFileDrive("dir\\x"), "");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\dir"), "C:\\dir\\");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\dir\\"), "C:\\dir\\");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\dir\\"), "C:\\dir");
  // The name is resolved as text; the file need not exist.
  EXPECT_EQ(ExpandFileName("C:\\a\\b\\..\\c.txt"), "C:\\a\\c.txt");
}

TEST(Files, FoldersAreCreatedAndRecognised) {
  ScratchFolder dir;
  AnsiString deep = dir / "a\\b\\c";
  EXPECT_FALSE(DirectoryExists(deep));
  // Creates the three missing levels in one call and accepts a trailing separator.
  EXPECT_TRUE(ForceDirectories(deep + "\\"));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));       // a folder is not a file
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  // Unlike ForceDirectories, CreateDir reports failure for a folder that exists.
  EXPECT_FALSE(CreateDir(deep));
  EXPECT_TRUE(RemoveDir(deep));
  EXPECT_FALSE(DirectoryExists(deep));
  EXPECT_THROW(ForceDirectories(""), EInOutError);

  AnsiString saved = GetCurrentDir();
  // Asserted, because the relative names below would otherwise create folders somewhere else.
  ASSERT_TRUE(SetCurrentDir(dir.Path()));
  EXPECT_TRUE(ForceDirectories("relative"));  // no folder part
  EXPECT_TRUE(DirectoryExists(dir / "relative"));
  // Short relative names are names like any other, at each level.
  for (const char* name : {"d", "db", "ab\\c", "e\\f\\", "g\\hi\\j"}) {
    EXPECT_TRUE(ForceDirectories(name)) << name;
    EXPECT_TRUE(DirectoryExists(dir / name)) << name;
  }
  // Windows keeps the current directory open, which would prevent the scratch folder from being
  // deleted.
  SetCurrentDir(saved);
  // Roots are there already.
  AnsiString drive = saved.substr(0, 2);
  // With a current folder on drive C these are "C:" and "C:\"; walking up to the parents has to
  // end there.
  for (const AnsiString& root : {drive, drive + "\\"}) EXPECT_TRUE(ForceDirectories(root)) << root;
}

TEST(Files, HandleLevelAccess) {
  ScratchFolder dir;
  AnsiString name = dir / "data.bin";
  THandle h = FileCreate(name);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileWrite(h, "0123456789", 10), 10);
  // The last argument is the origin: 0 for the start, 1 for the current position, 2 for the end.
  // The result is the new position from the start.
  EXPECT_EQ(FileSeek(h, 0, 2), 10);
  EXPECT_EQ(FileSeek(h, 4, 0), 4);
  char buf[8] = {};
  EXPECT_EQ(FileRead(h, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "456");
  // Reading 3 bytes from position 4 ended at 7, and two back from there is 5.
  EXPECT_EQ(FileSeek(h, -2, 1), 5);
  FileClose(h);
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(FileSizeByName(name), 10);

  // A reader that denies writing keeps writers out, but not other readers.
  THandle reader = FileOpen(name, fmOpenRead | fmShareDenyWrite);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The second open itself denies nothing; it fails because it asks for write access, which the
  // first handle refuses to others.
  EXPECT_EQ(FileOpen(name, fmOpenReadWrite | fmShareDenyNone), INVALID_HANDLE_VALUE);
  THandle second = FileOpen(name, fmOpenRead | fmShareDenyNone);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  FileClose(second);
  // Both readers must be closed first, since an exclusive open fails while another handle is open.
  FileClose(reader);
  // An exclusive open keeps everyone out.
  THandle exclusive = FileOpen(name, fmOpenReadWrite | fmShareExclusive);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileOpen(name, fmOpenRead | fmShareDenyNone), INVALID_HANDLE_VALUE);
  FileClose(exclusive);

  EXPECT_EQ(FileOpen(dir / "missing", fmOpenRead), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileSizeByName(dir / "missing"), -1);
}

TEST(Files, DatesAndAttributes) {
  ScratchFolder dir;
  AnsiString name = dir / "dated.txt";
  WriteFileBytes(name, "x");
  // The seconds are even on purpose: a packed file date counts in steps of two seconds, so an odd
  // value would not survive the round trip.
  const TDateTime when = EncodeDate(2020, 5, 17) + EncodeTime(10, 20, 30, 0);
  const int age = DateTimeToFileDate(when);
  EXPECT_DOUBLE_EQ(FileDateToDateTime(age), when);
  // Packed file dates begin in 1980, so an earlier day gives 0.
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0);

  EXPECT_EQ(FileSetDate(name, age), 0);
  EXPECT_EQ(FileAge(name), age);
  THandle h = FileOpen(name, fmOpenReadWrite);
  EXPECT_EQ(FileGetDate(h), age);
  // Sets the next day through the handle, so the check by name after closing cannot pass on the
  // date set before.
  EXPECT_EQ(FileSetDate(h, DateTimeToFileDate(when + 1)), 0);
  FileClose(h);
  EXPECT_DOUBLE_EQ(FileDateToDateTime(FileAge(name)), when + 1);
  EXPECT_EQ(FileAge(dir / "missing"), -1);

  EXPECT_EQ(FileSetAttr(name, faReadOnly), 0);
  EXPECT_TRUE(FileGetAttr(name) & faReadOnly);
  EXPECT_FALSE(DeleteFile(name));  // read-only
  // The attribute has to be cleared again, or the file could not be deleted.
  EXPECT_EQ(FileSetAttr(name, 0), 0);
  EXPECT_FALSE(FileGetAttr(name) & faReadOnly);
  EXPECT_EQ(FileGetAttr(dir / "missing"), -1);
  EXPECT_NE(FileSetAttr(dir / "missing", 0), 0);
}

TEST(Files, RenameAndDelete) {
  ScratchFolder dir;
  WriteFileBytes(dir / "a", "A");
  WriteFileBytes(dir / "b", "B");
  // The refused rename must leave "a" where it is; the next rename depends on it.
  EXPECT_FALSE(RenameFile(dir / "a", dir / "b"));  // the target exists
  EXPECT_TRUE(RenameFile(dir / "a", dir / "c"));
  EXPECT_FALSE(FileExists(dir / "a"));
  EXPECT_EQ(ReadFileBytes(dir / "c"), "A");
  EXPECT_TRUE(DeleteFile(dir / "c"));
  EXPECT_FALSE(DeleteFile(dir / "c"));
}

TEST(Files, FindFirstSkipsExcludedAttributes) {
  ScratchFolder dir;
  WriteFileBytes(dir / "one.txt", "1");
  WriteFileBytes(dir / "two.txt", "22");
  WriteFileBytes(dir / "hidden.txt", "h");
  SetFileAttributesA((dir / "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  CreateDir(dir / "sub");

  // Gathers the names in a set, because the order of a directory search is not fixed. A result of
  // 0 means an entry was found.
  auto names = [&](const AnsiString& mask, int attr) {
    std::set<AnsiString> found;
    TSearchRec sr;
    for (int r = FindFirst(mask, attr, sr); r == 0; r = FindNext(sr)) {
      found.insert(sr.Name);
      if (sr.Name == "two.txt") {
        EXPECT_EQ(sr.Size, 2);
        EXPECT_EQ(sr.Attr & faDirectory, 0);
        // Dates count in days, so the tolerance is one hour; a time wrongly left in UTC would show
        // up in zones further away than that.
        EXPECT_NEAR(FileDateToDateTime(sr.Time), Now(), 1.0 / 24);
      }
    }
    FindClose(sr);
    return found;
  };
  // The attribute argument adds kinds of entries to the plain files: with 0 the hidden file and
  // the folder are left out, and faDirectory also brings in "." and "..".
  EXPECT_EQ(names(dir / "*", 0), (std::set<AnsiString>{"one.txt", "two.txt"}));
  EXPECT_EQ(names(dir / "*.txt", faHidden),
            (std::set<AnsiString>{"one.txt", "two.txt", "hidden.txt"}));
  EXPECT_EQ(names(dir / "*", faDirectory),
            (std::set<AnsiString>{".", "..", "one.txt", "two.txt", "sub"}));
  TSearchRec sr;
  EXPECT_EQ(FindFirst(dir / "*.none", faAnyFile, sr), ERROR_FILE_NOT_FOUND);
}

TEST(Files, ProgramParameters) {
  // Ties the test to the name of its executable; building it under another name fails here.
  EXPECT_EQ(ExtractFileName(LowerCase(ParamStr(0))), "framework_tests.exe");
  EXPECT_TRUE(FileExists(ParamStr(0)));
  EXPECT_EQ(ParamStr(ParamCount() + 1), "");
}

TEST(TextFiles, WriteAppendAndReadLines) {
  ScratchFolder dir;
  AnsiString name = dir / "Log.txt";
  {
    TextFile f;
    AssignFile(f, name);
    Append(f);  // creates the missing file
    Writeln(f, "first");
    CloseFile(f);
  }
  EXPECT_EQ(ReadFileBytes(name), "first\r\n");
  {
    TextFile f;
    AssignFile(f, name);
    Append(f);
    // Write adds no line end, so this and the next call form the single line "second".
    Write(f, "sec");
    Writeln(f, "ond");
    Writeln(f);
  }  // closed by the object
  EXPECT_EQ(ReadFileBytes(name), "first\r\nsecond\r\n\r\n");

  TextFile f;
  AssignFile(f, name);
  Reset(f);
  std::vector<AnsiString> lines;
  while (!Eof(f)) {
    AnsiString line;
    Readln(f, line);
    lines.push_back(line);
  }
  CloseFile(f);
  // The final line end closes the blank line and does not start a fourth one.
  EXPECT_EQ(lines, (std::vector<AnsiString>{"first", "second", ""}));

  // The object keeps its assigned name after closing, and Rewrite drops the old content.
  Rewrite(f);
  Writeln(f, "only");
  CloseFile(f);
  EXPECT_EQ(ReadFileBytes(name), "only\r\n");
}

TEST(TextFiles, ReadsEveryLineEndAndLongFiles) {
  ScratchFolder dir;
  AnsiString name = dir / "mixed.txt";
  // A lone LF, a lone CR and a CR LF pair each end one line. The two pairs in a row give one blank
  // line, and the last line counts without any end.
  WriteFileBytes(name, "a\nb\rc\r\n\r\nlast");
  TextFile f;
  f.Assign(name);
  f.Reset();
  std::vector<AnsiString> lines;
  while (!f.Eof()) lines.push_back(f.ReadLn());
  EXPECT_EQ(lines, (std::vector<AnsiString>{"a", "b", "c", "", "last"}));
  EXPECT_EQ(f.ReadLn(), "");  // past the end
  f.Close();

  AnsiString big(3000, 'x');
  f.Rewrite();
  for (int i = 0; i < 10; ++i) f.WriteLn(big + IntToStr(i));
  f.Close();
  // Each line has 3000 letters, one digit and two bytes of line end.
  EXPECT_EQ(FileSizeByName(name), 10 * 3003);
  f.Reset();
  // The digit differs from line to line, so a lost or repeated line would be noticed.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.ReadLn(), big + IntToStr(i));
  EXPECT_TRUE(f.Eof());
}

TEST(TextFiles, FailuresRaiseInOutErrors) {
  ScratchFolder dir;
  TextFile f;
  f.Assign(dir / "missing.txt");
  try {
    f.Reset();
    // Reached when nothing was raised; it ends the test.
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), 2);
    EXPECT_EQ(e.Message(), "File not found");
  }
  // The failed Reset leaves the file closed, so reading and writing raise as well.
  EXPECT_FALSE(f.IsOpen());
  EXPECT_THROW(f.ReadLn(), EInOutError);
  EXPECT_THROW(f.WriteLn("x"), EInOutError);
  // Creates the missing file and opens it for output, which is why the read after it still raises.
  f.Rewrite();
  EXPECT_THROW(f.ReadLn(), EInOutError);  // not open for input

  // A file that someone else holds exclusively cannot be appended to.
  AnsiString locked = dir / "locked.txt";
  THandle h = FileCreate(locked);
  TextFile g;
  g.Assign(locked);
  try {
    g.Append();
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ERROR_SHARING_VIOLATION);
  }
  FileClose(h);
}

}  // namespace
