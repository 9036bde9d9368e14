// The elevation probe and the elevated relaunch.
#pragma once
#include "vcl/System.hpp"

// Nonzero on success; writes the token's elevation type and whether the user
// is an administrator, depending on the path taken.
int GetProcessElevation(int* pElevationType, int* pIsAdmin);

// Starts `exeName` (default: this program) through the shell's "runas" verb
// with the five argument words (defaults: second paramStr version user
// environ). True when the shell accepted the start.
bool runElevated(UnicodeString exeName, UnicodeString param1, UnicodeString param2,
                 UnicodeString param3, UnicodeString param4, UnicodeString param5);
