/* The C interface of the dataset engine library "ODA323x.DLL".
 *
 * The library exports "DbiInitFn", "DbiExit" and "DLLINITFUNCTION" by name and
 * every other entry by ordinal only; callers load it at run time and look the
 * entries up with GetProcAddress(module, MAKEINTRESOURCEA(ordinal)). ODA_ENTRIES
 * below is the ordinal table: one line per entry with its ordinal, its name and
 * its parameters, so that loaders can generate their entry functions from it.
 *
 * Conventions
 * - Every entry returns a 16-bit result code: 0 on success; the high byte is
 *   the category. OdaGetErrorInfo gives the code and message of the last
 *   failure on the calling thread.
 * - Texts are zero-terminated in the system (ANSI) code page. Texts a caller
 *   receives are truncated to its buffer; the entry then answers
 *   ODA_ERR_BUFFER_TOO_SMALL and reports the full length where it has a length
 *   argument.
 * - Field, parameter and record indexes count from 0.
 * - SQL is the desktop engine dialect: "Like" with * ? # [..] (case-insensitive),
 *   [bracketed names], "double-quoted" strings, #date# literals, TOP n,
 *   Delete * from, Now(), Date(), DateDiff(interval, a, b), :named parameters.
 *   Operators that SQLite would read with another meaning are refused with
 *   ODA_ERR_NOT_SUPPORTED: "&", Format(), and "+" on texts (as the statement runs).
 * - Field types are the DAO type codes. Date values are OLE date numbers (days
 *   since 1899-12-30, time as the fraction). Text given for a Date field is
 *   read with the database's date settings (OdaSetDateSettings).
 * - The database password is kept as a salted verifier in the private table
 *   "__oda_meta"; tables whose names begin with "__oda_" or "sqlite_" are the
 *   engine's own and never listed as user tables. Text fields compare with the
 *   collation "ODATEXT" (case-insensitive).
 */
#ifndef ODA_ENGINE_H
#define ODA_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ODA_API __stdcall
#define ODA_LIBRARY_NAME "ODA323x.DLL"

typedef uint16_t OdaResult;
typedef struct OdaDatabase* hOdaDb;
typedef struct OdaStatement* hOdaStmt;
typedef struct OdaCursor* hOdaCur;

/* Result codes. */
enum {
  ODA_OK = 0,
  /* 0x21: files */
  ODA_ERR_IO = 0x2101,
  ODA_ERR_FILE_NOT_FOUND = 0x2102,
  ODA_ERR_NOT_A_DATABASE = 0x2103,
  ODA_ERR_FILE_EXISTS = 0x2104,
  ODA_ERR_DAMAGED = 0x2105,
  /* 0x22: not found (a record-level failure the dataset layer may ignore) */
  ODA_ERR_BOF = 0x2201,
  ODA_ERR_EOF = 0x2202,
  ODA_ERR_RECORD_NOT_FOUND = 0x2203,
  ODA_ERR_NO_SUCH_OBJECT = 0x2204,
  /* 0x25: resources */
  ODA_ERR_NO_MEMORY = 0x2501,
  /* 0x26: integrity */
  ODA_ERR_KEY_VIOLATION = 0x2601,
  ODA_ERR_REQUIRED = 0x2602,
  ODA_ERR_TOO_LONG = 0x2603,
  ODA_ERR_ZERO_LENGTH = 0x2604,
  ODA_ERR_MASTER_MISSING = 0x2605,
  ODA_ERR_DETAIL_EXISTS = 0x2606,
  ODA_ERR_TYPE_MISMATCH = 0x2607,
  /* 0x27: invalid requests */
  ODA_ERR_INVALID_HANDLE = 0x2701,
  ODA_ERR_INVALID_PARAMETER = 0x2702,
  ODA_ERR_READ_ONLY = 0x2703,
  ODA_ERR_NOT_EDITING = 0x2704,
  ODA_ERR_BUFFER_TOO_SMALL = 0x2705,
  ODA_ERR_ALREADY_EXISTS = 0x2706,
  ODA_ERR_NOT_SUPPORTED = 0x2707,
  ODA_ERR_TRANSACTION = 0x2708,
  /* 0x28: locks */
  ODA_ERR_LOCKED = 0x2801,
  /* 0x29: security */
  ODA_ERR_PASSWORD = 0x2901,
  /* 0x2E: queries */
  ODA_ERR_SQL = 0x2E01,
  ODA_ERR_PARAM_NOT_SET = 0x2E02
};

