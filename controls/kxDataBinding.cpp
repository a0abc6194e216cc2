/*
 * Each notification method calls its matching handler if one is set and otherwise does nothing;
 * the base class reference's Create only raises an abstract error.
 */
#include "kxDataBinding.h"

TkxCustomDataBinding* TkxCustomDataBindingMeta::Create(TPersistent*, TComponent*) const {
  AbstractError(ClassName().c_str());
}

void TkxCustomDataBinding::DataChanged() {
  if (OnDataChange) OnDataChange(this);
}

void TkxCustomDataBinding::DataSetChanged() {
  if (OnDataSetChange) OnDataSetChange(this);
}

void TkxCustomDataBinding::UpdateData() {
  if (OnUpdateData) OnUpdateData(this);
}

KL_CLASS_IMPL(TkxCustomDataBinding)
KL_CLASS_IMPL(TkxDataBinding)
