// Fills a record of a dataset-bound controller from the dataset's current record.
#pragma once

#include "DB.h"
#include "kxDataStorage.h"

// A data field bound to a field of the dataset.
class IkxDBBoundDataField {
 public:
  // The dataset field, or nil while unbound.
  virtual TField* GetBoundField() = 0;

 protected:
  ~IkxDBBoundDataField() = default;
};

class TkxValueDefDBReader : public TkxValueDefReader {
  KL_CLASS_EXTERN(TkxValueDefDBReader, TkxValueDefReader)
 public:
  TkxValueDefDBReader() = default;
  AnsiString GetDisplayText(TkxValueDef* AValueDef) override;
  Variant GetValue(TkxValueDef* AValueDef) override;
  bool IsInternalValueDef(TkxValueDef* AValueDef) override;
  // The dataset field of a definition, or nil.
  virtual TField* GetField(TkxValueDef* AValueDef);
};
