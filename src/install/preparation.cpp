// The defaults and checks before a run, shared by the wizard and the
// unattended run so that both decide alike.
#include "install/preparation.h"

#include <optional>

#include "install/folderRights.h"
#include "lang/catalogue.h"
#include "system/diskSpace.h"
#include "system/registryRead.h"
#include "system/shellFolders.h"
#include "system/accessRights.h"
#include "system/elevation.h"
#include "system/safeFiles.h"
#include "vcl/SysUtils.hpp"

// Used when the platform cannot name the user, e.g. for a name of 100 or more
// UTF-16 units: the default folder beside the program files folder still
// needs a name part, and this one is valid in any file system.
const wchar_t kFallbackUserName[] = L"user";

PreparationPlatform preparationPlatform = {&GetUserNameW, &readRegistryString, &getFreeDiskSpaceMB};

namespace {

const wchar_t kCadCommandKey[] = L"progeCAD.Drawing\\shell\\open\\command";
const wchar_t kCadCommandKeyMachine[] = L"SOFTWARE\\Classes\\progeCAD.Drawing\\shell\\open\\command";

}  // namespace

UnicodeString defaultInstallField(int privileges, const UnicodeString& programFilesFolder,
                                  const UnicodeString& userName) {
    if (privileges == 1) return programFilesFolder;
    return ExcludeTrailingPathDelimiter(programFilesFolder) + L"_" + userName + L"\\";
}

UnicodeString logonUserName() {
    wchar_t name[100] = {};
    DWORD size = 100;  // in UTF-16 units, terminating zero included
    if (!preparationPlatform.getUserName(name, &size) || name[0] == L'\0') return kFallbackUserName;
    name[99] = L'\0';
    return name;
}

UnicodeString wizardDefaultInstallField(int privileges) {
    return defaultInstallField(privileges, getProgramFilesFolder(), logonUserName());
}

UnicodeString cadPathFromCommand(UnicodeString command) {
    if (command.empty() || command[0] != L'"') return command;
    command.erase(0, 1);
    size_t closing = command.find(L'"');
    if (closing != UnicodeString::npos) command.erase(closing, 1000);
    return command;
}

UnicodeString registeredCadProgram() {
    // Elevated, the merged classes view would hand this process a path that
    // the user (or anything running as the user) put into
    // HKCU\Software\Classes, and the all-users arvex.ini would name it for
    // every user of the PC: only the machine's own classes count then.
    UnicodeString command = processIsElevated()
                                ? UnicodeString()
                                : preparationPlatform.readRegistryString(HKEY_CLASSES_ROOT, kCadCommandKey);
    if (command.empty()) command = preparationPlatform.readRegistryString(HKEY_LOCAL_MACHINE, kCadCommandKeyMachine);
    // Control characters never reach a settings file.
    return withoutControlCharacters(cadPathFromCommand(command));
}

UnicodeString browseStartFolder(const UnicodeString& fieldText, const UnicodeString& fallback) {
    UnicodeString folder = fieldText;
    while (!DirectoryExists(folder)) {
        UnicodeString parent = ExcludeTrailingPathDelimiter(folder);
        size_t cut = parent.rfind(L'\\');
        if (cut != UnicodeString::npos) parent.erase(cut + 1);
        // Out of parents: an empty text, a drive that does not exist, or a
        // name without any backslash left.
        if (parent == folder || cut == UnicodeString::npos) return fallback;
        folder = parent;
    }
    return folder;
}

UnicodeString freeSpaceFolder(const UnicodeString& fieldText) {
    return browseStartFolder(fieldText, fieldText);
}

namespace {

// The free MiB of the volume that holds `folder`; none when the platform
// cannot tell (getFreeDiskSpaceMB's -1.0 goes no further than here).
std::optional<double> freeSpaceMB(const UnicodeString& folder) {
    const double space = preparationPlatform.getFreeDiskSpaceMB(folder);
    if (space == -1.0) return std::nullopt;
    return space;
}

}  // namespace

bool enoughDiskSpace(const UnicodeString& fieldText, int neededMB, double* freeMB, bool nearestExisting) {
    const std::optional<double> space = freeSpaceMB(nearestExisting ? freeSpaceFolder(fieldText) : fieldText);
    // A volume that cannot be asked (no existing ancestor, a missing drive)
    // never stops the installation.
    if (!space || neededMB <= *space) return true;
    *freeMB = *space;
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
    // Held only while it is made: the run holds the levels again and judges
    // those made here with the rest.
    THeldLevels held;
    return makeHeldLevels(folders.installDir, rights, held);
}

PreparedRun prepareRun(const UnicodeString& fieldText, const InstallRequest& request, PreparationHook& hook) {
    PreparedRun run;
    run.folders = installFoldersFor(request);
    if (!enoughDiskSpace(fieldText, neededSpaceMB, &run.freeMB)) {
        run.refusal = Refusal::noDiskSpace;
        return run;
    }
    hook.spaceChecked(request, run.folders);
    if (cadProgramMissing(request.cadPath) && !hook.goOnWithoutCadProgram()) {
        run.refusal = Refusal::cadProgramMissing;
        return run;
    }
    hook.cadProgramChecked(run.folders);
    run.changeableFolder = changeableFolderOf(run.folders, request.privileges);
    if (!run.changeableFolder.empty()) {
        run.refusal = Refusal::folderOthersCanChange;
    } else if (!prepareInstallFolder(run.folders)) {
        run.refusal = Refusal::folderNotUsable;
    }
    return run;
}

UnicodeString refusalText(const PreparedRun& run) {
    switch (run.refusal) {
    case Refusal::noDiskSpace: return notEnoughSpaceText(run.freeMB);
    case Refusal::folderOthersCanChange: return stringRes[msgFolderOthersCanChange] + run.changeableFolder;
    case Refusal::folderNotUsable: return stringRes[msgInstallFolderNotCreated];
    case Refusal::none:
    case Refusal::cadProgramMissing: break;
    }
    return UnicodeString();
}
