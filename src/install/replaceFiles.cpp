#include "install/replaceFiles.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "install/folderRights.h"
#include "install/installRun.h"
#include "lang/catalogue.h"
#include "system/Handles.h"
#include "system/fileRetry.h"
#include "system/restartManager.h"
#include "system/safeFiles.h"
#include "vcl/SysUtils.hpp"

BOOL(WINAPI* replaceMoveFile)(HANDLE file, LPCWSTR from, LPCWSTR to, DWORD flags) = moveOpenFile;

namespace {

bool flushOpenFile(HANDLE file, const std::wstring&) { return FlushFileBuffers(file) != FALSE; }

// The side names of each target that this process has used, drawn at the
// first use.
struct SideNames {
    UnicodeString target, fresh, backup;
};

UnicodeString sideName(const UnicodeString& target, const wchar_t* ending) {
    return target + L"." + unguessablePart() + ending;
}

SideNames& sideNamesOf(const UnicodeString& target) {
    static std::vector<SideNames> names;
    for (SideNames& n : names)
        if (n.target == target) return n;
    names.push_back({target, sideName(target, L".new"), sideName(target, L".old")});
    return names.back();
}

bool isHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// A name taken by a file or a folder: CREATE_NEW and a rename without
// replacing say so in these ways (a folder may answer access denied).
bool nameTaken(const UnicodeString& name, DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
           (error == ERROR_ACCESS_DENIED && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES);
}

// How often a taken side name is drawn anew: with random digits a second
// draw taken as well means something else is wrong.
constexpr int kSideNameDraws = 4;

}  // namespace

bool (*replaceFlush)(HANDLE file, const std::wstring& path) = flushOpenFile;

UnicodeString freshNameOf(const UnicodeString& target) { return sideNamesOf(target).fresh; }
UnicodeString backupNameOf(const UnicodeString& target) { return sideNamesOf(target).backup; }
UnicodeString renewFreshNameOf(const UnicodeString& target) {
    return sideNamesOf(target).fresh = sideName(target, L".new");
}
UnicodeString renewBackupNameOf(const UnicodeString& target) {
    return sideNamesOf(target).backup = sideName(target, L".old");
}
UnicodeString fixedFreshNameOf(const UnicodeString& target) { return target + L".new"; }
UnicodeString fixedBackupNameOf(const UnicodeString& target) { return target + L".old"; }

