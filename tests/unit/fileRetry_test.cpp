// The waits for a file that another program holds for a moment: which
// failures are tried again and for how long (through the pause seam, so that
// nothing here sleeps), and the real platform calls against a handle of the
// test's own that lets go during a pause.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "system/Handles.h"
#include "system/fileRetry.h"
#include "vcl/Forms.hpp"
#include "testSupport.h"

namespace {

std::vector<DWORD> pauses;
// Runs at the given pause (counted from 1), once.
int actAt = 0;
void (*act)() = nullptr;

void recordPause(DWORD milliseconds) {
    pauses.push_back(milliseconds);
    if (act && static_cast<int>(pauses.size()) == actAt) act();
}

class FileRetry : public ::testing::Test {
protected:
    void SetUp() override {
        pauses.clear();
        actAt = 0;
        act = nullptr;
        previous = fileRetryPause;
        fileRetryPause = recordPause;
        root = freshTempDir(L"file-retry");
    }
    void TearDown() override {
        fileRetryPause = previous;
        held.reset();
        removeTree(root);
    }
    std::wstring root;
    void (*previous)(DWORD) = nullptr;
    static UniqueFileHandle held;
};
UniqueFileHandle FileRetry::held;

// An operation that fails `failures` times with `error`, then succeeds.
struct Failing {
    DWORD error;
    int failures;
    int calls = 0;
    BOOL operator()() {
        if (calls++ < failures) {
            SetLastError(error);
            return FALSE;
        }
        return TRUE;
    }
};

TEST_F(FileRetry, OnlyAPassingHoldIsWaitedFor) {
    const struct Row {
        const char* what;
        DWORD error;
        bool writtenByThisRun;
        bool waited;
    } rows[] = {
        {"sharing violation", ERROR_SHARING_VIOLATION, false, true},
        {"lock violation", ERROR_LOCK_VIOLATION, false, true},
        {"access denied, a file of this run", ERROR_ACCESS_DENIED, true, true},
        {"access denied, an earlier file: missing rights", ERROR_ACCESS_DENIED, false, false},
        {"disk full", ERROR_DISK_FULL, true, false},
        {"path not found", ERROR_PATH_NOT_FOUND, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        pauses.clear();
        // Held for three tries: waited for, it succeeds after three pauses.
        Failing operation{row.error, 3};
        DWORD error = 0;
        EXPECT_EQ(retryFileOperation(std::ref(operation), row.writtenByThisRun, error), row.waited);
        EXPECT_EQ(pauses.size(), row.waited ? 3u : 0u);
        EXPECT_EQ(operation.calls, row.waited ? 4 : 1);
        if (!row.waited) {
            EXPECT_EQ(error, row.error);
        }
    }
}

// A hold that does not pass: the pauses grow, add up to at least two
// seconds, and then the failure stands with its code.
TEST_F(FileRetry, TheWaitsGrowAndEndAfterSomeSeconds) {
    Failing operation{ERROR_SHARING_VIOLATION, 1000};
    DWORD error = 0;
    EXPECT_FALSE(retryFileOperation(std::ref(operation), false, error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ASSERT_GE(pauses.size(), 3u);
    for (size_t i = 1; i < pauses.size(); ++i) EXPECT_GT(pauses[i], pauses[i - 1]) << i;
    const DWORD total = std::accumulate(pauses.begin(), pauses.end(), DWORD{0});
    EXPECT_GE(total, 2000u);
    EXPECT_LE(total, 10000u);
    EXPECT_EQ(operation.calls, static_cast<int>(pauses.size()) + 1);
}

// The platform's own failures: a file held without sharing cannot be
// deleted or renamed until the handle goes, which here happens
// during the second pause.
TEST_F(FileRetry, AHandleThatGoesDuringTheWaitsLetsTheCallSucceed) {
    const std::wstring path = root + L"held.dll";
    const struct Row {
        const char* what;
        std::function<bool(DWORD&)> call;
        bool gone;
    } rows[] = {
        {"delete", [&](DWORD& error) { return deleteFileRetrying(path, false, error); }, true},
        {"rename",
         [&](DWORD& error) {
             return retryFileOperation([&] { return MoveFileExW(path.c_str(), (path + L".old").c_str(), 0); }, false,
                                       error);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        pauses.clear();
        ASSERT_TRUE(writeFileBytes(path, "bytes"));
        held.reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        actAt = 2;
        act = [] { held.reset(); };
        DWORD error = 0;
        EXPECT_TRUE(row.call(error));
        EXPECT_EQ(pauses.size(), 2u);
        EXPECT_EQ(GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES, row.gone);
        DeleteFileW(path.c_str());
        DeleteFileW((path + L".old").c_str());
    }
}

// A file that is not there counts as deleted, at once.
TEST_F(FileRetry, DeletingAMissingFileSucceeds) {
    DWORD error = 0;
    EXPECT_TRUE(deleteFileRetrying(root + L"none.new", false, error));
    EXPECT_TRUE(deleteFileRetrying(root + L"no folder\\none.new", false, error));
    EXPECT_TRUE(pauses.empty());
}

// removeNowOrAtRestart: a read-only file goes at once (the folder is not
// even judged); one that stays in use is left to the next restart only where
// the folder is judged safe for that, else it stays.
TEST_F(FileRetry, ALeftoverGoesNowOrAtTheNextRestart) {
    int asked = 0;
    bool safe = true;
    auto restartSafe = [&] {
        ++asked;
        return safe;
    };
    const std::wstring readOnly = root + L"a.dll.old";
    ASSERT_TRUE(writeFileBytes(readOnly, "earlier"));
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(removeNowOrAtRestart(readOnly, restartSafe), Removal::removed);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(GetFileAttributesW(readOnly.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(pauses.empty());

    const wchar_t* const kKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    auto pending = [&] {
        HKEY key = nullptr;
        std::wstring value;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return value;
        DWORD size = 0;
        if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
            value.resize(size / sizeof(wchar_t));
            RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(&value[0]),
                             &size);
        }
        RegCloseKey(key);
        return value;
    };
    const std::wstring before = pending();
    const std::wstring inUse = root + L"b.dll.old";
    ASSERT_TRUE(writeFileBytes(inUse, "earlier"));
    held.reset(CreateFileW(inUse.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    safe = false;
    EXPECT_EQ(removeNowOrAtRestart(inUse, restartSafe), Removal::stays);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pending(), before);
    EXPECT_NE(GetFileAttributesW(inUse.c_str()), INVALID_FILE_ATTRIBUTES);
    safe = true;
    EXPECT_EQ(removeNowOrAtRestart(inUse, restartSafe), Removal::atRestart);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(pauses.empty());
    EXPECT_NE(pending().find(inUse), std::wstring::npos);
    // The test's own entry goes again.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    if (before.empty())
        RegDeleteValueW(key, L"PendingFileRenameOperations");
    else
        RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(before.data()),
                       static_cast<DWORD>(before.size() * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The wizard's pause, on a thread with a window: a message that another
// thread sends during the pause is answered during it, not once it is over
// (a window that answers nothing for five seconds is "Not Responding").
bool inPause = false;
bool answeredInPause = false;
LRESULT CALLBACK answeringWindow(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_APP) {
        answeredInPause = inPause;
        return 1;
    }
    return DefWindowProcW(window, message, wp, lp);
}

struct Sending {
    HWND window;
    HANDLE started;
    LRESULT sent = 0;
};
DWORD WINAPI sendToTheWindow(void* parameter) {
    auto* sending = static_cast<Sending*>(parameter);
    SetEvent(sending->started);
    DWORD_PTR answer = 0;
    sending->sent = SendMessageTimeoutW(sending->window, WM_APP, 0, 0, SMTO_NORMAL, 60000, &answer);
    return 0;
}

TEST_F(FileRetry, ThePauseKeepsTheWindowsOfItsThreadAnswering) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = answeringWindow;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"fileRetryAnswering";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"fileRetryAnswering", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    UniqueHandle started(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Sending sending{window, started.get()};
    UniqueHandle sender(CreateThread(nullptr, 0, sendToTheWindow, &sending, 0, nullptr));
    ASSERT_TRUE(sender.valid());
    WaitForSingleObject(started.get(), INFINITE);
    answeredInPause = false;
    inPause = true;
    waitHandlingMessages(fileRetryPauses[6]);
    inPause = false;
    // A pause that answered nothing leaves the sender waiting for this loop.
    HANDLE waitedFor = sender.get();
    while (MsgWaitForMultipleObjects(1, &waitedFor, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_NE(sending.sent, 0);
    EXPECT_TRUE(answeredInPause);
    DestroyWindow(window);
}

}  // namespace
