// Stands in for the browser and the mail program while the application's
// end-to-end tests run: appends its arguments, one line per start, to
// "launches.txt" beside itself.
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR CommandLine, int) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string log = path;
  log = log.substr(0, log.find_last_of('\\') + 1) + "launches.txt";
  if (FILE* f = std::fopen(log.c_str(), "ab")) {
    std::fprintf(f, "%s\r\n", CommandLine);
    std::fclose(f);
  }
  return 0;
}
