// The installation run: folders, the seven product files, the settings files,
// the shortcuts and the uninstall record, each step told to the reporter.
#include "install/installRun.h"

#include <windows.h>
#include <shlobj.h>

#include "install/shellLink.h"
#include "install/textFiles.h"
#include "install/Tzlibwrapper.h"
#include "lang/catalogue.h"
#include "payload/payload.h"
#include "system/Helper.h"
#include "vcl/SysUtils.hpp"

UnicodeString companyName = L"Pelko IT Solutions LTD";
UnicodeString productName = L"Arvex";

namespace {

UnicodeString tempPathOf(const TPayloadEntry& e, const InstallFolders& f) {
    return (e.target == TPayloadTarget::installFolder ? f.installDir : f.documents) + e.tempName;
}

// Writes one shortcut into `folder`; on failure logs `failureLine` and counts.
void linkInto(TWinShortCut& shortcuts, TShortcutCfg link, const UnicodeString& folder, TMessage failureLine,
              InstallReporter& reporter, int& failures) {
    link.folder = folder;
    if (shortcuts.createShortcut(link, -1)) return;
    ++failures;
    reporter.logLine(stringRes[failureLine]);
}

}  // namespace

UnicodeString installFolderFor(const UnicodeString& fieldText) {
    return IncludeTrailingPathDelimiter(fieldText) + companyName + L"\\" + productName + L"\\";
}

InstallFolders installFoldersFor(const InstallRequest& request) {
    const bool allUsers = request.allUsersBox && request.privileges == 1;
    const UnicodeString levels = companyName + L"\\" + productName;
    InstallFolders f;
    f.allUsers = allUsers;
    f.installDir = installFolderFor(request.installField);
    f.documents = IncludeTrailingPathDelimiter(
        (allUsers ? getCommonDocumentsFolder() : getPersonalFolder()) + levels + L"\\");
    f.startMenu = getSpecialFolderPath(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + levels;
    f.desktopLink =
        getSpecialFolderPath(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP) + productName + L".lnk";
    return f;
}

bool makeInstallFolder(const UnicodeString& path, InstallReporter& reporter) {
    if (path.empty()) return false;
    if (ForceDirectories(path)) return true;
    reporter.error(stringRes[msgFolderNotCreated] + path + stringRes[msgRestartAsAdministrator]);
    return false;
}

bool extractProductFile(TZLibWrapper& zlib, const unsigned char* data, int size, const UnicodeString& tempPath,
                        InstallReporter& reporter) {
    const UnicodeString installed = ChangeFileExt(tempPath, L"");
    reporter.logLine(stringRes[msgCreatingFile] + installed);
    if (zlib.writeBufferToFile(data, size, tempPath) > 0 && zlib.decompressFile(tempPath, installed) == 0) {
        reporter.logLine(stringRes[msgFileOk]);
        DeleteFileW(tempPath);
        return true;
    }
    reporter.logLine(stringRes[msgFileNotCreated] + tempPath + stringRes[msgRestartAsAdministrator]);
    return false;
}

InstallOutcome runInstallation(const InstallRequest& request, InstallReporter& reporter) {
    return runInstallationInto(installFoldersFor(request), request, reporter);
}

InstallOutcome runInstallationInto(const InstallFolders& f, const InstallRequest& request,
                                   InstallReporter& reporter) {
    InstallOutcome outcome;
    outcome.installDir = f.installDir;
    reporter.clearLog();

    // A folder that cannot be made has been reported; its files fail later.
    for (const UnicodeString& folder : {f.installDir + L"support\\", f.documents, f.startMenu}) {
        if (!makeInstallFolder(folder, reporter)) ++outcome.failures;
    }

    TZLibWrapper zlib;
    for (const TPayloadEntry& e : payloadEntries) DeleteFileW(tempPathOf(e, f));

    bool extracted = true;
    for (const TPayloadEntry& e : payloadEntries) {
        if (!extractProductFile(zlib, e.data, e.size, tempPathOf(e, f), reporter)) {
            ++outcome.failures;
            extracted = false;
            break;
        }
    }

    if (extracted) {
        outcome.failures += writeSettingsFiles(reporter, f.installDir, f.documents, f.allUsers, request.cadPath);

        TShortcutCfg link;
        link.name = productName;
        link.target = f.installDir + productName + L".exe";
        link.iconFile = link.target;
        link.workingFolder = f.installDir;
        link.description = companyName + L" " + productName + L" CAD software for ProgeCAD 2013";
        link.hotkey = 0x0377;  // Ctrl+Shift+F8
        link.showCommand = SW_SHOWNORMAL;
        TWinShortCut shortcuts;
        if (request.desktopIcon)
            linkInto(shortcuts, link, ExtractFilePath(f.desktopLink), msgDesktopIconFailed, reporter,
                     outcome.failures);
        if (request.startMenuItems) {
            linkInto(shortcuts, link, f.startMenu, msgStartMenuItemFailed, reporter, outcome.failures);
            TShortcutCfg uninstaller = link;
            uninstaller.target = f.installDir + L"ArvexUninst.exe";
            uninstaller.name = L"uninstall";
            uninstaller.workingFolder = L"c:\\";
            uninstaller.iconFile = uninstaller.target;
            linkInto(shortcuts, uninstaller, f.startMenu, msgUninstallerItemFailed, reporter, outcome.failures);
        }
        // The uninstaller removes the program group it is given. The run made
        // that group in any case, so it names the group even when no
        // start-menu shortcut was asked for: never a bare "\" or a drive root.
        writeUninstallRecord(f.installDir, f.documents, IncludeTrailingPathDelimiter(f.startMenu), f.desktopLink);
        outcome.payloadInstalled = true;
    }

    reporter.summary(stringRes[outcome.failures != 0 ? msgInstalledWithErrors : msgInstalledSuccessfully]);
    return outcome;
}
