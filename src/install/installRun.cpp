// The installation run: folders, the seven product files, the settings files,
// the shortcuts and the uninstall record, each step told to the reporter.
#include "install/installRun.h"

#include <windows.h>
#include <shlobj.h>
#include <zlib.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <vector>

#include "install/folderRights.h"
#include "install/inflateStream.h"
#include "install/interruptedRun.h"
#include "install/payloadCheck.h"
#include "install/replaceFiles.h"
#include "install/shellLink.h"
#include "install/textFiles.h"
#include "install/uninstallRecord.h"
#include "lang/catalogue.h"
#include "payload/payload.h"
#include "system/ComHolders.h"
#include "system/accessRights.h"
#include "system/shellFolders.h"
#include "system/safeFiles.h"
#include "vcl/SysUtils.hpp"

UnicodeString companyName = L"Pelko IT Solutions LTD";
UnicodeString productName = L"Arvex";

SpecialFolderFn installSpecialFolder = shellFolderPath;

namespace {
void nothingAfterTheCheck(const InstallFolders&) {}
}  // namespace
void (*foldersChecked)(const InstallFolders& folders) = nothingAfterTheCheck;

namespace {

UnicodeString tempPathOf(const TPayloadEntry& e, const InstallFolders& f) {
    return (e.target == TPayloadTarget::installFolder ? f.installDir : f.documents) + e.tempName;
}

// The levels of `folder` that do not exist yet, the deepest first.
std::vector<UnicodeString> missingLevels(UnicodeString folder) {
    std::vector<UnicodeString> levels;
    folder = ExcludeTrailingPathDelimiter(folder);
    while (!folder.empty() && !DirectoryExists(folder)) {
        levels.push_back(folder);
        const size_t slash = folder.find_last_of(L'\\');
        if (slash == UnicodeString::npos || slash == 0 || folder[slash - 1] == L':' || folder[slash - 1] == L'\\') break;
        folder.resize(slash);
    }
    return levels;
}

// Writes one shortcut into `folder`; on failure logs `failureLine` and counts.
// A folder that the shell could not supply counts as a failed link, unwritten.
void linkInto(TWinShortCut& shortcuts, TShortcutCfg link, const UnicodeString& folder, bool missing,
              TMessage failureLine, InstallReporter& reporter, int& failures) {
    link.folder = folder;
    if (!missing && shortcuts.createShortcut(link, -1)) return;
    ++failures;
    reporter.logLine(stringRes[failureLine]);
}

}  // namespace

UnicodeString installFolderFor(const UnicodeString& fieldText) {
    return IncludeTrailingPathDelimiter(fieldText) + companyName + L"\\" + productName + L"\\";
}

UnicodeString fullInstallField(const UnicodeString& fieldText) {
    const UnicodeString text = fieldText.empty() ? UnicodeString(L"\\") : fieldText;
    DWORD n = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (n == 0) return fieldText;
    UnicodeString full(n, L'\0');
    n = GetFullPathNameW(text.c_str(), n, &full[0], nullptr);
    if (n == 0 || n >= full.size()) return fieldText;
    full.resize(n);
    return full;
}

bool hasControlCharacter(const UnicodeString& text) {
    for (wchar_t c : text)
        if (c < 0x20) return true;
    return false;
}

UnicodeString withoutControlCharacters(const UnicodeString& text) {
    UnicodeString kept;
    for (wchar_t c : text)
        if (c >= 0x20) kept += c;
    return kept;
}

bool installFolderUsable(const InstallFolders& f) {
    if (hasControlCharacter(f.installDir)) return false;
    // The longest name is a product file's new file in "support": its name
    // without ".zip", with the digits and ending of freshNameOf.
    size_t longest = 0;
    for (const TPayloadEntry& e : payloadEntries)
        if (e.target == TPayloadTarget::installFolder)
            longest = std::max({longest, wcslen(e.tempName), wcslen(e.tempName) - 4 + kSideNameExtra});
    // MAX_PATH counts the terminating zero.
    if (f.installDir.size() + longest >= MAX_PATH) return false;
    return lstrcmpiW(f.installDir.c_str(), f.documents.c_str()) != 0;
}

