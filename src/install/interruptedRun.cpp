#include "install/interruptedRun.h"

#include <windows.h>

#include <vector>

#include "install/replaceFiles.h"
#include "lang/catalogue.h"
#include "payload/payload.h"
#include "system/fileRetry.h"
#include "vcl/SysUtils.hpp"

namespace {

bool exists(const UnicodeString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void removeLogged(const UnicodeString& path, InstallReporter& reporter) {
    if (!exists(path)) return;
    switch (removeNowOrAtRestart(path)) {
    case Removal::removed: reporter.logLine(stringRes[msgFileRemoved] + path); break;
    case Removal::atRestart: reporter.logLine(stringRes[msgFileRemovedAtRestart] + path); break;
    case Removal::stays: break;  // the replacement names it if it is in the way
    }
}

}  // namespace

void repairInterruptedRun(const InstallFolders& f, InstallReporter& reporter) {
    for (const TPayloadEntry& e : payloadEntries) {
        const bool inDocuments = e.target != TPayloadTarget::installFolder;
        if (inDocuments && f.documentsMissing) continue;
        const UnicodeString target = ChangeFileExt((inDocuments ? f.documents : f.installDir) + e.tempName, L"");
        const UnicodeString backup = backupNameOf(target);
        if (exists(backup) && !exists(target)) {
            // The run stopped between moving the earlier file aside and
            // moving the new one in: the earlier one goes back. One that
            // cannot is kept; the replacement moves over it.
            DWORD error = 0;
            if (retryFileOperation([&] { return MoveFileExW(backup.c_str(), target.c_str(), 0); }, false, error))
                reporter.logLine(stringRes[msgFileRestored] + target);
        } else {
            removeLogged(backup, reporter);
        }
        removeLogged(freshNameOf(target), reporter);
    }
    // The text files are replaced in one rename each: only a new file can
    // be left.
    std::vector<UnicodeString> textFiles = {f.installDir + L"arvex.ini", f.installDir + L"unInstall.ini"};
    if (!f.documentsMissing) {
        textFiles.push_back(f.documents + L"arvex.ini");
        textFiles.push_back(f.documents + L"arvex.lsp");
    }
    for (const UnicodeString& file : textFiles) removeLogged(freshNameOf(file), reporter);
}
