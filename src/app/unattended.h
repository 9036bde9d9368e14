// The unattended installation (no window, no box, a log file and an exit
// code), and the box texts into the log that both modes share.
#pragma once
#include "app/commandLine.h"
#include "app/exitCodes.h"
#include "app/logFile.h"
#include "app/startup.h"
#include "install/installRun.h"
#include "install/preparation.h"

// The whole unattended process from the running-program guard on: decides
// the privilege value (elevated copy, already elevated, limited token with
// its relaunch, or no administrator) with the run's `elevation` (decideStart),
// installs and returns the exit code. Nothing opens a window or a box;
// everything goes to `log`.
int runUnattended(const CommandLine& command, TLogFile& log, ElevationOnce& elevation);

// The installation itself with the privilege value decided: the guard of a
// second setup, the wizard's checks with their safe answers, the run.
int installUnattended(const CommandLine& command, int privileges, TLogFile& log);

// While it lives, every box text goes to `log` (a log file is written); with
// `answer` the box does not open and gets the unattended answer: Yes where
// it asks, else OK. Without either, boxes open as always.
class BoxLog {
public:
    BoxLog(TLogFile* log, bool answer);
    ~BoxLog();
    BoxLog(const BoxLog&) = delete;
    BoxLog& operator=(const BoxLog&) = delete;
};
