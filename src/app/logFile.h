// The log file of a run (/LOG=file; unattended, %TEMP%\arvexInst.log or,
// with administrator rights, administratorsLogFolder()'s arvexInst.log):
// UTF-8 with a byte order mark, one line per event behind its local time.
#pragma once
#include <vector>

#include "install/installRun.h"
#include "system/Handles.h"
#include "system/safeFiles.h"
#include "vcl/Dialogs.hpp"
#include "vcl/System.hpp"

class TLogFile {
public:
    // No file: every line is dropped.
    TLogFile() = default;
    // Starts the log at `path`: a new file of the run's own (whatever had
    // the name is removed first), or, with `append`, the end of the one the
    // first process of this run began (the elevated copy writes on where the
    // process that started it left off), as long as that is a plain file of
    // one name whose identity() is `firstRunFile`. A file of another
    // identity, or none handed over, is not the first run's: a new file
    // replaces it as without `append`. False when the file cannot be made;
    // the run goes on and each later line tries to make it again (as a new
    // file only: a file that someone put there meanwhile is never written
    // on). A log whose folder
    // has a level that is a link (a junction, a symbolic link) gets no line
    // at all, nor does a file that is a link or has a second name; with
    // `judgeRights` (a run with administrator rights) neither does one whose
    // folder has a level that another user could change (firstUnsafeLevel,
    // as the installation folder's levels are judged). The levels of a
    // folder that passes are held (THeldLevels) for as long as this lives.
    bool start(const UnicodeString& path, bool append, const UnicodeString& firstRunFile = UnicodeString(),
               bool judgeRights = false);
    // The open log file's identity (fileIdentity), for the elevated copy's
    // argument line; empty while no file is open.
    UnicodeString identity() const;
    // One line: "YYYY-MM-DD hh:mm:ss.mmm  text". Line breaks inside the
    // text become single blanks, so that every event stays one line.
    void line(const UnicodeString& text);
    // A box as the log tells it, whoever shows or answers it: "box (<kind>):
    // <text>", the kind after the box's type (error, information, warning,
    // confirmation), then " -> <answer>" where the box got an answer without
    // opening. Administrators' scripts read the boxes of a run in this form.
    void box(TMsgDlgType type, const UnicodeString& text, const UnicodeString& answer = UnicodeString());
    bool active() const { return !path_.empty(); }
    const UnicodeString& path() const { return path_; }
    // Some line, or the start, could not be written.
    bool failed() const { return failed_; }

private:
    bool write(const UnicodeString& text);
    bool createFresh();
    bool createMissing();
    bool writeMark();
    UnicodeString path_;
    // A level of the log's folder is a link, or one that others could change
    // in a run that judges rights: nothing is written.
    bool linked_ = false;
    THeldLevels heldLevels_;
    // Kept open for appending from the first line on: opening the file for
    // each line cost a quarter of an unattended run's own time.
    UniqueFileHandle file_;
    bool failed_ = false;
};

// Which file an open handle is, whatever its name: the volume's serial
// number and the file's index on it, as "VVVVVVVV-IIIIIIIIIIIIIIII" in hex
// capitals; empty when the platform cannot tell.
UnicodeString fileIdentity(HANDLE file);

// One event as its log line tells it, without the time stamp.
UnicodeString logLineText(const UnicodeString& text);

// The run's reporter when nobody watches: the log pane's lines and the texts
// of the boxes go to the log file.
class LogReporter : public InstallReporter {
public:
    explicit LogReporter(TLogFile& log) : log_(log) {}
    void clearLog() override {}
    void logLine(const UnicodeString& text) override { log_.line(text); }
    void error(const UnicodeString& text) override { log_.box(mtError, text); }
    void summary(const UnicodeString& text) override { log_.box(mtInformation, text); }
    // Nobody can close the program that holds the file: the run rolls back.
    bool retryFileInUse(const UnicodeString& text) override {
        log_.box(mtError, text, L"Cancel (unattended)");
        return false;
    }

private:
    TLogFile& log_;
};

// The access rights of administratorsLogFolder's "Logs" folder, as SDDL:
// SYSTEM and Administrators full control, Users read, and nothing handed
// down from the folders above it.
extern const wchar_t* const kLogFolderRights;

// The folder of the default log of an unattended run with administrator
// rights (elevated, or as SYSTEM): "Logs" in the product's folder of the
// all-users application-data folder (%ProgramData%, on XP the all-users
// "Application Data"), which only administrators may write. The missing
// levels are made, "Logs" with kLogFolderRights (an existing one gets them
// again). A company or product level that another user could change is
// taken over (takeOverLevel). The empty text when it cannot be made so, or
// a level below the application-data folder is a link or cannot be taken
// over.
UnicodeString administratorsLogFolder();

// The company and product levels that administratorsLogFolder took over in
// this process (before the log could say so), for the log once it is open.
const std::vector<UnicodeString>& logFolderLevelsTakenOver();