InstallFolders installFoldersFor(const InstallRequest& request) {
    const bool allUsers = request.allUsersAsked && request.privileges == 1;
    const UnicodeString levels = companyName + L"\\" + productName;
    InstallFolders f;
    f.allUsers = allUsers;
    f.installDir = installFolderFor(request.parentFolder);
    const UnicodeString documents = installSpecialFolder(allUsers ? CSIDL_COMMON_DOCUMENTS : CSIDL_PERSONAL);
    const UnicodeString programs = installSpecialFolder(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
    const UnicodeString desktop = installSpecialFolder(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP);
    // A folder that the shell cannot supply is named below a lone backslash,
    // in the log and its boxes; the run makes nothing there.
    f.documents = IncludeTrailingPathDelimiter(documents) + levels + L"\\";
    f.startMenu = IncludeTrailingPathDelimiter(programs) + levels;
    f.desktopLink = IncludeTrailingPathDelimiter(desktop) + productName + L".lnk";
    f.documentsMissing = documents.empty();
    f.startMenuMissing = programs.empty();
    f.desktopMissing = desktop.empty();
    return f;
}

bool inGuardedFolder(const UnicodeString& path) {
    for (int csidl : {CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY})
        if (insideFolder(path, installSpecialFolder(csidl))) return true;
    return false;
}

UnicodeString WriteAdvice::after(const UnicodeString& path, DWORD error) {
    // Controlled folder access denies the write to an elevated program and
    // to SYSTEM alike; the way out is its list of allowed programs.
    if (administrator && error == ERROR_ACCESS_DENIED && inGuardedFolder(path)) {
        blocked = true;
        return stringRes[msgBlockedBySecuritySoftware];
    }
    return stringRes[msgRestartAsAdministrator];
}

bool makeHeldLevels(const UnicodeString& path, const std::wstring& rights, THeldLevels& held,
                    const UnicodeString& heldBase) {
    held.hold(path, heldBase);
    const std::vector<UnicodeString> levels = missingLevels(path);
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        const bool first = level == levels.rbegin();
        const bool made = rights.empty() ? ForceDirectories(*level)
                          : first        ? createFolderLevels(*level, rights)
                                         : accessRightsApi.createDirectory(level->c_str(), nullptr) ||
                                        GetLastError() == ERROR_ALREADY_EXISTS;
        if (!made) return false;
        held.hold(*level, heldBase);
    }
    return DirectoryExists(path);
}

bool makeInstallFolder(const UnicodeString& path, InstallReporter& reporter, const std::wstring& rights,
                       WriteAdvice* advice, THeldLevels* held, const UnicodeString& heldBase) {
    if (path.empty()) return false;
    if (held ? makeHeldLevels(path, rights, *held, heldBase)
             : rights.empty() ? ForceDirectories(path) : createFolderLevels(path, rights))
        return true;
    const DWORD error = GetLastError();
    reporter.error(stringRes[msgFolderNotCreated] + path +
                   (advice ? advice->after(path, error) : stringRes[msgRestartAsAdministrator]));
    return false;
}

bool extractProductFileTo(TZLibWrapper& zlib, const unsigned char* data, int size, const UnicodeString& tempPath,
                          const UnicodeString& inflated, InstallReporter& reporter, WriteAdvice* advice) {
    reporter.logLine(stringRes[msgCreatingFile] + ChangeFileExt(tempPath, L""));
    if (zlib.inflateBufferToFile(data, size, tempPath, inflated) == Z_OK) {
        reporter.logLine(stringRes[msgFileOk]);
        return true;
    }
    const DWORD error = GetLastError();
    reporter.logLine(stringRes[msgFileNotCreated] + tempPath +
                     (advice ? advice->after(tempPath, error) : stringRes[msgRestartAsAdministrator]));
    return false;
}

bool payloadIntact(const TPayloadEntry& e) {
    if (e.end - e.data != e.size || e.size < 0) return false;
    // crc32 takes at most a uInt at a time; the streams are far smaller.
    return crc32(crc32(0L, Z_NULL, 0), e.data, static_cast<uInt>(e.size)) == e.crc;
}

