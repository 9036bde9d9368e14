// The wizard's page flow: what the form does when it shows, and on each of
// its three buttons and the agreement box.
#include <windows.h>
#include <shlobj.h>

#include "install/preparation.h"
#include "lang/catalogue.h"
#include "system/desktopShell.h"
#include "system/startProgram.h"
#include "vcl/SysUtils.hpp"
#include "wizard/mainDlg.h"

namespace {

// The wizard's side of the preparation: the CAD program's question is a box.
struct CadProgramQuestion : PreparationHook {
    bool goOnWithoutCadProgram() override {
        return MessageDlg(stringRes[msgCadProgramNotFound], mtError, mbYes | mbNo, 0) == mrYes;
    }
};

}  // namespace

void TmainDlg::FormShow(TObject*) {
    edProgramPath->SetText(wizardDefaultInstallField(privileges));
    installDir = installFolderFor(edProgramPath->Text());
    cbInstallForAllUsers->SetChecked(privileges == 1);
    findCADProgram();
}

void TmainDlg::checkDesktopAccount() {
    if (desktopAccountChecked) return;
    desktopAccountChecked = true;
    // "Run as administrator" with another administrator's credentials, or
    // Windows 11's administrator protection: this process's documents,
    // start menu, desktop and rights are not those of the person at the
    // keyboard, so the current user is not offered at all. Asked when the
    // options page first shows, not before the licence page: finding the
    // desktop's shell may take a call into another process.
    allUsersOnly = privileges == 1 && desktopUserIsAnotherAccount();
    if (allUsersOnly) Memo2->SetText(stringRes[msgAllUsersOnly]);
}

void TmainDlg::cbAgreeClick(TObject*) { btnOK->SetEnabled(cbAgree->Checked()); }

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
    cbInstallForAllUsers->SetEnabled(privileges == 1 && !allUsersOnly);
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
    // A click that came while a run waits for a file (installProgram).
    if (!closable()) return;
    // "install" checks the free space with the rest of the run's checks
    // (prepareRun). On the licence page a folder not made yet passes: its
    // drive may be the wrong one, and only the options page lets the user
    // choose another.
    if (step != 2 && !checkDiskSpace(neededSpaceMB, step != 1)) return;
    switch (step) {
    case 1:
        checkDesktopAccount();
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
        const InstallRequest request = installRequest();
        CadProgramQuestion question;
        const PreparedRun run = prepareRun(edProgramPath->Text(), request, question);
        installDir = run.folders.installDir;
        if (run.refusal != Refusal::none) {
            // Another folder may be chosen on this page. A No to the CAD
            // program's question was the user's own answer: no box follows.
            if (run.refusal != Refusal::cadProgramMissing) MessageDlg(refusalText(run), mtError, mbOK, 0);
            return;
        }
        disableOptions();
        if (!installProgram(request, run.folders)) {
            if (rightsLikelyCause(installOutcome)) MessageDlg(notInstalledText(installOutcome), mtError, mbOK, 0);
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
    if (!closable()) return;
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
