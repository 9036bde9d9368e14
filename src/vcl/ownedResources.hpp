// The two platform resources that vcl/ holds itself, each released by its
// holder. vcl/ sits below system/ and cannot use system/Handles.h; these are
// its own, kept to what vcl/ needs.
#pragma once
#include <windows.h>

#include <memory>

// A file from CreateFileW, which fails with INVALID_HANDLE_VALUE (not NULL):
// that value is the empty one here.
class OwnedFile {
public:
    explicit OwnedFile(HANDLE h) : h_(h) {}
    ~OwnedFile() {
        if (valid()) CloseHandle(h_);
    }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

// A buffer that the platform allocated with LocalAlloc for the caller
// (FormatMessageW with FORMAT_MESSAGE_ALLOCATE_BUFFER, CommandLineToArgvW).
struct LocalFreeDeleter {
    void operator()(void* p) const { LocalFree(p); }
};
template <class T>
using LocalBuffer = std::unique_ptr<T, LocalFreeDeleter>;
