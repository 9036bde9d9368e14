// The message catalogue: message number to text, in the one language chosen
// at start-up. Indexing a number without an entry inserts an empty one.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "vcl/System.hpp"

// Number to text, kept sorted by number: a few dozen entries, filled once,
// for which a search tree would only add its code to the exe.
class TStringRes {
public:
    using Entry = std::pair<int, UnicodeString>;
    UnicodeString& operator[](int number);
    std::size_t count(int number) const;
    std::size_t size() const { return entries_.size(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};
extern TStringRes stringRes;

// The catalogue's messages by name; each value is the message's number.
// Texts that end or begin with a line break or a blank are meant to be
// joined directly with a path or another message.
enum TMessage : int {
    msgLicence = 0,
    msgInstallIntoLabel = 1,
    msgCadProgramLabel = 2,
    msgDesktopIconBox = 3,
    msgStartMenuItemBox = 4,
    msgStartAfterInstallBox = 5,
    msgBackButton = 6,
    msgCancelButton = 7,
    msgContinueButton = 8,
    msgAgreeBox = 9,
    msgInstallButton = 10,
    msgFinishButton = 11,
    msgNotEnoughDiskSpace = 12,       // followed by the free MiB
    msgCadProgramNotFound = 13,       // the Yes/No question
    msgInstallFolderNotCreated = 14,
    msgNotInstalled = 15,
    msgProductNotStarted = 16,
    msgNoHtmlOpenCommand = 17,
    msgSelectFolder = 18,
    msgFolderNotCreated = 19,         // followed by the path, then msgRestartAsAdministrator
    msgRestartAsAdministrator = 20,
    msgCreatingFile = 21,             // followed by the path
    msgFileOk = 22,
    msgFileNotCreated = 23,           // followed by the path
    msgSeeLog = 24,
    msgDesktopIconFailed = 25,
    msgStartMenuItemFailed = 26,
    msgUninstallerItemFailed = 27,
    msgInstalledWithErrors = 28,
    msgInstalledSuccessfully = 29,
    msgProgramRunningBefore = 30,     // followed by the program's path
    msgProgramRunningAfter = 31,
    msgInstallForAllUsersBox = 32,
    msgSetupFileDamaged = 33,         // a payload stream fails its check; nothing was written
    msgFileInUse = 34,                // followed by the path of a product file that another program holds
    msgFileInUseBy = 35,              // after msgFileInUse: followed by the names of the programs that hold it
    msgFileRestored = 36,             // followed by the path of an earlier file that was put back
    msgInstallationUndone = 37,       // the product files were not replaced; the earlier ones are unchanged
    msgDatabaseKept = 38,             // followed by the path of the dated copy of the earlier user database
    msgPathNotInCodePage = 39,        // followed by a path that the ANSI code page cannot hold
    msgSetupAlreadyRunning = 40,      // a second setup program while one runs
    msgUsage = 41,                    // the switches and exit codes
    msgUnknownSwitch = 42,            // followed by the switch, then a line break and msgUsage
    msgFolderIsLink = 43,             // followed by a folder that is a junction, symbolic link or mount point
    msgDllRedirection = 44,           // followed by the path of the ".local" beside the program
    msgRetryOrCancel = 45,            // after msgFileInUse (and msgFileInUseBy): the choice of that box
    msgRetryButton = 46,              // the two buttons of that box
    msgRetryCancelButton = 47,
    msgFileRemoved = 48,              // followed by the path of a file that an earlier or failed run left
    msgFileRemovedAtRestart = 49,     // followed by the path of such a file that is in use
    msgInstallationRunning = 50,      // the status bar while the installation runs
    // A settings or record file that Windows refuses to write; "%s" stands
    // for its path. German in both tables: the text has always been shown so.
    msgCannotWriteInto = 51,
    msgFolderOthersCanChange = 52,    // followed by a folder level that users other than the administrators may change
    msgFolderTakenOver = 53,          // followed by a level of the program's own names that the run took over
    // In place of msgRestartAsAdministrator after a path in the documents,
    // shared documents or desktop folder that a run with administrator
    // rights could not make or write.
    msgBlockedBySecuritySoftware = 54,
    // In place of msgNotInstalled when that was what stopped the run.
    msgNotInstalledBlocked = 55,
    // Why the wizard offers "install for all users" only, and why an
    // unattended /CURRENTUSER installs nothing: the process runs as another
    // account than the desktop's user.
    msgAllUsersOnly = 56,
    // The words of the library's message boxes, English in both tables.
    msgDialogOk = 1001,
    msgDialogCancel = 1002,
    msgDialogYes = 1003,
    msgDialogNo = 1004,
    msgDialogRetry = 1005,
    msgDialogWarning = 1010,
    msgDialogError = 1011,
    msgDialogInformation = 1012,
    msgDialogConfirmation = 1013,
    msgDialogHint = 1014,
    // Asked for ahead of the key path in the box about a missing HTML handler
    // key. No table has it, so the lookup yields the empty text (and leaves
    // an empty entry); giving it a text in both tables puts a sentence there.
    msgMissingHtmlKey = 1311,
};
