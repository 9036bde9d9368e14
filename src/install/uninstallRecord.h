// The uninstall record "unInstall.ini" in the installation folder, read by the
// product's uninstaller: where the run put the files, the start-menu folder
// and the desktop link.
#pragma once
#include "vcl/System.hpp"

class InstallReporter;

// Sets the four keys of section "defaults" in installDir\unInstall.ini,
// keeping everything else in the file; an empty value sets no key. The
// record is changed in a temporary copy (a new file) that replaces it whole;
// an earlier record that is a link or has a second name is not read, only
// replaced. A temporary copy that cannot be made, a key that
// cannot be written, or a value that does not read back as written, is shown
// through the reporter. Returns 1 when the record is not as asked, else 0.
int writeUninstallRecord(InstallReporter& reporter, const UnicodeString& installDir, const UnicodeString& documents,
                         const UnicodeString& startMenuPath, const UnicodeString& desktopLink);
