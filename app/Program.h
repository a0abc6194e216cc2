// The program's entry, in the library so that tests and benchmarks run the
// same one: starts the units in order, runs the application with its main
// window until it closes, and shuts the units down in reverse.
#pragma once

int RunKeyloom();

// Run by the entry right after the application object is initialised, before
// any window exists: lets a measuring program hook the application's events.
using TEntryStartedHook = void (*)();
TEntryStartedHook& EntryStartedHook();