/* DAO field type codes. */
enum {
  ODA_BOOLEAN = 1,
  ODA_BYTE = 2,
  ODA_INTEGER = 3,
  ODA_LONG = 4,
  ODA_CURRENCY = 5,
  ODA_SINGLE = 6,
  ODA_DOUBLE = 7,
  ODA_DATE = 8,
  ODA_BINARY = 9,
  ODA_TEXT = 10,
  ODA_LONGBINARY = 11,
  ODA_MEMO = 12
};

/* DAO field attribute: auto-increment (one Long field per table). */
#define ODA_ATTR_AUTOINCREMENT 16u

/* Field flags (OdaFieldDef.flags, OdaFieldDesc.flags). */
#define ODA_FF_REQUIRED 0x0001u
#define ODA_FF_ALLOWZEROLENGTH 0x0002u
#define ODA_FF_AUTOINCREMENT 0x0004u /* descriptions only */
#define ODA_FF_READONLY 0x0008u      /* descriptions only: not writable here */

/* Index flags (OdaIndexDef.flags). */
#define ODA_IX_PRIMARY 0x0001u
#define ODA_IX_UNIQUE 0x0002u
#define ODA_IX_REQUIRED 0x0004u
#define ODA_IX_IGNORENULLS 0x0008u
#define ODA_IX_DESCENDING 0x0010u /* the records in falling order of the key */

/* DAO relation attributes (OdaRelationDef.attributes). */
#define ODA_REL_UNIQUE 1u
#define ODA_REL_DONTENFORCE 2u
#define ODA_REL_UPDATECASCADE 256u
#define ODA_REL_DELETECASCADE 4096u

/* Value types of parameters and field transfers. */
enum {
  ODA_VAL_NULL = 0,
  ODA_VAL_INT = 1,    /* int64_t */
  ODA_VAL_DOUBLE = 2, /* double */
  ODA_VAL_DATE = 3,   /* double, OLE date */
  ODA_VAL_BOOL = 4,   /* int32_t, 0 or 1 */
  ODA_VAL_TEXT = 5,   /* char[], ANSI; zero-terminated on output */
  ODA_VAL_BYTES = 6   /* raw bytes (binary fields; memo bytes in ANSI) */
};

/* Date orders for OdaSetDateSettings. */
enum { ODA_DATE_MDY = 0, ODA_DATE_DMY = 1, ODA_DATE_YMD = 2 };

/* OdaExecute flags. */
#define ODA_EXEC_LIVE 0x0001u /* an updatable result when the query allows one */

/* OdaOpenTableList flags. */
#define ODA_TL_SYSTEM 0x0001u /* include the engine's own tables */

/* OdaBeginInsert position meaning "after the last record". */
#define ODA_APPEND 0xFFFFFFFFu

#define ODA_NAME_SIZE 128

/* OdaGetNextRecord's answer when the cursor has no record after its current
 * one. The other entries keep answering ODA_ERR_EOF for the end of the data;
 * this one answers the code its callers test for. */
#define ODA_NEXT_AT_END 10051u

/* A packed decimal number (OdaFloatToBcd), 34 bytes:
 *   precision  the count of digits held (1..64);
 *   signScale  bit 7 set for a negative number, bits 0..5 the count of those
 *              digits that follow the decimal point (0..precision);
 *   digits     the digits from the most significant on, two to a byte, the
 *              first in the high nibble; nibbles after the last digit are 0.
 * 12.5 with precision 32 and scale 2 holds the digits 000..001250 (30 before
 * the point). */
typedef struct OdaBcd {
  uint8_t precision;
  uint8_t signScale;
  uint8_t digits[32];
} OdaBcd;

/* Creating tables and reading the schema back. */
typedef struct OdaFieldDef {
  const char* name;
  uint16_t type;       /* DAO type code */
  uint16_t flags;      /* ODA_FF_REQUIRED, ODA_FF_ALLOWZEROLENGTH */
  uint32_t size;       /* Text: maximum characters (1..255); ignored otherwise */
  uint32_t attributes; /* ODA_ATTR_AUTOINCREMENT */
} OdaFieldDef;

typedef struct OdaIndexDef {
  const char* name;
  const char* fields; /* field names separated by ';' */
  uint16_t flags;     /* ODA_IX_* */
} OdaIndexDef;

typedef struct OdaRelationDef {
  const char* name;
  const char* table;         /* primary side */
  const char* foreignTable;  /* referencing side */
  const char* fields;        /* primary fields separated by ';' */
  const char* foreignFields; /* the same number of foreign fields */
  uint32_t attributes;       /* ODA_REL_* */
} OdaRelationDef;

