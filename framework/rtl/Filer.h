// Component streaming: the binary component format ("TPF0"), its tagged
// values, and the reader and writer that store components with their
// published properties, the extra properties they define (DefineProperties),
// their collections and their children.
//
// A stream holds "TPF0", then one component: its class name and name as
// short strings (a length byte and the characters), its properties (a short
// string with the property's path and one tagged value each) ended by an
// empty name, its children the same way, ended by a zero byte.
#pragma once

#include <cstdint>
#include <vector>

#include "Classes.h"
#include "TypInfo.h"
#include "Variants.h"

class TReader;
class TWriter;

inline constexpr const char* SInvalidImage = "Invalid stream format";
inline constexpr const char* SInvalidPropertyPath = "Invalid property path";

// The tag byte in front of every value; the numbers are the stored format.
enum TValueType : uint8_t {
  vaNull,        // end of a list; the Null identifier
  vaList,        // values up to a vaNull
  vaInt8,        // 1 byte, signed
  vaInt16,       // 2 bytes, signed
  vaInt32,       // 4 bytes, signed
  vaExtended,    // 10 bytes, x87 extended
  vaString,      // a length byte and the characters
  vaIdent,       // an identifier as a short string
  vaFalse,       //
  vaTrue,        //
  vaBinary,      // a 32-bit length and the bytes
  vaSet,         // the members' identifiers as short strings, ended by an empty one
  vaLString,     // a 32-bit length and the characters
  vaNil,         // no object; the nil identifier
  vaCollection,  // the items' property lists, ended by a vaNull
  vaSingle,      // 4 bytes, IEEE single
  vaCurrency,    // 8 bytes, the value times 10,000
  vaDate,        // 8 bytes, IEEE double
  vaWString,     // a 32-bit count and the UTF-16 units
  vaInt64        // 8 bytes, signed
};

// The four bytes that start a component stream.
inline constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};

using TReaderProc = TEvent<void(TReader* Reader)>;
using TWriterProc = TEvent<void(TWriter* Writer)>;
using TStreamProc = TEvent<void(TStream* Stream)>;

// What readers and writers share: the stream, the component being stored
// (Root), and the properties a class defines beyond its published ones.
class TFiler : public TObject {
  KL_CLASS_EXTERN(TFiler, TObject)
 public:
  explicit TFiler(TStream* Stream) : stream_(Stream) {}

  // A property stored through ReadData and WriteData; written only when
  // HasData is true.
  virtual void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                              bool HasData) = 0;
  // A property stored as raw bytes (vaBinary): WriteData writes them into a
  // stream; ReadData gets a stream holding exactly those bytes.
  virtual void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData,
                                    TStreamProc WriteData, bool HasData) = 0;

  TStream* Stream() const { return stream_; }
  TComponent* Root() const { return root_; }
  void SetRoot(TComponent* Value) { root_ = Value; }
  // The component whose owned components references are named relative to.
  TComponent* LookupRoot() const { return root_; }
  // What the stored values are compared with; there are no inherited forms
  // at run time, so always nil.
  TPersistent* Ancestor() const { return nullptr; }

 private:
  TStream* stream_;
  TComponent* root_ = nullptr;
};

// Writes values and components to a stream.
class TWriter : public TFiler {
  KL_CLASS_EXTERN(TWriter, TFiler)
 public:
  using TFiler::TFiler;

  void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;

  // Raw bytes, without a tag.
  void Write(const void* Buf, int Count);
  void WriteValue(TValueType Value);
  void WriteSignature();
  // A short string without a tag; more than 255 characters raise EWriteError.
  void WriteStr(const AnsiString& Value);

  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
  // The smallest of vaInt8, vaInt16, vaInt32 (and vaInt64) that holds the value.
  void WriteInteger(int64_t Value);
  // Up to 255 characters vaString, longer vaLString.
  void WriteString(const AnsiString& Value);
  void WriteWideString(const WideString& Value);
  void WriteChar(char Value) { WriteString(AnsiString(1, Value)); }
  void WriteWideChar(wchar_t Value) { WriteWideString(WideString(1, Value)); }
  void WriteFloat(double Value);
  void WriteSingle(float Value);
  void WriteCurrency(Currency Value);
  void WriteDate(TDateTime Value);
  // vaIdent, except "False", "True", "nil" and "Null", which have tags of their own.
  void WriteIdent(const AnsiString& Ident);
  // The identifiers of the members of Value (ElementType: the set's type or
  // its element type).
  void WriteSet(int64_t Value, PTypeInfo ElementType);
  // Empty, Null, numbers, strings, Booleans, dates and one-dimensional arrays
  // (as lists); other types as their text, or EWriteError.
  void WriteVariant(const Variant& Value);