bool payloadIntact() {
    // The streams are constant for the process's life: the wizard's idle
    // time, its folder check and the run share one check (6.6 MB read).
    return payloadCheck().finish();
}

UnicodeString trustedShellBase(const UnicodeString& shellFolder, bool perUser) {
    if (!perUser) return shellFolder;
    // The user's own registry names the per-user folders, which the user's
    // programs may rewrite without administrator rights, so a run with those
    // rights must not take their word for them: only inside the profile,
    // whose place the machine's settings name, are they the user's own.
    // ".", ".." or "/" in that text could make a folder elsewhere look as if
    // it lay inside.
    const UnicodeString spelled = IncludeTrailingPathDelimiter(shellFolder);
    if (lstrcmpiW(IncludeTrailingPathDelimiter(fullInstallField(shellFolder)).c_str(), spelled.c_str()) != 0)
        return UnicodeString();
    return insideFolder(spelled, installSpecialFolder(CSIDL_PROFILE)) ? shellFolder : UnicodeString();
}

namespace {

// Where a run writes below a shell folder, and that shell folder.
struct ShellPlace {
    UnicodeString path;
    UnicodeString shellFolder;  // without a trailing backslash
};

UnicodeString withoutLevels(UnicodeString path, int levels) {
    path = ExcludeTrailingPathDelimiter(path);
    for (int level = 0; level < levels; ++level) {
        const size_t slash = path.find_last_of(L'\\');
        path.resize(slash == UnicodeString::npos ? 0 : slash);
    }
    return path;
}

// The documents folder and the program group carry the program's two levels
// below the shell's folder; the desktop link lies in the shell's folder.
std::vector<ShellPlace> shellPlacesOf(const InstallFolders& f) {
    std::vector<ShellPlace> places;
    if (!f.documentsMissing) places.push_back({f.documents, withoutLevels(f.documents, 2)});
    if (!f.startMenuMissing) places.push_back({f.startMenu, withoutLevels(f.startMenu, 2)});
    if (!f.desktopMissing) {
        const UnicodeString desktop = ExtractFilePath(f.desktopLink);
        places.push_back({desktop, withoutLevels(desktop, 0)});
    }
    return places;
}

}  // namespace

UnicodeString linkedFolderOf(const InstallFolders& f) {
    // The installation folder's every level: the field may name any folder,
    // and where users may make folders (C:\ itself, for the per-user
    // default) another user may have made one of its levels a link first.
    UnicodeString linked = firstLinkedLevel(f.installDir + L"support\\");
    // Below a shell folder: the levels of the program's own names, which in
    // the all-users documents folder every user may make; at and above it,
    // what trustedShellBase does not vouch for.
    for (const ShellPlace& place : shellPlacesOf(f)) {
        if (!linked.empty()) break;
        linked = firstLinkedLevel(place.path, trustedShellBase(place.shellFolder, !f.allUsers));
    }
    return linked;
}

UnicodeString changeableFolderOf(const InstallFolders& f, int privileges) {
    if (privileges != 1 || !linkedFolderOf(f).empty()) return UnicodeString();
    const TWindowsFolders isProtected;
    UnsafeLevel unsafe = firstUnsafeLevel(f.installDir + L"support\\", isProtected);
    // A per-user folder that the user's registry may have put anywhere is
    // judged as an installation folder there would be.
    for (const ShellPlace& place : shellPlacesOf(f))
        if (unsafe.fault == LevelFault::none && trustedShellBase(place.shellFolder, !f.allUsers).empty())
            unsafe = firstUnsafeLevel(place.path, isProtected);
    return unsafe.fault == LevelFault::none ? UnicodeString() : unsafe.level;
}

bool rightsLikelyCause(const InstallOutcome& o) {
    if (o.payloadInstalled || o.result == InstallResult::setupFileDamaged) return false;
    return !(o.result == InstallResult::rolledBack && o.fileInUse);
}

UnicodeString notInstalledText(const InstallOutcome& o) {
    return stringRes[o.blockedInGuardedFolder ? msgNotInstalledBlocked : msgNotInstalled];
}

