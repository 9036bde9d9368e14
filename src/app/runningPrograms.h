// The running-program guard's matching, apart from its process snapshot and
// its error box.
#pragma once
#include <string>
#include <vector>

// The first entry of `processes`, in list order, whose file-name part,
// upper-cased by the platform's locale-aware Unicode rules, is exactly
// "ARVEXUNINST.EXE", "ARVEX.EXE" or "ICAD.EXE", and which differs from
// `ownPath` (exact comparison, case included). Null when none does.
const std::wstring* findWatchedProgram(const std::vector<std::wstring>& processes,
                                       const std::wstring& ownPath);