std::vector<UnicodeString> sideFilesLeft(const UnicodeString& target, const wchar_t* ending) {
    std::vector<UnicodeString> found;
    const UnicodeString folder = ExtractFilePath(target);
    const UnicodeString stem = ExtractFileName(target) + L".";
    const size_t endingLength = wcslen(ending);
    WIN32_FIND_DATAW data{};
    // The pattern also matches short names: each long name is checked.
    HANDLE find = FindFirstFileW((target + L".*" + ending).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
        const UnicodeString name = data.cFileName;
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        if (name.size() != stem.size() + 8 + endingLength) continue;
        if (lstrcmpiW(name.substr(0, stem.size()).c_str(), stem.c_str()) != 0) continue;
        if (lstrcmpiW(name.substr(stem.size() + 8).c_str(), ending) != 0) continue;
        bool digits = true;
        for (size_t i = stem.size(); i < stem.size() + 8; ++i) digits = digits && isHexDigit(name[i]);
        if (digits) found.push_back(folder + name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

UniqueFileHandle createFreshSideFile(const UnicodeString& target, DWORD access, DWORD share,
                                     SECURITY_ATTRIBUTES* rights, UnicodeString& name) {
    name = freshNameOf(target);
    for (int draw = 1;; ++draw) {
        UniqueFileHandle file(createNewFile(name, access, share, FILE_ATTRIBUTE_NORMAL, rights));
        if (file) return file;
        const DWORD error = GetLastError();
        if (draw == kSideNameDraws || !nameTaken(name, error)) {
            SetLastError(error);
            return file;
        }
        name = renewFreshNameOf(target);
    }
}

bool moveFreshFileOver(HANDLE file, const UnicodeString& fresh, const UnicodeString& target, DWORD& error) {
    return retryFileOperation(
        [&] { return replaceMoveFile(file, fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING); }, true,
        error);
}

UnicodeString datedCopyNameOf(const UnicodeString& target, const SYSTEMTIME& t) {
    // The C runtime's _snwprintf: swprintf and std::to_wstring would pull in
    // MinGW's own printf, about 20 KB of the exe. It leaves the terminator
    // out when the text fills the buffer, hence one element kept back.
    wchar_t stamp[32] = {};
    _snwprintf(stamp, 31, L".%04u-%02u-%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    UnicodeString name = target + stamp + L".bak";
    for (int n = 2; GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES && n < 100; ++n) {
        name = target + stamp + L"-" + IntToStr(n) + L".bak";
    }
    return name;
}

namespace {

// Compares from the files' current positions to their ends.
bool sameBytes(HANDLE fa, HANDLE fb) {
    LARGE_INTEGER sa{}, sb{};
    if (!GetFileSizeEx(fa, &sa) || !GetFileSizeEx(fb, &sb) || sa.QuadPart != sb.QuadPart) return false;
    // On the heap, only when it is needed: MinGW's data sections store even
    // zero-filled statics in the file, 128 KiB of exe for a rare comparison.
    const DWORD chunk = 64 * 1024;
    std::vector<char> buffer(2 * chunk);
    char* const bufA = buffer.data();
    char* const bufB = bufA + chunk;
    for (;;) {
        DWORD na = 0, nb = 0;
        if (!ReadFile(fa, bufA, chunk, &na, nullptr) || !ReadFile(fb, bufB, chunk, &nb, nullptr)) return false;
        if (na != nb || memcmp(bufA, bufB, na) != 0) return false;
        if (na == 0) return true;
    }
}

}  // namespace

bool sameFileBytes(const UnicodeString& a, const UnicodeString& b) {
    UniqueFileHandle fa(CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    UniqueFileHandle fb(CreateFileW(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!fa || !fb) return false;
    return sameBytes(fa.get(), fb.get());
}

void TFileReplacement::add(const UnicodeString& target, bool keepDatedCopy) {
    Entry e;
    e.target = target;
    e.keepDatedCopy = keepDatedCopy;
    entries_.push_back(std::move(e));
}

void TFileReplacement::discard() {
    DWORD error = 0;
    for (Entry& e : entries_) {
        e.fresh.reset();
        deleteFileRetrying(freshNameOf(e.target), true, error);
    }
}

bool TFileReplacement::keepDatedCopy(const Entry& e) {
    if (e.attributes == INVALID_FILE_ATTRIBUTES) return true;
    // The database lies in a folder that every user may write. A name planted
    // there as a link to another file is moved aside with the others, but
    // never read or copied: its bytes must not reach a copy that user reads.
    UniqueFileHandle earlier(openPlainFile(e.target, GENERIC_READ, FILE_SHARE_READ));
    if (!earlier) {
        const DWORD error = GetLastError();
        if (error == kErrorPlantedLink) return true;
        reportFailure(e, error);
        return false;
    }
    {
        UniqueFileHandle fresh(openPlainFile(freshNameOf(e.target), GENERIC_READ, FILE_SHARE_READ));
        if (fresh && sameBytes(earlier.get(), fresh.get())) return true;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    const UnicodeString copy = datedCopyNameOf(e.target, now);
    DWORD error = ERROR_SUCCESS;
    if (!copyToNewFile(earlier.get(), copy, error)) {
        reportFailure(e, error);
        return false;
    }
    reporter_.logLine(stringRes[msgDatabaseKept] + copy);
    datedCopies_.push_back({e.target, copy});
    return true;
}

UnicodeString TFileReplacement::inUseText(const Entry& e) {
    UnicodeString text = stringRes[msgFileInUse] + e.target;
    UnicodeString programs;
    for (const std::wstring& name : programsHoldingFile(e.target))
        programs += (programs.empty() ? L"" : L", ") + name;
    if (!programs.empty()) text += stringRes[msgFileInUseBy] + programs;
    return text;
}

void TFileReplacement::reportFailure(const Entry& e, DWORD error) {
    if (fileInUseError(error)) {
        inUse_ = true;
        const UnicodeString text = inUseText(e);
        reporter_.logLine(text);
        reporter_.error(text);
        return;
    }
    reporter_.logLine(stringRes[msgFileNotCreated] + e.target +
                      (advice_ ? advice_->after(e.target, error) : stringRes[msgRestartAsAdministrator]));
}

bool TFileReplacement::moveAsking(const Entry& e, HANDLE file, const UnicodeString& from, const UnicodeString& to,
                                  bool writtenByThisRun, bool renewingBackup) {
    UnicodeString destination = to;
    int draws = 1;
    for (;;) {
        DWORD error = 0;
        // A backup name is new: a file or folder with that name is not
        // replaced but avoided.
        const DWORD flags = renewingBackup ? 0 : MOVEFILE_REPLACE_EXISTING;
        if (retryFileOperation([&] { return replaceMoveFile(file, from.c_str(), destination.c_str(), flags); },
                               writtenByThisRun, error))
            return true;
        if (renewingBackup && draws < kSideNameDraws && nameTaken(destination, error)) {
            ++draws;
            destination = renewBackupNameOf(e.target);
            continue;
        }
        if (!fileInUseError(error)) {
            reportFailure(e, error);
            return false;
        }
        const UnicodeString text = inUseText(e);
        reporter_.logLine(text);
        if (!reporter_.retryFileInUse(text)) {
            inUse_ = true;
            return false;
        }
    }
}

bool TFileReplacement::replaceAll() {
    for (Entry& e : entries_) e.attributes = GetFileAttributesW(e.target.c_str());
    for (const Entry& e : entries_) {
        if (e.keepDatedCopy && !keepDatedCopy(e)) {
            rollBack();
            return false;
        }
    }
    // On the disk before any name changes: a crash after the renames must
    // not find an earlier file replaced by bytes that were never written.
    // A file with no earlier one puts nothing at stake (the cache writes it
    // soon enough), and a first installation's flush of every file would
    // cost as much as writing the payload.
    // Each new file is held from here to its rename, which goes through this
    // handle: it moves the file that was checked and flushed, whatever
    // happened to its name meanwhile. One that cannot be opened so is moved
    // by name.
    // A scanner that looks at a new file holds it for a moment: waited out.
    for (Entry& e : entries_) {
        DWORD error = 0;
        retryFileOperation(
            [&]() -> BOOL {
                e.fresh = openPlainFile(freshNameOf(e.target), GENERIC_WRITE | DELETE, sharingForMoveOpenFile());
                return e.fresh.valid();
            },
            true, error);
        if (e.attributes != INVALID_FILE_ATTRIBUTES && e.fresh) replaceFlush(e.fresh.get(), freshNameOf(e.target));
    }
    for (Entry& e : entries_) {
        if (e.attributes != INVALID_FILE_ATTRIBUTES) {
            if (!moveAsking(e, nullptr, e.target, backupNameOf(e.target), false, true)) {
                rollBack();
                return false;
            }
            e.movedAside = true;
            const UnicodeString backup = backupNameOf(e.target);
            // Only the backup loses the attribute, so that it can be deleted;
            // a rollback gives it back.
            if (e.attributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(backup.c_str(), e.attributes & ~FILE_ATTRIBUTE_READONLY);
        }
        if (!moveAsking(e, e.fresh.get(), freshNameOf(e.target), e.target, true)) {
            rollBack();
            return false;
        }
        e.movedIn = true;
    }
    for (Entry& e : entries_) e.fresh.reset();
    for (const Entry& e : entries_) {
        const UnicodeString backup = backupNameOf(e.target);
        if (e.movedAside) removeNowOrAtRestart(backup, [&] { return restartDeletionSafe(backup); });
    }
    return true;
}

void TFileReplacement::rollBack() {
    auto move = [](HANDLE file, const UnicodeString& from, const UnicodeString& to, bool writtenByThisRun) {
        DWORD error = 0;
        return retryFileOperation(
            [&] { return replaceMoveFile(file, from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING); },
            writtenByThisRun, error);
    };
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Entry& e = *it;
        if (e.movedIn) {
            // The new file goes back to its temporary name, deleted below.
            DWORD error = 0;
            if (move(e.fresh.get(), e.target, freshNameOf(e.target), true)) {
                e.movedIn = false;
            } else {
                e.fresh.reset();
                if (deleteFileRetrying(e.target, true, error)) e.movedIn = false;
            }
        }
        e.fresh.reset();
        if (e.movedAside) {
            const UnicodeString backup = backupNameOf(e.target);
            if (!e.movedIn && move(nullptr, backup, e.target, false)) {
                e.movedAside = false;
                SetFileAttributesW(e.target.c_str(), e.attributes);
                reporter_.logLine(stringRes[msgFileRestored] + e.target);
            } else {
                // Never lose the earlier bytes: the backup stays, named.
                reporter_.logLine(stringRes[msgFileNotCreated] + e.target + L" : " + backup);
            }
        }
    }
    discard();
    // The earlier database is back in its place: a copy of it is no longer
    // needed, and every failed attempt would leave one more.
    for (const auto& [target, copy] : datedCopies_) {
        const auto e = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.target == target; });
        DWORD error = 0;
        if (e != entries_.end() && !e->movedAside && deleteFileRetrying(copy, true, error))
            reporter_.logLine(stringRes[msgFileRemoved] + copy);
    }
    datedCopies_.clear();
    reporter_.logLine(stringRes[msgInstallationUndone]);
}
