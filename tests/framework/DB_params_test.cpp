/*
 * Checks how a parameter list is built from SQL text, how values and types are kept in it, and how
 * it is filled from a data set. ParseSQL swaps each named parameter for a question mark and, if
 * asked, creates the list entries, which the tests then find by name. Two states are kept apart
 * throughout: whether a parameter is Null, and whether it is bound, meaning that a value was given
 * to it.
 */
#include <gtest/gtest.h>

#include "MemDataSet.h"

using namespace dbtest;

namespace {

std::vector<AnsiString> Names(const TParams* params) {
  std::vector<AnsiString> names;
  for (int i = 0; i < params->Count(); ++i) names.push_back(params->Items(i)->Name());
  return names;
}

TEST(ParamsParse, FindsNamedParametersInOrderOfFirstUse) {
  // Each use of a name becomes its own question mark, but the list gets one entry per name,
  // compared without regard to case and kept in its first spelling: three uses of paramkeyword
  // give three marks and one entry. A doubled colon shrinks to a single one, a quoted name may
  // contain spaces, and a colon with no name after it stays as it is.
  struct Case {
    const char* sql;
    std::vector<AnsiString> names;
    const char* replaced;
  } cases[] = {
      {"select * from History where PasswordID = :PasswordID \r\norder by DateChange desc",
       {"PasswordID"},
       "select * from History where PasswordID = ? \r\norder by DateChange desc"},
      {"Insert into Groups (Name,Parent) VALUES (:paramName,:paramParentID)",
       {"paramName", "paramParentID"},
       "Insert into Groups (Name,Parent) VALUES (?,?)"},
      // One name used nine times is one parameter.
      {"WHERE (((Passwords.ID) Like :paramkeyword )) OR (((Passwords.Password) Like  "
       ":paramkeyword )) OR (((Groups.Name) Like :PARAMKEYWORD ))",
       {"paramkeyword"},
       "WHERE (((Passwords.ID) Like ? )) OR (((Passwords.Password) Like  ? )) OR "
       "(((Groups.Name) Like ? ))"},
      {"Select Description,ID,:paramGroupID from Passwords",
       {"paramGroupID"},
       "Select Description,ID,? from Passwords"},
      // Literals, bracketed names, times and doubled colons are no parameters.
      {"where a = ':x' and b = \"*:y*\" and [c:d] = 1 and e < #1/2/2020 10:30:00#",
       {},
       "where a = ':x' and b = \"*:y*\" and [c:d] = 1 and e < #1/2/2020 10:30:00#"},
      {"select a::b, :p1+:p2 from t where x=:\"my name\"",
       {"p1", "p2", "my name"},
       "select a:b, ?+? from t where x=?"},
      {"select 1 from t where x = :", {}, "select 1 from t where x = :"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TParams* params = Create<TParams>(nullptr);
    EXPECT_EQ(params->ParseSQL(c.sql, true), c.replaced);
    EXPECT_EQ(Names(params), c.names);
    params->Free();
  }
}

TEST(ParamsParse, WithoutCreateTheParametersStay) {
  TParams* params = Create<TParams>(nullptr);
  params->CreateParam(ftInteger, "kept", ptInput);
  // Without the create flag the markers are still replaced, but the list is neither cleared nor
  // extended: no entry for a appears.
  EXPECT_EQ(params->ParseSQL("select :a", false), "select ?");
  EXPECT_EQ(Names(params), (std::vector<AnsiString>{"kept"}));
  params->Free();
}

TEST(Params, TypedWritesSetTheDataType) {
  TParams* params = Create<TParams>(nullptr);
  params->ParseSQL(":i :s :d :t :u :b :f", true);
  params->ParamByName("i")->SetAsInteger(5);
  params->ParamByName("s")->SetAsString("text");
  params->ParamByName("d")->SetAsDate(EncodeDate(2025, 3, 5));
  params->ParamByName("t")->SetAsDateTime(EncodeDate(2025, 3, 5) + 0.5);
  // SetValue on a parameter without a type takes the type from the value, here a float. f gets no
  // value and stays unknown.
  params->ParamByName("u")->SetValue(Variant(2.5));
  params->ParamByName("b")->SetAsBoolean(true);
  struct Case {
    const char* name;
    TFieldType type;
  } cases[] = {{"i", ftInteger}, {"s", ftString},  {"d", ftDate},   {"t", ftDateTime},
               {"u", ftFloat},   {"b", ftBoolean}, {"f", ftUnknown}};
  for (const Case& c : cases) EXPECT_EQ(params->ParamByName(c.name)->DataType(), c.type) << c.name;

  TParam* i = params->ParamByName("I");
  EXPECT_EQ(i->AsInteger(), 5);
  EXPECT_EQ(i->AsString(), "5");
  EXPECT_TRUE(i->Bound());
  EXPECT_FALSE(i->IsNull());
  EXPECT_DOUBLE_EQ(params->ParamByName("t")->AsDateTime(), EncodeDate(2025, 3, 5) + 0.5);
  EXPECT_EQ(params->ParamByName("d")->Value().Type(), varDate);
  TParam* f = params->FindParam("f");
  // A parameter that was never written reads as an empty text or 0 instead of raising, so callers
  // must ask IsNull to tell it from a real 0.
  EXPECT_TRUE(f->IsNull());
  EXPECT_FALSE(f->Bound());
  EXPECT_EQ(f->AsString(), "");
  EXPECT_EQ(f->AsInteger(), 0);
  f->SetValue(Null());
  EXPECT_TRUE(f->IsNull());
  EXPECT_TRUE(f->Bound());  // Null is a value given

  // A declared type converts values written later and those held.
  TParam* declared = params->CreateParam(ftInteger, "PasswordID", ptUnknown);
  // The declared type wins over the type of the value: the text "12" is held as an integer, and
  // the type does not turn into a string.
  declared->SetValue(Variant("12"));
  EXPECT_EQ(declared->DataType(), ftInteger);
  declared->SetDataType(ftString);
  EXPECT_EQ(declared->Value().Type(), varString);
  declared->SetValue(Variant("abc"));
  declared->SetDataType(ftInteger);  // does not convert: cleared
  EXPECT_TRUE(declared->IsNull());

  EXPECT_EQ(params->FindParam("none"), nullptr);
  ExpectRaises([&] { params->ParamByName("none"); }, "Parameter 'none' not found");
  params->Free();
}

TEST(Params, ValuesByNameListsAssignmentAndComparison) {
  TParams* params = Create<TParams>(nullptr);
  params->ParseSQL(":a :b", true);
  // Names are separated by semicolons and matched with the array by position. Reading a single
  // name gives the plain value, not an array of one.
  params->SetParamValues("a;b", VarArrayOf({Variant(1), Variant("two")}));
  Variant both = params->ParamValues("a;b");
  EXPECT_EQ(both[0].AsInteger(), 1);
  EXPECT_EQ(both[1].AsString(), "two");
  EXPECT_EQ(params->ParamValues("b").AsString(), "two");

  TParams* copy = Create<TParams>(nullptr);
  copy->Assign(params);
  EXPECT_TRUE(copy->IsEqual(params));
  // Writing to the copy must make the lists differ, which shows that Assign copied the values and
  // does not share them.
  copy->ParamByName("b")->SetAsString("three");
  EXPECT_FALSE(copy->IsEqual(params));

  // New SQL keeps the values of the parameters that remain.
  TParams* next = Create<TParams>(nullptr);
  next->ParseSQL(":b :c", true);
  // Values are matched by name, not by position: b is second in the old list and first in the new
  // one. The old a has no counterpart and is passed over.
  next->AssignValues(copy);
  EXPECT_EQ(next->ParamByName("b")->AsString(), "three");
  EXPECT_TRUE(next->ParamByName("c")->IsNull());
  params->Free();
  copy->Free();
  next->Free();
}

TEST(Params, UnboundParametersFollowTheMastersFields) {
  TComponent* owner = Create<TComponent>(nullptr);
  TMemDataSet* master = MakePeople(owner);
  master->Open();
  master->SetRecNo(3);
  TParams* params = Create<TParams>(nullptr);
  params->ParseSQL("select * from Pets where Id = :ID and Name = :name", true);
  // Setting a value binds the parameter, so the fill from the master below must leave it alone. ID
  // stays unbound even after being filled, which lets the second fill replace 3 with 4.
  params->ParamByName("name")->SetAsString("fixed");
  params->AssignFromDataSet(master);
  TParam* id = params->ParamByName("Id");
  EXPECT_EQ(id->AsInteger(), 3);
  EXPECT_EQ(id->DataType(), ftInteger);
  EXPECT_FALSE(id->Bound());  // free to follow the next record
  EXPECT_EQ(params->ParamByName("name")->AsString(), "fixed");
  master->Next();
  params->AssignFromDataSet(master);
  EXPECT_EQ(id->AsInteger(), 4);

  TParam* loose = params->CreateParam(ftUnknown, "Missing", ptInput);
  // An unbound parameter with no field of its name is an error and is not silently left Null.
  EXPECT_THROW(params->AssignFromDataSet(master), EDatabaseError);
  loose->Free();
  params->Free();
  owner->Free();
}

}  // namespace