namespace {

// One run as its steps see it: where it writes, what was asked, whom it
// tells, and what it has done so far.
struct Run {
    const InstallFolders& f;
    const InstallRequest& request;
    InstallReporter& reporter;
    InstallOutcome outcome;
    // The folders this run makes: a run that installs nothing removes those
    // that it leaves empty.
    std::vector<UnicodeString> madeFolders;
    WriteAdvice advice;
    // The levels of the folders it writes, held from their check (or their
    // making) to its end.
    THeldLevels held;
};

// A run that must write nothing: the reason logged and shown, one failure.
void refuse(Run& run, const UnicodeString& text, InstallResult result) {
    run.reporter.logLine(text);
    run.reporter.error(text);
    run.outcome.failures = 1;
    run.outcome.result = result;
}

bool checkPayload(Run& run) {
    if (payloadIntact()) return true;
    refuse(run, stringRes[msgSetupFileDamaged], InstallResult::setupFileDamaged);
    return false;
}

// A folder that another user made a link to some other place: the run
// writes nothing through it and fails as for a folder it cannot write.
bool checkFolderLinks(Run& run) {
    const UnicodeString linked = linkedFolderOf(run.f);
    if (linked.empty()) return true;
    refuse(run, stringRes[msgFolderIsLink] + linked, InstallResult::folderNotWritable);
    return false;
}

// The levels of the program's own names in the all-users documents folder,
// which any user may make before the first installation (and then change):
// a run with administrator rights takes them over before it writes there.
bool takeOverDocumentsLevels(Run& run) {
    const InstallFolders& f = run.f;
    if (run.request.privileges != 1 || !f.allUsers || f.documentsMissing) return true;
    const UnicodeString product = ExcludeTrailingPathDelimiter(f.documents);
    const UnicodeString levels[] = {ExcludeTrailingPathDelimiter(ExtractFilePath(product)), product};
    for (const UnicodeString& level : levels) {
        switch (takeOverLevel(level)) {
        case TakeOver::notNeeded: break;
        case TakeOver::taken: run.reporter.logLine(stringRes[msgFolderTakenOver] + level); break;
        case TakeOver::failed:
            refuse(run, stringRes[msgFolderOthersCanChange] + level, InstallResult::folderNotWritable);
            return false;
        }
    }
    return true;
}

// The levels of the installation folder (with "support") and those of the
// program's own names in the documents folder, held from here: what was
// checked can no longer be renamed or removed, nor so swapped for a link.
// Below the shell's documents folder only the levels of the program's own
// names are the run's to hold.
UnicodeString documentsHeldBase(const InstallFolders& f) {
    UnicodeString shellFolder = ExcludeTrailingPathDelimiter(f.documents);
    for (int level = 0; level < 2; ++level) {
        const size_t slash = shellFolder.find_last_of(L'\\');
        shellFolder.resize(slash == UnicodeString::npos ? 0 : slash);
    }
    return shellFolder;
}

void holdFolders(Run& run) {
    const InstallFolders& f = run.f;
    run.held.hold(f.installDir + L"support\\");
    if (f.documentsMissing) return;
    run.held.hold(f.documents, documentsHeldBase(f));
}

void removeMadeFolders(Run& run);

// After the run made its levels: with administrator rights, a level that
// someone else made first, between the check and the making, passes the
// same judgement as those that were there; the made levels are held.
bool checkMadeLevels(Run& run) {
    holdFolders(run);
    if (run.request.privileges != 1) return true;
    const UnsafeLevel unsafe = firstUnsafeLevel(run.f.installDir + L"support\\", TWindowsFolders());
    if (unsafe.fault == LevelFault::none) return true;
    refuse(run, stringRes[unsafe.fault == LevelFault::link ? msgFolderIsLink : msgFolderOthersCanChange] + unsafe.level,
           InstallResult::folderNotWritable);
    removeMadeFolders(run);
    return false;
}

// A folder that cannot be made has been reported; its files fail later.
// One that the shell could not supply is reported the same way but never
// made: it would land under the root of the current drive.
void makeFolders(Run& run) {
    const InstallFolders& f = run.f;
    const struct {
        UnicodeString path;
        bool missing;
        bool make;  // the desktop exists or not; the run makes no folder there
    } folders[] = {{f.installDir + L"support\\", false, true},
                   {f.documents, f.documentsMissing, true},
                   {f.startMenu, f.startMenuMissing, true},
                   {ExtractFilePath(f.desktopLink), f.desktopMissing && run.request.desktopIcon, false}};
    for (const auto& folder : folders) {
        if (folder.missing) {
            run.reporter.error(stringRes[msgFolderNotCreated] + folder.path + stringRes[msgRestartAsAdministrator]);
            ++run.outcome.failures;
        } else if (folder.make) {
            for (const UnicodeString& level : missingLevels(folder.path)) run.madeFolders.push_back(level);
            // The installation folder's own levels, where the caller has
            // not made them yet, take their rights here.
            const bool installFolder = &folder == &folders[0];
            const std::wstring rights = installFolder ? installFolderRights(f) : std::wstring();
            // The folders whose levels the run holds are made under its hold.
            THeldLevels* held = installFolder || &folder == &folders[1] ? &run.held : nullptr;
            const UnicodeString heldBase = installFolder ? UnicodeString() : documentsHeldBase(f);
            if (!makeInstallFolder(folder.path, run.reporter, rights, &run.advice, held, heldBase))
                ++run.outcome.failures;
        }
    }
}

void removeMadeFolders(Run& run) {
    // A held level could not be removed.
    run.held.release();
    std::vector<UnicodeString>& made = run.madeFolders;
    // Deepest first, so that each folder is empty when its turn comes;
    // sorted by insertion (a few levels), without the library's sort.
    for (size_t i = 1; i < made.size(); ++i)
        for (size_t j = i; j > 0 && made[j - 1].size() < made[j].size(); --j) made[j - 1].swap(made[j]);
    for (const UnicodeString& folder : made) RemoveDirectoryW(folder.c_str());
}

// The temporary names an earlier extraction may have left.
void clearLeftovers(const InstallFolders& f) {
    for (const TPayloadEntry& e : payloadEntries) {
        if (e.target == TPayloadTarget::installFolder || !f.documentsMissing) {
            DeleteFileW(tempPathOf(e, f));
        }
    }
}

// Each file is inflated beside its target, never over it; the targets are
// replaced only when all seven are there. False at the first that fails.
bool extractAll(Run& run, TFileReplacement& replacement) {
    TZLibWrapper zlib;
    for (const TPayloadEntry& e : payloadEntries) {
        const UnicodeString tempPath = tempPathOf(e, run.f);
        const UnicodeString target = ChangeFileExt(tempPath, L"");
        const bool noFolder = e.target == TPayloadTarget::documentsFolder && run.f.documentsMissing;
        UnicodeString inflated;
        if (noFolder) {
            // Logged as a file that cannot be written, without writing it.
            run.reporter.logLine(stringRes[msgCreatingFile] + target);
            run.reporter.logLine(stringRes[msgFileNotCreated] + tempPath + stringRes[msgRestartAsAdministrator]);
        } else {
            // The user's database may hold the user's data: an earlier one
            // that differs is kept beside it.
            replacement.add(target, e.target == TPayloadTarget::documentsFolder);
            inflated = freshNameForWriter(target);
        }
        if (noFolder || !extractProductFileTo(zlib, e.data, e.size, tempPath, inflated, run.reporter, &run.advice)) {
            if (!noFolder) DeleteFileW(tempPath);
            ++run.outcome.failures;
            return false;
        }
    }
    return true;
}

// Puts the seven files in place, or, when the extraction or the replacement
// failed, leaves the earlier ones and removes the folders the run made.
bool replaceAll(Run& run, TFileReplacement& replacement, bool extracted) {
    if (!extracted) {
        replacement.discard();
        removeMadeFolders(run);
        run.outcome.result = InstallResult::folderNotWritable;
        return false;
    }
    if (!replacement.replaceAll()) {
        ++run.outcome.failures;
        removeMadeFolders(run);
        run.outcome.result = InstallResult::rolledBack;
        run.outcome.fileInUse = replacement.fileInUse();
        return false;
    }
    return true;
}

void writeSettings(Run& run) {
    // A CAD path taken as it was typed after question 13 may hold a
    // pasted tab or line break, which would split its line in the file.
    run.outcome.failures += writeSettingsFiles(run.reporter, run.f.installDir, run.f.documents, run.f.allUsers,
                                               withoutControlCharacters(run.request.cadPath));
}

void makeLinks(Run& run) {
    const InstallFolders& f = run.f;
    TShortcutCfg link;
    link.name = productName;
    link.target = f.installDir + productName + L".exe";
    link.iconFile = link.target;
    link.workingFolder = f.installDir;
    link.description = companyName + L" " + productName + L" CAD software for ProgeCAD 2013";
    link.hotkey = 0x0377;  // Ctrl+Shift+F8
    link.showCommand = SW_SHOWNORMAL;
    TWinShortCut shortcuts;
    // Each link enters and leaves COM on its own; one apartment around
    // all three keeps the shell's link object loaded between them.
    ComApartment com;
    if (run.request.desktopIcon)
        linkInto(shortcuts, link, ExtractFilePath(f.desktopLink), f.desktopMissing, msgDesktopIconFailed,
                 run.reporter, run.outcome.failures);
    if (run.request.startMenuItems) {
        linkInto(shortcuts, link, f.startMenu, f.startMenuMissing, msgStartMenuItemFailed, run.reporter,
                 run.outcome.failures);
        TShortcutCfg uninstaller = link;
        uninstaller.target = f.installDir + L"ArvexUninst.exe";
        uninstaller.name = L"uninstall";
        uninstaller.workingFolder = L"c:\\";
        uninstaller.iconFile = uninstaller.target;
        linkInto(shortcuts, uninstaller, f.startMenu, f.startMenuMissing, msgUninstallerItemFailed, run.reporter,
                 run.outcome.failures);
    }
}

void writeRecord(Run& run) {
    const InstallFolders& f = run.f;
    // The uninstaller removes the program group it is given. The run made
    // that group in any case, so it names the group even when no
    // start-menu shortcut was asked for: never a bare "\" or a drive root.
    // A folder the shell could not supply gets no entry (an empty value
    // writes none): the uninstaller must not remove "\\Pelko ...".
    run.outcome.failures +=
        writeUninstallRecord(run.reporter, f.installDir, f.documents,
                             f.startMenuMissing ? UnicodeString() : IncludeTrailingPathDelimiter(f.startMenu),
                             f.desktopMissing ? UnicodeString() : f.desktopLink);
}

}  // namespace

