// In-place editing: a host that shows many values (a grid, the filter
// builder) keeps no editor per cell. It takes one editor per properties
// object from an in-place editor list, places it over the cell, activates it
// and deactivates it when editing ends. The state an editor keeps for one
// host between activations lives in an edit data object that the host owns.
#pragma once

#include <vector>

#include "kxEdit.h"

class TkxCustomEditData;

// Class references of edit data: the virtual constructor with the editor.
class TkxCustomEditDataMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TkxCustomEditData* Create(TkxCustomEdit* AEdit) const;

  template <class Base, class C>
  class Ctor : public TMetaClass::Ctor<Base, C> {
   public:
    using TMetaClass::Ctor<Base, C>::Ctor;
    TkxCustomEditData* Create(TkxCustomEdit* AEdit) const override;
  };
};
using TkxCustomEditDataClass = const TkxCustomEditDataMeta*;

// What an editor keeps for one host cell or column between activations.
// Made reset-pending: the editor restores its remembered state once per
// fresh object. It outlives editors: a freed editor clears itself here.
class TkxCustomEditData : public TObject {
  KL_CLASS_META_EXTERN(TkxCustomEditData, TObject, TkxCustomEditDataMeta)
 public:
  explicit TkxCustomEditData(TkxCustomEdit* AEdit);
  ~TkxCustomEditData() override;

  // Nil once the editor is freed.
  TkxCustomEdit* Edit() const { return edit_; }
  bool ResetPending() const { return resetPending_; }
  void SetResetPending(bool Value) { resetPending_ = Value; }

 private:
  void EditFreed(TComponent* Sender);

  bool resetPending_ = true;
  TkxCustomEdit* edit_ = nullptr;
  TkxFreeNotificator* freeNotificator_ = nullptr;
};

template <class Base, class C>
TkxCustomEditData* TkxCustomEditDataMeta::Ctor<Base, C>::Create(TkxCustomEdit* AEdit) const {
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomEdit*>) {
    return Base::Create(AEdit);
  } else {
    return ::Create<C>(AEdit);
  }
}

// One cached editor and the key it was asked for by.
struct TkxInplaceEditListItem {
  TkxCustomEdit* Edit = nullptr;
  // The host's properties (GetEdit) or the editor's own (GetEditByPropertiesClass).
  TkxCustomEditProperties* Properties = nullptr;
};

// The list owns its editors: removing an entry frees its editor.
class TkxInplaceEditList : public TObject {
  KL_CLASS_EXTERN(TkxInplaceEditList, TObject)
 public:
  TkxInplaceEditList() = default;
  // Frees every cached editor, last entry first.
  ~TkxInplaceEditList() override;

  int Count() const { return static_cast<int>(items_.size()); }
  const TkxInplaceEditListItem& Items(int AIndex) const { return items_.at(AIndex); }

  // The editor cached for exactly this properties object (identity, not
  // equal settings), made on first request. Each call copies the host's
  // settings into the editor's own properties with its change events
  // discarded. A failing copy propagates; the entry stays.
  TkxCustomEdit* GetEdit(TkxCustomEditProperties* AProperties);
  // The first cached editor whose active properties are of exactly this
  // class (not a descendant), made on first request.
  TkxCustomEdit* GetEditByPropertiesClass(TkxCustomEditPropertiesClass APropertiesClass);
  // Frees and forgets the editor cached for this properties object; nothing
  // when there is none.
  void RemoveItem(TkxCustomEditProperties* AProperties);

 protected:
  // An in-place editor of the properties' editor class, without owner, hidden.
  virtual TkxCustomEdit* CreateEdit(TkxCustomEditProperties* AProperties);

 private:
  int IndexOf(TkxCustomEditProperties* AProperties) const;

  std::vector<TkxInplaceEditListItem> items_;
};
