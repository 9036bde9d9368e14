#include "vcl/Themes.hpp"

bool TStyleManager::TrySetStyle(const UnicodeString&, bool) {
    // This layer draws with the platform's own look and carries no style
    // engine, so no style can be applied: the default look stays, and since
    // nothing went wrong, nothing is shown.
    return false;
}
