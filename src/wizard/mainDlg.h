// The setup wizard: the program's one window, with the licence page, the
// options page and the single main button that walks through them.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "install/installRun.h"
#include "vcl/Dialogs.hpp"
#include "vcl/Forms.hpp"

class TZLibWrapper;

class TmainDlg : public TForm {
public:
    TmainDlg();

    // 1 licence page, 2 options page, 3 installation done.
    int step = 1;
    // Failures of the current installation run; "back" resets it.
    int errorCount = 0;
    // The installation folder, always with a trailing backslash.
    UnicodeString installDir;
    // 1 when the program runs with administrator rights (installing for all
    // users is then offered); stored by runSetup before the form shows.
    int privileges = 0;
    // How the last installation run ended.
    InstallOutcome installOutcome;

    // Event handlers.
    void FormShow(TObject* Sender);
    void btnOKClick(TObject* Sender);
    void btnBackClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);
    void cbAgreeClick(TObject* Sender);
    void btnGetInstallFolderClick(TObject* Sender);
    void btnGetCADPathClick(TObject* Sender);
    void Image2Click(TObject* Sender);
    void Image3Click(TObject* Sender);
    void Label6Click(TObject* Sender);
    void Label7Click(TObject* Sender);

    // True when `neededMB` MiB fit on the volume of the install-folder field,
    // or when its free space cannot be determined; else shows how much is
    // free and returns false. A folder that does not exist yet is asked
    // through its nearest existing ancestor, or, without `nearestExisting`,
    // as it is (the query then fails and the check passes).
    bool checkDiskSpace(int neededMB, bool nearestExisting = true);
    // Fills edCADPath from the CAD program's registered open command (empty
    // when none is registered).
    void findCADProgram();
    // The whole installation run (runInstallation) with the form's fields:
    // stores installDir, logs in Memo2, shows its boxes and its summary box,
    // adds its failures to errorCount. False when the product was not
    // installed.
    bool installProgram();
    // Creates `path` with its missing parents; true when it exists afterwards.
    // A failure is shown and counted in errorCount.
    bool forceDirectory(const UnicodeString& path);
    // One product file (extractProductFile), logged in Memo2; a failure adds
    // one to errorCount.
    bool extractPayloadFile(TZLibWrapper* zlib, const unsigned char* data, int size,
                            const UnicodeString& tempPath);

private:
    // The wizard's own code and its unit tests (through TmainDlgControls)
    // reach the controls; the end-to-end driver finds them by their names.
    friend struct TmainDlgControls;

    // The form's components, owned by their parents (see TWinControl::add).
    TPanel* Panel1 = nullptr;
    TBitBtn* btnOK = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TBitBtn* btnCancel = nullptr;
    TShape* Shape1 = nullptr;
    TPanel* PanelFirstStep = nullptr;
    TMemo* Memo1 = nullptr;
    TCheckBox* cbAgree = nullptr;
    TBitBtn* btnBack = nullptr;
    TPanel* PanelSecondStep = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* edProgramPath = nullptr;
    TButton* btnGetInstallFolder = nullptr;
    TLabel* Label2 = nullptr;
    TEdit* edCADPath = nullptr;
    TButton* btnGetCADPath = nullptr;
    TMemo* Memo2 = nullptr;
    TLabel* STATIC_PROGNAME = nullptr;
    TLabel* STATIC_NOTICE = nullptr;  // the maker's notice
    TImage* Image2 = nullptr;
    TImage* Image3 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    std::unique_ptr<TOpenDialog> OpenDialog1;
    TCheckBox* cbCreateDesktopIcon = nullptr;
    TCheckBox* cbCreateStartMenuItem = nullptr;
    TCheckBox* cbStartProgAfterInstall = nullptr;
    TCheckBox* cbInstallForAllUsers = nullptr;

    // What the options page asks of an installation run.
    InstallRequest installRequest();

    void buildLeftColumn();
    void buildLicencePage();
    void buildOptionsPage();
    void buildButtons();
    void setTextsFromCatalogue();
    // Enables the options page's inputs; the all-users box only with
    // administrator rights.
    void enableOptions();
    void disableOptions();
};

