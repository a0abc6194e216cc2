#include "kxDBValueReader.h"

#include "kxDataFields.h"

namespace {

TkxCustomDataField* DataFieldOf(TkxValueDef* AValueDef) {
  TObject* link = AValueDef ? AValueDef->GetLinkObject() : nullptr;
  return Is<TkxCustomDataField>(link) ? static_cast<TkxCustomDataField*>(link) : nullptr;
}

}  // namespace

TField* TkxValueDefDBReader::GetField(TkxValueDef* AValueDef) {
  auto* bound = dynamic_cast<IkxDBBoundDataField*>(DataFieldOf(AValueDef));
  return bound ? bound->GetBoundField() : nullptr;
}

AnsiString TkxValueDefDBReader::GetDisplayText(TkxValueDef* AValueDef) {
  TField* field = GetField(AValueDef);
  return field ? field->DisplayText() : TkxValueDefReader::GetDisplayText(AValueDef);
}

Variant TkxValueDefDBReader::GetValue(TkxValueDef* AValueDef) {
  TField* field = GetField(AValueDef);
  if (!field) return TkxValueDefReader::GetValue(AValueDef);
  // Every kind of field answers Null for a null value: one read of the
  // record's data instead of two, for every value of every record loaded.
  return field->Value();
}

bool TkxValueDefDBReader::IsInternalValueDef(TkxValueDef* AValueDef) {
  TkxCustomDataField* field = DataFieldOf(AValueDef);
  return field && field->IsValueDefInternal();
}

KL_CLASS_IMPL(TkxValueDefDBReader)