/* One field of a cursor. */
typedef struct OdaFieldDesc {
  char name[ODA_NAME_SIZE];       /* result name */
  char tableName[ODA_NAME_SIZE];  /* table the value comes from, empty for expressions */
  char originName[ODA_NAME_SIZE]; /* field of that table */
  uint16_t type;                  /* DAO type code */
  uint16_t flags;                 /* ODA_FF_* */
  uint32_t size;                  /* Text: maximum characters; other types: bytes; memo 0 */
  uint32_t attributes;            /* DAO field attributes */
} OdaFieldDesc;

typedef struct OdaCursorInfo {
  uint16_t fieldCount;
  uint16_t live; /* 1: insert, post and delete change the table */
  uint32_t recordCount;
  int32_t recordIndex; /* current record, -1 when none */
  uint16_t editState;  /* 0 browse, 1 edit, 2 insert */
  char tableName[ODA_NAME_SIZE];
} OdaCursorInfo;

/* The loader passes this to "DLLINITFUNCTION" (version 1). */
typedef struct OdaLoaderCallback {
  char signature[4]; /* "CJH" */
  uint16_t version;  /* 1 */
  void(ODA_API* unbind)(void* module);
} OdaLoaderCallback;

typedef struct OdaDllInitRecord {
  uint16_t version; /* 1 */
  const char* libraryName;
  const OdaLoaderCallback* callback;
} OdaDllInitRecord;

/* The first bytes of every plain database file, its terminating zero included
 * (sizeof ODA_FILE_HEADER == 16): the engine opens no other file, and the
 * program tells a plain database from an encrypted one by them. */
#define ODA_FILE_HEADER "SQLite format 3"

/* Entries exported by name. */
typedef OdaResult(ODA_API* OdaDbiInitFn)(uint16_t version, void* environment);
typedef OdaResult(ODA_API* OdaDbiExitFn)(void);
typedef OdaResult(ODA_API* OdaDllInitFn)(const OdaDllInitRecord* record);

/* The ordinal table: X(ordinal, name, (parameters), (arguments)).
 *
 *  10-19 engine       OdaGetErrorInfo: last failure of this thread.
 *                     OdaResolveAlias: the Path of HKCU "Software\Opus\
 *                     DirectAccess\Configuration\Aliases\<alias>".
 *  20-39 databases    create (fails on an existing file), open (exclusive; a
 *                     wrong password or a non-database file fails and leaves the
 *                     file as it was), close, date settings, password change,
 *                     transactions, compact into a new file, integrity check.
 *                     Reading writes nothing: an open that only reads, the
 *                     check and the source of a compaction leave the file as
 *                     it was; a write-protected file opens and only changes
 *                     fail (ODA_ERR_READ_ONLY). A close rolls back what is not
 *                     committed and leaves one plain file. A journal beside
 *                     the file that is not its own fails the open
 *                     (ODA_ERR_DAMAGED) and both are left alone.
 *                     OdaCheckDatabase with a null password checks a closed
 *                     file read-only without its password (the check reads
 *                     no records). While a database is open nothing is
 *                     written into its file: every commit stays in the
 *                     write-ahead journal beside it until the close folds
 *                     the journal in. OdaPrepareWriting puts a writable
 *                     file into the journal's format at once (otherwise
 *                     the first change does), so that nothing at all is
 *                     written into it afterwards. OdaKeepJournalAtClose
 *                     makes the close leave the file as it is and the
 *                     journal beside it (the file is no longer the
 *                     database's). OdaReadImage reads the open database,
 *                     the journal's commits in, as a closed file of it
 *                     would hold it, through the files the connection
 *                     holds (wherever their names went): its length into
 *                     size, and, when capacity takes it, the bytes into
 *                     buffer; refused while a transaction is open.
 *  40-59 schema       list cursors (tables; fields: Name, Type, Size,
 *                     Attributes, Required, AllowZeroLength; indexes: Name,
 *                     Fields, Primary, Unique, Required, IgnoreNulls,
 *                     Descending, CaseInsensitive (true when a field of the
 *                     key is a text, as texts compare without case); relations:
 *                     Name, Table, ForeignTable, Fields, ForeignFields,
 *                     Attributes), and the changes of the schema.
 *  60-79 statements   prepare (named :params, numbered in order of first use,
 *                     names compared without case), bind, execute (a cursor for
 *                     SELECT, else the count of rows changed), whole tables.
 *  80-99 cursors      description, positioning by index or bookmark, reading,
 *                     editing with insert, post, cancel and delete, BLOBs,
 *                     refresh. Reading while editing reads the edit buffer.
 *  98-101 more        a second cursor on the records of a cursor (its own
 *                     position; read-only when asked; changes it makes reach
 *                     the table), moving a cursor to the record another
 *                     cursor of the same records is on, the probe whether a
 *                     record follows the current one (ODA_OK, or
 *                     ODA_NEXT_AT_END; the cursor stays where it is), and a
 *                     floating-point value as a packed decimal.
 */
