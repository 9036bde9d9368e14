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

// The image path of the first watched program that runs (the guard's
// matching on a snapshot of its own), or the empty text when none does or no
// snapshot can be taken. Shows nothing.
std::wstring runningWatchedProgram();
