// The installation run. Until the installation engine is in place this run
// installs nothing: it takes the installation folder from the field, as the
// real run does, reports success and shows the summary of a clean run, so
// that the wizard's last step can be walked through.
#include "lang/Tlanguagesrc.h"
#include "wizard/mainDlgSrc.h"

bool TmainDlg::installProgram() {
    installDir = installFolderFor(edProgramPath->Text());
    MessageDlg(stringRes[29], mtInformation, mbOK, 0);
    return true;
}
