#include "install/interruptedRun.h"

#include <windows.h>

#include <vector>

#include "install/folderRights.h"
#include "install/replaceFiles.h"
#include "lang/catalogue.h"
#include "payload/payload.h"
#include "system/fileRetry.h"
#include "vcl/SysUtils.hpp"

namespace {

bool exists(const UnicodeString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void removeLogged(const UnicodeString& path, InstallReporter& reporter) {
    if (!exists(path)) return;
    switch (removeNowOrAtRestart(path, [&] { return restartDeletionSafe(path); })) {
    case Removal::removed: reporter.logLine(stringRes[msgFileRemoved] + path); break;
    case Removal::atRestart: reporter.logLine(stringRes[msgFileRemovedAtRestart] + path); break;
    case Removal::stays: break;  // the replacement names it if it is in the way
    }
}

// What a run may have left beside `target` under `ending` (".new" or
// ".old"): the name that an earlier release used, then those of this one.
std::vector<UnicodeString> leftBeside(const UnicodeString& target, const wchar_t* ending,
                                      const TFolderListing& folder) {
    std::vector<UnicodeString> names;
    const UnicodeString fixed = lstrcmpW(ending, L".old") == 0 ? fixedBackupNameOf(target) : fixedFreshNameOf(target);
    if (folder.has(ExtractFileName(fixed))) names.push_back(fixed);
    for (const UnicodeString& name : sideFilesLeft(target, ending, folder)) names.push_back(name);
    return names;
}

}  // namespace

void repairInterruptedRun(const InstallFolders& f, InstallReporter& reporter) {
    // Each folder of the run listed once. What the repair of one file
    // changes in its folder (its own side files) is never what another
    // file's repair looks for there.
    const UnicodeString support = f.installDir + L"support\\";
    const TFolderListing installListing(f.installDir), supportListing(support),
        documentsListing(f.documentsMissing ? UnicodeString() : f.documents);
    const auto folders = [&](const UnicodeString& file) -> const TFolderListing& {
        const UnicodeString folder = ExtractFilePath(file);
        if (lstrcmpiW(folder.c_str(), support.c_str()) == 0) return supportListing;
        return lstrcmpiW(folder.c_str(), f.installDir.c_str()) == 0 ? installListing : documentsListing;
    };
    for (const TPayloadEntry& e : payloadEntries) {
        const bool inDocuments = e.target != TPayloadTarget::installFolder;
        if (inDocuments && f.documentsMissing) continue;
        const UnicodeString target = ChangeFileExt((inDocuments ? f.documents : f.installDir) + e.tempName, L"");
        for (const UnicodeString& backup : leftBeside(target, L".old", folders(target))) {
            if (!exists(target)) {
                // The run stopped between moving the earlier file aside and
                // moving the new one in: the earlier one goes back. One that
                // cannot is kept; the replacement moves over it.
                DWORD error = 0;
                if (retryFileOperation([&] { return MoveFileExW(backup.c_str(), target.c_str(), 0); }, false, error))
                    reporter.logLine(stringRes[msgFileRestored] + target);
            } else {
                removeLogged(backup, reporter);
            }
        }
        for (const UnicodeString& fresh : leftBeside(target, L".new", folders(target))) removeLogged(fresh, reporter);
    }
    // The text files are replaced in one rename each: only a new file can
    // be left.
    std::vector<UnicodeString> textFiles = {f.installDir + L"arvex.ini", f.installDir + L"unInstall.ini"};
    if (!f.documentsMissing) {
        textFiles.push_back(f.documents + L"arvex.ini");
        textFiles.push_back(f.documents + L"arvex.lsp");
    }
    for (const UnicodeString& file : textFiles)
        for (const UnicodeString& fresh : leftBeside(file, L".new", folders(file))) removeLogged(fresh, reporter);
}
