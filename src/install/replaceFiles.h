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

#include "system/Handles.h"
#include "vcl/System.hpp"

class InstallReporter;
struct WriteAdvice;

// Where the new bytes of `target` wait, and where its earlier bytes wait
// while the files are replaced: "<target>.<8 hex digits>.new" and ".old",
// the digits random (unguessablePart), drawn for each target once in a
// process, so that nobody can take or plant these names before the run
// makes them. kSideNameExtra characters longer than the target.
UnicodeString freshNameOf(const UnicodeString& target);
UnicodeString backupNameOf(const UnicodeString& target);
constexpr size_t kSideNameExtra = 13;

// A name of freshNameOf or backupNameOf that turned out to be taken: the
// target gets new digits for it, and the new name comes back.
UnicodeString renewFreshNameOf(const UnicodeString& target);
UnicodeString renewBackupNameOf(const UnicodeString& target);

// The names that an earlier release gave the new and the earlier bytes:
// "<target>.new" and "<target>.old".
UnicodeString fixedFreshNameOf(const UnicodeString& target);
UnicodeString fixedBackupNameOf(const UnicodeString& target);

// The files beside `target` whose names have the form of freshNameOf
// (`ending` ".new") or backupNameOf (".old") with any digits: what runs cut
// short left. Folders and links are not listed.
std::vector<UnicodeString> sideFilesLeft(const UnicodeString& target, const wchar_t* ending);

// A new file of the run's own beside `target`, at freshNameOf(target) or,
// where that name is taken, under new digits (up to a few times), made with
// CREATE_NEW as createNewFile (system/safeFiles.h) makes it. `name` gets the
// name used. Empty with the last error set on failure.
UniqueFileHandle createFreshSideFile(const UnicodeString& target, DWORD access, DWORD share,
                                     SECURITY_ATTRIBUTES* rights, UnicodeString& name);

// Puts the new file `fresh`, open as `file` (may be null: by name), in the
// place of `target`: through the handle where Windows can (moveOpenFile),
// each try retried as retryFileOperation retries (`error` as there).
bool moveFreshFileOver(HANDLE file, const UnicodeString& fresh, const UnicodeString& target, DWORD& error);

// The dated copy that keeps an earlier user database beside it:
// "<target>.YYYY-MM-DD-hhmmss.bak" in local time, with "-2", "-3" ... before
// ".bak" when that name is taken.
UnicodeString datedCopyNameOf(const UnicodeString& target, const SYSTEMTIME& now);

// True when both files can be read and hold the same bytes.
bool sameFileBytes(const UnicodeString& a, const UnicodeString& b);

// The renames go through this pointer (moveOpenFile otherwise: `file` is
// the open new file for the rename that moves it in, else null), so that
// tests can make any one of them fail.
extern BOOL(WINAPI* replaceMoveFile)(HANDLE file, LPCWSTR from, LPCWSTR to, DWORD flags);

// The flush of a new file to the disk, through the handle that the
// replacement holds of it, goes through this pointer (FlushFileBuffers of
// `file` otherwise; `path` is its name), so that tests can see which files
// are flushed and when.
extern bool (*replaceFlush)(HANDLE file, const std::wstring& path);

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
    // one is flushed to the disk before any name changes. Each new file is
    // held open from then on and moved in through that handle; each earlier
    // one is moved aside to a backup name that is taken by nobody. Every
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
        UniqueFileHandle fresh;  // the new file, from the flush on
    };
    bool keepDatedCopy(const Entry& e);
    UnicodeString inUseText(const Entry& e);
    void reportFailure(const Entry& e, DWORD error);
    // A rename of the replacement itself: retried, then, for a file that
    // stays in use, put to the reporter.
    // `file`: the open new file that moves in, else null. With
    // `renewingBackup`, a backup name that is taken is drawn anew.
    bool moveAsking(const Entry& e, HANDLE file, const UnicodeString& from, const UnicodeString& to,
                    bool writtenByThisRun, bool renewingBackup = false);
    void rollBack();

    InstallReporter& reporter_;
    WriteAdvice* advice_;
    std::vector<Entry> entries_;
    // The dated copies this run made, by target.
    std::vector<std::pair<UnicodeString, UnicodeString>> datedCopies_;
    bool inUse_ = false;
};
