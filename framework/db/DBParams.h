// Parameters of queries: TParam holds one named value with its data type,
// TParams the parameters of one statement, parsed out of its SQL text.
#pragma once

#include "DBTypes.h"

// One named value. Writing through a typed member (AsInteger, AsString...)
// also sets DataType; writing Value sets it from the variant's type while it
// is ftUnknown. Bound tells whether a value was given.
class TParam : public TCollectionItem {
  KL_CLASS_EXTERN(TParam, TCollectionItem)
 public:
  explicit TParam(TCollection* Collection) : TCollectionItem(Collection) {}

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& Value) { name_ = Value; }
  TFieldType DataType() const { return dataType_; }
  // Converts a value already held to the new type; one that does not convert is cleared.
  void SetDataType(TFieldType Value);
  TParamType ParamType() const { return paramType_; }
  void SetParamType(TParamType Value) { paramType_ = Value; }
  bool Bound() const { return bound_; }
  void SetBound(bool Value) { bound_ = Value; }

  const Variant& Value() const { return data_; }
  void SetValue(const Variant& Value);
  bool IsNull() const { return data_.IsNull() || data_.IsEmpty(); }
  // No value (Unassigned); the data type stays.
  void Clear() { data_ = Unassigned(); }

  AnsiString AsString() const;
  void SetAsString(const AnsiString& Value);
  AnsiString AsMemo() const { return AsString(); }
  void SetAsMemo(const AnsiString& Value);
  int AsInteger() const;
  void SetAsInteger(int Value);
  int AsSmallInt() const { return AsInteger(); }
  void SetAsSmallInt(int Value);
  double AsFloat() const;
  void SetAsFloat(double Value);
  Currency AsCurrency() const;
  void SetAsCurrency(Currency Value);
  bool AsBoolean() const;
  void SetAsBoolean(bool Value);
  TDateTime AsDate() const { return AsDateTime(); }
  void SetAsDate(TDateTime Value);
  TDateTime AsTime() const { return AsDateTime(); }
  void SetAsTime(TDateTime Value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime Value);

  // The field's name, data type and value; Bound becomes true.
  void AssignField(TField* Field);
  // The field's data type and the given value; Bound becomes true.
  void AssignFieldValue(TField* Field, const Variant& Value);
  void Assign(TPersistent* Source) override;
  AnsiString GetDisplayName() override { return name_.empty() ? ClassName() : name_; }

 private:
  AnsiString name_;
  TFieldType dataType_ = ftUnknown;
  TParamType paramType_ = ptUnknown;
  Variant data_;
  bool bound_ = false;
};

class TParams : public TCollection {
  KL_CLASS_EXTERN(TParams, TCollection)
 public:
  explicit TParams(TPersistent* AOwner = nullptr);

  TParam* Items(int Index) const { return static_cast<TParam*>(TCollection::Items(Index)); }
  TParam* operator[](int Index) const { return Items(Index); }
  TParam* AddParameter() { return static_cast<TParam*>(TCollection::Add()); }
  TParam* CreateParam(TFieldType DataType, const AnsiString& Name, TParamType ParamType);
  // The parameter of that name (ignoring case), or nil.
  TParam* FindParam(const AnsiString& Name) const;
  // EDatabaseError "Parameter 'x' not found" (prefixed by the owner's name) when none.
  TParam* ParamByName(const AnsiString& Name) const;
  // The parameters named in a ';'-separated list (each must exist).
  std::vector<TParam*> GetParamList(const AnsiString& ParamNames) const;
  // One name: that parameter's value; several: a variant array of their values.
  Variant ParamValues(const AnsiString& ParamNames) const;
  void SetParamValues(const AnsiString& ParamNames, const Variant& Values);

  // The ":name" parameters of an SQL text, in order of first use; a name used
  // again is the same parameter (names compare ignoring case). A name is
  // letters, digits, "_" and bytes above 127 starting with a letter, "_" or
  // such a byte, or any text in double quotes (:"my name"); so times such as
  // #10:30# are no parameters. Text between quotes ('...', "...", `...`) and
  // in [brackets] is skipped; "::" stands for one colon. With DoCreate the
  // parameters are replaced by those found (values are not kept; see
  // AssignValues). Answers the text with every parameter replaced by "?".
  AnsiString ParseSQL(const AnsiString& SQL, bool DoCreate);
  // Takes the values (and types) of the parameters of Value with the same names.
  void AssignValues(TParams* Value);
  // Unbound parameters take the values of the fields of the same names of
  // Master's current record (a detail query following its master).
  void AssignFromDataSet(TDataSet* Master);
  bool IsEqual(TParams* Value) const;

  TPersistent* GetOwner() override { return owner_; }
  void Assign(TPersistent* Source) override;

 private:
  TPersistent* owner_;
};
