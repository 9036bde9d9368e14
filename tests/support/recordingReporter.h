// A reporter for unit tests of the installation run: it keeps what the run
// told its user, in order, where a wizard would show it.
#pragma once
#include <string>
#include <vector>

#include "install/installRun.h"

struct RecordingReporter : InstallReporter {
    // Whether a clearing of the log is an event of its own ("clear"), for
    // tests that check when the run starts its log.
    enum class Clears { notEvents, asEvents };
    explicit RecordingReporter(Clears clears = Clears::notEvents) : clears_(clears) {}

    std::vector<std::wstring> log;     // the lines since the log was last cleared
    std::vector<std::wstring> events;  // "error: ..." and "summary: ..." (and "clear")

    void clearLog() override {
        log.clear();
        if (clears_ == Clears::asEvents) events.push_back(L"clear");
    }
    void logLine(const UnicodeString& line) override { log.push_back(line); }
    void error(const UnicodeString& text) override { events.push_back(L"error: " + text); }
    void summary(const UnicodeString& text) override { events.push_back(L"summary: " + text); }

private:
    Clears clears_;
};
