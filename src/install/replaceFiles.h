// The product files of one run put in place all together or not at all: the
// new bytes wait beside each target under a temporary name until every file
// is inflated; then each earlier file is moved aside to a backup name and the
// new one moved in (renames on one volume, no copies). A failure moves every
// earlier file back, so an earlier installation stays byte for byte.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "vcl/System.hpp"

class InstallReporter;
struct WriteAdvice;

// Where the new bytes of `target` wait, and where its earlier bytes wait
// while the files are replaced. Both are as long as the ".zip" name of the
// extraction, so the run's MAX_PATH check covers them.
UnicodeString freshNameOf(const UnicodeString& target);
UnicodeString backupNameOf(const UnicodeString& target);

// The dated copy that keeps an earlier user database beside it:
// "<target>.YYYY-MM-DD-hhmmss.bak" in local time, with "-2", "-3" ... before
// ".bak" when that name is taken.
UnicodeString datedCopyNameOf(const UnicodeString& target, const SYSTEMTIME& now);

// True when both files can be read and hold the same bytes.
bool sameFileBytes(const UnicodeString& a, const UnicodeString& b);

// The renames go through this pointer (MoveFileExW otherwise), so that tests
// can make any one of them fail.
extern BOOL(WINAPI* replaceMoveFile)(LPCWSTR from, LPCWSTR to, DWORD flags);

// The flush of a new file to the disk goes through this pointer
// (flushFileToDisk otherwise), so that tests can see which files are flushed
// and when.
extern bool (*replaceFlush)(const std::wstring& path);

class TFileReplacement {
public:
    // `advice` (when given) ends the line of a file that cannot be put in place.
    explicit TFileReplacement(InstallReporter& reporter, WriteAdvice* advice = nullptr)
        : reporter_(reporter), advice_(advice) {}
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // A target whose new bytes wait under freshNameOf(target). With
    // `keepDatedCopy`, an earlier target whose bytes differ from the new ones
    // is first copied to datedCopyNameOf (and the copy is logged and never
    // deleted): it may hold the user's data.
    void add(const UnicodeString& target, bool keepDatedCopy = false);

    // Replaces every target; a new file that takes the place of an earlier
    // one is flushed to the disk before any name changes. Every
    // rename and deletion waits out a brief hold (system/fileRetry.h). On
    // success the backups are gone and true comes back. A file that stays in
    // use is logged and put to the reporter with the programs that hold it
    // where the platform names them (retryFileInUse), as often as it asks to
    // try again. On failure (the failure logged) every target is as it was
    // before, each one put back logged, no new or backup file is left, and a
    // dated copy made by this run is removed again, logged, since the earlier
    // database is back in its place: false.
    bool replaceAll();

    // Deletes every new file that waits (a run that stops before replaceAll).
    void discard();

    // replaceAll failed because another program held a file.
    bool fileInUse() const { return inUse_; }

private:
    struct Entry {
        UnicodeString target;
        bool keepDatedCopy = false;
        DWORD attributes = INVALID_FILE_ATTRIBUTES;  // the earlier target's; none when it did not exist
        bool movedAside = false;
        bool movedIn = false;
    };
    bool keepDatedCopy(const Entry& e);
    UnicodeString inUseText(const Entry& e);
    void reportFailure(const Entry& e, DWORD error);
    // A rename of the replacement itself: retried, then, for a file that
    // stays in use, put to the reporter.
    bool moveAsking(const Entry& e, const UnicodeString& from, const UnicodeString& to, bool writtenByThisRun);
    void rollBack();

    InstallReporter& reporter_;
    WriteAdvice* advice_;
    std::vector<Entry> entries_;
    // The dated copies this run made, by target.
    std::vector<std::pair<UnicodeString, UnicodeString>> datedCopies_;
    bool inUse_ = false;
};
