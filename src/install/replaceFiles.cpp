#include "install/replaceFiles.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "install/folderRights.h"
#include "install/installRun.h"
#include "lang/catalogue.h"
#include "system/Handles.h"
#include "system/accessRights.h"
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

// A side name that turned out to be taken: the target gets new digits for
// it, and the new name comes back.
UnicodeString renewFreshNameOf(const UnicodeString& target) {
    return sideNamesOf(target).fresh = sideName(target, L".new");
}
UnicodeString renewBackupNameOf(const UnicodeString& target) {
    return sideNamesOf(target).backup = sideName(target, L".old");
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
UnicodeString fixedFreshNameOf(const UnicodeString& target) { return target + L".new"; }
UnicodeString fixedBackupNameOf(const UnicodeString& target) { return target + L".old"; }

TFolderListing::TFolderListing(const UnicodeString& folder) {
    if (folder.empty()) return;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((IncludeTrailingPathDelimiter(folder) + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        entries_.push_back({data.cFileName, data.dwFileAttributes});
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

bool TFolderListing::has(const UnicodeString& name) const {
    for (const Entry& entry : entries_)
        if (lstrcmpiW(entry.name.c_str(), name.c_str()) == 0) return true;
    return false;
}

std::vector<UnicodeString> sideFilesLeft(const UnicodeString& target, const wchar_t* ending,
                                         const TFolderListing& folder) {
    std::vector<UnicodeString> found;
    const UnicodeString path = ExtractFilePath(target);
    const UnicodeString stem = ExtractFileName(target) + L".";
    const size_t endingLength = wcslen(ending);
    // Long names only: a short name never has this form.
    for (const TFolderListing::Entry& entry : folder.entries_) {
        const UnicodeString& name = entry.name;
        if (entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        if (name.size() != stem.size() + 8 + endingLength) continue;
        if (lstrcmpiW(name.substr(0, stem.size()).c_str(), stem.c_str()) != 0) continue;
        if (lstrcmpiW(name.substr(stem.size() + 8).c_str(), ending) != 0) continue;
        bool digits = true;
        for (size_t i = stem.size(); i < stem.size() + 8; ++i) digits = digits && isHexDigit(name[i]);
        if (digits) found.push_back(path + name);
    }
    return found;
}

UnicodeString freshNameForWriter(const UnicodeString& target) {
    if (GetFileAttributesW(freshNameOf(target).c_str()) != INVALID_FILE_ATTRIBUTES) return renewFreshNameOf(target);
    return freshNameOf(target);
}

namespace {

// Every rename of a replacement: through the seam, a brief hold waited out.
bool renameRetrying(HANDLE file, const UnicodeString& from, const UnicodeString& to, DWORD flags,
                    bool writtenByThisRun, DWORD& error) {
    return retryFileOperation([&] { return replaceMoveFile(file, from.c_str(), to.c_str(), flags); },
                              writtenByThisRun, error);
}

}  // namespace

bool TFreshSideFile::write(const AnsiString& bytes, SECURITY_ATTRIBUTES* rights, DWORD& error) {
    // A folder that every user writes (the documents folder): the new file
    // has a name that nobody can take in advance, and it is moved in through
    // the handle that wrote it.
    file_.reset();
    UnicodeString name = freshNameOf(target_);
    for (int draw = 1;; ++draw) {
        file_ = createNewFile(name, GENERIC_WRITE | DELETE, sharingForMoveOpenFile(), FILE_ATTRIBUTE_NORMAL, rights);
        if (file_) break;
        error = GetLastError();
        if (draw == kSideNameDraws || !nameTaken(name, error)) return false;
        name = renewFreshNameOf(target_);
    }
    DWORD written = 0;
    if (!bytes.empty() &&
        (!WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
         written != bytes.size())) {
        error = GetLastError();
        // A short write without a code: the disk took no more.
        if (error == ERROR_SUCCESS) error = ERROR_DISK_FULL;
        file_.reset();
        DeleteFileW(name.c_str());
        return false;
    }
    return true;
}

bool TFreshSideFile::flush(bool replacesEarlier) {
    // A scanner that looks at a new file holds it for a moment: waited out.
    if (!file_) {
        DWORD error = 0;
        retryFileOperation(
            [&]() -> BOOL {
                file_ = openPlainFile(name(), GENERIC_WRITE | DELETE, sharingForMoveOpenFile());
                return file_.valid();
            },
            true, error);
        if (!file_) {
            SetLastError(error);
            return false;
        }
    }
    if (replacesEarlier) replaceFlush(file_.get(), name());
    return true;
}

bool TFreshSideFile::moveOver(DWORD& error) {
    return renameRetrying(file_.get(), name(), target_, MOVEFILE_REPLACE_EXISTING, true, error);
}

void TFreshSideFile::discard() {
    file_.reset();
    DWORD error = 0;
    deleteFileRetrying(name(), true, error);
}

namespace {

// Flush and rename of a new file that is written; on failure it is gone.
bool putInPlace(TFreshSideFile& fresh, bool replacesEarlier, DWORD& error) {
    if (!fresh.flush(replacesEarlier)) {
        error = GetLastError();
    } else if (fresh.moveOver(error)) {
        return true;
    }
    fresh.discard();
    return false;
}

}  // namespace

bool replaceFileWith(const UnicodeString& path, const AnsiString& bytes, DWORD& error, const std::wstring& rights) {
    const bool earlierFile = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    // The rights come with the file: moved over the old one, it keeps them.
    SecurityFromSddl security(rights);
    if (security.failed()) {
        error = ERROR_INVALID_SECURITY_DESCR;
        return false;
    }
    TFreshSideFile fresh(path);
    return fresh.write(bytes, security.get(), error) && putInPlace(fresh, earlierFile, error);
}

bool replaceFileBy(const UnicodeString& path, CallableRef<bool(const UnicodeString& name)> writer, DWORD& error) {
    TFreshSideFile fresh(path);
    const UnicodeString name = fresh.nameForWriter();
    const bool earlierFile = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!writer(name)) {
        fresh.discard();
        return false;
    }
    return putInPlace(fresh, earlierFile, error);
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
    entries_.emplace_back(target, keepDatedCopy);
}

void TFileReplacement::discard() {
    for (Entry& e : entries_) e.fresh.discard();
}

bool TFileReplacement::keepDatedCopy(const Entry& e) {
    if (e.attributes == INVALID_FILE_ATTRIBUTES) return true;
    // The database lies in a folder that every user may write. A name planted
    // there as a link to another file is moved aside with the others, but
    // never read or copied: its bytes must not reach a copy that user reads.
    UniqueFileHandle earlier(openPlainFile(e.target(), GENERIC_READ, FILE_SHARE_READ));
    if (!earlier) {
        const DWORD error = GetLastError();
        if (error == kErrorPlantedLink) return true;
        reportFailure(e, error);
        return false;
    }
    {
        UniqueFileHandle fresh(openPlainFile(e.fresh.name(), GENERIC_READ, FILE_SHARE_READ));
        if (fresh && sameBytes(earlier.get(), fresh.get())) return true;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    const UnicodeString copy = datedCopyNameOf(e.target(), now);
    DWORD error = ERROR_SUCCESS;
    if (!copyToNewFile(earlier.get(), copy, error)) {
        reportFailure(e, error);
        return false;
    }
    reporter_.logLine(stringRes[msgDatabaseKept] + copy);
    datedCopies_.push_back({e.target(), copy});
    return true;
}

UnicodeString TFileReplacement::inUseText(const Entry& e) {
    UnicodeString text = stringRes[msgFileInUse] + e.target();
    UnicodeString programs;
    for (const std::wstring& name : programsHoldingFile(e.target()))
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
    reporter_.logLine(stringRes[msgFileNotCreated] + e.target() +
                      (advice_ ? advice_->after(e.target(), error) : stringRes[msgRestartAsAdministrator]));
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
        if (renameRetrying(file, from, destination, flags, writtenByThisRun, error)) return true;
        if (renewingBackup && draws < kSideNameDraws && nameTaken(destination, error)) {
            ++draws;
            destination = renewBackupNameOf(e.target());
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
    for (Entry& e : entries_) e.attributes = GetFileAttributesW(e.target().c_str());
    for (const Entry& e : entries_) {
        if (e.keepDatedCopy && !keepDatedCopy(e)) {
            rollBack();
            return false;
        }
    }
    // Every new file is flushed (TFreshSideFile) before the first name
    // changes. One that cannot be held is moved by name.
    for (Entry& e : entries_) e.fresh.flush(e.attributes != INVALID_FILE_ATTRIBUTES);
    for (Entry& e : entries_) {
        if (e.attributes != INVALID_FILE_ATTRIBUTES) {
            if (!moveAsking(e, nullptr, e.target(), backupNameOf(e.target()), false, true)) {
                rollBack();
                return false;
            }
            e.movedAside = true;
            const UnicodeString backup = backupNameOf(e.target());
            // Only the backup loses the attribute, so that it can be deleted;
            // a rollback gives it back.
            if (e.attributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(backup.c_str(), e.attributes & ~FILE_ATTRIBUTE_READONLY);
        }
        if (!moveAsking(e, e.fresh.handle(), e.fresh.name(), e.target(), true)) {
            rollBack();
            return false;
        }
        e.movedIn = true;
    }
    for (Entry& e : entries_) e.fresh.release();
    for (const Entry& e : entries_) {
        const UnicodeString backup = backupNameOf(e.target());
        if (e.movedAside) removeNowOrAtRestart(backup, [&] { return restartDeletionSafe(backup); });
    }
    return true;
}

void TFileReplacement::rollBack() {
    auto move = [](HANDLE file, const UnicodeString& from, const UnicodeString& to, bool writtenByThisRun) {
        DWORD error = 0;
        return renameRetrying(file, from, to, MOVEFILE_REPLACE_EXISTING, writtenByThisRun, error);
    };
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Entry& e = *it;
        if (e.movedIn) {
            // The new file goes back to its temporary name, deleted below.
            DWORD error = 0;
            if (move(e.fresh.handle(), e.target(), e.fresh.name(), true)) {
                e.movedIn = false;
            } else {
                e.fresh.release();
                if (deleteFileRetrying(e.target(), true, error)) e.movedIn = false;
            }
        }
        e.fresh.release();
        if (e.movedAside) {
            const UnicodeString backup = backupNameOf(e.target());
            if (!e.movedIn && move(nullptr, backup, e.target(), false)) {
                e.movedAside = false;
                SetFileAttributesW(e.target().c_str(), e.attributes);
                reporter_.logLine(stringRes[msgFileRestored] + e.target());
            } else {
                // Never lose the earlier bytes: the backup stays, named.
                reporter_.logLine(stringRes[msgFileNotCreated] + e.target() + L" : " + backup);
            }
        }
    }
    discard();
    // The earlier database is back in its place: a copy of it is no longer
    // needed, and every failed attempt would leave one more.
    for (const auto& [target, copy] : datedCopies_) {
        const auto e = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.target() == target; });
        DWORD error = 0;
        if (e != entries_.end() && !e->movedAside && deleteFileRetrying(copy, true, error))
            reporter_.logLine(stringRes[msgFileRemoved] + copy);
    }
    datedCopies_.clear();
    reporter_.logLine(stringRes[msgInstallationUndone]);
}
