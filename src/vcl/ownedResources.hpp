// Owners of the platform's resources, each released by its holder: kernel
// handles and buffers that the platform allocated with LocalAlloc. They live
// here, at the bottom, because vcl/ needs them too; system/Handles.h hands
// them on to the layers above.
//
// Two kinds of handle holder, because Win32 marks "no handle" in two ways:
// process, thread and token handles are empty at NULL; snapshot and file
// handles are empty at INVALID_HANDLE_VALUE. Mixing the two closes a bogus
// handle or leaks a real one.
#pragma once
#include <windows.h>

// What a holder holds: the type, its empty value, and how it is released.
struct NullIsEmpty {
    using Handle = HANDLE;
    static HANDLE empty() { return nullptr; }
    static void close(HANDLE h) { CloseHandle(h); }
};
struct InvalidIsEmpty {
    using Handle = HANDLE;
    static HANDLE empty() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { CloseHandle(h); }
};

template <class Traits>
class BasicHandle {
public:
    using Handle = typename Traits::Handle;
    BasicHandle() = default;
    explicit BasicHandle(Handle h) : h_(h) {}
    ~BasicHandle() { reset(); }
    BasicHandle(const BasicHandle&) = delete;
    BasicHandle& operator=(const BasicHandle&) = delete;
    BasicHandle(BasicHandle&& other) noexcept : h_(other.release()) {}
    BasicHandle& operator=(BasicHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Handle get() const { return h_; }
    bool valid() const { return h_ != Traits::empty(); }
    explicit operator bool() const { return valid(); }
    // For out-parameters such as OpenProcessToken's: releases what it held
    // and hands out the emptied slot.
    Handle* put() {
        reset();
        return &h_;
    }
    Handle release() {
        Handle h = h_;
        h_ = Traits::empty();
        return h;
    }
    void reset(Handle h = Traits::empty()) {
        if (h_ != Traits::empty()) Traits::close(h_);
        h_ = h;
    }

private:
    Handle h_ = Traits::empty();
};

// Process, thread, token and event handles.
using UniqueHandle = BasicHandle<NullIsEmpty>;
// Files (CreateFileW), whose failure value is INVALID_HANDLE_VALUE, not null.
using UniqueFileHandle = BasicHandle<InvalidIsEmpty>;

// A buffer that the platform allocated with LocalAlloc for us (FormatMessageW
// with FORMAT_MESSAGE_ALLOCATE_BUFFER, CommandLineToArgvW, the SDDL
// conversions).
template <class T>
class LocalMemory {
public:
    LocalMemory() = default;
    explicit LocalMemory(T* p) : p_(p) {}
    ~LocalMemory() {
        if (p_) LocalFree(p_);
    }
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;
    LocalMemory(LocalMemory&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    LocalMemory& operator=(LocalMemory&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }
    void reset() {
        if (p_) LocalFree(p_);
        p_ = nullptr;
    }
    // For a call that hands out a new buffer: whatever was held goes first.
    T** put() {
        reset();
        return &p_;
    }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};
