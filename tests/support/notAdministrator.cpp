// Linked only into a test build of the program: the elevation probe finds no
// administrator, as for a standard user. Wine's token is always an
// administrator's, so this is the only way to run the wizard with privilege 0
// end to end.
#include "system/elevation.h"

namespace {

BOOL WINAPI notAnAdmin() { return FALSE; }

struct Install {
    Install() { elevationApi.isUserAnAdmin = notAnAdmin; }
} install;

}  // namespace
