// The wizard's page flow: what the form does when it shows, and on each of
// its three buttons and the agreement box.
#include <windows.h>
#include <shlobj.h>

#include "install/folderRights.h"
#include "lang/catalogue.h"
#include "system/diskSpace.h"
#include "system/registryRead.h"
#include "system/specialFolders.h"
#include "system/accessRights.h"
#include "system/desktopShell.h"
#include "system/startProgram.h"
#include "vcl/SysUtils.hpp"
#include "wizard/mainDlg.h"

// Used when the platform cannot name the user, e.g. for a name of 100 or more
// UTF-16 units: the default folder beside the program files folder still
// needs a name part, and this one is valid in any file system.
const wchar_t kFallbackUserName[] = L"user";

WizardPlatform wizardPlatform = {&GetUserNameW, &readRegistryString, &getFreeDiskSpaceMB, &SHBrowseForFolderW};

UnicodeString defaultInstallField(int privileges, const UnicodeString& programFilesFolder,
                                  const UnicodeString& userName) {
    if (privileges == 1) return programFilesFolder;
    return ExcludeTrailingPathDelimiter(programFilesFolder) + L"_" + userName + L"\\";
}

UnicodeString logonUserName() {
    wchar_t name[100] = {};
    DWORD size = 100;  // in UTF-16 units, terminating zero included
    if (!wizardPlatform.getUserName(name, &size) || name[0] == L'\0') return kFallbackUserName;
    name[99] = L'\0';
    return name;
}

UnicodeString wizardDefaultInstallField(int privileges) {
    return defaultInstallField(privileges, getProgramFilesFolder(), logonUserName());
}

void TmainDlg::FormShow(TObject*) {
    edProgramPath->SetText(wizardDefaultInstallField(privileges));
    installDir = installFolderFor(edProgramPath->Text());
    cbInstallForAllUsers->SetChecked(privileges == 1);
    findCADProgram();
    setTextsFromCatalogue();
}

void TmainDlg::cbAgreeClick(TObject*) { btnOK->SetEnabled(cbAgree->Checked()); }

UnicodeString freeSpaceFolder(const UnicodeString& fieldText) {
    return browseStartFolder(fieldText, fieldText);
}

bool enoughDiskSpace(const UnicodeString& fieldText, int neededMB, double* freeMB, bool nearestExisting) {
    double space = wizardPlatform.getFreeDiskSpaceMB(nearestExisting ? freeSpaceFolder(fieldText) : fieldText);
    // A volume that cannot be asked (no existing ancestor, a missing drive)
    // never stops the installation.
    if (space == -1.0) return true;
    if (neededMB <= space) return true;
    *freeMB = space;
    return false;
}

UnicodeString notEnoughSpaceText(double freeMB) {
    // The figure 20 is part of the message; the free space has two decimals
    // in the user's decimal separator.
    return stringRes[msgNotEnoughDiskSpace] + FloatToStrF(freeMB, ffFixed, 3, 2);
}

bool cadProgramMissing(const UnicodeString& cadPath) {
    // A line break in the path would become a line of its own in arvex.ini.
    return cadPath.empty() || hasControlCharacter(cadPath) || !FileExists(cadPath);
}

bool prepareInstallFolder(const InstallFolders& folders) {
    // A damaged setup file must not even make the installation folder:
    // the run then refuses before it writes anything and fails.
    // So must a folder that is a link to some other place.
    if (!payloadIntact() || !linkedFolderOf(folders).empty()) return true;
    if (!installFolderUsable(folders)) return false;
    if (DirectoryExists(folders.installDir)) return true;
    // Outside the program-files folder the levels it creates get rights of
    // their own, not those of the drive's root.
    const std::wstring rights = installFolderRights(folders);
    return rights.empty() ? ForceDirectories(folders.installDir) : createFolderLevels(folders.installDir, rights);
}

bool TmainDlg::checkDiskSpace(int neededMB, bool nearestExisting) {
    double freeMB = 0;
    if (enoughDiskSpace(edProgramPath->Text(), neededMB, &freeMB, nearestExisting)) return true;
    MessageDlg(notEnoughSpaceText(freeMB), mtError, mbOK, 0);
    return false;
}