extern TmainDlg* mainDlg;

// Pure rules of the wizard, kept apart from the window for their tests.

// The start-up decisions of the wizard, shared with the unattended run so
// that both decide alike.

// The free space that "continue" and "install" ask for, in MiB.
constexpr int neededSpaceMB = 20;
// The install-folder field's default for a privilege value (the show
// handler's): defaultInstallField with the program files folder and the
// logged-on user.
UnicodeString wizardDefaultInstallField(int privileges);
// The CAD program's path from its registered open command, without control
// characters; empty when none is registered.
UnicodeString registeredCadProgram();
// True when `neededMB` MiB fit on the volume of the field's text, or when its
// free space cannot be determined; the free MiB go to `freeMB` otherwise.
// `nearestExisting`: as checkDiskSpace.
bool enoughDiskSpace(const UnicodeString& fieldText, int neededMB, double* freeMB, bool nearestExisting = true);
// msgNotEnoughDiskSpace with the free space, as the box shows it.
UnicodeString notEnoughSpaceText(double freeMB);
// True when "install" asks msgCadProgramNotFound's question about this CAD path: it is
// empty, holds a control character or names no existing file.
bool cadProgramMissing(const UnicodeString& cadPath);
// Makes the installation folder before the run, as "install" does. False
// (msgInstallFolderNotCreated's case) when it is not usable or cannot be made. A damaged
// setup file, or a folder that is a link (linkedFolderOf), makes nothing and
// passes: the run then refuses before it writes.
bool prepareInstallFolder(const InstallFolders& folders);

// Where the log pane's lines also go (the log file of a run started with
// /LOG); null for nowhere. Boxes reach that file through messageDlgHook.
extern InstallReporter* wizardLogCopy;

// The field's default: the program files folder itself with administrator
// rights (privileges 1); else a folder beside it, "<program files>_<user>\",
// which a user without those rights may create.
UnicodeString defaultInstallField(int privileges, const UnicodeString& programFilesFolder,
                                  const UnicodeString& userName);

// The name of the logged-on user, or kFallbackUserName when the platform
// cannot report one in 100 UTF-16 units (terminating zero included).
UnicodeString logonUserName();
extern const wchar_t kFallbackUserName[];

// The CAD program's path from its registered open command: a command that
// begins with a double quote loses that quote and, from the next quote on,
// 1000 characters (the closing quote and the arguments behind it); any other
// command is used whole.
UnicodeString cadPathFromCommand(UnicodeString command);

// Where the folder dialog starts for a field text: the text itself or its
// nearest existing ancestor. When the walk runs out of parents without
// finding one (an empty text, a missing drive, a relative name) the result
// is `fallback`.
UnicodeString browseStartFolder(const UnicodeString& fieldText, const UnicodeString& fallback);

// Whether a folder typed into the folder dialog's edit box, which the shell
// could not find (it does not exist yet), is taken: a full path on a drive
// ("D:\\new") or a share ("\\\\server\\share"), without characters that no
// folder name may hold. Blanks at either end do not count.
bool acceptsTypedFolder(const UnicodeString& typed);

// The folder whose volume the free-space check asks about: the field's text,
// or its nearest existing ancestor while the folder does not exist yet (a
// missing folder cannot be asked). The text itself when no ancestor exists.
UnicodeString freeSpaceFolder(const UnicodeString& fieldText);

// Platform answers that Wine cannot be made to give; tests swap them: a
// failing user-name query, a classes root that differs from the machine's
// classes key (Wine's HKEY_CLASSES_ROOT is that key itself), the free space
// of a volume, and a folder dialog that validates what is typed into it
// (Wine's ignores the typed text).
struct WizardPlatform {
    BOOL(WINAPI* getUserName)(LPWSTR buffer, LPDWORD size);
    UnicodeString (*readRegistryString)(HKEY root, UnicodeString keyPath);
    double (*getFreeDiskSpaceMB)(UnicodeString path);
    PIDLIST_ABSOLUTE(WINAPI* browseForFolder)(LPBROWSEINFOW info);
};
extern WizardPlatform wizardPlatform;
