#include "system/Runelevated.h"

// Until the token probe lands: no administrator, and no relaunch.
int GetProcessElevation(int*, int*) { return 0; }

bool runElevated(UnicodeString, UnicodeString, UnicodeString, UnicodeString, UnicodeString,
                 UnicodeString) {
    return false;
}