InstallOutcome runInstallationInto(const InstallFolders& f, const InstallRequest& request,
                                   InstallReporter& reporter) {
    Run run{f, request, reporter, InstallOutcome(), {}, WriteAdvice(), THeldLevels()};
    run.advice.administrator = request.privileges == 1;
    run.outcome.installDir = f.installDir;
    reporter.clearLog();
    if (checkPayload(run) && checkFolderLinks(run) && takeOverDocumentsLevels(run)) {
        holdFolders(run);
        foldersChecked(f);
        // Before anything is written: what a run that was cut short left.
        repairInterruptedRun(f, reporter);
        makeFolders(run);
        if (checkMadeLevels(run)) {
            TFileReplacement replacement(reporter, &run.advice);
            clearLeftovers(f);
            const bool extracted = extractAll(run, replacement);
            if (replaceAll(run, replacement, extracted)) {
                writeSettings(run);
                makeLinks(run);
                writeRecord(run);
                run.outcome.payloadInstalled = true;
                run.outcome.result =
                    run.outcome.failures != 0 ? InstallResult::installedWithErrors : InstallResult::installed;
            }
        }
    }
    run.outcome.blockedInGuardedFolder = run.advice.blocked;
    reporter.summary(stringRes[run.outcome.failures != 0 ? msgInstalledWithErrors : msgInstalledSuccessfully]);
    return run.outcome;
}
