// The work the main window's set-focus timer does after a log-in: back to
// the last group and account, the expiry warning and the due update check.
#pragma once

#include <windows.h>

#include "System.h"

// The text of the expiry warning's query: the accounts whose expiry date
// lies at most Days days after now (those already expired too), soonest first.
AnsiString ExpireWarningSql(int Days);
// Gives the data module's expiry warning query that text and opens it.
void OpenExpireWarningQuery(int Days);

// Whether the automatic update check is due on Today: Days > 0 and at least
// Days whole days since LastCheck.
bool UpdateCheckDue(TDateTime Today, TDateTime LastCheck, int Days);

// Opens the update wizard modally. Nothing until the wizard's unit sets it;
// tests record the calls.
using TShowUpdateWizardFunction = void (*)();
TShowUpdateWizardFunction& ShowUpdateWizardFunction();

// The main window's set-focus timer's markers (its Tag).
inline constexpr int kSetFocusNothing = 0;
inline constexpr int kSetFocusPostLogIn = 1;
inline constexpr int kSetFocusAccountsGrid = 2;
// The work after a log-in once the user has pressed a key or a mouse button
// before it ran: all of it but the return to the last group and account.
inline constexpr int kSetFocusPostLogInAfterInput = 3;

// Whether Msg is the user's own doing: a key or a mouse button pressed, or
// the wheel turned, in any window of the program.
bool IsUserInputMessage(const MSG& Msg);
