// What the toolbar family tells accessibility clients. The system's event
// function is looked up at run time: on a system without it nothing is
// reported.
#pragma once

#include <windows.h>

// Standard events and object identifiers the family reports.
inline constexpr DWORD kEventSystemMenuStart = 4;
inline constexpr DWORD kEventSystemMenuEnd = 5;
inline constexpr DWORD kEventSystemMenuPopupStart = 6;
inline constexpr DWORD kEventSystemMenuPopupEnd = 7;
inline constexpr DWORD kEventObjectFocus = 0x8005;
inline constexpr LONG kObjIdClient = -4;

// NotifyWinEvent of user32 (looked up once, through the family's system
// queries) when the system has it; nothing otherwise.
void NotifyWinEventIfAvailable(DWORD Event, HWND Wnd, LONG ObjectId, LONG ChildId);