  // The items of a collection, each as a list of its properties.
  void WriteCollection(TCollection* Value);
  // The stored published properties of Instance (not equal to their defaults),
  // nested persistent objects under "Property.", then what it defines.
  void WriteProperties(TPersistent* Instance);
  void WriteProperty(TPersistent* Instance, PPropInfo PropInfo);
  // A component with its properties and its children (GetChildren).
  void WriteComponent(TComponent* Component);
  // The signature, then Root as the root component.
  void WriteRootComponent(TComponent* Root);

 private:
  void WritePropName(const AnsiString& Name);
  AnsiString propPath_;
};

// Reads values and components from a stream. A tag that is no value type,
// or lists, collections or components nested deeper than MaxStreamNesting,
// raise EReadError "Stream read error"; a value of the wrong type for what is
// read, EReadError "Invalid property value".
class TReader : public TFiler {
  KL_CLASS_EXTERN(TReader, TFiler)
 public:
  using TFiler::TFiler;

  // Reads a defined property when it is the one being read.
  void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;

  // Raw bytes, without a tag.
  void Read(void* Buf, int Count);
  TValueType ReadValue();
  // The next tag, left in the stream.
  TValueType NextValue();
  // The next byte ends a list (a vaNull tag, or the empty name that ends a
  // list of properties or components); it is left in the stream.
  bool EndOfList();
  // Reads the tag and checks it (EReadError "Invalid property value").
  void CheckValue(TValueType Value);
  void ReadSignature();
  AnsiString ReadStr();

  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }
  bool ReadBoolean();
  int ReadInteger();
  int64_t ReadInt64();
  AnsiString ReadString();
  WideString ReadWideString();
  char ReadChar();
  wchar_t ReadWideChar();
  double ReadFloat();
  float ReadSingle();
  Currency ReadCurrency();
  TDateTime ReadDate();
  // vaIdent, or "False", "True", "nil" and "Null" from their tags.
  AnsiString ReadIdent();
  int64_t ReadSet(PTypeInfo ElementType);
  Variant ReadVariant();
  // Skips one value of any type.
  void SkipValue();

  // Clears the collection and reads its items (after vaCollection).
  void ReadCollection(TCollection* Collection);
  // One property (name and value) into Instance: a published property along
  // its path, or one that the object at the end of the path defines.
  void ReadProperty(TPersistent* Instance);
  // A component: Component itself, or a new one of the stored class (from the
  // class registry) owned by Owner and placed in Parent.
  TComponent* ReadComponent(TComponent* Component);
  // The signature and a root component, into Root or a new one of the stored
  // class; Loaded follows for every component read, after references to
  // components are resolved.
  TComponent* ReadRootComponent(TComponent* Root);

  TComponent* Owner() const { return owner_; }
  void SetOwner(TComponent* Value) { owner_ = Value; }
  TComponent* Parent() const { return parent_; }
  void SetParent(TComponent* Value) { parent_ = Value; }

 private:
  struct TFixup {
    TPersistent* instance;
    PPropInfo prop;
    AnsiString name;
  };
  struct TLoaded {
    TComponent* component;
    TLiveToken alive;
  };
  void ReadData(TComponent* Instance);
  void ReadPropValue(TPersistent* Instance, PPropInfo PropInfo);
  void ResolveFixups();
  int32_t ReadInt32();

  AnsiString propName_;  // the defined property being looked for
  TComponent* owner_ = nullptr;
  TComponent* parent_ = nullptr;
  std::vector<TLoaded> loaded_;  // components read, to be told Loaded
  std::vector<TFixup> fixups_;   // component references to resolve
  bool reading_ = false;         // inside the outermost ReadData
  int depth_ = 0;                // nesting of what is being read
};

// Writes Instance as the root of a component stream.
void WriteComponentToStream(TStream* Stream, TComponent* Instance);
// Reads the root component of a component stream into Instance (nil: a new
// component of the stored class, from the class registry).
TComponent* ReadComponentFromStream(TStream* Stream, TComponent* Instance);
