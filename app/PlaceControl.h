// A control of a form built in code: named, on the form, at its place.
#pragma once

#include "ComCtrls.h"
#include "Forms.h"

template <class T>
T* PlaceControl(TForm* Form, const char* Name, int Left, int Top, int Width, int Height) {
  T* control = Create<T>(Form);
  control->SetName(Name);
  control->SetParent(Form);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}

// The same on a page or panel of the form: owned by Owner, shown on Parent.
template <class T>
T* PlaceControl(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top,
                int Width, int Height) {
  T* control = Create<T>(Owner);
  control->SetName(Name);
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}

// A page of a wizard's page control: it has no tab, the buttons move between
// the pages.
inline TTabSheet* WizardPage(TForm* Form, TPageControl* Pages, const char* Name) {
  TTabSheet* sheet = Create<TTabSheet>(Form);
  sheet->SetName(Name);
  sheet->SetPageControl(Pages);
  sheet->SetTabVisible(false);
  return sheet;
}
