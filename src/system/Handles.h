// Owners of kernel handles. Two kinds, because Win32 marks "no handle" in two
// ways: process, thread and token handles are empty at NULL; snapshot and file
// handles are empty at INVALID_HANDLE_VALUE. Mixing the two closes a bogus
// handle or leaks a real one.
#pragma once
#include <windows.h>

struct NullIsEmpty {
    static HANDLE empty() { return nullptr; }
};
struct InvalidIsEmpty {
    static HANDLE empty() { return INVALID_HANDLE_VALUE; }
};

template <class Traits>
class BasicHandle {
public:
    BasicHandle() = default;
    explicit BasicHandle(HANDLE h) : h_(h) {}
    ~BasicHandle() { reset(); }
    BasicHandle(const BasicHandle&) = delete;
    BasicHandle& operator=(const BasicHandle&) = delete;
    BasicHandle(BasicHandle&& other) noexcept : h_(other.release()) {}
    BasicHandle& operator=(BasicHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    HANDLE get() const { return h_; }
    bool valid() const { return h_ != Traits::empty(); }
    explicit operator bool() const { return valid(); }
    // For out-parameters such as OpenProcessToken's: closes what it held and
    // hands out the emptied slot.
    HANDLE* put() {
        reset();
        return &h_;
    }
    HANDLE release() {
        HANDLE h = h_;
        h_ = Traits::empty();
        return h;
    }
    void reset(HANDLE h = Traits::empty()) {
        if (h_ != Traits::empty()) CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_ = Traits::empty();
};

// Process, thread, token and event handles.
using UniqueHandle = BasicHandle<NullIsEmpty>;
// Files (CreateFileW), whose failure value is INVALID_HANDLE_VALUE, not null.
using UniqueFileHandle = BasicHandle<InvalidIsEmpty>;
// Tool-help snapshots fail the same way.
using UniqueSnapshotHandle = BasicHandle<InvalidIsEmpty>;

// A buffer that the platform allocated with LocalAlloc for us (FormatMessageW
// with FORMAT_MESSAGE_ALLOCATE_BUFFER, CommandLineToArgvW).
template <class T>
class LocalMemory {
public:
    LocalMemory() = default;
    ~LocalMemory() {
        if (p_) LocalFree(p_);
    }
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;
    T** put() { return &p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};
