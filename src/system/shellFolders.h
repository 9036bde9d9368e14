// The shell's special folders where they are now. No window; a failure is
// folded into the returned text.
#pragma once
#include "vcl/System.hpp"

// The present location of a shell folder (a CSIDL value), always ending in a
// backslash. When the shell cannot supply the folder the result is a lone
// backslash: the oldest callers append names to it unchecked, and the
// contract of the trailing backslash holds either way.
UnicodeString getSpecialFolderPath(int csidl);

// The same folder for the layers above, which tell a missing folder apart:
// the empty text when the shell cannot supply it.
UnicodeString shellFolderPath(int csidl);
UnicodeString getPersonalFolder();         // CSIDL_PERSONAL
UnicodeString getProgramFilesFolder();     // CSIDL_PROGRAM_FILES
UnicodeString getCommonDocumentsFolder();  // CSIDL_COMMON_DOCUMENTS
