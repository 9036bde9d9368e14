// The English and German message tables and the choice between them.
#pragma once
#include <windows.h>

#include "lang/catalogue.h"

// Replaces the catalogue with the table of the system's default locale:
// German for exactly 0x0407, English for everything else.
void fillStringRes();

// The same choice for a given locale identifier.
void fillStringResFor(LCID lcid);