#define ODA_ENTRIES(X)                                                                             \
  X(10, OdaGetErrorInfo, (uint16_t * code, char* message, uint32_t size), (code, message, size))   \
  X(12, OdaResolveAlias, (const char* alias, char* path, uint32_t size), (alias, path, size))      \
  X(20, OdaCreateDatabase, (const char* path, const char* password), (path, password))             \
  X(21, OdaOpenDatabase, (const char* path, const char* password, hOdaDb* db),                     \
    (path, password, db))                                                                          \
  X(22, OdaCloseDatabase, (hOdaDb db), (db))                                                       \
  X(23, OdaSetDateSettings, (hOdaDb db, uint16_t order, char separator), (db, order, separator))   \
  X(24, OdaChangePassword, (hOdaDb db, const char* oldPassword, const char* newPassword),          \
    (db, oldPassword, newPassword))                                                                \
  X(25, OdaBeginTransaction, (hOdaDb db), (db))                                                    \
  X(26, OdaCommit, (hOdaDb db), (db))                                                              \
  X(27, OdaRollback, (hOdaDb db), (db))                                                            \
  X(28, OdaCompactDatabase, (const char* source, const char* target, const char* password),        \
    (source, target, password))                                                                    \
  X(29, OdaCheckDatabase, (const char* path, const char* password), (path, password))              \
  X(30, OdaGetDatabasePath, (hOdaDb db, char* path, uint32_t size), (db, path, size))              \
  X(31, OdaKeepJournalAtClose, (hOdaDb db), (db))                                                  \
  X(32, OdaPrepareWriting, (hOdaDb db), (db))                                                      \
  X(33, OdaReadImage, (hOdaDb db, uint8_t * buffer, uint32_t capacity, uint32_t * size),           \
    (db, buffer, capacity, size))                                                                  \
  X(40, OdaOpenTableList, (hOdaDb db, uint32_t flags, hOdaCur * cursor), (db, flags, cursor))      \
  X(41, OdaOpenFieldList, (hOdaDb db, const char* table, hOdaCur* cursor), (db, table, cursor))    \
  X(42, OdaOpenIndexList, (hOdaDb db, const char* table, hOdaCur* cursor), (db, table, cursor))    \
  X(43, OdaOpenRelationList, (hOdaDb db, hOdaCur * cursor), (db, cursor))                          \
  X(44, OdaCreateTable, (hOdaDb db, const char* table, uint16_t count, const OdaFieldDef* fields), \
    (db, table, count, fields))                                                                    \
  X(45, OdaAddField, (hOdaDb db, const char* table, const OdaFieldDef* field), (db, table, field)) \
  X(46, OdaDeleteField, (hOdaDb db, const char* table, const char* field), (db, table, field))     \
  X(47, OdaRenameField, (hOdaDb db, const char* table, const char* field, const char* newName),    \
    (db, table, field, newName))                                                                   \
  X(48, OdaCreateIndex, (hOdaDb db, const char* table, const OdaIndexDef* index),                  \
    (db, table, index))                                                                            \
  X(49, OdaDeleteIndex, (hOdaDb db, const char* table, const char* index), (db, table, index))     \
  X(50, OdaCreateRelation, (hOdaDb db, const OdaRelationDef* relation), (db, relation))            \
  X(60, OdaPrepare, (hOdaDb db, const char* sql, hOdaStmt* stmt), (db, sql, stmt))                 \
  X(61, OdaFreeStatement, (hOdaStmt stmt), (stmt))                                                 \
  X(62, OdaGetParamCount, (hOdaStmt stmt, uint16_t * count), (stmt, count))                        \
  X(63, OdaGetParamName, (hOdaStmt stmt, uint16_t index, char* name, uint32_t size),               \
    (stmt, index, name, size))                                                                     \
  X(64, OdaBindParam,                                                                              \
    (hOdaStmt stmt, uint16_t index, uint16_t valueType, const void* data, uint32_t length),        \
    (stmt, index, valueType, data, length))                                                        \
  X(65, OdaExecute, (hOdaStmt stmt, uint32_t flags, hOdaCur * cursor, uint32_t * rowsAffected),    \
    (stmt, flags, cursor, rowsAffected))                                                           \
  X(66, OdaOpenTable, (hOdaDb db, const char* table, hOdaCur* cursor), (db, table, cursor))        \
  X(80, OdaCloseCursor, (hOdaCur cursor), (cursor))                                                \
  X(81, OdaGetCursorInfo, (hOdaCur cursor, OdaCursorInfo * info), (cursor, info))                  \
  X(82, OdaGetFieldDesc, (hOdaCur cursor, uint16_t field, OdaFieldDesc * desc),                    \
    (cursor, field, desc))                                                                         \
  X(83, OdaGetFieldIndex, (hOdaCur cursor, const char* name, uint16_t* field),                     \
    (cursor, name, field))                                                                         \
  X(84, OdaSetRecord, (hOdaCur cursor, uint32_t index), (cursor, index))                           \
  X(85, OdaGetBookmark, (hOdaCur cursor, int64_t * bookmark), (cursor, bookmark))                  \
  X(86, OdaGotoBookmark, (hOdaCur cursor, int64_t bookmark), (cursor, bookmark))                   \
  X(87, OdaGetField,                                                                               \
    (hOdaCur cursor, uint16_t field, uint16_t valueType, void* buffer, uint32_t size,              \
     uint32_t* length, int32_t* isNull),                                                           \
    (cursor, field, valueType, buffer, size, length, isNull))                                      \
  X(88, OdaGetBlob,                                                                                \
    (hOdaCur cursor, uint16_t field, uint32_t offset, uint32_t size, void* buffer,                 \
     uint32_t* read),                                                                              \
    (cursor, field, offset, size, buffer, read))                                                   \
  X(89, OdaBeginEdit, (hOdaCur cursor), (cursor))                                                  \
  X(90, OdaBeginInsert, (hOdaCur cursor, uint32_t index), (cursor, index))                         \
  X(91, OdaSetField,                                                                               \
    (hOdaCur cursor, uint16_t field, uint16_t valueType, const void* data, uint32_t length),       \
    (cursor, field, valueType, data, length))                                                      \
  X(92, OdaPutBlob,                                                                                \
    (hOdaCur cursor, uint16_t field, uint32_t offset, uint32_t size, const void* data),            \
    (cursor, field, offset, size, data))                                                           \
  X(93, OdaTruncateBlob, (hOdaCur cursor, uint16_t field, uint32_t size), (cursor, field, size))   \
  X(94, OdaPost, (hOdaCur cursor), (cursor))                                                       \
  X(95, OdaCancel, (hOdaCur cursor), (cursor))                                                     \
  X(96, OdaDelete, (hOdaCur cursor), (cursor))                                                     \
  X(97, OdaRefresh, (hOdaCur cursor), (cursor))                                                    \
  X(98, OdaCloneCursor, (hOdaCur source, uint16_t readOnly, hOdaCur * clone),                      \
    (source, readOnly, clone))                                                                     \
  X(99, OdaSetToCursor, (hOdaCur cursor, hOdaCur source), (cursor, source))                        \
  X(100, OdaGetNextRecord, (hOdaCur cursor), (cursor))                                             \
  X(101, OdaFloatToBcd, (double value, uint16_t precision, uint16_t scale, OdaBcd* bcd),           \
    (value, precision, scale, bcd))

/* Ordinals as constants (ODA_ORD_OdaOpenDatabase ...) and entry types
 * (OdaOpenDatabase_fn ...). */
#define ODA_ORDINAL_CONSTANT(ordinal, name, params, args) ODA_ORD_##name = ordinal,
enum { ODA_ENTRIES(ODA_ORDINAL_CONSTANT) ODA_ORD_END };
#undef ODA_ORDINAL_CONSTANT

#define ODA_ENTRY_TYPE(ordinal, name, params, args) typedef OdaResult(ODA_API* name##_fn) params;
ODA_ENTRIES(ODA_ENTRY_TYPE)
#undef ODA_ENTRY_TYPE

#ifdef ODA_BUILDING_ENGINE
#define ODA_ENTRY_PROTOTYPE(ordinal, name, params, args) OdaResult ODA_API name params;
ODA_ENTRIES(ODA_ENTRY_PROTOTYPE)
#undef ODA_ENTRY_PROTOTYPE
OdaResult ODA_API DbiInitFn(uint16_t version, void* environment);
OdaResult ODA_API DbiExit(void);
OdaResult ODA_API DLLINITFUNCTION(const OdaDllInitRecord* record);
#endif

#ifdef __cplusplus
}
#endif

#endif
