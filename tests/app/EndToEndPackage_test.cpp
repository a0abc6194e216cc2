// The small program folder that scripts/package.sh makes (keyloom.exe and its
// two libraries without debug information), run as a person runs it: the
// master password typed into the log-in box opens the database and the main
// window shows it. The CTest test app_package makes the folder from this build
// and names it in KEYLOOM_PACKAGE_DIR; without that the case has nothing to run.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AppDriver.h"
#include "DatabasePath.h"
#include "FixtureDatabase.h"
#include "PlainDatabaseFile.h"

// A namespace of its own: joined sources share one unnamed namespace.
namespace package_e2e {

const char* const kProgramFiles[] = {"keyloom.exe", "ODA323x.DLL", "KLDAO35.DLL"};

// A folder named by a Linux path is reached through Wine's drive Z:.
std::string WindowsPath(std::string Path) {
  if (!Path.empty() && Path[0] == '/') Path = "Z:" + Path;
  for (char& c : Path)
    if (c == '/') c = '\\';
  while (Path.size() > 3 && Path.back() == '\\') Path.pop_back();
  return Path;
}

bool FileThere(const std::string& Path) {
  DWORD attributes = GetFileAttributesA(Path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a program file says about its debug information: the linker writes it
// as sections named ".debug_*" (long names stand in the string table after the
// symbols, as "/<offset>") and keeps a symbol table; stripping removes both.
struct TDebugInfo {
  bool Readable = false;
  bool SymbolTable = false;
  std::vector<std::string> DebugSections;
};

TDebugInfo ReadDebugInfo(const std::string& Path) {
  TDebugInfo info;
  const std::string image = FileText(Path);
  if (image.size() < sizeof(IMAGE_DOS_HEADER)) return info;
  IMAGE_DOS_HEADER dos;
  memcpy(&dos, image.data(), sizeof dos);
  const size_t nt = size_t(dos.e_lfanew);
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || nt + 4 + sizeof(IMAGE_FILE_HEADER) > image.size())
    return info;
  IMAGE_FILE_HEADER header;
  memcpy(&header, image.data() + nt + 4, sizeof header);
  size_t section = nt + 4 + sizeof header + header.SizeOfOptionalHeader;
  if (section + header.NumberOfSections * sizeof(IMAGE_SECTION_HEADER) > image.size()) return info;
  info.Readable = true;
  info.SymbolTable = header.PointerToSymbolTable != 0 || header.NumberOfSymbols != 0;
  const size_t strings = size_t(header.PointerToSymbolTable) + size_t(header.NumberOfSymbols) * 18;
  for (int i = 0; i < header.NumberOfSections; ++i, section += sizeof(IMAGE_SECTION_HEADER)) {
    IMAGE_SECTION_HEADER s;
    memcpy(&s, image.data() + section, sizeof s);
    std::string name(reinterpret_cast<const char*>(s.Name),
                     strnlen(reinterpret_cast<const char*>(s.Name), 8));
    if (name.size() > 1 && name[0] == '/' && header.PointerToSymbolTable) {
      const size_t at = strings + size_t(std::atoi(name.c_str() + 1));
      if (at < image.size()) name = image.c_str() + at;
    }
    if (name.compare(0, 6, ".debug") == 0 || name[0] == '/') info.DebugSections.push_back(name);
  }
  return info;
}

// The program's alias names Path while the driver lives (it restores the alias).
// The window class of the window that has the keyboard focus in Main's thread.
std::string FocusClass(HWND Main) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  char name[128] = {};
  if (GetGUIThreadInfo(GetWindowThreadProcessId(Main, nullptr), &info) && info.hwndFocus)
    GetClassNameA(info.hwndFocus, name, sizeof name);
  return name;
}

// The folder the CTest test made; empty when none was named.
std::string PackageFolder() {
  const char* folder = std::getenv("KEYLOOM_PACKAGE_DIR");
  return folder && *folder ? WindowsPath(folder) : std::string();
}

TEST(EndToEndPackage, TheSmallFolderHoldsTheProgramAndItsLibrariesWithoutDebugInformation) {
  const std::string package = PackageFolder();
  if (package.empty()) GTEST_SKIP() << "KEYLOOM_PACKAGE_DIR names no folder (set by app_package)";
  for (const char* name : kProgramFiles) {
    SCOPED_TRACE(name);
    const std::string file = package + "\\" + name;
    ASSERT_TRUE(FileThere(file)) << file;
    const TDebugInfo info = ReadDebugInfo(file);
    ASSERT_TRUE(info.Readable) << file << " is no program file";
    EXPECT_FALSE(info.SymbolTable);
    EXPECT_TRUE(info.DebugSections.empty()) << info.DebugSections.front();
  }
}

// The help beside the program: one page a person opens with a double click,
// holding the guide and the README's sections for users, its pictures in the
// folder beside it and its links leading within the page. (app_package_help
// has an XML reader check that the page is well-formed.)
TEST(EndToEndPackage, TheSmallFolderHoldsTheHelpPageWithItsPictures) {
  const std::string package = PackageFolder();
  if (package.empty()) GTEST_SKIP() << "KEYLOOM_PACKAGE_DIR names no folder (set by app_package)";
  const std::string page = FileText(package + "\\guide.html");
  ASSERT_EQ(page.compare(0, 15, "<!DOCTYPE html>"), 0) << page.substr(0, 80);
  for (const char* heading : {"Keyloom user's guide", "Backups", "Moving to another machine",
                              "What Keyloom protects, and what it does not",
                              "What Keyloom does not do"})
    EXPECT_NE(page.find(std::string(">") + heading + "</h"), std::string::npos) << heading;
  // Every picture is there; every link within the page has its target; no
  // link leads to the repository's Markdown files.
  int pictures = 0;
  for (size_t at = page.find("src=\""); at != std::string::npos; at = page.find("src=\"", at + 1)) {
    std::string name = page.substr(at + 5, page.find('"', at + 5) - at - 5);
    for (char& c : name)
      if (c == '/') c = '\\';
    EXPECT_TRUE(FileThere(package + "\\" + name)) << name;
    ++pictures;
  }
  EXPECT_GE(pictures, 2);
  for (size_t at = page.find("href=\"#"); at != std::string::npos;
       at = page.find("href=\"#", at + 1)) {
    const std::string id = page.substr(at + 7, page.find('"', at + 7) - at - 7);
    EXPECT_NE(page.find("id=\"" + id + "\""), std::string::npos) << "no target for #" << id;
  }
  EXPECT_EQ(page.find(".md\""), std::string::npos);
  EXPECT_EQ(page.find(".md#"), std::string::npos);
}

// The master password typed into the log-in box opens the database into the
// main window (the file decrypted in place while open) and logs the access.
TEST(EndToEndPackage, TheSmallFolderLogsInThroughTheLogInBoxAndShowsTheMainWindow) {
  const std::string package = PackageFolder();
  if (package.empty()) GTEST_SKIP() << "KEYLOOM_PACKAGE_DIR names no folder (set by app_package)";
  TAppDriver app;
  // The driver's folder holds the build's program: the small one replaces it.
  for (const char* name : kProgramFiles) app.CopyIn(package + "\\" + name, name);
  const std::string path = app / "Home.qxdb";
  MakeFixtureDatabase(path);
  // No expiry warning and no update check after the log-in.
  app.PutSettings("[ExpireOptions]\r\nshowwarning=0\r\n[Updates]\r\ncheckupdate=0\r\n");
  TAppDriver::NameTheDatabase(path);
  app.Start();

  HWND login = app.WaitForForm("TfrmEnterMasterPassword", " Keyloom");
  ASSERT_NE(login, nullptr) << "no log-in box";
  app.Type(login, kFixturePassword);
  app.Press(login, VK_RETURN);
  HWND main = app.WaitForForm("TfrmMain", " Keyloom - Home");
  ASSERT_NE(main, nullptr) << "no main window with the database open";
  EXPECT_TRUE(app.WaitForGone(login));
  EXPECT_TRUE(IsPlainDatabaseFile(path.c_str())) << "the open database is not the decrypted file";
  // The work after the log-in (the first group's accounts, the focus in the
  // search box) is over before the window closes.
  HWND bar = app.FindChild(main, "TColoredSizeGripSB");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(TAppDriver::WaitFor([&] {
    return TAppDriver::Text(bar).find(" items in ") != std::string::npos &&
           FocusClass(main) == "TEdit";
  })) << TAppDriver::Text(bar)
      << ", focus: " << FocusClass(main);

  const std::string log = FileText(app / "log.txt");
  EXPECT_NE(log.find("Home ... success"), std::string::npos) << log;
  // (The driver ends the program. Closing the window here meets, now and
  // then, the message "qryGroups: Cannot perform this operation on a closed
  // dataset." and the program does not end: a fault of the close, left to the
  // main window's own cases.)
}

}  // namespace package_e2e
