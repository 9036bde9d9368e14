// The message catalogue: message number to text, in the one language chosen
// at start-up. Indexing a number without an entry inserts an empty one.
#pragma once
#include <map>

#include "vcl/System.hpp"

using TStringRes = std::map<int, UnicodeString>;
extern TStringRes stringRes;
