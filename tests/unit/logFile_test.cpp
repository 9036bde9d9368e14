// The setup program's log file: one line per event, a log that cannot be
// written, and the elevated copy's writing on in the first run's file.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "app/logFile.h"
#include "testSupport.h"

namespace {

TEST(LogFile, EveryEventIsOneLine) {
    EXPECT_EQ(logLineText(L"it seems that \r\n\\Device\\x\\icad.exe\r\nis running"),
              L"it seems that  \\Device\\x\\icad.exe is running");
    EXPECT_EQ(logLineText(L"a\n\nb\rc"), L"a b c");
}

// Administrators' scripts read the boxes of a run from its log: every box,
// whatever its kind and whether it got an answer, is one line of one form.
TEST(LogFile, EveryBoxIsOneLineOfOneForm) {
    const std::wstring root = freshTempDir(L"log-boxes");
    const struct {
        TMsgDlgType type;
        std::wstring text, answer;
        std::string line;
    } rows[] = {
        {mtError, L"a failure", L"", "box (error): a failure"},
        {mtInformation, L"installed", L"", "box (information): installed"},
        {mtWarning, L"careful", L"", "box (warning): careful"},
        {mtConfirmation, L"go on?", L"Yes", "box (confirmation): go on? -> Yes"},
        {mtError, L"held by\r\nicad.exe", L"Cancel (unattended)", "box (error): held by icad.exe -> Cancel (unattended)"},
    };
    {
        TLogFile log;
        ASSERT_TRUE(log.start(root + L"run.log", false));
        for (const auto& row : rows) log.box(row.type, row.text, row.answer);
        EXPECT_FALSE(log.failed());
    }
    const std::string bytes = readFileBytes(root + L"run.log");
    std::vector<std::string> lines;
    // Behind the byte order mark, each line behind its time stamp and two blanks.
    for (size_t start = 3, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start + 25, end - start - 25));
    ASSERT_EQ(lines.size(), std::size(rows)) << bytes;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], rows[i].line);
    removeTree(root);
}

// A log that cannot be written says so and stops nothing.
TEST(LogFile, AnUnwritableLogIsReportedNotFatal) {
    TLogFile log;
    EXPECT_FALSE(log.start(L"Q:\\no such drive\\x\\arvexInst.log", false));
    log.line(L"still going");
    EXPECT_TRUE(log.failed());
}

// The elevated copy writes on in the first process's log only when the file
// at the name is the very one that process made; anything else there (a
// file the first run could not replace, one put there since, a name handed
// over without an identity) is replaced by a new log, as a first run makes it.
TEST(LogFile, TheElevatedCopyWritesOnOnlyInTheFileTheFirstRunMade) {
    const std::wstring root = freshTempDir(L"log-identity");
    const std::string mark = "\xEF\xBB\xBF";
    enum class Before { firstRun, foreignFile, replacedAfterFirstRun };
    const struct {
        const char* what;
        Before before;
        bool handOver;  // the identity of the file that the name held before the copy started
        bool appended;
    } rows[] = {
        {"the first run's file, its identity", Before::firstRun, true, true},
        {"the first run's file, no identity", Before::firstRun, false, false},
        {"a file the first run did not make, no identity", Before::foreignFile, false, false},
        {"the name replaced after the first run", Before::replacedAfterFirstRun, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring path = root + L"run.log";
        DeleteFileW(path.c_str());
        UnicodeString identity;
        std::string before;
        {
            TLogFile first;
            if (row.before == Before::foreignFile) {
                ASSERT_TRUE(writeFileBytes(path, "[fonts]\r\n"));
            } else {
                ASSERT_TRUE(first.start(path, false));
                first.line(L"first run");
            }
            if (row.before != Before::foreignFile) identity = first.identity();
        }
        if (row.before == Before::foreignFile) {
            HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            identity = fileIdentity(h);
            CloseHandle(h);
        }
        if (row.before == Before::replacedAfterFirstRun) {
            // Made before the first run's file goes, so that it cannot get
            // that file's index again.
            ASSERT_TRUE(writeFileBytes(path + L".new", "[fonts]\r\n"));
            ASSERT_TRUE(MoveFileExW((path + L".new").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        }
        ASSERT_FALSE(identity.empty());
        before = readFileBytes(path);
        TLogFile copy;
        EXPECT_TRUE(copy.start(path, true, row.handOver ? identity : UnicodeString()));
        copy.line(L"elevated copy");
        EXPECT_FALSE(copy.failed());
        const std::string after = readFileBytes(path);
        if (row.appended) {
            EXPECT_EQ(after.rfind(before, 0), 0u) << after;
            EXPECT_GT(after.size(), before.size());
        } else {
            EXPECT_EQ(after.rfind(mark, 0), 0u) << after;
            EXPECT_EQ(after.find("first run"), std::string::npos) << after;
            EXPECT_EQ(after.find("[fonts]"), std::string::npos) << after;
        }
        EXPECT_NE(after.find("elevated copy"), std::string::npos) << after;
        EXPECT_NE(copy.identity(), UnicodeString());
    }
    removeTree(root);
}

}  // namespace
