// Only one setup program runs an installation at a time, whoever started it
// and in which mode: the process that runs the wizard or the unattended
// installation holds a named mutex for its whole run. A first run that only
// hands over to its elevated copy never takes it.
#pragma once
#include "system/Handles.h"

class TSetupGuard {
public:
    // True when this process now holds the guard, or when the platform cannot
    // make it at all (that never stops a setup); false when another setup
    // program holds it, also one of another user or session whose mutex this
    // process may not open.
    bool take();
    // Held until the process ends: the guard goes with the process, also
    // when it ends abnormally.
    UniqueHandle mutex;
};

// The mutex's name, in the global namespace so that a deployment tool's
// SYSTEM session and a user's desktop see the same one.
extern const wchar_t setupGuardName[];
