// The engine's file system layer for SQLite: the system's, with reads of a
// database file through a piece of it read at once.
#pragma once

namespace oda {

// The name to open a database with; registered at the first call.
const char* ReadAheadVfsName();

}  // namespace oda