void TmainDlg::enableOptions() {
    edProgramPath->SetEnabled(true);
    btnGetInstallFolder->SetEnabled(true);
    edCADPath->SetEnabled(true);
    btnGetCADPath->SetEnabled(true);
    cbCreateDesktopIcon->SetEnabled(true);
    cbCreateStartMenuItem->SetEnabled(true);
    cbStartProgAfterInstall->SetEnabled(true);
    cbInstallForAllUsers->SetEnabled(privileges == 1);
}

void TmainDlg::disableOptions() {
    // The "..." buttons too: they would change a path that is no longer the
    // one installed to, and "finish" would then check the wrong folder.
    edProgramPath->SetEnabled(false);
    btnGetInstallFolder->SetEnabled(false);
    edCADPath->SetEnabled(false);
    btnGetCADPath->SetEnabled(false);
    cbCreateDesktopIcon->SetEnabled(false);
    cbCreateStartMenuItem->SetEnabled(false);
    cbStartProgAfterInstall->SetEnabled(false);
    cbInstallForAllUsers->SetEnabled(false);
}

void TmainDlg::btnOKClick(TObject*) {
    // On the licence page a folder not made yet passes: its drive may be the
    // wrong one, and only the options page lets the user choose another.
    if (!checkDiskSpace(neededSpaceMB, step != 1)) return;
    switch (step) {
    case 1:
        btnOK->SetCaption(stringRes[msgInstallButton]);
        btnBack->Show();
        btnBack->SetEnabled(true);
        PanelFirstStep->Hide();
        PanelSecondStep->Show();
        cbAgree->TabStop = false;
        enableOptions();
        keepFocusOnATabStop();
        step = 2;
        break;
    case 2: {
        const InstallFolders folders = installFoldersFor(installRequest());
        installDir = folders.installDir;
        if (!checkDiskSpace(neededSpaceMB)) return;
        if (cadProgramMissing(edCADPath->Text())) {
            if (MessageDlg(stringRes[msgCadProgramNotFound], mtError, mbYes | mbNo, 0) != mrYes) return;
        }
        if (!prepareInstallFolder(folders)) {
            MessageDlg(stringRes[msgInstallFolderNotCreated], mtError, mbOK, 0);
            return;
        }
        disableOptions();
        if (!installProgram()) {
            if (rightsLikelyCause(installOutcome)) MessageDlg(stringRes[msgNotInstalled], mtError, mbOK, 0);
            // The loop ends once this handler returns; the form still
            // finishes its step first.
            Application->Terminate();
        }
        btnOK->SetCaption(stringRes[msgFinishButton]);
        // The inputs that had the focus are disabled now; the first tab stop
        // left would be the log pane, which keeps its Enter, so the focus
        // goes to "finish".
        if (btnOK->showing()) SetFocus(btnOK->Handle());
        keepFocusOnATabStop();
        step = 3;
        break;
    }
    case 3:
        if (!cbStartProgAfterInstall->Checked()) {
            Close();
            return;
        }
        // As the user who started the setup program, not with its rights.
        if (startUserProgram(installDir + productName + L".exe") == UserStartResult::started) {
            Close();
            return;
        }
        MessageDlg(stringRes[msgProductNotStarted], mtError, mbOK, 0);
        break;
    }
}

void TmainDlg::btnBackClick(TObject*) {
    errorCount = 0;
    if (step == 3) {
        // Back to the options page as it was, for another run.
        Memo2->Clear();
        enableOptions();
        btnOK->SetCaption(stringRes[msgInstallButton]);
        step = 2;
        return;
    }
    if (step == 2) step = 1;
    btnBack->Hide();
    btnBack->SetEnabled(false);
    PanelFirstStep->Show();
    PanelSecondStep->Hide();
    cbAgree->TabStop = true;
    // btnOK keeps following the agreement box.
    btnOK->SetCaption(stringRes[msgContinueButton]);
    // The hidden "back" button had it.
    keepFocusOnATabStop();
}

void TmainDlg::btnCancelClick(TObject*) { Close(); }
