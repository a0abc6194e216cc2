// The toolbar family's demo program. Its one argument names the form to show:
//   toolbars_demo.exe 59     a balloon hint over a button
// Each form is titled after the work it shows.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "ClassRegistry.h"
#include "DemoForms.h"
#include "Forms.h"
#include "Pictures.h"
#include "StartupTable.h"

namespace {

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

const DemoEntry demos[] = {
    {"59", "Small controls balloon hints", CreateMainForm<TBalloonHintsForm>},
};

const DemoEntry* FindDemo(const std::string& argument) {
  for (const DemoEntry& d : demos)
    if (argument == d.argument) return &d;
  return nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::string argument = __argc > 1 ? __argv[1] : demos[0].argument;
  const DemoEntry* demo = FindDemo(argument);
  if (!demo) {
    std::string text = "Unknown form \"" + argument + "\". The forms are:\n";
    for (const DemoEntry& d : demos) text += std::string(d.argument) + "  " + d.title + "\n";
    MessageBoxA(nullptr, text.c_str(), "Toolbars demo", MB_OK | MB_ICONINFORMATION);
    return 2;
  }
  TStartupTable units({ClassRegistryUnit, GraphicsUnit, FormsUnit, BalloonHintUnit});
  try {
    units.Initialize();
    Application->Initialize();
    Application->SetTitle(demo->title);
    demo->create()->SetCaption(demo->title);
    Application->Run();
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), "Toolbars demo", MB_OK | MB_ICONSTOP);
    return 1;
  }
  units.Finalize();
  return 0;
}
