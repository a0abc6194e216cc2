// What programs need of the DAO library "KLDAO35.DLL": its name, its classes
// and interfaces, and the one export that gives the DAO database object of a
// database the engine library has open.
//
// The library is an in-process server: DllGetClassObject hands out the class
// factories of the engine classes below, whose objects answer the DAO members
// by the slots of their function tables. Slots 0 to 6 are the three IUnknown
// and four IDispatch functions; a slot the library does not serve answers
// E_NOTIMPL. A failing engine call answers FACILITY_ITF with the engine's
// 16-bit result code in the low word.
#pragma once

#include <windows.h>
// after windows.h
#include <ole2.h>

#include "OdaEngine.h"

#define DAO_LIBRARY_NAME "KLDAO35.DLL"
#define DAO_DATABASE_EXPORT "DaoDatabaseFromEngine"

// The engine class, its private twin, and the engine interface.
inline constexpr GUID CLSID_DaoDBEngine = {
    0x00000010, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
inline constexpr GUID CLSID_DaoPrivDBEngine = {
    0x00000011, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
inline constexpr GUID IID_DaoDBEngine = {
    0x00000021, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

// The DAO database object of an open engine database. The object does not own
// the handle: the connection that does calls DaoConnection::Close before it
// closes the handle, and from then on every object made on that database
// refuses its calls.
typedef HRESULT(WINAPI* DaoDatabaseFromEngineFn)(hOdaDb database, IDispatch** result);

// Reached from that database object with QueryInterface.
inline constexpr GUID IID_DaoConnection = {
    0x6b1f30d2, 0x5c3e, 0x4a51, {0x9e, 0x42, 0x1d, 0x7a, 0x20, 0xc4, 0x88, 0x13}};

struct DaoConnection : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// Engine failures as automation results, and back.
inline HRESULT DaoResultOf(OdaResult code) {
  return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, code);
}
inline OdaResult DaoEngineCodeOf(HRESULT result) {
  return HRESULT_FACILITY(result) == FACILITY_ITF ? static_cast<OdaResult>(result & 0xFFFF) : 0;
}
