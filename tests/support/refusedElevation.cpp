// Linked only into a test build of the program, beside the limited token: the
// user declines the elevation prompt, as the shell reports it
// (ERROR_CANCELLED). Wine never prompts, so it cannot be declined there.
#include "system/elevation.h"

namespace {

BOOL WINAPI declined(SHELLEXECUTEINFOW*) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
}

struct Install {
    Install() { elevationApi.shellExecuteEx = declined; }
} install;

}  // namespace
