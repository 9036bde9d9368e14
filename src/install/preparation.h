// What a run needs before it starts, for the wizard and the unattended run
// alike: the install-folder field's default, the CAD program's registered
// path, and the checks that can refuse a run before it writes anything
// (free space, a CAD path that names no program, an installation folder
// that cannot be made).
#pragma once
#include <windows.h>

#include "install/installRun.h"
#include "vcl/System.hpp"

// Why a run does not start. `none`: the folders are ready for
// runInstallationInto.
enum class Refusal {
    none,
    noDiskSpace,        // fewer than neededSpaceMB MiB free on the field's volume
    cadProgramMissing,  // the CAD path names no program and the caller did not go on
    folderNotUsable,    // the installation folder is not usable or cannot be made
    folderOthersCanChange,  // a level of it that other users may change (changeableFolderOf)
};

// A request checked: its folders, ready when `refusal` is none; with
// noDiskSpace the free MiB in `freeMB`.
struct PreparedRun {
    Refusal refusal = Refusal::none;
    InstallFolders folders;
    double freeMB = 0;
    // With folderOthersCanChange: the level.
    UnicodeString changeableFolder;
};

// The free space that "continue" and "install" ask for, in MiB.
constexpr int neededSpaceMB = 20;

// The install-folder field's default for a privilege value (the show
// handler's): defaultInstallField with the program files folder and the
// logged-on user.
UnicodeString wizardDefaultInstallField(int privileges);
// The field's default: the program files folder itself with administrator
// rights (privileges 1); else a folder beside it, "<program files>_<user>\",
// which a user without those rights may create.
UnicodeString defaultInstallField(int privileges, const UnicodeString& programFilesFolder,
                                  const UnicodeString& userName);
// The name of the logged-on user, or kFallbackUserName when the platform
// cannot report one in 100 UTF-16 units (terminating zero included).
UnicodeString logonUserName();
extern const wchar_t kFallbackUserName[];

// The CAD program's path from its registered open command, without control
// characters; empty when none is registered. The classes root is asked
// first, then the machine's classes; in an elevated process (see
// processIsElevated) the machine's classes only.
UnicodeString registeredCadProgram();
// The CAD program's path from its registered open command: a command that
// begins with a double quote loses that quote and, from the next quote on,
// 1000 characters (the closing quote and the arguments behind it); any other
// command is used whole.
UnicodeString cadPathFromCommand(UnicodeString command);

// True when `neededMB` MiB fit on the volume of the field's text, or when its
// free space cannot be determined; the free MiB go to `freeMB` otherwise.
// A folder that does not exist yet is asked through its nearest existing
// ancestor, or, without `nearestExisting`, as it is (the query then fails and
// the check passes).
bool enoughDiskSpace(const UnicodeString& fieldText, int neededMB, double* freeMB, bool nearestExisting = true);
// Message 12 with the free space, as the box shows it.
UnicodeString notEnoughSpaceText(double freeMB);
// The folder whose volume the free-space check asks about: the field's text,
// or its nearest existing ancestor while the folder does not exist yet (a
// missing folder cannot be asked). The text itself when no ancestor exists.
UnicodeString freeSpaceFolder(const UnicodeString& fieldText);
// Where the folder dialog starts for a field text: the text itself or its
// nearest existing ancestor. When the walk runs out of parents without
// finding one (an empty text, a missing drive, a relative name) the result
// is `fallback`.
UnicodeString browseStartFolder(const UnicodeString& fieldText, const UnicodeString& fallback);

// True when "install" asks msgCadProgramNotFound's question about this CAD path: it is
// empty, holds a control character or names no existing file.
bool cadProgramMissing(const UnicodeString& cadPath);
// Makes the installation folder before the run, as "install" does. False
// (msgInstallFolderNotCreated's case) when it is not usable or cannot be made. A damaged
// setup file, or a folder that is a link (linkedFolderOf), makes nothing and
// passes: the run then refuses before it writes.
bool prepareInstallFolder(const InstallFolders& folders);

// What the caller of prepareRun says and answers between its checks: the
// unattended run logs each step where it stands (its log keeps that order),
// the wizard only answers the question with its box.
class PreparationHook {
public:
    virtual ~PreparationHook() = default;
    // The free space passed; the request's folders are known.
    virtual void spaceChecked(const InstallRequest& request, const InstallFolders& folders) {}
    // msgCadProgramNotFound's question, asked when the CAD path names no
    // program (cadProgramMissing). True goes on without it.
    virtual bool goOnWithoutCadProgram() = 0;
    // The CAD path is settled; the installation folder's checks come next.
    virtual void cadProgramChecked(const InstallFolders& folders) {}
};

// The checks of "install" in their order, each after the one before has
// passed: the free space of the field's volume (`fieldText` as typed), the
// CAD path (`hook` is asked when it names no program), a level of the
// folders that others may change (changeableFolderOf), then the installation
// folder made. The folders of the request come back with any refusal; once
// the refusal is none they are ready for runInstallationInto.
PreparedRun prepareRun(const UnicodeString& fieldText, const InstallRequest& request, PreparationHook& hook);
// The text of the box that tells a refusal (msgNotEnoughDiskSpace with the
// free space, msgFolderOthersCanChange with the level,
// msgInstallFolderNotCreated); empty for none and for cadProgramMissing,
// whose question was the box.
UnicodeString refusalText(const PreparedRun& run);

// Platform answers that Wine cannot be made to give; tests swap them: a
// failing user-name query, a classes root that differs from the machine's
// classes key (Wine's HKEY_CLASSES_ROOT is that key itself), and the free
// space of a volume.
struct PreparationPlatform {
    BOOL(WINAPI* getUserName)(LPWSTR buffer, LPDWORD size);
    UnicodeString (*readRegistryString)(HKEY root, UnicodeString keyPath);
    double (*getFreeDiskSpaceMB)(UnicodeString path);
};
extern PreparationPlatform preparationPlatform;
