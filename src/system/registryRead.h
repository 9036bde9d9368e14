// Registry default values as text. No window.
#pragma once
#include <windows.h>

#include "vcl/System.hpp"

// The default value of `root`\`keyPath`, read with KEY_READ: the empty text
// when the key cannot be opened or has no (or an empty) default value; string
// types up to their first zero, REG_EXPAND_SZ unexpanded. A default value of
// any other type raises ERegistryException to the caller.
UnicodeString readRegistryString(HKEY root, UnicodeString keyPath);
