// The installation run: folders, the seven product files, the settings files,
// the shortcuts and the uninstall record, reported line by line in Memo2.
#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "install/shellLink.h"
#include "install/uninstallRecord.h"
#include "install/Tzlibwrapper.h"
#include "lang/catalogue.h"
#include "payload/payload.h"
#include "system/Helper.h"
#include "vcl/SysUtils.hpp"
#include "install/textFiles.h"
#include "wizard/mainDlgSrc.h"

namespace {

// Every folder of one run, worked out once at its start.
struct RunFolders {
    bool allUsers = false;
    UnicodeString documents;   // trailing backslash
    UnicodeString startMenu;   // program group, no trailing backslash
    UnicodeString desktopLink; // full path of the desktop shortcut
};

RunFolders foldersFor(bool allUsers) {
    const UnicodeString levels = companyName + L"\\" + productName;
    RunFolders f;
    f.allUsers = allUsers;
    f.documents = IncludeTrailingPathDelimiter(
        (allUsers ? getCommonDocumentsFolder() : getPersonalFolder()) + levels + L"\\");
    f.startMenu = getSpecialFolderPath(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + levels;
    f.desktopLink =
        getSpecialFolderPath(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP) + productName + L".lnk";
    return f;
}

UnicodeString tempPathOf(const TPayloadEntry& e, const UnicodeString& installDir, const RunFolders& f) {
    return (e.target == TPayloadTarget::installFolder ? installDir : f.documents) + e.tempName;
}

}  // namespace

bool TmainDlg::forceDirectory(const UnicodeString& path) {
    if (path.empty()) {
        ++errorCount;
        return false;
    }
    if (ForceDirectories(path)) return true;
    MessageDlg(stringRes[19] + path + stringRes[20], mtError, mbOK, 0);
    ++errorCount;
    return false;
}

bool TmainDlg::extractPayloadFile(TZLibWrapper* zlib, const unsigned char* data, int size,
                                  const UnicodeString& tempPath) {
    const UnicodeString installed = ChangeFileExt(tempPath, L"");
    Memo2->addLine(stringRes[21] + installed);
    if (zlib->writeBufferToFile(data, size, tempPath) > 0 && zlib->decompressFile(tempPath, installed) == 0) {
        Memo2->addLine(stringRes[22]);
        DeleteFileW(tempPath);
        return true;
    }
    Memo2->addLine(stringRes[23] + tempPath + stringRes[20]);
    ++errorCount;
    return false;
}

bool TmainDlg::installProgram() {
    const RunFolders f = foldersFor(cbInstallForAllUsers->Checked() && privileges == 1);
    installDir = installFolderFor(edProgramPath->Text());
    Memo2->Clear();
    // The log is appended in one go; every message box shows it up to date.
    struct LogBatch {
        TMemo* memo;
        explicit LogBatch(TMemo* m) : memo(m) { memo->beginUpdate(); }
        ~LogBatch() { memo->endUpdate(); }
    } logBatch(Memo2);

    forceDirectory(installDir + L"support\\");
    forceDirectory(f.documents);
    forceDirectory(f.startMenu);

    auto zlib = std::make_unique<TZLibWrapper>();
    for (const TPayloadEntry& e : payloadEntries) DeleteFileW(tempPathOf(e, installDir, f));

    bool extracted = true;
    for (const TPayloadEntry& e : payloadEntries) {
        if (!extractPayloadFile(zlib.get(), e.data, e.size, tempPathOf(e, installDir, f))) {
            extracted = false;
            break;
        }
    }

    if (extracted) {
        writeSettingsFiles(*this, f.allUsers, f.documents);

        TShortcutCfg link;
        link.name = productName;
        link.target = installDir + productName + L".exe";
        link.iconFile = link.target;
        link.workingFolder = installDir;
        link.description = companyName + L" " + productName + L" CAD software for ProgeCAD 2013";
        link.hotkey = 0x0377;  // Ctrl+Shift+F8
        link.showCommand = SW_SHOWNORMAL;
        auto shortcuts = std::make_unique<TWinShortCut>();
        if (cbCreateDesktopIcon->Checked() &&
            !shortcuts->createShortcut(link, f.allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP)) {
            ++errorCount;
            Memo2->addLine(stringRes[25]);
        }
        if (cbCreateStartMenuItem->Checked()) {
            link.folder = f.startMenu;
            if (!shortcuts->createShortcut(link, -1)) {
                ++errorCount;
                Memo2->addLine(stringRes[26]);
            }
            link.target = installDir + L"ArvexUninst.exe";
            link.name = L"uninstall";
            link.workingFolder = L"c:\\";
            link.iconFile = link.target;
            if (!shortcuts->createShortcut(link, -1)) {
                ++errorCount;
                Memo2->addLine(stringRes[27]);
            }
        }
        // The uninstaller removes the program group it is given. The run made
        // that group in any case, so it names the group even when no
        // start-menu shortcut was asked for: never a bare "\" or a drive root.
        writeUninstallRecord(installDir, f.documents, IncludeTrailingPathDelimiter(f.startMenu), f.desktopLink);
    }
    zlib.reset();

    MessageDlg(stringRes[errorCount != 0 ? 28 : 29], mtInformation, mbOK, 0);
    return extracted;
}
