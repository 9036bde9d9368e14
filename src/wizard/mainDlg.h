// The setup wizard: the program's one window, with the licence page, the
// options page and the single main button that walks through them.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "install/installRun.h"
#include "install/preparation.h"
#include "vcl/Dialogs.hpp"
#include "vcl/Forms.hpp"

class TmainDlg : public TForm {
public:
    TmainDlg();

    // 1 licence page, 2 options page, 3 installation done.
    int step = 1;
    // The installation folder, always with a trailing backslash.
    UnicodeString installDir;
    // 1 when the program runs with administrator rights (installing for all
    // users is then offered); stored by runSetup before the form shows.
    int privileges = 0;
    // The program runs as another account than the desktop's user: "install
    // for all users" is checked and cannot be unchecked (msgAllUsersOnly in
    // the log pane says why). Set when the options page first shows
    // (checkDesktopAccount).
    bool allUsersOnly = false;
    // Where the log pane's lines also go (the log file of a run started with
    // /LOG); null for nowhere. Stored by runSetup before the form shows.
    InstallReporter* logCopy = nullptr;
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
    // Sets allUsersOnly (and the log pane's reason) once, before the options
    // page first shows.
    void checkDesktopAccount();
    bool desktopAccountChecked = false;
    // The whole installation run (runInstallationInto) of the request that
    // "install" prepared, into its folders (prepareRun's): logs in Memo2 (and
    // logCopy), shows its boxes and its summary box. False when the product
    // was not installed.
    bool installProgram(const InstallRequest& request, const InstallFolders& folders);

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

// Whether a folder typed into the folder dialog's edit box, which the shell
// could not find (it does not exist yet), is taken: a full path on a drive
// ("D:\\new") or a share ("\\\\server\\share"), without characters that no
// folder name may hold. Blanks at either end do not count.
bool acceptsTypedFolder(const UnicodeString& typed);
// The shell's folder dialog behind the install folder's "..." button
// (SHBrowseForFolderW). Tests put in one that validates what is typed into
// it, as Windows' does (Wine's ignores the typed text).
extern PIDLIST_ABSOLUTE(WINAPI* browseForFolder)(LPBROWSEINFOW info);
