// Visual styles. A style is a resource of type VCLSTYLE; without one the
// program keeps the platform's default look.
#pragma once
#include "vcl/System.hpp"

class TStyleManager {
public:
    // True when the style was applied. A style that is not in the executable
    // is not an error: the default look stays and nothing is shown.
    static bool TrySetStyle(const UnicodeString& name, bool showErrorDialog);
};
