// The form's side of the installation run: the request from the options
// page, the log pane and the message boxes as the run's reporter, and the
// run's failures in errorCount.
#include "install/inflateStream.h"
#include "install/installRun.h"
#include "lang/catalogue.h"
#include "wizard/mainDlg.h"

InstallReporter* wizardLogCopy = nullptr;

namespace {

// Appends to the log pane and shows the boxes. The pane shows its lines as
// they come, a few times a second, and every box shows it up to date (the
// VCL stand-in flushes a pane under update before a box opens). With a
// status bar, that says the installation is running until its summary.
class FormReporter : public InstallReporter {
public:
    explicit FormReporter(TMemo* log, TStatusBar* status = nullptr) : log_(log), status_(status) {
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
        if (wizardLogCopy) wizardLogCopy->logLine(line);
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
};

}  // namespace

InstallRequest TmainDlg::installRequest() {
    InstallRequest r;
    r.installField = fullInstallField(edProgramPath->Text());
    r.cadPath = edCADPath->Text();
    r.allUsersBox = cbInstallForAllUsers->Checked();
    r.desktopIcon = cbCreateDesktopIcon->Checked();
    r.startMenuItems = cbCreateStartMenuItem->Checked();
    r.startAfterInstall = cbStartProgAfterInstall->Checked();
    r.privileges = privileges;
    return r;
}

bool TmainDlg::installProgram() {
    const InstallRequest request = installRequest();
    installDir = installFolderFor(request.installField);
    {
        FormReporter reporter(Memo2, StatusBar1);
        installOutcome = runInstallation(request, reporter);
    }
    errorCount += installOutcome.failures;
    return installOutcome.payloadInstalled;
}

bool TmainDlg::forceDirectory(const UnicodeString& path) {
    FormReporter reporter(Memo2);
    if (makeInstallFolder(path, reporter)) return true;
    ++errorCount;
    return false;
}

bool TmainDlg::extractPayloadFile(TZLibWrapper* zlib, const unsigned char* data, int size,
                                  const UnicodeString& tempPath) {
    FormReporter reporter(Memo2);
    if (extractProductFile(*zlib, data, size, tempPath, reporter)) return true;
    ++errorCount;
    return false;
}
