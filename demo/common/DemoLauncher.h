// What every demo program shares: its one argument names the form to show,
// the form becomes the main form titled after the work it shows, and an
// unknown argument lists the forms there are.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Forms.h"
#include "StartupTable.h"

struct DemoEntry {
  const char* argument;
  const char* title;
  // Makes the form the application's main form.
  TCustomForm* (*create)();
};

template <class T>
TCustomForm* CreateMainForm() {
  T* form = nullptr;
  Application->CreateForm(form);
  return form;
}

// Runs the form the command line names among Demos with Units started;
// Program names the demo in its message boxes. Answers the exit code.
inline int RunDemo(const char* Program, const std::vector<DemoEntry>& Demos,
                   std::vector<TUnitEntry> Units) {
  std::string argument = __argc > 1 ? __argv[1] : Demos.front().argument;
  const DemoEntry* demo = nullptr;
  for (const DemoEntry& d : Demos)
    if (!demo && argument == d.argument) demo = &d;
  if (!demo) {
    std::string text = "Unknown form \"" + argument + "\". The forms are:\n";
    for (const DemoEntry& d : Demos) text += std::string(d.argument) + "  " + d.title + "\n";
    MessageBoxA(nullptr, text.c_str(), Program, MB_OK | MB_ICONINFORMATION);
    return 2;
  }
  TStartupTable units(std::move(Units));
  try {
    units.Initialize();
    Application->Initialize();
    Application->SetTitle(demo->title);
    demo->create()->SetCaption(demo->title);
    Application->Run();
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), Program, MB_OK | MB_ICONSTOP);
    return 1;
  }
  units.Finalize();
  return 0;
}
