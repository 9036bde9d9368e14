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
#include "vcl/callableRef.hpp"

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

// The names that an earlier release gave the new and the earlier bytes:
// "<target>.new" and "<target>.old".
UnicodeString fixedFreshNameOf(const UnicodeString& target);
UnicodeString fixedBackupNameOf(const UnicodeString& target);

// The name at which a writer that makes the new file of `target` by name
// (the inflater, the profile functions) puts it: freshNameOf(target), drawn
// anew where a file or folder has taken it all the same. The writer makes it
// new there; what had the name is avoided, never removed.
UnicodeString freshNameForWriter(const UnicodeString& target);

// The names in a folder, read in one listing: the search for what runs cut
// short left beside each file of a folder then reads that folder once, not
// twice for every file (each read a call to the file system). Empty when
// the folder cannot be listed, and for an empty path.
class TFolderListing {
public:
    explicit TFolderListing(const UnicodeString& folder);
    // A file or folder of this name, whatever its case.
    bool has(const UnicodeString& name) const;

private:
    friend std::vector<UnicodeString> sideFilesLeft(const UnicodeString&, const wchar_t*, const TFolderListing&);
    struct Entry {
        UnicodeString name;
        DWORD attributes;
    };
    std::vector<Entry> entries_;
};

// The files beside `target` (in `folder`, the listing of its folder) whose
// names have the form of freshNameOf (`ending` ".new") or backupNameOf
// (".old") with any digits: what runs cut short left. Folders and links are
// not listed.
std::vector<UnicodeString> sideFilesLeft(const UnicodeString& target, const wchar_t* ending,
                                         const TFolderListing& folder);

// The dated copy that keeps an earlier user database beside it:
// "<target>.YYYY-MM-DD-hhmmss.bak" in local time, with "-2", "-3" ... before
// ".bak" when that name is taken.
UnicodeString datedCopyNameOf(const UnicodeString& target, const SYSTEMTIME& now);

// True when both files can be read and hold the same bytes.
bool sameFileBytes(const UnicodeString& a, const UnicodeString& b);

// The one way a file is replaced through a new one beside it: the product
// files (all seven together, TFileReplacement), the settings files
// (replaceFileWith) and the uninstall record (replaceFileBy). Three steps,
// each through one seam:
// - write: the new bytes go to a new file of the run's own at
//   freshNameOf(target), never over the target;
// - flush (replaceFlush): where the new file takes the place of an earlier
//   one, its bytes go to the disk before any name changes;
// - rename (replaceMoveFile): the new file is moved over the target through
//   the handle that holds it from its flush on, so that the rename moves the
//   file that was written and flushed, whatever became of its name meanwhile.
// This is the one place that keeps the README's promise for a power loss
// (README.md, "Unattended installation": "A new file that replaces an
// earlier one ... is written through to the disk before any name changes"):
// at any moment the target's name holds the earlier file whole or the new one
// whole, never a new name over bytes that never reached the disk. A file with
// no earlier one puts nothing at stake (the cache writes it soon enough), and
// flushing every file of a first installation would cost as much as writing
// the payload.
class TFreshSideFile {
public:
    explicit TFreshSideFile(const UnicodeString& target) : target_(target) {}

    const UnicodeString& target() const { return target_; }
    // The new file's name: freshNameOf(target), as drawn now.
    UnicodeString name() const { return freshNameOf(target_); }

    // Write, the caller's bytes: the new file made with CREATE_NEW as
    // createNewFile (system/safeFiles.h) makes it, with `rights` (may be
    // null: inherited), under new digits where the name is taken (up to a
    // few times), and `bytes` written through the handle, which stays held
    // for the flush and the rename. False with `error` (a platform error
    // code); no new file is left.
    bool write(const AnsiString& bytes, SECURITY_ATTRIBUTES* rights, DWORD& error);

    // Write, the caller's writer: where it makes the file (freshNameForWriter).
    UnicodeString nameForWriter() const { return freshNameForWriter(target_); }

    // Flush: the new file held from here (the handle of `write`, else opened
    // as a plain file with the access and sharing the rename needs, a brief
    // hold waited out) and, with `replacesEarlier`, flushed to the disk
    // through replaceFlush. False when it could not be held (the last error
    // says why): it can then only be moved by name.
    bool flush(bool replacesEarlier);

    // Rename: moved over the target through the held handle (by name when
    // none is held), each try retried as retryFileOperation retries; `error`
    // as there.
    bool moveOver(DWORD& error);

    // The held new file (null when none is held), for a rename of its own.
    HANDLE handle() const { return file_.get(); }
    void release() { file_.reset(); }

    // The new file let go and deleted (retried): a replacement that stops
    // before its rename, or whose rename failed.
    void discard();

private:
    UnicodeString target_;
    UniqueFileHandle file_;
};

// The seam of the rename step: MoveFileExW's flags; `file` is the open new
// file for the rename that moves it in, else null (moveOpenFile otherwise),
// so that tests can make any rename of a replacement fail.
extern BOOL(WINAPI* replaceMoveFile)(HANDLE file, LPCWSTR from, LPCWSTR to, DWORD flags);

// The seam of the flush step, through the handle that holds the new file
// (FlushFileBuffers of `file` otherwise; `path` is its name), so that tests
// can see which files are flushed and when.
extern bool (*replaceFlush)(HANDLE file, const std::wstring& path);

// Writes `bytes` as the whole content of `path` through a TFreshSideFile.
// False with `error` set (a platform error code) when anything failed;
// `path` is then as it was and the new file is gone. With `rights` (an SDDL
// text) the file is created with them instead of inheriting its folder's.
bool replaceFileWith(const UnicodeString& path, const AnsiString& bytes, DWORD& error,
                     const std::wstring& rights = std::wstring());

// Replaces `path` with what `writer` makes at the name it is handed (by that
// name, and closed again when it returns), through a TFreshSideFile. False
// when the writer returns false (its failure is its own to tell) or when
// its file could not be held or moved over `path` (`error` set); `path` is
// then as it was and the new file is gone.
bool replaceFileBy(const UnicodeString& path, CallableRef<bool(const UnicodeString& name)> writer, DWORD& error);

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
        Entry(const UnicodeString& target, bool keep) : fresh(target), keepDatedCopy(keep) {}
        const UnicodeString& target() const { return fresh.target(); }
        TFreshSideFile fresh;  // the new file, held from its flush on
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
