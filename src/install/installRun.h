// The installation run without a window: the folders of the run, the seven
// product files, the settings files, the shortcuts and the uninstall record.
// Whoever starts it (the wizard, the unattended run) prepares the request
// (preparation.h) and shows what the reporter is told.
#pragma once
#include <windows.h>

#include <string>

#include "vcl/System.hpp"

class THeldLevels;
class TZLibWrapper;
struct TPayloadEntry;

// What one run needs, as the user chose it.
struct InstallRequest {
    UnicodeString parentFolder;  // a full path; companyName and productName go below it
    UnicodeString cadPath;       // the CAD program's executable, for the documents folder's arvex.ini
    bool allUsersAsked = false;  // granted only with privileges 1 (InstallFolders::allUsers)
    bool desktopIcon = false;
    bool startMenuItems = false;
    bool startAfterInstall = false;  // not read by the run; the caller starts the product
    int privileges = 0;              // 1 with administrator rights, else 0
};

// Every folder of one run. Folders end in a backslash except startMenu.
struct InstallFolders {
    bool allUsers = false;      // all users asked for and privileges 1
    UnicodeString installDir;
    UnicodeString documents;
    UnicodeString startMenu;    // the program group
    UnicodeString desktopLink;  // full path of the desktop shortcut
    // The shell could not supply the special folder under it (the path then
    // begins with a lone backslash): the run makes nothing there and names it
    // in no shortcut or record entry.
    bool documentsMissing = false;
    bool startMenuMissing = false;
    bool desktopMissing = false;
};

// The special folders that installFoldersFor asks for go through this
// pointer (shellFolderPath otherwise: the empty text for a folder that the
// shell cannot supply), so that tests can make the shell fail to supply one.
using SpecialFolderFn = UnicodeString (*)(int csidl);
extern SpecialFolderFn installSpecialFolder;

// Where the run tells its user what happens. The wizard appends to its log
// pane and shows message boxes; an unattended mode writes a log file.
class InstallReporter {
public:
    virtual ~InstallReporter() = default;
    // The run starts its log: what an earlier run logged is gone.
    virtual void clearLog() = 0;
    virtual void logLine(const UnicodeString& line) = 0;
    // A failure the user must acknowledge (a modal error box in the wizard).
    virtual void error(const UnicodeString& text) = 0;
    // The closing summary (an information box in the wizard).
    virtual void summary(const UnicodeString& text) = 0;
    // A product file that another program still holds after the waits; the
    // text names it (and the programs, where known). True: try once more
    // (the wizard's "Retry"); false: give up, the run rolls back. A reporter
    // that cannot ask (nobody watches) shows the text as an error and gives up.
    virtual bool retryFileInUse(const UnicodeString& text) {
        error(text);
        return false;
    }
};

// How a run ended, as far as a caller that cannot read the log cares.
enum class InstallResult {
    installed,            // everything done, no failure
    installedWithErrors,  // the product files are in place, a later step failed
    setupFileDamaged,     // a stream failed its check; nothing was written
    folderNotWritable,    // the installation folder could not be made or written
    rolledBack,           // a product file could not be put in place; the earlier files are back
};

struct InstallOutcome {
    InstallResult result = InstallResult::folderNotWritable;
    // All seven product files are in place; only then were the settings
    // files, the shortcuts and the uninstall record written.
    bool payloadInstalled = false;
    // Folders, files, shortcuts and the uninstall record that failed in
    // this run.
    int failures = 0;
    UnicodeString installDir;
    // Rolled back because another program held a product file.
    bool fileInUse = false;
    // A folder or file in a guarded folder (inGuardedFolder) could not be
    // made or written although the run has administrator rights.
    bool blockedInGuardedFolder = false;
};

// True when `path` lies in a folder that security software such as
// controlled folder access guards against programs not on its list: the
// documents, shared documents or desktop folder (the user's or all users'),
// as installSpecialFolder names them.
bool inGuardedFolder(const UnicodeString& path);

// What a run says after a path that it could not make or write, the
// platform's `error` beside it. Without administrator rights,
// msgRestartAsAdministrator. With them, restarting as administrator cannot
// help: access denied (ERROR_ACCESS_DENIED) in a guarded folder gives
// msgBlockedBySecuritySoftware (and `blocked` becomes true); anything else
// msgRestartAsAdministrator as before.
struct WriteAdvice {
    bool administrator = false;  // the run's privilege value is 1
    bool blocked = false;
    UnicodeString after(const UnicodeString& path, DWORD error);
};

// Whether the closing box that asks for administrator rights (msgNotInstalled)
// fits a run that did not install the product: a folder or file that could
// not be made, not a file in use or a damaged setup file.
bool rightsLikelyCause(const InstallOutcome& outcome);
// That box's text: msgNotInstalledBlocked when a guarded folder refused a run
// with administrator rights (blockedInGuardedFolder), else msgNotInstalled.
UnicodeString notInstalledText(const InstallOutcome& outcome);

// The folders of a request: companyName and productName below its parent
// folder, and the documents folder, program group and desktop shortcut of the
// current user, or of all users when they were asked for with privileges 1.
InstallFolders installFoldersFor(const InstallRequest& request);

// The whole run into `folders`: those that prepareRun checked and made
// ready for the request, or folders of a test's own. Always ends with the
// summary: msgInstalledWithErrors when anything failed, else msgInstalledSuccessfully. A damaged
// payload (see payloadIntact) is reported before anything is written and
// ends the run there, as a failed one. Then, before anything is written, the
// names that a run cut short may have left are put right (interruptedRun.h).
// The seven product files are inflated beside their targets and replace them
// only when all seven are there (TFileReplacement); a run that stops before that, or whose replacement
// fails, leaves every earlier file as it was, no temporary file, and none of
// the folders it made that stayed empty.
InstallOutcome runInstallationInto(const InstallFolders& folders, const InstallRequest& request,
                                   InstallReporter& reporter);

