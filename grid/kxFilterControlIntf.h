// What the filter builder and the custom filter dialog ask of the data they
// filter: its filterable items by position and its filter criteria. A grid
// view answers it; no reference is counted.
#pragma once

#include "System.h"
#include "kxValueTypes.h"

class TComponent;
class TkxCustomEditProperties;
class TkxDataFilterCriteria;

struct IkxFilterControl : IInterface {
  KL_INTERFACE_ID(IkxFilterControl, "{8E14C7A2-5D39-4B60-A1F8-3B72D9E0C516}")
  virtual void GetCaption(int AIndex, AnsiString& ACaption) = 0;
  virtual int GetCount() = 0;
  virtual TkxDataFilterCriteria* GetCriteria() = 0;
  // The object the criteria name the item by.
  virtual TObject* GetItemLink(int AIndex) = 0;
  virtual void GetFieldName(int AIndex, AnsiString& AFieldName) = 0;
  virtual TkxCustomEditProperties* GetProperties(int AIndex) = 0;
  virtual TkxValueTypeClass GetValueType(int AIndex) = 0;

 protected:
  ~IkxFilterControl() = default;
};

// What a filter builder is told its link through: the component that answers
// IkxFilterControl (the filter dialogs hand the builder their view this way).
struct IkxFilterControlLinkable : IInterface {
  KL_INTERFACE_ID(IkxFilterControlLinkable, "{5B0E6F3D-92C4-4E1A-8D57-C4A19B3E7F20}")
  virtual void SetLinkComponent(TComponent* AComponent) = 0;

 protected:
  ~IkxFilterControlLinkable() = default;
};
