#include "install/replaceFiles.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "install/installRun.h"
#include "lang/catalogue.h"
#include "system/Handles.h"
#include "system/fileRetry.h"
#include "system/restartManager.h"
#include "system/safeFiles.h"
#include "vcl/SysUtils.hpp"

BOOL(WINAPI* replaceMoveFile)(LPCWSTR from, LPCWSTR to, DWORD flags) = MoveFileExW;
bool (*replaceFlush)(const std::wstring& path) = flushFileToDisk;

UnicodeString freshNameOf(const UnicodeString& target) { return target + L".new"; }
UnicodeString backupNameOf(const UnicodeString& target) { return target + L".old"; }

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
    entries_.push_back(e);
}

void TFileReplacement::discard() {
    DWORD error = 0;
    for (const Entry& e : entries_) deleteFileRetrying(freshNameOf(e.target), true, error);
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

bool TFileReplacement::moveAsking(const Entry& e, const UnicodeString& from, const UnicodeString& to,
                                  bool writtenByThisRun) {
    for (;;) {
        DWORD error = 0;
        if (retryFileOperation([&] { return replaceMoveFile(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING); },
                               writtenByThisRun, error))
            return true;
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
    for (const Entry& e : entries_)
        if (e.attributes != INVALID_FILE_ATTRIBUTES) replaceFlush(freshNameOf(e.target));
    for (Entry& e : entries_) {
        const UnicodeString backup = backupNameOf(e.target);
        if (e.attributes != INVALID_FILE_ATTRIBUTES) {
            if (!moveAsking(e, e.target, backup, false)) {
                rollBack();
                return false;
            }
            e.movedAside = true;
            // Only the backup loses the attribute, so that it can be deleted;
            // a rollback gives it back.
            if (e.attributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(backup.c_str(), e.attributes & ~FILE_ATTRIBUTE_READONLY);
        }
        if (!moveAsking(e, freshNameOf(e.target), e.target, true)) {
            rollBack();
            return false;
        }
        e.movedIn = true;
    }
    for (const Entry& e : entries_)
        if (e.movedAside) removeNowOrAtRestart(backupNameOf(e.target));
    return true;
}

void TFileReplacement::rollBack() {
    auto move = [](const UnicodeString& from, const UnicodeString& to, bool writtenByThisRun) {
        DWORD error = 0;
        return retryFileOperation(
            [&] { return replaceMoveFile(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING); }, writtenByThisRun,
            error);
    };
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Entry& e = *it;
        if (e.movedIn) {
            // The new file goes back to its temporary name, deleted below.
            DWORD error = 0;
            if (move(e.target, freshNameOf(e.target), true))
                e.movedIn = false;
            else if (deleteFileRetrying(e.target, true, error))
                e.movedIn = false;
        }
        if (e.movedAside) {
            const UnicodeString backup = backupNameOf(e.target);
            if (!e.movedIn && move(backup, e.target, false)) {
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