// True when the bytes the program carries for this entry are those the build
// recorded: the same length and the same CRC-32. Checked for all seven before
// the run touches any folder or file, so that a damaged setup file writes
// nothing (zlib's own check would fail only after the bad bytes were written).
bool payloadIntact(const TPayloadEntry& entry);
// payloadIntact for all seven entries.
bool payloadIntact();

// The level at and above which a shell folder of a run (`shellFolder`, the
// documents, start-menu programs or desktop folder) is taken as the system
// gave it: the folder itself for the all-users folders, whose places the
// machine's settings name, and for a per-user folder (`perUser`) that lies
// inside that user's profile folder (CSIDL_PROFILE, compared by whole levels,
// case-insensitively, as spelled without "." or ".." levels). The empty text
// for a per-user folder anywhere else: the user's own registry names its
// place, which programs of the user may rewrite without administrator
// rights, so its every level is checked as the installation folder's are.
UnicodeString trustedShellBase(const UnicodeString& shellFolder, bool perUser);

// The first level of the run's folders that is a link (a junction, a
// symbolic link, a mount point), or the empty text: every level of the
// installation folder and its "support" folder; the levels of the documents
// folder and of the program group below the shell's own folder, and of the
// desktop folder, and those at and above the shell's folder too where
// trustedShellBase does not trust it. The run writes nothing when
// there is one; it reports msgFolderIsLink with the level, then the summary
// msgInstalledWithErrors, and ends as for a folder it cannot write.
UnicodeString linkedFolderOf(const InstallFolders& folders);

// For a run with administrator rights (`privileges` 1): the first level of
// the installation folder (and its "support" folder), or of a per-user
// documents folder, program group or desktop folder that trustedShellBase
// does not trust, that users other than the administrators could swap or
// change (firstUnsafeLevel, outside the folders that Windows protects), or
// the empty text. A run refuses such a folder before it writes anything
// (msgFolderOthersCanChange); a folder with a linked level is left to
// linkedFolderOf's refusal. A run without administrator rights runs as the
// user who may change its folders anyway: always the empty text.
UnicodeString changeableFolderOf(const InstallFolders& folders, int privileges);

// Makes `path`'s missing levels, each only once its parent is held, and
// holds it at once (in `held`, with the existing levels below `heldBase`,
// empty for the volume root): from one level to the next nobody can rename a
// parent away and put a link where the next level goes. The first level made
// takes `rights` (an SDDL text, or none), those below it inherit. A level that
// cannot be held is still made; the judgement after the making names it.
bool makeHeldLevels(const UnicodeString& path, const std::wstring& rights, THeldLevels& held,
                    const UnicodeString& heldBase = UnicodeString());

// Creates `path` with its missing parents. False for an empty path (nothing
// reported) and for a folder that cannot be made (reported as msgFolderNotCreated, the
// path and msgRestartAsAdministrator, or what `advice` says). Counting the failure is the caller's. With `rights`
// (an SDDL text) the topmost level it creates gets them (createFolderLevels).
// With `held`, the existing levels below `heldBase` (empty: the volume root)
// are held first and each level is made only under its held parent, and held.
bool makeInstallFolder(const UnicodeString& path, InstallReporter& reporter,
                       const std::wstring& rights = std::wstring(), WriteAdvice* advice = nullptr,
                       THeldLevels* held = nullptr, const UnicodeString& heldBase = UnicodeString());

// Writes one stored stream to `tempPath` (its name ends in ".zip") and
// inflates it to `inflated` (the run's temporary name beside the installed
// file, TZLibWrapper::inflateBufferToFile), logging the step under the
// installed file's name (`tempPath` without ".zip"). False, with the failure
// logged, when anything failed; `inflated` may then hold part of the file.
// The temporary file is gone either way. Counting the failure is the caller's.
// The failure's line ends as `advice` says (msgRestartAsAdministrator without).
bool extractProductFileTo(TZLibWrapper& zlib, const unsigned char* data, int size, const UnicodeString& tempPath,
                          const UnicodeString& inflated, InstallReporter& reporter, WriteAdvice* advice = nullptr);

// The field text as a full path, so that the files of the run never hold a
// relative one (after the elevated relaunch the current folder is the setup
// program's own). The empty text stands for the root of the current drive.
// Unchanged when the platform cannot expand it.
UnicodeString fullInstallField(const UnicodeString& fieldText);

// False when a run into these folders must not start: the installation
// folder holds a control character (it would reach the settings files as a
// line break), the longest path the run creates below it (the new file of a
// product file in "support", replaceFiles.h's freshNameOf) does not fit MAX_PATH, or it is the documents folder (the two
// "arvex.ini" files would be one).
bool installFolderUsable(const InstallFolders& folders);

// True when the text holds a character below U+0020 (CR, LF, TAB ...).
bool hasControlCharacter(const UnicodeString& text);
// The text with every such character removed.
UnicodeString withoutControlCharacters(const UnicodeString& text);

// The installation folder for an install-folder field text: the text with a
// trailing backslash, then companyName and productName, each followed by one.
UnicodeString installFolderFor(const UnicodeString& fieldText);

// The two folder levels below the install folder, and the product's file name
// stem. Set when the program is initialised.
extern UnicodeString companyName;
extern UnicodeString productName;

// Called in a run between the check of its folders (with their levels held)
// and its first write (nothing otherwise), so that tests can try what
// another user could do in that moment.
extern void (*foldersChecked)(const InstallFolders& folders);
