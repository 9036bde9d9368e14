// The form's side of the installation run: the request from the options
// page, the log pane and the message boxes as the run's reporter.
#include "install/installRun.h"
#include "install/payloadCheck.h"
#include "lang/catalogue.h"
#include "system/fileRetry.h"
#include "wizard/mainDlg.h"
#include "wizard/wizardForm.h"

namespace {

// Appends to the log pane and shows the boxes. The pane shows its lines as
// they come, a few times a second, and every box shows it up to date (the
// VCL stand-in flushes a pane under update before a box opens). With a
// status bar, that says the installation is running until its summary. Each
// log line also goes to `copy` where there is one.
class FormReporter : public InstallReporter {
public:
    FormReporter(TMemo* log, TStatusBar* status, InstallReporter* copy) : log_(log), status_(status), copy_(copy) {
        log_->beginUpdate();
        showStatus(stringRes[msgInstallationRunning]);
    }
    ~FormReporter() override {
        showStatus(UnicodeString(), false);
        log_->endUpdate();
    }
    FormReporter(const FormReporter&) = delete;
    FormReporter& operator=(const FormReporter&) = delete;

    void clearLog() override { log_->Clear(); }
    void logLine(const UnicodeString& line) override {
        log_->addLine(line);
        if (copy_) copy_->logLine(line);
    }
    void error(const UnicodeString& text) override { MessageDlg(text, mtError, mbOK, 0); }
    void summary(const UnicodeString& text) override {
        // The box's own message loop paints it.
        showStatus(UnicodeString(), false);
        MessageDlg(text, mtInformation, mbOK, 0);
    }
    bool retryFileInUse(const UnicodeString& text) override {
        return MessageDlgButtons(text + stringRes[msgRetryOrCancel], mtError,
                                 {{mrRetry, stringRes[msgRetryButton]}, {mrCancel, stringRes[msgRetryCancelButton]}}) ==
               mrRetry;
    }

private:
    void showStatus(const UnicodeString& text, bool paintNow = true) {
        if (!status_) return;
        status_->SetCaption(text);
        // The run holds the message loop: painted now, or only after it.
        if (paintNow) UpdateWindow(status_->Handle());
    }

    TMemo* log_;
    TStatusBar* status_;
    InstallReporter* copy_;
};

}  // namespace

InstallRequest TmainDlg::installRequest() {
    InstallRequest r;
    r.parentFolder = fullInstallField(edProgramPath->Text());
    r.cadPath = edCADPath->Text();
    r.allUsersAsked = allUsersOnly || cbInstallForAllUsers->Checked();
    r.desktopIcon = cbCreateDesktopIcon->Checked();
    r.startMenuItems = cbCreateStartMenuItem->Checked();
    r.startAfterInstall = cbStartProgAfterInstall->Checked();
    r.privileges = privileges;
    return r;
}

bool TmainDlg::installProgram(const InstallRequest& request, const InstallFolders& folders) {
    {
        // The run's waits keep the window answering; closing it, or another
        // click on the buttons, in the middle of a replacement would leave
        // the files half replaced.
        struct NotClosable {
            TForm& form;
            explicit NotClosable(TForm& f) : form(f) { form.setClosable(false); }
            ~NotClosable() { form.setClosable(true); }
            NotClosable(const NotClosable&) = delete;
            NotClosable& operator=(const NotClosable&) = delete;
        } duringTheRun(*this);
        FormReporter reporter(Memo2, StatusBar1, logCopy);
        installOutcome = runInstallationInto(folders, request, reporter);
    }
    return installOutcome.payloadInstalled;
}

void createWizardForm(int privileges, InstallReporter* logCopy) {
    // The run waits on this thread: the window goes on answering meanwhile
    // (Windows calls a window that answers nothing for five seconds "Not
    // Responding" and offers to end the program mid-replacement).
    fileRetryPause = waitHandlingMessages;
    Application->CreateForm(mainDlg);
    mainDlg->privileges = privileges;
    mainDlg->logCopy = logCopy;
    // The payload's check, which "install" needs before its first write,
    // done while the user reads the licence: a piece whenever the window
    // has nothing else to do. "install" finishes what is left.
    Application->OnIdle = [](TObject*, bool& done) { done = payloadCheck().step(kPayloadCheckPiece); };
}
