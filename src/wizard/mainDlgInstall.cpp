// The form's side of the installation run: the request from the options
// page, the log pane and the message boxes as the run's reporter, and the
// run's failures in errorCount.
#include "install/Tzlibwrapper.h"
#include "install/installRun.h"
#include "lang/catalogue.h"
#include "wizard/mainDlgSrc.h"

InstallReporter* wizardLogCopy = nullptr;

namespace {

// Appends to the log pane and shows the boxes. The pane is written in one go
// when the reporter goes; every box shows it up to date (the VCL stand-in
// flushes a pane under update before a box opens).
class FormReporter : public InstallReporter {
public:
    explicit FormReporter(TMemo* log) : log_(log) { log_->beginUpdate(); }
    ~FormReporter() override { log_->endUpdate(); }
    FormReporter(const FormReporter&) = delete;
    FormReporter& operator=(const FormReporter&) = delete;

    void clearLog() override { log_->Clear(); }
    void logLine(const UnicodeString& line) override {
        log_->addLine(line);
        if (wizardLogCopy) wizardLogCopy->logLine(line);
    }
    void error(const UnicodeString& text) override { MessageDlg(text, mtError, mbOK, 0); }
    void summary(const UnicodeString& text) override { MessageDlg(text, mtInformation, mbOK, 0); }
    bool retryFileInUse(const UnicodeString& text) override {
        return MessageDlgButtons(text + stringRes[msgRetryOrCancel], mtError,
                                 {{mrRetry, stringRes[msgRetryButton]}, {mrCancel, stringRes[msgRetryCancelButton]}}) ==
               mrRetry;
    }

private:
    TMemo* log_;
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
        FormReporter reporter(Memo2);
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
